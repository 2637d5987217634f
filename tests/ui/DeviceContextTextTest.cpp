// Fonts and text of the draw context: registration names, the size chosen by scale, measuring,
// colour escapes, the text cursor and wrapped text, with a synthetic fixed-width font.
#include <cstring>
#include <string>

#include "framework/Common.h"
#include "tests/ui/DrawContextFixture.h"

namespace {

const vxVec4 white(1.0f, 1.0f, 1.0f, 1.0f);

class vxDrawTextTest : public vxDrawContextTest {
protected:
    // Glyphs of 10 units at scale 1 (small size up to 0.30, so scale 1 is the large size).
    void StartFixed() {
        com_ticNumber = 0;  // cursor visible
        Start(10, 20);
    }
    std::string Drawn() const {
        std::string text;
        for (const vxRecordedQuad& q : rs.quads) {
            text += static_cast<char>(vxFixedFont::CharOf(q.material));
        }
        return text;
    }
};

TEST_F(vxDrawTextTest, SizeChosenByScaleLimits) {
    rs.fontSource = [](const char*, fontInfoEx_t& f) {
        vxFixedFont::Fill(f, 10, 20);
        f.maxHeightSmall = 100;
        f.maxHeightMedium = 200;
        f.maxHeightLarge = 300;
        return true;
    };
    dc.Init();
    struct {
        float scale;
        int height;
    } cases[] = {{0.30f, 30}, {0.31f, 62}, {0.60f, 120}, {0.61f, 183}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.height, dc.MaxCharHeight(c.scale)) << c.scale;
    }
}

TEST_F(vxDrawTextTest, LanguageFoldingAndFontNames) {
    struct {
        const char* lang;
        const char* file;
    } cases[] = {{"german", "fonts/english"},
                 {"German", "fonts/German"},
                 {"italian", "fonts/english"},
                 {"russian", "fonts/russian"}};
    for (const auto& c : cases) {
        rs.fontRequests.clear();
        cvarSystem->SetCVarString("sys_lang", "-");  // the system ignores case-only changes
        cvarSystem->SetCVarString("sys_lang", c.lang);
        dc.Init();
        ASSERT_FALSE(rs.fontRequests.empty());
        EXPECT_EQ(c.file, rs.fontRequests[0]) << c.lang;
        dc.Shutdown();
    }
    cvarSystem->SetCVarString("sys_lang", "english");
    StartFixed();
    rs.fontRequests.clear();
    const int an = dc.FindFont("fonts/an");
    EXPECT_EQ(1, an);
    EXPECT_EQ("fonts/english/an", rs.fontRequests.at(0));
    EXPECT_EQ(an, dc.FindFont("FONTS/AN"));
    EXPECT_EQ(1u, rs.fontRequests.size());
}

TEST_F(vxDrawTextTest, NewFontMappingAndFallback) {
    StartFixed();
    std::string accepted;  // the one name the double can load
    rs.fontSource = [&accepted](const char* name, fontInfoEx_t& f) {
        vxFixedFont::Fill(f, 10, 20);
        return accepted.empty() || accepted == name;
    };
    bren_gui_useVR3KPLFont.SetString("1");
    struct {
        const char* font;
        const char* newFile;
    } cases[] = {{"fonts/bank", "newfonts/BankGothic_Md_BT"},
                 {"fonts/xyz", "newfonts/Chainlink_Semi_Bold"},
                 {"fonts/Arial", "newfonts/Arial_Narrow"},
                 {"fonts/micro", "newfonts/microgrammadbolext"}};
    for (const auto& c : cases) {
        rs.fontRequests.clear();
        testCommon.Reset();
        EXPECT_GE(dc.FindFont(c.font), 0);
        ASSERT_EQ(1u, rs.fontRequests.size()) << c.font;
        EXPECT_EQ(c.newFile, rs.fontRequests[0]);
        EXPECT_NE(std::string::npos, testCommon.printed.find("using VORN3-KPL new font '" + std::string(c.newFile)));
    }
    // Another value names one font for all; when it fails the classic file is tried.
    bren_gui_useVR3KPLFont.SetString("Sarasori_Rg");
    accepted = "fonts/english/an";
    rs.fontRequests.clear();
    testCommon.Reset();
    EXPECT_GE(dc.FindFont("fonts/an"), 0);
    ASSERT_EQ(2u, rs.fontRequests.size());
    EXPECT_EQ("newfonts/Sarasori_Rg", rs.fontRequests[0]);
    EXPECT_EQ("fonts/english/an", rs.fontRequests[1]);
    EXPECT_NE(std::string::npos,
              testCommon.printed.find("Font 'fonts/an' load VORN3-KPL new font 'newfonts/Sarasori_Rg' fail, try "
                                      "using default font.\n"));
}

