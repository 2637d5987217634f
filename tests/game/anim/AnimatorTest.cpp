// The blend slots and the animator: the slots' time, fade and end-time rules as tables, channel
// pushes, clears and syncs, joint modifications, the frame build against a glm oracle (weights,
// every modification mode pair, the eyelid override, a figure pose), frame commands that fire
// exactly once over random steps, save games (bytes, and restores that do not fit), big
// skeletons, and the edit service's single-anim frame.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/simd/Simd.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "game/anim/MD5Anim.h"
#include "game/script/ScriptThread.h"
#include "tests/game/anim/FigureTestSupport.h"

namespace {

// One model covers the cases the tests need. The torso channel is the spine and what hangs from it
// less the head's branch, which the expected frames below treat as joints 2 and 3. The last entry
// plays the idle1 file again but with exclusive_commands, so it differs from the first only in how
// it treats the frame commands of older slots.
const char* const FIGURE_BODY =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    offset ( 1 2 3 )\n"
    "    channel torso ( *spine -*head )\n"
    "    channel head ( head )\n"
    "    channel legs ( hips )\n"
    "    channel eyelids ( eyelid )\n"
    "    anim idle1 anims/idle1.md5anim\n"
    "    anim idle2 anims/idle2.md5anim\n"
    "    anim walk anims/walk24.md5anim\n"
    "    anim turn anims/turn.md5anim { anim_turn }\n"
    "    anim pose anims/pose.md5anim\n"
    "    anim lone anims/idle1.md5anim { exclusive_commands }\n"
    "}\n";
// Anim numbers follow the order of the anim lines in FIGURE_BODY and start at 1, because an empty
// slot reports 0. Inserting a line there without changing this list makes the tests play the wrong
// anims.
enum { IDLE1 = 1, IDLE2, WALK, TURN, POSE, LONE };

class AnimatorTest : public FigureTest {
protected:
    AnimatorTest() {
        // The definition is made before SetModel, which finds it by name. The walk's length is
        // then read from the definition, so the expected times follow the anim file.
        def = Define("figure", FIGURE_BODY);
        animator.SetModel("figure");
        WALK_MS = def->GetAnim(WALK)->LengthMs();
    }

    int WALK_MS;
    const vxDeclModelDef* def;
    vxAnimator animator;
};

TEST_F(AnimatorTest, SlotTimesFadesAndEndTimesFollowTheirRules) {
    const int T = 1000;
    vxAnimBlendChannel slot;
    // Without a blend time the slot has full weight at once. The end time itself already counts as
    // finished, one millisecond before it does not.
    slot.PlayAnim(def, WALK, T, 0);
    EXPECT_EQ(slot.WeightAt(T), 1.0f);
    EXPECT_EQ(slot.EndTime(), T + WALK_MS);
    EXPECT_FALSE(slot.Finished(T + WALK_MS - 1));
    EXPECT_TRUE(slot.Finished(T + WALK_MS));

    slot.PlayAnim(def, WALK, T, 100);
    EXPECT_FLOAT_EQ(slot.WeightAt(T), 0.01f);  // the fade began one millisecond earlier
    // With the start at T - 1, 50 of the 100 milliseconds have passed here, hence one half.
    EXPECT_FLOAT_EQ(slot.WeightAt(T + 49), 0.5f);

    slot.CycleAnim(def, WALK, T, 0);
    // An end time of -1 means the slot has no end. Local time wraps instead: two and a half
    // lengths after the start it stands at half a length.
    EXPECT_EQ(slot.EndTime(), -1);
    EXPECT_FALSE(slot.Finished(T + 100 * WALK_MS));
    EXPECT_EQ(slot.LocalTime(T + 2 * WALK_MS + WALK_MS / 2), WALK_MS / 2);
    slot.FadeOut(T, 200);
    // The end time is 200 milliseconds after the call, yet the slot finishes one millisecond
    // sooner: the fade began at T - 1, so the weight reaches zero at T + 199.
    EXPECT_EQ(slot.EndTime(), T + 200);
    EXPECT_FALSE(slot.Finished(T + 198));
    EXPECT_TRUE(slot.Finished(T + 199));

    struct HeldFrame {
        int asked;
        int held;
        int localTime;
    };
    // Frames count from 1 and are clamped to the anim's 24, so 0 holds frame 1 and 99 holds frame
    // 24. The local time is (frame - 1) * 1000 / 24 cut to an integer: 2000 / 24 gives 83 and
    // 23000 / 24 gives 958. Asking 500 milliseconds later shows that a held frame doesn't advance.
    for (const HeldFrame& h : {HeldFrame{0, 1, 0}, HeldFrame{3, 3, 83}, HeldFrame{99, 24, 958}}) {
        slot.SetFrame(def, WALK, h.asked, T, 0);
        EXPECT_EQ(slot.FrameAt(T + 500), h.held);
        EXPECT_EQ(slot.LocalTime(T + 500), h.localTime);
    }

    // A rate change keeps the anim time continuous; the end time follows the rule, not the anim.
    slot.PlayAnim(def, WALK, T, 0);
    const int half = WALK_MS / 2;
    const int before = slot.LocalTime(T + half);
    slot.SetPlaybackRate(T + half, 2.0f);
    EXPECT_EQ(slot.LocalTime(T + half), before);
    // The whole length divided by the rate is counted from the moment of the change. Half the anim
    // is left here, which takes a quarter of a length at double rate, but the end time lies half a
    // length ahead.
    EXPECT_EQ(slot.EndTime(), static_cast<int>(static_cast<float>(WALK_MS) / 2.0f + (T + half)));
    // At rate zero the anim stands still, so there is no end time either.
    slot.SetPlaybackRate(T + half, 0.0f);
    EXPECT_EQ(slot.EndTime(), -1);

    slot.PlayAnim(def, WALK, T, 0);
    // A count of 0 is raised to one cycle, and a count below zero becomes -1, which plays without
    // end.
    slot.SetCycleCount(0);
    EXPECT_EQ(slot.CycleCount(), 1);
    EXPECT_EQ(slot.EndTime(), T + WALK_MS);
    slot.SetCycleCount(-5);
    EXPECT_EQ(slot.CycleCount(), -1);
    EXPECT_EQ(slot.EndTime(), -1);
    // The walk has a single source anim, so index 0 is the one valid synced anim and index 1 is
    // refused.
    EXPECT_FALSE(slot.SetSyncedAnimWeight(1, 0.5f));
    EXPECT_TRUE(slot.SetSyncedAnimWeight(0, 0.5f));

    // A negative offset wraps to a positive anim time.
    slot.CycleAnim(def, WALK, T, 0);
    slot.SetPlaybackRate(T, 0.5f);
    // Ten milliseconds at half rate advance the anim by 5. Followed back at rate one from there, T
    // - 300 falls at -305, which has to be wrapped into the anim.
    slot.SetPlaybackRate(T + 10, 1.0f);
    EXPECT_GE(slot.LocalTime(T - 300), 0);
}

// Finished holds from one time on; every change of the end time, held frame or fade moves it.
TEST_F(AnimatorTest, SlotFinishesFromTheTimeItsLastChangeSets) {
    const int T = 1000;
    const int NEVER = INT_MIN;
    // The rows build on each other, since one slot passes through all of them: "held, faded out"
    // fades the frame the row before it held, and "two cycles" still runs at double rate, so twice
    // the walk at half its time ends at T + WALK_MS. Reordering or dropping a row changes what the
    // following ones start from.
    const struct {
        const char* what;
        std::function<void(vxAnimBlendChannel&)> change;
        int from;  // the first finished time, NEVER when no int is
    } cases[] = {
        {"empty", [](vxAnimBlendChannel&) {}, 0},
        {"played", [&](vxAnimBlendChannel& s) { s.PlayAnim(def, WALK, T, 0); }, T + WALK_MS},
        {"cycled", [&](vxAnimBlendChannel& s) { s.CycleAnim(def, WALK, T, 0); }, NEVER},
        {"held frame", [&](vxAnimBlendChannel& s) { s.SetFrame(def, WALK, 3, T, 0); }, NEVER},
        {"held, faded out", [&](vxAnimBlendChannel& s) { s.FadeOut(T, 200); }, T + 199},
        {"cleared at once", [&](vxAnimBlendChannel& s) { s.FadeOut(T, 0); }, 0},
        {"played twice as fast",
         [&](vxAnimBlendChannel& s) {
             s.PlayAnim(def, WALK, T, 0);
             s.SetPlaybackRate(T, 2.0f);
         },
         T + WALK_MS / 2},
        {"two cycles", [&](vxAnimBlendChannel& s) { s.SetCycleCount(2); }, T + WALK_MS},
        {"started later", [&](vxAnimBlendChannel& s) { s.SetStartTime(T + 100); }, T + 100 + WALK_MS},
        {"endless", [&](vxAnimBlendChannel& s) { s.SetCycleCount(-1); }, NEVER},
        {"faded to nothing",
         [&](vxAnimBlendChannel& s) {
             s.CycleAnim(def, WALK, T, 0);
             s.FadeToWeight(0.0f, T, 50);
         },
         T + 49},
        {"faded back up", [&](vxAnimBlendChannel& s) { s.FadeToWeight(0.5f, T, 50); }, T + 50},
        {"fade past the last time", [&](vxAnimBlendChannel& s) { s.FadeOut(INT_MAX - 10, 100); }, INT_MAX},
    };
    vxAnimBlendChannel slot;
    for (const auto& c : cases) {
        c.change(slot);
        // INT_MAX is the latest time that can be asked, so a slot unfinished there finishes at no
        // earlier time, given that finishing holds from one time on.
        if (c.from == NEVER) {
            EXPECT_FALSE(slot.Finished(INT_MAX)) << c.what;
        } else {
            // Testing both sides of the boundary pins it to the millisecond. In the last row the
            // end would be INT_MAX + 90, beyond the range of int; the slot must still be
            // unfinished at INT_MAX - 1 and finished at INT_MAX, not wrap to a negative time. The
            // row "faded back up" ends at T + 50, not T + 49, as its weight no longer falls to
            // zero.
            EXPECT_FALSE(slot.Finished(c.from - 1)) << c.what;
            EXPECT_TRUE(slot.Finished(c.from)) << c.what;
            EXPECT_TRUE(slot.Finished(INT_MAX)) << c.what;
        }
    }
}

TEST_F(AnimatorTest, PushesClearsAndSyncsMoveSlotsDownTheirChannel) {
    const int T = 1000;
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, T, 0);
    // At the very time the current anim started, the new one replaces it.
    animator.CycleAnim(ANIMCHANNEL_ALL, IDLE1, T, 100);
    EXPECT_EQ(animator.Slot(0, 0).AnimNum(), IDLE1);
    EXPECT_EQ(animator.Slot(0, 1).AnimNum(), 0);

