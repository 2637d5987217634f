// The engine's way into the game.
#ifndef VX_GAME_GAME_H
#define VX_GAME_GAME_H

class vxDict;

class vxGame {
public:
    virtual ~vxGame() {}

    virtual void InitGame() = 0;
    virtual void ShutdownGame() = 0;
    // Loads the media that the dictionary's keys name; null precaches nothing.
    virtual void PrecacheDictMedia(const vxDict* dict) = 0;
    // The game time in milliseconds that materials of entities in the time group see.
    virtual int GetGameTime(int timeGroup) = 0;
    // Told the time group of every entity the renderer is about to draw.
    virtual void RendererViewHook(int timeGroup) = 0;
};

// Null until the game part exists.
extern vxGame* game;

#endif
