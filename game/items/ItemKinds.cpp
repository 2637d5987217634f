// The item kinds: powerups, video discs, PDAs, interact items, the objective, the inventory
// remover and the objective completion.
#include "game/items/ItemKinds.h"

#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/player/Player.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

// The kinds differ in which step of the item they replace: some override GiveToPlayer, the
// interact item answers touches and interactions itself, and the objective and remover entities
// react to activation. Activating an objective fills the HUD, records the objective and sets
// "objEnabled" on the completion entity with the same "objectivetitle", without which that entity
// ignores its own activation. Both then run the same chain of posted events: wait, store the
// player's position, and poll the distance until the entity can remove itself. The picture is
// written and later shown through one path function, so both uses name the same file.
CLASS_DECLARATION(vxItem, vxItemPowerup)
END_CLASS

CLASS_DECLARATION(vxItem, vxVideoCDItem)
END_CLASS

CLASS_DECLARATION(vxItem, vxPDAItem)
END_CLASS

CLASS_DECLARATION(vxItem, vxItemInteract)
EVENT(EV_Touch, vxItemInteract::Event_Touch)
EVENT(EV_Interact, vxItemInteract::Event_Interact)
END_CLASS

CLASS_DECLARATION(vxItem, vxObjective)
EVENT(EV_Activate, vxObjective::Event_Activate)
EVENT(EV_GetPlayerPos, vxObjective::Event_GetPlayerPos)
EVENT(EV_HideObjective, vxObjective::Event_HideObjective)
EVENT(EV_CamShot, vxObjective::Event_CamShot)
END_CLASS

CLASS_DECLARATION(vxEntity, vxItemRemover)
EVENT(EV_Activate, vxItemRemover::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxItemRemover, vxObjectiveComplete)
EVENT(EV_Activate, vxObjectiveComplete::Event_Activate)
EVENT(EV_GetPlayerPos, vxObjectiveComplete::Event_GetPlayerPos)
EVENT(EV_HideObjective, vxObjectiveComplete::Event_HideObjective)
END_CLASS

namespace {

// The objective window stays up until the player is further than this from where it stood.
const float OBJECTIVE_WALK_AWAY = 64.0f;
// The wait before the player's position is stored, so steps taken right after the activation do
// not count as walking away.
const int OBJECTIVE_SETTLE_MS = 2000;
const int OBJECTIVE_CHECK_MS = 100;

// The picture is taken once the map has run a quarter of a second.
const int CAMSHOT_DELAY_MS = 250;
const int CAMSHOT_SIZE = 256;
const int CAMSHOT_VIEW_WIDTH = 640;
const int CAMSHOT_VIEW_HEIGHT = 480;

// A null local player stays null through the cast, so callers test the result.
vxPlayer* LocalPlayer() { return static_cast<vxPlayer*>(gameLocal->LocalPlayer()); }

// How far the player has moved from where it stood, with the engine's square root.
float WalkedFrom(const vxPlayer* player, const vxVec3& position) {
    const vxVec3 moved = player->PhysicsObject()->GetOrigin() - position;
    const float lengthSqr = moved.LengthSqr();
    // A squared length times its reciprocal root is the length: a move of (48, 64, 0) gives 6400
    // and so about 80. Zero is answered apart because the reciprocal root has no finite value
    // there.
    return lengthSqr > 0.0f ? lengthSqr * vxMath::RSqrt(lengthSqr) : 0.0f;
}

// Doubles from 1 until n is reached: 640 gives 1024, 512 stays 512, and zero or a negative n gives
// 1, so the result can be a divisor. The second limit stops at 2 to the 30th, since one more shift
// would overflow the int.
int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}

// The kind offered this frame, with the weapon that takes the item when there is one.
void OfferInteraction(vxPlayer* player, int kind, int weapon) {
    if (weapon != -1) {
        player->AddAvailableInteractionWithWeapon(kind, weapon);
    } else {
        player->AddAvailableInteraction(kind);
    }
}

}  // namespace

