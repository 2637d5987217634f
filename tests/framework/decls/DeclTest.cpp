// Declaration records and lookups: canonical names, parse on first use, default data for
// missing and broken declarations, texts set in memory, generated default texts, made and
// renamed declarations, and the checksum over all file texts.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "core/math/MD5.h"
#include "renderer/Material.h"
#include "tests/framework/decls/DeclFixture.h"

namespace {

// Tests write files with PutGame, and StartDecls makes their declarations known to the manager.
// Lookups then go through declManagerLocal, while Record reaches the underlying vxDeclLocal to
// check text, file and checksum. vxTestDecl::parsed collects the text of each parse, which is how
// the tests tell a parse from a plain lookup.
class DeclTest : public DeclFixture {};

TEST_F(DeclTest, CanonicalNamesFindOneDeclaration) {
    // Backslashes become slashes, and everything from the last dot on is dropped. That dot may sit
    // in a folder name, so "models/a.b/c" shrinks to "models/a", while "a.b.c" loses just ".c".
    const struct {
        const char* name;
        const char* canonical;
    } cases[] = {
        {"Textures\\Wall.TGA", "textures/wall"},
        {"textures/wall", "textures/wall"},
        {"TEXTURES/WALL.jpg", "textures/wall"},
        {"models/a.b/c", "models/a"},
        {"a.b.c", "a.b"},
        {"\xC4ngstr\xF6m", "\xC4ngstr\xF6m"},  // only A to Z are folded
        {"", ""},
    };
    for (const auto& c : cases) {
        char canonical[1024];
        vxDeclManagerLocal::CanonicalDeclName(c.name, canonical, sizeof(canonical));
        EXPECT_STREQ(canonical, c.canonical) << c.name;
    }
    // Each character is weighted by its position plus 119, so order matters: 97 * 119 + 98 * 120 =
    // 23303.
    EXPECT_EQ(vxDeclManagerLocal::DeclNameHash("ab"), 'a' * 119 + 'b' * 120);

    PutGame("testdecls/t.tst", "textures/wall { }");
    StartDecls();
    const vxDecl* wall = declManagerLocal.FindType(DECL_TEST, "textures/wall");
    ASSERT_NE(wall, nullptr);
    // Comparing pointers proves that the spellings share one record; the count of 1 below confirms
    // that no lookup added another.
    EXPECT_EQ(declManagerLocal.FindType(DECL_TEST, "Textures\\Wall.TGA"), wall);
    EXPECT_EQ(declManagerLocal.FindType(DECL_TEST, "TEXTURES/WALL.jpg"), wall);
    EXPECT_EQ(wall->GetState(), PARSED);
    EXPECT_EQ(declManagerLocal.GetNumDecls(DECL_TEST), 1);
}

TEST_F(DeclTest, LookupsParseOnFirstUseOnly) {
    PutGame("testdecls/t.tst", "a { } b { }");
    StartDecls();
    EXPECT_TRUE(vxTestDecl::parsed.empty());
    // Without parsing: no typed object yet, nothing marked.
    EXPECT_EQ(declManagerLocal.FindDeclWithoutParsing(DECL_TEST, "a"), nullptr);
    // The false argument asks for the record without parsing it. Index 1 is "b", the second
    // declaration in the file.
    const vxDecl* unparsed = declManagerLocal.DeclByIndex(DECL_TEST, 1, false);
    EXPECT_EQ(unparsed->GetState(), UNPARSED);
    EXPECT_FALSE(unparsed->EverReferenced());
    EXPECT_TRUE(vxTestDecl::parsed.empty());

    const vxDecl* a = declManagerLocal.FindType(DECL_TEST, "a");
    // The repeated lookup must leave the parse log at one entry.
    declManagerLocal.FindType(DECL_TEST, "a");
    ASSERT_EQ(vxTestDecl::parsed.size(), 1u);
    EXPECT_EQ(vxTestDecl::parsed[0], "a { }");
    EXPECT_TRUE(a->EverReferenced());
    EXPECT_EQ(declManagerLocal.FindDeclWithoutParsing(DECL_TEST, "a"), a);

    // A name no file declares: null without makeDefault (and no record), else defaulted.
    EXPECT_EQ(declManagerLocal.FindType(DECL_TEST, "nowhere", false), nullptr);
    EXPECT_EQ(declManagerLocal.GetNumDecls(DECL_TEST), 2);
    const vxDecl* made = declManagerLocal.FindType(DECL_TEST, "nowhere");
    EXPECT_EQ(made->GetState(), DEFAULTED);
    EXPECT_TRUE(made->IsImplicit());
    EXPECT_STREQ(made->GetFileName(), "<implicit file>");
    // Null and the empty string are both accepted and share the name "_emptyname". The std::string
    // on the right makes this a comparison of contents.
    EXPECT_EQ(declManagerLocal.FindType(DECL_TEST, nullptr)->GetName(), std::string("_emptyname"));
    EXPECT_EQ(declManagerLocal.FindType(DECL_TEST, "")->GetName(), std::string("_emptyname"));

    // A record that never got a source file reports this name, unlike the "<implicit file>" of a
    // declaration made on demand.
    EXPECT_STREQ(vxDeclLocal().GetFileName(), "*invalid*");
    EXPECT_EQ(declManagerLocal.GetDeclTypeFromName("MATERIAL"), DECL_MATERIAL);
    // DECL_MAX_TYPES is the answer for an unknown type name, so callers must test for it before
    // using the result as a type.
    EXPECT_EQ(declManagerLocal.GetDeclTypeFromName("nothing"), DECL_MAX_TYPES);
    // An index out of range and an unregistered type raise an error instead of returning null.
    EXPECT_THROW(declManagerLocal.DeclByIndex(DECL_TEST, 9), vxTestError);
    EXPECT_THROW(declManagerLocal.FindType(static_cast<declType_t>(25), "x"), vxTestError);
}

TEST_F(DeclTest, SetTextIsParsedOnlyAfterInvalidate) {
    PutGame("testdecls/t.tst", "a { old }");
    StartDecls();
    // FindType returns a const pointer, and SetText and Invalidate change the declaration.
    vxDecl* a = const_cast<vxDecl*>(declManagerLocal.FindType(DECL_TEST, "a"));
    a->SetText("testDecl a { new }");
    // The declaration still counts as parsed, so this does nothing and the log stays at one entry,
    // although the record already holds the new text.
    a->EnsureNotPurged();
    ASSERT_EQ(vxTestDecl::parsed.size(), 1u);
    EXPECT_EQ(Text(Record(DECL_TEST, "a")), "testDecl a { new }");
    // Drops the parsed state but keeps the text, so the next EnsureNotPurged parses what SetText
    // stored.
    a->Invalidate();
    EXPECT_FALSE(a->IsValid());
    a->EnsureNotPurged();
    ASSERT_EQ(vxTestDecl::parsed.size(), 2u);
    EXPECT_EQ(vxTestDecl::parsed[1], "testDecl a { new }");
    EXPECT_EQ(a->GetState(), PARSED);
}

// Generates its text once per parse, and defaults from inside Parse on the word "bad".
class vxGeneratingDecl : public vxDecl {
public:
    // Static because the manager creates the objects through the registered function. The count
    // outlives a test, so it is reset before use.
    static int generated;
    bool SetDefaultText() override {
        generated++;
        // The text stored here is what the following parse receives.
        SetText("gen x { made }");
        return true;
    }
    bool Parse(const char* text, int textLength) override {
        vxTestDecl::parsed.emplace_back(text, static_cast<size_t>(textLength));
        if (strstr(text, "bad")) {
            // MakeDefault calls Parse again with the default definition "{ }". That text lacks
            // "bad", so the nesting ends after one level.
            MakeDefault();
        }
        return true;
    }
};
int vxGeneratingDecl::generated = 0;

// Its default text defaults again, for ever.
class vxLoopingDecl : public vxDecl {
public:
    bool Parse(const char*, int) override {
        // Each MakeDefault parses the default definition, which lands here again. The depth
        // counter behind MakeDefault ends the recursion with a fatal error.
        MakeDefault();
        return false;
    }
};

TEST_F(DeclTest, GeneratedTextsAreParsedAndDropped) {
    PutGame("gen/t.gen", "bad { }");
    StartDecls();
    vxGeneratingDecl::generated = 0;
    // The type is registered before the folder, since the folder call names it as the type of its
    // files.
    declManagerLocal.RegisterDeclType("gen", static_cast<declType_t>(21),
                                      [] { return static_cast<vxDecl*>(new vxGeneratingDecl); });
    declManagerLocal.RegisterDeclFolder("gen", ".gen", static_cast<declType_t>(21));
    const vxDecl* x = declManagerLocal.FindType(static_cast<declType_t>(21), "x");
    EXPECT_EQ(vxGeneratingDecl::generated, 1);
    EXPECT_EQ(x->GetState(), PARSED);
    EXPECT_EQ(vxTestDecl::parsed.back(), "gen x { made }");
    const vxDeclLocal* record = Record(static_cast<declType_t>(21), "x");
    // The generated text is released after the parse, so the record goes back to having no text.
    EXPECT_EQ(record->textLength, 0);
    EXPECT_EQ(record->compressedText, nullptr);

    // MakeDefault from inside Parse leaves the declaration defaulted.
    const vxDecl* bad = declManagerLocal.FindType(static_cast<declType_t>(21), "bad");
    // The outer Parse still returns true after its MakeDefault call, and that must not turn the
    // state back to PARSED.
    EXPECT_EQ(bad->GetState(), DEFAULTED);
    EXPECT_EQ(vxTestDecl::parsed.back(), "{ }");
    EXPECT_EQ(vxGeneratingDecl::generated, 1);  // it had a text of its own

    declManagerLocal.RegisterDeclType("loop", static_cast<declType_t>(22),
                                      [] { return static_cast<vxDecl*>(new vxLoopingDecl); });
    // Caught by hand instead of with EXPECT_THROW, because the fatal flag and the message are
    // checked as well.
    try {
        declManagerLocal.FindType(static_cast<declType_t>(22), "x");
        FAIL() << "a default definition that never parses must end the program";
    } catch (const vxTestError& error) {
        EXPECT_TRUE(error.fatal);
        EXPECT_STREQ(error.what(), "vxDecl::MakeDefault: bad DefaultDefinition(): { }");
    }
    // The error leaves through many nested calls, so the counter must be back at zero, or the
    // leftover depth would count against the next MakeDefault.
    EXPECT_EQ(makeDefaultDepth, 0);
}

TEST_F(DeclTest, BrokenMaterialWarnsWithItsLineAndDefaults) {
    PutGame(
        "materials/m.mtr",
        "good\n{\n\tdiffusemap textures/good\n\tguisurf entity2\n}\n\nbroken\n{\n\t{\n\t\tmap textures/x\n\t{\n}\n");
    StartDecls();
    const vxMaterial* good = declManagerLocal.FindMaterial("good");
    EXPECT_EQ(good->GetState(), PARSED);
    EXPECT_EQ(good->GetNumStages(), 2);  // with the implicit "_flat" bump stage first
    EXPECT_EQ(good->GetEntityGui(), 2);
    EXPECT_STREQ(good->GetStage(1)->imageName.c_str(), "textures/good");
    EXPECT_EQ(good->GetStage(1)->depth, DEPTH_DIFFUSE);

    // Discards what loading and parsing "good" printed, so the count of two belongs to "broken"
    // alone.
    testCommon.Reset();
    const vxMaterial* broken = declManagerLocal.FindMaterial("broken");
    EXPECT_EQ(broken->GetState(), DEFAULTED);
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "unknown token '{' in material 'broken' at 'materials/m.mtr'");
    // rfind with position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(testCommon.warnings[1].rfind("material 'broken' defaulted (materials/m.mtr, line 11)", 0), 0u);
    EXPECT_EQ(broken->GetNumStages(), 1);  // the default definition's stage
    EXPECT_STREQ(broken->GetStage(0)->imageName.c_str(), "_default");
}

