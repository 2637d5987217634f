// Script types, definitions and script objects: layouts, inheritance, the function table,
// values and the script object's save record.
#include <gtest/gtest.h>

#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

// Checks how compiled script types lay out fields and number functions, and how vxScriptObject
// allocates, clears, saves and restores a block of such a type. Tests that use the types big, base
// and derived call CompileObjects first, which fills the program they then look types up in.
// Others call program->Startup to get the built-in definitions without any script. Errors arrive
// in two ways: SetType returns false and leaves a warning, while type guards throw vxCompileError.
class ScriptTypesTest : public ScriptTest {
protected:
    // The derived type covers both cases of redeclaring a function: speak has the parameters of
    // the base version, while think takes a string instead of a float. The field link makes the
    // compiler create the type "big field", which a later test looks up.
    void CompileObjects() {
        ASSERT_EQ(Compile("object big { vector a; vector b; string c; };\n"
                          "object base { float a; vector v; big link; void speak(); float think(float t); };\n"
                          "object derived : base { entity e; float b; void speak(); float think(string t); };\n"
                          "void base::speak() { ; }\nfloat base::think(float t) { return t; }\n"
                          "void derived::speak() { ; }\nfloat derived::think(string t) { return 1; }\n"),
                  "");
    }
};

TEST_F(ScriptTypesTest, ObjectLayoutsAndInheritance) {
    CompileObjects();
    const vxTypeDef* big = program->FindType("big");
    const vxTypeDef* base = program->FindType("base");
    const vxTypeDef* derived = program->FindType("derived");
    ASSERT_TRUE(big && base && derived);
    // Two vectors of 12 bytes and a string stored in place with 128 bytes: 12 + 12 + 128 = 152.
    EXPECT_EQ(big->Size(), 152);
    EXPECT_EQ(base->Size(), 4 + 12 + 4);  // an object-typed field is a 4-byte reference
    // The entity reference and the float add 4 bytes each, so derived takes 20 + 8 = 28 bytes.
    EXPECT_EQ(derived->Size(), base->Size() + 8);
    EXPECT_TRUE(derived->Inherits(base));
    EXPECT_TRUE(derived->Inherits(&typeObject));
    EXPECT_FALSE(base->Inherits(derived));
    // Only object types take part in inheritance, so another type doesn't inherit even from
    // itself.
    EXPECT_FALSE(typeFloat.Inherits(&typeFloat));

    // The vector's companions overlay its three floats.
    const vxScriptVarDef* vy = program->GetDef(nullptr, "v_y", base->def);
    ASSERT_NE(vy, nullptr);
    // For a field the value is its byte offset in the object: a fills bytes 0 to 3, v starts at 4
    // and its y lies one float further, at 8.
    EXPECT_EQ(vy->value.intValue, 4 + 4);
    EXPECT_STREQ(vy->type->Name(), "float field");

    vxScriptObject object;
    ASSERT_TRUE(object.SetType("derived"));
    EXPECT_EQ(object.GetVariable("a", KIND_FLOAT), object.data);
    EXPECT_EQ(object.GetVariable("v", KIND_VECTOR), object.data + 4);
    // Inherited fields come first and keep their offsets, so a base function can work on a derived
    // object. The fields of derived follow at 20 and 24.
    EXPECT_EQ(object.GetVariable("e", KIND_ENTITY), object.data + base->Size());
    EXPECT_EQ(object.GetVariable("b", KIND_FLOAT), object.data + base->Size() + 4);
    EXPECT_EQ(object.GetVariable("e", KIND_FLOAT), nullptr);  // the kind must match
    EXPECT_EQ(object.GetVariable("none", KIND_FLOAT), nullptr);
}

