// The navigation file's text format: the writer byte for byte, the loader's checks and
// messages, the reversed reachabilities, and the validation that refuses damaged files.
#include <fstream>
#include <functional>
#include <sstream>

#include "core/geometry/MapFile.h"
#include "tests/game/ai/AASTestSupport.h"

namespace {

// Checks the navigation file in both directions: files built in memory are written to text, and
// that text, whole or damaged on purpose, goes back through the loader. Small helpers build areas
// and reachabilities by hand, while generated grids and a pair of rooms supply complete files. The
// refusal tests share one pattern: change a single thing, load, and look for a warning that names
// it, with testCommon reset in between so that old messages can't match. The last tests cover the
// tree depth limit and a compiled map on disk, which this function's raw binary reading does not
// touch.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Puts a new reachability at the head of the area's list, so the one added last is read first. The
// special type needs the larger class, because its dictionary is reached later by a static_cast
// that trusts travelType. The area numbered from must already be in the file.
vxAASReachability* AddReach(vxAASFileLocal& file, int from, int to, int type) {
    vxAASReachability* reach = type == TRAVEL_SPECIAL ? new vxAASReachability_Special : new vxAASReachability;
    reach->travelType = type;
    reach->fromAreaNum = static_cast<short>(from);
    reach->toAreaNum = static_cast<short>(to);
    // The old head is linked before it is replaced; the other way round the entry would point at
    // itself and the list would never end.
    reach->next = file.Areas()[from].reach;
    file.Areas()[from].reach = reach;
    return reach;
}

// Fields that are not passed start out empty, among them the reachability list, which AddReach
// relies on for its end. The cluster stays signed because a negative one names a portal.
vxAASArea MakeArea(int flags, int firstFace, int numFaces, int cluster, int clusterAreaNum) {
    vxAASArea area = {};
    area.flags = static_cast<unsigned short>(flags);
    area.firstFace = firstFace;
    area.numFaces = numFaces;
    area.cluster = static_cast<short>(cluster);
    area.clusterAreaNum = static_cast<short>(clusterAreaNum);
    return area;
}

// The reachabilities' destinations of every area, in list order.
std::string ReachOrder(const vxAASFile& file) {
    // Gives text such as "2>1 2>3 2>5 ". The space after each pair keeps a search for "2>1 " from
    // matching the start of "2>10 ".
    std::string order;
    for (int i = 0; i < file.GetNumAreas(); i++) {
        for (const vxAASReachability* r = file.GetArea(i).reach; r; r = r->next) {
            order += std::to_string(i) + ">" + std::to_string(r->toAreaNum) + " ";
        }
    }
    return order;
}

}  // namespace

// Area 0 is a placeholder and real areas count from 1. The file is written but not loaded, so its
// areas can name faces that no list here holds.
TEST_F(AASFileTest, WritesTheFormatByteForByte) {
    vxAASFileLocal file;
    file.Planes().Append(vxPlane(0, 0, 1, -64));
    // Negative zeros are put in on purpose: formatted printing can show them as -0, and the
    // expected file pins down how they are written.
    file.Planes().Append(vxPlane(-0.0f, -0.0f, -1, 64));
    file.Areas().Append(MakeArea(0, 0, 0, 0, 0));
    file.Areas().Append(MakeArea(65, 1, 6, 1, 0));
    file.Areas().Append(MakeArea(65, 7, 6, 1, 1));
    vxAASReachability* walk = AddReach(file, 1, 2, TRAVEL_WALK);
    walk->end = vxVec3(32, 0, 0);
    walk->edgeNum = 5;
    walk->travelTime = 40;
    EXPECT_EQ(ReadHostFile(VX_TEST_DATA "/game/ai/example.aas48"), vxAASGenText(file, 305419896u));
    EXPECT_NE(std::string::npos, testCommon.printed.find("[Write AAS]\nwriting generated.aas\n"));
}

