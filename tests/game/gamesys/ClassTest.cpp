// Class records: numbering, type tests, lookups, event maps, spawn chains, tracked memory
// and the two listings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/lib/CmdArgs.h"
#include "game/entities/Entity.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/gamesys/TestClasses.h"

namespace {

// Checks the class tree with a small family of test classes whose records are declared in two
// other files. Results are read from the fields of the records and from two strings: testClassLog,
// filled by handlers and spawn functions, and game.printed, filled by the commands. testClassLog
// is a global shared between tests, so a test clears it before the calls it wants to see. The
// records are shared too, so a test that shuts the classes down starts them again before it ends.
class ClassTest : public GameSystemTest {};

TEST_F(ClassTest, NumbersTheTreeInPreOrderNewestChildFirst) {
    // vxTestA's children attach in name order B, X, Y, so Y comes first.
    const int a = vxTestA::Type.typeNum;
    EXPECT_EQ(vxTestY::Type.typeNum, a + 1);
    EXPECT_EQ(vxTestX::Type.typeNum, a + 2);
    EXPECT_EQ(vxTestB::Type.typeNum, a + 3);
    EXPECT_EQ(vxTestC::Type.typeNum, a + 4);
    // lastChild is the highest number in a class's subtree. A and B both end at C, and a leaf such
    // as C ends at itself.
    EXPECT_EQ(vxTestA::Type.lastChild, vxTestC::Type.typeNum);
    EXPECT_EQ(vxTestB::Type.lastChild, vxTestC::Type.typeNum);
    EXPECT_EQ(vxTestC::Type.lastChild, vxTestC::Type.typeNum);
    // The root takes number 0, and its range runs to the last number given out.
    EXPECT_EQ(vxClass::Type.typeNum, 0);
    EXPECT_EQ(vxClass::Type.lastChild, vxClass::GetNumTypes() - 1);

    int count = vxClass::GetNumTypes();
    int bits = 0;
    // Finds the smallest width for which 1 << bits exceeds the count. Five classes need 3 bits (8
    // > 5), and eight need 4, because the loop goes on while the two are equal.
    while ((1 << bits) <= count) {
        bits++;
    }
    EXPECT_EQ(vxClass::typeNumberBits, bits);
}

// An object is of a class when its number lies from that class's typeNum to its lastChild. With A
// at 10, C is 14, B covers 13 to 14 and X covers just 12, so C is a B but not an X.
TEST_F(ClassTest, TypeTestsFollowTheNumberRanges) {
    vxTestA a;
    vxTestC c;
    vxTestX x;
    EXPECT_TRUE(c.IsOfClass(vxTestA::Type));
    EXPECT_TRUE(c.IsOfClass(vxTestB::Type));
    EXPECT_TRUE(c.IsOfClass(vxClass::Type));
    // The test works in one direction: a base object lies outside the range of a class derived
    // from it.
    EXPECT_FALSE(a.IsOfClass(vxTestB::Type));
    EXPECT_FALSE(x.IsOfClass(vxTestB::Type));
    EXPECT_FALSE(c.IsOfClass(vxTestX::Type));
    EXPECT_FALSE(c.IsOfClass(vxEntity::Type));
    EXPECT_STREQ(c.ClassName(), "vxTestC");
    EXPECT_STREQ(c.SuperClassName(), "vxTestB");
}

TEST_F(ClassTest, FindsRecordsByExactNameAndByNumber) {
    EXPECT_EQ(vxClassRecord::FindByName("vxTestC"), &vxTestC::Type);
    EXPECT_EQ(vxClassRecord::FindByName("vxtestc"), nullptr);
    // A prefix of several real names must not match.
    EXPECT_EQ(vxClassRecord::FindByName("vxTest"), nullptr);
    EXPECT_EQ(vxClassRecord::FindByName("zzz"), nullptr);
    for (int i = 0; i < vxClass::GetNumTypes(); i++) {
        ASSERT_NE(vxClassRecord::FindByNumber(i), nullptr);
        EXPECT_EQ(vxClassRecord::FindByNumber(i)->typeNum, i);
        // Number to record to name must lead back to the same record, which also shows that no two
        // numbered classes share a name.
        EXPECT_EQ(vxClassRecord::FindByName(vxClassRecord::FindByNumber(i)->classname), vxClassRecord::FindByNumber(i));
    }
    // Valid numbers run from 0 to GetNumTypes() - 1; the neighbours on both sides give null.
    EXPECT_EQ(vxClassRecord::FindByNumber(vxClass::GetNumTypes()), nullptr);
    EXPECT_EQ(vxClassRecord::FindByNumber(-1), nullptr);
}

TEST_F(ClassTest, EventMapsAreSharedOrOwnAndTheNearestClassWins) {
    // B and Y declare no events, so they point at A's map. C declares one and owns its map, which
    // freeEventMap records.
    EXPECT_EQ(vxTestB::Type.eventMap, vxTestA::Type.eventMap);
    EXPECT_FALSE(vxTestB::Type.freeEventMap);
    EXPECT_EQ(vxTestY::Type.eventMap, vxTestA::Type.eventMap);
    EXPECT_NE(vxTestC::Type.eventMap, vxTestA::Type.eventMap);
    EXPECT_TRUE(vxTestC::Type.freeEventMap);

    vxTestB b;
    vxTestC c;
    vxTestX x;
    testClassLog.clear();
    EXPECT_TRUE(b.ProcessEventNow1(&EV_TestPing, 1));
    EXPECT_TRUE(c.ProcessEventNow1(&EV_TestPing, 2));
    EXPECT_TRUE(c.ProcessEventNow1(&EV_TestName, "c"));
    EXPECT_TRUE(x.ProcessEventNow(&EV_TestOther));
    EXPECT_TRUE(x.ProcessEventNow1(&EV_TestPing, 3));
    // EV_TestOther is declared by X, which is not a base of C, so the call returns false and adds
    // nothing to the log.
    EXPECT_FALSE(c.ProcessEventNow(&EV_TestOther));
    EXPECT_EQ(testClassLog, "A ping 1;C ping 2;A name c;X other;A ping 3;");
    // Neither C, B nor A declares EV_Remove, so the answer comes from the root's events.
    EXPECT_TRUE(c.RespondsTo(EV_Remove));
    EXPECT_FALSE(b.RespondsTo(EV_TestOther));
}

TEST_F(ClassTest, ListClassesPrintsTheGoldenTable) {
    vxClass::ListClassesCommand(vxCmdArgs());
    // Opened as binary so that the text is compared byte for byte, line ends included.
    std::ifstream golden(VX_TEST_DATA "/game/listClasses.txt", std::ios::binary);
    ASSERT_TRUE(golden.good());
    std::stringstream text;
    text << golden.rdbuf();
    EXPECT_EQ(game.printed, text.str());
}

TEST_F(ClassTest, TrackedMemoryCountsEveryObjectAndAlignsIt) {
    int bytes = vxClass::GetTrackedBytes();
    int objects = vxClass::GetTrackedObjects();
    void* block = vxClass::TrackedNew(100);
    // A block counts for 16 bytes more than was asked: 100 + 16 = 116.
    EXPECT_EQ(vxClass::GetTrackedBytes(), bytes + 116);
    EXPECT_EQ(vxClass::GetTrackedObjects(), objects + 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    vxClass::TrackedDelete(block);
    // Deleting null must leave both counts as they are, which the two checks below confirm.
    vxClass::TrackedDelete(nullptr);
    EXPECT_EQ(vxClass::GetTrackedBytes(), bytes);
    EXPECT_EQ(vxClass::GetTrackedObjects(), objects);

    vxClass* obj = vxClass::CreateByName("vxTestC");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetType(), &vxTestC::Type);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(obj) % 16, 0u);
    // Runs while obj is still alive, so the line reports one object more than at the start.
    vxClass::GameMemoryCommand(vxCmdArgs());
    EXPECT_EQ(game.printed, "Class memory status: " + std::to_string(vxClass::GetTrackedBytes()) +
                                " bytes allocated in " + std::to_string(objects + 1) + " objects\n");
    delete obj;
    EXPECT_EQ(vxClass::GetTrackedObjects(), objects);
}

