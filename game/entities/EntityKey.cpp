// Spawn-argument keys hashed once, and the per-slot place of a key asked often.
#include "game/entities/EntityKey.h"

#include <cstdlib>
#include <cstring>

#include "game/entities/Entity.h"

const char* KeyValueOr(const vxDict& args, const vxDictKey& key, const char* defaultString) {
    const vxKeyValue* kv = args.FindKey(key);
    return kv ? kv->GetValue().c_str() : defaultString;
}

// Most defaults and many values are a few plain digits ("0", "70"): read without the C library.
// Seven digits stay below 2^24, so the float is exactly what atof gives too.
static bool SmallWholeText(const char* text, int& value) {
    value = 0;
    int i = 0;
    for (; text[i] >= '0' && text[i] <= '9'; i++) {
        if (i == 7) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return i > 0 && text[i] == '\0';
}

bool KeyBool(const vxDict& args, const vxDictKey& key, const char* defaultString) {
    return KeyInt(args, key, defaultString) != 0;
}

int KeyInt(const vxDict& args, const vxDictKey& key, const char* defaultString) {
    const char* text = KeyValueOr(args, key, defaultString ? defaultString : "0");
    int value;
    return SmallWholeText(text, value) ? value : atoi(text);
}

float KeyFloat(const vxDict& args, const vxDictKey& key, const char* defaultString) {
    const char* text = KeyValueOr(args, key, defaultString ? defaultString : "0");
    int value;
    return SmallWholeText(text, value) ? static_cast<float>(value) : static_cast<float>(atof(text));
}

vxEntityKey::vxEntityKey(const char* name) : key(name), length(static_cast<int>(strlen(name))) {
    for (int& place : places) {
        place = -1;
    }
}

// The exact text, a cheap test for a short key; one stored in another case is found the full way.
bool vxEntityKey::IsKeyText(const vxStr& text) const {
    if (text.Length() != length) {
        return false;
    }
    const char* a = text.c_str();
    const char* b = key.Text();
    for (int i = 0; i < length; i++) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

const vxKeyValue* vxEntityKey::Find(const vxEntity* ent) const {
    const vxDict& args = ent->spawnArgs;
    const int number = ent->entityNumber;
    if (number < 0 || number >= MAX_GENTITIES) {
        return args.FindKey(key);
    }
    const vxKeyValue* kept = args.GetKeyVal(places[number]);
    if (kept && IsKeyText(kept->GetKey())) {
        return kept;
    }
    const vxKeyValue* found = args.FindKey(key);
    places[number] = found ? static_cast<int>(found - args.GetKeyVal(0)) : -1;
    return found;
}
