// The script compiler's expressions and statements: emitting statements through the opcode
// table, constant folding, shared immediates, result temporaries, calls and the loop forms.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptCompiler.h"
#include "game/script/ScriptProgram.h"

// Temporaries are told apart by this name alone. EmitStatement uses the test to count how often a
// temporary is an operand; named variables and constants are not counted there.
static bool IsResult(const vxScriptVarDef* def) { return def && strcmp(def->Name(), "<RESULT>") == 0; }

// A null operand counts as constant, so a unary operation on a constant can fold. It also means
// that a statement with two null operands, such as a bare return or a break marker, reaches
// FoldConstantOperation, whose default case turns it down.
static bool IsConstant(const vxScriptVarDef* def) { return !def || def->state == vxScriptVarDef::DEF_CONSTANT; }

// The definition's value word: the word its storage holds, or the value itself for the kinds
// whose value is not an address.
static int ValueWord(const vxScriptVarDef* def) {
    // The kind decides where the value lives. Jumps, argument sizes and virtual function numbers
    // sit in the definition itself, so following them as pointers would read a wild address.
    // ParseWhileStatement compares the result with 0 to spot a condition that is constantly true.
    switch (def->Kind()) {
        case KIND_FUNCTION: return def->value.functionPtr != nullptr;
        case KIND_VIRTUALFUNCTION:
        case KIND_JUMP:
        case KIND_ARGSIZE: return static_cast<int>(def->value.intValue);
        case KIND_VOID:
        case KIND_SCRIPTEVENT:
        case KIND_NAMESPACE: return 0;
        default: return *def->value.intPtr;
    }
}

// ---- emitting ----

vxScriptVarDef* vxScriptCompiler::EmitStatement(int op, vxScriptVarDef* a, vxScriptVarDef* b) {
    // Folding comes first. When it succeeds, no statement is appended and the caller gets a
    // constant back, so code that wants to reach "the statement just emitted" must know that its
    // operation cannot fold. Jumps, stores and returns have no case in the fold switch and are
    // appended even with constant operands.
    vxScriptVarDef* folded = FoldIfConstant(op, a, b);
    if (folded) {
        return folded;
    }
    // Each statement that reads or writes a temporary adds one to its count. EmitFunctionCall
    // relies on this: it sets a new result's count to 0 and lets the copy statement raise it to 1.
    if (IsResult(a)) {
        a->useCount++;
    }
    if (IsResult(b)) {
        b->useCount++;
    }
    const opcode_t& row = vxScriptOpcodes[op];
    vxScriptStatement* statement = program->AllocStatement();
    statement->line = static_cast<unsigned short>(lineNumber);
    statement->file = static_cast<unsigned short>(fileNumber);
    vxScriptVarDef* c = nullptr;
    // A result temporary is made for rows that yield a value and are not right associative. Stores
    // write into their own operand b, and void rows yield nothing, so in both cases c stays null.
    if (row.type_c != &defVoid && !row.rightAssociative) {
        c = program->FindFreeResultDef(row.type_c->type, "<RESULT>", scope, a, b);
        c->useCount = 1;
    }
    statement->a = a;
    statement->b = b;
    statement->c = c;
    statement->op = static_cast<unsigned short>(op);
    // A right associative row hands back a, the value stored, so that assignments chain: in x = y
    // = 3 the inner store returns the constant 3, which the outer store then writes to x. Void
    // rows return null here, so their result must not be used as an operand.
    return row.rightAssociative ? a : c;
}

// Gives the folded constant, or null when an operand is not constant or the operation has no
// folded form. Null tells EmitStatement to append a real statement.
vxScriptVarDef* vxScriptCompiler::FoldIfConstant(int op, vxScriptVarDef* a, vxScriptVarDef* b) {
    if (!IsConstant(a) || !IsConstant(b)) {
        return nullptr;
    }
    return FoldConstantOperation(op, a, b);
}

// The remainder of truncated operands; a divisor truncating to 0 is an error, and the one
// quotient that overflows gives 0 as the interpreter does.
static int TruncatedModulo(const vxScriptCompiler& compiler, float dividend, float divisor) {
    // Both operands are cut to integers before dividing: 7.9 % 2.5 becomes 7 % 2, which is 1. The
    // zero test has to follow the cut, since a divisor of 0.5 is not zero as a float but is as an
    // integer.
    const int d = vxMath::FloatToIntSat(divisor);
    if (d == 0) {
        compiler.Error("Divide by zero");
    }
    const int n = vxMath::FloatToIntSat(dividend);
    // The lowest int divided by -1 does not fit an int, and C++ leaves that remainder undefined.
    // Any integer leaves remainder 0 when divided by -1, so returning early is exact for the other
    // dividends too.
    if (d == -1) {
        return 0;
    }
    return n % d;
}

