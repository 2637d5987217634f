// The game-state tools: the class listing, the state dump and its member walk over the type
// tables, and the map-save-load test.
#include "game/TypeInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "core/text/Lexer.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"
#include "renderer/Model.h"
#include "ui/UserInterface.h"

namespace {

// Reads live game objects as raw memory, guided by tables that give each class's members with
// name, type text and byte offset. WalkClass goes through the members, and WalkVariable turns a
// type text into a printed value or calls the walkers again for nested types. Values go to Report,
// which hands them to the current action; WriteGameState installs the one that writes to outFile.
// Tables, action, file and escape buffers are shared by all calls, so walks must not overlap on
// several threads. With the shipped tables a dump holds only entity headings.
const vxTypeVariableRecord noVariables[] = {{nullptr, nullptr, 0, 0}};
// The shipped tables: their terminators alone.
const vxTypeClassRecord shippedClassTable[] = {{nullptr, nullptr, 0, noVariables}};
// The table loops stop at a null name, not at a count. A table given to SetTypeTables must
// therefore end in such a record, and so must each variables and values array inside it.
const vxTypeEnumRecord shippedEnumTable[] = {{nullptr, nullptr}};

// Neither pointer is ever null, since SetTypeTables puts the shipped table in place of a null
// argument. The look-ups rely on this and do not check.
const vxTypeClassRecord* classTypeTable = shippedClassTable;
const vxTypeEnumRecord* enumTypeTable = shippedEnumTable;

// All four bytes are equal, so the comparison does not depend on byte order.
const uint32_t UNINITIALIZED_PATTERN = 0xcdcdcdcd;
const int ESCAPE_BUFFER_SIZE = 16384;
// The limit leaves room for one escape pair and the terminator. The last pass can start at 16381
// and write two characters, which puts the terminator at 16383, the final byte of the buffer.
const int MAX_ESCAPED = 16382;

vxGameStateTool::variableAction_t variableAction = nullptr;
// Set only while WriteGameState runs. A null file makes WriteStateVariable skip the writing but
// not its warnings.
vxFile* outFile = nullptr;
char escapeBuffers[4][ESCAPE_BUFFER_SIZE];
int nextEscapeBuffer = 0;

void Report(const char* varName, const char* varType, const char* scope, const char* prefix, const char* postfix,
            const char* value, const void* varPtr, int varSize) {
    if (variableAction) {
        variableAction(varName, varType, scope, prefix, postfix, value, varPtr, varSize);
    }
}

// Copies the bytes instead of casting the pointer, so the address needs no alignment. Four bytes
// must be readable there.
uint32_t FirstWord(const void* p) {
    uint32_t word;
    memcpy(&word, p, sizeof(word));
    return word;
}

// The same bytewise copy for other types, so T must be a type that can be copied that way.
template <class T>
T Read(const void* p) {
    T value;
    memcpy(&value, p, sizeof(value));
    return value;
}

// A float as the core string conversion writes it: "%f" without trailing zeros or point.
vxStr FloatText(float f) { return vxStr(f); }

// The type text as tokens without the qualifiers, joined by single blanks.
vxStr NormaliseType(const char* varType) {
    vxLexer src(varType, static_cast<int>(strlen(varType)), "type",
                LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_ALLOW_PATH_NAMES);
    vxStr result;
    vxToken token;
    // Later steps depend on this form. "const vxList<int>" becomes "vxList < int >" and "const
    // vxEntity*" becomes "vxEntity *", so the first blank ends the type's name and the last
    // character tells an array or a pointer from the rest.
    while (src.ReadToken(&token)) {
        if (token == "const" || token == "mutable" || token == "class" || token == "struct" || token == "union") {
            continue;
        }
        // Qualified names stay one word.
        const bool scopeJoin =
            token == "::" || (result.Length() >= 2 && strcmp(result.c_str() + result.Length() - 2, "::") == 0);
        // The first half of scopeJoin drops the blank before "::", the second half the one after
        // it: the tokens a, "::" and b give "a::b".
        if (result.Length() && !scopeJoin) {
            result += " ";
        }
        result += token.c_str();
    }
    return result;
}

// The text between the outer "<" and ">" of a template type, blanks trimmed.
vxStr TemplateArgument(const vxStr& type) {
    // The first "<" is paired with a ">" that must be the last character, so nested templates stay
    // whole. In "vxList < int >" open is 7 and close is 13; the five characters between them are "
    // int ", trimmed to "int". A type without such a pair gives an empty text.
    const int open = type.Find('<');
    const int close = type.Length() > 0 && type[type.Length() - 1] == '>' ? type.Length() - 1 : -1;
    if (open < 0 || close <= open) {
        return "";
    }
    vxStr arg = type.Mid(open + 1, close - open - 1);
    arg.StripLeading(' ');
    arg.StripTrailing(' ');
    return arg;
}

// The type's first name with its "::" qualifications.
vxStr FirstTypeName(const vxStr& type) {
    int end = 0;
    while (end < type.Length() && type[end] != ' ' && type[end] != '<') {
        end++;
    }
    return type.Mid(0, end);
}

// Tries the name as nested in the scope first, so a nested type wins over a global one of the same
// name. For scope A and type B the look-ups are "A::B", then "B".
const vxTypeClassRecord* ScopedClass(const char* scope, const char* typeName) {
    vxStr scoped = scope;
    scoped += "::";
    scoped += typeName;
    const vxTypeClassRecord* cls = vxGameStateTool::LookUpClass(scoped.c_str());
    return cls ? cls : vxGameStateTool::LookUpClass(typeName);
}

// The same order for enums: the scoped name first, then the plain one.
const vxTypeEnumRecord* ScopedEnum(const char* scope, const char* typeName) {
    vxStr scoped = scope;
    scoped += "::";
    scoped += typeName;
    const vxTypeEnumRecord* e = vxGameStateTool::LookUpEnum(scoped.c_str());
    return e ? e : vxGameStateTool::LookUpEnum(typeName);
}

int WalkList(const void* varPtr, const char* varName, const char* elementType, const char* scope, const char* prefix,
             int pointerDepth, bool staticList) {
    // Every vxList has the same layout whatever its element type.
    const vxList<char>* list = static_cast<const vxList<char>*>(varPtr);
    char value[32];
    vxStr::snPrintf(value, sizeof(value), "%d", list->Num());
    Report(varName, elementType, scope, prefix, ".num", value, varPtr, 4);
    if (!staticList) {
        vxStr::snPrintf(value, sizeof(value), "%d", list->GetGranularity());
        Report(varName, elementType, scope, prefix, ".granularity", value, varPtr, 4);
    }
    // The address of the first element is taken only when there is one, since an empty list has no
    // element 0 to index.
    const char* element = list->Num() > 0 ? &(*list)[0] : nullptr;
    for (int i = 0; i < list->Num(); i++) {
        char name[1024];
        vxStr::snPrintf(name, sizeof(name), "%s[%d]", varName, i);
        const int used = vxGameStateTool::WalkVariable(element, name, elementType, scope, prefix, pointerDepth);
        // An element of unknown type returns -1, and without its size the next element cannot be
        // found. A size of 0 would only visit the same address again.
        if (used <= 0) {
            break;
        }
        element += used;
    }
    return static_cast<int>(sizeof(vxList<char>));
}

// Returns the size of the pointer itself whatever it finds, because that is what the caller has to
// step over. It never returns -1, so an array of pointers to an unlisted type is still walked to
// its end.
int WalkPointer(const void* varPtr, const char* varName, const vxStr& pointedType, const char* scope,
                const char* prefix, int pointerDepth) {
    const void* target = Read<const void*>(varPtr);
    // The fill pattern in the pointer's first word, whatever the pointer's size.
    if (FirstWord(varPtr) == UNINITIALIZED_PATTERN) {
        gameLocal->PrintWarning("%s%s::%s%s references uninitialized memory", prefix, scope, varName, "");
        return sizeof(void*);
    }
    if (!target) {
        Report(varName, pointedType.c_str(), scope, prefix, "", "<NULL>", varPtr, 0);
        return sizeof(void*);
    }
    // One level of a pointer to a pointer is followed here. For "vxClipModel * *" the pointed type
    // is "vxClipModel *", so the call goes on with "vxClipModel" at depth 1, where the object is
    // no longer opened but reported as not listed.
    if (pointedType.Length() && pointedType[pointedType.Length() - 1] == '*') {
        vxStr inner = pointedType.Mid(0, pointedType.Length() - 1);
        inner.StripTrailing(' ');
        WalkPointer(target, varName, inner, scope, prefix, pointerDepth + 1);
        return sizeof(void*);
    }
    char value[1024];
    const vxStr name = FirstTypeName(pointedType);
    if (name == "vxAnim") {
        vxStr::snPrintf(value, sizeof(value), "%s", static_cast<const vxModelAnim*>(target)->Name());
    } else if (name == "vxPhysics") {
        vxStr::snPrintf(value, sizeof(value), "%s", static_cast<const vxPhysics*>(target)->ClassName());
    } else if (name == "vxUserInterface") {
        vxStr::snPrintf(value, sizeof(value), "%s", static_cast<const vxUserInterface*>(target)->Name());
    } else if (name == "vxRenderModel") {
        vxStr::snPrintf(value, sizeof(value), "%s", static_cast<const vxRenderModel*>(target)->Name());
    } else if (name == "vxEntity" || vxGameStateTool::DerivesFrom(name.c_str(), "vxEntity")) {
        // An entity is shown by number and name and its members are not walked. Entities that
        // point at each other therefore cannot send the walk round in circles.
        const vxEntity* ent = static_cast<const vxEntity*>(target);
        vxStr::snPrintf(value, sizeof(value), "entity %d: '%s'", ent->entityNumber, ent->Name());
    } else if (name == "vxDecl" || vxGameStateTool::DerivesFrom(name.c_str(), "vxDecl")) {
        vxStr::snPrintf(value, sizeof(value), "%s", static_cast<const vxDecl*>(target)->GetName());
    } else if (pointerDepth == 0 && (name == "vxAFBody" || name == "vxAFTree" || name == "vxClipModel" ||
                                     vxGameStateTool::DerivesFrom(name.c_str(), "vxAFConstraint"))) {
        // The members are walked with the declared type, not the object's actual class. With an
        // empty prefix, a vxClipModel pointer p in class A gives the prefix "A::p->", so its
        // member m is reported as "A::p->vxClipModel::m".
        char innerPrefix[1024];
        vxStr::snPrintf(innerPrefix, sizeof(innerPrefix), "%s%s::%s->", prefix, scope, varName);
        vxGameStateTool::WalkClass(target, "", name.c_str(), name.c_str(), innerPrefix, 1);
        return sizeof(void*);
    } else {
        // Also every pointer inside a pointed object: the walk goes one level deep only.
        vxStr::snPrintf(value, sizeof(value), "<pointer type '%s' not listed>", pointedType.c_str());
    }
    Report(varName, pointedType.c_str(), scope, prefix, "", value, varPtr, sizeof(void*));
    return sizeof(void*);
}

// The order is that of the bits in the flag word, from bit 31 for the first name down to bit 20
// for the last. WalkVariable's loop count of 12 must match the number of names.
const char* const entityFlagNames[] = {".notarget",       ".noknockback",  ".takedamage",         ".hidden",
                                       ".bindOrientated", ".solidForTeam", ".forcePhysicsUpdate", ".selected",
                                       ".neverDormant",   ".isDormant",    ".hasAwakened",        ".networkSync"};

// The values of the fixed-size types; false for a type this table does not know.
bool ValueText(const void* p, const vxStr& type, const vxStr& name, vxStr& value, int& size) {
    char text[64];
    // Here the first name gives only the sign, so the width is searched for in the whole type
    // text. "unsigned char" reads one byte, while a bare "unsigned" or "unsigned int" falls
    // through to four.
    if (name == "signed" || name == "unsigned") {
        const bool isSigned = name == "signed";
        if (type.Find("char") >= 0) {
            vxStr::snPrintf(text, sizeof(text), "%d", isSigned ? Read<signed char>(p) : Read<unsigned char>(p));
            size = 1;
        } else if (type.Find("short") >= 0) {
            vxStr::snPrintf(text, sizeof(text), "%d", isSigned ? Read<int16_t>(p) : Read<uint16_t>(p));
            size = 2;
        } else if (type.Find("long") >= 0) {
            if (isSigned) {
                vxStr::snPrintf(text, sizeof(text), "%ld", Read<long>(p));
            } else {
                vxStr::snPrintf(text, sizeof(text), "%lu", Read<unsigned long>(p));
            }
            // The size of long differs between platforms, so it is not written as a number.
            size = sizeof(long);
        } else {
            if (isSigned) {
                vxStr::snPrintf(text, sizeof(text), "%d", Read<int32_t>(p));
            } else {
                vxStr::snPrintf(text, sizeof(text), "%u", Read<uint32_t>(p));
            }
            size = 4;
        }
    } else if (name == "byte" || name == "bool" || name == "char") {
        // Plain char is read as unsigned too, so the byte 0xff prints as 255 even where char is
        // signed.
        vxStr::snPrintf(text, sizeof(text), "%d", Read<uint8_t>(p));
        size = 1;
    } else if (name == "short" || name == "word") {
        vxStr::snPrintf(text, sizeof(text), "%d", name == "short" ? Read<int16_t>(p) : Read<uint16_t>(p));
        size = 2;
    } else if (name == "int" || name == "dword" || name == "rhandle_t" || name == "cmHandle_t") {
        vxStr::snPrintf(text, sizeof(text), "%d", Read<int32_t>(p));
        size = 4;
    } else if (name == "long") {
        vxStr::snPrintf(text, sizeof(text), "%ld", Read<long>(p));
        size = sizeof(long);
    } else if (name == "float") {
        value = FloatText(Read<float>(p));
        size = 4;
        return true;
    } else if (name == "double") {
        // The double is narrowed to float for the shared conversion, so differences beyond float
        // precision do not show in the text.
        value = FloatText(static_cast<float>(Read<double>(p)));
        size = 8;
        return true;
    } else if (name == "vxVec2") {
        value = static_cast<const vxVec2*>(p)->ToString(8), size = sizeof(vxVec2);
        return true;
    } else if (name == "vxVec3") {
        value = static_cast<const vxVec3*>(p)->ToString(8), size = sizeof(vxVec3);
        return true;
    } else if (name == "vxVec4") {
        value = static_cast<const vxVec4*>(p)->ToString(8), size = sizeof(vxVec4);
        return true;
    } else if (name == "vxVec5") {
        value = static_cast<const vxVec5*>(p)->ToString(8), size = sizeof(vxVec5);
        return true;
    } else if (name == "vxVec6") {
        value = static_cast<const vxVec6*>(p)->ToString(8), size = sizeof(vxVec6);
        return true;
    } else if (name == "vxMat2") {
        value = static_cast<const vxMat2*>(p)->ToString(8), size = sizeof(vxMat2);
        return true;
    } else if (name == "vxMat3") {
        value = static_cast<const vxMat3*>(p)->ToString(8), size = sizeof(vxMat3);
        return true;
    } else if (name == "vxMat4") {
        value = static_cast<const vxMat4*>(p)->ToString(8), size = sizeof(vxMat4);
        return true;
    } else if (name == "vxMat5") {
        value = static_cast<const vxMat5*>(p)->ToString(8), size = sizeof(vxMat5);
        return true;
    } else if (name == "vxMat6") {
        value = static_cast<const vxMat6*>(p)->ToString(8), size = sizeof(vxMat6);
        return true;
    } else if (name == "vxAngles") {
        value = static_cast<const vxAngles*>(p)->ToString(8), size = sizeof(vxAngles);
        return true;
    } else if (name == "vxQuat") {
        value = static_cast<const vxQuat*>(p)->ToString(8), size = sizeof(vxQuat);
        return true;
    } else if (name == "vxBounds") {
        const vxBounds* b = static_cast<const vxBounds*>(p);
        size = sizeof(vxBounds);
        // A cleared box encloses nothing, so a marker is printed instead of its corners.
        if (b->IsCleared()) {
            value = "<cleared>";
        } else {
            value = "(";
            value += (*b)[0].ToString(8);
            value += ")-(";
            value += (*b)[1].ToString(8);
            value += ")";
        }
        return true;
    } else if (name == "vxStr") {
        value = vxGameStateTool::EscapeText(static_cast<const vxStr*>(p)->c_str());
        size = sizeof(vxStr);
        return true;
    } else {
        // Value and size are still untouched here, and the caller goes on to the containers, the
        // class table and the enum table.
        return false;
    }
    value = text;
    return true;
}

}  // namespace

