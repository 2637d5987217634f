// The edit widget through the parser with the engine's drawing context and a fixed-width font:
// overwrite and insert, backspace and delete, word moves, limits, the console-variable mirror,
// passwords, and edits that must never leave the text or the edit buffer.
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/renderer/world/FontTestSupport.h"
#include "tests/support/TestCommon.h"
#include "tests/ui/DrawContextFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/EditWindow.h"
#include "ui/SliderWindow.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// The variables are process-wide and outlive a test, so ParseEditGui puts both back to these
// defaults before it parses.
vxCVar wtest_edit_volume("wtest_edit_volume", "5", CVF_GUI, "");
vxCVar wtest_edit_name("wtest_edit_name", "player", CVF_GUI, "");

class EditWindowTest : public vxDrawContextTest {
protected:
    // The window goes to gui, which owns it from SetDesktop on; the raw pointer stays only for
    // lookups by name. It has no children until ParseEditGui has run.
    EditWindowTest() {
        gui.SetSourceFile("guis/edit.gui");
        desktop = new vxWindow(&gui);
        desktop->SetName("Desktop");
        gui.SetDesktop(desktop);
    }
    // The key table and the font come first: the tests send Ctrl through the table, and the parse
    // is handed dc, which Start initialises.
    void SetUp() override {
        vxKeyTable::Init();
        Start(10, 20);
        ParseEditGui();
    }
    // Overwrite mode is static, shared by every edit window, so a test that pressed Ins an odd
    // number of times would otherwise change the next one. This is kept apart from SetUp so that a
    // derived fixture can start with another font and still parse the same gui.
    void ParseEditGui() {
        vxEditWindow::SetOverwriteMode(true);
        wtest_edit_volume.SetString("5");
        wtest_edit_name.SetString("player");
        std::ifstream in(std::string(VX_TEST_DATA) + "/guis/edit.gui");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(ParseGuiText(gui, &dc, text.str(), "guis/edit.gui"));
    }
    void TearDown() override { vxKeyTable::Shutdown(); }
    // The cast is unchecked, so the name must belong to an edit window. An unknown name gives
    // null.
    vxEditWindow* E(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? static_cast<vxEditWindow*>(e->win) : nullptr;
    }
    // Command text left by an earlier event is cleared first, so the result belongs to this event
    // alone. It is returned as a copy, which later events can't change.
    static std::string Key(vxWindow* w, int key, bool down = true) {
        w->ClearCommandText();
        sysEvent_t ev = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        return w->HandleEvent(&ev, nullptr);
    }
    // The cast through unsigned char keeps bytes above 127 from turning negative. Backspace
    // travels this way too, as character 8, while Del and the arrows go through Key.
    static void Type(vxWindow* w, const char* chars) {
        for (const char* c = chars; *c; c++) {
            sysEvent_t ev = {SYSEV_CHAR, static_cast<unsigned char>(*c), 0, 0, nullptr};
            w->HandleEvent(&ev, nullptr);
        }
    }
    // The cursor is handed on as given, even when it lies outside the text; the table of edits
    // past the text depends on that.
    static void SetText(vxEditWindow* w, const char* text, int cursor) {
        w->text = text;
        w->SetCursorIndex(cursor);
    }

    vxUserInterfaceLocal gui;
    vxWindow* desktop;  // owned by gui
};

// The fixture starts in overwrite mode, so 'x' at index 2 replaces 'c' and the cursor steps to 3.
// After Ins the same keystroke pushes 'c' to the right instead.
TEST_F(EditWindowTest, OverwriteThenInsertAfterIns) {
    vxEditWindow* w = E("Line");
    ASSERT_NE(w, nullptr);
    SetText(w, "abcd", 2);
    Type(w, "x");
    EXPECT_STREQ(w->text.c_str(), "abxd");
    EXPECT_STREQ(gui.GetStateString("lineText"), "abxd");  // the bound key follows
    EXPECT_EQ(w->CursorIndex(), 3);
    Key(w, K_INS);
    SetText(w, "abcd", 2);
    Type(w, "x");
    EXPECT_STREQ(w->text.c_str(), "abxcd");
}

