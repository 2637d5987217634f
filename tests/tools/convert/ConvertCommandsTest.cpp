// The converter commands: their registration, each family member's usage threshold and text,
// and what reaches the driver.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "renderer/models/ModelBuildConvert.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertCommands.h"

// One sub-mesh of one triangle on the single bone, for the v6 fixtures.
#define V6_TRIANGLE                                                                                        \
    "mesh 0 { shader \"s\" numverts 3 vert 0 0 0 0 1 vert 1 1 0 1 1 vert 2 0 1 2 1 numtris 1 tri 0 0 1 2 " \
    "numweights 3 weight 0 0 1 0 0 0 weight 1 0 1 1 0 0 weight 2 0 1 0 1 0 }"

namespace {

// One AddCommand call as the recorder saw it. The description is copied into a std::string, so
// comparing it later does not depend on the caller's pointer; the handler is what Run calls.
struct registered_t {
    cmdHandlerFn handler;
    int flags;
    std::string description;
    argCompletionFn completion;
};

// Stands in for the command system and keeps registrations instead of acting on them. Each
// AddCommand call feeds both containers: a name registered twice appears twice in the list, while
// the map keeps the later record.
class vxCommandRecorder : public vxCmdSystemDouble {
public:
    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn completion) override {
        order.push_back(name);
        commands[name] = {handler, flags, description, completion};
    }
    // Registration sequence, which the map loses because it sorts by name. Its size also exposes
    // duplicates.
    std::vector<std::string> order;
    std::map<std::string, registered_t> commands;
};

// The members' order matters: the recorder and the memory files are each declared before the
// scoped global that takes their address, so they are constructed earlier and destroyed later than
// it.
class ConvertCommands : public testing::Test {
protected:
    // Runs after the members are constructed, so cmdSystem already points at the recorder when the
    // commands register. The order of these calls is the order the registration test expects: 3 +
    // 4 + 4 + 4 + 4 + 3 = 22 names. The reset comes last so that each test starts with empty
    // output.
    void SetUp() override {
        RegisterMd5V6ConvertCommands();
        RegisterPskConvertCommands();
        RegisterIqmConvertCommands();
        RegisterSmdConvertCommands();
        RegisterGltfConvertCommands();
        RegisterMd5ConvertDefCommands();
        testCommon.Reset();
    }
    // Tokenises the line and hands all of it, command name included, to the recorded handler. A
    // quoted group such as "0 90 0" arrives as one argument. Looking the name up with at() makes
    // an unregistered command throw rather than insert and call an empty handler.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        commands.commands.at(args.Argv(0)).handler(args);
    }
    vxCommandRecorder commands;
    vxScopedGlobal<vxCmdSystem> installed{cmdSystem, &commands};
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installedFiles{fileSystem, &files};
};

// The bracket opened here is left open on purpose: each expected usage closes it, either at once
// with "]" for the mesh commands or after the animation part for the others.
const std::string OPTIONS =
    "[-scale <scale> -addOrigin -renameOrigin -offset <\"x-axis y-axis z-axis\"> -rotation <\"pitch yaw roll\"> "
    "-savePath <output path>";

}  // namespace

