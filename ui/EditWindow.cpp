// The edit widget: the shared edit buffer, typing and cursor keys, the console-variable mirror,
// the layout that keeps the cursor in view and drawing.
#include "ui/EditWindow.h"

#include <cstdlib>
#include <cstring>

#include "core/math/Math.h"
#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "ui/DeviceContextLocal.h"
#include "ui/SliderWindow.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Valid only while one input event is handled; no two calls overlap.
char editBuffer[vxEditWindow::MAX_EDIT_CHARS + 1];

// Shared by every edit window; the one drawing context the engine has keeps the same mode.
bool overwriteMode = true;

const char* const SCROLL_THUMB = "guis/assets/scrollbar_thumb.tga";

// Codes 127 to 160 are refused along with those below 32, so control codes never reach the text
// through this test.
bool IsPrintable(int c) { return (c >= 32 && c <= 126) || (c >= 161 && c <= 255); }

}  // namespace

bool vxEditWindow::OverwriteMode() { return overwriteMode; }

void vxEditWindow::SetOverwriteMode(bool overwrite) { overwriteMode = overwrite; }

vxEditWindow::vxEditWindow(vxUserInterfaceLocal* g) : vxWindow(g) { InitDefaults(); }

vxEditWindow::vxEditWindow(vxGuiDrawContext* d, vxUserInterfaceLocal* g) : vxWindow(d, g) { InitDefaults(); }

// The bar belongs to this window only until CreateScrollBar inserts it as a child. After that the
// window tree owns it, and deleting it here as well would free it twice.
vxEditWindow::~vxEditWindow() {
    if (!scrollBarAdopted) {
        delete scrollBar;
    }
}

// Shared by both constructors. The bar is created here rather than in PostParse because
// ScrollToCursor, Draw and the arrow keys use scrollBar without a null check; its size and
// materials come later, in CreateScrollBar.
void vxEditWindow::InitDefaults() {
    maxChars = 128;
    scrollX = 0;
    cursorIndex = 0;
    cursorRow = 0;
    cvarMax = 0;
    wrap = false;
    readonly = false;
    numeric = false;
    sourcePath = "";
    lineStarts.Clear();
    scrollBarSize = 0.0f;
    seenTextLength = 0;
    forceScroll = false;
    password = false;
    boundCvar = nullptr;
    liveUpdate = true;
    scrollBar = new vxSliderWindow(dc, gui);
}

