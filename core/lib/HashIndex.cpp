// vxHashIndex: the operations that allocate, copy or renumber the tables.
#include "core/lib/HashIndex.h"

int vxHashIndex::emptyTable[1] = {-1};

vxHashIndex::vxHashIndex(const vxHashIndex& other) {
    Init(DEFAULT_HASH_SIZE, DEFAULT_INDEX_SIZE);
    *this = other;
}

// Each table is reused when it already has the other's size, else allocated anew.
vxHashIndex& vxHashIndex::operator=(const vxHashIndex& other) {
    if (this == &other) {
        return *this;
    }
    granularity = other.granularity;
    hashMask = other.hashMask;
    lookupMask = other.lookupMask;
    if (other.hash == emptyTable) {
        hashSize = other.hashSize;
        indexSize = other.indexSize;
        Free();
        return *this;
    }
    if (hash == emptyTable || hashSize != other.hashSize) {
        if (hash != emptyTable) {
            delete[] hash;
        }
        hashSize = other.hashSize;
        hash = new int[hashSize];
    }
    if (indexChain == emptyTable || indexSize != other.indexSize) {
        if (indexChain != emptyTable) {
            delete[] indexChain;
        }
        indexSize = other.indexSize;
        indexChain = new int[indexSize];
        indexCapacity = indexSize;
    }
    memcpy(hash, other.hash, hashSize * sizeof(hash[0]));
    memcpy(indexChain, other.indexChain, indexSize * sizeof(indexChain[0]));
    return *this;
}

void vxHashIndex::Allocate(int newHashSize, int newIndexSize) {
    Free();
    hashSize = newHashSize;
    hash = new int[hashSize];
    memset(hash, 0xff, hashSize * sizeof(hash[0]));
    indexSize = newIndexSize;
    indexChain = new int[indexSize];
    indexCapacity = indexSize;
    memset(indexChain, 0xff, indexSize * sizeof(indexChain[0]));
    hashMask = hashSize - 1;
    lookupMask = -1;
}

// The sizes are kept for the next allocation.
void vxHashIndex::Free() {
    if (hash != emptyTable) {
        delete[] hash;
        hash = emptyTable;
    }
    if (indexChain != emptyTable) {
        delete[] indexChain;
        indexChain = emptyTable;
    }
    indexCapacity = 0;
    lookupMask = 0;
}

// Grows the chain to a multiple of the granularity, new entries -1. An index that is not
// allocated yet only records the size for its first allocation. Entries beyond indexSize are
// never written (Add grows the chain first), so a size within the reserve needs no copy.
void vxHashIndex::ResizeIndex(int newIndexSize) {
    if (newIndexSize <= indexSize) {
        return;
    }
    // A granularity of 0 or less has no multiple to round to: the size is taken as asked.
    if (granularity > 0) {
        int remainder = newIndexSize % granularity;
        if (remainder != 0) {
            newIndexSize += granularity - remainder;
        }
    }
    if (indexChain == emptyTable) {
        indexSize = newIndexSize;
        return;
    }
    if (newIndexSize <= indexCapacity) {
        indexSize = newIndexSize;
        return;
    }
    long long reserve = static_cast<long long>(indexCapacity) + indexCapacity / 2;
    if (reserve < newIndexSize) {
        reserve = newIndexSize;
    } else if (reserve > 0x7fffffff) {
        reserve = 0x7fffffff;
    }
    int* oldChain = indexChain;
    indexChain = new int[reserve];
    memcpy(indexChain, oldChain, indexSize * sizeof(indexChain[0]));
    memset(indexChain + indexSize, 0xff, (reserve - indexSize) * sizeof(indexChain[0]));
    delete[] oldChain;
    indexSize = newIndexSize;
    indexCapacity = static_cast<int>(reserve);
}

void vxHashIndex::RemoveIndex(int key, int index) {
    Remove(key, index);
    // Nothing is stored in an unallocated index, and every stored index lies below indexSize.
    if (hash == emptyTable || index < 0 || index >= indexSize) {
        return;
    }
    int max = index;
    for (int i = 0; i < hashSize; i++) {
        if (hash[i] >= index) {
            if (hash[i] > max) {
                max = hash[i];
            }
            hash[i]--;
        }
    }
    for (int i = 0; i < indexSize; i++) {
        if (indexChain[i] >= index) {
            if (indexChain[i] > max) {
                max = indexChain[i];
            }
            indexChain[i]--;
        }
    }
    memmove(indexChain + index, indexChain + index + 1, (max - index) * sizeof(indexChain[0]));
    indexChain[max] = -1;
}

int vxHashIndex::GetSpread() const {
    if (hash == emptyTable) {
        return 100;
    }
    int totalItems = 0;
    for (int i = 0; i < hashSize; i++) {
        totalItems += ChainLength(i);
    }
    if (totalItems <= 1) {
        return 100;
    }
    int average = totalItems / hashSize;
    int error = 0;
    for (int i = 0; i < hashSize; i++) {
        int deviation = ChainLength(i) - average;
        if (deviation < 0) {
            deviation = -deviation;
        }
        if (deviation > 1) {
            error += deviation - 1;
        }
    }
    return 100 - error * 100 / totalItems;
}

int vxHashIndex::ChainLength(int bucket) const {
    int length = 0;
    for (int i = hash[bucket]; i != -1; i = indexChain[i]) {
        length++;
    }
    return length;
}
