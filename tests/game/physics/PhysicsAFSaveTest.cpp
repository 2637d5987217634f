// The save records of the figure constraints: their bytes, a restore into a rebuilt figure, and
// the refusal of records that do not match the rebuilt constraints.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Checks the byte layout of constraint records by comparing them with bytes assembled by hand,
// then feeds records back into freshly built constraints. The fixture keeps two bodies, a figure
// and a named entity, and its two helpers run a list of constraints through a memory file in list
// order. Records follow each other without separators, so the restoring list must match the saving
// list in kind, order and optional parts. A mismatch therefore shows up at the next type that is
// read, and the refusal tests rely on the error naming the constraint that met it.
class PhysicsAFSaveTest : public GameSystemTest {
protected:
    // b1 is moved and b2 is turned, so an anchor stored in body space differs from the one given
    // in world space: with b1 at z = 10, world (1, 2, 3) is saved as (1, 2, -7).
    PhysicsAFSaveTest() {
        b1 = new vxAFBody();
        b2 = new vxAFBody();
        b1->current->worldOrigin.Set(0, 0, 10);
        b2->current->worldAxis = vxAngles(0, 30, 0).ToMat3();
        af.bodies.Append(b1);
        af.bodies.Append(b2);
        ent = game.Spawn(40, 1, "crane_2");
        af.SetSelf(ent);
    }
    ~PhysicsAFSaveTest() override {
        // The figure goes after its entity here: it must not ask the entity on its way.
        af.SetSelf(nullptr);
        game.RemoveEntity(40);
    }

    // Returns just the bytes written, up to out.Tell(), not the whole 16384-byte buffer. The inner
    // block ends the vxSaveGame before the position is read, so its destructor has already run.
    std::vector<unsigned char> Save(const std::vector<vxAFConstraint*>& list) {
        std::vector<char> buffer(1 << 14);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            for (const vxAFConstraint* c : list) {
                c->Save(&savefile);
            }
        }
        return std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell());
    }

    // The error the restore raises, "" when it reads every record.
    std::string Restore(const std::vector<unsigned char>& bytes, const std::vector<vxAFConstraint*>& list) {
        vxFile_Memory in("save", reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        return ErrorOf([&] {
            for (vxAFConstraint* c : list) {
                c->Restore(&restore);
            }
        });
    }

    // Ties the constraint to the figure, through which the errors find the entity's name, and
    // hands it to the fixture. The typed pointer comes back for further setup; the caller must not
    // delete it.
    template <class T>
    T* Own(T* c) {
        c->SetPhysics(&af);
        owned.emplace_back(c);
        return c;
    }

    vxPhysics_AF af;
    vxAFBody* b1;
    vxAFBody* b2;
    vxEntity* ent;
    // Declared after af, so it is destroyed first: the constraints go while the figure they point
    // to still exists.
    std::vector<std::unique_ptr<vxAFConstraint>> owned;
};

// Every constraint record goes on after its type with the last solve's multipliers.
vxBytes& Multipliers(vxBytes& bytes, std::initializer_list<float> lambda) {
    // The count goes first as an int, then the floats. The caller has already written the type,
    // and the returned reference lets the fields of the particular kind follow in the same chain.
    bytes.Int(static_cast<int>(lambda.size()));
    for (float f : lambda) {
        bytes.Float(f);
    }
    return bytes;
}

