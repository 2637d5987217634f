// The self-test of the joint operations: blending, the conversions between quaternion and
// matrix joints, the concatenation along a chain of parents and its inverse, and skinning.
#include <cstring>
#include <memory>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/math/Angles.h"
#include "core/math/JointTransform.h"
#include "core/math/Matrix.h"
#include "core/simd/Simd_Test.h"

using namespace vxSIMD;

namespace {

// Checks and times one joint operation per test by running it on two processors, testReference and
// testUnderTest, over the same random input. Each test fills a heap-allocated record from its own
// generator seeded with TEST_SEED, so its data does not depend on which tests ran before. The
// reference runs first, because its best time is also an argument of the line printed for the
// processor under test. Operations that work in place get their input copied back at the start of
// each run. Both processor pointers must be set before a test is called.
const int N = TEST_COUNT;

// Draws are taken in the order written, never as unordered constructor arguments.
vxAngles DrawAngles(vxSIMDTestRandom& random) {
    const float pitch = random.Angle();
    const float yaw = random.Angle();
    const float roll = random.Angle();
    return vxAngles(pitch, yaw, roll);
}

vxVec3 DrawTestVec3(vxSIMDTestRandom& random) {
    const float x = random.TestFloat();
    const float y = random.TestFloat();
    const float z = random.TestFloat();
    return vxVec3(x, y, z);
}

vxVec3 DrawSmallVec3(vxSIMDTestRandom& random) {
    const float x = random.Small();
    const float y = random.Small();
    const float z = random.Small();
    return vxVec3(x, y, z);
}

// The rotation of the angles, transposed into the joint's 3 x 3 block, and the translation.
vxJointMat MakeJointMat(const vxAngles& angles, const vxVec3& translation) {
    vxJointMat joint;
    joint.SetRotation(angles.ToMat3());
    joint.SetTranslation(translation);
    return joint;
}

// Compares the half-open range from first up to but not including end, twelve floats per joint,
// and stops at the first joint that differs. An empty range counts as agreement.
bool AgreeJointMats(const vxJointMat* a, const vxJointMat* b, int first, int end, float tolerance) {
    for (int i = first; i < end; i++) {
        if (!AgreeArrays(a[i].ToFloatPtr(), b[i].ToFloatPtr(), 12, tolerance)) {
            return false;
        }
    }
    return true;
}

// BlendJoints overwrites its first argument, so base stays untouched and ref and sut are working
// copies refilled from it.
struct BlendData {
    vxJointQuat base[N];
    vxJointQuat blend[N];
    vxJointQuat ref[N];
    vxJointQuat sut[N];
    int index[N];
};

// Shared by the two conversion tests, each using its own half: quats with refMats and sutMats, or
// mats with refQuats and sutQuats.
struct ConvertData {
    vxJointQuat quats[N];
    vxJointMat mats[N];
    vxJointQuat refQuats[N];
    vxJointQuat sutQuats[N];
    vxJointMat refMats[N];
    vxJointMat sutMats[N];
};

// One more than N, because the operations run on joints 1 to N and joint 0 only serves as the
// parent of joint 1.
const int CHAIN_JOINTS = N + 1;

struct ChainData {
    vxJointMat source[CHAIN_JOINTS];
    vxJointMat ref[CHAIN_JOINTS];
    vxJointMat sut[CHAIN_JOINTS];
    int parents[CHAIN_JOINTS];
};

// The last two arguments are the first and last joint, both inclusive: 1 and N cover N joints in
// arrays of N + 1.
typedef void (vxSIMDProcessor::*ChainOp)(vxJointMat*, const int*, const int, const int);

// A chain of 1025 joints, each the child of the one before; joint 0 is the root.
void TestChain(ChainOp op, const char* text) {
    std::unique_ptr<ChainData> d(new ChainData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < CHAIN_JOINTS; i++) {
        // The angles need their own statement: with both draws inside the call to MakeJointMat,
        // the compiler could choose their order and change the data.
        const vxAngles angles = DrawAngles(random);
        d->source[i] = MakeJointMat(angles, DrawSmallVec3(random));
        // The root gets -1, which is no valid index, so the processed range has to start at 1.
        // Every other parent lies below its child, for example 4 for joint 5, so an upward pass
        // finds each parent already finished.
        d->parents[i] = i - 1;
    }
    const int refBest = TimedRuns([&] {
        // The operation overwrites its joints, so without this copy a second run would work on the
        // results of the first. The copy is timed too, for both processors alike.
        memcpy(d->ref, d->source, sizeof(d->ref));
        (testReference->*op)(d->ref, d->parents, 1, N);
    });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] {
        memcpy(d->sut, d->source, sizeof(d->sut));
        (testUnderTest->*op)(d->sut, d->parents, 1, N);
    });
    // Joint 0 is outside the processed range and is not compared; CHAIN_JOINTS as the exclusive
    // end takes in joint N.
    PrintUnderTestLine(text, N, best, refBest, AgreeJointMats(d->ref, d->sut, 1, CHAIN_JOINTS, 1e-4f));
}

// Joints times weights per joint must cover N: 64 * 16 = 1024, so the last weight, 1023, selects
// joint 63.
const int SKIN_JOINTS = 64;
// Must stay half of N, since every vertex consumes two weights.
const int SKIN_VERTS = 512;
const int WEIGHTS_PER_JOINT = 16;

struct SkinData {
    vxJointMat joints[SKIN_JOINTS];
    vxVec4 weights[N];
    int index[N * 2];
    vxDrawVert ref[SKIN_VERTS];
    vxDrawVert sut[SKIN_VERTS];
};

}  // namespace

