// Tracer effects on a test owner against a recording render world and the real smoke system:
// the gate keys, the owner-drawn tracer and beams, the speed tracers' own render entities, and
// the rail beam's fade, width and smoke line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/decls/DeclParticle.h"
#include "game/entities/SmokeParticles.h"
#include "game/items/Tracer.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

const int BEAM_END = 8;
const int BEAM_WIDTH = 11;

// One particle declaration by name; everything else as the entity tests' declarations.
class vxTracerDecls : public vxEntityDecls {
public:
    const vxDeclParticle* particle = nullptr;
    // Only a particle lookup of "smoke_rail" can succeed, and only once the fixture has set the
    // pointer, so a test that wants smoke has to use that name in its keys.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        return type == DECL_PARTICLE && std::string(name) == "smoke_rail" ? particle : nullptr;
    }
};

// Compares each component within an absolute tolerance. Callers widen it where the distance behind
// a value comes from the approximate root, whose error grows with the distance.
void ExpectVec(const vxVec3& expected, const vxVec3& actual, const char* what, float tolerance = 1e-3f) {
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " [" << i << "]";
    }
}

vxVec3 BeamEnd(const renderEntity_t& re) {
    return vxVec3(re.shaderParms[BEAM_END], re.shaderParms[BEAM_END + 1], re.shaderParms[BEAM_END + 2]);
}

