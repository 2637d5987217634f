// Gibbable figures (thresholds, the game-wide 200 ms, blood off, the pieces), dropped figures,
// generic ragdolls (the missing figure, delayed velocities), figures with an attached head (the
// missing joint, what the head follows) and every class's record through save, restore, save.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/AFGibbable.h"
#include "game/gamesys/Event.h"
#include "game/items/Item.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/ModelDefDoubles.h"

namespace {

using Calls = std::vector<std::string>;

// Static physics with bounds of our choosing that keeps the velocity it is given.
class vxRecordingPhysics : public vxPhysics_Static {
public:
    // Centred on the world origin unless a test moves them. The direction in which a piece flies
    // is worked out from these bounds.
    vxBounds absBounds{vxVec3(-1, -1, -1), vxVec3(1, 1, 1)};
    vxVec3 linearVelocity{0, 0, 0};
    // -1 means never set, which keeps a 0 written by the code under test apart from an untouched
    // field.
    int contents = -1;
    int clipMask = -1;
    const vxBounds& GetAbsBounds(int) const override { return absBounds; }
    // The body id is ignored in this and the two setters below; a piece has one set of values
    // here.
    void SetLinearVelocity(const vxVec3& v, int) override { linearVelocity = v; }
    void SetContents(int c, int) override { contents = c; }
    void SetClipMask(int m, int) override { clipMask = m; }
};

// A box model that claims a chosen number of joints. The gib model check compares the counts, so
// no real joints are needed.
class vxJointedModel : public vxBoxModel {
public:
    int joints = 0;
    int NumJoints() const override { return joints; }
};

// The item stand-in hands out the pieces a test put here.
std::vector<vxEntity*> itemPieces;
// Counts the calls and not the pieces, so a gib that throws an empty set is still told apart from
// one that throws none.
int itemDrops = 0;
// Stands in for the item code through a plain function pointer, which is why its state lives in
// the two globals above. It also checks that the pieces are asked for under the type "gib".
void DropTestItems(vxEntity*, const char* type, vxList<vxEntity*>* list) {
    itemDrops++;
    EXPECT_STREQ(type, "gib");
    for (vxEntity* shard : itemPieces) {
        list->Append(shard);
    }
}

class AFGibbableTest : public MapEntityTest {
protected:
    // The blood setting is global and some tests turn it off, so its value is kept here and put
    // back by the destructor.
    AFGibbableTest() : savedBlood(g_bloodEffects.GetBool()) {
        g_bloodEffects.SetBool(true);
        // This time is shared by all entities. Left over from another test it could make the first
        // gib here count as too soon.
        game.nextGibTime = 0;
        game.defs["damage_test"] = Keys({{"damage", "30"}});
        // A definition that does no harm and marks its pieces as not solid, for the test of pieces
        // that stay put.
        game.defs["damage_ghost"] = Keys({{"damage", "0"}, {"gibNonSolid", "1"}});
        itemPieces.clear();
        itemDrops = 0;
        vxItem::dropItemsHook = DropTestItems;
    }
    // The hook is cleared so that later tests do not call into this file's globals.
    ~AFGibbableTest() override {
        vxItem::dropItemsHook = nullptr;
        g_bloodEffects.SetBool(savedBlood);
    }

    // Sets the damage flag by hand, because without it Damage does nothing and the gib tests would
    // pass or fail for the wrong reason.
    vxAFEntity_Gibbable* SpawnGibbable(vxDict keys) {
        vxAFEntity_Gibbable* ent = Spawn<vxAFEntity_Gibbable>(keys);
        if (ent) {
            ent->entityFlags.takedamage = true;
        }
        return ent;
    }
    vxRenderModel* AddJointedModel(const char* name, int joints) {
        vxJointedModel* model = new vxJointedModel;
        model->name = name;
        model->joints = joints;
        models.models[name] = model;
        return model;
    }
    // The pointer finds its entity through the game, so it turns null once the entity is removed
    // and can be asked safely after the delete.
    static bool Gone(const vxEntityPtr<vxEntity>& ptr) { return ptr.GetEntity() == nullptr; }

