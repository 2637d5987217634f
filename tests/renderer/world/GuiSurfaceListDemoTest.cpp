// The DC_GUI_MODEL record: the stored bytes, a round trip through a demo file, and damaged
// records that are refused with a message and leave the list empty instead of reaching past
// the record's data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "renderer/Material.h"
#include "renderer/world/RenderSystemLocal.h"
#include "session/Session.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// A material outside the declaration manager: only its name is read.
struct MaterialRecord {
    // The record takes the address of the material beside it, so material has to stay declared
    // before record. A copied MaterialRecord would hold a record that still points at the
    // original's material, which is why the tests pass these by pointer.
    explicit MaterialRecord(const char* declName) : record(&material, declName, DECL_MATERIAL) {}
    vxMaterial material;
    vxDeclRecordDouble record;
};

// Resolves material names from a map the fixture fills. A name missing from the map gives nullptr,
// and the bool argument is ignored.
class Materials : public vxDeclManagerDouble {
public:
    std::map<std::string, MaterialRecord*> byName;
    // Names in the order they were looked up, found or not, so a test can check both the order and
    // the number of lookups.
    std::vector<std::string> asked;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        asked.push_back(name);
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : &it->second->material;
    }
};

// Keeps one demo file in memory, whatever name is asked for. Data written through OpenFileWrite
// appears in data when the returned file is destroyed, so a writer has to be closed before data is
// inspected or opened for reading.
class DemoFiles : public vxFileSystemDouble {
public:
    std::string data;
    class Out : public vxFile_Memory {
    public:
        explicit Out(std::string& to) : vxFile_Memory("gui.demo"), to(to) {}
        // The length is passed explicitly because a record is full of zero bytes. A writer that
        // stored nothing may have no buffer, which leaves data empty.
        ~Out() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        // Refers to the owner's string, so the DemoFiles object has to outlive the files it hands
        // out.
        std::string& to;
    };
    vxFile* OpenFileWrite(const char*, const char*) override { return new Out(data); }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = data.data();
        // The size goes in with the pointer for the same reason as in Out: the first zero byte
        // would otherwise end the file.
        return new vxFile_Memory("gui.demo", bytes, static_cast<int>(data.size()));
    }
};

class GuiModelDemoTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        // Without compression the stored bytes sit at fixed offsets, which the memcmp checks on
        // Body() depend on.
        cvarSystem->SetCVarString("com_compressDemos", "0");
        materials.byName["guis/a"] = &recordA;
        materials.byName["guis/b"] = &recordB;
        glConfig.isInitialized = true;  // drawing needs only the flag, no context
        tr.defaultMaterial = &recordA.material;
        list.Init();
        list.Clear();
        read.Init();
        read.Clear();
    }
    void TearDown() override { glConfig.isInitialized = false; }

    // The record body after the demo header, as stored.
    std::string Body() const { return files.data.substr(vxDemoFile::HEADER_SIZE + 4); }

    // Takes a plain function pointer, so fill cannot capture anything; WriteCase gets its input
    // through current instead. A failed open ends this helper but not the test that called it.
    void Write(void (*fill)(vxDemoFile& demo)) {
        vxDemoFile demo;
        ASSERT_TRUE(demo.OpenForWriting("gui.demo"));
        fill(demo);
        demo.Close();
    }
    // The read's error message, "" when it was accepted.
    std::string Read() {
        // The list named read is not cleared first, so whatever an earlier read or draw left in it
        // has to be replaced or emptied by ReadFromDemo itself.
        vxDemoFile demo;
        EXPECT_TRUE(demo.OpenForReading("gui.demo"));
        try {
            read.ReadFromDemo(&demo);
        } catch (const vxTestError& e) {
            // Returning a std::string copies the message before the exception object goes away.
            return e.what();
        }
        return "";
    }

    DemoFiles files;
    Materials materials;
    // The two doubles are declared above these installers. Members are destroyed in reverse order,
    // so the globals let go of the doubles while they still exist.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &materials};
    MaterialRecord recordA{"guis/a"};
    MaterialRecord recordB{"guis/b"};
    vxGuiSurfaceList list;
    vxGuiSurfaceList read;
};

