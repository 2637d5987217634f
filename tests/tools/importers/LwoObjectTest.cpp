// The LightWave reader on objects the tests write byte by byte (big-endian, as stored): the
// primitives, layers and offsets, default surfaces and normals, surfaces and envelopes, the
// older form, and the refusals with the chunk and position they name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tools/importers/LwoObject.h"

namespace {

// Writes an IFF form: chunks with 32-bit sizes, sub-chunks with 16-bit sizes, padded to even.
class IffWriter {
public:
    // Holds the chunks without the surrounding FORM header, which Form adds on a copy. Positions
    // handed out by Open are indices into this vector rather than pointers, so they stay valid
    // when push_back moves the storage.
    std::vector<uint8_t> bytes;

    // The cast keeps the low eight bits, so callers may pass wider values and U2 need not mask:
    // U2(0xFC03) writes FC and then 03.
    void U1(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U2(int v) {
        U1(v >> 8);
        U1(v);
    }
    void U4(uint32_t v) {
        U2(static_cast<int>(v >> 16));
        U2(static_cast<int>(v & 0xffff));
    }
    // Copies the bit pattern instead of converting the value, so NaN and the infinities reach the
    // file unchanged. 1.0f is written as 3F 80 00 00.
    void F4(float f) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        U4(bits);
    }
    void Id(const char* id) {
        for (int i = 0; i < 4; i++) {
            U1(id[i]);
        }
    }
    // Writes the text, its terminator and, where text plus terminator is odd, one more zero.
    // "wall" takes 4 + 1 + 1 = 6 bytes, "a" takes 2, and an empty string still takes 2.
    void S0(const char* s) {
        const size_t n = strlen(s);
        for (size_t i = 0; i < n; i++) {
            U1(s[i]);
        }
        U1(0);
        if ((n + 1) & 1) {
            U1(0);
        }
    }
    // Opens a chunk (size4) or sub-chunk; Close fills its size and pads it.
    size_t Open(const char* id, bool size4 = true) {
        // The returned position is that of the size field, just after the four id bytes. The
        // matching Close must get the same size4, since the width of the field decides where the
        // contents start. Nested chunks are closed innermost first, so that the outer size counts
        // the inner bytes and their padding.
        Id(id);
        const size_t at = bytes.size();
        if (size4) {
            U4(0);
        } else {
            U2(0);
        }
        return at;
    }
    void Close(size_t at, bool size4 = true, bool pad = true) {
        const size_t start = at + (size4 ? 4 : 2);
        // Taken before the pad byte is added, so the stored size leaves it out: a chunk with one
        // byte of contents stores size 1 but takes two bytes after its header.
        const size_t size = bytes.size() - start;
        if (size4) {
            for (int i = 0; i < 4; i++) {
                bytes[at + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
            }
        } else {
            bytes[at] = static_cast<uint8_t>(size >> 8);
            bytes[at + 1] = static_cast<uint8_t>(size);
        }
        if (pad && (size & 1)) {
            U1(0);
        }
    }
    // Wraps a copy of the chunks, so the writer itself stays as it was. The result is FORM, a
    // 32-bit size, the type at offset 8 and the chunks from offset 12; the size counts the type
    // too, so an empty writer gives size 4 in a 12-byte file. The string is built from a range
    // because the bytes hold zeros.
    std::string Form(const char* type) const {
        IffWriter form;
        const size_t at = form.Open("FORM");
        form.Id(type);
        form.bytes.insert(form.bytes.end(), bytes.begin(), bytes.end());
        form.Close(at);
        return std::string(form.bytes.begin(), form.bytes.end());
    }
};

// The values are flat x, y, z triples of 12 bytes a point. The chunk stores no count, so the
// number of points follows from its size.
void Points(IffWriter* w, std::initializer_list<float> xyz) {
    const size_t at = w->Open("PNTS");
    for (float f : xyz) {
        w->F4(f);
    }
    w->Close(at);
}

void Triangles(IffWriter* w, std::initializer_list<int> corners) {
    const size_t at = w->Open("POLS");
    w->Id("FACE");
    int n = 0;
    for (int c : corners) {
        // Puts the corner count 3 in front of every third value: {0, 1, 2, 1, 3, 2} is stored as 3
        // 0 1 2 3 1 3 2. The list length must therefore be a multiple of three.
        if (n++ % 3 == 0) {
            w->U2(3);
        }
        w->U2(c);
    }
    w->Close(at);
}

void Tags(IffWriter* w, std::initializer_list<const char*> tags) {
    const size_t at = w->Open("TAGS");
    for (const char* t : tags) {
        w->S0(t);
    }
    w->Close(at);
}

// The list is flat pairs of polygon index and tag index, the latter counting from 0 in the order
// given to Tags. {0, 0, 1, 1} gives polygon 0 the first tag and polygon 1 the second.
void SurfaceTags(IffWriter* w, std::initializer_list<int> polygonTag) {
    const size_t at = w->Open("PTAG");
    w->Id("SURF");
    for (int v : polygonTag) {
        w->U2(v);
    }
    w->Close(at);
}

class LwoObjectTest : public ::testing::Test {
protected:
    vxTestCommon testCommon;
    vxMemoryFiles files;
    vxScopedGlobal<vxCommon> commonScope{common, &testCommon};
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};
    uint32_t failId = 0;
    int failPos = -1;

