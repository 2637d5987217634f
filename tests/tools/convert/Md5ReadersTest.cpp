// The version-10 md5 readers: the semaphore written and read back, the edge cases of the text,
// the refusals of indexes outside their tables, the writers' results, and the static import of
// an md5mesh through the reader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "renderer/models/ModelObj.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/Md5Readers.h"

namespace {

// The size goes in with the text, so the reader is told where it ends. The name given here stands
// in for a path: the warnings start with it, and the refusal test checks that they do.
int ParseMesh(vxMd5ConvertMesh& mesh, const std::string& text) {
    return vxMd5MeshReader::ParseText(mesh, text.c_str(), static_cast<int>(text.size()), "test.md5mesh");
}

// Hands back the reader's own result, as ParseMesh does: 1 for text that was read, 0 for text that
// was refused.
int ParseAnim(vxMd5ConvertAnim& anim, const std::string& text) {
    return vxMd5AnimReader::ParseText(anim, text.c_str(), static_cast<int>(text.size()), "test.md5anim");
}

// One joint, one mesh of the given vertex, triangle and weight lines.
std::string MeshText(const std::string& joints, const std::string& body, int numJoints = 1) {
    // The joint and mesh text goes in unchecked, so a case can pass a cut or malformed body.
    // numJoints has to agree with the joint lines given, and the header promises exactly one mesh.
    return "MD5Version 10\ncommandline \"\"\nnumJoints " + std::to_string(numJoints) + "\nnumMeshes 1\njoints {\n" +
           joints + "}\nmesh {\n" + body + "}\n";
}

// Parent -1 marks a root. Only x, y and z of the orientation are in the text; the reader works out
// w, which is 1 for this zero vector.
const char* ONE_JOINT = "\t\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n";
// Each vert line ends in its first weight and its weight count, so vertex i uses weight i alone.
// The shader line must stay first and 11 characters long, newline included: the control character
// test cuts it off with substr(11) to put its own shader there.
const char* ONE_TRIANGLE =
    "shader \"s\"\nnumverts 3\nvert 0 ( 0 0 ) 0 1\nvert 1 ( 1 0 ) 1 1\nvert 2 ( 0 1 ) 2 1\n"
    "numtris 1\ntri 0 0 2 1\n"
    "numweights 3\nweight 0 0 1 ( 0 0 0 )\nweight 1 0 1 ( 1 0 0 )\nweight 2 0 1 ( 0 1 0 )\n";

// Builds everything up to the frames, which the caller passes as text. The frame text is not
// checked against numFrames, so a case can leave a frame short. A hierarchy line is name, parent,
// flag bits and first component.
std::string AnimText(const std::string& hierarchy, int numJoints, int numComponents, const std::string& frames,
                     int numFrames) {
    std::string text = "MD5Version 10\ncommandline \"x\"\nnumFrames " + std::to_string(numFrames) + "\nnumJoints " +
                       std::to_string(numJoints) + "\nframeRate 24\nnumAnimatedComponents " +
                       std::to_string(numComponents) + "\nhierarchy {\n" + hierarchy + "}\nbounds {\n";
    // The bounds block holds one box for each frame, so with numFrames 0 it is empty.
    for (int f = 0; f < numFrames; f++) {
        text += "( -1 -1 -1 ) ( 1 1 1 )\n";
    }
    text += "}\nbaseframe {\n";
    // The base frame is all zeros, so a component that no flag bit animates must come out as 0 in
    // the frames.
    for (int j = 0; j < numJoints; j++) {
        text += "( 0 0 0 ) ( 0 0 0 )\n";
    }
    return text + "}\n" + frames;
}

// Exactly one warning may have been given since the last Reset, so a refusal that is reported
// twice fails too. The message need only be a part of the warning.
bool WarnedOnce(const std::string& message) {
    return testCommon.warnings.size() == 1 && testCommon.warnings[0].find(message) != std::string::npos;
}

}  // namespace

