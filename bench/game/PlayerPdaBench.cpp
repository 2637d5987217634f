// The PDA screen filled for a player holding 64 PDAs and 128 videos, the selected PDA listing
// 128 audio logs and 128 e-mails: every list cleared and the PDA, audio and e-mail lists written
// into a GUI state dictionary. Beside it the same keys and texts through a
// std::unordered_map of strings with snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "bench/game/EntityBenchWorld.h"
#include "game/player/Player.h"
#include "tests/game/player/PdaDeclsDouble.h"

namespace {

// Times the filling of the PDA screen's lists, once by the player's UpdatePDAInfo and once by
// writing the same keys into a hash map. The first needs its declarations, inventory and GUI
// selection in place before UpdatePDAInfo runs, and one untimed call fills the GUI state in
// advance. The map version uses fixed texts and needs no player; its own first iteration inserts
// the keys and later ones overwrite them.
const int NUM_PDAS = 64;
const int NUM_ENTRIES = 128;

std::string Numbered(const char* prefix, int i) { return prefix + std::to_string(i); }

// All PDAs share one body that names every audio log and e-mail, so any selected PDA has full
// lists. The names in the body must match those passed to Define. Videos are not in the body; the
// player gets them through its inventory.
void DefineMedia(pdatest::vxPdaDecls& decls) {
    std::string body = "{ name \"Station log\" title Engineer security \"Blue\"";
    for (int i = 0; i < NUM_ENTRIES; i++) {
        decls.Define(DECL_AUDIO, Numbered("audio", i).c_str(), "{ name \"Audio log\" audio snd_log }");
        decls.Define(DECL_EMAIL, Numbered("email", i).c_str(),
                     "{ subject \"Status\" from \"crew\" date \"10/10\" text { \"All fine\" } }");
        decls.Define(DECL_VIDEO, Numbered("video", i).c_str(), "{ name \"Video disc\" video mat_vid }");
        body += " pda_audio audio" + std::to_string(i) + " pda_email email" + std::to_string(i);
    }
    body += " }";
    for (int i = 0; i < NUM_PDAS; i++) {
        decls.Define(DECL_PDA, Numbered("pda", i).c_str(), body.c_str());
    }
}

void BM_PdaInfo_ours(benchmark::State& state) {
    vxEntityBenchWorld world(nullptr);
    pdatest::vxPdaDecls decls;
    // The global points at a local object, so it is cleared at the end, after the player is
    // deleted and before decls goes away.
    declManager = &decls;
    DefineMedia(decls);
    pdatest::vxPdaStateGui gui;
    vxPlayer* player = new vxPlayer;
    player->pdaGui = &gui;
    for (int i = 0; i < NUM_PDAS; i++) {
        player->inventory.pdas.Append(Numbered("pda", i).c_str());
    }
    for (int i = 0; i < NUM_ENTRIES; i++) {
        player->inventory.videos.Append(Numbered("video", i).c_str());
    }
    // The selection must be in the GUI state before the first update, which fills the audio and
    // e-mail lists from the selected PDA.
    gui.SetStateInt("listPDA_sel_0", 1);
    player->UpdatePDAInfo(false);
    for (auto _ : state) {
        player->UpdatePDAInfo(false);
        benchmark::DoNotOptimize(gui.state.GetNumKeyVals());
    }
    // Detached before the delete because gui belongs to this function, not to the player.
    player->pdaGui = nullptr;
    delete player;
    declManager = nullptr;
}
BENCHMARK(BM_PdaInfo_ours)->Unit(benchmark::kMicrosecond);

void BM_PdaInfo_map(benchmark::State& state) {
    std::unordered_map<std::string, std::string> gui;
    char key[64];
    char text[128];
    const char* const lists[] = {"listPDAVideo_item_", "listPDAAudio_item_", "listPDAEmail_item_",
                                 "listPDASecurity_item_"};
    for (auto _ : state) {
        // Clearing touches 64 + 4 * 128 = 576 keys. The loops after it rewrite 64 + 2 * 128 = 320
        // of them, so an iteration makes 896 assignments and the video and security rows stay
        // empty.
        for (int i = 0; i < NUM_PDAS; i++) {
            snprintf(key, sizeof(key), "listPDA_item_%i", i);
            gui[key] = "";
        }
        for (const char* list : lists) {
            for (int i = 0; i < NUM_ENTRIES; i++) {
                snprintf(key, sizeof(key), "%s%i", list, i);
                gui[key] = "";
            }
        }
        for (int i = 0; i < NUM_PDAS; i++) {
            snprintf(key, sizeof(key), "listPDA_item_%i", i);
            snprintf(text, sizeof(text), "^8%s", "Station log");
            gui[key] = text;
        }
        for (int i = 0; i < NUM_ENTRIES; i++) {
            snprintf(key, sizeof(key), "listPDAAudio_item_%i", i);
            gui[key] = "Audio log";
            snprintf(key, sizeof(key), "listPDAEmail_item_%i", i);
            // Tabs separate the columns: sender, subject and date, with the texts that DefineMedia
            // gives each e-mail.
            snprintf(text, sizeof(text), "%s\t%s\t%s", "crew", "Status", "10/10");
            gui[key] = text;
        }
        benchmark::DoNotOptimize(gui.size());
    }
}
BENCHMARK(BM_PdaInfo_map)->Unit(benchmark::kMicrosecond);

}  // namespace
