// The generic processor's skeleton operations: quaternion to matrix and back (every branch of
// the inverse), blends against the quaternion slerp and vector lerp, parent concatenation and
// its inverse against a plain matrix loop, and skinning through the weight and index streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/math/JointTransform.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Generic.h"

static const float SENTINEL = 12345.0f;

// A unit quaternion for a rotation by angle about the (normalised) axis.
static vxQuat AxisAngle(float ax, float ay, float az, float angle) {
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    const float s = std::sin(angle * 0.5f) / len;
    return vxQuat(ax * s, ay * s, az * s, std::cos(angle * 0.5f));
}

static vxJointQuat MakeJoint(const vxQuat& q, float tx, float ty, float tz) {
    vxJointQuat j;
    j.q = q;
    j.t.Set(tx, ty, tz);
    return j;
}

// The same rotation: q and -q.
static bool SameRotation(const vxQuat& a, const vxQuat& b, float epsilon) {
    return a.Compare(b, epsilon) || a.Compare(-b, epsilon);
}

// Rotations that between them take every branch of the matrix-to-quaternion conversion.
static std::vector<vxJointQuat> SampleJoints() {
    return {
        MakeJoint(vxQuat(0, 0, 0, 1), 1, 2, 3),
        MakeJoint(AxisAngle(1, 2, 3, 0.7f), -4, 0.5f, 9),
        MakeJoint(AxisAngle(1, 0, 0, 3.0f), 0, 0, 0),          // x dominates
        MakeJoint(AxisAngle(0.1f, 1, 0.2f, 2.9f), 1, 1, 1),    // y dominates
        MakeJoint(AxisAngle(0.2f, -0.1f, 1, 3.1f), 2, -2, 0),  // z dominates
        MakeJoint(AxisAngle(-1, 1, 1, -1.3f), 0.25f, 8, -8),
    };
}

class SimdJoint : public testing::Test {
protected:
    vxSIMD_Generic simd;
};

