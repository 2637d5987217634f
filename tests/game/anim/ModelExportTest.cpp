// Model exports: the conversion lines and their options, section selection by the mask, the
// up-to-date test, skipped missing sources, refused paths, the texts without a converter and
// the converter's answers through a double.
#include <gtest/gtest.h>
#include <utime.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "framework/Threads.h"
#include "game/SysCvar.h"
#include "game/anim/ModelExport.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// The game folder the command lines name.
std::string Game() {
    // The command lines are expected to carry a folder name even when fs_game is unset, so an
    // empty value reads as "base". Expected strings take the name from here, so they follow
    // whatever fs_game holds during the run.
    const std::string game = cvarSystem->GetCVarString("fs_game");
    return game.empty() ? "base" : game;
}

// Files with time stamps of their own (1 when not given).
class vxStampedFiles : public vxMemoryFiles {
public:
    // Keyed by the exact path the reader asks for. A path without an entry keeps the stamp that
    // vxMemoryFiles wrote.
    std::map<std::string, int> stamps;
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        return Stamped(path, vxMemoryFiles::ReadFile(path, buffer, timestamp), timestamp);
    }
    int ReadFileStart(const char* path, void* buffer, int size, int* timestamp) override {
        return Stamped(path, vxMemoryFiles::ReadFileStart(path, buffer, size, timestamp), timestamp);
    }

private:
    int Stamped(const char* path, int length, int* timestamp) {
        // A null timestamp means the caller wants no stamp, and a negative length is a failed
        // read, whose stamp is left alone. count() comes before the lookup because operator[]
        // would insert a stamp of 0 for an unknown path.
        if (timestamp && length >= 0 && stamps.count(path)) {
            *timestamp = stamps[path];
        }
        return length;
    }
};

class vxConverterDouble : public vxModelConverter {
public:
    // Holds a copy of each command line in call order, so its size is the number of conversions
    // really asked for. Tests clear it between cases that share one double.
    std::vector<std::string> lines;
    // "Ok" counts as a successful conversion. Other text, such as "bad joint", is taken as the
    // reason for a failure and ends up in the warning.
    std::string answer = "Ok";
    int shutdowns = 0;
    // The result points into answer, so it stays valid only until answer is changed or the double
    // is destroyed.
    const char* ConvertModel(const char*, const char* commandLine) override {
        lines.push_back(commandLine);
        return answer.c_str();
    }
    void Shutdown() override { shutdowns++; }
};

// Destinations whose answer lies in their first bytes beside ones where it lies further on: a
// large body after the header, and blanks, comments or a string past the first few kilobytes
// that the lexer would still join to the written line. Each outcome is what reading the whole
// file gave; "<missing>" is no destination at all.
struct vxHeaderCase {
    // Printed when the case fails, to tell the rows apart.
    const char* what;
    std::string text;
    bool older;  // than the source
    // Appended to the source's line in the export section. The destination's header must repeat
    // these words for the case to count as up to date.
    std::string options;
    // Has the form "<count> converted <calls>" with each warning added after " | ". The count
    // includes files that were already up to date, so "1 converted 0" is a skipped conversion and
    // "1 converted 1" a real one.
    const char* outcome;
};

