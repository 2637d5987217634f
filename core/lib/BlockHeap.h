// vxBlockHeap: a best-fit heap that carves large base blocks from the general heap into
// 16-byte granular blocks, for owners that want their memory kept apart (sample data, event
// arguments). Free blocks sit in a B-tree keyed by size, so the smallest fitting block is one
// descent away; freed neighbours merge at once; base blocks go back to the general heap only
// on FreeEmptyBaseBlocks or Shutdown. No locking: each owner serialises its calls.
//
// Every block starts with a 16-byte header. The target keeps two list pointers in it; to keep
// 16 bytes with 8-byte pointers we store the distance back to the previous block instead and
// find the next one from the size. Each base block is preceded by a hidden 16-byte link that
// chains the base blocks; it is not counted in the statistics.
#ifndef VX_CORE_LIB_BLOCKHEAP_H
#define VX_CORE_LIB_BLOCKHEAP_H

#include <cassert>
#include <cstdint>

#include "core/lib/BlockPool.h"
#include "core/lib/Heap.h"
#include "core/lib/Lib.h"

template <class type, int baseBlockSize, int minBlockSize>
class vxBlockHeap {
public:
    vxBlockHeap();
    ~vxBlockHeap() { Shutdown(); }

    // Makes the free tree's root; needed before the first Alloc and again after Shutdown.
    void Init();
    // Memory locking is a no-op on our hosts; the flag is kept for the owners that set it.
    void SetLockMemory(bool lock) { lockMemory = lock; }
    void SetAllowAllocs(bool allow) { allowAllocs = allow; }
    // Takes base blocks of exactly the base size until count of them exist.
    void SetFixedBlocks(int count);

    // Null for num <= 0, and when nothing fits while new base blocks are not allowed.
    type* Alloc(int num);
    // A block still free (freed twice) is a fatal error.
    void Free(type* ptr);
    // Returns every base block that is one free block to the general heap.
    void FreeEmptyBaseBlocks();
    // Frees everything, blocks in use included, and returns to the constructed state.
    void Shutdown();

    bool GetLockMemory() const { return lockMemory; }
    bool GetAllowAllocs() const { return allowAllocs; }
    int GetNumBaseBlocks() const { return numBaseBlocks; }
    int GetBaseBlockMemory() const { return baseBlockMemory; }
    int GetNumUsedBlocks() const { return numUsedBlocks; }
    int GetUsedBlockMemory() const { return usedBlockMemory; }
    int GetNumFreeBlocks() const { return numFreeBlocks; }
    int GetFreeBlockMemory() const { return freeBlockMemory; }
    int GetNumAllocs() const { return numAllocs; }
    int GetNumFrees() const { return numFrees; }

private:
    enum {
        HEADER_SIZE = 16,
        // Low bit of prevOffset: the block is the last of its base block.
        LAST_IN_BASE = 1,
        OFFSET_MASK = ~15,
        // Larger requests could not be rounded and given a header in an int.
        MAX_REQUEST = 0x7fffffff - 64
    };

    struct node_t;
    struct alignas(16) block_t {
        int size;             // usable bytes; negated for the first block of a base block
        uint32_t prevOffset;  // bytes back to the previous block's header, plus LAST_IN_BASE
        node_t* node;         // the leaf in the free tree; null while in use
    };
    struct alignas(16) baseLink_t {
        baseLink_t* next;
        int bytes;  // the base block's size, header of its first block included
    };
    struct node_t {
        int key;  // a leaf's block size; an inner node's largest key below it
        block_t* object;
        node_t* parent;
        node_t* next;
        node_t* prev;
        int numChildren;
        node_t* firstChild;
        node_t* lastChild;
    };
    static_assert(sizeof(block_t) == HEADER_SIZE, "block header must stay 16 bytes");
    static_assert(sizeof(baseLink_t) == 16, "base link must stay 16 bytes");
    static_assert(baseBlockSize % 16 == 0 && baseBlockSize > HEADER_SIZE, "base block size");
    static_assert(minBlockSize > 0, "minimum block size");

