// Frame memory: a bump allocator over a chain of 1 MiB blocks, rewound when the next frame
// begins, and the frame's render command list. Two sets alternate while the render thread runs,
// so the front end fills one while the back end draws from the other.
#ifndef VX_RENDERER_WORLD_FRAMEDATA_H
#define VX_RENDERER_WORLD_FRAMEDATA_H

#include <cstdint>

const int MEMORY_BLOCK_SIZE = 0x100000;

struct frameBlock_t {
    frameBlock_t* next;
    int32_t size;
    int32_t used;
    int32_t spare;  // keeps the data area on a 16-byte step
    // Data follows the header, 16-byte aligned.
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + dataOffset; }
    static const int dataOffset = 32;
};

struct renderCommand_t;

struct frameData_t {
    frameBlock_t* blockChain;
    frameBlock_t* currentBlock;
    // Requests larger than a block each get a block of their own, freed at the next rewind.
    frameBlock_t* oversizeBlocks;
    void* firstDeferredTriSurf;
    void* lastDeferredTriSurf;
    int32_t highWaterBytes;
    renderCommand_t* commandHead;
    renderCommand_t* commandTail;
    // The window size the frame is drawn at, fixed when it is handed to the back end: the
    // front end may change the size in the window's record while the back end draws.
    int32_t renderWidth;
    int32_t renderHeight;
};

extern frameData_t* frameDataSets[2];
extern frameData_t* currentFrameData;
extern int frameDataToggleCount;

void R_InitFrameData();
void R_ShutdownFrameData();
void R_ToggleFrameData();
void R_ToggleFrameDataUnlessSet();
// The block roll-over, oversized requests and bad sizes.
void* R_FrameAllocSlow(int bytes);
// Always strictly more than asked, in 16-byte steps; the common case stays inline.
inline void* R_FrameAlloc(int bytes) {
    frameBlock_t* block = currentFrameData->currentBlock;
    const int size = (bytes + 16) & ~15;
    if (bytes >= 0 && block->size - block->used >= size) {
        unsigned char* result = block->Data() + block->used;
        block->used += size;
        return result;
    }
    return R_FrameAllocSlow(bytes);
}
void* R_FrameAllocCleared(int bytes);
// Bytes used in the current set this frame; raises its peak.
int R_FrameDataUsedBytes();
// Starts the current set's command list with one empty command.
void R_ResetRenderCommands();

#endif