TEST_F(ConvertCommands, TwentyTwoRendererCommandsRegister) {
    const std::vector<std::pair<std::string, argCompletionFn>> expected = {
        {"md5meshV6ToV10", ArgCompletion_Md5Mesh},
        {"md5animV6ToV10", ArgCompletion_Md5MeshAnim},
        {"md5V6ToV10", ArgCompletion_Md5MeshAnim},
        {"pskToMd5mesh", ArgCompletion_Psk},
        {"psaToMd5anim", ArgCompletion_PskPsa},
        {"pskPsaToMd5", ArgCompletion_PskPsa},
        {"pskToObj", ArgCompletion_Psk},
        {"iqmToMd5mesh", ArgCompletion_Iqm},
        {"iqmToMd5anim", ArgCompletion_Iqm},
        {"iqmToMd5", ArgCompletion_Iqm},
        {"iqmToObj", ArgCompletion_Iqm},
        {"smdToMd5mesh", ArgCompletion_Smd},
        {"smdToMd5anim", ArgCompletion_Smd},
        {"smdToMd5", ArgCompletion_Smd},
        {"smdToObj", ArgCompletion_Smd},
        {"gltfToMd5mesh", ArgCompletion_Gltf},
        {"gltfToMd5anim", ArgCompletion_Gltf},
        {"gltfToMd5", ArgCompletion_Gltf},
        {"gltfToObj", ArgCompletion_Gltf},
        {"convertMd5Def", ArgCompletion_EntityDefName},
        {"cleanConvertedMd5", ArgCompletion_EntityDefName},
        {"convertMd5AllDefs", nullptr},
    };
    // An assertion rather than an expectation, because the loop below indexes the recorded list by
    // the expected count and would read past its end if fewer commands had registered.
    ASSERT_EQ(commands.order.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(commands.order[i], expected[i].first);
        // A name that never registered gets a value-initialised record here, with flags 0, so it
        // fails the flags check below instead of stopping the test.
        const registered_t& r = commands.commands[expected[i].first];
        EXPECT_EQ(r.flags, 4) << expected[i].first;
        EXPECT_EQ(r.completion, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(commands.commands["md5V6ToV10"].description, "Convert md5mesh/md5anim v6 to v10");
    EXPECT_EQ(commands.commands["convertMd5AllDefs"].description,
              "Convert all other type animation models entityDef to md5mesh/md5anim");
}

// The cases pin down what each family needs before its driver runs. The md5, psk and smd animation
// commands answer a lone mesh name with their usage, while iqmToMd5 accepts the file alone.
// "pskToMd5mesh -scale 2" has enough words but no file name, so options do not count towards the
// threshold.
TEST_F(ConvertCommands, UsageThresholdsAndTexts) {
    struct usageCase_t {
        const char* line;
        std::string usage;  // empty: the driver ran
    };
    const usageCase_t cases[] = {
        {"md5V6ToV10 m.md5mesh",
         "Usage: md5V6ToV10 <v6 md5mesh file> " + OPTIONS + " [-animation] <v6 md5anim>......]\n"},
        {"md5animV6ToV10 m.md5mesh",
         "Usage: md5animV6ToV10 <v6 md5mesh file> " + OPTIONS + " [-animation] <v6 md5anim>......]\n"},
        {"md5meshV6ToV10", "Usage: md5meshV6ToV10 <v6 md5mesh file> " + OPTIONS + "]\n"},
        {"pskPsaToMd5 m.psk", "Usage: pskPsaToMd5 <psk file> " + OPTIONS + " [-animation] <psa>......]\n"},
        {"pskToMd5mesh -scale 2", "Usage: pskToMd5mesh <psk file> " + OPTIONS + "]\n"},
        {"iqmToMd5", "Usage: iqmToMd5 <iqm file> " + OPTIONS + " [ [-animation] <animation name or index>......] ]\n"},
        {"iqmToMd5mesh", "Usage: iqmToMd5mesh <iqm file> " + OPTIONS + "]\n"},
        {"smdToMd5anim m.smd", "Usage: smdToMd5anim <smd file> " + OPTIONS + " [-animation] <smd>......]\n"},
        {"smdToMd5mesh", "Usage: smdToMd5mesh <smd file> " + OPTIONS + "]\n"},
        {"gltfToMd5anim",
         "Usage: gltfToMd5anim <gltf/glb file> " + OPTIONS + " [ [-animation] <animation name or index>......] ]\n"},
        {"gltfToMd5mesh", "Usage: gltfToMd5mesh <gltf/glb file> " + OPTIONS + "]\n"},
        {"iqmToMd5 m.iqm", ""},
        {"psaToMd5anim m.psk run.psa", ""},
    };
    for (const usageCase_t& c : cases) {
        SCOPED_TRACE(c.line);
        // Printed text, warnings and the failure flag build up across runs, so every case needs a
        // fresh start.
        testCommon.Reset();
        Run(c.line);
        if (c.usage.empty()) {
            // The driver ran: a pending one says so, the IQM one cannot load the missing file.
            EXPECT_EQ(testCommon.printed.find("Usage:"), std::string::npos);
            // The driver's last word names the source it was given.
            ASSERT_FALSE(testCommon.warnings.empty());
            // Matches both running cases, whose sources are m.iqm and m.psk.
            EXPECT_NE(testCommon.warnings.back().find(": m."), std::string::npos) << testCommon.warnings.back();
            // Nothing was written: the engine's exit code says so.
            EXPECT_TRUE(testCommon.toolCommandFailed);
        } else {
            // A usage text is an answer, not a failure.
            EXPECT_FALSE(testCommon.toolCommandFailed);
            // Guards the subtraction below: with less output than the usage text, the unsigned
            // difference would wrap and substr would throw.
            ASSERT_GE(testCommon.printed.size(), c.usage.size());
            // The tail alone is compared, so output printed ahead of the usage does not matter.
            EXPECT_EQ(testCommon.printed.substr(testCommon.printed.size() - c.usage.size()), c.usage);
        }
    }
}

// The saved mesh's commandline string lists the options the driver received, which makes it the
// probe here. An offset of 0 0 0 is still listed because it was given, and the rotation is absent
// because it was not; the second run shows the reverse, with no default scale or offset.
TEST_F(ConvertCommands, OnlyGivenOffsetsAndRotationsReachTheDriver) {
    files.files["m.md5mesh"] =
        "MD5Version 6 commandline \"\" numbones 1 bone 0 { name \"b\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 } "
        "nummeshes 1 " V6_TRIANGLE;
    Run("md5meshV6ToV10 m.md5mesh -offset \"0 0 0\" -scale 2 -savePath out");
    EXPECT_NE(testCommon.printed.find("Convert md5mesh successful: m.md5mesh -> out/m.md5mesh\n"), std::string::npos);
    // Indexing inserts an empty string when nothing was saved under this path, so a missing file
    // fails the search rather than crashing.
    EXPECT_NE(files.saved["out/m.md5mesh"].find("commandline \"Convert from md5mesh v6 file: scale=2, offset=(0 0 0) - "
                                                "m.md5mesh\""),
              std::string::npos);
    testCommon.Reset();
    Run("md5meshV6ToV10 m.md5mesh -rotation \"0 90 0\" -savePath turned");
    EXPECT_NE(files.saved["turned/m.md5mesh"].find(
                  "commandline \"Convert from md5mesh v6 file: rotation=(0 90 0) - m.md5mesh\""),
              std::string::npos);
    // Without a save folder the output would be the source itself: refused, nothing written.
    testCommon.Reset();
    Run("md5meshV6ToV10 m.md5mesh -scale 3");
    // Uses count, since indexing would itself create the entry whose absence is being checked.
    EXPECT_EQ(files.saved.count("m.md5mesh"), 0u);
    EXPECT_TRUE(WarningContains("Not written: 'm.md5mesh' is the source being converted")) << AllWarnings();
}

// An empty file name is a warning naming the command: the engine's file system would end the
// engine on a read of it.
TEST_F(ConvertCommands, EmptyNamesWarnAndReadNothing) {
    // The first three lines give no argument at all, and these OBJ commands treat that as an empty
    // name instead of printing a usage. In the smdToMd5anim line a valid run.smd follows the empty
    // name, and the command must fail all the same.
    const struct {
        const char* line;
        const char* warning;
    } cases[] = {
        {"pskToObj", "pskToObj: empty file name"},
        {"smdToObj", "smdToObj: empty file name"},
        {"gltfToObj", "gltfToObj: empty file name"},
        {"iqmToObj \"\"", "iqmToObj: empty file name"},
        {"pskPsaToMd5 m.psk \"\"", "pskPsaToMd5: empty animation name"},
        {"smdToMd5anim m.smd -animation \"\" run.smd", "smdToMd5anim: empty animation name"},
        {"md5V6ToV10 m.md5mesh \"\"", "md5V6ToV10: empty animation name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testCommon.Reset();
        // Both read paths of the memory file system raise this counter when the path is empty, so
        // zero afterwards shows that the name was rejected before any read.
        files.emptyNameReads = 0;
        Run(c.line);
        EXPECT_EQ(files.emptyNameReads, 0);
        EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        EXPECT_TRUE(testCommon.toolCommandFailed);
    }
}

// The executable's command line gives "-savePath" as one word: it is the option wherever it
// stands, never an animation named "-savePath".
TEST_F(ConvertCommands, JoinedOptionWordsAreOptions) {
    files.files["m.md5mesh"] =
        "MD5Version 6 commandline \"\" numbones 1 bone 0 { name \"b\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 } "
        "nummeshes 1 " V6_TRIANGLE;
    // The words are appended one by one, bypassing the tokeniser that Run uses, so that
    // "-savePath" is certain to reach the handler as a single argument.
    vxCmdArgs args;
    for (const char* word : {"md5meshV6ToV10", "m.md5mesh", "-savePath", "out", "-scale", "2"}) {
        args.AppendArg(word);
    }
    commands.commands.at("md5meshV6ToV10").handler(args);
    EXPECT_EQ(files.saved.count("out/m.md5mesh"), 1u) << AllWarnings();
    EXPECT_NE(files.saved["out/m.md5mesh"].find("scale=2"), std::string::npos);
    // An unknown option word is still a name, with a warning that says so.
    testCommon.Reset();
    vxCmdArgs unknown;
    // Uses md5V6ToV10 because it takes animation names, so the misspelt option has a role to fall
    // into.
    for (const char* word : {"md5V6ToV10", "m.md5mesh", "-savepat", "out"}) {
        unknown.AppendArg(word);
    }
    commands.commands.at("md5V6ToV10").handler(unknown);
    EXPECT_TRUE(WarningContains("'-savepat' is no option: taken as a file or animation name")) << AllWarnings();
}

// A conversion that makes no mesh fails, and writes no md5mesh that would load as a model of
// nothing.
TEST_F(ConvertCommands, ConversionsThatMakeNoMeshFail) {
    // A chunk with record size 0 and count 0 is just its 32-byte header, making a well-formed file
    // without points, faces or bones.
    vxPskChunks header;
    header.Chunk("ACTRHEAD", 0, 0);
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"a 0-byte psk", "m.psk", "", "pskToMd5mesh m.psk -savePath out"},
        {"a psk of its header alone", "m.psk", header.bytes, "pskToMd5mesh m.psk -savePath out"},
        {"a v6 md5mesh of no mesh", "m.md5mesh",
         "MD5Version 6 commandline \"\" numbones 1 bone 0 { name \"b\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 } "
         "nummeshes 0",
         "md5meshV6ToV10 m.md5mesh -savePath out"},
        {"an iqm of no mesh", "m.iqm", TinySkinnedIqm(false, false), "iqmToMd5mesh m.iqm -savePath out"},
        {"an iqm of no mesh as OBJ", "m.iqm", TinySkinnedIqm(false, false), "iqmToObj m.iqm"},
        {"a psk of its header alone as OBJ", "m.psk", header.bytes, "pskToObj m.psk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        // Output left by an earlier case would break the empty check below.
        files.saved.clear();
        files.files[c.file] = c.bytes;
        Run(c.line);
        EXPECT_TRUE(testCommon.toolCommandFailed) << AllWarnings();
        EXPECT_TRUE(files.saved.empty());
        EXPECT_TRUE(WarningContains(std::string("No mesh converted from '") + c.file + "'")) << AllWarnings();
    }
    // The same IQM with its triangle converts.
    testCommon.Reset();
    // The counterpart to the failing IQM cases: those drop the mesh and its triangle but keep
    // joints, vertices and the animation, so the missing mesh is what makes them fail.
    files.files["m.iqm"] = TinySkinnedIqm(true, false);
    Run("iqmToMd5mesh m.iqm -savePath out");
    EXPECT_FALSE(testCommon.toolCommandFailed) << AllWarnings();
    EXPECT_EQ(files.saved.count("out/m.md5mesh"), 1u);
}

// Without animation names every animation of the file is due: one that fails fails the command.
TEST_F(ConvertCommands, EveryAnimationOfTheFileIsDue) {
    files.files["m.iqm"] = TinySkinnedIqm(true, false);
    Run("iqmToMd5 m.iqm -savePath out");
    EXPECT_FALSE(testCommon.toolCommandFailed) << AllWarnings();
    // One md5mesh plus one md5anim, for the file's single animation "run".
    EXPECT_EQ(files.saved.size(), 2u);
    // The added "wave" starts at frame 1 and claims 5 frames, so it needs frames 1 to 5 of a file
    // that holds frames 0 and 1.
    files.files["m.iqm"] = TinySkinnedIqm(true, true);
    for (const char* line : {"iqmToMd5 m.iqm -savePath out", "iqmToMd5anim m.iqm -savePath out"}) {
        SCOPED_TRACE(line);
        testCommon.Reset();
        // Without this, run.md5anim from the previous conversion would satisfy the count below
        // even if this run wrote nothing.
        files.saved.clear();
        Run(line);
        EXPECT_TRUE(WarningContains("Convert md5anim fail: wave")) << AllWarnings();
        EXPECT_TRUE(testCommon.toolCommandFailed);
        // The failure is per animation: "run" is still written although the command as a whole
        // reports failure, and nothing is left behind for "wave".
        EXPECT_EQ(files.saved.count("out/run.md5anim"), 1u);
        EXPECT_EQ(files.saved.count("out/wave.md5anim"), 0u);
    }
}
