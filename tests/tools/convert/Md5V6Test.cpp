// The version-6 md5 reader and its conversion: the semaphore written as version 6 converts to
// the reference, with and without the transform and origin options; the reader's and builders'
// edge cases and refusals; the driver's results and messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/Md5V6Convert.h"
#include "tools/convert/Md5V6Reader.h"

namespace {

// Eight significant digits keep a float to about one part in twenty million, far inside the 1e-4
// the comparisons allow. Whole values print without a point, 44.0f as "44", so the reader has to
// take an integer where it wants a float.
std::string Num(float v) {
    char text[64];
    snprintf(text, sizeof(text), "%.8g", v);
    return text;
}

// The semaphore as version-6 text: bones in object space with identity bind matrices.
std::string SemaphoreV6Mesh() {
    vxMd5ConvertMesh mesh;
    // The second argument ends up as the shader of the second mesh, which is how the reference
    // built in the tests can be matched: both have to be given the same "models/sources/flag_v6".
    semaphore::Mesh(mesh, "models/sources/flag_v6");
    // The bone count here and the mesh count further down are written as literals while the loops
    // follow the fixture's lists. If semaphore::Mesh gains a joint or a mesh, these numbers have
    // to change with it, or the text contradicts itself.
    std::string text = "MD5Version 6\ncommandline \"the semaphore\"\n\nnumbones 3\n";
    for (int j = 0; j < mesh.joints.Num(); j++) {
        const vxMd5ConvertJoint& joint = mesh.joints[j];
        text += "bone " + std::to_string(j) + " {\n\tname \"" + joint.name.c_str() + "\"\n\tbindpos " +
                Num(joint.position.x) + " " + Num(joint.position.y) + " " + Num(joint.position.z) +
                "\n\tbindmat 1 0 0 0 1 0 0 0 1\n";
        // The root has parent -1 and gets no parent line; the reader then leaves its parentName
        // empty. Writing the line for it would also index the joint list with -1.
        if (joint.parent >= 0) {
            // Version 6 text links a bone to its parent by name, not by number, so the builder has
            // to look the name up again to get back the index held in the reference.
            text += "\tparent \"" + std::string(mesh.joints[joint.parent].name.c_str()) + "\"\n";
        }
        text += "}\n";
    }
    text += "nummeshes 2\n";
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        text += "mesh " + std::to_string(m) + " {\n\tshader \"" + sub.shader.c_str() + "\"\n\tnumverts " +
                std::to_string(sub.verts.Num()) + "\n";
        for (int v = 0; v < sub.verts.Num(); v++) {
            // The fields are the vertex number, the two texture coordinates, the first weight and
            // the weight count. The last two are a span in this mesh's own weight list, which the
            // builder checks against the length of that list.
            text += "\tvert " + std::to_string(v) + " " + Num(sub.verts[v].texCoord.x) + " " +
                    Num(sub.verts[v].texCoord.y) + " " + std::to_string(sub.verts[v].firstWeight) + " " +
                    std::to_string(sub.verts[v].numWeights) + "\n";
        }
        text += "\tnumtris " + std::to_string(sub.tris.Num()) + "\n";
        for (int t = 0; t < sub.tris.Num(); t++) {
            text += "\ttri " + std::to_string(t) + " " + std::to_string(sub.tris[t].indexes[0]) + " " +
                    std::to_string(sub.tris[t].indexes[1]) + " " + std::to_string(sub.tris[t].indexes[2]) + "\n";
        }
        text += "\tnumweights " + std::to_string(sub.weights.Num()) + "\n";
        for (int w = 0; w < sub.weights.Num(); w++) {
            const vxMd5ConvertWeight& weight = sub.weights[w];
            // The fields are the weight number, the bone number, the bias and the offset. Bones
            // are written above in joint order, so weight.joint can go out unchanged as the bone
            // number.
            text += "\tweight " + std::to_string(w) + " " + std::to_string(weight.joint) + " " + Num(weight.bias) +
                    " " + Num(weight.offset.x) + " " + Num(weight.offset.y) + " " + Num(weight.offset.z) + "\n";
        }
        text += "}\n";
    }
    return text;
}

