// Save games against an in-memory save folder: the scrub, the file layout, the description
// with its escapes, refusals with their texts, a failed write keeping the old save, the header
// reader on damaged files and the commands' quick-save form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// The save folder: whole-file writes replace a file only when the disk is not full.
class vxSaveFolder : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    bool full = false;

    int WriteFile(const char* path, const void* buffer, int size, const char*) override {
        if (full) {
            return -1;
        }
        files[path] = std::string(static_cast<const char*>(buffer), size);
        return size;
    }
    vxFile* OpenFileRead(const char* path, int, vxPack**, bool, const char*) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return nullptr;
        }
        const char* data = it->second.data();
        return new vxFile_Memory(path, data, static_cast<int>(it->second.size()));
    }
};

class vxSavingGame : public vxLogGame {
public:
    explicit vxSavingGame(vxCallLog* callLog) : vxLogGame(callLog) { player.Set("health", "100"); }

    vxDict player;
    std::string data = "game-data";

    const vxDict* GetClientPersistentDict(int clientNum) override { return clientNum == 0 ? &player : nullptr; }
    void WriteSaveGame(vxFile* f) override { f->Write(data.data(), static_cast<int>(data.size())); }
    bool canSave = true;
    bool CanSaveGame() override {
        if (!canSave) {
            common->Printf("the game refuses\n");
        }
        return canSave;
    }
};

int FreeSpace24(const char*) { return 24; }
int FreeSpaceLots(const char*) { return 4000; }

class SessionSaveGameTest : public testing::Test {
protected:
    SessionSaveGameTest()
        : gameDouble(&log),
          sound(&log),
          render(&log),
          gameWorld("gameWorld", &log),
          consoleDouble(&log),
          installedGame(game, &gameDouble),
          installedSound(soundSystem, &sound),
          installedRender(renderSystem, &render),
          installedFiles(fileSystem, &folder),
          installedConsole(console, &consoleDouble),
          installedDecls(declManager, &decls) {
        sessionLocal.Clear();
        sessionLocal.mapSpawned = true;
        sessionLocal.driveFreeSpace = FreeSpaceLots;
        sessionLocal.mapSpawnData.serverInfo.Clear();
        sound.playing = &gameWorld;
        testCommon.Reset();
        testCommon.languageDict = &languageDict;
        languageDict.AddKeyVal("#str_07178", "QuickSave");
    }
    ~SessionSaveGameTest() override {
        sessionLocal.Clear();
        sessionLocal.mapSpawnData.serverInfo.Clear();
        sessionLocal.driveFreeSpace = nullptr;
        testCommon.languageDict = nullptr;
    }

    vxCallLog log;
    vxSavingGame gameDouble;
    vxLogSoundSystem sound;
    vxLogRenderSystem render;
    vxLogSoundWorld gameWorld;
    vxLogConsole consoleDouble;
    vxSaveFolder folder;
    vxLangDict languageDict;

private:
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxSoundSystem> installedSound;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxConsole> installedConsole;
    vxDeclManagerDouble decls;
    vxScopedGlobal<vxDeclManager> installedDecls;
};

// A dot is punctuation like any other: only a ".save" extension goes, so names that differ after
// a dot stay apart.
TEST(SaveGameName, ScrubbingKeepsLettersAndDigitsOnly) {
    const struct {
        const char* name;
        const char* scrubbed;
    } cases[] = {
        {"quick", "quick"},
        {"my:save.old", "my_save_old"},
        {"run.1", "run_1"},
        {"run.2", "run_2"},
        {"run.save", "run"},
        {"run.1.SAVE", "run_1"},
        {".save", "_save"},
        {"run.sav", "run_sav"},
        {"^3AutoSave:^0 Two Rooms", "AutoSave__Two_Rooms"},
        {"a'b,c~d!e@f#g$h%i^&j*k(l)m[n]o{p}q<r>s\\t|u=v?w+x;y-z", "a_b_c_d_e_f_g_h_ij_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y_z"},
        {"say \"hi\"", "say__hi_"},
        {"caf\xc3\xa9", "caf__"},
        {"dir/../up", "dir____up"},
        {"", ""},
    };
    for (const auto& c : cases) {
        vxStr name = c.name;
        ScrubSaveGameFileName(name);
        EXPECT_STREQ(c.scrubbed, name.c_str()) << c.name;
    }
}

