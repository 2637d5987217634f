// The glTF reader and its conversions: the semaphore as glTF and as GLB converts to the
// reference, with and without the transform and origin options; the document, container,
// buffer and view edge cases, the refusals of bad data and the animation rules as tables; the
// driver, every animation at once, the OBJ export and the static import.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "game/anim/MD5Anim.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/models/ModelObj.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertAllAnims.h"
#include "tools/convert/ConvertCommands.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/GltfConvert.h"
#include "tools/convert/GltfReader.h"

namespace {

// The fixture's own file system stands in for the engine's through each test. The member files
// comes before installed, so it is built first and destroyed last, and the global pointer never
// outlives what it names.
class Gltf : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    // Stores the bytes under the path and reads them back through the engine's file system. The
    // path's extension matters, as it takes part in choosing between JSON text and the binary
    // container. Warnings are not cleared here, so a test that counts them resets testCommon
    // first.
    bool Load(vxGltfReader& reader, const std::string& bytes, int level, const char* path = "models/t.gltf") {
        files.files[path] = bytes;
        return reader.Load(path, level);
    }
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
};

}  // namespace

TEST_F(Gltf, SemaphoreConvertsToTheReference) {
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_gltf");
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);
    const vxGltfDocBuilder doc = semaphore::GltfDoc("models/sources/flag_gltf");
    const struct {
        // The second path ends in capitals: the container must be recognised whatever the case of
        // its extension.
        const char* path;
        std::string bytes;
    } forms[] = {{"models/sources/semaphore.gltf", doc.Gltf()}, {"models/sources/semaphore.GLB", doc.Glb()}};
    for (const auto& form : forms) {
        // One loaded reader serves every option case, so a conversion must not change what was
        // read; a joint moved in place would spoil the cases after it.
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, form.bytes, 4, form.path)) << form.path << "\n" << AllWarnings();
        for (const vxConvertOptionCase& c : ConvertOptionCases(true)) {
            SCOPED_TRACE(std::string(form.path) + " flags " + std::to_string(c.flags) + " scale " +
                         std::to_string(c.scale));
            testCommon.Reset();
            vxMd5ConvertMesh mesh;
            // The mesh goes first, because the animation is converted against its joints. Both get
            // the same flags, offset, rotation and scale; an animation moved differently from its
            // mesh would not fit it.
            ASSERT_TRUE(reader.ToMd5Mesh(mesh, c.flags, c.offset, c.rotation, c.scale));
            ASSERT_EQ(mesh.joints.Num(), c.numJoints);
            EXPECT_STREQ(mesh.joints[0].name.c_str(), c.firstName);
            vxMd5ConvertAnim anim;
            ASSERT_TRUE(reader.ToMd5AnimByName(anim, mesh, "WAVE", c.flags, c.offset, c.rotation, c.scale));
            // The references are written without options, so direct comparison works in the plain
            // case alone. The other cases are checked below by where their vertices end up.
            if (c.flags == 0 && c.scale < 0.0f) {
                ExpectCornersNear(mesh, reference, 1e-4f);
                EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from khronos gltf/glb file: ");
                ExpectAnimNear(anim, referenceAnim, 1e-4f);
                EXPECT_STREQ(anim.commandLine.c_str(), "Convert from gltf/glb file: ");
            }
            const vxMd5ConvertTransform transform(c.scale, c.offset, c.rotation);
            // Compared corner by corner along the triangles, so the two meshes may number their
            // vertices differently. Positions(-1) is the bind pose, moved by the same settings the
            // converter was given.
            ExpectPositionsNear(
                semaphore::CornerPositions(mesh, BindPositions(mesh)),
                semaphore::CornerPositions(reference, MovedPositions(semaphore::Positions(-1), transform)), 1e-4f,
                "bind");
            ASSERT_EQ(anim.frames.Num(), semaphore::NUM_FRAMES);
            EXPECT_EQ(anim.frameRate, 24);
            for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
                const auto posed = semaphore::PosedPositions(mesh, anim, f);
                const auto want = MovedPositions(semaphore::Positions(f), transform);
                ExpectPositionsNear(semaphore::CornerPositions(mesh, posed),
                                    semaphore::CornerPositions(reference, want), 1e-4f, "frame " + std::to_string(f));
                // The wanted bounds come from the moved positions, so a converter that moves the
                // poses and leaves the bounds at the old place fails here.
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
    // The three indexes take 6 bytes, and the positions start at 8, the next multiple of four.
    // With 36 bytes of positions the buffer is 44 bytes long, the number that BufferBytes and the
    // listing test expect.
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

// Replaces the first match alone. A missing pattern is reported as a failure and the text comes
// back unchanged, so a changed document layout cannot quietly turn an edge case into the ordinary
// one.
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
        // Materials are optional: a primitive without one takes the default material.
        {"no materials", Replace(good, "\"materials\": [{\"name\": \"tri\"}]", "\"materials\": []"), "models/t.gltf", 1,
         true, nullptr},
        {"version without a point", Replace(good, "\"2.0\"", "\"2\""), "models/t.gltf", 1, false,
         "Read GLTF assets error in 'models/t.gltf'"},
        {"no nodes", Replace(good, "\"nodes\": [{\"mesh\": 0}]", "\"nodes\": 0"), "models/t.gltf", 1, false,
         "Read GLTF nodes error in 'models/t.gltf'"},
        {"no JSON", "not json", "models/t.gltf", 1, false, "Parse GLTF json file error: models/t.gltf"},
        {"missing file", "", "models/none.gltf", 1, false, "Load GLTF json fail: models/none.gltf"},
        {"a default scene past the scenes", Replace(good, "\"scene\": 0", "\"scene\": 3"), "models/t.gltf", 1, false,
         "Default scene 3 names none of the 1 scenes in 'models/t.gltf'"},
        {"JSON text under another extension", good, "models/t.GLTFX", 1, true, nullptr},
        // Past float's range a number rounds to an infinity: the joints would be made of it.
        {"a node translation of 1e39",
         Replace(good, "\"nodes\": [{\"mesh\": 0}]", "\"nodes\": [{\"mesh\": 0, \"translation\": [0, 1e39, 0]}]"),
         "models/t.gltf", 1, false, "Node 0 holds a transform value that is not finite"},
        {"a node rotation of -1e39",
         Replace(good, "\"nodes\": [{\"mesh\": 0}]", "\"nodes\": [{\"mesh\": 0, \"rotation\": [0, 0, -1e39, 1]}]"),
         "models/t.gltf", 1, false, "Read GLTF nodes error in 'models/t.gltf'"},
    };
    for (const docCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfReader reader;
        // The missing file is the one case that must not be stored, so its empty text is never
        // used.
        if (std::string(c.path) != "models/none.gltf") {
            files.files[c.path] = c.text;
        }
        EXPECT_EQ(reader.Load(c.path, c.level), c.result);
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        // A refused load must leave nothing half read: no section marked as read, no nodes and the
        // version back at -1, even when the failure came after some sections had been parsed.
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
    // Levels 1 and -1 stop before the skins, 2 takes skins without animations, and 0 and 4 take
    // both. The section flags have to agree with the counts.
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
    // Innermost first: two nodes with values of the wrong length or null, then the scene entry
    // taken out, then a mode and an unknown attribute key added. The last Replace hits the first
    // \"indices\", that of the one primitive.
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
    // The entry was removed above, so this is the default: the first scene.
    EXPECT_EQ(reader.scene, 0);
    EXPECT_EQ(reader.nodes[0].mesh, -1);
    EXPECT_FLOAT_EQ(reader.nodes[0].matrix[1], 0.0f);  // 12 elements keep the identity
    // Three numbers are not a quaternion, so none is taken and the identity's w of 1 stays, just
    // as the matrix of 12 elements is ignored whole.
    EXPECT_FLOAT_EQ(reader.nodes[0].rotation[3], 1.0f);
    EXPECT_FLOAT_EQ(reader.nodes[1].scale[0], 2.0f);
    // The search starts at the scene's root, node 0, whose null mesh counts as none, and goes down
    // to its child, node 1.
    EXPECT_EQ(reader.FindSceneMeshNode(), 1);
    EXPECT_STREQ(reader.ParentNodeName(1), "top");
    EXPECT_EQ(reader.ParentNodeName(0), nullptr);
    const vxGltfPrimitive& prim = reader.meshes[0].primitives[0];
    EXPECT_EQ(prim.material, 0);
    EXPECT_EQ(prim.mode, 4);
    EXPECT_EQ(prim.normal, -1);
    EXPECT_EQ(prim.texcoord.Num(), 0);
    // Set by hand, since Load refuses a document whose default scene is past the list. The search
    // has to check the index itself and answers -1.
    reader.scene = 5;
    EXPECT_EQ(reader.FindSceneMeshNode(), -1);
}

// Each node is visited once: a cycle in the children ends the search.
TEST_F(Gltf, NodeCyclesEndTheSearch) {
    vxGltfReader reader;
    // Nodes 0 and 1 name each other as children, and node 2 hangs below 1. With no mesh anywhere
    // the search has to come to an end with -1; once node 2 has a mesh it must be found past the
    // cycle.
    reader.nodes.SetNum(3);
    reader.nodes[0].children.Append(1);
    reader.nodes[1].children.Append(0);
    reader.nodes[1].children.Append(2);
    vxList<int> roots;
    roots.Append(0);
    EXPECT_EQ(reader.FindMeshNode(roots), -1);
    reader.nodes[2].mesh = 0;
    EXPECT_EQ(reader.FindMeshNode(roots), 2);
    // The roots are now -1 and 7, both outside the three nodes. They are passed over, so node 2 is
    // no longer reached although it still has a mesh.
    roots.Append(7);
    roots[0] = -1;
    EXPECT_EQ(reader.FindMeshNode(roots), -1);
}

TEST_F(Gltf, ContainerEdgeCases) {
    const vxGltfDocBuilder doc = Triangle();
    const std::string good = doc.Glb();
    std::string badMagic = good, longer = good, version1 = good, oversize = good;
    // The container starts with magic, version and total length at bytes 0, 4 and 8. The first
    // chunk's length is at 12, its type at 16 and its data at 20. Each copy has one of these words
    // changed.
    PatchU32(badMagic, 0, 0x12345678);
    PatchU32(longer, 8, static_cast<uint32_t>(good.size() + 1));
    PatchU32(version1, 16, 0);  // a version 1 container's content format word
    PatchU32(oversize, 12, 0x7FFFFFF0u);
    // Only the JSON chunk.
    uint32_t jsonLength = static_cast<uint8_t>(good[12]) | static_cast<uint8_t>(good[13]) << 8;
    std::string noBin = good.substr(0, 20 + jsonLength);
    // The total is corrected to the shortened size; otherwise the length check would refuse the
    // file first and the missing binary chunk would never be reached.
    PatchU32(noBin, 8, static_cast<uint32_t>(noBin.size()));
    // A binary chunk longer than the bytes left.
    std::string binPast = good;
    // The binary chunk's own length word follows straight after the JSON data, at 20 + jsonLength.
    // The total length still fits, so the chunk check has to catch this one.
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
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        // Checked for good and bad input alike: the reader must have closed its file and cleared
        // the pointer on every way out.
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
    // The document is written with the word URI in place of the buffer's address, and each case
    // puts its own text there.
    const std::string plain = doc.Json("URI");
    // held is the number of bytes the reader ends up with. A buffer that cannot be read leaves 0
    // bytes and a warning but does not fail the load, hence the ASSERT_TRUE on Load for every
    // case.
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
            EXPECT_TRUE(WarningContains(w)) << w << "\n" << AllWarnings();
        }
        if (c.warnings.empty()) {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reader.buffers[0].data[0]), 44), bytes);
        }
    }
    // byteLength cuts what was loaded; a missing byteLength keeps nothing.
    vxGltfReader reader;
    // Of the 44 bytes in the file 10 are kept, as the document says.
    ASSERT_TRUE(Load(
        reader,
        Replace(Replace(plain, "URI", "bin/mesh.bin"), "\"byteLength\": 44, \"uri\"", "\"byteLength\": 10, \"uri\""),
        1));
    EXPECT_EQ(reader.buffers[0].data.Num(), 10);
    // The same reader loads again, so the 10 bytes of the load before must be gone as well.
    ASSERT_TRUE(Load(reader, Replace(Replace(plain, "URI", "bin/mesh.bin"), "\"byteLength\": 44, ", ""), 1));
    EXPECT_EQ(reader.buffers[0].data.Num(), 0);
}

