// View notes against recording doubles: the note GUI's opening keys, the folders an ordinary and
// an extended note go to, the recorded commands and screenshots, the running note number, and
// the GUI's other words closing it without a record.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/files/File.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// The note number's file, kept in memory; screenshots named here exist already.
class vxNoteFolder : public vxFileSystemDouble {
public:
    // Path to contents. A test seeds it with screenshots that are already taken, and the number
    // file appears here once a note has stored it.
    std::map<std::string, std::string> files;

    // Answers with the size alone, enough for a check of existence. The contents are reached
    // through OpenFileRead.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (files.count(path)) {
            if (buffer) {
                *buffer = nullptr;
            }
            return static_cast<int>(files[path].size());
        }
        return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
    }
    vxFile* OpenFileRead(const char* path, int, vxPack**, bool, const char*) override {
        auto it = files.find(path);
        if (it == files.end()) {
            // Null is what the first note of a test meets, as no number is stored yet; numbering
            // then starts at 1001.
            return nullptr;
        }
        const char* data = it->second.data();
        return new vxFile_Memory(path, data, static_cast<int>(it->second.size()));
    }
    // Starts empty, and what is written stays in the file object until CloseFile copies it into
    // the map.
    vxFile* OpenFileWrite(const char* path, const char*) override { return new vxFile_Memory(path); }
    // The cast relies on both open methods of this class returning a vxFile_Memory. Closing also
    // frees the file, so the caller may not use it afterwards.
    void CloseFile(vxFile* f) override {
        vxFile_Memory* memory = static_cast<vxFile_Memory*>(f);
        // Keeps the number file alone, and only at position 4, when the whole number has been
        // passed. Closing it after a full read stores the same four bytes again, which changes
        // nothing.
        if (strcmp(memory->GetName(), "viewnotes/notenumber.dat") == 0 && memory->Tell() == 4) {
            // Has to come before the read: the file was opened for writing and its bytes are now
            // taken back from the start.
            memory->MakeReadOnly();
            std::string bytes(4, '\0');
            memory->Read(&bytes[0], 4);
            files[memory->GetName()] = bytes;
        }
        delete f;
    }
    // Stored as four bytes, low byte first.
    int NoteNumber() {
        // Call this after a note has stored its number: looking up a missing path adds an empty
        // entry, which has no bytes to decode.
        const std::string& b = files["viewnotes/notenumber.dat"];
        // Through unsigned char, so that bytes from 0x80 up are not sign-extended: 1003 is stored
        // as EB 03 00 00, and EB must count as 235 for 235 + 3 * 256 to come out.
        const auto byteAt = [&b](int i) { return static_cast<unsigned char>(b[i]); };
        return byteAt(0) | byteAt(1) << 8 | byteAt(2) << 16 | byteAt(3) << 24;
    }
};

class vxShotRenderSystem : public vxLogRenderSystem {
public:
    using vxLogRenderSystem::vxLogRenderSystem;
    // Writes into the same log as the command double, so a test can check that a shot falls
    // between the record command and the closing one.
    void TakeScreenshot(int width, int height, const char* fileName, int, renderView_t*) override {
        log->push_back("shot " + std::to_string(width) + "x" + std::to_string(height) + " " + fileName);
    }
};

// Declarations holding at most the map's entity definition, found by the map's name.
class vxMapDefDecls : public vxDeclManagerDouble {
public:
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        // For another type or name the answer is null, and an extended note is then filed under
        // the map's own path, as in maps/two_rooms.
        return type == DECL_ENTITYDEF && mapDefName == name ? &mapDef : nullptr;
    }
    std::string mapDefName;
    vxDeclEntityDef mapDef;
};

