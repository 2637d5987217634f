// GUI scripts: the command table, reading one command, the fix-up of parameters once the
// whole GUI is read, and running a list on a window.
#include "ui/GuiScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/LangDict.h"
#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "sound/SoundWorld.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/WinVar.h"
#include "ui/Window.h"

namespace {

// Turns the text of GUI commands into calls on a window, in three stages that must keep their
// order. Parsing matches the command word to a row of the table and keeps the words after it as
// owned string variables. Once the windows exist, the fix-up swaps some of those strings for
// window variables or vectors, which the set and transition handlers depend on. Running a list
// then evaluates conditions, runs the chosen branch and hands the parameters to the row's handler.
bool IsStr(const vxWinVar* var) { return var && (var->Kind() == WINVAR_STR || var->Kind() == WINVAR_BACKGROUND); }

// The index is not checked here, so a handler tests parms->Num() before it asks for a text.
const char* ParmText(const vxList<vxGuiScriptParm>* parms, int index) { return (*parms)[index].var->c_str(); }

// Falls back to the window itself when there is no GUI or no desktop, so callers can use the
// result without a null test.
vxWindow* DesktopOf(vxWindow* win) {
    vxUserInterfaceLocal* gui = win->GetGui();
    return gui && gui->GetDesktop() ? gui->GetDesktop() : win;
}

const char* GuiFile(vxWindow* win) { return win->GetGuiSourceFile(); }

// A handler with fewer parameters than its table minimum does nothing; the parse reported it.

void Script_Set(vxWindow* win, vxList<vxGuiScriptParm>* parms) {
    if (parms->Num() < 2) {
        return;
    }
    vxWinVar* dest = (*parms)[0].var;
    // FixupSet leaves the first parameter as plain text when it names no variable, which is how
    // the word "cmd" arrives here.
    if (IsStr(dest) && vxStr::CompareNoCase(dest->c_str(), "cmd") == 0) {
        vxStr command = ParmText(parms, 1);
        // Later parameters are quoted so that one holding spaces stays a single argument: the
        // texts play, a b become play "a b".
        for (int i = 2; i < parms->Num(); i++) {
            command += " \"";
            command += ParmText(parms, i);
            command += "\"";
        }
        win->AppendCommand(command.c_str());
        return;
    }
    dest->Set(ParmText(parms, 1));
    dest->SetEval(false);
}

void Script_SetFocus(vxWindow* win, vxList<vxGuiScriptParm>* parms) {
    if (parms->Num() < 1 || !IsStr((*parms)[0].var)) {
        return;
    }
    vxWindowDrawEntry* entry = DesktopOf(win)->FindChildByName(ParmText(parms, 0));
    // An entry may stand for a simple window, which has no win; focus then stays where it is.
    if (entry && entry->win) {
        win->SetFocusChild(entry->win);
    }
}

void Script_EndGame(vxWindow*, vxList<vxGuiScriptParm>*) {
    if (cvarSystem) {
        cvarSystem->SetCVarBool("g_nightmare", true);
    }
    // The two systems are tested separately, so a missing one does not stop the other's step. The
    // disconnect is appended to the command buffer with its newline instead of being called from
    // inside the running script.
    if (cmdSystem) {
        cmdSystem->BufferCommandText(EXEC_APPEND, "disconnect\n");
    }
}

void Script_ResetTime(vxWindow* win, vxList<vxGuiScriptParm>* parms) {
    if (parms->Num() < 1 || !IsStr((*parms)[0].var)) {
        return;
    }
    vxWindow* target = win;
    int time;
    // The meaning of the first parameter depends on the count. With two, as in resetTime "menu"
    // 500, it names the window and the second is the time; a name that finds no full window falls
    // back to win. With one, it is the time for win itself.
    if (parms->Num() >= 2) {
        vxWindowDrawEntry* entry = DesktopOf(win)->FindChildByName(ParmText(parms, 0));
        if (entry && entry->win) {
            target = entry->win;
        }
        time = atoi(ParmText(parms, 1));
    } else {
        time = atoi(ParmText(parms, 0));
    }
    target->ResetTime(time);
    target->UpdateRegisters(-1, true);
}

void Script_ShowCursor(vxWindow* win, vxList<vxGuiScriptParm>* parms) {
    if (parms->Num() < 1 || !IsStr((*parms)[0].var)) {
        return;
    }
    vxWindow* desktop = DesktopOf(win);
    // The flag is a negative one, so 0 sets it and hides the cursor. Text that is not a number
    // reads as 0 in atoi and hides it too. The flag goes on the desktop, whichever window ran the
    // script.
    if (atoi(ParmText(parms, 0)) == 0) {
        desktop->SetFlags(WIN_NOCURSOR);
    } else {
        desktop->ClearFlags(WIN_NOCURSOR);
    }
}

void Script_ResetCinematics(vxWindow* win, vxList<vxGuiScriptParm>*) { win->ResetCinematics(); }

void Script_Transition(vxWindow* win, vxList<vxGuiScriptParm>* parms) {
    // Destination, start, end and time are required; the acceleration and deceleration after them
    // are optional.
    if (parms->Num() <= 3) {
        return;
    }
    vxWinVar* dest = (*parms)[0].var;
    const vxWinVarKind kind = dest->Kind();
    const bool destFits = kind == WINVAR_VEC4 || kind == WINVAR_RECTANGLE || kind == WINVAR_FLOAT;
    // These kinds exist only after FixupTransition has run: a destination it could not find is
    // still a string and is refused here. The test on parameters 1 and 2 also guards the
    // static_casts to vxWinVec4 below.
    if (!destFits || (*parms)[1].var->Kind() != WINVAR_VEC4 || (*parms)[2].var->Kind() != WINVAR_VEC4 ||
        !IsStr((*parms)[3].var)) {
        common->Warning("Bad transition in gui %s in window %s\n", GuiFile(win), win->GetName());
        return;
    }
    const int time = atoi(ParmText(parms, 3));
    float accel = 0.0f;
    float decel = 0.0f;
    if (parms->Num() > 4) {
        accel = static_cast<float>(atof(ParmText(parms, 4)));
        // Five parameters give an acceleration only; the deceleration stays 0.
        if (parms->Num() > 5) {
            decel = static_cast<float>(atof(ParmText(parms, 5)));
        }
    }
    dest->SetEval(false);
    const vxVec4& from = static_cast<vxWinVec4*>((*parms)[1].var)->Value();
    const vxVec4& to = static_cast<vxWinVec4*>((*parms)[2].var)->Value();
    win->AddTransition(dest, from, to, time, accel, decel);
    win->StartTransition();
}

void Script_LocalSound(vxWindow*, vxList<vxGuiScriptParm>* parms) {
    if (parms->Num() < 1 || !IsStr((*parms)[0].var)) {
        return;
    }
    // No sound world simply means no sound; the script goes on.
    if (vxGuiScript::localSoundWorld) {
        vxGuiScript::localSoundWorld->PlayLocalShader(ParmText(parms, 0), -1);
    }
}

// Nothing is run from here. The text is added to the window's command text, so the parameter intro
// adds " ; runScript intro".
void Script_RunScript(vxWindow* win, vxList<vxGuiScriptParm>* parms) {
    if (parms->Num() < 1 || !IsStr((*parms)[0].var)) {
        return;
    }
    // The separator comes first even on an empty text; the caller splits on it.
    win->AppendCommandText(" ; runScript ");
    win->AppendCommandText(ParmText(parms, 0));
}

void Script_EvalRegs(vxWindow* win, vxList<vxGuiScriptParm>*) { win->UpdateRegisters(-1, true); }

// Reads "a,b,c,d" or "a b c d"; missing components stay 0.
void ScanVec4(const char* text, vxVec4& out) {
    // Zeroed first because sscanf stops at the first part it cannot read: "10,20" gives 10, 20, 0,
    // 0. One comma anywhere selects the comma format, and since %f skips leading blanks, "1, 2, 3,
    // 4" is read in full.
    out.Set(0.0f, 0.0f, 0.0f, 0.0f);
    const char* format = strchr(text, ',') ? "%f,%f,%f,%f" : "%f %f %f %f";
    sscanf(text, format, &out.x, &out.y, &out.z, &out.w);
}

}  // namespace

