// The interpreter's save record and the text of a named variable. A restore checks every
// depth, size, index and position against the program before the interpreter runs again.
#include <cstring>

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// A function pointer means nothing in another run, so it is saved as its distance from the
// program's function 0; the subtraction needs all functions to lie in one array. Null becomes -1,
// which RestoreFunction turns back into null.
static int FunctionIndex(const vxScriptFunction* func) {
    if (!func) {
        return -1;
    }
    vxScriptProgram* program = gameLocal->program;
    return static_cast<int>(func - program->GetFunction(0));
}

// Reads back what FunctionIndex wrote. Any negative index gives null, and what names the field in
// the error text. The upper bound is tested before GetFunction is asked for the entry.
static const vxScriptFunction* RestoreFunction(vxRestoreGame* savefile, const char* what) {
    int index;
    savefile->ReadInt(index);
    if (index < 0) {
        return nullptr;
    }
    if (index >= gameLocal->program->NumFunctions()) {
        savefile->Error("vxInterpreter::Restore: %s function %d is not in the program", what, index);
    }
    return gameLocal->program->GetFunction(index);
}

// The position before a function's first statement counts: a run steps forward first.
static bool InsideFunction(const vxScriptFunction* func, int statement) {
    return statement >= func->firstStatement - 1 && statement < func->firstStatement + func->numStatements;
}

// Restore reads these fields in exactly this order and with the same types, so a field added or
// moved here must change there too. Pointers go out as an index, a name or an object reference.
// The clearedTo mark is not written; Restore rebuilds it through ClaimStack.
void vxInterpreter::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(callStackDepth);
    for (int i = 0; i < callStackDepth; i++) {
        savefile->WriteInt(callStack[i].returnStatement);
        savefile->WriteInt(FunctionIndex(callStack[i].function));
        savefile->WriteInt(callStack[i].stackBase);
    }
    savefile->WriteInt(maxCallStackDepth);
    savefile->WriteInt(localStackUsed);
    // Only the bytes in use are written, so the size must come before them: with 200 bytes in use
    // the record holds 200, not 12288.
    savefile->Write(localStack, localStackUsed);
    savefile->WriteInt(localStackBase);
    savefile->WriteInt(maxLocalStackUsed);
    savefile->WriteInt(FunctionIndex(currentFunction));
    savefile->WriteInt(instructionPointer);
    savefile->WriteInt(pendingPop);
    // The event is stored by name and looked up again on restore; an empty name stands for no
    // event in progress.
    savefile->WriteString(multiFrameEvent ? multiFrameEvent->GetName() : "");
    savefile->WriteObject(eventEntity);
    savefile->WriteObject(thread);
    savefile->WriteBool(doneProcessing);
    savefile->WriteBool(threadDying);
    savefile->WriteBool(terminateOnExit);
    savefile->WriteBool(debugOutput);
}

