// The IQM reader and its conversions: the semaphore as IQM versions 1 and 2 converts to the
// reference, with and without the transform and origin options; the reader's edge cases, the
// weight, mask and cursor cases, the driver's entries and the refusals of bad data as tables;
// the OBJ export and the static import.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "renderer/models/ModelObj.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertAllAnims.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/IqmConvert.h"
#include "tools/convert/IqmReader.h"

namespace {

// Fixture that swaps the global file system for an in-memory one, so a test supplies input as
// bytes in files.files and finds output in files.saved. The order of the two members matters: they
// are built in declaration order and destroyed in reverse, so files exists before its address is
// handed to installed and outlives it.
class Iqm : public testing::Test {
protected:
    // Many tests assert that no warning was given or compare the whole warning list, so none may
    // be left over from an earlier test.
    void SetUp() override { testCommon.Reset(); }
    // Loads bytes put under the path.
    int Load(vxIqmReader& reader, const std::string& bytes, int mode, const char* path = "models/t.iqm") {
        // Bytes already under the path are replaced, which lets one test load many variants in
        // turn. The default path also appears in expected warnings such as "Read data offset table
        // fail in 'models/t.iqm'", so changing it breaks those tables.
        files.files[path] = bytes;
        return reader.Load(path, mode);
    }
    vxConvertFiles files;
    vxScopedGlobal<vxFileSystem> installed{fileSystem, &files};
};

}  // namespace

// Each version is loaded once and the same reader then serves every option case, so the test also
// depends on a conversion leaving the reader's data as it was: a transform written back into the
// joints would shift the cases after it.
TEST_F(Iqm, SemaphoreConvertsToTheReference) {
    vxMd5ConvertMesh reference;
    semaphore::Mesh(reference, "models/sources/flag_iqm");
    // The file keeps a weight as a byte, a step of 1/255. The reference has to go through the same
    // rounding, or its exact weights would differ from the converted ones by more than the
    // tolerance.
    semaphore::QuantizeWeights(reference);
    vxMd5ConvertAnim referenceAnim;
    semaphore::Wave(referenceAnim);
    for (uint32_t version : {1u, 2u}) {
        vxIqmReader reader;
        // Mode 4 is needed because both conversions run on this reader: it loads the vertex and
        // joint data for the mesh as well as the poses, frames and bounds for the animation.
        ASSERT_EQ(Load(reader, semaphore::Iqm(version), 4), 1) << AllWarnings();
        for (const vxConvertOptionCase& c : ConvertOptionCases(true)) {
            SCOPED_TRACE("version " + std::to_string(version) + " flags " + std::to_string(c.flags) + " scale " +
                         std::to_string(c.scale));
            testCommon.Reset();
            vxMd5ConvertMesh mesh;
            ASSERT_EQ(reader.ToMd5Mesh(mesh, c.flags, c.offset, c.rotation, c.scale), 1);
            ASSERT_EQ(mesh.joints.Num(), c.numJoints);
            EXPECT_STREQ(mesh.joints[0].name.c_str(), c.firstName);
            vxMd5ConvertAnim anim;
            ASSERT_EQ(reader.ToMd5AnimByName(anim, mesh, "wave", c.flags, c.offset, c.rotation, c.scale), 1);
            // A negative scale means that none is applied. The records are compared directly in
            // this case alone, since with an origin joint or a transform the joints and weights
            // rightly differ from the reference and only the skinned positions can be compared.
            if (c.flags == 0 && c.scale < 0.0f) {
                // Plain: the records themselves equal the reference (weights as bytes keep them).
                ExpectCornersNear(mesh, reference, 1e-4f);
                // Nothing follows the colon because no option was given; with options the text
                // goes on, as in "offset=(0 0 5), rotation=(0 90 0)".
                EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from iqm file: ");
                // The poses within 1e-4; the bounds are checked against the posed mesh below.
                vxMd5ConvertAnim want;
                semaphore::Wave(want);
                want.bounds = anim.bounds;
                ExpectAnimNear(anim, want, 1e-4f);
            }
            // Every frame skins where the reference goes under (p x R + o) x s; the 16-bit
            // channels leave about 1e-5 of a turn, a few 1e-4 at the flag's far end.
            const vxMd5ConvertTransform transform(c.scale, c.offset, c.rotation);
            // Positions are compared corner by corner along the triangles, not by vertex index, so
            // the converter may number or share vertices differently from the reference. Frame -1
            // stands for the bind pose here.
            ExpectPositionsNear(
                semaphore::CornerPositions(mesh, BindPositions(mesh)),
                semaphore::CornerPositions(reference, MovedPositions(semaphore::Positions(-1), transform)), 1e-4f,
                "bind");
            ASSERT_EQ(anim.frames.Num(), semaphore::NUM_FRAMES);
            EXPECT_EQ(anim.frameRate, semaphore::FRAME_RATE);
            // The scale multiplies the error left by the 16-bit channels along with the positions,
            // so scaled cases get twice the tolerance.
            const float eps = c.scale > 0.0f ? 2e-3f : 1e-3f;
            for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
                const auto posed = semaphore::PosedPositions(mesh, anim, f);
                ExpectPositionsNear(
                    semaphore::CornerPositions(mesh, posed),
                    semaphore::CornerPositions(reference, MovedPositions(semaphore::Positions(f), transform)), eps,
                    "frame " + std::to_string(f));
                // The bounds are the posed mesh's, not the file's.
                const vxBounds b = semaphore::BoundsOf(posed);
                ExpectVecNear(anim.bounds[f][0], b[0], 1e-4f, "mins");
                ExpectVecNear(anim.bounds[f][1], b[1], 1e-4f, "maxs");
            }
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
    }
}

// The shipped source (scripts/make_model_sources.py) is the semaphore too.
TEST_F(Iqm, ShippedSemaphoreConvertsToTheReference) {
    // Read with a plain stream because the global file system is the in-memory one during the
    // test. Binary mode is required: a translated line ending would change the length, and the
    // reader refuses a file whose size differs from the header's by even one byte.
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/models/sources/semaphore.iqm", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, shipped, 4), 1) << AllWarnings();
    vxMd5ConvertMesh mesh, reference;
    ASSERT_EQ(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f), 1);
    semaphore::Mesh(reference, "models/sources/flag_iqm");
    semaphore::QuantizeWeights(reference);
    ExpectCornersNear(mesh, reference, 1e-4f);
    vxMd5ConvertAnim anim, want;
    ASSERT_EQ(reader.ToMd5AnimByName(anim, mesh, "wave", 0, nullptr, nullptr, -1.0f), 1);
    semaphore::Wave(want);
    // Takes the bounds out of the comparison, which is about frames and hierarchy here. The test
    // above checks the computed bounds against the posed mesh.
    want.bounds = anim.bounds;
    ExpectAnimNear(anim, want, 1e-4f);
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
}