// The names are matched without regard to case, and this window's own variables win over any the
// base class knows by the same name.
vxWinVar* vxEditWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    struct {
        const char* name;
        vxWinVar* var;
    } const own[] = {
        {"cvar", &cvarName}, {"password", &password}, {"liveUpdate", &liveUpdate}, {"cvarGroup", &cvarGroup}};
    for (const auto& v : own) {
        if (vxStr::CompareNoCase(varName, v.name) == 0) {
            return v.var;
        }
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

bool vxEditWindow::ParseWindowKey(const char* key, vxParser* src) {
    struct {
        const char* key;
        bool* field;
    } const boolKeys[] = {
        {"numeric", &numeric}, {"wrap", &wrap}, {"readonly", &readonly}, {"forceScroll", &forceScroll}};
    if (vxStr::CompareNoCase(key, "maxchars") == 0) {
        // The edit buffer bounds every count: a negative one would cut the text before its start.
        const int parsed = src->ParseInt();
        // Only the upper bound is applied here: 5000 becomes 4095, the most the shared buffer can
        // hold. A result of 0 is replaced later, in PostParse.
        maxChars = parsed > MAX_EDIT_CHARS ? MAX_EDIT_CHARS : parsed;
        if (parsed < 0) {
            src->Warning("maxchars %d is negative, the default is used", parsed);
            maxChars = 0;
        }
        return true;
    }
    for (const auto& b : boolKeys) {
        if (vxStr::CompareNoCase(key, b.key) == 0) {
            *b.field = src->ParseBool();
            return true;
        }
    }
    if (vxStr::CompareNoCase(key, "source") == 0) {
        return ParseString(src, sourcePath);
    }
    // Kept out of the table above because password is a vxWinBool that scripts can reach by name,
    // not a plain bool.
    if (vxStr::CompareNoCase(key, "password") == 0) {
        password = src->ParseBool();
        return true;
    }
    if (vxStr::CompareNoCase(key, "cvarMax") == 0) {
        cvarMax = src->ParseInt();
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

// Runs once the keys are parsed. The order matters: CreateScrollBar sets scrollBarSize, which
// ScrollToCursor subtracts from the layout width of wrapped text.
void vxEditWindow::PostParse() {
    vxWindow::PostParse();
    // A limit of 0 becomes 10 here, while a window that never names maxchars keeps the 128 from
    // InitDefaults.
    if (maxChars == 0) {
        maxChars = 10;
    }
    if (sourcePath.Length()) {
        void* buffer = nullptr;
        const int length = fileSystem ? fileSystem->ReadFile(sourcePath.c_str(), &buffer) : -1;
        if (buffer && length > 0) {
            vxStr contents;
            contents.Reserve(length + 1);
            // The file is copied up to its first zero byte or its end, since the loaded buffer is
            // not assumed to be terminated.
            for (int i = 0; i < length && static_cast<char*>(buffer)[i]; i++) {
                contents.Append(static_cast<char*>(buffer)[i]);
            }
            text = contents.c_str();
        } else {
            // A missing, empty or unreadable source clears the text instead of keeping what the
            // window's definition gave it.
            text = "";
        }
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
    }
    InitCvar();
    CreateScrollBar(false);
    ScrollToCursor();
    flags |= WIN_CANFOCUS;
}

// An empty or unknown name leaves boundCvar null, which turns every SyncCvar call into a no-op, so
// the widget then works on its text alone.
void vxEditWindow::InitCvar() {
    if (cvarName.Length() == 0) {
        boundCvar = nullptr;
        return;
    }
    boundCvar = cvarSystem->Find(cvarName.c_str());
    if (!boundCvar) {
        common->Warning("vxEditWindow::InitCvar: gui '%s' window '%s' references undefined cvar '%s'",
                        GetGuiSourceFile(), GetName(), cvarName.c_str());
    }
}

// With read set the variable is copied into the text, otherwise the text goes into the variable.
// Without force, nothing happens while liveUpdate is off; the named events pass force so that a
// group can be loaded or saved on demand.
void vxEditWindow::SyncCvar(bool read, bool force) {
    if ((!force && !liveUpdate) || !boundCvar) {
        return;
    }
    if (read) {
        text = boundCvar->GetString();
        return;
    }
    boundCvar->SetString(text.c_str());
    // The cap touches the variable, not the text. With cvarMax 100 and the text "250", the
    // variable ends at 100, and the text follows at the next read. A cvarMax of 0 means no cap.
    if (cvarMax != 0 && boundCvar->GetInteger() > cvarMax) {
        boundCvar->SetInteger(cvarMax);
    }
}

// The bar's thickness is taken from its image: the width for a vertical bar at the right edge, the
// height for a horizontal one along the bottom. Without a material it is 0, and the text loses no
// room.
void vxEditWindow::CreateScrollBar(bool horizontal) {
    const char* materialName = horizontal ? "guis/assets/scrollbarh.tga" : "guis/assets/scrollbarv.tga";
    const vxMaterial* mat = declManager ? declManager->FindMaterial(materialName, true) : nullptr;
    vxRectangle barRect;
    if (mat) {
        mat->SetSort(-2.0f);
    }
    if (horizontal) {
        scrollBarSize = mat ? static_cast<float>(mat->GetImageHeight()) : 0.0f;
        barRect = vxRectangle(0.0f, clientRect.h - scrollBarSize, clientRect.w, scrollBarSize);
    } else {
        scrollBarSize = mat ? static_cast<float>(mat->GetImageWidth()) : 0.0f;
        barRect = vxRectangle(clientRect.w - scrollBarSize, 0.0f, scrollBarSize, clientRect.h);
    }
    scrollBar->InitWithDefaults(horizontal ? "_scrollerWinH" : "_scrollerWinV", barRect, foreColor.Value(),
                                matColor.Value(), materialName, SCROLL_THUMB, !horizontal, true);
    // The flag makes a repeated call resize the bar without inserting it a second time, and tells
    // the destructor that ownership has passed on.
    if (!scrollBarAdopted) {
        InsertChild(scrollBar, nullptr);
        scrollBarAdopted = true;
    }
    scrollBar->SetBuddy(this);
}

float vxEditWindow::CharWidth(unsigned char c) {
    // The font's own widths when the context is the engine's; others measure at the widest.
    if (vxGuiDrawContextLocal* local = dynamic_cast<vxGuiDrawContextLocal*>(dc)) {
        return static_cast<float>(local->CharWidth(c, textScale));
    }
    return static_cast<float>(dc->MaxCharWidth(textScale));
}

// Call this after anything that moves the cursor or changes the layout. It brings the cursor into
// view, through scrollX for a single line or the bar's value for wrapped text, and rebuilds
// lineStarts and cursorRow, which the Home, End and arrow keys rely on.
void vxEditWindow::ScrollToCursor() {
    if (readonly) {
        // An index of -1 means no cursor is drawn. With maxChars 1 the index instead goes back to
        // 0, so in overwrite mode the next character replaces the only one.
        cursorIndex = -1;
    } else if (maxChars == 1) {
        cursorIndex = 0;
    }
    if (!dc) {
        return;
    }
    SelectFont();
    if (!wrap) {
        float cursorX = 0.0f;
        if (password) {
            cursorX = static_cast<float>(cursorIndex) * CharWidth('*');
        } else {
            const char* s = text.c_str();
            const int len = text.Length();
            for (int i = 0; i < cursorIndex && i < len; i++) {
                // A colour escape takes two characters but no width, so both are skipped; counting
                // them would push the view too far right.
                if (vxStr::IsColorEscape(s + i)) {
                    i++;
                    continue;
                }
                cursorX += CharWidth(static_cast<unsigned char>(s[i]));
            }
        }
        // In float and saturated: a large text scale makes the widths saturate already.
        const float w = static_cast<float>(dc->MaxCharWidth(textScale));
        const float left = cursorX - w;
        const int right = vxMath::FloatToIntSat(cursorX - textRect.w + w);
        // Moving left past the edge jumps back by six extra widths to show some context. With w
        // 10, cursorX 200 and scrollX 250, left is 190, so scrollX becomes 130.
        if (static_cast<float>(scrollX) > left) {
            scrollX = vxMath::FloatToIntSat(left - 6.0f * w);
        }
        // Keeps one widest character free at the right edge. With textRect.w 100, w 10 and cursorX
        // 150, right is 60, so a scrollX of 0 rises to 60 and the cursor lands at 90 inside the
        // box.
        if (scrollX < right) {
            scrollX = right;
        }
        if (scrollX < 0) {
            scrollX = 0;
        }
        scrollBar->SetRange(0.0f, 0.0f, 1.0f);
        return;
    }

    // DrawText adds the start index of each wrapped line to lineStarts, so the old entries must go
    // first.
    lineStarts.Clear();
    vxRectangle layout = textRect;
    layout.w -= scrollBarSize;
    dc->DrawText(text.c_str(), textScale, textAlign, vxVec4(1.0f, 1.0f, 1.0f, 1.0f), layout, true,
                 (flags & WIN_FOCUS) ? cursorIndex : -1, true, &lineStarts, 0);
    const int lineHeight = dc->MaxCharHeight(textScale) + 5;
    // Whole rows only. A height of 100 with 20 per line gives 5 rows, and 8 lines then give the
    // bar a range of 0 to 4, one row beyond the last line.
    const int rows = lineHeight > 0 ? static_cast<int>(textRect.h / static_cast<float>(lineHeight)) : 0;
    if (rows <= lineStarts.Num()) {
        scrollBar->SetRange(0.0f, static_cast<float>(lineStarts.Num() + 1 - rows), 1.0f);
    } else {
        scrollBar->SetRange(0.0f, 0.0f, 1.0f);
    }
    // The view is held at the end of the text whatever the cursor does. This path returns before
    // cursorRow is worked out, so the row keeps its earlier value.
    if (forceScroll) {
        scrollBar->SetValue(static_cast<float>(lineStarts.Num() - rows));
        return;
    }
    if (readonly) {
        return;
    }
    cursorRow = 0;
    // A cursor exactly on a line start counts as that line. With starts 0, 12 and 25, index 14 or
    // 12 gives row 1, and 25 gives row 2.
    for (int i = 1; i < lineStarts.Num() && cursorIndex >= lineStarts[i]; i++) {
        cursorRow = i;
    }
    const int top = static_cast<int>(scrollBar->GetValue());
    if (cursorRow < top) {
        scrollBar->SetValue(static_cast<float>(cursorRow));
    } else if (cursorRow >= top + rows) {
        // Scrolls just far enough to make the cursor's row the last one shown: row 7 with 5 rows
        // visible sets the value to 3, showing rows 3 to 7.
        scrollBar->SetValue(static_cast<float>(cursorRow - rows + 1));
    }
}

// Every edit ends here. The text and the variable are updated before the ON_ACTION script runs, so
// the script sees the new value in both.
void vxEditWindow::Store(const char* buffer) {
    text = buffer;
    SyncCvar(false, false);
    RunScript(ON_ACTION);
}

// Copies the text into the shared buffer and passes it on to HandleChar or HandleKeyDown, which
// edit that copy and write it back through Store. A non-empty return value is a command for the
// caller.
const char* vxEditWindow::HandleEvent(const sysEvent_t* event, bool* updateVisuals) {
    // Wrapped windows let the base class handle the event first; if it yields a command, the text
    // is left alone.
    if (wrap) {
        const char* r = vxWindow::HandleEvent(event, updateVisuals);
        if (r && *r) {
            return r;
        }
    }
    if (event->type != SYSEV_KEY && event->type != SYSEV_CHAR) {
        return "";
    }
    // The state is read first so the buffer and the length describe the same text.
    text.Update();
    int len = text.Length();
    // A text longer than the buffer can still be moved through, but typing would cut it.
    const bool editable = len <= MAX_EDIT_CHARS;
    if (len > MAX_EDIT_CHARS) {
        len = MAX_EDIT_CHARS;
    }
    memcpy(editBuffer, text.c_str(), static_cast<size_t>(len));
    // Zeroing the whole tail keeps the copy terminated even when a character is later written over
    // the terminator at its end.
    memset(editBuffer + len, 0, sizeof(editBuffer) - static_cast<size_t>(len));
    if (event->type == SYSEV_CHAR) {
        return HandleChar(event->value, event->value2, editable, editBuffer, len, updateVisuals);
    }
    // A value2 of 0 on a key event is a release: it runs scripts but never edits.
    if (event->value2 == 0) {
        if (event->value == K_ENTER || event->value == K_KP_ENTER) {
            RunScript(ON_ENTERRELEASE);
            return commandText.c_str();
        }
        RunScript(ON_ACTIONRELEASE);
        return "";
    }
    // Delete would store the shortened copy and lose everything past the buffer, so it is refused
    // for such a text.
    if (!editable && event->value == K_DEL) {
        return "";
    }
    return HandleKeyDown(event->value, editBuffer, len, updateVisuals);
}

const char* vxEditWindow::HandleChar(int c, int value2, bool editable, char* buffer, int len, bool* updateVisuals) {
    if (c == Sys_GetConsoleKey(false) || c == Sys_GetConsoleKey(true)) {
        return "";
    }
    if (updateVisuals) {
        *updateVisuals = true;
    }
    // Text from a variable or a state key may exceed the limit. Only the copy is cut here; the
    // window's text changes when an edit is stored.
    if (maxChars != 0 && len > maxChars) {
        len = maxChars;
        buffer[len] = '\0';
    }
    // Enter and Escape are handled before the readonly test, so a read-only window still runs
    // their scripts.
    if ((c == 13 || c == 174) && value2 != 0) {
        RunScript(ON_ACTION);
        RunScript(ON_ENTER);
        return commandText.c_str();
    }
    if (c == 27) {
        RunScript(ON_ESC);
        return commandText.c_str();
    }
    if (readonly || !editable) {
        return "";
    }
    // A line move can leave the cursor past the text: every edit starts inside it.
    if (cursorIndex < 0) {
        cursorIndex = 0;
    } else if (cursorIndex > len) {
        cursorIndex = len;
    }
    if (c == 8 || c == 127) {
        if (cursorIndex <= 0) {
            return "";
        }
        if (cursorIndex < len) {
            // The count includes the terminator. For "abcd" with the cursor at 2, "cd" and its
            // zero move to index 1, giving "acd" with the cursor at 1.
            memmove(buffer + cursorIndex - 1, buffer + cursorIndex, static_cast<size_t>(len - cursorIndex + 1));
            cursorIndex--;
        } else {
            buffer[len - 1] = '\0';
            cursorIndex = len - 1;
        }
        Store(buffer);
        return "";
    }
    const bool newline = c == 13 || c == 174;
    // A line break would fail the printable test, so wrapped text takes it on this branch; numeric
    // fields refuse it.
    if (newline && wrap) {
        if (numeric) {
            return "";
        }
    } else {
        if (!IsPrintable(c)) {
            return "";
        }
        // Only digits and the point pass, so a minus sign cannot be typed.
        if (numeric && !((c >= '0' && c <= '9') || c == '.')) {
            return "";
        }
    }
    if (overwriteMode) {
        // Overwriting is limited by the cursor, not the length: with maxChars 4 and "abcd", typing
        // at 2 works and typing at 4 is refused.
        if ((maxChars != 0 && cursorIndex >= maxChars) || cursorIndex >= MAX_EDIT_CHARS) {
            return "";
        }
        buffer[cursorIndex] = static_cast<char>(c);
    } else {
        // Inserting always lengthens the text, so the length is what counts; stopping at
        // MAX_EDIT_CHARS leaves room for the shifted terminator.
        if (len >= MAX_EDIT_CHARS || (maxChars != 0 && len >= maxChars)) {
            return "";
        }
        memmove(buffer + cursorIndex + 1, buffer + cursorIndex, static_cast<size_t>(len - cursorIndex + 1));
        buffer[cursorIndex] = static_cast<char>(c);
    }
    Store(buffer);
    // len is still the length before this character, so typing at the end moves the cursor from
    // len to len + 1, the new end.
    if (cursorIndex <= len) {
        cursorIndex++;
    }
    ScrollToCursor();
    return "";
}

const char* vxEditWindow::HandleKeyDown(int key, char* buffer, int len, bool* updateVisuals) {
    if (updateVisuals) {
        *updateVisuals = true;
    }
    const bool ctrl = vxKeyTable::IsDown(K_CTRL);
    // Reads of the buffer below stay inside the text whatever a line move left behind.
    int cursor = cursorIndex < 0 ? 0 : (cursorIndex > len ? len : cursorIndex);
    const int lines = lineStarts.Num();
    switch (key) {
        case K_DEL:
            if (readonly) {
                return "";
            }
            cursorIndex = cursor;
            if (cursor < len) {
                // Moves the tail and its terminator down by one while the cursor stays put: "abcd"
                // with the cursor at 1 becomes "acd".
                memmove(buffer + cursor, buffer + cursor + 1, static_cast<size_t>(len - cursor));
                Store(buffer);
            }
            return "";
        case K_RIGHTARROW:
            if (cursor < len) {
                if (ctrl) {
                    // Only spaces separate words. In "foo bar" a jump from 1 passes the rest of
                    // "foo" and then the space, stopping at 4.
                    while (cursor < len && buffer[cursor] != ' ') {
                        cursor++;
                    }
                    while (cursor < len && buffer[cursor] == ' ') {
                        cursor++;
                    }
                } else {
                    cursor++;
                }
                cursorIndex = cursor;
            }
            ScrollToCursor();
            return "";
        case K_LEFTARROW:
            if (ctrl) {
                // The mirror image of the jump right: spaces first, then the word, so 7 in "foo
                // bar" goes to 4, and 4 goes to 0.
                while (cursor > 0 && buffer[cursor - 1] == ' ') {
                    cursor--;
                }
                while (cursor > 0 && buffer[cursor - 1] != ' ') {
                    cursor--;
                }
                cursorIndex = cursor;
            } else if (cursor > 0) {
                cursorIndex = cursor - 1;
            }
            ScrollToCursor();
            return "";
        case K_HOME:
            // Text that does not wrap has no line starts, so Home goes to 0 there, as it does with
            // Ctrl held.
            if (ctrl || cursorRow <= 0 || cursorRow >= lines) {
                cursorIndex = 0;
            } else {
                cursorIndex = lineStarts[cursorRow];
            }
            ScrollToCursor();
            return "";
        case K_END:
            if (ctrl || cursorRow < -1 || cursorRow >= lines - 1) {
                cursorIndex = len;
            } else {
                // One before the next line's start: with starts 0, 12 and 25, End on row 1 goes to
                // 24.
                cursorIndex = lineStarts[cursorRow + 1] - 1;
            }
            ScrollToCursor();
            return "";
        case K_INS:
            if (!readonly) {
                overwriteMode = !overwriteMode;
                if (vxGuiDrawContextLocal* local = dynamic_cast<vxGuiDrawContextLocal*>(dc)) {
                    local->SetOverwriteMode(overwriteMode);
                }
            }
            return "";
        case K_DOWNARROW:
            // With Ctrl the view scrolls by one row and the cursor stays where it is.
            if (ctrl) {
                scrollBar->SetValue(scrollBar->GetValue() + 1.0f);
            } else if (cursorRow >= 0 && cursorRow < lines - 1) {
                // Keeps the column by carrying over the offset from the line start: with starts 0,
                // 12 and 25, index 14 goes to 27. The result may lie past the end of the text
                // until a later step clamps it.
                cursorIndex = lineStarts[cursorRow + 1] + (cursorIndex - lineStarts[cursorRow]);
                ScrollToCursor();
            }
            return "";
        case K_UPARROW:
            if (ctrl) {
                scrollBar->SetValue(scrollBar->GetValue() - 1.0f);
            } else if (cursorRow > 0 && cursorRow < lines) {
                cursorIndex = lineStarts[cursorRow - 1] + (cursorIndex - lineStarts[cursorRow]);
                ScrollToCursor();
            }
            return "";
        case K_ENTER:
        case K_KP_ENTER:
            RunScript(ON_ACTION);
            RunScript(ON_ENTER);
            return commandText.c_str();
        case K_ESCAPE: RunScript(ON_ESC); return commandText.c_str();
        default: return "";
    }
}

// Places the cursor at the end of the text, refreshed first so that the length is current.
void vxEditWindow::FocusGained() {
    text.Update();
    cursorIndex = text.Length();
    ScrollToCursor();
}

void vxEditWindow::Activate(bool activate, vxStr& act) {
    vxWindow::Activate(activate, act);
    if (activate) {
        // Activation loads the variable even when liveUpdate is off, so the window opens with the
        // current value.
        if (boundCvar) {
            text = boundCvar->GetString();
        }
        ScrollToCursor();
    }
}

// The rest of the name after the prefix must equal cvarGroup exactly, case included: "cvar read
// video" reloads windows whose group is "video". Other names are ignored.
void vxEditWindow::RunNamedEvent(const char* eventName) {
    if (strncmp(eventName, "cvar read ", 10) == 0) {
        if (strcmp(eventName + 10, cvarGroup.c_str()) == 0) {
            SyncCvar(true, true);
        }
    } else if (strncmp(eventName, "cvar write ", 11) == 0) {
        if (strcmp(eventName + 11, cvarGroup.c_str()) == 0) {
            SyncCvar(false, true);
        }
    }
}

// Pulls in outside changes before drawing: the variable when liveUpdate is on, then the bound
// state.
void vxEditWindow::Draw(int, float, float) {
    vxVec4 color = foreColor.Value();
    SyncCvar(true, false);
    text.Update();
    const int len = text.Length();
    // Only a change of length resets the scroll position; a new text of equal length keeps it.
    if (len != seenTextLength) {
        scrollBar->SetValue(0.0f);
        ScrollToCursor();
        seenTextLength = len;
    }
    vxStr stars;
    if (password) {
        stars.Reserve(len + 1);
        // One star for each character keeps cursorIndex valid for the masked text, and
        // ScrollToCursor measures with the same star.
        for (int i = 0; i < len; i++) {
            stars.Append('*');
        }
    }
    const char* shown = password ? stars.c_str() : text.c_str();
    if (cursorIndex > len) {
        cursorIndex = len;
    }
    if (!dc) {
        return;
    }
    vxRectangle r = textRect;
    // Shifting left while widening by the same amount keeps the right edge fixed: x 10 and width
    // 100 with scrollX 60 become -50 and 160, still ending at 110.
    r.x -= static_cast<float>(scrollX);
    r.w += static_cast<float>(scrollX);
    if (wrap && scrollBar->GetHigh() > 0.0f) {
        // Must match the line height in ScrollToCursor, because the bar's value counts rows. A
        // value of 3 at 20 per line moves the text up by 60.
        const float line = static_cast<float>(dc->MaxCharHeight(textScale) + 5);
        r.y -= scrollBar->GetValue() * line;
        r.w -= scrollBarSize;
        r.h = static_cast<float>(lineStarts.Num() + 1) * line;
    }
    if (hovered && !noEvents && gui && ContainsPoint(gui->CursorX(), gui->CursorY())) {
        color = hoverColor.Value();
    } else {
        // Clears a stale hover once the pointer has left or events are off.
        hovered = false;
    }
    int cursor = -1;
    if (flags & WIN_FOCUS) {
        // Focus shows the hover colour even without the pointer, and only a focused window passes
        // a cursor to DrawText.
        color = hoverColor.Value();
        cursor = cursorIndex;
    }
    dc->DrawText(shown, textScale, 0, color, r, wrap, cursor, false, nullptr, 0);
}
