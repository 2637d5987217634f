// The event queue: order against a model, ties and re-posts, cancelling, the pool and
// per-frame limits, and what arguments look like when their event runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Drives the event queue through a small test class whose handlers append to a global list, so a
// test can compare what ran, in which order and at which clock time, with what it expected. A test
// posts events on its objects, Frame moves the fake clock by 16 ms and services the queue, and the
// handlers write to runs or argsSeen. The fixture constructor empties runs and puts the clock at
// 1000. Two tests keep a sorted vector beside the queue as a model and apply the same posts,
// cancels and frames to both.
const vxEventDef EV_QueueMark("queueMark", "d");
const vxEventDef EV_QueueMark2("queueMark2", "d");
const vxEventDef EV_QueueRepost("queueRepost", "d");
// The letters follow the parameters of Event_Args. An 'e' accepts the integer 0 for no entity, an
// 'E' refuses it.
const vxEventDef EV_QueueArgs("queueArgs", "eEstv");
const vxEventDef EV_QueueRestart("queueRestart");

struct EventRun {
    const vxClass* object;
    const vxEventDef* event;
    int value;
    int time;
    bool operator==(const EventRun& o) const {
        return object == o.object && event == o.event && value == o.value && time == o.time;
    }
};

std::vector<EventRun> runs;

// The string, trace and vector are copied, so the checks do not depend on the handler's pointers
// after it returns. traceAddress keeps the pointer value for the alignment and identity checks.
struct ArgsSeen {
    const vxEntity* e;
    const vxEntity* E;
    std::string s;
    bool traceGiven;
    vxTraceResult trace;
    uintptr_t traceAddress;
    float v[3];
};
ArgsSeen argsSeen;

class vxQueueTest : public vxClass {
public:
    CLASS_PROTOTYPE(vxQueueTest);
    int reposts = 0;  // how many more times Event_Repost posts itself

    void Event_Mark(int value) { runs.push_back({this, &EV_QueueMark, value, gameLocal->time}); }
    void Event_Mark2(int value) { runs.push_back({this, &EV_QueueMark2, value, gameLocal->time}); }
    void Event_Repost(int value) {
        runs.push_back({this, &EV_QueueRepost, value, gameLocal->time});
        // The count drops after the test, so reposts = 2 and a first value of 10 give runs 10, 11
        // and 12, and the default 0 posts nothing.
        if (reposts-- > 0) {
            PostEventAfterMs1(&EV_QueueRepost, 0, value + 1);
        }
    }
    // What a map restart inside a handler does: the queue starts again.
    void Event_Restart() {
        // Clearing comes first, since the other order would throw away the new post with the rest.
        vxEvent::ClearEventList();
        PostEventAfterMs1(&EV_QueueMark, 100, 1);
    }
    void Event_Args(vxEntity* e, vxEntity* E, const char* s, const vxTraceResult* t, const float* v) {
        argsSeen.e = e;
        argsSeen.E = E;
        argsSeen.s = s;
        argsSeen.traceGiven = t != nullptr;
        if (t) {
            argsSeen.trace = *t;
            argsSeen.traceAddress = reinterpret_cast<uintptr_t>(t);
        }
        std::copy(v, v + 3, argsSeen.v);
    }
};

CLASS_DECLARATION(vxClass, vxQueueTest)
EVENT(EV_QueueMark, vxQueueTest::Event_Mark)
EVENT(EV_QueueMark2, vxQueueTest::Event_Mark2)
EVENT(EV_QueueRepost, vxQueueTest::Event_Repost)
EVENT(EV_QueueArgs, vxQueueTest::Event_Args)
EVENT(EV_QueueRestart, vxQueueTest::Event_Restart)
END_CLASS

class EventQueueTest : public GameSystemTest {
protected:
    EventQueueTest() {
        runs.clear();
        game.time = 1000;
    }
    // The clock moves before the queue is serviced, so an event posted with a delay of 16 is due
    // exactly in the next Frame.
    void Frame() {
        game.time += 16;
        vxEvent::ServiceEvents();
    }
};

