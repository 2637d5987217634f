// The smoke allocator: none until the particles land.
#include "game/entities/SmokeParticles.h"

static vxSmokeParticles* NoSmoke() { return nullptr; }

vxSmokeParticles* (*vxSmokeParticles::Alloc)() = NoSmoke;
