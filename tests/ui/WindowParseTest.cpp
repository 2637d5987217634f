// Window definition parsing: the parse goldens, the grammar's edge cases, variable lookup after
// a parse, and malformed definitions that must warn with file and line and leave a usable tree.
#include <fstream>
#include <sstream>
#include <string>

#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/SliderWindow.h"
#include "ui/games/GameZVKWindow.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class WindowParseTest : public vxGuiTest {
protected:
    bool ParseText(const std::string& text, const char* name = "guis/test.gui") {
        return ParseGuiText(gui, &dc, text, name);
    }
    bool ParseFixture(const char* relative) {
        std::string path = std::string(VX_TEST_DATA) + "/gui/" + relative;
        std::string text = ReadFile(path);
        EXPECT_FALSE(text.empty()) << path;
        return ParseText(text, relative);
    }
    vxWindow* Full(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? e->win : nullptr;
    }
    vxSimpleWindow* Simple(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? e->simp : nullptr;
    }
    bool WarnedWithAll(const char* part, const char* file) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(part) != std::string::npos && w.find(file) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string AllWarnings() const {
        std::string all;
        for (const std::string& w : testCommon.warnings) {
            all += w;
        }
        return all;
    }

    vxRecordingDrawContext dc;
};

TEST_F(WindowParseTest, GoldenTrees) {
    for (const char* name : {"keys", "tree", "scripts", "names"}) {
        SCOPED_TRACE(name);
        vxUserInterfaceLocal fresh;
        fresh.SetSourceFile("guis/golden.gui");
        vxWindow* root = new vxWindow(&fresh);
        fresh.SetDesktop(root);
        std::string dir = std::string(VX_TEST_DATA) + "/gui/parse/";
        ASSERT_TRUE(ParseGuiText(fresh, &dc, ReadFile(dir + name + ".gui"), name));
        EXPECT_EQ(DumpWindowTree(root), ReadFile(dir + name + ".txt"));
    }
}

