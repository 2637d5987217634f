// The ammunition-type lookups over the entity definitions "ammo_types" (type name to number)
// and "ammo_names" (type name to display name). Both tables must exist: a missing one is a game
// error even for an empty type name, so a broken game folder shows at the first lookup.
#include "game/player/AmmoTypes.h"

#include <charconv>

#include "core/lib/Str.h"
#include "game/GameServices.h"
#include "game/player/PlayerInventory.h"

namespace {

const vxDict& AmmoTable(const char* defName) {
    const vxDict* dict = gameLocal->LookupEntityDefDict(defName, false);
    if (!dict) {
        gameLocal->RaiseError("Could not find entity definition for '%s'\n", defName);
    }
    return *dict;
}

}  // namespace

int GetAmmoNumForName(const char* ammoName) {
    const vxDict& types = AmmoTable("ammo_types");
    if (!ammoName || !ammoName[0]) {
        return 0;
    }
    if (!types.FindKey(ammoName)) {
        gameLocal->RaiseError("Unknown ammo type '%s'", ammoName);
    }
    const int num = types.GetInt(ammoName, "-1");
    // Taken as unsigned, so a negative number is out of range too.
    if (static_cast<unsigned int>(num) > MAX_AMMO_TYPES - 1) {
        gameLocal->RaiseError("Ammo type '%s' value out of range.  Maximum ammo types is %d.\n", ammoName,
                              MAX_AMMO_TYPES);
    }
    return num;
}

const char* GetAmmoNameForNum(int ammoNum) {
    const vxDict& types = AmmoTable("ammo_types");
    char text[16];
    *std::to_chars(text, text + sizeof(text) - 1, ammoNum).ptr = '\0';
    for (int i = 0; i < types.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = types.GetKeyVal(i);
        if (vxStr::Compare(kv->GetValue().c_str(), text) == 0) {
            return kv->GetKey().c_str();
        }
    }
    return nullptr;
}

const char* GetAmmoPickupName(int ammoNum) {
    const vxDict& names = AmmoTable("ammo_names");
    const char* ammoName = GetAmmoNameForNum(ammoNum);
    if (!ammoName || !ammoName[0]) {
        return "";
    }
    for (int i = 0; i < names.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = names.GetKeyVal(i);
        if (vxStr::CompareNoCase(kv->GetKey().c_str(), ammoName) == 0) {
            return kv->GetValue().c_str();
        }
    }
    return "";
}
