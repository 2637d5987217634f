// The expression evaluator of "#if", "#elif", "#eval", "#evalfloat", "$evalint" and
// "$evalfloat": a first pass turns the tokens into linked lists of operands and operators,
// a second applies the operator that binds tightest, deepest parentheses first, until one
// operand is left. Integer and double values are carried side by side.
#include "core/text/Parser.h"

namespace {

// Priorities of the identifiers 5 ("&&") to 43 ("?") of the default punctuation table.
const signed char operatorPriorities[39] = {
    7,  6,  12, 12, 11, 11, 0,  0,  0,  0,  0, 0, 0, 0, 0, 0,  13, 13, 0, 0,
    0,  15, 15, 15, 14, 14, 0,  10, 8,  9,  16, 16, 12, 12, 0, 0, 0,  5,  5};

bool IsIntegerOnly(int op) {
    return op == P_BIT_NOT || op == P_MOD || op == P_SHIFT_RIGHT || op == P_SHIFT_LEFT || op == P_BIT_AND ||
           op == P_BIT_OR || op == P_BIT_XOR;
}

bool IsBinaryOperator(int op) {
    switch (op) {
        case P_MUL: case P_DIV: case P_MOD: case P_ADD: case P_SUB:
        case P_LOGIC_AND: case P_LOGIC_OR: case P_GREATER_EQUAL: case P_LESS_EQUAL:
        case P_EQUAL: case P_NOT_EQUAL: case P_GREATER: case P_LESS:
        case P_SHIFT_RIGHT: case P_SHIFT_LEFT: case P_BIT_AND: case P_BIT_OR: case P_BIT_XOR:
        case P_COLON: case P_QUESTION:
            return true;
        default:
            return false;
    }
}

bool IsUnaryOperator(int op) { return op == P_LOGIC_NOT || op == P_BIT_NOT; }

// 32-bit integer arithmetic that wraps instead of overflowing.
int WrapInt(unsigned int value) { return static_cast<int>(value); }
int Negate(int a) { return WrapInt(0u - static_cast<unsigned int>(a)); }
int Add(int a, int b) { return WrapInt(static_cast<unsigned int>(a) + static_cast<unsigned int>(b)); }
int Sub(int a, int b) { return WrapInt(static_cast<unsigned int>(a) - static_cast<unsigned int>(b)); }
int Mul(int a, int b) { return WrapInt(static_cast<unsigned int>(a) * static_cast<unsigned int>(b)); }

// The most negative value divided by -1 wraps to itself; its remainder is 0.
int Div(int a, int b) { return b == -1 ? Negate(a) : a / b; }
int Mod(int a, int b) { return b == -1 ? 0 : a % b; }

// Shifts by 32 places or more (negative counts included) shift every bit out: left gives 0,
// right gives the sign.
int ShiftLeft(int a, int count) {
    const unsigned int n = static_cast<unsigned int>(count);
    return n >= 32 ? 0 : WrapInt(static_cast<unsigned int>(a) << n);
}

int ShiftRight(int a, int count) {
    const unsigned int n = static_cast<unsigned int>(count);
    if (n >= 32) {
        return a < 0 ? -1 : 0;
    }
    return a >= 0 ? a >> n : ~(~a >> n);
}

}  // namespace

int vxParser::OperatorPriority(int op) {
    if (op < P_LOGIC_AND || op > P_QUESTION) {
        return 0;
    }
    return operatorPriorities[op - P_LOGIC_AND];
}

// Every evaluation starts by clearing the outputs it was given.
void vxParser::ClearOutputs(int* intValue, double* floatValue) {
    if (intValue) {
        *intValue = 0;
    }
    if (floatValue) {
        *floatValue = 0.0;
    }
}