    // Each call replaces the file and puts both failure outputs back to 0 and -1, so a value left
    // by an earlier load cannot pass for a new one. The caller owns a non-null result and releases
    // it with FreeLwoObject.
    vxLwoObject* Load(const std::string& bytes) {
        files.files["models/t.lwo"] = bytes;
        failId = 0;
        failPos = -1;
        return LoadLwoObject("models/t.lwo", &failId, &failPos);
    }
};

TEST_F(LwoObjectTest, TwoLayersTwoPointChunksTagsWithoutSurfacesAndSmoothing) {
    IffWriter w;
    {
        const size_t at = w.Open("LAYR");
        w.U2(0);
        w.U2(0);
        w.F4(0);
        w.F4(0);
        w.F4(0);
        w.S0("");
        w.Close(at);
    }
    // "wall" becomes tag 0 and "floor" tag 1, but just "floor" gets a SURF chunk below. Tag order
    // and surface order therefore differ, which shows whether polygons are bound by name or by
    // plain index.
    Tags(&w, {"wall", "floor"});
    {
        const size_t at = w.Open("SURF");
        w.S0("floor");
        w.S0("");
        const size_t sman = w.Open("SMAN", false);
        w.F4(1.0f);
        w.Close(sman, false);
        w.Close(at);
    }
    Points(&w, {0, 0, 0});
    Points(&w, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f});
    // Indices relative to the second point chunk.
    Triangles(&w, {0, 1, 2, 1, 3, 2});
    SurfaceTags(&w, {0, 0, 1, 1});
    {
        const size_t at = w.Open("LAYR");
        w.U2(1);
        w.U2(0);
        w.F4(0);
        w.F4(0);
        w.F4(0);
        w.S0("second");
        // The parent follows the name and is optional: the first LAYR above ends at its name,
        // while this one carries on with 7.
        w.U2(7);
        w.Close(at);
    }
    // Lands in the second layer, the current one by now. The first layer keeps its 1 + 4 = 5
    // points, and its box stays at 1 in x rather than growing to 5.
    Points(&w, {5, 5, 5});
    vxLwoObject* object = Load(w.Form("LWO2"));
    ASSERT_NE(object, nullptr) << failPos;
    // The count includes the first layer, which is reached through object->layer; otherLayers
    // holds just the ones after it.
    EXPECT_EQ(object->numLayers, 2);
    ASSERT_EQ(object->otherLayers.Num(), 1);
    EXPECT_EQ(object->otherLayers[0]->parent, 7);
    EXPECT_STREQ(object->otherLayers[0]->name.c_str(), "second");
    const vxLwoLayer* layer = object->layer;
    ASSERT_EQ(layer->points.Num(), 5);
    ASSERT_EQ(layer->polygons.Num(), 2);
    // The first point chunk holds one point, so the corners of the triangles move up by one:
    // corner 0 of the first triangle becomes 1, and corner 3 of the second becomes 4.
    EXPECT_EQ(layer->polygons[0].verts[0].index, 1);
    EXPECT_EQ(layer->polygons[1].verts[1].index, 4);
    // "wall" has no SURF: a default surface of that name follows the file's surfaces.
    ASSERT_EQ(object->surfaces.Num(), 2);
    EXPECT_STREQ(object->surfaces[1]->name.c_str(), "wall");
    EXPECT_FLOAT_EQ(object->surfaces[1]->color[0], 0.78431f);
    // Polygon 0 has tag 0, "wall", which is the second surface, and polygon 1 has tag 1, "floor",
    // which is the first. Using the tag number as a surface index would swap them.
    EXPECT_EQ(layer->polygons[0].surf, object->surfaces[1]);
    EXPECT_EQ(layer->polygons[1].surf, object->surfaces[0]);
    // The first polygon is not smoothed; the second (smoothing angle 1) shares point 2 with the
    // first but their normals are further apart than 1 radian only if the bend is large.
    EXPECT_FLOAT_EQ(layer->polygons[0].verts[0].norm[2], 1.0f);
    const float* n = layer->polygons[1].norm;
    const float* smoothed = layer->polygons[1].verts[2].norm;
    // The second triangle's own normal is (-0.5, -0.5, 1) scaled to length 1, so its z is about
    // 0.816. That is about 0.62 radians from the first triangle's (0, 0, 1), within the limit of
    // 1, so the two are summed at the shared point; scaled back to length 1, the sum has a z of
    // about 0.953.
    EXPECT_GT(smoothed[2], n[2]);
    EXPECT_NEAR(std::sqrt(smoothed[0] * smoothed[0] + smoothed[1] * smoothed[1] + smoothed[2] * smoothed[2]), 1.0f,
                1e-6f);
    // The bounding box is computed from all the points.
    EXPECT_FLOAT_EQ(layer->bbox[3], 1.0f);
    EXPECT_FLOAT_EQ(layer->bbox[5], 0.5f);
    // Index 1 is the corner (0, 0, 0) of the second point chunk, used by the first triangle alone.
    // Index 3 is (0, 1, 0), a corner of both triangles.
    EXPECT_EQ(layer->points[1].polygons.Num(), 1);
    EXPECT_EQ(layer->points[3].polygons.Num(), 2);
    FreeLwoObject(object);
}