TEST_F(vxDrawTextTest, MissingDefaultFontDrawsNothingAndReportsSizesOfOne) {
    Start(0);  // nothing registers
    EXPECT_NE(std::string::npos, testCommon.printed.find("Could not register font fonts [fonts/english]\n"));
    EXPECT_EQ(-1, dc.FindFont("fonts/an"));
    dc.SetFont(-1);
    EXPECT_EQ(1, dc.MaxCharHeight(1.0f));
    EXPECT_EQ(1, dc.MaxCharWidth(1.0f));
    EXPECT_EQ(0, dc.TextWidth("abc", 1.0f, 0));
    dc.DrawText("some text", 1.0f, 0, white, vxRectangle(0, 0, 100, 100), true, 3, false, nullptr, 0);
    for (const vxRecordedQuad& q : rs.quads) {
        EXPECT_NE(nullptr, q.material);
    }
    // Before Init there is no font set at all.
    vxGuiDrawContextLocal bare;
    EXPECT_EQ(1, bare.MaxCharHeight(0.5f));
    EXPECT_EQ(0, bare.DrawText("x", 1.0f, 0, white, vxRectangle(0, 0, 0, 0), true, -1, false, nullptr, 0));
}

TEST_F(vxDrawTextTest, TextWidthSumsAndSkipsEscapes) {
    StartFixed();
    struct {
        const char* text;
        int limit;
        float scale;
        int width;
    } cases[] = {
        {"abc", 0, 1.0f, 30},    {"^1abc", 0, 1.0f, 30}, {"^ ab", 0, 1.0f, 40}, {"ab^", 0, 1.0f, 30},
        {"abcdef", 2, 1.0f, 20}, {"^1abc", 3, 1.0f, 10}, {"abc", 0, 0.55f, 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.width, dc.TextWidth(c.text, c.scale, c.limit)) << c.text << " " << c.limit;
    }
    EXPECT_EQ(0, dc.TextWidth(nullptr, 1.0f, 0));
    EXPECT_EQ(20, dc.TextHeight("ab", 1.0f, 0));
}