// The two numbers are the smallest and largest parameter counts, without the command word, and
// Parse checks them. FixupParms recognises set and transition by their handler pointers, so a row
// given another handler also loses its special fix-up.
const vxGuiScriptCommand vxGuiScript::COMMANDS[] = {
    {"set", Script_Set, 2, 999},
    {"setFocus", Script_SetFocus, 1, 1},
    {"endGame", Script_EndGame, 0, 0},
    {"resetTime", Script_ResetTime, 0, 2},
    {"showCursor", Script_ShowCursor, 1, 1},
    {"resetCinematics", Script_ResetCinematics, 0, 2},
    {"transition", Script_Transition, 4, 6},
    {"localSound", Script_LocalSound, 1, 1},
    {"runScript", Script_RunScript, 1, 1},
    {"evalRegs", Script_EvalRegs, 0, 0},
};
// Taken from the array so that it follows when rows are added; it has to stand after the table,
// whose size the header leaves open.
const int vxGuiScript::NUM_COMMANDS = sizeof(COMMANDS) / sizeof(COMMANDS[0]);

vxSoundWorld* vxGuiScript::localSoundWorld = nullptr;

vxGuiScript::~vxGuiScript() {
    delete ifList;
    delete elseList;
    for (int i = 0; i < parms.Num(); i++) {
        // A parameter that was resolved to a window's variable, or handed to the window in
        // FixupSet, has owned cleared; deleting it here would leave the window with a dangling
        // pointer.
        if (parms[i].owned) {
            delete parms[i].var;
        }
    }
}

