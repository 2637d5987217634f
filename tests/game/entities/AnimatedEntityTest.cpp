// The animated entity: wound effects by surface type with the generator's draws, blood pools
// per interval, the splat event's bits and the bad ones a client drops, the animation step, the
// static-model fallback, joints in world space and the save record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// Factory for the class registered in the fixture's constructor. Because it returns a
// vxWoundTarget, the static_cast in SpawnTarget is valid for entities made through targetClass.
vxClass* NewWoundTarget() { return new vxWoundTarget; }

// Shared ground for the wound tests: one damage definition, three materials and a recording entity
// class. Tests fire a hit at a spawned target, then read what was recorded: decals in splatWorld,
// overlays on the entity, sounds in the emitters, text in game.printed, and random draws from the
// seed.
class AnimatedWoundTest : public AnimatedEntityTest {
protected:
    AnimatedWoundTest() {
        // The gaps in this table are as deliberate as the entries. Flesh has a wound material but
        // no wound size, so "gash" takes the plain size_wound and shows as "gash 7". Stone has no
        // keys of its own, so just the plain wound, "scrape 7", is left for it, with no sound and
        // no splat.
        game.defs["damage_splat"] = Keys({{"snd_metal", "clang"},
                                          {"mtr_splat_metal", "spark"},
                                          {"mtr_wound_metal", "dent"},
                                          {"size_wound_metal", "9"},
                                          {"snd_flesh", "squish"},
                                          {"mtr_splat_flesh", "splat"},
                                          {"mtr_bloodPool_flesh", "pool"},
                                          {"size_bloodPool_flesh", "32"},
                                          {"mtr_splatSelf_flesh", "selfsplat"},
                                          {"size_splatSelf_flesh", "20"},
                                          {"mtr_wound_flesh", "gash"},
                                          {"mtr_wound", "scrape"},
                                          {"size_wound", "7"},
                                          {"smoke_wound", "puff"}});
        // The order of registration matters: the network tests name declarations by index, so
        // damage_splat must be 1, after damage_other, and textures/flesh must be 2, the third
        // material. Adding or reordering entries changes the expected payload bytes.
        animDecls.Add(DECL_ENTITYDEF, "damage_other");
        animDecls.Add(DECL_ENTITYDEF, "damage_splat");
        for (const char* name : {"textures/plain", "textures/stone", "textures/flesh"}) {
            animDecls.Add(DECL_MATERIAL, name);
        }
        animDecls.AddDecl(DECL_PARTICLE, "puff");
        // textures/plain gets no flags, so it carries no surface type and the entity's default
        // applies. For flesh the stored value is 0x43, and 0x43 & 0xF gives type 3.
        surfaces.surfaceFlags["textures/stone"] = 2;
        surfaces.surfaceFlags["textures/flesh"] = 3 | 0x40;  // only the low four bits name the type
        targetClass.reset(new vxScopedEntityClass("vxWoundTargetMaker", noWoundEvents, NewWoundTarget));
    }

    // Names must differ within a test when several targets are spawned. Health is written after
    // the spawn, so it holds whatever the spawn itself set; 0 makes a dead target, which gets no
    // blood pool.
    vxWoundTarget* SpawnTarget(const char* name, int health) {
        vxDict keys = Keys({{"name", name}, {"model", "figure"}, {"origin", "0 0 0"}});
        auto* ent = static_cast<vxWoundTarget*>(game.CreateEntityInstance(targetClass->Type(), &keys));
        ent->health = health;
        return ent;
    }
    // Joints travel in the clip id as their complement: ~2 is -3, and ~(-3) gives joint 2 back,
    // while an id of 0 names no joint. The coordinates 1.5, -2 and 8 are exact in binary, so the
    // event test can compare their bits. A null material leaves the trace without one.
    vxTraceResult Hit(int clipId, const char* material) const {
        vxTraceResult hit{};
        hit.fraction = 0.5f;
        hit.c.point = vxVec3(1.5f, -2.0f, 8.0f);
        hit.c.normal = vxVec3(0, 0, 1);
        hit.c.id = clipId;
        hit.c.material = material ? game.Material(material) : nullptr;
        return hit;
    }
    // Sounds started on the entity's emitter, on channel 3.
    int WoundSounds(const vxEntity* ent) const {
        int n = 0;
        for (const auto& emitter : sounds.emitters) {
            if (emitter.get() == ent->GetSoundEmitter()) {
                n = static_cast<int>(emitter->playing);
            }
        }
        return n;
    }