// Random posts, cancels and frames against a list kept in the rules' order.
TEST_F(EventQueueTest, RunsEventsInTheOrderOfAModel) {
    vxQueueTest objects[3];
    struct Pending {
        int time;
        EventRun run;
    };
    std::vector<Pending> model;
    std::vector<EventRun> expected;
    std::mt19937 random(12345);
    for (int step = 0; step < 3000; step++) {
        int choice = static_cast<int>(random() % 10);
        vxQueueTest& obj = objects[random() % 3];
        if (choice < 7) {
            const vxEventDef* ev = random() % 2 ? &EV_QueueMark : &EV_QueueMark2;
            // Delays run from -10 to 49, from already overdue to about three frames ahead. The
            // cast comes before the subtraction, because the generator's unsigned result would
            // wrap below zero.
            int delay = static_cast<int>(random() % 60) - 10;
            ASSERT_TRUE(obj.PostEventAfterMs1(ev, delay, step));
            int due = game.time + delay;
            // Finding the first later time puts a new entry behind those with an equal one: with
            // 1010, 1016, 1016 and 1020 pending, a post due at 1016 goes in before 1020.
            auto at = std::find_if(model.begin(), model.end(), [due](const Pending& p) { return p.time > due; });
            model.insert(at, {due, {&obj, ev, step, 0}});
        } else if (choice < 8) {
            const vxEventDef* ev = random() % 2 ? &EV_QueueMark : nullptr;
            obj.CancelEvents(ev);
            model.erase(
                std::remove_if(model.begin(), model.end(),
                               [&](const Pending& p) { return p.run.object == &obj && (!ev || p.run.event == ev); }),
                model.end());
        } else {
            Frame();
            while (!model.empty() && model.front().time <= game.time) {
                EventRun run = model.front().run;
                run.time = game.time;
                expected.push_back(run);
                model.erase(model.begin());
            }
            ASSERT_EQ(runs.size(), expected.size()) << "step " << step;
        }
        ASSERT_EQ(vxEvent::NumQueued(), static_cast<int>(model.size()));
        // An event is either queued or free, so a sum below the pool size means one was lost and a
        // sum above it means one was counted twice.
        ASSERT_EQ(vxEvent::NumQueued() + vxEvent::NumFree(), MAX_EVENTS);
    }
    EXPECT_TRUE(runs == expected);
    EXPECT_GT(runs.size(), 1000u);
}

// A long queue with many ties, far posts and cancels in its middle: the queue's own walk keeps
// the model's order throughout.
TEST_F(EventQueueTest, ALongQueueKeepsTheOrderOfAModel) {
    vxQueueTest objects[8];
    struct Pending {
        int time;
        const vxClass* object;
        int value;
    };
    std::vector<Pending> model;
    size_t longest = 0;
    std::mt19937 random(777);
    for (int step = 0; step < 6000; step++) {
        const int choice = static_cast<int>(random() % 40);
        vxQueueTest& obj = objects[random() % 8];
        // Most steps post and few run a frame, so the queue grows long. At 3000 entries a step
        // runs a frame instead, which also keeps the single service at the end of the test below
        // the 4097 events that raise the overflow error.
        if (choice < 37 && model.size() < 3000) {
            // Coarse delays make ties common.
            const int delay = static_cast<int>(random() % 2) ? static_cast<int>(random() % 40) * 50
                                                             : static_cast<int>(random() % 3000) - 20;
            ASSERT_TRUE(obj.PostEventAfterMs1(&EV_QueueMark, delay, step));
            const int due = game.time + delay;
            auto at = std::find_if(model.begin(), model.end(), [due](const Pending& p) { return p.time > due; });
            model.insert(at, {due, &obj, step});
        } else if (choice == 37 && random() % 4 == 0) {
            obj.CancelEvents(&EV_QueueMark);
            model.erase(std::remove_if(model.begin(), model.end(), [&](const Pending& p) { return p.object == &obj; }),
                        model.end());
        } else {
            Frame();
            while (!model.empty() && model.front().time <= game.time) {
                model.erase(model.begin());
            }
        }
        if (step % 500 == 0 || step == 5999) {
            std::vector<int> walked;
            for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
                walked.push_back(ev->GetTime());
                // Stops a queue longer than the model before the next line would index past the
                // model's end.
                ASSERT_LT(walked.size(), model.size() + 1) << "step " << step;
                const Pending& p = model[walked.size() - 1];
                ASSERT_EQ(ev->GetTime(), p.time) << "step " << step;
                ASSERT_EQ(ev->GetObject(), p.object) << "step " << step;
            }
            ASSERT_EQ(walked.size(), model.size()) << "step " << step;
        }
        longest = std::max(longest, model.size());
    }
    // What runs comes out in the model's order too.
    runs.clear();
    std::vector<int> expected;
    for (const Pending& p : model) {
        expected.push_back(p.value);
    }
    // The longest delay posted is 2979 ms, so 4000 ms makes the whole queue due in one service.
    game.time += 4000;
    vxEvent::ServiceEvents();
    std::vector<int> ran;
    for (const EventRun& run : runs) {
        ran.push_back(run.value);
    }
    EXPECT_EQ(ran, expected);
    EXPECT_GT(longest, 500u);
}

