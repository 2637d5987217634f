// Vehicles on a ten-joint car: the keys and their errors, entering at the eyes and leaving, the
// steering step, the driver's input with the tuning variables, the simple drive's suspensions
// and wheel joints, the wheeled drives' motors, hinges, steering wheel and dust, a driver who
// leaves the game, and a driven vehicle that drives on after a save and a restore.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/actors/AFVehicle.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/actors/AFTestSupport.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// The mesh path here must match the key under which the fixture stores the model, and the anim
// path must match the key in its file table. The fixture registers this text as "car", the name
// that the "model" key asks for.
const char* const CAR_DEF =
    "{\n"
    "    mesh models/car.md5mesh\n"
    "    anim af_pose anims/car_pose.md5anim\n"
    "}\n";

// Joint numbers of the car.
enum { J_ORIGIN, J_BODY, J_EYES, J_STEERING_WHEEL, J_FL, J_FR, J_ML, J_MR, J_RL, J_RR };

// Positions are relative to the parent joint, so the eyes stand at 20 + 30 = 50 above the origin
// and the steering wheel at (10, 0, 40). The wheels hang on the origin joint, at height 10. The
// order of the names must match the J_ enum, because the tests compare joint numbers with it.
vxFigureModel* CarModel() {
    return new vxFigureModel(
        "models/car.md5mesh",
        {{"origin", -1},
         {"body", 0},
         {"eyes", 1},
         {"steeringWheel", 1},
         {"wheel_fl", 0},
         {"wheel_fr", 0},
         {"wheel_ml", 0},
         {"wheel_mr", 0},
         {"wheel_rl", 0},
         {"wheel_rr", 0}},
        {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 20, 0, 0, 0), PoseJoint(0, 0, 30, 0, 0, 0),
         PoseJoint(10, 0, 20, 0, 0, 0), PoseJoint(40, 30, 10, 0, 0, 0), PoseJoint(40, -30, 10, 0, 0, 0),
         PoseJoint(0, 30, 10, 0, 0, 0), PoseJoint(0, -30, 10, 0, 0, 0), PoseJoint(-40, 30, 10, 0, 0, 0),
         PoseJoint(-40, -30, 10, 0, 0, 0)});
}

// AFReadFile reports no error for a file it can't open; it returns an empty text, which then goes
// to the declaration's parser.
std::string FigureFile(const char* name) { return AFReadFile(std::string(VX_TEST_DATA) + "/game/af/" + name + ".af"); }

// A floor that touches every body it is asked about at three points.
class vxTouchingFloor : public vxEmptyCollisionWorld {
public:
    // The points lie 4 apart along x, at 0, 4 and 8 from the start, and one unit below it.
    int Contacts(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6&, float,
                 const vxTraceModel*, const vxMat3&, int, vxCollisionModelHandle model, const vxVec3&,
                 const vxMat3&) override {
        // Contacts are given for model handle 0 and for no other, so a query against another model
        // leaves the array untouched and reports none.
        if (model != 0) {
            return 0;
        }
        int n = 0;
        // The caller's limit comes first: with room for two contacts the loop stops at two, so the
        // array is not overrun.
        for (; n < 3 && n < maxContacts; n++) {
            contacts[n] = vxContactInfo{};
            contacts[n].point = start + vxVec3(4.0f * n, 0, -1);
            contacts[n].normal = vxVec3(0, 0, 1);
            // For a plane with normal (0, 0, 1) the distance is the dot product of normal and
            // point, which is just the point's z.
            contacts[n].dist = contacts[n].point.z;
        }
        return n;
    }
};

// Compares element by element with a tolerance, because the expected matrices are built by another
// chain of float operations than the ones the vehicle sets.
bool SameMat(const vxMat3& a, const vxMat3& b) {
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            if (std::fabs(a[r][c] - b[r][c]) > 1e-4f) {
                return false;
            }
        }
    }
    return true;
}

vxMat3 Turned(const vxVec3& axis, float degrees) { return vxRotation(zeroVec3, axis, degrees).ToMat3(); }

