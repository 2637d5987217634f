// The two-position mover and its activation chain: the move states, activation and reversal,
// arrival, the team's GUIs, buddies, portals and blocked flag, save games and snapshots.
#include "game/movers/BinaryMover.h"

#include <climits>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Extrapolate.h"
#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/entities/PortalEntities.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/Trigger.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

// Runs movers that slide between two positions and act as one team. Spawn links movers with the
// same team name into a chain headed by a master; activation goes to that master, which passes
// move states, GUI text and portal changes down the chain through teamNext. A move is handed to
// the embedded physics object as a start time and a duration, and Event_Reachedpos later sets the
// rest state and may post the return. InitBySpeed and InitByTime belong after Spawn, whose
// InitPhysics would otherwise overwrite their motion. Save and Restore must keep the same field
// order, as must the two snapshot methods.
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

namespace {

// A chain read from a damaged save could loop: no walk takes more steps than the game has slots.
const int MAX_CHAIN_STEPS = MAX_GENTITIES;

// Phase lengths in whole 16 ms tics, rounded up; the longest stays within an int.
int SnapToFrame(int ms) { return ms > INT_MAX - 15 ? INT_MAX / 16 * 16 : (ms + 15) / 16 * 16; }

using vxGameTime::SecondsToMs;

// Indexed by move state; the text is the index plus one, so GUIs see "1" to "4" where the code
// holds 0 to 3.
const char* const moveStateTexts[4] = {"1", "2", "3", "4"};

}  // namespace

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
    // A mover without a team is its own master. ChainMaster stops at such a self link, so the
    // single mover and the team share the same code.
    teamMaster = this;
    buddies.SetGranularity(16);
    guiTargets.SetGranularity(16);
    entityFlags.networkSync = true;
}

vxMover_Binary::~vxMover_Binary() {
    // The rest of the chain stays one team: a lost master hands it to the second member.
    if (teamMaster == this) {
        // The second member ends up pointing at itself, which makes it the new master; with no
        // second member the loop does nothing.
        int steps = 0;
        for (vxMover_Binary* part = teamNext; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
            part->teamMaster = teamNext;
        }
    } else if (teamMaster) {
        // A member that is not the master is unlinked by finding the part whose teamNext leads
        // here and letting it skip to the next one.
        int steps = 0;
        for (vxMover_Binary* part = teamMaster; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
            if (part->teamNext == this) {
                part->teamNext = teamNext;
                break;
            }
        }
    }
    teamMaster = nullptr;
    teamNext = nullptr;
    // The embedded physics goes before the entity base would touch it again.
    if (PhysicsObject() == &physicsObj) {
        ReplacePhysicsObject(nullptr);
    }
}

// With both links null the destructor takes neither of its chain branches, so destroying this
// mover touches no other mover.
void vxMover_Binary::ForgetRestoredLinks() {
    vxEntity::ForgetRestoredLinks();
    teamMaster = nullptr;
    teamNext = nullptr;
}

