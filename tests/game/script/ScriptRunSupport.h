// Running compiled scripts in tests: a fixture that compiles a text, starts "main" in a
// thread and advances a fake game clock by 16 ms frames, and a recording entity that answers
// the test events, the wait question of movers and the signal calls.
#ifndef VX_TESTS_GAME_SCRIPT_SCRIPTRUNSUPPORT_H
#define VX_TESTS_GAME_SCRIPT_SCRIPTRUNSUPPORT_H

#include <string>
#include <vector>

#include "game/entities/Entity.h"
#include "game/script/ScriptThread.h"
#include "tests/game/script/ScriptTestSupport.h"

// The test events; scripts declare them with TestEventDeclarations().
class vxScriptTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxScriptTestEntity);

    std::vector<std::string> calls;  // one line per handled event
    bool moving = false;             // answers the wait question while set
    int waitingThread = 0;
    int multiFrameRuns = 0;  // the multi-frame event ends on this many runs
    std::vector<std::string> signals;

    void AttachSignalHandler(int signalnum, vxThread* thread, const vxScriptFunction* function) override;
    void RemoveSignalHandler(int signalnum, vxThread* thread) override;
    void FireSignal(int signalnum) override;
    void UpdateGuis() override;

private:
    void Event_Add(float a, float b);
    void Event_TakeEntity(vxEntity* ent);
    void Event_TakeEntityOrNull(vxEntity* ent);
    void Event_Echo(const char* text);
    void Event_Double(const vxVec3* v);
    void Event_TakeInt(int i);
    void Event_Slow(float value);
    void Event_Count();  // returns the number of events handled, this one included
    void Event_SlowCount();
    void Event_SetCallback();
    void Event_Activate(vxEntity* activator);
    void Event_CallBack(const char* functionName);
};

class ScriptRunTest : public ScriptTest {
protected:
    ScriptRunTest();
    ~ScriptRunTest() override;

    static std::string TestEventDeclarations();
    // Compiles the text and starts "main" in a new thread; the error raised, "" when none.
    std::string Run(const std::string& text);
    // Advances the clock by frames of 16 ms, servicing the event queue in each; the first
    // error raised, "" when none.
    std::string Frames(int count);
    // Switches the thread messages of "g_debugScript" on or off.
    static void SetDebugScript(bool on);
    // Puts a recording entity into a slot, named.
    vxScriptTestEntity* AddEntity(int number, const char* name);

    vxThread* mainThread = nullptr;
};

#endif
