// The triangle surfaces' array allocators: a best-fit allocator that carves 16-byte aligned
// arrays out of large base blocks and keeps its free blocks in a size-ordered B-tree, the tree
// itself, and the fixed-size record pool both use.
#ifndef VX_RENDERER_SHADOWS_ARRAYALLOCATOR_H
#define VX_RENDERER_SHADOWS_ARRAYALLOCATOR_H

#include <cstdint>
#include <cstring>

#include "core/lib/BlockPool.h"
#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/Sys.h"

// Records of one kind, N to a heap block, recycled through a free list; the core library's
// block pool behaves exactly so (the block's last element is handed out first).
template <class type, int elementsPerBlock>
using vxElementPool = vxBlockPool<type, elementsPerBlock>;

// One node of the size tree. Leaves carry an object; an inner node's key is the largest key
// below it. Siblings are linked only under their own parent.
template <class objType>
struct vxSizeTreeNode {
    int32_t key;
    // Doubles as the leaf mark: IsLeaf compares it with objType(), so it must stay null in inner
    // nodes and in the empty root.
    objType object;
    // Null in the root, which is why Add puts a new root above a full one before splitting it.
    vxSizeTreeNode* parent;
    // Siblings run in ascending key order, and equal keys with the newest first.
    vxSizeTreeNode* next;
    vxSizeTreeNode* prev;
    int32_t numChildren;
    // Null in a leaf and in the empty root; Add ends its descent on that.
    vxSizeTreeNode* firstChild;
    vxSizeTreeNode* lastChild;
};

// B-tree of at most maxChildren children a node, keyed by size; objects must not be null.
template <class objType, int maxChildren = 4>
class vxSizeTree {
public:
    typedef vxSizeTreeNode<objType> node_t;

    vxSizeTree() : root(nullptr) {}
    ~vxSizeTree() { Shutdown(); }

    // Makes the empty root; the tree is unusable before.
    void Init();
    void Shutdown();
    bool IsInitialized() const { return root != nullptr; }

    node_t* Add(objType object, int key);
    void Remove(node_t* leaf);
    // The first leaf whose key is at least key: among equal keys the one added last.
    node_t* FindSmallestLargerEqual(int key) const;

    const node_t* GetRoot() const { return root; }
    // Leaves and inner nodes share one pool, so this covers both, the empty root included.
    int GetNodeCount() const { return nodePool.GetAllocCount(); }

private:
    // Null before Init and after Shutdown. The root is exempt from the minimum of two children
    // that Remove restores in the nodes below it.
    node_t* root;
    vxElementPool<node_t, 128> nodePool;

    node_t* AllocNode();
    void FreeNode(node_t* node) { nodePool.Free(node); }
    void SplitNode(node_t* node);
    static bool IsLeaf(const node_t* node) { return node->object != objType(); }

    vxSizeTree(const vxSizeTree&) = delete;
    vxSizeTree& operator=(const vxSizeTree&) = delete;
};

// A second call keeps the tree that is there.
template <class objType, int maxChildren>
void vxSizeTree<objType, maxChildren>::Init() {
    if (!root) {
        root = AllocNode();
    }
}

// Gives up all nodes through the pool without walking the tree. Node pointers kept outside are
// dead afterwards, and Init must run again before the next Add.
template <class objType, int maxChildren>
void vxSizeTree<objType, maxChildren>::Shutdown() {
    nodePool.Shutdown();
    root = nullptr;
}

template <class objType, int maxChildren>
vxSizeTreeNode<objType>* vxSizeTree<objType, maxChildren>::AllocNode() {
    node_t* node = nodePool.Alloc();
    // A recycled record still has its old links and object; without clearing, an inner node could
    // pass for a leaf.
    memset(static_cast<void*>(node), 0, sizeof(*node));
    return node;
}

