// The shared string pools: allocation, reference counting and the clearing at library stop.
#include "core/lib/StrPool.h"

#include <cstdint>
#include <cstring>

vxStrPool::vxStrPool() : caseSensitive(true), strings(16), numStrings(0) { memset(recent, 0, sizeof(recent)); }

// At process exit any string still held is orphaned like in Clear, so holders destroyed after
// the pool can still let go of it.
vxStrPool::~vxStrPool() { Clear(); }

namespace {

// Eight bytes of text as one number, the first byte lowest on any host.
uint64_t TextWord(const byte* text) {
    uint64_t word;
    memcpy(&word, text, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The last one to seven bytes the same way, read without passing the end: two four-byte reads
// or three single bytes, which may overlap; a byte read twice lands in the same place both times.
uint64_t TextTail(const byte* text, size_t count) {
    if (count >= 4) {
        const uint64_t low = ReadLittleUInt32(text);
        const uint64_t high = ReadLittleUInt32(text + count - 4);
        return low | (high << (8 * (count - 4)));
    }
    const size_t middle = count / 2;
    return static_cast<uint64_t>(text[0]) | (static_cast<uint64_t>(text[middle]) << (8 * middle)) |
           (static_cast<uint64_t>(text[count - 1]) << (8 * (count - 1)));
}

// 'A' to 'Z' in each byte of the word to 'a' to 'z', all other bytes as they are.
uint64_t FoldWord(uint64_t word) {
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t highBits = ones * 0x80;
    const uint64_t low7 = word & ~highBits;
    // The high bit of each byte: set where the low seven bits are at least 'A', or past 'Z'.
    const uint64_t atLeastA = low7 + ones * (0x80 - 'A');
    const uint64_t pastZ = low7 + ones * (0x80 - 'Z' - 1);
    const uint64_t upper = atLeastA & ~pastZ & ~word & highBits;
    return word | (upper >> 2);
}

uint64_t MixWord(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * 0xbf58476d1ce4e5b9ull;
    return hash ^ (hash >> 29);
}

}  // namespace

int vxTextIndexHash(const char* text, bool foldCase) {
    return vxTextIndexHash(text, static_cast<int>(strlen(text)), foldCase);
}

// Eight bytes a step: a byte at a time was most of a dictionary restore's cost.
int vxTextIndexHash(const char* text, int length, bool foldCase) {
    const byte* c = reinterpret_cast<const byte*>(text);
    size_t left = static_cast<size_t>(length);
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ left;
    for (; left >= 8; left -= 8, c += 8) {
        const uint64_t word = TextWord(c);
        hash = MixWord(hash, foldCase ? FoldWord(word) : word);
    }
    if (left > 0) {
        const uint64_t word = TextTail(c, left);
        hash = MixWord(hash, foldCase ? FoldWord(word) : word);
    }
    hash = (hash ^ (hash >> 32)) * 0x94d049bb133111ebull;
    hash ^= hash >> 31;
    return static_cast<int>(static_cast<uint32_t>(hash ^ (hash >> 32)));
}

// Texts are unique in a pool, so refiling them under more buckets changes no lookup's answer.
void vxStrPool::GrowHash() {
    hash.FreeAndResize(hash.GetHashSize() * 2, hash.GetIndexSize());
    for (int i = 0; i < strings.Num(); i++) {
        if (strings[i]) {
            hash.Add(strings[i]->foldedHash, i);
        }
    }
}

// Equal bytes, without a library call for the short texts dictionaries hold: words read from
// both ends, which may overlap.
static inline bool SameBytes(const char* a, const char* b, int length) {
    if (length > 16) {
        return memcmp(a, b, static_cast<size_t>(length)) == 0;
    }
    if (length >= 8) {
        uint64_t a0, b0, a1, b1;
        memcpy(&a0, a, 8);
        memcpy(&b0, b, 8);
        memcpy(&a1, a + length - 8, 8);
        memcpy(&b1, b + length - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    if (length >= 4) {
        uint32_t a0, b0, a1, b1;
        memcpy(&a0, a, 4);
        memcpy(&b0, b, 4);
        memcpy(&a1, a + length - 4, 4);
        memcpy(&b1, b + length - 4, 4);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    for (int i = 0; i < length; i++) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Texts equal under either rule have the same length and folded hash: folding changes no byte
// count. Both are compared first, so a bucket's other texts cost no byte compare.
inline bool vxStrPool::SameText(const vxPoolStr* pooled, const char* text, int length, int foldedHash) const {
    if (pooled->foldedHash != foldedHash || pooled->Length() != length) {
        return false;
    }
    const char* stored = pooled->c_str();
    // Most texts come back in the spelling they were pooled with.
    if (SameBytes(stored, text, length)) {
        return true;
    }
    return !caseSensitive && vxStr::CompareNoCase(stored, text) == 0;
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
        hash.Add(strings[i]->foldedHash, i);
    }
}

// The length and the first and last bytes: texts of one dictionary mostly differ in one of them.
int vxStrPool::RecentSlot(const char* text, int length) {
    if (length == 0) {
        return 0;
    }
    const int mix = length * 7 + static_cast<byte>(text[0]) + static_cast<byte>(text[length - 1]) * 3;
    return mix & (RECENT_SLOTS - 1);
}

const vxPoolStr* vxStrPool::FindRecent(const char* text, int length) const {
    const vxPoolStr* poolStr = recent[RecentSlot(text, length)];
    if (poolStr != nullptr && poolStr->Length() == length && SameBytes(poolStr->c_str(), text, length)) {
        return poolStr;
    }
    return nullptr;
}

const vxPoolStr* vxStrPool::AllocString(const char* text) { return AllocString(text, static_cast<int>(strlen(text))); }

const vxPoolStr* vxStrPool::AllocString(const char* text, int length) {
    const vxPoolStr* known = FindRecent(text, length);
    if (known != nullptr) {
        const_cast<vxPoolStr*>(known)->userCount++;
        return known;
    }
    return AllocString(text, length, vxTextIndexHash(text, length, true));
}

const vxPoolStr* vxStrPool::AllocString(const char* text, int length, int foldedHash) {
    VX_ASSERT(length == static_cast<int>(strlen(text)) && foldedHash == vxTextIndexHash(text, length, true));
    const int key = foldedHash;
    for (int i = hash.First(key); i != -1; i = hash.Next(i)) {
        if (SameText(strings[i], text, length, key)) {
            strings[i]->userCount++;
            // Filed by its own spelling, which its removal below finds again.
            recent[RecentSlot(strings[i]->c_str(), length)] = strings[i];
            return strings[i];
        }
    }
    vxPoolStr* poolStr = new vxPoolStr(text, foldedHash);
    poolStr->pool = this;
    poolStr->userCount = 1;
    poolStr->poolIndex = strings.Append(poolStr);
    hash.Add(key, poolStr->poolIndex);
    recent[RecentSlot(text, length)] = poolStr;
    numStrings++;
    if (numStrings > hash.GetHashSize()) {
        GrowHash();
    }
    return poolStr;
}

void vxStrPool::FreeLastOrForeign(const vxPoolStr* constStr) {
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
    hash.Remove(poolStr->foldedHash, index);
    strings[index] = nullptr;
    numStrings--;
    vxPoolStr*& slot = recent[RecentSlot(poolStr->c_str(), poolStr->Length())];
    if (slot == poolStr) {
        slot = nullptr;
    }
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
    memset(recent, 0, sizeof(recent));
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
