// The player stand-in's record and its neutral operations.
#include "game/player/Player.h"

const vxEventDef EV_Player_ExitTeleporter("exitTeleporter");

CLASS_DECLARATION(vxActor, vxPlayer)
EVENT(EV_Player_ExitTeleporter, vxPlayer::Event_ExitTeleporter)
END_CLASS

vxPlayer::vxPlayer()
    : team(0),
      wantSpectate(false),
      spectating(false),
      spectator(0),
      forceRespawn(false),
      ready(false),
      forcedReady(false),
      scoreBoardOpen(false),
      tourneyRank(0),
      tourneyLine(0),
      spawnedTime(0),
      lastManOver(false),
      lastManPlayAgain(false),
      lastManPresent(false),
      isLeader(false),
      colorBar(0.0f, 0.0f, 0.0f),
      hud(nullptr),
      powerUpBits(0),
      godmode(false),
      noclip(false),
      isLagged(false),
      selfSmooth(false),
      takesInitialSpawns(true),
      privateCameraView(nullptr),
      viewAngles(0.0f, 0.0f, 0.0f),
      stamina(0.0f),
      heartRate(0),
      lastDmgTime(0),
      lastHitTime(0),
      buttons(0),
      hadHighScoreEmail(false) {}

void vxPlayer::AlignViewAnglesOffset(const vxAngles& angles) { viewAngles = angles; }
void vxPlayer::ApplyUserInfo() {}
bool vxPlayer::BalanceTeam() { return false; }
void vxPlayer::DropWeapon() {}
void vxPlayer::GivePDA(const char*, vxDict*) {}
void vxPlayer::GiveEmail(const char* emailName) { emails.Append(emailName); }

void vxPlayer::ComputeRenderView() {
    GetRenderView();
    if (vxEntity* camera = gameLocal->GetCamera()) {
        *renderView = *camera->GetRenderView();
    }
    renderView->time = gameLocal->time;
}
bool vxPlayer::GivePowerUp(int, int) { return false; }
void vxPlayer::GiveVideo(const char*, vxDict*) {}
bool vxPlayer::HandleEscape() { return false; }
int vxPlayer::HeadIconStatus() const { return 0; }
void vxPlayer::HideHeadIcon() {}
void vxPlayer::JointTransformByName(const char*, const char*) {}
void vxPlayer::KillSelf(bool, bool) {}
void vxPlayer::PlaceAtSpawnPoint(const vxVec3&, const vxAngles& angles) { viewAngles = angles; }
void vxPlayer::ReapplyPowerUps() { powerUpBits = 0; }
void vxPlayer::SavePersistentInfo() {}
void vxPlayer::SetExternalCamera(vxEntity*) {}
void vxPlayer::ChangeInfluenceLevel(int) {}
void vxPlayer::SetInfluenceVisuals(const char*, float, const vxDeclSkin*, vxEntity*) {}
void vxPlayer::FadeScreenToClear(const vxVec4&, int) {}

void vxPlayer::AddPoints(int) {}
void vxPlayer::SetSpectating(bool spectate) { spectating = spectate; }
void vxPlayer::SetUpScriptObject() {}
void vxPlayer::SpawnAllWeaponItems() {}
void vxPlayer::SpawnItemInFront(const char*, int, int) {}
void vxPlayer::SpawnOwnedItem(const char*) {}
void vxPlayer::Spectate(bool spectate) { spectating = spectate; }

const vxDict* vxPlayer::UserInfo() const {
    const int clientNum = entityNumber;
    return clientNum >= 0 && clientNum < MAX_CLIENTS ? &gameLocal->clientUserInfo[clientNum] : nullptr;
}

void vxPlayer::WriteStateToSnapshot(vxBitMsgDelta&) const {}
void vxPlayer::ReadStateFromSnapshot(const vxBitMsgDelta&) {}
void vxPlayer::EnterCinematic() {}
void vxPlayer::ExitCinematic() {}
const vxDict* vxPlayer::FindInventoryItem(const char*) const { return nullptr; }
void vxPlayer::RemoveInventoryItem(const vxDict*) {}
