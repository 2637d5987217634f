// The glTF reader and its conversions: the semaphore as glTF and as GLB converts to the
// reference, with and without the transform and origin options; the document, container,
// buffer and view edge cases, the refusals of bad data and the animation rules as tables; the
// driver, every animation at once, the OBJ export and the static import.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "renderer/models/ModelObj.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertAllAnims.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/GltfConvert.h"
#include "tools/convert/GltfReader.h"

namespace {

bool Warned(const std::string& text) {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string AllWarnings() {
    std::string all;
    for (const std::string& w : testCommon.warnings) {
        all += w + "\n";
    }
    return all;
}

class Gltf : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    bool Load(vxGltfReader& reader, const std::string& bytes, int level, const char* path = "models/t.gltf") {
        files.files[path] = bytes;
        return reader.Load(path, level);
    }
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
};

std::vector<std::vector<vxVec3>> Moved(std::vector<std::vector<vxVec3>> positions, const vxMd5ConvertTransform& t) {
    for (auto& sub : positions) {
        for (vxVec3& p : sub) {
            p = t.Point(p);
        }
    }
    return positions;
}

// Positions in triangle-corner order, so meshes with different vertex numbers compare.
std::vector<vxVec3> ByCorner(const vxMd5ConvertMesh& mesh, const std::vector<std::vector<vxVec3>>& at) {
    std::vector<vxVec3> out;
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        for (int t = 0; t < mesh.meshes[m].tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                out.push_back(at[m][mesh.meshes[m].tris[t].indexes[k]]);
            }
        }
    }
    return out;
}

void ExpectCornersAt(const std::vector<vxVec3>& got, const std::vector<vxVec3>& want, float eps,
                     const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) {
        ExpectVecNear(got[i], want[i], eps, what + " corner " + std::to_string(i));
    }
}

}  // namespace

TEST_F(Gltf, SemaphoreConvertsToTheReference) {
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_gltf");
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);
    const vxGltfDocBuilder doc = semaphore::GltfDoc("models/sources/flag_gltf");
    const vxVec3 offset(1, 0, 0);
    const vxMat3 rotation = vxAngles(0, 90, 0).ToMat3();
    struct optionCase_t {
        int flags;
        float scale;
        const vxVec3* offset;
        const vxMat3* rotation;
        int numJoints;
        const char* firstName;
    };
    const optionCase_t cases[] = {
        {0, -1.0f, nullptr, nullptr, 3, "base"},
        {0, 2.0f, &offset, &rotation, 3, "base"},
        {MD5_CONVERT_ADD_ORIGIN, -1.0f, nullptr, nullptr, 4, "origin"},
        {MD5_CONVERT_RENAME_ORIGIN, -1.0f, nullptr, nullptr, 3, "origin"},
        {MD5_CONVERT_ADD_ORIGIN, 2.0f, &offset, &rotation, 4, "origin"},
    };
    const struct {
        const char* path;
        std::string bytes;
    } forms[] = {{"models/sources/semaphore.gltf", doc.Gltf()}, {"models/sources/semaphore.GLB", doc.Glb()}};
    for (const auto& form : forms) {
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, form.bytes, 4, form.path)) << form.path << "\n" << AllWarnings();
        for (const optionCase_t& c : cases) {
            SCOPED_TRACE(std::string(form.path) + " flags " + std::to_string(c.flags) + " scale " +
                         std::to_string(c.scale));
            testCommon.Reset();
            vxMd5ConvertMesh mesh;
            ASSERT_TRUE(reader.ToMd5Mesh(mesh, c.flags, c.offset, c.rotation, c.scale));
            ASSERT_EQ(mesh.joints.Num(), c.numJoints);
            EXPECT_STREQ(mesh.joints[0].name.c_str(), c.firstName);
            vxMd5ConvertAnim anim;
            ASSERT_TRUE(reader.ToMd5AnimByName(anim, mesh, "WAVE", c.flags, c.offset, c.rotation, c.scale));
            if (c.flags == 0 && c.scale < 0.0f) {
                ExpectCornersNear(mesh, reference, 1e-4f);
                EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from khronos gltf/glb file: ");
                ExpectAnimNear(anim, referenceAnim, 1e-4f);
                EXPECT_STREQ(anim.commandLine.c_str(), "Convert from gltf/glb file: ");
            }
            const vxMd5ConvertTransform transform(c.scale, c.offset, c.rotation);
            vxList<vxMd5ConvertJointFrame> frames;
            BuildJointFrames(mesh.joints, frames);
            std::vector<std::vector<vxVec3>> bind(mesh.meshes.Num());
            for (int s = 0; s < mesh.meshes.Num(); s++) {
                for (int v = 0; v < mesh.meshes[s].verts.Num(); v++) {
                    bind[s].push_back(SkinConvertVertex(mesh.meshes[s], mesh.meshes[s].verts[v], frames));
                }
            }
            ExpectCornersAt(ByCorner(mesh, bind), ByCorner(reference, Moved(semaphore::Positions(-1), transform)),
                            1e-4f, "bind");
            ASSERT_EQ(anim.frames.Num(), semaphore::NUM_FRAMES);
            EXPECT_EQ(anim.frameRate, 24);
            for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
                const auto posed = semaphore::PosedPositions(mesh, anim, f);
                const auto want = Moved(semaphore::Positions(f), transform);
                ExpectCornersAt(ByCorner(mesh, posed), ByCorner(reference, want), 1e-4f, "frame " + std::to_string(f));
                const vxBounds b = semaphore::BoundsOf(want);
                ExpectVecNear(anim.bounds[f][0], b[0], 1e-4f, "mins");
                ExpectVecNear(anim.bounds[f][1], b[1], 1e-4f, "maxs");
            }
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
    }
}

