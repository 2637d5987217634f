// Save games of the script state: the program record, threads and their interpreters, with
// the event queue; a restored game continues exactly as an uninterrupted one, and damaged
// records are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/gamesys/Event.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

// Saves into and loads from one memory buffer. LoadGame must read the records in the order
// SaveGame writes them, so a change to one needs the matching change in the other.
class ScriptSaveTest : public ScriptRunTest {
protected:
    std::vector<char> buffer = std::vector<char>(1 << 20);

    // The texts go into the file map first because Startup and CompileFile look them up there. The
    // map script is compiled after Startup, so it is not part of the start-up state and has to
    // come back through the program's record: LoadGame calls Startup alone. Output is cleared
    // last, which leaves just what the scripts print.
    void StartGame() {
        files.files["script/vorn_main.script"] = DataFile("save_main.script");
        files.files["script/map.script"] = DataFile("save_map.script");
        program->Startup("script/vorn_main.script");
        program->CompileFile("script/map.script");
        game.printed.clear();
        mainThread = new vxThread(program->FindFunction("main"));
        mainThread->Start();
    }

    // Writes the script state as the game does: the object table of every thread, the
    // program, each thread, then the event queue. The stored length.
    int SaveGame(int buildNumber = BUILD_NUMBER) {
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        vxSaveGame savefile(&out);
        savefile.WriteInt(buildNumber);
        // Every thread must be in the object table before the table is written, since WriteObject
        // below refers to the threads through it.
        for (int i = 0; i < vxThread::NumThreads(); i++) {
            savefile.AddObject(vxThread::ThreadByIndex(i));
        }
        savefile.WriteObjectTable();
        // The program goes ahead of the threads because their interpreters refer to its functions
        // and statements, which must exist again when the threads are restored.
        program->Save(&savefile);
        savefile.WriteInt(vxThread::NumThreads());
        for (int i = 0; i < vxThread::NumThreads(); i++) {
            savefile.WriteObject(vxThread::ThreadByIndex(i));
            vxThread::ThreadByIndex(i)->Save(&savefile);
        }
        vxEvent::Save(&savefile);
        return out.Tell();
    }

    // Throws the running state away and loads the save into a fresh program.
    std::string LoadGame(int length, bool* checksumMatched = nullptr) {
        // Threads and queued events go first, while the program they refer to is still alive. The
        // game's program pointer is then cleared, so it does not point at the old program while
        // that one is being replaced.
        vxThread::Restart();
        vxEvent::ClearEventList();
        game.program = nullptr;
        program.reset(new vxScriptProgram);
        game.program = program.get();
        program->Startup("script/vorn_main.script");
        return ErrorOf([&] {
            // The cast to const selects the reading form of the memory file; length limits it to
            // the bytes the save produced.
            vxFile_Memory in("save", static_cast<const char*>(buffer.data()), length);
            vxRestoreGame savefile(&in);
            // Consumes the integer SaveGame wrote first. The build number also decides which form
            // of the checksum Restore compares.
            savefile.ReadBuildNumber();
            savefile.CreateObjects();
            const bool matched = program->Restore(&savefile);
            // Stored before the early return below, so a caller learns of a mismatch even though
            // the returned error is then empty.
            if (checksumMatched) {
                *checksumMatched = matched;
            }
            if (!matched) {
                // The game refuses such a save: the records after it belong to another program.
                savefile.DeleteObjects();
                return;
            }
            int count;
            savefile.ReadInt(count);
            for (int i = 0; i < count; i++) {
                vxClass* obj = nullptr;
                savefile.ReadObject(obj);
                // The type is checked before the downcast, so a null or foreign object in the
                // record raises an error instead of being restored as a thread.
                if (!obj || !obj->IsOfClass(vxThread::Type)) {
                    savefile.Error("not a thread");
                }
                static_cast<vxThread*>(obj)->Restore(&savefile);
            }
            vxEvent::Restore(&savefile);
        });
    }
};

