// Debris over a floor of the real collision models, with recording render and sound worlds:
// the body its keys build, the fuse and removal, the random velocities, the bounce sounds by
// contact speed, the trail smoke, the two ends and the save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "framework/decls/DeclParticle.h"
#include "game/entities/SmokeParticles.h"
#include "game/items/Debris.h"
#include "game/items/Projectile.h"
#include "sound/SoundShader.h"
#include "tests/game/movers/TriggerTestSupport.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

// Debris whose sound volume a test can read; its record is the debris'.
class vxProbedDebris : public vxDebris {
public:
    float Volume() const { return soundRef.parms.volume; }
};

vxClass* NewProbedDebris() {
    vxProbedDebris* debris = new vxProbedDebris;
    // OnCreated runs after the constructor has finished, so it sees the complete object.
    debris->OnCreated();
    return debris;
}

const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

// Named sound shaders, and one particle declaration for any name; the rest as the entity
// tests' declarations.
class vxDebrisDecls : public vxEntityDecls {
public:
    const vxDeclParticle* particle = nullptr;
    const vxDecl* FindType(declType_t type, const char*, bool) override {
        return type == DECL_PARTICLE ? particle : nullptr;
    }
    const vxSoundShader* FindSoundShader(const char* name, bool) override {
        // The reference stays bound to the map's slot: the first lookup of a name fills it and
        // later ones return the same shader, so the save test may compare bounce sounds by
        // pointer.
        std::unique_ptr<Shader>& s = shaders[name];
        if (!s) {
            s.reset(new Shader);
            s->record.reset(new vxDeclRecordDouble(&s->shader, name, DECL_SOUND));
        }
        return &s->shader;
    }

private:
    struct Shader {
        vxSoundShader shader;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<Shader>> shaders;
};

void ExpectVec(const vxVec3& expected, const vxVec3& actual, const char* what, float tolerance = 1e-3f) {
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " [" << i << "]";
    }
}

// The spin the body was given: its velocity query reads back what was set.
vxVec3 Spin(const vxPhysics_RigidBody& body) { return body.GetAngularVelocity(); }

class DebrisTest : public MapEntityTest {
protected:
    DebrisTest() : installedDecls(declManager, &debrisDecls) {
        world.Load();
        game.gravity.Set(0, 0, -1066);
        // A fixed seed makes the random draws of a test the same in every run.
        game.random.SetSeed(4321);
        AddModel("models/debris", vxVec3(-2, -2, -2), vxVec3(2, 2, 2));
        debrisDecls.particle = &particle;
        particleRecord.reset(new vxDeclRecordDouble(&particle, "smoke_trail", DECL_PARTICLE));
        game.localPlayer = game.Spawn(1, 1, "player1");
    }
    ~DebrisTest() override {
        // Pieces go first, while the floor and the declarations they use still exist, then the
        // events they left, and the collision world last.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        world.Free();
    }

    // A piece of the keys placed at the origin with the axis, thrown by owner, not launched.
    vxProbedDebris* Placed(vxDict keys, const vxVec3& origin = vxVec3(0, 0, 0), vxEntity* owner = nullptr,
                           const vxMat3& axis = mat3Identity) {
        // The dictionary is a copy, so the defaults stay out of the caller's keys. A key the test
        // sets wins, even an unusable one: a mass of 0 is kept and reaches Launch.
        if (!keys.FindKey("model")) {
            keys.Set("model", "models/debris");
        }
        if (!keys.FindKey("mass")) {
            keys.Set("mass", "2");
        }
        vxEntity* ent = SpawnClass("vxProbedDebris", keys);
        EXPECT_TRUE(ent && ent->IsOfClass(vxDebris::Type));
        vxProbedDebris* debris = static_cast<vxProbedDebris*>(ent);
        debris->PlaceAt(owner, origin, axis);
        return debris;
    }
    vxProbedDebris* Launched(vxDict keys, const vxVec3& origin = vxVec3(0, 0, 0), vxEntity* owner = nullptr,
                             const vxMat3& axis = mat3Identity) {
        vxProbedDebris* debris = Placed(keys, origin, owner, axis);
        debris->Launch();
        return debris;
    }
    // A contact with the floor at the speed into it.
    bool Bounce(vxDebris* debris, float speed) {
        // The normal points up and the velocity straight down, so the speed into the surface is
        // exactly the argument; the rest of the trace stays zero.
        vxTraceResult trace = {};
        trace.fraction = 0.5f;
        trace.c.normal.Set(0, 0, 1);
        return debris->Collide(trace, vxVec3(0, 0, -speed));
    }