TEST_F(LwoObjectTest, PrimitivesReadBigEndianIndicesFlagsAndDenormals) {
    IffWriter w;
    Points(&w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    {
        // A 4-byte index FF 00 00 02, a polygon word 0xFC03.
        const size_t at = w.Open("POLS");
        w.Id("FACE");
        // The low ten bits are the corner count and the high six are flags: 0xFC03 splits into
        // flags 0xFC00 and 3 corners. Taking the whole word as a count would run far past the
        // chunk.
        w.U2(0xFC03);
        w.U2(0);
        // A first byte of FF marks a four-byte index whose value is in the other three bytes, so
        // this is point 2. The corners before and after it use the two-byte form, so a wrong width
        // here would also spoil the corner that follows.
        w.U4(0xff000002u);
        w.U2(1);
        w.Close(at);
    }
    {
        const size_t at = w.Open("VMAP");
        w.Id("TXUV");
        w.U2(2);
        w.S0("uv");
        w.U2(1);
        w.U4(0x00000001u);  // a denormal reads as 0
        w.F4(0.5f);
        w.Close(at);
    }
    {
        const size_t at = w.Open("BBOX");
        for (int i = 0; i < 6; i++) {
            // One value out of six is set, in the place of the largest y. Bounds made from the
            // points would have 1 in both [3] and [4]; the 9 and 0 expected below show that they
            // did not replace the box.
            w.F4(i == 4 ? 9.0f : 0.0f);
        }
        w.Close(at);
    }
    {
        const size_t at = w.Open("ODD!");
        w.U1(1);
        w.Close(at);  // one pad byte
    }
    vxLwoObject* object = Load(w.Form("LWO2"));
    ASSERT_NE(object, nullptr) << failPos;
    const vxLwoLayer* layer = object->layer;
    EXPECT_EQ(layer->polygons[0].flags, 0xFC00);
    ASSERT_EQ(layer->polygons[0].verts.Num(), 3);
    EXPECT_EQ(layer->polygons[0].verts[1].index, 2);
    ASSERT_EQ(layer->vmaps.Num(), 1);
    // Compared exactly on purpose. The smallest denormal is one representable step from zero, and
    // EXPECT_FLOAT_EQ accepts up to four steps, so it would pass even if the denormal came
    // through.
    EXPECT_EQ(layer->vmaps[0]->values[0], 0.0f);
    EXPECT_FLOAT_EQ(layer->vmaps[0]->values[1], 0.5f);
    ASSERT_EQ(layer->points[1].vmaps.Num(), 1);
    // A box with any non-zero value is kept as read.
    EXPECT_FLOAT_EQ(layer->bbox[4], 9.0f);
    EXPECT_FLOAT_EQ(layer->bbox[3], 0.0f);
    // No tags: the polygons keep no surface.
    EXPECT_EQ(layer->polygons[0].surf, nullptr);
    // The file has no LAYR chunk, yet its points and polygons need a layer to go in, so one exists
    // and is counted.
    EXPECT_EQ(object->numLayers, 1);
    FreeLwoObject(object);
}

TEST_F(LwoObjectTest, BadFilesFailWithTheirChunkAndPosition) {
    // Wrong form type.
    IffWriter none;
    EXPECT_EQ(Load(none.Form("ILBM")), nullptr);
    // The refusal comes just after the form type: 4 bytes of FORM, 4 of size and 4 of type.
    EXPECT_EQ(failPos, 12);
    // A short header sets nothing.
    EXPECT_EQ(Load(std::string("FORM\0\0", 6)), nullptr);
    EXPECT_EQ(failPos, -1);
    EXPECT_EQ(failId, 0u);

    // The chunk is the one expected in failId. A case with positioned false must leave failPos
    // negative: the failure names its chunk but no place in the file.
    struct badCase_t {
        const char* what;
        std::string bytes;
        const char* chunk;
        bool positioned;
    };
    std::vector<badCase_t> cases;
    {
        IffWriter w;
        Points(&w, {0, 0, 0});
        // With a single point just index 0 exists, so corner 1 is the first value out of range.
        Triangles(&w, {0, 0, 1});
        cases.push_back({"point index past the points", w.Form("LWO2"), "POLS", true});
    }
    {
        IffWriter w;
        Points(&w, {0, 0, 0});
        Triangles(&w, {0, 0, 0});
        Tags(&w, {"a"});
        // Polygon 0 exists but tag 1 does not, as one tag allows index 0 alone. The next case
        // turns this round, with a polygon index of 3 where one polygon exists.
        SurfaceTags(&w, {0, 1});
        cases.push_back({"tag index equal to the tag count", w.Form("LWO2"), "PTAG", false});
    }
    {
        IffWriter w;
        Points(&w, {0, 0, 0});
        Triangles(&w, {0, 0, 0});
        SurfaceTags(&w, {3, 0});
        cases.push_back({"polygon tag past the polygons", w.Form("LWO2"), "PTAG", true});
    }
    {
        IffWriter w;
        Points(&w, {0, 0, 0});
        const size_t at = w.Open("VMAP");
        w.Id("TXUV");
        w.U2(2);
        w.S0("uv");
        w.U2(4);
        w.F4(0);
        w.F4(0);
        w.Close(at);
        cases.push_back({"vertex map entry past the points", w.Form("LWO2"), "VMAP", true});
    }
    {
        IffWriter w;
        const size_t at = w.Open("VMAP");
        w.Id("TXUV");
        w.U2(2);
        w.S0("uv");
        w.U2(0);
        // Two values an entry are declared but one is written, so the second would have to be read
        // from beyond the end of the chunk.
        w.F4(0);
        w.Close(at);
        cases.push_back({"vertex map entry past its chunk", w.Form("LWO2"), "VMAP", true});
    }
    {
        IffWriter w;
        const size_t at = w.Open("SURF");
        w.S0("s");
        w.S0("");
        const size_t sub = w.Open("COLR", false);
        // A colour needs three floats and this holds one. The failure is expected under SURF, the
        // chunk that encloses the sub-chunk, and not under COLR.
        w.F4(1);
        w.Close(sub, false);
        w.Close(at);
        cases.push_back({"sub-chunk read past its size", w.Form("LWO2"), "SURF", true});
    }
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        // A point no bounds or normal can be made from.
        IffWriter w;
        // The bad value is the y of a point that the triangle uses. Naming PNTS means the file is
        // refused for the point itself, not for a polygon or normal worked out from it later.
        Points(&w, {10, bad, 5, 1, 20, 5, 0, 0, 0});
        Triangles(&w, {0, 1, 2});
        cases.push_back({"a non-finite point", w.Form("LWO2"), "PNTS", true});
    }
    {
        // A chunk claiming the largest size, past the end of the file.
        IffWriter w;
        w.Id("HUGE");
        // Written by hand because Close would store the true size. The size is odd, and adding its
        // pad byte in 32 bits would wrap it to 0, making a huge chunk look like an empty one.
        w.U4(0xffffffffu);
        cases.push_back({"chunk size past the file", w.Form("LWO2"), "HUGE", true});
    }
    {
        // A layer whose declared size leaves room for a parent the file does not hold.
        IffWriter w;
        w.Id("LAYR");
        // The fields written take 2 + 2 + 12 + 2 = 18 bytes. A declared 40 suggests that more
        // follows the name, so a reader going by the size alone looks for a parent where the file
        // has ended.
        w.U4(40);
        w.U2(0);
        w.U2(0);
        w.F4(0);
        w.F4(0);
        w.F4(0);
        w.S0("");
        cases.push_back({"layer cut short", w.Form("LWO2"), "LAYR", true});
    }
    for (const badCase_t& c : cases) {
        EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
        // Turns the id back into text, highest byte first as it stands in the file, with a closing
        // zero so that it compares as a C string.
        const char id[5] = {static_cast<char>(failId >> 24), static_cast<char>(failId >> 16),
                            static_cast<char>(failId >> 8), static_cast<char>(failId), 0};
        EXPECT_STREQ(id, c.chunk) << c.what;
        EXPECT_EQ(failPos >= 0, c.positioned) << c.what;
    }
}

