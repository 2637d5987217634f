// The md5 and MD3 render models as the model manager and the render world use them: loading by
// name through the file system, joint queries, bounds and per-entity instantiation.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelMD3.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Serves the committed model fixtures by their game paths.
class vxModelFiles : public vxFileSystemDouble {
public:
    // Keyed by the exact path string a caller passes to ReadFile, with the raw bytes as the value.
    // A path without an entry reads as a missing file.
    std::map<std::string, std::string> files;

    // Either out pointer may be null, so a caller can ask for the length or the timestamp alone. A
    // missing path gives -1 for both; a present one gives timestamp 7, which the tests look for in
    // the loaded model.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (timestamp) {
            *timestamp = it == files.end() ? -1 : 7;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (it == files.end()) {
            return -1;
        }
        if (buffer) {
            // One byte more than the file holds, for a terminator, so text can be read as a C
            // string. The returned length leaves that byte out.
            char* copy = new char[it->second.size() + 1];
            std::memcpy(copy, it->second.data(), it->second.size());
            copy[it->second.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    // Pairs with the new char[] in ReadFile, so a buffer from there has to come back here and not
    // go to plain delete.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// Binary mode keeps the md3 bytes and the length unchanged on platforms that translate line ends.
// A file that cannot be opened yields an empty string, not an error, so the failure shows up later
// as a model that does not load.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/models/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RenderModelMDTest : public testing::Test {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        testCommon.Reset();
        files.files["models/chain.md5mesh"] = Fixture("md5/chain.md5mesh");
        files.files["models/tri.md3"] = Fixture("md3/tri.md3");
        // A zeroed entity has null joints, no custom shader and shader parameters of 0; the tests
        // set just the fields they need on top of that.
        std::memset(&ent, 0, sizeof(ent));
        savedDefaultMaterial = tr.defaultMaterial;
        tr.defaultMaterial = &defaultMaterial;
    }
    void TearDown() override {
        tr.defaultMaterial = savedDefaultMaterial;
        R_ShutdownTriSurfData();
    }

    vxModelFiles files;
    vxModelMaterialsDouble decls;
    // Declared after the doubles they point at, so these two are destroyed first, while files and
    // decls still exist.
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &decls};
    renderEntity_t ent;
    vxMaterial defaultMaterial;
    const vxMaterial* savedDefaultMaterial = nullptr;
};

TEST_F(RenderModelMDTest, Md5ModelAnswersJointQueriesAndBindBounds) {
    vxRenderModelMD5 model;
    model.InitFromFile("models/chain.md5mesh");
    EXPECT_FALSE(model.IsDefaultModel());
    EXPECT_EQ(DM_CACHED, model.IsDynamicModel());
    EXPECT_EQ(7, model.Timestamp());
    ASSERT_EQ(2, model.NumJoints());
    // The parent is a pointer into the model's own joint array, not an index.
    EXPECT_EQ(&model.GetJoints()[0], model.GetJoints()[1].parent);
    // The lookup ignores case: "ARM" finds the joint stored as "arm".
    EXPECT_EQ(1, model.GetJointHandle("ARM"));
    EXPECT_EQ(INVALID_JOINT, model.GetJointHandle("leg"));
    // Both ends of the range are covered: -1 lies below the first joint, and 2 equals the joint
    // count, one past the last.
    EXPECT_STREQ("<invalid joint>", model.GetJointName(-1));
    EXPECT_STREQ("<invalid joint>", model.GetJointName(2));
    EXPECT_STREQ("arm", model.GetJointName(1));
    // Without an entity the box comes from the bind pose. The skinned vertices are (1,0,0),
    // (0,0,4) and (0,0,9), which gives the corners (0,0,0) and (1,0,9).
    const vxBounds bounds = model.Bounds(nullptr);
    EXPECT_TRUE(bounds[0].Compare(vxVec3(0.0f, 0.0f, 0.0f), 1e-5f));
    EXPECT_TRUE(bounds[1].Compare(vxVec3(1.0f, 0.0f, 9.0f), 1e-5f));
    // With an entity, the entity's own box is the answer and the mesh is not measured.
    ent.bounds = vxBounds(vxVec3(-5.0f, -5.0f, -5.0f), vxVec3(5.0f, 5.0f, 5.0f));
    EXPECT_TRUE(model.Bounds(&ent)[1].Compare(vxVec3(5.0f, 5.0f, 5.0f)));
}

