// Window and GUI save games: a running menu saved at a random frame and restored into a freshly
// loaded copy runs on identically; transition codes and owners; the stored bytes of a tiny GUI;
// and damaged or foreign saves refused, with the GUI reloaded from its file.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/files/File.h"
#include "session/Session.h"
#include "tests/support/SessionDouble.h"
#include "tests/ui/GuiFiles.h"
#include "ui/SimpleWindow.h"

namespace {

// Keeps every draw call as a line of text, so two runs can be compared call for call.
class vxCallRecordingContext : public vxRecordingDrawContext {
public:
    // Every draw call adds a line and nothing here empties the list, so WindowSaveTest::Frame
    // clears it before each redraw.
    std::vector<std::string> calls;

    void DrawFilledRect(float x, float y, float w, float h, const vxVec4& c) override {
        Add("fill %g %g %g %g  %g %g %g %g", x, y, w, h, c.x, c.y, c.z, c.w);
    }
    void DrawRect(float x, float y, float w, float h, float size, const vxVec4& c) override {
        Add("rect %g %g %g %g %g  %g %g %g %g", x, y, w, h, size, c.x, c.y, c.z, c.w);
    }
    // The unnamed arguments are left out of the recorded line, so two runs that differ only in
    // those compare equal.
    int DrawText(const char* text, float scale, int, const vxVec4& c, const vxRectangle& r, bool, int, bool,
                 vxList<int>*, int) override {
        Add("text '%s' %g  %g %g %g %g  %g %g %g %g", text, scale, r.x, r.y, r.w, r.h, c.x, c.y, c.z, c.w);
        return 0;
    }

private:
    template <typename... Args>
    void Add(const char* fmt, Args... args) {
        // snprintf cuts a line at 255 characters, and %g keeps six significant digits; two calls
        // that differ beyond either limit give the same line.
        char line[256];
        snprintf(line, sizeof(line), fmt, args...);
        calls.push_back(line);
    }
};

// Lets a test choose the save version the reader sees: the fixture loads with the current one, and
// GoldenBytesOfATinyGui sets 16 and 17 to have the same bytes read under different layouts.
class vxVersionSession : public vxSessionDouble {
public:
    int version = SAVEGAME_VERSION;
    int GetSaveGameVersion() override { return version; }
};

// A fixture that cannot be opened gives an empty string with no failure here, so the trouble first
// shows where the text is loaded.
std::string ReadFixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/gui/save/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes a file that has just been written and returns all it holds. The switch to read-only has to
// come before the Read, and Length() gives the full size for both the buffer and the copy.
std::vector<char> Bytes(vxFile_Memory& file) {
    file.MakeReadOnly();
    std::vector<char> bytes(file.Length());
    file.Read(bytes.data(), file.Length());
    return bytes;
}

// Expected stored bytes, written out field by field, little-endian whatever the host.
struct vxByteBuilder {
    std::vector<char> bytes;
    // Copies the bytes as they are, without a count; a caller whose format needs a length writes
    // it first, as Str does.
    void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), (const char*)p, (const char*)p + n); }
    void I32(int v) { AppendLittleEndian(bytes, v); }
    void F32(float v) { AppendLittleEndian(bytes, v); }
    void U8(int v) { bytes.push_back(static_cast<char>(v)); }
    // A string is a 32-bit length and then its characters without a terminator: "Box" takes 7
    // bytes (3, 0, 0, 0, 'B', 'o', 'x'), and an empty string is four zero bytes.
    void Str(const char* s) {
        I32(static_cast<int>(strlen(s)));
        Raw(s, strlen(s));
    }
    void Rect(const vxRectangle& r) { F32(r.x), F32(r.y), F32(r.w), F32(r.h); }
    void Vec4(const vxVec4& v) { F32(v.x), F32(v.y), F32(v.z), F32(v.w); }
};

// Loads GUIs from in-memory files, saves them to byte vectors and restores them into other copies.
// All GUIs of a test draw through the one recording context, so Frame must turn the calls of one
// GUI into text before another one draws.
class WindowSaveTest : public vxGuiFilesTest {
protected:
    // GUIs are restored while a save game of this version loads.
    WindowSaveTest() : loading(session, &loadingSession) { uiManagerLocal.SetDrawContext(&calls); }
    // The base shuts the manager down after this fixture's members are gone.
    ~WindowSaveTest() override { uiManagerLocal.SetDrawContext(&dc); }