// The writer keeps the list order and the loader puts each reachability it reads at the head, so
// one cycle turns 1, 3, 5 into 5, 3, 1 and a second one turns it back. That is why the first and
// second texts differ while the third equals the first.
TEST_F(AASFileTest, ReachabilitiesComeBackReversedAndASecondCycleRestoresThem) {
    std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenGrid(3, 2, 64, 32)));
    const std::string first = vxAASGenText(*built, 77);
    vxAASFilePtr loaded = Load(first, 77);
    ASSERT_TRUE(loaded) << AllWarnings();
    EXPECT_EQ(77u, loaded->GetCRC());
    EXPECT_EQ(built->GetNumAreas(), loaded->GetNumAreas());
    EXPECT_EQ(built->GetNumNodes(), loaded->GetNumNodes());
    // Area 2 of the grid walks to areas 1, 3 and 5, in that order in the built file.
    EXPECT_NE(ReachOrder(*built), ReachOrder(*loaded));
    EXPECT_NE(std::string::npos, ReachOrder(*built).find("2>1 2>3 2>5 "));
    EXPECT_NE(std::string::npos, ReachOrder(*loaded).find("2>5 2>3 2>1 "));
    const std::string second = vxAASGenText(*static_cast<vxAASFileLocal*>(loaded.get()), 77);
    EXPECT_NE(first, second);
    vxAASFilePtr again = Load(second, 77);
    ASSERT_TRUE(again);
    EXPECT_EQ(first, vxAASGenText(*static_cast<vxAASFileLocal*>(again.get()), 77));
    // The incoming lists, the derived travel flags, centres and bounds are rebuilt.
    const vxAASArea& area = again->GetArea(2);
    EXPECT_EQ(TRAVEL_AIR, area.travelFlags);
    ASSERT_NE(nullptr, area.rev_reach);
    // Area 2 is the middle cell of the first row of 64 unit cells, so it spans x from 64 to 128
    // and y from 0 to 64, with the height of 32.
    EXPECT_EQ(vxBounds(vxVec3(64, 0, 0), vxVec3(128, 64, 32)), area.bounds);
    EXPECT_NE(std::string::npos, testCommon.printed.find("[Load AAS]\nloading maps/test.aas48\n"));
}

// A special reachability is followed by its dictionary in braces, even when it has no keys; the
// loader must take in the empty pair too and carry on with the next entry.
TEST_F(AASFileTest, SpecialReachabilitiesKeepTheirDictionaries) {
    std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenTwoRooms()));
    vxAASReachability_Special* lift = static_cast<vxAASReachability_Special*>(AddReach(*built, 1, 3, TRAVEL_SPECIAL));
    lift->dict.Set("lift", "lift_1");
    lift->dict.Set("speed", "slow");
    AddReach(*built, 3, 1, TRAVEL_SPECIAL);
    const std::string text = vxAASGenText(*built, 0);
    EXPECT_NE(std::string::npos, text.find(" 0 0\n\t\t{\n\t\t\t\"lift\" \"lift_1\"\n"));
    // The entry starts with the travel type and the destination, area 1. The fields AddReach
    // leaves alone come out as zeros.
    EXPECT_NE(std::string::npos, text.find("\t\t4096 1 (0 0 0) (0 0 0) 0 0\n\t\t{\n\t\t}\n\n"));
    vxAASFilePtr loaded = Load(text);
    ASSERT_TRUE(loaded) << AllWarnings();
    const vxAASReachability* reach = loaded->GetArea(3).reach;
    // The special entry was put at the head of the built list and loading reverses it, so it is
    // searched for instead of taken from the front.
    while (reach && reach->travelType != TRAVEL_SPECIAL) {
        reach = reach->next;
    }
    ASSERT_NE(nullptr, reach);
    EXPECT_EQ(0, static_cast<const vxAASReachability_Special*>(reach)->dict.GetNumKeyVals());
    // For the same reason the head of area 1 is now the walk, with the lift behind it.
    const vxAASReachability* walk = loaded->GetArea(1).reach;
    ASSERT_EQ(TRAVEL_WALK, walk->travelType);
    // A plain reachability must come back as the base class; the dynamic_cast looks at the object
    // itself and not at its travel type.
    EXPECT_EQ(nullptr, dynamic_cast<const vxAASReachability_Special*>(walk));
}

