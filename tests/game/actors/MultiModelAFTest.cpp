// Multi-model figures and chains: where a hanging chain's bodies and anchors go, the loose
// chain's cone joints and names, the length default written from the link count, one
// render-world entity per body from the entity's one record, and a chain's save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/actors/MultiModelAF.h"
#include "tests/game/physics/PhysicsTestSupport.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Spawns chains in a small physics world, with doubles standing in for the model manager and the
// render world, and checks what spawning, presenting and saving leave behind. The fixture's Chain
// helper takes an entity through its spawn by hand: it registers it, fills its keys, places its
// physics and runs both Spawn steps. The tests then read bodies and joints through GetAFPhysics,
// and render calls from the recording world. The save test also builds a second chain without
// vxChain::Spawn, so that its links have to come from Restore.
const int CHAIN_ENTITY = 60;

class ChainTest : public PhysicsTest {
protected:
    ChainTest() {
        LoadBoxWorld(vxVec3(-1024, -1024, -512), vxVec3(1024, 1024, -256));
        link.name = "models/link.lwo";
        // Registered under the same path the tests put in their "model" key, so a chain that
        // resolves its model must hand back the address of this very double.
        models.models[link.name.c_str()] = &link;
        game.gravity.Set(0, 0, -1066);
    }

    // A chain at the origin built by its own spawn step from the keys.
    vxChain* Chain(const vxVec3& origin, std::initializer_list<std::pair<const char*, const char*>> keys) {
        vxChain* chain = new vxChain;
        // Each chain of a test gets its own slot: the length test builds four in one world and
        // they take 60, 61, 62 and 63.
        chain->entityNumber = CHAIN_ENTITY + count;
        game.entities[chain->entityNumber] = chain;
        game.spawnIds[chain->entityNumber] = 1;
        count++;
        for (const auto& k : keys) {
            chain->spawnArgs.Set(k.first, k.second);
        }
        // The name is set before the spawn steps run, because a warning raised while the links are
        // built has to name the chain.
        if (chain->spawnArgs.FindKey("name")) {
            chain->SetName(chain->spawnArgs.GetString("name"));
        }
        chain->ReplacePhysicsObject(nullptr);  // the default physics, as before the spawn
        // The origin must be set before vxChain::Spawn, which places the links downwards from it.
        chain->PhysicsObject()->SetOrigin(origin);
        // The qualified calls run one class's step each, the base's first.
        chain->vxMultiModelAF::Spawn();
        chain->vxChain::Spawn();
        return chain;
    }

    // The anchor is read from the concrete joint type. Whatever is not a universal joint is taken
    // for a ball and socket without a check, so pass only joints of a chain, which are of these
    // two kinds.
    static vxVec3 AnchorOf(const vxAFConstraint* c) {
        if (c->GetType() == AF_CONSTRAINT_UNIVERSALJOINT) {
            return static_cast<const vxAFConstraint_UniversalJoint*>(c)->GetAnchor();
        }
        return static_cast<const vxAFConstraint_BallAndSocketJoint*>(c)->GetAnchor();
    }

    vxModelDouble link;
    vxModelManagerDouble models;
    vxEntityDefRecordingWorld world;
    // Both swaps are declared after the doubles they point at. Members are destroyed in reverse
    // order, so neither swap outlives its double.
    vxScopedGlobal<vxRenderModelManager> modelsSwap{renderModelManager, &models};
    vxScopedGlobal<vxRenderWorld> worldSwap{gameRenderWorld, &world};
    int count = 0;
};

// With no "links" or "length" key the chain has 3 links of 32 units. A body's origin is the middle
// of its link, so the first lies at 100 - 16 = 84 and each next one 32 lower, while each joint
// sits at the top of its link: 100, 68, 36.
TEST_F(ChainTest, HangingChainHangsFromItsOriginLinkBelowLink) {
    vxChain* chain = Chain(vxVec3(0, 0, 100), {{"model", "models/link.lwo"}});
    vxPhysics_AF* af = chain->GetAFPhysics();
    EXPECT_EQ(chain->PhysicsObject(), af);
    ASSERT_EQ(af->GetNumClipModels(), 3);
    ASSERT_EQ(af->GetNumConstraints(), 3);
    const float bodyZ[3] = {84, 52, 20};
    const float anchorZ[3] = {100, 68, 36};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const vxAFBody* body = af->GetBody(i);
        EXPECT_EQ(body->GetName(), vxStr(("link" + std::to_string(i)).c_str()));
        EXPECT_NEAR((body->GetWorldOrigin() - vxVec3(0, 0, bodyZ[i])).Length(), 0.0f, 1e-3f);
        const vxAFConstraint* joint = af->GetConstraint(i);
        EXPECT_EQ(joint->GetType(), AF_CONSTRAINT_UNIVERSALJOINT);
        EXPECT_EQ(joint->GetName(), vxStr(("link" + std::to_string(i)).c_str()));
        EXPECT_NEAR((AnchorOf(joint) - vxVec3(0, 0, anchorZ[i])).Length(), 0.0f, 1e-3f);
        // The first hangs from the world, each other from the link above.
        EXPECT_EQ(joint->GetBody1(), i == 0 ? body : af->GetBody(i - 1));
        // A null second body means the joint holds to the world; only the top joint may have one.
        EXPECT_EQ(joint->GetBody2(), i == 0 ? nullptr : body);
        EXPECT_EQ(chain->ModelForId(i), &link);
    }
    EXPECT_EQ(af->GetClipMask(), CONTENTS_SOLID | CONTENTS_BODY);
}

