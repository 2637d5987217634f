// Barrels over an empty clip world with box collision models: the visual roll against a physics
// double the test moves, and the exploding barrel's timeline on the fake clock: burning, the
// explosion and its splash key, the light's end, respawn near a player, the client event,
// snapshots and save records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "game/movers/Barrel.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/entities/BreakableTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/movers/MoveableTestSupport.h"

namespace {

// Placed by the test, never at rest, on the ground while the test says so.
class vxRollPhysics : public vxPhysics_Static {
public:
    bool ground = true;
    bool HasGroundContacts() const override { return ground; }
    bool IsAtRest() const override { return false; }
};

// Barrels are spawned as real entities with a box for a model. The vxBarrel tests move the physics
// double by hand, and the vxExplodingBarrel ones drive activation, kills and posted events on the
// fake clock.
class BarrelTest : public MapEntityTest {
protected:
    BarrelTest() : installedBoxes(collisionModelManager, &boxes) {
        game.gravity.Set(0, 0, -1066);
        game.clip.Init();
        game.random.SetSeed(77);
        // The box is 40 wide and 48 high and stands on its origin. The roll radius of 20 and the
        // debris height of 24 above the origin come from it.
        boxes.boxes["models/barrel"] = vxBounds(vxVec3(-20, -20, 0), vxVec3(20, 20, 48));
        roll.SetGravity(vxVec3(0, 0, -1066));
    }
    ~BarrelTest() override {
        // The entities go while the clip world is still up, since their clip models are linked
        // into it. The events and the cached trace models are cleared after them.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
    }

    template <class T>
    T* Barrel(vxDict keys) {
        // The keys are a copy, so the default name does not reach the caller's. A test with more
        // than one barrel has to name the others itself.
        if (!keys.FindKey("name")) {
            keys.Set("name", "barrel");
        }
        keys.Set("model", "models/barrel");
        return Spawn<T>(keys);
    }
    vxExplodingBarrel* Exploding(vxDict keys) { return Barrel<vxExplodingBarrel>(keys); }
    static void Activate(vxEntity* ent) {
        // The event is handled at once and not queued, and it has no activating entity.
        ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    }
    // Counts the warnings that contain the text, so a shorter text counts more of them. The tests
    // have no damage defs, which makes an "Unknown damageDef" warning the sign that splash damage
    // was tried.
    int WarningsAbout(const char* text) const {
        int n = 0;
        for (const std::string& w : game.warnings) {
            n += w.find(text) != std::string::npos;
        }
        return n;
    }