    // At a later time the new anim takes slot 0 and the old one moves to slot 1, where it fades
    // out over the new anim's blend time: T + 200 + 100. It may still fire its frame commands
    // while it fades.
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, T + 200, 100);
    EXPECT_EQ(animator.Slot(0, 1).AnimNum(), IDLE1);
    EXPECT_EQ(animator.Slot(0, 1).EndTime(), T + 300);
    EXPECT_TRUE(animator.Slot(0, 1).FramesCommandsAllowed());
    // The same push with an exclusive_commands anim moves every older slot down once more and
    // silences the frame commands of both.
    animator.PlayAnim(ANIMCHANNEL_ALL, LONE, T + 250, 100);
    EXPECT_EQ(animator.Slot(0, 2).AnimNum(), IDLE1);
    EXPECT_FALSE(animator.Slot(0, 1).FramesCommandsAllowed());
    EXPECT_FALSE(animator.Slot(0, 2).FramesCommandsAllowed());

    // A clear with a blend time leaves the anim in slot 0 to fade until T + 500. With no blend
    // time, as below, the slot is emptied at once and its anim number goes back to 0.
    animator.Clear(ANIMCHANNEL_ALL, T + 300, 200);
    EXPECT_EQ(animator.Slot(0, 0).AnimNum(), LONE);
    EXPECT_EQ(animator.Slot(0, 0).EndTime(), T + 500);
    EXPECT_TRUE(animator.IsAnimating(T + 498));
    EXPECT_FALSE(animator.IsAnimating(T + 500));
    animator.Clear(ANIMCHANNEL_ALL, T + 300, 0);
    EXPECT_EQ(animator.Slot(0, 0).AnimNum(), 0);

    animator.CycleAnim(ANIMCHANNEL_TORSO, WALK, T, 0);
    // The legs take over the torso's anim together with its start time T, so both channels show
    // the same anim time. The copy may not fire frame commands; otherwise each frame's commands
    // would fire once per channel.
    animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, T + 10, 50);
    const vxAnimBlendChannel& legs = animator.Slot(ANIMCHANNEL_LEGS, 0);
    EXPECT_EQ(legs.AnimNum(), WALK);
    EXPECT_EQ(legs.StartTime(), T);
    EXPECT_FALSE(legs.FramesCommandsAllowed());
    // The fade starts two milliseconds before the call.
    EXPECT_FLOAT_EQ(legs.WeightAt(T + 8), 0.0f);
    // Counted from T + 8, 25 of the 50 milliseconds have passed.
    EXPECT_FLOAT_EQ(legs.WeightAt(T + 33), 0.5f);
    EXPECT_FLOAT_EQ(legs.WeightAt(T + 58), 1.0f);
    // Already in sync: only the weight fades again.
    animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, T + 100, 0);
    // An empty slot 1 proves that nothing was pushed for an anim that was already in step.
    EXPECT_EQ(animator.Slot(ANIMCHANNEL_LEGS, 1).AnimNum(), 0);

    // Channels run from 0 to 4, so 5 is the first number past the end and -1 the first before the
    // start. SyncToChannel gets a valid first channel to show that the second is checked as well.
    const std::string errors[] = {
        ErrorOf([&] { animator.PlayAnim(5, WALK, T, 0); }),    ErrorOf([&] { animator.CycleAnim(-1, WALK, T, 0); }),
        ErrorOf([&] { animator.SetFrame(5, WALK, 1, T, 0); }), ErrorOf([&] { animator.Clear(5, T, 0); }),
        ErrorOf([&] { animator.SyncToChannel(0, 5, T, 0); }),  ErrorOf([&] { animator.CurrentAnim(5); })};
    EXPECT_EQ(errors[0], "vxAnimator::PlayAnim : channel out of range");
    EXPECT_EQ(errors[1], "vxAnimator::CycleAnim : channel out of range");
    EXPECT_EQ(errors[2], "vxAnimator::SetFrame : channel out of range");
    EXPECT_EQ(errors[3], "vxAnimator::Clear : channel out of range");
    EXPECT_EQ(errors[4], "vxAnimator::SyncToChannel : channel out of range");
    EXPECT_EQ(errors[5], "vxAnimator::CurrentAnim : channel out of range");
}

