// The script records' operations and the built-in types and definitions.
#include "game/script/ScriptTypes.h"

#include <cstdarg>
#include <cstring>

#include "core/lib/Heap.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/script/ScriptProgram.h"

// Describes script types as nodes joined by one link pointer and two parallel lists, and builds
// named definitions, functions and live object instances on top of them. Adding fields to an
// object type grows its size, and an instance later uses that size to allocate, clear, save and
// restore one flat block of bytes. Field lookup walks the same type chain to turn a name into an
// address in that block. Definitions hang on per-name linked lists and unlink themselves when
// destroyed. Misuse of a type by kind throws a compile error, while a bad type name given to an
// instance gives a warning and false.
vxTypeDef typeVoid(KIND_VOID, &defVoid, "void", 0, nullptr);
vxTypeDef typeScriptEvent(KIND_SCRIPTEVENT, &defScriptEvent, "scriptevent", 4, nullptr);
vxTypeDef typeNamespace(KIND_NAMESPACE, &defNamespace, "namespace", 4, nullptr);
vxTypeDef typeString(KIND_STRING, &defString, "string", MAX_STRING_LEN, nullptr);
vxTypeDef typeFloat(KIND_FLOAT, &defFloat, "float", 4, nullptr);
vxTypeDef typeVector(KIND_VECTOR, &defVector, "vector", 12, nullptr);
vxTypeDef typeEntity(KIND_ENTITY, &defEntity, "entity", 4, nullptr);
vxTypeDef typeField(KIND_FIELD, &defField, "field", 4, nullptr);
// The link of a function type is its return type, so this one returns void until SetReturnType
// changes it.
vxTypeDef typeFunction(KIND_FUNCTION, &defFunction, "function", 4, &typeVoid);
vxTypeDef typeVirtualFunction(KIND_VIRTUALFUNCTION, &defVirtualFunction, "virtual function", 4, nullptr);
vxTypeDef typePointer(KIND_POINTER, &defPointer, "pointer", 4, nullptr);
vxTypeDef typeObject(KIND_OBJECT, &defObject, "object", 4, nullptr);
vxTypeDef typeJump(KIND_JUMP, &defJump, "<jump>", 4, nullptr);
vxTypeDef typeArgSize(KIND_ARGSIZE, &defArgSize, "<argsize>", 4, nullptr);
vxTypeDef typeBoolean(KIND_BOOLEAN, &defBoolean, "boolean", 4, nullptr);

// Types and definitions point at each other. Objects in one file are constructed from top to
// bottom, so the type constructors above receive addresses of definitions not yet constructed;
// they may store them but must not read through them.
vxScriptVarDef defVoid(&typeVoid);
vxScriptVarDef defScriptEvent(&typeScriptEvent);
vxScriptVarDef defNamespace(&typeNamespace);
vxScriptVarDef defString(&typeString);
vxScriptVarDef defFloat(&typeFloat);
vxScriptVarDef defVector(&typeVector);
vxScriptVarDef defEntity(&typeEntity);
vxScriptVarDef defField(&typeField);
vxScriptVarDef defFunction(&typeFunction);
vxScriptVarDef defVirtualFunction(&typeVirtualFunction);
vxScriptVarDef defPointer(&typePointer);
vxScriptVarDef defObject(&typeObject);
vxScriptVarDef defJump(&typeJump);
vxScriptVarDef defArgSize(&typeArgSize);
vxScriptVarDef defBoolean(&typeBoolean);

void vxThrowCompileError(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    // Must come before the throw, since nothing after the throw runs.
    va_end(args);
    throw vxCompileError(text);
}

// ---- vxTypeDef ----

vxTypeDef::vxTypeDef(int k, vxScriptVarDef* d, const char* n, int s, vxTypeDef* linked)
    : kind(k), name(n), size(s), linkedType(linked), def(d) {
    paramTypes.SetGranularity(1);
    paramNames.SetGranularity(1);
    functions.SetGranularity(1);
}