// Only the pointers are kept, so the tables must stay alive as long as they are set. Null for
// either one brings back the shipped table.
void vxGameStateTool::SetTypeTables(const vxTypeClassRecord* classes, const vxTypeEnumRecord* enums) {
    classTypeTable = classes ? classes : shippedClassTable;
    enumTypeTable = enums ? enums : shippedEnumTable;
}

void vxGameStateTool::SetVariableAction(variableAction_t action) { variableAction = action; }

// The comparison is exact, including case, and the first record wins if a name occurs twice.
const vxTypeClassRecord* vxGameStateTool::LookUpClass(const char* typeName) {
    for (int i = 0; classTypeTable[i].typeName; i++) {
        if (strcmp(classTypeTable[i].typeName, typeName) == 0) {
            return &classTypeTable[i];
        }
    }
    return nullptr;
}

const vxTypeEnumRecord* vxGameStateTool::LookUpEnum(const char* typeName) {
    for (int i = 0; enumTypeTable[i].typeName; i++) {
        if (strcmp(enumTypeTable[i].typeName, typeName) == 0) {
            return &enumTypeTable[i];
        }
    }
    return nullptr;
}

// A name counts as derived from itself, even if the table does not hold it. Otherwise the super
// types are followed one by one: with C under B under A, asking whether C derives from A takes two
// steps. A class missing on the way prints a warning and gives false, but an empty table gives
// false without one.
bool vxGameStateTool::DerivesFrom(const char* typeName, const char* superType) {
    if (!typeName || !typeName[0]) {
        return false;
    }
    if (strcmp(typeName, superType) == 0) {
        return true;
    }
    // Bounded by the table's length, so a table with a cycle cannot hang the walk.
    const char* current = typeName;
    for (int steps = 0; classTypeTable[steps].typeName; steps++) {
        const vxTypeClassRecord* cls = LookUpClass(current);
        if (!cls) {
            gameLocal->PrintWarning("super class %s not found", current);
            return false;
        }
        if (!cls->superType || !cls->superType[0]) {
            return false;
        }
        if (strcmp(cls->superType, superType) == 0) {
            return true;
        }
        current = cls->superType;
    }
    return false;
}

