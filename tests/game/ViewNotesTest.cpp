// View notes: the recorded bytes, where they go, and reading the notes back one by one with
// the player's teleports and the HUD's state.
#include <gtest/gtest.h>

#include "core/text/Lexer.h"
#include "game/ViewNotes.h"
#include "tests/game/CommandTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/TestCommon.h"

namespace {

// Appends land in the in-memory files when closed, so a test reads back what was written.
class vxNotesFiles : public vxMemoryFiles {
public:
    std::vector<std::string> appends;  // "path under base"
    // Hands out a new, empty file each time; earlier contents stay in files until CloseFile adds
    // to them.
    vxFile* OpenFileAppend(const char* path, bool, const char* basePath) override {
        appends.push_back(std::string(path) + " under " + basePath);
        return new vxFile_Memory(path);
    }
    // The cast is unchecked, so a file closed here must be a vxFile_Memory.
    void CloseFile(vxFile* f) override {
        vxFile_Memory* file = static_cast<vxFile_Memory*>(f);
        // The file was being written, so it is switched to reading before its bytes are taken.
        file->MakeReadOnly();
        std::string bytes(static_cast<size_t>(file->Length()), '\0');
        file->Read(&bytes[0], file->Length());
        // Adds to what the path already holds, as an append would, and creates the entry the first
        // time. The name is needed here, so the file is deleted only afterwards.
        files[file->GetName()] += bytes;
        delete f;
    }
};

class ViewNotesTest : public CommandTest {
protected:
    ViewNotesTest() {
        // The reader keeps its file from call to call, across tests too.
        if (vxViewNotes::Reader()) {
            vxViewNotes::Reader()->FreeSource();
        }
        // The notes folder follows from this name: without its extension it gives
        // viewnotes/maps/test/.
        game.mapFileName = "maps/test.map";
        testCommon.warnings.clear();
    }
    // The reader outlives the test: its file goes back while this test's file system is in.
    ~ViewNotesTest() override {
        // A destructor's body runs before the members are destroyed, so both file system swaps are
        // still in force here.
        if (vxViewNotes::Reader()) {
            vxViewNotes::Reader()->FreeSource();
        }
    }
    // The default tells a HUD text that was never set from the empty one that closeViewNotes
    // leaves.
    std::string Hud() const { return player->hudDouble.state.GetString("viewcomments", "<unset>"); }
    const std::vector<std::string>& HudEvents() const { return player->hudDouble.namedEvents; }