TEST_F(SessionSaveGameTest, ASaveWritesTheHeaderTheGameAndTheDescription) {
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "maps/two_rooms");
    ASSERT_TRUE(sessionLocal.SaveGame("my:save.old", false, "a \"quote\" and a \\ backslash"));
    EXPECT_TRUE(sessionLocal.syncNextGameFrame) << "the next frame runs one tic";
    const std::string& save = folder.files["savegames/my%3Asave%2Eold.save"];
    vxFile_Memory file("save", save.data(), static_cast<int>(save.size()));
    vxSaveGameHeader header;
    ASSERT_TRUE(ReadSaveGameVersionText(&file, &header.gameVersion));
    ASSERT_TRUE(ReadSaveGameHeaderRest(&file, &header));
    EXPECT_STREQ("Vorn3 1.5.6", header.gameVersion.c_str());
    EXPECT_EQ(17, header.version);
    EXPECT_STREQ("maps/two_rooms", header.mapName.c_str());
    EXPECT_STREQ("100", header.persistent[0].GetString("health"));
    EXPECT_EQ(0, header.persistent[31].GetNumKeyVals());
    char rest[32] = {};
    EXPECT_EQ(9, file.Read(rest, sizeof(rest)));
    EXPECT_STREQ("game-data", rest);

    const std::string& text = folder.files["savegames/my%3Asave%2Eold.txt"];
    EXPECT_EQ("\"a \\\"quote\\\" and a \\\\ backslash\"\n\"maps/two_rooms\"\n\"\"\n", text);
    vxSaveGameDescription lines;
    ASSERT_TRUE(ParseSaveGameDescription(text.data(), static_cast<int>(text.size()), &lines));
    EXPECT_STREQ("a \"quote\" and a \\ backslash", lines.description.c_str());
    EXPECT_STREQ("", lines.autosaveShot.c_str());

    EXPECT_EQ((vxCallLog{"gameWorld Pause", "sound SetPlayingSoundWorld null", "game DrawClientView 0",
                         "sound SetPlayingSoundWorld gameWorld", "gameWorld UnPause"}),
              log);
    // The picture is 320 x 240 whatever the window's shape.
    const auto crop = std::find_if(render.calls.begin(), render.calls.end(),
                                   [](const vxRenderCall& c) { return c.op == vxRenderCall::CROP; });
    ASSERT_NE(crop, render.calls.end());
    EXPECT_EQ(320.0f, crop->v[0]);
    EXPECT_EQ(240.0f, crop->v[1]);
    EXPECT_EQ(1.0f, crop->v[3]) << "the size is forced, not taken from the virtual screen";
}

TEST_F(SessionSaveGameTest, AnAutosaveTakesNoShotAndPointsAtTheMapsPicture) {
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "maps/game/two_rooms.map");
    ASSERT_TRUE(sessionLocal.SaveGame(SessionAutosaveName("maps/game/two_rooms.map").c_str(), true));
    const std::string& text = folder.files["savegames/AutoSave%3A%20maps%2Fgame%2Ftwo_rooms%2Emap.txt"];
    EXPECT_EQ("\"\"\n\"maps/game/two_rooms.map\"\n\"guis/assets/autosave/two_rooms\"\n", text);
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "game DrawClientView 0"));
}

TEST_F(SessionSaveGameTest, SaveRefusalsLeaveNoFile) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* printed;
    } cases[] = {
        {"no map", [] { sessionLocal.mapSpawned = false; }, "Not playing a game.\n"},
        {"dead", [this] { gameDouble.player.Set("health", "0"); }, "You must be alive to save the game\n"},
        {"no health key", [this] { gameDouble.player.Clear(); }, "You must be alive to save the game\n"},
        {"24 MB free", [] { sessionLocal.driveFreeSpace = FreeSpace24; }, "Not enough drive space to save the game\n"},
        // A console "script" line would make the save unloadable: the game says why.
        {"the game refuses", [this] { gameDouble.canSave = false; }, "the game refuses\n"},
    };
    for (const auto& c : cases) {
        sessionLocal.mapSpawned = true;
        sessionLocal.driveFreeSpace = FreeSpaceLots;
        gameDouble.player.Set("health", "100");
        gameDouble.canSave = true;
        testCommon.Reset();
        c.setUp();
        EXPECT_FALSE(sessionLocal.SaveGame("s")) << c.name;
        EXPECT_NE(std::string::npos, testCommon.printed.find(c.printed)) << c.name;
        EXPECT_TRUE(folder.files.empty()) << c.name;
    }
}

