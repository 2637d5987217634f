// The script program's lifecycle, compile entry points, storage rules and lookups.
#include "game/script/ScriptProgram.h"

#include <cstdint>
#include <cstring>

#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptCompiler.h"
#include "game/script/ScriptInterpreter.h"

// Owns the compiled program and moves it through its life: Startup runs BeginCompilation, compiles
// the default script and lets FinishCompilation record how much exists, and Restart later cuts
// everything back to those counts. CompileText is the common path for files, single functions and
// console lines; the compiler's requests for storage are met from arrays of fixed size, so
// pointers into globals, functions and statements stay valid while more is added. Definitions are
// found through one record per name, whose chain runs from newest to oldest, and several searches
// rely on that order. Statements are turned into their linked form afterwards, from numLinked
// upward.
vxScriptProgram::vxScriptProgram()
    : globals(new unsigned char[MAX_GLOBALS]),
      sysDef(nullptr),
      returnDef(nullptr),
      returnStringDef(nullptr),
      currentFileIndex(0),
      globalsUsed(0),
      globalDefaults(new unsigned char[MAX_GLOBALS]),
      numGlobalDefaults(0),
      functions(new vxScriptFunction[MAX_FUNCS]),
      numFunctions(0),
      statements(new vxScriptStatement[MAX_STATEMENTS]),
      numStatements(0),
      linked(new vxScriptLinkedStatement[MAX_STATEMENTS]),
      numLinked(0),
      typeNameHash(1024, 1024),
      defNameHash(1024, 1024),
      startFunctions(0),
      startStatements(0),
      startTypes(0),
      startDefs(0),
      startFiles(0),
      started(false) {
    fileNames.SetGranularity(16);
    types.SetGranularity(16);
    // A large script makes tens of thousands of definitions: grow in big steps, not by 16.
    defNames.SetGranularity(4096);
    defs.SetGranularity(4096);
    memset(globalDefaults, 0, MAX_GLOBALS);
    FreeData();
}

vxScriptProgram::~vxScriptProgram() {
    // FreeData clears the function records and zeroes globals, so it has to run while those arrays
    // still exist.
    FreeData();
    delete[] linked;
    delete[] statements;
    delete[] functions;
    delete[] globalDefaults;
    delete[] globals;
}

// ---- lifecycle ----

void vxScriptProgram::FreeData() {
    // Newest first: each is then the head of its name's chain and unlinks at once.
    for (int i = defs.Num() - 1; i >= 0; i--) {
        delete defs[i];
    }
    defs.Clear();
    for (int i = 0; i < defNames.Num(); i++) {
        // Name records go after the definitions, because a definition being deleted unlinks itself
        // from its record's chain.
        delete defNames[i];
    }
    defNames.Clear();
    defNameHash.Free();
    returnDef = nullptr;
    returnStringDef = nullptr;
    sysDef = nullptr;
    for (int i = 0; i < types.Num(); i++) {
        delete types[i];
    }
    types.Clear();
    typeNameHash.Free();
    currentFileIndex = 0;
    globalsUsed = 0;
    memset(globals, 0, MAX_GLOBALS);
    for (int i = 0; i < numFunctions; i++) {
        functions[i].Clear();
    }
    currentFileName.Clear();
    fileNames.Clear();
    numFunctions = 0;
    numStatements = 0;
    numLinked = 0;
    startFunctions = startStatements = startTypes = startDefs = startFiles = 0;
    consoleCompiled = false;
    started = false;
}

void vxScriptProgram::BeginCompilation() {
    FreeData();
    try {
        // Statement 0 is taken up by an empty statement, so no function body can begin there.
        // CompileText relies on this when it reads a firstStatement of 0 as a function without a
        // body.
        vxScriptStatement* first = AllocStatement();
        memset(first, 0, sizeof(*first));
        // The return slot is made as a vector, the widest value written to it; floats, integers
        // and entity references use its first bytes. Strings have a slot of their own. Both
        // definitions share one name, so code should go through the two pointers and not look the
        // name up.
        returnDef = AllocDef(&typeVector, "<RETURN>", &defNamespace, false);
        returnStringDef = AllocDef(&typeString, "<RETURN>", &defNamespace, false);
        sysDef = AllocDef(&typeVoid, "sys", &defNamespace, true);
    } catch (const vxCompileError& err) {
        gameLocal->RaiseError("%s", err.error);
    }
}