// Writes one channel block. The key count is taken from the vector, so it agrees with the keys
// that follow, whereas the range is free and may be longer than the keys. The default range ends
// at 25 because the builder makes one frame fewer than the range end, which gives the wave its 24
// frames.
std::string Channel(int index, const char* joint, const char* attribute, const std::vector<float>& keys,
                    int rangeStart = 0, int rangeEnd = 25) {
    std::string text = "channel " + std::to_string(index) + " {\n\tjoint \"" + joint + "\"\n\tattribute \"" +
                       attribute + "\"\n\tstarttime 0\n\tendtime 1\n\tframerate 24\n\tstrings 0\n\trange " +
                       std::to_string(rangeStart) + " " + std::to_string(rangeEnd) + "\n\tkeys " +
                       std::to_string(keys.size()) + "\n";
    for (float k : keys) {
        text += "\t\t" + Num(k) + "\n";
    }
    return text + "}\n";
}

// "wave" as version-6 channels, parent-relative, with the bounds channels the rate comes from.
std::string SemaphoreV6Wave() {
    // The constant channels are given 24 keys outright, while arm and flag grow by one key a frame
    // in the loop. The two agree as long as semaphore::NUM_FRAMES is 24, the frame count that the
    // range 0 to 25 yields.
    std::vector<float> arm, flag, zero(24, 0.0f), armZ(24, 44.0f), flagX(24, 28.0f);
    for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
        arm.push_back(semaphore::ArmDegrees(f));
        flag.push_back(semaphore::FlagDegrees(f));
    }
    // Positions are relative to the parent: the arm stands 44 up from the base and the flag 28 out
    // from the arm. Attributes without a channel, such as the arm's x and y, are left for the
    // conversion to fill in. The "boundsMin" x channel has to be there, since without it the
    // builder finds no frame count and fails.
    std::vector<std::string> channels = {
        Channel(0, "base", "x", zero),      Channel(1, "arm", "z", armZ),    Channel(2, "arm", "pitch", arm),
        Channel(3, "flag", "x", flagX),     Channel(4, "flag", "yaw", flag), Channel(5, "boundsMin", "x", zero),
        Channel(6, "boundsMax", "x", zero),
    };
    std::string text = "MD5Version 6\ncommandline \"wave\"\nnumchannels " + std::to_string(channels.size()) + "\n";
    for (const std::string& c : channels) {
        text += c;
    }
    return text;
}

// Fixture that gives the tests an in-memory file system holding the generated semaphore. The
// member order matters: installed takes the address of files, and since members are destroyed in
// reverse order, it goes before the object that fileSystem was pointed at.
class Md5V6 : public testing::Test {
protected:
    // Runs before each test, once the members exist. The reset drops warnings and printed text
    // left by an earlier test; many checks compare the whole warning list, so a leftover line
    // would fail them.
    void SetUp() override {
        testCommon.Reset();
        files.files["models/sources/semaphore_v6.md5mesh"] = SemaphoreV6Mesh();
        files.files["models/sources/semaphore_v6_wave.md5anim"] = SemaphoreV6Wave();
    }
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
};

}  // namespace