    vxBoxModelCollisionWorld boxes;
    vxScopedGlobal<vxCollisionModelManager> installedBoxes;
    vxRollPhysics roll;
};

// Lying on its side, the cylinder axis along x; the second frame turned by the angle about it.
vxMat3 Lying(float turn) {
    // The third row is the barrel's own upright axis, laid along world x. For a turn of 0 the
    // other two are (0, 0, -1) and (0, 1, 0).
    return vxMat3(vxVec3(0, std::sin(turn), -std::cos(turn)), vxVec3(0, std::cos(turn), std::sin(turn)),
                  vxVec3(1, 0, 0));
}

TEST_F(BarrelTest, TheRollMakesUpWhatThePhysicsDidNotTurn) {
    // Rolling 10 units on a radius of 20 takes 10 / 20 = 0.5 rad. The physics has turned 0.2 of
    // it, so the visual roll adds 0.3 rad, or 17.1887 degrees.
    const struct {
        const char* what;
        vxMat3 before;
        vxMat3 after;
        vxVec3 move;
        bool ground;
        bool zeroRadius;
        float degrees;
    } cases[] = {
        {"lying, 10 units across, 0.2 rad turned", Lying(0), Lying(0.2f), vxVec3(0, 10, 0), true, false, 17.1887f},
        {"the other way round", Lying(0), Lying(-0.2f), vxVec3(0, -10, 0), true, false, -17.1887f},
        {"along its axis it slides", Lying(0), Lying(0), vxVec3(10, 0, 0), true, false, 0.0f},
        {"upright", mat3Identity, mat3Identity, vxVec3(0, 10, 0), true, false, 0.0f},
        {"airborne", Lying(0), Lying(0), vxVec3(0, 10, 0), false, false, 0.0f},
        {"no width", Lying(0), Lying(0), vxVec3(0, 10, 0), true, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxBarrel* barrel = Barrel<vxBarrel>(Keys({{"name", c.what}}));
        EXPECT_FLOAT_EQ(20.0f, barrel->RollRadius());
        EXPECT_TRUE(barrel->entityFlags.networkSync);
        if (c.zeroRadius) {
            std::vector<char> record = SavedRecord(*barrel);
            const float zero = 0.0f;
            // The radius comes from the model, so the test sets it to 0 in the save record, 72 + 4
            // + 12 + 4 + 4 = 96 bytes before its end. Fields added after it would move that place,
            // and the assert below would then fail.
            memcpy(record.data() + record.size() - 4 * 9 * 2 - 4 - 12 - 4 - 4, &zero, 4);
            RestoreRecord(*barrel, record);
            ASSERT_EQ(0.0f, barrel->RollRadius());
        }
        roll.SetOrigin(vxVec3(0, 0, 0));
        roll.SetAxis(c.before);
        barrel->ReplacePhysicsObject(&roll);
        // The first call takes in the starting place and axis, so the second one measures only
        // this case's move.
        barrel->RollThink();
        roll.ground = c.ground;
        roll.SetOrigin(c.move);
        roll.SetAxis(c.after);
        barrel->RollThink();
        EXPECT_NEAR(c.degrees, barrel->RollAngle(), 1e-3f);
        vxVec3 offset;
        vxMat3 axis;
        EXPECT_TRUE(barrel->GetVisualOffset(offset, axis));
        EXPECT_EQ(vxVec3(0, 0, 0), offset);
        // The roll is a turn about the barrel's own upright axis, so the first element of the
        // matrix is the cosine of the angle.
        EXPECT_NEAR(std::cos(c.degrees * vxMath::DegToRad), axis[0][0], 1e-4f);
        // Nothing moves: nothing more rolls.
        roll.ground = true;
        barrel->RollThink();
        EXPECT_NEAR(c.degrees, barrel->RollAngle(), 1e-3f);
        // The double is shared by all cases and the barrels stay in the world, so each one gets
        // its own body back before the next case moves the double.
        barrel->ReplacePhysicsObject(&barrel->Body());
        // The airborne case left this false, and the next case's first RollThink runs before its
        // own value is set.
        roll.ground = true;
    }
}

TEST_F(BarrelTest, BurningThenExplodingOnTheClock) {
    vxExplodingBarrel* barrel = Exploding(Keys({{"burn", "3"}, {"explode_health", "0"}}));
    EXPECT_EQ(5, barrel->health);
    EXPECT_EQ(vxExplodingBarrel::Intact, barrel->State());
    Activate(barrel);
    EXPECT_EQ(vxExplodingBarrel::Burning, barrel->State());
    const int burnStart = game.time;
    EXPECT_EQ(burnStart + 3000, PostedAt(barrel, &EV_BarrelExplode));
    // The health is still 5, above the explode health of 0, so a second activation neither
    // explodes the barrel nor starts the burn again.
    Activate(barrel);
    EXPECT_EQ(vxExplodingBarrel::Burning, barrel->State()) << "burning with health left: nothing more";
    // 2992 ms is 8 short of the 3000 of the burn, and another 16 takes the clock to 3008, past it.
    Advance(2992);
    EXPECT_EQ(vxExplodingBarrel::Burning, barrel->State());
    Advance(16);
    EXPECT_EQ(vxExplodingBarrel::Exploded, barrel->State());
    EXPECT_TRUE(barrel->IsHidden());
    EXPECT_EQ(0, barrel->Body().GetContents());
    EXPECT_FALSE(barrel->thinkFlags & THINK_PHYSICS);
    EXPECT_EQ(1, WarningsAbout("Unknown damageDef 'damage_explosion'")) << "the default splash damage";
    // Without a "respawn" key the hidden barrel stays for another 5000 ms and is then removed.
    EXPECT_EQ(game.time + 5000, PostedAt(barrel, &EV_ImmediateRemove));
    barrel->Killed(nullptr, nullptr, 0, vxVec3(0, 0, 0), 0);
    // A second explosion would have tried the splash damage again and made this 2.
    EXPECT_EQ(1, WarningsAbout("Unknown damageDef")) << "an exploded barrel ignores kills";

    // Damage to the explode health while burning explodes it at once.
    vxExplodingBarrel* second = Exploding(Keys({{"name", "second"}, {"burn", "3"}, {"def_splash_damage", ""}}));
    Activate(second);
    second->health = 0;
    second->Killed(nullptr, nullptr, 5, vxVec3(0, 0, 0), 0);
    EXPECT_EQ(vxExplodingBarrel::Exploded, second->State());
    // The explosion posted by the burn must be gone, or it would still come up 3 seconds after the
    // start.
    EXPECT_EQ(-1, PostedAt(second, &EV_BarrelExplode));
    EXPECT_EQ(1, WarningsAbout("Unknown damageDef")) << "an empty splash key: no radius damage";

    // Without "burn" a kill explodes it.
    vxExplodingBarrel* third = Exploding(Keys({{"name", "third"}, {"def_splash_damage", "damage_big"}}));
    Activate(third);
    EXPECT_EQ(vxExplodingBarrel::Exploded, third->State());
    EXPECT_EQ(1, WarningsAbout("Unknown damageDef 'damage_big'"));
}

// A barrel stands on its origin: its debris leaves from its middle, clear of the floor under it.
TEST_F(BarrelTest, DebrisLeavesFromTheMiddleOfTheBarrel) {
    static const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};
    // The class is known only while this object lives, so every entity made from it must be
    // removed before the test ends.
    vxScopedEntityClass debrisClass("vxRecordingDebris", noEvents, []() -> vxClass* { return new vxRecordingDebris; });
    game.spawnForReal = true;
    std::vector<std::string> debrisLog;
    vxRecordingDebris::log = &debrisLog;
    game.defs["debris_chunk"] = Keys({{"classname", "debris_chunk"}, {"spawnclass", "vxRecordingDebris"}});
    vxExplodingBarrel* barrel =
        Exploding(Keys({{"origin", "10 20 30"}, {"def_splash_damage", ""}, {"def_debris", "debris_chunk"}}));
    Activate(barrel);
    ASSERT_EQ(vxExplodingBarrel::Exploded, barrel->State());
    // The debris must be put in its place before it is launched, and there is just one piece.
    EXPECT_EQ(debrisLog, (std::vector<std::string>{"place", "launch"}));
    int placed = 0;
    for (int i = MAX_CLIENTS; i < MAX_GENTITIES; i++) {
        vxEntity* ent = game.entities[i];
        if (ent && ent->IsOfClass(vxDebris::Type)) {
            // The middle is half the box's height above the origin: 30 + 48 / 2 = 54.
            EXPECT_EQ(vxVec3(10, 20, 54), static_cast<vxRecordingDebris*>(ent)->origin);
            EXPECT_EQ(barrel, static_cast<vxRecordingDebris*>(ent)->owner);
            placed++;
            game.RemoveEntity(i);  // before its class goes
        }
    }
    EXPECT_EQ(1, placed);
    // The log is a static pointer to a vector of this test, so it must not outlive it.
    vxRecordingDebris::log = nullptr;
}

TEST_F(BarrelTest, TheLightGoesAfter250Milliseconds) {
    vxExplodingBarrel* barrel = Exploding(Keys({{"mtr_lightexplode", "lights/boom"}, {"light_radius", "200"}}));
    game.realClientTime = game.time;  // as in single player
    Activate(barrel);
    ASSERT_GE(barrel->LightHandle(), 0);
    // The single number of "light_radius" is used for all three axes.
    EXPECT_EQ(vxVec3(200, 200, 200), barrel->ExplosionLight().lightRadius);
    EXPECT_EQ(barrel->Body().GetOrigin() + vxVec3(0, 0, 128), barrel->ExplosionLight().origin);
    EXPECT_FLOAT_EQ(2.0f, barrel->ExplosionLight().shaderParms[0]);
    const int added = game.time;
    // With 16 ms frames the light is still there after 15 of them, at 240 ms. The next frame, at
    // 256, is the first past 250 and takes it away.
    while (game.time + 16 <= added + 250) {
        Frames(barrel, 1);
        EXPECT_GE(barrel->LightHandle(), 0) << game.time - added;
    }
    Frames(barrel, 1);
    EXPECT_GT(game.time - added, 250);
    EXPECT_EQ(-1, barrel->LightHandle());
}

TEST_F(BarrelTest, RespawnWaitsWhileAPlayerIsNear) {
    vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}, {"spawn_entnum", "0"}}));
    game.numClients = 1;
    vxExplodingBarrel* barrel = Exploding(Keys({{"respawn", "30"}, {"def_splash_damage", ""}}));
    const vxVec3 home = barrel->Body().GetOrigin();
    // The player is put near the barrel's home before the explosion and is still there when the
    // respawn comes due.
    player->PhysicsObject()->SetOrigin(home + vxVec3(100, 0, 0));
    Activate(barrel);
    const int exploded = game.time;
    EXPECT_EQ(exploded + 30000, PostedAt(barrel, &EV_BarrelRespawn));
    // A barrel that will respawn must not also have its removal posted.
    EXPECT_EQ(-1, PostedAt(barrel, &EV_ImmediateRemove));
    Advance(30000);
    EXPECT_EQ(vxExplodingBarrel::Exploded, barrel->State()) << "a player 100 units away";
    // A respawn that finds a player near is tried again 10 seconds later, so 30000 becomes 40000.
    // At 300 units the player no longer holds it back.
    EXPECT_EQ(exploded + 40000, PostedAt(barrel, &EV_BarrelRespawn));
    player->PhysicsObject()->SetOrigin(home + vxVec3(300, 0, 0));
    Advance(10000);
    EXPECT_EQ(vxExplodingBarrel::Intact, barrel->State());
    EXPECT_FALSE(barrel->IsHidden());
    // A respawn has to undo all that the explosion changed: the contents, which were 0 while it
    // was hidden, the health and the damage flag.
    EXPECT_EQ(1, barrel->Body().GetContents());
    EXPECT_EQ(5, barrel->health);
    EXPECT_TRUE(barrel->entityFlags.takedamage);
}