    static const vxEventCallback noWoundEvents[];
    std::unique_ptr<vxScopedEntityClass> targetClass;
};

// The single null entry ends the table: the class adds no events of its own.
const vxEventCallback AnimatedWoundTest::noWoundEvents[] = {{nullptr, {nullptr, 0}}};

TEST_F(AnimatedWoundTest, WoundEffectsBySurfaceTypeWithTheirDraws) {
    // One row of hit and expected result. The draws field counts steps of the game's random
    // generator, so an effect that draws more or less than before fails even if the decals and
    // overlays still match.
    struct Case {
        const char* label;
        int clipId;
        const char* material;
        bool bloodEffects;
        int health;
        bool soundEntity;
        int targetSounds;
        int otherSounds;
        std::vector<std::string> decals;
        std::vector<std::string> overlays;
        int smokes;
        int draws;
    };
    // The draw counts add up by effect: the sound takes 1, a splat decal 3, a blood pool 3, and
    // the self splat and the wound overlay 1 each. Living flesh gives 1 + 3 + 3 + 1 + 1 = 9; metal
    // has neither pool nor self splat, so 1 + 3 + 1 = 5; stone has just the wound, so 1. Adding
    // the smoke draws nothing.
    const Case cases[] = {
        {"not a joint", 0, "textures/flesh", true, 100, false, 0, 0, {}, {}, 0, 0},
        {"blood effects off", ~2, "textures/flesh", false, 100, false, 0, 0, {}, {}, 0, 0},
        {"joint past the model's", ~6, "textures/flesh", true, 100, false, 0, 0, {}, {}, 0, 0},
        {"no surface type: the entity's default",
         ~2,
         "textures/plain",
         true,
         0,
         false,
         1,
         0,
         {"spark"},
         {"dent 9"},
         1,
         5},
        {"no material at all", ~1, nullptr, true, 0, false, 1, 0, {"spark"}, {"dent 9"}, 1, 5},
        {"flesh on a living entity",
         ~2,
         "textures/flesh",
         true,
         100,
         false,
         1,
         0,
         {"splat", "pool"},
         {"selfsplat 20", "gash 7"},
         1,
         9},
        {"flesh heard on the sound entity",
         ~2,
         "textures/flesh",
         true,
         100,
         true,
         0,
         1,
         {"splat", "pool"},
         {"selfsplat 20", "gash 7"},
         1,
         9},
        {"stone falls back to the plain keys", ~0, "textures/stone", true, 0, false, 1, 0, {}, {"scrape 7"}, 1, 1},
    };
    // Numbers the entity names, because targets from earlier rows are still in the game. It is
    // increased with the second spawn, so both entities of a row share one number.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        g_bloodEffects.SetBool(c.bloodEffects);
        vxWoundTarget* ent = SpawnTarget(("target" + std::to_string(n)).c_str(), c.health);
        vxWoundTarget* other = SpawnTarget(("other" + std::to_string(n++)).c_str(), 0);
        ASSERT_EQ(ent->GetRenderEntity()->numJoints, 6);
        // The decal list is shared by the whole world and must be emptied for each row. The
        // overlays sit on the entity, which is new each time.
        splatWorld.decals.clear();
        game.printed.clear();
        // Taken after both spawns, so that draws made while spawning are not counted as part of
        // the wound.
        const int seed = game.random.GetSeed();
        ent->ApplyWoundEffect(Hit(c.clipId, c.material), vxVec3(0, 0, -300), "damage_splat",
                              c.soundEntity ? other : nullptr);
        EXPECT_EQ(DrawsBetween(seed, game.random.GetSeed()), c.draws);
        EXPECT_EQ(WoundSounds(ent), c.targetSounds);
        EXPECT_EQ(WoundSounds(other), c.otherSounds);
        EXPECT_EQ(splatWorld.decals, c.decals);
        EXPECT_EQ(ent->overlays, c.overlays);
        EXPECT_EQ(ent->NumJointEffects(), c.smokes);
        // The think bit must go together with the effect list: without it a pending smoke would
        // not be updated, and with an empty list it would be set for nothing.
        EXPECT_EQ((ent->thinkFlags & THINK_DAMAGE_EFFECTS) != 0, c.smokes > 0);
        // The figure has joints 0 to 5, so ~6 is the first id past the end. It is refused with a
        // message naming the joint, not silently.
        if (c.clipId == ~6) {
            EXPECT_NE(game.printed.find("joint 6"), std::string::npos) << game.printed;
        }
    }
}