void vxScriptProgram::FinishCompilation() {
    // These counts are the marks Restart cuts back to. They hold only while the entries below them
    // keep their places, so what is compiled later must be appended after them.
    startFunctions = numFunctions;
    startStatements = numStatements;
    startTypes = types.Num();
    startDefs = defs.Num();
    startFiles = fileNames.Num();
    numGlobalDefaults = globalsUsed;
    // Only the bytes in use are kept. This copy is what undoes later changes to the globals on a
    // Restart.
    memcpy(globalDefaults, globals, globalsUsed);
    started = true;
}

void vxScriptProgram::Startup(const char* defaultScript) {
    gameLocal->Print("Initializing scripts\n");
    BeginCompilation();
    if (defaultScript && defaultScript[0]) {
        // A failed start-up leaves nothing half-built for a later Restart to trip over.
        try {
            CompileFile(defaultScript);
        } catch (...) {
            FreeData();
            throw;
        }
    }
    FinishCompilation();
}

void vxScriptProgram::Restart() {
    if (!started) {
        // No good start-up to return to: the start counts and the return definitions are void.
        FreeData();
        return;
    }
    // Definitions go before the types their scopes have; newest first, so each unlinks
    // from the head of its name's chain.
    for (int i = defs.Num() - 1; i >= startDefs; i--) {
        delete defs[i];
    }
    defs.SetNum(startDefs);
    for (int i = startTypes; i < types.Num(); i++) {
        delete types[i];
    }
    types.SetNum(startTypes);
    // The hash holds positions in types, and some of them now lie past the end of the shortened
    // list, so it is built anew.
    RebuildTypeNameHash();
    for (int i = startFunctions; i < numFunctions; i++) {
        functions[i].Clear();
    }
    numFunctions = startFunctions;
    numStatements = startStatements;
    // The last kept statement may have been linked together with the first freed one.
    if (numLinked >= numStatements) {
        // Example: with 500 statements kept and 800 linked, numLinked becomes 499, so statement
        // 499 is linked again and no longer depends on the old statement 500.
        numLinked = numStatements > 0 ? numStatements - 1 : 0;
    }
    fileNames.SetNum(startFiles);
    consoleCompiled = false;
    // GetFilenum trusts this name to match currentFileIndex, which may point at an entry just
    // removed. Clearing it forces a new search.
    currentFileName.Clear();
    // Bytes above this mark keep their old contents; TakeGlobalBytes and ReserveMem zero them when
    // they are handed out again.
    globalsUsed = numGlobalDefaults;
    memcpy(globals, globalDefaults, numGlobalDefaults);
}

// ---- compiling ----

int vxScriptProgram::GetFilenum(const char* name) {
    // A repeated request for the current file skips the file system. The name is compared in the
    // form the caller passed, which is why that form, and not the relative key, is stored at the
    // end.
    if (currentFileName == name) {
        return currentFileIndex;
    }
    // Included files come by their relative names already: only an OS path is made relative.
    const bool relativeName = fileSystem && fileSystem->ReadFile(name, nullptr, nullptr) >= 0;
    const char* relative = fileSystem && !relativeName ? fileSystem->OSPathToRelativePath(name) : "";
    // A path that cannot be made relative is listed under its full name, so the key falls back to
    // the name passed in.
    const char* key = (relative && relative[0]) ? relative : name;
    int index = -1;
    for (int i = 0; i < fileNames.Num(); i++) {
        if (fileNames[i] == key) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        index = fileNames.Append(key);
    }
    currentFileIndex = index;
    currentFileName = name;
    return index;
}