// With "drop" set nothing ties the first link to the world, so 3 links need only 2 joints. Joint i
// connects links i and i + 1 where they meet, at 100 - 32 = 68 and 100 - 64 = 36, and the names
// count from 1, not 0.
TEST_F(ChainTest, LooseChainIsJoinedByNamedConesAndHasAFreeFirstLink) {
    vxChain* chain = Chain(vxVec3(0, 0, 100), {{"drop", "1"}, {"links", "3"}});
    vxPhysics_AF* af = chain->GetAFPhysics();
    ASSERT_EQ(af->GetNumClipModels(), 3);
    ASSERT_EQ(af->GetNumConstraints(), 2);
    for (int i = 0; i < 2; i++) {
        const vxAFConstraint* joint = af->GetConstraint(i);
        EXPECT_EQ(joint->GetType(), AF_CONSTRAINT_BALLANDSOCKETJOINT);
        EXPECT_EQ(joint->GetName(), vxStr(("joint" + std::to_string(i + 1)).c_str()));
        EXPECT_EQ(joint->GetBody1(), af->GetBody(i));
        EXPECT_EQ(joint->GetBody2(), af->GetBody(i + 1));
        EXPECT_NEAR(AnchorOf(joint).z, i == 0 ? 68.0f : 36.0f, 1e-3f);
    }
}

TEST_F(ChainTest, LengthDefaultsToThirtyTwoPerLink) {
    // The last body lies half a link plus one link for each link above it below the origin: 2
    // links sharing a length of 20 are 10 each, which gives 100 - 5 - 10 = 85. Zero and negative
    // counts must give a chain with no bodies, and lastZ is then not read.
    const struct {
        const char* links;
        const char* length;
        int bodies;
        float lastZ;
    } cases[] = {
        {"4", nullptr, 4, 100 - 16 - 3 * 32},  // length 128
        {"2", "20", 2, 100 - 5 - 10},
        {"0", nullptr, 0, 0},
        {"-2", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.links);
        // The "length" key is left out altogether when the case has none, since the default
        // applies to a missing key.
        vxChain* chain = c.length ? Chain(vxVec3(0, 0, 100), {{"links", c.links}, {"length", c.length}})
                                  : Chain(vxVec3(0, 0, 100), {{"links", c.links}});
        vxPhysics_AF* af = chain->GetAFPhysics();
        ASSERT_EQ(af->GetNumClipModels(), c.bodies);
        if (c.bodies) {
            EXPECT_NEAR(af->GetBody(c.bodies - 1)->GetWorldOrigin().z, c.lastZ, 1e-3f);
        }
    }
}

// The length is divided by the capped count, not the one asked for: 640 / 64 is 10 per link, so
// the first middle is at 95 and the last, 63 links further down, at -535.
TEST_F(ChainTest, TheLinkCountIsCappedWithAWarningNamingTheChain) {
    // 100,000 links once took minutes to build and a frame's solve never ended.
    vxChain* chain = Chain(vxVec3(0, 0, 100), {{"name", "long_chain"}, {"links", "100000"}, {"length", "640"}});
    EXPECT_EQ(chain->GetAFPhysics()->GetNumClipModels(), MAX_AF_BODIES);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "entity 'long_chain': \"links\" \"100000\" is more than a chain holds; 64 is used");
    // The length is shared by the links that are built.
    EXPECT_NEAR(chain->GetAFPhysics()->GetBody(MAX_AF_BODIES - 1)->GetWorldOrigin().z, 100.0f - 640.0f + 5.0f, 1e-2f);
}

