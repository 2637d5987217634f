// The interpreter: what each operation computes, the text of values, the limits of its stacks
// and its statement budget, entity events with their arguments and defaults, object fields,
// multi-frame events and the error and trace texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>

#include "game/script/ScriptCompiler.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

class ScriptInterpreterTest : public ScriptRunTest {
protected:
    // Runs main, whose body prints; returns what it printed (or the error).
    std::string Printed(const std::string& body) {
        game.printed.clear();
        std::string error = Run("void main() {\n" + body + "\n}\n");
        if (!error.empty()) {
            return "error: " + error;
        }
        return game.printed;
    }
};

struct OpCase {
    const char* body;
    const char* printed;
};

// Each body prints one value through a string sum (whole floats "%d", others "%f").
TEST_F(ScriptInterpreterTest, OperationsComputeTheirTableResults) {
    const OpCase cases[] = {
        {"float x = 7; float y = 0; sys.print(\"\" + (x / y));", "2147483647"},  // 1e30, saturated
        {"float x = 7; float y = 2; sys.print(\"\" + (x / y));", "3.500000"},
        {"float x = 7; float y = -2; sys.print(\"\" + (x % y));", "1"},
        {"float x = -7; float y = 2; sys.print(\"\" + (x % y));", "-1"},
        {"float x = 7.9; float y = 2.5; sys.print(\"\" + (x % y));", "1"},
        {"float x = 7; float y = 0; sys.print(\"\" + (x % y));", "7"},
        {"float x = 7.5; float y = 0.5; sys.print(\"\" + (x % y));", "7.500000"},  // divisor truncates to 0
        {"float x = -2147483648; float y = -1; sys.print(\"\" + (x % y));", "0"},
        {"float y = 5; float z = 0; y /= z; sys.print(\"\" + y);", "2147483647"},
        {"float y = 5; float z = 0; y %= z; sys.print(\"\" + y);", "0"},
        {"float y = 9; float z = 4; y %= z; sys.print(\"\" + y);", "1"},
        {"vector v = '1 2 3'; float z = 0; v /= z; float inf = 1 / z; sys.print(\"\" + (v == inf * '1 1 1'));", "1"},
        {"vector v = '2 4 8'; float z = 2; v /= z; sys.print(\"\" + v);", "1 2 4"},
        {"float a = 5; float b = 3; sys.print(\"\" + (a & b) + \" \" + (a | b));", "1 7"},
        {"float a = 0; sys.print(\"\" + ~a);", "-1"},
        {"float a = 6; float b = 3; a &= b; sys.print(\"\" + a); a |= 8; sys.print(\" \" + a);", "2 10"},
        {"float a = -2.7; sys.print(\"\" + int(a));", "-2"},
        {"float a = 1e20; sys.print(\"\" + int(a));", "2147483647"},
        {"float a = 3; float b = 4; sys.print(\"\" + (a < b) + (a > b) + (a <= 3) + (a >= 4) + (a == 3) + (a != 3));",
         "101010"},
        {"vector a = '1 2 3'; vector b = '4 5 6'; sys.print(\"\" + (a * b));", "32"},
        {"vector a = '1 2 3'; float f = 2; sys.print(\"\" + (a * f) + \",\" + (f * a));", "2 4 6,2 4 6"},
        {"vector a = '1 2 3'; vector b = '1 1 1'; sys.print(\"\" + (a - b) + \",\" + (a + b) + \",\" + -a);",
         "0 1 2,2 3 4,-1 -2 -3"},
        {"vector a = '1 2 3'; sys.print(\"\" + (a == '1 2 3') + (a != '1 2 3') + !a);", "100"},
        {"float a = 1; a++; a++; a--; sys.print(\"\" + a);", "2"},
        {"float a = 2; a *= 3; a += 1; a -= 2; sys.print(\"\" + a);", "5"},
        {"vector v = '1 2 3'; v *= 2; v += '1 1 1'; v -= '0 0 1'; sys.print(\"\" + v);", "3 5 6"},
        {"string s = \"ab\"; string t = \"ab\"; string e; sys.print(\"\" + (s == t) + (s != t) + (!s) + (!e));",
         "1001"},
        {"string s = \"a\"; float f = 3; sys.print(s + f);", "a3"},
        {"string s = \"a\"; float f = 2.5; sys.print(s + f);", "a2.500000"},
        {"float f = 2.5; sys.print(f + \"b\");", "2.500000b"},
        {"vector v = '1.5 2 -3'; sys.print(v + \"|\" + (\"|\" + v));", "1.5 2 -3||1.5 2 -3"},
        {"boolean b; float f = 2; b = f; string s = b; sys.print(s); f = 0; b = f; s = b; sys.print(s);", "truefalse"},
        {"boolean b; float f = 0.5; b = f; f = b; sys.print(\"\" + f);", "1"},
        {"float z = 0; float n = -z; if (n) { sys.print(\"taken\"); } sys.print(\"\" + (!n) + (n && 1) + (n || 0));",
         "taken100"},
        {"float a = 1; float b = 0; sys.print(\"\" + (a && b) + (a || b) + (b || b));", "010"},
        {"float i; float sum; for (i = 0; i < 10; i++) { if (i == 5) { continue; } sum += i; } sys.print(\"\" + sum);",
         "40"},
        {"float i; while (1) { i++; if (i > 3) { break; } } sys.print(\"\" + i);", "4"},
    };
    for (const OpCase& c : cases) {
        game.warnings.clear();
        EXPECT_EQ(Printed(c.body), c.printed) << c.body;
    }
}

