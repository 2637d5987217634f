// The edit line: typing and editing keys, Tab completion through the command and
// console-variable systems, the clipboard and drawing.
#include "framework/EditLine.h"

#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Color.h"
#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "renderer/RenderSystem.h"

namespace {

// Edits one line of text in place and completes it on Tab. Characters come in through CharEvent
// and keys through KeyDownEvent; both pull the cursor back into the text first, and the text stays
// terminated within MAX_EDIT_LINE. While completionLength is not 0, the text behind it is a
// proposal that ClearAutoComplete cuts off again. AutoComplete starts a search or, while
// completionValid is set, steps through its matches. The completion callbacks get nothing but a
// name, so the line's completion state is copied to globalCompletion before a search and copied
// back when the callbacks have changed it; all edit lines share that block.
const int SMALLCHAR_WIDTH = 8;
const char CTRL_C = 3;
const char CTRL_V = 22;

// The completion callbacks are plain functions: they work on this block.
vxEditCompletion globalCompletion;

bool BeginsWith(const char* name, const char* prefix) {
    return vxStr::CompareNoCaseN(name, prefix, static_cast<int>(strlen(prefix))) == 0;
}

// Called once for each candidate name. The first match is copied whole and each later one shortens
// it to the part they share: "com_showFPS" followed by "com_showMemoryUsage" leaves "com_show".
// The spelling is that of the first match, as case is ignored.
void FindIndexMatch(const char* name) {
    if (!BeginsWith(name, globalCompletion.completionText)) {
        return;
    }
    if (globalCompletion.matchCount == 0) {
        vxStr::Copynz(globalCompletion.currentMatch, name, MAX_EDIT_LINE);
    } else {
        // Keep only the prefix this match shares with the earlier ones.
        char* match = globalCompletion.currentMatch;
        int i = 0;
        // A name shorter than the match ends the loop too, because its terminator differs from the
        // character compared with it.
        while (match[i] && vxStr::CompareNoCaseN(match + i, name + i, 1) == 0) {
            i++;
        }
        match[i] = '\0';
    }
    globalCompletion.matchCount++;
}

// Picks the match numbered matchIndex, counting from 0 in findMatchIndex. The count runs on over
// several completion calls, so findMatchIndex must be reset before a search and not between its
// calls.
void FindMatches(const char* name) {
    if (!BeginsWith(name, globalCompletion.completionText)) {
        return;
    }
    if (globalCompletion.findMatchIndex == globalCompletion.matchIndex) {
        vxStr::Copynz(globalCompletion.currentMatch, name, MAX_EDIT_LINE);
    }
    globalCompletion.findMatchIndex++;
}

void PrintMatches(const char* name) {
    // Compared with the shared prefix, not with the typed text, so it must run after the search
    // has filled currentMatch.
    if (BeginsWith(name, globalCompletion.currentMatch)) {
        common->Printf("    %s\n", name);
    }
}

void PrintCvarMatches(const char* name) {
    if (BeginsWith(name, globalCompletion.currentMatch)) {
        // The ^7 puts the colour back to white in case the name changed it.
        common->Printf("    %s^7 = \"%s\"\n", name, cvarSystem->GetCVarString(name));
    }
}

// Letters arrive as their lower-case key numbers; an upper-case number counts the same.
int KeyLetter(int key) { return (key >= 'A' && key <= 'Z') ? key + ('a' - 'A') : key; }

// Draw asks about the character before its start, which is -1 when it draws from the beginning.
bool IsColorEscapeAt(const char* text, int index) { return index >= 0 && vxStr::IsColorEscape(text + index); }

// Where Ctrl+RIGHTARROW lands from position: past the word, then past the blanks after it.
int WordEndAfter(const char* text, int length, int position) {
    // In "set name 1" position 0 goes to 3 past the word and to 4 past the blank. Both loops stop
    // at length, so the result is a valid cursor position.
    while (position < length && text[position] != ' ') {
        position++;
    }
    while (position < length && text[position] == ' ') {
        position++;
    }
    return position;
}

}  // namespace

// widthInChars starts at 0, and Draw shows no characters of the text until a width is set.
vxEditLine::vxEditLine() : cursor(0), scroll(0), widthInChars(0) {
    buffer[0] = '\0';
    memset(&completion, 0, sizeof(completion));
}