bool vxScriptProgram::CompileText(const char* source, const char* text, bool console) {
    bool success = true;
    // A failed line may still have left its file name and definitions.
    consoleCompiled = consoleCompiled || console;
    try {
        vxScriptCompiler compiler;
        const char* osPath = fileSystem ? fileSystem->RelativePathToOSPath(source, "fs_devpath") : source;
        // The path is copied because GetFilenum calls the file system again while it still needs
        // the name.
        vxStr name = osPath;
        currentFileIndex = GetFilenum(name.c_str());
        compiler.CompileFile(text, currentFileName.c_str(), console);
        // Looks for functions that were declared but got no body. The whole definition list is
        // scanned, so a prototype from an earlier compile counts too. Only functions directly in a
        // namespace or an object type are checked, and events pass because they have no script
        // statements.
        for (int i = 0; i < defs.Num(); i++) {
            const vxScriptVarDef* def = defs[i];
            if (def->Kind() != KIND_FUNCTION || !def->scope) {
                continue;
            }
            const vxTypeDef* scopeType = def->scope->type;
            if (scopeType->Kind() != KIND_NAMESPACE && !scopeType->Inherits(&typeObject)) {
                continue;
            }
            const vxScriptFunction* func = def->value.functionPtr;
            if (!func || (!func->eventDef && func->firstStatement == 0)) {
                vxThrowCompileError("function %s was not defined\n", def->GlobalName());
            }
        }
    } catch (const vxCompileError& err) {
        // A bad console line is only printed and reported as false, so the running program goes
        // on; a failure in any other source is raised as an error.
        if (!console) {
            gameLocal->RaiseError("%s\n", err.error);
        }
        gameLocal->Print("%s\n", err.error);
        success = false;
    }
    if (!console) {
        CompileStats();
    }
    return success;
}

namespace {
// Gives a file buffer back however the compile ends.
struct vxFileBuffer {
    // Stays null until a read fills it, so a failed load frees nothing.
    void* data = nullptr;
    ~vxFileBuffer() {
        if (data) {
            fileSystem->FreeFile(data);
        }
    }
};
}  // namespace

void vxScriptProgram::CompileFile(const char* filename) {
    vxFileBuffer src;
    const int length = fileSystem ? fileSystem->ReadFile(filename, &src.data, nullptr) : -1;
    if (length < 0 || !src.data) {
        gameLocal->RaiseError("Couldn't load %s\n", filename);
    }
    const bool result = CompileText(filename, static_cast<const char*>(src.data), false);
    if (g_disasm.GetBool()) {
        Disassemble();
    }
    if (!result) {
        gameLocal->RaiseError("Compile failed in file %s.", filename);
    }
}

// The function name also serves as the source name and so gets an entry in fileNames. The result
// is null when the text compiles but does not define a script function of that name.
const vxScriptFunction* vxScriptProgram::CompileFunction(const char* functionName, const char* text) {
    const bool result = CompileText(functionName, text, false);
    if (g_disasm.GetBool()) {
        Disassemble();
    }
    if (!result) {
        gameLocal->RaiseError("Compile failed.");
    }
    return FindFunction(functionName);
}

// ---- types ----

vxTypeDef* vxScriptProgram::AddType(vxTypeDef* type) {
    // The hash stores the position that Append returns. From here on the program owns the type and
    // deletes it in Restart or FreeData.
    typeNameHash.Add(NameHashKey(type->Name()), types.Append(type));
    return type;
}

void vxScriptProgram::RebuildTypeNameHash() {
    typeNameHash.Clear();
    for (int i = 0; i < types.Num(); i++) {
        typeNameHash.Add(NameHashKey(types[i]->Name()), i);
    }
}

vxTypeDef* vxScriptProgram::AllocType(int kind, vxScriptVarDef* def, const char* name, int size,
                                      vxTypeDef* linkedType) {
    return AddType(new vxTypeDef(kind, def, name, size, linkedType));
}