TEST_F(ScriptInterpreterTest, DivisionByZeroWarnsWithTheThreadFileAndLine) {
    EXPECT_EQ(Printed("float x = 1; float y = 0;\nx = x / y;"), "");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "test.script(12): Thread 'main': Divide by zero");
}

TEST_F(ScriptInterpreterTest, StringsAreCutTo127Characters) {
    const std::string hundred(100, 'x');
    const std::string text = Printed("string s = \"" + hundred +
                                     "\"; s = s + s; sys.print(s); sys.print(\"|\");"
                                     "s = s + 12345; sys.print(s);");
    EXPECT_EQ(text, std::string(127, 'x') + "|" + std::string(127, 'x'));
}

// A C++ evaluator of the same random expressions: the interpreter must agree bit for bit.
TEST_F(ScriptInterpreterTest, RandomExpressionsMatchAReferenceEvaluator) {
    std::mt19937 rng(1234);
    const char* ops[] = {"+", "-", "*", "/"};
    // Leaves are variables, so that nothing is folded while compiling.
    std::function<std::string(int, float&)> gen = [&](int depth, float& value) -> std::string {
        if (depth == 0 || rng() % 3 == 0) {
            const int n = static_cast<int>(rng() % 19);
            value = static_cast<float>(n - 9) * 0.75f;
            return "v" + std::to_string(n);
        }
        float a;
        float b;
        const std::string left = gen(depth - 1, a);
        const std::string right = gen(depth - 1, b);
        const int op = rng() % 4;
        switch (op) {
            case 0: value = a + b; break;
            case 1: value = a - b; break;
            case 2: value = a * b; break;
            default: value = b == 0.0f ? 1e30f : a / b; break;
        }
        return "(" + left + ops[op] + right + ")";
    };
    std::string body;
    std::vector<float> expected;
    for (int i = 0; i < 40; i++) {
        float v;
        std::string expr = gen(4, v);
        while (!std::isfinite(v) || std::fabs(v) > 1e20f) {
            expr = gen(4, v);
        }
        expected.push_back(v);
        body += "r = " + expr + "; if (r == " + "expected" + std::to_string(i) +
                ") { sys.print(\"y\"); } else { "
                "sys.print(\"n" +
                std::to_string(i) + " \" + r); }\n";
    }
    std::string globals;
    for (int n = 0; n < 19; n++) {
        globals += "float v" + std::to_string(n) + " = " + std::to_string((n - 9) * 0.75) + ";\n";
    }
    for (size_t i = 0; i < expected.size(); i++) {
        char text[64];
        snprintf(text, sizeof(text), "%.9g", expected[i]);
        globals += "float expected" + std::to_string(i) + " = " + text + ";\n";
    }
    game.printed.clear();
    ASSERT_EQ(Run(globals + "void main() { float r;\n" + body + "}\n"), "");
    EXPECT_EQ(game.printed, std::string(expected.size(), 'y'));
}

TEST_F(ScriptInterpreterTest, ALoopThatNeverWaitsIsStoppedByTheBudget) {
    const std::string error = Run("void main() { float i; while (1) { i++; } }");
    EXPECT_NE(error.find("runaway loop error"), std::string::npos) << error;
    EXPECT_NE(error.find("Thread 'main'"), std::string::npos) << error;
}