TEST_F(Gltf, AccessorViews) {
    // Built by hand without a document, so the view's arithmetic is tested alone. The data starts
    // at the view's offset plus the accessor's: 100 + 24 = 124 in a buffer of 200 bytes.
    vxGltfReader reader;
    reader.buffers.SetNum(1);
    reader.buffers[0].data.SetNum(200);
    reader.bufferViews.SetNum(1);
    reader.bufferViews[0].byteOffset = 100;
    // The size is the component's width times the count its type names: four unsigned shorts make
    // 8 bytes, sixteen floats 64. The type's case does not matter, and an unknown name such as ROW
    // counts as one component, here 2 bytes.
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
    // View 3 does not exist in a list of one. Set returns 0 and leaves data null, so a caller that
    // checks either one does not read through a pointer from an earlier call.
    reader.accessors[0].bufferView = 3;
    EXPECT_EQ(view.Set(&reader, 0), 0);
    EXPECT_EQ(view.data, nullptr);
}

namespace {

// A small skinned document: joints "root" and "arm" (rest (1 0 0) on root), one triangle whose
// vertices sit on root, arm and half of each, and "run", two keys of the arm's translation.
struct skinnedDoc_t {
    std::string weightsBytes;  // three VEC4 elements
    int weightsType = 5126;
    bool normalizedWeights = false;
    bool withWeights = true;
    // Four joint bytes per vertex, as positions in the skin's joint list and not node numbers. The
    // length is given because the string holds zero bytes. Vertex 2 is bytes 8 to 11.
    std::string joints = std::string("\0\0\0\0\1\0\0\0\0\1\0\0", 12);
    std::string animations;  // empty: "run"
    std::string nodes =
        "[{\"mesh\": 0, \"skin\": 0}, {\"name\": \"root\", \"children\": [2]}, "
        "{\"name\": \"arm\", \"translation\": [1, 0, 0]}]";
    // Joint 0 of the skin is node 1 and joint 1 is node 2, as node 0 is the mesh.
    std::string skins = "[{\"joints\": [1, 2]}]";
    std::string primitiveExtra;
    int indexType = 5123;  // unsigned short; 5125 unsigned int
    bool withTexcoord = false;

    skinnedDoc_t() {
        vxLeBytes w;
        for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) {
            w.F32(f);
        }
        weightsBytes = w.bytes;
    }
    vxGltfDocBuilder Build() const {
        vxGltfDocBuilder d;
        vxLeBytes idx;
        for (int i : {0, 1, 2}) {
            if (indexType == 5125) {
                idx.U32(static_cast<uint32_t>(i));
            } else {
                idx.U16(static_cast<uint16_t>(i));
            }
        }
        const int ia = d.Accessor(idx.bytes, indexType, "SCALAR", 3);
        const int pa = d.Floats({0, 0, 0, 2, 0, 0, 1, 1, 0}, "VEC3", 3);
        const int ja = d.Accessor(joints, 5121, "VEC4", 3);
        std::string weights;
        if (withWeights) {
            weights = ", \"WEIGHTS_0\": " +
                      std::to_string(d.Accessor(weightsBytes, weightsType, "VEC4", 3, normalizedWeights));
        }
        if (withTexcoord) {
            weights += ", \"TEXCOORD_0\": " + std::to_string(d.Floats({0.25f, 0.5f, 1, 0, -0.5f, 2}, "VEC2", 2));
        }
        d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
                   ", \"JOINTS_0\": " + std::to_string(ja) + weights + "}, \"indices\": " + std::to_string(ia) +
                   primitiveExtra + "}]}]";
        d.materials = "[{\"name\": \"skin\"}]";
        d.scenes = "[{\"nodes\": [0, 1]}]";
        d.nodes = nodes;
        d.skins = skins;
        // These are accessors 4 and 5 as long as weights are written and texture coordinates are
        // not. Tests that write their own animation text name them by these numbers, so an
        // accessor added above this line would shift them.
        const int input = d.Floats({0.0f, 1.0f}, "SCALAR", 1);
        const int output = d.Floats({1, 0, 0, 3, 0, 0}, "VEC3", 3);
        d.animations = !animations.empty()
                           ? animations
                           : "[{\"name\": \"run\", \"samplers\": [{\"input\": " + std::to_string(input) +
                                 ", \"output\": " + std::to_string(output) +
                                 "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": "
                                 "\"translation\"}}]}]";
        return d;
    }
};

}  // namespace

TEST_F(Gltf, MeshEdgeCases) {
    skinnedDoc_t plain;
    const auto weights = [](std::initializer_list<float> values) {
        vxLeBytes w;
        for (float f : values) {
            w.F32(f);
        }
        return w.bytes;
    };
    // Vertex 2 on joints (0, 1, 0, 0) with weights (0, 1, 0, 0), as exporters write a vertex bound
    // to the second bone only; vertex 0 a single weight short of 1.
    skinnedDoc_t single;
    single.weightsBytes = weights({0.7f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    skinnedDoc_t spread;  // vertex 2's weights in the first and third slots, a zero between
    spread.joints = std::string("\0\0\0\0\1\0\0\0\0\0\1\0", 12);
    spread.weightsBytes = weights({1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.75f, 0.0f});
    skinnedDoc_t allZero;
    allZero.weightsBytes = weights({1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    skinnedDoc_t nanWeight;
    nanWeight.weightsBytes = weights({1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, std::nanf(""), 0.5f, 0.0f, 0.0f});
    skinnedDoc_t noWeights;
    noWeights.withWeights = false;
    skinnedDoc_t normalized;  // unsigned bytes over 255: 255 and 128, 127
    // The bytes for vertex 2 are 128 and 127, which add up to 255, so after the division by 255
    // the biases sum to 1 and no warning is due.
    normalized.weightsType = 5121;
    normalized.normalizedWeights = true;
    normalized.weightsBytes = std::string("\xff\0\0\0\xff\0\0\0\x80\x7f\0\0", 12);
    skinnedDoc_t noSkin;
    noSkin.nodes = Replace(noSkin.nodes, ", \"skin\": 0", "");
    skinnedDoc_t jointPast;
    // Byte 9 is the second joint slot of vertex 2. Its weight is 0.5, so the joint is really used
    // and cannot be skipped as a slot without weight.
    jointPast.joints[9] = 5;
    skinnedDoc_t points;
    points.primitiveExtra = ", \"mode\": 0";
    skinnedDoc_t secondRoot;  // the arm's parent is outside the skin
    secondRoot.nodes =
        "[{\"mesh\": 0, \"skin\": 0}, {\"name\": \"root\"}, {\"name\": \"arm\", \"translation\": [1, 0, "
        "0]}, {\"name\": \"holder\", \"children\": [2]}]";
    // A refused primitive does not fail the call: ToMd5Mesh returns true with no sub-mesh in it.
    // In this table the missing skin alone returns false.
    struct meshCase_t {
        const char* what;
        const skinnedDoc_t* doc;
        bool result;
        int numSubMeshes;
        std::vector<float> biases;  // of vertex 2 (the third corner)
        std::vector<int> joints;    // of vertex 2's weights
        const char* warning;
    } cases[] = {
        {"float weights", &plain, true, 1, {0.5f, 0.5f}, {0, 1}, nullptr},
        {"a zero first weight is skipped, the rest kept",
         &single,
         true,
         1,
         {1.0f},
         {1},
         "wedge '0' only 1 bone 'root' but weight is not 1 '0.700000'"},
        {"a zero between two weights", &spread, true, 1, {0.25f, 0.75f}, {0, 1}, nullptr},
        {"no weight above zero refuses the primitive",
         &allZero,
         true,
         0,
         {},
         {},
         "Mesh primitive '0' vertex 2 has no joint weight above 0"},
        {"a weight that is no number refuses the primitive",
         &nanWeight,
         true,
         0,
         {},
         {},
         "Mesh primitive '0' vertex 2 holds a value that is not finite"},
        {"no weights: a share each", &noWeights, true, 1, {0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 0, 0}, nullptr},
        {"normalised unsigned bytes", &normalized, true, 1, {128 / 255.0f, 127 / 255.0f}, {0, 1}, nullptr},
        {"no skin", &noSkin, false, 0, {}, {}, "Mesh node '0' no skin"},
        {"joint past the skin",
         &jointPast,
         true,
         0,
         {},
         {},
         "Mesh primitive '0' vertex 2 names joint 5 of the skin's 2"},
        {"points are skipped", &points, true, 0, {}, {}, nullptr},
        {"a second root", &secondRoot, true, 1, {0.5f, 0.5f}, {0, 1}, "Has more root bone: 2"},
    };
    for (const meshCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, c.doc->Build().Gltf(), 2)) << AllWarnings();
        vxMd5ConvertMesh mesh;
        EXPECT_EQ(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f), c.result);
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty() || !c.result) << AllWarnings();
        }
        ASSERT_EQ(mesh.meshes.Num(), c.numSubMeshes);
        if (c.numSubMeshes == 0) {
            continue;
        }
        // Weights are looked up from firstWeight, since vertices 0 and 1 come first in the list
        // with a number of weights that depends on the case.
        const vxMd5ConvertSubMesh& sub = mesh.meshes[0];
        // (0, 1, 2) is stored (0, 2, 1).
        EXPECT_EQ(sub.tris[0].indexes[1], 2);
        EXPECT_EQ(sub.tris[0].indexes[2], 1);
        const vxMd5ConvertVert& v = sub.verts[2];
        ASSERT_EQ(v.numWeights, static_cast<int>(c.biases.size()));
        for (int w = 0; w < v.numWeights; w++) {
            EXPECT_NEAR(sub.weights[v.firstWeight + w].bias, c.biases[w], 1e-6f) << w;
            EXPECT_EQ(sub.weights[v.firstWeight + w].joint, c.joints[w]) << w;
        }
    }
    // The single weight of 0.7 warns and is forced to 1.
    testCommon.Reset();
    vxGltfReader reader;
    ASSERT_TRUE(Load(reader, single.Build().Gltf(), 2));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(reader.ToMd5Mesh(mesh, MD5_CONVERT_ADD_ORIGIN, nullptr, nullptr, -1.0f));
    EXPECT_TRUE(WarningContains("wedge '0' only 1 bone 'root' but weight is not 1 '0.700000'"));
    EXPECT_FLOAT_EQ(mesh.meshes[0].weights[0].bias, 1.0f);
    // Skin joint 0 becomes md5 joint 1, because the added origin takes index 0. A weight that kept
    // its old number would follow the origin instead of the root.
    EXPECT_EQ(mesh.meshes[0].weights[0].joint, 1);  // one on with the origin joint
    EXPECT_STREQ(mesh.joints[0].name.c_str(), "origin");
}

