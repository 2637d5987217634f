// Particle declarations: defaults, parameter forms, values on one line, the clamps on counts,
// positions for fixed seeds, fades, animation frames, aimed trails, bounds and the writer.
#include <gtest/gtest.h>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclParticle.h"
#include "framework/decls/DeclTable.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// Tests parse small particle texts and then build single particles by hand, so a stage can be
// asked for a position or for vertices without a running renderer. Entity and view have identity
// axes, so expected positions can be written directly in the entity's frame. Gen hands out
// pointers to both members, so a test that changes the entity changes what later calls see.
class DeclParticleTest : public DeclTypesFixture {
protected:
    // The structures are cleared first and given their axes afterwards; the other way round,
    // clearing would wipe the identity matrices. Clearing also sets the shader parameters to zero,
    // which the colour test relies on.
    void SetUp() override {
        DeclTypesFixture::SetUp();
        entity = {};
        entity.axis.Identity();
        view = {};
        view.viewAxis.Identity();
    }
    const vxDeclParticle* Particle(const char* name) {
        return static_cast<const vxDeclParticle*>(declManagerLocal.FindType(DECL_PARTICLE, name, false));
    }
    // For texts with exactly one stage; particles with more go through Particle. EXPECT is used
    // because the ASSERT macros work only in functions that return void.
    const vxParticleStage* Stage(const char* name) {
        const vxDeclParticle* particle = Particle(name);
        EXPECT_NE(particle, nullptr) << name;
        EXPECT_EQ(particle->stages.Num(), 1) << name;
        return particle->stages[0];
    }
    // A particle of the stage at a life fraction, born with the seed.
    vxParticleGen Gen(const vxParticleStage* stage, float lifeFraction, int seed, int index = 0) {
        vxParticleGen g = {};
        g.entity = &entity;
        g.view = &view;
        g.index = index;
        g.lifeFraction = lifeFraction;
        // The age is in seconds and has to agree with the life fraction: 0.5 of the default 1.5 s
        // life is 0.75 s.
        g.age = lifeFraction * stage->lifeTime;
        g.seed.SetSeed(seed);
        // Both generators start from the same value, as for a particle for which nothing has been
        // drawn yet.
        g.birthSeed.SetSeed(seed);
        g.origin.Zero();
        g.axis.Identity();
        return g;
    }
    // Builds a new particle for each call, so numbers drawn in one call cannot shift the result of
    // the next.
    vxVec3 Origin(const vxParticleStage* stage, float lifeFraction, int seed) {
        vxParticleGen g = Gen(stage, lifeFraction, seed);
        vxVec3 origin;
        stage->ParticleOrigin(&g, origin);
        return origin;
    }
    // The tolerance allows for float rounding. A failure is reported at the lines in here, not at
    // the caller's.
    static void ExpectVec(const vxVec3& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-4f);
    }

    renderEntity_t entity;
    renderView_t view;
};