TEST_F(PhysicsAFSaveTest, RecordBytes) {
    vxAFConstraint_BallAndSocketJoint* ball = Own(new vxAFConstraint_BallAndSocketJoint(vxStr("neck"), b1, nullptr));
    ball->SetAnchor(vxVec3(1, 2, 3));
    ball->SetFriction(0.25f);
    ball->SetConeLimit(vxVec3(0, 0, 1), vxVec3(0, 0, 1), 90.0f);
    const vxAFConstraint_ConeLimit* cone = ball->coneLimit;
    vxBytes ballBytes;
    // Nothing has been solved, so the three multipliers are zero. The first anchor is relative to
    // b1, 3 - 10 = -7 in z; the second stays in world space because there is no second body.
    Multipliers(ballBytes.Int(2), {0, 0, 0}).Vec3(vxVec3(1, 2, -7)).Vec3(vxVec3(1, 2, 3)).Float(0.25f);
    // The limit's record follows the joint's friction directly, with no flag to announce it. Its
    // own type is the one thing that tells a restore whether a limit was saved.
    Multipliers(ballBytes.Int(13), {0}).Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(0, 0, 1)).Vec3(vxVec3(0, 0, 1));
    // These floats are read from the limit itself, so this line checks their place and order in
    // the record, not how they were computed from 90 degrees.
    ballBytes.Float(cone->cosLimit).Float(cone->sinHalfLimit).Float(cone->cosHalfLimit).Float(cone->spare);
    EXPECT_EQ(Save({ball}), ballBytes.bytes);

    vxAFConstraint_Hinge* hinge = Own(new vxAFConstraint_Hinge(vxStr("boom"), b1, b2));
    hinge->SetAnchor(vxVec3(0, 0, 0));
    hinge->SetAxis(vxVec3(0, 0, 1));
    vxBytes bare;
    // b2 is turned by 30 degrees, so the expected anchors and axes come from the hinge's own
    // fields; the test fixes their order.
    Multipliers(bare.Int(4), {0, 0, 0, 0, 0})
        .Vec3(hinge->anchor1)
        .Vec3(hinge->anchor2)
        .Vec3(hinge->axis1)
        .Vec3(hinge->axis2);
    // Unlike the ball joint, the hinge writes flags for its optional parts. The last two belong to
    // the steering and the friction constraint, as the steered record below shows.
    bare.Mat3(hinge->initialAxis).Float(0.0f).Bool(false).Bool(false).Bool(false);
    EXPECT_EQ(Save({hinge}), bare.bytes);
    // The steering's record has no type; the friction constraint's is the base one.
    hinge->SetSteerAngle(15.0f);
    hinge->SetSteerSpeed(2.0f);
    hinge->SetFriction(1.0f);
    // This value must come back as the first multiplier of the steered record, which shows that
    // real multipliers are saved and not just zeros.
    hinge->lambda[0] = 1.0f;
    hinge->ApplyFriction(62.5f);
    ASSERT_NE(hinge->frictionConstraint, nullptr);
    vxBytes steered;
    Multipliers(steered.Int(4), {1, 0, 0, 0, 0})
        .Vec3(hinge->anchor1)
        .Vec3(hinge->anchor2)
        .Vec3(hinge->axis1)
        .Vec3(hinge->axis2);
    steered.Mat3(hinge->initialAxis).Float(1.0f).Bool(false);
    steered.Bool(true).Float(15.0f).Float(2.0f).Float(1e-7f);
    // The friction constraint adds a flag, its type and a single multiplier, and nothing else.
    Multipliers(steered.Bool(true).Int(12), {0});
    EXPECT_EQ(Save({hinge}), steered.bytes);

    vxAFConstraint_Spring* spring = Own(new vxAFConstraint_Spring(vxStr("rope"), b1, nullptr));
    spring->SetAnchor(vxVec3(0, 0, 11), vxVec3(5, 5, 5));
    spring->SetSpring(2, 3, 4, 5);
    spring->SetLimit(1, 9);
    vxBytes springBytes;
    // The first anchor is stored relative to b1, 11 - 10 = 1 in z, and the second in world space.
    Multipliers(springBytes.Int(10), {0}).Vec3(vxVec3(0, 0, 1)).Vec3(vxVec3(5, 5, 5));
    springBytes.Float(2).Float(3).Float(4).Float(5).Float(1).Float(9);
    EXPECT_EQ(Save({spring}), springBytes.bytes);

    vxAFConstraint_Plane* plane = Own(new vxAFConstraint_Plane(vxStr("floor"), b1, nullptr));
    plane->SetPlane(vxVec3(0, 0, 2), vxVec3(0, 0, 0));
    vxBytes planeBytes;
    // The normal keeps its given length of 2, while the point at the world origin becomes (0, 0,
    // -10) as seen from b1.
    Multipliers(planeBytes.Int(9), {0}).Vec3(vxVec3(0, 0, -10)).Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 2));
    EXPECT_EQ(Save({plane}), planeBytes.bytes);

    vxAFConstraint_Slider* slider = Own(new vxAFConstraint_Slider(vxStr("rail"), b1, nullptr));
    slider->SetAxis(vxVec3(0, 3, 0));
    vxBytes sliderBytes;
    // Here the axis is normalised before it is stored: (0, 3, 0) becomes (0, 1, 0).
    Multipliers(sliderBytes.Int(6), {0, 0, 0, 0, 0}).Vec3(vxVec3(0, 1, 0)).Vec3(vxVec3(0, 0, 10)).Mat3(mat3Identity);
    EXPECT_EQ(Save({slider}), sliderBytes.bytes);

    vxAFConstraint_Suspension* wheel = Own(new vxAFConstraint_Suspension());
    wheel->Setup("wheel", b1, vxVec3(0, 0, 0), mat3Identity, nullptr);
    vxBytes wheelBytes;
    // A suspension writes the type and multipliers alone, so what Setup received has to be
    // supplied again when the figure is rebuilt.
    Multipliers(wheelBytes.Int(15), {0, 0, 0});
    EXPECT_EQ(Save({wheel}), wheelBytes.bytes);
}

