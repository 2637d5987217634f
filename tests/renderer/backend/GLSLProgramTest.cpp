// GLSL programs on llvmpipe: the whole table from the shipped files and from the built-in
// sources, broken file pairs falling back one warning each, a broken built-in ending in the
// error path with the compiler's log, the path flag, the light-model settings and the wrappers.
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/support/CVarSnapshot.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Drives the GLSL program loader through a file system the tests control, then checks the driver's
// link status, the captured log and the drawn frames. The fixture puts the file double in place
// before the base set-up runs and copies the program table, so a test may overwrite built-in
// sources. A test typically changes a file, a table entry or a variable, then reloads or switches
// back ends and looks at the outcome. The tests that run the render thread also swap driver entry
// points, and stop that thread before putting them back.
const GLenum LINK_STATUS = 0x8B82;

// Serves the test's own texts first, then, when shipped is set, the "base/glslprogs/" files.
class ShaderFiles : public vxFileSystemDouble {
public:
    // Keyed by the path the loader asks for, such as "glslprogs/fog.vert", with no "base/" in
    // front. An entry here hides the shipped file of the same path, so one half of a pair can be
    // broken while the other half stays good.
    std::map<std::string, std::string> files;
    bool shipped = true;

    // Returns the length in bytes, or -1 with a null buffer when neither source has the path. A
    // text that is found but has no bytes returns 0 with a live buffer, so "empty" and "not found"
    // stay distinct. The caller owns the buffer and gives it back through FreeFile.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        std::string text;
        auto found = files.find(path);
        if (found != files.end()) {
            text = found->second;
        } else {
            // Binary mode keeps line ends as they are on disk, so the returned length is the
            // file's own size on each platform.
            std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/" + path, std::ios::binary);
            if (!shipped || !in) {
                *buffer = nullptr;
                return -1;
            }
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        // No terminator: the loader must go by the length.
        char* copy = new char[text.size() ? text.size() : 1];
        memcpy(copy, text.data(), text.size());
        *buffer = copy;
        return static_cast<int>(text.size());
    }
    // The array form of delete has to match the new char[] in ReadFile, and the cast is needed
    // because a void pointer cannot be deleted.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// Steps on by one character after a hit, not by the length of the match, so overlapping hits count
// too: "aa" is found twice in "aaa". The log lines searched for here do not overlap themselves, so
// each printed line counts once.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        n++;
    }
    return n;
}

// Fixture for the loader tests: a render system whose files come from the double, with helpers
// that reload the table and ask the driver about the result.
class GLSLProgramTest : public RenderSystemTest {
protected:
    ShaderFiles files;
    // Declared after files on purpose: members are built in order and destroyed in reverse, so the
    // double exists before its address is taken and outlives this guard. Both are built before
    // SetUp runs, so start-up already reads through the double.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};

    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(glConfig.GLSLAvailable) << "llvmpipe offers GLSL";
        // A plain byte copy of the table, taken after start-up and before the test body. Tests
        // that plant a broken source also use it to put back a single entry midway.
        memcpy(savedDefs, glslProgs, sizeof(glslProgs));
    }
    void TearDown() override {
        memcpy(glslProgs, savedDefs, sizeof(glslProgs));
        RenderSystemTest::TearDown();
    }

    // Asks the driver instead of trusting the record. The zero and IsProgram tests come first
    // because querying a name that is not a program raises a GL error, which would stay pending
    // for a later check. The status starts at 0, so a query that writes nothing reads as not
    // linked.
    bool Linked(const shaderProgram_t& shader) {
        if (!shader.program || !qgl.IsProgram(shader.program)) {
            return false;
        }
        GLint status = 0;
        qgl.GetProgramiv(shader.program, LINK_STATUS, &status);
        return status != 0;
    }
    void ExpectEveryProgramLinked() {
        for (const glslProgDef_t& def : glslProgs) {
            EXPECT_TRUE(Linked(*def.program)) << def.name;
        }
    }
    // Clears the captured output first, so the returned text and testCommon.warnings belong to
    // this reload alone. A reload that raises the engine's error leaves by exception and returns
    // no log, which is why the tests expecting a failure call R_ReloadGLSLPrograms directly.
    std::string Reload() {
        testCommon.Reset();
        R_ReloadGLSLPrograms();
        return testCommon.printed;
    }

    glslProgDef_t savedDefs[NUM_GLSL_PROGRAMS];
};

