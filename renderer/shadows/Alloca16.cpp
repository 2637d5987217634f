// The stack-or-heap rule of large temporaries and their console messages.
#include "renderer/shadows/Alloca16.h"

#include <cstdlib>

#include "framework/CVarSystem.h"
#include "framework/Common.h"

// Decides whether a temporary buffer may come from the caller's stack, and takes and frees the
// heap blocks used otherwise. Each take first releases the holder's earlier block, so a holder has
// at most one. It keeps the pointer calloc gave, not the raised one, since free accepts nothing
// else.
vxCVar AOS4_maxAllocStackMemory("AOS4_maxAllocStackMemory", "262144", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                                "Control allocate temporary memory when load model data on AmigaOS4");

// 0 sends every buffer to the heap, a negative limit every one to the stack; at 262144, a request
// of 262144 bytes already goes to the heap.
bool vxTempBuffer::OnStack(int bytes) {
    const int limit = AOS4_maxAllocStackMemory.GetInteger();
    if (limit == 0) {
        return false;
    }
    return limit < 0 || bytes < limit;
}

static void* CheckedCalloc(int bytes) {
    // calloc may return null for size 0, which would look like failure.
    void* block = calloc(1, static_cast<size_t>(bytes > 0 ? bytes : 1));
    if (!block) {
        common->FatalError("malloc failure for %i", bytes);
    }
    return block;
}

void* vxTempBuffer::TakeHeap16(int bytes) {
    Release();
    if (bytes < 0) {
        bytes = 0;
    }
    heapBlock = CheckedCalloc(bytes + 15);
    void* aligned = Align16(heapBlock);
    common->Printf("[AmigaOS4]: %p alloca16 on heap memory %p(%d bytes) <- %p(%d bytes)\n", static_cast<void*>(this),
                   aligned, bytes, heapBlock, bytes + 15);
    return aligned;
}

void* vxTempBuffer::TakeHeap(int bytes) {
    Release();
    if (bytes < 0) {
        bytes = 0;
    }
    heapBlock = CheckedCalloc(bytes);
    common->Printf("[AmigaOS4]: %p alloca on heap memory %p(%d bytes)\n", static_cast<void*>(this), heapBlock, bytes);
    return heapBlock;
}

void vxTempBuffer::Release() {
    if (!heapBlock) {
        return;
    }
    common->Printf("[AmigaOS4]: %p free alloca16 heap memory %p\n", static_cast<void*>(this), heapBlock);
    free(heapBlock);
    heapBlock = nullptr;
}
