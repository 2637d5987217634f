// Registers: copying between variables and the register file, name reuse, the kind guard and
// the save records with their checks.
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/LangDict.h"
#include "framework/files/File.h"
#include "tests/ui/UiTestSupport.h"

namespace {

// Exercises the registers that carry script expressions into window variables, and their records
// in a save file. A test parses expression text into a window's register list, runs
// UpdateRegisters and then reads the variable. The save tests write the list into a memory buffer
// and read it back into a list that was already parsed, since a record is checked against the
// registers present. Warnings and fatal errors reach the test through the replaced common object.
class RegExpTest : public vxGuiTest {
protected:
    // The kind is passed separately from the variable, so a test can pair them wrongly on purpose.
    // The parser lives just for this call, so the expression has to be compiled here.
    void Add(vxWindow* win, const char* name, int kind, const char* text, vxWinVar* var) {
        vxParser src(text, static_cast<int>(strlen(text)), "guis/test.gui", GUI_PARSER_FLAGS);
        win->GetRegisterList().AddRegister(name, kind, &src, win, var);
    }
};

TEST_F(RegExpTest, NameKeyWeighsLoweredBytesByPosition) {
    EXPECT_EQ(vxRegisterList::NameKey(""), 0);
    // Weights start at 119 and grow by one per character: 97 * 119 + 98 * 120 = 23303.
    EXPECT_EQ(vxRegisterList::NameKey("Ab"), 'a' * 119 + 'b' * 120);
    EXPECT_EQ(vxRegisterList::NameKey("RECT"), vxRegisterList::NameKey("rect"));
}

TEST_F(RegExpTest, ExpressionsDriveTheVariableThroughTheRegisters) {
    vxWindow win(&gui);
    Add(&win, "rect", RK_RECT, "1 + 1, 10 * 2, 300, time", &win.rect);
    // Set after parsing and still seen in the height, so "time" is read at each update and not
    // when the text is parsed.
    gui.SetTime(40);
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(win.rect.Value().x, 2.0f);
    EXPECT_EQ(win.rect.Value().y, 20.0f);
    EXPECT_EQ(win.rect.Value().w, 300.0f);
    EXPECT_EQ(win.rect.Value().h, 40.0f);
    ASSERT_EQ(win.GetRegisterList().Num(), 1);
    EXPECT_EQ(win.GetRegisterList().FindRegister("RECT"), win.GetRegisterList()[0]);
}

TEST_F(RegExpTest, ConversionsBackIntoTheVariable) {
    vxWindow win(&gui);
    vxWinInt* count = new vxWinInt();
    vxWinBool* shown = new vxWinBool();
    win.AddDefinedVariable(count);
    win.AddDefinedVariable(shown);
    // Cut toward zero, so -2.7 becomes -2 and not -3.
    Add(&win, "count", RK_INT, "-2.7", count);
    // Any nonzero value is true. Going through an int first would turn 0.5 into 0.
    Add(&win, "shown", RK_BOOL, "0.5", shown);
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(static_cast<int>(*count), -2);
    EXPECT_TRUE(*shown);

    // Out of range saturates rather than wrapping.
    Add(&win, "count", RK_INT, "1e20", count);
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(static_cast<int>(*count), 2147483647);
}

TEST_F(RegExpTest, BoundOrScriptSetVariablesKeepTheirValue) {
    gui.GetStateDict()->Set("box", "5 6 7 8");
    vxWindow win(&gui);
    // Binds the rectangle to a state key. The register still works out 1, 2, 3, 4, but neither the
    // variable nor the state may take those values.
    win.rect.Init("gui::box", &win);
    Add(&win, "rect", RK_RECT, "1, 2, 3, 4", &win.rect);
    // With eval off the value set by hand wins, and the register's result of 2 is not written.
    win.textScale.SetEval(false);
    win.textScale = 0.5f;
    Add(&win, "textscale", RK_FLOAT, "2", &win.textScale);
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(win.rect.Value().x, 5.0f);
    EXPECT_EQ(static_cast<float>(win.textScale), 0.5f);
    EXPECT_EQ(std::string(gui.GetStateDict()->GetString("box")), "5 6 7 8");
}

TEST_F(RegExpTest, ReusedNameReplacesTheRegisterNumbers) {
    vxWindow win(&gui);
    Add(&win, "forecolor", RK_VEC4, "1, 1, 1, 1", &win.foreColor);
    // Differs from the first name only in case, so it must find that register. Its four numbers
    // then point at the new expressions, and the white from the first line is gone.
    Add(&win, "foreColor", RK_VEC4, "0.25, 0.5, 0.75, 1", &win.foreColor);
    ASSERT_EQ(win.GetRegisterList().Num(), 1);
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(win.foreColor.Value(), vxVec4(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(RegExpTest, ReuseForAVariableOfAnotherKindIsRefused) {
    vxWindow win(&gui);
    Add(&win, "rect", RK_RECT, "0, 0, 9, 9", &win.rect);
    // A second variable with the name of the built-in rectangle, so the name leads to a register
    // that writes four floats.
    vxWinFloat* f = new vxWinFloat();
    f->SetName("rect");
    win.AddDefinedVariable(f);
    // Writing four floats into a float variable would run past it.
    Add(&win, "rect", RK_FLOAT, "1", f);
    EXPECT_TRUE(WarnedWith("register 'rect'")) << "the reuse must be reported";
    EXPECT_TRUE(WarnedWith("guis/test.gui"));
    vxRegister* reg = win.GetRegisterList().FindRegister("rect");
    ASSERT_NE(reg, nullptr);
    // A refused reuse leaves the register whole. Changing the kind or the variable alone would
    // leave a pair that does not fit.
    EXPECT_EQ(reg->kind, RK_RECT);
    EXPECT_EQ(reg->var, &win.rect);
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(win.rect.Value().w, 9.0f);
    EXPECT_EQ(static_cast<float>(*f), 0.0f);
}

TEST_F(RegExpTest, StringRegistersAreOffAndMissingTokensLeaveTheValue) {
    vxWindow win(&gui);
    Add(&win, "text", RK_STRING, "\"Hello\"", &win.text);
    // No update has run: a string is stored while it is parsed. The register stays off because
    // text has no numbers to copy.
    EXPECT_STREQ(win.text.c_str(), "Hello");
    EXPECT_FALSE(win.GetRegisterList()[0]->enabled);
    // The source has no token at all, so the earlier text must survive.
    Add(&win, "text", RK_STRING, "", &win.text);
    EXPECT_STREQ(win.text.c_str(), "Hello");
}

// The recording common object with a language dictionary.
class vxLangCommon : public vxTestCommon {
public:
    vxLangDict dict;
    vxLangDict* GetLanguageDict() override { return &dict; }
};

TEST_F(RegExpTest, NewTextRegisterLocalisesOnlyTheFirstTime) {
    vxLangCommon lang;
    lang.dict.AddKeyVal("#str_04200", "Start the game");
    // Declared after the object it installs, so it is destroyed first and the global does not keep
    // pointing at a dead object.
    vxScopedGlobal<vxCommon> commonGuard(common, &lang);
    vxWindow win(&gui);
    Add(&win, "text", RK_STRING, "\"#str_04200\"", &win.text);
    EXPECT_STREQ(win.text.c_str(), "Start the game");
    // The name now exists, so the reuse path stores the text as written and the id is not looked
    // up.
    Add(&win, "text", RK_STRING, "\"#str_04200\"", &win.text);
    EXPECT_STREQ(win.text.c_str(), "#str_04200");
}

// A list of entries (a choice window's "choices") is localised entry by entry: as one id the
// whole text is unknown and stays as written.
TEST_F(RegExpTest, AListOfStringIdsIsLocalisedEntryByEntry) {
    vxLangCommon lang;
    lang.dict.AddKeyVal("#str_04200", "Start the game");
    lang.dict.AddKeyVal("#str_04201", "Quit");
    vxScopedGlobal<vxCommon> commonGuard(common, &lang);
    vxWindow win(&gui);
    Add(&win, "choices", RK_STRING, "\"#str_04200; #str_04201 ;plain;#str_09999\"", &win.text);
    // The spaces around the second id are kept. Plain text and an id the dictionary lacks pass
    // through unchanged.
    EXPECT_STREQ(win.text.c_str(), "Start the game; Quit ;plain;#str_09999");
}

TEST_F(RegExpTest, BadKindEndsTheProgram) {
    vxWindow win(&gui);
    vxRegister reg("text", RK_STRING);
    // Parsed string registers are off, so the flag is set by hand to reach the check on the kind.
    reg.enabled = true;
    reg.var = &win.text;
    float regs[4] = {};
    EXPECT_THROW(reg.SetToRegs(regs), vxTestError);
    EXPECT_THROW(reg.GetFromRegs(regs), vxTestError);
}

// ---- save records ----

std::vector<char> SaveList(vxRegisterList& list) {
    // A fixed capacity that the whole record has to fit in. The buffer is then cut to the bytes
    // written, so comparisons do not include unused space.
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    list.WriteToSaveGame(&out);
    buffer.resize(out.Tell());
    return buffer;
}

bool RestoreList(vxRegisterList& list, const std::vector<char>& bytes) {
    vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
    return list.ReadFromSaveGame(&in, "guis/test.gui");
}

// The type is named at the call because it fixes the width: a kind written as short takes 2 bytes,
// whatever the size of its constant.
template <class T>
void Put(std::vector<char>& out, T value) {
    AppendLittleEndian(out, value);
}

TEST_F(RegExpTest, RecordBytesInLittleEndian) {
    vxWindow win(&gui);
    Add(&win, "textscale", RK_FLOAT, "0.5", &win.textScale);
    std::vector<char> expected;
    Put<int>(expected, 1);   // count
    Put<char>(expected, 1);  // enabled
    Put<short>(expected, RK_FLOAT);
    Put<int>(expected, 1);  // components
    // All four register numbers are stored even when the register has one component.
    for (unsigned short index : {1, 0, 0, 0}) {
        Put<unsigned short>(expected, index);
    }
    // The length of "textscale". The characters follow without a terminating zero.
    Put<int>(expected, 9);
    for (char c : std::string("textscale")) {
        expected.push_back(c);
    }
    Put<char>(expected, 1);  // the variable's eval
    // The variable's current value, not the expression's 0.5, because no update has run yet. The
    // whole record comes to 37 bytes.
    Put<float>(expected, 0.35f);
    EXPECT_EQ(SaveList(win.GetRegisterList()), expected);
}

TEST_F(RegExpTest, RoundTripIntoAFreshlyParsedWindow) {
    // Both windows must be built from the same definitions in the same order, since records are
    // matched to parsed registers.
    auto build = [this](vxWindow& w) {
        Add(&w, "rect", RK_RECT, "1, 2, 3, 4", &w.rect);
        Add(&w, "forecolor", RK_VEC4, "1, 0, 0, 1", &w.foreColor);
        Add(&w, "textscale", RK_FLOAT, "time", &w.textScale);
    };
    vxWindow first(&gui);
    build(first);
    // Changed after parsing, so a restore that did nothing would be caught: the second window
    // starts with this register on and with other values.
    first.GetRegisterList()[1]->enabled = false;
    first.rect = vxRectangle(9.0f, 8.0f, 7.0f, 6.0f);
    first.textScale = 0.75f;
    std::vector<char> saved = SaveList(first.GetRegisterList());

    vxWindow second(&gui);
    build(second);
    ASSERT_TRUE(RestoreList(second.GetRegisterList(), saved));
    EXPECT_FALSE(second.GetRegisterList()[1]->enabled);
    EXPECT_TRUE(second.GetRegisterList()[0]->enabled);
    EXPECT_EQ(second.rect.Value().x, 9.0f);
    EXPECT_EQ(static_cast<float>(second.textScale), 0.75f);
    for (int i = 0; i < 3; i++) {
        // The numbers point into the window's parsed expressions. If they differed, a restored
        // register would read some other result.
        EXPECT_EQ(0, memcmp(first.GetRegisterList()[i]->registerIndex, second.GetRegisterList()[i]->registerIndex,
                            sizeof(first.GetRegisterList()[i]->registerIndex)));
    }
}

TEST_F(RegExpTest, DamagedRecordsAreRefusedNamingTheGui) {
    vxWindow win(&gui);
    Add(&win, "textscale", RK_FLOAT, "0.5", &win.textScale);
    // One valid record that each case copies and damages in a single field, so the refusal can be
    // put down to that field.
    std::vector<char> good = SaveList(win.GetRegisterList());
    // Offsets in the record of one register: count 0, enabled 4, kind 5, components 7,
    // numbers 11, name length 19.
    struct Case {
        const char* what;
        int offset;
        int value;
        // The field's width in bytes, which picks the matching writer below. Both write
        // little-endian, as the record does.
        int size;
    } cases[] = {
        {"count above the parsed registers", 0, 2, 4},
        {"negative count", 0, -1, 4},
        {"bad kind", 5, 9, 2},
        {"kind of another variable", 5, RK_VEC4, 2},
        {"register number 4096", 11, 4096, 2},
        {"negative name length", 19, -3, 4},
        {"name length past the end", 19, 1 << 20, 4},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes = good;
        if (c.size == 2) {
            WriteLittleUInt16(&bytes[c.offset], static_cast<uint16_t>(c.value));
        } else {
            WriteLittleUInt32(&bytes[c.offset], static_cast<uint32_t>(c.value));
        }
        // Removes the previous case's warning, which would otherwise satisfy the check for this
        // one.
        testCommon.Reset();
        EXPECT_FALSE(RestoreList(win.GetRegisterList(), bytes)) << c.what;
        EXPECT_TRUE(WarnedWith("gui 'guis/test.gui'")) << c.what;
        // The same window is used for every case, so a refused record must leave the kind and name
        // as they were parsed.
        EXPECT_EQ(win.GetRegisterList()[0]->kind, RK_FLOAT) << c.what;
        EXPECT_EQ(win.GetRegisterList()[0]->name, "textscale") << c.what;
    }
    // A string register saved as running would end the program at the next evaluation.
    vxWindow texts(&gui);
    Add(&texts, "text", RK_STRING, "\"a\"", &texts.text);
    std::vector<char> text = SaveList(texts.GetRegisterList());
    // Byte 4 follows the 4-byte count and is the enabled flag, saved as 0 for a string.
    text[4] = 1;
    EXPECT_FALSE(RestoreList(texts.GetRegisterList(), text));
    EXPECT_FALSE(texts.GetRegisterList()[0]->enabled);

    // Cuts into the closing float: the value starts at byte 33 and the data now ends after 34, so
    // one of its four bytes is left.
    std::vector<char> cut(good.begin(), good.end() - 3);
    EXPECT_FALSE(RestoreList(win.GetRegisterList(), cut));
}

}  // namespace
