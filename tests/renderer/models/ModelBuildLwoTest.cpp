// The LightWave builder: axis swap, v flip, normal snapping, surface colours and maps, and
// point indexes checked.
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelScene.h"
#include "tests/renderer/models/ModelBuildLwoTestSupport.h"
#include "tests/renderer/models/ModelBuildTestSupport.h"

namespace {

// One triangle of surface "s" over points (1,2,3), (4,5,6), (7,8,9) with uv entries.
vxLwoSurface* OneTriangle(vxLwoObject& object, float nx = 0, float ny = 0, float nz = 1) {
    // The colour (1.0, 0.5, 0.0) is what a corner gets when no colour map covers it, as bytes 255,
    // 127, 0.
    vxLwoSurface* surface = AddLwoSurface(&object, "s", 1.0f, 0.5f, 0.0f);
    AddLwoPoint(&object, 1, 2, 3);
    AddLwoPoint(&object, 4, 5, 6);
    AddLwoPoint(&object, 7, 8, 9);
    // The default normal (0, 0, 1) lies along the stored z axis, which the builder turns into y.
    AddLwoPolygon(&object, surface, {0, 1, 2}, nx, ny, nz);
    return surface;
}

// Finds a vertex by its x, because the builder may order vertices as it likes and the axis swap
// leaves x alone. Gives null when nothing matches, so callers assert before they dereference. The
// exact float compare works because the x values are small whole numbers.
const vxDrawVert* VertexAt(const triSurf_t* tri, float x) {
    for (int i = 0; i < tri->numVerts; i++) {
        if (tri->verts[i].position.x == x) {
            return &tri->verts[i];
        }
    }
    return nullptr;
}

}  // namespace

TEST_F(ModelBuildFixture, LwoAxesColoursAndMaps) {
    vxLwoObject object;
    object.timeStamp = 31;
    OneTriangle(object);
    // Two entries of two floats: entry 0 is (0.25, 0.25) and entry 1 is (0.5, 0.5). The second
    // member of each reference below picks the entry.
    vxLwoVMap* uv = AddLwoVMap(&object, ID_TXUV, 2, {0.25f, 0.25f, 0.5f, 0.5f});
    vxLwoVMap* rgba = AddLwoVMap(&object, ID_RGBA, 4, {0, 0, 1, 1});
    object.layer->points[0].vmaps.Append(vxLwoVMapRef{uv, 0});
    object.layer->points[1].vmaps.Append(vxLwoVMapRef{uv, 0});
    object.layer->polygons[0].verts[1].vmaps.Append(vxLwoVMapRef{uv, 1});  // overrides the point's
    // Only corner 2 refers to the colour map, so it alone turns blue while the other two keep the
    // surface colour.
    object.layer->polygons[0].verts[2].vmaps.Append(vxLwoVMapRef{rgba, 0});
    ASSERT_TRUE(ConvertLWOToModelSurfaces(&model, &object));
    EXPECT_EQ(model.timestamp, 31);
    ASSERT_EQ(model.NumSurfaces(), 1);
    const triSurf_t* tri = Geometry(0);
    ASSERT_EQ(tri->numVerts, 3);
    const vxDrawVert* a = VertexAt(tri, 1.0f);
    const vxDrawVert* b = VertexAt(tri, 4.0f);
    const vxDrawVert* c = VertexAt(tri, 7.0f);
    ASSERT_TRUE(a && b && c);
    // Stored (1, 2, 3) comes out as (1, 3, 2), with y and z trading places.
    EXPECT_FLOAT_EQ(a->position.y, 3.0f);
    EXPECT_FLOAT_EQ(a->position.z, 2.0f);
    EXPECT_FLOAT_EQ(a->texCoord.x, 0.25f);
    // The v coordinate is flipped: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(a->texCoord.y, 0.75f);
    // Point 1 refers to entry 0, but the polygon's own reference to entry 1 wins, giving 0.5 and
    // not 0.25.
    EXPECT_FLOAT_EQ(b->texCoord.x, 0.5f);
    // 0.5 x 255 is 127.5, cut to 127. The surface has no alpha of its own, so 255 is expected.
    const uint8_t surfaceColor[4] = {255, 127, 0, 255};
    EXPECT_EQ(memcmp(a->color, surfaceColor, 4), 0);
    EXPECT_EQ(c->color[2], 255);
    EXPECT_EQ(c->color[0], 0);
    // Corners in polygon order.
    EXPECT_EQ(&tri->verts[tri->indexes[0]], a);
    EXPECT_FALSE(tri->deriveNormals);
}

