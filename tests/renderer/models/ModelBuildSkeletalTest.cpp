// The skeletal-format surface builders on reader records made by the tests: corner order,
// where normals come from, surface assignment by material, and bad indexes.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelSkeletalScene.h"
#include "tests/renderer/models/ModelBuildTestSupport.h"

namespace {

// Gives every index its own place, for instance 4 becomes (40, 16, 1), so a list of corner
// positions tells which vertices a surface used and in what order.
vxVec3 Position(int i) { return vxVec3(static_cast<float>(i) * 10.0f, static_cast<float>(i * i), 1.0f); }

vxDrawVert DrawVert(int i) {
    vxDrawVert v;
    // Clears the fields not set below, so that no vertex carries leftover memory into a build.
    memset(&v, 0, sizeof(v));
    v.position = Position(i);
    v.texCoord.Set(static_cast<float>(i) * 0.1f, 0.5f);
    v.normal.Set(0.0f, 0.0f, 1.0f);
    return v;
}

// Seven vertices 0..6 and one triangle (4, 5, 6).
void FillIqm(vxIqmReader& iqm, bool withNormals) {
    for (int i = 0; i < 7; i++) {
        iqm.positions.Append(Position(i));
        iqm.texCoords.Append(vxVec2(static_cast<float>(i) * 0.1f, 0.0f));
        if (withNormals) {
            iqm.normals.Append(vxVec3(0.0f, 0.0f, 1.0f));
        }
    }
    // Using the last three vertices, and not 0, 1, 2, reveals a builder that mistakes a corner's
    // number for its vertex index.
    iqm.triangles.Append(vxIqmTriangle{{4, 5, 6}});
    iqm.names.Append(vxIqmTextEntry{"body", 0});
    // Each name is stored with its offset in the text block: "body" takes four letters and a
    // terminator, so "skin" starts at 5.
    iqm.names.Append(vxIqmTextEntry{"skin", 5});
    // In order: name offset, material offset, first vertex, vertex count, first triangle, triangle
    // count.
    iqm.meshes.Append(vxIqmMesh{0, 5, 0, 7, 0, 1});
}

void PutU32(vxList<uint8_t>& bytes, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        bytes.Append(static_cast<uint8_t>(v >> (8 * i)));
    }
}
void PutFloat(vxList<uint8_t>& bytes, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(bytes, v);
}

// One triangle primitive of material "skin" over seven vertices as DrawVert(i), in one buffer:
// the indexes (little-endian unsigned 16-bit, count as claimed), then positions, texture
// coordinates and normals.
void FillGltf(vxGltfReader& gltf, std::initializer_list<int> indexes, int count) {
    vxGltfBuffer& buffer = gltf.buffers[gltf.buffers.Append(vxGltfBuffer())];
    for (int index : indexes) {
        buffer.data.Append(static_cast<uint8_t>(index & 0xff));
        buffer.data.Append(static_cast<uint8_t>(index >> 8));
    }
    // Taken before the padding, so the index view covers only real indexes: three take 6 bytes
    // though the floats start at 8. A claimed count of 6 is then too large for the view.
    const int indexBytes = buffer.data.Num();
    // Pads to a multiple of 4, so that the float data which follows is aligned.
    while (buffer.data.Num() % 4 != 0) {
        buffer.data.Append(0);
    }
    const int attributesAt = buffer.data.Num();
    for (int i = 0; i < 7; i++) {
        const vxDrawVert v = DrawVert(i);
        for (int k = 0; k < 3; k++) {
            PutFloat(buffer.data, v.position[k]);
        }
    }
    for (int i = 0; i < 7; i++) {
        PutFloat(buffer.data, DrawVert(i).texCoord.x);
        PutFloat(buffer.data, DrawVert(i).texCoord.y);
    }
    for (int i = 0; i < 7; i++) {
        for (int k = 0; k < 3; k++) {
            PutFloat(buffer.data, DrawVert(i).normal[k]);
        }
    }
    buffer.byteLength = buffer.data.Num();
    // Seven vertices take 7 x 12 = 84 bytes of positions, 7 x 8 = 56 of texture coordinates and 84
    // of normals, so the last view starts 84 + 56 = 140 bytes after the first attribute.
    const int viewAt[4] = {0, attributesAt, attributesAt + 84, attributesAt + 140};
    const int viewLength[4] = {indexBytes, 84, 56, 84};
    for (int v = 0; v < 4; v++) {
        vxGltfBufferView view;
        view.byteOffset = viewAt[v];
        view.byteLength = viewLength[v];
        gltf.bufferViews.Append(view);
    }
    const struct {
        int componentType;
        const char* type;
        int count;
    } accessors[4] = {{GLTF_UNSIGNED_SHORT, "SCALAR", count},
                      {GLTF_FLOAT, "VEC3", 7},
                      {GLTF_FLOAT, "VEC2", 7},
                      {GLTF_FLOAT, "VEC3", 7}};
    // Accessor a reads view a, so the numbers given to the primitive below fit both lists.
    for (int a = 0; a < 4; a++) {
        vxGltfAccessor accessor;
        accessor.bufferView = a;
        accessor.componentType = accessors[a].componentType;
        accessor.type = accessors[a].type;
        accessor.count = accessors[a].count;
        gltf.accessors.Append(accessor);
    }
    gltf.materials.Append("skin");
    vxGltfPrimitive prim;
    prim.indices = 0;
    prim.position = 1;
    prim.texcoord.Append(2);
    prim.normal = 3;
    vxGltfMesh& mesh = gltf.meshes[gltf.meshes.Append(vxGltfMesh())];
    mesh.primitives.Append(prim);
    // The mesh is reached through the chosen scene and its node, not only by being in the mesh
    // list.
    vxGltfNode node;
    node.mesh = 0;
    gltf.nodes.Append(node);
    vxGltfScene& scene = gltf.scenes[gltf.scenes.Append(vxGltfScene())];
    scene.nodes.Append(0);
    gltf.scene = 0;
}

