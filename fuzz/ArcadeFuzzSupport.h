// The doubles the arcade windows' fuzz targets share: a drawing context and a sound world that
// count what they are asked for, so neither can be optimised away, and a sound system that plays
// into one world.
#ifndef VX_FUZZ_ARCADEFUZZSUPPORT_H
#define VX_FUZZ_ARCADEFUZZSUPPORT_H

#include <cstddef>
#include <cstring>

#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/NullSound.h"

class CountingDrawContext : public vxNullDrawContext {
public:
    size_t sprites = 0;
    void DrawMaterialRotated(float, float, float, float, const vxMaterial*, const vxVec4&, float, float,
                             float) override {
        sprites++;
    }
};

class CountingSoundWorld : public vxNullSoundWorld {
public:
    size_t played = 0;
    void PlayLocalShader(const char* name, int) override { played += strlen(name); }
};

class OneWorldSoundSystem : public vxNullSoundSystem {
public:
    vxSoundWorld* world = nullptr;
    void SetPlayingSoundWorld(vxSoundWorld* w) override { world = w; }
    vxSoundWorld* GetPlayingSoundWorld() override { return world; }
};

#endif
