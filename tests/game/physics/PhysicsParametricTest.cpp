// Parametric physics: doors, extrapolated and velocity-driven movers, rest, binding, the time
// shift after a lost frame, spline paths with their lengths and angles, and the end times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/geometry/Curve.h"
#include "core/math/Angles.h"
#include "core/math/Rotation.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Parametric.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Drives one parametric mover on a spawned entity and checks where it stands at chosen times, when
// it rests and when each of its motions ends. The fixture loads a map, sets the clock and ties
// mover to entity; a test then sets a motion, steps it with Frame and reads the placement back.
// Stub physics that report a hit play the obstacle for a pushing mover. Path lengths are checked
// against a slow integration in double, and the last test hashes the placement bits of whole runs,
// so even tiny numeric changes show.
class PhysicsParametricTest : public PhysicsTest {
protected:
    // The clock is set before the mover exists, because the tests expect a state time of 1000 with
    // no frame run. The entity gets only a raw pointer to the mover; the unique_ptr stays its
    // owner.
    PhysicsParametricTest() {
        LoadMap("maps/physics/room.map");
        game.time = 1000;
        ent = SpawnEntity(20, "door");
        mover.reset(new vxPhysics_Parametric);
        mover->SetSelf(ent);
        ent->ReplacePhysicsObject(mover.get());
    }
    ~PhysicsParametricTest() override {
        // The entity must let go of the mover before it is destroyed, or it would keep a pointer
        // to freed memory.
        ent->ReplacePhysicsObject(nullptr);
        mover.reset();
    }

    // One game frame ending at time.
    bool Frame(int time) {
        // The step handed to Evaluate stays at 16 even when a test jumps a second or more ahead.
        // The expected places follow from the end time alone. The result is false when nothing
        // moved or when the push was blocked, so a caller that cares must tell the two apart.
        game.time = time;
        return mover->Evaluate(16, time);
    }

    // A closed or open Catmull-Rom path through the corners of a square of side 100.
    static vxCurve_Spline<vxVec3>* Square(bool closed, float start = 0, float step = 1000) {
        // The caller gets a raw heap object and must hand it on, either to a unique_ptr or to
        // SetSpline. With start 2000 and the default step the knots lie at 2000, 3000, 4000 and
        // 5000.
        vxCurve_CatmullRomSpline<vxVec3>* path = new vxCurve_CatmullRomSpline<vxVec3>;
        const vxVec3 corners[] = {vxVec3(0, 0, 0), vxVec3(100, 0, 0), vxVec3(100, 100, 0), vxVec3(0, 100, 0)};
        for (int i = 0; i < 4; i++) {
            path->AddValue(start + step * static_cast<float>(i), corners[i]);
        }
        if (closed) {
            path->SetBoundaryType(BoundaryClosed);
            // The leg from the fourth corner back to the first has no knot of its own to time it,
            // so it gets the same step as the other three sides.
            path->SetCloseTime(step);
        }
        return path;
    }

    vxTestEntity* ent;
    std::unique_ptr<vxPhysics_Parametric> mover;
};

// Something in a mover's way that is pushed against a wall: the pusher reaches it and, while
// stuck is set, it cannot give way.
class vxStuckPhysics : public vxPhysics_Base {
public:
    bool stuck = true;
    bool ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const override {
        results = vxTraceResult{};
        // The condition groups as (model || stuck). A query against one given model hits halfway
        // whatever stuck says, while a query with a null model hits only as long as stuck is set.
        // Clearing stuck therefore leaves the object reachable but free to move.
        results.fraction = model || stuck ? 0.5f : 1.0f;
        // The end position is the travelled part of the translation, without the object's own
        // origin: a translation of 1.6 gives 0.8.
        results.endpos = translation * results.fraction;
        results.endAxis = mat3Identity;
        return results.fraction < 1.0f;
    }
};

// A crate of stuck physics owned by ent, its clip model not yet linked.
struct vxStuckCrate {
    // The entity keeps the address of the physics member, so this object must stay where it was
    // built and must not be copied while the entity uses it.
    vxStuckCrate(vxEntity* ent, const vxTraceModel& box) : owner(ent), model(box) {
        physics.SetSelf(ent);
        physics.SetClipMask(CONTENTS_SOLID);
        ent->ReplacePhysicsObject(&physics);
    }
    // The body runs before the members are destroyed, so the clip world and the entity both drop
    // their references while model and physics still exist.
    ~vxStuckCrate() {
        model.Unlink();
        owner->ReplacePhysicsObject(nullptr);
    }
    vxEntity* owner;
    vxStuckPhysics physics;
    vxClipModel model;
};

