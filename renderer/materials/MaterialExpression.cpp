// Material expressions: the grammar (operators of equal priority group to the right), the
// register and op allocation with constant folding, the per-surface evaluator and Print.
#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclTable.h"
#include "renderer/GLConfig.h"
#include "renderer/materials/MaterialLocal.h"

namespace {

// Compiles expression text to registers and ops, and runs the result. ParseExpression enters at
// the loosest operator group and descends to ParseTerm, which returns a register index; EmitOp
// then joins two registers, either by folding or by appending an op that writes a new temporary.
// Operands are parsed before their op is emitted, so R_EvaluateExpression can run the ops once,
// front to back. Register 0 holds the time, then come the entity parms and the global parms;
// constants and temporaries start at NUM_PREDEFINED_REGISTERS. A failure sets the defaulted flag,
// which stops ParseExpressionPriority from reading further operators.
struct operator_t {
    const char text[3];
    expressionOpType_t opType;
    int priority;
};

// A lower priority number binds tighter. The order of entries does not matter, since the match
// compares whole tokens and ">" cannot match ">=".
const operator_t OPERATORS[] = {
    {"*", OP_TYPE_MULTIPLY, 1}, {"/", OP_TYPE_DIVIDE, 1}, {"%", OP_TYPE_MOD, 1}, {"+", OP_TYPE_ADD, 2},
    {"-", OP_TYPE_SUBTRACT, 2}, {">", OP_TYPE_GT, 3},     {">=", OP_TYPE_GE, 3}, {"<", OP_TYPE_LT, 3},
    {"<=", OP_TYPE_LE, 3},      {"==", OP_TYPE_EQ, 3},    {"!=", OP_TYPE_NE, 3}, {"&&", OP_TYPE_AND, 4},
    {"||", OP_TYPE_OR, 4},
};

// Must equal the highest priority in OPERATORS: parsing starts here and counts down, so a group
// above it would never be matched.
const int TOP_PRIORITY = 4;

// Indexed by the op type's value in Print, so the order must follow expressionOpType_t.
const char* const OP_NAMES[] = {"OP_TYPE_ADD", "OP_TYPE_SUBTRACT", "OP_TYPE_MULTIPLY", "OP_TYPE_DIVIDE",
                                "OP_TYPE_MOD", "OP_TYPE_TABLE",    "OP_TYPE_GT",       "OP_TYPE_GE",
                                "OP_TYPE_LT",  "OP_TYPE_LE",       "OP_TYPE_EQ",       "OP_TYPE_NE",
                                "OP_TYPE_AND", "OP_TYPE_OR",       "OP_TYPE_SOUND"};

// "parm0" to "parm11" give 0 to 11, "global0" to "global7" 0 to 7; -1 otherwise.
int NumberedWord(const vxStr& word, const char* prefix, int count) {
    const int prefixLength = static_cast<int>(strlen(prefix));
    const int digits = word.Length() - prefixLength;
    if (digits < 1 || digits > 2 || vxStr::CompareNoCaseN(word.c_str(), prefix, prefixLength) != 0) {
        return -1;
    }
    const char* d = word.c_str() + prefixLength;
    // A leading zero is refused, so "parm07" is not parm7. A word refused here can still be a
    // table name in ParseTerm.
    if (d[0] < '0' || d[0] > '9' || (digits == 2 && (d[0] == '0' || d[1] < '0' || d[1] > '9'))) {
        return -1;
    }
    const int n = digits == 1 ? d[0] - '0' : (d[0] - '0') * 10 + (d[1] - '0');
    return n < count ? n : -1;
}

float TokenValue(vxToken& token) {
    return token.type == TOKEN_NUMBER ? TokenFloatToSingle(token.GetFloatValue()) : 0.0f;
}

// Integer modulo as the engine defines it: operands truncated toward zero (saturating, NaN
// as 0), a zero divisor taken as 1, computed wide so the most negative value by -1 is 0.
float ModuloOp(float a, float b) {
    // 7.9 % -3.2 becomes 7 % -3, which is 1; the result takes the sign of the dividend.
    const int64_t ia = vxMath::FloatToIntSat(a);
    int64_t ib = vxMath::FloatToIntSat(b);
    if (ib == 0) {
        ib = 1;
    }
    return static_cast<float>(ia % ib);
}

}  // namespace

