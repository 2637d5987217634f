// The vertex cache: block headers on sentinel lists, static blocks reused by exact size, the
// frame temporary buffers and the multi-threaded upload on the render thread.
#include "renderer/backend/VertexCache.h"

#include <cstddef>

#include "core/lib/Heap.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "renderer/GLConfig.h"
#include "renderer/RenderBackend.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const uint32_t GL_ARRAY_BUFFER_TARGET = 0x8892;    // GL_ARRAY_BUFFER_ARB
const uint32_t GL_ELEMENT_BUFFER_TARGET = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER_ARB
const uint32_t GL_STREAM_DRAW_USAGE = 0x88E0;      // GL_STREAM_DRAW_ARB
const uint32_t GL_STATIC_DRAW_USAGE = 0x88E4;      // GL_STATIC_DRAW_ARB

// The buffer-object entry points, fetched once a context exists.
struct bufferFunctions_t {
    void(APIENTRY* bind)(GLenum, GLuint);
    void(APIENTRY* gen)(GLsizei, GLuint*);
    void(APIENTRY* del)(GLsizei, const GLuint*);
    void(APIENTRY* data)(GLenum, ptrdiff_t, const void*, GLenum);
    void(APIENTRY* subData)(GLenum, ptrdiff_t, ptrdiff_t, const void*);
};
// Starts zeroed, which lets EndFrame test vbo.bind to learn whether the entry points were ever
// fetched.
bufferFunctions_t vbo = {};

bool LoadBufferFunctions() {
    vbo.bind = reinterpret_cast<decltype(vbo.bind)>(GLimp_ExtensionPointer("glBindBufferARB"));
    vbo.gen = reinterpret_cast<decltype(vbo.gen)>(GLimp_ExtensionPointer("glGenBuffersARB"));
    vbo.del = reinterpret_cast<decltype(vbo.del)>(GLimp_ExtensionPointer("glDeleteBuffersARB"));
    vbo.data = reinterpret_cast<decltype(vbo.data)>(GLimp_ExtensionPointer("glBufferDataARB"));
    vbo.subData = reinterpret_cast<decltype(vbo.subData)>(GLimp_ExtensionPointer("glBufferSubDataARB"));
    // One missing entry point fails the whole set, and Init then falls back to system memory.
    return vbo.bind && vbo.gen && vbo.del && vbo.data && vbo.subData;
}

uint32_t GenBuffer() {
    GLuint name = 0;
    vbo.gen(1, &name);
    return name;
}

void ListVertexCache_f(const vxCmdArgs&) { vertexCache.List(); }

}  // namespace

vxCVar r_showVertexCache("r_showVertexCache", "0", CVF_INTEGER | CVF_RENDERER, "show vertex cache");
vxCVar r_vertexBufferMegs("r_vertexBufferMegs", "32", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                          "Add Megs to Vertex Buffer, default is 32");
vxCVar r_reuseVertexCacheSooner("r_reuseVertexCacheSooner", "1", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE,
                                "reuse vertex buffers as soon as possible after freeing", ArgCompletion_IntRange<0, 1>);
vxCVar r_clearVertexBuffer("r_clearVertexBuffer", "2", CVF_INTEGER | CVF_RENDERER,
                           "Clear vertex buffer on every frame. (0 - not clear, 1 - force clear, 2 - force clear "
                           "including shutdown)");

vxVertexCache vertexCache;
// Selects which of the two sets of temporary and deferred lists the front end fills. It alternates
// with the frame in multi-threaded mode and stays 0 otherwise.
int frontEndListIndex = 0;
// These two mirror GL's own bindings. A bind that bypasses BindIndex and UnbindIndex must correct
// them, or a later bind could be skipped while the wrong buffer is current.
uint32_t boundVertexBuffer = 0;
uint32_t boundIndexBuffer = 0;

void BindIndex(uint32_t target, uint32_t name) {
    uint32_t* record = nullptr;
    if (target == GL_ARRAY_BUFFER_TARGET) {
        record = &boundVertexBuffer;
    } else if (target == GL_ELEMENT_BUFFER_TARGET) {
        record = &boundIndexBuffer;
    } else {
        common->FatalError("BindIndex : unknown buffer target : %i\n", static_cast<int>(target));
    }
    // The GL call is skipped when the name is already bound, which is common when surfaces share a
    // frame buffer.
    if (*record != name) {
        vbo.bind(target, name);
        *record = name;
    }
}

