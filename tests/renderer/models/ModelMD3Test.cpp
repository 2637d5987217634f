// MD3 files: reading every record, interpolating frames, and refusing damaged files. The files
// are built here byte by byte, little-endian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelMD3.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Hands out one distinct stand-in pointer per material name; the reader only compares them.
class vxMaterialNames : public vxDeclManagerDouble {
public:
    // A new name gets the next free number, which is the map's size before the insertion, and a
    // known name gets its old one. The same name therefore returns the same address on each call.
    // The result must only be compared and never read as a material, and there is room for 16
    // different names.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        auto it = names.find(name);
        if (it == names.end()) {
            it = names.emplace(name, static_cast<int>(names.size())).first;
        }
        return reinterpret_cast<const vxMaterial*>(&slots[it->second]);
    }
    std::map<std::string, int> names;
    char slots[16] = {};
};

// Appends values one after another, so Size is also the offset of whatever is written next. Taking
// each value apart with shifts gives the same file whatever the byte order of the machine.
class Md3Bytes {
public:
    std::vector<unsigned char> bytes;

    int Size() const { return static_cast<int>(bytes.size()); }
    // The value is made unsigned before shifting so that a negative number gives its plain bit
    // pattern. 15 becomes the bytes 0f 00 00 00.
    void Int(int32_t v) {
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
        }
    }
    // Low byte first: -128 becomes 80 ff.
    void Short(int16_t v) {
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        bytes.push_back(static_cast<unsigned char>((static_cast<uint16_t>(v) >> 8) & 0xff));
    }
    // Copying the bits keeps them exactly as they are, where a cast to an integer would convert
    // the value.
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Int(static_cast<int32_t>(bits));
    }
    // Always writes exactly size bytes: shorter names are padded with zeros and longer ones cut. A
    // name as long as its field, such as the four letters of the file mark, has no zero at the
    // end.
    void Name(const char* name, int size) {
        for (int i = 0; i < size; i++) {
            bytes.push_back(i < static_cast<int>(std::strlen(name)) ? static_cast<unsigned char>(name[i]) : 0);
        }
    }
    // Overwrites four bytes without moving anything, so offsets noted earlier still hold. The
    // field must already have been written.
    void PatchInt(int offset, int32_t v) {
        for (int i = 0; i < 4; i++) {
            bytes[static_cast<size_t>(offset + i)] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
        }
    }
};

// At least one frame is needed, because the vertex count is taken from the first, and the other
// frames must be as long. Positions are in units of 1/64, so 64 stands for 1.0 and -128 for -2.0.
struct SurfaceSpec {
    const char* name;
    std::vector<const char*> shaders;
    std::vector<std::vector<int16_t>> frames;  // x, y, z per vertex
    std::vector<int32_t> indexes;
};

// Offsets of the fields that the broken-file cases patch.
struct Md3Layout {
    int firstSurface = 0;
    int secondSurface = 0;
};

// Offsets from the start of the file, while those of the next group count from the start of a
// surface.
const int HEADER_FRAMES = 76, HEADER_TAGS = 80, HEADER_SURFACES = 84, HEADER_OFS_FRAMES = 92, HEADER_OFS_TAGS = 96,
          HEADER_OFS_SURFACES = 100, HEADER_OFS_END = 104;
const int SURF_FRAMES = 72, SURF_SHADERS = 76, SURF_VERTS = 80, SURF_TRIS = 84, SURF_OFS_TRIS = 88,
          SURF_OFS_SHADERS = 92, SURF_OFS_XYZ = 100, SURF_OFS_END = 104;

