// The shared conversion steps: the settings' transform as a property over seeded skeletons,
// the edge cases of skeleton shaping, bounds, biases and normals, and the animation layout
// against the semaphore's analytic poses.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertSteps.h"

namespace {

// Object-space positions of every vertex of every sub-mesh.
std::vector<vxVec3> Skinned(const vxMd5ConvertMesh& mesh) {
    // The frames are built from the joints as they are at the moment of the call, so a caller that
    // changes the mesh has to call this function again; points taken earlier are plain copies and
    // stay as they were. Points come out sub-mesh by sub-mesh in vertex order, which lets two
    // calls on one mesh be compared index by index.
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    std::vector<vxVec3> out;
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        for (int v = 0; v < mesh.meshes[m].verts.Num(); v++) {
            out.push_back(SkinConvertVertex(mesh.meshes[m], mesh.meshes[m].verts[v], frames));
        }
    }
    return out;
}

// The three draws are function arguments, and C++ leaves their order open, so one seed can give
// different angles under different compilers. Nothing may therefore rest on a particular
// orientation from here, only on properties that hold for any.
vxQuat RandomOrientation(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    return vxAngles(angle(rng), angle(rng), angle(rng)).ToQuat();
}

// A random skeleton, parents first, and one sub-mesh of vertices on one to three weights.
void SeededMesh(std::mt19937& rng, vxMd5ConvertMesh& mesh) {
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    // The lower end is above zero, so the biases drawn below have a sum above zero and
    // NormalizeWeightBiases scales them; its case for an all-zero sum is left to
    // BiasNormalisation.
    std::uniform_real_distribution<float> unit(0.05f, 1.0f);
    const int numJoints = 1 + static_cast<int>(rng() % 8);
    for (int j = 0; j < numJoints; j++) {
        vxMd5ConvertJoint joint;
        joint.name = ("j" + std::to_string(j)).c_str();
        // The remainder by j lies in 0 to j - 1, which puts a parent before its child: joint 3 can
        // get parent 0, 1 or 2. Joint 0 has to be split off, as a remainder by zero is undefined.
        joint.parent = j == 0 ? -1 : static_cast<int>(rng() % j);
        joint.position.Set(coord(rng), coord(rng), coord(rng));
        joint.orientation = RandomOrientation(rng);
        mesh.joints.Append(joint);
    }
    vxMd5ConvertSubMesh sub;
    for (int v = 0; v < 20; v++) {
        vxMd5ConvertVert vert;
        // Read before this vertex appends anything, so its weights are the run from firstWeight to
        // firstWeight + numWeights - 1. A vertex with three weights after one with two gets
        // firstWeight 2 and covers 2, 3 and 4.
        vert.firstWeight = sub.weights.Num();
        vert.numWeights = 1 + static_cast<int>(rng() % 3);
        float biases[3];
        for (int w = 0; w < vert.numWeights; w++) {
            biases[w] = unit(rng);
        }
        NormalizeWeightBiases(biases, vert.numWeights);
        for (int w = 0; w < vert.numWeights; w++) {
            vxMd5ConvertWeight weight;
            // Drawn afresh for each weight, so one vertex can hold two weights on the same joint,
            // with different offsets. The transform has to hold for those too.
            weight.joint = static_cast<int>(rng() % numJoints);
            weight.bias = biases[w];
            weight.offset.Set(coord(rng), coord(rng), coord(rng));
            sub.weights.Append(weight);
        }
        sub.verts.Append(vert);
    }
    mesh.meshes.Append(sub);
}

// The orientation is left as the joint's constructor sets it. TransformEdgeCases compares it
// exactly with 0 0 0 1, so these joints have to start at the identity.
vxMd5ConvertJoint Joint(const char* name, int parent, const vxVec3& position) {
    vxMd5ConvertJoint joint;
    joint.name = name;
    joint.parent = parent;
    joint.position = position;
    return joint;
}

}  // namespace