// Supplies the car's model, its definition and two figures: "car_body" for the simple vehicle and
// "car_wheels" for the wheeled ones. The tests spawn through the key builders below, seat a player
// with Driver and step the car with Frames.
class AFVehicleTest : public AnimatedEntityTest {
protected:
    // The clip world is set up and everything a spawn looks up by name is registered here, before
    // a test body can spawn its first car.
    AFVehicleTest()
        : tuning({"g_vehicleVelocity", "g_vehicleForce", "g_vehicleSuspensionUp", "g_vehicleSuspensionDown",
                  "g_vehicleSuspensionKCompress", "g_vehicleSuspensionDamping", "g_vehicleTireFriction"}) {
        game.clip.Init();
        files.files["anims/car_pose.md5anim"] = AnimFixture("car_pose.md5anim");
        models.models["models/car.md5mesh"] = CarModel();
        animDecls.Define("car", CAR_DEF);
        animDecls.DefineFigure("car_body", FigureFile("car_body"));
        animDecls.DefineFigure("car_wheels", FigureFile("car_wheels"));
        game.frameNum = 1;
    }
    // Entities have to go while the clip world still stands, so the shutdown comes last. The sweep
    // covers every slot, which also catches players and the entities that the save tests put into
    // their slots by hand.
    ~AFVehicleTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
    }

    // The name "car" is what the expected error messages quote. The origin off zero makes a
    // position in the model's frame differ from one in the world: the eyes at (0, 0, 50) end up at
    // (100, 0, 50).
    static vxDict CarKeys(const char* figure) {
        return Keys({{"name", "car"}, {"model", "car"}, {"articulatedFigure", figure}, {"origin", "100 0 0"}});
    }
    // The joints are given in the order front left, front right, rear left, rear right, which is
    // also how suspensions 0 to 3 and their wheel joints are numbered.
    static vxDict SimpleKeys() {
        vxDict keys = CarKeys("car_body");
        keys.Set("wheelJointFrontLeft", "wheel_fl");
        keys.Set("wheelJointFrontRight", "wheel_fr");
        keys.Set("wheelJointRearLeft", "wheel_rl");
        keys.Set("wheelJointRearRight", "wheel_rr");
        return keys;
    }
    // Body and joint of a wheel share one name, so {"RearLeft", "rl"} sets both wheelBodyRearLeft
    // and wheelJointRearLeft to "wheel_rl". Both variants use the same six-wheel figure; the
    // four-wheel keys just leave the middle pair unnamed.
    static vxDict WheeledKeys(bool six) {
        vxDict keys = CarKeys("car_wheels");
        const std::vector<std::pair<const char*, const char*>> wheels =
            six ? std::vector<std::pair<const char*, const char*>>{{"FrontLeft", "fl"},  {"FrontRight", "fr"},
                                                                   {"MiddleLeft", "ml"}, {"MiddleRight", "mr"},
                                                                   {"RearLeft", "rl"},   {"RearRight", "rr"}}
                : std::vector<std::pair<const char*, const char*>>{
                      {"FrontLeft", "fl"}, {"FrontRight", "fr"}, {"RearLeft", "rl"}, {"RearRight", "rr"}};
        for (const auto& w : wheels) {
            keys.Set((std::string("wheelBody") + w.first).c_str(), (std::string("wheel_") + w.second).c_str());
            keys.Set((std::string("wheelJoint") + w.first).c_str(), (std::string("wheel_") + w.second).c_str());
        }
        keys.Set("steeringHingeFrontLeft", "steer_fl");
        keys.Set("steeringHingeFrontRight", "steer_fr");
        // The rear hinges are named for six wheels alone, since the four-wheeler steers with its
        // front pair.
        if (six) {
            keys.Set("steeringHingeRearLeft", "steer_rl");
            keys.Set("steeringHingeRearRight", "steer_rr");
        }
        return keys;
    }

    vxAFEntity_VehicleSimple* SpawnSimple(vxDict keys = SimpleKeys()) { return Spawn<vxAFEntity_VehicleSimple>(keys); }
    // Seats a new player with fixed input. It runs no frame, so the input first has an effect at
    // the next Frames call. The moves are stored as int8_t, which makes 127 the largest forward or
    // right value; the drive divides by 128, so full input gives 127/128 of the full force or
    // angle.
    vxRecordingPlayer* Driver(vxAFEntity_Vehicle* car, int forward, int right) {
        vxRecordingPlayer* p = SpawnPlayer();
        p->userCmd.forwardMove = static_cast<int8_t>(forward);
        p->userCmd.rightMove = static_cast<int8_t>(right);
        car->Use(p);
        return p;
    }
    // The axis modification of a joint: its mode and matrix; false when there is none.
    static bool JointAxisMod(vxAFEntity_Vehicle* car, int joint, int& mode, vxMat3& mat) {
        // Takes the first modification for the joint. Without a match mode and mat keep what the
        // caller put in, so callers have to check the result before they read them.
        const vxAnimator* animator = car->GetAnimator();
        for (int i = 0; i < animator->NumJointMods(); i++) {
            const vxJointMod& mod = animator->JointModAt(i);
            if (mod.jointnum == joint) {
                mode = mod.transformAxis;
                mat = mod.mat;
                return true;
            }
        }
        return false;
    }
    // Returns -1 for a joint without a modification, so that a missing entry can't pass for one of
    // the expected modes.
    static int JointPosMode(vxAFEntity_Vehicle* car, int joint) {
        const vxAnimator* animator = car->GetAnimator();
        for (int i = 0; i < animator->NumJointMods(); i++) {
            if (animator->JointModAt(i).jointnum == joint) {
                return animator->JointModAt(i).transformPos;
            }
        }
        return -1;
    }

    vxCVarSnapshot tuning;
};

// Each case adds its keys to a valid simple car. A joint name that the model lacks gives -1 and
// the spawn still succeeds, unlike an empty name, which the next test expects to stop it.
TEST_F(AFVehicleTest, KeysTakeTheirDefaultsAndAJointTheModelLacksIsNone) {
    const struct {
        std::vector<std::pair<const char*, const char*>> keys;
        int eyes;
        int steeringWheel;
        float radius;
        float speed;
        bool dust;
    } cases[] = {
        {{}, J_EYES, J_STEERING_WHEEL, 20, 5, true},
        {{{"eyesJoint", "body"}, {"steeringWheelJoint", "dashboard"}, {"wheelRadius", "12"}, {"steerSpeed", "2"}},
         J_BODY,
         -1,
         12,
         2,
         true},
        {{{"eyesJoint", "seat"}, {"smoke_vehicle_dust", ""}}, -1, J_STEERING_WHEEL, 20, 5, false},
    };
    // The first two cases leave the dust key unset and still expect an effect, so the particle has
    // to be declared before the first car spawns.
    animDecls.Add(DECL_PARTICLE, "muzzlesmoke");
    for (const auto& c : cases) {
        vxDict keys = SimpleKeys();
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        vxAFEntity_VehicleSimple* car = SpawnSimple(keys);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetEyesJoint(), c.eyes);
        EXPECT_EQ(car->GetSteeringWheelJoint(), c.steeringWheel);
        EXPECT_EQ(car->GetWheelRadius(), c.radius);
        EXPECT_EQ(car->GetSteerSpeed(), c.speed);
        EXPECT_EQ(car->GetDustSmoke() != nullptr, c.dust);
        EXPECT_EQ(car->GetDriver(), nullptr);
        EXPECT_TRUE(car->entityFlags.takedamage);
        EXPECT_EQ(car->PhysicsObject(), car->GetAFPhysics());
        // The car thinks from the moment it spawns, driver or not; the coasting test depends on
        // that.
        EXPECT_TRUE(car->thinkFlags & THINK_LOGIC);
        // Each pass removes its car, so that the next one spawns under the same name without the
        // old one beside it.
        game.RemoveEntity(car->entityNumber);
    }
}

