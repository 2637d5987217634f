// The DC_DEFINE_MODEL record (stored bytes, a round trip through a demo file, damaged records
// that give the default cube instead of reading past the data) and the list and print lines.
#include <functional>

#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "renderer/models/ModelObj.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// Drives models through their text and byte forms and compares the output exactly. Write and Read
// pass one record through model.demo in the file double, Body exposes the stored bytes, and Read
// turns a raised error into text that a test can compare with an empty string. WriteToDemoFile
// stores the command number itself, while ReadFromDemoFile expects it to be consumed already, so
// hand-made records must begin with it. The OBJ tests use the same double: they write a record,
// check the text and parse it back.
class ModelDemoTest : public vxModelTest {
protected:
    void SetUp() override {
        vxModelTest::SetUp();
        // Body is compared byte by byte, which works only if the demo holds the record
        // uncompressed.
        cvarSystem->SetCVarString("com_compressDemos", "0");
    }
    // The stream after the demo header, as stored.
    std::string Body() { return files.written["model.demo"].substr(vxDemoFile::HEADER_SIZE + 4); }

    void Write(const std::function<void(vxDemoFile&)>& fill) {
        vxDemoFile demo;
        // ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(demo.OpenForWriting("model.demo"));
        fill(demo);
        demo.Close();
    }
    // Reads the record (its command number first) into the model; the error text, "" for none.
    std::string Read(vxRenderModelStatic& model) {
        vxDemoFile demo;
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(demo.OpenForReading("model.demo"));
        int command = 0;
        demo.ReadInt(command);
        EXPECT_EQ(command, DC_DEFINE_MODEL);
        try {
            model.ReadFromDemoFile(&demo);
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    // One triangle with every vertex field set to a value of its own.
    triSurf_t* Numbered() {
        triSurf_t* tri = MakeTris({vxVec3(1, 2, 3), vxVec3(4, 2, 3), vxVec3(4, 5, 3)}, {0, 1, 2});
        // Values that differ between corners, here s and red, show up vertices stored in the wrong
        // order.
        for (int i = 0; i < 3; i++) {
            vxDrawVert& v = tri->verts[i];
            v.texCoord = vxVec2(0.25f * i, 0.5f);
            v.normal = vxVec3(0, 0, 1);
            v.tangents[0] = vxVec3(1, 0, 0);
            v.tangents[1] = vxVec3(0, 1, 0);
            v.color[0] = static_cast<byte>(10 + i);
            v.color[1] = 20;
            v.color[2] = 30;
            v.color[3] = 255;
        }
        return tri;
    }
};

TEST_F(ModelDemoTest, RecordStoresLittleEndianFieldsAndReadsBackEqual) {
    vxRenderModelStatic model;
    model.InitEmpty("models/tri");
    model.AddSurface(Surface("textures/stone", Numbered()));
    // A frame number unlike any default, so the check on archivedFrame proves that writing stamped
    // the model with the current frame.
    tr.frameCount = 77;
    Write([&](vxDemoFile& demo) { model.WriteToDemoFile(&demo); });
    EXPECT_EQ(model.archivedFrame, 77);

    const std::string body = Body();
    // 11, the name (-1, length, text), 1 surface, the material, 3 indexes, 3 vertices of 60 bytes.
    const size_t nameBytes = 4 + 4 + strlen("models/tri");
    const size_t materialBytes = 4 + 4 + strlen("textures/stone");
    // With names of 10 and 14 characters this is 4 + 18 + 4 + 22 + 4 + 12 + 4 + 180 = 248 bytes.
    // The exact size leaves no room for padding or further fields.
    ASSERT_EQ(body.size(), 4 + nameBytes + 4 + materialBytes + 4 + 12 + 4 + 3 * 60);
    const unsigned char start[8] = {11, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(memcmp(body.data(), start, sizeof(start)), 0);
    const size_t indexes = 4 + nameBytes + 4 + materialBytes;
    // The index count 3, followed by the first index, 0.
    const unsigned char counts[8] = {3, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(body.data() + indexes, counts, sizeof(counts)), 0);
    const size_t firstVert = indexes + 4 + 12 + 4;
    const unsigned char x1[4] = {0x00, 0x00, 0x80, 0x3f};  // 1.0f
    EXPECT_EQ(memcmp(body.data() + firstVert, x1, 4), 0);
    const unsigned char colour[4] = {10, 20, 30, 255};
    // Position, texture coordinates, normal and two tangents are 3 + 2 + 3 + 3 + 3 = 14 floats, or
    // 56 bytes, so the colour fills the last 4 of the 60.
    EXPECT_EQ(memcmp(body.data() + firstVert + 56, colour, 4), 0);

    vxRenderModelStatic read;
    ASSERT_EQ(Read(read), "");
    EXPECT_STREQ(read.Name(), "models/tri");
    ASSERT_EQ(read.NumSurfaces(), 1);
    // The record holds only the material's name; reading must look it up and arrive at the same
    // material object.
    EXPECT_EQ(read.Surface(0)->material, materials.Material("textures/stone"));
    const triSurf_t* a = model.Surface(0)->geometry;
    const triSurf_t* b = read.Surface(0)->geometry;
    ASSERT_EQ(b->numIndexes, 3);
    ASSERT_EQ(b->numVerts, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(b->indexes[i], a->indexes[i]);
        EXPECT_EQ(b->verts[i].position, a->verts[i].position);
        EXPECT_EQ(b->verts[i].texCoord, a->verts[i].texCoord);
        EXPECT_EQ(memcmp(b->verts[i].color, a->verts[i].color, 4), 0);
    }
    // Bounds are not among the 248 bytes, so the reader has to work them out from the vertices.
    EXPECT_EQ(read.Bounds(), vxBounds(vxVec3(1, 2, 3), vxVec3(4, 5, 3)));
}

// Records cut short or holding counts and indexes that do not fit give the default cube and a
// warning naming the model.
TEST_F(ModelDemoTest, DamagedRecordsGiveTheDefaultCube) {
    // Each fill writes the record after its command number and breaks it in one place, so a
    // failure points at one check; the text in what names the case in the output.
    const struct {
        const char* what;
        std::function<void(vxDemoFile&)> fill;
    } cases[] = {
        {"no surface count", [](vxDemoFile& d) { d.WriteHashString("models/bad"); }},
        {"negative surface count",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             d.WriteInt(-1);
         }},
        {"more surfaces than bytes",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             // A count that is positive and fits an int, yet no record could hold that many
             // surfaces; it has to be weighed against the bytes left.
             d.WriteInt(0x7fffffff);
         }},
        {"huge index count",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             d.WriteInt(1);
             d.WriteHashString("m");
             // A multiple of 3, so it cannot be turned down as an incomplete triangle. At 4 bytes
             // an index the size no longer fits 32 bits, so a check that multiplies in int would
             // overflow.
             d.WriteInt(0x7ffffffe);
             d.WriteInt(0);
         }},
        {"index beyond the vertices",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             d.WriteInt(1);
             d.WriteHashString("m");
             d.WriteInt(3);
             d.WriteInt(0);
             d.WriteInt(1);
             // With 3 vertices the highest valid index is 2. The vertex count comes after the
             // indexes in the record, so this can be judged only once both are read.
             d.WriteInt(3);
             d.WriteInt(3);
             // 15 ints are the 60 bytes of one vertex. The vertex data is complete, which leaves
             // the index as the only fault.
             for (int i = 0; i < 3 * 15; i++) {
                 d.WriteInt(0);
             }
         }},
        {"negative index",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             d.WriteInt(1);
             d.WriteHashString("m");
             d.WriteInt(3);
             d.WriteInt(0);
             d.WriteInt(-1);
             d.WriteInt(2);
             d.WriteInt(3);
             for (int i = 0; i < 3 * 15; i++) {
                 d.WriteInt(0);
             }
         }},
        {"vertices cut short",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             d.WriteInt(1);
             d.WriteHashString("m");
             d.WriteInt(3);
             d.WriteInt(0);
             d.WriteInt(1);
             d.WriteInt(2);
             d.WriteInt(3);
             // Three vertices are announced but only two follow, 120 bytes instead of 180.
             for (int i = 0; i < 2 * 15; i++) {
                 d.WriteInt(0);
             }
         }},
        {"negative vertex count",
         [](vxDemoFile& d) {
             d.WriteHashString("models/bad");
             d.WriteInt(1);
             d.WriteHashString("m");
             // No indexes, so the negative vertex count is the first thing wrong.
             d.WriteInt(0);
             d.WriteInt(-5);
         }},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        Write([&](vxDemoFile& d) {
            // Read checks this number before it hands the rest to the model.
            d.WriteInt(DC_DEFINE_MODEL);
            c.fill(d);
        });
        vxRenderModelStatic model;
        // Damage must not raise an error: playback goes on with the default cube, under the name
        // from the record.
        EXPECT_EQ(Read(model), "") << c.what;
        EXPECT_TRUE(model.IsDefaultModel()) << c.what;
        EXPECT_STREQ(model.Name(), "models/bad") << c.what;
        // Exactly one warning, so reading stops at the first fault instead of reporting each thing
        // that follows from it.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.what;
        // rfind with position 0 matches only at the start of the text. The demo's path is left
        // open and only its file name is looked for below.
        EXPECT_EQ(testCommon.warnings[0].rfind("DC_DEFINE_MODEL: damaged model record 'models/bad' in demo '", 0), 0u)
            << c.what;
        EXPECT_NE(testCommon.warnings[0].find("model.demo"), std::string::npos) << c.what;
    }
}

