// libFuzzer target for the PDA: a 16-byte header sets the player's PDAs and videos, its health,
// whether the PDA is open, the four list selections of the PDA GUI and a health station's
// "gui_parm1"; the PDA screens are filled from that state, and the rest of the input is GUI
// script text run command by command through the player's GUI command handler (a command it
// does not take is skipped). A crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/text/Lexer.h"
#include "fuzz/RestoreFuzzSupport.h"
#include "game/player/Player.h"
#include "tests/game/player/PdaDeclsDouble.h"

namespace {

const char* const PLAYER_SCRIPT = "";
const size_t HEADER_SIZE = 16;
const int MAX_COMMANDS = 256;

pdatest::vxPdaDecls pdaDecls;

void DefinePdas() {
    pdaDecls.Define(DECL_VIDEO, "vid1", "{ name \"First\" video mat_vid audio snd_vid preview pre }");
    pdaDecls.Define(DECL_AUDIO, "log1", "{ name \"Log\" audio snd_log }");
    pdaDecls.Define(DECL_EMAIL, "mail1", "{ subject \"Hello\" text { \"Dear\" } from bob date \"1/2\" }");
    pdaDecls.Define(DECL_PDA, "personal", "{ name \"Mine\" }");
    pdaDecls.Define(DECL_PDA, "lab",
                    "{ name \"^3Lab\" security \"Red\" pda_audio log1 pda_audio lost pda_email mail1 "
                    "pda_email gone pda_video vid1 }");
}

int ReadShort(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

int ReadInt(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Inventory PDA and video names: two that exist, the rest missing.
const char* MediaName(int i, const char* first, const char* second, char* buffer, int size) {
    if (i % 3 == 0) {
        return first;
    }
    if (i % 3 == 1) {
        return second;
    }
    vxStr::snPrintf(buffer, size, "missing%d", i);
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started =
        (StartRestoreFuzz("player.script", PLAYER_SCRIPT), declManager = &pdaDecls, DefinePdas(), true);
    (void)started;
    if (size < HEADER_SIZE || size > 4096) {
        return 0;
    }
    fuzzGame.time = 1600;
    fuzzGame.frameNum = 100;
    fuzzGame.isNewFrame = true;
    pdatest::vxPdaStateGui pdaGui;
    pdatest::vxPdaStateGui hud;
    pdatest::vxPdaStateGui stationGui;
    vxPlayer* player = new vxPlayer;
    vxEntity* station = new vxEntity;
    player->pdaGui = &pdaGui;
    player->hud = &hud;
    station->GetRenderEntity()->gui[0] = &stationGui;

    char name[32];
    for (int i = 0; i < data[0] % 70; i++) {
        player->inventory.pdas.Append(MediaName(i, "personal", "lab", name, sizeof(name)));
    }
    for (int i = 0; i < data[1] % 140; i++) {
        player->inventory.videos.Append(MediaName(i, "vid1", "vid1", name, sizeof(name)));
    }
    player->health = static_cast<int8_t>(data[2]);
    player->pdaOpen = (data[3] & 1) != 0;
    const char* const selections[4] = {"listPDA_sel_0", "listPDAVideo_sel_0", "listPDAAudio_sel_0",
                                       "listPDAEmail_sel_0"};
    for (int i = 0; i < 4; i++) {
        pdaGui.SetStateInt(selections[i], ReadShort(data + 4 + 2 * i));
    }
    station->spawnArgs.Set("gui_parm1", std::to_string(ReadInt(data + 12)).c_str());

    player->UpdatePDAInfo((data[3] & 2) != 0);
    const std::string text(reinterpret_cast<const char*>(data + HEADER_SIZE), size - HEADER_SIZE);
    // As an entity's GUI commands are read.
    vxLexer src(text.c_str(), static_cast<int>(text.size()), "fuzz", LEXER_NO_FATAL_ERRORS);
    vxToken skipped;
    for (int i = 0; i < MAX_COMMANDS; i++) {
        if (!player->HandleSingleGuiCommand(station, &src) && !src.ReadToken(&skipped)) {
            break;
        }
    }
    player->UpdatePDAInfo(false);
    if (player->health > 100 && static_cast<int8_t>(data[2]) <= 100) {
        __builtin_trap();  // a GUI dose never heals past 100
    }

    station->GetRenderEntity()->gui[0] = nullptr;
    player->pdaGui = nullptr;
    player->hud = nullptr;
    delete station;
    delete player;
    vxEvent::ClearEventList();
    return 0;
}
