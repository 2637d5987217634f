// How a window tree takes input: which child is offered an event first, how focus, capture and
// hover move, when the event scripts run, and how their command texts reach the GUI.
#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

// Offers input events to a window tree from the desktop inward, moves hover, focus and capture on
// the way, and hands back the command text that scripts leave behind. HandleEvent picks a handler
// by event type, and the handlers call it again on a child, so an event descends until a window
// answers. Non-empty text stops the walk in the parents, and an empty string ends only the window
// returning it. Null leads to the common exit, which joins the window's command text with the
// GUI's pending command. The desktop must see an event first: it clears the per-event flags and
// refreshes registers and layout.
extern vxCVar gui_edit;

namespace {

// Along the chain of windows one event passes through, onAction and onActionRelease run at
// most once; every desktop event clears both.
bool actionRun = false;
bool releaseRun = false;

bool NonEmpty(const char* text) { return text && text[0] != '\0'; }

}  // namespace

void vxWindow::MouseEnter() {
    if (!noEvents) {
        RunScript(ON_MOUSEENTER);
    }
}

void vxWindow::MouseExit() {
    if (!noEvents) {
        RunScript(ON_MOUSEEXIT);
    }
}

// This window's variables and script come before its children's. One act string is shared by the
// whole walk, and a window that finds text in it on the way out adds a separator.
void vxWindow::Activate(bool activate, vxStr& act) {
    RefreshBoundVariables();
    RunScript(activate ? ON_ACTIVATE : ON_DEACTIVATE);
    for (int i = 0; i < children.Num(); i++) {
        children[i]->Activate(activate, act);
    }
    if (act.Length()) {
        act += " ; ";
    }
}

void vxWindow::Trigger() {
    RunScript(ON_TRIGGER);
    for (int i = 0; i < children.Num(); i++) {
        children[i]->Trigger();
    }
}

// The search stops at the first child with WIN_CAPTURE, which loses it before w gains it. A null w
// only releases. Returns the former holder, or null.
vxWindow* vxWindow::SetCaptureChild(vxWindow* w) {
    vxWindow* previous = nullptr;
    for (int i = 0; i < children.Num(); i++) {
        if (children[i]->flags & WIN_CAPTURE) {
            previous = children[i];
            previous->LoseCapture();
            break;
        }
    }
    if (w) {
        w->flags |= WIN_CAPTURE;
        w->CaptureGained();
        // Recorded on the desktop rather than on this parent, because the mouse handlers look for
        // captureChild only there.
        vxWindow* desktop = gui && gui->GetDesktop() ? gui->GetDesktop() : this;
        desktop->captureChild = w;
    }
    return previous;
}

// The hover, K_MOUSE1 and K_MOUSE2 walks run from the end of children, so a modal child moved
// there is offered the pointer before its siblings.
void vxWindow::RaiseChild(vxWindow* w) {
    if (!w || !(w->flags & WIN_MODAL)) {
        return;
    }
    for (int i = 0; i < children.Num(); i++) {
        if (children[i] == w) {
            children.RemoveIndex(i);
            children.Append(w);
            return;
        }
    }
}

// Moves the hover command text of a child to the desktop, where the event's result gathers.
static void MoveCommandToDesktop(vxWindow* child, vxWindow* desktop) {
    // Nested hover moves do not pass through HandleEvent, which would empty the text, so it is
    // cleared here to keep it from being appended again later.
    if (child->GetCommandText().Length()) {
        desktop->AppendCommand(child->GetCommandText().c_str());
        child->ClearCommandText();
    }
}

const char* vxWindow::HandleMouseMove(float dx, float dy) {
    if ((flags & WIN_DESKTOP) && captureChild) {
        return captureChild->HandleMouseMove(dx, dy);
    }
    if (dx == -2000.0f || dy == -2000.0f || !gui) {
        return "";
    }
    vxWindow* desktop = gui->GetDesktop() ? gui->GetDesktop() : this;
    const float x = gui->CursorX();
    const float y = gui->CursorY();
    for (int i = children.Num() - 1; i >= 0; i--) {
        vxWindow* child = children[i];
        if (!child->visible || child->noEvents || !child->ContainsPoint(x, y)) {
            continue;
        }
        // Set before the move is passed deeper, so the innermost hovered window has the last word
        // on the cursor.
        if (dc) {
            dc->SetCursor(child->cursorKind);
        }
        child->hovered = true;
        // Only a child that was already hovered passes the move on, so hover sinks one level per
        // move: the first move enters a panel, the second a button inside it.
        if (child == hoverChild) {
            if (!(child->flags & WIN_HOLDCAPTURE)) {
                child->HandleMouseMove(dx, dy);
            }
            return "";
        }
        // The old child's exit text is moved before the new child's script runs, so the desktop
        // receives exit commands ahead of enter commands.
        if (hoverChild) {
            hoverChild->MouseExit();
            MoveCommandToDesktop(hoverChild, desktop);
        }
        hoverChild = child;
        child->MouseEnter();
        MoveCommandToDesktop(child, desktop);
        return "";
    }
    if (hoverChild) {
        hoverChild->MouseExit();
        MoveCommandToDesktop(hoverChild, desktop);
        hoverChild = nullptr;
    }
    return "";
}