TEST(ConvertSteps, TransformMovesEverySkinnedPointAsTheSettingsSay) {
    std::mt19937 rng(20260);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> coord(-20.0f, 20.0f);
    std::uniform_real_distribution<float> scale(0.25f, 3.0f);
    for (int trial = 0; trial < 200; trial++) {
        SCOPED_TRACE(trial);
        vxMd5ConvertMesh mesh;
        SeededMesh(rng, mesh);
        // Taken before the transform, because TransformConvertMesh changes the mesh in place and
        // the old points could not be had afterwards.
        const std::vector<vxVec3> before = Skinned(mesh);
        std::vector<float> biasesBefore;
        for (int w = 0; w < mesh.meshes[0].weights.Num(); w++) {
            biasesBefore.push_back(mesh.meshes[0].weights[w].bias);
        }
        const vxMat3 rotation = vxAngles(angle(rng), angle(rng), angle(rng)).ToMat3();
        const vxVec3 offset(coord(rng), coord(rng), coord(rng));
        const float s = scale(rng);
        TransformConvertMesh(mesh, vxMd5ConvertTransform(s, &offset, &rotation), false);
        const std::vector<vxVec3> after = Skinned(mesh);
        for (size_t v = 0; v < before.size(); v++) {
            // Row vector times matrix: the point is turned first, then moved, and the scale acts
            // on the offset as well. With no turn, a point 1 0 0, an offset 1 0 0 and scale 2 this
            // gives 4 0 0, not 3 0 0.
            const vxVec3 expected = (before[v] * rotation + offset) * s;
            // The allowance grows with the distance from the origin, as float rounding does: a
            // point 9 units out may be off by 0.001, one at the origin by 0.0001.
            const float eps = 1e-4f * (1.0f + expected.Length());
            ExpectVecNear(after[v], expected, eps, "vertex " + std::to_string(v));
        }
        for (int w = 0; w < mesh.meshes[0].weights.Num(); w++) {
            // Compared exactly: moving a mesh has no reason to touch the biases, and even a
            // renormalisation that changes the last bit would show here.
            EXPECT_EQ(mesh.meshes[0].weights[w].bias, biasesBefore[w]);
        }
    }
}

TEST(ConvertSteps, TransformEdgeCases) {
    struct transformCase_t {
        const char* what;
        float scale;
        bool hasOffset;
        vxVec3 offset;
        bool hasRotation;
        vxAngles angles;
        vxVec3 expected;  // where a root at 1 0 0 ends
        // False demands the orientation be exactly 0 0 0 1 after the transform; true demands that
        // at least one component differ from that.
        bool turned;
    };
    // The root starts at 1 0 0. An offset of 1 and scale 2 give (1 + 1) * 2 = 4; a scale of 0 or
    // below counts as no scale, so the second case stays at 1 + 1 = 2 instead of collapsing to the
    // origin. The yaw of 0.00001 degrees has to be dropped whole, as the exact orientation test
    // below allows no trace of it.
    const transformCase_t cases[] = {
        {"offset before scale", 2.0f, true, vxVec3(1, 0, 0), false, vxAngles(0, 0, 0), vxVec3(4, 0, 0), false},
        {"no scale at zero", 0.0f, true, vxVec3(1, 0, 0), false, vxAngles(0, 0, 0), vxVec3(2, 0, 0), false},
        {"negative zero offset", -1.0f, true, vxVec3(-0.0f, -0.0f, -0.0f), false, vxAngles(0, 0, 0), vxVec3(1, 0, 0),
         false},
        {"near identity", -1.0f, false, vxVec3(0, 0, 0), true, vxAngles(0, 0.00001f, 0), vxVec3(1, 0, 0), false},
        {"yaw 90", -1.0f, false, vxVec3(0, 0, 0), true, vxAngles(0, 90, 0), vxVec3(0, 1, 0), true},
    };
    for (const transformCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        vxMd5ConvertMesh mesh;
        mesh.joints.Append(Joint("root", -1, vxVec3(1, 0, 0)));
        const vxMat3 rotation = c.angles.ToMat3();
        const vxMd5ConvertTransform transform(c.scale, c.hasOffset ? &c.offset : nullptr,
                                              c.hasRotation ? &rotation : nullptr);
        TransformConvertMesh(mesh, transform, false);
        ExpectVecNear(mesh.joints[0].position, c.expected, 1e-5f, "position");
        const vxQuat& q = mesh.joints[0].orientation;
        EXPECT_EQ(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f, !c.turned);
    }
    // An added origin bone stays where it is.
    vxMd5ConvertMesh mesh;
    mesh.joints.Append(Joint("origin", -1, vxVec3(0, 0, 0)));
    mesh.joints.Append(Joint("root", 0, vxVec3(1, 0, 0)));
    const vxVec3 offset(0, 0, 5);
    // The last argument says that joint 0 is an added origin. It keeps its place with a tolerance
    // of zero, while its child goes from 1 0 0 through 1 0 5 to 2 0 10.
    TransformConvertMesh(mesh, vxMd5ConvertTransform(2.0f, &offset, nullptr), true);
    ExpectVecNear(mesh.joints[0].position, vxVec3(0, 0, 0), 0.0f, "origin");
    ExpectVecNear(mesh.joints[1].position, vxVec3(2, 0, 10), 1e-6f, "root");
}

