// Material expressions: grouping and priorities against a reference evaluator, folding, the
// evaluator's edge values (NaN comparisons, modulo), tables, sound, the register limit,
// constant registers and Print.
#include <cmath>
#include <random>

#include "tests/renderer/materials/MaterialTestFixture.h"

namespace {

// Each test wraps its expression as the red of a one-stage material, so the text goes through the
// whole material parser. The result is then read from the register that the stage's color[0]
// names.
class MaterialExpressionTest : public MaterialTest {
protected:
    // The material of one stage whose red is the expression.
    std::unique_ptr<vxTestMaterial> Expression(const std::string& expression) {
        return Body("{ map a\n red " + expression + " }");
    }
    // Parses a fresh material per call, so tables and settings changed before the call take
    // effect. The parse check is an EXPECT because gtest's fatal ASSERT macros only compile in
    // functions returning void.
    float Value(const std::string& expression, const float* parms = nullptr, float time = 0.0f) {
        auto m = Expression(expression);
        EXPECT_TRUE(m->parsed) << expression << AllWarnings();
        return Evaluate(m->material.get(), (*m)->GetStage(0)->color[0], time, parms);
    }
};

TEST_F(MaterialExpressionTest, GroupingAndEdgeValues) {
    // Operators of equal priority group to the right: 1 - 2 - 3 is 1 - ( 2 - 3 ) = 2, and 1 - 2 +
    // 3 is 1 - ( 2 + 3 ) = -4. Modulo works on truncated integers, so 7.9 % 2.5 is 7 % 2 = 1, and
    // -7 % 3 keeps the sign of the dividend. With time 5 and parm0 1, time * 2 + parm0 is 11;
    // parm11 + global7 is 12 because the global adds 0.
    const struct {
        const char* expression;
        float value;
    } cases[] = {
        {"1 - 2 - 3", 2},         {"( 1 - 2 ) - 3", -4},
        {"8 / 4 / 2", 4},         {"1 - 2 + 3", -4},
        {"2 * 3 + 1", 7},         {"1 + 2 * 3", 7},
        {"1 < 2 && 3 > 4", 0},    {"1 < 2 || 3 > 4", 1},
        {"2 >= 2 == 1", 1},       {"5 % 0", 0},
        {"-7 % 3", -1},           {"7.9 % 2.5", 1},
        {"- 2 * 3", -6},          {"0 - time", -5},
        {"time * 2 + parm0", 11}, {"parm11 + global7", 12},
        {"TIME + PARM0", 6},      {".", 0},
        {"- .5", -0.5f},          {"3 != 3", 0},
    };
    float parms[NUM_ENTITY_PARM_REGISTERS] = {1};
    parms[11] = 12;
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.expression, parms, 5.0f), c.value) << c.expression;
    }
}

TEST_F(MaterialExpressionTest, ComparisonsWithNaN) {
    // Ordered comparisons with NaN are false in C++, yet >= and <= must give 1 here, as if they
    // were the negated < and >. NaN is tried on both sides of each operator.
    const struct {
        const char* op;
        float value;
    } cases[] = {{">=", 1}, {"<=", 1}, {">", 0}, {"<", 0}, {"==", 0}, {"!=", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Value(std::string("0 / 0 ") + c.op + " 1"), c.value) << c.op;
        EXPECT_EQ(Value(std::string("1 ") + c.op + " ( 0 / 0 )"), c.value) << c.op;
    }
}

TEST_F(MaterialExpressionTest, ModuloOfValuesBeyondIntegersSaturates) {
    // The operands come in as entity parms, which can hold NaN and infinity directly. They are
    // clamped to the int range and NaN counts as 0, so infinity % 2 is 2147483647 % 2 = 1.
    // -2147483648 % -1 must be 0, although the plain int operation overflows.
    auto m = Expression("parm0 % parm1");
    const struct {
        float a, b, value;
    } cases[] = {
        {NAN, 7, 0},     {1e20f, 7, 1},                                           // 2147483647 % 7
        {-1e20f, 7, -2}, {INFINITY, 2, 1}, {-2147483648.0f, -1, 0}, {9, NAN, 0},  // divisor 0 taken as 1
        {5.5f, -2, 1},
    };
    for (const auto& c : cases) {
        const float parms[NUM_ENTITY_PARM_REGISTERS] = {c.a, c.b};
        EXPECT_EQ(Evaluate(m->material.get(), (*m)->GetStage(0)->color[0], 0, parms), c.value) << c.a << " % " << c.b;
    }
}