// Parses both sources once and builds from them repeatedly, first without options and then for
// each option case. A builder that altered its source would therefore show up as a mismatch in a
// later case.
TEST_F(Md5V6, SemaphoreConvertsToTheReference) {
    vxMd5V6Mesh source;
    ASSERT_EQ(vxMd5V6Reader::ParseMesh(source, "models/sources/semaphore_v6.md5mesh"), 1);
    vxMd5V6Anim sourceAnim;
    ASSERT_EQ(vxMd5V6Reader::ParseAnim(sourceAnim, "models/sources/semaphore_v6_wave.md5anim"), 1);
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_v6");
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);

    // Plain: the records equal the reference.
    vxMd5ConvertMesh mesh;
    // Flags of 0, null offset and rotation and a scale of -1 ask for no change at all: the result
    // has to equal the reference, so a negative scale is not applied as a factor.
    ASSERT_EQ(BuildMd5V6Mesh(source, mesh, 0, nullptr, nullptr, -1.0f), 1);
    ExpectMeshNear(mesh, reference, 1e-4f);
    // The builder does not know the file name, so its text stops after the colon and a space. The
    // driver later appends " - " and the path, which is why the saved files have two spaces there.
    EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from md5mesh v6 file: ");
    vxMd5ConvertAnim anim;
    // The animation is built against the mesh made just before, with the same options. The mesh
    // has to come first, because with the origin option its joint list is one longer than the
    // source's bone list and the frames must match it.
    ASSERT_EQ(BuildMd5V6Anim(sourceAnim, source, anim, mesh, 0, nullptr, nullptr, -1.0f), 1);
    ExpectAnimNear(anim, referenceAnim, 1e-4f);
    EXPECT_TRUE(testCommon.warnings.empty());

    // Transformed, and with each origin option: every frame skins where the reference's
    // positions go under (p x R + o) x s.
    for (const vxConvertOptionCase& c : ConvertOptionCases(false)) {
        SCOPED_TRACE(c.flags);
        testCommon.Reset();
        // The expected positions come from this transform applied to the reference's vertices, not
        // from the converted joints, so a mistake in how the builder moves joints or weights
        // cannot cancel itself out.
        const vxMd5ConvertTransform transform(c.scale, c.offset, c.rotation);
        vxMd5ConvertMesh m;
        ASSERT_EQ(BuildMd5V6Mesh(source, m, c.flags, c.offset, c.rotation, c.scale), 1);
        ASSERT_EQ(m.joints.Num(), c.numJoints);
        EXPECT_STREQ(m.joints[0].name.c_str(), c.firstName);
        // Positions(-1) is the bind pose; numbers from 0 up are frames of the wave. Comparing
        // skinned vertices instead of joint values lets the origin cases, which have other joint
        // lists, share one expectation.
        ExpectPositionsNear(BindPositions(m), MovedPositions(semaphore::Positions(-1), transform), 1e-4f, "bind");
        vxMd5ConvertAnim a;
        ASSERT_EQ(BuildMd5V6Anim(sourceAnim, source, a, m, c.flags, c.offset, c.rotation, c.scale), 1);
        ASSERT_EQ(a.frames.Num(), semaphore::NUM_FRAMES);
        for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
            const std::vector<std::vector<vxVec3>> want = MovedPositions(semaphore::Positions(f), transform);
            ExpectPositionsNear(semaphore::PosedPositions(m, a, f), want, 1e-4f, "frame " + std::to_string(f));
            // The expected box is taken from the moved vertices of this frame. The bounds channels
            // in the source hold nothing but zeros, so bounds copied from them would fail here;
            // the builder has to compute them from the posed and transformed mesh.
            const vxBounds b = semaphore::BoundsOf(want);
            ExpectVecNear(a.bounds[f][0], b[0], 1e-4f, "mins");
            ExpectVecNear(a.bounds[f][1], b[1], 1e-4f, "maxs");
        }
        // The streamed warnings[0] is evaluated just when the check fails, that is when the list
        // has an entry, so the index is not reached on an empty list.
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    }
}

