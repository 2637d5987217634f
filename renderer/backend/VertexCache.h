// The vertex cache: vertex and index data where OpenGL can draw from it, in buffer objects or
// in system memory. Static blocks belong to a caller across frames; temporary blocks are carved
// out of a 2 MiB buffer per list index and live for the frame being built.
#ifndef VX_RENDERER_BACKEND_VERTEXCACHE_H
#define VX_RENDERER_BACKEND_VERTEXCACHE_H

#include <cstdint>

enum vertBlockTag_t { VC_FREE = 0, VC_STATIC = 1, VC_FIXED = 2, VC_TEMP = 3 };

struct vertCache_t {
    uint32_t bufferName;  // 0: no buffer object
    uint32_t target;
    uint32_t usage;
    unsigned char* systemCopy;
    bool isIndexBuffer;
    int32_t offset;
    int32_t size;
    int32_t tag;
    vertCache_t** owner;  // the caller's handle, nulled by a release
    vertCache_t* next;
    vertCache_t* prev;
    int32_t lastUsedFrame;
    bool uploadPending;
    vertCache_t* allocatorLink;  // the header allocator's own chain
    uint32_t fill;               // of a static block: new with every fill, so the same data keeps it
};

// Headers are made 1024 at a time and only given back at Shutdown.
struct vertCacheHeaderAllocator_t {
    struct chunk_t;
    chunk_t* chunks = nullptr;
    vertCache_t* freeChain = nullptr;
    int32_t made = 0;
    int32_t inUse = 0;
};

class vxVertexCache {
public:
    static const int HEADER_CHUNK = 1024;
    static const int FRAME_BUFFER_BYTES = 2097152;

    void Init();
    void Shutdown();
    // Releases every static block, nulling the owners' handles so that they rebuild.
    void PurgeAll();

    // A null data leaves the block's contents unset, for a block its user fills before drawing.
    void Alloc(const void* data, int size, vertCache_t** handle, int isIndex = 0);
    vertCache_t* AllocFrameTemp(const void* data, int size);
    // Where the block's data is: an offset into the bound buffer object, or a pointer.
    void* Position(vertCache_t* block);
    void Touch(vertCache_t* block);
    void Free(vertCache_t* block);
    void EndFrame();

    void BeginBackEndFrame(int index);
    void EndBackEndFrame(int index);
    int NextListIndex() const { return (listIndex + 1) % 2; }
    bool IsFast() const { return !inSystemMemory; }
    void List() const;

    // Read by tests and the statistics.
    int StaticBlockCount() const { return staticBlockCount; }
    int StaticBytes() const { return staticBytes; }
    int TempBytesThisFrame(int index) const { return tempBytesThisFrame[index]; }
    bool TempOverflow() const { return tempOverflow; }
    int ListIndex() const { return listIndex; }
    int HeadersMade() const { return headerAllocator.made; }
    int FrameBufferBytes() const { return frameBufferBytes; }
    const vertCache_t* FrameTempBuffer(int index) const { return frameTempBuffers[index]; }

private:
    void ReleaseBlock(vertCache_t* block);
    vertCache_t* NewHeader();
    void FreeHeaderMemory();
    void RefillFreeList(vertCache_t* head, bool withBuffers);
    vertCache_t* CreateFrameBuffer();
    static void InitList(vertCache_t* head);
    static void Unlink(vertCache_t* block);
    static void LinkAtHead(vertCache_t* block, vertCache_t* head);
    static int CountList(const vertCache_t* head);

    uint32_t staticFills = 0;
    int32_t staticBlockCount = 0;
    int32_t staticBytes = 0;
    int32_t staticBytesThisFrame = 0;
    int32_t staticBlocksThisFrame = 0;
    int32_t tempBytesThisFrame[2] = {0, 0};
    int32_t tempBlocksThisFrame = 0;
    int32_t currentFrame = 0;
    int32_t listIndex = 0;
    vertCache_t* frameTempBuffers[2] = {nullptr, nullptr};
    bool inSystemMemory = false;
    bool fillingFrameBuffer = false;
    bool tempOverflow = false;
    bool initialized = false;
    vertCacheHeaderAllocator_t headerAllocator;
    vertCache_t freeStaticHeaders[2];
    vertCache_t tempHeaders[2];
    vertCache_t deferredFree[2];
    vertCache_t staticHeaders[2];
    vertCache_t freeTempHeaders;
    int32_t frameBufferBytes = FRAME_BUFFER_BYTES;
};

extern vxVertexCache vertexCache;
// The list index the front end builds with; follows listIndex only while multi-threaded.
extern int frontEndListIndex;
// The buffer bound to each target by the cache, 0 for none.
extern uint32_t boundVertexBuffer;
extern uint32_t boundIndexBuffer;

void BindIndex(uint32_t target, uint32_t name);
void UnbindIndex(uint32_t target);

#endif
