// Keys the game asks of spawn arguments on every touch, activation or gathering: hashed once,
// their values parsed as vxDict's number getters parse them, and a lookup that first tries
// where the key stood in the entity's dictionary the last time it was asked.
#ifndef VX_GAME_ENTITIES_ENTITYKEY_H
#define VX_GAME_ENTITIES_ENTITYKEY_H

#include "core/lib/Dict.h"
#include "game/EntityLimits.h"

class vxEntity;

// The key's value, or the default when the dictionary lacks it.
const char* KeyValueOr(const vxDict& args, const vxDictKey& key, const char* defaultString);
// As vxDict's GetBool, GetInt and GetFloat: a null default reads as "0".
bool KeyBool(const vxDict& args, const vxDictKey& key, const char* defaultString = "0");
int KeyInt(const vxDict& args, const vxDictKey& key, const char* defaultString = "0");
float KeyFloat(const vxDict& args, const vxDictKey& key, const char* defaultString = "0");

// A key asked of the same entities again and again. The place it held in an entity's spawn
// arguments is kept per entity slot and taken only while the key there is still that text: keys
// are unique in a dictionary, so the answer is always FindKey's, and a changed dictionary or a
// reused slot costs one full lookup.
class vxEntityKey {
public:
    explicit vxEntityKey(const char* name);

    const vxKeyValue* Find(const vxEntity* ent) const;
    const vxDictKey& Key() const { return key; }

private:
    bool IsKeyText(const vxStr& text) const;

    vxDictKey key;
    int length;
    mutable int places[MAX_GENTITIES];  // -1 for none known
};

#endif
