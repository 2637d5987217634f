// vxScriptCompiler turns script text into the script program's definitions, types,
// functions and statements in one pass, through the preprocessing parser. The opcode table
// fixes every operation of the language.
#ifndef VX_GAME_SCRIPT_SCRIPTCOMPILER_H
#define VX_GAME_SCRIPT_SCRIPTCOMPILER_H

#include <string>
#include <unordered_map>

#include "core/text/Parser.h"
#include "core/text/Token.h"
#include "game/script/ScriptTypes.h"

class vxClassRecord;
class vxScriptProgram;

struct opcode_t {
    const char* name;
    const char* opname;
    int priority;
    bool rightAssociative;
    vxScriptVarDef* type_a;
    vxScriptVarDef* type_b;
    vxScriptVarDef* type_c;
};

const int NUM_OPCODES = 123;

// The rows the compiler picks by number.
enum {
    OP_RETURN = 0,
    OP_UINC_F = 1,
    OP_UINCP_F = 2,
    OP_UDEC_F = 3,
    OP_UDECP_F = 4,
    OP_COMP_F = 5,
    OP_INDIRECT_F = 39,
    OP_INDIRECT_OBJ = 44,
    OP_ADDRESS = 45,
    OP_EVENTCALL = 46,
    OP_OBJECTCALL = 47,
    OP_SYSCALL = 48,
    OP_STORE_F = 49,
    OP_STORE_V = 50,
    OP_STORE_S = 51,
    OP_STORE_ENT = 52,
    OP_STORE_BOOL = 53,
    OP_STORE_OBJENT = 54,
    OP_STORE_OBJ = 55,
    OP_STORE_FTOS = 57,
    OP_STORE_BTOS = 58,
    OP_STORE_VTOS = 59,
    OP_STORE_FTOBOOL = 60,
    OP_STORE_BOOLTOF = 61,
    OP_STOREP_F = 62,
    OP_STOREP_V = 63,
    OP_STOREP_ENT = 65,
    OP_STOREP_BOOL = 67,
    OP_STOREP_OBJ = 68,
    OP_STOREP_OBJENT = 69,
    OP_STOREP_FTOS = 70,
    OP_STOREP_BTOS = 71,
    OP_STOREP_VTOS = 72,
    OP_STOREP_FTOBOOL = 73,
    OP_STOREP_BOOLTOF = 74,
    OP_NOT_BOOL = 86,
    OP_NOT_F = 87,
    OP_NOT_V = 88,
    OP_NOT_S = 89,
    OP_NOT_ENT = 90,
    OP_NEG_F = 91,
    OP_NEG_V = 92,
    OP_INT_F = 93,
    OP_IF = 94,
    OP_IFNOT = 95,
    OP_CALL = 96,
    OP_THREAD = 97,
    OP_OBJTHREAD = 98,
    OP_PUSH_F = 99,
    OP_PUSH_ENT = 102,
    OP_PUSH_OBJ = 103,
    OP_PUSH_OBJENT = 104,
    OP_PUSH_BTOS = 109,
    OP_GOTO = 110,
    OP_BREAK = 121,
    OP_CONTINUE = 122
};

// 123 rows and an all-null end row.
extern const opcode_t vxScriptOpcodes[NUM_OPCODES + 1];

class vxScriptCompiler {
public:
    // Bound on nested blocks, parentheses, unary operators and namespaces together, so no
    // text can exhaust the stack.
    static const int MAX_NESTING = 512;

    // The class whose events "sys." calls reach; the script threads set it. Without it no
    // event is callable through "sys".
    static const vxClassRecord* sysCallClass;

    // Literals and jumps find their shared constant through an index of the "<IMMEDIATE>"
    // chain. Off, every lookup walks the chain: the reference the tests compare programs with.
    static bool indexImmediates;

    vxScriptCompiler();

    void CompileFile(const char* text, const char* filename, bool console);

    [[noreturn]] void Error(const char* fmt, ...) const VX_PRINTF_LIKE(2, 3);
    void Warning(const char* fmt, ...) const VX_PRINTF_LIKE(2, 3);

private:
    vxScriptCompiler(const vxScriptCompiler&) = delete;
    vxScriptCompiler& operator=(const vxScriptCompiler&) = delete;

