// The player's own save record written through the save-game stream into a memory file and
// read back into the same player: a player carrying 20 items, 8 objectives and 4 weapon
// toggles. Beside it the floor: copying the same bytes out and in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "core/lib/Lib.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/player/PlayerSaveTestSupport.h"
#include "tests/support/EmptyScriptDefsFiles.h"

namespace {

// Times saving a player through the save-game stream and restoring it, against plain copies of the
// same bytes. The fixture points the global file systems and the game's script program at its own
// members, compiles the player script, and only then builds and fills the player. Save writes from
// the start of a fixed buffer and returns the length, which Restore needs to know where the record
// ends. The copy benchmark calls Save once, just to obtain the bytes.
class vxPlayerSaveFixture {
public:
    // The initialisers keep the current file system pointers before the body replaces them. The
    // buffer is 1 << 20 = 1,048,576 bytes and is not resized later.
    vxPlayerSaveFixture() : world(nullptr), savedFiles(fileSystem), savedLibFiles(vxLib::fileSystem), buffer(1 << 20) {
        fileSystem = &files;
        vxLib::fileSystem = &files;
        world.game.program = &program;
        program.Startup(nullptr);
        // A failed compile ends the program, since the player below needs a script type to attach
        // to.
        if (!program.CompileText("player_bench.script", PLAYER_SCRIPT, false)) {
            fprintf(stderr, "player bench script failed to compile\n");
            abort();
        }
        player = new vxPlayer;
        player->scriptObject.SetType("test_player");
        Fill(player->inventory);
        for (int i = 0; i < 4; i++) {
            vxWeaponToggle toggle;
            snprintf(toggle.name, sizeof(toggle.name), "weapontoggle%d", i);
            for (int slot = 0; slot < 3; slot++) {
                // Each toggle lists three consecutive numbers: weapontoggle2 holds 2, 3 and 4.
                toggle.toggleList.Append(i + slot);
            }
            player->weaponToggles.Set(toggle.name, toggle);
        }
    }
    ~vxPlayerSaveFixture() {
        // The player goes first, while the script program and file systems it was built with are
        // still in place. The globals are then put back before the members they point to are
        // destroyed.
        delete player;
        world.game.program = nullptr;
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
    }

    int Save() {
        vxFile_Memory out("bench", buffer.data(), static_cast<int>(buffer.size()));
        vxSaveGame savefile(&out);
        // The object table comes before the player's record, and Restore reads in the same order
        // with CreateObjects first.
        savefile.WriteObjectTable();
        // The qualified name calls vxPlayer's own Save directly, without virtual dispatch.
        player->vxPlayer::Save(&savefile);
        return out.Tell();
    }
    void Restore(int length) {
        vxFile_Memory in("bench", static_cast<const char*>(buffer.data()), length);
        vxRestoreGame savefile(&in);
        savefile.CreateObjects();
        // Reads into the existing player, so the next Save starts from whatever this call leaves
        // behind.
        player->vxPlayer::Restore(&savefile);
    }

    std::vector<char>& Buffer() { return buffer; }

private:
    static void Fill(vxPlayerInventory& inv) {
        for (int i = 0; i < 20; i++) {
            vxDict* item = new vxDict;
            item->Set("inv_name", ("item " + std::to_string(i)).c_str());
            item->Set("inv_icon", "guis/assets/hud/icons/key");
            item->Set("inv_carry", "1");
            inv.items.Append(item);
        }
        for (int i = 0; i < 8; i++) {
            vxObjectiveInfo objective;
            objective.title = ("Objective " + std::to_string(i)).c_str();
            objective.text = "Reach the far side of the level";
            objective.screenshot = "guis/assets/objectives/shot";
            inv.objectives.Append(objective);
        }
        inv.pdas.Append("pda_intro");
        inv.emails.Append("email_welcome");
    }

    vxEntityBenchWorld world;
    vxEmptyScriptDefsFiles files;
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
    vxScriptProgram program;
    vxPlayer* player;
    // Shared by Save and Restore; each Save overwrites the previous record from the first byte.
    std::vector<char> buffer;
};

void BM_PlayerSaveRestore_ours(benchmark::State& state) {
    vxPlayerSaveFixture fixture;
    int length = 0;
    for (auto _ : state) {
        length = fixture.Save();
        // For the record to keep its size between iterations, Restore must replace the player's
        // lists rather than add to them.
        fixture.Restore(length);
    }
    // The factor 2 counts the bytes once written and once read. The last length stands for all
    // iterations.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length * 2);
}
BENCHMARK(BM_PlayerSaveRestore_ours)->Unit(benchmark::kMicrosecond);

void BM_PlayerSaveRestore_memcpy(benchmark::State& state) {
    vxPlayerSaveFixture fixture;
    const int length = fixture.Save();
    std::vector<char> copy(length);
    for (auto _ : state) {
        memcpy(copy.data(), fixture.Buffer().data(), length);
        // Makes the compiler treat memory as read and changed, so it cannot drop either copy as
        // redundant.
        benchmark::ClobberMemory();
        memcpy(fixture.Buffer().data(), copy.data(), length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length * 2);
}
BENCHMARK(BM_PlayerSaveRestore_memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
