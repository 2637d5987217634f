// The records of the compiled script language: types, variable definitions and the name
// records they share, function records, statements, and the script object that each entity
// carries. The fifteen built-in types and their definitions are static and known by identity.
#ifndef VX_GAME_SCRIPT_SCRIPTTYPES_H
#define VX_GAME_SCRIPT_SCRIPTTYPES_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/Common.h"

class vxEventDef;
class vxFile;
class vxSaveGame;
class vxRestoreGame;
class vxScriptFunction;
class vxScriptVarDef;

enum {
    KIND_VOID = 0,
    KIND_SCRIPTEVENT,
    KIND_NAMESPACE,
    KIND_STRING,
    KIND_FLOAT,
    KIND_VECTOR,
    KIND_ENTITY,
    KIND_FIELD,
    KIND_FUNCTION,
    KIND_VIRTUALFUNCTION,
    KIND_POINTER,
    KIND_OBJECT,
    KIND_JUMP,
    KIND_ARGSIZE,
    KIND_BOOLEAN
};

const int MAX_STRING_LEN = 128;

// The compiler's and the type records' exception; the message is cut at 1023 characters.
class vxCompileError : public vxException {
public:
    explicit vxCompileError(const char* text) : vxException(text) {}
};

class vxTypeDef {
public:
    vxTypeDef(int kind, vxScriptVarDef* def, const char* name, int size, vxTypeDef* linkedType);
    vxTypeDef(const vxTypeDef& other);
    vxTypeDef& operator=(const vxTypeDef& other);

    const char* Name() const { return name.c_str(); }
    void SetName(const char* newName) { name = newName; }
    int Kind() const { return kind; }
    int Size() const { return size; }
    int MemoryUsed() const;

    vxTypeDef* SuperClass() const;
    vxTypeDef* ReturnType() const;
    void SetReturnType(vxTypeDef* type);
    vxTypeDef* FieldType() const;
    void SetFieldType(vxTypeDef* type);
    vxTypeDef* PointerType() const;
    void SetPointerType(vxTypeDef* type);

    int NumParameters() const { return paramTypes.Num(); }
    vxTypeDef* GetParmType(int index) const { return paramTypes[index]; }
    const char* GetParmName(int index) const { return paramNames[index].c_str(); }
    void AddFunctionParm(vxTypeDef* type, const char* parmName);
    void AddField(vxTypeDef* fieldType, const char* fieldName);

    bool Inherits(const vxTypeDef* base) const;
    bool MatchesType(const vxTypeDef& other) const;
    bool MatchesVirtualFunction(const vxTypeDef& other) const;

    int NumFunctions() const { return functions.Num(); }
    const vxScriptFunction* GetFunction(int index) const { return functions[index]; }
    int GetFunctionNumber(const vxScriptFunction* func) const;
    void AddFunction(const vxScriptFunction* func);

    // Bytes a value of this type takes as a field, parameter or local: an object is a reference.
    int ValueSize() const;

    int kind;
    vxStr name;
    int size;
    vxTypeDef* linkedType;
    vxList<vxTypeDef*> paramTypes;
    vxList<vxStr> paramNames;
    vxList<const vxScriptFunction*> functions;
    vxScriptVarDef* def;
};

// Pointer-sized: global definitions hold addresses; files store definition indexes only.
union vxVarValue {
    unsigned char* bytes;
    float* floatPtr;
    int* intPtr;
    char* stringPtr;
    const vxScriptFunction* functionPtr;
    intptr_t intValue;  // offsets, jumps, argument sizes, virtual function numbers
};

struct vxScriptValue {
    const char* stringPtr = nullptr;
    float floatValue = 0.0f;
    float vector[3] = {0.0f, 0.0f, 0.0f};
    int entityNumber = 0;
    int intValue = 0;
    const vxScriptFunction* functionPtr = nullptr;
};

class vxScriptVarDefName;

class vxScriptVarDef {
public:
    enum initialized_t { DEF_UNSET = 0, DEF_VARIABLE = 1, DEF_CONSTANT = 2, DEF_STACK = 3 };

    explicit vxScriptVarDef(vxTypeDef* type = nullptr);
    ~vxScriptVarDef();

    const char* Name() const;
    const char* GlobalName() const;
    int DepthOfScope(const vxScriptVarDef* otherScope) const;
    int Kind() const;

    void SetFunction(const vxScriptFunction* func);
    void SetValue(const vxScriptValue& v, bool constant);
    void SetString(const char* text, bool constant);

    void PrintInfo(vxFile* file, int instructionPointer) const;