TEST_F(DeclParticleTest, StageDefaultsAndParameterForms) {
    PutGame("particles/p.prt",
            "particle empty { { } }\n"
            "particle parms { { size 2 aspect 2 to 8 speed nosuchtable rotation ramp time 2 deadTime 0.5 } }\n"
            "particle lines { { distribution cylinder 1 2 3 4\n orientation aimed 4 0.2\n gravity world 3 } }\n"
            "particle plain { { gravity 2 randomDistribution 0 customPath orbit 5 6\n } { customPath drip 1\n } }\n"
            "particle older { { customPath spherical 3\n } }\n"
            "particle negative { { distribution rect -1 2.5 -3\n } }\n"
            "table ramp { { 0, 1 } }\n");
    StartTypes();
    const vxParticleStage* empty = Stage("empty");
    EXPECT_EQ(empty->particleCount, 100);
    EXPECT_FLOAT_EQ(empty->lifeTime, 1.5f);
    // The cycle is life time plus dead time in milliseconds: 1.5 s and no dead time give 1500.
    EXPECT_EQ(empty->cycleTimeMs, 1500);
    EXPECT_STREQ(empty->material->GetName(), "_default");
    EXPECT_FLOAT_EQ(empty->distributionValues[0], 8.0f);
    EXPECT_FLOAT_EQ(empty->directionValues[0], 90.0f);
    EXPECT_FLOAT_EQ(empty->speed.startValue, 150.0f);
    EXPECT_FLOAT_EQ(empty->size.endValue, 4.0f);
    EXPECT_FLOAT_EQ(empty->aspect.startValue, 1.0f);
    EXPECT_FLOAT_EQ(empty->gravity, 1.0f);
    EXPECT_FLOAT_EQ(empty->fadeIn, 0.1f);
    EXPECT_FLOAT_EQ(empty->fadeOut, 0.25f);
    EXPECT_FLOAT_EQ(empty->color.w, 1.0f);
    EXPECT_TRUE(empty->randomDistribution);
    EXPECT_EQ(empty->QuadsPerParticle(), 1);

    const vxParticleStage* parms = Stage("parms");
    // A single number sets both ends of the range, so the value stays constant over the life; "2
    // to 8" sets them apart.
    EXPECT_FLOAT_EQ(parms->size.startValue, 2.0f);
    EXPECT_FLOAT_EQ(parms->size.endValue, 2.0f);
    EXPECT_FLOAT_EQ(parms->aspect.startValue, 2.0f);
    EXPECT_FLOAT_EQ(parms->aspect.endValue, 8.0f);
    // A word in place of a number names a table. If there is no such table, the pointer stays null
    // and the value reads 0, not the default speed of 150.
    EXPECT_EQ(parms->speed.table, nullptr);
    EXPECT_FLOAT_EQ(parms->speed.ValueAt(0.5f), 0.0f);
    EXPECT_STREQ(parms->rotation.table->GetName(), "ramp");
    // 2 s of life plus 0.5 s dead time.
    EXPECT_EQ(parms->cycleTimeMs, 2500);

    const vxParticleStage* lines = Stage("lines");
    EXPECT_EQ(lines->distribution, PDIST_CYLINDER);
    // The cylinder takes a fourth value. The values of distribution, orientation and customPath
    // run to the end of the line, which is why these texts contain line breaks.
    EXPECT_FLOAT_EQ(lines->distributionValues[3], 4.0f);
    EXPECT_EQ(lines->orientation, POR_AIMED);
    EXPECT_FLOAT_EQ(lines->orientationValues[0], 4.0f);
    EXPECT_FLOAT_EQ(lines->orientationValues[1], 0.2f);
    // The word world is optional before the number. The particle plain leaves it out, and the flag
    // stays false.
    EXPECT_TRUE(lines->gravityInWorld);
    EXPECT_FLOAT_EQ(lines->gravity, 3.0f);
    // An aimed particle has one quad more than its trail count: 4 + 1.
    EXPECT_EQ(lines->QuadsPerParticle(), 5);

    const vxDeclParticle* plain = Particle("plain");
    ASSERT_EQ(plain->stages.Num(), 2);
    EXPECT_FALSE(plain->stages[0]->gravityInWorld);
    EXPECT_FLOAT_EQ(plain->stages[0]->gravity, 2.0f);
    EXPECT_EQ(plain->stages[0]->customPath, PPATH_ORBIT);
    EXPECT_FALSE(plain->stages[0]->randomDistribution);
    EXPECT_EQ(plain->stages[1]->customPath, PPATH_DRIP);
    EXPECT_STREQ(plain->stages[1]->CustomPathName(), "drip");
    // The word spherical is accepted as another name for orbit.
    EXPECT_EQ(Stage("older")->customPath, PPATH_ORBIT);
    // A minus sign belongs to the number after it, so "-1 2.5 -3" gives three values.
    EXPECT_FLOAT_EQ(Stage("negative")->distributionValues[0], -1.0f);
    EXPECT_FLOAT_EQ(Stage("negative")->distributionValues[1], 2.5f);
    EXPECT_FLOAT_EQ(Stage("negative")->distributionValues[2], -3.0f);
    // Nothing resets the warnings in this test, so this covers all the texts above, including the
    // unknown table name.
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
}

