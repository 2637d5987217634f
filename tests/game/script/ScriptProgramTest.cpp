// The script program: start-up and restart, its limits, lookups and bindings, the checksum
// and the listing's edge cases.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "game/entities/Entity.h"
#include "game/script/ScriptCompiler.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

// Checks the script program from outside, through the counts, lookups and raw global storage it
// exposes. Tests either call Startup and then allocate or compile by hand, or hand a source to
// Compile, which gives an empty string on success and can be called again in one test with the
// same names. Results are then read from definitions, statements and the captured output rather
// than by running script code. The two helpers below turn a thrown compile error into comparable
// text and fetch a function's first statement.
class ScriptProgramTest : public ScriptTest {
protected:
    // Catches only vxCompileError, so any other exception still escapes and fails the test. It is
    // used for calls made straight on the program, where the bare message is compared.
    std::string CompileError(const std::function<void()>& call) {
        try {
            call();
        } catch (const vxCompileError& err) {
            return err.error;
        }
        // Empty means nothing was thrown, so a limit that fails to trigger shows up as a mismatch
        // with the expected message.
        return "";
    }
    // The one statement a function's body compiled to before its final RETURN.
    const vxScriptStatement& FirstStatementOf(const char* name) {
        // The lookup is by name in the current program, so the function must have been compiled
        // before this is called.
        const vxScriptFunction* func = program->FindFunction(name);
        EXPECT_NE(func, nullptr) << name;
        return program->GetStatement(func->firstStatement);
    }
};

TEST_F(ScriptProgramTest, StartupWithoutAScriptLeavesOnlyTheBuiltins) {
    // The cast gives both list elements the type const char*; a bare nullptr would stop the list's
    // type from being deduced. The second pass starts an already started program, so equal counts
    // also show that Startup replaces the old state instead of adding to it.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        program->Startup(path);
        EXPECT_TRUE(program->IsStarted());
        EXPECT_EQ(program->NumStatements(), 1);
        ASSERT_EQ(program->NumTypes(), 1);
        EXPECT_STREQ(program->GetTypeIndex(0)->Name(), "vector float");
        EXPECT_EQ(program->NumDefs(), 6);
        EXPECT_EQ(program->NumDefNames(), 5);
        EXPECT_EQ(program->NumFunctions(), 0);
        EXPECT_EQ(program->NumFilenames(), 0);
        EXPECT_EQ(program->GlobalsUsed(), 140);
        EXPECT_STREQ(program->GetDefIndex(1)->Name(), "<RETURN>_x");
        // The third component sits two 4-byte floats, 8 bytes, into the return vector: the
        // component definitions alias the vector's storage rather than owning their own.
        EXPECT_EQ(program->GetDefIndex(3)->value.bytes, program->returnDef->value.bytes + 8);
        EXPECT_STREQ(program->sysDef->Name(), "sys");
    }
    EXPECT_NE(game.printed.find("Initializing scripts\n"), std::string::npos);
}

TEST_F(ScriptProgramTest, RestartReturnsToTheStartupState) {
    files.files["script/vorn_main.script"] = "float g = 3;\nvoid main() { g = 4; }\n";
    program->Startup("script/vorn_main.script");
    const int statements = program->NumStatements();
    const int defs = program->NumDefs();
    const int types = program->NumTypes();
    const int functions = program->NumFunctions();
    const int globals = program->GlobalsUsed();
    const int fileCount = program->NumFilenames();
    // This raw pointer into global storage is kept across Restart and read again at the end, so
    // the restart has to restore the value in place.
    float* g = program->GetDef(nullptr, "g", &defNamespace)->value.floatPtr;
    // main would store 4, so reading 3 shows that the initializer has been applied while main has
    // not run.
    EXPECT_EQ(*g, 3.0f);

    *g = 9.0f;
    // Adds a type, a function and a file name on top of the start-up state, so that each count
    // compared below has something to roll back.
    ASSERT_TRUE(program->CompileText("map.script", "object o { vector v; };\nvoid mapmain() { g = 5; }\n", false));
    EXPECT_NE(program->FindFunction("mapmain"), nullptr);
    program->Restart();
    EXPECT_EQ(program->NumStatements(), statements);
    EXPECT_EQ(program->NumDefs(), defs);
    EXPECT_EQ(program->NumTypes(), types);
    EXPECT_EQ(program->NumFunctions(), functions);
    EXPECT_EQ(program->GlobalsUsed(), globals);
    EXPECT_EQ(program->NumFilenames(), fileCount);
    EXPECT_EQ(program->FindFunction("mapmain"), nullptr);
    EXPECT_EQ(program->FindType("o"), nullptr);
    // The 9 written by hand is gone: Restart restores the values globals had after start-up, not
    // just the number of bytes in use.
    EXPECT_EQ(*g, 3.0f);
    EXPECT_NE(program->FindFunction("main"), nullptr);
    EXPECT_EQ(files.liveBuffers, 0);
}