TEST_F(AnimatorTest, JointModsStayOrderedWithOneRecordPerJoint) {
    vxMat3 m;
    m.Identity();
    animator.SetJointPos(5, JMOD_WORLD_REPLACE, vxVec3(1, 2, 3));
    // Joint 5 gets its axis in the record its position made. Each half has a mode of its own, so
    // the local axis must not disturb the world-replacing position.
    animator.SetJointAxis(5, JMOD_LOCAL, m);
    animator.SetJointPos(2, JMOD_LOCAL, vxVec3(0, 0, 1));
    animator.SetJointPos(4, JMOD_LOCAL, vxVec3(0, 0, 1));
    animator.SetJointPos(6, JMOD_LOCAL, vxVec3(0, 0, 1));  // outside the skeleton
    ASSERT_EQ(animator.NumJointMods(), 3);
    // The records come out sorted by joint number although joint 5 was set first.
    EXPECT_EQ(animator.JointModAt(0).jointnum, 2);
    EXPECT_EQ(animator.JointModAt(1).jointnum, 4);
    EXPECT_EQ(animator.JointModAt(2).jointnum, 5);
    EXPECT_EQ(animator.JointModAt(2).transformPos, JMOD_WORLD_REPLACE);
    EXPECT_EQ(animator.JointModAt(2).transformAxis, JMOD_LOCAL);
    animator.ClearJointMod(4);
    EXPECT_EQ(animator.NumJointMods(), 2);
}

// The expected frame, built with glm from the anims' local poses.
struct Oracle {
    // Local rotation and translation of each joint. They start at the model's own pose, so a joint
    // that no blend touches keeps it.
    std::vector<glm::quat> q;
    std::vector<glm::vec3> t;

    explicit Oracle(const vxFigureModel& model) {
        for (const vxJointQuat& j : model.pose) {
            // glm's quaternion constructor takes w first, the engine's members have it last.
            q.emplace_back(j.q.w, j.q.x, j.q.y, j.q.z);
            t.emplace_back(j.t.x, j.t.y, j.t.z);
        }
    }
    // The running weighted average of a channel: the first slot sets, later ones blend.
    void Blend(const vxMD5Anim* anim, int localTime, int cycles, const std::vector<int>& joints, float& acc, float w) {
        std::vector<vxJointQuat> pose(6);
        std::vector<int> all = {0, 1, 2, 3, 4, 5};
        // All six joints are interpolated, but only those in the channel's list are folded into
        // the result below.
        anim->GetInterpolatedFrame(anim->TimeToFrameBlend(localTime, cycles), pose.data(), all.data(), 6);
        // The weight gathered so far doubles as the first-slot flag. A caller that starts it above
        // zero makes even the first anim blend over what is there.
        const bool set = acc == 0.0f;
        acc += w;
        // Weights of 0.25 and then 0.75 give a fraction of 1 for the first pose and 0.75 / 1.0 for
        // the second, which is the weighted average of the two. With weights that add up to less
        // than one the result is still normalized.
        const float f = set ? 1.0f : w / acc;
        for (int j : joints) {
            const glm::quat target(pose[j].q.w, pose[j].q.x, pose[j].q.y, pose[j].q.z);
            q[j] = set ? target : glm::slerp(q[j], target, f);
            t[j] = set ? glm::vec3(pose[j].t.x, pose[j].t.y, pose[j].t.z)
                       : glm::mix(t[j], glm::vec3(pose[j].t.x, pose[j].t.y, pose[j].t.z), f);
        }
    }
};

// A row-vector axis (rows are the axes) as a column-vector rotation.
glm::mat3 ColumnRotation(const vxMat3& m) {
    // glm's constructor takes columns, so passing the rows transposes the matrix, which turns a
    // row-vector rotation into its column-vector equivalent.
    return glm::mat3(glm::vec3(m[0].x, m[0].y, m[0].z), glm::vec3(m[1].x, m[1].y, m[1].z),
                     glm::vec3(m[2].x, m[2].y, m[2].z));
}

// Modes are plain integers here so that the test can also pass a number outside the named modes.
struct Mod {
    int joint;
    int axisMode;
    int posMode;
    vxMat3 mat;
    vxVec3 pos;
};

// Model-space rotations and origins from local ones, with the modifications.
void Concatenate(const Oracle& o, const int* parents, const std::vector<Mod>& mods, const vxVec3& offset,
                 std::vector<glm::mat3>& R, std::vector<glm::vec3>& T) {
    R.assign(6, glm::mat3(1.0f));
    T.assign(6, glm::vec3(0.0f));
    // This relies on every parent having a lower number than its children: the parent's
    // model-space result is read as soon as the child is reached.
    for (int j = 0; j < 6; j++) {
        // The engine's quaternions turn row vectors: as a column rotation, the transpose.
        const glm::mat3 local = glm::transpose(glm::mat3_cast(o.q[j]));
        const glm::vec3 t = o.t[j];
        const Mod* mod = nullptr;
        for (const Mod& m : mods) {
            if (m.joint == j) {
                mod = &m;
            }
        }
        const glm::mat3 G = mod ? ColumnRotation(mod->mat) : glm::mat3(1.0f);
        const glm::vec3 P = mod ? glm::vec3(mod->pos.x, mod->pos.y, mod->pos.z) : glm::vec3(0.0f);
        const int axisMode = mod ? mod->axisMode : JMOD_NONE;
        const int posMode = mod ? mod->posMode : JMOD_NONE;
        // The root has no parent, so its rules differ. The local and world axis modes only swap
        // the order of the product, and a world position replaces the root's own position, where
        // for other joints it is added.
        if (j == 0) {
            R[0] = axisMode == JMOD_LOCAL                                             ? local * G
                   : axisMode == JMOD_WORLD                                           ? G * local
                   : axisMode == JMOD_LOCAL_REPLACE || axisMode == JMOD_WORLD_REPLACE ? G
                                                                                      : local;
            T[0] = posMode == JMOD_LOCAL                                              ? t + P
                   : (posMode >= JMOD_LOCAL_REPLACE && posMode <= JMOD_WORLD_REPLACE) ? P
                                                                                      : t;
            // The offset comes after the position mode, so it also moves a root whose position was
            // replaced, and through the parents it reaches the joints placed relative to it.
            T[0] += glm::vec3(offset.x, offset.y, offset.z);
            continue;
        }
        const glm::mat3& Rp = R[parents[j]];
        const glm::vec3& Tp = T[parents[j]];
        // With column vectors the rightmost factor acts first. G on the right therefore turns the
        // joint in its own space, and G on the left turns the finished joint in model space. A
        // replacing local mode drops the joint's own pose but keeps the parent's; a replacing
        // world mode drops both.
        switch (axisMode) {
            case JMOD_NONE: R[j] = Rp * local; break;
            case JMOD_LOCAL: R[j] = Rp * local * G; break;
            case JMOD_LOCAL_REPLACE: R[j] = Rp * G; break;
            case JMOD_WORLD: R[j] = G * Rp * local; break;
            case JMOD_WORLD_REPLACE: R[j] = G; break;
            // A mode outside the named ones leaves the joint at its local value, not joined to its
            // parent. The origin below follows the same rule.
            default: R[j] = local; break;
        }
        switch (posMode) {
            case JMOD_NONE: T[j] = Tp + Rp * t; break;
            // A local move is turned by the parent's rotation, whereas a world move is added along
            // the model's axes.
            case JMOD_LOCAL: T[j] = Tp + Rp * (t + P); break;
            case JMOD_LOCAL_REPLACE: T[j] = Tp + Rp * P; break;
            case JMOD_WORLD: T[j] = Tp + Rp * t + P; break;
            case JMOD_WORLD_REPLACE: T[j] = P; break;
            default: T[j] = t; break;
        }
    }
}