namespace {

// The smallest document the reader takes: one static triangle.
vxGltfDocBuilder Triangle() {
    vxGltfDocBuilder d;
    vxLeBytes idx;
    for (int i : {0, 1, 2}) {
        idx.U16(i);
    }
    const int ia = d.Accessor(idx.bytes, 5123, "SCALAR", 3);
    const int pa = d.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
               "}, \"indices\": " + std::to_string(ia) + "}]}]";
    d.materials = "[{\"name\": \"tri\"}]";
    d.nodes = "[{\"mesh\": 0}]";
    return d;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

TEST_F(Gltf, DocumentEdgeCases) {
    const std::string good = Triangle().Gltf();
    vxGltfDocBuilder withAnims = semaphore::GltfDoc("f");
    struct docCase_t {
        const char* what;
        std::string text;
        const char* path;
        int level;
        bool result;
        const char* warning;
    } cases[] = {
        {"a triangle", good, "models/t.gltf", 1, true, nullptr},
        {"no materials", Replace(good, "\"materials\": [{\"name\": \"tri\"}]", "\"materials\": []"), "models/t.gltf", 1,
         false, "Read GLTF materials error in 'models/t.gltf'"},
        {"version without a point", Replace(good, "\"2.0\"", "\"2\""), "models/t.gltf", 1, false,
         "Read GLTF assets error in 'models/t.gltf'"},
        {"no nodes", Replace(good, "\"nodes\": [{\"mesh\": 0}]", "\"nodes\": 0"), "models/t.gltf", 1, false,
         "Read GLTF nodes error in 'models/t.gltf'"},
        {"no JSON", "not json", "models/t.gltf", 1, false, "Parse GLTF json file error: models/t.gltf"},
        {"missing file", "", "models/none.gltf", 1, false, "Load GLTF json fail: models/none.gltf"},
        {"a default scene past the scenes", Replace(good, "\"scene\": 0", "\"scene\": 3"), "models/t.gltf", 1, false,
         "Default scene 3 names none of the 1 scenes in 'models/t.gltf'"},
        {"JSON text under another extension", good, "models/t.GLTFX", 1, true, nullptr},
    };
    for (const docCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfReader reader;
        if (std::string(c.path) != "models/none.gltf") {
            files.files[c.path] = c.text;
        }
        EXPECT_EQ(reader.Load(c.path, c.level), c.result);
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        if (!c.result) {
            EXPECT_EQ(reader.flags, 0u);
            EXPECT_EQ(reader.nodes.Num(), 0);
            EXPECT_EQ(reader.majorVersion, -1);
        }
    }
    // The read levels.
    const struct {
        int level;
        int skins, animations;
    } levels[] = {{1, 0, 0}, {-1, 0, 0}, {2, 1, 0}, {0, 1, 1}, {4, 1, 1}};
    for (const auto& l : levels) {
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, withAnims.Gltf(), l.level)) << l.level;
        EXPECT_EQ(reader.skins.Num(), l.skins) << l.level;
        EXPECT_EQ(reader.animations.Num(), l.animations) << l.level;
        EXPECT_EQ(reader.IsSectionRead(GLTF_SECTION_SKINS), l.skins > 0) << l.level;
        EXPECT_EQ(reader.IsSectionRead(GLTF_SECTION_ANIMATIONS), l.animations > 0) << l.level;
    }
    // Records and their defaults.
    vxGltfReader reader;
    const std::string text = Replace(
        Replace(
            Replace(
                good, "\"nodes\": [{\"mesh\": 0}]",
                "\"nodes\": [{\"name\": \"top\", \"children\": [1], \"matrix\": [1,2,3,4,5,6,7,8,9,10,11,12],"
                " \"rotation\": [1, 2, 3], \"mesh\": null}, {\"name\": \"leaf\", \"mesh\": 0, \"scale\": [2, 2, 2]}]"),
            "\"scene\": 0, ", ""),
        "\"indices\"", "\"mode\": 4, \"attributes2\": {}, \"indices\"");
    ASSERT_TRUE(Load(reader, text, 1)) << AllWarnings();
    EXPECT_EQ(reader.majorVersion, 2);
    EXPECT_EQ(reader.minorVersion, 0);
    EXPECT_FLOAT_EQ(reader.versionNumber, 2.0f);
    EXPECT_EQ(reader.scene, 0);
    EXPECT_EQ(reader.nodes[0].mesh, -1);
    EXPECT_FLOAT_EQ(reader.nodes[0].matrix[1], 0.0f);  // 12 elements keep the identity
    EXPECT_FLOAT_EQ(reader.nodes[0].rotation[3], 1.0f);
    EXPECT_FLOAT_EQ(reader.nodes[1].scale[0], 2.0f);
    EXPECT_EQ(reader.FindSceneMeshNode(), 1);
    EXPECT_STREQ(reader.ParentNodeName(1), "top");
    EXPECT_EQ(reader.ParentNodeName(0), nullptr);
    const vxGltfPrimitive& prim = reader.meshes[0].primitives[0];
    EXPECT_EQ(prim.material, 0);
    EXPECT_EQ(prim.mode, 4);
    EXPECT_EQ(prim.normal, -1);
    EXPECT_EQ(prim.texcoord.Num(), 0);
    reader.scene = 5;
    EXPECT_EQ(reader.FindSceneMeshNode(), -1);
}