TEST_F(GLSLProgramTest, EveryProgramLinksFromTheShippedFiles) {
    const std::string log = Reload();
    EXPECT_EQ(Count(log, "[Internal MesaGL Shaders AmigaOS4]: Load external shader program success!\n\n"),
              NUM_GLSL_PROGRAMS)
        << log;
    EXPECT_EQ(Count(log, "2. Load internal shader source"), 0) << log;
    // The message indexes warnings[0] without a size check; it is evaluated only when the
    // expectation fails, and then the list has at least one element.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    EXPECT_TRUE(glConfig.allowGLSLPath);
    ExpectEveryProgramLinked();

    // Attributes sit where they were bound; the interaction samplers were found.
    EXPECT_EQ(interactionShader.attr_Vertex, 12);
    EXPECT_EQ(interactionShader.attr_TexCoord, 8);
    EXPECT_EQ(interactionShader.attr_Color, 13);
    // GL gives -1 as the location of a uniform that is not active in the linked program, so "not
    // -1" proves that the name was found and that the shader really uses it.
    for (int i = 0; i < 5; i++) {
        EXPECT_NE(interactionShader.fragmentMap[i], -1) << i;
        EXPECT_NE(interactionBlinnPhongShader.fragmentMap[i], -1) << i;
    }
    EXPECT_NE(interactionShader.diffuseColor, -1);
    EXPECT_NE(interactionShader.specularExponent, -1);
    // The plain interaction program has no such uniform, so -1 is the right answer here; the
    // shadow-mapping variants below must find it.
    EXPECT_EQ(interactionShader.shadowMVPMatrix, -1);
    // The shadow-mapping programs carry the shadow uniforms under their own names.
    EXPECT_NE(interactionShadowMappingShader.shadowMVPMatrix, -1);
    EXPECT_NE(interactionShadowMappingShader.fragmentMap[6], -1);
    EXPECT_NE(interactionShadowMappingShaderPointLight.fragmentCubeMap[6], -1);
    EXPECT_NE(depthShaderPointLight.globalLightOrigin, -1);
    EXPECT_NE(depthShaderPointLight.shadowFar, -1);
    // Two entries with the same files still get records of their own.
    EXPECT_NE(depthShader.program, depthShaderParallel.program);
    EXPECT_NE(interactionShadowMappingShader.program, interactionShadowMappingShaderParallel.program);
}

// Reloads twice, since the first reload makes sure there are programs to replace and the second
// has to free them.
TEST_F(GLSLProgramTest, AReloadDeletesTheProgramsItReplaces) {
    Reload();
    std::vector<GLuint> old;
    for (const glslProgDef_t& def : glslProgs) {
        old.push_back(def.program->program);
    }
    Reload();
    ExpectEveryProgramLinked();
    for (size_t i = 0; i < old.size(); i++) {
        const GLuint now = glslProgs[i].program->program;
        // GL may hand a freed name out again, so an equal number is no leak. If the number
        // differs, the old name must no longer be a program.
        EXPECT_TRUE(old[i] == now || !qgl.IsProgram(old[i])) << glslProgs[i].name << " left program " << old[i];
    }
}

TEST_F(GLSLProgramTest, WithoutFilesEveryProgramComesFromItsBuiltInSources) {
    files.shipped = false;
    const std::string log = Reload();
    // Twice the table size because each entry asks for a vertex and a fragment file, and both are
    // reported missing even though the first miss already decides the fallback.
    EXPECT_EQ(Count(log, ": File not found\n"), 2 * NUM_GLSL_PROGRAMS) << log;
    EXPECT_EQ(Count(log, "[Internal MesaGL Shaders AmigaOS4]: 2. Load internal shader source\n\n"), NUM_GLSL_PROGRAMS);
    // Two entries share this file, so its miss is logged once per entry; a loader that remembered
    // the first miss would give 1.
    EXPECT_EQ(Count(log, "glslprogs/depth.vert: File not found"), 2) << "depth and depth_parallel";
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(glConfig.allowGLSLPath);
    ExpectEveryProgramLinked();
    EXPECT_EQ(interactionShader.attr_Vertex, 12);
    EXPECT_NE(interactionShader.fragmentMap[4], -1);
}

