// Window expressions: grammar and grouping, constants and temporaries, the limits, variables
// and their late resolution, evaluation caching, and a differential check against a small
// evaluator of the same grammar.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "core/math/Math.h"
#include "framework/decls/DeclTable.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/ui/UiTestSupport.h"

namespace {

class WindowExprTest : public vxGuiTest {};

// The right operand takes in everything that follows at its own level: 10 - 4 - 3 is 10 - (4 - 3)
// = 9, and 1 - 2 + 3 is 1 - (2 + 3) = -4. Levels still bind as usual, so 2 + 3 * 4 is 14.
TEST_F(WindowExprTest, ArithmeticGroupsFromTheRight) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"2 * 3 + 4", 10},       {"2 + 3 * 4", 14}, {"10 - 4 - 3", 9},     {"1 - 2 + 3", -4}, {"8 / 4 / 2", 4},
        {"(8 / 4) / 2", 1},      {"7 % 3", 1},      {"-7 % 3", -1},        {"5 % 0", 0},      {"7.9 % 2.9", 1},
        {"-2147483648 % -1", 0}, {"3 > 2", 1},      {"2 >= 3", 0},         {"2 < 3", 1},      {"3 <= 3", 1},
        {"3 == 3", 1},           {"3 != 3", 0},     {"0 && 5", 0},         {"2 && 5", 1},     {"0 || 0", 0},
        {"0 || 3", 1},           {"1 ? 7 : 9", 7},  {"0 ? 7 : 9", 9},      {"-.", 0},         {".", 0},
        {"- 4 * 2", -8},         {"1 + 2 > 2", 1},  {"0 && 1 ? 5 : 6", 0},
    };
    // The modulo works on integers: 7.9 % 2.9 is 7 % 2 = 1, a zero divisor gives 0, and
    // -2147483648 % -1 gives 0 where plain int arithmetic would overflow. "&&" and "?" share a
    // level, so 0 && 1 ? 5 : 6 is 0 && (1 ? 5 : 6) = 0.
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.text), c.value) << c.text;
    }
    // The warnings of all cases have piled up by now, so this also shows that 5 % 0 is silent,
    // unlike a division by zero.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

class vxTableDecls : public vxMaterialDeclManager {
public:
    vxTableDecls() {
        table.snap = true;
        for (float v : {5.0f, 7.0f, 9.0f, 5.0f}) {
            table.values.Append(v);
        }
    }
    // Name lookup serves the parser, which turns "ramp" into an index; DeclByIndex then serves
    // evaluation. Both have to lead to the same table.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        return type == DECL_TABLE && vxStr::CompareNoCase(name, "ramp") == 0 ? &table : nullptr;
    }
    // The index has to agree with the 3 given to the record below, since that is the number the
    // parser stores in the op.
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        return type == DECL_TABLE && index == 3 ? &table : nullptr;
    }
    vxDeclTable table;
    // Only its index is asked; after the table, whose record it sets.
    vxDeclRecordDouble record{&table, "ramp", DECL_TABLE, 3, "materials/tables.mtr"};
};

TEST_F(WindowExprTest, TablesAreLookedUpByIndexAtEvaluation) {
    vxTableDecls tables;
    // Declared after tables, so the guard is destroyed first and the global does not outlive the
    // object it points to.
    vxScopedGlobal<vxDeclManager> guard(declManager, &tables);
    vxWindow win(&gui);
    int reg = Parse(&win, "ramp[0.34] * 10 + ramp[time]");
    ASSERT_GE(win.NumOps(), 1);
    EXPECT_EQ(win.GetOp(0).opType, EXPR_TABLE);
    EXPECT_EQ(win.GetOp(0).a, 3);
    gui.SetTime(0);
    // At time 0 this is 7 * 10 + 5: 0.34 picks the second value whole, with no blending towards
    // the third, and 0 picks the first.
    EXPECT_EQ(win.UpdateRegisters(reg, true), 75.0f);
}