void ExpectJoints(vxAnimator& animator, const std::vector<glm::mat3>& R, const std::vector<glm::vec3>& T,
                  float epsilon) {
    int count = 0;
    vxJointMat* joints = nullptr;
    animator.GetJointList(count, joints);
    // An ASSERT inside a helper returns from the helper only, which is enough here to keep the
    // loop from reading a list of another size.
    ASSERT_EQ(count, 6);
    for (int j = 0; j < 6; j++) {
        const float* m = joints[j].ToFloatPtr();
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                // The engine stores three rows of four floats with the translation in the fourth
                // column, while glm indexes the column first; hence r * 4 + c against [c][r].
                EXPECT_NEAR(m[r * 4 + c], R[j][c][r], epsilon) << "joint " << j << " row " << r << " col " << c;
            }
            // Origins get ten times the tolerance, because small rotation errors are multiplied by
            // the distances along the chain.
            EXPECT_NEAR(m[r * 4 + 3], T[j][r], epsilon * 10) << "joint " << j << " row " << r;
        }
    }
}

vxMat3 RandomRotation(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    vxQuat q(d(rng), d(rng), d(rng), d(rng));
    // Four independent numbers aren't a unit quaternion, so they are scaled to length one before
    // the conversion to a matrix.
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return vxQuat(q.x / len, q.y / len, q.z / len, q.w / len).ToMat3();
}

TEST_F(AnimatorTest, BuildFrameMatchesTheOracleForWeightsModePairsAndTheEyelidOverride) {
    const float EPS = 3e-3f;
    std::mt19937 rng(7);
    const vxMD5Anim* walk = def->GetAnim(WALK)->SourceAnim(0);
    const vxMD5Anim* idle1 = def->GetAnim(IDLE1)->SourceAnim(0);
    const vxMD5Anim* idle2 = def->GetAnim(IDLE2)->SourceAnim(0);
    std::vector<int> all = {0, 1, 2, 3, 4, 5};
    // Six values against the five modes that Concatenate names: the sixth exercises the default
    // branch, for axis and position separately and together.
    for (int axisMode = 0; axisMode <= 5; axisMode++) {
        for (int posMode = 0; posMode <= 5; posMode++) {
            SCOPED_TRACE(std::to_string(axisMode) + " " + std::to_string(posMode));
            vxAnimator a;
            a.SetModel("figure");
            const int T0 = 1000;
            std::uniform_int_distribution<int> blend(50, 400);
            const int B = blend(rng);
            const int t1 = T0 + 100;
            // The latest choice is t1 + B - 2, where idle1's weight is (B - 1) / B. That stays
            // below one, so the walk under it always contributes to the frame.
            const int at = t1 + std::uniform_int_distribution<int>(0, B - 2)(rng);
            // A cross-fade on channel 0: walk fading out, idle1 fading in.
            a.CycleAnim(ANIMCHANNEL_ALL, WALK, T0, 0);
            a.CycleAnim(ANIMCHANNEL_ALL, IDLE1, t1, B);
            // Eyelids on top, half way in.
            a.CycleAnim(ANIMCHANNEL_EYELIDS, IDLE2, at - 49, 100);
            // Joint 3 tests the rules for a joint with a parent, and joint 0 those of the root.
            // The remainder by 5 keeps the root on named modes.
            std::vector<Mod> mods = {{3, axisMode, posMode, RandomRotation(rng), vxVec3(1, -2, 0.5f)},
                                     {0, axisMode % 5, posMode % 5, RandomRotation(rng), vxVec3(0.5f, 0, 1)}};
            for (const Mod& m : mods) {
                a.SetJointAxis(m.joint, static_cast<vxJointModMode>(m.axisMode), m.mat);
                a.SetJointPos(m.joint, static_cast<vxJointModMode>(m.posMode), m.pos);
            }
            ASSERT_TRUE(a.BuildFrame(at));

            Oracle o(*figure);
            const float wIn = std::min(1.0f, static_cast<float>(at - (t1 - 1)) / B);
            float acc = 0.0f;
            // The newest slot comes first, as in the channel. It sets the pose, and the older walk
            // then blends in with the rest of the weight.
            o.Blend(idle1, (at - t1) % idle1->Length(), -1, all, acc, wIn);
            o.Blend(walk, (at - T0) % walk->Length(), -1, all, acc, 1.0f - wIn);
            float eyelid = 1.0f - 0.5f;  // the override leaves room for the eyelid slot's weight
            // The eyelid weight starts at 0.5, not zero, so this call blends: 0.5 / (0.5 + 0.5)
            // takes joint 5 halfway from the channel-0 result to idle2.
            o.Blend(idle2, (at - (at - 49)) % idle2->Length(), -1, {5}, eyelid, 0.5f);
            std::vector<glm::mat3> R;
            std::vector<glm::vec3> T;
            Concatenate(o, def->JointParents(), mods, def->ModelOffset(), R, T);
            ExpectJoints(a, R, T, EPS);
        }
    }
}

TEST_F(AnimatorTest, ChannelsBelowAFullBaseBlendOverItAndAFigurePoseTakesItsJoints) {
    const vxMD5Anim* walk = def->GetAnim(WALK)->SourceAnim(0);
    const vxMD5Anim* idle2 = def->GetAnim(IDLE2)->SourceAnim(0);
    const int T0 = 1000;
    // With the fade counted from T0 - 1, the walk's weight is (59 + 1) / 200 = 0.3.
    const int at = T0 + 59;
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, T0, 200);  // weight 0.3 at this time
    animator.CycleAnim(ANIMCHANNEL_TORSO, IDLE2, T0, 0);
    ASSERT_TRUE(animator.BuildFrame(at));
    Oracle o(*figure);
    float acc = 0.0f;
    o.Blend(walk, at - T0, -1, {0, 1, 2, 3, 4, 5}, acc, 0.3f);
    // The walk's 0.3 carries over into the torso's blend, so joints 2 and 3 move 1.0 / 1.3, about
    // 77 percent, of the way to idle2. The other joints show the walk alone.
    o.Blend(idle2, at - T0, -1, {2, 3}, acc, 1.0f);
    std::vector<glm::mat3> R;
    std::vector<glm::vec3> T;
    Concatenate(o, def->JointParents(), {}, def->ModelOffset(), R, T);
    ExpectJoints(animator, R, T, 3e-3f);

    // At full base weight the torso is not blended.
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, T0, 0);
    // This time has already been built, so without the forcing flag the old frame would stay and
    // the changed weight would go unseen.
    ASSERT_TRUE(animator.BuildFrame(at, true));
    Oracle full(*figure);
    acc = 0.0f;
    full.Blend(walk, at - T0, -1, {0, 1, 2, 3, 4, 5}, acc, 1.0f);
    Concatenate(full, def->JointParents(), {}, def->ModelOffset(), R, T);
    ExpectJoints(animator, R, T, 3e-3f);

    // A figure pose with both axis and origin of the head puts the head there in model space.
    std::mt19937 rng(3);
    const vxMat3 axis = RandomRotation(rng);
    // The calls belong in this order: start the pose, set its joints, then finish it against an
    // anim, with bounds and a time. The pose time also keeps the animator animating, up to and
    // including at + 100 as checked at the end.
    animator.InitAFPose();
    animator.SetAFPoseJointMod(4, AFPOSE_BOTH, axis, vxVec3(4, 5, 6));
    animator.FinishAFPose(POSE, vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)), at + 100);
    // Both channels are emptied so that the figure pose alone decides the frame.
    animator.Clear(ANIMCHANNEL_ALL, at, 0);
    animator.Clear(ANIMCHANNEL_TORSO, at, 0);
    ASSERT_TRUE(animator.BuildFrame(at + 1));
    vxVec3 origin;
    vxMat3 got;
    // Joint 4 is the head.
    ASSERT_TRUE(animator.GetJointTransform(4, at + 1, origin, got));
    EXPECT_NEAR(origin.x, 4 + 1, 1e-3f);  // the model offset moves the whole figure
    EXPECT_NEAR(origin.y, 5 + 2, 1e-3f);
    EXPECT_NEAR(origin.z, 6 + 3, 1e-3f);
    for (int r = 0; r < 3; r++) {
        EXPECT_NEAR((got[r] - axis[r]).Length(), 0.0f, 2e-3f);
    }
    EXPECT_TRUE(animator.IsAnimating(at + 100));
    EXPECT_FALSE(animator.IsAnimating(at + 101));
}