// The first half of the children moves to a new node in front of this one.
template <class objType, int maxChildren>
void vxSizeTree<objType, maxChildren>::SplitNode(node_t* node) {
    // Children keyed 16, 32, 48, 64 split into a front node with 16 and 32, key 32, and this node
    // with 48 and 64. This node's own key stays right because it keeps its largest child. The node
    // must have a parent.
    const int moved = node->numChildren / 2;
    node_t* front = AllocNode();
    front->parent = node->parent;
    node_t* child = node->firstChild;
    child->parent = front;
    for (int i = 1; i < moved; i++) {
        child = child->next;
        child->parent = front;
    }
    front->firstChild = node->firstChild;
    front->lastChild = child;
    front->numChildren = moved;
    front->key = child->key;

    node->firstChild = child->next;
    node->firstChild->prev = nullptr;
    child->next = nullptr;
    node->numChildren -= moved;

    front->prev = node->prev;
    front->next = node;
    if (node->prev) {
        node->prev->next = front;
    } else {
        node->parent->firstChild = front;
    }
    node->prev = front;
    node->parent->numChildren++;
}

// Descends from the root to the parent of the leaves, splitting each full node before stepping
// into it, and links a new leaf there in key order. The returned node is the handle that Remove
// needs. The object must not equal objType(), or the leaf would be taken for an inner node.
template <class objType, int maxChildren>
vxSizeTreeNode<objType>* vxSizeTree<objType, maxChildren>::Add(objType object, int key) {
    VX_ASSERT(root && object != objType());
    // The tree gains a level only here, above all leaves at once, so every leaf stays at the same
    // depth.
    if (root->numChildren >= maxChildren) {
        node_t* oldRoot = root;
        root = AllocNode();
        root->key = oldRoot->key;
        root->firstChild = oldRoot;
        root->lastChild = oldRoot;
        root->numChildren = 1;
        oldRoot->parent = root;
        SplitNode(oldRoot);
    }

    node_t* leaf = AllocNode();
    leaf->key = key;
    leaf->object = object;

    node_t* node = root;
    while (node->firstChild) {
        // The new leaf will end up below this node, so its key is raised on the way down; no
        // second pass upwards is needed.
        if (node->key < key) {
            node->key = key;
        }
        node_t* child = node->firstChild;
        // Stops at the last child even if its key is too small; a new largest key is then appended
        // behind the last leaf.
        while (child->next && child->key < key) {
            child = child->next;
        }
        if (IsLeaf(child)) {
            leaf->parent = node;
            // An equal key goes in front, so the search finds the block freed last first.
            if (key <= child->key) {
                leaf->next = child;
                leaf->prev = child->prev;
                if (child->prev) {
                    child->prev->next = leaf;
                } else {
                    node->firstChild = leaf;
                }
                child->prev = leaf;
            } else {
                leaf->prev = child;
                leaf->next = child->next;
                if (child->next) {
                    child->next->prev = leaf;
                } else {
                    node->lastChild = leaf;
                }
                child->next = leaf;
            }
            node->numChildren++;
            return leaf;
        }
        // node itself has room for one more child, because it was split earlier if it was full; a
        // split therefore never has to travel back up.
        if (child->numChildren >= maxChildren) {
            SplitNode(child);
            // The split put the smaller half in front of child. With halves 16, 32 and 48, 64, key
            // 32 goes to the front node and key 40 stays with the back one.
            if (key <= child->prev->key) {
                child = child->prev;
            }
        }
        node = child;
    }

    // Only the empty root has no children.
    root->firstChild = leaf;
    root->lastChild = leaf;
    root->numChildren = 1;
    root->key = key;
    leaf->parent = root;
    return leaf;
}

