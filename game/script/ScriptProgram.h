// vxScriptProgram, the one compiled script program: it owns every script type, definition,
// name record, function record and statement, the global data area and its image after
// start-up, and hands out storage to the compiler within fixed limits.
#ifndef VX_GAME_SCRIPT_SCRIPTPROGRAM_H
#define VX_GAME_SCRIPT_SCRIPTPROGRAM_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "game/script/ScriptTypes.h"

class vxEntity;
class vxFile;
class vxSaveGame;
class vxRestoreGame;

const int MAX_FUNCS = 3072;
const int MAX_STATEMENTS = 81920;
const int MAX_GLOBALS = 296608;

class vxScriptProgram {
public:
    vxScriptProgram();
    ~vxScriptProgram();

    void Startup(const char* defaultScript);
    void Restart();
    void FreeData();
    void BeginCompilation();
    void FinishCompilation();
    // False from construction, after FreeData and after a failed start-up: nothing may run.
    bool IsStarted() const { return started; }

    void CompileFile(const char* filename);
    bool CompileText(const char* source, const char* text, bool console);
    const vxScriptFunction* CompileFunction(const char* functionName, const char* text);
    int GetFilenum(const char* name);

    vxTypeDef* AllocType(int kind, vxScriptVarDef* def, const char* name, int size, vxTypeDef* linkedType);
    vxTypeDef* AllocType(const vxTypeDef& type);
    vxTypeDef* GetType(const vxTypeDef& type, bool allocate);
    vxTypeDef* FindType(const char* name) const;

    vxScriptVarDef* AllocVarDef(vxTypeDef* type, const char* name, vxScriptVarDef* scope);
    vxScriptVarDef* AllocDef(vxTypeDef* type, const char* name, vxScriptVarDef* scope, bool constant);
    vxScriptVarDef* FindFreeResultDef(vxTypeDef* type, const char* name, vxScriptVarDef* scope, const vxScriptVarDef* a,
                                      const vxScriptVarDef* b);
    vxScriptVarDef* GetDefList(const char* name) const;
    vxScriptVarDef* GetDef(const vxTypeDef* type, const char* name, const vxScriptVarDef* scope) const;
    void FreeDef(vxScriptVarDef* def, const vxScriptVarDef* scope);

    vxScriptFunction& AllocFunction(vxScriptVarDef* def);
    vxScriptStatement* AllocStatement();
    unsigned char* ReserveMem(int size);

    const vxScriptFunction* FindFunction(const char* name) const;
    const vxScriptFunction* FindFunction(const char* name, const vxTypeDef* type) const;
    void SetEntity(const char* name, const vxEntity* ent);

    void ReturnFloat(float value) { *returnDef->value.floatPtr = value; }
    void ReturnInteger(int value) { *returnDef->value.floatPtr = static_cast<float>(value); }
    void ReturnVector(const float v[3]);
    void ReturnString(const char* text) { vxStr::Copynz(returnStringDef->value.stringPtr, text, MAX_STRING_LEN); }
    void ReturnEntity(const vxEntity* ent);

    // The writable form may be patched, so it and the statement before it, which may run
    // with it, are linked again before they next run.
    vxScriptStatement& GetStatement(int index) {
        if (index <= numLinked) {
            numLinked = index > 0 ? index - 1 : 0;
        }
        return statements[index];
    }
    const vxScriptStatement& GetStatement(int index) const { return statements[index]; }
    int NumStatements() const { return numStatements; }
    // The statements in the form the interpreter runs, every one linked; the array never moves.
    const vxScriptLinkedStatement* LinkedStatements() {
        if (numLinked < numStatements) {
            LinkStatements();
        }
        return linked;
    }
    vxScriptFunction* GetFunction(int index) { return &functions[index]; }
    int NumFunctions() const { return numFunctions; }
    const char* GetFilename(int index) const { return fileNames[index].c_str(); }
    int NumFilenames() const { return fileNames.Num(); }
    int NumTypes() const { return types.Num(); }
    vxTypeDef* GetTypeIndex(int index) const { return types[index]; }
    int NumDefs() const { return defs.Num(); }
    vxScriptVarDef* GetDefIndex(int index) const { return defs[index]; }
    int NumDefNames() const { return defNames.Num(); }
    int GlobalsUsed() const { return globalsUsed; }

    unsigned int CalculateChecksum(bool oldChecksum) const;
    // Whether the console compiled into the program since the map's scripts: a save could not
    // be loaded, since a load compiles only the files.
    bool HoldsConsoleCode() const { return consoleCompiled; }
    // The program's save record: files compiled after start-up, changed global bytes, the
    // globals added since, and the statement checksum. Restore is false on a checksum mismatch.
    void Save(vxSaveGame* savefile) const;
    bool Restore(vxRestoreGame* savefile);
    void Disassemble() const;
    void DisassembleStatement(vxFile* file, int instructionPointer) const;
    void CompileStats();

    static int NameHashKey(const char* name);

    unsigned char* globals;  // MAX_GLOBALS bytes
    vxScriptVarDef* sysDef;
    vxScriptVarDef* returnDef;
    vxScriptVarDef* returnStringDef;

private:
    vxScriptProgram(const vxScriptProgram&) = delete;
    vxScriptProgram& operator=(const vxScriptProgram&) = delete;

    void AddDefToNameList(vxScriptVarDef* def, const char* name);
    vxScriptVarDefName* FindDefName(const char* name) const;
    vxTypeDef* AddType(vxTypeDef* type);
    void RebuildTypeNameHash();
    void TakeGlobalBytes(vxScriptVarDef* def, int size);
    void LinkStatements();

    vxList<vxStr> fileNames;
    vxStr currentFileName;
    int currentFileIndex;
    int globalsUsed;
    unsigned char* globalDefaults;  // MAX_GLOBALS bytes
    int numGlobalDefaults;
    vxScriptFunction* functions;  // MAX_FUNCS records that never move
    int numFunctions;
    vxScriptStatement* statements;  // MAX_STATEMENTS
    int numStatements;
    vxScriptLinkedStatement* linked;  // MAX_STATEMENTS, mirroring statements below numLinked
    int numLinked;
    vxList<vxTypeDef*> types;
    // Types by name, so that looking one up does not scan every function type; a type's name
    // does not change once the program holds it.
    vxHashIndex typeNameHash;
    vxList<vxScriptVarDefName*> defNames;
    vxHashIndex defNameHash;
    vxList<vxScriptVarDef*> defs;
    int startFunctions;
    int startStatements;
    int startTypes;
    int startDefs;
    int startFiles;
    bool consoleCompiled = false;
    bool started;
};

#endif