TEST_F(ClassTest, SpawnChainRunsEachDeclaredSpawnOnceRootFirst) {
    vxTestC c;
    vxTestB b;
    testClassLog.clear();
    c.RunSpawn();
    b.RunSpawn();
    // B has no Spawn of its own and inherits A's, which must not run a second time. So C logs A
    // then C, and B logs A once.
    EXPECT_EQ(testClassLog, "spawn A;spawn C;spawn A;");
}

TEST_F(ClassTest, CreatingByNameRefusesAbstractAndUnknownClasses) {
    EXPECT_EQ(ErrorOf([] { vxClass::CreateByName("vxTestAbstract"); }),
              "Cannot instanciate abstract class vxTestAbstract.");
    // The root is abstract too, and gives the same error.
    EXPECT_EQ(ErrorOf([] { vxClass::CreateByName("vxClass"); }), "Cannot instanciate abstract class vxClass.");
    // An unknown name is no error: the caller gets null and has to check for it.
    EXPECT_EQ(vxClass::CreateByName("vxNoSuchClass"), nullptr);
}

TEST_F(ClassTest, StartingAgainKeepsOrRepeatsTheNumbers) {
    // The classes are already running here, so this call just prints its two lines.
    vxClass::InitClasses();
    EXPECT_EQ(game.printed, "Initializing class hierarchy\n...already initialized\n");
    // Keeps the lastChild of each number, to compare the tree's shape after a restart.
    std::vector<int> numbers;
    for (int i = 0; i < vxClass::GetNumTypes(); i++) {
        numbers.push_back(vxClassRecord::FindByNumber(i)->lastChild);
    }
    const vxClassRecord* third = vxClassRecord::FindByNumber(3);
    vxClass::ShutdownClasses();
    // Shutdown clears the map and the number in the record itself, which lives on as a static
    // object.
    EXPECT_EQ(vxTestC::Type.eventMap, nullptr);
    EXPECT_EQ(vxTestC::Type.typeNum, 0);
    game.printed.clear();
    vxClass::InitClasses();
    EXPECT_EQ(vxClassRecord::FindByNumber(3), third);
    for (int i = 0; i < vxClass::GetNumTypes(); i++) {
        EXPECT_EQ(vxClassRecord::FindByNumber(i)->lastChild, numbers[i]);
    }
    // Each start reports the event maps it made, not a sum over every start of the process.
    const std::string firstStart = game.printed;
    vxClass::ShutdownClasses();
    game.printed.clear();
    vxClass::InitClasses();
    // Makes sure the line about event callbacks is there at all, so the comparison below covers
    // it.
    EXPECT_NE(firstStart.find(" bytes for event callbacks"), std::string::npos) << firstStart;
    EXPECT_EQ(game.printed, firstStart);
}

