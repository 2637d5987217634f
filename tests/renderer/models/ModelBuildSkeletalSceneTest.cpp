// The skeletal readers' shared operations on byte fixtures made here: the IQM vertex-array
// reads (little-endian, short files, bad offsets), the glTF element read, the groupings and
// the two 3 x 3 matrix operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "renderer/models/ModelSkeletalScene.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Builds a file image by appending values in file order. Multi-byte values are split by shifting,
// so the bytes are little-endian whatever the host's own order.
struct bytes_t {
    std::vector<uint8_t> data;
    void U8(uint8_t b) { data.push_back(b); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; i++) {
            // The lowest byte goes first: 0xdeadbeef is stored as ef, be, ad, de.
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void F32(float f) {
        uint32_t bits;
        // Copies the float's bits into an integer without converting the value, so U32 can order
        // the bytes.
        memcpy(&bits, &f, 4);
        U32(bits);
    }
};

bool Warned(const std::string& text) {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Clears the shared warning list on both sides of a test, so that neither earlier nor later tests
// see each other's messages.
class ModelSkeletalSceneTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { testCommon.Reset(); }
};

}  // namespace

TEST_F(ModelSkeletalSceneTest, IqmArraysReadLittleEndianFromTheirOffset) {
    bytes_t b;
    b.U32(0xdeadbeef);  // header bytes before the arrays
    // The arrays lie back to back: positions at 4, texture coordinates at 4 + 24 = 28, bytes at 28
    // + 16 = 44 and float colours at 44 + 8 = 52.
    const int vec3At = 4;
    for (float f : {1.0f, -2.0f, 3.5f, 4.0f, 5.0f, 6.25f}) {
        b.F32(f);
    }
    const int vec2At = static_cast<int>(b.data.size());
    for (float f : {0.25f, 0.75f, 1.0f, 0.0f}) {
        b.F32(f);
    }
    const int byteAt = static_cast<int>(b.data.size());
    // Values above 127 show that the bytes are read as unsigned.
    for (uint8_t x : {1, 2, 3, 4, 250, 251, 252, 253}) {
        b.U8(x);
    }
    const int weightAt = static_cast<int>(b.data.size());
    for (float f : {0.5f, 1.0f, 0.0f, 0.999f, 0.25f, 0.75f, 0.1f, 0.9f}) {
        b.F32(f);
    }
    // Made after the last append, because the vector's storage can move while it grows.
    vxFile_Memory file("models/a.iqm", reinterpret_cast<const char*>(b.data.data()), static_cast<int>(b.data.size()));
    vxIqmReader iqm;
    iqm.file = &file;
    iqm.header.num_vertexes = 2;

    ASSERT_EQ(iqm.ReadPositions(vec3At), 2);
    EXPECT_EQ(iqm.positions[0], vxVec3(1.0f, -2.0f, 3.5f));
    EXPECT_EQ(iqm.positions[1], vxVec3(4.0f, 5.0f, 6.25f));
    ASSERT_EQ(iqm.ReadTexcoords(vec2At), 2);
    EXPECT_EQ(iqm.texCoords[1], vxVec2(1.0f, 0.0f));
    ASSERT_EQ(iqm.ReadBlendIndexes(byteAt), 2);
    EXPECT_EQ(iqm.blendIndexes[1].b[0], 250);
    EXPECT_EQ(iqm.blendIndexes[1].b[3], 253);
    // Float colours become bytes: x 255, truncated.
    ASSERT_EQ(iqm.ReadFloatColors(weightAt), 2);
    // Truncation shows in 0.999 x 255 = 254.7, which gives 254, and in 0.1 x 255 = 25.5, which
    // gives 25.
    const uint8_t weights[8] = {127, 255, 0, 254, 63, 191, 25, 229};
    for (int i = 0; i < 8; i++) {
        // Four components per vertex: i / 4 picks the vertex and i % 4 the component.
        EXPECT_EQ(iqm.colors[i / 4].b[i % 4], weights[i]) << i;
    }
    EXPECT_TRUE(testCommon.warnings.empty());

    // A count of zero gives an empty list.
    iqm.header.num_vertexes = 0;
    EXPECT_EQ(iqm.ReadPositions(vec3At), 0);
    EXPECT_EQ(iqm.positions.Num(), 0);
    // The file is a local of this test, so the reader lets go of it before its own destruction.
    iqm.file = nullptr;
}

