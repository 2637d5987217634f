// The language dictionary: identifier lookups, new identifiers, the ".lang" tables read through
// the lexer and through the buffer scanner, the saved layout and the round trip between them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/LangDict.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Runs each test against a language dictionary whose file system is replaced by an in-memory
// double. The fixture installs the double in vxLib::fileSystem before the test and takes it out
// afterwards. Reads look first among texts held in memory and then in the test data directory,
// while a written file is published when it is closed, so a table that Save wrote can be loaded
// again in the same test. Messages and errors collect in testCommon, and raised errors arrive as
// vxTestError exceptions. Tests that look at messages from more than one step reset testCommon in
// between or expect the accumulated text.
class WrittenFile;

// Reads files from tests/data (or from texts a test puts in place) and keeps written files in
// memory, so no test writes into the source tree.
class FakeFileSystem : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> written;
    std::string lastBasePath;
    bool refuseWrites = false;
    // Goes up with each successful ReadFile and down with each FreeFile; the fixture requires it
    // to be back at zero when a test ends.
    int buffersHeld = 0;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
    void FreeFile(void* buffer) override {
        delete[] static_cast<char*>(buffer);
        buffersHeld--;
    }
    vxFile* OpenFileWrite(const char* relativePath, const char* basePath) override;
    void CloseFile(vxFile* f) override;
};

// Collects the written bytes in memory. They stay private to this object until CloseFile copies
// them into the maps of the file system.
class WrittenFile : public vxFile {
public:
    std::string name;
    std::string data;

    const char* GetName() override { return name.c_str(); }
    int Write(const void* buffer, int len) override {
        data.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }
};

// A text in the map wins over a file of the same path in the data directory. On success the caller
// owns the buffer and must hand it to FreeFile; a missing file gives a null buffer and -1, which
// keeps it apart from an existing empty file with length 0.
int FakeFileSystem::ReadFile(const char* relativePath, void** buffer, int*) {
    std::string content;
    auto text = texts.find(relativePath);
    if (text != texts.end()) {
        content = text->second;
    } else {
        FILE* f = fopen((std::string(VX_TEST_DATA) + "/" + relativePath).c_str(), "rb");
        if (f == nullptr) {
            *buffer = nullptr;
            return -1;
        }
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) {
            content.append(chunk, n);
        }
        fclose(f);
    }
    // One byte more than the content holds a terminating zero, which the returned length leaves
    // out. An empty file therefore still gets a valid one-byte buffer.
    char* block = new char[content.size() + 1];
    // Copying by length keeps zero bytes inside the content, which the table with an embedded zero
    // depends on.
    memcpy(block, content.data(), content.size());
    block[content.size()] = '\0';
    *buffer = block;
    buffersHeld++;
    return static_cast<int>(content.size());
}

vxFile* FakeFileSystem::OpenFileWrite(const char* relativePath, const char* basePath) {
    // Recorded before the refusal check, so the base path is known even when the open fails.
    lastBasePath = basePath;
    if (refuseWrites) {
        return nullptr;
    }
    WrittenFile* f = new WrittenFile;
    f->name = relativePath;
    return f;
}

// The cast holds because OpenFileWrite hands out nothing but WrittenFile objects. The data goes
// into written for the test to inspect and into texts so that a later ReadFile of the same name
// finds it; the file object is deleted here and must not be used again.
void FakeFileSystem::CloseFile(vxFile* f) {
    WrittenFile* file = static_cast<WrittenFile*>(f);
    written[file->name] = file->data;
    texts[file->name] = file->data;
    delete file;
}

class LangDict : public testing::Test {
protected:
    FakeFileSystem files;
    vxLibFileSystem* savedFileSystem = nullptr;

    void SetUp() override {
        // The old pointer has to be saved before it is overwritten, since TearDown puts it back.
        savedFileSystem = vxLib::fileSystem;
        vxLib::fileSystem = &files;
        testCommon.Reset();
    }
    void TearDown() override {
        // A loader that keeps or loses a buffer on some path, early returns included, fails its
        // test here.
        EXPECT_EQ(files.buffersHeld, 0);
        // The double is a member of the fixture and dies with it, so the global pointer must stop
        // referring to it first.
        vxLib::fileSystem = savedFileSystem;
    }
};