// Each variant starts from one small valid file and spoils a single thing, so a refusal can be put
// down to that change. Header fields are patched in the built bytes, while arrays, joints and
// poses are changed in the builder before Build lays the file out.
TEST_F(Iqm, ReaderEdgeCases) {
    const std::string good = SmallSkinnedIqm().Build();
    std::string lowerMagic = good;
    // The 15 letters are replaced and the 16th byte of the magic is left alone. The load must
    // still succeed, so the magic is matched without regard to case.
    lowerMagic.replace(0, 15, "interquakemodel");
    std::string version0 = good, version3 = good, longer = good, shorter = good;
    PatchU32(version0, vxIqmFileBuilder::VERSION, 0);
    PatchU32(version3, vxIqmFileBuilder::VERSION, 3);
    PatchU32(longer, vxIqmFileBuilder::FILESIZE, static_cast<uint32_t>(good.size() + 1));
    PatchU32(shorter, vxIqmFileBuilder::FILESIZE, static_cast<uint32_t>(good.size() - 1));
    vxIqmFileBuilder noWeights = SmallSkinnedIqm();
    // The blend weights are the last of the four arrays, after positions, texture coordinates and
    // blend indexes. The indexes stay, so this is a file with half of its skinning data.
    noWeights.arrays.pop_back();
    vxIqmFileBuilder noBounds = SmallSkinnedIqm();
    noBounds.bounds.clear();
    vxIqmFileBuilder badJoints = SmallSkinnedIqm();
    std::string jointsPast = badJoints.Build();
    // The table starts inside the file, 10 bytes before its end, and only its end lies outside. A
    // check of the offset alone would let it through.
    PatchU32(jointsPast, vxIqmFileBuilder::OFS_JOINTS, static_cast<uint32_t>(good.size() - 10));
    vxIqmFileBuilder v1 = SmallSkinnedIqm(1);
    std::string jointsPastV1 = v1.Build();
    // Two version 1 joints of 44 bytes take 88 bytes, and 0xFFFFFFF0 + 88 is 72 in 32-bit
    // arithmetic, an end that looks well inside the file. The range check therefore has to be done
    // in wider arithmetic.
    PatchU32(jointsPastV1, vxIqmFileBuilder::OFS_JOINTS, 0xFFFFFFF0u);  // would wrap in 32 bits
    std::string animsPast = good;
    // An animation record is five 4-byte fields, 20 bytes, and 0x40000000 x 20 is 5 x 2^32, which
    // is 0 in 32 bits. The table would seem to take no room if the product were not widened.
    PatchU32(animsPast, vxIqmFileBuilder::NUM_ANIMS, 0x40000000u);
    // Ignored arrays: colours of 3 floats, positions in bytes, a custom type, an array past the
    // file; a later accepted position array wins.
    vxIqmFileBuilder ignored = SmallSkinnedIqm();
    ignored.FloatArray(6, 3, std::vector<float>(9, 0.5f));
    ignored.ByteArray(0, 3, std::vector<uint8_t>(9, 7));
    ignored.FloatArray(16, 3, std::vector<float>(9, 1.0f));
    ignored.FloatArray(0, 3, {5, 5, 5, 6, 6, 6, 7, 7, 7});
    // Added last and otherwise like a proper position array, so it would replace the 5, 6, 7 array
    // above if its offset were not checked.
    ignored.arrays.push_back({0, 0, 7, 3, "", 0x7FFFFF00u});
    // NaN and infinity in a position, a joint and a pose: written out, the md5 loader would
    // refuse them, so the reader does.
    vxIqmFileBuilder nanPoint = SmallSkinnedIqm();
    nanPoint.FloatArray(0, 3, {0, 0, 0, NAN, 0, 0, 0, 1, 0});  // the later position array is read
    vxIqmFileBuilder infJoint = SmallSkinnedIqm();
    infJoint.joints[1].translate[2] = INFINITY;
    vxIqmFileBuilder nanPose = SmallSkinnedIqm();
    // The sign is set on purpose: the check has to find a NaN whatever its sign bit.
    nanPose.poses[1].scale[0] = -NAN;
    // The warning is matched as a part of the text. A null warning demands that there is none at
    // all, even when the load fails: mode 4 without bounds returns 0 silently, which leaves it to
    // the caller to report the failure.
    struct edgeCase_t {
        const char* what;
        std::string bytes;
        int mode;
        int result;
        const char* warning;  // null: none
    } cases[] = {
        {"15 bytes", good.substr(0, 15), 4, 0, "Unexpected end of file(15 < 16 bytes)."},
        {"magic in lower case", lowerMagic, 4, 1, nullptr},
        {"version 0", version0, 4, 0, "unsupported IQM version '0'"},
        {"version 3", version3, 4, 0, "unsupported IQM version '3'"},
        {"filesize one more", longer, 4, 0, "header's file size"},
        {"filesize one less", shorter, 4, 0, "header's file size"},
        {"animations without weights", noWeights.Build(), 4, 0, "Missing vertex array data"},
        {"animations without weights, table", noWeights.Build(), 2, 0, "Read data offset table fail in 'models/t.iqm'"},
        {"mode 4 without bounds", noBounds.Build(), 4, 0, nullptr},
        {"the same in mode 2", noBounds.Build(), 2, 1, nullptr},
        {"joints past the file", jointsPast, 4, 0, "models/t.iqm has invalid size or offset joints/poses information"},
        {"joints past the file, version 1", jointsPastV1, 4, 0, "joints/poses information in version 1"},
        {"animations past the file", animsPast, 4, 0, "invalid size or offset mesh information"},
        {"ignored arrays", ignored.Build(), 1, 1, nullptr},
        {"mode 0 is 4", good, 0, 1, nullptr},
        {"mode 3 needs animations", good, 3, 1, nullptr},
        {"mode 5", good, 5, 1, nullptr},
        {"a NaN position", nanPoint.Build(), 1, 0, "Non-finite value in the vertex positions of 'models/t.iqm'"},
        {"an infinite joint", infJoint.Build(), 2, 0, "Non-finite value in the joints of 'models/t.iqm'"},
        {"a NaN pose scale", nanPose.Build(), 4, 0, "Non-finite value in the poses of 'models/t.iqm'"},
    };
    for (const edgeCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxIqmReader reader;
        EXPECT_EQ(Load(reader, c.bytes, c.mode), c.result);
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        if (c.result == 0) {
            // A failed reader is left cleared and its file closed.
            EXPECT_EQ(reader.file, nullptr);
            EXPECT_EQ(reader.loaded, 0u);
            EXPECT_EQ(reader.positions.Num(), 0);
            EXPECT_EQ(reader.header.version, 0u);
        }
    }
    // The later accepted position array won, the others were passed over.
    vxIqmReader reader;
    // Reloads the file with the ignored arrays, as the table above checks only the result and the
    // warnings. Colours stay empty because the single colour array has three floats where four are
    // needed.
    ASSERT_EQ(Load(reader, ignored.Build(), 1), 1);
    EXPECT_EQ(reader.positions[2], vxVec3(7, 7, 7));
    EXPECT_EQ(reader.colors.Num(), 0);
    EXPECT_EQ(reader.file, nullptr);
    // What each mode read.
    const struct {
        int mode;
        uint32_t loaded;
    } modes[] = {
        {1, IQM_POSITION | IQM_TEXCOORD | IQM_MESH | IQM_TRIANGLE | IQM_TEXT},
        {2, IQM_POSITION | IQM_TEXCOORD | IQM_MESH | IQM_TRIANGLE | IQM_TEXT | IQM_BLENDINDEXES | IQM_BLENDWEIGHTS |
                IQM_JOINT},
        {3, IQM_BLENDINDEXES | IQM_BLENDWEIGHTS | IQM_JOINT | IQM_TEXT | IQM_ANIM},
        {4, IQM_POSITION | IQM_TEXCOORD | IQM_MESH | IQM_TRIANGLE | IQM_TEXT | IQM_BLENDINDEXES | IQM_BLENDWEIGHTS |
                IQM_JOINT | IQM_ANIM | IQM_BOUNDS | IQM_POSE | IQM_FRAMES},
    };
    for (const auto& m : modes) {
        vxIqmReader r;
        ASSERT_EQ(Load(r, good, m.mode), 1) << m.mode;
        EXPECT_EQ(r.loaded, m.loaded) << m.mode;
    }
}