// Every case starts from a complete set of keys for its class and spoils exactly one, so the error
// can come only from that key. An empty value counts as not specified, while a name that isn't
// found gets a message of its own. Errors about the eyes, the steering wheel and the figure name
// vxAFEntity_Vehicle even when a derived class is spawned, because the base class checks them.
TEST_F(AFVehicleTest, MissingKeysBodiesJointsAndHingesStopNamingTheClassAndTheEntity) {
    const struct {
        const char* spawnclass;
        const char* key;
        const char* value;  // null: the key goes
        const char* error;
    } cases[] = {
        {"vxAFEntity_VehicleSimple", "eyesJoint", "", "vxAFEntity_Vehicle 'car' no eyes joint specified"},
        {"vxAFEntity_VehicleSimple", "steeringWheelJoint", "",
         "vxAFEntity_Vehicle 'car' no steering wheel joint specified"},
        {"vxAFEntity_Vehicle", "articulatedFigure", nullptr, "vxAFEntity_Vehicle 'car' has no articulated figure"},
        {"vxAFEntity_VehicleSimple", "wheelJointRearLeft", nullptr,
         "vxAFEntity_VehicleSimple 'car' no 'wheelJointRearLeft' specified"},
        {"vxAFEntity_VehicleSimple", "wheelJointFrontRight", "hub",
         "vxAFEntity_VehicleSimple 'car' can't find wheel joint 'hub'"},
        {"vxAFEntity_VehicleFourWheels", "wheelBodyRearRight", nullptr,
         "vxAFEntity_VehicleFourWheels 'car' no 'wheelBodyRearRight' specified"},
        {"vxAFEntity_VehicleFourWheels", "wheelBodyFrontLeft", "hub",
         "vxAFEntity_VehicleFourWheels 'car' can't find wheel body 'hub'"},
        {"vxAFEntity_VehicleFourWheels", "wheelJointRearLeft", "",
         "vxAFEntity_VehicleFourWheels 'car' no "
         "'wheelJointRearLeft' specified"},
        {"vxAFEntity_VehicleFourWheels", "wheelJointRearLeft", "hub",
         "vxAFEntity_VehicleFourWheels 'car' can't find wheel joint 'hub'"},
        {"vxAFEntity_VehicleFourWheels", "steeringHingeFrontRight", "steer_x",
         "vxAFEntity_VehicleFourWheels 'car': can't find steering hinge 'steer_x'"},
        // A constraint of another kind is no hinge to steer.
        {"vxAFEntity_VehicleFourWheels", "steeringHingeFrontLeft", "notHinge",
         "vxAFEntity_VehicleFourWheels 'car': can't find steering hinge 'notHinge'"},
        {"vxAFEntity_VehicleSixWheels", "steeringHingeRearLeft", nullptr,
         "vxAFEntity_VehicleSixWheels 'car' no 'steeringHingeRearLeft' specified"},
        {"vxAFEntity_VehicleSixWheels", "wheelBodyMiddleRight", "chassis2",
         "vxAFEntity_VehicleSixWheels 'car' can't find wheel body 'chassis2'"},
    };
    for (const auto& c : cases) {
        const std::string spawnclass = c.spawnclass;
        // The base class needs no wheel keys, so CarKeys is enough for it. Both wheeled classes
        // take WheeledKeys, with the middle pair and the rear hinges only for six wheels.
        vxDict keys = spawnclass == "vxAFEntity_VehicleSimple" ? SimpleKeys()
                      : spawnclass == "vxAFEntity_Vehicle"     ? CarKeys("car_body")
                                                           : WheeledKeys(spawnclass == "vxAFEntity_VehicleSixWheels");
        if (c.value) {
            keys.Set(c.key, c.value);
        } else {
            keys.Delete(c.key);
        }
        EXPECT_EQ(ErrorOf([&] { SpawnClass(c.spawnclass, keys); }), c.error) << c.key;
    }
    // A plain hinge does steer.
    vxDict keys = WheeledKeys(false);
    // "axle_ml" is a constraint of the same figure that the four-wheel keys don't name otherwise,
    // so the rest of the setup stays valid and an empty error text means that the hinge was
    // accepted.
    keys.Set("steeringHingeFrontLeft", "axle_ml");
    EXPECT_EQ(ErrorOf([&] { SpawnClass("vxAFEntity_VehicleFourWheels", keys); }), "");
}

// Use works as a toggle for the driver and as a request for anyone else. It seats a player in an
// empty car, lets the current driver out, and does nothing for a second player while the seat is
// taken.
TEST_F(AFVehicleTest, TheDriverSitsAtTheEyesBoundToBodyZeroAndOnlyTheDriverLeaves) {
    vxAFEntity_VehicleSimple* car = SpawnSimple();
    ASSERT_NE(car, nullptr);
    vxPhysics_AF* figure = car->GetAFPhysics();
    vxRecordingPlayer* driver = Driver(car, 0, 0);
    EXPECT_EQ(car->GetDriver(), driver);
    EXPECT_EQ(driver->GetBindMaster(), car);
    // The eyes are 50 above the model origin, which stands where the car spawned.
    EXPECT_NEAR((driver->PhysicsObject()->GetOrigin() - vxVec3(100, 0, 50)).Length(), 0.0f, 1e-3f);
    // A driven figure may not come to rest, or it would stop simulating under its driver. Entering
    // clears comeToRest and wakes the figure; leaving sets it again below.
    EXPECT_FALSE(figure->comeToRest);
    EXPECT_FALSE(figure->IsAtRest());

    vxRecordingPlayer* second = SpawnPlayer();
    car->Use(second);
    EXPECT_EQ(car->GetDriver(), driver);
    EXPECT_EQ(second->GetBindMaster(), nullptr);
    EXPECT_FALSE(figure->comeToRest);

    car->Use(driver);
    EXPECT_EQ(car->GetDriver(), nullptr);
    EXPECT_EQ(driver->GetBindMaster(), nullptr);
    EXPECT_TRUE(figure->comeToRest);

    // Now the second one may drive.
    car->Use(second);
    EXPECT_EQ(car->GetDriver(), second);
}