// Each text breaks one rule: the lexer's warning with its line, then what the parser keeps.
TEST_F(DeclParticleTest, BrokenTextsWarnWithTheirLines) {
    // This text ends in the middle of a stage. It has a file of its own because its missing braces
    // would otherwise take in the declarations after it.
    PutGame("particles/bad.prt", "particle cut { { size 2 to");
    PutGame(
        "particles/p.prt",
        "particle helix { { customPath helix 1 2 3 4 5 6 7 8 9\n } }\n"
        "particle baddist { { distribution ring 1 2 3\n } }\n"
        "particle word { { } smoke }\n"
        "particle unknown { { wobble 3 } }\n"
        "particle counts { { count -5 } { count 900000000 } { orientation aimed 1e9\n } { time 1e9 } { time 0 } }\n");
    StartTypes();
    // Expected texts hold the whole warning output. Two line ends in a row mean that the message
    // itself ends with one and Warnings() adds another. The helix line has nine values where a
    // custom path holds eight. For unknown, the stage stops at wobble, and the 3 is then reported
    // by the level above, with the same message that smoke gets.
    struct Case {
        const char* name;
        const char* warnings;
    } cases[] = {
        {"cut", "file particles/bad.prt, line 1: missing second parameter\n"},
        {"helix", "file particles/p.prt, line 1: too many parms on line\n"},
        {"baddist", "file particles/p.prt, line 3: bad distribution type: ring\n\n"},
        {"word", "file particles/p.prt, line 5: bad token smoke\n"},
        {"unknown",
         "file particles/p.prt, line 6: unknown token wobble\n\n"
         "file particles/p.prt, line 6: bad token 3\n"},
        {"counts",
         "file particles/p.prt, line 7: particle count -5 clamped to 0\n"
         "file particles/p.prt, line 7: particle count 900000000 clamped to 16384\n"
         "file particles/p.prt, line 7: aimed trail count 1e+09 clamped to 256\n"
         "file particles/p.prt, line 8: particle time 1e+09 clamped to 3600\n"
         "file particles/p.prt, line 8: particle cycle time 0 ms raised to 1 ms\n"},
    };
    for (const Case& c : cases) {
        // A particle is parsed when it is first looked up, so the reset must come before the
        // lookup for the output to belong to this case alone.
        testCommon.Reset();
        Particle(c.name);
        EXPECT_EQ(Warnings(), c.warnings) << c.name;
    }
    const vxParticleStage* cut = Stage("cut");
    EXPECT_FLOAT_EQ(cut->size.startValue, 2.0f);
    // The missing second value is replaced by the first, so the size stays constant.
    EXPECT_FLOAT_EQ(cut->size.endValue, 2.0f);
    const vxParticleStage* baddist = Stage("baddist");
    // An unknown distribution word falls back to rect, but the numbers after it are still read:
    // the third is 3, not the default 8.
    EXPECT_EQ(baddist->distribution, PDIST_RECT);
    EXPECT_FLOAT_EQ(baddist->distributionValues[2], 3.0f);
    EXPECT_EQ(Particle("word")->GetState(), DEFAULTED);
    // A bad token drops the whole text. The count tells the two apart: 20 comes from the default
    // definition, while the empty stage in this text would have 100.
    EXPECT_EQ(Stage("word")->particleCount, 20);  // the default definition
    EXPECT_EQ(Particle("unknown")->GetState(), DEFAULTED);

    const vxDeclParticle* counts = Particle("counts");
    // Values out of range are corrected with a warning and the declaration is kept, with all five
    // stages.
    ASSERT_EQ(counts->stages.Num(), 5);
    EXPECT_EQ(counts->stages[0]->particleCount, 0);
    EXPECT_EQ(counts->stages[1]->particleCount, 16384);
    // The trail count is cut to 256, and the particle's own quad comes on top.
    EXPECT_EQ(counts->stages[2]->QuadsPerParticle(), 257);
    EXPECT_FLOAT_EQ(counts->stages[3]->lifeTime, 3600.0f);
    // 3600 s is 3,600,000 ms, which fits an int; the 1e9 s in the text would be 1e12 ms and would
    // not.
    EXPECT_EQ(counts->stages[3]->cycleTimeMs, 3600000);
    // No life time and no dead time would make a cycle of 0 ms; it is raised to 1.
    EXPECT_EQ(counts->stages[4]->cycleTimeMs, 1);
}

