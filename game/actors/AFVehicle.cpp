// The vehicles: entering and leaving, the steering step, the driver's input read with the tuning
// variables every frame, and the three drive models.
#include "game/actors/AFVehicle.h"

#include <cmath>
#include <cstdio>

#include "core/geometry/TraceModel.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/SmokeParticles.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

// Lets a player take over an articulated figure and turns the player's movement input into motor
// speed, motor force and a steering angle. Use seats or releases the driver; on each logic think
// DriverInput builds one set of values, which the drive model hands to its suspensions or to its
// wheel bodies and hinges before RunPhysics. Only after the physics step are the wheel joints
// posed, since they show the motion that came out of it. The derived Spawn and Restore methods
// rely on the base ones having run first, for the loaded figure and the wheel radius. Saves hold
// the driver and the angles, while joints, bodies and constraints are found or built again.
CLASS_DECLARATION(vxAFEntity_Base, vxAFEntity_Vehicle)
END_CLASS

CLASS_DECLARATION(vxAFEntity_Vehicle, vxAFEntity_VehicleSimple)
END_CLASS

CLASS_DECLARATION(vxAFEntity_Vehicle, vxAFEntity_VehicleFourWheels)
END_CLASS

CLASS_DECLARATION(vxAFEntity_Vehicle, vxAFEntity_VehicleSixWheels)
END_CLASS

namespace {

// Degrees of steering per unit of sideways input: full input (127 of 128) steers about 30.
const float STEER_PER_RIGHT_MOVE = 30.0f / 128.0f;
// Full forward input of 127 gives 127/128 of g_vehicleForce, a little over 99 percent.
const float FORCE_PER_FORWARD_MOVE = 1.0f / 128.0f;
// The wheels roll one 16 ms frame per think.
const float FRAME_SECONDS = 0.016f;
const float WHEEL_STEER_SPEED = 3.0f;
const int DUST_FRAME_INTERVAL = 8;
const int MAX_DUST_CONTACTS = 2;
// Half the side of the flat wheel the suspensions sweep.
const float WHEEL_POLYGON_HALF = 2.0f;

// The order carries meaning: Think drives and steers entries 0 and 1, and slows entry 0 or 1 as
// the inner wheel of a turn.
const char* const simpleWheelJointKeys[vxAFEntity_VehicleSimple::NUM_WHEELS] = {
    "wheelJointFrontLeft", "wheelJointFrontRight", "wheelJointRearLeft", "wheelJointRearRight"};

// Left wheels sit at even and right wheels at odd indices, front pair first. DriveThink picks the
// driven wheels and the inner side by index alone, so a reordered table would drive the wrong
// wheels.
const char* const fourWheelBodyKeys[] = {"wheelBodyFrontLeft", "wheelBodyFrontRight", "wheelBodyRearLeft",
                                         "wheelBodyRearRight"};
const char* const fourWheelJointKeys[] = {"wheelJointFrontLeft", "wheelJointFrontRight", "wheelJointRearLeft",
                                          "wheelJointRearRight"};
const char* const fourWheelHingeKeys[] = {"steeringHingeFrontLeft", "steeringHingeFrontRight"};

const char* const sixWheelBodyKeys[] = {"wheelBodyFrontLeft",   "wheelBodyFrontRight", "wheelBodyMiddleLeft",
                                        "wheelBodyMiddleRight", "wheelBodyRearLeft",   "wheelBodyRearRight"};
const char* const sixWheelJointKeys[] = {"wheelJointFrontLeft",   "wheelJointFrontRight", "wheelJointMiddleLeft",
                                         "wheelJointMiddleRight", "wheelJointRearLeft",   "wheelJointRearRight"};
// Entries 2 and 3 must stay the rear hinges, because DriveThink reverses the steering from index 2
// on.
const char* const sixWheelHingeKeys[] = {"steeringHingeFrontLeft", "steeringHingeFrontRight", "steeringHingeRearLeft",
                                         "steeringHingeRearRight"};

vxMat3 RotationAbout(const vxVec3& axis, float degrees) { return vxRotation(zeroVec3, axis, degrees).ToMat3(); }

// Think calls this for every suspension before the physics step, so a changed tuning variable
// takes effect on a vehicle already in use.
void TuneSuspension(vxAFConstraint_Suspension* s) {
    s->SetSuspension(g_vehicleSuspensionUp.GetFloat(), g_vehicleSuspensionDown.GetFloat(),
                     g_vehicleSuspensionKCompress.GetFloat(), g_vehicleSuspensionDamping.GetFloat(),
                     g_vehicleTireFriction.GetFloat());
}

// A saved angle feeds the joints and the physics: anything but a number stops the restore.
void ReadFiniteFloat(vxRestoreGame* savefile, float& value, const char* what) {
    savefile->ReadFloat(value);
    // Infinity is refused as well as NaN. Either one would stay in a wheel angle for good, since
    // Think only adds to it, and an infinite steering angle could never be stepped back to a
    // finite one.
    if (!std::isfinite(value)) {
        savefile->Error("vxAFEntity_Vehicle::Restore: %s is not a number", what);
    }
}

}  // namespace