    bool savedBlood;
};

// The health must be strictly below the limit: with "-50", -50 holds and -51 gibs. A missing
// "gibHealth" and "0" both mean -20, while a positive value is used as it is, so 4 gibs below 5.
// Without "gib" set to true no health is low enough.
TEST_F(AFGibbableTest, DamageGibsOnlyBelowTheGibHealth) {
    const struct {
        const char* gibHealth;  // null: absent
        const char* gib;
        int health;  // after 30 damage
        bool gibs;
    } cases[] = {
        {nullptr, "1", -20, false},  {nullptr, "1", -21, true},       {"0", "1", -20, false},   {"0", "1", -21, true},
        {"-50", "1", -50, false},    {"-50", "1", -51, true},         {"-50", "1", -21, false}, {"5", "1", 4, true},
        {nullptr, "0", -500, false}, {nullptr, nullptr, -500, false},
    };
    for (const auto& c : cases) {
        vxDict keys;
        if (c.gibHealth) {
            keys.Set("gibHealth", c.gibHealth);
        }
        if (c.gib) {
            keys.Set("gib", c.gib);
        }
        vxAFEntity_Gibbable* ent = SpawnGibbable(keys);
        ASSERT_NE(ent, nullptr);
        // damage_test takes 30, so 30 is added to arrive at the health the case asks for after the
        // hit.
        ent->health = c.health + 30;
        // The cases run at the same game time, so without this the 200 ms of an earlier gib would
        // hold back the later ones.
        game.nextGibTime = 0;
        ent->Damage(nullptr, nullptr, vxVec3(0, 0, 1), "damage_test", 1.0f, 0);
        EXPECT_EQ(ent->health, c.health);
        EXPECT_EQ(ent->IsGibbed(), c.gibs) << (c.gibHealth ? c.gibHealth : "-") << " " << c.health;
        // PostedAt gives -1 when the event is not waiting in the queue.
        EXPECT_EQ(PostedAt(ent, &EV_Gibbed), c.gibs ? game.time + 4000 : -1);
    }
}

TEST_F(AFGibbableTest, NoDamageTakenWithoutTheFlag) {
    vxAFEntity_Gibbable* ent = SpawnGibbable(Keys({{"gib", "1"}}));
    ASSERT_NE(ent, nullptr);
    ent->entityFlags.takedamage = false;
    // Already far below the default limit, so just one accepted hit would gib the entity. The
    // health must not move either.
    ent->health = -100;
    ent->Damage(nullptr, nullptr, vxVec3(0, 0, 1), "damage_test", 1.0f, 0);
    EXPECT_EQ(ent->health, -100);
    EXPECT_FALSE(ent->IsGibbed());
}

TEST_F(AFGibbableTest, OneEntityThrowsPiecesPer200MsAndEveryOneGoesAfter4s) {
    vxAFEntity_Gibbable* first = SpawnGibbable(Keys({{"snd_gibbed", "gibbed"}}));
    vxAFEntity_Gibbable* second = SpawnGibbable(Keys({{"snd_gibbed", "gibbed"}}));
    ASSERT_NE(second, nullptr);
    // Pointers that survive the removal of their entity, which the raw ones do not.
    vxEntityPtr<vxEntity> firstPtr, secondPtr;
    firstPtr = first;
    secondPtr = second;

    first->ProcessEventNow1(&EV_Gib, "damage_test");
    EXPECT_TRUE(first->IsGibbed());
    EXPECT_EQ(game.nextGibTime, game.time + 200);
    // 192 ms is still inside the 200 that the first gib reserved for the whole game.
    Advance(192);
    second->Gib(vxVec3(0, 0, 1), "damage_test");
    EXPECT_FALSE(second->IsGibbed()) << "within 200 ms of the first";
    EXPECT_EQ(itemDrops, 1) << "the second throws no pieces";
    EXPECT_FALSE(second->GetRenderEntity()->noShadow);
    EXPECT_EQ(sounds.calls, (Calls{"start 0"})) << "only the first sounds";
    // The second entity threw nothing and is not gibbed, but its removal is counted from its own
    // call and not from the first one's.
    EXPECT_EQ(PostedAt(second, &EV_Gibbed), game.time + 4000);

    // Together with the 192 ms already passed this makes 4000 since the first gib. The second has
    // 192 ms left, which the last step uses up.
    Advance(4000 - 192);
    EXPECT_TRUE(Gone(firstPtr));
    EXPECT_FALSE(Gone(secondPtr));
    Advance(192);
    EXPECT_TRUE(Gone(secondPtr));
}

TEST_F(AFGibbableTest, WithBloodOffNothingFliesOrSoundsButTheEntityStillGoes) {
    g_bloodEffects.SetBool(false);
    vxAFEntity_Gibbable* ent = SpawnGibbable(Keys({{"snd_gibbed", "gibbed"}}));
    ASSERT_NE(ent, nullptr);
    vxEntityPtr<vxEntity> ptr;
    ptr = ent;
    ent->Gib(vxVec3(0, 0, 1), "damage_test");
    EXPECT_TRUE(ent->IsGibbed());
    EXPECT_EQ(itemDrops, 0);
    EXPECT_TRUE(sounds.calls.empty());
    // Taking the 200 ms here would keep another entity from throwing pieces although nothing was
    // thrown.
    EXPECT_EQ(game.nextGibTime, 0) << "the game-wide time is left for the next blood";
    // A second gib on an entity that is already gibbed must change nothing, and must not put off
    // its removal either.
    ent->Gib(vxVec3(0, 0, 1), "damage_test");
    EXPECT_EQ(itemDrops, 0);
    Advance(4000);
    EXPECT_TRUE(Gone(ptr));
}

// A piece's velocity is its direction from the centre plus or minus the blow, times 75. The pieces
// lie at x 10, so the direction is (1, 0, 0); the even ones subtract the blow (0, 0, 1) and get
// (75, 0, -75), the odd one adds it and gets (75, 0, 75).
TEST_F(AFGibbableTest, PiecesFlyAlternatelyAgainstAndAlongTheBlow) {
    vxAFEntity_Gibbable* ent = SpawnGibbable(vxDict());
    vxEntity* pieces[3] = {SpawnTest(vxDict()), SpawnTest(vxDict()), SpawnTest(vxDict())};
    // Locals that the entities point to while the test runs, so each entity is given null physics
    // again before they go out of scope.
    vxRecordingPhysics centre, piecePhysics[3];
    ent->ReplacePhysicsObject(&centre);
    for (int i = 0; i < 3; i++) {
        piecePhysics[i].absBounds = vxBounds(vxVec3(9, -1, -1), vxVec3(11, 1, 1));  // centred at x 10
        pieces[i]->ReplacePhysicsObject(&piecePhysics[i]);
        itemPieces.push_back(pieces[i]);
    }

    ent->Gib(vxVec3(0, 0, 1), "damage_test");
    const vxVec3 expected[3] = {vxVec3(75, 0, -75), vxVec3(75, 0, 75), vxVec3(75, 0, -75)};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(piecePhysics[i].linearVelocity, expected[i]) << i;
        EXPECT_EQ(piecePhysics[i].contents, 1024) << "a corpse";
        EXPECT_EQ(piecePhysics[i].clipMask, 1);
        EXPECT_TRUE(pieces[i]->GetRenderEntity()->noShadow);
        EXPECT_FLOAT_EQ(pieces[i]->GetRenderEntity()->shaderParms[7], 1.0f);
        // The pieces are removed 4000 ms later through an event of their own and do not depend on
        // the gibbed entity, which goes at the same time.
        EXPECT_EQ(PostedAt(pieces[i], &EV_ImmediateRemove), game.time + 4000);
    }
    EXPECT_TRUE(ent->GetRenderEntity()->noShadow);
    EXPECT_FLOAT_EQ(ent->GetRenderEntity()->shaderParms[7], 1.0f);

