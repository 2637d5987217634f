// Collision models made from render models: an OBJ file read by the engine's OBJ reader and
// handed out by the render model manager becomes a model of its triangles, which traces hit;
// surfaces that do not collide, or that the "collision" surfaces displace, are left out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "renderer/models/ModelObj.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// The render model the static model makes of an OBJ text: a surface per object, each triangle's
// corners in the reverse of the file's order, as the engine's OBJ conversion lays them out.
vxModelDouble* ModelFromObjText(const char* name, const std::string& text) {
    vxObjModel* obj = ParseOBJ(name, text.c_str(), static_cast<int>(text.size()));
    if (!obj) {
        return nullptr;
    }
    vxModelDouble* model = new vxModelDouble;
    model->name = name;
    for (int i = 0; i < obj->objects.Num(); i++) {
        const vxObjObject* object = obj->objects[i];
        const int numCorners = object->indexes.Num() / 3 * 3;
        triSurf_t* tri = R_AllocStaticTriSurf();
        R_AllocStaticTriSurfVerts(tri, object->vertexes.Num());
        R_AllocStaticTriSurfIndexes(tri, numCorners);
        tri->numVerts = object->vertexes.Num();
        for (int v = 0; v < tri->numVerts; v++) {
            tri->verts[v] = vxDrawVert();
            tri->verts[v].position = object->vertexes[v];
        }
        tri->numIndexes = numCorners;
        for (int c = 0; c < numCorners; c += 3) {
            for (int k = 0; k < 3; k++) {
                tri->indexes[c + k] = object->indexes[c + 2 - k];
            }
        }
        model->surfaces.push_back({i, testMaterials.FindMaterial(object->material.c_str(), true), tri});
    }
    delete obj;
    return model;
}

std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/collision/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RenderModelTest : public ::testing::Test, public vxCollisionTest {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        // A world far off, so that it is model 0 and the models made here come after it.
        auto map = ParseMapText("render_models",
                                MapText({Entity("\"classname\" \"worldspawn\"",
                                                BoxBrush(vxVec3(1000, 1000, 1000), vxVec3(1010, 1010, 1010)))}));
        ASSERT_TRUE(map);
        collisionModelManager->LoadMap(map.get());
    }
    void TearDown() override {
        for (auto& entry : testRenderModels.models) {
            delete entry.second;
        }
        testRenderModels.models.clear();
        testRenderModels.asked.clear();
        R_ShutdownTriSurfData();
    }
    void Serve(const char* name, const std::string& text) {
        vxModelDouble* model = ModelFromObjText(name, text);
        ASSERT_NE(model, nullptr) << name;
        testRenderModels.AddModel(model);
    }
    vxTraceResult Trace(const vxVec3& start, const vxVec3& end, const vxTraceModel* trm, vxCollisionModelHandle model) {
        vxTraceResult tr;
        collisionModelManager->Translation(&tr, start, end, trm, mat3Identity, CM_CONTENTS_SOLID, model, zeroVec3,
                                           mat3Identity);
        return tr;
    }
};

TEST_F(RenderModelTest, AnObjBecomesAModelWhoseTrianglesTracesHit) {
    Serve("models/box.obj", ReadFixture("models/box.obj"));
    testCommon.Reset();
    const vxCollisionModelHandle handle = collisionModelManager->LoadModel("models/box.obj", false);
    ASSERT_GT(handle, 0);
    EXPECT_NE(testCommon.printed.find("loaded collision model models/box.obj\n"), std::string::npos)
        << testCommon.printed;
    // The same name is the same model.
    EXPECT_EQ(collisionModelManager->LoadModel("models/box.obj", false), handle);
    vxBounds bounds;
    ASSERT_TRUE(collisionModelManager->GetModelBounds(handle, bounds));
    EXPECT_EQ(bounds, vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 32)));

    // A point dropped on the top face, a box pushed against a side, and the veil passed through;
    // each stops the clip epsilon short of the face it meets.
    const float epsilon = CM_CLIP_EPSILON;
    const vxTraceResult onTop = Trace(vxVec3(0, 0, 100), vxVec3(0, 0, -100), nullptr, handle);
    EXPECT_NEAR(onTop.fraction, (68.0f - epsilon) / 200.0f, 1e-4f);
    EXPECT_NEAR(onTop.endpos.z, 32.0f + epsilon, 0.01f);
    EXPECT_NEAR(onTop.c.normal.z, 1.0f, 1e-4f);
    const vxTraceModel box = BoxTrm(vxVec3(-8, -8, 0), vxVec3(8, 8, 16));
    const vxTraceResult side = Trace(vxVec3(-100, 0, 8), vxVec3(100, 0, 8), &box, handle);
    EXPECT_NEAR(side.fraction, (76.0f - epsilon) / 200.0f, 1e-4f);
    EXPECT_NEAR(side.c.normal.x, -1.0f, 1e-4f);
    const vxTraceResult veil = Trace(vxVec3(40, 0, 8), vxVec3(90, 0, 8), nullptr, handle);
    EXPECT_EQ(veil.fraction, 1.0f);
}

// Once a surface is marked "collision", it alone collides: the solid wall in front of it, facing
// the trace too, is passed through.
TEST_F(RenderModelTest, CollisionSurfacesDisplaceTheOthers) {
    const std::string text =
        "o wall\nv 0 -16 0\nv 0 16 0\nv 0 16 32\nv 0 -16 32\nusemtl textures/solid\nf 1 3 2\nf 1 4 3\n"
        "o clip\nv 64 -16 0\nv 64 16 0\nv 64 16 32\nv 64 -16 32\nusemtl textures/collision\nf 1 3 2\nf 1 4 3\n";
    Serve("models/clipped.obj", text);
    const vxCollisionModelHandle handle = collisionModelManager->LoadModel("models/clipped.obj", false);
    ASSERT_GT(handle, 0);
    const vxTraceResult tr = Trace(vxVec3(-50, 0, 8), vxVec3(100, 0, 8), nullptr, handle);
    EXPECT_NEAR(tr.endpos.x, 64.0f - CM_CLIP_EPSILON, 0.01f);
}

// Only the static model formats make collision models; an MD5 mesh is one only as "md5meshs".
TEST_F(RenderModelTest, OtherFilesGiveNoModel) {
    Serve("models/box.md5mesh", ReadFixture("models/box.obj"));
    EXPECT_EQ(collisionModelManager->LoadModel("models/box.md5mesh", false), 0);
    EXPECT_TRUE(testRenderModels.asked.empty());
    EXPECT_EQ(collisionModelManager->LoadModel("models/missing.obj", false), 0);
    // A precache never builds one.
    EXPECT_EQ(collisionModelManager->LoadModel("models/box.obj", true), 0);
    EXPECT_EQ(testRenderModels.asked, std::vector<std::string>{"models/missing.obj"});
}

}  // namespace