// A float that is not finite fails the chunk that holds it, whatever the value is for: a layer's
// pivot, a box, texture coordinates, surface parameters (in both forms), envelope keys, clip times.
TEST_F(LwoObjectTest, ValuesThatAreNotFiniteFailTheirChunk) {
    struct badValue_t {
        const char* what;
        const char* form;
        const char* chunk;
        // A plain function pointer is enough because the lambdas capture nothing. Each puts its
        // argument in one place of an otherwise valid chunk, so the same writer serves for both
        // the refused and the accepted file.
        void (*write)(IffWriter* w, float bad);
    };
    const badValue_t cases[] = {
        {"layer pivot", "LWO2", "LAYR",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("LAYR");
             w->U2(0);
             w->U2(0);
             w->F4(0);
             w->F4(bad);
             w->F4(0);
             w->S0("");
             w->Close(at);
         }},
        {"bounding box", "LWO2", "BBOX",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("BBOX");
             for (int i = 0; i < 6; i++) {
                 w->F4(i == 5 ? bad : 1.0f);
             }
             w->Close(at);
         }},
        {"texture coordinate", "LWO2", "VMAP",
         [](IffWriter* w, float bad) {
             // Two points make the entry for point 1 valid, leaving its first coordinate as the
             // sole reason to refuse. The entry for point 0 is finite, so the check has to reach
             // beyond the first one.
             Points(w, {0, 0, 0, 1, 0, 0});
             const size_t at = w->Open("VMAP");
             w->Id("TXUV");
             w->U2(2);
             w->S0("uv");
             w->U2(0);
             w->F4(0.5f);
             w->F4(0.5f);
             w->U2(1);
             w->F4(bad);
             w->F4(0.5f);
             w->Close(at);
         }},
        {"surface colour", "LWO2", "SURF",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("SURF");
             w->S0("s");
             w->S0("");
             const size_t sub = w->Open("COLR", false);
             w->F4(1);
             w->F4(bad);
             w->F4(1);
             // The envelope index that ends a colour. With the sub-chunk complete, the refusal
             // cannot come from a short read as in the earlier COLR case.
             w->U2(0);
             w->Close(sub, false);
             w->Close(at);
         }},
        {"smoothing angle", "LWO2", "SURF",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("SURF");
             w->S0("s");
             w->S0("");
             const size_t sub = w->Open("SMAN", false);
             w->F4(bad);
             w->Close(sub, false);
             w->Close(at);
         }},
        {"envelope key", "LWO2", "ENVL",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("ENVL");
             w->U2(1);
             const size_t key = w->Open("KEY ", false);
             w->F4(0);
             w->F4(bad);
             w->Close(key, false);
             w->Close(at);
         }},
        {"clip time", "LWO2", "CLIP",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("CLIP");
             w->U4(1);
             const size_t still = w->Open("STIL", false);
             w->S0("pics/a");
             w->Close(still, false);
             const size_t time = w->Open("TIME", false);
             w->F4(0);
             w->F4(bad);
             w->F4(24);
             w->Close(time, false);
             w->Close(at);
         }},
        {"older form's diffuse value", "LWOB", "SURF",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("SURF");
             // The older form's SURF has a single name, where the newer one above has two strings;
             // a second string here would be taken for the start of a sub-chunk.
             w->S0("s");
             const size_t sub = w->Open("VDIF", false);
             w->F4(bad);
             w->Close(sub, false);
             w->Close(at);
         }},
        {"older form's texture size", "LWOB", "SURF",
         [](IffWriter* w, float bad) {
             const size_t at = w->Open("SURF");
             w->S0("s");
             // Opens the texture that the size below belongs to. It has to come first, since a
             // texture setting with no texture before it has nothing to act on.
             const size_t ctex = w->Open("CTEX", false);
             w->S0("Planar Image Map");
             w->Close(ctex, false);
             const size_t size = w->Open("TSIZ", false);
             w->F4(1);
             w->F4(1);
             w->F4(bad);
             w->Close(size, false);
             w->Close(at);
         }},
    };
    for (const badValue_t& c : cases) {
        for (const float bad : {NAN, INFINITY, -INFINITY}) {
            IffWriter w;
            c.write(&w, bad);
            EXPECT_EQ(Load(w.Form(c.form)), nullptr) << c.what << " " << bad;
            const char id[5] = {static_cast<char>(failId >> 24), static_cast<char>(failId >> 16),
                                static_cast<char>(failId >> 8), static_cast<char>(failId), 0};
            EXPECT_STREQ(id, c.chunk) << c.what << " " << bad;
            // The same chunk with a finite value loads.
            IffWriter good;
            // Uses a fresh writer, as w already holds the bad chunk. Loading the same layout with
            // 0.25 proves that the value, not a mistake in the bytes, caused the refusal above.
            c.write(&good, 0.25f);
            vxLwoObject* object = Load(good.Form(c.form));
            EXPECT_NE(object, nullptr) << c.what;
            FreeLwoObject(object);
        }
    }
}