// Returns one of four buffers in turn, so a result lasts until the fourth call after it and the
// caller must copy what it keeps. Two results can be used side by side. Null stays null, and text
// beyond the buffer's limit is cut without notice.
const char* vxGameStateTool::EscapeText(const char* text) {
    if (!text) {
        return nullptr;
    }
    char* buffer = escapeBuffers[nextEscapeBuffer];
    nextEscapeBuffer = (nextEscapeBuffer + 1) & 3;
    int out = 0;
    for (const char* c = text; *c && out < MAX_ESCAPED; c++) {
        char escaped = 0;
        switch (*c) {
            case '\t': escaped = 't'; break;
            case '\n': escaped = 'n'; break;
            case '\v': escaped = 'v'; break;
            case '\r': escaped = 'r'; break;
            case '\\': escaped = '\\'; break;
            default: break;
        }
        if (escaped) {
            buffer[out++] = '\\';
            buffer[out++] = escaped;
        } else {
            buffer[out++] = *c;
        }
    }
    buffer[out] = '\0';
    return buffer;
}

// Brackets are counted but not copied, so the arguments come out flat. For the tokens < a < b > c
// > the depth goes 1, 2, 1, 0 and the text is "a b c". The closing bracket is consumed, so src
// stands just after it. Text already in arguments is kept and added to.
bool vxGameStateTool::ReadTemplateArguments(vxLexer& src, vxStr& arguments) {
    if (!src.ExpectTokenString("<")) {
        return false;
    }
    int depth = 1;
    vxToken token;
    while (depth > 0 && src.ReadToken(&token)) {
        if (token == "<") {
            depth++;
        } else if (token == ">") {
            depth--;
        } else {
            if (arguments.Length()) {
                arguments += " ";
            }
            arguments += token.c_str();
        }
    }
    return true;
}

