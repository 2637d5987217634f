// ARB programs on llvmpipe: our shipped program files with and without the gamma text, the
// gamma rewriting itself, broken program texts, and the program table's lookup and limit.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "framework/files/FileSystem.h"
#include "renderer/backend/ARBProgram.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/backend/ARBProgramFiles.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Drives the program loader through a file system double and compares the log, the written files
// and the progs table with fixed expectations. Load stores a text under one probe name, lets
// R_FindARBProgram load it and hands back the log. Entries stay in progs once added, so the
// fixture copies the table in SetUp and puts it back in TearDown, and a test that loads the probe
// name again must restore it in between. The two strings here are the text the gamma rewriting
// puts in: the declaration near the top and the tail that takes the place of END.
const char* const TEMP_LINE = "TEMP quolm3tmpres; # injected by quolm3 for gamma correction\n";
const char* const TAIL =
    "# gamma correction in shader, injected by quolm3 \n"
    "MUL_SAT quolm3tmpres.xyz, program.env[4], quolm3tmpres;\n"
    "POW result.color.x, quolm3tmpres.x, program.env[4].w;\n"
    "POW result.color.y, quolm3tmpres.y, program.env[4].w;\n"
    "POW result.color.z, quolm3tmpres.z, program.env[4].w;\n"
    "MOV result.color.w, quolm3tmpres.w;\n\nEND\n\n";

class ARBProgramTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        // Taken after the base set-up, so the copy holds the table as each test finds it.
        memcpy(savedProgs, progs, sizeof(progs));
        cvarSystem->SetCVarString("r_gammaInShader", "1");
        cvarSystem->SetCVarString("r_splitShaders", "0");
    }
    void TearDown() override {
        memcpy(progs, savedProgs, sizeof(progs));
        cvarSystem->SetCVarString("r_splitShaders", "0");
        cvarSystem->SetCVarString("r_gammaInShader", "1");
        RenderSystemTest::TearDown();
    }
    // Loads one program text as a new table entry and returns what was printed.
    std::string Load(const std::string& text, uint32_t target) {
        // The name is the same on each call. Unless progs was restored since the last one, the
        // lookup finds the old entry and this text is not loaded.
        files.files["glprogs/probe.txt"] = text;
        testCommon.Reset();
        R_FindARBProgram(static_cast<int>(target), "probe.txt");
        return testCommon.printed;
    }

    ProgramFiles files;
    // Must stay declared after files: members are built in order and destroyed in reverse, so this
    // one is gone before the object it points to.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    progDef_t savedProgs[MAX_GLPROGS];
};

TEST_F(ARBProgramTest, EveryShippedProgramCompilesWithAndWithoutGamma) {
    for (const char* gamma : {"0", "1"}) {
        cvarSystem->SetCVarString("r_gammaInShader", gamma);
        testCommon.Reset();
        R_ReloadARBPrograms();
        const std::string& log = testCommon.printed;
        // With start position 0, rfind can only match at the very beginning, so this is a "starts
        // with" test.
        EXPECT_EQ(log.rfind("----- R_ReloadARBPrograms -----\n", 0), 0u);
        EXPECT_EQ(log.find("GL_PROGRAM_ERROR"), std::string::npos) << "gamma " << gamma << "\n" << log;
        // The loader's failure messages, such as ": END not found", contain a colon and a space,
        // so a log without that pair has none of them.
        EXPECT_EQ(log.find(": "), std::string::npos) << log;
        // Entries 0 to 12 are the built-in ones; the first free entry is 13, as the lookup test
        // below checks.
        for (int i = 0; i < 13; i++) {
            const std::string ok = std::string("Loading external shader ARB2 == glprogs/") + progs[i].name + "\n\n";
            EXPECT_NE(log.find(ok), std::string::npos) << progs[i].name << " gamma " << gamma;
        }
    }
}