// The length of a path between two times in double, over many small steps.
double FineArcLength(const vxCurve<vxVec3>& path, float t0, float t1) {
    // Simpson's rule works on pairs of intervals, so this count must stay even; with an odd one
    // the weights 1, 4, 2, ... 4, 1 would not close properly.
    const int steps = 20000;
    const double h = (static_cast<double>(t1) - t0) / steps;
    double sum = 0;
    for (int i = 0; i <= steps; i++) {
        const vxVec3 d = path.GetCurrentFirstDerivative(static_cast<float>(t0 + i * h));
        const double speed =
            std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z);
        // The weights add up to 3 * steps, which the final h / 3 cancels. A constant speed of 0.1
        // over 1000 ms gives a sum of 0.1 * 60000 = 6000, and 6000 * 0.05 / 3 = 100, the expected
        // length.
        sum += (i == 0 || i == steps ? 1 : (i % 2 ? 4 : 2)) * speed;  // Simpson's rule
    }
    return sum * h / 3;
}

}  // namespace

TEST_F(PhysicsParametricTest, ClassRecordAndInitialState) {
    vxClass* made = vxClass::CreateByName("vxPhysics_Parametric");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->SuperClassName(), "vxPhysics_Base");
    delete made;
    const vxParametricState& s = mover->GetState();
    // No frame has run yet, so this time comes from the game clock that the fixture set.
    EXPECT_EQ(s.time, 1000);
    EXPECT_EQ(s.atRest, -1);
    EXPECT_EQ(s.axis, mat3Identity);
    EXPECT_EQ(s.linearMotion.extrapolationType, EXTRAP_BASE_ONLY);
    EXPECT_EQ(s.pathDistance.accelTime, 1.0f);
    EXPECT_EQ(s.pathDistance.decelTime, 1.0f);
    EXPECT_EQ(s.pathDistance.extrapolate.extrapolationType, EXTRAP_ACCEL_LINEAR);
    EXPECT_FALSE(mover->IsPushable());
    EXPECT_EQ(mover->GetMass(), 0.0f);
    EXPECT_EQ(mover->GetNumClipModels(), 0);
    EXPECT_EQ(mover->GetContents(), 0);
    EXPECT_EQ(mover->GetBlockingEntity(), nullptr);
}

TEST_F(PhysicsParametricTest, ADoorMovesHalfWayAndComesToRest) {
    const vxVec3 a(0, 0, 0), b(0, 0, 100);
    mover->SetClipModel(new vxClipModel(BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8))), 1.0f);
    // The ramps of 500 ms each lie inside the duration of 2000 ms and do not lengthen it: the end
    // is 1000 + 2000 = 3000. As they are equal, the motion is symmetric and the middle time 2000
    // gives exactly half the way, 50.
    mover->SetLinearInterpolation(1000, 500, 500, 2000, a, b);
    EXPECT_TRUE(ent->IsActive());
    EXPECT_FALSE(mover->IsAtRest());
    EXPECT_EQ(mover->GetLinearEndTime(), 3000);
    EXPECT_EQ(mover->GetAngularEndTime(), 0);
    // The move starts at this very time, so the mover is still at a and the frame reports no
    // movement.
    EXPECT_FALSE(Frame(1000));
    EXPECT_EQ(mover->GetOrigin(), a);
    EXPECT_TRUE(Frame(2000));
    EXPECT_NEAR(mover->GetOrigin().z, 50, 1e-4f);
    EXPECT_FALSE(mover->IsAtRest());
    // The counter is read just before the last frame, so the check below sees only the change made
    // by coming to rest.
    const int deactivating = game.numEntitiesToDeactivate;
    EXPECT_TRUE(Frame(3000));
    EXPECT_EQ(mover->GetOrigin(), b);
    EXPECT_TRUE(mover->IsAtRest());
    EXPECT_EQ(mover->GetRestStartTime(), 3000);
    EXPECT_EQ(game.numEntitiesToDeactivate, deactivating + 1);  // the physics bit went
    EXPECT_EQ(mover->GetTime(), 3000);
    // The clip model went with it.
    EXPECT_EQ(mover->GetClipModel()->GetOrigin(), b);
    // Addresses are compared, not values: the bounds must be the clip model's own and not a copy
    // that could go stale.
    EXPECT_EQ(&mover->GetAbsBounds(), &mover->GetClipModel()->GetAbsBounds());
    // The box reaches 100 + 8 = 108, and the bounds of the linked model are a little larger than
    // that.
    EXPECT_GT(mover->GetAbsBounds()[1].z, 108.0f);
    EXPECT_FALSE(Frame(3016));  // at rest, nothing moves
}