// The expression runs every frame; the warning comes once per window.
TEST_F(WindowExprTest, DivideByZeroGivesTheDividendAndWarnsOncePerWindow) {
    vxWindow win(&gui);
    win.SetName("meter");
    vxWindow other(&gui);
    other.SetName("gauge");
    int reg = Parse(&win, "1 / 0");
    int otherReg = Parse(&other, "(time + 2) / 0");
    // Clears whatever parsing may have reported, so that the count below covers evaluation alone.
    testCommon.Reset();
    // Force is true, so each call evaluates again and each window divides by zero 500 times. In
    // frame 3 the second window gives 48 + 2 = 50, its dividend.
    for (int frame = 0; frame < 500; frame++) {
        gui.SetTime(frame * 16);
        EXPECT_EQ(win.UpdateRegisters(reg, true), 1.0f);
        EXPECT_EQ(other.UpdateRegisters(otherReg, true), static_cast<float>(frame * 16 + 2));
    }
    ASSERT_EQ(2u, testCommon.warnings.size());
    EXPECT_TRUE(WarnedWith("Divide by zero in window 'meter' in guis/test.gui"));
    EXPECT_TRUE(WarnedWith("Divide by zero in window 'gauge' in guis/test.gui"));
}

TEST_F(WindowExprTest, TimeConditional) {
    EXPECT_EQ(Eval("time > 1000 ? 1 : 0", 1000), 0.0f);
    EXPECT_EQ(Eval("time > 1000 ? 1 : 0", 1001), 1.0f);
    // The name of the time is matched without regard to case.
    EXPECT_EQ(Eval("TIME * 2", 21), 42.0f);
    // Alone, the time still makes the window evaluate: no stale time from another window.
    EXPECT_EQ(Eval("time", 2651), 2651.0f);
    EXPECT_EQ(Eval("time", 2123), 2123.0f);
}

TEST_F(WindowExprTest, ConstantsShareRegistersAfterTheTimePlaceholder) {
    vxWindow win(&gui);
    // Register 0 is set aside for the time, so the first constant lands in 1. The second parse of
    // "5" finds it there, and a bare constant needs no op.
    EXPECT_EQ(Parse(&win, "5"), 1);
    ASSERT_EQ(win.NumExpressionRegisters(), 2);
    EXPECT_EQ(win.GetExpressionRegister(0), -9999999.0f);
    EXPECT_EQ(win.GetExpressionRegister(1), 5.0f);
    EXPECT_EQ(Parse(&win, "5"), 1);
    EXPECT_EQ(win.NumExpressionRegisters(), 2);
    EXPECT_EQ(win.NumOps(), 0);
}

// The temporary flags are shared by all windows and indexed by register number. A constant is
// reused only while its register is not flagged, so what b parses can change which register a
// gets.
TEST_F(WindowExprTest, ConstantsAreNotSharedWhereAnotherWindowMadeATemporary) {
    vxWindow a(&gui);
    vxWindow b(&gui);
    Parse(&a, "1");  // a: 0 time, 1 the constant 1
    Parse(&a, "4");  // 2
    Parse(&a, "5");  // 3
    EXPECT_EQ(Parse(&a, "5"), 3);
    Parse(&b, "2 + 3");  // b: constants 1 and 2, temporary 3
    EXPECT_EQ(Parse(&a, "5"), 4) << "register 3 is now a temporary of b: 5 gets a new register";
    EXPECT_EQ(Parse(&a, "4"), 2);
    // Parsing a child between save and restore leaves the parent's table as it was.
    bool before = vxWindow::TemporaryFlags()[10];
    // The save has to come before the child is parsed. Twelve products give the child enough
    // temporaries to reach register 10, which makes the flag a good probe for the restore.
    a.SaveExpressionParseState();
    vxWindow child(&gui);
    for (int i = 0; i < 12; i++) {
        Parse(&child, "time * 2");
    }
    EXPECT_TRUE(vxWindow::TemporaryFlags()[10]);
    a.RestoreExpressionParseState();
    EXPECT_EQ(vxWindow::TemporaryFlags()[10], before);
}

