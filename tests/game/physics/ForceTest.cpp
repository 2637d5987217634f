// Forces: the class records and the force list, a destroyed body leaving every force idle, the
// constant force, the drag, the spring's squared law, and the save records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/physics/Force_Constant.h"
#include "game/physics/Force_Drag.h"
#include "game/physics/Force_Field.h"
#include "game/physics/Force_Spring.h"
#include "tests/game/physics/ForceTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

class ForceTest : public GameSystemTest {
protected:
    // What the class record's save function writes.
    std::vector<unsigned char> Saved(const vxClass& force) {
        std::vector<char> buffer(4096);
        vxFile_Memory out("save", buffer.data(), 4096);
        {
            vxSaveGame savefile(&out);
            (force.*(force.GetType()->Save))(&savefile);
        }
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }
};

}  // namespace

TEST_F(ForceTest, ClassRecordsAndTheList) {
    const struct {
        const char* name;
        const char* super;
    } records[] = {{"vxForce", "vxClass"},
                   {"vxForce_Constant", "vxForce"},
                   {"vxForce_Drag", "vxForce"},
                   {"vxForce_Field", "vxForce"},
                   {"vxForce_Spring", "vxForce"}};
    const int before = vxForce::NumForces();
    for (const auto& r : records) {
        vxClass* made = vxClass::CreateByName(r.name);
        ASSERT_NE(made, nullptr) << r.name;
        EXPECT_STREQ(made->ClassName(), r.name);
        EXPECT_STREQ(made->SuperClassName(), r.super);
        EXPECT_EQ(vxForce::NumForces(), before + 1);
        delete made;
        EXPECT_EQ(vxForce::NumForces(), before);
    }
}

// A body destroyed under a force is taken out of it: later evaluations do nothing.
TEST_F(ForceTest, ADestroyedBodyLeavesEveryForceIdle) {
    vxRecordingPhysics* body = new vxRecordingPhysics;
    vxRecordingPhysics other;
    vxForce_Constant constant;
    constant.SetPosition(body, 0, vxVec3(0, 0, 0));
    constant.SetForce(vxVec3(1, 0, 0));
    vxForce_Drag drag;
    drag.SetPhysics(body, 0, vxVec3(1, 0, 0));
    vxForce_Spring spring;
    spring.SetPosition(body, 0, vxVec3(0, 0, 0), &other, 0, vxVec3(0, 0, 0));
    other.origin = vxVec3(10, 0, 0);
    constant.Evaluate(0);
    EXPECT_EQ(body->forces.size(), 1u);
    delete body;
    constant.Evaluate(16);
    drag.Evaluate(16);
    // The spring's first end is now the world point it named in the body's space.
    spring.InitSpring(1, 1, 0, 0);
    spring.Evaluate(16);
    ASSERT_EQ(other.forces.size(), 1u);
    EXPECT_EQ(other.forces[0].vector, vxVec3(-100, 0, 0));
}

TEST_F(ForceTest, AConstantForceActsAtItsPoint) {
    vxRecordingPhysics body;
    body.origin = vxVec3(10, 0, 0);
    body.axis = vxAngles(0, 90, 0).ToMat3();
    vxForce_Constant constant;
    constant.Evaluate(0);  // no body: nothing
    constant.SetPosition(&body, 3, vxVec3(2, 0, 0));
    constant.SetForce(vxVec3(0, 0, 50));
    constant.Evaluate(0);
    ASSERT_EQ(body.forces.size(), 1u);
    EXPECT_EQ(body.forces[0].id, 3);
    EXPECT_TRUE(body.forces[0].point.Compare(vxVec3(10, 2, 0), 1e-5f));
    EXPECT_EQ(body.forces[0].vector, vxVec3(0, 0, 50));
    constant.SetPhysics(nullptr);
    constant.Evaluate(16);
    EXPECT_EQ(body.forces.size(), 1u);
}

TEST_F(ForceTest, DragDampingIsKeptWithinItsRange) {
    const struct {
        float set, kept;
    } cases[] = {{0.25f, 0.25f}, {0.0f, 0.0f}, {0.99f, 0.99f}, {1.0f, 0.99f}, {-0.1f, 0.99f}, {7.0f, 0.99f}};
    vxForce_Drag drag;
    EXPECT_EQ(drag.GetDamping(), 0.5f);
    for (const auto& c : cases) {
        drag.SetDamping(c.set);
        EXPECT_EQ(drag.GetDamping(), c.kept) << c.set;
    }
}