//===============================================================================================
// vxAFEntity_Vehicle
//===============================================================================================

vxAFEntity_Vehicle::vxAFEntity_Vehicle()
    : eyesJoint(-1), steeringWheelJoint(-1), wheelRadius(0), steerAngle(0), steerSpeed(0), dustSmoke(nullptr) {}

void vxAFEntity_Vehicle::Spawn() {
    // Without a figure there is no body to seat the driver on nor to drive.
    if (!LoadAF()) {
        gameLocal->RaiseError("vxAFEntity_Vehicle '%s' has no articulated figure", Name());
    }
    SetHitModel();
    ReplacePhysicsObject(af.GetPhysics());
    entityFlags.takedamage = true;
    ReadVehicleKeys();
    player = nullptr;
    steerAngle = 0.0f;
}

// Runs after the figure is loaded. Both joint keys have defaults, so the errors below are raised
// only for a key that is present but empty.
void vxAFEntity_Vehicle::ReadVehicleKeys() {
    const vxStr eyesJointName = spawnArgs.GetString("eyesJoint", "eyes");
    const vxStr steeringWheelJointName = spawnArgs.GetString("steeringWheelJoint", "steeringWheel");
    if (!eyesJointName.Length()) {
        gameLocal->RaiseError("vxAFEntity_Vehicle '%s' no eyes joint specified", Name());
    }
    // A joint the model lacks stays -1: the seat is then body 0's origin.
    eyesJoint = animator.GetJointHandle(eyesJointName.c_str());
    if (!steeringWheelJointName.Length()) {
        gameLocal->RaiseError("vxAFEntity_Vehicle '%s' no steering wheel joint specified", Name());
    }
    steeringWheelJoint = animator.GetJointHandle(steeringWheelJointName.c_str());
    wheelRadius = spawnArgs.GetFloat("wheelRadius", "20");
    // The radius is a divisor when the wheels are rolled; Think and RollWheels skip the division
    // at 0, so the vehicle still drives with wheel angles that stand still.
    if (wheelRadius == 0.0f) {
        gameLocal->PrintWarning("vxAFEntity_Vehicle '%s': wheelRadius 0, the wheels do not roll", Name());
    }
    // The largest change of the steering angle in one GetSteerAngle call, in degrees.
    steerSpeed = spawnArgs.GetFloat("steerSpeed", "5");
    const char* smoke = spawnArgs.GetString("smoke_vehicle_dust", "muzzlesmoke");
    dustSmoke = smoke[0] && declManager
                    ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smoke, true))
                    : nullptr;
}