// Computes the operation now, gives up one use of each operand and returns a shared constant for
// the result. The case numbers are row indexes of vxScriptOpcodes, so a row inserted or moved in
// the table must be matched here as well as in the header's enum.
vxScriptVarDef* vxScriptCompiler::FoldConstantOperation(int op, vxScriptVarDef* a, vxScriptVarDef* b) {
    auto F = [](const vxScriptVarDef* d) { return *d->value.floatPtr; };
    auto V = [](const vxScriptVarDef* d, int i) { return d->value.floatPtr[i]; };
    auto I = [](float f) { return vxMath::FloatToIntSat(f); };
    vxScriptValue result;
    // Float is the result type unless a case changes it. Comparisons and logical operations
    // therefore give 1.0 or 0.0 as floats; the vector cases switch the type through SetVector, and
    // case 86 alone gives a boolean.
    vxTypeDef* type = &typeFloat;
    float& r = result.floatValue;
    auto SetVector = [&](float x, float y, float z) {
        type = &typeVector;
        result.vector[0] = x;
        result.vector[1] = y;
        result.vector[2] = z;
    };
    switch (op) {
        case 1: r = F(a) + 1.0f; break;
        case 3: r = F(a) - 1.0f; break;
        case 5: r = static_cast<float>(~I(F(a))); break;
        case 6: r = F(a) * F(b); break;
        case 7: r = V(a, 0) * V(b, 0) + V(a, 1) * V(b, 1) + V(a, 2) * V(b, 2); break;
        case 8: SetVector(F(a) * V(b, 0), F(a) * V(b, 1), F(a) * V(b, 2)); break;
        case 9: SetVector(V(a, 0) * F(b), V(a, 1) * F(b), V(a, 2) * F(b)); break;
        case 10:
            if (F(b) == 0.0f)
                Error("Divide by zero");
            r = F(a) / F(b);
            break;
        case 11: r = static_cast<float>(TruncatedModulo(*this, F(a), F(b))); break;
        case 12: r = F(a) + F(b); break;
        case 13: SetVector(V(a, 0) + V(b, 0), V(a, 1) + V(b, 1), V(a, 2) + V(b, 2)); break;
        case 19: r = F(a) - F(b); break;
        case 20: SetVector(V(a, 0) - V(b, 0), V(a, 1) - V(b, 1), V(a, 2) - V(b, 2)); break;
        case 21: r = F(a) == F(b); break;
        case 22: r = V(a, 0) == V(b, 0) && V(a, 1) == V(b, 1) && V(a, 2) == V(b, 2); break;
        case 24: r = *a->value.intPtr == *b->value.intPtr; break;
        case 28: r = F(a) != F(b); break;
        case 29: r = V(a, 0) != V(b, 0) || V(a, 1) != V(b, 1) || V(a, 2) != V(b, 2); break;
        case 31: r = *a->value.intPtr != *b->value.intPtr; break;
        case 35: r = F(a) <= F(b); break;
        case 36: r = F(a) >= F(b); break;
        case 37: r = F(a) < F(b); break;
        case 38: r = F(a) > F(b); break;
        // Cases 35 to 38 compare in the usual order, with a on the left.
        case 75: r = F(b) * F(a); break;
        case 77:
            if (F(a) == 0.0f)
                Error("Divide by zero");
            r = F(b) / F(a);
            break;
        case 79: r = static_cast<float>(TruncatedModulo(*this, F(b), F(a))); break;
        // Cases 75 to 85 take b as the left-hand value, because ParseExpressionLevel emits right
        // associative operators with the right side in a and the target in b. With b = 10 and a =
        // 4 this case gives 6.
        case 80: r = F(b) + F(a); break;
        case 82: r = F(b) - F(a); break;
        case 84: r = static_cast<float>(I(F(b)) & I(F(a))); break;
        case 85: r = static_cast<float>(I(F(b)) | I(F(a))); break;
        case 86:
            type = &typeBoolean;
            result.intValue = *a->value.intPtr == 0;
            break;
        case 87: r = F(a) == 0.0f; break;
        case 88: r = V(a, 0) == 0.0f && V(a, 1) == 0.0f && V(a, 2) == 0.0f; break;
        case 91: r = -F(a); break;
        case 92: SetVector(-V(a, 0), -V(a, 1), -V(a, 2)); break;
        case 93: r = static_cast<float>(I(F(a))); break;
        case 111: r = F(a) != 0.0f && F(b) != 0.0f; break;
        case 115: r = F(a) != 0.0f || F(b) != 0.0f; break;
        case 119: r = static_cast<float>(I(F(a)) & I(F(b))); break;
        case 120: r = static_cast<float>(I(F(a)) | I(F(b))); break;
        // Null means "no folded form", not an error. It must be returned before the operands'
        // counts are touched below, since EmitStatement goes on to use those operands in a real
        // statement.
        default: return nullptr;
    }
    // The result is already held in a local, so the operands' storage may go. The count drops once
    // per operand, also when both are the same shared definition, as in 2 + 2.
    for (vxScriptVarDef* operand : {a, b}) {
        if (!operand) {
            continue;
        }
        if (--operand->useCount <= 0) {
            // The index entry has to go before the definition does: its key is computed from the
            // stored value, and a leftover entry would hand out a freed definition.
            ForgetImmediate(operand);
            program->FreeDef(operand, scope);
        }
    }
    return MakeImmediate(type, result, "");
}

// ---- immediates ----

bool vxScriptCompiler::indexImmediates = true;

// Whether a kind of constant is shared by value; others are refused by the chain walk.
static bool SharedKind(int kind) {
    // Kinds listed here must have a comparison in WalkImmediates and fitting bytes in both
    // ImmediateKey overloads. A kind added to one place and not the others would make indexed and
    // walked lookups disagree.
    switch (kind) {
        case KIND_STRING:
        case KIND_FLOAT:
        case KIND_VECTOR:
        case KIND_ENTITY:
        case KIND_FIELD:
        case KIND_VIRTUALFUNCTION:
        case KIND_JUMP:
        case KIND_ARGSIZE: return true;
        default: return false;
    }
}

// Appends raw bytes, zeros included. The key is a byte string with a length, so it must not be
// handled as a C string.
static void AppendBytes(std::string& key, const void* data, size_t size) {
    key.append(static_cast<const char*>(data), size);
}

// Floats as the walk compares them: -0 equals 0; NaN equals nothing, so it has no key.
static bool AppendFloats(std::string& key, const float* values, int count) {
    for (int i = 0; i < count; i++) {
        float f = values[i];
        if (std::isnan(f)) {
            return false;
        }
        // The test is true for -0 as well, and the assignment replaces it with +0. The two have
        // different bytes, so without this step they would get separate keys although the walk
        // calls them equal.
        if (f == 0.0f) {
            f = 0.0f;
        }
        AppendBytes(key, &f, sizeof(f));
    }
    return true;
}

// The index key of a wanted constant: equal keys exactly when the chain walk calls the values
// equal. False when the value can match nothing.
static bool ImmediateKey(const vxTypeDef* type, const vxScriptValue& value, const char* text, std::string& key) {
    // The type's address leads the key, so constants of different types stay apart even when their
    // value bytes agree, such as a jump and an argument size that are both 4.
    key.clear();
    AppendBytes(key, &type, sizeof(type));
    switch (type->Kind()) {
        case KIND_STRING: key += text; return true;
        case KIND_FLOAT: return AppendFloats(key, &value.floatValue, 1);
        case KIND_VECTOR: return AppendFloats(key, value.vector, 3);
        case KIND_ENTITY:
        case KIND_FIELD: AppendBytes(key, &value.intValue, sizeof(value.intValue)); return true;
        default: {
            // Widened to pointer size so that the bytes have the length the other overload reads
            // from a definition. Both overloads must append equally many bytes for a kind, or a
            // wanted value would not find its constant.
            const intptr_t word = value.intValue;
            AppendBytes(key, &word, sizeof(word));
            return true;
        }
    }
}

// The same key read from a constant already made.
static bool ImmediateKey(const vxScriptVarDef* def, std::string& key) {
    key.clear();
    const vxTypeDef* type = def->type;
    AppendBytes(key, &type, sizeof(type));
    // Strings, floats, vectors, entities and fields are read through the definition's pointer,
    // while the remaining shared kinds hold their number in the definition. The constant must have
    // its value set before this is called.
    switch (type->Kind()) {
        case KIND_STRING: key += def->value.stringPtr; return true;
        case KIND_FLOAT: return AppendFloats(key, def->value.floatPtr, 1);
        case KIND_VECTOR: return AppendFloats(key, def->value.floatPtr, 3);
        case KIND_ENTITY:
        case KIND_FIELD: AppendBytes(key, def->value.intPtr, sizeof(int)); return true;
        default: AppendBytes(key, &def->value.intValue, sizeof(def->value.intValue)); return true;
    }
}

static bool IsImmediate(const vxScriptVarDef* def) { return strcmp(def->Name(), "<IMMEDIATE>") == 0; }

