// The ammunition-type lookups. Skeleton: every lookup answers "no ammunition" until the tables
// are read.
#include "game/player/AmmoTypes.h"

int GetAmmoNumForName(const char*) { return 0; }
const char* GetAmmoNameForNum(int) { return nullptr; }
const char* GetAmmoPickupName(int) { return ""; }