TEST_F(SessionSaveGameTest, AFullDiskKeepsTheOldSaveAndReportsFailure) {
    ASSERT_TRUE(sessionLocal.SaveGame("keep"));
    const auto before = folder.files;
    gameDouble.data = "newer game data";
    folder.full = true;
    log.clear();
    EXPECT_FALSE(sessionLocal.SaveGame("keep"));
    EXPECT_EQ(before, folder.files);
    EXPECT_EQ(1u, testCommon.warnings.size());
    EXPECT_FALSE(sound.playing == nullptr) << "sound comes back after a failed save";
    EXPECT_EQ("gameWorld UnPause", log.back());
}

TEST_F(SessionSaveGameTest, SaveLoadSaveAgainGivesTheSameBytes) {
    ASSERT_TRUE(sessionLocal.SaveGame("round"));
    const std::string first = folder.files["savegames/round.save"];
    gameDouble.player.Set("health", "55");
    ASSERT_TRUE(sessionLocal.LoadGame("round")) << "no map name: the header is read, no map starts";
    EXPECT_STREQ("100", sessionLocal.mapSpawnData.persistentInfo[0].GetString("health"));
    EXPECT_EQ(nullptr, sessionLocal.saveGameFile);
    EXPECT_FALSE(sessionLocal.loadingSaveGame);
    gameDouble.player = sessionLocal.mapSpawnData.persistentInfo[0];
    ASSERT_TRUE(sessionLocal.SaveGame("round"));
    EXPECT_EQ(first, folder.files["savegames/round.save"]);
}

// "saveGame run.1" then "saveGame run.2" are two saves, each loading its own; a save an earlier
// build wrote under the name cut at its dot still loads by the name it was given.
TEST_F(SessionSaveGameTest, NamesThatDifferAfterADotAreTwoSaves) {
    ASSERT_TRUE(sessionLocal.SaveGame("run.1"));
    gameDouble.player.Set("health", "42");
    ASSERT_TRUE(sessionLocal.SaveGame("run.2"));
    for (const char* file :
         {"savegames/run%2E1.save", "savegames/run%2E2.save", "savegames/run%2E1.txt", "savegames/run%2E2.txt"}) {
        EXPECT_EQ(1u, folder.files.count(file)) << file;
    }
    EXPECT_EQ(0u, folder.files.count("savegames/run.save"));
    for (const auto& load : {std::make_pair("run.1", "100"), std::make_pair("run.2", "42")}) {
        ASSERT_TRUE(sessionLocal.LoadGame(load.first)) << load.first;
        EXPECT_STREQ(load.second, sessionLocal.mapSpawnData.persistentInfo[0].GetString("health")) << load.first;
    }

    folder.files["savegames/old.save"] = folder.files["savegames/run%2E2.save"];
    testCommon.Reset();
    ASSERT_TRUE(sessionLocal.LoadGame("old.1"));
    EXPECT_STREQ("42", sessionLocal.mapSpawnData.persistentInfo[0].GetString("health"));
    EXPECT_NE(std::string::npos, testCommon.printed.find("loading savegames/old.save")) << testCommon.printed;
    EXPECT_TRUE(testCommon.warnings.empty());

    // The builds after them wrote the name with its dots (and other punctuation) as '_'.
    folder.files["savegames/prev_1.save"] = folder.files["savegames/run%2E1.save"];
    testCommon.Reset();
    ASSERT_TRUE(sessionLocal.LoadGame("prev.1"));
    EXPECT_STREQ("100", sessionLocal.mapSpawnData.persistentInfo[0].GetString("health"));
    EXPECT_NE(std::string::npos, testCommon.printed.find("loading savegames/prev_1.save")) << testCommon.printed;
}

