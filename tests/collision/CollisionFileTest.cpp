// Collision files: the written text, a read that answers traces as the built models do, the
// contents names, out-of-date and damaged files, and writes that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/geometry/TraceModel.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Runs collision models through their text form and back, with the global testFiles standing in
// for the disk. LoadMap builds the models and writes a .cm text into testFiles.written; after
// FreeMap a second LoadMap finds that text and reads it, because the fixture sets readWritten.
// Tests either compare Probe results from both loads or alter the stored text, or the write
// switch, to steer the load. Damaged inputs go straight to the file and text loaders instead, with
// the model count checked before and after.
class CollisionFileTest : public ::testing::Test, public vxCollisionTest {
protected:
    // testFiles is a global that outlives each test, so texts and switches from an earlier test
    // are cleared here. The base constructor has already reset testCommon by this point.
    CollisionFileTest() {
        testFiles.written.clear();
        testFiles.readWritten = true;
        testFiles.failWrites = false;
    }
    // Runs before the base destructor frees the map. A switch left on would carry over into the
    // next test of the same process.
    ~CollisionFileTest() override {
        testFiles.readWritten = false;
        testFiles.failWrites = false;
        testFiles.written.clear();
    }

    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. A
    // failed parse is recorded and the map is still returned.
    std::unique_ptr<vxMapFile> Fixture() {
        std::unique_ptr<vxMapFile> map(new vxMapFile);
        EXPECT_TRUE(map->Parse("maps/cmfile.map"));
        return map;
    }

    struct vxProbe {
        // 1 when the box reached the end of its path without a hit.
        float fraction;
        // Zero when nothing was hit.
        vxVec3 normal;
        int contents;
    };

    // Box traces across the map and point contents; what must not change across a file.
    std::vector<vxProbe> Probe() {
        // Filled model by model, four probes each, so probe i of model h sits at index h * 4 + i.
        // Two results can only be compared index by index if the models keep their handles.
        std::vector<vxProbe> out;
        const vxTraceModel box = BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
        // Paired with ends by index: a level diagonal at height 40, a drop from 40 to -40, a run
        // sloping from 80 down to 30, and a drop from 60 to 10.
        const vxVec3 starts[] = {vxVec3(-60, -60, 40), vxVec3(60, 60, 40), vxVec3(0, -60, 80), vxVec3(70, -70, 60)};
        const vxVec3 ends[] = {vxVec3(60, 60, 40), vxVec3(60, 60, -40), vxVec3(0, 60, 30), vxVec3(70, -70, 10)};
        for (int h = 0; h < collisionModelManagerLocal.NumModels(); h++) {
            for (int i = 0; i < 4; i++) {
                vxTraceResult tr;
                collisionModelManager->Translation(&tr, starts[i], ends[i], &box, mat3Identity, -1, h, vxVec3(0, 0, 0),
                                                   mat3Identity);
                // The null trace model makes this a point test at the end of the path, independent
                // of where the box stopped.
                const int contents = collisionModelManager->Contents(ends[i], nullptr, mat3Identity, -1, h,
                                                                     vxVec3(0, 0, 0), mat3Identity);
                // The contact normal is taken only on a hit. Two misses then compare equal
                // whatever the trace left in its contact.
                out.push_back({tr.fraction, tr.fraction < 1.0f ? tr.c.normal : vxVec3(0, 0, 0), contents});
            }
        }
        return out;
    }

