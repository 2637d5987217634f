// SMD: the semaphore written as SMD text converts to the reference, with and without the
// transform and origin options; the reader's sections, lines and messages; the Euler rule,
// welding, weights and refusals of the mesh builder; the animation's node matching; the
// driver and the OBJ command.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "renderer/models/ModelObj.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/SmdConvert.h"
#include "tools/convert/SmdReader.h"

namespace {

// Serves both semaphore files from memory, so a test can add or replace a source by writing to
// files.files and can look up written output in files.saved.
class Smd : public testing::Test {
protected:
    void SetUp() override {
        // testCommon outlives a single test, and the checks below compare whole warning lists, so
        // messages left by an earlier test would fail them.
        testCommon.Reset();
        files.files["models/sources/semaphore.smd"] = semaphore::Smd();
        files.files["models/sources/semaphore_wave.smd"] = semaphore::SmdWave();
    }
    // Declared before installed, so it is constructed first and destroyed last. The address handed
    // to installed stays valid for as long as installed exists.
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
};

bool LoadText(vxSmdReader& smd, const std::string& text) {
    return smd.LoadText(text.c_str(), static_cast<int>(text.size()), "test.smd");
}

// Node b sits 4 above node a on z with no rotation. The text stops after the skeleton's end, so a
// triangles section can be appended. On its own it loads, but the mesh builder refuses it.
const std::string TWO_NODES =
    "version 1\nnodes\n0 \"a\" -1\n1 \"b\" 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n"
    "1 0 0 4 0 0 0\nend\n";

// A triangles section of one triangle in material m whose three lines are given.
std::string Triangle(const std::string& material, const std::string& a, const std::string& b, const std::string& c) {
    // The result is a complete section with its own header and end, so two of them can follow each
    // other in one text. The welding test relies on this to get two triangles from two sections.
    return "triangles\n" + material + "\n" + a + "\n" + b + "\n" + c + "\nend\n";
}

}  // namespace

// The plain conversion is compared with the reference itself. The option cases are compared by
// corner positions, because options may change the joints while the shape must still follow the
// transform.
TEST_F(Smd, SemaphoreConvertsToTheReference) {
    vxSmdReader smd;
    ASSERT_TRUE(smd.Load("models/sources/semaphore.smd"));
    vxSmdReader wave;
    ASSERT_TRUE(wave.Load("models/sources/semaphore_wave.smd"));
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_smd");
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);

    vxMd5ConvertMesh mesh;
    // Flags 0, null offset and rotation and a scale of -1 must leave the model at the reference's
    // own size and place, so -1 acts as no scaling.
    ASSERT_TRUE(smd.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    ExpectMeshCornersNear(mesh, reference, 1e-4f);
    // With no flags set, nothing follows the prefix. The driver test shows the other form, where
    // addOrigin and the file name come after it.
    EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from smd file: ");
    vxMd5ConvertAnim anim;
    // The animation needs the model's reader and the mesh already built from it, so ToMd5Mesh has
    // to run first.
    ASSERT_TRUE(wave.ToMd5Anim(smd, anim, mesh, 0, nullptr, nullptr, -1.0f));
    ExpectAnimNear(anim, referenceAnim, 1e-4f);
    // The streamed message is evaluated when the expectation fails, and then the list has an
    // element, so warnings[0] is not read from an empty list.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];

    for (const vxConvertOptionCase& c : ConvertOptionCases(false)) {
        SCOPED_TRACE(c.flags);
        testCommon.Reset();
        const vxMd5ConvertTransform transform(c.scale, c.offset, c.rotation);
        // Moves the reference's positions by the case's transform and lists them by corner. One
        // expectation then fits skeletons with different joint counts, and the order of the
        // vertexes does not matter.
        auto moved = [&](const std::vector<std::vector<vxVec3>>& positions) {
            return semaphore::CornerPositions(reference, MovedPositions(positions, transform));
        };
        vxMd5ConvertMesh m;
        ASSERT_TRUE(smd.ToMd5Mesh(m, c.flags, c.offset, c.rotation, c.scale));
        ASSERT_EQ(m.joints.Num(), c.numJoints);
        EXPECT_STREQ(m.joints[0].name.c_str(), c.firstName);
        // Positions(-1) is the bind pose. The animation's frames count from 0.
        ExpectPositionsNear(semaphore::CornerPositions(m, BindPositions(m)), moved(semaphore::Positions(-1)), 1e-4f,
                            "bind");
        vxMd5ConvertAnim a;
        // The flags, offset, rotation and scale must be those the mesh was built with. Otherwise
        // the posed corners would not match the moved reference.
        ASSERT_TRUE(wave.ToMd5Anim(smd, a, m, c.flags, c.offset, c.rotation, c.scale));
        ASSERT_EQ(a.frames.Num(), semaphore::NUM_FRAMES);
        // The SMD text gives frame times but no rate, so 24 comes from the converter.
        EXPECT_EQ(a.frameRate, 24);
        for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
            ExpectPositionsNear(semaphore::CornerPositions(m, semaphore::PosedPositions(m, a, f)),
                                moved(semaphore::Positions(f)), 1e-4f, "frame " + std::to_string(f));
        }
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    }
}