void UnbindIndex(uint32_t target) {
    uint32_t* record = nullptr;
    if (target == GL_ARRAY_BUFFER_TARGET) {
        record = &boundVertexBuffer;
    } else if (target == GL_ELEMENT_BUFFER_TARGET) {
        record = &boundIndexBuffer;
    } else {
        common->FatalError("UnbindIndex : unknown buffer target : %i\n", static_cast<int>(target));
    }
    if (*record != 0) {
        vbo.bind(target, 0);
        *record = 0;
    }
}

// Headers are carved from chunks that stay in place until shutdown, because list links and
// callers' handles point straight at them.
struct vertCacheHeaderAllocator_t::chunk_t {
    chunk_t* prev;
    vertCache_t headers[vxVertexCache::HEADER_CHUNK];
};

// The lists are circular with the head as sentinel, so an empty list points at itself and linking
// needs no null checks.
void vxVertexCache::InitList(vertCache_t* head) {
    head->next = head;
    head->prev = head;
}

void vxVertexCache::Unlink(vertCache_t* block) {
    block->next->prev = block->prev;
    block->prev->next = block->next;
    // Pointing the block at itself makes a second Unlink harmless.
    block->next = block->prev = block;
}

void vxVertexCache::LinkAtHead(vertCache_t* block, vertCache_t* head) {
    block->next = head->next;
    block->prev = head;
    head->next->prev = block;
    head->next = block;
}

int vxVertexCache::CountList(const vertCache_t* head) {
    int count = 0;
    for (const vertCache_t* b = head->next; b != head; b = b->next) {
        count++;
    }
    return count;
}

// Takes a header from the chain, adding a chunk when the chain is empty. The header comes back
// cleared and linked to itself, ready for LinkAtHead.
vertCache_t* vxVertexCache::NewHeader() {
    vertCacheHeaderAllocator_t& a = headerAllocator;
    if (!a.freeChain) {
        auto* chunk = static_cast<vertCacheHeaderAllocator_t::chunk_t*>(
            Mem_Alloc(static_cast<int>(sizeof(vertCacheHeaderAllocator_t::chunk_t))));
        chunk->prev = a.chunks;
        a.chunks = chunk;
        // Pushing from the last header to the first makes them come out in memory order.
        for (int i = HEADER_CHUNK - 1; i >= 0; i--) {
            chunk->headers[i].allocatorLink = a.freeChain;
            a.freeChain = &chunk->headers[i];
        }
        a.made += HEADER_CHUNK;
    }
    vertCache_t* header = a.freeChain;
    // The link must be read before the header is reset below, since the reset wipes it.
    a.freeChain = header->allocatorLink;
    a.inUse++;
    *header = vertCache_t{};
    header->next = header->prev = header;
    return header;
}

void vxVertexCache::FreeHeaderMemory() {
    vertCacheHeaderAllocator_t& a = headerAllocator;
    while (a.chunks) {
        // The link lives inside the chunk, so it is read before the chunk is freed. The sentinels
        // still point at freed headers afterwards, and Init has to reset them before the lists are
        // used again.
        vertCacheHeaderAllocator_t::chunk_t* prev = a.chunks->prev;
        Mem_Free(a.chunks);
        a.chunks = prev;
    }
    a = vertCacheHeaderAllocator_t{};
}

void vxVertexCache::RefillFreeList(vertCache_t* head, bool withBuffers) {
    for (int i = 0; i < HEADER_CHUNK; i++) {
        vertCache_t* header = NewHeader();
        // In multi-threaded mode the name is made later by Position, on the thread that draws.
        // Temporary headers ask for no buffers because they borrow the name of the frame buffer.
        if (withBuffers && !multithreadActive && !inSystemMemory) {
            header->bufferName = GenBuffer();
        }
        LinkAtHead(header, head);
    }
}