// From 1000 the posts are due at 1016, 1016, 1017 and 984, and the first frame runs at 1016. The
// event with value 10 re-posts 11 for 1016, behind the waiting 20, and 11 then re-posts 12, hence
// 5, 10, 20, 11, 12.
TEST_F(EventQueueTest, TiesRunInPostingOrderAndDelayZeroRepostsRunInTheSameFrame) {
    vxQueueTest a;
    vxQueueTest b;
    a.reposts = 2;
    a.PostEventAfterMs1(&EV_QueueRepost, 16, 10);
    b.PostEventAfterMs1(&EV_QueueMark, 16, 20);
    b.PostEventAfterMs1(&EV_QueueMark, 17, 30);
    a.PostEventAfterMs1(&EV_QueueMark, -16, 5);
    Frame();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].value, 5);   // due in the past: first
    EXPECT_EQ(runs[1].value, 10);  // due exactly now
    EXPECT_EQ(runs[2].value, 20);  // posted later for the same time
    EXPECT_EQ(runs[3].value, 11);  // re-posted for now: after those already due
    EXPECT_EQ(runs[4].value, 12);
    EXPECT_EQ(vxEvent::NumQueued(), 1);  // the one due 1 ms later waits
    Frame();
    EXPECT_EQ(runs.back().value, 30);
}

TEST_F(EventQueueTest, CancellingRemovesOnlyThatObjectsEvents) {
    vxQueueTest a;
    vxQueueTest b;
    a.PostEventAfterMs1(&EV_QueueMark, 0, 1);
    a.PostEventAfterMs1(&EV_QueueMark2, 0, 2);
    b.PostEventAfterMs1(&EV_QueueMark, 0, 3);
    a.CancelEvents(&EV_QueueMark);
    EXPECT_EQ(vxEvent::NumQueued(), 2);
    a.CancelEvents();
    EXPECT_EQ(vxEvent::NumQueued(), 1);
    {
        // The object dies before the frame, and its destruction must take its event out of the
        // queue, which would otherwise call a handler on a dead object.
        vxQueueTest dying;
        dying.PostEventAfterMs1(&EV_QueueMark, 0, 4);
    }
    Frame();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].object, &b);
}

TEST_F(EventQueueTest, AHandlerThatClearsTheQueueKeepsWhatItPostsAfterwards) {
    vxQueueTest obj;
    obj.PostEventAfterMs(&EV_QueueRestart, 0);
    obj.PostEventAfterMs1(&EV_QueueMark, 0, 2);
    Frame();
    EXPECT_TRUE(runs.empty());
    ASSERT_EQ(vxEvent::NumQueued(), 1);
    // The clear happens while an event is being run, so that event must go back to the pool once,
    // neither lost nor freed twice.
    EXPECT_EQ(vxEvent::NumQueued() + vxEvent::NumFree(), MAX_EVENTS);
    // The handler ran at 1016 and posted for 1116. This puts the clock at 1116 and Frame takes it
    // to 1132, past the due time.
    game.time += 100;
    Frame();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].value, 1);
}

TEST_F(EventQueueTest, TheFourThousandNinetySeventhEventOfAFrameIsAnOverflow) {
    vxQueueTest looping;
    looping.reposts = 1 << 30;
    looping.PostEventAfterMs1(&EV_QueueRepost, 0, 0);
    EXPECT_EQ(ErrorOf([this] { Frame(); }), "Event overflow.  Possible infinite loop in script.");
    // The handler of the event that raises the error has already run, so it is among the 4097 and
    // its own re-post is queued.
    EXPECT_EQ(runs.size(), 4097u);
    EXPECT_EQ(vxEvent::NumQueued(), 1);  // the next re-post stays queued
}