// Compares the wanted value with each constant of the same type, newest first since new ones head
// the chain, and returns the first equal one or null. Types are matched by address, so two types
// of one kind do not share constants.
vxScriptVarDef* vxScriptCompiler::WalkImmediates(const vxTypeDef* type, const vxScriptValue& value,
                                                 const char* text) const {
    for (vxScriptVarDef* def = program->GetDefList("<IMMEDIATE>"); def; def = def->next) {
        if (def->type != type) {
            continue;
        }
        switch (type->Kind()) {
            case KIND_STRING:
                if (strcmp(def->value.stringPtr, text) == 0)
                    return def;
                break;
            case KIND_FLOAT:
                // Plain float comparison: 0 finds a stored -0, and NaN finds nothing, so a NaN
                // constant is made anew at each use. AppendFloats mirrors both rules.
                if (*def->value.floatPtr == value.floatValue)
                    return def;
                break;
            case KIND_VECTOR:
                if (def->value.floatPtr[0] == value.vector[0] && def->value.floatPtr[1] == value.vector[1] &&
                    def->value.floatPtr[2] == value.vector[2]) {
                    return def;
                }
                break;
            case KIND_ENTITY:
            case KIND_FIELD:
                if (*def->value.intPtr == value.intValue)
                    return def;
                break;
            case KIND_VIRTUALFUNCTION:
            case KIND_JUMP:
            case KIND_ARGSIZE:
                if (def->value.intValue == value.intValue)
                    return def;
                break;
            default: Error("weird immediate type");
        }
    }
    return nullptr;
}

// Indexes the chain as it stands, head first, so each key names the constant the walk meets
// first.
void vxScriptCompiler::IndexImmediates() {
    immediatesIndexed = true;
    std::string key;
    for (vxScriptVarDef* def = program->GetDefList("<IMMEDIATE>"); def; def = def->next) {
        // emplace leaves an existing entry alone, which keeps the constant nearest the head. A
        // refused insertion means that two equal constants are in the chain, and that is what sets
        // immediateDuplicates.
        if (def->type && SharedKind(def->type->Kind()) && ImmediateKey(def, key)) {
            immediateDuplicates |= !immediateIndex.emplace(key, def).second;
        }
    }
}

// A constant just made heads the chain, so it owns its key. Its stored value can equal an
// older one's where the wanted value did not (a string cut to the stored length).
void vxScriptCompiler::IndexImmediate(vxScriptVarDef* def) {
    std::string key;
    // Before the index exists there is nothing to do: IndexImmediates picks the constant up from
    // the chain when it runs.
    if (immediatesIndexed && SharedKind(def->type->Kind()) && ImmediateKey(def, key)) {
        // The lookup creates an empty entry for a new key, so a non-null owner means that an equal
        // constant was already indexed. That older one stays in the chain and may take the key
        // back in ForgetImmediate.
        vxScriptVarDef*& owner = immediateIndex[key];
        immediateDuplicates |= owner != nullptr;
        owner = def;
    }
}

// Before a constant is freed: its key goes, or passes to the next equal constant of the chain.
void vxScriptCompiler::ForgetImmediate(vxScriptVarDef* def) {
    std::string key;
    // Called for operands of all sorts, so definitions that are not in the "<IMMEDIATE>" chain, or
    // have no key, are passed over here.
    if (!immediatesIndexed || !IsImmediate(def) || !SharedKind(def->type->Kind()) || !ImmediateKey(def, key)) {
        return;
    }
    auto found = immediateIndex.find(key);
    // The key may belong to another equal constant nearer the head. Freeing this one then leaves
    // the entry as it is.
    if (found == immediateIndex.end() || found->second != def) {
        return;
    }
    immediateIndex.erase(found);
    // Without duplicates no other constant can take over the key, which spares a walk of the whole
    // chain for each freed operand.
    if (!immediateDuplicates) {
        return;
    }
    std::string other;
    for (vxScriptVarDef* next = program->GetDefList("<IMMEDIATE>"); next; next = next->next) {
        // The constant being freed is still linked in the chain at this point, so it has to be
        // skipped or it would inherit its own key.
        if (next != def && next->type && SharedKind(next->type->Kind()) && ImmediateKey(next, other) && other == key) {
            immediateIndex.emplace(key, next);
            return;
        }
    }
}

vxScriptVarDef* vxScriptCompiler::LookupImmediate(const vxTypeDef* type, const vxScriptValue& value, const char* text) {
    // Other kinds keep the walk, which refuses them once a constant of the type exists.
    if (!indexImmediates || !SharedKind(type->Kind())) {
        return WalkImmediates(type, value, text);
    }
    // The index is built at the first lookup and starts from whatever the chain already holds, so
    // constants made before this compile are shared too.
    if (!immediatesIndexed) {
        IndexImmediates();
    }
    std::string key;
    if (!ImmediateKey(type, value, text, key)) {
        return nullptr;
    }
    auto found = immediateIndex.find(key);
    return found == immediateIndex.end() ? nullptr : found->second;
}

// Finds or makes the shared constant for a value. Finding one adds a use to it, which
// FoldConstantOperation takes back when it folds the constant away. Because definitions are
// shared, callers must not change the value of what they get.
vxScriptVarDef* vxScriptCompiler::MakeImmediate(vxTypeDef* type, const vxScriptValue& value, const char* text) {
    vxScriptVarDef* def = LookupImmediate(type, value, text);
    if (def) {
        def->useCount++;
        return def;
    }
    def = program->AllocDef(type, "<IMMEDIATE>", &defNamespace, true);
    // Strings take their value from text and the other types from value, so a caller passes an
    // unused "" or value for the other one.
    if (type == &typeString) {
        def->SetString(text, true);
    } else {
        def->SetValue(value, true);
    }
    // Must follow the setting of the value, because the key is read from what the definition
    // stores.
    IndexImmediate(def);
    return def;
}

vxScriptVarDef* vxScriptCompiler::MakeFloatImmediate(float f) {
    vxScriptValue value;
    value.floatValue = f;
    return MakeImmediate(&typeFloat, value, "");
}

// Serves jump offsets, argument sizes and function numbers. The type is part of what is looked up,
// so the number 3 as a jump and as an argument size are two definitions.
vxScriptVarDef* vxScriptCompiler::MakeIntImmediate(vxTypeDef* type, int number) {
    vxScriptValue value;
    value.intValue = number;
    return MakeImmediate(type, value, "");
}

vxScriptVarDef* vxScriptCompiler::ParseImmediate() {
    // The literal's value was put in immediate, and for a string in the token's text, when the
    // token was read. Both must be used before AdvanceToken replaces them.
    vxScriptVarDef* def = MakeImmediate(immediateType, immediate, immediateType == &typeString ? token.c_str() : "");
    AdvanceToken();
    return def;
}

// ---- expressions ----

// The first row of each operator name, by priority: the expression levels look an operator
// up at every level, so they search only the few names of theirs.
struct vxOperatorRows {
    int rows[8][16];
    int count[8];
    vxOperatorRows() {
        memset(count, 0, sizeof(count));
        for (int op = 0; vxScriptOpcodes[op].name; op++) {
            // Rows outside priorities 1 to 7 belong to no expression level and are left out, as
            // are rows that repeat the name and priority of the row before. The typed variants of
            // an operator are found later, by stepping on from its first row.
            const int p = vxScriptOpcodes[op].priority;
            if (p < 1 || p > 7 ||
                (op > 0 && strcmp(vxScriptOpcodes[op - 1].name, vxScriptOpcodes[op].name) == 0 &&
                 vxScriptOpcodes[op - 1].priority == p)) {
                continue;
            }
            bool known = false;
            for (int i = 0; i < count[p]; i++) {
                known |= strcmp(vxScriptOpcodes[rows[p][i]].name, vxScriptOpcodes[op].name) == 0;
            }
            // Up to 16 distinct names fit in a level; a name beyond that would not be entered, and
            // FindOpcode would then not know it.
            if (!known && count[p] < 16) {
                rows[p][count[p]++] = op;
            }
        }
    }
};

