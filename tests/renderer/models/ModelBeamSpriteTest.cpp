// Beam and sprite models: their vertices, colours and bounds come from the entity's shader
// parameters; the sprite reuses its snapshot while caching is on.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/CVarSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/ModelBeam.h"
#include "renderer/models/ModelSprite.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "tests/support/TestCommon.h"

namespace {

// Builds beam and sprite models from a zeroed entity and view whose shader parameters each test
// fills in, then checks the vertices, indexes, colours and bounds that come back.
// InstantiateDynamicModel takes the previous model as its last argument and takes over its
// ownership; the returned model belongs to the test until it is deleted or passed in again.
// Triangle storage is set up before the models and shut down after them, so a test must give up
// its models before it ends.
class ModelBeamSpriteTest : public testing::Test {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        testCommon.Reset();
        std::memset(&ent, 0, sizeof(ent));
        // The memset leaves an all-zero axis, which would collapse directions turned into model
        // space, so the identity is set after it.
        ent.axis.Identity();
        std::memset(&view, 0, sizeof(view));
    }
    void TearDown() override {
        // A failed assertion can leave a test while caching is off; setting it here keeps that
        // from reaching the next test.
        r_useCachedDynamicModels.SetBool(true);
        R_ShutdownTriSurfData();
    }
    // The geometry belongs to the model, so the pointer must not be used after the model is
    // deleted or handed back.
    const triSurf_t* Geometry(vxRenderModel* model) { return model->Surface(0)->geometry; }

    renderEntity_t ent;
    viewDef_t view;
};

void ExpectVec(const vxVec3& expected, const vxVec3& got) {
    EXPECT_NEAR(expected.x, got.x, 1e-4f);
    EXPECT_NEAR(expected.y, got.y, 1e-4f);
    EXPECT_NEAR(expected.z, got.z, 1e-4f);
}

TEST(ModelBeamColor, BytesAreTruncatedAndKeepTheirLowBits) {
    const struct {
        float parm;
        unsigned char byte;
    } cases[] = {{1.0f, 255}, {1.5f, 126}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254}};
    // The value is scaled by 255, cut to an integer and reduced to its low eight bits, not
    // clamped: 1.5 gives 382.5, then 382, then 382 - 256 = 126. Likewise 0.5 gives 127.5 and ends
    // as 127.
    for (const auto& c : cases) {
        const float parms[4] = {c.parm, c.parm, c.parm, c.parm};
        unsigned char color[4];
        R_ShaderParmsToColor(parms, color);
        EXPECT_EQ(c.byte, color[0]) << c.parm;
        EXPECT_EQ(c.byte, color[3]) << c.parm;
    }
}

TEST_F(ModelBeamSpriteTest, BeamStripFacesTheViewerWithItsWidth) {
    vxRenderModelBeam beam;
    // Entity at (10, 0, 0) turned 90 degrees about z: world +y is model +x.
    ent.origin = vxVec3(10.0f, 0.0f, 0.0f);
    ent.axis = vxMat3(vxVec3(0, 1, 0), vxVec3(-1, 0, 0), vxVec3(0, 0, 1));
    // Parameters 8 to 10 hold the beam's end in world space. Less the origin, (10, 100, 0) becomes
    // (0, 100, 0), which the turned axis maps to model (100, 0, 0).
    ent.shaderParms[8] = 10.0f;
    ent.shaderParms[9] = 100.0f;
    ent.shaderParms[10] = 0.0f;
    ent.shaderParms[0] = 1.0f;
    ent.shaderParms[1] = 0.5f;
    ent.shaderParms[3] = 1.5f;
    // The viewer looks from model (50, 0, 100): world (10, 50, 100).
    view.renderView.viewOrigin = vxVec3(10.0f, 50.0f, 100.0f);

    // A width of 0 still gives a visible strip with a half width of 1, while 4 gives the plain
    // half, 2.
    struct {
        float width;
        float halfWidth;
    } widths[] = {{0.0f, 1.0f}, {4.0f, 2.0f}};
    for (const auto& w : widths) {
        ent.shaderParms[11] = w.width;
        // No cached model is passed, so each pass gets a model of its own and deletes it at the
        // end.
        vxRenderModel* model = beam.InstantiateDynamicModel(&ent, &view, nullptr);
        ASSERT_NE(nullptr, model);
        const triSurf_t* tri = Geometry(model);
        ASSERT_EQ(4, tri->numVerts);
        ASSERT_EQ(6, tri->numIndexes);
        // T = (100, 0, 0), D = (50, 0, 0) - (50, 0, 100) = (0, 0, -100): T x D points along +y.
        const vxVec3 target(100.0f, 0.0f, 0.0f);
        const vxVec3 side(0.0f, w.halfWidth, 0.0f);
        ExpectVec(side, tri->verts[0].position);
        ExpectVec(-side, tri->verts[1].position);
        ExpectVec(target + side, tri->verts[2].position);
        ExpectVec(target - side, tri->verts[3].position);
        // The two triangles share the edge between vertices 1 and 2 and have the same winding.
        const int expectedIndexes[6] = {0, 2, 1, 2, 3, 1};
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(expectedIndexes[i], tri->indexes[i]);
        }
        EXPECT_EQ(1.0f, tri->verts[2].texCoord.x);
        EXPECT_EQ(0.0f, tri->verts[2].texCoord.y);
        // The colours follow from parameters 1, 0.5, 0 and 1.5 by the truncating conversion, so
        // the alpha of 1.5 wraps to 126.
        EXPECT_EQ(255, tri->verts[3].color[0]);
        EXPECT_EQ(127, tri->verts[3].color[1]);
        EXPECT_EQ(0, tri->verts[3].color[2]);
        EXPECT_EQ(126, tri->verts[3].color[3]);
        ExpectVec(vxVec3(0.0f, -w.halfWidth, 0.0f), model->Bounds()[0]);
        ExpectVec(vxVec3(100.0f, w.halfWidth, 0.0f), model->Bounds()[1]);

        // Bounds reach from the origin to the end point and grow by half the width.
        const vxBounds b = beam.Bounds(&ent);
        // This box uses the width as given: 0 adds nothing, and 4 adds 2 on every side, also along
        // the beam.
        const float grow = w.width * 0.5f;
        ExpectVec(vxVec3(-grow, -grow, -grow), b[0]);
        ExpectVec(vxVec3(100.0f + grow, grow, grow), b[1]);
        delete model;
    }
}