    // Declared before the two swaps, so it is destroyed after them. The engine and the core
    // library each have their own file system pointer, and both must lead here.
    vxNotesFiles files;
    vxScopedGlobal<vxFileSystem> filesInstalled{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesInstalled{vxLib::fileSystem, &files};
};

const char* const threeNotes =
    "\"view\"\t( 1 2 3 )\t( 1 0 0 0 1 0 0 0 1 )\r\n\"comments\"\t\"0001: first\"\r\n\r\n"
    "\"view\" ( 4 5 6 ) ( 0 1 0 -1 0 0 0 0 1 ) \"comments\" \"0002: second\"\n"
    "\"view\"\t( -7 8.5 9 )\t( 1 0 0 0 1 0 0 0 1 )\r\n\"comments\"\t\"0003: third\"\r\n\r\n";

TEST_F(ViewNotesTest, RecordAppendsOneRecordAndShowsTheNote) {
    // With a path and number but no comment, neither the file nor the HUD is touched.
    Run("recordViewNotes viewnotes/maps/test/tester 0001");
    EXPECT_TRUE(files.appends.empty());
    EXPECT_EQ(Hud(), "<unset>");
    EXPECT_TRUE(HudEvents().empty());

    player->viewAngles = vxAngles(0.0f, 90.0f, 0.0f);
    // The ".old" ending gives way to ".txt", so this record and the next go into the same file.
    Run("recordViewNotes viewnotes/maps/test/tester.old 0001 \"door sticks\"");
    Run("recordViewNotes viewnotes/maps/test/tester 0002 wall");
    EXPECT_EQ(files.appends, (std::vector<std::string>{"viewnotes/maps/test/tester.txt under fs_basepath",
                                                       "viewnotes/maps/test/tester.txt under fs_basepath"}));
    const std::string view =
        "\"view\"\t( 0 0 0 )\t( " + std::string(player->viewAngles.ToMat3().ToString(2)) + " )\r\n";
    // Pins the text built above to literal digits, with the negative zeros that a yaw of 90
    // degrees leaves in the matrix.
    EXPECT_EQ(view, "\"view\"\t( 0 0 0 )\t( -0 1 -0 -1 -0 0 0 0 1 )\r\n");
    EXPECT_EQ(files.files["viewnotes/maps/test/tester.txt"],
              view + "\"comments\"\t\"0001: door sticks\"\r\n\r\n" + view + "\"comments\"\t\"0002: wall\"\r\n\r\n");
    // The HUD shows the last note with its path, less the "viewnotes/" folder and the ending, and
    // the location, but not the number 0002.
    EXPECT_EQ(Hud(), "maps/test/tester -- Loc: 0 0 0\nwall");
    EXPECT_EQ(HudEvents(), (std::vector<std::string>{"showViewComments", "showViewComments"}));
}

TEST_F(ViewNotesTest, RecordWritesNothingOutsideTheBaseFolder) {
    // Climbing out at the start, an absolute path, climbing out from inside the notes folder and a
    // drive letter are each refused with one warning.
    for (const char* path : {"../escape", "/etc/notes", "viewnotes/../../escape", "c:/notes"}) {
        game.warnings.clear();
        Run((std::string("recordViewNotes ") + path + " 1 text").c_str());
        EXPECT_EQ(game.warnings.size(), 1u) << path;
    }
    EXPECT_TRUE(files.appends.empty());
    EXPECT_TRUE(files.files.empty());
    // The HUD shows the note all the same.
    EXPECT_EQ(HudEvents().size(), 4u);
}

TEST_F(ViewNotesTest, ShowVisitsTheRecordsInOrderThenStartsOver) {
    EXPECT_EQ(Run("showViewNotes"), "No view notes for maps/test\n");
    files.files["viewnotes/maps/test/comments.txt"] = threeNotes;
    for (const char* comment : {"0001: first", "0002: second", "0003: third"}) {
        EXPECT_EQ(Run("showViewNotes"), "");
        EXPECT_EQ(Hud(), comment);
    }
    // Each teleport reads "origin / angles"; the second record's matrix turns into a yaw of 90.
    EXPECT_EQ(player->teleports, (std::vector<std::string>{"1 2 3 / -0 0 0", "4 5 6 / -0 90 0", "-7 8.5 9 / -0 0 0"}));
    // The fourth call finds no record: it hides the note, moves nobody and lets go of the file, so
    // the fifth starts again at the first.
    Run("showViewNotes");
    EXPECT_EQ(HudEvents().back(), "hideViewComments");
    EXPECT_EQ(player->teleports.size(), 3u);
    Run("showViewNotes");
    EXPECT_EQ(Hud(), "0001: first");
    EXPECT_EQ(player->teleports.size(), 4u);
    // The end of the file comes as the lexer's warning.
    EXPECT_EQ(testCommon.warnings,
              std::vector<std::string>{"file viewnotes/maps/test/comments.txt, line 8: couldn't find expected 'view'"});
}

TEST_F(ViewNotesTest, ANamedFileIsReadOnlyWhenNoneIsOpen) {
    files.files["viewnotes/maps/test/comments.txt"] = threeNotes;
    files.files["viewnotes/maps/test/tester.txt"] =
        "\"view\" ( 0 0 0 ) ( 1 0 0 0 1 0 0 0 1 ) \"comments\" \"0009: tester's\"\r\n";
    Run("showViewNotes");
    // comments.txt is still open, so the name is ignored and its second record comes up.
    Run("showViewNotes tester");
    EXPECT_EQ(Hud(), "0002: second");
    // Closing hides the note but keeps the place.
    Run("closeViewNotes");
    EXPECT_EQ(Hud(), "");
    EXPECT_EQ(HudEvents().back(), "hideViewComments");
    Run("showViewNotes tester");
    EXPECT_EQ(Hud(), "0003: third");
    Run("showViewNotes tester");  // the end of comments.txt
    // The call before reached the end and released comments.txt, so now the name decides which
    // file is opened.
    Run("showViewNotes tester");
    EXPECT_EQ(Hud(), "0009: tester's");
}

TEST_F(ViewNotesTest, AMalformedRecordEndsTheReadingWithTheLexersWarning) {
    files.files["viewnotes/maps/test/comments.txt"] =
        "\"view\" ( 1 2 3 ) ( 1 0 0 0 1 0 0 0 1 ) \"comments\" \"0001: fine\"\r\n"
        "\"view\" ( 1 2 ) ( 1 0 0 0 1 0 0 0 1 ) \"comments\" \"0002: short origin\"\r\n";
    Run("showViewNotes");
    EXPECT_EQ(Hud(), "0001: fine");
    testCommon.warnings.clear();
    // The origin has two numbers, so the lexer meets ")" where it wants a third. The HUD text
    // stays as it was, and only the hide event is sent.
    Run("showViewNotes");
    EXPECT_EQ(Hud(), "0001: fine");
    EXPECT_EQ(HudEvents().back(), "hideViewComments");
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_EQ(testCommon.warnings[0], "file viewnotes/maps/test/comments.txt, line 2: expected float value, found ')'");
    // The file is dropped after the failure, so the next call loads the replaced contents below.
    EXPECT_FALSE(vxViewNotes::Reader()->IsLoaded());

    // A record without its comment token ends the reading at that record.
    files.files["viewnotes/maps/test/comments.txt"] = "\"view\" ( 1 2 3 ) ( 1 0 0 0 1 0 0 0 1 ) \"comments\"";
    Run("showViewNotes");
    EXPECT_EQ(HudEvents().back(), "hideViewComments");
    // Still the one teleport from "0001: fine": the player is moved only once a whole record has
    // been read.
    EXPECT_EQ(player->teleports.size(), 1u);
}

TEST_F(ViewNotesTest, WithoutAPlayerNothingHappens) {
    files.files["viewnotes/maps/test/comments.txt"] = threeNotes;
    RemovePlayer();
    EXPECT_EQ(Run("showViewNotes"), "");
    EXPECT_EQ(Run("recordViewNotes a 1 b"), "");
    EXPECT_EQ(Run("closeViewNotes"), "");
    EXPECT_TRUE(files.appends.empty());
    // The reader exists even though no command did anything, and it has opened no file, although
    // one is there to read.
    ASSERT_NE(vxViewNotes::Reader(), nullptr);
    EXPECT_FALSE(vxViewNotes::Reader()->IsLoaded());
}

}  // namespace
