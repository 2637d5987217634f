// The menus' lists against an in-memory save folder: saves newest first with their dates, the
// load, save, delete and describe words on the selected row, the mods list and the skin keys.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// 2024-03-02 10:00 UTC and a minute later.
const int TEN_O_CLOCK = 1709373600;
// One minute is enough to change the displayed time, 10:00 to 10:01, as well as the sort order.
const int A_MINUTE_LATER = TEN_O_CLOCK + 60;

// Files with their times; writes take the folder's clock, which the test sets.
class vxListedSaves : public vxFileSystemDouble {
public:
    struct Entry {
        std::string data;
        int time;
    };
    // The map is ordered by path, not by time, so a list that comes out newest first was sorted by
    // the session.
    std::map<std::string, Entry> files;
    // Paths in the order of their removal. RemoveFile notes a path even if no such file is stored,
    // so an unexpected attempt is visible too.
    std::vector<std::string> removed;
    vxModList mods;
    // Later than the times of the stored saves in the saving test, which lets the time alone tell
    // a rewritten file from an untouched one.
    int clock = TEN_O_CLOCK;

    void Put(const std::string& path, const std::string& data, int time) { files[path] = {data, time}; }
    // A save, its shot and its description of three quoted lines.
    void PutSave(const std::string& name, const std::string& description, const std::string& shot, int time) {
        Put("savegames/" + name + ".save", "save", time);
        Put("savegames/" + name + ".tga", "shot", time);
        // Description, map title and shot are quoted one by one, so an empty one still takes its
        // line and the next does not move into its place.
        Put("savegames/" + name + ".txt", "\"" + description + "\"\n\"Two Rooms\"\n\"" + shot + "\"\n", time);
    }

    // Returns a new list of names below the folder with their extensions: "savegames/first.save"
    // is listed as "first.save". The unnamed arguments are ignored.
    vxFileList* ListFiles(const char* folder, const char* extension, bool, bool, const char*) override {
        vxFileList* list = new vxFileList;
        const std::string prefix = std::string(folder) + "/";
        for (const auto& file : files) {
            const std::string& path = file.first;
            // The length is tested before the subtraction that follows. Both values are unsigned,
            // so a path shorter than the extension would wrap round to a huge position.
            if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > strlen(extension) &&
                path.compare(path.size() - strlen(extension), std::string::npos, extension) == 0) {
                list->list.Append(path.substr(prefix.size()).c_str());
            }
        }
        return list;
    }
    // Buffer and timestamp are both optional, so a caller can ask for just the size or the time. A
    // path that is not stored is left to the base double.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
        }
        if (timestamp) {
            *timestamp = it->second.time;
        }
        if (buffer) {
            // One byte more than the data, for the terminating zero that text parsers need. The
            // returned size does not count it.
            char* copy = new char[it->second.data.size() + 1];
            memcpy(copy, it->second.data.c_str(), it->second.data.size() + 1);
            *buffer = copy;
        }
        return static_cast<int>(it->second.data.size());
    }
    // Has to match the new char[] in ReadFile, hence the array form.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    int WriteFile(const char* path, const void* buffer, int size, const char*) override {
        // An existing entry is replaced as a whole, time included, so a rewritten save moves to
        // the top of the list.
        files[path] = {std::string(static_cast<const char*>(buffer), size), clock};
        return size;
    }
    vxFile* OpenFileRead(const char* path, int, vxPack**, bool, const char*) override {
        auto it = files.find(path);
        // A missing file gives null instead of an empty file, so the session can tell the two
        // apart.
        if (it == files.end()) {
            return nullptr;
        }
        const char* data = it->second.data.data();
        return new vxFile_Memory(path, data, static_cast<int>(it->second.data.size()));
    }
    vxFile* OpenFileReadDefault(const char* path, bool, const char* gameDir) override {
        return OpenFileRead(path, 0, nullptr, false, gameDir);
    }
    void RemoveFile(const char* path) override {
        removed.push_back(path);
        files.erase(path);
    }
    // Hands out a fresh copy, so releasing it leaves the test's own list intact.
    vxModList* ListMods() override { return new vxModList(mods); }
};

