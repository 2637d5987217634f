// GUI scripts: reading commands (case, endings, counts), the fix-ups of "set" and
// "transition", and each command's effect when run, down to the command text it leaves.
#include <string>

#include "renderer/Material.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/GuiScript.h"

namespace {

// Materials that can take a sort value, for the background fix-up.
class vxRealMaterialDecls : public vxMaterialDeclManager {
public:
    // The map keeps its elements in place, so a material's address stays valid while later lookups
    // add others.
    std::map<std::string, vxMaterial> real;
    // Looking up an unknown name creates a default material, so this never returns null, and the
    // test can read afterwards what the fix-up changed.
    const vxMaterial* FindMaterial(const char* name, bool) override { return &real[name]; }
};

class GuiScriptTest : public vxGuiTest {
protected:
    // Parses a GUI whose desktop holds the given body, fixed up.
    void Load(const std::string& body) {
        // A failed ASSERT here leaves only Load, not the calling test, which is why many tests
        // check their window for null before using it.
        ASSERT_TRUE(ParseGuiText(gui, &dc, "windowDef Desktop { rect 0, 0, 640, 480 " + body + " }", "guis/s.gui"));
    }
    // Gives null when the name is unknown, and also when the entry found has no window in its win
    // pointer.
    vxWindow* Full(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? e->win : nullptr;
    }
    // Runs the onAction script of a window and returns the command text it left.
    std::string Run(vxWindow* win) {
        // Scripts append to the command text, so without this a second Run would also return what
        // the first one left.
        win->ClearCommandText();
        win->RunScript(ON_ACTION);
        return win->GetCommandText().c_str();
    }
    vxGuiScriptList* Action(vxWindow* win) { return win->GetEventScript(ON_ACTION); }