// The table is shared by the in-memory test and the real file system test, so both ways of reading
// must reach the same outcomes.
std::vector<vxHeaderCase> HeaderCases(const std::string& game) {
    // This must equal, byte for byte, the line the job builds for "mesh models/a.ma" without
    // options. Otherwise the up-to-date rows would convert.
    const std::string line = "mesh models/a.ma -dest models/a.md5mesh -game " + game;
    // Ends at the closing quote without a newline, so that rows can place blanks, a comment or
    // another string directly after it.
    const std::string written = "MD5Version 10\ncommandline \"" + line + "\"";
    // 9000 blanks put whatever follows them beyond the first few kilobytes of the file, where a
    // read of the start alone would not see it.
    const std::string blanks(9000, ' ');
    std::string body;
    // Whole lines are added until the body reaches 300000 bytes. The number in each line is the
    // body's size before it, so no two lines are alike.
    while (body.size() < 300000) {
        body += "vert " + std::to_string(body.size()) + " ( 0.5 0.25 ) 0 1\n";
    }
    // Each option carries the length so far, which makes the names differ: the first is " -keep
    // joint0" with 13 characters, the next " -keep joint13". The command line alone then passes
    // 6000 bytes.
    std::string longOptions;
    while (longOptions.size() < 6000) {
        longOptions += " -keep joint" + std::to_string(longOptions.size());
    }
    // Rows that join strings show why the text after the line matters: "more" behind the blanks
    // lengthens the command line, so it no longer matches and the file converts, while an empty
    // string adds nothing and the file stays up to date. Cutting four characters removes the
    // closing quote with the last three of the line, which leaves an unterminated string.
    return {
        {"missing", "<missing>", false, "", "1 converted 1"},
        {"empty", "", false, "", "1 converted 1"},
        {"shorter than the header", "MD5Version 10\ncommand", false, "", "1 converted 1"},
        {"the line cut short", written.substr(0, written.size() - 4), false, "",
         "1 converted 1 | file models/a.md5mesh, line 2: missing trailing quote"},
        {"another command line", "MD5Version 10\ncommandline \"mesh other\"\n", false, "", "1 converted 1"},
        {"another version", "MD5Version 9\ncommandline \"" + line + "\"\n", false, "", "1 converted 1"},
        {"up to date", written + "\n", false, "", "1 converted 0"},
        {"up to date and ends at the quote", written, false, "", "1 converted 0"},
        {"older than the source", written + "\n", true, "", "1 converted 1"},
        {"up to date with a large body", written + "\n" + body, false, "", "1 converted 0"},
        {"older with a large body", written + "\n" + body, true, "", "1 converted 1"},
        {"blanks then a name", written + blanks + "numJoints 3\n", false, "", "1 converted 0"},
        {"blanks then only blanks", written + blanks, false, "", "1 converted 0"},
        {"blanks then a joined string", written + blanks + "\"more\"\n", false, "", "1 converted 1"},
        {"blanks then a joined empty string", written + blanks + "\"\"\n" + body, false, "", "1 converted 0"},
        {"a long comment then a joined string", written + "\n/*" + blanks + "*/ \"more\"", false, "", "1 converted 1"},
        {"blanks then a broken string", written + blanks + "\n\"more", false, "",
         "1 converted 1 | file models/a.md5mesh, line 3: missing trailing quote"},
        {"a command line longer than a header read",
         written.substr(0, written.size() - 1) + longOptions + "\"\n" + body, false, longOptions, "1 converted 0"},
    };
}

// Runs each case's destination through an export of models/a.ma; put writes it (or removes
// it for "<missing>") with its age against the source's.
template <typename Put>
void ExpectHeaderOutcomes(const std::vector<vxHeaderCase>& cases, vxConverterDouble& converter, Put put,
                          const std::function<int(const std::string&)>& exportText) {
    for (const vxHeaderCase& c : cases) {
        // The destination has to be in place, or gone, before the export runs, since the export
        // decides from it whether to convert.
        put(c);
        // Warnings and recorded lines are cleared for each case, because the outcome string is
        // built from all of them.
        testCommon.Reset();
        converter.lines.clear();
        const int count = exportText("export {\n mesh models/a.ma" + c.options + "\n}\n");
        // The export's own count and the converter's calls are kept apart: a skipped file still
        // counts as exported, so only the second number shows whether the header was accepted.
        std::string outcome = std::to_string(count) + " converted " + std::to_string(converter.lines.size());
        for (const std::string& warning : testCommon.warnings) {
            outcome += " | " + warning;
        }
        EXPECT_EQ(outcome, c.outcome) << c.what;
        // A broken header may warn but must not raise an error, whatever the outcome.
        EXPECT_TRUE(testCommon.errors.empty()) << c.what;
    }
}

class ModelExportTest : public testing::Test {
protected:
    ModelExportTest() {
        // The members are already built when this body runs, so the doubles are in place. Both
        // sources get stamp 5, which leaves room for destinations that are older (4), equal (5) or
        // newer (9).
        testCommon.Reset();
        files.files["models/a.ma"] = "source";
        files.files["models/b.ma"] = "source";
        files.stamps["models/a.ma"] = 5;
        files.stamps["models/b.ma"] = 5;
    }
    ~ModelExportTest() override {
        // The mask is a global variable and would filter the sections of later tests if it kept
        // its value. This body runs before the members are destroyed, so the converter is unloaded
        // while the doubles still exist.
        g_exportMask.SetString("");
        vxModelExportJob::UnloadConverter();
    }