// Two skinned primitives on the same vertices, the first with its own indexes and joints: a
// first primitive refused at any corner leaves no sub-mesh, and the second converts whole.
// Unsigned int indexes over float weights and byte joints, the usual layout, are read straight
// from the bytes; every other layout through the accessor views. Both give the same mesh and the
// same warnings in the same order.
TEST_F(Gltf, PlainSkinnedLayoutConvertsAsTheOthers) {
    // Writes plain floats, so a negative zero keeps its sign bit in the buffer.
    const auto floats = [](std::initializer_list<float> values) {
        vxLeBytes b;
        for (float f : values) {
            b.F32(f);
        }
        return b.bytes;
    };
    skinnedDoc_t plain;
    skinnedDoc_t textured;
    textured.withTexcoord = true;
    skinnedDoc_t lone;  // single weights short of 1, one sum short of 1
    lone.weightsBytes = floats({0.7f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f});
    skinnedDoc_t four;  // all four weights, one a negative zero that is skipped
    // Vertex 0 spreads 0.25 over joints 0, 1, 0 and 1, so joints repeat and must not be merged in
    // one path and kept apart in the other. In vertex 1 the -0 in the second slot is not above
    // zero and is passed over.
    four.joints = std::string("\0\1\0\1\1\0\0\0\0\1\1\0", 12);
    four.weightsBytes = floats({0.25f, 0.25f, 0.25f, 0.25f, 0.5f, -0.0f, 0.5f, 0.0f, 0.5f, 0.25f, 0.25f, 0.0f});
    skinnedDoc_t jointPast;
    jointPast.joints[9] = 5;
    const struct {
        const char* what;
        skinnedDoc_t* doc;
        int flags;
    } cases[] = {
        {"two weights", &plain, 0},
        {"texture coordinates, an origin joint", &textured, MD5_CONVERT_ADD_ORIGIN},
        {"weights that warn", &lone, 0},
        {"four weights", &four, 0},
        {"a joint past the skin", &jointPast, 0},
    };
    const vxVec3 offset(1.5f, -2.0f, 0.25f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings[2];
        vxMd5ConvertMesh meshes[2];
        for (int form = 0; form < 2; form++) {
            // The index type picks the path: 5123 goes through the accessor views, 5125 is read
            // straight from the bytes. Nothing else in the document differs except the buffer
            // offsets that follow from the wider indexes.
            c.doc->indexType = form == 0 ? 5123 : 5125;
            testCommon.Reset();
            vxGltfReader reader;
            ASSERT_TRUE(Load(reader, c.doc->Build().Gltf(), 2)) << AllWarnings();
            ASSERT_TRUE(reader.ToMd5Mesh(meshes[form], c.flags, nullptr, nullptr, -1.0f));
            vxMd5ConvertMesh moved;
            ASSERT_TRUE(reader.ToMd5Mesh(moved, c.flags, &offset, nullptr, 2.0f));
            // The moved mesh's first sub-mesh is appended so that one loop compares both results.
            // When the primitive was refused an empty sub-mesh takes its place, which keeps the
            // two lists the same length.
            meshes[form].meshes.Append(moved.meshes.Num() > 0 ? moved.meshes[0] : vxMd5ConvertSubMesh());
            // Collected after both conversions, so the order of warnings is compared over the
            // plain and the moved call together.
            warnings[form] = testCommon.warnings;
        }
        EXPECT_EQ(warnings[0], warnings[1]);
        ASSERT_EQ(meshes[0].meshes.Num(), meshes[1].meshes.Num());
        for (int m = 0; m < meshes[0].meshes.Num(); m++) {
            const vxMd5ConvertSubMesh& a = meshes[0].meshes[m];
            const vxMd5ConvertSubMesh& b = meshes[1].meshes[m];
            ASSERT_EQ(a.verts.Num(), b.verts.Num()) << m;
            ASSERT_EQ(a.weights.Num(), b.weights.Num()) << m;
            ASSERT_EQ(a.tris.Num(), b.tris.Num()) << m;
            for (int v = 0; v < a.verts.Num(); v++) {
                // Raw bytes, not values near each other: the direct path has to do the same float
                // operations in the same order. Even a 0 against a -0 fails here.
                EXPECT_EQ(memcmp(&a.verts[v], &b.verts[v], sizeof(a.verts[v])), 0) << m << " vertex " << v;
            }
            for (int w = 0; w < a.weights.Num(); w++) {
                EXPECT_EQ(memcmp(&a.weights[w], &b.weights[w], sizeof(a.weights[w])), 0) << m << " weight " << w;
            }
            for (int t = 0; t < a.tris.Num(); t++) {
                EXPECT_EQ(memcmp(&a.tris[t], &b.tris[t], sizeof(a.tris[t])), 0) << m << " triangle " << t;
            }
        }
    }
}

TEST_F(Gltf, SkinnedCornersAreCheckedBeforeAnyIsKept) {
    const auto u32 = [](std::initializer_list<uint32_t> values) {
        vxLeBytes b;
        for (uint32_t v : values) {
            b.U32(v);
        }
        return b.bytes;
    };
    const std::string fourJoints = std::string("\0\0\0\0\1\0\0\0\0\1\0\0", 12);
    // Each refused case has two good corners or more before or beside the bad one, so a converter
    // that kept records while still checking would leave some behind. The index 0xffffffff is read
    // as signed and named -1.
    const struct {
        const char* what;
        std::string indexes;  // the first primitive's
        int indexType;
        int indexStride;      // 0: packed
        std::string joints;   // the first primitive's, two or three VEC4 elements
        const char* warning;  // null: both convert, silently
    } cases[] = {
        {"unsigned int indexes", u32({0, 1, 2}), 5125, 0, fourJoints, nullptr},
        {"unsigned short indexes", std::string("\0\0\1\0\2\0", 6), 5123, 0, fourJoints, nullptr},
        {"an index past the positions", u32({0, 1, 3}), 5125, 0, fourJoints,
         "Mesh primitive '0' index 2 names vertex 3 past its attributes"},
        {"a negative index", u32({0, 0xffffffffu, 2}), 5125, 0, fourJoints,
         "Mesh primitive '0' index 1 names vertex -1 past its attributes"},
        {"joints for two vertices of three", u32({0, 1, 2}), 5125, 0, fourJoints.substr(0, 8),
         "Mesh primitive '0' index 2 names vertex 2 past its attributes"},
        {"a joint past the skin on the last vertex", u32({0, 1, 2}), 5125, 0,
         std::string("\0\0\0\0\1\0\0\0\0\1\0\3", 12), "Mesh primitive '0' vertex 2 names joint 3 of the skin's 2"},
        {"indexes strided closer than their size", u32({0, 1, 2}), 5125, 2, fourJoints,
         "Mesh primitive '0' index 0 lies outside its buffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfDocBuilder d = skinnedDoc_t().Build();
        // Accessors 0 to 3 are the plain primitive's indexes, positions, joints and weights.
        const int ia = d.Accessor(c.indexes, c.indexType, "SCALAR", 3);
        // A buffer view is kept as JSON text, and the stride goes in before its closing brace.
        // This has to happen before the next Accessor call, while back() is still the view of the
        // indexes.
        if (c.indexStride > 0) {
            d.bufferViews.back().insert(d.bufferViews.back().size() - 1,
                                        ", \"byteStride\": " + std::to_string(c.indexStride));
        }
        // Eight joint bytes make two elements, one fewer than the positions; index 2 then names a
        // vertex that has a position and no joints.
        const int ja = d.Accessor(c.joints, 5121, "VEC4", static_cast<int>(c.joints.size()) / 4);
        // The two primitives share positions and weights. The first brings its own indexes, joints
        // and material 1; the second uses the plain accessors and material 0, so the shader name
        // tells which one is left.
        d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": 1, \"JOINTS_0\": " + std::to_string(ja) +
                   ", \"WEIGHTS_0\": 3}, \"indices\": " + std::to_string(ia) +
                   ", \"material\": 1}, {\"attributes\": {\"POSITION\": 1, \"JOINTS_0\": 2, \"WEIGHTS_0\": 3}, "
                   "\"indices\": 0}]}]";
        d.materials = "[{\"name\": \"skin\"}, {\"name\": \"first\"}]";
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, d.Glb(), 2, "models/t.glb")) << AllWarnings();
        vxMd5ConvertMesh mesh;
        ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        ASSERT_EQ(mesh.meshes.Num(), c.warning ? 1 : 2);
        for (int m = 0; m < mesh.meshes.Num(); m++) {
            const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
            // With two sub-meshes the first is \"first\" and the second \"skin\". With one left it
            // is at index 0, and the condition picks \"skin\", that of the primitive that was not
            // refused.
            EXPECT_STREQ(sub.shader.c_str(), m + 1 < mesh.meshes.Num() ? "first" : "skin") << m;
            ASSERT_EQ(sub.verts.Num(), 3) << m;
            ASSERT_EQ(sub.tris.Num(), 1) << m;
            EXPECT_EQ(sub.tris[0].indexes[0], 0);
            EXPECT_EQ(sub.tris[0].indexes[1], 2);
            EXPECT_EQ(sub.tris[0].indexes[2], 1);
            // Vertex 2 at (1, 1, 0) on both joints, half each; the arm stands at (1, 0, 0).
            ASSERT_EQ(sub.weights.Num(), 4) << m;
            const vxMd5ConvertVert& v = sub.verts[2];
            // Vertices 0 and 1 hold one weight each, so vertex 2 starts at 2 and the list has 4.
            // Weights left over from a refused primitive would push these numbers up.
            ASSERT_EQ(v.firstWeight, 2);
            ASSERT_EQ(v.numWeights, 2);
            EXPECT_EQ(sub.weights[2].joint, 0);
            EXPECT_EQ(sub.weights[3].joint, 1);
            EXPECT_FLOAT_EQ(sub.weights[3].bias, 0.5f);
            ExpectVecNear(sub.weights[2].offset, vxVec3(1, 1, 0), 1e-6f, "on the root");
            // An offset is the vertex seen from its joint: 1 1 0 less the arm's place 1 0 0 is 0 1
            // 0.
            ExpectVecNear(sub.weights[3].offset, vxVec3(0, 1, 0), 1e-6f, "on the arm");
        }
    }
}