void vxSIMD::Test_BlendJoints() {
    std::unique_ptr<BlendData> d(new BlendData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->base[i].q = DrawAngles(random).ToQuat();
        d->base[i].t = DrawTestVec3(random);
        d->blend[i].q = DrawAngles(random).ToQuat();
        d->blend[i].t = DrawTestVec3(random);
        // Names every joint once and in order, so the comparison below can cover all N.
        d->index[i] = i;
    }
    const char* text = "BlendJoints()";
    const int refBest = TimedRuns([&] {
        memcpy(d->ref, d->base, sizeof(d->ref));
        testReference->BlendJoints(d->ref, d->blend, 0.3f, d->index, N);
    });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] {
        memcpy(d->sut, d->base, sizeof(d->sut));
        testUnderTest->BlendJoints(d->sut, d->blend, 0.3f, d->index, N);
    });
    bool agree = true;
    // Quaternions are compared component by component, so q and -q count as different although
    // they stand for the same rotation.
    for (int i = 0; i < N && agree; i++) {
        agree = AgreeArrays(d->ref[i].t.ToFloatPtr(), d->sut[i].t.ToFloatPtr(), 3, 0.001f) &&
                AgreeArrays(d->ref[i].q.ToFloatPtr(), d->sut[i].q.ToFloatPtr(), 4, 0.01f);
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}

void vxSIMD::Test_ConvertJointQuatsToJointMats() {
    std::unique_ptr<ConvertData> d(new ConvertData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        d->quats[i].q = DrawAngles(random).ToQuat();
        d->quats[i].t = DrawTestVec3(random);
    }
    const char* text = "ConvertJointQuatsToJointMats()";
    const int refBest = TimedRuns([&] { testReference->ConvertJointQuatsToJointMats(d->refMats, d->quats, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->ConvertJointQuatsToJointMats(d->sutMats, d->quats, N); });
    PrintUnderTestLine(text, N, best, refBest, AgreeJointMats(d->refMats, d->sutMats, 0, N, 1e-4f));
}

void vxSIMD::Test_ConvertJointMatsToJointQuats() {
    std::unique_ptr<ConvertData> d(new ConvertData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < N; i++) {
        const vxAngles angles = DrawAngles(random);
        d->mats[i] = MakeJointMat(angles, DrawTestVec3(random));
    }
    const char* text = "ConvertJointMatsToJointQuats()";
    const int refBest = TimedRuns([&] { testReference->ConvertJointMatsToJointQuats(d->refQuats, d->mats, N); });
    PrintReferenceLine(text, N, refBest);
    const int best = TimedRuns([&] { testUnderTest->ConvertJointMatsToJointQuats(d->sutQuats, d->mats, N); });
    bool agree = true;
    for (int i = 0; i < N; i++) {
        // Rotation is checked before translation and the loop breaks at the first failure, so at
        // most one joint is reported, and one that is wrong in both shows up as q.
        if (!AgreeArrays(d->refQuats[i].q.ToFloatPtr(), d->sutQuats[i].q.ToFloatPtr(), 4, 1e-4f)) {
            vxLib::Printf("ConvertJointMatsToJointQuats: broken q %i\n", i);
            agree = false;
            break;
        }
        if (!AgreeArrays(d->refQuats[i].t.ToFloatPtr(), d->sutQuats[i].t.ToFloatPtr(), 3, 1e-4f)) {
            vxLib::Printf("ConvertJointMatsToJointQuats: broken t %i\n", i);
            agree = false;
            break;
        }
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}

void vxSIMD::Test_TransformJoints() { TestChain(&vxSIMDProcessor::TransformJoints, "TransformJoints()"); }

// Takes the same random source as TransformJoints, not its output, so this compares the two
// processors and does not check a round trip.
void vxSIMD::Test_UntransformJoints() { TestChain(&vxSIMDProcessor::UntransformJoints, "UntransformJoints()"); }

// Two weights per vertex, sixteen weights per joint; the index pairs hold the joint's byte
// offset and the flag of a vertex's last weight.
void vxSIMD::Test_TransformVerts() {
    std::unique_ptr<SkinData> d(new SkinData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < SKIN_JOINTS; i++) {
        const vxAngles angles = DrawAngles(random);
        d->joints[i] = MakeJointMat(angles, DrawSmallVec3(random));
    }
    for (int k = 0; k < N; k++) {
        d->weights[k].x = random.Small();
        d->weights[k].y = random.Small();
        d->weights[k].z = random.Small();
        d->weights[k].w = random.Signed();
        // For k = 37 the joint is 37 / 16 = 2, giving an offset of 2 * sizeof(vxJointMat), and 37
        // % 2 = 1 marks the last weight of vertex 18, whose first is weight 36.
        d->index[k * 2] = (k / WEIGHTS_PER_JOINT) * static_cast<int>(sizeof(vxJointMat));
        d->index[k * 2 + 1] = k % 2;
    }
    const char* text = "TransformVerts()";
    const int refBest =
        TimedRuns([&] { testReference->TransformVerts(d->ref, SKIN_VERTS, d->joints, d->weights, d->index, N); });
    PrintReferenceLine(text, N, refBest);
    const int best =
        TimedRuns([&] { testUnderTest->TransformVerts(d->sut, SKIN_VERTS, d->joints, d->weights, d->index, N); });
    bool agree = true;
    for (int i = 0; i < SKIN_VERTS && agree; i++) {
        // Only the position decides the outcome; the other fields of the vertices are not
        // compared.
        agree = AgreeArrays(d->ref[i].position.ToFloatPtr(), d->sut[i].position.ToFloatPtr(), 3, 0.5f);
    }
    PrintUnderTestLine(text, N, best, refBest, agree);
}
