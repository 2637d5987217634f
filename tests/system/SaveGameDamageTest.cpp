// Damaged copies of a real save of the shipped map, loaded one after another by the built engine:
// each is refused with its message (or loads into a running game), the engine goes on to the
// next command and quits cleanly, and no load writes to the file it reads. A refused load ends
// in the engine's own error path, the one a player meets; under the sanitizer tree a double
// delete or a leak there ends the child instead. Also: a loaded game saves the bytes of the
// uninterrupted one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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
    std::string message;  // the refusal's text, when the row names it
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

// The little-endian word at the offset; 0 past the end.
uint32_t WordAt(const Bytes& bytes, size_t at) {
    uint32_t word = 0;
    for (int i = 3; i >= 0 && at + 4 <= bytes.size(); i--) {
        word = word << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return word;
}

// Where the script program's record starts, or the file's size: after the game's header (build
// 1305, version 1, three strings, two shorts), which follows the session's, and the object table
// (a count, then a class name each).
size_t ProgramRecordAt(const Bytes& save) {
    const std::string text(save.begin(), save.end());
    const std::string build("\x19\x05\0\0\x01\0\0\0\x08\0\0\0amigaos4", 20);
    size_t at = text.find(build);
    if (at == std::string::npos) {
        return save.size();
    }
    at += 8;
    auto skipString = [&] { at = std::min(save.size(), at + 4 + WordAt(save, at)); };
    for (int i = 0; i < 3; i++) {
        skipString();
    }
    at += 4;
    const uint32_t objects = WordAt(save, at);
    at += 4;
    for (uint32_t i = 0; i < objects && at < save.size(); i++) {
        skipString();
    }
    return std::min(at, save.size());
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
        copies.push_back({"cut" + std::to_string(k), Bytes(save.begin(), save.begin() + cut), true, ""});
    }
    copies.push_back({"short1", Bytes(save.begin(), save.end() - 1), true, ""});

    // A save of the build before the script record's version word: its record opens with the
    // file count, which the load reads as the version. Its entity references are of another
    // form, so the load refuses it whole.
    Bytes older = save;
    const size_t program = ProgramRecordAt(save);
    if (program + 8 <= save.size() && WordAt(save, program) == static_cast<uint32_t>(-2)) {
        older.erase(older.begin() + program, older.begin() + program + 4);
        copies.push_back({"older_script", older, true,
                          "vxScriptProgram::Restore: a script record of another version (" +
                              std::to_string(WordAt(save, program + 4)) + "): its entity references cannot be read"});
    } else {
        ADD_FAILURE() << "no script record version at byte " << program;
    }

    // The map's hum named by a playing channel, emptied: its length made 0, its text gone. The
    // empty name was once looked up as a file of no name, which ended the engine.
    const std::string hum = "sound/two_rooms/hum.wav";
    const std::string storedHum = std::string(1, static_cast<char>(hum.size())) + std::string(3, '\0') + hum;
    const size_t humAt = std::string(save.begin(), save.end()).find(storedHum);
    if (humAt != std::string::npos) {
        Bytes emptied = save;
        emptied.erase(emptied.begin() + humAt + 4, emptied.begin() + humAt + 4 + hum.size());
        PutWord(emptied, humAt, 0);
        copies.push_back({"empty_sample", emptied, true, "vxSoundWorldLocal::ReadFromSaveGame: empty sample name"});
    } else {
        ADD_FAILURE() << "no channel names " << hum;
    }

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
        copies.push_back({std::string("bit_") + record, bit, false, ""});
        Bytes word = save;
        PutWord(word, at + offset + 300, state ^ 0x5a5a5a5au);
        copies.push_back({std::string("word_") + record, word, false, ""});
        Bytes count = save;
        PutWord(count, at + offset + 600, 0x7fffffffu);
        copies.push_back({std::string("max_") + record, count, false, ""});
    }
    return copies;
}

// The engine's settings for a run on the shipped map with its files in the folder.
std::vector<std::string> CommonArgs(const vxTempFolder& folder) {
    // Each frame one tic, and no wipe timed by the clock between the loads.
    return {"+set",         "com_fixedTic", "1",    "+set",          "com_wipeSeconds", "0",    "+set",
            "fs_basepath",  VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
            folder / "save"};
}

