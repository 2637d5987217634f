// The engine's way into the game.
#ifndef VX_GAME_GAME_H
#define VX_GAME_GAME_H

class vxGame {
public:
    virtual ~vxGame() {}

    virtual void InitGame() = 0;
    virtual void ShutdownGame() = 0;
};

// Null until the game part exists.
extern vxGame* game;

#endif