TEST_F(Gltf, AnimationChannels) {
    const auto anim = [](const std::string& channels, const std::string& samplers) {
        return "[{\"name\": \"run\", \"samplers\": " + samplers + ", \"channels\": " + channels + "}]";
    };
    const auto arm = [](const char* path, int sampler) {
        return "{\"sampler\": " + std::to_string(sampler) + ", \"target\": {\"node\": 2, \"path\": \"" + path + "\"}}";
    };
    // Accessors of the small document: 4 the key times 0 and 1 s, 5 the arm's translations
    // (1 0 0) and (3 0 0); added below: 6 two turns of 90 degrees about z, 7 (2 0 0) twice,
    // 8 the key times 0 and 0.5 s, 9 a spline's in-tangent, value and out-tangent per key, 10 a
    // scale of 1 twice. Each channel is sampled at 24 frames a second over the animation's span.
    struct animCase_t {
        // A last frame is counted at both ends of the span: one second at 24 frames a second makes
        // 25 frames, and frame 12 is at 0.5 s.
        const char* what;
        std::string animations;
        bool result;
        int frames;
        vxVec3 armAtMid;   // the arm's parent-relative position at frame 12 (0.5 s)
        vxVec3 armAtLast;  // and in the last frame
        const char* warning;
    } cases[] = {
        {"two keys a second apart: 25 frames, linear between", "", true, 25, vxVec3(2, 0, 0), vxVec3(3, 0, 0), nullptr},
        {"a step sampler holds its key",
         anim("[" + arm("translation", 0) + "]", "[{\"input\": 4, \"output\": 5, \"interpolation\": \"STEP\"}]"), true,
         25, vxVec3(1, 0, 0), vxVec3(3, 0, 0), nullptr},
        // Values 1 and 3 with an out-tangent of 4 on the first key: the Hermite curve, not a line.
        {"a spline sampler reads element 3k + 1 and its tangents",
         anim("[" + arm("translation", 0) + "]", "[{\"input\": 4, \"output\": 9, \"interpolation\": \"CUBICSPLINE\"}]"),
         true, 25, vxVec3(2.5f, 0, 0), vxVec3(3, 0, 0), nullptr},
        {"a spline sampler with one value a key is refused",
         anim("[" + arm("translation", 0) + "]", "[{\"input\": 4, \"output\": 5, \"interpolation\": \"CUBICSPLINE\"}]"),
         false, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 0),
         "Animation 'run' sampler 0 holds 2 values for 2 CUBICSPLINE keys: 6 are due"},
        {"an output longer than its keys is refused",
         anim("[" + arm("translation", 0) + "]", "[{\"input\": 8, \"output\": 9}]"), false, 0, vxVec3(0, 0, 0),
         vxVec3(0, 0, 0), "Animation 'run' sampler 0 holds 6 values for 2 LINEAR keys: 2 are due"},
        {"an interpolation the format does not name",
         anim("[" + arm("translation", 0) + "]", "[{\"input\": 4, \"output\": 5, \"interpolation\": \"SMOOTH\"}]"),
         false, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 0),
         "sampler 0 interpolation 'SMOOTH' is not one this converter reads"},
        // A half-second channel beside a second-long one: each by its own key times.
        {"a channel that ends early holds its last key",
         anim("[" + arm("translation", 0) + ", {\"sampler\": 1, \"target\": {\"node\": 1, \"path\": \"rotation\"}}]",
              "[{\"input\": 8, \"output\": 5}, {\"input\": 4, \"output\": 6}]"),
         true, 25, vxVec3(3, 0, 0), vxVec3(3, 0, 0), nullptr},
        // Three keys are a second of 25 frames, not three frames.
        {"keys at 0, 0.9 and 1 s", anim("[" + arm("translation", 0) + "]", "[{\"input\": 12, \"output\": 13}]"), true,
         25, vxVec3(5, 0, 0), vxVec3(10, 0, 0), nullptr},
        {"key times that run backwards", anim("[]", "[{\"input\": 14, \"output\": 5}]"), false, 0, vxVec3(0, 0, 0),
         vxVec3(0, 0, 0), "Animation 'run' sampler 0 key times run backwards"},
        {"a later channel replaces, the path in capitals",
         anim("[" + arm("translation", 0) + ", " + arm("TRANSLATION", 1) + "]",
              "[{\"input\": 4, \"output\": 5}, {\"input\": 4, \"output\": 7}]"),
         true, 25, vxVec3(2, 0, 0), vxVec3(2, 0, 0), nullptr},
        {"a scale channel of 1 changes nothing",
         anim("[" + arm("translation", 0) + ", " + arm("scale", 1) + "]",
              "[{\"input\": 4, \"output\": 5}, {\"input\": 4, \"output\": 10}]"),
         true, 25, vxVec3(2, 0, 0), vxVec3(3, 0, 0), nullptr},
        {"a scale channel that is not uniform is refused",
         anim("[" + arm("scale", 0) + "]", "[{\"input\": 4, \"output\": 5}]"), false, 0, vxVec3(0, 0, 0),
         vxVec3(0, 0, 0), "Node 2 'arm' has a scale that is not uniform"},
        {"a uniform scale channel is refused: md5 joints hold no scale",
         anim("[" + arm("scale", 0) + "]", "[{\"input\": 4, \"output\": 11}]"), false, 0, vxVec3(0, 0, 0),
         vxVec3(0, 0, 0), "Animation 'run' scales joint 'arm' away from its rest scale"},
        {"morph target weights are refused", anim("[" + arm("weights", 0) + "]", "[{\"input\": 4, \"output\": 5}]"),
         false, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 0), "channel 0 animates 'weights', which md5anim cannot hold"},
        {"no samplers", anim("[]", "[]"), false, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 0), "Animation 'run' has no sampler"},
        {"a channel's sampler outside the list",
         anim("[" + arm("rotation", 4) + "]", "[{\"input\": 4, \"output\": 5}]"), false, 0, vxVec3(0, 0, 0),
         vxVec3(0, 0, 0), "Animation 'run' channel 0 names sampler 4 of 1"},
        {"a channel's node outside the list",
         anim("[{\"sampler\": 0, \"target\": {\"node\": 9, \"path\": \"rotation\"}}]",
              "[{\"input\": 4, \"output\": 5}]"),
         false, 0, vxVec3(0, 0, 0), vxVec3(0, 0, 0), "and node 9 of 3"},
    };
    const auto build = [](const std::string& animations) {
        skinnedDoc_t doc;
        doc.animations = animations;
        vxGltfDocBuilder built = doc.Build();
        // The order of these calls is the numbering: each adds the next accessor, and the
        // animation texts above name them as 6 to 14. A new one belongs at the end.
        built.Floats({0, 0, 0.70710677f, 0.70710677f, 0, 0, 0.70710677f, 0.70710677f}, "VEC4", 4);  // 6
        built.Floats({2, 0, 0, 2, 0, 0}, "VEC3", 3);                                                // 7
        built.Floats({0.0f, 0.5f}, "SCALAR", 1);                                                    // 8
        built.Floats({0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}, "VEC3", 3);            // 9
        built.Floats({1, 1, 1, 1, 1, 1}, "VEC3", 3);                                                // 10
        built.Floats({1, 1, 1, 2, 2, 2}, "VEC3", 3);                                                // 11
        built.Floats({0.0f, 0.9f, 1.0f}, "SCALAR", 1);                                              // 12
        built.Floats({0, 0, 0, 9, 0, 0, 10, 0, 0}, "VEC3", 3);                                      // 13
        built.Floats({1.0f, 0.0f}, "SCALAR", 1);                                                    // 14
        return built.Gltf();
    };
    for (const animCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, build(c.animations), 4)) << AllWarnings();
        vxMd5ConvertMesh mesh;
        ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
        vxMd5ConvertAnim out;
        EXPECT_EQ(reader.ToMd5Anim(out, mesh, 0, 0, nullptr, nullptr, -1.0f), c.result) << AllWarnings();
        // A case with a null warning is not checked for silence, because the root has no channel
        // in most of these animations and that alone gives a warning.
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        }
        if (!c.result) {
            continue;
        }
        ASSERT_EQ(out.frames.Num(), c.frames);
        EXPECT_EQ(out.frameRate, 24);
        // Six components for each of the two joints, whichever channels the animation has.
        EXPECT_EQ(out.numAnimatedComponents, 12);
        ExpectVecNear(out.frames[12].joints[1].position, c.armAtMid, 1e-5f, "arm at 0.5 s");
        ExpectVecNear(out.frames[c.frames - 1].joints[1].position, c.armAtLast, 1e-5f, "arm at the end");
    }
    // A joint with no channel takes its node's rest pose and warns once; one with a rotation
    // channel and no translation channel keeps its rest translation.
    testCommon.Reset();
    vxGltfReader reader;
    // The rotation channel drives the arm, and the root has none. That makes the one expected
    // warning, naming the root; the arm's missing translation channel is no cause for one.
    ASSERT_TRUE(Load(reader, build(anim("[" + arm("rotation", 0) + "]", "[{\"input\": 4, \"output\": 6}]")), 4))
        << AllWarnings();
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    vxMd5ConvertAnim out;
    ASSERT_TRUE(reader.ToMd5Anim(out, mesh, 0, 0, nullptr, nullptr, -1.0f));
    EXPECT_EQ(testCommon.warnings.size(), 1u) << AllWarnings();
    EXPECT_TRUE(WarningContains("Bone not found: root"));
    ExpectVecNear(out.frames[1].joints[1].position, vxVec3(1, 0, 0), 1e-6f, "rest translation");
    // Turned 90 degrees about z, conjugated as the engine stores it.
    EXPECT_NEAR(out.frames[1].joints[1].orientation.z, -0.70710677f, 1e-5f);
    // Out of range: false without a message; an unknown name warns.
    testCommon.Reset();
    vxMd5ConvertAnim untouched;
    EXPECT_FALSE(reader.ToMd5Anim(untouched, mesh, 1, 0, nullptr, nullptr, -1.0f));
    EXPECT_FALSE(reader.ToMd5Anim(untouched, mesh, -1, 0, nullptr, nullptr, -1.0f));
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_FALSE(reader.ToMd5AnimByName(untouched, mesh, "walk", 0, nullptr, nullptr, -1.0f));
    EXPECT_TRUE(WarningContains("Animation 'walk' not found in gltf/glb"));
}