class SessionViewNotesTest : public testing::Test {
protected:
    SessionViewNotesTest()
        : gameDouble(&log),
          render(&log),
          world(&log),
          consoleDouble(&log),
          cmds(&log),
          notes("notes", &log),
          installedGame(game, &gameDouble),
          installedRender(renderSystem, &render),
          installedConsole(console, &consoleDouble),
          installedCmds(cmdSystem, &cmds),
          installedFiles(fileSystem, &folder),
          installedDecls(declManager, &decls) {
        sessionLocal.Clear();
        sessionLocal.rw = &world;
        sessionLocal.mapSpawned = true;
        // The name carries its own folder and an extension. The extension is dropped and the
        // folder kept, which is why an ordinary note's path reads viewnotes/maps/maps/two_rooms.
        sessionLocal.mapSpawnData.serverInfo.Set("si_map", "maps/two_rooms.map");
        sessionLocal.takeNotesGui = &notes;
        // Puts the session where the player has the note GUI open, so a test can see that handling
        // a word closes it.
        sessionLocal.activeGui = &notes;
        testCommon.Reset();
        // A known start value, as one test checks that the variable is back at false after a note.
        cvarSystem->SetCVarString("con_noPrint", "0");
    }
    // The body runs before any member is destroyed, so the session lets go of the doubles while
    // they still exist and are installed.
    ~SessionViewNotesTest() override {
        sessionLocal.Clear();
        sessionLocal.takeNotesGui = nullptr;
        sessionLocal.mapSpawnData.serverInfo.Clear();
    }

    // The calls of the kinds a note makes: its commands and its screenshots.
    vxCallLog Recorded() const {
        vxCallLog kept;
        for (const std::string& call : log) {
            // The GUI, game and other doubles write to the log too; keeping two prefixes lets a
            // test compare the exact list a note produces.
            if (call.compare(0, 4, "cmd ") == 0 || call.compare(0, 5, "shot ") == 0) {
                kept.push_back(call);
            }
        }
        return kept;
    }

    // Declared first because the doubles below are constructed with its address.
    vxCallLog log;
    vxLogGame gameDouble;
    vxShotRenderSystem render;
    vxLogRenderWorld world;
    vxLogConsole consoleDouble;
    vxLogCmdSystem cmds;
    vxLogGui notes;
    vxNoteFolder folder;
    vxMapDefDecls decls;

private:
    // Declared after the doubles, so these are constructed last and destroyed first, and no global
    // is left pointing at a dead double.
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxConsole> installedConsole;
    vxScopedGlobal<vxCmdSystem> installedCmds;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxDeclManager> installedDecls;
};

TEST_F(SessionViewNotesTest, AnOrdinaryNoteRecordsTheViewAndAShotUnderTheMapsFolder) {
    // Quotes and a line break in the text must arrive as part of one argument, neither splitting
    // it nor ending the command.
    notes.state.Set("note", "a \"seam\"\nin the floor");
    notes.state.Set("notefile", "ada");
    notes.state.Set("extended", "0");
    // Takes the first number, so the note must step on to 1002 and not overwrite the image.
    folder.files["viewnotes/maps/maps/two_rooms/ada01001.tga"] = "taken";

    sessionLocal.HandleNoteCommands("note");

    EXPECT_EQ(nullptr, sessionLocal.activeGui);
    const vxCallLog expected = {
        "cmd now [recordViewNotes] [viewnotes/maps/maps/two_rooms/ada] [ada01002] [a \"seam\"\nin the floor]",
        "shot 640x480 viewnotes/maps/maps/two_rooms/ada01002.tga",
        "cmd now closeViewNotes|",
    };
    EXPECT_EQ(expected, Recorded());
    EXPECT_EQ(1003, folder.NoteNumber()) << "one past the number the shot used";
    EXPECT_FALSE(cvarSystem->GetCVarBool("con_noPrint")) << "restored";

    // The next note goes on from the stored number.
    log.clear();
    sessionLocal.activeGui = &notes;
    // The word is matched without regard to case. The stored 1003 is stepped before use, so this
    // note takes 1004 and stores 1005.
    sessionLocal.HandleNoteCommands("NOTE");
    EXPECT_NE(std::string::npos, Recorded()[0].find("[ada01004]")) << Recorded()[0];
    EXPECT_EQ(1005, folder.NoteNumber());
}