vxPskMaterial PskMaterial(const char* name) {
    // Zeroes all other fields, and snprintf cuts a long name to the fixed array and keeps it
    // terminated.
    vxPskMaterial material = {};
    snprintf(material.name, sizeof(material.name), "%s", name);
    return material;
}

// Three points, one wedge each, one face per material.
void FillPsk(vxPskReader& psk, std::initializer_list<const char*> materials, bool withNormals) {
    for (int i = 0; i < 3; i++) {
        psk.points.Append(Position(i));
        // Wedge i uses point i, and its u of 0, 0.25 or 0.5 belongs to the wedge, not to the
        // point.
        psk.wedges.Append(vxPskWedge{static_cast<uint32_t>(i), static_cast<float>(i) * 0.25f, 0.0f, 0, {0, 0, 0}});
        if (withNormals) {
            psk.normals.Append(vxVec3(1.0f, 0.0f, 0.0f));
        }
    }
    int m = 0;
    for (const char* name : materials) {
        psk.materials.Append(PskMaterial(name));
        // All faces use the same three wedges and differ only in material number, which counts up
        // with the names.
        psk.faces.Append(vxPskFace{{0, 1, 2}, static_cast<uint8_t>(m++), 0, 0});
    }
}

void AddSmdTriangle(vxSmdReader& smd, const char* material) {
    vxSmdTriangle& tri = smd.triangles[smd.triangles.Append(vxSmdTriangle())];
    tri.material = material;
    for (int k = 0; k < 3; k++) {
        tri.verts[k].position = Position(k);
        tri.verts[k].normal.Set(0.0f, 1.0f, 0.0f);
        tri.verts[k].texCoord.Set(0.5f * k, 0.0f);
    }
}

// Adds one submesh with one triangle, and a list of seven vertices beside it. The two lists run in
// parallel: the vertices of mesh m are expected at verts[m]. The triangle must be given exactly
// three indexes, since they are written without a bound check.
void FillMd5(vxMd5ConvertMesh& md5, vxList<vxList<vxDrawVert>>& verts, std::initializer_list<int> tri) {
    vxMd5ConvertSubMesh mesh;
    mesh.shader = "skin";
    vxMd5ConvertTri t;
    int k = 0;
    for (int index : tri) {
        t.indexes[k++] = index;
    }
    mesh.tris.Append(t);
    md5.meshes.Append(mesh);
    vxList<vxDrawVert> list;
    for (int i = 0; i < 7; i++) {
        list.Append(DrawVert(i));
    }
    verts.Append(list);
}