TEST(SaveGameDamageTest, EveryDamagedCopyIsRefusedOrLoadsAndTheEngineGoesOn) {
    vxTempFolder folder("vx_save_damage");
    ASSERT_TRUE(folder.Created());
    const std::vector<std::string> common = CommonArgs(folder);
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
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
    // The GUIs the manager holds after a refused load of the copy one byte short and after five
    // more: a refused load keeps none of the GUIs it made (each kept a PDA of 70 KB).
    script += "loadGame short1\nwait 2\nlistGuis\n";
    for (int i = 0; i < 5; i++) {
        script += "loadGame short1\nwait 2\n";
    }
    script += "listGuis\n";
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
            EXPECT_NE(part.find("ERROR: " + copies[i].message), std::string::npos) << copies[i].name << "\n" << part;
        }
        EXPECT_EQ(ReadBytes(saves + "/" + copies[i].name + ".save"), copies[i].bytes) << copies[i].name;
    }
    std::vector<std::string> guiTotals;
    for (size_t at = loading.output.find(" total Guis ("); at != std::string::npos;
         at = loading.output.find(" total Guis (", at + 1)) {
        const size_t line = loading.output.rfind('\n', at) + 1;
        guiTotals.push_back(loading.output.substr(line, loading.output.find('\n', at) - line));
    }
    ASSERT_EQ(guiTotals.size(), 2u) << loading.output;
    EXPECT_EQ(guiTotals[0], guiTotals[1]) << "five refused loads kept GUIs";

    const std::string last = loading.output.substr(loading.output.find("loading whole ."));
    EXPECT_NE(last.find("----- Game Map Init SaveGame -----"), std::string::npos) << last;
    EXPECT_EQ(last.find("ERROR: "), std::string::npos) << last;
}

