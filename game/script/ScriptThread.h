// vxThread, a script thread: a game object that owns one interpreter and adds the thread
// number and name, what the thread waits for, and whether the event queue or the thread's
// owner runs it. Also the global thread list, the running thread, and the return values every
// script-event handler hands back to a script.
#ifndef VX_GAME_SCRIPT_SCRIPTTHREAD_H
#define VX_GAME_SCRIPT_SCRIPTTHREAD_H

#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "game/gamesys/Class.h"
#include "game/script/ScriptInterpreter.h"

// Declares the script thread class, which ties one interpreter to the game's event queue. Callers
// build a thread on a function, then start it at once, start it later or take over its running;
// the script's own calls arrive at the private event handlers, which set waits or hand back
// values. The static members are shared by all threads: the list used for lookups by number, the
// thread now running and the last number given out.
class vxEntity;
class vxVec3;
struct vxTraceResult;

// Posted by a thread to itself to run again later; its handler simply calls Execute.
extern const vxEventDef EV_Thread_Execute;
// Sent to an entity a script wants to wait for. A non-zero integer left as the return value means
// the entity will be waited for.
extern const vxEventDef EV_Thread_SetCallback;
// Entities answer these two as well.
extern const vxEventDef EV_Thread_Wait;
extern const vxEventDef EV_Thread_WaitFrame;

// The last trace of any thread, read by the getTrace events.
extern vxTraceResult scriptTraceResult;

// Deleting a thread is what wakes the threads that wait for it, so one kept alive after its script
// has ended keeps them asleep.
class vxThread : public vxClass {
public:
    CLASS_PROTOTYPE(vxThread);

    vxThread();
    // Enters the function on the object. Nothing runs until Start, DelayedStart or Execute is
    // called.
    vxThread(vxEntity* self, const vxScriptFunction* func);
    explicit vxThread(const vxScriptFunction* func);
    // Used when a running interpreter starts a new thread: source and args are passed on to the
    // new interpreter's ThreadCall.
    vxThread(vxInterpreter* source, const vxScriptFunction* func, int args);
    vxThread(vxInterpreter* source, vxEntity* self, const vxScriptFunction* func, int args);
    // The (function) form under a name later callers use.
    static vxThread* vxThreadWithFunction(const vxScriptFunction* func) { return new vxThread(func); }
    ~vxThread() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void SetThreadName(const char* name) { threadName = name; }
    const char* GetThreadName() const { return threadName.c_str(); }
    // A number is the way to remember a thread for later: GetThread gives null once it is gone,
    // where a pointer would dangle.
    int GetThreadNum() const { return threadNumber; }
    vxInterpreter& GetInterpreter() { return interpreter; }
    // The arguments collected for the next spawn, emptied after each one.
    const vxDict& GetSpawnDict() const { return spawnDict; }

    static vxThread* CurrentThread() { return currentThread; }
    // Gives 0 outside a script run, a number no thread has.
    static int CurrentThreadNum() { return currentThread ? currentThread->threadNumber : 0; }
    static vxThread* GetThread(int num);
    static int NumThreads() { return allThreads.Num(); }
    // The index is a place in the list, from 0 to NumThreads() - 1, not a thread number. Places
    // shift when a thread is deleted.
    static vxThread* ThreadByIndex(int index) { return allThreads[index]; }
    // For the tests of number wrapping; the thread system keeps it otherwise.
    static void SetLastThreadNumber(int num) { lastThreadNumber = num; }

    // Returns true once the script has finished. The object may then already have its removal
    // queued, so callers should not keep the pointer unless they called ManualDelete.
    bool Execute();
    bool Start();
    void DelayedStart(int delay);
    void TakeManualControl() {
        // From here on Execute posts no timed wake-ups, and the owner must call it regularly for
        // the script to advance.
        ownerDriven = true;
        // A wake-up posted before the change would still run the thread behind its owner's back.
        CancelEvents(&EV_Thread_Execute);
    }
    // Keeps Execute from queueing the removal when the script ends, so the caller becomes
    // responsible for deleting the thread.
    void ManualDelete() { interpreter.terminateOnExit = false; }
    void CallFunction(const vxScriptFunction* func, bool clearStack);
    void CallFunction(vxEntity* self, const vxScriptFunction* func, bool clearStack);