// Each text gets one step further than a check before it: the file's name, the version, the CRC,
// the section names and at last the area tree. A header that simply ends gives an empty version,
// hence the two spaces in that warning.
TEST_F(AASFileTest, TheLoaderChecksItsHeaderInOrder) {
    struct Case {
        const char* text;
        // The CRC the caller expects. 0 turns the comparison off, so only the case with 5 against
        // the file's 6 is out of date.
        unsigned int crc;
        const char* warning;
    };
    const Case cases[] = {
        {"NotAAS \"1.07\" 5", 0, "Not an AAS file: 'maps/test.aas48'"},
        {"VurnAAS \"1.06\" 5", 0, "AAS file 'maps/test.aas48' has version 1.06 instead of 1.07"},
        {"VurnAAS", 0, "AAS file 'maps/test.aas48' has version  instead of 1.07"},
        {"VurnAAS \"1.07\" settings", 0, "AAS file 'maps/test.aas48' has no map file CRC"},
        {"VurnAAS \"1.07\" 6", 5, "AAS file 'maps/test.aas48' is out of date"},
        {"VurnAAS \"1.07\" 6 bogus", 0, "vxAASFileLocal::Load: bad token \"bogus\""},
        {"VurnAAS \"1.07\" 6", 0, "AAS file 'maps/test.aas48' has no area tree"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        EXPECT_FALSE(Load(c.text, c.crc)) << c.text;
        EXPECT_TRUE(Warned(c.warning)) << c.text << "\n" << AllWarnings();
    }
    // A file that is not there is no message.
    testCommon.Reset();
    // Asked of the manager directly, since Load is given a text to read. A missing file and a null
    // name both give null without a warning, which lets a caller try for a file that may not
    // exist.
    EXPECT_EQ(nullptr, aasFileManager->LoadAAS("maps/missing.aas48", 0));
    EXPECT_EQ(nullptr, aasFileManager->LoadAAS(nullptr, 0));
    EXPECT_TRUE(testCommon.warnings.empty());
    // Freeing null has to be harmless, as a failed load leaves the caller with just that.
    aasFileManager->FreeAAS(nullptr);
}

// 4000000000 is above 2147483647, the largest signed 32-bit value, so the test fails if writing or
// reading passes through a signed int.
TEST_F(AASFileTest, TheMapCRCIsUnsignedAndZeroAcceptsAnyFile) {
    std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenGrid(2, 1, 32, 32)));
    const std::string text = vxAASGenText(*built, 4000000000u);
    EXPECT_EQ(0u, text.find("VurnAAS \"1.07\"\n\n4000000000\n\nsettings\n"));
    EXPECT_TRUE(Load(text, 4000000000u));
    vxAASFilePtr any = Load(text, 0);
    ASSERT_TRUE(any);
    // The loaded file reports the CRC it was asked for, 0 here, and not the 4000000000 in its
    // text.
    EXPECT_EQ(0u, any->GetCRC());
    EXPECT_FALSE(Load(text, 4000000001u));
}

// An entry's place in its section counts and not the number printed before it: vertex 1 labelled 7
// is still vertex 1. A negative count is read as an empty section.
TEST_F(AASFileTest, EntryNumbersAreIgnoredAndEmptySectionsLoad) {
    std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenGrid(2, 1, 32, 32)));
    std::string text = vxAASGenText(*built, 0);
    const size_t vertices = text.find("vertices ");
    // The search starts at the vertices section because earlier sections can hold the same "1 ("
    // label. If the layout changes and nothing is found, replace throws and the test stops.
    text.replace(text.find("\t1 (", vertices), 4, "\t7 (");
    text.replace(text.find("portalIndex 0 {\n}"), 17, "portalIndex -3 {\n}");
    vxAASFilePtr loaded = Load(text);
    ASSERT_TRUE(loaded) << AllWarnings();
    EXPECT_EQ(built->GetVertex(1), loaded->GetVertex(1));
    EXPECT_EQ(0, loaded->GetNumPortalIndexes());
}

