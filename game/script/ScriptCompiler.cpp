// The script compiler's token reading, type names and the grammar of definitions:
// namespaces, objects, functions, variables and script-event declarations.
#include "game/script/ScriptCompiler.h"

#include <cstdarg>
#include <cstring>

#include "core/text/Lexer.h"
#include "framework/System.h"
#include "game/GameServices.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"

bool vxScriptCompiler::validPunctuation[256];
const vxClassRecord* vxScriptCompiler::sysCallClass = nullptr;

static const char* const punctuationList[] = {
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "++", "--", "&&", "||", "<=", ">=", "==", "!=", "::", ";", ",",    "~",
    "!",  "*",  "/",  "%",  "(",  ")",  "-",  "+",  "=",  "[",  "]",  ".",  "<",  ">",  "&",  "|",  ":", nullptr};

vxScriptCompiler::NestingLevel::NestingLevel(vxScriptCompiler& c) : compiler(c) {
    if (++compiler.nestingDepth > MAX_NESTING) {
        compiler.Error("Nesting deeper than %d levels", MAX_NESTING);
    }
}

vxScriptCompiler::vxScriptCompiler()
    : parserPointer(&parser),
      immediateType(nullptr),
      atEnd(false),
      consoleMode(false),
      threadCall(false),
      braceDepth(0),
      loopDepth(0),
      lineNumber(0),
      fileNumber(0),
      errorCount(0),
      nestingDepth(0),
      scope(&defNamespace),
      memberScope(nullptr),
      program(gameLocal->program),
      immediatesIndexed(false),
      immediateDuplicates(false) {
    memset(validPunctuation, 0, sizeof(validPunctuation));
    for (int i = 0; punctuationList[i]; i++) {
        const int id = parser.GetPunctuationId(punctuationList[i]);
        if (id > 0 && id < 256) {
            validPunctuation[id] = true;
        }
    }
}

void vxScriptCompiler::Error(const char* fmt, ...) const {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    throw vxCompileError(text);
}

void vxScriptCompiler::Warning(const char* fmt, ...) const {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    parserPointer->Warning("%s", text);
}

void vxScriptCompiler::CompileFile(const char* text, const char* filename, bool toConsole) {
    const unsigned int startTime = Sys_Milliseconds();
    consoleMode = toConsole;
    scope = &defNamespace;
    memberScope = nullptr;
    threadCall = false;
    atEnd = false;
    braceDepth = 0;
    loopDepth = 0;
    lineNumber = 0;
    nestingDepth = 0;
    immediateType = nullptr;
    immediate = vxScriptValue();

    parserPointer->SetFlags(LEXER_ALLOW_MULTI_CHAR_LITERALS);
    parserPointer->loadMemory(text, static_cast<int>(strlen(text)), filename);
    parserPointer->SetFlags(LEXER_ALLOW_MULTI_CHAR_LITERALS);

    // The definitions file comes first: "#", "include" and its name, pushed last first.
    vxToken pushed;
    pushed = "script/vorn_defs.script";
    pushed.type = TOKEN_STRING;
    pushed.subtype = pushed.Length();
    parserPointer->UnreadToken(&pushed);
    pushed = "include";
    pushed.type = TOKEN_NAME;
    pushed.subtype = pushed.Length();
    parserPointer->UnreadToken(&pushed);
    pushed = "#";
    pushed.type = TOKEN_PUNCTUATION;
    pushed.subtype = P_HASH;
    parserPointer->UnreadToken(&pushed);
    token.line = 1;

    try {
        AdvanceToken();
        ParseNamespace(&defNamespace);
        parserPointer->FreeSource(true);
    } catch (const vxCompileError& err) {
        vxStr message;
        if (consoleMode) {
            vxStr::Format(message, "Error: %s\n", err.error);
        } else {
            const char* name =
                fileNumber >= 0 && fileNumber < program->NumFilenames() ? program->GetFilename(fileNumber) : "";
            vxStr::Format(message, "Error: file %s, line %d: %s\n", name, lineNumber, err.error);
        }
        parserPointer->FreeSource(true);
        throw vxCompileError(message.c_str());
    }
    if (!consoleMode) {
        gameLocal->Print("Compiled '%s': %u ms\n", filename, Sys_Milliseconds() - startTime);
    }
}

