// The vehicles: figure entities a player climbs into and drives. vxAFEntity_Vehicle holds the
// driver, the seat, the steering step and the driver's input; three drive models stand on it:
// four wheels hung on suspensions of the chassis, and four or six wheels that are bodies of the
// figure, driven by contact motors and steered by hinges.
#ifndef VX_GAME_ACTORS_AFVEHICLE_H
#define VX_GAME_ACTORS_AFVEHICLE_H

#include "game/actors/AFEntity.h"

class vxAFConstraint_Hinge;
class vxAFConstraint_Suspension;
class vxDeclParticle;
class vxPlayer;

class vxAFEntity_Vehicle : public vxAFEntity_Base {
public:
    CLASS_PROTOTYPE(vxAFEntity_Vehicle);

    vxAFEntity_Vehicle();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Enters an empty vehicle or, for its driver, leaves it; anyone else changes nothing.
    void Use(vxPlayer* other);
    // One steering step towards the driver's sideways input; stores and returns the angle.
    float GetSteerAngle();

    // Null when nobody drives, also once the driver has left the game.
    vxPlayer* GetDriver() const;
    int GetEyesJoint() const { return eyesJoint; }
    int GetSteeringWheelJoint() const { return steeringWheelJoint; }
    float GetWheelRadius() const { return wheelRadius; }
    float GetSteerSpeed() const { return steerSpeed; }
    float GetStoredSteerAngle() const { return steerAngle; }
    const vxDeclParticle* GetDustSmoke() const { return dustSmoke; }

protected:
    // What the driver asks this frame: motor velocity and force, and the steering angle.
    struct vxDriveInput {
        float velocity;
        float force;
        float steer;
    };
    vxDriveInput DriverInput();

    vxEntityPtr<vxPlayer> player;
    int eyesJoint;
    int steeringWheelJoint;
    float wheelRadius;
    float steerAngle;
    float steerSpeed;
    const vxDeclParticle* dustSmoke;

private:
    // The keys every vehicle reads after its figure is loaded; spawn and restore both run it.
    void ReadVehicleKeys();
};

class vxAFEntity_VehicleSimple : public vxAFEntity_Vehicle {
public:
    CLASS_PROTOTYPE(vxAFEntity_VehicleSimple);

    static const int NUM_WHEELS = 4;

    vxAFEntity_VehicleSimple();
    ~vxAFEntity_VehicleSimple() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    // The suspensions come back with the rebuilt figure, before its saved physics is read.
    void AddFigureParts() override;

    vxAFConstraint_Suspension* GetSuspension(int i) const { return suspension[i]; }
    int GetWheelJoint(int i) const { return wheelJoints[i]; }
    float GetWheelAngle(int i) const { return wheelAngles[i]; }
    vxClipModel* GetWheelModel() const { return wheelModel; }

private:
    // The wheel clip model and one suspension per wheel joint on body 0: the joints at time 0 as
    // the entity is drawn, or, for a restore, as the figure was built.
    void SetupWheels(bool inFigurePose);

    vxClipModel* wheelModel;  // owned
    vxAFConstraint_Suspension* suspension[NUM_WHEELS];
    int wheelJoints[NUM_WHEELS];
    float wheelAngles[NUM_WHEELS];
};

// What the four- and six-wheeled vehicles share: wheel bodies found by name, steering hinges,
// and the think that drives, steers, rolls the wheel joints and throws up dust.
class vxAFEntity_VehicleWheeled : public vxAFEntity_Vehicle {
public:
    static const int MAX_WHEELS = 6;
    static const int MAX_STEERING = 4;

    vxAFBody* GetWheel(int i) const { return wheels[i]; }
    vxAFConstraint_Hinge* GetSteering(int i) const { return steering[i]; }
    int GetWheelJoint(int i) const { return wheelJoints[i]; }
    float GetWheelAngle(int i) const { return wheelAngles[i]; }

protected:
    vxAFEntity_VehicleWheeled(int numWheels, int numSteering);

    // Finds the bodies, joints and hinges of the keys; the messages carry the class name.
    void FindWheels(const char* className, const char* const* bodyKeys, const char* const* jointKeys,
                    const char* const* hingeKeys);
    void SaveWheels(vxSaveGame* savefile) const;
    void RestoreWheels(vxRestoreGame* savefile);
    // The six-wheeled model drives every wheel and counter-steers the rear pair.
    void DriveThink(bool allWheelsDriven, bool counterSteerRear);

    vxAFBody* wheels[MAX_WHEELS];                  // bodies of the figure
    vxAFConstraint_Hinge* steering[MAX_STEERING];  // constraints of the figure
    int wheelJoints[MAX_WHEELS];
    float wheelAngles[MAX_WHEELS];

private:
    const char* RequiredKey(const char* className, const char* key) const;
    void SteerTheSteeringWheel(float steer);
    void RollWheels(const vxDriveInput& input);
    void ThrowDust();

    int numWheels;
    int numSteering;
};

class vxAFEntity_VehicleFourWheels : public vxAFEntity_VehicleWheeled {
public:
    CLASS_PROTOTYPE(vxAFEntity_VehicleFourWheels);

    vxAFEntity_VehicleFourWheels();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;
};

class vxAFEntity_VehicleSixWheels : public vxAFEntity_VehicleWheeled {
public:
    CLASS_PROTOTYPE(vxAFEntity_VehicleSixWheels);

    vxAFEntity_VehicleSixWheels();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;
};

#endif