void vxMover_Binary::Spawn() {
    enabled = true;
    callbackThread = 0;
    portal = 0;
    teamNext = nullptr;

    spawnArgs.GetFloat("wait", "0", wait);
    spawnArgs.GetInt("updateStatus", "0", updateStatus);
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("buddy"); kv; kv = spawnArgs.MatchPrefix("buddy", kv)) {
        buddies.Append(kv->GetValue());
    }

    team = spawnArgs.GetString("team", "");
    teamMaster = this;
    // The first spawned mover with the same team name, compared without regard to case, becomes
    // the master. If the scan meets this mover first, it stays its own master.
    if (team.Length()) {
        for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            if (ent->IsOfClass(vxMover_Binary::Type) &&
                vxStr::CompareNoCase(static_cast<vxMover_Binary*>(ent)->team.c_str(), team.c_str()) == 0) {
                teamMaster = static_cast<vxMover_Binary*>(ent);
                break;
            }
        }
        if (teamMaster != this) {
            JoinTeam(teamMaster);
        }
    }

    InitPhysics();

    // JoinTeam above ties the entities together, while this builds the separate teamNext chain
    // that activation walks. It has to come before the sound bounds below, or they would miss this
    // mover.
    if (teamMaster != this) {
        JoinActivationChain(teamMaster);
    }

    // Team sounds come from the middle of the team.
    vxBounds soundBounds;
    soundBounds.Clear();
    int steps = 0;
    for (vxMover_Binary* part = teamMaster; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        soundBounds.AddBounds(part->PhysicsObject()->GetAbsBounds());
    }
    // Each new member repeats this over the whole chain, so the centre follows the team as it
    // grows. It is stored on the master because that is the part that plays the move sounds.
    teamMaster->soundRef.origin = soundBounds.GetCenter();

    if (spawnArgs.MatchPrefix("guiTarget")) {
        // While the map loads, the entities named as GUI targets may not have spawned yet, so the
        // lookup is posted as an event instead of being run here.
        if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
            PostEventAfterMs(&EV_Mover_FindGuiTargets, 0);
        } else {
            Event_FindGuiTargets();
        }
    }
}

// Moves the entity from its current physics object to the embedded one. Clip model, origin and
// axis are read through PhysicsObject(), which still returns the old object until
// ReplacePhysicsObject on the last line, so that call must stay last.
void vxMover_Binary::InitPhysics() {
    physicsObj.SetSelf(this);
    const vxClipModel* model = PhysicsObject()->GetClipModel();
    // The embedded object gets a copy of the clip model instead of sharing the old object's
    // pointer; a mover without a model passes null.
    physicsObj.SetClipModel(model ? new vxClipModel(model) : nullptr, 1.0f);
    physicsObj.SetOrigin(PhysicsObject()->GetOrigin());
    physicsObj.SetAxis(PhysicsObject()->GetAxis());
    physicsObj.SetClipMask(CONTENTS_SOLID);
    if (!spawnArgs.GetBool("solid", "1")) {
        physicsObj.SetContents(0);
    }
    if (!spawnArgs.GetBool("nopush", "0")) {
        physicsObj.SetPusher(0);
    }
    // Base-only extrapolation with zero speeds holds the mover at its spawn origin and angles
    // until a move is set up.
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, physicsObj.GetOrigin(), zeroVec3, zeroVec3);
    physicsObj.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, physicsObj.GetAxis().ToAngles(), zeroAngles, zeroAngles);
    ReplacePhysicsObject(&physicsObj);
}

// Entity references such as the activator and GUI targets are written as spawn ids, lists as a
// count followed by their entries. Restore reads the values back in exactly this order.
void vxMover_Binary::Save(vxSaveGame* savefile) const {
    savefile->WriteVec3(pos1);
    savefile->WriteVec3(pos2);
    savefile->WriteInt(moveState);
    savefile->WriteObject(teamMaster);
    savefile->WriteObject(teamNext);
    savefile->WriteInt(soundPos1);
    savefile->WriteInt(sound1to2);
    savefile->WriteInt(sound2to1);
    savefile->WriteInt(soundPos2);
    savefile->WriteInt(soundLoop);
    savefile->WriteFloat(wait);
    savefile->WriteFloat(damage);
    savefile->WriteInt(moveTime);
    savefile->WriteInt(accelTime);
    savefile->WriteInt(decelTime);
    savefile->WriteInt(activator.GetSpawnId());
    savefile->WriteInt(stateTime);
    savefile->WriteString(team.c_str());
    savefile->WriteBool(enabled);
    savefile->WriteInt(callbackThread);
    savefile->WriteInt(updateStatus);
    savefile->WriteInt(buddies.Num());
    for (int i = 0; i < buddies.Num(); i++) {
        savefile->WriteString(buddies[i].c_str());
    }
    savefile->WriteStaticObject(physicsObj);
    savefile->WriteInt(portal);
    // The portal state is present only for a non-zero handle, and Restore tests the same condition
    // before reading it; changing one side alone would shift the fields after it.
    if (portal) {
        savefile->WriteInt(gameRenderWorld ? gameRenderWorld->GetPortalState(portal) : PORTAL_OPEN);
    }
    savefile->WriteBool(blocked);
    savefile->WriteInt(guiTargets.Num());
    for (int i = 0; i < guiTargets.Num(); i++) {
        savefile->WriteInt(guiTargets[i].GetSpawnId());
    }
}