// A blocked push keeps the mover where it was; the lost frame delays the whole move.
TEST_F(PhysicsParametricTest, ABlockedPushKeepsThePlaceAndDelaysTheMove) {
    vxTestEntity* crate = SpawnEntity(31, "crate");
    vxStuckCrate held(crate, BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    vxStuckPhysics& stuck = held.physics;
    // The crate spans x from 32 to 48. The mover's front face is at its origin plus 8, so they
    // touch when its origin reaches 24, about 240 ms into a move of 0.1 units per ms.
    held.model.Link(game.clip, crate, 0, vxVec3(40, 0, 100), mat3Identity);

    mover->SetClipModel(new vxClipModel(BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8))), 1.0f);
    mover->SetContents(CONTENTS_SOLID);
    mover->SetPusher(0);
    mover->SetLinearInterpolation(1000, 0, 0, 1000, vxVec3(0, 0, 100), vxVec3(100, 0, 100));
    EXPECT_TRUE(Frame(1016));  // not yet near the crate
    EXPECT_EQ(mover->GetBlockingTrace(), nullptr);
    int t = 1016;
    // Frame runs inside the condition, so when it returns false t still names the last frame that
    // succeeded. The assertion after the loop makes sure that a blocked frame ended it and not the
    // time limit.
    while (t < 2000 && Frame(t + 16)) {
        t += 16;
    }
    ASSERT_LT(t, 2000);
    const vxVec3 heldAt = mover->GetOrigin();
    // One frame covers 1.6 units, so the front face may pass the crate's near side at 32 by less
    // than that.
    EXPECT_LT(heldAt.x + 8, 40.0f - 8 + 1.6f);
    EXPECT_EQ(mover->GetTime(), t);
    EXPECT_EQ(mover->GetBlockingEntity(), crate);
    ASSERT_NE(mover->GetBlockingTrace(), nullptr);
    EXPECT_EQ(mover->GetBlockingTrace()->c.entityNum, 31);
    EXPECT_EQ(mover->GetClipModel()->GetOrigin(), heldAt);

    // The entity's run shifts the move by the lost frame, then the crate gives way.
    mover->UpdateTime(t + 16);
    EXPECT_EQ(mover->GetLinearEndTime(), 2016);
    stuck.stuck = false;
    EXPECT_TRUE(Frame(t + 32));
    EXPECT_EQ(mover->GetBlockingEntity(), nullptr);
    // The frame ends 32 ms after the last good one, but 16 ms of that were taken out by the shift.
    // The mover goes on by one frame's 1.6 units instead of jumping 3.2.
    EXPECT_NEAR(mover->GetOrigin().x, heldAt.x + 1.6f, 1e-3f);
}

TEST_F(PhysicsParametricTest, ABaseOnlyMotionRestsAtOnce) {
    // The last vector is the base speed, which counts even for this type: 10 units a second for
    // half a second gives the 5 below. The type alone decides that the mover rests, long before
    // its duration of 1000 is over.
    mover->SetLinearExtrapolation(EXTRAP_BASE_ONLY, 1000, 1000, vxVec3(0, 0, 0), vxVec3(0, 0, 0), vxVec3(10, 0, 0));
    EXPECT_TRUE(Frame(1500));
    EXPECT_NEAR(mover->GetOrigin().x, 5, 1e-5f);  // it moved ...
    EXPECT_TRUE(mover->IsAtRest());               // ... and rests all the same
    EXPECT_TRUE(mover->MotionFinished());
}

// Angles within one turn come through as they are; any component outside it, on either side,
// is normalized, and only that one changes.
TEST_F(PhysicsParametricTest, AnglesOutsideOneTurnAreNormalized) {
    struct vxTurnCase {
        vxAngles base;
        vxAngles expected;
    };
    // The range is 0 up to but not including 360, so 360 itself becomes 0. The row with yaw 359.5
    // and roll -0.5 shows that correcting one component leaves its neighbour untouched.
    const vxTurnCase cases[] = {
        {vxAngles(10, 20, 30), vxAngles(10, 20, 30)},
        {vxAngles(-90, 20, 30), vxAngles(270, 20, 30)},
        {vxAngles(10, 370, 30), vxAngles(10, 10, 30)},
        {vxAngles(10, 20, 360), vxAngles(10, 20, 0)},
        {vxAngles(0, 359.5f, -0.5f), vxAngles(0, 359.5f, 359.5f)},
        {vxAngles(-720, 0, 0), vxAngles(0, 0, 0)},
    };
    for (const vxTurnCase& c : cases) {
        mover->SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, c.base, vxAngles(0, 0, 0), vxAngles(0, 0, 0));
        // Each round evaluates the same time again, so a newly set motion has to take effect
        // although the clock has not advanced.
        Frame(1016);
        vxAngles local;
        mover->GetLocalAngles(local);
        EXPECT_EQ(local.pitch, c.expected.pitch) << c.base.pitch;
        EXPECT_EQ(local.yaw, c.expected.yaw) << c.base.yaw;
        EXPECT_EQ(local.roll, c.expected.roll) << c.base.roll;
    }
}

