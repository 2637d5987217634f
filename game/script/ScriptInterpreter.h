// vxInterpreter, the virtual machine inside every script thread: a call stack of 64 frames,
// a 12288-byte locals stack, the statement loop over the program's statements, and the calls
// of engine events on entities and on the thread itself.
#ifndef VX_GAME_SCRIPT_SCRIPTINTERPRETER_H
#define VX_GAME_SCRIPT_SCRIPTINTERPRETER_H

#include "core/lib/Lib.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptTypes.h"

class vxEntity;
class vxThread;
class vxScriptProgram;

const int MAX_STACK_DEPTH = 64;
const int LOCALSTACK_SIZE = 12288;
// The statement budget of one run: the guard against a loop that never waits.
const int MAX_RUN_STATEMENTS = 5000000;

struct vxScriptFrame {
    int returnStatement;
    const vxScriptFunction* function;
    int stackBase;
};

class vxInterpreter {
public:
    vxInterpreter();

    // True while a thread hands its own report (already prefixed with the script's file, line
    // and thread) to the game: the game must then pass it on as it is.
    static bool ReportingNow() { return reporting; }

private:
    static bool reporting;

public:
    void SetThread(vxThread* owner) { thread = owner; }
    vxThread* GetThread() const { return thread; }
    const vxScriptFunction* CurrentFunction() const { return currentFunction; }
    int CallStackDepth() const { return callStackDepth; }
    bool MultiFrameEventInProgress() const { return multiFrameEvent != nullptr; }
    int CurrentLine() const;
    const char* CurrentFile() const;

    void EnterFunction(const vxScriptFunction* func, bool clearStack);
    void EnterObjectFunction(vxEntity* self, const vxScriptFunction* func, bool clearStack);
    void ThreadCall(vxInterpreter* source, const vxScriptFunction* func, int args);
    void LeaveFunction(const vxScriptVarDef* returnDef);

    void CallEvent(const vxScriptFunction* func, int argsize);
    void CallSysEvent(const vxScriptFunction* func, int argsize);
    bool BeginMultiFrameEvent(vxEntity* ent, const vxEventDef* event);
    void EndMultiFrameEvent(vxEntity* ent, const vxEventDef* event);

    // Runs statements until the thread waits or ends; true when its code has ended.
    bool Execute();

    [[noreturn]] void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    void Warning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    void StackTrace() const;
    void ShowInfo() const;
    bool GetVariableText(const char* name, vxStr& text, int level) const;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // A script's entity reference is the entity's handle (its spawn identifier above its
    // number; 0 for none), so one kept past the entity's removal names nothing, even once
    // another entity takes the slot.
    static int ReferenceTo(const vxEntity* ent);
    // The entity a reference names, or null.
    static vxEntity* EntityFromReference(int ref);
    // The text a value converts to for every string operation, cut to 127 characters.
    static void FloatToText(float f, char out[MAX_STRING_LEN]);
    static void VectorToText(const float* v, char out[MAX_STRING_LEN]);
    // A field reference: a 32-bit handle of the entity and the field's offset, so that a
    // stored reference can be checked again before it is written through.
    static int MakeFieldHandle(int entityRef, int offset);

    bool doneProcessing;
    bool threadDying;
    bool terminateOnExit;
    bool debugOutput;

private:
    void PrintCallStack(const char* callerIndent) const;
    void Clear();
    void PopParms(int numParms);
    // Zeroes the never-used part of the stack below top: the stack is cleared as it is first
    // reached rather than all at construction, so a short thread never touches its 12 KB.
    void ClaimStack(int top) {
        if (top > clearedTo) {
            ClearStackUpTo(top);
        }
    }
    void ClearStackUpTo(int top);
    inline void PushBytes(const void* bytes, int size);
    void PushString(const char* text);
    unsigned char* Operand(const vxScriptVarDef* def) {
        return def->state == vxScriptVarDef::DEF_STACK ? localStack + localStackBase + def->value.intValue
                                                       : def->value.bytes;
    }
    void FillEventArgs(const vxScriptFunction* func, const vxEventDef* evdef, int start, int argsize, vxEventWord* data,
                       bool& entityMissing);
    void DropEvent(const vxEventDef* evdef, int argsize);
    static bool TakesOnlyReceiver(const vxEventDef* evdef, int argsize) {
        return argsize == 4 && evdef->GetArgFormat()[0] == '\0';
    }
    inline void RunEventHandler(vxEntity* ent, vxEventThunk handler, const vxEventDef* evdef, int argsize,
                                const vxEventWord* data);
    inline void CallReceiverEvent(const vxScriptFunction* func, int argsize, int receiver);
    unsigned char* FieldAddress(int handle, int size) const;
    static unsigned char* ObjectField(int objectRef, int offset, int size);
    static const vxScriptObject* ValidObject(int objectRef);
    void ObjectCall(const vxScriptStatement& st);
    void ThreadStart(const vxScriptStatement& st, bool object);
    inline void PushFrame();
    inline void OpenLocals(const vxScriptFunction* func, int locals);
    inline void PopFrame();
    inline void StoreReturnValue(const vxScriptVarDef* returnDef);
    inline bool EnterFunctionFast(const vxScriptFunction* func);
    inline bool LeaveFunctionFast(const vxScriptVarDef* returnDef);
    inline bool ExecuteStatement(const vxScriptLinkedStatement& ls, unsigned char*& frame, int& ip, int& budget);

    vxScriptFrame callStack[MAX_STACK_DEPTH];
    int callStackDepth;
    int maxCallStackDepth;
    alignas(16) unsigned char localStack[LOCALSTACK_SIZE];
    int localStackUsed;
    int localStackBase;
    int maxLocalStackUsed;
    int clearedTo;  // the stack is zero from here up, as when it was made
    const vxScriptFunction* currentFunction;
    int instructionPointer;
    int pendingPop;
    const vxEventDef* multiFrameEvent;
    vxEntity* eventEntity;
    vxThread* thread;
};

#endif