// The header comes first but has to name where each block starts, so the offsets are worked out
// before anything is written. The blocks must then follow in this same order: shaders, triangles,
// texture coordinates, positions. For the head surface, with a 108-byte header and 68 bytes a
// shader, they start at 108, 244, 256 and 280, and the surface ends at 328.
void WriteSurface(Md3Bytes& f, const SurfaceSpec& s) {
    const int numVerts = static_cast<int>(s.frames[0].size() / 3);
    const int numFrames = static_cast<int>(s.frames.size());
    const int numTris = static_cast<int>(s.indexes.size() / 3);
    const int ofsShaders = MD3_SURFACE_HEADER_SIZE;
    const int ofsTris = ofsShaders + static_cast<int>(s.shaders.size()) * MD3_SHADER_SIZE;
    // A triangle is three ints, 12 bytes. A texture coordinate is two floats and a position four
    // shorts, 8 bytes each.
    const int ofsSt = ofsTris + numTris * 12;
    const int ofsXyz = ofsSt + numVerts * 8;
    const int ofsEnd = ofsXyz + numVerts * numFrames * 8;
    f.Name("IDP3", 4);
    f.Name(s.name, 64);
    f.Int(0);
    f.Int(numFrames);
    f.Int(static_cast<int>(s.shaders.size()));
    f.Int(numVerts);
    f.Int(numTris);
    f.Int(ofsTris);
    f.Int(ofsShaders);
    f.Int(ofsSt);
    f.Int(ofsXyz);
    f.Int(ofsEnd);
    for (const char* shader : s.shaders) {
        f.Name(shader, 64);
        f.Int(0);
    }
    for (int32_t index : s.indexes) {
        f.Int(index);
    }
    for (int v = 0; v < numVerts; v++) {
        // Each vertex gets its own pair, so a mixed-up order would show: vertex 2 has (0.5, 0.5).
        f.Float(0.25f * v);
        f.Float(1.0f - 0.25f * v);
    }
    for (const std::vector<int16_t>& frame : s.frames) {
        for (int v = 0; v < numVerts; v++) {
            f.Short(frame[v * 3]);
            f.Short(frame[v * 3 + 1]);
            f.Short(frame[v * 3 + 2]);
            // Although its value does not matter, the fourth short has to be there, because the
            // reader steps 8 bytes from one vertex to the next.
            f.Short(0x1234);  // packed normal, not used
        }
    }
}

// Two frames, one tag, and two surfaces that share a material.
Md3Bytes TwoFrameModel(Md3Layout* layout = nullptr) {
    const std::vector<SurfaceSpec> surfaces = {
        {"Head_1",
         {"models/skin", "models/other"},
         {{64, -128, 32, 0, 0, 0, 64, 64, 64}, {128, 64, -64, 64, 0, 0, 0, 0, 0}},
         {0, 1, 2}},
        {"a_1", {"models/skin"}, {{-64, 0, 0}, {64, 0, 0}}, {}},
    };
    Md3Bytes f;
    f.Name("IDP3", 4);
    f.Int(MD3_VERSION);
    f.Name("test", 64);
    f.Int(0);
    f.Int(2);  // frames
    f.Int(1);  // tags
    f.Int(static_cast<int>(surfaces.size()));
    f.Int(0);
    const int ofsFrames = MD3_HEADER_SIZE;
    const int ofsTags = ofsFrames + 2 * MD3_FRAME_SIZE;
    // Tags are stored once per frame, so one tag in two frames takes two records.
    const int ofsSurfaces = ofsTags + 2 * MD3_TAG_SIZE;
    f.Int(ofsFrames);
    f.Int(ofsTags);
    f.Int(ofsSurfaces);
    f.Int(0);  // end, patched below
    for (int i = 0; i < 2; i++) {
        const float d = static_cast<float>(i + 1);
        // Ten floats make up a frame: the lower and upper corner of the bounds, the origin and the
        // radius. Frame 0 uses 1 and frame 1 uses 2, which tells them apart.
        for (float v : {-d, -d, -d, d, d, d, 0.0f, 0.0f, 0.0f, d}) {
            f.Float(v);
        }
        f.Name("frame", 16);
    }
    for (int i = 0; i < 2; i++) {
        f.Name("tag_weapon", 64);
        for (int k = 0; k < 12; k++) {
            // Counting through the floats gives each a value of its own. The second frame's tag
            // starts at 12, so its origin is (12, 13, 14) and its last axis (21, 22, 23).
            f.Float(static_cast<float>(i * 12 + k));
        }
    }
    if (layout != nullptr) {
        // The offset has to be taken before the surface is appended, as the size is then exactly
        // where it will start.
        layout->firstSurface = f.Size();
    }
    WriteSurface(f, surfaces[0]);
    if (layout != nullptr) {
        layout->secondSurface = f.Size();
    }
    WriteSurface(f, surfaces[1]);
    // The end offset is the length of the whole file, known only now that the last surface is
    // written.
    f.PatchInt(HEADER_OFS_END, f.Size());
    return f;
}