    // Makes a comparison blind to the order of lines but not to their number: a line written twice
    // must also occur twice in the other text.
    static std::vector<std::string> SortedLines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            // Indices in comments follow the list order, which a reread may change.
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(CollisionFileTest, WrittenFileReadsBackToTheSameModels) {
    auto map = Fixture();
    collisionModelManager->LoadMap(map.get());
    // ASSERT, because the handles used below rely on it: the door is expected at handle 1.
    ASSERT_EQ(collisionModelManagerLocal.NumModels(), 2);
    // The key shows the naming rule: the map's extension is replaced by .cm.
    ASSERT_EQ(testFiles.written.count("maps/cmfile.cm"), 1u);
    const std::string first = testFiles.written["maps/cmfile.cm"];
    const std::vector<vxProbe> built = Probe();
    int hits = 0;
    for (const vxProbe& p : built) {
        // The comparison adds 1 for each probe that hit something, out of 8 for two models.
        hits += p.fraction < 1.0f;
    }
    EXPECT_GE(hits, 3);  // the probes must meet the geometry to mean anything

    char crc[32];
    snprintf(crc, sizeof(crc), "%u", map->GetGeometryCRC());
    // rfind with position 0 can match only at the very start, so this is a prefix test. It fixes
    // the order of the header: version, map CRC, then the world model first.
    EXPECT_EQ(first.rfind(std::string("CM \"1.00\"\n\n") + crc + "\n\ncollisionModel \"worldMap\" {\n", 0), 0u);
    EXPECT_NE(first.find("( -128 -128 -16 )"), std::string::npos);
    EXPECT_NE(first.find(" 16.25 "), std::string::npos);
    EXPECT_NE(first.find("\t/* 0 */ ( 0 0 ) 0 0\n"), std::string::npos);  // the dummy edge
    EXPECT_NE(first.find("\"textures/water\"\n"), std::string::npos);
    EXPECT_NE(first.find("collisionModel \"door\" {\n"), std::string::npos);
    EXPECT_NE(first.find(") \"solid\"\n"), std::string::npos);
    EXPECT_NE(first.find(") \"water\"\n"), std::string::npos);

    // Read instead of built: the same answers, and a second write keeps every line.
    collisionModelManager->FreeMap();
    // Clears the first load's output, which includes its write, so the checks below see only the
    // second load.
    testCommon.Reset();
    collisionModelManager->LoadMap(map.get());
    EXPECT_EQ(testCommon.printed.find("writing "), std::string::npos) << "the file was not used";
    EXPECT_TRUE(testCommon.warnings.empty());
    ASSERT_EQ(collisionModelManagerLocal.NumModels(), 2);
    const std::vector<vxProbe> read = Probe();
    ASSERT_EQ(read.size(), built.size());
    for (size_t i = 0; i < read.size(); i++) {
        // Exact equality with no tolerance: the numbers in the text must carry enough digits to
        // give the same trace result.
        EXPECT_EQ(read[i].fraction, built[i].fraction) << i;
        EXPECT_EQ(read[i].normal, built[i].normal) << i;
        EXPECT_EQ(read[i].contents, built[i].contents) << i;
    }
    const vxCollisionModel* door = collisionModelManagerLocal.ModelForHandle(1);
    EXPECT_EQ(door->name, "door");
    vxBounds bounds;
    ASSERT_TRUE(collisionModelManager->GetModelBounds(1, bounds));
    EXPECT_EQ(bounds[0], vxVec3(-112, -128, 0));
    EXPECT_EQ(bounds[1], vxVec3(-64, -120, 96));

    // The last handle is exclusive, so 0 and 2 cover handles 0 and 1.
    ASSERT_TRUE(collisionModelManagerLocal.WriteCollisionModelsToFile("maps/again.map", 0, 2, map->GetGeometryCRC()));
    EXPECT_EQ(SortedLines(testFiles.written["maps/again.cm"]), SortedLines(first));
}

// The whole text of a one-brush map, line for line.
TEST_F(CollisionFileTest, GoldenFileOfABox) {
    // The 0.25 bound puts a fraction into the text, so number formatting is covered along with
    // layout.
    auto map = ParseMapText(
        "golden", MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(-128, 0, 0), vxVec3(0.25f, 8, 8)))}));
    collisionModelManager->LoadMap(map.get());
    char crc[32];
    snprintf(crc, sizeof(crc), "%u", map->GetGeometryCRC());
    std::string text = testFiles.written["maps/golden.cm"];
    const size_t at = text.find(crc);
    ASSERT_NE(at, std::string::npos);
    // The golden text holds the word CRC in this place, which keeps it independent of how the
    // checksum is computed.
    text.replace(at, strlen(crc), "CRC");
    // Binary mode keeps line ends untranslated. If the file can't be opened, the golden string
    // stays empty and the comparison fails.
    std::ifstream in(std::string(VX_TEST_DATA) + "/collision/cm/golden.txt", std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

// Names are joined by commas without spaces, and 0x9 is 0x1 | 0x8, so it gives two. A bit without
// a name, such as 0x200, adds nothing to the text. Reading ignores case and skips unknown names,
// so "nothing,water" is just water's 0x4. Entry 0, "none", has the flag -1 rather than a single
// bit.
TEST_F(CollisionFileTest, ContentsNames) {
    EXPECT_EQ(CM_StringFromContents(0x9), "solid,playerclip");
    EXPECT_EQ(CM_StringFromContents(0x200), "");
    EXPECT_EQ(CM_StringFromContents(0x8000 | 0x1000 | 0x2), "opaque,trigger,flashlight_trigger");
    EXPECT_EQ(CM_ContentsFromString("SOLID,PlayerClip"), 0x9);
    EXPECT_EQ(CM_ContentsFromString(""), 0);
    EXPECT_EQ(CM_ContentsFromString("nothing,water"), 0x4);
    ASSERT_EQ(CM_NumContentsNames(), 15);
    EXPECT_STREQ(CM_ContentsName(0), "none");
    EXPECT_EQ(CM_ContentsFlag(0), -1);
    EXPECT_STREQ(CM_ContentsName(14), "flashlight_trigger");
}

TEST_F(CollisionFileTest, HandWrittenModelFile) {
    // A numeric contents field, mixed-case names and an escaped quote in the model name.
    testCommon.Reset();
    // The parsed map is a temporary destroyed at the end of this statement, so the FreeMap that
    // follows runs after the map object is gone.
    collisionModelManager->LoadMap(ParseMapText("holder", "Version 2\n").get());
    collisionModelManager->FreeMap();
    auto map = ParseMapText(
        "holder2", MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(0, 0, 0), vxVec3(8, 8, 8)))}));
    collisionModelManager->LoadMap(map.get());
    testCommon.Reset();
    // New models are appended, so the two from the file get the handles before and before + 1.
    const int before = collisionModelManagerLocal.NumModels();
    EXPECT_NE(collisionModelManager->LoadModel("models/tiny.lwo", false), 0);
    ASSERT_EQ(collisionModelManagerLocal.NumModels(), before + 2);
    int contents = 0;
    const int numeric = before;
    ASSERT_TRUE(collisionModelManager->GetModelContents(numeric, contents));
    EXPECT_EQ(contents, 9);
    ASSERT_TRUE(collisionModelManager->GetModelContents(numeric + 1, contents));
    EXPECT_EQ(contents, 9);
    EXPECT_STREQ(collisionModelManager->GetModelName(numeric + 1), "models/tiny \"named\"\\");
    EXPECT_TRUE(testCommon.warnings.empty());

    // Written back, the awkward name survives another read.
    testFiles.written.clear();
    // A CRC of 0 is written here and the same 0 is passed when the file is read back.
    ASSERT_TRUE(collisionModelManagerLocal.WriteCollisionModelsToFile("models/copy.lwo", numeric, numeric + 2, 0));
    // In the file each inner quote and the backslash gain a backslash in front, so the final one
    // doesn't swallow the closing quote.
    EXPECT_NE(testFiles.written["models/copy.cm"].find("\"models/tiny \\\"named\\\"\\\\\""), std::string::npos);
    // The writer uses names even for contents that were read as a number.
    EXPECT_NE(testFiles.written["models/copy.cm"].find(") \"solid,playerclip\"\n"), std::string::npos);
    collisionModelManager->FreeMap();
    collisionModelManager->LoadMap(map.get());
    EXPECT_TRUE(collisionModelManagerLocal.LoadCollisionModelFile("models/copy.lwo", 0));
    EXPECT_GE(collisionModelManagerLocal.NumModels(), 2);
    // The awkward name belongs to the second model of the file, which is therefore the last in the
    // table.
    EXPECT_STREQ(collisionModelManager->GetModelName(collisionModelManagerLocal.NumModels() - 1),
                 "models/tiny \"named\"\\");
}

