// Path lookup in a JSON tree: keys joined by a separator of the caller's choice, and keys or
// decimal indexes in brackets (a.b[2].c). Failures are printed on standard output, not through
// the common object, and answer a null pointer.
#include <cstdio>

#include "core/text/Json.h"

namespace {

enum { PATH_KEY, PATH_AFTER_SEPARATOR, PATH_AFTER_INDEX };

bool CurrentIsNull(const vxJSONValue* current) {
    if (!current) {
        puts("[JSON]: current root value is null");
        return true;
    }
    return false;
}

// Steps with the key unless the walk is already at a null value; empties the key either way.
bool Step(vxJSONValue** current, vxStr& key) {
    if (CurrentIsNull(*current)) {
        return false;
    }
    const bool stepped = vxJSONValue::FindPathStep(current, key.c_str());
    key.MakeEmpty();
    return stepped;
}

// Decimal digits only, and small enough for an int; an index too long for one is not found.
bool ReadIndex(const char* key, int* index, bool* tooLarge) {
    *tooLarge = false;
    if (!key[0]) {
        return false;
    }
    long long value = 0;
    for (const char* p = key; *p; p++) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        if (value <= 0x7fffffff) {
            value = value * 10 + (*p - '0');
        }
    }
    if (value > 0x7fffffff) {
        *tooLarge = true;
        value = 0;
    }
    *index = static_cast<int>(value);
    return true;
}

}  // namespace

vxJSONValue* vxJSONValue::FindPath(vxJSONValue* root, const char* path, char separator) {
    vxJSONValue* current = root;
    vxStr key;
    int state = PATH_KEY;
    if (!path) {
        return current;
    }
    for (const char* p = path; *p; p++) {
        const char c = *p;
        if (c == separator) {
            if (state == PATH_AFTER_SEPARATOR) {
                printf("[JSON]: require key, but found separator '%c'\n", separator);
                return nullptr;
            }
            if (state == PATH_KEY) {
                if (key.Length() == 0) {
                    printf("[JSON]: current key is empty when find '%c'\n", separator);
                    return nullptr;
                }
                if (!Step(&current, key)) {
                    return nullptr;
                }
            }
            key.MakeEmpty();
            state = PATH_AFTER_SEPARATOR;
        } else if (c == '[') {
            if (state == PATH_AFTER_SEPARATOR) {
                puts("[JSON]: require key, but found '['");
                return nullptr;
            }
            if (key.Length() > 0 && !Step(&current, key)) {
                return nullptr;
            }
            // Everything up to the "]" is the key, separators and "[" included.
            for (p++; *p && *p != ']'; p++) {
                key.Append(*p);
            }
            if (!*p) {
                puts("[JSON]: missing ']'");
                return nullptr;
            }
            if (key.Length() == 0) {
                puts("[JSON]: index is empty in []");
                return nullptr;
            }
            if (!Step(&current, key)) {
                return nullptr;
            }
            state = PATH_AFTER_INDEX;
        } else {
            if (state == PATH_AFTER_INDEX) {
                printf("[JSON]: require . or [, but found '%c'\n", c);
                return nullptr;
            }
            key.Append(c);
            state = PATH_KEY;
        }
        if (CurrentIsNull(current)) {
            return nullptr;
        }
    }
    if (state == PATH_AFTER_SEPARATOR) {
        puts("[JSON]: require key, but read EOL");
        return nullptr;
    }
    if (key.Length() > 0) {
        Step(&current, key);
    }
    return current;
}

bool vxJSONValue::FindPathStep(vxJSONValue** current, const char* key) {
    vxJSONValue* value = current ? *current : nullptr;
    if (CurrentIsNull(value)) {
        return false;
    }
    if (!key) {
        key = "";
    }
    if (value->type == JSON_OBJECT) {
        // Found through the table, which holds exactly the keys of the key list.
        vxJSONValue* member = value->payload.object->Find(key);
        if (!member) {
            printf("[JSON]: not found key '%s' in object\n", key);
            *current = nullptr;
            return false;
        }
        *current = member;
        return true;
    }
    if (value->type == JSON_ARRAY) {
        for (const char* p = key; *p; p++) {
            if (*p < '0' || *p > '9') {
                printf("[JSON]: index '%s' not number in array\n", key);
                *current = nullptr;
                return false;
            }
        }
        int index = 0;
        bool tooLarge = false;
        if (!ReadIndex(key, &index, &tooLarge)) {
            printf("[JSON]: not array index '%s'\n", key);
            *current = nullptr;
            return false;
        }
        if (tooLarge || index >= value->payload.array->Num()) {
            printf("[JSON]: not found index '%s' in array\n", key);
            *current = nullptr;
            return false;
        }
        *current = &(*value->payload.array)[index];
        return true;
    }
    puts("[JSON]: not object or array");
    *current = nullptr;
    return false;
}