    baseLink_t* firstBase;
    baseLink_t* lastBase;
    node_t* root;
    vxBlockPool<node_t, 128> nodePool;
    bool allowAllocs;
    bool lockMemory;
    int numBaseBlocks, baseBlockMemory;
    int numUsedBlocks, usedBlockMemory;
    int numFreeBlocks, freeBlockMemory;
    int numAllocs, numFrees;

    void Reset();

    static int Size(const block_t* b) { return b->size < 0 ? -b->size : b->size; }
    static bool IsBaseStart(const block_t* b) { return b->size < 0; }
    static bool IsLast(const block_t* b) { return (b->prevOffset & LAST_IN_BASE) != 0; }
    static void SetSize(block_t* b, int size) { b->size = IsBaseStart(b) ? -size : size; }
    static block_t* Next(block_t* b);
    static block_t* Prev(block_t* b);
    static void LinkNext(block_t* b);
    static block_t* FirstBlock(baseLink_t* base) { return reinterpret_cast<block_t*>(base + 1); }

    block_t* NewBaseBlock(int bytes);
    block_t* FindFreeBlock(int bytes, node_t*& leaf);
    void ReleaseBlock(block_t* block, node_t* spare = nullptr);
    void Detach(block_t* block);
    bool RekeyLeaf(node_t* leaf, int key, block_t* object);
    void Absorb(block_t* block, block_t* following);
    void TakeFromTree(block_t* block);
    void FileInTree(block_t* block);

    node_t* NewNode();
    node_t* TreeFind(int key) const;
    node_t* TreeInsert(int key, block_t* object);
    void TreeRemove(node_t* leaf);
    void SplitNode(node_t* node);
    void MergeIntoSibling(node_t* node);
    void Unlink(node_t* node);

    vxBlockHeap(const vxBlockHeap&) = delete;
    vxBlockHeap& operator=(const vxBlockHeap&) = delete;
};