// Covers numbers that are too large, negative or zero where zero is no entry. Signs carry meaning
// in the file: an edge index below 0 is an edge run backwards, a child below 0 is an area and a
// cluster below 0 is a portal, so -99999, -90 and -40 must be checked by their size. The tree
// cases keep every child inside the list but lead to a node that is already in use.
TEST_F(AASFileTest, RefusesFilesWhoseNumbersLeaveTheirLists) {
    struct Case {
        const char* warning;
        // Changes one value in the built file, which is then written out, so the damage reaches
        // the loader as ordinary text.
        std::function<void(vxAASFileLocal&)> damage;
    };
    // The two rooms: areas 1 to 3, the doorway (area 2) the portal between clusters 1 and 2.
    const Case cases[] = {
        {"edges entry 1 names a vertex outside the list", [](vxAASFileLocal& f) { f.Edges()[1].vertexNum[1] = 9999; }},
        {"edgeIndex entry 0 names an edge outside the list", [](vxAASFileLocal& f) { f.EdgeIndexes()[0] = 0; }},
        {"edgeIndex entry 2 names an edge outside the list", [](vxAASFileLocal& f) { f.EdgeIndexes()[2] = -99999; }},
        {"faces entry 1 names a plane outside the list", [](vxAASFileLocal& f) { f.Faces()[1].planeNum = 60000; }},
        {"faces entry 2 names an area outside the list", [](vxAASFileLocal& f) { f.Faces()[2].areas[1] = 300; }},
        {"faces entry 1 has edges outside the edge index", [](vxAASFileLocal& f) { f.Faces()[1].firstEdge = 1000; }},
        {"faces entry 1 has edges outside the edge index", [](vxAASFileLocal& f) { f.Faces()[1].numEdges = -1; }},
        {"faceIndex entry 0 names a face outside the list", [](vxAASFileLocal& f) { f.FaceIndexes()[0] = 12345; }},
        {"areas entry 1 has faces outside the face index", [](vxAASFileLocal& f) { f.Areas()[1].firstFace = -5; }},
        {"areas entry 3 has faces outside the face index", [](vxAASFileLocal& f) { f.Areas()[3].numFaces = 99999; }},
        {"areas entry 1 names a cluster outside the list", [](vxAASFileLocal& f) { f.Areas()[1].cluster = 50; }},
        {"areas entry 1 has a cluster area number outside its cluster",
         [](vxAASFileLocal& f) { f.Areas()[1].clusterAreaNum = 2; }},
        {"areas entry 2 names a portal outside the list", [](vxAASFileLocal& f) { f.Areas()[2].cluster = -40; }},
        {"areas entry 1 has a reachability into an area outside the list",
         [](vxAASFileLocal& f) { f.Areas()[1].reach->toAreaNum = 77; }},
        {"areas entry 1 has a reachability across an edge outside the list",
         [](vxAASFileLocal& f) { f.Areas()[1].reach->edgeNum = -5000; }},
        {"nodes entry 1 names a plane outside the list", [](vxAASFileLocal& f) { f.Nodes()[1].planeNum = 900; }},
        {"nodes entry 2 has a child outside the lists", [](vxAASFileLocal& f) { f.Nodes()[2].children[0] = 400; }},
        {"nodes entry 2 has a child outside the lists", [](vxAASFileLocal& f) { f.Nodes()[2].children[1] = -90; }},
        {"the nodes are not a tree", [](vxAASFileLocal& f) { f.Nodes()[3].children[0] = 1; }},
        {"the nodes are not a tree", [](vxAASFileLocal& f) { f.Nodes()[4].children[1] = 3; }},
        {"portals entry 1 names an area outside the list", [](vxAASFileLocal& f) { f.Portals()[1].areaNum = 99; }},
        {"portals entry 1 names a cluster outside the list", [](vxAASFileLocal& f) { f.Portals()[1].clusters[1] = 9; }},
        {"portals entry 1 has a cluster area number outside its cluster",
         [](vxAASFileLocal& f) { f.Portals()[1].clusterAreaNum[0] = 7; }},
        {"portalIndex entry 0 names a portal outside the list", [](vxAASFileLocal& f) { f.PortalIndexes()[0] = 5; }},
        {"clusters entry 1 has area counts out of order",
         [](vxAASFileLocal& f) { f.Clusters()[1].numReachableAreas = 5; }},
        {"clusters entry 2 has portals outside the portal index",
         [](vxAASFileLocal& f) { f.Clusters()[2].firstPortal = 9; }},
        {"has no area tree", [](vxAASFileLocal& f) { f.Nodes().Clear(); }},
        {"has no area tree", [](vxAASFileLocal& f) { f.Nodes().Resize(1); }},
        {"has no valid bounding box", [](vxAASFileLocal& f) { f.Settings().numBoundingBoxes = 0; }},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenTwoRooms()));
        // The undamaged file has to load first; otherwise a refusal further down would prove
        // nothing about the damage.
        ASSERT_TRUE(Load(vxAASGenText(*built, 0))) << AllWarnings();
        c.damage(*built);
        const std::string text = vxAASGenText(*built, 0);
        testCommon.Reset();
        EXPECT_FALSE(Load(text)) << c.warning;
        EXPECT_TRUE(Warned(c.warning)) << c.warning << "\n" << AllWarnings();
        // The message must name the file as well as the entry, so that a bad map can be found from
        // the warning alone.
        EXPECT_TRUE(Warned("maps/test.aas48")) << c.warning;
    }
}

