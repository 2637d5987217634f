// The event queue in save games: the stored bytes, a round trip, and damaged or short data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Posts events to a test object, writes the object table and the queue to memory as a save game
// does, and checks the stored bytes or what a restore makes of them. The handlers turn their
// arguments into text lines in a global list, so events run from the original queue and from a
// restored one compare as strings. Save and Restore both deal with the object table before the
// queue, because a stored event names its object by an index into it. The tests empty the queue
// before they restore, so old events do not mix with the restored ones.
const vxEventDef EV_SaveAll("saveAll", "dfvseEt");
const vxEventDef EV_SaveNone("saveNone");

std::vector<std::string> handled;

class vxSaveTest : public vxClass {
public:
    CLASS_PROTOTYPE(vxSaveTest);
    void Event_All(int d, float f, const float* v, const char* s, vxEntity* e, vxEntity* E, const vxTraceResult* t) {
        char text[512];
        snprintf(text, sizeof(text), "%d %g %g,%g,%g '%s' %s %s", d, f, v[0], v[1], v[2], s, e ? e->Name() : "-",
                 E ? E->Name() : "-");
        std::string line = text;
        if (t) {
            snprintf(text, sizeof(text), " trace %g %g,%g,%g %g %d %d %g,%g,%g %g %d %d %d %d %s", t->fraction,
                     t->endpos.x, t->endpos.y, t->endpos.z, t->endAxis[1].y, t->c.type, t->c.contents, t->c.point.x,
                     t->c.normal.y, t->c.normal.z, t->c.dist, t->c.modelFeature, t->c.trmFeature, t->c.id,
                     t->c.entityNum, t->c.material ? gameLocal->MaterialName(t->c.material) : "none");
            line += text;
        }
        handled.push_back(line);
    }
    void Event_None() { handled.push_back("none"); }
};

CLASS_DECLARATION(vxClass, vxSaveTest)
EVENT(EV_SaveAll, vxSaveTest::Event_All)
EVENT(EV_SaveNone, vxSaveTest::Event_None)
END_CLASS

std::vector<unsigned char> ReadHex(const char* path) {
    // A file that cannot be opened gives an empty list, which the golden test asserts against.
    std::ifstream in(path);
    std::vector<unsigned char> bytes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) {
            bytes.push_back(static_cast<unsigned char>(std::stoi(word, nullptr, 16)));
        }
    }
    return bytes;
}

class EventSaveTest : public GameSystemTest {
protected:
    EventSaveTest() {
        handled.clear();
        // The stored times depend on the clock, so the golden bytes need a fixed start.
        game.time = 1000;
        target = game.Spawn(3, 2, "target");
    }

    // One event of every letter, one without arguments, one with its entity and trace missing.
    void PostEveryLetter(vxSaveTest& obj) {
        vxTraceResult tr = {};
        tr.fraction = 0.5f;
        tr.endpos.Set(1, 2, 3);
        tr.endAxis = vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
        tr.c.type = ContactTraceVertex;
        tr.c.point.Set(4, 5, 6);
        tr.c.normal.Set(0, 0, 1);
        tr.c.dist = 6;
        tr.c.contents = 1;
        tr.c.material = game.Material("mat");
        tr.c.modelFeature = 7;
        tr.c.trmFeature = 8;
        tr.c.entityNum = 3;
        tr.c.id = 9;
        vxVec3 v(1.5f, -2, 0.25f);
        vxEventArg E(target);
        E.type = D_EVENT_ENTITY_NULL;
        vxEventArg none(0);
        const vxEventArg* all[] = {new vxEventArg(-2),   new vxEventArg(1.5f),   new vxEventArg(v),
                                   new vxEventArg("hi"), new vxEventArg(target), &E,
                                   new vxEventArg(&tr)};
        // Due at 1005. The next two posts share 1010, so their order also tests a tie.
        ASSERT_TRUE(obj.PostEventArgs(&EV_SaveAll, 5, 7, all));
        ASSERT_TRUE(obj.PostEventAfterMs(&EV_SaveNone, 10));
        const vxEventArg* missing[] = {all[0], all[1], all[2], new vxEventArg(""), &none, &E, &none};
        ASSERT_TRUE(obj.PostEventArgs(&EV_SaveAll, 10, 7, missing));
        // The queue holds its own values, so the arguments can go while the events still wait. E
        // and none live on the stack, and the three arguments shared by both sets are freed here,
        // which leaves only missing[3] to delete below.
        for (const vxEventArg* a : all) {
            if (a != &E) {
                delete a;
            }
        }
        delete missing[3];
    }

