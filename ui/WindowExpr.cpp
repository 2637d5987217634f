// Window expressions: the parser that compiles a window's expressions into three-address
// operations over its register list, the evaluator, and the shared register file.
#include <cstdlib>
#include <cstring>

#include "core/math/Math.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclTable.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// Process-wide: every window evaluates into the one file, and its constants are shared only
// where no window has made the same number a temporary.
float shadowRegisters[vxWindow::MAX_EXPRESSION_REGISTERS];
// Marks slots that hold results, so expressionConstant does not hand one out as a constant and
// have an operation overwrite it.
bool registerIsTemporary[vxWindow::MAX_EXPRESSION_REGISTERS];
// The window whose values fill shadowRegisters; UpdateRegisters can skip the evaluation while the
// same window asks again.
const vxWindow* lastEval = nullptr;

struct OperatorText {
    const char* text;
    vxWindowOpType op;
};

// Operators by priority level, 1 to 4.
const OperatorText level1[] = {{"*", EXPR_MULTIPLY}, {"/", EXPR_DIVIDE}, {"%", EXPR_MODULO}, {nullptr, EXPR_ADD}};
const OperatorText level2[] = {{"+", EXPR_ADD}, {"-", EXPR_SUBTRACT}, {nullptr, EXPR_ADD}};
const OperatorText level3[] = {{">", EXPR_GREATER},     {">=", EXPR_GREATER_EQUAL}, {"<", EXPR_LESS},
                               {"<=", EXPR_LESS_EQUAL}, {"==", EXPR_EQUAL},         {"!=", EXPR_NOT_EQUAL},
                               {nullptr, EXPR_ADD}};
// These three share one level and group to the right, so 0 && 1 || 1 is 0 && (1 || 1) and gives 0.
const OperatorText level4[] = {{"&&", EXPR_AND}, {"||", EXPR_OR}, {"?", EXPR_CONDITIONAL}, {nullptr, EXPR_ADD}};
// Indexed by priority. Slot 0 is empty because ParseExpressionLevel hands priority 0 to
// ParseExpressionTerm, so FindOperator must not be called with it.
const OperatorText* const levels[] = {nullptr, level1, level2, level3, level4};

bool FindOperator(int priority, const char* text, vxWindowOpType& op) {
    for (const OperatorText* o = levels[priority]; o->text; o++) {
        if (strcmp(o->text, text) == 0) {
            op = o->op;
            return true;
        }
    }
    return false;
}

// Integer remainder with the dividend's sign; a divisor of 0 counts as 1 and INT_MIN % -1 as 0.
float Modulo(float a, float b) {
    int dividend = vxMath::FloatToIntSat(a);
    int divisor = vxMath::FloatToIntSat(b);
    if (divisor == 0) {
        divisor = 1;
    }
    if (divisor == -1) {
        return 0.0f;
    }
    return static_cast<float>(dividend % divisor);
}

}  // namespace

float* vxWindow::SharedRegisters() { return shadowRegisters; }

bool* vxWindow::TemporaryFlags() { return registerIsTemporary; }

const vxWindow* vxWindow::LastEvaluated() { return lastEval; }

// Makes the next UpdateRegisters evaluate afresh, whichever window asks. Otherwise a new window at
// the address of a deleted one would pass for already evaluated.
void vxWindow::ResetExpressionState() { lastEval = nullptr; }

// Returns the register of a constant, reusing a non-temporary slot of equal value. The search
// starts at 1 since register 0 carries the time: in an empty list a first constant 5 gets register
// 1 behind the place holder, and a second 5 gets 1 again. A full list yields a warning and
// register 0.
int vxWindow::expressionConstant(float value) {
    int n = expressionRegisters.Num();
    for (int i = 1; i < n; i++) {
        if (!registerIsTemporary[i] && expressionRegisters[i] == value) {
            return i;
        }
    }
    if (n >= MAX_EXPRESSION_REGISTERS) {
        common->Warning("expressionConstant: gui %s hit MAX_EXPRESSION_REGISTERS", GetGuiSourceFile());
        return 0;
    }
    if (n == 0) {
        expressionRegisters.Append(static_cast<float>(TIME_REGISTER_PLACEHOLDER));
    }
    int index = expressionRegisters.Append(value);
    registerIsTemporary[index] = false;
    return index;
}

int vxWindow::expressionTemporary() {
    int n = expressionRegisters.Num();
    if (n >= MAX_EXPRESSION_REGISTERS) {
        common->Warning("expressionTemporary: gui %s hit MAX_EXPRESSION_REGISTERS", GetGuiSourceFile());
        return 0;
    }
    registerIsTemporary[n] = true;
    return expressionRegisters.Append(0.0f);
}