    void WaitMS(int time);
    void WaitSec(float time);
    void WaitFrame();
    void Pause();
    void ClearWaitState();
    bool IsWaiting() const;
    bool IsWaitingForEntity(const vxEntity* ent) const;
    // True from EndThread on, while the object is still in the list and can be found by number.
    bool IsDying() const { return interpreter.threadDying; }
    bool IsOwnerDriven() const { return ownerDriven; }
    int WaitUntilTime() const { return waitUntilTime; }
    int WaitedEntityNum() const { return waitedEntityNum; }
    const vxThread* WaitedThread() const { return waitedThread; }

    // Looks at the one thread with this number, and resumes it only if it still waits for this
    // entity.
    static void WakeThreadsWaitingFor(int threadNum, const vxEntity* ent);
    void ResumeIfWaitingFor(const vxEntity* ent);
    void ResumeIfWaitingForThread(const vxThread* other);

    void EndThread();
    // An unknown number is ignored, as the thread may have ended already.
    static void KillThread(int num);
    static void KillThread(const char* name);
    // Deletes every thread, including those whose owners keep a pointer, and starts the numbering
    // again at 1.
    static void Restart();

    static bool BeginMultiFrameEvent(vxEntity* ent, const vxEventDef* event);
    static void EndMultiFrameEvent(vxEntity* ent, const vxEventDef* event);

    // Does not return, so handlers can use it as a guard: the code after a failed check is not
    // reached.
    [[noreturn]] void Error(const char* fmt, ...) const VX_PRINTF_LIKE(2, 3);
    void Warning(const char* fmt, ...) const VX_PRINTF_LIKE(2, 3);

    // The return methods are static because the value goes to a single place in the program, not
    // to a thread. A later call replaces the former value.
    static void ReturnFloat(float value);
    static void ReturnInt(int value);
    static void ReturnVector(const vxVec3& vec);
    static void ReturnEntity(const vxEntity* ent);
    static void ReturnString(const char* text);

    static void ListThreads();
    void PrintReport() const;

private:
    // Shared first step of all the constructors: number, list entry, times and wait state.
    void InitThread();