// The width stays. The old match data may stay as well, since with completionValid off the next
// Tab builds it anew.
void vxEditLine::Clear() {
    buffer[0] = '\0';
    cursor = 0;
    scroll = 0;
    completion.completionLength = 0;
    completion.completionValid = false;
}

void vxEditLine::SetBuffer(const char* text) {
    // Clear empties the buffer before the copy, so text must not point into this line's own
    // buffer.
    Clear();
    vxStr::Copynz(buffer, text, MAX_EDIT_LINE);
    cursor = static_cast<int>(strlen(buffer));
}

// Takes back the proposed part of a completion: with "com_showFPS" shown and a completionLength of
// 8, "com_show" is left and the cursor moves back to its end. The check against the length keeps a
// stale completionLength from writing a terminator behind the text.
void vxEditLine::ClearAutoComplete() {
    const int length = static_cast<int>(strlen(buffer));
    if (completion.completionLength > 0 && completion.completionLength <= length) {
        buffer[completion.completionLength] = '\0';
        if (cursor > completion.completionLength) {
            cursor = completion.completionLength;
        }
    }
    completion.completionLength = 0;
    completion.completionValid = false;
}

// Removes buffer[start, end), handing it to the clipboard first when asked and not empty.
void vxEditLine::DeleteRange(int start, int end, bool toClipboard) {
    if (end <= start) {
        return;
    }
    if (toClipboard) {
        // The range lies within the text, which is at most MAX_EDIT_LINE - 1 characters long, so
        // the copy and its terminator fit.
        char cut[MAX_EDIT_LINE];
        memcpy(cut, buffer + start, static_cast<size_t>(end - start));
        cut[end - start] = '\0';
        Sys_SetClipboardData(cut);
    }
    // The terminator moves along with the tail. The cursor is left alone; a caller that removes
    // text in front of it has to move it.
    memmove(buffer + start, buffer + end, strlen(buffer + end) + 1);
}

// Scrolls to the right only; moves to the left set scroll themselves. With a width of 78 and the
// cursor at 80, scroll becomes 3 and the cursor stands in the last visible column.
void vxEditLine::ScrollToCursor() {
    if (cursor >= scroll + widthInChars) {
        scroll = cursor - widthInChars + 1;
    }
}

// Where Ctrl+LEFTARROW lands from position: past the blanks, then to the start of the word.
int vxEditLine::WordStartBefore(int position) const {
    // In "give all" followed by two blanks, position 10 goes to 8 past the blanks and to 5 at the
    // start of "all".
    while (position > 0 && buffer[position - 1] == ' ') {
        position--;
    }
    while (position > 0 && buffer[position - 1] != ' ') {
        position--;
    }
    return position;
}

void vxEditLine::Paste() {
    // The returned text belongs to this method, which frees it at the end.
    char* text = Sys_GetClipboardData();
    if (!text) {
        return;
    }
    // A pasted Ctrl-V would paste again, and again.
    for (const char* c = text; *c; c++) {
        if (*c != CTRL_V) {
            // Going through CharEvent gives pasted text the same length limit and overwrite mode
            // as typing. Control codes act as if typed: a line break is dropped and a backspace
            // deletes. The cast keeps characters above 127 positive; negative ones would be
            // dropped as control codes.
            CharEvent(static_cast<unsigned char>(*c));
        }
    }
    Mem_Free(text);
}

// A cursor set past the text (or before it) would edit outside it.
void vxEditLine::ClampCursor(int length) {
    if (cursor > length) {
        cursor = length;
    }
    if (cursor < 0) {
        cursor = 0;
    }
}

