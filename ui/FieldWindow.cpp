// The field widget: the scroll offset of its line and the cursor read from the GUI state.
#include "ui/FieldWindow.h"

#include <cstdlib>

#include "core/lib/Dict.h"
#include "core/text/Parser.h"
#include "ui/DeviceContextLocal.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Text widths come from the font when the context is the engine's own; any other context
// measures every character at its widest.
int MeasureText(vxGuiDrawContext* dc, const char* text, float scale, int limit) {
    if (vxGuiDrawContextLocal* local = dynamic_cast<vxGuiDrawContextLocal*>(dc)) {
        return local->TextWidth(text, scale, limit);
    }
    int len = static_cast<int>(strlen(text));
    // A limit of 0 measures the whole text, and a limit past the end is ignored.
    if (limit > 0 && limit < len) {
        len = limit;
    }
    return len * dc->MaxCharWidth(scale);
}

}  // namespace

vxFieldWindow::vxFieldWindow(vxUserInterfaceLocal* g) : vxWindow(g) {}

vxFieldWindow::vxFieldWindow(vxGuiDrawContext* d, vxUserInterfaceLocal* g) : vxWindow(d, g) {}

vxFieldWindow::~vxFieldWindow() {}

bool vxFieldWindow::ParseWindowKey(const char* key, vxParser* src) {
    if (vxStr::CompareNoCase(key, "cursorvar") == 0) {
        return ParseString(src, cursorStateKey);
    }
    if (vxStr::CompareNoCase(key, "showcursor") == 0) {
        alwaysShowCursor = src->ParseBool();
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

void vxFieldWindow::ComputeScrollOffset(int n) {
    // Both values are stored before any return, so Draw comes back here only after the length or
    // the state's cursor index changes, even when there is no context to measure with.
    seenCursorIndex = cursorIndex;
    seenTextLength = n;
    firstVisibleChar = 0;
    if (!dc) {
        return;
    }
    const float whole = static_cast<float>(MeasureText(dc, text.c_str(), textScale, 0));
    if (textRect.w >= whole || n < 1) {
        return;
    }
    // Starts at one hidden character because the whole text was just found too wide. With 12
    // characters of width 10 and a window 80 wide, k stops at 4, where 8 characters measure 80.
    int k = 0;
    while (k < n) {
        k++;
        if (static_cast<float>(MeasureText(dc, text.c_str(), textScale, n - k)) <= textRect.w) {
            break;
        }
    }
    firstVisibleChar = k;
}

void vxFieldWindow::Draw(int, float, float) {
    text.Update();
    const int n = text.Length();
    const vxDict* state = gui ? gui->GetStateDict() : nullptr;
    cursorIndex = (state && cursorStateKey.Length()) ? state->GetInt(cursorStateKey.c_str(), "0") : 0;
    if (n != seenTextLength || cursorIndex != seenCursorIndex) {
        ComputeScrollOffset(n);
    }
    // The search can end with k equal to n, and an empty text has n = 0; both start again at the
    // first character.
    if (firstVisibleChar >= n) {
        firstVisibleChar = 0;
    }
    // Clamped after the comparison above, so seenCursorIndex keeps the raw state value and an
    // index past the end does not force a new measurement each frame.
    if (cursorIndex > n) {
        cursorIndex = n;
    }
    // DrawText gets the text from firstVisibleChar on, so the cursor is counted from there: index
    // 9 with 4 hidden characters is passed as 5. Without focus or showcursor, -1 is passed.
    const int cursor = ((flags & WIN_FOCUS) || alwaysShowCursor) ? cursorIndex - firstVisibleChar : -1;
    if (dc) {
        dc->DrawText(text.c_str() + firstVisibleChar, textScale, 0, foreColor.Value(), textRect, false, cursor, false,
                     nullptr, 0);
    }
}