TEST_F(RenderModelMDTest, Md5InstantiationNeedsTheModelsJoints) {
    vxRenderModelMD5 model;
    model.InitFromFile("models/chain.md5mesh");
    EXPECT_EQ(nullptr, model.InstantiateDynamicModel(&ent, nullptr, nullptr));
    EXPECT_NE(std::string::npos, testCommon.printed.find("NULL joints on renderEntity for 'models/chain.md5mesh'"));
    vxJointMat joints[2];
    // Valid identity matrices, so the next refusal is due to the joint count (1 against the
    // model's 2) and not to the contents.
    joints[0].SetRotation(vxMat3(vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)));
    joints[0].SetTranslation(vxVec3(0, 0, 0));
    joints[1] = joints[0];
    ent.joints = joints;
    ent.numJoints = 1;
    EXPECT_EQ(nullptr, model.InstantiateDynamicModel(&ent, nullptr, nullptr));
    EXPECT_NE(std::string::npos, testCommon.printed.find("different number of joints than model"));
    ent.numJoints = 2;
    vxMD5MeshText bind;
    const std::string text = Fixture("md5/chain.md5mesh");
    ASSERT_TRUE(ParseMD5MeshText(text.c_str(), static_cast<int>(text.size()), "chain", bind));
    // Points into bind, which therefore has to stay alive for the rest of the test.
    ent.joints = &bind.bindMatrices[0];
    vxRenderModel* snapshot = model.InstantiateDynamicModel(&ent, nullptr, nullptr);
    ASSERT_NE(nullptr, snapshot);
    EXPECT_STREQ("_MD5_Snapshot_", snapshot->Name());
    ASSERT_EQ(1, snapshot->NumSurfaces());
    EXPECT_EQ(0, snapshot->Surface(0)->identifier);
    // The mesh remembers which surface of the snapshot it fills, and the later calls rely on that
    // index to find it again.
    EXPECT_EQ(0, model.meshes[0]->surfaceIndex);
    EXPECT_EQ(model.meshes[0]->material, snapshot->Surface(0)->material);
    triSurf_t* tri = snapshot->Surface(0)->geometry;
    ASSERT_NE(nullptr, tri);
    EXPECT_TRUE(tri->verts[1].position.Compare(vxVec3(0.0f, 0.0f, 4.0f), 1e-5f));
    EXPECT_TRUE(tri->verts[2].position.Compare(vxVec3(0.0f, 0.0f, 9.0f), 1e-5f));
    EXPECT_TRUE(snapshot->Bounds()[1].Compare(vxVec3(1.0f, 0.0f, 9.0f), 1e-5f));

    // The cached snapshot comes back with the same geometry, skinned again.
    ent.shaderParms[8] = 2.0f;
    EXPECT_EQ(snapshot, model.InstantiateDynamicModel(&ent, nullptr, snapshot));
    EXPECT_EQ(tri, snapshot->Surface(0)->geometry);
    // Parameter 8 scales the skinned result: z goes from 9 to 18. The first call ran with the
    // parameter at 0 and gave the unscaled 9, so 0 does not collapse the model.
    EXPECT_TRUE(tri->verts[2].position.Compare(vxVec3(0.0f, 0.0f, 18.0f), 1e-5f));

    // A custom material hides a mesh whose own material deforms; the surface goes.
    vxMaterial* deforming = decls.Material("models/chain");
    deforming->deform = DEFORM_SPRITE;
    ent.customShader = decls.Material("custom");
    EXPECT_EQ(snapshot, model.InstantiateDynamicModel(&ent, nullptr, snapshot));
    EXPECT_EQ(0, snapshot->NumSurfaces());
    // The index goes back to -1 together with the removed surface; a stale 0 would point at a
    // surface that no longer exists.
    EXPECT_EQ(-1, model.meshes[0]->surfaceIndex);
    // Without it the surface is added again.
    ent.customShader = nullptr;
    EXPECT_EQ(snapshot, model.InstantiateDynamicModel(&ent, nullptr, snapshot));
    EXPECT_EQ(1, snapshot->NumSurfaces());
    // Deleted inside the test body, hence before TearDown calls R_ShutdownTriSurfData.
    delete snapshot;
}

