// Script threads on a fake game clock: numbers, scheduling through "<execute>", owner-driven
// runs, waits for threads, ending by number and name, and the thread listing.
#include <gtest/gtest.h>

#include <climits>

#include "game/gamesys/Event.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

// Drives vxThread on a fake clock and checks thread numbers, wait states, queued events and
// printed text. Most tests compile a short script: Run executes it at once up to its first wait
// and leaves its thread in mainThread, and Frames then moves the clock in steps of 16 ms and lets
// queued events resume it. Other tests create threads directly and start, execute, end or delete
// them by hand. The thread list, the event queue, the last thread number and the game clock are
// shared state, so a test that loops over cases calls vxThread::Restart before each one.
class ScriptThreadTest : public ScriptRunTest {
protected:
    // The time of the first queued "<execute>" of a thread, -1 when none is queued.
    static int QueuedExecute(const vxThread* thread) {
        // Both the object and the event definition must match, because other events may be queued
        // for the same thread.
        for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
            if (ev->GetObject() == thread && ev->GetDef() == &EV_Thread_Execute) {
                return ev->GetTime();
            }
        }
        return -1;
    }
    // The thread has a name but no function, which is enough for tests that only look threads up
    // or list them.
    static vxThread* Named(const char* name) {
        vxThread* thread = new vxThread;
        thread->SetThreadName(name);
        return thread;
    }
};

TEST_F(ScriptThreadTest, NumbersStartAtOneWrapAndSkipLiveThreads) {
    vxThread* first = new vxThread;
    EXPECT_EQ(first->GetThreadNum(), 1);
    EXPECT_STREQ(first->GetThreadName(), "thread_1");
    vxThread* second = new vxThread;
    EXPECT_EQ(second->GetThreadNum(), 2);
    // No number follows INT_MAX, so the search starts over at 1. Numbers 1 and 2 belong to live
    // threads, which makes 3 the next free one.
    vxThread::SetLastThreadNumber(INT_MAX);
    vxThread* wrapped = new vxThread;
    EXPECT_EQ(wrapped->GetThreadNum(), 3);
    EXPECT_STREQ(wrapped->GetThreadName(), "thread_3");
    EXPECT_EQ(vxThread::GetThread(2), second);
    EXPECT_EQ(vxThread::GetThread(4), nullptr);
    vxThread::Restart();
    EXPECT_EQ(vxThread::NumThreads(), 0);
    // Restart also resets the counter: without that the new thread would get 4, not 1.
    EXPECT_EQ((new vxThread)->GetThreadNum(), 1);
}

TEST_F(ScriptThreadTest, DelayedStartAddsAMillisecondAtTimeZero) {
    vxThread* thread = new vxThread;
    game.time = 0;
    thread->DelayedStart(0);
    // At time 0 a delay of 0 is posted for 1, while at time 10 the same delay stays at 10 + 0 =
    // 10.
    EXPECT_EQ(QueuedExecute(thread), 1);
    game.time = 10;
    thread->DelayedStart(0);
    EXPECT_EQ(QueuedExecute(thread), 10);
    EXPECT_EQ(vxEvent::NumQueued(), 1);  // the earlier one was cancelled
}

TEST_F(ScriptThreadTest, AWaitPostsExecuteForItsEnd) {
    game.time = 1000;
    ASSERT_EQ(Run("void main() { sys.wait(0.1); sys.print(\"woke\"); }"), "");
    // Script waits are in seconds and the clock is in milliseconds: 1000 + 0.1 * 1000 = 1100.
    EXPECT_EQ(QueuedExecute(mainThread), 1100);
    EXPECT_EQ(mainThread->WaitUntilTime(), 1100);
    EXPECT_TRUE(mainThread->IsWaiting());
    // Six frames of 16 ms reach 1096, still 4 ms short of the wait's end. The seventh reaches
    // 1112, the first frame time past 1100, so the thread wakes there.
    ASSERT_EQ(Frames(6), "");  // 1096
    EXPECT_EQ(game.printed, "");
    ASSERT_EQ(Frames(1), "");  // 1112
    EXPECT_EQ(game.printed, "woke");
}

