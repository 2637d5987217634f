/*
 * Runs compiled scripts against recorded doubles. A test's text is compiled behind the event
 * declarations, "main" starts on a new thread, and each later frame moves the clock on and
 * services the event queue that wakes waiting threads. Script calls on a test entity reach its
 * handlers through the event table; they log to calls or signals and answer through the static
 * vxThread return functions. Threads and queued events live outside the fixture, so its
 * constructor and destructor reset them around a test.
 */
#include "tests/game/script/ScriptRunSupport.h"

#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "game/SysCvar.h"
#include "game/gamesys/Event.h"

namespace {
const vxEventDef EV_Test_Add("testAdd", "ff", 'f');
// Format "e" pairs with a handler that dereferences its entity, while "E" pairs with one that
// accepts null.
const vxEventDef EV_Test_TakeEntity("testEntity", "e", 'f');
const vxEventDef EV_Test_TakeEntityOrNull("testEntityOrNull", "E", 'f');
const vxEventDef EV_Test_Echo("testEcho", "s", 's');
const vxEventDef EV_Test_Double("testDouble", "v", 'v');
// The script side declares this parameter as float, so a script's number has to be converted
// before the handler receives it as an int.
const vxEventDef EV_Test_TakeInt("testInt", "d", 'f');
const vxEventDef EV_Test_Slow("testSlow", "f");
const vxEventDef EV_Test_CallBack("testCallBack", "s");
// The class table below has no entry for this event, so a call to it on a test entity finds no
// handler and no return value is set.
const vxEventDef EV_Test_Unanswered("testUnanswered", "f", 'e');
const vxEventDef EV_Test_Count("testCount", nullptr, 'f');
const vxEventDef EV_Test_SlowCount("testSlowCount");
}  // namespace

CLASS_DECLARATION(vxEntity, vxScriptTestEntity)
EVENT(EV_Test_Add, vxScriptTestEntity::Event_Add)
EVENT(EV_Test_TakeEntity, vxScriptTestEntity::Event_TakeEntity)
EVENT(EV_Test_TakeEntityOrNull, vxScriptTestEntity::Event_TakeEntityOrNull)
EVENT(EV_Test_Echo, vxScriptTestEntity::Event_Echo)
EVENT(EV_Test_Double, vxScriptTestEntity::Event_Double)
EVENT(EV_Test_TakeInt, vxScriptTestEntity::Event_TakeInt)
EVENT(EV_Test_Slow, vxScriptTestEntity::Event_Slow)
EVENT(EV_Test_CallBack, vxScriptTestEntity::Event_CallBack)
EVENT(EV_Test_Count, vxScriptTestEntity::Event_Count)
EVENT(EV_Test_SlowCount, vxScriptTestEntity::Event_SlowCount)
EVENT(EV_Thread_SetCallback, vxScriptTestEntity::Event_SetCallback)
EVENT(EV_Activate, vxScriptTestEntity::Event_Activate)
END_CLASS

void vxScriptTestEntity::Event_Add(float a, float b) {
    calls.push_back("add");
    vxThread::ReturnFloat(a + b);
}

void vxScriptTestEntity::Event_TakeEntity(vxEntity* ent) {
    calls.push_back(std::string("entity ") + ent->Name());
    vxThread::ReturnFloat(static_cast<float>(ent->entityNumber));
}

// Null is a legal argument here and is answered with -1, which no entity slot number can equal.
void vxScriptTestEntity::Event_TakeEntityOrNull(vxEntity* ent) {
    calls.push_back(ent ? "entity" : "null");
    vxThread::ReturnFloat(ent ? static_cast<float>(ent->entityNumber) : -1.0f);
}

void vxScriptTestEntity::Event_Echo(const char* text) {
    calls.push_back(std::string("echo ") + text);
    vxThread::ReturnString((std::string(text) + "!").c_str());
}

void vxScriptTestEntity::Event_Double(const vxVec3* v) { vxThread::ReturnVector(*v * 2.0f); }

void vxScriptTestEntity::Event_TakeInt(int i) {
    calls.push_back("int " + std::to_string(i));
    vxThread::ReturnFloat(static_cast<float>(i));
}

// Runs again each frame until it ends the event itself. With multiFrameRuns at 3 the log reads
// "slow begin", "slow again", "slow again", and the third run ends the event; with the default 0
// the first run already does.
void vxScriptTestEntity::Event_Slow(float value) {
    if (vxThread::BeginMultiFrameEvent(this, &EV_Test_Slow)) {
        calls.push_back("slow begin " + std::to_string(static_cast<int>(value)));
    } else {
        calls.push_back("slow again " + std::to_string(static_cast<int>(value)));
    }
    if (--multiFrameRuns <= 0) {
        vxThread::EndMultiFrameEvent(this, &EV_Test_Slow);
    }
}

// Logs before it counts, so the first call on a fresh entity returns 1.
void vxScriptTestEntity::Event_Count() {
    calls.push_back("count");
    vxThread::ReturnFloat(static_cast<float>(calls.size()));
}

