// The particle model: which particles each view shows (bunching, cycles, stop time, the life
// window), their random states, the four-vertex quads, and cached surfaces that must grow
// with the declaration.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/decls/DeclParticle.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/ModelParticle.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// A stage that records what it is asked for and writes one quad (or a chosen count) per call.
class vxRecordingStage : public vxParticleStage {
public:
    struct call_t {
        int index;
        float frac;
        int seed;
        float age;
    };
    int QuadsPerParticle() const override { return quads; }
    int EmitParticle(vxParticleGen* g, vxDrawVert* verts) const override {
        calls.push_back({g->index, g->lifeFraction, g->seed.GetSeed(), g->age});
        for (int i = 0; i < 4 * quads; i++) {
            std::memset(&verts[i], 0, sizeof(verts[i]));
            verts[i].position = vxVec3(static_cast<float>(g->index), g->lifeFraction, static_cast<float>(i));
        }
        return emitCount;
    }
    mutable std::vector<call_t> calls;
    int emitCount = 4;
    int quads = 1;
};

class ModelParticleTest : public vxModelTest {
protected:
    void SetUp() override {
        vxModelTest::SetUp();
        std::memset(&ent, 0, sizeof(ent));
        ent.axis.Identity();
        std::memset(&view, 0, sizeof(view));
        // Parsing gives a declaration its bounds; this one is never parsed. A box apart from
        // every stage's shows whose bounds the model reports.
        decl.bounds = vxBounds(vxVec3(-4, -5, -6), vxVec3(4, 5, 6));
        prt.particleDecl = &decl;
    }
    void TearDown() override {
        for (int i = 0; i < decl.stages.Num(); i++) {
            delete decl.stages[i];
        }
        decl.stages.Clear();
        r_skipParticles.SetBool(false);
        r_useCachedDynamicModels.SetBool(true);
        vxModelTest::TearDown();
    }
    // A stage of count particles living one second in a cycle of two seconds.
    vxRecordingStage* AddStage(int count, float bunching = 0.0f) {
        vxRecordingStage* stage = new vxRecordingStage;
        stage->material = materials.Material("particles/spark");
        stage->particleCount = count;
        stage->cycles = 0.0f;
        stage->cycleTimeMs = 2000;
        stage->bunching = bunching;
        stage->lifeTime = 1.0f;
        stage->timeOffset = 0.0f;
        stage->bounds = vxBounds(vxVec3(-1, -2, -3), vxVec3(1, 2, 3));
        decl.stages.Append(stage);
        return stage;
    }
    // The calls one view at ms makes to the stage.
    std::vector<vxRecordingStage::call_t> ViewAt(vxRecordingStage* stage, int ms) {
        stage->calls.clear();
        view.renderView.time = ms;
        vxRenderModel* model = prt.InstantiateDynamicModel(&ent, &view, nullptr);
        delete model;
        return stage->calls;
    }

    renderEntity_t ent;
    viewDef_t view;
    vxDeclParticle decl;
    vxRenderModelPrt prt;
};

TEST_F(ModelParticleTest, BunchingSpreadsBirthsOverOneLife) {
    vxRecordingStage* together = AddStage(4, 0.0f);
    std::vector<vxRecordingStage::call_t> calls = ViewAt(together, 500);
    ASSERT_EQ(4u, calls.size());
    for (const auto& c : calls) {
        EXPECT_FLOAT_EQ(0.5f, c.frac);
        EXPECT_FLOAT_EQ(0.5f, c.age);
    }
    together->bunching = 1.0f;
    // Births at 0, 250, 500, 750 ms: at 500 ms the last is not yet born, the third is at 0.
    calls = ViewAt(together, 500);
    ASSERT_EQ(3u, calls.size());
    EXPECT_FLOAT_EQ(0.5f, calls[0].frac);
    EXPECT_FLOAT_EQ(0.25f, calls[1].frac);
    EXPECT_EQ(2, calls[2].index);
    EXPECT_FLOAT_EQ(0.0f, calls[2].frac);
}