// The scope is the class that declares the member, because WalkClass passes that name on. The
// entry for vxLight therefore also covers the member in objects of classes derived from it. Case
// is ignored in both names.
bool vxGameStateTool::IsRenderHandle(const char* varName, const char* scope) {
    static const char* const handles[][2] = {{"vxClipModel", "renderModelHandle"},
                                             {"vxFXLocalAction", "lightDefHandle"},
                                             {"vxFXLocalAction", "modelDefHandle"},
                                             {"vxEntity", "modelDefHandle"},
                                             {"vxLight", "lightDefHandle"},
                                             {"vxAFEntity_Gibbable", "skeletonModelDefHandle"},
                                             {"vxAFEntity_SteamPipe", "steamModelHandle"},
                                             {"vxItem", "shellHandle"},
                                             {"vxExplodingBarrel", "particleModelDefHandle"},
                                             {"vxExplodingBarrel", "lightDefHandle"},
                                             {"vxProjectile", "lightDefHandle"},
                                             {"vxBeamBallProjectile", "secondModelDefHandle"},
                                             {"vxSmokeParticles", "renderEntityHandle"},
                                             {"vxWeapon", "muzzleFlashHandle"},
                                             {"vxWeapon", "worldMuzzleFlashHandle"},
                                             {"vxWeapon", "guiLightHandle"},
                                             {"vxWeapon", "nozzleGlowHandle"}};
    for (const auto& h : handles) {
        if (vxStr::CompareNoCase(scope, h[0]) == 0 && vxStr::CompareNoCase(varName, h[1]) == 0) {
            return true;
        }
    }
    return false;
}