// ---- tokens ----

void vxScriptCompiler::EndInsideBraces() const {
    switch (scope ? scope->Kind() : KIND_VOID) {
        case KIND_FUNCTION:
            Error("Unexpected end of file inside function '%s'.  Missing closing braces.", scope->Name());
        case KIND_OBJECT: Error("Unexpected end of file inside object '%s'.  Missing closing braces.", scope->Name());
        case KIND_NAMESPACE:
            Error("Unexpected end of file inside namespace '%s'.  Missing closing braces.", scope->Name());
        default: Error("Unexpected end of file inside braced section");
    }
}

void vxScriptCompiler::ReadVectorLiteral() {
    immediateType = &typeVector;
    vxLexer lex(token.c_str(), token.Length(), parserPointer->GetCurrentFileName(), LEXER_NO_ERRORS);
    for (int i = 0; i < 3; i++) {
        vxToken number;
        if (!lex.ReadToken(&number)) {
            Error("Couldn't read vector. '%s' is not in the form of 'x y z'", token.c_str());
        }
        bool negate = false;
        if (number.type == TOKEN_PUNCTUATION && number == "-") {
            vxToken after;
            if (!lex.ReadToken(&after) || after.type != TOKEN_NUMBER) {
                Error("expected a number following '-' but found '%s' in vector '%s'", after.c_str(), token.c_str());
            }
            number = after.c_str();
            number.type = after.type;
            number.subtype = after.subtype;
            negate = true;
        }
        if (number.type != TOKEN_NUMBER) {
            Error("vector '%s' is not in the form of 'x y z'.  expected float value, found '%s'", token.c_str(),
                  number.c_str());
        }
        const float value = TokenFloatToSingle(number.GetFloatValue());
        immediate.vector[i] = negate ? -value : value;
    }
}

void vxScriptCompiler::AdvanceToken() {
    immediateType = nullptr;
    immediate = vxScriptValue();
    lineNumber = token.line;
    fileNumber = program->GetFilenum(parserPointer->GetCurrentFileName());

    if (!parserPointer->ReadToken(&token)) {
        atEnd = true;
        // A text that ends inside braces would leave the body loops waiting for "}".
        if (braceDepth > 0) {
            EndInsideBraces();
        }
        token = "";
        token.type = 0;
        return;
    }
    const int tokenFile = program->GetFilenum(parserPointer->GetCurrentFileName());
    if (tokenFile != fileNumber) {
        if (braceDepth > 0 && token != "}") {
            EndInsideBraces();
        }
        // A file's first token: an error at it names that file, not the end of the one before.
        fileNumber = tokenFile;
        lineNumber = token.line;
    }

    switch (token.type) {
        case TOKEN_STRING: immediateType = &typeString; break;
        case TOKEN_LITERAL: ReadVectorLiteral(); break;
        case TOKEN_NUMBER:
            immediateType = &typeFloat;
            immediate.floatValue = TokenFloatToSingle(token.GetFloatValue());
            break;
        case TOKEN_NAME: break;
        case TOKEN_PUNCTUATION:
            if (token == "$") {
                immediateType = &typeEntity;
                if (!parserPointer->ReadToken(&token)) {
                    Error("Unexpected end of file after '$'");
                }
            } else if (token == "{") {
                braceDepth++;
            } else if (token == "}") {
                braceDepth--;
            } else if (token.subtype < 0 || token.subtype >= 256 || !validPunctuation[token.subtype]) {
                Error("Unknown punctuation '%s'", token.c_str());
            }
            break;
        default: Error("Unknown token '%s'", token.c_str());
    }
}

bool vxScriptCompiler::CheckToken(const char* string) {
    if (token != string) {
        return false;
    }
    AdvanceToken();
    return true;
}

void vxScriptCompiler::ExpectToken(const char* string) {
    if (token != string) {
        Error("expected '%s', found '%s'", string, token.c_str());
    }
    AdvanceToken();
}