static int FindOpcode(const vxToken& token, int priority) {
    // Every operator with a priority is punctuation.
    if (token.type != TOKEN_PUNCTUATION) {
        return -1;
    }
    // Built once, at the first operator looked up, and reused by later compiles.
    static const vxOperatorRows table;
    const char* name = token.c_str();
    for (int i = 0; i < table.count[priority]; i++) {
        const char* rowName = vxScriptOpcodes[table.rows[priority][i]].name;
        // Comparing the first characters rejects most rows without a call to strcmp.
        if (rowName[0] == name[0] && strcmp(rowName, name) == 0) {
            return table.rows[priority][i];
        }
    }
    return -1;
}

// Stands in for Kind() where a definition may have no type; such a definition counts as void.
static int KindOf(const vxScriptVarDef* def) { return def->type ? def->type->Kind() : KIND_VOID; }

// Precedence climbing: a lower number binds tighter. Each level first reads an operand of the
// level below, then applies its own operators in a loop, so 7 covers a whole expression and 1
// starts from a single term. Returns the definition holding the value, which may be a constant, a
// variable or a temporary.
vxScriptVarDef* vxScriptCompiler::ParseExpressionLevel(int priority) {
    NestingLevel level(*this);
    vxScriptVarDef* e = priority == 1 ? ParseTerm() : ParseExpressionLevel(priority - 1);
    // A finished statement needs no operator search; this returns straight up through the levels.
    if (token == ";") {
        return e;
    }
    if (priority == 2 && token == "(") {
        AdvanceToken();
        return ParseFunctionCall(e);
    }
    for (;;) {
        // A literal cannot be an operator, so the expression ends here and the caller decides
        // whether a literal may follow.
        if (immediateType) {
            return e;
        }
        int op = FindOpcode(token, priority);
        if (op < 0) {
            return e;
        }
        AdvanceToken();
        const char* name = vxScriptOpcodes[op].name;

        // A row with void as its second operand is a postfix operator: it has no right side to
        // read and ends the level at once.
        if (vxScriptOpcodes[op].type_b == &defVoid) {
            if (KindOf(e) != KIND_FLOAT) {
                Error(op == OP_UINC_F ? "Invalid type for ++" : "Invalid type for --");
            }
            return EmitSingleOperand(op, e);
        }

        const vxScriptVarDef* oldMemberScope = memberScope;
        // After "." on a script object, names on the right are looked up in the object's class by
        // way of memberScope. The previous value is put back once the right side is read, so the
        // rest of the expression sees ordinary names again.
        if (name[0] == '.' && e->type && e->type->Inherits(&typeObject)) {
            memberScope = e->type->def;
        }
        vxScriptVarDef* e2;
        if (!vxScriptOpcodes[op].rightAssociative) {
            // Reading the right side one level down makes equal operators group to the left: a - b
            // - c is (a - b) - c. The right associative branch reads at the same level instead, so
            // a = b = c stores into b first.
            e2 = ParseOperand(priority - 1);
        } else {
            // A field read that turns out to be a store target becomes its address.
            if (program->NumStatements() > 0) {
                vxScriptStatement& last = program->GetStatement(program->NumStatements() - 1);
                // For obj.f = 3 the left side was already emitted as a read of f into a temporary.
                // Checking that the last statement produced e proves that it is that read, which
                // then becomes an address computation with e as the pointer. This has to happen
                // before the right side is parsed, since that may append statements.
                if (last.op >= OP_INDIRECT_F && last.op <= OP_INDIRECT_OBJ && last.c == e) {
                    last.op = OP_ADDRESS;
                    typePointer.SetPointerType(e->type);
                    e->type = &typePointer;
                }
            }
            e2 = ParseExpressionLevel(priority);
        }
        memberScope = oldMemberScope;

        const int ka = KindOf(e);
        const int kb = KindOf(e2);
        const bool checkC = name[0] == '.';
        int kc = -1;
        if (checkC) {
            // Reads with "." differ by the type of the member, which the two operands' kinds do
            // not show: two fields both have the field kind. The linked type supplies the third
            // kind to match against the row's result.
            if (kb == KIND_FUNCTION && e2->type->linkedType) {
                kc = e2->type->linkedType->Kind();
            } else if (kb == KIND_FIELD && e2->type->linkedType) {
                kc = e2->type->linkedType->Kind();
            }
        }
        // Steps through the typed variants of the operator, from its first row on, until the
        // operand kinds fit. Rows sharing a name must therefore be adjacent in the table; the next
        // name, or the null end row, means that no variant fits. Priority 2 rows are accepted
        // whatever the result type.
        for (;; op++) {
            const opcode_t& row = vxScriptOpcodes[op];
            if (!row.name || strcmp(row.name, name) != 0) {
                Error("type mismatch for '%s'", name);
            }
            if (row.type_a->type->Kind() == ka && row.type_b->type->Kind() == kb &&
                (!checkC || row.type_c->type->Kind() == kc || row.priority == 2)) {
                break;
            }
        }

        if (op == OP_EVENTCALL || op == OP_OBJECTCALL) {
            ExpectToken("(");
            // A function without an event behind it is a script function, called through the
            // object's class; the others go out as events.
            if (e2->state == vxScriptVarDef::DEF_UNSET || !e2->value.functionPtr || !e2->value.functionPtr->eventDef) {
                e = ParseObjectCall(e, e2);
            } else {
                e = ParseEventCall(e, e2);
            }
        } else if (op == OP_SYSCALL) {
            ExpectToken("(");
            e = ParseSysCall(e2);
        } else {
            // The call parsers clear threadCall, so finding it set here means that "thread" was
            // followed by an ordinary operator.
            if (threadCall) {
                Error("Expecting function call after 'thread'");
            }
            // A store row chosen by the pointer kind does not say what the pointer leads to. When
            // the field's kind differs from the value's, the op is swapped for a converting one: a
            // float stored in a string field turns OP_STOREP_F into OP_STOREP_FTOS. Pairs not
            // listed are errors.
            if (ka == KIND_POINTER) {
                const int target = typePointer.linkedType ? typePointer.linkedType->Kind() : -1;
                if (target != kb) {
                    if (op == OP_STOREP_F && target == KIND_BOOLEAN)
                        op = OP_STOREP_FTOBOOL;
                    else if (op == OP_STOREP_F && target == KIND_STRING)
                        op = OP_STOREP_FTOS;
                    else if (op == OP_STOREP_BOOL && target == KIND_FLOAT)
                        op = OP_STOREP_BOOLTOF;
                    else if (op == OP_STOREP_BOOL && target == KIND_STRING)
                        op = OP_STOREP_BTOS;
                    else if (op == OP_STOREP_V && target == KIND_STRING)
                        op = OP_STOREP_VTOS;
                    else if (op == OP_STOREP_ENT && target == KIND_OBJECT)
                        op = OP_STOREP_OBJENT;
                    else
                        Error("type mismatch for '%s'", name);
                }
            }
            // For stores the table's type_a is the target and type_b the value, but the statement
            // takes the value in a and the target in b. The operands are matched in one order and
            // emitted in the other.
            if (vxScriptOpcodes[op].rightAssociative) {
                e = EmitStatement(op, e2, e);
            } else {
                e = EmitStatement(op, e, e2);
            }
            if (op == OP_STOREP_OBJENT) {
                // The op alone does not tell which class the target field has, so the class
                // definition is put in c of the store just appended.
                program->GetStatement(program->NumStatements() - 1).c = typePointer.linkedType->def;
            }
            if (checkC && e && e2->type->linkedType) {
                // The row gives a general result type; the member's linked type is the exact one.
                // A chain such as a.b.c needs it, because the class of a.b decides where c is
                // looked up.
                e->type = e2->type->linkedType;
            }
        }

        if (priority == 2 && token == "(") {
            AdvanceToken();
            return ParseFunctionCall(e);
        }
    }
}

