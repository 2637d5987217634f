// Keys the game asks of spawn arguments on every touch, activation or gathering: hashed once,
// a lookup that remembers, per entity, its last answer while the dictionary is unchanged, and the
// first letters of a dictionary's keys, which answer most questions for a key it lacks.
#ifndef VX_GAME_ENTITIES_ENTITYKEY_H
#define VX_GAME_ENTITIES_ENTITYKEY_H

#include <cmath>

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
    // mostly absent costs no parse). A float that is not finite reads as absent, with the warning
    // the entity's own getters give.
    bool Bool(const vxEntity* ent, bool absent = false) const {
        const vxKeyValue* kv = Find(ent);
        return kv ? vxDict::BoolValue(kv->GetValue().c_str()) : absent;
    }
    float Float(const vxEntity* ent, float absent) const {
        const vxKeyValue* kv = Find(ent);
        if (!kv) {
            return absent;
        }
        const float value = vxDict::FloatValue(kv->GetValue().c_str());
        return std::isfinite(value) ? value : Unusable(ent, absent);
    }
    const vxDictKey& Key() const { return key; }

private:
    // The full lookup, kept for the entity's slot when it has one.
    const vxKeyValue* FindAndKeep(const vxEntity* ent) const;
    // `absent`, reported through the entity's getters (once for the key).
    float Unusable(const vxEntity* ent, float absent) const;

    struct vxKnownAnswer {
        uint64_t changeCount;  // 0 for none: dictionaries count from 1
        int index;             // -1 when the key is absent
    };

    vxDictKey key;
    mutable vxKnownAnswer known[MAX_GENTITIES];
};

// The first two letters of every key of a dictionary, for a reader that asks many keys most
// dictionaries lack (a spawn's render, sound and entity keys): a key whose two letters no key
// has is absent without a lookup. Letters are taken without their case bit, so keys that differ
// only in case share them; once the dictionary changes, every key is looked up.
class vxKeyLetters {
public:
    explicit vxKeyLetters(const vxDict& args);

    // False only when the dictionary, unchanged since, has no key starting as `key` does.
    bool MayHold(const char* key) const {
        const int code = LetterCode(key);
        return args.ChangeCount() != changeCount || (bits[code >> 6] & (1ull << (code & 63))) != 0;
    }
    bool MayHold(const vxDictKey& key) const { return MayHold(key.Text()); }
    // The dictionary's pair, or none.
    const vxKeyValue* Find(const vxDictKey& key) const { return MayHold(key.Text()) ? args.FindKey(key) : nullptr; }
    // The getters' reading of the value, or `absent` (the value of the getter's default text)
    // without the key.
    float Float(const vxDictKey& key, float absent) const;
    bool Bool(const vxDictKey& key) const;
    int Int(const vxDictKey& key) const;
    // The value, or "" without the key.
    const char* String(const vxDictKey& key) const;

private:
    // Five bits of each of the first two bytes: a letter's two cases differ only in the sixth.
    static int LetterCode(const char* key) {
        const int first = key[0] & 31;
        return first << 5 | (key[0] ? key[1] & 31 : 0);
    }

    const vxDict& args;
    uint64_t changeCount;
    uint64_t bits[16];
};

#endif