TEST_F(Md5V6, ReaderEdgeCases) {
    // One input and what reading it must give. The anim field picks the parser; result is 1 for
    // text that was read and 0 for a refusal; an empty warning list demands silence.
    struct readCase_t {
        const char* what;
        bool anim;
        std::string text;
        int result;
        std::vector<std::string> warnings;
    };
    // The accepted oddities are a command line in two strings, a parent keyword in mixed case, a
    // vertex count of -2 and a fractional strings value. The refusals are another version, a count
    // of 99999 with no text behind it, a word in place of a number, and numbers such as 1e39 that
    // exceed the largest float, about 3.4e38.
    const readCase_t cases[] = {
        {"version 10",
         false,
         "MD5Version 10 commandline \"\" numbones 0 nummeshes 0",
         0,
         {"md5mesh version is not v6: 10 != 6"}},
        {"anim version 10",
         true,
         "MD5Version 10 commandline \"\" numchannels 0",
         0,
         {"md5naim version is not v6: 10 != 6"}},
        {"no bones", false, "MD5Version 6 commandline \"a\" \"b\" numbones 0 nummeshes 0", 1, {}},
        {"parent in capitals",
         false,
         "MD5Version 6 commandline \"\" numbones 2 bone 0 { name \"a\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 } "
         "bone 1 { name \"b\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 PaReNt \"a\" } nummeshes 0",
         1,
         {}},
        {"vertex count below 1",
         false,
         "MD5Version 6 commandline \"\" numbones 0 nummeshes 1 mesh 0 { shader \"s\" numverts -2 numtris 0 "
         "numweights 0 }",
         1,
         {}},
        {"strings truncated",
         true,
         "MD5Version 6 commandline \"\" numchannels 2 channel 0 { joint \"j\" attribute \"x\" starttime 0 endtime 1 "
         "framerate 24 strings 2.9 range 0 1 keys 1 5 } channel 1 { joint \"j\" attribute \"y\" starttime 0 endtime "
         "1 framerate 24 strings -2.9 range 0 1 keys 0 }",
         1,
         {}},
        {"count beyond the text",
         true,
         "MD5Version 6 commandline \"\" numchannels 99999",
         0,
         {"file test, line 1: Invalid size: 99999"}},
        {"malformed",
         false,
         "MD5Version 6 commandline \"\" numbones x",
         0,
         {"file test, line 1: expected integer value, found 'x'"}},
        // Past float's range a number rounds to an infinity: refused where it stands.
        {"a bind position of 1e39",
         false,
         "MD5Version 6 commandline \"\" numbones 1 bone 0 { name \"a\" bindpos 0 1e39 0 bindmat 1 0 0 0 1 0 0 0 1 } "
         "nummeshes 0",
         0,
         {"file test, line 1: number out of range or not finite"}},
        {"a key of -1e39",
         true,
         "MD5Version 6 commandline \"\" numchannels 1 channel 0 { joint \"j\" attribute \"x\" starttime 0 endtime 1 "
         "framerate 24 strings 2 range 0 1 keys 2 5 -1e39 }",
         0,
         {"file test, line 1: number out of range or not finite"}},
        {"strings of 1e39",
         true,
         "MD5Version 6 commandline \"\" numchannels 1 channel 0 { joint \"j\" attribute \"x\" starttime 0 endtime 1 "
         "framerate 24 strings 1e39 range 0 1 keys 0 }",
         0,
         {"file test, line 1: number out of range or not finite"}},
    };
    for (const readCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        if (c.anim) {
            vxMd5V6Anim anim;
            EXPECT_EQ(vxMd5V6Reader::ParseAnimText(anim, c.text.c_str(), static_cast<int>(c.text.size()), "test"),
                      c.result);
            // Holds for the refused version 10 text as well: the number found in the file goes
            // into the warning, while the object still says 6.
            EXPECT_EQ(anim.version, 6);
            EXPECT_STREQ(anim.commandLine.c_str(), "");
            // The strings case is the one with two channels. Its values are cut toward zero: 2.9
            // gives 2 and -2.9 gives -2, where rounding down would give -3. The second channel has
            // a key count of 0, which is accepted and leaves its key list empty.
            if (c.result && anim.channels.Num() == 2) {
                EXPECT_EQ(anim.channels[0].strings, 2);
                EXPECT_EQ(anim.channels[1].strings, -2);
                EXPECT_EQ(anim.channels[1].keys.Num(), 0);
            }
        } else {
            vxMd5V6Mesh mesh;
            EXPECT_EQ(vxMd5V6Reader::ParseMeshText(mesh, c.text.c_str(), static_cast<int>(c.text.size()), "test"),
                      c.result);
            EXPECT_EQ(mesh.version, 6);
            // Two bones occur in the capitals case alone. "PaReNt" has to be recognised as the
            // keyword, and the bone without one must keep an empty name so that the builder can
            // take it for a root.
            if (c.result && mesh.bones.Num() == 2) {
                EXPECT_STREQ(mesh.bones[1].parentName.c_str(), "a");
                EXPECT_STREQ(mesh.bones[0].parentName.c_str(), "");
            }
            // Reached by the text with neither bones nor meshes. Its command line is the two
            // strings "a" and "b", which are joined without a space between them; the vertex count
            // case is kept out by its one mesh.
            if (c.result && mesh.bones.Num() == 0 && mesh.meshes.Num() == 0) {
                EXPECT_STREQ(mesh.commandLine.c_str(), "ab");
            }
        }
        // Comparing the whole list checks the order and number of the messages too, so an extra
        // warning on accepted text is a failure.
        EXPECT_EQ(testCommon.warnings, c.warnings);
    }
}

