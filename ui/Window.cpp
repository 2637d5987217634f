// vxWindow: construction, defaults, clean-up, the small tree and flag operations, variable
// lookup by name, the memory estimate and the save-game variable codes.
#include "ui/Window.h"

#include <cstring>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "ui/DeviceContext.h"
#include "ui/GuiScript.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"

// Holds a window's life cycle and its lookups over the tree. Construction and clean-up both end in
// the same reset, which overwrites owned pointers without freeing them, so freeing has to come
// first. Ownership runs through the children list and the simple windows in the draw list; a full
// window in a draw entry is only a reference. Name lookups and save-game codes walk the draw lists
// depth first, while context changes and size totals follow the children. Expression parsing
// borrows process-wide flags, which a window can snapshot and put back.
vxWindowTimeEvent::~vxWindowTimeEvent() { delete event; }

vxWindowNamedEvent::~vxWindowNamedEvent() { delete event; }

vxWindow::vxWindow(vxGuiDrawContext* context, vxUserInterfaceLocal* owner) {
    dc = context;
    gui = owner;
    CommonInit();
}

// Leaves dc null, so the font measurements return 0 until SetDrawContext supplies a context.
vxWindow::vxWindow(vxUserInterfaceLocal* owner) {
    gui = owner;
    CommonInit();
}

void vxWindow::CommonInit() {
    // The array has no initializer in the class, and SetEventScript and ClearContents delete
    // whatever a slot holds, so garbage here would be freed later.
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        eventScripts[i] = nullptr;
    }
    ResetDefaults();
}

vxWindow::~vxWindow() {
    // Restored transitions not linked yet own their owner names.
    DiscardRestoredTransitions();
    ClearContents();
    // Still set when a saved parse state was never restored.
    delete[] savedTempFlags;
    // The shared register file's results belong to this window no longer.
    if (LastEvaluated() == this) {
        ResetExpressionState();
    }
}

// Frees nothing: script slots and window pointers are simply overwritten. Call it on a new window
// or after ClearContents has released the scripts, otherwise they leak. It leaves dc and gui
// alone, which lets the constructors set them first. It also clears parent, so a window reset
// while in a tree needs its parent set again.
void vxWindow::ResetDefaults() {
    forceAspectWidth = 640.0f;
    forceAspectHeight = 480.0f;
    noTime = false;

    childIndex = 0;
    flags = 0;
    lastRunTime = 0;
    fontNum = 0;
    cursorKind = 0;
    origin.Set(0.0f, 0.0f);
    borderSize = 0.0f;
    timelineStart = -1;
    matScalex = 1.0f;
    matScaley = 1.0f;

    visible = true;
    textAlign = 0;
    textAlignx = 0.0f;
    textAligny = 0.0f;
    noEvents = false;
    rotate = 0.0f;
    textScale = 0.35f;
    shear.Set(0.0f, 0.0f);

    backColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    foreColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    hoverColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    matColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    borderColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);

    background = nullptr;
    backGroundName = "";

    focusChild = nullptr;
    captureChild = nullptr;
    hoverChild = nullptr;
    parent = nullptr;
    textShadow = 0;
    hovered = false;
    timelineStart = -1;
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        eventScripts[i] = nullptr;
    }
    hideCursor = false;
}

void vxWindow::ClearContents() {
    // Comes first, while the draw list and the windows it refers to still exist.
    LeaveNameIndex();
    // Only the simple windows are owned through this list; full windows are deleted once, through
    // children, further down.
    for (int i = 0; i < drawList.Num(); i++) {
        delete drawList[i].simp;
    }
    registerList.Reset();
    for (int i = 0; i < namedEvents.Num(); i++) {
        delete namedEvents[i];
    }
    namedEvents.Clear();
    drawList.Clear();
    // Each child's destructor runs ClearContents on its own contents, so this takes down the whole
    // subtree.
    for (int i = 0; i < children.Num(); i++) {
        delete children[i];
    }
    children.Clear();
    for (int i = 0; i < definedVariables.Num(); i++) {
        delete definedVariables[i];
    }
    definedVariables.Clear();
    for (int i = 0; i < timeEvents.Num(); i++) {
        delete timeEvents[i];
    }
    timeEvents.Clear();
    // Must precede ops.Clear(), because the unresolved names are reachable only through the
    // operations.
    FreePendingNames();
    ops.Clear();
    // These variables belong to others, so the pointers are dropped and not deleted.
    boundVariables.Clear();
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        delete eventScripts[i];
        eventScripts[i] = nullptr;
    }
    ResetDefaults();
}