// Restore reads in this same order, driver first and then angle. An empty vehicle writes a null
// object.
void vxAFEntity_Vehicle::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(player.GetEntity());
    savefile->WriteFloat(steerAngle);
}

void vxAFEntity_Vehicle::Restore(vxRestoreGame* savefile) {
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // The class is checked before the static_cast below, which checks nothing itself. A null
    // object passes and means that nobody was driving.
    if (obj && !obj->IsOfClass(vxPlayer::Type)) {
        savefile->Error("vxAFEntity_Vehicle::Restore: the driver is a '%s', not a player", obj->GetType()->classname);
    }
    player = static_cast<vxPlayer*>(obj);
    ReadFiniteFloat(savefile, steerAngle, "the steering angle");
    if (!af.IsLoaded()) {
        savefile->Error("vxAFEntity_Vehicle '%s' has no articulated figure", Name());
    }
    // The keys are not in the save; they are read again from the spawn arguments, once the figure
    // is known to be loaded.
    ReadVehicleKeys();
}

// There are three outcomes. With a driver seated, only that same player has an effect and gets
// out; with no driver, a non-null player gets in; a null player changes nothing in either case.
void vxAFEntity_Vehicle::Use(vxPlayer* other) {
    vxPhysics_AF* figure = af.GetPhysics();
    vxPlayer* driver = player.GetEntity();
    if (driver) {
        if (other == driver) {
            driver->Unbind();
            player = nullptr;
            // Undoes what entering set, so an abandoned vehicle may come to rest again.
            figure->comeToRest = true;
        }
        return;
    }
    if (!other) {
        return;
    }
    player = other;
    vxVec3 seat;
    vxMat3 axis;
    if (eyesJoint != -1 && animator.GetJointTransform(eyesJoint, gameLocal->time, seat, axis)) {
        // The joint transform is relative to the model, so it is turned by the render axis and
        // shifted by the render origin. With an unrotated model at (100, 0, 0), an eyes joint at
        // (0, 0, 50) seats the driver at (100, 0, 50).
        seat = renderEntity.origin + seat * renderEntity.axis;
    } else {
        seat = figure->GetOrigin(0);
    }
    // The player is moved to the seat before being bound to body 0, so the binding starts from the
    // seat and not from where the player stood.
    other->PhysicsObject()->SetOrigin(seat);
    other->BindToBody(this, 0, true);
    // A driven vehicle never falls asleep under its driver.
    figure->comeToRest = false;
    // Clearing comeToRest only stops the figure from falling asleep later; one that is already at
    // rest has to be woken.
    figure->Activate();
}

vxPlayer* vxAFEntity_Vehicle::GetDriver() const { return player.GetEntity(); }

// Each call moves the angle on by up to steerSpeed, so call it once per frame. With steerSpeed 5
// and a sideways input of 127 the target is about 29.8, and the angle goes 5, 10, 15, 20, 25, then
// lands on the target itself in the sixth call, because the last gap is smaller than a step.
float vxAFEntity_Vehicle::GetSteerAngle() {
    const vxPlayer* driver = player.GetEntity();
    const float ideal = driver ? driver->userCmd.rightMove * STEER_PER_RIGHT_MOVE : 0.0f;
    const float delta = ideal - steerAngle;
    if (delta > steerSpeed) {
        steerAngle += steerSpeed;
    } else if (delta < -steerSpeed) {
        steerAngle -= steerSpeed;
    } else {
        steerAngle = ideal;
    }
    return steerAngle;
}