// The reference run covers 40 frames, or 640 ms of game time. The two searches make sure it really
// reached the end of main and the last step of a second script, since comparing two runs that both
// stopped early would prove little.
TEST_F(ScriptSaveTest, ARestoredGameContinuesLikeAnUninterruptedOne) {
    StartGame();
    ASSERT_EQ(Frames(40), "");
    const std::string uninterrupted = game.printed;
    ASSERT_NE(uninterrupted.find("main done "), std::string::npos) << uninterrupted;
    ASSERT_NE(uninterrupted.find("b i4 c15 at 0 10 0"), std::string::npos) << uninterrupted;

    // Frame 0 saves right after main has started, before any event was serviced; the later frames
    // catch the threads at other points of their waits and calls.
    for (int frame : {0, 1, 2, 5, 9, 13}) {
        // Each round starts from nothing. Without setting the clock back it would begin where the
        // previous round ended, and any time the scripts print would differ from the reference.
        vxThread::Restart();
        vxEvent::ClearEventList();
        game.time = 0;
        game.realClientTime = 0;
        StartGame();
        ASSERT_EQ(Frames(frame), "");
        const int length = SaveGame();
        // Regenerating the fuzz seeds: point VX_SCRIPT_SAVE_OUT at a folder outside the tree.
        if (const char* out = getenv("VX_SCRIPT_SAVE_OUT")) {
            std::ofstream(std::string(out) + "/frame" + std::to_string(frame) + ".save", std::ios::binary)
                .write(buffer.data(), length);
        }
        // Output from before the save is kept apart, as the restored run prints only the rest. For
        // a save at frame 13 the remaining 27 frames must supply exactly the missing text.
        const std::string before = game.printed;
        bool matched = false;
        ASSERT_EQ(LoadGame(length, &matched), "") << frame;
        EXPECT_TRUE(matched);
        game.printed.clear();
        ASSERT_EQ(Frames(40 - frame), "");
        EXPECT_EQ(before + game.printed, uninterrupted) << "saved at frame " << frame;
    }
}