vxWindowExpressionOp* vxWindow::expressionOp() {
    if (ops.Num() >= MAX_EXPRESSION_OPS) {
        common->Warning("expressionOp: gui %s hit MAX_EXPRESSION_OPS", GetGuiSourceFile());
        return &ops[0];
    }
    return &ops[ops.Append(vxWindowExpressionOp())];
}

// Appends one operation with a fresh temporary for its result; the operations that compute its
// operands must have been emitted already. d starts at 0, and the conditional sets it through opp.
int vxWindow::EmitOp(intptr_t a, int b, vxWindowOpType opType, vxWindowExpressionOp** opp) {
    vxWindowExpressionOp* op = expressionOp();
    op->opType = opType;
    op->a = a;
    op->b = b;
    op->c = expressionTemporary();
    op->d = 0;
    if (opp) {
        *opp = op;
    }
    return op->c;
}

int vxWindow::ParseExpression(vxParser* src, vxWinVar* var) { return ParseExpressionLevel(src, 4, var, 0); }

int vxWindow::ParseBracedExpression(vxParser* src) {
    src->ExpectTokenString("{");
    int result = ParseExpressionLevel(src, 4, nullptr, 0);
    src->ExpectTokenString("}");
    return result;
}

// Recursive descent: the left operand comes from the level below, the right one from the same
// level. Into an empty list, 2 + 3 * 4 puts the numbers in registers 1, 2 and 3, emits the product
// of registers 2 and 3 into 4, then the sum of 1 and 4 into 5, and returns 5, which evaluates to
// 14. Chains group to the right, so 8 - 3 - 2 is 8 - 1, or 7.
int vxWindow::ParseExpressionLevel(vxParser* src, int priority, vxWinVar* var, int component) {
    if (priority == 0) {
        return ParseExpressionTerm(src, var, component);
    }
    // Every nesting and every operator of a right-grouped chain recurses; bad input must not
    // run the stack out.
    if (expressionDepth >= MAX_EXPRESSION_DEPTH * 16) {
        src->Error("expression nested too deeply");
        return 0;
    }
    // Each nested pair of parentheses adds four, one for each priority from 4 to 1. Every return
    // below must take its own one off again, or the count would creep up across expressions.
    expressionDepth++;
    // var and component reach at most the leftmost term; operands to the right look their names
    // up.
    int a = ParseExpressionLevel(src, priority - 1, var, component);
    vxToken token;
    vxWindowOpType op;
    if (!src->ReadToken(&token)) {
        expressionDepth--;
        return a;
    }
    if (!FindOperator(priority, token.c_str(), op)) {
        // An operator of another level goes back to the parser for a caller with a higher priority
        // number to test.
        src->UnreadToken(&token);
        expressionDepth--;
        return a;
    }
    int b = ParseExpressionLevel(src, priority, nullptr, 0);
    // The operand after ":" is parsed before the conditional is emitted: operations run in
    // list order, so one emitted later would still read as 0 when the conditional runs.
    // Without ":" the token is consumed and register 0 stands in.
    int d = 0;
    if (op == EXPR_CONDITIONAL && src->ReadToken(&token) && strcmp(token.c_str(), ":") == 0) {
        d = ParseExpressionLevel(src, 3, nullptr, 0);
    }
    vxWindowExpressionOp* emitted = nullptr;
    int c = EmitOp(a, b, op, &emitted);
    emitted->d = d;
    expressionDepth--;
    return c;
}