TEST_F(AFVehicleTest, TheVehicleImpulseShowsTheDriverAndLeavesAndWithNothingAheadDoesNothing) {
    vxAFEntity_VehicleSimple* car = SpawnSimple();
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 0, 0);
    // The player is hidden first, so that the check after the impulse proves that leaving shows it
    // again.
    driver->Hide();
    driver->PerformImpulse(40);
    EXPECT_EQ(car->GetDriver(), nullptr);
    EXPECT_EQ(driver->GetBindMaster(), nullptr);
    EXPECT_FALSE(driver->IsHidden());
    // An empty clip world ahead: no vehicle to enter.
    driver->PerformImpulse(40);
    EXPECT_EQ(car->GetDriver(), nullptr);
    EXPECT_FALSE(driver->IsHidden());
}

// With no eyes joint the seat falls back to the origin of body 0. The chassis stands 25 above the
// model origin and the eyes 50, so the two places can't be mistaken for each other.
TEST_F(AFVehicleTest, WithoutAnEyesJointTheDriverSitsAtBodyZero) {
    vxDict keys = SimpleKeys();
    keys.Set("eyesJoint", "seat");
    vxAFEntity_VehicleSimple* car = SpawnSimple(keys);
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 0, 0);
    EXPECT_NEAR((driver->PhysicsObject()->GetOrigin() - car->GetAFPhysics()->GetOrigin(0)).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(driver->GetBindMaster(), car);
}

TEST_F(AFVehicleTest, SteeringReachesItsAngleAtMostSteerSpeedAFrame) {
    vxAFEntity_VehicleSimple* car = SpawnSimple();
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 127, 127);
    // Full right input asks for 127/128 of 30 degrees, which is 29.765625. At 5 degrees a frame
    // that takes five full steps to 25 and a sixth of only 4.765625, so the angle lands on its
    // target and doesn't pass it.
    const float full = 127 * 30.0f / 128.0f;
    const float expected[] = {5, 10, 15, 20, 25, full};
    for (float angle : expected) {
        Frames(car, 1);
        EXPECT_FLOAT_EQ(car->GetStoredSteerAngle(), angle);
        EXPECT_FLOAT_EQ(car->GetSuspension(0)->steerAngle, angle);
        EXPECT_FLOAT_EQ(car->GetSuspension(1)->steerAngle, angle);
    }
    EXPECT_NEAR(car->GetStoredSteerAngle(), 29.77f, 0.01f);
    // Back to the middle at the same speed, the last step short.
    driver->userCmd.rightMove = 0;
    // Five steps back leave 29.765625 - 25 = 4.765625. The sixth is cut to what is left, so the
    // angle ends at exactly zero instead of swinging to the other side.
    Frames(car, 5);
    EXPECT_NEAR(car->GetStoredSteerAngle(), full - 25, 1e-4f);
    Frames(car, 1);
    EXPECT_EQ(car->GetStoredSteerAngle(), 0.0f);

    // Without a driver the wheels go straight and the angle is kept for the next one.
    driver->userCmd.rightMove = -127;
    // Two frames of full left input take the stored angle from 0 to -10. The driver then leaves,
    // and from there on the stored angle and the angle of the wheels differ.
    Frames(car, 2);
    car->Use(driver);
    Frames(car, 1);
    EXPECT_FLOAT_EQ(car->GetStoredSteerAngle(), -10);
    EXPECT_EQ(car->GetSuspension(0)->steerAngle, 0.0f);
    EXPECT_EQ(car->GetSuspension(0)->motorVelocity, 0.0f);
    EXPECT_FALSE(car->GetSuspension(0)->motorEnabled);
    // The same player gets in again with the left input still set. Steering goes on from the kept
    // -10, so one frame gives -15 and not -5.
    car->Use(driver);
    Frames(car, 1);
    EXPECT_FLOAT_EQ(car->GetStoredSteerAngle(), -15);
}

// The sign of the forward input picks the direction of the motor, and its size scales only the
// force: -64 gives velocity -800 with 40000 * 64 / 128 = 20000. In a turn the inner front wheel
// runs at half speed, the left one for negative right input, in reverse as well.
TEST_F(AFVehicleTest, TheSimpleDriveTakesTheDriversInputAndTheTuningEveryFrame) {
    const struct {
        int forward;
        int right;
        float velocity;  // of the tuning below
        float force;
        float left;  // front suspension motor velocities
        float right_;
    } cases[] = {
        {127, 0, 800, 40000 * 127 / 128.0f, 800, 800},
        // Forward 0 is forward without force.
        {0, 0, 800, 0, 800, 800},
        {-64, 0, -800, 20000, -800, -800},
        // The inner wheel of a turn at half speed.
        {127, -127, 800, 40000 * 127 / 128.0f, 400, 800},
        {-127, 127, -800, 40000 * 127 / 128.0f, -800, -400},
    };
    for (const auto& c : cases) {
        vxAFEntity_VehicleSimple* car = SpawnSimple();
        ASSERT_NE(car, nullptr);
        Driver(car, c.forward, c.right);
        // The tuning changes after the car has spawned and before its first frame, so the values
        // checked below can only have reached the suspensions during that frame.
        g_vehicleVelocity.SetFloat(800);
        g_vehicleForce.SetFloat(40000);
        g_vehicleSuspensionUp.SetFloat(10);
        g_vehicleTireFriction.SetFloat(0.5f);
        Frames(car, 1);
        for (int i = 0; i < 2; i++) {
            const vxAFConstraint_Suspension* s = car->GetSuspension(i);
            EXPECT_TRUE(s->motorEnabled);
            EXPECT_FLOAT_EQ(s->motorForce, c.force);
            EXPECT_FLOAT_EQ(s->motorVelocity, i == 0 ? c.left : c.right_) << c.forward << " " << c.right;
        }
        // Only the front suspensions are driven; the rear ones get the same travel and friction
        // but no motor.
        for (int i = 2; i < 4; i++) {
            EXPECT_FALSE(car->GetSuspension(i)->motorEnabled);
            EXPECT_EQ(car->GetSuspension(i)->motorForce, 0.0f);
        }
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(car->GetSuspension(i)->travelUp, 10.0f);
            EXPECT_EQ(car->GetSuspension(i)->travelDown, 20.0f);
            EXPECT_EQ(car->GetSuspension(i)->tireFriction, 0.5f);
        }
        game.RemoveEntity(car->entityNumber);
        // Puts the travel away from 10 again, so that the next car spawns under another value and
        // its check still shows an update by the frame.
        g_vehicleSuspensionUp.SetFloat(32);
    }
}

