// The head icon's render entity: a 16 by 16 sprite facing the local player's view.
#include "game/player/PlayerHeadIcon.h"

#include "game/player/Player.h"
#include "renderer/ModelManager.h"

namespace {

const float ICON_RAISE = 16.0f;
const float ICON_SIZE = 16.0f;
const int SHADERPARM_SPRITE_WIDTH = 8;
const int SHADERPARM_SPRITE_HEIGHT = 9;

const char* MaterialKey(int type) { return type == vxPlayerHeadIcon::ICON_LAG ? "mtr_icon_lag" : "mtr_icon_chat"; }

}  // namespace

vxPlayerHeadIcon::vxPlayerHeadIcon() : iconType(ICON_NONE), renderEntity(), iconHandle(-1) {}

vxPlayerHeadIcon::~vxPlayerHeadIcon() { FreeIcon(); }

// May be called with no icon present. Resetting the type along with the handle matters: CreateIcon
// compares against the type, so a stale one would stop the next icon of the same kind from being
// built.
void vxPlayerHeadIcon::FreeIcon() {
    if (iconHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(iconHandle);
    }
    iconHandle = -1;
    iconType = ICON_NONE;
}

bool vxPlayerHeadIcon::CreateIcon(vxPlayer*, int type, const char* materialName, const vxVec3& origin,
                                  const vxMat3& axis) {
    // The same kind is already up, so nothing is touched, not even the position. The false result
    // tells DrawAt to move the existing entity through UpdateIcon instead.
    if (type == iconType) {
        return false;
    }
    FreeIcon();
    // Starts from an empty entity, so no field of the previous icon carries over into the new one.
    renderEntity = renderEntity_t();
    renderEntity.origin = origin;
    renderEntity.axis = axis;
    // Relies on the colour parameters being numbered in a row from red to alpha; 1.0 in each
    // leaves the material's own colour and opacity unscaled.
    for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
        renderEntity.shaderParms[i] = 1.0f;
    }
    renderEntity.shaderParms[SHADERPARM_SPRITE_WIDTH] = ICON_SIZE;
    renderEntity.shaderParms[SHADERPARM_SPRITE_HEIGHT] = ICON_SIZE;
    renderEntity.hModel = renderModelManager ? renderModelManager->FindModel("_sprite") : nullptr;
    renderEntity.noShadow = true;
    renderEntity.noSelfShadow = true;
    renderEntity.customShader = gameLocal->FindMaterial(materialName);
    // The model is handed the entity itself, so the sprite's size parameters have to be set before
    // its bounds are asked for.
    if (renderEntity.hModel) {
        renderEntity.bounds = renderEntity.hModel->Bounds(&renderEntity);
    }
    if (gameRenderWorld) {
        iconHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    }
    iconType = type;
    return true;
}

bool vxPlayerHeadIcon::CreateIcon(vxPlayer* player, int type, const vxVec3& origin, const vxMat3& axis) {
    return CreateIcon(player, type, player->spawnArgs.GetString(MaterialKey(type), "_default"), origin, axis);
}

void vxPlayerHeadIcon::DrawAtJoint(vxPlayer* player, int joint) {
    if (joint == -1) {
        FreeIcon();
        return;
    }
    vxVec3 offset(0.0f, 0.0f, 0.0f);
    vxMat3 axis;
    // Without a joint transform the offset goes back to zero, and the icon then hangs above the
    // entity's origin.
    if (!player->GetAnimator()->GetJointTransform(joint, gameLocal->time, offset, axis)) {
        offset.Zero();
    }
    // The joint offset is in the model's space; the entity's axis turns it into world space. The
    // raise is added afterwards, so it points up the world's z axis however the player is turned.
    const vxVec3 origin = player->GetRenderEntity()->origin + offset * player->GetRenderEntity()->axis;
    DrawAt(player, origin + vxVec3(0.0f, 0.0f, ICON_RAISE));
}

// Meant to be called again for each update, as the sprite takes the axis of the local player's
// view at the time of the call. Lag wins over chat when both are set, and with neither, or with no
// view, the icon is removed.
void vxPlayerHeadIcon::DrawAt(vxPlayer* player, const vxVec3& origin) {
    vxEntity* local = gameLocal->LocalPlayer();
    const renderView_t* view = local ? local->GetRenderView() : nullptr;
    if (!view) {
        FreeIcon();
        return;
    }
    const vxMat3 axis = view->viewAxis;
    int type;
    if (player->isLagged) {
        type = ICON_LAG;
    } else if (player->chatting) {
        type = ICON_CHAT;
    } else {
        FreeIcon();
        return;
    }
    if (!CreateIcon(player, type, origin, axis)) {
        UpdateIcon(origin, axis);
    }
}

void vxPlayerHeadIcon::UpdateIcon(const vxVec3& origin, const vxMat3& axis) {
    renderEntity.origin = origin;
    renderEntity.axis = axis;
    if (iconHandle != -1 && gameRenderWorld) {
        gameRenderWorld->UpdateEntityDef(iconHandle, &renderEntity);
    }
}