// Reads one team link and checks its class before the cast. teamMaster must exist, since even a
// lone mover points at itself, while teamNext is null at the end of a chain.
vxMover_Binary* vxMover_Binary::ReadMover(vxRestoreGame* savefile, bool noneAllowed) const {
    vxClass* obj;
    savefile->ReadObject(obj);
    if ((!obj && !noneAllowed) || (obj && !obj->IsOfClass(vxMover_Binary::Type))) {
        savefile->Error("vxMover_Binary::Restore: '%s' has a team link to a %s", Name(),
                        obj ? obj->ClassName() : "missing object");
    }
    return static_cast<vxMover_Binary*>(obj);
}

int vxMover_Binary::ReadCount(vxRestoreGame* savefile, int leastBytesEach) const {
    int count;
    savefile->ReadInt(count);
    // Bounds the count by the data left, so a damaged save cannot drive a huge loop: with 40 bytes
    // remaining and at least 4 per entry, 10 is accepted and 11 is an error. Dividing avoids the
    // overflow that multiplying the count could cause. leastBytesEach must not be zero.
    if (count < 0 || count > savefile->Remaining() / leastBytesEach) {
        savefile->Error("vxMover_Binary::Restore: bad count %d on '%s'", count, Name());
    }
    return count;
}

void vxMover_Binary::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec3(pos1);
    savefile->ReadVec3(pos2);
    savefile->ReadInt(moveState);
    // moveState later indexes the GUI texts and selects switch cases, so a value outside the four
    // states is rejected here.
    if (moveState < AT_POS1 || moveState > MOVING_TO_POS1) {
        savefile->Error("vxMover_Binary::Restore: bad move state %d on '%s'", moveState, Name());
    }
    teamMaster = ReadMover(savefile, false);
    teamNext = ReadMover(savefile, true);
    savefile->ReadInt(soundPos1);
    savefile->ReadInt(sound1to2);
    savefile->ReadInt(sound2to1);
    savefile->ReadInt(soundPos2);
    savefile->ReadInt(soundLoop);
    savefile->ReadFloat(wait);
    savefile->ReadFloat(damage);
    savefile->ReadInt(moveTime);
    savefile->ReadInt(accelTime);
    savefile->ReadInt(decelTime);
    int handle;
    savefile->ReadInt(handle);
    activator.SetSpawnId(handle);
    savefile->ReadInt(stateTime);
    savefile->ReadString(team);
    savefile->ReadBool(enabled);
    savefile->ReadInt(callbackThread);
    savefile->ReadInt(updateStatus);

    // A string is at least its length word.
    const int numBuddies = ReadCount(savefile, 4);
    buddies.Clear();
    for (int i = 0; i < numBuddies; i++) {
        vxStr buddy;
        savefile->ReadString(buddy);
        buddies.Append(buddy);
    }

    savefile->ReadStaticObject(physicsObj);
    // The entity has to use the embedded object again, whose state has just been read.
    StorePhysicsObject(&physicsObj);

    savefile->ReadInt(portal);
    if (portal) {
        const int numPortals = gameRenderWorld ? gameRenderWorld->NumPortals() : 0;
        // Handles count from 1, with zero meaning no portal, so a handle equal to the number of
        // portals is still valid.
        if (portal < 0 || portal > numPortals) {
            savefile->Error("vxMover_Binary::Restore: portal handle %d outside the map's %d portals", portal,
                            numPortals);
        }
        int portalState;
        savefile->ReadInt(portalState);
        gameLocal->SetPortalState(portal, portalState);
    }
    savefile->ReadBool(blocked);

    const int numGuiTargets = ReadCount(savefile, 4);
    guiTargets.Clear();
    for (int i = 0; i < numGuiTargets; i++) {
        savefile->ReadInt(handle);
        vxEntityPtr<vxEntity> target;
        target.SetSpawnId(handle);
        guiTargets.Append(target);
    }
}