class ModelMD3Test : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }

    bool Load(const Md3Bytes& f, vxMD3Data& data) {
        // The list is shared by the loads of one test, so it is emptied first; otherwise material
        // indexes would go on from the previous load instead of starting at 0.
        materials.Clear();
        return LoadMD3Data(f.bytes.data(), f.Size(), "models/test.md3", data, materials);
    }

    vxMaterialNames decls;
    // Declared after decls so that it is destroyed first: the old manager is back in place before
    // the double goes away.
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &decls};
    vxList<const vxMaterial*> materials;
};

TEST_F(ModelMD3Test, ReadsFramesTagsSurfacesAndSharedMaterials) {
    vxMD3Data data;
    ASSERT_TRUE(Load(TwoFrameModel(), data));
    EXPECT_TRUE(testCommon.warnings.empty());
    ASSERT_EQ(2, data.frames.Num());
    EXPECT_TRUE(data.frames[1].bounds[0].Compare(vxVec3(-2.0f, -2.0f, -2.0f)));
    EXPECT_EQ(2.0f, data.frames[1].radius);
    ASSERT_EQ(2, data.tags.Num());
    EXPECT_STREQ("tag_weapon", data.tags[1].name.c_str());
    EXPECT_TRUE(data.tags[1].origin.Compare(vxVec3(12.0f, 13.0f, 14.0f)));
    EXPECT_TRUE(data.tags[1].axis[2].Compare(vxVec3(21.0f, 22.0f, 23.0f)));

    ASSERT_EQ(2, data.surfaces.Num());
    const md3Surface_t& head = *data.surfaces[0];
    // The name in the file is "Head_1"; it is stored in lower case and without its ending.
    EXPECT_STREQ("head", head.name.c_str());
    EXPECT_STREQ("a", data.surfaces[1]->name.c_str());
    EXPECT_EQ(3, head.numVerts);
    EXPECT_EQ(1, head.numTris);
    EXPECT_EQ(2, head.indexes[2]);
    EXPECT_EQ(0.5f, head.texCoords[2].x);
    EXPECT_EQ(0.5f, head.texCoords[2].y);
    // "models/skin" twice is one list entry.
    ASSERT_EQ(2, materials.Num());
    // The indexes point into the shared list. The second surface names "models/skin" again and so
    // gets 0, the entry that the first surface added.
    EXPECT_EQ(0, head.shaderMaterials[0]);
    EXPECT_EQ(1, head.shaderMaterials[1]);
    EXPECT_EQ(0, data.surfaces[1]->shaderMaterials[0]);
}

// The ending goes only once, and only if something is left before it: "leg_l_2" keeps its inner
// "_l", and "_1" stays whole because the name would otherwise be empty.
TEST_F(ModelMD3Test, SurfaceNamesLoseOnlyATrailingUnderscoreAndCharacter) {
    const char* cases[][2] = {{"Head_1", "head"}, {"a_1", "a"}, {"ab", "ab"}, {"_1", "_1"}, {"leg_l_2", "leg_l"}};
    for (const auto& c : cases) {
        Md3Bytes f;
        Md3Layout layout;
        f = TwoFrameModel(&layout);
        // The whole 64-byte field after the 4-byte mark is cleared first, so that a shorter name
        // leaves no letters of "Head_1" behind it.
        std::memset(&f.bytes[static_cast<size_t>(layout.firstSurface + 4)], 0, 64);
        std::memcpy(&f.bytes[static_cast<size_t>(layout.firstSurface + 4)], c[0], std::strlen(c[0]));
        vxMD3Data data;
        ASSERT_TRUE(Load(f, data)) << c[0];
        EXPECT_STREQ(c[1], data.surfaces[0]->name.c_str()) << c[0];
    }
}