// A start-up whose script fails leaves nothing for Restart to trip over, and runs nothing.
TEST_F(ScriptProgramTest, FailedStartupFreesTheProgram) {
    files.files["script/vorn_main.script"] = "void main() { nothing(); }\n";
    // The call to an undeclared function makes the compile fail in the middle of Startup.
    EXPECT_NE(ErrorOf([&] { program->Startup("script/vorn_main.script"); }), "");
    EXPECT_FALSE(program->IsStarted());
    EXPECT_EQ(program->NumDefs(), 0);
    // The cached definition pointer must be cleared along with the definitions, or it would point
    // at freed storage.
    EXPECT_EQ(program->returnDef, nullptr);
    // On a program that is not started, Restart must neither throw nor rebuild the builtins; both
    // counts stay at 0.
    program->Restart();
    EXPECT_EQ(program->NumDefs(), 0);
    EXPECT_EQ(program->NumStatements(), 0);
    EXPECT_EQ(files.liveBuffers, 0);

    // The failure must not be sticky: the same path with a valid source starts normally.
    files.files["script/vorn_main.script"] = "void main() { ; }\n";
    program->Startup("script/vorn_main.script");
    EXPECT_TRUE(program->IsStarted());
}

TEST_F(ScriptProgramTest, MissingFilesAndFailedCompilesRaiseGameErrors) {
    program->Startup(nullptr);
    EXPECT_EQ(ErrorOf([&] { program->CompileFile("script/none.script"); }), "Couldn't load script/none.script\n");
    // A valid function compiles without an error and can be found by its name straight away.
    EXPECT_EQ(ErrorOf([&] { program->CompileFunction("f", "void f() { ; }"); }), "");
    EXPECT_NE(program->FindFunction("f"), nullptr);
}

TEST_F(ScriptProgramTest, CompilingOneFileTwiceNamesItOnce) {
    files.files["script/a.script"] = "float a;\n";
    program->Startup(nullptr);
    program->CompileFile("script/a.script");
    const int count = program->NumFilenames();
    // The second compile gets as far as the declaration of a before failing, so the file name has
    // been looked up again by then and must match the existing entry.
    EXPECT_NE(ErrorOf([&] { program->CompileFile("script/a.script"); }), "");  // a redeclared
    EXPECT_EQ(program->NumFilenames(), count);
    int named = 0;
    for (int i = 0; i < program->NumFilenames(); i++) {
        named += strcmp(program->GetFilename(i), "script/a.script") == 0;
    }
    EXPECT_EQ(named, 1);
}

// Each limit is inclusive: the table fills to exactly its maximum, the next request throws, and
// for statements and functions the count is checked again, since a count raised before the check
// would end one past the table.
TEST_F(ScriptProgramTest, LimitsAreExactAndCountsStayAtThem) {
    program->Startup(nullptr);
    // Startup already holds one statement, so the loop runs on the live count instead of a fixed
    // number of calls.
    while (program->NumStatements() < MAX_STATEMENTS) {
        program->AllocStatement();
    }
    EXPECT_EQ(CompileError([&] { program->AllocStatement(); }),
              "Exceeded maximum allowed number of statements (81920)");
    EXPECT_EQ(program->NumStatements(), MAX_STATEMENTS);

    // One definition serves every function allocated here, because only the function table is
    // meant to fill up.
    vxScriptVarDef* def = program->AllocDef(&typeFunction, "f", &defNamespace, true);
    while (program->NumFunctions() < MAX_FUNCS) {
        program->AllocFunction(def);
    }
    EXPECT_EQ(CompileError([&] { program->AllocFunction(def); }),
              "Exceeded maximum allowed number of functions (3072)");
    EXPECT_EQ(program->NumFunctions(), MAX_FUNCS);

    // The remainder is computed at the call, so it allows for whatever the earlier steps reserved.
    // Filling to the last byte succeeds, and a single byte more throws.
    program->ReserveMem(MAX_GLOBALS - program->GlobalsUsed());
    EXPECT_EQ(program->GlobalsUsed(), MAX_GLOBALS);
    EXPECT_EQ(CompileError([&] { program->ReserveMem(1); }), "Exceeded global memory size (296608 bytes)");
}

