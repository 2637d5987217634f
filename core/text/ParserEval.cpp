// The expression evaluator of "#if", "#elif", "#eval", "#evalfloat", "$evalint" and
// "$evalfloat": a first pass turns the tokens into linked lists of operands and operators,
// a second applies the operator that binds tightest, deepest parentheses first, until one
// operand is left. Integer and double values are carried side by side.
#include "core/text/Parser.h"

namespace {

// Priorities of the identifiers 5 ("&&") to 43 ("?") of the default punctuation table.
const signed char operatorPriorities[39] = {7, 6,  12, 12, 11, 11, 0, 0,  0, 0, 0,  0,  0,  0,  0, 0, 13, 13, 0, 0,
                                            0, 15, 15, 15, 14, 14, 0, 10, 8, 9, 16, 16, 12, 12, 0, 0, 0,  5,  5};

bool IsIntegerOnly(int op) {
    return op == P_BIT_NOT || op == P_MOD || op == P_SHIFT_RIGHT || op == P_SHIFT_LEFT || op == P_BIT_AND ||
           op == P_BIT_OR || op == P_BIT_XOR;
}

bool IsBinaryOperator(int op) {
    switch (op) {
        case P_MUL:
        case P_DIV:
        case P_MOD:
        case P_ADD:
        case P_SUB:
        case P_LOGIC_AND:
        case P_LOGIC_OR:
        case P_GREATER_EQUAL:
        case P_LESS_EQUAL:
        case P_EQUAL:
        case P_NOT_EQUAL:
        case P_GREATER:
        case P_LESS:
        case P_SHIFT_RIGHT:
        case P_SHIFT_LEFT:
        case P_BIT_AND:
        case P_BIT_OR:
        case P_BIT_XOR:
        case P_COLON:
        case P_QUESTION: return true;
        default: return false;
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

namespace {

// The operands and operators of one evaluation: two small arrays, each holding a linked list
// in token order.
struct EvalLists {
    evalValue_t valueHeap[vxParser::MAX_EVAL_VALUES];
    evalOperator_t operatorHeap[vxParser::MAX_EVAL_OPERATORS];
    int numValues = 0;
    int numOperators = 0;
    evalValue_t* firstValue = nullptr;
    evalValue_t* lastValue = nullptr;
    evalOperator_t* firstOperator = nullptr;
    evalOperator_t* lastOperator = nullptr;

    // Null after the error when the array is full.
    evalValue_t* NewValue(vxParser& parser) {
        if (numValues >= vxParser::MAX_EVAL_VALUES) {
            parser.Error("out of value space\n");
            return nullptr;
        }
        return &valueHeap[numValues++];
    }
    evalOperator_t* NewOperator(vxParser& parser) {
        if (numOperators >= vxParser::MAX_EVAL_OPERATORS) {
            parser.Error("out of operator space\n");
            return nullptr;
        }
        return &operatorHeap[numOperators++];
    }

    void AppendValue(evalValue_t* v) {
        v->next = nullptr;
        v->prev = lastValue;
        if (lastValue) {
            lastValue->next = v;
        } else {
            firstValue = v;
        }
        lastValue = v;
    }
    void AppendOperator(evalOperator_t* o) {
        o->next = nullptr;
        o->prev = lastOperator;
        if (lastOperator) {
            lastOperator->next = o;
        } else {
            firstOperator = o;
        }
        lastOperator = o;
    }

    void RemoveValue(evalValue_t* v) {
        VX_ASSERT(v->prev ? v->prev->next == v : firstValue == v);
        VX_ASSERT(v->next ? v->next->prev == v : lastValue == v);
        if (v->prev) {
            v->prev->next = v->next;
        } else {
            firstValue = v->next;
        }
        if (v->next) {
            v->next->prev = v->prev;
        } else {
            lastValue = v->prev;
        }
    }
    void RemoveOperator(evalOperator_t* o) {
        VX_ASSERT(o->prev ? o->prev->next == o : firstOperator == o);
        VX_ASSERT(o->next ? o->next->prev == o : lastOperator == o);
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
};

// Where the first pass stands between tokens.
struct OperandReader {
    bool lastWasValue = false;
    bool negative = false;
    int parentheses = 0;
};

// "defined name" or "defined(name)": a new operand of 1 or 0, with t left on its last token.
evalValue_t* ReadDefined(vxParser& parser, parserDefine_t* const* defines, vxToken*& t, EvalLists& lists) {
    t = t->next;
    const bool brace = t && *t == "(";
    if (brace) {
        t = t->next;
    }
    if (!t || t->type != TOKEN_NAME) {
        parser.Error("defined() without name in #if/#elif");
        return nullptr;
    }
    evalValue_t* v = lists.NewValue(parser);
    if (!v) {
        return nullptr;
    }
    const bool defined = vxParser::LookupDefine(defines, t->c_str()) != nullptr;
    v->intValue = defined ? 1 : 0;
    v->floatValue = defined ? 1.0 : 0.0;
    if (brace) {
        t = t->next;
        if (!t || *t != ")") {
            parser.Error("defined missing ) in #if/#elif");
            return nullptr;
        }
    }
    return v;
}

// A number token: a new operand, negated by a pending minus sign.
evalValue_t* ReadNumber(vxParser& parser, vxToken& t, EvalLists& lists, OperandReader& reader) {
    evalValue_t* v = lists.NewValue(parser);
    if (!v) {
        return nullptr;
    }
    // Number values enter at single precision.
    const int intPart = WrapInt(t.GetIntValue());
    const double floatPart = TokenFloatToSingle(t.GetFloatValue());
    v->intValue = reader.negative ? Negate(intPart) : intPart;
    v->floatValue = reader.negative ? -floatPart : floatPart;
    reader.negative = false;
    return v;
}

// A punctuation token: a parenthesis, a pending minus sign or a new operator. False after the
// error when it cannot stand there.
bool ReadPunctuation(vxParser& parser, const vxToken& t, bool integer, EvalLists& lists, OperandReader& reader) {
    if (reader.negative) {
        parser.Error("misplaced minus sign in #if/#elif");
        return false;
    }
    const int op = t.subtype;
    if (op == P_PAREN_OPEN) {
        reader.parentheses++;
        return true;
    }
    if (op == P_PAREN_CLOSE) {
        if (--reader.parentheses < 0) {
            parser.Error("too many ) in #if/#elsif");
            return false;
        }
        return true;
    }
    if (!integer && IsIntegerOnly(op)) {
        parser.Error("illigal operator '%s' on floating point operands\n", t.c_str());
        return false;
    }
    if (op == P_INCREMENT || op == P_DECREMENT) {
        parser.Error("++ or -- used in #if/#elif");
        return false;
    }
    if (IsUnaryOperator(op)) {
        if (reader.lastWasValue) {
            parser.Error("! or ~ after value in #if/#elif");
            return false;
        }
    } else if (op == P_SUB && !reader.lastWasValue) {
        reader.negative = true;  // the sign of the next number
        return true;
    } else if (IsBinaryOperator(op)) {
        if (!reader.lastWasValue) {
            parser.Error("operator '%s' after operator in #if/#elif", t.c_str());
            return false;
        }
    } else {
        parser.Error("invalid operator '%s' in #if/#elif", t.c_str());
        return false;
    }
    evalOperator_t* o = lists.NewOperator(parser);
    if (!o) {
        return false;
    }
    o->op = op;
    o->priority = vxParser::OperatorPriority(op);
    o->parentheses = reader.parentheses;
    lists.AppendOperator(o);
    reader.lastWasValue = false;
    return true;
}

// First pass: operands and operators in token order.
bool ReadOperands(vxParser& parser, parserDefine_t* const* defines, vxToken* list, bool integer, EvalLists& lists) {
    OperandReader reader;
    for (vxToken* t = list; t; t = t->next) {
        evalValue_t* v = nullptr;
        if (t->type == TOKEN_NAME) {
            if (reader.lastWasValue || reader.negative) {
                parser.Error("syntax error in #if/#elif");
                return false;
            }
            if (*t != "defined") {
                parser.Error("undefined name '%s' in #if/#elif", t->c_str());
                return false;
            }
            v = ReadDefined(parser, defines, t, lists);
        } else if (t->type == TOKEN_NUMBER) {
            if (reader.lastWasValue) {
                parser.Error("syntax error in #if/#elif");
                return false;
            }
            v = ReadNumber(parser, *t, lists, reader);
        } else if (t->type == TOKEN_PUNCTUATION) {
            if (!ReadPunctuation(parser, *t, integer, lists, reader)) {
                return false;
            }
            continue;
        } else {
            parser.Error("unknown '%s' in #if/#elif", t->c_str());
            return false;
        }
        if (!v) {
            return false;
        }
        v->parentheses = reader.parentheses;
        lists.AppendValue(v);
        reader.lastWasValue = true;
    }
    if (!reader.lastWasValue) {
        parser.Error("trailing operator in #if/#elif");
        return false;
    }
    if (reader.parentheses != 0) {
        parser.Error("too many ( in #if/#elif");
        return false;
    }
    return true;
}

// The operator that lies deepest in parentheses, or at equal depth binds at least as tightly
// as the next; ties go left to right. operand is its first operand. Null after the error when
// the operands run out.
evalOperator_t* NextOperator(vxParser& parser, const EvalLists& lists, evalValue_t** operand) {
    evalValue_t* v = lists.firstValue;
    evalOperator_t* o = lists.firstOperator;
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
            parser.Error("mising values in #if/#elif");
            return nullptr;
        }
    }
    if (!IsUnaryOperator(o->op) && !v->next) {
        parser.Error("mising values in #if/#elif");
        return nullptr;
    }
    *operand = v;
    return o;
}

// The condition of a "?" waiting for its ":".
struct PendingQuestion {
    bool pending = false;
    int intValue = 0;
    double floatValue = 0.0;
};

// Applies one operator to v1 (and v2, the operand after it, for the two-operand ones); the
// result is left in v1. False after the error.
bool ApplyOperator(vxParser& parser, int op, evalValue_t* v1, const evalValue_t* v2, bool integer,
                   PendingQuestion& question) {
    switch (op) {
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
                parser.Error("divide by zero in #if/#elif\n");
                return false;
            }
            v1->intValue = Div(v1->intValue, v2->intValue);
            v1->floatValue /= v2->floatValue;
            break;
        case P_MOD:
            if (v2->intValue == 0) {
                parser.Error("divide by zero in #if/#elif\n");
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
            if (!question.pending) {
                parser.Error(": without ? in #if/#elif");
                return false;
            }
            if (integer) {
                if (question.intValue == 0) {
                    v1->intValue = v2->intValue;
                }
            } else if (question.floatValue == 0.0) {
                v1->floatValue = v2->floatValue;
            }
            question.pending = false;
            break;
        case P_QUESTION:
            if (question.pending) {
                parser.Error("? after ? in #if/#elif");
                return false;
            }
            question.intValue = v1->intValue;
            question.floatValue = v1->floatValue;
            question.pending = true;
            break;
    }
    return true;
}

}  // namespace

bool vxParser::EvaluateTokens(vxToken* list, int* intValue, double* floatValue, bool integer) {
    ClearOutputs(intValue, floatValue);
    EvalLists lists;
    if (!ReadOperands(*this, defineHash, list, integer, lists)) {
        return false;
    }
    // Second pass: apply one operator at a time until a single operand is left.
    PendingQuestion question;
    while (lists.firstOperator) {
        evalValue_t* v1 = nullptr;
        evalOperator_t* o = NextOperator(*this, lists, &v1);
        if (!o) {
            return false;
        }
        evalValue_t* v2 = v1->next;
        if (!ApplyOperator(*this, o->op, v1, v2, integer, question)) {
            return false;
        }
        // A two-operand operator drops its right operand; "?" drops its condition instead,
        // so the two branches meet at ":".
        if (!IsUnaryOperator(o->op)) {
            lists.RemoveValue(o->op == P_QUESTION ? v1 : v2);
        }
        lists.RemoveOperator(o);
    }
    VX_ASSERT(lists.firstValue && lists.firstValue == lists.lastValue);
    if (intValue) {
        *intValue = lists.firstValue->intValue;
    }
    if (floatValue) {
        *floatValue = lists.firstValue->floatValue;
    }
    return true;
}