// Each node is visited once: a cycle in the children ends the search.
TEST_F(Gltf, NodeCyclesEndTheSearch) {
    vxGltfReader reader;
    reader.nodes.SetNum(3);
    reader.nodes[0].children.Append(1);
    reader.nodes[1].children.Append(0);
    reader.nodes[1].children.Append(2);
    vxList<int> roots;
    roots.Append(0);
    EXPECT_EQ(reader.FindMeshNode(roots), -1);
    reader.nodes[2].mesh = 0;
    EXPECT_EQ(reader.FindMeshNode(roots), 2);
    roots.Append(7);
    roots[0] = -1;
    EXPECT_EQ(reader.FindMeshNode(roots), -1);
}

TEST_F(Gltf, ContainerEdgeCases) {
    const vxGltfDocBuilder doc = Triangle();
    const std::string good = doc.Glb();
    std::string badMagic = good, longer = good, version1 = good, oversize = good;
    PatchU32(badMagic, 0, 0x12345678);
    PatchU32(longer, 8, static_cast<uint32_t>(good.size() + 1));
    PatchU32(version1, 16, 0);  // a version 1 container's content format word
    PatchU32(oversize, 12, 0x7FFFFFF0u);
    // Only the JSON chunk.
    uint32_t jsonLength = static_cast<uint8_t>(good[12]) | static_cast<uint8_t>(good[13]) << 8;
    std::string noBin = good.substr(0, 20 + jsonLength);
    PatchU32(noBin, 8, static_cast<uint32_t>(noBin.size()));
    // A binary chunk longer than the bytes left.
    std::string binPast = good;
    PatchU32(binPast, 20 + jsonLength, 0x00FFFFFFu);
    struct glbCase_t {
        const char* what;
        std::string bytes;
        bool result;
        const char* warning;
    } cases[] = {
        {"a container", good, true, nullptr},
        {"eleven bytes", good.substr(0, 11), false, "Unexpected end of file(11/12 bytes)."},
        {"wrong magic", badMagic, false, "GLB header magic not match in 'models/t.glb': 0x12345678 != 0x46546C67"},
        {"length one more", longer, false, "GLB header length not match in 'models/t.glb'"},
        {"container version 1", version1, false, "GLB first chunk is not json in 'models/t.glb': 0x0 != 0x4E4F534A"},
        {"json chunk past the file", oversize, false, "Read GLB json chunk data error in 'models/t.glb'"},
        {"no binary chunk", noBin, false, "Read GLB bin chunk error in 'models/t.glb'"},
        {"binary chunk past the file", binPast, false, "Read GLB bin chunk data error in 'models/t.glb'"},
    };
    for (const glbCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfReader reader;
        EXPECT_EQ(Load(reader, c.bytes, 1, "models/t.glb"), c.result);
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        EXPECT_EQ(reader.file, nullptr);
        if (!c.result) {
            EXPECT_EQ(reader.nodes.Num(), 0);
        } else {
            ASSERT_EQ(reader.buffers.Num(), 1);
            EXPECT_EQ(reader.buffers[0].data.Num(), static_cast<int>(doc.bin.size()));
        }
    }
}

