// vxLiquid, a body of liquid: its volume's physics is liquid physics, and what enters or moves
// in it raises splashes, waves and a splash sound.
#ifndef VX_GAME_ITEMS_LIQUID_H
#define VX_GAME_ITEMS_LIQUID_H

#include "game/entities/Entity.h"
#include "game/items/Physics_Liquid.h"

class vxDeclParticle;

class vxLiquid : public vxEntity {
public:
    CLASS_PROTOTYPE(vxLiquid);

    enum vxSplash { SPLASH_SMALL, SPLASH_MEDIUM, SPLASH_LARGE, SPLASH_NONE };

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override;

    // The splash a collider of that "water_size" and mass makes.
    static vxSplash SplashFor(int waterSize, float mass);
    const vxDeclParticle* Particle(int which) const { return particles[which]; }
    bool SkipsNextSplashSound() const { return skipNextSplashSound; }

private:
    void Event_Touch(vxEntity* other, vxTraceResult* trace);

    vxPhysics_Liquid liquidPhysics;
    // The small, medium and large splashes, then the waves.
    const vxDeclParticle* particles[4] = {nullptr, nullptr, nullptr, nullptr};
    bool skipNextSplashSound = false;
};

#endif