void InteractItemTouched(vxItem* item, vxEntity* other) {
    if (!item->PickupEnabled() || !other || !other->IsOfClass(vxPlayer::Type)) {
        return;
    }
    vxPlayer* player = static_cast<vxPlayer*>(other);
    const int weapon = item->WeaponIndex();
    // An index of -1 means that no weapon is tied to the item, so the plain interaction is
    // offered. Otherwise the touch either takes the item or offers it together with the weapon
    // index.
    if (weapon == -1) {
        OfferInteraction(player, vxItemInteract::INTERACTION_KIND, -1);
    } else if (player->HasWeaponInSlot(weapon)) {
        item->Pickup(player);
    } else {
        OfferInteraction(player, vxItemInteract::INTERACTION_KIND, weapon);
    }
}

// The user's class is checked before the cast, so another kind of entity using the item has no
// effect.
void InteractItemUsed(vxItem* item, vxEntity* user) {
    if (user && user->IsOfClass(vxPlayer::Type) && item->PickupEnabled()) {
        item->Pickup(static_cast<vxPlayer*>(user));
    }
}

// Only the lowest bit of the flags counts: 1 and 3 pass, 2 does not.
bool InteractItemCanInteract(const vxItem& item, int flags) { return item.PickupEnabled() && (flags & 1) != 0; }

void vxItemInteract::Spawn() { SetShellMaterial("itemInteractHighlightShell"); }

bool vxItemInteract::CanInteract(int flags) const { return InteractItemCanInteract(*this, flags); }

void vxItemInteract::Event_Touch(vxEntity* other, vxTraceResult*) { InteractItemTouched(this, other); }

void vxItemInteract::Event_Interact(vxEntity* player, int) { InteractItemUsed(this, player); }

void vxObjective::Spawn() {
    Hide();
    PostEventAfterMs(&EV_CamShot, CAMSHOT_DELAY_MS);
}

void vxObjective::Save(vxSaveGame* savefile) const { savefile->WriteVec3(playerPosition); }

void vxObjective::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec3(playerPosition);
    // The picture is written again after every load.
    PostEventAfterMs(&EV_CamShot, CAMSHOT_DELAY_MS);
}

// With the map name "maps/base.map", a "screenshot" of "pics\hall" gives "maps/base/hall.tga".
bool vxObjective::ScreenshotPath(vxStr& shot) const {
    // The name becomes part of a written path: only its last component is kept, so it cannot
    // leave the map's folder.
    vxStr name = spawnArgs.GetString("screenshot", "");
    // The separators are made uniform before the path is stripped, so that "a\b" and "a/b" both
    // leave "b".
    name.BackSlashesToSlashes();
    name.StripPath();
    // A value ending in a slash leaves nothing after the strip, while "." and ".." hold no slash
    // and would survive it as folder names.
    if (name.Length() == 0 || name == "." || name == "..") {
        shot.Clear();
        return false;
    }
    shot = gameLocal->GetMapName();
    shot.StripFileExtension();
    shot += "/";
    shot += name.c_str();
    shot.SetFileExtension(".tga");
    return true;
}