// The shipped SMD files (scripts/make_model_sources.py) convert to the reference.
TEST_F(Smd, ShippedSemaphoreConverts) {
    // Replaces the fixture's generated texts with the bytes on disk before anything is loaded.
    // Binary mode keeps line endings as they are, so the reader sees the files unaltered.
    for (const char* name : {"models/sources/semaphore.smd", "models/sources/semaphore_wave.smd"}) {
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/" + name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        files.files[name].assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    vxSmdReader smd;
    ASSERT_TRUE(smd.Load("models/sources/semaphore.smd"));
    vxSmdReader wave;
    ASSERT_TRUE(wave.Load("models/sources/semaphore_wave.smd"));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(smd.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_smd");
    ExpectMeshCornersNear(mesh, reference, 1e-4f);
    vxMd5ConvertAnim anim;
    ASSERT_TRUE(wave.ToMd5Anim(smd, anim, mesh, 0, nullptr, nullptr, -1.0f));
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);
    ExpectAnimNear(anim, referenceAnim, 1e-4f);
    EXPECT_TRUE(testCommon.warnings.empty());
}

// Each text is loaded by a fresh reader and checked for its result, its counts and its exact
// warnings. A second part then looks at the fields of one text that does load.
TEST_F(Smd, ReaderSectionsAndLines) {
    struct readCase_t {
        const char* what;
        std::string text;
        // A refused text leaves the reader empty. The cases that fail expect counts of 0 even
        // where a nodes section had been read to its end before the error.
        bool loaded;
        int nodes, frames, triangles;
        std::vector<std::string> warnings;
    };
    // The fields are parent bone 0, position (1, 2, 3), normal (0, 0, 1) and texture coordinates
    // 0.5 and 0.25. There is no link data, so cases can append a tail.
    const std::string line = "0 1 2 3 0 0 1 0.5 0.25";
    const readCase_t cases[] = {
        {"only the version", "version 1\n", true, 0, 0, 0, {}},
        {"version 2", "version 2\n", false, 0, 0, 0, {"file test.smd, line 1: Unsupported smd version: 2\n"}},
        {"Version in capitals",
         "Version 1\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 1: expected 'version' but found 'Version'"}},
        {"keywords in any case, vertexanimation skipped",
         "version 1\nNODES\n0 a -1\nEND\nSkeleton\nTIME 3\n0 0 0 0 0 0 0\nEnd\nvertexanimation\ntime 0\nend\n",
         true,
         1,
         1,
         0,
         {}},
        {"a skipped section closed by END runs on",
         "version 1\nvertexanimation\nEND\nnodes\n0 a -1\nend\nnodes\n1 b 0\nend\n",
         true,
         1,
         0,
         0,
         {}},
        {"a skeleton before nodes",
         "version 1\nskeleton\ntime 0\nend\n",
         true,
         0,
         0,
         0,
         {"file test.smd, line 2: Unread nodes when parsing frames"}},
        {"an unknown section",
         "version 1\nbones\nend\n",
         true,
         0,
         0,
         0,
         {"file test.smd, line 2: Unexpect token 'bones'"}},
        {"a second nodes section appends", "version 1\nnodes\n0 a -1\nend\nnodes\n1 b 0\nend\n", true, 2, 0, 0, {}},
        {"the end inside nodes",
         "version 1\nnodes\n0 a -1\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 4: Read EOF when parsing nodes\n"}},
        {"a frame a bone line short",
         "version 1\nnodes\n0 a -1\n1 b 0\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\ntime 1\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 9: expected integer value, found 'time'"}},
        {"neither time nor end",
         "version 1\nnodes\n0 a -1\nend\nskeleton\nframe\nend\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 6: Expect token 'time', but found 'frame'\n"}},
        {"the end inside triangles",
         "version 1\ntriangles\nm\n" + line + "\n" + line + "\n" + line + "\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 7: Read EOF when parsing triangles\n"}},
        {"a malformed link weight",
         "version 1\ntriangles\nm\n" + line + " 1 0 x\n" + line + "\n" + line + "\nend\n",
         false,
         0,
         0,
         0,
         {"file <smd bone weight line 4>, line 1: expected float value, found 'x'"}},
        // Past float's range a number rounds to an infinity: refused wherever it stands.
        {"a vertex position of 1e39",
         "version 1\ntriangles\nm\n0 1 1e39 3 0 0 1 0.5 0.25\n" + line + "\n" + line + "\nend\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 4: number out of range or not finite"}},
        {"a bone rotation of -1e39",
         "version 1\nnodes\n0 a -1\nend\nskeleton\ntime 0\n0 0 0 0 -1e39 0 0\nend\n",
         false,
         0,
         0,
         0,
         {"file test.smd, line 7: number out of range or not finite"}},
        {"a link weight of 1e39",
         "version 1\ntriangles\nm\n" + line + " 1 0 1e39\n" + line + "\n" + line + "\nend\n",
         false,
         0,
         0,
         0,
         {"file <smd bone weight line 4>, line 1: number out of range or not finite"}},
    };
    for (const readCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxSmdReader smd;
        EXPECT_EQ(LoadText(smd, c.text), c.loaded);
        EXPECT_EQ(smd.nodes.Num(), c.nodes);
        EXPECT_EQ(smd.frames.Num(), c.frames);
        EXPECT_EQ(smd.triangles.Num(), c.triangles);
        EXPECT_EQ(testCommon.warnings, c.warnings);
        // Holds after success and after failure alike: the reader keeps no pointer to a lexer once
        // LoadText has returned.
        EXPECT_EQ(smd.lexer, nullptr);
    }

    // Vertex lines stored in reverse, t = 1 - v, material tokens joined, link tails.
    vxSmdReader smd;
    // The tail "2 3 0.25 7 0.75 junk" gives two links, bone 3 at 0.25 and bone 7 at 0.75, and what
    // follows them is ignored. Unquoted material words are joined without the space, while a
    // quoted name keeps it.
    ASSERT_TRUE(LoadText(smd, "version 1\nnodes\n0 \"my node\" -1\nend\ntriangles\nmy skin.tga\n" + line +
                                  " 2 3 0.25 7 0.75 junk\n1 0 0 0 0 0 1 0 0\n2 0 0 0 0 0 1 0 0 0\n"
                                  "\"my skin.tga\"\n" +
                                  line + "\n" + line + "\n" + line + " -2\nend\n"));
    ASSERT_EQ(smd.triangles.Num(), 2);
    EXPECT_STREQ(smd.nodes[0].name.c_str(), "my node");
    EXPECT_STREQ(smd.triangles[0].material.c_str(), "myskin.tga");
    EXPECT_STREQ(smd.triangles[1].material.c_str(), "my skin.tga");
    const vxSmdTriangle& tri = smd.triangles[0];
    EXPECT_EQ(tri.verts[2].position, vxVec3(1, 2, 3)) << "the first line is stored last";
    // The file's v of 0.25 becomes 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(tri.verts[2].texCoord.y, 0.75f);
    ASSERT_EQ(tri.verts[2].numLinks, 2);
    // Bone 7 is accepted although the text has one node. The reader does not check ranges;
    // ToMd5Mesh does, and refuses such a bone.
    EXPECT_EQ(tri.verts[2].links[1].bone, 7);
    EXPECT_FLOAT_EQ(tri.verts[2].links[1].weight, 0.75f);
    EXPECT_EQ(tri.verts[1].parentBone, 1);
    EXPECT_EQ(tri.verts[1].numLinks, 0) << "no link data";
    EXPECT_EQ(tri.verts[0].numLinks, 0) << "a link count of 0";
    // A negative count is stored as read, with an empty link list. Code walking the links must
    // therefore test for a count above zero, not merely for a count that is not zero.
    EXPECT_EQ(smd.triangles[1].verts[0].numLinks, -2);
    EXPECT_EQ(smd.triangles[1].verts[0].links.Num(), 0);
    // The text has a nodes and a triangles section but no skeleton, and each section read sets a
    // bit of its own.
    EXPECT_EQ(smd.sections, 1 | 4);
}