// Only the GLSL back end draws with the table: ARB2 starts without it, and choosing GLSL links
// it before that back end's first frame.
TEST_F(GLSLProgramTest, StartUpLeavesTheTableToTheGLSLBackEnd) {
    EXPECT_NE(startLog.find("---------- R_GLSL_Init ----------\nAvailable.\n"), std::string::npos);
    ASSERT_EQ(tr.backEndRenderer, BE_ARB2);
    EXPECT_EQ(startLog.find("----- R_ReloadGLSLPrograms -----\n"), std::string::npos) << startLog;
    EXPECT_TRUE(glConfig.allowGLSLPath) << "allowed while GLSL is available";
    for (const glslProgDef_t& def : glslProgs) {
        // The records exist from start-up but must hold no linked program yet; Linked returns
        // false for a zero program without asking the driver.
        EXPECT_FALSE(Linked(*def.program)) << def.name;
    }

    vxCVarSnapshot renderer({"r_renderer"});
    r_renderer.SetString("glsl");
    // Cleared right before the switch, so the reload banner found below can only come from
    // SetBackEndRenderer.
    testCommon.Reset();
    tr.SetBackEndRenderer();
    EXPECT_EQ(tr.backEndRenderer, BE_GLSL);
    EXPECT_NE(testCommon.printed.find("----- R_ReloadGLSLPrograms -----\n"), std::string::npos);
    EXPECT_TRUE(glConfig.allowGLSLPath);
    ExpectEveryProgramLinked();

    // Once linked they stay: going back and forth links nothing again.
    r_renderer.SetString("arb2");
    tr.SetBackEndRenderer();
    r_renderer.SetString("glsl");
    // The log is cleared after the step to ARB2 and before the return to GLSL, so this checks that
    // the return prints no second reload.
    testCommon.Reset();
    tr.SetBackEndRenderer();
    EXPECT_EQ(testCommon.printed.find("R_ReloadGLSLPrograms"), std::string::npos);
    ExpectEveryProgramLinked();
    r_renderer.SetString("arb2");
    tr.SetBackEndRenderer();
}