TEST_F(DeclParticleTest, PositionsForFixedSeeds) {
    PutGame(
        "particles/p.prt",
        "particle still { { randomDistribution 0 offset 1 2 3 speed 0 gravity 0 } }\n"
        "particle rect { { speed 0 gravity 0 } }\n"
        "particle sphere { { randomDistribution 0 speed 0 gravity 0 distribution sphere 2 3 4\n } }\n"
        "particle up { { speed 10 gravity 0 time 1 distribution rect 0 0 0\n direction cone 0\n } }\n"
        "particle wide { { speed 10 gravity 0 time 1 distribution rect 0 0 0\n direction cone 180\n } }\n"
        "particle out { { randomDistribution 0 speed 10 gravity 0 distribution rect 4 0 0\n direction outward 0\n } }\n"
        "particle fall { { speed 0 gravity 1 time 2 distribution rect 0 0 0\n } }\n"
        "particle worldfall { { speed 0 gravity world 1 time 2 distribution rect 0 0 0\n } }\n");
    StartTypes();
    // These stages have random distribution off, or a zero extent with a zero cone angle, so
    // different seeds must give the same place.
    for (int seed : {0, 7, 12345}) {
        // Without random distribution the particle sits at the full extents of the default rect, 8
        // on each axis, and the offset 1 2 3 is added.
        ExpectVec(Origin(Stage("still"), 0.5f, seed), 9.0f, 10.0f, 11.0f);
        ExpectVec(Origin(Stage("sphere"), 0.5f, seed), 2.0f, 3.0f, 4.0f);
        // Distance = speed x life fraction x life time, straight up.
        ExpectVec(Origin(Stage("up"), 0.5f, seed), 0.0f, 0.0f, 5.0f);
    }
    // Seed 0 draws 1, 3534 and 1015: the rect's three signed fractions of 8.
    ExpectVec(Origin(Stage("rect"), 0.0f, 0), 8.0f * (2.0f / 32768.0f - 1.0f), 8.0f * (7068.0f / 32768.0f - 1.0f),
              8.0f * (2030.0f / 32768.0f - 1.0f));
    // A half-angle of 180 degrees sends some particles downwards.
    bool below = false;
    for (int seed = 0; seed < 32; seed++) {
        const vxVec3 p = Origin(Stage("wide"), 1.0f, seed);
        // Speed 10 over a 1 s life covers 10 units whatever the direction, so the length is the
        // same for each seed.
        EXPECT_NEAR(p.Length(), 10.0f, 1e-3f);
        // Collected over all 32 seeds, since no single seed has to point down.
        below |= p.z < -1.0f;
    }
    EXPECT_TRUE(below);
    // Speed 10 over a whole default life of 1.5 s, outwards along x.
    ExpectVec(Origin(Stage("out"), 1.0f, 0), 4.0f + 15.0f, 0.0f, 0.0f);
    // Half of a 2 s life is an age of 1 s, at which gravity 1 has pulled the particle down by 1.
    ExpectVec(Origin(Stage("fall"), 0.5f, 0), 0.0f, 0.0f, -1.0f);
    // World gravity with the entity upside down lifts the particle in the entity's frame.
    entity.axis[2].z = -1.0f;
    ExpectVec(Origin(Stage("worldfall"), 0.5f, 0), 0.0f, 0.0f, 1.0f);
    // Plain gravity acts in the entity's own frame, so turning the entity over changes nothing
    // here.
    ExpectVec(Origin(Stage("fall"), 0.5f, 0), 0.0f, 0.0f, -1.0f);
}