TEST_F(AnimatedWoundTest, BloodPoolsKeepTheirIntervalAndTheEntityKeyWins) {
    vxWoundTarget* ent = SpawnTarget("target", 100);
    const struct {
        int time;
        // The decals are not cleared between steps, so this is a running total. The pool at 1000
        // blocks others through 1050, and 1051 is the first time that passes: the time must be
        // greater than the stored one, not equal to it.
        size_t pools;
    } steps[] = {{1000, 1}, {1000, 1}, {1050, 1}, {1051, 2}};
    for (const auto& step : steps) {
        game.time = step.time;
        ent->ApplyWoundEffect(Hit(~2, "textures/flesh"), vxVec3(0, 0, -1), "damage_splat", nullptr);
        size_t pools = 0;
        for (const std::string& decal : splatWorld.decals) {
            pools += decal == "pool";
        }
        EXPECT_EQ(pools, step.pools) << step.time;
    }
    // 1051 plus the default interval of 50.
    EXPECT_EQ(ent->NextBloodPoolTime(), 1101);

    // The entity's own interval; a dead entity places none.
    ent->spawnArgs.Set("next_bloodpool_time", "200");
    // One past the stored 1101, so a pool is due. The next time becomes 1102 + 200 = 1302, which
    // shows the entity's key replacing the default interval.
    game.time = 1102;
    ent->ApplyWoundEffect(Hit(~2, "textures/flesh"), vxVec3(0, 0, -1), "damage_splat", nullptr);
    EXPECT_EQ(ent->NextBloodPoolTime(), 1302);
    // The time is moved well past 1302 so that health alone can hold the pool back. The stored
    // time must stay at 1302, since no pool was placed.
    ent->health = 0;
    game.time = 2000;
    splatWorld.decals.clear();
    ent->ApplyWoundEffect(Hit(~2, "textures/flesh"), vxVec3(0, 0, -1), "damage_splat", nullptr);
    EXPECT_EQ(splatWorld.decals, std::vector<std::string>{"splat"});
    EXPECT_EQ(ent->NextBloodPoolTime(), 1302);
}

TEST_F(AnimatedWoundTest, SmokeFollowsItsJointAndStopsWithBloodEffects) {
    vxWoundTarget* ent = SpawnTarget("target", 0);
    ent->ApplyWoundEffect(Hit(~4, "textures/plain"), vxVec3(0, 0, -1), "damage_splat", nullptr);
    ASSERT_EQ(ent->NumJointEffects(), 1);
    // A time of -1 marks an effect that has been added but has not started to emit.
    const vxJointDamageEffect* de = ent->JointDamageEffects();
    EXPECT_EQ(de->jointNum, 4);
    EXPECT_EQ(de->time, -1);
    // Relative to the joint: put back through the joint and the render transform, it is the hit.
    const renderEntity_t* re = ent->GetRenderEntity();
    const vxJointMat& joint = re->joints[4];
    // Vectors multiply from the left, so the joint's rotation is applied first, then its offset,
    // then the entity's axis and origin. Swapping the steps gives another point as soon as either
    // rotation is not the identity.
    const vxVec3 back = re->origin + (joint.ToVec3() + de->localOrigin * joint.ToMat3()) * re->axis;
    EXPECT_NEAR((back - vxVec3(1.5f, -2.0f, 8.0f)).Length(), 0.0f, 1e-4f);
    // A normal is a direction, so only the two rotations apply and no offset is added.
    const vxVec3 normal = de->localNormal * joint.ToMat3() * re->axis;
    EXPECT_NEAR((normal - vxVec3(0, 0, 1)).Length(), 0.0f, 1e-5f);

    // Without blood effects the effect waits and nothing is drawn.
    g_bloodEffects.SetBool(false);
    // This seed serves both halves of the test. The first update must leave it untouched, so the
    // single draw counted later belongs entirely to the second update.
    const int seed = game.random.GetSeed();
    ent->UpdateDamageEffects();
    EXPECT_EQ(game.random.GetSeed(), seed);
    EXPECT_EQ(ent->JointDamageEffects()->time, -1);
    EXPECT_TRUE(ent->thinkFlags & THINK_DAMAGE_EFFECTS);

    // Without a smoke system the emission reports done: the effect ends and the bit goes.
    g_bloodEffects.SetBool(true);
    game.smokeParticles = nullptr;
    ent->UpdateDamageEffects();
    EXPECT_EQ(DrawsBetween(seed, game.random.GetSeed()), 1);
    ASSERT_EQ(ent->NumJointEffects(), 1);
    // Ending takes two updates: the first tries to emit and sets the time to 0, the second removes
    // the effect and clears the think bit. That is why the effect is still expected in the list
    // here.
    EXPECT_EQ(ent->JointDamageEffects()->time, 0);
    ent->UpdateDamageEffects();
    EXPECT_EQ(ent->NumJointEffects(), 0);
    EXPECT_FALSE(ent->thinkFlags & THINK_DAMAGE_EFFECTS);
}