TEST_F(ClassTest, RecordsLinkToTheirSuperClassWhateverTheOrderOfConstruction) {
    // Records built by hand must join while the classes are stopped; InitClasses then numbers
    // them.
    vxClass::ShutdownClasses();
    {
        vxClassRecord child("vxOrderChild", "vxOrderParent", nullptr, nullptr, &vxClass::Spawn, &vxClass::Save,
                            &vxClass::Restore);
        vxClassRecord parent("vxOrderParent", "vxClass", nullptr, nullptr, &vxClass::Spawn, &vxClass::Save,
                             &vxClass::Restore);
        vxClassRecord orphan("vxOrderOrphan", "vxNoSuchClass", nullptr, nullptr, &vxClass::Spawn, &vxClass::Save,
                             &vxClass::Restore);
        // The child was built first, with no parent to find. The parent's constructor has to link
        // it afterwards.
        EXPECT_EQ(child.super, &parent);
        EXPECT_EQ(parent.super, &vxClass::Type);
        // A missing super class leaves the link null. The orphan can still be found by name but is
        // no kind of vxClass.
        EXPECT_EQ(orphan.super, nullptr);
        vxClass::InitClasses();
        EXPECT_TRUE(child.IsType(parent));
        EXPECT_TRUE(child.IsType(vxClass::Type));
        EXPECT_FALSE(orphan.IsType(vxClass::Type));
        EXPECT_EQ(vxClassRecord::FindByName("vxOrderOrphan"), &orphan);
        // The three records are locals that die at the closing brace, so the classes must stop
        // before that.
        vxClass::ShutdownClasses();
    }
    vxClass::InitClasses();
    // A destroyed record must have left the lookup, or the search would reach dead stack memory.
    EXPECT_EQ(vxClassRecord::FindByName("vxOrderChild"), nullptr);
}

}  // namespace