// Borrowed variables are counted along with the owned ones.
int vxGuiScript::ParmsSize() const {
    int size = 0;
    for (int i = 0; i < parms.Num(); i++) {
        size += parms[i].var->Size();
    }
    return size;
}

const vxGuiScriptCommand* vxGuiScript::FindCommand(const char* name) {
    for (int i = 0; i < NUM_COMMANDS; i++) {
        if (vxStr::CompareNoCase(name, COMMANDS[i].name) == 0) {
            return &COMMANDS[i];
        }
    }
    return nullptr;
}

bool vxGuiScript::Parse(vxParser* src) {
    vxToken token;
    if (!src->ReadToken(&token)) {
        src->Error("Unexpected end of file");
        return false;
    }
    command = FindCommand(token.c_str());
    // The command stays null, and if Error returns, the loop below still consumes the parameters
    // so that the next statement starts at its own first word. Execute passes over a null command.
    if (!command) {
        src->Error("Unknown script call %s", token.c_str());
    }
    for (;;) {
        if (!src->ReadToken(&token)) {
            src->Error("Unexpected end of file");
            return false;
        }
        if (strcmp(token.c_str(), ";") == 0) {
            break;
        }
        if (strcmp(token.c_str(), "}") == 0) {
            // The brace closes the enclosing block, so it goes back for the reader of that block.
            src->UnreadToken(&token);
            break;
        }
        // The grammar ends a command only at ";" or "}", so a statement whose ";" is missing
        // swallows the next one as parameters without a word.
        if (const vxGuiScriptCommand* word = FindCommand(token.c_str())) {
            src->Warning("script %s takes the command word '%s' as a parameter: is a ';' missing?",
                         command ? command->name : "call", word->name);
        }
        // Parameters stay plain text at this stage, since the windows they name may come later in
        // the file. FixupParms looks them up afterwards.
        vxWinStr* str = new vxWinStr();
        *str = token.c_str();
        vxGuiScriptParm parm;
        parm.var = str;
        parms.Append(parm);
    }
    // A wrong count is reported but does not end the parse; handlers that need parameters test the
    // count again before touching them.
    if (command && (parms.Num() < command->minParms || parms.Num() > command->maxParms)) {
        src->Error("incorrect number of parameters for script %s", command->name);
    }
    return true;
}

void vxGuiScript::Execute(vxWindow* win) {
    // Null for an "if" statement, whose branches the list has already run by the time it calls
    // this.
    if (command) {
        command->handler(win, &parms);
    }
}

// May delete the old variable and with it the text its c_str() points to, so callers copy that
// text into a vxStr before they call.
void vxGuiScript::ReplaceParm(int index, vxWinVar* var, bool owned) {
    if (parms[index].owned) {
        delete parms[index].var;
    }
    parms[index].var = var;
    parms[index].owned = owned;
}

void vxGuiScript::FixupParms(vxWindow* win) {
    if (command && command->handler == Script_Set) {
        FixupSet(win);
        return;
    }
    if (command && command->handler == Script_Transition) {
        FixupTransition(win);
        return;
    }
    // Other commands keep their string variables and have them initialised again from their own
    // text, now with the window at hand. The copy is needed because Init works on the very
    // variable that holds the text.
    for (int i = 0; i < parms.Num(); i++) {
        vxStr text = parms[i].var->c_str();
        parms[i].var->Init(text.c_str(), win);
    }
}