// The lists hold pointers, so the copy shares parameter types and functions with the source. It
// also keeps the source's def, and that def's own type pointer is not redirected to the copy.
vxTypeDef::vxTypeDef(const vxTypeDef& other)
    : kind(other.kind),
      name(other.name),
      size(other.size),
      linkedType(other.linkedType),
      paramTypes(other.paramTypes),
      paramNames(other.paramNames),
      functions(other.functions),
      def(other.def) {}

vxTypeDef& vxTypeDef::operator=(const vxTypeDef& other) {
    kind = other.kind;
    def = other.def;
    name = other.name;
    size = other.size;
    linkedType = other.linkedType;
    paramTypes = other.paramTypes;
    paramNames = other.paramNames;
    functions = other.functions;
    return *this;
}

// Heap bytes of a text: none while it fits the inline buffer.
static int HeapBytes(const vxStr& text) { return text.Allocated() > vxStr::BASE_BUFFER_SIZE ? text.Allocated() : 0; }

// Counts what the type holds on the heap, not the object itself. Lists count by allocated capacity
// rather than by entries in use, and the functions pointed to are left out.
int vxTypeDef::MemoryUsed() const {
    int bytes = HeapBytes(name);
    bytes += paramTypes.NumAllocated() * static_cast<int>(sizeof(vxTypeDef*));
    bytes += functions.NumAllocated() * static_cast<int>(sizeof(vxScriptFunction*));
    bytes += paramNames.NumAllocated() * static_cast<int>(sizeof(vxStr));
    for (int i = 0; i < paramNames.Num(); i++) {
        bytes += HeapBytes(paramNames[i]);
    }
    return bytes;
}

// linkedType changes meaning with the kind: superclass for an object, return type for a function,
// value type for a field, target type for a pointer. The kind checks in these accessors keep one
// meaning from being read as another. The result is null for typeObject, the root.
vxTypeDef* vxTypeDef::SuperClass() const {
    if (kind != KIND_OBJECT) {
        throw vxCompileError("vxTypeDef::SuperClass : tried to get superclass of a non-object type");
    }
    return linkedType;
}

vxTypeDef* vxTypeDef::ReturnType() const {
    if (kind != KIND_FUNCTION) {
        throw vxCompileError("vxTypeDef::ReturnType: tried to get return type on non-function type");
    }
    return linkedType;
}

void vxTypeDef::SetReturnType(vxTypeDef* type) {
    if (kind != KIND_FUNCTION) {
        throw vxCompileError("vxTypeDef::SetReturnType: tried to set return type on non-function type");
    }
    linkedType = type;
}

vxTypeDef* vxTypeDef::FieldType() const {
    if (kind != KIND_FIELD) {
        throw vxCompileError("vxTypeDef::FieldType: tried to get field type on non-field type");
    }
    return linkedType;
}

void vxTypeDef::SetFieldType(vxTypeDef* type) {
    if (kind != KIND_FIELD) {
        throw vxCompileError("vxTypeDef::SetFieldType: tried to set field type on non-field type");
    }
    linkedType = type;
}

vxTypeDef* vxTypeDef::PointerType() const {
    if (kind != KIND_POINTER) {
        throw vxCompileError("vxTypeDef::PointerType: tried to get pointer type on non-pointer");
    }
    return linkedType;
}

void vxTypeDef::SetPointerType(vxTypeDef* type) {
    if (kind != KIND_POINTER) {
        throw vxCompileError("vxTypeDef::SetPointerType: tried to set type on non-pointer");
    }
    linkedType = type;
}

// Types and names are appended together, so index i in one list always belongs to index i in the
// other.
void vxTypeDef::AddFunctionParm(vxTypeDef* type, const char* parmName) {
    if (kind != KIND_FUNCTION) {
        throw vxCompileError("vxTypeDef::AddFunctionParm : tried to add parameter on non-function type");
    }
    paramTypes.Append(type);
    paramNames.Append(parmName);
}

// Size of a variable of this type, as opposed to the object's own storage. An object whose fields
// add up to 40 bytes still takes only typeObject.size, 4 bytes, when held in a field.
int vxTypeDef::ValueSize() const {
    if (kind == KIND_OBJECT && Inherits(&typeObject)) {
        return typeObject.size;
    }
    return size;
}