// With the render thread running, "best" links on that thread's next frame, where the engine's
// error cannot be raised: a link that fails leaves the back end on ARB2, as at start-up, with one
// warning, and the frames still draw; a good link ends on GLSL.
TEST_F(GLSLProgramTest, ARenderThreadLinkThatFailsLeavesTheBackEndOnARB2) {
    struct Case {
        const char* what;
        bool noProgramCalls;  // a driver without the program entry points
        bool brokenBuiltIn;   // no files, and a built-in that does not link
        int ends;
    };
    const Case cases[] = {
        {"no program entry points", true, false, BE_ARB2},
        {"a built-in that does not link", false, true, BE_ARB2},
        {"a good link", false, false, BE_GLSL},
    };
    vxCVarSnapshot renderer({"r_renderer"});
    // Keeps the driver's entry point so that the case which nulls it can be undone; it is put back
    // after each case, whether or not it was changed.
    const auto createProgram = qgl.CreateProgram;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // As at start-up: ARB2 chosen, GLSL allowed, the programs waiting for their link.
        r_renderer.SetString("arb2");
        tr.SetBackEndRenderer();
        R_GLSL_Init();
        R_DeferGLSLPrograms();
        // Built-in sources are used only when the files fail, so a broken built-in shows up only
        // with the shipped files switched off as well.
        files.shipped = !c.brokenBuiltIn;
        if (c.brokenBuiltIn) {
            // Compiles on its own, since a varying may be declared and read in one stage; the
            // fault appears at link time, when the vertex stage turns out not to write it.
            glslProgs[7].fragmentSource =
                "#version 100\nprecision mediump float;\nvarying vec4 var_Missing;\nvoid main() { gl_FragColor = "
                "var_Missing; }\n";
        }
        GoldenFrame_SetRenderThreadMode(true);
        // Draws one frame on ARB2 before anything is broken, so that the switch to "best" below
        // meets a render thread that is already running.
        DrawPicture();
        if (c.noProgramCalls) {
            qgl.CreateProgram = nullptr;
        }
        r_renderer.SetString("best");
        testCommon.Reset();
        // The first frame links; each one draws the picture.
        std::vector<std::vector<unsigned char>> frames;
        // Three frames cover the one that links and those after it: a failure retried on later
        // frames would show as more than one warning.
        for (int frame = 0; frame < 3; frame++) {
            frames.push_back(DrawPicture());
        }
        // The outcome is read before the thread is stopped and the state is put back, so the
        // clean-up below cannot alter what is checked.
        const int chosen = tr.backEndRenderer;
        const bool allowed = glConfig.allowGLSLPath;
        // The thread must be stopped before the entry point and the table entry are restored, or
        // it could read them while they change.
        Sys_StopRenderThread();
        GoldenFrame_SetRenderThreadMode(false);
        qgl.CreateProgram = createProgram;
        glslProgs[7] = savedDefs[7];

        EXPECT_EQ(chosen, c.ends);
        EXPECT_EQ(allowed, c.ends == BE_GLSL);
        for (const std::vector<unsigned char>& pixels : frames) {
            // The same two picture colours are expected in each frame of each case, so even the
            // frame in which the link fails must come out whole.
            ExpectColour(At(pixels, 10, 10), 255, 0, 0, "red");
            ExpectColour(At(pixels, 600, 450), 0, 0, 255, "blue");
        }
        if (c.ends == BE_GLSL) {
            EXPECT_TRUE(testCommon.warnings.empty());
            ExpectEveryProgramLinked();
        } else {
            ASSERT_EQ(testCommon.warnings.size(), 1u) << testCommon.printed;
            EXPECT_NE(testCommon.warnings[0].find("GLSL programs failed to link"), std::string::npos)
                << testCommon.warnings[0];
            EXPECT_NE(testCommon.printed.find("using ARB2 AmigaOS4 renderSystem\n"), std::string::npos);
        }
    }

    // A reload that fails where the game's thread holds the context raises the error; the next
    // frame leaves GLSL too.
    r_renderer.SetString("best");
    tr.SetBackEndRenderer();
    ASSERT_EQ(tr.backEndRenderer, BE_GLSL);
    files.shipped = false;
    glslProgs[7].fragmentSource = "#version 100\nvoid main() { undeclared_thing = 1.0; }\n";
    // The engine's error can be raised here because the render thread was stopped at the end of
    // the last case, so the reload runs at once on the calling thread.
    EXPECT_THROW(R_ReloadGLSLPrograms(), vxTestError);
    glslProgs[7] = savedDefs[7];
    testCommon.Reset();
    const std::vector<unsigned char> pixels = DrawPicture();
    EXPECT_EQ(tr.backEndRenderer, BE_ARB2);
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    ExpectColour(At(pixels, 10, 10), 255, 0, 0, "red after the failed reload");
    r_renderer.SetString("arb2");
    tr.SetBackEndRenderer();
}

// The program calls of a reload, counted by the thread that made them.
std::atomic<int> programCallsOnRenderThread{0};
// Both counters are atomic because calls may come from either thread while the test's own thread
// reads the totals.
std::atomic<int> programCallsElsewhere{0};
// Held at file scope because the replacements are plain functions called by the driver table and
// cannot carry state of their own. Both must be filled in before the counted versions are
// installed, or a call would go through a null pointer.
decltype(qgl.CreateProgram) realCreateProgram = nullptr;
decltype(qgl.DeleteProgram) realDeleteProgram = nullptr;

void CountProgramCall() {
    if (Sys_IsRenderThread()) {
        programCallsOnRenderThread++;
    } else {
        programCallsElsewhere++;
    }
}
// Has the driver's own signature and calling convention, so it can stand in the qgl table; it
// counts, then passes the call on, and the program made is a real one.
GLuint APIENTRY CountedCreateProgram() {
    CountProgramCall();
    return realCreateProgram();
}
void APIENTRY CountedDeleteProgram(GLuint program) {
    CountProgramCall();
    realDeleteProgram(program);
}

