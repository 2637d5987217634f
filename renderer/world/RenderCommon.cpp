// The renderer-wide state of RenderCommon.h and the counted renderer heap.
#include "renderer/world/RenderCommon.h"

#include <cstring>

#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"

bool simpleLightingMode = false;
bool backEndChosen = false;
float ambientLightVector[4] = {0.5f, 0.115f, 0.8925f, 1.0f};
backEndState_t backEnd;

static int staticAllocCount = 0;

void backEndState_t::ResetBindings() {
    for (int i = 0; i < MAX_TEXTURE_UNITS; i++) {
        textureUnits[i].boundTexture = -1;
        textureUnits[i].current2DMap = -1;
        textureUnits[i].current3DMap = -1;
        textureUnits[i].currentCubeMap = -1;
    }
}

void* R_StaticAlloc(int bytes) {
    void* block = Mem_Alloc(bytes);
    if (!block && bytes > 0) {
        common->FatalError("R_StaticAlloc failed on %i bytes", bytes);
    }
    if (block) {
        staticAllocCount++;
    }
    return block;
}

void* R_StaticAllocCleared(int bytes) {
    void* block = Mem_ClearedAlloc(bytes);
    if (!block && bytes > 0) {
        common->FatalError("R_StaticAllocCleared failed on %i bytes", bytes);
    }
    if (block) {
        staticAllocCount++;
    }
    return block;
}

void* R_StaticAllocPages(int bytes) {
    void* block = Mem_AllocPages(bytes);
    if (!block && bytes > 0) {
        common->FatalError("R_StaticAllocPages failed on %i bytes", bytes);
    }
    if (block) {
        staticAllocCount++;
    }
    return block;
}

void R_StaticFree(void* block) {
    if (block) {
        staticAllocCount--;
        Mem_Free(block);
    }
}

int R_StaticAllocCount() { return staticAllocCount; }