TEST_F(ARBProgramTest, GammaTextGoesAfterTheOptionLineAndReplacesTheColour) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string body = "TEX r, fragment.texcoord[0], texture[0], 2D;\nMOV result.color, r;\n";
    // In the first case the line end is "\n\r\n", and the declaration goes after the whole run of
    // line-end characters, not after the first newline. In the ALIAS cases "ALIAS " has six
    // characters like "OUTPUT", so what followed the keyword is kept: "OUTPUT out" gives "ALIAS
    // out" with two spaces, and a tab stays a tab. An OPTION counts with blanks before it, but not
    // behind other text on its line.
    const Case cases[] = {
        {"no OPTION: after the first line", "!!ARBfp1.0\n\r\nTEMP r;\n" + body + "END",
         "!!ARBfp1.0\n\r\n" + std::string(TEMP_LINE) + "TEMP r;\n" +
             "TEX r, fragment.texcoord[0], texture[0], 2D;\nMOV quolm3tmpres, r;\n" + TAIL},
        {"two OPTION lines: after the first",
         "!!ARBfp1.0\n  OPTION ARB_precision_hint_fastest;\nOPTION ARB_fog_linear;\nTEMP r;\n" + body + "END",
         "!!ARBfp1.0\n  OPTION ARB_precision_hint_fastest;\n" + std::string(TEMP_LINE) +
             "OPTION ARB_fog_linear;\nTEMP r;\nTEX r, fragment.texcoord[0], texture[0], 2D;\nMOV quolm3tmpres, r;\n" +
             TAIL},
        {"OPTION inside a line does not count", "!!ARBfp1.0\n# no OPTION here\nTEMP r;\nMOV result.color, r;\nEND",
         "!!ARBfp1.0\n" + std::string(TEMP_LINE) + "# no OPTION here\nTEMP r;\nMOV quolm3tmpres, r;\n" + TAIL},
        {"OUTPUT bound to the colour becomes an ALIAS",
         "!!ARBfp1.0\nOUTPUT out = result.color;\nMOV out, fragment.color;\nEND",
         "!!ARBfp1.0\n" + std::string(TEMP_LINE) + "ALIAS  out = quolm3tmpres;\nMOV out, fragment.color;\n" + TAIL},
        {"OUTPUT with tabs and no spaces round '='",
         "!!ARBfp1.0\nOUTPUT\tout=result.color;\nMOV out, fragment.color;\nEND",
         "!!ARBfp1.0\n" + std::string(TEMP_LINE) + "ALIAS \tout=quolm3tmpres;\nMOV out, fragment.color;\n" + TAIL},
        {"odd OUTPUT line without a name stays", "!!ARBfp1.0\nOUTPUT = result.color;\nEND",
         "!!ARBfp1.0\n" + std::string(TEMP_LINE) + "OUTPUT = quolm3tmpres;\n" + TAIL},
        {"colour at the very start: the look-back stops", "result.color = x;\nEND",
         "quolm3tmpres = x;\n" + std::string(TEMP_LINE) + TAIL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R_GammaCorrectFragmentProgram(c.in), c.out) << c.name;
    }
    // The table above would still pass if these strings and the renderer's were changed alike; the
    // lengths pin the text itself.
    EXPECT_EQ(strlen(TEMP_LINE), 61u);
    EXPECT_EQ(strlen(TAIL), 310u);
}

TEST_F(ARBProgramTest, BrokenProgramTextsReportAndTheFrameGoesOn) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t target;
        // Each part has to occur somewhere in the log; their order is not checked.
        std::vector<std::string> expected;
    };
    // The first text is a vertex program requested as a fragment program, so the marker searched
    // for is not in it. SetUp leaves the gamma text on, so the fragment programs that get as far
    // as compiling are compiled in their rewritten form.
    const Case cases[] = {
        {"no fragment marker", "!!ARBvp1.0\nEND\n", GL_FRAGMENT_PROGRAM_TARGET, {": !!ARB not found\n"}},
        {"no END",
         "!!ARBfp1.0\nMOV result.color, fragment.color;\n",
         GL_FRAGMENT_PROGRAM_TARGET,
         {": END not found\n"}},
        {"compile error near the start",
         "!!ARBfp1.0\nBOGUS result.color;\nEND",
         GL_FRAGMENT_PROGRAM_TARGET,
         {"\nGL_PROGRAM_ERROR_STRING_ARB: ", "error at "}},
        {"compile error in a vertex program",
         "!!ARBvp1.0\nMOV result.position, nothing;\nEND",
         GL_VERTEX_PROGRAM_TARGET,
         {"\nGL_PROGRAM_ERROR_STRING_ARB: ", "error at "}},
        {"OUTPUT of another result is left alone",
         "!!ARBfp1.0\nOUTPUT depth = result.depth;\nMOV depth.z, fragment.color;\nEND",
         GL_FRAGMENT_PROGRAM_TARGET,
         {"Loading external shader ARB2 == glprogs/probe.txt\n\n"}},
        {"OUTPUT bound to the colour compiles as an ALIAS",
         "!!ARBfp1.0\nOUTPUT out = result.color;\nMOV out, fragment.color;\nEND",
         GL_FRAGMENT_PROGRAM_TARGET,
         {"Loading external shader ARB2 == glprogs/probe.txt\n\n"}},
    };
    for (const Case& c : cases) {
        // Each case reuses the probe name, so the entry of the case before has to go first.
        memcpy(progs, savedProgs, sizeof(progs));
        const std::string log = Load(c.text, c.target);
        for (const std::string& part : c.expected) {
            EXPECT_NE(log.find(part), std::string::npos) << c.name << ":\n" << log;
        }
    }
    memcpy(progs, savedProgs, sizeof(progs));
    testCommon.Reset();
    // ReadFile finds the name neither in the map nor on disk and gives a null buffer and -1. The
    // lookup then returns 0, but the name has already been logged.
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "missing.vfp"), 0);
    EXPECT_EQ(testCommon.printed, "Loading external shader ARB2 == glprogs/missing.vfp\n: File not found\n");

    // An error at position 5 shows the text from its start; past 20 it starts 20 before.
    memcpy(progs, savedProgs, sizeof(progs));
    const std::string early = Load("!!ARBfp1.0\nBOGUS;\nEND", GL_FRAGMENT_PROGRAM_TARGET);
    const size_t at = early.find("error at ");
    ASSERT_NE(at, std::string::npos) << early;
    // The position is the driver's choice, so it is read from the log: "error at " has 9
    // characters, and atoi stops at the colon after the number.
    const int position = atoi(early.c_str() + at + 9);
    const std::string text = "!!ARBfp1.0\nBOGUS;\nEND";
    // The position counts in the text that was submitted, which is the rewritten one, so the
    // expected excerpt must be cut from that and not from the source. For example, position 30
    // gives an excerpt from character 10 to the end.
    const std::string gammaText = R_GammaCorrectFragmentProgram(text);
    const size_t from = position < 20 ? 0 : static_cast<size_t>(position - 20);
    EXPECT_NE(early.find("error at " + std::to_string(position) + ":\n" + gammaText.substr(from)), std::string::npos)
        << early;
}

