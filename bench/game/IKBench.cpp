// The walk solver of one two-legged actor per frame over a flat-floor trace double, beside the
// same steps (joint reads, floor, smoothing, waist, two-bone solves, bone frames, joint writes)
// done with Eigen's row vectors and 3x3 matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#ifdef VX_HAVE_EIGEN
#include <Eigen/Dense>
#endif

#include "bench/game/EntityBenchWorld.h"
#include "core/simd/Simd.h"
#include "game/actors/IK.h"
#include "game/anim/Anim.h"
#include "game/entities/AnimatedEntity.h"
#include "tests/game/actors/IKTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

namespace {

// Times one walk solve per frame, by the game's solver and by an Eigen version of the same steps.
// vxIKBenchWorld sets the global managers to doubles, registers a legs model and puts an actor on
// the ground. vxBenchWalk measures that actor once; the peer then takes its joints, lengths and
// directions from it, so both work from the same numbers. Each iteration moves the game time on
// before evaluating. The peer keeps its own smoothing heights between frames, and its first
// evaluation only fills them.
const int FRAME_MSEC = 16;

// The walk's measurements, read by the peer.
class vxBenchWalk : public vxFloorWalk {
public:
    // In these accessors i is the leg, 0 or 1, and the values are meaningful once Measure has
    // succeeded.
    int Foot(int i) const { return footJoints[i]; }
    int Ankle(int i) const { return ankleJoints[i]; }
    int Knee(int i) const { return kneeJoints[i]; }
    int Hip(int i) const { return hipJoints[i]; }
    int Waist() const { return waistJoint; }
    const vxVec3& KneeForward(int i) const { return kneeForward[i]; }
    const vxMat3& LowerLegToKneeJoint(int i) const { return lowerLegToKneeJoint[i]; }
};

// The legs model, its anim and an actor standing on the ground, with the game of the entity
// benchmarks.
struct vxIKBenchWorld {
    vxEntityBenchWorld world{nullptr};
    vxMemoryFiles files;
    vxModelManagerDouble models;
    vxModelDeclsDouble decls;
    vxGroundedPhysics physics;
    vxAnimatedEntity* actor;

