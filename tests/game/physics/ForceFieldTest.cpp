// The force field over crates in the test room: what it gathers, its three directions, the
// magnitude ramps, the three ways of applying, random spin and the errors of unknown kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/math/Random.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Force_Field.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Physics_Player.h"
#include "tests/game/physics/ForceTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// The fixture's field has a volume from -128 to 128 in x and y and from 0 to 256 in z. A test adds
// crates, sets the field up and calls Evaluate, then reads what reached each crate's recording
// physics. The records pile up from one Evaluate to the next, so tests either clear them or count
// on the total.
class ForceFieldTest : public PhysicsTest {
protected:
    ForceFieldTest() {
        LoadMap("maps/physics/room.map");
        // A cube of 256 centred 128 above the floor.
        vxClipModel* volume = new vxClipModel(BoxTrm(vxVec3(-128, -128, -128), vxVec3(128, 128, 128)));
        // The volume is placed without being linked. Its origin at height 128 is also the centre
        // for radial pushes and for the distances in the magnitude ramps.
        volume->SetPosition(vxVec3(0, 0, 128), mat3Identity);
        field.SetClipModel(volume);
    }
    // The crates own the physics objects their entities point to. This body runs before the crates
    // vector is destroyed, so each entity lets go of its physics while that still exists.
    ~ForceFieldTest() override {
        for (auto& c : crates) {
            c->ent->ReplacePhysicsObject(nullptr);
        }
    }

    // Held through unique_ptr, because the entity keeps a pointer to physics and tests keep
    // references to crates: both must stay valid when the vector grows. The entity itself isn't
    // owned here.
    struct Crate {
        vxTestEntity* ent;
        vxRecordingPhysics physics;
        std::unique_ptr<vxClipModel> model;
    };

    // A crate of 8 units with its own recording physics, linked at origin.
    Crate& AddCrate(const vxVec3& origin, int clipNum = 0) {
        crates.emplace_back(new Crate);
        Crate& c = *crates.back();
        // The new crate is already in the vector, so the first one gets entity number 41. Tests
        // that spawn their own body use 90 and 91.
        c.ent = SpawnEntity(40 + static_cast<int>(crates.size()), "crate");
        c.physics.origin = origin;
        c.ent->ReplacePhysicsObject(&c.physics);
        c.model.reset(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4))));
        c.model->Link(game.clip, c.ent, clipNum, origin, mat3Identity);
        return c;
    }

    vxForce_Field field;
    std::vector<std::unique_ptr<Crate>> crates;
};

// Players for the field: the recording bodies a test names, with the input it sets.
const vxPhysics* testPlayer = nullptr;
int testUpMove = 0;

// Stands in for the field's input reader. The result says whether the body is a player at all, and
// upMove is set to 0 for the others.
bool TestPlayerInput(const vxPhysics* physics, int& upMove) {
    upMove = physics == testPlayer ? testUpMove : 0;
    return physics == testPlayer;
}

// Swaps the field's static input reader for the life of the object, so later tests get the old one
// back even when an assertion leaves the test early. testPlayer is cleared as well, since it
// points into a crate that ends with the test.
class vxScopedPlayerInput {
public:
    vxScopedPlayerInput() : saved(vxForce_Field::playerInput) { vxForce_Field::playerInput = TestPlayerInput; }
    ~vxScopedPlayerInput() {
        vxForce_Field::playerInput = saved;
        testPlayer = nullptr;
    }

private:
    vxForce_Field::vxPlayerInputReader saved;
};

}  // namespace

// Jumping into an upward push gets 1.1 of it, crouching 0.9; a downward push the other way round.
TEST_F(ForceFieldTest, PlayerInputScalesThePush) {
    vxScopedPlayerInput players;
    Crate& player = AddCrate(vxVec3(0, 0, 100));
    Crate& crate = AddCrate(vxVec3(40, 0, 100));
    testPlayer = &player.physics;
    // Just the sign of upMove counts, not its size: 10 against a push of -100 gives 0.9 of it,
    // -90, and -1 gives 1.1 of it, -110.
    const struct {
        float up;
        int upMove;
        float expected;
    } cases[] = {{100, 127, 110}, {100, -127, 90}, {100, 0, 100}, {-100, 10, -90}, {-100, -1, -110}};
    for (const auto& c : cases) {
        testUpMove = c.upMove;
        field.SetUniform(vxVec3(0, 0, c.up));
        player.physics.forces.clear();
        crate.physics.forces.clear();
        field.Evaluate(0);
        ASSERT_EQ(player.physics.forces.size(), 1u);
        EXPECT_NEAR(player.physics.forces[0].vector.z, c.expected, 1e-3f) << c.up << " " << c.upMove;
        EXPECT_EQ(crate.physics.forces[0].vector.z, c.up);  // not a player
    }
    // Only players: the crate is left alone.
    field.SetPlayerOnly(true);
    // The player's list isn't cleared: it still holds the force from the last case, and the one
    // added here makes two.
    crate.physics.forces.clear();
    field.Evaluate(16);
    EXPECT_TRUE(crate.physics.forces.empty());
    EXPECT_EQ(player.physics.forces.size(), 2u);
}