TEST(ConvertSteps, CommandLineListsTheAppliedSettings) {
    const vxVec3 offset(1, 0, -2.5f);
    const vxMat3 rotation = vxAngles(0, 90, 0).ToMat3();
    const vxMat3 identity = mat3Identity;
    struct lineCase_t {
        int flags;
        float scale;
        const vxVec3* offset;
        const vxMat3* rotation;
        const char* expected;
    };
    // A scale is listed when it is above zero, so -1 and 0 leave no text. An offset or rotation is
    // listed when its pointer is set, even for the identity, whose first angle prints as -0; the
    // comparison is of text, so that sign is part of what is expected.
    const lineCase_t cases[] = {
        {0, -1.0f, nullptr, nullptr, "Convert from iqm file: "},
        {1, 2.0f, &offset, &rotation,
         "Convert from iqm file: addOrigin, scale=2, offset=(1 0 -2.5), rotation=(0 90 0)"},
        {2, 0.0f, nullptr, &identity, "Convert from iqm file: renameOrigin, rotation=(-0 0 0)"},
        {0, 0.5f, nullptr, nullptr, "Convert from iqm file: scale=0.5"},
    };
    for (const lineCase_t& c : cases) {
        vxStr line;
        ComposeConvertCommandLine(line, "Convert from iqm file: ", c.flags, c.scale, c.offset, c.rotation);
        EXPECT_STREQ(line.c_str(), c.expected);
    }
}

TEST(ConvertSteps, SkeletonShaping) {
    vxList<vxMd5ConvertJoint> source;
    source.Append(Joint("hips", -1, vxVec3(0, 0, 1)));
    source.Append(Joint("spine", 0, vxVec3(0, 0, 2)));
    source.Append(Joint("prop", -1, vxVec3(5, 0, 0)));
    struct shapeCase_t {
        int flags;
        // An index into the shaped skeleton, not the source. With an origin added, adopter 1 is
        // hips; with the first joint renamed, it is spine.
        int adopter;
        std::vector<std::string> names;
        std::vector<int> parents;
        // How far source joint indexes move in the result: 1 when an origin is put in front,
        // otherwise 0. Weights that name source joints need this added.
        int shift;
    };
    const shapeCase_t cases[] = {
        {0, 0, {"hips", "spine", "prop"}, {-1, 0, 0}, 0},
        {2, 1, {"origin", "spine", "prop"}, {-1, 0, 1}, 0},
        {1, 1, {"origin", "hips", "spine", "prop"}, {-1, 0, 1, 1}, 1},
        {0, 5, {"hips", "spine", "prop"}, {-1, 0, 0}, 0},  // an adopter after the joint: the first root
    };
    for (const shapeCase_t& c : cases) {
        SCOPED_TRACE(c.flags);
        // Cleared in each pass, because the check at the end wants exactly one warning and would
        // fail on one kept from the case before.
        testCommon.Reset();
        vxList<vxMd5ConvertJoint> joints;
        EXPECT_EQ(ShapeConvertSkeleton(source, c.flags, c.adopter, joints), c.shift);
        ASSERT_EQ(joints.Num(), static_cast<int>(c.names.size()));
        for (int j = 0; j < joints.Num(); j++) {
            EXPECT_STREQ(joints[j].name.c_str(), c.names[j].c_str());
            EXPECT_EQ(joints[j].parent, c.parents[j]);
        }
        EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Has more root bone: 2"});
    }
}

TEST(ConvertSteps, BiasNormalisation) {
    struct biasCase_t {
        std::vector<float> in;
        std::vector<float> out;
    };
    // The last bias takes what the others leave: 0.5 and 0.25 sum to 0.75, the first becomes 2/3
    // and the second 1 - 2/3. An all-zero input cannot be divided by its sum and gets equal
    // shares. The empty case passes a count of 0, where data() may be null.
    const biasCase_t cases[] = {
        {{0.5f, 0.25f}, {2.0f / 3.0f, 1.0f - 2.0f / 3.0f}},
        {{0.3f}, {1.0f}},
        {{0.25f, 0.75f}, {0.25f, 0.75f}},
        {{0.0f, 0.0f}, {0.5f, 0.5f}},
        {{}, {}},
    };
    for (const biasCase_t& c : cases) {
        std::vector<float> biases = c.in;
        NormalizeWeightBiases(biases.data(), static_cast<int>(biases.size()));
        ASSERT_EQ(biases.size(), c.out.size());
        float sum = 0.0f;
        for (size_t i = 0; i < biases.size(); i++) {
            EXPECT_FLOAT_EQ(biases[i], c.out[i]);
            sum += biases[i];
        }
        if (!biases.empty()) {
            // Exact, not near: taking the last bias as the remainder is what makes the sum come
            // out as 1 and not a bit beside it.
            EXPECT_EQ(sum, 1.0f);
        }
    }
}