TEST_F(Iqm, TextJointsAndColours) {
    // The 9-byte block: empty at 0, abc at 1, def at 5.
    vxIqmFileBuilder b = SmallSkinnedIqm(1);
    // The length 9 has to be given, since the block begins with a zero byte and a string built
    // from the bare literal would be empty.
    b.text = std::string("\0abc\0def\0", 9);
    // Version 1 stores no w for a rotation. With x = 0.6 and y and z at 0 it comes back as sqrt(1
    // - 0.36) = 0.8, the value expected below.
    b.joints[0].rotate[0] = 0.6f;
    b.joints[0].name = 1;
    b.FloatArray(6, 4, {1.0f, 0.5f, 2.0f, -0.5f, 0, 0, 0, 0, 0.999f, 0.25f, 0.1f, 0.9f});
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, b.Build(), 4), 1) << AllWarnings();
    ASSERT_EQ(reader.names.Num(), 3);
    EXPECT_STREQ(reader.NameForNumber(0), "");
    EXPECT_STREQ(reader.NameForNumber(1), "abc");
    EXPECT_STREQ(reader.NameForNumber(5), "def");
    // Offset 2 points into the middle of "abc". A name is found by the offset at which it starts,
    // so the result is null and not "bc".
    EXPECT_EQ(reader.NameForNumber(2), nullptr);
    // The record holds the byte offset into the text block, not the index of the name: the third
    // name starts at byte 5.
    EXPECT_EQ(reader.names[2].offset, 5u);
    // Version 1: w rebuilt from x, y, z.
    EXPECT_NEAR(reader.joints[0].rotate[3], 0.8f, 1e-6f);
    // Poses widened: the rotation's w made from the three rotation offsets.
    EXPECT_FLOAT_EQ(reader.poses[1].channeloffset[6], 1.0f);
    // Version 1 has nine channels and the widened pose ten. The w goes into slot 6, so the scale's
    // first offset, 1, moves from slot 6 to slot 7.
    EXPECT_FLOAT_EQ(reader.poses[1].channeloffset[7], 1.0f);
    // Translation x is bit 0, below the slot inserted for w, so widening leaves it where it was.
    EXPECT_EQ(reader.poses[1].channelmask, 0x1u);
    // Float colours x 255, truncated, low 8 bits: 510 keeps 254, -127.5 keeps 129.
    ASSERT_TRUE(reader.loaded & IQM_COLOR);
    // The values are cut off and not rounded: 0.25 x 255 = 63.75 keeps 63, 0.1 x 255 = 25.5 keeps
    // 25 and 0.9 x 255 = 229.5 keeps 229. Nor are they clamped, which is why 2.0 and -0.5 give 254
    // and 129.
    const uint8_t want[12] = {255, 127, 254, 129, 0, 0, 0, 0, 254, 63, 25, 229};
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(reader.colors[i / 4].b[i % 4], want[i]) << i;
    }
    // The animation's name; one past the records is none.
    vxIqmReader small;
    ASSERT_EQ(Load(small, SmallSkinnedIqm().Build(), 4), 1);
    EXPECT_STREQ(small.AnimationName(0), "run");
    EXPECT_EQ(small.AnimationName(1), nullptr);
}

TEST_F(Iqm, BlendWeightSlots) {
    const struct {
        const char* what;
        std::vector<uint8_t> weights;
        std::vector<float> biases;  // empty: the conversion fails
        const char* warning;
    } cases[] = {
        {"255 alone", {255, 0, 0, 0}, {1.0f}, nullptr},
        {"200 alone", {200, 0, 0, 0}, {1.0f}, "Vertex '2' only 1 bone 'arm' but weight is not 1 '200'"},
        {"stops at the first zero",
         {128, 64, 0, 32},
         {128 / 255.0f, 64 / 255.0f},
         "Vertex '2' weight sum is less than 1.0"},
        {"first zero", {0, 255, 0, 0}, {}, "wedge weight num is zero in wedge '2'"},
        {"four summing to 255", {128, 64, 32, 31}, {128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 31 / 255.0f}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxIqmFileBuilder b = SmallSkinnedIqm();
        // Four bytes per vertex: vertices 0 and 1 use joint 0, and vertex 2 gets joints 1, 0, 1,
        // 0. Just vertex 2 takes the weights under test, the other two being 255 in their first
        // slot, so each expected message names vertex 2.
        b.arrays[2].data = std::string("\0\0\0\0\1\0\0\0\1\0\1\0", 12);
        b.arrays[3].data = std::string("\xff\0\0\0\xff\0\0\0", 8) + std::string(c.weights.begin(), c.weights.end());
        vxIqmReader reader;
        ASSERT_EQ(Load(reader, b.Build(), 2), 1);
        vxMd5ConvertMesh mesh;
        const int result = reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f);
        ASSERT_EQ(result, c.biases.empty() ? 0 : 1);
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
        }
        if (result) {
            const vxMd5ConvertVert& v = mesh.meshes[0].verts[2];
            ASSERT_EQ(v.numWeights, static_cast<int>(c.biases.size()));
            // A vertex's weights lie next to each other in the submesh's list, numWeights of them
            // from firstWeight on.
            for (int w = 0; w < v.numWeights; w++) {
                EXPECT_FLOAT_EQ(mesh.meshes[0].weights[v.firstWeight + w].bias, c.biases[w]) << w;
            }
        }
    }
}

