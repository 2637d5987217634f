// The shared welding and corner matching, through the OBJ, ASE and Maya ASCII builders.
#include <cmath>
#include <cstring>

#include "core/lib/Heap.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelObj.h"
#include "renderer/models/ModelScene.h"
#include "tests/renderer/models/ModelBuildTestSupport.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// The object is allocated here and handed to obj.objects. The caller uses the returned pointer
// only to fill the object in and doesn't delete it.
vxObjObject* AddObjObject(vxObjModel& obj, const char* material) {
    vxObjObject* object = new vxObjObject;
    object->material = material;
    obj.objects.Append(object);
    return object;
}

// Appends one entry to each of the four lists, so they stay parallel and corner i owns position i.
// The index is the list's length before the append: the first corner gets 0, the second 1. The
// input therefore never shares a vertex, and sharing in the built surface comes from the welding
// alone. The default zero normal stands for a file that gives no normals.
void AddObjCorner(vxObjObject* object, const vxVec3& p, const vxVec2& st = vxVec2(0, 0),
                  const vxVec3& n = vxVec3(0, 0, 0)) {
    object->vertexes.Append(p);
    object->texcoords.Append(st);
    object->normals.Append(n);
    object->indexes.Append(object->indexes.Num());
}

// Every index names a vertex, and no two vertices could have been one.
void ExpectWelded(const triSurf_t* tri, float slop, float texSlop) {
    // A failed ASSERT in a void helper returns from the helper only; the calling test carries on
    // after it.
    ASSERT_NE(tri, nullptr);
    for (int i = 0; i < tri->numIndexes; i++) {
        ASSERT_GE(tri->indexes[i], 0);
        ASSERT_LT(tri->indexes[i], tri->numVerts);
    }
    // Each unordered pair is compared once, so the cost grows with the square of the vertex count:
    // 576 vertices make 165,600 pairs. Keep the surfaces passed in small.
    for (int a = 0; a < tri->numVerts; a++) {
        for (int b = a + 1; b < tri->numVerts; b++) {
            const vxDrawVert& va = tri->verts[a];
            const vxDrawVert& vb = tri->verts[b];
            // The slop is applied to each axis separately and includes the limit, so this is a box
            // test and not a distance test.
            const bool samePlace = std::fabs(va.position.x - vb.position.x) <= slop &&
                                   std::fabs(va.position.y - vb.position.y) <= slop &&
                                   std::fabs(va.position.z - vb.position.z) <= slop;
            const bool sameTex = std::fabs(va.texCoord.x - vb.texCoord.x) <= texSlop &&
                                 std::fabs(va.texCoord.y - vb.texCoord.y) <= texSlop;
            // A pair is an error only if place, texture coordinates and all four colour bytes
            // agree. Normals are not compared, so the check suits surfaces whose normals are
            // derived; with normals from the file, two vertices at one place can be correct.
            EXPECT_FALSE(samePlace && sameTex && memcmp(va.color, vb.color, 4) == 0)
                << "vertices " << a << " and " << b << " lie within the slop";
        }
    }
}

// Builds an object from raw cleared memory, with no constructor run, so the counts, pointers and
// flags not set here start at zero: no texture coordinates, no texture faces, no vertex colours.
// faceIndexes must hold three entries per face, because the face count is its size divided by
// three.
vxAseObject* AddAseObject(vxAseModel& ase, int materialRef, std::initializer_list<vxVec3> positions,
                          std::initializer_list<int> faceIndexes) {
    vxAseObject* object = static_cast<vxAseObject*>(Mem_ClearedAlloc(sizeof(vxAseObject)));
    object->materialRef = materialRef;
    vxAseMesh& mesh = object->mesh;
    mesh.numVertexes = static_cast<int>(positions.size());
    // The extra element keeps the allocation above zero bytes when the list is empty, as in
    // EmptyObjectStillGetsItsSurface.
    mesh.vertexes = static_cast<vxVec3*>(Mem_Alloc(static_cast<int>(sizeof(vxVec3) * (positions.size() + 1))));
    int i = 0;
    for (const vxVec3& p : positions) {
        mesh.vertexes[i++] = p;
    }
    mesh.numFaces = static_cast<int>(faceIndexes.size() / 3);
    mesh.faces = static_cast<vxAseFace*>(Mem_ClearedAlloc(static_cast<int>(sizeof(vxAseFace) * (mesh.numFaces + 1))));
    i = 0;
    for (int index : faceIndexes) {
        // Spreads the flat list over the faces: entry 4 lands in face 1, corner 1.
        mesh.faces[i / 3].vertexIndex[i % 3] = index;
        i++;
    }
    ase.objects.Append(object);
    return object;
}

