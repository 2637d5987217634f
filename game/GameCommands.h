// The game's console commands.
#ifndef VX_GAME_GAMECOMMANDS_H
#define VX_GAME_GAMECOMMANDS_H

class vxGameCommands {
public:
    static void Register();
};

#endif