TEST_F(ModelSkeletalSceneTest, IqmArraysPastTheFileWarnAndStayEmpty) {
    bytes_t b;
    for (int i = 0; i < 6; i++) {
        b.F32(1.0f);
    }
    vxFile_Memory file("models/short.iqm", reinterpret_cast<const char*>(b.data.data()),
                       static_cast<int>(b.data.size()));
    // Counts each array reads: 3 floats, 2 floats, 4 bytes and 4 floats per vertex.
    const struct {
        const char* what;
        int offset;
        int numVertexes;
        int vec3, vec2, byte4, float4;
    } cases[] = {
        {"offset past the end", 100, 1, 0, 0, 0, 0},
        {"offset past the signed range", -4, 1, 0, 0, 0, 0},
        {"only the shorter arrays fit", 4, 2, 0, 2, 2, 0},
        {"count past the signed range", 0, -1, 0, 0, 0, 0},
        {"count whose byte size overflows", 0, 0x7fffffff, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        vxIqmReader iqm;
        iqm.file = &file;
        iqm.header.num_vertexes = static_cast<uint32_t>(c.numVertexes);
        const uint32_t offset = static_cast<uint32_t>(c.offset);
        // Each list starts with a stale element. A failed read has to remove it, and a good read
        // must replace it, giving 2 elements and not 3.
        iqm.normals.Append(vxVec3(9.0f, 9.0f, 9.0f));
        iqm.texCoords.Append(vxVec2(9.0f, 9.0f));
        iqm.blendWeights.Append(vxIqmByte4{{9, 9, 9, 9}});
        iqm.colors.Append(vxIqmByte4{{9, 9, 9, 9}});
        testCommon.Reset();
        EXPECT_EQ(iqm.ReadNormals(offset), c.vec3) << c.what;
        EXPECT_EQ(iqm.ReadTexcoords(offset), c.vec2) << c.what;
        EXPECT_EQ(iqm.ReadBlendWeights(offset), c.byte4) << c.what;
        EXPECT_EQ(iqm.ReadFloatColors(offset), c.float4) << c.what;
        // A failed read leaves its list empty, never the old or half-read elements.
        EXPECT_EQ(iqm.normals.Num(), c.vec3) << c.what;
        EXPECT_EQ(iqm.texCoords.Num(), c.vec2) << c.what;
        EXPECT_EQ(iqm.blendWeights.Num(), c.byte4) << c.what;
        EXPECT_EQ(iqm.colors.Num(), c.float4) << c.what;
        // At least one array fails in every case, so the warning is due even where two of the
        // reads succeed.
        EXPECT_TRUE(Warned("runs past the end of 'models/short.iqm'")) << c.what;
        iqm.file = nullptr;
    }
}

// A file whose length promises more than its reads give: the array stops at the short read.
TEST_F(ModelSkeletalSceneTest, IqmShortReadsEmptyTheList) {
    class vxLyingFile : public vxFile_Memory {
    public:
        vxLyingFile(const char* data, int length) : vxFile_Memory("models/lying.iqm", data, length) {}
        // Claims a megabyte, so the check against the file's length passes and the shortage
        // appears only during the read itself.
        int Length() override { return 1 << 20; }
    };
    const char bytes[8] = {0, 0, static_cast<char>(0x80), 0x3f, 0, 0, 0, 0x40};
    vxLyingFile file(bytes, sizeof(bytes));
    vxIqmReader iqm;
    iqm.file = &file;
    // Three positions need 36 bytes, but the 8 present do not even complete the first one.
    iqm.header.num_vertexes = 3;
    EXPECT_EQ(iqm.ReadPositions(0), 0);
    EXPECT_EQ(iqm.positions.Num(), 0);
    EXPECT_TRUE(Warned("vertex array cut short in 'models/lying.iqm'"));
    iqm.file = nullptr;
}

TEST_F(ModelSkeletalSceneTest, IqmNamesComeFromTheTextTable) {
    // The block with and without its last terminator.
    for (int length : {11, 10}) {
        const char text[] = "\0body\0skin";
        vxFile_Memory file("models/names.iqm", text, length);
        vxIqmReader iqm;
        iqm.file = &file;
        iqm.header.num_text = static_cast<uint32_t>(length);
        // Three entries: an empty name at offset 0, "body" at 1 and "skin" at 6.
        ASSERT_EQ(iqm.ReadText(), 3) << length;
        // The lookups below run without a file, so they must work from the list ReadText filled.
        iqm.file = nullptr;
        EXPECT_STREQ(iqm.NameForNumber(1), "body");
        EXPECT_STREQ(iqm.NameForNumber(0), "");
        EXPECT_EQ(iqm.NameForNumber(0xFFFFFFFFu), nullptr);
        // Offset 11 is outside the block for both lengths.
        EXPECT_EQ(iqm.NameForNumber(11), nullptr);
        // Only an entry's start names it.
        EXPECT_EQ(iqm.NameForNumber(2), nullptr);
        // A last entry without its terminator is still whole.
        EXPECT_STREQ(iqm.NameForNumber(6), "skin") << length;
    }
}

// A reader holding the bytes as buffer 0, one view over them and one accessor.
void OneAccessor(vxGltfReader& gltf, const std::vector<uint8_t>& bytes, int componentType, const char* type, int count,
                 int byteStride = 0) {
    // Starts from an empty reader, so that buffer, view and accessor all get number 0 and refer to
    // each other by that default.
    gltf.Clear();
    vxGltfBuffer& buffer = gltf.buffers[gltf.buffers.Append(vxGltfBuffer())];
    for (uint8_t b : bytes) {
        buffer.data.Append(b);
    }
    buffer.byteLength = buffer.data.Num();
    vxGltfBufferView view;
    // The view spans the whole buffer, so any read past it is also past the bytes themselves.
    view.byteLength = buffer.byteLength;
    view.byteStride = byteStride;
    gltf.bufferViews.Append(view);
    vxGltfAccessor accessor;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    gltf.accessors.Append(accessor);
}

TEST_F(ModelSkeletalSceneTest, GltfComponentsWidenByType) {
    // The same bytes are read under different component types to show how they widen. 0xfe, 0xff
    // is -2 as a signed short and 65534 as an unsigned one. An unsigned int keeps its 32 bits, so
    // all ones appear as -1 in the signed output. Floats drop their fraction, a negative float
    // gives 0, and 2147483648.0 keeps its unsigned bit pattern.
    const struct {
        const char* what;
        int componentType;
        std::vector<uint8_t> bytes;
        int32_t expected[3];
    } cases[] = {
        {"unsigned byte", GLTF_UNSIGNED_BYTE, {200, 0, 255}, {200, 0, 255}},
        {"signed byte", GLTF_BYTE, {0xc8, 0x7f, 0x80}, {-56, 127, -128}},
        {"signed short", GLTF_SHORT, {0xfe, 0xff, 0x34, 0x12, 0x00, 0x80}, {-2, 0x1234, -32768}},
        {"unsigned short", GLTF_UNSIGNED_SHORT, {0xfe, 0xff, 0x34, 0x12, 0x00, 0x80}, {65534, 0x1234, 32768}},
        {"unsigned int",
         GLTF_UNSIGNED_INT,
         {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff},
         {1, 0x12345678, -1}},
        // 3.7, 2147483648.0 and -1.0 as little-endian floats
        {"float toward zero as unsigned",
         GLTF_FLOAT,
         {0xcd, 0xcc, 0x6c, 0x40, 0, 0, 0, 0x4f, 0, 0, 0x80, 0xbf},
         {3, static_cast<int32_t>(0x80000000u), 0}},
        {"other types as 32-bit", 9999, {7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        vxGltfReader gltf;
        OneAccessor(gltf, c.bytes, c.componentType, "VEC3", 1);
        vxGltfAccessorView view;
        view.Set(&gltf, 0);
        int32_t out[3] = {0, 0, 0};
        // With type "VEC3" one element holds three components, so element 0 fills the whole
        // triangle.
        ASSERT_TRUE(view.ReadTriangle(0, out)) << c.what;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(out[k], c.expected[k]) << c.what << " component " << k;
        }
    }
}

TEST_F(ModelSkeletalSceneTest, GltfElementsStepByStrideAndStayInside) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0xaa};
    vxGltfReader gltf;
    // With a stride of 8, element 1 starts at byte 8 and skips the five filler bytes after element
    // 0.
    OneAccessor(gltf, bytes, GLTF_UNSIGNED_BYTE, "VEC3", 2, 8);
    vxGltfAccessorView view;
    view.Set(&gltf, 0);
    int32_t out[3] = {-7, -7, -7};
    ASSERT_TRUE(view.ReadTriangle(1, out));
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[2], 6);

    // Packed, element 3 starts at byte 9 and its three bytes are the last ones.
    gltf.bufferViews[0].byteStride = 0;
    gltf.accessors[0].count = 4;
    ASSERT_TRUE(view.ReadTriangle(3, out));
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[2], 0xaa);

    // Past the count, before the start, and far past both.
    const int32_t untouched[3] = {-7, -7, -7};
    // 4 equals the count and is the first bad index. 0x7fffffff would overflow an int when
    // multiplied by the element size, so the range check must come before the offset is worked
    // out.
    for (int i : {4, -1, 0x7fffffff}) {
        memcpy(out, untouched, sizeof(out));
        EXPECT_FALSE(view.ReadTriangle(i, out)) << i;
        // A refused read must leave the caller's output exactly as it was.
        EXPECT_EQ(memcmp(out, untouched, sizeof(out)), 0) << i;
    }
    // A count that claims more than the buffer holds: only what is there is read.
    gltf.accessors[0].count = 5;
    // Element 4 would start at byte 12 of a 12-byte buffer, so it is refused although the count of
    // 5 allows it.
    EXPECT_FALSE(view.ReadTriangle(4, out));
    // Without bytes the view has no data.
    gltf.buffers[0].data.Clear();
    view.Set(&gltf, 0);
    EXPECT_FALSE(view.ReadTriangle(0, out));
    EXPECT_EQ(memcmp(out, untouched, sizeof(out)), 0);
}