void vxGuiScript::FixupSet(vxWindow* win) {
    if (parms.Num() == 0) {
        return;
    }
    bool isBackground = false;
    bool isCmd = false;
    vxStr target = parms[0].var->c_str();
    // A name that is found makes the parameter the window's own variable, so Script_Set writes
    // straight into it. A name that is not found stays the script's private string, and "cmd" is
    // considered only in that case.
    if (vxWinVar* dest = win->GetWinVarByName(target.c_str(), true)) {
        ReplaceParm(0, dest, false);
        isBackground = dest->Kind() == WINVAR_BACKGROUND;
    } else {
        isCmd = vxStr::CompareNoCase(target.c_str(), "cmd") == 0;
    }
    for (int i = 1; i < parms.Num(); i++) {
        vxStr text = parms[i].var->c_str();
        if (vxStr::CompareNoCaseN(text.c_str(), "gui::", 5) == 0) {
            // The new variable is bound through Init and then registered with the window, which
            // takes it over; hence owned is false although it was allocated here.
            vxWinStr* bound = new vxWinStr();
            bound->Init(text.c_str(), win);
            win->AddDefinedVariable(bound);
            ReplaceParm(i, bound, false);
        } else if (text[0] == '$') {
            // The parameter becomes the other variable itself and not a copy, so a later set reads
            // the value it has at that moment. The search starts at the desktop, and an unknown
            // name keeps its text, dollar sign included.
            if (vxWinVar* var = DesktopOf(win)->GetWinVarByName(text.c_str() + 1, true)) {
                ReplaceParm(i, var, false);
            }
        } else if (strncmp(text.c_str(), "#str_", 5) == 0) {
            // Translated once, at fix-up; Script_Set then sees the translated text and not the
            // key. Without a dictionary the key remains.
            if (common && common->GetLanguageDict()) {
                parms[i].var->Set(common->GetLanguageDict()->GetString(text.c_str()));
            }
        } else if (isBackground) {
            // The material is looked up while the GUI loads, but the parameter stays its name:
            // Script_Set assigns that text to the background variable.
            if (declManager) {
                if (const vxMaterial* mat = declManager->FindMaterial(text.c_str(), true)) {
                    mat->SetSort(-2.0f);
                }
            }
        } else if (isCmd) {
            if (parms[i].var->GetDict()) {
                parms[i].var->Update();
                text = parms[i].var->c_str();
            }
            // Sounds a command plays are loaded now rather than in the middle of a menu. A
            // malformed command text is reported and scanned on; it must not end the GUI load.
            vxParser src(text.c_str(), text.Length(), "command", 0x1808 | LEXER_NO_FATAL_ERRORS);
            vxToken token;
            while (src.ReadToken(&token)) {
                if (vxStr::CompareNoCase(token.c_str(), "play") == 0) {
                    // The word after play is taken as the sound's name: the text play menu_click
                    // looks up menu_click. A play at the very end has no name and looks up
                    // nothing.
                    if (src.ReadToken(&token) && token.Length() && declManager) {
                        declManager->FindSoundShader(token.c_str(), true);
                    }
                }
            }
        }
    }
}

namespace {

// Whether var is the "rect" of the window or simple window of an entry, and that owner's parent.
vxWindow* RectOwnerParent(vxWindowDrawEntry* owner, const vxWinVar* var) {
    if (!owner) {
        return nullptr;
    }
    if (owner->win) {
        // Compared by address, so a variable that merely holds equal numbers does not count as the
        // rect. Null, also the result for a window without a parent, makes FixupTransition leave
        // the coordinates as they are.
        return owner->win->GetWinVarByName("rect") == var ? owner->win->GetParent() : nullptr;
    }
    if (owner->simp) {
        return owner->simp->GetWinVarByName("rect") == var ? owner->simp->parent : nullptr;
    }
    return nullptr;
}

// Unlike RectOwnerParent, this gives the parent whatever the variable is; the rect test is made on
// the source side.
vxWindow* OwnerParent(vxWindowDrawEntry* owner) {
    if (!owner) {
        return nullptr;
    }
    return owner->win ? owner->win->GetParent() : (owner->simp ? owner->simp->parent : nullptr);
}

}  // namespace