TEST_F(MaterialExpressionTest, ConstantsFoldAndAreShared) {
    // Multiplication and addition of constants fold, as do their neutral cases, and leave no op; 2
    // - 1 and 6 / 3 keep one op each. Register 0 is time, parm0 is 1, and global0 is 13, behind
    // the twelve entity parms.
    const struct {
        const char* expression;
        int reg;  // -1: any; -2: a constant of the value
        int ops;
        float value;
    } cases[] = {
        {"time * 1", 0, 0, 0},  {"1 * time", 0, 0, 0},  {"time + 0", 0, 0, 0}, {"0 + time", 0, 0, 0},
        {"time * 0", -2, 0, 0}, {"0 * time", -2, 0, 0}, {"2 * 3", -2, 0, 6},   {"2 + 3 * 4", -2, 0, 14},
        {"2 - 1", -1, 1, 1},    {"6 / 3", -1, 1, 2},    {"parm0", 1, 0, 0},    {"global0", 13, 0, 0},
    };
    for (const auto& c : cases) {
        auto m = Expression(c.expression);
        const int reg = (*m)->GetStage(0)->color[0];
        EXPECT_EQ((*m)->numOps, c.ops) << c.expression;
        if (c.reg >= 0) {
            EXPECT_EQ(reg, c.reg) << c.expression;
        } else if (c.reg == -2) {
            EXPECT_GE(reg, NUM_PREDEFINED_REGISTERS) << c.expression;
            EXPECT_EQ((*m)->expressionRegisters[reg], c.value) << c.expression;
        } else {
            EXPECT_EQ((*m)->expressionRegisters[reg], 0.0f) << "a temporary starts at 0: " << c.expression;
            EXPECT_EQ(Evaluate(m->material.get(), reg), c.value) << c.expression;
        }
    }
    // The constant 1 of the stage's colour and condition is one register; 0 and -0 are one too.
    auto shared = Expression("1 * 0 + - 0");
    const materialStage_t* s = (*shared)->GetStage(0);
    EXPECT_EQ(s->color[1], s->conditionRegister);
    // The 21 inputs plus the constants 1 and 0 give 23 registers; a separate one for -0 would make
    // it 24.
    EXPECT_EQ((*shared)->numRegisters, NUM_PREDEFINED_REGISTERS + 2);
}

// A reference for the grammar: terms and operators as a token list, evaluated with the same
// priorities and right grouping, without registers or folding.
struct referenceParser_t {
    const std::vector<std::string>& tokens;
    const float* parms;
    size_t pos = 0;

    // 0 marks a token that is no operator, such as a closing bracket. Expr compares the result
    // with levels 1 to 4 only, so such a token ends every open level.
    static int Priority(const std::string& op) {
        if (op == "*" || op == "/" || op == "%")
            return 1;
        if (op == "+" || op == "-")
            return 2;
        if (op == ">" || op == ">=" || op == "<" || op == "<=" || op == "==" || op == "!=")
            return 3;
        if (op == "&&" || op == "||")
            return 4;
        return 0;
    }
    static float Apply(const std::string& op, float a, float b) {
        if (op == "*")
            return a * b;
        if (op == "/")
            return a / b;
        if (op == "+")
            return a + b;
        if (op == "-")
            return a - b;
        if (op == ">")
            return a > b ? 1.0f : 0.0f;
        if (op == ">=")
            return a >= b ? 1.0f : 0.0f;
        if (op == "<")
            return a < b ? 1.0f : 0.0f;
        if (op == "<=")
            return a <= b ? 1.0f : 0.0f;
        if (op == "==")
            return a == b ? 1.0f : 0.0f;
        if (op == "!=")
            return a != b ? 1.0f : 0.0f;
        if (op == "&&")
            return (a != 0 && b != 0) ? 1.0f : 0.0f;
        // Takes whatever is left, which is || for the operators the random test draws. NaN counts
        // as true, since NaN != 0 holds.
        return (a != 0 || b != 0) ? 1.0f : 0.0f;
    }
    // Relies on a well-formed token list: a term must be left at pos, and each opening bracket
    // needs its partner. There is no unary minus, and the generator emits none.
    float Term() {
        const std::string& t = tokens[pos++];
        if (t == "(") {
            const float v = Expr(4);
            pos++;  // ")"
            return v;
        }
        if (t.compare(0, 4, "parm") == 0)
            return parms[std::stoi(t.substr(4))];
        return std::stof(t);
    }
    // The left operand comes from the next tighter level and the right one from the same level,
    // which groups equal priorities to the right: for 8 / 4 / 2, a is 8 and the recursion returns
    // 4 / 2 = 2, so the result is 4. A looser operator is left for the caller.
    float Expr(int priority) {
        if (priority == 0)
            return Term();
        const float a = Expr(priority - 1);
        if (pos < tokens.size() && Priority(tokens[pos]) == priority) {
            const std::string op = tokens[pos++];
            return Apply(op, a, Expr(priority));
        }
        return a;
    }
};

