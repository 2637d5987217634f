// Window drawing: the rectangle layout, the calls a frame makes in order, balanced clips and
// restored transforms, the skip settings, the 4:3 rule, the overlays, simple windows drawn as
// the full windows they replaced, and one frame through the real drawing context.
#include <cmath>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "framework/CVarSystem.h"
#include "tests/ui/DrawContextFixture.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"

// Draws parsed windows into a recorder and compares the recorded calls with the expected frame.
// The recorder turns calls into lines of text and also tracks clip depth and transform, so a test
// can check both the order of a frame and what it leaves behind. Load parses a body and empties
// the record; Frame then sets the time and redraws from the desktop. The last test uses a real
// drawing context in place of the recorder and looks at the quads that reach the render system.
extern vxCVar gui_debug;
extern vxCVar gui_edit;

namespace {

std::string Num(float v) {
    char buf[32];
    // %g drops trailing zeros, so the expected lines can say 10 and 0.35.
    snprintf(buf, sizeof(buf), "%g", v);
    return buf;
}

std::string Rect(float x, float y, float w, float h) { return Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h); }

// Records every call as a line of text, and keeps the clip depth and the transform the way
// the real context would.
class vxCallRecorder : public vxGuiDrawContext {
public:
    std::vector<std::string> calls;
    int clipDepth = 0;
    // The deepest nesting seen so far. Load does not reset it.
    int maxClipDepth = 0;
    bool menuFix = false;
    vxVec3 origin = vxVec3(0, 0, 0);
    vxMat3 transform = mat3Identity;

    bool Rotated() const { return transform != mat3Identity; }
    // Marks a drawing call made under a transform. Tests look for this mark at the end of a line,
    // or for a newline directly after the numbers where it must be missing.
    std::string T() const { return Rotated() ? " T" : ""; }

    void Init() override {}
    void Shutdown() override {}
    void SetSize(float w, float h) override { calls.push_back("size " + Num(w) + " " + Num(h)); }
    void SetMenuScaleFix(bool on) override {
        menuFix = on;
        calls.push_back(on ? "fix on" : "fix off");
    }
    void AdjustCoords(float*, float*, float*, float*) override {}
    // Differs from 0, so "font 3" in a record stands for a font that a window asked for by name.
    int FindFont(const char*) override { return 3; }
    void SetFont(int n) override { calls.push_back("font " + std::to_string(n)); }
    int MaxCharHeight(float) override { return 10; }
    int MaxCharWidth(float) override { return 10; }
    int SetFontByScale(int, float) override { return 10; }
    void DrawFilledRect(float x, float y, float w, float h, const vxVec4&) override {
        calls.push_back("fill " + Rect(x, y, w, h) + T());
    }
    void DrawRect(float x, float y, float w, float h, float size, const vxVec4&) override {
        calls.push_back("frame " + Rect(x, y, w, h) + " " + Num(size) + T());
    }
    void DrawMaterial(float x, float y, float w, float h, const vxMaterial*, const vxVec4&, float sx,
                      float sy) override {
        calls.push_back("mat " + Rect(x, y, w, h) + " " + Num(sx) + " " + Num(sy) + T());
    }
    void DrawMaterialRotated(float x, float y, float w, float h, const vxMaterial*, const vxVec4&, float sx, float sy,
                             float angle) override {
        calls.push_back("rotated " + Rect(x, y, w, h) + " " + Num(sx) + " " + Num(sy) + " " + Num(angle) + T());
    }
    int DrawText(const char* text, float scale, int, const vxVec4& color, const vxRectangle& r, bool wrap, int, bool,
                 vxList<int>*, int) override {
        // Red 0 with alpha 1 is noted as black, which is enough to tell a shadow from the white
        // text drawn over it.
        calls.push_back(std::string("text '") + text + "' " + Rect(r.x, r.y, r.w, r.h) + " " + Num(scale) +
                        (wrap ? " wrap" : "") + (color.x == 0 && color.w == 1 ? " black" : "") + T());
        return 0;
    }
    void DrawCursor(float*, float*, float size) override { calls.push_back("cursor " + Num(size)); }
    void SetCursor(int) override {}
    void PushClipRect(const vxRectangle& r) override {
        clipDepth++;
        maxClipDepth = clipDepth > maxClipDepth ? clipDepth : maxClipDepth;
        calls.push_back("push " + Rect(r.x, r.y, r.w, r.h));
    }
    void PopClipRect() override {
        // An extra pop takes the depth below zero, so it shows up in the tests that expect 0 at
        // the end.
        clipDepth--;
        calls.push_back("pop");
    }
    void EnableClipping(bool on) override { calls.push_back(on ? "clip on" : "clip off"); }
    void GetTransformInfo(vxVec3& o, vxMat3& m) override {
        // Hands back what SetTransformInfo stored, so a window that saves and restores the
        // transform works as it would on a real context.
        o = origin;
        m = transform;
    }
    void SetTransformInfo(const vxVec3& o, const vxMat3& m) override {
        origin = o;
        transform = m;
        // The numbers are the pivot of the transform; the matrix itself is not written out.
        calls.push_back(m == mat3Identity ? "transform identity" : "transform " + Num(o.x) + " " + Num(o.y));
    }

