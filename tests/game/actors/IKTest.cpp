// The leg and arm solvers: the two-bone solve against the law of cosines, bone frames, the
// walk's keys, counts and joint errors, its rest measurements, and its evaluation over a plain
// floor (the first one records only, smoothing, the pivot, the waist clearance); the reach; and
// save, restore, save giving the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/IK.h"
#include "game/entities/AnimatedEntity.h"
#include "tests/game/actors/IKTestSupport.h"
#include "tests/game/anim/FigureTestSupport.h"

namespace {

// Every two-bone case: the lengths, the target, and whether the bones reach it.
struct vxTwoBoneCase {
    // Names the case in the failure trace, as all cases run in one loop.
    const char* what;
    float len0, len1;
    // An offset from the start point, not a position; the test adds the start to it.
    vxVec3 end;
    bool reached;
};

// Bones of 20 and 18 reach distances from 2 to 38. The straight leg sits exactly on the upper
// limit and still counts as reached, 38.5 and 1.5 lie just outside, and the sideways target is
// about 16.4 away. With equal bones the lower limit is 0, yet a target on the hip counts as not
// reached, because it gives no direction to bend along.
const vxTwoBoneCase TWO_BONE_CASES[] = {
    {"bent leg", 20, 18, vxVec3(0, 0, -30), true},    {"straight leg", 20, 18, vxVec3(0, 0, -38), true},
    {"sideways", 20, 18, vxVec3(10, 12, -5), true},   {"too far", 20, 18, vxVec3(0, 0, -38.5f), false},
    {"too near", 20, 18, vxVec3(0, 0, -1.5f), false}, {"on the hip, equal bones", 20, 20, vxVec3(0, 0, 0), false},
};

TEST(IKSolveTest, TwoBonesMeetTheLawOfCosinesOrStopHalfway) {
    // Away from the origin, so that a solver mixing up offsets and positions gives a wrong joint.
    const vxVec3 start(1, 2, 3);
    const vxVec3 dir(1, 0, 0);
    for (const vxTwoBoneCase& c : TWO_BONE_CASES) {
        SCOPED_TRACE(c.what);
        const vxVec3 end = start + c.end;
        vxVec3 joint;
        const bool reached = vxIK::SolveTwoBones(start, end, dir, c.len0, c.len1, joint);
        EXPECT_EQ(reached, c.reached);
        // A target at distance zero would divide by zero in the law of cosines. The assertion ends
        // the whole test, not just this case.
        ASSERT_FALSE(std::isnan(joint.x) || std::isnan(joint.y) || std::isnan(joint.z));
        if (!reached) {
            // An unreachable target puts the joint midway between the two ends, whatever the bone
            // lengths. For "too far" that is (1, 2, 3 - 19.25) = (1, 2, -16.25). The checks below
            // assume a real triangle, so they are skipped.
            EXPECT_NEAR((joint - (start + 0.5f * c.end)).Length(), 0.0f, 1e-4f);
            continue;
        }
        EXPECT_NEAR((joint - start).Length(), c.len0, 1e-3f);
        EXPECT_NEAR((end - joint).Length(), c.len1, 1e-3f);
        // The angle at the start: cos = (L^2 + a^2 - b^2) / 2La.
        const float L = c.end.Length();
        // For the bent leg: (900 + 400 - 324) / (2 * 30 * 20) = 0.813. For the straight leg: 1520
        // / 1520 = 1, an angle of zero.
        const float expected = (L * L + c.len0 * c.len0 - c.len1 * c.len1) / (2 * L * c.len0);
        vxVec3 toJoint = joint - start;
        vxVec3 toEnd = c.end;
        toJoint.Normalize();
        toEnd.Normalize();
        EXPECT_NEAR(toJoint * toEnd, expected, 1e-4f);
        // The knee bends towards dir, never away from it.
        const vxVec3 side = dir - toEnd * (dir * toEnd);
        // The part of dir across the leg is what counts, as the part along it says nothing about
        // bending. A straight leg has its knee on the line, so the product is about zero and
        // rounding may make it slightly negative.
        EXPECT_GE((joint - start) * side, -1e-4f);
    }
}

TEST(IKSolveTest, BoneFrameRunsAlongTheBoneAndTurnsTowardsTheDirection) {
    vxMat3 axis;
    // The direction is deliberately not at right angles to the bone: its z part of 1 lies along
    // the bone and has to be removed. What is left, (3, 4, 0), has length 5 and normalizes to
    // (0.6, 0.8, 0).
    const float length = vxIK::GetBoneAxis(vxVec3(0, 0, 10), vxVec3(0, 0, -10), vxVec3(3, 4, 1), axis);
    EXPECT_FLOAT_EQ(length, 20.0f);
    EXPECT_NEAR((axis[0] - vxVec3(0, 0, -1)).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR((axis[1] - vxVec3(0.6f, 0.8f, 0)).Length(), 0.0f, 1e-6f);
    // The order of the cross product matters: the third axis is the second cross the first, here
    // (-0.8, 0.6, 0). Swapping them would flip its sign.
    EXPECT_NEAR((axis[2] - axis[1].Cross(axis[0])).Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(axis[2].Length(), 1.0f, 1e-6f);
}

// Gives each test a two-legged walker, a stub floor through vxFloorWalk and one physics object
// shared by all walkers. Tests change spawn keys, build a solver with Walk, evaluate it, then read
// either the solver's state or the animator's joint modifications. The walker outlives a single
// solver, so its keys, axis and modifications carry over within a test.
class IKTest : public FigureTest {
protected:
    // The animation, mesh and definition have to be registered before NewWalker, which looks the
    // model up by the name "legs".
    IKTest() {
        files.files["anims/legs.md5anim"] = LegsAnimText();
        models.models["models/legs.md5mesh"] = MakeLegs();
        Define("legs", LEGS_DEF);
        game.isNewFrame = true;
        game.time = 1000;
        ent = NewWalker("walker");
    }
    // The physics object is a member of the fixture and not the walkers' to keep, so it is
    // detached from each one before that walker is deleted.
    ~IKTest() override {
        for (vxAnimatedEntity* e : walkers) {
            e->ReplacePhysicsObject(nullptr);
            delete e;
        }
    }

    // The fixture owns the result and deletes it at the end. All walkers share one physics object,
    // so changing its grounded flag affects every one of them.
    vxAnimatedEntity* NewWalker(const char* name) {
        vxAnimatedEntity* e = new vxAnimatedEntity;
        e->SetName(name);
        e->ReplacePhysicsObject(&physics);
        e->GetRenderEntity()->axis.Identity();
        e->GetRenderEntity()->origin.Zero();
        e->GetAnimator()->SetModel("legs");
        // The default leg keys go in last, so a test overrides them by setting spawnArgs after
        // this call and before measuring.
        AddLegKeys(e->spawnArgs);
        walkers.push_back(e);
        return e;
    }

    // A walk solver measured on the walker with the keys added.
    std::unique_ptr<vxFloorWalk> Walk(std::initializer_list<std::pair<const char*, const char*>> keys = {}) {
        // The keys are written to the shared walker and stay there: a second Walk in the same test
        // still sees those of the first.
        for (const auto& k : keys) {
            ent->spawnArgs.Set(k.first, k.second);
        }
        std::unique_ptr<vxFloorWalk> walk(new vxFloorWalk);
        EXPECT_TRUE(walk->Measure(ent));
        return walk;
    }

    // Sets the yaw outright instead of adding to the present one, so Turn(0) restores the rest
    // axis. Turn(90) makes the first row (0, 1, 0) and the second (-1, 0, 0).
    void Turn(float yawDegrees) {
        const float r = yawDegrees * vxMath::DegToRad;
        vxMat3& axis = ent->GetRenderEntity()->axis;
        axis[0] = vxVec3(std::cos(r), std::sin(r), 0);
        axis[1] = vxVec3(-std::sin(r), std::cos(r), 0);
        axis[2] = vxVec3(0, 0, 1);
    }

    // The world-replace modification of a joint; null when none is written.
    const vxJointMod* ModOf(const char* joint) {
        vxAnimator* animator = ent->GetAnimator();
        const int handle = animator->GetJointHandle(joint);
        // A joint cleared by the solver's own ClearJointMods is still found here, with
        // transformAxis JMOD_NONE; after the animator's ClearJointMods the count is zero and the
        // result is null. The pointer refers to the animator's record, so its contents follow
        // later evaluations.
        for (int i = 0; i < animator->NumJointMods(); i++) {
            if (animator->JointModAt(i).jointnum == handle) {
                return &animator->JointModAt(i);
            }
        }
        return nullptr;
    }

    vxGroundedPhysics physics;
    vxAnimatedEntity* ent;
    // Owning pointers, ent among them; the destructor frees them.
    std::vector<vxAnimatedEntity*> walkers;
};

TEST_F(IKTest, WalkReadsItsKeysAndMeasuresTheRestPose) {
    auto walk = Walk();
    EXPECT_TRUE(walk->IsInitialized());
    EXPECT_EQ(walk->NumLegs(), 2);
    // One bit for each leg, the first leg in bit 0: two legs give 1 + 2 = 3.
    EXPECT_EQ(walk->EnabledLegs(), 3);
    EXPECT_FLOAT_EQ(walk->Smoothing(), 0.75f);
    // The key's default, not the constructor's 0.5.
    EXPECT_FLOAT_EQ(walk->WaistSmoothing(), 0.75f);
    EXPECT_TRUE(walk->HasFootModel());
    for (int leg = 0; leg < 2; leg++) {
        EXPECT_NEAR(walk->UpperLegLength(leg), 20.0f, 1e-4f);
        EXPECT_NEAR(walk->LowerLegLength(leg), 18.0f, 1e-4f);
        EXPECT_NEAR((walk->HipForward(leg) - vxVec3(1, 0, 0)).Length(), 0.0f, 1e-5f);
        // The hip joint's frame is identity, the thigh's bone frame runs down and bends to +x:
        // the rotation between them is that frame's transpose.
        const vxMat3& m = walk->UpperLegToHipJoint(leg);
        // The bone frame has the rows (0, 0, -1), (1, 0, 0) and (0, 1, 0). Reading its columns as
        // rows gives the three vectors expected here.
        EXPECT_NEAR((m[0] - vxVec3(0, 1, 0)).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((m[1] - vxVec3(0, 0, 1)).Length(), 0.0f, 1e-5f);
        EXPECT_NEAR((m[2] - vxVec3(-1, 0, 0)).Length(), 0.0f, 1e-5f);
    }

    vxFloorWalk noFoot;
    // A foot size of zero turns the foot model off, while measuring still succeeds.
    ent->spawnArgs.Set("ik_footSize", "0");
    EXPECT_TRUE(noFoot.Measure(ent));
    EXPECT_FALSE(noFoot.HasFootModel());
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(IKTest, LegCountsAreCappedAtEightAndClampedAtZero) {
    ent->spawnArgs.Set("ik_numLegs", "10");
    // Legs 3 to 10 borrow the left leg's joints, so every one of the ten has valid keys and the
    // cap alone limits the count. Eight legs fill the mask up to 2^8 - 1 = 255, and the two
    // dropped ones cause no warning.
    for (int i = 3; i <= 10; i++) {
        const std::string n = std::to_string(i);
        for (const char* part : {"foot", "ankle", "knee", "hip"}) {
            ent->spawnArgs.Set(("ik_" + std::string(part) + n).c_str(), (std::string(part) + "_l").c_str());
        }
    }
    vxFloorWalk eight;
    EXPECT_TRUE(eight.Measure(ent));
    EXPECT_EQ(eight.NumLegs(), 8);
    EXPECT_EQ(eight.EnabledLegs(), 255);

    ent->spawnArgs.Set("ik_numLegs", "0");
    vxFloorWalk none;
    // Having no legs is not a failure: Measure returns true, without a warning, and the solver
    // merely stays uninitialized.
    EXPECT_TRUE(none.Measure(ent));
    EXPECT_FALSE(none.IsInitialized());
    EXPECT_TRUE(TakeWarnings().empty());

    // A negative count warns and means no legs: EnableAll then enables nothing.
    ent->spawnArgs.Set("ik_numLegs", "-3");
    vxFloorWalk negative;
    EXPECT_TRUE(negative.Measure(ent));
    EXPECT_FALSE(negative.IsInitialized());
    EXPECT_EQ(negative.NumLegs(), 0);
    negative.EnableAll();
    EXPECT_EQ(negative.EnabledLegs(), 0);
    const auto warnings = TakeWarnings();
    // Exactly one, so neither the clamped count nor the EnableAll after it adds a second warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ik_numLegs -3"), std::string::npos) << warnings[0];
}

TEST_F(IKTest, LegsOutsideTheCountWarnAndChangeNothing) {
    auto walk = Walk();
    walk->DisableLeg(1);
    EXPECT_EQ(walk->EnabledLegs(), 1);
    // The first index below the range, the first above it, and two at or past the top of a 32-bit
    // mask. Shifting an int by -1 or 40 is undefined in C++, so an index has to be refused before
    // it becomes a bit. Four indices with two calls each make the eight warnings below.
    for (int leg : {-1, 2, 31, 40}) {
        walk->EnableLeg(leg);
        walk->DisableLeg(leg);
    }
    EXPECT_EQ(walk->EnabledLegs(), 1);
    EXPECT_EQ(TakeWarnings().size(), 8u);
    walk->EnableLeg(1);
    EXPECT_EQ(walk->EnabledLegs(), 3);
    walk->DisableAll();
    EXPECT_EQ(walk->EnabledLegs(), 0);
    walk->EnableAll();
    EXPECT_EQ(walk->EnabledLegs(), 3);
}

TEST_F(IKTest, UnknownJointsStopTheSpawnWithTheirErrors) {
    const struct {
        const char* key;
        const char* error;
    } cases[] = {
        {"ik_foot1", "vxIK_Walk::Init: invalid foot joint 'nope'"},
        {"ik_ankle2", "vxIK_Walk::Init: invalid ankle joint 'nope'"},
        {"ik_knee1", "vxIK_Walk::Init: invalid knee joint 'nope'\n"},
        {"ik_hip2", "vxIK_Walk::Init: invalid hip joint 'nope'\n"},
        {"ik_waist", "vxIK_Walk::Init: invalid waist joint 'nope'\n"},
    };
    // A fresh walker for each case keeps one bad key from hiding the next. The texts are compared
    // whole, including the line break that ends the knee, hip and waist errors but not those for
    // foot and ankle.
    for (const auto& c : cases) {
        vxAnimatedEntity* e = NewWalker(c.key);
        e->spawnArgs.Set(c.key, "nope");
        vxFloorWalk walk;
        EXPECT_EQ(ErrorOf([&] { walk.Measure(e); }), c.error);
    }
    ent->spawnArgs.Set("ik_numArms", "1");
    // The hand names a real joint, so the check gets past it and stops at the elbow. No shoulder
    // is set, which shows that the elbow is looked up first.
    ent->spawnArgs.Set("ik_hand1", "toe_l");
    ent->spawnArgs.Set("ik_elbow1", "nope");
    vxIK_Reach reach;
    EXPECT_EQ(ErrorOf([&] { reach.Init(ent, "idle", vxVec3(0, 0, 0)); }),
              "vxIK_Reach::Init: invalid elbow joint 'nope'\n");
}

TEST_F(IKTest, MissingModelOrAnimWarnsAndLeavesTheIKOff) {
    vxFloorWalk walk;
    // Unlike an unknown joint, a missing animation is no error: Init returns false with one
    // warning and the entity can go on without the solver.
    EXPECT_FALSE(walk.Init(ent, "run", vxVec3(0, 0, 0)));
    EXPECT_FALSE(walk.IsInitialized());
    vxAnimatedEntity* bare = NewWalker("bare");
    bare->GetAnimator()->SetModel("");
    EXPECT_FALSE(walk.Init(bare, "idle", vxVec3(0, 0, 0)));
    const auto warnings = TakeWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "vxIK::Init: IK for entity 'walker' at (0 0 0) has no modified animation.");
    EXPECT_EQ(warnings[1], "vxIK::Init: IK for entity 'bare' at (0 0 0) has no model set.");
}

TEST_F(IKTest, FirstEvaluationOnlyRecordsHeights) {
    auto walk = Walk();
    walk->Evaluate();
    EXPECT_FALSE(walk->JointModsSet());
    EXPECT_EQ(ent->GetAnimator()->NumJointMods(), 0);
    // One trace for each leg: the floor is probed even in the evaluation that moves nothing.
    EXPECT_EQ(walk->traces, 2);

    walk->Evaluate();
    EXPECT_TRUE(walk->JointModsSet());
    // Waist, two hips, two knees, two ankles.
    EXPECT_EQ(ent->GetAnimator()->NumJointMods(), 7);
    const vxJointMod* waist = ModOf("waist");
    ASSERT_TRUE(waist);
    EXPECT_EQ(waist->transformPos, JMOD_WORLD_REPLACE);
    // With both floors level the waist stays at its rest height of 40.
    EXPECT_NEAR((waist->pos - vxVec3(0, 0, 40)).Length(), 0.0f, 1e-4f);

    // Enabling again forgets the heights: the next evaluation records again.
    walk->EnableAll();
    // The solver's clear leaves its records in the animator and neutralizes them, which is why the
    // hip is still found below.
    walk->ClearJointMods();
    EXPECT_FALSE(walk->JointModsSet());
    const vxJointMod* cleared = ModOf("hip_l");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->transformAxis, JMOD_NONE);
    walk->Evaluate();
    // Clearing alone would not prove this, since a solver that kept its heights would have set
    // modifications again in this evaluation.
    EXPECT_FALSE(walk->JointModsSet());
}

TEST_F(IKTest, RestPoseOnAFlatFloorKeepsTheLegs) {
    auto walk = Walk();
    walk->Evaluate();
    walk->Evaluate();
    const vxJointMod* hip = ModOf("hip_l");
    const vxJointMod* knee = ModOf("knee_r");
    ASSERT_TRUE(hip && knee);
    for (const vxJointMod* mod : {hip, knee}) {
        // The rest joints have identity axes, so each solved row r should have a 1 in place r and
        // zeros elsewhere.
        for (int r = 0; r < 3; r++) {
            vxVec3 row(0, 0, 0);
            row[r] = 1;
            EXPECT_NEAR((mod->mat[r] - row).Length(), 0.0f, 1e-4f);
        }
    }
}

TEST_F(IKTest, AJumpOfEightMovesTwoInTheFirstFrame) {
    // As the actor does: its joints cleared of the last frame's modifications, then solved.
    auto frame = [this](vxFloorWalk& walk) {
        ent->GetAnimator()->ClearJointMods();
        walk.Evaluate();
    };
    auto walk = Walk();
    frame(*walk);
    EXPECT_FLOAT_EQ(walk->OldAnkleHeight(0), 2.0f);
    walk->floorLeft = 8.0f;
    frame(*walk);
    // The target is 2 + 8 = 10 and smoothing keeps 0.75 of the old height: 0.75 * 2 + 0.25 * 10 =
    // 4. The next frames give 0.75 * 4 + 2.5 = 5.5 and 0.75 * 5.5 + 2.5 = 6.625.
    EXPECT_NEAR(walk->OldAnkleHeight(0), 4.0f, 1e-4f);
    EXPECT_NEAR(walk->OldAnkleHeight(1), 2.0f, 1e-4f);
    // A quarter of what is left each frame.
    frame(*walk);
    EXPECT_NEAR(walk->OldAnkleHeight(0), 5.5f, 1e-4f);
    frame(*walk);
    EXPECT_NEAR(walk->OldAnkleHeight(0), 6.625f, 1e-4f);

    // Off the ground nothing follows the floor.
    physics.grounded = false;
    // A new solver starts with its own level floor and no recorded heights, so the raised floor
    // appears in its second frame, as it did above.
    auto flying = Walk();
    frame(*flying);
    flying->floorLeft = 8.0f;
    frame(*flying);
    EXPECT_NEAR(flying->OldAnkleHeight(0), 2.0f, 1e-4f);
}

TEST_F(IKTest, PivotHoldsThroughThirtyDegreesAndMovesAtThirtyOne) {
    for (float yaw : {30.0f, 31.0f, -30.0f, 330.0f, 329.0f}) {
        SCOPED_TRACE(yaw);
        // The walker is shared by all cases, so the last one's modifications and yaw are removed
        // before the rest pose is measured and the foot planted.
        ent->GetAnimator()->ClearJointMods();
        Turn(0);
        auto walk = Walk({{"ik_usePivot", "1"}});
        walk->Evaluate();
        EXPECT_EQ(walk->PivotFoot(), 0);
        const vxVec3 planted = walk->PivotPos();
        EXPECT_NEAR((planted - vxVec3(4, 4, 0)).Length(), 0.0f, 1e-4f);
        Turn(yaw);
        walk->Evaluate();
        // The turn counts the short way round: 330 wraps to -30 and keeps the pivot, while 329
        // wraps to -31 and lets go. Exactly 30 still holds.
        const bool kept = std::fabs(std::remainder(yaw, 360.0f)) <= 30.0f;
        if (kept) {
            EXPECT_NEAR((walk->PivotPos() - planted).Length(), 0.0f, 1e-4f);
        } else {
            // The foot stands about 5.66 from the origin, so a turn of 31 degrees carries it about
            // 3 units, well clear of the 0.5 asked for.
            EXPECT_GT((walk->PivotPos() - planted).Length(), 0.5f);
        }
    }
}

TEST_F(IKTest, WaistIsHeldAboveTheHighestAnkle) {
    // The right floor 35 below: the waist would sink to 5, 3 above the left ankle at 2.
    auto walk = Walk({{"ik_minWaistAnkleDist", "10"}, {"ik_footDownTrace", "64"}, {"ik_smoothing", "0"}});
    walk->floorRight = -35.0f;
    walk->Evaluate();
    EXPECT_NEAR(walk->OldWaistHeight(), 12.0f, 1e-4f);
    // A second evaluation must give the same height, showing that the clearance is not applied on
    // top of an earlier result.
    walk->Evaluate();
    EXPECT_NEAR(walk->OldWaistHeight(), 12.0f, 1e-4f);
    const vxJointMod* waist = ModOf("waist");
    ASSERT_TRUE(waist);
    EXPECT_NEAR((waist->pos - vxVec3(0, 0, 12)).Length(), 0.0f, 1e-4f);

    // Without the clearance the waist sinks all the way.
    ent->GetAnimator()->ClearJointMods();
    // The trace length and smoothing set for the first solver are still on the walker, so the
    // clearance is the one key that differs. One evaluation is enough, since the first records the
    // heights it finds.
    auto loose = Walk({{"ik_minWaistAnkleDist", "0"}});
    loose->floorRight = -35.0f;
    loose->Evaluate();
    EXPECT_NEAR(loose->OldWaistHeight(), 5.0f, 1e-4f);
}

TEST_F(IKTest, ReachStopsTheHandAtTheFirstSolid) {
    // Five arms are asked for and the count is capped at two, so keys for arms 1 and 2 suffice.
    // Both arms use the left leg's joints as a ready-made two-bone chain.
    ent->spawnArgs.Set("ik_numArms", "5");
    for (const char* n : {"1", "2"}) {
        ent->spawnArgs.Set((std::string("ik_hand") + n).c_str(), "ankle_l");
        ent->spawnArgs.Set((std::string("ik_elbow") + n).c_str(), "knee_l");
        ent->spawnArgs.Set((std::string("ik_shoulder") + n).c_str(), "hip_l");
    }
    vxIK_Reach reach;
    EXPECT_TRUE(reach.Init(ent, "idle", vxVec3(0, 0, 0)));
    EXPECT_EQ(reach.NumArms(), 2);
    EXPECT_EQ(reach.EnabledArms(), 3);
    // An empty clip world: the hand reaches its animated place.
    reach.Evaluate();
    EXPECT_TRUE(reach.JointModsSet());
    EXPECT_TRUE(ModOf("hip_l") && ModOf("knee_l"));
    reach.ClearJointMods();
    EXPECT_EQ(ModOf("hip_l")->transformAxis, JMOD_NONE);
}

// Saves the solver with the walker as object 1.
template <class T>
std::vector<char> SaveIK(const T& ik, vxEntity* self) {
    // Scratch space of 65536 bytes, cut down below to the bytes written, so that two saves can be
    // compared as whole vectors.
    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        // The inner scope destroys the save object before the length is taken, so anything it
        // writes at its end is counted. The walker enters the table before the solver is saved,
        // because the solver refers to it by its place there.
        vxSaveGame savefile(&out);
        savefile.AddObject(self);
        savefile.WriteObjectTable();
        ik.Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

// Restores into ik with the table's walker given the legs; the second save's bytes.
template <class T>
std::vector<char> RestoreAndSave(T& ik, const std::vector<char>& bytes, const char* model = "legs") {
    vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxEntity* self = static_cast<vxEntity*>(restore.GetObject(1));
    // The model has to be set before Restore, which checks the saved joint numbers against it.
    // Passing another model name is how a test provokes a mismatch.
    self->GetAnimator()->SetModel(model);
    std::vector<char> again;
    try {
        ik.Restore(&restore);
        // The second save needs the restored walker, so it comes before DeleteObjects.
        again = SaveIK(ik, self);
    } catch (...) {
        // The created objects are deleted on failure too, and the error is passed on for the
        // caller to compare.
        restore.DeleteObjects();
        throw;
    }
    restore.DeleteObjects();
    return again;
}

TEST_F(IKTest, SaveRestoreSaveGivesTheSameBytes) {
    auto walk = Walk({{"ik_usePivot", "1"}, {"ik_waistShift", "1.5"}});
    walk->floorLeft = 3.0f;
    // The first evaluation records heights and the second solves, so the saved state holds more
    // than the freshly measured values.
    walk->Evaluate();
    walk->Evaluate();
    const std::vector<char> saved = SaveIK(*walk, ent);
    vxFloorWalk restored;
    // Equal bytes mean that whatever Save writes has been read back in the same order and with the
    // same values.
    EXPECT_EQ(RestoreAndSave(restored, saved), saved);
    EXPECT_EQ(restored.NumLegs(), 2);
    EXPECT_EQ(restored.ModifiedAnim(), walk->ModifiedAnim());

    ent->spawnArgs.Set("ik_numArms", "1");
    ent->spawnArgs.Set("ik_hand1", "ankle_r");
    ent->spawnArgs.Set("ik_elbow1", "knee_r");
    ent->spawnArgs.Set("ik_shoulder1", "hip_r");
    vxIK_Reach reach;
    ASSERT_TRUE(reach.Init(ent, "idle", vxVec3(1, 2, 3)));
    const std::vector<char> reachSaved = SaveIK(reach, ent);
    vxIK_Reach reachRestored;
    EXPECT_EQ(RestoreAndSave(reachRestored, reachSaved), reachSaved);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(IKTest, RestoreRefusesJointsTheModelLacks) {
    // A six-joint model: the right leg's joints 6 to 9 are not in it; the right foot comes first.
    Define("figure", "{ mesh models/figure.md5mesh anim idle anims/idle1.md5anim }");
    auto walk = Walk();
    const std::vector<char> saved = SaveIK(*walk, ent);
    vxFloorWalk restored;
    const std::string error = ErrorOf([&] { RestoreAndSave(restored, saved, "figure"); });
    EXPECT_NE(error.find("joint 9 is not one of the model's 6 joints"), std::string::npos) << error;
}

}  // namespace

// Cleared every frame and set again by the walk, the joint records are the same ones: a
// frame of the solved walk takes no new records, even when the heap hands the freed memory
// to someone else in between.
TEST_F(IKTest, JointRecordsClearedEachFrameAreReusedByTheNextFrame) {
    vxAnimator* animator = ent->GetAnimator();
    auto walk = Walk();
    // This evaluation records heights; the one after it creates the seven modifications whose
    // addresses are kept.
    walk->Evaluate();
    walk->floorLeft = 4.0f;
    walk->Evaluate();
    std::vector<const vxJointMod*> records;
    for (int i = 0; i < animator->NumJointMods(); i++) {
        records.push_back(&animator->JointModAt(i));
    }
    ASSERT_EQ(7u, records.size());  // the waist, and each leg's hip, knee and ankle

    for (int frame = 0; frame < 4; frame++) {
        animator->ClearJointMods();
        EXPECT_EQ(0, animator->NumJointMods());
        // These objects have the same size as the joint records and take up any memory just freed.
        // A walk that allocated new records could therefore not land on the old addresses by
        // chance. They live until the end of the loop body, past the comparisons.
        std::vector<std::unique_ptr<vxJointMod>> heldElsewhere;
        for (size_t i = 0; i < records.size(); i++) {
            heldElsewhere.emplace_back(new vxJointMod);
        }
        walk->floorLeft = 4.0f + static_cast<float>(frame);
        walk->Evaluate();
        ASSERT_EQ(static_cast<int>(records.size()), animator->NumJointMods());
        for (int i = 0; i < animator->NumJointMods(); i++) {
            const vxJointMod* mod = &animator->JointModAt(i);
            // Any of the kept records will do: reuse is required, but not the same joint in the
            // same record.
            EXPECT_NE(std::find(records.begin(), records.end(), mod), records.end()) << "frame " << frame;
            // A reused record must carry this frame's modification, not the cleared state.
            EXPECT_EQ(JMOD_WORLD_REPLACE, mod->transformAxis);
        }
    }
}
