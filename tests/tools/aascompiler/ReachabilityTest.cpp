// The reachability builder on generated box files: which link each pair of neighbouring areas
// gets (walks over shared floor edges, steps, barriers, drops, swims, flights) with its times and
// points, the marks of walkable areas, the list order and the progress lines; and files loaded
// as runReach loads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/tools/aascompiler/AASNavTestSupport.h"
#include "tools/aascompiler/Clustering.h"
#include "tools/aascompiler/Reachability.h"

namespace {

// One builder is kept as a member so that a test can go on asking it after Reach returns, for its
// link count or for ledge drops from a single area.
class AASReachabilityTest : public testing::Test {
protected:
    AASReachabilityTest() { testCommon.Reset(); }

    // Builds the file from the spec and runs the builder over it, which replaces the links the
    // generator made. The caller owns the file and must keep it alive while it uses the builder or
    // any link pointer, because the builder goes on working on that file and the links belong to
    // it.
    std::unique_ptr<vxAASFileLocal> Reach(const vxAASGenSpec& spec,
                                          const std::function<void(vxAASFileLocal&)>& tweak = nullptr) {
        std::unique_ptr<vxAASFileLocal> file = NavBuild(spec);
        if (tweak) {
            tweak(*file);
            // The tweak moves vertices of areas that were already finished, so they are finished
            // again before the builder reads them.
            file->FinishAreas();
        }
        builder.MakeReachabilities(nullptr, file.get());
        return file;
    }