// Without a driver all three values are 0 and the steering step is not taken, so the stored angle
// stays as it was and the next driver starts from it.
vxAFEntity_Vehicle::vxDriveInput vxAFEntity_Vehicle::DriverInput() {
    vxDriveInput input{0.0f, 0.0f, 0.0f};
    const vxPlayer* driver = player.GetEntity();
    if (!driver) {
        return input;
    }
    const int forward = driver->userCmd.forwardMove;
    // Direction lies in the velocity alone, as the force is made positive below. An input of -64
    // gives the full negative velocity with half of g_vehicleForce; an input of 0 gives the
    // positive velocity with no force behind it.
    input.velocity = forward < 0 ? -g_vehicleVelocity.GetFloat() : g_vehicleVelocity.GetFloat();
    input.force = std::fabs(forward * g_vehicleForce.GetFloat()) * FORCE_PER_FORWARD_MOVE;
    input.steer = GetSteerAngle();
    return input;
}

//===============================================================================================
// vxAFEntity_VehicleSimple
//===============================================================================================

vxAFEntity_VehicleSimple::vxAFEntity_VehicleSimple() : wheelModel(nullptr) {
    // Null suspensions mark wheels not yet built; Restore tests the first one for this.
    for (int i = 0; i < NUM_WHEELS; i++) {
        suspension[i] = nullptr;
        wheelJoints[i] = -1;
        wheelAngles[i] = 0.0f;
    }
}

vxAFEntity_VehicleSimple::~vxAFEntity_VehicleSimple() {
    // Only the clip model is deleted here. The suspensions were handed to the figure by
    // AddConstraint.
    delete wheelModel;
    wheelModel = nullptr;
}

void vxAFEntity_VehicleSimple::Spawn() {
    // Needs wheelRadius and the loaded figure, both set up by the base class Spawn.
    SetupWheels(false);
    for (float& angle : wheelAngles) {
        angle = 0.0f;
    }
    SetActivityFlags(THINK_LOGIC);
}

void vxAFEntity_VehicleSimple::SetupWheels(bool inFigurePose) {
    // Every key and joint first: a map that lacks one gets its error before anything is built.
    for (int i = 0; i < NUM_WHEELS; i++) {
        const char* key = simpleWheelJointKeys[i];
        const char* jointName = spawnArgs.GetString(key, "");
        if (!jointName[0]) {
            gameLocal->RaiseError("vxAFEntity_VehicleSimple '%s' no '%s' specified", Name(), key);
        }
        wheelJoints[i] = animator.GetJointHandle(jointName);
        if (wheelJoints[i] == -1) {
            gameLocal->RaiseError("vxAFEntity_VehicleSimple '%s' can't find wheel joint '%s'", Name(), jointName);
        }
    }

    // A flat square, 4 units on a side, moved down by the wheel radius. With a radius of 20 it
    // lies 20 units below the wheel joint, where the tyre would meet the ground.
    const vxVec3 points[4] = {
        vxVec3(WHEEL_POLYGON_HALF, WHEEL_POLYGON_HALF, 0), vxVec3(WHEEL_POLYGON_HALF, -WHEEL_POLYGON_HALF, 0),
        vxVec3(-WHEEL_POLYGON_HALF, -WHEEL_POLYGON_HALF, 0), vxVec3(-WHEEL_POLYGON_HALF, WHEEL_POLYGON_HALF, 0)};
    vxTraceModel trm;
    trm.SetupPolygon(points, 4);
    trm.Translate(vxVec3(0, 0, -wheelRadius));
    // A second run replaces the model of the first; on the first run the pointer is null and the
    // delete does nothing.
    delete wheelModel;
    wheelModel = new vxClipModel(trm);

    vxPhysics_AF* figure = af.GetPhysics();
    vxAFBody* chassis = figure->GetBody(0);
    // A figure just rebuilt by a restore stands in the pose it was built from, in the model frame
    // its body 0 implies; the animation may have moved on since the spawn.
    vxVec3 modelOrigin = renderEntity.origin;
    vxMat3 modelAxis = renderEntity.axis;
    if (inFigurePose) {
        // Solves for the model frame from the chassis: the body's axis is its base axis times the
        // model axis, and its origin is the model origin plus the turned base origin. With no
        // rotation, a base origin of (0, 0, 10) and a chassis at (100, 0, 30), the model origin is
        // (100, 0, 20).
        modelAxis = af.GetBaseAxis().Transpose() * chassis->GetWorldAxis();
        modelOrigin = chassis->GetWorldOrigin() - af.GetBaseOrigin() * modelAxis;
    }
    for (int i = 0; i < NUM_WHEELS; i++) {
        vxVec3 origin(0, 0, 0);
        vxMat3 axis;
        // Both branches take the joint in model space. A restore reads it from the figure's own
        // animation, the pose its bodies were built in, so that wheels and chassis match.
        if (inFigurePose) {
            GetJointTransformForAnim(wheelJoints[i], af.GetModifiedAnim(), 0, origin, axis);
        } else {
            animator.GetJointTransform(wheelJoints[i], 0, origin, axis);
        }
        origin = modelOrigin + origin * modelAxis;
        char name[32];
        snprintf(name, sizeof(name), "suspension%d", i);
        suspension[i] = new vxAFConstraint_Suspension();
        // Only the joint's position is used; the orientation comes from the chassis, so a twisted
        // wheel joint does not tilt its suspension.
        suspension[i]->Setup(name, chassis, origin, figure->GetAxis(0), wheelModel);
        TuneSuspension(suspension[i]);
        figure->AddConstraint(suspension[i]);
    }
}