// Equal constants share one register, which is why a register marked as constant must not be
// written after it is made. The search skips the predefined registers, whose values are known only
// at evaluation.
int vxMaterialParser::GetExpressionConstant(float value) {
    for (int i = NUM_PREDEFINED_REGISTERS; i < mat.numRegisters; i++) {
        if (!pd.registerIsTemporary[i] && pd.shaderRegisters[i] == value) {
            return i;
        }
    }
    // There is no lexer here to pass to Fail, so the flag and the reason are set directly. The
    // returned 0 is a valid index, so callers need no test before using it.
    if (mat.numRegisters == MAX_EXPRESSION_REGISTERS) {
        common->Warning("GetExpressionConstant: material '%s' hit MAX_EXPRESSION_REGISTERS", mat.GetName());
        mat.materialFlags |= MATERIAL_DEFAULTED;
        if (failReason.Length() == 0) {
            failReason = "too many expression registers";
        }
        return 0;
    }
    const int index = mat.numRegisters++;
    pd.registerIsTemporary[index] = false;
    pd.shaderRegisters[index] = value;
    return index;
}

int vxMaterialParser::GetExpressionTemporary() {
    if (mat.numRegisters == MAX_EXPRESSION_REGISTERS) {
        common->Warning("GetExpressionTemporary: material '%s' hit MAX_EXPRESSION_REGISTERS", mat.GetName());
        mat.materialFlags |= MATERIAL_DEFAULTED;
        if (failReason.Length() == 0) {
            failReason = "too many expression registers";
        }
        return 0;
    }
    const int index = mat.numRegisters++;
    pd.registerIsTemporary[index] = true;
    pd.shaderRegisters[index] = 0.0f;
    return index;
}

// Does not return null: when the array is full it hands out the first op to be overwritten, which
// is harmless because the material is already defaulted and its ops are not kept.
expressionOp_t* vxMaterialParser::GetExpressionOp() {
    if (mat.numOps == MAX_EXPRESSION_OPS) {
        common->Warning("GetExpressionOp: material '%s' hit MAX_EXPRESSION_OPS", mat.GetName());
        mat.materialFlags |= MATERIAL_DEFAULTED;
        if (failReason.Length() == 0) {
            failReason = "too many expression ops";
        }
        return &pd.shaderOps[0];
    }
    return &pd.shaderOps[mat.numOps++];
}

// Returns the register that will hold the result, which may be one of the operands. Adding 0 or
// multiplying by 1 returns the other register, and 2 * 3 returns a constant register holding 6.
// Other op types are emitted even for two constants, so 3 - 1 costs an op.
int vxMaterialParser::EmitOp(int a, int b, expressionOpType_t opType) {
    // Only the two folding types read a and b as registers: a table op's a names a table.
    auto isConstant = [this](int r, float value) {
        return !pd.registerIsTemporary[r] && pd.shaderRegisters[r] == value;
    };
    const bool bothConstant = (opType == OP_TYPE_ADD || opType == OP_TYPE_MULTIPLY) && !pd.registerIsTemporary[a] &&
                              !pd.registerIsTemporary[b];
    if (opType == OP_TYPE_ADD) {
        if (isConstant(a, 0.0f)) {
            return b;
        }
        if (isConstant(b, 0.0f)) {
            return a;
        }
        if (bothConstant) {
            return GetExpressionConstant(pd.shaderRegisters[a] + pd.shaderRegisters[b]);
        }
    } else if (opType == OP_TYPE_MULTIPLY) {
        if (isConstant(a, 1.0f)) {
            return b;
        }
        // A constant 0 wins over whatever the other factor is at run time, so an infinite or NaN
        // factor also gives 0 here.
        if (isConstant(a, 0.0f)) {
            return a;
        }
        if (isConstant(b, 1.0f)) {
            return a;
        }
        if (isConstant(b, 0.0f)) {
            return b;
        }
        if (bothConstant) {
            return GetExpressionConstant(pd.shaderRegisters[a] * pd.shaderRegisters[b]);
        }
    }
    expressionOp_t* op = GetExpressionOp();
    const int c = GetExpressionTemporary();
    op->opType = opType;
    op->a = a;
    op->b = b;
    op->c = c;
    return c;
}

// The right side is parsed at the same priority as the operator, which groups equal priorities to
// the right: 10 - 4 - 3 is 10 - (4 - 3), or 9.
int vxMaterialParser::ParseEmitOp(vxLexer& src, int a, expressionOpType_t opType, int priority) {
    const int b = ParseExpressionPriority(src, priority);
    return EmitOp(a, b, opType);
}