// pos1 and pos2 are kept in the bind master's space. They go to world space while the old binding
// still holds, and PostBind brings them into the new master's space; one step without the other
// would leave both end points in the wrong space.
void vxMover_Binary::PreBind() {
    pos1 = MasterLocalToWorld(pos1);
    pos2 = MasterLocalToWorld(pos2);
}

void vxMover_Binary::PostBind() {
    pos1 = WorldToMasterLocal(pos1);
    pos2 = WorldToMasterLocal(pos2);
}

void vxMover_Binary::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physicsObj.WriteToSnapshot(msg);
    msg.WriteBits(moveState, 3);
    WriteBindToSnapshot(msg);
}

void vxMover_Binary::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int oldMoveState = moveState;
    // The reads follow the write order: physics, three bits of move state, then the bind. The
    // state is read into a local first so that it can be checked before it replaces the old one.
    physicsObj.ReadFromSnapshot(msg);
    const int newMoveState = msg.ReadBits(3);
    ReadBindFromSnapshot(msg);
    // Three bits hold values no mover state has: those leave the state as it is.
    if (newMoveState <= MOVING_TO_POS1) {
        moveState = newMoveState;
    }
    if (msg.HasChanged()) {
        if (moveState != oldMoveState) {
            // The state was assigned directly and not through SetMoveState, because the motion
            // already arrived with the physics data. Only the sound is left to start, and only
            // when the state really changed.
            PlayMoveSound(moveState);
        }
        RefreshVisuals();
    }
}

// Follows teamMaster links until a mover points at itself or at nothing, so a null link makes this
// mover its own master. The step limit ends the walk if the links form a loop.
vxMover_Binary* vxMover_Binary::ChainMaster() {
    vxMover_Binary* master = this;
    for (int steps = 0; master->teamMaster && master->teamMaster != master && steps < MAX_CHAIN_STEPS; steps++) {
        master = master->teamMaster;
    }
    return master;
}

// Whichever part is activated, the master decides: it starts a move from pos1, schedules the
// return from pos2, or reverses a move under way. A disabled master ignores the call and keeps its
// previous activator.
void vxMover_Binary::Activate(vxEntity* activatedBy) {
    vxMover_Binary* master = ChainMaster();
    if (!master->enabled) {
        return;
    }
    master->activator = activatedBy;
    switch (master->moveState) {
        case AT_POS1:
            // The move starts one tic later.
            master->SetTeamMoveState(MOVING_TO_POS2, gameLocal->time + 16);
            master->SetTeamGuiState(moveStateTexts[MOVING_TO_POS2]);
            master->ProcessEventNow(&EV_Mover_OpenPortal);
            break;
        case AT_POS2: {
            // A wait of -1 keeps the team at pos2: activation is ignored here, and
            // Event_Reachedpos posts no return for a negative wait.
            if (master->wait == -1.0f) {
                return;
            }
            master->SetTeamGuiState(moveStateTexts[MOVING_TO_POS1]);
            const float delay = master->spawnArgs.GetBool("toggle", "0") ? 0.0f : master->wait;
            int steps = 0;
            for (vxMover_Binary* part = master; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
                // Dropping the pending return before posting a new one makes a repeated activation
                // restart the wait instead of queuing a second return.
                part->CancelEvents(&EV_Mover_ReturnToPos1);
                part->PostEventAfterSec(&EV_Mover_ReturnToPos1, delay);
            }
            break;
        }
        case MOVING_TO_POS2: master->GoToPos1(); break;
        case MOVING_TO_POS1: master->GoToPos2(); break;
        default: break;
    }
}