TEST_F(CollisionFileTest, ChangedCrcRebuilds) {
    auto map = Fixture();
    collisionModelManager->LoadMap(map.get());
    std::string text = testFiles.written["maps/cmfile.cm"];
    char crc[32];
    // The blank lines around the number tie the match to the header, so the same digits elsewhere
    // in the text are not replaced.
    snprintf(crc, sizeof(crc), "\n\n%u\n\n", map->GetGeometryCRC());
    const size_t at = text.find(crc);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, strlen(crc), "\n\n12345\n\n");
    collisionModelManager->FreeMap();
    // Leaves only the altered text in the store, so whatever differs at the end was written by the
    // second load.
    testFiles.written.clear();
    testFiles.written["maps/cmfile.cm"] = text;
    testCommon.Reset();
    collisionModelManager->LoadMap(map.get());
    EXPECT_NE(testCommon.printed.find("maps/cmfile.cm is out of date\n"), std::string::npos);
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 2);
    EXPECT_NE(testFiles.written["maps/cmfile.cm"], text) << "a fresh file is written";
}

TEST_F(CollisionFileTest, FailedWriteIsReported) {
    // Set before the load, because LoadMap itself writes a file.
    testFiles.failWrites = true;
    auto map = Fixture();
    testCommon.Reset();
    collisionModelManager->LoadMap(map.get());
    // A failed write does not cost the map its models.
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), 2);
    EXPECT_FALSE(collisionModelManagerLocal.WriteCollisionModelsToFile("maps/x.map", 0, 2, 1));
    int reported = 0;
    for (const std::string& w : testCommon.warnings) {
        reported += w.find("WriteCollisionModelsToFile: Error opening file maps/") != std::string::npos;
    }
    EXPECT_EQ(reported, 2);  // the map load's write and the direct one
    EXPECT_TRUE(testFiles.written.empty());
}