// Print writes to standard output and not to testCommon.printed. The capture starts after Load so
// that the comparison sees the listing alone.
TEST_F(Smd, ListingOnTheTerminal) {
    const std::string separator = "\n------------------------------------------------------\n";
    vxSmdReader smd;
    ASSERT_TRUE(smd.Load("models/sources/semaphore.smd"));
    testing::internal::CaptureStdout();
    smd.Print();
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "node num: 3\n0: 0, name=base, parent=-1   \n1: 1, name=arm, parent=0   \n2: 2, name=flag, parent=1   \n" +
            separator + "frame num: 1\n" + separator + "triangle num: 36\n" + separator);
}

TEST_F(Smd, EulerRuleWeldingAndWeights) {
    struct eulerCase_t {
        vxVec3 euler;
        vxQuat q;
    };
    // A turn of 60 degrees has a half angle of 30 degrees. Its cosine is about 0.866, and its sine
    // is the 0.5 in the table.
    const float half = cosf(3.14159265f / 6.0f);
    // The 60 degree rows come out negated, since w would otherwise be +0.866. The last row turns
    // 270 degrees about y: its half angle is 135 degrees and the cosine is already about -0.707,
    // so the signs stay and y is +0.707.
    const eulerCase_t eulers[] = {
        {vxVec3(0, 0, 0), vxQuat(0, 0, 0, -1)},
        {vxVec3(3.14159265f / 3.0f, 0, 0), vxQuat(-0.5f, 0, 0, -half)},
        {vxVec3(0, 0, 3.14159265f / 3.0f), vxQuat(0, 0, -0.5f, -half)},
        {vxVec3(0, 3.14159265f * 1.5f, 0), vxQuat(0, sinf(3.14159265f * 0.75f), 0, cosf(3.14159265f * 0.75f))},
    };
    for (const eulerCase_t& c : eulers) {
        const vxQuat q = SmdEulerToQuat(c.euler);
        EXPECT_NEAR(q.x, c.q.x, 1e-6f);
        EXPECT_NEAR(q.y, c.q.y, 1e-6f);
        EXPECT_NEAR(q.z, c.q.z, 1e-6f);
        EXPECT_NEAR(q.w, c.q.w, 1e-6f);
        // q and -q are the same rotation. Fixing the sign of w makes the components comparable one
        // by one.
        EXPECT_LE(q.w, 0.0f);
    }
    // Rotation about x, then y, then z: the Hamilton product qz qy qx, its sign made w <= 0.
    const vxVec3 e(0.3f, -0.7f, 1.1f);
    // In this product the right factor is applied first, so qz qy qx turns about x, then y, then
    // z.
    auto hamilton = [](const vxQuat& a, const vxQuat& b) {
        return vxQuat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    };
    const vxQuat qx(sinf(e.x / 2), 0, 0, cosf(e.x / 2)), qy(0, sinf(e.y / 2), 0, cosf(e.y / 2)),
        qz(0, 0, sinf(e.z / 2), cosf(e.z / 2));
    vxQuat product = hamilton(hamilton(qz, qy), qx);
    // Negating all four components keeps the rotation and brings the product to the sign
    // SmdEulerToQuat uses.
    if (product.w > 0.0f) {
        product = vxQuat(-product.x, -product.y, -product.z, -product.w);
    }
    const vxQuat whole = SmdEulerToQuat(e);
    EXPECT_NEAR(whole.x, product.x, 1e-6f);
    EXPECT_NEAR(whole.y, product.y, 1e-6f);
    EXPECT_NEAR(whole.z, product.z, 1e-6f);
    EXPECT_NEAR(whole.w, product.w, 1e-6f);

    // Corners equal but for their normals weld; t one unit in the last place apart does not.
    char apart[64];
    // Nine significant digits are enough for a float to be read back exactly. The text is about
    // 0.24999994, and the reader's 1 - v turns it into the float just above 0.75, while a and b
    // give 0.75 itself.
    snprintf(apart, sizeof(apart), "%.9g", 1.0f - nextafterf(0.75f, 1.0f));
    const std::string a = "0 1 0 0 0 0 1 0.5 0.25 1 0 1";
    const std::string b = "0 1 0 0 1 0 0 0.5 0.25 1 0 1";
    const std::string c = std::string("0 1 0 0 0 0 1 0.5 ") + apart + " 1 0 1";
    vxSmdReader smd;
    // The six corners in stored order are third, second, a and third, c, b. The repeated third
    // corner and b weld to earlier ones, leaving four vertexes. Both sections use material m, so
    // they end up in one submesh.
    ASSERT_TRUE(LoadText(smd, TWO_NODES + Triangle("m", a, "0 2 0 0 0 0 1 0 0 1 0 1", "0 3 0 0 0 0 1 0 0 1 0 1") +
                                  Triangle("m", b, c, "0 3 0 0 0 0 1 0 0 1 0 1")));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(smd.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    ASSERT_EQ(mesh.meshes.Num(), 1);
    EXPECT_EQ(mesh.meshes[0].verts.Num(), 4) << "b welds to a and the third corners weld; c stands apart";
    // The first file line is stored last, so a and b are both found at index 2 of their triangles.
    EXPECT_EQ(mesh.meshes[0].tris[0].indexes[2], mesh.meshes[0].tris[1].indexes[2]);
    // The md5 triangle is the file's lines reversed.
    EXPECT_EQ(mesh.meshes[0].tris[0].indexes[0], 0);
    EXPECT_EQ(mesh.meshes[0].tris[0].indexes[2], 2);

    struct weightCase_t {
        const char* what;
        std::string tail;  // the links of the triangle's three lines
        // The bias of the first weight after building. A single link of 0.8 is raised to 1, but
        // links of 0.4 and 0.5 keep their values: their sum of 0.9 is warned about and not scaled
        // up.
        float firstBias;
        int numWeights;
        std::vector<std::string> warnings;
    };
    const weightCase_t weights[] = {
        {"one link of 0.8", "1 1 0.8", 1.0f, 1, {"vertex only 1 bone 'b' but weight is not 1 '0.800000'"}},
        {"links of 0.4 and 0.5", "2 0 0.4 1 0.5", 0.4f, 2, {"weight sum is less than 1.0: 0.900000"}},
        {"no links", "", 1.0f, 1, {"vertex weight num is zero in triangle"}},
        {"a negative link count", "-3", 1.0f, 1, {"vertex weight num is zero in triangle"}},
    };
    for (const weightCase_t& w : weights) {
        SCOPED_TRACE(w.what);
        testCommon.Reset();
        // The tail goes on the first line. The other two lines have one link of weight 1, so any
        // warning comes from the line under test.
        const std::string text = TWO_NODES + Triangle("m", "1 0 0 1 0 0 1 0 0 " + w.tail, "0 1 0 0 0 0 1 0 0 1 0 1",
                                                      "0 2 0 0 0 0 1 0 0 1 0 1");
        // The same reader is loaded again for each case. A load replaces what was there, or the
        // earlier triangles would repeat their warnings.
        ASSERT_TRUE(LoadText(smd, text));
        vxMd5ConvertMesh m;
        ASSERT_TRUE(smd.ToMd5Mesh(m, 0, nullptr, nullptr, -1.0f));
        const vxMd5ConvertSubMesh& sub = m.meshes[0];
        // The line under test is the file's first and so the triangle's last index.
        const vxMd5ConvertVert& vert = sub.verts[sub.tris[0].indexes[2]];
        EXPECT_EQ(vert.numWeights, w.numWeights);
        EXPECT_FLOAT_EQ(sub.weights[vert.firstWeight].bias, w.firstBias);
        EXPECT_EQ(testCommon.warnings, w.warnings);
    }
}

TEST_F(Smd, SkeletonsAndRefusals) {
    // Two roots and neither flag: the second warns and hangs under joint 0, still turned as a
    // root in the mesh.
    const vxMat3 rotation = vxAngles(0, 90, 0).ToMat3();
    vxSmdReader smd;
    // The third line hangs on bone 1, so this section suits a text with two nodes.
    const std::string tri =
        Triangle("m", "0 0 0 0 0 0 1 0 0 1 0 1", "0 1 0 0 0 0 1 0 0 1 0 1", "1 0 1 0 0 0 1 0 0 1 1 1");
    ASSERT_TRUE(LoadText(smd,
                         "version 1\nnodes\n0 a -1\n1 b -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 2 0 0 0 0 "
                         "0\nend\n" +
                             tri));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(smd.ToMd5Mesh(mesh, 0, nullptr, &rotation, -1.0f));
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Has more root bone: 1"});
    EXPECT_EQ(mesh.joints[1].parent, 0);
    // b's offset is turned by the rotation option because its node is a root, and then by joint
    // 0's orientation because that is now its parent.
    const vxVec3 turned = mesh.joints[0].position + (vxVec3(2, 0, 0) * rotation) * mesh.joints[0].orientation.ToMat3();
    ExpectVecNear(mesh.joints[1].position, turned, 1e-5f, "turned as a root, then composed with joint 0");

    struct refusalCase_t {
        const char* what;
        std::string text;
        std::vector<std::string> warnings;
    };
    // All of these load; it is the mesh builder that refuses them. The skeleton is checked before
    // the bones: the first text has one node while its triangle names bone 1, yet the skeleton
    // warning is the one that comes. In the bone messages "of 2" is the number of nodes.
    const refusalCase_t cases[] = {
        {"no skeleton", "version 1\nnodes\n0 a -1\nend\n" + tri, {"Invalid skeleton in smd"}},
        {"no triangles", TWO_NODES, {"No triangles in smd"}},
        {"a parent after its node",
         "version 1\nnodes\n0 a 1\n1 b -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 0 0 0 0 0\nend\n" + tri,
         {"Node 0 'a' has parent 1, which is not an earlier node"}},
        {"a link bone outside the nodes",
         TWO_NODES + Triangle("m", "0 0 0 0 0 0 1 0 0 1 5 1", "0 1 0 0 0 0 1 0 0", "0 2 0 0 0 0 1 0 0"),
         {"Triangle 0 names link bone 5 of 2"}},
        {"a parent bone outside the nodes",
         TWO_NODES + Triangle("m", "-1 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 0 0", "0 2 0 0 0 0 1 0 0"),
         {"Triangle 0 names parent bone -1 of 2"}},
    };
    for (const refusalCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        ASSERT_TRUE(LoadText(smd, c.text));
        vxMd5ConvertMesh m;
        EXPECT_FALSE(smd.ToMd5Mesh(m, 0, nullptr, nullptr, -1.0f));
        EXPECT_EQ(testCommon.warnings, c.warnings);
    }
}

TEST_F(Smd, AnimationsMatchNodesByName) {
    vxSmdReader model;
    ASSERT_TRUE(model.Load("models/sources/semaphore.smd"));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(model.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    struct animCase_t {
        const char* what;
        std::string text;
        bool built;
        std::vector<std::string> warnings;
        vxVec3 base, arm, flag;  // each joint's parent-relative position in every frame
    };
    // Node 0 is placed at z 1, node 1 at z 2 and node 2 at z 3, so a joint's z tells which node it
    // took. The poses are the same at all three times, so frames filled in between have these
    // values too.
    const std::string frames =
        "skeleton\ntime 7\n0 0 0 1 0 0 0\n1 0 0 2 0 0 0\n2 0 0 3 0 0 0\ntime 9\n"
        "0 0 0 1 0 0 0\n1 0 0 2 0 0 0\n2 0 0 3 0 0 0\ntime 2\n0 0 0 1 0 0 0\n1 0 0 2 0 0 0\n"
        "2 0 0 3 0 0 0\nend\n";
    // In the first case flag is node 0, base node 1 and arm node 2, which gives z 1, 2 and 3. In
    // the second, arm has no node and keeps its bind position with a warning, while the extra node
    // is ignored without one. The parents written in these files differ from the model's and have
    // no effect: positions are taken as relative to the model's own parent.
    const animCase_t cases[] = {
        {"nodes in another order",
         "version 1\nnodes\n0 flag 1\n1 base -1\n2 arm 0\nend\n" + frames,
         true,
         {},
         vxVec3(0, 0, 2),
         vxVec3(0, 0, 3),
         vxVec3(0, 0, 1)},
        {"a bone missing, a node extra",
         "version 1\nnodes\n0 base -1\n1 other 0\n2 flag 0\nend\n" + frames,
         true,
         {"Bone not found: arm"},
         vxVec3(0, 0, 1),
         semaphore::ARM_ORIGIN,
         vxVec3(0, 0, 3)},
        {"nodes without a skeleton", "version 1\nnodes\n0 base -1\nend\n", false, {"No frames in smd"}, {}, {}, {}},
    };
    for (const animCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxSmdReader wave;
        ASSERT_TRUE(LoadText(wave, c.text));
        vxMd5ConvertAnim anim;
        EXPECT_EQ(wave.ToMd5Anim(model, anim, mesh, 0, nullptr, nullptr, -1.0f), c.built);
        EXPECT_EQ(testCommon.warnings, c.warnings);
        if (!c.built) {
            continue;
        }
        // Times 7, 9 and 2 are frame numbers: the animation runs from frame 2 to frame 9.
        ASSERT_EQ(anim.frames.Num(), 8);
        // Frames are renumbered from 0, so the pose of time 9 is frame 9 - 2 = 7.
        EXPECT_EQ(anim.frames[7].index, 7);
        EXPECT_EQ(anim.frameRate, 24);
        // Three joints with six components each are counted as animated, although nothing moves
        // from frame to frame.
        EXPECT_EQ(anim.numAnimatedComponents, 18);
        EXPECT_EQ(anim.bounds.Num(), 8);
        for (int f = 0; f < 8; f++) {
            ExpectVecNear(anim.frames[f].joints[0].position, c.base, 1e-5f, "base");
            ExpectVecNear(anim.frames[f].joints[1].position, c.arm, 1e-5f, "arm");
            ExpectVecNear(anim.frames[f].joints[2].position, c.flag, 1e-5f, "flag");
        }
    }
    // A model whose first frame has fewer poses than the mesh has joints.
    vxSmdReader small;
    // Two nodes give a first frame of two poses, while the mesh was built from the semaphore and
    // has three joints. The reader passed as the model must be the one the mesh came from.
    ASSERT_TRUE(LoadText(small, TWO_NODES));
    vxSmdReader wave;
    ASSERT_TRUE(wave.Load("models/sources/semaphore_wave.smd"));
    testCommon.Reset();
    vxMd5ConvertAnim anim;
    EXPECT_FALSE(wave.ToMd5Anim(small, anim, mesh, 0, nullptr, nullptr, -1.0f));
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"The model's first frame has 2 poses for 3 joints"});
}