// Both modes run the same hit through ApplySplatEffect directly, so the only difference is how far
// it goes for a player: single player stops after the splat decal, multiplayer carries on to the
// overlays and the debug text.
TEST_F(AnimatedWoundTest, PlayersSkipTheirOwnSplatsInSinglePlayerOnly) {
    g_debugDamage.SetBool(true);
    for (bool multiplayer : {false, true}) {
        SCOPED_TRACE(multiplayer ? "multiplayer" : "single player");
        game.isMultiplayer = multiplayer;
        vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", multiplayer ? "mp" : "sp"}}));
        // A living player could also get a blood pool, whose draws would upset the counts below.
        player->health = 0;
        game.printed.clear();
        const vxDict* def = game.FindEntityDefDict("damage_splat", false);
        const int seed = game.random.GetSeed();
        player->ApplySplatEffect(0, vxVec3(0, 0, 0), vxVec3(0, 0, 1), vxVec3(0, 0, -1), def,
                                 game.Material("textures/flesh"), nullptr);
        // The sound's diversity, the splat, its size and angle; in multiplayer the self splat and
        // the wound as well.
        EXPECT_EQ(DrawsBetween(seed, game.random.GetSeed()), multiplayer ? 6 : 4);
        // The debug lines appear only in multiplayer, so finding them also shows that the later
        // part of the function was reached.
        const std::string lines = "\nCollision Material Type: flesh\n File: test.decl\n material: textures/flesh";
        EXPECT_EQ(game.printed.find(lines) != std::string::npos, multiplayer) << game.printed;
    }
}

// The payload of the last entity event message: after the kind, handle, event, time and length.
std::vector<unsigned char> EventPayload(const vxGameLocalDouble& game, int& event) {
    for (auto it = game.reliableMessages.rbegin(); it != game.reliableMessages.rend(); ++it) {
        const std::vector<unsigned char>& bytes = it->second;
        if (!bytes.empty() && bytes[0] == GAME_RELIABLE_MESSAGE_EVENT && bytes.size() >= 11) {
            event = bytes[5];
            return std::vector<unsigned char>(bytes.begin() + 11, bytes.end());
        }
    }
    event = -1;
    return {};
}

