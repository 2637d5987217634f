// The shared string pools behind the dictionaries: each text lives once in its pool as a
// reference-counted vxPoolStr, found again through a hash of the text under the pool's case rule.
#ifndef VX_CORE_LIB_STRPOOL_H
#define VX_CORE_LIB_STRPOOL_H

#include <cstddef>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxStrPool;

// The hash under which the pools and the dictionaries file their texts in their hash indices:
// eight bytes a step through a multiplying mix, 'A' to 'Z' folded when foldCase is set, rather
// than the engine's name hash. That sum of weighted bytes gives texts that differ only in a few
// characters the same values (10,000 numbered keys share about 1,200 of them), which keeps large
// indices slow whatever their bucket count. It is private to the indices; nothing stored uses it.
int vxTextIndexHash(const char* text, bool foldCase);
// The same of the text's first length bytes, for a caller that knows its length.
int vxTextIndexHash(const char* text, int length, bool foldCase);

// A text owned by a pool. Holders take and release references through the pool; they never
// copy, change or free the string themselves.
class vxPoolStr : public vxStr {
    friend class vxStrPool;

public:
    // Null once the pool has been cleared while this string still had holders.
    const vxStrPool* GetPool() const { return pool; }
    int GetUserCount() const { return userCount; }
    // Bytes of the text's heap buffer; 0 while it fits the inline buffer.
    size_t HeapSize() const { return Allocated() > BASE_BUFFER_SIZE ? static_cast<size_t>(Allocated()) : 0; }
    // vxTextIndexHash of the text, case folded, whatever the pool's case rule: the dictionaries
    // file their keys under the same number, so a key is hashed once.
    int FoldedHash() const { return foldedHash; }

private:
    vxPoolStr(const char* text, int hash) : vxStr(text), pool(nullptr), userCount(0), poolIndex(-1), foldedHash(hash) {}
    ~vxPoolStr() {}
    vxPoolStr(const vxPoolStr&) = delete;
    vxPoolStr& operator=(const vxPoolStr&) = delete;

    vxStrPool* pool;
    int userCount;
    int poolIndex;  // slot in the pool's list, so that freeing finds it at once
    int foldedHash;
};

class vxStrPool {
public:
    vxStrPool();
    ~vxStrPool();

    // Decides the comparison: set it only while the pool is empty. Either way texts are filed
    // under their case-folded hash, so spellings of one text share a bucket.
    void SetCaseSensitive(bool newCaseSensitive) { caseSensitive = newCaseSensitive; }
    bool IsCaseSensitive() const { return caseSensitive; }

    int Num() const { return numStrings; }
    // In the order the strings were pooled.
    const vxPoolStr* operator[](int index) const {
        if (strings.Num() != numStrings) {
            Compact();
        }
        return strings[index];
    }

    // The pooled string equal to the text with one more holder, made when absent. In a
    // case-insensitive pool it keeps the spelling it was first pooled with.
    const vxPoolStr* AllocString(const char* text);
    // The same for a caller that has the text's length (strlen) and its folded hash
    // (vxTextIndexHash with foldCase set) already.
    const vxPoolStr* AllocString(const char* text, int length, int foldedHash);
    // The same for a caller that has the length only: a recently pooled text is found without
    // hashing it.
    const vxPoolStr* AllocString(const char* text, int length);
    // The pooled string that is exactly the text (strlen length), when it is among those pooled
    // or found lately; null otherwise, which does not mean the pool lacks it. No holder is added.
    const vxPoolStr* FindRecent(const char* text, int length) const;
    // Drops one holder; the string goes when the last one does. Most pooled texts have many
    // holders, so that case is a count here rather than a call.
    void FreeString(const vxPoolStr* poolStr) {
        if (poolStr != nullptr && poolStr->pool == this && poolStr->userCount > 1) {
            const_cast<vxPoolStr*>(poolStr)->userCount--;
            return;
        }
        FreeLastOrForeign(poolStr);
    }
    // One more holder of the same string when it is ours, else AllocString of its text.
    const vxPoolStr* CopyString(const vxPoolStr* poolStr);
    // Empties the pool whatever the counts.
    void Clear();

    // The byte total reported by the console's memory command.
    size_t Size() const;

private:
    vxStrPool(const vxStrPool&) = delete;
    vxStrPool& operator=(const vxStrPool&) = delete;

    bool SameText(const vxPoolStr* pooled, const char* text, int length, int foldedHash) const;
    static int RecentSlot(const char* text, int length);
    // FreeString of a last holder, an orphan or another pool's string.
    void FreeLastOrForeign(const vxPoolStr* poolStr);
    // Closes the gaps freed strings left, keeping the order, and hashes the rest again.
    void Compact() const;

    // Doubles the buckets once the strings outnumber them, so chains stay short in a big pool.
    void GrowHash();

    bool caseSensitive;
    // A freed string leaves a null slot: removing it from the middle would renumber every
    // later string and the hash with them. The gaps are closed once they outnumber the strings
    // (and before an index is read), so freeing costs the same at any pool size.
    mutable vxList<vxPoolStr*> strings;
    mutable vxHashIndex hash;
    int numStrings;
    // The strings pooled or found lately, by a few of their bytes: dictionaries refilled by a
    // restore or a respawn come back to the same few texts, which are then found without
    // hashing them. A string leaves its slot when it is destroyed.
    static const int RECENT_SLOTS = 64;
    vxPoolStr* recent[RECENT_SLOTS];
};

#endif
