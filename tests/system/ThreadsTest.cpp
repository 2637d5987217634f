// Trigger events, critical sections and the thread table, exercised with real threads.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>

#include "framework/Threads.h"

namespace {

// Events 2, 3, 5 and 10 are not used by the engine, so the tests may own them.
const int EVENT_A = 2;
const int EVENT_B = 3;

// Shared between a test and its WaitThread. It lives on the test's stack, so the thread must be
// destroyed before the test returns.
struct Waiter {
    int event;
    // Atomic because the test reads it while the thread may be incrementing it.
    std::atomic<int> woken{0};
    int waits = 1;
};

int WaitThread(void* parameter) {
    Waiter* waiter = static_cast<Waiter*>(parameter);
    for (int i = 0; i < waiter->waits; i++) {
        Sys_WaitForEvent(waiter->event);
        waiter->woken++;
    }
    return 0;
}

// Gives another thread time to reach its wait; the tests only rely on it for "still asleep".
void Settle() { SDL_Delay(50); }

}  // namespace

TEST(ThreadsTest, TriggerWithNobodyWaitingIsRememberedOnce) {
    Sys_TriggerEvent(EVENT_A);
    Sys_TriggerEvent(EVENT_A);
    Sys_WaitForEvent(EVENT_A);  // returns at once: the remembered signal

    Waiter waiter;
    waiter.event = EVENT_A;
    sysThreadInfo info;
    Sys_CreateThread(WaitThread, &waiter, info, "waiter");
    Settle();
    EXPECT_EQ(waiter.woken, 0) << "two triggers satisfy only one wait";
    // The thread is still asleep in its only wait. Without this trigger its function could not
    // return, and the destroy below relies on it ending.
    Sys_TriggerEvent(EVENT_A);
    Sys_DestroyThread(info);
    EXPECT_EQ(waiter.woken, 1);
}

TEST(ThreadsTest, WaiterSleepsUntilItsOwnEventIsTriggered) {
    Waiter waiter;
    waiter.event = EVENT_B;
    // After the first wake-up the thread goes back to sleep on the same event, so a trigger that
    // woke it twice would show as a count of 2.
    waiter.waits = 2;
    sysThreadInfo info;
    Sys_CreateThread(WaitThread, &waiter, info, "waiter");
    Settle();
    Sys_TriggerEvent(EVENT_A);  // another event wakes nobody here
    Settle();
    EXPECT_EQ(waiter.woken, 0);
    Sys_TriggerEvent(EVENT_B);
    // Polls instead of relying on Settle(), so a slow machine only delays the test. The Settle()
    // after it gives a wrong second wake-up time to show.
    while (waiter.woken < 1)
        SDL_Delay(1);
    Settle();
    EXPECT_EQ(waiter.woken, 1) << "one trigger, one wake-up";
    Sys_TriggerEvent(EVENT_B);
    Sys_DestroyThread(info);
    EXPECT_EQ(waiter.woken, 2);
    // Left pending, it would end a later test's wait on EVENT_A early: in the thread table test
    // the third thread could then read position 2 instead of 1.
    Sys_WaitForEvent(EVENT_A);  // consume the stray trigger given above
}

namespace {

const int COUNTING_THREADS = 4;
const int COUNTS_PER_THREAD = 20000;
// A plain int guarded by critical section 1 while the counters run. The test touches it without
// the lock only before they start and after they are destroyed.
int sharedCount = 0;

int CountThread(void*) {
    for (int i = 0; i < COUNTS_PER_THREAD; i++) {
        Sys_EnterCriticalSection(1);
        Sys_EnterCriticalSection(1);  // recursive: the holder may enter again
        // Read and write are separate steps so that a failing lock loses counts: two threads that
        // both see 7 would both store 8.
        const int seen = sharedCount;
        sharedCount = seen + 1;
        Sys_LeaveCriticalSection(1);
        Sys_LeaveCriticalSection(1);
    }
    return 0;
}

}  // namespace