// The program keeps its own copy, so callers may pass a temporary, as AllocDef does with its
// component types.
vxTypeDef* vxScriptProgram::AllocType(const vxTypeDef& copy) { return AddType(new vxTypeDef(copy)); }

// Of the types of a name, the newest (highest index) wins, whatever the chain's order.
vxTypeDef* vxScriptProgram::GetType(const vxTypeDef& type, bool allocate) {
    const int key = NameHashKey(type.Name());
    vxTypeDef* best = nullptr;
    int bestIndex = -1;
    for (int i = typeNameHash.First(key); i != -1; i = typeNameHash.Next(i)) {
        // Different names can have the same key, so the name is compared as well as the type. Two
        // types that match in shape but differ in name stay separate.
        if (i > bestIndex && types[i]->MatchesType(type) && types[i]->name == type.Name()) {
            best = types[i];
            bestIndex = i;
        }
    }
    if (best) {
        return best;
    }
    return allocate ? AllocType(type) : nullptr;
}

vxTypeDef* vxScriptProgram::FindType(const char* name) const {
    const int key = NameHashKey(name);
    vxTypeDef* best = nullptr;
    int bestIndex = -1;
    for (int i = typeNameHash.First(key); i != -1; i = typeNameHash.Next(i)) {
        if (i > bestIndex && types[i]->name == name) {
            best = types[i];
            bestIndex = i;
        }
    }
    return best;
}

// ---- definitions ----

// Unsigned, so that a long name wraps instead of overflowing; short names keep their keys.
int vxScriptProgram::NameHashKey(const char* name) {
    uint32_t key = 0;
    for (uint32_t i = 0; name[i]; i++) {
        // Weighting by position makes letter order count: "ab" gives 97 * 119 + 98 * 120 = 23303,
        // while "ba" gives 23302.
        key += (i + 119) * static_cast<unsigned char>(name[i]);
    }
    return static_cast<int>(key);
}

// Definitions of the same name in different scopes share one record, so a lookup by name starts
// from a single chain and then sorts out the scopes.
void vxScriptProgram::AddDefToNameList(vxScriptVarDef* def, const char* name) {
    const int key = NameHashKey(name);
    vxScriptVarDefName* record = nullptr;
    for (int i = defNameHash.First(key); i != -1; i = defNameHash.Next(i)) {
        if (defNames[i]->name == name) {
            record = defNames[i];
            break;
        }
    }
    if (!record) {
        record = new vxScriptVarDefName(name);
        defNameHash.Add(key, defNames.Append(record));
    }
    record->AddDef(def);
}

// Makes and registers a definition without giving it storage; the caller has to set value and, for
// the stack, state.
vxScriptVarDef* vxScriptProgram::AllocVarDef(vxTypeDef* type, const char* name, vxScriptVarDef* scope) {
    vxScriptVarDef* def = new vxScriptVarDef(type);
    def->scope = scope;
    def->useCount = 1;
    // The index must equal the position in defs: FreeDef removes by it, GetDef compares it to
    // judge age, and the checksum hashes it.
    def->index = defs.Append(def);
    AddDefToNameList(def, name);
    return def;
}

void vxScriptProgram::TakeGlobalBytes(vxScriptVarDef* def, int size) {
    def->value.bytes = &globals[globalsUsed];
    globalsUsed += size;
    // The limit is tested before the bytes are cleared, so nothing is written past the array. With
    // 296600 bytes used, a request for 12 reaches 296612 and throws.
    if (globalsUsed > MAX_GLOBALS) {
        vxThrowCompileError("Exceeded global memory size (%zd bytes)", static_cast<size_t>(MAX_GLOBALS));
    }
    memset(def->value.bytes, 0, size);
}

// Definitions hold their function as const, but AllocDef has to grow the frame through stackUsed.
static vxScriptFunction* ScopeFunction(const vxScriptVarDef* scope) {
    return const_cast<vxScriptFunction*>(scope->value.functionPtr);
}