    for (int i = 0; i < 3; i++) {
        pieces[i]->ReplacePhysicsObject(nullptr);
    }
    ent->ReplacePhysicsObject(nullptr);
}

TEST_F(AFGibbableTest, NonSolidGibsRestWithoutVelocity) {
    vxAFEntity_Gibbable* ent = SpawnGibbable(vxDict());
    vxEntity* shard = SpawnTest(vxDict());
    vxRecordingPhysics piecePhysics;
    shard->ReplacePhysicsObject(&piecePhysics);
    itemPieces.push_back(shard);
    // The damage definition decides this, not the entity: "gibNonSolid" clears both the contents
    // and the clip mask, and the velocity is left at 0 because such a piece would fall through
    // everything.
    ent->Gib(vxVec3(0, 0, 1), "damage_ghost");
    EXPECT_EQ(piecePhysics.contents, 0);
    EXPECT_EQ(piecePhysics.clipMask, 0);
    EXPECT_EQ(piecePhysics.linearVelocity, vxVec3(0, 0, 0));
    shard->ReplacePhysicsObject(nullptr);
}

TEST_F(AFGibbableTest, AnUnknownDamageDefinitionStopsTheGib) {
    vxAFEntity_Gibbable* ent = SpawnGibbable(vxDict());
    ASSERT_NE(ent, nullptr);
    // The definition is looked up before anything changes, so after the error the entity is still
    // whole.
    EXPECT_ANY_THROW(ent->Gib(vxVec3(0, 0, 1), "damage_missing"));
    EXPECT_EQ(game.errors.back(), "Unknown damageDef 'damage_missing'");
    EXPECT_FALSE(ent->IsGibbed());
}