TEST_F(DeclTest, MadeAndRenamedDeclarations) {
    PutGame("testdecls/t.tst", "old { }");
    StartDecls();
    // The name is made canonical, so ".Thing" is cut like an extension, and the backslash in the
    // file name is turned.
    vxDecl* made = declManagerLocal.CreateNewDecl(DECL_TEST, "New.Thing", "testdecls\\new.tst");
    EXPECT_STREQ(made->GetName(), "new");
    EXPECT_STREQ(made->GetFileName(), "testdecls/new.tst");
    // The new text is built from the type name, the declaration name and the default definition.
    EXPECT_EQ(Text(Record(DECL_TEST, "new")), "testDecl new { }");
    EXPECT_EQ(made->GetState(), PARSED);
    // A name already taken returns the existing record; its text and file stay as they were and
    // "elsewhere.tst" is ignored.
    const vxDecl* existing = declManagerLocal.CreateNewDecl(DECL_TEST, "old", "elsewhere.tst");
    EXPECT_EQ(existing, declManagerLocal.FindDeclWithoutParsing(DECL_TEST, "old"));
    EXPECT_EQ(Text(Record(DECL_TEST, "old")), "old { }");
    EXPECT_STREQ(Record(DECL_TEST, "old")->GetFileName(), "testdecls/t.tst");

    // A rename keeps the index, which shows that it is the same record under a new name.
    const int index = made->Index();
    EXPECT_TRUE(declManagerLocal.RenameDecl(DECL_TEST, "new", "Renamed.x"));
    EXPECT_EQ(Record(DECL_TEST, "new"), nullptr);
    EXPECT_EQ(Record(DECL_TEST, "renamed")->Index(), index);
    // The old name no longer finds anything, so there is nothing to rename.
    EXPECT_FALSE(declManagerLocal.RenameDecl(DECL_TEST, "new", "again"));
    // A name taken twice finds the renamed record first.
    EXPECT_TRUE(declManagerLocal.RenameDecl(DECL_TEST, "renamed", "old"));
    EXPECT_EQ(Record(DECL_TEST, "old")->Index(), index);
}