TEST_F(Gltf, DriverEntriesAndEntityDef) {
    vxGltfDocBuilder doc = skinnedDoc_t().Build();
    // A second animation whose name is not safe for a file name.
    doc.animations = Replace(doc.animations, "}]}]",
                             "}]}, {\"name\": \"a/b c\", \"samplers\": [{\"input\": 4, "
                             "\"output\": 5}], \"channels\": []}]");
    files.files["models/src/s.gltf"] = doc.Gltf();
    auto list = [](std::initializer_list<const char*> entries) {
        vxList<vxStr> l;
        for (const char* e : entries) {
            l.Append(e);
        }
        return l;
    };
    // The result counts files, the mesh included. An entry may be an index or a name; a folder and
    // an extension around a name are stripped, its case does not matter for the search, and the
    // written file keeps the caller's spelling. An entry that cannot be converted costs its own
    // file while the mesh is still written.
    const struct {
        const char* what;
        vxList<vxStr> entries;
        const char* saveFolder;
        int result;
        std::vector<std::string> written;
        const char* warning;
    } cases[] = {
        {"every animation",
         list({}),
         nullptr,
         3,
         {"models/src/a_b_c.md5anim", "models/src/run.md5anim", "models/src/s.md5mesh"},
         nullptr},
        {"a name under a save folder",
         list({"anims/RUN.gltf"}),
         "out",
         2,
         {"out/RUN.md5anim", "out/s.md5mesh"},
         nullptr},
        {"a save folder with a dot in its name",
         list({"0"}),
         "out/v1.0",
         2,
         {"out/v1.0/run.md5anim", "out/v1.0/s.md5mesh"},
         nullptr},
        {"007 is 7", list({"007"}), nullptr, 1, {"models/src/s.md5mesh"}, "Invalid animation index '7'"},
        {"an unknown name", list({"walk"}), nullptr, 1, {"models/src/s.md5mesh"}, "Convert md5anim fail: walk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        // Emptied per case, so the list compared below is what this call wrote. The expected names
        // stand in name order, as the map gives them, and not in the order of writing.
        files.saved.clear();
        EXPECT_EQ(ConvertGltfToMd5("models/src/s.gltf", 1, &c.entries, 0, nullptr, nullptr, c.saveFolder, -1.0f),
                  c.result)
            << AllWarnings();
        std::vector<std::string> written;
        for (const auto& f : files.saved) {
            written.push_back(f.first);
        }
        EXPECT_EQ(written, c.written);
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        }
    }
    // Still the files of the last table case, whose unknown animation left the mesh as the one
    // thing written.
    EXPECT_NE(files.saved["models/src/s.md5mesh"].find(
                  "commandline \"Convert from khronos gltf/glb file:  - models/src/s.gltf\""),
              std::string::npos);
    // No skin: nothing converts.
    skinnedDoc_t noSkin;
    noSkin.nodes = Replace(noSkin.nodes, ", \"skin\": 0", "");
    files.files["models/flat.gltf"] = noSkin.Build().Gltf();
    testCommon.Reset();
    const vxList<vxStr> one = list({"0"});
    // Without a skin the mesh fails, and the animation asked for is not written either, as it
    // needs the mesh's joints: the count is 0, not 1.
    EXPECT_EQ(ConvertGltfToMd5("models/flat.gltf", 1, &one, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(WarningContains("Convert md5mesh fail: models/flat.gltf"));
    // The handler: every animation when no "anim " keys, and success for 1 + that many files.
    vxMd5ConvertSettings settings;
    settings.mesh = "models/src/s.gltf";
    settings.savePath = "out";
    testCommon.Reset();
    EXPECT_EQ(ConvertGltfEntityDef(settings), 1) << AllWarnings();
    // One unknown name among the animations turns the handler's answer to 0, although the mesh can
    // be converted as before.
    settings.animations.Append("walk");
    EXPECT_EQ(ConvertGltfEntityDef(settings), 0);
    EXPECT_TRUE(WarningContains("Convert gltf/glb to md5mesh/md5anim fail in entityDef ''"));
}

// A count is checked against its view and buffer before it sizes anything: each of these
// refuses the conversion with a warning, writes nothing and asks for no memory by the count.
TEST_F(Gltf, CountsPastTheirBuffersAreRefused) {
    skinnedDoc_t plain;
    vxGltfDocBuilder doc = plain.Build();
    // Room behind the animation's keys, so that a view can start inside the buffer.
    doc.Accessor(std::string(6000, '\0'), 5121, "SCALAR", 6000);
    const std::string good = doc.Gltf();
    // Each pattern holds the view number, the type and the count together, so the first match is
    // the accessor meant and not another one with the same count.
    const std::string positions = "\"bufferView\": 1, \"componentType\": 5126, \"count\": 3";
    const std::string keys = "\"bufferView\": 4, \"componentType\": 5126, \"count\": 2";
    const struct {
        const char* what;
        std::string text;
        const char* warning;
    } cases[] = {
        {"positions counted to 2^31 - 1",
         Replace(good, positions, "\"bufferView\": 1, \"componentType\": 5126, \"count\": 2147483647"),
         "Accessor 1: 2147483647 elements run past buffer view 1"},
        {"indexes counted to 2^31 - 1",
         Replace(good, "\"bufferView\": 0, \"componentType\": 5123, \"count\": 3",
                 "\"bufferView\": 0, \"componentType\": 5123, \"count\": 2147483647"),
         "Accessor 0: 2147483647 elements run past buffer view 0"},
        {"a negative count", Replace(good, positions, "\"bufferView\": 1, \"componentType\": 5126, \"count\": -4"),
         "Accessor 1: -4 elements run past buffer view 1"},
        {"two million key times in a small file",
         Replace(good, keys, "\"bufferView\": 4, \"componentType\": 5126, \"count\": 2000000"),
         "Animation 'run' sampler 0 input accessor 4 holds 2000000 keys past its buffer"},
        {"a view whose offset and length overflow 32 bits",
         Replace(
             Replace(good, "\"byteOffset\": 8, \"byteLength\": 36", "\"byteOffset\": 5000, \"byteLength\": 2147483647"),
             positions, "\"bufferView\": 1, \"componentType\": 5126, \"count\": 400"),
         "Accessor 1: 400 elements run past buffer view 1"},
        {"a buffer that does not load", doc.Json("bin/missing.bin"), "No mesh converted from 'models/lie.gltf'"},
    };
    const vxList<vxStr> all;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        files.saved.clear();
        files.files["models/lie.gltf"] = c.text;
        const int written = ConvertGltfToMd5("models/lie.gltf", 1, &all, 0, nullptr, nullptr, "out", -1.0f);
        EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        // The mesh may stand when only an animation lies; nothing past its buffer is written.
        EXPECT_LE(written, 1);
        EXPECT_EQ(files.saved.count("out/run.md5anim"), 0u);
        for (const auto& f : files.saved) {
            // The small size shows that nothing was written by the false count: two million keys
            // would give a text far longer than 4096 characters.
            EXPECT_LT(f.second.size(), 4096u) << f.first;
        }
    }
    // The document itself still loads: a lying accessor refuses what uses it, not the file.
    vxGltfReader reader;
    EXPECT_TRUE(Load(reader, cases[0].text, 1));
    EXPECT_FALSE(GltfAccessorFits(reader, 1));
    // Accessor 0 is untouched by the first case and still fits, so the check judges each accessor
    // alone and does not condemn the document.
    EXPECT_TRUE(GltfAccessorFits(reader, 0));
}

TEST_F(Gltf, EveryAnimationAtOnce) {
    vxGltfDocBuilder doc = skinnedDoc_t().Build();
    // Three animations, the second without samplers, the third's sampler over keys half a second
    // apart driving nothing.
    const int halfSecond = doc.Floats({0.0f, 0.5f}, "SCALAR", 1);
    doc.animations = Replace(doc.animations, "}]}]",
                             "}]}, {\"name\": \"bad\", \"samplers\": [], \"channels\": []}, {\"name\": \"third\", "
                             "\"samplers\": [{\"input\": " +
                                 std::to_string(halfSecond) + ", \"output\": 5}], \"channels\": []}]");
    vxGltfReader reader;
    ASSERT_TRUE(Load(reader, doc.Gltf(), 4));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    vxList<vxMd5ConvertAnim> anims;
    // The list already holds two entries. Results are appended behind them, so the first animation
    // is at 2 and the third at 3; the one that fails leaves no gap.
    anims.SetNum(2);
    testCommon.Reset();
    EXPECT_EQ(ConvertAllGltfAnims(reader, anims, mesh, 0, nullptr, nullptr, -1.0f), 2);
    ASSERT_EQ(anims.Num(), 4);
    EXPECT_EQ(anims[2].frames.Num(), 25);
    // Half a second at 24 frames a second is 12 steps and so 13 frames. The sampler drives no
    // channel, yet its keys set the animation's length.
    EXPECT_EQ(anims[3].frames.Num(), 13);
    EXPECT_TRUE(WarningContains("Animation 'bad' convert fail"));
    // A source without animations leaves the list alone.
    vxGltfReader still;
    // Level 1 leaves the animations unread, so the same document now has none to convert.
    ASSERT_TRUE(Load(still, doc.Gltf(), 1));
    EXPECT_EQ(ConvertAllGltfAnims(still, anims, mesh, 0, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(anims.Num(), 4);
}

TEST_F(Gltf, ObjAndStaticMeshes) {
    // A cube of 8 positions and 36 indexes beside a points primitive.
    vxGltfDocBuilder d;
    vxLeBytes idx;
    for (int i = 0; i < 36; i++) {
        // The indexes run 0 to 7 over and over, so 36 of them share 8 vertices. That makes merged
        // and separate vertices easy to tell apart: 8 against 36.
        idx.U16(i % 8);
    }
    const int ia = d.Accessor(idx.bytes, 5123, "SCALAR", 36);
    std::vector<float> corners;
    for (int i = 0; i < 8; i++) {
        // The bits of i are the corner's x, y and z: corner 5 is binary 101 and lies at 1 0 1.
        corners.insert(corners.end(),
                       {static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i >> 2)});
    }
    const int pa = d.Floats(corners, "VEC3", 3);
    // A normal accessor that claims 8 elements over no bytes at all. The mesh is still built, with
    // normals of zero and a warning.
    const int empty = d.Accessor("", 5126, "VEC3", 8);
    d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
               "}, \"mode\": 0, "
               "\"indices\": " +
               std::to_string(ia) + "}, {\"attributes\": {\"POSITION\": " + std::to_string(pa) +
               ", \"NORMAL\": " + std::to_string(empty) + "}, \"indices\": " + std::to_string(ia) + "}]}]";
    d.materials = "[{\"name\": \"cube\"}]";
    d.nodes = "[{\"children\": [1]}, {\"mesh\": 0}]";
    files.files["models/cube.glb"] = d.Glb();
    vxGltfReader reader;
    ASSERT_TRUE(reader.Load("models/cube.glb", 1)) << AllWarnings();
    vxList<vxList<int32_t>> indexes;
    vxList<vxList<vxDrawVert>> verts;
    vxList<vxStr> names;
    testCommon.Reset();
    // One of the two primitives comes out; the points primitive is passed over and makes no empty
    // entry in the three lists.
    ASSERT_EQ(reader.BuildMeshes(indexes, verts, names, 0), 1);
    EXPECT_EQ(verts[0].Num(), 8);
    EXPECT_EQ(indexes[0].Num(), 36);
    EXPECT_STREQ(names[0].c_str(), "cube");
    EXPECT_EQ(indexes[0][1], 1);  // the glTF winding kept
    EXPECT_EQ(verts[0][3].normal, vxVec3(0, 0, 0));
    EXPECT_TRUE(WarningContains("Normal buffer'0' is empty")) << AllWarnings();
    vxObjModel merged, apart;
    // The second argument decides whether corners share vertices: 0 keeps the 8 stored ones, 1
    // gives each of the 36 indexes a vertex of its own.
    ASSERT_TRUE(reader.BuildObjSurfaces(merged, 0));
    ASSERT_TRUE(reader.BuildObjSurfaces(apart, 1));
    ASSERT_EQ(apart.objects.Num(), 1);
    EXPECT_EQ(merged.objects[0]->vertexes.Num(), 8);
    EXPECT_EQ(apart.objects[0]->vertexes.Num(), 36);

    // The command writes beside the source; without an argument it warns.
    testCommon.Reset();
    vxCmdArgs args;
    args.TokenizeString("gltfToObj models/cube.glb", false);
    GltfToObj_f(args);
    EXPECT_EQ(files.saved.count("models/cube.obj"), 1u) << AllWarnings();
    EXPECT_NE(testCommon.printed.find("Convert obj successful: models/cube.glb -> models/cube.obj"), std::string::npos);
    vxCmdArgs none;
    none.TokenizeString("gltfToObj", false);
    GltfToObj_f(none);
    EXPECT_TRUE(WarningContains("gltfToObj: empty file name"));

    // A partial last triangle is dropped; a material outside the list refuses the primitive.
    vxGltfReader cut;
    // Both primitives use the one index accessor, so 35 applies to both. The first also loses its
    // points mode and gets material 4, which does not exist, and is refused. The second keeps 11
    // whole triangles, 33 indexes.
    ASSERT_TRUE(Load(cut,
                     Replace(Replace(d.Json("data:application/octet-stream;base64," + Base64Text(d.bin)),
                                     "\"count\": 36", "\"count\": 35"),
                             "\"mode\": 0, ", "\"material\": 4, "),
                     1));
    testCommon.Reset();
    vxObjModel cutModel;
    ASSERT_TRUE(cut.BuildObjSurfaces(cutModel, 1));
    EXPECT_TRUE(WarningContains("Mesh primitive '0' material 4 is not in the 1 materials"));
    EXPECT_TRUE(WarningContains("Mesh primitive '1' has 35 indexes: the partial last triangle is dropped"));
    ASSERT_EQ(cutModel.objects.Num(), 1);
    EXPECT_EQ(cutModel.objects[0]->indexes.Num(), 33);
}

class GltfStaticImport : public vxModelTest {};

TEST_F(GltfStaticImport, SemaphoreStandsInItsBindPose) {
    const vxGltfDocBuilder doc = semaphore::GltfDoc("models/sources/flag_gltf");
    for (const char* path : {"models/sources/semaphore.gltf", "models/sources/semaphore.glb"}) {
        SCOPED_TRACE(path);
        files.Put(path, std::string(path).find(".glb") != std::string::npos ? doc.Glb() : doc.Gltf(), 42);
        vxRenderModelStatic model;
        model.InitFromFile(path);
        // Checked first because a file that cannot be loaded gives the engine's default model,
        // whose surfaces would make the checks below misleading.
        ASSERT_FALSE(model.IsDefaultModel());
        ASSERT_EQ(model.NumSurfaces(), 2);
        int triangles = 0;
        vxBounds bounds;
        // Clear turns the bounds inside out; without it the box would start from whatever it held
        // before the first point.
        bounds.Clear();
        for (int s = 0; s < model.NumSurfaces(); s++) {
            const triSurf_t* tri = model.Surface(s)->geometry;
            triangles += tri->numIndexes / 3;
            for (int v = 0; v < tri->numVerts; v++) {
                bounds.AddPoint(tri->verts[v].position);
            }
        }
        EXPECT_EQ(triangles, 36);
        ExpectVecNear(bounds[0], vxVec3(-2, -2, 0), 1e-5f, "mins");
        ExpectVecNear(bounds[1], vxVec3(40, 2, 56), 1e-5f, "maxs");
    }
}

// The shipped sources (scripts/make_model_sources.py) are the semaphore too.
TEST_F(Gltf, ShippedSemaphoresConvertToTheReference) {
    for (const char* name : {"semaphore.gltf", "semaphore.glb"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/models/sources/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool glb = std::string(name).find(".glb") != std::string::npos;
        testCommon.Reset();
        vxGltfReader reader;
        // The stored path carries the extension of the shipped file, because it decides how the
        // bytes are read.
        ASSERT_TRUE(Load(reader, shipped, 4, glb ? "models/sources/semaphore.glb" : "models/sources/semaphore.gltf"))
            << AllWarnings();
        vxMd5ConvertMesh mesh, reference;
        ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
        // The shader names differ between the two shipped files, so the reference is built with
        // the name that belongs to this one.
        semaphore::Mesh(reference, glb ? "models/sources/flag_glb" : "models/sources/flag_gltf");
        ExpectCornersNear(mesh, reference, 1e-4f);
        vxMd5ConvertAnim anim, want;
        ASSERT_TRUE(reader.ToMd5AnimByName(anim, mesh, "wave", 0, nullptr, nullptr, -1.0f));
        semaphore::Wave(want);
        ExpectAnimNear(anim, want, 1e-4f);
        EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
    }
}

TEST_F(Gltf, ListingOnTheTerminal) {
    vxGltfReader reader;
    ASSERT_TRUE(Load(reader, Triangle().Gltf(), 1));
    // Print writes to the standard output, so the text is captured around the call. The capture
    // has to end before the comparison, or a failure's message would land in it.
    testing::internal::CaptureStdout();
    reader.Print();
    const std::string listing = testing::internal::GetCapturedStdout();
    const std::string separator = "\n------------------------------------------------------\n";
    // The second view starts at 8 since the 6 index bytes are padded. The uri column shows 44,
    // equal to the bytes held; the base64 text itself would be 60 characters or more.
    EXPECT_EQ(listing,
              "asset: version=2.0\nscene: 0\nscenes num: 1\n0: name= nodes=1   \n" + separator +
                  "nodes num: 1\n0: name= mesh=0   \n" + separator +
                  "bufferViews num: 2\n0: name= buffer=0 byteOffset=0 byteLength=6 byteStride=0 target=0   \n"
                  "1: name= buffer=0 byteOffset=8 byteLength=36 byteStride=0 target=0   \n" +
                  separator + "buffers num: 1\n0: name= byteLength=44 uri=44   \n" + separator +
                  "accessor num: 2\n0: name= bufferView=0 byteOffset=0 componentType=5123 normalized=0 count=3 "
                  "type=SCALAR   \n1: name= bufferView=1 byteOffset=0 componentType=5126 normalized=0 count=3 "
                  "type=VEC3   \n" +
                  separator + "material num: 1\n0: name=tri   \n" + separator +
                  "meshes num: 1\n0: name= primitives=1 weights=0   \n" + separator);
}

// What a general exporter writes for a skinned two-bone arm: a vertex bound to the second bone
// only as joints (0, 1, 0, 0) with weights (0, 1, 0, 0), and a bend whose first sampler is a
// single translation key before the 25 keys of the rotation. Converted by the command's driver
// and read back by the engine's own md5 readers.
class GltfExportedArm : public vxModelTest {
protected:
    // The material's name as given; a rotation key of the bend no number when nanKey >= 0.
    std::string ArmDocument(const std::string& material = "skin", int nanKey = -1) const {
        skinnedDoc_t arm;
        // Vertex 0 names the root in all slots; vertices 1 and 2 name joint 0 and joint 1. The
        // weights below put vertex 1 on the second slot alone, so its first slot has to be passed
        // over and not taken as its bone.
        arm.joints = std::string("\0\0\0\0\0\1\0\0\0\1\0\0", 12);
        vxLeBytes w;
        for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f}) {
            w.F32(f);
        }
        arm.weightsBytes = w.bytes;
        vxGltfDocBuilder d = arm.Build();
        const int oneTime = d.Floats({0.0f}, "SCALAR", 1);
        const int oneMove = d.Floats({1, 0, 0}, "VEC3", 3);
        const int oneTurn = d.Floats({0, 0, 0, 1}, "VEC4", 4);
        std::vector<float> times, turns;
        for (int k = 0; k < 25; k++) {
            times.push_back(k / 24.0f);
            // Half the turn, as a quaternion needs it: key 24 has 0.72, a turn of 1.44 radians
            // about z.
            const float half = 0.03f * k;
            turns.insert(turns.end(), {0.0f, 0.0f, k == nanKey ? std::nanf("") : sinf(half), cosf(half)});
        }
        const int bendTimes = d.Floats(times, "SCALAR", 1);
        const int bendTurns = d.Floats(turns, "VEC4", 4);
        const auto sampler = [](int input, int output) {
            return "{\"input\": " + std::to_string(input) + ", \"output\": " + std::to_string(output) + "}";
        };
        const std::string channels =
            "[{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": \"translation\"}}, {\"sampler\": 1, \"target\": "
            "{\"node\": 2, \"path\": \"rotation\"}}]";
        const std::string samplers = "[" + sampler(oneTime, oneMove) + ", " + sampler(bendTimes, bendTurns) + "]";
        const std::string turnOnly = "[{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": \"rotation\"}}]";
        // Two more whose names differ only after a dot, the second shorter.
        d.animations = "[{\"name\": \"bend\", \"samplers\": " + samplers + ", \"channels\": " + channels +
                       "}, {\"name\": \"run.fast\", \"samplers\": [" + sampler(bendTimes, bendTurns) +
                       "], \"channels\": " + turnOnly + "}, {\"name\": \"run.slow\", \"samplers\": [" +
                       sampler(oneTime, oneTurn) + "], \"channels\": " + turnOnly + "}]";
        d.materials = "[{\"name\": \"" + material + "\"}]";
        return d.Gltf();
    }
    // Declared before the scope that installs it, so that the global pointer is put back before
    // this object is destroyed.
    vxConvertFiles converted;
    vxScopedGlobal<vxFileSystem> convertedScope{fileSystem, &converted};
};

TEST_F(GltfExportedArm, ConvertsToWhatTheEngineLoads) {
    converted.files["models/arm/arm.gltf"] = ArmDocument();
    const vxList<vxStr> all;
    // Four files: the mesh and three animations. The empty list asks for all of them, and the null
    // save folder puts them beside the source.
    EXPECT_EQ(ConvertGltfToMd5("models/arm/arm.gltf", 1, &all, 0, nullptr, nullptr, nullptr, -1.0f), 4)
        << AllWarnings();
    EXPECT_FALSE(WarningContains("weight sum is less than 1.0")) << AllWarnings();
    std::vector<std::string> written;
    for (const auto& f : converted.saved) {
        written.push_back(f.first);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"models/arm/arm.md5mesh", "models/arm/bend.md5anim",
                                                 "models/arm/run.fast.md5anim", "models/arm/run.slow.md5anim"}));

    const std::string& meshText = converted.saved["models/arm/arm.md5mesh"];
    vxMD5MeshText mesh;
    ASSERT_TRUE(ParseMD5MeshText(meshText.c_str(), static_cast<int>(meshText.size()), "arm.md5mesh", mesh))
        << AllWarnings();
    ASSERT_EQ(mesh.meshes.Num(), 1);
    // The vertex on the arm alone keeps its one weight on the arm.
    EXPECT_NE(meshText.find("vert 1 ( 0.0000000000 0.0000000000 ) 1 1\n"), std::string::npos) << meshText;
    // The vertex is at 2 0 0 and the arm rests at 1 0 0, so its offset on joint 1 is 1 0 0, with
    // the whole bias on that weight.
    EXPECT_NE(meshText.find("weight 1 1 1.0000000000 ( 1.0000000000 0.0000000000 0.0000000000 )"), std::string::npos)
        << meshText;

    const struct {
        const char* path;
        int frames;
    } anims[] = {
        {"models/arm/bend.md5anim", 25}, {"models/arm/run.fast.md5anim", 25}, {"models/arm/run.slow.md5anim", 1}};
    for (const auto& a : anims) {
        SCOPED_TRACE(a.path);
        const std::string& text = converted.saved[a.path];
        vxMD5Anim anim;
        ASSERT_TRUE(anim.LoadAnimText(text.c_str(), static_cast<int>(text.size()), a.path));
        EXPECT_EQ(anim.NumFrames(), a.frames);
        EXPECT_EQ(anim.NumJoints(), 2);
    }
    // Named, the dotted ones are their whole names too.
    converted.saved.clear();
    vxList<vxStr> dotted;
    dotted.Append("run.slow");
    dotted.Append("run.fast");
    // The mesh is switched off here, so the 2 counts animations alone. Cutting a name at its dot
    // would make both of them \"run\" and the second would not be found or would replace the
    // first.
    EXPECT_EQ(ConvertGltfToMd5("models/arm/arm.gltf", 0, &dotted, 0, nullptr, nullptr, "out", -1.0f), 2);
    EXPECT_EQ(converted.saved.count("out/run.fast.md5anim"), 1u);
    EXPECT_EQ(converted.saved.count("out/run.slow.md5anim"), 1u);
}