// One wheel model serves all four suspensions. It is a plate of 4 by 4 without thickness, lying
// one radius below the wheel's centre, which is why both corners of its bounds have z = -15.
TEST_F(AFVehicleTest, TheSimpleVehicleHangsFourFlatWheelsOnItsChassis) {
    vxDict keys = SimpleKeys();
    keys.Set("wheelRadius", "15");
    vxAFEntity_VehicleSimple* car = SpawnSimple(keys);
    ASSERT_NE(car, nullptr);
    vxPhysics_AF* figure = car->GetAFPhysics();
    const vxBounds& wheel = car->GetWheelModel()->GetBounds();
    EXPECT_NEAR((wheel[0] - vxVec3(-2, -2, -15)).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((wheel[1] - vxVec3(2, 2, -15)).Length(), 0.0f, 1e-4f);
    const int joints[] = {J_FL, J_FR, J_RL, J_RR};
    // The joints in the chassis' frame: the chassis stands 25 above the model origin.
    const vxVec3 mounts[] = {vxVec3(40, 30, -15), vxVec3(40, -30, -15), vxVec3(-40, 30, -15), vxVec3(-40, -30, -15)};
    // The mount height of -15 comes from the joint's height of 10 less the chassis' 25, and not
    // from the wheel radius, which happens to be 15 here too. A change of wheelRadius moves the
    // plate and leaves the mounts alone.
    for (int i = 0; i < 4; i++) {
        const std::string name = "suspension" + std::to_string(i);
        const vxAFConstraint_Suspension* s = car->GetSuspension(i);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(figure->GetConstraintByName(name.c_str()), s);
        EXPECT_EQ(s->GetBody1(), figure->GetBody(0));
        EXPECT_EQ(s->wheelModel, car->GetWheelModel());
        EXPECT_EQ(car->GetWheelJoint(i), joints[i]);
        EXPECT_NEAR((s->mountPoint - mounts[i]).Length(), 0.0f, 1e-3f) << name;
        EXPECT_EQ(s->stiffness, 200.0f);
        EXPECT_EQ(s->damping, 400.0f);
    }
}

TEST_F(AFVehicleTest, TheSimpleWheelsRollBySpeedOverRadiusAndFollowTheirSuspensions) {
    vxDict keys = SimpleKeys();
    keys.Set("wheelRadius", "16");
    vxAFEntity_VehicleSimple* car = SpawnSimple(keys);
    ASSERT_NE(car, nullptr);
    // Forward 0 runs the motors without force, so the wheels roll from the speed set below, while
    // the right input turns the front pair.
    Driver(car, 0, 127);
    vxAFBody* chassis = car->GetAFPhysics()->GetBody(0);
    car->GetAFPhysics()->SetLinearVelocity(vxVec3(400, 0, 0));
    Frames(car, 1);
    for (int i = 0; i < 4; i++) {
        const vxVec3 origin = car->GetSuspension(i)->GetWheelOrigin();
        // The product of two vectors is their dot product: the part of the chassis' velocity at
        // the wheel that points along the car. It is taken per wheel, because a turning chassis
        // moves at a different speed at each mount.
        const float v = chassis->GetPointVelocity(origin) * chassis->GetWorldAxis()[0];
        // Guards the next check, which would hold for a car that had stopped if both sides were
        // zero.
        EXPECT_GT(v, 300.0f);
        // A frame lasts 0.016 seconds, so the angle in radians is speed * time / radius. At 400
        // that would be 400 * 0.016 / 16 = 0.4.
        EXPECT_NEAR(car->GetWheelAngle(i), v * 0.016f / 16.0f, 1e-5f);
        int mode = -1;
        vxMat3 axis;
        ASSERT_TRUE(JointAxisMod(car, car->GetWheelJoint(i), mode, axis));
        EXPECT_EQ(mode, JMOD_WORLD);
        EXPECT_EQ(JointPosMode(car, car->GetWheelJoint(i)), JMOD_WORLD_REPLACE);
        // The roll goes about the negative y axis. For the front wheels it is combined with the
        // steering about z; rotations about different axes don't commute, so the order of the
        // product is part of what is checked.
        const vxMat3 roll = Turned(vxVec3(0, -1, 0), car->GetWheelAngle(i) * vxMath::RadToDeg);
        // Only the front wheels turn with the steering, 5 degrees after one frame.
        EXPECT_TRUE(SameMat(axis, i < 2 ? roll * Turned(vxVec3(0, 0, 1), 5) : roll)) << i;
    }
}

// No tuning variable is set here, so the expected numbers depend on the velocity standing at 1000
// and the force at 50000. A left turn makes the left rear wheel the inner one, with 500 against
// 1000, while the force is the same for both.
TEST_F(AFVehicleTest, FourWheelsDriveTheRearPairAndSteerTheFront) {
    vxAFEntity_VehicleFourWheels* car = Spawn<vxAFEntity_VehicleFourWheels>(WheeledKeys(false));
    ASSERT_NE(car, nullptr);
    Driver(car, 127, -127);
    Frames(car, 1);
    const float force = 50000 * 127 / 128.0f;
    EXPECT_EQ(car->GetWheel(0)->contactMotorForce, 0.0f);
    EXPECT_EQ(car->GetWheel(1)->contactMotorVelocity, 0.0f);
    EXPECT_FLOAT_EQ(car->GetWheel(2)->contactMotorVelocity, 500);
    EXPECT_FLOAT_EQ(car->GetWheel(3)->contactMotorVelocity, 1000);
    EXPECT_FLOAT_EQ(car->GetWheel(2)->contactMotorForce, force);
    EXPECT_FLOAT_EQ(car->GetWheel(3)->contactMotorForce, force);
    EXPECT_EQ(car->GetWheel(0), car->GetAFPhysics()->GetBodyByName("wheel_fl"));
    for (int j = 0; j < 2; j++) {
        ASSERT_NE(car->GetSteering(j)->steering, nullptr);
        EXPECT_FLOAT_EQ(car->GetSteering(j)->steering->steerAngle, -5);
        // This is the hinge's own speed, separate from the steerSpeed key. The key limits how fast
        // the stored angle moves, and the hinge speed stays 3 in the six-wheel test too, where the
        // key is 10.
        EXPECT_EQ(car->GetSteering(j)->steering->steerSpeed, 3.0f);
    }
    // The steering wheel turns against the steering about its own third axis.
    int mode = -1;
    vxMat3 axis;
    ASSERT_TRUE(JointAxisMod(car, J_STEERING_WHEEL, mode, axis));
    EXPECT_EQ(mode, JMOD_WORLD);
    EXPECT_TRUE(SameMat(axis, Turned(vxVec3(0, 0, 1), 5)));
    // Accelerating, the wheels show the motor velocity, not the inner wheel's half.
    for (int i = 0; i < 4; i++) {
        // 1000 * 0.016 / 20 = 0.8 radians for all four wheels, including the front ones without a
        // motor and the inner rear one that is driven at 500.
        EXPECT_NEAR(car->GetWheelAngle(i), 1000 * 0.016f / 20, 1e-5f) << i;
        ASSERT_TRUE(JointAxisMod(car, car->GetWheelJoint(i), mode, axis));
        EXPECT_EQ(mode, JMOD_WORLD);
    }
}

// Wheels are numbered left before right from front to rear, so odd numbers are the right side.
// With steerSpeed 10 one frame reaches 10 degrees; the front hinges get that angle and the rear
// ones its opposite.
TEST_F(AFVehicleTest, SixWheelsDriveEveryWheelAndCounterSteerTheRearPair) {
    vxDict keys = WheeledKeys(true);
    keys.Set("steerSpeed", "10");
    vxAFEntity_VehicleSixWheels* car = Spawn<vxAFEntity_VehicleSixWheels>(keys);
    ASSERT_NE(car, nullptr);
    Driver(car, -127, 127);
    Frames(car, 1);
    for (int i = 0; i < 6; i++) {
        // Steering right: the right wheels are the inner ones.
        EXPECT_FLOAT_EQ(car->GetWheel(i)->contactMotorVelocity, i % 2 ? -500 : -1000) << i;
        EXPECT_GT(car->GetWheel(i)->contactMotorForce, 0.0f);
    }
    const float hinges[] = {10, 10, -10, -10};
    for (int j = 0; j < 4; j++) {
        ASSERT_NE(car->GetSteering(j)->steering, nullptr);
        EXPECT_FLOAT_EQ(car->GetSteering(j)->steering->steerAngle, hinges[j]) << j;
        EXPECT_EQ(car->GetSteering(j)->steering->steerSpeed, 3.0f);
    }
    EXPECT_EQ(car->GetSteering(2), car->GetAFPhysics()->GetConstraintByName("steer_rl"));
}

// Without a driver no motor force is set, and each wheel rolls by its own body's velocity along
// its own forward axis. The simple vehicle takes the speed from the chassis instead, having no
// wheel bodies.
TEST_F(AFVehicleTest, CoastingWheelsRollWithTheirOwnSpeed) {
    vxAFEntity_VehicleFourWheels* car = Spawn<vxAFEntity_VehicleFourWheels>(WheeledKeys(false));
    ASSERT_NE(car, nullptr);
    Frames(car, 1);
    for (int i = 0; i < 4; i++) {
        const vxAFBody* wheel = car->GetWheel(i);
        const float v = wheel->GetLinearVelocity() * wheel->GetWorldAxis()[0];
        EXPECT_NEAR(car->GetWheelAngle(i), v * 0.016f / 20, 1e-6f);
        EXPECT_EQ(wheel->contactMotorForce, 0.0f);
    }
}

// The floor is declared before floorSwap, which takes its address. Members are destroyed in
// reverse order, so the floor outlives the object that refers to it.
class AFVehicleDustTest : public AFVehicleTest {
protected:
    vxTouchingFloor floor;
    vxScopedGlobal<vxCollisionModelManager> floorSwap{collisionModelManager, &floor};
};

// Dust is counted through the random draws it makes: four wheels with two contacts each give 8.
// The floor offers three contacts a wheel, so using them all would give at least 12. Frame 24 is
// an eighth frame without input and draws nothing; at frame 32 an input of -1 is enough, so
// reverse counts as accelerating.
TEST_F(AFVehicleDustTest, DustRisesEveryEighthFrameWhileAcceleratingAtTwoContactsAWheel) {
    vxAFEntity_VehicleFourWheels* car = Spawn<vxAFEntity_VehicleFourWheels>(WheeledKeys(false));
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 127, 0);
    const struct {
        int frame;
        int forward;
        int draws;
    } frames[] = {{7, 127, 0}, {8, 127, 8}, {9, 127, 0}, {15, 127, 0}, {16, 127, 8}, {24, 0, 0}, {32, -1, 8}};
    for (const auto& f : frames) {
        driver->userCmd.forwardMove = static_cast<int8_t>(f.forward);
        game.frameNum = f.frame;
        // The seed is read right before the frame, so that draws from spawning or from earlier
        // frames don't count.
        const int before = game.random.GetSeed();
        Frames(car, 1);
        EXPECT_EQ(DrawsBetween(before, game.random.GetSeed()), f.draws) << "frame " << f.frame;
        if (f.draws) {
            vxAFConstraint_Contact* contacts[4];
            const vxPhysics_AF* figure = car->GetAFPhysics();
            // Shows that the wheel really has three contacts and that two is a limit of the dust.
            // The array holds four, so its size can't be what stops the count at three.
            EXPECT_EQ(figure->GetBodyContactConstraints(figure->GetBodyId(car->GetWheel(0)), contacts, 4), 3);
        }
    }
}

