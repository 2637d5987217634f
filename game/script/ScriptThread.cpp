// Script threads: numbering, the thread list, running and scheduling through "<execute>",
// waiting and resuming, ending, return values, listing and the thread's save record.
#include "game/script/ScriptThread.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptProgram.h"

// Runs script threads in turns: a thread enters the shared list when it is built, its interpreter
// runs until the script ends or stops to wait, and Execute then settles how the next run comes
// about. A timed wait posts a wake-up event to the thread itself; a wait for an entity or another
// thread posts nothing and relies on a resume call or on the waited thread's destructor. Ending a
// thread only marks it, and the object stays in the list until it is deleted. Waits clear the old
// wait state first, so that a thread waits for one thing at a time.
vxList<vxThread*> vxThread::allThreads;
vxThread* vxThread::currentThread = nullptr;
int vxThread::lastThreadNumber = 0;

static bool DebugScript() { return g_debugScript.GetBool(); }

// One game frame: the shortest wait there is.
static const int SCRIPT_FRAME_MSEC = 16;

// ---- construction ----

void vxThread::InitThread() {
    allThreads.SetGranularity(16);
    for (;;) {
        // From the largest number back to 1: numbers are never 0 or negative.
        lastThreadNumber = lastThreadNumber >= INT_MAX || lastThreadNumber < 0 ? 1 : lastThreadNumber + 1;
        // A number still held by a live thread is passed over: after 7, with thread 8 alive, the
        // new thread gets 9. The search runs before this thread joins the list, so it cannot find
        // itself.
        if (!GetThread(lastThreadNumber)) {
            break;
        }
    }
    threadNumber = lastThreadNumber;
    allThreads.Append(this);
    createdTime = gameLocal->time;
    lastRunTime = 0;
    ownerDriven = false;
    ClearWaitState();
    // The interpreter needs its thread before a constructor enters a function in it, which is why
    // each constructor calls InitThread first.
    interpreter.SetThread(this);
}

static void PrintCreate(const vxThread* thread, int number) {
    if (DebugScript()) {
        gameLocal->Print("%d: create thread (%d) '%s'\n", gameLocal->time, number, thread->GetThreadName());
    }
}

vxThread::vxThread() {
    InitThread();
    // The default name is built from the number, so it has to follow InitThread: thread 12 becomes
    // "thread_12".
    vxStr::Format(threadName, "thread_%d", threadNumber);
    PrintCreate(this, threadNumber);
}

vxThread::vxThread(vxEntity* self, const vxScriptFunction* func) {
    InitThread();
    // The thread takes the name of the object it runs on, so killing by that name reaches it.
    // Without an object the name is empty.
    SetThreadName(self ? self->Name() : "");
    interpreter.EnterObjectFunction(self, func, false);
    PrintCreate(this, threadNumber);
}

vxThread::vxThread(const vxScriptFunction* func) {
    InitThread();
    SetThreadName(func ? func->Name() : "");
    interpreter.EnterFunction(func, false);
    PrintCreate(this, threadNumber);
}

vxThread::vxThread(vxInterpreter* source, const vxScriptFunction* func, int args) {
    InitThread();
    interpreter.ThreadCall(source, func, args);
    PrintCreate(this, threadNumber);
}

vxThread::vxThread(vxInterpreter* source, vxEntity*, const vxScriptFunction* func, int args) {
    InitThread();
    interpreter.ThreadCall(source, func, args);
    PrintCreate(this, threadNumber);
}

