// vxPlayerHeadIcon: the icon drawn over a player's head in multiplayer (chatting, lagging).
#ifndef VX_GAME_PLAYER_PLAYERHEADICON_H
#define VX_GAME_PLAYER_PLAYERHEADICON_H

struct vxPlayerHeadIcon {
    vxPlayerHeadIcon() : renderHandle(-1) {}

    int renderHandle;  // of the render world; -1 while none
};

#endif
