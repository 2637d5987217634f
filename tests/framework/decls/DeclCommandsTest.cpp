// The level cycle (what is purged and parsed again), the console commands' exact output,
// decl_show's prints, the precache list, completions and generated declarations.
#include <gtest/gtest.h>

#include "core/lib/Dict.h"
#include "framework/files/File.h"
#include "tests/framework/decls/DeclFixture.h"

namespace {

// Drives the global declaration manager through small material files and simulated level loads,
// then compares its state, console text and generated output with exact strings. StartLevels
// leaves four materials in four different conditions, and the list, print and touch tests read
// their expectations from that setup, so changing it changes their strings. The completion
// callback is static and collects into a shared vector, which has to be cleared before each use.
class DeclCommandsTest : public DeclFixture {
protected:
    // start: used at start-up; level1: used during the first level; never: parsed, never used.
    void StartLevels() {
        // The order in the text fixes the indexes the tests rely on: start is 0, level1 is 1,
        // never is 2. The material missing is added later and becomes 3.
        PutGame("materials/m.mtr", "start { } level1 { } never { }");
        StartDecls();
        // Found before any level load begins, so it counts as loaded outside a level and survives
        // both later loads.
        declManagerLocal.FindMaterial("start");
        declManagerLocal.BeginLevelLoad();
        declManagerLocal.FindMaterial("level1");
        declManagerLocal.EndLevelLoad();
        // Finding it again after the load has ended must not turn it into start-up data; otherwise
        // the next load would keep it.
        declManagerLocal.FindMaterial("level1");
        EXPECT_FALSE(Record(DECL_MATERIAL, "level1")->loadedOutsideLevel);

        // The second load purges level1 back to unparsed, while start stays parsed.
        declManagerLocal.BeginLevelLoad();
        // No file declares this name, so the find creates an implicit material, parsed and
        // referenced in this level.
        declManagerLocal.FindMaterial("missing");
        declManagerLocal.EndLevelLoad();
        // Access by index with forced parsing does not count as a use, which gives a material that
        // is parsed but never referenced.
        declManagerLocal.DeclByIndex(DECL_MATERIAL, 2, true);
    }
    static std::vector<std::string> completions;
    static void Collect(const char* s) { completions.push_back(s); }
};
std::vector<std::string> DeclCommandsTest::completions;

TEST_F(DeclCommandsTest, LevelLoadsPurgeOnlyLevelData) {
    StartLevels();
    const vxDeclLocal* start = Record(DECL_MATERIAL, "start");
    const vxDeclLocal* level1 = Record(DECL_MATERIAL, "level1");
    EXPECT_EQ(start->GetState(), PARSED);
    EXPECT_EQ(level1->GetState(), UNPARSED);
    EXPECT_FALSE(level1->referencedThisLevel);
    EXPECT_TRUE(level1->everReferenced);
    // Default data until found again; then the real text.
    EXPECT_EQ(declManagerLocal.FindMaterial("level1")->GetState(), PARSED);
}

TEST_F(DeclCommandsTest, ListsShowCurrentEverAndAll) {
    StartLevels();
    // With no argument only materials referenced in the current level are listed: start and
    // missing, so 2 of 4. The start-up reference of start still counts after two loads.
    EXPECT_EQ(Run("listMaterials"),
              "--------------------\n"
              "*    0: start\n"
              "*    3: missing\n"
              "--------------------\n"
              "2 of 4 material\n");
    // Here "ever" follows the parsed state, not everReferenced: never is listed although nothing
    // used it, and level1 is left out because it was purged.
    EXPECT_EQ(Run("listMaterials ever"),
              "--------------------\n"
              "*    0: start\n"
              "     2: never\n"
              "*    3: missing\n"
              "--------------------\n"
              "3 of 4 material\n");
    // The argument is matched without regard to case. A star marks use in this level, a dot use in
    // an earlier one only, and a blank no use at all.
    EXPECT_EQ(Run("listMaterials ALL"),
              "--------------------\n"
              "*    0: start\n"
              ".    1: level1\n"
              "     2: never\n"
              "*    3: missing\n"
              "--------------------\n"
              "4 of 4 material\n");
    const std::string decls = Run("listDecls");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(decls.rfind("   0k    0 table\n   1k    4 material\n   0k    0 skin\n", 0), 0u) << decls;
    // The total of 4 includes the implicit material, but the file count stays 1 because that
    // material has no file of its own.
    EXPECT_NE(decls.find("   0k    0 testDecl\n4 total decls is 1 decl files\n0KB in text, 1KB in structures\n"),
              std::string::npos)
        << decls;
}

// The source line is the declaration's own, not that of the blank lines and comments before it.
TEST_F(DeclCommandsTest, PrintNamesTheLineOfTheDeclaration) {
    PutGame("materials/m.mtr", "first { }\n\n// the second one\n\n  second\n{ }\n");
    StartDecls();
    EXPECT_NE(Run("printMaterial first").find("source: materials/m.mtr:1\n"), std::string::npos);
    EXPECT_NE(Run("printMaterial second").find("source: materials/m.mtr:5\n"), std::string::npos)
        << Run("printMaterial second");
}

TEST_F(DeclCommandsTest, PrintShowsTextStateAndReferences) {
    StartLevels();
    EXPECT_EQ(Run("printMaterial"), "USAGE: Print<decl type> <decl name> [type specific parms]\n");
    // Printing an unknown name reports it, whereas FindMaterial would create an implicit material.
    EXPECT_EQ(Run("printMaterial nope"), "material 'nope' not found.\n");
    // The name is looked up without case or extension, so this reaches level1. The printed text
    // starts with a space because it begins right after the closing brace of the previous
    // declaration.
    EXPECT_EQ(Run("printMaterial Level1.tga"),
              "material level1:\n"
              "source: materials/m.mtr:1\n"
              "----------\n"
              " level1 { }\n"
              "----------\n"
              "Unparsed.\n"
              "Referenced in a previous level.\n"
              "register 21: 1.000000\n\n");  // purged: default data until used again
    // Printing only looks: it must not parse the purged material again.
    EXPECT_EQ(Record(DECL_MATERIAL, "level1")->GetState(), UNPARSED);
    EXPECT_EQ(Run("printMaterial missing"),
              "material missing:\n"
              "source: <implicit file>:0\n"
              "----------\n"
              "NO SOURCE\n"
              "----------\n"
              "Parsed.\n"
              "Currently referenced this level.\n"
              "register 21: 1.000000\n\n");  // the implicit text: the image of its own name
    EXPECT_NE(Run("printMaterial never").find("Parsed.\nNever referenced.\n"), std::string::npos);
}

TEST_F(DeclCommandsTest, TouchParsesAndMarks) {
    StartLevels();
    {
        char data[256];
        vxFile_Memory file("precache", data, sizeof(data));
        // Only materials referenced in this level are written, in index order, so the parsed but
        // unused never is skipped too.
        declManagerLocal.WritePrecacheCommands(&file);  // level1 was used only in the last level
        EXPECT_EQ(std::string(data, static_cast<size_t>(file.Length())),
                  "touch material start\r\ntouch material missing\r\n");
    }
    EXPECT_EQ(Run("touch material"),
              "usage: touch <type> <name>\n"
              "valid types: table material skin sound entityDef fx particle articulatedFigure pda video audio "
              "email export mapDef testDecl \n");
    EXPECT_EQ(Run("touch nosuch x"), "unknown decl type 'nosuch'\n");
    EXPECT_EQ(Run("touch material absent"), "material 'absent' not found\n");
    // The type name also ignores case, and a successful touch prints nothing.
    EXPECT_EQ(Run("touch Material level1"), "");
    EXPECT_TRUE(Record(DECL_MATERIAL, "level1")->referencedThisLevel);
    EXPECT_EQ(Record(DECL_MATERIAL, "level1")->GetState(), PARSED);

    char data[256];
    vxFile_Memory file("precache", data, sizeof(data));
    // Drops earlier output so that the comparison below sees only what the precache list prints.
    testCommon.Reset();
    declManagerLocal.WritePrecacheCommands(&file);
    const std::string lines = "touch material start\ntouch material level1\ntouch material missing\n";
    // The console echo ends lines with a plain newline, while the file gets carriage return and
    // newline. The touched level1 now appears between the other two, by index.
    EXPECT_EQ(testCommon.printed, lines);
    EXPECT_EQ(std::string(data, static_cast<size_t>(file.Length())),
              "touch material start\r\ntouch material level1\r\ntouch material missing\r\n");
}

TEST_F(DeclCommandsTest, DeclShowPrintsParsesIndentedAndReferences) {
    PutGame("materials/m.mtr", "a { } b { }");
    StartDecls();
    decl_show.SetInteger(1);
    testCommon.Reset();
    declManagerLocal.FindMaterial("a");
    declManagerLocal.FindMaterial("nothing");
    // Already parsed, so at level 1 this second find adds no line to the output.
    declManagerLocal.FindMaterial("a");
    // The missing material gets the implicit text naming the image of its own name.
    EXPECT_EQ(testCommon.printed, "parsing material a\nparsing material nothing\n    16x16 nothing\n");

    decl_show.SetInteger(2);
    testCommon.Reset();
    declManagerLocal.FindMaterial("A.tga");
    // Level 2 also reports finds of parsed materials, using the name as the caller wrote it rather
    // than the stored one.
    EXPECT_EQ(testCommon.printed, "referencing material A.tga\n");
    decl_show.SetInteger(0);
    testCommon.Reset();
    // This is the first use of b, so it is parsed here; the empty output shows that 0 silences
    // real parsing too.
    declManagerLocal.FindMaterial("b");
    EXPECT_EQ(testCommon.printed, "");
}

TEST_F(DeclCommandsTest, ReloadAndCompletions) {
    PutGame("materials/m.mtr", "a { } b { }");
    StartDecls();
    // No file has changed since start-up, so only the heading is printed; "all" reloads the file
    // regardless.
    EXPECT_EQ(Run("reloadDecls"), "reloading changed decl files:\n");
    EXPECT_EQ(Run("reloadDecls all"), "reloading all decl files:\n...loading 'materials/m.mtr'\n");

    completions.clear();
    cmdSystem->ArgCompletion("listMaterials ", Collect);
    EXPECT_EQ(completions,
              (std::vector<std::string>{"listMaterials current", "listMaterials all", "listMaterials ever"}));
    completions.clear();
    cmdSystem->ArgCompletion("printMaterial ", Collect);
    EXPECT_EQ(completions, (std::vector<std::string>{"printMaterial a", "printMaterial b"}));
    // Neither reloading nor offering names for completion parses a declaration.
    EXPECT_EQ(Record(DECL_MATERIAL, "a")->GetState(), UNPARSED);
}

TEST_F(DeclCommandsTest, GeneratedDeclarations) {
    StartDecls();
    vxDict dict;
    dict.Set("model", "x.lwo");
    dict.Set("size", "2");
    // Each of these names must be refused with exactly one warning, even with overwriting allowed.
    for (const char* refused : {"../escape", "/abs/name", "c:name", ""}) {
        testCommon.Reset();
        EXPECT_EQ(declManagerLocal.GenerateDeclaration(DECL_TEST, refused, dict, true), nullptr) << refused;
        EXPECT_EQ(testCommon.warnings.size(), 1u) << refused;
    }
    // The disk is checked as well, since a null result alone would not show that nothing was
    // written.
    EXPECT_FALSE(Exists("save/korvath/_program_generated"));
    EXPECT_FALSE(Exists("save/escape.tst"));

    testCommon.Reset();
    // Two separate failures: mapDef is a known type without a folder to generate into, while 25 is
    // not a registered type at all.
    EXPECT_EQ(declManagerLocal.GenerateDeclaration(DECL_MAPDEF, "x", dict, true), nullptr);
    EXPECT_EQ(declManagerLocal.GenerateDeclaration(static_cast<declType_t>(25), "x", dict, true), nullptr);
    EXPECT_EQ(Warnings(), "Generate def 'x' folder '14' not found\nGenerate def 'x' type '25' not found\n");

    const vxDecl* made = declManagerLocal.GenerateDeclaration(DECL_TEST, "gen/one", dict, false);
    ASSERT_NE(made, nullptr);
    const std::string text = "testDecl gen/one {\n    \"model\" \"x.lwo\"\n    \"size\" \"2\"\n}";
    EXPECT_EQ(vxTestDecl::parsed.back(), text);
    EXPECT_EQ(made->GetState(), PARSED);
    EXPECT_STREQ(made->GetFileName(), "_program_generated/testdecls/gen/one.tst");
    // The declaration keeps its generated file name, but no file of that name remains after the
    // call.
    EXPECT_FALSE(Exists("save/korvath/_program_generated/testdecls/gen/one.tst"));

    // Without overwrite the existing declaration is returned and nothing is written.
    const size_t parses = vxTestDecl::parsed.size();
    dict.Set("size", "3");
    EXPECT_EQ(declManagerLocal.GenerateDeclaration(DECL_TEST, "gen/one", dict, false), made);
    // An unchanged parse count proves that the new size was ignored.
    EXPECT_EQ(vxTestDecl::parsed.size(), parses);
    // Overwriting parses the new text into the same object, so pointers held by callers stay
    // valid.
    EXPECT_EQ(declManagerLocal.GenerateDeclaration(DECL_TEST, "gen/one", dict, true), made);
    EXPECT_NE(vxTestDecl::parsed.back().find("\"size\" \"3\""), std::string::npos);

    // Restricted to archives, the written file cannot be read back: the text is parsed from
    // memory all the same.
    fs_restrict.SetBool(true);
    testCommon.Reset();
    const vxDecl* restricted = declManagerLocal.GenerateDeclaration(DECL_TEST, "gen/two", dict, false);
    ASSERT_NE(restricted, nullptr);
    EXPECT_EQ(vxTestDecl::parsed.back(), "testDecl gen/two {\n    \"model\" \"x.lwo\"\n    \"size\" \"3\"\n}");
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
    declManagerLocal.Reload(false);  // the file is gone: left alone
    EXPECT_TRUE(testCommon.warnings.empty()) << Warnings();
}

}  // namespace