// Characters 8 and 127 both remove the character before the cursor, so "abc" at 2 becomes "ac"
// with the cursor at 1. K_DEL removes the one under the cursor and leaves the cursor where it is.
// A cursor of -7 acts as 0, where overwriting turns "abc" into "zbc".
TEST_F(EditWindowTest, BackspaceDeleteAndEditsPastTheText) {
    vxEditWindow* w = E("Line");
    struct {
        const char* text;
        int cursor;
        int key;  // a character code, or a key when above 255
        const char* result;
        int resultCursor;
    } const cases[] = {
        {"abc", 0, 8, "abc", 0},
        {"abc", 3, 8, "ab", 2},
        {"abc", 2, 127, "ac", 1},
        {"abc", 1, 256 + K_DEL, "ac", 1},
        {"abc", 3, 256 + K_DEL, "abc", 3},
        // A line move can leave the cursor past the text; the edit happens at its end.
        {"", 50, 8, "", 0},
        {"abc", 50, 8, "ab", 2},
        {"abc", 50, 'z', "abcz", 4},
        {"abc", -7, 'z', "zbc", 1},
        {"", 9, 256 + K_DEL, "", 0},
    };
    for (const auto& c : cases) {
        SetText(w, c.text, c.cursor);
        // Key numbers and character codes share one column, so keys are stored with 256 added,
        // which is taken off again here.
        if (c.key > 255) {
            Key(w, c.key - 256);
        } else {
            const char chars[2] = {static_cast<char>(c.key), 0};
            Type(w, chars);
        }
        EXPECT_STREQ(w->text.c_str(), c.result) << c.text << " " << c.cursor << " " << c.key;
        EXPECT_EQ(w->CursorIndex(), c.resultCursor) << c.text << " " << c.cursor << " " << c.key;
    }
}

// The words start at 0, 4 and 8 and the text ends at 13. Ctrl is read from the key table, not from
// the event, so it stays held until it is released, and only then does an arrow move by one
// character.
TEST_F(EditWindowTest, ControlArrowsMoveByWords) {
    vxEditWindow* w = E("Line");
    SetText(w, "one two three", 0);
    vxKeyTable::Key_Event(K_CTRL, true);
    Key(w, K_RIGHTARROW);
    EXPECT_EQ(w->CursorIndex(), 4);
    w->SetCursorIndex(8);
    Key(w, K_LEFTARROW);
    EXPECT_EQ(w->CursorIndex(), 4);
    Key(w, K_END);
    EXPECT_EQ(w->CursorIndex(), 13);
    Key(w, K_HOME);
    EXPECT_EQ(w->CursorIndex(), 0);
    vxKeyTable::Key_Event(K_CTRL, false);
    Key(w, K_RIGHTARROW);
    EXPECT_EQ(w->CursorIndex(), 1);
}

TEST_F(EditWindowTest, LimitsAndFilters) {
    EXPECT_EQ(E("Line")->MaxChars(), 128);
    EXPECT_EQ(E("Limited")->MaxChars(), 10);
    vxEditWindow* limited = E("Limited");
    Key(limited, K_INS);  // insert mode: the limit refuses the eleventh character
    Type(limited, "abcdefghijkl");
    EXPECT_STREQ(limited->text.c_str(), "abcdefghij");
    // A second Ins restores overwrite mode for the widgets below, since the mode is shared.
    Key(limited, K_INS);

    vxEditWindow* one = E("One");
    // In overwrite mode each character takes the place of the one before and the cursor stays at
    // 0, so only the last one typed is left.
    Type(one, "abc");
    EXPECT_STREQ(one->text.c_str(), "c");
    EXPECT_EQ(one->CursorIndex(), 0);

    vxEditWindow* digits = E("Digits");
    // Digits and the point pass; '-' and 'e' are dropped without stopping the characters after
    // them.
    Type(digits, "1-.e5");
    EXPECT_STREQ(digits->text.c_str(), "1.5");
}