    // Runs the text as "def/test.def"; answers the conversions counted.
    int Export(const std::string& text) {
        // The same path is overwritten on each call, so a test can export several texts in turn
        // without leftovers from the one before.
        files.files["def/test.def"] = text;
        return vxModelExportJob::ExportModelsFromFile("def/test.def");
    }
    // The job ParseOptions leaves for a line, "refused" when it answers false.
    std::string Options(const char* line, vxModelExportJob& job) {
        vxLexer lex(LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_PATH_NAMES | LEXER_NO_STRING_CONCAT);
        lex.LoadMemory(line, static_cast<int>(strlen(line)), "line", 1);
        // Clears what an earlier line left in the job, so the answer shows this line alone. The
        // answer is source, destination and extra words joined by "|". Extra words keep a leading
        // blank, as in "a.ma|a.ma| -scale 2".
        job.Reset();
        return job.ParseOptions(lex)
                   ? job.src.c_str() + std::string("|") + job.dest.c_str() + "|" + job.commandLine.c_str()
                   : "refused";
    }

    // Declared before the swaps that take its address. Members are destroyed in reverse order, so
    // the doubles outlive the swaps that point at them; keep each double above its swap.
    vxStampedFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    // The library has a file system pointer of its own. Both must lead to the same double, or code
    // reading through one would miss the files a test put in the other.
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> gameSwap{gameLocal, &game};
    vxConverterDouble converter;
    vxScopedGlobal<vxModelConverter> converterSwap{modelConverter, &converter};
};

TEST_F(ModelExportTest, OptionsMoveFilesIntoFoldersAndAppendOtherWords) {
    // -destdir and -dest combine whatever their order: "-destdir out\meshes -dest b.md5mesh" gives
    // out/meshes/b.md5mesh, with the backslash turned into a slash. -sourcedir moves the source
    // only, so the destination stays a.ma. Without -dest the destination equals the source,
    // extension included, because ParseOptions does not set the new extension. A lone dash, or an
    // option whose value is absent, refuses the line.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"models/a.ma", "models/a.ma|models/a.ma|"},
        {"models/a.ma -destdir out\\meshes -dest b.md5mesh", "models/a.ma|out/meshes/b.md5mesh|"},
        {"a.ma -sourcedir maya/src", "maya/src/a.ma|a.ma|"},
        {"a.ma -scale 2 -keep origin", "a.ma|a.ma| -scale 2 -keep origin"},
        {"a.ma -", "refused"},
        {"a.ma -dest", "refused"},
        {"a.ma -destdir", "refused"},
        {"a.ma -sourcedir", "refused"},
        // Paths from declaration files stay inside the game folders.
        {"a.ma -dest ../../outside.md5mesh", "refused"},
        {"a.ma -destdir /etc", "refused"},
        {"a.ma -sourcedir c:/models", "refused"},
        {"../a.ma", "refused"},
    };
    for (const Case& c : cases) {
        vxModelExportJob job;
        EXPECT_EQ(Options(c.line, job), c.expected) << c.line;
    }
}

TEST_F(ModelExportTest, SectionsBuildTheCommandLineFromDefaultAndLineOptions) {
    // The section's defaults come first and the line's own words after them, so "-game old" ends
    // up last, behind the engine's -game. The destination fred.x becomes out/fred.md5mesh, as the
    // extension follows the kind of export. The "model" block adds nothing to the count.
    EXPECT_EQ(Export("export fred {\n"
                     "  options -scale 2\n"
                     "  addoptions -keep hips\n"
                     "  mesh models/a.ma -destdir out -dest fred.x\n"
                     "  anim models/b.ma -game old\n"
                     "}\n"
                     "model other { mesh x.md5mesh }\n"),
              2);
    EXPECT_EQ(converter.lines,
              (std::vector<std::string>{
                  "mesh models/a.ma -dest out/fred.md5mesh -game " + Game() + " -scale 2 -keep hips",
                  "anim models/b.ma -dest models/b.md5anim -game " + Game() + " -scale 2 -keep hips -game old"}));
}