// Names members that the dump leaves out because a loaded game need not repeat their values. Whole
// parts are left out as well: everything declared by vxPhysics_AF, and whatever is nested below it
// in an entity's af member.
bool vxGameStateTool::MayDifferAfterLoad(const char* varName, const char* scope, const char* prefix) {
    static const char* const members[][2] = {
        {"vxAnimator", "forceUpdate"}, {"vxAnimator", "lastTransformTime"}, {"vxAnimator", "AFPoseTime"},
        {"vxAnimator", "frameBounds"}, {"vxClipModel", "touchCount"},       {"vxEntity", "numPVSAreas"},
        {"vxEntity", "renderView"},    {"vxBrittleFracture", "changed"},    {"renderEntity_t", "origin"},
        {"renderEntity_t", "axis"},    {"renderEntity_t", "bounds"}};
    for (const auto& m : members) {
        if (vxStr::CompareNoCase(scope, m[0]) == 0 && vxStr::CompareNoCase(varName, m[1]) == 0) {
            return true;
        }
    }
    if (vxStr::CompareNoCase(scope, "vxPhysics_AF") == 0) {
        return true;
    }
    // The 49 characters are the whole literal, so this tests how the prefix begins. Members of a
    // structure inside vxPhysics_AF have their own scope and would pass the test above, but their
    // prefix still starts with this path.
    return vxStr::CompareNoCaseN(prefix, "vxAFEntity_Base::af.vxAF::physicsObj.vxPhysics_AF", 49) == 0;
}