TEST_F(AFGibbableTest, DroppedFiguresArePlacedAndListedOtherEntitiesOnlySpawned) {
    // The drop creates entities from their definitions, so the game double has to run real spawns
    // here.
    game.spawnForReal = true;
    game.defs["piece_af"] = Keys({{"spawnclass", "vxAFEntity_Gibbable"}});
    // Keys are matched by the prefix "def_dropgibAF", so the plain one counts as well. It spawns
    // an entity that is no figure, and such an entity is neither placed nor put in the list.
    vxAFEntity_Gibbable* ent = SpawnGibbable(Keys({{"origin", "10 20 30"},
                                                   {"def_dropgibAF", "piece_af"},
                                                   {"def_dropgibAF_plain", "test_ent"},
                                                   {"def_dropdeathAF", "piece_af"},
                                                   {"skin_dropgib", "skins/cut"}}));
    ASSERT_NE(ent, nullptr);
    const int before = game.spawnedEntities.Num();
    vxList<vxEntity*> list;
    vxAFEntity_Base::DropArticulatedFigures(ent, "gib", &list);
    EXPECT_EQ(game.spawnedEntities.Num(), before + 2) << "both gib keys spawn, the death key does not";
    ASSERT_EQ(list.Num(), 1);
    EXPECT_TRUE(list[0]->IsOfClass(vxAFEntity_Base::Type));
    EXPECT_EQ(list[0]->PhysicsObject()->GetOrigin(), vxVec3(10, 20, 30));
    // The drop skin goes to the entity that lost the pieces, not to the pieces.
    EXPECT_EQ(ent->GetSkin(), decls.FindSkin("skins/cut", true));

    // The other type selects the "def_dropdeathAF" key, which adds one more entity to the two from
    // before.
    vxAFEntity_Base::DropArticulatedFigures(ent, "death", nullptr);
    EXPECT_EQ(game.spawnedEntities.Num(), before + 3) << "without a list the figures still drop";
}

TEST_F(AFGibbableTest, AGibModelWithOtherJointsIsAnError) {
    AddJointedModel("body", 4);
    vxRenderModel* sameJoints = AddJointedModel("body_gib", 4);
    AddJointedModel("body_gib3", 3);
    vxAFEntity_Gibbable* same = SpawnGibbable(Keys({{"model", "body"}, {"model_gib", "body_gib"}}));
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetGibModel(), sameJoints);
    // Without a "model_gib" key there is no gib model and nothing to compare.
    EXPECT_EQ(SpawnGibbable(vxDict())->GetGibModel(), nullptr);

    // 3 joints against 4. The gib model is drawn in the pose of the body, so the two must have the
    // same joints.
    EXPECT_ANY_THROW(SpawnGibbable(Keys({{"model", "body"}, {"model_gib", "body_gib3"}})));
    ASSERT_FALSE(game.errors.empty());
    EXPECT_EQ(game.errors.back(), "gib model 'body_gib3' has different number of joints than model 'body'");

    // The restore looks the model up again and makes the same test.
    const std::vector<char> record = SavedRecord(*same);
    // The record does not keep the model itself, so changing the key between save and restore is
    // enough to make the restore fail.
    same->spawnArgs.Set("model_gib", "body_gib3");
    EXPECT_ANY_THROW(RestoreRecord(*same, record));
}