TEST(ThreadsTest, CriticalSectionKeepsIncrementsWhole) {
    sharedCount = 0;
    sysThreadInfo infos[COUNTING_THREADS];
    for (sysThreadInfo& info : infos) {
        Sys_CreateThread(CountThread, nullptr, info, "counter");
    }
    for (sysThreadInfo& info : infos) {
        Sys_DestroyThread(info);
    }
    EXPECT_EQ(sharedCount, COUNTING_THREADS * COUNTS_PER_THREAD);
}

namespace {

// Filled in by NameThread. The starting position -2 is neither a table index nor the -1 reported
// for "main", so an unwritten result stands out.
struct NameProbe {
    const char* name = nullptr;
    int position = -2;
    // Event to wait for before the lookup; negative means no wait. It has no default, so set it
    // before creating the thread.
    int release;
};

int NameThread(void* parameter) {
    NameProbe* probe = static_cast<NameProbe*>(parameter);
    if (probe->release >= 0) {
        Sys_WaitForEvent(probe->release);
    }
    // Looked up after the release, so the position is the one at that moment, not the one at
    // registration.
    probe->name = Sys_GetThreadName(&probe->position);
    return 0;
}

}  // namespace

TEST(ThreadsTest, ThreadTableStaysPackedInRegistrationOrder) {
    int position = 0;
    EXPECT_STREQ(Sys_GetThreadName(&position), "main");
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(Sys_IsMainThread());

    NameProbe first, second, third;
    first.release = 5;
    second.release = 10;
    third.release = EVENT_A;
    sysThreadInfo a, b, c;
    Sys_CreateThread(NameThread, &first, a, "first");
    Sys_CreateThread(NameThread, &second, b, "second");
    Sys_CreateThread(NameThread, &third, c, "third");
    EXPECT_EQ(Sys_GetThreadCount(), 3);

    Sys_TriggerEvent(10);
    Sys_DestroyThread(b);
    EXPECT_STREQ(second.name, "second");
    EXPECT_EQ(second.position, 1);
    EXPECT_EQ(b.threadHandle, nullptr);
    EXPECT_EQ(Sys_GetThreadCount(), 2);

    // Released only now that the second has left the table, so the third finds itself at 1 instead
    // of 2.
    Sys_TriggerEvent(EVENT_A);
    Sys_TriggerEvent(5);
    // The third goes before the first: with the first removed earlier, the third could move down
    // again and read 0.
    Sys_DestroyThread(c);
    Sys_DestroyThread(a);
    EXPECT_STREQ(third.name, "third");
    EXPECT_EQ(third.position, 1) << "the third moved down into the second's place";
    EXPECT_STREQ(first.name, "first");
    EXPECT_EQ(first.position, 0);
    EXPECT_EQ(Sys_GetThreadCount(), 0);
}

TEST(ThreadsTest, EleventhThreadRunsUnregistered) {
    NameProbe probes[MAX_THREADS + 1];
    sysThreadInfo infos[MAX_THREADS + 1];
    for (NameProbe& probe : probes) {
        probe.release = -1;
    }
    for (int i = 0; i <= MAX_THREADS; i++) {
        Sys_CreateThread(NameThread, &probes[i], infos[i], "worker");
    }
    // The workers do not wait and may already have returned, yet each keeps its table entry until
    // it is destroyed.
    EXPECT_EQ(Sys_GetThreadCount(), MAX_THREADS);
    EXPECT_NE(infos[MAX_THREADS].threadHandle, nullptr);
    Sys_DestroyThread(infos[MAX_THREADS]);
    // A thread without a table entry gets the same answer as the main thread.
    EXPECT_STREQ(probes[MAX_THREADS].name, "main");
    EXPECT_EQ(probes[MAX_THREADS].position, -1);
    for (int i = 0; i < MAX_THREADS; i++) {
        Sys_DestroyThread(infos[i]);
    }
    EXPECT_STREQ(probes[0].name, "worker");
    EXPECT_EQ(Sys_GetThreadCount(), 0);
}
