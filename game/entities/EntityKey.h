// Keys the game asks of spawn arguments on every touch, activation or gathering: hashed once,
// and a lookup that remembers, per entity, its last answer while the dictionary is unchanged.
#ifndef VX_GAME_ENTITIES_ENTITYKEY_H
#define VX_GAME_ENTITIES_ENTITYKEY_H

#include "core/lib/Dict.h"
#include "game/EntityLimits.h"
#include "game/entities/Entity.h"

// A key asked of the same entities again and again. Its answer in an entity's spawn arguments,
// the pair or none, is kept per entity slot with the dictionary's change count: no two
// dictionaries share a count, so the answer is always FindKey's, and a changed dictionary or a
// reused slot costs one full lookup.
class vxEntityKey {
public:
    explicit vxEntityKey(const char* name);

    // Inline: a kept answer is most of what is asked, from loops over many entities.
    const vxKeyValue* Find(const vxEntity* ent) const {
        const int number = ent->entityNumber;
        if (number >= 0 && number < MAX_GENTITIES && known[number].changeCount == ent->spawnArgs.ChangeCount()) {
            return ent->spawnArgs.GetKeyVal(known[number].index);
        }
        return FindAndKeep(ent);
    }
    // The dictionary getters' reading of the value; without the key, the value given (a key
    // mostly absent costs no parse).
    bool Bool(const vxEntity* ent, bool absent = false) const {
        const vxKeyValue* kv = Find(ent);
        return kv ? vxDict::BoolValue(kv->GetValue().c_str()) : absent;
    }
    float Float(const vxEntity* ent, float absent) const {
        const vxKeyValue* kv = Find(ent);
        return kv ? vxDict::FloatValue(kv->GetValue().c_str()) : absent;
    }
    const vxDictKey& Key() const { return key; }

private:
    // The full lookup, kept for the entity's slot when it has one.
    const vxKeyValue* FindAndKeep(const vxEntity* ent) const;

    struct vxKnownAnswer {
        uint64_t changeCount;  // 0 for none: dictionaries count from 1
        int index;             // -1 when the key is absent
    };

    vxDictKey key;
    mutable vxKnownAnswer known[MAX_GENTITIES];
};

#endif