    // The script events threads answer.
    void Event_Execute();
    void Event_SetThreadName(const char* name);
    void Event_TerminateThread(int num);
    void Event_Pause();
    void Event_Wait(float time);
    void Event_WaitFrame();
    void Event_WaitFor(vxEntity* ent);
    void Event_WaitForThread(int num);
    void Event_KillThread(const char* name);
    void Event_Print(const char* text);
    void Event_PrintLn(const char* text);
    void Event_Say(const char* text);
    void Event_Assert(float value);
    void Event_Error(const char* text);
    void Event_Warning(const char* text);
    void Event_SetCvar(const char* name, const char* value);
    void Event_GetCvar(const char* name);
    void Event_Random(float range);
    void Event_GetTime();
    void Event_GetFrameTime();
    void Event_GetTicsPerSecond();
    void Event_IsClient();
    void Event_IsMultiplayer();
    void Event_GetEntity(const char* name);
    void Event_Spawn(const char* classname);
    void Event_CopySpawnArgs(vxEntity* ent);
    void Event_SetSpawnArg(const char* key, const char* value);
    void Event_SpawnString(const char* key, const char* defaultvalue);
    void Event_SpawnFloat(const char* key, float defaultvalue);
    void Event_SpawnVector(const char* key, vxVec3* defaultvalue);
    void Event_ClearPersistantArgs();
    void Event_SetPersistantArg(const char* key, const char* value);
    void Event_GetPersistantString(const char* key);
    void Event_GetPersistantFloat(const char* key);
    void Event_GetPersistantVector(const char* key);
    void Event_Trigger(vxEntity* ent);
    void Event_OnSignal(int signal, vxEntity* ent, const char* func);
    void Event_ClearSignalThread(int signal, vxEntity* ent);
    void Event_SetCamera(vxEntity* ent);
    void Event_FirstPerson();
    void Event_RadiusDamage(const vxVec3* origin, vxEntity* inflictor, vxEntity* attacker, vxEntity* ignore,
                            const char* damageDefName, float dmgPower);
    void Event_InfluenceActive();
    void Event_AngToForward(vxVec3* ang);
    void Event_AngToRight(vxVec3* ang);
    void Event_AngToUp(vxVec3* ang);
    void Event_GetSine(float angle);
    void Event_GetCosine(float angle);
    void Event_GetSquareRoot(float theSquare);
    void Event_VecNormalize(vxVec3* vec);
    void Event_VecLength(vxVec3* vec);
    void Event_VecDotProduct(vxVec3* a, vxVec3* b);
    void Event_VecCrossProduct(vxVec3* a, vxVec3* b);
    void Event_VecToAngles(vxVec3* vec);
    void Event_StrLen(const char* text);
    void Event_StrLeft(const char* text, int num);
    void Event_StrRight(const char* text, int num);
    void Event_StrSkip(const char* text, int num);
    void Event_StrMid(const char* text, int start, int num);
    void Event_StrToFloat(const char* text);
    void Event_Trace(vxVec3* start, vxVec3* end, vxVec3* mins, vxVec3* maxs, int contentsMask, vxEntity* passEntity);
    void Event_TracePoint(vxVec3* start, vxVec3* end, int contentsMask, vxEntity* passEntity);
    void Event_GetTraceFraction();
    void Event_GetTraceEndPos();
    void Event_GetTraceNormal();
    void Event_GetTraceEntity();
    void Event_GetTraceJoint();
    void Event_GetTraceBody();
    void Event_FadeIn(vxVec3* color, float time);
    void Event_FadeOut(vxVec3* color, float time);
    void Event_FadeTo(vxVec3* color, float alpha, float time);
    void Event_StartMusic(const char* name);
    void Event_StopMusic();
    void Event_CacheSoundShader(const char* name);
    void Event_SetShaderParm(int parmnum, float value);
    void Event_DebugLine(vxVec3* color, vxVec3* start, vxVec3* end, float lifetime);
    void Event_DebugArrow(vxVec3* color, vxVec3* start, vxVec3* end, int size, float lifetime);
    void Event_DebugCircle(vxVec3* color, vxVec3* origin, vxVec3* dir, float radius, int numSteps, float lifetime);
    void Event_DebugBounds(vxVec3* color, vxVec3* mins, vxVec3* maxs, float lifetime);
    void Event_DrawText(const char* text, vxVec3* origin, float scale, vxVec3* color, int align, float lifetime);

    // Null when no thread is waited for. The pointer stays valid because the waited thread's
    // destructor clears it.
    vxThread* waitedThread;
    int waitedEntityNum;
    // Game time in milliseconds at which the wait ends, or 0 for none.
    int waitUntilTime;
    // Holds the flags doneProcessing, threadDying and terminateOnExit, through which this class
    // stops, ends and removes the thread.
    vxInterpreter interpreter;
    vxDict spawnDict;
    int threadNumber;
    vxStr threadName;
    // Game time of the last run; the next wake-up is measured from it, and reports use it as the
    // start of a pause.
    int lastRunTime;
    int createdTime;
    bool ownerDriven;

    // Entered by InitThread and removed by the destructor, so each pointer in it is to a live
    // thread.
    static vxList<vxThread*> allThreads;
    static vxThread* currentThread;
    // The search for a free number starts after this one, so the number of an ended thread is not
    // handed out again at once.
    static int lastThreadNumber;
};

#endif