// Sets one part's state, signal and motion; time is the start of the move and may lie in the past,
// as Reverse uses it. It also clears callbackThread, so a waiting script thread has to be woken
// before this runs.
void vxMover_Binary::SetMoveState(int state, int time) {
    moveState = state;
    callbackThread = 0;
    if (teamMaster == this) {
        PlayMoveSound(state);
    }
    stateTime = time;
    switch (state) {
        case AT_POS1:
            Signal(SIG_MOVER_POS1);
            physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, time, 0, pos1, zeroVec3, zeroVec3);
            break;
        case AT_POS2:
            Signal(SIG_MOVER_POS2);
            physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, time, 0, pos2, zeroVec3, zeroVec3);
            break;
        case MOVING_TO_POS2: StartMove(SIG_MOVER_1TO2, pos1, pos2, time); break;
        case MOVING_TO_POS1: StartMove(SIG_MOVER_2TO1, pos2, pos1, time); break;
        default: break;
    }
}

void vxMover_Binary::StartMove(int signal, const vxVec3& from, const vxVec3& to, int time) {
    Signal(signal);
    // A mover whose motion was never set up (a bare binary mover) moves in one millisecond.
    const int duration = moveTime < 1 ? 1 : moveTime;
    // Speed is in units per second while the duration is in milliseconds: 64 units in 512 ms gives
    // 64 / 512 * 1000 = 125.
    const vxVec3 speed = (to - from) * (1.0f / static_cast<float>(duration)) * 1000.0f;
    physicsObj.SetLinearExtrapolation(EXTRAP_LINEAR, time, duration, from, speed, zeroVec3);
    if (accelTime != 0 || decelTime != 0) {
        physicsObj.SetLinearInterpolation(time, accelTime, decelTime, duration, from, to);
    } else {
        // Without acceleration or deceleration the interpolation is reset, so none from an earlier
        // move stays set.
        physicsObj.SetLinearInterpolation(0, 0, 0, 0, zeroVec3, zeroVec3);
    }
}

// Walks from this part to the end of the chain, not from the master. The whole team changes only
// when it is called on the master.
void vxMover_Binary::SetTeamMoveState(int state, int time) {
    int steps = 0;
    for (vxMover_Binary* part = this; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        part->SetMoveState(state, time);
    }
}

// Starts the return at once instead of after the wait, so returns still pending are cancelled
// first and cannot fire later. A team still moving to pos2 is reversed on the way.
void vxMover_Binary::GoToPos1() {
    vxMover_Binary* master = ChainMaster();
    master->SetTeamGuiState(moveStateTexts[MOVING_TO_POS1]);
    switch (master->moveState) {
        case AT_POS2: {
            int steps = 0;
            for (vxMover_Binary* part = master; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
                part->CancelEvents(&EV_Mover_ReturnToPos1);
            }
            // A toggling mover stays open.
            if (!master->spawnArgs.GetBool("toggle", "0")) {
                master->ProcessEventNow(&EV_Mover_ReturnToPos1);
            }
            break;
        }
        case MOVING_TO_POS2: master->Reverse(MOVING_TO_POS1); break;
        default: break;
    }
}

void vxMover_Binary::GoToPos2() {
    vxMover_Binary* master = ChainMaster();
    master->SetTeamGuiState(moveStateTexts[MOVING_TO_POS2]);
    switch (master->moveState) {
        case AT_POS1:
            // Unlike Activate, which starts the move 16 ms later, this starts it at the current
            // time.
            master->SetTeamMoveState(MOVING_TO_POS2, gameLocal->time);
            master->ProcessEventNow(&EV_Mover_OpenPortal);
            break;
        case MOVING_TO_POS1: master->Reverse(MOVING_TO_POS2); break;
        default: break;
    }
}