// The semaphore's nodes posed at the given times: the base moved along x by x, the arm turned
// about y by arm radians, the flag about z by flag radians.
struct smdKey_t {
    int time;
    float x, arm, flag;
};

std::string SemaphoreKeys(const std::vector<smdKey_t>& keys) {
    std::string text = "version 1\nnodes\n0 base -1\n1 arm 0\n2 flag 1\nend\nskeleton\n";
    for (const smdKey_t& k : keys) {
        // The arm stays 44 above the base and the flag 28 along x from the arm. Only the base's x
        // and the two angles change from key to key.
        text += "time " + std::to_string(k.time) + "\n0 " + std::to_string(k.x) + " 0 0 0 0 0\n1 0 0 44 0 " +
                std::to_string(k.arm) + " 0\n2 28 0 0 0 0 " + std::to_string(k.flag) + "\n";
    }
    return text + "end\n";
}

// An exporter that writes only its key frames leaves gaps in the times: the frames between are
// made between the keys' poses, positions along the line and rotations along the arc.
TEST_F(Smd, TimeGapsAreFilledBetweenTheKeys) {
    vxSmdReader model;
    ASSERT_TRUE(model.Load("models/sources/semaphore.smd"));
    vxMd5ConvertMesh mesh;
    ASSERT_TRUE(model.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f));
    // The load is checked with EXPECT_TRUE because a failing ASSERT_TRUE returns without a value,
    // which does not compile in a lambda that returns a bool.
    auto convert = [&](const std::vector<smdKey_t>& keys, vxMd5ConvertAnim& anim) {
        vxSmdReader wave;
        EXPECT_TRUE(LoadText(wave, SemaphoreKeys(keys)));
        return wave.ToMd5Anim(model, anim, mesh, 0, nullptr, nullptr, -1.0f);
    };
    vxMd5ConvertAnim keyed;
    // Both ends count: times 0 to 24 make 25 frames.
    ASSERT_TRUE(convert({{0, 0, 0, 0}, {24, 24, -1.2f, 0.6f}}, keyed));
    ASSERT_EQ(keyed.frames.Num(), 25);
    EXPECT_EQ(keyed.bounds.Num(), 25);
    // The same motion written frame by frame at the times 0, 6, 12 and 24.
    vxMd5ConvertAnim written;
    // The extra keys lie on the same motion. Time 6 is a quarter of the way, so x is 6, the arm
    // -1.2 / 4 = -0.3 and the flag 0.6 / 4 = 0.15. Each joint turns about one axis, so equal steps
    // along the arc are equal steps in angle.
    ASSERT_TRUE(convert({{0, 0, 0, 0}, {6, 6, -0.3f, 0.15f}, {12, 12, -0.6f, 0.3f}, {24, 24, -1.2f, 0.6f}}, written));
    ASSERT_EQ(written.frames.Num(), 25);
    for (int f : {0, 6, 12, 24}) {
        SCOPED_TRACE(f);
        for (int j = 0; j < 3; j++) {
            const vxMd5ConvertJointPose& a = keyed.frames[f].joints[j];
            const vxMd5ConvertJointPose& b = written.frames[f].joints[j];
            ExpectVecNear(a.position, b.position, 1e-4f, "position");
            EXPECT_NEAR(a.orientation.x, b.orientation.x, 1e-4f) << j;
            EXPECT_NEAR(a.orientation.y, b.orientation.y, 1e-4f) << j;
            EXPECT_NEAR(a.orientation.z, b.orientation.z, 1e-4f) << j;
        }
    }
    // The base moves 24 units in 24 frames, so its x equals the frame number. Frame 13, which
    // neither file lists, shows that the pose is not held from a key.
    EXPECT_NEAR(keyed.frames[12].joints[0].position.x, 12.0f, 1e-4f);
    EXPECT_NEAR(keyed.frames[13].joints[0].position.x, 13.0f, 1e-4f);
    // Halfway the arm has turned 0.6 radians, and sin(0.3) is about 0.296. Without this check, two
    // animations that both failed to turn would still agree.
    EXPECT_GT(std::fabs(keyed.frames[12].joints[1].orientation.y), 0.2f) << "the arm has turned";
    EXPECT_TRUE(testCommon.warnings.empty());

    // The file a user converts: its md5anim holds every frame.
    files.files["models/sources/keys.smd"] = SemaphoreKeys({{0, 0, 0, 0}, {24, 24, -1.2f, 0.6f}});
    vxList<vxStr> anims;
    anims.Append("models/sources/keys.smd");
    EXPECT_EQ(ConvertSmdToMd5("models/sources/semaphore.smd", 0, &anims, 0, nullptr, nullptr, "out", -1.0f), 1);
    ASSERT_EQ(files.saved.count("out/keys.md5anim"), 1u);
    // The line break in the search text keeps a longer number that starts with 25 from matching.
    EXPECT_NE(files.saved["out/keys.md5anim"].find("numFrames 25\n"), std::string::npos)
        << files.saved["out/keys.md5anim"];

    // Frames listed out of order take their places by time.
    vxMd5ConvertAnim shuffled;
    ASSERT_TRUE(convert({{24, 24, -1.2f, 0.6f}, {0, 0, 0, 0}}, shuffled));
    ASSERT_EQ(shuffled.frames.Num(), 25);
    // The tolerance is zero: the order in which frames are listed must not change the result at
    // all.
    ExpectVecNear(shuffled.frames[12].joints[0].position, keyed.frames[12].joints[0].position, 0.0f, "shuffled");

    // Two frames of one time, and times too far apart to fill, are refused.
    struct refusal_t {
        std::vector<smdKey_t> keys;
        const char* warning;
    };
    // The span counts both ends: 70000 + 5 + 1 = 70006. The last case spans 4294967295 frames,
    // more than a 32-bit signed int can hold, so the span has to be computed in a wider type
    // before it is compared with the limit. The frame numbers in the first warning are positions
    // in the file, counted from 0.
    const refusal_t refusals[] = {
        {{{0, 0, 0, 0}, {3, 1, 0, 0}, {3, 2, 0, 0}}, "Frames 1 and 2 both have time 3"},
        {{{-5, 0, 0, 0}, {70000, 1, 0, 0}}, "Frame times -5 to 70000 span 70006 frames, more than 65536"},
        {{{-2147483647, 0, 0, 0}, {2147483647, 1, 0, 0}},
         "Frame times -2147483647 to 2147483647 span 4294967295 frames, more than 65536"},
    };
    for (const refusal_t& r : refusals) {
        SCOPED_TRACE(r.warning);
        testCommon.Reset();
        vxMd5ConvertAnim anim;
        EXPECT_FALSE(convert(r.keys, anim));
        EXPECT_EQ(testCommon.warnings, std::vector<std::string>{r.warning});
    }
}