// Fills only the coordinate array. The faces' tVertexIndex entries stay 0 and numTVFaces stays 0,
// and the builder ignores texture indexes until the caller sets numTVFaces. The list should not be
// empty, as no spare element is allocated here.
void AddAseTexCoords(vxAseObject* object, std::initializer_list<vxVec2> texCoords) {
    vxAseMesh& mesh = object->mesh;
    mesh.numTVertexes = static_cast<int>(texCoords.size());
    mesh.tVertexes = static_cast<vxVec2*>(Mem_Alloc(static_cast<int>(sizeof(vxVec2) * texCoords.size())));
    int i = 0;
    for (const vxVec2& st : texCoords) {
        mesh.tVertexes[i++] = st;
    }
}

// A material's place in ase.materials is the number that an object's materialRef names, so the
// order of these calls matters.
vxAseMaterial* AddAseMaterial(vxAseModel& ase, const char* name) {
    vxAseMaterial* material = static_cast<vxAseMaterial*>(Mem_ClearedAlloc(sizeof(vxAseMaterial)));
    vxStr::Copynz(material->bitmap, name, sizeof(material->bitmap));
    // The builder multiplies the texture coordinates by the tiling. Left at the cleared value of
    // 0, it would collapse them to a single value.
    material->uTiling = 1.0f;
    material->vTiling = 1.0f;
    ase.materials.Append(material);
    return material;
}

// The corners lie a whole unit apart, far beyond the slop, so they never weld with one another;
// shared vertices come only from repeated use of the same corner.
const vxVec3 kTri[3] = {vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 1, 0)};

}  // namespace

// ---- welding ----

TEST_F(ModelBuildFixture, WeldingInvariantsOnAJitteredSoup) {
    // A grid of quads written as separate triangles, each corner nudged within the slop.
    vxObjModel obj;
    vxObjObject* object = AddObjObject(obj, "m");
    const int side = 12;
    int triangles = 0;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            // The remainder runs from 0 to 4, so the nudge is 0 to 0.004, below the slop of 0.01.
            // For x = 1, y = 0 it is 7 % 5 = 2, which gives 0.002.
            const float jitter = ((x * 7 + y * 13) % 5) * 0.001f;
            const vxVec3 a(x + jitter, y, 0), b(x + 1, y + jitter, 0), c(x + 1, y + 1, jitter), d(x, y + 1, 0);
            // One coordinate for the whole quad. Neighbouring quads differ by 1/12, about 0.083,
            // far more than the texture slop of 0.001, so their corners stay apart even where the
            // positions touch.
            const vxVec2 st(x / float(side), y / float(side));
            // Two triangles per quad, with a and c written twice: six corners, four distinct
            // places.
            for (const vxVec3& p : {a, b, c, a, c, d}) {
                AddObjCorner(object, p, st);
            }
            triangles += 2;
        }
    }
    ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
    ASSERT_EQ(model.NumSurfaces(), 1);
    const triSurf_t* tri = Geometry(0);
    EXPECT_EQ(tri->numIndexes, triangles * 3);
    ExpectWelded(tri, 0.01f, 0.001f);
    // Texture coordinates are per quad, so every quad keeps its own four corners at most.
    EXPECT_LE(tri->numVerts, side * side * 4);
    EXPECT_TRUE(tri->deriveNormals);
}

