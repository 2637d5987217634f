// Windows: defaults, clean-up, the small operations, variable lookup by name, the tree
// queries, the save-game variable codes and point conversions.
#include <string>

#include "tests/ui/UiTestSupport.h"
#include "ui/GuiScript.h"
#include "ui/SimpleWindow.h"

namespace {

// Builds small window trees by hand under the fixture's desktop, or single windows on the stack,
// and checks what each operation leaves behind. Trees are read back through two views, the child
// list and the list of draw entries, where an entry holds a full window in win or a simple one in
// simp. Lookups by name, variable codes and hit tests run on those trees without a frame, so a
// test sets positions, bindings and registers itself before it asks. Pointer comparisons show
// which window or variable answered, not just that one did.
class WindowTest : public vxGuiTest {};

TEST_F(WindowTest, NewWindowDefaults) {
    vxWindow win(&gui);
    EXPECT_EQ(win.forceAspectWidth, 640.0f);
    EXPECT_EQ(win.forceAspectHeight, 480.0f);
    EXPECT_EQ(win.matScalex, 1.0f);
    EXPECT_EQ(win.matScaley, 1.0f);
    EXPECT_TRUE(win.visible);
    EXPECT_FALSE(win.noTime);
    EXPECT_FALSE(win.noEvents);
    EXPECT_FALSE(win.hideCursor);
    EXPECT_EQ(static_cast<float>(win.textScale), 0.35f);
    EXPECT_EQ(win.backColor.Value(), vxVec4(0, 0, 0, 0));
    EXPECT_EQ(win.borderColor.Value(), vxVec4(0, 0, 0, 0));
    EXPECT_EQ(win.foreColor.Value(), vxVec4(1, 1, 1, 1));
    EXPECT_EQ(win.hoverColor.Value(), vxVec4(1, 1, 1, 1));
    EXPECT_EQ(win.matColor.Value(), vxVec4(1, 1, 1, 1));
    // A start of -1 marks a clock that has not started, since 0 is a valid start time.
    EXPECT_EQ(win.timelineStart, -1);
    EXPECT_EQ(win.GetFlags(), 0u);
    EXPECT_EQ(win.rect.Value().w, 0.0f);
    EXPECT_EQ(win.background, nullptr);
    EXPECT_EQ(win.GetParent(), nullptr);
}

TEST_F(WindowTest, ResetDefaultsWritesBoundVariablesToTheState) {
    vxWindow win(&gui);
    // Binding has to come before the reset, because the reset writes through the binding. The
    // "gui::" prefix is not part of the state key, and 0.35 is stored with six decimals.
    win.textScale.Init("gui::scale", &win);
    win.ResetDefaults();
    EXPECT_EQ(std::string(gui.GetStateDict()->GetString("scale")), "0.350000");
}

TEST_F(WindowTest, AppendCommandJoinsWithSemicolons) {
    vxWindow win(&gui);
    win.AppendCommand("play a");
    EXPECT_EQ(win.GetCommandText(), "play a");
    win.AppendCommand("play b");
    EXPECT_EQ(win.GetCommandText(), "play a ; play b");
    // A null command counts as empty text, but the separator is still added because text is
    // already there. The first append had nothing before it and so got no separator.
    win.AppendCommand(nullptr);
    EXPECT_EQ(win.GetCommandText(), "play a ; play b ; ");
}

TEST_F(WindowTest, HitTestsIncludeTheEdges) {
    vxWindow win(&gui);
    win.screenX = 10.0f;
    win.screenY = 20.0f;
    // The size comes from drawRect and the position from screenX and screenY, so the window covers
    // x 10 to 60 and y 20 to 50. The 100, 100 origin plays no part in ContainsPoint.
    win.drawRect.Set(100.0f, 100.0f, 50.0f, 30.0f);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {60, 50, true}, {60.01f, 50, false}, {9.99f, 20, false}, {35, 35, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(win.ContainsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // A rectangle given in the frame of drawRect moves with the screen position.
    EXPECT_TRUE(win.RectContainsPoint(vxRectangle(100, 100, 5, 5), 15, 25));
    // Relative to drawRect the rectangle has offset 0, so it lands on x 10 to 15 and y 20 to 25.
    // The corner 15, 25 is inside and 16 is just outside.
    EXPECT_FALSE(win.RectContainsPoint(vxRectangle(100, 100, 5, 5), 16, 25));
    // With inclusive edges an empty rectangle would still contain its own corner, here 10, 20.
    // Both tests must therefore reject a zero size separately.
    win.drawRect.Set(0, 0, 0, 0);
    EXPECT_FALSE(win.ContainsPoint(10, 20));
    EXPECT_FALSE(win.RectContainsPoint(vxRectangle(0, 0, 0, 0), 10, 20));
}

TEST_F(WindowTest, SearchIsDepthFirstAndIgnoresCase) {
    vxWindow* a = AddChild(desktop, "a");
    vxWindow* deep = AddChild(AddChild(a, "b"), "Target");
    // This sibling is nearer to the desktop than the other match, yet it comes after the whole
    // subtree of a, so a breadth-first search would return the wrong one.
    vxWindow* later = AddChild(desktop, "target");
    EXPECT_EQ(desktop->SearchChildByName("TARGET")->win, deep);
    EXPECT_NE(later, deep);
    EXPECT_EQ(desktop->SearchChildByName("Desktop"), nullptr) << "the starting window is not compared";
    EXPECT_EQ(desktop->FindChildByName("desktop")->win, desktop);
    vxWindowDrawEntry* self = desktop->FindChildByName("DESKTOP");
    vxWindowDrawEntry* other = a->FindChildByName("a");
    EXPECT_EQ(self, other) << "one shared entry answers every self-match";
    // Both pointers are the same entry, so the second call has also changed what self refers to:
    // self->win was the desktop and is now a. Read win before the next lookup.
    EXPECT_EQ(other->win, a);
    EXPECT_EQ(desktop->FindChildByName("missing"), nullptr);
}

TEST_F(WindowTest, InsertChildPlacesTheDrawEntry) {
    vxWindow* a = AddChild(desktop, "a");
    vxWindow* b = AddChild(desktop, "b");
    vxWindow* c = new vxWindow(&gui);
    // The second argument is the window to insert before, which gives the draw order a, c, b while
    // the child list reads a, b, c. An index from one list must not be used in the other.
    desktop->InsertChild(c, b);
    EXPECT_EQ(desktop->DrawEntryIndex(a), 0);
    EXPECT_EQ(desktop->DrawEntryIndex(c), 1);
    EXPECT_EQ(desktop->DrawEntryIndex(b), 2);
    EXPECT_EQ(c->GetChildIndex(), 2) << "children always grow at the end";
    EXPECT_EQ(c->GetParent(), desktop);
    desktop->RemoveChild(a);
    EXPECT_EQ(desktop->NumChildren(), 2);
    EXPECT_EQ(desktop->DrawEntryCount(), 2);
    EXPECT_EQ(desktop->DrawEntryIndex(a), -1);
    // RemoveChild takes the window out of both lists without destroying it, so whoever removes it
    // has to delete it.
    delete a;
}

TEST_F(WindowTest, VariableCodesForTheSaveGame) {
    vxWindow* child = AddChild(desktop, "child");
    vxWindow* grandchild = AddChild(child, "grandchild");
    vxWindowDrawEntry owner;
    // The search covers the windows below the starting one and reports in owner which window holds
    // the variable. The code alone is the same for the hoverColor of every full window.
    EXPECT_EQ(desktop->GetBuiltinVariableCode(&child->hoverColor, &owner), 388);
    EXPECT_EQ(owner.win, child);
    EXPECT_EQ(desktop->GetBuiltinVariableCode(&grandchild->rotate, &owner), 472);
    EXPECT_EQ(owner.win, grandchild);
    // The desktop's own variables are outside this search, hence -1, while GetVariableCode below
    // does find the same rect as 260. A variable without a code, such as text, gives -1 too.
    EXPECT_EQ(desktop->GetBuiltinVariableCode(&desktop->rect, &owner), -1);
    EXPECT_EQ(desktop->GetBuiltinVariableCode(&child->text, &owner), -1);
    EXPECT_EQ(desktop->GetVariableCode(&desktop->rect, &owner), 260);
    EXPECT_EQ(owner.win, desktop);
    struct Case {
        vxWinVar* var;
        int code;
    } cases[] = {{&child->rect, 260},      {&child->backColor, 292},  {&child->matColor, 324},
                 {&child->foreColor, 356}, {&child->hoverColor, 388}, {&child->borderColor, 420},
                 {&child->textScale, 452}, {&child->rotate, 472}};
    for (const Case& c : cases) {
        // The owner argument may be null when just the code is wanted.
        EXPECT_EQ(desktop->GetBuiltinVariableCode(c.var, nullptr), c.code);
    }
}

TEST_F(WindowTest, ClearContentsKeepsTransitionsAndTheRegisterFile) {
    vxWindow* win = AddChild(desktop, "w");
    // The multiplication emits an operation, so the zero count after clearing shows a real removal
    // and not a list that was empty from the start.
    Parse(win, "3 * time");
    AddChild(win, "inner");
    win->AddDefinedVariable(new vxWinFloat());
    win->SetEventScript(ON_ACTION, new vxGuiScriptList());
    vxWindowTimeEvent* ev = new vxWindowTimeEvent();
    ev->event = new vxGuiScriptList();
    ev->event->Append(new vxGuiScript());
    win->AddTimeEvent(ev);
    vxTransitionData t;
    // The target is a member of the window itself, not one of the defined variables that get
    // cleared, so the surviving transition still points at live storage.
    t.data = &win->rect;
    win->AddTransition(t);
    win->SetFlags(WIN_MODAL);
    // Taken before the clear, because the test needs the count to be unchanged and not to have a
    // particular value.
    int registers = win->NumExpressionRegisters();
    win->ClearContents();
    EXPECT_EQ(win->NumTransitions(), 1);
    EXPECT_EQ(win->NumExpressionRegisters(), registers);
    EXPECT_EQ(win->NumOps(), 0);
    EXPECT_EQ(win->NumChildren(), 0);
    EXPECT_EQ(win->DrawEntryCount(), 0);
    EXPECT_EQ(win->NumDefinedVariables(), 0);
    EXPECT_EQ(win->GetEventScript(ON_ACTION), nullptr);
    EXPECT_EQ(win->GetFlags(), 0u);
}

TEST_F(WindowTest, DrawContextReachesEveryFullWindow) {
    vxRecordingDrawContext dc;
    vxRecordingDrawContext simpleDc;
    vxWindow* a = AddChild(desktop, "a");
    a->forceAspectWidth = 320.0f;
    vxWindow* b = AddChild(a, "b");
    vxWindow plain(&simpleDc, &gui);
    plain.SetName("plain");
    vxSimpleWindow* simple = new vxSimpleWindow(&plain);
    desktop->AppendSimpleChild(simple);
    desktop->SetDrawContext(&dc);
    EXPECT_EQ(desktop->GetDrawContext(), &dc);
    EXPECT_EQ(a->GetDrawContext(), &dc);
    EXPECT_EQ(b->GetDrawContext(), &dc);
    // A simple window keeps the context it took from its source window. Changing the desktop's
    // context does not reach it.
    EXPECT_EQ(simple->dc, &simpleDc);
    // One size per full window, parent before child: desktop, a, b. Index 1 is therefore a with
    // its forced width of 320, and the assertion guards that index.
    ASSERT_EQ(dc.sizes.size(), 3u);
    EXPECT_EQ(dc.sizes[1].first, 320.0f);
    a->fontNum = 2;
    EXPECT_EQ(a->FontLineHeight(), 35.0f);
    // Measuring a line first selects the window's own font in the context, so the last recorded
    // font is 2.
    EXPECT_EQ(dc.fonts.back(), 2);
}

TEST_F(WindowTest, VariablesByName) {
    vxWindow* win = AddChild(desktop, "panel");
    // Two spellings lead to the same variable, and case does not matter in either.
    EXPECT_EQ(win->GetWinVarByName("BACKGROUND"), &win->backGroundName);
    EXPECT_EQ(win->GetWinVarByName("backGroundName"), &win->backGroundName);
    EXPECT_EQ(win->GetWinVarByName("hidecursor"), &win->hideCursor);
    EXPECT_EQ(win->GetWinVarByName("nothing"), nullptr);
    // A defined variable of a built-in name wins.
    vxWinFloat* mine = new vxWinFloat();
    mine->SetName("rotate");
    win->AddDefinedVariable(mine);
    EXPECT_EQ(win->GetWinVarByName("Rotate"), mine);
    // With fixup a register of the name stops driving it.
    Parse(win, "1");
    vxParser src("2", 1, "guis/test.gui", GUI_PARSER_FLAGS);
    // The register targets the defined variable, so while enabled it could overwrite a value that
    // a caller stores through the returned pointer.
    win->GetRegisterList().AddRegister("rotate", RK_FLOAT, &src, win, mine);
    win->GetWinVarByName("rotate", true);
    EXPECT_FALSE(win->GetRegisterList().FindRegister("rotate")->enabled);
    // A "gui::" name makes a new bound text every time.
    gui.GetStateDict()->Set("title", "Hi");
    vxWinVar* title = win->GetWinVarByName("gui::title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->c_str(), "Hi");
    // Results for such names cannot be compared by address or treated as the one variable of that
    // name, as a second request returns a different object.
    EXPECT_NE(win->GetWinVarByName("gui::title"), title);
    // Window paths resolve from the desktop, only with fixup.
    vxWindowDrawEntry* owner = nullptr;
    EXPECT_EQ(desktop->GetWinVarByName("panel::forecolor"), nullptr);
    // The part before "::" names the window and the rest its variable. The owner entry tells the
    // caller which window was found.
    EXPECT_EQ(desktop->GetWinVarByName("panel::forecolor", true, &owner), &win->foreColor);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->win, win);
}

TEST_F(WindowTest, SimpleWindowsAnswerSearchesAndVariableSets) {
    vxWindow plain(&gui);
    plain.SetName("Label");
    plain.rect = vxRectangle(1, 2, 3, 4);
    plain.text = "before";
    desktop->AppendSimpleChild(new vxSimpleWindow(&plain));
    vxWindowDrawEntry* entry = desktop->SearchChildByName("label");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->simp, nullptr);
    // The simple window carries over the values of the full window it was made from, here the
    // width 3.
    EXPECT_EQ(entry->simp->rect.Value().w, 3.0f);
    EXPECT_EQ(desktop->FindSimpleChildByName("LABEL"), entry->simp);
    desktop->SetChildVariableValue("label", "text", "after");
    EXPECT_STREQ(entry->simp->text.c_str(), "after");
    // Setting a value by name also turns evaluation off for that variable.
    EXPECT_FALSE(entry->simp->text.GetEval());
    vxWindowDrawEntry owner;
    // The same member has code 472 on a full window, so a code can be read correctly only together
    // with the kind of its owner.
    EXPECT_EQ(desktop->GetBuiltinVariableCode(&entry->simp->rotate, &owner), 380);
    EXPECT_EQ(owner.simp, entry->simp);
}

TEST_F(WindowTest, SetChildVariableValueOnAFullWindow) {
    vxWindow* win = AddChild(desktop, "meter");
    desktop->SetChildVariableValue("Meter", "forecolor", "0 1 0 1");
    EXPECT_EQ(win->foreColor.Value(), vxVec4(0, 1, 0, 1));
    EXPECT_FALSE(win->foreColor.GetEval());
    // An unknown window and an unknown variable are both ignored. These two calls pass simply by
    // returning.
    desktop->SetChildVariableValue("none", "forecolor", "1 1 1 1");
    desktop->SetChildVariableValue("meter", "none", "1 1 1 1");
}

TEST_F(WindowTest, PointConversionTruncatesAfterEveryStep) {
    desktop->rect = vxRectangle(5.6f, 0.0f, 640, 480);
    vxWindow* win = AddChild(desktop, "w");
    win->rect = vxRectangle(10.7f, -2.5f, 10, 10);
    float p[2] = {100.0f, 100.0f};
    win->ClientToScreen(p);
    // The offsets are cut, not the point: 10.7 and 5.6 add 15 instead of 16.3. In y, -2.5 is cut
    // toward zero to -2 and gives 98, where rounding down would give 97.
    EXPECT_EQ(p[0], 115.0f);
    EXPECT_EQ(p[1], 98.0f);
    // The way back subtracts the same cut offsets, 15 and -2, so the round trip is exact.
    win->ScreenToClient(p);
    EXPECT_EQ(p[0], 100.0f);
    EXPECT_EQ(p[1], 100.0f);
}

TEST_F(WindowTest, NextWindowUnderPointWalksDeepestFirst) {
    // Hit tests take the position from screenX and screenY and the size from drawRect, so both are
    // filled in here as no frame does it.
    auto place = [](vxWindow* w, float x, float y, float size) {
        w->screenX = x;
        w->screenY = y;
        w->drawRect.Set(x, y, size, size);
    };
    place(desktop, 0, 0, 640);
    vxWindow* back = AddChild(desktop, "back");
    vxWindow* front = AddChild(desktop, "front");
    vxWindow* inner = AddChild(front, "inner");
    place(back, 0, 0, 100);
    place(front, 0, 0, 100);
    place(inner, 10, 10, 10);
    // The last argument is the previous answer, and null starts the walk. At 15, 15 the order is
    // inner, front, back: children come before their parent, and later siblings before earlier
    // ones.
    EXPECT_EQ(desktop->NextWindowUnderPoint(15, 15, nullptr), inner);
    EXPECT_EQ(desktop->NextWindowUnderPoint(50, 50, nullptr), front);
    EXPECT_EQ(desktop->NextWindowUnderPoint(15, 15, inner), front);
    EXPECT_EQ(desktop->NextWindowUnderPoint(15, 15, front), back);
    EXPECT_EQ(desktop->NextWindowUnderPoint(700, 15, nullptr), nullptr);
}

TEST_F(WindowTest, TreeTests) {
    vxWindow* a = AddChild(desktop, "a");
    vxWindow* b = AddChild(a, "b");
    EXPECT_FALSE(desktop->HasActionScripts());
    EXPECT_FALSE(desktop->HasBoundVariablesBelow());
    // Both marks sit two levels below the desktop, so the queries have to descend through a, which
    // has neither.
    b->SetEventScript(ON_ACTION, new vxGuiScriptList());
    b->visible.Init("gui::shown", b);
    EXPECT_TRUE(desktop->HasActionScripts());
    EXPECT_TRUE(desktop->HasBoundVariablesBelow());
    EXPECT_FALSE(a->QualifiesAsSimple());
    EXPECT_FALSE(b->QualifiesAsSimple());
    vxWindow plain(&gui);
    EXPECT_TRUE(plain.QualifiesAsSimple());
    Parse(&plain, "time");
    EXPECT_TRUE(plain.QualifiesAsSimple()) << "a time reference emits no operation";
    Parse(&plain, "time * 2");
    EXPECT_FALSE(plain.QualifiesAsSimple());
}

TEST_F(WindowTest, MoveToStopsTheRectRegister) {
    vxWindow win(&gui);
    vxParser src("1, 2, 3, 4", 10, "guis/test.gui", GUI_PARSER_FLAGS);
    win.GetRegisterList().AddRegister("rect", RK_RECT, &src, &win, &win.rect);
    win.MoveTo(50, 60);
    // Had the register still been enabled, this update would have written 1, 2, 3, 4 over the
    // rectangle. The width staying 0 shows that it was never applied.
    win.UpdateRegisters(-1, true);
    EXPECT_EQ(win.rect.Value().x, 50.0f);
    EXPECT_EQ(win.rect.Value().w, 0.0f);
}

TEST_F(WindowTest, MemoryEstimateGrowsWithTheDefinition) {
    vxWindow win(&gui);
    int empty = win.Allocated();
    EXPECT_EQ(empty, 32);
    vxWinStr* s = new vxWinStr();
    s->SetName("abc");
    win.AddDefinedVariable(s);
    EXPECT_EQ(win.Allocated(), empty + 19);
    vxGuiScriptList* list = new vxGuiScriptList();
    list->Append(new vxGuiScript());
    win.SetEventScript(ON_ESC, list);
    // The estimate is a plain sum, 32 + 19 + 16 + 32 = 99, so a change in what is counted for any
    // part shows up here.
    EXPECT_EQ(win.Allocated(), empty + 19 + 16 + 32);
    EXPECT_GT(desktop->TreeSize(desktop), desktop->Allocated());
}

}  // namespace