// Names several decl names as one material, as two material names resolving alike would.
class vxAliasMaterials : public vxBuildMaterials {
public:
    const vxMaterial* FindMaterial(const char* name, bool) override {
        // Only "lid" is redirected; every other name gets its own material, so "lid" and "shell"
        // return the same pointer.
        return Get(std::string(name) == "lid" ? "shell" : name);
    }
};

}  // namespace

class ModelBuildSkeletalTest : public ModelBuildFixture {
protected:
    // The surface's corner positions in index order.
    std::vector<vxVec3> CornerPositions(int surface) const {
        std::vector<vxVec3> out;
        const triSurf_t* tri = Geometry(surface);
        for (int i = 0; i < tri->numIndexes; i++) {
            // A bad index is reported as a failure, but the loop goes on.
            EXPECT_LT(tri->indexes[i], tri->numVerts);
            out.push_back(tri->verts[tri->indexes[i]].position);
        }
        return out;
    }
};

TEST_F(ModelBuildSkeletalTest, GltfWindsTrianglesTheOtherWayIqmKeepsThem) {
    vxGltfReader gltf;
    FillGltf(gltf, {4, 5, 6}, 3);
    ASSERT_TRUE(ConvertGLTFToModelSurfaces(&model, &gltf));
    // The corners 4, 5, 6 come out as 4, 6, 5: the first stays and the other two trade places,
    // which reverses the winding.
    EXPECT_EQ(CornerPositions(0), (std::vector<vxVec3>{Position(4), Position(6), Position(5)}));
    model.PurgeModel();

    vxIqmReader iqm;
    FillIqm(iqm, true);
    ASSERT_TRUE(ConvertIQMToModelSurfaces(&model, &iqm));
    EXPECT_EQ(CornerPositions(0), (std::vector<vxVec3>{Position(4), Position(5), Position(6)}));
    // The second corner is vertex 5, whose u is 5 x 0.1. That product is rounded, hence the
    // tolerance.
    EXPECT_NEAR(Geometry(0)->verts[Geometry(0)->indexes[1]].texCoord.x, 0.5f, 1e-6f);
    // The mesh's material number is an offset into the text table.
    EXPECT_EQ(model.surfaces[0].material, decls.Get("skin"));
}