TEST_F(DeclParticleTest, FadesAndInvisibleParticles) {
    PutGame("particles/p.prt",
            "particle fades { { fadeIn 0 fadeOut 0.25 } }\n"
            "particle byindex { { count 10 fadeIn 0 fadeOut 0 fadeIndex 0.5 } }\n"
            "particle dark { { color 0 0 0 0 fadeColor 0 0 0 0 } }\n"
            "particle tinted { { entityColor 1 fadeIn 0 fadeOut 0 } }\n");
    StartTypes();
    vxDrawVert verts[8];
    // Fade out: at 0.875 of the life, 0.125 is left of the last 0.25, so the colour is at half:
    // 127.5, cut to 127. Fade by index, with 10 particles and 0.5: the last five fade, by (10 -
    // index) / 5. Index 5 gives 1, index 7 gives 0.6 (153) and index 9 gives 0.2 (51).
    struct Case {
        const char* name;
        float life;
        int index;
        int red;
    } cases[] = {
        {"fades", 0.0f, 0, 255},   {"fades", 0.5f, 0, 255},  {"fades", 0.875f, 0, 127},
        {"byindex", 0.5f, 5, 255}, {"byindex", 0.5f, 9, 51}, {"byindex", 0.5f, 7, 153},
    };
    for (const Case& c : cases) {
        vxParticleGen g = Gen(Stage(c.name), c.life, 0, c.index);
        EXPECT_EQ(Stage(c.name)->EmitParticle(&g, verts), 4) << c.name << " " << c.life;
        EXPECT_EQ(verts[0].color[0], c.red) << c.name << " " << c.life << " " << c.index;
        // Colour goes from all ones to all zeros, so alpha fades like red and can be compared with
        // the same number. Looking at the last corner shows that the whole quad got the colour.
        EXPECT_EQ(verts[3].color[3], c.red);
    }
    vxParticleGen g = Gen(Stage("dark"), 0.5f, 0);
    // The result is the number of vertices written, 4 for each quad; 0 means that there is nothing
    // to draw.
    EXPECT_EQ(Stage("dark")->EmitParticle(&g, verts), 0);
    EXPECT_EQ(g.seed.GetSeed(), 0);  // nothing drawn for an invisible particle

    // With entityColor the entity's first four shader parameters give the colour. 0.5 becomes
    // 127.5, cut to 127, and green is 0 because SetUp cleared that parameter.
    entity.shaderParms[0] = 0.5f;
    entity.shaderParms[3] = 1.0f;
    g = Gen(Stage("tinted"), 0.5f, 0);
    Stage("tinted")->EmitParticle(&g, verts);
    EXPECT_EQ(verts[0].color[0], 127);
    EXPECT_EQ(verts[0].color[1], 0);
    EXPECT_EQ(verts[0].color[3], 255);
}

TEST_F(DeclParticleTest, QuadsFramesTrailsAndRotation) {
    PutGame("particles/p.prt",
            "particle frames { { animationFrames 4 fadeIn 0 fadeOut 0 angle 90 } }\n"
            "particle trail { { fadeIn 0 fadeOut 0 time 1 orientation aimed 3 0.2\n } }\n"
            "particle trailframes { { animationFrames 2 orientation aimed 3 0.2\n } }\n"
            "particle spin { { rotation 90 fadeIn 0 fadeOut 0 angle 10 orientation z\n } }\n");
    StartTypes();
    vxDrawVert verts[64];

    // 0.6 of the life times 4 frames is 2.4: frame 2, blended 0.4 of the way to frame 3.
    vxParticleGen g = Gen(Stage("frames"), 0.6f, 0);
    // Two quads, one for the current frame and one for the next. ASSERT stops the test here if
    // there are fewer, as the checks below read the second quad.
    ASSERT_EQ(Stage("frames")->EmitParticle(&g, verts), 8);
    EXPECT_NEAR(g.frameBlend, 0.4f, 1e-5f);
    // Frames lie side by side, each a quarter of the texture wide. Frame 2 covers 0.5 to 0.75 and
    // frame 3 covers 0.75 to 1.
    EXPECT_FLOAT_EQ(verts[0].texCoord.x, 0.5f);
    EXPECT_FLOAT_EQ(verts[1].texCoord.x, 0.75f);
    EXPECT_FLOAT_EQ(verts[4].texCoord.x, 0.75f);
    EXPECT_FLOAT_EQ(verts[5].texCoord.x, 1.0f);
    // Float rounding leaves the product just below 153, and cutting it to an integer gives 152.
    EXPECT_EQ(verts[0].color[0], 152);  // 255 x 0.6, truncated
    EXPECT_EQ(verts[4].color[0], 102);  // 255 x 0.4
    EXPECT_FLOAT_EQ(verts[2].texCoord.y, 1.0f);
    // A view-facing quad of width 4 with the view along x: its corners in the y-z plane.
    EXPECT_NEAR((verts[1].position - verts[0].position).Length(), 8.0f, 1e-3f);

    const vxParticleStage* trail = Stage("trail");
    EXPECT_EQ(trail->QuadsPerParticle(), 4);
    // Trail and animation multiply: (3 + 1) segments times 2 quads for the blended frames.
    EXPECT_EQ(Stage("trailframes")->QuadsPerParticle(), 8);
    g = Gen(trail, 0.8f, 3);
    ASSERT_EQ(trail->EmitParticle(&g, verts), 16);
    // Compares each of the four quads with the next one, so the loop ends at the third.
    for (int quad = 0; quad < 3; quad++) {
        // Each segment starts where the one before ended.
        EXPECT_EQ(verts[4 * quad + 2].position, verts[4 * quad + 4].position);
        EXPECT_EQ(verts[4 * quad + 3].position, verts[4 * quad + 5].position);
        // The texture is spread evenly along the trail: the segments end at 0.25, 0.5, 0.75 and 1.
        EXPECT_FLOAT_EQ(verts[4 * quad + 2].texCoord.y, 0.25f * (quad + 1));
    }
    EXPECT_FLOAT_EQ(verts[15].texCoord.y, 1.0f);
    // The last segment ends at the particle's place 0.2 s earlier.
    vxParticleGen older = Gen(trail, 0.6f, 3);
    vxVec3 then;
    // The same seed is needed to follow the same path: the direction is random within the default
    // cone.
    trail->ParticleOrigin(&older, then);
    // The segment widens equally to both sides, so the middle of its end edge is the particle's
    // place at that time.
    EXPECT_NEAR(((verts[14].position + verts[15].position) * 0.5f - then).Length(), 0.0f, 1e-3f);
    // Emitting the trail looks at earlier times, but the generator must come back with its own
    // age.
    EXPECT_FLOAT_EQ(g.age, 0.8f);

    // Odd and even indexes turn opposite ways from the same start angle.
    vxDrawVert odd[4];
    vxDrawVert even[4];
    // Seed and life fraction are the same for both, so a difference can come only from the index.
    vxParticleGen g4 = Gen(Stage("spin"), 0.5f, 9, 4);
    vxParticleGen g5 = Gen(Stage("spin"), 0.5f, 9, 5);
    Stage("spin")->EmitParticle(&g4, even);
    Stage("spin")->EmitParticle(&g5, odd);
    // Taking the difference of two corners removes the particle's position and leaves just the
    // turned edge.
    const vxVec3 a4 = even[1].position - even[0].position;
    const vxVec3 a5 = odd[1].position - odd[0].position;
    // z orientation: A = W (sin, cos, 0); the angles are 10 -/+ (90 x 0.5) x 1.5 degrees.
    const float turned = 90.0f * 0.5f * 1.5f;
    EXPECT_NEAR(a4.x, 8.0f * std::sin((10.0f - turned) * vxMath::DegToRad), 1e-3f);
    EXPECT_NEAR(a5.x, 8.0f * std::sin((10.0f + turned) * vxMath::DegToRad), 1e-3f);
}

