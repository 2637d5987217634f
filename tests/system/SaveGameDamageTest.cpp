// Damaged copies of a real save of the shipped map, loaded one after another by the built engine:
// each is refused with its message (or loads into a running game), the engine goes on to the
// next command and quits cleanly, and no load writes to the file it reads. A refused load ends
// in the engine's own error path, the one a player meets; under the sanitizer tree a double
// delete or a leak there ends the child instead. Also: a loaded game saves the bytes of the
// uninterrupted one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<char>;

struct damagedCopy_t {
    std::string name;
    Bytes bytes;
    bool mustBeRefused;
};

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where the record of the named entity lies: its name as the stream writes a string (length,
// then the characters), at the second place it appears; the first is the "name" key of its
// spawn arguments, which the record holds just before.
size_t RecordOf(const Bytes& save, const std::string& name) {
    std::string stored(4, '\0');
    const uint32_t length = static_cast<uint32_t>(name.size());
    for (int i = 0; i < 4; i++) {
        stored[i] = static_cast<char>(length >> (8 * i) & 0xff);
    }
    stored += name;
    const std::string text(save.begin(), save.end());
    const size_t first = text.find(stored);
    const size_t second = first == std::string::npos ? first : text.find(stored, first + 1);
    return second == std::string::npos ? first : second;
}

void PutWord(Bytes& bytes, size_t at, uint32_t word) {
    for (int i = 0; i < 4 && at + i < bytes.size(); i++) {
        bytes[at + i] = static_cast<char>(word >> (8 * i) & 0xff);
    }
}

// Cuts at ten points and one byte short; bit and word flips in the game local's, the player's,
// the movers' and the figures' records; words raised to the largest int.
std::vector<damagedCopy_t> DamagedCopies(const Bytes& save) {
    std::vector<damagedCopy_t> copies;
    for (int k = 1; k <= 10; k++) {
        const size_t cut = save.size() * k / 11;
        copies.push_back({"cut" + std::to_string(k), Bytes(save.begin(), save.begin() + cut), true});
    }
    copies.push_back({"short1", Bytes(save.begin(), save.end() - 1), true});

    // One bit flip, one word flip and one count raised to the largest int in each record, each at
    // its own distance into it.
    const char* const records[] = {"si_map", "player1", "door_1", "shuttle_1", "ragdoll_1", "chain_1", "monster_1"};
    uint32_t state = 12345;
    for (const char* record : records) {
        const size_t at = RecordOf(save, record);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no record of " << record << " in the save";
            continue;
        }
        state = state * 1103515245u + 12345u;
        const size_t offset = 8 + (state >> 8) % 600;
        if (at + offset + 1200 > save.size()) {
            continue;
        }
        Bytes bit = save;
        bit[at + offset] = static_cast<char>(bit[at + offset] ^ (1 << (state >> 16 & 7)));
        copies.push_back({std::string("bit_") + record, bit, false});
        Bytes word = save;
        PutWord(word, at + offset + 300, state ^ 0x5a5a5a5au);
        copies.push_back({std::string("word_") + record, word, false});
        Bytes count = save;
        PutWord(count, at + offset + 600, 0x7fffffffu);
        copies.push_back({std::string("max_") + record, count, false});
    }
    return copies;
}