// The drag turns the dragged point towards the position and closes the distance in one frame.
TEST_F(ForceTest, DragVelocities) {
    vxRecordingPhysics body;
    body.linearVelocity = vxVec3(8, 0, 0);
    vxForce_Drag drag;
    drag.Evaluate(0);  // nothing to drag
    drag.SetPhysics(&body, 2, vxVec3(10, 0, 0));
    body.origin = vxVec3(0, 0, 5);
    EXPECT_EQ(drag.GetDraggedPosition(), vxVec3(10, 0, 5));
    body.origin = vxVec3(0, 0, 0);
    drag.SetDragPosition(vxVec3(0, 30, 0));
    EXPECT_EQ(drag.GetDragPosition(), vxVec3(0, 30, 0));
    drag.Evaluate(0);
    ASSERT_EQ(body.angularVelocities.size(), 1u);
    EXPECT_EQ(body.angularVelocities[0].id, 2);
    // A quarter turn about z within a 16 ms frame.
    EXPECT_TRUE(body.angularVelocities[0].vector.Compare(vxVec3(0, 0, vxMath::HalfPi * 62.5f), 1e-3f));
    ASSERT_EQ(body.linearVelocities.size(), 1u);
    // Half the old velocity, and half of the 20 units left within a 16 ms frame.
    EXPECT_TRUE(body.linearVelocities[0].vector.Compare(vxVec3(4, 0.5f * 20 * 62.5f, 0), 1e-2f));

    // Pointing the other way: half a turn, about whatever axis is left.
    drag.SetDragPosition(vxVec3(-10, 0, 0));
    drag.Evaluate(16);
    EXPECT_EQ(body.angularVelocities[1].vector, vxVec3(0, 0, 0));
    EXPECT_TRUE(body.linearVelocities[1].vector.Compare(body.linearVelocities[0].vector * 0.5f, 1e-3f));
}

// The squared law between two ends; the rest length counts as compressed.
TEST_F(ForceTest, SpringTable) {
    const struct {
        float stretch, compress, damping, rest;
        vxVec3 velocity1;  // of the body's end
        vxVec3 expected;   // the force on the body at end 1
    } cases[] = {
        {2, 2, 0, 4, vxVec3(0, 0, 0), vxVec3(72, 0, 0)},         // stretched by 6: 36 x 2 towards end 2
        {0, 2, 0, 4, vxVec3(0, 0, 0), vxVec3(0, 0, 0)},          // no stretch stiffness
        {2, 3, 0, 15, vxVec3(0, 0, 0), vxVec3(-75, 0, 0)},       // compressed by 5: 25 x 3 away
        {2, 3, 0.5f, 10, vxVec3(-3, 0, 0), vxVec3(1.5f, 0, 0)},  // at rest length: the damping alone
        {2, 0, 0.5f, 10, vxVec3(-3, 0, 0), vxVec3(0, 0, 0)},     // no compression stiffness: nothing
        {1, 1, 0.5f, 4, vxVec3(0, 4, 0), vxVec3(36, 0, 0)},      // sideways motion does not damp
        {1, 1, 1, 4, vxVec3(-2, 0, 0), vxVec3(36 - 2, 0, 0)},    // separating ends are held back
    };
    for (const auto& c : cases) {
        vxRecordingPhysics body;
        body.pointVelocity = c.velocity1;
        vxForce_Spring spring;
        spring.InitSpring(c.stretch, c.compress, c.damping, c.rest);
        spring.SetPosition(&body, 1, vxVec3(0, 0, 0), nullptr, 0, vxVec3(10, 0, 0));
        spring.Evaluate(0);
        if (c.expected == vxVec3(0, 0, 0)) {
            EXPECT_TRUE(body.forces.empty()) << c.rest;
            continue;
        }
        ASSERT_EQ(body.forces.size(), 1u) << c.rest;
        EXPECT_EQ(body.forces[0].id, 1);
        EXPECT_TRUE(body.forces[0].vector.Compare(c.expected, 1e-4f)) << c.rest << " " << c.damping;
    }
    // Between two bodies the second end gets the opposite force at its own point.
    vxRecordingPhysics a, b;
    a.origin = vxVec3(0, 0, 0);
    b.origin = vxVec3(0, 0, 20);
    b.axis = vxAngles(0, 0, 90).ToMat3();
    vxForce_Spring spring;
    spring.InitSpring(1, 1, 0, 10);
    spring.SetPosition(&a, 0, vxVec3(0, 0, 0), &b, 4, vxVec3(0, 0, 0));
    spring.Evaluate(0);
    ASSERT_EQ(a.forces.size(), 1u);
    ASSERT_EQ(b.forces.size(), 1u);
    EXPECT_EQ(a.forces[0].vector, vxVec3(0, 0, 100));
    EXPECT_EQ(b.forces[0].vector, vxVec3(0, 0, -100));
    EXPECT_EQ(b.forces[0].id, 4);
    EXPECT_EQ(b.forces[0].point, vxVec3(0, 0, 20));
}