// The budget counts every statement, a comparison and the branch on it as two: four a pass
// here, so the 5,000,000th statement is the jump back after 1,250,000 increments.
TEST_F(ScriptInterpreterTest, TheBudgetEndsARunAtTheSameStatementEveryTime) {
    const std::string error = Run("float i; void main() { while (i < 10000000) { i++; } }");
    EXPECT_NE(error.find("runaway loop error"), std::string::npos) << error;
    EXPECT_EQ(*program->GetDef(nullptr, "i", &defNamespace)->value.floatPtr, 1250000.0f);
}

TEST_F(ScriptInterpreterTest, ALoopThatWaitsEveryPassRunsOn) {
    ASSERT_EQ(Run("float n; void main() { while (1) { n++; sys.waitFrame(); } }"), "");
    ASSERT_EQ(Frames(5), "");
    EXPECT_EQ(*program->GetDef(nullptr, "n", &defNamespace)->value.floatPtr, 6.0f);
}

// Each call level keeps its own locals across returns and across waits deep in the stack.
TEST_F(ScriptInterpreterTest, NestedCallsKeepTheirFramesAcrossReturnsAndWaits) {
    game.printed.clear();
    ASSERT_EQ(Run("float fib(float n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
                  "float down(float n) { float mine = n * 10; if (n > 0) { sys.waitFrame(); down(n - 1); }\n"
                  "  sys.print(\" \" + mine); return mine + n; }\n"
                  "void main() { float before = 7; sys.print(\"\" + fib(15)); sys.print(\" \" + down(3));\n"
                  "  sys.print(\" \" + before); }\n"),
              "");
    EXPECT_EQ(game.printed, "610");
    ASSERT_EQ(Frames(4), "");
    EXPECT_EQ(game.printed, "610 0 10 20 30 33 7");
}

struct ProgramCase {
    const char* name;
    const char* text;  // defines main
    int frames;        // run after main starts
    const char* printed;
};

// Small whole programs through calls, returns of every kind, recursion, waits, entity events
// and threads, each checked by what it prints once its frames have run.
TEST_F(ScriptInterpreterTest, SmallProgramsPrintTheirResults) {
    const ProgramCase cases[] = {
        {"recursion",
         "float fib(float n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
         "void main() { sys.print(\"\" + fib(20)); }",
         0, "6765"},
        {"mutual recursion",
         "float odd(float n);\n"
         "float even(float n) { if (n == 0) { return 1; } return odd(n - 1); }\n"
         "float odd(float n) { if (n == 0) { return 0; } return even(n - 1); }\n"
         "void main() { sys.print(\"\" + even(10) + odd(7) + even(7)); }",
         0, "110"},
        {"returned kinds",
         "vector v(float x) { return x * '1 2 3'; }\n"
         "string s(float x) { if (x > 1) { return \"big\"; } return \"small\"; }\n"
         "boolean b(float x) { return x > 1; }\n"
         "entity e() { return sys.getEntity(\"box\"); }\n"
         "void main() { vector r = v(2); string t = s(3) + s(0); string f = b(2);\n"
         "  sys.print(r + \",\" + t + \",\" + f + \",\" + (e() == sys.getEntity(\"box\"))); }",
         0, "2 4 6,bigsmall,true,1"},
        {"arguments and locals",
         "float mix(float a, vector v, string t, float b) { float local = a * 10; return local + v_y + b; }\n"
         "void main() { float x = 3; sys.print(\"\" + mix(x, '5 6 7', \"ignored\", 0.5) + \" \" + x); }",
         0, "36.500000 3"},
        {"comparisons that branch",
         "void main() { float a = 2; float b = 3; float z = 0; float big = 1e30; float inf = big * big;\n"
         "  float nan = inf - inf; string s;\n"
         "  if (a == b) { s = s + \"e\"; } if (a != b) { s = s + \"n\"; } if (a <= b) { s = s + \"l\"; }\n"
         "  if (a >= b) { s = s + \"g\"; } if (a < b) { s = s + \"L\"; } if (a > b) { s = s + \"G\"; }\n"
         "  if (z == -z) { s = s + \"0\"; } if (nan == nan) { s = s + \"x\"; } if (nan != nan) { s = s + \"N\"; }\n"
         "  if (nan < a) { s = s + \"x\"; } if (nan >= a) { s = s + \"x\"; } sys.print(s); }",
         0, "nlL0N"},
        {"an early return from a loop",
         "float firstOver(float limit) { float i; for (i = 0; i < 100; i++) { if (i * i > limit) { return i; } }\n"
         "  return -1; }\n"
         "void main() { sys.print(\"\" + firstOver(50) + \" \" + firstOver(20000)); }",
         0, "8 -1"},
        {"waits inside calls",
         "float step(float n) { sys.waitFrame(); return n + 1; }\n"
         "void main() { float n = step(step(0)); sys.print(\"\" + n); n = step(n); sys.print(\" \" + n); }",
         3, "2 3"},
        {"entity events in a loop",
         "void main() { entity e = sys.getEntity(\"box\"); float i; float sum;\n"
         "  for (i = 0; i < 5; i++) { sum = e.testAdd(sum, i); }\n"
         "  sys.print(\"\" + sum + e.testEcho(\"x\") + e.testDouble('1 0 2')); }",
         0, "10x!2 0 4"},
        {"an event on a missing entity",
         "void main() { entity none; float r = none.testAdd(1, 2); sys.print(\"\" + r + \"|\" + none.testEcho(\"y\")); "
         "}",
         0, "0|"},
        {"threads",
         "float shared;\n"
         "void worker(float n) { float i; for (i = 0; i < n; i++) { shared += 1; sys.waitFrame(); } }\n"
         "void main() { float t = thread worker(3); sys.waitForThread(t); sys.print(\"\" + shared); }",
         5, "3"},
        {"a thread started from a call",
         "void child(string tag) { sys.print(tag); sys.waitFrame(); sys.print(tag + \"2\"); }\n"
         "float start() { thread child(\"c\"); return 9; }\n"
         "void main() { sys.print(\"\" + start()); sys.waitFrame(); sys.waitFrame(); sys.print(\"m\"); }",
         3, "c9c2m"},
    };
    AddEntity(5, "box");
    for (const ProgramCase& c : cases) {
        game.printed.clear();
        EXPECT_EQ(Run(c.text), "") << c.name;
        EXPECT_EQ(Frames(c.frames), "") << c.name;
        EXPECT_EQ(game.printed, c.printed) << c.name;
        vxThread::Restart();
        vxEvent::ClearEventList();
    }
}

