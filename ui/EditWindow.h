// vxEditWindow: the text-entry widget. Edits the window's text (possibly bound to a GUI state
// key), can mirror a console variable, wraps or scrolls sideways, masks passwords and owns a
// vertical scroll bar as its last child.
#ifndef VX_UI_EDITWINDOW_H
#define VX_UI_EDITWINDOW_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "ui/WinVar.h"
#include "ui/Window.h"

class vxCVar;
class vxSliderWindow;

class vxEditWindow : public vxWindow {
public:
    // The shared edit buffer holds at most this many characters and a terminator.
    static constexpr int MAX_EDIT_CHARS = 4095;

    // The parser's constructor for "editDef" blocks.
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) { return new vxEditWindow(dc, gui); }

    explicit vxEditWindow(vxUserInterfaceLocal* gui);
    vxEditWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    ~vxEditWindow() override;

    int Allocated() override { return vxWindow::Allocated(); }
    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void PostParse() override;
    void Activate(bool activate, vxStr& act) override;
    void FocusGained() override;
    void Draw(int time, float x, float y) override;
    void BuddyChanged(vxWindow*) override {}
    void RunNamedEvent(const char* eventName) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    int CursorIndex() const { return cursorIndex; }
    int CursorRow() const { return cursorRow; }
    int ScrollX() const { return scrollX; }
    int MaxChars() const { return maxChars; }
    int NumLineStarts() const { return lineStarts.Num(); }
    vxSliderWindow* ScrollBar() const { return scrollBar; }
    void SetCursorIndex(int index) { cursorIndex = index; }
    // The overwrite mode every edit window shares; on after start-up.
    static bool OverwriteMode();
    static void SetOverwriteMode(bool overwrite);

private:
    void InitDefaults();
    void InitCvar();
    void SyncCvar(bool read, bool force);
    void CreateScrollBar(bool horizontal);
    void ScrollToCursor();
    void Store(const char* buffer);
    float CharWidth(unsigned char c);
    const char* HandleChar(int c, int value2, bool editable, char* buffer, int len, bool* updateVisuals);
    const char* HandleKeyDown(int key, char* buffer, int len, bool* updateVisuals);

    int maxChars = 128;
    int scrollX = 0;
    int cursorIndex = 0;
    int cursorRow = 0;
    int cvarMax = 0;
    bool wrap = false;
    bool readonly = false;
    bool numeric = false;
    vxStr sourcePath;
    vxSliderWindow* scrollBar = nullptr;  // owned until it becomes a child
    bool scrollBarAdopted = false;
    vxList<int> lineStarts;
    float scrollBarSize = 0.0f;
    int seenTextLength = 0;
    bool forceScroll = false;
    vxWinBool password;
    vxWinStr cvarName;
    vxCVar* boundCvar = nullptr;
    vxWinBool liveUpdate;
    vxWinStr cvarGroup;
};

#endif