void vxAFEntity_VehicleSimple::AddFigureParts() {
    // A figure with no body 0 gets no suspensions, and Restore then reports the missing wheels.
    if (!af.GetPhysics()->GetBody(0)) {
        return;
    }
    // Read here because the restore has not reached ReadVehicleKeys yet, and SetupWheels places
    // the wheel polygon by this radius.
    wheelRadius = spawnArgs.GetFloat("wheelRadius", "20");
    SetupWheels(true);
}

void vxAFEntity_VehicleSimple::Save(vxSaveGame* savefile) const {
    for (float angle : wheelAngles) {
        savefile->WriteFloat(angle);
    }
}

void vxAFEntity_VehicleSimple::Restore(vxRestoreGame* savefile) {
    for (float& angle : wheelAngles) {
        ReadFiniteFloat(savefile, angle, "a wheel angle");
    }
    // The suspensions came back with the figure, before its physics was read.
    if (!suspension[0]) {
        savefile->Error("vxAFEntity_VehicleSimple '%s' has no wheels", Name());
    }
}

void vxAFEntity_VehicleSimple::Think() {
    if (thinkFlags & THINK_LOGIC) {
        const vxDriveInput input = DriverInput();
        // Only the front pair is driven and steered. The motor is switched off when the velocity
        // is 0, which is the case without a driver.
        for (int i = 0; i < 2; i++) {
            suspension[i]->EnableMotor(input.velocity != 0.0f);
            suspension[i]->SetMotorVelocity(input.velocity);
            suspension[i]->SetMotorForce(input.force);
            suspension[i]->SetSteerAngle(input.steer);
        }
        // No differential: the inner front wheel of a turn runs at half speed.
        if (input.steer < 0.0f) {
            suspension[0]->SetMotorVelocity(input.velocity * 0.5f);
        } else if (input.steer > 0.0f) {
            suspension[1]->SetMotorVelocity(input.velocity * 0.5f);
        }
        for (vxAFConstraint_Suspension* s : suspension) {
            TuneSuspension(s);
        }

        // Motors, steering and tuning are set before this step, and the wheel origins and
        // velocities below are read after it, so the drawn wheels match the new pose.
        RunPhysics();

        const vxAFBody* chassis = af.GetPhysics()->GetBody(0);
        const vxMat3 renderAxisT = renderEntity.axis.Transpose();
        for (int i = 0; i < NUM_WHEELS; i++) {
            const vxVec3 origin = suspension[i]->GetWheelOrigin();
            // The dot product with the chassis's forward axis keeps only the rolling part of the
            // motion; sideways sliding does not turn the wheel.
            const float v = chassis->GetPointVelocity(origin) * chassis->GetWorldAxis()[0];
            if (wheelRadius != 0.0f) {
                // Distance over radius gives radians. At 500 units per second and a radius of 20 a
                // wheel turns 500 * 0.016 / 20 = 0.4 radians per think, about 23 degrees.
                wheelAngles[i] += v * FRAME_SECONDS / wheelRadius;
            }
            const vxMat3 roll = RotationAbout(vxVec3(0, -1, 0), wheelAngles[i] * vxMath::RadToDeg);
            // The roll comes first and the steering second, so a turned front wheel still rolls
            // about its own axle. The rear wheels only roll.
            const vxMat3 axis = i < 2 ? roll * RotationAbout(vxVec3(0, 0, 1), input.steer) : roll;
            animator.SetJointAxis(wheelJoints[i], JMOD_WORLD, axis);
            // The wheel origin is in world space, so it is brought back into the model's frame.
            // Replacing the joint position lets the drawn wheel follow the travel of its
            // suspension.
            animator.SetJointPos(wheelJoints[i], JMOD_WORLD_REPLACE, (origin - renderEntity.origin) * renderAxisT);
        }
    }
    UpdateAnimation();
    if (thinkFlags & THINK_PRESENT) {
        Present();
        LinkHitModel();
    }
}