TEST_F(SessionViewNotesTest, AnExtendedNoteGoesToEachAddresseeUnderItsSeverity) {
    notes.state.Set("note", "too dark");
    notes.state.Set("notefile", "");
    notes.state.Set("extended", "1");
    notes.state.Set("severity", "1");
    // The selection is read in two steps: the count, then for each place an item number, then the
    // text of that item. Place 0 holds 3 and so leads to person_item_3.
    notes.state.Set("person_numsel", "2");
    notes.state.Set("person_sel_0", "3");
    notes.state.Set("person_sel_1", "22");
    notes.state.Set("person_item_3", "Dario");
    notes.state.Set("person_item_22", "Nobody");
    // No author given: the player's name.
    const std::string player = cvarSystem->GetCVarString("ui_name");
    // With an empty name the expected strings would not show that the player's name had replaced
    // the missing author.
    ASSERT_FALSE(player.empty());

    sessionLocal.HandleNoteCommands("note");

    // Each addressee gets a record and a shot with its own number. The records share one file
    // chosen by severity, the shots go to the addressee's folder, and the GUI is closed once at
    // the end.
    const vxCallLog expected = {
        "cmd now [recordViewNotes] [WishList_Viewnotes/viewNotes] [" + player + "01001] [too dark]",
        "shot 640x480 viewnotes/WishList_Viewnotes/maps/two_rooms/Dario/" + player + "01001.tga",
        "cmd now [recordViewNotes] [WishList_Viewnotes/viewNotes] [" + player + "01002] [too dark]",
        "shot 640x480 viewnotes/WishList_Viewnotes/maps/two_rooms/Nobody/" + player + "01002.tga",
        "cmd now closeViewNotes|",
    };
    EXPECT_EQ(expected, Recorded());

    // Severities other than 1 are must-fixes; no selection goes to nobody.
    log.clear();
    // The note before closed the GUI, so it has to be opened again.
    sessionLocal.activeGui = &notes;
    notes.state.Set("severity", "2");
    notes.state.Set("person_numsel", "0");
    sessionLocal.HandleNoteCommands("note");
    ASSERT_EQ(3u, Recorded().size());
    EXPECT_NE(std::string::npos, Recorded()[0].find("[MustFix_Viewnotes/viewNotes]"));
    EXPECT_NE(std::string::npos, Recorded()[1].find("viewnotes/MustFix_Viewnotes/maps/two_rooms/Nobody/" + player));
}

TEST_F(SessionViewNotesTest, OtherWordsAndNoMapCloseTheGuiAndRecordNothing) {
    sessionLocal.HandleNoteCommands("cancel");
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
    sessionLocal.activeGui = &notes;
    sessionLocal.mapSpawned = false;
    sessionLocal.HandleNoteCommands("note");
    EXPECT_EQ(nullptr, sessionLocal.activeGui);
    EXPECT_TRUE(Recorded().empty());

    sessionLocal.TakeNotes("ada", false);
    // Compared as a whole, so this also shows that the two words handled above printed nothing.
    EXPECT_EQ("No map loaded!\n", testCommon.printed);
}

// The map's entity definition names the developer's folder of extended notes; without its
// "devname" key its place in the path stays empty.
TEST_F(SessionViewNotesTest, AnExtendedNoteFilesUnderTheMapsDeveloperName) {
    notes.state.Set("note", "z-fighting");
    notes.state.Set("notefile", "ada");
    notes.state.Set("extended", "1");
    notes.state.Set("person_numsel", "0");
    // Must equal si_map exactly, or the double finds no definition and the note falls back to the
    // map's path.
    decls.mapDefName = "maps/two_rooms.map";
    const struct {
        const char* severity;
        const char* devname;
        const char* shot;
    } cases[] = {
        {"0", "level_team", "viewnotes/MustFix_Viewnotes/level_team/Nobody/ada"},
        {"1", "level_team", "viewnotes/WishList_Viewnotes/level_team/Nobody/ada"},
        {"0", nullptr, "viewnotes/MustFix_Viewnotes//Nobody/ada"},
    };
    for (const auto& c : cases) {
        log.clear();
        sessionLocal.activeGui = &notes;
        notes.state.Set("severity", c.severity);
        // Drops the key set by the row before; the last row needs it to be absent, not just
        // changed.
        decls.mapDef.keyValues.Clear();
        if (c.devname) {
            decls.mapDef.keyValues.Set("devname", c.devname);
        }
        sessionLocal.HandleNoteCommands("note");
        const vxCallLog recorded = Recorded();
        ASSERT_EQ(3u, recorded.size()) << c.shot;
        // Position 0 makes this a check of the beginning alone. The number after the author is
        // left out because it grows from row to row.
        EXPECT_EQ(0u, recorded[1].find(std::string("shot 640x480 ") + c.shot)) << recorded[1];
    }
}

}  // namespace