// The scope decides the storage: in an object type the value is an offset into the object, in a
// function an offset into the frame, and elsewhere a pointer into globals. A vector, or a field
// holding one, also gets definitions named _x, _y and _z that overlay its parts, so scripts can
// name a single component. The object test comes first, so it wins over the function test.
vxScriptVarDef* vxScriptProgram::AllocDef(vxTypeDef* type, const char* name, vxScriptVarDef* scope, bool constant) {
    vxScriptVarDef* def = AllocVarDef(type, name, scope);
    const bool inObject = scope->type->Inherits(&typeObject);
    const bool inFunction = scope->Kind() == KIND_FUNCTION;
    const bool vector =
        type->Kind() == KIND_VECTOR || (type->Kind() == KIND_FIELD && type->FieldType()->Kind() == KIND_VECTOR);
    if (!vector) {
        if (inObject) {
            // The offset is the type's size so far. That size is not raised here, so two calls in
            // a row without growing the type give the same offset.
            def->value.intValue = scope->type->Size();
        } else if (inFunction) {
            vxScriptFunction* func = ScopeFunction(scope);
            def->state = vxScriptVarDef::DEF_STACK;
            def->value.intValue = func->stackUsed;
            func->stackUsed += type->ValueSize();
        } else {
            TakeGlobalBytes(def, type->Size());
        }
        return def;
    }
    // Vector temporaries get no component definitions. The scope must be a function, since its
    // record is used without a test.
    if (strcmp(name, "<RESULT>") == 0) {
        vxScriptFunction* func = ScopeFunction(scope);
        def->state = vxScriptVarDef::DEF_STACK;
        def->value.intValue = func->stackUsed;
        func->stackUsed += type->Size();
        return def;
    }
    vxStr part;
    if (inObject) {
        def->value.intValue = scope->type->Size();
        vxTypeDef floatField(KIND_FIELD, nullptr, "float field", 0, &typeFloat);
        vxTypeDef* fieldType = GetType(floatField, true);
        vxStr::Format(part, "%s_x", name);
        vxScriptVarDef* x = AllocDef(fieldType, part.c_str(), scope, constant);
        vxStr::Format(part, "%s_y", name);
        vxScriptVarDef* y = AllocDef(fieldType, part.c_str(), scope, constant);
        // The object type has not grown since x was made, so the recursive call gave y the same
        // offset as x. For a vector at offset 16 the parts end up at 16, 20 and 24.
        y->value.intValue = x->value.intValue + 4;
        vxStr::Format(part, "%s_z", name);
        vxScriptVarDef* z = AllocDef(fieldType, part.c_str(), scope, constant);
        z->value.intValue = y->value.intValue + 4;
        return def;
    }
    // The name sets this type apart from other float types, because GetType compares names as
    // well. The local object is only a pattern; GetType returns a stored type or copies this one.
    vxTypeDef vectorFloat(KIND_FLOAT, &defFloat, "vector float", 0, nullptr);
    vxTypeDef* floatType = GetType(vectorFloat, true);
    vxStr::Format(part, "%s_x", name);
    vxScriptVarDef* x = AllocVarDef(floatType, part.c_str(), scope);
    vxStr::Format(part, "%s_y", name);
    vxScriptVarDef* y = AllocVarDef(floatType, part.c_str(), scope);
    vxStr::Format(part, "%s_z", name);
    vxScriptVarDef* z = AllocVarDef(floatType, part.c_str(), scope);
    if (inFunction) {
        vxScriptFunction* func = ScopeFunction(scope);
        def->state = vxScriptVarDef::DEF_STACK;
        def->value.intValue = func->stackUsed;
        func->stackUsed += type->Size();
        // The parts overlay the vector and take no frame space of their own: with stackUsed at 8,
        // x is at 8, y at 12 and z at 16.
        x->value.intValue = def->value.intValue;
        y->value.intValue = def->value.intValue + 4;
        z->value.intValue = def->value.intValue + 8;
    } else {
        TakeGlobalBytes(def, type->Size());
        // The parts point into the vector's own bytes, so a write to a component changes the
        // vector and the reverse.
        x->value.bytes = def->value.bytes;
        y->value.bytes = def->value.bytes + 4;
        z->value.bytes = def->value.bytes + 8;
    }
    // The parts were made before the storage was chosen, so they take over its state here; without
    // this, stack offsets would not be recognized as such.
    x->state = y->state = z->state = def->state;
    return def;
}