// A command that writes less than its source holds fails: every animation it was due, and every
// triangle primitive the mesh has.
TEST_F(GltfExportedArm, CommandsThatDropAPartFail) {
    // Keeps the handlers that registration passes in, by name, so the test can call a command
    // without the engine's command system.
    struct vxHandlers : public vxCmdSystemDouble {
        void AddCommand(const char* name, cmdHandlerFn handler, int, const char*, argCompletionFn) override {
            handlers[name] = handler;
        }
        std::map<std::string, cmdHandlerFn> handlers;
    } commands;
    vxScopedGlobal<vxCmdSystem> commandScope{cmdSystem, &commands};
    // Registration goes through the global cmdSystem, so the double has to be installed by then.
    RegisterGltfConvertCommands();
    // Starts from a clean slate for each command, so the failure flag, the warnings and the files
    // belong to this line alone. A command name that was not registered makes at() throw.
    const auto run = [&](const char* line) {
        testCommon.Reset();
        converted.saved.clear();
        vxCmdArgs args;
        args.TokenizeString(line, false);
        commands.handlers.at(args.Argv(0))(args);
    };
    converted.files["models/arm/arm.gltf"] = ArmDocument();
    run("gltfToMd5 models/arm/arm.gltf");
    EXPECT_FALSE(testCommon.toolCommandFailed) << AllWarnings();
    EXPECT_EQ(converted.saved.size(), 4u);
    // An animation whose channel names a node that is not there: the other two are written, the
    // command fails.
    std::string broken = ArmDocument();
    // The closing brackets at the end are part of the pattern: they match the last animation in
    // the list alone, run.slow, and not the two before it.
    const std::string turnOnly = "{\"node\": 2, \"path\": \"rotation\"}}]}]";
    ASSERT_NE(broken.find(turnOnly), std::string::npos);
    broken.replace(broken.find(turnOnly), turnOnly.size(), "{\"node\": 9, \"path\": \"rotation\"}}]}]");
    converted.files["models/arm/arm.gltf"] = broken;
    run("gltfToMd5 models/arm/arm.gltf");
    EXPECT_TRUE(WarningContains("Convert md5anim fail: run.slow")) << AllWarnings();
    EXPECT_TRUE(testCommon.toolCommandFailed);
    EXPECT_NE(testCommon.printed.find("3 of 4 files converted"), std::string::npos) << testCommon.printed;
    run("gltfToMd5anim models/arm/arm.gltf");
    EXPECT_TRUE(testCommon.toolCommandFailed);
    // This command writes no mesh, so the two sound animations are all there is, and it still
    // counts as failed.
    EXPECT_EQ(converted.saved.size(), 2u);
    // A second primitive whose positions lie past their buffer view: nothing is written.
    std::string twoPrimitives = ArmDocument();
    const std::string primitive = "\"indices\": 0}";
    ASSERT_NE(twoPrimitives.find(primitive), std::string::npos);
    twoPrimitives.replace(twoPrimitives.find(primitive), primitive.size(),
                          "\"indices\": 0}, {\"attributes\": {\"POSITION\": 5, \"JOINTS_0\": 2}, \"indices\": 0}");
    converted.files["models/arm/arm.gltf"] = twoPrimitives;
    for (const char* line : {"gltfToMd5mesh models/arm/arm.gltf", "gltfToObj models/arm/arm.gltf"}) {
        SCOPED_TRACE(line);
        run(line);
        EXPECT_TRUE(WarningContains("1 of 2 mesh primitives converted from 'models/arm/arm.gltf'")) << AllWarnings();
        EXPECT_TRUE(testCommon.toolCommandFailed);
        // A part is not written as if it were the whole: with one of two primitives refused,
        // neither the md5mesh nor the OBJ file appears.
        EXPECT_TRUE(converted.saved.empty());
    }
}