TEST_F(AFVehicleTest, ADriverWhoLeftTheGameLeavesTheVehicleEmpty) {
    vxAFEntity_VehicleSimple* car = SpawnSimple();
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 127, 127);
    Frames(car, 2);
    // The player is removed while still driving, without a Use to leave first. The car must then
    // report no driver, stop its motors and straighten its wheels on the next frame, keep the
    // stored 10 degrees, and accept a new driver.
    game.RemoveEntity(driver->entityNumber);
    EXPECT_EQ(car->GetDriver(), nullptr);
    Frames(car, 1);
    EXPECT_FALSE(car->GetSuspension(0)->motorEnabled);
    EXPECT_EQ(car->GetSuspension(0)->steerAngle, 0.0f);
    EXPECT_FLOAT_EQ(car->GetStoredSteerAngle(), 10);
    vxRecordingPlayer* next = Driver(car, 0, 0);
    EXPECT_EQ(car->GetDriver(), next);
    EXPECT_EQ(next->GetBindMaster(), car);
}

// Saves a vehicle with its driver, removes both and restores them as a loaded game does: the
// objects are made from the table, take their old slots and spawn ids, and read their records.
class AFVehicleSaveTest : public AFVehicleTest {
protected:
    // Adds the car before the driver, which fixes their places in the table as 1 and 2; Reload
    // fetches them by those numbers. Only the car's record is written, so the driver exists in the
    // file as a table entry alone. The buffer is cut to the length written at the end.
    static std::vector<char> Save(vxAFEntity_Vehicle* car, vxPlayer* driver) {
        std::vector<char> bytes(1 << 20);
        vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
        vxSaveGame savefile(&out);
        savefile.AddObject(car);
        savefile.AddObject(driver);
        savefile.WriteObjectTable();
        car->GetType()->RunSaveChain(car, &savefile);
        bytes.resize(out.Tell());
        return bytes;
    }
    // The restored car; its driver is constructed only, the test gives it its input.
    vxAFEntity_Vehicle* Reload(vxAFEntity_Vehicle* car, vxPlayer* driver, vxPlayer*& restoredDriver) {
        const std::vector<char> bytes = Save(car, driver);
        // Slots and spawn ids are read before the removal, while both entities still exist. The
        // restored objects have to take over the same pairs.
        const int carSlot = car->entityNumber;
        const int driverSlot = driver->entityNumber;
        const int carId = game.spawnIds[carSlot];
        const int driverId = game.spawnIds[driverSlot];
        game.RemoveEntity(driverSlot);
        game.RemoveEntity(carSlot);

        vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        // Creates both objects before any record is read, so that the driver named in the car's
        // record already exists when the car restores.
        restore.CreateObjects();
        auto* back = static_cast<vxAFEntity_Vehicle*>(restore.GetObject(1));
        restoredDriver = static_cast<vxPlayer*>(restore.GetObject(2));
        // Both objects enter the entity table before the car's restore chain runs, because the
        // restore is meant to find the world as it was saved.
        Place(back, carSlot, carId);
        Place(restoredDriver, driverSlot, driverId);
        // A loaded game has a fresh render world whose handles start again.
        splatWorld.records.resize(1);
        back->GetType()->RunRestoreChain(back, &restore);
        return back;
    }
    // The entity's own number, the table entry and the spawn id have to agree, so they are set
    // together. Being in the table also lets the fixture's destructor remove these entities.
    void Place(vxEntity* ent, int slot, int spawnId) {
        ent->entityNumber = slot;
        game.entities[slot] = ent;
        game.spawnIds[slot] = spawnId;
    }
};