// An operation with b == -2 keeps an owned character array in a. Resetting it to a = 0, b = -1
// marks it as holding no name, so a second call cannot free the array again.
void vxWindow::FreePendingNames() {
    for (int i = 0; i < ops.Num(); i++) {
        if (ops[i].b == -2) {
            delete[] ops[i].PendingName();
            ops[i].a = 0;
            ops[i].b = -1;
        }
    }
}

const char* vxWindow::GetGuiSourceFile() const { return gui ? gui->GetSourceFile() : ""; }

// Hands the context to the whole subtree. Null is accepted: the size call is skipped and the
// subtree is left without a context.
void vxWindow::SetDrawContext(vxGuiDrawContext* context) {
    dc = context;
    if (dc) {
        dc->SetSize(forceAspectWidth, forceAspectHeight);
    }
    for (int i = 0; i < children.Num(); i++) {
        children[i]->SetDrawContext(context);
    }
}

// A variable already in the list is ignored, so RefreshBoundVariables updates it once per pass
// however often it was added.
void vxWindow::AddBoundVariable(vxWinVar* var) {
    for (int i = 0; i < boundVariables.Num(); i++) {
        if (boundVariables[i] == var) {
            return;
        }
    }
    boundVariables.Append(var);
}

void vxWindow::RefreshBoundVariables() {
    for (int i = 0; i < boundVariables.Num(); i++) {
        boundVariables[i]->Update();
    }
}

// Joins commands with " ; ": "a" then "b" gives "a ; b". A null first command leaves the text
// empty, so the next one still counts as first; a later null adds just the separator.
void vxWindow::AppendCommand(const char* cmd) {
    if (commandText.Length() == 0) {
        commandText = cmd ? cmd : "";
        return;
    }
    commandText += " ; ";
    if (cmd) {
        commandText += cmd;
    }
}

void vxWindow::SelectFont() {
    if (dc) {
        dc->SetFont(fontNum);
    }
}

float vxWindow::FontLineHeight() {
    if (!dc) {
        return 0.0f;
    }
    // The measurement takes only a scale, so this window's font has to be made current in the
    // context first.
    SelectFont();
    return static_cast<float>(dc->MaxCharHeight(textScale));
}

float vxWindow::FontCharWidth() {
    if (!dc) {
        return 0.0f;
    }
    SelectFont();
    return static_cast<float>(dc->MaxCharWidth(textScale));
}

bool vxWindow::ContainsPoint(float x, float y) const {
    return vxRectangle(screenX, screenY, drawRect.w, drawRect.h).Contains(x, y);
}

bool vxWindow::RectContainsPoint(const vxRectangle& r, float x, float y) const {
    // Shifts r from the space of drawRect to the screen. With drawRect.x = 10 and screenX = 110,
    // an r.x of 15 becomes 115.
    vxRectangle moved(r.x + screenX - drawRect.x, r.y + screenY - drawRect.y, r.w, r.h);
    return moved.Contains(x, y);
}

void vxWindow::DisableRegister(const char* regName) {
    if (vxRegister* reg = registerList.FindRegister(regName)) {
        reg->enabled = false;
    }
}

void vxWindow::MoveTo(float x, float y) {
    // Without this, the register driving "rect" could overwrite the new position at a later
    // evaluation. Width and height are kept.
    DisableRegister("rect");
    const vxRectangle& r = rect.Value();
    rect = vxRectangle(x, y, r.w, r.h);
}

