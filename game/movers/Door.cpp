// The sliding door: its trigger volumes, locks, portal and navigation areas.
#include "game/movers/BinaryMover.h"

#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

const vxEventDef EV_Door_Open("open", nullptr);
const vxEventDef EV_Door_Close("close", nullptr);
const vxEventDef EV_Door_Lock("lock", "d");
const vxEventDef EV_Door_IsOpen("isOpen", nullptr, 'f');
const vxEventDef EV_Door_IsLocked("isLocked", nullptr, 'f');
const vxEventDef EV_Door_StartOpen("<startOpen>", nullptr);
const vxEventDef EV_Door_SpawnDoorTrigger("<spawnDoorTrigger>", nullptr);
const vxEventDef EV_Door_SpawnSoundTrigger("<spawnSoundTrigger>", nullptr);

CLASS_DECLARATION(vxMover_Binary, vxDoor)
EVENT(EV_Activate, vxDoor::Event_Activate)
EVENT(EV_Touch, vxDoor::Event_Touch)
EVENT(EV_Player_SpectatorTouch, vxDoor::Event_SpectatorTouch)
EVENT(EV_Door_Open, vxDoor::Event_Open)
EVENT(EV_Door_Close, vxDoor::Event_Close)
EVENT(EV_Door_Lock, vxDoor::Event_Lock)
EVENT(EV_Door_IsOpen, vxDoor::Event_IsOpen)
EVENT(EV_Door_IsLocked, vxDoor::Event_IsLocked)
EVENT(EV_ReachedPos, vxDoor::Event_Reachedpos)
EVENT(EV_TeamBlocked, vxDoor::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxDoor::Event_PartBlocked)
EVENT(EV_Door_StartOpen, vxDoor::Event_StartOpen)
EVENT(EV_Door_SpawnDoorTrigger, vxDoor::Event_SpawnDoorTrigger)
EVENT(EV_Door_SpawnSoundTrigger, vxDoor::Event_SpawnSoundTrigger)
EVENT(EV_Mover_OpenPortal, vxDoor::Event_OpenPortal)
EVENT(EV_Mover_ClosePortal, vxDoor::Event_ClosePortal)
END_CLASS

vxDoor::vxDoor()
    : triggerSize(1.0f),
      crusher(false),
      noTouch(false),
      aasAreaClosed(false),
      trigger(nullptr),
      soundTrigger(nullptr),
      nextLockedSoundTime(0),
      localTriggerOrigin(0.0f, 0.0f, 0.0f),
      removeItem(0),
      triggerAxis(0) {
    localTriggerAxis.Identity();
}

vxDoor::~vxDoor() {
    delete trigger;
    delete soundTrigger;
}

void vxDoor::Spawn() {}

void vxDoor::Save(vxSaveGame*) const {}

void vxDoor::Restore(vxRestoreGame*) {}

void vxDoor::Think() { vxMover_Binary::Think(); }

void vxDoor::Hide() { vxMover_Binary::Hide(); }

void vxDoor::Show() { vxMover_Binary::Show(); }

void vxDoor::PreBind() { vxMover_Binary::PreBind(); }

void vxDoor::PostBind() { vxMover_Binary::PostBind(); }

void vxDoor::Lock(int) {}

int vxDoor::IsLocked() const { return spawnArgs.GetInt("locked", "0"); }

void vxDoor::SetCompanion(vxEntity* entity) { companion = entity; }

void vxDoor::SetAASClosed(bool closed) { aasAreaClosed = closed; }

void vxDoor::UseFromTrigger(vxEntity*) {}

void vxDoor::CalcTriggerBounds(float, vxBounds& bounds) { bounds.Clear(); }

void vxDoor::StoreLocalTriggerPosition() {}

bool vxDoor::SyncLockHolds() const { return false; }

void vxDoor::Event_Touch(vxEntity*, vxTraceResult*) {}

void vxDoor::Event_Activate(vxEntity*) {}

void vxDoor::Event_SpectatorTouch(vxEntity*, vxTraceResult*) {}

void vxDoor::Event_Open() { GoToPos2(); }

void vxDoor::Event_Close() { GoToPos1(); }

void vxDoor::Event_Lock(int level) { Lock(level); }

void vxDoor::Event_IsOpen() {}

void vxDoor::Event_IsLocked() {}

void vxDoor::Event_Reachedpos() { vxMover_Binary::Event_Reachedpos(); }

void vxDoor::Event_TeamBlocked(vxEntity*, vxEntity*) {}

void vxDoor::Event_PartBlocked(vxEntity*) {}

void vxDoor::Event_StartOpen() {}

void vxDoor::Event_SpawnDoorTrigger() {}

void vxDoor::Event_SpawnSoundTrigger() {}

void vxDoor::Event_OpenPortal() {}

void vxDoor::Event_ClosePortal() {}