void vxGuiScript::FixupTransition(vxWindow* win) {
    // Between one and three parameters are still fixed up after this warning, but
    // Script_Transition returns without acting on them.
    if (parms.Num() <= 3) {
        common->Warning("Window %s in gui %s has a bad transition definition", win->GetName(), GuiFile(win));
    }
    if (parms.Num() == 0) {
        return;
    }
    vxWindowDrawEntry* destOwner = nullptr;
    vxStr destName = parms[0].var->c_str();
    if (vxWinVar* dest = win->GetWinVarByName(destName.c_str(), true, &destOwner)) {
        ReplaceParm(0, dest, false);
    } else {
        common->Warning("Window %s in gui %s: a transition does not have a valid destination var %s", win->GetName(),
                        GuiFile(win), destName.c_str());
    }
    // The lookups below reuse the shared self entry; keep what the destination's owner is.
    vxWindowDrawEntry destEntry;
    if (destOwner) {
        destEntry = *destOwner;
        destOwner = &destEntry;
    }
    // The time, acceleration and deceleration after these two remain strings, which the handler
    // reads as numbers.
    for (int i = 1; i <= 2 && i < parms.Num(); i++) {
        vxStr text = parms[i].var->c_str();
        // Made whatever the text is, so the handler finds a vxWinVec4 in both places even when a $
        // name is not found.
        vxWinVec4* value = new vxWinVec4();
        if (text[0] == '$') {
            vxWindowDrawEntry* srcOwner = nullptr;
            if (vxWinVar* var = win->GetWinVarByName(text.c_str() + 1, true, &srcOwner)) {
                // Copies the value as it is at fix-up. Unlike a $ parameter of set, it does not
                // follow the source variable later.
                value->Set(var->c_str());
                vxWindow* srcParent = RectOwnerParent(srcOwner, var);
                vxWindow* destParent = OwnerParent(destOwner);
                // A rect is relative to its parent, so a rect taken from another parent is carried
                // over through screen coordinates. If the source parent's client area starts at
                // (100, 50) and the destination's at (40, 20), the point (10, 5) becomes (110, 55)
                // and then (70, 35). Width and height are kept.
                if (srcParent && destParent) {
                    float point[2] = {value->Value().x, value->Value().y};
                    srcParent->ClientToScreen(point);
                    destParent->ScreenToClient(point);
                    vxVec4 moved = value->Value();
                    moved.x = point[0];
                    moved.y = point[1];
                    value->SetValue(moved);
                }
            }
        } else {
            vxVec4 v;
            ScanVec4(text.c_str(), v);
            value->SetValue(v);
        }
        // The vector belongs to this script and is deleted with it; the string it replaces is
        // deleted now.
        ReplaceParm(i, value, true);
    }
}

vxGuiScriptList::~vxGuiScriptList() {
    // Deleting a statement also deletes its branch lists, so a whole nested script goes with its
    // outermost list.
    for (int i = 0; i < list.Num(); i++) {
        delete list[i];
    }
}

void vxGuiScriptList::Execute(vxWindow* win) {
    for (int i = 0; i < list.Num(); i++) {
        vxGuiScript* script = list[i];
        // A conditionReg of -1 marks a plain command. A conditional statement on a window without
        // operations runs neither branch.
        if (script->conditionReg >= 0 && win->NumOps() > 0) {
            // Exactly 0 is false and any other value true. The register is evaluated when its
            // statement is reached, so it can see what earlier statements of the list have set.
            if (win->UpdateRegisters(script->conditionReg, false) == 0.0f) {
                win->RunScriptList(script->elseList);
            } else {
                win->RunScriptList(script->ifList);
            }
        }
        script->Execute(win);
    }
}

// Meant for one pass over a script: after the first, a resolved parameter's text is the variable's
// value and no longer its name, so a second lookup would search for the wrong thing. Branch lists
// are visited here because FixupParms handles a single statement's own parameters.
void vxGuiScriptList::ResolveParameters(vxWindow* win) {
    for (int i = 0; i < list.Num(); i++) {
        vxGuiScript* script = list[i];
        script->FixupParms(win);
        if (script->ifList) {
            script->ifList->ResolveParameters(win);
        }
        if (script->elseList) {
            script->elseList->ResolveParameters(win);
        }
    }
}