// Reads one operand with its prefix operators, a parenthesized expression, int(), a thread call,
// or a plain value through ParseValue. Operands of the prefix operators are read at level 5, so
// operators of priorities 1 to 5 apply before the prefix does.
vxScriptVarDef* vxScriptCompiler::ParseTerm() {
    NestingLevel level(*this);
    // A string literal's token holds its text, so literals skip these checks; otherwise the string
    // "-" could be taken for a minus sign.
    if (!immediateType) {
        if (CheckToken("~")) {
            vxScriptVarDef* e = ParseExpressionLevel(5);
            if (KindOf(e) != KIND_FLOAT) {
                Error("type mismatch for ~");
            }
            return EmitSingleOperand(OP_COMP_F, e);
        }
        if (CheckToken("!")) {
            vxScriptVarDef* e = ParseExpressionLevel(5);
            switch (KindOf(e)) {
                case KIND_STRING: return EmitSingleOperand(OP_NOT_S, e);
                case KIND_FLOAT: return EmitSingleOperand(OP_NOT_F, e);
                case KIND_VECTOR: return EmitSingleOperand(OP_NOT_V, e);
                case KIND_ENTITY:
                case KIND_OBJECT: return EmitSingleOperand(OP_NOT_ENT, e);
                case KIND_BOOLEAN: return EmitSingleOperand(OP_NOT_BOOL, e);
                case KIND_FUNCTION: Error("Invalid type for !");
                default: Error("type mismatch for !");
            }
        }
        if (CheckToken("-")) {
            // A minus before a numeric or vector literal changes the literal itself, so -5 becomes
            // one constant and no statement is emitted.
            if (immediateType == &typeFloat) {
                immediate.floatValue = -immediate.floatValue;
                return ParseImmediate();
            }
            if (immediateType == &typeVector) {
                for (float& component : immediate.vector) {
                    component = -component;
                }
                return ParseImmediate();
            }
            vxScriptVarDef* e = ParseExpressionLevel(5);
            switch (KindOf(e)) {
                case KIND_FLOAT: return EmitSingleOperand(OP_NEG_F, e);
                case KIND_VECTOR: return EmitSingleOperand(OP_NEG_V, e);
                default: Error("type mismatch for -");
            }
        }
    }
    if (CheckToken("int")) {
        ExpectToken("(");
        // The argument is read at level 2, so an operator of higher priority needs parentheses of
        // its own inside int().
        vxScriptVarDef* e = ParseExpressionLevel(2);
        if (KindOf(e) != KIND_FLOAT) {
            Error("type mismatch for int()");
        }
        ExpectToken(")");
        return EmitSingleOperand(OP_INT_F, e);
    }
    if (CheckToken("thread")) {
        // The flag tells the call parser below to emit a thread op. ParseFunctionCall and
        // ParseObjectCall clear it before the arguments are read, so calls among the arguments
        // stay ordinary calls. If it is still set afterwards, no call was found.
        threadCall = true;
        ParseExpressionLevel(2);
        if (threadCall) {
            Error("Invalid thread call");
        }
        // The value of a thread call is read from the shared return definition as a float,
        // whatever the called function returns.
        program->returnDef->type = &typeFloat;
        return program->returnDef;
    }
    if (!immediateType && CheckToken("(")) {
        vxScriptVarDef* e = ParseExpressionLevel(7);
        ExpectToken(")");
        return e;
    }
    return ParseValue();
}

vxScriptVarDef* vxScriptCompiler::ParseValue() {
    // An entity literal becomes a constant named "$" plus its text in the outermost namespace.
    // Later uses of the same name find that definition instead of making another.
    if (immediateType == &typeEntity) {
        vxStr name = "$";
        name += token.c_str();
        vxScriptVarDef* def = program->GetDef(&typeEntity, name.c_str(), &defNamespace);
        if (!def) {
            def = program->AllocDef(&typeEntity, name.c_str(), &defNamespace, true);
        }
        AdvanceToken();
        return def;
    }
    if (immediateType) {
        return ParseImmediate();
    }
    if (token.type != TOKEN_NAME) {
        Error("'%s' is not a name", token.c_str());
    }
    vxStr name = token;
    AdvanceToken();
    vxScriptVarDef* def = LookupName(name.c_str(), memberScope);
    if (!def) {
        if (memberScope) {
            Error("%s is not a member of %s", name.c_str(), memberScope->type->Name());
        }
        Error("Unknown value \"%s\"", name.c_str());
    }
    // Resolves a::b::c from left to right: each name is looked up inside the namespace found
    // before it, until something other than a namespace turns up.
    while (def->Kind() == KIND_NAMESPACE) {
        ExpectToken("::");
        if (token.type != TOKEN_NAME) {
            Error("'%s' is not a name", token.c_str());
        }
        vxStr part = token;
        AdvanceToken();
        vxScriptVarDef* inner = program->GetDef(nullptr, part.c_str(), def);
        if (!inner) {
            Error("Unknown value \"%s::%s\"", def->GlobalName(), part.c_str());
        }
        def = inner;
    }
    return def;
}