// Supplies what writing a save asks of the game: persistent data for the one local player and some
// bytes of game state.
class vxSavingGame : public vxLogGame {
public:
    explicit vxSavingGame(vxCallLog* callLog) : vxLogGame(callLog) { player.Set("health", "100"); }
    vxDict player;
    // Client 0 is the only player; the others get null.
    const vxDict* GetClientPersistentDict(int clientNum) override { return clientNum == 0 ? &player : nullptr; }
    void WriteSaveGame(vxFile* f) override { f->Write("game", 4); }
};

// Reports plenty of room for any path, so saving does not depend on the disk of the machine that
// runs the tests.
int FreeSpaceLots(const char*) { return 4000; }

// The game registers these; the session's tests carry their own.
vxCVar modValidSkins("mod_validSkins", "", CVF_GAME, "");
vxCVar uiSkin("ui_skin", "", CVF_GAME, "");

// Sets up a session that looks like a running game, so that "saveGame" gets as far as writing a
// file. The shared session and cvars are cleared again in the destructor, since they outlive the
// test.
class SessionMenuListsTest : public testing::Test {
protected:
    SessionMenuListsTest()
        : gameDouble(&log),
          sound(&log),
          render(&log),
          gameWorld("gameWorld", &log),
          menu("mainmenu", &log),
          installedGame(game, &gameDouble),
          installedSound(soundSystem, &sound),
          installedRender(renderSystem, &render),
          installedFiles(fileSystem, &folder),
          installedDecls(declManager, &decls) {
        sessionLocal.Clear();
        // A save needs a spawned map and its name. Both are faked here, without loading anything.
        sessionLocal.mapSpawned = true;
        sessionLocal.driveFreeSpace = FreeSpaceLots;
        sessionLocal.mapSpawnData.serverInfo.Clear();
        sessionLocal.mapSpawnData.serverInfo.Set("si_map", "maps/two_rooms");
        sessionLocal.mainMenuGui = &menu;
        sessionLocal.activeGui = &menu;
        sound.playing = &gameWorld;
        testCommon.Reset();
        cvarSystem->SetCVarString("fs_game", "");
    }
    ~SessionMenuListsTest() override {
        sessionLocal.Clear();
        sessionLocal.mapSpawnData.serverInfo.Clear();
        sessionLocal.driveFreeSpace = nullptr;
        cvarSystem->SetCVarString("mod_validSkins", "");
        cvarSystem->SetCVarString("ui_skin", "");
    }

    // Runs one menu word (and its argument) through the save-game lists; true when claimed.
    bool Word(const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false);
        // Argument 0 is the word itself, so reading starts at 1 and the handler moves the index
        // past what it takes. After "saveGame" it is still 1, after "saveGame 1" it is 2.
        int icmd = 1;
        const bool claimed = sessionLocal.HandleSaveGameMenuCommand(args, icmd);
        consumed = icmd;
        return claimed;
    }
    // The default text sets a key that was removed apart from one that is present but empty.
    std::string Key(const char* key) { return menu.state.GetString(key, "(none)"); }
    bool Logged(const std::string& entry) { return std::find(log.begin(), log.end(), entry) != log.end(); }

    vxCallLog log;
    vxSavingGame gameDouble;
    vxLogSoundSystem sound;
    vxLogRenderSystem render;
    vxLogSoundWorld gameWorld;
    vxLogGui menu;
    vxListedSaves folder;
    int consumed = 0;

private:
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxSoundSystem> installedSound;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxDeclManagerDouble decls;
    vxScopedGlobal<vxDeclManager> installedDecls;
};