    vxRecordingDrawContext dc;
};

// The last command before a closing brace needs no semicolon: EvalRegs still becomes a statement
// of its own, without parameters.
TEST_F(GuiScriptTest, CommandNamesIgnoreCaseAndEndAtSemicolonOrBrace) {
    Load("onAction { SETFOCUS \"a\" ; EvalRegs } onEvent { resetcinematics }");
    vxGuiScriptList* list = Action(desktop);
    ASSERT_EQ(list->Num(), 2);
    // The statement points at its table entry, so the name comes back in the table's spelling, not
    // the file's.
    EXPECT_STREQ((*list)[0]->Command()->name, "setFocus");
    EXPECT_EQ((*list)[0]->NumParms(), 1);
    EXPECT_STREQ((*list)[1]->Command()->name, "evalRegs");
    EXPECT_EQ((*list)[1]->NumParms(), 0);
    // An "onEvent" block is stored as the ON_FRAME script.
    ASSERT_NE(desktop->GetEventScript(ON_FRAME), nullptr);
    EXPECT_EQ(desktop->GetEventScript(ON_FRAME)->Num(), 1);
    // The streamed message is only evaluated when the check fails, and then the list has a first
    // warning to read.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

// A wrong count warns but does not drop the statement. "resetTime", for example, takes none to two
// parameters, so three warn, while "set" accepts four.
TEST_F(GuiScriptTest, ParameterCountsAreCheckedAgainstTheTable) {
    struct Case {
        const char* script;
        bool warns;
    } cases[] = {
        {"set \"a\"", true},
        {"set \"a\" \"b\" \"c\" \"d\"", false},
        {"setFocus", true},
        {"setFocus \"a\" \"b\"", true},
        {"endGame \"x\"", true},
        {"resetTime \"1\" \"2\" \"3\"", true},
        {"resetTime", false},
        {"transition \"a\" \"b\" \"c\"", true},
        {"transition \"a\" \"b\" \"c\" \"d\" \"e\" \"f\" \"g\"", true},
        {"resetCinematics \"1\" \"2\"", false},
    };
    for (const Case& c : cases) {
        // Warnings pile up in testCommon, so each case starts from an empty list and a GUI of its
        // own.
        testCommon.Reset();
        vxUserInterfaceLocal fresh;
        vxWindow* root = new vxWindow(&fresh);
        fresh.SetDesktop(root);
        ParseGuiText(fresh, &dc, std::string("windowDef D { onAction { ") + c.script + " } }", "guis/s.gui");
        EXPECT_EQ(WarnedWith("incorrect number of parameters"), c.warns) << c.script;
        ASSERT_NE(root->GetEventScript(ON_ACTION), nullptr) << c.script;
        // Since a short statement is kept, running it must cope with the missing parameters.
        EXPECT_EQ(root->GetEventScript(ON_ACTION)->Num(), 1) << c.script;  // kept either way
    }
}

// A statement without its ";" takes the next ones as parameters; the grammar stays, but each
// command word so taken is reported with the file and its line.
TEST_F(GuiScriptTest, ACommandWordTakenAsAParameterWarnsWithItsLine) {
    // Only a whole word counts, so "settings" does not warn although it begins with "set". Case is
    // ignored, and the warning uses the table's spelling: "resettime" is reported as 'resetTime'.
    struct Case {
        const char* block;
        const char* warning;  // null: none
        int statements;
    } cases[] = {
        {"set \"a\" \"1\";\nset \"b\" \"2\";\n", nullptr, 2},
        {"set \"a\" \"1\"\nset \"b\" \"2\"\n", "guis/s.gui, line 3: script set takes the command word 'set'", 1},
        {"set \"a\" \"1\"\n\nresettime \"0\"\n", "line 4: script set takes the command word 'resetTime'", 1},
        {"transition \"a\" \"b\" \"c\" \"1\"\nrunScript \"x\"\n",
         "line 3: script transition takes the command word 'runScript'", 1},
        {"set \"text\" \"settings\"\n", nullptr, 1},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        vxUserInterfaceLocal fresh;
        vxWindow* root = new vxWindow(&fresh);
        fresh.SetDesktop(root);
        ParseGuiText(fresh, &dc, std::string("windowDef D { onAction {\n") + c.block + "} }", "guis/s.gui");
        ASSERT_NE(root->GetEventScript(ON_ACTION), nullptr) << c.block;
        EXPECT_EQ(root->GetEventScript(ON_ACTION)->Num(), c.statements) << c.block;
        if (c.warning) {
            // This check can fail with no warnings at all, so the message tests for an empty list
            // before reading the first entry.
            EXPECT_TRUE(WarnedWith(c.warning))
                << c.block << (testCommon.warnings.empty() ? "" : testCommon.warnings.front());
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << c.block << testCommon.warnings.front();
        }
    }
}

// The fix-ups run as part of loading, so the material manager and the "title" state must be in
// place before Load.
TEST_F(GuiScriptTest, SetFixupsResolveTheirParameters) {
    vxRealMaterialDecls materials;
    vxScopedGlobal<vxDeclManager> guard{declManager, &materials};
    gui.SetStateString("title", "Main");
    Load(
        "definefloat level 2 windowDef W { rect 0, 0, 1, 1 onAction {"
        " set \"text\" \"gui::title\" ; set \"forecolor\" \"$level\" ; set \"background\" \"guis/bg\" ;"
        " set \"nothing\" \"$missing\" ; set \"cmd\" \"play menu_click\" } }");
    vxWindow* w = Full("W");
    ASSERT_NE(w, nullptr);
    vxGuiScriptList* list = Action(w);
    ASSERT_EQ(list->Num(), 5);
    // "gui::" binds a new variable of the window's own.
    vxGuiScript* bound = (*list)[0];
    // The target name has been replaced by the window's own variable, so running the statement
    // assigns straight to it.
    EXPECT_EQ(bound->Parm(0), &w->text);
    EXPECT_FALSE(bound->ParmOwned(1));
    EXPECT_STREQ(bound->Parm(1)->c_str(), "Main");
    // "$" names a desktop variable; its register stops driving it.
    EXPECT_EQ((*list)[1]->Parm(1), desktop->GetWinVarByName("level"));
    EXPECT_FALSE(desktop->GetRegisterList().FindRegister("level")->enabled);
    // A background target looks its material up now and gives it the GUI sort.
    EXPECT_EQ(materials.real["guis/bg"].GetSort(), -2.0f);
    // Unresolved names stay owned strings.
    EXPECT_TRUE((*list)[3]->ParmOwned(0));
    EXPECT_STREQ((*list)[3]->Parm(1)->c_str(), "$missing");
    // "cmd" names no window variable, so it stays a string that the script owns.
    EXPECT_TRUE((*list)[4]->ParmOwned(0));
}

// The sounds of a "cmd" text are looked up at fix-up; a text the lexer rejects is reported and
// does not end the GUI load.
TEST_F(GuiScriptTest, MalformedCommandTextOnlyWarns) {
    // After C++ and GUI unescaping, the command text is play followed by one opening quote that
    // never closes.
    Load("windowDef W { rect 0, 0, 1, 1 onAction { set \"cmd\" \"play \\\"unterminated\" } }");
    EXPECT_TRUE(WarnedWith("command")) << (testCommon.warnings.empty() ? "" : testCommon.warnings.front());
    ASSERT_NE(Full("W"), nullptr);
    // The warning does not alter the statement: when run, it still passes the text on as written.
    EXPECT_EQ(Run(Full("W")), "play \"unterminated");
}

// Three statements cover a rect taken from another window, an unknown target with an unknown "$"
// name, and too few parameters.
TEST_F(GuiScriptTest, TransitionFixupsMakeVectors) {
    Load(
        "windowDef A { rect 10, 20, 30, 40 onEvent { } windowDef B { rect 1, 2, 3, 4 onAction {"
        " transition \"rect\" \"$A::rect\" \"1,2,3\" \"100\" ;"
        " transition \"nowhere\" \"1 2 3 4\" \"$nowhere\" \"100\" ;"
        " transition \"rect\" \"1 1 1 1\" } } }");
    vxWindow* b = Full("B");
    ASSERT_NE(b, nullptr);
    vxGuiScriptList* list = Action(b);
    vxGuiScript* t = (*list)[0];
    EXPECT_EQ(t->Parm(0), &b->rect);
    ASSERT_EQ(t->Parm(1)->Kind(), WINVAR_VEC4);
    // A's rect carried from the desktop's space into B's parent A: x 10 - 10, y 20 - 20.
    EXPECT_EQ(static_cast<vxWinVec4*>(t->Parm(1))->Value(), vxVec4(0, 0, 30, 40));
    // Commas are accepted between the numbers, and the missing fourth component becomes 0.
    EXPECT_EQ(static_cast<vxWinVec4*>(t->Parm(2))->Value(), vxVec4(1, 2, 3, 0));
    EXPECT_TRUE(WarnedWith("a transition does not have a valid destination var nowhere"));
    // A "$" name that cannot be resolved still ends up as a vector, all zeros, so the parameter
    // has the right kind.
    EXPECT_EQ(static_cast<vxWinVec4*>((*list)[1]->Parm(2))->Value(), vxVec4(0, 0, 0, 0));
    EXPECT_TRUE(WarnedWith("has a bad transition definition"));
}

// A "cmd" target adds to the command text: " ; " goes between commands, and the parameters after
// the first value are put in quotes. Any other target is assigned the first value only, so
// "ignored" has no effect.
TEST_F(GuiScriptTest, SetAddsCommandsOrAssigns) {
    Load(
        "windowDef W { rect 0, 0, 1, 1 onAction {"
        " set \"cmd\" \"quit\" ; set \"cmd\" \"play\" \"a b\" \"c\" ; set \"text\" \"hello\" \"ignored\" } }");
    vxWindow* w = Full("W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Run(w), "quit ; play \"a b\" \"c\"");
    EXPECT_STREQ(w->text.c_str(), "hello");
    // After the assignment the variable's evaluation is off.
    EXPECT_FALSE(w->text.GetEval());
}

// Unlike "set" on "cmd", runScript puts its separator first even when the command text is still
// empty, hence the leading " ; ".
TEST_F(GuiScriptTest, RunScriptAlwaysWritesItsSeparator) {
    Load("windowDef W { rect 0, 0, 1, 1 onAction { runScript \"a\" ; runScript \"b\" } }");
    EXPECT_EQ(Run(Full("W")), " ; runScript a ; runScript b");
}

// The flag is inverted: "0" sets WIN_NOCURSOR and "1" clears it. It belongs to the desktop, not to
// the window whose script runs.
TEST_F(GuiScriptTest, ShowCursorSetsTheDesktopFlag) {
    Load("windowDef W { rect 0, 0, 1, 1 onAction { showCursor \"0\" } onESC { showCursor \"1\" } }");
    vxWindow* w = Full("W");
    Run(w);
    EXPECT_TRUE(desktop->GetFlags() & WIN_NOCURSOR);
    w->RunScript(ON_ESC);
    EXPECT_FALSE(desktop->GetFlags() & WIN_NOCURSOR);
}

// The new start is the GUI time minus the given offset, so T gets 1000 - 5 = 995. A single
// parameter is the offset for the script's own window: 1000 - 3 = 997.
TEST_F(GuiScriptTest, ResetTimeFindsItsWindow) {
    Load(
        "windowDef T { rect 0, 0, 1, 1 onTime 10 { } } windowDef W { rect 0, 0, 1, 1 onAction {"
        " resetTime \"T\" \"5\" } onESC { resetTime \"Nobody\" \"7\" } onEnter { resetTime \"3\" } }");
    vxWindow* t = Full("T");
    vxWindow* w = Full("W");
    gui.SetTime(1000);
    // Set beforehand so that the check after Run can see the reset clear it.
    t->noTime = true;
    Run(w);
    EXPECT_EQ(t->timelineStart, 995);
    EXPECT_FALSE(t->noTime);
    w->RunScript(ON_ESC);
    EXPECT_EQ(w->timelineStart, 993);  // an unknown window resets the script's own
    w->RunScript(ON_ENTER);
    EXPECT_EQ(w->timelineStart, 997);
}

// The optional fifth and sixth parameters are fractions of the duration: 0.25 of 100 gives an
// acceleration time of 25, and 0.5 gives a deceleration time of 50.
TEST_F(GuiScriptTest, TransitionQueuesAndMarksTheWindow) {
    Load(
        "windowDef W { rect 0, 0, 1, 1 onAction { transition \"forecolor\" \"0 0 0 0\" \"1 1 1 1\" \"100\" }"
        " onESC { transition \"forecolor\" \"0 0 0 0\" \"1 1 1 1\" \"100\" \"0.25\" }"
        " onEnter { transition \"forecolor\" \"0 0 0 0\" \"1 1 1 1\" \"100\" \"0.25\" \"0.5\" }"
        " onTrigger { transition \"text\" \"0 0 0 0\" \"1 1 1 1\" \"100\" } }");
    vxWindow* w = Full("W");
    gui.SetTime(50);
    // Each run adds a transition without replacing the earlier one on the same variable, so the
    // three are queued in the order run.
    Run(w);
    w->RunScript(ON_ESC);
    w->RunScript(ON_ENTER);
    ASSERT_EQ(w->NumTransitions(), 3);
    EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
    EXPECT_FALSE(w->foreColor.GetEval());
    struct Case {
        float accel, decel;
    } expected[] = {{0, 0}, {25, 0}, {25, 50}};  // five parameters: no deceleration
    for (int i = 0; i < 3; i++) {
        const vxTransitionData& t = w->GetTransition(i);
        EXPECT_EQ(t.data, &w->foreColor);
        EXPECT_EQ(t.interp.startTime, 50);
        EXPECT_EQ(t.interp.accelTime, expected[i].accel) << i;
        EXPECT_EQ(t.interp.decelTime, expected[i].decel) << i;
        EXPECT_EQ(t.interp.endValue, vxVec4(1, 1, 1, 1));
    }
    // "text" is not a vector, which shows only when the script runs: it warns and the queue stays
    // at three.
    w->RunScript(ON_TRIGGER);
    EXPECT_EQ(w->NumTransitions(), 3);
    // The message carries the name of the GUI object, not the file name that Load gave the parser.
    EXPECT_TRUE(WarnedWith("Bad transition in gui guis/test.gui in window W"));
}

// Every statement here lacks parameters it needs to act, yet stays in the list. Running them must
// leave the command text, timeline, cursor flag, transitions and text untouched.
TEST_F(GuiScriptTest, CommandsShortOfParametersDoNothing) {
    Load(
        "windowDef T { rect 0, 0, 1, 1 onEvent { } } windowDef W { rect 0, 0, 1, 1 onAction {"
        " set \"text\" ; setFocus ; resetTime ; showCursor ; localSound ; runScript ; transition \"rect\" \"1\" \"2\" ;"
        " set \"cmd\" } }");
    vxWindow* w = Full("W");
    const int start = w->timelineStart;
    EXPECT_EQ(Run(w), "");
    EXPECT_EQ(w->timelineStart, start);
    EXPECT_FALSE(desktop->GetFlags() & WIN_NOCURSOR);
    EXPECT_EQ(w->NumTransitions(), 0);
    EXPECT_STREQ(w->text.c_str(), "");
}

// W's script has one statement after the whole if chain, so "after" must appear whichever branch
// was taken.
TEST_F(GuiScriptTest, ConditionsPickTheirBranch) {
    Load(
        "definefloat pick 0 windowDef W { rect 0, 0, 1, 1 onAction {"
        " if ( \"Desktop::pick\" == 1 ) { runScript \"one\" } else if ( \"Desktop::pick\" == 2 ) {"
        " runScript \"two\" } else { runScript \"other\" } runScript \"after\" } }"
        " windowDef P { rect 0, 0, 1, 1 onAction { if 1 { runScript \"never\" } runScript \"plain\" } }");
    vxWindow* w = Full("W");
    // "definefloat" creates a float variable on the desktop, which is what makes this cast valid.
    vxWinFloat* pick = static_cast<vxWinFloat*>(desktop->GetWinVarByName("pick"));
    struct Case {
        float value;
        const char* text;
    } cases[] = {{1, " ; runScript one ; runScript after"},
                 {2, " ; runScript two ; runScript after"},
                 {0, " ; runScript other ; runScript after"}};
    for (const Case& c : cases) {
        *pick = c.value;
        // The new value is written first, so the run after the reset works out the condition from
        // it.
        vxWindow::ResetExpressionState();  // another window was evaluated since
        EXPECT_EQ(Run(w), c.text) << c.value;
    }
    // A constant condition emits no operation, so its window has none and skips both branches.
    EXPECT_EQ(Run(Full("P")), " ; runScript plain");
}

// A has to hold the focus first, or the check that its flag was cleared would prove nothing.
TEST_F(GuiScriptTest, SetFocusMovesTheDesktopFocus) {
    Load(
        "windowDef A { rect 0, 0, 1, 1 onAction { setFocus \"B\" } } windowDef B { rect 0, 0, 1, 1"
        " onAction { } }");
    vxWindow* a = Full("A");
    vxWindow* b = Full("B");
    a->SetFocusChild(a);
    Run(a);
    EXPECT_EQ(desktop->GetFocusChild(), b);
    EXPECT_FALSE(a->GetFlags() & WIN_FOCUS);
    EXPECT_TRUE(b->GetFlags() & WIN_FOCUS);
}

}  // namespace