TEST_F(ModelParticleTest, LifeWindowCyclesAndStopTime) {
    vxRecordingStage* stage = AddStage(1);
    const struct {
        int ms;
        float cycles;
        float stop;
        size_t drawn;
    } cases[] = {
        {0, 0, 0, 1},                            // frac exactly 0
        {1000, 0, 0, 1},                         // frac exactly 1
        {1001, 0, 0, 0},                         // dead until the next cycle
        {4300, 0, 0, 1},                         // forever: the third cycle
        {2300, 1, 0, 0},                         // one cycle only
        {300, 1, 0, 1},     {2300, 0, 2.0f, 0},  // born at the stop time
        {2300, 0, 2.5f, 1},                      // born before it: finishes its life
    };
    for (const auto& c : cases) {
        stage->cycles = c.cycles;
        ent.shaderParms[8] = c.stop;
        EXPECT_EQ(c.drawn, ViewAt(stage, c.ms).size()) << c.ms << " cycles " << c.cycles << " stop " << c.stop;
    }
}

TEST_F(ModelParticleTest, RandomStatesFollowCycleAndDiversity) {
    vxRecordingStage* stage = AddStage(2);
    // Diversity 0, cycle 1: state (1 << 10), advanced once for particle 0 and twice for 1.
    std::vector<vxRecordingStage::call_t> calls = ViewAt(stage, 2100);
    ASSERT_EQ(2u, calls.size());
    const uint32_t s0 = 0x400u * 69069u + 1u;
    EXPECT_EQ(static_cast<int>(s0), calls[0].seed);
    EXPECT_EQ(static_cast<int>(s0 * 69069u + 1u), calls[1].seed);

    // The same parameters give the same states; another diversity gives others.
    ent.shaderParms[5] = 0.25f;
    const std::vector<vxRecordingStage::call_t> a = ViewAt(stage, 2100);
    const std::vector<vxRecordingStage::call_t> b = ViewAt(stage, 2100);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(a[0].seed, b[0].seed);
    EXPECT_EQ(a[1].seed, b[1].seed);
    EXPECT_NE(calls[0].seed, a[0].seed);
    const uint32_t d = static_cast<uint32_t>(static_cast<int>(0.25f * 32767.0f)) ^ 0x400u;
    EXPECT_EQ(static_cast<int>(d * 69069u + 1u), a[0].seed);

    // A particle still in the previous cycle takes the previous cycle's state.
    stage->bunching = 1.0f;
    stage->lifeTime = 1.0f;
    stage->cycleTimeMs = 1000;
    ent.shaderParms[5] = 0.0f;
    calls = ViewAt(stage, 1200);  // particle 1 was born at 500 of cycle 0
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(static_cast<int>(0x400u * 69069u + 1u), calls[0].seed);
    const uint32_t prev = 0u;  // cycle 0
    EXPECT_EQ(static_cast<int>((prev * 69069u + 1u) * 69069u + 1u), calls[1].seed);
}

TEST_F(ModelParticleTest, QuadsIndexedAndSurfacePerStage) {
    vxRecordingStage* stage = AddStage(3);
    view.renderView.time = 100;
    vxRenderModel* model = prt.InstantiateDynamicModel(&ent, &view, nullptr);
    ASSERT_NE(nullptr, model);
    EXPECT_STREQ("_ParametricParticle_Snapshot_", model->Name());
    ASSERT_EQ(1, model->NumSurfaces());
    const modelSurface_t* surf = model->Surface(0);
    EXPECT_EQ(0, surf->identifier);
    EXPECT_EQ(stage->material, surf->material);
    const triSurf_t* tri = surf->geometry;
    ASSERT_EQ(12, tri->numVerts);
    ASSERT_EQ(18, tri->numIndexes);
    const int quad[6] = {0, 2, 3, 0, 3, 1};
    for (int i = 0; i < 18; i++) {
        EXPECT_EQ(quad[i % 6] + 4 * (i / 6), tri->indexes[i]);
    }
    EXPECT_EQ(stage->bounds, tri->bounds);
    EXPECT_EQ(decl.bounds, prt.Bounds());
    delete model;
}