    // Each call makes a separate object, so two loads of one path give copies with their own
    // state. A failed load is reported but the object is still returned, because the ASSERT macros
    // cannot be used in a function that returns a value.
    vxUserInterfaceLocal* Load(const char* path) {
        vxUserInterfaceLocal* g = new vxUserInterfaceLocal();  // the manager frees it
        EXPECT_TRUE(g->InitFromFile(path));
        return g;
    }
    // The text goes through a file name because a refused restore reloads the GUI from its file.
    // The golden tests also rely on this exact path: it is stored as the "name" state, 10
    // characters long.
    vxUserInterfaceLocal* LoadText(const std::string& text) {
        AddFile("guis/t.gui", text);
        return Load("guis/t.gui");
    }
    static std::vector<char> Save(vxUserInterfaceLocal* g) {
        vxFile_Memory out("save");
        EXPECT_TRUE(g->WriteToSaveGame(&out));
        return Bytes(out);
    }
    // The length is separate from the vector so that a cut save can be offered without copying it;
    // it must not exceed bytes.size().
    static bool Restore(vxUserInterfaceLocal* g, const std::vector<char>& bytes, size_t length) {
        vxFile_Memory in("save", bytes.data(), static_cast<int>(length));
        return g->ReadFromSaveGame(&in);
    }
    // Gives null both for an unknown name and for a child that was made a simple window, whose
    // entry has no full window.
    static vxWindow* Full(vxUserInterfaceLocal* g, const char* name) {
        vxWindowDrawEntry* e = g->GetDesktop()->FindChildByName(name);
        return e ? e->win : nullptr;
    }
    // One frame: its draw calls, then the commands the timeline left.
    std::string Frame(vxUserInterfaceLocal* g, int time) {
        // Without this the lines of the previous frame, possibly from another GUI, would be part
        // of this one.
        calls.calls.clear();
        g->Redraw(time);
        std::string out;
        for (const std::string& c : calls.calls) {
            out += c + "\n";
        }
        out += "pending: " + std::string(g->GetPendingCmd().c_str());
        // Emptied after being noted, so that each frame reports only the commands that it added
        // itself.
        g->GetPendingCmd() = "";
        return out;
    }
    // Sends only the press (the 1 means down); no release follows.
    std::string Key(vxUserInterfaceLocal* g, int key, int time) {
        sysEvent_t ev = {SYSEV_KEY, key, 1, 0, nullptr};
        return g->HandleEvent(&ev, time);
    }

    // The order matters: loadingSession is declared before loading, so it is built first and
    // destroyed last, and the global session never points at a dead object while the guard holds
    // it.
    vxCallRecordingContext calls;
    vxVersionSession loadingSession;
    vxScopedGlobal<vxSession> loading;
};

