// vxUserInterfaceLocal: loading a GUI definition file (or the placeholder for one that does not
// load), the typed state setters and getters, input with the cursor, drawing and the demo stream.
#include "ui/UserInterfaceLocal.h"

#include <cstdlib>

#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/files/DemoFile.h"
#include "framework/files/FileSystem.h"
#include "renderer/RenderSystem.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceManagerLocal.h"
#include "ui/Window.h"

namespace {

// Errors reported as warnings, quoted strings joined only across a backslash, multi-character
// literals accepted.
const int GUI_PARSER_FLAGS = 0x180C;

// Zero without a console-variable system, which leaves the menu scaling and the drawing skip
// turned off.
int CVarInteger(const char* name) { return cvarSystem ? cvarSystem->GetCVarInteger(name) : 0; }

}  // namespace

vxUserInterfaceLocal::vxUserInterfaceLocal() {}

// The bind handler belongs to the tree; only the desktop is deleted.
vxUserInterfaceLocal::~vxUserInterfaceLocal() { delete desktop; }

// Takes ownership of win. The bind handler points into the old tree, so it is cleared with it.
// Passing the current desktop changes nothing, as deleting it would free the very tree being
// installed.
void vxUserInterfaceLocal::SetDesktop(vxWindow* win) {
    if (win != desktop) {
        delete desktop;
        desktop = win;
        bindHandler = nullptr;
    }
}

const char* vxUserInterfaceLocal::Comment() const { return desktop ? desktop->GetComment() : ""; }

bool vxUserInterfaceLocal::TreeHasActionScripts() const { return desktop && desktop->HasActionScripts(); }

// Fills the existing desktop, which must not be null; InitFromFile makes sure of that. The result
// is a black 640 by 480 window with the failed path in white. The rectangle is set before
// drawRect, which copies it.
void vxUserInterfaceLocal::MakePlaceholderDesktop(const char* qpath) {
    desktop->SetDrawContext(uiManagerLocal.GetDrawContext());
    desktop->SetFlags(WIN_DESKTOP);
    desktop->SetName("Desktop");
    desktop->text = FormatTempString("Invalid GUI: %s", qpath);
    desktop->rect = vxRectangle(0.0f, 0.0f, 640.0f, 480.0f);
    desktop->drawRect = desktop->rect.Value();
    desktop->foreColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    desktop->backColor = vxVec4(0.0f, 0.0f, 0.0f, 1.0f);
    desktop->FinishSetup();
    common->Warning("Couldn't load gui: '%s'", qpath);
}

bool vxUserInterfaceLocal::InitFromFile(const char* qpath, bool rebuild, bool) {
    if (!qpath || !qpath[0]) {
        return false;
    }
    // Redraw does nothing while this is set, so a tree still being built is not drawn.
    loading = true;
    // Without rebuild an existing tree is kept and the definition is parsed into it.
    if (rebuild || !desktop) {
        // The bind handler lives in the old tree: it goes with it.
        SetDesktop(new vxWindow(this));
    }
    source = qpath;
    state.Set("text", "Test Text!");

    vxParser src(GUI_PARSER_FLAGS);
    // Stays -1 when there is no file system. The read passes no buffer, because only the time
    // stamp is wanted; the parser loads the text itself.
    timeStamp = -1;
    if (fileSystem) {
        fileSystem->ReadFile(qpath, nullptr, &timeStamp);
    }
    src.loadFile(qpath);
    if (src.IsLoaded()) {
        vxToken token;
        // Tokens outside a windowDef are skipped one at a time. Each windowDef found at this level
        // is parsed into the same desktop.
        while (src.ReadToken(&token)) {
            if (vxStr::CompareNoCase(token.c_str(), "windowDef") != 0) {
                continue;
            }
            desktop->SetDrawContext(uiManagerLocal.GetDrawContext());
            if (desktop->Parse(&src, rebuild)) {
                desktop->SetFlags(WIN_DESKTOP);
                desktop->ResolveScriptParameters();
            }
        }
        // A loaded file records its path in the state, and ReadFromDemoFile later takes source
        // from that key.
        state.Set("name", qpath);
    } else {
        MakePlaceholderDesktop(qpath);
    }
    // The state's "noninteractive" key is not consulted here; StateChanged applies it.
    interactive = TreeHasActionScripts();
    uiManagerLocal.AddGui(this);
    loading = false;
    return true;
}