TEST_F(EventQueueTest, APostBeyondThePoolIsAnErrorAndBadArgumentsLoseNoEvent) {
    vxQueueTest obj;
    EXPECT_EQ(ErrorOf([&] { obj.PostEventAfterMs(&EV_QueueMark, 0); }),
              "vxEvent::Alloc : Wrong number of args for 'queueMark' event.");
    EXPECT_EQ(ErrorOf([&] { obj.PostEventAfterMs1(&EV_QueueMark, 0, 1.5f); }),
              "vxEvent::Alloc : Wrong type passed in for arg # 0 on 'queueMark' event.");
    EXPECT_EQ(ErrorOf([&] { obj.ProcessEventNow1(&EV_QueueMark, "text"); }),
              "vxEvent::CopyArgs : Wrong type passed in for arg # 0 on 'queueMark' event.");
    EXPECT_EQ(ErrorOf([&] { obj.ProcessEventNow2(&EV_QueueMark, 1, 2); }),
              "vxEvent::CopyArgs : Wrong number of args for 'queueMark' event.");
    // A type that is no letter matches none, though its low byte be the format's letter.
    for (int type : {D_EVENT_INTEGER + 256, D_EVENT_INTEGER - 256, 0}) {
        SCOPED_TRACE(type);
        // Built as a valid integer argument and then given a foreign type. Adding or taking 256
        // leaves the low byte as it was, so a comparison of that byte alone would accept it.
        vxEventArg aliased(1);
        aliased.type = type;
        const vxEventArg* args[] = {&aliased};
        EXPECT_EQ(ErrorOf([&] { obj.ProcessEventNow1(&EV_QueueMark, aliased); }),
                  "vxEvent::CopyArgs : Wrong type passed in for arg # 0 on 'queueMark' event.");
        EXPECT_EQ(ErrorOf([&] { obj.ProcessEventVarArgs(&EV_QueueMark, 1, args); }),
                  "vxEvent::CopyArgs : Wrong type passed in for arg # 0 on 'queueMark' event.");
        EXPECT_EQ(ErrorOf([&] { obj.PostEventAfterMs1(&EV_QueueMark, 0, aliased); }),
                  "vxEvent::Alloc : Wrong type passed in for arg # 0 on 'queueMark' event.");
    }
    // A refused post must give back any event it took, or the pool would come out short here.
    EXPECT_EQ(vxEvent::NumFree(), MAX_EVENTS);
    for (int i = 0; i < MAX_EVENTS; i++) {
        ASSERT_TRUE(obj.PostEventAfterMs1(&EV_QueueMark, i, i));
    }
    EXPECT_EQ(ErrorOf([&] { obj.PostEventAfterMs1(&EV_QueueMark, 0, 0); }), "vxEvent::Alloc : No more free events");
    EXPECT_EQ(vxEvent::NumQueued(), MAX_EVENTS);
}

TEST_F(EventQueueTest, UnhandledEventsAndAStoppedSystemQueueNothing) {
    vxQueueTest obj;
    vxEntity ent;
    EXPECT_FALSE(ent.PostEventAfterMs1(&EV_QueueMark, 0, 1));
    EXPECT_FALSE(ent.ProcessEventNow1(&EV_QueueMark, 1));
    EXPECT_EQ(vxEvent::NumQueued(), 0);
    vxEvent::Shutdown();
    // The object does handle this event, so false comes from the stopped system and not from a
    // missing handler.
    EXPECT_FALSE(obj.PostEventAfterMs1(&EV_QueueMark, 0, 1));
    EXPECT_TRUE(obj.ProcessEventNow1(&EV_QueueMark, 7));  // immediate calls need no queue
    EXPECT_EQ(runs.size(), 1u);
    // The object and the entity are destroyed after this line, and the system is running again by
    // then.
    vxEvent::Init();
}