// The record is five 4-byte integers, 20 bytes: version, file count, the -1 that ends the list of
// changed globals, the size of the globals, and the checksum. Nothing has run since Startup, so no
// global differs from its start-up value.
TEST_F(ScriptSaveTest, AStartupSaveWritesNoFilesNoPairsAndTheChecksum) {
    files.files["script/vorn_main.script"] = DataFile("save_main.script");
    program->Startup("script/vorn_main.script");
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        program->Save(&savefile);
    }
    ASSERT_EQ(out.Tell(), 20);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    // Puts the integer together byte by byte, lowest first, so the check does not depend on the
    // host's byte order. The top byte is widened to unsigned because shifting it by 24 as an int
    // could overflow; FE FF FF FF gives -2.
    auto le = [&](int at) {
        return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                static_cast<unsigned int>(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(le(0), -2) << "the record's version";
    EXPECT_EQ(le(4), 0);
    EXPECT_EQ(le(8), -1);
    EXPECT_EQ(le(12), program->GlobalsUsed());
    EXPECT_EQ(static_cast<unsigned int>(le(16)), program->CalculateChecksum(false));
}

// A call compiled before its function's body is flagged; saves before build 1305 were
// checked with the old form of the checksum, which differs only for such calls.
TEST_F(ScriptSaveTest, OldSavesAreCheckedWithTheOldChecksum) {
    // use() calls act before its body appears, which is the case where the two checksum forms
    // differ. The next expectation confirms that, as otherwise the rest of the test would show
    // nothing.
    files.files["script/vorn_main.script"] =
        "object thing { void act(float x); };\n"
        "void use(thing t) { t.act(1); }\n"
        "void thing::act(float x) { }\n";
    program->Startup("script/vorn_main.script");
    EXPECT_NE(program->CalculateChecksum(true), program->CalculateChecksum(false));
    // Only the build number is old; the checksum stored is the current form. Since 1304 is below
    // 1305, the load compares it with the old form and must refuse.
    const int length = SaveGame(1304);
    bool matched = true;
    ASSERT_EQ(LoadGame(length, &matched), "");
    EXPECT_FALSE(matched);
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_EQ(game.warnings.back(), "WARNING: Real Script checksum didn't match the one from the savegame!");
    // The refused load left a fresh program started from the same text, so saving again under the
    // current build number gives a record that matches.
    const int current = SaveGame(BUILD_NUMBER);
    ASSERT_EQ(LoadGame(current, &matched), "");
    EXPECT_TRUE(matched);
}

// A script's entity reference, in a global and on a thread's stack, names its entity after a
// load; once the entity is removed and another takes its slot, the reference names nothing:
// tested, compared with null, or called, it reads null, and the newcomer hears nothing.
TEST_F(ScriptSaveTest, AReferenceNamesItsEntityAfterALoadAndNothingOnceTheSlotIsReused) {
    vxScriptTestEntity* box = AddEntity(5, "box");
    // AddEntity sets the spawn id to 1. Using 3 here and 9 for the bullet makes the two occupants
    // of slot 5 differ in spawn id while sharing the entity number.
    game.spawnIds[5] = 3;
    files.files["script/vorn_main.script"] = TestEventDeclarations() +
                                             "entity kept;\n"
                                             "void report(entity e) {\n"
                                             "  entity none;\n"
                                             "  if (e) { sys.print(\"named \"); }\n"
                                             "  if (!e) { sys.print(\"not \"); }\n"
                                             "  if (e == none) { sys.print(\"null \"); }\n"
                                             "  if (e != none) { sys.print(\"other \"); }\n"
                                             "  sys.print(e.testAdd(1, 2) + \"; \");\n"
                                             "}\n"
                                             "void main() {\n"
                                             "  kept = sys.getEntity(\"box\");\n"
                                             "  entity local = kept;\n"
                                             "  sys.wait(0.1);\n"
                                             "  report(kept); report(local);\n"
                                             "  sys.wait(0.1);\n"
                                             "  report(kept); report(local);\n"
                                             "}\n";
    program->Startup("script/vorn_main.script");
    mainThread = new vxThread(program->FindFunction("main"));
    ASSERT_EQ(ErrorOf([&] { mainThread->Start(); }), "");
    // Two frames are 32 ms, so the save falls inside the first 0.1 s wait, with the reference held
    // both in the global and in main's local.
    ASSERT_EQ(Frames(2), "");
    const int length = SaveGame();
    ASSERT_EQ(LoadGame(length), "");
    game.printed.clear();
    // Six more frames reach 128 ms after the start: past the first wait, but well before the
    // second one ends.
    ASSERT_EQ(Frames(6), "");
    EXPECT_EQ(game.printed, "named other 3; named other 3; ");
    EXPECT_EQ(box->calls, (std::vector<std::string>{"add", "add"}));

    // The box goes; a bullet spawned later takes its slot.
    game.RemoveEntity(5);
    vxScriptTestEntity* bullet = AddEntity(5, "bullet");
    game.spawnIds[5] = 9;
    game.printed.clear();
    ASSERT_EQ(Frames(6), "");
    // The call on a null reference does not stop the script; testAdd reads as 0 instead of 3.
    EXPECT_EQ(game.printed, "not null 0; not null 0; ");
    EXPECT_TRUE(bullet->calls.empty());
}

TEST_F(ScriptSaveTest, AChangedScriptFailsTheChecksum) {
    StartGame();
    const int length = SaveGame();
    files.files["script/vorn_main.script"] = DataFile("save_main.script") + "void extra() { }\n";
    bool matched = true;
    const std::string error = LoadGame(length, &matched);
    // Either outcome counts as a refusal: a checksum that does not match, or an error raised while
    // the record is read.
    EXPECT_TRUE(!matched || !error.empty()) << error;
}

// A well-formed interpreter record with one field replaced.
struct InterpreterRecord {
    // Also decides how many frame entries are written, and is written a second time after them.
    int depth = 1;
    int frameFunction = -1;
    int returnStatement = 0;
    int stackBase = 0;
    int stackUsed = 0;
    int stackFrameBase = 0;
    // The test replaces this with the index of the compiled "main" before each case is applied.
    int current = 0;
    int ip = 0;
    int pendingPop = 0;
    const char* multiFrame = "";
};

TEST_F(ScriptSaveTest, InterpreterRestoresRefuseWhatASaveNeverHolds) {
    ASSERT_EQ(Compile("void main() { }"), "");
    // Functions are stored by index, found here as the distance from the program's first function.
    const int main = static_cast<int>(program->FindFunction("main") - program->GetFunction(0));
    struct Case {
        const char* what;
        std::function<void(InterpreterRecord&)> change;
        const char* error;
    };
    // Each case changes one field of an otherwise valid record, so the error can be put down to
    // that field; an empty error means the restore must succeed. A negative current function is
    // accepted, even one as far out as -100007, while the positive index 5000 is refused for lying
    // beyond the table.
    const Case cases[] = {
        {"good", [](InterpreterRecord&) {}, ""},
        {"depth", [](InterpreterRecord& r) { r.depth = 65; }, "call stack depth 65 out of range"},
        {"negative depth", [](InterpreterRecord& r) { r.depth = -1; }, "call stack depth -1 out of range"},
        {"frame function", [](InterpreterRecord& r) { r.frameFunction = 100000; }, "frame function 100000"},
        {"return", [](InterpreterRecord& r) { r.returnStatement = 1 << 30; }, "return statement"},
        {"stack", [](InterpreterRecord& r) { r.stackUsed = 12289; }, "locals stack size 12289 out of range"},
        {"frame base", [](InterpreterRecord& r) { r.stackFrameBase = 8; }, "frame base 8 out of range"},
        {"current", [](InterpreterRecord& r) { r.current = -7 - 100000; }, ""},
        {"current index", [](InterpreterRecord& r) { r.current = 5000; }, "current function 5000"},
        {"ip", [](InterpreterRecord& r) { r.ip = 1 << 20; }, "statement 1048576 out of range"},
        {"pending", [](InterpreterRecord& r) { r.pendingPop = 4; }, "pending argument size 4 out of range"},
        {"event", [](InterpreterRecord& r) { r.multiFrame = "noSuchEvent"; }, "unknown event 'noSuchEvent'"},
    };
    for (const Case& c : cases) {
        InterpreterRecord record;
        record.current = main;
        c.change(record);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            savefile.WriteObjectTable();
            savefile.WriteInt(record.depth);
            // Two frames are enough even for depth 65, as the depth itself must be refused before
            // the frames are read. A depth of -1 writes none.
            for (int i = 0; i < record.depth && i < 2; i++) {
                savefile.WriteInt(record.returnStatement);
                savefile.WriteInt(record.frameFunction);
                savefile.WriteInt(record.stackBase);
            }
            savefile.WriteInt(record.depth);
            savefile.WriteInt(record.stackUsed);
            // Capped for the same reason: a size of 12289 has to fail on the number, not for want
            // of bytes.
            for (int i = 0; i < record.stackUsed && i < 64; i++) {
                savefile.WriteByte(0);
            }
            savefile.WriteInt(record.stackFrameBase);
            savefile.WriteInt(record.stackUsed);
            savefile.WriteInt(record.current);
            savefile.WriteInt(record.ip);
            savefile.WriteInt(record.pendingPop);
            savefile.WriteString(record.multiFrame);
            savefile.WriteObject(nullptr);
            savefile.WriteObject(nullptr);
            for (int i = 0; i < 4; i++) {
                savefile.WriteBool(false);
            }
        }
        const std::string error = ErrorOf([&] {
            vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
            vxRestoreGame savefile(&in);
            savefile.CreateObjects();
            vxInterpreter interpreter;
            interpreter.Restore(&savefile);
        });
        if (c.error[0]) {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        } else {
            EXPECT_EQ(error, "") << c.what;
        }
    }
}