TEST_F(ScriptTypesTest, OverridesKeepTheirFunctionNumbers) {
    CompileObjects();
    const vxTypeDef* base = program->FindType("base");
    const vxTypeDef* derived = program->FindType("derived");
    ASSERT_EQ(base->NumFunctions(), 2);
    // Replacing speak reuses its number 0, while think with other parameters gets the new number 2
    // beside the inherited number 1.
    ASSERT_EQ(derived->NumFunctions(), 3);
    EXPECT_STREQ(derived->GetFunction(0)->Name(), "derived::speak");
    EXPECT_STREQ(derived->GetFunction(1)->Name(), "base::think");  // other parameters: not replaced
    EXPECT_STREQ(derived->GetFunction(2)->Name(), "derived::think");
    // The number is an index into the table of the type asked. The table of base holds base::speak
    // under 0, not the derived version, so the same function gives -1 there.
    EXPECT_EQ(derived->GetFunctionNumber(program->FindFunction("derived::speak")), 0);
    EXPECT_EQ(base->GetFunctionNumber(program->FindFunction("derived::speak")), -1);

    vxScriptObject object;
    ASSERT_TRUE(object.SetType("derived"));
    // Lookup by name starts from the object's own type and so finds the override.
    EXPECT_STREQ(object.GetFunction("speak")->Name(), "derived::speak");
    // None of the compiled types declares a constructor.
    EXPECT_EQ(object.GetConstructor(), nullptr);
}

TEST_F(ScriptTypesTest, SetTypeKeepsZeroesOrDropsTheBlock) {
    CompileObjects();
    vxScriptObject object;
    EXPECT_FALSE(object.HasObject());
    ASSERT_TRUE(object.SetType("base"));
    unsigned char* block = object.data;
    // A non-zero byte shows whether setting the same type again really clears the block.
    block[0] = 7;
    ASSERT_TRUE(object.SetType("base"));
    // The same type keeps its allocation, so pointers into the block stay usable, but the values
    // behind them are back to zero.
    EXPECT_EQ(object.data, block);
    EXPECT_EQ(block[0], 0);
    EXPECT_FALSE(object.SetType("nothing"));
    // A failed SetType doesn't keep the former type: the object falls back to the plain object
    // type and its block is gone.
    EXPECT_EQ(object.GetTypeDef(), &typeObject);
    EXPECT_EQ(object.data, nullptr);
    EXPECT_EQ(game.warnings.back(), "vxScriptObject::SetType: Unknown type 'nothing'");
    // The name is found because base has a field of type big, so this reaches the second check,
    // not the unknown type one.
    EXPECT_FALSE(object.SetType("big field"));  // a type, but no object type
    EXPECT_EQ(game.warnings.back(),
              "vxScriptObject::SetType: Can't create object of type 'big field'.  Must be an object type.");
}

TEST_F(ScriptTypesTest, ScriptObjectsSaveAndRestore) {
    CompileObjects();
    std::vector<char> buffer(4096);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    vxScriptObject empty;
    vxScriptObject typed;
    ASSERT_TRUE(typed.SetType("base"));
    *reinterpret_cast<float*>(typed.GetVariable("a", KIND_FLOAT)) = 2.5f;
    {
        // The inner scope ends the writer before the buffer is read back.
        vxSaveGame savefile(&out);
        empty.Save(&savefile);
        typed.Save(&savefile);
    }
    // An object that never had a type is one empty string.
    EXPECT_EQ(std::vector<char>(buffer.begin(), buffer.begin() + 4), std::vector<char>(4, 0));

    // The reader gets only the bytes written, not the whole 4096, so reading past the record can't
    // pass as reading zeroes.
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    vxScriptObject first;
    // Given a type beforehand, to show that the record of an untyped object leaves the target as
    // it is.
    ASSERT_TRUE(first.SetType("derived"));
    first.Restore(&restore);
    EXPECT_STREQ(first.GetTypeName(), "derived");  // untouched
    vxScriptObject second;
    // Records carry no key and must be read in the order they were saved. This object has no type
    // yet and takes both type and field values from the record.
    second.Restore(&restore);
    EXPECT_STREQ(second.GetTypeName(), "base");
    EXPECT_EQ(*reinterpret_cast<float*>(second.GetVariable("a", KIND_FLOAT)), 2.5f);
}

