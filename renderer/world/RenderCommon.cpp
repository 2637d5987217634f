// The renderer-wide state of RenderCommon.h and the counted renderer heap.
#include "renderer/world/RenderCommon.h"

#include <cstring>

#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"

// Defines the state the image code and the back end share, and wraps the engine heap so that the
// blocks in use can be counted. The three allocators differ in the Mem_ call they make and pass
// its result through one helper, which checks and counts it; R_StaticFree lowers the same count.
bool simpleLightingMode = false;
bool backEndChosen = false;
float ambientLightVector[4] = {0.5f, 0.115f, 0.8925f, 1.0f};
backEndState_t backEnd;

static int staticAllocCount = 0;

// Touches the texture numbers alone: textureType and currentTextureUnit keep their values.
void backEndState_t::ResetBindings() {
    for (int i = 0; i < MAX_TEXTURE_UNITS; i++) {
        textureUnits[i].boundTexture = -1;
        textureUnits[i].current2DMap = -1;
        textureUnits[i].current3DMap = -1;
        textureUnits[i].currentCubeMap = -1;
    }
}

// A block the renderer's count holds; a failed allocation ends the engine, naming its caller.
static void* CountedStaticBlock(void* block, int bytes, const char* allocator) {
    // A null block for zero bytes is accepted and stays uncounted, which matches R_StaticFree
    // ignoring null.
    if (!block && bytes > 0) {
        common->FatalError("%s failed on %i bytes", allocator, bytes);
    }
    if (block) {
        staticAllocCount++;
    }
    return block;
}

void* R_StaticAlloc(int bytes) { return CountedStaticBlock(Mem_Alloc(bytes), bytes, "R_StaticAlloc"); }

void* R_StaticAllocCleared(int bytes) {
    return CountedStaticBlock(Mem_ClearedAlloc(bytes), bytes, "R_StaticAllocCleared");
}

void* R_StaticAllocPages(int bytes) { return CountedStaticBlock(Mem_AllocPages(bytes), bytes, "R_StaticAllocPages"); }

void R_StaticFree(void* block) {
    if (block) {
        staticAllocCount--;
        Mem_Free(block);
    }
}

int R_StaticAllocCount() { return staticAllocCount; }