TEST(ConvertSteps, BoundsAndDrawVertices) {
    vxMd5ConvertMesh empty;
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(empty.joints, frames);
    EXPECT_EQ(frames.Num(), 0);
    // Without vertices the bounds stay inside out, mins at 1e30 and maxs at -1e30, so that the
    // first point added to them would replace both.
    const vxBounds none = ComputeMeshBounds(empty, frames);
    EXPECT_EQ(none[0].x, 1e30f);
    EXPECT_EQ(none[1].z, -1e30f);

    // Two triangles on one joint; vertex 4 is on no triangle and has no weights.
    vxMd5ConvertMesh mesh;
    mesh.joints.Append(Joint("root", -1, vxVec3(0, 0, 0)));
    vxMd5ConvertSubMesh sub;
    const vxVec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int v = 0; v < 5; v++) {
        vxMd5ConvertVert vert;
        vert.texCoord.Set(0.25f * v, 1.0f);
        // Vertex 4 has a count of 0, so its firstWeight of 0 is never followed. It skins to the
        // origin, which lies in the box of the other four and leaves the bounds checked at the end
        // unchanged.
        vert.firstWeight = v < 4 ? v : 0;
        vert.numWeights = v < 4 ? 1 : 0;
        sub.verts.Append(vert);
        if (v < 4) {
            semaphore::AddWeight(sub, 0, 1.0f, points[v]);
        }
    }
    vxMd5ConvertTri flat, upright;
    flat.indexes[0] = 0, flat.indexes[1] = 1, flat.indexes[2] = 2;
    upright.indexes[0] = 0, upright.indexes[1] = 3, upright.indexes[2] = 1;
    sub.tris.Append(flat);
    sub.tris.Append(upright);
    mesh.meshes.Append(sub);
    BuildJointFrames(mesh.joints, frames);
    vxList<vxDrawVert> verts;
    BuildSubMeshDrawVerts(mesh, 0, frames, verts);
    ASSERT_EQ(verts.Num(), 5);
    // (c - a) x (b - a) through the one-step estimate: not exactly unit length.
    const float unit = 0.998307f;
    ExpectVecNear(verts[2].normal, vxVec3(0, 0, -unit), 1e-6f, "one face");
    ExpectVecNear(verts[0].normal, vxVec3(0, -unit, -unit), 1e-6f, "two faces summed");
    ExpectVecNear(verts[4].normal, vxVec3(0, 0, 0), 0.0f, "on no face");
    ExpectVecNear(verts[4].position, vxVec3(0, 0, 0), 0.0f, "no weights");
    EXPECT_EQ(verts[3].texCoord.x, 0.75f);
    const vxBounds b = ComputeMeshBounds(mesh, frames);
    ExpectVecNear(b[0], vxVec3(0, 0, 0), 0.0f, "mins");
    ExpectVecNear(b[1], vxVec3(1, 1, 1), 0.0f, "maxs");
}

TEST(ConvertSteps, AnimationLayoutMatchesTheSemaphoreWave) {
    vxMd5ConvertMesh mesh;
    semaphore::Mesh(mesh);
    vxMd5ConvertAnim anim;
    // The layout comes first: it sets up the animation's joints from the mesh, and the frames
    // added below are written against it.
    BuildConvertAnimLayout(mesh, anim);
    anim.frameRate = semaphore::FRAME_RATE;
    for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
        // The posed skeleton in object space, as a builder hands it over.
        const vxMat3 arm = semaphore::AboutY(semaphore::ArmDegrees(f)).ToMat3();
        // With row vectors the left factor acts first, so the flag turns about its own axis and is
        // then carried by the arm. Swapped, the flag would turn about an axis that does not follow
        // the arm.
        const vxMat3 flag = semaphore::AboutZ(semaphore::FlagDegrees(f)).ToMat3() * arm;
        vxList<vxMd5ConvertJoint> posed = mesh.joints;
        posed[1].orientation = arm.ToQuat();
        // The flag's origin is turned about the arm's origin, not about the world's, so the
        // distance between the two joints stays the same in every frame.
        posed[2].position = semaphore::ARM_ORIGIN + (semaphore::FLAG_ORIGIN - semaphore::ARM_ORIGIN) * arm;
        posed[2].orientation = flag.ToQuat();
        AddConvertAnimFrame(mesh, posed, anim);
    }
    vxMd5ConvertAnim reference;
    semaphore::Wave(reference);
    ExpectAnimNear(anim, reference, 1e-4f);

    // Bounds recomputed from the poses alone agree with the analytic ones.
    ComputeAllFrameBounds(reference, mesh);
    for (int f = 0; f < semaphore::NUM_FRAMES; f++) {
        const vxBounds analytic = semaphore::BoundsOf(semaphore::Positions(f));
        ExpectVecNear(reference.bounds[f][0], analytic[0], 1e-4f, "mins");
        ExpectVecNear(reference.bounds[f][1], analytic[1], 1e-4f, "maxs");
    }
}