// The player physics' own command: jumping into an upward velocity field gets 1.1 of it.
TEST_F(ForceFieldTest, APlayerJumpingIntoTheField) {
    // The input reader isn't replaced in this test, so the field has to get upMove from the
    // player's own command.
    vxTestEntity* ent = SpawnEntity(91, "player");
    vxPhysics_Player player;
    player.SetSelf(ent);
    ent->ReplacePhysicsObject(&player);
    player.SetClipModel(new vxClipModel(BoxTrm(vxVec3(-16, -16, 0), vxVec3(16, 16, 72))), 1.0f);
    player.SetOrigin(vxVec3(0, 0, 64));
    field.SetUniform(vxVec3(0, 0, 200));
    field.SetApplyType(FORCEFIELD_APPLY_VELOCITY);
    field.SetPlayerOnly(true);
    const struct {
        int upMove;
        float expected;
    } cases[] = {{127, 220}, {-127, 180}, {0, 200}};
    // The field sets the velocity instead of adding to it, so the cases don't build on each other:
    // 200 * 1.1 is 220 and 200 * 0.9 is 180.
    for (const auto& c : cases) {
        vxUsercmd cmd{};
        cmd.upMove = static_cast<int8_t>(c.upMove);
        // The field reads the command while it evaluates, so the input has to be set first.
        player.SetPlayerInput(cmd, vxAngles(0, 0, 0));
        field.Evaluate(0);
        EXPECT_NEAR(player.GetLinearVelocity().z, c.expected, 1e-3f) << c.upMove;
    }
    // The player physics is a local and ends before the entity does, so it is taken off here.
    ent->ReplacePhysicsObject(nullptr);
}

// A monster-only field sets the velocity of a monster and leaves a crate beside it alone.
TEST_F(ForceFieldTest, MonsterOnlyFields) {
    Crate& crate = AddCrate(vxVec3(40, 0, 100));
    vxTestEntity* ent = SpawnEntity(90, "monster");
    vxPhysics_Monster monster;
    monster.SetSelf(ent);
    ent->ReplacePhysicsObject(&monster);
    monster.SetClipModel(new vxClipModel(BoxTrm(vxVec3(-16, -16, 0), vxVec3(16, 16, 64))), 1.0f);
    monster.SetOrigin(vxVec3(-40, 0, 64));
    field.SetUniform(vxVec3(0, 0, 200));
    field.SetApplyType(FORCEFIELD_APPLY_VELOCITY);
    field.SetMonsterOnly(true);
    field.Evaluate(0);
    EXPECT_TRUE(crate.physics.linearVelocities.empty());
    EXPECT_EQ(monster.GetLinearVelocity(), vxVec3(0, 0, 200));
    ent->ReplacePhysicsObject(nullptr);
}

TEST_F(ForceFieldTest, AUniformFieldPushesWhatIsInside) {
    Crate& inside = AddCrate(vxVec3(10, 20, 64), 3);
    Crate& outside = AddCrate(vxVec3(400, 0, 64));
    // The crate reaches from 127 to 135, so it overlaps the volume by one unit although its centre
    // is outside. It gets the full push.
    Crate& edge = AddCrate(vxVec3(131, 0, 64));  // touches the volume's edge
    field.SetUniform(vxVec3(0, 0, 300));
    field.Evaluate(0);
    ASSERT_EQ(inside.physics.forces.size(), 1u);
    // The force carries the clip model's id and acts at the clip model's origin.
    EXPECT_EQ(inside.physics.forces[0].id, 3);
    EXPECT_EQ(inside.physics.forces[0].point, vxVec3(10, 20, 64));
    EXPECT_EQ(inside.physics.forces[0].vector, vxVec3(0, 0, 300));
    EXPECT_TRUE(outside.physics.forces.empty());
    EXPECT_EQ(edge.physics.forces.size(), 1u);
    EXPECT_TRUE(inside.physics.impulses.empty());
    // Only players or only monsters: a plain body is left alone.
    field.SetPlayerOnly(true);
    field.Evaluate(16);
    // Player-only is switched off first, so the next evaluation tests the monster filter by
    // itself. The crate must still have its single force after both.
    field.SetPlayerOnly(false);
    field.SetMonsterOnly(true);
    field.Evaluate(32);
    EXPECT_EQ(inside.physics.forces.size(), 1u);
}