//===============================================================================================
// The wheeled vehicles
//===============================================================================================

vxAFEntity_VehicleWheeled::vxAFEntity_VehicleWheeled(int wheelCount, int steeringCount)
    : numWheels(wheelCount), numSteering(steeringCount) {
    for (int i = 0; i < MAX_WHEELS; i++) {
        wheels[i] = nullptr;
        wheelJoints[i] = -1;
        wheelAngles[i] = 0.0f;
    }
    for (vxAFConstraint_Hinge*& hinge : steering) {
        hinge = nullptr;
    }
}

const char* vxAFEntity_VehicleWheeled::RequiredKey(const char* className, const char* key) const {
    const char* value = spawnArgs.GetString(key, "");
    if (!value[0]) {
        gameLocal->RaiseError("%s '%s' no '%s' specified", className, Name(), key);
    }
    return value;
}

// The pointers found here belong to the figure, so they must be looked up again whenever it is
// rebuilt. The key tables need at least numWheels and numSteering entries, as nothing marks their
// end.
void vxAFEntity_VehicleWheeled::FindWheels(const char* className, const char* const* bodyKeys,
                                           const char* const* jointKeys, const char* const* hingeKeys) {
    vxPhysics_AF* figure = af.GetPhysics();
    for (int i = 0; i < numWheels; i++) {
        const char* bodyName = RequiredKey(className, bodyKeys[i]);
        wheels[i] = figure->GetBodyByName(bodyName);
        if (!wheels[i]) {
            gameLocal->RaiseError("%s '%s' can't find wheel body '%s'", className, Name(), bodyName);
        }
        const char* jointName = RequiredKey(className, jointKeys[i]);
        wheelJoints[i] = animator.GetJointHandle(jointName);
        if (wheelJoints[i] == -1) {
            gameLocal->RaiseError("%s '%s' can't find wheel joint '%s'", className, Name(), jointName);
        }
    }
    for (int j = 0; j < numSteering; j++) {
        const char* hingeName = RequiredKey(className, hingeKeys[j]);
        // Steered as a hinge: a constraint of another kind is no steering hinge.
        vxAFConstraint* constraint = figure->GetConstraintByName(hingeName);
        if (!constraint || constraint->GetType() != AF_CONSTRAINT_HINGE) {
            gameLocal->RaiseError("%s '%s': can't find steering hinge '%s'", className, Name(), hingeName);
        }
        steering[j] = static_cast<vxAFConstraint_Hinge*>(constraint);
    }
}