vxThread::~vxThread() {
    if (DebugScript()) {
        gameLocal->Print("%d: end thread (%d) '%s'\n", gameLocal->time, threadNumber, threadName.c_str());
    }
    // The thread leaves the list before its waiters are looked for, so the second loop and any
    // later GetThread no longer meet it.
    for (int i = 0; i < allThreads.Num(); i++) {
        if (allThreads[i] == this) {
            allThreads.RemoveIndex(i);
            break;
        }
    }
    for (int i = 0; i < allThreads.Num(); i++) {
        vxThread* waiter = allThreads[i];
        // Threads waiting for this one are woken here, which also keeps them from holding a
        // pointer to a deleted object. Dying ones are left alone.
        if (waiter->waitedThread == this && !waiter->IsDying()) {
            waiter->ClearWaitState();
            // A wake-up already in the queue is dropped first, so that the waiter does not run
            // twice.
            waiter->CancelEvents(&EV_Thread_Execute);
            waiter->PostEventAfterMs(&EV_Thread_Execute, gameLocal->time <= 0 ? 1 : 0);
        }
    }
    if (currentThread == this) {
        currentThread = nullptr;
    }
}

vxThread* vxThread::GetThread(int num) {
    for (int i = 0; i < allThreads.Num(); i++) {
        if (allThreads[i]->threadNumber == num) {
            return allThreads[i];
        }
    }
    return nullptr;
}

// ---- running ----