TEST(SaveGameDamageTest, EveryDamagedCopyIsRefusedOrLoadsAndTheEngineGoesOn) {
    vxTempFolder folder("vx_save_damage");
    ASSERT_TRUE(folder.Created());
    // Each frame one tic, and no wipe timed by the clock between the loads.
    const std::vector<std::string> common = {
        "+set",         "com_fixedTic", "1",    "+set",          "com_wipeSeconds", "0",    "+set",
        "fs_basepath",  VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
        folder / "save"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"LP_NUM_THREADS", "2"},
                           {"ALSOFT_DRIVERS", "null"}};
    options.timeoutMilliseconds = 180000;

    // Two seconds in: the figures are awake and the chain swings.
    std::vector<std::string> args = common;
    args.insert(args.end(), {"+map", "two_rooms", "+wait", "130", "+saveGame", "whole", "+wait", "2", "+quit"});
    const vxEngineRun saving = vxRunEngine(args, options);
    ASSERT_EQ(saving.exitCode, 0) << saving.output;
    std::string saves;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "save")) {
        if (entry.path().filename() == "whole.save") {
            saves = entry.path().parent_path().string();
        }
    }
    ASSERT_FALSE(saves.empty()) << saving.output;
    const Bytes save = ReadBytes(saves + "/whole.save");
    const Bytes description = ReadBytes(saves + "/whole.txt");
    ASSERT_GT(save.size(), 100000u);

    const std::vector<damagedCopy_t> copies = DamagedCopies(save);
    // The loads come from a script: the command line takes 32 commands at most.
    std::string script;
    for (const damagedCopy_t& copy : copies) {
        WriteBytes(saves + "/" + copy.name + ".save", copy.bytes);
        WriteBytes(saves + "/" + copy.name + ".txt", description);
        script += "echo loading " + copy.name + " .\nloadGame " + copy.name + "\nwait 2\n";
    }
    // The undamaged save still loads after them all.
    script += "echo loading whole .\nloadGame whole\nwait 3\nquit\n";
    std::error_code error;
    std::filesystem::create_directories(folder / "save/base", error);
    std::ofstream(folder / "save/base/damaged_loads.cfg") << script;
    args = common;
    args.insert(args.end(), {"+exec", "damaged_loads.cfg"});
    const vxEngineRun loading = vxRunEngine(args, options);
    ASSERT_FALSE(loading.timedOut) << "the time limit ended the run\n" << loading.output;
    ASSERT_EQ(loading.exitCode, 0) << loading.output;

    for (size_t i = 0; i < copies.size(); i++) {
        const size_t from = loading.output.find("loading " + copies[i].name + " .");
        ASSERT_NE(from, std::string::npos) << copies[i].name << "\n" << loading.output;
        const std::string next = i + 1 < copies.size() ? copies[i + 1].name : "whole";
        const size_t to = loading.output.find("loading " + next + " .", from);
        ASSERT_NE(to, std::string::npos) << next << "\n" << loading.output;
        const std::string part = loading.output.substr(from, to - from);
        if (copies[i].mustBeRefused) {
            EXPECT_NE(part.find("ERROR: "), std::string::npos) << copies[i].name << "\n" << part;
        }
        EXPECT_EQ(ReadBytes(saves + "/" + copies[i].name + ".save"), copies[i].bytes) << copies[i].name;
    }
    const std::string last = loading.output.substr(loading.output.find("loading whole ."));
    EXPECT_NE(last.find("----- Game Map Init SaveGame -----"), std::string::npos) << last;
    EXPECT_EQ(last.find("ERROR: "), std::string::npos) << last;
}

// The level script's threads end with their map: after two map loads and a load of a save made
// while they wait, each is listed once, resumes once at its due time, and the walker's death
// runs once (twice, its corpse's name would be taken and the script error would end the map).
TEST(SaveGameDamageTest, EachLevelThreadResumesOnceAfterMapsAndALoad) {
    vxTempFolder folder("vx_save_threads");
    ASSERT_TRUE(folder.Created());
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"LP_NUM_THREADS", "2"},
                           {"ALSOFT_DRIVERS", "null"}};
    options.timeoutMilliseconds = 180000;
    const vxEngineRun run = vxRunEngine(
        {"+set",          "com_fixedTic",    "1",     "+set",        "fs_basepath",   VX_SOURCE_DIR, "+set",
         "fs_configpath", folder / "config", "+set",  "fs_savepath", folder / "save", "+map",        "two_rooms",
         "+map",          "two_rooms",       "+wait", "60",          "+saveGame",     "early",       "+loadGame",
         "early",         "+listThreads",    "+wait", "400",         "+quit"},
        options);
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t loaded = run.output.find("----- Game Map Init SaveGame -----");
    ASSERT_NE(loaded, std::string::npos) << run.output;
    const size_t listEnd = run.output.find("active threads", loaded);
    ASSERT_NE(listEnd, std::string::npos) << run.output;
    const std::string list = run.output.substr(loaded, listEnd - loaded);
    for (const char* thread : {"breakCrate", "wakeFigures", "walkerLife", "shuttleLoop"}) {
        size_t count = 0;
        for (size_t at = list.find(thread); at != std::string::npos; at = list.find(thread, at + 1)) {
            count++;
        }
        EXPECT_EQ(count, 1u) << thread << "\n" << list;
    }
    EXPECT_EQ(run.output.find("ERROR: "), std::string::npos) << run.output;
}

