// Map source file reading: every primitive form with its values, the three-point plane snap,
// the geometry checksum, the load-time edits, region files and reload checks, and clear errors
// (never a crash, never a half-changed map) for the malformed maps under maps/bad/.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/geometry/MapFile.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Serves file contents and timestamps from two in-memory tables keyed by the exact path string, so
// a test controls what a parse finds and when a file appears changed. The tables are independent:
// a path listed only in times still counts as absent, and a file without a time reports 0.
class MapFileSystem : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int> times;

    // Either out pointer may be null, so a caller can ask for just the length or just the time.
    // The buffer is nulled before the lookup, so a failed read never leaves a stale pointer
    // behind.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (buffer)
            *buffer = nullptr;
        if (timestamp)
            *timestamp = times.count(path) ? times[path] : 0;
        if (it == files.end()) {
            // Overrides the time set above, because an erased file may still have an entry in
            // times. RegionFileAndReload depends on this after it erases maps/r.reg.
            if (timestamp)
                *timestamp = -1;
            return -1;
        }
        if (buffer) {
            // One extra byte holds a terminating zero, so the text can also be read as a C string.
            // The returned length leaves that byte out.
            char* data = new char[it->second.size() + 1];
            std::memcpy(data, it->second.data(), it->second.size());
            data[it->second.size()] = '\0';
            *buffer = data;
        }
        return static_cast<int>(it->second.size());
    }
    // Must stay paired with the new char[] in ReadFile. A null buffer does nothing here.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// Binary mode keeps the line endings as stored. A fixture that cannot be opened yields an empty