// A line of a lone file name, a quoted line that the line lexer splits into a name and
// options, and a lone name that leaves the game folder.
TEST_F(ModelExportTest, LoneNamesQuotedLinesAndRefusedNamesInASection) {
    // An empty converted means the converter must not be called. A null warning means that no
    // refusal may be reported.
    struct Case {
        const char* line;
        std::string converted;
        const char* warning;
    } cases[] = {
        {"mesh models/a.ma", "mesh models/a.ma -dest models/a.md5mesh -game " + Game(), nullptr},
        {"mesh \"models/a.ma -keep hips\"", "mesh models/a.ma -dest models/a.md5mesh -game " + Game() + " -keep hips",
         nullptr},
        {"mesh \"models/b.ma\"", "mesh models/b.ma -dest models/b.md5mesh -game " + Game(), nullptr},
        {"mesh ../a.ma", "", "Refusing path '../a.ma'"},
        // A destination's extension replaces what follows the last dot, wherever it stands.
        {"camera models/c", "camera models/c -dest models/c.md5camera -game " + Game(), nullptr},
        {"anim models.v2/d", "anim models.v2/d -dest models.md5anim -game " + Game(), nullptr},
        {"mesh models/e.x.ma", "mesh models/e.x.ma -dest models/e.x.md5mesh -game " + Game(), nullptr},
    };
    // These sources must exist, as a line with a missing source is skipped before it reaches the
    // converter.
    files.files["models/c"] = "source";
    files.files["models.v2/d"] = "source";
    files.files["models/e.x.ma"] = "source";
    for (const Case& c : cases) {
        testCommon.Reset();
        converter.lines.clear();
        Export(std::string("export {\n  ") + c.line + "\n}\n");
        EXPECT_EQ(converter.lines,
                  c.converted.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.converted})
            << c.line;
        std::string warnings;
        for (const std::string& warning : testCommon.warnings) {
            warnings += warning;
        }
        // One comparison covers both kinds of row: with a warning given, its text must be found;
        // without one, "Refusing" is searched for and must be absent.
        EXPECT_EQ(warnings.find(c.warning ? c.warning : "Refusing") != std::string::npos, c.warning != nullptr)
            << c.line << ": " << warnings;
    }
}

// A line's options beyond the engine's format buffer (32,000 bytes) reach the converter whole,
// and an up-to-date test compares the whole line; ExportMesh builds the same line.
TEST_F(ModelExportTest, LongCommandLinesAreKeptWhole) {
    std::string options;
    // Grows the options past 40000 bytes, well beyond the 32,000 byte buffer, so a line cut at
    // that size would differ from the expected one.
    while (options.size() < 40000) {
        options += " -keep joint" + std::to_string(options.size());
    }
    EXPECT_EQ(Export("export {\n  mesh models/a.ma" + options + "\n}\n"), 1);
    const std::string line = "mesh models/a.ma -dest models/a.md5mesh -game " + Game() + options;
    EXPECT_EQ(converter.lines, (std::vector<std::string>{line}));

    converter.lines.clear();
    // A fresh job called directly has no section behind it, so its line carries the default
    // destination and the game folder but no extra words.
    vxModelExportJob job;
    EXPECT_TRUE(job.ExportMesh("models/a.ma"));
    EXPECT_EQ(converter.lines, (std::vector<std::string>{"mesh models/a.ma -dest models/a.md5mesh -game " + Game()}));
}

TEST_F(ModelExportTest, TheMaskPicksSectionsByNameWithoutCase) {
    // The first section has no name, the second differs from the mask in case only, and the third
    // has another name. With the mask "fred" just the second runs; the first is left out because
    // an unnamed section does not match.
    const char* text =
        "export {\n mesh models/a.ma\n}\n"
        "export Fred {\n mesh models/b.ma\n}\n"
        "export other {\n mesh models/a.ma -dest other.md5mesh\n}\n";
    g_exportMask.SetString("fred");
    EXPECT_EQ(Export(text), 1);
    EXPECT_EQ(converter.lines, (std::vector<std::string>{"mesh models/b.ma -dest models/b.md5mesh -game " + Game()}));
    // An empty mask filters nothing, so the same text now yields all three conversions.
    g_exportMask.SetString("");
    converter.lines.clear();
    EXPECT_EQ(Export(text), 3);
}