TEST_F(Md5V6, BuilderEdgeCasesAndRefusals) {
    // b has two roots after it (c names no bone, d has none); e is listed before its parent f.
    auto bone = [](const char* name, const char* parent, float x) {
        // Each bone is written with the number 0, yet the cases expect separate joints in the
        // order of the text. A bone's place in the file therefore decides its index, and the
        // number after the keyword does not.
        std::string text =
            std::string("bone 0 { name \"") + name + "\" bindpos " + Num(x) + " 0 0 bindmat 1 0 0 0 1 0 0 0 1 ";
        if (parent) {
            text += std::string("parent \"") + parent + "\" ";
        }
        return text + "}\n";
    };
    // One mesh source and what the builder must make of it. The parents list has one entry per
    // joint of the result, so for a refused source it is empty and the output mesh has to be
    // without joints.
    struct buildCase_t {
        const char* what;
        std::string bones;
        int numBones;
        std::string meshBody;
        int flags;
        int result;
        std::vector<int> parents;
        std::vector<std::string> warnings;
    };
    const std::string noMesh = "nummeshes 0";
    // In the first case c and d lack a known parent and are hung on joint 0 with a warning. With
    // the origin joint, a, b and d become joints 1, 2 and 3, giving parents 0, 1 and 1, though the
    // warning still uses the source number 2. When two bones are called "a", the lookup finds the
    // second, which then names itself as parent and is refused. "Weights 0 to 2 of 1" gives the
    // end as first plus count.
    const buildCase_t cases[] = {
        {"two roots and an unknown parent",
         bone("a", nullptr, 1) + bone("b", "a", 2) + bone("c", "nobody", 3) + bone("d", nullptr, 4),
         4,
         noMesh,
         0,
         1,
         {-1, 0, 0, 0},
         {"Has more root bone: 2", "Has more root bone: 3"}},
        {"add origin",
         bone("a", nullptr, 1) + bone("b", "a", 2) + bone("d", nullptr, 4),
         3,
         noMesh,
         MD5_CONVERT_ADD_ORIGIN,
         1,
         {-1, 0, 1, 1},
         {"Has more root bone: 2"}},
        {"later bone of a name wins",
         bone("a", nullptr, 1) + bone("a", "a", 2) + bone("c", "a", 3),
         3,
         noMesh,
         0,
         0,
         {},
         {"Bone 'a' is listed before its parent 'a'"}},
        {"child before its parent",
         bone("e", "f", 1) + bone("f", nullptr, 2),
         2,
         noMesh,
         0,
         0,
         {},
         {"Bone 'e' is listed before its parent 'f'"}},
        {"weight bone outside",
         bone("a", nullptr, 1),
         1,
         "nummeshes 1 mesh 0 { shader \"s\" numverts 1 vert 0 0 0 0 1 numtris 0 numweights 1 weight 0 3 1 0 0 0 }",
         0,
         0,
         {},
         {"Weight 0 of mesh 0 names bone 3 of 1"}},
        {"weights past the list",
         bone("a", nullptr, 1),
         1,
         "nummeshes 1 mesh 0 { shader \"s\" numverts 1 vert 0 0 0 0 2 numtris 0 numweights 1 weight 0 0 1 0 0 0 }",
         0,
         0,
         {},
         {"Vertex 0 of mesh 0 uses weights 0 to 2 of 1"}},
    };
    for (const buildCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            "MD5Version 6 commandline \"\" numbones " + std::to_string(c.numBones) + "\n" + c.bones + c.meshBody;
        vxMd5V6Mesh source;
        // These texts have to parse, since the reader does not check parent order or weight
        // indexes. The refusals below thus come from the builder, and the reset that follows keeps
        // its warnings apart from the reader's.
        ASSERT_EQ(vxMd5V6Reader::ParseMeshText(source, text.c_str(), static_cast<int>(text.size()), "test"), 1);
        testCommon.Reset();
        vxMd5ConvertMesh mesh;
        EXPECT_EQ(BuildMd5V6Mesh(source, mesh, c.flags, nullptr, nullptr, -1.0f), c.result);
        std::vector<int> parents;
        for (int j = 0; j < mesh.joints.Num(); j++) {
            parents.push_back(mesh.joints[j].parent);
        }
        EXPECT_EQ(parents, c.parents);
        EXPECT_EQ(testCommon.warnings, c.warnings);
    }
}