    // The object table and the queue as a save game writes them.
    std::vector<unsigned char> Save(vxClass& obj, int* queueStart = nullptr) {
        std::vector<char> buffer(1 << 16);
        vxFile_Memory file("save", buffer.data(), static_cast<int>(buffer.size()));
        vxSaveGame savefile(&file);
        savefile.AddObject(&obj);
        savefile.WriteObjectTable();
        // Marks where the table ends and the queue begins, for tests that compare or patch the
        // queue's bytes.
        if (queueStart) {
            *queueStart = file.Tell();
        }
        vxEvent::Save(&savefile);
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + file.Tell());
    }

    // Restores a table and queue; the error raised, "" when none.
    std::string Restore(const std::vector<unsigned char>& bytes) {
        vxFile_Memory file("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        vxRestoreGame savefile(&file);
        restored = nullptr;
        std::string error = ErrorOf([&] {
            savefile.CreateObjects();
            vxEvent::Restore(&savefile);
        });
        // The new object is reached here through its event. It belongs to the test, which deletes
        // it after use. After an error, or with an empty queue, restored stays null.
        if (error.empty() && vxEvent::FirstQueued()) {
            restored = vxEvent::FirstQueued()->GetObject();
        }
        return error;
    }

    void RunAll() {
        // 100 ms is past the delays of 5 and 10 that PostEveryLetter uses.
        game.time += 100;
        vxEvent::ServiceEvents();
    }

    vxEntity* target;
    vxClass* restored = nullptr;
};

TEST_F(EventSaveTest, WritesTheGoldenBytes) {
    vxSaveTest obj;
    PostEveryLetter(obj);
    int start;
    std::vector<unsigned char> bytes = Save(obj, &start);
    std::vector<unsigned char> golden = ReadHex(VX_TEST_DATA "/game/eventQueue.hex");
    ASSERT_FALSE(golden.empty());
    // Only the queue's part is compared; the object table before start is left out.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + start, bytes.end()), golden);
}

TEST_F(EventSaveTest, RestoresTheSameEventsTimesOrderAndValues) {
    vxSaveTest obj;
    PostEveryLetter(obj);
    std::vector<unsigned char> bytes = Save(obj);
    // Runs the original events to get the expected lines, and leaves the queue empty for the
    // restore.
    RunAll();
    std::vector<std::string> original = handled;
    ASSERT_EQ(original.size(), 3u);
    // A restored trace names no entity.
    original[0].replace(original[0].rfind(" 3 mat"), 6, " 4095 mat");

    game.time = 1000;
    handled.clear();
    ASSERT_EQ(Restore(bytes), "");
    ASSERT_EQ(vxEvent::NumQueued(), 3);
    const vxEvent* ev = vxEvent::FirstQueued();
    EXPECT_EQ(ev->GetTime(), 1005);
    EXPECT_EQ(ev->GetDef(), &EV_SaveAll);
    // EV_SaveNone was posted before the third event for the same 1010, so it must stay in front of
    // it.
    EXPECT_EQ(ev->NextQueued()->GetDef(), &EV_SaveNone);
    EXPECT_EQ(ev->NextQueued()->NextQueued()->GetTime(), 1010);
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(restored, &obj);
    RunAll();
    EXPECT_EQ(handled, original);
    delete restored;
}

// A restored queue takes new posts where the queue they were saved from would have: saved again,
// both give the same bytes.
TEST_F(EventSaveTest, ARestoredQueueTakesNewPostsInTheSamePlaces) {
    auto postMany = [](vxClass& obj, int first, int count) {
        for (int i = first; i < first + count; i++) {
            // Delays are multiples of 10 from 0 to 490: for i = 14, 518 % 500 is 18, and the
            // integer division makes it 10. With 50 possible times, 300 posts must tie often.
            ASSERT_TRUE(obj.PostEventAfterMs(&EV_SaveNone, (i * 37) % 500 / 10 * 10));
        }
    };
    vxSaveTest obj;
    postMany(obj, 0, 300);
    const std::vector<unsigned char> saved = Save(obj);
    postMany(obj, 300, 200);
    const std::vector<unsigned char> grown = Save(obj);
    obj.CancelEvents();

    ASSERT_EQ(Restore(saved), "");
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(vxEvent::NumQueued(), 300);
    postMany(*restored, 300, 200);
    // Objects are stored by table index and not by address, so the new object can give the same
    // bytes as the old one.
    EXPECT_EQ(Save(*restored), grown);
    delete restored;
}