// Unlinks the leaf, merges nodes that became too small, corrects the keys up to the root and takes
// away a root with a single inner child. The leaf must be in this tree; its pointer is dead
// afterwards.
template <class objType, int maxChildren>
void vxSizeTree<objType, maxChildren>::Remove(node_t* leaf) {
    node_t* node = leaf->parent;
    if (leaf->prev) {
        leaf->prev->next = leaf->next;
    } else {
        node->firstChild = leaf->next;
    }
    if (leaf->next) {
        leaf->next->prev = leaf->prev;
    } else {
        node->lastChild = leaf->prev;
    }
    node->numChildren--;

    // Nodes below the root that are left with one child or none merge with a sibling.
    while (node->parent && node->numChildren <= 1) {
        node_t* parent = node->parent;
        node_t* from;
        node_t* into;
        // The front node is always merged into the one behind it. Its children then go before the
        // others without sorting, and the surviving node keeps the larger key.
        if (node->next) {
            from = node;
            into = node->next;
        } else if (node->prev) {
            from = node->prev;
            into = node;
        } else {
            // An only child has no sibling to merge with and is left as it is.
            break;
        }
        if (from->numChildren > 0) {
            for (node_t* c = from->firstChild; c; c = c->next) {
                c->parent = into;
            }
            from->lastChild->next = into->firstChild;
            // into may have lost its last child, and then takes over the end of the list as well.
            if (into->firstChild) {
                into->firstChild->prev = from->lastChild;
            } else {
                into->lastChild = from->lastChild;
            }
            into->firstChild = from->firstChild;
            into->numChildren += from->numChildren;
        }
        if (from->prev) {
            from->prev->next = from->next;
        } else {
            parent->firstChild = from->next;
        }
        if (from->next) {
            from->next->prev = from->prev;
        } else {
            parent->lastChild = from->prev;
        }
        parent->numChildren--;
        FreeNode(from);
        // When into is the node that lost a child, its key may still be that of the removed leaf.
        if (into->lastChild && into->key > into->lastChild->key) {
            into->key = into->lastChild->key;
        }
        // One child joined to four makes five, which splits into two and three. The parent then
        // has as many children as before the merge, so nothing further up needs merging.
        if (into->numChildren > maxChildren) {
            SplitNode(into);
            node = parent;
            break;
        }
        node = parent;
    }
    // A key left too large would mislead the search: with 64 removed from a node holding 48 and
    // 64, a stale 64 would draw a search for 60 in here, and it would return null although the
    // next node holds 80.
    for (; node; node = node->parent) {
        if (node->lastChild && node->key > node->lastChild->key) {
            node->key = node->lastChild->key;
        }
    }
    FreeNode(leaf);

    // The counterpart of the new root in Add: an inner node that is the only child becomes the
    // root. A single leaf stays below the root, since the root must never be a leaf.
    if (root->numChildren == 1 && !IsLeaf(root->firstChild)) {
        node_t* oldRoot = root;
        root = root->firstChild;
        root->parent = nullptr;
        root->prev = nullptr;
        root->next = nullptr;
        FreeNode(oldRoot);
    }
}

// Takes at each level the first sibling whose key is large enough. An inner key is the largest
// below it, so that subtree is sure to hold a fitting leaf and no step back is needed.
template <class objType, int maxChildren>
vxSizeTreeNode<objType>* vxSizeTree<objType, maxChildren>::FindSmallestLargerEqual(int key) const {
    node_t* node = root ? root->firstChild : nullptr;
    while (node) {
        while (node->next && node->key < key) {
            node = node->next;
        }
        if (IsLeaf(node)) {
            // The scan also stops at the last sibling, whose key may be too small; then no leaf
            // fits.
            return node->key >= key ? node : nullptr;
        }
        node = node->firstChild;
    }
    return nullptr;
}

// The 16-byte header in front of every block. Pointers to the neighbours would not fit in 16
// bytes on a 64-bit host, so the previous block is kept as a distance inside its base block and
// the next one follows from the size; base blocks are chained through a hidden prefix.
struct vxArrayBlock {
    int32_t size;   // bytes behind the header; negative for the first block of a base block
    // Blocks that have one behind them span multiples of 16 bytes, so bit 0 of a distance is free
    // for the flag. The first block has distance 0.
    uint32_t link;  // bytes back to the previous block of the base block, LAST_IN_BASE flag
    // IsFree tests only this, so a block must be in the size tree exactly while it is set.
    void* node;     // the block's size-tree node while free, null while in use
    static const uint32_t LAST_IN_BASE = 1;
};
static_assert(sizeof(vxArrayBlock) <= 16, "vxArrayBlock must fit its 16 bytes");

// A base block is a prefix followed by header, memory, header, memory and so on without gaps. Two
// neighbouring blocks are never both free, because FreeInternal merges them at once. The public
// methods count used blocks and their bytes; the internal ones look after free blocks and base
// blocks.
template <class type, int baseBlockSize, int minBlockSize = 1024>
class vxArrayAllocator {
public:
    // Fixed instead of sizeof(vxArrayBlock), which is 12 with 32-bit pointers and would put the
    // arrays off their 16-byte alignment.
    static const int HEADER_SIZE = 16;