// Three pictures give 12 vertices and 18 indexes but two surfaces, since the first two share a
// material and a colour and are merged.
TEST_F(GuiModelDemoTest, RecordStoresLittleEndianFieldsAndReadsBackEqual) {
    list.SetColor(1, 0.5f, 0, 1);
    list.DrawStretchPic(10, 20, 30, 40, 0, 0, 1, 1, &recordA.material);
    list.DrawStretchPic(100, 20, 30, 40, 0, 0, 1, 1, &recordA.material);
    list.DrawStretchPic(200, 20, 30, 40, 0.25f, 0, 1, 1, &recordB.material);
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForWriting("gui.demo"));
    list.WriteToDemo(&demo);
    demo.Close();

    const std::string body = Body();
    // 12 vertices of 60 bytes, 18 indexes, 2 surfaces of 36 bytes and a name each.
    ASSERT_GE(body.size(), 4u + 12 * 60 + 4 + 18 * 4 + 4u);
    // The float 10.0f is 0x41200000, stored low byte first as 00 00 20 41. It is the x of the
    // first picture's top left corner, right after the four-byte vertex count.
    const unsigned char first[8] = {12, 0, 0, 0, 0x00, 0x00, 0x20, 0x41};  // 12, then x = 10.0f
    EXPECT_EQ(memcmp(body.data(), first, sizeof(first)), 0);
    const unsigned char indexCount[4] = {18, 0, 0, 0};
    // The index count follows the vertices at offset 4 + 12 * 60 = 724.
    EXPECT_EQ(memcmp(body.data() + 4 + 12 * 60, indexCount, 4), 0);

    read.DrawStretchPic(0, 0, 1, 1, 0, 0, 1, 1, &recordB.material);  // replaced by the record
    EXPECT_EQ(Read(), "");
    ASSERT_EQ(read.Verts().Num(), 12);
    ASSERT_EQ(read.Indexes().Num(), 18);
    ASSERT_EQ(read.Surfaces().Num(), 2);
    // Compares raw bytes, so positions, texture coordinates and the rest of each vertex must
    // survive bit for bit, with no tolerance.
    EXPECT_EQ(memcmp(&read.Verts()[0], &list.Verts()[0], sizeof(vxDrawVert) * 12), 0);
    for (int i = 0; i < 18; i++) {
        EXPECT_EQ(read.Indexes()[i], list.Indexes()[i]) << i;
    }
    for (int i = 0; i < 2; i++) {
        const guiSurface_t& a = list.Surfaces()[i];
        const guiSurface_t& b = read.Surfaces()[i];
        // The record holds a name, not a pointer. Equal pointers mean the name was resolved
        // through Materials back to the record it came from.
        EXPECT_EQ(b.material, a.material) << i;
        EXPECT_EQ(memcmp(b.color, a.color, sizeof(a.color)), 0) << i;
        EXPECT_EQ(b.firstVert, a.firstVert) << i;
        EXPECT_EQ(b.numVerts, a.numVerts) << i;
        EXPECT_EQ(b.firstIndex, a.firstIndex) << i;
        EXPECT_EQ(b.numIndexes, a.numIndexes) << i;
    }
    // One lookup per surface in surface order, although three pictures were drawn.
    EXPECT_EQ(materials.asked, (std::vector<std::string>{"guis/a", "guis/b"}));
}

