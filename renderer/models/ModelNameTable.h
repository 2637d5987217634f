// vxModelNameTable: the records of a model file by name, for the readers of scene files that
// name tens of thousands of nodes. A name is found in constant time; setting a present name
// replaces its value. The walk in table order gives the order a vxHashTable of 256 buckets
// gives (bucket by bucket, each in name order), so what is built from the walk stays as it was.
#ifndef VX_RENDERER_MODELS_MODELNAMETABLE_H
#define VX_RENDERER_MODELS_MODELNAMETABLE_H

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lib/HashTable.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

template <class Type>
class vxModelNameTable {
public:
    void Set(const char* key, const Type& value) {
        const auto found = byName.find(key);
        if (found != byName.end()) {
            entries[found->second].value = value;
            return;
        }
        byName.emplace(key, static_cast<int>(entries.size()));
        entries.push_back(entry_t{key, value});
    }

    // Null when the name is absent.
    Type* Get(const char* key) {
        const auto found = byName.find(key);
        return found != byName.end() ? &entries[found->second].value : nullptr;
    }
    const Type* Get(const char* key) const {
        const auto found = byName.find(key);
        return found != byName.end() ? &entries[found->second].value : nullptr;
    }

    void Clear() {
        entries.clear();
        byName.clear();
    }

    int Num() const { return static_cast<int>(entries.size()); }

    // Every value in table order.
    void GetValues(vxList<Type>& out) const {
        std::vector<int> order(entries.size());
        for (size_t i = 0; i < order.size(); i++) {
            order[i] = static_cast<int>(i);
        }
        std::vector<int> buckets(entries.size());
        for (size_t i = 0; i < entries.size(); i++) {
            buckets[i] = vxHashTable<Type>::GetHashKey(entries[i].key.c_str()) & (TABLE_ORDER_BUCKETS - 1);
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (buckets[a] != buckets[b]) {
                return buckets[a] < buckets[b];
            }
            return vxStr::Compare(entries[a].key.c_str(), entries[b].key.c_str()) < 0;
        });
        out.Clear();
        out.Resize(order.empty() ? 1 : static_cast<int>(order.size()));
        for (int i : order) {
            out.Append(entries[i].value);
        }
    }

private:
    static const int TABLE_ORDER_BUCKETS = 256;
    struct entry_t {
        std::string key;
        Type value;
    };
    std::vector<entry_t> entries;  // in the order first set
    std::unordered_map<std::string, int> byName;
};

#endif