    // Declarations.
    void AdvanceToken();
    void ReadVectorLiteral();
    [[noreturn]] void EndInsideBraces() const;
    bool CheckToken(const char* string);
    void ExpectToken(const char* string);
    void ParseName(vxStr& name);
    vxTypeDef* TypeFromToken() const;
    vxTypeDef* ParseType();
    void ParseNamespace(vxScriptVarDef* newScope);
    void ParseDefinition();
    void ParseObjectDefinition(const char* objname);
    void ParseFunctionDefinition(vxTypeDef* returnType, const char* name);
    vxTypeDef* ParseFunctionType(vxTypeDef* returnType, const char* name);
    void ParseVariableDefinition(vxTypeDef* type, const char* name);
    void ParseEventDefinition(vxTypeDef* returnType, const char* name);
    vxTypeDef* TypeForEventLetter(char letter) const;
    void SkipFunctionBody();
    void SkipStatement();

    // Expressions and statements.
    vxScriptVarDef* EmitStatement(int op, vxScriptVarDef* a, vxScriptVarDef* b);
    vxScriptVarDef* EmitSingleOperand(int op, vxScriptVarDef* a) { return EmitStatement(op, a, nullptr); }
    vxScriptVarDef* FoldIfConstant(int op, vxScriptVarDef* a, vxScriptVarDef* b);
    vxScriptVarDef* FoldConstantOperation(int op, vxScriptVarDef* a, vxScriptVarDef* b);
    vxScriptVarDef* LookupImmediate(const vxTypeDef* type, const vxScriptValue& value, const char* text);
    vxScriptVarDef* WalkImmediates(const vxTypeDef* type, const vxScriptValue& value, const char* text) const;
    void IndexImmediates();
    void IndexImmediate(vxScriptVarDef* def);
    void ForgetImmediate(vxScriptVarDef* def);
    vxScriptVarDef* MakeImmediate(vxTypeDef* type, const vxScriptValue& value, const char* text);
    vxScriptVarDef* MakeFloatImmediate(float f);
    vxScriptVarDef* MakeIntImmediate(vxTypeDef* type, int value);
    vxScriptVarDef* ParseImmediate();
    vxScriptVarDef* ParseExpressionLevel(int priority);
    vxScriptVarDef* ParseCondition();
    vxScriptVarDef* ParseTerm();
    vxScriptVarDef* ParseValue();
    vxScriptVarDef* ParseOperand(int priority) { return priority == 0 ? ParseTerm() : ParseExpressionLevel(priority); }
    vxScriptVarDef* LookupName(const char* name, const vxScriptVarDef* object);
    bool EmitArgumentPush(vxScriptVarDef* argument, const vxTypeDef* parmType);
    vxScriptVarDef* EmitFunctionCall(int op, vxScriptVarDef* func, int firstArg, int startSize, vxScriptVarDef* object);
    vxScriptVarDef* ParseFunctionCall(vxScriptVarDef* func);
    vxScriptVarDef* ParseObjectCall(vxScriptVarDef* object, vxScriptVarDef* func);
    vxScriptVarDef* ParseEventCall(vxScriptVarDef* object, vxScriptVarDef* func);
    vxScriptVarDef* ParseSysCall(vxScriptVarDef* func);
    void ParseStatement();
    void ParseReturnStatement();
    void ParseWhileStatement();
    void ParseForStatement();
    void ParseDoWhileStatement();
    void ParseIfStatement();
    void PatchLoopJumps(int first, int continueTarget);
    void EmitCallOf(const vxScriptFunction* func, vxScriptVarDef* self);
    vxScriptFunction* ScopeFunction() const;

    // Counts one level of nesting while it lives; too deep is a compile error.
    struct NestingLevel {
        vxScriptCompiler& compiler;
        explicit NestingLevel(vxScriptCompiler& c);
        ~NestingLevel() { compiler.nestingDepth--; }
    };

    static bool validPunctuation[256];

    vxParser parser;
    vxParser* parserPointer;
    vxToken token;
    vxTypeDef* immediateType;
    vxScriptValue immediate;
    bool atEnd;
    bool consoleMode;
    bool threadCall;
    int braceDepth;
    int loopDepth;
    int lineNumber;
    int fileNumber;
    int errorCount;
    int nestingDepth;
    vxScriptVarDef* scope;
    const vxScriptVarDef* memberScope;
    vxScriptProgram* program;
    // The first constant of the "<IMMEDIATE>" chain under each key (type and compared value),
    // built when this compile first needs it and kept up as constants are made and freed.
    std::unordered_map<std::string, vxScriptVarDef*> immediateIndex;
    bool immediatesIndexed;
    // The chain held two equal constants when it was indexed: freeing the first then hands
    // its key to the next one.
    bool immediateDuplicates;
};

#endif