// The interpreter runs statements as they were linked: code compiled where a restart freed
// statements, and code a console compile adds after a run, runs as compiled.
TEST_F(ScriptInterpreterTest, CodeCompiledAfterARunRunsAsCompiled) {
    game.printed.clear();
    ASSERT_EQ(Run("void main() { float a = 2; float b = 3; sys.print(\"\" + (a * b)); }"), "");
    EXPECT_EQ(game.printed, "6");

    program->Restart();
    ASSERT_TRUE(program->CompileText("map.script",
                                     "void main() { float a = 5; float b = 7; sys.print(\"\" + (a + b)); }", false));
    game.printed.clear();
    ASSERT_EQ(ErrorOf([&] { (new vxThread(program->FindFunction("main")))->Start(); }), "");
    EXPECT_EQ(game.printed, "12");

    ASSERT_TRUE(program->CompileText("console", "void extra() { float c = 4; sys.print(\" \" + (c - 1)); }", true));
    ASSERT_EQ(ErrorOf([&] { (new vxThread(program->FindFunction("extra")))->Start(); }), "");
    EXPECT_EQ(game.printed, "12 3");
}

// main and 63 nested calls fit in 64 frames; one call more does not.
TEST_F(ScriptInterpreterTest, TheCallStackHolds64Frames) {
    const std::string recurse = "void r(float n) { if (n > 0) { r(n - 1); } }\n";
    EXPECT_EQ(Run(recurse + "void main() { r(62); }"), "");
    const std::string error = Run(recurse + "void main() { r(63); }");
    EXPECT_NE(error.find("call stack overflow"), std::string::npos) << error;
}

// Locals of exactly the given size, then a call that pushes one argument of the given type.
static std::string FrameOfSize(int floats, const char* parmType, const char* argument) {
    std::string text = std::string("void g(") + parmType + " p) {}\nvoid main() {\n";
    for (int i = 0; i < floats; i++) {
        text += "float l" + std::to_string(i) + ";\n";
    }
    return text + "g(" + argument + ");\n}\n";
}

TEST_F(ScriptInterpreterTest, PushesStopAtTheEndOfTheLocalsStack) {
    EXPECT_EQ(Run(FrameOfSize(3071, "float", "1")), "");  // 12284 bytes in use
    EXPECT_NE(Run(FrameOfSize(3071, "vector", "'1 2 3'")).find("Push: locals stack overflow\n"), std::string::npos);
    EXPECT_EQ(Run(FrameOfSize(3040, "string", "\"s\"")), "");  // 12160
    EXPECT_NE(Run(FrameOfSize(3041, "string", "\"s\"")).find("PushString: locals stack overflow\n"), std::string::npos);
}