TEST_F(ModelDemoTest, ListLines) {
    // Worked out from sizeof because the size of the class differs between platforms.
    const int emptyKb = static_cast<int>(sizeof(vxRenderModelStatic)) / 1024;
    // The longest line here has 59 characters with a four-digit size, which fits with its null. A
    // longer model name could be cut short by snprintf and make the comparison fail.
    char expected[64];
    snprintf(expected, sizeof(expected), "C%4ik   0    0    0 models/empty (EMPTY BOUNDS)\n", emptyKb);

    // A model fresh from its constructor and one put through InitEmpty must print the same line.
    vxRenderModelStatic cleared;
    cleared.name = "models/empty";
    testCommon.Reset();
    cleared.List();
    EXPECT_EQ(testCommon.printed, expected);

    vxRenderModelStatic zero;
    zero.InitEmpty("models/empty");
    testCommon.Reset();
    zero.List();
    EXPECT_EQ(testCommon.printed, expected);

    // 4 indexes count as one triangle; an open surface clears the closed letter.
    vxRenderModelStatic wide;
    wide.InitEmpty("models/wide");
    // The triangle is 120000 units wide to bring out the huge bounds tag. The columns then read 1
    // surface, 3 vertices and 4 / 3 = 1 triangle.
    wide.AddSurface(Surface("m", MakeTris({vxVec3(-60000, 0, 0), vxVec3(60000, 0, 0), vxVec3(0, 1, 0)}, {0, 1, 2, 0})));
    wide.defaulted = true;
    testCommon.Reset();
    wide.List();
    snprintf(expected, sizeof(expected), " %4ik   1    3    1 models/wide (DEFAULTED) (HUGE BOUNDS)\n",
             wide.Memory() / 1024);
    EXPECT_EQ(testCommon.printed, expected);
}

