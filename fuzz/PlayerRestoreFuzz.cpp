// libFuzzer target for the player's save-game record: an object table, then the player's own
// record read into a fresh player, which is then saved again. The seeds are real player saves
// (tests/data/fuzz/player_restore/, written by the player's save tests with VX_PLAYER_SAVE_OUT
// set). A damaged record must end in the save-game error (caught here) with nothing left
// pointing into the objects it destroyed; a crash, a hang, a leak or undefined behaviour is a
// finding.
#include <cstddef>
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/RestoreFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/player/Player.h"
#include "tests/game/player/PlayerSaveTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartRestoreFuzz("player.script", PLAYER_SCRIPT), true);
    (void)started;
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    vxPlayer* player = new vxPlayer;
    player->scriptObject.SetType("test_player");
    bool restored = false;
    try {
        savefile.CreateObjects();
        player->vxPlayer::Restore(&savefile);
        restored = true;
    } catch (const vxFuzzError&) {
        // The error destroyed the table's objects, the one the physics record named among them.
        player->physics.SetSelf(player);
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        player->vxPlayer::Save(&again);
        savefile.DeleteObjects();
    }
    delete player;
    vxEvent::ClearEventList();
    return 0;
}