// Ends a block's life: clears the owner's handle, drops the storage as the mode allows and puts
// the header on the free list for its kind. It acts at once, so callers make sure that nothing
// still draws from the block.
void vxVertexCache::ReleaseBlock(vertCache_t* block) {
    if (!block) {
        common->Error("vxVertexCache Free: NULL pointer");
    }
    // The owner's handle is cleared so that it finds null and can allocate again instead of using
    // a recycled header.
    if (block->owner) {
        *block->owner = nullptr;
        block->owner = nullptr;
    }
    if (block->tag != VC_TEMP) {
        staticBlockCount--;
        staticBytes -= block->size;
        if (block->bufferName) {
            // With the cvar at 0 the buffer keeps its storage, ready for an Alloc of the same
            // size. Otherwise the storage is emptied, and 2 also deletes the name, which Alloc
            // replaces when it finds 0. In multi-threaded mode EndBackEndFrame does this work
            // instead.
            if (r_clearVertexBuffer.GetInteger() != 0 && !multithreadActive) {
                BindIndex(block->target, block->bufferName);
                vbo.data(block->target, 0, nullptr, GL_STREAM_DRAW_USAGE);
                BindIndex(block->target, 0);
                if (r_clearVertexBuffer.GetInteger() == 2) {
                    vbo.del(1, &block->bufferName);
                    block->bufferName = 0;
                }
            }
        } else if (block->systemCopy) {
            Mem_Free(block->systemCopy);
            block->systemCopy = nullptr;
        }
    }
    block->tag = VC_FREE;
    if (multithreadActive) {
        if (block->systemCopy) {
            Mem_Free(block->systemCopy);
            block->systemCopy = nullptr;
        }
        block->uploadPending = true;
    }
    Unlink(block);
    LinkAtHead(block, &freeStaticHeaders[block->isIndexBuffer ? 1 : 0]);
}

// The multi-threaded frame buffer has two halves: system memory that the front end writes, and a
// buffer object that BeginBackEndFrame fills from it. The header joins no list, which is why
// Shutdown frees its memory separately.
vertCache_t* vxVertexCache::CreateFrameBuffer() {
    vertCache_t* block = NewHeader();
    block->tag = VC_FIXED;
    block->size = frameBufferBytes;
    block->target = GL_ARRAY_BUFFER_TARGET;
    block->usage = GL_STREAM_DRAW_USAGE;
    block->systemCopy = static_cast<unsigned char*>(Mem_Alloc(frameBufferBytes));
    block->bufferName = GenBuffer();
    BindIndex(GL_ARRAY_BUFFER_TARGET, block->bufferName);
    vbo.data(GL_ARRAY_BUFFER_TARGET, frameBufferBytes, nullptr, GL_STREAM_DRAW_USAGE);
    BindIndex(GL_ARRAY_BUFFER_TARGET, 0);
    return block;
}

void vxVertexCache::Init() {
    // A video restart comes through here again; what the old context held is gone with it.
    if (initialized) {
        Shutdown();
    }
    // Removed first so that a second Init does not register the command twice.
    cmdSystem->RemoveCommand("listVertexCache");
    cmdSystem->AddCommand("listVertexCache", ListVertexCache_f, CMDF_RENDERER, "lists vertex cache");
    // Values of 7 or less are raised to 8.
    if (r_vertexBufferMegs.GetInteger() <= 7) {
        r_vertexBufferMegs.SetInteger(8);
    }
    const bool haveFunctions = LoadBufferFunctions();
    inSystemMemory = false;
    if (r_useVertexBuffers.GetInteger() != 0 && glConfig.ARBVertexBufferObjectAvailable && haveFunctions) {
        common->Printf("using ARB_vertex_buffer_object memory (FAST)\n");
    } else {
        inSystemMemory = true;
        // Without buffer objects, index data cannot live in one either, so drawing goes back to
        // the indexes in system memory.
        r_useIndexBuffers.SetBool(false);
        common->Printf("WARNING: vertex array range in virtual memory (SLOW)\n");
    }
    // The multi-threaded paths make buffer objects unconditionally; without the entry points
    // they cannot run, so that mode needs them (the render system checks before starting it).
    for (int i = 0; i < 2; i++) {
        InitList(&freeStaticHeaders[i]);
        InitList(&tempHeaders[i]);
        InitList(&deferredFree[i]);
        InitList(&staticHeaders[i]);
        tempBytesThisFrame[i] = 0;
    }
    InitList(&freeTempHeaders);
    staticBytes = 0;
    staticBlockCount = 0;
    fillingFrameBuffer = false;
    frameBufferBytes = FRAME_BUFFER_BYTES;
    boundVertexBuffer = boundIndexBuffer = 0;
    frontEndListIndex = 0;

    for (int i = 0; i < 2; i++) {
        if (multithreadActive && haveFunctions) {
            frameTempBuffers[i] = CreateFrameBuffer();
            continue;
        }
        // Each frame writes what it draws before drawing it, so the buffer starts with no
        // contents: the driver then commits its pages only as frames fill them.
        fillingFrameBuffer = true;
        Alloc(nullptr, frameBufferBytes, &frameTempBuffers[i], 0);
        fillingFrameBuffer = false;
        // Alloc filed this as an ordinary static block. Retagging it, clearing its owner and
        // taking it off the static list keeps PurgeAll and Shutdown from releasing it as one. It
        // still counts in the static totals.
        frameTempBuffers[i]->tag = VC_FIXED;
        frameTempBuffers[i]->owner = nullptr;
        Unlink(frameTempBuffers[i]);
    }
    // Must be set before EndFrame, which returns at once on an uninitialized cache and would leave
    // currentFrame and listIndex unset.
    initialized = true;
    EndFrame();
}