    vxAASReachabilityBuilder builder;
};

// One pair of areas and the link expected between them. Boxes are indexed from 0 but areas from 1,
// since area 0 is a dummy: boxFlags[1] and portalBoxes = {2} speak of areas 2 and 3.
struct GroundCase {
    const char* name;
    std::vector<vxBounds> boxes;
    // Changes the spec before the file is built, for settings, flags and contents.
    std::function<void(vxAASGenSpec&)> setup;
    // Changes the built file before the builder runs, for shapes that a box cannot have.
    std::function<void(vxAASFileLocal&)> tweak;
    int from;
    int to;
    int travelType;  // the link looked for; 0: any
    bool present;    // false: no link of the type from one to the other
    // Compared exactly, and not looked at when present is false.
    int travelTime;
    // Further checks on the one link found; null when type and time are enough.
    std::function<void(const vxAASReachability&)> check;
};

// LOW and LEDGE both end at the plane x = 64, where Beside begins, so two areas touch over the
// heights they have in common. LOW and Beside(40, 88) share the face from 40 to 48; LEDGE and
// Beside(0, 148) share it from 100 to 148.
const vxBounds LOW = NavBox(0, 0, 0, 64, 64, 48);
const vxBounds LEDGE = NavBox(0, 0, 100, 64, 64, 148);
vxBounds Beside(float floorZ, float topZ) { return NavBox(64, 0, floorZ, 128, 64, topZ); }

TEST_F(AASReachabilityTest, NeighboursGetTheLinkTheirHeightsAllow) {
    // Compares with a tolerance, since offsets such as 64.1 have no exact float.
    auto expectNear = [](const vxVec3& got, const vxVec3& want) {
        EXPECT_NEAR(got.x, want.x, 0.01f);
        EXPECT_NEAR(got.y, want.y, 0.01f);
        EXPECT_NEAR(got.z, want.z, 0.01f);
    };
    const GroundCase cases[] = {
        {"a shared floor edge walks in time 1",
         {LOW, Beside(0, 48)},
         nullptr,
         nullptr,
         1,
         2,
         TRAVEL_WALK,
         true,
         1,
         [&](const vxAASReachability& r) {
             // The shared edge runs from y 0 to 64 at x = 64, so the link starts at its middle, y
             // = 32, and ends half a unit inside the destination.
             expectNear(r.start, vxVec3(64, 32, 0));
             expectNear(r.end, vxVec3(64.5f, 32, 0));
             EXPECT_NE(r.edgeNum, 0);
         }},
        {"a step up of 10 walks in time 0",
         {LOW, Beside(10, 58)},
         nullptr,
         nullptr,
         1,
         2,
         TRAVEL_WALK,
         true,
         0,
         [&](const vxAASReachability& r) {
             // Unlike the walk over a shared edge, a step starts 0.1 past the edge, still at the
             // height of the lower floor, and ends 0.5 past it on the upper one.
             expectNear(r.start, vxVec3(64.1f, 32, 0));
             expectNear(r.end, vxVec3(64.5f, 32, 10));
         }},
        {"a step up into a crouch area costs the crouch start",
         {LOW, Beside(10, 58)},
         [](vxAASGenSpec& s) {
             // Without the crouch flag the same step costs 0, so the 7 expected is the crouch
             // start alone.
             s.boxFlags[1] = AREA_FLOOR | AREA_CROUCH;
             s.settings.tt_startCrouching = 7;
         },
         nullptr,
         1,
         2,
         TRAVEL_WALK,
         true,
         7,
         nullptr},
        {"a step down of 10 walks in time 1",
         {LOW, Beside(10, 58)},
         nullptr,
         nullptr,
         2,
         1,
         TRAVEL_WALK,
         true,
         1,
         nullptr},
        {"a rise of 20 is a barrier jump",
         {LOW, Beside(20, 68)},
         [](vxAASGenSpec& s) { s.settings.tt_barrierJump = 33; },
         nullptr,
         1,
         2,
         TRAVEL_BARRIERJUMP,
         true,
         33,
         nullptr},
        {"a rise of 20 into a crouch area is nothing",
         {LOW, Beside(20, 68)},
         [](vxAASGenSpec& s) { s.boxFlags[1] = AREA_FLOOR | AREA_CROUCH; },
         nullptr,
         1,
         2,
         0,
         false,
         0,
         nullptr},
        {"a rise of 40 is nothing", {LOW, Beside(40, 88)}, nullptr, nullptr, 1, 2, 0, false, 0, nullptr},
        {"a drop of 100 is too far with maxFallHeight 64",
         {LEDGE, Beside(0, 148)},
         nullptr,
         nullptr,
         1,
         2,
         0,
         false,
         0,
         nullptr},
        {"a drop of 100 walks off the ledge without a fall limit",
         {LEDGE, Beside(0, 148)},
         [](vxAASGenSpec& s) {
             // A limit of 0 means no limit at all, not that no fall is allowed; with the default
             // limit the case before this one gets no link.
             s.settings.maxFallHeight = 0;
             // The expected 14 is this start cost of 10 plus 4 for the fall of 100.
             s.settings.tt_startWalkOffLedge = 10;
         },
         nullptr,
         1,
         2,
         TRAVEL_WALKOFFLEDGE,
         true,
         14,
         [&](const vxAASReachability& r) {
             // The drop starts on the ledge's edge at height 100 and lands 2 units out from it, on
             // the floor at 0.
             expectNear(r.start, vxVec3(64, 32, 100));
             expectNear(r.end, vxVec3(66, 32, 0));
         }},
        {"nothing climbs back up the ledge",
         {LEDGE, Beside(0, 148)},
         [](vxAASGenSpec& s) { s.settings.maxFallHeight = 0; },
         nullptr,
         2,
         1,
         0,
         false,
         0,
         nullptr},
        {"a drop whose landing passes a cluster portal is nothing",
         {LEDGE, Beside(0, 50), Beside(50, 148)},
         [](vxAASGenSpec& s) {
             // The limit is lifted so that the depth of the fall cannot be what refuses the link.
             s.settings.maxFallHeight = 0;
             // Box 2 is the upper part, from 50 to 148, which a fall from height 100 must cross
             // before it reaches area 2.
             s.portalBoxes = {2};
         },
         nullptr,
         1,
         2,
         0,
         false,
         0,
         nullptr},
        {"a drop through an ordinary area above the landing walks off",
         {LEDGE, Beside(0, 50), Beside(50, 148)},
         [](vxAASGenSpec& s) {
             s.settings.maxFallHeight = 0;
             // A gap area has no floor to land on, so the fall goes on through area 3 and the link
             // leads to area 2. The start cost keeps its default here: the same fall takes 4 of
             // the 104, which leaves 100.
             s.boxFlags[2] = AREA_GAP;
         },
         nullptr,
         1,
         2,
         TRAVEL_WALKOFFLEDGE,
         true,
         104,
         nullptr},
        {"edge ends 3 apart in height link at the lower end",
         {LOW, Beside(10, 58)},
         nullptr,
         [](vxAASFileLocal& f) {
             for (int i = 0; i < f.GetNumVertices(); i++) {
                 // This is one end of the upper floor's edge at x = 64. Raised to 13, it makes the
                 // step 10 high at y = 0 and 13 high at y = 64.
                 if (f.GetVertex(i).Compare(vxVec3(64, 64, 10))) {
                     f.Vertices()[i].z = 13;
                 }
             }
         },
         1,
         2,
         TRAVEL_WALK,
         true,
         0,
         [&](const vxAASReachability& r) {
             // The rises differ by 3, so the link sits at the end where the step is lowest, y = 0,
             // and not at the middle.
             expectNear(r.start, vxVec3(64.1f, 0, 0));
             expectNear(r.end, vxVec3(64.5f, 0, 10));
         }},
        {"edge ends under 1 apart in height link at the middle",
         {LOW, Beside(10, 58)},
         nullptr,
         [](vxAASFileLocal& f) {
             for (int i = 0; i < f.GetNumVertices(); i++) {
                 if (f.GetVertex(i).Compare(vxVec3(64, 64, 10))) {
                     // Now the rises are 10 and 10.5. A difference this small counts as level, and
                     // the link goes back to the middle, y = 32.
                     f.Vertices()[i].z = 10.5f;
                 }
             }
         },
         1,
         2,
         TRAVEL_WALK,
         true,
         0,
         [&](const vxAASReachability& r) { EXPECT_NEAR(r.start.y, 32, 0.01f); }},
        {"water areas swim through their face",
         {LOW, Beside(0, 48)},
         [](vxAASGenSpec& s) {
             // Both sides are made water, and the setting below is needed as well; the next case
             // leaves it out and gets no swim.
             s.waterBoxes = {0, 1};
             s.settings.allowSwimReachabilities = true;
         },
         nullptr,
         1,
         2,
         TRAVEL_SWIM,
         true,
         1,
         [&](const vxAASReachability& r) {
             // The centre of the shared face, which spans y 0 to 64 and z 0 to 48.
             expectNear(r.start, vxVec3(64, 32, 24));
             expectNear(r.end, vxVec3(64.5f, 32, 24));
             // A swim crosses a face and not a floor edge, so it names no edge and keeps number 0.
             EXPECT_EQ(r.edgeNum, 0);
         }},
        {"no swim unless the type swims",
         {LOW, Beside(0, 48)},
         [](vxAASGenSpec& s) {
             // This case looks for swims alone, so a link of another type between the two areas
             // would not fail it.
             s.waterBoxes = {0, 1};
         },
         nullptr,
         1,
         2,
         TRAVEL_SWIM,
         false,
         0,
         nullptr},
        {"a flier crosses every face",
         {LOW, NavBox(0, 0, 48, 64, 64, 96)},
         [](vxAASGenSpec& s) { s.settings.allowFlyReachabilities = true; },
         nullptr,
         1,
         2,
         TRAVEL_FLY,
         true,
         1,
         [&](const vxAASReachability& r) { expectNear(r.end, vxVec3(32, 32, 48.5f)); }},
        {"no flight unless the type flies",
         {LOW, NavBox(0, 0, 48, 64, 64, 96)},
         nullptr,
         nullptr,
         1,
         2,
         0,
         false,
         0,
         nullptr},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        vxAASGenSpec spec = NavSpec(c.boxes);
        if (c.setup) {
            c.setup(spec);
        }
        // The file has to stay in scope to the end of the round, because found holds pointers into
        // its lists.
        std::unique_ptr<vxAASFileLocal> file = Reach(spec, c.tweak);
        std::vector<const vxAASReachability*> found;
        for (const vxAASReachability* r : NavReaches(*file, c.from, c.to)) {
            // With type 0 any link is collected, so a case that expects none then rules out links
            // of all types.
            if (c.travelType == 0 || r->travelType == c.travelType) {
                found.push_back(r);
            }
        }
        if (!c.present) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        // A second link of the same type fails too, so a pair must not be linked twice by
        // different steps of the builder.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->travelTime, c.travelTime);
        EXPECT_EQ(found[0]->fromAreaNum, c.from);
        if (c.check) {
            c.check(*found[0]);
        }
    }
}

TEST_F(AASReachabilityTest, ASharedEdgeWalkLeavesNothingForThePairStep) {
    std::unique_ptr<vxAASFileLocal> file = Reach(NavSpec({LOW, Beside(0, 48)}));
    ASSERT_EQ(NavReaches(*file, 1, 2).size(), 1u);
    ASSERT_EQ(NavReaches(*file, 2, 1).size(), 1u);
    // The builder's own count and the count taken from the file must agree.
    EXPECT_EQ(builder.NumReachabilities(), 2);
    EXPECT_EQ(file->NumReachabilities(), 2);
    // The walk crosses the edge both floors share.
    const vxAASReachability* there = NavReaches(*file, 1, 2)[0];
    const vxAASReachability* back = NavReaches(*file, 2, 1)[0];
    // Both directions name the same edge, as the two floors share it and do not have one each.
    EXPECT_EQ(there->edgeNum, back->edgeNum);
    // Linked into the destinations' reversed lists.
    EXPECT_EQ(file->GetArea(2).rev_reach, there);
    EXPECT_EQ(file->GetArea(1).rev_reach, back);
}

TEST_F(AASReachabilityTest, NewLinksGoAtTheHeadOfTheirAreasList) {
    // The middle of three in a row walks west first, then east: east heads the list.
    std::unique_ptr<vxAASFileLocal> file = Reach(NavSpec({LOW, Beside(0, 48), NavBox(128, 0, 0, 192, 64, 48)}));
    // The list is walked to its end, so a third link or a wrong order would show.
    const vxAASReachability* first = file->GetArea(2).reach;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->toAreaNum, 3);
    EXPECT_EQ(first->next->toAreaNum, 1);
    EXPECT_EQ(first->next->next, nullptr);
    // The two ends are too far apart for the pair step.
    EXPECT_TRUE(NavReaches(*file, 1, 3).empty());
}