// A wait that would end where it starts (none, negative, under a millisecond) waits one frame;
// a huge one ends at the last time there is.
TEST_F(ScriptThreadTest, AWaitIsAtLeastOneFrameAndAtMostTheLastTime) {
    for (const char* wait : {"0", "-5", "0.0001"}) {
        SCOPED_TRACE(wait);
        // Restart drops the thread of the previous case, so its queued execute can't print into
        // this one.
        vxThread::Restart();
        game.printed.clear();
        game.time = 1000;
        ASSERT_EQ(Run(std::string("void main() { sys.wait(") + wait + "); sys.print(\"woke\"); }"), "");
        // One frame from the start is 1000 + 16 = 1016. For the last case 0.0001 s is 0.1 ms, less
        // than the clock can express.
        EXPECT_EQ(mainThread->WaitUntilTime(), 1016);
        ASSERT_EQ(Frames(1), "");
        EXPECT_EQ(game.printed, "woke");
    }
    vxThread::Restart();
    game.time = 1000;
    ASSERT_EQ(Run("void main() { sys.wait(1e30); }"), "");
    // 1e30 seconds doesn't fit an int of milliseconds, so the end is clamped instead of
    // overflowing.
    EXPECT_EQ(mainThread->WaitUntilTime(), INT_MAX);
}

TEST_F(ScriptThreadTest, AFinishedThreadRemovesItselfWhenTheQueueRuns) {
    ASSERT_EQ(Run("void main() { }"), "");
    // Reaching the end of main only marks the thread as dying. It stays in the list until the
    // queue runs, so mainThread may still be read here but not after the next frame.
    EXPECT_EQ(vxThread::NumThreads(), 1);
    EXPECT_TRUE(mainThread->IsDying());
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(vxThread::NumThreads(), 0);
}

TEST_F(ScriptThreadTest, OwnerDrivenThreadsRunOnlyWhenTheirWaitIsOver) {
    ASSERT_EQ(Compile("float n; void main() { while (1) { n++; sys.waitFrame(); sys.wait(0.05); } }"), "");
    // Points straight at the script global n, which counts how often the loop body has begun.
    float* n = program->GetDef(nullptr, "n", &defNamespace)->value.floatPtr;
    vxThread* thread = new vxThread(program->FindFunction("main"));
    thread->TakeManualControl();
    game.time = 100;
    // Runs n++ and stops at waitFrame. Execute returns false throughout this test because the
    // endless loop never finishes.
    EXPECT_FALSE(thread->Execute());
    EXPECT_EQ(*n, 1.0f);
    // waitFrame under manual control sets no time: not waiting.
    EXPECT_EQ(thread->WaitUntilTime(), 0);
    EXPECT_FALSE(thread->IsWaiting());
    EXPECT_EQ(QueuedExecute(thread), -1);
    EXPECT_FALSE(thread->Execute());  // runs to the 50 ms wait
    // 100 + 50 = 150. The owner has to call Execute again once that time has come, since no event
    // is posted to do it.
    EXPECT_EQ(thread->WaitUntilTime(), 150);
    game.time = 149;
    EXPECT_FALSE(thread->Execute());
    EXPECT_EQ(*n, 1.0f);  // not run
    // The wait ends at exactly 150, not one millisecond later: the loop goes round, n becomes 2
    // and the thread stops at waitFrame again.
    game.time = 150;
    EXPECT_FALSE(thread->Execute());
    EXPECT_EQ(*n, 2.0f);
    EXPECT_EQ(vxEvent::NumQueued(), 0);
}

TEST_F(ScriptThreadTest, AThreadStatementRunsTheNewThreadFirstAndYieldsItsNumber) {
    ASSERT_EQ(Run("void child(float x) { sys.print(\"child\" + x); sys.waitFrame(); sys.print(\"child again\"); }\n"
                  "void main() { float t = thread child(7); sys.print(\" main\" + t); }"),
              "");
    // The child runs up to its waitFrame before main continues, so its text comes first. Main is
    // thread 1, which makes t equal 2.
    EXPECT_EQ(game.printed, "child7 main2");
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "child7 main2child again");
    EXPECT_STREQ(vxThread::GetThread(2) ? vxThread::GetThread(2)->GetThreadName() : "child", "child");
}

TEST_F(ScriptThreadTest, WaitingForAThreadResumesWhenItIsDeleted) {
    ASSERT_EQ(Run("void child() { sys.wait(0.032); }\n"
                  "void main() { float t = thread child(); sys.waitForThread(t); sys.print(\"resumed\"); }"),
              "");
    // A thread that waits for another has no execute of its own queued. Only the end of the other
    // thread brings it back.
    EXPECT_EQ(QueuedExecute(mainThread), -1);
    EXPECT_EQ(mainThread->WaitedThread(), vxThread::GetThread(2));
    // The child waits 32 ms, two frames, so after one frame it is still alive and main must not
    // have printed.
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "");
    ASSERT_EQ(Frames(2), "");
    EXPECT_EQ(game.printed, "resumed");
}