// Writes one float per wheel in use, 4 or 6, with no count in front; RestoreWheels has to read the
// same number or everything after it is read from the wrong place.
void vxAFEntity_VehicleWheeled::SaveWheels(vxSaveGame* savefile) const {
    for (int i = 0; i < numWheels; i++) {
        savefile->WriteFloat(wheelAngles[i]);
    }
}

void vxAFEntity_VehicleWheeled::RestoreWheels(vxRestoreGame* savefile) {
    for (int i = 0; i < numWheels; i++) {
        ReadFiniteFloat(savefile, wheelAngles[i], "a wheel angle");
    }
}

// Motors and hinges are set first, then the physics runs, then the wheels are rolled and dust is
// thrown from the resulting motion and contacts.
void vxAFEntity_VehicleWheeled::DriveThink(bool allWheelsDriven, bool counterSteerRear) {
    if (thinkFlags & THINK_LOGIC) {
        const vxDriveInput input = DriverInput();
        // The four-wheeled model drives its rear pair, the six-wheeled one every wheel.
        const int firstDriven = allWheelsDriven ? 0 : 2;
        for (int i = firstDriven; i < numWheels; i++) {
            wheels[i]->SetContactMotorVelocity(input.velocity);
            wheels[i]->SetContactMotorForce(input.force);
        }
        // No differential: the driven wheels on the inside of a turn run at half speed.
        if (input.steer != 0.0f) {
            // Left wheels are even and right ones odd, so a step of 2 stays on one side. Steering
            // right with six wheels slows 1, 3 and 5; with four wheels the loop starts at 3 and
            // slows only the rear right one.
            const int side = input.steer < 0.0f ? 0 : 1;
            for (int i = firstDriven + side; i < numWheels; i += 2) {
                wheels[i]->SetContactMotorVelocity(input.velocity * 0.5f);
            }
        }
        for (int j = 0; j < numSteering; j++) {
            // At a steering angle of 10 the front hinges get 10 and the rear ones -10, so the rear
            // swings out and the turn is tighter.
            const bool rear = counterSteerRear && j >= 2;
            steering[j]->SetSteerAngle(rear ? -input.steer : input.steer);
            steering[j]->SetSteerSpeed(WHEEL_STEER_SPEED);
        }
        SteerTheSteeringWheel(input.steer);

        RunPhysics();

        RollWheels(input);
        // A coasting vehicle raises no dust, as its force is 0; a driven one does so on every
        // eighth game frame.
        if (input.force != 0.0f && gameLocal->frameNum % DUST_FRAME_INTERVAL == 0) {
            ThrowDust();
        }
    }
    UpdateAnimation();
    if (thinkFlags & THINK_PRESENT) {
        Present();
        LinkHitModel();
    }
}

void vxAFEntity_VehicleWheeled::SteerTheSteeringWheel(float steer) {
    vxVec3 origin;
    vxMat3 axis;
    // The wheel turns about the third axis of its current joint transform. If the animator gives
    // no transform, the joint is left alone.
    if (animator.GetJointTransform(steeringWheelJoint, gameLocal->time, origin, axis)) {
        animator.SetJointAxis(steeringWheelJoint, JMOD_WORLD, RotationAbout(axis[2], -steer));
    }
}

void vxAFEntity_VehicleWheeled::RollWheels(const vxDriveInput& input) {
    const vxMat3 chassisAxisT = af.GetPhysics()->GetAxis(0).Transpose();
    for (int i = 0; i < numWheels; i++) {
        const vxAFBody* wheel = wheels[i];
        // Accelerating wheels show the speed they are driven at, coasting ones their own.
        const float v = input.force == 0.0f ? wheel->GetLinearVelocity() * wheel->GetWorldAxis()[0] : input.velocity;
        if (wheelRadius != 0.0f) {
            wheelAngles[i] += v * FRAME_SECONDS / wheelRadius;
        }
        // The third axis of the wheel body is its axle. Expressed relative to the chassis it
        // already contains the steering of the hinge, so no separate steering rotation is needed
        // as in the simple vehicle.
        const vxVec3 rollAxis = (wheel->GetWorldAxis() * chassisAxisT)[2];
        animator.SetJointAxis(wheelJoints[i], JMOD_WORLD, RotationAbout(rollAxis, wheelAngles[i] * vxMath::RadToDeg));
    }
}