int vxWindow::ParseExpressionTerm(vxParser* src, vxWinVar* var, int component) {
    vxToken token;
    if (!src->ReadToken(&token)) {
        src->Error("expression expected, found end of file");
        return 0;
    }
    if (token == "(") {
        int result = ParseExpressionLevel(src, 4, nullptr, 0);
        src->ExpectTokenString(")");
        return result;
    }
    if (vxStr::CompareNoCase(token.c_str(), "time") == 0) {
        // The time lives in register 0; an empty register list would skip the evaluation
        // and leave a stale time there, so the place holder is made now.
        if (expressionRegisters.Num() == 0) {
            expressionRegisters.Append(static_cast<float>(TIME_REGISTER_PLACEHOLDER));
        }
        return 0;
    }
    // A minus sign gets here where an operand is expected; after an operand, level 2 takes it as
    // subtraction. It is folded into the constant, so before a name or a parenthesis it warns and
    // yields register 0.
    if (token == "-") {
        if (!src->ReadToken(&token)) {
            src->Warning("Bad negative number '%s'", "");
            return 0;
        }
        if (token.type == TOKEN_NUMBER) {
            return expressionConstant(-static_cast<float>(token.GetFloatValue()));
        }
        if (token == ".") {
            return expressionConstant(0.0f);
        }
        src->Warning("Bad negative number '%s'", token.c_str());
        return 0;
    }
    if (token.type == TOKEN_NUMBER) {
        return expressionConstant(static_cast<float>(token.GetFloatValue()));
    }
    if (token == ".") {
        return expressionConstant(0.0f);
    }
    // Tables are tried before variables, so a table hides a window variable of the same name. The
    // operation keeps the table's index in a and the register of the bracketed expression in b.
    if (const vxDecl* table = declManager ? declManager->FindType(DECL_TABLE, token.c_str(), false) : nullptr) {
        src->ExpectTokenString("[");
        int index = ParseExpressionLevel(src, 4, nullptr, 0);
        src->ExpectTokenString("]");
        return EmitOp(table->Index(), index, EXPR_TABLE);
    }
    if (!var) {
        var = GetWinVarByName(token.c_str(), true);
    }
    if (!var) {
        // The token dies with this call, so the name is copied to the heap. A b of -2 marks the
        // operation as owning that copy until ResolveExpressionNames frees it.
        size_t len = strlen(token.c_str());
        char* pending = new char[len + 1];
        memcpy(pending, token.c_str(), len + 1);
        return EmitOp(reinterpret_cast<intptr_t>(pending), -2, EXPR_VECTOR_VAR);
    }
    var->Init(token.c_str(), this);
    intptr_t varA = reinterpret_cast<intptr_t>(var);
    switch (var->Kind()) {
        case WINVAR_VEC4: {
            // b is a register number, not a component number. An index of [2] becomes a constant,
            // and evaluation reads its register and picks the third component.
            int b = component;
            vxToken next;
            if (src->ReadToken(&next)) {
                if (next == "[") {
                    b = ParseExpressionLevel(src, 4, nullptr, 0);
                    src->ExpectTokenString("]");
                } else {
                    src->UnreadToken(&next);
                }
            }
            return EmitOp(varA, b, EXPR_VECTOR_VAR);
        }
        case WINVAR_FLOAT: return EmitOp(varA, component, EXPR_FLOAT_VAR);
        case WINVAR_INT: return EmitOp(varA, component, EXPR_INT_VAR);
        case WINVAR_BOOL: return EmitOp(varA, component, EXPR_BOOL_VAR);
        case WINVAR_STR:
        case WINVAR_BACKGROUND: return EmitOp(varA, component, EXPR_STRING_VAR);
        default: src->Warning("Var expression not vec4, float or int '%s'", token.c_str()); return 0;
    }
}

// The rarer operations, kept out of the evaluation loop.
float vxWindow::EvaluateOp(const vxWindowExpressionOp& op, const float* R) const {
    switch (op.opType) {
        case EXPR_DIVIDE:
            // EvaluateRegisters sends a division here when the divisor is 0. The result is the
            // dividend, so 7 / 0 gives 7, and the flag stops the warning from repeating at each
            // evaluation.
            if (!divideByZeroWarned) {
                divideByZeroWarned = true;
                common->Warning("Divide by zero in window '%s' in %s", name.c_str(), GetGuiSourceFile());
            }
            return R[op.a];
        case EXPR_TABLE: {
            const vxDecl* decl =
                declManager ? declManager->DeclByIndex(DECL_TABLE, static_cast<int>(op.a), true) : nullptr;
            return decl ? static_cast<const vxDeclTable*>(decl)->TableLookup(R[op.b]) : 0.0f;
        }
        case EXPR_VECTOR_VAR: {
            // A name still waiting for late resolution is skipped: its result stays as it was.
            if (op.b == -2) {
                return R[op.c];
            }
            const vxWinVar* v = op.Var();
            if (!v) {
                return 0.0f;
            }
            // b is -1 for a name resolved late, which reads x(). A selector loses its fraction, so
            // 2.7 picks component 2, and one below 0 or from 4 up falls back to x().
            if (op.b >= 0 && v->Kind() == WINVAR_VEC4) {
                float sel = R[op.b];
                // Register 0 selects too: during a GUI's first 4 ms the time picks the component.
                if (sel >= 0.0f && sel < 4.0f) {
                    return static_cast<const vxWinVec4*>(v)->Value()[static_cast<int>(sel)];
                }
            }
            return v->x();
        }
        case EXPR_STRING_VAR: return op.Var() ? static_cast<float>(atof(op.Var()->c_str())) : 0.0f;
        default: break;
    }
    common->FatalError("R_EvaluateExpression: bad opcode");
    return 0.0f;
}

