// The debug-line commands: the fixed table, ordinal addressing, the listing and the drawing
// of lines, arrow heads, colours and blinking.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

#include "game/DebugLines.h"
#include "tests/game/CommandTestSupport.h"

namespace {

// Feeds the debug-line commands as typed text and checks what they print, the entries they leave
// in vxDebugLines::Table(), and the strings the recording world makes of the drawn lines. Run()
// changes the table and Draw() turns it into lines, so a test adds entries first and draws after.
// The table belongs to no fixture object and outlives a test, which is why it is emptied at both
// ends. Number parsing is checked apart, without a player.
class DebugLinesTest : public CommandTest {
protected:
    DebugLinesTest() { ClearTable(); }
    ~DebugLinesTest() override { ClearTable(); }
    // Resets just the used flag. Coordinates, colour and blink stay behind in the slot, so a check
    // on a freed entry must not expect zeros there.
    static void ClearTable() {
        for (int i = 0; i < MAX_DEBUGLINES; i++) {
            vxDebugLines::Table()[i].used = false;
        }
    }
    std::vector<std::string> Draw() {
        world.lines.clear();
        vxGameCommands::DrawDebugLines();
        return world.lines;
    }
};

const char* const listHeader = "line num: x1     y1     z1     x2     y2     z2     c  b  a\n";

// Coordinates are padded on the right to seven characters but not cut: -100.25 fills its column
// exactly and 12345.50 overflows by one, so both run straight into the next number. The last three
// columns are colour, blink and arrow, hence 2 0 1 for the arrow.
TEST_F(DebugLinesTest, ListsCoordinatesPaddedToSevenColumns) {
    EXPECT_EQ(Run("listLines"), std::string(listHeader) + "no debug lines\n");
    EXPECT_EQ(Run("addline 1 -1.5 -100.25 12345.5 0 10 7"), "");
    Run("addarrow 0 0 0 1 1 1 2");
    EXPECT_EQ(Run("listLines"), std::string(listHeader) +
                                    "line   0: 1.00   -1.50  -100.2512345.500.00   10.00  7  0  0\n"
                                    "line   1: 0.00   0.00   0.00   1.00   1.00   1.00   2  0  1\n");
}

TEST_F(DebugLinesTest, TheTableHoldsOneHundredTwentyEightLines) {
    for (int i = 0; i < MAX_DEBUGLINES; i++) {
        ASSERT_EQ(Run("addline 0 0 0 1 1 1 1"), "");
    }
    EXPECT_EQ(Run("addline 0 0 0 2 2 2 1"), "no free debug lines\n");
    EXPECT_EQ(Draw().size(), static_cast<size_t>(MAX_DEBUGLINES));
    // A freed entry is taken again.
    Run("removeline 5");
    EXPECT_EQ(Run("addline 0 0 0 2 2 2 1"), "");
    EXPECT_EQ(vxDebugLines::Table()[5].end.x, 2.0f);
}

TEST_F(DebugLinesTest, LinesAreAddressedByOrdinalAmongTheUsedOnes) {
    Run("addline 0 0 0 0 0 1 1");
    Run("addline 0 0 0 0 0 2 1");
    Run("addline 0 0 0 0 0 3 1");
    // Slots 0, 1 and 2 end at z = 1, 2 and 3. Freeing slot 0 moves no entry; ordinals are counted
    // over the used slots, so 0 now means slot 1 and 1 means slot 2.
    Run("removeline 0");
    // The line that was listed as 1 is now 0, though its table slot is 1.
    EXPECT_EQ(Run("listLines"), std::string(listHeader) +
                                    "line   0: 0.00   0.00   0.00   0.00   0.00   2.00   1  0  0\n"
                                    "line   1: 0.00   0.00   0.00   0.00   0.00   3.00   1  0  0\n");
    EXPECT_EQ(Run("removeline 2"), "line not found\n");
    EXPECT_EQ(Run("blinkline 2"), "line not found\n");
    Run("blinkline 1");
    EXPECT_TRUE(vxDebugLines::Table()[2].blink);
    // Any negative number names the first used line.
    Run("removeline -1");
    EXPECT_FALSE(vxDebugLines::Table()[1].used);
    EXPECT_TRUE(vxDebugLines::Table()[2].used);
    Run("removeline x");  // read as 0
    EXPECT_EQ(Run("listLines"), std::string(listHeader) + "no debug lines\n");
    EXPECT_EQ(Run("removeline 0"), "line not found\n");
}

// Bit 0 of the whole number is red, bit 1 green and bit 2 blue: 6 is binary 110, cyan, and 2.9 is
// cut to 2, green. 1e30 and -1e30 come out as INT_MAX and INT_MIN would, with the low three bits
// all set or all clear.
TEST_F(DebugLinesTest, DrawsInTheColourOfTheNumberWithoutDepthTest) {
    struct Case {
        const char* color;
        const char* drawn;
    } cases[] = {
        {"7", "1 1 1 1"},   {"1", "1 0 0 1"},    {"6", "0 1 1 1"},     {"2.9", "0 1 0 1"}, {"", "0 0 0 1"},
        {"nan", "0 0 0 1"}, {"1e30", "1 1 1 1"}, {"-1e30", "0 0 0 1"}, {"-1", "1 1 1 1"},
    };
    for (const Case& c : cases) {
        ClearTable();
        Run((std::string("addline 1 2 3 4 5 6 ") + c.color).c_str());
        EXPECT_EQ(Draw(), std::vector<std::string>{std::string(c.drawn) + ": 1 2 3 -> 4 5 6 life 0"}) << c.color;
    }
}

// A head is 3 long and 1.2 to each side at full size, scaled by length / 15 below 15 units. Length
// 10 gives 2/3, so the barbs end 2 back at x = 8 and 0.8 to the side; length 100 keeps 3 and 1.2.
// Four lines are drawn: the shaft, two barbs and the stroke joining them.
TEST_F(DebugLinesTest, ArrowHeadsScaleUpToFifteenUnitsThenStayThreeLong) {
    Run("ADDARROW 0 0 0 10 0 0 2");
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "0 1 0 1: 0 0 0 -> 10 0 0 life 0",
                          "0 1 0 1: 10 0 0 -> 8 0.8 0 life 0",
                          "0 1 0 1: 10 0 0 -> 8 -0.8 0 life 0",
                          "0 1 0 1: 8 0.8 0 -> 8 -0.8 0 life 0",
                      }));
    ClearTable();
    Run("addarrow 0 0 0 100 0 0 2");
    EXPECT_EQ(Draw()[1], "0 1 0 1: 100 0 0 -> 97 1.2 0 life 0");
    // Straight up: the head spreads along x.
    ClearTable();
    Run("addarrow 0 0 0 0 0 10 4");
    EXPECT_EQ(Draw(), (std::vector<std::string>{
                          "0 0 1 1: 0 0 0 -> 0 0 10 life 0",
                          "0 0 1 1: 0 0 10 -> 0.8 0 8 life 0",
                          "0 0 1 1: 0 0 10 -> -0.8 0 8 life 0",
                          "0 0 1 1: 0.8 0 8 -> -0.8 0 8 life 0",
                      }));
    // A zero-length arrow draws its head collapsed at the point, not NaN.
    ClearTable();
    Run("addarrow 5 5 5 5 5 5 1");
    for (const std::string& line : Draw()) {
        EXPECT_EQ(line, "1 0 0 1: 5 5 5 -> 5 5 5 life 0");
    }
}

