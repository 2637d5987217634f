// The main menu's arcade in the built engine, driven by journals written here: "Arcade" opens
// the arcade panel. In Plom Shoot "Fire" goes while the plom flies and "New game" brings it
// back. In zor-brik "New game" starts it and a click over the board launches a ball; two
// screenshots taken apart find the ball higher in the second. In ZVK "Begin level" starts the
// first level, a click on the first asteroid destroys it, and the score field changes between a
// screenshot before the shot and one after.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// The cursor starts at the top left; mouse events move it (one to one onto 640 x 480).
std::string ZorBrikJournal() {
    std::vector<std::string> frames(400);
    Event(frames[20], EV_MOUSE, 320, 340);  // "Arcade": 220..420 by 320..360
    Click(frames, 22);
    Event(frames[60], EV_MOUSE, 0, -120);  // "Zor-Brik": 220..420 by 200..240
    Click(frames, 62);
    Event(frames[100], EV_MOUSE, 20, -210);  // "New game": 300..380 by 2..20
    Click(frames, 102);
    Event(frames[140], EV_MOUSE, 0, 290);  // over the board: launches a ball
    Click(frames, 142);
    Event(frames[146], EV_MOUSE, -330, 0);  // the cursor out of the ball's way
    Event(frames[150], EV_CONSOLE, 0, 0, "screenshot");
    Event(frames[170], EV_CONSOLE, 0, 0, "screenshot");
    Event(frames[200], EV_CONSOLE, 0, 0, "quit");
    std::string out;
    for (const std::string& frame : frames) {
        out += frame;
        Event(out, 0);
    }
    return out;
}

// The first asteroid of a level is the generator's first draws: it starts at (-319, -66, 3000)
// at 415 units a second, so 150 steps after the level begins it lies near (276, 248) on the
// screen, some 30 units across.
std::string ZVKJournal() {
    std::vector<std::string> frames(400);
    Event(frames[20], EV_MOUSE, 320, 340);  // "Arcade"
    Click(frames, 22);
    Event(frames[60], EV_MOUSE, 0, -60);  // "ZVK": 220..420 by 260..300
    Click(frames, 62);
    Event(frames[100], EV_MOUSE, -260, 189);  // "Begin level": 10..110 by 460..478
    Click(frames, 102);
    Event(frames[248], EV_MOUSE, 216, -221);  // the asteroid
    Event(frames[250], EV_CONSOLE, 0, 0, "screenshot");
    Click(frames, 254);
    Event(frames[280], EV_CONSOLE, 0, 0, "screenshot");
    Event(frames[300], EV_CONSOLE, 0, 0, "quit");
    std::string out;
    for (const std::string& frame : frames) {
        out += frame;
        Event(out, 0);
    }
    return out;
}

// Plom Shoot: "New game", "Fire" (the button goes while the plom flies), a screenshot, "New game"
// again while it flies (the button comes back), a screenshot. The cursor leaves the buttons
// before each shot.
std::string PlomJournal() {
    std::vector<std::string> frames(300);
    Event(frames[20], EV_MOUSE, 320, 340);  // "Arcade"
    Click(frames, 22);
    Event(frames[60], EV_MOUSE, 0, -180);  // "Plom Shoot": 220..420 by 140..180
    Click(frames, 62);
    Event(frames[100], EV_MOUSE, -265, -118);  // "New game": 10..100 by 30..54
    Click(frames, 102);
    Event(frames[140], EV_MOUSE, 100, 0);  // "Fire": 110..200 by 30..54
    Click(frames, 142);
    Event(frames[146], EV_MOUSE, 0, 300);
    Event(frames[150], EV_CONSOLE, 0, 0, "screenshot");
    Event(frames[160], EV_MOUSE, -100, -300);  // "New game"
    Click(frames, 162);
    Event(frames[166], EV_MOUSE, 0, 300);
    Event(frames[170], EV_CONSOLE, 0, 0, "screenshot");
    Event(frames[200], EV_CONSOLE, 0, 0, "quit");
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

// The mean row of the white ball's pixels below the bricks and above the paddle, right of the
// cursor; -1 for none.
float BallRow(const vxFrame& frame) {
    double sum = 0.0;
    int count = 0;
    for (int y = frame.height * 5 / 12; y < frame.height * 11 / 12; y++) {
        for (int x = frame.width / 8; x < frame.width; x++) {
            const unsigned char* p = frame.At(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                sum += y;
                count++;
            }
        }
    }
    return count ? static_cast<float>(sum / count) : -1.0f;
}

std::string FindShot(const std::string& folder, const char* name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == name) {
            return entry.path().string();
        }
    }
    return "";
}