TEST_F(DeclParticleTest, BoundsFromSampledPositions) {
    PutGame("particles/p.prt",
            "particle still { { randomDistribution 0 speed 0 gravity 0 distribution rect 1 2 3\n } }\n"
            "particle dead { { time 0 } }\n"
            "particle wide { { randomDistribution 0 speed 0 gravity 0 size 2 to 4 aspect 3 boundsExpansion 1 } }\n");
    StartTypes();
    const vxDeclParticle* still = Particle("still");
    // All samples fall on the point (1, 2, 3), so the box is that point with a margin on each
    // side. The margin is the largest size times the largest aspect, plus boundsExpansion, plus 8:
    // 4 x 1 + 0 + 8 = 12.
    ExpectVec(still->stages[0]->bounds[0], 1.0f - 12.0f, 2.0f - 12.0f, 3.0f - 12.0f);
    ExpectVec(still->stages[0]->bounds[1], 1.0f + 12.0f, 2.0f + 12.0f, 3.0f + 12.0f);
    // With a single stage, the declaration's bounds are those of the stage.
    ExpectVec(still->bounds[1], 13.0f, 14.0f, 15.0f);
    const vxDeclParticle* dead = Particle("dead");
    // Without a life time the particle gets a plain box of 8 around the origin, not one made from
    // the rect and the size, which could reach 8 + 12 = 20.
    ExpectVec(dead->bounds[0], -8.0f, -8.0f, -8.0f);
    ExpectVec(dead->bounds[1], 8.0f, 8.0f, 8.0f);
    // Largest size 4 x aspect 3, plus 1 + 8.
    ExpectVec(Particle("wide")->bounds[1], 8.0f + 21.0f, 8.0f + 21.0f, 8.0f + 21.0f);
}

