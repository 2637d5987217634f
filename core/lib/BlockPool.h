// vxBlockPool: fixed-size elements handed out from blocks of N, so that many small records of
// one kind cost one heap allocation per N. Released elements are kept on a free list; the
// blocks go back to the heap only at Shutdown. No locking: each owner serialises its calls.
#ifndef VX_CORE_LIB_BLOCKPOOL_H
#define VX_CORE_LIB_BLOCKPOOL_H

#include <cassert>

template <class type, int blockSize>
class vxBlockPool {
public:
    vxBlockPool() : blocks(nullptr), free(nullptr), total(0), active(0) {}
    ~vxBlockPool() { Shutdown(); }

    // The element is handed out as it was left: the caller sets its fields.
    type* Alloc();
    void Free(type* t);
    void Shutdown();

    int GetTotalCount() const { return total; }
    int GetAllocCount() const { return active; }
    int GetFreeCount() const { return total - active; }

private:
    // t comes first so that an element and its t share an address.
    struct element_t {
        type t;
        element_t* next;
    };
    struct block_t {
        element_t elements[blockSize];
        block_t* next;
    };

    block_t* blocks;
    element_t* free;
    int total;
    int active;

    vxBlockPool(const vxBlockPool&) = delete;
    vxBlockPool& operator=(const vxBlockPool&) = delete;
};

template <class type, int blockSize>
type* vxBlockPool<type, blockSize>::Alloc() {
    if (!free) {
        block_t* block = new block_t;
        block->next = blocks;
        blocks = block;
        for (int i = 0; i < blockSize; i++) {
            block->elements[i].next = free;
            free = &block->elements[i];
        }
        total += blockSize;
    }
    element_t* element = free;
    free = free->next;
    element->next = nullptr;
    active++;
    return &element->t;
}

template <class type, int blockSize>
void vxBlockPool<type, blockSize>::Free(type* t) {
    if (!t) {
        return;
    }
    element_t* element = reinterpret_cast<element_t*>(t);
    element->next = free;
    free = element;
    assert(active > 0);
    active--;
}

template <class type, int blockSize>
void vxBlockPool<type, blockSize>::Shutdown() {
    while (blocks) {
        block_t* block = blocks;
        blocks = blocks->next;
        delete block;
    }
    free = nullptr;
    total = 0;
    active = 0;
}

#endif
