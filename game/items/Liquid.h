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
    // The collider's "water_size" as its spawn arguments hold it now, -1 without the key.
    int WaterSizeOf(const vxEntity* collider);

private:
    // A collider's "water_size" as last read, with where its pair stood in the dictionary: the
    // pair found there again with the same key and value text gives the same number without a
    // lookup or a parse. Colliders share the slots by entity number.
    struct vxWaterSizeMemo {
        int index = -1;
        int length = 0;
        char value[16] = {};
        int waterSize = -1;
    };
    static const int NUM_WATER_SIZE_MEMOS = 32;

    void Event_Touch(vxEntity* other, vxTraceResult* trace);

    vxPhysics_Liquid liquidPhysics;
    // The small, medium and large splashes, then the waves.
    const vxDeclParticle* particles[4] = {nullptr, nullptr, nullptr, nullptr};
    bool skipNextSplashSound = false;
    vxWaterSizeMemo waterSizeMemos[NUM_WATER_SIZE_MEMOS];
};

#endif