TEST_F(vxDrawTextTest, RunColoursAndCursor) {
    StartFixed();
    const vxVec4 half(1, 1, 1, 0.5f);
    EXPECT_EQ(6, dc.DrawTextRun(100, 50, 1.0f, half, "^1ab^0", 0, 0, 0, -1));
    ASSERT_EQ(2u, rs.quads.size());
    const vxVec4& red = *vxStr::ColorForIndex(1);
    EXPECT_FLOAT_EQ(red.x, rs.quads[0].color.x);
    EXPECT_FLOAT_EQ(red.y, rs.quads[0].color.y);
    EXPECT_FLOAT_EQ(0.5f, rs.quads[0].color.w);
    EXPECT_FLOAT_EQ(100, rs.quads[0].X());
    EXPECT_FLOAT_EQ(50 - 20, rs.quads[0].Y());  // glyph top above the base line
    EXPECT_FLOAT_EQ(110, rs.quads[1].X());

    // Cursor at the end: after the last glyph, drawn with '_' in overwrite mode.
    rs.quads.clear();
    dc.DrawTextRun(0, 50, 1.0f, white, "ab", 0, 0, 0, 2);
    ASSERT_EQ(3u, rs.quads.size());
    EXPECT_EQ('_', vxFixedFont::CharOf(rs.quads[2].material));
    EXPECT_FLOAT_EQ(20, rs.quads[2].X());
    // At an escape: 0.4 of the '^' advance to the left; right after the '^': 0.2.
    rs.quads.clear();
    dc.DrawTextRun(100, 50, 1.0f, white, "^1a", 0, 0, 0, 0);
    ASSERT_EQ(2u, rs.quads.size());
    EXPECT_FLOAT_EQ(96, rs.quads[0].X());
    rs.quads.clear();
    dc.SetOverwriteMode(false);
    dc.DrawTextRun(100, 50, 1.0f, white, "^1a", 0, 0, 0, 1);
    ASSERT_EQ(2u, rs.quads.size());
    EXPECT_FLOAT_EQ(98, rs.quads[0].X());
    EXPECT_EQ('|', vxFixedFont::CharOf(rs.quads[0].material));
    EXPECT_FLOAT_EQ(red.x, rs.quads[0].color.x);
    // The cursor blinks off on tics with bit 4 set; alpha 0 draws nothing.
    rs.quads.clear();
    com_ticNumber = 16;
    dc.DrawTextRun(0, 50, 1.0f, white, "ab", 0, 0, 0, 2);
    EXPECT_EQ(2u, rs.quads.size());
    EXPECT_EQ(0, dc.DrawTextRun(0, 50, 1.0f, vxVec4(1, 1, 1, 0), "ab", 0, 0, 0, 2));
    EXPECT_EQ(0, dc.DrawTextRun(0, 50, 1.0f, white, nullptr, 0, 0, 0, 2));
    // A text ending in '^' draws the '^'.
    rs.quads.clear();
    EXPECT_EQ(2, dc.DrawTextRun(0, 50, 1.0f, white, "a^", 0, 0, 0, -1));
    EXPECT_EQ("a^", Drawn());
}

TEST_F(vxDrawTextTest, WrapBreaksAtSpaceAndRecordsOffsets) {
    StartFixed();
    vxList<int> breaks;
    // Wider than "aaa b" (50) but narrower than "aaa bb" (60).
    const int fit = dc.DrawText("aaa bbb", 1.0f, 0, white, vxRectangle(0, 0, 55, 200), true, -1, false, &breaks, 0);
    EXPECT_EQ("aaabbb", Drawn());
    EXPECT_EQ(55 / 11, fit);
    ASSERT_EQ(2, breaks.Num());
    EXPECT_EQ(0, breaks[0]);
    EXPECT_EQ(4, breaks[1]);
    EXPECT_FLOAT_EQ(20 - 20, rs.quads[0].Y());
    EXPECT_FLOAT_EQ(20 + 20 + 5 - 20, rs.quads[3].Y());  // lineSkip + 5 lower

    // Wider than "aaa bb": the width is tested before each character, so one line.
    rs.quads.clear();
    dc.DrawText("aaa bbb", 1.0f, 0, white, vxRectangle(0, 0, 65, 200), true, -1, false, nullptr, 0);
    EXPECT_EQ("aaa bbb", Drawn());
    EXPECT_FLOAT_EQ(0, rs.quads.back().Y());

    // Right alignment uses the line width.
    rs.quads.clear();
    dc.DrawText("ab", 1.0f, DT_RIGHT, white, vxRectangle(0, 0, 100, 100), true, -1, false, nullptr, 0);
    EXPECT_FLOAT_EQ(80, rs.quads[0].X());
    rs.quads.clear();
    dc.DrawText("ab", 1.0f, DT_CENTER, white, vxRectangle(0, 0, 100, 100), true, -1, false, nullptr, 0);
    EXPECT_FLOAT_EQ(40, rs.quads[0].X());
}