TEST_F(MaterialExpressionTest, RandomExpressionsMatchTheReferenceGrouping) {
    // The fixed seed repeats the same 200 expressions on each run.
    std::mt19937 random(25);
    const char* ops[] = {"*", "/", "+", "-", ">", ">=", "<", "<=", "==", "!=", "&&", "||"};
    const char* terms[] = {"parm0", "parm1", "parm2", "2", "0.5", "3", "0"};
    const float parms[NUM_ENTITY_PARM_REGISTERS] = {1.5f, -2.0f, 4.0f};
    for (int trial = 0; trial < 200; trial++) {
        std::vector<std::string> tokens;
        const int count = 1 + static_cast<int>(random() % 7);
        for (int i = 0; i < count; i++) {
            if (i > 0)
                tokens.push_back(ops[random() % 12]);
            // About one item in five is a bracketed pair. The braced list is evaluated left to
            // right, so its draws keep a fixed order.
            if (random() % 5 == 0) {
                tokens.insert(tokens.end(), {"(", terms[random() % 7], ops[random() % 12], terms[random() % 7], ")"});
            } else {
                tokens.push_back(terms[random() % 7]);
            }
        }
        std::string text;
        for (const std::string& t : tokens)
            text += t + " ";
        referenceParser_t reference{tokens, parms};
        const float expected = reference.Expr(4);
        const float actual = Value(text, parms);
        // NaN never equals itself, so EXPECT_EQ would fail even when both sides agree.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << text;
        } else {
            EXPECT_EQ(actual, expected) << text;
        }
    }
}

TEST_F(MaterialExpressionTest, TablesSoundAndFragmentPrograms) {
    // Names are looked up while the expression is parsed, so the table has to exist first. With
    // parm0 at 0.25, two entries give position 0.5, which reads 5 and is doubled to 10.
    decls.AddTable("ramp", "{ { 0, 10 } }");
    const float half[NUM_ENTITY_PARM_REGISTERS] = {0.25f};
    EXPECT_FLOAT_EQ(Value("ramp[ parm0 ] * 2", half), 10.0f);  // halfway from 0 to 10 over the wrap

    auto sound = Expression("sound * 2");
    const float amplitude = 0.25f;
    const float zero[NUM_ENTITY_PARM_REGISTERS] = {};
    std::vector<float> registers(static_cast<size_t>((*sound)->numRegisters));
    R_EvaluateExpression(sound->material.get(), registers.data(), zero, 0, nullptr, &amplitude);
    EXPECT_EQ(registers[static_cast<size_t>((*sound)->GetStage(0)->color[0])], 0.5f);
    // The buffer isn't cleared in between: a missing amplitude has to write 0 over the 0.5 left by
    // the first run.
    R_EvaluateExpression(sound->material.get(), registers.data(), zero, 0, nullptr, nullptr);
    EXPECT_EQ(registers[static_cast<size_t>((*sound)->GetStage(0)->color[0])], 0.0f);
    EXPECT_EQ((*sound)->ConstantRegisters(), nullptr);

    EXPECT_EQ(Value("fragmentPrograms"), 0.0f);
    glConfig.ARBFragmentProgramAvailable = true;
    EXPECT_EQ(Value("fragmentPrograms"), 1.0f);
}