void vxInterpreter::Restore(vxRestoreGame* savefile) {
    const int numStatements = gameLocal->program->NumStatements();
    savefile->ReadInt(callStackDepth);
    // Tested before the loop, since the depth is the loop's bound over the fixed callStack array.
    // A depth of exactly 64 is a full stack and is accepted.
    if (callStackDepth < 0 || callStackDepth > MAX_STACK_DEPTH) {
        savefile->Error("vxInterpreter::Restore: call stack depth %d out of range", callStackDepth);
    }
    for (int i = 0; i < callStackDepth; i++) {
        savefile->ReadInt(callStack[i].returnStatement);
        // A first, coarse range test against the whole program; the test against the frame's own
        // function waits until the locals stack size is known.
        if (callStack[i].returnStatement < 0 || callStack[i].returnStatement > numStatements) {
            savefile->Error("vxInterpreter::Restore: return statement %d out of range", callStack[i].returnStatement);
        }
        callStack[i].function = RestoreFunction(savefile, "frame");
        savefile->ReadInt(callStack[i].stackBase);
        if (callStack[i].stackBase < 0 || callStack[i].stackBase > LOCALSTACK_SIZE) {
            savefile->Error("vxInterpreter::Restore: stack base %d out of range", callStack[i].stackBase);
        }
    }
    savefile->ReadInt(maxCallStackDepth);
    // An implausible high-water mark does not fail the load: it falls back to the current depth,
    // the lowest value it can truthfully have.
    if (maxCallStackDepth < callStackDepth || maxCallStackDepth > MAX_STACK_DEPTH) {
        maxCallStackDepth = callStackDepth;
    }
    savefile->ReadInt(localStackUsed);
    if (localStackUsed < 0 || localStackUsed > LOCALSTACK_SIZE) {
        savefile->Error("vxInterpreter::Restore: locals stack size %d out of range", localStackUsed);
    }
    // Must come before the read. It moves clearedTo up past the restored bytes; otherwise a later
    // claim could still count them as never used and zero live locals.
    ClaimStack(localStackUsed);
    savefile->Read(localStack, localStackUsed);
    savefile->ReadInt(localStackBase);
    savefile->ReadInt(maxLocalStackUsed);
    currentFunction = RestoreFunction(savefile, "current");
    // The running function's whole frame must lie within the used bytes. With 200 bytes used, a
    // base of 160 and a function needing 48, the frame would end at 208 and is refused.
    if (localStackBase < 0 || localStackBase > localStackUsed ||
        (currentFunction && localStackBase + currentFunction->stackUsed > localStackUsed)) {
        savefile->Error("vxInterpreter::Restore: frame base %d out of range", localStackBase);
    }
    if (maxLocalStackUsed < localStackUsed || maxLocalStackUsed > LOCALSTACK_SIZE) {
        maxLocalStackUsed = localStackUsed;
    }
    savefile->ReadInt(instructionPointer);
    // -1 is valid: it is the position before statement 0, from which a run steps forward onto the
    // first statement.
    if (instructionPointer < -1 || instructionPointer >= numStatements) {
        savefile->Error("vxInterpreter::Restore: statement %d out of range", instructionPointer);
    }
    savefile->ReadInt(pendingPop);
    if (pendingPop < 0 || pendingPop > localStackUsed) {
        savefile->Error("vxInterpreter::Restore: pending argument size %d out of range", pendingPop);
    }
    vxStr eventName;
    savefile->ReadString(eventName);
    multiFrameEvent = nullptr;
    if (eventName.Length()) {
        multiFrameEvent = vxEventDef::FindEvent(eventName.c_str());
        if (!multiFrameEvent) {
            savefile->Error("vxInterpreter::Restore: unknown event '%s'", eventName.c_str());
        }
    }
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // The class is checked before the static_cast below, which does no check of its own. Null
    // passes and means no event entity.
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("vxInterpreter::Restore: event entity is a '%s'", obj->ClassName());
    }
    eventEntity = static_cast<vxEntity*>(obj);
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(vxThread::Type)) {
        savefile->Error("vxInterpreter::Restore: thread is a '%s'", obj->ClassName());
    }
    thread = static_cast<vxThread*>(obj);
    savefile->ReadBool(doneProcessing);
    savefile->ReadBool(threadDying);
    savefile->ReadBool(terminateOnExit);
    savefile->ReadBool(debugOutput);
    if (currentFunction && callStackDepth == 0) {
        savefile->Error("vxInterpreter::Restore: a current function without a call frame");
    }
    // Every frame resumes inside its own function, over a frame that lies on the stack, so
    // that no operand of a restored run reaches past the locals stack.
    if (currentFunction && !InsideFunction(currentFunction, instructionPointer)) {
        savefile->Error("vxInterpreter::Restore: statement %d is not in function '%s'", instructionPointer,
                        currentFunction->Name());
    }
    for (int i = 0; i < callStackDepth; i++) {
        const vxScriptFunction* func = callStack[i].function;
        if (!func) {
            continue;
        }
        // The saved position is where the caller continues, so one is taken off to get the
        // position the run steps forward from. For a function with first statement 100 and 5
        // statements, return statements 100 to 105 pass.
        if (!InsideFunction(func, callStack[i].returnStatement - 1) ||
            callStack[i].stackBase + func->stackUsed > localStackUsed) {
            savefile->Error("vxInterpreter::Restore: call frame %d does not fit function '%s'", i, func->Name());
        }
    }
}