TEST_F(WindowExprTest, BadNegativeNumberWarnsAndReadsTheTime) {
    vxWindow win(&gui);
    int reg = Parse(&win, "- foo");
    // The failed expression falls back to register 0, the slot of the time, and not to a constant
    // zero.
    EXPECT_EQ(reg, 0);
    EXPECT_TRUE(WarnedWith("Bad negative number 'foo'"));
    EXPECT_TRUE(WarnedWith("guis/test.gui")) << "parser warnings name the file";
}

TEST_F(WindowExprTest, VariablesOfEachKind) {
    vxWindow* win = new vxWindow(&gui);
    win->SetName("w");
    desktop->InsertChild(win, nullptr);
    win->foreColor = vxVec4(0.1f, 0.2f, 0.3f, 0.4f);
    vxWinInt* count = new vxWinInt();
    count->SetName("count");
    win->AddDefinedVariable(count);
    vxWinStr* label = new vxWinStr();
    label->SetName("label");
    win->AddDefinedVariable(label);
    gui.GetStateDict()->Set("hp", "12.5");

    // Names holding "::" are quoted, or the lexer splits them. A reference runs Init with its own
    // text, so a plain name sets the variable from that text ("visible" reads as 0).
    struct Case {
        const char* text;
        float value;
    } cases[] = {
        {"forecolor[2]", 0.3f}, {"forecolor[1 + 2]", 0.4f},
        {"forecolor", 0.1f},  // component selected by register 0 below
        {"visible", 0.0f},      {"\"gui::hp\" * 2", 25.0f},
    };
    // A vector without an index uses register 0, the time, as its component. 100 is no valid
    // component, so the plain "forecolor" case gets the first one, 0.1.
    gui.SetTime(100);
    for (const Case& c : cases) {
        int reg = Parse(win, c.text);
        EXPECT_FLOAT_EQ(win->UpdateRegisters(reg, true), c.value) << c.text;
    }
    count->SetValue(7);
    int reg = Parse(win, "count");
    // Set a second time because parsing the reference has just initialised count from the text
    // "count", which overwrote the 7.
    count->SetValue(7);
    EXPECT_EQ(win->UpdateRegisters(reg, true), 7.0f);
    reg = Parse(win, "label");
    label->Set("3.5");
    // A string variable takes part by its numeric value, here 3.5.
    EXPECT_EQ(win->UpdateRegisters(reg, true), 3.5f);
    // A rectangle is no number.
    reg = Parse(win, "rect");
    EXPECT_EQ(reg, 0);
    EXPECT_TRUE(WarnedWith("Var expression not vec4, float or int 'rect'"));
}

// With no index given, the time picks the component: 2 gives 30, while 4 and 500 lie outside 0 to
// 3 and give the first, 10.
TEST_F(WindowExprTest, VectorComponentFollowsTheTimeInTheFirstMilliseconds) {
    vxWindow win(&gui);
    win.foreColor = vxVec4(10, 20, 30, 40);
    int reg = Parse(&win, "forecolor");
    // Repeated after the parse, since a reference initialises the variable from its own text.
    win.foreColor = vxVec4(10, 20, 30, 40);
    struct Case {
        int time;
        float value;
    } cases[] = {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 10}, {500, 10}};
    for (const Case& c : cases) {
        gui.SetTime(c.time);
        EXPECT_EQ(win.UpdateRegisters(reg, true), c.value) << c.time;
    }
}

TEST_F(WindowExprTest, LateResolutionOfAWindowDefinedLater) {
    vxWindow* first = AddChild(desktop, "first");
    int reg = Parse(first, "\"second::forecolor\"");
    ASSERT_EQ(first->NumOps(), 1);
    // -2 in b marks a name still waiting to be resolved. Evaluation passes over such an op, so its
    // result stays 0.
    EXPECT_EQ(first->GetOp(0).b, -2);
    EXPECT_EQ(first->UpdateRegisters(reg, true), 0.0f) << "skipped until resolved";
    vxWindow* second = AddChild(desktop, "second");
    second->foreColor = vxVec4(0.5f, 0, 0, 1);
    // Has to run once the second window exists. It turns the pending name into a pointer to the
    // variable and changes b to -1, which means no component index was given.
    first->ResolveExpressionNames();
    EXPECT_EQ(first->GetOp(0).b, -1);
    EXPECT_EQ(first->GetOp(0).Var(), &second->foreColor);
    EXPECT_EQ(first->UpdateRegisters(reg, true), 0.5f);
    // A name that never resolves reads 0.
    int missing = Parse(first, "\"nowhere::x\"");
    first->ResolveExpressionNames();
    EXPECT_EQ(first->UpdateRegisters(missing, true), 0.0f);
}