// Each byte is multiplied by its index plus 119 and the products are added, so swapping letters
// changes the key. For "ab" that is 119 * 97 + 120 * 98 = 23303.
TEST_F(ScriptProgramTest, NameHashWeighsEachByteByItsPosition) {
    EXPECT_EQ(vxScriptProgram::NameHashKey(""), 0);
    EXPECT_EQ(vxScriptProgram::NameHashKey("ab"), 119 * 'a' + 120 * 'b');
    // Bytes count as unsigned: 0xff adds 119 * 255 = 30345, where a signed char would give -119.
    EXPECT_EQ(vxScriptProgram::NameHashKey("\xff"), 119 * 255);
}

// A trigger's "call" can name anything: a name long enough to pass INT_MAX wraps its key and
// is still found (or not) by its text.
TEST_F(ScriptProgramTest, LongNamesWrapTheirKeysAndAreStillFound) {
    program->Startup(nullptr);
    // With 6400 letters the sum is 2591001825, past INT_MAX but below 2^32, so the key becomes
    // -1703965471 and lookups must cope with a negative key. With 100000 letters the sum passes
    // 2^32 many times over.
    for (size_t length : {size_t(6400), size_t(100000)}) {
        SCOPED_TRACE(length);
        std::string name(length, 'z');
        name[length / 2] = 'a';
        // The 64-bit sum holds the exact total, so the expected key does not depend on the
        // wrapping being tested.
        uint64_t sum = 0;
        for (size_t i = 0; i < length; i++) {
            sum += (i + 119) * static_cast<unsigned char>(name[i]);
        }
        ASSERT_GT(sum, uint64_t(INT_MAX));
        // The cast to uint32_t keeps the sum modulo 2^32, and the cast to int then reads the same
        // bits as signed.
        EXPECT_EQ(vxScriptProgram::NameHashKey(name.c_str()), static_cast<int>(static_cast<uint32_t>(sum)));

        EXPECT_EQ(program->FindFunction(name.c_str()), nullptr);
        EXPECT_EQ(program->GetDef(nullptr, name.c_str(), &defNamespace), nullptr);
        vxScriptVarDef* def = program->AllocDef(&typeFloat, name.c_str(), &defNamespace, false);
        EXPECT_EQ(program->GetDef(nullptr, name.c_str(), &defNamespace), def);
        // Changing the first letter from z to y lowers the sum by 119, and a name that differs in
        // one byte must not match the long one.
        name[0] = 'y';
        EXPECT_EQ(program->GetDef(nullptr, name.c_str(), &defNamespace), nullptr);
    }
}

// Depth counts the steps from the scope asked about outwards: 1 is that scope itself, 2 the one
// enclosing it, and 0 means the definition is not visible from there. The smallest non-zero depth
// wins, and among equals the definition allocated last.
TEST_F(ScriptProgramTest, GetDefPrefersTheNearestScopeThenTheNewest) {
    program->Startup(nullptr);
    vxScriptVarDef* n = program->AllocDef(&typeNamespace, "n", &defNamespace, true);
    vxScriptVarDef* outer = program->AllocDef(&typeFloat, "x", &defNamespace, false);
    EXPECT_EQ(program->GetDef(nullptr, "x", n), outer);  // depth 2
    vxScriptVarDef* inner = program->AllocDef(&typeFloat, "x", n, false);
    EXPECT_EQ(program->GetDef(nullptr, "x", n), inner);  // depth 1 beats 2
    EXPECT_EQ(program->GetDef(nullptr, "x", &defNamespace), outer);
    vxScriptVarDef* newer = program->AllocDef(&typeFloat, "x", &defNamespace, false);
    EXPECT_EQ(program->GetDef(nullptr, "x", &defNamespace), newer);
    // Without a scope there is nothing to search, so the result is null even though x exists twice
    // globally.
    EXPECT_EQ(program->GetDef(nullptr, "x", nullptr), nullptr);
    // Passing a type makes the lookup demand it: the x found from n is a float, so asking for a
    // string throws instead of returning null.
    EXPECT_EQ(CompileError([&] { program->GetDef(&typeString, "x", n); }), "Type mismatch on redeclaration of x");

    EXPECT_EQ(inner->DepthOfScope(n), 1);
    EXPECT_EQ(outer->DepthOfScope(n), 2);
    // Lookups only go outwards, so a definition inside n cannot be seen from the global namespace.
    EXPECT_EQ(inner->DepthOfScope(&defNamespace), 0);
}