TEST_F(SimdJoint, QuatToMatIsTheTransposedQuatMatrixWithTheTranslation) {
    const std::vector<vxJointQuat> quats = SampleJoints();
    std::vector<vxJointMat> mats(quats.size());
    simd.ConvertJointQuatsToJointMats(mats.data(), quats.data(), static_cast<int>(quats.size()));
    for (size_t n = 0; n < quats.size(); n++) {
        vxJointMat want;
        want.SetRotation(quats[n].q.ToMat3());
        want.SetTranslation(quats[n].t);
        for (int k = 0; k < 12; k++) {
            EXPECT_NEAR(mats[n].ToFloatPtr()[k], want.ToFloatPtr()[k], 1e-6f) << "joint " << n << " element " << k;
        }
    }

    // The identity with a translation, exactly.
    const float identity[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
    for (int k = 0; k < 12; k++) {
        EXPECT_EQ(mats[0].ToFloatPtr()[k], identity[k]) << k;
    }
}

TEST_F(SimdJoint, QuatToMatDoesNotNormalise) {
    const vxJointQuat doubled = MakeJoint(vxQuat(0, 0, 0, 2), 0, 0, 0);
    const vxJointQuat tilted = MakeJoint(vxQuat(1, 1, 0, 0), 0, 0, 0);
    vxJointMat m[2];
    simd.ConvertJointQuatsToJointMats(&m[0], &doubled, 1);
    simd.ConvertJointQuatsToJointMats(&m[1], &tilted, 1);
    // w alone never enters the diagonal; x = y = 1 gives 1 - 2(1 + 0) on the first two.
    EXPECT_EQ(m[0].ToFloatPtr()[0], 1.0f);
    EXPECT_EQ(m[1].ToFloatPtr()[0], -1.0f);
    EXPECT_EQ(m[1].ToFloatPtr()[5], -1.0f);
    EXPECT_EQ(m[1].ToFloatPtr()[10], -3.0f);
    EXPECT_EQ(m[1].ToFloatPtr()[1], 2.0f);
}

TEST_F(SimdJoint, QuatMatQuatRoundTrips) {
    const std::vector<vxJointQuat> quats = SampleJoints();
    const int n = static_cast<int>(quats.size());
    std::vector<vxJointMat> mats(quats.size());
    std::vector<vxJointQuat> back(quats.size());
    simd.ConvertJointQuatsToJointMats(mats.data(), quats.data(), n);
    simd.ConvertJointMatsToJointQuats(back.data(), mats.data(), n);
    for (int i = 0; i < n; i++) {
        EXPECT_TRUE(SameRotation(back[i].q, quats[i].q, 1e-4f))
            << "joint " << i << " " << back[i].q.x << " " << back[i].q.y << " " << back[i].q.z << " " << back[i].q.w;
        EXPECT_TRUE(back[i].t == quats[i].t) << "joint " << i;
    }
}

TEST_F(SimdJoint, MatToQuatBranches) {
    struct Case {
        const char* name;
        float diag[3];
        float want[4];  // x, y, z, w
    };
    // Half turns about each axis: trace -1, the largest diagonal element picks the axis.
    const Case cases[] = {
        {"half turn about x", {1, -1, -1}, {1, 0, 0, 0}},
        {"half turn about y", {-1, 1, -1}, {0, 1, 0, 0}},
        {"half turn about z", {-1, -1, 1}, {0, 0, 1, 0}},
        {"identity", {1, 1, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        float raw[12] = {c.diag[0], 0, 0, 1, 0, c.diag[1], 0, 2, 0, 0, c.diag[2], 3};
        vxJointMat m;
        memcpy(m.ToFloatPtr(), raw, sizeof(raw));
        vxJointQuat q;
        simd.ConvertJointMatsToJointQuats(&q, &m, 1);
        EXPECT_TRUE(q.q.Compare(vxQuat(c.want[0], c.want[1], c.want[2], c.want[3]), 1e-5f))
            << c.name << ": " << q.q.x << " " << q.q.y << " " << q.q.z << " " << q.q.w;
        EXPECT_TRUE(q.t == vxVec3(1, 2, 3)) << c.name;
    }
}

TEST_F(SimdJoint, BlendFollowsSlerpAndLerpForListedJointsOnly) {
    const std::vector<vxJointQuat> from = SampleJoints();
    std::vector<vxJointQuat> to = SampleJoints();
    std::rotate(to.begin(), to.begin() + 1, to.end());
    const int index[3] = {1, 3, 4};
    for (float lerp : {0.0f, 1.0f, 0.5f, 0.25f}) {
        std::vector<vxJointQuat> joints = from;
        simd.BlendJoints(joints.data(), to.data(), lerp, index, 3);
        for (size_t j = 0; j < joints.size(); j++) {
            const bool listed = j == 1 || j == 3 || j == 4;
            vxJointQuat want = from[j];
            if (listed) {
                want.q.Slerp(from[j].q, to[j].q, lerp);
                want.t.Lerp(from[j].t, to[j].t, lerp);
            }
            EXPECT_TRUE(joints[j].q == want.q && joints[j].t == want.t) << "lerp " << lerp << " joint " << j;
        }
        if (lerp == 0.0f || lerp == 1.0f) {
            const std::vector<vxJointQuat>& end = lerp == 0.0f ? from : to;
            EXPECT_TRUE(joints[3].q == end[3].q && joints[3].t == end[3].t) << "lerp " << lerp;
        }
    }

    std::vector<vxJointQuat> joints = from;
    simd.BlendJoints(joints.data(), to.data(), 0.5f, index, 0);
    for (size_t j = 0; j < joints.size(); j++) {
        EXPECT_TRUE(joints[j].q == from[j].q && joints[j].t == from[j].t) << j;
    }
}

// Pairs for the batched blend: unit rotations near and far apart, equal ones (+0 against -0
// included), ones on opposite hemispheres, nearly equal ones on either side of the linear
// threshold, and records that are no rotation at all (long, zero, infinite, NaN) so that
// every choice the batches make between the slerp's branches is taken somewhere.
static void BlendPairs(std::vector<vxJointQuat>& from, std::vector<vxJointQuat>& to) {
    uint32_t seed = 12345u;
    const auto draw = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int n = 0; n < 61; n++) {
        const vxQuat a = AxisAngle(draw(), draw(), draw() + 2.0f, 3.0f * draw());
        vxQuat b = AxisAngle(draw(), draw(), draw() + 2.0f, 3.0f * draw());
        switch (n % 12) {
            case 1: b = a; break;
            case 2: b = -a; break;
            case 3: b = vxQuat(a.x + 1e-3f, a.y, a.z - 1e-3f, a.w); break;
            case 4: b = vxQuat(a.x + 1e-4f, a.y, a.z, a.w); break;
            case 5: b = vxQuat(a.x * 3.0f, a.y * 3.0f, a.z * 3.0f, a.w * 3.0f); break;
            case 6: b = vxQuat(0.0f, 0.0f, 0.0f, 0.0f); break;
            case 7: b = vxQuat(a.x, inf, a.z, a.w); break;
            case 8: b = vxQuat(a.x, a.y, nan, a.w); break;
            case 9: b = vxQuat(-a.x * 40.0f, a.y * 40.0f, a.z, -a.w); break;
            default: break;
        }
        vxJointQuat jointA = MakeJoint(a, draw(), draw(), draw());
        vxJointQuat jointB = MakeJoint(b, draw(), draw(), draw());
        if (n % 12 == 10) {
            jointA.q = vxQuat(0.0f, -0.0f, 0.6f, 0.8f);
            jointB.q = vxQuat(-0.0f, 0.0f, 0.6f, 0.8f);
        }
        if (n % 12 == 11) {
            // A right angle whose dot product is -0: the arc tangent's negative quarter turn,
            // then negative angles for the sines to fold.
            jointA.q = vxQuat(1.0f, 0.0f, 0.0f, 0.0f);
            jointB.q = vxQuat(-0.0f, -0.6f, -0.8f, -0.0f);
        }
        from.push_back(jointA);
        to.push_back(jointB);
    }
}

// Joints are blended several at a time; each must come out with the very bits of the
// quaternion slerp and the vector lerp applied one joint after another, a joint listed twice
// being blended twice.
TEST_F(SimdJoint, BlendKeepsTheBitsOfSlerpAndLerpJointByJoint) {
    std::vector<vxJointQuat> from;
    std::vector<vxJointQuat> to;
    BlendPairs(from, to);
    const int count = static_cast<int>(from.size());
    std::vector<int> forward(count);
    for (int i = 0; i < count; i++) {
        forward[i] = i;
    }
    std::vector<int> backward(forward.rbegin(), forward.rend());
    std::vector<int> repeating = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 14};
    const struct {
        const char* name;
        const std::vector<int>& index;
    } lists[] = {{"forward", forward}, {"backward", backward}, {"repeating", repeating}};
    const float lerps[] = {0.3f, 1e-7f, 0.5f, 0.9999999f, 0.0f, 1.0f};
    for (const auto& list : lists) {
        for (const float lerp : lerps) {
            std::vector<vxJointQuat> joints = from;
            std::vector<vxJointQuat> want = from;
            const int num = static_cast<int>(list.index.size());
            simd.BlendJoints(joints.data(), to.data(), lerp, list.index.data(), num);
            for (const int j : list.index) {
                want[j].q.Slerp(want[j].q, to[j].q, lerp);
                want[j].t.Lerp(want[j].t, to[j].t, lerp);
            }
            for (int j = 0; j < count; j++) {
                EXPECT_EQ(memcmp(&joints[j], &want[j], sizeof(vxJointQuat)), 0)
                    << list.name << " lerp " << lerp << " joint " << j << ": " << joints[j].q.ToString(9) << " against "
                    << want[j].q.ToString(9);
            }
        }
    }
}

// Plain 3x4 product: parent * child, with the child's translation turned and moved.
static vxJointMat Concat(const vxJointMat& parent, const vxJointMat& child) {
    const float* a = parent.ToFloatPtr();
    const float* b = child.ToFloatPtr();
    vxJointMat out;
    float* o = out.ToFloatPtr();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = a[r * 4] * b[c];
            for (int k = 1; k < 3; k++) {
                sum += a[r * 4 + k] * b[k * 4 + c];
            }
            o[r * 4 + c] = c == 3 ? sum + a[r * 4 + 3] : sum;
        }
    }
    return out;
}