TEST_F(Iqm, MeshJointsRootsAndWinding) {
    // A second root: warned, under joint 0, turned and moved as a root.
    vxIqmFileBuilder b = SmallSkinnedIqm();
    b.joints[1].parent = -1;
    // Begins at file vertex 2 to show the renumbering: md5 vertices are numbered in the order in
    // which the triangle corners first meet them, so file vertices 2, 0, 1 become 0, 1, 2.
    b.triangles[0] = {2, 0, 1};
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, b.Build(), 2), 1);
    const vxVec3 offset(0, 0, 5);
    const vxMat3 rotation = vxAngles(0, 90, 0).ToMat3();
    vxMd5ConvertMesh mesh;
    ASSERT_EQ(reader.ToMd5Mesh(mesh, 0, &offset, &rotation, -1.0f), 1);
    EXPECT_TRUE(WarningContains("Has more root bone: 1"));
    EXPECT_EQ(mesh.joints[1].parent, 0);
    // Its own root treatment, then composed with joint 0, itself turned and moved.
    ExpectVecNear(mesh.joints[1].position, vxVec3(1, 0, 0) * rotation * rotation + offset * rotation + offset, 1e-5f,
                  "second root");
    // The first corner is md5 vertex 0, the winding stays.
    EXPECT_EQ(mesh.meshes[0].tris[0].indexes[0], 0);
    EXPECT_EQ(mesh.meshes[0].tris[0].indexes[1], 1);
    EXPECT_EQ(mesh.meshes[0].tris[0].indexes[2], 2);
    // The texture coordinate of file vertex 2, which proves that the vertex data moved along with
    // the new number.
    EXPECT_EQ(mesh.meshes[0].verts[0].texCoord, vxVec2(0, 1));
    EXPECT_STREQ(mesh.commandLine.c_str(), "Convert from iqm file: offset=(0 0 5), rotation=(0 90 0)");
    // addOrigin: roots under the origin joint, every weight's joint one on.
    testCommon.Reset();
    vxMd5ConvertMesh withOrigin;
    ASSERT_EQ(reader.ToMd5Mesh(withOrigin, MD5_CONVERT_ADD_ORIGIN, nullptr, nullptr, -1.0f), 1);
    // Two joints in the file and the origin. Both roots now hang from the origin as equals, so the
    // warning about a second root is not given here.
    ASSERT_EQ(withOrigin.joints.Num(), 3);
    EXPECT_EQ(withOrigin.joints[1].parent, 0);
    EXPECT_EQ(withOrigin.joints[2].parent, 0);
    EXPECT_EQ(withOrigin.meshes[0].weights[0].joint, 1);
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
}