// A release while the desktop holds a capture only ends the capture.
bool vxWindow::ReleaseDesktopCapture(bool down) {
    // On true the button handlers return an empty string, so no child sees the release and no
    // onActionRelease runs.
    if (down || !(flags & WIN_DESKTOP) || !captureChild) {
        return false;
    }
    captureChild->LoseCapture();
    captureChild = nullptr;
    return true;
}

const char* vxWindow::HandleMouse1(const sysEvent_t* event, bool* updateVisuals) {
    const bool down = event->value2 != 0;
    if (ReleaseDesktopCapture(down)) {
        return "";
    }
    const float x = gui->CursorX();
    const float y = gui->CursorY();
    for (int i = children.Num() - 1; i >= 0; i--) {
        if (i >= children.Num()) {
            continue;  // a script removed children under us
        }
        vxWindow* child = children[i];
        if (!child->visible || child->noEvents || !child->RectContainsPoint(child->drawRect, x, y)) {
            continue;
        }
        if (down) {
            // Raising may take the child out of slot i, but the entries below i keep their places,
            // so the downward walk still meets each of them.
            RaiseChild(child);
            SetFocusChild(child);
            if (child->flags & WIN_HOLDCAPTURE) {
                SetCaptureChild(child);
            }
        }
        // drawRect decides whether the child is hit, clientRect whether it gets the event. A
        // release between the two passes on to the next sibling.
        if (child->RectContainsPoint(child->clientRect, x, y)) {
            SetFocusChild(child);
            const char* result = child->HandleEvent(event, updateVisuals);
            if (NonEmpty(result)) {
                return result;
            }
            if (child->flags & WIN_MODAL) {
                return "";
            }
        } else if (down) {
            // A click on the border focuses the child but never reaches it.
            SetFocusChild(child);
            if (gui_edit.GetBool()) {
                SetCaptureChild(child);
            }
            return "";
        }
    }
    // Children were offered the press first, so the innermost window whose onAction runs claims
    // it. A window where RunScript reports false leaves the flag clear for its parent.
    if (down && !actionRun) {
        if (RunScript(ON_ACTION)) {
            actionRun = true;
        }
        return nullptr;
    }
    if (!releaseRun && RunScript(ON_ACTIONRELEASE)) {
        releaseRun = true;
    }
    return nullptr;
}

const char* vxWindow::HandleMouse2(const sysEvent_t* event, bool* updateVisuals) {
    const bool down = event->value2 != 0;
    if (ReleaseDesktopCapture(down)) {
        return "";
    }
    const float x = gui->CursorX();
    const float y = gui->CursorY();
    for (int i = children.Num() - 1; i >= 0; i--) {
        if (i >= children.Num()) {
            continue;
        }
        vxWindow* child = children[i];
        if (!child->visible || child->noEvents || !child->RectContainsPoint(child->drawRect, x, y)) {
            continue;
        }
        if (down) {
            RaiseChild(child);
            SetFocusChild(child);
        }
        // Matters for presses only, since a release during a desktop capture has already returned.
        // It lets the captured child take a press on its border too.
        const bool captured = (flags & WIN_DESKTOP) && captureChild == child;
        if (child->RectContainsPoint(child->clientRect, x, y) || captured) {
            if (gui_edit.GetBool() && (child->flags & WIN_SELECTED)) {
                SetCaptureChild(child);
            }
            const char* result = child->HandleEvent(event, updateVisuals);
            if (NonEmpty(result)) {
                return result;
            }
            if (child->flags & WIN_MODAL) {
                return "";
            }
        }
    }
    return nullptr;
}

const char* vxWindow::HandleMouse3(const sysEvent_t* event) {
    if (!gui_edit.GetBool() || !event->value2) {
        return nullptr;
    }
    const float x = gui->CursorX();
    const float y = gui->CursorY();
    for (int i = 0; i < children.Num(); i++) {
        vxWindow* child = children[i];
        if (!child->drawRect.Contains(x, y)) {
            continue;
        }
        // A child that is switched off does not end the walk. With A and B overlapping and neither
        // selected, the first click selects A, and the second clears A and goes on to select B.
        child->flags ^= WIN_SELECTED;
        if (child->flags & WIN_SELECTED) {
            flags &= ~WIN_SELECTED;
            return "childsel";
        }
    }
    return nullptr;
}