// An end time is start plus duration, as in 1100 + 777 = 1877. Zero means that there is no end to
// wait for, which covers unbounded motions, a duration of 0 and closed paths, so callers must not
// read it as a time already past.
TEST_F(PhysicsParametricTest, EndTimesOfEveryMotion) {
    const vxVec3 z(0, 0, 0);
    const vxAngles za(0, 0, 0);
    mover->SetLinearExtrapolation(EXTRAP_LINEAR, 1200, 300, z, vxVec3(1, 0, 0), z);
    EXPECT_EQ(mover->GetLinearEndTime(), 1500);
    mover->SetLinearExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, 1200, 300, z, vxVec3(1, 0, 0), z);
    EXPECT_EQ(mover->GetLinearEndTime(), 0);
    mover->SetLinearExtrapolation(EXTRAP_LINEAR, 1200, 0, z, vxVec3(1, 0, 0), z);
    EXPECT_EQ(mover->GetLinearEndTime(), 0);
    mover->SetAngularExtrapolation(EXTRAP_DECEL_SINE, 1100, 777, za, vxAngles(0, 90, 0), za);
    EXPECT_EQ(mover->GetAngularEndTime(), 1877);
    mover->SetAngularInterpolation(1100, 100, 100, 500, za, vxAngles(0, 90, 0));
    EXPECT_EQ(mover->GetAngularEndTime(), 1600);
    // An open path ends at its last knot, 2000 + 3 * 1000 = 5000. This end is reported although
    // the linear extrapolation set above has none.
    mover->SetSpline(Square(false, 2000), 100, 100, false);
    EXPECT_EQ(mover->GetLinearEndTime(), 5000);
    mover->SetSpline(Square(true, 2000), 100, 100, false);
    EXPECT_EQ(mover->GetLinearEndTime(), 0);  // a closed path never ends
}

// A velocity is an unbounded motion: it never finishes, and its speed is the velocity. An
// earlier interpolation does not stay in force after it.
TEST_F(PhysicsParametricTest, VelocitiesReplaceEarlierMoves) {
    mover->SetLinearInterpolation(1000, 0, 0, 4000, vxVec3(0, 0, 0), vxVec3(400, 0, 0));
    Frame(2000);
    EXPECT_NEAR(mover->GetOrigin().x, 100, 1e-3f);
    // The velocity takes over from the place reached at time 2000, x = 100. One second later only
    // y has grown, by 50; had the interpolation stayed in force, x would have gone on to 200.
    mover->SetLinearVelocity(vxVec3(0, 50, 0));
    EXPECT_EQ(mover->GetLinearVelocity(), vxVec3(0, 50, 0));
    EXPECT_EQ(mover->GetLinearEndTime(), 0);
    Frame(3000);
    EXPECT_NEAR(mover->GetOrigin().x, 100, 1e-3f);
    EXPECT_NEAR(mover->GetOrigin().y, 50, 1e-3f);
    Frame(60000);
    EXPECT_FALSE(mover->IsAtRest());

    // A quarter turn a second about z.
    mover->SetAngularVelocity(vxVec3(0, 0, vxMath::HalfPi));
    // The velocity is read back in radians a second about each axis. A turn is compared with a
    // tolerance, while the zero velocity below must come back exactly.
    const vxVec3 w = mover->GetAngularVelocity();
    EXPECT_NEAR(w.z, vxMath::HalfPi, 1e-4f);
    EXPECT_NEAR(w.x, 0, 1e-5f);
    Frame(61000);
    // The rotation's own angles: a positive turn about z is a negative yaw.
    EXPECT_TRUE(mover->GetAxis().Compare(vxRotation(zeroVec3, vxVec3(0, 0, 1), 90).ToMat3(), 1e-4f));
    EXPECT_TRUE(mover->GetAxis().Compare(vxAngles(0, -90, 0).ToMat3(), 1e-4f));
    mover->SetAngularVelocity(vxVec3(0, 0, 0));
    EXPECT_EQ(mover->GetAngularVelocity(), vxVec3(0, 0, 0));
}

TEST_F(PhysicsParametricTest, MassForcesAndTranslationAreIgnored) {
    mover->SetOrigin(vxVec3(1, 2, 3));
    mover->SetMass(50);
    mover->AddForce(0, vxVec3(0, 0, 0), vxVec3(100, 0, 0));
    mover->ApplyImpulse(0, vxVec3(0, 0, 0), vxVec3(100, 0, 0));
    mover->Translate(vxVec3(10, 0, 0));
    mover->Rotate(vxRotation(vxVec3(0, 0, 0), vxVec3(0, 0, 1), 90));
    // A frame is run before the checks so that an effect merely stored by one of these calls would
    // show up too.
    Frame(1016);
    EXPECT_EQ(mover->GetOrigin(), vxVec3(1, 2, 3));
    EXPECT_EQ(mover->GetAxis(), mat3Identity);
    EXPECT_EQ(mover->GetMass(), 0.0f);
}