// Four of the six corners match exactly and one pair differs by the gap, so the count is three
// vertices plus one if the gap is too wide. A gap of 0.005 welds to 3, while 0.02 leaves 4. The
// same zero gap gives 6 or 3 depending on partialLoad alone.
TEST_F(ModelBuildFixture, SlopDecidesWhetherPositionsWeld) {
    struct slopCase_t {
        float gap;
        bool partial;
        int expectedVerts;
    };
    const slopCase_t cases[] = {{0.005f, false, 3}, {0.02f, false, 4}, {0.0f, true, 4}, {0.0f, false, 3}};
    for (const slopCase_t& c : cases) {
        SCOPED_TRACE(c.gap);
        // Geometry(0) must be the surface of this case, so the previous one is removed first.
        model.PurgeModel();
        model.partialLoad = c.partial;
        vxObjModel obj;
        vxObjObject* object = AddObjObject(obj, "m");
        // Two triangles sharing an edge; one shared corner written a little apart.
        AddObjCorner(object, kTri[0]);
        AddObjCorner(object, kTri[1]);
        AddObjCorner(object, kTri[2]);
        AddObjCorner(object, kTri[1] + vxVec3(c.gap, 0, 0));
        AddObjCorner(object, kTri[0]);
        AddObjCorner(object, kTri[2]);
        ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
        // With a partial load every corner keeps its own position index.
        EXPECT_EQ(Geometry(0)->numVerts, c.partial ? 6 : c.expectedVerts);
        EXPECT_EQ(Geometry(0)->numIndexes, 6);
    }
    model.partialLoad = false;
}

// Five corners make one whole triangle, and corners 3 and 4 are left over. Each corner's x is its
// own number, so reading x back as 2, 1, 0 shows the reversed order directly.
TEST_F(ModelBuildFixture, ObjCornersAreReversedAndLeftoversDropped) {
    vxObjModel obj;
    obj.timestamp = 1234;
    vxObjObject* object = AddObjObject(obj, "m");
    for (int i = 0; i < 5; i++) {
        AddObjCorner(object, vxVec3(float(i), float(i * i), 0.0f));
    }
    ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
    const triSurf_t* tri = Geometry(0);
    ASSERT_EQ(tri->numIndexes, 3);
    EXPECT_EQ(model.timestamp, 1234);
    EXPECT_FLOAT_EQ(tri->verts[tri->indexes[0]].position.x, 2.0f);
    EXPECT_FLOAT_EQ(tri->verts[tri->indexes[1]].position.x, 1.0f);
    EXPECT_FLOAT_EQ(tri->verts[tri->indexes[2]].position.x, 0.0f);
    // The input has no colours, and the alpha is still set to opaque.
    EXPECT_EQ(tri->verts[0].color[3], 255);
}

TEST_F(ModelBuildFixture, NormalsFromTheFileKeepCreasesApart) {
    struct normalCase_t {
        // The cosine of the angle between the two normals at each position.
        float dot;
        // Vertices per position, not per surface: 1 means the two normals weld, 2 that they stay
        // apart. The check multiplies by the three positions.
        int expectedVerts;
    };
    // Dot products at, just above and well below the threshold 1 - 0.02.
    const normalCase_t cases[] = {{0.98f, 2}, {0.99f, 1}, {0.0f, 2}, {1.0f, 1}};
    for (const normalCase_t& c : cases) {
        SCOPED_TRACE(c.dot);
        model.PurgeModel();
        vxObjModel obj;
        vxObjObject* object = AddObjObject(obj, "m");
        const vxVec3 n1(0, 0, 1);
        // A unit vector whose dot product with n1 is exactly its z. For 0.98 the x part is the
        // root of 1 - 0.9604, about 0.199.
        const vxVec3 n2(std::sqrt(1.0f - c.dot * c.dot), 0, c.dot);
        // The same three positions twice, once with each normal.
        for (int k = 0; k < 3; k++) {
            AddObjCorner(object, kTri[k], vxVec2(0, 0), n1);
        }
        for (int k = 0; k < 3; k++) {
            AddObjCorner(object, kTri[k], vxVec2(0, 0), n2);
        }
        ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
        EXPECT_EQ(Geometry(0)->numVerts, c.expectedVerts * 3);
        EXPECT_FALSE(Geometry(0)->deriveNormals);
    }
    // A material rendered into a bump map ignores the file's normals.
    model.PurgeModel();
    // Set before the conversion, which finds this material through the object's name "bumped".
    decls.Get("bumped")->renderBump = "-size 256 256 models/bumped";
    vxObjModel obj;
    vxObjObject* object = AddObjObject(obj, "bumped");
    for (int k = 0; k < 3; k++) {
        AddObjCorner(object, kTri[k], vxVec2(0, 0), vxVec3(0, 0, 1));
    }
    ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
    EXPECT_TRUE(Geometry(0)->deriveNormals);
}