TEST_F(AFGibbableTest, AGibbedEntityDrawsItsGibModel) {
    vxBoxModel* gib = AddModel("body_gib", vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    vxAFEntity_Gibbable* ent = SpawnGibbable(Keys({{"model_gib", "body_gib"}}));
    ASSERT_NE(ent, nullptr);
    ent->SetActivityFlags(THINK_PRESENT);
    ent->Present();
    // The handle is -1 until the gib model has been added to the render world, and the first
    // Present after the gib adds it.
    EXPECT_EQ(ent->GetGibModelDefHandle(), -1) << "not before gibbing";

    // Blood is off to keep pieces and sounds out of the way; the gib model is drawn all the same.
    g_bloodEffects.SetBool(false);
    ent->Gib(vxVec3(0, 0, 1), "damage_test");
    ent->SetActivityFlags(THINK_PRESENT);
    ent->Present();
    const int handle = ent->GetGibModelDefHandle();
    ASSERT_NE(handle, -1);
    EXPECT_EQ(mapWorld.records[handle].hModel, gib);
    ent->SetActivityFlags(THINK_PRESENT);
    ent->Present();
    EXPECT_EQ(ent->GetGibModelDefHandle(), handle) << "updated, not added again";
    EXPECT_EQ(mapWorld.calls.back(), "update " + std::to_string(handle));
    // The destructor must free the render world's entry for the gib model, or it would go on being
    // drawn with no entity behind it.
    delete ent;
    EXPECT_NE(std::find(mapWorld.calls.begin(), mapWorld.calls.end(), "free " + std::to_string(handle)),
              mapWorld.calls.end());
}

// Waits on the figure entity base's hit model.
TEST_F(AFGibbableTest, ARestoredGibbableRebuildsItsHitModel) {
    vxAFEntity_Gibbable* ent = SpawnGibbable(vxDict());
    vxAFEntity_Gibbable* again = SpawnGibbable(vxDict());
    ASSERT_NE(again, nullptr);
    // A record made without a hit model is tried first, so the restore must not build one that was
    // never there.
    const std::vector<char> without = SavedRecord(*ent);
    RestoreRecord(*again, without);
    EXPECT_EQ(again->GetHitModel(), nullptr);

    ent->SetHitModel();
    ASSERT_NE(ent->GetHitModel(), nullptr);
    RestoreRecord(*again, SavedRecord(*ent));
    ASSERT_NE(again->GetHitModel(), nullptr);
    EXPECT_EQ(again->GetHitModel()->GetEntity(), again) << "linked again";
}

TEST_F(AFGibbableTest, AGenericFigureWithoutAFigureStopsTheSpawn) {
    // A generic figure is nothing without its figure, so unlike the base class it makes a missing
    // one an error.
    EXPECT_ANY_THROW(Spawn<vxAFEntity_Generic>(Keys({{"name", "doll"}})));
    ASSERT_FALSE(game.errors.empty());
    EXPECT_EQ(game.errors.back(), "Couldn't load af file on entity 'doll'");
}

TEST_F(AFGibbableTest, AMissingHeadJointStopsTheSpawnNamingTheEntity) {
    // The entity has no model and so no joints, and any joint name fails. The message must give
    // the joint, the key and the entity.
    EXPECT_ANY_THROW(Spawn<vxAFEntity_WithAttachedHead>(
        Keys({{"name", "zombie"}, {"def_head", "head_model"}, {"head_joint", "neck"}})));
    ASSERT_FALSE(game.errors.empty());
    EXPECT_EQ(game.errors.back(), "Joint 'neck' not found for 'head_joint' on 'zombie'");
}

TEST_F(AFGibbableTest, WithoutAFigureTheHeadedFigureCarriesOn) {
    vxAFEntity_WithAttachedHead* ent =
        Spawn<vxAFEntity_WithAttachedHead>(Keys({{"name", "body"}, {"origin", "10 20 30"}}));
    ASSERT_NE(ent, nullptr);
    EXPECT_TRUE(game.errors.empty());
    EXPECT_TRUE(ent->entityFlags.takedamage);
    // Without a "def_head" key there is no head, and that is not an error.
    EXPECT_EQ(ent->GetHead(), nullptr);
    // The empty figure's physics would put it at the world origin with nothing to collide.
    EXPECT_NE(ent->PhysicsObject(), ent->GetAFPhysics());
    EXPECT_EQ(ent->PhysicsObject()->GetOrigin(), vxVec3(10, 20, 30));
}

TEST_F(AFGibbableTest, ActivationGivesDelayedVelocitiesThroughTheEventQueue) {
    // The delays are in seconds and the queue works in milliseconds, so 0.5 becomes 500. The
    // angular velocity has no delay key and never enters the queue.
    vxAFEntity_WithAttachedHead* ent = Spawn<vxAFEntity_WithAttachedHead>(
        Keys({{"init_velocity", "1 2 3"}, {"init_velocityDelay", "0.5"}, {"init_avelocity", "4 5 6"}}));
    ASSERT_NE(ent, nullptr);
    vxRecordingPhysics own;
    ent->ReplacePhysicsObject(&own);
    ent->Hide();
    ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_FALSE(ent->IsHidden());
    EXPECT_EQ(PostedAt(ent, vxEventDef::FindEvent("setLinearVelocity")), game.time + 500);
    EXPECT_EQ(PostedAt(ent, vxEventDef::FindEvent("setAngularVelocity")), -1) << "no delay: given at once";
    // 496 ms is short of the 500, and the next 16 make 512, so the event comes due between the two
    // checks.
    Advance(496);
    EXPECT_EQ(own.linearVelocity, vxVec3(0, 0, 0));
    Advance(16);
    EXPECT_EQ(own.linearVelocity, vxVec3(1, 2, 3));
    // The recorder is a local and must be let go before the entity outlives it.
    ent->ReplacePhysicsObject(nullptr);
}

TEST_F(AFGibbableTest, TheGenericFigureIsActivatedTheSameWay) {
    // Spawning one needs its figure: the event is tested on a made instance.
    vxAFEntity_Generic* ent = static_cast<vxAFEntity_Generic*>(vxAFEntity_Generic::CreateInstance());
    ent->spawnArgs.Set("init_avelocity", "0 0 90");
    ent->spawnArgs.Set("init_avelocityDelay", "1.5");
    ent->Hide();
    ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_FALSE(ent->IsHidden());
    EXPECT_EQ(PostedAt(ent, vxEventDef::FindEvent("setAngularVelocity")), game.time + 1500);
    // No linear velocity key is set, and the delayed angular one must not bring a linear event
    // with it.
    EXPECT_EQ(PostedAt(ent, vxEventDef::FindEvent("setLinearVelocity")), -1);
    // The instance was made by hand and never spawned, so the test frees it itself.
    delete ent;
}

// A body whose animator knows a three-joint figure, so a head can be hung on its "neck".
class AFHeadSetupTest : public AFGibbableTest {
protected:
    // Each joint is given with the index of its parent and its offset from it. The neck is joint 2
    // and stands 40 + 20 = 60 above the origin, the height the test below expects.
    AFHeadSetupTest() {
        models.models["models/body.md5mesh"] = new vxFigureModel(
            "models/body.md5mesh", {{"origin", -1}, {"hips", 0}, {"neck", 1}},
            {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 40, 0, 0, 0), PoseJoint(0, 0, 20, 0, 0, 0)});
        modelDecls.Define("body", "{ mesh models/body.md5mesh }");
    }

    // The head keys are set after the spawn, because the spawn would look for the neck at once and
    // the animator has no model yet. The test then calls SetupHead itself, once the model and the
    // transform are in place.
    vxAFEntity_WithAttachedHead* BodyWithHeadKeys(vxDict keys) {
        vxAFEntity_WithAttachedHead* body = Spawn<vxAFEntity_WithAttachedHead>(keys);
        if (body) {
            body->spawnArgs.Set("def_head", "head_model");
            body->spawnArgs.Set("head_joint", "neck");
            body->GetAnimator()->SetModel("body");
            body->UpdateModelTransform();
        }
        return body;
    }

    vxModelDeclsDouble modelDecls;
    // Declared after modelDecls, so it is destroyed first and the global manager is back before
    // the double it pointed to goes away.
    vxScopedGlobal<vxDeclManager> modelDeclsSwap{declManager, &modelDecls};
};