bool vxThread::Execute() {
    // An owner may call Execute as often as it likes: a run before the wait has ended does nothing
    // and reports that the script is not done.
    if (ownerDriven && waitUntilTime > gameLocal->time) {
        return false;
    }
    lastRunTime = gameLocal->time;
    // The old wait is over once the run starts. Whatever the wait fields hold after the run was
    // therefore set during it, and the scheduling below depends on that.
    ClearWaitState();

    // The running thread comes back however the run ends, a script error included.
    struct CurrentThreadScope {
        vxThread* saved;
        // Runs can nest when a script event runs another thread at once. The former thread is kept
        // here and comes back afterwards, so return values and multi-frame events go to the right
        // one.
        explicit CurrentThreadScope(vxThread* thread) : saved(currentThread) { currentThread = thread; }
        ~CurrentThreadScope() { currentThread = saved; }
    } scope(this);

    const bool done = interpreter.Execute();
    if (done) {
        EndThread();
        if (interpreter.terminateOnExit) {
            // The removal is posted rather than done here, because this method and its callers are
            // still using the object.
            PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
    } else if (!ownerDriven) {
        // A script that called for a 50 ms wait at time 1000 has waitUntilTime 1050, so the event
        // is posted 50 ms ahead. With no end time and no multi-frame event nothing is posted: the
        // thread is paused or waits for an entity or thread, and something else must start it.
        if (waitUntilTime > lastRunTime) {
            PostEventAfterMs(&EV_Thread_Execute, waitUntilTime - lastRunTime);
        } else if (interpreter.MultiFrameEventInProgress()) {
            // A multi-frame event is continued by running the thread again a frame later, although
            // the script set no wait.
            PostEventAfterMs(&EV_Thread_Execute, 16);
        }
    }
    return done;
}

bool vxThread::Start() {
    // A queued wake-up would run the thread a second time after this immediate run.
    CancelEvents(&EV_Thread_Execute);
    return Execute();
}

void vxThread::DelayedStart(int delay) {
    // At most one start stays queued: a later call replaces the earlier one, even if its delay is
    // longer.
    CancelEvents(&EV_Thread_Execute);
    if (gameLocal->time <= 0) {
        // While the game time is still 0 or less, the start is put one millisecond later, so a
        // delay of 0 becomes 1. The destructor does the same for its waiters.
        delay++;
    }
    PostEventAfterMs(&EV_Thread_Execute, delay);
}

void vxThread::CallFunction(const vxScriptFunction* func, bool clearStack) {
    // A wait left from the former function must not hold up the new one. The call only prepares
    // the interpreter; the function runs at the next Execute.
    ClearWaitState();
    interpreter.EnterFunction(func, clearStack);
}

void vxThread::CallFunction(vxEntity* self, const vxScriptFunction* func, bool clearStack) {
    ClearWaitState();
    interpreter.EnterObjectFunction(self, func, clearStack);
}

// ---- waiting ----

void vxThread::ClearWaitState() {
    waitedThread = nullptr;
    // ENTITYNUM_NONE stands for no entity, since 0 is a valid entity number. For the time, 0 means
    // no end is set.
    waitedEntityNum = ENTITYNUM_NONE;
    waitUntilTime = 0;
}

void vxThread::WaitMS(int time) {
    ClearWaitState();
    // A wait shorter than a frame (none, negative, NaN) waits one: a wait that ends where it
    // starts posts no wake-up, and the thread would sleep for ever. A huge one ends at the
    // last time there is.
    const long long wait = time < SCRIPT_FRAME_MSEC ? SCRIPT_FRAME_MSEC : time;
    // Added in 64 bits so that the sum cannot overflow before it is capped. At time 1000 a wait of
    // 5 ends at 1016 and a wait of 200 at 1200.
    const long long end = static_cast<long long>(gameLocal->time) + wait;
    waitUntilTime = end > INT_MAX ? INT_MAX : static_cast<int>(end);
    // Setting the time alone would not stop the script: this flag makes the interpreter leave its
    // run, and Execute then posts the wake-up.
    interpreter.doneProcessing = true;
}

// Script time is in seconds: 0.5 becomes 500 ms. WaitMS applies the lower and upper limits.
void vxThread::WaitSec(float time) { WaitMS(vxMath::FloatToIntSat(time * 1000.0f)); }

void vxThread::WaitFrame() {
    ClearWaitState();
    // An owner-driven thread gets no end time, so its owner's next call to Execute goes straight
    // on. Other threads need one, or Execute would post no event.
    if (!ownerDriven) {
        waitUntilTime = gameLocal->time + SCRIPT_FRAME_MSEC;
    }
    interpreter.doneProcessing = true;
}

void vxThread::Pause() {
    ClearWaitState();
    // No end time is set, so the thread sleeps until Start, DelayedStart or another caller runs it
    // again, unless a multi-frame event keeps it going.
    interpreter.doneProcessing = true;
}

bool vxThread::IsWaiting() const {
    // A timed wait counts as over at the very millisecond it ends. A paused thread has no wait set
    // and is not reported as waiting.
    return waitedThread || waitedEntityNum != ENTITYNUM_NONE || (waitUntilTime && waitUntilTime > gameLocal->time);
}

bool vxThread::IsWaitingForEntity(const vxEntity* ent) const { return ent && waitedEntityNum == ent->entityNumber; }

void vxThread::WakeThreadsWaitingFor(int threadNum, const vxEntity* ent) {
    // 0 means no thread: it is what CurrentThreadNum gives when none is running, and numbers start
    // at 1.
    if (threadNum == 0) {
        return;
    }
    vxThread* thread = GetThread(threadNum);
    if (thread) {
        thread->ResumeIfWaitingFor(ent);
    }
}

void vxThread::ResumeIfWaitingFor(const vxEntity* ent) {
    // The thread may have been restarted or have begun another wait since the entity noted its
    // number. Without this test it would be woken out of that other wait.
    if (IsWaitingForEntity(ent)) {
        ClearWaitState();
        DelayedStart(0);
    }
}

void vxThread::ResumeIfWaitingForThread(const vxThread* other) {
    // The argument must not be null: a thread that waits for no thread holds null there and would
    // match.
    if (!IsDying() && waitedThread == other) {
        ClearWaitState();
        DelayedStart(0);
    }
}

// ---- ending ----

void vxThread::EndThread() {
    // Dropping the wait means a later wake call for the entity finds nothing to resume. The two
    // flags then mark the thread as stopped and dying, and deletion is left to others.
    ClearWaitState();
    interpreter.doneProcessing = true;
    interpreter.threadDying = true;
}

void vxThread::KillThread(int num) {
    vxThread* thread = GetThread(num);
    if (thread) {
        thread->EndThread();
    }
}

void vxThread::KillThread(const char* name) {
    const char* star = strchr(name, '*');
    // Only the characters before the star are compared, and without a star the whole length of the
    // given name. "guard*" thus ends "guard_1" and "guard_2", and "*" alone has length 0 and ends
    // every thread.
    const size_t len = star ? static_cast<size_t>(star - name) : strlen(name);
    for (int i = 0; i < allThreads.Num(); i++) {
        if (strncmp(allThreads[i]->threadName.c_str(), name, len) == 0) {
            allThreads[i]->EndThread();
        }
    }
}

void vxThread::Restart() {
    lastThreadNumber = 0;
    currentThread = nullptr;
    // Each destructor takes its thread out of the list.
    while (allThreads.Num()) {
        // Taking the last thread each time means the destructor's removal shifts no others. The
        // count drops with every pass, which ends the loop.
        delete allThreads[allThreads.Num() - 1];
    }
    allThreads.Clear();
    memset(&scriptTraceResult, 0, sizeof(scriptTraceResult));
    // After the memset the number would be 0, which names a real entity.
    scriptTraceResult.c.entityNum = ENTITYNUM_NONE;
}

// ---- multi-frame events ----

bool vxThread::BeginMultiFrameEvent(vxEntity* ent, const vxEventDef* event) {
    if (!currentThread) {
        gameLocal->RaiseError("vxThread::BeginMultiFrameEvent called without a current thread");
    }
    // The running thread's interpreter keeps track of the event; Execute asks it after the run
    // whether to come back in a frame.
    return currentThread->interpreter.BeginMultiFrameEvent(ent, event);
}

void vxThread::EndMultiFrameEvent(vxEntity* ent, const vxEventDef* event) {
    if (!currentThread) {
        gameLocal->RaiseError("vxThread::EndMultiFrameEvent called without a current thread");
    }
    currentThread->interpreter.EndMultiFrameEvent(ent, event);
}

// ---- errors and return values ----

void vxThread::Error(const char* fmt, ...) const {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The finished text goes in as an argument, not as a format, so a percent sign in it is not
    // read again. Text beyond 1023 characters is cut off.
    const_cast<vxInterpreter&>(interpreter).Error("%s", text);
}

void vxThread::Warning(const char* fmt, ...) const {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    const_cast<vxInterpreter&>(interpreter).Warning("%s", text);
}

void vxThread::ReturnFloat(float value) { gameLocal->program->ReturnFloat(value); }
void vxThread::ReturnInt(int value) { gameLocal->program->ReturnInteger(value); }
void vxThread::ReturnVector(const vxVec3& vec) {
    // The program takes a plain array, so the components are copied in x, y, z order.
    const float v[3] = {vec.x, vec.y, vec.z};
    gameLocal->program->ReturnVector(v);
}
void vxThread::ReturnEntity(const vxEntity* ent) { gameLocal->program->ReturnEntity(ent); }
void vxThread::ReturnString(const char* text) { gameLocal->program->ReturnString(text); }

// ---- listing ----

void vxThread::ListThreads() {
    for (int i = 0; i < allThreads.Num(); i++) {
        vxThread* thread = allThreads[i];
        gameLocal->Print("%3i: %-20s : %s(%d)\n", thread->threadNumber, thread->threadName.c_str(),
                         thread->interpreter.CurrentFile(), thread->interpreter.CurrentLine());
    }
    gameLocal->Print("%d active threads\n\n", allThreads.Num());
}

void vxThread::PrintReport() const {
    const int time = gameLocal->time;
    gameLocal->Print("%12i: '%s'\n        File: %s(%d)\n     Created: %d (%d ms ago)\n      Status: ", threadNumber,
                     threadName.c_str(), interpreter.CurrentFile(), interpreter.CurrentLine(), createdTime,
                     time - createdTime);
    // Dying is tested first because EndThread also sets doneProcessing, and the thread would
    // otherwise be shown as paused.
    if (interpreter.threadDying) {
        gameLocal->Print("Dying\n");
    } else if (!interpreter.doneProcessing) {
        gameLocal->Print("Processing\n");
    } else {
        gameLocal->Print("Paused since %d (%d ms)\n      Reason: ", lastRunTime, time - lastRunTime);
        const vxEntity* waited =
            waitedEntityNum >= 0 && waitedEntityNum < MAX_GENTITIES ? gameLocal->entities[waitedEntityNum] : nullptr;
        if (waitedThread) {
            gameLocal->Print("Waiting for thread #%3i '%s'\n", waitedThread->threadNumber,
                             waitedThread->threadName.c_str());
        } else if (waitedEntityNum != ENTITYNUM_NONE && waited) {
            gameLocal->Print("Waiting for entity #%3i '%s'\n", waitedEntityNum, waited->Name());
        } else if (waitUntilTime) {
            gameLocal->Print("Waiting until %d (%d ms total wait time)\n", waitUntilTime, waitUntilTime - lastRunTime);
        } else {
            gameLocal->Print("None\n");
        }
    }
    interpreter.ShowInfo();
    gameLocal->Print("\n");
}

// ---- save games ----

void vxThread::Save(vxSaveGame* savefile) const {
    // The order and types here must match Restore exactly, since the record has no field names. A
    // change on one side needs the same change on the other.
    savefile->WriteInt(threadNumber);
    savefile->WriteObject(waitedThread);
    savefile->WriteInt(waitedEntityNum);
    savefile->WriteInt(waitUntilTime);
    interpreter.Save(savefile);
    savefile->WriteInt(spawnDict.GetNumKeyVals());
    for (int i = 0; i < spawnDict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = spawnDict.GetKeyVal(i);
        savefile->WriteString(kv->GetKey().c_str());
        savefile->WriteString(kv->GetValue().c_str());
    }
    savefile->WriteString(threadName.c_str());
    savefile->WriteInt(lastRunTime);
    savefile->WriteInt(createdTime);
    savefile->WriteBool(ownerDriven);
}

void vxThread::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(threadNumber);
    // The saved number replaces the one InitThread gave. 0 or less is refused because 0 stands for
    // no thread.
    if (threadNumber <= 0) {
        savefile->Error("vxThread::Restore: thread number %d out of range", threadNumber);
    }
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // The class is checked before the cast below, which itself checks nothing. Null is accepted
    // and means no thread is waited for.
    if (obj && !obj->IsOfClass(vxThread::Type)) {
        savefile->Error("vxThread::Restore: waited thread is a '%s'", obj->ClassName());
    }
    waitedThread = static_cast<vxThread*>(obj);
    savefile->ReadInt(waitedEntityNum);
    // ENTITYNUM_NONE has to pass this test, as it is what a thread without an entity wait saves.
    if (waitedEntityNum < 0 || waitedEntityNum >= MAX_GENTITIES) {
        savefile->Error("vxThread::Restore: waited entity %d out of range", waitedEntityNum);
    }
    savefile->ReadInt(waitUntilTime);
    interpreter.Restore(savefile);
    // The interpreter's record names its own thread. A mismatch would let the script run with the
    // state of another one.
    if (interpreter.GetThread() != this) {
        savefile->Error("vxThread::Restore: interpreter of thread %d belongs to another thread", threadNumber);
    }
    int numPairs;
    savefile->ReadInt(numPairs);
    if (numPairs < 0) {
        savefile->Error("vxThread::Restore: %d spawn pairs", numPairs);
    }
    // Pairs the object already holds would otherwise mix with the saved ones.
    spawnDict.Clear();
    vxStr key;
    vxStr value;
    for (int i = 0; i < numPairs; i++) {
        savefile->ReadString(key);
        savefile->ReadString(value);
        spawnDict.Set(key.c_str(), value.c_str());
    }
    savefile->ReadString(threadName);
    savefile->ReadInt(lastRunTime);
    savefile->ReadInt(createdTime);
    savefile->ReadBool(ownerDriven);
}