// Copies the pairs in index order, so comparisons also catch a wrong order or an unwanted
// duplicate, and the result does not depend on the dictionary afterwards.
std::vector<std::pair<std::string, std::string>> Entries(const vxLangDict& dict) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        entries.emplace_back(dict.GetKeyVal(i)->key.c_str(), dict.GetKeyVal(i)->value.c_str());
    }
    return entries;
}

// The fixed start of a saved table. Expected files are this text, one line for each entry, then a
// blank line and the closing brace.
const char* const HEADER = "// string table\n// english\n//\n\n{\n";

}  // namespace

TEST_F(LangDict, GetStringLooksUpExactIdentifiersOnly) {
    vxLangDict dict;
    dict.AddKeyVal("#str_00000001", "one");
    dict.AddKeyVal("#str_12a", "odd");
    const char* plain = "hello";
    EXPECT_STREQ(dict.GetString(nullptr), "");
    EXPECT_STREQ(dict.GetString(""), "");
    // Compares pointers, not characters: a text that is no identifier comes back as the very same
    // pointer.
    EXPECT_EQ(dict.GetString(plain), plain);
    // The prefix is matched with its case, so this counts as plain text and comes back without a
    // warning.
    EXPECT_STREQ(dict.GetString("#STR_00000001"), "#STR_00000001");
    EXPECT_TRUE(testCommon.warnings.empty());

    EXPECT_STREQ(dict.GetString("#str_00000001"), "one");
    EXPECT_STREQ(dict.GetString("#str_12a"), "odd");  // number 169, found by its exact text
    // The number 1 also belongs to #str_00000001, but the spelling differs, so the lookup fails,
    // warns and returns the identifier itself.
    EXPECT_STREQ(dict.GetString("#str_1"), "#str_1");
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Unknown string id #str_1"});

    // Equal identifiers are not merged; the newest one answers.
    dict.AddKeyVal("#str_00000001", "uno");
    EXPECT_EQ(dict.GetNumKeyVals(), 3);
    EXPECT_STREQ(dict.GetString("#str_00000001"), "uno");

    // Keys shorter than the prefix are held safely.
    dict.AddKeyVal("ab", "short");
    EXPECT_EQ(dict.GetNumKeyVals(), 4);
}

TEST_F(LangDict, AddStringHandsOutIdentifiersAndSkipsExcludedTexts) {
    vxLangDict dict;
    // Numbering starts at 0 here and is padded to eight digits. Adding a text that is already
    // present returns its old identifier, so three calls leave two entries.
    EXPECT_STREQ(dict.AddString("Open the door"), "#str_00000000");
    EXPECT_STREQ(dict.AddString("Close it"), "#str_00000001");
    EXPECT_STREQ(dict.AddString("Open the door"), "#str_00000000");
    EXPECT_EQ(dict.GetNumKeyVals(), 2);

    // One case for each reason to exclude: a single character, an empty text, no letters, a
    // leading dollar sign, the gui:: prefix in either case, and a text that is already an
    // identifier. Each comes back as the same pointer and adds no entry.
    for (const char* excluded : {"a", "", "12 + 3 = 15!", "$menuName", "gui::x", "GUI::Options", "#str_00000005"}) {
        EXPECT_EQ(dict.AddString(excluded), excluded) << excluded;
        EXPECT_TRUE(dict.ExcludeString(excluded)) << excluded;
    }
    EXPECT_EQ(dict.AddString(nullptr), nullptr);
    EXPECT_FALSE(dict.ExcludeString("ok"));
    // Bytes above 127 do not count as letters. This text passes because of its t and x, while the
    // next one has nothing but such bytes and is excluded.
    EXPECT_FALSE(dict.ExcludeString("\xe9t\xe9 x"));
    EXPECT_TRUE(dict.ExcludeString("\xe9\xe9"));
    EXPECT_EQ(dict.GetNumKeyVals(), 2);
}

TEST_F(LangDict, NextIdStartsAtTheBaseAndFollowsTheLargest) {
    vxLangDict dict;
    dict.SetBaseID(100);
    // An empty dictionary hands out the base itself. Once entries exist the next number is one
    // above the larger of base and highest identifier: with keys 1 to 5 and base 100 that is 101.
    EXPECT_EQ(dict.GetNextId(), 100);
    for (int i = 1; i <= 5; i++) {
        dict.AddKeyVal(FormatTempString("#str_%08i", i), "x");
    }
    EXPECT_EQ(dict.GetNextId(), 101);
    EXPECT_STREQ(dict.AddString("new text"), "#str_00000101");
    // Eight digits are a minimum width, not a limit; the following identifier is 123456790 with
    // all nine digits.
    dict.AddKeyVal("#str_123456789", "big");
    EXPECT_STREQ(dict.AddString("after the big one"), "#str_123456790");

    dict.Clear();
    EXPECT_EQ(dict.GetNumKeyVals(), 0);
    // Clear drops the entries and the highest number seen but keeps the base.
    EXPECT_EQ(dict.GetNextId(), 100);
    dict.AddKeyVal("#str_00000007", "seven");
    EXPECT_STREQ(dict.GetString("#str_00000007"), "seven");
}