// A zero normal from the file (a face of no area) passes no epsilon test: each such corner is
// a vertex of its own, and the corners with real normals at the same point still weld.
TEST_F(ModelBuildFixture, ZeroNormalsFromTheFileMatchNothing) {
    vxObjModel obj;
    vxObjObject* object = AddObjObject(obj, "m");
    for (int c = 0; c < 6; c++) {
        AddObjCorner(object, kTri[c % 3], vxVec2(0, 0), vxVec3(0, 0, 1));
    }
    for (int c = 0; c < 300; c++) {
        AddObjCorner(object, kTri[0], vxVec2(0, 0), vxVec3(0, 0, 0));
    }
    for (int c = 0; c < 3; c++) {
        AddObjCorner(object, kTri[c], vxVec2(0, 0), vxVec3(0, 0, 1));
    }
    ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
    EXPECT_FALSE(Geometry(0)->deriveNormals);
    EXPECT_EQ(Geometry(0)->numVerts, 3 + 300);
    EXPECT_EQ(Geometry(0)->indexes[306], 0);  // the last corners find the first vertices
    EXPECT_EQ(Geometry(0)->indexes[308], 2);
}

TEST_F(ModelBuildFixture, ObjWithoutNormalsMakesThemAndWelds) {
    vxObjModel obj;
    vxObjObject* object = AddObjObject(obj, "m");
    // The second triangle is the first with opposite winding, so their face normals point opposite
    // ways. Three vertices in the result show that derived normals play no part in the matching.
    for (int k : {0, 1, 2, 2, 1, 0}) {
        AddObjCorner(object, kTri[k]);
    }
    ASSERT_TRUE(ConvertOBJToModelSurfaces(&model, &obj));
    EXPECT_TRUE(Geometry(0)->deriveNormals);
    EXPECT_EQ(Geometry(0)->numVerts, 3);
}

// The three builders share one contract: with nothing to build they answer false and leave the
// model without surfaces. The OBJ builder also accepts a null pointer.
TEST_F(ModelBuildFixture, NoFacesNoObjectsGivesFalse) {
    EXPECT_FALSE(ConvertOBJToModelSurfaces(&model, nullptr));
    vxObjModel obj;
    EXPECT_FALSE(ConvertOBJToModelSurfaces(&model, &obj));
    EXPECT_EQ(model.NumSurfaces(), 0);
    vxAseModel ase;
    EXPECT_FALSE(ConvertASEToModelSurfaces(&model, &ase));
    vxMayaModel ma;
    EXPECT_FALSE(ConvertMAToModelSurfaces(&model, &ma));
    EXPECT_EQ(model.NumSurfaces(), 0);
}

// ---- surface assignment ----

TEST_F(ModelBuildFixture, AseWithoutMaterialsFillsOneDefaultSurface) {
    vxAseModel ase;
    ase.timeStamp = 99;
    AddAseObject(ase, 0, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2});
    AddAseObject(ase, 5, {vxVec3(5, 5, 5), vxVec3(6, 5, 5), vxVec3(5, 6, 5)}, {0, 1, 2});
    ASSERT_TRUE(ConvertASEToModelSurfaces(&model, &ase));
    EXPECT_EQ(model.timestamp, 99);
    ASSERT_EQ(model.NumSurfaces(), 1);
    EXPECT_EQ(model.surfaces[0].material, &defaultMaterial);
    EXPECT_EQ(model.surfaces[0].identifier, 0);
    const triSurf_t* tri = Geometry(0);
    ASSERT_EQ(tri->numIndexes, 6);
    EXPECT_EQ(tri->numVerts, 6);
    EXPECT_FLOAT_EQ(tri->verts[tri->indexes[3]].position.x, 5.0f);
    EXPECT_EQ(tri->indexes[3], 3);
}