int vxMaterialParser::ParseTerm(vxLexer& src) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        Fail(src, "unexpected end of text in an expression");
        return 0;
    }
    if (MaterialTokenIs(token, '(')) {
        const int a = ParseExpression(src);
        // The result can be ignored: a missing parenthesis defaults the material, and
        // ParseExpressionPriority tests for that before going on.
        MatchToken(src, ")");
        return a;
    }
    if (MaterialWordIs(token, "time")) {
        // Any input that can change between evaluations must clear this flag, or Parse would
        // evaluate the material once with zero inputs and keep the result.
        pd.registersAreConstant = false;
        return 0;
    }
    int n = NumberedWord(token, "parm", NUM_ENTITY_PARM_REGISTERS);
    if (n >= 0) {
        pd.registersAreConstant = false;
        // Register 0 is the time, so parm3 is register 4. R_EvaluateExpression fills the registers
        // with the same layout.
        return 1 + n;
    }
    n = NumberedWord(token, "global", NUM_GLOBAL_PARM_REGISTERS);
    if (n >= 0) {
        pd.registersAreConstant = false;
        return 1 + NUM_ENTITY_PARM_REGISTERS + n;
    }
    if (MaterialWordIs(token, "fragmentPrograms")) {
        // Read once at parse time and stored as a constant, so the constant flag stays set.
        return GetExpressionConstant(glConfig.ARBFragmentProgramAvailable ? 1.0f : 0.0f);
    }
    if (MaterialWordIs(token, "sound")) {
        pd.registersAreConstant = false;
        return EmitOp(0, 0, OP_TYPE_SOUND);
    }
    // The minus sign belongs to a number only: "-2" is a term, while "-time" is refused and has to
    // be written as "0 - time" or "time * -1".
    if (MaterialTokenIs(token, '-')) {
        vxToken number;
        if (src.ReadToken(&number) && (number.type == TOKEN_NUMBER || MaterialTokenIs(number, '.'))) {
            return GetExpressionConstant(-TokenValue(number));
        }
        src.Warning("Bad negative number '%s'", number.c_str());
        Fail(src, "bad negative number");
        return 0;
    }
    if (token.type == TOKEN_NUMBER || MaterialTokenIs(token, '.')) {
        return GetExpressionConstant(TokenValue(token));
    }
    // Tables are looked up last, so one named like a keyword above cannot be reached from an
    // expression.
    const vxDecl* table = declManager->FindType(DECL_TABLE, token.c_str(), false);
    if (!table) {
        src.Warning("Bad term '%s'", token.c_str());
        Fail(src, "bad term");
        return 0;
    }
    if (!MatchToken(src, "[")) {
        return 0;
    }
    const int index = ParseExpression(src);
    if (!MatchToken(src, "]")) {
        return 0;
    }
    // The first operand is the table's index among the declarations, not a register; EmitOp does
    // not read it as one for this type.
    return EmitOp(table->Index(), index, OP_TYPE_TABLE);
}

// One call handles one priority group: it takes its left side from the next tighter group, then
// looks for a single operator of its own. In 2 * 3 + 4 the call for group 1 returns the register
// for 6, and the call for group 2 then finds the plus.
int vxMaterialParser::ParseExpressionPriority(vxLexer& src, int priority) {
    if (priority == 0) {
        return ParseTerm(src);
    }
    const int a = ParseExpressionPriority(src, priority - 1);
    if (Defaulted()) {
        return 0;
    }
    vxToken token;
    if (!src.ReadToken(&token)) {
        return a;
    }
    for (const operator_t& op : OPERATORS) {
        if (op.priority == priority && MaterialWordIs(token, op.text, op.text[1] ? 2 : 1)) {
            return ParseEmitOp(src, a, op.opType, priority);
        }
    }
    // The token belongs to a looser group or to the caller, such as a closing bracket, a comma or
    // the next keyword, so it must go back.
    src.unreadToken(&token);
    return a;
}

int vxMaterialParser::ParseExpression(vxLexer& src) { return ParseExpressionPriority(src, TOP_PRIORITY); }