// Turns the team round in mid-move by giving the new move a start time in the past. For a 1000 ms
// move begun at 5000 and reversed at 5300, 700 ms were left, so the new move starts at 4600 and
// ends at 5600, taking the same 300 ms back.
void vxMover_Binary::Reverse(int state) {
    const int now = physicsObj.GetTime();
    int partial = physicsObj.GetLinearEndTime() - now;
    if (partial < 0) {
        partial = 0;
    }
    // Starting as far back as the old move had left to go retraces the covered distance.
    SetTeamMoveState(state, now - partial);
    // Activate starts moves 16 ms ahead, so a reversal in the same tic finds 1016 ms left of a
    // 1000 ms move. The new move would then already be over, and the arrival is handled directly.
    if (partial >= moveTime) {
        // The old move had not begun: the mover is where the reverse move ends.
        vxMover_Binary::Event_Reachedpos();
    }
}

// Handles the arrival of one part: it wakes the waiting script, settles the state, updates GUIs
// and buddies, and may schedule the next move. An arrival while the mover is already at rest is
// raised as an error.
void vxMover_Binary::Event_Reachedpos() {
    // The thread is woken before SetMoveState runs, because that call zeroes callbackThread.
    vxThread::WakeThreadsWaitingFor(callbackThread, this);
    callbackThread = 0;
    vxMover_Binary* master = ChainMaster();
    if (moveState == MOVING_TO_POS2) {
        if (master == this) {
            PlaySoundByKey("snd_opened", 0, 0, false, nullptr);
        }
        SetMoveState(AT_POS2, gameLocal->time);
        SetTeamGuiState(moveStateTexts[AT_POS2]);
        UpdateBuddies(1);
        // The automatic return needs comeBack, an enabled mover, a wait of zero or more and no
        // toggle. Otherwise the mover stays at pos2 until something else moves it.
        if (spawnArgs.GetBool("comeBack", "1") && enabled && wait >= 0.0f && !spawnArgs.GetBool("toggle", "0")) {
            PostEventAfterSec(&EV_Mover_ReturnToPos1, wait);
        }
        ActivateTargets(master->GetActivator());
    } else if (moveState == MOVING_TO_POS1) {
        SetMoveState(AT_POS1, gameLocal->time);
        SetTeamGuiState(moveStateTexts[AT_POS1]);
        UpdateBuddies(0);
        // Only the master's arrival closes the portals, since its event walks the whole chain.
        if (master == this) {
            ProcessEventNow(&EV_Mover_ClosePortal);
        }
        // A continuous mover activates itself again after the wait and so keeps cycling.
        if (enabled && wait >= 0.0f && spawnArgs.GetBool("continuous", "0")) {
            PostEventAfterSec1(&EV_Activate, wait, static_cast<const vxEntity*>(this));
        }
    } else {
        gameLocal->RaiseError("Event_Reached_BinaryMover: bad moverState");
    }
    int steps = 0;
    for (vxMover_Binary* part = master; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        // Any part's arrival clears the blocked flag of the entire team.
        part->blocked = false;
    }
}

void vxMover_Binary::InitBySpeed(const vxVec3& p1, const vxVec3& p2, float speed, float accelSeconds,
                                 float decelSeconds) {
    if (speed == 0.0f) {
        speed = 100.0f;
    }
    const float distance = (p2 - p1).Length();
    // Travel time is distance over speed, in milliseconds and rounded up to whole tics: 50 units
    // at speed 100 take 500 ms, which becomes 512. A speed of zero was replaced by 100 above,
    // which avoids the division by zero.
    InitMotion(p1, p2, SnapToFrame(vxMath::FloatToIntSat(distance * 1000.0f / speed)), accelSeconds, decelSeconds);
}