TEST_F(AFHeadSetupTest, TheHeadHangsAtTheJointBoundToIt) {
    vxAFEntity_WithAttachedHead* body =
        BodyWithHeadKeys(Keys({{"name", "zombie"}, {"origin", "10 0 0"}, {"bleed", "1"}}));
    ASSERT_NE(body, nullptr);
    body->SetupHead();
    vxAFAttachment* head = body->GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->Name(), "zombie_head");
    EXPECT_EQ(head->BodyEntity(), body);
    EXPECT_EQ(head->GetAttachJoint(), 2);
    // The body's "bleed" reaches the head because setting up the head also sets its body.
    EXPECT_STREQ(head->spawnArgs.GetString("bleed"), "1");
    EXPECT_TRUE(head->entityFlags.takedamage);
    ASSERT_NE(head->GetHitModel(), nullptr);
    EXPECT_EQ(head->GetHitModel()->GetOwner(), body);
    // Being bound is separate from knowing the body: the bind makes the head move with the joint,
    // while the body link sends hits on.
    EXPECT_TRUE(head->IsBoundTo(body));
    EXPECT_EQ(head->GetBindJoint(), 2);

    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    ASSERT_TRUE(body->GetAnimator()->GetJointTransform(2, game.time, jointOrigin, jointAxis));
    // The joint's place is relative to the model, at (0, 0, 60). The body stands at x 10, so the
    // head ends up at (10, 0, 60) in the world.
    EXPECT_EQ(jointOrigin, vxVec3(0, 0, 60));
    EXPECT_EQ(head->PhysicsObject()->GetOrigin(), vxVec3(10, 0, 60));
}