TEST_F(ScriptProgramTest, FindFunctionFollowsScopesAndSkipsEvents) {
    ASSERT_EQ(Compile("namespace n { namespace m { void f() { ; } } void g() { ; } }\n"
                      "object base { void speak(); };\nobject derived : base { float x; };\n"
                      "void base::speak() { ; }\nvoid speak() { ; }\nvoid top() { ; }\n"),
              "");
    EXPECT_STREQ(program->FindFunction("n::m::f")->Name(), "n::m::f");
    EXPECT_STREQ(program->FindFunction("n::g")->Name(), "n::g");
    EXPECT_STREQ(program->FindFunction("base::speak")->Name(), "base::speak");
    EXPECT_STREQ(program->FindFunction("top")->Name(), "top");
    // An unknown scope and an unknown name inside a known scope both give null rather than an
    // error.
    EXPECT_EQ(program->FindFunction("nowhere::f"), nullptr);
    EXPECT_EQ(program->FindFunction("n::nothing"), nullptr);
    EXPECT_EQ(program->FindFunction("activate"), nullptr);
    // The path resolves, but to a namespace, and only functions count.
    EXPECT_EQ(program->FindFunction("n::m"), nullptr);

    // The member search meets the global function before the super class's member.
    const vxTypeDef* derived = program->FindType("derived");
    ASSERT_NE(derived, nullptr);
    EXPECT_STREQ(program->FindFunction("speak", derived)->Name(), "speak");
    EXPECT_STREQ(program->FindFunction("speak", program->FindType("base"))->Name(), "base::speak");
    // A field is found by name in the object but is not a function, so the result is null.
    EXPECT_EQ(program->FindFunction("x", derived), nullptr);
}

TEST_F(ScriptProgramTest, SetEntityBindsOnlyExistingEntityGlobals) {
    // Mentioning $door in the source is what creates the global; SetEntity is then given the name
    // without the dollar sign.
    ASSERT_EQ(Compile("void f() { entity e; e = $door; }\n"), "");
    vxScriptVarDef* door = program->GetDef(nullptr, "$door", &defNamespace);
    ASSERT_NE(door, nullptr);
    vxEntity* ent = game.Spawn(7, 5, "door");
    program->SetEntity("door", ent);
    // Entity number 7 with spawn identifier 5 is stored as 5 * 4096 + 7 = 20487.
    EXPECT_EQ(*door->value.intPtr, 5 << 12 | 7) << "the spawn identifier above the number";
    program->SetEntity("door", nullptr);
    // Zero is the stored form of no entity, which is why the identifier and number above are not
    // kept as a plain 0-based index.
    EXPECT_EQ(*door->value.intPtr, 0);
    const int defs = program->NumDefs();
    // No script mentions $window, so the call is ignored and must not create a definition.
    program->SetEntity("window", ent);
    EXPECT_EQ(program->NumDefs(), defs);
}