    vxArrayAllocator() { Clear(); }
    // Unlocking at process exit is moot, and the system layer may be gone by then.
    ~vxArrayAllocator() {
        lockMemory = false;
        Shutdown();
    }

    // Gives the free tree its root; nothing can be allocated before.
    void Init() { freeTree.Init(); }
    // One flag serves all base blocks, at creation and at release, so it should change only while
    // there are none. Shutdown sets it back to false.
    void SetLockMemory(bool lock) { lockMemory = lock; }
    bool GetLockMemory() const { return lockMemory; }

    type* Alloc(int num);
    type* Resize(type* ptr, int num);
    void Free(type* ptr);
    void FreeEmptyBaseBlocks();
    void Shutdown();

    int GetNumBaseBlocks() const { return numBaseBlocks; }
    int GetBaseBlockMemory() const { return baseBlockMemory; }
    int GetNumUsedBlocks() const { return numUsedBlocks; }
    int GetUsedBlockMemory() const { return usedBlockMemory; }
    int GetNumFreeBlocks() const { return numFreeBlocks; }
    int GetFreeBlockMemory() const { return freeBlockMemory; }
    // Counts calls, including those for 0 elements or a null pointer. A Resize that passes on to
    // Alloc or Free is counted in both.
    int GetAllocCount() const { return numAllocs; }
    int GetResizeCount() const { return numResizes; }
    int GetFreeCount() const { return numFrees; }
    int GetNumEmptyBaseBlocks() const;
    // The byte size of the block behind an array from this allocator.
    static int BlockSize(const type* ptr) { return Size(Header(ptr)); }

private:
    typedef vxSizeTree<vxArrayBlock*, 4> tree_t;
    typedef typename tree_t::node_t node_t;

    // In front of every base block's first header; keeps the chain of base blocks.
    struct alignas(16) baseLink_t {
        baseLink_t* next;
        baseLink_t* prev;
    };
    static_assert(sizeof(baseLink_t) == 16, "base block prefix must keep headers aligned");

    baseLink_t* firstBase;
    baseLink_t* lastBase;
    tree_t freeTree;
    bool lockMemory;
    int numBaseBlocks;
    // Includes the block headers but not the prefix; the used and free byte counts leave out the
    // headers too.
    int baseBlockMemory;
    int numUsedBlocks;
    int usedBlockMemory;
    int numFreeBlocks;
    int freeBlockMemory;
    int numAllocs;
    int numResizes;
    int numFrees;

    void Clear();
    static int Size(const vxArrayBlock* block) { return block->size < 0 ? -block->size : block->size; }
    // Keeps the sign, and with it the mark of a base block's first block. A size of 0 could not
    // carry the mark, but a request has at least one element and so at least 16 bytes.
    static void SetSize(vxArrayBlock* block, int size) { block->size = block->size < 0 ? -size : size; }
    static bool IsBaseStart(const vxArrayBlock* block) { return block->size < 0; }
    static bool IsLast(const vxArrayBlock* block) { return (block->link & vxArrayBlock::LAST_IN_BASE) != 0; }
    static uint32_t PrevDistance(const vxArrayBlock* block) { return block->link & ~vxArrayBlock::LAST_IN_BASE; }
    static byte* Memory(vxArrayBlock* block) { return reinterpret_cast<byte*>(block) + HEADER_SIZE; }
    static vxArrayBlock* Header(const type* ptr) {
        return reinterpret_cast<vxArrayBlock*>(reinterpret_cast<byte*>(const_cast<type*>(ptr)) - HEADER_SIZE);
    }
    static vxArrayBlock* NextInBase(vxArrayBlock* block) {
        return IsLast(block) ? nullptr : reinterpret_cast<vxArrayBlock*>(Memory(block) + Size(block));
    }
    static vxArrayBlock* PrevInBase(vxArrayBlock* block) {
        return IsBaseStart(block)
                   ? nullptr
                   : reinterpret_cast<vxArrayBlock*>(reinterpret_cast<byte*>(block) - PrevDistance(block));
    }
    static vxArrayBlock* FirstBlock(baseLink_t* base) { return reinterpret_cast<vxArrayBlock*>(base + 1); }
    static bool IsFree(const vxArrayBlock* block) { return block->node != nullptr; }
    static int AlignedSize(int num);