// A cursor index of -1 means that there is no cursor. Ins must not switch the shared mode from
// here either, or a viewer would change how the other fields type.
TEST_F(EditWindowTest, ReadOnlyKeepsNoCursorButScrollsAndEnters) {
    vxEditWindow* w = E("Viewer");
    gui.Activate(true, 0);
    w->Draw(0, 0, 0);
    const std::string before = w->text.c_str();
    const int keys[] = {K_RIGHTARROW, K_LEFTARROW, K_HOME, K_END, K_DEL, K_INS, K_DOWNARROW, K_UPARROW};
    for (int key : keys) {
        Key(w, key);
        EXPECT_EQ(w->CursorIndex(), -1) << key;
    }
    Type(w, "xy\b");
    EXPECT_EQ(w->text.c_str(), before);
    EXPECT_TRUE(vxEditWindow::OverwriteMode());
    EXPECT_EQ(Key(w, K_ENTER), "viewed");
    ASSERT_NE(w->ScrollBar(), nullptr);
    vxKeyTable::Key_Event(K_CTRL, true);
    // The starting value is read after the key loop, because those keys may already have scrolled;
    // the checks are relative, one unit down and one back.
    const float value = w->ScrollBar()->GetValue();
    Key(w, K_DOWNARROW);
    EXPECT_EQ(w->ScrollBar()->GetValue(), value + 1.0f);
    Key(w, K_UPARROW);
    EXPECT_EQ(w->ScrollBar()->GetValue(), value);
}

TEST_F(EditWindowTest, EnterEscapeAndReleases) {
    vxEditWindow* w = E("Line");
    EXPECT_EQ(Key(w, K_ENTER), "enter");
    EXPECT_EQ(Key(w, K_ESCAPE), "esc");
    EXPECT_EQ(Key(w, 'q', false), "");
    sysEvent_t ev = {SYSEV_CHAR, Sys_GetConsoleKey(false), 0, 0, nullptr};
    // With the cursor inside the text, a console key taken as input would replace 'b', so
    // unchanged text shows that it was swallowed.
    SetText(w, "abc", 1);
    EXPECT_STREQ(w->HandleEvent(&ev, nullptr), "");
    EXPECT_STREQ(w->text.c_str(), "abc");
}

TEST_F(EditWindowTest, ConsoleVariableMirror) {
    // Live: every edit writes, capped at cvarMax; the next draw reads the cap back.
    vxEditWindow* volume = E("Volume");
    SetText(volume, "", 0);
    Type(volume, "25");
    EXPECT_STREQ(wtest_edit_volume.GetString(), "10");
    volume->Draw(0, 0, 0);
    EXPECT_STREQ(volume->text.c_str(), "10");

    // Grouped: only the named events of its group move the value, compared with case.
    vxEditWindow* name = E("Name");
    SetText(name, "", 0);
    Type(name, "bob");
    EXPECT_STREQ(wtest_edit_name.GetString(), "player");
    // Neither the group in the wrong case nor the bare event without a group may write the value.
    gui.HandleNamedEvent("cvar write player");
    gui.HandleNamedEvent("cvar write");
    EXPECT_STREQ(wtest_edit_name.GetString(), "player");
    gui.HandleNamedEvent("cvar write Player");
    EXPECT_STREQ(wtest_edit_name.GetString(), "bob");
    wtest_edit_name.SetString("alice");
    gui.HandleNamedEvent("cvar read Player");
    EXPECT_STREQ(name->text.c_str(), "alice");

    EXPECT_TRUE(testCommon.warnings.size() > 0);
    // These warnings come from the parse in SetUp; the base fixture resets the log in its
    // constructor, before that. One message has to name both the variable and the gui file.
    bool warned = false;
    for (const std::string& s : testCommon.warnings) {
        warned |= s.find("references undefined cvar 'wtest_edit_nosuchvar'") != std::string::npos &&
                  s.find("guis/edit.gui") != std::string::npos;
    }
    EXPECT_TRUE(warned);
}