TEST_F(PhysicsParametricTest, SetOriginAndAxisStartTheMotionsThere) {
    mover->SetLinearExtrapolation(EXTRAP_LINEAR, 1000, 1000, vxVec3(0, 0, 0), vxVec3(0, 0, 100), vxVec3(0, 0, 0));
    // The running motion is moved to the new base and not cancelled: x stays 10 while z still
    // climbs at 100 a second, reaching 50 at time 1500. The new origin can be read at once,
    // without a frame.
    mover->SetOrigin(vxVec3(10, 0, 0));
    EXPECT_EQ(mover->GetOrigin(), vxVec3(10, 0, 0));
    Frame(1500);
    EXPECT_NEAR(mover->GetOrigin().z, 50, 1e-4f);
    EXPECT_EQ(mover->GetOrigin().x, 10.0f);
    mover->SetAxis(vxAngles(0, 30, 0).ToMat3());
    vxAngles angles;
    mover->GetAngles(angles);
    EXPECT_NEAR(angles.yaw, 30, 1e-4f);
    Frame(1516);
    EXPECT_TRUE(mover->GetAxis().Compare(vxAngles(0, 30, 0).ToMat3(), 1e-5f));
}

TEST_F(PhysicsParametricTest, BindingPlacesTheMotionInTheMastersSpace) {
    // An identity master axis only adds the master's origin.
    ent->bound = true;
    ent->masterOrigin = vxVec3(100, 0, 0);
    // Binding turns the current world place into a local one, here 0 - 100 = -100 in x, so that
    // the mover does not jump. Motions set after this are given in the master's space.
    mover->SetMaster(ent, true);
    vxVec3 local;
    mover->GetLocalOrigin(local);
    EXPECT_EQ(local, vxVec3(-100, 0, 0));
    mover->SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, vxVec3(10, 0, 0), vxVec3(0, 0, 0), vxVec3(0, 0, 0));
    mover->SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, vxAngles(0, 10, 0), vxAngles(0, 0, 0), vxAngles(0, 0, 0));
    Frame(1016);
    EXPECT_EQ(mover->GetOrigin(), vxVec3(110, 0, 0));

    // A turned master turns the local position; the orientation follows only when oriented.
    ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
    // The local place (10, 0, 0) turned by 90 degrees becomes (0, 10, 0), and the master's origin
    // brings it to (100, 10, 0). As the binding is oriented, the yaws add up to 10 + 90 = 100.
    Frame(1032);
    EXPECT_NEAR(mover->GetOrigin().x, 100, 1e-4f);
    EXPECT_NEAR(mover->GetOrigin().y, 10, 1e-4f);
    EXPECT_TRUE(mover->GetAxis().Compare(vxAngles(0, 100, 0).ToMat3(), 1e-5f));
    vxAngles angles;
    mover->GetAngles(angles);
    EXPECT_NEAR(angles.yaw, 100, 1e-3f);

    // Binding again changes nothing, unbinding keeps the world placement.
    mover->SetMaster(ent, false);
    mover->SetMaster(nullptr);
    // The entity's master fields are still set, so the mover must rely on its own record of being
    // unbound. Had it applied the master again, the yaw would be 190 and not 100.
    Frame(1048);
    EXPECT_NEAR(mover->GetOrigin().y, 10, 1e-4f);
    EXPECT_TRUE(mover->GetAxis().Compare(vxAngles(0, 100, 0).ToMat3(), 1e-5f));

    // Bound without orientation the axis is the motion's own.
    vxPhysics_Parametric loose;
    loose.SetSelf(ent);
    loose.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, vxAngles(0, 10, 0), vxAngles(0, 0, 0), vxAngles(0, 0, 0));
    // This frame gives the object its yaw of 10 before it is bound. The master is still turned by
    // 90 degrees, so an axis that wrongly followed it would show.
    loose.Evaluate(16, 1064);
    loose.SetMaster(ent, false);
    loose.Evaluate(16, 1080);
    EXPECT_TRUE(loose.GetAxis().Compare(vxAngles(0, 10, 0).ToMat3(), 1e-5f));
    loose.SetSelf(nullptr);
}

TEST_F(PhysicsParametricTest, UpdateTimeDelaysEveryMotion) {
    mover->SetLinearInterpolation(1000, 0, 0, 1000, vxVec3(0, 0, 0), vxVec3(100, 0, 0));
    mover->SetAngularExtrapolation(EXTRAP_LINEAR, 1000, 1000, vxAngles(0, 0, 0), vxAngles(0, 90, 0), vxAngles(0, 0, 0));
    Frame(1200);
    // A pause of 3000 ms.
    mover->UpdateTime(4200);
    EXPECT_EQ(mover->GetTime(), 4200);
    EXPECT_EQ(mover->GetLinearEndTime(), 5000);
    EXPECT_EQ(mover->GetAngularEndTime(), 5000);
    // With the shift of 3000 this is time 1700 of the first schedule, seven tenths of the way: 100
    // * 0.7 = 70 units and 90 * 0.7 = 63 degrees.
    Frame(4700);
    EXPECT_NEAR(mover->GetOrigin().x, 70, 1e-3f);
    vxAngles angles;
    mover->GetAngles(angles);
    EXPECT_NEAR(angles.yaw, 63, 1e-3f);

    // With a path its knots move too.
    mover->SetSpline(Square(false, 5000), 0, 0, false);
    // The last frame ended at 4700, so the shift is 3000 again. Knots and distance interpolation
    // must move by the same amount, or the distance would be looked up on a path with other times.
    mover->UpdateTime(7700);
    EXPECT_EQ(mover->GetSpline()->TimeAt(0), 8000.0f);
    EXPECT_EQ(mover->GetSpline()->TimeAt(3), 11000.0f);
    EXPECT_EQ(mover->GetState().pathDistance.startTime, 8000.0f);
    EXPECT_EQ(mover->GetLinearEndTime(), 11000);
}