TEST_F(ModelExportTest, UpToDateDestinationsAreSkippedUnlessForced) {
    const std::string line = "mesh models/a.ma -dest models/a.md5mesh -game " + Game();
    const std::string header = "MD5Version 10\ncommandline \"" + line + "\"\n";
    files.files["models/a.md5mesh"] = header;
    // Stamps compare with the source's 5. An equal stamp still counts as up to date, and 4 is
    // older. The rows with stamp 9 are newer than the source, so only the header's text or the
    // forced flag can make them convert.
    struct Case {
        const char* what;
        std::string text;
        int stamp;
        bool forced;
        size_t conversions;
    } cases[] = {
        {"up to date", header, 5, false, 0},
        {"older than the source", header, 4, false, 1},
        {"another command line", "MD5Version 10\ncommandline \"mesh other\"\n", 9, false, 1},
        {"another version", "MD5Version 9\ncommandline \"" + line + "\"\n", 9, false, 1},
        {"forced", header, 9, true, 1},
    };
    for (const Case& c : cases) {
        converter.lines.clear();
        files.files["models/a.md5mesh"] = c.text;
        files.stamps["models/a.md5mesh"] = c.stamp;
        // The flag is static and shared by all exports. It is put back right after the call,
        // before the last check, so that neither the next case nor another test runs forced.
        vxModelExporter::forceExport = c.forced;
        // The count is 1 in each row, skipped or converted, which is why the converter's lines are
        // checked separately.
        EXPECT_EQ(Export("export {\n mesh models/a.ma\n}\n"), 1) << c.what;
        vxModelExporter::forceExport = false;
        EXPECT_EQ(converter.lines.size(), c.conversions) << c.what;
    }
}