TEST_F(AFHeadSetupTest, AJointTheFigureLacksStopsTheSetUpNamingTheEntity) {
    vxAFEntity_WithAttachedHead* body = BodyWithHeadKeys(Keys({{"name", "zombie"}}));
    ASSERT_NE(body, nullptr);
    // Replaces the valid neck with a name the model lacks, so the joint is the one thing wrong
    // here.
    body->spawnArgs.Set("head_joint", "jaw");
    EXPECT_ANY_THROW(body->SetupHead());
    EXPECT_EQ(game.errors.back(), "Joint 'jaw' not found for 'head_joint' on 'zombie'");
    // The joint is checked before a head is kept, so the error leaves no half-made head behind.
    EXPECT_EQ(body->GetHead(), nullptr);
}

// A headed figure given a head the way a restore does: by its handle.
class AFHeadTest : public AFGibbableTest {
protected:
    // Writes a record holding just an empty table and the head's handle, then restores the body
    // from it. This gives the body a head without needing a model, a joint or a head definition.
    void SetUp() override {
        body = Spawn<vxAFEntity_WithAttachedHead>(Keys({{"name", "body"}}));
        head = Spawn<vxAFAttachment>(Keys({{"name", "body_head"}}));
        ASSERT_NE(head, nullptr);
        // The head must know its body as well. The restored handle covers the way from the body to
        // the head and not the way back.
        head->SetBody(body, "", 2);
        std::vector<char> record(256);
        vxFile_Memory out("save", record.data(), static_cast<int>(record.size()));
        {
            vxSaveGame savefile(&out);
            savefile.WriteObjectTable();
            savefile.WriteInt(game.EntityHandle(head));
        }
        record.resize(out.Tell());
        RestoreRecord(*body, record);
        ASSERT_EQ(body->GetHead(), head);
    }

    vxAFEntity_WithAttachedHead* body = nullptr;
    vxAFAttachment* head = nullptr;
};