void vxVertexCache::Shutdown() {
    if (!initialized) {
        return;
    }
    if (r_clearVertexBuffer.GetInteger() == 2) {
        for (int i = 0; i < 2; i++) {
            // ReleaseBlock moves the first block to a free list, so the loop ends when the
            // sentinel points at itself.
            while (staticHeaders[i].next != &staticHeaders[i]) {
                ReleaseBlock(staticHeaders[i].next);
            }
        }
    }
    // Memory the headers still hold goes with them; buffer objects go with the context.
    for (int i = 0; i < 2; i++) {
        vertCache_t* lists[] = {&freeStaticHeaders[i], &tempHeaders[i], &deferredFree[i], &staticHeaders[i]};
        for (vertCache_t* head : lists) {
            for (vertCache_t* b = head->next; b != head; b = b->next) {
                // Temporary blocks share the frame buffer's memory, so freeing theirs would free
                // the same memory several times.
                if (b->tag != VC_TEMP && b->systemCopy) {
                    Mem_Free(b->systemCopy);
                }
            }
        }
        if (frameTempBuffers[i] && frameTempBuffers[i]->systemCopy) {
            Mem_Free(frameTempBuffers[i]->systemCopy);
        }
        frameTempBuffers[i] = nullptr;
    }
    FreeHeaderMemory();
    initialized = false;
}

void vxVertexCache::PurgeAll() {
    if (!initialized) {
        return;
    }
    // The render thread may still draw from these blocks.
    if (multithreadActive) {
        R_WaitForBackEnd();
    }
    // Releasing clears each owner's handle, so the data is rebuilt when it is next needed. Blocks
    // already in deferredFree are left for EndFrame.
    for (int i = 0; i < 2; i++) {
        while (staticHeaders[i].next != &staticHeaders[i]) {
            ReleaseBlock(staticHeaders[i].next);
        }
    }
}