    // Only the calls that put something on the screen.
    std::vector<std::string> Drawn() const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            // With position 0, rfind looks only at the start of the line, so this is a prefix test
            // and words inside a drawn text do not count.
            if (c.rfind("fill", 0) == 0 || c.rfind("frame", 0) == 0 || c.rfind("mat", 0) == 0 ||
                c.rfind("text", 0) == 0) {
                out.push_back(c);
            }
        }
        return out;
    }
};

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
        // The newline closes each line, so a test can ask for "fill 0 0 10 10" with nothing after
        // it.
        out += l + "\n";
    }
    return out;
}

class WindowDrawTest : public vxGuiTest {
protected:
    // These settings are global and outlast a test, so they go back to 0 even when an assertion
    // ended the test early.
    ~WindowDrawTest() override {
        cvarSystem->SetCVarInteger("r_skipGuiShaders", 0);
        cvarSystem->SetCVarInteger("r_scaleMenusTo43", 0);
        gui_debug.SetInteger(0);
        gui_edit.SetInteger(0);
    }
    void Load(const std::string& body) {
        ASSERT_TRUE(ParseGuiText(gui, &dc, "windowDef Desktop { " + body + " }", "guis/d.gui"));
        // Drops the calls made while parsing, so the record holds only what is drawn afterwards.
        dc.calls.clear();
    }
    vxWindow* Full(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        // Null also for a simple window, so the tests that use this give their window an empty
        // onEvent, which keeps it a full one.
        return e ? e->win : nullptr;
    }
    void Frame(int time = 100) {
        gui.SetTime(time);
        desktop->Redraw(0.0f, 0.0f);
    }

    vxCallRecorder dc;
};

