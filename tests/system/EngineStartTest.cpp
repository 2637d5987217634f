// Runs the built engine as a child process on a temporary game folder: the start-up order of
// the configuration files and the command line, recovery from a drop error, the exit codes
// of a fatal error and of the usage text, a start without a display, and the configuration
// that the engine writes back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

class EngineStartTest : public testing::Test {
protected:
    void SetUp() override {
        folder = vxTempFolder::Create("vx_engine");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(vxMakeEngineBase(folder, "echo MARK_default\n"));
        WriteFile("base/editor.cfg", "echo MARK_editor\n");
        WriteFile("base/autoexec.cfg", "echo MARK_autoexec\n");
        WriteFile("base/extra.cfg", "echo MARK_extra\n");
        mkdir((folder + "/config").c_str(), 0777);
        mkdir((folder + "/config/korvath").c_str(), 0777);
        // A user whose controls the game has bound once already.
        WriteFile("config/korvath/vorn3.cfg", userConfig);
    }
    void TearDown() override { EXPECT_TRUE(vxTempFolder::RemoveTree(folder)); }

    const std::string userConfig = "echo MARK_user\nseta korvath_bind_run_once 1\n";

    void WriteFile(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }
    std::string ReadFile(const std::string& name) const {
        std::ifstream in(folder + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return stat((folder + "/" + name).c_str(), &st) == 0;
    }

    // Runs the engine in the temporary folder, with its paths there, and ends it when it
    // runs past the time limit.
    vxEngineRun Run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> environment = {}) {
        std::vector<std::string> all = {"+set", "fs_configpath", folder + "/config",
                                        "+set", "fs_savepath",   folder + "/save"};
        all.insert(all.end(), args.begin(), args.end());
        vxEngineOptions options;
        options.folder = folder;
        options.environment = std::move(environment);
        return vxRunEngine(all, options);
    }

    // The MARK_ words of the output in order.
    static std::string Marks(const std::string& output) {
        std::string marks;
        size_t at = 0;
        while ((at = output.find("MARK_", at)) != std::string::npos) {
            const size_t end = output.find_first_of("\n ", at);
            if (!marks.empty())
                marks += " ";
            marks += output.substr(at + 5, end - at - 5);
            at = end;
        }
        return marks;
    }

    std::string folder;
};

}  // namespace