TEST_F(Gltf, BufferBytes) {
    const vxGltfDocBuilder doc = Triangle();
    const std::string bytes = doc.bin;
    files.files["bin/mesh.bin"] = bytes;
    files.files["models/a/bin/near.bin"] = bytes;
    const std::string base64 = Base64Text(bytes);
    const std::string plain = doc.Json("URI");
    struct bufferCase_t {
        const char* what;
        std::string uri;
        int held;
        std::vector<const char*> warnings;
    } cases[] = {
        {"a data URI in capitals", "DATA:APPLICATION/OCTET-STREAM;BASE64," + base64, 44, {}},
        {"the glTF buffer media type", "data:application/gltf-buffer;base64," + base64, 44, {}},
        {"a file on the search path", "bin/mesh.bin", 44, {}},
        {"a file beside the document",
         "bin/near.bin",
         44,
         {"Load GLTF buffer absolute uri file fail: 'bin/near.bin', try relative path: 'models/a/bin/near.bin'"}},
        {"no base64 marker",
         "data:application/octet-stream," + base64,
         0,
         {"try relative path", "Load GLTF buffer relative uri file fail: models/a/data:application/octet-stream,",
          "Buffer 0 holds 0 of 44 bytes"}},
        {"a parent folder", "../bin/mesh.bin", 0, {"Unsafe buffer uri '../bin/mesh.bin' in 'models/a/x.gltf'"}},
        {"a rooted path", "/etc/passwd", 0, {"Unsafe buffer uri '/etc/passwd'"}},
        {"a drive", "C:\\\\x.bin", 0, {"Unsafe buffer uri 'C:\\x.bin'"}},
    };
    for (const bufferCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, Replace(plain, "URI", c.uri), 1, "models/a/x.gltf")) << AllWarnings();
        EXPECT_EQ(reader.buffers[0].data.Num(), c.held);
        for (const char* w : c.warnings) {
            EXPECT_TRUE(Warned(w)) << w << "\n" << AllWarnings();
        }
        if (c.warnings.empty()) {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reader.buffers[0].data[0]), 44), bytes);
        }
    }
    // byteLength cuts what was loaded; a missing byteLength keeps nothing.
    vxGltfReader reader;
    ASSERT_TRUE(Load(
        reader,
        Replace(Replace(plain, "URI", "bin/mesh.bin"), "\"byteLength\": 44, \"uri\"", "\"byteLength\": 10, \"uri\""),
        1));
    EXPECT_EQ(reader.buffers[0].data.Num(), 10);
    ASSERT_TRUE(Load(reader, Replace(Replace(plain, "URI", "bin/mesh.bin"), "\"byteLength\": 44, ", ""), 1));
    EXPECT_EQ(reader.buffers[0].data.Num(), 0);
}

TEST_F(Gltf, AccessorViews) {
    vxGltfReader reader;
    reader.buffers.SetNum(1);
    reader.buffers[0].data.SetNum(200);
    reader.bufferViews.SetNum(1);
    reader.bufferViews[0].byteOffset = 100;
    const struct {
        int componentType;
        const char* type;
        int elementSize, components;
    } sizes[] = {{5121, "VEC4", 4, 4},   {5123, "VEC4", 8, 4}, {5126, "VEC3", 12, 3},  {5126, "MAT4", 64, 16},
                 {5126, "mat4", 64, 16}, {5120, "VEC2", 2, 2}, {5125, "SCALAR", 4, 1}, {5122, "ROW", 2, 1}};
    for (const auto& s : sizes) {
        reader.accessors.SetNum(1);
        reader.accessors[0].componentType = s.componentType;
        reader.accessors[0].type = s.type;
        reader.accessors[0].byteOffset = 24;
        vxGltfAccessorView view;
        EXPECT_EQ(view.Set(&reader, 0), s.elementSize) << s.type;
        EXPECT_EQ(view.NumComponents(), s.components) << s.type;
        EXPECT_EQ(view.data - &reader.buffers[0].data[0], 124) << s.type;
    }
    vxGltfAccessorView view;
    EXPECT_EQ(view.Set(&reader, -1), 0);
    EXPECT_EQ(view.accessor, nullptr);
    EXPECT_EQ(view.Set(&reader, 1), 0);
    reader.accessors[0].bufferView = 3;
    EXPECT_EQ(view.Set(&reader, 0), 0);
    EXPECT_EQ(view.data, nullptr);
}