// Three saves fill keys 0 to 2, so key 3 is the one removed. The one missing key is enough to mark
// the end of the list, and key 4 stays as it was.
TEST_F(SessionMenuListsTest, SavesListNewestFirstWithTheirDates) {
    folder.PutSave("first", "^1Red ^7start", "", TEN_O_CLOCK);
    folder.PutSave("second", "", "", A_MINUTE_LATER);
    // The oldest of the three, so a wrong sort would show, and listed under its file name because
    // there is no description to read.
    folder.Put("savegames/broken.save", "save", TEN_O_CLOCK - 60);  // no description file
    menu.state.Set("loadgame_item_3", "stale");
    menu.state.Set("loadgame_item_4", "kept");

    sessionLocal.UpdateLoadGameState();

    ASSERT_EQ(3, sessionLocal.loadGameList.Num());
    EXPECT_STREQ("second", sessionLocal.loadGameList[0].c_str());
    EXPECT_STREQ("first", sessionLocal.loadGameList[1].c_str());
    EXPECT_STREQ("broken", sessionLocal.loadGameList[2].c_str());
    // The colour escapes stay in the list; a save made without a description shows its name.
    EXPECT_EQ("second\t03/02/2024\t10:01", Key("loadgame_item_0"));
    EXPECT_EQ("^1Red ^7start\t03/02/2024\t10:00", Key("loadgame_item_1"));
    EXPECT_EQ("broken\t03/02/2024\t09:59", Key("loadgame_item_2"));
    EXPECT_EQ("(none)", Key("loadgame_item_3")) << "the key after the last row goes";
    EXPECT_EQ("kept", Key("loadgame_item_4")) << "only that one key goes";
    EXPECT_EQ("-1", Key("loadgame_sel_0"));
    EXPECT_EQ("guis/assets/blankLevelShot", Key("loadgame_shot"));
}

TEST_F(SessionMenuListsTest, NoSavesEmptyTheList) {
    // With no saves the key after the last row is key 0, so the old first row has to go.
    menu.state.Set("loadgame_item_0", "old");
    sessionLocal.UpdateLoadGameState();
    EXPECT_EQ(0, sessionLocal.loadGameList.Num());
    EXPECT_EQ("(none)", Key("loadgame_item_0"));
    EXPECT_EQ("-1", Key("loadgame_sel_0"));
}

// Newest first, "auto" is row 0, "mine" row 1 and "bare" row 2. The details drop the colour
// escapes that the list keeps, so "^1Red ^7start" becomes "Red start". An empty shot falls back to
// the save's own .tga, and without a description file the name serves as description as well.
TEST_F(SessionMenuListsTest, DescribingTheSelectedSaveFillsItsDetails) {
    folder.PutSave("mine", "^1Red ^7start", "", TEN_O_CLOCK);
    folder.PutSave("auto", "", "guis/assets/autosave/two_rooms", A_MINUTE_LATER);
    folder.Put("savegames/bare.save", "save", TEN_O_CLOCK - 60);
    sessionLocal.UpdateLoadGameState();

    const struct {
        const char* selection;
        const char* name;
        const char* description;
        const char* shot;
        const char* time;
    } cases[] = {
        {"1", "Red start", "Two Rooms", "savegames/mine.tga", "10:00"},
        {"0", "auto", "Two Rooms", "guis/assets/autosave/two_rooms", "10:01"},
        {"2", "bare", "bare", "savegames/bare.tga", "09:59"},
    };
    for (const auto& c : cases) {
        menu.state.Set("loadgame_sel_0", c.selection);
        // The word reads the selected row from the menu's state, so the key has to be set first.
        ASSERT_TRUE(Word("updateSaveGameInfo"));
        EXPECT_EQ(c.name, Key("saveGameName")) << c.selection;
        EXPECT_EQ(c.description, Key("saveGameDescription")) << c.selection;
        EXPECT_EQ(c.shot, Key("loadgame_shot")) << c.selection;
        EXPECT_EQ("03/02/2024", Key("saveGameDate")) << c.selection;
        EXPECT_EQ(c.time, Key("saveGameTime")) << c.selection;
    }
}