TEST_F(WindowExprTest, PendingNamesAreFreedWithTheWindow) {
    // Under LeakSanitizer a copy that only late resolution would free shows here.
    vxWindow* win = AddChild(desktop, "w");
    Parse(win, "\"later::a\" + \"later::b\"");
    // Neither name has been resolved, so ClearContents itself has to free both copies; the window
    // that is deleted below covers the destructor's path.
    win->ClearContents();
    EXPECT_EQ(win->NumOps(), 0);
    vxWindow* other = new vxWindow(&gui);
    Parse(other, "\"later::c\"");
    delete other;
}

TEST_F(WindowExprTest, SameWindowWithoutForceReusesTheLastResults) {
    vxWindow win(&gui);
    vxWinFloat* speed = new vxWinFloat();
    speed->SetName("speed");
    win.AddDefinedVariable(speed);
    int reg = Parse(&win, "speed * 2");
    speed->SetValue(3.0f);
    // Evaluates although force is false, because win is not yet the last evaluated window. From
    // then on an unforced call returns the stored 6, until force brings 4 * 2 = 8.
    EXPECT_EQ(win.UpdateRegisters(reg, false), 6.0f);
    speed->SetValue(4.0f);
    EXPECT_EQ(win.UpdateRegisters(reg, false), 6.0f) << "no evaluation for the same window";
    EXPECT_EQ(win.UpdateRegisters(reg, true), 8.0f);
    // A register number beyond those of the window reads 0 instead of reaching outside the table.
    EXPECT_EQ(win.UpdateRegisters(4096, false), 0.0f);
    EXPECT_EQ(vxWindow::LastEvaluated(), &win);
    {
        vxWindow other(&gui);
        // -1 asks for no register, yet the call still evaluates and makes this window the last
        // evaluated one.
        other.UpdateRegisters(-1, false);
        EXPECT_EQ(vxWindow::LastEvaluated(), &other);
    }
    // Were the pointer kept, a new window at the same address would pass for already evaluated and
    // return stale results.
    EXPECT_EQ(vxWindow::LastEvaluated(), nullptr) << "a destroyed window is no longer the last evaluated";
}

TEST_F(WindowExprTest, LimitsWarnAndCarryOn) {
    vxWindow win(&gui);
    // The time slot and MAX - 1 constants fill the table exactly. Constant i sits in register i +
    // 1, which is why 7 is found in 8 further down.
    for (int i = 0; i < vxWindow::MAX_EXPRESSION_REGISTERS - 1; i++) {
        win.expressionConstant(static_cast<float>(i));
    }
    EXPECT_EQ(win.NumExpressionRegisters(), vxWindow::MAX_EXPRESSION_REGISTERS);
    EXPECT_TRUE(testCommon.warnings.empty());
    // -1 is not among the constants, so it needs a new register. A full table warns and hands out
    // register 0, and the count stays at the limit.
    EXPECT_EQ(win.expressionConstant(-1.0f), 0);
    EXPECT_TRUE(WarnedWith("expressionConstant: gui guis/test.gui hit MAX_EXPRESSION_REGISTERS"));
    EXPECT_EQ(win.expressionTemporary(), 0);
    EXPECT_TRUE(WarnedWith("expressionTemporary: gui guis/test.gui hit MAX_EXPRESSION_REGISTERS"));
    EXPECT_EQ(win.expressionConstant(7.0f), 8) << "existing constants are still found";

    vxWindow ops(&gui);
    for (int i = 0; i < vxWindow::MAX_EXPRESSION_OPS; i++) {
        ops.expressionOp();
    }
    testCommon.Reset();
    vxWindowExpressionOp* first = &const_cast<vxWindowExpressionOp&>(ops.GetOp(0));
    // With the op table full, the caller still gets a valid op to write to, the first one, and the
    // count does not grow.
    EXPECT_EQ(ops.expressionOp(), first);
    EXPECT_EQ(ops.NumOps(), vxWindow::MAX_EXPRESSION_OPS);
    EXPECT_TRUE(WarnedWith("expressionOp: gui guis/test.gui hit MAX_EXPRESSION_OPS"));
}