// Two list entries with the same name count as one material, so with merging on the first case
// ends in one surface. Turning the setting off, or using a different name, gives two. A discrete
// material is never merged: three objects that all use it make three surfaces although the setting
// is on.
TEST_F(ModelBuildFixture, MergingFollowsTheSettingAndDiscreteMaterials) {
    struct mergeCase_t {
        bool merge;
        const char* second;
        int expectedSurfaces;
    };
    // Done once before the loop, and any case that names this material sees it. The value only
    // needs to be something other than DEFORM_NONE.
    decls.Get("deformed")->deform = static_cast<deformKind_t>(DEFORM_NONE + 1);
    const mergeCase_t cases[] = {
        {true, "a", 1},
        {false, "a", 2},
        {true, "b", 2},
        {true, "deformed", 3},
    };
    for (const mergeCase_t& c : cases) {
        SCOPED_TRACE(c.second);
        model.PurgeModel();
        r_mergeModelSurfaces.SetBool(c.merge);
        vxAseModel ase;
        AddAseMaterial(ase, "a");
        AddAseMaterial(ase, c.second);
        const bool discrete = strcmp(c.second, "deformed") == 0;
        // In the discrete case all the objects refer to entry 1, so each surface counted belongs
        // to the same material.
        AddAseObject(ase, discrete ? 1 : 0, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2});
        AddAseObject(ase, 1, {kTri[0], kTri[1], kTri[2]}, {2, 1, 0});
        if (discrete) {
            AddAseObject(ase, 1, {kTri[0], kTri[1], kTri[2]}, {0, 2, 1});
        }
        ASSERT_TRUE(ConvertASEToModelSurfaces(&model, &ase));
        ASSERT_EQ(model.NumSurfaces(), c.expectedSurfaces);
        for (int s = 0; s < model.NumSurfaces(); s++) {
            EXPECT_EQ(model.surfaces[s].identifier, s);
            ASSERT_NE(Geometry(s), nullptr);
        }
        if (c.expectedSurfaces == 1) {
            // The second object's indexes follow the first's, shifted by its vertex count.
            const triSurf_t* tri = Geometry(0);
            ASSERT_EQ(tri->numIndexes, 6);
            // Both objects use the same three positions, yet six vertices remain: corners are
            // matched within one object, not across the merged surface.
            EXPECT_EQ(tri->numVerts, 6);
            EXPECT_EQ(tri->indexes[3], 3);
        }
    }
}

// ---- ASE corners ----

TEST_F(ModelBuildFixture, AseTextureTransformAndColours) {
    vxAseModel ase;
    vxAseMaterial* material = AddAseMaterial(ase, "m");
    material->uOffset = 0.5f;
    material->vOffset = 0.25f;
    material->uTiling = 2.0f;
    material->angle = static_cast<float>(M_PI / 2);
    // Both faces use the same corners. They would weld to three vertices, and the one changed
    // alpha byte makes the fourth. ASE corners keep their order, unlike those of an OBJ file, so
    // indexes 0 and 3 are the first corners of the two faces.
    vxAseObject* object = AddAseObject(ase, 0, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2, 0, 1, 2});
    AddAseTexCoords(object, {vxVec2(1, 0), vxVec2(0, 1), vxVec2(0, 0)});
    // Without this count the tVertexIndex values below would not be read.
    object->mesh.numTVFaces = 2;
    object->mesh.hasVertexColors = true;
    for (int f = 0; f < 2; f++) {
        for (int k = 0; k < 3; k++) {
            object->mesh.faces[f].tVertexIndex[k] = k;
            memset(object->mesh.faces[f].vertexColor[k], 200, 4);
        }
    }
    object->mesh.faces[1].vertexColor[0][3] = 100;  // differs only in alpha
    ASSERT_TRUE(ConvertASEToModelSurfaces(&model, &ase));
    const triSurf_t* tri = Geometry(0);
    EXPECT_EQ(tri->numVerts, 4);
    // (s, t) = (1, 0): u = 1 * 2 - 0.5 = 1.5, v = 0.25; rotated a quarter turn: (v, -u).
    const vxDrawVert& v0 = tri->verts[tri->indexes[0]];
    EXPECT_NEAR(v0.texCoord.x, 0.25f, 1e-5f);
    EXPECT_NEAR(v0.texCoord.y, -1.5f, 1e-5f);
    EXPECT_EQ(v0.color[0], 200);
    EXPECT_EQ(tri->verts[tri->indexes[3]].color[3], 100);
}