TEST_F(GuiModelDemoTest, WriteDemoPicsPutsTheFramesListAfterItsCommand) {
    list.DrawStretchPic(0, 0, 8, 8, 0, 0, 1, 1, &recordB.material);
    vxDemoFile demo;
    ASSERT_TRUE(demo.OpenForWriting("gui.demo"));
    tr.guiModel = &list;
    tr.WriteDemoPics();  // no demo being recorded: nothing
    session->renderDemoOut = &demo;
    tr.WriteDemoPics();
    // Both globals point at objects that end with this test, so they are reset before anything
    // else can draw or record through them.
    session->renderDemoOut = nullptr;
    tr.guiModel = nullptr;
    demo.Close();
    // Three little-endian ints: the marker 1, the command, and the 4 that opens the list's own
    // record as its vertex count.
    const unsigned char head[12] = {1, 0, 0, 0, DC_GUI_MODEL, 0, 0, 0, 4, 0, 0, 0};
    ASSERT_GE(Body().size(), sizeof(head));
    EXPECT_EQ(memcmp(Body().data(), head, sizeof(head)), 0);
    ASSERT_TRUE(demo.OpenForReading("gui.demo"));
    int marker = 0, command = 0;
    // ReadFromDemo starts at the vertex count, so the marker and the command have to be consumed
    // first.
    demo.ReadInt(marker);
    demo.ReadInt(command);
    read.ReadFromDemo(&demo);
    ASSERT_EQ(read.Surfaces().Num(), 1);
    EXPECT_EQ(read.Surfaces()[0].material, &recordB.material);
    EXPECT_EQ(read.Surfaces()[0].numIndexes, 6);
}

// One surface over four vertices and six indexes, with the fields a case damages.
struct recordCase_t {
    const char* name;
    // The count is what the record claims and the stored number is what is really written. Setting
    // them apart produces a record whose claim runs past its data.
    int vertCount, vertsStored;
    int indexCount, indexesStored;
    int badIndex;  // written as the last index
    int surfaceCount, surfacesStored;
    int firstVert, numVerts, firstIndex, numIndexes;
    // The exact message expected, or "" for a record that must be accepted.
    const char* error;
};

// Hands the case to WriteCase, which can take no extra argument. It must be set before Write is
// called, and it points into the test's local array, so it means nothing after that test.
const recordCase_t* current = nullptr;

// Writes the record field by field instead of through WriteToDemo, because a valid list could not
// produce the damaged values.
void WriteCase(vxDemoFile& demo) {
    const recordCase_t& c = *current;
    demo.WriteInt(c.vertCount);
    for (int i = 0; i < c.vertsStored; i++) {
        // 14 floats and the colour int make 15 * 4 = 60 bytes, the stored size of a vertex.
        for (int f = 0; f < 14; f++) {
            demo.WriteFloat(static_cast<float>(i));
        }
        demo.WriteInt(-1);  // colour bytes
    }
    demo.WriteInt(c.indexCount);
    // Two triangles over vertices 0 to 3. With a last index of 1 this is the sound quad 3 0 2, 2 0
    // 1; 4 or -1 leaves the surface's range.
    const int quad[6] = {3, 0, 2, 2, 0, c.badIndex};
    for (int i = 0; i < c.indexesStored; i++) {
        demo.WriteInt(quad[i % 6]);
    }
    demo.WriteInt(c.surfaceCount);
    for (int i = 0; i < c.surfacesStored; i++) {
        // One int, four colour floats and four range ints come to 36 bytes, followed by the
        // material name.
        demo.WriteInt(0);
        for (int f = 0; f < 4; f++) {
            demo.WriteFloat(1.0f);
        }
        demo.WriteInt(c.firstVert);
        demo.WriteInt(c.numVerts);
        demo.WriteInt(c.firstIndex);
        demo.WriteInt(c.numIndexes);
        demo.WriteHashString("guis/b");
    }
}

