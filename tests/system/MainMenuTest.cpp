// The main menu in the built engine, driven by a journal written here: started without "+map",
// the engine shows guis/mainmenu.gui; a click on "Start" starts two_rooms behind the loading
// screen, Escape in the map opens the menu again and a click on "Quit" quits, long before the
// journal's events run out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

const uint32_t EV_KEY = 1;
const uint32_t EV_MOUSE = 3;
const uint32_t EV_CONSOLE = 7;
const int KEY_ESCAPE = 27;
const int KEY_MOUSE1 = 187;

void Word(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// One event record: type, value, value2, text length, 0, then the text.
void Event(std::string& out, uint32_t type, int value = 0, int value2 = 0, const std::string& text = "") {
    Word(out, type);
    Word(out, static_cast<uint32_t>(value));
    Word(out, static_cast<uint32_t>(value2));
    Word(out, static_cast<uint32_t>(text.size()));
    Word(out, 0);
    out += text;
}

void Click(std::vector<std::string>& frames, size_t at) {
    Event(frames[at], EV_KEY, KEY_MOUSE1, 1);
    Event(frames[at + 2], EV_KEY, KEY_MOUSE1, 0);
}

std::string MenuJournal() {
    std::vector<std::string> frames(600);
    // The cursor starts at the menu's top left corner; "Start" spans 220..420 by 200..240 and
    // "Quit" the same width at 260..300 (the window's 720 x 480 maps one to one onto 640 x 480).
    Event(frames[20], EV_MOUSE, 320, 220);
    Click(frames, 22);
    Event(frames[200], EV_CONSOLE, 0, 0, "echo in the map");
    Event(frames[210], EV_KEY, KEY_ESCAPE, 1);
    Event(frames[212], EV_KEY, KEY_ESCAPE, 0);
    Event(frames[240], EV_MOUSE, 0, 60);
    Click(frames, 242);
    std::string out;
    for (const std::string& frame : frames) {
        out += frame;
        Event(out, 0);
    }
    return out;
}

// The start-up configuration reads: the shipped default.cfg, the others missing.
std::string ConfigReads() {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/default.cfg", std::ios::binary);
    const std::string defaults((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    Word(out, 0xffffffffu);
    Word(out, static_cast<uint32_t>(defaults.size()));
    out += defaults;
    Word(out, 0xffffffffu);
    Word(out, 0xffffffffu);
    return out;
}

TEST(MainMenuTest, StartPlaysTheMapEscapeOpensTheMenuAndQuitQuits) {
    vxTempFolder folder{"vx_main_menu"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    std::filesystem::create_directories(save + "/base");
    std::ofstream(save + "/base/journal.dat", std::ios::binary) << MenuJournal();
    std::ofstream(save + "/base/journaldata.dat", std::ios::binary) << ConfigReads();

    const std::vector<std::string> args = {
        "+set", "fs_basepath", VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath", save,          "+set", "com_journal",   "2"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    const vxEngineRun run = vxRunEngine(args, options);
    ASSERT_EQ(run.exitCode, 0) << "Quit quits before the journal runs out\n" << run.output;
    const char* const inOrder[] = {"session initialized", "----- Map Initialization -----",
                                   "Map: two_rooms",      "msec to load two_rooms",
                                   "in the map",          "----- Game Map Shutdown -----"};
    size_t at = 0;
    for (const char* line : inOrder) {
        at = run.output.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
}

}  // namespace