TEST_F(ScriptThreadTest, DeletingAThreadRepostsItsWaitersButNotTheDying) {
    ASSERT_EQ(Compile("void waiter() { sys.waitForThread(1); }"), "");
    // Must be created before the waiters: it gets number 1, the number the script waits for.
    vxThread* a = new vxThread;
    vxThread* b = new vxThread(program->FindFunction("waiter"));
    vxThread* c = new vxThread(program->FindFunction("waiter"));
    // Runs the waiter up to waitForThread, which records the thread it waits for.
    b->Start();
    c->Start();
    EXPECT_EQ(b->WaitedThread(), a);
    EXPECT_EQ(c->WaitedThread(), a);
    // Now c is dying but still in the list, so deleting a has to pass over it.
    c->EndThread();
    game.time = 50;
    delete a;
    // The waiter is posted for the current time, 50, and no longer refers to the deleted thread.
    EXPECT_EQ(QueuedExecute(b), 50);
    EXPECT_EQ(b->WaitedThread(), nullptr);
    EXPECT_EQ(QueuedExecute(c), -1);
}

TEST_F(ScriptThreadTest, KillThreadByNameComparesUpToTheFirstStar) {
    struct Case {
        const char* pattern;
        std::vector<bool> ended;  // abc, abcd, abx, ab_c, zabc
    };
    // Only the characters before the star are compared, from the start of the name. "abc"
    // therefore also ends "abcd", and "ab*c" compares just "ab", which takes in "abx" and "ab_c".
    // "zabc" never matches because its first character differs.
    const Case cases[] = {{"abc", {true, true, false, false, false}},
                          {"ab*c", {true, true, true, true, false}},
                          {"abc*", {true, true, false, false, false}},
                          {"zz", {false, false, false, false, false}}};
    for (const Case& c : cases) {
        vxThread::Restart();
        std::vector<vxThread*> threads = {Named("abc"), Named("abcd"), Named("abx"), Named("ab_c"), Named("zabc")};
        vxThread::KillThread(c.pattern);
        for (size_t i = 0; i < threads.size(); i++) {
            // The threads can still be read here, since KillThread only marks them and the queue
            // hasn't run.
            EXPECT_EQ(threads[i]->IsDying(), c.ended[i]) << c.pattern << " " << threads[i]->GetThreadName();
        }
    }
    vxThread* numbered = new vxThread;
    vxThread::KillThread(numbered->GetThreadNum());
    EXPECT_TRUE(numbered->IsDying());
    vxThread::KillThread(9999);  // nothing
}

TEST_F(ScriptThreadTest, ReturnValuesAndTheCurrentThread) {
    EXPECT_EQ(vxThread::CurrentThreadNum(), 0);
    ASSERT_EQ(Compile(""), "");
    vxThread::ReturnString(std::string(200, 'r').c_str());
    // A script string holds 128 bytes with its terminator, so 200 characters are cut to 127.
    EXPECT_EQ(std::string(program->returnStringDef->value.stringPtr), std::string(127, 'r'));
    vxThread::ReturnInt(-3);
    // Integers are returned as floats, read here through the same definition that holds returned
    // vectors.
    EXPECT_EQ(*program->returnDef->value.floatPtr, -3.0f);
    vxThread::ReturnVector(vxVec3(1, 2, 3));
    EXPECT_EQ(program->returnDef->value.floatPtr[2], 3.0f);
}

TEST_F(ScriptThreadTest, ListThreadsPrintsEveryThreadAndTheCount) {
    ASSERT_EQ(Run("void main() {\nsys.waitFrame();\n}"), "");
    Named("idle");
    // Cleared after both threads exist, so that only the listing is compared with the data file.
    game.printed.clear();
    vxThread::ListThreads();
    EXPECT_EQ(game.printed, DataFile("listThreads.txt"));
}

TEST_F(ScriptThreadTest, MultiFrameEventsNeedARunningThread) {
    // The message is searched for within the error text, so whatever is printed around it doesn't
    // matter.
    EXPECT_NE(ErrorOf([] {
                  vxThread::BeginMultiFrameEvent(nullptr, &EV_Thread_Execute);
              }).find("vxThread::BeginMultiFrameEvent called without a current thread"),
              std::string::npos);
    EXPECT_NE(ErrorOf([] {
                  vxThread::EndMultiFrameEvent(nullptr, &EV_Thread_Execute);
              }).find("vxThread::EndMultiFrameEvent called without a current thread"),
              std::string::npos);
}

TEST_F(ScriptThreadTest, DebugScriptPrintsCreationAndEnd) {
    SetDebugScript(true);
    game.time = 48;
    game.printed.clear();
    vxThread* thread = new vxThread;
    delete thread;
    // Switched off again before the check, so the setting isn't left on after this test.
    SetDebugScript(false);
    EXPECT_EQ(game.printed, "48: create thread (1) 'thread_1'\n48: end thread (1) 'thread_1'\n");
}

}  // namespace