// Index 7 is far outside the single coordinate and would fail the conversion if it were read.
// Corner 0 has the valid index 0, so its x of 0 and not 0.5 shows that no texture index is used
// while numTVFaces is 0.
TEST_F(ModelBuildFixture, AseTextureIndexesReadOnlyWithTextureFaces) {
    vxAseModel ase;
    AddAseMaterial(ase, "m");
    vxAseObject* object = AddAseObject(ase, 0, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2});
    AddAseTexCoords(object, {vxVec2(0.5f, 0.5f)});
    object->mesh.faces[0].tVertexIndex[1] = 7;
    object->mesh.numTVFaces = 0;
    ASSERT_TRUE(ConvertASEToModelSurfaces(&model, &ase));
    EXPECT_FALSE(model.defaulted);
    EXPECT_FLOAT_EQ(Geometry(0)->verts[0].texCoord.x, 0.0f);
}

TEST_F(ModelBuildFixture, BadIndexesWarnAndGiveTheDefaultModel) {
    struct badCase_t {
        int vertex;
        int texCoord;
        const char* warning;
    };
    // Each row has a single bad index. The values sit just outside three positions and one texture
    // coordinate, or below zero.
    const badCase_t cases[] = {
        {3, 0, "ConvertASEToModelSurfaces: bad vertex index in ASE file models/test"},
        {-1, 0, "ConvertASEToModelSurfaces: bad vertex index in ASE file models/test"},
        {0, 1, "ConvertASEToModelSurfaces: bad tex coord index in ASE file models/test"},
        {0, -5, "ConvertASEToModelSurfaces: bad tex coord index in ASE file models/test"},
    };
    for (const badCase_t& c : cases) {
        SCOPED_TRACE(c.warning);
        // Warned must find a message from this case, not one left by the case before.
        testCommon.Reset();
        model.PurgeModel();
        model.defaulted = false;
        vxAseModel ase;
        AddAseMaterial(ase, "m");
        // A valid object in front of the bad one: its geometry must be dropped too, leaving just
        // the default model's single surface.
        vxAseObject* good = AddAseObject(ase, 0, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2});
        (void)good;
        vxAseObject* object = AddAseObject(ase, 0, {kTri[0], kTri[1], kTri[2]}, {0, 1, c.vertex});
        AddAseTexCoords(object, {vxVec2(0, 0)});
        object->mesh.numTVFaces = 1;
        object->mesh.faces[0].tVertexIndex[2] = c.texCoord;
        EXPECT_FALSE(ConvertASEToModelSurfaces(&model, &ase));
        EXPECT_TRUE(model.defaulted);
        EXPECT_TRUE(Warned(c.warning));
        ASSERT_EQ(model.NumSurfaces(), 1);
        EXPECT_EQ(model.surfaces[0].material, &defaultMaterial);
    }
}

// Unlike a bad vertex index, a bad material reference does not fail the conversion: the object
// keeps its geometry, takes the default material and a warning is given.
TEST_F(ModelBuildFixture, AseMaterialReferenceOutOfRangeUsesTheDefault) {
    vxAseModel ase;
    AddAseMaterial(ase, "m");
    AddAseObject(ase, 3, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2});
    ASSERT_TRUE(ConvertASEToModelSurfaces(&model, &ase));
    ASSERT_EQ(model.NumSurfaces(), 1);
    EXPECT_EQ(model.surfaces[0].material, &defaultMaterial);
    EXPECT_TRUE(Warned("bad material index 3"));
}

