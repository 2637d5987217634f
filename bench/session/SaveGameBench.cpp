// Save games beside plain peers: the save-name scrub beside a lookup-table loop, the menu's
// list of 200 saves beside std::filesystem's listing and std::sort, and the session's header
// (32 dictionaries) written and read beside a cereal binary archive of the same maps.
#include <benchmark/benchmark.h>

#include <cereal/archives/binary.hpp>
#include <cereal/types/map.hpp>
#include <cereal/types/string.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/framework/BenchBaseFolder.h"
#include "framework/files/File.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "tests/support/TestCommon.h"

namespace {

// Sets up three pairs of benchmarks in which the engine's routine and its peer do the same kind of
// work on the same input. The listing pair shares one folder on disk, built the first time either
// asks for it through Saves(). The header pair starts from the values FillHeader sets, which the
// cereal side first copies into standard containers. Setup stays ahead of the timed loops, so they
// measure the work itself.
const char* const SAVE_NAME = "^3AutoSave:^0 The Two Rooms, east (v2).save";

void BM_ScrubSaveName_ours(benchmark::State& state) {
    for (auto _ : state) {
        // The scrub rewrites the string in place, so each pass needs a fresh copy; the table loop
        // makes one too, which keeps that cost equal on both sides.
        vxStr name = SAVE_NAME;
        ScrubSaveGameFileName(name);
        benchmark::DoNotOptimize(name.c_str());
    }
}
BENCHMARK(BM_ScrubSaveName_ours);

void BM_ScrubSaveName_table(benchmark::State& state) {
    char table[256];
    for (int c = 0; c < 256; c++) {
        // Built once, outside the timing. In the table loop the sample name becomes
        // "_3AutoSave__0_The_Two_Rooms__east__v2__save".
        table[c] = (isalnum(c) || c == '_') ? static_cast<char>(c) : '_';
    }
    for (auto _ : state) {
        vxStr name = SAVE_NAME;
        for (int i = 0; i < name.Length(); i++) {
            // Where char is signed, a byte above 127 would be a negative index without the cast.
            name[i] = table[static_cast<unsigned char>(name[i])];
        }
        benchmark::DoNotOptimize(name.c_str());
    }
}
BENCHMARK(BM_ScrubSaveName_table);

const int LISTED_SAVES = 200;

// base/savegames with 200 saves and their descriptions, a second apart.
class vxSaveFolderBench {
public:
    std::string root;
    bool startedFileSystem = false;