// In the inverted case the given point is the far corner: x is 100 - 50 = 50 and y is 100 - 20 =
// 80. The text rectangle starts 2 units inside the client rectangle and is 2 smaller each way, so
// 50, 80, 50, 20 gives 52, 82, 48, 18.
TEST_F(WindowDrawTest, LayoutRects) {
    struct Case {
        vxRectangle rect;
        uint32_t flags;
        float border;
        vxRectangle draw, client, text;
    } cases[] = {
        // A bordered client rectangle is w - b wide, not w - 2b.
        {{10, 10, 100, 50}, WIN_BORDER, 2, {10, 10, 100, 50}, {12, 12, 98, 48}, {14, 14, 96, 46}},
        {{100, 100, 50, 20}, WIN_INVERTRECT, 0, {50, 80, 50, 20}, {50, 80, 50, 20}, {52, 82, 48, 18}},
        // Zero size: the client rectangle is the draw rectangle and the text rectangle stays.
        {{5, 6, 0, 0}, WIN_BORDER, 2, {5, 6, 0, 0}, {5, 6, 0, 0}, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        vxWindow win(&dc, &gui);
        win.rect = c.rect;
        win.SetFlags(c.flags);
        win.borderSize = c.border;
        // The sevens come through unchanged where the layout skips the text rectangle, as it does
        // for zero size.
        win.textRect.Set(7, 7, 7, 7);
        win.LayoutRects(0, 0);
        auto same = [](const vxRectangle& a, const vxRectangle& b) {
            return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
        };
        EXPECT_TRUE(same(win.drawRect, c.draw)) << c.rect.x;
        EXPECT_TRUE(same(win.clientRect, c.client)) << c.rect.x;
        EXPECT_TRUE(same(win.textRect, c.text)) << c.rect.x;
        // The pivot is the centre of the rectangle as given, even where inverting moves the drawn
        // one: 100 + 25 = 125 in the second case, not 75.
        EXPECT_EQ(win.origin.x, c.rect.x + c.rect.w / 2);
    }
}

TEST_F(WindowDrawTest, OneWindowDrawsInOrder) {
    Load(
        "rect 0, 0, 640, 480 nocursor 1 windowDef W { rect 10, 20, 100, 50 backcolor 1, 0, 0, 1"
        " bordersize 1 bordercolor 1, 1, 1, 1 text \"hi\" shadow 2 font \"fonts/x\" onEvent { } }");
    Frame();
    // The desktop's font, size and clip come first, then W inside them. W fills and frames before
    // it pushes its own clip, because that clip starts inside the border, at 10 + 1 = 11. The
    // shadow is offset by 2, from 13, 23 to 15, 25, and comes before the text so that the text
    // covers it. Each window resets the transform before it pops its clip.
    const std::string expected =
        "font 0\nsize 640 480\npush 0 0 640 480\n"
        "font 3\nsize 640 480\nfill 10 20 100 50\nframe 10 20 100 50 1\npush 11 21 99 49\n"
        "text 'hi' 15 25 97 47 0.35 wrap black\ntext 'hi' 13 23 97 47 0.35 wrap\n"
        "transform identity\npop\n"
        "transform identity\npop\n";
    EXPECT_EQ(Join(dc.calls), expected);
}

TEST_F(WindowDrawTest, TransformsAndClipsBalanceAcrossTheTree) {
    // R turns around its centre. Its children cover three cases: no transform of its own, a shear
    // without a clip, and an inverted rectangle with a border.
    Load(
        "rect 0, 0, 640, 480 nocursor 1"
        " windowDef R { rect 100, 100, 200, 200 rotate 30 onEvent { }"
        "   windowDef Plain { rect 10, 10, 20, 20 backcolor 1, 1, 1, 1 onEvent { } }"
        "   windowDef Sheared { rect 40, 40, 20, 20 shear 0.5, 0 noclip 1 backcolor 1, 1, 1, 1 onEvent { } }"
        "   windowDef Inverted { rect 80, 80, 20, 20 invertrect 1 bordersize 2 bordercolor 1, 1, 1, 1"
        "     backcolor 1, 1, 1, 1 onEvent { } } }"
        " windowDef After { rect 0, 0, 10, 10 backcolor 1, 1, 1, 1 onEvent { } }");
    Frame();
    EXPECT_EQ(dc.clipDepth, 0);
    EXPECT_EQ(dc.maxClipDepth, 3);  // desktop, R, Inverted; Sheared pushes none
    EXPECT_FALSE(dc.Rotated());
    const std::string calls = Join(dc.calls);
    // The unrotated child draws with its rotated parent's transform; a later top-level sibling
    // draws without it.
    EXPECT_NE(calls.find("fill 110 110 20 20 T"), std::string::npos) << calls;
    EXPECT_NE(calls.find("fill 140 140 20 20 T"), std::string::npos) << calls;
    EXPECT_NE(calls.find("fill 160 160 20 20 T"), std::string::npos) << calls;  // inverted: 180 - 20
    // The newline is part of the check: a line that still carried R's transform would end in " T".
    EXPECT_NE(calls.find("fill 0 0 10 10\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("transform 200 200"), std::string::npos) << calls;  // pivot: the centre of R
}

TEST_F(WindowDrawTest, SkipSettings) {
    Load("rect 0, 0, 640, 480 nocursor 1 backcolor 1, 1, 1, 1 text \"t\" onEvent { }");
    // The values are separate modes and not bits to combine: 1 stops everything, 2 runs the window
    // without drawing it, and 3 draws it without running it, although 1 and 2 both suppress
    // drawing.
    struct Case {
        int skip;
        bool draws, runs, text;
    } cases[] = {{0, true, true, true}, {1, false, false, false}, {2, false, true, false}, {3, true, false, true}};
    int time = 1000;
    for (const Case& c : cases) {
        cvarSystem->SetCVarInteger("r_skipGuiShaders", c.skip);
        ASSERT_EQ(cvarSystem->GetCVarInteger("r_skipGuiShaders"), c.skip);
        dc.calls.clear();
        // Time has to move on for each case, because a run is seen only by a change of
        // lastRunTime.
        time += 100;
        const int before = desktop->lastRunTime;
        Frame(time);
        const std::string calls = Join(dc.calls);
        EXPECT_EQ(calls.find("fill") != std::string::npos, c.draws) << c.skip;
        EXPECT_EQ(calls.find("text 't'") != std::string::npos, c.text) << c.skip;
        EXPECT_EQ(desktop->lastRunTime != before, c.runs) << c.skip;
    }
}

TEST_F(WindowDrawTest, MenusDrawInA43Area) {
    // The key scaleto43 is enough by itself, even with the setting at 0, while a menu is fixed
    // only when r_scaleMenusTo43 is on.
    struct Case {
        const char* keys;
        int cvar;
        bool fixed;
    } cases[] = {{"", 0, false}, {"scaleto43 1", 0, true}, {"menugui 1", 1, true}, {"menugui 1", 0, false}};
    for (const Case& c : cases) {
        testCommon.Reset();
        vxUserInterfaceLocal fresh;
        vxWindow* root = new vxWindow(&fresh);
        // The GUI takes the window as its desktop, and the test does not delete it.
        fresh.SetDesktop(root);
        ASSERT_TRUE(ParseGuiText(fresh, &dc, std::string("windowDef D { nocursor 1 ") + c.keys + " }", "g"));
        cvarSystem->SetCVarInteger("r_scaleMenusTo43", c.cvar);
        dc.calls.clear();
        fresh.SetTime(100);
        root->Redraw(0, 0);
        const std::string calls = Join(dc.calls);
        EXPECT_EQ(calls.find("fix on") != std::string::npos, c.fixed) << c.keys << " " << c.cvar;
        // The fix must be off again after the redraw, or whatever is drawn next would be squeezed
        // into the 4:3 area too.
        EXPECT_FALSE(dc.menuFix);
    }
}

TEST_F(WindowDrawTest, HiddenWindowsKeepTheirOverlays) {
    Load(
        "rect 0, 0, 640, 480 nocursor 1 windowDef H { rect 5, 5, 10, 10 visible 0 showtime 1 showcoords 1"
        " backcolor 1, 1, 1, 1 onEvent { } }");
    // The time overlay prints this key on its second line. InitFromFile did not run here to fill
    // it in, so the test does.
    gui.SetStateString("name", "guis/d.gui");
    // The overlay counts from the start of the timeline, so 2500 - 0 milliseconds shows as 2.5
    // seconds.
    Full("H")->timelineStart = 0;
    Frame(2500);
    const std::string calls = Join(dc.calls);
    EXPECT_NE(calls.find("text ' 2.5 seconds\nguis/d.gui' 100 0 80 80 0.35"), std::string::npos) << calls;
    EXPECT_NE(calls.find("clip off\ntext 'x: 5 y: 5  cursorx: 0 cursory: 0' 0 0 100 20 0.25\nclip on"),
              std::string::npos)
        << calls;
    // The window's own fill must be missing, since only the overlays ignore visible 0.
    EXPECT_EQ(calls.find("fill 5 5"), std::string::npos) << calls;
}

// A restored rectangle can hold any float: the overlay shows it saturated, never converted
// out of range.
TEST_F(WindowDrawTest, CoordinateOverlaySaturatesHugeRectangles) {
    Load("rect 0, 0, 640, 480 nocursor 1 windowDef H { rect 5, 5, 10, 10 showcoords 1 onEvent { } }");
    // One value lies below the range of int and the other above it. Converting such a float
    // directly is undefined in C++, so the overlay has to clamp first.
    Full("H")->rect = vxRectangle(-1.59e23f, 3e9f, 10.0f, 10.0f);
    Frame();
    const std::string calls = Join(dc.calls);
    EXPECT_NE(calls.find("text 'x: -2147483648 y: 2147483647  cursorx: 0 cursory: 0'"), std::string::npos) << calls;
}

// gui_debug 1 outlines each window in red, 2 writes its rectangles instead; both add the
// desktop's cursor position and source file.
TEST_F(WindowDrawTest, DebugOverlays) {
    Load("rect 0, 0, 640, 480 nocursor 1 windowDef W { rect 10, 10, 20, 20 onEvent { } }");
    // The frame stands between "clip off" and "clip on", so no clip rectangle can cut the outline.
    const std::string outline = "clip off\nframe 10 10 20 20 1\nclip on";
    for (int mode = 1; mode <= 2; mode++) {
        gui_debug.SetInteger(mode);
        ASSERT_EQ(gui_debug.GetInteger(), mode);
        dc.calls.clear();
        Frame();
        const std::string calls = Join(dc.calls);
        // Checks both directions at once: the outline must be there in mode 1 and must be missing
        // in mode 2.
        EXPECT_EQ(calls.find(outline) != std::string::npos, mode == 1) << mode << "\n" << calls;
        EXPECT_EQ(calls.find("Rect: 10.0, 10.0, 20.0, 20.0") != std::string::npos, mode == 2) << mode << "\n" << calls;
        // Names the GUI's own source file, guis/test.gui, and not the guis/d.gui that Load passes
        // to the parser.
        EXPECT_NE(
            calls.find("clip off\ntext 'x: 0 y: 0' 0 0 100 20 0.25\ntext 'guis/test.gui' 0 20 300 20 0.25\nclip on"),
            std::string::npos)
            << calls;
    }
}

TEST_F(WindowDrawTest, DesktopDrawsTheCursorForMenus) {
    // Leaves out nocursor, which the other bodies set to keep the pointer out of their records.
    Load("rect 0, 0, 640, 480 menugui 1");
    Frame();
    const std::string calls = Join(dc.calls);
    // The identity comes directly before the cursor, so no window's rotation can turn the pointer.
    EXPECT_NE(calls.find("transform identity\ncursor 32"), std::string::npos) << calls;
}

// A static child drawn as a simple window puts the same things on the screen as the full
// window it replaced (kept full in editor mode).
TEST_F(WindowDrawTest, SimpleWindowDrawsLikeTheFullOne) {
    const std::string text =
        "windowDef Desktop { rect 0, 0, 640, 480 nocursor 1 windowDef Holder { rect 20, 30, 300, 300"
        " onEvent { } windowDef S { rect 10, 10, 100, 40 backcolor 0, 0, 1, 1 bordersize 2"
        " bordercolor 1, 1, 1, 1 forecolor 1, 1, 0, 1 text \"label\" shadow 1 textalignx 3 invertrect 1"
        " textscale 0.5 } } }";
    std::vector<std::string> drawn[2];
    // The first pass lets S become a simple window. The second parses with EDITOR_GUI set, which
    // keeps S a full window.
    for (int editor = 0; editor < 2; editor++) {
        if (editor) {
            editorFlags |= EDITOR_GUI;
        }
        vxUserInterfaceLocal fresh;
        vxWindow* root = new vxWindow(&fresh);
        fresh.SetDesktop(root);
        ASSERT_TRUE(ParseGuiText(fresh, &dc, text, "g"));
        // The flag is needed only while parsing. Clearing it here means both passes are drawn
        // under the same flags, and nothing is left set for later tests.
        editorFlags &= ~EDITOR_GUI;
        vxWindow* holder = root->FindChildByName("Holder")->win;
        // Makes sure the two passes really differ; otherwise the comparison below would hold one
        // kind of window against itself.
        ASSERT_EQ(holder->DrawEntrySimple(0) != nullptr, editor == 0);
        dc.calls.clear();
        fresh.SetTime(100);
        root->Redraw(0, 0);
        drawn[editor] = dc.Drawn();
        EXPECT_EQ(dc.clipDepth, 0);
    }
    // Fill, frame, shadow and text. The count also keeps two empty records from passing as equal.
    EXPECT_EQ(drawn[0].size(), 4u);
    EXPECT_EQ(Join(drawn[0]), Join(drawn[1]));
}

// A simple window leaves the identity behind it, so a later sibling in a rotated parent draws
// unrotated.
TEST_F(WindowDrawTest, SimpleWindowResetsTheTransform) {
    Load(
        "rect 0, 0, 640, 480 nocursor 1 windowDef R { rect 0, 0, 200, 200 rotate 45 onEvent { }"
        " windowDef S { rect 0, 0, 10, 10 backcolor 1, 1, 1, 1 }"
        " windowDef F { rect 50, 50, 10, 10 backcolor 1, 1, 1, 1 onEvent { } } }");
    Frame();
    const std::string calls = Join(dc.calls);
    // S itself still draws with R's rotation; only what follows it loses the rotation.
    EXPECT_NE(calls.find("fill 0 0 10 10 T"), std::string::npos) << calls;
    EXPECT_NE(calls.find("fill 50 50 10 10\n"), std::string::npos) << calls;
    EXPECT_FALSE(dc.Rotated());
}

// Takes its context and render system from vxDrawContextTest and not from the recorder above.
class WindowDrawEndToEndTest : public vxDrawContextTest {};

TEST_F(WindowDrawEndToEndTest, AFrameReachesTheRenderSystem) {
    Start();
    vxUserInterfaceLocal gui;
    vxWindow* root = new vxWindow(&gui);
    gui.SetDesktop(root);
    ASSERT_TRUE(ParseGuiText(gui, &dc,
                             "windowDef Desktop { rect 0, 0, 640, 480 nocursor 1 backcolor 0, 0, 0, 1"
                             " windowDef Box { rect 100, 50, 200, 100 backcolor 1, 0, 0, 1 text \"ok\" } }",
                             "guis/e2e.gui"));
    // Drops quads made before the frame, so index 0 is the desktop's fill and index 1 the box.
    rs.quads.clear();
    gui.SetTime(100);
    root->Redraw(0, 0);
    // The desktop fill, the box fill, then the two glyphs of its text.
    ASSERT_GE(rs.quads.size(), 4u);
    // GUI units are scaled to the screen separately on each axis, so x and width use one factor
    // and y the other.
    const float sx = static_cast<float>(rs.screenWidth) / 640.0f;
    const float sy = static_cast<float>(rs.screenHeight) / 480.0f;
    EXPECT_NEAR(rs.quads[1].X(), 100 * sx, 0.01f);
    EXPECT_NEAR(rs.quads[1].Y(), 50 * sy, 0.01f);
    EXPECT_NEAR(rs.quads[1].W(), 200 * sx, 0.01f);
    EXPECT_EQ(rs.quads[1].color, vxVec4(1, 0, 0, 1));
    // Exactly four: Box has no border and the desktop sets nocursor, so no further quad may
    // appear.
    EXPECT_EQ(rs.quads.size(), 4u);
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

}  // namespace