TEST_F(ScriptTypesTest, RestoreRefusesUnknownTypesAndOtherSizes) {
    CompileObjects();
    const struct {
        const char* type;
        int size;
        const char* error;
    } cases[] = {
        {"gone", 4, "vxScriptObject::Restore: failed to restore object of type 'gone'."},
        {"base", 8, "vxScriptObject::Restore: size of object 'base' doesn't match size in save game."},
    };
    // Each record is written by hand as a type name followed by a size, the order Restore reads
    // them in. "gone" fails at the type lookup. "base" is found, but its compiled size is 4 + 12 +
    // 4 = 20, not 8.
    for (const auto& c : cases) {
        std::vector<char> buffer(256);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            savefile.WriteString(c.type);
            savefile.WriteInt(c.size);
        }
        vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
        vxRestoreGame restore(&in);
        vxScriptObject object;
        EXPECT_NE(ErrorOf([&] { object.Restore(&restore); }).find(c.error), std::string::npos) << c.type;
    }
}

TEST_F(ScriptTypesTest, ValuesAndTypeGuards) {
    // Sets up the program without a script, so definitions can be allocated directly.
    program->Startup(nullptr);
    vxScriptVarDef* s = program->AllocDef(&typeString, "s", &defNamespace, false);
    const std::string longText(200, 'w');
    // The second argument asks for a constant, which the state shows below. The text is cut to 127
    // characters, leaving one of the 128 bytes for the terminator.
    s->SetString(longText.c_str(), true);
    EXPECT_EQ(std::string(s->value.stringPtr), longText.substr(0, 127));
    EXPECT_EQ(s->state, vxScriptVarDef::DEF_CONSTANT);

    // A void definition has no value to set, so SetValue must throw.
    vxScriptVarDef* v = program->AllocDef(&typeVoid, "v", &defNamespace, false);
    vxScriptValue value;
    try {
        v->SetValue(value, false);
        FAIL();
    } catch (const vxCompileError& err) {
        EXPECT_STREQ(err.error, "weird type on 'v'");
    }
    EXPECT_EQ(v->state, vxScriptVarDef::DEF_VARIABLE);  // set before the throw

    // Each row brings its own call. The lambdas capture nothing and so convert to plain function
    // pointers.
    const struct {
        const vxTypeDef* type;
        const char* message;
        void (*call)(const vxTypeDef*);
    } guards[] = {
        {&typeFloat, "vxTypeDef::SuperClass : tried to get superclass of a non-object type",
         [](const vxTypeDef* t) { t->SuperClass(); }},
        {&typeFloat, "vxTypeDef::ReturnType: tried to get return type on non-function type",
         [](const vxTypeDef* t) { t->ReturnType(); }},
        {&typeFloat, "vxTypeDef::FieldType: tried to get field type on non-field type",
         [](const vxTypeDef* t) { t->FieldType(); }},
        {&typeFloat, "vxTypeDef::PointerType: tried to get pointer type on non-pointer",
         [](const vxTypeDef* t) { t->PointerType(); }},
    };
    for (const auto& g : guards) {
        try {
            g.call(g.type);
            // Records the failure without leaving the test, so the remaining guards are still
            // tried.
            ADD_FAILURE() << g.message;
        } catch (const vxCompileError& err) {
            EXPECT_STREQ(err.error, g.message);
        }
    }
    // AddField and AddFunctionParm are meant to change a type, so they are tried on a copy and not
    // on the shared typeFloat.
    vxTypeDef copy(typeFloat);
    try {
        copy.AddField(&typeFloat, "x");
        FAIL();
    } catch (const vxCompileError& err) {
        EXPECT_STREQ(err.error, "vxTypeDef::AddField : tried to add field to non-object type");
    }
    try {
        copy.AddFunctionParm(&typeFloat, "x");
        FAIL();
    } catch (const vxCompileError& err) {
        EXPECT_STREQ(err.error, "vxTypeDef::AddFunctionParm : tried to add parameter on non-function type");
    }
}

// Addresses live in the value: it must hold a host pointer whole.
TEST_F(ScriptTypesTest, ValuesHoldHostPointers) {
    // Equal, not just large enough: the pointer is the widest member, and nothing else may enlarge
    // the value.
    EXPECT_EQ(sizeof(vxVarValue), sizeof(void*));
    program->Startup(nullptr);
    // The returned string lies 12 bytes into the globals, behind room for one vector of three
    // floats.
    EXPECT_EQ(program->returnStringDef->value.bytes, program->globals + 12);
}

}  // namespace