// Goes up to the super class first, so inherited members are reported before the class's own. The
// same address serves every level, so offsets in the tables count from the start of the object.
// Members get classType as their scope, the class that declares them, not the scope passed in. A
// class without a record ends the walk silently at that level.
void vxGameStateTool::WalkClass(const void* classPtr, const char* varName, const char* classType, const char* scope,
                                const char* prefix, int pointerDepth) {
    const vxTypeClassRecord* cls = LookUpClass(classType);
    if (!cls) {
        return;
    }
    if (cls->superType && cls->superType[0]) {
        WalkClass(classPtr, varName, cls->superType, scope, prefix, pointerDepth);
    }
    const char* base = static_cast<const char*>(classPtr);
    for (int i = 0; cls->variables[i].name; i++) {
        const vxTypeVariableRecord& var = cls->variables[i];
        WalkVariable(base + var.offset, var.name, var.type, classType, prefix, pointerDepth);
    }
}

// Returns the number of bytes the variable takes up, or -1 when the type text is empty, malformed
// or unknown. Array and list walks step by this result, so a wrong size would shift all elements
// after it.
int vxGameStateTool::WalkVariable(const void* varPtr, const char* varName, const char* varType, const char* scope,
                                  const char* prefix, int pointerDepth) {
    const vxStr type = NormaliseType(varType);
    if (type.Length() == 0) {
        return -1;
    }

    // Arrays: each element in turn, at the bytes after the ones the previous used.
    if (type[type.Length() - 1] == ']') {
        const int open = type.Last('[');
        if (open < 0) {
            return -1;
        }
        // Normalising leaves a blank after the bracket, which atoi skips. For "float [ 4 ]" the
        // count is 4 and the element type "float"; the elements are reported as name[0] to name[3]
        // and the total is 16. A size that is not written as digits gives 0 and no elements.
        const int count = atoi(type.c_str() + open + 1);
        vxStr elementType = type.Mid(0, open);
        elementType.StripTrailing(' ');
        const char* element = static_cast<const char*>(varPtr);
        int total = 0;
        for (int i = 0; i < count; i++) {
            char name[1024];
            vxStr::snPrintf(name, sizeof(name), "%s[%d]", varName, i);
            const int used = WalkVariable(element, name, elementType.c_str(), scope, prefix, pointerDepth);
            if (used == -1) {
                break;
            }
            element += used;
            total += used;
        }
        return total;
    }

    if (type[type.Length() - 1] == '*') {
        vxStr pointed = type.Mid(0, type.Length() - 1);
        pointed.StripTrailing(' ');
        return WalkPointer(varPtr, varName, pointed, scope, prefix, pointerDepth);
    }

    const vxStr name = FirstTypeName(type);
    vxStr value;
    int size = 0;
    // The fixed-size types come first, then the containers and special types, then the tables. A
    // table record with the name of an earlier case is therefore never reached from here.
    if (ValueText(varPtr, type, name, value, size)) {
        Report(varName, type.c_str(), scope, prefix, "", value.c_str(), varPtr, size);
    } else if (name == "vxList" || name == "vxStaticList") {
        return WalkList(varPtr, varName, TemplateArgument(type).c_str(), scope, prefix, pointerDepth,
                        name == "vxStaticList");
    } else if (name == "vxStrList") {
        const vxList<vxStr>* list = static_cast<const vxList<vxStr>*>(varPtr);
        // An empty list is still reported once, so the member does not vanish from the dump.
        if (list->Num() == 0) {
            Report(varName, type.c_str(), scope, prefix, "", "<empty>", varPtr, sizeof(*list));
        }
        for (int i = 0; i < list->Num(); i++) {
            char postfix[32];
            vxStr::snPrintf(postfix, sizeof(postfix), "[%d]", i);
            Report(varName, type.c_str(), scope, prefix, postfix, EscapeText((*list)[i].c_str()), varPtr,
                   sizeof(*list));
        }
        return sizeof(*list);
    } else if (name == "vxDict") {
        const vxDict* dict = static_cast<const vxDict*>(varPtr);
        if (dict->GetNumKeyVals() == 0) {
            Report(varName, type.c_str(), scope, prefix, "", "<empty>", varPtr, sizeof(*dict));
        }
        for (int i = 0; i < dict->GetNumKeyVals(); i++) {
            const vxKeyValue* kv = dict->GetKeyVal(i);
            char postfix[32];
            vxStr::snPrintf(postfix, sizeof(postfix), "[%d]", i);
            // Both escaped texts are copied into pair at once, so the shared buffers may be reused
            // by the next entry.
            vxStr pair = "'";
            pair += EscapeText(kv->GetKey().c_str());
            pair += "'  '";
            pair += EscapeText(kv->GetValue().c_str());
            pair += "'";
            Report(varName, type.c_str(), scope, prefix, postfix, pair.c_str(), varPtr, sizeof(*dict));
        }
        return sizeof(*dict);
    } else if (name == "vxEntityPtr") {
        const vxEntityPtr<vxEntity>* handle = static_cast<const vxEntityPtr<vxEntity>*>(varPtr);
        const vxEntity* ent = handle->GetEntity();
        char text[1024];
        if (ent) {
            vxStr::snPrintf(text, sizeof(text), "entity %d: '%s'", ent->entityNumber, ent->Name());
        } else {
            vxStr::snPrintf(text, sizeof(text), "<NULL>");
        }
        Report(varName, type.c_str(), scope, prefix, ".", text, varPtr, sizeof(*handle));
        return sizeof(*handle);
    } else if (name == "vxEntity::entityFlags_s") {
        const vxEntity::entityFlags_s* flags = static_cast<const vxEntity::entityFlags_s*>(varPtr);
        const uint32_t word = flags->ToWord();
        for (int i = 0; i < 12; i++) {
            // Name 0 belongs to bit 31, name 1 to bit 30, and so on: a word of 0x80000000 shows
            // ".notarget" as true and the other flags as false.
            const bool set = (word & (1u << (31 - i))) != 0;
            Report(varName, type.c_str(), scope, prefix, entityFlagNames[i], set ? "true" : "false", varPtr,
                   sizeof(*flags));
        }
        return sizeof(*flags);
    } else if (const vxTypeClassRecord* cls = ScopedClass(scope, name.c_str())) {
        char innerPrefix[1024];
        // The prefix grows by one step per nesting level. A member s of class A gives "A::s.", and
        // a member x of its type B is then reported as "A::s.B::x". The record's own name is
        // passed on because the look-up may have matched the qualified one.
        vxStr::snPrintf(innerPrefix, sizeof(innerPrefix), "%s%s::%s.", prefix, scope, varName);
        WalkClass(varPtr, varName, cls->typeName, cls->typeName, innerPrefix, pointerDepth);
        // The size comes from the table and not from adding up the members, so padding and
        // unlisted members are stepped over too.
        return cls->size;
    } else if (const vxTypeEnumRecord* e = ScopedEnum(scope, name.c_str())) {
        // The value is read as four bytes whatever the enum's real type. The first name with that
        // value is shown, and a value without a name, such as a combination of flags, is shown as
        // its number.
        const int stored = Read<int32_t>(varPtr);
        char text[64];
        vxStr::snPrintf(text, sizeof(text), "%d", stored);
        const char* shown = text;
        for (int i = 0; e->values[i].name; i++) {
            if (e->values[i].value == stored) {
                shown = e->values[i].name;
                break;
            }
        }
        Report(varName, type.c_str(), scope, prefix, "", shown, varPtr, 4);
        size = 4;
    } else {
        char text[1024];
        vxStr::snPrintf(text, sizeof(text), "<unknown type '%s'>", type.c_str());
        Report(varName, type.c_str(), scope, prefix, "", text, varPtr, 0);
        // The size is unknown, so -1 tells an array or list walk to stop instead of reading on at
        // a guessed address.
        return -1;
    }
    // Smaller types are left out because the test reads four bytes and would run into the next
    // member. Only the first word is tested, and a variable that really holds this value is warned
    // about as well. The containers, entity handles, flags and classes have returned before this
    // point.
    if (size >= 4 && FirstWord(varPtr) == UNINITIALIZED_PATTERN) {
        gameLocal->PrintWarning("%s%s::%s%s uses uninitialized memory", prefix, scope, varName, "");
    }
    return size;
}