// The integer, vector and entity results share the storage of returnDef, so each one is checked
// before the next call overwrites it. Strings have a definition of their own.
TEST_F(ScriptProgramTest, ReturnValuesLandInTheReturnDefinitions) {
    program->Startup(nullptr);
    program->ReturnInteger(3);
    // Integers are returned as floats: the storage holds 3.0f, not the bit pattern of 3.
    EXPECT_EQ(*program->returnDef->value.floatPtr, 3.0f);
    const float v[3] = {1, 2, 3};
    program->ReturnVector(v);
    EXPECT_EQ(program->returnDef->value.floatPtr[2], 3.0f);
    program->ReturnString(std::string(300, 'a').c_str());
    // A longer string is cut to 127 characters and stays terminated.
    EXPECT_EQ(strlen(program->returnStringDef->value.stringPtr), 127u);
    vxEntity* ent = game.Spawn(41, 3, "thing");
    program->ReturnEntity(ent);
    // Entities are stored as integer bits, here 3 * 4096 + 41 = 12329.
    EXPECT_EQ(*program->returnDef->value.intPtr, 3 << 12 | 41);
}

// Folding truncates through one saturating conversion and never divides by zero.
TEST_F(ScriptProgramTest, FoldedModuloIsDefinedForEveryOperand) {
    // Operands are truncated to int first, so 7.9 % 2.9 becomes 7 % 2 = 1. 10000000000.0 saturates
    // to 2147483647, which leaves 1 when divided by 3. The result takes the sign of the left
    // operand, hence -1 for -7 % 2. INT_MIN % -1 must give 0 without doing the division, which
    // overflows in C++.
    const struct {
        const char* expression;
        float value;
    } cases[] = {
        {"7 % 2", 1.0f},
        {"-7 % 2", -1.0f},
        {"-2147483648 % -1", 0.0f},
        {"10000000000.0 % 3", 1.0f},
        {"7.9 % 2.9", 1.0f},
        {"~0", -1.0f},
        {"int(-10000000000.0)", static_cast<float>(INT_MIN)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Compile(std::string("float x;\nvoid f() { x = ") + c.expression + "; }\n"), "") << c.expression;
        // If the expression was folded, the body starts with the store itself and its source
        // operand a is the constant, so the value can be read without running anything. An
        // unfolded operator would put its own statement first.
        const vxScriptStatement& store = FirstStatementOf("f");
        EXPECT_EQ(store.op, OP_STORE_F) << c.expression;
        EXPECT_EQ(*store.a->value.floatPtr, c.value) << c.expression;
    }
}

TEST_F(ScriptProgramTest, BooleanArgumentsPushAsEntitiesAndEarlyCallsAreFlagged) {
    ASSERT_EQ(Compile("void g(boolean b) { ; }\nvoid f() { boolean b; g(b); }\n"
                      "object o { void early(float a); void late(float a); void caller(); };\n"
                      "void o::late(float a) { ; }\n"
                      "void o::caller() { early(1); late(1); }\nvoid o::early(float a) { ; }\n"),
              "");
    // The first statement of f pushes b for the call to g.
    EXPECT_EQ(FirstStatementOf("f").op, OP_PUSH_ENT);
    const vxScriptFunction* caller = program->FindFunction("o::caller");
    ASSERT_NE(caller, nullptr);
    // Comparing the whole list fixes the number and order of the calls as well as their flags. The
    // body of early comes after caller, so its call carries 1; late is already defined and its
    // call carries 0.
    std::vector<int> flags;
    for (int i = 0; i < caller->numStatements; i++) {
        const vxScriptStatement& s = program->GetStatement(caller->firstStatement + i);
        if (s.op == OP_OBJECTCALL) {
            flags.push_back(s.flags);
        }
    }
    EXPECT_EQ(flags, (std::vector<int>{1, 0}));
    // The old checksum form differs only where a flagged call stands.
    EXPECT_NE(program->CalculateChecksum(true), program->CalculateChecksum(false));
}

TEST_F(ScriptProgramTest, ChecksumIsTheSameInBothFormsWithoutFlaggedCalls) {
    ASSERT_EQ(Compile("float x;\nvoid f() { x = x + 1; }\n"), "");
    // Saved before the next Compile, which replaces the program it was computed from.
    const unsigned int checksum = program->CalculateChecksum(false);
    EXPECT_EQ(program->CalculateChecksum(true), checksum);
    // Only the operator differs from the first source, so the checksum has to take in the compiled
    // code and not just names or counts.
    ASSERT_EQ(Compile("float x;\nvoid f() { x = x * 1; }\n"), "");
    EXPECT_NE(program->CalculateChecksum(false), checksum);
}