// Headers good and broken: whether the destination counts as up to date and what the header
// read reports. Each row holds what the read gave before its words were compared in place.
TEST_F(ModelExportTest, BrokenHeadersReadAsBefore) {
    const std::string line = "mesh models/a.ma -dest models/a.md5mesh -game " + Game();
    const std::string quoted = "\"" + line + "\"";
    // The version is read as a number, so 10.5 and 0xA both pass as 10, while "ten" warns. A
    // string directly following the command line is joined to it, across blanks, comments and line
    // ends, and changes the comparison unless it is empty. A backslash or another word in between
    // stops the joining, so those rows stay up to date. Single quotes warn, yet the line they hold
    // still matches.
    struct Case {
        std::string header;
        const char* outcome;
    } cases[] = {
        {"MD5Version 10\ncommandline " + quoted + "\n", "1 converted 0"},
        {"MD5Version 10 // note\n/* c */ commandline " + quoted, "1 converted 0"},
        {"MD5Version", "1 converted 1 | file models/a.md5mesh, line 1: couldn't read expected integer"},
        {"MD5Version ten\ncommandline " + quoted,
         "1 converted 1 | file models/a.md5mesh, line 1: expected integer value, found 'ten'"},
        {"MD5Version 10.5\ncommandline " + quoted, "1 converted 0"},
        {"MD5Version 0xA\ncommandline " + quoted, "1 converted 0"},
        {"MD5Version -10\ncommandline " + quoted, "1 converted 1"},
        {"MD5Version10\ncommandline " + quoted, "1 converted 1"},
        {"md5version 10\ncommandline " + quoted, "1 converted 1"},
        {"MD5Version 10\ncommandline", "1 converted 1"},
        {"MD5Version 10\ncommandlines " + quoted, "1 converted 1"},
        {"MD5Version 10\ncommandline \"unterminated",
         "1 converted 1 | file models/a.md5mesh, line 2: missing trailing quote"},
        {"MD5Version 10\ncommandline " + quoted + " \"more\"", "1 converted 1"},
        {"MD5Version 10 /* unterminated", "1 converted 1"},
        {"/* unterminated", "1 converted 1"},
        {"MD5Version 1.2.3\ncommandline " + quoted,
         "1 converted 1 | file models/a.md5mesh, line 1: more than one dot in number | file models/a.md5mesh, line 1: "
         "couldn't read expected integer"},
        {"@ MD5Version 10\ncommandline " + quoted,
         "1 converted 1 | file models/a.md5mesh, line 1: unknown punctuation @"},
        {"", "1 converted 1"},
        // Lines compared where they stand, beside what only a token reads.
        {"MD5Version 10\ncommandline " + quoted + " // note", "1 converted 0"},
        {"MD5Version 10\ncommandline " + quoted + " \"\"", "1 converted 0"},
        {"MD5Version 10\ncommandline " + quoted + " \\ \" x\"", "1 converted 0"},
        {"MD5Version 10\ncommandline " + quoted + " x", "1 converted 0"},
        {"MD5Version 10\ncommandline\n" + quoted, "1 converted 0"},
        {"MD5Version 10\ncommandline '" + line + "'",
         "1 converted 0 | file models/a.md5mesh, line 2: literal is not one character long"},
        {"MD5Version 10\ncommandline \"" + line.substr(0, line.size() - 1) + "\"", "1 converted 1"},
        {"MD5Version 10\ncommandline \"" + line + " \"", "1 converted 1"},
        {"MD5Version 10\ncommandline \"mesh\nmodels\"",
         "1 converted 1 | file models/a.md5mesh, line 2: newline inside string"},
        {"MD5Version 10\ncommandline \"a\\\" b\"", "1 converted 1"},
        // The written form beside forms that only differ after its line.
        {"MD5Version 10\r\ncommandline " + quoted + "\r\n", "1 converted 0"},
        {"MD5Version 10\ncommandline " + quoted + "\t\"more\"", "1 converted 1"},
        {"MD5Version 10\ncommandline " + quoted + "\n/* c */ \"more\"", "1 converted 1"},
        {"MD5Version 10\ncommandline " + quoted + "\n\"\"", "1 converted 0"},
        {"MD5Version 10\ncommandline " + quoted + "x", "1 converted 0"},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        converter.lines.clear();
        files.files["models/a.md5mesh"] = c.header;
        // Newer than the source's 5, so age never forces a conversion here and the header alone
        // decides.
        files.stamps["models/a.md5mesh"] = 9;
        const int count = Export("export {\n mesh models/a.ma\n}\n");
        std::string outcome = std::to_string(count) + " converted " + std::to_string(converter.lines.size());
        for (const std::string& warning : testCommon.warnings) {
            outcome += " | " + warning;
        }
        EXPECT_EQ(outcome, c.outcome) << c.header;
        EXPECT_TRUE(testCommon.errors.empty()) << c.header;
    }
}

TEST_F(ModelExportTest, HeadersDecideAsTheWholeFileDoes) {
    ExpectHeaderOutcomes(
        HeaderCases(Game()), converter,
        [this](const vxHeaderCase& c) {
            // Erasing the file is enough: a stamp left from an earlier case is not used, since a
            // failed read gets none.
            if (c.text == "<missing>") {
                files.files.erase("models/a.md5mesh");
                return;
            }
            files.files["models/a.md5mesh"] = c.text;
            // 4 and 9 lie on either side of the source's stamp of 5.
            files.stamps["models/a.md5mesh"] = c.older ? 4 : 9;
        },
        [this](const std::string& text) { return Export(text); });
}

