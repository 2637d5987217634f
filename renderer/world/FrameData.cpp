// Frame memory and the start of each frame's command list.
#include "renderer/world/FrameData.h"

#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderSystemLocal.h"

// Hands out memory that lives for one frame and is never freed piece by piece. A request that the
// inline R_FrameAlloc cannot fit in the current block comes to R_FrameAllocSlow, which moves along
// the chain, extends it or gives a huge request its own block. R_ToggleFrameData ends that life:
// it picks the set, rewinds its blocks and only then starts a command list, whose first command is
// itself frame memory. R_InitFrameData must run before any allocation, because currentFrameData is
// null until then.
frameData_t* frameDataSets[2] = {nullptr, nullptr};
frameData_t* currentFrameData = nullptr;
int frameDataToggleCount = 0;

static frameBlock_t* NewBlock(int size, const char* failure) {
    auto* block = static_cast<frameBlock_t*>(Mem_Alloc(frameBlock_t::dataOffset + size));
    if (!block) {
        common->FatalError("%s", failure);
    }
    block->next = nullptr;
    block->size = size;
    block->used = 0;
    block->spare = 0;
    return block;
}

static void FreeOversizeBlocks(frameData_t* set) {
    while (set->oversizeBlocks) {
        frameBlock_t* next = set->oversizeBlocks->next;
        Mem_Free(set->oversizeBlocks);
        set->oversizeBlocks = next;
    }
}

void R_ShutdownFrameData() {
    for (frameData_t*& set : frameDataSets) {
        if (!set) {
            continue;
        }
        // The list of deferred surfaces hangs off the set, so it has to be released while the set
        // still exists.
        R_FreeDeferredTriSurfs(set);
        for (frameBlock_t* block = set->blockChain; block;) {
            frameBlock_t* next = block->next;
            Mem_Free(block);
            block = next;
        }
        FreeOversizeBlocks(set);
        Mem_Free(set);
        set = nullptr;
    }
    currentFrameData = nullptr;
    // Both views lived in the memory just freed.
    tr.viewDef = nullptr;
    tr.primaryView = nullptr;
}

void R_InitFrameData() {
    // Releases the sets of an earlier call first; on the first call both pointers are null and
    // nothing happens.
    R_ShutdownFrameData();
    for (frameData_t*& set : frameDataSets) {
        set = static_cast<frameData_t*>(Mem_ClearedAlloc(sizeof(frameData_t)));
        set->blockChain = NewBlock(MEMORY_BLOCK_SIZE, "R_InitFrameData: Mem_Alloc() failed");
        set->currentBlock = set->blockChain;
    }
    currentFrameData = frameDataSets[0];
    frameDataToggleCount = 0;
    if (!r_lockSurfaces.GetBool()) {
        R_ToggleFrameData();
    }
}

int R_FrameDataUsedBytes() {
    frameData_t* set = currentFrameData;
    if (!set) {
        return 0;
    }
    int total = 0;
    for (frameBlock_t* block = set->blockChain; block; block = block->next) {
        total += block->used;
        // Blocks past the current one have not been used since the rewind, so the sum can stop
        // here. Oversize blocks are not counted.
        if (block == set->currentBlock) {
            break;
        }
    }
    if (total > set->highWaterBytes) {
        set->highWaterBytes = total;
    }
    return total;
}

void R_ToggleFrameData() {
    if (multithreadActive) {
        frameDataToggleCount++;
        currentFrameData = frameDataSets[frameDataToggleCount & 1];
    }
    frameData_t* set = currentFrameData;
    // The back end is done with this set's frame, so its surfaces can go.
    R_FreeDeferredTriSurfs(set);
    // Called for its side effect: the peak must be raised before the loop below sets the used
    // counts to zero.
    R_FrameDataUsedBytes();
    set->currentBlock = set->blockChain;
    for (frameBlock_t* block = set->blockChain; block; block = block->next) {
        block->used = 0;
    }
    FreeOversizeBlocks(set);
    R_ResetRenderCommands();
}

void R_ToggleFrameDataUnlessSet() {
    if (r_lockSurfaces.GetBool()) {
        return;
    }
    R_ToggleFrameData();
}

void* R_FrameAllocSlow(int bytes) {
    frameData_t* set = currentFrameData;
    if (bytes < 0) {
        common->FatalError("R_FrameAlloc of %i bytes", bytes);
    }
    // Always strictly more than asked, in 16-byte steps.
    const int size = (bytes + 16) & ~15;
    frameBlock_t* block = set->currentBlock;
    if (block->size - block->used >= size) {
        unsigned char* result = block->Data() + block->used;
        block->used += size;
        return result;
    }
    // The test is on the rounded size: 1048575 bytes round to exactly one block and stay in the
    // chain, while 1048576 round to 1048592 and get their own.
    if (size > MEMORY_BLOCK_SIZE) {
        // Too big for any block: one of its own, kept outside the chain until the rewind.
        frameBlock_t* own = NewBlock(size, "R_FrameAlloc: Mem_Alloc() failed");
        own->used = size;
        own->next = set->oversizeBlocks;
        set->oversizeBlocks = own;
        return own->Data();
    }
    // Blocks chained in earlier frames are reused before a new one is allocated. The room left at
    // the end of the old block stays unused until the rewind.
    frameBlock_t* next = block->next;
    if (!next) {
        next = NewBlock(MEMORY_BLOCK_SIZE, "R_FrameAlloc: Mem_Alloc() failed");
        block->next = next;
    }
    set->currentBlock = next;
    next->used = size;
    return next->Data();
}

void* R_FrameAllocCleared(int bytes) {
    void* result = R_FrameAlloc(bytes);
    // Clears only the bytes asked for, not the padding that rounding added.
    memset(result, 0, static_cast<size_t>(bytes));
    return result;
}

void R_ResetRenderCommands() {
    // Allocates from the current set, so it must follow the rewind; otherwise the command's memory
    // would be handed out again.
    auto* cmd = static_cast<renderCommand_t*>(R_FrameAlloc(sizeof(renderCommand_t)));
    cmd->commandId = RC_NOP;
    cmd->next = nullptr;
    currentFrameData->commandHead = cmd;
    currentFrameData->commandTail = cmd;
}