    vxIKBenchWorld() {
        // The processor is global and may already have been set up by an earlier fixture.
        if (!simdProcessor) {
            vxSIMD::Init();
        }
        fileSystem = &files;
        renderModelManager = &models;
        declManager = &decls;
        // SetModel below gets nothing but a name, so the anim text, the model and the declaration
        // are registered ahead of it.
        files.files["anims/legs.md5anim"] = LegsAnimText();
        vxFigureModel* legs = MakeLegs();
        models.models[legs->Name()] = legs;
        decls.Define("legs", LEGS_DEF);
        actor = new vxAnimatedEntity;
        actor->SetName("walker");
        actor->ReplacePhysicsObject(&physics);
        actor->GetRenderEntity()->axis.Identity();
        actor->GetAnimator()->SetModel("legs");
        AddLegKeys(actor->spawnArgs);
    }
    ~vxIKBenchWorld() {
        // The physics object is a member of this struct, not the actor's own, so the actor lets go
        // of it before being deleted.
        actor->ReplacePhysicsObject(nullptr);
        delete actor;
        decls.Clear();
        for (auto& m : models.models) {
            delete m.second;
        }
        fileSystem = nullptr;
    }
};

void BM_WalkIK_ours(benchmark::State& state) {
    // Declared before the walk, so the actor outlives the walk that was measured from it.
    vxIKBenchWorld w;
    vxBenchWalk walk;
    if (!walk.Measure(w.actor)) {
        state.SkipWithError("walk IK did not initialize");
        return;
    }
    for (auto _ : state) {
        w.world.game.time += FRAME_MSEC;
        walk.Evaluate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkIK_ours);

#ifdef VX_HAVE_EIGEN

using Row3 = Eigen::RowVector3f;
using Mat3 = Eigen::Matrix3f;

Row3 ToRow(const vxVec3& v) { return Row3(v.x, v.y, v.z); }

// Keeps rows as rows, so that a row vector times the matrix means the same in Eigen as in the
// game's math.
Mat3 ToMat(const vxMat3& m) {
    Mat3 r;
    for (int i = 0; i < 3; i++) {
        r.row(i) = ToRow(m[i]);
    }
    return r;
}

vxMat3 FromMat(const Mat3& m) {
    return vxMat3(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2));
}

// Builds a bone's frame and returns its length. Row 0 runs along the bone, row 1 is the part of
// dir at right angles to it, and row 2 is their cross product, whose sign depends on the operand
// order. From (0,0,10) to (0,0,0) with dir (1,0,0) the rows are (0,0,-1), (1,0,0) and (0,1,0), and
// the length is 10. The end points must differ, since the length divides.
float BoneAxis(const Row3& start, const Row3& end, const Row3& dir, Mat3& axis) {
    Row3 r0 = end - start;
    const float length = r0.norm();
    r0 /= length;
    Row3 r1 = dir - r0 * dir.dot(r0);
    r1.normalize();
    axis.row(0) = r0;
    axis.row(1) = r1;
    axis.row(2) = r1.cross(r0);
    return length;
}

// Finds the knee by the law of cosines: x is the distance along the line from start to end, and y
// the distance from that line towards dir. With both bones 5 long and the ends 8 apart, x = (64 +
// 25 - 25) / 16 = 4 and y = sqrt(25 - 16) = 3.
Row3 SolveTwoBones(const Row3& start, const Row3& end, const Row3& dir, float len0, float len1) {
    Row3 v = end - start;
    const float length = v.norm();
    // Ends too far apart or too close for the two lengths have no solution, so the midpoint is
    // used. The last test matters when the bones are equal: their difference is 0, and a zero
    // length would reach the division.
    if (length > len0 + len1 || length < std::fabs(len0 - len1) || length <= 0.0f) {
        return start + 0.5f * v;
    }
    v /= length;
    Row3 d = dir - v * dir.dot(v);
    d.normalize();
    const float x = (length * length + len0 * len0 - len1 * len1) / (2.0f * length);
    const float y2 = len0 * len0 - x * x;
    // At full stretch rounding can push y2 just below zero, where sqrt would give NaN.
    return start + x * v + (y2 > 0.0f ? std::sqrt(y2) : 0.0f) * d;
}

// The flat floor at z 0, as the trace double answers along gravity.
Row3 FloorTrace(const Row3& start, const Row3& end) {
    if (start.z() <= 0.0f) {
        return start;
    }
    if (end.z() >= 0.0f) {
        return end;
    }
    // The fraction of the way down to z 0: from 24 to -8 it is 24 / 32 = 0.75. The height is then
    // set to exactly 0 to drop the rounding error.
    const float f = start.z() / (start.z() - end.z());
    Row3 hit = start + f * (end - start);
    hit.z() = 0.0f;
    return hit;
}

// The walk's evaluation with the solver's own measurements, in Eigen.
struct vxEigenWalk {
    // Held by reference, and the animator and entity by pointer, so all three must outlive this
    // object.
    const vxBenchWalk& walk;
    vxAnimator* animator;
    vxEntity* self;
    Row3 hipForward[2], kneeForward[2];
    Mat3 upperToHip[2], lowerToKnee[2];
    float oldAnkle[2] = {0, 0};
    float oldWaist = 0.0f;
    bool valid = false;

    vxEigenWalk(const vxBenchWalk& w, vxEntity* ent) : walk(w), animator(ent->GetAnimator()), self(ent) {
        for (int i = 0; i < 2; i++) {
            hipForward[i] = ToRow(w.HipForward(i));
            kneeForward[i] = ToRow(w.KneeForward(i));
            upperToHip[i] = ToMat(w.UpperLegToHipJoint(i));
            lowerToKnee[i] = ToMat(w.LowerLegToKneeJoint(i));
        }
    }

    void Joint(int joint, int time, Row3& origin, Mat3& axis) {
        vxVec3 o;
        vxMat3 a;
        animator->GetJointTransform(joint, time, o, a);
        origin = ToRow(o);
        axis = ToMat(a);
    }