// The render thread holds the context while it runs: a reload asked for on the game's thread
// runs there before its next frame, replaces and frees the programs, and the frames keep drawing.
TEST_F(GLSLProgramTest, AReloadWhileTheRenderThreadRunsIsMadeOnThatThread) {
    // Links the whole table first, without the render thread, so the reload under test has
    // programs to replace and free.
    Reload();
    std::vector<GLuint> old;
    for (const glslProgDef_t& def : glslProgs) {
        old.push_back(def.program->program);
    }
    GoldenFrame_SetRenderThreadMode(true);
    DrawPicture();
    // Zeroed after the warm-up frame, so only calls caused by the reload below are counted.
    programCallsOnRenderThread = 0;
    programCallsElsewhere = 0;
    realCreateProgram = qgl.CreateProgram;
    realDeleteProgram = qgl.DeleteProgram;
    qgl.CreateProgram = CountedCreateProgram;
    qgl.DeleteProgram = CountedDeleteProgram;
    testCommon.Reset();
    R_ReloadGLSLPrograms();
    // Taken between the request and the next frame: a reload carried out at once, on either
    // thread, would already have raised this sum above 0.
    const int madeAtOnce = programCallsOnRenderThread + programCallsElsewhere;
    std::vector<std::vector<unsigned char>> frames;
    for (int frame = 0; frame < 2; frame++) {
        frames.push_back(DrawPicture());
    }
    Sys_StopRenderThread();
    GoldenFrame_SetRenderThreadMode(false);
    qgl.CreateProgram = realCreateProgram;
    qgl.DeleteProgram = realDeleteProgram;

    EXPECT_EQ(madeAtOnce, 0) << "nothing before the render thread's next frame";
    EXPECT_EQ(programCallsElsewhere.load(), 0);
    // A lower bound, since creations and deletions share one counter: replacing the table creates
    // one program per entry, and freeing the old ones adds more.
    EXPECT_GE(programCallsOnRenderThread.load(), NUM_GLSL_PROGRAMS);
    EXPECT_EQ(Count(testCommon.printed, "----- R_ReloadGLSLPrograms -----\n"), 1) << testCommon.printed;
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_TRUE(glConfig.allowGLSLPath);
    ExpectEveryProgramLinked();
    for (size_t i = 0; i < old.size(); i++) {
        const GLuint now = glslProgs[i].program->program;
        EXPECT_TRUE(old[i] == now || !qgl.IsProgram(old[i])) << glslProgs[i].name << " left program " << old[i];
    }
    for (const std::vector<unsigned char>& pixels : frames) {
        ExpectColour(At(pixels, 10, 10), 255, 0, 0, "red");
        ExpectColour(At(pixels, 600, 450), 0, 0, 255, "blue");
    }
}

// Each broken file gives one warning naming it; its program falls back and the path stays on.
TEST_F(GLSLProgramTest, BrokenShaderFilesFallBackWithOneWarningEach) {
    struct Case {
        const char* file;
        std::string text;
        const char* program;
        const char* warned;
    };
    const std::string fine = "#version 100\nprecision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    // The broken texts fail in different ways. The texgen text is cut at 30 bytes: 26 of shader, a
    // zero byte, then " ga", so the zero lies inside the length. The default.vert text compiles
    // but has no main, so only the link fails. The shadow text keeps the first 40 characters of
    // fine: 13 for the version line, 25 for the precision line, then "vo".
    const Case cases[] = {
        {"glslprogs/zfill.frag", "", "zfill", "glslprogs/zfill.frag: GL_FRAGMENT_SHADER does not compile"},
        {"glslprogs/fog.vert", "#version 100\nvoid main() { gl_Position = ; }\n", "fog",
         "glslprogs/fog.vert: GL_VERTEX_SHADER does not compile"},
        {"glslprogs/texgen.frag", std::string("#version 100\nvoid main() {\0 garbage", 30), "texgen",
         "glslprogs/texgen.frag: GL_FRAGMENT_SHADER does not compile"},
        {"glslprogs/cubemap.frag", "\xff\xfe\x01 not a shader at all \x7f", "cubemap",
         "glslprogs/cubemap.frag: GL_FRAGMENT_SHADER does not compile"},
        {"glslprogs/default.vert", "#version 100\nattribute vec4 attr_Vertex;\n", "default",
         "GLSL program \"default\": glslprogs/default.vert and glslprogs/default.frag do not link"},
        // Compiles alone, but reads a varying the vertex stage never writes.
        {"glslprogs/blendLight.frag",
         "#version 100\nprecision mediump float;\nvarying vec4 var_Missing;\nvoid main() { gl_FragColor = "
         "var_Missing; }\n",
         "blendLight", "GLSL program \"blendLight\": glslprogs/blendLight.vert and glslprogs/blendLight.frag"},
        {"glslprogs/shadow.frag", fine.substr(0, 40), "shadow", "glslprogs/shadow.frag: GL_FRAGMENT_SHADER"},
    };
    for (const Case& c : cases) {
        // Drops the last case's text, so exactly one file is broken per pass and the other half of
        // its pair is the shipped one.
        files.files.clear();
        files.files[c.file] = c.text;
        const std::string log = Reload();
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.file << "\n" << log;
        EXPECT_NE(testCommon.warnings[0].find(c.warned), std::string::npos) << testCommon.warnings[0];
        EXPECT_EQ(Count(log, "2. Load internal shader source"), 1) << c.file;
        const std::string entry = std::string("Load GLSL shader program: ") + c.program + "\n";
        const size_t from = log.find(entry);
        ASSERT_NE(from, std::string::npos) << c.program;
        // Cuts out this program's part of the log, to prove that the fallback belongs to it and
        // not to another entry. For the last program in the log next is npos, and the over-long
        // count makes substr run to the end.
        const size_t next = log.find("Load GLSL shader program: ", from + entry.size());
        EXPECT_NE(log.substr(from, next - from).find("2. Load internal shader source"), std::string::npos) << c.program;
        EXPECT_TRUE(Linked(*R_FindGLSLProgram(c.program))) << c.program;
        EXPECT_TRUE(glConfig.allowGLSLPath) << c.file;
    }
    ExpectEveryProgramLinked();
}

