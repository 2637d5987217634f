// View notes: testers record comments at places of a map ("recordViewNotes"), later read them
// back one by one, each taking the player to its place with the comment on the HUD
// ("showViewNotes"), and hide the comment again ("closeViewNotes"). A notes file is text,
// appended to, two lines and a blank line per note.
#ifndef VX_GAME_VIEWNOTES_H
#define VX_GAME_VIEWNOTES_H

class vxCmdArgs;
class vxLexer;

// How the notes reader treats a file: errors as warnings, strings kept apart and without
// escapes, path names allowed.
const int VIEWNOTES_LEXER_FLAGS = 156;

class vxViewNotes {
public:
    static void Record(const vxCmdArgs& args);
    static void Show(const vxCmdArgs& args);
    static void Close(const vxCmdArgs& args);

    // The reader, which keeps its file and position from call to call; null before the first
    // "showViewNotes".
    static vxLexer* Reader();
};

#endif
