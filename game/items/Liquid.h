// vxLiquid, a body of liquid: its volume's physics is liquid physics, and what enters or moves
// in it raises splashes, waves and a splash sound.
#ifndef VX_GAME_ITEMS_LIQUID_H
#define VX_GAME_ITEMS_LIQUID_H

#include <cstdint>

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
    // The collider's "water_size" as its spawn arguments hold it now, -1 without the key.
    int WaterSizeOf(const vxEntity* collider) { return ColliderKeys(collider).waterSize; }

private:
    // A collider's "water_size" and whether it has "snd_water", as its spawn arguments held
    // them at that change count: no two dictionaries share a count, and every change takes a
    // new one, so an equal count is the same answer. Colliders share the slots by entity number.
    struct vxColliderKeysMemo {
        uint64_t changeCount = 0;  // dictionaries count from 1
        int waterSize = -1;
        bool hasWaterSound = false;
    };
    static const int NUM_COLLIDER_MEMOS = 32;

    // The collider's two keys, read again only when its spawn arguments changed.
    const vxColliderKeysMemo& ColliderKeys(const vxEntity* collider);
    void Event_Touch(vxEntity* other, vxTraceResult* trace);

    vxPhysics_Liquid liquidPhysics;
    // The small, medium and large splashes, then the waves.
    const vxDeclParticle* particles[4] = {nullptr, nullptr, nullptr, nullptr};
    bool skipNextSplashSound = false;
    vxColliderKeysMemo colliderMemos[NUM_COLLIDER_MEMOS];
};

#endif