bool vxParser::EvaluateTokens(vxToken* list, int* intValue, double* floatValue, bool integer) {
    ClearOutputs(intValue, floatValue);
    evalValue_t valueHeap[MAX_EVAL_VALUES];
    evalOperator_t operatorHeap[MAX_EVAL_OPERATORS];
    int numValues = 0;
    int numOperators = 0;
    evalValue_t* firstValue = nullptr;
    evalValue_t* lastValue = nullptr;
    evalOperator_t* firstOperator = nullptr;
    evalOperator_t* lastOperator = nullptr;
    bool lastWasValue = false;
    bool negative = false;
    int parentheses = 0;

    // First pass: operands and operators in token order.
    for (vxToken* t = list; t; t = t->next) {
        evalValue_t* v = nullptr;
        if (t->type == TOKEN_NAME) {
            if (lastWasValue || negative) {
                Error("syntax error in #if/#elif");
                return false;
            }
            if (*t != "defined") {
                Error("undefined name '%s' in #if/#elif", t->c_str());
                return false;
            }
            t = t->next;
            const bool brace = t && *t == "(";
            if (brace) {
                t = t->next;
            }
            if (!t || t->type != TOKEN_NAME) {
                Error("defined() without name in #if/#elif");
                return false;
            }
            if (numValues >= MAX_EVAL_VALUES) {
                Error("out of value space\n");
                return false;
            }
            v = &valueHeap[numValues++];
            const bool defined = LookupDefine(defineHash, t->c_str()) != nullptr;
            v->intValue = defined ? 1 : 0;
            v->floatValue = defined ? 1.0 : 0.0;
            if (brace) {
                t = t->next;
                if (!t || *t != ")") {
                    Error("defined missing ) in #if/#elif");
                    return false;
                }
            }
        } else if (t->type == TOKEN_NUMBER) {
            if (lastWasValue) {
                Error("syntax error in #if/#elif");
                return false;
            }
            if (numValues >= MAX_EVAL_VALUES) {
                Error("out of value space\n");
                return false;
            }
            v = &valueHeap[numValues++];
            // Number values enter at single precision.
            const int intPart = WrapInt(t->GetIntValue());
            const double floatPart = TokenFloatToSingle(t->GetFloatValue());
            v->intValue = negative ? Negate(intPart) : intPart;
            v->floatValue = negative ? -floatPart : floatPart;
            negative = false;
        } else if (t->type == TOKEN_PUNCTUATION) {
            if (negative) {
                Error("misplaced minus sign in #if/#elif");
                return false;
            }
            const int op = t->subtype;
            if (op == P_PAREN_OPEN) {
                parentheses++;
                continue;
            }
            if (op == P_PAREN_CLOSE) {
                if (--parentheses < 0) {
                    Error("too many ) in #if/#elsif");
                    return false;
                }
                continue;
            }
            if (!integer && IsIntegerOnly(op)) {
                Error("illigal operator '%s' on floating point operands\n", t->c_str());
                return false;
            }
            if (op == P_INCREMENT || op == P_DECREMENT) {
                Error("++ or -- used in #if/#elif");
                return false;
            }
            if (IsUnaryOperator(op)) {
                if (lastWasValue) {
                    Error("! or ~ after value in #if/#elif");
                    return false;
                }
            } else if (op == P_SUB && !lastWasValue) {
                negative = true;  // the sign of the next number
                continue;
            } else if (IsBinaryOperator(op)) {
                if (!lastWasValue) {
                    Error("operator '%s' after operator in #if/#elif", t->c_str());
                    return false;
                }
            } else {
                Error("invalid operator '%s' in #if/#elif", t->c_str());
                return false;
            }
            if (numOperators >= MAX_EVAL_OPERATORS) {
                Error("out of operator space\n");
                return false;
            }
            evalOperator_t* o = &operatorHeap[numOperators++];
            o->op = op;
            o->priority = OperatorPriority(op);
            o->parentheses = parentheses;
            o->next = nullptr;
            o->prev = lastOperator;
            if (lastOperator) {
                lastOperator->next = o;
            } else {
                firstOperator = o;
            }
            lastOperator = o;
            lastWasValue = false;
            continue;
        } else {
            Error("unknown '%s' in #if/#elif", t->c_str());
            return false;
        }
        // A new operand.
        v->parentheses = parentheses;
        v->next = nullptr;
        v->prev = lastValue;
        if (lastValue) {
            lastValue->next = v;
        } else {
            firstValue = v;
        }
        lastValue = v;
        lastWasValue = true;
    }
    if (!lastWasValue) {
        Error("trailing operator in #if/#elif");
        return false;
    }
    if (parentheses != 0) {
        Error("too many ( in #if/#elif");
        return false;
    }

    // Second pass: apply the operator that lies deepest in parentheses, or at equal depth
    // binds at least as tightly as the next; ties go left to right.
    bool questionPending = false;
    int questionInt = 0;
    double questionFloat = 0.0;
    while (firstOperator) {
        evalValue_t* v = firstValue;
        evalOperator_t* o = firstOperator;
        for (; o->next; o = o->next) {
            if (o->parentheses > o->next->parentheses) {
                break;
            }
            if (o->parentheses == o->next->parentheses && o->priority >= o->next->priority) {
                break;
            }
            if (!IsUnaryOperator(o->op)) {
                v = v->next;
            }
            if (!v) {
                Error("mising values in #if/#elif");
                return false;
            }
        }
        evalValue_t* v1 = v;
        evalValue_t* v2 = v->next;
        if (!IsUnaryOperator(o->op) && !v2) {
            Error("mising values in #if/#elif");
            return false;
        }
        switch (o->op) {
            case P_LOGIC_NOT:
                v1->intValue = !v1->intValue;
                v1->floatValue = v1->floatValue == 0.0 ? 1.0 : 0.0;
                break;
            case P_BIT_NOT: v1->intValue = ~v1->intValue; break;
            case P_MUL:
                v1->intValue = Mul(v1->intValue, v2->intValue);
                v1->floatValue *= v2->floatValue;
                break;
            case P_DIV:
                if (v2->intValue == 0 || v2->floatValue == 0.0) {
                    Error("divide by zero in #if/#elif\n");
                    return false;
                }
                v1->intValue = Div(v1->intValue, v2->intValue);
                v1->floatValue /= v2->floatValue;
                break;
            case P_MOD:
                if (v2->intValue == 0) {
                    Error("divide by zero in #if/#elif\n");
                    return false;
                }
                v1->intValue = Mod(v1->intValue, v2->intValue);
                break;
            case P_ADD:
                v1->intValue = Add(v1->intValue, v2->intValue);
                v1->floatValue += v2->floatValue;
                break;
            case P_SUB:
                v1->intValue = Sub(v1->intValue, v2->intValue);
                v1->floatValue -= v2->floatValue;
                break;
            case P_LOGIC_AND:
                v1->intValue = v1->intValue && v2->intValue;
                v1->floatValue = (v1->floatValue != 0.0 && v2->floatValue != 0.0) ? 1.0 : 0.0;
                break;
            case P_LOGIC_OR:
                v1->intValue = v1->intValue || v2->intValue;
                v1->floatValue = (v1->floatValue != 0.0 || v2->floatValue != 0.0) ? 1.0 : 0.0;
                break;
            case P_GREATER_EQUAL:
                v1->intValue = v1->intValue >= v2->intValue;
                v1->floatValue = v1->floatValue >= v2->floatValue ? 1.0 : 0.0;
                break;
            case P_LESS_EQUAL:
                v1->intValue = v1->intValue <= v2->intValue;
                v1->floatValue = v1->floatValue <= v2->floatValue ? 1.0 : 0.0;
                break;
            case P_EQUAL:
                v1->intValue = v1->intValue == v2->intValue;
                v1->floatValue = v1->floatValue == v2->floatValue ? 1.0 : 0.0;
                break;
            case P_NOT_EQUAL:
                v1->intValue = v1->intValue != v2->intValue;
                v1->floatValue = v1->floatValue != v2->floatValue ? 1.0 : 0.0;
                break;
            case P_GREATER:
                v1->intValue = v1->intValue > v2->intValue;
                v1->floatValue = v1->floatValue > v2->floatValue ? 1.0 : 0.0;
                break;
            case P_LESS:
                v1->intValue = v1->intValue < v2->intValue;
                v1->floatValue = v1->floatValue < v2->floatValue ? 1.0 : 0.0;
                break;
            case P_SHIFT_RIGHT: v1->intValue = ShiftRight(v1->intValue, v2->intValue); break;
            case P_SHIFT_LEFT: v1->intValue = ShiftLeft(v1->intValue, v2->intValue); break;
            case P_BIT_AND: v1->intValue &= v2->intValue; break;
            case P_BIT_OR: v1->intValue |= v2->intValue; break;
            case P_BIT_XOR: v1->intValue ^= v2->intValue; break;
            case P_COLON:
                if (!questionPending) {
                    Error(": without ? in #if/#elif");
                    return false;
                }
                if (integer) {
                    if (questionInt == 0) {
                        v1->intValue = v2->intValue;
                    }
                } else if (questionFloat == 0.0) {
                    v1->floatValue = v2->floatValue;
                }
                questionPending = false;
                break;
            case P_QUESTION:
                if (questionPending) {
                    Error("? after ? in #if/#elif");
                    return false;
                }
                questionInt = v1->intValue;
                questionFloat = v1->floatValue;
                questionPending = true;
                break;
        }
        // A two-operand operator drops its right operand; "?" drops its condition instead,
        // so the two branches meet at ":".
        if (!IsUnaryOperator(o->op)) {
            evalValue_t* removed = o->op == P_QUESTION ? v1 : v2;
            if (removed->prev) {
                removed->prev->next = removed->next;
            } else {
                firstValue = removed->next;
            }
            if (removed->next) {
                removed->next->prev = removed->prev;
            } else {
                lastValue = removed->prev;
            }
        }
        if (o->prev) {
            o->prev->next = o->next;
        } else {
            firstOperator = o->next;
        }
        if (o->next) {
            o->next->prev = o->prev;
        } else {
            lastOperator = o->prev;
        }
    }
    if (intValue) {
        *intValue = firstValue->intValue;
    }
    if (floatValue) {
        *floatValue = firstValue->floatValue;
    }
    return true;
}