    vxFloorCollisionWorld world;
    vxScopedEntityClass probedClass{"vxProbedDebris", noEvents, NewProbedDebris};
    vxDebrisDecls debrisDecls;
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxDeclParticle particle;  // no stages: every emission reports the system finished
    std::unique_ptr<vxDeclRecordDouble> particleRecord;
};

TEST_F(DebrisTest, LaunchBuildsTheBodyFromTheKeysInThePlacedFrame) {
    // The thrower moves: its velocity is passed on.
    vxProbedDebris* thrower = Launched(Keys({{"velocity", "0 0 30"}, {"fuse", "5"}}), vxVec3(0, 0, -400));
    const vxMat3 turned = vxAngles(0, 90, 0).ToMat3();  // x to y, y to -x
    vxProbedDebris* debris = Launched(Keys({{"velocity", "100 0 50"},
                                            {"angular_velocity", "0 0 90"},
                                            {"mass", "5"},
                                            {"bounce", "0.4"},
                                            {"linear_friction", "0.1"},
                                            {"angular_friction", "0.2"},
                                            {"contact_friction", "0.3"},
                                            {"gravity", "500"},
                                            {"fuse", "5"}}),
                                      vxVec3(10, 20, -300), thrower, turned);
    const vxPhysics_RigidBody& body = debris->Body();
    ASSERT_EQ(&body, debris->PhysicsObject());
    EXPECT_EQ(thrower, debris->Owner());
    EXPECT_FLOAT_EQ(5.0f, body.GetMass());
    EXPECT_FLOAT_EQ(0.4f, body.GetBouncyness());
    EXPECT_FLOAT_EQ(0.1f, body.GetLinearFriction());
    EXPECT_FLOAT_EQ(0.2f, body.GetAngularFriction());
    EXPECT_FLOAT_EQ(0.3f, body.GetContactFriction());
    // The key gives a magnitude: 500 becomes (0, 0, -500), along the game's downward gravity.
    ExpectVec(vxVec3(0, 0, -500), body.GetGravity(), "gravity", 1.0f);
    EXPECT_EQ(0, body.GetContents());
    EXPECT_EQ(0x21, body.GetClipMask());
    ExpectVec(vxVec3(10, 20, -300), body.GetOrigin(), "origin");
    // The placed axis turns the key's (100, 0, 50) into (0, 100, 50), and the thrower's (0, 0, 30)
    // is added in world space, giving (0, 100, 80).
    ExpectVec(vxVec3(0, 100, 50) + vxVec3(0, 0, 30), body.GetLinearVelocity(), "velocity", 1e-2f);
    // The spin is converted from angles to a vector first and then turned by the same axis.
    ExpectVec(vxAngles(0, 0, 90).ToAngularVelocity() * turned, Spin(body), "spin");
    ASSERT_NE(nullptr, body.GetClipModel());
    // The clip model is owned by the thrower, and by nobody when there is none, as the last check
    // below shows.
    EXPECT_EQ(thrower, body.GetClipModel()->GetOwner());
    // The parm holds the negated launch time in seconds: a launch at 1000 ms gives -1, so a
    // material that adds it to the time starts from zero.
    EXPECT_FLOAT_EQ(-static_cast<float>(game.time) * 0.001f, debris->GetRenderEntity()->shaderParms[4]);

    // Without a thrower its own velocity alone.
    vxProbedDebris* alone = Launched(Keys({{"velocity", "100 0 50"}, {"fuse", "5"}}), vxVec3(0, 0, -300));
    ExpectVec(vxVec3(100, 0, 50), alone->Body().GetLinearVelocity(), "own velocity");
    EXPECT_EQ(nullptr, alone->Body().GetClipModel()->GetOwner());
}