void vxUserInterfaceLocal::MoveCursor(float dx, float dy) {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // A GUI with no desktop is treated as a menu, here and in DrawCursor.
    const bool menu = !desktop || (desktop->GetFlags() & WIN_MENUGUI);
    if (CVarInteger("r_scaleMenusTo43") && menu && renderSystem) {
        const float w = static_cast<float>(renderSystem->GetScreenWidth());
        const float h = static_cast<float>(renderSystem->GetScreenHeight());
        if (w > 0.0f && h > 0.0f) {
            const float aspect = w / h;
            if (aspect > 1.4f) {
                // On a wide screen the menu fills a 4:3 area of full height. At 1920 by 1080 the
                // aspect is 1.778, the area is 1440 wide, and both scales are 0.444, so the cursor
                // moves equally fast both ways.
                scaleX = 640.0f / (w * (4.0f / 3.0f) / aspect);
                scaleY = 480.0f / h;
            } else if (aspect < 1.24f) {
                scaleX = 640.0f / w;
                // On a tall screen the area keeps the full width and h * 0.75 * aspect is three
                // quarters of it. At 1024 by 1024 that is 768, and both scales are 0.625.
                scaleY = 480.0f / (h * 0.75f * aspect);
            } else {
                scaleX = 640.0f / w;
                scaleY = 480.0f / h;
            }
        }
        cursorX += dx * scaleX;
        cursorY += dy * scaleY;
    } else {
        cursorX += dx;
        cursorY += dy;
    }
    // Only the lower bounds are held here.
    if (cursorX < 0.0f) {
        cursorX = 0.0f;
    }
    if (cursorY < 0.0f) {
        cursorY = 0.0f;
    }
}

const char* vxUserInterfaceLocal::HandleEvent(const sysEvent_t* event, int t, bool* updateVisuals) {
    time = t;
    // The next key press goes to the waiting window alone, and not to the desktop. The handler is
    // cleared before the call, so one that is set during the call stays in place. Mouse events and
    // key releases pass as usual meanwhile.
    if (bindHandler && event->type == SYSEV_KEY && event->value2 == 1) {
        vxWindow* handler = bindHandler;
        bindHandler = nullptr;
        return handler->HandleEvent(event, updateVisuals);
    }
    // The cursor moves before the desktop sees the event, so windows that ask for its position get
    // the new one.
    if (event->type == SYSEV_MOUSE) {
        MoveCursor(static_cast<float>(event->value), static_cast<float>(event->value2));
    }
    if (!desktop) {
        return "";
    }
    return desktop->HandleEvent(event, updateVisuals);
}

void vxUserInterfaceLocal::HandleNamedEvent(const char* eventName) {
    if (desktop) {
        desktop->RunNamedEvent(eventName);
    }
}

// A skipped redraw leaves time unchanged. The context is fetched once, so the clip rectangle is
// popped from the same context it was pushed on.
void vxUserInterfaceLocal::Redraw(int t) {
    if (CVarInteger("r_skipGuiShaders") > 5 || loading || !desktop) {
        return;
    }
    time = t;
    vxGuiDrawContext* dc = uiManagerLocal.GetDrawContext();
    if (dc) {
        dc->PushClipRect(uiManagerLocal.GetScreenRect());
    }
    desktop->Redraw(0.0f, 0.0f);
    if (dc) {
        dc->PopClipRect();
    }
}

void vxUserInterfaceLocal::DrawCursor() {
    vxGuiDrawContext* dc =
        desktop && desktop->GetDrawContext() ? desktop->GetDrawContext() : uiManagerLocal.GetDrawContext();
    if (!dc) {
        return;
    }
    const bool small = !desktop || (desktop->GetFlags() & WIN_MENUGUI);
    // The context receives pointers to the GUI's own coordinates, not copies.
    dc->DrawCursor(&cursorX, &cursorY, small ? 32.0f : 64.0f);
}

void vxUserInterfaceLocal::SetStateInt(const char* key, int value) {
    // The longest integer, -2147483648, takes 11 characters and the terminator, so it fits.
    char text[16];
    vxStr::snPrintf(text, sizeof(text), "%i", value);
    state.Set(key, text);
}