// A count is compared with what the remaining text could hold, so a count of 1000000000 is refused
// instead of making the loader reserve room for it. The clusters case claims 4 entries where 3
// follow, and there only the file's name is expected in the warning.
TEST_F(AASFileTest, RefusesCountsTheFileCannotHoldAndRepeatedSections) {
    std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenTwoRooms()));
    const std::string good = vxAASGenText(*built, 0);
    struct Case {
        const char* from;
        const char* to;
        const char* warning;
    };
    const Case cases[] = {
        {"vertices 28 {", "vertices 1000000000 {", "vertices count 1000000000 is more than the rest of the file holds"},
        {"areas 4 {", "areas 2147483647 {", "areas count 2147483647 is more than the rest of the file holds"},
        {") 1 {", ") 400000000 {", "areas entry 1: reachability count 400000000 is more than the rest"},
        {"portals 2 {", "planes 0 {\n}\nportals 2 {", "holds the section planes twice"},
        {"clusters 3 {", "clusters 4 {", "file maps/test.aas48"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        const size_t at = text.find(c.from);
        // Makes sure the text to change is there; replace would throw on a position that was not
        // found.
        ASSERT_NE(std::string::npos, at) << c.from;
        text.replace(at, strlen(c.from), c.to);
        testCommon.Reset();
        EXPECT_FALSE(Load(text)) << c.to;
        EXPECT_TRUE(Warned(c.warning)) << c.to << "\n" << AllWarnings();
    }
}