TEST_F(ModelBuildSkeletalTest, NormalsFromTheFileUnlessAbsentOrRenderBumped) {
    vxIqmReader withNormals, without;
    FillIqm(withNormals, true);
    FillIqm(without, false);
    ASSERT_TRUE(ConvertIQMToModelSurfaces(&model, &without));
    // Without normals in the file the surface is marked so that they are worked out from the
    // geometry.
    EXPECT_TRUE(Geometry(0)->deriveNormals);
    model.PurgeModel();
    ASSERT_TRUE(ConvertIQMToModelSurfaces(&model, &withNormals));
    EXPECT_FALSE(Geometry(0)->deriveNormals);
    EXPECT_EQ(Geometry(0)->verts[0].normal, vxVec3(0.0f, 0.0f, 1.0f));
    model.PurgeModel();

    // A material with a render bump has its normals derived even though the file supplies them.
    // The name "bumped" is used by the second triangle below, so only surface 1 is affected.
    decls.Get("bumped")->renderBump = "-size 256 256 models/hi.lwo";
    vxSmdReader smd;
    AddSmdTriangle(smd, "plain");
    AddSmdTriangle(smd, "bumped");
    ASSERT_TRUE(ConvertSMDToModelSurfaces(&model, &smd));
    ASSERT_EQ(model.NumSurfaces(), 2);
    EXPECT_EQ(model.surfaces[0].material, decls.Get("plain"));
    EXPECT_FALSE(Geometry(0)->deriveNormals);
    EXPECT_EQ(Geometry(0)->verts[0].normal, vxVec3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(Geometry(1)->deriveNormals);
}

TEST_F(ModelBuildSkeletalTest, PskSurfacesPerGroupOrSharedByMaterial) {
    vxAliasMaterials alias;
    // Replaces the fixture's materials for this test. Declared after alias, it is destroyed first,
    // so the global never points at a dead object.
    vxScopedGlobal<vxDeclManager> aliasInstalled(declManager, &alias);
    vxPskReader psk;
    FillPsk(psk, {"shell", "lid", "strap"}, false);

    // With merging off each group keeps its own surface, even though two of the three share a
    // material.
    r_mergeModelSurfaces.SetBool(false);
    ASSERT_TRUE(ConvertPSKToModelSurfaces(&model, &psk));
    EXPECT_EQ(model.NumSurfaces(), 3);
    model.PurgeModel();

    r_mergeModelSurfaces.SetBool(true);
    ASSERT_TRUE(ConvertPSKToModelSurfaces(&model, &psk));
    // Merging goes by the material found, not by its name: "shell" and "lid" are two names for one
    // pointer, so three groups give two surfaces.
    ASSERT_EQ(model.NumSurfaces(), 2);
    EXPECT_EQ(model.surfaces[0].material, alias.Get("shell"));
    EXPECT_EQ(Geometry(0)->numIndexes, 6);  // the lid's face merged into the shell's
    EXPECT_EQ(model.surfaces[1].material, alias.Get("strap"));
    // A wedge carries its own texture coordinate; the file has no normals.
    EXPECT_TRUE(Geometry(1)->deriveNormals);
    EXPECT_EQ(CornerPositions(1), (std::vector<vxVec3>{Position(0), Position(1), Position(2)}));
}

TEST_F(ModelBuildSkeletalTest, UnitsWithoutTrianglesGiveEmptySurfaces) {
    r_mergeModelSurfaces.SetBool(false);
    vxIqmReader iqm;
    FillIqm(iqm, true);
    iqm.meshes.Append(vxIqmMesh{0, 0, 0, 0, 1, 0});  // "body", no triangles
    ASSERT_TRUE(ConvertIQMToModelSurfaces(&model, &iqm));
    ASSERT_EQ(model.NumSurfaces(), 2);
    EXPECT_EQ(Geometry(0)->numIndexes, 3);
    // An empty unit still gets geometry, with zero counts, and not a null pointer, so surface
    // numbers keep matching mesh numbers.
    ASSERT_NE(Geometry(1), nullptr);
    EXPECT_EQ(Geometry(1)->numIndexes, 0);
    EXPECT_EQ(Geometry(1)->numVerts, 0);
}

TEST_F(ModelBuildSkeletalTest, Md5MeshTakesTheBindPoseVertices) {
    vxMd5ConvertMesh md5;
    vxList<vxList<vxDrawVert>> verts;
    FillMd5(md5, verts, {1, 3, 2});
    ASSERT_TRUE(ConvertMD5MeshToModelSurfaces(&model, &md5, verts));
    EXPECT_EQ(model.surfaces[0].material, decls.Get("skin"));
    // The order 1, 3, 2 is kept as given, so the MD5 path does not turn the winding.
    EXPECT_EQ(CornerPositions(0), (std::vector<vxVec3>{Position(1), Position(3), Position(2)}));
    EXPECT_FALSE(Geometry(0)->deriveNormals);
}

TEST_F(ModelBuildSkeletalTest, ReadersWithoutUnitsBuildNothing) {
    vxIqmReader iqm;
    vxPskReader psk;
    vxSmdReader smd;
    vxGltfReader gltf;
    vxMd5ConvertMesh md5;
    vxList<vxList<vxDrawVert>> verts;
    EXPECT_FALSE(ConvertIQMToModelSurfaces(&model, &iqm));
    EXPECT_FALSE(ConvertPSKToModelSurfaces(&model, &psk));
    EXPECT_FALSE(ConvertSMDToModelSurfaces(&model, &smd));
    EXPECT_FALSE(ConvertGLTFToModelSurfaces(&model, &gltf));
    EXPECT_FALSE(ConvertMD5MeshToModelSurfaces(&model, &md5, verts));
    EXPECT_EQ(model.NumSurfaces(), 0);
    // Nothing to build is not the same as broken data: the call returns false but does not put the
    // default model in place.
    EXPECT_FALSE(model.IsDefaultModel());
}

TEST_F(ModelBuildSkeletalTest, BadIndexesWarnAndGiveTheDefaultModel) {
    // Each case makes its own reader, breaks one thing in otherwise good data and returns the
    // builder's result, so a failure can have only that cause.
    const struct {
        const char* what;
        std::function<bool(vxRenderModelStatic*)> build;
        const char* warning;
    } cases[] = {
        {"iqm vertex past the end",
         [](vxRenderModelStatic* m) {
             vxIqmReader iqm;
             FillIqm(iqm, false);
             // Vertices run from 0 to 6, so 7 is the first bad index.
             iqm.triangles[0].vertex[2] = 7;
             return ConvertIQMToModelSurfaces(m, &iqm);
         },
         "ConvertIQMToModelSurfaces: bad vertex index in IQM file models/test"},
        {"iqm negative vertex",
         [](vxRenderModelStatic* m) {
             vxIqmReader iqm;
             FillIqm(iqm, true);
             iqm.triangles[0].vertex[0] = -1;
             return ConvertIQMToModelSurfaces(m, &iqm);
         },
         "ConvertIQMToModelSurfaces: bad vertex index in IQM file models/test"},
        {"iqm triangle range past the array",
         [](vxRenderModelStatic* m) {
             vxIqmReader iqm;
             FillIqm(iqm, true);
             // The list has a single triangle. This count must be refused before it is used for
             // sizes, since three times it overflows an int.
             iqm.meshes[0].numTriangles = 0x7fffffff;
             return ConvertIQMToModelSurfaces(m, &iqm);
         },
         "ConvertIQMToModelSurfaces: bad vertex index in IQM file models/test"},
        {"iqm normals short",
         [](vxRenderModelStatic* m) {
             vxIqmReader iqm;
             FillIqm(iqm, true);
             // Five normals cover vertices 0 to 4, while the triangle uses 5 and 6 as well. The
             // positions are complete, yet the message is the one for a bad vertex index.
             iqm.normals.SetNum(5);
             return ConvertIQMToModelSurfaces(m, &iqm);
         },
         "ConvertIQMToModelSurfaces: bad vertex index in IQM file models/test"},
        {"iqm texture coordinates short",
         [](vxRenderModelStatic* m) {
             vxIqmReader iqm;
             FillIqm(iqm, true);
             // The same shortage in the texture coordinates has a message of its own.
             iqm.texCoords.SetNum(5);
             return ConvertIQMToModelSurfaces(m, &iqm);
         },
         "ConvertIQMToModelSurfaces: bad tex coord index in IQM file models/test"},
        {"psk wedge past the end",
         [](vxRenderModelStatic* m) {
             vxPskReader psk;
             FillPsk(psk, {"shell"}, false);
             // The face names wedge 3 where only 0 to 2 exist, so the first of the two lookups
             // fails.
             psk.faces[0].wedges[1] = 3;
             return ConvertPSKToModelSurfaces(m, &psk);
         },
         "ConvertPSKToModelSurfaces: bad vertex index in PSK file models/test"},
        {"psk wedge point past the end",
         [](vxRenderModelStatic* m) {
             vxPskReader psk;
             FillPsk(psk, {"shell"}, true);
             // Here the wedge exists, but it names point 5 out of three, so the check must also
             // cover the second lookup, from wedge to point.
             psk.wedges[2].point = 5;
             return ConvertPSKToModelSurfaces(m, &psk);
         },
         "ConvertPSKToModelSurfaces: bad vertex index in PSK file models/test"},
        {"md5mesh vertex past its list",
         [](vxRenderModelStatic* m) {
             vxMd5ConvertMesh md5;
             vxList<vxList<vxDrawVert>> verts;
             FillMd5(md5, verts, {0, 1, 7});
             return ConvertMD5MeshToModelSurfaces(m, &md5, verts);
         },
         "ConvertMD5MeshToModelSurfaces: bad vertex index in MD5Mesh file models/test"},
        {"md5mesh without vertices for a mesh",
         [](vxRenderModelStatic* m) {
             vxMd5ConvertMesh md5;
             vxList<vxList<vxDrawVert>> verts;
             FillMd5(md5, verts, {0, 1, 2});
             // The triangle's indexes are good, but the mesh has no vertex list at all, so the
             // number of lists must be checked before one is opened.
             verts.Clear();
             return ConvertMD5MeshToModelSurfaces(m, &md5, verts);
         },
         "ConvertMD5MeshToModelSurfaces: bad vertex index in MD5Mesh file models/test"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        model.PurgeModel();
        EXPECT_FALSE(c.build(&model)) << c.what;
        EXPECT_TRUE(Warned(c.warning)) << c.what;
        EXPECT_TRUE(model.IsDefaultModel()) << c.what;
        // The single surface is the default model's, so nothing half-built is left beside it.
        EXPECT_EQ(model.NumSurfaces(), 1) << c.what;
        // Clears the flag by hand, so that the next case has to set it again to pass.
        model.defaulted = false;
    }
}

// The reader's mesh builder refuses a primitive whose index accessor counts more indexes than
// its view holds (before they size anything) or names a vertex past the positions; nothing is
// built then.
TEST_F(ModelBuildSkeletalTest, GltfIndexReadsPastTheAccessorFailTheBuild) {
    // Six claimed indexes would need 12 bytes where the view has 6. In the second case the bytes
    // are all there, and corner 2 names vertex 65535 out of seven.
    const struct {
        const char* what;
        std::initializer_list<int> indexes;
        int count;
        const char* warning;
    } cases[] = {
        {"six indexes claimed, three in the view", {0, 1, 2}, 6, "6 elements run past buffer view"},
        {"index past the vertices", {0, 1, 0xffff}, 3, "Mesh primitive '0' index 2 names vertex 65535"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        model.PurgeModel();
        vxGltfReader gltf;
        FillGltf(gltf, c.indexes, c.count);
        EXPECT_FALSE(ConvertGLTFToModelSurfaces(&model, &gltf)) << c.what;
        EXPECT_TRUE(Warned(c.warning)) << c.what;
        // A refused glTF primitive leaves no surface at all, unlike the cases above, which end
        // with the default model.
        EXPECT_EQ(model.NumSurfaces(), 0) << c.what;
    }
}

// The shipped semaphore's PSK and SMD sources (scripts/make_model_sources.py) import as static
// models of two surfaces and 36 triangles standing in the bind pose: the post, the arm and the
// flag, x -2 to 40, y -2 to 2, z 0 to 56.
TEST_F(ModelBuildSkeletalTest, ShippedSemaphoreSourcesStandInTheirBindPose) {
    // Reads a whole file as raw bytes, without newline translation, which the binary PSK needs. A
    // file that cannot be opened gives an empty string.
    auto read = [](const char* name) {
        std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/models/sources/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string pskBytes = read("semaphore.psk");
    const std::string smdText = read("semaphore.smd");
    vxPskReader psk;
    ASSERT_TRUE(psk.LoadMemory(reinterpret_cast<const uint8_t*>(pskBytes.data()), static_cast<int>(pskBytes.size()),
                               "semaphore.psk"));
    vxSmdReader smd;
    ASSERT_TRUE(smd.LoadText(smdText.c_str(), static_cast<int>(smdText.size()), "semaphore.smd"));
    // Both formats go through the same checks, so the two sources have to describe the same shape.
    for (const bool fromPsk : {true, false}) {
        // Adds the format's name to any failure inside the loop, since the checks themselves are
        // the same for both.
        SCOPED_TRACE(fromPsk ? "psk" : "smd");
        model.PurgeModel();
        ASSERT_TRUE(fromPsk ? ConvertPSKToModelSurfaces(&model, &psk) : ConvertSMDToModelSurfaces(&model, &smd));
        ASSERT_EQ(model.NumSurfaces(), 2);
        // The bounds start inside out, so the first corner replaces both and the result depends on
        // real corners only.
        vxVec3 mins(1e30f, 1e30f, 1e30f), maxs(-1e30f, -1e30f, -1e30f);
        int numIndexes = 0;
        for (int s = 0; s < 2; s++) {
            numIndexes += Geometry(s)->numIndexes;
            // The bounds come from indexed corners, so a stray vertex that no triangle uses does
            // not widen them.
            for (const vxVec3& p : CornerPositions(s)) {
                for (int k = 0; k < 3; k++) {
                    mins[k] = std::min(mins[k], p[k]);
                    maxs[k] = std::max(maxs[k], p[k]);
                }
            }
        }
        EXPECT_EQ(numIndexes, 36 * 3);
        EXPECT_EQ(mins, vxVec3(-2, -2, 0));
        EXPECT_EQ(maxs, vxVec3(40, 2, 56));
    }
}
