// The key-binding widget: waiting for a key after a click and the command it answers.
#include "ui/BindWindow.h"

#include "core/lib/LangDict.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Shared by every bind window: the answer stays valid until the next one.
char bindResult[256];

// With no common object or language dictionary, the text passes through untranslated.
const char* Translate(const char* text) {
    vxLangDict* dict = common ? common->GetLanguageDict() : nullptr;
    return dict ? dict->GetString(text) : text;
}

}  // namespace

vxBindWindow::vxBindWindow(vxUserInterfaceLocal* g) : vxWindow(g) { CommonSetup(); }

vxBindWindow::vxBindWindow(vxGuiDrawContext* d, vxUserInterfaceLocal* g) : vxWindow(d, g) { CommonSetup(); }

vxBindWindow::~vxBindWindow() {}

void vxBindWindow::CommonSetup() {
    bindCommand = "";
    awaitingKey = false;
}

vxWinVar* vxBindWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    if (vxStr::CompareNoCase(varName, "bind") == 0) {
        return &bindCommand;
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

void vxBindWindow::PostParse() {
    vxWindow::PostParse();
    if (gui) {
        // Ties the variable to the GUI's state dictionary under the text the script gave it, then
        // reads it at once, so the first draw has a value.
        bindCommand.SetGuiInfo(gui->GetStateDict(), bindCommand.c_str());
        bindCommand.Update();
    }
    flags |= WIN_CANFOCUS | WIN_HOLDCAPTURE;
}

void vxBindWindow::Activate(bool activate, vxStr& act) {
    vxWindow::Activate(activate, act);
    bindCommand.Update();
}

const char* vxBindWindow::CommandName() const { return bindCommand.GetName(); }

// Works in two steps: a left click arms the window, and the next key press becomes the answer. Key
// releases are dropped at the top, so letting go of the arming click is not taken as the key to
// bind.
const char* vxBindWindow::HandleEvent(const sysEvent_t* event, bool*) {
    if (event->type != SYSEV_KEY || event->value2 == 0) {
        return "";
    }
    if (awaitingKey) {
        // Disarmed before the answer is built, so one click takes one key. This branch comes
        // before the click test, so a left click made while waiting is bound like any other key.
        awaitingKey = false;
        if (event->value == K_ESCAPE) {
            vxStr::snPrintf(bindResult, sizeof(bindResult), "clearbind \"%s\"", CommandName());
        } else {
            // The key goes out as its number: key 32 and a command named _jump give bind 32
            // "_jump".
            vxStr::snPrintf(bindResult, sizeof(bindResult), "bind %i \"%s\"", event->value, CommandName());
        }
        return bindResult;
    }
    if (event->value == K_MOUSE1) {
        awaitingKey = true;
        if (gui) {
            gui->SetBindHandler(this);
        }
    }
    return "";
}

void vxBindWindow::Draw(int, float, float) {
    const char* shown;
    if (awaitingKey) {
        shown = Translate("#str_07000");
    } else {
        // Refreshed on each draw outside the waiting state, so a changed binding shows up without
        // reopening the menu.
        bindCommand.Update();
        shown = bindCommand.Length() ? bindCommand.c_str() : Translate("#str_07001");
    }
    vxVec4 color = foreColor.Value();
    // The highlight stays on while a key is awaited, wherever the cursor is.
    if (awaitingKey || (hovered && !noEvents && gui && ContainsPoint(gui->CursorX(), gui->CursorY()))) {
        color = hoverColor.Value();
    } else {
        hovered = false;
    }
    if (dc) {
        dc->DrawText(shown, textScale, textAlign, color, textRect, false, -1, false, nullptr, 0);
    }
}
