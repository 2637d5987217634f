// One editable line of text: typing, editing keys, a cursor with horizontal scrolling, Tab
// completion against command and console-variable names and their arguments, the clipboard,
// and drawing in the small console font. The console's input line and history use it.
#ifndef VX_FRAMEWORK_EDITLINE_H
#define VX_FRAMEWORK_EDITLINE_H

class vxMaterial;

const int MAX_EDIT_LINE = 256;

// The completion state of one line. While completion callbacks run it is copied into one
// process-wide block that the callbacks read and write, so only one line completes at a time.
struct vxEditCompletion {
    bool completionValid;                // several matches: the next Tab shows the next one
    int completionLength;                // text length right after the completion; 0 when none pending
    char completionText[MAX_EDIT_LINE];  // the text being completed
    char currentMatch[MAX_EDIT_LINE];    // the match shown, or the common prefix while counting
    int matchCount;
    int matchIndex;      // the match shown while cycling
    int findMatchIndex;  // running count while looking for match matchIndex
};

class vxEditLine {
public:
    vxEditLine();

    void Clear();
    void SetWidthInChars(int width) { widthInChars = width; }
    void SetCursor(int position) { cursor = position; }
    int GetCursor() const { return cursor; }
    const char* GetBuffer() const { return buffer; }
    int GetAutoCompleteLength() const { return completion.completionLength; }
    // Replaces the text (at most 255 characters) and puts the cursor at its end.
    void SetBuffer(const char* text);
    // Drops the completed part that was not confirmed.
    void ClearAutoComplete();

    void CharEvent(int ch);
    void KeyDownEvent(int key);
    // The Tab key.
    void AutoComplete();
    void Paste();
    void Draw(int x, int y, bool showCursor, const vxMaterial* material);

private:
    void DeleteRange(int start, int end, bool toClipboard);
    void ScrollToCursor();
    void ClampCursor(int length);
    int WordStartBefore(int position) const;
    void HandleCtrlLetter(int letter);
    void CycleCompletion();
    void StartCompletion();

    int cursor;
    int scroll;
    int widthInChars;
    char buffer[MAX_EDIT_LINE];
    vxEditCompletion completion;
};

#endif