// A figure pose works in space the animator keeps: a pose after another, of other joints, gives
// the very bits a fresh animator gives it, with no joint of the first pose left marked (a marked
// joint is taken from the pose instead of the walk blended under it).
TEST_F(AnimatorTest, AFigurePoseAfterAnotherHasTheBitsOfAFreshAnimatorsPose) {
    std::mt19937 rng(5);
    const vxMat3 headAxis = RandomRotation(rng);
    const vxMat3 axis = RandomRotation(rng);
    const vxBounds bounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    const auto pose = [&](vxAnimator& a, int joint, const vxMat3& jointAxis, int time) {
        a.InitAFPose();
        a.SetAFPoseJointMod(joint, AFPOSE_AXIS, jointAxis, vxVec3(0, 0, 0));
        a.FinishAFPose(POSE, bounds, time);
        EXPECT_TRUE(a.BuildFrame(time, true));
    };
    const auto joints = [](vxAnimator& a) {
        int count = 0;
        vxJointMat* list = nullptr;
        a.GetJointList(count, list);
        // Copying the raw bytes into a string allows a comparison bit for bit and keeps the frame
        // after the animator reuses its list.
        return std::string(reinterpret_cast<const char*>(list), count * sizeof(vxJointMat));
    };
    vxAnimator fresh;
    fresh.SetModel("figure");
    // Both animators cycle the walk from the same time, so at 2000 the blend under the pose is the
    // same and a difference can come only from the earlier head pose.
    fresh.CycleAnim(ANIMCHANNEL_ALL, WALK, 900, 0);
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, 900, 0);
    pose(fresh, 1, axis, 2000);
    pose(animator, 4, headAxis, 1000);
    const std::string first = joints(animator);
    pose(animator, 1, axis, 2000);
    EXPECT_EQ(joints(fresh), joints(animator));
    // The two frames of the reused animator must differ, or the equality above could hold because
    // its joint list had stopped changing.
    EXPECT_NE(first, joints(animator));
}

TEST_F(AnimatorTest, BuildsOncePerGameTimeAndOnceMoreAfterStopping) {
    vxAnimTestEntity ent;
    animator.SetEntity(&ent);
    animator.PlayAnim(ANIMCHANNEL_ALL, IDLE1, 1000, 0);
    // A playing animator keeps its entity animating; once it stops the entity presents once more.
    EXPECT_EQ(ent.thinkFlags, THINK_ANIMATE);
    EXPECT_TRUE(ent.IsActive());
    EXPECT_TRUE(animator.BuildFrame(1010));
    // A second build at the same time does nothing and reports false; the flag in the next line
    // forces one.
    EXPECT_FALSE(animator.BuildFrame(1010));
    EXPECT_TRUE(animator.BuildFrame(1010, true));
    const int end = 1000 + def->GetAnim(IDLE1)->LengthMs();
    EXPECT_TRUE(animator.BuildFrame(1020));
    // Running the commands past the anim's end is what notices that nothing plays any more. It
    // swaps the animate flag for the present flag and leaves one build pending, which end + 16
    // uses up, so end + 32 builds nothing.
    animator.RunFrameCommands(end, end + 16);
    EXPECT_TRUE(animator.StopUpdatePending());
    EXPECT_EQ(ent.thinkFlags, THINK_PRESENT);
    EXPECT_TRUE(animator.BuildFrame(end + 16));
    EXPECT_FALSE(animator.BuildFrame(end + 32));
    // The fixture's animator outlives this entity.
    animator.SetEntity(nullptr);
    vxBounds b;
    // Without a model there are no joints, so both calls must report failure and do nothing more.
    vxAnimator unbound;
    EXPECT_FALSE(unbound.FrameBounds(0, b));
    EXPECT_FALSE(unbound.BuildFrame(0));
}

// Each walk instance must report its frames once each, in order: 0, 1, ... 23, 0, ...
class FrameWalk {
public:
    bool Next(int frame) {
        // After a restart the first frame must be 0. From then on each must follow the last, and
        // 23 is followed by 0. A skipped frame and a repeated one both fail.
        const bool ok = last < 0 ? frame == 0 : frame == (last + 1) % 24;
        last = frame;
        return ok;
    }
    void Restart() { last = -1; }
    int last = -1;
};

TEST_F(AnimatorTest, EveryPassedFrameFiresOnceOverRandomStepsRatesAndPlaysFromCommands) {
    std::string frames;
    for (int k = 1; k <= 24; k++) {
        // Every name that the generated melee commands mention gets an empty entry among the
        // game's definitions.
        game.defs["f" + std::to_string(k)] = vxDict();
        game.defs["g" + std::to_string(k)] = vxDict();
        frames += "frame " + std::to_string(k) + " melee %" + std::to_string(k) + "\n";
    }
    auto commands = [&](char letter) {
        std::string text = frames;
        // Each pass replaces one placeholder and searches from the start again; it ends because
        // the letter put in is not a '%'. Two anims with different letters let the event lines
        // tell which one fired.
        for (size_t p = text.find('%'); p != std::string::npos; p = text.find('%')) {
            text[p] = letter;
        }
        return text;
    };
    // Clearing the declarations drops the fixture's "figure" too, so the pointer to it must be set
    // anew.
    decls.Clear();
    def = Define("steps", "{ mesh models/figure.md5mesh\nanim walk anims/walk24.md5anim {\n" + commands('f') +
                              "}\nanim run anims/walk24.md5anim {\n" + commands('g') + "} }");
    ASSERT_EQ(def->GetState(), PARSED);
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // The entity outlives its animator, as an animated entity's own animator does.
        vxAnimTestEntity ent;
        vxAnimator a;
        a.SetModel("steps");
        a.SetEntity(&ent);
        // Index 0 follows the anim whose events carry 'f' and index 1 the one with 'g'. Adding one
        // to the index gives the anim number.
        FrameWalk walks[2];
        int current = 0;
        int now = 1000;
        int lastSwitch = now;
        a.CycleAnim(ANIMCHANNEL_ALL, 1, now, 0);
        bool broken = false;
        int clearedWalk = -1;
        ent.onEvent = [&](const std::string& line) {
            // The letter stands after twelve characters of the event line and the frame number
            // follows it. The numbers count from 1, the walk from 0.
            const int which = line[12] == 'f' ? 0 : 1;
            const int frame = std::stoi(line.substr(13)) - 1;
            // Next is the left operand, so it runs for every event and keeps the position up to
            // date, while only the first break of a seed is reported.
            if (!walks[which].Next(frame) && !broken) {
                broken = true;
                ADD_FAILURE() << line << " after frame " << walks[which].last << " at " << now;
            }
            // Now and then a command starts the other anim, fading the running one out, or
            // clears the channel first.
            if (now - lastSwitch >= 400 && std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
                current = 1 - current;
                walks[current].Restart();
                if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
                    // The cleared anim still fires the rest of this step's frames.
                    a.Clear(ANIMCHANNEL_ALL, now, 0);
                    // Its remaining frames are still checked against the old position, so the
                    // restart has to wait until RunFrameCommands has returned.
                    clearedWalk = 1 - current;
                }
                a.PlayAnim(ANIMCHANNEL_ALL, current + 1, now, 50);
                // The anim was started with PlayAnim, which ends after one pass; the count of -1
                // keeps it going until the next switch.
                a.CurrentAnim(ANIMCHANNEL_ALL)->SetCycleCount(-1);
                lastSwitch = now;
            }
        };
        for (int step = 0; step < 300 && !broken; step++) {
            // Each step begins exactly where the previous one ended. A gap would lose frames and
            // an overlap would fire some twice.
            const int from = now;
            now += std::uniform_int_distribution<int>(1, 120)(rng);
            // Rates change where the anim time stays exact (an even elapsed time).
            vxAnimBlendChannel* slot = a.CurrentAnim(ANIMCHANNEL_ALL);
            // At half rate 10 elapsed milliseconds give an anim time of 5, but 11 would give 5.5
            // and lose the half to rounding. That could move a frame across the step's border, so
            // odd elapsed times are skipped.
            if (std::uniform_int_distribution<int>(0, 19)(rng) == 0 && (from - slot->StartTime()) % 2 == 0) {
                const float rates[] = {0.5f, 1.0f, 2.0f};
                slot->SetPlaybackRate(from, rates[std::uniform_int_distribution<int>(0, 2)(rng)]);
            }
            a.RunFrameCommands(from, now);
            // The step is over and the cleared anim can fire no more.
            if (clearedWalk >= 0) {
                walks[clearedWalk].Restart();
                clearedWalk = -1;
            }
        }
        EXPECT_FALSE(broken);
        // A run in which no command fired would pass the order check, so a minimum number of
        // events is required as well.
        EXPECT_GT(ent.events.size(), 100u);
    }
}