template <class type, int baseBlockSize, int minBlockSize>
vxBlockHeap<type, baseBlockSize, minBlockSize>::vxBlockHeap() {
    Reset();
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Reset() {
    firstBase = lastBase = nullptr;
    root = nullptr;
    allowAllocs = true;
    lockMemory = false;
    numBaseBlocks = baseBlockMemory = 0;
    numUsedBlocks = usedBlockMemory = 0;
    numFreeBlocks = freeBlockMemory = 0;
    numAllocs = numFrees = 0;
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Init() {
    if (!root) {
        root = NewNode();
    }
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::SetFixedBlocks(int count) {
    assert(root);
    while (numBaseBlocks < count) {
        ReleaseBlock(NewBaseBlock(baseBlockSize));
    }
}

template <class type, int baseBlockSize, int minBlockSize>
type* vxBlockHeap<type, baseBlockSize, minBlockSize>::Alloc(int num) {
    numAllocs++;
    if (num <= 0) {
        return nullptr;
    }
    const int64_t request = static_cast<int64_t>(num) * static_cast<int64_t>(sizeof(type));
    if (request > MAX_REQUEST) {
        return nullptr;
    }
    const int bytes = static_cast<int>((request + 15) & ~int64_t(15));
    node_t* leaf = nullptr;
    block_t* block = FindFreeBlock(bytes, leaf);
    if (!block) {
        return nullptr;
    }
    // Split only when the rest can hold a header and a block of the minimum size.
    if (Size(block) - bytes >= HEADER_SIZE + minBlockSize) {
        block_t* rest = reinterpret_cast<block_t*>(reinterpret_cast<char*>(block) + HEADER_SIZE + bytes);
        rest->size = Size(block) - bytes - HEADER_SIZE;
        rest->prevOffset = static_cast<uint32_t>(HEADER_SIZE + bytes) | (block->prevOffset & LAST_IN_BASE);
        rest->node = nullptr;
        block->prevOffset &= ~static_cast<uint32_t>(LAST_IN_BASE);
        SetSize(block, bytes);
        LinkNext(rest);
        ReleaseBlock(rest, leaf);
    } else if (leaf) {
        TreeRemove(leaf);
    }
    numUsedBlocks++;
    usedBlockMemory += Size(block);
    return reinterpret_cast<type*>(reinterpret_cast<char*>(block) + HEADER_SIZE);
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Free(type* ptr) {
    numFrees++;
    if (!ptr) {
        return;
    }
    block_t* block = reinterpret_cast<block_t*>(reinterpret_cast<char*>(ptr) - HEADER_SIZE);
    // Filed twice, a block would be merged over by its neighbours and the lists lost for good:
    // this ends here in every build, not only where asserts are compiled in.
    if (block->node) {
        vxLib::FatalError("vxBlockHeap: a block of %d bytes freed twice", Size(block));
    }
    numUsedBlocks--;
    usedBlockMemory -= Size(block);
    ReleaseBlock(block);
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::FreeEmptyBaseBlocks() {
    baseLink_t** link = &firstBase;
    baseLink_t* last = nullptr;
    while (*link) {
        baseLink_t* base = *link;
        block_t* first = FirstBlock(base);
        if (first->node && IsLast(first)) {
            TakeFromTree(first);
            *link = base->next;
            numBaseBlocks--;
            baseBlockMemory -= base->bytes;
            Mem_Free16(base);
        } else {
            last = base;
            link = &base->next;
        }
    }
    lastBase = last;
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Shutdown() {
    // Blocks still in use go with their base blocks; merging them first would end the same.
    while (firstBase) {
        baseLink_t* base = firstBase;
        firstBase = base->next;
        Mem_Free16(base);
    }
    nodePool.Shutdown();
    Reset();
}

template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::block_t* vxBlockHeap<type, baseBlockSize, minBlockSize>::Next(
    block_t* b) {
    if (IsLast(b)) {
        return nullptr;
    }
    return reinterpret_cast<block_t*>(reinterpret_cast<char*>(b) + HEADER_SIZE + Size(b));
}

template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::block_t* vxBlockHeap<type, baseBlockSize, minBlockSize>::Prev(
    block_t* b) {
    if (IsBaseStart(b)) {
        return nullptr;
    }
    return reinterpret_cast<block_t*>(reinterpret_cast<char*>(b) - (b->prevOffset & OFFSET_MASK));
}

// Points the block after b back at b, after b's size changed.
template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::LinkNext(block_t* b) {
    if (block_t* next = Next(b)) {
        next->prevOffset = static_cast<uint32_t>(HEADER_SIZE + Size(b)) | (next->prevOffset & LAST_IN_BASE);
    }
}

template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::block_t*
vxBlockHeap<type, baseBlockSize, minBlockSize>::NewBaseBlock(int bytes) {
    baseLink_t* base = static_cast<baseLink_t*>(Mem_Alloc16(bytes + static_cast<int>(sizeof(baseLink_t))));
    base->next = nullptr;
    base->bytes = bytes;
    if (lastBase) {
        lastBase->next = base;
    } else {
        firstBase = base;
    }
    lastBase = base;
    block_t* block = FirstBlock(base);
    block->size = -(bytes - HEADER_SIZE);
    block->prevOffset = LAST_IN_BASE;
    block->node = nullptr;
    numBaseBlocks++;
    baseBlockMemory += bytes;
    return block;
}

// The block found keeps its leaf for now (leaf): the rest of a split usually takes it over.
template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::block_t*
vxBlockHeap<type, baseBlockSize, minBlockSize>::FindFreeBlock(int bytes, node_t*& leaf) {
    assert(root && "Init not called");
    leaf = TreeFind(bytes);
    if (leaf) {
        block_t* block = leaf->object;
        Detach(block);
        return block;
    }
    if (!allowAllocs) {
        return nullptr;
    }
    return NewBaseBlock(bytes + HEADER_SIZE > baseBlockSize ? bytes + HEADER_SIZE : baseBlockSize);
}

// Merges the block with free neighbours and files the result. Leaves of blocks that merged
// (and a spare from the caller) are reused for the result where the order allows, else
// removed.
template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::ReleaseBlock(block_t* block, node_t* spare) {
    block_t* next = Next(block);
    if (next && next->node) {
        node_t* leaf = next->node;
        Detach(next);
        if (spare) {
            TreeRemove(spare);
        }
        spare = leaf;
        Absorb(block, next);
    }
    block_t* prev = Prev(block);
    if (prev && prev->node) {
        node_t* leaf = prev->node;
        Detach(prev);
        if (spare) {
            TreeRemove(spare);
        }
        spare = leaf;
        Absorb(prev, block);
        block = prev;
    }
    if (spare && RekeyLeaf(spare, Size(block), block)) {
        block->node = spare;
        numFreeBlocks++;
        freeBlockMemory += Size(block);
        return;
    }
    if (spare) {
        TreeRemove(spare);
    }
    FileInTree(block);
}

// Takes a free block out of the counts; its leaf stays for the caller to reuse or remove.
template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Detach(block_t* block) {
    block->node = nullptr;
    numFreeBlocks--;
    freeBlockMemory -= Size(block);
}

// Gives a leaf a new key and block in place when that is where filing the block anew would
// put it: before the first leaf of at least its key. Only neighbours under the same parent
// are looked at; otherwise the caller removes and files.
template <class type, int baseBlockSize, int minBlockSize>
bool vxBlockHeap<type, baseBlockSize, minBlockSize>::RekeyLeaf(node_t* leaf, int key, block_t* object) {
    if (key < leaf->key) {
        // Every leaf behind was at least the old key; the one before must be below the new.
        if (!leaf->prev || leaf->prev->key >= key) {
            return false;
        }
    } else if (key > leaf->key) {
        // Every leaf before was at most the old key; the one behind must be at least the new.
        if (!leaf->next || leaf->next->key < key) {
            return false;
        }
    } else if (!leaf->prev || leaf->prev->key == key) {
        return false;  // equal keys before it, here or ending the subtree before
    }
    leaf->key = key;
    leaf->object = object;
    for (node_t* n = leaf; n->parent && n->parent->lastChild == n && n->parent->key != n->key; n = n->parent) {
        n->parent->key = n->key;
    }
    return true;
}

// block takes over the block behind it; block keeps its base-block mark.
template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Absorb(block_t* block, block_t* following) {
    SetSize(block, Size(block) + Size(following) + HEADER_SIZE);
    block->prevOffset =
        (block->prevOffset & ~static_cast<uint32_t>(LAST_IN_BASE)) | (following->prevOffset & LAST_IN_BASE);
    LinkNext(block);
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::TakeFromTree(block_t* block) {
    TreeRemove(block->node);
    block->node = nullptr;
    numFreeBlocks--;
    freeBlockMemory -= Size(block);
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::FileInTree(block_t* block) {
    block->node = TreeInsert(Size(block), block);
    numFreeBlocks++;
    freeBlockMemory += Size(block);
}

template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::node_t*
vxBlockHeap<type, baseBlockSize, minBlockSize>::NewNode() {
    node_t* n = nodePool.Alloc();
    n->key = 0;
    n->object = nullptr;
    n->parent = n->next = n->prev = nullptr;
    n->numChildren = 0;
    n->firstChild = n->lastChild = nullptr;
    return n;
}

// The leftmost leaf whose key is at least key: the smallest fitting block, and among equal
// sizes the one filed last.
template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::node_t*
vxBlockHeap<type, baseBlockSize, minBlockSize>::TreeFind(int key) const {
    node_t* node = root;
    while (!node->object) {
        node_t* child = node->firstChild;
        if (!child) {
            return nullptr;
        }
        while (child->next && child->key < key) {
            child = child->next;
        }
        node = child;
    }
    return node->key >= key ? node : nullptr;
}

// Splits full nodes on the way down, so the leaf level always has room.
template <class type, int baseBlockSize, int minBlockSize>
typename vxBlockHeap<type, baseBlockSize, minBlockSize>::node_t*
vxBlockHeap<type, baseBlockSize, minBlockSize>::TreeInsert(int key, block_t* object) {
    if (root->numChildren >= 4) {
        node_t* oldRoot = root;
        root = NewNode();
        root->key = oldRoot->key;
        root->numChildren = 1;
        root->firstChild = root->lastChild = oldRoot;
        oldRoot->parent = root;
        SplitNode(oldRoot);
    }
    node_t* node = root;
    for (;;) {
        if (node->key < key) {
            node->key = key;
        }
        node_t* child = node->firstChild;
        while (child && child->next && child->key < key) {
            child = child->next;
        }
        if (!child || child->object) {
            break;
        }
        if (child->numChildren >= 4) {
            SplitNode(child);
            if (child->prev->key >= key) {
                child = child->prev;
            }
        }
        node = child;
    }
    node_t* leaf = NewNode();
    leaf->key = key;
    leaf->object = object;
    leaf->parent = node;
    node_t* before = node->firstChild;
    while (before && before->key < key) {
        before = before->next;
    }
    leaf->next = before;
    leaf->prev = before ? before->prev : node->lastChild;
    if (leaf->prev) {
        leaf->prev->next = leaf;
    } else {
        node->firstChild = leaf;
    }
    if (before) {
        before->prev = leaf;
    } else {
        node->lastChild = leaf;
    }
    node->numChildren++;
    return leaf;
}

// Moves the first half of node's children to a new node just before it.
template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::SplitNode(node_t* node) {
    node_t* parent = node->parent;
    assert(parent);
    node_t* half = NewNode();
    const int count = node->numChildren / 2;
    node_t* child = node->firstChild;
    half->firstChild = child;
    for (int i = 0; i < count; i++) {
        child->parent = half;
        half->lastChild = child;
        child = child->next;
    }
    half->lastChild->next = nullptr;
    child->prev = nullptr;
    node->firstChild = child;
    half->numChildren = count;
    node->numChildren -= count;
    half->key = half->lastChild->key;

    half->parent = parent;
    half->prev = node->prev;
    half->next = node;
    if (node->prev) {
        node->prev->next = half;
    } else {
        parent->firstChild = half;
    }
    node->prev = half;
    parent->numChildren++;
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::Unlink(node_t* node) {
    node_t* parent = node->parent;
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        parent->firstChild = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    } else {
        parent->lastChild = node->prev;
    }
    parent->numChildren--;
}

// Hands the children of an underfull node to a sibling and releases the node.
template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::MergeIntoSibling(node_t* node) {
    node_t* sibling = node->next ? node->next : node->prev;
    for (node_t* c = node->firstChild; c; c = c->next) {
        c->parent = sibling;
    }
    if (node->firstChild) {
        if (sibling == node->next) {
            node->lastChild->next = sibling->firstChild;
            sibling->firstChild->prev = node->lastChild;
            sibling->firstChild = node->firstChild;
        } else {
            node->firstChild->prev = sibling->lastChild;
            sibling->lastChild->next = node->firstChild;
            sibling->lastChild = node->lastChild;
        }
        sibling->numChildren += node->numChildren;
    }
    Unlink(node);
    nodePool.Free(node);
    if (sibling->numChildren > 4) {
        SplitNode(sibling);
    }
    sibling->key = sibling->lastChild->key;
}

template <class type, int baseBlockSize, int minBlockSize>
void vxBlockHeap<type, baseBlockSize, minBlockSize>::TreeRemove(node_t* leaf) {
    node_t* node = leaf->parent;
    Unlink(leaf);
    nodePool.Free(leaf);
    while (node) {
        node_t* parent = node->parent;
        if (node != root && node->numChildren <= 1 && (node->next || node->prev)) {
            MergeIntoSibling(node);
        } else {
            const int key = node->lastChild ? node->lastChild->key : 0;
            // Nothing above changes when neither this key nor any child count did.
            if (key == node->key) {
                break;
            }
            node->key = key;
        }
        node = parent;
    }
    while (root->numChildren == 1 && !root->firstChild->object) {
        node_t* child = root->firstChild;
        child->parent = nullptr;
        nodePool.Free(root);
        root = child;
    }
}

#endif