// Writes a variable's value as text. Returns false with text left empty when the level, the
// function, the name or the variable's type gives nothing to show.
bool vxInterpreter::GetVariableText(const char* name, vxStr& text, int level) const {
    text.Clear();
    const vxScriptFunction* func = nullptr;
    int base = localStackBase;
    // Both -1 and callStackDepth select the running function. A level outside the call stack
    // leaves func null, and the call returns false.
    if (level == -1 || level == callStackDepth) {
        func = currentFunction;
    } else if (level >= 0 && level < callStackDepth) {
        func = callStack[level].function;
        // The frame above the one looked at saved its base.
        base = level + 1 < callStackDepth ? callStack[level + 1].stackBase : localStackBase;
    }
    if (!func) {
        return false;
    }
    const vxScriptProgram* program = gameLocal->program;
    vxStr scopeName;
    const char* funcName = func->Name();
    const char* sep = strstr(funcName, "::");
    const vxScriptVarDef* scope = &defNamespace;
    // A name such as "door::open" is split at the "::": "door" is looked up in the global
    // namespace to become the scope, and "open" is then looked up inside it. A plain name keeps
    // the global namespace as its scope.
    if (sep) {
        for (const char* c = funcName; c < sep; c++) {
            scopeName.Append(*c);
        }
        scope = program->GetDef(nullptr, scopeName.c_str(), &defNamespace);
        funcName = sep + 2;
        if (!scope) {
            return false;
        }
    }
    const vxScriptVarDef* funcDef = program->GetDef(nullptr, funcName, scope);
    if (!funcDef) {
        return false;
    }
    // The search widens from the function to its scope to the global namespace, so a local hides a
    // wider variable of the same name. The middle step is skipped when the scope is already the
    // global namespace.
    const vxScriptVarDef* def = program->GetDef(nullptr, name, funcDef);
    if (!def && scope != &defNamespace) {
        def = program->GetDef(nullptr, name, scope);
    }
    if (!def) {
        def = program->GetDef(nullptr, name, &defNamespace);
    }
    if (!def || !def->type) {
        return false;
    }
    const unsigned char* value = nullptr;
    // For a stack variable the definition holds an offset from the frame base, not the value: base
    // 160 and offset 8 give byte 168. If the value would not fit in the locals stack, value stays
    // null and the type's default text is used.
    if (def->state == vxScriptVarDef::DEF_STACK) {
        const int at = base + static_cast<int>(def->value.intValue);
        if (at >= 0 && at + def->type->Size() <= LOCALSTACK_SIZE) {
            value = localStack + at;
        }
    } else if (def->state != vxScriptVarDef::DEF_UNSET) {
        value = def->value.bytes;
    }
    float f[3] = {0.0f, 0.0f, 0.0f};
    int i = 0;
    switch (def->type->Kind()) {
        case KIND_STRING:
            if (value) {
                vxStr::Format(text, "\"%s\"", reinterpret_cast<const char*>(value));
            } else {
                text = "\"\"";
            }
            return true;
        case KIND_FLOAT:
            if (value) {
                // Copied with memcpy because value is only a byte pointer, with no promise of
                // float alignment or type.
                memcpy(f, value, 4);
                vxStr::Format(text, "%g", f[0]);
            } else {
                text = "0";
            }
            return true;
        case KIND_VECTOR:
            if (value) {
                memcpy(f, value, 12);
                vxStr::Format(text, "%g,%g,%g", f[0], f[1], f[2]);
            } else {
                text = "0,0,0";
            }
            return true;
        case KIND_BOOLEAN:
            // Without a value, i keeps its initial 0, so the text is "0" as for a false boolean.
            if (value) {
                memcpy(&i, value, 4);
            }
            vxStr::Format(text, "%d", i);
            return true;
        // Types without a text form here report false, and text is still empty from the Clear at
        // the top.
        default: return false;
    }
}