// Damaged saves end with an error; nothing half-made stays in the queue.
TEST_F(EventSaveTest, DamagedOrShortDataEndsTheLoadWithAnError) {
    vxSaveTest obj;
    PostEveryLetter(obj);
    int start;
    const std::vector<unsigned char> good = Save(obj, &start);
    vxEvent::ClearEventList();

    // Every proper prefix, from empty to one byte short, must fail.
    for (size_t length = 0; length < good.size(); length++) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + length);
        ASSERT_NE(Restore(cut), "") << length;
        ASSERT_EQ(vxEvent::NumQueued(), 0) << length;
        // Events taken from the pool before the data ran out must be back in it.
        ASSERT_EQ(vxEvent::NumFree(), MAX_EVENTS);
    }

    // Offsets into the first event: count, time, name length, "saveAll", class length, class.
    const size_t name = start + 8;
    const size_t classname = name + 4 + 7;
    const size_t object = classname + 4 + 10;
    const size_t argsize = object + 4;
    // Overwrites bytes in a copy without changing its length, so the offsets above still hold.
    auto patched = [&](size_t at, std::vector<unsigned char> with) {
        std::vector<unsigned char> bytes = good;
        std::copy(with.begin(), with.end(), bytes.begin() + at);
        return bytes;
    };
    struct Case {
        std::vector<unsigned char> bytes;
        const char* error;
    };
    // The stored size is 393, or 0x189, with its low byte first, so writing 0x10 over that byte
    // gives 0x110, or 272. The table has one object, so index 2 is out of range. The last case
    // sets the event count to 0x1001, or 4097, while data for three follows.
    const Case cases[] = {
        {patched(name + 4, {'X'}), "vxEvent::Restore: unknown event 'XaveAll'"},
        {patched(classname + 4, {'X'}), "vxEvent::Restore: unknown class 'XxSaveTest' on event 'saveAll'"},
        {patched(argsize, {0x10}),
         "vxEvent::Restore: arg size (393) doesn't match saved arg size(272) on event 'saveAll'"},
        {patched(object, {2}), "vxRestoreGame::ReadObject: invalid object index"},
        {patched(object, {0xff, 0xff, 0xff, 0xff}), "vxRestoreGame::ReadObject: invalid object index"},
        {patched(name, {0xff, 0xff, 0xff, 0xff}), "vxRestoreGame::ReadString: invalid length"},
        {patched(name, {0xff, 0xff, 0xff, 0x7f}), "vxRestoreGame::ReadString: invalid length"},
        {patched(0, {0xff, 0xff, 0xff, 0x7f}), "vxRestoreGame::CreateObjects: invalid object count 2147483647"},
        {patched(start, {0x01, 0x10, 0, 0}), "vxRestoreGame: the save game ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Restore(c.bytes), c.error);
        // The last case holds three good events ahead of the point where the data ends, and none
        // of them may stay queued.
        EXPECT_EQ(vxEvent::NumQueued(), 0);
    }
}

TEST_F(EventSaveTest, AnEventWithoutItsObjectIsDroppedWithAWarning) {
    vxSaveTest obj;
    PostEveryLetter(obj);
    int start;
    std::vector<unsigned char> bytes = Save(obj, &start);
    vxEvent::ClearEventList();
    const size_t object = start + 8 + 4 + 7 + 4 + 10;  // the first event's object index
    // Index 0 stands for no object, which drops the event but does not end the load.
    std::fill(bytes.begin() + object, bytes.begin() + object + 4, 0);
    ASSERT_EQ(Restore(bytes), "");
    EXPECT_EQ(vxEvent::NumQueued(), 2);
    // The dropped event must be back in the pool.
    EXPECT_EQ(vxEvent::NumQueued() + vxEvent::NumFree(), MAX_EVENTS);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxEvent::Restore: event 'saveAll' has no object and is dropped");
    delete restored;
}

TEST_F(EventSaveTest, AStoredMaterialNameIsTerminated) {
    vxSaveTest obj;
    PostEveryLetter(obj);
    std::vector<unsigned char> bytes = Save(obj);
    vxEvent::ClearEventList();
    // The material name is the last 128 bytes of the first event.
    std::string mat = "mat";
    auto at = std::search(bytes.begin(), bytes.end(), mat.begin(), mat.end());
    ASSERT_NE(at, bytes.end());
    // Fills the whole field and leaves no terminator, so the restored name has to be ended after
    // 127 characters.
    std::fill(at, at + 128, 'm');
    ASSERT_EQ(Restore(bytes), "");
    RunAll();
    ASSERT_FALSE(handled.empty());
    EXPECT_NE(handled[0].find(" " + std::string(127, 'm')), std::string::npos);
    EXPECT_EQ(handled[0].find(std::string(128, 'm')), std::string::npos);
    delete restored;
}

}  // namespace
