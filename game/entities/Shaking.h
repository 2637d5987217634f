// Shaking entities, whose orientation swings without end through a parametric physics object,
// and earthquakes: a quake sound that fires the targets and pushes the physics objects around it
// by the sound's shake at the player, repeating at random intervals or on triggers.
#ifndef VX_GAME_ENTITIES_SHAKING_H
#define VX_GAME_ENTITIES_SHAKING_H

#include "game/entities/Entity.h"
#include "game/physics/Physics_Parametric.h"

class vxShaking : public vxEntity {
public:
    CLASS_PROTOTYPE(vxShaking);

    vxShaking();
    ~vxShaking() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool Active() const { return active; }
    const vxPhysics_Parametric& ShakePhysics() const { return physicsObj; }

    void Event_Activate(vxEntity* activator);

private:
    void BeginShaking();

    vxPhysics_Parametric physicsObj;
    bool active;
};

class vxEarthQuake : public vxEntity {
public:
    CLASS_PROTOTYPE(vxEarthQuake);

    vxEarthQuake();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;

    int NextTriggerTime() const { return nextTriggerTime; }
    int ShakeStopTime() const { return shakeStopTime; }
    bool Disabled() const { return disabled; }

    void Event_Activate(vxEntity* activator);

private:
    // Seconds to the next quake: wait give or take random.
    float NextDelay();

    int nextTriggerTime;  // activations before it are ignored; 0 for none
    int shakeStopTime;
    float wait;
    float random;
    bool triggered;
    bool playerOriented;
    bool disabled;  // a self-repeating quake switched off from outside
    float shakeTime;
};

#endif
