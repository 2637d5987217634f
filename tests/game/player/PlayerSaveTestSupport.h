// What the player's save tests share: the script object with the player's 19 variables, a
// player made without spawning and registered in a client slot, and its own save record (after
// an object table) as bytes.
#ifndef VX_TESTS_GAME_PLAYER_PLAYERSAVETESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_PLAYERSAVETESTSUPPORT_H

#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/player/Player.h"

// The animation script object every test player carries.
const char* const PLAYER_SCRIPT =
    "object test_player {\n"
    "  boolean AI_FORWARD; boolean AI_BACKWARD; boolean AI_STRAFE_LEFT; boolean AI_STRAFE_RIGHT;\n"
    "  boolean AI_ATTACK_HELD; boolean AI_WEAPON_FIRED; boolean AI_JUMP; boolean AI_DEAD;\n"
    "  boolean AI_CROUCH; boolean AI_ONGROUND; boolean AI_ONLADDER; boolean AI_HARDLANDING;\n"
    "  boolean AI_SOFTLANDING; boolean AI_RUN; boolean AI_PAIN; boolean AI_RELOAD; boolean AI_TELEPORT;\n"
    "  boolean AI_TURN_LEFT; boolean AI_TURN_RIGHT;\n"
    "  void idle();\n"
    "};\n"
    "void test_player::idle() { }\n";

// The player's own record after the table of the objects given.
inline std::vector<char> PlayerRecord(const vxPlayer& player, const std::vector<const vxClass*>& table) {
    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        for (const vxClass* obj : table) {
            savefile.AddObject(obj);
        }
        savefile.WriteObjectTable();
        player.vxPlayer::Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

#endif