TEST_F(vxDrawTextTest, LineEndsAndColourPerLine) {
    StartFixed();
    struct {
        const char* text;
        int lines;
    } cases[] = {{"a\r\nb", 2}, {"a\n\rb", 2}, {"a\n\nb", 3}, {"a\rb", 2}, {"ab", 1}};
    for (const auto& c : cases) {
        vxList<int> breaks;
        rs.quads.clear();
        dc.DrawText(c.text, 1.0f, 0, white, vxRectangle(0, 0, 300, 300), true, -1, false, &breaks, 0);
        EXPECT_EQ("ab", Drawn()) << c.text;
        EXPECT_EQ(c.lines, breaks.Num()) << c.text;
        EXPECT_FLOAT_EQ((c.lines - 1) * 25.0f, rs.quads.back().Y() - rs.quads.front().Y()) << c.text;
    }
    rs.quads.clear();
    dc.DrawText("^1a\nb", 1.0f, 0, white, vxRectangle(0, 0, 300, 300), true, -1, false, nullptr, 0);
    ASSERT_EQ(2u, rs.quads.size());
    EXPECT_FLOAT_EQ(vxStr::ColorForIndex(1)->y, rs.quads[0].color.y);
    EXPECT_FLOAT_EQ(1.0f, rs.quads[1].color.y);  // the second line starts in the caller's colour
}

TEST_F(vxDrawTextTest, WrapOffCursorAndMeasuring) {
    StartFixed();
    EXPECT_EQ(3, dc.DrawText("abc\ndef", 1.0f, 0, white, vxRectangle(0, 0, 300, 300), false, -1, false, nullptr, 0));
    EXPECT_EQ("abc", Drawn());

    // The cursor follows into the second line: position 5 is 'e' of "def".
    rs.quads.clear();
    dc.DrawText("abc\ndef", 1.0f, 0, white, vxRectangle(0, 0, 300, 300), true, 5, false, nullptr, 0);
    ASSERT_EQ(7u, rs.quads.size());
    EXPECT_EQ('_', vxFixedFont::CharOf(rs.quads[5].material));
    EXPECT_FLOAT_EQ(10, rs.quads[5].X());

    // Empty text: only the cursor, one line down.
    rs.quads.clear();
    EXPECT_EQ(100 / 11, dc.DrawText("", 1.0f, 0, white, vxRectangle(5, 5, 100, 100), true, 0, false, nullptr, 0));
    ASSERT_EQ(1u, rs.quads.size());
    EXPECT_FLOAT_EQ(5, rs.quads[0].X());

    // Measuring goes on below the rectangle; drawing stops there.
    vxList<int> breaks;
    rs.quads.clear();
    dc.DrawText("a\nb\nc\nd", 1.0f, 0, white, vxRectangle(0, 0, 100, 30), true, -1, true, &breaks, 0);
    EXPECT_TRUE(rs.quads.empty());
    EXPECT_EQ(4, breaks.Num());
    breaks.Clear();
    dc.DrawText("a\nb\nc\nd", 1.0f, 0, white, vxRectangle(0, 0, 100, 50), true, -1, false, &breaks, 0);
    EXPECT_EQ("ab", Drawn());  // base lines 20 and 45 lie inside, 70 below
}

TEST_F(vxDrawTextTest, LongLinesAreCutAtTheLineBuffer) {
    StartFixed();
    std::string line(5000, 'x');
    dc.DrawText(line.c_str(), 1.0f, 0, white, vxRectangle(0, 0, 1e9f, 1e9f), false, -1, false, nullptr, 0);
    EXPECT_EQ(static_cast<size_t>(vxGuiDrawContextLocal::LINE_BUFFER_SIZE - 1), rs.quads.size());
    // With wrap the rest continues on the next lines; nothing is lost.
    rs.quads.clear();
    vxList<int> breaks;
    dc.DrawText(line.c_str(), 1.0f, 0, white, vxRectangle(0, 0, 1e9f, 1e9f), true, -1, false, &breaks, 0);
    EXPECT_EQ(5000u, rs.quads.size());
    EXPECT_EQ(5, breaks.Num());
    // Degenerate scales and rectangles draw or cut, never crash.
    const float nan = std::nanf("");
    for (float scale : {nan, -1.0f, 0.0f, 1e30f}) {
        dc.DrawText("abc def", scale, 1, white, vxRectangle(0, 0, 0, 0), true, 2, false, &breaks, 0);
        dc.DrawText("abc def", scale, 2, white, vxRectangle(nan, nan, nan, nan), true, 2, true, &breaks, 0);
    }
}

}  // namespace