// Fills a static block and stores it in *handle. The address of the handle is kept as owner and
// written through on release, so it must stay valid until the block is released or passed to Free.
// Null data reserves the size without filling it.
void vxVertexCache::Alloc(const void* data, int size, vertCache_t** handle, int isIndex) {
    if (size <= 0) {
        common->Error("vxVertexCache::Alloc: size = %i\n", size);
    }
    *handle = nullptr;
    const int list = isIndex ? 1 : 0;
    // Relies on the index target being the vertex target plus one: 0x8892 for list 0, 0x8893 for
    // list 1.
    const uint32_t target = GL_ARRAY_BUFFER_TARGET + static_cast<uint32_t>(list);
    const uint32_t usage = fillingFrameBuffer ? GL_STREAM_DRAW_USAGE : GL_STATIC_DRAW_USAGE;
    vertCache_t* freeHead = &freeStaticHeaders[list];
    if (freeHead->next == freeHead) {
        RefillFreeList(freeHead, true);
    }
    // The first free block serves when none matches. An exact match of target, usage and size is
    // preferred because its storage can be refilled at the same size.
    vertCache_t* block = freeHead->next;
    for (vertCache_t* b = freeHead->next; b != freeHead; b = b->next) {
        if (b->target == target && b->usage == usage && b->size == size) {
            block = b;
            break;
        }
    }
    block->target = target;
    block->usage = usage;
    if (multithreadActive) {
        if (block->systemCopy) {
            Mem_Free(block->systemCopy);
        }
        // The data is copied because the caller's memory may change before the render thread
        // uploads it in Position.
        block->systemCopy = static_cast<unsigned char*>(Mem_Alloc(size));
        if (data) {
            simdProcessor->Memcpy(block->systemCopy, data, size);
        }
        block->uploadPending = true;
    } else if (!inSystemMemory) {
        if (!block->bufferName) {
            block->bufferName = GenBuffer();
        }
        BindIndex(target, block->bufferName);
        // Specifying empty storage first lets the driver detach the old contents, so it need not
        // wait for draws that still read them.
        vbo.data(target, size, nullptr, usage);
        if (data) {
            vbo.data(target, size, data, usage);
        }
    } else {
        if (!block->systemCopy) {
            block->systemCopy = static_cast<unsigned char*>(Mem_Alloc(size));
        }
        if (data) {
            simdProcessor->Memcpy(block->systemCopy, data, size);
        }
    }
    Unlink(block);
    LinkAtHead(block, &staticHeaders[list]);
    block->size = size;
    block->offset = 0;
    block->tag = VC_STATIC;
    // Headers are recycled, so an equal pointer does not prove equal contents; this count differs
    // from one fill to the next.
    block->fill = ++staticFills;
    block->isIndexBuffer = isIndex != 0;
    // Dated two frames back so that a new block does not count as used this frame until Touch:
    // filled in frame 100, it reads 98.
    block->lastUsedFrame = currentFrame - 2;
    block->owner = handle;
    *handle = block;
    staticBytesThisFrame += size;
    staticBlocksThisFrame++;
    staticBlockCount++;
    staticBytes += size;
}

// Hands out consecutive ranges of the frame buffer. With 1000 bytes used, a request for 600 gets
// offset 1000 and leaves 1600 used. No padding is added, so alignment follows from the sizes
// requested. The range lasts for the frame and must not be passed to Free or Touch.
vertCache_t* vxVertexCache::AllocFrameTemp(const void* data, int size) {
    if (size <= 0) {
        common->Error("vxVertexCache::AllocFrameTemp: size = %i\n", size);
    }
    const int index = frontEndListIndex;
    if (tempBytesThisFrame[index] + size > frameBufferBytes) {
        tempOverflow = true;
        vertCache_t* block = nullptr;
        Alloc(data, size, &block, 0);
        // Overflow becomes a static block that is queued for release straight away but stays
        // drawable until its deferred list is emptied. Free also clears the owner, which points at
        // the local variable and would dangle after the return.
        Free(block);
        return block;
    }
    if (freeTempHeaders.next == &freeTempHeaders) {
        RefillFreeList(&freeTempHeaders, false);
    }
    vertCache_t* block = freeTempHeaders.next;
    Unlink(block);
    LinkAtHead(block, &tempHeaders[index]);
    block->size = size;
    block->isIndexBuffer = false;
    // BeginBackEndFrame uploads the whole frame buffer, so Position must not upload this range by
    // itself; that would replace the shared storage.
    block->uploadPending = false;
    block->tag = VC_TEMP;
    block->offset = tempBytesThisFrame[index];
    block->owner = nullptr;
    block->lastUsedFrame = 0;
    // The buffer follows listIndex while headers and byte counts follow frontEndListIndex. In
    // single-threaded mode the second stays 0, yet the two buffers still alternate from frame to
    // frame.
    block->systemCopy = frameTempBuffers[listIndex]->systemCopy;
    block->bufferName = frameTempBuffers[listIndex]->bufferName;
    block->target = GL_ARRAY_BUFFER_TARGET;
    tempBytesThisFrame[index] += size;
    tempBlocksThisFrame++;
    if (multithreadActive || !block->bufferName) {
        simdProcessor->Memcpy(block->systemCopy + block->offset, data, size);
    } else {
        BindIndex(GL_ARRAY_BUFFER_TARGET, block->bufferName);
        vbo.subData(GL_ARRAY_BUFFER_TARGET, block->offset, size, data);
        BindIndex(GL_ARRAY_BUFFER_TARGET, 0);
    }
    return block;
}

