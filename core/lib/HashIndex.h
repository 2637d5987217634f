// vxHashIndex: chained hash from integer keys (name hashes) to indices into a parallel list.
// Each bucket holds its newest index first. Until the first Add both tables point at one shared
// -1 and the lookup mask is 0, so a lookup in an empty index needs no test and finds nothing.
// The chain's size (GetIndexSize) grows in granularity steps, but its storage reserves by half
// again beyond that, so a chain that follows a growing list is not copied at every step.
#ifndef VX_CORE_LIB_HASHINDEX_H
#define VX_CORE_LIB_HASHINDEX_H

#include <cstring>
#include <utility>

#include "core/lib/Lib.h"

class vxHashIndex {
public:
    static const int DEFAULT_HASH_SIZE = 1024;
    static const int DEFAULT_INDEX_SIZE = 1024;
    static const int DEFAULT_GRANULARITY = 1024;

    vxHashIndex() { Init(DEFAULT_HASH_SIZE, DEFAULT_INDEX_SIZE); }
    vxHashIndex(int initialHashSize, int initialIndexSize) { Init(initialHashSize, initialIndexSize); }
    vxHashIndex(const vxHashIndex& other);
    ~vxHashIndex() { Free(); }
    vxHashIndex& operator=(const vxHashIndex& other);

    // Sets the sizes for the first allocation (hash size a power of two); allocates nothing.
    void Init(int initialHashSize, int initialIndexSize);
    void Allocate(int newHashSize, int newIndexSize);
    void Free();
    void FreeAndResize(int newHashSize, int newIndexSize);
    // The dictionary code's name for FreeAndResize.
    void ClearFree(int newHashSize, int newIndexSize) { FreeAndResize(newHashSize, newIndexSize); }
    // Empties every bucket, keeping the storage.
    void Clear() {
        if (hash != emptyTable) {
            memset(hash, 0xff, hashSize * sizeof(hash[0]));
        }
    }
    // Exchanges the two indices' tables and sizes; nothing is copied or allocated.
    void Swap(vxHashIndex& other);
    void SetGranularity(int newGranularity) { granularity = newGranularity; }
    int GetGranularity() const { return granularity; }
    int GetHashSize() const { return hashSize; }
    int GetIndexSize() const { return indexSize; }

    int First(int key) const { return hash[key & hashMask & lookupMask]; }
    int Next(int index) const {
        VX_ASSERT(index >= 0 && (lookupMask == 0 || index < indexSize));
        return indexChain[index & lookupMask];
    }

    void Add(int key, int index);
    void Remove(int key, int index);
    // Removes the index and lowers every stored index above it by one, to follow the parallel
    // list's own RemoveIndex.
    void RemoveIndex(int key, int index);
    void ResizeIndex(int newIndexSize);
    // Distribution quality in percent; 100 is an even spread.
    int GetSpread() const;

private:
    int hashSize;
    int* hash;
    int indexSize;
    int* indexChain;
    int granularity;
    int hashMask;
    int lookupMask;
    int indexCapacity;  // entries allocated in indexChain, all -1 beyond indexSize

    static int emptyTable[1];

    int ChainLength(int bucket) const;
};

inline void vxHashIndex::Init(int initialHashSize, int initialIndexSize) {
    hashSize = initialHashSize;
    hash = emptyTable;
    indexSize = initialIndexSize;
    indexChain = emptyTable;
    granularity = DEFAULT_GRANULARITY;
    hashMask = hashSize - 1;
    lookupMask = 0;
    indexCapacity = 0;
}

inline void vxHashIndex::Swap(vxHashIndex& other) {
    std::swap(hashSize, other.hashSize);
    std::swap(hash, other.hash);
    std::swap(indexSize, other.indexSize);
    std::swap(indexChain, other.indexChain);
    std::swap(granularity, other.granularity);
    std::swap(hashMask, other.hashMask);
    std::swap(lookupMask, other.lookupMask);
    std::swap(indexCapacity, other.indexCapacity);
}

inline void vxHashIndex::FreeAndResize(int newHashSize, int newIndexSize) {
    Free();
    hashSize = newHashSize;
    indexSize = newIndexSize;
}

// A negative index is no list index and is ignored.
inline void vxHashIndex::Add(int key, int index) {
    if (index < 0) {
        return;
    }
    if (hash == emptyTable) {
        Allocate(hashSize, index >= indexSize ? index + 1 : indexSize);
    } else if (index >= indexSize) {
        ResizeIndex(index + 1);
    }
    int h = key & hashMask;
    indexChain[index] = hash[h];
    hash[h] = index;
}

// An index outside the chain was never added and is ignored.
inline void vxHashIndex::Remove(int key, int index) {
    if (hash == emptyTable || index < 0 || index >= indexSize) {
        return;
    }
    int h = key & hashMask;
    if (hash[h] == index) {
        hash[h] = indexChain[index];
    } else {
        for (int i = hash[h]; i != -1; i = indexChain[i]) {
            if (indexChain[i] == index) {
                indexChain[i] = indexChain[index];
                break;
            }
        }
    }
    indexChain[index] = -1;
}

#endif
