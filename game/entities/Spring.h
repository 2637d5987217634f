// vxSpring: a spring force between a point on one entity and a point on another (or the world),
// evaluated every frame. The ends are found by name once the whole map has spawned.
#ifndef VX_GAME_ENTITIES_SPRING_H
#define VX_GAME_ENTITIES_SPRING_H

#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/physics/Force_Spring.h"

class vxSpring : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSpring);

    vxSpring();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;

    vxEntity* End1() const { return ent1.GetEntity(); }
    vxEntity* End2() const { return ent2.GetEntity(); }

    void Event_Postspawn();

private:
    // The entity the key names, the world when it is empty; a missing one is a game error.
    vxEntity* FindEnd(const char* key, const char* which) const;
    // Hands the ends' current physics to the force; false when an end has gone.
    bool AttachEnds();
    vxVec3 EndPoint(const vxEntity* ent, const vxVec3& point) const;

    // Handles, so a removed end is noticed rather than its freed physics handed on.
    vxEntityPtr<vxEntity> ent1;
    vxEntityPtr<vxEntity> ent2;
    int bodyId1;
    int bodyId2;
    vxVec3 point1;
    vxVec3 point2;
    vxForce_Spring spring;
};

#endif
