// A player that goes through the spawn of the actor it is and not through its own: for tests of
// other code that need a player's record, without the player's client slot, script object,
// body joints and spawn point.
#ifndef VX_TESTS_GAME_PLAYER_BAREPLAYER_H
#define VX_TESTS_GAME_PLAYER_BAREPLAYER_H

#include "game/player/Player.h"

template <class T = vxPlayer>
T* SpawnBarePlayer(const vxDict& args = vxDict()) {
    gameLocal->spawnArgs = args;
    T* player = new T;
    vxActor::Type.RunSpawnChain(player);
    gameLocal->spawnArgs.Clear();
    return player;
}

#endif
