// vxGameStateTool: developer tools that describe game objects through tables of type
// information: the listing of the class types, a text dump of every entity's state, and a
// scripted map-save-load test. The shipped tables hold only their terminators, so the listing is
// its header and the dump an empty block per entity; the member walk serves any table installed.
#ifndef VX_GAME_TYPEINFO_H
#define VX_GAME_TYPEINFO_H

class vxCmdArgs;
class vxFile;
class vxLexer;
class vxStr;

struct vxTypeVariableRecord {
    const char* type;  // the declared type as text: qualifiers, template arguments, "*", "[n]"
    const char* name;  // null ends the list
    int offset;
    int size;
};

struct vxTypeClassRecord {
    const char* typeName;   // null ends the table
    const char* superType;  // "" without a described base
    int size;
    const vxTypeVariableRecord* variables;
};

struct vxTypeEnumValue {
    const char* name;  // null ends the list
    int value;
};

struct vxTypeEnumRecord {
    const char* typeName;  // null ends the table
    const vxTypeEnumValue* values;
};

class vxGameStateTool {
public:
    // What the walk does with one rendered value.
    typedef void (*variableAction_t)(const char* varName, const char* varType, const char* scope, const char* prefix,
                                     const char* postfix, const char* value, const void* varPtr, int varSize);

    // "listTypeInfo", "writeGameState" and "testSaveGame".
    static void ListTypeInfo(const vxCmdArgs& args);
    static void WriteGameStateCommand(const vxCmdArgs& args);
    static void TestSaveGame(const vxCmdArgs& args);

    static void WriteGameState(const char* fileName);
    static const vxTypeClassRecord* LookUpClass(const char* typeName);
    static const vxTypeEnumRecord* LookUpEnum(const char* typeName);
    static bool DerivesFrom(const char* typeName, const char* superType);
    static void WalkClass(const void* classPtr, const char* varName, const char* classType, const char* scope,
                          const char* prefix, int pointerDepth);
    // The bytes the value occupies; -1 ends an enclosing array or list.
    static int WalkVariable(const void* varPtr, const char* varName, const char* varType, const char* scope,
                            const char* prefix, int pointerDepth);
    static const char* EscapeText(const char* text);
    static bool ReadTemplateArguments(vxLexer& src, vxStr& arguments);
    static bool IsRenderHandle(const char* varName, const char* scope);
    static bool MayDifferAfterLoad(const char* varName, const char* scope, const char* prefix);

    // The tables the tools read; tests install their own. Null puts the shipped ones back.
    static void SetTypeTables(const vxTypeClassRecord* classes, const vxTypeEnumRecord* enums);
    static void SetVariableAction(variableAction_t action);
    // The dump's action: one "prefix scope::name postfix = "value"" line in the open file.
    static void WriteStateVariable(const char* varName, const char* varType, const char* scope, const char* prefix,
                                   const char* postfix, const char* value, const void* varPtr, int varSize);
};

#endif