// Writes the lowest byte first: 0x3FC00000 becomes 00 00 C0 3F. With 3 bytes the top eight bits
// are dropped, which suits the 24-bit directions. The count must not exceed 4, or the shift would
// pass the width of the value.
void Append(std::vector<unsigned char>& out, unsigned int value, int bytes) {
    for (int i = 0; i < bytes; i++) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

// Checks the format from both ends: the bytes the server sends are compared with a list built by
// hand, and the same bytes are then fed to a client's entity.
TEST_F(AnimatedWoundTest, SplatEventCarriesTheHitBitForBitAndClientsReplayIt) {
    game.isServer = true;
    vxWoundTarget* ent = SpawnTarget("target", 0);
    // Cleared after the spawn, so that the search can find only messages sent by the wound.
    game.reliableMessages.clear();
    ent->ApplyWoundEffect(Hit(~2, "textures/flesh"), vxVec3(0, 0, -300), "damage_splat", nullptr);
    int event = -1;
    const std::vector<unsigned char> payload = EventPayload(game, event);
    EXPECT_EQ(event, vxAnimatedEntity::EVENT_ADD_DAMAGE_EFFECT);
    // The fields in their order on the wire: 2 bytes of joint, 12 of point, 3 + 3 of directions
    // and 4 + 4 of declaration indices, 28 in all. Writer, reader and the hand-built message in
    // the next test must change together.
    std::vector<unsigned char> want;
    Append(want, 2, 2);           // joint
    Append(want, 0x3FC00000, 4);  // 1.5
    Append(want, 0xC0000000, 4);  // -2
    Append(want, 0x41000000, 4);  // 8
    Append(want, static_cast<unsigned int>(vxBitMsg::DirToBits(vxVec3(0, 0, 1), 24)), 3);
    Append(want, static_cast<unsigned int>(vxBitMsg::DirToBits(vxVec3(0, 0, -1), 24)), 3);
    Append(want, 1, 4);  // damage_splat
    Append(want, 2, 4);  // textures/flesh
    EXPECT_EQ(payload, want);

    // A client replays it from the bits, without a sound entity.
    game.isServer = false;
    game.isClient = true;
    // An identity map for the three materials, so the server's index 2 is also textures/flesh on
    // the client.
    for (int i = 0; i < 3; i++) {
        game.clientDeclRemap[game.localClientNum][DECL_MATERIAL].Append(i);
    }
    // The copy is alive although the server's target was dead. The pool expected below therefore
    // comes from the client's own entity, as health is not in the payload.
    vxWoundTarget* copy = SpawnTarget("copy", 100);
    splatWorld.decals.clear();
    vxBitMsg msg;
    msg.Init(payload.data(), static_cast<int>(payload.size()));
    // Nothing was written through this message, so its size has to be given by hand before it can
    // be read.
    msg.SetSize(static_cast<int>(payload.size()));
    EXPECT_TRUE(copy->ClientReceiveEvent(vxAnimatedEntity::EVENT_ADD_DAMAGE_EFFECT, game.time, msg));
    EXPECT_EQ(splatWorld.decals, (std::vector<std::string>{"splat", "pool"}));
    EXPECT_EQ(copy->overlays, (std::vector<std::string>{"selfsplat 20", "gash 7"}));
    ASSERT_EQ(copy->NumJointEffects(), 1);
    EXPECT_EQ(copy->JointDamageEffects()->jointNum, 2);
}

TEST_F(AnimatedWoundTest, ClientDropsSplatEventsThatIndexPastItsTables) {
    game.isClient = true;
    // The server's materials 0 to 2 are the client's; its 3 maps past the client's table.
    vxList<int>& remap = game.clientDeclRemap[game.localClientNum][DECL_MATERIAL];
    // The position is the server's index and the value the client's: server material 3 becomes 40,
    // so that row passes the lookup in the map and must be caught by the check on the mapped
    // index.
    for (int local : {0, 1, 2, 40}) {
        remap.Append(local);
    }
    struct Case {
        const char* label;
        int joint;
        int def;
        int material;
        bool applied;
    };
    // Each bad row changes one field of the good one, so a failure points to the check for that
    // field. Joint 6 is the first past the model's six, and -1 covers the other end.
    const Case cases[] = {
        {"good", 2, 1, 2, true},
        {"joint past the model's", 6, 1, 2, false},
        {"negative joint", -1, 1, 2, false},
        {"no damage def", 2, -1, 2, false},
        {"no material", 2, 1, -1, false},
        {"damage def past the table", 2, 9, 2, false},
        {"material mapped past the table", 2, 1, 3, false},
    };
    vxWoundTarget* ent = SpawnTarget("target", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One entity serves all rows, so decals, overlays, effects and text are emptied here;
        // otherwise the good first row would make the bad ones look applied.
        splatWorld.decals.clear();
        ent->overlays.clear();
        ent->FreeJointDamageEffects();
        game.printed.clear();
        unsigned char buf[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buf, sizeof(buf));
        // Same order and widths as the server's event: short, three floats, two 24-bit directions,
        // two longs.
        msg.WriteShort(c.joint);
        for (int i = 0; i < 3; i++) {
            msg.WriteFloat(1.0f);
        }
        msg.WriteDir(vxVec3(0, 0, 1), 24);
        msg.WriteDir(vxVec3(0, 0, -1), 24);
        msg.WriteLong(c.def);
        msg.WriteLong(c.material);
        vxBitMsg in;
        // The cast makes this a message over constant data, for reading, as with the payload in
        // the test before.
        in.Init(static_cast<const unsigned char*>(buf), msg.GetSize());
        in.SetSize(msg.GetSize());
        // True is expected for the bad rows too: the event counts as handled, and the drop shows
        // only in the missing effects and the printed text.
        EXPECT_TRUE(ent->ClientReceiveEvent(vxAnimatedEntity::EVENT_ADD_DAMAGE_EFFECT, game.time, in));
        EXPECT_EQ(ent->NumJointEffects(), c.applied ? 1 : 0);
        EXPECT_EQ(splatWorld.decals.empty(), !c.applied);
        EXPECT_EQ(game.printed.find("damage effect") != std::string::npos, !c.applied) << game.printed;
    }
}

class AnimatedStepTest : public AnimatedEntityTest {
protected:
    // The cast relies on the class name given to SpawnClass. The result can be null, so callers
    // check it before use.
    vxAnimatedEntity* SpawnAnimated(vxDict keys) {
        return static_cast<vxAnimatedEntity*>(SpawnClass("vxAnimatedEntity", keys));
    }
};

TEST_F(AnimatedStepTest, TheStepRunsOnlyWithTheAnimateBitAndWhileTheAnimatorAnimates) {
    vxAnimatedEntity* ent = SpawnAnimated(Keys({{"name", "prop"}, {"model", "figure"}}));
    ASSERT_NE(ent, nullptr);
    // Type 1 is the default behind the wound test's plain material, where it selects the keys
    // ending in "metal".
    EXPECT_EQ(ent->GetDefaultSurfaceType(), 1);
    EXPECT_EQ(ent->GetRenderEntity()->callback, &vxEntity::ModelCallback);
    vxAnimator* animator = ent->GetAnimator();
    ASSERT_EQ(animator->NumJoints(), 6);

    // Stopped: nothing changes and no presentation is asked for.
    ent->SetActivityFlags(THINK_ANIMATE);
    ent->ClearActivityFlags(THINK_PRESENT);
    // Marker bounds that stand out from the animation's: if they are still here after the updates,
    // the step wrote none.
    ent->GetRenderEntity()->bounds = vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    // The first update after stopping may still do work and ask for presentation, so it is run
    // once and the bit cleared again. The next call is the one that must do nothing.
    ent->UpdateAnimation();  // the animator's own last update after stopping
    ent->ClearActivityFlags(THINK_PRESENT);
    ent->UpdateAnimation();
    EXPECT_EQ(ent->thinkFlags & THINK_PRESENT, 0);
    EXPECT_EQ(ent->GetRenderEntity()->bounds[1], vxVec3(1, 1, 1));

    // Playing, but without the bit: nothing either.
    animator->PlayAnim(ANIMCHANNEL_ALL, animator->GetAnim("idle1"), game.time, 0);
    ent->ClearActivityFlags(THINK_ANIMATE | THINK_PRESENT);
    ent->UpdateAnimation();
    EXPECT_EQ(ent->thinkFlags & THINK_PRESENT, 0);

    // With it the bounds become the frame's and the entity is presented.
    ent->SetActivityFlags(THINK_ANIMATE);
    ent->UpdateAnimation();
    EXPECT_TRUE(ent->thinkFlags & THINK_PRESENT);
    vxBounds frame;
    animator->FrameBounds(game.time, frame);
    EXPECT_EQ(ent->GetRenderEntity()->bounds[0], frame[0]);
    EXPECT_EQ(ent->GetRenderEntity()->bounds[1], frame[1]);
}

// With a plain model file there is no model definition, so there are no joints and no callback to
// pose them. The bounds come straight from the model.
TEST_F(AnimatedStepTest, AModelWithoutADefinitionIsAStaticModel) {
    AddModel("models/crate.lwo", vxVec3(-4, -4, 0), vxVec3(4, 4, 8));
    vxAnimatedEntity* ent = SpawnAnimated(Keys({{"name", "crate"}, {"model", "models/crate.lwo"}}));
    ASSERT_NE(ent, nullptr);
    EXPECT_EQ(ent->GetAnimator()->ModelDef(), nullptr);
    EXPECT_EQ(ent->GetRenderEntity()->numJoints, 0);
    ASSERT_NE(ent->GetRenderEntity()->hModel, nullptr);
    EXPECT_EQ(ent->GetRenderEntity()->bounds[1], vxVec3(4, 4, 8));
    EXPECT_EQ(ent->GetRenderEntity()->callback, nullptr);
}

TEST_F(AnimatedStepTest, JointsInWorldSpaceAndFromAnAnimFrame) {
    vxAnimatedEntity* ent =
        SpawnAnimated(Keys({{"name", "prop"}, {"model", "figure"}, {"origin", "100 0 0"}, {"angle", "90"}}));
    ASSERT_NE(ent, nullptr);
    vxAnimator* animator = ent->GetAnimator();
    const int eyelid = animator->GetJointHandle("eyelid");
    vxVec3 local;
    vxMat3 localAxis;
    ASSERT_TRUE(animator->GetJointTransform(eyelid, game.time, local, localAxis));
    vxVec3 world;
    vxMat3 worldAxis;
    ASSERT_TRUE(ent->JointWorldTransform(eyelid, game.time, world, worldAxis));
    // Turned a quarter about z: model x goes to world y.
    EXPECT_NEAR(world.x, 100.0f - local.y, 1e-4f);
    EXPECT_NEAR(world.y, local.x, 1e-4f);
    EXPECT_NEAR(world.z, local.z, 1e-4f);
    // Handles run from 0 to 5, so 6 must be refused.
    EXPECT_FALSE(ent->JointWorldTransform(6, game.time, world, worldAxis));

    vxVec3 origin;
    vxMat3 axis;
    const int pose = animator->GetAnim("af_pose");
    // One bad argument at a time: first an animation number that does not exist, then a joint past
    // the last.
    EXPECT_FALSE(ent->GetJointTransformForAnim(eyelid, 99, 0, origin, axis));
    EXPECT_FALSE(ent->GetJointTransformForAnim(6, pose, 0, origin, axis));
    ASSERT_TRUE(ent->GetJointTransformForAnim(1, pose, 0, origin, axis));
    // The pose's hips, whatever the animator plays.
    vxJointMat frame[6];
    // Builds the expected frame from the pose's first source animation at time 0, with the
    // animator's own offset and flag. The inputs match those behind the call above, so the origins
    // can be compared exactly.
    ANIM_CreateAnimFrame(ent->GetRenderEntity()->hModel, animator->AnimByNumber(pose)->SourceAnim(0), 6, frame, 0,
                         animator->ModelDef()->ModelOffset(), animator->OriginOffsetFlag());
    EXPECT_EQ(origin, frame[1].ToVec3());
}

// Comparing two records finds any field that is saved but not restored to the same value, without
// listing fields here.
TEST_F(AnimatedStepTest, SaveRestoreSaveGivesTheSameBytes) {
    // Unregistered, as the restored one is: the game keeps the entity numbers.
    vxAnimatedEntity saved;
    vxAnimatedEntity* ent = &saved;
    ent->spawnArgs.Set("model", "figure");
    ent->SetModel("figure");
    vxAnimator* animator = ent->GetAnimator();
    // Started 100 before now, so the record holds an animation already under way and a restore
    // that restarted it would show.
    animator->CycleAnim(ANIMCHANNEL_ALL, animator->GetAnim("idle1"), game.time - 100, 0);
    ent->SetActivityFlags(THINK_ANIMATE);
    ent->UpdateAnimation();  // the bounds of now, which the restore takes again
    auto record = [](const vxAnimatedEntity& e) { return SaveRecord(e, vxAnimatedEntity::Type); };
    const std::vector<char> first = record(*ent);
    vxAnimatedEntity back;
    {
        vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
        vxRestoreGame restore(&in);
        // The objects must be created before the restore chain runs, because references in the
        // record are resolved through them.
        restore.CreateObjects();
        vxAnimatedEntity::Type.RunRestoreChain(&back, &restore);
    }
    EXPECT_EQ(back.GetRenderEntity()->numJoints, 6);
    EXPECT_EQ(back.GetRenderEntity()->callback, &vxEntity::ModelCallback);
    EXPECT_EQ(back.GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), animator->GetAnim("idle1"));
    const std::vector<char> second = record(back);
    // -1 means no byte differs; otherwise the index tells where the records part.
    EXPECT_EQ(FirstDifference(second, first), -1) << second.size() << " bytes against " << first.size();
}