// With a script object's definition, searches its class and then its superclasses, so the most
// derived member wins, and gives null when none has the name. Without one it searches the current
// scope and then, inside a member function, the members of "self". The caller has already moved
// past the name, so the current token is the one after it.
vxScriptVarDef* vxScriptCompiler::LookupName(const char* name, const vxScriptVarDef* object) {
    if (object && object->Kind() == KIND_OBJECT) {
        for (const vxTypeDef* t = object->type; t && t != &typeObject; t = t->SuperClass()) {
            vxScriptVarDef* def = program->GetDef(nullptr, name, t->def);
            if (def) {
                return def;
            }
        }
        return nullptr;
    }
    vxScriptVarDef* def = program->GetDef(nullptr, name, scope);
    if (def) {
        return def;
    }
    if (scope->Kind() != KIND_FUNCTION || !scope->scope || !scope->scope->type->Inherits(&typeObject)) {
        return nullptr;
    }
    // A member reached through "self".
    vxTypeDef* objectType = scope->scope->type;
    // Inside a member function a bare name that is not found in scope is taken as self.name. What
    // follows emits the access right away, so this lookup can append statements and consume
    // tokens.
    vxScriptVarDef* self = program->GetDef(objectType, "self", scope);
    vxScriptVarDef* member = LookupName(name, objectType->def);
    if (!member || !self) {
        Error("Unknown value \"%s\"", name);
    }
    const int kf = member->Kind();
    const int kv = member->type->linkedType ? member->type->linkedType->Kind() : KIND_VOID;
    // Increments of a member are handled before the read is emitted. Once the field had been read
    // into a temporary, ++ would change the temporary and leave the field alone.
    if (CheckToken("++")) {
        if (kv != KIND_FLOAT) {
            Error("Invalid type for ++");
        }
        return EmitStatement(OP_UINCP_F, self, member);
    }
    if (CheckToken("--")) {
        if (kv != KIND_FLOAT) {
            Error("Invalid type for --");
        }
        return EmitStatement(OP_UDECP_F, self, member);
    }
    int op = OP_INDIRECT_F;
    for (;; op++) {
        const opcode_t& row = vxScriptOpcodes[op];
        if (!row.name || strcmp(row.name, ".") != 0) {
            Error("no valid opcode to access type '%s'", member->type->Name());
        }
        if (row.type_a->type->Kind() != KIND_OBJECT) {
            continue;
        }
        if (row.type_b->type->Kind() == kf && row.type_c->type->Kind() == kv) {
            break;
        }
        // Reached by a member that matched no field row: the priority 2 object row with a void
        // result serves functions of any return type.
        if (row.priority == 2 && row.type_c == &defVoid && kv != KIND_VOID) {
            break;
        }
    }
    if (op == OP_OBJECTCALL) {
        ExpectToken("(");
        return ParseObjectCall(self, member);
    }
    vxScriptVarDef* e = EmitStatement(op, self, member);
    // Replaces the row's general type with the member's own, for the same reason as in
    // ParseExpressionLevel.
    e->type = member->type->linkedType;
    return e;
}

// ---- calls ----

bool vxScriptCompiler::EmitArgumentPush(vxScriptVarDef* argument, const vxTypeDef* parmType) {
    const int parmKind = parmType->Kind();
    const int argKind = KindOf(argument);
    // In the push rows type_a is the parameter's kind and type_b the argument's, so a pair that
    // needs conversion has its own row. The first fit is used.
    for (int op = OP_PUSH_F; op <= OP_PUSH_BTOS; op++) {
        if (vxScriptOpcodes[op].type_a->type->Kind() == parmKind &&
            vxScriptOpcodes[op].type_b->type->Kind() == argKind) {
            EmitSingleOperand(op, argument);
            return true;
        }
    }
    // Pairs without a row still pass if the argument's type is, or derives from, the parameter's.
    // False leaves the message to the caller, which knows the parameter's number.
    if (argument->type == parmType || (argument->type && argument->type->Inherits(parmType))) {
        EmitSingleOperand(OP_PUSH_ENT, argument);
        return true;
    }
    return false;
}

vxScriptVarDef* vxScriptCompiler::EmitFunctionCall(int op, vxScriptVarDef* func, int firstArg, int startSize,
                                                   vxScriptVarDef* object) {
    if (func->Kind() != KIND_FUNCTION) {
        Error("'%s' is not a function", func->Name());
    }
    const vxTypeDef* type = func->type;
    // Argument numbering and stack size start where the caller says, because a target object may
    // have been pushed already. For an event call the size starts at typeObject.Size() while
    // numbering starts at 0; for an object call "self" is parameter 0, so numbering starts at 1.
    int size = startSize;
    int arg = firstArg;
    if (token != ")") {
        for (;;) {
            if (arg >= type->NumParameters()) {
                Error("too many parameters");
            }
            vxScriptVarDef* e = ParseExpressionLevel(7);
            const vxTypeDef* parmType = type->GetParmType(arg);
            // Each argument is pushed right after its expression is emitted, which fixes the
            // evaluation order from left to right.
            if (!EmitArgumentPush(e, parmType)) {
                Error("type mismatch on parm %i of call to '%s'", arg + 1, func->Name());
            }
            // An object argument counts with the size of typeObject, whatever class the parameter
            // names.
            size += parmType->Kind() == KIND_OBJECT ? typeObject.Size() : parmType->Size();
            arg++;
            if (token == ",") {
                AdvanceToken();
                continue;
            }
            if (token == ")") {
                break;
            }
            ExpectToken(")");
        }
    }
    AdvanceToken();
    if (arg < type->NumParameters()) {
        Error("too few parameters for function '%s'", func->Name());
    }

    const vxScriptFunction* function = func->value.functionPtr;
    vxScriptVarDef* a = func;
    vxScriptVarDef* b = nullptr;
    vxScriptVarDef* c = nullptr;
    if (op == OP_OBJECTCALL || op == OP_OBJTHREAD) {
        // Object calls name the function by its number in the class, not by its definition, and
        // put the object itself in a.
        const int number = func->scope->type->GetFunctionNumber(function);
        if (number < 0 || !function) {
            Error("Function '%s' not found in scope '%s'", func->Name(), func->scope->Name());
        }
        a = object;
        b = MakeIntImmediate(&typeVirtualFunction, number);
        // The three operand layouts are: object, function number and parameter size for object
        // calls; function and pushed size for thread, event and sys calls; the function alone for
        // OP_CALL.
        c = MakeIntImmediate(&typeArgSize, function->paramTotal);
    } else if (op != OP_CALL) {
        b = MakeIntImmediate(&typeArgSize, size);
    }
    vxScriptStatement* statement = program->AllocStatement();
    statement->line = static_cast<unsigned short>(lineNumber);
    statement->file = static_cast<unsigned short>(fileNumber);
    statement->op = static_cast<unsigned short>(op);
    statement->a = a;
    statement->b = b;
    statement->c = c;
    // The checksum tells a call compiled before its function's body from one compiled after.
    if (op == OP_OBJECTCALL && function->paramTotal > 0 && function->paramSizes.Num() == 0) {
        statement->flags = 1;
    }

    vxTypeDef* returnType = type->ReturnType();
    vxScriptVarDef* source;
    int copyOp;
    // Calls hand their value back in shared definitions, one for strings and one for the rest. It
    // is copied to a temporary at once, or in f() + g() the second call would overwrite the first
    // one's result before the addition.
    if (returnType->Kind() == KIND_STRING) {
        source = program->returnStringDef;
        copyOp = OP_STORE_S;
    } else {
        program->returnDef->type = returnType;
        source = program->returnDef;
        switch (returnType->Kind()) {
            case KIND_FLOAT: copyOp = OP_STORE_F; break;
            case KIND_VECTOR: copyOp = OP_STORE_V; break;
            case KIND_ENTITY: copyOp = OP_STORE_ENT; break;
            case KIND_OBJECT: copyOp = OP_STORE_OBJ; break;
            case KIND_BOOLEAN: copyOp = OP_STORE_BOOL; break;
            // A void call has nothing to copy. The return definition has just been given the void
            // type, so using the call as a value fails the type checks.
            case KIND_VOID: return program->returnDef;
            default: Error("Invalid return type for function '%s'", func->Name());
        }
    }
    vxScriptVarDef* result = program->FindFreeResultDef(returnType, "<RESULT>", scope, statement->a, statement->b);
    // Starts at 0 because the copy emitted next names the temporary as its operand b and raises
    // the count to 1.
    result->useCount = 0;
    EmitStatement(copyOp, source, result);
    return result;
}