// Every damaged file is refused with a message and leaves the table as it was; for a map the
// models are then built from the primitives.
TEST_F(CollisionFileTest, DamagedFilesAreRefused) {
    struct vxCase {
        const char* file;
        const char* message;  // the start of the first warning
        const char* reason;   // and what it says
    };
    // The first three fail in the header, and their messages carry no line number. The rest fail
    // inside a model: lists cut short, counts larger than the text can hold, indices out of range
    // and tokens of the wrong kind. Edge 0 is the dummy edge, so a polygon that names it is
    // refused. An empty reason matches every message, since finding an empty string succeeds at
    // position 0.
    const vxCase cases[] = {
        {"notcm", "cm/notcm.cm is not an CM file.", ""},
        {"version", "cm/version.cm has version 2.00 instead of 1.00", ""},
        {"nocrc", "cm/nocrc.cm has no map file CRC", ""},
        {"truncated_vertices", "file cm/truncated_vertices.cm, line ", "bad vertex count 3"},
        {"truncated_edges", "file cm/truncated_edges.cm, line ", "expected '('"},
        {"truncated_nodes", "file cm/truncated_nodes.cm, line ", "expected '('"},
        {"truncated_polygons", "file cm/truncated_polygons.cm, line ", "expected '('"},
        {"truncated_brushes", "file cm/truncated_brushes.cm, line ", "expected '('"},
        {"count_beyond_text", "file cm/count_beyond_text.cm, line ", "bad vertex count 3000000"},
        {"vertex_index", "file cm/vertex_index.cm, line ", "edge 2 vertex 7 out of range"},
        {"edge_index", "file cm/edge_index.cm, line ", "polygon edge -4 out of range"},
        {"edge_zero", "file cm/edge_zero.cm, line ", "polygon edge 0 out of range"},
        {"too_many_edges", "file cm/too_many_edges.cm, line ", "polygon with 65 edges"},
        {"polygons_first", "file cm/polygons_first.cm, line ", "polygons before nodes"},
        {"nan", "file cm/nan.cm, line ", "expected float value"},
        {"bad_axis", "file cm/bad_axis.cm, line ", "bad node axis 3"},
        {"bad_keyword", "file cm/bad_keyword.cm, line ", "bad token \"brushez\""},
    };
    auto map = ParseMapText(
        "holder3", MapText({Entity("\"classname\" \"worldspawn\"", BoxBrush(vxVec3(0, 0, 0), vxVec3(8, 8, 8)))}));
    // Gives the table a model to begin with, so a refused file that disturbed it would show in the
    // count.
    collisionModelManager->LoadMap(map.get());
    const int before = collisionModelManagerLocal.NumModels();
    for (const vxCase& c : cases) {
        testCommon.Reset();
        const std::string name = std::string("cm/") + c.file + ".cm";
        EXPECT_FALSE(collisionModelManagerLocal.LoadCollisionModelFile(name.c_str(), 0)) << c.file;
        EXPECT_EQ(collisionModelManagerLocal.NumModels(), before) << c.file;
        // ASSERT, since the next lines index warnings[0].
        ASSERT_FALSE(testCommon.warnings.empty()) << c.file;
        EXPECT_EQ(testCommon.warnings[0].rfind(c.message, 0), 0u) << testCommon.warnings[0];
        EXPECT_NE(testCommon.warnings[0].find(c.reason), std::string::npos) << testCommon.warnings[0];
    }
    // A chain of nodes deeper than any built tree is refused before it can recurse the stack away.
    std::string deep = "CM \"1.00\" 0 collisionModel \"deep\" { nodes {";
    for (int i = 0; i < 5000; i++) {
        // Each node opens another level below the last and no leaf ever closes one, so 5000 of
        // them run well past the limit of 1024.
        deep += " ( 0 1 )";
    }
    deep += " } }";
    testCommon.Reset();
    EXPECT_FALSE(
        collisionModelManagerLocal.LoadCollisionModelText("deep.cm", deep.c_str(), static_cast<int>(deep.size()), 0));
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(testCommon.warnings[0].find("node tree deeper than 1024"), std::string::npos) << testCommon.warnings[0];
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), before);

    // The good file the damaged ones were cut from reads.
    testCommon.Reset();
    EXPECT_TRUE(collisionModelManagerLocal.LoadCollisionModelFile("cm/good.cm", 0));
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(collisionModelManagerLocal.NumModels(), before + 1);
}

TEST_F(CollisionFileTest, DamagedMapFileIsRebuilt) {
    auto map = Fixture();
    collisionModelManager->LoadMap(map.get());
    const std::vector<vxProbe> built = Probe();
    std::string text = testFiles.written["maps/cmfile.cm"];
    // Keeps the first two thirds, so 900 characters become 600. The header with its matching CRC
    // survives, so the load gets as far as parsing and fails there, not as out of date.
    text.resize(text.size() * 2 / 3);
    collisionModelManager->FreeMap();
    testFiles.written.clear();
    testFiles.written["maps/cmfile.cm"] = text;
    testCommon.Reset();
    collisionModelManager->LoadMap(map.get());
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_EQ(testCommon.warnings[0].rfind("file maps/cmfile.cm, line ", 0), 0u) << testCommon.warnings[0];
    // Still exactly two: nothing read before the cut may remain beside the rebuilt models.
    ASSERT_EQ(collisionModelManagerLocal.NumModels(), 2);
    const std::vector<vxProbe> rebuilt = Probe();
    for (size_t i = 0; i < rebuilt.size(); i++) {
        EXPECT_EQ(rebuilt[i].fraction, built[i].fraction) << i;
    }
}

}  // namespace