TEST_F(EventQueueTest, ArgumentsArriveAsValuesAndLiveEntities) {
    vxQueueTest obj;
    vxEntity* kept = game.Spawn(5, 1, "kept");
    vxEntity* replaced = game.Spawn(6, 1, "replaced");
    const vxMaterial* stone = game.Material("textures/stone");
    vxTraceResult tr = {};
    tr.fraction = 0.25f;
    tr.endpos.Set(1, 2, 3);
    tr.endAxis = vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    tr.c.type = ContactEdgeEdge;
    tr.c.dist = 8.5f;
    tr.c.contents = 17;
    tr.c.material = stone;
    tr.c.entityNum = 6;
    tr.c.id = 9;
    std::string longText(200, 'x');
    vxVec3 v(4, 5, 6);
    vxEventArg e(replaced), E(kept), s(longText.c_str()), t(&tr), vec(v);
    // Both entity arguments are made alike, so this one needs its type changed by hand to match
    // the format's 'E'.
    E.type = D_EVENT_ENTITY_NULL;
    ASSERT_TRUE(obj.PostEventAfterMs5(&EV_QueueArgs, 0, e, E, s, t, vec));
    game.RemoveEntity(6);
    game.Spawn(6, 2, "newcomer");  // same slot, new spawn count
    tr.fraction = 0.75f;           // the event holds its own copy
    Frame();
    // The queued argument names slot 6 with spawn count 1, and the newcomer there has count 2, so
    // the handler gets null and not the wrong entity.
    EXPECT_EQ(argsSeen.e, nullptr);
    EXPECT_EQ(argsSeen.E, kept);
    // A queued string is cut to its first 127 characters; the immediate call further down passes
    // the whole 200.
    EXPECT_EQ(argsSeen.s, std::string(127, 'x'));
    ASSERT_TRUE(argsSeen.traceGiven);
    // The trace comes after two entities and a string in the arguments, yet the handler must get a
    // pointer aligned for its type.
    EXPECT_EQ(argsSeen.traceAddress % alignof(vxTraceResult), 0u);
    EXPECT_EQ(argsSeen.trace.fraction, 0.25f);
    EXPECT_EQ(argsSeen.trace.endpos.y, 2.0f);
    EXPECT_EQ(argsSeen.trace.endAxis[2].z, 1.0f);
    EXPECT_EQ(argsSeen.trace.c.dist, 8.5f);
    EXPECT_EQ(argsSeen.trace.c.contents, 17);
    EXPECT_EQ(argsSeen.trace.c.entityNum, 6);
    EXPECT_EQ(argsSeen.trace.c.id, 9);
    EXPECT_EQ(argsSeen.trace.c.material, stone);  // found again by its name
    EXPECT_EQ(argsSeen.v[2], 6.0f);

    // None given: handle 0 and no trace.
    vxEventArg none(0);
    ASSERT_TRUE(obj.PostEventAfterMs5(&EV_QueueArgs, 0, none, E, s, none, vec));
    Frame();
    EXPECT_EQ(argsSeen.e, nullptr);
    EXPECT_FALSE(argsSeen.traceGiven);
    // An 'E' argument may not be given as the integer 0.
    EXPECT_EQ(ErrorOf([&] { obj.PostEventAfterMs5(&EV_QueueArgs, 0, none, none, s, none, vec); }),
              "vxEvent::Alloc : Wrong type passed in for arg # 1 on 'queueArgs' event.");

    // An immediate call takes the same: its arguments as given, 0 for none, and the same refusal.
    argsSeen = ArgsSeen();
    ASSERT_TRUE(obj.ProcessEventNow5(&EV_QueueArgs, none, E, s, none, vec));
    EXPECT_EQ(argsSeen.e, nullptr);
    EXPECT_EQ(argsSeen.E, kept);
    EXPECT_EQ(argsSeen.s, longText);
    EXPECT_FALSE(argsSeen.traceGiven);
    EXPECT_EQ(argsSeen.v[1], 5.0f);
    ASSERT_TRUE(obj.ProcessEventNow5(&EV_QueueArgs, vxEventArg(static_cast<const vxEntity*>(kept)), E, s, t, vec));
    EXPECT_EQ(argsSeen.e, kept);
    // An immediate call hands over the caller's own trace, with no copy made.
    EXPECT_EQ(argsSeen.traceAddress, reinterpret_cast<uintptr_t>(&tr));
    EXPECT_EQ(ErrorOf([&] { obj.ProcessEventNow5(&EV_QueueArgs, none, none, s, none, vec); }),
              "vxEvent::CopyArgs : Wrong type passed in for arg # 1 on 'queueArgs' event.");
}

TEST_F(EventQueueTest, RemovedObjectsGoWhenTheQueueReachesTheirRemoval) {
    int objects = vxClass::GetTrackedObjects();
    vxQueueTest* obj = new vxQueueTest;
    obj->PostEventAfterMs1(&EV_QueueMark, 0, 1);
    obj->PostEventAfterMs(&EV_Remove, 0);
    obj->PostEventAfterMs1(&EV_QueueMark, 0, 2);
    // The second mark was posted after EV_Remove for the same time and still runs, so the removal
    // does not delete the object on the spot, though it is gone by the end of this frame.
    Frame();
    EXPECT_EQ(vxClass::GetTrackedObjects(), objects);
    ASSERT_EQ(runs.size(), 2u);  // its later events ran before the removal came due
    EXPECT_EQ(vxEvent::NumQueued(), 0);

    vxQueueTest* now = new vxQueueTest;
    // The event deletes the object within the call, so the pointer must not be used or deleted
    // afterwards.
    EXPECT_TRUE(now->ProcessEventNow(&EV_ImmediateRemove));
    EXPECT_EQ(vxClass::GetTrackedObjects(), objects);
}

}  // namespace