TEST_F(ModelSkeletalSceneTest, FacesAndTrianglesGroupByMaterial) {
    vxPskReader psk;
    psk.fileName = "models/box.psk";
    psk.materials.Append("a");
    psk.materials.Append("b");
    psk.materials.Append("c");
    // Materials are numbered 0 to 2, so the faces with 7 and -1 go into no group and are counted
    // in the warning.
    for (int m : {2, 0, 2, 7, -1}) {
        psk.faces.Append(vxPskFace{{0, 0, 0}, m});
    }
    vxList<vxList<const vxPskFace*>> faces;
    vxList<vxStr> names;
    // There is one group per material, in material order. Material "b" has no faces and still
    // keeps its empty group, so group numbers match material numbers.
    ASSERT_EQ(psk.GroupFacesByMaterial(faces, names), 3);
    EXPECT_STREQ(names[2].c_str(), "c");
    EXPECT_EQ(faces[0].Num(), 1);
    EXPECT_EQ(faces[1].Num(), 0);
    ASSERT_EQ(faces[2].Num(), 2);
    // Groups hold pointers into the reader's own list, so that list must not change while they are
    // in use.
    EXPECT_EQ(faces[2][1], &psk.faces[2]);
    EXPECT_TRUE(Warned("vxPskReader: 2 faces with a bad material number in 'models/box.psk'"));

    vxSmdReader smd;
    for (const char* name : {"skin", "eyes", "skin"}) {
        vxSmdTriangle tri;
        tri.material = name;
        smd.triangles.Append(tri);
    }
    vxList<vxList<const vxSmdTriangle*>> tris;
    // Triangles carry names instead of numbers, so groups follow first appearance: "skin", then
    // "eyes". The names list still holds the PSK materials, which the call has to replace.
    ASSERT_EQ(smd.GroupTrianglesByMaterial(tris, names), 2);
    EXPECT_STREQ(names[0].c_str(), "skin");
    EXPECT_STREQ(names[1].c_str(), "eyes");
    ASSERT_EQ(tris[0].Num(), 2);
    EXPECT_EQ(tris[0][1], &smd.triangles[2]);
}

TEST_F(ModelSkeletalSceneTest, Mat3Operations) {
    const vxMat3 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(R_Vec3TimesMat3(vxVec3(1, 0, 0), m), vxVec3(1, 2, 3));
    // The vector is a row multiplied from the left: x = 1 + 10 x 4 + 100 x 7 = 741. Multiplying by
    // columns would give 321 instead.
    EXPECT_EQ(R_Vec3TimesMat3(vxVec3(1, 10, 100), m), vxVec3(741, 852, 963));

    // The identity test allows a small error: about 5e-7 on the diagonal passes, 1e-5 does not,
    // and 2e-6 off the diagonal is already too much.
    vxMat3 near(1.0000005f, 0, 0, 0, 1, 0, 0, 0, 1);
    EXPECT_TRUE(R_Mat3IsIdentity(near));
    near[0][0] = 1.00001f;
    EXPECT_FALSE(R_Mat3IsIdentity(near));
    vxMat3 offDiagonal(1, 0, 0, 0, 1, 2e-6f, 0, 0, 1);
    EXPECT_FALSE(R_Mat3IsIdentity(offDiagonal));
}
