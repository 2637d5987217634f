// Splitting declaration files: the warnings for broken text (with file and line), what each
// declaration's stored text and source range hold, duplicates, skipped "export" blocks, and
// reading files again (changed, unchanged, gone, declarations removed).
#include <gtest/gtest.h>

#include <utime.h>

#include "tests/framework/decls/DeclFixture.h"

// Splits declaration files into records and checks their names, texts and source ranges, then
// changes or deletes the files and reads them again. Starting the manager splits the files of the
// test folder, while parsing waits for a lookup. This vector is shared by the test type's objects:
// each Parse call appends its text, so length and order show what was parsed and when. The fixture
// empties it before a test.
std::vector<std::string> vxTestDecl::parsed;

namespace {

class DeclFileTest : public DeclFixture {};

struct splitCase_t {
    const char* text;
    bool defaultType;      // in the folder with a default type, or one without
    const char* warnings;  // each warning's message, one per line
    const char* declared;  // the names made, space-separated
};

TEST_F(DeclFileTest, BrokenDeclarationsWarnAndAreSkipped) {
    // After a fault, splitting resumes right behind the offending token, so one mistake can give
    // two warnings: in the foo row, foo is taken where '{' was due, and the real '{' then stands
    // without a name. Without a default type, wall is tried as a type name, fails, and leaves its
    // brace nameless in the same way. An export block is skipped whole, nested braces included.
    // The last row shows that names match without regard to case or file extension.
    const splitCase_t cases[] = {
        {"{ }", true, "Missing decl name\n", ""},
        {"wall { }", true, "", "wall"},
        {"wall { }", false, "No type\nMissing decl name\n", ""},
        {"testDecl wall { }", false, "", "wall"},
        {"testDecl wall", true, "Type without definition at end of file\n", ""},
        {"testDecl", true, "Type without definition at end of file\n", ""},
        {"testDecl { a }", true, "Missing decl name\n", ""},
        {"testDecl wall foo { }", true, "Expecting '{' but found 'foo'\nMissing decl name\n", ""},
        {"a { } testDecl b { }\nexport c { x { } } d { { } }", true, "", "a b d"},
        {"a { }\n\nA.tga { }", true, "testDecl 'A.tga' previously defined at testdecls/t.tst:1\n", "a"},
    };
    for (const splitCase_t& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string fileName = c.defaultType ? "testdecls/t.tst" : "plain/t.txt";
        // Both files are written for each row, so the folder not under test holds an empty file
        // instead of text left from the row before.
        PutGame("testdecls/t.tst", c.defaultType ? c.text : "");
        PutGame("plain/t.txt", c.defaultType ? "" : c.text);
        StartDecls();
        // DECL_MAX_TYPES stands for no default type. StartDecls has already cleared the warnings
        // by now, so this folder's messages are kept.
        declManagerLocal.RegisterDeclFolder("plain", ".txt", DECL_MAX_TYPES);

        std::string messages;
        for (const std::string& warning : testCommon.warnings) {
            const std::string prefix = "file " + fileName + ", line ";
            ASSERT_EQ(warning.rfind(prefix, 0), 0u) << warning;
            messages += warning.substr(warning.find(": ") + 2) + "\n";
        }
        EXPECT_EQ(messages, c.warnings);
        std::string declared;
        for (int i = 0; i < declManagerLocal.GetNumDecls(DECL_TEST); i++) {
            declared += (declared.empty() ? "" : " ") +
                        std::string(declManagerLocal.DeclByIndex(DECL_TEST, i, false)->GetName());
        }
        EXPECT_EQ(declared, c.declared);
        // The next row needs an empty manager, or names from this one would count as duplicates.
        // TearDown does the job if an assertion returns early.
        StopDecls();
    }
}

TEST_F(DeclFileTest, WarningsNameTheLine) {
    PutGame("testdecls/t.tst", "a { }\n// note\n\ntestDecl b\nc { }\n");
    StartDecls();
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "file testdecls/t.tst, line 5: Expecting '{' but found 'c'");
    EXPECT_EQ(testCommon.warnings[1], "file testdecls/t.tst, line 5: Missing decl name");
}