TEST_F(EditWindowTest, PasswordShowsStars) {
    vxEditWindow* w = E("Secret");
    SetText(w, "hunter", 6);
    w->SetFlags(WIN_FOCUS);
    rs.quads.clear();
    w->Draw(0, 0, 0);
    int stars = 0;
    int letters = 0;
    for (const vxRecordedQuad& q : rs.quads) {
        const int c = vxFixedFont::CharOf(q.material);
        // A cursor drawn as '_' or '|' counts as neither star nor letter, so focus doesn't disturb
        // the totals.
        stars += c == '*';
        letters += c >= 'a' && c <= 'z';
    }
    EXPECT_EQ(stars, 6);
    EXPECT_EQ(letters, 0);
}

TEST_F(EditWindowTest, LongTextsNeverLeaveTheBuffer) {
    vxEditWindow* notes = E("Notes");  // maxchars above the buffer
    const std::string full(vxEditWindow::MAX_EDIT_CHARS, 'a');
    Key(notes, K_INS);
    SetText(notes, full.c_str(), vxEditWindow::MAX_EDIT_CHARS);
    Type(notes, "b");
    EXPECT_EQ(notes->text.Length(), vxEditWindow::MAX_EDIT_CHARS);
    Key(notes, K_INS);
    Type(notes, "b");  // overwrite at the end would grow past the buffer
    EXPECT_EQ(notes->text.Length(), vxEditWindow::MAX_EDIT_CHARS);

    // A longer text from the state is shown and moved through but not cut by typing.
    const std::string huge(5000, 'q');
    gui.SetStateString("lineText", huge.c_str());
    vxEditWindow* line = E("Line");
    // Index 4999 is the last character, so the typed 'x' and Del both have something under the
    // cursor that they must leave alone.
    line->SetCursorIndex(4999);
    Type(line, "x\b");
    Key(line, K_DEL);
    EXPECT_EQ(std::string(gui.GetStateString("lineText")), huge);
}

// A negative count, or one that overflows int, would cut the text before the buffer's start.
TEST_F(EditWindowTest, CountsOutsideTheBufferAreClamped) {
    bool warned = false;
    for (const std::string& warning : testCommon.warnings) {
        warned = warned || warning.find("maxchars -5 is negative") != std::string::npos;
    }
    EXPECT_TRUE(warned);
    for (const char* name : {"Negative", "Overflowing"}) {
        SCOPED_TRACE(name);
        vxEditWindow* w = E(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->MaxChars(), 10);
        // Ins is pressed once per pass and the mode is shared, so "Negative" is typed in insert
        // mode and "Overflowing" in overwrite mode. Both must stop at ten characters.
        Key(w, K_INS);
        Type(w, "abcdefghijkl");
        EXPECT_STREQ(w->text.c_str(), "abcdefghij");
    }
    EXPECT_EQ(E("Notes")->MaxChars(), vxEditWindow::MAX_EDIT_CHARS);
}

// A mod's font read by the renderer's own reader: the 'W' of every size claims an advance near
// INT_MAX and the 12-point file a glyph scale of 1e30. The widget's scroll arithmetic multiplies
// the widest advance; the sizes are clamped where the font is read, so that stays in range.
class EditWindowModFontTest : public EditWindowTest {
protected:
    // The base SetUp is not called, as its Start(10, 20) would install the fixed-width font over
    // the source set here. Start(0) leaves rs.fontSource alone.
    void SetUp() override {
        vxKeyTable::Init();
        for (int size : {12, 24, 48}) {
            // The other two files get ordinary scales: 48 / 24 = 2 and 48 / 48 = 1.
            vxFontBytes file = ClassicFont(size, size == 12 ? 1e30f : 48.0f / static_cast<float>(size));
            const size_t xSkip = 'W' * FONT_GLYPH_RECORD_SIZE + 16;
            for (int i = 0; i < 4; i++) {
                // Writes 0x7fffffff lowest byte first: ff, ff, ff, 7f.
                file[xSkip + i] = static_cast<uint8_t>(0x7fffffffu >> (8 * i));
            }
            files.Add("fonts/english/fontImage_" + std::to_string(size) + ".dat", file);
        }
        rs.fontSource = [](const char* name, fontInfoEx_t& font) { return tr.RegisterFont(name, font); };
        Start(0);
        ParseEditGui();
    }
    vxMemoryFileSystem files;
    // Declared after files and therefore destroyed before it, so the guard never outlives the
    // object it points to.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
};