void vxEditLine::CharEvent(int ch) {
    if (ch == CTRL_V) {
        Paste();
        return;
    }
    if (ch == CTRL_C) {
        Clear();
        return;
    }
    const int length = static_cast<int>(strlen(buffer));
    ClampCursor(length);
    if (ch == 8 || ch == 127) {
        if (cursor > 0) {
            // The count includes the terminator: in "abcd" with the cursor at 2, the three bytes
            // "cd" and its terminator move to position 1.
            memmove(buffer + cursor - 1, buffer + cursor, static_cast<size_t>(length + 1 - cursor));
            cursor--;
            if (cursor < scroll) {
                scroll--;
            }
        }
        return;
    }
    if (ch == 1) {
        cursor = 0;
        scroll = 0;
        return;
    }
    if (ch == 5) {
        cursor = length;
        // Never left of the text: Draw starts at scroll.
        scroll = cursor - widthInChars > 0 ? cursor - widthInChars : 0;
        return;
    }
    // Control codes not handled above, such as Tab and Enter, must not get into the text.
    if (ch < 32) {
        return;
    }
    if (vxKeyTable::GetOverwriteMode()) {
        // The last byte is kept for the terminator. Overwriting may go on in a full line as long
        // as the cursor is in front of that byte; inserting stops as soon as the line is full.
        if (cursor == MAX_EDIT_LINE - 1) {
            return;
        }
        buffer[cursor] = static_cast<char>(ch);
    } else {
        if (length == MAX_EDIT_LINE - 1) {
            return;
        }
        memmove(buffer + cursor + 1, buffer + cursor, static_cast<size_t>(length + 1 - cursor));
        buffer[cursor] = static_cast<char>(ch);
    }
    cursor++;
    if (cursor >= widthInChars) {
        scroll++;
    }
    // Overwriting at the end of the text replaces the terminator, so a new one is needed behind
    // the character. After an insertion it is already there.
    if (cursor == length + 1) {
        buffer[cursor] = '\0';
    }
}

void vxEditLine::KeyDownEvent(int key) {
    const bool ctrl = vxKeyTable::IsDown(K_CTRL);
    const bool shift = vxKeyTable::IsDown(K_SHIFT);
    const int length = static_cast<int>(strlen(buffer));
    ClampCursor(length);
    const int letter = KeyLetter(key);

    // Must come before the plain Insert key below, which toggles overwrite mode.
    if ((key == K_INS || key == K_KP_INS) && shift) {
        ClearAutoComplete();
        Paste();
        return;
    }
    if (key == K_DEL) {
        // With a completion pending, Delete drops the proposed part and does not delete a
        // character.
        if (completion.completionLength) {
            ClearAutoComplete();
        } else if (cursor < length) {
            memmove(buffer + cursor, buffer + cursor + 1, static_cast<size_t>(length - cursor));
        }
        return;
    }
    if (key == K_RIGHTARROW) {
        if (ctrl) {
            cursor = WordEndAfter(buffer, length, cursor);
        } else if (cursor < length) {
            cursor++;
        }
        ScrollToCursor();
        // Moving through a completion shifts the border of what is kept: one step right from
        // "com_show" in "com_showFPS" makes it 9, and ClearAutoComplete then leaves "com_showF".
        if (completion.completionLength) {
            completion.completionLength = cursor;
        }
        return;
    }
    if (key == K_LEFTARROW) {
        if (ctrl) {
            cursor = WordStartBefore(cursor);
        } else if (cursor > 0) {
            cursor--;
        }
        if (cursor < scroll) {
            scroll = cursor;
        }
        // Reaching position 0 makes completionLength 0, which means no proposal, so the text then
        // stays whole.
        if (completion.completionLength) {
            completion.completionLength = cursor;
        }
        return;
    }
    if (key == K_HOME || (letter == 'a' && ctrl)) {
        cursor = 0;
        scroll = 0;
        // Reset directly and not through ClearAutoComplete, which would cut the proposed text off;
        // Home accepts it.
        completion.completionLength = 0;
        completion.completionValid = false;
        return;
    }
    if (key == K_END || (letter == 'e' && ctrl)) {
        cursor = length;
        ScrollToCursor();
        if (completion.completionLength) {
            // End accepts the whole text as well, and the next Tab starts a new search on it.
            completion.completionValid = false;
            completion.completionLength = cursor;
        }
        return;
    }
    if (key == K_INS) {
        vxKeyTable::SetOverwriteMode(!vxKeyTable::GetOverwriteMode());
        return;
    }
    // Modifiers are left out because they are held for a following key and change nothing by
    // themselves. Tab has to go to AutoComplete and not come through here, or each press would
    // drop the completion it should step through.
    if (key != K_CAPSLOCK && key != K_ALT && key != K_CTRL && key != K_SHIFT) {
        ClearAutoComplete();
    }
    if (ctrl) {
        HandleCtrlLetter(letter);
    }
}