TEST_F(LangDict, LoadReadsTheTableThroughTheLexer) {
    vxLangDict dict;
    ASSERT_TRUE(dict.Load("lang/english.lang"));
    // The expected values show the escapes already resolved: quote, tab, newline and backslash are
    // single characters here.
    EXPECT_EQ(Entries(dict), (std::vector<std::pair<std::string, std::string>>{{"#str_00000001", "Start"},
                                                                               {"#str_00000002", "Say \"hi\"\tnow"},
                                                                               {"#str_00000003", "Two\nlines \\ back"},
                                                                               {"#str_00000010", "Ten"}}));
    EXPECT_EQ(testCommon.printed, "4 strings read from lang/english.lang\n");
    EXPECT_TRUE(testCommon.warnings.empty());

    // Without clearing the entries accumulate and the second copy answers.
    ASSERT_TRUE(dict.Load("lang/crlf.lang", false));
    // Four entries plus two from the second file. Identifier 10 occurs only in the first file, so
    // it still answers Ten below.
    EXPECT_EQ(dict.GetNumKeyVals(), 6);
    EXPECT_STREQ(dict.GetString("#str_00000001"), "One");
    EXPECT_STREQ(dict.GetString("#str_00000002"), "Two \"quoted\"");
    EXPECT_STREQ(dict.GetString("#str_00000010"), "Ten");
    // The message reports the size of the whole dictionary, so the second load prints 6 although
    // its file holds two pairs.
    EXPECT_EQ(testCommon.printed, "4 strings read from lang/english.lang\n6 strings read from lang/crlf.lang\n");

    // Without the second argument Load clears first, which leaves just the two pairs of this file.
    ASSERT_TRUE(dict.Load("lang/crlf.lang"));
    EXPECT_EQ(dict.GetNumKeyVals(), 2);
}

TEST_F(LangDict, LoadOfMissingEmptyOrCutTables) {
    vxLangDict dict;
    dict.AddKeyVal("#str_00000009", "kept");
    EXPECT_FALSE(dict.Load("lang/missing.lang", false));
    // The file exists with length 0, yet Load fails just as for a missing one, and the entry added
    // above survives both calls.
    files.texts["strings/empty.lang"] = "";
    EXPECT_FALSE(dict.Load("strings/empty.lang", false));
    EXPECT_EQ(dict.GetNumKeyVals(), 1);

    // The first literal is made a std::string so that the zero byte can be appended to it. The
    // lexer stops at that byte: the second pair is not read, but the load still succeeds.
    files.texts["strings/zero.lang"] =
        std::string("{ \"#str_00000001\" \"one\"") + '\0' + " \"#str_00000002\" \"two\" }";
    EXPECT_TRUE(dict.Load("strings/zero.lang"));
    EXPECT_EQ(Entries(dict), (std::vector<std::pair<std::string, std::string>>{{"#str_00000001", "one"}}));

    // The #font_size pair is skipped without making the load fail, so the cleared dictionary stays
    // empty.
    files.texts["strings/fonts.lang"] = "{ \"#font_size\" \"12\" }";
    EXPECT_TRUE(dict.Load("strings/fonts.lang"));
    EXPECT_EQ(dict.GetNumKeyVals(), 0);
}