TEST_F(GuiModelDemoTest, DamagedRecordsAreRefused) {
    // The largest int. As a count it claims far more than is stored; in big - 1 as first vertex,
    // adding the 4 vertices overflows, so a range check that simply sums the two could be fooled
    // by a negative result.
    const int big = 0x7fffffff;
    // Values follow the field order of recordCase_t. In the last row the surface starts at vertex
    // 1 and has 3 vertices, so its indexes may be 0 to 2: index 3 is refused even though the list
    // holds four vertices.
    const recordCase_t cases[] = {
        {"sound", 4, 4, 6, 6, 1, 1, 1, 0, 4, 0, 6, ""},
        {"empty", 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, ""},
        {"negative vertex count", -1, 0, 6, 6, 1, 1, 1, 0, 4, 0, 6, "DC_GUI_MODEL: bad vertex count -1"},
        // The rest of the record reads as one more vertex, then as 13 more indexes.
        {"vertex count past the data", big, 4, 6, 6, 1, 1, 1, 0, 4, 0, 6, "DC_GUI_MODEL: the record ends in vertex 5"},
        {"index count past the data", 4, 4, big, 6, 1, 1, 1, 0, 4, 0, 6, "DC_GUI_MODEL: the record ends in index 19"},
        {"negative index count", 4, 4, -6, 0, 1, 1, 1, 0, 4, 0, 6, "DC_GUI_MODEL: bad index count -6"},
        {"surface count past the data", 4, 4, 6, 6, 1, big, 1, 0, 4, 0, 6,
         "DC_GUI_MODEL: the record ends in surface 1"},
        {"negative surface count", 4, 4, 6, 6, 1, -2, 0, 0, 4, 0, 6, "DC_GUI_MODEL: bad surface count -2"},
        {"first vertex wraps", 4, 4, 6, 6, 1, 1, 1, big - 1, 4, 0, 6,
         "DC_GUI_MODEL: vertices or indexes outside the record in surface 0"},
        {"vertices past the list", 4, 4, 6, 6, 1, 1, 1, 1, 4, 0, 6,
         "DC_GUI_MODEL: vertices or indexes outside the record in surface 0"},
        {"negative first vertex", 4, 4, 6, 6, 1, 1, 1, -1, 4, 0, 6,
         "DC_GUI_MODEL: vertices or indexes outside the record in surface 0"},
        {"negative vertex run", 4, 4, 6, 6, 1, 1, 1, 0, -4, 0, 6,
         "DC_GUI_MODEL: vertices or indexes outside the record in surface 0"},
        {"indexes past the list", 4, 4, 6, 6, 1, 1, 1, 0, 4, 2, 6,
         "DC_GUI_MODEL: vertices or indexes outside the record in surface 0"},
        {"index past the surface", 4, 4, 6, 6, 4, 1, 1, 0, 4, 0, 6,
         "DC_GUI_MODEL: index outside its surface's vertices in surface 0"},
        {"negative index", 4, 4, 6, 6, -1, 1, 1, 0, 4, 0, 6,
         "DC_GUI_MODEL: index outside its surface's vertices in surface 0"},
        {"index within the list but past a shorter surface", 4, 4, 6, 6, 3, 1, 1, 1, 3, 0, 6,
         "DC_GUI_MODEL: index outside its surface's vertices in surface 0"},
    };
    for (const recordCase_t& c : cases) {
        current = &c;
        Write(WriteCase);
        EXPECT_EQ(Read(), c.error) << c.name;
        if (c.error[0] != '\0') {
            // Damage is often found late: a bad index count comes after four good vertices were
            // read. Those must be dropped too, so that no half-read list can be drawn.
            EXPECT_EQ(read.Verts().Num(), 0) << c.name;
            EXPECT_EQ(read.Indexes().Num(), 0) << c.name;
            EXPECT_EQ(read.Surfaces().Num(), 0) << c.name;
            // A count past the data claims at most one read step more than was there.
            EXPECT_LT(read.Verts().NumAllocated(), 8192) << c.name;
            EXPECT_LT(read.Indexes().NumAllocated(), 8192) << c.name;
        } else {
            // An accepted record keeps its claimed counts, including zero surfaces for the empty
            // one.
            EXPECT_EQ(read.Surfaces().Num(), c.surfaceCount) << c.name;
            EXPECT_EQ(read.Verts().Num(), c.vertCount) << c.name;
        }
    }
}

}  // namespace
