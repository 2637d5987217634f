// Spawn keys that must hold numbers within a bound: an unusable value takes the key's default,
// reported once at spawn, instead of a warning every frame from the code that uses it.
#pragma once

#include <cmath>
#include <cstdlib>

#include "game/GameServices.h"
#include "game/entities/Entity.h"

// No map reaches this far from its origin: a position beyond it is a mistake.
const float SPAWN_WORLD_BOUND = 131072.0f;

// True when every number in `text` is finite and at most `bound` in size.
inline bool SpawnNumbersWithin(const char* text, float bound) {
    const char* at = text;
    for (;;) {
        char* end = nullptr;
        const float value = strtof(at, &end);
        if (end == at) {
            return true;
        }
        if (!std::isfinite(value) || std::fabs(value) > bound) {
            return false;
        }
        at = end;
    }
}

// A key read whenever the entity acts (a touch, an activation) is checked once at spawn: one
// holding a number that is not finite or not within `bound` takes `defaultValue`, or is removed
// when `defaultValue` is "" and its absence means the default. `used` says what is used instead.
inline void DefaultUnusableSpawnKey(vxEntity* ent, const char* key, const char* defaultValue, float bound,
                                    const char* used) {
    const vxKeyValue* kv = ent->spawnArgs.FindKey(key);
    if (!kv || SpawnNumbersWithin(kv->GetValue().c_str(), bound)) {
        return;
    }
    gameLocal->PrintWarning("entity '%s': \"%s\" \"%s\" is out of range; %s is used", ent->Name(), key,
                            kv->GetValue().c_str(), used);
    if (defaultValue[0]) {
        ent->spawnArgs.Set(key, defaultValue);
    } else {
        ent->spawnArgs.Delete(key);
    }
}