TEST_F(ModelBuildFixture, LwoNormalsAreSwappedAndSnapped) {
    struct snapCase_t {
        vxVec3 stored;
        vxVec3 expected;
    };
    // Swapping comes before snapping. Stored (0.6, 1, 0.2) becomes (0.6, 0.2, 1), and a component
    // at 1 clears the others. A lone non-zero component grows to full length, as -0.3 does to -1.
    // With two components at full size, x wins over y. (0.6, 0, 0.8) meets neither condition and
    // passes unchanged.
    const snapCase_t cases[] = {
        {vxVec3(0, 0, 0.5f), vxVec3(0, 1, 0)},          {vxVec3(0.6f, 1, 0.2f), vxVec3(0, 0, 1)},
        {vxVec3(0.6f, 0.8f, 0), vxVec3(0.6f, 0, 0.8f)}, {vxVec3(-0.3f, 0, 0), vxVec3(-1, 0, 0)},
        {vxVec3(-1, 0.5f, 1), vxVec3(-1, 0, 0)},
    };
    for (const snapCase_t& c : cases) {
        model.PurgeModel();
        vxLwoObject object;
        OneTriangle(object, c.stored.x, c.stored.y, c.stored.z);
        // Drops the warnings of the previous case, so the one checked below must come from this
        // conversion.
        testCommon.Reset();
        ASSERT_TRUE(ConvertLWOToModelSurfaces(&model, &object));
        const vxVec3& n = Geometry(0)->verts[0].normal;
        EXPECT_FLOAT_EQ(n.x, c.expected.x);
        EXPECT_FLOAT_EQ(n.y, c.expected.y);
        EXPECT_FLOAT_EQ(n.z, c.expected.z);
        // The object has no uv map at all, which brings a warning but does not fail the build.
        EXPECT_TRUE(Warned("ConvertLWOToModelSurfaces: model 'models/test' has bad or missing uv data"));
    }
}

TEST_F(ModelBuildFixture, LwoPartialLoadKeepsEqualNormalsApart) {
    vxLwoObject object;
    vxLwoSurface* surface = OneTriangle(object);
    // The same three points in reverse with the same normal: normally both triangles share 3
    // vertices, whereas a partial load keeps all 2 x 3 = 6 corners apart.
    AddLwoPolygon(&object, surface, {2, 1, 0});
    ASSERT_TRUE(ConvertLWOToModelSurfaces(&model, &object));
    EXPECT_EQ(Geometry(0)->numVerts, 3);
    model.PurgeModel();
    model.partialLoad = true;
    ASSERT_TRUE(ConvertLWOToModelSurfaces(&model, &object));
    EXPECT_EQ(Geometry(0)->numVerts, 6);
    model.partialLoad = false;
}

TEST_F(ModelBuildFixture, LwoBrokenInput) {
    EXPECT_FALSE(ConvertLWOToModelSurfaces(&model, nullptr));
    {
        vxLwoObject noSurfaces;
        EXPECT_FALSE(ConvertLWOToModelSurfaces(&model, &noSurfaces));
        EXPECT_EQ(model.NumSurfaces(), 0);
    }
    {
        vxLwoObject noPoints;
        AddLwoSurface(&noPoints, "s", 0, 0, 0);
        EXPECT_FALSE(ConvertLWOToModelSurfaces(&model, &noPoints));
        EXPECT_TRUE(Warned("ConvertLWOToModelSurfaces: model 'models/test' has bad or missing vertex data"));
        // Unlike an object without surfaces, this one leaves a surface with null geometry behind,
        // which is why the model is purged before the next block.
        ASSERT_EQ(model.NumSurfaces(), 1);
        EXPECT_EQ(Geometry(0), nullptr);
        model.PurgeModel();
    }
    {
        vxLwoObject quad;
        vxLwoSurface* surface = OneTriangle(quad);
        AddLwoPoint(&quad, 0, 0, 0);
        // Point 3 exists, so the corner count alone is at fault. The quad is dropped with a
        // warning and the triangle still builds, leaving 3 indexes.
        AddLwoPolygon(&quad, surface, {0, 1, 2, 3});
        testCommon.Reset();
        ASSERT_TRUE(ConvertLWOToModelSurfaces(&model, &quad));
        EXPECT_TRUE(Warned("has too many verts for a poly! Make sure you triplet it down"));
        EXPECT_EQ(Geometry(0)->numIndexes, 3);
        model.PurgeModel();
    }
    {
        vxLwoObject badPoint;
        vxLwoSurface* surface = OneTriangle(badPoint);
        // Points run from 0 to 2, so index 3 is one past the end. Where a quad costs only itself,
        // a bad index fails the whole model.
        AddLwoPolygon(&badPoint, surface, {0, 1, 3});
        vxLwoVMap* uv = AddLwoVMap(&badPoint, ID_TXUV, 2, {0.5f, 0.5f});
        badPoint.layer->points[0].vmaps.Append(vxLwoVMapRef{uv, 9});  // past the map: ignored
        testCommon.Reset();
        EXPECT_FALSE(ConvertLWOToModelSurfaces(&model, &badPoint));
        EXPECT_TRUE(model.defaulted);
        EXPECT_TRUE(Warned("ConvertLWOToModelSurfaces: bad vertex index in LWO file models/test"));
    }
}