class TracerTest : public EntityTest {
protected:
    TracerTest() : installedDecls(declManager, &tracerDecls) {
        tracerModel = AddModel("models/tracer", vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
        beamModel = AddModel("_beam", vxVec3(0, 0, 0), vxVec3(0, 0, 0));
        bodyModel = AddModel("models/body", vxVec3(-2, -2, -2), vxVec3(2, 2, 2));
        game.localPlayer = game.Spawn(1, 1, "player1");
        game.smokeParticles = smoke.get();
        smoke->CreateSnapshotEntity();
        stage->material = game.Material("textures/smoke");
        stage->cycleTimeMs = 1000;
        stage->bunching = 0.0f;  // the one particle at once, then the puff has finished
        stage->particleCount = 1;
        stage->lifeTime = 1.0f;
        // The list holds a plain pointer; the unique_ptr keeps ownership of the stage. The
        // destructor therefore empties the list before the members are destroyed.
        particle.stages.Append(stage.get());
        tracerDecls.particle = &particle;
        axis = vxVec3(1, 0, 0).ToMat3();
    }
    ~TracerTest() override {
        particle.stages.Clear();
        // The game holds only a raw pointer to the smoke system, so it is set to null here, before
        // the base fixture's teardown can follow it to a freed object.
        smoke.reset();
        game.smokeParticles = nullptr;
    }

    // A projectile stand-in at the origin with the body model and the keys.
    vxSpawnTestEntity* Owner(vxDict keys) {
        keys.Set("model", "models/body");
        vxSpawnTestEntity* owner = SpawnTest(keys);
        // Drops the render calls made by spawning, so a test can compare the whole call list with
        // what the tracer alone did. The keys came in by value, so one dictionary can serve
        // several owners.
        renderWorld.calls.clear();
        return owner;
    }
    // Moves the physics origin and not the render origin. The tracers that map the flight onto the
    // barrel line take their distance from here and write the render origin themselves in Update.
    void MoveOwner(vxSpawnTestEntity* owner, const vxVec3& origin) { owner->PhysicsObject()->SetOrigin(origin); }

    vxTracerDecls tracerDecls;
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxBoxModel* tracerModel;
    vxBoxModel* beamModel;
    vxBoxModel* bodyModel;
    std::unique_ptr<vxSmokeParticles> smoke{new vxSmokeParticles};
    std::unique_ptr<vxParticleStage> stage{new vxParticleStage};
    vxDeclParticle particle;
    vxMat3 axis;  // along x
};

TEST_F(TracerTest, AMissingOrEmptyGateKeyLeavesEveryTracerInertAndSilent) {
    struct Case {
        const char* what;
        const char* gateKey;
        int flags;
        std::function<vxTracerEffect*(vxEntity*)> make;
    };
    const vxVec3 start(0, 0, 0);
    const vxVec3 barrel(4, 0, -2);
    // The barrel lies off the owner's path along x, so a tracer that ran in spite of its gate
    // would move the render origin to z = -2 and be noticed. The two speed tracers share the flags
    // value 5, so flags alone do not tell them apart.
    const Case cases[] = {
        {"tracer", "model_tracer", 3, [&](vxEntity* o) { return new vxTracer(o, start, barrel, axis, 1.0f); }},
        {"beam tracer", "beam_skin", 11, [&](vxEntity* o) { return new vxBeamTracer(o, start, barrel, axis, 1.0f); }},
        {"barrel beam", "beam_skin", 9, [&](vxEntity* o) { return new vxBarrelLaunchedBeamTracer(o); }},
        {"speed tracer", "model_tracer", 5,
         [&](vxEntity* o) { return new vxSpeedTracer(o, barrel, axis, 1000.0f, 500.0f); }},
        {"beam speed tracer", "beam_skin", 5,
         [&](vxEntity* o) { return new vxBeamSpeedTracer(o, barrel, axis, 1000.0f, 500.0f); }},
        {"rail beam", "beam_skin", 33, [&](vxEntity* o) { return new vxRailBeam(o, barrel); }},
    };
    for (const Case& c : cases) {
        // Null stands for an absent key and "" for one that is present but empty; both have to
        // shut the gate. The cast is needed because a braced list of nullptr and a string literal
        // has no common element type to deduce.
        for (const char* value : {static_cast<const char*>(nullptr), ""}) {
            SCOPED_TRACE(std::string(c.what) + (value ? " with an empty key" : " without the key"));
            vxDict keys = Keys({{"beam_length", "0"}});
            if (value) {
                keys.Set(c.gateKey, value);
            }
            vxSpawnTestEntity* owner = Owner(keys);
            MoveOwner(owner, vxVec3(100, 0, 0));
            const vxVec3 origin = owner->Render().origin;
            const int thinkFlags = owner->thinkFlags;
            std::unique_ptr<vxTracerEffect> tracer(c.make(owner));
            EXPECT_EQ(c.flags, tracer->Flags());
            game.time += 16;
            tracer->Update();
            // A rail beam shows nothing until it is fired, so constructing and updating it would
            // prove little. It is fired and updated again to show that the closed gate holds there
            // as well.
            if (tracer->Flags() & TRACER_RAIL) {
                static_cast<vxRailBeam*>(tracer.get())->Fire(vxVec3(500, 0, 0));
                tracer->Update();
            }
            // Destroyed before the checks, so that a stray render call from the destructor would
            // be caught too.
            tracer.reset();
            EXPECT_EQ(bodyModel, owner->Render().hModel);
            ExpectVec(origin, owner->Render().origin, "owner origin");
            EXPECT_EQ(thinkFlags, owner->thinkFlags);
            // The streamed message is evaluated only when the expectation fails, which means the
            // list has an entry, so front() is not called on an empty one.
            EXPECT_TRUE(renderWorld.calls.empty()) << renderWorld.calls.front();
            EXPECT_TRUE(game.warnings.empty());
            EXPECT_EQ(0, smoke->NumActiveSmokes());
            game.RemoveEntity(owner->entityNumber);
        }
    }
}

TEST_F(TracerTest, TheTracerMapsTheFlightOntoTheBarrelLineByTheOneStepRoot) {
    vxSpawnTestEntity* owner = Owner(Keys({{"model_tracer", "models/tracer"}}));
    const vxVec3 start(0, 0, 0);
    const vxVec3 barrel(10, 20, 30);
    // A direction off the coordinate axes gives three distinct rows with mixed components, so
    // swapped rows or a wrong sign show up in the checks below.
    const vxMat3 lineAxis = vxVec3(0, 0.6f, 0.8f).ToMat3();
    // The last argument scales the squared distance, not the distance: the owner moves 5 units, 25
    // squared, and a factor of 4 makes that 100, so the drawn tracer travels about 10 units and
    // not 20.
    vxTracer tracer(owner, start, barrel, lineAxis, 4.0f);
    EXPECT_EQ(tracerModel, owner->Render().hModel);

    // 4 x 25 = 100 under the one-step root is 9.984488, not 10.
    MoveOwner(owner, vxVec3(3, 4, 0));
    tracer.Update();
    // The approximate root is part of the expected behaviour. With an exact 10 the origin would be
    // off by about 0.012 in z, far outside the 1e-5 tolerance.
    const float d = 9.984488487243652f;
    ExpectVec(barrel + lineAxis[0] * d, owner->Render().origin, "origin", 1e-5f);
    // The render axis holds the line's rows in reverse order, so the flight direction ends up in
    // the third row. The barrel beam test builds its owner's axis the same way.
    ExpectVec(lineAxis[2], owner->Render().axis[0], "first render row");
    ExpectVec(lineAxis[1], owner->Render().axis[1], "second render row");
    ExpectVec(lineAxis[0], owner->Render().axis[2], "third render row");
}

TEST_F(TracerTest, BeamTailsNeverReachBehindWhereTheyStarted) {
    struct Case {
        const char* what;
        const char* length;
        float travelled;  // along the line, from where the beam starts
        float tail;       // distance of the beam tracer's end from that start
        float ownTail;    // the same for the barrel-launched and the speed beams
    };
    // Only the beam tracer reads no length as a tail back to the barrel; the others draw none.
    const Case cases[] = {
        {"no length", "0", 300.0f, 0.0f, 300.0f},
        {"shorter than the length", "170", 100.0f, 0.0f, 0.0f},
        {"longer than the length", "170", 300.0f, 130.0f, 130.0f},
        {"default length", nullptr, 200.0f, 30.0f, 30.0f},
    };
    const vxVec3 barrel(0, 0, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict keys = Keys({{"beam_skin", "skins/beam"}, {"beam_color", "0.5 0.25 1 0.75"}, {"beam_width", "3"}});
        if (c.length) {
            keys.Set("beam_length", c.length);
        }
        const float head = c.travelled;

        // The beam tracer: the tail is behind the owner's mapped head, from the barrel.
        vxSpawnTestEntity* owner = Owner(keys);
        vxBeamTracer beam(owner, vxVec3(0, 0, 0), barrel, axis, 1.0f);
        EXPECT_EQ(beamModel, owner->Render().hModel);
        EXPECT_EQ(tracerDecls.FindSkin("skins/beam", true), owner->Render().customSkin);
        EXPECT_FLOAT_EQ(0.25f, owner->Render().shaderParms[1]);
        EXPECT_FLOAT_EQ(0.75f, owner->Render().shaderParms[3]);
        EXPECT_FLOAT_EQ(3.0f, owner->Render().shaderParms[BEAM_WIDTH]);
        MoveOwner(owner, vxVec3(head, 0, 0));
        beam.Update();
        // The wide tolerance is for the one-step root, which is about 0.16 units short at 100; the
        // same share of 300 is about half a unit.
        ExpectVec(barrel + vxVec3(c.tail, 0, 0), BeamEnd(owner->Render()), "beam tracer", 1.0f);

        // The barrel-launched beam: the owner carries its own head.
        vxSpawnTestEntity* launched = Owner(keys);
        // This beam takes its start from the owner's render entity when it is constructed, so
        // origin and axis must be in place first. Moving the render origin afterwards plays the
        // flight, with no physics involved.
        launched->Render().origin = barrel;
        launched->Render().axis = vxMat3(axis[2], axis[1], axis[0]);
        vxBarrelLaunchedBeamTracer barrelBeam(launched);
        launched->Render().origin = barrel + vxVec3(head, 0, 0);
        launched->Render().axis = vxMat3(axis[2], axis[1], axis[0]);
        barrelBeam.Update();
        ExpectVec(barrel + vxVec3(c.ownTail, 0, 0), BeamEnd(launched->Render()), "barrel beam");

        // The beam speed tracer: its own entity, tail from its anchor.
        vxSpawnTestEntity* flier = Owner(keys);
        // The speed is chosen to cover the head distance in a single 16 ms frame: for 300 units it
        // is 18750 a second, times 0.016. The range of 10000 keeps the beam from expiring in that
        // step.
        vxBeamSpeedTracer speedBeam(flier, barrel, axis, 1000.0f * head / 16.0f, 10000.0f);
        EXPECT_EQ(nullptr, flier->Render().hModel);
        ASSERT_NE(-1, speedBeam.RenderHandle());
        EXPECT_EQ(beamModel, speedBeam.RenderEntity().hModel);
        game.time += 16;
        speedBeam.Update();
        // The clock is turned back so that every case starts at the same time.
        game.time -= 16;
        ExpectVec(barrel + vxVec3(head, 0, 0), speedBeam.Position(), "speed beam head");
        ExpectVec(barrel + vxVec3(c.ownTail, 0, 0), BeamEnd(speedBeam.RenderEntity()), "speed beam", 1e-2f);
    }
}

TEST_F(TracerTest, ASpeedTracerFliesItsDistanceThenGoesInTheFrameItWouldOvershoot) {
    vxSpawnTestEntity* owner = Owner(Keys({{"model_tracer", "models/tracer"}, {"tracer_offset", "20"}}));
    // The test sets the flag itself, to see that the tracer leaves it alone in flight and clears
    // it when the flight ends.
    owner->SetActivityFlags(THINK_PARTICLES);
    const vxVec3 muzzle(0, 0, 10);
    std::unique_ptr<vxSpeedTracer> tracer(new vxSpeedTracer(owner, muzzle, axis, 1000.0f, 60.0f));
    EXPECT_EQ(nullptr, owner->Render().hModel);
    const int handle = tracer->RenderHandle();
    const std::string h = std::to_string(handle);
    EXPECT_EQ(std::vector<std::string>({"add " + h}), renderWorld.calls);
    const renderEntity_t& added = renderWorld.records[handle];
    EXPECT_EQ(tracerModel, added.hModel);
    ExpectVec(muzzle + vxVec3(20, 0, 0), added.origin, "offset start");
    EXPECT_FLOAT_EQ(1.0f, added.shaderParms[3]);
    ExpectVec(axis[0], added.axis[2], "flight row");

    // 40 units to go at 16 units a frame: two frames, and the third would overshoot.
    renderWorld.calls.clear();
    for (int frame = 0; frame < 2; frame++) {
        game.time += 16;
        tracer->Update();
    }
    // The offset counts as distance already flown: 20 + 16 + 16 = 52, and the next step would
    // reach 68, past the range of 60.
    ExpectVec(muzzle + vxVec3(52, 0, 0), renderWorld.records[handle].origin, "after two frames");
    EXPECT_TRUE(owner->thinkFlags & THINK_PARTICLES);
    game.time += 16;
    tracer->Update();
    EXPECT_EQ(-1, tracer->RenderHandle());
    EXPECT_EQ(std::vector<std::string>({"update " + h, "update " + h, "free " + h}), renderWorld.calls);
    ExpectVec(muzzle + vxVec3(52, 0, 0), tracer->Position(), "no further");
    EXPECT_FALSE(owner->thinkFlags & THINK_PARTICLES);
    game.time += 16;
    tracer->Update();
    tracer.reset();
    // Still two updates and one free: neither a further update nor the destructor may free the
    // handle a second time.
    EXPECT_EQ(3u, renderWorld.calls.size());

    // An offset past the distance: gone at the first update; one still flying is freed with it.
    owner = Owner(Keys({{"model_tracer", "models/tracer"}, {"tracer_offset", "100"}}));
    tracer.reset(new vxSpeedTracer(owner, muzzle, axis, 1000.0f, 60.0f));
    game.time += 16;
    tracer->Update();
    EXPECT_EQ(-1, tracer->RenderHandle());
    tracer.reset(new vxSpeedTracer(owner, muzzle, axis, 1000.0f, 60.0f));
    // The handle is read before the reset, since the tracer that knows it is gone afterwards.
    const std::string freed = "free " + std::to_string(tracer->RenderHandle());
    tracer.reset();
    EXPECT_EQ(freed, renderWorld.calls.back());
}

class RailBeamTest : public TracerTest {
protected:
    // A rail beam from the muzzle fired at the end point.
    std::unique_ptr<vxRailBeam> Fired(vxDict keys, const vxVec3& end, vxSpawnTestEntity** ownerOut = nullptr) {
        keys.Set("beam_skin", "skins/rail");
        owner = Owner(keys);
        if (ownerOut) {
            *ownerOut = owner;
        }
        std::unique_ptr<vxRailBeam> rail(new vxRailBeam(owner, muzzle));
        // Construction alone adds no render entity; Fire does. Each call also replaces the owner
        // member, which the tests then inspect.
        EXPECT_EQ(-1, rail->RenderHandle());
        rail->Fire(end);
        return rail;
    }
    const vxVec3 muzzle = vxVec3(0, 0, 0);
    vxSpawnTestEntity* owner = nullptr;
};

TEST_F(RailBeamTest, TheBeamStandsFadesAndNarrowsOverItsTime) {
    struct Sample {
        int after;  // ms after the firing
        float red;
        float width;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<Sample> samples;
    };
    // Sample times are multiples of the 16 ms frame, and 1008 is the first frame past one second.
    // At 752 the fade has run for 256 ms, the sixteen frames from 512 to 752, and not 752 - 500 =
    // 252, so red is 1 - 0.8 * 0.512 = 0.5904. At 1008 the width stops at 5.7 and does not run on
    // to 5.732. With no beam time the width stays at its starting 1.7 even though an end width is
    // given.
    const Case cases[] = {
        {"no fade: the colour jumps at the end", {{"beam_time", "1"}}, {{496, 1.0f, 1.7f}, {1008, 0.0f, 1.7f}}},
        {"fading over the last half, narrowing throughout",
         {{"beam_time", "1"}, {"beam_fadeout", "0.5"}, {"beam_end_width", "5.7"}, {"beamfade_color", "0.2 0 0 0"}},
         {{496, 1.0f, 1.7f + 4.0f * 0.496f},
          {752, 1.0f - 0.8f * 0.256f / 0.5f, 1.7f + 4.0f * 0.752f},
          {1008, 0.2f, 5.7f}}},
        {"no time: the fade colour from the first update",
         {{"beam_time", "0"}, {"beam_end_width", "5.7"}},
         {{16, 0.0f, 1.7f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict keys;
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        const int fired = game.time;
        std::unique_ptr<vxRailBeam> rail = Fired(keys, vxVec3(300, 0, 0));
        ASSERT_NE(-1, rail->RenderHandle());
        EXPECT_TRUE(owner->thinkFlags & THINK_PARTICLES);
        ExpectVec(vxVec3(300, 0, 0), BeamEnd(rail->RenderEntity()), "end");
        EXPECT_EQ(beamModel, rail->RenderEntity().hModel);
        EXPECT_EQ(nullptr, owner->Render().hModel);
        // Without smoke the beam keeps the owner's axis, and lets the owner go once it is over.
        ExpectVec(owner->PhysicsObject()->GetAxis()[0], rail->RenderEntity().axis[0], "axis");
        for (const Sample& s : c.samples) {
            // The clock runs on from one sample to the next, so the beam passes through every
            // frame in between. Jumping straight to a sample would give the per-frame updates a
            // different history.
            while (game.time < fired + s.after) {
                game.time += 16;
                rail->Update();
            }
            // Reads the record the render world was given, so a change that was never sent on
            // would fail here.
            const renderEntity_t& drawn = renderWorld.records[rail->RenderHandle()];
            EXPECT_NEAR(s.red, drawn.shaderParms[0], 1e-4f) << s.after;
            EXPECT_NEAR(s.width, drawn.shaderParms[BEAM_WIDTH], 1e-4f) << s.after;
        }
        // Being over only ends the owner's thinking. Unlike a speed tracer, the rail beam keeps
        // its render handle until it is destroyed.
        EXPECT_FALSE(owner->thinkFlags & THINK_PARTICLES);
        const std::string freed = "free " + std::to_string(rail->RenderHandle());
        rail.reset();
        EXPECT_EQ(freed, renderWorld.calls.back());
    }
}

TEST_F(RailBeamTest, TheSmokeLineIsAtMostFiftyPuffsSpacedByTheOneStepRoot) {
    struct Case {
        const char* what;
        const char* spacing;
        float length;
        int puffs;
    };
    // The lengths are exact multiples of the spacing, which makes the short root visible: 99.836 /
    // 10 is cut to 9 where an exact 100 would give 10, and 300 units give 29 and 11 instead of 30
    // and 12. The 2000-unit beam would need far more than 50, so the cap decides.
    const Case cases[] = {
        {"a long beam is capped", "10", 2000.0f, 50},
        // 99.836 units under the one-step root.
        {"the one-step root is short", "10", 100.0f, 9},
        {"no spacing means 10", "0", 100.0f, 9},
        {"a negative spacing means 10", "-4", 300.0f, 29},
        {"wide spacing", "25", 300.0f, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the smoke system so that the count of active puffs below belongs to this case
        // alone.
        smoke->Shutdown();
        smoke->CreateSnapshotEntity();
        const vxVec3 dir(0, 0.6f, 0.8f);
        std::unique_ptr<vxRailBeam> rail =
            Fired(Keys({{"beam_smoke", "smoke_rail"}, {"beam_smoke_length", c.spacing}, {"beam_time", "0.032"}}),
                  muzzle + dir * c.length);
        EXPECT_EQ(c.puffs, rail->PuffCount());
        ExpectVec(-dir, rail->RenderEntity().axis[2], "third row towards the muzzle");
        // Fire has settled the number of puffs, but they are emitted in Update, so the active
        // count is compared only after it.
        rail->Update();
        EXPECT_EQ(c.puffs, smoke->NumActiveSmokes());
        // The first puff one spacing along the beam, the last (newest) puffs spacings along.
        const float spacing = std::atof(c.spacing) > 0.0f ? std::atof(c.spacing) : 10.0f;
        // The head of the list is the puff emitted last, so its position shows the whole row: at a
        // spacing of 10, fifty puffs end 500 units along the 2000-unit beam.
        const vxSmokeParticle* newest = smoke->ActiveStage(0).smokes;
        ASSERT_NE(nullptr, newest);
        ExpectVec(dir * (spacing * static_cast<float>(c.puffs)), newest->origin, "last puff", 1e-2f);
        // Every puff has finished: the owner goes once the beam time is over.
        EXPECT_TRUE(owner->thinkFlags & THINK_PARTICLES);
        // Steps exactly the beam time of 0.032 seconds. The puffs were already finished, so the
        // beam time was all that still held the owner.
        game.time += 32;
        rail->Update();
        EXPECT_FALSE(owner->thinkFlags & THINK_PARTICLES);
    }
}

TEST_F(RailBeamTest, OffsetsMoveTheBeamAndTheSmokeTowardsTheEnd) {
    std::unique_ptr<vxRailBeam> rail = Fired(
        Keys({{"beam_offset", "5"}, {"beam_smoke_offset", "20"}, {"beam_smoke", "smoke_rail"}}), vxVec3(0, 205, 0));
    ExpectVec(vxVec3(0, 5, 0), rail->RenderEntity().origin, "beam start");
    // 180 units from the smoke start at 25 to the end.
    EXPECT_EQ(17, rail->PuffCount());
    rail->Update();
    const vxSmokeParticle* newest = smoke->ActiveStage(0).smokes;
    ASSERT_NE(nullptr, newest);
    // The smoke offset is added to the beam offset, 5 + 20 = 25, and seventeen puffs at the
    // default spacing of 10 put the last one at 195, short of the end at 205.
    ExpectVec(vxVec3(0, 25 + 170, 0), newest->origin, "last puff");
}

}  // namespace

namespace {

TEST_F(RailBeamTest, ASecondFiringMovesTheBeamAndHugeTimesStayInRange) {
    std::unique_ptr<vxRailBeam> rail =
        Fired(Keys({{"beam_time", "1e30"}, {"beam_fadeout", "1e30"}}), vxVec3(100, 0, 0));
    const std::string h = std::to_string(rail->RenderHandle());
    // Firing again reuses the render entity, so the world sees an update of the same handle and no
    // second add.
    rail->Fire(vxVec3(0, 100, 0));
    EXPECT_EQ(std::vector<std::string>({"add " + h, "update " + h}), renderWorld.calls);
    ExpectVec(vxVec3(0, 100, 0), BeamEnd(renderWorld.records[rail->RenderHandle()]), "moved end");
    // A beam that lasts past the clock's range stands in its colour.
    game.time += 16;
    // 1e30 seconds does not fit an int count of milliseconds, and converting such a float to int
    // is undefined in C++, so the times have to be limited before the conversion. The beam must
    // come out neither over nor faded after one frame.
    rail->Update();
    EXPECT_FLOAT_EQ(1.0f, renderWorld.records[rail->RenderHandle()].shaderParms[0]);
    EXPECT_TRUE(owner->thinkFlags & THINK_PARTICLES);
}

}  // namespace