TEST_F(GLSLProgramTest, ABrokenBuiltInEndsInTheErrorPathWithTheLogAndLeavesThePathOff) {
    files.shipped = false;
    glslProgs[3].fragmentSource = "#version 100\nvoid main() { undeclared_thing = 1.0; }\n";
    testCommon.Reset();
    // Caught by hand, not with EXPECT_THROW, because the message and the fatal flag have to be
    // checked too.
    try {
        R_ReloadGLSLPrograms();
        FAIL() << "a built-in that does not compile must raise the error";
    } catch (const vxTestError& e) {
        const std::string text = e.what();
        EXPECT_NE(
            text.find("[Internal MesaGL Shaders AmigaOS4]: R_CreateShader::glCompileShader(GL_FRAGMENT_SHADER) -> "),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("undeclared_thing"), std::string::npos) << "the compiler's log: " << text;
        EXPECT_FALSE(e.fatal);
    }
    EXPECT_FALSE(glConfig.allowGLSLPath);

    // Sources that compile alone but do not link end the same way.
    glslProgs[3] = savedDefs[3];
    // Entry 3 is good again by now, so the error raised next can only come from the link of entry
    // 7.
    glslProgs[7].fragmentSource =
        "#version 100\nprecision mediump float;\nvarying vec4 var_Missing;\nvoid main() { gl_FragColor = "
        "var_Missing; }\n";
    EXPECT_THROW(R_ReloadGLSLPrograms(), vxTestError);
    EXPECT_FALSE(glConfig.allowGLSLPath);

    glslProgs[7] = savedDefs[7];
    Reload();
    EXPECT_TRUE(glConfig.allowGLSLPath) << "a good reload allows the path again";
}

TEST_F(GLSLProgramTest, LightModelSettingsFollowTheirVariables) {
    struct Case {
        const char* model;
        const char* exponent;
        const char* shadowMapping;
        bool phong;
        float specular;
        bool shadows;
    };
    // The model name is matched without regard to case. An exponent above zero is kept, so "0.5"
    // gives 0.5, while "-2" and "0" both give 4. Shadow mapping is a plain flag, so "2" turns it
    // on just as "1" does.
    const Case cases[] = {
        {"BLINN_PHONG", "16", "1", false, 16.0f, true},
        {"phong", "-2", "0", true, 4.0f, false},
        {"blinn_phong", "0", "2", false, 4.0f, true},
        {"Phong", "0.5", "0", true, 0.5f, false},
    };
    for (const Case& c : cases) {
        cvarSystem->SetCVarString("aos4_r_lightModel", c.model);
        cvarSystem->SetCVarString("aos4_r_specularExponent", c.exponent);
        cvarSystem->SetCVarString("r_useShadowMapping", c.shadowMapping);
        R_ApplyLightModelSettings();
        EXPECT_EQ(glslUsePhong, c.phong) << c.model;
        EXPECT_FLOAT_EQ(glslSpecularExponent, c.specular) << c.exponent;
        EXPECT_EQ(glslUseShadowMapping, c.shadows) << c.shadowMapping;
        // Applying the settings must also clear the modified bits, which is what lets the next
        // call skip variables that have not changed.
        EXPECT_FALSE(aos4_r_lightModel.IsModified());
        EXPECT_FALSE(aos4_r_specularExponent.IsModified());
        EXPECT_FALSE(r_useShadowMapping.IsModified());
    }
    // Only a changed variable is read again.
    glslSpecularExponent = 99.0f;
    R_ApplyLightModelSettings();
    EXPECT_FLOAT_EQ(glslSpecularExponent, 99.0f);

    // Start-up reads all three, whatever their modified bits say.
    cvarSystem->SetCVarString("aos4_r_lightModel", "blinn_phong");
    cvarSystem->SetCVarString("aos4_r_specularExponent", "-1");
    R_GLSL_Init();
    EXPECT_FALSE(glslUsePhong);
    EXPECT_FLOAT_EQ(glslSpecularExponent, 4.0f);
    // Ends on phong, 4.0 and no shadow mapping, applied and not just set, so the values in use
    // agree with the variables when the test is over.
    cvarSystem->SetCVarString("aos4_r_lightModel", "phong");
    cvarSystem->SetCVarString("aos4_r_specularExponent", "4.0");
    cvarSystem->SetCVarString("r_useShadowMapping", "0");
    R_ApplyLightModelSettings();
}