TEST_F(AFVehicleSaveTest, ARestoredSimpleVehicleDrivesOnWithItsDriver) {
    vxAFEntity_VehicleSimple* car = SpawnSimple();
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 127, 127);
    car->GetAFPhysics()->SetLinearVelocity(vxVec3(300, 0, 0));
    Frames(car, 3);
    // Reload deletes this car, so everything to compare is copied out beforehand. Neither car nor
    // driver may be used after that call.
    const float angles[] = {car->GetWheelAngle(0), car->GetWheelAngle(1), car->GetWheelAngle(2), car->GetWheelAngle(3)};
    // Makes sure that the wheels have rolled, since a restore that lost their angles would
    // otherwise pass with zeros.
    EXPECT_NE(angles[0], 0.0f);
    const int constraints = car->GetAFPhysics()->GetNumConstraints();
    vxVec3 mounts[4];
    for (int i = 0; i < 4; i++) {
        mounts[i] = car->GetSuspension(i)->mountPoint;
    }
    const vxVec3 chassis = car->GetAFPhysics()->GetOrigin(0);

    vxPlayer* restoredDriver = nullptr;
    auto* back = static_cast<vxAFEntity_VehicleSimple*>(Reload(car, driver, restoredDriver));
    EXPECT_EQ(back->GetDriver(), restoredDriver);
    EXPECT_FLOAT_EQ(back->GetStoredSteerAngle(), 15);
    // The restored figure must have as many constraints as before: the suspensions are neither
    // lost nor added twice.
    EXPECT_EQ(back->GetAFPhysics()->GetNumConstraints(), constraints);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(back->GetWheelAngle(i), angles[i]);
        ASSERT_NE(back->GetSuspension(i), nullptr);
        EXPECT_EQ(back->GetAFPhysics()->GetConstraintByName(("suspension" + std::to_string(i)).c_str()),
                  back->GetSuspension(i));
        EXPECT_EQ(back->GetSuspension(i)->wheelModel, back->GetWheelModel());
        EXPECT_NEAR((back->GetSuspension(i)->mountPoint - mounts[i]).Length(), 0.0f, 1e-3f)
            << back->GetSuspension(i)->mountPoint.ToString() << " / " << mounts[i].ToString();
    }
    EXPECT_NEAR((back->GetAFPhysics()->GetOrigin(0) - chassis).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(back->GetEyesJoint(), J_EYES);

    // The driver was only constructed, so it has no input until the test sets it. With right input
    // again the angle goes from the restored 15 to 20, and the right front wheel, the inner one,
    // runs at 500.
    restoredDriver->userCmd.forwardMove = 127;
    restoredDriver->userCmd.rightMove = 127;
    back->thinkFlags |= THINK_LOGIC;
    Frames(back, 1);
    EXPECT_FLOAT_EQ(back->GetStoredSteerAngle(), 20);
    EXPECT_TRUE(back->GetSuspension(0)->motorEnabled);
    EXPECT_FLOAT_EQ(back->GetSuspension(0)->motorVelocity, 1000);
    EXPECT_FLOAT_EQ(back->GetSuspension(1)->motorVelocity, 500);
    EXPECT_NE(back->GetWheelAngle(2), angles[2]);
}