// Names that the earlier spelling made one file are two saves, each loading its own, and the
// file name spells the save name back (the load menu lists files and loads by name).
TEST_F(SessionSaveGameTest, DistinctNamesAreDistinctSaves) {
    const struct {
        const char* first;
        const char* second;
    } pairs[] = {
        {"run.1", "run_1"},       {"my save", "my_save"},  {"a/b", "a_b"},   {"caf\xc3\xa9", "caf\xc3\xa8"},
        {"\xd0\xb0", "\xd0\xb1"}, {"quick.save", "quick"}, {"Ab%41", "AbA"}, {"x%2E", "x."},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(testing::Message() << pair.first << " / " << pair.second);
        folder.files.clear();
        gameDouble.player.Set("health", "11");
        ASSERT_TRUE(sessionLocal.SaveGame(pair.first));
        gameDouble.player.Set("health", "22");
        ASSERT_TRUE(sessionLocal.SaveGame(pair.second));
        std::vector<std::string> saves;
        for (const auto& file : folder.files) {
            if (file.first.size() > 5 && file.first.compare(file.first.size() - 5, 5, ".save") == 0) {
                saves.push_back(file.first);
            }
        }
        ASSERT_EQ(2u, saves.size());
        for (const std::string& path : saves) {
            EXPECT_EQ(std::string::npos, path.find('/', strlen("savegames/"))) << path << " is in the folder itself";
            EXPECT_NE('.', path[strlen("savegames/")]) << path << " is no hidden file";
        }
        for (const auto& load : {std::make_pair(pair.first, "11"), std::make_pair(pair.second, "22")}) {
            ASSERT_TRUE(sessionLocal.LoadGame(load.first));
            EXPECT_STREQ(load.second, sessionLocal.mapSpawnData.persistentInfo[0].GetString("health"));
            const vxStr fileName = SaveGameFileName(load.first);
            EXPECT_STREQ(load.first, SaveGameNameFromFile(fileName.c_str()).c_str());
        }
    }
    // Completion offers file names: one given for its name loads that save, unless a save of
    // that very name exists (the name wins: "x%2E" above is a name of its own).
    folder.files.clear();
    gameDouble.player.Set("health", "33");
    ASSERT_TRUE(sessionLocal.SaveGame("my save"));
    gameDouble.player.Set("health", "1");
    ASSERT_TRUE(sessionLocal.LoadGame("my%20save"));
    EXPECT_STREQ("33", sessionLocal.mapSpawnData.persistentInfo[0].GetString("health"));
    // Plain names are their own file names, as every earlier build wrote them.
    EXPECT_STREQ("Slot_1", SaveGameFileName("Slot_1").c_str());
    EXPECT_STREQ("AutoSave%3A%20Two", SaveGameFileName("^3AutoSave:^0 Two").c_str());
    // A file name no build of this spelling made stays as it is.
    for (const char* file : {"a%2", "a%zz", "a%41", "a%2e", "a b", "a%00"}) {
        EXPECT_STREQ(file, SaveGameNameFromFile(file).c_str());
    }
}