// The empty object holds surface 0, so the second object's geometry stays at surface 1. Its
// geometry is an allocated surface with zero counts, not a null pointer.
TEST_F(ModelBuildFixture, EmptyObjectStillGetsItsSurface) {
    vxAseModel ase;
    AddAseMaterial(ase, "a");
    AddAseMaterial(ase, "b");
    AddAseObject(ase, 0, {}, {});
    AddAseObject(ase, 1, {kTri[0], kTri[1], kTri[2]}, {0, 1, 2});
    ASSERT_TRUE(ConvertASEToModelSurfaces(&model, &ase));
    ASSERT_EQ(model.NumSurfaces(), 2);
    ASSERT_NE(Geometry(0), nullptr);
    EXPECT_EQ(Geometry(0)->numVerts, 0);
    EXPECT_EQ(Geometry(0)->numIndexes, 0);
    EXPECT_EQ(Geometry(1)->numIndexes, 3);
}

// ---- Maya ASCII ----

namespace {

// Makes one kTri triangle. The texture fields stay cleared, so a caller that wants coordinates
// sets numTVertexes and tvertexes itself.
vxMayaMesh* AddMayaObject(vxMayaModel& ma, int materialRef, int numColors) {
    vxMayaMesh* object = static_cast<vxMayaMesh*>(Mem_ClearedAlloc(sizeof(vxMayaMesh)));
    object->materialRef = materialRef;
    vxMayaMesh& mesh = *object;
    mesh.numVertexes = 3;
    mesh.vertexes = static_cast<vxVec3*>(Mem_Alloc(3 * sizeof(vxVec3)));
    for (int k = 0; k < 3; k++) {
        mesh.vertexes[k] = kTri[k];
    }
    mesh.numColors = numColors;
    // Four bytes per colour, plus one spare zeroed colour that keeps the block non-empty when
    // numColors is 0.
    mesh.colors = static_cast<uint8_t*>(Mem_ClearedAlloc(4 * (numColors + 1)));
    mesh.numFaces = 1;
    mesh.faces = static_cast<vxMayaFace*>(Mem_ClearedAlloc(sizeof(vxMayaFace)));
    for (int k = 0; k < 3; k++) {
        mesh.faces[0].vertexNum[k] = k;
        // Minus one means that no colour is given. The cleared value 0 would name the first colour
        // instead.
        mesh.faces[0].vertexColors[k] = -1;
    }
    ma.meshes.Append(object);
    return object;
}

}  // namespace

// The colour carries over from corner to corner, starting as opaque white. Corner 0 has index -1
// and stays white, corner 1 has index 0 and takes red 10 and alpha 20, and corner 2 has a negative
// index and keeps them. The material reference -1 gives the default material, 0 the first in the
// list.
TEST_F(ModelBuildFixture, MayaColoursAndMaterials) {
    vxMayaModel ma;
    vxMayaMaterial* material = static_cast<vxMayaMaterial*>(Mem_ClearedAlloc(sizeof(vxMayaMaterial)));
    strcpy(material->name, "maya/m");
    ma.materials.Append(material);
    vxMayaMesh* object = AddMayaObject(ma, -1, 1);
    object->colors[0] = 10;
    object->colors[3] = 20;
    object->faces[0].vertexColors[1] = 0;
    object->faces[0].vertexColors[2] = -999;  // keeps the last colour given
    AddMayaObject(ma, 0, 0);
    ASSERT_TRUE(ConvertMAToModelSurfaces(&model, &ma));
    ASSERT_EQ(model.NumSurfaces(), 2);
    EXPECT_EQ(model.surfaces[0].material, &defaultMaterial);
    EXPECT_EQ(model.surfaces[1].material, decls.Get("maya/m"));
    const triSurf_t* tri = Geometry(0);
    // Before any colour index: opaque white.
    EXPECT_EQ(tri->verts[tri->indexes[0]].color[0], 255);
    for (int k = 1; k < 3; k++) {
        EXPECT_EQ(tri->verts[tri->indexes[k]].color[0], 10);
        EXPECT_EQ(tri->verts[tri->indexes[k]].color[3], 20);
    }
    // A colour index past the colour array reads no colour.
    testCommon.Reset();
    model.PurgeModel();
    vxMayaModel ma2;
    // Index 1 is one past the single colour. The spare slot there is zeroed, so reading it by
    // mistake would give 0 and not the 255 expected below.
    AddMayaObject(ma2, -1, 1)->faces[0].vertexColors[0] = 1;
    ASSERT_TRUE(ConvertMAToModelSurfaces(&model, &ma2));
    EXPECT_EQ(Geometry(0)->verts[0].color[0], 255);
}