    vxArrayBlock* AllocInternal(int num);
    vxArrayBlock* ResizeInternal(vxArrayBlock* block, int num);
    void FreeInternal(vxArrayBlock* block);
    void Absorb(vxArrayBlock* block, vxArrayBlock* next);
    void EnterFree(vxArrayBlock* block);
    void LeaveFree(vxArrayBlock* block);
    void UnlinkBase(baseLink_t* base);

    vxArrayAllocator(const vxArrayAllocator&) = delete;
    vxArrayAllocator& operator=(const vxArrayAllocator&) = delete;
};

// Only resets the fields and frees nothing, so Shutdown must have released the base blocks first.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::Clear() {
    firstBase = nullptr;
    lastBase = nullptr;
    lockMemory = false;
    numBaseBlocks = 0;
    baseBlockMemory = 0;
    numUsedBlocks = 0;
    usedBlockMemory = 0;
    numFreeBlocks = 0;
    freeBlockMemory = 0;
    numAllocs = 0;
    numResizes = 0;
    numFrees = 0;
}

// Counts come from files; a product past what a block size can hold is fatal like running out
// of memory, never a wrapped small block.
template <class type, int baseBlockSize, int minBlockSize>
int vxArrayAllocator<type, baseBlockSize, minBlockSize>::AlignedSize(int num) {
    // Computed in 64 bits and rounded up to 16: five elements of 12 bytes are 60 bytes and take
    // 64.
    const int64_t bytes = (static_cast<int64_t>(num) * static_cast<int64_t>(sizeof(type)) + 15) & ~int64_t(15);
    // Leaves room for the block header and the base block prefix, so the additions in
    // AllocInternal cannot overflow an int.
    if (bytes > 0x7fffffff - 2 * HEADER_SIZE - 16) {
        common->FatalError("malloc failure for %i", num);
    }
    return static_cast<int>(bytes);
}

// The size must be final here: it becomes the tree key and enters the byte count.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::EnterFree(vxArrayBlock* block) {
    block->node = freeTree.Add(block, Size(block));
    numFreeBlocks++;
    freeBlockMemory += Size(block);
}

// Must run before the size changes, or the byte count would lose a different amount than EnterFree
// added.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::LeaveFree(vxArrayBlock* block) {
    freeTree.Remove(static_cast<node_t*>(block->node));
    block->node = nullptr;
    numFreeBlocks--;
    freeBlockMemory -= Size(block);
}

// next lies right behind block in the same base block and leaves the chain.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::Absorb(vxArrayBlock* block, vxArrayBlock* next) {
    vxArrayBlock* after = NextInBase(next);
    // The header of next becomes usable memory too: 1008 and 3072 bytes join to 1008 + 16 + 3072 =
    // 4096.
    SetSize(block, Size(block) + HEADER_SIZE + Size(next));
    // If next was the last block, block is now the last one.
    block->link = PrevDistance(block) | (next->link & vxArrayBlock::LAST_IN_BASE);
    if (after) {
        // The block behind finds its predecessor by distance, which now has to reach back over
        // both joined blocks.
        after->link = static_cast<uint32_t>(HEADER_SIZE + Size(block)) | (after->link & vxArrayBlock::LAST_IN_BASE);
    }
}