TEST_F(BarrelTest, AClientPlaysOnlyARecentExplosion) {
    vxExplodingBarrel* barrel = Exploding(Keys({{"mtr_lightexplode", "lights/boom"}}));
    game.realClientTime = 5000;
    // The message carries the time of the explosion. One that is 1000 ms old is too late and 999
    // still plays. The old one must come first, because the light of the other would stay and
    // spoil its check.
    for (int age : {1000, 999}) {
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteLong(game.realClientTime - age);
        msg.BeginReading();
        // The event counts as handled even when it is too old to be shown.
        EXPECT_TRUE(barrel->ClientReceiveEvent(vxExplodingBarrel::EVENT_EXPLODE, game.time, msg));
        EXPECT_EQ(age < 1000, barrel->LightHandle() >= 0) << age;
    }
}

TEST_F(BarrelTest, SnapshotsCarryTheHiddenBit) {
    vxExplodingBarrel* barrel = Exploding(Keys({{"def_splash_damage", ""}}));
    vxExplodingBarrel* copy = Exploding(Keys({{"name", "copy"}, {"def_splash_damage", ""}}));
    // This is the size of the body's own part. The barrel's snapshot must be just one bit longer.
    const int plainBits = vxSnapshotBits(barrel->Body()).Bits();
    Activate(barrel);
    vxSnapshotBits bits(*barrel);
    EXPECT_EQ(plainBits + 1, bits.Bits());
    bits.ReadInto(*copy);
    EXPECT_TRUE(copy->IsHidden());
    // The hidden bit alone must also make the copy stop blocking, though it never exploded itself.
    EXPECT_EQ(0, copy->Body().GetContents());
}