// A declaration's text runs from the end of the one before through its closing brace.
TEST_F(DeclFileTest, StoredTextsCoverTheFileInOrder) {
    const std::string file = "// header\na { x { y } }\n\n/* between */ testDecl b\n{\n}\ntrailing";
    PutGame("testdecls/t.tst", file);
    StartDecls();
    const vxDeclLocal* a = Record(DECL_TEST, "a");
    const vxDeclLocal* b = Record(DECL_TEST, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Text(a), "// header\na { x { y } }");
    EXPECT_EQ(a->sourceOffset, 0);
    EXPECT_EQ(a->lineNumber, 1);
    EXPECT_EQ(Text(b), "\n\n/* between */ testDecl b\n{\n}");
    // The text of a is 23 characters long, so b starts at offset 23, with the line breaks before
    // its comment.
    EXPECT_EQ(b->sourceOffset, a->sourceLength);
    EXPECT_EQ(b->lineNumber, 2);
    EXPECT_EQ(file.substr(static_cast<size_t>(b->sourceOffset), static_cast<size_t>(b->sourceLength)), Text(b));
    EXPECT_EQ(b->GetState(), UNPARSED);
    const vxDeclFile* f = declManagerLocal.FindFile("testdecls/t.tst");
    EXPECT_EQ(f->length, static_cast<int>(file.size()));
    // Six line breaks make seven lines. The trailing word belongs to neither declaration but
    // counts in the file's length and checksum.
    EXPECT_EQ(f->lineCount, 7);
    EXPECT_EQ(f->checksum, static_cast<int>(MD5_BlockChecksum(file.data(), static_cast<unsigned int>(file.size()))));
    EXPECT_EQ(f->firstDecl, b);  // newest first
}

TEST_F(DeclFileTest, FileReadFirstWinsADuplicate) {
    PutGame("testdecls/a.tst", "wall { first }");
    PutGame("testdecls/b.tst", "\n\nwall { second }");
    StartDecls();
    const vxDeclLocal* wall = Record(DECL_TEST, "wall");
    EXPECT_EQ(Text(wall), "wall { first }");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0],
              "file testdecls/b.tst, line 3: testDecl 'wall' previously defined at testdecls/a.tst:1");
}

// Setting the stamp by hand keeps the reload test independent of the clock and of how finely the
// disk keeps time.
void SetTime(const std::string& path, time_t when) {
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

TEST_F(DeclFileTest, ReloadReadsChangedFilesAndReparsesWhatIsInUse) {
    const std::string path = "basepath/base/testdecls/t.tst";
    PutGame("testdecls/t.tst", "used { 1 } unused { 1 } gone { 1 }");
    // The time must be set before the start, so that the manager notes this value and can compare
    // later ones with it.
    SetTime(root + "/" + path, 1000000);
    StartDecls();
    declManagerLocal.FindType(DECL_TEST, "used");
    ASSERT_EQ(vxTestDecl::parsed.size(), 1u);

    // Same time stamp: not read again.
    PutGame("testdecls/t.tst", "used { 2 } unused { 2 }");
    SetTime(root + "/" + path, 1000000);
    declManagerLocal.Reload(false);
    EXPECT_EQ(Text(Record(DECL_TEST, "used")), "used { 1 }");

    SetTime(root + "/" + path, 2000000);
    declManagerLocal.Reload(false);
    // The text in use is parsed again at once; the removed one gets the default definition.
    ASSERT_EQ(vxTestDecl::parsed.size(), 3u);
    EXPECT_EQ(vxTestDecl::parsed[1], "used { 2 }");
    EXPECT_EQ(vxTestDecl::parsed[2], "{ }");
    EXPECT_EQ(Record(DECL_TEST, "used")->GetState(), PARSED);
    // unused was not looked up, so it gets its new text without a parse. The leading space is part
    // of it because a text starts right behind the previous brace.
    EXPECT_EQ(Record(DECL_TEST, "unused")->GetState(), UNPARSED);
    EXPECT_EQ(Text(Record(DECL_TEST, "unused")), " unused { 2 }");

    // A declaration taken out of the file keeps its record, defaulted, at the file's end.
    const vxDeclLocal* gone = Record(DECL_TEST, "gone");
    EXPECT_EQ(gone->GetState(), DEFAULTED);
    // The new file is 10 + 1 + 12 = 23 characters long.
    EXPECT_EQ(gone->sourceOffset, 23);
    EXPECT_EQ(gone->sourceLength, 0);
    EXPECT_EQ(gone->lineNumber, 1);
}

TEST_F(DeclFileTest, AFileGoneFromDiskKeepsItsDeclarations) {
    PutGame("testdecls/t.tst", "wall { }");
    StartDecls();
    ASSERT_EQ(std::remove((root + "/basepath/base/testdecls/t.tst").c_str()), 0);
    testCommon.Reset();
    declManagerLocal.Reload(false);
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(Text(Record(DECL_TEST, "wall")), "wall { }");

    // Even a forced read only warns: the records stay as they were.
    declManagerLocal.Reload(true);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "couldn't load testdecls/t.tst");
    EXPECT_EQ(Text(Record(DECL_TEST, "wall")), "wall { }");
    // The lookup parses from the stored text, so the file is not needed for it.
    EXPECT_EQ(declManagerLocal.FindType(DECL_TEST, "wall")->GetState(), PARSED);
}

}  // namespace
