// Spawn keys that must hold finite numbers: a NaN or infinite value takes the key's default,
// reported once at spawn, instead of a warning every frame from the code that uses it.
#pragma once

#include <cmath>
#include <cstdlib>

#include "game/GameServices.h"
#include "game/entities/Entity.h"

inline float FiniteSpawnFloat(const vxEntity* ent, const char* key, const char* defaultValue) {
    const float value = ent->spawnArgs.GetFloat(key, defaultValue);
    if (std::isfinite(value)) {
        return value;
    }
    gameLocal->PrintWarning("entity '%s': \"%s\" \"%s\" is not a number; %s is used", ent->Name(), key,
                            ent->spawnArgs.GetString(key), defaultValue);
    return static_cast<float>(atof(defaultValue));
}