TEST_F(MaterialExpressionTest, GlobalsComeFromTheView) {
    auto m = Expression("global2 * 2");
    const float zero[NUM_ENTITY_PARM_REGISTERS] = {};
    const float view[NUM_GLOBAL_PARM_REGISTERS] = {0, 0, 3};
    std::vector<float> registers(static_cast<size_t>((*m)->numRegisters));
    R_EvaluateExpression(m->material.get(), registers.data(), zero, 0, view, nullptr);
    EXPECT_EQ(registers[static_cast<size_t>((*m)->GetStage(0)->color[0])], 6.0f);
}

TEST_F(MaterialExpressionTest, ConstantRegistersOnlyForConstantMaterials) {
    auto constant = Expression("2 - 1");
    ASSERT_NE((*constant)->ConstantRegisters(), nullptr);
    // 2 - 1 keeps an op whose temporary starts at 0, so reading 1 here shows that the ops have
    // been run for the constant registers.
    EXPECT_EQ((*constant)->ConstantRegisters()[(*constant)->GetStage(0)->color[0]], 1.0f);
    // The already parsed material has to react to this setting. It is switched back before the
    // loop, which would otherwise get null whatever the expression.
    r_useConstantMaterials.SetBool(false);
    EXPECT_EQ((*constant)->ConstantRegisters(), nullptr);
    r_useConstantMaterials.SetBool(true);
    for (const char* expression : {"time", "parm3", "global1"}) {
        auto timed = Expression(expression);
        EXPECT_EQ((*timed)->ConstantRegisters(), nullptr) << expression;
    }
}

TEST_F(MaterialExpressionTest, RegisterLimitDefaults) {
    // 4075 distinct constants fill the registers beside the 21 inputs (1 is already there).
    std::string body = "{ map a\n";
    for (int i = 0; i < MAX_EXPRESSION_REGISTERS - NUM_PREDEFINED_REGISTERS - 1; i++) {
        // Each red replaces the one before but leaves its constant allocated, so the registers
        // fill up within a single stage.
        body += " red " + std::to_string(i + 2) + "\n";
    }
    auto full = Body(body + " }");
    EXPECT_TRUE(full->parsed) << AllWarnings();
    EXPECT_EQ((*full)->numRegisters, MAX_EXPRESSION_REGISTERS);
    // 0.5 is a new value and needs one more register; a value already listed would be shared and
    // still fit.
    auto over = Body(body + " red 0.5 }");
    EXPECT_FALSE(over->parsed);
    EXPECT_TRUE(Warned("GetExpressionConstant: material 'test/material' hit MAX_EXPRESSION_REGISTERS"));

    std::string temporaries = "{ map a\n";
    for (int i = 0; i < MAX_EXPRESSION_REGISTERS; i++) {
        // Subtraction doesn't fold and its results aren't shared, so each line takes a new
        // temporary, while the constant 1 stays one register.
        temporaries += " red time - 1\n";
    }
    testCommon.Reset();
    auto ops = Body(temporaries + " }");
    EXPECT_FALSE(ops->parsed);
    EXPECT_TRUE(Warned("GetExpressionTemporary: material 'test/material' hit MAX_EXPRESSION_REGISTERS"));
}

TEST_F(MaterialExpressionTest, PrintListsConstantsAndOps) {
    decls.AddTable("ramp", "{ { 0, 1 } }");
    auto m = Expression("ramp[ time ] - sound % 3");
    testCommon.Reset();
    (*m)->Print();
    const std::string& out = testCommon.printed;
    // Register 21 is the first one behind the inputs and holds the default colour 1. In ramp[ 0 ]
    // the 0 is the register index of time, not a value.
    EXPECT_NE(out.find("register 21: 1.000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" = ramp[ 0 ]\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" = 0 OP_TYPE_SOUND 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" OP_TYPE_MOD "), std::string::npos) << out;
    EXPECT_NE(out.find(" OP_TYPE_SUBTRACT "), std::string::npos) << out;
}

}  // namespace
