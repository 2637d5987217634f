// Spawn-argument keys hashed once, and the per-slot answer of a key asked often.
#include "game/entities/EntityKey.h"

#include "game/entities/Entity.h"

vxEntityKey::vxEntityKey(const char* name) : key(name) {
    for (vxKnownAnswer& answer : known) {
        answer.changeCount = 0;
        answer.index = -1;
    }
}

const vxKeyValue* vxEntityKey::FindAndKeep(const vxEntity* ent) const {
    const vxDict& args = ent->spawnArgs;
    const int number = ent->entityNumber;
    if (number < 0 || number >= MAX_GENTITIES) {
        return args.FindKey(key);
    }
    vxKnownAnswer& answer = known[number];
    const vxKeyValue* found = args.FindKey(key);
    answer.changeCount = args.ChangeCount();
    answer.index = found ? static_cast<int>(found - args.GetKeyVal(0)) : -1;
    return found;
}
