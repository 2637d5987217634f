// vxEntity, the base of every object placed in a map. So far what the event system reads of
// it: its number in the game's entity table, its name and the event "activate".
#ifndef VX_GAME_ENTITY_H
#define VX_GAME_ENTITY_H

#include "core/lib/Str.h"
#include "game/gamesys/Class.h"

extern const vxEventDef EV_Activate;

class vxEntity : public vxClass {
public:
    CLASS_PROTOTYPE(vxEntity);

    vxEntity();

    const char* Name() const { return name.c_str(); }
    void SetName(const char* newname) { name = newname; }

    int entityNumber;  // index in the game's entity table

private:
    vxStr name;
};

#endif