TEST_F(AFVehicleSaveTest, ARestoredSixWheelerFindsItsWheelsAndHingesInTheRebuiltFigure) {
    vxAFEntity_VehicleSixWheels* car = Spawn<vxAFEntity_VehicleSixWheels>(WheeledKeys(true));
    ASSERT_NE(car, nullptr);
    vxRecordingPlayer* driver = Driver(car, 127, -127);
    // Two frames of full left input at 5 degrees each store -10, which the restored car has to
    // carry on from.
    Frames(car, 2);
    float angles[6];
    for (int i = 0; i < 6; i++) {
        angles[i] = car->GetWheelAngle(i);
    }
    vxPlayer* restoredDriver = nullptr;
    auto* back = static_cast<vxAFEntity_VehicleSixWheels*>(Reload(car, driver, restoredDriver));
    EXPECT_EQ(back->GetDriver(), restoredDriver);
    EXPECT_FLOAT_EQ(back->GetStoredSteerAngle(), -10);
    const char* const bodies[] = {"wheel_fl", "wheel_fr", "wheel_ml", "wheel_mr", "wheel_rl", "wheel_rr"};
    for (int i = 0; i < 6; i++) {
        // Wheels are compared by pointer with the bodies of the new figure, so a wheel that was
        // left unset or matched to the wrong body shows.
        EXPECT_EQ(back->GetWheel(i), back->GetAFPhysics()->GetBodyByName(bodies[i]));
        EXPECT_EQ(back->GetWheelAngle(i), angles[i]);
        // This works because the enum lists the wheel joints in the order of the wheels, from
        // front left to rear right.
        EXPECT_EQ(back->GetWheelJoint(i), J_FL + i);
    }
    EXPECT_EQ(back->GetSteering(3), back->GetAFPhysics()->GetConstraintByName("steer_rr"));
    restoredDriver->userCmd.forwardMove = 127;
    restoredDriver->userCmd.rightMove = -127;
    Frames(back, 1);
    EXPECT_FLOAT_EQ(back->GetStoredSteerAngle(), -15);
    // The rear hinge gets the opposite of the stored -15, so counter-steering works on the hinges
    // found again after the restore.
    EXPECT_FLOAT_EQ(back->GetSteering(2)->steering->steerAngle, 15);
    EXPECT_FLOAT_EQ(back->GetWheel(0)->contactMotorVelocity, 500);
}

TEST_F(AFVehicleTest, TheRecordRefusesADriverThatIsNoPlayerAndAnglesThatAreNoNumbers) {
    vxAFEntity_VehicleSimple* car = SpawnSimple();
    ASSERT_NE(car, nullptr);
    // Writes the base class's record by hand: a reference to the driver, then the steering angle.
    // Only an object that is given goes into the table, but the reference is written in either
    // case, because the reader expects both fields.
    auto record = [&](vxClass* driver, float steer) {
        std::vector<char> bytes(4096);
        vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
        vxSaveGame savefile(&out);
        if (driver) {
            savefile.AddObject(driver);
        }
        savefile.WriteObjectTable();
        savefile.WriteObject(driver);
        savefile.WriteFloat(steer);
        bytes.resize(out.Tell());
        return bytes;
    };
    // The car passes itself as the driver: an object that the table knows and that exists, so only
    // its type can be the reason for the refusal.
    EXPECT_NE(ErrorOf([&] { RestoreRecord<vxAFEntity_Vehicle>(*car, record(car, 0)); }).find("not a player"),
              std::string::npos);
    EXPECT_NE(ErrorOf([&] { RestoreRecord<vxAFEntity_Vehicle>(*car, record(nullptr, NAN)); }).find("not a number"),
              std::string::npos);
    // A record of the same layout with no driver and a plain angle is accepted, which shows that
    // the two errors above came from the values and not from the way the record is built.
    EXPECT_EQ(ErrorOf([&] { RestoreRecord<vxAFEntity_Vehicle>(*car, record(nullptr, 12)); }), "");
    EXPECT_EQ(car->GetStoredSteerAngle(), 12.0f);
    EXPECT_EQ(car->GetDriver(), nullptr);
}

}  // namespace