// A name goes into OBJ and md5mesh text: a control character or a quote in it would add lines or
// end the quoted name, so each is replaced.
TEST_F(GltfExportedArm, NamesCannotAddLinesToTheWrittenText) {
    // After the C++ and the JSON escapes the name holds a line feed, a carriage return, the
    // control character 1 and a quote. Each becomes one underscore, so the last three in a row
    // give the ___ before the x.
    converted.files["models/arm/arm.gltf"] = ArmDocument("skin\\nmtllib evil.mtl\\r\\u0001\\\"x");
    // A null list asks for no animations, unlike an empty one, so the mesh is the one file
    // counted.
    ASSERT_EQ(ConvertGltfToMd5("models/arm/arm.gltf", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 1)
        << AllWarnings();
    const std::string& meshText = converted.saved["models/arm/arm.md5mesh"];
    EXPECT_NE(meshText.find("\tshader \"skin_mtllib evil.mtl___x\"\n"), std::string::npos) << meshText;
    vxMD5MeshText mesh;
    EXPECT_TRUE(ParseMD5MeshText(meshText.c_str(), static_cast<int>(meshText.size()), "arm.md5mesh", mesh))
        << AllWarnings();

    // The reader is used directly as well, since the OBJ model takes the material's name on
    // another path than the md5mesh text.
    vxGltfReader reader;
    ASSERT_TRUE(reader.Load("models/arm/arm.gltf", 1));
    vxObjModel model;
    ASSERT_TRUE(reader.BuildObjSurfaces(model, 0));
    ASSERT_EQ(model.objects.Num(), 1);
    EXPECT_STREQ(model.objects[0]->material.c_str(), "skin_mtllib evil.mtl___x");
}

// A rotation key that is no number refuses its animation, naming the key and the joint.
TEST_F(GltfExportedArm, ANonFiniteKeyRefusesItsAnimation) {
    // The bad value is in the binary buffer, not in the JSON text, so the load succeeds and the
    // keys themselves have to be checked.
    converted.files["models/arm/arm.gltf"] = ArmDocument("skin", 3);
    const vxList<vxStr> all;
    // The mesh and the one-key animation are written.
    EXPECT_EQ(ConvertGltfToMd5("models/arm/arm.gltf", 1, &all, 0, nullptr, nullptr, nullptr, -1.0f), 2);
    EXPECT_TRUE(WarningContains("Animation 'bend' rotation key 3 of joint 'arm' is not finite")) << AllWarnings();
    EXPECT_TRUE(WarningContains("Animation 'run.fast' rotation key 3 of joint 'arm' is not finite"));
    EXPECT_EQ(converted.saved.count("models/arm/bend.md5anim"), 0u);
}

// A position that is no finite number refuses its primitive in the static paths as in the skinned
// one: the OBJ export fails and the engine's model keeps no triangle of it.
TEST_F(Gltf, ANonFinitePositionRefusesItsPrimitive) {
    for (float bad : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
        SCOPED_TRACE(bad);
        testCommon.Reset();
        vxGltfDocBuilder d;
        vxLeBytes idx;
        for (int i : {0, 1, 2}) {
            idx.U16(static_cast<uint16_t>(i));
        }
        const int ia = d.Accessor(idx.bytes, 5123, "SCALAR", 3);
        // The value is the y of vertex 1. The other two vertices are sound, yet the whole
        // primitive goes, since its one triangle uses all three.
        const int pa = d.Floats({0, 0, 0, 1, bad, 0, 0, 1, 0}, "VEC3", 3);
        d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(pa) +
                   "}, \"indices\": " + std::to_string(ia) + "}]}]";
        d.materials = "[{\"name\": \"tri\"}]";
        d.nodes = "[{\"mesh\": 0}]";
        vxGltfReader reader;
        ASSERT_TRUE(Load(reader, d.Gltf(), 1));
        vxObjModel model;
        // Returns true although nothing was built, so a caller has to look at the number of
        // objects as well.
        ASSERT_TRUE(reader.BuildObjSurfaces(model, 0));
        EXPECT_EQ(model.objects.Num(), 0);
        EXPECT_TRUE(WarningContains("Mesh primitive '0' vertex 1 holds a value that is not finite")) << AllWarnings();
    }
}

namespace {

// An upright two-joint arm as exporters write it: joint "root" at the origin, joint "arm" 20
// up, three vertices (two on the root at z 0, one on the arm at z 30), an animation "lift" that
// moves the arm from (0 0 20) to (10 0 20) in one second. The parts exporters' files differ in
// are switches.
struct exportedArm_t {
    // The replacement takes the place of accessor 1 after all views are numbered, so the original
    // position data stays in view 1 and can serve as the base of a sparse accessor.
    std::string positionAccessor;  // replaces the plain POSITION accessor when set (its number is 1)
    std::string armature;          // a node above the root joint and the mesh node, when set
    bool inverseBind = false;      // the skin's inverse bind matrices, for the armature's scale
    float armBindZ = 20;           // where those matrices say the arm was bound
    // The last comma and space are cut off by Build. The nodes follow the three fixed ones, so
    // they start at 3, or at 4 when an armature is given.
    std::string secondMeshNodes;   // more nodes after the joints, each followed by a comma
    std::string secondSkins;       // more skins, each after a comma
    std::string moreRoots;         // the scene's further root nodes, each after a comma
    std::string materials = "[{\"name\": \"skin\"}]";
    std::string jointNames[2] = {"root", "arm"};
    std::string primitiveExtra;
    std::string animations;  // replaces "lift" when set

    vxGltfDocBuilder Build() const {
        vxGltfDocBuilder d;
        vxLeBytes idx;
        for (int i : {0, 1, 2}) {
            idx.U16(static_cast<uint16_t>(i));
        }
        // The numbers at the right are what the JSON texts below and in the tests refer to. Tests
        // add their own accessors after Build, from 7 on.
        d.Accessor(idx.bytes, 5123, "SCALAR", 3);           // 0
        d.Floats({0, 0, 0, 1, 0, 0, 0, 0, 30}, "VEC3", 3);  // 1
        if (!positionAccessor.empty()) {
            d.accessors[1] = positionAccessor;
        }
        d.Accessor(std::string("\0\0\0\0\0\0\0\0\1\0\0\0", 12), 5121, "VEC4", 3);  // 2
        d.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4", 4);                 // 3
        d.Floats({0.0f, 1.0f}, "SCALAR", 1);                                       // 4
        d.Floats({0, 0, 20, 10, 0, 20}, "VEC3", 3);                                // 5
        // Matrices are written column by column, so the translation is in elements 13 to 15. The
        // arm's is -armBindZ, the inverse of an arm bound that high: a vertex at z 30 is 10 above
        // a joint bound at 20.
        d.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0,         1,          // 6: root
                  1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -armBindZ, 1},         // and arm
                 "MAT4", 16);
        d.meshes =
            "[{\"primitives\": [{\"attributes\": {\"POSITION\": 1, \"JOINTS_0\": 2, \"WEIGHTS_0\": 3}, "
            "\"indices\": 0" +
            primitiveExtra + "}]}]";
        d.materials = materials;
        // Nodes: 0 the mesh, 1 the root joint, 2 the arm; an armature, when given, is node 3
        // above both the mesh and the root.
        const std::string skinNode = "{\"name\": \"body\", \"mesh\": 0, \"skin\": 0}, ";
        const std::string joints = "{\"name\": \"" + jointNames[0] + "\", \"children\": [2]}, {\"name\": \"" +
                                   jointNames[1] + "\", \"translation\": [0, 0, 20]}";
        d.nodes = "[" + skinNode + joints + (armature.empty() ? "" : ", " + armature) +
                  (secondMeshNodes.empty() ? "" : ", " + secondMeshNodes.substr(0, secondMeshNodes.size() - 2)) + "]";
        // With an armature the scene starts at node 3 alone, because the mesh and the root are its
        // children and would otherwise be reached twice.
        d.scenes = "[{\"nodes\": [" + (armature.empty() ? std::string("0, 1") : std::string("3")) + moreRoots + "]}]";
        d.skins = std::string("[{\"joints\": [1, 2]") + (inverseBind ? ", \"inverseBindMatrices\": 6" : "") + "}" +
                  secondSkins + "]";
        d.animations = !animations.empty()
                           ? animations
                           : "[{\"name\": \"lift\", \"samplers\": [{\"input\": 4, \"output\": 5}], \"channels\": "
                             "[{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": \"translation\"}}]}]";
        return d;
    }
};

// The posed vertices of sub-mesh m at a frame.
std::vector<vxVec3> Posed(const vxMd5ConvertMesh& mesh, const vxMd5ConvertAnim& anim, int frame, int m) {
    return semaphore::PosedPositions(mesh, anim, frame)[m];
}

}  // namespace

// A POSITION accessor with a "sparse" block reads its values over the base (or over zeros
// without a buffer view), in the md5 mesh and in the static meshes alike; a sparse block that
// cannot be read refuses the conversion.
TEST_F(Gltf, SparseAndViewlessAccessorsReadAsTheFormatDefines) {
    // View 7 holds the sparse index 2, view 8 its value (0 0 60): the arm's top lifted.
    const auto sparse = [](const char* base, int index) {
        return std::string("{") + base + "\"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\", \"sparse\": " +
               "{\"count\": 1, \"indices\": {\"bufferView\": 7, \"componentType\": 5121, \"byteOffset\": " +
               std::to_string(index) + "}, \"values\": {\"bufferView\": 8}}}";
    };
    const struct {
        const char* what;
        std::string accessor;
        vxVec3 vertex0, vertex2;
        const char* warning;
    } cases[] = {
        {"sparse values over the base", sparse("\"bufferView\": 1, ", 0), vxVec3(0, 0, 0), vxVec3(0, 0, 60), nullptr},
        {"sparse values over zeros", sparse("", 0), vxVec3(0, 0, 0), vxVec3(0, 0, 60), nullptr},
        {"zeros without a buffer view", "{\"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\"}", vxVec3(0, 0, 0),
         vxVec3(0, 0, 0), nullptr},
        {"a sparse index past the elements", sparse("\"bufferView\": 1, ", 1), vxVec3(0, 0, 0), vxVec3(0, 0, 0),
         "Accessor 1 in 'models/arm.gltf': sparse index 5 past its 3 elements"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        files.saved.clear();
        exportedArm_t arm;
        arm.positionAccessor = c.accessor;
        vxGltfDocBuilder d = arm.Build();
        // These calls make accessors 7 and 8 and with them the views 7 and 8 that the sparse text
        // names.
        d.Accessor(std::string("\2\5", 2), 5121, "SCALAR", 2);  // 7: index 2, or 5 from byte 1
        d.Floats({0, 0, 60}, "VEC3", 3);                        // 8
        files.files["models/arm.gltf"] = d.Gltf();
        // The null list leaves out the animations, so a good case writes exactly the mesh and a
        // bad one nothing at all.
        const int written = ConvertGltfToMd5("models/arm.gltf", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f);
        if (c.warning) {
            EXPECT_EQ(written, 0);
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
            continue;
        }
        ASSERT_EQ(written, 1) << AllWarnings();
        vxGltfReader reader;
        ASSERT_TRUE(reader.Load("models/arm.gltf", 2));
        vxMd5ConvertMesh mesh;
        ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
        // The vertex the sparse block names moves from z 30 to 60; vertex 0 must keep its base
        // value or, without a base, be zero.
        const auto bind = BindPositions(mesh);
        ExpectVecNear(bind[0][0], c.vertex0, 1e-5f, "vertex 0");
        ExpectVecNear(bind[0][2], c.vertex2, 1e-5f, "vertex 2");
        vxList<vxList<int32_t>> indexes;
        vxList<vxList<vxDrawVert>> verts;
        vxList<vxStr> names;
        ASSERT_EQ(reader.BuildMeshes(indexes, verts, names, 0), 1);
        ExpectVecNear(verts[0][2].position, c.vertex2, 1e-5f, "static vertex 2");
    }
}

// Every mesh node converts: a head on the same skin and a second arm on a skin of its own join
// the md5 mesh, joints matched by node (the names here are one name twice); the static meshes
// and the OBJ export take every mesh node placed by its node's transforms.
TEST_F(Gltf, EveryMeshNodeConvertsWithItsTransforms) {
    exportedArm_t arm;
    // Two joints of one name: a lookup by name would find the first for both, and the arm would
    // become its own parent or take the root's movement.
    arm.jointNames[0] = arm.jointNames[1] = "bone";
    // Node 3 a head on skin 0, node 4 a second arm on skin 1, whose joints are node 5 and the arm.
    arm.secondMeshNodes =
        "{\"name\": \"head\", \"mesh\": 0, \"skin\": 0}, {\"name\": \"arm2\", \"mesh\": 0, \"skin\": 1}, "
        "{\"name\": \"other\", \"translation\": [5, 0, 0]}, ";
    // The second skin lists the joints in another order of its own: its joint 0 is node 5 and its
    // joint 1 the arm, which the first skin has too. The arm is not added twice, so the md5
    // skeleton has 3 joints, the new one last.
    arm.secondSkins = ", {\"joints\": [5, 2]}";
    arm.moreRoots = ", 3, 4, 5";
    files.files["models/arms.gltf"] = arm.Build().Gltf();
    vxGltfReader reader;
    ASSERT_TRUE(Load(reader, arm.Build().Gltf(), 4, "models/arms.gltf")) << AllWarnings();
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f)) << AllWarnings();
    ASSERT_EQ(mesh.joints.Num(), 3);
    EXPECT_EQ(mesh.joints[1].parent, 0);  // by node, though both are "bone"
    ExpectVecNear(mesh.joints[2].position, vxVec3(5, 0, 0), 1e-6f, "the second skin's joint");
    ASSERT_EQ(mesh.meshes.Num(), 3);
    // The second arm's vertex 0, bound to its skin's joint 0, is on md5 joint 2.
    EXPECT_EQ(mesh.meshes[2].weights[mesh.meshes[2].verts[0].firstWeight].joint, 2);
    vxMd5ConvertAnim anim;
    ASSERT_TRUE(reader.ToMd5Anim(anim, mesh, 0, 0, nullptr, nullptr, -1.0f)) << AllWarnings();
    ASSERT_EQ(anim.frames.Num(), 25);
    // The lift moves the arm's vertex in the body and in the head; the root's stay.
    for (int m = 0; m < 2; m++) {
        // The arm's vertex is 10 above its joint. The joint goes from 0 0 20 to 10 0 20, so the
        // vertex ends at 10 0 30 and is at 5 0 30 half way.
        ExpectVecNear(Posed(mesh, anim, 24, m)[2], vxVec3(10, 0, 30), 1e-4f, "the top at the end");
        ExpectVecNear(Posed(mesh, anim, 12, m)[2], vxVec3(5, 0, 30), 1e-4f, "the top half way");
        ExpectVecNear(Posed(mesh, anim, 24, m)[0], vxVec3(0, 0, 0), 1e-4f, "on the root");
    }
    files.saved.clear();
    const vxList<vxStr> all;
    EXPECT_EQ(ConvertGltfToMd5("models/arms.gltf", 1, &all, 0, nullptr, nullptr, nullptr, -1.0f), 2) << AllWarnings();

    // A static scene: the mesh at (0 0 5), and again under a node scaled 2 and turned 90 degrees
    // about z.
    vxGltfDocBuilder d = Triangle();
    // The third node's own turn acts before its parent's scale: vertex 1 at 1 0 0 turns to 0 1 0
    // and doubles to 0 2 0. The first node moves the same vertex to 1 0 5.
    d.nodes =
        "[{\"mesh\": 0, \"translation\": [0, 0, 5]}, {\"scale\": [2, 2, 2], \"children\": [2]}, {\"mesh\": 0, "
        "\"rotation\": [0, 0, 0.70710677, 0.70710677]}]";
    d.scenes = "[{\"nodes\": [0, 1]}]";
    files.files["models/two.gltf"] = d.Gltf();
    vxGltfReader still;
    ASSERT_TRUE(still.Load("models/two.gltf", 1));
    vxList<vxList<int32_t>> indexes;
    vxList<vxList<vxDrawVert>> verts;
    vxList<vxStr> names;
    // One mesh used by two nodes gives two entries, each with its own placed vertices.
    ASSERT_EQ(still.BuildMeshes(indexes, verts, names, 0), 2);
    ExpectVecNear(verts[0][1].position, vxVec3(1, 0, 5), 1e-6f, "moved");
    ExpectVecNear(verts[1][1].position, vxVec3(0, 2, 0), 1e-6f, "scaled and turned");
    testCommon.Reset();
    vxCmdArgs args;
    args.TokenizeString("gltfToObj models/two.gltf", false);
    GltfToObj_f(args);
    EXPECT_FALSE(testCommon.toolCommandFailed) << AllWarnings();
    EXPECT_NE(files.saved["models/two.obj"].find("v 0.000000 2.000000 0.000000"), std::string::npos)
        << files.saved["models/two.obj"];
}