// Every kind with its optional parts, built the same way twice.
std::vector<vxAFConstraint*> BuildEveryKind(vxAFBody* b1, vxAFBody* b2, vxPhysics_AF* af, float twist) {
    // The twist alters angles, the spring's rest length and the plane's point, but never the
    // kinds, their order or their optional parts. Two lists built with different twists thus have
    // records of the same shape and different values. The caller takes ownership of the returned
    // pointers.
    std::vector<vxAFConstraint*> list;
    vxAFConstraint_BallAndSocketJoint* ball = new vxAFConstraint_BallAndSocketJoint(vxStr("neck"), b1, b2);
    ball->SetAnchor(vxVec3(0, 0, 5));
    ball->SetConeLimit(vxVec3(0, 0, 1), vxVec3(0, 0, 1), 40.0f + twist);
    list.push_back(ball);
    vxAFConstraint_UniversalJoint* universal = new vxAFConstraint_UniversalJoint(vxStr("waist"), b1, b2);
    universal->SetAnchor(vxVec3(0, 0, 4));
    universal->SetShafts(vxVec3(0, 0, 1), vxVec3(0, 0, -1));
    universal->SetPyramidLimit(vxVec3(0, 0, 1), vxVec3(1, 0, 0), 30.0f, 20.0f + twist);
    list.push_back(universal);
    vxAFConstraint_Hinge* hinge = new vxAFConstraint_Hinge(vxStr("knee"), b1, b2);
    hinge->SetAnchor(vxVec3(0, 0, 3));
    hinge->SetAxis(vxVec3(1, 0, 0));
    hinge->SetLimit(vxVec3(0, 1, 0), vxVec3(0, 1, 0), 60.0f + twist);
    list.push_back(hinge);
    list.push_back(new vxAFConstraint_Fixed(vxStr("weld"), b1, b2));
    vxAFConstraint_Slider* slider = new vxAFConstraint_Slider(vxStr("rail"), b1, nullptr);
    slider->SetAxis(vxVec3(0, 0, 1));
    list.push_back(slider);
    vxAFConstraint_Spring* spring = new vxAFConstraint_Spring(vxStr("rope"), b1, b2);
    spring->SetAnchor(vxVec3(0, 0, 9), vxVec3(0, 0, 1));
    spring->SetSpring(1, 2, 3, 4 + twist);
    list.push_back(spring);
    vxAFConstraint_Plane* plane = new vxAFConstraint_Plane(vxStr("floor"), b1, nullptr);
    plane->SetPlane(vxVec3(0, 0, 1), vxVec3(0, 0, twist));
    list.push_back(plane);
    for (vxAFConstraint* c : list) {
        c->SetPhysics(af);
    }
    return list;
}

TEST_F(PhysicsAFSaveTest, RestoreIntoARebuiltFigure) {
    const std::vector<vxAFConstraint*> saved = BuildEveryKind(b1, b2, &af, 0.0f);
    const std::vector<vxAFConstraint*> rebuilt = BuildEveryKind(b1, b2, &af, 7.0f);
    for (size_t i = 0; i < saved.size(); i++) {
        // Ownership is taken before the first assertion, so an early return from the test leaks
        // nothing.
        owned.emplace_back(saved[i]);
        owned.emplace_back(rebuilt[i]);
    }
    const std::vector<unsigned char> bytes = Save(saved);
    // Without this difference the comparison after the restore would pass even if Restore changed
    // nothing.
    ASSERT_NE(Save(rebuilt), bytes);
    EXPECT_EQ(Restore(bytes, rebuilt), "");
    // Saving again and comparing bytes covers every field the records hold, without listing them
    // here.
    EXPECT_EQ(Save(rebuilt), bytes);

    // A restored steering takes its hinge's bodies.
    vxAFConstraint_Hinge* steered = Own(new vxAFConstraint_Hinge(vxStr("wheel"), b1, b2));
    steered->SetSteerAngle(20.0f);
    // This hinge has no steering of its own, so the restore has to create one from the flag and
    // link it to the new hinge, not to the saved one.
    vxAFConstraint_Hinge* plain = Own(new vxAFConstraint_Hinge(vxStr("wheel"), b1, b2));
    EXPECT_EQ(Restore(Save({steered}), {plain}), "");
    ASSERT_NE(plain->steering, nullptr);
    EXPECT_EQ(plain->steering->hinge, plain);
    EXPECT_EQ(plain->steering->GetBody2(), b2);
    EXPECT_EQ(plain->steering->steerAngle, 20.0f);
}