void vxScriptCompiler::ParseName(vxStr& name) {
    if (token.type != TOKEN_NAME) {
        Error("'%s' is not a name", token.c_str());
    }
    name = token;
    AdvanceToken();
}

void vxScriptCompiler::SkipFunctionBody() {
    while (braceDepth > 0 && !atEnd) {
        AdvanceToken();
    }
    AdvanceToken();
}

void vxScriptCompiler::SkipStatement() {
    while (!atEnd && token != ";") {
        AdvanceToken();
    }
    AdvanceToken();
}

// ---- types ----

vxTypeDef* vxScriptCompiler::TypeFromToken() const {
    static const struct {
        const char* name;
        vxTypeDef* type;
    } builtins[] = {{"float", &typeFloat},     {"vector", &typeVector},       {"entity", &typeEntity},
                    {"string", &typeString},   {"void", &typeVoid},           {"object", &typeObject},
                    {"boolean", &typeBoolean}, {"namespace", &typeNamespace}, {"scriptEvent", &typeScriptEvent}};
    for (const auto& builtin : builtins) {
        if (token == builtin.name) {
            return builtin.type;
        }
    }
    vxTypeDef* type = program->FindType(token.c_str());
    if (type && type->Inherits(&typeObject)) {
        return type;
    }
    return nullptr;
}

vxTypeDef* vxScriptCompiler::ParseType() {
    vxTypeDef* type = TypeFromToken();
    if (!type) {
        Error("\"%s\" is not a type", token.c_str());
    }
    if (type == &typeScriptEvent && scope != &defNamespace) {
        Error("scriptEvents can only defined in the global namespace");
    }
    if (type == &typeNamespace && scope->Kind() != KIND_NAMESPACE) {
        Error("A namespace may only be defined globally, or within another namespace");
    }
    AdvanceToken();
    return type;
}

// ---- definitions ----

void vxScriptCompiler::ParseNamespace(vxScriptVarDef* newScope) {
    NestingLevel level(*this);
    vxScriptVarDef* oldScope = scope;
    if (newScope != &defNamespace) {
        ExpectToken("{");
    }
    while (!atEnd) {
        threadCall = false;
        scope = newScope;
        if (newScope != &defNamespace && CheckToken("}")) {
            break;
        }
        ParseDefinition();
    }
    scope = oldScope;
}

void vxScriptCompiler::ParseDefinition() {
    if (CheckToken(";")) {
        return;
    }
    vxTypeDef* type = ParseType();
    if (type == &typeScriptEvent) {
        vxTypeDef* returnType = ParseType();
        vxStr name;
        ParseName(name);
        ParseEventDefinition(returnType, name.c_str());
        return;
    }
    vxStr name;
    ParseName(name);
    if (type == &typeNamespace) {
        vxScriptVarDef* def = program->GetDef(type, name.c_str(), scope);
        if (!def) {
            def = program->AllocDef(type, name.c_str(), scope, true);
        }
        ParseNamespace(def);
        return;
    }
    if (CheckToken("::")) {
        vxScriptVarDef* def = program->GetDef(nullptr, name.c_str(), scope);
        if (!def) {
            Error("Unknown object name '%s'", name.c_str());
        }
        ParseName(name);
        vxScriptVarDef* oldScope = scope;
        scope = def;
        ExpectToken("(");
        ParseFunctionDefinition(type, name.c_str());
        scope = oldScope;
        return;
    }
    if (type == &typeObject) {
        ParseObjectDefinition(name.c_str());
        return;
    }
    if (CheckToken("(")) {
        ParseFunctionDefinition(type, name.c_str());
        return;
    }
    for (;;) {
        ParseVariableDefinition(type, name.c_str());
        if (!CheckToken(",")) {
            break;
        }
        ParseName(name);
    }
    ExpectToken(";");
}