TEST_F(DeclTest, ChecksumHashesLittleEndianPairsOfFileTexts) {
    PutGame("testdecls/t.tst", "a { 1 } b { 2 }");
    PutGame("materials/m.mtr", "m { }");
    StartDecls();
    declManagerLocal.FindType(DECL_TEST, "implicit");  // no file: left out
    std::vector<int> values;
    // Materials come before test declarations, and within a type the order is that of the file.
    // Another order would give another checksum.
    for (const auto& [type, name] :
         {std::pair<declType_t, const char*>{DECL_MATERIAL, "m"}, {DECL_TEST, "a"}, {DECL_TEST, "b"}}) {
        // Half the size so far is the running number of the pair, so the array becomes 0, m, 1, a,
        // 2, b with the checksums in place of the names.
        values.push_back(static_cast<int>(values.size() / 2));
        values.push_back(Record(type, name)->GetChecksum());
    }
    // Brings the integers into little-endian order before hashing, so the result does not depend
    // on the machine.
    LittleRevBytes(values.data(), sizeof(int), static_cast<int>(values.size()));
    const int expected =
        static_cast<int>(MD5_BlockChecksum(values.data(), static_cast<unsigned int>(values.size() * sizeof(int))));
    EXPECT_EQ(declManagerLocal.GetChecksum(), expected);
    // A single checksum covers the 7 characters of the text, without the terminator.
    EXPECT_EQ(Record(DECL_TEST, "a")->GetChecksum(), static_cast<int>(MD5_BlockChecksum("a { 1 }", 7)));

    PutGame("testdecls/t.tst", "a { 1 } b { 3 }");
    declManagerLocal.ReloadFile("testdecls/t.tst", true);
    const int reloaded = declManagerLocal.GetChecksum();
    EXPECT_NE(reloaded, expected);
    // SetText refreshes the record's checksum at once, and the total follows without a reload or a
    // parse.
    Record(DECL_TEST, "a")->SetText("a { 2 }");
    EXPECT_EQ(Record(DECL_TEST, "a")->GetChecksum(), static_cast<int>(MD5_BlockChecksum("a { 2 }", 7)));
    EXPECT_NE(declManagerLocal.GetChecksum(), reloaded);
}

}  // namespace