TEST_F(SessionMenuListsTest, WordsOnNoSelectionAreClaimedAndDoNothing) {
    folder.PutSave("mine", "Mine", "", TEN_O_CLOCK);
    sessionLocal.UpdateLoadGameState();
    // One save means row 0 is the only valid one: -1 is no selection, 1 is just past the end and 7
    // well past it. None may reach the list as an index.
    for (const char* selection : {"-1", "1", "7"}) {
        menu.state.Set("loadgame_sel_0", selection);
        // An empty name gives "saveGame" nothing to write, so all four words have to do nothing.
        menu.state.Set("saveGameName", "");
        for (const char* word : {"loadGame", "saveGame", "deleteGame", "updateSaveGameInfo"}) {
            EXPECT_TRUE(Word(word)) << word;
        }
        EXPECT_TRUE(folder.removed.empty()) << selection;
        EXPECT_EQ("(none)", Key("saveGameDate")) << selection;
    }
    // A word that is not about saves is not claimed, which leaves it to the rest of the menu's
    // interpreter.
    EXPECT_FALSE(Word("startGame"));
    EXPECT_EQ(3u, folder.files.size()) << "nothing was written";
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(SessionMenuListsTest, DeletingRemovesTheThreeFilesAndARow) {
    folder.PutSave("old", "Old", "", TEN_O_CLOCK);
    folder.PutSave("new", "New", "", A_MINUTE_LATER);
    sessionLocal.UpdateLoadGameState();
    // Row 1 is the older save, so the files removed show that the row was looked up in the sorted
    // list.
    menu.state.Set("loadgame_sel_0", "1");

    ASSERT_TRUE(Word("deleteGame"));
    EXPECT_EQ((std::vector<std::string>{"savegames/old.save", "savegames/old.tga", "savegames/old.txt"}),
              folder.removed);
    ASSERT_EQ(1, sessionLocal.loadGameList.Num());
    EXPECT_STREQ("new", sessionLocal.loadGameList[0].c_str());
    EXPECT_EQ("-1", Key("loadgame_sel_0"));
    // One row is left, so key 1 is now the one after the last and has to disappear along with the
    // deleted save.
    EXPECT_EQ("(none)", Key("loadgame_item_1"));
    EXPECT_TRUE(Logged("mainmenu StateChanged "));
}

// An existing file is not replaced without asking: the menu gets a named event instead, and a
// different one for autosaves. Only "saveGame 1" writes over it. "saveGame 0" takes its argument
// too but asks like the plain word.
TEST_F(SessionMenuListsTest, SavingChecksForAnOldSaveOfTheName) {
    folder.PutSave("taken", "Taken", "", TEN_O_CLOCK);
    // Two ways of turning a title into a file name are checked. Without its colour codes
    // "AutoSave: Two Rooms" has its colon and spaces replaced by underscores in this one, while
    // the next save writes them as %3A and %20. Typing the title has to find either.
    folder.PutSave("AutoSave__Two_Rooms", "", "guis/assets/autosave/two_rooms", TEN_O_CLOCK);
    folder.PutSave("AutoSave%3A%20Red%20Room", "", "guis/assets/autosave/red_room", TEN_O_CLOCK);
    folder.clock = A_MINUTE_LATER;
    const struct {
        const char* typed;
        const char* word;
        const char* event;  // the named event run, or null when the save is written
        const char* file;
        int consumed;
    } cases[] = {
        {"taken", "saveGame", "saveGameOverwrite", "savegames/taken.save", 1},
        // An autosave an earlier build wrote, and one this build writes.
        {"^3AutoSave:^0 Two Rooms", "saveGame", "autosaveOverwriteError", "savegames/AutoSave__Two_Rooms.save", 1},
        {"^3AutoSave:^0 Red Room", "saveGame", "autosaveOverwriteError", "savegames/AutoSave%3A%20Red%20Room.save", 1},
        {"taken", "saveGame 0", "saveGameOverwrite", "savegames/taken.save", 2},
        {"taken", "saveGame 1", nullptr, "savegames/taken.save", 2},
        {"fresh one", "saveGame", nullptr, "savegames/fresh%20one.save", 1},
    };
    for (const auto& c : cases) {
        // The forced row gives this file the later time. Without the reset it would tie with
        // "fresh one" in the last row, and which of the two came first would be uncertain.
        folder.files["savegames/taken.save"].time = TEN_O_CLOCK;
        log.clear();
        menu.state.Set("saveGameName", c.typed);
        ASSERT_TRUE(Word(c.word)) << c.word;
        EXPECT_EQ(c.consumed, consumed) << c.word;
        // If the save was not written, the index operator adds an entry with time 0, so the
        // comparison below fails cleanly instead of reading a missing element.
        const int written = folder.files[c.file].time;
        if (c.event) {
            EXPECT_TRUE(Logged(std::string("mainmenu HandleNamedEvent ") + c.event)) << c.typed << " " << c.word;
            EXPECT_EQ(TEN_O_CLOCK, written) << "nothing is written over " << c.file;
        } else {
            EXPECT_EQ(A_MINUTE_LATER, written) << c.typed << " " << c.word;
            // Skips the folder and then the extension: "savegames/fresh%20one.save" leaves
            // "fresh%20one", so the session's list holds the encoded file name, not the typed one.
            vxStr listed = c.file + strlen("savegames/");
            listed.StripFileExtension();
            EXPECT_STREQ(listed.c_str(), sessionLocal.loadGameList[0].c_str()) << "the list is rebuilt, newest first";
        }
    }
}

TEST_F(SessionMenuListsTest, LoadingTheSelectedSaveOpensIt) {
    folder.PutSave("mine", "Mine", "", TEN_O_CLOCK);
    sessionLocal.UpdateLoadGameState();
    menu.state.Set("loadgame_sel_0", "0");
    // The word counts as claimed even though the load itself fails.
    ASSERT_TRUE(Word("loadGame"));
    EXPECT_EQ(1u, testCommon.warnings.size());
    EXPECT_NE(std::string::npos, testCommon.warnings[0].find("invalid savegame: savegames/mine.save"))
        << "the save of the row was opened and its (fake) header refused";
}

// The folder names go into the session's list and the descriptions into the menu, at the same
// positions, so the selected row can be turned back into a mod name.
TEST_F(SessionMenuListsTest, ModsListFillsItsKeys) {
    folder.mods.mods.Append("base");
    folder.mods.mods.Append("vr3xp");
    folder.mods.descriptions.Append("The base game");
    folder.mods.descriptions.Append("The expansion");
    // Two mods fill keys 0 and 1, so this is the key that has to be removed as the end mark.
    menu.state.Set("modsList_item_2", "stale");
    sessionLocal.UpdateModsListState();
    ASSERT_EQ(2, sessionLocal.modsList.Num());
    EXPECT_STREQ("vr3xp", sessionLocal.modsList[1].c_str());
    EXPECT_EQ("The base game", Key("modsList_item_0"));
    EXPECT_EQ("The expansion", Key("modsList_item_1"));
    EXPECT_EQ("(none)", Key("modsList_item_2"));
    EXPECT_EQ("-1", Key("modsList_sel_0"));
}

// The names are compared without regard to case, and when a name is listed twice the later one is
// marked, as "red;red" with "RED" gives "010--". An empty entry keeps its place, so green is third
// in "red;;green". If there is no current skin the first is marked. One key more than there are
// skins is set, hence four values for three skins.
TEST_F(SessionMenuListsTest, SkinKeysMarkTheCurrentSkin) {
    const struct {
        const char* skins;
        const char* current;
        const char* expected;  // "skin1".."skin5", '-' for a key not set
    } cases[] = {
        {"red;Blue;green", "blue", "0100-"}, {"red;blue;green", "", "1000-"},  {"", "red", "1----"},
        {"red;red", "RED", "010--"},         {"red;;green", "green", "0010-"},
    };
    for (const auto& c : cases) {
        // A longer list in an earlier row would leave its keys behind and hide the '-' of a
        // shorter one.
        menu.state.Clear();
        cvarSystem->SetCVarString("mod_validSkins", c.skins);
        cvarSystem->SetCVarString("ui_skin", c.current);
        sessionLocal.UpdateSkinState();
        std::string got;
        // Reads past the end of the longest list, so keys that should not be set are seen as well.
        for (int i = 1; i <= 5; i++) {
            const char* value = menu.state.GetString(("skin" + std::to_string(i)).c_str(), "-");
            got += value;
        }
        EXPECT_EQ(c.expected, got) << c.skins << " / " << c.current;
    }
}

}  // namespace