void vxScriptCompiler::ParseObjectDefinition(const char* objname) {
    if (scope->Kind() != KIND_NAMESPACE) {
        Error("Objects cannot be defined within functions or other objects");
    }
    if (program->FindType(objname)) {
        Error("'%s' : redefinition; different basic types", objname);
    }
    vxTypeDef* parentType = &typeObject;
    if (CheckToken(":")) {
        parentType = TypeFromToken();
        if (!parentType || !parentType->Inherits(&typeObject)) {
            Error("Objects may only inherit from objects.");
        }
        AdvanceToken();
    }
    const int startSize = parentType == &typeObject ? 0 : parentType->Size();
    vxTypeDef* objtype = program->AllocType(KIND_OBJECT, nullptr, objname, startSize, parentType);
    objtype->def = program->AllocDef(objtype, objname, scope, true);
    vxScriptVarDef* oldScope = scope;
    scope = objtype->def;
    for (int i = 0; i < parentType->NumFunctions(); i++) {
        objtype->AddFunction(parentType->GetFunction(i));
    }

    ExpectToken("{");
    while (!CheckToken("}")) {
        if (atEnd) {
            EndInsideBraces();
        }
        if (CheckToken(";")) {
            continue;
        }
        vxTypeDef* fieldtype = ParseType();
        vxStr name;
        ParseName(name);
        if (CheckToken("(")) {
            ParseFunctionDefinition(fieldtype, name.c_str());
            continue;
        }
        vxStr fieldName;
        vxStr::Format(fieldName, "%s field", fieldtype->Name());
        vxTypeDef newType(KIND_FIELD, nullptr, fieldName.c_str(), typeField.Size(), fieldtype);
        vxTypeDef* type = program->GetType(newType, true);
        program->AllocDef(type, name.c_str(), scope, true);
        objtype->AddField(type, name.c_str());
        ExpectToken(";");
    }
    ExpectToken(";");
    scope = oldScope;
}

vxTypeDef* vxScriptCompiler::ParseFunctionType(vxTypeDef* returnType, const char* name) {
    vxTypeDef newType(KIND_FUNCTION, nullptr, name, typeFunction.Size(), returnType);
    if (scope->Kind() != KIND_NAMESPACE) {
        newType.AddFunctionParm(scope->type, "self");
    }
    if (!CheckToken(")")) {
        do {
            vxTypeDef* type = ParseType();
            vxStr parmName;
            ParseName(parmName);
            newType.AddFunctionParm(type, parmName.c_str());
        } while (CheckToken(","));
        ExpectToken(")");
    }
    return program->GetType(newType, true);
}

vxScriptFunction* vxScriptCompiler::ScopeFunction() const {
    return const_cast<vxScriptFunction*>(scope->value.functionPtr);
}

// Pushes "self" and calls a function of an ancestor directly (constructor and destructor chains).
void vxScriptCompiler::EmitCallOf(const vxScriptFunction* func, vxScriptVarDef* self) {
    EmitArgumentPush(self, self->type);
    EmitStatement(OP_CALL, func->def, nullptr);
}

// The nearest ancestor's "%s::<name>" below typeObject, or null.
static const vxScriptFunction* FindAncestorFunction(const vxScriptProgram* program, const vxTypeDef* objtype,
                                                    const char* name) {
    for (const vxTypeDef* super = objtype->SuperClass(); super && super != &typeObject; super = super->SuperClass()) {
        vxStr qualified;
        vxStr::Format(qualified, "%s::%s", super->Name(), name);
        const vxScriptFunction* func = program->FindFunction(qualified.c_str());
        if (func) {
            return func;
        }
    }
    return nullptr;
}

