// vxForce_Field: a force, velocity or impulse on everything inside a volume (the force-field
// entity): uniform along a direction, outwards from the field's origin or towards it, its
// strength constant or ramped by the distance from the origin, optionally with random spin.
#ifndef VX_GAME_PHYSICS_FORCE_FIELD_H
#define VX_GAME_PHYSICS_FORCE_FIELD_H

#include "core/math/Vector.h"
#include "game/physics/Force.h"

class vxClipModel;
class vxSaveGame;
class vxRestoreGame;

enum vxForceFieldType { FORCEFIELD_UNIFORM = 0, FORCEFIELD_EXPLOSION = 1, FORCEFIELD_IMPLOSION = 2 };
enum vxForceFieldApplyType { FORCEFIELD_APPLY_FORCE = 0, FORCEFIELD_APPLY_VELOCITY = 1, FORCEFIELD_APPLY_IMPULSE = 2 };
enum vxForceFieldMagnitudeType {
    FORCEFIELD_MAGNITUDE_CONSTANT = 0,
    FORCEFIELD_MAGNITUDE_INCREASING = 1,  // with the distance from the origin
    FORCEFIELD_MAGNITUDE_DECREASING = 2
};

class vxForce_Field : public vxForce {
public:
    CLASS_PROTOTYPE(vxForce_Field);

    vxForce_Field();
    ~vxForce_Field() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The field's volume; owned, and an old one is deleted.
    void SetClipModel(vxClipModel* model);
    vxClipModel* GetClipModel() const { return clipModel; }
    // A uniform field along the direction, as strong as the vector is long.
    void SetUniform(const vxVec3& dir);
    void SetExplosion(float force);
    void SetImplosion(float force);
    void SetRandomTorque(float force) { randomTorque = force; }
    void SetApplyType(int type) { applyType = type; }
    void SetMagnitudeType(int type) { magnitudeType = type; }
    void SetDistances(float offset, float radius);
    void SetOldVelocityPct(float fraction) { oldVelocityFraction = fraction; }
    void SetPlayerOnly(bool set) { playerOnly = set; }
    void SetMonsterOnly(bool set) { monsterOnly = set; }
    // The ramp over the distance from the origin, 0 to 1; inverse counts down.
    float DistanceFactor(bool inverse, float distance) const;

    void Evaluate(int time) override;

    // How the field sees players: whether a physics object is a player's and, when it is, its
    // vertical input (positive while jumping, negative while crouching). The default reads the
    // player physics' user command; tests install their own players.
    typedef bool (*vxPlayerInputReader)(const vxPhysics* physics, int& upMove);
    static vxPlayerInputReader playerInput;

private:
    float Magnitude(float distance) const;

    int fieldType;
    int applyType;
    int magnitudeType;
    float distanceRadius;
    float distanceOffset;
    float oldVelocityFraction;
    float magnitude;
    vxVec3 direction;  // of a uniform field, unit length
    float randomTorque;
    bool playerOnly;
    bool monsterOnly;
    vxClipModel* clipModel;  // owned
};

#endif
