// libFuzzer target for the view-notes reader: the input is the notes file of the current map,
// read record by record through "showViewNotes" for a living player with a HUD until the
// reading ends. The player's teleports land on its static physics. A crash, a hang, a leak or
// undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lib/CmdArgs.h"
#include "core/lib/LibServices.h"
#include "core/text/Lexer.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/ProjectileFuzzSupport.h"
#include "game/ViewNotes.h"
#include "game/player/Player.h"

namespace {

// Serves the one notes file from the input.
class vxNotesFile : public vxLibFileSystem {
public:
    std::string text;
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (strcmp(path, "viewnotes/maps/fuzz/comments.txt") != 0) {
            if (buffer) {
                *buffer = nullptr;
            }
            return -1;
        }
        if (buffer) {
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    vxLibFile* OpenLibFileWrite(const char*, const char*) override { return nullptr; }
    void CloseLibFile(vxLibFile*) override {}
    const char* RelativePathToOSPath(const char* relativePath, const char*) override { return relativePath; }
    void CreateOSPath(const char*) override {}
    void ClearDirCache() override {}
};

class vxFuzzPlayer : public vxPlayer {
public:
    vxFuzzPlayer() {
        defaultPhysicsObj.SetSelf(this);
        StorePhysicsObject(&defaultPhysicsObj);
    }
};

vxNotesFile notesFile;
// A teleport looks for the floor below the note's view: empty space all round.
vxEmptyCollisionWorld emptySpace;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), collisionModelManager = &emptySpace, true);
    (void)started;
    if (size > 16384) {
        return 0;
    }
    vxLib::fileSystem = &notesFile;
    notesFile.text.assign(reinterpret_cast<const char*>(data), size);
    fuzzGame.mapFileName = "maps/fuzz.map";
    vxFuzzGui hud;
    vxFuzzPlayer* player = new vxFuzzPlayer;
    player->hud = &hud;
    player->health = 100;
    fuzzGame.entities[0] = player;
    fuzzGame.localClientNum = 0;

    vxCmdArgs args;
    args.TokenizeString("showViewNotes", false, false);
    // Each call reads one record; a record is at least a few bytes, so this many calls reach
    // the end of any input.
    for (size_t i = 0; i <= size / 4 + 2; i++) {
        vxViewNotes::Show(args);
        if (!vxViewNotes::Reader()->IsLoaded()) {
            break;
        }
    }
    vxViewNotes::Reader()->FreeSource();
    fuzzGame.entities[0] = nullptr;
    delete player;
    // The lexer's warnings are kept by the test console: drop them so a long run stays flat.
    testCommon.warnings.clear();
    testCommon.printed.clear();
    return 0;
}