TEST_F(WindowParseTest, KeysVariablesAndFlags) {
    ASSERT_TRUE(ParseFixture("parse/keys.gui"));
    // Flag keys only ever set; "showtime 0" left the flag clear.
    EXPECT_EQ(desktop->GetFlags() & (WIN_MENUGUI | WIN_SHOWTIME | WIN_DESKTOP), WIN_MENUGUI | WIN_DESKTOP);
    EXPECT_TRUE(desktop->noTime);
    EXPECT_STREQ(desktop->GetComment(), "the main menu");
    vxWindow* panel = Full("Panel");
    ASSERT_NE(panel, nullptr);  // its registers keep it a full window
    EXPECT_TRUE(panel->GetFlags() & WIN_BORDER);
    EXPECT_TRUE(panel->GetFlags() & WIN_NOCLIP);
    EXPECT_FALSE(panel->GetFlags() & WIN_INVERTRECT);
    EXPECT_EQ(panel->shear.x, 0.5f);
    EXPECT_EQ(panel->shear.y, 0.25f);
    EXPECT_EQ(panel->textShadow, 2);
    EXPECT_FALSE(panel->visible);  // "1 - 1" evaluated at the end of the body
    struct Case {
        const char* name;
        vxWinVarKind kind;
        const char* value;
    } cases[] = {{"count", WINVAR_INT, "3"}, {"ratio", WINVAR_FLOAT, "2.500000"}, {"label", WINVAR_STR, "word"}};
    for (const Case& c : cases) {
        vxWinVar* v = panel->GetWinVarByName(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->Kind(), c.kind) << c.name;
        EXPECT_STREQ(v->c_str(), c.value) << c.name;
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
}

TEST_F(WindowParseTest, TreeShapes) {
    ASSERT_TRUE(ParseFixture("parse/tree.gui"));
    // A static child is a simple window, in the draw list only.
    EXPECT_NE(Simple("Static"), nullptr);
    vxWindow* button = Full("Button");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetFlags() & WIN_CANFOCUS);
    EXPECT_EQ(desktop->GetFocusChild(), button);
    EXPECT_TRUE(button->GetFlags() & WIN_FOCUS);
    // A later definition of an existing grandchild and of the desktop adds to them.
    vxWindow* inner = Full("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParent(), button);
    EXPECT_STREQ(inner->GetComment(), "added later");
    EXPECT_TRUE(desktop->GetFlags() & WIN_NOCURSOR);
    // definevec4 lands on the desktop; definefloat on its own window.
    vxWindow* deep = Full("Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(desktop->GetWinVarByName("tint"), nullptr);
    EXPECT_EQ(deep->GetWinVarByName("tint"), nullptr);
    vxWinVar* speed = deep->GetWinVarByName("speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->x(), 6.0f);
    ASSERT_EQ(deep->NumTimeEvents(), 2);
    EXPECT_EQ(deep->GetTimeEvent(0)->time, 500);
    EXPECT_EQ(deep->GetTimeEvent(1)->time, 1);
    EXPECT_TRUE(deep->GetTimeEvent(0)->pending);
    ASSERT_EQ(deep->NumNamedEvents(), 1);
    EXPECT_STREQ(deep->GetNamedEvent(0)->name.c_str(), "show");
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
}

TEST_F(WindowParseTest, AnimationDefHidesTheParsingWindow) {
    ASSERT_TRUE(ParseText("windowDef Desktop { animationDef A { onEvent { } } }"));
    EXPECT_FALSE(desktop->visible);
    EXPECT_TRUE(Full("A")->visible);
}

TEST_F(WindowParseTest, EditorModeKeepsEveryWindowFull) {
    editorFlags |= EDITOR_GUI;
    ASSERT_TRUE(ParseText("windowDef Desktop { windowDef S { rect 1, 1, 1, 1 } }"));
    editorFlags &= ~EDITOR_GUI;
    EXPECT_NE(Full("S"), nullptr);
}

TEST_F(WindowParseTest, KindKeywordsUseTheirConstructor) {
    static int made = 0;
    made = 0;
    ASSERT_TRUE(vxWindow::SetKindConstructor("sliderDef", [](vxGuiDrawContext* c, vxUserInterfaceLocal* g) {
        made++;
        return new vxWindow(c, g);
    }));
    EXPECT_FALSE(vxWindow::SetKindConstructor("SliderDef", nullptr));  // keywords compare with case
    // A kind without a constructor, for the length of this test.
    ASSERT_TRUE(vxWindow::SetKindConstructor("gameZVKDef", nullptr));
    ASSERT_TRUE(ParseText("windowDef Desktop { sliderDef S { } gameZVKDef E { text \"e\" } }"));
    vxWindow::SetKindConstructor("sliderDef", vxSliderWindow::Make);
    vxWindow::SetKindConstructor("gameZVKDef", vxGameZVKWindow::Make);
    EXPECT_EQ(made, 1);
    // Kind children are never made simple; the unbuilt kind warns and reads as a plain window.
    ASSERT_NE(Full("S"), nullptr);
    ASSERT_NE(Full("E"), nullptr);
    EXPECT_STREQ(Full("E")->text.c_str(), "e");
    EXPECT_TRUE(WarnedWithAll("gameZVKDef", "guis/test.gui")) << AllWarnings();
}

TEST_F(WindowParseTest, DispatchKeywordsCompareWithCase) {
    // "WINDOWDEF" is a key, not a child: it makes a text variable from the next token.
    ASSERT_TRUE(ParseText("windowDef Desktop { WINDOWDEF Child text \"t\" }"));
    EXPECT_EQ(desktop->NumChildren(), 0);
    EXPECT_EQ(desktop->DrawEntryCount(), 0);
    ASSERT_NE(desktop->GetWinVarByName("windowdef"), nullptr);
    EXPECT_STREQ(desktop->GetWinVarByName("windowdef")->c_str(), "Child");
}

TEST_F(WindowParseTest, LatinCapitalsAreLoweredInDeclaredNames) {
    ASSERT_TRUE(ParseText("windowDef Desktop { definefloat \"\xC4Speed\" 1 }"));
    ASSERT_EQ(desktop->NumDefinedVariables(), 1);
    EXPECT_STREQ(desktop->GetDefinedVariable(0)->GetRawName(), "\xE4speed");
}

TEST_F(WindowParseTest, LookupThroughWindowPaths) {
    ASSERT_TRUE(ParseText("windowDef Desktop { windowDef A { rect 1, 1, 1, 1 onEvent { } \"w::x\" 4 } }"));
    vxWindow* a = Full("A");
    ASSERT_NE(a, nullptr);
    // Split at the first "::"; the rest is looked up without fix-up, so only as a defined name.
    EXPECT_EQ(desktop->GetWinVarByName("A::rect", true), &a->rect);
    EXPECT_EQ(desktop->GetWinVarByName("A::w::x", true), a->GetWinVarByName("w::x"));
    EXPECT_NE(desktop->GetWinVarByName("A::w::x", true), nullptr);
    EXPECT_EQ(desktop->GetWinVarByName("A::rect", false), nullptr);
    EXPECT_EQ(desktop->GetWinVarByName("Nobody::rect", true), nullptr);
}

// Malformed definitions: each warns with the file and a line, and leaves a tree that can be
// fixed up and drawn; ASan and LSan check the rest.
TEST_F(WindowParseTest, MalformedDefinitionsWarnAndStayUsable) {
    struct Case {
        const char* file;
        const char* warning;
    } cases[] = {
        {"bad/eof_in_window.gui", "Unexpected end of file"},
        {"bad/eof_in_script.gui", "Unexpected end of file"},
        {"bad/unknown_call.gui", "Unknown script call frobnicate"},
        {"bad/unknown_call.gui", "incorrect number of parameters for script set"},
        {"bad/unknown_call.gui", "incorrect number of parameters for script setFocus"},
        {"bad/bad_shear.gui", "Expected comma in shear definiation"},
        {"bad/missing_braces.gui", "expected '{' but found 'rect'"},
        {"bad/missing_braces.gui", "Unexpected {"},
        {"bad/no_event_name.gui", "Expected event name"},
        {"bad/deep_windows.gui", "nested more than 64 deep"},
        {"bad/deep_scripts.gui", "nested more than 64 deep"},
        {"bad/junk.gui", "guis"},  // anything at all, as long as it does not crash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testCommon.Reset();
        vxUserInterfaceLocal fresh;
        vxWindow* root = new vxWindow(&fresh);
        fresh.SetDesktop(root);
        std::string text = ReadFile(std::string(VX_TEST_DATA) + "/gui/" + c.file);
        ASSERT_FALSE(text.empty());
        ParseGuiText(fresh, &dc, text, c.file);
        root->ResolveScriptParameters();
        root->Redraw(0.0f, 0.0f);
        if (strcmp(c.file, "bad/junk.gui") != 0) {
            EXPECT_TRUE(WarnedWithAll(c.warning, c.file)) << AllWarnings();
        }
    }
}

TEST_F(WindowParseTest, BadShearFallsThroughToAVariable) {
    ASSERT_TRUE(ParseFixture("bad/bad_shear.gui"));
    // The key reaches the variable keys, which make "shear" a variable from the next token.
    ASSERT_NE(desktop->GetWinVarByName("shear"), nullptr);
    EXPECT_STREQ(desktop->GetWinVarByName("shear")->c_str(), "2");
    EXPECT_EQ(desktop->shear.x, 1.0f);
    EXPECT_STREQ(desktop->text.c_str(), "after");
    EXPECT_TRUE(WarnedWith("test.gui") || WarnedWith("bad_shear.gui"));
}

TEST_F(WindowParseTest, UnknownCallKeepsReadingTheBody) {
    ASSERT_TRUE(ParseFixture("bad/unknown_call.gui"));
    EXPECT_STREQ(desktop->text.c_str(), "still read");
    ASSERT_NE(desktop->GetEventScript(ON_ACTION), nullptr);
    EXPECT_EQ(desktop->GetEventScript(ON_ACTION)->Num(), 5);
}

TEST_F(WindowParseTest, WarningsNameTheLine) {
    ParseFixture("bad/bad_shear.gui");
    // The shear is on line 3.
    EXPECT_NE(AllWarnings().find("bad/bad_shear.gui"), std::string::npos) << AllWarnings();
    EXPECT_NE(AllWarnings().find("3"), std::string::npos) << AllWarnings();
}

TEST_F(WindowParseTest, ReparseStartsTimelineAndNamedEventsAfresh) {
    ASSERT_TRUE(
        ParseText("windowDef Desktop { windowDef A { onTime 5 { } onNamedEvent n { } textscale 0.5 }"
                  " windowDef A { rect 1, 2, 3, 4 } }"));
    vxWindow* a = Full("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->NumTimeEvents(), 0);
    EXPECT_EQ(a->NumNamedEvents(), 0);
    EXPECT_EQ(static_cast<float>(a->textScale), 0.5f);  // the first body's keys stay
    EXPECT_EQ(a->rect.Value().h, 4.0f);
}

TEST_F(WindowParseTest, InitFromDictReadsKeysAndVariables) {
    vxWindow win(&dc, &gui);
    vxDict dict;
    dict.Set("name", "FromDict");
    dict.Set("rect", "1, 2, 3, 4");
    dict.Set("bordersize", "2");
    dict.Set("extra", "7");
    ASSERT_TRUE(win.InitFromDict(&dict));
    EXPECT_STREQ(win.GetName(), "FromDict");
    EXPECT_EQ(win.rect.Value().w, 3.0f);
    EXPECT_TRUE(win.GetFlags() & WIN_BORDER);
    ASSERT_NE(win.GetWinVarByName("extra"), nullptr);
    EXPECT_EQ(win.GetWinVarByName("extra")->Kind(), WINVAR_INT);
}

}  // namespace