// A copy of the shipped map, beside the save folder's game folder (searched before the shipped
// one), with the text appended to its entities.
void WriteMapCopy(const std::filesystem::path& save, const std::string& name, const std::string& entities) {
    const std::filesystem::path shipped = std::filesystem::path(VX_SOURCE_DIR) / "base/maps";
    const std::filesystem::path maps = save / "base/maps";
    std::error_code error;
    std::filesystem::create_directories(maps, error);
    std::ifstream in(shipped / "two_rooms.map", std::ios::binary);
    const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(maps / (name + ".map"), std::ios::binary) << map << entities;
    for (const char* extension : {".proc", ".aas48", ".script"}) {
        std::filesystem::copy_file(shipped / ("two_rooms" + std::string(extension)), maps / (name + extension),
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
}

// What the engine says it saved, loads. A crate spawned with a mass of 1e30 (finite, its inertia's
// inverse not) once saved a body its load refused: the mass takes its default with a warning, and
// the save loads. A shuttle with 1e30 in its mover keys saves and loads. A crate and a ragdoll
// pushed by a field until their state is no longer finite are refused at the save, with the load's
// own message, instead of "Saved" and a file no load takes.
TEST(SaveGameDamageTest, WhatASaveSaysItSavedLoadsAndAStateTheLoadRefusesIsNotSaved) {
    vxTempFolder folder("vx_save_refused");
    ASSERT_TRUE(folder.Created());
    std::string shuttleKeys;
    for (const char* key : {"accel_time", "decel_time",  "move_speed", "move_time", "damage", "speed",   "wait",
                            "lip",        "triggersize", "random",     "delay",     "mass",   "density", "friction",
                            "bouncyness", "time",        "gravity",    "scale",     "phase",  "height",  "width",
                            "length",     "radius",      "dmg",        "delta"}) {
        shuttleKeys += std::string("\"") + key + "\" \"1e30\"\n";
    }
    const std::string heavy =
        "{\n\"classname\" \"moveable_crate\"\n\"name\" \"heavy_crate_1\"\n"
        "\"origin\" \"60 -150 0\"\n\"mass\" \"1e30\"\n}\n";
    std::string map;
    {
        std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "base/maps/two_rooms.map", std::ios::binary);
        map.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    const std::string shuttle = "\"name\" \"shuttle_1\"\n";
    ASSERT_NE(map.find(shuttle), std::string::npos);
    WriteMapCopy(folder / "save", "heavy", heavy);
    {
        // The shuttle's keys go inside its own entity.
        std::ifstream in(folder / "save/base/maps/heavy.map", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.find(shuttle), shuttle.size(), shuttle + shuttleKeys);
        std::ofstream(folder / "save/base/maps/heavy.map", std::ios::binary) << text;
    }
    // A field that pushes what stands in the east room's corner harder each frame.
    std::error_code error;
    std::filesystem::create_directories(folder / "save/base/def", error);
    std::ofstream(folder / "save/base/def/push.def")
        << "entityDef func_push_test {\n\"spawnclass\" \"vxForceField\"\n}\n";
    WriteMapCopy(folder / "save", "pushed",
                 "{\n\"classname\" \"func_push_test\"\n\"name\" \"push_1\"\n\"origin\" \"60 -196 0\"\n"
                 "\"mins\" \"-64 -64 -16\"\n\"maxs\" \"64 64 64\"\n\"applyImpulse\" \"1\"\n"
                 "\"uniform\" \"3e38 0 0\"\n\"start_on\" \"1\"\n}\n");
    std::ofstream(folder / "save/base/refusals.cfg")
        << "map heavy\nwait 400\nsaveGame heavy\nwait 2\necho loading heavy .\nloadGame heavy\nwait 5\n"
           "echo pushing .\nmap pushed\nwait 30\nsaveGame pushed\nwait 2\necho pushed .\nquit\n";

    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    std::vector<std::string> args = CommonArgs(folder);
    args.insert(args.end(), {"+exec", "refusals.cfg"});
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const size_t loading = run.output.find("loading heavy .");
    const size_t pushing = run.output.find("pushing .");
    const size_t pushed = run.output.find("pushed .", pushing + 1);
    ASSERT_NE(loading, std::string::npos) << run.output;
    ASSERT_NE(pushing, std::string::npos) << run.output;
    ASSERT_NE(pushed, std::string::npos) << run.output;
    const std::string spawned = run.output.substr(0, loading);
    EXPECT_NE(spawned.find("entity 'heavy_crate_1': \"mass\" \"1e30\" is out of range; the default is used"),
              std::string::npos)
        << spawned;
    EXPECT_NE(spawned.find("Saved heavy"), std::string::npos) << spawned;
    const std::string loaded = run.output.substr(loading, pushing - loading);
    EXPECT_NE(loaded.find("----- Game Map Init SaveGame -----"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("ERROR: "), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("invalid state"), std::string::npos) << loaded;

    const std::string refused = run.output.substr(pushing, pushed - pushing);
    const std::string why = "Can't save: the save could not be loaded: ";
    const size_t at = refused.find(why);
    ASSERT_NE(at, std::string::npos) << refused;
    const std::string message = refused.substr(at + why.size(), refused.find('\n', at) - at - why.size());
    EXPECT_TRUE(message.rfind("vxPhysics_RigidBody::Restore: invalid state for entity ", 0) == 0 ||
                message.rfind("vxAFConstraint::Restore: entity ", 0) == 0)
        << message;
    EXPECT_EQ(refused.find("Saved pushed"), std::string::npos) << refused;
    bool written = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "save")) {
        written |= entry.path().filename() == "pushed.save";
    }
    EXPECT_FALSE(written) << "a refused save writes no file";
}

// A render demo whose sound state names an empty sample (200 bytes zeroed from the length of the
// map's hum on) is refused as damaged: the empty name was once looked up as a file of no name,
// which ended the engine. The playback ends with the error and the engine goes on to the next
// command. Uncompressed, so that the name lies in the file as written.
TEST(SaveGameDamageTest, ARenderDemoWithAnEmptiedSampleNameIsRefusedAndTheEngineGoesOn) {
    vxTempFolder folder("vx_demo_damage");
    ASSERT_TRUE(folder.Created());
    const std::vector<std::string> common = CommonArgs(folder);
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
    options.timeoutMilliseconds = 180000;
    std::vector<std::string> args = common;
    args.insert(args.end(), {"+set", "com_compressDemos", "0", "+map", "two_rooms", "+wait", "30", "+recordDemo",
                             "walk", "+wait", "20", "+stopRecording", "+wait", "2", "+quit"});
    const vxEngineRun recording = vxRunEngine(args, options);
    ASSERT_EQ(recording.exitCode, 0) << recording.output;
    std::string demos;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "save")) {
        if (entry.path().filename() == "walk.demo") {
            demos = entry.path().parent_path().string();
        }
    }
    ASSERT_FALSE(demos.empty()) << recording.output;
    Bytes demo = ReadBytes(demos + "/walk.demo");
    const std::string hum = "sound/two_rooms/hum.wav";
    const std::string stored = std::string(1, static_cast<char>(hum.size())) + std::string(3, '\0') + hum;
    const size_t at = std::string(demo.begin(), demo.end()).find(stored);
    ASSERT_NE(at, std::string::npos) << "the demo's sound state names the hum";
    ASSERT_LT(at + 200, demo.size());
    std::fill(demo.begin() + at, demo.begin() + at + 200, '\0');
    WriteBytes(demos + "/zeroed.demo", demo);

    args = common;
    args.insert(args.end(), {"+playDemo", "zeroed", "+wait", "10", "+echo", "after the demo", "+quit"});
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t refused = run.output.find("ERROR: vxSoundWorldLocal::ReadFromSaveGame: empty sample name");
    ASSERT_NE(refused, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("after the demo", refused), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("with empty name"), std::string::npos) << run.output;
}