// Fields are laid out in the order they are added: a vector added to an object of size 8 starts at
// offset 8 and brings the size to 20. Finish a class before deriving from it or creating
// instances, because subclass offsets and instance blocks both depend on this size.
void vxTypeDef::AddField(vxTypeDef* fieldType, const char* fieldName) {
    if (kind != KIND_OBJECT) {
        throw vxCompileError("vxTypeDef::AddField : tried to add field to non-object type");
    }
    paramTypes.Append(fieldType);
    paramNames.Append(fieldName);
    // fieldType must be of field kind with its value type already set; FieldType throws on another
    // kind, and its result is dereferenced here.
    size += fieldType->FieldType()->ValueSize();
}

// A type counts as inheriting from itself. Non-object types never inherit, not even from
// themselves.
bool vxTypeDef::Inherits(const vxTypeDef* base) const {
    if (kind != KIND_OBJECT) {
        return false;
    }
    for (const vxTypeDef* t = this; t; t = t->linkedType) {
        if (t == base) {
            return true;
        }
    }
    return false;
}

// Structural equality: names and sizes are ignored, so two functions differing only in parameter
// names match. Linked and parameter types are compared by address, not recursively.
bool vxTypeDef::MatchesType(const vxTypeDef& other) const {
    if (this == &other) {
        return true;
    }
    if (kind != other.kind || linkedType != other.linkedType || paramTypes.Num() != other.paramTypes.Num()) {
        return false;
    }
    for (int i = 0; i < paramTypes.Num(); i++) {
        if (paramTypes[i] != other.paramTypes[i]) {
            return false;
        }
    }
    return true;
}

// Tells whether this function type can override the other. Direction matters: the first parameter,
// the object called on, may be a subclass of the other's, while the return type and remaining
// parameters must be identical.
bool vxTypeDef::MatchesVirtualFunction(const vxTypeDef& other) const {
    if (this == &other) {
        return true;
    }
    if (kind != other.kind || linkedType != other.linkedType || paramTypes.Num() != other.paramTypes.Num()) {
        return false;
    }
    if (paramTypes.Num() > 0 && !paramTypes[0]->Inherits(other.paramTypes[0])) {
        return false;
    }
    for (int i = 1; i < paramTypes.Num(); i++) {
        if (paramTypes[i] != other.paramTypes[i]) {
            return false;
        }
    }
    return true;
}

// The index is the function's virtual number; -1 means it isn't in the table.
int vxTypeDef::GetFunctionNumber(const vxScriptFunction* func) const {
    for (int i = 0; i < functions.Num(); i++) {
        if (functions[i] == func) {
            return i;
        }
    }
    return -1;
}

// An override takes the slot of the function it replaces, so its virtual number stays.
void vxTypeDef::AddFunction(const vxScriptFunction* func) {
    for (int i = 0; i < functions.Num(); i++) {
        const vxScriptFunction* entry = functions[i];
        if (strcmp(entry->def->Name(), func->def->Name()) != 0) {
            continue;
        }
        // Same name alone is not enough. With init in slot 0 and think in slot 1, a subclass think
        // with a matching signature replaces slot 1, but one with an extra parameter is appended
        // as slot 2.
        if (entry->type == func->type || func->type->MatchesVirtualFunction(*entry->type)) {
            functions[i] = func;
            return;
        }
    }
    functions.Append(func);
}

// ---- vxScriptVarDef ----

vxScriptVarDef::vxScriptVarDef(vxTypeDef* t)
    : index(0), scope(nullptr), useCount(0), state(DEF_UNSET), type(t), name(nullptr), next(nullptr) {
    value.intValue = 0;
}

// Unlinks from the name's list, which would otherwise keep a pointer to freed memory.
vxScriptVarDef::~vxScriptVarDef() {
    if (name) {
        name->RemoveDef(this);
    }
}

const char* vxScriptVarDef::Name() const { return name ? name->Name() : ""; }

int vxScriptVarDef::Kind() const { return type ? type->Kind() : KIND_VOID; }