TEST_F(PhysicsParametricTest, SaveAndRestoreStateAndTheClipModel) {
    mover->SetClipModel(new vxClipModel(BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8))), 1.0f);
    mover->SetLinearExtrapolation(EXTRAP_LINEAR, 1000, 1000, vxVec3(0, 0, 0), vxVec3(100, 0, 0), vxVec3(0, 0, 0));
    Frame(1100);
    mover->SaveState();
    Frame(1500);
    EXPECT_NEAR(mover->GetClipModel()->GetOrigin().x, 50, 1e-4f);
    // The saved frame was at 1100, 100 ms into a move of 100 units a second, hence x = 10. The
    // clip model has to return along with the state, or collisions would still be tested at x =
    // 50.
    mover->RestoreState();
    EXPECT_NEAR(mover->GetOrigin().x, 10, 1e-4f);
    EXPECT_NEAR(mover->GetClipModel()->GetOrigin().x, 10, 1e-4f);
    EXPECT_EQ(mover->GetTime(), 1100);
    mover->DisableClip();
    EXPECT_FALSE(mover->GetClipModel()->IsEnabled());
    mover->EnableClip();
    EXPECT_TRUE(mover->GetClipModel()->IsEnabled());
    mover->UnlinkClip();
    EXPECT_FALSE(mover->GetClipModel()->IsLinked());
    mover->LinkClip();
    EXPECT_TRUE(mover->GetClipModel()->IsLinked());
    mover->SetContents(CONTENTS_SOLID);
    EXPECT_EQ(mover->GetContents(), CONTENTS_SOLID);
}

TEST_F(PhysicsParametricTest, ArcLengthsMatchAFineIntegration) {
    std::unique_ptr<vxCurve_Spline<vxVec3>> path(Square(false));
    vxCurve_CatmullRomSpline<vxVec3> wavy;
    const vxVec3 points[] = {vxVec3(0, 0, 0), vxVec3(100, 40, 10), vxVec3(200, 60, -10), vxVec3(300, 40, 5),
                             vxVec3(400, 0, 0)};
    for (int i = 0; i < 5; i++) {
        wavy.AddValue(300.0f * static_cast<float>(i), points[i]);
    }
    // The two curves have different static types, so both are cast to the base pointer to share
    // one list.
    for (const vxCurve<vxVec3>* curve :
         {static_cast<const vxCurve<vxVec3>*>(path.get()), static_cast<const vxCurve<vxVec3>*>(&wavy)}) {
        for (int i = 1; i < curve->NumValues(); i++) {
            const float t0 = curve->TimeAt(i - 1), t1 = curve->TimeAt(i);
            const double fine = FineArcLength(*curve, t0, t1);
            EXPECT_NEAR(vxPhysics_Parametric::ArcLength(*curve, t0, t1), fine, 1e-4 * fine) << i;
            // Half a pair is measured as well, because a search for a time by length needs lengths
            // that end between two knots.
            const float mid = 0.5f * (t0 + t1);
            const double half = FineArcLength(*curve, t0, mid);
            EXPECT_NEAR(vxPhysics_Parametric::ArcLength(*curve, t0, mid), half, 1e-4 * half) << i;
        }
    }
    // A curve without a derivative has no length.
    vxCurve<vxVec3> steps;
    steps.AddValue(0, vxVec3(0, 0, 0));
    steps.AddValue(100, vxVec3(50, 0, 0));
    EXPECT_EQ(vxPhysics_Parametric::ArcLength(steps, 0, 100), 0.0f);
}