// Each case reads joint 1 in the last frame, where a channel is offset + value x scale if its mask
// bit is set and the offset alone if not. The values of a frame are taken by one cursor that runs
// through the poses in order, so a channel skipped without moving the cursor would shift
// everything after it.
TEST_F(Iqm, AnimationChannelsAndCursor) {
    // Three joints' poses; frame values laid out per frame. Version 2 animates w as channel 6.
    struct animCase_t {
        const char* what;
        uint32_t version;
        uint32_t masks[2];
        uint32_t channels;
        std::vector<uint16_t> frames;
        uint32_t firstFrame, numFrames;
        float framerate;
        int frameRate;
        // Joint 1's translation x and rotation x in the last frame.
        float tx, rx;
    } cases[] = {
        {"mask 0 takes the offsets", 2, {0, 0}, 0, {}, 0, 2, 29.9f, 29, 1.0f, 0.0f},
        {"rate below 1", 2, {0, 0}, 0, {}, 0, 2, 0.5f, 0, 1.0f, 0.0f},
        {"the next pose's values follow", 2, {0x1, 0x1}, 2, {1, 3, 5, 7}, 0, 2, 24.0f, 24, 1.0f + 7 * 0.5f, 0.0f},
        {"first frame 10", 2, {0, 0x1}, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 4, 6, 8, 10}, 10, 5, 24.0f, 24, 6.0f, 0},
        {"scale channels skipped, version 2", 2, {0x380, 0x1}, 4, {9, 9, 9, 4, 9, 9, 9, 6}, 0, 2, 24, 24, 4.0f, 0},
        {"scale channels skipped, version 1", 1, {0x1C0, 0x1}, 4, {9, 9, 9, 4, 9, 9, 9, 6}, 0, 2, 24, 24, 4.0f, 0},
        {"rotation w animated, normalised", 2, {0, 0x48}, 2, {0, 0, 1, 2}, 0, 2, 24, 24, 1.0f, -0.51449576f},
        {"version 1 rotation x, w rebuilt", 1, {0, 0x8}, 1, {0, 1}, 0, 2, 24, 24, 1.0f, -0.6f},
    };
    // With the frames {1, 3, 5, 7} and two values a frame, the last frame is 5 and 7; pose 0 takes
    // the 5 and joint 1 gets 1 + 7 x 0.5 = 4.5. In the scale cases three 9s are passed over before
    // the 6, giving 1 + 6 x 0.5 = 4. The scale bits are 7 to 9 in version 2 (0x380) and 6 to 8 in
    // version 1 (0x1C0), as version 1 has no w channel.
    for (const animCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxIqmFileBuilder b = SmallSkinnedIqm(c.version);
        b.poses[0].mask = c.masks[0];
        b.poses[1].mask = c.masks[1];
        b.poses[1].scale[0] = 0.5f;
        b.poses[1].scale[3] = 0.6f;
        b.poses[1].scale[6] = 0.5f;
        if (c.version == 2 && (c.masks[1] & 0x40)) {
            // Leaves w to the frame value alone: 2 x 0.5 = 1. With x = 1 x 0.6 the rotation has
            // length sqrt(1.36), so normalising gives x = 0.6 / 1.16619 = 0.5145, negated in the
            // result.
            b.poses[1].offset[6] = 0.0f;
        }
        b.numFrameChannels = c.channels;
        b.frames = c.frames;
        // The file holds just the frames up to the animation's end. For first frame 10 that is 15
        // frames of one value, and the last value, 10, gives 1 + 10 x 0.5 = 6; reading from the
        // start of the file would give another number.
        b.numFrames = c.firstFrame + c.numFrames;
        // Mode 4 refuses a file without bounds, so the list follows the number of frames. The
        // contents do not matter, because the converter computes bounds from the posed mesh.
        b.bounds.assign(b.numFrames, vxIqmFileBuilder::bounds_t{});
        b.anims[0] = {b.anims[0].name, c.firstFrame, c.numFrames, c.framerate, 0};
        vxIqmReader reader;
        ASSERT_EQ(Load(reader, b.Build(), 4), 1) << AllWarnings();
        vxMd5ConvertMesh mesh;
        ASSERT_EQ(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f), 1);
        vxMd5ConvertAnim anim;
        ASSERT_EQ(reader.ToMd5Anim(anim, mesh, 0, 0, nullptr, nullptr, -1.0f), 1) << AllWarnings();
        // The rate is cut to a whole number: 29.9 gives 29 and 0.5 gives 0.
        EXPECT_EQ(anim.frameRate, c.frameRate);
        ASSERT_EQ(anim.frames.Num(), static_cast<int>(c.numFrames));
        // Frame indexes count from 0 within the animation: file frame 14 of the case starting at
        // 10 has index 4.
        EXPECT_EQ(anim.frames[anim.frames.Num() - 1].index, static_cast<int>(c.numFrames) - 1);
        // Six components for each of the two joints, whatever the masks say: a channel that never
        // changes in the file is still written for every frame.
        EXPECT_EQ(anim.numAnimatedComponents, 12);
        const vxMd5ConvertJointPose& pose = anim.frames[anim.frames.Num() - 1].joints[1];
        EXPECT_NEAR(pose.position.x, c.tx, 1e-5f);
        // Conjugated: the engine's x is the file's negated.
        EXPECT_NEAR(pose.orientation.x, c.rx, 1e-5f);
        EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
    }
    // addOrigin: every joint animates all six, the origin joint stays put.
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, SmallSkinnedIqm().Build(), 4), 1);
    vxMd5ConvertMesh mesh;
    ASSERT_EQ(reader.ToMd5Mesh(mesh, MD5_CONVERT_ADD_ORIGIN, nullptr, nullptr, -1.0f), 1);
    vxMd5ConvertAnim anim;
    // The name in the file is "run", so animations are looked up without regard to case.
    ASSERT_EQ(reader.ToMd5AnimByName(anim, mesh, "RUN", MD5_CONVERT_ADD_ORIGIN, nullptr, nullptr, -1.0f), 1);
    EXPECT_EQ(anim.numAnimatedComponents, 18);
    for (int j = 0; j < 3; j++) {
        // Six bits, one for each translation and rotation component; three joints with six each
        // make the 18 above.
        EXPECT_EQ(anim.hierarchy[j].flags, 63);
    }
    ExpectPoseNear(anim.frames[1].joints[0], semaphore::Pose(vxVec3(0, 0, 0), vxQuat(0, 0, 0, 1)), 0.0f, "origin");
    ExpectVecNear(anim.frames[1].joints[2].position, vxVec3(2, 0, 0), 1e-6f, "arm in frame 1");
    // Out of range: 0, no message, the record untouched; an unknown name warns.
    testCommon.Reset();
    vxMd5ConvertAnim untouched;
    // The file has one animation, so 1 is the first index past the end. The caller has to report
    // this failure, whereas the lookup by name warns by itself.
    EXPECT_EQ(reader.ToMd5Anim(untouched, mesh, 1, 0, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(reader.ToMd5Anim(untouched, mesh, -1, 0, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(untouched.hierarchy.Num(), 0);
    EXPECT_EQ(reader.ToMd5AnimByName(untouched, mesh, "walk", 0, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(WarningContains("Animation 'walk' not found in iqm"));
}

// A mesh refused at a corner keeps the vertices made before it, their warnings given before
// the refusal's, in the order the corners met them.
TEST_F(Iqm, RefusedMeshWarnsInTheOrderItsVerticesAreMet) {
    vxIqmFileBuilder b = SmallSkinnedIqm();
    b.arrays[3].data[0] = 200;  // vertex 0: one weight, short of 1
    b.arrays[2].data[8] = 2;    // vertex 2: a joint past the two
    // Corners are met in the order 1, 0, 2: vertex 1 is fine, vertex 0 warns but is kept, and
    // vertex 2 stops the conversion. A converter that checked all vertices first, or went by file
    // order, would leave a different vertex list or order.
    b.triangles[0] = {1, 0, 2};
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, b.Build(), 2), 1) << AllWarnings();
    testCommon.Reset();
    vxMd5ConvertMesh mesh;
    EXPECT_EQ(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f), 0);
    const std::vector<std::string> expected = {"Vertex '0' only 1 bone 'root' but weight is not 1 '200'",
                                               "Vertex '2' blend index 2 is not below the 2 joints"};
    // Compares the whole list, so an extra warning or a changed order fails too.
    EXPECT_EQ(testCommon.warnings, expected);
    ASSERT_EQ(mesh.meshes.Num(), 1);
    const vxMd5ConvertSubMesh& sub = mesh.meshes[0];
    ASSERT_EQ(sub.verts.Num(), 2);
    EXPECT_EQ(sub.verts[0].texCoord, vxVec2(1, 0));  // vertex 1, met first
    EXPECT_EQ(sub.verts[1].texCoord, vxVec2(0, 0));
    EXPECT_EQ(sub.weights.Num(), 2);
    // A triangle is counted once its three corners exist; the third was refused, so there is none.
    EXPECT_EQ(sub.tris.Num(), 0);
}

// Bad data is refused with a warning naming it, before anything is read out of bounds.
TEST_F(Iqm, BadDataIsRefused) {
    enum { MESH, ANIM, OBJ };
    // One spoiled file per row. The stage says which conversion has to refuse it: the load itself
    // must succeed in each case, since these faults show only when the tables are used together.
    struct refusal_t {
        const char* what;
        int stage;
        void (*spoil)(vxIqmFileBuilder&);
        const char* warning;
    } cases[] = {
        {"blend index past the joints", MESH, [](vxIqmFileBuilder& b) { b.arrays[2].data[8] = 2; },
         "Vertex '2' blend index 2 is not below the 2 joints"},
        {"triangle vertex past the vertices", MESH, [](vxIqmFileBuilder& b) { b.triangles[0][1] = 3; },
         "Triangle '0' names vertex 3 of 3"},
        {"negative triangle vertex", OBJ, [](vxIqmFileBuilder& b) { b.triangles[0][2] = -1; },
         "Triangle '0' names vertex -1 of 3"},
        {"triangle range past the list", MESH, [](vxIqmFileBuilder& b) { b.meshes[0].numTriangles = 0xFFFFFFFFu; },
         "Mesh '0' triangles"},
        {"triangle range past the list, obj", OBJ, [](vxIqmFileBuilder& b) { b.meshes[0].firstTriangle = 1; },
         "Mesh '0' triangles 1 to 2 pass the 1 triangles"},
        {"skinned without blend arrays", MESH,
         [](vxIqmFileBuilder& b) {
             // Keeps positions and texture coordinates. The animations have to go as well, because
             // the reader refuses animations without weights at load time and the mesh conversion
             // would never be reached.
             b.arrays.resize(2);
             b.anims.clear();
             b.numFrames = 0;
             b.frames.clear();
             b.bounds.clear();
         },
         "Vertex '0' has no blend weights"},
        {"joint parent not earlier", MESH, [](vxIqmFileBuilder& b) { b.joints[0].parent = 1; },
         "Joint '0' has parent 1"},
        {"pose parent not earlier", ANIM, [](vxIqmFileBuilder& b) { b.poses[1].parent = 1; }, "Pose '1' has parent 1"},
        {"fewer poses than joints", ANIM, [](vxIqmFileBuilder& b) { b.poses.pop_back(); },
         "Animation '0' needs 2 poses, the file has 1"},
        {"frames past the file's", ANIM, [](vxIqmFileBuilder& b) { b.anims[0].numFrames = 3; },
         "Animation '0' frames 0 to 3 pass the file's 2 frames"},
        {"fewer values than the masks", ANIM, [](vxIqmFileBuilder& b) { b.poses[0].mask = 0x7; },
         "Animation '0' needs 4 values a frame"},
    };
    // Two of the numbers: mask 0x7 asks for three values and the other pose's mask 0x1 for one,
    // hence "needs 4 values a frame"; first frame 0 with three frames ends at 3 where the file has
    // 2.
    for (const refusal_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        vxIqmFileBuilder b = SmallSkinnedIqm();
        c.spoil(b);
        vxIqmReader reader;
        if (c.stage == OBJ) {
            ASSERT_EQ(Load(reader, b.Build(), 1), 1) << AllWarnings();
            vxObjModel model;
            EXPECT_FALSE(reader.BuildObjSurfaces(model));
        } else {
            // Mode 2 is enough for a mesh, while an animation needs mode 4. The animation rows
            // must also get through the mesh conversion first, as ToMd5Anim takes the converted
            // mesh.
            ASSERT_EQ(Load(reader, b.Build(), c.stage == MESH ? 2 : 4), 1) << AllWarnings();
            vxMd5ConvertMesh mesh;
            const int built = reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f);
            if (c.stage == MESH) {
                EXPECT_EQ(built, 0);
                // What a refused mesh keeps is what was written: no sized but unwritten slot.
                for (int m = 0; m < mesh.meshes.Num(); m++) {
                    const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
                    // Running total of the weights seen so far. Each vertex has to start where the
                    // one before it ended and the list has to end at the total, so neither gaps
                    // nor trailing slots are possible.
                    int weights = 0;
                    for (int v = 0; v < sub.verts.Num(); v++) {
                        EXPECT_EQ(sub.verts[v].firstWeight, weights) << v;
                        weights += sub.verts[v].numWeights;
                    }
                    EXPECT_EQ(sub.weights.Num(), weights);
                    for (int t = 0; t < sub.tris.Num(); t++) {
                        for (int k : sub.tris[t].indexes) {
                            EXPECT_LT(k, sub.verts.Num()) << t;
                        }
                    }
                }
            } else {
                ASSERT_EQ(built, 1);
                vxMd5ConvertAnim anim;
                EXPECT_EQ(reader.ToMd5Anim(anim, mesh, 0, 0, nullptr, nullptr, -1.0f), 0);
            }
        }
        EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
    }
    // num_anims above the records read (no animation offset): refused, not read past the list.
    std::string noRecords = SmallSkinnedIqm().Build();
    // The count in the header still says 1. The load accepts this, so the conversion has to
    // compare the index with the records read and not with the header.
    PatchU32(noRecords, vxIqmFileBuilder::OFS_ANIMS, 0);
    testCommon.Reset();
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, noRecords, 4), 1);
    vxMd5ConvertMesh mesh;
    ASSERT_EQ(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f), 1);
    vxMd5ConvertAnim anim;
    EXPECT_EQ(reader.ToMd5Anim(anim, mesh, 0, 0, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(WarningContains("Animation '0' has no record in the file"));
    // The driver names the failing stage.
    testCommon.Reset();
    vxIqmFileBuilder badMesh = SmallSkinnedIqm();
    badMesh.triangles[0][0] = 9;
    files.files["models/bad.iqm"] = badMesh.Build();
    // A null list of entries asks for the mesh alone. The broken triangle stops it before anything
    // is written, hence the result 0 and the empty saved list.
    EXPECT_EQ(ConvertIqmToMd5("models/bad.iqm", 1, nullptr, 0, nullptr, nullptr, nullptr, -1.0f), 0);
    EXPECT_TRUE(WarningContains("Convert md5mesh fail: models/bad.iqm"));
    EXPECT_TRUE(files.saved.empty());
}

// The driver returns the number of files written, the mesh included, and a failing entry does not
// undo the rest: with "007" the mesh is written and counted although animation 7 does not exist.
TEST_F(Iqm, DriverEntries) {
    vxIqmFileBuilder b = SmallSkinnedIqm();
    // A second animation whose name is not safe for a file name (its dots stay in the name), a
    // third named only dots.
    b.anims.push_back({b.Name("../up/x y"), 0, 1, 24.0f, 0});
    b.anims.push_back({b.Name(".."), 1, 1, 24.0f, 0});
    files.files["models/src/s.iqm"] = b.Build();
    auto list = [](std::initializer_list<const char*> entries) {
        vxList<vxStr> l;
        for (const char* e : entries) {
            l.Append(e);
        }
        return l;
    };
    // An entry made of digits is an index, and its file is named after the animation in the file.
    // Other entries are names, possibly with folder and extension: "anims/RUN.iqm" finds "run" but
    // writes anims/RUN.md5anim, keeping its own folder and spelling. A save folder replaces the
    // entry's folder. An empty list, unlike a null one, means every animation.
    const struct {
        const char* what;
        vxList<vxStr> entries;
        const char* saveFolder;
        int result;
        std::vector<std::string> written;
        const char* warning;
    } cases[] = {
        {"every animation",
         list({}),
         nullptr,
         4,
         {"models/src/s.md5mesh", "models/src/run.md5anim", "models/src/.._up_x_y.md5anim", "models/src/anim2.md5anim"},
         nullptr},
        {"number and name",
         list({"0", "anims/RUN.iqm"}),
         nullptr,
         3,
         {"models/src/s.md5mesh", "models/src/run.md5anim", "anims/RUN.md5anim"},
         nullptr},
        {"named under a save folder", list({"anims/Run.iqm"}), "out", 2, {"out/s.md5mesh", "out/Run.md5anim"}, nullptr},
        {"007 is 7", list({"007"}), nullptr, 1, {"models/src/s.md5mesh"}, "Invalid animation index '7'"},
        {"the empty entry is number 0",
         list({""}),
         nullptr,
         2,
         {"models/src/s.md5mesh", "models/src/run.md5anim"},
         nullptr},
        {"-1 is a name", list({"-1"}), nullptr, 1, {"models/src/s.md5mesh"}, "Animation '-1' not found in iqm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        // Has to be emptied by hand, because otherwise files from earlier cases would be taken for
        // output of this one.
        files.saved.clear();
        EXPECT_EQ(ConvertIqmToMd5("models/src/s.iqm", 1, &c.entries, 0, nullptr, nullptr, c.saveFolder, -1.0f),
                  c.result)
            << AllWarnings();
        std::vector<std::string> written;
        for (const auto& f : files.saved) {
            written.push_back(f.first);
        }
        std::vector<std::string> want = c.written;
        // The saved files come out ordered by path, while the table lists them in the order that
        // reads best.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(written, want);
        if (c.warning) {
            EXPECT_TRUE(WarningContains(c.warning)) << AllWarnings();
        }
    }
    // The written mesh's command line ends with the source; the animation's with its name.
    ASSERT_TRUE(files.saved.count("models/src/s.md5mesh"));
    // Uses what the last table case wrote, so that case must keep writing its mesh beside the
    // source. The two spaces are right: the plain text ends in one and " - " brings the other.
    EXPECT_NE(files.saved["models/src/s.md5mesh"].find("commandline \"Convert from iqm file:  - models/src/s.iqm\""),
              std::string::npos);
    // Without the mesh switch: converted in memory, announced, not counted.
    testCommon.Reset();
    files.saved.clear();
    // Both entries pick the same animation but give two files: the numbered one goes beside the
    // source, the named one to the path it spells. Hence two saved files with no mesh among them.
    const vxList<vxStr> two = list({"0", "run"});
    EXPECT_EQ(ConvertIqmToMd5("models/src/s.iqm", 0, &two, 0, nullptr, nullptr, nullptr, -1.0f), 2);
    EXPECT_EQ(files.saved.size(), 2u);
    EXPECT_NE(testCommon.printed.find("Convert md5mesh successful: models/src/s.iqm\n"), std::string::npos);
    // A file whose animations have no bounds loads for the mesh only.
    vxIqmFileBuilder noBounds = SmallSkinnedIqm();
    noBounds.bounds.clear();
    files.files["models/nb.iqm"] = noBounds.Build();
    testCommon.Reset();
    // Asking for animations needs the bounds, so the load fails and not even the mesh is written.
    // With the null list below the same file converts, as no animation data is needed.
    EXPECT_EQ(ConvertIqmToMd5("models/nb.iqm", 1, &two, 0, nullptr, nullptr, "out", -1.0f), 0);
    EXPECT_TRUE(WarningContains("Parse iqm fail: models/nb.iqm"));
    EXPECT_EQ(ConvertIqmToMd5("models/nb.iqm", 1, nullptr, 0, nullptr, nullptr, "out", -1.0f), 1);
}

// Characters such as slashes, colons, backslashes and spaces turn into one underscore each, so
// "C:\x" becomes "C__x" and a name cannot open a folder. A name that is empty or only dots would
// give no usable file name and is replaced by "anim" and the given number, here 3.
TEST(IqmNames, FileNamesFromTheFileAreMadeSafe) {
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"walk_01-b.v2", "walk_01-b.v2"},
        {"../up/x y", ".._up_x_y"},
        {"C:\\x", "C__x"},
        {"", "anim3"},
        {"...", "anim3"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(SafeAnimationFileName(c.name, 3).c_str(), c.safe) << c.name;
    }
}

TEST_F(Iqm, EntityDefSucceedsWhenEveryFileIsWritten) {
    files.files["models/src/s.iqm"] = SmallSkinnedIqm().Build();
    vxMd5ConvertSettings settings;
    settings.mesh = "models/src/s.iqm";
    settings.savePath = "out";
    // No "anim " keys: every animation, and success for 1 + that many files.
    EXPECT_EQ(ConvertIqmEntityDef(settings), 1) << AllWarnings();
    EXPECT_EQ(files.saved.count("out/run.md5anim"), 1u);
    // The file has no "walk". The mesh is still written, but one file out of the two expected is
    // not success, so the result is 0. The name in the warning is empty because the settings were
    // given none.
    settings.animations.Append("walk");
    testCommon.Reset();
    EXPECT_EQ(ConvertIqmEntityDef(settings), 0);
    EXPECT_TRUE(WarningContains("Convert iqm to md5mesh/md5anim fail in entityDef ''"));
}

TEST_F(Iqm, ObjExport) {
    vxIqmFileBuilder b = SmallSkinnedIqm();
    b.triangles.push_back({2, 1, 0});
    b.meshes[0].numTriangles = 2;
    // A mesh without vertices or triangles. It still gets its own object with a material, so
    // objects keep the order and number of the file's meshes.
    b.meshes.push_back({0, b.meshes[0].material, 0, 0, 0, 0});
    files.files["models/crate.iqm"] = b.Build();
    vxIqmReader reader;
    // Loaded directly and not through the fixture's helper, because the command further down has
    // to read the same file under this path.
    ASSERT_EQ(reader.Load("models/crate.iqm", 1), 1);
    vxObjModel model;
    ASSERT_TRUE(reader.BuildObjSurfaces(model));
    ASSERT_EQ(model.objects.Num(), 2);
    const vxObjObject& first = *model.objects[0];
    EXPECT_STREQ(first.material.c_str(), "skin");
    EXPECT_STREQ(model.objects[1]->material.c_str(), "skin");
    EXPECT_EQ(model.objects[1]->vertexes.Num(), 0);
    ASSERT_EQ(first.vertexes.Num(), 6);
    ASSERT_EQ(first.normals.Num(), 6);
    // Every corner gets a vertex of its own, so two triangles make six vertices. They stay in file
    // order while the indexes swap the second and third corner of each triangle, which reverses
    // the winding: 0, 1, 2 is written as 0, 2, 1.
    const int want[6] = {0, 2, 1, 3, 5, 4};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(first.indexes[i], want[i]);
    }
    // The first corner of the second triangle, {2, 1, 0}, and so the position of file vertex 2.
    EXPECT_EQ(first.vertexes[3], vxVec3(0, 1, 0));
    // There is still one normal per vertex, all zero, so vertexes and normals keep the same
    // length.
    EXPECT_EQ(first.normals[0], vxVec3(0, 0, 0));  // no normal array

    // The command writes beside the source, below the save folder.
    vxCmdArgs args;
    args.TokenizeString("iqmToObj models/crate.iqm", false);
    IqmToObj_f(args);
    ASSERT_EQ(files.saved.count("models/crate.obj"), 1u) << AllWarnings();
    EXPECT_NE(files.saved["models/crate.obj"].find("usemtl skin"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("Convert obj successful: models/crate.iqm -> models/crate.obj"),
              std::string::npos);
    // Without an argument: a warning naming the command, and no read of an empty name.
    testCommon.Reset();
    vxCmdArgs none;
    none.TokenizeString("iqmToObj", false);
    IqmToObj_f(none);
    // Exactly one warning: an attempt to load the empty name would have added another.
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"iqmToObj: empty file name"});
}