// Walks the focus to the next (or previous) focusable window of the holder's branch.
void vxWindow::MoveFocusOnTab() {
    vxWindow* holder = focusChild;
    const int step = vxKeyTable::IsDown(K_SHIFT) ? -1 : 1;
    vxWindow* list = holder->parent;
    if (!list) {
        return;
    }
    // Take a list A, box(B, C), D below the desktop, where box cannot take focus. Tab from A
    // descends to B; from C the index runs out of box, the walk climbs to box's slot plus one and
    // reaches D. Shift from D enters box at its end, on C. There is no wrap: running out just
    // below the desktop leaves the focus alone.
    int index = list->DrawEntryIndex(holder) + step;
    for (;;) {
        while (index >= 0 && index < list->drawList.Num()) {
            vxWindow* win = list->drawList[index].win;
            if (win == holder) {
                return;
            }
            if (win && win->visible && !win->noEvents) {
                if (win->flags & WIN_CANFOCUS) {
                    SetFocusChild(win);
                    return;
                }
                if (win->drawList.Num()) {
                    list = win;
                    index = step > 0 ? 0 : win->drawList.Num() - 1;
                    continue;
                }
            }
            index += step;
        }
        vxWindow* up = list->parent;
        if (!up || (up->flags & WIN_DESKTOP)) {
            return;
        }
        index = up->DrawEntryIndex(list) + step;
        list = up;
    }
}

// The keys other than the mouse buttons; null means "go on to the exit".
const char* vxWindow::HandleKey(const sysEvent_t* event, bool* updateVisuals) {
    const bool down = event->value2 != 0;
    // Only the desktop forwards to its focus holder, so a window receiving a forwarded key does
    // not forward it again.
    vxWindow* focus = (flags & WIN_DESKTOP) ? focusChild : nullptr;
    const int key = event->value;
    // Enter counts on press and release, Tab and Escape on press only; their releases are merely
    // forwarded to the focus holder.
    const bool special = key == K_ENTER || ((key == K_TAB || key == K_ESCAPE) && down);
    if (!special) {
        if (focus) {
            const char* result = focus->HandleEvent(event, updateVisuals);
            if (NonEmpty(result)) {
                return result;
            }
        }
        return nullptr;
    }
    if (key == K_TAB && !focus) {
        return nullptr;
    }
    if (focus) {
        const char* result = focus->HandleEvent(event, updateVisuals);
        if (NonEmpty(result)) {
            return result;
        }
    }
    if (key == K_TAB) {
        // The holder may have dropped the focus while handling the key.
        if (focusChild) {
            MoveFocusOnTab();
        }
    } else if (key == K_ESCAPE) {
        RunScript(ON_ESC);
    } else if (flags & WIN_WANT_ENTER) {
        RunScript(down ? ON_ACTION : ON_ACTIONRELEASE);
    }
    return nullptr;
}

const char* vxWindow::HandleEvent(const sysEvent_t* event, bool* updateVisuals) {
    commandText = "";
    if (!gui) {
        return "";
    }
    if (flags & WIN_DESKTOP) {
        actionRun = false;
        releaseRun = false;
        if (expressionRegisters.Num() && ops.Num()) {
            UpdateRegisters(-1, false);
        }
        // After a frame at 1000, an event at 1015 runs no new frame, but one at 1016 does.
        if (gui->GetTime() - lastRunTime > 15) {
            RunFrame(gui->GetTime());
        }
        LayoutTree(0.0f, 0.0f);
        if (dc) {
            dc->SetCursor(0);
        }
    }
    if (visible && !noEvents) {
        const char* result = nullptr;
        if (event->type == SYSEV_MOUSE) {
            if (updateVisuals) {
                *updateVisuals = true;
            }
            result = HandleMouseMove(static_cast<float>(event->value), static_cast<float>(event->value2));
            if (!NonEmpty(result)) {
                result = nullptr;
            }
        } else if (event->type == SYSEV_CHAR) {
            if ((flags & WIN_DESKTOP) && focusChild) {
                result = focusChild->HandleEvent(event, updateVisuals);
                if (!NonEmpty(result)) {
                    result = nullptr;
                }
            }
        } else if (event->type == SYSEV_KEY) {
            UpdateRegisters(-1, true);
            if (updateVisuals) {
                *updateVisuals = true;
            }
            if (event->value == K_MOUSE1) {
                result = HandleMouse1(event, updateVisuals);
            } else if (event->value == K_MOUSE2) {
                result = HandleMouse2(event, updateVisuals);
            } else if (event->value == K_MOUSE3) {
                result = HandleMouse3(event);
            } else {
                result = HandleKey(event, updateVisuals);
            }
        }
        // An empty string counts as a result here. It skips the exit below, so a pending command
        // waits for a later event.
        if (result) {
            return result;
        }
    }
    vxStr& returnCmd = gui->GetReturnCmd();
    vxStr& pendingCmd = gui->GetPendingCmd();
    // The returned pointer refers to the GUI's own string, which the next window to reach this
    // exit overwrites. With command text "a" and pending "b" the result is "a ; b"; without
    // command text it is " ; b", which still counts as non-empty to the parents.
    returnCmd = commandText;
    if (pendingCmd.Length()) {
        returnCmd += " ; ";
        returnCmd += pendingCmd.c_str();
        pendingCmd = "";
    }
    commandText = "";
    return returnCmd.c_str();
}