vxScriptVarDef* vxScriptProgram::FindFreeResultDef(vxTypeDef* type, const char* name, vxScriptVarDef* scope,
                                                   const vxScriptVarDef* a, const vxScriptVarDef* b) {
    // A scope's temporaries are made while its body compiles, so they head the chain: the
    // first one of another scope ends the search.
    for (vxScriptVarDef* def = GetDefList(name); def && def->scope == scope; def = def->next) {
        // The operands a and b are passed over so that a statement's result does not overwrite
        // what it reads. A definition still at its starting useCount of 1 is not reused either.
        if (def != a && def != b && def->type == type && def->useCount > 1) {
            return def;
        }
    }
    return AllocDef(type, name, scope, false);
}

vxScriptVarDefName* vxScriptProgram::FindDefName(const char* name) const {
    const int key = NameHashKey(name);
    for (int i = defNameHash.First(key); i != -1; i = defNameHash.Next(i)) {
        if (defNames[i]->name == name) {
            return defNames[i];
        }
    }
    return nullptr;
}

vxScriptVarDef* vxScriptProgram::GetDefList(const char* name) const {
    const vxScriptVarDefName* record = FindDefName(name);
    return record ? record->GetDefs() : nullptr;
}

// Returns the nearest visible definition, or null. One in a namespace can be seen from scopes
// inside it, at a depth that grows with distance; one in any other scope is seen only from exactly
// that scope. With a null scope nothing is found. A null type accepts any type, while a different
// type throws, even if a definition further out would match.
vxScriptVarDef* vxScriptProgram::GetDef(const vxTypeDef* type, const char* name, const vxScriptVarDef* scope) const {
    const vxScriptVarDefName* record = FindDefName(name);
    if (!record) {
        return nullptr;
    }
    // A definition is made after its scope, so it has a higher index: when no definition of
    // the name lies in a namespace, the walk can stop below the scope's own index.
    const int stopBelow = record->namespaceDefs == 0 && scope ? scope->index : -1;
    vxScriptVarDef* best = nullptr;
    int bestDepth = 0;
    for (vxScriptVarDef* def = record->GetDefs(); def && def->index >= stopBelow; def = def->next) {
        int depth = 0;
        if (def->scope && def->scope->Kind() == KIND_NAMESPACE) {
            depth = scope ? def->DepthOfScope(scope) : 0;
        } else if (scope && def->scope == scope) {
            depth = 1;
        }
        if (depth && (!best || depth < bestDepth)) {
            best = def;
            bestDepth = depth;
            if (depth == 1) {
                break;  // nothing is nearer, and at equal depth the newest stays
            }
        }
    }
    if (best && type && best->type != type) {
        vxThrowCompileError("Type mismatch on redeclaration of %s", name);
    }
    return best;
}

void vxScriptProgram::FreeDef(vxScriptVarDef* def, const vxScriptVarDef* scope) {
    if (def->Kind() == KIND_VECTOR) {
        static const char* const suffixes[3] = {"%s_x", "%s_y", "%s_z"};
        for (const char* suffix : suffixes) {
            vxStr part;
            vxStr::Format(part, suffix, def->Name());
            // The parts are looked up by name and freed before the vector. Each removal may
            // renumber definitions, so the vector's index is read only after this loop.
            vxScriptVarDef* companion = GetDef(nullptr, part.c_str(), scope);
            if (companion) {
                FreeDef(companion, scope);
            }
        }
    }
    defs.RemoveIndex(def->index);
    // Later definitions have each moved down one place. Renumbering them keeps index equal to
    // position and leaves their relative order, on which GetDef depends, unchanged.
    for (int i = def->index; i < defs.Num(); i++) {
        defs[i]->index = i;
    }
    delete def;
}