TEST_F(ForceTest, ASpringWhoseEndsCoincideExertsNothing) {
    vxRecordingPhysics body;
    body.origin = vxVec3(5, 5, 5);
    body.pointVelocity = vxVec3(1, 0, 0);
    vxForce_Spring spring;
    spring.InitSpring(10, 10, 1, 3);
    spring.SetPosition(&body, 0, vxVec3(0, 0, 0), nullptr, 0, vxVec3(5, 5, 5));
    spring.Evaluate(0);
    EXPECT_TRUE(body.forces.empty());
}

TEST_F(ForceTest, SaveRecords) {
    vxForce_Constant constant;
    constant.SetPosition(nullptr, 7, vxVec3(1, 2, 3));
    constant.SetForce(vxVec3(4, 5, 6));
    vxBytes c;
    c.Vec3(vxVec3(4, 5, 6)).Int(7).Vec3(vxVec3(1, 2, 3));
    EXPECT_EQ(Saved(constant), c.bytes);

    vxForce_Drag drag;
    drag.SetDamping(0.25f);
    EXPECT_TRUE(Saved(drag).empty());

    vxForce_Spring spring;
    spring.InitSpring(1, 2, 3, 4);
    spring.SetPosition(nullptr, 5, vxVec3(6, 7, 8), nullptr, 9, vxVec3(10, 11, 12));
    vxBytes s;
    s.Float(1).Float(2).Float(3).Float(4).Int(5).Int(9).Vec3(vxVec3(6, 7, 8)).Vec3(vxVec3(10, 11, 12));
    EXPECT_EQ(Saved(spring), s.bytes);

    vxForce_Field field;
    field.SetExplosion(300);
    field.SetApplyType(FORCEFIELD_APPLY_IMPULSE);
    field.SetMagnitudeType(FORCEFIELD_MAGNITUDE_DECREASING);
    field.SetDistances(16, 128);
    field.SetOldVelocityPct(0.5f);
    field.SetRandomTorque(2);
    field.SetMonsterOnly(true);
    vxBytes f;
    f.Int(1).Int(2).Int(2).Float(128).Float(16).Float(0.5f).Float(300).Vec3(vxVec3(0, 0, 1)).Float(2);
    f.Bool(false).Bool(true).Bool(false);  // no clip model
    EXPECT_EQ(Saved(field), f.bytes);

    // And back.
    const std::vector<unsigned char> bytes = Saved(spring);
    vxFile_Memory in("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    vxForce_Spring back;
    (back.*(back.GetType()->Restore))(&restore);
    EXPECT_EQ(Saved(back), s.bytes);
}

TEST_F(ForceTest, AFieldOfAnUnknownKindIsARestoreError) {
    const struct {
        int type, apply, magnitude;
        const char* error;
    } cases[] = {{3, 0, 0, "vxForce_Field::Restore: invalid type 3"},
                 {0, -1, 0, "vxForce_Field::Restore: invalid apply type -1"},
                 {2, 1, 9, "vxForce_Field::Restore: invalid magnitude type 9"}};
    for (const auto& c : cases) {
        vxBytes f;
        f.Int(c.type).Int(c.apply).Int(c.magnitude).Float(0).Float(0).Float(0).Float(1).Vec3(vxVec3(0, 0, 1));
        f.Float(0).Bool(false).Bool(false).Bool(false);
        vxFile_Memory in("save", reinterpret_cast<const char*>(f.bytes.data()), static_cast<int>(f.bytes.size()));
        vxRestoreGame restore(&in);
        vxForce_Field field;
        EXPECT_EQ(ErrorOf([&] { field.Restore(&restore); }), c.error);
    }
}