    int index;
    vxVarValue value;
    vxScriptVarDef* scope;
    int useCount;
    initialized_t state;
    vxTypeDef* type;
    vxScriptVarDefName* name;
    vxScriptVarDef* next;

private:
    vxScriptVarDef(const vxScriptVarDef&) = delete;
    vxScriptVarDef& operator=(const vxScriptVarDef&) = delete;
};

class vxScriptVarDefName {
public:
    explicit vxScriptVarDefName(const char* n) : name(n), defs(nullptr), namespaceDefs(0) {}
    const char* Name() const { return name.c_str(); }
    vxScriptVarDef* GetDefs() const { return defs; }
    void AddDef(vxScriptVarDef* def);
    void RemoveDef(vxScriptVarDef* def);

    vxStr name;
    vxScriptVarDef* defs;  // the newest first
    int namespaceDefs;     // how many of them are declared in a namespace
};

class vxScriptFunction {
public:
    vxScriptFunction() { Clear(); }
    const char* Name() const { return name.c_str(); }
    void SetName(const char* text) { name = text; }
    void Clear();

    vxStr name;
    const vxEventDef* eventDef;
    vxScriptVarDef* def;
    const vxTypeDef* type;
    int firstStatement;
    int numStatements;
    int paramTotal;
    int stackUsed;
    int fileIndex;
    vxList<int> paramSizes;
};

struct vxScriptStatement {
    unsigned short op;
    unsigned short flags;
    unsigned short line;
    unsigned short file;
    vxScriptVarDef* a;
    vxScriptVarDef* b;
    vxScriptVarDef* c;
};

// A statement as the interpreter runs it: each operand's value word is copied from its
// definition when the statement is linked, so a running statement reads no definition.
struct vxScriptLinkedStatement {
    enum { FRAME_A = 1, FRAME_B = 2, FRAME_C = 4 };
    // Operations of the linked form alone, numbered past the opcode table: a float comparison
    // whose result the next statement, an IFNOT, tests runs both in one step, and so does the
    // push of a receiver with the event call after it. An op past the table becomes BAD_OP.
    enum { EQ_F_IFNOT = 123, NE_F_IFNOT, LE_IFNOT, GE_IFNOT, LT_IFNOT, GT_IFNOT, PUSH_EVENTCALL, BAD_OP = 0xffff };
    unsigned short op;
    unsigned short frameOperands;  // the FRAME_ bits of the operands that are frame offsets
    vxVarValue a;
    vxVarValue b;
    vxVarValue c;
};

class vxScriptObject {
public:
    vxScriptObject();
    ~vxScriptObject();

    bool SetType(const char* typeName);
    void ClearObject();
    void Free();
    bool HasObject() const;
    vxTypeDef* GetTypeDef() const { return type; }
    const char* GetTypeName() const;
    unsigned char* GetVariable(const char* name, int kind) const;
    const vxScriptFunction* GetFunction(const char* name) const;
    const vxScriptFunction* GetConstructor() const { return GetFunction("init"); }
    const vxScriptFunction* GetDestructor() const { return GetFunction("destroy"); }

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    vxTypeDef* type;
    unsigned char* data;

private:
    vxScriptObject(const vxScriptObject&) = delete;
    vxScriptObject& operator=(const vxScriptObject&) = delete;
};

// Formats a message and throws it as a vxCompileError.
[[noreturn]] void vxThrowCompileError(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);

extern vxTypeDef typeVoid;
extern vxTypeDef typeScriptEvent;
extern vxTypeDef typeNamespace;
extern vxTypeDef typeString;
extern vxTypeDef typeFloat;
extern vxTypeDef typeVector;
extern vxTypeDef typeEntity;
extern vxTypeDef typeField;
extern vxTypeDef typeFunction;
extern vxTypeDef typeVirtualFunction;
extern vxTypeDef typePointer;
extern vxTypeDef typeObject;
extern vxTypeDef typeJump;
extern vxTypeDef typeArgSize;
extern vxTypeDef typeBoolean;

extern vxScriptVarDef defVoid;
extern vxScriptVarDef defScriptEvent;
extern vxScriptVarDef defNamespace;
extern vxScriptVarDef defString;
extern vxScriptVarDef defFloat;
extern vxScriptVarDef defVector;
extern vxScriptVarDef defEntity;
extern vxScriptVarDef defField;
extern vxScriptVarDef defFunction;
extern vxScriptVarDef defVirtualFunction;
extern vxScriptVarDef defPointer;
extern vxScriptVarDef defObject;
extern vxScriptVarDef defJump;
extern vxScriptVarDef defArgSize;
extern vxScriptVarDef defBoolean;

#endif