// Compared byte for byte, including tabs, the blanks after value lists and the missing line end
// after the last brace. Timing offsets, custom path, rotation, angle and animation do not appear
// because the stage leaves them at their defaults. A changed stage default changes this text too.
const char* const DEFAULT_STAGE_TEXT =
    "\n\n/*\n\tGenerated by the Particle Editor.\n\tTo use the particle editor, launch the game and type "
    "'editParticles' on the console.\n*/\n"
    "particle written {\n"
    "\t{\n"
    "\t\tcount\t\t\t\t100\n"
    "\t\tmaterial\t\t\t_default\n"
    "\t\ttime\t\t\t\t1.500\n"
    "\t\tcycles\t\t\t\t0.000\n"
    "\t\tbunching\t\t\t1.000\n"
    "\t\tdistribution\t\trect 8.000 8.000 8.000 \n"
    "\t\tdirection\t\t\tcone \"90.000\" \n"
    "\t\torientation\t\t\tview \n"
    "\t\tspeed\t\t\t\t \"150.000\" \n"
    "\t\tsize\t\t\t\t \"4.000\" \n"
    "\t\taspect\t\t\t\t \"1.000\" \n"
    "\t\trandomDistribution\t\t\t\t1\n"
    "\t\tboundsExpansion\t\t\t\t0.000\n"
    "\t\tfadeIn\t\t\t\t0.100\n"
    "\t\tfadeOut\t\t\t\t0.250\n"
    "\t\tfadeIndex\t\t\t\t0.000\n"
    "\t\tcolor \t\t\t\t1.000 1.000 1.000 1.000\n"
    "\t\tfadeColor \t\t\t0.000 0.000 0.000 0.000\n"
    "\t\toffset \t\t\t\t0.000 0.000 0.000\n"
    "\t\tgravity \t\t\t1.000\n"
    "\t}\n"
    "}";