// backLerp is the share of the old frame. Vertex 0 is at (1, -2, 0.5) in frame 0 and (2, 1, -1) in
// frame 1, so a backLerp of 0.25 gives x = 2 * 0.75 + 1 * 0.25 = 1.75. Frame 7 is held at 1 and
// frame -2 at 0, so the last two cases match plain frame 1 and plain frame 0.
TEST_F(ModelMD3Test, InterpolatesBetweenFrames) {
    vxMD3Data data;
    ASSERT_TRUE(Load(TwoFrameModel(), data));
    const md3Surface_t& head = *data.surfaces[0];
    struct Case {
        int frame, oldFrame;
        float backLerp;
        vxVec3 first;   // vertex 0
        vxVec3 second;  // vertex 1
    } cases[] = {
        {0, 1, 0.0f, vxVec3(1.0f, -2.0f, 0.5f), vxVec3(0.0f, 0.0f, 0.0f)},
        {1, 0, 0.5f, vxVec3(1.5f, -0.5f, -0.25f), vxVec3(0.5f, 0.0f, 0.0f)},
        {1, 0, 1.0f, vxVec3(1.0f, -2.0f, 0.5f), vxVec3(0.0f, 0.0f, 0.0f)},
        {1, 0, 0.25f, vxVec3(1.75f, 0.25f, -0.625f), vxVec3(0.75f, 0.0f, 0.0f)},
        // Frames past the surface's own count are held at its last frame.
        {7, -2, 0.0f, vxVec3(2.0f, 1.0f, -1.0f), vxVec3(1.0f, 0.0f, 0.0f)},
        {7, -2, 1.0f, vxVec3(1.0f, -2.0f, 0.5f), vxVec3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        std::vector<vxDrawVert> verts(3);
        MD3_LerpPositions(head, c.frame, c.oldFrame, c.backLerp, verts.data());
        EXPECT_TRUE(verts[0].position.Compare(c.first, 1e-6f)) << c.frame << " " << c.backLerp;
        EXPECT_TRUE(verts[1].position.Compare(c.second, 1e-6f)) << c.frame << " " << c.backLerp;
        // Vertex 2 is (1, 1, 1) in frame 0 and the origin in frame 1, so between the two each
        // coordinate equals backLerp itself. The first case is the exception, since there frame 0
        // is the new frame.
        EXPECT_TRUE(verts[2].position.Compare(
            c.backLerp == 1.0f || c.frame == 0 ? vxVec3(1.0f, 1.0f, 1.0f) : vxVec3(c.backLerp, c.backLerp, c.backLerp),
            1e-6f))
            << c.frame << " " << c.backLerp;
    }
}

// With 3 frames the result lies between 0 and 2, and fractions are cut off. 1e20 does not fit in
// an int, and converting it is undefined in C++, so the range has to be checked while the number
// is still a float. A NaN fails each comparison and needs an answer too, which is 0.
TEST_F(ModelMD3Test, FrameNumbersAreClamped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float parm;
        int frame;
    } cases[] = {{0.0f, 0}, {1.9f, 1}, {2.0f, 2}, {3.0f, 2}, {-4.0f, 0}, {1e20f, 2}, {-1e20f, 0}, {nan, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.frame, MD3_ClampFrame(c.parm, 3)) << c.parm;
    }
}

