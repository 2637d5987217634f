// LightWave objects turned into ASE scenes.
#include <gtest/gtest.h>

#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelScene.h"
#include "tests/renderer/models/ModelBuildLwoTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Searches the collected warnings for a fragment, so a test need not spell out the full message.
// Warnings pile up until testCommon is reset, so each test resets before it converts.
bool Warned(const char* part) {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(ModelLwoToAse, SurfacesBecomeObjectsWithTheirOwnTriangles) {
    vxLwoObject object;
    object.timeStamp = 77;
    vxLwoSurface* red = AddLwoSurface(&object, "textures/red", 1.0f, 0.5f, 0.0f);
    vxLwoSurface* blue = AddLwoSurface(&object, "textures/blue", 0.0f, 0.0f, 1.5f);
    AddLwoPoint(&object, 1, 2, 3);
    AddLwoPoint(&object, 4, 5, 6);
    AddLwoPoint(&object, 7, 8, 9);
    AddLwoPoint(&object, 0, 0, 0);
    // The two uv maps end up in one list of texture vertices: this map's two entries take 0 and 1,
    // and the single entry of uv2 takes 2.
    vxLwoVMap* uv = AddLwoVMap(&object, ID_TXUV, 2, {0.25f, 0.8f, 1.0f, 1.0f});
    vxLwoVMap* uv2 = AddLwoVMap(&object, ID_TXUV, 2, {0.5f, 0.5f});
    vxLwoVMap* rgba = AddLwoVMap(&object, ID_RGBA, 4, {0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f});
    // Point 0 refers to the second entry of both maps. Corner 0 of the first polygon overrides
    // these below.
    object.layer->points[0].vmaps.Append(vxLwoVMapRef{uv, 1});
    object.layer->points[0].vmaps.Append(vxLwoVMapRef{rgba, 1});
    // The reference points into the layer's polygon list, so it is used up before the next polygon
    // is added, since an append could move the elements.
    vxLwoPolygon& first = AddLwoPolygon(&object, red, {0, 1, 2}, 0, 0, 0.5f);
    first.verts[0].vmaps.Append(vxLwoVMapRef{uv2, 0});
    first.verts[0].vmaps.Append(vxLwoVMapRef{rgba, 0});
    AddLwoPolygon(&object, blue, {2, 1, 0});
    AddLwoPolygon(&object, red, {0, 1, 2, 3});  // a quad: skipped
    AddLwoPolygon(&object, red, {0, 1, 9});     // a point that does not exist: skipped

    testCommon.Reset();
    vxAseModel* model = ConvertLWOToASE("models/m.lwo", &object, "models/m.lwo");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->timeStamp, 77);
    ASSERT_EQ(model->materials.Num(), 2);
    ASSERT_EQ(model->objects.Num(), 2);
    EXPECT_STREQ(model->materials[1]->bitmap, "textures/blue");
    EXPECT_FLOAT_EQ(model->materials[0]->uTiling, 1.0f);
    EXPECT_TRUE(Warned("too many verts for a poly"));
    EXPECT_TRUE(Warned("bad vertex index"));

    const vxAseMesh& redMesh = model->objects[0]->mesh;
    EXPECT_EQ(model->objects[1]->materialRef, 1);
    // The mesh takes all the layer's points, including point 3, which only the skipped quad uses.
    ASSERT_EQ(redMesh.numVertexes, 4);
    EXPECT_FLOAT_EQ(redMesh.vertexes[0].y, 3.0f);
    EXPECT_FLOAT_EQ(redMesh.vertexes[0].z, 2.0f);
    ASSERT_EQ(redMesh.numTVertexes, 3);
    EXPECT_FLOAT_EQ(redMesh.tVertexes[0].y, 1.0f - 0.8f);
    EXPECT_FLOAT_EQ(redMesh.tVertexes[2].x, 0.5f);
    // The converter writes each map's starting position back into the source object: uv2 follows
    // two entries, so its base is 2.
    EXPECT_EQ(uv2->converterBase, 2);
    // Of the three red polygons only the first survives; the quad and the one with point 9 are
    // left out without failing the conversion.
    ASSERT_EQ(redMesh.numFaces, 1);
    EXPECT_EQ(redMesh.numTVFaces, 1);
    const vxAseFace& face = redMesh.faces[0];
    // The normal's z of 0.5 moves to y and keeps its length; here it is not snapped to 1.
    EXPECT_FLOAT_EQ(face.vertexNormal[0].y, 0.5f);
    EXPECT_FLOAT_EQ(face.faceNormal.y, 0.5f);
    // Corner 0: the polygon vertex's references override the point's.
    EXPECT_EQ(face.tVertexIndex[0], 2);
    // Entry 0 of the colour map is (0, 1, 0, 0.5), so green is 255 and alpha is 0.5 x 255 cut to
    // 127. The point's own entry would have given 255 for alpha.
    EXPECT_EQ(face.vertexColor[0][1], 255);
    EXPECT_EQ(face.vertexColor[0][3], 127);
    // Corner 1: the surface colour.
    const uint8_t expected[4] = {255, 127, 0, 255};
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(face.vertexColor[1][c], expected[c]);
    }
    // Point 1 has no uv reference, so its corner falls back to texture vertex 0.
    EXPECT_EQ(face.tVertexIndex[1], 0);
    // A component above 1 saturates instead of wrapping.
    EXPECT_EQ(model->objects[1]->mesh.faces[0].vertexColor[0][2], 255);
    // The blue polygon was given as 2, 1, 0, and its corner order is kept.
    EXPECT_EQ(model->objects[1]->mesh.faces[0].vertexIndex[0], 2);
    FreeAseModel(model);
    testCommon.Reset();
}

TEST(ModelLwoToAse, MissingDataGivesWarningsAndPlaceholders) {
    EXPECT_EQ(ConvertLWOToASE("m", nullptr, "m.lwo"), nullptr);
    vxLwoObject object;
    AddLwoSurface(&object, "s", 0, 0, 0);
    testCommon.Reset();
    // The two names differ on purpose: the vertex warning quotes the first argument and the uv
    // warning the last.
    vxAseModel* model = ConvertLWOToASE("models/name", &object, "models/file.lwo");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(Warned("ConvertLWOToASE: model 'models/name' has bad or missing vertex data"));
    EXPECT_TRUE(Warned("ConvertLWOToASE: model 'models/file.lwo' has bad or missing uv data"));
    const vxAseMesh& mesh = model->objects[0]->mesh;
    EXPECT_EQ(mesh.numVertexes, 0);
    // One texture vertex at the origin is made even without uv data, so that the fallback index 0
    // has something to name.
    ASSERT_EQ(mesh.numTVertexes, 1);
    EXPECT_FLOAT_EQ(mesh.tVertexes[0].x, 0.0f);
    EXPECT_EQ(mesh.numFaces, 0);
    FreeAseModel(model);
    testCommon.Reset();
}
