// Writing an edited declaration back into its file: the text replaced in place, later
// declarations moved, and every refusal (implicit, edited on disk, unwritable) leaving the
// file and the records as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include "tests/framework/decls/DeclFixture.h"

namespace {

class DeclSaveTest : public DeclFixture {
protected:
    // The file as the game now reads it (the saved copy lies in the save folder).
    std::string Current() { return ReadText("testdecls/t.tst"); }
    vxDecl* Find(const char* name) { return const_cast<vxDecl*>(declManagerLocal.FindType(DECL_TEST, name)); }
};

TEST_F(DeclSaveTest, SavesMoveTheDeclarationsBehind) {
    PutGame("testdecls/t.tst", "a { 1 }\nb { 2 }\nc { 3 }\n");
    StartDecls();
    vxDecl* a = Find("a");
    a->SetText("a { longer text }");
    ASSERT_TRUE(a->ReplaceSourceFileText());
    EXPECT_EQ(Current(), "a { longer text }\nb { 2 }\nc { 3 }\n");
    EXPECT_NE(testCommon.printed.find("Writing 'a' to 'testdecls/t.tst'...\n"), std::string::npos);
    EXPECT_EQ(Record(DECL_TEST, "b")->sourceOffset, 17);
    EXPECT_EQ(Record(DECL_TEST, "c")->sourceOffset, 25);
    EXPECT_EQ(Record(DECL_TEST, "a")->sourceLength, 17);

    // The second save replaces exactly its own text.
    vxDecl* c = Find("c");
    c->SetText("\nc { three }");
    ASSERT_TRUE(c->ReplaceSourceFileText());
    EXPECT_EQ(Current(), "a { longer text }\nb { 2 }\nc { three }\n");
    const vxDeclFile* file = declManagerLocal.FindFile("testdecls/t.tst");
    EXPECT_EQ(file->length, 38);
    EXPECT_EQ(file->checksum, static_cast<int>(MD5_BlockChecksum(Current().data(), 38)));
    EXPECT_FALSE(c->SourceFileChanged());

    // A new declaration is appended at the end.
    vxDecl* made = declManagerLocal.CreateNewDecl(DECL_TEST, "d", "testdecls/t.tst");
    ASSERT_TRUE(made->ReplaceSourceFileText());
    EXPECT_EQ(Current(), "a { longer text }\nb { 2 }\nc { three }\ntestDecl d { }");
}

TEST_F(DeclSaveTest, RefusedSavesChangeNothing) {
    PutGame("testdecls/t.tst", "a { 1 }\nb { 2 }\n");
    StartDecls();
    vxDecl* implicit = Find("nowhere");
    EXPECT_FALSE(implicit->ReplaceSourceFileText());
    EXPECT_EQ(testCommon.warnings.back(), "Can't save implicit declaration nowhere.");

    vxDecl* a = Find("a");
    a->SetText("a { edited }");
    const int bOffset = Record(DECL_TEST, "b")->sourceOffset;

    // Edited on disk since it was read: the length differs.
    PutGame("testdecls/t.tst", "a { 1 }\nb { 2 }\n// more\n");
    EXPECT_TRUE(a->SourceFileChanged());
    testCommon.Reset();
    EXPECT_FALSE(a->ReplaceSourceFileText());
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "The file testdecls/t.tst has been modified outside of the engine.");
    EXPECT_EQ(Current(), "a { 1 }\nb { 2 }\n// more\n");

    // Same length and time, other bytes: the checksum tells.
    PutGame("testdecls/t.tst", "a { 1 }\nb { 2 }\n");
    declManagerLocal.ReloadFile("testdecls/t.tst", true);
    a = Find("a");
    a->SetText("a { edited }");
    struct stat st;
    ASSERT_EQ(stat((root + "/basepath/base/testdecls/t.tst").c_str(), &st), 0);
    PutGame("testdecls/t.tst", "a { 9 }\nb { 2 }\n");
    struct utimbuf times = {st.st_atime, st.st_mtime};
    ASSERT_EQ(utime((root + "/basepath/base/testdecls/t.tst").c_str(), &times), 0);
    testCommon.Reset();
    EXPECT_FALSE(a->ReplaceSourceFileText());
    EXPECT_EQ(testCommon.warnings.at(0), "The file testdecls/t.tst has been modified outside of the engine.");
    EXPECT_EQ(Current(), "a { 9 }\nb { 2 }\n");

    // The new file cannot be written (its temporary name is taken by a folder): the old file,
    // the file record and the offsets stay.
    PutGame("testdecls/t.tst", "a { 1 }\nb { 2 }\n");
    declManagerLocal.ReloadFile("testdecls/t.tst", true);
    a = Find("a");
    a->SetText("a { edited }");
    const vxDeclFile fileBefore = *declManagerLocal.FindFile("testdecls/t.tst");
    ASSERT_EQ(system(("mkdir -p '" + root + "/save/korvath/testdecls/t.tst.tmp'").c_str()), 0);
    testCommon.Reset();
    EXPECT_FALSE(a->ReplaceSourceFileText());
    EXPECT_FALSE(testCommon.warnings.empty());
    EXPECT_EQ(Current(), "a { 1 }\nb { 2 }\n");
    const vxDeclFile& fileAfter = *declManagerLocal.FindFile("testdecls/t.tst");
    EXPECT_EQ(fileAfter.length, fileBefore.length);
    EXPECT_EQ(fileAfter.checksum, fileBefore.checksum);
    EXPECT_EQ(fileAfter.timeStamp, fileBefore.timeStamp);
    EXPECT_EQ(Record(DECL_TEST, "b")->sourceOffset, bOffset);
    EXPECT_EQ(Record(DECL_TEST, "a")->sourceLength, 7);
}

TEST_F(DeclSaveTest, FileNeverReadIsNotOverwritten) {
    PutGame("testdecls/other.tst", "precious { }");
    StartDecls();
    vxDecl* made = declManagerLocal.CreateNewDecl(DECL_TEST, "fresh", "testdecls/unread.tst");
    PutGame("testdecls/unread.tst", "precious { }");
    EXPECT_FALSE(made->SourceFileChanged());  // never read: nothing to compare
    EXPECT_FALSE(made->ReplaceSourceFileText());
    EXPECT_EQ(ReadText("testdecls/unread.tst"), "precious { }");
}

}  // namespace