    vxSaveFolderBench() {
        common = &testCommon;
        vxLib::common = &testCommon;
        root = MakeBaseFolder("vx_bench_saves");
        const std::string folder = root + "/base/savegames";
        mkdir(folder.c_str(), 0777);
        for (int i = 0; i < LISTED_SAVES; i++) {
            char name[64];
            snprintf(name, sizeof(name), "%s/save%03d", folder.c_str(), i);
            WriteBenchText(std::string(name) + ".save", "save");
            WriteBenchText(std::string(name) + ".txt", "\"a save\"\n\"Two Rooms\"\n\"\"\n");
            // 7 and 200 share no factor, so the ages run through 0 to 199 seconds once each, out
            // of name order: save001 is 7 seconds old, save029 only 3. This gives the sort real
            // work. Raising LISTED_SAVES alone would make ages repeat.
            const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(i * 7 % 200);
            // Has to follow the write, which would set the file's time to the present again.
            std::filesystem::last_write_time(std::string(name) + ".save", when);
        }
        startedFileSystem = StartFileSystemAt(root);
    }
    ~vxSaveFolderBench() {
        // Shut down before the folder goes, and only if the start succeeded.
        if (startedFileSystem)
            fileSystemLocal.Shutdown(false);
        RemoveBaseFolder(root);
    }
};

vxSaveFolderBench& Saves() {
    // Built on the first call and destroyed at program exit, so both listings read the same files.
    static vxSaveFolderBench saves;
    return saves;
}

void BM_ListSaveGames_ours(benchmark::State& state) {
    Saves();
    vxList<vxStr> names;
    vxList<vxSaveGameTime> times;
    for (auto _ : state) {
        sessionLocal.ListSaveGames(names, times);
        benchmark::DoNotOptimize(times.Num());
    }
    // Also catches a list that grows from pass to pass, since both lists outlive the loop.
    if (times.Num() != LISTED_SAVES)
        state.SkipWithError("the saves were not all listed");
}
BENCHMARK(BM_ListSaveGames_ours);

void BM_ListSaveGames_std(benchmark::State& state) {
    const std::string folder = Saves().root + "/base/savegames";
    std::vector<std::pair<std::string, std::filesystem::file_time_type>> saves;
    for (auto _ : state) {
        saves.clear();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // Passes over the .txt descriptions, so 200 of the 400 files are kept.
            if (entry.path().extension() == ".save") {
                saves.emplace_back(entry.path().stem().string(), entry.last_write_time());
            }
        }
        // Newest first.
        std::sort(saves.begin(), saves.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        benchmark::DoNotOptimize(saves.data());
    }
}
BENCHMARK(BM_ListSaveGames_std);

// Each client's dictionary holds eight keys, as a player's persistent state does.
void FillHeader(vxSaveGameHeader& header) {
    header.gameVersion = SAVEGAME_GAME_VERSION;
    header.version = 17;
    header.mapName = "maps/two_rooms";
    for (int c = 0; c < SAVEGAME_CLIENTS; c++) {
        for (int k = 0; k < 8; k++) {
            char key[32], value[32];
            snprintf(key, sizeof(key), "key_%d", k);
            // Values differ between clients: client 3 holds "305" under key_5.
            snprintf(value, sizeof(value), "%d", c * 100 + k);
            header.persistent[c].Set(key, value);
        }
    }
}

void BM_SaveHeader_ours(benchmark::State& state) {
    vxSaveGameHeader header;
    FillHeader(header);
    vxSaveGameHeader read;
    for (auto _ : state) {
        vxFile_Memory file("header");
        WriteSaveGameHeader(&file, header);
        file.MakeReadOnly();
        // The version text comes first in the file, and the rest is read from where it ends.
        ReadSaveGameVersionText(&file, &read.gameVersion);
        ReadSaveGameHeaderRest(&file, &read);
        benchmark::DoNotOptimize(read.version);
    }
}
BENCHMARK(BM_SaveHeader_ours);

struct vxCerealHeader {
    std::string gameVersion;
    int version = 0;
    std::string mapName;
    std::map<std::string, std::string> persistent[SAVEGAME_CLIENTS];

    template <class Archive>
    void serialize(Archive& archive) {
        // cereal runs this one function for both writing and reading, so the field order can't
        // drift apart.
        archive(gameVersion, version, mapName);
        for (auto& dict : persistent) {
            archive(dict);
        }
    }
};

void BM_SaveHeader_cereal(benchmark::State& state) {
    vxSaveGameHeader ours;
    FillHeader(ours);
    vxCerealHeader header;
    header.gameVersion = ours.gameVersion.c_str();
    header.version = ours.version;
    header.mapName = ours.mapName.c_str();
    for (int c = 0; c < SAVEGAME_CLIENTS; c++) {
        for (int k = 0; k < ours.persistent[c].GetNumKeyVals(); k++) {
            const vxKeyValue* kv = ours.persistent[c].GetKeyVal(k);
            header.persistent[c][kv->GetKey().c_str()] = kv->GetValue().c_str();
        }
    }
    vxCerealHeader read;
    for (auto _ : state) {
        std::stringstream stream;
        {
            // The inner scope destroys the output archive before reading begins, as cereal
            // promises complete output only then. The stream keeps separate read and write
            // positions, so no rewind is needed.
            cereal::BinaryOutputArchive out(stream);
            out(header);
        }
        cereal::BinaryInputArchive in(stream);
        in(read);
        benchmark::DoNotOptimize(read.version);
    }
}
BENCHMARK(BM_SaveHeader_cereal);

}  // namespace