TEST(Md5Readers, SemaphoreReadsBackAsWritten) {
    vxMd5ConvertMesh mesh;
    semaphore::Mesh(mesh);
    mesh.commandLine = "Convert from iqm file: scale=2 - models/sources/semaphore.iqm";
    // A quoted name keeps its blanks and comment marks.
    mesh.joints[1].name = "left arm // 2";
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMd5ConvertMesh read;
    // Reset so that the warning printed when the parse fails is one from this parse.
    testCommon.Reset();
    ASSERT_EQ(ParseMesh(read, text.c_str()), 1) << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
    ExpectMeshNear(read, mesh, 1e-6f);
    EXPECT_STREQ(read.commandLine.c_str(), mesh.commandLine.c_str());
    EXPECT_EQ(read.version, 10);

    vxMd5ConvertAnim anim;
    semaphore::Wave(anim);
    // Inside quotes the brace must not close the hierarchy block, and the slashes must not start a
    // comment.
    anim.hierarchy[1].name = "left arm } //";
    vxMd5AnimWriter::Format(anim, text);
    vxMd5ConvertAnim readAnim;
    ASSERT_EQ(ParseAnim(readAnim, text.c_str()), 1);
    ExpectAnimNear(readAnim, anim, 1e-6f);

    // The bind-pose vertices are the analytic ones.
    vxList<vxList<vxDrawVert>> verts;
    // The vertices are computed from the mesh that was read back, not from the one built in
    // memory, so an error in the written joints or weights would show here as well.
    vxMd5MeshReader::ComputeMeshVertices(read, verts);
    const std::vector<std::vector<vxVec3>> expected = semaphore::Positions(-1);
    ASSERT_EQ(verts.Num(), 2);
    for (int m = 0; m < 2; m++) {
        ASSERT_EQ(verts[m].Num(), static_cast<int>(expected[m].size()));
        for (int v = 0; v < verts[m].Num(); v++) {
            ExpectVecNear(verts[m][v].position, expected[m][v], 1e-5f, "vertex");
        }
    }
}

// A control character the reader took into a name is written as '_': the written text
// reads back as one file, the names in that form, the mesh's joints and the animation's alike.
TEST(Md5Readers, ControlCharactersInNamesReadBackAsWritten) {
    struct nameCase_t {
        const char* what;
        std::string name;
        const char* written;
    };
    // A hex escape takes in every hex digit that follows; the n after \x18 is none, so the name is
    // o, r, i, g, i, the control character and n. "arm\\n" holds a backslash and the letter n, not
    // a newline, and must come back unchanged.
    const nameCase_t cases[] = {
        {"control character", "origi\x18n", "origi_n"},
        {"tab and delete", "a\tb\x7f", "a_b_"},
        {"a backslash is no escape", "arm\\n", "arm\\n"},
    };
    for (const nameCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxMd5ConvertMesh mesh;
        // The second joint is there to show that the text after the odd name is still read in
        // step: it must keep its own name and its parent 0.
        const std::string joints = "\t\"" + c.name + "\" -1 ( 0 0 0 ) ( 0 0 0 )\n\t\"body\" 0 ( 0 0 32 ) ( 0 0 0 )\n";
        ASSERT_EQ(
            ParseMesh(mesh, MeshText(joints, "shader \"" + c.name + "\"\n" + std::string(ONE_TRIANGLE).substr(11), 2)),
            1);
        vxStr text;
        vxMd5MeshWriter::Format(mesh, text);
        vxMd5ConvertMesh read;
        ASSERT_EQ(ParseMesh(read, text.c_str()), 1) << text.c_str();
        ASSERT_EQ(read.joints.Num(), 2);
        EXPECT_STREQ(read.joints[0].name.c_str(), c.written);
        EXPECT_STREQ(read.joints[1].name.c_str(), "body");
        EXPECT_EQ(read.joints[1].parent, 0);
        ASSERT_EQ(read.meshes.Num(), 1);
        EXPECT_STREQ(read.meshes[0].shader.c_str(), c.written);
        EXPECT_EQ(read.meshes[0].tris.Num(), 1);

        vxMd5ConvertAnim anim;
        // Flags 63 set all six bits, so the joint takes the six values of the one frame, starting
        // at component 0.
        ASSERT_EQ(ParseAnim(anim, AnimText("\"" + c.name + "\" -1 63 0\n", 1, 6, "frame 0 {\n0 0 0 0 0 0\n}\n", 1)), 1);
        vxMd5AnimWriter::Format(anim, text);
        vxMd5ConvertAnim readAnim;
        ASSERT_EQ(ParseAnim(readAnim, text.c_str()), 1) << text.c_str();
        ASSERT_EQ(readAnim.hierarchy.Num(), 1);
        EXPECT_STREQ(readAnim.hierarchy[0].name.c_str(), c.written);
        // Covers all four parses of the case, since the only Reset is at its start.
        EXPECT_TRUE(testCommon.warnings.empty());
    }
}