TEST_F(DebugLinesTest, BlinkingLinesShowWhileBitNineOfTheTimeIsSet) {
    Run("addline 0 0 0 1 1 1 1");
    Run("blinkline 0");
    EXPECT_EQ(Run("listLines"),
              std::string(listHeader) + "line   0: 0.00   0.00   0.00   1.00   1.00   1.00   1  1  0\n");
    // Bit nine is worth 512, so a blinking line is hidden for 512 time units and shown for the
    // next 512. 1024 has bit ten set but bit nine clear, and is hidden again.
    for (int time : {0, 511, 1024}) {
        game.time = time;
        EXPECT_TRUE(Draw().empty()) << time;
    }
    for (int time : {512, 1023, 1536}) {
        game.time = time;
        EXPECT_EQ(Draw().size(), 1u) << time;
    }
    Run("blinkline 0");
    game.time = 0;
    EXPECT_EQ(Draw().size(), 1u);
    // No render world (no map): nothing is drawn and nothing breaks.
    vxScopedGlobal<vxRenderWorld> none(gameRenderWorld, nullptr);
    vxGameCommands::DrawDebugLines();
}

TEST_F(DebugLinesTest, WrongCountsPrintTheUsageAndChangeNothing) {
    EXPECT_EQ(Run("addline 1 2 3 4 5"), "usage: addline <x y z> <x y z> <color>\n");
    EXPECT_EQ(Run("addarrow"), "usage: addline <x y z> <x y z> <color>\n");
    EXPECT_EQ(Run("removeline"), "usage: removeline <num>\n");
    EXPECT_EQ(Run("blinkline"), "usage: blinkline <num>\n");
    EXPECT_EQ(Run("listLines"), std::string(listHeader) + "no debug lines\n");
    // Six numbers and no colour: a black line.
    EXPECT_EQ(Run("addline 1 2 3 4 5 6"), "");
    EXPECT_EQ(Draw(), std::vector<std::string>{"0 0 0 1: 1 2 3 -> 4 5 6 life 0"});
}