TEST_F(DebrisTest, TheFuseDecidesTheEnd) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        bool client;
        const vxEventDef* posted;  // null: none
        int delay;
        bool physicsRan;
    };
    // Without a positive fuse the removal is posted for the current time, so the piece goes at the
    // next event service. On a client no end is posted at all, which the null event stands for.
    const Case cases[] = {
        {"no fuse: removed at the first service", {}, false, &EV_ImmediateRemove, 0, true},
        {"a negative fuse likewise", {{"fuse", "-1"}}, false, &EV_ImmediateRemove, 0, true},
        {"a fuse fizzles", {{"fuse", "2"}}, false, &EV_Fizzle, 2000, false},
        {"a detonating fuse explodes", {{"fuse", "2"}, {"detonate_on_fuse", "1"}}, false, &EV_Explode, 2000, true},
        {"a client waits for the server", {{"fuse", "2"}}, true, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.isClient = c.client;
        vxDict keys = Keys({{"velocity", "0 0 160"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        const vxVec3 start(0, 0, -300);
        // Gives a step taken inside Launch a length of 16 ms. At 160 units a second the piece then
        // rises about 2.56 and gravity takes back only about 0.27, so its height tells whether
        // Launch already ran the body.
        game.previousTime = game.time - 16;
        vxProbedDebris* debris = Launched(keys, start);
        const int number = debris->entityNumber;
        const vxEventDef* ends[] = {&EV_ImmediateRemove, &EV_Fizzle, &EV_Explode};
        for (const vxEventDef* end : ends) {
            // All three end events are looked up, so a piece with two ends posted fails as well;
            // -1 means not posted.
            EXPECT_EQ(end == c.posted ? game.time + c.delay : -1, PostedAt(debris, end)) << end->GetName();
        }
        EXPECT_EQ(c.physicsRan, debris->Body().GetOrigin().z > start.z);
        Advance(16);
        EXPECT_EQ(c.posted == &EV_ImmediateRemove, game.entities[number] == nullptr);
        game.isClient = false;
        // A fuse event that has not fired lies about 2 s ahead and is dropped here, so it cannot
        // reach the next case.
        vxEvent::ClearEventList();
        if (game.entities[number]) {
            game.RemoveEntity(number);
        }
    }
}

TEST_F(DebrisTest, AFuseBeyondTheClockWaitsForEver) {
    vxProbedDebris* debris = Launched(Keys({{"fuse", "1e30"}}), vxVec3(0, 0, -300));
    // 1e30 seconds cannot be held as an integer count of milliseconds; the time is held at INT_MAX
    // instead of wrapping to a moment already past.
    EXPECT_EQ(INT_MAX, PostedAt(debris, &EV_Fizzle));
}

TEST_F(DebrisTest, AMasslessPieceIsAGameError) {
    // The text without a number reads as 0. Placing each piece succeeds; the mass is checked when
    // Launch builds the body.
    for (const char* mass : {"0", "-3", "nothing"}) {
        vxProbedDebris* debris = Placed(Keys({{"mass", mass}, {"fuse", "1"}}));
        EXPECT_EQ(std::string("Invalid mass on '") + debris->EntityDefName() + "'\n",
                  ErrorOf([&] { debris->Launch(); }))
            << mass;
    }
}

TEST_F(DebrisTest, RandomVelocityScalesEachComponentByItsOwnDraw) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        float linearRand;
        float angularRand;  // 0: the spin is left alone
    };
    const Case cases[] = {
        {"the default spread", {}, 0.35f, 0.0f},
        {"a spread of its own, with spin",
         {{"linear_velocity_rand", "0.1"}, {"angular_velocity_rand", "0.5"}},
         0.1f,
         0.5f},
        {"a negative spin spread is ignored", {{"angular_velocity_rand", "-0.5"}}, 0.35f, 0.0f},
    };
    const vxVec3 velocity(100, 200, 300);
    const vxVec3 spin = vxAngles(30, 60, 90).ToAngularVelocity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero gravity, and a fuse that keeps the launch from stepping the body, leave the launch
        // velocity unchanged for the comparison.
        vxDict keys = Keys({{"random_velocity", "1"},
                            {"velocity", "100 200 300"},
                            {"angular_velocity", "30 60 90"},
                            {"fuse", "3"},
                            {"gravity", "0"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        vxProbedDebris* debris = Placed(keys, vxVec3(0, 0, -300));
        // Taken after the spawn and right before Launch, the copy replays the same draws: x, y, z
        // of the velocity first, then x, y, z of the spin. A further draw in Launch ahead of
        // these, or another order, breaks the expected values.
        vxRandom copy = game.random;
        vxVec3 expected = velocity;
        vxVec3 expectedSpin = spin;
        for (int i = 0; i < 3; i++) {
            // A draw r from 0 up to 1 gives the factor (1 - s) + 2 * s * r. With the spread s =
            // 0.35, r = 0 gives 0.65, r = 0.5 gives 1 and r near 1 gives almost 1.35.
            expected[i] *= (1.0f - c.linearRand) + 2.0f * c.linearRand * copy.RandomFloat();
        }
        for (int i = 0; c.angularRand > 0.0f && i < 3; i++) {
            expectedSpin[i] *= (1.0f - c.angularRand) + 2.0f * c.angularRand * copy.RandomFloat();
        }
        debris->Launch();
        ExpectVec(expected, debris->Body().GetLinearVelocity(), "velocity", 1e-2f);
        ExpectVec(expectedSpin, Spin(debris->Body()), "spin");
    }

    // Over many seeds the default spread stays within 0.65 to 1.35 of each component.
    float lowest = 2.0f;
    float highest = 0.0f;
    for (int seed = 0; seed < 200; seed++) {
        // 200 seeds with three components each give 600 factors, enough to come near both ends of
        // the range.
        game.random.SetSeed(seed * 7919);
        vxProbedDebris* debris =
            Launched(Keys({{"random_velocity", "1"}, {"velocity", "100 100 100"}, {"fuse", "3"}}), vxVec3(0, 0, -300));
        for (int i = 0; i < 3; i++) {
            const float factor = debris->Body().GetLinearVelocity()[i] / 100.0f;
            lowest = std::min(lowest, factor);
            highest = std::max(highest, factor);
        }
        game.RemoveEntity(debris->entityNumber);
    }
    EXPECT_GE(lowest, 0.65f - 1e-5f);
    // Strictly less, because a draw stays below 1; the lower end can be reached, so it gets a
    // little slack for rounding.
    EXPECT_LT(highest, 1.35f);
    // Guards against a spread that is too narrow: a factor below 0.7 needs a draw under about
    // 0.071, and one above 1.3 a draw over about 0.929.
    EXPECT_LT(lowest, 0.7f);
    EXPECT_GT(highest, 1.3f);
}

TEST_F(DebrisTest, BounceSoundsFollowTheirIntervalAndTheContactSpeed) {
    struct Contact {
        int at;       // ms after the launch
        float speed;  // into the surface
        bool plays;
        float volume;  // after the contact
    };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<Contact> contacts;
    };
    const float untouched = 1.0f;  // the volume the test sets before the contacts
    // With an interval the volume is sqrt((speed - 100) / 500), at most 1: 350 gives sqrt(0.5),
    // 180 gives 0.4 and 700 gives 1. A speed of 50 still plays, at about 0.022. Without an
    // interval the volume is left alone.
    const Case cases[] = {
        {"no sound", {}, {{0, 350.0f, false, untouched}}},
        {"no interval: the first contact only, at the current volume",
         {{"snd_bounce", "debris_bounce"}},
         {{0, 350.0f, true, untouched}, {500, 700.0f, false, untouched}}},
        {"an interval",
         {{"snd_bounce", "debris_bounce"}, {"next_sound_time", "200"}},
         {{16, 350.0f, true, std::sqrt(0.5f)},
          {112, 700.0f, false, std::sqrt(0.5f)},
          {224, 100.0f + 500.0f * 0.16f, true, 0.4f},
          {448, 700.0f, true, 1.0f},
          {672, 50.0f, true, 0.001f * std::sqrt(500.0f)},
          {896, 700.0f, false, 0.001f * std::sqrt(500.0f)}}},
    };
    // With an interval of 200 the sound at 16 blocks until 216, so 112 is silent and 224 plays;
    // that blocks until 424, then 448 and 672 play. The slow contact at 672 silences the piece for
    // longer than the interval: 896 is past 872 and silent all the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict keys = Keys({{"fuse", "10"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        vxProbedDebris* debris = Launched(keys, vxVec3(0, 0, -300));
        debris->SetSoundVolume(untouched);
        const int launched = game.time;
        for (const Contact& contact : c.contacts) {
            // The clock is set by hand and no frame runs, so the piece neither moves nor thinks
            // between contacts, and the fuse of 10 s is not reached.
            game.time = launched + contact.at;
            sounds.calls.clear();
            EXPECT_FALSE(Bounce(debris, contact.speed));
            EXPECT_EQ(contact.plays ? std::vector<std::string>({"start 3"}) : std::vector<std::string>(), sounds.calls)
                << contact.at;
            EXPECT_NEAR(contact.volume, debris->Volume(), 1e-5f) << contact.at;
        }
        game.RemoveEntity(debris->entityNumber);
    }
}

TEST_F(DebrisTest, TheSmokeTrailEndsOrStartsAgainWhenItsSystemRunsOut) {
    for (const char* continuous : {"0", "1"}) {
        SCOPED_TRACE(continuous);
        vxProbedDebris* debris = Launched(
            Keys({{"smoke_fly", "smoke_trail"}, {"smoke_continuous", continuous}, {"fuse", "10"}}), vxVec3(0, 0, -300));
        EXPECT_EQ(&particle, debris->FlySmoke());
        EXPECT_EQ(game.time, debris->FlySmokeTime());
        Frames(debris, 1);
        // The particle has no stages, so the first emission already reports the end: the
        // continuous trail takes the current time as its new start, the other gets 0, which stops
        // it.
        EXPECT_EQ(continuous[0] == '1' ? game.time : 0, debris->FlySmokeTime());
    }
    vxProbedDebris* plain = Launched(Keys({{"fuse", "10"}}), vxVec3(0, 0, -300));
    EXPECT_EQ(nullptr, plain->FlySmoke());
    EXPECT_EQ(0, plain->FlySmokeTime());
}

TEST_F(DebrisTest, BothEndsHideStopAndRemoveThePieceOnce) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::function<void(vxDebris*)> end;
        const vxEventDef* cancelled;  // each end cancels its own event only
    };
    // A kill ends the piece by fizzling unless detonate_on_death is set. In the last case the fuse
    // has posted a fizzle while the end is an explosion, so the fizzle stays queued; a second end
    // has to do nothing for that reason too.
    const Case cases[] = {
        {"fuse", {{"fuse", "1"}}, [](vxDebris* d) { d->ProcessEventNow(&EV_Fizzle); }, &EV_Fizzle},
        {"explosion",
         {{"fuse", "1"}, {"detonate_on_fuse", "1"}},
         [](vxDebris* d) { d->ProcessEventNow(&EV_Explode); },
         &EV_Explode},
        {"killed",
         {{"fuse", "1"}},
         [](vxDebris* d) { d->Killed(nullptr, nullptr, 10, vxVec3(0, 0, 1), 0); },
         &EV_Fizzle},
        {"killed, detonating",
         {{"fuse", "1"}, {"detonate_on_death", "1"}},
         [](vxDebris* d) { d->Killed(nullptr, nullptr, 10, vxVec3(0, 0, 1), 0); },
         &EV_Explode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict keys = Keys({{"health", "5"},
                            {"velocity", "0 0 100"},
                            {"snd_fly", "debris_fly"},
                            {"snd_fizzle", "debris_fizzle"},
                            {"snd_explode", "debris_explode"},
                            {"smoke_fuse", "puff"},
                            {"smoke_detonate", "puff"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        vxProbedDebris* debris = Launched(keys, vxVec3(0, 0, -300));
        EXPECT_TRUE(debris->entityFlags.takedamage);
        const int number = debris->entityNumber;
        // Drops what the launch recorded, such as the fly sound; the list after the end must then
        // hold exactly the stop of that sound followed by the end sound.
        sounds.calls.clear();
        c.end(debris);
        EXPECT_EQ(std::vector<std::string>({"stop 0", "start 3"}), sounds.calls);
        EXPECT_TRUE(debris->IsHidden());
        EXPECT_FALSE(debris->entityFlags.takedamage);
        EXPECT_TRUE(debris->Body().IsAtRest());
        EXPECT_FALSE(debris->thinkFlags & THINK_PHYSICS);
        // The end puts its own smoke, from smoke_fuse or smoke_detonate, into the trail's fields,
        // starting now.
        EXPECT_EQ(&particle, debris->FlySmoke());
        EXPECT_EQ(game.time, debris->FlySmokeTime());
        EXPECT_EQ(-1, PostedAt(debris, c.cancelled));
        // Removal is posted, not done inside the end, so the caller can still use the piece until
        // the next event service.
        EXPECT_EQ(game.time, PostedAt(debris, &EV_ImmediateRemove));

        // A second end, by either path, does nothing.
        sounds.calls.clear();
        debris->Fizzle();
        debris->Explode();
        debris->Killed(nullptr, nullptr, 10, vxVec3(0, 0, 1), 0);
        EXPECT_TRUE(sounds.calls.empty());
        Advance(16);
        EXPECT_EQ(nullptr, game.entities[number]);
    }
}

TEST_F(DebrisTest, SaveRestoreSaveGivesTheSameBytesAndDropsWhatIsNotSaved) {
    vxProbedDebris* thrower = Launched(Keys({{"fuse", "5"}}), vxVec3(0, 0, -400));
    vxProbedDebris* debris = Launched(Keys({{"velocity", "30 0 80"},
                                            {"fuse", "5"},
                                            {"snd_bounce", "debris_bounce"},
                                            {"next_sound_time", "150"},
                                            {"smoke_fly", "smoke_trail"},
                                            {"smoke_continuous", "1"}}),
                                      vxVec3(0, 0, -300), thrower);
    Frames(debris, 3);
    // Sets the next sound time, so that the zero found after the restore shows that it is not
    // saved.
    Bounce(debris, 400.0f);
    ASSERT_NE(0, debris->NextSoundTime());
    // The record stands alone, without the object table that would name the entity its clip model
    // links for: a restored clip model comes back unlinked, so the saved one is unlinked too.
    debris->PhysicsObject()->UnlinkClip();
    const std::vector<char> saved = SavedRecord<vxDebris>(*debris);

    // Keys and place differ from the saved piece, so matching values come from the record and not
    // from the spawn.
    vxProbedDebris* again = Placed(Keys({{"fuse", "5"}}), vxVec3(0, 0, -200));
    RestoreRecord<vxDebris>(*again, saved);
    // The physics pointer has to lead to this piece's own body, not to the one that was saved.
    EXPECT_EQ(&again->Body(), again->PhysicsObject());
    EXPECT_EQ(thrower, again->Owner());
    EXPECT_EQ(150, again->SoundInterval());
    EXPECT_EQ(0, again->NextSoundTime());
    EXPECT_EQ(&particle, again->FlySmoke());
    EXPECT_EQ(debris->BounceSound(), again->BounceSound());
    // No tolerance: the floats have to come back exactly, which the byte comparison at the end
    // also needs.
    ExpectVec(debris->Body().GetOrigin(), again->Body().GetOrigin(), "origin", 0.0f);
    ExpectVec(debris->Body().GetLinearVelocity(), again->Body().GetLinearVelocity(), "velocity", 0.0f);
    EXPECT_EQ(saved, SavedRecord<vxDebris>(*again));
}

}  // namespace