void vxUserInterfaceLocal::SetStateFloat(const char* key, float value) {
    // The largest float prints as 39 digits, a point and 6 decimals; with a sign and the
    // terminator that is 48 characters. Six decimals are also all that the state keeps of a value:
    // 0.5 becomes "0.500000".
    char text[64];
    vxStr::snPrintf(text, sizeof(text), "%f", value);
    state.Set(key, text);
}

const char* vxUserInterfaceLocal::GetStateString(const char* key, const char* defaultString) const {
    return state.GetString(key, defaultString);
}

bool vxUserInterfaceLocal::GetStateBool(const char* key, const char* defaultString) const {
    // The text is read as an integer, so "2" is true, while "true" and "0.500000" both give 0 and
    // are false.
    return atoi(state.GetString(key, defaultString)) != 0;
}

int vxUserInterfaceLocal::GetStateInt(const char* key, const char* defaultString) const {
    // Reading stops at the first character that is not part of an integer, so a stored "7.900000"
    // gives 7.
    return atoi(state.GetString(key, defaultString));
}

float vxUserInterfaceLocal::GetStateFloat(const char* key, const char* defaultString) const {
    return static_cast<float>(atof(state.GetString(key, defaultString)));
}

void vxUserInterfaceLocal::StateChanged(int t, bool redraw) {
    time = t;
    if (desktop) {
        desktop->StateChanged(redraw);
    }
    // A GUI takes input only if its windows have action scripts and the state does not forbid it.
    // This runs on each state change, so the owner can switch input off and on again through the
    // key.
    interactive = atoi(state.GetString("noninteractive", "0")) == 0 && TreeHasActionScripts();
}

const char* vxUserInterfaceLocal::Activate(bool activate, int t) {
    active = activate;
    time = t;
    if (!desktop) {
        return "";
    }
    // Cleared first, so commands from an earlier activation are not returned again. The returned
    // pointer refers to this member and its text lasts until the member next changes.
    activateStr = "";
    desktop->Activate(activate, activateStr);
    return activateStr.c_str();
}

void vxUserInterfaceLocal::Trigger(int t) {
    time = t;
    if (desktop) {
        desktop->Trigger();
    }
}

// The order is state, window tree, cursor; ReadFromDemoFile reads in the same order and must
// change with it.
void vxUserInterfaceLocal::WriteToDemoFile(vxDemoFile* f) {
    f->WriteDict(state);
    if (desktop) {
        desktop->WriteToDemoFile(f);
    }
    f->WriteFloat(cursorX);
    f->WriteFloat(cursorY);
}

void vxUserInterfaceLocal::ReadFromDemoFile(vxDemoFile* f) {
    f->ReadDict(state);
    source = state.GetString("name", "");
    if (desktop) {
        f->Log("re-using gui\n");
        desktop->ReadFromDemoFile(f);
    } else {
        f->Log("creating new gui\n");
        // A demo can play a GUI that was not loaded from its file here, so a bare desktop is given
        // its flags and context before the tree is read into it.
        desktop = new vxWindow(this);
        desktop->SetFlags(WIN_DESKTOP);
        desktop->SetDrawContext(uiManagerLocal.GetDrawContext());
        desktop->ReadFromDemoFile(f);
    }
    f->ReadFloat(cursorX);
    f->ReadFloat(cursorY);
    uiManagerLocal.AddDemoGui(this);
}

// ReadSaveGameFields and then the desktop read these values back in exactly this order, with no
// tags between them. Whether a desktop was written is not recorded, so the reader must hold a GUI
// loaded in the same way.
bool vxUserInterfaceLocal::WriteToSaveGame(vxFile* f) const {
    int numPairs = state.GetNumKeyVals();
    f->WriteInt(numPairs);
    for (int i = 0; i < numPairs; i++) {
        const vxKeyValue* kv = state.GetKeyVal(i);
        vxWindow::WriteSaveGameString(kv->GetKey().c_str(), f);
        vxWindow::WriteSaveGameString(kv->GetValue().c_str(), f);
    }
    // One byte per flag, in the order active, interactive, uniqued.
    const unsigned char flagBytes[3] = {active, interactive, uniqued};
    f->Write(flagBytes, sizeof(flagBytes));
    f->WriteInt(time);
    vxWindow::WriteSaveGameString(activateStr.c_str(), f);
    vxWindow::WriteSaveGameString(pendingCmd.c_str(), f);
    vxWindow::WriteSaveGameString(returnCmd.c_str(), f);
    f->WriteFloat(cursorX);
    f->WriteFloat(cursorY);
    if (desktop) {
        desktop->WriteToSaveGame(f);
    }
    return true;
}