// An armature of uniform scale 2 (as unit-converting exporters write, with inverse bind matrices
// that undo it) is baked into the joints' positions and the vertices; a scale that is not
// uniform is refused, naming the node.
TEST_F(Gltf, ArmatureScaleIsBakedOrRefused) {
    exportedArm_t arm;
    arm.armature = "{\"name\": \"armature\", \"scale\": [2, 2, 2], \"children\": [0, 1]}";
    arm.inverseBind = true;
    vxGltfReader reader;
    ASSERT_TRUE(Load(reader, arm.Build().Gltf(), 4)) << AllWarnings();
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f)) << AllWarnings();
    // The scale goes into the positions, as an md5 joint has no scale of its own: the arm's 20
    // becomes 40.
    ExpectVecNear(mesh.joints[1].position, vxVec3(0, 0, 40), 1e-5f, "the arm joint");
    const auto bind = BindPositions(mesh);
    ExpectVecNear(bind[0][1], vxVec3(2, 0, 0), 1e-5f, "a root vertex");
    // The top is 10 above the arm's bound place at 20. Doubled that is 20, added to the joint at
    // 40 it gives 60.
    ExpectVecNear(bind[0][2], vxVec3(0, 0, 60), 1e-5f, "the top");
    vxMd5ConvertAnim anim;
    ASSERT_TRUE(reader.ToMd5Anim(anim, mesh, 0, 0, nullptr, nullptr, -1.0f)) << AllWarnings();
    // The animation is scaled by the same 2: the arm's 10 0 20 becomes 20 0 40, and the top stays
    // 20 above it. Keys left unscaled would pull the arm off the mesh.
    ExpectVecNear(Posed(mesh, anim, 24, 0)[2], vxVec3(20, 0, 60), 1e-4f, "the top at the end");
    ExpectVecNear(Posed(mesh, anim, 12, 0)[2], vxVec3(10, 0, 60), 1e-4f, "the top half way");
    // The static meshes stand as the skin puts them at rest too.
    vxList<vxList<int32_t>> indexes;
    vxList<vxList<vxDrawVert>> verts;
    vxList<vxStr> names;
    ASSERT_EQ(reader.BuildMeshes(indexes, verts, names, 0), 1);
    ExpectVecNear(verts[0][2].position, vxVec3(0, 0, 60), 1e-5f, "the static top");

    // Bound with the arm 10 lower than its rest: the rest pose lifts the top by the difference.
    exportedArm_t lower;
    lower.inverseBind = true;
    // Now the vertex at 30 is 20 above its joint as bound, and the joint rests at 20, so the top
    // stands at 40. The root's matrix is the identity and its vertices stay.
    lower.armBindZ = 10;
    vxGltfReader bound;
    ASSERT_TRUE(Load(bound, lower.Build().Gltf(), 4)) << AllWarnings();
    vxMd5ConvertMesh boundMesh;
    ASSERT_TRUE(bound.ToMd5Mesh(boundMesh, 0, nullptr, nullptr, -1.0f)) << AllWarnings();
    ExpectVecNear(BindPositions(boundMesh)[0][2], vxVec3(0, 0, 40), 1e-5f, "the top at rest");
    ExpectVecNear(BindPositions(boundMesh)[0][1], vxVec3(1, 0, 0), 1e-5f, "a root vertex");
    vxMd5ConvertAnim boundAnim;
    ASSERT_TRUE(bound.ToMd5Anim(boundAnim, boundMesh, 0, 0, nullptr, nullptr, -1.0f)) << AllWarnings();
    ExpectVecNear(Posed(boundMesh, boundAnim, 24, 0)[2], vxVec3(10, 0, 40), 1e-4f, "the top at the end");

    testCommon.Reset();
    // A scale along x alone would shear a turned joint, which a position and a quaternion cannot
    // express. The mesh fails, and the animations with it.
    arm.armature = "{\"name\": \"armature\", \"scale\": [2, 1, 1], \"children\": [0, 1]}";
    files.files["models/wide.gltf"] = arm.Build().Gltf();
    const vxList<vxStr> all;
    EXPECT_EQ(ConvertGltfToMd5("models/wide.gltf", 1, &all, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(WarningContains("Node 3 'armature' has a scale that is not uniform")) << AllWarnings();
    EXPECT_TRUE(WarningContains("Convert md5mesh fail: models/wide.gltf"));
}

// What the md5 formats cannot hold fails the command naming it; what they can is converted: no
// materials (the default one), two animations of one name (two files).
TEST_F(Gltf, MorphsRefusedMaterialsOptionalNamesKeptApart) {
    const vxList<vxStr> all;
    exportedArm_t morph;
    morph.primitiveExtra = ", \"targets\": [{\"POSITION\": 1}]";
    files.files["models/morph.gltf"] = morph.Build().Gltf();
    // Refused as a whole, with no file written, because an md5mesh without the targets would
    // silently lose shapes.
    EXPECT_EQ(ConvertGltfToMd5("models/morph.gltf", 1, &all, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(WarningContains("Mesh primitive '0' has 1 morph targets, which md5mesh cannot hold")) << AllWarnings();
    EXPECT_TRUE(files.saved.empty());
    // Its base shape is exact where no weight moves it: the static mesh keeps it.
    vxGltfReader reader;
    ASSERT_TRUE(reader.Load("models/morph.gltf", 1));
    vxObjModel model;
    ASSERT_TRUE(reader.BuildObjSurfaces(model, 0));
    EXPECT_EQ(model.objects.Num(), 1);

    testCommon.Reset();
    exportedArm_t plain;
    plain.materials = "[]";
    // Both animations are called run and use the same keys; the second holds its value in steps.
    // Their texts therefore differ, which the last check uses to show that neither overwrote the
    // other.
    plain.animations =
        "[{\"name\": \"run\", \"samplers\": [{\"input\": 4, \"output\": 5}], \"channels\": [{\"sampler\": 0, "
        "\"target\": {\"node\": 2, \"path\": \"translation\"}}]}, {\"name\": \"run\", \"samplers\": [{\"input\": 4, "
        "\"output\": 5, \"interpolation\": \"STEP\"}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 2, "
        "\"path\": \"translation\"}}]}]";
    files.files["models/plain.gltf"] = plain.Build().Gltf();
    // The mesh and two animations. The second name gets _1 added, as the first has already taken
    // run.md5anim.
    EXPECT_EQ(ConvertGltfToMd5("models/plain.gltf", 1, &all, 0, nullptr, nullptr, nullptr, -1.0f), 3) << AllWarnings();
    std::vector<std::string> written;
    for (const auto& f : files.saved) {
        written.push_back(f.first);
    }
    EXPECT_EQ(written,
              (std::vector<std::string>{"models/plain.md5mesh", "models/run.md5anim", "models/run_1.md5anim"}));
    EXPECT_NE(files.saved["models/plain.md5mesh"].find("shader \"_default\""), std::string::npos);
    EXPECT_NE(files.saved["models/run.md5anim"], files.saved["models/run_1.md5anim"]);
}

// The fuzz target's seeds of these features are files as exporters write them: each converts as
// its name says through the driver.
TEST_F(Gltf, ExporterFeatureSeedsConvertAsNamed) {
    // The number counts the mesh too: 2 is a mesh with one animation and 3 a mesh with two. The
    // morph seed writes nothing.
    const struct {
        const char* seed;
        int written;
        const char* warning;
    } seeds[] = {
        {"sparse_position", 2, nullptr},
        {"sparse_over_zeros", 2, nullptr},
        {"no_buffer_view", 2, nullptr},
        {"spline_sampler", 2, nullptr},
        {"step_sampler", 2, nullptr},
        {"channels_own_times", 3, nullptr},
        {"second_mesh_node", 2, nullptr},
        {"joint_scale", 2, nullptr},
        {"no_materials", 2, nullptr},
        {"one_name_twice", 3, nullptr},
        {"morph_targets", 0, "which md5mesh cannot hold"},
    };
    const vxList<vxStr> all;
    for (const auto& s : seeds) {
        SCOPED_TRACE(s.seed);
        std::ifstream in(std::string(VX_TEST_DATA) + "/fuzz/convert_gltf/" + s.seed + ".gltf", std::ios::binary);
        ASSERT_TRUE(in.good());
        testCommon.Reset();
        files.saved.clear();
        // Each seed is stored under the same path and replaces the one before, so the written
        // files carry the animation's name and not the seed's.
        files.files["models/seed.gltf"] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(ConvertGltfToMd5("models/seed.gltf", 1, &all, 0, nullptr, nullptr, "out", -1.0f), s.written)
            << AllWarnings();
        if (s.warning != nullptr) {
            EXPECT_TRUE(WarningContains(s.warning)) << AllWarnings();
        }
    }
}

// The engine's static import and the OBJ export stand a skinned mesh where its skin puts it at
// rest: under an armature of scale 2 the arm's top is at z 60, not at the 30 it is written with.
TEST_F(GltfStaticImport, ASkinnedMeshStandsWhereItsSkinPutsIt) {
    exportedArm_t arm;
    arm.armature = "{\"name\": \"armature\", \"scale\": [2, 2, 2], \"children\": [0, 1]}";
    arm.inverseBind = true;
    files.Put("models/scaled.gltf", arm.Build().Gltf(), 42);
    vxRenderModelStatic model;
    model.InitFromFile("models/scaled.gltf");
    ASSERT_FALSE(model.IsDefaultModel());
    ASSERT_EQ(model.NumSurfaces(), 1);
    const triSurf_t* tri = model.Surface(0)->geometry;
    vxBounds bounds;
    bounds.Clear();
    for (int v = 0; v < tri->numVerts; v++) {
        bounds.AddPoint(tri->verts[v].position);
    }
    // The two largest values come from different vertices: x 2 from the root's vertex at 1 0 0,
    // and z 60 from the top, 2 * 20 for the joint plus 2 * 10 for the offset.
    ExpectVecNear(bounds[1], vxVec3(2, 0, 60), 1e-5f, "maxs");
}