TEST_F(ARBProgramTest, SubmittedTextIsCutAtTheFirstEnd) {
    cvarSystem->SetCVarString("r_splitShaders", "1");
    cvarSystem->SetCVarString("r_gammaInShader", "0");
    const std::string vp = "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.color, vertex.color;\nEND";
    const std::string fp = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND";
    // Text before, between and after the two programs must not be submitted. The last comment
    // contains END again, so a search for the last END instead of the first would take too much.
    files.files["glprogs/split.vfp"] = "# two programs\n" + vp + "\n\n# next\n" + fp + "\n# trailing END words\n";
    // A new entry is numbered PROG_USER plus its index. The same file is asked for under two
    // targets and takes two entries, 13 and 14.
    EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_TARGET, "split.vfp"), PROG_USER + 13);
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "split.vfp"), PROG_USER + 14);
    EXPECT_EQ(files.written["glprogs/split.vp"], vp);
    EXPECT_EQ(files.written["glprogs/split.fp"], fp);
    cvarSystem->SetCVarString("r_gammaInShader", "1");
    // Loads entry 14 again by its index, without a lookup. The file written is the text as
    // submitted, so it now includes the gamma lines.
    R_LoadARBProgram(14);
    EXPECT_EQ(files.written["glprogs/split.fp"], R_GammaCorrectFragmentProgram(fp));
}

TEST_F(ARBProgramTest, LookupIgnoresCaseAndExtensionAndTheTableHasALimit) {
    // The target is part of the key: one name gives the fragment or the vertex entry depending on
    // what is asked for.
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "INTERACTION.VFP"), FPROG_INTERACTION);
    EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_TARGET, "Interaction"), VPROG_INTERACTION);
    EXPECT_EQ(R_FindARBProgram(GL_VERTEX_PROGRAM_TARGET, "shadow.vfp"), VPROG_STENCIL_SHADOW);
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "arbFP_glasswarp"), FPROG_GLASSWARP);
    EXPECT_STREQ(progs[13].name, "") << "no entry was added for names already there";

    // A long name is kept to 63 characters.
    const std::string longName(80, 'x');
    // There is no such file, so the result is 0, yet the failed load still takes entry 13.
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, longName.c_str()), 0);
    EXPECT_EQ(std::string(progs[13].name), longName.substr(0, 63));

    // None of these names has a file either; they only use up the entries from 14 to the last one,
    // 199.
    for (int i = 14; i < MAX_GLPROGS; i++) {
        const std::string name = "p" + std::to_string(i);
        R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, name.c_str());
    }
    EXPECT_STREQ(progs[MAX_GLPROGS - 1].name, "p199");
    testCommon.Reset();
    // A full table refuses the name before any loading starts: one warning that names it, and no
    // "Loading" line in the log.
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "oneTooMany.vfp"), 0);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("oneTooMany.vfp"), std::string::npos);
    EXPECT_EQ(testCommon.printed.find("Loading"), std::string::npos);
    // Entries already there are still found.
    EXPECT_EQ(R_FindARBProgram(GL_FRAGMENT_PROGRAM_TARGET, "ambientLight"), FPROG_AMBIENT);
}

TEST_F(ARBProgramTest, InitReportsThePath) {
    testCommon.Reset();
    R_ARB2_Init();
    EXPECT_TRUE(glConfig.allowARB2Path);
    EXPECT_EQ(testCommon.printed,
              "---------- R_ARB2 renderer Init ----------\nAvailable.\n---------------------------------\n");
    // Without the extension the flag set by the first call has to be cleared again, and the
    // closing line of dashes is not printed.
    glConfig.ARBFragmentProgramAvailable = false;
    testCommon.Reset();
    R_ARB2_Init();
    EXPECT_FALSE(glConfig.allowARB2Path);
    EXPECT_EQ(testCommon.printed, "---------- R_ARB2 renderer Init ----------\nNot available.\n");
    // glConfig is global, so the value is put back for the tests that follow.
    glConfig.ARBFragmentProgramAvailable = true;
}

}  // namespace