// Compares names without regard to case and tests an entry before descending into it, so of two
// equal names the earlier in depth-first order wins. This window's own name is not tested. The
// result points into a draw list, so don't hold it across changes to that list.
vxWindowDrawEntry* vxWindow::WalkChildByName(const char* childName) {
    for (int i = 0; i < drawList.Num(); i++) {
        vxWindowDrawEntry& entry = drawList[i];
        if (entry.win) {
            if (vxStr::CompareNoCase(entry.win->name.c_str(), childName) == 0) {
                return &entry;
            }
            if (vxWindowDrawEntry* found = entry.win->WalkChildByName(childName)) {
                return found;
            }
        } else if (entry.simp && vxStr::CompareNoCase(entry.simp->name.c_str(), childName) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

namespace {

// The variables transitions can drive and their save-game codes.
int OwnVariableCode(vxWindow* win, const vxWinVar* var) {
    if (var == &win->rect) {
        return 260;
    }
    if (var == &win->backColor) {
        return 292;
    }
    if (var == &win->matColor) {
        return 324;
    }
    if (var == &win->foreColor) {
        return 356;
    }
    if (var == &win->hoverColor) {
        return 388;
    }
    if (var == &win->borderColor) {
        return 420;
    }
    if (var == &win->textScale) {
        return 452;
    }
    if (var == &win->rotate) {
        return 472;
    }
    return -1;
}

}  // namespace

// Searches below this window only; GetVariableCode tests the window's own variables before coming
// here. When a full window matches, owner (which may be null) receives that window and a null
// simp.
int vxWindow::GetBuiltinVariableCode(const vxWinVar* var, vxWindowDrawEntry* owner) {
    for (int i = 0; i < drawList.Num(); i++) {
        vxWindowDrawEntry& entry = drawList[i];
        if (entry.simp) {
            int code = entry.simp->GetBuiltinVariableCode(var, owner);
            if (code != -1) {
                return code;
            }
            // A simple entry has no full window to examine or descend into.
            continue;
        }
        int code = OwnVariableCode(entry.win, var);
        if (code != -1) {
            if (owner) {
                owner->win = entry.win;
                owner->simp = nullptr;
            }
            return code;
        }
        code = entry.win->GetBuiltinVariableCode(var, owner);
        if (code != -1) {
            return code;
        }
    }
    return -1;
}

int vxWindow::GetVariableCode(const vxWinVar* var, vxWindowDrawEntry* owner) {
    int code = OwnVariableCode(this, var);
    if (code != -1) {
        if (owner) {
            owner->win = this;
            owner->simp = nullptr;
        }
        return code;
    }
    return GetBuiltinVariableCode(var, owner);
}

// The flags are shared by the whole process, so this copy protects them while another parse uses
// them. There is one snapshot per window: saving again replaces it, and restoring consumes it,
// after which a further restore does nothing.
void vxWindow::SaveExpressionParseState() {
    delete[] savedTempFlags;
    savedTempFlags = new bool[MAX_EXPRESSION_REGISTERS];
    memcpy(savedTempFlags, TemporaryFlags(), MAX_EXPRESSION_REGISTERS * sizeof(bool));
}

void vxWindow::RestoreExpressionParseState() {
    if (!savedTempFlags) {
        return;
    }
    memcpy(TemporaryFlags(), savedTempFlags, MAX_EXPRESSION_REGISTERS * sizeof(bool));
    delete[] savedTempFlags;
    savedTempFlags = nullptr;
}

void vxWindow::LoadBackground() {
    // A name bound to a dictionary is refreshed first, so the lookup below uses its current value.
    if (backGroundName.GetDict()) {
        backGroundName.Update();
    }
    // With an empty name or no declaration manager, background keeps its previous value.
    if (backGroundName.MaterialName().Length() > 0 && declManager) {
        background = declManager->FindMaterial(backGroundName.MaterialName().c_str(), true);
    }
    // Done even when no material was looked up, so the variable knows where this window keeps its
    // material pointer.
    backGroundName.SetMaterialPtr(&background);
}

// Takes ownership of list; null empties the slot. The slot must be below SCRIPT_COUNT, as it is
// not checked, and list must not be the one already there, since that is deleted first.
void vxWindow::SetEventScript(int slot, vxGuiScriptList* list) {
    delete eventScripts[slot];
    eventScripts[slot] = list;
}

// ---- variables by name ----

namespace {

// Counts a string's buffer only when it has outgrown the one built into the string object.
int HeapSize(const vxStr& s) { return s.Allocated() > vxStr::BASE_BUFFER_SIZE ? s.Allocated() : 0; }

int NameLength(const vxWinVar& var) { return var.GetRawName() ? static_cast<int>(strlen(var.GetRawName())) : 0; }

// Uses fixed figures in place of sizeof: 16 for the list and 32 per command plus its parameters.
// Two commands with 10 bytes of parameters each give 16 + 42 + 42 = 100.
int ScriptListSize(const vxGuiScriptList* list) {
    int size = 16;
    for (int i = 0; i < list->Num(); i++) {
        size += 32 + (*list)[i]->ParmsSize();
    }
    return size;
}

}  // namespace

vxWindowDrawEntry* vxWindow::OwnerEntryInParent() { return parent ? parent->FindChildByName(name.c_str()) : nullptr; }

vxWinVar* vxWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    if (owner) {
        *owner = nullptr;
    }
    vxWinVar* found = nullptr;
    // Each index selects from members below, so the two tables must change together. "background"
    // and "backGroundName" share index 1 and reach the same variable.
    static const struct {
        const char* name;
        int index;
    } builtins[] = {{"notime", 0},    {"background", 1}, {"backGroundName", 1}, {"visible", 2},    {"rect", 3},
                    {"backColor", 4}, {"matColor", 5},   {"foreColor", 6},      {"hoverColor", 7}, {"borderColor", 8},
                    {"textScale", 9}, {"rotate", 10},    {"noEvents", 11},      {"text", 12},      {"hidecursor", 13}};
    vxWinVar* const members[] = {&noTime,     &backGroundName, &visible,   &rect,   &backColor, &matColor, &foreColor,
                                 &hoverColor, &borderColor,    &textScale, &rotate, &noEvents,  &text,     &hideCursor};
    for (const auto& b : builtins) {
        if (vxStr::CompareNoCase(varName, b.name) == 0) {
            found = members[b.index];
            break;
        }
    }
    // Runs even after a built-in matched, so a defined variable of the same name takes precedence.
    for (int i = 0; i < definedVariables.Num(); i++) {
        if (vxStr::CompareNoCase(varName, definedVariables[i]->GetName()) == 0) {
            found = definedVariables[i];
            break;
        }
    }
    if (found) {
        // A leading '$' leaves the register enabled, so it goes on driving the variable.
        if (fixup && varName[0] != '$') {
            DisableRegister(varName);
        }
        if (owner && parent) {
            *owner = OwnerEntryInParent();
        }
        return found;
    }
    // A lookup can create a variable here, even without fixup: an unknown name containing "gui::"
    // and longer than five characters becomes a string variable owned by this window. The bare
    // prefix "gui::" is exactly five long and does not qualify.
    if (strlen(varName) > 5 && strstr(varName, "gui::")) {
        vxWinStr* var = new vxWinStr();
        var->Init(varName, this);
        definedVariables.Append(var);
        return var;
    }
    if (!fixup) {
        return nullptr;
    }
    const char* sep = strstr(varName, "::");
    // "::rect" is refused because its window part is empty.
    if (!sep || sep == varName || !gui || !gui->GetDesktop()) {
        return nullptr;
    }
    vxStr winName(varName);
    // For "Panel::rect" the separator is at offset 5, so winName becomes "Panel" and rest points
    // at "rect".
    winName.Truncate(static_cast<int>(sep - varName));
    const char* rest = sep + 2;
    vxWindowDrawEntry* entry = gui->GetDesktop()->FindChildByName(winName.c_str());
    if (!entry) {
        return nullptr;
    }
    if (entry->win) {
        // Passing false means rest is not split as another path, and the target window's register
        // stays enabled.
        return entry->win->GetWinVarByName(rest, false, owner);
    }
    if (owner) {
        *owner = entry;
    }
    return entry->simp->GetWinVarByName(rest);
}

// ---- memory ----

int vxWindow::Allocated() {
    int size = 32 + HeapSize(name);
    size += NameLength(text) + HeapSize(text.Value());
    size += NameLength(backGroundName) + HeapSize(backGroundName.MaterialName());
    for (int i = 0; i < definedVariables.Num(); i++) {
        size += definedVariables[i]->Size();
    }
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i]) {
            size += ScriptListSize(eventScripts[i]);
        }
    }
    for (int i = 0; i < timeEvents.Num(); i++) {
        size += 12 + (timeEvents[i]->event ? ScriptListSize(timeEvents[i]->event) : 0);
    }
    for (int i = 0; i < namedEvents.Num(); i++) {
        size += 36 + (namedEvents[i]->event ? ScriptListSize(namedEvents[i]->event) : 0);
    }
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].simp) {
            size += drawList[i].simp->Size();
        }
    }
    return size;
}

// The total depends on win, not on the object it is called on, and win must not be null. A window
// with one leaf child reports 2 * 1024 plus what Allocated returns for both.
int vxWindow::TreeSize(vxWindow* win) {
    // A fixed record size, so the report is the same on every host.
    const int recordSize = 1024;
    int size = recordSize + win->Allocated();
    for (int i = 0; i < win->children.Num(); i++) {
        size += TreeSize(win->children[i]);
    }
    return size;
}

// ---- operations of the layers built on this one ----
// The window save game replaces these base forms.

void vxWindow::RecurseA(int value, bool) {
    for (int i = 0; i < children.Num(); i++) {
        children[i]->RecurseA(value, true);
    }
}

void vxWindow::RecurseB(int value, bool) {
    for (int i = 0; i < children.Num(); i++) {
        children[i]->RecurseB(value, true);
    }
}