// A written line that matches the command line byte for byte but holds a quote or a control
// character (from a name a caller gave) is left to the lexer, wherever along the line it
// stands: the lexer's string ends at a quote and breaks at a line end, and reads other
// control characters as they are.
TEST_F(ModelExportTest, WrittenLinesWithQuotesOrControlCharactersAreReadByTheLexer) {
    // A quote ends the string early: for m/q"q.ma the lexer reads "mesh m/q", which differs from
    // the command line, so the file converts. A line end breaks the string with the same result.
    // Tabs, other control characters and bytes above 127 are read unchanged and match. The letter
    // after each \x escape must not be a hex digit, or it would become part of the escape; "q" is
    // not one.
    struct Case {
        const char* source;
        size_t conversions;
    } cases[] = {
        {"m/q\"q.ma", 1},        {"models/qqqqqqqqqqqqqqqqqqqqqqqqqqq\"q.ma", 1},
        {"models/q\nq.ma", 1},   {"models/qqqqqqqqqqqqqqqqqqqqqqq\nqq.ma", 1},
        {"models/q\tq.ma", 0},   {"models/qqqqqqqqqqqqqqqqqqqqq\x01q.ma", 0},
        {"models/q\x1fq.ma", 0}, {"models/q\x7fq.ma", 0},
        {"models/q\xe9q.ma", 0}, {"models/q q!#~.ma", 0},
    };
    for (const Case& c : cases) {
        std::string dest = c.source;
        // Replaces the two letters after the dot, so every source in the table has to end in
        // ".ma".
        dest.replace(dest.size() - 2, 2, "md5mesh");
        const std::string line = "mesh " + std::string(c.source) + " -dest " + dest + " -game " + Game();
        testCommon.Reset();
        converter.lines.clear();
        files.files[c.source] = "source";
        files.files[dest] = "MD5Version 10\ncommandline \"" + line + "\"\n";
        files.stamps[dest] = 9;
        vxModelExportJob job;
        // ExportMesh answers true for a skipped file as well as a converted one, so the number of
        // recorded lines is what tells the rows apart.
        EXPECT_TRUE(job.ExportMesh(c.source)) << c.source;
        EXPECT_EQ(converter.lines.size(), c.conversions) << c.source;
    }
}

TEST_F(ModelExportTest, AMissingSourceIsSkippedWithAWarningAndTheSectionGoesOn) {
    // The missing file is not counted, and the line after it still is, so the result is 1.
    EXPECT_EQ(Export("export {\n  mesh models/missing.ma\n  mesh models/a.ma\n}\n"), 1);
    EXPECT_EQ(converter.lines.size(), 1u);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("line 2"), std::string::npos) << testCommon.warnings[0];
    EXPECT_NE(testCommon.warnings[0].find("models/missing.ma"), std::string::npos);
}

TEST_F(ModelExportTest, ConverterFailuresAreReportedAndTheNextLineRuns) {
    converter.answer = "bad joint";
    // Failed conversions are not counted, though both lines reached the converter.
    EXPECT_EQ(Export("export {\n  mesh models/a.ma\n  mesh models/b.ma\n}\n"), 0);
    EXPECT_EQ(converter.lines.size(), 2u);
    // Stops the test here if the number is wrong, because the next check indexes the second
    // warning.
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_NE(testCommon.warnings[1].find("line 3: Failed to export 'models/b.ma' : bad joint"), std::string::npos)
        << testCommon.warnings[1];
}

TEST_F(ModelExportTest, WithoutAConverterTheFirstConversionSaysNotInstalledAndLaterOnesNotLoaded) {
    // Replaces the fixture's converter with none for the length of this test.
    vxScopedGlobal<vxModelConverter> none(modelConverter, nullptr);
    vxModelExportJob job;
    // The first failure and later ones differ in wording, so the state lives outside a single
    // call. ExportAnim meets the state that ExportMesh left behind.
    EXPECT_FALSE(job.ExportMesh("models/a.ma"));
    EXPECT_EQ(game.printed, "Failed to export 'models/a.ma' : Model converter not installed.");
    // Cleared so that the second comparison, which is of the whole text, sees the second message
    // alone.
    game.printed.clear();
    EXPECT_FALSE(job.ExportAnim("models/b.ma"));
    EXPECT_EQ(game.printed, "Failed to export 'models/b.ma' : Model converter not loaded.");
}

