// Shared constants: the compiler finds a literal's or a jump's constant through an index, and
// the program it makes is the one the plain walk of the constant chain makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/script/ScriptCompiler.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

class ScriptImmediateTest : public ScriptTest {
protected:
    ScriptImmediateTest() {
        const std::filesystem::path folder = std::filesystem::path(VX_TEST_DATA) / ".." / ".." / "base" / "script";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.files["script/" + entry.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    ~ScriptImmediateTest() override { vxScriptCompiler::indexImmediates = true; }

    // What a definition's value word means, independent of where the program's memory lies.
    std::string ValueOf(const vxScriptVarDef* def) const {
        const unsigned char* globals = program->globals;
        if (def->state != vxScriptVarDef::DEF_STACK && def->value.bytes >= globals &&
            def->value.bytes < globals + program->GlobalsUsed()) {
            return "g" + std::to_string(def->value.bytes - globals);
        }
        if (def->Kind() == KIND_FUNCTION) {
            return def->value.functionPtr ? std::string("f") + def->value.functionPtr->Name() : "f-";
        }
        return std::to_string(def->value.intValue);
    }

    // The program as text: every statement with its operands' definition numbers, every
    // definition, and the global bytes.
    std::string Fingerprint() const {
        std::string out;
        for (int i = 0; i < program->NumStatements(); i++) {
            const vxScriptStatement& s = program->GetStatement(i);
            out += std::to_string(s.op) + " " + std::to_string(s.flags) + " " + std::to_string(s.line) + " " +
                   std::to_string(s.file);
            for (const vxScriptVarDef* operand : {s.a, s.b, s.c}) {
                out += " " + std::to_string(operand ? operand->index : -1);
            }
            out += "\n";
        }
        for (int i = 0; i < program->NumDefs(); i++) {
            const vxScriptVarDef* def = program->GetDefIndex(i);
            out += std::to_string(def->index) + " " + def->Name() + " " + (def->type ? def->type->Name() : "-") + " " +
                   std::to_string(def->scope ? def->scope->index : -1) + " " + std::to_string(def->state) + " " +
                   std::to_string(def->useCount) + " " + ValueOf(def) + "\n";
        }
        out.append(reinterpret_cast<const char*>(program->globals), static_cast<size_t>(program->GlobalsUsed()));
        return out;
    }

    // The shipped start-up script, a generated map script after it, then a console line: each
    // compile starts a compiler of its own over the constants the earlier ones left.
    std::string CompileAll(bool index, const std::string& mapScript) {
        vxScriptCompiler::indexImmediates = index;
        program.reset(new vxScriptProgram);
        game.program = program.get();
        std::string out;
        program->Startup("script/vorn_main.script");
        EXPECT_GT(program->NumFunctions(), 0);
        out += Fingerprint();
        EXPECT_TRUE(program->CompileText("maps/generated.script", mapScript.c_str(), false));
        out += Fingerprint();
        EXPECT_TRUE(program->CompileText("console", "void consoleLine() { float x = -3; x = x * -0.25; }", true));
        out += Fingerprint();
        return out;
    }

    int CountStringImmediates(const char* text) const {
        int n = 0;
        for (const vxScriptVarDef* def = program->GetDefList("<IMMEDIATE>"); def; def = def->next) {
            n += def->Kind() == KIND_STRING && strcmp(def->value.stringPtr, text) == 0;
        }
        return n;
    }
};

// Functions of many distinct and repeated literals: numbers, negated numbers and folded sums
// (whose constants are freed again), -0 beside 0, vectors, strings and every kind of jump.
std::string GeneratedScript(int functions) {
    std::string text;
    for (int i = 0; i < functions; i++) {
        const std::string n = std::to_string(i);
        text += "float g" + n + " = " + n + ".5;\n";
        text += "void gen" + n + "(float a) {\n";
        text += "    float c;\n    vector v;\n    string s;\n";
        text += "    c = a * " + std::to_string(i % 37) + " + -" + std::to_string(i % 11) + ";\n";
        text += "    c = c + (3 * 4) - (" + std::to_string(i % 5) + " + 2) + -0;\n";
        text += "    v = '" + n + " 0 -0';\n    v = v + '1 2 3';\n";
        text += "    s = \"name_" + std::to_string(i % 50) + "\";\n    s = \"fixed\";\n";
        text += "    if (c > " + n + ") {\n        c = 1;\n    } else {\n        c = 2;\n    }\n";
        text +=
            "    while (c < 10) {\n        c = c + 0.25;\n        if (c == 7) {\n            break;\n        }\n    "
            "}\n";
        text += "    for (c = 0; c < " + std::to_string(i % 7) + "; c++) {\n        a = a + c;\n    }\n";
        text += "    do {\n        c = c - 1;\n    } while (c > -" + std::to_string(i % 3) + ");\n";
        text += "    g" + n + " = a + " + n + ".5;\n    return;\n}\n";
    }
    return text;
}

TEST_F(ScriptImmediateTest, TheIndexMakesTheProgramTheChainWalkMakes) {
    const std::string mapScript = GeneratedScript(400);
    const std::string walked = CompileAll(false, mapScript);
    const int walkedConstants = program->NumDefs();
    const std::string indexed = CompileAll(true, mapScript);
    EXPECT_EQ(walkedConstants, program->NumDefs());
    ASSERT_EQ(walked.size(), indexed.size());
    size_t first = 0;
    while (first < walked.size() && walked[first] == indexed[first]) {
        first++;
    }
    EXPECT_EQ(first, walked.size()) << "first difference at byte " << first << ": "
                                    << walked.substr(first > 80 ? first - 80 : 0, 160) << "\n-- indexed --\n"
                                    << indexed.substr(first > 80 ? first - 80 : 0, 160);
    // And the constants are shared at all: one "fixed" for 400 functions.
    EXPECT_EQ(1, CountStringImmediates("fixed"));
    EXPECT_EQ(1, CountStringImmediates("name_49"));
}

}  // namespace