vxScriptVarDef* vxScriptCompiler::ParseFunctionCall(vxScriptVarDef* func) {
    if (func->Kind() != KIND_FUNCTION) {
        Error("'%s' is not a function", func->Name());
    }
    // Compilation is a single pass, so a function must have its definition before the first call
    // to it.
    if (func->state == vxScriptVarDef::DEF_UNSET || !func->value.functionPtr) {
        Error("Function '%s' has not been defined yet", func->GlobalName());
    }
    const vxScriptFunction* function = func->value.functionPtr;
    if (threadCall) {
        if (function->eventDef) {
            Error("Built-in functions cannot be called as threads");
        }
        threadCall = false;
        return EmitFunctionCall(OP_THREAD, func, 0, 0, nullptr);
    }
    if (!function->eventDef) {
        return EmitFunctionCall(OP_CALL, func, 0, 0, nullptr);
    }
    // An event called by its bare name is sent to "self", which exists only when the current scope
    // is a member function of an object.
    if (!scope->scope || scope->scope->Kind() != KIND_OBJECT) {
        Error("Built-in functions cannot be called without an object");
    }
    vxScriptVarDef* self = program->GetDef(scope->scope->type, "self", scope);
    if (!self) {
        Error("No 'self' within scope");
    }
    return ParseEventCall(self, func);
}

vxScriptVarDef* vxScriptCompiler::ParseObjectCall(vxScriptVarDef* object, vxScriptVarDef* func) {
    // The object goes on the stack before any argument, since it is the function's parameter 0.
    // That is why the argument count passed below starts at 1.
    EmitArgumentPush(object, object->type);
    if (threadCall) {
        threadCall = false;
        return EmitFunctionCall(OP_OBJTHREAD, func, 1, typeObject.Size(), object);
    }
    return EmitFunctionCall(OP_OBJECTCALL, func, 1, 0, object);
}

vxScriptVarDef* vxScriptCompiler::ParseEventCall(vxScriptVarDef* object, vxScriptVarDef* func) {
    if (threadCall) {
        Error("Cannot call built-in functions as a thread");
    }
    if (func->Kind() != KIND_FUNCTION) {
        Error("'%s' is not a function", func->Name());
    }
    if (!func->value.functionPtr || !func->value.functionPtr->eventDef) {
        Error("\"%s\" cannot be called with object notation", func->Name());
    }
    // A script object is pushed as an entity, the target that an event is sent to; other targets
    // are pushed with their own type.
    if (KindOf(object) == KIND_OBJECT) {
        EmitArgumentPush(object, &typeEntity);
    } else if (object->type) {
        EmitArgumentPush(object, object->type);
    }
    return EmitFunctionCall(OP_EVENTCALL, func, 0, typeObject.Size(), nullptr);
}

vxScriptVarDef* vxScriptCompiler::ParseSysCall(vxScriptVarDef* func) {
    if (threadCall) {
        Error("Cannot call built-in functions as a thread");
    }
    if (func->Kind() != KIND_FUNCTION) {
        Error("'%s' is not a function", func->Name());
    }
    const vxScriptFunction* function = func->value.functionPtr;
    if (!function || !function->eventDef) {
        Error("\"%s\" cannot be called with object notation", func->Name());
    }
    // Checked while compiling, so an event that the sys class does not respond to is refused here
    // and not when the script runs.
    if (!sysCallClass || !sysCallClass->RespondsTo(*function->eventDef)) {
        Error("\"%s\" is not callable as a 'sys' function", func->Name());
    }
    return EmitFunctionCall(OP_SYSCALL, func, 0, 0, nullptr);
}

// ---- statements ----

void vxScriptCompiler::ParseStatement() {
    NestingLevel level(*this);
    if (CheckToken(";")) {
        return;
    }
    if (CheckToken("{")) {
        do {
            ParseStatement();
        } while (!CheckToken("}"));
        return;
    }
    if (CheckToken("return")) {
        ParseReturnStatement();
        return;
    }
    if (CheckToken("while")) {
        ParseWhileStatement();
        return;
    }
    if (CheckToken("for")) {
        ParseForStatement();
        return;
    }
    if (CheckToken("do")) {
        ParseDoWhileStatement();
        return;
    }
    if (CheckToken("break")) {
        ExpectToken(";");
        if (loopDepth <= 0) {
            Error("cannot break outside of a loop");
        }
        // The end of the loop is not known yet, so a marker is emitted. PatchLoopJumps turns it
        // into a goto when the enclosing loop is finished; the loopDepth test above makes sure
        // that there is one.
        EmitStatement(OP_BREAK, nullptr, nullptr);
        return;
    }
    if (CheckToken("continue")) {
        ExpectToken(";");
        if (loopDepth <= 0) {
            Error("cannot contine outside of a loop");
        }
        EmitStatement(OP_CONTINUE, nullptr, nullptr);
        return;
    }
    // A type name at the start of a statement means a local declaration, which must be tried
    // before the token is read as an expression.
    if (TypeFromToken()) {
        ParseDefinition();
        return;
    }
    if (CheckToken("if")) {
        ParseIfStatement();
        return;
    }
    ParseExpressionLevel(7);
    ExpectToken(";");
}

void vxScriptCompiler::ParseReturnStatement() {
    vxTypeDef* returnType = scope->type->ReturnType();
    if (CheckToken(";")) {
        if (returnType->Kind() != KIND_VOID) {
            Error("expecting return value");
        }
        EmitStatement(OP_RETURN, nullptr, nullptr);
        return;
    }
    vxScriptVarDef* e = ParseExpressionLevel(7);
    ExpectToken(";");
    // A value of the right kind travels as the operand of the return itself. Otherwise it is first
    // converted into the shared return definition and a bare return follows.
    if (KindOf(e) == returnType->Kind()) {
        EmitSingleOperand(OP_RETURN, e);
        return;
    }
    // Searches the store rows for one whose target kind is the return kind and whose value kind is
    // the expression's. A float returned from a string function finds OP_STORE_FTOS, which writes
    // to returnStringDef.
    int op = OP_STORE_F;
    for (; op <= OP_STOREP_OBJENT; op++) {
        if (vxScriptOpcodes[op].type_a->type->Kind() == returnType->Kind() &&
            vxScriptOpcodes[op].type_b->type->Kind() == KindOf(e)) {
            break;
        }
    }
    if (op > OP_STOREP_OBJENT) {
        Error("type mismatch for return value");
    }
    vxScriptVarDef* target;
    if (returnType->Kind() == KIND_STRING) {
        target = program->returnStringDef;
    } else {
        program->returnDef->type = returnType;
        target = program->returnDef;
    }
    EmitStatement(op, e, target);
    EmitStatement(OP_RETURN, nullptr, nullptr);
}