namespace {

// A chain of nodes, node i cutting at x = i: the front leads on down the chain, the back is
// area 1; the last node's front is area 2.
vxAASFileLocal* Chain(int depth) {
    vxAASFileLocal* file = new vxAASFileLocal();
    // The first edge, face and node only take up number 0, so the real nodes count from 1 and the
    // root is node 1.
    file->Edges().Append(vxAASEdge{{0, 0}});
    file->Faces().Append(vxAASFace{});
    file->Nodes().Append(vxAASNode{});
    for (int i = 0; i < 3; i++) {
        vxAASArea area = MakeArea(i ? AREA_FLOOR : 0, 0, 0, 0, 0);
        area.travelFlags = TRAVEL_AIR;
        file->Areas().Append(area);
    }
    // Each node adds two planes, the cut at x = i and its opposite, so node i uses plane 2 * (i -
    // 1): node 3 has plane 4, with plane 5 facing the other way.
    for (int i = 1; i <= depth; i++) {
        file->Planes().Append(vxPlane(1, 0, 0, static_cast<float>(-i)));
        file->Planes().Append(vxPlane(-1, 0, 0, static_cast<float>(i)));
        // Children above 0 are nodes and those below 0 are areas. The last node has no next one,
        // so its front ends in area 2, written -2.
        const int front = i < depth ? i + 1 : -2;
        file->Nodes().Append(vxAASNode{static_cast<unsigned short>(2 * (i - 1)), {front, -1}});
    }
    // The caller owns the file; the tests put it straight into a unique_ptr.
    return file;
}

}  // namespace

// The depth counts nodes from the root, so a chain of 129 nodes is one too deep for a limit of
// 128, and it is refused at loading before a trace can run on it.
TEST_F(AASFileTest, TreesDeeperThanTheTraceStackAreRefused) {
    std::unique_ptr<vxAASFileLocal> deep(Chain(MAX_AAS_TREE_DEPTH + 1));
    EXPECT_EQ(MAX_AAS_TREE_DEPTH + 1, deep->MaxTreeDepth());
    EXPECT_FALSE(Load(vxAASGenText(*deep, 0)));
    EXPECT_TRUE(Warned("vxAASFileLocal::Load: tree depth = 129")) << AllWarnings();

    // As deep as the stack: a trace that cuts at every node from the far end pushes the near
    // part at every level and still fits.
    std::unique_ptr<vxAASFileLocal> full(Chain(MAX_AAS_TREE_DEPTH));
    testCommon.Reset();
    vxAASFilePtr loaded = Load(vxAASGenText(*full, 0));
    ASSERT_TRUE(loaded) << AllWarnings();
    vxAASTrace trace;
    // The line runs from x = 200 to 0.5 and so crosses all 128 cuts, from area 2 beyond the last
    // one to area 1 before the first. False means nothing blocked it, and the empty error list
    // below shows that the stack was large enough.
    EXPECT_FALSE(loaded->Trace(trace, vxVec3(200, 0, 0), vxVec3(0.5f, 0, 0)));
    EXPECT_EQ(1, trace.lastAreaNum);
    EXPECT_TRUE(testCommon.errors.empty());
    testCommon.Reset();
    loaded->PrintInfo();
    EXPECT_NE(std::string::npos, testCommon.printed.find("   128 max tree depth\n"));
}

TEST_F(AASFileTest, TheDemoMapsFileMatchesTheMap) {
    // Compiled by the engine's own tools (scripts/compile_maps.sh; tests/system/CompileMapTest.cpp
    // holds it to what "dmap" writes).
    files.hostFolder = VX_SOURCE_DIR "/base";
    vxMapFile map;
    ASSERT_TRUE(map.Parse("maps/two_rooms.map"));
    // Passing the map's own geometry CRC makes the load fail when the map was changed without
    // compiling its navigation again.
    vxAASFilePtr loaded(aasFileManager->LoadAAS("maps/two_rooms.aas48", map.GetGeometryCRC()));
    ASSERT_TRUE(loaded) << AllWarnings();
    // The doorway is the cluster portal between the rooms.
    const int doorway = loaded->PointAreaNum(vxVec3(0, 0, 10));
    // Area 0 is no real place, so a point outside the navigation must not pass for the doorway.
    ASSERT_GT(doorway, 0);
    EXPECT_TRUE(loaded->GetArea(doorway).contents & AREACONTENTS_CLUSTERPORTAL);
    // A portal area stores its portal number negated in place of a cluster, so -1 is portal 1.
    EXPECT_EQ(loaded->GetArea(doorway).cluster, -1);
}