// Broken tables are reported with the file and line; what was read before stays.
TEST_F(LangDict, MalformedTablesNameTheFileAndLine) {
    vxLangDict dict;
    EXPECT_TRUE(dict.Load("lang/unterminated.lang"));
    EXPECT_STREQ(dict.GetString("#str_00000001"), "One");
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(testCommon.warnings[0].find("lang/unterminated.lang"), std::string::npos) << testCommon.warnings[0];
    EXPECT_NE(testCommon.warnings[0].find("line 3"), std::string::npos) << testCommon.warnings[0];

    testCommon.Reset();
    // This load clears the dictionary, then keeps the one complete pair. The key that has no text
    // is dropped, and the single warning names it.
    EXPECT_TRUE(dict.Load("lang/noend.lang"));
    EXPECT_EQ(Entries(dict), (std::vector<std::pair<std::string, std::string>>{{"#str_00000001", "One"}}));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("lang/noend.lang"), std::string::npos) << testCommon.warnings[0];
    EXPECT_NE(testCommon.warnings[0].find("#str_00000002"), std::string::npos) << testCommon.warnings[0];

    // Without the opening brace the first token goes to the brace check: keys and texts swap.
    testCommon.Reset();
    EXPECT_TRUE(dict.Load("lang/nobrace.lang"));
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(testCommon.warnings[0].find("lang/nobrace.lang"), std::string::npos) << testCommon.warnings[0];
    // The brace check swallows the first key, so its text One becomes a key and the next
    // identifier becomes the text. Load accepts this key even though it lacks the #str_ prefix.
    EXPECT_EQ(Entries(dict), (std::vector<std::pair<std::string, std::string>>{{"One", "#str_00000002"}}));
}

TEST_F(LangDict, SaveWritesTheTableLayout) {
    vxLangDict dict;
    dict.Save("strings/empty.lang");
    EXPECT_EQ(files.lastBasePath, "fs_savepath");
    EXPECT_EQ(files.written["strings/empty.lang"], std::string(HEADER) + "\n}\n");

    // Carriage return and line feed are each written as an escaped newline, so one Windows line
    // end turns into two of them in the file.
    dict.AddKeyVal("#str_00000001", "a\tb\r\nc");
    dict.AddKeyVal("#str_00000002", "say \"hi\" C:\\x");
    dict.Save("strings/out.lang");
    EXPECT_EQ(files.written["strings/out.lang"], std::string(HEADER) +
                                                     "\t\"#str_00000001\"\t\"a\\tb\\n\\nc\"\n"
                                                     "\t\"#str_00000002\"\t\"say \\\"hi\\\" C:\\\\x\"\n"
                                                     "\n}\n");
}

TEST_F(LangDict, SaveWithoutAFileIsAnError) {
    vxLangDict dict;
    dict.AddKeyVal("#str_00000001", "x");
    // OpenFileWrite now returns null, which Save must turn into an error before it writes
    // anything.
    files.refuseWrites = true;
    EXPECT_THROW(dict.Save("strings/locked.lang"), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "vxLangDict::Save: couldn't open strings/locked.lang for writing");
}