TEST_F(PhysicsAFSaveTest, MismatchedRecordsAreRefused) {
    // 0 builds a joint without a limit, 1 with a cone, 2 with a pyramid. A new joint is made per
    // call, so the cases share no state.
    auto ball = [&](int limit) {
        vxAFConstraint_BallAndSocketJoint* j = Own(new vxAFConstraint_BallAndSocketJoint(vxStr("neck"), b1, b2));
        j->SetAnchor(vxVec3(0, 0, 5));
        if (limit == 1) {
            j->SetConeLimit(vxVec3(0, 0, 1), vxVec3(0, 0, 1), 40.0f);
        } else if (limit == 2) {
            j->SetPyramidLimit(vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 0, 1), 30.0f, 20.0f);
        }
        return j;
    };
    auto slider = [&]() { return Own(new vxAFConstraint_Slider(vxStr("rail"), b1, nullptr)); };
    auto hinge = [&]() { return Own(new vxAFConstraint_Hinge(vxStr("knee"), b1, b2)); };

    // In the second case the joint without a limit reads its own part, then the slider meets the
    // cone's type 13 where it wants 6, hence "rail". In the third the rebuilt cone meets the
    // slider's type, hence "coneLimit".
    const struct {
        const char* what;
        std::vector<vxAFConstraint*> saved;
        std::vector<vxAFConstraint*> rebuilt;
        const char* constraint;  // named by the error
    } cases[] = {
        {"cone saved, pyramid rebuilt", {ball(1)}, {ball(2)}, "pyramidLimit"},
        {"limit saved, none rebuilt", {ball(1), slider()}, {ball(0), slider()}, "rail"},
        {"none saved, limit rebuilt", {ball(0), slider()}, {ball(1), slider()}, "coneLimit"},
        {"another kind", {hinge()}, {slider()}, "rail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = Restore(Save(c.saved), c.rebuilt);
        EXPECT_NE(error.find("crane_2"), std::string::npos) << error;
        // The quotes are part of the search, so a longer name that merely contains this one does
        // not match.
        EXPECT_NE(error.find(std::string("'") + c.constraint + "'"), std::string::npos) << error;
    }

    // A hinge record whose friction flag is followed by a record of another type.
    vxAFConstraint_Hinge* saved = hinge();
    std::vector<unsigned char> bytes = Save({saved});
    // A bare hinge's record ends with this flag. Raising it makes the restore expect a friction
    // record, and the slider type appended below stands where type 12 should be.
    bytes.back() = 1;  // the friction flag
    vxBytes tail;
    tail.Int(AF_CONSTRAINT_SLIDER);
    bytes.insert(bytes.end(), tail.bytes.begin(), tail.bytes.end());
    const std::string error = Restore(bytes, {hinge()});
    EXPECT_NE(error.find("'hingeFriction'"), std::string::npos) << error;
    // A record cut short ends the load with an error too.
    std::vector<unsigned char> cut = Save({ball(1)});
    // The record ends with a four-byte float of the cone, so one byte of it is left.
    cut.resize(cut.size() - 3);
    EXPECT_NE(Restore(cut, {ball(1)}), "");
}

// A save refuses what the load would: a multiplier that is not finite is named by the same
// message the restore of the written record raises, and a finite one is no refusal.
TEST_F(PhysicsAFSaveTest, AMultiplierTheRestoreRefusesRefusesTheSave) {
    vxAFConstraint_Hinge* hinge = Own(new vxAFConstraint_Hinge(vxStr("link1"), b1, b2));
    // An empty string means the constraint has nothing a restore would refuse.
    EXPECT_EQ(std::string(hinge->RestoreRefusal().c_str()), "");
    hinge->lambda[0] = std::numeric_limits<float>::infinity();
    const std::string refusal = hinge->RestoreRefusal().c_str();
    EXPECT_EQ(refusal, "vxAFConstraint::Restore: entity 'crane_2' constraint 'link1' has a non-finite multiplier");
    // Save itself still writes the infinite value, so whoever saves has to ask RestoreRefusal
    // first. The new hinge repeats the name "link1" because the message contains it.
    EXPECT_EQ(Restore(Save({hinge}), {Own(new vxAFConstraint_Hinge(vxStr("link1"), b1, b2))}), refusal);
}

}  // namespace