TEST_F(Md5V6, AnimSamplingAndChannels) {
    // One joint; x keys from frame 5, a later y channel replaces the first, an unknown attribute.
    const std::string meshText =
        "MD5Version 6 commandline \"\" numbones 1 bone 0 { name \"j\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 } "
        "nummeshes 0";
    // The x channel has three keys but its range starts at 5, and its attribute is a capital "X"
    // that must still match. The bounds channel ends at 11, which sets the length to 10 frames
    // whatever the ranges of the other channels say.
    const std::string animText = "MD5Version 6 commandline \"\" numchannels 5\n" +
                                 Channel(0, "j", "X", {7, 8, 9}, 5, 8) + Channel(1, "j", "y", {1}) +
                                 Channel(2, "j", "y", {2}) + Channel(3, "j", "twist", {0}) +
                                 Channel(4, "boundsMin", "x", {0}, 0, 11);
    vxMd5V6Mesh source;
    ASSERT_EQ(vxMd5V6Reader::ParseMeshText(source, meshText.c_str(), static_cast<int>(meshText.size()), "m"), 1);
    vxMd5V6Anim sourceAnim;
    ASSERT_EQ(vxMd5V6Reader::ParseAnimText(sourceAnim, animText.c_str(), static_cast<int>(animText.size()), "a"), 1);
    vxMd5ConvertMesh mesh;
    ASSERT_EQ(BuildMd5V6Mesh(source, mesh, 0, nullptr, nullptr, -1.0f), 1);
    testCommon.Reset();
    vxMd5ConvertAnim anim;
    ASSERT_EQ(BuildMd5V6Anim(sourceAnim, source, anim, mesh, 0, nullptr, nullptr, -1.0f), 1);
    // An unknown attribute costs one warning and its channel is skipped; the build still succeeds
    // with the remaining channels.
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Unknown attribute 'twist' in channel"});
    EXPECT_EQ(anim.frameRate, 24);
    ASSERT_EQ(anim.frames.Num(), 10);  // the range end less one
    // The key used is the frame less the range start, held between the first and last key. Frames
    // 0 to 5 give 7, frame 6 gives the second key, 8, and frame 7 the third, 9, which then stays
    // through frame 9. The y channel has a single key and so holds 2 throughout.
    const float expectedX[10] = {7, 7, 7, 7, 7, 7, 8, 9, 9, 9};
    for (int f = 0; f < 10; f++) {
        EXPECT_EQ(anim.frames[f].joints[0].position.x, expectedX[f]) << f;
        EXPECT_EQ(anim.frames[f].joints[0].position.y, 2.0f) << f;
    }

    // Without a "boundsMin" x channel nothing gives the frames.
    const std::string noBounds = "MD5Version 6 commandline \"\" numchannels 1\n" + Channel(0, "j", "x", {1});
    // The same object is parsed into again. The reader has to drop the five earlier channels
    // first, or the old "boundsMin" channel would still supply a frame count and the build below
    // would succeed.
    ASSERT_EQ(vxMd5V6Reader::ParseAnimText(sourceAnim, noBounds.c_str(), static_cast<int>(noBounds.size()), "a"), 1);
    vxMd5ConvertAnim none;
    EXPECT_EQ(BuildMd5V6Anim(sourceAnim, source, none, mesh, 0, nullptr, nullptr, -1.0f), 0);
}