TEST_F(ModelExportTest, SyntaxErrorsWarnWithFileAndLineAndNeverStopTheGame) {
    // An unknown word gives up its own section, so the mesh below "bogus" is not converted, but
    // the next section is: count 1. A file that ends early keeps what was converted before the
    // end. A bad option loses its line only, and the following mesh still runs; that warning's
    // line number counts within the option line, not the file.
    struct Case {
        const char* text;
        const char* warning;
        int count;
    } cases[] = {
        {"export {\n  bogus models/a.ma\n  mesh models/a.ma\n}\nexport {\n mesh models/b.ma\n}\n",
         "line 2: Unknown token: bogus", 1},
        {"export {\n  mesh models/a.ma\n", "Unexpoected end-of-file", 1},
        {"export {\n  mesh", "Expected filename", 0},
        {"export {\n  mesh models/a.ma -\n  mesh models/b.ma\n}\n", "line 1: Expecting option", 1},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        EXPECT_EQ(Export(c.text), c.count) << c.text;
        ASSERT_FALSE(testCommon.warnings.empty()) << c.text;
        // Only the first warning is compared, which leaves room for others that follow from the
        // same mistake.
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos) << testCommon.warnings[0];
        EXPECT_TRUE(testCommon.errors.empty());
    }
    testCommon.Reset();
    // A definition file that cannot be read gives 0 and a printed message.
    EXPECT_EQ(vxModelExportJob::ExportModelsFromFile("def/none.def"), 0);
    EXPECT_EQ(game.printed, "Could not load 'def/none.def'\n");
}

TEST_F(ModelExportTest, ShutdownStopsTheConverterAndStartsOver) {
    vxScopedGlobal<vxModelConverter> none(modelConverter, nullptr);
    vxModelExportJob job;
    // This call uses up the "not installed" message. Without the Shutdown below, the next one
    // would say "not loaded".
    job.ExportMesh("models/a.ma");
    // Shutdown forgets the failed attempt, so the export after it behaves like the first again.
    modelExporter->Shutdown();
    game.printed.clear();
    job.ExportMesh("models/a.ma");
    EXPECT_EQ(game.printed, "Failed to export 'models/a.ma' : Model converter not installed.");
}

// The same destinations as files of a base folder in a temporary folder, read by the real file
// system with their time stamps from the host.
class ModelExportRealFilesTest : public FileSystemFixture {
protected:
    void SetUp() override {
        // The file system's background thread waits on the engine's trigger events.
        Sys_InitThreads();
        FileSystemFixture::SetUp();
        g_exportMask.SetString("");
        StartWithDefaults();
        // The source's time lies between the two a destination can get, 50000 for older and 200000
        // for newer.
        PutStamped("models/a.ma", "source", 100000);
    }
    void TearDown() override {
        // Taken down in reverse of the setup: the converter while the file system is still up, and
        // the threads last, because the file system's background thread depends on them.
        vxModelExportJob::UnloadConverter();
        FileSystemFixture::TearDown();
        Sys_ShutdownThreads();
    }
    void PutStamped(const std::string& name, const std::string& text, time_t stamp) {
        Put("basepath/base/" + name, text);
        // Access and modification time are both set, and only after the write, since writing would
        // move the modification time to the present.
        utimbuf times{stamp, stamp};
        // An ASSERT needs a function that returns void, and it leaves only this helper: on failure
        // the test itself goes on.
        ASSERT_EQ(utime((root + "/basepath/base/" + name).c_str(), &times), 0);
    }
    int Export(const std::string& text) {
        // Written as a real file, so the definition text takes the same path through the file
        // system as the models.
        Put("basepath/base/def/test.def", text);
        return vxModelExportJob::ExportModelsFromFile("def/test.def");
    }

    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> gameSwap{gameLocal, &game};
    // Only the game and the converter are doubles here; the file system is the real one, which the
    // fixture starts.
    vxConverterDouble converter;
    vxScopedGlobal<vxModelConverter> converterSwap{modelConverter, &converter};
};

TEST_F(ModelExportRealFilesTest, HeadersDecideAsTheWholeFileDoes) {
    ExpectHeaderOutcomes(
        HeaderCases(Game()), converter,
        [this](const vxHeaderCase& c) {
            const std::string path = root + "/basepath/base/models/a.md5mesh";
            // Removing first leaves no destination for the "<missing>" case and nothing of the
            // previous case for the others. The result is ignored, as there may be no file yet.
            remove(path.c_str());
            if (c.text != "<missing>") {
                PutStamped("models/a.md5mesh", c.text, c.older ? 50000 : 200000);
            }
        },
        [this](const std::string& text) { return Export(text); });
}

}  // namespace
