// vxPlayerHeadIcon: the sprite drawn over another player's head in multiplayer while it lags or
// chats. It is either absent (no render entity) or present with one render entity, made anew
// only when the kind of icon changes.
#ifndef VX_GAME_PLAYER_PLAYERHEADICON_H
#define VX_GAME_PLAYER_PLAYERHEADICON_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/RenderWorld.h"

class vxPlayer;

class vxPlayerHeadIcon {
public:
    enum { ICON_LAG, ICON_CHAT, ICON_NONE };

    vxPlayerHeadIcon();
    ~vxPlayerHeadIcon();

    void FreeIcon();
    // True when a new render entity was made for the type.
    bool CreateIcon(vxPlayer* player, int type, const char* materialName, const vxVec3& origin, const vxMat3& axis);
    // The material named by the player's spawn key of the type ("_default" without one).
    bool CreateIcon(vxPlayer* player, int type, const vxVec3& origin, const vxMat3& axis);
    void DrawAtJoint(vxPlayer* player, int joint);
    void DrawAt(vxPlayer* player, const vxVec3& origin);
    void UpdateIcon(const vxVec3& origin, const vxMat3& axis);

    int iconType;
    renderEntity_t renderEntity;
    int iconHandle;  // of the render world; -1 while none

    vxPlayerHeadIcon(const vxPlayerHeadIcon&) = delete;
    vxPlayerHeadIcon& operator=(const vxPlayerHeadIcon&) = delete;
};

#endif
