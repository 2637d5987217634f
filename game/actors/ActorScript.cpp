// The actor's script state: the script object's construction, the state switch with its loop
// guard, the pending action, the shutdown of the actor's threads and the state events.
#include "core/text/Lexer.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/script/ScriptThread.h"

namespace {

// State switches one UpdateScript allows before it gives up until the next frame.
const int MAX_STATE_CHANGES = 20;

}  // namespace

bool vxActor::IsScriptDebugged() const { return entityNumber == ai_debugScript.GetInteger(); }

vxThread* vxActor::ConstructScriptObject() {
    if (!scriptObject.HasObject()) {
        gameLocal->RaiseError("No scriptobject set on '%s'.  Check the '%s' entityDef.", Name(), EntityDefName());
    }

    if (scriptThread) {
        scriptThread->EndThread();
    } else {
        scriptThread = new vxThread();
        scriptThread->ManualDelete();
        scriptThread->TakeManualControl();
        scriptThread->SetThreadName(Name());
    }

    const vxScriptFunction* constructor = scriptObject.GetConstructor();
    if (!constructor) {
        gameLocal->RaiseError("Missing constructor on '%s' for entity '%s'", scriptObject.GetTypeName(), Name());
    }

    scriptObject.ClearObject();
    // The constructor runs at the first UpdateScript.
    scriptThread->CallFunction(this, constructor, true);
    return scriptThread;
}

void vxActor::UnknownFunctionError(const char* funcname) const {
    // Before the script object is constructed there is no thread to blame.
    if (scriptThread) {
        scriptThread->Error("Unknown function '%s' in '%s'", funcname, scriptObject.GetTypeName());
    }
    gameLocal->RaiseError("Unknown function '%s' in '%s'", funcname, scriptObject.GetTypeName());
}

const vxScriptFunction* vxActor::GetScriptFunction(const char* funcname) {
    const vxScriptFunction* func = scriptObject.GetFunction(funcname);
    if (!func) {
        UnknownFunctionError(funcname);
    }
    return func;
}

void vxActor::StartState(const vxScriptFunction* func) {
    if (IsScriptDebugged()) {
        gameLocal->Print("%d: %s: State: %s\n", gameLocal->time, Name(), func->Name());
    }
    state = func;
    scriptThread->CallFunction(this, func, true);
}

void vxActor::SetState(const vxScriptFunction* newState) {
    if (!newState) {
        gameLocal->RaiseError("vxActor::SetState: Null state");
    }
    // A restored actor can name a state without having a thread to run it.
    if (!scriptThread) {
        gameLocal->RaiseError("vxActor::SetState: no script thread on '%s'", Name());
    }
    idealState = newState;
    StartState(newState);
}

void vxActor::SetStateByName(const char* statename) {
    const vxScriptFunction* func = scriptObject.GetFunction(statename);
    if (!func) {
        UnknownFunctionError(statename);
        gameLocal->RaiseError("vxActor::SetState: Null state");
    }
    SetState(func);
}

void vxActor::UpdateScript() {
    if (!scriptThread) {
        return;
    }
    scriptThread->GetInterpreter().debugOutput = IsScriptDebugged();

    for (int pass = 1; pass <= MAX_STATE_CHANGES; pass++) {
        if (idealState != state) {
            if (!idealState) {
                gameLocal->RaiseError("vxActor::SetState: Null state");
            }
            StartState(idealState);
        }
        if (scriptThread->IsWaiting()) {
            return;
        }
        scriptThread->Execute();
        if (idealState == state) {
            return;
        }
    }
    scriptThread->Warning("vxActor::UpdateScript: exited loop to prevent lockup");
}

const char* vxActor::ScriptWaitsForAction() const { return pendingAction.Length() ? pendingAction.c_str() : nullptr; }

void vxActor::ShutdownAnimStateThreads() {
    headAnim.Shutdown();
    torsoAnim.Shutdown();
    legsAnim.Shutdown();
    if (scriptThread) {
        scriptThread->EndThread();
        delete scriptThread;
        scriptThread = nullptr;
    }
}

vxStr vxActor::StateSaveName(const vxScriptFunction* func) {
    if (!func) {
        return vxStr();
    }
    // The object's type part goes: the restore finds the function in whatever object it is.
    const char* name = func->Name();
    vxLexer lex(name, static_cast<int>(strlen(name)), "vxAI::Save", LEXER_NO_FATAL_ERRORS);
    vxToken token;
    if (strstr(name, "::")) {
        lex.SkipUntilString("::");
    }
    if (!lex.ReadToken(&token)) {
        return vxStr();
    }
    return vxStr(token.c_str());
}

// Events

void vxActor::Event_SetNextState(const char* name) {
    idealState = GetScriptFunction(name);
    if (idealState == state) {
        state = nullptr;
    }
}

void vxActor::Event_SetState(const char* name) {
    Event_SetNextState(name);
    vxThread* thread = vxThread::CurrentThread();
    if (thread) {
        thread->GetInterpreter().doneProcessing = true;
    }
}

void vxActor::Event_GetState() { vxThread::ReturnString(state ? state->Name() : ""); }

void vxActor::Event_FinishAction(const char* name) {
    if (pendingAction == name) {
        pendingAction = "";
    }
}
