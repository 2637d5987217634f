// Spawn-argument keys hashed once, the per-slot answer of a key asked often, and the letters
// that rule keys out before a lookup.
#include "game/entities/EntityKey.h"

#include <cstdio>
#include <cstring>

#include "game/entities/Entity.h"

vxEntityKey::vxEntityKey(const char* name) : key(name) {
    for (vxKnownAnswer& answer : known) {
        answer.changeCount = 0;
        answer.index = -1;
    }
}

const vxKeyValue* vxEntityKey::FindAndKeep(const vxEntity* ent) const {
    const vxDict& args = ent->spawnArgs;
    const int number = ent->entityNumber;
    if (number < 0 || number >= MAX_GENTITIES) {
        return args.FindKey(key);
    }
    vxKnownAnswer& answer = known[number];
    const vxKeyValue* found = args.FindKey(key);
    answer.changeCount = args.ChangeCount();
    answer.index = found ? static_cast<int>(found - args.GetKeyVal(0)) : -1;
    return found;
}

float vxEntityKey::Unusable(const vxEntity* ent, float absent) const {
    char absentText[32];
    snprintf(absentText, sizeof(absentText), "%.9g", absent);
    return ent->spawnArgs.GetFloat(key, absentText);
}

vxKeyLetters::vxKeyLetters(const vxDict& dict) : args(dict), changeCount(dict.ChangeCount()) {
    // Gathered in a local array the dictionary cannot alias, so its count and pairs stay in
    // registers through the loop.
    uint64_t gathered[16] = {};
    const int count = dict.GetNumKeyVals();
    const vxKeyValue* pairs = dict.GetKeyVal(0);
    for (int i = 0; i < count; i++) {
        const int code = LetterCode(pairs[i].GetKey().c_str());
        gathered[code >> 6] |= 1ull << (code & 63);
    }
    memcpy(bits, gathered, sizeof(bits));
}

float vxKeyLetters::Float(const vxDictKey& key, float absent) const {
    const vxKeyValue* kv = Find(key);
    return kv ? vxDict::FloatValue(kv->GetValue().c_str()) : absent;
}

bool vxKeyLetters::Bool(const vxDictKey& key) const {
    const vxKeyValue* kv = Find(key);
    return kv ? vxDict::BoolValue(kv->GetValue().c_str()) : false;
}

int vxKeyLetters::Int(const vxDictKey& key) const {
    const vxKeyValue* kv = Find(key);
    return kv ? vxDict::IntValue(kv->GetValue().c_str()) : 0;
}

const char* vxKeyLetters::String(const vxDictKey& key) const {
    const vxKeyValue* kv = Find(key);
    return kv ? kv->GetValue().c_str() : "";
}