void vxMover_Binary::InitByTime(const vxVec3& p1, const vxVec3& p2, float seconds, float accelSeconds,
                                float decelSeconds) {
    InitMotion(p1, p2, SnapToFrame(SecondsToMs(seconds)), accelSeconds, decelSeconds);
}

void vxMover_Binary::InitMotion(const vxVec3& p1, const vxVec3& p2, int ms, float accelSeconds, float decelSeconds) {
    pos1 = p1;
    pos2 = p2;
    accelTime = SnapToFrame(SecondsToMs(accelSeconds));
    decelTime = SnapToFrame(SecondsToMs(decelSeconds));
    // At least one millisecond, because a very short distance or a negative time could otherwise
    // give a duration of zero or less.
    moveTime = ms < 1 ? 1 : ms;
    moveState = AT_POS1;
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, pos1, zeroVec3, zeroVec3);
    physicsObj.SetLinearInterpolation(0, 0, 0, 0, zeroVec3, zeroVec3);
    PlaceAt(pos1);
    // Posted instead of called, so the initial GUI text is set by a later event and not in the
    // middle of this setup.
    PostEventAfterMs(&EV_Mover_InitGuiTargets, 0);
}

void vxMover_Binary::SetPortalOpen(bool open) { gameLocal->SetPortalState(portal, open ? PORTAL_OPEN : PORTAL_CLOSED); }

vxEntity* vxMover_Binary::GetActivator() const { return activator.GetEntity(); }

// Binds this part and those after it in the chain, so call it on the master to bind the whole
// team.
void vxMover_Binary::BindTeam(vxEntity* master) {
    int steps = 0;
    for (vxMover_Binary* part = this; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        part->Bind(master, true);
    }
}

// Inserts the mover directly behind the master, which needs no walk to the end. If A and then B
// join master M, the chain reads M, B, A.
void vxMover_Binary::JoinActivationChain(vxMover_Binary* master) {
    teamNext = master->teamNext;
    master->teamNext = this;
}

void vxMover_Binary::UpdateBuddies(int value) {
    // Buddies change only when updateStatus is exactly 2. Their shader parameter becomes 1 on
    // arrival at pos2 and 0 at pos1.
    if (updateStatus != 2) {
        return;
    }
    for (int i = 0; i < buddies.Num(); i++) {
        // Buddies are kept by name and looked up at each update, so one that does not exist at
        // that moment is skipped.
        vxEntity* buddy = gameLocal->FindEntityByName(buddies[i].c_str());
        if (buddy) {
            buddy->SetShaderParm(SHADERPARM_MODE, static_cast<float>(value));
            buddy->RefreshVisuals();
        }
    }
}

void vxMover_Binary::SetGuiState(const char* key, const char* value) {
    for (int i = 0; i < guiTargets.Num(); i++) {
        vxEntity* target = guiTargets[i].GetEntity();
        // A target entity may be gone by now, in which case its pointer yields null and it is
        // passed over.
        if (!target) {
            continue;
        }
        for (int j = 0; j < MAX_RENDERENTITY_GUI; j++) {
            vxUserInterface* gui = target->GetRenderEntity()->gui[j];
            if (gui) {
                gui->SetStateString(key, value);
                gui->StateChanged(gameLocal->time, true);
            }
        }
        target->RefreshVisuals();
    }
}

void vxMover_Binary::SetTeamGuiState(const char* value) {
    int steps = 0;
    for (vxMover_Binary* part = this; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        if (part->guiTargets.Num()) {
            part->SetGuiState("movestate", value);
        }
    }
}

// Sets the flag on the whole team whichever part is called. Setting it to true also triggers each
// part's triggerBlocked entities, on every such call and not just on a change; clearing it
// triggers nothing.
void vxMover_Binary::SetBlocked(bool b) {
    vxMover_Binary* master = ChainMaster();
    int steps = 0;
    for (vxMover_Binary* part = master; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        part->blocked = b;
        if (!b) {
            continue;
        }
        for (const vxKeyValue* kv = part->spawnArgs.MatchPrefix("triggerBlocked"); kv;
             kv = part->spawnArgs.MatchPrefix("triggerBlocked", kv)) {
            vxEntity* ent = gameLocal->FindEntityByName(kv->GetValue().c_str());
            if (ent) {
                ent->PostEventAfterMs1(&EV_Activate, 0, master->GetActivator());
            }
        }
    }
}