// Returns a block of at least the needed size, from the free tree or a new base block, marked as
// in use but not trimmed. ResizeInternal must follow to give back the surplus.
template <class type, int baseBlockSize, int minBlockSize>
vxArrayBlock* vxArrayAllocator<type, baseBlockSize, minBlockSize>::AllocInternal(int num) {
    const int alignedSize = AlignedSize(num);
    node_t* node = freeTree.FindSmallestLargerEqual(alignedSize);
    if (node) {
        vxArrayBlock* block = node->object;
        LeaveFree(block);
        return block;
    }

    // A new base block, larger than the request: the caller splits the surplus off.
    int allocSize = alignedSize + HEADER_SIZE;
    // A request too large for the usual base block gets one of its own size.
    if (allocSize < baseBlockSize) {
        allocSize = baseBlockSize;
    }
    auto* base = static_cast<baseLink_t*>(Mem_Alloc16(allocSize + static_cast<int>(sizeof(baseLink_t))));
    if (lockMemory && sys) {
        sys->LockMemory(base, baseBlockSize);
    }
    base->next = nullptr;
    base->prev = lastBase;
    if (lastBase) {
        lastBase->next = base;
    } else {
        firstBase = base;
    }
    lastBase = base;

    vxArrayBlock* block = FirstBlock(base);
    // Negative to mark the first block; it spans the whole base block less its header.
    block->size = -(allocSize - HEADER_SIZE);
    block->link = vxArrayBlock::LAST_IN_BASE;
    block->node = nullptr;
    numBaseBlocks++;
    baseBlockMemory += allocSize;
    return block;
}

// Makes the block fit num elements and returns where it now lies, which may be another address.
// Alloc uses it to trim a fresh block, Resize to grow or shrink one in use.
template <class type, int baseBlockSize, int minBlockSize>
vxArrayBlock* vxArrayAllocator<type, baseBlockSize, minBlockSize>::ResizeInternal(vxArrayBlock* block, int num) {
    const int alignedSize = AlignedSize(num);
    if (alignedSize > Size(block)) {
        vxArrayBlock* next = NextInBase(block);
        // Growing into the free block behind leaves the array in place. The block in front is not
        // tried, as that would move the data.
        if (next && IsFree(next) && Size(block) + HEADER_SIZE + Size(next) >= alignedSize) {
            LeaveFree(next);
            Absorb(block, next);
        } else {
            // The new block is taken before the old one is freed, so the source of the copy stays
            // intact. Copying the whole old block is within bounds, as this branch runs only when
            // the new size is larger.
            vxArrayBlock* moved = AllocInternal(num);
            memcpy(Memory(moved), Memory(block), static_cast<size_t>(Size(block)));
            FreeInternal(block);
            block = moved;
        }
    }

    // A block of 4096 bytes cut to 1008 leaves 4096 - 1008 - 16 = 3072, enough for a block of its
    // own. A surplus below minBlockSize stays in the block, which avoids tiny free blocks.
    const int surplus = Size(block) - alignedSize - HEADER_SIZE;
    if (surplus >= minBlockSize) {
        auto* rest = reinterpret_cast<vxArrayBlock*>(Memory(block) + alignedSize);
        rest->size = surplus;
        // Takes over the last flag before block gives it up below. Its distance of 1024 in the
        // example is the header plus the 1008 bytes kept.
        rest->link = static_cast<uint32_t>(HEADER_SIZE + alignedSize) | (block->link & vxArrayBlock::LAST_IN_BASE);
        rest->node = nullptr;
        if (vxArrayBlock* after = NextInBase(rest)) {
            after->link = static_cast<uint32_t>(HEADER_SIZE + surplus) | (after->link & vxArrayBlock::LAST_IN_BASE);
        }
        block->link = PrevDistance(block);
        SetSize(block, alignedSize);
        // Not only enters rest in the tree but merges it with a free block behind it, which is
        // there when a block in use shrinks.
        FreeInternal(rest);
    }
    return block;
}

// Merges the block with a free neighbour on either side and enters the result in the tree once.
// Each neighbour leaves the tree first, while its size still matches its key.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::FreeInternal(vxArrayBlock* block) {
    VX_ASSERT(!IsFree(block));
    vxArrayBlock* next = NextInBase(block);
    if (next && IsFree(next)) {
        LeaveFree(next);
        Absorb(block, next);
    }
    vxArrayBlock* prev = PrevInBase(block);
    if (prev && IsFree(prev)) {
        LeaveFree(prev);
        // The header of block now lies inside prev and means nothing any more.
        Absorb(prev, block);
        EnterFree(prev);
    } else {
        EnterFree(block);
    }
}