TEST_F(ModelDemoTest, PrintLines) {
    vxRenderModelStatic model;
    model.InitEmpty("models/two");
    triSurf_t* smooth = MakeTris({vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 1, 0), vxVec3(0, 1, 0)}, {0, 1, 2, 0});
    // This flag is what adds the smoothed note to the surface's line.
    smooth->deriveNormals = true;
    model.AddSurface(Surface("textures/a", smooth));
    // A surface may have no geometry: it prints a line of its own without counts, and the bounds
    // come from the first surface alone.
    model.AddSurface(Surface("textures/b", nullptr));
    testCommon.Reset();
    model.Print();
    EXPECT_EQ(testCommon.printed,
              "models/two\n"
              "Static model.\n"
              "bounds: (0.000000 0.000000 0.000000) to (1.000000 1.000000 0.000000)\n"
              "    verts  tris material\n"
              " 0:     4     1 textures/a (smoothed)\n"
              " 1: textures/b, NULL surface geometry\n");
}

}  // namespace

namespace {

class ModelObjExportTest : public vxModelTest {};

vxObjObject* OneTriangle(const char* material) {
    vxObjObject* object = new vxObjObject;
    object->material = material;
    // The fractions used are exact in binary and need no more than six decimals, so the values
    // survive the trip through text and can be compared for equality.
    const vxVec3 positions[3] = {vxVec3(1, 2, 3), vxVec3(-4, 5.5f, 6), vxVec3(7, 8, -9.25f)};
    const vxVec2 texCoords[3] = {vxVec2(0.25f, 0.75f), vxVec2(1, 0), vxVec2(0.5f, 0.5f)};
    for (int i = 0; i < 3; i++) {
        object->vertexes.Append(positions[i]);
        object->texcoords.Append(texCoords[i]);
        object->normals.Append(vxVec3(0, 0, 1));
        object->indexes.Append(i);
    }
    return object;
}

TEST_F(ModelObjExportTest, WritesTheTextAndReadsBackTheSameRecord) {
    vxObjModel record;
    record.objects.Append(OneTriangle("textures/a"));
    record.objects.Append(OneTriangle("textures/b"));
    WriteModelSurfacesOBJ(&record, "models/out.obj");
    const std::string& text = files.written["models/out.obj"];
    // The second texture coordinate is written as 1 - t, so 0.75 becomes 0.25 and 0 becomes 1.
    // Face corners count from 1, with one number for position, texture coordinate and normal.
    const std::string firstObject =
        "# object num 2\n"
        "o object_0\n"
        "usemtl textures/a\n"
        "\n"
        "# vertex num 3\n"
        "v 1.000000 2.000000 3.000000\n"
        "v -4.000000 5.500000 6.000000\n"
        "v 7.000000 8.000000 -9.250000\n"
        "\n"
        "# texcoord num 3\n"
        "vt 0.250000 0.250000\n"
        "vt 1.000000 1.000000\n"
        "vt 0.500000 0.500000\n"
        "\n"
        "# normal num 3\n"
        "vn 0.000000 0.000000 1.000000\n"
        "vn 0.000000 0.000000 1.000000\n"
        "vn 0.000000 0.000000 1.000000\n"
        "\n"
        "# face num 1\n"
        "f 1/1/1 2/2/2 3/3/3\n"
        "\n"
        "\n"
        "o object_1\n";
    // Compares only as far as the second object's name line; the rest of the text is checked by
    // parsing it.
    EXPECT_EQ(text.substr(0, firstObject.size()), firstObject);

    vxObjModel* read = ParseOBJ("models/out.obj", text.c_str(), static_cast<int>(text.size()));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->objects.Num(), 2);
    for (int o = 0; o < 2; o++) {
        const vxObjObject& a = *record.objects[o];
        const vxObjObject& b = *read->objects[o];
        EXPECT_EQ(b.material, a.material);
        ASSERT_EQ(b.vertexes.Num(), 3);
        for (int i = 0; i < 3; i++) {
            // Equal texture coordinates mean that the parser turns t back.
            EXPECT_EQ(b.vertexes[i], a.vertexes[i]);
            EXPECT_EQ(b.texcoords[i], a.texcoords[i]);
            EXPECT_EQ(b.normals[i], a.normals[i]);
            // OBJ numbers vertices through the whole file, but the record's indexes start at 0 in
            // each object, so the parser has to bring the second object back to 0, 1, 2.
            EXPECT_EQ(b.indexes[i], a.indexes[i]);
        }
    }
    // The caller owns the parsed model.
    delete read;
}

TEST_F(ModelObjExportTest, NoFileNoText) {
    // Both ways of writing fail, so the result does not depend on which one the exporter uses.
    struct NoFiles : vxModelFilesDouble {
        vxFile* OpenFileWrite(const char*, const char*) override { return nullptr; }
        int WriteFile(const char*, const void*, int, const char*) override { return -1; }
    } none;
    // Replaces the fixture's file double for this test only and puts it back on leaving the scope,
    // before TearDown runs.
    vxScopedGlobal<vxFileSystem> scope(fileSystem, &none);
    vxObjModel record;
    record.objects.Append(OneTriangle("textures/a"));
    EXPECT_FALSE(WriteModelSurfacesOBJ(&record, "models/out.obj"));
    EXPECT_TRUE(none.written.empty());
}

}  // namespace