void vxScriptCompiler::ParseFunctionDefinition(vxTypeDef* returnType, const char* name) {
    if (scope->Kind() != KIND_NAMESPACE && !scope->type->Inherits(&typeObject)) {
        Error("Functions may not be defined within other functions");
    }
    vxTypeDef* type = ParseFunctionType(returnType, name);
    vxScriptVarDef* def = program->GetDef(type, name, scope);
    vxScriptFunction* func;
    if (!def) {
        def = program->AllocDef(type, name, scope, true);
        func = &program->AllocFunction(def);
        type->def = def;
        if (scope->Kind() != KIND_NAMESPACE) {
            scope->type->AddFunction(func);
        }
    } else {
        func = const_cast<vxScriptFunction*>(def->value.functionPtr);
        if (!func) {
            Error("%s redeclared", def->GlobalName());
        }
        if (func->firstStatement) {
            Error("%s redeclared", def->GlobalName());
        }
    }

    const int numParms = type->NumParameters();
    if (CheckToken(";")) {
        func->paramTotal = 0;
        for (int i = 0; i < numParms; i++) {
            func->paramTotal += type->GetParmType(i)->ValueSize();
        }
        return;
    }
    ExpectToken("{");

    func->paramSizes.SetNum(numParms);
    func->paramTotal = 0;
    for (int i = 0; i < numParms; i++) {
        func->paramSizes[i] = type->GetParmType(i)->ValueSize();
        func->paramTotal += func->paramSizes[i];
    }
    for (int i = 0; i < numParms; i++) {
        const vxScriptVarDef* existing = program->GetDef(nullptr, type->GetParmName(i), def);
        if (existing && existing->scope == def) {
            Error("'%s' defined more than once in function parameters", type->GetParmName(i));
        }
        program->AllocDef(type->GetParmType(i), type->GetParmName(i), def, false);
    }

    vxScriptVarDef* oldScope = scope;
    scope = def;
    func->firstStatement = program->NumStatements();

    const bool inObject = oldScope->Kind() != KIND_NAMESPACE;
    if (inObject && vxStr::CompareNoCase(name, "init") == 0) {
        const vxScriptFunction* constructor = FindAncestorFunction(program, oldScope->type, "init");
        if (constructor) {
            EmitCallOf(constructor, program->GetDef(nullptr, "self", def));
        }
    }

    while (token != "}") {
        ParseStatement();
    }
    AdvanceToken();

    if (inObject && vxStr::CompareNoCase(name, "destroy") == 0) {
        const vxScriptFunction* destructor = FindAncestorFunction(program, oldScope->type, "destroy");
        if (destructor) {
            // An early return still runs the ancestor's destructor.
            for (int i = func->firstStatement; i < program->NumStatements(); i++) {
                vxScriptStatement& statement = program->GetStatement(i);
                if (statement.op == OP_RETURN) {
                    statement.op = OP_GOTO;
                    statement.a = MakeIntImmediate(&typeJump, program->NumStatements() - i);
                }
            }
            EmitCallOf(destructor, program->GetDef(nullptr, "self", def));
        }
    }

    EmitStatement(OP_RETURN, nullptr, nullptr);
    func->numStatements = program->NumStatements() - func->firstStatement;
    scope = oldScope;
}

void vxScriptCompiler::ParseVariableDefinition(vxTypeDef* type, const char* name) {
    if (program->GetDef(type, name, scope)) {
        Error("%s redeclared", name);
    }
    vxScriptVarDef* def = program->AllocDef(type, name, scope, false);

    if (scope->Kind() == KIND_FUNCTION) {
        if (!CheckToken("=")) {
            return;
        }
        vxScriptVarDef* value = ParseExpressionLevel(7);
        const vxTypeDef* from = value->type;
        int op = -1;
        if (type == &typeFloat && from == &typeFloat)
            op = OP_STORE_F;
        else if (type == &typeVector && from == &typeVector)
            op = OP_STORE_V;
        else if (type == &typeString && from == &typeString)
            op = OP_STORE_S;
        else if (type == &typeEntity && (from == &typeEntity || (from && from->Inherits(&typeObject))))
            op = OP_STORE_ENT;
        else if (type->Inherits(&typeObject) && from == &typeEntity)
            op = OP_STORE_OBJENT;
        else if (type->Inherits(&typeObject) && from && from->Inherits(type))
            op = OP_STORE_OBJ;
        else if (type == &typeBoolean && from == &typeBoolean)
            op = OP_STORE_BOOL;
        else if (type == &typeBoolean && from == &typeFloat)
            op = OP_STORE_FTOBOOL;
        else if (type == &typeString && from == &typeFloat)
            op = OP_STORE_FTOS;
        else if (type == &typeString && from == &typeBoolean)
            op = OP_STORE_BTOS;
        else if (type == &typeString && from == &typeVector)
            op = OP_STORE_VTOS;
        else if (type == &typeFloat && from == &typeBoolean)
            op = OP_STORE_BOOLTOF;
        if (op < 0) {
            Error("bad initialization for '%s'", name);
        }
        EmitStatement(op, value, def);
        return;
    }

    if (!CheckToken("=")) {
        if (type == &typeString) {
            def->SetString("", false);
        } else if (!type->Inherits(&typeObject)) {
            *def->value.intPtr = 0;
        }
        return;
    }
    bool negate = false;
    if (token.type == TOKEN_PUNCTUATION && token == "-") {
        AdvanceToken();
        if (immediateType != &typeFloat) {
            Error("wrong immediate type for '-' on variable '%s'", name);
        }
        negate = true;
    }
    if (immediateType != type) {
        Error("wrong immediate type for '%s'", name);
    }
    if (type == &typeString) {
        def->SetString(token.c_str(), false);
    } else {
        vxScriptValue value = immediate;
        if (negate) {
            value.floatValue = -value.floatValue;
        }
        def->SetValue(value, false);
    }
    AdvanceToken();
}