TEST_F(DebugLinesTest, EveryCommandNeedsALivingPlayer) {
    Run("addline 0 0 0 1 1 1 1");
    player->health = 0;
    // The bare addline at the end has the wrong count as well; getting the alive message rather
    // than the usage shows that the player is checked first.
    for (const char* line :
         {"addline 0 0 0 1 1 1 1", "addarrow 0 0 0 1 1 1 1", "removeline 0", "blinkline 0", "listLines", "addline"}) {
        EXPECT_EQ(Run(line), "You must be alive to use this command.\n") << line;
    }
    RemovePlayer();
    EXPECT_EQ(Run("removeline 0"), "You must be alive to use this command.\n");
    EXPECT_TRUE(vxDebugLines::Table()[0].used);
    EXPECT_FALSE(vxDebugLines::Table()[0].blink);
    EXPECT_FALSE(vxDebugLines::Table()[1].used);
}

// The longest leading number counts and the rest is ignored: 1e gives 1, and 0x10 gives 0 because
// reading stops at the x. Text without a leading number gives 0, as do nan and inf, while a number
// too large for its type is clamped to the nearest limit.
TEST(CommandNumbersTest, NumbersAreReadLenientlyAndSaturate) {
    struct Case {
        const char* text;
        float value;
    } floats[] = {
        {"1.5", 1.5f},      {"-2", -2.0f},        {"+.5", 0.5f},  {"3x", 3.0f},     {"x3", 0.0f},       {"", 0.0f},
        {"nan", 0.0f},      {"inf", 0.0f},        {"0x10", 0.0f}, {"1e3", 1000.0f}, {"1e", 1.0f},       {"1e30", 1e30f},
        {"1e300", FLT_MAX}, {"-1e300", -FLT_MAX}, {"-", 0.0f},    {".", 0.0f},      {"2.5e-1z", 0.25f},
    };
    for (const Case& c : floats) {
        EXPECT_EQ(vxGameCommands::FloatArgument(c.text), c.value) << c.text;
    }
    struct IntCase {
        const char* text;
        int value;
    } ints[] = {
        {"12", 12},
        {"-7", -7},
        {"3.9", 3},
        {"x", 0},
        {"", 0},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(vxGameCommands::IntArgument(c.text), c.value) << c.text;
    }
    vxCmdArgs args;
    args.TokenizeString("addline 1 2", false, false);
    // Index 0 is the command name. The index moves on even when the arguments have run out: the
    // third call finds none, returns 0 and still leaves 4.
    int index = 1;
    EXPECT_EQ(vxGameCommands::NextFloatArgument(args, index), 1.0f);
    EXPECT_EQ(vxGameCommands::NextFloatArgument(args, index), 2.0f);
    EXPECT_EQ(vxGameCommands::NextFloatArgument(args, index), 0.0f);
    EXPECT_EQ(index, 4);
}

}  // namespace