TEST_F(WindowExprTest, DeepNestingIsReportedNotFollowed) {
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    vxWindow win(&gui);
    Parse(&win, deep.c_str());
    EXPECT_TRUE(WarnedWith("expression nested too deeply"));
    EXPECT_TRUE(WarnedWith("guis/test.gui, line 1"));
    testCommon.Reset();
    std::string chain = "1";
    // A flat chain nests as deeply as brackets do: the right operand of each minus is the whole
    // rest of the text, so every " - 1" adds a level of recursion.
    for (int i = 0; i < 5000; i++) {
        chain += " - 1";
    }
    vxWindow win2(&gui);
    Parse(&win2, chain.c_str());
    EXPECT_TRUE(WarnedWith("expression nested too deeply"));
    // Ordinary depth is untouched.
    EXPECT_EQ(Eval("((((((((((2))))))))))* (3 ? (1 + (2 * (3 - (4 / 2)))) : 0)"), 6.0f);
}

TEST_F(WindowExprTest, ConditionalWithoutColonConsumesTheToken) {
    vxWindow win(&gui);
    // The 9 is the length of the text. The ";" is read where ":" is looked for and is not put
    // back, so the next token is "3".
    vxParser src("1 ? 2 ; 3", 9, "guis/test.gui", GUI_PARSER_FLAGS);
    int reg = win.ParseExpression(&src);
    vxToken next;
    ASSERT_TRUE(src.ReadToken(&next));
    EXPECT_EQ(next, "3");
    EXPECT_EQ(win.UpdateRegisters(reg, true), 2.0f);
}

// ---- differential check ----

// A reference evaluator of the same grammar and grouping, written as a plain recursive descent
// over a token list; it computes in floats as the window does.
class Reference {
public:
    // Keeps a reference to the token list, not a copy, so the list has to outlive the object.
    Reference(const std::vector<std::string>& t, float time) : tokens(t), now(time) {}
    float Run() { return Level(4); }

private:
    // At the end it returns null without moving pos, so a step back is right only after a token
    // was really read.
    const std::string* Next() { return pos < tokens.size() ? &tokens[pos++] : nullptr; }

    // Level 0 is a term, then come products, sums, comparisons, and the logical operators with
    // "?". The left operand is read one level tighter and the right one at the same level, which
    // gives the grouping from the right.
    float Level(int p) {
        if (p == 0) {
            return Term();
        }
        float a = Level(p - 1);
        const std::string* t = Next();
        if (!t) {
            return a;
        }
        static const char* const ops[5][7] = {
            {}, {"*", "/", "%"}, {"+", "-"}, {">", ">=", "<", "<=", "==", "!="}, {"&&", "||", "?"}};
        // The rows are padded with null pointers up to seven entries, hence the test of op before
        // the comparison.
        for (const char* op : ops[p]) {
            if (op && *t == op) {
                float b = Level(p);
                std::string o = op;
                if (o == "?") {
                    const std::string* colon = Next();
                    // The false operand is read at level 3, so a "&&" or "?" after it is not part
                    // of it. A token other than ":" is consumed all the same, and the false value
                    // is then 0.
                    float d = (colon && *colon == ":") ? Level(3) : 0.0f;
                    return a != 0.0f ? b : d;
                }
                return Apply(o, a, b);
            }
        }
        // The token is no operator of this level. It goes back for a looser level or a closing
        // bracket to take.
        pos--;
        return a;
    }

    // Needs a complete expression, as RandomExpression builds it, because Next is dereferenced
    // without a check. After "(" the inner level stops at ")", and the second Next drops it.
    float Term() {
        const std::string& t = *Next();
        if (t == "(") {
            float v = Level(4);
            Next();
            return v;
        }
        if (t == "time") {
            return now;
        }
        return std::stof(t);
    }