TEST_F(WindowSaveTest, RunningMenuRestoresAndRunsOnIdentically) {
    AddFile("guis/menu.gui", ReadFixture("menu.gui"));
    vxUserInterfaceLocal* a = Load("guis/menu.gui");
    // The menu has to contain both a full window and a simple one, since the two kinds are saved
    // in different layouts.
    ASSERT_NE(Full(a, "Button"), nullptr);
    ASSERT_NE(a->GetDesktop()->FindSimpleChildByName("Label"), nullptr);
    a->SetStateString("title", "Main menu");
    a->SetStateBool("showInner", true);
    a->StateChanged(0);
    a->Activate(true, 0);
    a->GetDesktop()->SetFocusChild(Full(a, "Button"));

    // The seed is fixed, so a run can be repeated, but the standard leaves the algorithm of
    // uniform_int_distribution open, so another standard library may pick another frame. The range
    // gives save times from 640 to 960.
    std::mt19937 random(45);
    const int saveAt = 16 * std::uniform_int_distribution<int>(40, 60)(random);
    int t = 0;
    for (; t <= saveAt; t += 16) {
        // 16 * 36 is 576, before the earliest possible save at 640, so the named event has run
        // whichever frame is picked.
        if (t == 16 * 36) {
            a->HandleNamedEvent("pulse");
        }
        Frame(a, t);
    }
    // With no transition running at the save, the comparison below would say nothing about
    // restoring one.
    ASSERT_GT(a->GetDesktop()->NumTransitions(), 0);
    std::vector<char> save = Save(a);

    // This copy is never activated; it gets its active state from the save. The other copy is
    // activated but not restored, and serves as the counterexample.
    vxUserInterfaceLocal* b = Load("guis/menu.gui");
    vxUserInterfaceLocal* fresh = Load("guis/menu.gui");
    fresh->Activate(true, 0);
    ASSERT_TRUE(Restore(b, save, save.size()));
    EXPECT_STREQ(b->GetStateString("title"), "Main menu");
    EXPECT_EQ(b->GetDesktop()->GetFocusChild(), Full(b, "Button"));
    EXPECT_EQ(b->GetDesktop()->NumTransitions(), a->GetDesktop()->NumTransitions());
    // Saving the restored copy gives the same bytes back. This has to come before its first frame,
    // which would move its state on.
    EXPECT_EQ(Save(b), save);

    // A copy that was not restored draws differently: the comparison below can fail.
    EXPECT_NE(Frame(fresh, t), Frame(a, t));
    // The first copy has just drawn time t in the comparison above, so the restored one must draw
    // it too before the two can run in step.
    Frame(b, t);
    bool moved = false;
    std::string first;
    for (t += 16; t < saveAt + 1500; t += 16) {
        std::string fa = Frame(a, t);
        ASSERT_EQ(fa, Frame(b, t)) << "at " << t;
        // Becomes true once a frame differs from the first one compared. Otherwise two menus that
        // stand still would pass as running on identically. A frame's text is never empty, as it
        // ends in "pending: ", so an empty first means that none is stored yet.
        moved = moved || (!first.empty() && fa != first);
        first = first.empty() ? fa : first;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(Key(a, K_ENTER, t), Key(b, K_ENTER, t));
    EXPECT_STREQ(Key(b, K_ENTER, t + 16).c_str(), Key(a, K_ENTER, t + 16).c_str());
}

TEST_F(WindowSaveTest, TransitionCodesAndOwners) {
    const char* text =
        "windowDef Desktop { rect 0, 0, 640, 480 definevec4 \"glow\" 0, 0, 0, 0"
        "  windowDef Box { rect 10, 10, 50, 50 onAction { set \"cmd\" \"x\" } }"
        "  windowDef Twin { rect 0, 0, 5, 5 onAction { set \"cmd\" \"1\" } }"
        "  windowDef A { rect 0, 0, 9, 9 windowDef Twin { rect 0, 0, 6, 6 onAction { set \"cmd\" \"2\" } } } }";
    vxUserInterfaceLocal* a = LoadText(text);
    vxWindow* desk = a->GetDesktop();
    vxWindow* box = Full(a, "Box");
    // Both windows are called Twin, so this one is reached through its parent; a search by name
    // from the desktop gives the other.
    vxWindow* secondTwin = Full(a, "A")->GetChild(0);  // parsed apart: a name is merged only below
    vxWinVar* glow = desk->GetWinVarByName("glow");
    ASSERT_NE(glow, nullptr);
    // The transitions start at 100 and last 1000, so half of each has passed at 600 and seven
    // tenths at 800.
    a->SetTime(100);
    box->AddTransition(&box->backColor, vxVec4(0, 0, 0, 1), vxVec4(1, 1, 1, 1), 1000, 0, 0);
    desk->AddTransition(&desk->rect, vxVec4(0, 0, 640, 480), vxVec4(0, 0, 320, 240), 1000, 0, 0);
    desk->AddTransition(glow, vxVec4(0, 0, 0, 0), vxVec4(1, 1, 1, 1), 1000, 0, 0);
    secondTwin->AddTransition(&secondTwin->backColor, vxVec4(0, 0, 0, 0), vxVec4(1, 0, 0, 1), 1000, 0, 0);
    // The desktop is listed once although it has two transitions, since starting is done per
    // window.
    for (vxWindow* w : {box, desk, secondTwin}) {
        w->StartTransition();
    }

    // The code tells which field is driven, not which window: backColor is 292 in both Box and
    // Twin, and rect is 260. A variable made by definevec4 has no such code and is written as -1
    // without an owner.
    struct Case {
        vxWindow* win;
        int index;
        int code;
        const char* owner;
    } cases[] = {{box, 0, 292, "Box"}, {desk, 0, 260, "Desktop"}, {desk, 1, -1, ""}, {secondTwin, 0, 292, "Twin"}};
    for (const Case& c : cases) {
        vxFile_Memory out("t");
        c.win->WriteSaveGameTransition(c.win->GetTransition(c.index), &out);
        std::vector<char> bytes = Bytes(out);
        EXPECT_EQ(static_cast<int>(ReadLittleUInt32(bytes.data())), c.code) << c.owner;
        // Code, name length, name, then 128 bytes of transition data: 139 bytes for Box, 143 for
        // Desktop, 140 for Twin. A code of -1 stands alone in 4 bytes.
        size_t expected = c.code == -1 ? 4 : 4 + 4 + strlen(c.owner) + 128;
        ASSERT_EQ(bytes.size(), expected) << c.owner;
        if (c.code != -1) {
            // The name starts at byte 8, after the code and the length. The size was asserted
            // above, so this read stays inside the vector.
            EXPECT_EQ(std::string(bytes.data() + 8, strlen(c.owner)), c.owner);
        }
    }

    // Half way through, restored into a fresh copy: the same phase on the same targets.
    Frame(a, 600);
    std::vector<char> save = Save(a);
    vxUserInterfaceLocal* b = LoadText(text);
    ASSERT_TRUE(Restore(b, save, save.size()));
    vxWindow* boxB = Full(b, "Box");
    ASSERT_EQ(boxB->NumOwnTransitions(), 1);
    EXPECT_EQ(boxB->GetTransition(0).data, &boxB->backColor);
    ASSERT_EQ(b->GetDesktop()->NumOwnTransitions(), 1);  // the defined variable's is gone
    EXPECT_EQ(b->GetDesktop()->GetTransition(0).data, &b->GetDesktop()->rect);
    // The second twin's transition drives the first window of that name.
    vxWindow* twinB = Full(b, "A")->GetChild(0);
    // The transition stays in the list of the second twin even though its data points into the
    // first one, because the owner is stored by name only.
    ASSERT_EQ(twinB->NumOwnTransitions(), 1);
    EXPECT_EQ(twinB->GetTransition(0).data, &Full(b, "Twin")->backColor);
    Frame(a, 800);
    Frame(b, 800);
    EXPECT_EQ(boxB->backColor.Value(), box->backColor.Value());
    // At 800 the transition is still under way, so a value strictly between the ends shows that it
    // was neither dropped nor finished by the restore.
    EXPECT_GT(boxB->backColor.Value().x, 0.0f);
    EXPECT_LT(boxB->backColor.Value().x, 1.0f);
    EXPECT_EQ(b->GetDesktop()->rect.Value().w, desk->rect.Value().w);
}

TEST_F(WindowSaveTest, SavedFocusOfNoneKeepsTheLoadedHolder) {
    const char* text =
        "windowDef Desktop { rect 0, 0, 640, 480"
        "  windowDef A { rect 0, 0, 5, 5 onAction { set \"cmd\" \"a\" } }"
        "  windowDef B { rect 0, 0, 5, 5 onAction { set \"cmd\" \"b\" } } }";
    vxUserInterfaceLocal* a = LoadText(text);
    a->GetDesktop()->SetFocusChild(nullptr);
    // The field is set directly so that the save holds no focus, whatever SetFocusChild does with
    // null.
    a->GetDesktop()->focusChild = nullptr;
    std::vector<char> save = Save(a);
    vxUserInterfaceLocal* b = LoadText(text);
    b->GetDesktop()->focusChild = Full(b, "B");
    ASSERT_TRUE(Restore(b, save, save.size()));
    EXPECT_EQ(b->GetDesktop()->focusChild, Full(b, "B"));

    // The other half of the rule: a holder named in the save replaces the one the loaded copy has,
    // here B over A.
    a->GetDesktop()->focusChild = Full(a, "B");
    save = Save(a);
    b->GetDesktop()->focusChild = Full(b, "A");
    ASSERT_TRUE(Restore(b, save, save.size()));
    EXPECT_EQ(b->GetDesktop()->focusChild, Full(b, "B"));
}

// The whole save of a tiny GUI, byte for byte, little-endian; and the same save as an
// older version without the hideCursor record.
TEST_F(WindowSaveTest, GoldenBytesOfATinyGui) {
    // The empty onTime gives the save one timeline event, and Box has nothing that needs a full
    // window, so the bytes cover the desktop and a simple child.
    vxUserInterfaceLocal* g =
        LoadText("windowDef Desktop { rect 0, 0, 640, 480 onTime 100 { } windowDef Box { rect 1, 2, 3, 4 } }");
    vxWindow* d = g->GetDesktop();
    vxSimpleWindow* box = d->FindSimpleChildByName("Box");
    ASSERT_NE(box, nullptr);

    vxByteBuilder e;
    e.I32(2);  // state: "text" then "name"
    e.Str("text"), e.Str("Test Text!");
    e.Str("name"), e.Str("guis/t.gui");
    e.U8(0), e.U8(0), e.U8(0);  // active, interactive, uniqued
    e.I32(0);                   // time
    e.Str(""), e.Str(""), e.Str("");
    e.F32(0), e.F32(0);  // cursor
    // desktop
    e.Str("");
    // Values such as the flags and the screen position are taken from the live window, so for them
    // the test pins the order and width of the fields rather than the numbers.
    e.F32(d->screenX), e.F32(d->screenY), e.I32(0), e.I32(static_cast<int>(d->GetFlags())), e.I32(d->lastRunTime);
    e.Rect(d->drawRect), e.Rect(d->clientRect), e.F32(d->origin.x), e.F32(d->origin.y);
    e.U8(0);                  // font
    e.I32(d->timelineStart);  // timeline start
    e.F32(0), e.F32(0);       // reserved
    e.U8(d->cursorKind);      // cursor kind
    e.F32(640), e.F32(480), e.F32(1), e.F32(1), e.F32(0);
    e.U8(0), e.F32(0), e.F32(0), e.U8(0);  // alignment and shadow
    e.F32(0), e.F32(0);                    // shear
    e.Str("Desktop"), e.Str("");
    const size_t builtinsAt = e.bytes.size();
    // Each built-in variable is stored as one byte telling whether GetEval() is set, followed by
    // its value: 2 bytes for a bool, 5 for a float, 17 for a rectangle or colour.
    auto eval = [](const vxWinVar& v) { return v.GetEval() ? 1 : 0; };
    e.U8(eval(d->noTime)), e.U8(0);
    e.U8(eval(d->visible)), e.U8(1);
    e.U8(eval(d->rect)), e.Rect(d->rect.Value());
    for (const vxWinVec4* v : {&d->backColor, &d->matColor, &d->foreColor, &d->hoverColor, &d->borderColor}) {
        e.U8(eval(*v)), e.Vec4(v->Value());
    }
    e.U8(eval(d->textScale)), e.F32(d->textScale.x());
    e.U8(eval(d->noEvents)), e.U8(0);
    e.U8(eval(d->rotate)), e.F32(0);
    e.U8(eval(d->text)), e.Str(d->text.c_str());
    e.U8(eval(d->backGroundName)), e.Str("");
    // Remembered so that the 2 bytes of this record can be cut out below to make the older save.
    const size_t hideCursorAt = e.bytes.size();
    e.U8(eval(d->hideCursor)), e.U8(0);
    e.Rect(d->textRect);
    // No window holds any of the three, and each is then stored as -1.
    e.I32(-1), e.I32(-1), e.I32(-1);  // focus, capture, hover
    // no event scripts; the timeline event's 5 bytes with an empty list
    e.U8(1), e.I32(100);
    e.I32(0);  // transitions
    // Only a placeholder: the register list writes its own count, so these 4 bytes are taken off
    // again below before its bytes are added. Nothing else may be appended to e in between.
    e.I32(d->GetRegisterList().Num());
    vxFile_Memory regs("regs");
    // The real writer supplies these bytes, so the test checks where the registers stand in the
    // save but not how they are laid out.
    d->GetRegisterList().WriteToSaveGame(&regs);
    std::vector<char> regBytes = Bytes(regs);
    e.bytes.resize(e.bytes.size() - 4);
    e.Raw(regBytes.data(), regBytes.size());
    // the simple child
    e.I32(static_cast<int>(box->flags));
    e.Rect(box->drawRect), e.Rect(box->clientRect), e.Rect(box->textRect);
    e.F32(box->origin.x), e.F32(box->origin.y);
    e.I32(0), e.F32(1), e.F32(1), e.F32(0), e.I32(0), e.F32(0), e.F32(0), e.I32(0);
    e.U8(eval(box->text)), e.Str("");
    e.U8(eval(box->visible)), e.U8(1);
    e.U8(eval(box->rect)), e.F32(1), e.F32(2), e.F32(3), e.F32(4);
    // One colour fewer than the desktop's list: a simple window stores no hoverColor.
    for (const vxWinVec4* v : {&box->backColor, &box->matColor, &box->foreColor, &box->borderColor}) {
        e.U8(eval(*v)), e.Vec4(v->Value());
    }
    e.U8(eval(box->textScale)), e.F32(box->textScale.x());
    e.U8(eval(box->rotate)), e.F32(0);
    e.U8(eval(box->shear)), e.F32(0), e.F32(0);
    e.U8(eval(box->backGroundName)), e.Str("");
    e.Str("");  // no material

    std::vector<char> save = Save(g);
    // The sizes are compared first because a missing or extra field is easier to read from two
    // numbers than from two byte dumps.
    ASSERT_EQ(save.size(), e.bytes.size());
    EXPECT_EQ(save, e.bytes);
    EXPECT_GT(hideCursorAt, builtinsAt);

    // Version 16 carries no hideCursor record and leaves hideCursor false.
    std::vector<char> old = save;
    old.erase(old.begin() + hideCursorAt, old.begin() + hideCursorAt + 2);
    // Declared before the guard, so it outlives the time the global session points to it. The
    // guard replaces the fixture's session until the end of the test.
    vxVersionSession older;
    older.version = 16;
    vxScopedGlobal<vxSession> sessionGuard{session, &older};
    // Set to true first, so that the false found after the restore must come from the reader.
    d->hideCursor = true;
    ASSERT_TRUE(Restore(g, old, old.size()));
    EXPECT_FALSE(g->GetDesktop()->hideCursor);
    // Version 17 expects the record, so the same bytes are now 2 short and every field after the
    // gap is read from the wrong place.
    older.version = 17;
    EXPECT_FALSE(Restore(g, old, old.size()));
}

// Numbers are stored little-endian on every host: the bytes below are written out by hand, so
// a host-order writer fails here on a big-endian machine.
TEST_F(WindowSaveTest, StoredNumbersAreLittleEndian) {
    vxUserInterfaceLocal* g = LoadText(
        "windowDef Desktop { rect 0, 0, 640, 480 definefloat speed 1.5 definevec4 tint 0.25, 0.5, 1, 2 "
        "windowDef Box { rect 1, 2, 3, 4 } }");
    // All four bytes differ, so any other byte order shows: the value must be stored as 04 03 02
    // 01.
    g->SetTime(0x01020304);
    g->SetCursor(1.5f, -2.0f);
    std::vector<char> save = Save(g);

    // Unsigned because 0xc0 does not fit a signed char; the bytes are converted to char for the
    // comparison.
    const unsigned char prefix[] = {
        0x02, 0x00, 0x00, 0x00,                                                            // two state pairs
        0x04, 0x00, 0x00, 0x00, 't',  'e',  'x',  't',                                     //
        0x0a, 0x00, 0x00, 0x00, 'T',  'e',  's',  't',  ' ',  'T',  'e',  'x',  't', '!',  //
        0x04, 0x00, 0x00, 0x00, 'n',  'a',  'm',  'e',                                     //
        0x0a, 0x00, 0x00, 0x00, 'g',  'u',  'i',  's',  '/',  't',  '.',  'g',  'u', 'i',  //
        0x00, 0x00, 0x00,                                                                  // flags
        0x04, 0x03, 0x02, 0x01,                                                            // time
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,            // three empty texts
        0x00, 0x00, 0xc0, 0x3f, 0x00, 0x00, 0x00, 0xc0,                                    // cursor 1.5, -2
        0x00, 0x00, 0x00, 0x00,                                                            // desktop command text
    };
    ASSERT_GE(save.size(), sizeof(prefix));
    EXPECT_EQ(std::vector<char>(save.begin(), save.begin() + sizeof(prefix)),
              std::vector<char>(prefix, prefix + sizeof(prefix)));

    // Each defined variable and the child's rectangle, found by their value bytes.
    const std::vector<std::vector<unsigned char>> values = {
        {0x00, 0x00, 0xc0, 0x3f},                                                 // speed 1.5
        {0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x00, 0x80, 0x3f,  // tint
         0x00, 0x00, 0x00, 0x40},
        {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,  // Box rect
         0x00, 0x00, 0x80, 0x40},
    };
    // The search starts after the prefix because the cursor's 1.5 there has the same four bytes as
    // speed and would be found in its place.
    for (const std::vector<unsigned char>& v : values) {
        const std::vector<char> wanted(v.begin(), v.end());
        EXPECT_NE(std::search(save.begin() + sizeof(prefix), save.end(), wanted.begin(), wanted.end()), save.end())
            << "value of " << v.size() << " bytes missing";
    }

    vxUserInterfaceLocal* again = Load("guis/t.gui");
    ASSERT_TRUE(Restore(again, save, save.size()));
    EXPECT_EQ(again->GetTime(), 0x01020304);
    EXPECT_EQ(again->CursorY(), -2.0f);
}

// Every cut of a real save, a save of another GUI and a damaged count are refused: the reader
// returns false, names the GUI and leaves it as loaded from its file.
TEST_F(WindowSaveTest, DamagedAndForeignSavesFailCleanly) {
    AddFile("guis/menu.gui", ReadFixture("menu.gui"));
    vxUserInterfaceLocal* a = Load("guis/menu.gui");
    a->Activate(true, 0);
    // Running up to 640 before saving makes the cuts below fall in the state of a menu in use, not
    // one just loaded.
    for (int t = 0; t <= 640; t += 16) {
        Frame(a, t);
    }
    std::vector<char> save = Save(a);
    vxUserInterfaceLocal* b = Load("guis/menu.gui");
    // The reference for "as loaded", taken before the first restore is tried on this copy.
    std::vector<char> loaded = Save(b);
    // Covers each length from 0, an empty file, to one byte short of the whole.
    for (size_t cut = 0; cut < save.size(); cut++) {
        // Drops the warnings of the previous cut, so that the one checked below must come from
        // this cut.
        testCommon.Reset();
        ASSERT_FALSE(Restore(b, save, cut)) << cut;
        ASSERT_TRUE(Warned("guis/menu.gui")) << cut;
        ASSERT_EQ(Save(b), loaded) << cut;
    }

    // The same GUI is used both ways: its save is offered to the menu, and the menu's save to it.
    vxUserInterfaceLocal* other =
        LoadText("windowDef Desktop { rect 0, 0, 640, 480 windowDef Other { rect 0, 0, 5, 5 onAction { } } }");
    std::vector<char> foreign = Save(other);
    EXPECT_FALSE(Restore(b, foreign, foreign.size()));
    EXPECT_EQ(Save(b), loaded);
    EXPECT_FALSE(Restore(other, save, save.size()));

    // Offset 0 holds the number of state pairs and offset 4 the length of the first key.
    // 0x7ffffff0 is just below the largest int, so adding 16 or more to it leaves the int range.
    struct Damage {
        const char* what;
        size_t at;
        int value;
    } damages[] = {
        {"negative pair count", 0, -1},
        {"huge pair count", 0, 0x7fffffff},
        {"negative key length", 4, -5},
        {"huge key length", 4, 0x7ffffff0},
    };
    for (const Damage& d : damages) {
        // A new copy for each case, so that one damage does not carry over into the next.
        std::vector<char> bad = save;
        WriteLittleUInt32(bad.data() + d.at, static_cast<uint32_t>(d.value));
        EXPECT_FALSE(Restore(b, bad, bad.size())) << d.what;
        EXPECT_EQ(Save(b), loaded) << d.what;
    }
}

}  // namespace