TEST_F(ScriptInterpreterTest, EntityEventsReceiveTypedArguments) {
    vxScriptTestEntity* ent = AddEntity(5, "box");
    AddEntity(7, "other");
    game.printed.clear();
    ASSERT_EQ(
        Run("void main() { entity e = sys.getEntity(\"box\"); entity o = sys.getEntity(\"other\");\n"
            "sys.print(\"\" + e.testAdd(2, 3.5) + \",\" + e.testEntity(o) + \",\" + e.testEcho(\"hi\"));\n"
            "sys.print(\",\" + e.testDouble('1 2 3') + \",\" + e.testInt(-2.7) + \",\" + e.testEntityOrNull(o));\n"
            "entity none; sys.print(\",\" + e.testEntityOrNull(none)); }"),
        "");
    EXPECT_EQ(game.printed, "5.500000,7,hi!,2 4 6,-2,7,-1");
    EXPECT_EQ(ent->calls, (std::vector<std::string>{"add", "entity other", "echo hi", "int -2", "entity", "null"}));
}

// A call on a reference that names no entity, or on one that does not answer, is dropped
// with the default value of its return type.
TEST_F(ScriptInterpreterTest, DroppedEventsGiveTheirDefaultValues) {
    vxEntity* plain = game.Spawn(3, 1, "plain");
    (void)plain;
    game.printed.clear();
    ASSERT_EQ(Run("void main() { entity gone; entity p = sys.getEntity(\"plain\");\n"
                  "string s = \"x\"; s = gone.testEcho(\"a\"); sys.print(\"[\" + s + \"]\");\n"
                  "sys.print(\"\" + gone.testAdd(1, 2) + gone.testDouble('1 1 1') + p.testAdd(1, 2));\n"
                  "entity e = p.testUnanswered(1); sys.print(\"\" + !e); }"),
              "");
    EXPECT_EQ(game.printed, "[]00 0 001");
}

TEST_F(ScriptInterpreterTest, AMissingEntityArgumentEndsTheThreadAndForgetsTheReceiver) {
    vxScriptTestEntity* ent = AddEntity(5, "box");
    game.printed.clear();
    ASSERT_EQ(Run("void main() { entity e = sys.getEntity(\"box\"); entity none;\n"
                  "e.testEntity(none); sys.print(\"after\"); }"),
              "");
    EXPECT_EQ(game.printed, "");
    EXPECT_TRUE(ent->calls.empty());
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("Entity not found for event 'testEntity'. Terminating thread."), std::string::npos);
    // The thread is queued for removal; its saved state names no receiver.
    EXPECT_TRUE(mainThread->IsDying());
    // The receiver is forgotten: a handler's multi-frame start now names the wrong entity.
    EXPECT_NE(ErrorOf([&] {
                  mainThread->GetInterpreter().BeginMultiFrameEvent(ent, &EV_Thread_Execute);
              }).find("BeginMultiFrameEvent called with wrong entity"),
              std::string::npos);
}

TEST_F(ScriptInterpreterTest, AMultiFrameEventRepeatsWithTheSameArgumentsUntilItEnds) {
    vxScriptTestEntity* ent = AddEntity(5, "slow");
    ent->multiFrameRuns = 3;
    game.printed.clear();
    ASSERT_EQ(Run("void main() { entity e = sys.getEntity(\"slow\"); float x = 4; e.testSlow(x); x = 9;\n"
                  "sys.print(\"done\"); }"),
              "");
    EXPECT_EQ(game.printed, "");
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "");
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "done");
    EXPECT_EQ(ent->calls, (std::vector<std::string>{"slow begin 4", "slow again 4", "slow again 4"}));
}

struct ReceiverEventCase {
    const char* name;
    const char* body;  // main's, where "e" answers the test events and "p" none of them
    int frames;        // run after main starts
    const char* printed;
    std::vector<std::string> calls;
};