TEST_F(ModelParticleTest, BadEmitCountsKeepOnlyWholeQuads) {
    vxRecordingStage* stage = AddStage(3);
    view.renderView.time = 100;
    // A count beyond the quads the stage promised means it wrote past its room: nothing kept.
    const struct {
        int quads;
        int emitted;
        int kept;
    } cases[] = {{1, 4, 12}, {1, 0, 0}, {1, 2, 0}, {1, 6, 0}, {1, -4, 0}, {1, 1000, 0}, {2, 6, 12}, {2, 8, 24}};
    for (const auto& c : cases) {
        stage->quads = c.quads;
        stage->emitCount = c.emitted;
        vxRenderModel* model = prt.InstantiateDynamicModel(&ent, &view, nullptr);
        const triSurf_t* tri = model->Surface(0)->geometry;
        EXPECT_EQ(c.kept, tri->numVerts) << c.emitted;
        EXPECT_EQ(c.kept / 4 * 6, tri->numIndexes) << c.emitted;
        delete model;
    }
}

TEST_F(ModelParticleTest, CachedSurfaceGrowsWithTheDeclaration) {
    vxRecordingStage* stage = AddStage(2);
    view.renderView.time = 100;
    vxRenderModel* model = prt.InstantiateDynamicModel(&ent, &view, nullptr);
    ASSERT_EQ(8, model->Surface(0)->geometry->numVerts);
    // The declaration is reloaded with many more particles; the cached model comes back.
    stage->particleCount = 64;
    vxRenderModel* again = prt.InstantiateDynamicModel(&ent, &view, model);
    ASSERT_EQ(model, again);
    ASSERT_EQ(1, again->NumSurfaces());
    EXPECT_EQ(256, again->Surface(0)->geometry->numVerts);
    EXPECT_EQ(384, again->Surface(0)->geometry->numIndexes);
    // Fewer particles reuse the larger arrays.
    stage->particleCount = 1;
    const triSurf_t* before = again->Surface(0)->geometry;
    again = prt.InstantiateDynamicModel(&ent, &view, again);
    EXPECT_EQ(before, again->Surface(0)->geometry);
    EXPECT_EQ(4, again->Surface(0)->geometry->numVerts);
    delete again;
}

TEST_F(ModelParticleTest, SkippedHiddenAndCyclelessStages) {
    vxRecordingStage* shown = AddStage(1);
    vxRecordingStage* hidden = AddStage(1);
    vxRecordingStage* cycleless = AddStage(1);
    cycleless->cycleTimeMs = 0;
    view.renderView.time = 100;
    vxRenderModel* model = prt.InstantiateDynamicModel(&ent, &view, nullptr);
    ASSERT_EQ(2, model->NumSurfaces());
    hidden->disabled = true;
    model = prt.InstantiateDynamicModel(&ent, &view, model);
    ASSERT_EQ(1, model->NumSurfaces());
    EXPECT_EQ(0, model->Surface(0)->identifier);
    EXPECT_TRUE(cycleless->calls.empty());
    EXPECT_FALSE(shown->calls.empty());

    // Switched off: the cached model goes and nothing is drawn.
    r_skipParticles.SetBool(true);
    EXPECT_EQ(nullptr, prt.InstantiateDynamicModel(&ent, &view, model));
    EXPECT_EQ(nullptr, prt.InstantiateDynamicModel(&ent, &view, nullptr));
    r_skipParticles.SetBool(false);
    EXPECT_EQ(nullptr, prt.InstantiateDynamicModel(&ent, nullptr, nullptr));
}

}  // namespace