TEST_F(AASReachabilityTest, ReplacesTheFilesOwnLinksAndMarksWalkableAreas) {
    // Two boxes side by side with two more on top: area 3 lies over area 1 and area 4 over area 2.
    vxAASGenSpec spec = NavSpec({LOW, Beside(0, 48), NavBox(0, 0, 48, 64, 64, 96), NavBox(64, 0, 48, 128, 64, 96)});
    spec.boxFlags[2] = AREA_GAP;  // over the first: no floor, not walkable
    spec.boxFlags[3] = 0x0008;    // marked walkable by a flag no stage sets
    spec.waterBoxes = {3};
    std::unique_ptr<vxAASFileLocal> file = NavBuild(spec);
    // The generator's own links are replaced; walking flags are the builder's.
    for (int i = 1; i < file->GetNumAreas(); i++) {
        // Cleared so that a walking flag found after the run can have come from the builder alone.
        file->Areas()[i].flags &= ~AREA_REACHABLE_WALK;
    }
    builder.MakeReachabilities(nullptr, file.get());
    EXPECT_TRUE(file->GetArea(1).flags & AREA_REACHABLE_WALK);
    EXPECT_FALSE(file->GetArea(3).flags & AREA_REACHABLE_WALK);
    EXPECT_TRUE(file->GetArea(4).flags & AREA_REACHABLE_WALK);
    for (int i = 1; i < file->GetNumAreas(); i++) {
        // Flight is off by default, so neither the flag nor a link of that type may appear.
        EXPECT_FALSE(file->GetArea(i).flags & AREA_REACHABLE_FLY);
        for (const vxAASReachability* r = file->GetArea(i).reach; r; r = r->next) {
            EXPECT_NE(r->travelType, TRAVEL_FLY);
        }
    }
    // Every real area is counted, walkable or not.
    EXPECT_EQ(NavPrintedCount("     4 reachable areas\n"), 1);
    // Position 0 means that the heading is the very first thing printed.
    EXPECT_EQ(testCommon.printed.find("[Reachability]\n"), 0u);

    spec.settings.allowFlyReachabilities = true;
    file = NavBuild(spec);
    testCommon.Reset();
    builder.MakeReachabilities(nullptr, file.get());
    for (int i = 1; i < file->GetNumAreas(); i++) {
        // For a flier the flag goes to all areas, the gap over area 1 included.
        EXPECT_TRUE(file->GetArea(i).flags & AREA_REACHABLE_FLY);
    }
    // Area 3 has no floor to walk to, so the one link up from area 1 is the flight through the
    // face at z = 48.
    EXPECT_EQ(NavReaches(*file, 1, 3).size(), 1u);
}