// Builds the qualified name by recursing outward until a scope sits directly in defNamespace. A
// definition run inside scope tank, itself in defNamespace, gives "tank::run".
const char* vxScriptVarDef::GlobalName() const {
    if (scope == &defNamespace) {
        return Name();
    }
    return FormatTempString("%s::%s", scope ? scope->GlobalName() : "", Name());
}

// Counts the steps from otherScope outward to the scope holding this definition: 1 if it is
// otherScope itself, 2 if its parent, and so on. 0 means it isn't visible from there, so a smaller
// nonzero result is the nearer definition.
int vxScriptVarDef::DepthOfScope(const vxScriptVarDef* otherScope) const {
    int depth = 1;
    for (const vxScriptVarDef* s = otherScope; s; s = s->scope, depth++) {
        if (s == scope) {
            return depth;
        }
    }
    return 0;
}

// Stores the function pointer in the definition itself, so no storage has to be attached first.
void vxScriptVarDef::SetFunction(const vxScriptFunction* func) {
    state = DEF_CONSTANT;
    value.functionPtr = func;
}

// Strings, floats, vectors and the integer-like kinds are written through the pointer in value, so
// it must already point at storage for the variable. Functions, jumps, virtual functions and
// argument sizes are kept in value itself.
void vxScriptVarDef::SetValue(const vxScriptValue& v, bool constant) {
    state = constant ? DEF_CONSTANT : DEF_VARIABLE;
    switch (Kind()) {
        case KIND_STRING: vxStr::Copynz(value.stringPtr, v.stringPtr ? v.stringPtr : "", MAX_STRING_LEN); break;
        case KIND_FLOAT: *value.floatPtr = v.floatValue; break;
        case KIND_VECTOR: memcpy(value.floatPtr, v.vector, sizeof(v.vector)); break;
        case KIND_ENTITY:
        case KIND_FIELD:
        case KIND_POINTER:
        case KIND_OBJECT:
        case KIND_BOOLEAN: *value.intPtr = v.intValue; break;
        case KIND_FUNCTION: value.functionPtr = v.functionPtr; break;
        case KIND_VIRTUALFUNCTION:
        case KIND_JUMP:
        case KIND_ARGSIZE: value.intValue = v.intValue; break;
        default: vxThrowCompileError("weird type on '%s'", Name());
    }
}

// Does not check the kind: the definition must be a string whose stringPtr already points at
// MAX_STRING_LEN bytes.
void vxScriptVarDef::SetString(const char* text, bool constant) {
    state = constant ? DEF_CONSTANT : DEF_VARIABLE;
    vxStr::Copynz(value.stringPtr, text, MAX_STRING_LEN);
}

// ---- vxScriptVarDefName ----

static bool InNamespace(const vxScriptVarDef* def) { return def->scope && def->scope->Kind() == KIND_NAMESPACE; }

// Set the definition's scope before calling this, because the namespace count is taken from it
// here. New entries go to the head, so the latest definition is met first.
void vxScriptVarDefName::AddDef(vxScriptVarDef* def) {
    namespaceDefs += InNamespace(def);
    def->name = this;
    def->next = defs;
    defs = def;
}

void vxScriptVarDefName::RemoveDef(vxScriptVarDef* def) {
    // Walking the links rather than the nodes lets the head be removed like any other entry.
    for (vxScriptVarDef** link = &defs; *link; link = &(*link)->next) {
        if (*link == def) {
            *link = def->next;
            // Tests the scope again, so it must not have changed since AddDef or the count drifts.
            namespaceDefs -= InNamespace(def);
            break;
        }
    }
    def->name = nullptr;
    def->next = nullptr;
}

// ---- vxScriptFunction ----

void vxScriptFunction::Clear() {
    // The pointers are dropped, not deleted; what they refer to belongs elsewhere.
    eventDef = nullptr;
    def = nullptr;
    type = nullptr;
    firstStatement = 0;
    numStatements = 0;
    paramTotal = 0;
    stackUsed = 0;
    fileIndex = 0;
    name.Clear();
    paramSizes.Clear();
}

// ---- vxScriptObject ----

