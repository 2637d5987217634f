// vxHashTable: a table of values keyed by text, with a power-of-two bucket count. Each chain
// keeps its keys in case-sensitive order; setting a present key replaces its value.
#ifndef VX_CORE_LIB_HASHTABLE_H
#define VX_CORE_LIB_HASHTABLE_H

#include <cstdint>
#include <cstring>

#include "core/lib/List.h"
#include "core/lib/Str.h"

template <class Type>
class vxHashTable {
public:
    explicit vxHashTable(int bucketCount = 256) : tableSize(bucketCount < 1 ? 1 : bucketCount), numEntries(0) {
        // Round up to a power of two so the hash can be masked.
        while (tableSize & (tableSize - 1)) {
            tableSize++;
        }
        heads = new node_t*[tableSize];
        memset(heads, 0, sizeof(node_t*) * tableSize);
    }
    ~vxHashTable() {
        Clear();
        delete[] heads;
    }
    vxHashTable(const vxHashTable&) = delete;
    vxHashTable& operator=(const vxHashTable&) = delete;

    void Set(const char* key, const Type& value) {
        node_t** link = &heads[GetHash(key)];
        for (node_t* node = *link; node; link = &node->next, node = *link) {
            const int order = vxStr::Compare(node->key.c_str(), key);
            if (order == 0) {
                node->value = value;
                return;
            }
            if (order > 0) {
                break;
            }
        }
        *link = new node_t(key, value, *link);
        numEntries++;
    }

    // Null when the key is absent.
    Type* Get(const char* key) const {
        for (node_t* node = heads[GetHash(key)]; node; node = node->next) {
            const int order = vxStr::Compare(node->key.c_str(), key);
            if (order == 0) {
                return &node->value;
            }
            if (order > 0) {
                break;
            }
        }
        return nullptr;
    }

    void Clear() {
        for (int i = 0; i < tableSize; i++) {
            node_t* node = heads[i];
            while (node) {
                node_t* next = node->next;
                delete node;
                node = next;
            }
            heads[i] = nullptr;
        }
        numEntries = 0;
    }

    int Num() const { return numEntries; }

    // Every value in table order (chain by chain, each chain in key order), in one pass.
    void GetValues(vxList<Type>& out) const {
        out.Clear();
        out.Resize(numEntries > 0 ? numEntries : 1);
        for (int i = 0; i < tableSize; i++) {
            for (node_t* node = heads[i]; node; node = node->next) {
                out.Append(node->value);
            }
        }
    }

    // The value of the index-th entry in bucket and chain order, for walking the whole table
    // (a walk costs the square of its length); null past the end.
    Type* GetIndex(int index) const {
        for (int i = 0; i < tableSize; i++) {
            for (node_t* node = heads[i]; node; node = node->next) {
                if (index-- == 0) {
                    return &node->value;
                }
            }
        }
        return nullptr;
    }

    // The sum of each character code times its index plus 119, wrapping: a long key must not
    // overflow.
    static int GetHashKey(const char* key) {
        uint32_t hash = 0;
        for (uint32_t i = 0; key[i]; i++) {
            hash += static_cast<unsigned char>(key[i]) * (i + 119);
        }
        return static_cast<int>(hash);
    }

private:
    struct node_t {
        vxStr key;
        Type value;
        node_t* next;
        node_t(const char* k, const Type& v, node_t* n) : key(k), value(v), next(n) {}
    };

    int GetHash(const char* key) const { return GetHashKey(key) & (tableSize - 1); }

    node_t** heads;
    int tableSize;
    int numEntries;
};

#endif