TEST_F(AASReachabilityTest, CountsAndProgressLines) {
    std::unique_ptr<vxAASFileLocal> file = Reach(NavSpec(vxAASGenGrid(20, 15, 64, 48).boxes));
    // Each cell walks to its four neighbours over shared edges; the diagonal ones meet at a
    // corner only, where the pair step finds no overlapping edges.
    const int expected = 2 * (19 * 15 + 20 * 14);
    // There are 19 * 15 = 285 neighbours along x and 20 * 14 = 280 along y, together 565 pairs
    // and, with both directions, 1130 links.
    EXPECT_EQ(builder.NumReachabilities(), expected);
    char line[64];
    snprintf(line, sizeof(line), "\r%6d reachabilities\n", expected);
    EXPECT_EQ(NavPrintedCount(line), 1);
    // The percentage is printed only when it grows.
    int last = -1;
    int lines = 0;
    // Goes from one percent sign to the next; the number of a progress line stands between the
    // carriage return before it and the sign.
    for (size_t at = testCommon.printed.find("%"); at != std::string::npos; at = testCommon.printed.find("%", at + 1)) {
        const size_t begin = testCommon.printed.rfind('\r', at);
        // The number may be padded with spaces, which atoi skips.
        const int percent = atoi(testCommon.printed.substr(begin + 1, at - begin - 1).c_str());
        EXPECT_GT(percent, last);
        last = percent;
        lines++;
    }
    EXPECT_EQ(last, 99);
    // With strictly growing values from 0 to 99, a count of 100 proves that no percentage was left
    // out. The grid has 300 areas, so each one stands for three areas.
    EXPECT_EQ(lines, 100);

    testCommon.Reset();
    vxAASFileLocal empty;
    // Only the dummy area 0 exists, so there is nothing to link, yet both totals must still be
    // printed.
    empty.Areas().Append(vxAASArea{});
    builder.MakeReachabilities(nullptr, &empty);
    EXPECT_EQ(NavPrintedCount("     0 reachable areas\n"), 1);
    EXPECT_EQ(NavPrintedCount("\r     0 reachabilities\n"), 1);
}

