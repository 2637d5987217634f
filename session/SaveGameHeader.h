// The session's part of a save file, before the game's own data: the game version text, the
// save version, the map name and the clients' persistent dictionaries. Save files are outside
// data: the reader bounds every length and count and reports a short or damaged header.
#ifndef VX_SESSION_SAVEGAMEHEADER_H
#define VX_SESSION_SAVEGAMEHEADER_H

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "session/Session.h"

class vxFile;

// Compared case-sensitively when a save is loaded.
extern const char* const SAVEGAME_GAME_VERSION;
const int SAVEGAME_OLDEST_VERSION = 16;
const int SAVEGAME_CLIENTS = 32;

struct vxSaveGameHeader {
    vxStr gameVersion;
    int version = 0;
    vxStr mapName;
    vxDict persistent[SAVEGAME_CLIENTS];
};

// Writes the header; false when a write came up short.
bool WriteSaveGameHeader(vxFile* f, const vxSaveGameHeader& header);
// Reads the version text only: the rest is not read from a file of another game.
bool ReadSaveGameVersionText(vxFile* f, vxStr* gameVersion);
// Reads the version, the map name and the dictionaries that follow the version text.
bool ReadSaveGameHeaderRest(vxFile* f, vxSaveGameHeader* header);

// The three lines of a description file; false when the text is not three quoted strings.
struct vxSaveGameDescription {
    vxStr description;
    vxStr mapTitle;
    vxStr autosaveShot;  // empty for a normal save
};
vxStr FormatSaveGameDescription(const vxSaveGameDescription& description);
bool ParseSaveGameDescription(const char* text, int length, vxSaveGameDescription* description);

// How earlier builds made a save name a file name: colour escapes and a ".save" extension go,
// and punctuation (dots too), quotes, spaces and bytes with the high bit become '_'. Distinct
// names could share a file; it stays to find the saves those builds wrote.
void ScrubSaveGameFileName(vxStr& name);

// The file name (without folder and extension) of a save name: colour escapes go, ASCII
// letters, digits and '_' stay, every other byte becomes "%XX" (upper-case hex). Distinct
// names give distinct files; a name with only letters, digits and '_' is its own file name.
vxStr SaveGameFileName(const char* saveName);
// The save name back from a file name SaveGameFileName made; a file name it could not have
// made (a save written by an earlier build) is returned as it is.
vxStr SaveGameNameFromFile(const char* fileName);

#endif
