// Window tree queries: finding windows by name, adding and removing children, the draw-list
// accessors, the tree-wide tests, setting a named window's variable and point conversions.
#include <cstring>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "ui/SimpleWindow.h"
#include "ui/Window.h"

namespace {

// The answer of FindChildByName when a window finds itself; callers use it at once.
vxWindowDrawEntry selfEntry;

// Truncation toward zero after each step, as the script layer's positions expect.
int TruncateSum(int sum, float add) { return vxMath::FloatToIntSat(static_cast<float>(sum) + add); }

}  // namespace

// A match on this window's own name wins over its descendants, and the comparison ignores case.
// The self answer lives in one shared entry, so the next self match of whichever window overwrites
// it; read it before searching again.
vxWindowDrawEntry* vxWindow::FindChildByName(const char* childName) {
    if (vxStr::CompareNoCase(name.c_str(), childName) == 0) {
        selfEntry.win = this;
        selfEntry.simp = nullptr;
        return &selfEntry;
    }
    return SearchChildByName(childName);
}

// Looks only through this window's own draw list and does not descend into child windows. Entries
// without a simp are full windows and are skipped; the first match wins.
vxSimpleWindow* vxWindow::FindSimpleChildByName(const char* childName) {
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].simp && vxStr::CompareNoCase(drawList[i].simp->name.c_str(), childName) == 0) {
            return drawList[i].simp;
        }
    }
    return nullptr;
}

// Records the child and its position in children only. Unlike InsertChild it sets no parent and
// adds no draw entry.
void vxWindow::AppendChild(vxWindow* child) { child->childIndex = children.Append(child); }

// The child goes to the end of children whatever before says; before only decides the draw order.
// With a draw list of A, B and before set to B, the child takes index 1 and B moves to 2. A before
// that is not in this draw list means the end.
bool vxWindow::InsertChild(vxWindow* child, vxWindow* before) {
    child->childIndex = children.Append(child);
    child->parent = this;
    vxWindowDrawEntry entry;
    entry.win = child;
    // A null before must not reach DrawEntryIndex, where it would match the first entry whose win
    // is null.
    int at = before ? DrawEntryIndex(before) : -1;
    if (at < 0) {
        at = drawList.Append(entry);
    } else {
        at = drawList.Insert(entry, at);
    }
    IndexDrawEntry(at);
    return true;
}

void vxWindow::AppendSimpleChild(vxSimpleWindow* simp) {
    vxWindowDrawEntry entry;
    entry.simp = simp;
    IndexDrawEntry(drawList.Append(entry));
}

// Unlinks the child from both lists but does not delete it, so ownership stays with the caller. A
// child missing from either list is tolerated.
void vxWindow::RemoveChild(vxWindow* child) {
    for (int i = 0; i < children.Num(); i++) {
        if (children[i] == child) {
            children.RemoveIndex(i);
            break;
        }
    }
    int at = DrawEntryIndex(child);
    if (at >= 0) {
        drawList.RemoveIndex(at);
        child->LeaveNameIndex();
    }
}

int vxWindow::DrawEntryIndex(const vxWindow* child) const {
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].win == child) {
            return i;
        }
    }
    return -1;
}

// One operation, child, draw entry, timed or named event, or script is enough to disqualify the
// window, as is the editor flag.
bool vxWindow::QualifiesAsSimple() const {
    if (editorFlags & EDITOR_GUI) {
        return false;
    }
    if (ops.Num() || children.Num() || drawList.Num() || timeEvents.Num() || namedEvents.Num()) {
        return false;
    }
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (eventScripts[i]) {
            return false;
        }
    }
    return true;
}

bool vxWindow::HasBoundVariablesBelow() const {
    if (boundVariables.Num()) {
        return true;
    }
    for (int i = 0; i < children.Num(); i++) {
        if (children[i]->HasBoundVariablesBelow()) {
            return true;
        }
    }
    return false;
}

bool vxWindow::HasActionScripts() const {
    if (eventScripts[ON_ACTION]) {
        return true;
    }
    for (int i = 0; i < children.Num(); i++) {
        if (children[i]->HasActionScripts()) {
            return true;
        }
    }
    return false;
}

void vxWindow::SetChildVariableValue(const char* windowName, const char* varName, const char* value) {
    vxWindowDrawEntry* entry = FindChildByName(windowName);
    if (!entry) {
        return;
    }
    vxWinVar* var = entry->simp ? entry->simp->GetWinVarByName(varName) : entry->win->GetWinVarByName(varName);
    if (var) {
        var->Set(value);
        var->SetEval(false);
    }
}

namespace {

// Depth first, last child first, so the deepest hit comes back. marker is shared by the whole
// recursion: while it is set, hits below are discarded, and reaching that window clears it. With
// children A, B, C all under the point, no marker gives C, marker C gives B, and marker A gives
// the parent.
vxWindow* NextUnderPoint(vxWindow* win, float x, float y, vxWindow*& marker) {
    if (win == marker) {
        marker = nullptr;
        return nullptr;
    }
    if (!win->ContainsPoint(x, y)) {
        return nullptr;
    }
    for (int i = win->NumChildren() - 1; i >= 0; i--) {
        vxWindow* found = NextUnderPoint(win->GetChild(i), x, y, marker);
        if (found && !marker) {
            return found;
        }
    }
    return win;
}

}  // namespace

// The walk clears its marker, so it gets a local copy. Null means the point lies outside this
// window or passOver is this window.
vxWindow* vxWindow::NextWindowUnderPoint(float x, float y, vxWindow* passOver) {
    vxWindow* marker = passOver;
    return NextUnderPoint(this, x, y, marker);
}

void vxWindow::ScreenToClient(float* point) const {
    int x = 0;
    int y = 0;
    for (const vxWindow* w = this; w; w = w->parent) {
        x = TruncateSum(x, w->rect.Value().x);
        y = TruncateSum(y, w->rect.Value().y);
    }
    point[0] -= static_cast<float>(x);
    point[1] -= static_cast<float>(y);
}

// Must walk and truncate exactly as ScreenToClient does, or the two would no longer undo each
// other.
void vxWindow::ClientToScreen(float* point) const {
    int x = 0;
    int y = 0;
    for (const vxWindow* w = this; w; w = w->parent) {
        x = TruncateSum(x, w->rect.Value().x);
        y = TruncateSum(y, w->rect.Value().y);
    }
    point[0] += static_cast<float>(x);
    point[1] += static_cast<float>(y);
}