TEST_F(SimdJoint, TransformJointsConcatenatesWithTheTransformedParent) {
    const std::vector<vxJointQuat> quats = SampleJoints();
    const int n = static_cast<int>(quats.size());
    std::vector<vxJointMat> local(quats.size());
    simd.ConvertJointQuatsToJointMats(local.data(), quats.data(), n);
    const int parents[6] = {-1, 0, 1, 1, 0, 3};

    std::vector<vxJointMat> mats = local;
    simd.TransformJoints(mats.data(), parents, 1, n - 1);

    std::vector<vxJointMat> want = local;
    for (int i = 1; i < n; i++) {
        want[i] = Concat(want[parents[i]], local[i]);
    }
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 12; k++) {
            EXPECT_NEAR(mats[i].ToFloatPtr()[k], want[i].ToFloatPtr()[k], 1e-5f) << "joint " << i << " " << k;
        }
    }

    simd.UntransformJoints(mats.data(), parents, 1, n - 1);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 12; k++) {
            EXPECT_NEAR(mats[i].ToFloatPtr()[k], local[i].ToFloatPtr()[k], 1e-5f) << "joint " << i << " " << k;
        }
    }
}

// The written-out inverse: the parent's transposed rotation applied to the child's rotation
// and to its translation less the parent's, each element summed left to right.
static vxJointMat Unconcat(const vxJointMat& parent, const vxJointMat& child) {
    const float* a = parent.ToFloatPtr();
    const float* b = child.ToFloatPtr();
    const float d[3] = {b[3] - a[3], b[7] - a[7], b[11] - a[11]};
    vxJointMat out;
    float* o = out.ToFloatPtr();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            o[r * 4 + c] = a[r] * b[c] + a[4 + r] * b[4 + c] + a[8 + r] * b[8 + c];
        }
        o[r * 4 + 3] = a[r] * d[0] + a[4 + r] * d[1] + a[8 + r] * d[2];
    }
    return out;
}