TEST_F(AASReachabilityTest, LedgeDropsAreBuiltButLeftToTheCaller) {
    vxAASGenSpec spec = NavSpec({LEDGE, Beside(0, 148)});
    // Deep enough for the drop of 100, in contrast to the limit of 50 further down.
    spec.settings.maxFallHeight = 200;
    spec.settings.tt_startWalkOffLedge = 10;
    std::unique_ptr<vxAASFileLocal> file = Reach(spec);
    // Removes what the full run linked, so that the links found next come from the single call
    // below.
    file->DeleteReachabilities();
    // Takes an area number alone and works on the file of the last MakeReachabilities call, so
    // Reach has to come first.
    builder.AddLedgeDropReachabilities(1);
    const std::vector<const vxAASReachability*> drops = NavReaches(*file, 1, 2);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]->travelType, TRAVEL_WALKOFFLEDGE);
    EXPECT_NEAR(drops[0]->start.x, 64, 0.01f);
    EXPECT_NEAR(drops[0]->start.z, 100, 0.01f);
    // The landing height has a wider tolerance than the start, as it need not lie exactly on the
    // floor.
    EXPECT_NEAR(drops[0]->end.z, 0, 0.2f);
    EXPECT_EQ(drops[0]->travelTime, 14);
    // A drop deeper than the limit is refused.
    vxAASGenSpec deep = spec;
    deep.settings.maxFallHeight = 50;
    // Reach moves the builder on to the new file before the old one is freed by this assignment.
    // The pointers in drops die with the old file and must not be read from here on.
    file = Reach(deep);
    file->DeleteReachabilities();
    builder.AddLedgeDropReachabilities(1);
    EXPECT_TRUE(NavReaches(*file, 1, 2).empty());
}

}  // namespace