void vxObjective::Event_CamShot() {
    vxStr shot;
    if (!ScreenshotPath(shot)) {
        gameLocal->PrintWarning("objective '%s' has no usable screenshot name '%s'", Name(),
                                spawnArgs.GetString("screenshot", ""));
        return;
    }
    // The view is reached in steps: "camShot" names a camera entity, the camera has a target, and
    // the target supplies the render view. If a step yields nothing, no picture is written and no
    // warning is printed.
    const vxKeyValue* camKey = spawnArgs.FindKey("camShot");
    vxEntity* camera = camKey ? gameLocal->FindEntityByName(camKey->GetValue().c_str()) : nullptr;
    vxEntity* target = camera ? camera->cameraTarget.GetEntity() : nullptr;
    const renderView_t* targetView = target ? target->GetRenderView() : nullptr;
    if (!targetView || !gameRenderWorld || !renderSystem) {
        return;
    }
    // The view is copied, so the new size and shader parameters do not alter the target's own.
    renderView_t view = *targetView;
    view.width = CAMSHOT_VIEW_WIDTH;
    view.height = CAMSHOT_VIEW_HEIGHT;

    vxEntity* sky = gameLocal->portalSkyEntity.GetEntity();
    if (sky && g_enablePortalSky.GetBool()) {
        // The sky is drawn from the same view moved to the sky entity's origin, and captured to an
        // image before the main scene is rendered.
        renderView_t skyView = view;
        skyView.viewOrigin = sky->PhysicsObject()->GetOrigin();
        int w = 0;
        int h = 0;
        renderSystem->GetGLSettings(w, h);
        // The share of the next power of two that the screen fills: 1280 by 720 gives 1280/2048 =
        // 0.625 and 720/1024, about 0.703. The sky view was copied earlier, so only the main view
        // carries these values.
        view.shaderParms[4] = static_cast<float>(w) / static_cast<float>(PowerOfTwoAtLeast(w));
        view.shaderParms[5] = static_cast<float>(h) / static_cast<float>(PowerOfTwoAtLeast(h));
        gameRenderWorld->RenderScene(&skyView);
        renderSystem->CaptureRenderToImage("_currentRender");
    }
    // The crop starts after the sky pass, so the sky is captured uncropped. It must be paired with
    // the UnCrop below, or later rendering would keep the small size.
    renderSystem->CropRenderSize(CAMSHOT_SIZE, CAMSHOT_SIZE, true, false);
    gameRenderWorld->RenderScene(&view);
    renderSystem->CaptureRenderToFile(shot.c_str(), false);
    renderSystem->UnCrop();
}

// The activator is ignored; the window belongs to the local player. Without "inv_objective" or a
// HUD nothing is recorded, no completion entity is enabled and no event is posted.
void vxObjective::Event_Activate(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!player || !spawnArgs.FindKey("inv_objective") || !player->hud) {
        return;
    }
    vxStr shot;
    // An unusable name leaves the path empty, and the objective is still shown and recorded.
    ScreenshotPath(shot);
    const char* title = spawnArgs.GetString("objectivetitle", "");
    const char* text = spawnArgs.GetString("objectivetext", "");
    player->hud->SetStateString("screenshot", shot.c_str());
    player->hud->SetStateString("objective", "1");
    player->hud->SetStateString("objectivetext", text);
    player->hud->SetStateString("objectivetitle", title);
    player->AddObjective(title, text, shot.c_str());

    // Entity slots can be empty, hence the null test. Titles are compared without case, and the
    // scan stops at the first match, so one completion entity is enabled per activation.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (ent && ent->IsOfClass(vxObjectiveComplete::Type) &&
            vxStr::CompareNoCase(ent->spawnArgs.GetString("objectivetitle", ""), title) == 0) {
            ent->spawnArgs.Set("objEnabled", "1");
            break;
        }
    }
    PostEventAfterMs(&EV_GetPlayerPos, OBJECTIVE_SETTLE_MS);
}

void vxObjective::Event_GetPlayerPos() {
    if (vxPlayer* player = LocalPlayer()) {
        playerPosition = player->PhysicsObject()->GetOrigin();
        // The player is passed because the event takes an argument; the handler looks the local
        // player up again.
        PostEventAfterMs1(&EV_HideObjective, OBJECTIVE_CHECK_MS, player);
    }
}

void vxObjective::Event_HideObjective(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    // The test is strict: at exactly 64 units the window stays, and the check posts itself again
    // for 100 ms later.
    if (WalkedFrom(player, playerPosition) > OBJECTIVE_WALK_AWAY) {
        player->HideObjective();
        // Removal is posted rather than done here, so this handler finishes first.
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    } else {
        PostEventAfterMs1(&EV_HideObjective, OBJECTIVE_CHECK_MS, player);
    }
}

void vxItemPowerup::Spawn() {
    powerupTime = spawnArgs.GetInt("time", "30");
    powerupType = spawnArgs.GetInt("type", "0");
}

void vxItemPowerup::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(powerupTime);
    savefile->WriteInt(powerupType);
}

void vxItemPowerup::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(powerupTime);
    savefile->ReadInt(powerupType);
}