// Stops at the first value the stream cannot give. By then the state and some members may already
// have changed, and ReadFromSaveGame cleans up after a failure.
bool vxUserInterfaceLocal::ReadSaveGameFields(vxFile* f) {
    state.Clear();
    int numPairs = 0;
    if (f->ReadInt(numPairs) != 4) {
        return false;
    }
    // Each pair takes at least its two lengths.
    const int minPairBytes = 8;
    int bytesLeft = f->Length() > 0 ? f->Length() - f->Tell() : 0;
    // Checked before the loop so that a damaged count cannot start a huge one: with 80 bytes left
    // at most 10 pairs are accepted. A stream that reports no length accepts a count of zero only.
    if (numPairs < 0 || numPairs > bytesLeft / minPairBytes) {
        return false;
    }
    vxStr key;
    vxStr value;
    for (int i = 0; i < numPairs; i++) {
        if (!vxWindow::ReadSaveGameString(key, f) || !vxWindow::ReadSaveGameString(value, f)) {
            return false;
        }
        state.Set(key.c_str(), value.c_str());
    }
    unsigned char flagBytes[3];
    if (f->Read(flagBytes, sizeof(flagBytes)) != sizeof(flagBytes) || f->ReadInt(time) != 4) {
        return false;
    }
    active = flagBytes[0] != 0;
    interactive = flagBytes[1] != 0;
    uniqued = flagBytes[2] != 0;
    // The && chain reads from left to right, which keeps the order of the stream, and stops at the
    // first failure.
    return vxWindow::ReadSaveGameString(activateStr, f) && vxWindow::ReadSaveGameString(pendingCmd, f) &&
           vxWindow::ReadSaveGameString(returnCmd, f) && f->ReadFloat(cursorX) == 4 && f->ReadFloat(cursorY) == 4;
}

bool vxUserInterfaceLocal::ReadFromSaveGame(vxFile* f) {
    // The manager's choice, not the GUI's state.
    const bool wasUniqued = uniqued;
    // The fields come first because they precede the window tree in the stream.
    if (ReadSaveGameFields(f) && (!desktop || desktop->ReadFromSaveGame(f))) {
        return true;
    }
    // Half a restored GUI is worse than a fresh one: start again from the definition file.
    common->Warning("gui '%s': the save game does not fit the gui; reloading it", source.c_str());
    // Undoes whatever the failed read may have set. The interactive flag needs no reset, since
    // InitFromFile works it out again.
    state.Clear();
    active = false;
    uniqued = wasUniqued;
    activateStr = "";
    pendingCmd = "";
    returnCmd = "";
    time = 0;
    cursorX = 0.0f;
    cursorY = 0.0f;
    // A copy, because InitFromFile assigns its argument to source and would otherwise be handed
    // source's own text.
    vxStr path = source;
    // Rebuilding replaces the partly restored tree. The result is still false, so the caller
    // learns that the saved state was not applied.
    InitFromFile(path.c_str(), true);
    return false;
}

// Binding names for every full window with a "bind" variable, each before its children.
static void SetBindingNamesBelow(vxUserInterfaceLocal* gui, vxWindow* win) {
    if (vxWinVar* bind = win->GetWinVarByName("bind")) {
        // The variable's name serves twice: as the binding whose keys are looked up and as the
        // state key under which their names are stored.
        const char* key = bind->GetName();
        gui->SetStateString(key, common->KeysFromBinding(key));
    }
    for (int i = 0; i < win->DrawEntryCount(); i++) {
        // Entries that give no full window are passed over.
        if (vxWindow* child = win->DrawEntryWindow(i)) {
            SetBindingNamesBelow(gui, child);
        }
    }
}

void vxUserInterfaceLocal::SetKeyBindingNames() {
    if (desktop) {
        SetBindingNamesBelow(this, desktop);
    }
}