// The joins and their inverse give the bits of the sums as written, on matrices that are not
// rotations: magnitudes far apart (so any other order rounds differently) and signed zeros (a
// zero added where none is written turns -0 into +0).
TEST_F(SimdJoint, JoinsKeepTheBitsOfTheWrittenSums) {
    const float values[] = {-0.0f, 0.0f, 1.0f, -1.5f, 3e7f, -2e-7f, 0.1f, 7.25f, -0.0f, 1e-30f, -3.3f, 0.0f};
    const int count = static_cast<int>(sizeof(values) / sizeof(values[0]));
    uint32_t state = 7;
    const auto next = [&]() {
        state = state * 69069u + 1u;
        return values[(state >> 16) % static_cast<uint32_t>(count)];
    };
    const int n = 24;
    std::vector<int> parents(n);
    std::vector<vxJointMat> local(n);
    for (int i = 0; i < n; i++) {
        parents[i] = i == 0 ? -1 : static_cast<int>((state >> 8) % static_cast<uint32_t>(i));
        for (int k = 0; k < 12; k++) {
            local[i].ToFloatPtr()[k] = next();
        }
    }
    std::vector<vxJointMat> mats = local;
    simd.TransformJoints(mats.data(), parents.data(), 1, n - 1);
    std::vector<vxJointMat> joined = local;
    for (int i = 1; i < n; i++) {
        joined[i] = Concat(joined[parents[i]], local[i]);
    }
    EXPECT_EQ(0, memcmp(joined.data(), mats.data(), n * sizeof(vxJointMat)));

    simd.UntransformJoints(mats.data(), parents.data(), 1, n - 1);
    std::vector<vxJointMat> apart = joined;
    for (int i = n - 1; i >= 1; i--) {
        apart[i] = Unconcat(joined[parents[i]], joined[i]);
    }
    EXPECT_EQ(0, memcmp(apart.data(), mats.data(), n * sizeof(vxJointMat)));
}

// A child of nothing but -0 under an unturned parent: every product is -0, so the rotation
// lanes stay -0 only if nothing but the written sums reaches them.
TEST_F(SimdJoint, JoinsKeepNegativeZeroRotations) {
    const int parents[2] = {-1, 0};
    vxJointMat local[2];
    const float parent[12] = {1, 0, 0, 4, 0, 1, 0, -5, 0, 0, 1, 6};
    memcpy(local[0].ToFloatPtr(), parent, sizeof(parent));
    for (int k = 0; k < 12; k++) {
        local[1].ToFloatPtr()[k] = -0.0f;
    }
    vxJointMat mats[2] = {local[0], local[1]};
    simd.TransformJoints(mats, parents, 1, 1);
    const vxJointMat joined = Concat(local[0], local[1]);
    EXPECT_EQ(0, memcmp(&joined, &mats[1], sizeof(vxJointMat)));
    EXPECT_TRUE(std::signbit(mats[1].ToFloatPtr()[0]));

    mats[1] = local[1];
    simd.UntransformJoints(mats, parents, 1, 1);
    const vxJointMat apart = Unconcat(local[0], local[1]);
    EXPECT_EQ(0, memcmp(&apart, &mats[1], sizeof(vxJointMat)));
    EXPECT_TRUE(std::signbit(mats[1].ToFloatPtr()[0]));
}

