// vxWorldspawn, the map's first entity in slot 4094: it applies the map's gravity and stamina,
// compiles the map's level script and starts its "main" and the threads its "call" keys name.
// It cannot be removed.
#ifndef VX_GAME_ENTITIES_WORLDSPAWN_H
#define VX_GAME_ENTITIES_WORLDSPAWN_H

#include "game/entities/Entity.h"

class vxWorldspawn : public vxEntity {
public:
    CLASS_PROTOTYPE(vxWorldspawn);

    ~vxWorldspawn() override;

    void Spawn();
    void Save(vxSaveGame*) const {}
    void Restore(vxRestoreGame* savefile);

private:
    // Gravity and stamina: what both a spawn and a loaded game apply.
    void ApplyMovementSettings();
    void StartLevelScript();
    void Event_Remove();
};

#endif