// The Ctrl+letter editing keys; other letters do nothing.
void vxEditLine::HandleCtrlLetter(int letter) {
    // Measured again, because ClearAutoComplete may have shortened the text since KeyDownEvent
    // took its length.
    const int length = static_cast<int>(strlen(buffer));
    switch (letter) {
        case 'v':
            ClearAutoComplete();
            Paste();
            break;
        case 'c':
            // An empty line is not copied, so the clipboard keeps what it had.
            if (length > 0) {
                Sys_SetClipboardData(buffer);
            }
            break;
        case 'd': DeleteRange(cursor, WordEndAfter(buffer, length, cursor), true); break;
        case 'k':
            if (cursor < length) {
                DeleteRange(cursor, length, true);
            }
            break;
        case 't':
            // Swaps the characters on both sides of the cursor and steps past them: "abcd" with
            // the cursor at 2 becomes "acbd" with the cursor at 3. It needs a character on each
            // side.
            if (cursor > 0 && cursor < length) {
                const char before = buffer[cursor - 1];
                buffer[cursor - 1] = buffer[cursor];
                buffer[cursor] = before;
                cursor++;
                ScrollToCursor();
                completion.completionLength = 0;
                completion.completionValid = false;
            }
            break;
        case 'u':
            if (cursor > 0) {
                DeleteRange(0, cursor, true);
                cursor = 0;
                scroll = 0;
            }
            break;
        case 'w':
            if (cursor > 0) {
                // The start has to be kept, as the cursor must move there once the word is gone.
                const int start = WordStartBefore(cursor);
                DeleteRange(start, cursor, true);
                cursor = start;
                if (cursor < scroll) {
                    scroll = cursor;
                }
            }
            break;
        case 'x':
            if (length > 0) {
                Sys_SetClipboardData(buffer);
                Clear();
            }
            break;
        // Empties the line like Ctrl+X, but leaves the clipboard alone.
        case 'z':
            if (length > 0) {
                Clear();
            }
            break;
        default: break;
    }
}

void vxEditLine::AutoComplete() {
    if (completion.completionValid) {
        CycleCompletion();
    } else {
        StartCompletion();
    }
}

// A later Tab: shows the next of the matches found by the first one.
void vxEditLine::CycleCompletion() {
    if (completion.matchCount == 1) {
        return;
    }
    // The first Tab left matchIndex at 0 and showed the shared prefix, so with three matches the
    // following ones show the second, the third and then the first.
    completion.matchIndex++;
    if (completion.matchIndex >= completion.matchCount) {
        completion.matchIndex = 0;
    }
    completion.findMatchIndex = 0;

    // The four calls share one count, so matchIndex runs over commands, variables and their
    // arguments together. The search uses the text kept from the first Tab, not the buffer, which
    // holds the last proposal by now.
    globalCompletion = completion;
    cmdSystem->CommandCompletion(FindMatches);
    cmdSystem->ArgCompletion(globalCompletion.completionText, FindMatches);
    cvarSystem->CommandCompletion(FindMatches);
    cvarSystem->ArgCompletion(globalCompletion.completionText, FindMatches);
    completion = globalCompletion;

    vxStr::Copynz(buffer, completion.currentMatch, MAX_EDIT_LINE);
    const int length = static_cast<int>(strlen(buffer));
    // Keeps completionLength inside the new text. The cursor goes to the end of the kept part,
    // with the proposal behind it.
    if (completion.completionLength > length) {
        completion.completionLength = length;
    }
    cursor = completion.completionLength;
}