// string rather than a failure, so callers that need content have to check for it.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/maps/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class MapFileTest : public ::testing::Test {
protected:
    // The library reaches files through one global pointer, so the old value is kept and put back
    // in TearDown. Without that the pointer would outlive fs, which dies with the fixture.
    void SetUp() override {
        saved = vxLib::fileSystem;
        vxLib::fileSystem = &fs;
        testCommon.Reset();
    }
    void TearDown() override { vxLib::fileSystem = saved; }

    // Parses text given as the named map; returns the error text ("" when none).
    std::string ParseText(vxMapFile& map, const std::string& text, const std::string& path = "maps/test.map") {
        // Replaces any text already stored under this path, so one test can parse several texts in
        // a row under the same name.
        fs.files[path] = text;
        try {
            // Parse has two ways to fail: returning false fails the test here, while a thrown
            // vxTestError becomes the returned text. An empty result alone therefore does not show
            // that Parse returned true.
            EXPECT_TRUE(map.Parse(path.c_str()));
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    MapFileSystem fs;
    vxLibFileSystem* saved = nullptr;
};

// The type is checked first because static_cast checks nothing itself. It is an EXPECT since
// gtest's ASSERT macros only work in functions that return void.
const vxMapBrush* Brush(const vxMapFile& map, int e, int p) {
    const vxMapPrimitive* prim = map.GetEntity(e)->GetPrimitive(p);
    EXPECT_EQ(prim->GetType(), vxMapPrimitive::TYPE_BRUSH);
    return static_cast<const vxMapBrush*>(prim);
}

const vxMapPatch* Patch(const vxMapFile& map, int e, int p) {
    const vxMapPrimitive* prim = map.GetEntity(e)->GetPrimitive(p);
    EXPECT_EQ(prim->GetType(), vxMapPrimitive::TYPE_PATCH);
    return static_cast<const vxMapPatch*>(prim);
}

// Compares exactly, without a tolerance, so it suits planes whose values are representable.
// Negative zero equals zero here, so the sign of a zero component is not tested.
void ExpectPlane(const vxPlane& p, float a, float b, float c, float d) {
    EXPECT_EQ(p.a, a);
    EXPECT_EQ(p.b, b);
    EXPECT_EQ(p.c, c);
    EXPECT_EQ(p.d, d);
}

TEST_F(MapFileTest, ReadsEveryPrimitiveForm) {
    vxMapFile map;
    // A map that has never been parsed asks to be loaded, and its version starts at 2. The
    // fixture's version of 1 below therefore has to come from the parse.
    EXPECT_TRUE(map.NeedsReload());
    EXPECT_EQ(map.GetFileVersion(), 2.0f);
    ASSERT_EQ(ParseText(map, ReadFixture("tiny.map")), "");
    // The name comes from the path handed to Parse with its extension cut, not from the fixture
    // file that supplied the text.
    EXPECT_STREQ(map.GetName(), "maps/test");
    EXPECT_EQ(map.GetFileVersion(), 1.0f);
    EXPECT_TRUE(map.HasPrimitiveData());
    ASSERT_EQ(map.GetNumEntities(), 2);
    EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("classname"), "worldspawn");
    ASSERT_EQ(map.GetEntity(0)->GetNumPrimitives(), 2);
    ASSERT_EQ(map.GetEntity(1)->GetNumPrimitives(), 2);

    // Old form in the world: never shifted by its origin, fixed texture matrix, prefixed material.
    const vxMapBrush* legacy = Brush(map, 0, 0);
    ASSERT_EQ(legacy->GetNumSides(), 2);
    ExpectPlane(legacy->GetSide(0)->plane, 0, 0, 1, 0);
    // Points on a plane satisfy ax + by + cz + d = 0, so (0, 0, -1, 64) is the plane z = 64 facing
    // down.
    ExpectPlane(legacy->GetSide(1)->plane, 0, 0, -1, 64);
    EXPECT_STREQ(legacy->GetSide(0)->GetMaterial(), "textures/base_wall");
    EXPECT_STREQ(legacy->GetSide(1)->GetMaterial(), "textures/base_floor");
    EXPECT_EQ(legacy->GetSide(1)->textureMatrix[0].x, 0.03125f);
    EXPECT_EQ(legacy->GetSide(1)->textureMatrix[1].y, 0.03125f);
    EXPECT_EQ(legacy->GetSide(1)->textureMatrix[0].y, 0.0f);

    // Column-major points: column j, row i goes to i * width + j.
    const vxMapPatch* p2 = Patch(map, 0, 1);
    EXPECT_EQ(p2->width, 3);
    EXPECT_EQ(p2->height, 2);
    EXPECT_FALSE(p2->explicitSubdivision);
    EXPECT_STREQ(p2->GetMaterial(), "textures/patch/mat");
    // With width 3, index 1 is row 0, column 1, and index 4 = 1 * 3 + 1 is row 1, column 1.
    // Swapping rows and columns while reading would put other points there.
    EXPECT_EQ(p2->vertices[1].position, vxVec3(5, 0, 0));
    EXPECT_EQ(p2->vertices[4].position, vxVec3(5, 10, 0));
    EXPECT_EQ(p2->vertices[4].texCoord.x, 0.5f);
    EXPECT_EQ(p2->vertices[4].texCoord.y, 1.0f);

    const vxMapBrush* def3 = Brush(map, 1, 0);
    ASSERT_EQ(def3->GetNumSides(), 2);
    ExpectPlane(def3->GetSide(0)->plane, 0, 0, 1, -16);  // taken as written despite the origin
    EXPECT_STREQ(def3->GetSide(0)->GetMaterial(), "textures/a");
    EXPECT_EQ(def3->GetSide(0)->textureMatrix[0].x, 0.0625f);
    EXPECT_EQ(def3->GetSide(0)->origin, vxVec3(8, 0, 0));
    EXPECT_STREQ(def3->epairs.GetString("brushkey"), "brushvalue");

    const vxMapPatch* p3 = Patch(map, 1, 1);
    EXPECT_TRUE(p3->explicitSubdivision);
    EXPECT_EQ(p3->horizontalSubdivisions, 4);
    EXPECT_EQ(p3->verticalSubdivisions, 6);
    EXPECT_EQ(p3->vertices[0].position, vxVec3(0, 0, 0));  // shifted by -origin
    EXPECT_EQ(p3->vertices[1].position, vxVec3(1, 1, 1));
    EXPECT_STREQ(p3->epairs.GetString("patchkey"), "patchvalue");

    // Drops the primitives but keeps the entities. It comes last because the checks above read
    // through primitives held by the map.
    map.RemovePrimitiveData();
    EXPECT_FALSE(map.HasPrimitiveData());
    EXPECT_EQ(map.GetEntity(0)->GetNumPrimitives(), 0);
    EXPECT_EQ(map.GetNumEntities(), 2);
}

