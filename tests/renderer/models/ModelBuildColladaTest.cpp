// The Collada builder: nodes as units, instance material names, and node transforms applied
// to a copy of each mesh.
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelCollada.h"
#include "tests/renderer/models/ModelBuildTestSupport.h"

namespace {

// Assembles small Collada documents in memory, converts them into the fixture's model and checks
// the resulting surfaces. AddMesh supplies triangles and AddNode places them by mesh name,
// optionally with a material and a matrix; the converter then looks the meshes up by that name.
// Nodes are handled in the order added, which matters because the first one is treated differently
// from the rest. Here each position becomes one face corner, since Append returns the index that
// is stored.
ColladaMesh* AddMesh(ColladaParser& dae, const char* name, std::initializer_list<vxVec3> positions) {
    ColladaMesh* mesh = dae.NewMesh(name);
    for (const vxVec3& p : positions) {
        mesh->facePositionIndices.Append(mesh->positions.Append(p));
    }
    return mesh;
}

// Node keys whose chains come in this order, so the library's table order is the order added.
const char* const kNodeKeys[] = {"p", "a", "n", "l"};

ColladaNode* AddNode(ColladaParser& dae, const char* mesh, const char* material, const float* matrix = nullptr) {
    // The key is picked by the number of nodes so far, before the new one is added, so a parser
    // can take at most four nodes from this helper.
    ColladaNode* node = dae.NewNode(kNodeKeys[dae.nodeLibrary.Num()]);
    if (mesh) {
        ColladaGeometryInstance instance;
        instance.geometry = mesh;
        // A null material leaves the instance without names, which is how a test asks for the
        // default material.
        if (material) {
            instance.materials.Append(vxStr(material));
        }
        node->geometryInstances.Append(instance);
    }
    if (matrix) {
        ColladaTransform transform;
        transform.kind = TRANSFORM_MATRIX;
        memcpy(transform.values, matrix, sizeof(transform.values));
        node->transforms.Append(transform);
    }
    return node;
}

// The matrix is stored row by row, so the translation sits in the fourth column and the 10 at
// index 3 moves along x.
const float kMoveX10[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

TEST_F(ModelBuildFixture, ColladaMaterialNamesAndTranslations) {
    ColladaParser dae;
    dae.fileTime = 55;
    dae.NewMaterial("m1");
    dae.NewMaterial("m2");
    AddMesh(dae, "tri", {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0)});
    AddNode(dae, "tri", "wood_planks-material", kMoveX10);
    AddNode(dae, "tri", nullptr, kMoveX10);
    ASSERT_TRUE(ConvertDAEToModelSurfaces(&model, &dae));
    EXPECT_EQ(model.timestamp, 55);
    ASSERT_EQ(model.NumSurfaces(), 2);
    // The name loses its "-material" ending and its underscore becomes a slash:
    // "wood_planks-material" turns into "wood/planks".
    EXPECT_EQ(model.surfaces[0].material, decls.Get("wood/planks"));
    EXPECT_EQ(model.surfaces[1].material, decls.Get("_default"));
    // The first entry loses its translation; later ones keep it, applied once to the mesh as read.
    float minX0 = 1e9f, minX1 = 1e9f;
    for (int i = 0; i < Geometry(0)->numVerts; i++) {
        minX0 = std::min(minX0, Geometry(0)->verts[i].position.x);
    }
    for (int i = 0; i < Geometry(1)->numVerts; i++) {
        minX1 = std::min(minX1, Geometry(1)->verts[i].position.x);
    }
    EXPECT_FLOAT_EQ(minX0, 0.0f);
    EXPECT_FLOAT_EQ(minX1, 10.0f);
    // The mesh in the library keeps x = 1; moving it in place would have made it 11 and shifted
    // later uses twice.
    EXPECT_FLOAT_EQ((*dae.meshLibrary.Get("tri"))->positions[1].x, 1.0f);
}

TEST_F(ModelBuildFixture, ColladaMeshUsedByTwoNodesIsMovedOncePerNode) {
    ColladaParser dae;
    dae.NewMaterial("m1");
    AddMesh(dae, "tri", {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0)});
    // This node without a mesh takes the first place, whose translation is dropped, so both nodes
    // that follow keep their move by 10.
    AddNode(dae, nullptr, nullptr);
    AddNode(dae, "tri", "a", kMoveX10);
    AddNode(dae, "tri", "b", kMoveX10);
    ASSERT_TRUE(ConvertDAEToModelSurfaces(&model, &dae));
    ASSERT_EQ(model.NumSurfaces(), 2);
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        const triSurf_t* tri = Geometry(s);
        ASSERT_EQ(tri->numIndexes, 3);
        // The corners come out in reverse order. A move that piled up from node to node would give
        // 20 for the second surface instead of 10.
        EXPECT_FLOAT_EQ(tri->verts[tri->indexes[0]].position.x, 10.0f);  // corner 2 first: (0, 1, 0)
        EXPECT_FLOAT_EQ(tri->verts[tri->indexes[0]].position.y, 1.0f);
        EXPECT_FLOAT_EQ(tri->verts[tri->indexes[1]].position.x, 11.0f);
    }
}