// An event whose only argument is its receiver, the usual call, runs as every call runs: the
// value returned and the stack as it was, nested in another call's arguments, dropped with the
// default where nothing answers, and repeated over frames.
TEST_F(ScriptInterpreterTest, ReceiverOnlyEventsRunAsEveryEventRuns) {
    const ReceiverEventCase cases[] = {
        {"values and locals",
         "float a = 7; float n = e.testCount(); n = e.testCount() + a; sys.print(\"\" + n + \" \" + a);",
         0,
         "9 7",
         {"count", "count"}},
        {"in a loop",
         "float i; float sum; for (i = 0; i < 3; i++) { sum = sum + e.testCount(); }\n"
         "sys.print(\"\" + sum + \" \" + i);",
         0,
         "6 3",
         {"count", "count", "count"}},
        {"in another call's arguments",
         "sys.print(\"\" + e.testAdd(e.testCount(), e.testCount() * 10));",
         0,
         "21",
         {"count", "count", "add"}},
        {"a missing receiver", "entity none; float r = 5; r = none.testCount(); sys.print(\"\" + r);", 0, "0", {}},
        {"a receiver that does not answer", "float r = 5; r = p.testCount(); sys.print(\"\" + r);", 0, "0", {}},
        {"over frames",
         "e.testSlowCount(); sys.print(\"done\");",
         2,
         "done",
         {"slow count begin", "slow count again", "slow count again"}},
    };
    vxScriptTestEntity* ent = AddEntity(5, "box");
    game.Spawn(3, 1, "plain");
    for (const ReceiverEventCase& c : cases) {
        ent->calls.clear();
        ent->multiFrameRuns = 3;
        game.printed.clear();
        EXPECT_EQ(
            Run(std::string("void main() { entity e = sys.getEntity(\"box\"); entity p = sys.getEntity(\"plain\");\n") +
                c.body + "\n}\n"),
            "")
            << c.name;
        EXPECT_EQ(Frames(c.frames), "") << c.name;
        EXPECT_EQ(game.printed, c.printed) << c.name;
        EXPECT_EQ(ent->calls, c.calls) << c.name;
        vxThread::Restart();
        vxEvent::ClearEventList();
    }
}

// Seven statements before the loop and seven a pass (the comparison and its branch, the
// increment, the receiver's push, the call, the store of its value and the jump back), each
// counted: the budget's 5,000,000th statement is the 714,285th pass's call, which never runs.
TEST_F(ScriptInterpreterTest, TheBudgetCountsAReceiverOnlyEventAndItsPush) {
    vxScriptTestEntity* ent = AddEntity(5, "box");
    const std::string error =
        Run("float i; float pad; void main() { entity e = sys.getEntity(\"box\"); pad = 1; pad = 2; pad = 3;\n"
            "while (i < 10000000) { i++; e.testCount(); } }");
    EXPECT_NE(error.find("runaway loop error"), std::string::npos) << error;
    EXPECT_EQ(*program->GetDef(nullptr, "i", &defNamespace)->value.floatPtr, 714285.0f);
    EXPECT_EQ(ent->calls.size(), 714284u);
}

// A call's push and the call run as one linked step; a change to either statement, or a
// restart that compiles other code in their place, runs as the statements now are.
TEST_F(ScriptInterpreterTest, APatchedOrReplacedEventCallRunsAsItNowIs) {
    vxScriptTestEntity* box = AddEntity(5, "box");
    vxScriptTestEntity* other = AddEntity(7, "other");
    const std::string text =
        "entity e; entity o; void f(entity x);\nvoid main() { e.testCount(); }\nvoid f(entity x) { sys.print(\"f\"); "
        "}\n";
    ASSERT_EQ(Compile(TestEventDeclarations() + text), "");
    program->GetDef(&typeEntity, "e", &defNamespace)->value.intPtr[0] = vxInterpreter::ReferenceTo(box);
    program->GetDef(&typeEntity, "o", &defNamespace)->value.intPtr[0] = vxInterpreter::ReferenceTo(other);
    const vxScriptFunction* main = program->FindFunction("main");
    ASSERT_NE(main, nullptr);
    const int push = main->firstStatement;
    ASSERT_EQ(program->GetStatement(push + 1).op, OP_EVENTCALL);
    const auto runMain = [&] { return ErrorOf([&] { (new vxThread(program->FindFunction("main")))->Start(); }); };

    ASSERT_EQ(runMain(), "");
    EXPECT_EQ(box->calls, (std::vector<std::string>{"count"}));

    // The call now names another event.
    box->multiFrameRuns = 1;
    program->GetStatement(push + 1).a = program->GetDef(nullptr, "testSlowCount", &defNamespace);
    ASSERT_EQ(runMain(), "");
    EXPECT_EQ(box->calls, (std::vector<std::string>{"count", "slow count begin"}));

    // The push now names another receiver.
    program->GetStatement(push).a = program->GetDef(&typeEntity, "o", &defNamespace);
    ASSERT_EQ(runMain(), "");
    EXPECT_EQ(other->calls, (std::vector<std::string>{"slow count begin"}));

    // The call is now a script function's, of the same argument.
    program->GetStatement(push + 1).op = OP_CALL;
    program->GetStatement(push + 1).a = program->GetDef(nullptr, "f", &defNamespace);
    game.printed.clear();
    ASSERT_EQ(runMain(), "");
    EXPECT_EQ(game.printed, "f");
    EXPECT_EQ(other->calls.size(), 1u);

    // Restarted, with a script function's call where the event call stood.
    program->Restart();
    game.printed.clear();
    const std::string replaced =
        TestEventDeclarations() +
        "entity e; void f(entity x);\nvoid main() { f(e); }\nvoid f(entity x) { sys.print(\"f\"); }\n";
    ASSERT_TRUE(program->CompileText("test.script", replaced.c_str(), false));
    game.printed.clear();
    ASSERT_EQ(program->FindFunction("main")->firstStatement, push);
    ASSERT_EQ(program->GetStatement(push + 1).op, OP_CALL);
    ASSERT_EQ(runMain(), "");
    EXPECT_EQ(game.printed, "f");
    EXPECT_EQ(box->calls.size(), 2u);
}