TEST_F(Smd, DriverWritesAndCountsFiles) {
    vxList<vxStr> anims;
    anims.Append("models/sources/semaphore_wave.smd");
    anims.Append("models/sources/missing.smd");
    // With 0 as the second argument the mesh is converted, because the animations need it, but no
    // md5mesh is written. The missing animation is reported and skipped, so the result of 1 counts
    // the one animation that was written.
    EXPECT_EQ(ConvertSmdToMd5("models/sources/semaphore.smd", 0, &anims, MD5_CONVERT_ADD_ORIGIN, nullptr, nullptr,
                              "out", -1.0f),
              1);
    EXPECT_NE(testCommon.printed.find("Convert md5mesh successful: models/sources/semaphore.smd\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find(
                  "Convert md5anim successful: models/sources/semaphore_wave.smd -> out/semaphore_wave.md5anim\n"),
              std::string::npos);
    // A file that cannot be loaded gives two warnings: one from the load and one from the driver,
    // which names the step that failed.
    EXPECT_EQ(testCommon.warnings, (std::vector<std::string>{"Load smd file fail: models/sources/missing.smd",
                                                             "Parse smd animation fail: models/sources/missing.smd"}));
    ASSERT_EQ(files.saved.count("out/semaphore_wave.md5anim"), 1u);
    EXPECT_NE(files.saved["out/semaphore_wave.md5anim"].find(
                  "commandline \"Convert from smd file: addOrigin - models/sources/semaphore_wave.smd\""),
              std::string::npos);
    EXPECT_EQ(files.saved.count("out/semaphore.md5mesh"), 0u);

    // The messages are cleared before the entity settings are tried. These save under another
    // path, so the lookups in files.saved are not met by the earlier output.
    testCommon.Reset();
    vxMd5ConvertSettings settings;
    settings.mesh = "models/sources/semaphore.smd";
    settings.savePath = "models/converted/smd";
    EXPECT_EQ(ConvertSmdEntityDef(settings), 1) << "no animation: the mesh alone is success";
    EXPECT_EQ(files.saved.count("models/converted/smd/semaphore.md5mesh"), 1u);
    // The mesh still converts, but an animation is now asked for and none succeeds, so the result
    // changes from 1 to 0.
    settings.animations.Append("models/sources/missing.smd");
    EXPECT_EQ(ConvertSmdEntityDef(settings), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Convert smd to md5mesh/md5anim fail in entityDef ''");
    // This text parses, but it has no skeleton, so the failure is reported as one of conversion.
    // The next file ends inside its nodes section and is reported as one of parsing. The last
    // warning is checked because the cause is reported before it.
    files.files["models/bad.smd"] = "version 1\nnodes\n0 a -1\nend\n";
    EXPECT_EQ(ConvertSmdToMd5("models/bad.smd", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Convert md5mesh fail: models/bad.smd");
    files.files["models/broken.smd"] = "version 1\nnodes\n0 a\n";
    EXPECT_EQ(ConvertSmdToMd5("models/broken.smd", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(testCommon.warnings.back(), "Parse smd fail: models/broken.smd");
}

TEST_F(Smd, ObjKeepsTheFilesWinding) {
    vxSmdReader smd;
    // The materials run a, b, a. Both triangles of a must land in one object even though another
    // material stands between them, which gives two objects.
    ASSERT_TRUE(LoadText(smd, TWO_NODES + "triangles\na\n0 1 0 0 0 0 1 0 0.25\n0 2 0 0 0 0 1 0 0\n0 3 0 0 0 0 1 0 "
                                          "0\nb\n0 1 0 0 0 0 1 0 0\n0 2 0 0 0 0 1 0 0\n0 3 0 0 0 0 1 0 0\na\n0 1 0 0 0 "
                                          "0 1 0 0\n0 2 0 0 0 0 1 0 0\n0 4 0 0 0 0 1 0 0\nend\n"));
    vxObjModel model;
    ASSERT_TRUE(smd.BuildObjSurfaces(model));
    ASSERT_EQ(model.objects.Num(), 2);
    const vxObjObject& a = *model.objects[0];
    EXPECT_STREQ(a.material.c_str(), "a");
    // Two triangles of three corners each make six vertexes. Their corners at x 1 and x 2 have the
    // same positions, yet they are not welded as they are in the md5 mesh.
    ASSERT_EQ(a.vertexes.Num(), 6) << "no corner is shared";
    // Lines A, B, C are stored C, B, A; the indexes C, A, B keep the file's winding.
    EXPECT_EQ(a.vertexes[a.indexes[0]], vxVec3(3, 0, 0));
    EXPECT_EQ(a.vertexes[a.indexes[1]], vxVec3(1, 0, 0));
    EXPECT_EQ(a.vertexes[a.indexes[2]], vxVec3(2, 0, 0));
    // Index 1 is the file's first line, whose v of 0.25 has become 0.75.
    EXPECT_FLOAT_EQ(a.texcoords[a.indexes[1]].y, 0.75f);

    vxCmdArgs args;
    // The command takes the source's path alone and writes the OBJ beside it, with the extension
    // replaced.
    args.TokenizeString("smdToObj models/sources/semaphore.smd", false);
    SmdToObj_f(args);
    EXPECT_NE(testCommon.printed.find(
                  "Convert obj successful: models/sources/semaphore.smd -> models/sources/semaphore.obj\n"),
              std::string::npos);
    EXPECT_EQ(files.saved.count("models/sources/semaphore.obj"), 1u);
    testCommon.Reset();
    // A version line alone is a valid file, so loading succeeds and the refusal comes from
    // building the surfaces.
    files.files["models/none.smd"] = "version 1\n";
    args.TokenizeString("smdToObj models/none.smd", false);
    SmdToObj_f(args);
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"No triangles in smd", "Convert obj fail: models/none.smd"}));
    testCommon.Reset();
    // Without an argument the command warns and returns before it tries to load anything.
    args.TokenizeString("smdToObj", false);
    SmdToObj_f(args);
    EXPECT_EQ(testCommon.warnings.back(), "smdToObj: empty file name");
}
