// The commands the README and the pages under docs/ mark as runnable, each run by the built
// engine on a copy of base/ with "+quit" after it: a page that quotes a command that fails or
// names a command the engine does not know fails here. A runnable block is a fenced block right
// after a line "<!-- runnable -->"; its lines that start with "scripts/run.sh " or "vorn3 " are
// the commands ("scripts/run.sh ARGS" builds and runs "vorn3 ARGS" from the repository's root).
// A line "build/release/bench_NAME ARGS" runs that benchmark program once briefly on the copy.
// Lines that start with "mkdir -p ", "cp " or "sed -i " prepare the copy for the commands after
// them in their block: they run in the copy's root, beside a copy of docs/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

struct docCommand_t {
    std::string page;  // relative to the repository's root
    int line;
    std::vector<std::string> arguments;  // after the program's name
    std::string benchmark;               // a benchmark program's name; empty: the engine
    std::vector<std::string> setup;      // shell lines run on the copy first
};

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> DocPages() {
    std::vector<std::string> pages = {"README.md", "CONTRIBUTING.md"};
    const std::filesystem::path docs = std::filesystem::path(VX_SOURCE_DIR) / "docs";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
        if (entry.path().extension() == ".md") {
            found.push_back("docs/" + entry.path().filename().string());
        }
    }
    std::sort(found.begin(), found.end());
    pages.insert(pages.end(), found.begin(), found.end());
    return pages;
}

// The runnable commands of one page, in order.
void ReadRunnable(const std::string& page, std::vector<docCommand_t>& commands) {
    std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / page);
    std::string text;
    bool marked = false;
    bool inBlock = false;
    int number = 0;
    std::vector<std::string> setup;
    while (std::getline(in, text)) {
        number++;
        const bool fence = text.rfind("```", 0) == 0;
        if (inBlock) {
            if (fence) {
                inBlock = false;
                continue;
            }
            for (const char* program : {"scripts/run.sh ", "vorn3 "}) {
                if (text.rfind(program, 0) == 0) {
                    commands.push_back({page, number, SplitWords(text.substr(strlen(program))), "", setup});
                }
            }
            for (const char* shell : {"mkdir -p ", "cp ", "sed -i "}) {
                if (text.rfind(shell, 0) == 0) {
                    setup.push_back(text);
                }
            }
            const std::string benchDir = "build/release/";
            if (text.rfind(benchDir + "bench_", 0) == 0) {
                std::vector<std::string> words = SplitWords(text.substr(benchDir.size()));
                const std::string name = words[0];
                words.erase(words.begin());
                commands.push_back({page, number, words, name, setup});
            }
            continue;
        }
        if (fence && marked) {
            inBlock = true;
            setup.clear();
        }
        marked = text.find("<!-- runnable -->") != std::string::npos;
    }
}

std::vector<docCommand_t> RunnableCommands() {
    std::vector<docCommand_t> commands;
    for (const std::string& page : DocPages()) {
        ReadRunnable(page, commands);
    }
    return commands;
}

// The console commands the pages name: every "+" word of a runnable command and the first word
// of each row of the README's table of commands (a row that begins with a backquoted name).
std::set<std::string> NamedConsoleCommands() {
    std::set<std::string> names;
    for (const docCommand_t& command : RunnableCommands()) {
        for (const std::string& word : command.arguments) {
            if (word.size() > 1 && word[0] == '+') {
                names.insert(word.substr(1));
            }
        }
    }
    std::ifstream in(std::filesystem::path(VX_SOURCE_DIR) / "README.md");
    std::string text;
    while (std::getline(in, text)) {
        if (text.rfind("| `", 0) != 0) {
            continue;
        }
        // "| `saveGame NAME`, `loadGame NAME` | ...": the first word of each backquoted span of
        // the first cell.
        const std::string cell = text.substr(1, text.find(" |", 1) - 1);
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            const size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) {
                break;
            }
            const std::vector<std::string> words = SplitWords(cell.substr(open + 1, close - open - 1));
            if (!words.empty()) {
                names.insert(words[0]);
            }
            open = close;
        }
    }
    return names;
}

vxEngineOptions EngineOptions(const vxTempFolder& folder) {
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    return options;
}