void vxMover_Binary::PlayMoveSound(int state) {
    // Only the master makes a sound, so a team is heard once and not once per part.
    if (teamMaster != this) {
        return;
    }
    if (state == MOVING_TO_POS2) {
        PlaySoundByKey("snd_open", 0, 0, false, nullptr);
    } else if (state == MOVING_TO_POS1) {
        PlaySoundByKey("snd_close", 0, 0, false, nullptr);
    }
}

void vxMover_Binary::PostUseToReturnToPos1(int ms) {
    vxMover_Binary* master = ChainMaster();
    int steps = 0;
    for (vxMover_Binary* part = master; part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        // Each call replaces the pending event, so repeated calls push the return further back.
        part->CancelEvents(&EV_Mover_UseToReturnToPos1);
        part->PostEventAfterMs(&EV_Mover_UseToReturnToPos1, ms);
    }
}

void vxMover_Binary::Event_Activate(vxEntity* activatedBy) { Activate(activatedBy); }

void vxMover_Binary::Event_MatchActivateTeam(int state, int time) { SetTeamMoveState(state, time); }

void vxMover_Binary::Event_ReturnToPos1() { SetTeamMoveState(MOVING_TO_POS1, gameLocal->time); }

void vxMover_Binary::Event_UseToReturnToPos1() {
    // Every part receives this event. Once the first one has reversed a moving team, the others
    // find MOVING_TO_POS1 and do nothing; without the test they would turn the team round again.
    if (moveState == AT_POS2 || moveState == MOVING_TO_POS2) {
        Activate(this);
    }
}

void vxMover_Binary::Event_Enable() { EnableTeam(true); }

void vxMover_Binary::Event_Disable() { EnableTeam(false); }

void vxMover_Binary::EnableTeam(bool enable) {
    int steps = 0;
    for (vxMover_Binary* part = ChainMaster(); part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        // Activate looks at the master's flag, but Event_Reachedpos looks at the arriving part's
        // own, so the whole chain must carry the same value.
        part->enabled = enable;
    }
}

void vxMover_Binary::Event_OpenPortal() {
    int steps = 0;
    for (vxMover_Binary* part = ChainMaster(); part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        if (part->portal) {
            part->SetPortalOpen(true);
        }
    }
}

void vxMover_Binary::Event_ClosePortal() {
    int steps = 0;
    for (vxMover_Binary* part = ChainMaster(); part && steps < MAX_CHAIN_STEPS; part = part->teamNext, steps++) {
        // A hidden part does not close its portal, whereas opening above makes no such
        // distinction.
        if (!part->IsHidden() && part->portal) {
            part->SetPortalOpen(false);
        }
    }
}

// Returns 1 and remembers the calling thread while the mover is moving, so Event_Reachedpos can
// wake it. At rest it returns 0, as there is no arrival to wait for.
void vxMover_Binary::Event_SetCallback() {
    if (moveState == MOVING_TO_POS2 || moveState == MOVING_TO_POS1) {
        callbackThread = vxThread::CurrentThreadNum();
        vxThread::ReturnInt(1);
    } else {
        vxThread::ReturnInt(0);
    }
}

void vxMover_Binary::Event_FindGuiTargets() { gameLocal->GetTargets(spawnArgs, guiTargets, "guiTarget"); }

void vxMover_Binary::Event_InitGuiTargets() {
    // Sets the text on this part's own targets only; each part of a team posts this event for
    // itself from InitMotion.
    if (guiTargets.Num()) {
        SetGuiState("movestate", moveStateTexts[AT_POS1]);
    }
}