TEST_F(PhysicsParametricTest, TimeAtArcLength) {
    std::unique_ptr<vxCurve_Spline<vxVec3>> path(Square(false));
    float total = 0;
    for (int i = 1; i < 4; i++) {
        total += vxPhysics_Parametric::ArcLength(*path, path->TimeAt(i - 1), path->TimeAt(i));
    }
    // Lengths outside the path are clamped: zero and below give the first knot's time, anything
    // beyond the total gives the last one's.
    EXPECT_EQ(vxPhysics_Parametric::TimeAtArcLength(*path, 0, 0.01f), 0.0f);
    EXPECT_EQ(vxPhysics_Parametric::TimeAtArcLength(*path, -5, 0.01f), 0.0f);
    EXPECT_EQ(vxPhysics_Parametric::TimeAtArcLength(*path, total + 1, 0.01f), 3000.0f);
    for (float fraction : {0.1f, 0.33f, 0.5f, 0.75f, 0.99f}) {
        const float length = total * fraction;
        const float t = vxPhysics_Parametric::TimeAtArcLength(*path, length, 0.01f);
        // The found time is checked by measuring the path up to it, not against a known time. The
        // allowance of 0.02 is twice the tolerance asked for.
        EXPECT_NEAR(FineArcLength(*path, 0, t), length, 0.02) << fraction;
    }
    // A memo of the pair lengths answers the same, also once the knots moved.
    vxList<vxPathPairLength> memo;
    // Four knots make three pairs, with one memo entry for each. Starting all of them with zero
    // times makes them match no real pair, so the first lookup has to compute the lengths.
    memo.SetNum(3);
    memo[0] = vxPathPairLength{0, 0, 0};
    memo[1] = memo[2] = memo[0];
    // The first round fills the memo, the second uses it with unmoved knots, the third moves the
    // knots so that old entries must not be taken as they are, and the last uses the refreshed
    // ones. The results must be equal to the bit.
    for (float shift : {0.0f, 0.0f, 333.0f, 0.0f}) {
        path->ShiftTime(shift);
        for (float fraction : {0.2f, 0.6f, 0.95f}) {
            EXPECT_EQ(vxPhysics_Parametric::TimeAtArcLength(*path, total * fraction, 0.01f, &memo),
                      vxPhysics_Parametric::TimeAtArcLength(*path, total * fraction, 0.01f))
                << shift << " " << fraction;
        }
    }
    // The fraction 0.95 lies in the last pair, so its entry must have been brought up to the
    // shifted knot times.
    EXPECT_EQ(memo[2].t1, path->TimeAt(3));
}

TEST_F(PhysicsParametricTest, TravelsAPathAtTheInterpolatedDistance) {
    // Without ramps the mover covers equal distances in equal times. The distance starts at the
    // path's first knot, 0, although the game clock already stands at 1000.
    mover->SetSpline(Square(false), 0, 0, true);
    EXPECT_TRUE(mover->UsesSplineAngles());
    EXPECT_EQ(mover->GetSplineAccelTime(), 0);
    const vxParametricState& s = mover->GetState();
    EXPECT_EQ(s.pathDistance.startTime, 0.0f);
    EXPECT_EQ(s.pathDistance.GetDuration(), 3000.0f);
    const float total = s.pathDistance.endValue;
    // The three straight sides add up to 300; the spline bulges out between the corners and is
    // longer.
    EXPECT_GT(total, 300.0f);
    // Time runs backwards here, from 1000 to 0, which works because the place on the path depends
    // on the evaluated time and not on the frame before.
    Frame(0);
    EXPECT_EQ(mover->GetOrigin(), vxVec3(0, 0, 0));
    Frame(1500);  // half the distance: by symmetry the middle of the second side
    EXPECT_TRUE(mover->GetOrigin().Compare(mover->GetSpline()->GetCurrentValue(1500), 0.05f));
    EXPECT_NEAR(mover->GetOrigin().y, 50, 0.05f);
    // Facing along the path: +y there, with the angular motion added.
    vxAngles angles;
    mover->GetAngles(angles);
    EXPECT_NEAR(angles.yaw, 90, 0.5f);
    EXPECT_FALSE(mover->IsAtRest());
    mover->SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, vxAngles(0, 20, 0), vxAngles(0, 0, 0), vxAngles(0, 0, 0));
    // The path's direction of about 90 and the angular motion's 20 add up. The tolerance is wider
    // than before because 16 ms past the middle the path has already begun to bend.
    Frame(1500 + 16);
    mover->GetAngles(angles);
    EXPECT_NEAR(angles.yaw, 110, 1.0f);
    Frame(3000);
    EXPECT_TRUE(mover->GetOrigin().Compare(vxVec3(0, 100, 0), 0.05f));
    EXPECT_TRUE(mover->IsAtRest());

    // A closed path goes on for ever.
    mover->SetSpline(Square(true), 500, 500, false);
    EXPECT_EQ(mover->GetSplineAccelTime(), 500);
    EXPECT_EQ(mover->GetSplineDecelTime(), 500);
    // An open path would end at this time, as the one above did; the closed one is still on its
    // last side.
    Frame(3000);
    EXPECT_FALSE(mover->IsAtRest());
    mover->SetSpline(nullptr, 0, 0, false);
    EXPECT_EQ(mover->GetSpline(), nullptr);
}