TEST_F(ModelMD3Test, DamagedFilesWarnAndLoadNothing) {
    Md3Layout at;
    const Md3Bytes good = TwoFrameModel(&at);
    const int s0 = at.firstSurface;
    const int s1 = at.secondSurface;
    const int F0 = MD3_HEADER_SIZE;                                           // the first frame
    const int T0 = MD3_HEADER_SIZE + 2 * MD3_FRAME_SIZE;                      // the first frame's tag
    // Skips the surface header, the two shaders and the one 12-byte triangle, to reach the first
    // texture coordinate.
    const int ST0 = s0 + MD3_SURFACE_HEADER_SIZE + 2 * MD3_SHADER_SIZE + 12;  // the head's texture coordinates
    const int32_t PLUS_INF = 0x7f800000;
    const int32_t MINUS_INF = static_cast<int32_t>(0xff800000u);
    const int32_t NOT_A_NUMBER = 0x7fc00000;
    // Each case changes one field of a good file, so the message can come only from that field.
    // Many values sit just past a limit: index 3 with three vertices, or 1001 vertices where 1000
    // are allowed. The very large ones, such as a tag count of 0x7fffffff, would overflow 32-bit
    // arithmetic if multiplied by a record size. A surface end offset of 0 would lead the reader
    // back to the same surface.
    struct Case {
        const char* what;
        int offset;  // -1: truncate to value instead
        int32_t value;
        const char* message;  // nullptr: no message at all
    } cases[] = {
        {"header only", -1, MD3_HEADER_SIZE, nullptr},
        {"truncated", -1, good.Size() - 10, "has a bad end offset"},
        {"version", 4, 14, "InitFromFile: models/test.md3 has wrong version (14 should be 15)"},
        {"end offset short", HEADER_OFS_END, 100, "has a bad end offset"},
        {"no frames", HEADER_FRAMES, 0, "InitFromFile: models/test.md3 has no frames"},
        {"negative frames", HEADER_FRAMES, -5, "has no frames"},
        {"frames outside", HEADER_OFS_FRAMES, good.Size() - 20, "frames or tags outside the file"},
        {"negative frame offset", HEADER_OFS_FRAMES, -56, "frames or tags outside the file"},
        {"huge tag count", HEADER_TAGS, 0x7fffffff, "frames or tags outside the file"},
        {"negative tags", HEADER_TAGS, -1, "frames or tags outside the file"},
        {"extra surface", HEADER_SURFACES, 3, "surface 2 outside the file"},
        {"surface offset outside", HEADER_OFS_SURFACES, good.Size() - 50, "surface 0 outside the file"},
        {"surface chain loops", s0 + SURF_OFS_END, 0, "bad end offset on surface 0"},
        {"surface chain past the end", s1 + SURF_OFS_END, 100000, "bad end offset on surface 1"},
        {"too many verts", s0 + SURF_VERTS, 1001,
         "InitFromFile: models/test.md3 has more than 1000 verts on a surface (1001)"},
        {"too many triangles", s0 + SURF_TRIS, 2001,
         "InitFromFile: models/test.md3 has more than 2000 triangles on a surface (2001)"},
        {"negative verts", s0 + SURF_VERTS, -1, "damaged surface 'head'"},
        {"shader count", s0 + SURF_SHADERS, 1000, "damaged surface 'head'"},
        {"shader offset", s0 + SURF_OFS_SHADERS, -4, "damaged surface 'head'"},
        {"triangle offset", s0 + SURF_OFS_TRIS, 100000, "damaged surface 'head'"},
        {"position offset", s0 + SURF_OFS_XYZ, 0x7ffffff0, "damaged surface 'head'"},
        {"surface frames", s0 + SURF_FRAMES, 100, "damaged surface 'head'"},
        {"no position sets", s1 + SURF_FRAMES, 0, "damaged surface 'a'"},
        {"triangle index", s0 + MD3_SURFACE_HEADER_SIZE + 2 * MD3_SHADER_SIZE + 4, 3,
         "triangle index out of range on surface 'head' (3)"},
        // Floats that are not finite, as their bits: frame bounds, origins and radii, tag origins
        // and axes, texture coordinates.
        {"frame bound inf", F0 + MD3_FRAME_SIZE, PLUS_INF,
         "InitFromFile: models/test.md3 has a value that is not finite in frame 1"},
        {"frame bound nan", F0 + 20, NOT_A_NUMBER, "has a value that is not finite in frame 0"},
        {"frame origin -inf", F0 + 28, MINUS_INF, "has a value that is not finite in frame 0"},
        {"frame radius nan", F0 + MD3_FRAME_SIZE + 36, NOT_A_NUMBER, "has a value that is not finite in frame 1"},
        {"frame radius inf", F0 + 36, PLUS_INF, "has a value that is not finite in frame 0"},
        {"tag origin inf", T0 + MD3_TAG_SIZE + 64, PLUS_INF,
         "InitFromFile: models/test.md3 has a value that is not finite in tag 'tag_weapon'"},
        {"tag axis nan", T0 + 76 + 32, NOT_A_NUMBER, "has a value that is not finite in tag 'tag_weapon'"},
        {"tag axis -inf", T0 + 76, MINUS_INF, "has a value that is not finite in tag 'tag_weapon'"},
        {"texture coordinate nan", ST0 + 2 * 8 + 4, NOT_A_NUMBER,
         "InitFromFile: models/test.md3 has a texture coordinate that is not finite on surface 'head' (vertex 2)"},
        {"texture coordinate inf", ST0, PLUS_INF, "texture coordinate that is not finite on surface 'head' (vertex 0)"},
        {"texture coordinate -inf", ST0 + 8, MINUS_INF,
         "texture coordinate that is not finite on surface 'head' (vertex 1)"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        // A new copy for each case, so that one patch does not carry over into the next.
        Md3Bytes f = good;
        if (c.offset < 0) {
            f.bytes.resize(static_cast<size_t>(c.value));
        } else {
            f.PatchInt(c.offset, c.value);
        }
        vxMD3Data data;
        EXPECT_FALSE(Load(f, data)) << c.what;
        // A refused file must leave nothing behind, even when the damage lies in the second
        // surface and the first has already been read.
        EXPECT_EQ(0, data.surfaces.Num()) << c.what;
        EXPECT_EQ(0, data.frames.Num()) << c.what;
        if (c.message == nullptr) {
            EXPECT_TRUE(testCommon.warnings.empty()) << c.what;
            continue;
        }
        // Exactly one warning: reading stops at the first problem and does not go on to report
        // what follows from it.
        ASSERT_EQ(1u, testCommon.warnings.size()) << c.what;
        EXPECT_NE(std::string::npos, testCommon.warnings[0].find(c.message))
            << c.what << ": " << testCommon.warnings[0];
    }
}

TEST_F(ModelMD3Test, CommittedTriangleLoadsAndBlends) {
    // Opened as binary because text mode can change line-end bytes on some platforms and so shift
    // the offsets.
    std::ifstream in(std::string(VX_TEST_DATA) + "/models/md3/tri.md3", std::ios::binary);
    ASSERT_TRUE(in.good());
    Md3Bytes f;
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    vxMD3Data data;
    ASSERT_TRUE(Load(f, data));
    ASSERT_EQ(1, data.surfaces.Num());
    std::vector<vxDrawVert> verts(3);
    // Halfway between the two frames, the file on disk has to give the same positions for vertices
    // 0 and 1 as the head surface built above.
    MD3_LerpPositions(*data.surfaces[0], 1, 0, 0.5f, verts.data());
    EXPECT_TRUE(verts[0].position.Compare(vxVec3(1.5f, -0.5f, -0.25f), 1e-6f));
    EXPECT_TRUE(verts[1].position.Compare(vxVec3(0.5f, 0.0f, 0.0f), 1e-6f));
    EXPECT_TRUE(verts[2].position.Compare(vxVec3(0.5f, 0.5f, 0.5f), 1e-6f));
}

}  // namespace