// The registers array needs room for numRegisters values and must not be the material's own
// expressionRegisters. entityParms is read without a test; viewParms and soundAmplitude may be
// null and then count as 0.
void R_EvaluateExpression(const vxMaterial* material, float* registers, const float* entityParms, float viewTime,
                          const float* viewParms, const float* soundAmplitude) {
    const int numRegisters = material->numRegisters;
    // Copies the constants into place; the temporaries come along as 0 and are overwritten by
    // their ops.
    if (numRegisters > NUM_PREDEFINED_REGISTERS) {
        memcpy(registers + NUM_PREDEFINED_REGISTERS, material->expressionRegisters + NUM_PREDEFINED_REGISTERS,
               static_cast<size_t>(numRegisters - NUM_PREDEFINED_REGISTERS) * sizeof(float));
    }
    registers[0] = viewTime;
    for (int i = 0; i < NUM_ENTITY_PARM_REGISTERS; i++) {
        registers[1 + i] = entityParms[i];
    }
    for (int i = 0; i < NUM_GLOBAL_PARM_REGISTERS; i++) {
        registers[1 + NUM_ENTITY_PARM_REGISTERS + i] = viewParms ? viewParms[i] : 0.0f;
    }
    // Each case reads its own operands: a table op's a names the table, not a register.
    const expressionOp_t* op = material->ops;
    const expressionOp_t* const end = op + material->numOps;
    float* __restrict r = registers;
    // Chains of ops read the op before them: that result comes from a register instead of
    // waiting for its store to reach memory.
    int lastC = -1;
    float last = 0.0f;
    for (; op < end; op++) {
        const int a = op->a, b = op->b, c = op->c;
        const expressionOpType_t type = op->opType;
        // These three take the short path: the last result and its register are remembered, so in
        // a chain such as time * 2 + 1 the addition takes its left side from the local value.
        if (type == OP_TYPE_ADD || type == OP_TYPE_SUBTRACT || type == OP_TYPE_MULTIPLY) {
            float va, vb;
            if (a == lastC) {
                va = last;
            } else {
                va = r[a];
            }
            if (b == lastC) {
                vb = last;
            } else {
                vb = r[b];
            }
            last = type == OP_TYPE_ADD ? va + vb : type == OP_TYPE_SUBTRACT ? va - vb : va * vb;
            lastC = c;
            r[c] = last;
            continue;
        }
        // The ops below do not set the remembered value, so the pairing is dropped and the next op
        // reads its operands from the registers.
        lastC = -1;
        switch (op->opType) {
            case OP_TYPE_ADD: r[c] = r[a] + r[b]; break;
            case OP_TYPE_SUBTRACT: r[c] = r[a] - r[b]; break;
            case OP_TYPE_MULTIPLY: r[c] = r[a] * r[b]; break;
            case OP_TYPE_DIVIDE: r[c] = r[a] / r[b]; break;
            case OP_TYPE_MOD: r[c] = ModuloOp(r[a], r[b]); break;
            case OP_TYPE_TABLE: {
                const vxDeclTable* table =
                    static_cast<const vxDeclTable*>(declManager->DeclByIndex(DECL_TABLE, a, true));
                r[c] = table ? table->TableLookup(r[b]) : 0.0f;
                break;
            }
            case OP_TYPE_GT: r[c] = r[a] > r[b] ? 1.0f : 0.0f; break;
            // Written as a negated less-than, so a NaN operand gives 1 here and 0 for the plain
            // greater-than; the less-or-equal case works the same way.
            case OP_TYPE_GE: r[c] = r[a] < r[b] ? 0.0f : 1.0f; break;
            case OP_TYPE_LT: r[c] = r[a] < r[b] ? 1.0f : 0.0f; break;
            case OP_TYPE_LE: r[c] = r[a] > r[b] ? 0.0f : 1.0f; break;
            case OP_TYPE_EQ: r[c] = r[a] == r[b] ? 1.0f : 0.0f; break;
            case OP_TYPE_NE: r[c] = r[a] == r[b] ? 0.0f : 1.0f; break;
            case OP_TYPE_AND: r[c] = (r[a] != 0.0f && r[b] != 0.0f) ? 1.0f : 0.0f; break;
            case OP_TYPE_OR: r[c] = (r[a] != 0.0f || r[b] != 0.0f) ? 1.0f : 0.0f; break;
            case OP_TYPE_SOUND: r[c] = soundAmplitude ? *soundAmplitude : 0.0f; break;
            default: common->FatalError("R_EvaluateExpression: bad opcode");
        }
    }
}

// Lists the registers from the first non-predefined one, then the ops in the order they run. A
// table op is shown with its table's name, since its first operand is not a register.
void vxMaterial::Print() const {
    for (int i = NUM_PREDEFINED_REGISTERS; i < numRegisters; i++) {
        common->Printf("register %i: %f\n", i, expressionRegisters[i]);
    }
    common->Printf("\n");
    for (int i = 0; i < numOps; i++) {
        const expressionOp_t& op = ops[i];
        if (op.opType == OP_TYPE_TABLE) {
            const vxDecl* table = declManager->DeclByIndex(DECL_TABLE, op.a, false);
            common->Printf("%i = %s[ %i ]\n", op.c, table ? table->GetName() : "?", op.b);
        } else {
            const int type = static_cast<int>(op.opType);
            const char* name = type >= 0 && type <= OP_TYPE_SOUND ? OP_NAMES[type] : "?";
            common->Printf("%i = %i %s %i\n", op.c, op.a, name, op.b);
        }
    }
}