class AnimatorSaveTest : public AnimatorTest {
protected:
    // One large buffer serves all saves of a test. Save returns a copy of the written part, so an
    // earlier result survives the next call.
    std::vector<char> buffer = std::vector<char>(1 << 16);

    std::vector<char> Save(const vxAnimator& a) {
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            // The object table goes before the animator, and Restore below mirrors that by
            // creating the objects before it reads the animator.
            savefile.WriteObjectTable();
            a.Save(&savefile);
        }
        return std::vector<char>(buffer.begin(), buffer.begin() + out.Tell());
    }
    void Restore(vxAnimator& a, const std::vector<char>& bytes) {
        vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        a.Restore(&restore);
    }
};

TEST_F(AnimatorSaveTest, SaveRestoreSaveGivesTheSameBytesAndTheSameJoints) {
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, 1000, 100);
    animator.PlayAnim(ANIMCHANNEL_TORSO, IDLE1, 1050, 0);
    vxMat3 m;
    m.Identity();
    animator.SetJointAxis(3, JMOD_WORLD, m);
    animator.BuildFrame(1100);
    const std::vector<char> first = Save(animator);
    vxAnimator restored;
    Restore(restored, first);
    EXPECT_EQ(Save(restored), first);
    // Equal bytes alone could hide state that is left out of the record. Building both at a later
    // time shows that the restored slots and joint modification also carry on identically.
    ASSERT_TRUE(animator.BuildFrame(1200));
    ASSERT_TRUE(restored.BuildFrame(1200));
    int n1 = 0;
    int n2 = 0;
    vxJointMat* j1 = nullptr;
    vxJointMat* j2 = nullptr;
    animator.GetJointList(n1, j1);
    restored.GetJointList(n2, j2);
    ASSERT_EQ(n1, n2);
    EXPECT_EQ(memcmp(j1, j2, n1 * sizeof(vxJointMat)), 0);
}

// A kept joint answer stands only while the change count does: every change of what a built
// joint or the choice to build reads moves it on, each row alone; reads and an idle figure's
// later times leave it.
TEST_F(AnimatorSaveTest, TheChangeCountMovesOnWithEveryChangeAndStandsThroughReads) {
    const int t = 1000;
    // Taken before the rows run, for the last of them to restore.
    const std::vector<char> saved = Save(animator);
    vxMat3 turn;
    turn.Identity();
    // One animator goes through the rows in order, and several need what came before: clearing the
    // modification of joint 3 needs the row that set it, and the figure pose rows follow start,
    // joint, weight, finish, clear. Merely handing out a slot for change counts too, since the
    // caller may write through the pointer.
    const struct {
        const char* what;
        std::function<void(vxAnimator&)> change;
    } changes[] = {
        {"play", [&](vxAnimator& a) { a.PlayAnim(ANIMCHANNEL_ALL, IDLE1, t, 0); }},
        {"cycle", [&](vxAnimator& a) { a.CycleAnim(ANIMCHANNEL_TORSO, WALK, t, 100); }},
        {"set a frame", [&](vxAnimator& a) { a.SetFrame(ANIMCHANNEL_LEGS, WALK, 3, t, 0); }},
        {"sync", [&](vxAnimator& a) { a.SyncToChannel(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, t, 0); }},
        {"sync the same anim again",
         [&](vxAnimator& a) { a.SyncToChannel(ANIMCHANNEL_HEAD, ANIMCHANNEL_TORSO, t, 50); }},
        {"a slot handed out for change", [&](vxAnimator& a) { a.CurrentAnim(ANIMCHANNEL_ALL); }},
        {"clear a channel", [&](vxAnimator& a) { a.Clear(ANIMCHANNEL_TORSO, t, 0); }},
        {"joint position", [&](vxAnimator& a) { a.SetJointPos(3, JMOD_LOCAL, vxVec3(1, 2, 3)); }},
        {"joint axis", [&](vxAnimator& a) { a.SetJointAxis(4, JMOD_WORLD, turn); }},
        {"clear a joint mod", [&](vxAnimator& a) { a.ClearJointMod(3); }},
        {"clear the joint mods", [&](vxAnimator& a) { a.ClearJointMods(); }},
        {"origin offset flag", [&](vxAnimator& a) { a.SetOriginOffsetFlag(false); }},
        {"start a figure pose", [&](vxAnimator& a) { a.InitAFPose(); }},
        {"a figure pose joint", [&](vxAnimator& a) { a.SetAFPoseJointMod(4, AFPOSE_AXIS, turn, vxVec3(0, 0, 0)); }},
        {"a figure pose weight", [&](vxAnimator& a) { a.SetAFPoseBlendWeight(0.5f); }},
        {"finish the figure pose",
         [&](vxAnimator& a) { a.FinishAFPose(POSE, vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)), t); }},
        {"keep a figure pose time", [&](vxAnimator& a) { a.KeepAFPoseTime(t + 5); }},
        {"clear the figure pose", [&](vxAnimator& a) { a.ClearAFPose(); }},
        {"keep a build time", [&](vxAnimator& a) { a.KeepBuildTime(t - 5); }},
        {"a frame built", [&](vxAnimator& a) { a.BuildFrame(t + 1, true); }},
        {"clear every channel", [&](vxAnimator& a) { a.ClearAllChannels(t + 1, 0); }},
        {"stop after the last frame", [&](vxAnimator& a) { a.RunFrameCommands(t + 1, t + 17); }},
        {"a new model", [&](vxAnimator& a) { a.SetModel("figure"); }},
        {"a restore", [&](vxAnimator& a) { Restore(a, saved); }},
    };
    for (const auto& row : changes) {
        const unsigned int before = animator.ChangeCount();
        row.change(animator);
        // Only a difference is asked for, because one change may move the count by more than one.
        EXPECT_NE(animator.ChangeCount(), before) << row.what;
    }

    // Reads leave it, and so does a figure that has stopped as time goes on.
    animator.PlayAnim(ANIMCHANNEL_ALL, IDLE1, t, 0);
    ASSERT_TRUE(animator.BuildFrame(t));
    const unsigned int built = animator.ChangeCount();
    vxVec3 offset;
    vxMat3 axis;
    EXPECT_TRUE(animator.GetJointTransform(2, t, offset, axis));
    EXPECT_TRUE(animator.GetJointLocalTransform(2, t, offset, axis));
    EXPECT_NE(animator.JointNow(4, t), nullptr);
    EXPECT_TRUE(animator.IsAnimating(t));
    EXPECT_EQ(animator.Slot(ANIMCHANNEL_ALL, 0).AnimNum(), IDLE1);
    EXPECT_EQ(animator.ChangeCount(), built);
    const int end = t + def->GetAnim(IDLE1)->LengthMs();
    // The figure stops here, and the one build still owed is made before the count is taken;
    // otherwise that build would move the count inside the loop.
    animator.RunFrameCommands(end, end + 16);
    ASSERT_TRUE(animator.BuildFrame(end + 16));
    const unsigned int stopped = animator.ChangeCount();
    for (int later = end + 32; later < end + 320; later += 16) {
        EXPECT_NE(animator.JointNow(4, later), nullptr);
        EXPECT_FALSE(animator.BuildFrame(later));
    }
    EXPECT_EQ(animator.ChangeCount(), stopped);
}