// A jump tests the value's word, which for an entity is its reference: a reference to a removed
// entity is not null, so an entity condition tests what the reference names.
vxScriptVarDef* vxScriptCompiler::ParseCondition() {
    vxScriptVarDef* e = ParseExpressionLevel(7);
    if (KindOf(e) == KIND_ENTITY || KindOf(e) == KIND_OBJECT) {
        // OP_NOT_ENT is true when the reference names nothing, and the second negation turns that
        // back, leaving a float that a jump can test.
        return EmitSingleOperand(OP_NOT_F, EmitSingleOperand(OP_NOT_ENT, e));
    }
    return e;
}

void vxScriptCompiler::ParseIfStatement() {
    ExpectToken("(");
    vxScriptVarDef* e = ParseCondition();
    ExpectToken(")");
    // Jump offsets count from the jump statement itself. If the test is statement 10 and the body
    // is 11 to 13, its offset becomes 14 - 10 = 4. With an else, a goto at 14 ends the body, the
    // test jumps by 15 - 10 = 5, and an else body at 15 and 16 gives the goto 17 - 14 = 3.
    const int i = program->NumStatements();
    EmitSingleOperand(OP_IFNOT, e);
    ParseStatement();
    if (CheckToken("else")) {
        const int g = program->NumStatements();
        EmitStatement(OP_GOTO, nullptr, nullptr);
        program->GetStatement(i).b = MakeIntImmediate(&typeJump, program->NumStatements() - i);
        ParseStatement();
        program->GetStatement(g).a = MakeIntImmediate(&typeJump, program->NumStatements() - g);
    } else {
        program->GetStatement(i).b = MakeIntImmediate(&typeJump, program->NumStatements() - i);
    }
}

void vxScriptCompiler::ParseWhileStatement() {
    loopDepth++;
    ExpectToken("(");
    // Taken before the condition is parsed, so the closing jump evaluates the condition again on
    // each round.
    const int s = program->NumStatements();
    vxScriptVarDef* e = ParseCondition();
    ExpectToken(")");
    // A condition known to be true needs no test: the loop is the body and a jump back, left by a
    // break or a return.
    if (e->state == vxScriptVarDef::DEF_CONSTANT && ValueWord(e) != 0) {
        ParseStatement();
        EmitStatement(OP_GOTO, MakeIntImmediate(&typeJump, s - program->NumStatements()), nullptr);
    } else {
        const int i = program->NumStatements();
        EmitSingleOperand(OP_IFNOT, e);
        ParseStatement();
        // The offset is computed before the goto is appended, when NumStatements() is still the
        // goto's own index. With the condition at 20 and 21, the test at 22 and the body at 23 to
        // 25, the goto at 26 gets 20 - 26 = -6 and the test 27 - 22 = 5.
        EmitStatement(OP_GOTO, MakeIntImmediate(&typeJump, s - program->NumStatements()), nullptr);
        program->GetStatement(i).b = MakeIntImmediate(&typeJump, program->NumStatements() - i);
    }
    // Must come after the closing goto, because a break jumps to the statement that will follow
    // the last one emitted.
    PatchLoopJumps(s, s);
    loopDepth--;
}

void vxScriptCompiler::ParseForStatement() {
    loopDepth++;
    const int s0 = program->NumStatements();
    ExpectToken("(");
    if (token != ";") {
        do {
            ParseExpressionLevel(7);
        } while (CheckToken(","));
    }
    ExpectToken(";");
    const int s = program->NumStatements();
    vxScriptVarDef* e = ParseCondition();
    ExpectToken(";");
    const int i = program->NumStatements();
    EmitSingleOperand(OP_IFNOT, e);
    if (CheckToken(")")) {
        ParseStatement();
        EmitStatement(OP_GOTO, MakeIntImmediate(&typeJump, s - program->NumStatements()), nullptr);
        program->GetStatement(i).b = MakeIntImmediate(&typeJump, program->NumStatements() - i);
        PatchLoopJumps(s0, s);
    } else {
        // The step expressions come before the body in the text, and one pass emits them in that
        // order. So the test at i leaves the loop, the one at j skips over the step, the step ends
        // by jumping back to the condition, and the body ends by jumping to the step at k.
        const int j = program->NumStatements();
        EmitSingleOperand(OP_IF, e);
        const int k = program->NumStatements();
        do {
            ParseExpressionLevel(7);
        } while (CheckToken(","));
        ExpectToken(")");
        EmitStatement(OP_GOTO, MakeIntImmediate(&typeJump, s - program->NumStatements()), nullptr);
        // Example: condition at 5, exit test i = 6, body test j = 7, step at 8, goto at 9, body at
        // 10 and 11, goto at 12. The offsets are 5 - 9 = -4, 10 - 7 = 3, 8 - 12 = -4 and 13 - 6 =
        // 7.
        program->GetStatement(j).b = MakeIntImmediate(&typeJump, program->NumStatements() - j);
        ParseStatement();
        EmitStatement(OP_GOTO, MakeIntImmediate(&typeJump, k - program->NumStatements()), nullptr);
        program->GetStatement(i).b = MakeIntImmediate(&typeJump, program->NumStatements() - i);
        PatchLoopJumps(s0, k);
    }
    loopDepth--;
}

void vxScriptCompiler::ParseDoWhileStatement() {
    loopDepth++;
    const int s = program->NumStatements();
    ParseStatement();
    ExpectToken("while");
    ExpectToken("(");
    vxScriptVarDef* e = ParseCondition();
    ExpectToken(")");
    ExpectToken(";");
    // One conditional jump back closes the loop; when the condition fails, execution runs on past
    // it. The condition's statements are already emitted, so NumStatements() is the index this
    // jump will get.
    EmitStatement(OP_IF, e, MakeIntImmediate(&typeJump, s - program->NumStatements()));
    PatchLoopJumps(s, s);
    loopDepth--;
}

// Turns the break and continue markers from first to the end into gotos. An inner loop is patched
// when its own parsing ends, before the outer one, so the markers left belong to the loop being
// closed. With 27 statements emitted, a break at 24 gets 27 - 24 = 3, and a continue at 24 with
// target 20 gets -4.
void vxScriptCompiler::PatchLoopJumps(int first, int continueTarget) {
    for (int i = first; i < program->NumStatements(); i++) {
        vxScriptStatement& statement = program->GetStatement(i);
        if (statement.op == OP_BREAK) {
            statement.op = OP_GOTO;
            statement.a = MakeIntImmediate(&typeJump, program->NumStatements() - i);
        } else if (statement.op == OP_CONTINUE) {
            statement.op = OP_GOTO;
            statement.a = MakeIntImmediate(&typeJump, continueTarget - i);
        }
    }
}