TEST_F(SimdJoint, TransformJointsTouchesOnlyItsRange) {
    const std::vector<vxJointQuat> quats = SampleJoints();
    std::vector<vxJointMat> local(quats.size());
    simd.ConvertJointQuatsToJointMats(local.data(), quats.data(), static_cast<int>(quats.size()));
    const int parents[6] = {-1, 0, 1, 2, 3, 4};
    std::vector<vxJointMat> mats = local;
    simd.TransformJoints(mats.data(), parents, 2, 3);
    simd.UntransformJoints(mats.data(), parents, 5, 4);  // empty range
    for (int i : {0, 1, 4, 5}) {
        EXPECT_EQ(memcmp(&mats[i], &local[i], sizeof(vxJointMat)), 0) << i;
    }
    vxJointMat two = Concat(local[1], local[2]);
    EXPECT_EQ(memcmp(&mats[2], &two, sizeof(vxJointMat)), 0);
}

TEST_F(SimdJoint, TransformVertsSumsTheWeightsOfEachVertex) {
    const std::vector<vxJointQuat> quats = SampleJoints();
    std::vector<vxJointMat> joints(quats.size());
    simd.ConvertJointQuatsToJointMats(joints.data(), quats.data(), static_cast<int>(quats.size()));
    const int stride = static_cast<int>(sizeof(vxJointMat));

    // Vertex 0: one weight of 1 on joint 1. Vertex 1: three weights on joints 2, 5, 0.
    // Vertex 2: two weights on joint 4 (a joint may repeat).
    const vxVec3 offsets[6] = {vxVec3(1, 2, 3),    vxVec3(-1, 0.5f, 2), vxVec3(4, 4, -4),
                               vxVec3(0.1f, 0, 9), vxVec3(3, -3, 1),    vxVec3(-2, 7, 0.5f)};
    const float w[6] = {1.0f, 0.5f, 0.3f, 0.2f, 0.75f, 0.25f};
    const int jointOf[6] = {1, 2, 5, 0, 4, 4};
    const int last[6] = {1, 0, 0, 1, 0, 1};
    vxVec4 weights[6];
    int index[12];
    for (int k = 0; k < 6; k++) {
        weights[k].Set(offsets[k].x * w[k], offsets[k].y * w[k], offsets[k].z * w[k], w[k]);
        index[k * 2] = jointOf[k] * stride;
        index[k * 2 + 1] = last[k];
    }

    vxDrawVert verts[4];
    memset(verts, 0, sizeof(verts));
    for (vxDrawVert& v : verts) {
        v.position.Set(SENTINEL, SENTINEL, SENTINEL);
        v.normal.Set(SENTINEL, SENTINEL, SENTINEL);
    }
    simd.TransformVerts(verts, 3, joints.data(), weights, index, 6);

    const int first[3] = {0, 1, 4};
    const int end[3] = {1, 4, 6};
    for (int v = 0; v < 3; v++) {
        vxVec3 want(0, 0, 0);
        for (int k = first[v]; k < end[v]; k++) {
            const float* m = joints[jointOf[k]].ToFloatPtr();
            for (int r = 0; r < 3; r++) {
                want[r] += m[r * 4 + 0] * weights[k].x + m[r * 4 + 1] * weights[k].y + m[r * 4 + 2] * weights[k].z +
                           m[r * 4 + 3] * weights[k].w;
            }
        }
        EXPECT_TRUE(verts[v].position.Compare(want, 1e-5f)) << "vertex " << v;
        EXPECT_TRUE(verts[v].normal == vxVec3(SENTINEL, SENTINEL, SENTINEL)) << "vertex " << v;
    }
    EXPECT_TRUE(verts[3].position == vxVec3(SENTINEL, SENTINEL, SENTINEL));

    // One full weight lands at R o + t of its joint.
    const vxVec3 o = offsets[0];
    const vxVec3 r = o * joints[1].ToMat3() + joints[1].ToVec3();
    EXPECT_TRUE(verts[0].position.Compare(r, 1e-5f));
}

TEST_F(SimdJoint, EmptyCountsTouchNothing) {
    vxDrawVert vert;
    memset(&vert, 0, sizeof(vert));
    vert.position.Set(SENTINEL, SENTINEL, SENTINEL);
    simd.TransformVerts(&vert, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(vert.position == vxVec3(SENTINEL, SENTINEL, SENTINEL));

    vxJointMat m;
    for (int k = 0; k < 12; k++) {
        m.ToFloatPtr()[k] = SENTINEL;
    }
    vxJointQuat q = MakeJoint(vxQuat(SENTINEL, SENTINEL, SENTINEL, SENTINEL), SENTINEL, SENTINEL, SENTINEL);
    simd.ConvertJointQuatsToJointMats(&m, &q, 0);
    simd.ConvertJointMatsToJointQuats(&q, &m, -1);
    EXPECT_EQ(m.ToFloatPtr()[0], SENTINEL);
    EXPECT_EQ(q.q.x, SENTINEL);
}