TEST_F(AnimatorSaveTest, ARestoreThatDoesNotFitTheDefinitionWarnsAndTakesTheDefaultPose) {
    animator.SetJointPos(5, JMOD_LOCAL, vxVec3(1, 0, 0));
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, 1000, 0);
    // The record holds what the new mesh cannot take: six joints, a modification of joint 5 and a
    // slot playing anim 3.
    const std::vector<char> bytes = Save(animator);
    // The mesh changed: three joints now, so the saved joints and joint 5 do not fit.
    models.models["models/small.md5mesh"] =
        new vxFigureModel("models/small.md5mesh", {{"origin", -1}, {"hips", 0}, {"spine", 1}},
                          {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 40, 0, 0, 0), PoseJoint(0, 0, 10, 0, 0, 0)});
    // The name stays "figure", so the restore finds the new definition, which has three joints and
    // no anims.
    decls.Clear();
    Define("figure", "{ mesh models/small.md5mesh }");
    // Drops the warnings raised so far, so that front and back below belong to the restore.
    TakeWarnings();
    vxAnimator restored;
    Restore(restored, bytes);
    EXPECT_EQ(restored.NumJoints(), 3);
    EXPECT_EQ(restored.NumJointMods(), 0);
    const std::vector<std::string> warnings = TakeWarnings();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "Animator of model 'models/small.md5mesh' does not fit its save game: default pose");
    EXPECT_EQ(warnings.front(), "Anim number 3 out of range for model 'models/small.md5mesh' during save game");
    // Joint 2 is the last of the new skeleton. Setting and building it shows that the animator is
    // usable after falling back.
    restored.SetJointPos(2, JMOD_LOCAL, vxVec3(0, 0, 1));
    EXPECT_TRUE(restored.BuildFrame(5000));
}

TEST_F(AnimatorSaveTest, AnEntityReferenceToAnotherClassIsRefused) {
    vxThread* thread = new vxThread;
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        // The thread must be in the table before the table is written, for the reference below to
        // resolve to it.
        savefile.AddObject(thread);
        savefile.WriteObjectTable();
        // The record is written by hand as far as the entity reference and stops there, so the
        // refusal must come on reading that reference.
        savefile.WriteString("");
        savefile.WriteObject(thread);
    }
    const std::vector<char> bytes(buffer.begin(), buffer.begin() + out.Tell());
    delete thread;
    vxAnimator restored;
    EXPECT_EQ(ErrorOf([&] { Restore(restored, bytes); }), "vxAnimator::Restore : the entity is a 'vxThread'");
    EXPECT_EQ(restored.GetEntity(), nullptr);
}

TEST_F(AnimatorTest, SkeletonsBeyondTheStackBoundBuildOnTheHeap) {
    // More joints than the stack bound allows, whatever its value.
    const int n = ANIM_MaxStackJoints + 72;
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<std::string> names;
    std::vector<vxJointQuat> pose;
    std::string anim = "MD5Version 10\ncommandline \"\"\nnumFrames 2\nnumJoints " + std::to_string(n) +
                       "\nframeRate 24\nnumAnimatedComponents 1\nhierarchy {\n";
    std::string base = "baseframe {\n";
    // All names are stored before the next loop takes their c_str pointers. Growing the vector
    // between could move the strings and leave the skeleton with dangling pointers.
    for (int i = 0; i < n; i++) {
        names.push_back("j" + std::to_string(i));
    }
    for (int i = 0; i < n; i++) {
        skeleton.push_back({names[i].c_str(), i - 1});
        pose.push_back(PoseJoint(0, 0, 1, 0, 0, 0));
        // A plain chain: each joint's parent is the one before, and the first has -1. Only the
        // last joint has an animated component, the x part of its rotation, which is 0 in the
        // first frame and 0.5 in the second.
        anim += "\"" + names[i] + "\" " + std::to_string(i - 1) + (i == n - 1 ? " 8 0\n" : " 0 0\n");
        base += "( 0 0 1 ) ( 0 0 0 )\n";
    }
    anim +=
        "}\nbounds {\n( 0 0 0 ) ( 1 1 1 )\n( 0 0 0 ) ( 1 1 1 )\n}\n" + base + "}\nframe 0 {\n0\n}\nframe 1 {\n0.5\n}\n";
    files.files["anims/long.md5anim"] = anim;
    models.models["models/long.md5mesh"] = new vxFigureModel("models/long.md5mesh", skeleton, pose);
    Define("long", "{ mesh models/long.md5mesh anim bend anims/long.md5anim }");
    vxAnimator a;
    a.SetModel("long");
    // Holds the second frame, the one where the last joint is turned.
    a.SetFrame(ANIMCHANNEL_ALL, 1, 2, 1000, 0);
    ASSERT_TRUE(a.BuildFrame(1000));
    vxVec3 origin;
    vxMat3 axis;
    vxVec3 root;
    ASSERT_TRUE(a.GetJointTransform(0, 1000, root, axis));
    ASSERT_TRUE(a.GetJointTransform(n - 1, 1000, origin, axis));
    EXPECT_NEAR(origin.z - root.z, static_cast<float>(n - 1), 1e-2f);  // every joint one unit above its parent
    EXPECT_NEAR(origin.x, 0.0f, 1e-4f);
    // With x = 0.5 the unit quaternion has w = sqrt(1 - 0.25), and the matrix element is 2 * x *
    // w, about 0.866. The sign depends on the row or column convention, so only the size is
    // compared.
    EXPECT_NEAR(std::fabs(axis[1].z), 2 * 0.5f * std::sqrt(0.75f), 1e-3f);  // the last joint turned about x
}

