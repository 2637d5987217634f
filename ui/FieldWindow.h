// vxFieldWindow: one line of text with a cursor whose position comes from the GUI state,
// scrolled so that the end of a text wider than the window stays visible.
#ifndef VX_UI_FIELDWINDOW_H
#define VX_UI_FIELDWINDOW_H

#include "core/lib/Str.h"
#include "ui/Window.h"

class vxFieldWindow : public vxWindow {
public:
    // The parser's constructor for "fieldDef" blocks.
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) { return new vxFieldWindow(dc, gui); }

    explicit vxFieldWindow(vxUserInterfaceLocal* gui);
    vxFieldWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    ~vxFieldWindow() override;

    void Draw(int time, float x, float y) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    int FirstVisibleChar() const { return firstVisibleChar; }
    int CursorIndex() const { return cursorIndex; }

private:
    void ComputeScrollOffset(int n);

    int cursorIndex = 0;
    int seenTextLength = 0;
    int seenCursorIndex = 0;
    int firstVisibleChar = 0;
    bool alwaysShowCursor = false;
    vxStr cursorStateKey;
};

#endif