// A handler that calls a script function on the calling thread: the event's arguments are
// popped before the function's frame is built on top of them.
TEST_F(ScriptInterpreterTest, AHandlerMayEnterAScriptFunctionOnTheCallingThread) {
    AddEntity(5, "caller");
    game.printed.clear();
    ASSERT_EQ(
        Run("void back() { sys.print(\"back\"); }\n"
            "void main() { entity e = sys.getEntity(\"caller\"); e.testCallBack(\"back\"); sys.print(\"main\"); }"),
        "");
    EXPECT_EQ(game.printed, "backmain");
}

TEST_F(ScriptInterpreterTest, ObjectFieldsAndCallsCheckTheirObject) {
    vxScriptTestEntity* ent = AddEntity(5, "obj");
    game.printed.clear();
    ASSERT_EQ(Compile(TestEventDeclarations() +
                      "object thing { float count; string label; vector where; void bump(); };\n"
                      "void thing::bump() { count++; sys.print(\"bump\"); }\n"
                      "void use(thing t) { t.count = 5; t.label = \"L\"; t.where = '1 2 3'; t.bump();\n"
                      "sys.print(\"\" + t.count + t.label + t.where); }\n"),
              "");
    ASSERT_TRUE(ent->scriptObject.SetType("thing"));
    game.printed.clear();
    const vxScriptFunction* use = program->FindFunction("use");
    ASSERT_NE(use, nullptr);
    // The entity's reference becomes the object parameter.
    vxThread* thread = new vxThread;
    thread->CallFunction(ent, use, true);
    ASSERT_EQ(ErrorOf([&] { thread->Start(); }), "");
    EXPECT_EQ(game.printed, "bump6L1 2 3");

    // The same function on a reference whose entity has no script object: reads give zeros,
    // stores do nothing, and the object call is skipped.
    vxScriptTestEntity* bare = AddEntity(6, "bare");
    game.printed.clear();
    vxThread* other = new vxThread;
    other->CallFunction(bare, use, true);
    ASSERT_EQ(ErrorOf([&] { other->Start(); }), "");
    EXPECT_EQ(game.printed, "00 0 0");
}

// A field handle packs the entity's number + 1 and the offset; a reference that names no entity,
// an earlier occupant of the slot among them, gives none.
TEST_F(ScriptInterpreterTest, FieldHandlesPackTheEntityAndTheOffset) {
    const int ref = vxInterpreter::ReferenceTo(AddEntity(4093, "last"));
    EXPECT_EQ(vxInterpreter::MakeFieldHandle(0, 4), 0);
    EXPECT_EQ(vxInterpreter::MakeFieldHandle(ref + (1 << 12), 4), 0);
    const int handle = vxInterpreter::MakeFieldHandle(ref, 12);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(handle & 0x1FFF, 4094);
    EXPECT_EQ(static_cast<unsigned int>(handle) >> 13, 12u);
}

TEST_F(ScriptInterpreterTest, ScriptErrorsNameTheFileLineAndThreadAfterTheStackTrace) {
    game.printed.clear();
    const std::string error = Run("void f() {\nsys.error(\"boom\");\n}\nvoid main() { f(); }");
    EXPECT_EQ(error, "test.script(11): Thread 'main': boom\n");
    EXPECT_NE(game.printed.find("test.script : f\n"), std::string::npos) << game.printed;
    EXPECT_NE(game.printed.find("test.script : main\n<NO FUNCTION>\n"), std::string::npos) << game.printed;
    EXPECT_EQ(vxThread::CurrentThread(), nullptr);
}