// The level script's threads end with their map: after two map loads and a load of a save made
// while they wait, each is listed once, resumes once at its due time, and the walker's death
// runs once (twice, its corpse's name would be taken and the script error would end the map).
TEST(SaveGameDamageTest, EachLevelThreadResumesOnceAfterMapsAndALoad) {
    vxTempFolder folder("vx_save_threads");
    ASSERT_TRUE(folder.Created());
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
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

// The frames from a save on, as one run printed them: the lines after "Saved <from>" up to
// "Saved <to>", without the saves' own.
std::vector<std::string> LinesBetween(const std::string& output, const std::string& from, const std::string& to) {
    std::vector<std::string> lines;
    const size_t begin = output.find("Saved " + from + "\n");
    const size_t end = output.find("Saved " + to + "\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return {"(no lines between the saves " + from + " and " + to + ")"};
    }
    size_t at = output.find('\n', begin) + 1;
    while (at < end) {
        const size_t next = output.find('\n', at);
        // The saves between are named after their run.
        if (output.compare(at, 6, "Saved ") != 0) {
            lines.push_back(output.substr(at, next - at));
        }
        at = next + 1;
    }
    return lines;
}

// The dump of positions that dump.cfg prints: each line after "dump".
std::vector<std::string> DumpedPositions(const std::string& output) {
    std::vector<std::string> lines;
    for (size_t at = output.find("\ndump "); at != std::string::npos; at = output.find("\ndump ", at + 1)) {
        lines.push_back(output.substr(at + 1, output.find('\n', at + 1) - at - 1));
    }
    return lines;
}

// Where a loaded game's save differs from the one it should equal (the uninterrupted run's, or
// the file it loaded), beyond what may: the sound world's clock word (the sample time after its
// listener and its two game times), and the words that lie on that clock (a playing channel's
// start). The clock is the sound hardware's, real time (without a device, the process's), so no
// two runs write the same values there; each restore takes the sound times relative to it.
// Empty when the saves agree.
std::string SaveDifference(const Bytes& uninterrupted, const Bytes& loaded) {
    if (uninterrupted.size() != loaded.size()) {
        return "sizes " + std::to_string(uninterrupted.size()) + " and " + std::to_string(loaded.size());
    }
    const std::vector<size_t> at = DifferingBytes(uninterrupted, loaded);
    if (at.empty()) {
        return "";
    }
    auto word = [](const Bytes& bytes, size_t i) { return static_cast<int32_t>(WordAt(bytes, i)); };
    // The clock: the word at the first byte that differs (its lowest, which moves fastest).
    const size_t clockAt = at.front();
    if (clockAt + 4 > uninterrupted.size()) {
        return "the last bytes differ";
    }
    const int32_t clockUninterrupted = word(uninterrupted, clockAt);
    const int32_t clockLoaded = word(loaded, clockAt);
    // A channel started before the save, at most as long ago as the run's frames took: 200
    // frames take a few seconds on an idle machine and can take over ten on a loaded one.
    const int32_t aMinute = 60 * 44100;
    std::string where;
    int left = 0;
    for (size_t i = 0; i < at.size(); i++) {
        if (at[i] >= clockAt && at[i] < clockAt + 4) {
            continue;
        }
        // A word on the sound clock: in each save within a minute before its clock.
        bool onClock = false;
        for (size_t start = at[i] >= 3 ? at[i] - 3 : 0; start <= at[i] && !onClock; start++) {
            if (start + 4 > uninterrupted.size()) {
                break;
            }
            const int32_t u = word(uninterrupted, start);
            const int32_t l = word(loaded, start);
            onClock = u != l && clockUninterrupted - u >= 0 && clockUninterrupted - u < aMinute &&
                      clockLoaded - l >= 0 && clockLoaded - l < aMinute;
        }
        if (!onClock) {
            if (left++ < 40) {
                where += " " + std::to_string(at[i]);
            }
        }
    }
    return left ? std::to_string(left) + " bytes differ, at" + where : "";
}

// A loaded game goes on as the saved one would, at three moments of the shipped map: at the
// start (the ragdoll falling, in flight), mid-walk (the door open, the barrel burnt and blown, the
// ragdoll at rest on the floor) and in the east room with the monster awake and firing. Each
// moment is saved by an uninterrupted run that goes on 200 and 500 frames; a second run loads the
// save, saves at once (so that both HUDs show the "saved" notice) and goes on as far. The save
// made at once holds the loaded file's bytes, and the saves 200 and 500 frames on the
// uninterrupted ones' (each but for the sound clock's words, see SaveDifference); the lines printed
// from the load on are the lines the uninterrupted run printed, and the positions of the player,
// the monster, the walker, the ragdoll, the chain, the door, the shuttle, the barrel and the crate
// 500 frames on are the same. Sound is off, so that few channels play. The runs of each kind go
// side by side.
TEST(SaveGameDamageTest, ALoadedGameGoesOnAsTheUninterruptedOneAtThreeMoments) {
    vxTempFolder folder("vx_save_same");
    ASSERT_TRUE(folder.Created());
    std::error_code error;
    std::filesystem::create_directories(folder / "save/base", error);
    // The positions through the script console; a save after it would list the console's text
    // among the files to compile again, so it comes after the last save of a run.
    std::ofstream(folder / "save/base/dump.cfg")
        << "script sys.println(\"dump player \" + $player1.getWorldOrigin() + \" monster \" + "
           "$monster_1.getWorldOrigin() + \" walker \" + $walker_1.getWorldOrigin())\n"
           "script sys.println(\"dump ragdoll \" + $ragdoll_1.getWorldOrigin() + \" chain \" + "
           "$chain_1.getWorldOrigin() + \" door \" + $door_1.getWorldOrigin() + \" shuttle \" + "
           "$shuttle_1.getWorldOrigin())\n"
           "script sys.println(\"dump barrel \" + $barrel_1.getWorldOrigin() + \" crate \" + "
           "$moveable_crate_1.getWorldOrigin())\n"
           "wait 1\n";
    const std::string toMid = "setviewpos 0 60 72 -90\nwait 60\ntrigger barrel_1\nwait 120\n";
    // God mode keeps the player alive under the monster's bolts, so that the dump runs.
    const std::string toEast = "god\nsetviewpos 0 -40 72 -90\nwait 60\n";
    struct moment_t {
        std::string name;
        std::string before;  // after the map's first 100 frames
    };
    const moment_t moments[] = {{"start", ""}, {"mid", toMid}, {"east", toEast}};
    const std::vector<std::string> common = {
        "+set",         "com_fixedTic", "1",    "+set",          "s_noSound",       "1",    "+set",
        "fs_basepath",  VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
        folder / "save"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"LP_NUM_THREADS", "2"}};
    options.timeoutMilliseconds = 300000;
    // Each run has a configuration folder of its own: each writes its configuration at the quit.
    auto runSideBySide = [&](const std::string& kind, const std::vector<std::string>& scripts) {
        std::vector<std::unique_ptr<vxEngineProcess>> engines;
        for (size_t i = 0; i < scripts.size(); i++) {
            const std::string name = kind + std::to_string(i);
            std::ofstream(folder / ("save/base/" + name + ".cfg")) << scripts[i];
            std::vector<std::string> args = common;
            args[11] = folder / ("config_" + name);
            args.insert(args.end(), {"+exec", name + ".cfg"});
            engines.emplace_back(new vxEngineProcess(options));
            EXPECT_TRUE(engines.back()->Start(args));
        }
        std::vector<vxEngineRun> runs;
        for (auto& engine : engines) {
            runs.push_back(engine->Wait());
            EXPECT_FALSE(runs.back().timedOut) << "the time limit ended the run\n" << runs.back().output;
            EXPECT_EQ(runs.back().exitCode, 0) << runs.back().output;
            EXPECT_EQ(runs.back().output.find("ERROR: "), std::string::npos) << runs.back().output;
        }
        return runs;
    };
    // The first start converts the map's models into the save folder: one run does it alone,
    // so that the runs side by side never read a file another is writing.
    runSideBySide("first", {"map two_rooms\nwait 2\nquit\n"});
    std::vector<std::string> scripts;
    for (const moment_t& m : moments) {
        scripts.push_back("map two_rooms\nwait 100\n" + m.before + "saveGame " + m.name + "\nwait 200\nsaveGame " +
                          m.name + "_200\nwait 300\nsaveGame " + m.name + "_500\nexec dump.cfg\nquit\n");
    }
    const std::vector<vxEngineRun> uninterrupted = runSideBySide("uninterrupted", scripts);
    scripts.clear();
    for (const moment_t& m : moments) {
        scripts.push_back("loadGame " + m.name + "\nsaveGame loaded_" + m.name + "\nwait 200\nsaveGame loaded_" +
                          m.name + "_200\nwait 300\nsaveGame loaded_" + m.name + "_500\nexec dump.cfg\nquit\n");
    }
    const std::vector<vxEngineRun> loaded = runSideBySide("loaded", scripts);
    ASSERT_FALSE(HasFailure());

    std::string saves;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "save")) {
        if (entry.path().filename() == "start.save") {
            saves = entry.path().parent_path().string();
        }
    }
    ASSERT_FALSE(saves.empty());
    for (size_t i = 0; i < std::size(moments); i++) {
        const std::string& name = moments[i].name;
        EXPECT_EQ(
            SaveDifference(ReadBytes(saves + "/" + name + ".save"), ReadBytes(saves + "/loaded_" + name + ".save")), "")
            << "the save made at once after loading " << name << " against the loaded file";
        for (const char* suffix : {"_200", "_500"}) {
            const Bytes saved = ReadBytes(saves + "/" + name + suffix + ".save");
            ASSERT_GT(saved.size(), 100000u) << name << suffix;
            EXPECT_EQ(SaveDifference(saved, ReadBytes(saves + "/loaded_" + name + suffix + ".save")), "")
                << "the loaded game's save " << name << suffix << " against the uninterrupted one's";
        }
        EXPECT_EQ(LinesBetween(loaded[i].output, "loaded_" + name, "loaded_" + name + "_500"),
                  LinesBetween(uninterrupted[i].output, name, name + "_500"))
            << name;
        const std::vector<std::string> positions = DumpedPositions(uninterrupted[i].output);
        EXPECT_EQ(positions.size(), 3u) << uninterrupted[i].output;
        EXPECT_EQ(DumpedPositions(loaded[i].output), positions) << name;
    }
}

}  // namespace