// The frame without joint mods has the bits of the processor's two passes (every joint made a
// matrix, then each joined to its parent) over the same interpolated frame: the figure's chain
// with its offset, and a branching skeleton whose joints join parents other than the one before.
TEST_F(AnimatorTest, FramesWithoutJointModsHaveTheBitsOfTheTwoPassJoin) {
    // Joints a..f: b and c on a, d on c, e on b, f on d; every component animated.
    const std::vector<std::pair<const char*, int>> branches = {{"a", -1}, {"b", 0}, {"c", 0},
                                                               {"d", 2},  {"e", 1}, {"f", 3}};
    std::string text =
        "MD5Version 10\ncommandline \"\"\nnumFrames 5\nnumJoints 6\nframeRate 24\n"
        "numAnimatedComponents 36\nhierarchy {\n";
    std::vector<vxJointQuat> pose;
    for (int j = 0; j < 6; j++) {
        // The flag value 63 sets all six component bits, and each joint's values start at j * 6,
        // which accounts for the 36 components in the header.
        text += std::string("\"") + branches[j].first + "\" " + std::to_string(branches[j].second) + " 63 " +
                std::to_string(j * 6) + "\n";
        pose.push_back(PoseJoint(0.5f * j, 1, 2, 0.1f, 0, 0));
    }
    text += "}\nbounds {\n";
    for (int f = 0; f < 5; f++) {
        text += "( -9 -9 -9 ) ( 9 9 9 )\n";
    }
    text += "}\nbaseframe {\n";
    for (int j = 0; j < 6; j++) {
        text += "( 0 0 1 ) ( 0 0 0 )\n";
    }
    text += "}\n";
    for (int f = 0; f < 5; f++) {
        text += "frame " + std::to_string(f) + " {\n";
        for (int j = 0; j < 6; j++) {
            // The angle differs for each frame and joint, so reading a wrong joint or frame gives
            // visibly different numbers. The rotation parts stay within 0.4, 0.3 and 0.2; their
            // squares add up to at most 0.29, which leaves a real w.
            const float a = 0.37f * static_cast<float>(f + 2 * j + 1);
            char line[160];
            snprintf(line, sizeof(line), "%.5f %.5f %.5f %.5f %.5f %.5f\n", 3 * std::sin(a), 2 * std::cos(a), 1 + a,
                     0.4f * std::sin(a), 0.3f * std::cos(2 * a), 0.2f * std::sin(3 * a));
            text += line;
        }
        text += "}\n";
    }
    files.files["anims/branches.md5anim"] = text;
    models.models["models/branches.md5mesh"] = new vxFigureModel("models/branches.md5mesh", branches, pose);
    Define("branches", "{ mesh models/branches.md5mesh offset ( -3 0.25 7 ) anim wave anims/branches.md5anim }");

    struct Case {
        const char* model;
        int anim;
        int elapsed;
        bool removeOrigin;
    };
    const Case cases[] = {{"figure", WALK, 0, false}, {"figure", WALK, 29, false}, {"figure", WALK, 517, true},
                          {"figure", TURN, 70, true}, {"branches", 1, 13, false},  {"branches", 1, 100, true},
                          {"branches", 1, 149, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.elapsed) + (c.removeOrigin ? " no origin" : ""));
        const vxDeclModelDef* modelDef =
            static_cast<const vxDeclModelDef*>(decls.FindType(DECL_MODELDEF, c.model, false));
        ASSERT_NE(modelDef, nullptr);
        vxAnimator a;
        a.SetModel(c.model);
        a.SetOriginOffsetFlag(c.removeOrigin);
        const int T0 = 1000;
        // With a single slot at full weight the frame is exactly the interpolated anim, and no
        // blending rounds the bits.
        a.CycleAnim(ANIMCHANNEL_ALL, c.anim, T0, 0);
        ASSERT_TRUE(a.BuildFrame(T0 + c.elapsed, true));

        const int n = modelDef->NumJoints();
        const vxModelAnim* anim = modelDef->GetAnim(c.anim);
        const vxMD5Anim* md5 = anim->SourceAnim(0);
        std::vector<vxJointQuat> frame(modelDef->DefaultPose(), modelDef->DefaultPose() + n);
        std::vector<int> all(n);
        for (int j = 0; j < n; j++) {
            all[j] = j;
        }
        md5->GetInterpolatedFrame(md5->TimeToFrameBlend(c.elapsed % md5->Length(), -1), frame.data(), all.data(), n);
        if (c.removeOrigin) {
            frame[0].t.Zero();
            // Such an anim turns the root as well, so removing the origin also replaces its
            // rotation by a fixed quarter turn about x.
            if (anim->Flags().anim_turn) {
                frame[0].q = vxQuat(-0.70710677f, 0.0f, 0.0f, 0.70710677f);
            }
        }
        std::vector<vxJointMat> expected(n);
        simdProcessor->ConvertJointQuatsToJointMats(expected.data(), frame.data(), n);
        // The offset is added to the root before the joints are joined, so it carries down to all
        // of them. The join starts at joint 1, as the root has no parent.
        expected[0].SetTranslation(expected[0].ToVec3() + modelDef->ModelOffset());
        simdProcessor->TransformJoints(expected.data(), modelDef->JointParents(), 1, n - 1);

        int count = 0;
        vxJointMat* joints = nullptr;
        a.GetJointList(count, joints);
        ASSERT_EQ(count, n);
        // A tolerance would hide a change in the order of the float operations; comparing memory
        // does not.
        EXPECT_EQ(memcmp(joints, expected.data(), n * sizeof(vxJointMat)), 0);
    }
}

TEST_F(AnimatorTest, EditFrameHoldsTheEndsAndWarnsForAnotherSkeleton) {
    const vxMD5Anim* walk = def->GetAnim(WALK)->SourceAnim(0);
    vxJointMat joints[6];
    struct Case {
        int time;
        float rootX;  // the origin walks one unit a frame
    };
    // Times outside the anim hold its first or last frame and do not wrap: three lengths give
    // frame 23 of 0 to 23, and so x = 23.
    for (const Case& c : {Case{-50, 0.0f}, Case{0, 0.0f}, Case{WALK_MS * 3, 23.0f}}) {
        ANIM_CreateAnimFrame(figure, walk, 6, joints, c.time, vxVec3(0, 0, 5), false);
        EXPECT_NEAR(joints[0].ToVec3().x, c.rootX, 1e-4f) << c.time;
        EXPECT_NEAR(joints[0].ToVec3().z, 5.0f, 1e-4f);
    }
    // With the origin removed the root stands exactly at the offset, even at the end of the walk.
    ANIM_CreateAnimFrame(figure, walk, 6, joints, WALK_MS, vxVec3(0, 0, 5), true);
    EXPECT_EQ(joints[0].ToVec3(), vxVec3(0, 0, 5));

    files.files["anims/walk.md5anim"] = AnimFixture("walk.md5anim");
    ANIM_CreateAnimFrame(figure, animCache.GetAnim("anims/walk.md5anim"), 6, joints, 0, vxVec3(1, 1, 1), false);
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"Model 'models/figure.md5mesh' has different # of joints "
                                                       "than anim 'anims/walk.md5anim'"});
    // After the warning the call still fills the joints, here with the offset and an unrotated
    // axis, so the caller has something to draw.
    EXPECT_EQ(joints[3].ToVec3(), vxVec3(1, 1, 1));
    EXPECT_EQ(joints[3].ToMat3()[0], vxVec3(1, 0, 0));
    // A joint count that differs from the model's, or a null joint array, raises an error where an
    // anim that doesn't match only warns.
    EXPECT_EQ(ErrorOf([&] { ANIM_CreateAnimFrame(figure, walk, 5, joints, 0, vxVec3(), false); }),
              "ANIM_CreateAnimFrame: different # of joints in renderEntity_t than in model (models/figure.md5mesh)");
    EXPECT_EQ(ErrorOf([&] { ANIM_CreateAnimFrame(figure, walk, 6, nullptr, 0, vxVec3(), false); }),
              "ANIM_CreateAnimFrame: NULL joint frame pointer on model (models/figure.md5mesh)");
}

}  // namespace