void vxAFEntity_VehicleWheeled::ThrowDust() {
    const vxPhysics_AF* figure = af.GetPhysics();
    for (int i = 0; i < numWheels; i++) {
        vxAFConstraint_Contact* contacts[MAX_DUST_CONTACTS];
        // The cap keeps the array from overflowing and limits a six-wheeled vehicle to 12 puffs
        // per call. A wheel off the ground has no contacts and throws none.
        const int num = figure->GetBodyContactConstraints(figure->GetBodyId(wheels[i]), contacts, MAX_DUST_CONTACTS);
        for (int c = 0; c < num; c++) {
            const vxContactInfo& contact = contacts[c]->GetContact();
            // Drawn even when there is no smoke system, so the sequence of random numbers does not
            // depend on one being present.
            const float diversity = gameLocal->random.RandomFloat();
            if (gameLocal->smokeParticles) {
                gameLocal->smokeParticles->EmitSmoke(dustSmoke, gameLocal->time, diversity, contact.point,
                                                     contact.normal.ToMat3());
            }
        }
    }
}

vxAFEntity_VehicleFourWheels::vxAFEntity_VehicleFourWheels() : vxAFEntity_VehicleWheeled(4, 2) {}

void vxAFEntity_VehicleFourWheels::Spawn() {
    FindWheels("vxAFEntity_VehicleFourWheels", fourWheelBodyKeys, fourWheelJointKeys, fourWheelHingeKeys);
    // Clears all MAX_WHEELS entries, including the two this vehicle does not use.
    for (float& angle : wheelAngles) {
        angle = 0.0f;
    }
    SetActivityFlags(THINK_LOGIC);
}

void vxAFEntity_VehicleFourWheels::Save(vxSaveGame* savefile) const { SaveWheels(savefile); }

void vxAFEntity_VehicleFourWheels::Restore(vxRestoreGame* savefile) {
    RestoreWheels(savefile);
    // The save holds only angles, so bodies, joints and hinges are found again by the names in the
    // spawn arguments.
    FindWheels("vxAFEntity_VehicleFourWheels", fourWheelBodyKeys, fourWheelJointKeys, fourWheelHingeKeys);
}

// Rear-wheel drive, with both hinges steering the same way.
void vxAFEntity_VehicleFourWheels::Think() { DriveThink(false, false); }

vxAFEntity_VehicleSixWheels::vxAFEntity_VehicleSixWheels() : vxAFEntity_VehicleWheeled(6, 4) {}

void vxAFEntity_VehicleSixWheels::Spawn() {
    FindWheels("vxAFEntity_VehicleSixWheels", sixWheelBodyKeys, sixWheelJointKeys, sixWheelHingeKeys);
    for (float& angle : wheelAngles) {
        angle = 0.0f;
    }
    SetActivityFlags(THINK_LOGIC);
}

void vxAFEntity_VehicleSixWheels::Save(vxSaveGame* savefile) const { SaveWheels(savefile); }

void vxAFEntity_VehicleSixWheels::Restore(vxRestoreGame* savefile) {
    RestoreWheels(savefile);
    FindWheels("vxAFEntity_VehicleSixWheels", sixWheelBodyKeys, sixWheelJointKeys, sixWheelHingeKeys);
}

// All six wheels are driven, and the rear hinges steer against the front ones.
void vxAFEntity_VehicleSixWheels::Think() { DriveThink(true, true); }