TEST_F(ScriptProgramTest, ListingLeavesOutEventsAndListsEmptyFunctions) {
    program->Startup(nullptr);
    ASSERT_TRUE(program->CompileText("test.script", "void f() { }\n", false));
    // The file's formatted writes end lines with CR LF.
    EXPECT_EQ(Listing(),
              "\r\nfunction f() 0 stack used, 0 parms, 0 locals {\r\n"
              "         test.script(1):\t     1:          RETURN\t\r\n}\r\n");
    vxScriptVarDef* def = program->AllocDef(&typeFunction, "declared", &defNamespace, true);
    // This function has a definition but no compiled body, so its block must be listed with no
    // statements at all, not even a RETURN.
    program->AllocFunction(def);
    EXPECT_NE(Listing().find("\r\nfunction declared() 0 stack used, 0 parms, 0 locals {\r\n}\r\n"), std::string::npos);
}

// Every event of the scripted mover is declared by the shipped definitions, so a level script
// reaches each with its own argument types.
TEST_F(ScriptProgramTest, TheScriptedMoversWholeVocabularyIsReachableFromAScript) {
    // Compiling is the whole check: an undeclared event or an argument of the wrong type would
    // give an error, and nothing is run. Adding the two queries in one expression also needs their
    // results to be usable as numbers.
    ASSERT_EQ(Compile("void f() {\n"
                      "    entity m = $m;\n"
                      "    m.speed(100); m.time(2); m.accelTime(0.5); m.decelTime(0.5);\n"
                      "    m.move(90, 64); m.accelTo(200, 1); m.decelTo(0, 1);\n"
                      "    m.rotateDownTo(2, 90); m.rotateUpTo(2, 90); m.rotate('0 45 0');\n"
                      "    m.bob(2, 0, '0 0 8'); m.sway(2, 0, '0 10 0');\n"
                      "    m.accelSound(\"a\"); m.decelSound(\"d\"); m.moveSound(\"m\");\n"
                      "    m.enableSplineAngles(); m.disableSplineAngles(); m.removeInitialSplineAngles();\n"
                      "    m.startSpline($m); m.stopSpline();\n"
                      "    float busy = m.isMoving() + m.isRotating();\n"
                      "}\n"),
              "");
}

// The binary mover's, the elevator's, the plats' and doors' and the triggers' events are
// declared by the shipped definitions too, so a level script opens a door or sends a lift.
TEST_F(ScriptProgramTest, TheDoorsElevatorsAndTriggersEventsAreReachableFromAScript) {
    // As above, only the compile is checked, so no entity has to be bound to $m.
    ASSERT_EQ(Compile("void f() {\n"
                      "    entity m = $m;\n"
                      "    m.openPortal(); m.closePortal();\n"
                      "    m.postArrival(); m.gotoFloor(1);\n"
                      "    m.enable(); m.disable(); m.open(); m.close(); m.lock(1);\n"
                      "    float shut = m.isOpen() + m.isLocked();\n"
                      "    m.goToPos(1);\n"
                      "}\n"),
              "");
}

TEST_F(ScriptProgramTest, CompileStatsFollowEveryFileCompile) {
    // Clearing first makes sure that the lines found below come from this compile and not from the
    // fixture's earlier output.
    game.printed.clear();
    ASSERT_EQ(Compile("void f() { ; }\n"), "");
    // Entries that end in a comma or colon stop short of the sizes, so those are left unchecked.
    // Two statements taking 40 bytes fix a statement at 20 bytes. The source defines one function,
    // so the other 466 come from what Compile loads with it, and adding or removing declarations
    // there changes this number.
    for (const char* line : {"----- Compile stats -----\n", "Memory usage:\n", "     Strings: 2, ",
                             "  Statements: 2, 40 bytes\n", "   Functions: 467, ", "   Variables: ", "    Mem used: ",
                             " Static data: ", "   Allocated: ", " Thread size: ", "Compiled '"}) {
        EXPECT_NE(game.printed.find(line), std::string::npos) << line;
    }
    // Without this second clear the search would find the statistics of the compile above.
    game.printed.clear();
    EXPECT_TRUE(program->CompileText("console", "void g() { ; }", true));
    EXPECT_EQ(game.printed.find("Compile stats"), std::string::npos);
}

}  // namespace