// Has the signature of variableAction_t; type, address and size are not needed for the text and
// stay unnamed. Left-out members are dropped first, so they cause no warnings either.
void vxGameStateTool::WriteStateVariable(const char* varName, const char*, const char* scope, const char* prefix,
                                         const char* postfix, const char* value, const void*, int) {
    if (IsRenderHandle(varName, scope) || MayDifferAfterLoad(varName, scope, prefix)) {
        return;
    }
    // Some C runtimes print numbers that are not finite as "1.#INF" or "-1.#IND". Each "#" is
    // checked for such a word right after it, ignoring case, and the break limits it to one
    // warning. Ordinary text with the same letters after "#" is reported too.
    for (const char* c = strchr(value, '#'); c; c = strchr(c + 1, '#')) {
        static const char* const specials[] = {"INF", "IND", "NAN", "QNAN", "SNAN"};
        for (const char* special : specials) {
            if (vxStr::CompareNoCaseN(c + 1, special, static_cast<int>(strlen(special))) == 0) {
                gameLocal->PrintWarning("%s%s::%s%s = \"%s\"", prefix, scope, varName, postfix, value);
                break;
            }
        }
    }
    if (outFile) {
        outFile->Printf("%s%s::%s%s = \"%s\"\n", prefix, scope, varName, postfix, value);
    }
}