TEST_F(ScriptInterpreterTest, AnEmptyInterpreterHasNoStack) {
    vxInterpreter interpreter;
    game.printed.clear();
    interpreter.StackTrace();
    EXPECT_EQ(game.printed, "<NO STACK>\n");
    EXPECT_TRUE(interpreter.Execute());
    EXPECT_EQ(interpreter.CurrentLine(), 0);
    EXPECT_STREQ(interpreter.CurrentFile(), "");
}

TEST_F(ScriptInterpreterTest, DebugOutputTracesCallsAndReturns) {
    ASSERT_EQ(Compile("void f() { }\nvoid main() { f(); }"), "");
    vxThread* thread = new vxThread(program->FindFunction("main"));
    thread->GetInterpreter().debugOutput = true;
    game.time = 32;
    game.printed.clear();
    ASSERT_EQ(ErrorOf([&] { thread->Start(); }), "");
    EXPECT_EQ(game.printed,
              "32: call 'f' from 'main'(line 2)\n"
              "32: test.script(1): exit f return to main(line 2)\n"
              "32: test.script(2): exit main done\n");
}

TEST_F(ScriptInterpreterTest, AThreadThatStartsItselfEndsInAScriptError) {
    const std::string error = Run("void f() { thread f(); }\nvoid main() { thread f(); }");
    EXPECT_NE(error.find("thread starts nested too deep"), std::string::npos) << error;
    EXPECT_EQ(vxThread::CurrentThread(), nullptr);
}

TEST_F(ScriptInterpreterTest, VariableTextReadsLocalsAndGlobals) {
    ASSERT_EQ(Compile("float g = 2.5; string s = \"hi\";\nvoid main() { vector v = '1 2 3'; sys.waitFrame(); }"), "");
    vxThread* thread = new vxThread(program->FindFunction("main"));
    ASSERT_EQ(ErrorOf([&] { thread->Start(); }), "");
    vxStr text;
    EXPECT_TRUE(thread->GetInterpreter().GetVariableText("v", text, -1));
    EXPECT_STREQ(text.c_str(), "1,2,3");
    EXPECT_TRUE(thread->GetInterpreter().GetVariableText("g", text, -1));
    EXPECT_STREQ(text.c_str(), "2.5");
    EXPECT_TRUE(thread->GetInterpreter().GetVariableText("s", text, -1));
    EXPECT_STREQ(text.c_str(), "\"hi\"");
    EXPECT_FALSE(thread->GetInterpreter().GetVariableText("nothing", text, -1));
}

}  // namespace

namespace {

// An object thread runs at once on a valid object and yields its number; on a reference whose
// entity is gone it is skipped with 0, as an object call is with the zero vector and "".
TEST_F(ScriptInterpreterTest, ObjectThreadsAndCallsOnRemovedEntities) {
    vxScriptTestEntity* ent = AddEntity(5, "obj");
    ASSERT_EQ(Compile("object thing { float count; void run(float x); vector where(); string label(); };\n"
                      "void thing::run(float x) { count = x; sys.print(\"ran\" + x); }\n"
                      "vector thing::where() { return '1 2 3'; }\n"
                      "string thing::label() { return \"L\"; }\n"
                      "void use(thing t) { float n = thread t.run(5); sys.print(\" n\" + n + \" \" + t.count);\n"
                      "vector v = '9 9 9'; v = t.where(); string s = \"x\"; s = t.label();\n"
                      "sys.print(\" \" + v + \" [\" + s + \"]\"); }\n"),
              "");
    ASSERT_TRUE(ent->scriptObject.SetType("thing"));
    const vxScriptFunction* use = program->FindFunction("use");
    game.printed.clear();
    vxThread* thread = new vxThread;
    thread->CallFunction(ent, use, true);
    ASSERT_EQ(ErrorOf([&] { thread->Start(); }), "");
    EXPECT_EQ(game.printed, "ran5 n2 5 1 2 3 [L]");

    game.RemoveEntity(5);
    game.printed.clear();
    vxThread* again = new vxThread;
    vxEntity* stand = game.Spawn(5, 2, "standin");  // the slot is reused by an entity without an object
    again->CallFunction(stand, use, true);
    ASSERT_EQ(ErrorOf([&] { again->Start(); }), "");
    EXPECT_EQ(game.printed, " n0 0 0 0 0 []");
}

}  // namespace