TEST_F(ScriptSaveTest, ProgramRestoresRefuseOutOfRangeGlobals) {
    files.files["script/vorn_main.script"] = DataFile("save_main.script");
    program->Startup("script/vorn_main.script");
    const int defaults = program->GlobalsUsed();
    struct Case {
        std::vector<int> ints;
        const char* error;
    };
    // The integers follow the record's layout: version, file count, pairs of global offset and
    // value ended by -1, then the globals size. With no files, the offset "defaults" is the first
    // one past the start-up globals, whose last is defaults - 1. The final two cases give a size
    // one below the start-up globals and one that is too large.
    const Case cases[] = {
        // The earlier form, without the version: its entity references are entity numbers.
        {{0, -1, defaults, 0}, "a script record of another version (0)"},
        {{-2, -1}, "invalid file count -1"},
        {{-2, 0, defaults, 0}, "outside the start-up globals"},
        {{-2, 0, -1, defaults - 1}, "globals size"},
        {{-2, 0, -1, 296609}, "globals size 296609"},
    };
    for (const Case& c : cases) {
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            for (int v : c.ints) {
                savefile.WriteInt(v);
            }
        }
        const std::string error = ErrorOf([&] {
            vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
            // No object table is written for these records, so CreateObjects is not called; the
            // program's record starts at the first byte.
            vxRestoreGame savefile(&in);
            program->Restore(&savefile);
        });
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