// Replays a journal in a fresh save folder and returns the run.
vxEngineRun Replay(const vxTempFolder& folder, const std::string& journal) {
    const std::string save = folder / "save";
    std::filesystem::create_directories(save + "/base");
    std::ofstream(save + "/base/journal.dat", std::ios::binary) << journal;
    std::ofstream(save + "/base/journaldata.dat", std::ios::binary) << ConfigReads();
    const std::vector<std::string> args = {
        "+set", "fs_basepath", VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config",
        "+set", "fs_savepath", save,          "+set", "com_journal",   "2"};
    vxEngineOptions options;
    options.folder = folder.Path();
    options.environment = GoldenFrame_Environment();
    return vxRunEngine(args, options);
}

TEST(ArcadeMenuTest, ZorBrikStartsFromTheMenuAndItsBallMoves) {
    vxTempFolder folder{"vx_arcade_menu"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const vxEngineRun run = Replay(folder, ZorBrikJournal());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Map Initialization"), std::string::npos) << "no click reached the menu\n" << run.output;
    vxFrame first, second;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(FindShot(save, "shot00001.tga"), first)) << run.output;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(FindShot(save, "shot00002.tga"), second)) << run.output;
    const float before = BallRow(first);
    const float after = BallRow(second);
    ASSERT_GT(before, 0.0f) << "no ball on the first screenshot";
    ASSERT_GT(after, 0.0f) << "no ball on the second screenshot";
    EXPECT_LT(after, before - 4.0f);
}

// The pixels of the score field (55..110 by 2..20 on the 640 x 480 screen) that differ.
int ScoreFieldChanges(const vxFrame& a, const vxFrame& b) {
    int changed = 0;
    for (int y = 2 * a.height / 480; y < 20 * a.height / 480; y++) {
        for (int x = 55 * a.width / 640; x < 110 * a.width / 640; x++) {
            changed += memcmp(a.At(x, y), b.At(x, y), 3) != 0;
        }
    }
    return changed;
}

// The light pixels of a field of the 640 x 480 screen.
int LightPixels(const vxFrame& frame, int x0, int y0, int x1, int y1) {
    int light = 0;
    for (int y = y0 * frame.height / 480; y < y1 * frame.height / 480; y++) {
        for (int x = x0 * frame.width / 640; x < x1 * frame.width / 640; x++) {
            const unsigned char* p = frame.At(x, y);
            light += p[0] > 160 && p[1] > 160 && p[2] > 160;
        }
    }
    return light;
}

// The score and level show from the start; "Fire" goes while the plom flies and "New game" brings
// it back.
TEST(ArcadeMenuTest, PlomShootsAndANewGameBringsFireBack) {
    vxTempFolder folder{"vx_arcade_plom"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const vxEngineRun run = Replay(folder, PlomJournal());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    vxFrame flying, again;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(FindShot(save, "shot00001.tga"), flying)) << run.output;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(FindShot(save, "shot00002.tga"), again)) << run.output;
    // "Fire" spans 110..200 by 30..54: its text and border in light grey.
    EXPECT_LT(LightPixels(flying, 110, 30, 200, 54), 5) << "no Fire while the plom flies";
    EXPECT_GT(LightPixels(again, 110, 30, 200, 54), 20) << "Fire again after New game";
    // The score (60..100 by 4..24) and the level (150..180) show 0 and 1.
    EXPECT_GT(LightPixels(flying, 60, 4, 100, 24), 3);
    EXPECT_GT(LightPixels(flying, 150, 4, 180, 24), 3);
}

TEST(ArcadeMenuTest, ZVKLevelBeginsAndAShotScores) {
    vxTempFolder folder{"vx_arcade_zvk"};
    ASSERT_TRUE(folder.Created());
    const std::string save = folder / "save";
    const vxEngineRun run = Replay(folder, ZVKJournal());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    vxFrame before, after;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(FindShot(save, "shot00001.tga"), before)) << run.output;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(FindShot(save, "shot00002.tga"), after)) << run.output;
    EXPECT_GT(ScoreFieldChanges(before, after), 10);
}

}  // namespace