TEST_F(MapFileTest, VersionLineAndKeys) {
    vxMapFile map;
    // The key "empty" has no value on its line. It must read as an empty string and not swallow
    // "next" from the following line.
    ASSERT_EQ(ParseText(map,
                        "Version 2\n{\n\"classname\" \"worldspawn\"\n\"empty\"\n\"next\" \"v\"  \n"
                        "{\nbrushDef3\n{\n( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/x\" 0 0 0\n}\n}\n}\n"),
              "");
    EXPECT_EQ(map.GetFileVersion(), 2.0f);
    EXPECT_STREQ(Brush(map, 0, 0)->GetSide(0)->GetMaterial(), "textures/x");
    // The default "missing" separates a key that is present but empty from one that was never
    // stored.
    EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("empty", "missing"), "");
    EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("next"), "v");

    // The same map object held version 2 a moment ago, so 0 shows that a bare Version word neither
    // keeps the old number nor falls back to the default.
    ASSERT_EQ(ParseText(map, "Version\n{\n}\n"), "");
    EXPECT_EQ(map.GetFileVersion(), 0.0f);
}

// Both brushes have the same side on z = 0, one before and one after the origin key. Moving by
// -origin takes the second to z = -16, which gives d = 16. An empty world entity comes first
// because world brushes are not shifted.
TEST_F(MapFileTest, OriginAppliesOnlyAfterItsKey) {
    vxMapFile map;
    const char* side = "( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) m 0 0 0 1 1\n";
    std::string text = std::string("{\n\"classname\" \"worldspawn\"\n}\n{\n{\n") + side +
                       "}\n\"origin\" \"0 0 16\"\n{\n" + side + "}\n}\n";
    ASSERT_EQ(ParseText(map, text), "");
    ExpectPlane(Brush(map, 1, 0)->GetSide(0)->plane, 0, 0, 1, 0);
    ExpectPlane(Brush(map, 1, 1)->GetSide(0)->plane, 0, 0, 1, 16);
}

// The normal runs along (third - first) x (second - first). For the axial up case that is (64, 0,
// 0) x (0, 64, 0), which points along +z, and z = 8 gives d = -8. Points that span no plane give
// (0, 0, -1, 0), even when they do not lie on it, as with the three points at 5 5 5.
TEST_F(MapFileTest, ThreePointPlaneSnap) {
    struct Case {
        const char* points;
        float a, b, c, d;
    } cases[] = {
        {"( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 )", 0, 0, -1, 0},        // collinear
        {"( 5 5 5 ) ( 5 5 5 ) ( 5 5 5 )", 0, 0, -1, 0},        // one point
        {"( 0 0 8 ) ( 0 64 8 ) ( 64 0 8 )", 0, 0, 1, -8},      // axial up
        {"( 32 0 0 ) ( 32 0 64 ) ( 32 64 0 )", 1, 0, 0, -32},  // axial x
    };
    for (const Case& c : cases) {
        vxMapFile map;
        ASSERT_EQ(ParseText(map, std::string("{\n{\n") + c.points + " m 0 0 0 1 1\n}\n}\n"), "") << c.points;
        ExpectPlane(Brush(map, 0, 0)->GetSide(0)->plane, c.a, c.b, c.c, c.d);
    }
    // A slanted plane is unit length and passes through its points.
    vxMapFile map;
    // The cross product is (0, -100, 100), so the unit normal is about (0, -0.707, 0.707). Those
    // components are not exact in a float, hence the tolerances.
    ASSERT_EQ(ParseText(map, "{\n{\n( 0 0 0 ) ( 0 10 10 ) ( 10 0 0 ) m 0 0 0 1 1\n}\n}\n"), "");
    const vxPlane& p = Brush(map, 0, 0)->GetSide(0)->plane;
    EXPECT_NEAR(p.Normal().Length(), 1.0f, 1e-4f);
    EXPECT_NEAR(p.Distance(vxVec3(0, 10, 10)), 0.0f, 1e-4f);
    EXPECT_NEAR(p.Distance(vxVec3(10, 0, 0)), 0.0f, 1e-4f);
}