class IqmStaticImport : public vxModelTest {};

// The same file taken through the renderer's model loading and not the md5 conversion. A static
// model has no joints to pose, so the vertices must be where the file has them.
TEST_F(IqmStaticImport, SemaphoreStandsInItsBindPose) {
    files.Put("models/sources/semaphore.iqm", semaphore::Iqm(2), 42);
    vxRenderModelStatic model;
    model.InitFromFile("models/sources/semaphore.iqm");
    ASSERT_FALSE(model.IsDefaultModel());
    ASSERT_EQ(model.NumSurfaces(), 2);
    int triangles = 0;
    vxBounds bounds;
    // The box has to start out empty, so that it encloses nothing but the vertices added below.
    bounds.Clear();
    for (int s = 0; s < model.NumSurfaces(); s++) {
        const triSurf_t* tri = model.Surface(s)->geometry;
        triangles += tri->numIndexes / 3;
        for (int v = 0; v < tri->numVerts; v++) {
            bounds.AddPoint(tri->verts[v].position);
        }
    }
    EXPECT_EQ(triangles, 36);
    ExpectVecNear(bounds[0], vxVec3(-2, -2, 0), 1e-5f, "mins");
    ExpectVecNear(bounds[1], vxVec3(40, 2, 56), 1e-5f, "maxs");

    // A file whose triangle leaves the vertices gives the default cube.
    vxIqmFileBuilder bad = SmallSkinnedIqm();
    // Index 7 in a file of three vertices. InitFromFile is called without a result to test, so the
    // refusal is seen through IsDefaultModel.
    bad.triangles[0][0] = 7;
    files.Put("models/bad.iqm", bad.Build(), 1);
    vxRenderModelStatic refused;
    refused.InitFromFile("models/bad.iqm");
    EXPECT_TRUE(refused.IsDefaultModel());
}