// Returns what a GL pointer call expects: a real address for system memory, or an offset into the
// buffer that this call leaves bound. The result is therefore valid only until another buffer is
// bound to the same target.
void* vxVertexCache::Position(vertCache_t* block) {
    if (!block || block->tag == VC_FREE) {
        common->FatalError("vxVertexCache::Position: bad vertCache_t");
    }
    // Generating a name needs the GL context, so in multi-threaded mode this must run on the
    // render thread.
    if (multithreadActive && !block->bufferName) {
        block->bufferName = GenBuffer();
    }
    if (!block->bufferName) {
        return block->systemCopy + block->offset;
    }
    if (r_showVertexCache.GetInteger() == 2) {
        if (block->tag == VC_TEMP) {
            common->Printf("GL_ARRAY_BUFFER_ARB = %i + %zd (%i bytes)\n", static_cast<int>(block->bufferName),
                           static_cast<ptrdiff_t>(block->offset), block->size);
        } else {
            common->Printf("GL_ARRAY_BUFFER_ARB = %i (%i bytes)\n", static_cast<int>(block->bufferName), block->size);
        }
    }
    const uint32_t target = block->isIndexBuffer ? GL_ELEMENT_BUFFER_TARGET : GL_ARRAY_BUFFER_TARGET;
    BindIndex(target, block->bufferName);
    // Uploads once per fill; later calls in the same or following frames just bind.
    if (multithreadActive && block->uploadPending) {
        vbo.data(target, block->size, block->systemCopy, GL_STATIC_DRAW_USAGE);
        block->uploadPending = false;
    }
    return reinterpret_cast<void*>(static_cast<intptr_t>(block->offset));
}

void vxVertexCache::Touch(vertCache_t* block) {
    if (!block) {
        common->Error("vxVertexCache Touch: NULL pointer");
    }
    if (block->tag == VC_FREE) {
        common->FatalError("vxVertexCache Touch: freed pointer");
    }
    if (block->tag == VC_TEMP) {
        common->FatalError("vxVertexCache Touch: temporary pointer");
    }
    // Stamps the block as used this frame and moves it to the front, so the static lists run from
    // most to least recently touched or allocated.
    block->lastUsedFrame = currentFrame;
    Unlink(block);
    LinkAtHead(block, &staticHeaders[block->isIndexBuffer ? 1 : 0]);
}

// Only queues the block, since draws already issued for this frame may still read it; EndFrame
// releases it later. The owner is forgotten now because the handle may vanish before then. Null is
// accepted.
void vxVertexCache::Free(vertCache_t* block) {
    if (!block) {
        return;
    }
    if (block->tag == VC_FREE) {
        common->FatalError("vxVertexCache Free: freed pointer");
    }
    if (block->tag == VC_TEMP) {
        common->FatalError("vxVertexCache Free: temporary pointer");
    }
    block->owner = nullptr;
    Unlink(block);
    LinkAtHead(block, &deferredFree[frontEndListIndex]);
}