TEST_F(RenderModelMDTest, WritersStoreTheirTextBelowTheSavePath) {
    vxModelFilesDouble saved;
    // Replaces the fixture's file system for this test, so what the writers store can be looked up
    // in saved.written by path.
    vxScopedGlobal<vxFileSystem> savedSwap{fileSystem, &saved};
    vxMd5ConvertMesh mesh;
    vxMd5MeshWriter::Write(mesh, "converted/empty.md5mesh");
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    EXPECT_EQ(std::string(text.c_str()), saved.written["converted/empty.md5mesh"]);
    vxMd5ConvertAnim anim;
    vxMd5AnimWriter::Write(anim, "converted/idle.md5anim");
    // Position 0 makes this a prefix check. Had nothing been stored, the map would give an empty
    // string and find would return npos.
    EXPECT_EQ(0u, saved.written["converted/idle.md5anim"].find("MD5Version 10\ncommandline \"\"\n\nnumFrames 0\n"));
}

// Covers two ways to fail: a path the file system does not know, and a file whose text the parser
// refuses for its version.
TEST_F(RenderModelMDTest, MissingOrBrokenFilesGiveTheDefaultModel) {
    files.files["models/bad.md5mesh"] = "MD5Version 6";
    for (const char* name : {"models/missing.md5mesh", "models/bad.md5mesh"}) {
        // Cleared for each name; otherwise a warning from the first file would satisfy the check
        // for the second.
        testCommon.Reset();
        vxRenderModelMD5 model;
        model.InitFromFile(name);
        EXPECT_TRUE(model.IsDefaultModel()) << name;
        EXPECT_TRUE(model.IsLoaded()) << name;
        EXPECT_EQ(0, model.NumJoints()) << name;
        EXPECT_FALSE(testCommon.warnings.empty()) << name;
    }
    vxRenderModelMD3 md3;
    md3.InitFromFile("models/missing.md3");
    EXPECT_TRUE(md3.IsDefaultModel());
    // The MD3 default model has nothing to instantiate and answers null, so callers have to check
    // the result.
    EXPECT_EQ(nullptr, md3.InstantiateDynamicModel(&ent, nullptr, nullptr));
}

TEST_F(RenderModelMDTest, Md3InstantiationBlendsTheEntitysFrames) {
    vxRenderModelMD3 model;
    model.InitFromFile("models/tri.md3");
    ASSERT_FALSE(model.IsDefaultModel());
    EXPECT_EQ(DM_CACHED, model.IsDynamicModel());
    EXPECT_TRUE(model.Bounds(nullptr)[1].Compare(vxVec3(10.0f, 10.0f, 10.0f)));
    // For an MD3 model, parameters 8 and 9 choose two frames and 10 is the blend between them,
    // here halfway. The md5 model reads the same parameter 8 as a scale.
    ent.shaderParms[8] = 1.0f;
    ent.shaderParms[9] = 0.0f;
    ent.shaderParms[10] = 0.5f;
    // The box now depends on the frames the entity selects and is smaller than the (10,10,10)
    // corner reported without an entity.
    EXPECT_TRUE(model.Bounds(&ent)[1].Compare(vxVec3(2.0f, 2.0f, 1.0f)));
    vxRenderModel* instance = model.InstantiateDynamicModel(&ent, nullptr, nullptr);
    ASSERT_NE(nullptr, instance);
    ASSERT_EQ(1, instance->NumSurfaces());
    const triSurf_t* tri = instance->Surface(0)->geometry;
    ASSERT_EQ(3, tri->numVerts);
    EXPECT_TRUE(tri->verts[0].position.Compare(vxVec3(1.5f, -0.5f, -0.25f), 1e-6f));
    EXPECT_EQ(2, tri->indexes[2]);
    EXPECT_EQ(1.0f, tri->verts[2].texCoord.y);
    delete instance;
}

}  // namespace