// Each vector is a matrix row applied to the plane's two texture axes. Its w is the row's third
// value plus origin . v: 4 + 8 * 0 = 4 for S, and 0 + 8 * 0.25 = 2 for T.
TEST(MapBrushSideTest, TextureVectors) {
    vxMapBrushSide side;
    side.plane = vxPlane(0, 0, 1, 0);
    side.textureMatrix[0] = vxVec3(0.5f, 0, 4);
    side.textureMatrix[1] = vxVec3(0, 0.25f, 0);
    side.origin = vxVec3(8, 0, 0);
    vxVec4 v[2];
    side.GetTextureVectors(v);
    // A floor: S runs along +y, T along +x.
    EXPECT_NEAR(v[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(v[0].y, 0.5f, 1e-6f);
    EXPECT_NEAR(v[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(v[0].w, 4.0f, 1e-6f);
    EXPECT_NEAR(v[1].x, 0.25f, 1e-6f);
    EXPECT_NEAR(v[1].y, 0.0f, 1e-6f);
    EXPECT_NEAR(v[1].z, 0.0f, 1e-6f);
    EXPECT_NEAR(v[1].w, 2.0f, 1e-6f);  // origin . v
}

TEST_F(MapFileTest, GeometryChecksum) {
    vxMapFile map;
    ASSERT_EQ(
        ParseText(map, "Version 2\n{\n{\nbrushDef3\n{\n( 0 0 1 -16 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"ab\" 0 0 0\n}\n}\n}\n"),
        "");
    // 1.0f is 0x3f800000, -16.0f is 0xc1800000; "ab" is 'a' ^ ('b' << 1).
    const unsigned int expected = 0x3f800000u ^ 0xc1800000u ^ (0x61u ^ (0x62u << 1));
    EXPECT_EQ(map.GetGeometryCRC(), expected);

    // Key/value pairs and the load-time edits do not change it.
    vxMapFile other;
    ASSERT_EQ(ParseText(other,
                        "Version 2\n{\n\"k\" \"v\"\n\"overrideMaterial\" \"zz\"\n{\nbrushDef3\n{\n"
                        "\"bk\" \"bv\"\n( 0 0 1 -16 ) ( ( 3 0 0 ) ( 0 1 0 ) ) \"ab\" 0 0 0\n}\n}\n}\n"),
              "");
    // This text also has a 3 in the texture matrix where the first has 1, so the matrix does not
    // count either. The checksum still reflects "ab", the material as written, although the side
    // now reports "zz".
    EXPECT_EQ(other.GetGeometryCRC(), expected);
    EXPECT_STREQ(Brush(other, 0, 0)->GetSide(0)->GetMaterial(), "zz");

    vxMapFile tiny1, tiny2;
    ASSERT_EQ(ParseText(tiny1, ReadFixture("tiny.map")), "");
    ASSERT_EQ(ParseText(tiny2, ReadFixture("tiny.map")), "");
    EXPECT_EQ(tiny1.GetGeometryCRC(), tiny2.GetGeometryCRC());
    // Without this, two checksums that were both left at 0 would pass the comparison above.
    EXPECT_NE(tiny1.GetGeometryCRC(), 0u);
}

// Seven entities are read, and the "LIGHT" and "light" ones go, since the class match ignores
// case, which leaves five. Generated names use the index after removal: func_static is sixth in
// the text but becomes func_static3. An entity without a class gets forcedName plus its index, and
// Door_1 keeps its own name.
TEST_F(MapFileTest, WorldDirectives) {
    vxMapFile map;
    ASSERT_EQ(ParseText(map,
                        "{\n\"classname\" \"worldspawn\"\n\"removeEntities1\" \"light\"\n\"forceEntityNames\" \"1\"\n"
                        "\"moveFuncGroups\" \"1\"\n}\n"
                        "{\n\"classname\" \"LIGHT\"\n}\n"
                        "{\n\"classname\" \"func_group\"\n{\n( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) m 0 0 0 1 1\n}\n}\n"
                        "{\n\"classname\" \"light\"\n}\n"
                        "{\n\"name\" \"Door_1\"\n}\n"
                        "{\n\"classname\" \"func_static\"\n}\n"
                        "{\n}\n"),
              "");
    ASSERT_EQ(map.GetNumEntities(), 5);
    EXPECT_STREQ(map.GetEntity(1)->epairs.GetString("name"), "func_group1");
    EXPECT_STREQ(map.GetEntity(3)->epairs.GetString("name"), "func_static3");
    EXPECT_STREQ(map.GetEntity(4)->epairs.GetString("name"), "forcedName4");
    // The group's brush has moved to the world, which had none of its own; the emptied group
    // entity stays in the list.
    EXPECT_EQ(map.GetEntity(1)->GetNumPrimitives(), 0);
    EXPECT_EQ(map.GetEntity(0)->GetNumPrimitives(), 1);
    EXPECT_EQ(map.FindEntity("door_1"), map.GetEntity(2));
    EXPECT_EQ(map.FindEntity("nobody"), nullptr);

    vxMapEntity* outsider = new vxMapEntity;
    map.RemoveEntity(outsider);  // not in the list: still deleted (ASan checks)
    // RemoveEntity deletes what it is given, so the pointer must not be used afterwards. Four
    // entities remain, and AddEntity returns the new one's index, 4.
    map.RemoveEntity(map.GetEntity(2));
    EXPECT_EQ(map.GetNumEntities(), 4);
    EXPECT_EQ(map.AddEntity(new vxMapEntity), 4);

    // A removal naming the world's own class must not leave the edits on a deleted entity.
    vxMapFile self;
    ASSERT_EQ(ParseText(self,
                        "{\n\"classname\" \"worldspawn\"\n\"removeEntities\" \"worldspawn\"\n"
                        "\"forceEntityNames\" \"1\"\n}\n{\n}\n{\n}\n"),
              "");
    // The world itself is gone, so the two empty entities move down to indices 0 and 1. The naming
    // directive read from the deleted world still applies to them.
    ASSERT_EQ(self.GetNumEntities(), 2);
    EXPECT_STREQ(self.GetEntity(1)->epairs.GetString("name"), "forcedName1");
}

TEST_F(MapFileTest, RegionFileAndReload) {
    vxMapFile map;
    // A file that does not exist makes Parse return false; it is not reported as a parse error.
    EXPECT_FALSE(map.Parse("maps/none.map"));
    fs.files["maps/r.map"] = "{\n\"which\" \"map\"\n}\n";
    fs.files["maps/r.reg"] = "{\n\"which\" \"reg\"\n}\n";
    // The two times differ so that GetFileTime shows which of the files was read.
    fs.times["maps/r.reg"] = 50;
    fs.times["maps/r.map"] = 70;
    ASSERT_TRUE(map.Parse("maps/r.map"));
    EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("which"), "reg");
    EXPECT_EQ(map.GetFileTime(), 50);

    // The check looks at the file that was read (the region file), not at the bare name.
    EXPECT_FALSE(map.NeedsReload());
    fs.times["maps/r.reg"] = 51;
    EXPECT_TRUE(map.NeedsReload());
    // A file that has disappeared also counts as changed.
    fs.files.erase("maps/r.reg");
    EXPECT_TRUE(map.NeedsReload());

    // r.reg was erased above, so this reads r.map, and the time changes from 50 to 70 with it.
    ASSERT_TRUE(map.Parse("maps/r.map", true));
    EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("which"), "map");
    EXPECT_EQ(map.GetFileTime(), 70);
    EXPECT_FALSE(map.NeedsReload());

    EXPECT_FALSE(map.Parse("maps/gone.map"));
    EXPECT_EQ(map.GetNumEntities(), 1);  // kept when nothing could be opened
    EXPECT_STREQ(map.GetName(), "maps/r");
}

// Cutting at the last dot of the whole path would turn maps/v1.5/x into maps/v1. Backslashes
// separate components just as slashes do.
TEST_F(MapFileTest, ExtensionIsCutInTheLastComponentOnly) {
    struct Case {
        const char* given;
        const char* stem;
    } cases[] = {
        {"maps/v1.5/x", "maps/v1.5/x"},
        {"maps/v1.5/x.map", "maps/v1.5/x"},
        {"maps\\v1.5\\x", "maps\\v1.5\\x"},
        {"maps/x.reg", "maps/x"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        vxMapFile map;
        // This is the only file stored for the case, so Parse succeeds only if it builds exactly
        // this path. For maps/x.reg that means the given extension is replaced by .map.
        fs.files[std::string(c.stem) + ".map"] = "{\n}\n";
        ASSERT_TRUE(map.Parse(c.given, true)) << c.given;
        EXPECT_STREQ(map.GetName(), c.stem) << c.given;
    }
}

// Each file under maps/bad/ holds one fault and names the error it must give on its first
// line ("// error: line N: text"). The map read before keeps everything it had.
TEST_F(MapFileTest, MalformedMapsGiveLocatedErrorsAndChangeNothing) {
    const std::string folder = std::string(VX_TEST_DATA) + "/maps/bad";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string fileName = entry.path().filename().string();
        const std::string text = ReadFixture("bad/" + fileName);
        const std::string header = "// error: ";
        ASSERT_EQ(text.compare(0, header.size(), header), 0) << fileName << " lacks its error line";
        // The second substr argument is a count, so the header's 10 characters are taken off the
        // newline's position: a newline at index 40 leaves 30 characters. The rest of the fault's
        // first line follows the file name in the expected error.
        const std::string expected =
            "file maps/bad/" + fileName + ", " + text.substr(header.size(), text.find('\n') - header.size());

        vxMapFile map;
        // A good map is loaded first so that there is something to lose. Its name, counts,
        // checksum and version must all survive the failed parse that follows.
        ASSERT_EQ(ParseText(map, ReadFixture("tiny.map")), "");
        const unsigned int crc = map.GetGeometryCRC();
        const std::string error = ParseText(map, text, "maps/bad/" + fileName);
        EXPECT_EQ(error, expected) << fileName;
        EXPECT_STREQ(map.GetName(), "maps/test") << fileName;
        EXPECT_EQ(map.GetNumEntities(), 2) << fileName;
        EXPECT_EQ(map.GetEntity(0)->GetNumPrimitives(), 2) << fileName;
        EXPECT_EQ(map.GetGeometryCRC(), crc) << fileName;
        EXPECT_EQ(map.GetFileVersion(), 1.0f) << fileName;
        EXPECT_TRUE(map.HasPrimitiveData()) << fileName;
        checked++;
    }
    // Keeps the test from passing with little or nothing checked if the folder is nearly empty.
    EXPECT_GE(checked, 20);
}

TEST_F(MapFileTest, PatchLimitsAccepted) {
    // The largest accepted sizes and subdivisions read without complaint.
    vxMapFile map;
    // One column holding a single row of five numbers, so the number of copies must equal the
    // width given in the patch header.
    std::string column = "( ( 0 0 0 0 0 ) )\n";
    std::string wide = "Version 2\n{\n{\npatchDef3\n{\n\"m\"\n( 1025 1 1 1 0 0 0 )\n(\n";
    for (int i = 0; i < 1025; i++) {
        wide += column;
    }
    wide += ")\n}\n}\n}\n";
    ASSERT_EQ(ParseText(map, wide), "");
    EXPECT_EQ(Patch(map, 0, 0)->width, 1025);
    ASSERT_EQ(ParseText(map, "Version 2\n{\n{\npatchDef3\n{\n\"m\"\n( 3 1 1024 1 0 0 0 )\n(\n" + column + column +
                                 column + ")\n}\n}\n}\n"),
              "");
    // Three control points with 1024 subdivisions are still accepted, so the limit lies between
    // this and the 1025 tried next. If that text were accepted, the error would be empty, find
    // would return npos and the check would fail.
    EXPECT_EQ(Patch(map, 0, 0)->horizontalSubdivisions, 1024);
    // One step more would give a subdivided grid beyond the limit.
    EXPECT_NE(ParseText(map, "Version 2\n{\n{\npatchDef3\n{\n\"m\"\n( 3 1 1025 1 0 0 0 )\n(\n" + column + column +
                                 column + ")\n}\n}\n}\n")
                  .find("invalid patch subdivisions 1025 x 1"),
              std::string::npos);
}

}  // namespace

namespace {

// Every truncation of a valid map either reads or fails with a located error: never a crash
// or a hang (the sanitizer build watches the memory).
TEST_F(MapFileTest, EveryTruncationFailsCleanly) {
    const std::string tiny = ReadFixture("tiny.map");
    // ReadFixture gives an empty string for a file it cannot open, and the loop below would then
    // run zero times and test nothing.
    ASSERT_FALSE(tiny.empty());
    int failures = 0;
    // Starts with the empty text and stops one byte short of the whole file. Each length gets a
    // fresh map, so nothing carries over from the previous cut.
    for (size_t n = 0; n < tiny.size(); n++) {
        vxMapFile map;
        const std::string error = ParseText(map, tiny.substr(0, n));
        if (!error.empty()) {
            failures++;
            // rfind with position 0 can only match at the very start, so this is a prefix test.
            EXPECT_EQ(error.rfind("file maps/test.map, line ", 0), 0u) << error;
        }
    }
    // Some cuts may still be readable maps, so no exact number is expected, but at least one has
    // to fail for the prefix check to have run.
    EXPECT_GT(failures, 0);
}

}  // namespace