// ---- functions and statements ----

vxScriptFunction& vxScriptProgram::AllocFunction(vxScriptVarDef* def) {
    if (numFunctions >= MAX_FUNCS) {
        vxThrowCompileError("Exceeded maximum allowed number of functions (%d)", MAX_FUNCS);
    }
    vxScriptFunction& func = functions[numFunctions++];
    // Restart hands records out again, so the fields are set afresh. A firstStatement of 0 marks
    // the function as having no body yet.
    func.eventDef = nullptr;
    func.def = def;
    func.type = def->type;
    func.firstStatement = 0;
    func.numStatements = 0;
    func.paramTotal = 0;
    func.stackUsed = 0;
    func.fileIndex = currentFileIndex;
    func.paramSizes.SetGranularity(1);
    func.SetName(def->GlobalName());
    // Links the definition back to its record. The pointer stays good because the array does not
    // move.
    def->SetFunction(&func);
    return func;
}

vxScriptStatement* vxScriptProgram::AllocStatement() {
    if (numStatements >= MAX_STATEMENTS) {
        vxThrowCompileError("Exceeded maximum allowed number of statements (%d)", MAX_STATEMENTS);
    }
    vxScriptStatement* statement = &statements[numStatements++];
    // Only flags is reset; op and the operands may still hold values from before a Restart, so the
    // caller must set them.
    statement->flags = 0;
    return statement;
}

// An operand's word as the interpreter uses it: a frame offset, an address in the globals, or
// the value itself (a jump, an argument size, a function); the definitions keep these from
// the moment they are made.
static vxVarValue OperandWord(const vxScriptVarDef* def, int frameBit, unsigned short& frameOperands) {
    vxVarValue word;
    word.intValue = 0;
    if (def) {
        // A missing operand stays a zero word with no frame bit. For a stack operand the bit tells
        // that the word is an offset and not an address or a plain value.
        word = def->value;
        if (def->state == vxScriptVarDef::DEF_STACK) {
            frameOperands |= frameBit;
        }
    }
    return word;
}

static_assert(vxScriptLinkedStatement::EQ_F_IFNOT == NUM_OPCODES, "linked operations follow the opcode table");

// The linked operation of a statement: its own, a comparison and the IFNOT after it that
// tests its result as one, or a one-word push and the event call after it.
static unsigned short LinkedOp(const vxScriptStatement& st, const vxScriptStatement* next) {
    if (st.op >= NUM_OPCODES) {
        return vxScriptLinkedStatement::BAD_OP;
    }
    const bool wordPush = st.op == OP_PUSH_F || st.op == OP_PUSH_ENT || st.op == OP_PUSH_OBJ || st.op == OP_PUSH_OBJENT;
    if (wordPush && next && next->op == OP_EVENTCALL) {
        return vxScriptLinkedStatement::PUSH_EVENTCALL;
    }
    // Joining requires the IFNOT to test the very definition the comparison writes. The IFNOT
    // still gets a linked entry of its own, so statement numbers and relative jumps stay the same.
    if (!next || next->op != OP_IFNOT || !st.c || next->a != st.c) {
        return st.op;
    }
    switch (st.op) {
        // The case numbers are positions in the opcode table, so reordering that table means
        // changing them as well.
        case 21: return vxScriptLinkedStatement::EQ_F_IFNOT;
        case 28: return vxScriptLinkedStatement::NE_F_IFNOT;
        case 35: return vxScriptLinkedStatement::LE_IFNOT;
        case 36: return vxScriptLinkedStatement::GE_IFNOT;
        case 37: return vxScriptLinkedStatement::LT_IFNOT;
        case 38: return vxScriptLinkedStatement::GT_IFNOT;
        default: return st.op;
    }
}