void vxVertexCache::EndFrame() {
    // Frames can run without a GL context (no video); there is no cache then.
    if (!initialized) {
        return;
    }
    if (r_showVertexCache.GetInteger() != 0) {
        int usedBlocks = 0;
        int usedBytes = 0;
        for (const vertCache_t* b = staticHeaders[0].next; b != &staticHeaders[0]; b = b->next) {
            if (b->lastUsedFrame == currentFrame) {
                usedBlocks++;
                usedBytes += b->size;
            }
        }
        common->Printf("vertex dynamic:%i=%ik%s, static alloc:%i=%ik used:%i=%ik total:%i=%ik\n", tempBlocksThisFrame,
                       tempBytesThisFrame[frontEndListIndex] / 1024, tempOverflow ? "(OVERFLOW)" : "",
                       staticBlocksThisFrame, staticBytesThisFrame / 1024, usedBlocks, usedBytes / 1024,
                       staticBlockCount, staticBytes / 1024);
    }
    // These binds go straight to GL, whatever the records say, and then reset the records to
    // match.
    if (!multithreadActive && vbo.bind) {
        vbo.bind(GL_ARRAY_BUFFER_TARGET, 0);
        vbo.bind(GL_ELEMENT_BUFFER_TARGET, 0);
        boundVertexBuffer = boundIndexBuffer = 0;
    }
    currentFrame = tr.frameCount;
    // Frame 100 uses set 0 and frame 101 set 1. In multi-threaded mode the set cleared below was
    // last filled two frames ago, while the one just filled stays intact for the render thread.
    listIndex = currentFrame % 2;
    if (multithreadActive) {
        frontEndListIndex = listIndex;
    }
    staticBytesThisFrame = 0;
    staticBlocksThisFrame = 0;
    tempBytesThisFrame[frontEndListIndex] = 0;
    tempBlocksThisFrame = 0;
    tempOverflow = false;
    vertCache_t* deferred = &deferredFree[frontEndListIndex];
    // ReleaseBlock unlinks the block it is given, so the first entry changes with each pass.
    while (deferred->next != deferred) {
        ReleaseBlock(deferred->next);
    }
    vertCache_t* temp = &tempHeaders[frontEndListIndex];
    if (temp->next != temp) {
        vertCache_t* first = temp->next;
        vertCache_t* last = temp->prev;
        // Splices the whole chain onto the front of the free list in a few steps, whatever its
        // length. The headers keep their VC_TEMP tag and their borrowed pointers until
        // AllocFrameTemp overwrites them.
        last->next = freeTempHeaders.next;
        freeTempHeaders.next->prev = last;
        first->prev = &freeTempHeaders;
        freeTempHeaders.next = first;
        InitList(temp);
    }
}

// Must run before the frame's draws, because temporary blocks have no upload of their own. Just
// the bytes used so far are sent, so the front end must have finished filling this set.
void vxVertexCache::BeginBackEndFrame(int index) {
    if (!multithreadActive) {
        return;
    }
    vertCache_t* buffer = frameTempBuffers[index];
    BindIndex(GL_ARRAY_BUFFER_TARGET, buffer->bufferName);
    vbo.data(GL_ARRAY_BUFFER_TARGET, tempBytesThisFrame[index], buffer->systemCopy, GL_STREAM_DRAW_USAGE);
}

// The render thread's share of releasing: it empties the buffers of blocks freed during the frame,
// work that ReleaseBlock leaves out in multi-threaded mode. The headers stay queued for EndFrame
// to recycle.
void vxVertexCache::EndBackEndFrame(int index) {
    if (!multithreadActive || r_clearVertexBuffer.GetInteger() == 0) {
        return;
    }
    vertCache_t* head = &deferredFree[index];
    for (vertCache_t* b = head->next; b != head; b = b->next) {
        // A block that was never drawn has no buffer name yet, so there is nothing to empty.
        if (b->tag == VC_TEMP || !b->bufferName) {
            continue;
        }
        BindIndex(b->target, b->bufferName);
        vbo.data(b->target, 0, nullptr, GL_STREAM_DRAW_USAGE);
        BindIndex(b->target, 0);
        if (r_clearVertexBuffer.GetInteger() == 2) {
            vbo.del(1, &b->bufferName);
            // A zero name makes Position generate a fresh buffer when the header is used again.
            b->bufferName = 0;
        }
    }
}

void vxVertexCache::List() const {
    common->Printf("%i megs working set\n", r_vertexBufferMegs.GetInteger());
    common->Printf("%i dynamic temp buffers of %ik\n", 2, frameBufferBytes / 1024);
    // Blocks waiting in deferredFree and temporary headers in use appear in none of these counts.
    common->Printf("%5i active static headers\n", CountList(&staticHeaders[0]) + CountList(&staticHeaders[1]));
    common->Printf("%5i free static headers\n", CountList(&freeStaticHeaders[0]) + CountList(&freeStaticHeaders[1]));
    common->Printf("%5i free dynamic headers\n", CountList(&freeTempHeaders));
    if (!inSystemMemory) {
        common->Printf("Vertex cache is in ARB_vertex_buffer_object memory (FAST).\n");
    } else {
        common->Printf("Vertex cache is in virtual memory (SLOW)\n");
    }
    if (r_useIndexBuffers.GetInteger() != 0) {
        common->Printf("Index buffers are accelerated.\n");
    } else {
        common->Printf("Index buffers are not used.\n");
    }
}