TEST_F(EditWindowModFontTest, HugeGlyphSizesAreClampedWhereTheFontIsRead) {
    for (int size : {12, 24, 48}) {
        EXPECT_TRUE(UiTest_Warned("RegisterFont: 'fonts/english/fontImage_" + std::to_string(size) +
                                  ".dat' has 1 glyphs with sizes beyond 4096 pixels; they are clamped."))
            << size;
    }
    EXPECT_TRUE(UiTest_Warned("RegisterFont: 'fonts/english/fontImage_12.dat' has a glyph scale of 1e+30; 4 is used."));
    // The 48-point size draws at its own scale.
    EXPECT_EQ(dc.TextWidth("WW", 1.0f, 0), 2 * FONT_MAX_GLYPH_METRIC);
    EXPECT_EQ(dc.MaxCharWidth(1.0f), FONT_MAX_GLYPH_METRIC);

    vxEditWindow* w = E("Line");
    w->SetFlags(WIN_FOCUS);
    SetText(w, "WWWWWWWW", 8);
    Type(w, "W");
    // A draw follows each key so that the scroll position is worked out with the widest advance at
    // both ends of the text.
    for (int key : {K_HOME, K_END, K_LEFTARROW, K_HOME}) {
        Key(w, key);
        w->Draw(0, 0, 0);
    }
    EXPECT_EQ(w->CursorIndex(), 0);
    EXPECT_STREQ(w->text.c_str(), "WWWWWWWWW");
}

TEST_F(EditWindowTest, RandomKeysAndLineMovesStayInside) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 rng(44);
    const int keys[] = {K_LEFTARROW, K_RIGHTARROW, K_UPARROW, K_DOWNARROW, K_HOME, K_END, K_DEL, K_INS, K_CTRL};
    const char* names[] = {"Notes", "Line", "One", "Viewer", "Secret"};
    for (const char* name : names) {
        vxEditWindow* w = E(name);
        w->SetFlags(WIN_FOCUS);
        for (int step = 0; step < 3000; step++) {
            // Of twenty picks, 0 to 8 index the nine keys, 9 to 11 are backspace, 12 draws, 13 is
            // a space, 14 a carriage return and 15 to 19 a random letter. A change to the key list
            // has to move these limits too.
            const int pick = static_cast<int>(rng() % 20);
            if (pick < 9) {
                const int key = keys[pick];
                if (key == K_CTRL) {
                    // Ctrl is toggled rather than tapped, so it stays down over many steps and
                    // carries over to the next widget.
                    vxKeyTable::Key_Event(K_CTRL, !vxKeyTable::IsDown(K_CTRL));
                } else {
                    Key(w, key);
                }
            } else if (pick < 12) {
                Type(w, "\b");
            } else if (pick < 13) {
                w->Draw(step, 0, 0);
            } else {
                const char chars[2] = {static_cast<char>(pick == 13 ? ' ' : pick == 14 ? '\r' : 'a' + rng() % 26), 0};
                Type(w, chars);
            }
            ASSERT_LE(w->text.Length(), vxEditWindow::MAX_EDIT_CHARS) << name;
        }
        // The cursor is checked only after a draw, since a line move may leave it past the text in
        // between. Just the upper bound is tested, because the read-only viewer reports -1.
        w->Draw(0, 0, 0);
        EXPECT_LE(w->CursorIndex(), w->text.Length()) << name;
    }
}

}  // namespace