TEST_F(Iqm, ListingOnTheTerminal) {
    vxIqmReader reader;
    // Mode 2 leaves out bounds and animations, which is why the listing is expected to show 0 of
    // each although the file has them. The assertion also stands before the capture starts, since
    // leaving the test in between would keep the output captured.
    ASSERT_EQ(Load(reader, SmallSkinnedIqm().Build(), 2), 1);
    testing::internal::CaptureStdout();
    reader.Print();
    const std::string listing = testing::internal::GetCapturedStdout();
    const std::string separator = "\n------------------------------------------------------\n";
    // The header line, then the loaded parts in bit order.
    EXPECT_EQ(listing.rfind("IQM Header: magic=INTERQUAKEMODEL, version=2, filesize=", 0), 0u);
    // Offsets count the closing zero of each name: "root" takes 5 bytes, so "arm" is at 5, "skin"
    // at 9 and "run" at 14.
    const std::string parts =
        "IQM_POSITION\nIQM_TEXCOORD\nIQM_BLENDINDEXES\nIQM_BLENDWEIGHTS\nIQM_TRIANGLE\nIQM_MESH\nIQM_JOINT\nIQM_TEXT\n"
        "text num: 4\n0: root, offset=0   \n1: arm, offset=5   \n2: skin, offset=9   \n3: run, offset=14   \n" +
        separator + "vertex num: 3\n" + separator + "texcoord num: 3\n" + separator;
    // Joined to the last header field, so that nothing can stand between the header line and the
    // list of parts.
    EXPECT_NE(listing.find(", ofs_extensions=0\n" + parts), std::string::npos) << listing;
    EXPECT_NE(listing.find("mesh num: 1\n0: name=0, material=9, vertex=(0, 3), triangle=(0, 1)   \n" + separator +
                           "bounds num: 0\n" + separator + "joint num: 2\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("1: name=5, parent=0, translation=(1.000000, 0.000000, 0.000000), rotation=(0.000000, "
                           "0.000000, 0.000000, 1.000000), scale=(1.000000, 1.000000, 1.000000)   \n" +
                           separator + "animation num: 0\n" + separator),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.substr(listing.size() - separator.size()), separator);
}

TEST_F(Iqm, EveryAnimationAtOnce) {
    // Three animations, the second past the file's frames.
    vxIqmFileBuilder b = SmallSkinnedIqm();
    // Frames 1 to 6 in a file of two frames. It stands between two good animations to show that a
    // failure does not stop the ones after it.
    b.anims.push_back({b.Name("bad"), 1, 5, 24.0f, 0});
    b.anims.push_back({b.Name("third"), 1, 1, 24.0f, 0});
    vxIqmReader reader;
    ASSERT_EQ(Load(reader, b.Build(), 4), 1);
    vxMd5ConvertMesh mesh;
    ASSERT_EQ(reader.ToMd5Mesh(mesh, 0, nullptr, nullptr, -1.0f), 1);
    vxList<vxMd5ConvertAnim> anims;
    // Two slots are in use beforehand, to show that results are added at the end and existing
    // entries keep their places.
    anims.SetNum(2);
    EXPECT_EQ(ConvertAllIqmAnims(reader, anims, mesh, 0, nullptr, nullptr, -1.0f), 2);
    // Two old slots and two converted animations. The failed one leaves no gap, so "third" is at
    // 3, right behind "run", and an index in this list is not the animation's number in the file.
    ASSERT_EQ(anims.Num(), 4);
    EXPECT_EQ(anims[2].frames.Num(), 2);
    EXPECT_EQ(anims[3].frames.Num(), 1);
    EXPECT_TRUE(WarningContains("Animation 'bad' convert fail"));
    // A file without animations leaves the list alone.
    vxIqmReader still;
    // The same bytes in mode 2, where the animation records are not read; the reader then counts
    // as having none.
    ASSERT_EQ(Load(still, b.Build(), 2), 1);
    EXPECT_EQ(ConvertAllIqmAnims(still, anims, mesh, 0, nullptr, nullptr, -1.0f), 0);
    EXPECT_EQ(anims.Num(), 4);
}