TEST_F(AFHeadTest, TheHeadFollowsHideShowOverlaysAndGibbing) {
    body->Hide();
    EXPECT_TRUE(head->IsHidden());
    body->Show();
    EXPECT_FALSE(head->IsHidden());

    // The hit model is made after the first round of hiding and showing, so the checks below start
    // from a head that is shown.
    head->SetHitModel();
    body->Hide();
    body->LinkHitModel();
    EXPECT_EQ(head->GetHitModel()->GetEntity(), nullptr) << "a hidden body links nothing, its head included";
    body->Show();
    EXPECT_EQ(head->GetHitModel()->GetEntity(), head);

    g_bloodEffects.SetBool(false);
    // Gibbing hides the head because the gib model replaces the whole figure, and blood being off
    // makes no difference to that.
    body->ProcessEventNow1(&EV_Gib, "damage_test");
    EXPECT_TRUE(body->IsGibbed());
    EXPECT_TRUE(head->IsHidden());
}

TEST_F(AFHeadTest, TheBodyTakesItsHeadWithIt) {
    // The head outlives the body by one event service, so its later removal is checked through a
    // pointer that can turn null.
    vxEntityPtr<vxEntity> headPtr;
    headPtr = head;
    delete body;
    ASSERT_NE(headPtr.GetEntity(), nullptr) << "removed at the next event service, not at once";
    // The body clears itself from the head while being destroyed. Otherwise a hit on the head
    // before its removal would be sent to a deleted entity.
    EXPECT_EQ(head->BodyEntity(), nullptr);
    EXPECT_TRUE(head->IsHidden());
    EXPECT_EQ(PostedAt(head, &EV_ImmediateRemove), game.time);
    Advance(16);
    EXPECT_EQ(headPtr.GetEntity(), nullptr);
}

TEST_F(AFHeadTest, AHandleOfAnotherClassIsNoHead) {
    vxEntity* other = SpawnTest(vxDict());
    std::vector<char> record(256);
    vxFile_Memory out("save", record.data(), static_cast<int>(record.size()));
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        savefile.WriteInt(game.EntityHandle(other));
    }
    record.resize(out.Tell());
    // The body still has its head from the setup. The handle names a live entity of another class,
    // so the restore must drop the old head and take none.
    RestoreRecord(*body, record);
    EXPECT_EQ(body->GetHead(), nullptr);
    body->Hide();
    // Hiding passes to the head, so an entity wrongly taken for one would be hidden here too.
    EXPECT_FALSE(other->IsHidden());
}

TEST_F(AFHeadTest, SaveRestoreSaveGivesTheSameBytesForEveryClass) {
    vxAFEntity_Gibbable* gibbable = SpawnGibbable(vxDict());
    vxAFEntity_Gibbable* gibbableAgain = SpawnGibbable(vxDict());
    g_bloodEffects.SetBool(false);
    // Gibbed before saving, so the record holds a state that differs from a fresh entity and a
    // restore that reads nothing would be noticed.
    gibbable->Gib(vxVec3(0, 0, 1), "damage_test");
    const std::vector<char> gibbed = SavedRecord(*gibbable);
    RestoreRecord(*gibbableAgain, gibbed);
    EXPECT_TRUE(gibbableAgain->IsGibbed());
    EXPECT_EQ(SavedRecord(*gibbableAgain), gibbed);

    // A generic figure needs its figure to spawn: its record is tested on a made instance.
    vxAFEntity_Generic* generic = static_cast<vxAFEntity_Generic*>(vxAFEntity_Generic::CreateInstance());
    vxAFEntity_Generic* genericAgain = static_cast<vxAFEntity_Generic*>(vxAFEntity_Generic::CreateInstance());
    // Set on one instance alone, for the same reason: the other has to get it from the record.
    generic->KeepRunningPhysics();
    const std::vector<char> running = SavedRecord(*generic);
    RestoreRecord(*genericAgain, running);
    EXPECT_TRUE(genericAgain->KeepsRunningPhysics());
    EXPECT_EQ(SavedRecord(*genericAgain), running);
    delete generic;
    delete genericAgain;

    vxAFEntity_WithAttachedHead* bodyAgain = Spawn<vxAFEntity_WithAttachedHead>(vxDict());
    const std::vector<char> withHead = SavedRecord(*body);
    RestoreRecord(*bodyAgain, withHead);
    // The handle leads to the same live head, which both bodies now name. Nothing is copied or
    // spawned by the restore.
    EXPECT_EQ(bodyAgain->GetHead(), head);
    EXPECT_EQ(SavedRecord(*bodyAgain), withHead);
}

}  // namespace