vxScriptObject::vxScriptObject() : type(&typeObject), data(nullptr) {}

vxScriptObject::~vxScriptObject() { Free(); }

// Returns to the empty state, typeObject with no data, so calling it again changes nothing.
void vxScriptObject::Free() {
    if (data) {
        Mem_Free(data);
    }
    data = nullptr;
    type = &typeObject;
}

bool vxScriptObject::HasObject() const { return type != &typeObject; }

const char* vxScriptObject::GetTypeName() const { return type->Name(); }

// Zeroes the fields but keeps the type and its block.
void vxScriptObject::ClearObject() {
    if (type != &typeObject && data) {
        memset(data, 0, type->Size());
    }
}

// Asking for the current type again reuses the block and just resets the fields to zero.
bool vxScriptObject::SetType(const char* typeName) {
    vxTypeDef* newType = gameLocal->program->FindType(typeName);
    if (newType != type) {
        // The old object is released before the new type is checked, so a failed call leaves this
        // one empty rather than unchanged.
        Free();
        if (!newType) {
            gameLocal->PrintWarning("vxScriptObject::SetType: Unknown type '%s'", typeName);
            return false;
        }
        if (!newType->Inherits(&typeObject)) {
            gameLocal->PrintWarning(
                "vxScriptObject::SetType: Can't create object of type '%s'.  Must be an object type.", newType->Name());
            return false;
        }
        type = newType;
        // At least one byte is requested, so a type without fields still gets a block of its own.
        data = static_cast<unsigned char*>(Mem_Alloc(type->Size() > 0 ? type->Size() : 1));
    }
    ClearObject();
    return true;
}

// Returns the address of a field inside the block, or null if the name is unknown or its kind
// differs. The search starts at the most derived class, so its field hides an inherited one of the
// same name, even when the kind then fails to match.
unsigned char* vxScriptObject::GetVariable(const char* name, int kind) const {
    if (type == &typeObject) {
        return nullptr;
    }
    for (const vxTypeDef* t = type; t && t != &typeObject; t = t->SuperClass()) {
        const vxTypeDef* super = t->SuperClass();
        // A class's own fields follow those of its superclass. With a superclass of 12 bytes, a
        // float and then a vector lie at offsets 12 and 16. Directly under typeObject they start
        // at 0, as its 4 bytes are a handle size, not fields.
        int offset = (super && super != &typeObject) ? super->Size() : 0;
        for (int i = 0; i < t->NumParameters(); i++) {
            const vxTypeDef* valueType = t->GetParmType(i)->FieldType();
            if (strcmp(t->GetParmName(i), name) == 0) {
                if (valueType->Kind() != kind) {
                    return nullptr;
                }
                return data + offset;
            }
            offset += valueType->ValueSize();
        }
    }
    return nullptr;
}

const vxScriptFunction* vxScriptObject::GetFunction(const char* name) const {
    if (type == &typeObject) {
        return nullptr;
    }
    return gameLocal->program->FindFunction(name, type);
}

// Writes type name, size, then raw bytes; Restore must read them in the same order. An empty name
// marks an empty object and nothing follows it.
void vxScriptObject::Save(vxSaveGame* savefile) const {
    if (type == &typeObject && !data) {
        savefile->WriteString("");
        return;
    }
    savefile->WriteString(type->Name());
    savefile->WriteInt(type->Size());
    savefile->Write(data, type->Size());
}

void vxScriptObject::Restore(vxRestoreGame* savefile) {
    vxStr typeName;
    savefile->ReadString(typeName);
    if (!typeName.Length()) {
        return;
    }
    // Allocates and zeroes the block that the read below fills.
    if (!SetType(typeName.c_str())) {
        savefile->Error("vxScriptObject::Restore: failed to restore object of type '%s'.", typeName.c_str());
    }
    int size = 0;
    savefile->ReadInt(size);
    // Catches a class whose total field size has changed since the save, before the raw bytes are
    // copied in.
    if (size != type->Size()) {
        savefile->Error("vxScriptObject::Restore: size of object '%s' doesn't match size in save game.",
                        typeName.c_str());
    }
    savefile->Read(data, size);
}