    static float Apply(const std::string& op, float a, float b) {
        if (op == "+")
            return a + b;
        if (op == "-")
            return a - b;
        if (op == "*")
            return a * b;
        if (op == "/")
            return b == 0.0f ? a : a / b;
        // A divisor of 0 becomes 1, which leaves a remainder of 0. -1 is answered before the
        // division, since the smallest int % -1 overflows.
        if (op == "%") {
            int x = vxMath::FloatToIntSat(a);
            int y = vxMath::FloatToIntSat(b);
            if (y == 0)
                y = 1;
            return y == -1 ? 0.0f : static_cast<float>(x % y);
        }
        if (op == ">")
            return a > b;
        if (op == ">=")
            return a >= b;
        if (op == "<")
            return a < b;
        if (op == "<=")
            return a <= b;
        if (op == "==")
            return a == b;
        if (op == "!=")
            return a != b;
        // Both operands are already computed, so there is no short circuit. The result is a zero
        // or exactly 1: 2 && 5 gives 1, not 5.
        if (op == "&&")
            return a == 0.0f ? a : (b == 0.0f ? b : 1.0f);
        if (op == "||")
            return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
        return 0.0f;
    }

    const std::vector<std::string>& tokens;
    size_t pos = 0;
    float now;
};

// Three picks in ten end in a leaf, and depth 0 forces one, so the recursion stops. Binary
// operands are not bracketed: the grammar, not the order of generation, decides the grouping, and
// both evaluators have to agree on it.
void RandomExpression(std::mt19937& rng, int depth, std::vector<std::string>& out) {
    static const char* const ops[] = {"+", "-", "*", "/", "%", ">", ">=", "<", "<=", "==", "!=", "&&", "||"};
    int pick = static_cast<int>(rng() % 10);
    if (depth <= 0 || pick < 3) {
        if (rng() % 5 == 0) {
            out.push_back("time");
        } else {
            out.push_back(std::to_string(rng() % 20));
        }
        return;
    }
    if (pick == 3) {
        out.push_back("(");
        RandomExpression(rng, depth - 1, out);
        out.push_back(")");
        return;
    }
    if (pick == 4) {
        // The operand after ":" is a comparison at most, so it is bracketed to stay whole.
        out.push_back("(");
        RandomExpression(rng, depth - 1, out);
        out.push_back("?");
        RandomExpression(rng, depth - 1, out);
        out.push_back(":");
        out.push_back("(");
        RandomExpression(rng, depth - 1, out);
        out.push_back(")");
        out.push_back(")");
        return;
    }
    RandomExpression(rng, depth - 1, out);
    // The 13 has to match the number of entries in ops.
    out.push_back(ops[rng() % 13]);
    RandomExpression(rng, depth - 1, out);
}

TEST_F(WindowExprTest, RandomExpressionsMatchTheReference) {
    // The seed is fixed and the generator's sequence is set by the C++ standard, so every run
    // checks the same 2000 expressions.
    std::mt19937 rng(12345);
    for (int n = 0; n < 2000; n++) {
        std::vector<std::string> tokens;
        RandomExpression(rng, 5, tokens);
        std::string text;
        for (const std::string& t : tokens) {
            // The spaces keep neighbouring tokens apart for the lexer.
            text += t + " ";
        }
        int time = static_cast<int>(rng() % 3000);
        float expected = Reference(tokens, static_cast<float>(time)).Run();
        float got = Eval(text.c_str(), time);
        // Zeros are common among the operands, so division warnings are expected. Any other
        // warning means the window did not read the text as intended and ends the test.
        for (const std::string& w : testCommon.warnings) {
            ASSERT_NE(w.find("Divide by zero"), std::string::npos) << text << ": " << w;
        }
        testCommon.Reset();
        // Equality is exact because both sides compute in floats. NaN differs from itself and
        // needs its own test; it can arise when large products overflow to infinity and are
        // subtracted.
        ASSERT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected)))
            << text << " = " << got << ", expected " << expected;
    }
}

}  // namespace