// Returns null for 0 or fewer elements. The memory is not cleared and may hold the data of an
// earlier array.
template <class type, int baseBlockSize, int minBlockSize>
type* vxArrayAllocator<type, baseBlockSize, minBlockSize>::Alloc(int num) {
    numAllocs++;
    if (num <= 0) {
        return nullptr;
    }
    vxArrayBlock* block = ResizeInternal(AllocInternal(num), num);
    numUsedBlocks++;
    // Counted after trimming, with the block's real size, which can exceed the request by the
    // surplus that was not split off.
    usedBlockMemory += Size(block);
    return reinterpret_cast<type*>(Memory(block));
}

// Keeps the contents up to the smaller of the two sizes. The old pointer must not be used
// afterwards, since the block may have moved. Null acts as Alloc, and 0 or fewer elements as Free.
template <class type, int baseBlockSize, int minBlockSize>
type* vxArrayAllocator<type, baseBlockSize, minBlockSize>::Resize(type* ptr, int num) {
    numResizes++;
    if (!ptr) {
        return Alloc(num);
    }
    if (num <= 0) {
        Free(ptr);
        return nullptr;
    }
    vxArrayBlock* block = Header(ptr);
    VX_ASSERT(!IsFree(block));
    // Taken off before the call, which may change the size or free this header. The number of used
    // blocks stays the same even when the array moves.
    usedBlockMemory -= Size(block);
    block = ResizeInternal(block, num);
    usedBlockMemory += Size(block);
    return reinterpret_cast<type*>(Memory(block));
}

// The pointer must be one that Alloc or Resize returned, since the header is read from the 16
// bytes before it.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::Free(type* ptr) {
    numFrees++;
    if (!ptr) {
        return;
    }
    vxArrayBlock* block = Header(ptr);
    numUsedBlocks--;
    usedBlockMemory -= Size(block);
    FreeInternal(block);
}

template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::UnlinkBase(baseLink_t* base) {
    if (base->prev) {
        base->prev->next = base->next;
    } else {
        firstBase = base->next;
    }
    if (base->next) {
        base->next->prev = base->prev;
    } else {
        lastBase = base->prev;
    }
}

// As free neighbours are always merged, a base block is empty exactly when its first block is free
// and also its last.
template <class type, int baseBlockSize, int minBlockSize>
int vxArrayAllocator<type, baseBlockSize, minBlockSize>::GetNumEmptyBaseBlocks() const {
    int count = 0;
    for (baseLink_t* base = firstBase; base; base = base->next) {
        const vxArrayBlock* block = FirstBlock(base);
        count += (IsFree(block) && IsLast(block)) ? 1 : 0;
    }
    return count;
}

template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::FreeEmptyBaseBlocks() {
    for (baseLink_t* base = firstBase; base;) {
        // Read before the base block is freed, because the link lies inside it.
        baseLink_t* next = base->next;
        vxArrayBlock* block = FirstBlock(base);
        if (IsFree(block) && IsLast(block)) {
            const int allocSize = Size(block) + HEADER_SIZE;
            // The block has to leave the size tree before its memory goes, or a later search would
            // return a dead block.
            LeaveFree(block);
            UnlinkBase(base);
            if (lockMemory && sys) {
                sys->UnlockMemory(base, allocSize);
            }
            numBaseBlocks--;
            baseBlockMemory -= allocSize;
            Mem_Free16(base);
        }
        base = next;
    }
}

// Releases all base blocks, even with arrays still in use, whose pointers are then invalid. Init
// must be called before the next allocation.
template <class type, int baseBlockSize, int minBlockSize>
void vxArrayAllocator<type, baseBlockSize, minBlockSize>::Shutdown() {
    for (baseLink_t* base = firstBase; base;) {
        baseLink_t* next = base->next;
        if (lockMemory && sys) {
            // The first block's size no longer spans the base block once it was split.
            int allocSize = HEADER_SIZE;
            for (vxArrayBlock* block = FirstBlock(base); block; block = NextInBase(block)) {
                // The first header is already in the starting value, so only the later blocks add
                // theirs.
                allocSize += Size(block) + (block == FirstBlock(base) ? 0 : HEADER_SIZE);
            }
            sys->UnlockMemory(base, allocSize);
        }
        Mem_Free16(base);
        base = next;
    }
    // The tree's objects point into the base blocks just freed, but the tree is dropped without
    // looking at them.
    freeTree.Shutdown();
    Clear();
}

#endif