TEST_F(ModelBuildFixture, ColladaProjectiveRowAndNormals) {
    ColladaParser dae;
    dae.NewMaterial("m1");
    ColladaMesh* mesh = AddMesh(dae, "tri", {vxVec3(2, 4, 6), vxVec3(2, 0, 0), vxVec3(0, 2, 0)});
    for (int i = 0; i < 3; i++) {
        mesh->normals.Append(vxVec3(0, 0, 3));
        mesh->colors.Append(0x11223344u);
    }
    // The last row makes w = 2, and positions are divided by it: (2, 4, 6) becomes (1, 2, 3).
    const float halve[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
    AddNode(dae, "tri", "m", halve);
    ASSERT_TRUE(ConvertDAEToModelSurfaces(&model, &dae));
    const triSurf_t* tri = Geometry(0);
    const vxDrawVert& last = tri->verts[tri->indexes[2]];  // corner 0
    EXPECT_FLOAT_EQ(last.position.x, 1.0f);
    EXPECT_FLOAT_EQ(last.position.z, 3.0f);
    // The source normal has length 3 and must come out with length 1.
    EXPECT_FLOAT_EQ(last.normal.z, 1.0f);
    // The mesh brings its own normals, so they must not be computed from the triangles.
    EXPECT_FALSE(tri->deriveNormals);
    uint32_t color;
    memcpy(&color, last.color, 4);
    EXPECT_EQ(color, 0x11223344u);
}

TEST_F(ModelBuildFixture, ColladaUnitsWithoutMeshesOrMissingMeshes) {
    ColladaParser empty;
    EXPECT_FALSE(ConvertDAEToModelSurfaces(&model, &empty));
    EXPECT_FALSE(ConvertDAEToModelSurfaces(&model, nullptr));

    // With merging off, the two nodes that share material "m" stay separate surfaces and can be
    // counted.
    r_mergeModelSurfaces.SetBool(false);
    ColladaParser dae;
    dae.NewMaterial("m1");
    AddMesh(dae, "tri", {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0)});
    AddNode(dae, "tri", "m");
    AddNode(dae, nullptr, nullptr);
    AddNode(dae, "tri", "m");
    AddNode(dae, "missing", "m");
    ASSERT_TRUE(ConvertDAEToModelSurfaces(&model, &dae));
    // Four nodes give three surfaces: the one without a mesh adds none, while the one naming an
    // unknown mesh adds a surface with null geometry.
    ASSERT_EQ(model.NumSurfaces(), 3);
    EXPECT_EQ(Geometry(0)->numIndexes, 3);
    EXPECT_EQ(Geometry(1)->numIndexes, 3);
    EXPECT_EQ(Geometry(2), nullptr);

    // Corner counts beyond the arrays the mesh holds.
    model.PurgeModel();
    testCommon.Reset();
    // The corner list grows to six with the indices 3, 4 and 5, but the mesh has just positions 0
    // to 2. The conversion must fail and mark the model as defaulted instead of reading past them.
    for (int i = 0; i < 3; i++) {
        (*dae.meshLibrary.Get("tri"))->facePositionIndices.Append(3 + i);
    }
    EXPECT_FALSE(ConvertDAEToModelSurfaces(&model, &dae));
    EXPECT_TRUE(model.defaulted);
    EXPECT_TRUE(Warned("ConvertDAEToModelSurfaces: bad vertex index in DAE file models/test"));
}