TEST_F(GLSLProgramTest, WrappersSetTheFieldOfTheCurrentProgram) {
    auto getUniformfv =
        reinterpret_cast<void(APIENTRY*)(GLuint, GLint, GLfloat*)>(SDL_GL_GetProcAddress("glGetUniformfv"));
    ASSERT_NE(getUniformfv, nullptr);
    // Start-up under ARB2 leaves the table unlinked, so without this the interaction program would
    // have no program to use and no locations to write to.
    R_LinkPendingGLSLPrograms();
    GL_UseProgram(&interactionShader);
    EXPECT_EQ(glState.currentProgram, &interactionShader);
    const float diffuse[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const float specular[4] = {1.0f, 0.0f, 0.5f, 0.0f};
    // The wrapper is given a pointer to a member, not a location: the location is looked up in the
    // program made current above, so GL_UseProgram has to come first.
    GL_Uniform4fv(&shaderProgram_t::diffuseColor, diffuse);
    GL_Uniform4fv(&shaderProgram_t::specularColor, specular);
    GL_Uniform1f(&shaderProgram_t::specularExponent, 7.0f);
    // Sixteen different values, so a transposed upload cannot pass: element 1 would read back as
    // 4, and element 4 as 1.
    float matrix[16] = {};
    for (int i = 0; i < 16; i++) {
        matrix[i] = static_cast<float>(i);
    }
    GL_UniformMatrix4fv(&shaderProgram_t::modelViewProjectionMatrix, matrix);
    // Large enough for a matrix and reused for the vectors and the single float, which fill just
    // the front of it; each comparison therefore covers only the bytes of its own value.
    float read[16] = {};
    getUniformfv(interactionShader.program, interactionShader.diffuseColor, read);
    EXPECT_EQ(memcmp(read, diffuse, sizeof(diffuse)), 0);
    getUniformfv(interactionShader.program, interactionShader.specularColor, read);
    EXPECT_EQ(memcmp(read, specular, sizeof(specular)), 0);
    getUniformfv(interactionShader.program, interactionShader.specularExponent, read);
    EXPECT_FLOAT_EQ(read[0], 7.0f);
    getUniformfv(interactionShader.program, interactionShader.modelViewProjectionMatrix, read);
    EXPECT_EQ(memcmp(read, matrix, sizeof(matrix)), 0) << "column order kept, not transposed";
    // Samplers were put on their own units when the locations were read.
    GLint unit = -1;
    auto getUniformiv =
        reinterpret_cast<void(APIENTRY*)(GLuint, GLint, GLint*)>(SDL_GL_GetProcAddress("glGetUniformiv"));
    getUniformiv(interactionShader.program, interactionShader.fragmentMap[4], &unit);
    EXPECT_EQ(unit, 4);
    GL_UseProgram(nullptr);
    EXPECT_EQ(glState.currentProgram, nullptr);
    // A wrong location or uniform type would leave a GL error behind; none may have been reported
    // in the log during the test.
    EXPECT_TRUE(testCommon.printed.find("GL_CheckErrors") == std::string::npos) << testCommon.printed;
}

}  // namespace