// Quotes, backslashes and tabs survive both readers; line ends come back as newlines.
TEST_F(LangDict, SavedTablesReadBackThroughBothReaders) {
    vxLangDict dict;
    dict.AddKeyVal("#str_00000001", "He said \"go\" \\ left");
    dict.AddKeyVal("#str_00000002", "tab\there");
    dict.AddKeyVal("#str_00000003", "line one\r\nline two");
    dict.AddKeyVal("#str_00000004", "\xc3\xa9t\xc3\xa9");
    dict.Save("strings/round.lang");

    // The third entry differs from what was added: its carriage return was saved as a newline, so
    // two newlines come back.
    const std::vector<std::pair<std::string, std::string>> expected = {{"#str_00000001", "He said \"go\" \\ left"},
                                                                       {"#str_00000002", "tab\there"},
                                                                       {"#str_00000003", "line one\n\nline two"},
                                                                       {"#str_00000004", "\xc3\xa9t\xc3\xa9"}};
    vxLangDict lexed;
    ASSERT_TRUE(lexed.Load("strings/round.lang"));
    EXPECT_EQ(Entries(lexed), expected);

    // The reference stays valid because nothing is erased from the map. The scanner gets the exact
    // length and needs no terminator.
    const std::string& text = files.written["strings/round.lang"];
    vxLangDict scanned;
    ASSERT_TRUE(scanned.LoadFromBuffer(text.data(), static_cast<int>(text.size()), "strings/round.lang"));
    EXPECT_EQ(Entries(scanned), expected);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(LangDict, CrlfTablesReadTheSameThroughBothReaders) {
    vxLangDict lexed;
    ASSERT_TRUE(lexed.Load("lang/crlf.lang"));
    void* buffer = nullptr;
    const int length = files.ReadFile("lang/crlf.lang", &buffer, nullptr);
    vxLangDict scanned;
    ASSERT_TRUE(scanned.LoadFromBuffer(static_cast<const char*>(buffer), length, "crlf.lang"));
    // The buffer is released before the entries are compared, so the dictionary must hold its own
    // copies. The direct ReadFile above also makes this call the test's duty.
    files.FreeFile(buffer);
    const std::vector<std::pair<std::string, std::string>> expected = {{"#str_00000001", "One"},
                                                                       {"#str_00000002", "Two \"quoted\""}};
    EXPECT_EQ(Entries(lexed), expected);
    EXPECT_EQ(Entries(scanned), expected);
}

TEST_F(LangDict, LoadFromBufferScansPairsByLine) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // In order: escaped quotes are resolved; text after a closing quote still joins the value up
    // to the line end; a single slash starts a comment line; a closing brace ends the scan; #font
    // keys are skipped; a carriage return after the value is dropped; a lone backslash at the end
    // of the buffer is ignored.
    const Case cases[] = {
        {"{\n\"#str_1\" \"say \\\"hi\\\"\"\n}", {{"#str_1", "say \"hi\""}}},
        {"\"#str_1\" \"abc\" xyz\n", {{"#str_1", "abc xyz"}}},
        {"/ comment \"#str_9\" \"no\"\n\"#str_1\" \"a\"\n", {{"#str_1", "a"}}},
        {"\"#str_1\" \"a\"\n}\n\"#str_2\" \"after the brace\"\n", {{"#str_1", "a"}}},
        {"\"#font_x\" \"1\"\n\"#str_2\" \"b\"", {{"#str_2", "b"}}},
        {"\"#str_1\" \"tab\\tnl\\n\"\r\n", {{"#str_1", "tab\tnl\n"}}},
        {"\"#str_1\" \"end\"\\", {{"#str_1", "end"}}},
    };
    for (const Case& c : cases) {
        vxLangDict dict;
        testCommon.Reset();
        EXPECT_TRUE(dict.LoadFromBuffer(c.text, static_cast<int>(strlen(c.text)), "buffer")) << c.text;
        EXPECT_EQ(Entries(dict), c.entries) << c.text;
        EXPECT_EQ(testCommon.printed, FormatTempString("%i strings read\n", static_cast<int>(c.entries.size())));
    }

    vxLangDict dict;
    // A null buffer or a zero length is refused with false, not with an error.
    EXPECT_FALSE(dict.LoadFromBuffer(nullptr, 5, "buffer"));
    EXPECT_FALSE(dict.LoadFromBuffer("\"a\" \"b\"", 0, "buffer"));

    // The length bounds the scan; the bytes after it are never looked at.
    const char cut[] = "\"#str_1\" \"a\"\n\"#str_2\" \"b\"\n";
    // The first pair takes 12 characters and its newline is the 13th, so the scan ends exactly
    // before the second pair.
    EXPECT_TRUE(dict.LoadFromBuffer(cut, 13, "buffer"));
    EXPECT_EQ(Entries(dict), (std::vector<std::pair<std::string, std::string>>{{"#str_1", "a"}}));
}

TEST_F(LangDict, LoadFromBufferReportsBrokenPairsWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
        size_t entriesKept;
    };
    const Case cases[] = {
        {"\"#str_1", "tbl.lang File ended while reading key at line 0", 0},
        {"\"#str_1\" \"a\"\n\n\"#str_2\"", "tbl.lang File ended while reading value at line 2", 1},
        {"\"#str_1\" \"a\"\n\"#str_2\" \"open\n\"#str_3\" \"c\"\n", "tbl.lang File ended while reading value at line 1",
         1},
    };
    for (const Case& c : cases) {
        vxLangDict dict;
        testCommon.Reset();
        EXPECT_THROW(dict.LoadFromBuffer(c.text, static_cast<int>(strlen(c.text)), "tbl.lang"), vxTestError) << c.text;
        ASSERT_FALSE(testCommon.errors.empty());
        EXPECT_EQ(testCommon.errors.back(), c.error);
        // Pairs completed before the error stay in the dictionary.
        EXPECT_EQ(static_cast<size_t>(dict.GetNumKeyVals()), c.entriesKept) << c.text;
    }

    vxLangDict dict;
    testCommon.Reset();
    const char* text = "\n\"#str_1\" \"a\\qb\"\n";
    EXPECT_TRUE(dict.LoadFromBuffer(text, static_cast<int>(strlen(text)), "tbl.lang"));
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Unknown escape sequence 71 at line 1"});
    EXPECT_STREQ(dict.GetString("#str_1"), "aqb");
}