    void Evaluate(int time) {
        const vxPhysics* phys = self->PhysicsObject();
        const Row3 n = ToRow(phys->GetGravityNormal());
        const Mat3 R = ToMat(self->GetRenderEntity()->axis);
        const Row3 O = ToRow(phys->GetOrigin());
        animator->BuildFrame(time);
        const float smoothing = walk.Smoothing();
        // Heights are measured against gravity: with a normal of (0,0,-1), -n.dot(p) is simply p's
        // z.
        const float originHeight = -n.dot(O);

        Row3 p;
        Mat3 a;
        Row3 targets[2];
        Mat3 ankleAxes[2];
        float smallestShift = 1e30f;
        float largestAnkle = -1e30f;
        for (int i = 0; i < 2; i++) {
            Joint(walk.Foot(i), time, p, a);
            // Joint gives positions in the actor's model space; p * R turns them to the world's
            // axes and O moves them to the actor's place.
            const Row3 foot = O + p * R;
            const Row3 floor = FloorTrace(foot - n * 32.0f, foot + n * 32.0f);
            float shift = -n.dot(floor) - originHeight;
            // Taken before smoothing, so the waist follows the floor found in this frame and not
            // the delayed ankles.
            smallestShift = std::min(smallestShift, shift);
            Joint(walk.Ankle(i), time, p, ankleAxes[i]);
            const Row3 ankle = O + p * R;
            const float ankleHeight = -n.dot(ankle);
            if (valid) {
                // Leaves the ankle at a blend of its old and wanted heights. With smoothing 0.5,
                // an ankle at 4, a shift of 2 and an old height of 5, the shift becomes 1.5 and
                // the ankle ends at 5.5.
                shift -= smoothing * (ankleHeight + shift - oldAnkle[i]);
            }
            oldAnkle[i] = ankleHeight + shift;
            largestAnkle = std::max(largestAnkle, oldAnkle[i]);
            targets[i] = ankle - n * shift;
        }
        Mat3 waistAxis;
        Joint(walk.Waist(), time, p, waistAxis);
        const Row3 waist = O + p * R;
        // The waist moves with the lower floor, so that leg can still reach: shifts of 0 and -3
        // lower it by 3.
        Row3 waistOffset = -n * smallestShift;
        const float waistHeight = -n.dot(waist + waistOffset);
        // The first evaluation has no earlier heights to smooth from, so it records them and
        // leaves the joints unchanged.
        if (!valid) {
            oldWaist = waistHeight;
            valid = true;
            return;
        }
        // Moving along gravity takes back part of the change: with smoothing 0.5, a height of 40
        // after 38 becomes 39. The smoothed height is what the next frame compares with.
        waistOffset += n * (walk.WaistSmoothing() * (waistHeight - oldWaist));
        oldWaist = -n.dot(waist + waistOffset);

        // R is a rotation, so its transpose undoes it.
        const Mat3 RT = R.transpose();
        Mat3 hipAxes[2], kneeAxes[2];
        for (int i = 0; i < 2; i++) {
            Joint(walk.Hip(i), time, p, a);
            const Row3 hip = O + waistOffset + p * R;
            const Row3 hipDir = hipForward[i] * a * R;
            Joint(walk.Knee(i), time, p, a);
            const Row3 kneeDir = kneeForward[i] * a * R;
            const Row3 knee = SolveTwoBones(hip, targets[i], kneeDir, walk.UpperLegLength(i), walk.LowerLegLength(i));
            Mat3 bone;
            BoneAxis(hip, knee, hipDir, bone);
            // Read from left to right: the measured offset takes the bone's frame to the joint's
            // axes in the world, and RT brings those back to model space.
            hipAxes[i] = upperToHip[i] * bone * RT;
            BoneAxis(knee, targets[i], kneeDir, bone);
            kneeAxes[i] = lowerToKnee[i] * bone * RT;
        }
        animator->SetJointAxis(walk.Waist(), JMOD_WORLD_REPLACE, FromMat(waistAxis));
        const Row3 waistPos = (waist + waistOffset - O) * RT;
        animator->SetJointPos(walk.Waist(), JMOD_WORLD_REPLACE, vxVec3(waistPos.x(), waistPos.y(), waistPos.z()));
        for (int i = 0; i < 2; i++) {
            animator->SetJointAxis(walk.Hip(i), JMOD_WORLD_REPLACE, FromMat(hipAxes[i]));
            animator->SetJointAxis(walk.Knee(i), JMOD_WORLD_REPLACE, FromMat(kneeAxes[i]));
            // The ankle gets back the axes the anim gave it, so the foot keeps its animated pose
            // while the leg above it bends. Like the hip and knee axes, they are in model space.
            animator->SetJointAxis(walk.Ankle(i), JMOD_WORLD_REPLACE, FromMat(ankleAxes[i]));
        }
    }
};

void BM_WalkIK_eigen(benchmark::State& state) {
    vxIKBenchWorld w;
    vxBenchWalk walk;
    if (!walk.Measure(w.actor)) {
        state.SkipWithError("walk IK did not initialize");
        return;
    }
    // Built after Measure, because the constructor copies the measured directions and offsets.
    vxEigenWalk peer(walk, w.actor);
    for (auto _ : state) {
        w.world.game.time += FRAME_MSEC;
        peer.Evaluate(w.world.game.time);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkIK_eigen);

#endif

}  // namespace
