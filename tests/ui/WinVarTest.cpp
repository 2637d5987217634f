// Window variables: binding through "gui::", the indirect key, the text forms of each kind,
// and the little-endian save records.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "tests/ui/UiTestSupport.h"

namespace {

// Gives window variables text, binds them to keys of the GUI's state and compares the value, the
// stored text or the saved bytes. Init binds a variable to the desktop, Update copies from the
// state to the variable, and Set writes the other way. Tests that bind local variables end with
// ClearContents on the desktop, which lists them and outlives them. Expected save records are
// built by hand with Bytes, then compared with Saved or fed to Restore.
class WinVarTest : public vxGuiTest {
protected:
    vxDict& State() { return *gui.GetStateDict(); }
    std::string StateOf(const char* key) { return State().GetString(key, "<missing>"); }
};

// The bytes a save record holds: little-endian on every host.
struct Bytes {
    std::vector<char> data;
    template <class T>
    Bytes& Add(T value) {
        // The type of the value decides how many bytes are added, so callers spell it out:
        // Add<char>(1) adds one byte and Add<int>(3) adds four.
        AppendLittleEndian(data, value);
        return *this;
    }
    Bytes& Text(const char* s) {
        // Adds neither a length nor a closing zero, so the caller puts the length in front.
        data.insert(data.end(), s, s + strlen(s));
        return *this;
    }
};

std::vector<char> Saved(const vxWinVar& var) {
    std::vector<char> buffer(256);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    var.WriteToSaveGame(&out);
    // Cuts the buffer to the bytes written, so it can be compared with a Bytes record as a whole.
    buffer.resize(out.Tell());
    return buffer;
}

bool Restore(vxWinVar& var, const std::vector<char>& bytes) {
    vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
    return var.ReadFromSaveGame(&in);
}

TEST_F(WinVarTest, BindingTakesTheGuiPrefixOnlyBeforeAKey) {
    State().Set("hud_health", "75");
    State().Set("health", "33");
    struct Case {
        const char* text;
        bool bound;
        const char* name;
        int value;
    } cases[] = {
        {"gui::hud_health", true, "hud_health", 75},
        {"gui::", false, nullptr, 0},         // five characters: a literal
        {"gui:Xhealth", true, "health", 33},  // the fifth character is not looked at
        {"12", false, nullptr, 12},
    };
    for (const Case& c : cases) {
        vxWinInt var;
        var.Init(c.text, desktop);
        EXPECT_EQ(var.GetDict() != nullptr, c.bound) << c.text;
        // Init reads the state at once, so 75 and 33 arrive without an Update. A literal is parsed
        // as the value: "gui::" holds no number and gives 0.
        EXPECT_EQ(static_cast<int>(var), c.value) << c.text;
        if (c.name) {
            EXPECT_STREQ(var.GetName(), c.name);
        }
    }
    desktop->ClearContents();
}

TEST_F(WinVarTest, BoundVariableJoinsTheWindowOnce) {
    vxWinFloat var;
    var.Init("gui::speed", desktop);
    var.Init("gui::speed", desktop);
    EXPECT_EQ(desktop->NumBoundVariables(), 1);
    desktop->ClearContents();
}

TEST_F(WinVarTest, IndirectKeyIsResolvedAtEveryAccess) {
    State().Set("current", "slot1");
    State().Set("slot1", "first");
    State().Set("slot2", "second");
    vxWinStr var;
    // The star makes "current" a pointer key, whose value names the key that is read and written.
    // With "slot1" in it the variable reads "first"; once it holds "slot2", the same variable
    // reads "second" and writes there.
    var.Init("gui::*current", desktop);
    EXPECT_STREQ(var.c_str(), "first");
    State().Set("current", "slot2");
    var.Update();
    EXPECT_STREQ(var.c_str(), "second");
    var.Set("written");
    EXPECT_EQ(StateOf("slot2"), "written");
    EXPECT_EQ(StateOf("slot1"), "first");
    // A missing pointer key leaves the value alone and writes nothing.
    State().Delete("current");
    var.Update();
    EXPECT_STREQ(var.c_str(), "written");
    var.Set("lost");
    // Only slot1 and slot2 remain, so the write made no new key and did not bring "current" back.
    EXPECT_EQ(State().GetNumKeyVals(), 2);
    desktop->ClearContents();
}

TEST_F(WinVarTest, UpdateOfADeletedKeyGivesTheDefault) {
    State().Set("title", "Hello");
    State().Set("flag", "1");
    vxWinStr title;
    vxWinBool flag;
    title.Init("gui::title", desktop);
    flag.Init("gui::flag", desktop);
    EXPECT_TRUE(flag);
    State().Delete("title");
    State().Delete("flag");
    // Unlike a missing pointer key, a deleted direct key resets the variable to an empty text or
    // false.
    title.Update();
    flag.Update();
    EXPECT_STREQ(title.c_str(), "");
    EXPECT_FALSE(flag);
    desktop->ClearContents();
}

TEST_F(WinVarTest, SetWritesTheKindsOwnText) {
    struct Case {
        vxWinVar* var;
        const char* text;
        const char* stored;
    };
    vxWinBool b1, b2;
    vxWinInt i1;
    vxWinFloat f1;
    vxWinVec4 v1, v2;
    vxWinRectangle r1;
    vxWinVec2 p1;
    Case cases[] = {
        {&b1, "true", "0"},  // not a number
        {&b2, "2", "1"},
        {&i1, "-42abc", "-42"},
        {&f1, "1", "1.000000"},
        {&v1, "1,0.5,0,1", "1 0.5 0 1"},
        {&v2, "1 0.5 0 1", "1 0.5 0 1"},
        {&r1, "10,20.25,300,40.5", "10 20.25 300 40.5"},
        {&p1, "1.5 2", "1.5 2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string key = "k" + std::to_string(n++);
        c.var->Init(("gui::" + key).c_str(), desktop);
        // Set parses the text and stores the kind's own form of it, so "-42abc" keeps only its
        // leading number and commas in vectors become blanks.
        c.var->Set(c.text);
        EXPECT_EQ(StateOf(key.c_str()), c.stored) << c.text;
        EXPECT_STREQ(c.var->c_str(), c.stored) << c.text;
    }
    desktop->ClearContents();
}

TEST_F(WinVarTest, VectorScansStopAtTheFirstBadField) {
    vxWinVec2 two;
    two.SetValue(vxVec2(7.0f, 8.0f));
    two.Set("3");
    EXPECT_EQ(two.Value(), vxVec2(3.0f, 8.0f));

    vxWinVec4 four;
    four.SetValue(vxVec4(5.0f, 6.0f, 7.0f, 8.0f));
    // Fields are overwritten from the left until one does not parse. The x stops the scan, so 7
    // and 8 stay and the 4 is not used.
    four.Set("1,2,x,4");
    EXPECT_EQ(four.Value(), vxVec4(1.0f, 2.0f, 7.0f, 8.0f));

    // The state reader takes blanks only: "1,0,0,1" reads as one number.
    State().Set("color", "1,0,0,1");
    vxWinVec4 color;
    color.Init("gui::color", desktop);
    // SetValue does not touch the state, or Update would read the nines back. None of them
    // survives: the fields that Update cannot read become 0.
    color.SetValue(vxVec4(9.0f, 9.0f, 9.0f, 9.0f));
    color.Update();
    EXPECT_EQ(color.Value(), vxVec4(1.0f, 0.0f, 0.0f, 0.0f));
    desktop->ClearContents();
}

TEST_F(WinVarTest, NumberSeenByExpressions) {
    vxWinBool b;
    vxWinStr s;
    vxWinInt i;
    vxWinFloat f;
    vxWinVec4 v;
    b.Set("1");
    s.Set("x");
    i.Set("9");
    f.Set("2.5");
    v.Set("4 3 2 1");
    // x() gives one float for any kind: the first component of a vector, and 1 or 0 for a string
    // with or without text.
    EXPECT_EQ(b.x(), 1.0f);
    EXPECT_EQ(s.x(), 1.0f);
    EXPECT_EQ(i.x(), 0.0f);  // an integer reads as 0 here
    EXPECT_EQ(f.x(), 2.5f);
    EXPECT_EQ(v.x(), 4.0f);
    s.Set("");
    EXPECT_EQ(s.x(), 0.0f);
}

TEST_F(WinVarTest, SizeCountsTheRecordNameAndHeapText) {
    vxWinStr s;
    EXPECT_EQ(s.Size(), 16);
    s.SetName("abcd");
    // The name's length is added to the base size, 16 + 4 here and 16 + 2 for the vector below.
    EXPECT_EQ(s.Size(), 20);
    s.Set("a text long enough to leave the inline buffer");
    EXPECT_GT(s.Size(), 20 + 20);
    vxWinVec4 v;
    v.SetName("xy");
    EXPECT_EQ(v.Size(), 18);
}

TEST_F(WinVarTest, BackgroundResolvesItsMaterialSlot) {
    // A made-up address that is compared but not read, so a Set that leaves the slot alone cannot
    // pass.
    const vxMaterial* slot = reinterpret_cast<const vxMaterial*>(&decls);
    vxWinBackground bg;
    bg.SetMaterialPtr(&slot);
    bg.Set("guis/assets/frame");
    EXPECT_EQ(slot, decls.FindMaterial("guis/assets/frame", true));
    EXPECT_STREQ(bg.c_str(), "guis/assets/frame");
    bg.Set("");
    EXPECT_EQ(slot, nullptr);
}

TEST_F(WinVarTest, SaveRecordsHoldLittleEndianBytes) {
    vxWinBool b;
    b.Set("1");
    vxWinInt i;
    i.Set("-2");
    vxWinFloat f;
    f.Set("1.5");
    // Makes one record start with 0, which shows that the leading byte is the eval flag and not a
    // constant.
    f.SetEval(false);
    vxWinRectangle r;
    r.Set("1 2 3 4");
    vxWinVec2 p;
    p.Set("5 6");
    vxWinVec4 v;
    v.Set("7 8 9 10");
    vxWinStr s;
    s.Set("abc");
    vxWinStr empty;
    vxWinBackground bg;
    bg.Set("m");

    EXPECT_EQ(Saved(b), Bytes().Add<char>(1).Add<char>(1).data);
    EXPECT_EQ(Saved(i), Bytes().Add<char>(1).Add<int>(-2).data);
    EXPECT_EQ(Saved(f), Bytes().Add<char>(0).Add<float>(1.5f).data);
    EXPECT_EQ(Saved(r), Bytes().Add<char>(1).Add(1.0f).Add(2.0f).Add(3.0f).Add(4.0f).data);
    EXPECT_EQ(Saved(p), Bytes().Add<char>(1).Add(5.0f).Add(6.0f).data);
    EXPECT_EQ(Saved(v), Bytes().Add<char>(1).Add(7.0f).Add(8.0f).Add(9.0f).Add(10.0f).data);
    // Flag, four-byte length, then the characters without a closing zero: 8 bytes for "abc".
    EXPECT_EQ(Saved(s), Bytes().Add<char>(1).Add<int>(3).Text("abc").data);
    EXPECT_EQ(Saved(empty), Bytes().Add<char>(1).Add<int>(0).data);
    EXPECT_EQ(Saved(bg), Bytes().Add<char>(1).Add<int>(1).Text("m").data);

    vxWinRectangle r2;
    ASSERT_TRUE(Restore(r2, Saved(r)));
    EXPECT_EQ(r2.Value().h, 4.0f);
    vxWinFloat f2;
    ASSERT_TRUE(Restore(f2, Saved(f)));
    EXPECT_FALSE(f2.GetEval());
    EXPECT_EQ(static_cast<float>(f2), 1.5f);
}

TEST_F(WinVarTest, TextRecordsRestoreEmptyAndRefuseDamage) {
    // A saved empty text restores empty, not the text the definition gave.
    vxWinStr s;
    s.Set("from the definition");
    ASSERT_TRUE(Restore(s, Bytes().Add<char>(1).Add<int>(0).data));
    EXPECT_STREQ(s.c_str(), "");
    s.Set("again");
    // A negative length counts as an empty text and not as damage.
    ASSERT_TRUE(Restore(s, Bytes().Add<char>(1).Add<int>(-5).data));
    EXPECT_STREQ(s.c_str(), "");

    // A refused record must leave the old text in place. The second one holds only two of the
    // length's four bytes.
    struct Case {
        const char* what;
        std::vector<char> bytes;
    } bad[] = {
        {"length past the end", Bytes().Add<char>(1).Add<int>(1000000).Text("abc").data},
        {"cut in the length", Bytes().Add<char>(1).Add<short>(3).data},
        {"nothing at all", {}},
    };
    for (const Case& c : bad) {
        vxWinStr t;
        t.Set("kept");
        EXPECT_FALSE(Restore(t, c.bytes)) << c.what;
        EXPECT_STREQ(t.c_str(), "kept") << c.what;
    }
    vxWinVec4 v;
    v.Set("1 2 3 4");
    // The first float is complete and the other three are missing. Nothing may be taken over, so x
    // does not become 9.
    EXPECT_FALSE(Restore(v, Bytes().Add<char>(1).Add(9.0f).data));
    EXPECT_EQ(v.Value(), vxVec4(1.0f, 2.0f, 3.0f, 4.0f));
}

// A stream that cannot tell its length, as some file kinds cannot.
class vxStreamOnly : public vxFile {
public:
    explicit vxStreamOnly(const std::vector<char>& b) : bytes(b) {}
    int Read(void* buffer, int len) override {
        // Near the end a read returns only what is left, and 0 once the data has run out.
        int n = std::min(len, static_cast<int>(bytes.size()) - pos);
        memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        return n;
    }
    std::vector<char> bytes;
    int pos = 0;
};

TEST_F(WinVarTest, TextsRestoreFromAStreamWithoutALength) {
    vxWinStr s;
    vxStreamOnly good(Bytes().Add<char>(1).Add<int>(3).Text("abc").data);
    ASSERT_TRUE(s.ReadFromSaveGame(&good));
    EXPECT_STREQ(s.c_str(), "abc");
    // Claims about a gigabyte with three bytes behind it. With no stream length to check against,
    // the reader has to notice that the data runs out.
    vxStreamOnly huge(Bytes().Add<char>(1).Add<int>(1 << 30).Text("abc").data);
    EXPECT_FALSE(s.ReadFromSaveGame(&huge));
    EXPECT_STREQ(s.c_str(), "abc");
}

TEST_F(WinVarTest, ListBindsEachMemberToTheKeyItsValueNames) {
    State().Set("volume", "0.75");
    State().Set("muted", "1");
    // The choice window holds key names as values and binds them all at once.
    vxWinStr volumeKey, mutedKey;
    volumeKey.Set("volume");
    mutedKey.Set("muted");
    vxWinVarList list;
    list.Append(&volumeKey);
    list.Append(&mutedKey);
    // The key names must be in the members by now, because their texts are taken as keys and then
    // replaced by the values found there.
    list.SetGuiInfo(gui.GetStateDict());
    list.Update();
    EXPECT_STREQ(volumeKey.c_str(), "0.75");
    EXPECT_STREQ(mutedKey.c_str(), "1");
    // One Set on the list writes the same text through both members.
    list.Set("x");
    EXPECT_EQ(StateOf("volume"), "x");
    EXPECT_EQ(StateOf("muted"), "x");
}

}  // namespace