TEST_F(BarrelTest, SaveRestoreSaveIsIdenticalAndBadStatesAreRefused) {
    vxExplodingBarrel* barrel = Exploding(Keys({{"burn", "2"}, {"time", "1.5"}}));
    Activate(barrel);
    const std::vector<char> record = SavedRecord(*barrel);
    vxExplodingBarrel* copy = Exploding(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, record);
    EXPECT_EQ(vxExplodingBarrel::Burning, copy->State());
    // Equal bytes after a round trip mean that what the save writes, the restore puts back, in the
    // same order.
    EXPECT_EQ(record, SavedRecord(*copy));
    // The base class's part of the record is checked on its own.
    const std::vector<char> rollRecord = SavedRecord<vxBarrel>(*barrel);
    RestoreRecord<vxBarrel>(*copy, rollRecord);
    EXPECT_EQ(rollRecord, SavedRecord<vxBarrel>(*copy));

    // After the object table's count, the spawn origin and axis.
    const size_t stateAt = 4 + 12 + 36;
    int state;
    memcpy(&state, record.data() + stateAt, 4);
    ASSERT_EQ(vxExplodingBarrel::Burning, state);
    // A saved particle handle is the saved world's: the restore adds the model to this one.
    {
        std::vector<char> withParticles = record;
        const int staleHandle = 7;
        // The particle handle comes right after the 4 bytes of the state.
        memcpy(withParticles.data() + stateAt + 4, &staleHandle, 4);
        vxExplodingBarrel* loaded = Exploding(Keys({{"name", "loaded"}}));
        RestoreRecord(*loaded, withParticles);
        // The handle must be that of the newest entry in this world, not the 7 from the record.
        EXPECT_EQ(static_cast<int>(mapWorld.records.size()) - 1, loaded->ParticleHandle());
        EXPECT_EQ("add " + std::to_string(loaded->ParticleHandle()), mapWorld.calls.back());
    }
    // Only the state is changed, so it alone can be what makes the restore refuse the record.
    for (int bad : {-1, 4}) {
        std::vector<char> damaged = record;
        memcpy(damaged.data() + stateAt, &bad, 4);
        EXPECT_ANY_THROW(RestoreRecord(*copy, damaged)) << bad;
    }
}

}  // namespace