TEST(Md5Readers, MeshTextEdgeCases) {
    struct meshCase_t {
        const char* what;
        std::string text;
        int version;
        const char* name;
        float w;
        int numVerts;
    };
    // w is the root of the absolute value of 1 - (x² + y² + z²). For ( 0.8 0.6 0.01 ) the squares
    // add up to 1.0001, the difference is -0.0001 and w is 0.01, where a plain root would give no
    // number. The last case shows that a count of 0 or below reads as an empty table, without a
    // warning.
    const meshCase_t cases[] = {
        {"name line", MeshText(ONE_JOINT, std::string("name \"lid\"\n") + ONE_TRIANGLE), 10, "lid", 1.0f, 3},
        {"w of a unit x", MeshText("\"root\" -1 ( 0 0 0 ) ( 1 0 0 )\n", ONE_TRIANGLE), 10, "", 0.0f, 3},
        {"w of a long vector", MeshText("\"root\" -1 ( 0 0 0 ) ( 0.8 0.6 0.01 )\n", ONE_TRIANGLE), 10, "", 0.01f, 3},
        {"version stored as read",
         "MD5Version 6\ncommandline \"\"\nnumJoints 1\nnumMeshes 0\njoints {\n" + std::string(ONE_JOINT) + "}\n", 6, "",
         1.0f, -1},
        {"no vertices", MeshText(ONE_JOINT, "shader \"s\"\nnumverts 0\nnumtris 0\nnumweights -3\n"), 10, "", 1.0f, 0},
    };
    for (const meshCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxMd5ConvertMesh mesh;
        ASSERT_EQ(ParseMesh(mesh, c.text), 1);
        EXPECT_TRUE(testCommon.warnings.empty());
        EXPECT_EQ(mesh.version, c.version);
        EXPECT_NEAR(mesh.joints[0].orientation.w, c.w, 1e-5f);
        // numVerts is -1 for the text with numMeshes 0: there is no meshes[0] to look at.
        if (c.numVerts >= 0) {
            EXPECT_STREQ(mesh.meshes[0].name.c_str(), c.name);
            EXPECT_EQ(mesh.meshes[0].verts.Num(), c.numVerts);
        }
    }
    // Adjacent quoted strings are one in a mesh, two in an animation.
    vxMd5ConvertMesh joined;
    // The strings are joined with nothing between them, hence "a bc". The text also shows that
    // line breaks are not needed between the keywords.
    ASSERT_EQ(ParseMesh(joined, "MD5Version 10 commandline \"a b\" \"c\" numJoints 0 numMeshes 0 joints { }"), 1);
    EXPECT_STREQ(joined.commandLine.c_str(), "a bc");
    vxMd5ConvertAnim apart;
    testCommon.Reset();
    // The second string stands where the keyword numFrames is due, so the text is refused there
    // and the one warning names that keyword.
    EXPECT_EQ(ParseAnim(apart, "MD5Version 10 commandline \"a\" \"b\" numFrames 0"), 0);
    EXPECT_TRUE(WarnedOnce("numFrames"));
}

TEST(Md5Readers, AnimFrameValuesFollowTheFlagBits) {
    // Joint 1 animates position x and orientation x only, from component 1.
    const std::string text =
        AnimText("\"a\" -1 63 0\n\"b\" 0 9 6\n", 2, 8, "frame 7 {\n0.1 0.2 0.3 0.4 0.5 0.6 5 0.25\n}\n", 1);
    // Joint "b" has flags 9 = 1 + 8, position x and orientation x, and first component 6. Of the
    // eight values it takes number 6, which is 5, and number 7, which is 0.25. Joint "a" has flags
    // 63 and takes numbers 0 to 5.
    vxMd5ConvertAnim anim;
    ASSERT_EQ(ParseAnim(anim, text), 1);
    ASSERT_EQ(anim.frames.Num(), 1);
    // The index is the number written after "frame", not the place in the list: frame 7 is stored
    // as the first entry.
    EXPECT_EQ(anim.frames[0].index, 7);
    const vxMd5ConvertJointPose& a = anim.frames[0].joints[0];
    const vxMd5ConvertJointPose& b = anim.frames[0].joints[1];
    ExpectVecNear(a.position, vxVec3(0.1f, 0.2f, 0.3f), 0.0f, "a position");
    EXPECT_EQ(a.orientation.z, 0.6f);
    ExpectVecNear(b.position, vxVec3(5, 0, 0), 0.0f, "b position");
    ExpectVecNear(vxVec3(b.orientation.x, b.orientation.y, b.orientation.z), vxVec3(0.25f, 0, 0), 0.0f, "b turn");
    EXPECT_EQ(anim.frameRate, 24);
    // The text carries the command line "x", yet the animation comes back with an empty one: the
    // reader does not keep it.
    EXPECT_STREQ(anim.commandLine.c_str(), "");
}