// A damaged save that hands an animator another entity is refused, and the refused entity's
// animator drives it again: the error frees the other entity with the load's table, and the
// animator's clean-up reached it from the refused entity's destructor.
TEST_F(AnimatedStepTest, ARestoreRefusesAnAnimatorDrivingAnotherEntityAndTakesItBack) {
    vxAnimatedEntity saved;
    vxAnimatedEntity other;
    saved.spawnArgs.Set("model", "figure");
    saved.SetModel("figure");
    saved.GetAnimator()->SetEntity(&other);
    // A buffer of 262144 bytes to write into, cut down to what was written before it is read back.
    std::vector<char> bytes(1 << 18);
    vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
    {
        vxSaveGame savefile(&out);
        // The other entity must be in the table before the table is written, so that the
        // animator's pointer to it can be saved as a reference.
        savefile.AddObject(&other);
        savefile.WriteObjectTable();
        vxAnimatedEntity::Type.RunSaveChain(&saved, &savefile);
    }
    bytes.resize(out.Tell());
    // Undoes the swap, so that saved and its animator belong together again when both locals are
    // destroyed.
    saved.GetAnimator()->SetEntity(&saved);
    // Declared outside the try block so that it outlives the restore and can still be examined
    // after the error.
    vxAnimatedEntity back;
    std::string error;
    try {
        vxFile_Memory in("save", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        vxAnimatedEntity::Type.RunRestoreChain(&back, &restore);
    } catch (const vxTestError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("drives another entity"), std::string::npos) << error;
    // The animator must point back at its own entity even though the restore was cut short.
    EXPECT_EQ(back.GetAnimator()->GetEntity(), &back);
}

// An entity whose animator plays but does not step (the weapon the player presents) keeps older
// bounds than the frame's; the restore took the frame's, so the loaded game's record differed.
TEST_F(AnimatedStepTest, TheRestoreKeepsTheSavedBounds) {
    vxAnimatedEntity saved;
    saved.spawnArgs.Set("model", "figure");
    saved.SetModel("figure");
    vxAnimator* animator = saved.GetAnimator();
    animator->CycleAnim(ANIMCHANNEL_ALL, animator->GetAnim("idle1"), game.time - 100, 0);
    // No step follows, so the zero bounds are what gets saved while the animation is already
    // playing.
    saved.GetRenderEntity()->bounds.Zero();
    vxBounds frame;
    animator->FrameBounds(game.time, frame);
    // If the frame's bounds were zero too, the checks below would pass whichever bounds the
    // restore had kept.
    ASSERT_NE(frame[1], vxVec3(0, 0, 0)) << "the frame's bounds must differ from the saved ones";
    std::vector<char> bytes(1 << 18);
    vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        vxAnimatedEntity::Type.RunSaveChain(&saved, &savefile);
    }
    bytes.resize(out.Tell());
    vxAnimatedEntity back;
    {
        vxFile_Memory in("save", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        vxAnimatedEntity::Type.RunRestoreChain(&back, &restore);
    }
    EXPECT_EQ(back.GetRenderEntity()->bounds[0], vxVec3(0, 0, 0));
    EXPECT_EQ(back.GetRenderEntity()->bounds[1], vxVec3(0, 0, 0));
    // The joints must still be set up: keeping the saved bounds must not mean skipping the rest of
    // the model's restore.
    EXPECT_EQ(back.GetRenderEntity()->numJoints, 6);
}

}  // namespace