// The command says where the save went when the name is not its own file name; an empty name is
// the quick save, a name given with the file's extension is the save of that file, one of nothing
// but colour codes is refused.
TEST_F(SessionSaveGameTest, TheSaveCommandNamesTheFileItWrote) {
    const struct {
        const char* line;
        const char* printed;
        const char* file;
    } cases[] = {
        {"saveGame \"my save\"", "Saved my save as savegames/my%20save.save\n", "savegames/my%20save.save"},
        {"saveGame run_1", "Saved run_1\n", "savegames/run_1.save"},
        {"saveGame \"\"", "QuickSave\n", "savegames/QuickSave.save"},
        // A file name as completion offers it names the save the file holds.
        {"saveGame quick.save", "QuickSave\n", "savegames/QuickSave.save"},
        {"saveGame \"my save.save\"", "Saved my save as savegames/my%20save.save\n", "savegames/my%20save.save"},
        {"saveGame run.1.SAVE", "Saved run.1 as savegames/run%2E1.save\n", "savegames/run%2E1.save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        folder.files.clear();
        testCommon.Reset();
        vxCmdArgs args;
        args.TokenizeString(c.line, false);
        Session_SaveGame_f(args);
        EXPECT_EQ(c.printed, testCommon.printed);
        EXPECT_EQ(1u, folder.files.count(c.file));
    }
    // Colour codes are no part of a file name: a name of nothing else is none.
    folder.files.clear();
    testCommon.Reset();
    EXPECT_FALSE(sessionLocal.SaveGame("^1^2"));
    EXPECT_EQ("A save needs a name.\n", testCommon.printed);
    EXPECT_TRUE(folder.files.empty());
}

// A header with the given version text, version and map name, then the dictionaries.
std::string Header(const char* versionText, int version, const char* mapName, int dictionaries) {
    vxFile_Memory file("h");
    vxSaveGameHeader header;
    header.gameVersion = versionText;
    header.version = version;
    header.mapName = mapName;
    EXPECT_TRUE(WriteSaveGameHeader(&file, header));
    file.MakeReadOnly();
    std::string bytes(file.Length(), '\0');
    file.Read(&bytes[0], file.Length());
    // Cut the dictionaries that are not wanted: each empty one is four bytes.
    bytes.resize(bytes.size() - 4 * (SAVEGAME_CLIENTS - dictionaries));
    return bytes;
}

TEST_F(SessionSaveGameTest, LoadingAcceptsVersionsSixteenAndSeventeenOnly) {
    const struct {
        std::string bytes;
        bool loads;
        const char* warning;
    } cases[] = {
        {Header("Vorn3 1.5.6", 16, "", 32), true, ""},
        {Header("Vorn3 1.5.6", 17, "", 32), true, ""},
        {Header("Vorn3 1.5.6", 15, "", 32), true, "Savegame Version mismatch"},
        {Header("Vorn3 1.5.6", 18, "", 32), true, "Savegame Version mismatch"},
        {Header("vorn3 1.5.6", 17, "", 32), false, "Attempted to load an invalid savegame: savegames/s.save"},
        {Header("Vorn3 1.5.6", 17, "", 31), false, "Attempted to load an invalid savegame"},
        {std::string("\xff\xff\xff\x7f", 4), false, "Attempted to load an invalid savegame"},
        {std::string("\x01\x00", 2), false, "Attempted to load an invalid savegame"},
    };
    for (const auto& c : cases) {
        folder.files["savegames/s.save"] = c.bytes;
        testCommon.Reset();
        EXPECT_EQ(c.loads, sessionLocal.LoadGame("s")) << c.warning;
        if (c.warning[0]) {
            ASSERT_EQ(1u, testCommon.warnings.size()) << c.warning;
            EXPECT_NE(std::string::npos, testCommon.warnings[0].find(c.warning)) << testCommon.warnings[0];
        } else {
            EXPECT_TRUE(testCommon.warnings.empty());
        }
        EXPECT_EQ(nullptr, sessionLocal.saveGameFile);
        EXPECT_FALSE(sessionLocal.loadingSaveGame);
    }
    testCommon.Reset();
    EXPECT_FALSE(sessionLocal.LoadGame("missing"));
    ASSERT_EQ(1u, testCommon.warnings.size());
    EXPECT_NE(std::string::npos, testCommon.warnings[0].find("Couldn't open savegame file savegames/missing.save"));
}

TEST_F(SessionSaveGameTest, TheCommandsSaveAndLoadTheQuickSave) {
    for (const char* arg : {"", "QUICK"}) {
        testCommon.Reset();
        vxCmdArgs args;
        args.TokenizeString((std::string("saveGame ") + arg).c_str(), false);
        Session_SaveGame_f(args);
        EXPECT_EQ("QuickSave\n", testCommon.printed) << arg;
    }
    ASSERT_EQ(1u, folder.files.count("savegames/QuickSave.save"));
    testCommon.Reset();
    vxCmdArgs named;
    named.TokenizeString("saveGame slot1", false);
    Session_SaveGame_f(named);
    EXPECT_EQ("Saved slot1\n", testCommon.printed);

    log.clear();
    vxCmdArgs load;
    load.TokenizeString("loadGame quick", false);
    Session_LoadGame_f(load);
    EXPECT_EQ("console Close", log.front());
    EXPECT_TRUE(testCommon.warnings.empty());
}

// A fresh save folder is made by the first save, so a folder not there yet is measured on the
// drive of its nearest existing parent; only no path at all has no drive to ask.
TEST(SaveGameDrive, FreeSpaceIsTheHostsAndAMissingFolderIsMeasuredAtItsParent) {
    vxTempFolder temp;
    const int megabytes = SessionDriveFreeMegabytes(temp.Path().c_str());
    EXPECT_GT(megabytes, 0);
    const std::string missing[] = {temp.Path() + "/not/there", temp.Path() + "/not/there/", temp.Path() + "/one"};
    for (const std::string& path : missing) {
        SCOPED_TRACE(path);
        // Other work on the machine may write meanwhile: the same drive, within a few megabytes.
        EXPECT_NEAR(SessionDriveFreeMegabytes(path.c_str()), megabytes, 64);
        EXPECT_FALSE(std::filesystem::exists(path)) << "measuring makes no folder";
    }
    EXPECT_EQ(0, SessionDriveFreeMegabytes(""));
}

}  // namespace