void vxGameStateTool::WriteGameState(const char* fileName) {
    vxFile* file = fileSystem ? fileSystem->OpenFileWrite(fileName, "fs_savepath") : nullptr;
    if (!file) {
        gameLocal->PrintWarning("couldn't open %s", fileName);
        return;
    }
    // Both must be set before the first WalkClass, which reaches the file only through them. The
    // action stays installed afterwards, so a walk that wants another one has to call
    // SetVariableAction first.
    outFile = file;
    variableAction = WriteStateVariable;
    int written = 0;
    for (int i = 0; i < gameLocal->numEntities; i++) {
        vxEntity* ent = gameLocal->entities[i];
        // Free entity slots are null. They are skipped, but the number written stays the slot's
        // index.
        if (!ent) {
            continue;
        }
        file->Printf("\nentity %d %s {\n", i, ent->ClassName());
        WalkClass(ent, "", ent->ClassName(), ent->ClassName(), "", 0);
        file->Printf("}\n");
        written++;
    }
    fileSystem->CloseFile(file);
    // Clears the pointer to the closed file, so that a later walk with the same action cannot
    // write to it.
    outFile = nullptr;
    gameLocal->Print("%d entities written\n", written);
}

namespace {

// The sorted elements are indices into the class table, not records, so each comparison goes
// through the current table.
int CompareTypeNames(const void* a, const void* b) {
    return vxStr::CompareNoCase(classTypeTable[*static_cast<const int*>(a)].typeName,
                                classTypeTable[*static_cast<const int*>(b)].typeName);
}

int CompareTypeSizes(const void* a, const void* b) {
    return classTypeTable[*static_cast<const int*>(a)].size - classTypeTable[*static_cast<const int*>(b)].size;
}

}  // namespace

void vxGameStateTool::ListTypeInfo(const vxCmdArgs& args) {
    gameLocal->Print("%-32s : %-32s size (B)\n", "type name", "super type name");
    vxList<int> order;
    for (int i = 0; classTypeTable[i].typeName; i++) {
        order.Append(i);
    }
    const bool bySize = vxStr::CompareNoCase(args.Argv(1), "size") == 0;
    // Only the indices are sorted, because the table itself is constant. The check also keeps
    // order[0] from being taken on an empty list, as with the shipped table, where only the
    // heading is printed. Any argument other than "size" sorts by name.
    if (order.Num() > 0) {
        qsort(&order[0], order.Num(), sizeof(int), bySize ? CompareTypeSizes : CompareTypeNames);
    }
    for (int i = 0; i < order.Num(); i++) {
        const vxTypeClassRecord& cls = classTypeTable[order[i]];
        gameLocal->Print("%-32s : %-32s %d\n", cls.typeName, cls.superType, cls.size);
    }
}

void vxGameStateTool::WriteGameStateCommand(const vxCmdArgs& args) {
    vxStr fileName = args.Argc() > 1 ? args.Argv(1) : "GameState.txt";
    // The extension is set before the path is checked, so the check sees the name that will really
    // be opened.
    fileName.SetFileExtension("gameState.txt");
    // The name comes from the console: it stays inside the save folder.
    if (!vxStr::IsPlainRelativePath(fileName.c_str())) {
        gameLocal->PrintWarning("writeGameState: refused path '%s'", fileName.c_str());
        return;
    }
    WriteGameState(fileName.c_str());
}

void vxGameStateTool::TestSaveGame(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        gameLocal->Print("testSaveGame <mapName>\n");
        return;
    }
    const vxStr mapName = args.Argv(1);
    vxStr saveName = mapName;
    // The save name becomes a single file name without folders: for the map "a/b" the commands are
    // "map a/b", "saveGame test_a_b" and "loadGame test_a_b".
    saveName.Replace("\\", "_");
    saveName.Replace("/", "_");
    char line[1024];
    try {
        vxStr::snPrintf(line, sizeof(line), "map %s", mapName.c_str());
        // EXEC_NOW runs each command before the next is built, and the order matters: the map has
        // to be running before it can be saved, and the save has to exist before it is loaded.
        cmdSystem->BufferCommandText(EXEC_NOW, line);
        vxStr::snPrintf(line, sizeof(line), "saveGame test_%s", saveName.c_str());
        cmdSystem->BufferCommandText(EXEC_NOW, line);
        vxStr::snPrintf(line, sizeof(line), "loadGame test_%s", saveName.c_str());
        cmdSystem->BufferCommandText(EXEC_NOW, line);
    } catch (const vxException&) {
        // The test ends with the program whatever failed.
    }
    // Stands after the try block so that it also runs when one of the commands threw a
    // vxException. An automated run thus ends instead of waiting at the console.
    cmdSystem->BufferCommandText(EXEC_NOW, "quit");
}