void vxScriptProgram::LinkStatements() {
    for (int i = numLinked; i < numStatements; i++) {
        const vxScriptStatement& st = statements[i];
        vxScriptLinkedStatement& out = linked[i];
        out.op = LinkedOp(st, i + 1 < numStatements ? &statements[i + 1] : nullptr);
        // Must be zeroed before the three calls below, since each one only adds its own bit.
        out.frameOperands = 0;
        out.a = OperandWord(st.a, vxScriptLinkedStatement::FRAME_A, out.frameOperands);
        out.b = OperandWord(st.b, vxScriptLinkedStatement::FRAME_B, out.frameOperands);
        out.c = OperandWord(st.c, vxScriptLinkedStatement::FRAME_C, out.frameOperands);
    }
    numLinked = numStatements;
}

// Takes zeroed global bytes that belong to no definition. They stay reserved until Restart or
// FreeData lowers globalsUsed beneath them.
unsigned char* vxScriptProgram::ReserveMem(int size) {
    unsigned char* bytes = &globals[globalsUsed];
    globalsUsed += size;
    if (globalsUsed > MAX_GLOBALS) {
        vxThrowCompileError("Exceeded global memory size (%zd bytes)", static_cast<size_t>(MAX_GLOBALS));
    }
    memset(bytes, 0, size);
    return bytes;
}

// ---- lookups ----

const vxScriptFunction* vxScriptProgram::FindFunction(const char* name) const {
    // For "a::b::f" the search finds a, then b inside it, then f inside b. The walk ends at the
    // first part that is not a namespace, such as an object type, and whatever follows is looked
    // up there as one name.
    const vxScriptVarDef* scope = &defNamespace;
    const char* rest = name;
    for (;;) {
        const char* sep = strstr(rest, "::");
        if (!sep) {
            break;
        }
        vxStr part;
        for (const char* c = rest; c < sep; c++) {
            part.Append(*c);
        }
        const vxScriptVarDef* def = GetDef(nullptr, part.c_str(), scope);
        if (!def) {
            return nullptr;
        }
        rest = sep + 2;
        scope = def;
        if (def->Kind() != KIND_NAMESPACE) {
            break;
        }
    }
    const vxScriptVarDef* def = GetDef(nullptr, rest, scope);
    // Events are refused here: only a function with script code is returned.
    if (def && def->Kind() == KIND_FUNCTION && def->value.functionPtr && !def->value.functionPtr->eventDef) {
        return def->value.functionPtr;
    }
    return nullptr;
}

const vxScriptFunction* vxScriptProgram::FindFunction(const char* name, const vxTypeDef* type) const {
    const vxScriptVarDef* scope = type->def;
    while (scope && scope != &defObject) {
        const vxScriptVarDef* def = GetDef(nullptr, name, scope);
        if (def) {
            // The nearest class that has the name decides. If it is not a function there, the
            // result is null and the base classes are not searched; an event may be returned.
            return def->Kind() == KIND_FUNCTION ? def->value.functionPtr : nullptr;
        }
        const vxTypeDef* super = scope->type->SuperClass();
        scope = super ? super->def : nullptr;
    }
    return nullptr;
}

void vxScriptProgram::SetEntity(const char* name, const vxEntity* ent) {
    vxStr defName = "$";
    defName += name;
    vxScriptVarDef* def = GetDef(&typeEntity, defName.c_str(), &defNamespace);
    // Does nothing when no script refers to the entity. A stack definition holds an offset instead
    // of an address, so it must not be written through.
    if (def && def->state != vxScriptVarDef::DEF_STACK) {
        *def->value.intPtr = vxInterpreter::ReferenceTo(ent);
    }
}

// Overwrites the shared return slot, so an earlier return value is lost once another is stored.
void vxScriptProgram::ReturnVector(const float v[3]) { memcpy(returnDef->value.floatPtr, v, 3 * sizeof(float)); }

void vxScriptProgram::ReturnEntity(const vxEntity* ent) { *returnDef->value.intPtr = vxInterpreter::ReferenceTo(ent); }
