// The two-position mover and its activation chain.
#include "game/movers/BinaryMover.h"

#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/movers/Trigger.h"
#include "game/script/ScriptThread.h"

const vxEventDef EV_Mover_MatchTeam("<matchteam>", "dd");
const vxEventDef EV_Mover_ReturnToPos1("<returntopos1>", nullptr);
const vxEventDef EV_Mover_UseToReturnToPos1("<useToReturnToPos1>", nullptr);
const vxEventDef EV_Mover_OpenPortal("openPortal", nullptr);
const vxEventDef EV_Mover_ClosePortal("closePortal", nullptr);
const vxEventDef EV_Mover_FindGuiTargets("<FindGuiTargets>", nullptr);
const vxEventDef EV_Mover_InitGuiTargets("<initguitargets>", nullptr);

CLASS_DECLARATION(vxEntity, vxMover_Binary)
EVENT(EV_Activate, vxMover_Binary::Event_Activate)
EVENT(EV_ReachedPos, vxMover_Binary::Event_Reachedpos)
EVENT(EV_Mover_MatchTeam, vxMover_Binary::Event_MatchActivateTeam)
EVENT(EV_Mover_ReturnToPos1, vxMover_Binary::Event_ReturnToPos1)
EVENT(EV_Mover_UseToReturnToPos1, vxMover_Binary::Event_UseToReturnToPos1)
EVENT(EV_Enable, vxMover_Binary::Event_Enable)
EVENT(EV_Disable, vxMover_Binary::Event_Disable)
EVENT(EV_Mover_OpenPortal, vxMover_Binary::Event_OpenPortal)
EVENT(EV_Mover_ClosePortal, vxMover_Binary::Event_ClosePortal)
EVENT(EV_Thread_SetCallback, vxMover_Binary::Event_SetCallback)
EVENT(EV_Mover_FindGuiTargets, vxMover_Binary::Event_FindGuiTargets)
EVENT(EV_Mover_InitGuiTargets, vxMover_Binary::Event_InitGuiTargets)
END_CLASS

vxMover_Binary::vxMover_Binary()
    : pos1(0.0f, 0.0f, 0.0f),
      pos2(0.0f, 0.0f, 0.0f),
      moveState(AT_POS1),
      teamMaster(nullptr),
      teamNext(nullptr),
      soundPos1(0),
      sound1to2(0),
      sound2to1(0),
      soundPos2(0),
      soundLoop(0),
      wait(0.0f),
      damage(0.0f),
      moveTime(0),
      accelTime(0),
      decelTime(0),
      stateTime(0),
      enabled(false),
      callbackThread(0),
      updateStatus(0),
      portal(0),
      blocked(false) {
    teamMaster = this;
    buddies.SetGranularity(16);
    guiTargets.SetGranularity(16);
    entityFlags.networkSync = true;
}

vxMover_Binary::~vxMover_Binary() {}

void vxMover_Binary::Spawn() {}

void vxMover_Binary::Save(vxSaveGame*) const {}

void vxMover_Binary::Restore(vxRestoreGame*) {}

void vxMover_Binary::PreBind() {}

void vxMover_Binary::PostBind() {}

void vxMover_Binary::WriteToSnapshot(vxBitMsgDelta&) const {}

void vxMover_Binary::ReadFromSnapshot(vxBitMsgDelta&) {}

void vxMover_Binary::Activate(vxEntity*) {}

void vxMover_Binary::SetMoveState(int state, int time) {
    moveState = state;
    stateTime = time;
}

void vxMover_Binary::SetTeamMoveState(int state, int time) {
    for (vxMover_Binary* part = this; part; part = part->teamNext) {
        part->SetMoveState(state, time);
    }
}

void vxMover_Binary::GoToPos1() {}

void vxMover_Binary::GoToPos2() {}

void vxMover_Binary::Event_Reachedpos() {}

void vxMover_Binary::InitBySpeed(const vxVec3& p1, const vxVec3& p2, float, float, float) {
    pos1 = p1;
    pos2 = p2;
}

void vxMover_Binary::InitByTime(const vxVec3& p1, const vxVec3& p2, float, float, float) {
    pos1 = p1;
    pos2 = p2;
}

void vxMover_Binary::SetPortalOpen(bool) {}

vxEntity* vxMover_Binary::GetActivator() const { return activator.GetEntity(); }

void vxMover_Binary::BindTeam(vxEntity*) {}

void vxMover_Binary::JoinActivationChain(vxMover_Binary* master) {
    teamNext = master->teamNext;
    master->teamNext = this;
}

void vxMover_Binary::UpdateBuddies(int) {}

void vxMover_Binary::SetGuiState(const char*, const char*) {}

void vxMover_Binary::SetTeamGuiState(const char*) {}

void vxMover_Binary::SetBlocked(bool) {}

void vxMover_Binary::PlayMoveSound(int) {}

void vxMover_Binary::PostUseToReturnToPos1(int) {}

void vxMover_Binary::Event_Activate(vxEntity* activatedBy) { Activate(activatedBy); }

void vxMover_Binary::Event_MatchActivateTeam(int state, int time) { SetTeamMoveState(state, time); }

void vxMover_Binary::Event_ReturnToPos1() {}

void vxMover_Binary::Event_UseToReturnToPos1() {}

void vxMover_Binary::Event_Enable() {}

void vxMover_Binary::Event_Disable() {}

void vxMover_Binary::Event_OpenPortal() {}

void vxMover_Binary::Event_ClosePortal() {}

void vxMover_Binary::Event_SetCallback() { vxThread::ReturnInt(0); }

void vxMover_Binary::Event_FindGuiTargets() {}

void vxMover_Binary::Event_InitGuiTargets() {}