TEST_F(ModelBeamSpriteTest, BeamWithoutEntityOrViewAndAtItsOwnOrigin) {
    vxRenderModelBeam beam;
    EXPECT_EQ(DM_CONTINUOUS, beam.IsDynamicModel());
    EXPECT_TRUE(beam.IsLoaded());
    ExpectVec(vxVec3(-8, -8, -8), beam.Bounds(nullptr)[0]);
    ExpectVec(vxVec3(8, 8, 8), beam.Bounds(nullptr)[1]);
    // The cached model is always released, even when nothing can be built.
    vxRenderModel* cached = beam.InstantiateDynamicModel(&ent, &view, nullptr);
    ASSERT_NE(nullptr, cached);
    // Without a view the call returns null but has already taken the cached model, so the test
    // must not delete it.
    EXPECT_EQ(nullptr, beam.InstantiateDynamicModel(&ent, nullptr, cached));

    // End point on the entity origin: a strip of zero area, never NaN.
    vxRenderModel* model = beam.InstantiateDynamicModel(&ent, &view, nullptr);
    ASSERT_NE(nullptr, model);
    const triSurf_t* tri = Geometry(model);
    for (int i = 0; i < 4; i++) {
        // NaN is the one value that differs from itself, so comparing x with itself fails just for
        // NaN.
        EXPECT_EQ(tri->verts[i].position.x, tri->verts[i].position.x) << "NaN at " << i;
    }
    ExpectVec(tri->verts[0].position, tri->verts[2].position);
    delete model;
}

TEST_F(ModelBeamSpriteTest, SpriteRectangleFromWidthAndHeight) {
    vxRenderModelSprite sprite;
    ExpectVec(vxVec3(-8, -8, -8), sprite.Bounds(nullptr)[0]);
    ent.shaderParms[8] = 10.0f;
    ent.shaderParms[9] = 20.0f;
    ent.shaderParms[2] = 1.0f;
    // The entity's bounds are a cube of half the larger size, 20 / 2 = 10, unlike the built
    // model's bounds, which fit the flat rectangle.
    ExpectVec(vxVec3(-10, -10, -10), sprite.Bounds(&ent)[0]);
    ExpectVec(vxVec3(10, 10, 10), sprite.Bounds(&ent)[1]);

    vxRenderModel* model = sprite.InstantiateDynamicModel(&ent, &view, nullptr);
    ASSERT_NE(nullptr, model);
    const triSurf_t* tri = Geometry(model);
    // Width 10 and height 20 give half sizes 5 along y and 10 along z. The rectangle lies in the
    // plane x = 0, and its corners run round the edge from (+y, +z).
    const vxVec3 expected[4] = {vxVec3(0, 5, 10), vxVec3(0, -5, 10), vxVec3(0, -5, -10), vxVec3(0, 5, -10)};
    const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        ExpectVec(expected[i], tri->verts[i].position);
        ExpectVec(vxVec3(1, 0, 0), tri->verts[i].normal);
        EXPECT_EQ(st[i][0], tri->verts[i].texCoord.x);
        EXPECT_EQ(st[i][1], tri->verts[i].texCoord.y);
        EXPECT_EQ(255, tri->verts[i].color[2]);
        EXPECT_EQ(0, tri->verts[i].color[0]);
    }
    const int expectedIndexes[6] = {0, 1, 3, 1, 2, 3};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(expectedIndexes[i], tri->indexes[i]);
    }
    ExpectVec(vxVec3(0, -5, -10), model->Bounds()[0]);
    delete model;
}

TEST_F(ModelBeamSpriteTest, SpriteReusesItsSnapshotOnlyWhileCaching) {
    vxRenderModelSprite sprite;
    ent.shaderParms[8] = 2.0f;
    ent.shaderParms[9] = 2.0f;
    vxRenderModel* first = sprite.InstantiateDynamicModel(&ent, &view, nullptr);
    ent.shaderParms[9] = 6.0f;
    vxRenderModel* second = sprite.InstantiateDynamicModel(&ent, &view, first);
    // The same pointer comes back, but its vertices are rewritten: height 6 moves the first corner
    // to z = 3, where the first build had 1.
    EXPECT_EQ(first, second);
    ExpectVec(vxVec3(0, 1, 3), Geometry(second)->verts[0].position);

    r_useCachedDynamicModels.SetBool(false);
    // With caching off the model is built from the entity again; from here on just the returned
    // pointer may be used.
    vxRenderModel* third = sprite.InstantiateDynamicModel(&ent, &view, second);
    ASSERT_NE(nullptr, third);
    ExpectVec(vxVec3(0, 1, 3), Geometry(third)->verts[0].position);
    r_useCachedDynamicModels.SetBool(true);
    // Caching on and no view: the cached model goes and nothing comes back.
    EXPECT_EQ(nullptr, sprite.InstantiateDynamicModel(&ent, nullptr, third));
}

}  // namespace
