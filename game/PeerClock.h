// The clock limits a server and its clients hold each other to, shared by the session and the
// game's network code.
#ifndef VX_GAME_PEERCLOCK_H
#define VX_GAME_PEERCLOCK_H

// A server changes its map once its clock passes this, so the game times it sends lie between 0
// and a little past it, its frames a sixteenth of that: a peer's clock outside is refused before
// any clock adds to it, which leaves the client days of headroom below INT_MAX.
const int MAP_CHANGE_TIME = 0x70000000;
const int MAX_PEER_GAME_TIME = MAP_CHANGE_TIME + 0x01000000;
const int MAX_PEER_GAME_FRAME = MAX_PEER_GAME_TIME / 16;

#endif
