// The ammunition types: numbers 0 to 15 named by the entity definition "ammo_types", with the
// display names of "ammo_names". A bad table or name is a game error.
#ifndef VX_GAME_PLAYER_AMMOTYPES_H
#define VX_GAME_PLAYER_AMMOTYPES_H

// The type number of a type name; 0 for an empty name.
int GetAmmoNumForName(const char* ammoName);
// The type name of a number; null when no type has it.
const char* GetAmmoNameForNum(int ammoNum);
// The display name of a type number; "" when it has none.
const char* GetAmmoPickupName(int ammoNum);

#endif