void vxWindow::EvaluateRegisters(float* registers) {
    int n = expressionRegisters.Num();
    // Reloads the constants and resets the temporaries, leaving register 0 for the time. With n of
    // 1 or 0 there is no element 1 to take the address of.
    if (n > 1) {
        memcpy(registers + 1, &expressionRegisters[1], (n - 1) * sizeof(float));
    }
    float* R = registers;
    R[0] = gui ? static_cast<float>(gui->GetTime()) : 0.0f;
    const vxWindowExpressionOp* op = ops.Num() ? &ops[0] : nullptr;
    const vxWindowExpressionOp* last = op + ops.Num();
    for (; op < last; op++) {
        // For the variable operations a holds a pointer, so this narrowed copy has no meaning
        // there and those cases use op->a.
        const int a = static_cast<int>(op->a);
        const int b = op->b;
        float r;
        // The variable operations below were emitted for a variable of exactly that class.
        switch (op->opType) {
            case EXPR_ADD: r = R[a] + R[b]; break;
            case EXPR_SUBTRACT: r = R[a] - R[b]; break;
            case EXPR_MULTIPLY: r = R[a] * R[b]; break;
            case EXPR_DIVIDE: r = R[b] != 0.0f ? R[a] / R[b] : EvaluateOp(*op, R); break;
            case EXPR_MODULO: r = Modulo(R[a], R[b]); break;
            case EXPR_GREATER: r = R[a] > R[b] ? 1.0f : 0.0f; break;
            case EXPR_GREATER_EQUAL: r = R[a] >= R[b] ? 1.0f : 0.0f; break;
            case EXPR_LESS: r = R[a] < R[b] ? 1.0f : 0.0f; break;
            case EXPR_LESS_EQUAL: r = R[a] <= R[b] ? 1.0f : 0.0f; break;
            case EXPR_EQUAL: r = R[a] == R[b] ? 1.0f : 0.0f; break;
            case EXPR_NOT_EQUAL: r = R[a] != R[b] ? 1.0f : 0.0f; break;
            case EXPR_AND: r = R[a] == 0.0f ? R[a] : (R[b] == 0.0f ? R[b] : 1.0f); break;
            case EXPR_OR: r = (R[a] != 0.0f || R[b] != 0.0f) ? 1.0f : 0.0f; break;
            case EXPR_FLOAT_VAR:
                r = op->a ? static_cast<float>(*static_cast<const vxWinFloat*>(op->Var())) : 0.0f;
                break;
            case EXPR_INT_VAR:
                r = op->a ? static_cast<float>(static_cast<int>(*static_cast<const vxWinInt*>(op->Var()))) : 0.0f;
                break;
            case EXPR_BOOL_VAR: r = op->a && *static_cast<const vxWinBool*>(op->Var()) ? 1.0f : 0.0f; break;
            // Both branches were computed earlier in the list, so this picks a result and does not
            // skip work.
            case EXPR_CONDITIONAL: r = R[a] != 0.0f ? R[b] : R[op->d]; break;
            default: r = EvaluateOp(*op, R); break;
        }
        R[op->c] = r;
    }
}

// Evaluates if forced, if another window used the registers last, or if regNum is out of range.
// The cast makes -1 a huge number, so UpdateRegisters(-1, false) evaluates and returns 0.
// Otherwise the stored value is returned, as of the time it was computed.
float vxWindow::UpdateRegisters(int regNum, bool force) {
    unsigned int reg = static_cast<unsigned int>(regNum);
    if (force || reg >= MAX_EXPRESSION_REGISTERS || lastEval != this) {
        lastEval = this;
        if (expressionRegisters.Num()) {
            registerList.SetToRegs(shadowRegisters);
            EvaluateRegisters(shadowRegisters);
            registerList.GetFromRegs(shadowRegisters);
        }
    }
    return reg >= MAX_EXPRESSION_REGISTERS ? 0.0f : shadowRegisters[reg];
}

// Finishes names that ParseExpressionTerm could not find. One that is still unknown leaves a null
// pointer, which EvaluateOp turns into 0.
void vxWindow::ResolveExpressionNames() {
    for (int i = 0; i < ops.Num(); i++) {
        vxWindowExpressionOp& op = ops[i];
        if (op.b != -2) {
            continue;
        }
        char* pending = op.PendingName();
        vxWinVar* var = GetWinVarByName(pending, true);
        delete[] pending;
        op.a = reinterpret_cast<intptr_t>(var);
        // No longer -2, so a second call does not take the variable pointer for a name and delete
        // it.
        op.b = -1;
    }
}