// Where two saves differ: the offsets of every byte that is not the same (all of the longer
// one's tail when their sizes differ).
std::vector<size_t> DifferingBytes(const Bytes& a, const Bytes& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++) {
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
            at.push_back(i);
        }
    }
    return at;
}

// A loaded game goes on as the saved one: saves 200 and 400 frames after the load hold the bytes
// of the saves the uninterrupted run made at the same frames (both runs save at the load's frame
// too, so that both HUDs show the same "saved" message). The
// only word allowed to differ is the sound clock the sound world writes: it is the sound
// hardware's, real time (without a device, the process's), and each restore takes the sound
// times relative to it. Sound is off so that no channel start, also on that clock, is saved.
TEST(SaveGameDamageTest, ALoadedGameSavesTheBytesOfTheUninterruptedOne) {
    vxTempFolder folder("vx_save_same");
    ASSERT_TRUE(folder.Created());
    const std::vector<std::string> common = {
        "+set",         "com_fixedTic", "1",    "+set",          "s_noSound",       "1",    "+set",
        "fs_basepath",  VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
        folder / "save"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"LP_NUM_THREADS", "2"}};
    options.timeoutMilliseconds = 180000;
    // The first start builds the map's collision model and writes it; both runs below read it.
    const std::vector<std::vector<std::string>> runs = {
        {"+map", "two_rooms", "+wait", "2", "+quit"},
        {"+map", "two_rooms", "+wait", "130", "+saveGame", "a", "+wait", "200", "+saveGame", "x", "+wait", "200",
         "+saveGame", "b", "+quit"},
        {"+loadGame", "a", "+saveGame", "b2", "+wait", "200", "+saveGame", "y", "+wait", "200", "+saveGame", "c",
         "+quit"}};
    for (const std::vector<std::string>& commands : runs) {
        std::vector<std::string> args = common;
        args.insert(args.end(), commands.begin(), commands.end());
        const vxEngineRun run = vxRunEngine(args, options);
        ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("ERROR: "), std::string::npos) << run.output;
    }
    std::string saves;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "save")) {
        if (entry.path().filename() == "a.save") {
            saves = entry.path().parent_path().string();
        }
    }
    ASSERT_FALSE(saves.empty());
    const std::pair<const char*, const char*> pairs[] = {{"x", "y"}, {"b", "c"}};
    for (const auto& pair : pairs) {
        const Bytes uninterrupted = ReadBytes(saves + "/" + pair.first + ".save");
        const Bytes loaded = ReadBytes(saves + "/" + pair.second + ".save");
        ASSERT_GT(uninterrupted.size(), 100000u) << pair.first;
        EXPECT_EQ(loaded.size(), uninterrupted.size()) << pair.second;
        const std::vector<size_t> at = DifferingBytes(uninterrupted, loaded);
        std::string where;
        for (size_t i = 0; i < at.size() && i < 40; i++) {
            where += " " + std::to_string(at[i]);
        }
        EXPECT_TRUE(at.empty() || at.back() - at.front() < 4)
            << pair.second << " against " << pair.first << ": " << at.size() << " bytes differ, at" << where;
    }
}

}  // namespace