TEST_F(EngineStartTest, ConfigurationFilesThenCommandLineInOrder) {
    const vxEngineRun run = Run({"+set", "fs_basepath", ".", "+echo", "MARK_cmdline", "+exec", "extra.cfg", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Marks(run.output), "editor default user autoexec cmdline extra") << run.output;
}

TEST_F(EngineStartTest, SafeModeSkipsTheUserConfiguration) {
    const vxEngineRun run = Run({"+safe", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Without the user's configuration the game binds the default controls again.
    EXPECT_EQ(Marks(run.output), "editor default autoexec default") << run.output;
}

TEST_F(EngineStartTest, FirstStartIsDetectedOnce) {
    vxEngineRun run = Run({"+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("This system qualifies"), std::string::npos) << run.output;
    struct stat st;
    EXPECT_EQ(stat((folder + "/config/korvath/config.spec").c_str(), &st), 0);
    run = Run({"+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("This system qualifies"), std::string::npos) << run.output;
}

// The machine specification found at the first start is saved, so the second start, which
// does not detect it again, still has it and its presets.
TEST_F(EngineStartTest, FirstStartPresetSurvivesToTheSecondStart) {
    vxEngineRun run = Run({"+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("This system qualifies for Ultra quality!"), std::string::npos) << run.output;
    const std::string written = ReadFile("config/korvath/vorn3.cfg");
    EXPECT_NE(written.find("seta com_machineSpec \"3\""), std::string::npos) << written;
    EXPECT_NE(written.find("seta image_useCompression \"0\""), std::string::npos) << written;

    run = Run({"+com_machineSpec", "+image_useCompression", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("This system qualifies"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"com_machineSpec\" is:\"3\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"image_useCompression\" is:\"0\""), std::string::npos) << run.output;
}

TEST_F(EngineStartTest, FramesTickUntilQuit) {
    const vxEngineRun run = Run({"+wait", "20", "+echo", "MARK_ticked", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Marks(run.output), "editor default user autoexec ticked") << run.output;
}

TEST_F(EngineStartTest, DropErrorEndsOnlyThatFrame) {
    const vxEngineRun run = Run({"+set", "developer", "1", "+error", "+echo", "MARK_after", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("********************\nERROR: Testing drop error\n********************\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("MARK_after"), std::string::npos) << run.output;
}

TEST_F(EngineStartTest, FatalErrorEndsWithExitCodeOne) {
    const vxEngineRun run = Run({"+set", "developer", "1", "+error", "now", "+echo", "MARK_never"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("shutting down: Testing fatal error"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Sys_Error: Testing fatal error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("MARK_never"), std::string::npos);
}

TEST_F(EngineStartTest, ErrorCommandNeedsDeveloperMode) {
    const vxEngineRun run = Run({"+error", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("error may only be used in developer mode"), std::string::npos) << run.output;
}

// The usage asked for is a run that did what it was asked: it exits 0, with every spelling.
TEST_F(EngineStartTest, UsageTextEndsWithExitCodeZero) {
    for (const char* word : {"-HELP", "--help"}) {
        SCOPED_TRACE(word);
        const vxEngineRun run = Run({"+echo", "MARK_never", word});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Commandline arguments:\n-h or --help: Show this help\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("MARK_never"), std::string::npos);
    }
}

TEST_F(EngineStartTest, StartsWithoutAnyVideo) {
    const vxEngineRun run = Run({"+echo", "MARK_windowless", "+quit"}, {{"SDL_VIDEODRIVER", "no-such-driver"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("running without a window"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("MARK_windowless"), std::string::npos) << run.output;
}

// A run that is not a first start, so the machine specification stays as the test sets it.
TEST_F(EngineStartTest, MachineSpecPresetsByLevel) {
    WriteFile("config/korvath/config.spec", "");
    // untouched names a variable the level's preset leaves alone: set to 1 before, it stays 1.
    struct Case {
        const char* spec;
        const char* present;
        const char* absent;
        const char* untouched;
    };
    const Case cases[] = {
        {"-1", "seta r_mode \"3\"\nseta image_useNormalCompression \"2\"", "seta image_forceDownSize \"0\"",
         "image_forceDownSize"},
        {"1", "seta image_forceDownSize \"0\"", "seta image_ignoreHighQuality \"0\"", "image_ignoreHighQuality"},
        {"2", "seta r_mode \"4\"", "seta image_anisotropy \"1\"", "image_useCache"},
        {"3", "seta image_useCompression \"0\"", "seta r_mode \"4\"", "image_useCache"},
    };
    for (const Case& c : cases) {
        const vxEngineRun run = Run({"+set", c.untouched, "1", "+set", "com_machineSpec", c.spec, "+execMachineSpec",
                                     "+writeConfig", "spec", "+quit"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string written = ReadFile("config/korvath/spec.cfg");
        std::string present = c.present;
        for (size_t at = 0, end; at < present.size(); at = end + 1) {
            end = present.find('\n', at);
            if (end == std::string::npos)
                end = present.size();
            EXPECT_NE(written.find(present.substr(at, end - at)), std::string::npos) << c.spec << "\n" << written;
        }
        EXPECT_EQ(written.find(c.absent), std::string::npos) << c.spec << "\n" << written;
        EXPECT_NE(written.find(std::string("seta ") + c.untouched + " \"1\""), std::string::npos) << c.spec;
        EXPECT_EQ(run.output.find("This system qualifies"), std::string::npos) << run.output;
    }
}

TEST_F(EngineStartTest, WriteConfigNamesAndRefusedPaths) {
    WriteFile("config/korvath/config.spec", "");
    const vxEngineRun run = Run({"+writeConfig", "my", "+writeConfig", "my.txt", "+writeConfig", "../outside",
                                 "+writeConfig", "/tmp/vx_abs", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Exists("config/korvath/my.cfg"));
    EXPECT_TRUE(Exists("config/korvath/my.txt"));
    EXPECT_FALSE(Exists("config/outside.cfg"));
    EXPECT_FALSE(Exists("config/outside"));
    EXPECT_NE(run.output.find("writeConfig: '../outside' must be a relative path"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("writeConfig: '/tmp/vx_abs' must be a relative path"), std::string::npos) << run.output;
    EXPECT_NE(ReadFile("config/korvath/my.cfg").find("seta com_machineSpec"), std::string::npos);
}

TEST_F(EngineStartTest, ArchivedChangeWritesTheUserConfiguration) {
    WriteFile("config/korvath/config.spec", "");
    vxEngineRun run = Run({"+toggle", "com_speeds", "+wait", "3", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile("config/korvath/vorn3.cfg"), userConfig) << "a variable that is not archived";

    run = Run({"+toggle", "com_showFPS", "+wait", "3", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string written = ReadFile("config/korvath/vorn3.cfg");
    EXPECT_NE(written.find("seta com_showFPS \"1\""), std::string::npos) << written;
    EXPECT_EQ(written.find("MARK_user"), std::string::npos) << written;

    // A new binding is an archived change too; bindings come first, then the variables.
    run = Run({"+bind", "F5", "echo_hi", "+wait", "3", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string withBinding = ReadFile("config/korvath/vorn3.cfg");
    EXPECT_EQ(withBinding.rfind("unbindall\r\nbind \"F5\" \"echo_hi\"\r\nseta ", 0), 0u) << withBinding;
    EXPECT_EQ(withBinding.find("seta developer"), std::string::npos) << withBinding;
}

TEST_F(EngineStartTest, PrintMemInfoReportsAndAppendsToTheBaseFolder) {
    WriteFile("config/korvath/config.spec", "");
    const vxEngineRun run = Run({"+set", "fs_basepath", ".", "+printMemInfo", "+printMemInfo", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Images and models report what they hold; the sound system does not report yet.
    for (const char* kind : {"image", "model", "sound", "asset"}) {
        const std::string line = std::string(" Used ") + kind + " memory:";
        const size_t at = run.output.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
        const size_t number = run.output.find_first_not_of(' ', at + line.size());
        const std::string value = run.output.substr(number, run.output.find('\n', number) + 1 - number);
        if (std::string(kind) == "sound") {
            EXPECT_EQ(value, "0 bytes\n");
        } else {
            EXPECT_NE(value, "0 bytes\n") << kind;
            EXPECT_EQ(value.substr(value.size() - 7), " bytes\n") << kind;
        }
    }
    const std::string file = ReadFile("korvath/maps/printmeminfo.txt");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2) << file;
    EXPECT_EQ(file.rfind("total(", 0), 0u) << file;
    EXPECT_NE(file.find(" ) image("), std::string::npos) << file;
}

// A recorded run replays the configuration files it read, whatever the disk holds now.
TEST_F(EngineStartTest, JournalReplaysTheConfigurationItRecorded) {
    WriteFile("config/korvath/config.spec", "");
    vxEngineRun run = Run({"+set", "com_journal", "1", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Exists("save/korvath/journal.dat"));
    EXPECT_TRUE(Exists("save/korvath/journaldata.dat"));

    WriteFile("base/default.cfg", "echo MARK_changed\n");
    run = Run({"+set", "com_journal", "2", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Replaying journaled events"), std::string::npos) << run.output;
    EXPECT_EQ(Marks(run.output), "editor default user autoexec") << run.output;
}

// A configuration file missing while recording is missing again on replay, so the files after
// it replay their own records.
TEST_F(EngineStartTest, JournalReplaysAMissingConfigurationFileAsMissing) {
    WriteFile("config/korvath/config.spec", "");
    ASSERT_EQ(remove((folder + "/base/editor.cfg").c_str()), 0);
    vxEngineRun run = Run({"+set", "com_journal", "1", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Marks(run.output), "default user autoexec") << run.output;

    WriteFile("base/editor.cfg", "echo MARK_editorNow\n");
    run = Run({"+set", "com_journal", "2", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Marks(run.output), "default user autoexec") << run.output;
    EXPECT_EQ(run.output.find("execing editor.cfg"), std::string::npos) << run.output;
}

// A journal played back runs on the configuration it recorded and its own settings: the user's
// file is left byte for byte as it was, though the replay binds a key and sets archived variables
// (which the live recording wrote back).
TEST_F(EngineStartTest, JournalPlaybackLeavesTheUserConfigurationAsItWas) {
    WriteFile("config/korvath/config.spec", "");
    const std::vector<std::string> commands = {"+set",  "com_fixedTic", "1", "+wait", "3", "+bind", "p", "_impulse19",
                                               "+seta", "g_mouselook",  "0", "+wait", "3", "+quit"};
    std::vector<std::string> record = {"+set", "com_journal", "1"};
    record.insert(record.end(), commands.begin(), commands.end());
    vxEngineRun run = Run(record);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string recorded = ReadFile("config/korvath/vorn3.cfg");
    ASSERT_NE(recorded.find("bind \"p\" \"_impulse19\""), std::string::npos) << recorded;
    ASSERT_NE(recorded.find("seta com_fixedTic \"1\""), std::string::npos) << recorded;

    // The player's own file since: a binding of their own and the variable as they keep it.
    const std::string players = "unbindall\r\nbind \"F5\" \"echo_hi\"\r\nseta com_fixedTic \"0\"\r\n";
    WriteFile("config/korvath/vorn3.cfg", players);
    std::vector<std::string> replay = {"+set", "com_journal", "2"};
    replay.insert(replay.end(), commands.begin(), commands.end());
    run = Run(replay);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Replaying journaled events"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile("config/korvath/vorn3.cfg"), players);
}

// The reload runs the configuration files again before the commands queued behind it; before
// start-up has finished it does nothing.
TEST_F(EngineStartTest, ReloadEngineRunsTheConfigurationBeforeTheCommandsBehindIt) {
    WriteFile("config/korvath/config.spec", "");
    vxEngineRun run = Run({"+reloadEngine", "+echo", "MARK_after", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Marks(run.output), "editor default user autoexec editor default user autoexec after") << run.output;
    const size_t start = run.output.find("============= ReloadEngine start =============\n");
    const size_t end = run.output.find("============= ReloadEngine end ===============\n");
    ASSERT_NE(start, std::string::npos) << run.output;
    ASSERT_NE(end, std::string::npos) << run.output;
    EXPECT_LT(start, run.output.find("MARK_editor", start));
    EXPECT_LT(run.output.find("MARK_autoexec", start), end);
    EXPECT_GT(run.output.find("MARK_after"), end);

    WriteFile("base/autoexec.cfg", "echo MARK_autoexec\nreloadEngine\n");
    run = Run({"+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ReloadEngine start"), std::string::npos) << run.output;
    EXPECT_EQ(Marks(run.output), "editor default user autoexec") << run.output;
}

// The language files are those under "strings/" whose name begins with "sys_lang", ignoring
// case; a language without files falls back to the default once.
TEST_F(EngineStartTest, LanguageFilesAreChosenBySysLang) {
    WriteFile("config/korvath/config.spec", "");
    mkdir((folder + "/base/strings").c_str(), 0777);
    mkdir((folder + "/base/strings/sub").c_str(), 0777);
    WriteFile("base/strings/english.lang", "{ \"#str_1\" \"one\" }\n");
    WriteFile("base/strings/FRench.lang", "{ \"#str_1\" \"un\" }\n");
    WriteFile("base/strings/french_extra.lang", "{ \"#str_2\" \"deux\" }\n");
    WriteFile("base/strings/german.lang", "{ \"#str_1\" \"eins\" }\n");
    WriteFile("base/strings/sub/french.lang", "{ \"#str_3\" \"trois\" }\n");
    const struct {
        const char* language;
        std::vector<std::string> loaded;
        std::vector<std::string> skipped;
        const char* after;
    } cases[] = {
        {nullptr, {"english.lang"}, {"FRench.lang", "french_extra.lang", "german.lang", "sub/french.lang"}, "english"},
        {"french", {"FRench.lang", "french_extra.lang"}, {"english.lang", "german.lang", "sub/french.lang"}, "french"},
        // The command line's value is applied again after the configuration files.
        {"spanish", {"english.lang"}, {"FRench.lang", "german.lang"}, "spanish"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        if (c.language) {
            args = {"+set", "sys_lang", c.language};
        }
        args.insert(args.end(), {"+sys_lang", "+quit"});
        const vxEngineRun run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& name : c.loaded) {
            EXPECT_NE(run.output.find("strings read from strings/" + name + "\n"), std::string::npos) << name << "\n"
                                                                                                      << run.output;
        }
        for (const std::string& name : c.skipped) {
            EXPECT_EQ(run.output.find("strings read from strings/" + name), std::string::npos) << name << "\n"
                                                                                               << run.output;
        }
        EXPECT_NE(run.output.find(std::string("\"sys_lang\" is:\"") + c.after + "\""), std::string::npos) << run.output;
    }
}

// OpenAL configured with only the wave writer and no file: the default device cannot open, as
// on a machine without a sound card, and the engine runs and quits silent.
TEST_F(EngineStartTest, RunsAndQuitsWithoutASoundDevice) {
    WriteFile("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile =\n");
    const vxEngineRun run = Run({"+wait", "20", "+quit"}, {{"ALSOFT_CONF", folder + "/alsoft.conf"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("OpenAL: failed to open default device"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("sound system initialized."), std::string::npos) << run.output;
}

namespace {

// The engine's declaration folders and the game's are read at start-up.
TEST_F(EngineStartTest, StartUpReadsTheDeclarationFolders) {
    mkdir((folder + "/base/materials").c_str(), 0777);
    mkdir((folder + "/base/def").c_str(), 0777);
    WriteFile("base/materials/m.mtr", "textures/a/floor { diffusemap textures/a/floor.tga }\n");
    WriteFile("base/def/d.def", "monster { \"model\" \"x\" }\nexport skipped { }\n");
    const vxEngineRun run = Run({"+set", "fs_basepath", ".", "+listMaterials", "all", "+listEntityDefs", "all",
                                 "+printEntityDef", "monster", "+quit"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The renderer finds "_default" first, at start-up.
    EXPECT_NE(run.output.find("     1: textures/a/floor\n"), std::string::npos) << run.output;
    // The game asks for its navigation types at start-up: without them in the data they are a
    // defaulted definition.
    EXPECT_NE(run.output.find("*D   1: aas_types\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("2 of 2 entityDef\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("entityDef monster:\nsource: def/d.def:1\n"), std::string::npos) << run.output;
}

}  // namespace

// Frames wait for tics, so a timer that stops ticking stalls the engine: every time scale from a
// tenth to ten runs its frames and quits.
TEST_F(EngineStartTest, EveryTimeScaleFromATenthToTenRuns) {
    for (const char* timescale : {"0.1", "0.5", "2", "10"}) {
        const vxEngineRun run = Run(
            {"+set", "fs_basepath", ".", "+set", "timescale", timescale, "+wait", "20", "+echo", "MARK_ran", "+quit"},
            {{"SDL_VIDEODRIVER", "no-such-driver"}});
        EXPECT_FALSE(run.timedOut) << "timescale " << timescale;
        EXPECT_EQ(run.exitCode, 0) << "timescale " << timescale << "\n" << run.output;
        EXPECT_NE(run.output.find("MARK_ran"), std::string::npos) << "timescale " << timescale;
    }
}
