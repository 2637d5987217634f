// The player's developer tools over the attack button: while "g_dragEntity" is set the dragger
// runs instead of the weapon, and while "g_editEntityMode" is set a press picks the edit
// selection without firing.
#include "game/EditSelection.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"

bool vxPlayer::UpdateEditTools() {
    if (g_dragEntity.GetBool()) {
        dragSupport.Update(this);
        return true;
    }
    if (g_editEntityMode.GetInteger() != 0 && gameLocal->editSelection && (userCmd.buttons & UCB_ATTACK)) {
        vxVec3 origin;
        vxMat3 axis;
        GetViewPosition(origin, axis);
        return gameLocal->editSelection->PickEntity(origin, axis[0], this);
    }
    return false;
}