TEST_F(ModelBuildFixture, MayaBadIndexesWarnAndGiveTheDefaultModel) {
    vxMayaModel ma;
    vxMayaMesh* object = AddMayaObject(ma, -1, 0);
    object->faces[0].vertexNum[1] = 3;
    EXPECT_FALSE(ConvertMAToModelSurfaces(&model, &ma));
    EXPECT_TRUE(model.defaulted);
    EXPECT_TRUE(Warned("ConvertMAToModelSurfaces: bad vertex index in MA file models/test"));

    testCommon.Reset();
    model.defaulted = false;
    vxMayaModel ma2;
    // The reference 4 names no material, as ma2 has none, but the failure expected here is the
    // texture index alone.
    vxMayaMesh* textured = AddMayaObject(ma2, 4, 0);
    textured->numTVertexes = 1;
    textured->tvertexes = static_cast<vxVec2*>(Mem_ClearedAlloc(sizeof(vxVec2)));
    // With one coordinate, 1 is the first index out of range; corners 1 and 2 keep the valid index
    // 0.
    textured->faces[0].tVertexNum[0] = 1;
    EXPECT_FALSE(ConvertMAToModelSurfaces(&model, &ma2));
    EXPECT_TRUE(Warned("ConvertMAToModelSurfaces: bad tex coord index in MA file models/test"));
}

// ---- the OBJ loading step ----

namespace {

// Serves one path from the text member and passes other paths to the base class. A test changes
// text between imports to present a different file under the same name.
class vxOneObjFile : public vxFileSystemDouble {
public:
    std::string text;
    // Both out parameters may be null, and the length is returned either way.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (strcmp(path, "models/box.obj") != 0) {
            return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
        }
        if (timestamp) {
            *timestamp = 4321;
        }
        if (buffer) {
            // One byte more than the returned length, for the terminating zero that c_str
            // supplies.
            char* block = new char[text.size() + 1];
            memcpy(block, text.c_str(), text.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(text.size());
    }
    // Must stay paired with the array new in ReadFile.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

}  // namespace

TEST_F(ModelBuildFixture, ImportObjReadsBuildsOrRefuses) {
    vxOneObjFile files;
    // Declared after files, so it is destroyed first, while the object it points to still exists.
    vxScopedGlobal<vxFileSystem> installed(fileSystem, &files);
    files.text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl textures/box\nf 1 2 3\n";
    ASSERT_TRUE(R_ImportOBJ(&model, "models/box.obj"));
    ASSERT_EQ(model.NumSurfaces(), 1);
    EXPECT_EQ(model.surfaces[0].material, decls.Get("textures/box"));
    EXPECT_EQ(model.timestamp, 4321);
    EXPECT_EQ(Geometry(0)->numIndexes, 3);

    model.PurgeModel();
    // One vertex only: face number 1 is valid and 2 is the first that names nothing, hence the
    // number and line in the warning. The refusal leaves no surfaces, not even a default one.
    files.text = "v 0 0 0\nf 1 2 3\n";
    EXPECT_FALSE(R_ImportOBJ(&model, "models/box.obj"));
    EXPECT_TRUE(Warned("file models/box.obj, line 2: face number 2"));
    EXPECT_EQ(model.NumSurfaces(), 0);

    EXPECT_FALSE(R_ImportOBJ(&model, "models/missing.obj"));
    // A file of zero length is refused, unlike the text without faces below.
    files.text = "";
    EXPECT_FALSE(R_ImportOBJ(&model, "models/box.obj"));

    // Text without faces loads, and the model simply has no surfaces.
    files.text = "v 0 0 0\n";
    EXPECT_TRUE(R_ImportOBJ(&model, "models/box.obj"));
    EXPECT_EQ(model.NumSurfaces(), 0);
}