TEST_F(LwoObjectTest, SurfacesKeepDefaultsSortTexturesAndEnvelopesSortKeys) {
    IffWriter w;
    {
        // A surface with no sub-chunks at all, so whatever is read back from it below is a
        // default.
        const size_t at = w.Open("SURF");
        w.S0("plain");
        w.S0("");
        w.Close(at);
    }
    {
        const size_t at = w.Open("SURF");
        w.S0("textured");
        w.S0("");
        // The literals are split because a hex escape takes in all the hex digits that follow:
        // "\x80b" in one piece would be the single escape 0x80b. The blocks are written in the
        // order b, a, z, so file order and sorted order differ.
        const char* orders[] = {
            "\x80"
            "b",
            "\x80"
            "a",
            "\x80"
            "z"};
        // The third channel matches none the reader keeps, so the colour list must end after a and
        // b. Its order string z sorts last, where a block kept by mistake would show up as a third
        // entry.
        const char* channels[] = {"COLR", "COLR", "XXXX"};
        for (int i = 0; i < 3; i++) {
            const size_t blok = w.Open("BLOK", false);
            const size_t header = w.Open("IMAP", false);
            w.S0(orders[i]);
            const size_t chan = w.Open("CHAN", false);
            w.Id(channels[i]);
            w.Close(chan, false);
            w.Close(header, false);
            const size_t proj = w.Open("PROJ", false);
            w.U2(2);
            w.Close(proj, false);
            w.Close(blok, false);
        }
        // An empty sub-chunk: its presence alone switches the line setting on, without a value to
        // read.
        const size_t line = w.Open("LINE", false);
        w.Close(line, false);
        w.Close(at);
    }
    {
        const size_t at = w.Open("ENVL");
        w.U2(1);
        // Out of order on purpose, so that file order and time order differ. The key of time 1 is
        // written last but belongs in the middle of the list, which matters for the SPAN that
        // follows.
        const float times[] = {2, 0, 1};
        for (float t : times) {
            const size_t key = w.Open("KEY ", false);
            w.F4(t);
            w.F4(t * 10);
            w.Close(key, false);
        }
        const size_t span = w.Open("SPAN", false);
        w.Id("TCB ");
        w.F4(0.5f);
        w.F4(0.25f);
        w.F4(0.125f);
        w.Close(span, false);
        w.Close(at);
    }
    vxLwoObject* object = Load(w.Form("LWO2"));
    ASSERT_NE(object, nullptr) << failPos;
    ASSERT_EQ(object->surfaces.Num(), 2);
    const vxLwoSurface* plain = object->surfaces[0];
    EXPECT_FLOAT_EQ(plain->color[1], 0.78431f);
    EXPECT_FLOAT_EQ(plain->diffuse.value, 1.0f);
    EXPECT_FLOAT_EQ(plain->glossiness.value, 0.4f);
    EXPECT_FLOAT_EQ(plain->eta.value, 1.0f);
    EXPECT_FLOAT_EQ(plain->bump.value, 1.0f);
    EXPECT_EQ(plain->sidedness, 1);
    const vxLwoSurface* textured = object->surfaces[1];
    EXPECT_EQ(textured->lineEnabled, 1);
    ASSERT_NE(textured->colorTextures, nullptr);
    EXPECT_STREQ(textured->colorTextures->order.c_str(),
                 "\x80"
                 "a");
    ASSERT_NE(textured->colorTextures->next, nullptr);
    EXPECT_STREQ(textured->colorTextures->next->order.c_str(),
                 "\x80"
                 "b");
    EXPECT_EQ(textured->colorTextures->next->imageMap.projection, 2);
    EXPECT_EQ(textured->colorTextures->next->next, nullptr);
    ASSERT_EQ(object->envelopes.Num(), 1);
    const vxLwoEnvelope* envelope = object->envelopes[0];
    ASSERT_EQ(envelope->numKeys, 3);
    EXPECT_FLOAT_EQ(envelope->keys->time, 0.0f);
    EXPECT_FLOAT_EQ(envelope->keys->next->time, 1.0f);
    EXPECT_FLOAT_EQ(envelope->keys->next->next->time, 2.0f);
    // The span follows the last key read (time 1).
    EXPECT_FLOAT_EQ(envelope->keys->next->tension, 0.5f);
    EXPECT_FLOAT_EQ(envelope->keys->next->bias, 0.125f);
    FreeLwoObject(object);
}