vxTypeDef* vxScriptCompiler::TypeForEventLetter(char letter) const {
    switch (letter) {
        case 'd':
        case 'f': return &typeFloat;
        case 'e':
        case 'E': return &typeEntity;
        case 's': return &typeString;
        case 'v': return &typeVector;
        default: return nullptr;
    }
}

void vxScriptCompiler::ParseEventDefinition(vxTypeDef* returnType, const char* name) {
    const vxEventDef* ev = vxEventDef::FindEvent(name);
    if (!ev) {
        Error("Unknown event '%s'", name);
    }
    const char letter = ev->GetReturnType();
    vxTypeDef* expected = letter ? TypeForEventLetter(letter) : &typeVoid;
    if (!expected) {
        Error("Invalid return type '%c' in definition of '%s' event.", letter, name);
    }
    if (returnType != expected) {
        Error("Return type doesn't match internal return type '%s'", expected->Name());
    }

    vxTypeDef newType(KIND_FUNCTION, nullptr, name, typeFunction.Size(), returnType);
    ExpectToken("(");
    const char* format = ev->GetArgFormat();
    const int numArgs = static_cast<int>(strlen(format));
    for (int i = 0; i < numArgs; i++) {
        vxTypeDef* argType = TypeForEventLetter(format[i]);
        if (!argType) {
            Error("Invalid parameter '%c' in definition of '%s' event.", format[i], name);
        }
        vxTypeDef* declared = ParseType();
        vxStr parmName;
        ParseName(parmName);
        if (declared != argType) {
            Error("The type of parm %d ('%s') does not match the internal type '%s' in definition of '%s' event.",
                  i + 1, declared->Name(), argType->Name(), name);
        }
        newType.AddFunctionParm(argType, "");
        if (i < numArgs - 1) {
            if (CheckToken(")")) {
                Error("Too few parameters for event definition.  Internal definition has %d parameters.", numArgs);
            }
            ExpectToken(",");
        }
    }
    if (!CheckToken(")")) {
        Error("Too many parameters for event definition.  Internal definition has %d parameters.", numArgs);
    }
    ExpectToken(";");

    vxTypeDef* type = program->FindType(name);
    if (type) {
        const vxScriptVarDef* def = type->def;
        if (!newType.MatchesType(*type) || !def || def->Kind() != KIND_FUNCTION || !def->value.functionPtr ||
            def->value.functionPtr->eventDef != ev) {
            Error("Type mismatch on redefinition of '%s'", name);
        }
        return;
    }
    type = program->AllocType(newType);
    type->def = program->AllocDef(type, name, &defNamespace, true);
    vxScriptFunction& func = program->AllocFunction(type->def);
    func.eventDef = ev;
    func.paramSizes.SetNum(numArgs);
    for (int i = 0; i < numArgs; i++) {
        func.paramSizes[i] = type->GetParmType(i)->ValueSize();
        func.paramTotal += func.paramSizes[i];
    }
    func.stackUsed = func.paramTotal;
}