// A copy of base/ in a fresh folder, and the engine run on it.
class DocsEngineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Created());
        std::error_code error;
        std::filesystem::copy(std::string(VX_SOURCE_DIR) + "/base", folder / "base",
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
    }

    // Runs a page's shell lines in the copy's root; false when one fails.
    bool Prepare(const std::vector<std::string>& lines) {
        if (lines.empty()) {
            return true;
        }
        // A copy, so that no line can write into the source tree.
        std::error_code error;
        std::filesystem::copy(std::string(VX_SOURCE_DIR) + "/docs", folder / "docs",
                              std::filesystem::copy_options::recursive, error);
        if (error) {
            ADD_FAILURE() << "docs/ in " << folder.Path() << ": " << error.message();
            return false;
        }
        for (const std::string& line : lines) {
            const std::string shell = "cd '" + folder.Path() + "' && " + line;
            if (std::system(shell.c_str()) != 0) {
                ADD_FAILURE() << "failed: " << line;
                return false;
            }
        }
        return true;
    }

    vxEngineRun Run(const std::vector<std::string>& commands) {
        std::vector<std::string> args = {"+set", "fs_configpath", folder / "config",
                                         "+set", "fs_savepath",   folder / "save"};
        args.insert(args.end(), commands.begin(), commands.end());
        args.push_back("+quit");
        return vxRunEngine(args, EngineOptions(folder));
    }

    vxTempFolder folder{"vx_docs"};
};

// Names a command by its page and line in test output.
void PrintTo(const docCommand_t& command, std::ostream* out) { *out << command.page << ":" << command.line; }

class DocsCommandsTest : public DocsEngineTest, public testing::WithParamInterface<docCommand_t> {};

TEST_P(DocsCommandsTest, RunsOnACopyOfBase) {
    const docCommand_t& command = GetParam();
    ASSERT_TRUE(Prepare(command.setup)) << command.page << ":" << command.line;
    vxEngineRun run;
    if (command.benchmark.empty()) {
        run = Run(command.arguments);
    } else {
        const std::string program = std::string(VX_PROGRAM_DIR) + "/" + command.benchmark;
        if (!std::filesystem::exists(program)) {
            GTEST_SKIP() << program << " is not built (VX_BENCH off)";
        }
        // Once and briefly: the command is checked, not timed.
        std::vector<std::string> args = command.arguments;
        args.push_back("--benchmark_min_time=0.001");
        vxEngineOptions options = EngineOptions(folder);
        options.program = program;
        run = vxRunEngine(args, options);
        EXPECT_NE(run.output.find("_ours"), std::string::npos)
            << command.page << ":" << command.line << " ran no benchmark\n"
            << run.output;
    }
    EXPECT_FALSE(run.timedOut) << command.page << ":" << command.line << " did not finish\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << command.page << ":" << command.line << "\n" << run.output;
    EXPECT_EQ(run.output.find("Unknown command"), std::string::npos) << command.page << ":" << command.line << "\n"
                                                                     << run.output;
}

std::string CommandName(const testing::TestParamInfo<docCommand_t>& info) {
    std::string name;
    for (char c : info.param.page + "_" + std::to_string(info.param.line)) {
        name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, DocsCommandsTest, testing::ValuesIn(RunnableCommands()), CommandName);

// "listCmds" gives every command the pages name with a help text.
TEST_F(DocsEngineTest, EveryNamedCommandHasItsHelpText) {
    const std::set<std::string> names = NamedConsoleCommands();
    ASSERT_GT(names.size(), 10u);
    const vxEngineRun run = Run({"+listCmds"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const std::string& name : names) {
        // A listing line: two blanks, the name, blanks, the help text.
        const std::string lead = "\n  " + name + " ";
        const size_t at = run.output.find(lead);
        if (at == std::string::npos) {
            ADD_FAILURE() << "\"" << name << "\" is no command the engine lists";
            continue;
        }
        const size_t end = run.output.find('\n', at + 1);
        const std::string help = run.output.substr(at + lead.size(), end - at - lead.size());
        EXPECT_NE(help.find_first_not_of(' '), std::string::npos) << "\"" << name << "\" has no help text";
    }
}

// The map the modding page starts a folder of one's own with compiles without a leak, gets its
// navigation file from its bot, and starts with its level script and no warning.
TEST_F(DocsEngineTest, TheModdingPagesFirstMapCompilesAndStarts) {
    const std::vector<docCommand_t> commands = RunnableCommands();
    const auto first = std::find_if(commands.begin(), commands.end(), [](const docCommand_t& command) {
        return std::find(command.arguments.begin(), command.arguments.end(), "first_rooms") != command.arguments.end();
    });
    ASSERT_NE(first, commands.end()) << "docs/modding.md runs no command on first_rooms";
    ASSERT_TRUE(Prepare(first->setup));
    const vxEngineRun run = Run(first->arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* sign : {"writing maps/first_rooms.proc", "writing maps/first_rooms.aas48",
                             "first_rooms: the level script starts", "Wrote screenshots/shot00001.tga"}) {
        EXPECT_NE(run.output.find(sign), std::string::npos) << sign << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "save/mymod/maps/first_rooms.aas48"));
}

TEST(DocsRunnableBlocks, ThePagesMarkCommandsToRun) {
    // The marker is read as documented: a page's runnable commands are found.
    EXPECT_GE(RunnableCommands().size(), 5u);
}

}  // namespace