// The first Tab on a text: completes the name (or its arguments) and lists the candidates.
void vxEditLine::StartCompletion() {
    vxCmdArgs args;
    args.TokenizeString(buffer, false);
    char argText[MAX_EDIT_LINE];
    vxStr::Copynz(completion.completionText, args.Argv(0), MAX_EDIT_LINE);
    vxStr::Copynz(argText, args.Args(), MAX_EDIT_LINE);
    // The callbacks build on these values, so they must be reset before the state is copied to the
    // shared block.
    completion.matchCount = 0;
    completion.matchIndex = 0;
    completion.currentMatch[0] = '\0';
    if (completion.completionText[0] == '\0') {
        return;
    }

    globalCompletion = completion;
    cmdSystem->CommandCompletion(FindIndexMatch);
    cvarSystem->CommandCompletion(FindIndexMatch);
    completion = globalCompletion;
    // With no matching name the line stays as typed.
    if (completion.matchCount == 0) {
        return;
    }

    // With the name settled, or arguments already typed, a second search looks for arguments.
    // matchCount goes back to 0 so that the first argument match replaces the name in
    // currentMatch. If "com_showF" matches com_showFPS alone and no argument is found,
    // currentMatch still holds the name and the line becomes "com_showFPS" with a blank after it.
    if (completion.matchCount == 1 || argText[0] != '\0') {
        vxStr::Append(completion.completionText, MAX_EDIT_LINE, " ");
        vxStr::Append(completion.completionText, MAX_EDIT_LINE, argText);
        completion.matchCount = 0;
        globalCompletion = completion;
        cmdSystem->ArgCompletion(globalCompletion.completionText, FindIndexMatch);
        cvarSystem->ArgCompletion(globalCompletion.completionText, FindIndexMatch);
        completion = globalCompletion;

        vxStr::Copynz(buffer, completion.currentMatch, MAX_EDIT_LINE);
        if (completion.matchCount == 0) {
            // No argument matches: the name stays, with what was typed after it.
            vxStr::Append(buffer, MAX_EDIT_LINE, " ");
            vxStr::Append(buffer, MAX_EDIT_LINE, argText);
            cursor = static_cast<int>(strlen(buffer));
            return;
        }
    } else {
        vxStr::Copynz(buffer, completion.currentMatch, MAX_EDIT_LINE);
    }

    cursor = static_cast<int>(strlen(buffer));
    completion.completionLength = cursor;
    // A single match leaves nothing to step through, so the next Tab searches again from the
    // completed text.
    completion.completionValid = completion.matchCount != 1;

    common->Printf("]%s\n", buffer);
    // The print callbacks only read the shared block, so it is not copied back.
    globalCompletion = completion;
    cmdSystem->CommandCompletion(PrintMatches);
    cmdSystem->ArgCompletion(globalCompletion.completionText, PrintMatches);
    cvarSystem->CommandCompletion(PrintCvarMatches);
    cvarSystem->ArgCompletion(globalCompletion.completionText, PrintMatches);
}

void vxEditLine::Draw(int x, int y, bool showCursor, const vxMaterial* material) {
    // One more than the text, for the cell in which the cursor stands behind the last character.
    const int length = static_cast<int>(strlen(buffer)) + 1;
    int start = 0;
    if (length > widthInChars) {
        // Pulls the window back when it would reach past the end: 100 characters give a length of
        // 101, and with a width of 76 a scroll of 60 becomes 25. A text that fits is drawn from 0,
        // whatever scroll says.
        if (scroll + widthInChars > length) {
            scroll = length - widthInChars > 0 ? length - widthInChars : 0;
        }
        start = scroll > 0 ? scroll : 0;
        // Never cut a colour escape in half at the left edge.
        if (IsColorEscapeAt(buffer, start)) {
            start += 2;
        }
        if (IsColorEscapeAt(buffer, start - 1)) {
            start++;
        }
    }
    int drawLength = length - start < widthInChars ? length - start : widthInChars;
    if (drawLength < 0) {
        drawLength = 0;
    }
    if (drawLength >= MAX_EDIT_LINE) {
        common->Error("drawLen >= MAX_EDIT_LINE");
    }
    char text[MAX_EDIT_LINE];
    memcpy(text, buffer + start, static_cast<size_t>(drawLength));
    text[drawLength] = '\0';
    renderSystem->DrawSmallString(x, y, text, colorWhite, false, material);

    // The cursor blinks: 16 tics on, 16 off.
    if (!showCursor || (com_ticNumber & 16) != 0) {
        return;
    }
    int escapes = 0;
    // A colour escape takes two characters in the text but no cell on the screen, so each one
    // before the cursor moves it two cells left. For "^1ab" with the cursor at 4 that gives 4 - 2
    // = 2 cells.
    for (int i = 0; i < cursor - start && i < drawLength; i++) {
        if (vxStr::IsColorEscape(text + i)) {
            escapes++;
            i++;
        }
    }
    const int cursorChar = vxKeyTable::GetOverwriteMode() ? 11 : 10;
    renderSystem->DrawSmallChar(x + SMALLCHAR_WIDTH * (cursor - start - 2 * escapes), y, cursorChar, material);
}