TEST_F(ForceFieldTest, ExplosionsAndImplosionsAreRadial) {
    Crate& c = AddCrate(vxVec3(0, 60, 128 + 80));
    field.SetExplosion(50);
    field.SetApplyType(FORCEFIELD_APPLY_IMPULSE);
    field.Evaluate(0);
    ASSERT_EQ(c.physics.impulses.size(), 1u);
    // The crate is (0, 60, 80) away from the field's origin, a length of 100. The direction (0,
    // 0.6, 0.8) times 50 gives (0, 30, 40), and the implosion gives the same with the sign turned.
    EXPECT_TRUE(c.physics.impulses[0].vector.Compare(vxVec3(0, 30, 40), 1e-4f));
    field.SetImplosion(50);
    field.Evaluate(16);
    ASSERT_EQ(c.physics.impulses.size(), 2u);
    EXPECT_TRUE(c.physics.impulses[1].vector.Compare(vxVec3(0, -30, -40), 1e-4f));
    EXPECT_TRUE(c.physics.forces.empty());
}

// Crates at 0, 32, 50, 64, 80 and 100 units from the field's origin along x.
TEST_F(ForceFieldTest, MagnitudeRamps) {
    const float distances[] = {0, 32, 50, 64, 80, 100};
    for (float d : distances) {
        AddCrate(vxVec3(d, 0, 128));
    }
    // The offset is where a ramp begins and the radius how long it is: decreasing from 40 over 20
    // gives half of 10 at 50 and nothing at 64. A zero radius makes a step just past the offset.
    // With both at zero the magnitude is the full 10 for either ramp, also at distance 0.
    const struct {
        int type;
        float offset, radius;
        float expected[6];
    } cases[] = {
        {FORCEFIELD_MAGNITUDE_CONSTANT, 64, 0, {10, 10, 10, 10, 10, 10}},
        {FORCEFIELD_MAGNITUDE_INCREASING, 64, 0, {0, 0, 0, 0, 10, 10}},  // nothing within 64
        {FORCEFIELD_MAGNITUDE_INCREASING, 0, 100, {0, 3.2f, 5, 6.4f, 8, 10}},
        {FORCEFIELD_MAGNITUDE_INCREASING, 0, 0, {10, 10, 10, 10, 10, 10}},
        {FORCEFIELD_MAGNITUDE_DECREASING, 0, 100, {10, 6.8f, 5, 3.6f, 2, 0}},  // half at 50
        {FORCEFIELD_MAGNITUDE_DECREASING, 50, 0, {10, 10, 10, 0, 0, 0}},
        {FORCEFIELD_MAGNITUDE_DECREASING, 0, 0, {10, 10, 10, 10, 10, 10}},
        {FORCEFIELD_MAGNITUDE_DECREASING, 40, 20, {10, 10, 5, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        field.SetUniform(vxVec3(10, 0, 0));
        field.SetMagnitudeType(c.type);
        field.SetDistances(c.offset, c.radius);
        for (auto& crate : crates) {
            crate->physics.forces.clear();
        }
        field.Evaluate(0);
        for (int i = 0; i < 6; i++) {
            // A push of magnitude 0 is still applied and recorded, so each crate has one force
            // even where 0 is expected.
            ASSERT_EQ(crates[i]->physics.forces.size(), 1u);
            EXPECT_NEAR(crates[i]->physics.forces[0].vector.x, c.expected[i], 1e-4f)
                << "type " << c.type << " offset " << c.offset << " radius " << c.radius << " at " << distances[i];
        }
    }
}

TEST_F(ForceFieldTest, DistanceFactor) {
    // The factor is (distance - offset) / radius held between 0 and 1, so 150 over a radius of 100
    // gives 1 and a distance below the offset gives 0. With a zero radius it is 0 up to the offset
    // and 1 beyond. The inverse is one minus the factor.
    const struct {
        float offset, radius, distance;
        float factor, inverse;
    } cases[] = {
        {0, 100, 50, 0.5f, 0.5f}, {0, 100, 150, 1, 0}, {20, 100, -10, 0, 1}, {64, 0, 64, 0, 1},
        {64, 0, 65, 1, 0},        {0, 0, 5, 1, 0},     {-5, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        field.SetDistances(c.offset, c.radius);
        EXPECT_FLOAT_EQ(field.DistanceFactor(false, c.distance), c.factor) << c.offset << " " << c.radius;
        EXPECT_FLOAT_EQ(field.DistanceFactor(true, c.distance), c.inverse) << c.offset << " " << c.radius;
    }
}

// With random spin the push goes along the field's own direction from a point beside the body,
// also for explosions; the spin comes from the game's generator.
TEST_F(ForceFieldTest, RandomTorqueAlongTheFieldsDirection) {
    Crate& c = AddCrate(vxVec3(50, 0, 128));
    field.SetExplosion(20);
    field.SetRandomTorque(3);
    game.random.SetSeed(1234);
    // A second generator with the same seed replays the draws the field is about to make.
    vxRandom copy(1234);
    field.Evaluate(0);
    vxVec3 torque;
    // Separate statements fix the order of the draws; as arguments of one constructor call they
    // could be evaluated in any order.
    torque.x = copy.CRandomFloat();  // x, y and z in turn
    torque.y = copy.CRandomFloat();
    torque.z = copy.CRandomFloat();
    torque.Normalize();
    ASSERT_EQ(c.physics.forces.size(), 1u);
    EXPECT_EQ(c.physics.forces[0].vector, vxVec3(0, 0, 20));  // not radial
    // The torque axis has unit length, so the point moves at most 3 units from the crate's origin,
    // at right angles to the push.
    EXPECT_TRUE(c.physics.forces[0].point.Compare(vxVec3(50, 0, 128) + torque.Cross(vxVec3(0, 0, 1)) * 3, 1e-5f));
    // Equal seeds afterwards show that the field drew three numbers and no more for this one
    // crate.
    EXPECT_EQ(game.random.GetSeed(), copy.GetSeed());
}

TEST_F(ForceFieldTest, VelocityFields) {
    Crate& c = AddCrate(vxVec3(0, 0, 100));
    c.physics.linearVelocity = vxVec3(100, 0, 0);
    c.physics.angularVelocity = vxVec3(0, 0, 4);
    field.SetUniform(vxVec3(0, 0, 50));
    field.SetApplyType(FORCEFIELD_APPLY_VELOCITY);
    field.Evaluate(0);
    ASSERT_EQ(c.physics.linearVelocities.size(), 1u);
    EXPECT_EQ(c.physics.linearVelocities[0].vector, vxVec3(0, 0, 50));  // the old velocity is dropped
    // Without random torque a velocity field leaves the spin alone.
    EXPECT_TRUE(c.physics.angularVelocities.empty());

    c.physics.linearVelocity = vxVec3(100, 0, 0);
    // A quarter of the old velocity is kept and the field's added: (100, 0, 0) * 0.25 + (0, 0, 50)
    // is (25, 0, 50).
    field.SetOldVelocityPct(0.25f);
    field.SetRandomTorque(2);
    game.random.SetSeed(99);
    vxRandom copy(99);
    field.Evaluate(16);
    vxVec3 torque;
    torque.x = copy.CRandomFloat();  // x, y and z in turn
    torque.y = copy.CRandomFloat();
    torque.z = copy.CRandomFloat();
    torque.Normalize();
    EXPECT_EQ(c.physics.linearVelocities[1].vector, vxVec3(25, 0, 50));
    ASSERT_EQ(c.physics.angularVelocities.size(), 1u);
    // The new spin is the average of the random torque and the old spin; the kept share of 0.25
    // applies to the linear velocity and not to this.
    EXPECT_TRUE(c.physics.angularVelocities[0].vector.Compare((torque * 2 + vxVec3(0, 0, 4)) * 0.5f, 1e-5f));
}

TEST_F(ForceFieldTest, UnknownKindsAreGameErrors) {
    // The kinds are checked when a body is pushed, so the errors need a crate inside the volume.
    AddCrate(vxVec3(0, 0, 100));
    field.SetUniform(vxVec3(0, 0, 1));
    field.SetApplyType(7);
    EXPECT_EQ(ErrorOf([&] { field.Evaluate(0); }), "vxForce_Field: invalid apply type");
    // The apply type is made valid again, so that the error which follows comes from the magnitude
    // type.
    field.SetApplyType(FORCEFIELD_APPLY_FORCE);
    field.SetMagnitudeType(-2);
    EXPECT_EQ(ErrorOf([&] { field.Evaluate(0); }), "vxForce_Field: invalid magnitude type");
    // Nothing inside: no error either.
    vxForce_Field empty;
    vxClipModel* volume = new vxClipModel(BoxTrm(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    // This small volume stands far from the crate, so the unknown magnitude type isn't reached and
    // ErrorOf returns an empty string.
    volume->SetPosition(vxVec3(300, 300, 100), mat3Identity);
    empty.SetClipModel(volume);
    empty.SetMagnitudeType(-2);
    EXPECT_EQ(ErrorOf([&] { empty.Evaluate(0); }), "");
}
