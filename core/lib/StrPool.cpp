// The shared string pools: allocation, reference counting and the clearing at library stop.
#include "core/lib/StrPool.h"

#include <cstdint>

vxStrPool::vxStrPool() : caseSensitive(true), strings(16), numStrings(0) {}

// At process exit any string still held is orphaned like in Clear, so holders destroyed after
// the pool can still let go of it.
vxStrPool::~vxStrPool() { Clear(); }

int vxTextIndexHash(const char* text, bool foldCase) {
    uint32_t hash = 2166136261u;
    for (const byte* c = reinterpret_cast<const byte*>(text); *c; c++) {
        const byte folded = (foldCase && *c >= 'A' && *c <= 'Z') ? static_cast<byte>(*c + ('a' - 'A')) : *c;
        hash = (hash ^ folded) * 16777619u;
    }
    return static_cast<int>(hash ^ (hash >> 16));
}

int vxStrPool::HashOf(const char* text) const { return vxTextIndexHash(text, !caseSensitive); }

// Texts are unique in a pool, so refiling them under more buckets changes no lookup's answer.
void vxStrPool::GrowHash() {
    hash.FreeAndResize(hash.GetHashSize() * 2, hash.GetIndexSize());
    for (int i = 0; i < strings.Num(); i++) {
        if (strings[i]) {
            hash.Add(HashOf(strings[i]->c_str()), i);
        }
    }
}

bool vxStrPool::SameText(const char* a, const char* b) const {
    return (caseSensitive ? vxStr::Compare(a, b) : vxStr::CompareNoCase(a, b)) == 0;
}

void vxStrPool::Compact() const {
    int kept = 0;
    for (int i = 0; i < strings.Num(); i++) {
        if (strings[i]) {
            strings[i]->poolIndex = kept;
            strings[kept++] = strings[i];
        }
    }
    strings.SetNum(kept);
    hash.Clear();
    for (int i = 0; i < kept; i++) {
        hash.Add(HashOf(strings[i]->c_str()), i);
    }
}

const vxPoolStr* vxStrPool::AllocString(const char* text) {
    const int key = HashOf(text);
    for (int i = hash.First(key); i != -1; i = hash.Next(i)) {
        if (SameText(strings[i]->c_str(), text)) {
            strings[i]->userCount++;
            return strings[i];
        }
    }
    vxPoolStr* poolStr = new vxPoolStr(text);
    poolStr->pool = this;
    poolStr->userCount = 1;
    poolStr->poolIndex = strings.Append(poolStr);
    hash.Add(key, poolStr->poolIndex);
    numStrings++;
    if (numStrings > hash.GetHashSize()) {
        GrowHash();
    }
    return poolStr;
}

void vxStrPool::FreeString(const vxPoolStr* constStr) {
    if (constStr == nullptr) {
        return;
    }
    // Holders only ever get const pointers; the pool alone changes its strings.
    vxPoolStr* poolStr = const_cast<vxPoolStr*>(constStr);
    if (poolStr->pool != this) {
        // An orphan of a cleared pool belongs to its holders now: the last one deletes it.
        // A string of another live pool is not ours to touch.
        if (poolStr->pool == nullptr && --poolStr->userCount <= 0) {
            delete poolStr;
        }
        return;
    }
    if (--poolStr->userCount > 0) {
        return;
    }
    const int index = poolStr->poolIndex;
    hash.Remove(HashOf(poolStr->c_str()), index);
    strings[index] = nullptr;
    numStrings--;
    delete poolStr;
    if (strings.Num() - numStrings > numStrings) {
        Compact();
    }
}

const vxPoolStr* vxStrPool::CopyString(const vxPoolStr* poolStr) {
    if (poolStr->pool == this) {
        const_cast<vxPoolStr*>(poolStr)->userCount++;
        return poolStr;
    }
    return AllocString(poolStr->c_str());
}

// Strings nobody holds are destroyed. Strings that dictionaries still hold leave the pool as
// orphans instead of being destroyed under them, so releasing them later is harmless.
void vxStrPool::Clear() {
    for (int i = 0; i < strings.Num(); i++) {
        vxPoolStr* poolStr = strings[i];
        if (poolStr == nullptr) {
            continue;
        }
        if (poolStr->userCount > 0) {
            poolStr->pool = nullptr;
        } else {
            delete poolStr;
        }
    }
    strings.Clear();
    // A grown table falls back to the usual bucket count.
    hash.FreeAndResize(vxHashIndex::DEFAULT_HASH_SIZE, hash.GetIndexSize());
    numStrings = 0;
}

size_t vxStrPool::Size() const {
    size_t total = sizeof(strings) + sizeof(hash);
    total += static_cast<size_t>(strings.NumAllocated()) * sizeof(vxPoolStr*);
    total += static_cast<size_t>(hash.GetHashSize() + hash.GetIndexSize()) * sizeof(int);
    for (int i = 0; i < strings.Num(); i++) {
        if (strings[i]) {
            total += sizeof(vxPoolStr) + strings[i]->HeapSize();
        }
    }
    return total;
}