// Every frame's place and orientation, bit for bit as recorded before the orientation and turn
// shortcuts: straight ramped moves, turning ones, a turn that stops, paths that face along
// themselves (one late in a long game), and a pusher held by a stuck crate for a while.
TEST_F(PhysicsParametricTest, FramesKeepTheirRecordedBits) {
    // The pusher reads an exact identity turn as no turn: the rotation of the identity.
    EXPECT_EQ(mat3Identity.ToRotation().GetAngle(), 0.0f);
    struct vxMotionCase {
        const char* name;
        uint32_t expected;
    };
    // These values depend on the exact order of the floating point operations in the mover, so a
    // rewrite that is equal only on paper can change them.
    const vxMotionCase cases[] = {{"ramped", 3894780775u}, {"turning", 2513386576u},  {"turnStops", 1840998470u},
                                  {"path", 2790212418u},   {"latePath", 2628078973u}, {"held", 499485387u}};
    vxTestEntity* crate = SpawnEntity(31, "crate");
    vxStuckCrate held(crate, BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    vxStuckPhysics& stuck = held.physics;
    vxClipModel& crateModel = held.model;
    for (const vxMotionCase& c : cases) {
        const std::string name = c.name;
        // The entity is detached first, because the reset on the next line destroys the mover it
        // points to.
        ent->ReplacePhysicsObject(nullptr);
        mover.reset(new vxPhysics_Parametric);
        mover->SetSelf(ent);
        ent->ReplacePhysicsObject(mover.get());
        mover->SetClipModel(new vxClipModel(BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8))), 1.0f);
        mover->SetContents(CONTENTS_SOLID);
        mover->SetPusher(0);
        int start = 1000;
        if (name == "latePath") {
            // Around 1100000 neighbouring floats are 0.125 apart, against about 0.00006 around
            // 1000. Times kept as floats lose precision here, which the early path would not
            // reveal.
            start = 1100000;
        }
        game.time = start;
        // The crate takes part in the held case only. Every case starts with it unlinked, so that
        // it cannot stand in the way of the others.
        crateModel.Unlink();
        if (name == "ramped" || name == "held") {
            // Both cases run the same move, so the crate alone accounts for any difference between
            // them.
            mover->SetLinearInterpolation(start, 250, 250, 1000, vxVec3(0, 0, 100), vxVec3(100, 0, 100));
        } else if (name == "turning") {
            mover->SetLinearInterpolation(start, 0, 0, 1000, vxVec3(0, 0, 100), vxVec3(0, 60, 100));
            mover->SetAngularExtrapolation(EXTRAP_LINEAR, start, 1500, vxAngles(0, 10, 0), vxAngles(15, 90, 5),
                                           vxAngles(0, 0, 0));
        } else if (name == "turnStops") {
            mover->SetAngularInterpolation(start, 200, 300, 800, vxAngles(0, 0, 0), vxAngles(0, 135, 0));
        } else {
            mover->SetSpline(Square(false, static_cast<float>(start), 700), 300, 300, true);
        }
        if (name == "held") {
            crateModel.Link(game.clip, crate, 0, vxVec3(40, 0, 100), mat3Identity);
        }
        uint32_t hash = 2166136261u;
        int blockedFrames = 0;
        // There are 150 frames. The longest unobstructed motion, the path, ends at start + 2100,
        // so frames at rest are hashed as well.
        for (int t = start + 16; t <= start + 2400; t += 16) {
            if (name == "held" && t == start + 500) {
                stuck.stuck = false;
            }
            game.time = t;
            // Evaluate also returns false for a mover at rest. Only a blocking entity marks a lost
            // frame, and only then may the schedule be shifted, as the entity's own run would do.
            if (!mover->Evaluate(16, t) && mover->GetBlockingEntity()) {
                mover->UpdateTime(t);
                blockedFrames++;
            }
            vxAngles angles;
            mover->GetAngles(angles);
            const vxParametricState& s = mover->GetState();
            // Each frame adds 3 + 9 + 3 + 3 + 3 = 21 floats. The angles are read as three floats
            // in a row from pitch, so pitch, yaw and roll must stay adjacent members.
            const float* parts[] = {s.origin.ToFloatPtr(), s.axis.ToFloatPtr(), &angles.pitch,
                                    s.localOrigin.ToFloatPtr(), &s.localAngles.pitch};
            const int sizes[] = {3, 9, 3, 3, 3};
            for (int p = 0; p < 5; p++) {
                for (int k = 0; k < sizes[p]; k++) {
                    uint32_t bits;
                    // Copying the bytes gives the exact bit pattern without an invalid pointer
                    // cast. Zero and negative zero count as different, although == would call them
                    // equal.
                    memcpy(&bits, parts[p] + k, sizeof(bits));
                    // Unsigned arithmetic wraps by definition. The factor is odd, so two different
                    // hashes never become equal in the multiplication, and a run that differs in a
                    // single float always ends with another value.
                    hash = (hash ^ bits) * 16777619u;
                }
            }
        }
        stuck.stuck = true;
        EXPECT_EQ(hash, c.expected) << name;
        // A matching hash would not show why the mover stood still, so this checks that the crate
        // blocked it in the held case and that nothing did in the others.
        EXPECT_EQ(blockedFrames > 0, name == "held") << name;
    }
}