TEST_F(DeclParticleTest, WriterTextAndReadBack) {
    // The first stage of full moves nearly every setting away from its default, so a keyword lost
    // by the writer shows up in the comparison. The second sets just a custom path and so checks
    // that defaults survive as well.
    PutGame("particles/p.prt",
            "particle written { { } }\n"
            "particle full { depthHack 0.25 { count 7 material m time 2 cycles 3 timeOffset 0.5 deadTime 1\n"
            "  bunching 0.5 distribution cylinder 1 2 3 0.5\n direction outward 2\n orientation aimed 3 0.2\n"
            "  customPath flies 1 2 3\n entityColor 1 speed ramp size 2 to 8 aspect 2 rotation 5 angle 30\n"
            "  randomDistribution 0 boundsExpansion 2 fadeIn 0.2 fadeOut 0.3 fadeIndex 0.4 color 1 0.5 0.25 1\n"
            "  fadeColor 0.1 0.2 0.3 0.4 offset 1 2 3 gravity world 2 animationFrames 4 animationRate 2 }\n"
            "  { customPath drip 7 } }\n"
            "table ramp { { 0, 1 } }\n");
    PutGame("materials/m.mtr", "m { diffusemap textures/m }");
    StartTypes();
    // Lookups give const pointers, while regenerating the text is a change to the declaration.
    vxDeclParticle* written = const_cast<vxDeclParticle*>(Particle("written"));
    ASSERT_TRUE(written->RegenerateText());
    EXPECT_EQ(Text(Record(DECL_PARTICLE, "written")), DEFAULT_STAGE_TEXT);

    vxDeclParticle* full = const_cast<vxDeclParticle*>(Particle("full"));
    // Copies, not pointers: the declaration is parsed again below, and the old values must outlive
    // that.
    std::vector<vxParticleStage> before;
    for (int i = 0; i < full->stages.Num(); i++) {
        before.push_back(*full->stages[i]);
    }
    full->RegenerateText();
    const std::string text = Text(Record(DECL_PARTICLE, "full"));
    EXPECT_NE(text.find("\tdepthHack\t0.25\n"), std::string::npos) << text;
    // A range is written as two quoted numbers with "to" between them, and a table by its bare
    // name.
    EXPECT_NE(text.find("\t\tsize\t\t\t\t \"2.000\"  to \"8.000\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tspeed\t\t\t\t ramp\n"), std::string::npos) << text;
    // The text gave one value for drip, but the writer puts out both that the path takes, the
    // second as 0.
    EXPECT_NE(text.find("\t\tcustomPath drip 7.000 0.000 \n"), std::string::npos) << text;

    testCommon.Reset();
    // Drops the parsed state so that the next lookup reads the regenerated text. Without this the
    // comparison would see the old parse and prove nothing. The pointer is fetched again for the
    // same reason.
    Record(DECL_PARTICLE, "full")->Invalidate();
    full = const_cast<vxDeclParticle*>(Particle("full"));
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
    EXPECT_FLOAT_EQ(full->depthHack, 0.25f);
    ASSERT_EQ(full->stages.Num(), 2);
    for (int i = 0; i < 2; i++) {
        const vxParticleStage& a = before[static_cast<size_t>(i)];
        const vxParticleStage& b = *full->stages[i];
        SCOPED_TRACE(i);
        // Compares pointers: the written name must lead back to the same material.
        EXPECT_EQ(a.material, b.material);
        EXPECT_EQ(a.particleCount, b.particleCount);
        EXPECT_EQ(a.cycleTimeMs, b.cycleTimeMs);
        EXPECT_EQ(a.distribution, b.distribution);
        EXPECT_EQ(a.direction, b.direction);
        EXPECT_EQ(a.orientation, b.orientation);
        EXPECT_EQ(a.customPath, b.customPath);
        // The writer gives three decimals, so the values in the test text have no more than that;
        // a finer one would come back changed.
        for (int j = 0; j < 4; j++) {
            EXPECT_FLOAT_EQ(a.distributionValues[j], b.distributionValues[j]);
            EXPECT_FLOAT_EQ(a.directionValues[j], b.directionValues[j]);
            EXPECT_FLOAT_EQ(a.orientationValues[j], b.orientationValues[j]);
            EXPECT_FLOAT_EQ(a.color[j], b.color[j]);
            EXPECT_FLOAT_EQ(a.fadeColor[j], b.fadeColor[j]);
        }
        // Covers all eight slots, so those a path does not use must come back unchanged too.
        for (int j = 0; j < 8; j++) {
            EXPECT_FLOAT_EQ(a.customPathValues[j], b.customPathValues[j]);
        }
        EXPECT_EQ(a.speed.table, b.speed.table);
        EXPECT_FLOAT_EQ(a.size.endValue, b.size.endValue);
        EXPECT_FLOAT_EQ(a.rotation.startValue, b.rotation.startValue);
        EXPECT_FLOAT_EQ(a.angle, b.angle);
        EXPECT_EQ(a.randomDistribution, b.randomDistribution);
        EXPECT_EQ(a.entityColor, b.entityColor);
        EXPECT_EQ(a.gravityInWorld, b.gravityInWorld);
        EXPECT_FLOAT_EQ(a.gravity, b.gravity);
        EXPECT_EQ(a.animationFrames, b.animationFrames);
        EXPECT_FLOAT_EQ(a.animationRate, b.animationRate);
        EXPECT_FLOAT_EQ(a.timeOffset, b.timeOffset);
        EXPECT_FLOAT_EQ(a.deadTime, b.deadTime);
        EXPECT_FLOAT_EQ(a.fadeIndex, b.fadeIndex);
        EXPECT_FLOAT_EQ(a.boundsExpansion, b.boundsExpansion);
        EXPECT_FLOAT_EQ(a.offset.z, b.offset.z);
    }
}

TEST_F(DeclParticleTest, SavingReportsTheRealResult) {
    PutGame("particles/p.prt", "particle kept { { count 3 } }\n");
    StartTypes();
    vxDeclParticle* kept = const_cast<vxDeclParticle*>(Particle("kept"));
    // Changes the parsed stage and not the text. SaveToFile has to write the text anew from the
    // stage for the 9 to reach the file.
    kept->stages[0]->particleCount = 9;
    EXPECT_TRUE(kept->SaveToFile());
    EXPECT_NE(ReadText("particles/p.prt").find("\t\tcount\t\t\t\t9\n"), std::string::npos);

    // A declaration no file holds cannot be written: the save says so.
    vxDeclParticle* implicit = const_cast<vxDeclParticle*>(
        static_cast<const vxDeclParticle*>(declManagerLocal.FindType(DECL_PARTICLE, "nowhere")));
    EXPECT_FALSE(implicit->SaveToFile());
}

}  // namespace