// False tells the caller that nothing was given, which is the answer for spectators.
bool vxItemPowerup::GiveToPlayer(vxPlayer* player) {
    if (!player || player->spectating) {
        return false;
    }
    // Seconds become milliseconds, 30 giving 30000. From 2147484 seconds on, a plain product would
    // overflow the int, hence the saturating multiply.
    player->GivePowerUp(powerupType, vxSaturatingInt::Mul(powerupTime, 1000));
    return true;
}

// A disc without a "video" key gives no video but still counts as given.
bool vxVideoCDItem::GiveToPlayer(vxPlayer* player) {
    const char* video = spawnArgs.GetString("video", "");
    if (player && video[0]) {
        player->GiveVideo(video, &spawnArgs);
    }
    return true;
}

bool vxPDAItem::GivePDAOf(vxItem& item, vxPlayer* player) {
    if (player) {
        player->GivePDA(item.spawnArgs.GetString("pda_name", ""), &item.spawnArgs);
    }
    return true;
}

bool vxPDAItem::GiveToPlayer(vxPlayer* player) { return GivePDAOf(*this, player); }

// Removes at most one item per call, the first whose "inv_name" matches without regard to case. An
// empty "remove" leaves the inventory alone.
void vxItemRemover::RemoveItem(vxPlayer* player) {
    const char* remove = spawnArgs.GetString("remove", "");
    if (!remove[0]) {
        return;
    }
    vxList<vxDict*>& items = player->inventory.items;
    for (int i = 0; i < items.Num(); i++) {
        const char* name = items[i]->GetString("inv_name", "");
        if (name[0] && vxStr::CompareNoCase(name, remove) == 0) {
            // The list holds pointers, so the dictionary has to be deleted separately. Its pointer
            // is kept first, because after RemoveIndex the slot no longer refers to it.
            vxDict* item = items[i];
            items.RemoveIndex(i);
            delete item;
            return;
        }
    }
}

void vxItemRemover::Event_Activate(vxEntity* activator) {
    if (activator && activator->IsOfClass(vxPlayer::Type)) {
        RemoveItem(static_cast<vxPlayer*>(activator));
    }
}

// Overwrites whatever "objEnabled" the map gave, so the entity starts disabled until a matching
// objective is activated.
void vxObjectiveComplete::Spawn() {
    spawnArgs.Set("objEnabled", "0");
    Hide();
}

void vxObjectiveComplete::Save(vxSaveGame* savefile) const { savefile->WriteVec3(playerPosition); }

void vxObjectiveComplete::Restore(vxRestoreGame* savefile) { savefile->ReadVec3(playerPosition); }

void vxObjectiveComplete::Event_Activate(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!spawnArgs.GetBool("objEnabled", "0") || !player) {
        return;
    }
    // The item is taken even when the entity has no "inv_objective" or the player no HUD; those
    // conditions guard only the display and the closing chain.
    player->RemoveInventoryItemByName(spawnArgs.GetString("remove", ""));
    if (spawnArgs.FindKey("inv_objective") && player->hud) {
        // The objective state is "2" for completed, where vxObjective sets "1" on opening.
        player->hud->SetStateString("objective", "2");
        player->hud->SetStateString("objectivetext", spawnArgs.GetString("objectivetext", ""));
        player->hud->SetStateString("objectivetitle", spawnArgs.GetString("objectivetitle", ""));
        player->CompleteObjective(spawnArgs.GetString("objectivetitle", ""));
        PostEventAfterMs(&EV_GetPlayerPos, OBJECTIVE_SETTLE_MS);
    }
}

void vxObjectiveComplete::Event_GetPlayerPos() {
    if (vxPlayer* player = LocalPlayer()) {
        playerPosition = player->PhysicsObject()->GetOrigin();
        PostEventAfterMs1(&EV_HideObjective, OBJECTIVE_CHECK_MS, player);
    }
}

void vxObjectiveComplete::Event_HideObjective(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    if (WalkedFrom(player, playerPosition) > OBJECTIVE_WALK_AWAY) {
        // The HUD is tested again because this runs from a later event than the one that filled
        // it.
        if (player->hud) {
            player->hud->HandleNamedEvent("closeObjective");
        }
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    } else {
        PostEventAfterMs1(&EV_HideObjective, OBJECTIVE_CHECK_MS, player);
    }
}