TEST(Md5Readers, IndexesOutsideTheirTablesAreRefused) {
    struct refusalCase_t {
        const char* what;
        bool anim;
        std::string text;
        const char* message;
    };
    // A parent must come before its child in the table. Joint "b" is number 1 and names 1, itself,
    // as its parent.
    const std::string twoJoints = "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 1 ( 0 0 0 ) ( 0 0 0 )\n";
    // Most cases sit just past a limit. First weight 1 with count 2 needs 3 weights of 2; flags 64
    // is the first value beyond the six bits; flags 63 from component 1 needs 7 components of 6. A
    // first component of -1 is refused even with no bit set. The huge counts are refused against
    // the length of the text.
    const refusalCase_t cases[] = {
        {"parent not earlier", false, MeshText(twoJoints, ONE_TRIANGLE, 2), "Invalid parent for joint 'b'"},
        {"weight joint", false,
         MeshText(ONE_JOINT,
                  "shader \"s\" numverts 1 vert 0 ( 0 0 ) 0 1 numtris 0 numweights 1 "
                  "weight 0 3 1 ( 0 0 0 )"),
         "Joint Index out of range(1): 3"},
        {"weights past the table", false,
         MeshText(ONE_JOINT,
                  "shader \"s\" numverts 1 vert 0 ( 0 0 ) 1 2 numtris 0 numweights 2 "
                  "weight 0 0 1 ( 0 0 0 ) weight 1 0 1 ( 0 0 0 )"),
         "Vertices reference out of range weights in model (3 of 2 weights)."},
        {"negative first weight", false,
         MeshText(ONE_JOINT,
                  "shader \"s\" numverts 1 vert 0 ( 0 0 ) -1 1 numtris 0 numweights 1 "
                  "weight 0 0 1 ( 0 0 0 )"),
         "Vertices reference out of range weights in model"},
        {"triangle vertex", false,
         MeshText(ONE_JOINT,
                  "shader \"s\" numverts 3 vert 0 ( 0 0 ) 0 0 vert 1 ( 0 0 ) 0 0 vert 2 ( 0 0 ) 0 0 "
                  "numtris 1 tri 0 0 1 5"),
         "Triangle index out of range(3): 5"},
        {"count beyond the text", false, MeshText(ONE_JOINT, "shader \"s\" numverts 99999999"),
         "Invalid size: 99999999"},
        {"malformed number", false, MeshText(ONE_JOINT, "shader \"s\" numverts x"),
         "expected integer value, found 'x'"},
        {"missing keyword", false, MeshText(ONE_JOINT, "shader \"s\" numvert 1"), "numverts"},
        {"anim parent", true, AnimText("\"a\" 0 63 0\n", 1, 6, "", 0), "Invalid parent num: 0"},
        {"anim bits", true, AnimText("\"a\" -1 64 0\n", 1, 6, "", 0), "Invalid anim bits: 64"},
        {"anim first component", true, AnimText("\"a\" -1 63 1\n", 1, 6, "", 0), "Invalid first component: 1"},
        {"anim negative first component", true, AnimText("\"a\" -1 0 -1\n", 1, 6, "", 0),
         "Invalid first component: -1"},
        {"anim frame count", true, "MD5Version 10 commandline \"\" numFrames 999999 numJoints 0",
         "Invalid size: 999999"},
        {"anim short frame", true, AnimText("\"a\" -1 63 0\n", 1, 6, "frame 0 { 1 2 3 }", 1), "expected float"},
        // Past float's range a number rounds to an infinity: refused where it stands.
        {"joint position 1e39", false, MeshText("\"root\" -1 ( 0 1e39 0 ) ( 0 0 0 )\n", ONE_TRIANGLE),
         "number out of range or not finite"},
        {"weight offset -1e39", false,
         MeshText(ONE_JOINT,
                  "shader \"s\" numverts 1 vert 0 ( 0 0 ) 0 1 numtris 0 numweights 1 "
                  "weight 0 0 1 ( 0 0 -1e39 )"),
         "number out of range or not finite"},
        {"anim frame value 1e39", true, AnimText("\"a\" -1 1 0\n", 1, 1, "frame 0 { 1e39 }", 1),
         "number out of range or not finite"},
    };
    for (const refusalCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        int result;
        if (c.anim) {
            vxMd5ConvertAnim anim;
            result = ParseAnim(anim, c.text);
            // A refusal leaves nothing half read in the output. The short frame fails only after
            // its hierarchy block has gone by, and the hierarchy must still be empty.
            EXPECT_EQ(anim.hierarchy.Num(), 0);
        } else {
            vxMd5ConvertMesh mesh;
            result = ParseMesh(mesh, c.text);
            EXPECT_EQ(mesh.meshes.Num(), 0);
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(WarnedOnce(c.message)) << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        // Bad text is a matter for a warning; the reader must not raise an error over it.
        EXPECT_TRUE(testCommon.errors.empty());
        if (!testCommon.warnings.empty()) {
            // rfind from position 0 can match only at the start, so this asks whether the warning
            // begins with the file's name. The prefix fits both test.md5mesh and test.md5anim.
            EXPECT_EQ(testCommon.warnings[0].rfind("file test.md5", 0), 0u) << testCommon.warnings[0];
        }
    }
}

TEST(Md5Readers, WritersReportTheirResult) {
    vxConvertFiles files;
    // Write and Parse by path go through the global fileSystem. This is declared after files and
    // so is destroyed before the object it refers to.
    vxScopedGlobal<vxFileSystem> installed(fileSystem, &files);
    vxMd5ConvertMesh mesh;
    semaphore::Mesh(mesh);
    // A name far past the formatting buffer is written whole.
    const std::string longName(6000, 'n');
    mesh.joints[2].name = longName.c_str();
    mesh.commandLine = std::string(5000, 'c').c_str();
    vxMd5ConvertAnim anim;
    semaphore::Wave(anim);
    anim.hierarchy[2].name = longName.c_str();

    ASSERT_TRUE(vxMd5MeshWriter::Write(mesh, "out/semaphore.md5mesh"));
    ASSERT_TRUE(vxMd5AnimWriter::Write(anim, "out/wave.md5anim"));
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    // What Write saves is the text of Format, character for character.
    EXPECT_EQ(files.saved["out/semaphore.md5mesh"], text.c_str());
    vxMd5ConvertMesh read;
    ASSERT_EQ(vxMd5MeshReader::Parse(read, "out/semaphore.md5mesh"), 1);
    EXPECT_EQ(read.joints[2].name.Length(), 6000);
    EXPECT_EQ(read.commandLine.Length(), 5000);
    vxMd5ConvertAnim readAnim;
    ASSERT_EQ(vxMd5AnimReader::Parse(readAnim, "out/wave.md5anim"), 1);
    EXPECT_EQ(readAnim.hierarchy[2].name.Length(), 6000);

    vxObjModel obj;
    // A model without objects is no failure: the writer still reports success.
    EXPECT_TRUE(WriteModelSurfacesOBJ(&obj, "out/empty.obj"));

    // A write that fails (a full disk, a refused file) reports it and leaves the old file whole.
    const std::map<std::string, std::string> before = files.saved;
    // Each text written below is longer than 20 characters, so each write breaks off partway.
    files.writeLimit = 20;
    EXPECT_FALSE(vxMd5MeshWriter::Write(mesh, "out/semaphore.md5mesh"));
    EXPECT_FALSE(vxMd5AnimWriter::Write(anim, "out/wave.md5anim"));
    // This path has not been written before, so the comparison with the earlier files also shows
    // that a failed write leaves no cut file behind.
    EXPECT_FALSE(vxMd5MeshWriter::Write(mesh, "out/short.md5mesh"));
    obj.objects.Append(new vxObjObject);
    // Gives the model something to write, so that the limit has a text to cut.
    obj.objects[0]->vertexes.Append(vxVec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(WriteModelSurfacesOBJ(&obj, "out/empty.obj"));
    // The limit is lifted first, so that the next three failures come from the refused write
    // alone.
    files.writeLimit = -1;
    files.refuseWrites = true;
    EXPECT_FALSE(vxMd5MeshWriter::Write(mesh, "out/semaphore.md5mesh"));
    EXPECT_FALSE(vxMd5AnimWriter::Write(anim, "out/wave.md5anim"));
    EXPECT_FALSE(WriteModelSurfacesOBJ(&obj, "out/empty.obj"));
    // Compares names and contents of all saved files at once, after both kinds of failure.
    EXPECT_EQ(files.saved, before);

    // A file that is not there reads nothing and says nothing.
    testCommon.Reset();
    vxMd5ConvertMesh missing;
    // The result is 0 as for a refused text; only the silence tells a missing file from a bad one.
    EXPECT_EQ(vxMd5MeshReader::Parse(missing, "out/missing.md5mesh"), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Adds nothing of its own; it gives the import tests the set-up of vxModelTest and its files under
// a suite name of their own.
class Md5StaticImport : public vxModelTest {};

TEST_F(Md5StaticImport, SemaphoreStandsInItsBindPose) {
    vxMd5ConvertMesh mesh;
    semaphore::Mesh(mesh, "models/sources/flag_md5");
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    files.Put("models/sources/semaphore.md5meshs", text.c_str(), 42);
    vxRenderModelStatic model;
    model.InitFromFile("models/sources/semaphore.md5meshs");
    ASSERT_FALSE(model.IsDefaultModel());
    ASSERT_EQ(model.NumSurfaces(), 2);
    int triangles = 0;
    vxBounds bounds;
    // Cleared before the first point goes in, so that the box spans the vertices and nothing else.
    bounds.Clear();
    for (int s = 0; s < model.NumSurfaces(); s++) {
        const triSurf_t* tri = model.Surface(s)->geometry;
        // Three indexes make a triangle; the 36 expected below is the sum over both surfaces.
        triangles += tri->numIndexes / 3;
        for (int v = 0; v < tri->numVerts; v++) {
            bounds.AddPoint(tri->verts[v].position);
        }
    }
    EXPECT_EQ(triangles, 36);
    ExpectVecNear(bounds[0], vxVec3(-2, -2, 0), 1e-5f, "mins");
    ExpectVecNear(bounds[1], vxVec3(40, 2, 56), 1e-5f, "maxs");

    // A file the reader refuses gives the default cube.
    files.Put("models/bad.md5meshs", MeshText(ONE_JOINT, "shader \"s\" numverts 1 vert 0 ( 0 0 ) 0 4"), 1);
    // The mesh text stops after its only vertex, with neither triangles nor weights, so the reader
    // cannot finish it.
    vxRenderModelStatic bad;
    bad.InitFromFile("models/bad.md5meshs");
    EXPECT_TRUE(bad.IsDefaultModel());
}

TEST(Md5Readers, ShippedModelsRead) {
    const char* files[] = {"models/md5/demo/demo.md5mesh", "models/md5/bot/bot.md5mesh", "models/md5/demo/idle.md5anim",
                           "models/md5/bot/walk.md5anim"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        // The extra parentheses around the first argument are needed: without them the line would
        // declare a function instead of a string.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        testCommon.Reset();
        // The extension picks the reader, so a file added to the list must be an md5mesh or an
        // md5anim.
        if (std::string(name).find(".md5mesh") != std::string::npos) {
            vxMd5ConvertMesh mesh;
            EXPECT_EQ(ParseMesh(mesh, text), 1);
            EXPECT_GT(mesh.meshes.Num(), 0);
        } else {
            vxMd5ConvertAnim anim;
            EXPECT_EQ(ParseAnim(anim, text), 1);
            EXPECT_GT(anim.frames.Num(), 0);
        }
        EXPECT_TRUE(testCommon.warnings.empty());
    }
}

// The shipped source the static import reads is the reference semaphore, byte for byte.
TEST(Md5Readers, ShippedSemaphoreIsTheReference) {
    // Opened as binary so that no line ends are translated before the comparison. If the file
    // cannot be opened the string stays empty and the comparison at the end fails.
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/models/sources/semaphore.md5meshs", std::ios::binary);
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vxMd5ConvertMesh mesh;
    semaphore::Mesh(mesh, "models/sources/flag_md5");
    // The command line is part of the written header, so it has to match the shipped file as well.
    mesh.commandLine = "the semaphore";
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    // A change to the writer's layout or number format, or to the reference mesh, fails here until
    // the shipped file is written anew.
    EXPECT_EQ(shipped, text.c_str());
}