TEST_F(LwoObjectTest, TheOlderFormReadsSurfaceNumbersTexturesAndClips) {
    IffWriter w;
    Points(&w, {0, 0, 0, 1, 0, 0, 0, 1, 0});
    {
        // Surface numbers in this form count from 1 into this list: 1 is "one", stored as tag 0,
        // and 2 is "two", stored as tag 1.
        const size_t at = w.Open("SRFS");
        w.S0("one");
        w.S0("two");
        w.Close(at);
    }
    {
        // A surface number of -2 with one detail polygon, then that detail polygon.
        const size_t at = w.Open("POLS");
        // Polygons of this form have no type word in front. Each is a corner count, its corners
        // and a signed surface number.
        w.U2(3);
        w.U2(0);
        w.U2(1);
        w.U2(2);
        // As a signed 16-bit number this is -2. Its size picks surface 2, hence tag 1, and its
        // sign says that a count of detail polygons follows. The detail polygon has the same
        // layout and becomes an ordinary second polygon, with surface 1 and so tag 0.
        w.U2(0xFFFE);
        w.U2(1);
        w.U2(3);
        w.U2(2);
        w.U2(1);
        w.U2(0);
        w.U2(1);
        w.Close(at);
    }
    {
        const size_t at = w.Open("SURF");
        w.S0("two");
        const size_t colr = w.Open("COLR", false);
        // Colours are bytes here, divided by 255 on reading: 51 becomes 0.2. The three components
        // are followed by a fourth byte, which has no place in the colour.
        w.U1(255);
        w.U1(0);
        w.U1(51);
        w.U1(0);
        w.Close(colr, false);
        const size_t glos = w.Open("GLOS", false);
        w.U2(1024);
        w.Close(glos, false);
        // Must stay ahead of CTEX. After it, the 0.5 would apply to the texture, and the default
        // opacity of 1 expected below would no longer hold.
        const size_t early = w.Open("TOPC", false);
        w.F4(0.5f);
        w.Close(early, false);
        const size_t ctex = w.Open("CTEX", false);
        w.S0("Cubic Image Map");
        w.Close(ctex, false);
        const size_t timg = w.Open("TIMG", false);
        // The older form has no clip chunk, so the clip is made from this image name with the "
        // (sequence)" ending cut off. The texture refers to it as clip 1 although it sits at
        // clips[0], since clip indices start at 1 here.
        w.S0("pics/a (sequence)");
        w.Close(timg, false);
        w.Close(at);
    }
    vxLwoObject* object = Load(w.Form("LWOB"));
    ASSERT_NE(object, nullptr) << failPos;
    const vxLwoLayer* layer = object->layer;
    ASSERT_EQ(layer->polygons.Num(), 2);
    EXPECT_EQ(layer->polygons[0].surfaceTag, 1);
    EXPECT_EQ(layer->polygons[1].surfaceTag, 0);
    ASSERT_EQ(object->surfaces.Num(), 2);
    // "two" has the file's one SURF chunk and comes first; "one" gets a default surface after it.
    // That is why tag 1 leads to surfaces[0].
    const vxLwoSurface* two = object->surfaces[0];
    EXPECT_EQ(layer->polygons[0].surf, two);
    EXPECT_FLOAT_EQ(two->color[2], 0.2f);
    EXPECT_NEAR(two->glossiness.value, 0.333f, 1e-3f);
    ASSERT_NE(two->colorTextures, nullptr);
    EXPECT_EQ(two->colorTextures->imageMap.projection, 3);
    // The opacity set before any texture changed nothing.
    EXPECT_FLOAT_EQ(two->colorTextures->opacity.value, 1.0f);
    ASSERT_EQ(object->clips.Num(), 1);
    EXPECT_STREQ(object->clips[0]->firstText.c_str(), "pics/a");
    EXPECT_EQ(two->colorTextures->imageMap.clipIndex, 1);
    EXPECT_EQ(object->timeStamp, 0);
    FreeLwoObject(object);
}

}  // namespace