namespace {

// The navigation file as runReach takes it: loaded without the map's CRC, rebuilt, written.
class AASRecomputeTest : public testing::Test {
protected:
    AASRecomputeTest() { testCommon.Reset(); }

    // Declared before the two slots that hold its address, so it is built before them and
    // destroyed after them.
    vxAASMemoryFiles files;
    vxScopedGlobal<vxFileSystem> fileSystemSlot{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFileSystemSlot{vxLib::fileSystem, &files};
};

TEST_F(AASRecomputeTest, FilesWhoseNumbersDoNotMatchNeverReachTheBuilders) {
    vxAASGenSpec spec = vxAASGenTwoRooms();
    spec.clockwise = true;
    std::unique_ptr<vxAASFileLocal> source = NavBuild(spec);
    // Taken before anything is damaged, as the sound text for the second half of the test.
    const std::string good = vxAASGenText(*source, 0);
    struct Damage {
        const char* name;
        std::function<void(vxAASFileLocal&)> change;
    };
    // Each entry breaks one number. Two rooms and a doorway are areas 1 to 3, so 9 and 40 name no
    // area, while 900 faces and a first edge of -4 reach outside their index lists.
    const Damage damages[] = {
        {"a reachability into an area that is not there", [](vxAASFileLocal& f) { f.Areas()[1].reach->toAreaNum = 9; }},
        {"a face towards an area that is not there", [](vxAASFileLocal& f) { f.Faces()[1].areas[1] = 40; }},
        {"an area whose faces run past the face index", [](vxAASFileLocal& f) { f.Areas()[3].numFaces = 900; }},
        {"a face whose edges run past the edge index", [](vxAASFileLocal& f) { f.Faces()[2].firstEdge = -4; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Built anew for each round, so that the damages do not add up and a refusal belongs to
        // the one named in the trace.
        std::unique_ptr<vxAASFileLocal> broken = NavBuild(spec);
        damage.change(*broken);
        files.files["maps/test.aas48"] = vxAASGenText(*broken, 0);
        vxAASFileLocal file;
        // Cleared after the build, so that a warning found below comes from this load.
        testCommon.Reset();
        // Damage has to make Load return false and warn; the builders follow links and faces by
        // these numbers and would index with them.
        EXPECT_FALSE(file.Load("maps/test.aas48", 0));
        EXPECT_FALSE(testCommon.warnings.empty());
    }

    // A sound file is rebuilt and what is written loads again with the same links.
    files.files["maps/test.aas48"] = good;
    vxAASFileLocal file;
    ASSERT_TRUE(file.Load("maps/test.aas48", 0));
    vxAASReachabilityBuilder().MakeReachabilities(nullptr, &file);
    // Clusters come second, because their flood follows the links that the line above has just
    // made.
    vxAASClusterBuilder().MakeClusters(&file);
    file.Write("maps/test.aas48", 0);
    vxAASFileLocal again;
    testCommon.Reset();
    ASSERT_TRUE(again.Load("maps/test.aas48", 0));
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(again.NumReachabilities(), file.NumReachabilities());
    // The dummy cluster 0 and one cluster for each room, with the doorway as the portal between
    // them.
    EXPECT_EQ(again.GetNumClusters(), 3);
    // The way from room to room leads through the doorway, area 2, so both halves of it must have
    // survived.
    EXPECT_FALSE(NavReaches(again, 1, 2).empty());
    EXPECT_FALSE(NavReaches(again, 2, 3).empty());
}

}  // namespace
