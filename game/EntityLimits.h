// The entity table's numbering: 0 to 31 the clients' players, 32 to 4093 every other entity,
// 4094 the world, 4095 no entity.
#ifndef VX_GAME_ENTITYLIMITS_H
#define VX_GAME_ENTITYLIMITS_H

const int GENTITYNUM_BITS = 12;
const int MAX_GENTITIES = 1 << GENTITYNUM_BITS;
const int ENTITYNUM_NONE = MAX_GENTITIES - 1;
const int ENTITYNUM_MAX_NORMAL = MAX_GENTITIES - 2;
const int MAX_CLIENTS = 32;

#endif