namespace {

TEST_F(vxDrawTextTest, WideFontFlagSetOnceWithItsMessage) {
    StartFixed();
    rs.fontSource = [](const char*, fontInfoEx_t& f) {
        vxFixedFont::Fill(f, 10, 20);
        f.fontInfoMedium.indexCount = 1;  // tables are not read by registration
        return true;
    };
    testCommon.Reset();
    ASSERT_GE(dc.FindFont("fonts/wide"), 0);
    EXPECT_TRUE(vxGuiDrawContextLocal::IsWideCharFontLoaded());
    EXPECT_NE(std::string::npos, testCommon.printed.find("Wide character font found.\n"));
    testCommon.Reset();
    ASSERT_GE(dc.FindFont("fonts/wide2"), 0);
    EXPECT_EQ(std::string::npos, testCommon.printed.find("Wide character font found."));
}

}  // namespace

namespace {

// The fixed font with an index table in every size: U+4E2D is a wide glyph 30 wide and 40
// high drawn with the material of 'W'; U+4E2E has no glyph; '*' measures 7 by 25.
void FillWide(fontInfoEx_t& f) {
    vxFixedFont::Fill(f, 10, 20);
    for (vxFontSize* size : {&f.fontInfoSmall, &f.fontInfoMedium, &f.fontInfoLarge}) {
        size->glyphs[static_cast<int>('*')].xSkip = 7;
        size->glyphs[static_cast<int>('*')].height = 25;
        size->indexCount = 0x4E2F;
        size->indexTable = static_cast<int*>(Mem_Alloc(size->indexCount * static_cast<int>(sizeof(int))));
        for (int i = 0; i < size->indexCount; i++) {
            size->indexTable[i] = -1;
        }
        size->indexTable[0x4E2D] = 0;
        size->extraGlyphCount = 1;
        size->extraGlyphs = static_cast<vxGlyph*>(Mem_Alloc(static_cast<int>(sizeof(vxGlyph))));
        *size->extraGlyphs = size->glyphs[static_cast<int>('W')];
        size->extraGlyphs->xSkip = 30;
        size->extraGlyphs->imageWidth = 30;
        size->extraGlyphs->height = 40;
    }
}

class vxWideTextTest : public vxDrawTextTest {
protected:
    void SetUp() override {
        com_ticNumber = 0;
        rs.fontSource = [](const char*, fontInfoEx_t& f) {
            FillWide(f);
            return true;
        };
        dc.Init();
        ASSERT_TRUE(vxGuiDrawContextLocal::IsWideCharFontLoaded());
        bren_gui_wideCharLang.SetInteger(1);
        rs.quads.clear();
    }
    void TearDown() override { bren_gui_wideCharLang.SetInteger(0); }
};

const char* const ZHONG = "\xE4\xB8\xAD";    // U+4E2D, in the font
const char* const MISSING = "\xE4\xB8\xAE";  // U+4E2E, not in it

TEST_F(vxWideTextTest, CodePointsDrawnAsQuestionAndMeasuredAsStar) {
    const std::string text = std::string("a") + ZHONG + MISSING;
    EXPECT_EQ(10 + 30 + 7, dc.TextWidth(text.c_str(), 1.0f, 0));
    EXPECT_EQ(10 + 30, dc.TextWidth(text.c_str(), 1.0f, 4));  // the limit counts bytes
    EXPECT_EQ(40, dc.TextHeight(text.c_str(), 1.0f, 0));
    EXPECT_EQ(25, dc.TextHeight(MISSING, 1.0f, 0));

    EXPECT_EQ(7, dc.DrawTextRun(0, 100, 1.0f, white, text.c_str(), 0, 0, 0, 4));
    ASSERT_EQ("aW?_", Drawn());  // the cursor at byte 4 sits where U+4E2E starts
    EXPECT_FLOAT_EQ(rs.quads[0].X(), 0.0f);
    EXPECT_FLOAT_EQ(rs.quads[1].X(), 10.0f);
    EXPECT_FLOAT_EQ(rs.quads[1].W(), 30.0f);
    EXPECT_FLOAT_EQ(rs.quads[2].X(), 40.0f);
    EXPECT_FLOAT_EQ(rs.quads[3].X(), 40.0f);

    // Without the language switch every byte is a character of its own.
    bren_gui_wideCharLang.SetInteger(0);
    EXPECT_EQ(70, dc.TextWidth(text.c_str(), 1.0f, 0));
}

TEST_F(vxWideTextTest, WrappedLinesKeepTheSpaceTheyBreakAt) {
    const std::string text = std::string(ZHONG) + " " + ZHONG + " " + ZHONG;
    vxList<int> breaks;
    dc.DrawText(text.c_str(), 1.0f, DT_LEFT, white, vxRectangle(0, 0, 65, 200), true, -1, false, &breaks, 0);
    ASSERT_EQ(2, breaks.Num());
    EXPECT_EQ(0, breaks[0]);
    EXPECT_EQ(4, breaks[1]);
    EXPECT_EQ("W W W", Drawn());
    ASSERT_EQ(5u, rs.quads.size());
    // Line 1 is U+4E2D and its space; line 2 starts at the left again, one line lower.
    EXPECT_FLOAT_EQ(rs.quads[2].X(), 0.0f);
    EXPECT_GT(rs.quads[2].Y(), rs.quads[0].Y());
    EXPECT_FLOAT_EQ(rs.quads[4].X(), 40.0f);
}

TEST_F(vxWideTextTest, InvalidUtf8NeverReadsPastTheText) {
    const char* const texts[] = {
        "\xE4",                           // a lead byte at the end
        "\xE4\xB8",                       // a sequence cut short
        "ab\xE4\xB8",                     //
        "\xFF\xFE\xFD",                   // bytes that never start a character
        "\x80\x80\xBF",                   // stray continuation bytes
        "^\xE4\xB8\xAD",                  // an escape whose colour byte leads a sequence
        "\xF4\x90\x80\x80",               // beyond U+10FFFF
        "\xFC\x84\x80\x80\x80\x80 x",     // six bytes
        "\xC0\x80\xC1\xBF",               // overlong forms
        "\xE4\xB8\xAD\r\n\xE4\n\xB8 \t",  // line ends among broken sequences
    };
    for (const char* text : texts) {
        const int length = static_cast<int>(strlen(text));
        for (int limit = 0; limit <= length; limit++) {
            for (int cursor = -1; cursor <= length; cursor++) {
                rs.quads.clear();
                const int count = dc.DrawTextRun(0, 50, 1.0f, white, text, 0, limit, 0, cursor);
                EXPECT_GE(count, 1) << text;
                EXPECT_LE(count, length) << text;
                for (const vxRecordedQuad& q : rs.quads) {
                    EXPECT_NE(q.material, nullptr) << text;
                }
            }
            EXPECT_GE(dc.TextWidth(text, 0.5f, limit), 0) << text;
            EXPECT_GE(dc.TextHeight(text, 0.5f, limit), 0) << text;
        }
        for (bool wrap : {true, false}) {
            vxList<int> breaks;
            dc.DrawText(text, 1.0f, DT_CENTER, white, vxRectangle(0, 0, 25, 400), wrap, 0, false, &breaks, 0);
            for (int i = 0; i < breaks.Num(); i++) {
                EXPECT_LE(breaks[i], length) << text;
            }
        }
    }
}

}  // namespace