TEST_F(Md5V6, DriverWritesAndCountsFiles) {
    vxList<vxStr> animations;
    animations.Append("models/sources/semaphore_v6_wave.md5anim");
    animations.Append("models/sources/missing.md5anim");
    // The return value counts written files: the mesh and one animation make 2. A missing
    // animation adds a warning and no count, and does not stop the run.
    EXPECT_EQ(
        ConvertMd5V6ToMd5("models/sources/semaphore_v6.md5mesh", 1, &animations, 0, nullptr, nullptr, "out/v6", -1.0f),
        2);
    EXPECT_NE(testCommon.printed.find(
                  "Convert md5mesh successful: models/sources/semaphore_v6.md5mesh -> out/v6/semaphore_v6.md5mesh\n"),
              std::string::npos);
    EXPECT_NE(testCommon.printed.find("Convert md5anim successful: models/sources/semaphore_v6_wave.md5anim -> "
                                      "out/v6/semaphore_v6_wave.md5anim\n"),
              std::string::npos);
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Parse md5anim v6 fail: models/sources/missing.md5anim"});
    // Asserted before the lookup, so that the text check reads a file that was really saved.
    ASSERT_EQ(files.saved.count("out/v6/semaphore_v6.md5mesh"), 1u);
    EXPECT_NE(files.saved["out/v6/semaphore_v6.md5mesh"].find(
                  "commandline \"Convert from md5mesh v6 file:  - models/sources/semaphore_v6.md5mesh\""),
              std::string::npos);

    // Without the mesh switch only the animations are written; a refused write is not counted.
    testCommon.Reset();
    animations.RemoveIndex(1);
    // With the switch at 0 the mesh is still read and built, because the animation needs it, and
    // its success is still printed, but without an arrow and an output path. The count is then 1,
    // for the animation.
    EXPECT_EQ(
        ConvertMd5V6ToMd5("models/sources/semaphore_v6.md5mesh", 0, &animations, 0, nullptr, nullptr, "out/a", -1.0f),
        1);
    EXPECT_NE(testCommon.printed.find("Convert md5mesh successful: models/sources/semaphore_v6.md5mesh\n"),
              std::string::npos);
    testCommon.Reset();
    files.refuseWrites = true;
    // Both warnings are expected in one run, so a mesh that cannot be written does not keep the
    // driver from trying the animations. No success line may be printed for a file that was
    // refused.
    EXPECT_EQ(
        ConvertMd5V6ToMd5("models/sources/semaphore_v6.md5mesh", 1, &animations, 0, nullptr, nullptr, "out/b", -1.0f),
        0);
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"Write md5mesh fail: out/b/semaphore_v6.md5mesh",
                                                             "Write md5anim fail: out/b/semaphore_v6_wave.md5anim"}));
    EXPECT_EQ(testCommon.printed.find("successful"), std::string::npos);
    files.refuseWrites = false;
    // Without a save folder (or with the sources' own) each output would be its source: both
    // are refused, naming it, and the sources stay as they were.
    for (const char* folder : {static_cast<const char*>(nullptr), "models/sources", "./models//sources/"}) {
        testCommon.Reset();
        // Earlier runs in this test left saved files behind. Clearing them lets the emptiness
        // check below prove that this run wrote nothing.
        files.saved.clear();
        EXPECT_EQ(ConvertMd5V6ToMd5("models/sources/semaphore_v6.md5mesh", 1, &animations, 0, nullptr, nullptr, folder,
                                    -1.0f),
                  0);
        EXPECT_TRUE(files.saved.empty());
        EXPECT_TRUE(WarningContains("is the source being converted")) << AllWarnings();
    }

    // The entityDef handler succeeds only when every file was written.
    testCommon.Reset();
    vxMd5ConvertSettings settings;
    settings.mesh = "models/sources/semaphore_v6.md5mesh";
    settings.animations.Append("models/sources/semaphore_v6_wave.md5anim");
    settings.savePath = "models/converted/v6";
    // Unlike the driver, which returns a count, the handler returns 1 or 0. Here two files are
    // written and the result is 1; with one animation missing it is 0, even though the others
    // could be written.
    EXPECT_EQ(ConvertMd5V6EntityDef(settings), 1);
    settings.animations.Append("models/sources/missing.md5anim");
    EXPECT_EQ(ConvertMd5V6EntityDef(settings), 0);
    // The handler's own message follows the one about the missing file, hence the look at the last
    // entry. The quotes are empty because settings was given no name.
    EXPECT_EQ(testCommon.warnings.back(), "Convert md5mesh/md5anim v6 to md5mesh/md5anim v10 fail in entityDef ''");
    EXPECT_EQ(ConvertMd5V6ToMd5("models/none.md5mesh", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Parse md5mesh v6 fail: models/none.md5mesh");
}

// The shipped version-6 semaphore converts to the reference.
TEST_F(Md5V6, ShippedSemaphoreConverts) {
    // Puts the files from the source tree over the generated texts under the same names, so the
    // steps below read what is on disk. They are opened in binary mode to keep their bytes as they
    // are.
    for (const char* name : {"models/sources/semaphore_v6.md5mesh", "models/sources/semaphore_v6_wave.md5anim"}) {
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        files.files[name].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    vxMd5V6Mesh source;
    ASSERT_EQ(vxMd5V6Reader::ParseMesh(source, "models/sources/semaphore_v6.md5mesh"), 1);
    vxMd5V6Anim sourceAnim;
    ASSERT_EQ(vxMd5V6Reader::ParseAnim(sourceAnim, "models/sources/semaphore_v6_wave.md5anim"), 1);
    vxMd5ConvertMesh mesh;
    ASSERT_EQ(BuildMd5V6Mesh(source, mesh, 0, nullptr, nullptr, -1.0f), 1);
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_v6");
    ExpectMeshNear(mesh, reference, 1e-4f);
    vxMd5ConvertAnim anim;
    ASSERT_EQ(BuildMd5V6Anim(sourceAnim, source, anim, mesh, 0, nullptr, nullptr, -1.0f), 1);
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);
    ExpectAnimNear(anim, referenceAnim, 1e-4f);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(Md5V6, ListingsOnTheTerminal) {
    const std::string separator = "\n------------------------------------------------------\n";
    vxMd5V6Mesh empty;
    testing::internal::CaptureStdout();
    empty.Print();
    // Print writes to standard output, not to testCommon, so the text is captured from there. An
    // empty mesh still lists both counts, each followed by the separator.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bone num: 0\n" + separator + "mesh num: 0\n" + separator);

    vxMd5V6Mesh mesh;
    ASSERT_EQ(vxMd5V6Reader::ParseMesh(mesh, "models/sources/semaphore_v6.md5mesh"), 1);
    testing::internal::CaptureStdout();
    mesh.Print();
    // A root shows an empty parent name followed by the line's three trailing spaces. The first
    // mesh has one weight a vertex, 48 and 48; the flag has 36 weights for 24 vertices, so it
    // includes vertices with more than one.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "bone num: 3\n0: base, parent=   \n1: arm, parent=base   \n2: flag, parent=arm   \n" + separator +
                  "mesh num: 2\n0: shader=models/sources/semaphore, verts=48, tris=24, weights=48   \n"
                  "1: shader=models/sources/flag_v6, verts=24, tris=12, weights=36   \n" +
                  separator);

    vxMd5V6Anim anim;
    ASSERT_EQ(vxMd5V6Reader::ParseAnim(anim, "models/sources/semaphore_v6_wave.md5anim"), 1);
    testing::internal::CaptureStdout();
    anim.Print();
    const std::string listing = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match at the start and nowhere else, which makes
    // this a test of the listing's first lines.
    EXPECT_EQ(listing.rfind(
                  "channel num: 7\n0: joint=base, attribute=x, keys=24   \n1: joint=arm, attribute=z, keys=24   \n", 0),
              0u);
    EXPECT_EQ(listing.substr(listing.size() - separator.size()), separator);
    // Clearing empties the channels but sets the version to 6, not to 0, matching what a refused
    // read leaves behind.
    anim.Clear();
    EXPECT_EQ(anim.channels.Num(), 0);
    EXPECT_EQ(anim.version, 6);
}