void vxScriptTestEntity::Event_SlowCount() {
    calls.push_back(vxThread::BeginMultiFrameEvent(this, &EV_Test_SlowCount) ? "slow count begin" : "slow count again");
    // Uses the same countdown as Event_Slow, so set multiFrameRuns anew before each multi-frame
    // call.
    if (--multiFrameRuns <= 0) {
        vxThread::EndMultiFrameEvent(this, &EV_Test_SlowCount);
    }
}

// Answers 1 to one thread only: once waitingThread is set, later askers get 0 even while the
// entity moves, because no handler here clears it.
void vxScriptTestEntity::Event_SetCallback() {
    if (moving && !waitingThread) {
        waitingThread = vxThread::CurrentThreadNum();
        vxThread::ReturnInt(1);
    } else {
        vxThread::ReturnInt(0);
    }
}

void vxScriptTestEntity::Event_Activate(vxEntity* activator) {
    calls.push_back(std::string("activate ") + (activator ? activator->Name() : "null"));
}

// Calls a script function on the calling thread from inside the handler, as entities do.
void vxScriptTestEntity::Event_CallBack(const char* functionName) {
    // The name is looked up when the event runs, so it must match a function the current program
    // already holds.
    const vxScriptFunction* func = gameLocal->program->FindFunction(functionName);
    vxThread::CurrentThread()->CallFunction(func, false);
}

void vxScriptTestEntity::AttachSignalHandler(int signalnum, vxThread* thread, const vxScriptFunction* function) {
    signals.push_back("attach " + std::to_string(signalnum) + " " + std::to_string(thread->GetThreadNum()) + " " +
                      function->Name());
}

void vxScriptTestEntity::RemoveSignalHandler(int signalnum, vxThread* thread) {
    signals.push_back("remove " + std::to_string(signalnum) + " " + std::to_string(thread->GetThreadNum()));
}

void vxScriptTestEntity::FireSignal(int signalnum) { signals.push_back("fire " + std::to_string(signalnum)); }

void vxScriptTestEntity::UpdateGuis() { signals.push_back("guis"); }

ScriptRunTest::ScriptRunTest() { vxThread::Restart(); }

// Runs before the base destructor deletes the program, so threads and queued events are gone while
// the functions they refer to still exist.
ScriptRunTest::~ScriptRunTest() {
    SetDebugScript(false);
    vxThread::Restart();
    vxEvent::ClearEventList();
}

std::string ScriptRunTest::TestEventDeclarations() {
    return "scriptEvent float testAdd(float a, float b);\n"
           "scriptEvent float testEntity(entity e);\n"
           "scriptEvent float testEntityOrNull(entity e);\n"
           "scriptEvent string testEcho(string s);\n"
           "scriptEvent vector testDouble(vector v);\n"
           "scriptEvent float testInt(float i);\n"
           "scriptEvent void testSlow(float v);\n"
           "scriptEvent void testCallBack(string name);\n"
           // The receiver-only events share a line, so the scripts' line numbers stay.
           "scriptEvent entity testUnanswered(float f); scriptEvent float testCount(); scriptEvent void "
           "testSlowCount();\n";
}

// Returns when "main" ends, waits or raises an error. Compile errors carry the prefix "compile: ",
// which sets them apart from errors raised while running.
std::string ScriptRunTest::Run(const std::string& text) {
    std::string error = Compile(TestEventDeclarations() + text);
    if (!error.empty()) {
        return "compile: " + error;
    }
    game.printed.clear();
    const vxScriptFunction* func = program->FindFunction("main");
    if (!func) {
        return "no main";
    }
    return ErrorOf([&] {
        // Stored before Start, so a test can inspect the thread even when starting it raises an
        // error.
        mainThread = new vxThread(func);
        mainThread->Start();
    });
}

std::string ScriptRunTest::Frames(int count) {
    for (int i = 0; i < count; i++) {
        // The clock moves before the queue is serviced, so an event due 16 ms from now runs in the
        // first frame. An error ends the loop and the remaining frames are skipped.
        game.time += 16;
        game.realClientTime = game.time;
        std::string error = ErrorOf([] { vxEvent::ServiceEvents(); });
        if (!error.empty()) {
            return error;
        }
    }
    return "";
}

vxScriptTestEntity* ScriptRunTest::AddEntity(int number, const char* name) {
    vxScriptTestEntity* ent = new vxScriptTestEntity;
    ent->entityNumber = number;
    game.entities[number] = ent;
    game.spawnIds[number] = 1;
    ent->SetName(name);  // in the table first, so the name enters the hash
    return ent;
}

namespace {
// A console variable with a fixed value that g_debugScript can be pointed at.
class vxFixedCVar : public vxCVar {
public:
    explicit vxFixedCVar(int value) {
        integerValue = value;
        internalVar = this;
    }
};
// Has static storage because g_debugScript keeps a pointer to it after SetDebugScript returns;
// switching off points the variable back at itself.
vxFixedCVar debugScriptOn(1);
}  // namespace

void ScriptRunTest::SetDebugScript(bool on) { g_debugScript.SetInternalVar(on ? &debugScriptOn : &g_debugScript); }