// Render handles start at 1 here, so body i owns handle i + 1. Each record must carry its own body
// number and origin although the entity fills a single one for all of them.
TEST_F(ChainTest, EachBodyGetsItsOwnRenderEntityFromTheOneRecord) {
    vxChain* chain = Chain(vxVec3(0, 0, 100), {{"model", "models/link.lwo"}});
    chain->thinkFlags |= THINK_PRESENT;
    chain->Present();
    ASSERT_EQ(world.calls, (std::vector<std::string>{"add 1", "add 2", "add 3"}));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(chain->ModelDefHandle(i), i + 1);
        const renderEntity_t& re = world.records[i + 1];
        EXPECT_EQ(re.hModel, &link);
        EXPECT_EQ(re.bodyId, i);
        EXPECT_NEAR(re.origin.z, 84.0f - 32.0f * i, 1e-3f);
    }
    // Nothing more until the entity asks to be presented again; then updates.
    chain->Present();
    // Present uses up the THINK_PRESENT flag, so a second call without setting it adds nothing to
    // the three calls.
    EXPECT_EQ(world.calls.size(), 3u);
    chain->thinkFlags |= THINK_PRESENT;
    chain->Present();
    EXPECT_EQ(world.calls.back(), "update 3");

    // Removing the entity must also give back its render entities; the last call shows that it got
    // as far as the third.
    game.RemoveEntity(chain->entityNumber);
    EXPECT_EQ(world.calls.back(), "free 3");
}

// Setting body 2 on a chain without links stretches the lists to 3 entries. The skipped ones hold
// a null model and the handle -1, which means not in the render world, and a negative body number
// changes nothing.
TEST_F(ChainTest, ModelsForBodiesGrowTheListsWithEmptyEntries) {
    vxChain* chain = Chain(vxVec3(0, 0, 0), {{"links", "0"}});
    chain->SetModelForId(2, "models/link.lwo");
    ASSERT_EQ(chain->NumModels(), 3);
    EXPECT_EQ(chain->ModelForId(0), nullptr);
    EXPECT_EQ(chain->ModelDefHandle(1), -1);
    EXPECT_EQ(chain->ModelForId(2), &link);
    chain->SetModelForId(-1, "models/link.lwo");
    EXPECT_EQ(chain->NumModels(), 3);
}

// A chain saved while it swings comes back with its links where they were, and goes on swinging
// as the saved one does: its joints' friction reads the last step's multipliers.
TEST_F(ChainTest, ASwingingChainComesBackFromItsSaveAndSwingsOnAlike) {
    vxChain* chain = Chain(vxVec3(0, 0, 100), {{"model", "models/link.lwo"}, {"links", "4"}});
    vxPhysics_AF* af = chain->GetAFPhysics();
    // Only the last link, body 3, is pushed, so the joints above it have to pull the others along.
    af->SetLinearVelocity(vxVec3(200, 0, 0), 3);
    int time = 0;
    for (int i = 0; i < 20; i++) {
        time += 16;
        af->Evaluate(16, time);
    }
    std::vector<char> bytes(1 << 16);
    vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
    {
        // The block ends the vxSaveGame before the file's length is read below.
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        chain->vxChain::Save(&savefile);
    }
    bytes.resize(out.Tell());
    const vxVec3 savedLast = af->GetBody(3)->GetWorldOrigin();
    const int savedTime = time;
    // The uninterrupted run, then the chain goes: its links would block the restored one's.
    std::vector<vxVec3> later;
    for (int i = 0; i < 30; i++) {
        time += 16;
        af->Evaluate(16, time);
    }
    for (int i = 0; i < 4; i++) {
        later.push_back(af->GetBody(i)->GetWorldOrigin());
    }
    // Copied out first, because the keys are needed for the second chain and the next line deletes
    // their owner.
    const vxDict spawnArgs = chain->spawnArgs;
    delete chain;

    vxChain* again = new vxChain;
    again->entityNumber = CHAIN_ENTITY + 10;
    game.entities[again->entityNumber] = again;
    game.spawnIds[again->entityNumber] = 1;
    again->spawnArgs = spawnArgs;
    again->ReplacePhysicsObject(nullptr);
    again->PhysicsObject()->SetOrigin(vxVec3(0, 0, 100));
    // vxChain::Spawn is not called here, as it would build a fresh hanging chain; the four bodies
    // counted below are Restore's work.
    again->vxMultiModelAF::Spawn();
    {
        // Through the const reference data() yields a const char*, so the memory file is opened on
        // bytes it can't write.
        const std::vector<char>& saved = bytes;
        vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        again->vxChain::Restore(&restore);
    }
    vxPhysics_AF* restored = again->GetAFPhysics();
    EXPECT_EQ(again->PhysicsObject(), restored);
    ASSERT_EQ(restored->GetNumClipModels(), 4);
    EXPECT_EQ(restored->GetBody(3)->GetWorldOrigin(), savedLast);
    // Swinging: the last link is well off the line it hung on.
    EXPECT_GT((savedLast - vxVec3(0, 0, 100 - 16 - 96)).Length(), 1.0f);
    // The clock goes back to the moment of the save, 320, so both runs step through the same times
    // up to 800.
    time = savedTime;
    for (int i = 0; i < 30; i++) {
        time += 16;
        restored->Evaluate(16, time);
    }
    for (int i = 0; i < 4; i++) {
        // Compared without a tolerance: any solver state lost in the save, such as a multiplier,
        // shows up as a drift over the 30 steps.
        EXPECT_EQ(restored->GetBody(i)->GetWorldOrigin(), later[i]) << i;
    }
}

}  // namespace
