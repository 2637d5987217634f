// The sliding door: its trigger volumes, locks, portal and navigation areas.
#include "game/movers/BinaryMover.h"

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/entities/PortalEntities.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderWorld.h"

// Names without angle brackets are ordinary event names, while bracketed ones are posted by the
// door to itself. The 'f' entries return a float, which their handlers hand back through
// vxThread::ReturnFloat.
const vxEventDef EV_Door_Open("open", nullptr);
const vxEventDef EV_Door_Close("close", nullptr);
const vxEventDef EV_Door_Lock("lock", "d");
const vxEventDef EV_Door_IsOpen("isOpen", nullptr, 'f');
const vxEventDef EV_Door_IsLocked("isLocked", nullptr, 'f');
const vxEventDef EV_Door_StartOpen("<startOpen>", nullptr);
const vxEventDef EV_Door_SpawnDoorTrigger("<spawnDoorTrigger>", nullptr);
const vxEventDef EV_Door_SpawnSoundTrigger("<spawnSoundTrigger>", nullptr);

// The door has its own handler for arrival, and that handler must call the vxMover_Binary one
// itself, as Event_Reachedpos does.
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

namespace {

// The navigation flags a door sets on the areas it covers: portal (4) and obstacle (8).
const int DOOR_AREA_FLAGS = 4 | 8;
// Both intervals are in milliseconds of game time, compared against gameLocal->time.
const int LOCKED_SOUND_INTERVAL = 10000;
const int SPECTATOR_MOVE_INTERVAL = 1000;

// Null and non-door entities both give null, so chain walks can pass in any member: an activation
// chain may mix doors with other binary movers.
vxDoor* AsDoor(vxEntity* ent) { return ent && ent->IsOfClass(vxDoor::Type) ? static_cast<vxDoor*>(ent) : nullptr; }

// Sounds of the door go to every channel.
const int SOUND_CHANNEL_ALL = 0;

// Inside a vxDoor method "this" is a vxDoor*. Passing it through here gives the event argument the
// static type vxEntity*.
vxEntity* EventEntity(vxEntity* ent) { return ent; }

// The physics' absolute bounds; the mover's own physics before the entity has one (a bare restore).
const vxBounds& DoorBounds(const vxDoor* door) {
    return door->PhysicsObject() ? door->PhysicsObject()->GetAbsBounds() : door->GetPhysics()->GetAbsBounds();
}

// The team's master or a binary mover of its team.
bool IsPartOfTeam(const vxMover_Binary* master, const vxEntity* ent) {
    // ent must not be null, since it is dereferenced below; the callers test the companion first.
    if (ent == master) {
        return true;
    }
    return ent->IsOfClass(vxMover_Binary::Type) && static_cast<const vxMover_Binary*>(ent)->MoveMaster() == master;
}

// Handle 0 means the door covers no render portal, and the call then does nothing.
void SetDoorPortal(const vxDoor* door, bool open) {
    if (door->Portal()) {
        gameLocal->SetPortalState(door->Portal(), open ? PORTAL_OPEN : PORTAL_CLOSED);
    }
}

// A trigger volume of the bounds (relative to the door's origin) with that clip-model number.
vxClipModel* SpawnTriggerVolume(vxDoor* door, const vxBounds& bounds, int id) {
    vxTraceModel trm;
    trm.SetupBox(bounds);
    vxClipModel* clipModel = new vxClipModel(trm);
    // The volume is linked at the door's origin with no rotation, so the bounds must be
    // world-aligned offsets from that origin. CalcTriggerBounds delivers them in that form.
    clipModel->Link(gameLocal->clip, door, id, door->PhysicsObject()->GetOrigin(), mat3Identity);
    clipModel->SetContents(CONTENTS_TRIGGER);
    return clipModel;
}

// "activate" at the next service to every entity named by a key of the prefix.
void ActivateNamedTargets(const vxEntity* ent, const char* prefix, vxEntity* activator) {
    // Matching is by prefix, so "triggerOpened" and "triggerOpened2" both name targets. Names that
    // find no entity are skipped.
    for (const vxKeyValue* kv = ent->spawnArgs.MatchPrefix(prefix); kv; kv = ent->spawnArgs.MatchPrefix(prefix, kv)) {
        if (vxEntity* target = gameLocal->FindEntityByName(kv->GetValue().c_str())) {
            target->PostEventAfterMs1(&EV_Activate, 0, activator);
        }
    }
}

}  // namespace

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

// Either volume may be null, for instance on a team member that never spawned one; deleting null
// does nothing.
vxDoor::~vxDoor() {
    delete trigger;
    delete soundTrigger;
}

// Reads the keys, derives the two end positions from the door's size, and sets up the motion. Work
// that concerns the team, such as triggers and locking, is posted and runs at a later event
// service rather than in the middle of this set-up.
void vxDoor::Spawn() {
    float dirAngle;
    // Without "movedir", the "angle" key gives the direction of travel instead of the orientation.
    // The door's own angles are therefore zeroed, and this has to precede the size computation
    // below, which uses the physics axis.
    if (spawnArgs.FindKey("movedir")) {
        dirAngle = spawnArgs.GetFloat("movedir", "0");
    } else {
        SetAngles(vxAngles(0.0f, 0.0f, 0.0f));
        dirAngle = spawnArgs.GetFloat("angle", "0");
    }
    vxVec3 dir;
    // -1 and -2 are reserved for straight up and straight down; other values are a heading in the
    // horizontal plane.
    if (dirAngle == -1.0f) {
        dir.Set(0.0f, 0.0f, 1.0f);
    } else if (dirAngle == -2.0f) {
        dir.Set(0.0f, 0.0f, -1.0f);
    } else {
        dir = vxAngles(0.0f, dirAngle, 0.0f).ToForward();
    }

    const float speed = spawnArgs.GetFloat("speed", "400");
    spawnArgs.GetFloat("wait", "3", wait);
    const float lip = spawnArgs.GetFloat("lip", "8");
    spawnArgs.GetFloat("damage", "0", damage);
    spawnArgs.GetFloat("triggersize", "120", triggerSize);
    spawnArgs.GetBool("crusher", "0", crusher);
    const bool startOpen = spawnArgs.GetBool("start_open", "0");
    spawnArgs.GetBool("no_touch", "0", noTouch);
    syncLock = spawnArgs.GetString("syncLock", "");
    buddyName = spawnArgs.GetString("buddy", "");
    requires = spawnArgs.GetString("requires", "");
    spawnArgs.GetInt("removeItem", "0", removeItem);

    entityFlags.solidForTeam = true;

    // The door's own extent: the absolute bounds carry the clip world's padding.
    vxBounds bounds;
    bounds.FromTransformedBounds(physics->GetBounds(), vxVec3(0.0f, 0.0f, 0.0f), physics->GetAxis());
    const vxVec3 size = bounds[1] - bounds[0];
    const vxVec3 absDir(vxMath::Fabs(dir.x), vxMath::Fabs(dir.y), vxMath::Fabs(dir.z));
    // The door travels its own extent along the direction, less the lip that stays showing. A door
    // 64 wide sliding along x with a lip of 8 moves 64 - 8 = 56 units; a lip larger than the
    // extent makes the distance negative and turns the motion round.
    const float distance = size * absDir - lip;
    const vxVec3 closed = physics->GetOrigin();
    const vxVec3 open = closed + dir * distance;

    // Posted at 1 ms because Event_StartOpen reads pos2, which is set up by the Init call further
    // down.
    if (startOpen) {
        PostEventAfterMs(&EV_Door_StartOpen, 1);
    }

    // The presence of "time" decides, not its value: when the key exists, "speed" is ignored.
    if (spawnArgs.FindKey("time")) {
        InitByTime(closed, open, spawnArgs.GetFloat("time", "1"), 0.0f, 0.0f);
    } else {
        InitBySpeed(closed, open, speed, 0.0f, 0.0f);
    }

    // The team shares one trigger, made by its master. Doors with health or "no_touch" get no door
    // trigger here, just the sound trigger when they are locked and have a "snd_locked" sound.
    if (MoveMaster() == this) {
        if (health) {
            entityFlags.takedamage = true;
        }
        if (health || noTouch) {
            PostEventAfterMs2(&EV_Mover_MatchTeam, 0, moveState, gameLocal->time);
            if (IsLocked() && spawnArgs.GetString("snd_locked", "")[0]) {
                PostEventAfterMs(&EV_Door_SpawnSoundTrigger, 0);
            }
        } else {
            PostEventAfterMs(&EV_Door_SpawnDoorTrigger, 0);
        }
    }

    // Must precede the portal events, which use the handle. Without a render world the handle is 0
    // and portal changes are skipped.
    portal = gameRenderWorld ? gameRenderWorld->PortalForBounds(physics->GetAbsBounds()) : 0;
    if (!startOpen) {
        ProcessEventNow(&EV_Mover_ClosePortal);
    }

    const int locked = IsLocked();
    // Lock works on the whole team from its master, so a level set on one member is copied to the
    // other doors when the event is served.
    if (locked) {
        PostEventAfterMs1(&EV_Door_Lock, 0, locked);
    }

    // A continuous door activates itself after "delay" seconds and is its own activator.
    if (spawnArgs.GetBool("continuous", "0")) {
        PostEventAfterSec1(&EV_Activate, spawnArgs.GetFloat("delay", "0"), EventEntity(this));
    }

    companion = nullptr;
    soundRef.parms.soundShaderFlags |= SSF_NO_OCCLUSION;
    blocked = false;
    enabled = true;
}

// Restore must read these fields in exactly this order. A companion that has been deleted resolves
// to null and is written as such.
void vxDoor::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(triggerSize);
    savefile->WriteBool(crusher);
    savefile->WriteBool(noTouch);
    savefile->WriteBool(aasAreaClosed);
    savefile->WriteString(buddyName.c_str());
    savefile->WriteInt(nextLockedSoundTime);
    savefile->WriteVec3(localTriggerOrigin);
    savefile->WriteMat3(localTriggerAxis);
    savefile->WriteString(requires.c_str());
    savefile->WriteInt(removeItem);
    savefile->WriteString(syncLock.c_str());
    savefile->WriteInt(triggerAxis);
    savefile->WriteClipModel(trigger);
    savefile->WriteClipModel(soundTrigger);
    savefile->WriteObject(companion.GetEntity());
}

void vxDoor::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(triggerSize);
    savefile->ReadBool(crusher);
    savefile->ReadBool(noTouch);
    savefile->ReadBool(aasAreaClosed);
    // The area state is held by the game and not by the door, so reading the flag is not enough;
    // it has to be applied again.
    gameLocal->SetAASAreaState(DoorBounds(this), DOOR_AREA_FLAGS, aasAreaClosed);
    savefile->ReadString(buddyName);
    savefile->ReadInt(nextLockedSoundTime);
    savefile->ReadVec3(localTriggerOrigin);
    savefile->ReadMat3(localTriggerAxis);
    savefile->ReadString(requires);
    savefile->ReadInt(removeItem);
    savefile->ReadString(syncLock);
    savefile->ReadInt(triggerAxis);
    // The axis later indexes three-component vectors in Event_SpectatorTouch, so a value such as 3
    // would reach past their end.
    if (triggerAxis < 0 || triggerAxis > 2) {
        savefile->Error("door trigger axis %d is not an axis", triggerAxis);
    }
    // A volume this door already has is freed first, and the pointer is cleared so that it never
    // refers to the deleted model while the new one is read.
    delete trigger;
    trigger = nullptr;
    savefile->ReadClipModel(trigger);
    delete soundTrigger;
    soundTrigger = nullptr;
    savefile->ReadClipModel(soundTrigger);
    vxClass* obj = nullptr;
    savefile->ReadObject(obj);
    // The type is checked before the cast below. A null object passes, as it stands for no
    // companion.
    if (obj && !obj->IsOfClass(vxEntity::Type)) {
        savefile->Error("door companion is a %s, not an entity", obj->ClassName());
    }
    companion = static_cast<vxEntity*>(obj);
}

// Volumes are moved only when the door is bound to a master. On an unbound door they stay where
// they were spawned and do not slide with the door. One stored offset serves both, since both are
// linked at the door's origin with the identity axis.
void vxDoor::Think() {
    vxMover_Binary::Think();
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if ((thinkFlags & THINK_PHYSICS) && GetMasterPosition(masterOrigin, masterAxis)) {
        const vxVec3 origin = masterOrigin + localTriggerOrigin * masterAxis;
        const vxMat3 axis = localTriggerAxis * masterAxis;
        // Each volume keeps its own number, so a touch still tells the two apart.
        if (trigger) {
            trigger->Link(gameLocal->clip, this, trigger->GetId(), origin, axis);
        }
        if (soundTrigger) {
            soundTrigger->Link(gameLocal->clip, this, soundTrigger->GetId(), origin, axis);
        }
    }
}

// Hiding applies to the whole team: a member passes the call to its master, which walks the chain.
void vxDoor::Hide() {
    vxMover_Binary* master = MoveMaster();
    if (master != this) {
        master->Hide();
        return;
    }
    for (vxMover_Binary* member = this; member; member = member->MoveNext()) {
        if (vxDoor* door = AsDoor(member)) {
            vxEntity* comp = door->companion.GetEntity();
            // A companion within the team is reached by the loop itself. If it were a member door,
            // calling its Hide would forward back to this master and recurse.
            if (comp && !IsPartOfTeam(this, comp)) {
                comp->Hide();
            }
            if (door->trigger) {
                door->trigger->Disable();
            }
            if (door->soundTrigger) {
                door->soundTrigger->Disable();
            }
            // A hidden door must not block the view or navigation, so its portal is opened and its
            // areas are cleared.
            SetDoorPortal(door, true);
            door->SetAASClosed(false);
        }
        member->GetPhysics()->DisableClip();
        // The qualified call is essential. The virtual Hide of a member door would go back to the
        // master and never end.
        member->vxEntity::Hide();
    }
}

// Mirrors Hide, again running on the master and using the qualified vxEntity call to avoid
// recursion.
void vxDoor::Show() {
    vxMover_Binary* master = MoveMaster();
    if (master != this) {
        master->Show();
        return;
    }
    for (vxMover_Binary* member = this; member; member = member->MoveNext()) {
        if (vxDoor* door = AsDoor(member)) {
            vxEntity* comp = door->companion.GetEntity();
            if (comp && !IsPartOfTeam(this, comp)) {
                comp->Show();
            }
            if (door->trigger) {
                door->trigger->Enable();
            }
            if (door->soundTrigger) {
                door->soundTrigger->Enable();
            }
            // A door shown while open or moving keeps its portal open, because the view through it
            // is not covered.
            if (door->moveState == AT_POS1) {
                SetDoorPortal(door, false);
            }
            door->SetAASClosed(door->IsLocked() || door->noTouch);
        }
        member->GetPhysics()->EnableClip();
        member->vxEntity::Show();
    }
}

void vxDoor::PreBind() { vxMover_Binary::PreBind(); }

// Binding changes the frame that the trigger offset is measured in, so the offset is computed
// again.
void vxDoor::PostBind() {
    vxMover_Binary::PostBind();
    StoreLocalTriggerPosition();
}

// The level is written to every door of the team, whichever member is called. Other movers in the
// chain are skipped, though they still take part in the closing move.
void vxDoor::Lock(int level) {
    vxMover_Binary* master = MoveMaster();
    for (vxMover_Binary* member = master; member; member = member->MoveNext()) {
        vxDoor* door = AsDoor(member);
        if (!door) {
            continue;
        }
        // Sounds are handled on the master alone, so a team of several doors plays them once.
        if (door == master) {
            if (!door->soundTrigger && door->spawnArgs.GetString("snd_locked", "")[0]) {
                door->PostEventAfterMs(&EV_Door_SpawnSoundTrigger, 0);
            }
            // Has to run before "locked" is overwritten below, since IsLocked reads that key.
            // Unlocking a door that was not locked stays silent.
            if (level == 0 && door->IsLocked()) {
                door->PlaySoundByKey("snd_unlocked", SOUND_CHANNEL_ALL, 0, false, nullptr);
            }
        }
        // Sixteen bytes hold any 32-bit level: the longest, -2147483648, takes 11 characters and
        // the terminator.
        char text[16];
        vxStr::snPrintf(text, sizeof(text), "%i", level);
        door->spawnArgs.Set("locked", text);
        // Unlocking clears the areas wherever the door stands, while locking marks them only for a
        // door at pos1.
        if (level == 0) {
            door->SetAASClosed(false);
        } else if (!IsHidden() && door->moveState == AT_POS1) {
            door->SetAASClosed(true);
        }
    }
    if (level) {
        GoToPos1();
    }
}

// The level lives in the "locked" key with no cached copy, so a change by Lock is seen at once.
int vxDoor::IsLocked() const { return spawnArgs.GetInt("locked", "0"); }

void vxDoor::SetCompanion(vxEntity* entity) { companion = entity; }

// The area is taken from the door's bounds at the moment of the call, so the result depends on
// where the door then stands. The flag is kept for the save game.
void vxDoor::SetAASClosed(bool closed) {
    aasAreaClosed = closed;
    gameLocal->SetAASAreaState(DoorBounds(this), DOOR_AREA_FLAGS, closed);
}

// Both refusals come before ActivateTargets, so a touch that is turned away fires no targets.
void vxDoor::UseFromTrigger(vxEntity* activator) {
    if (!gameLocal->ActivatorMeetsRequirement(activator, requires.c_str(), removeItem != 0)) {
        return;
    }
    if (SyncLockHolds()) {
        return;
    }
    ActivateTargets(activator);
    Activate(activator);
}

// Returns bounds relative to this door's origin and sets triggerAxis. The walk starts at this
// door, so it covers the whole team when run on the master. As a side effect it turns on
// takedamage for the doors it visits.
void vxDoor::CalcTriggerBounds(float size, vxBounds& bounds) {
    bounds = physics->GetAbsBounds();
    entityFlags.takedamage = true;
    for (vxMover_Binary* member = MoveNext(); member; member = member->MoveNext()) {
        if (member->IsOfClass(vxDoor::Type)) {
            bounds.AddBounds(member->PhysicsObject()->GetAbsBounds());
            member->entityFlags.takedamage = true;
        }
    }
    const vxVec3 extent = bounds[1] - bounds[0];
    // The strict comparison keeps the earlier axis on a tie. Extents of 8 x 64 x 96 select x, the
    // way through the door; 64 x 64 x 96 also selects x.
    triggerAxis = 0;
    for (int i = 1; i < 3; i++) {
        if (extent[i] < extent[triggerAxis]) {
            triggerAxis = i;
        }
    }
    // The margin is added on both sides. With the default size of 120 and no "expand_bounds", a
    // thickness of 8 becomes 8 + 2 * 120 = 248.
    const float widen = size + static_cast<float>(spawnArgs.GetInt("expand_bounds", "0"));
    bounds[0][triggerAxis] -= widen;
    bounds[1][triggerAxis] += widen;
    const vxVec3& origin = physics->GetOrigin();
    bounds[0] -= origin;
    bounds[1] -= origin;
}

// The pointers are cleared or replaced whenever a volume is freed, so a stale one never matches.
bool vxDoor::OwnsTriggerClipModel(const vxClipModel* clipModel) const {
    return clipModel && (clipModel == trigger || clipModel == soundTrigger);
}

void vxDoor::StoreLocalTriggerPosition() {
    // The door trigger is preferred when both exist; either gives the same offset if they were
    // spawned at the same door position.
    const vxClipModel* clipModel = trigger ? trigger : soundTrigger;
    if (!clipModel) {
        return;
    }
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    GetMasterPosition(masterOrigin, masterAxis);
    // The transpose of a rotation is its inverse, so this undoes the multiplication by masterAxis
    // that Think performs.
    const vxMat3 toLocal = masterAxis.Transpose();
    localTriggerOrigin = (clipModel->GetOrigin() - masterOrigin) * toLocal;
    localTriggerAxis = clipModel->GetAxis() * toLocal;
}

// Holds while the other door is opening, open or closing, which keeps two such doors from being
// opened together. An unknown name, or one that is not a door, never holds.
bool vxDoor::SyncLockHolds() const {
    if (!syncLock.Length()) {
        return false;
    }
    const vxDoor* other = AsDoor(gameLocal->FindEntityByName(syncLock.c_str()));
    return other && other->GetMoveState() != AT_POS1;
}

void vxDoor::Event_Touch(vxEntity* other, vxTraceResult* trace) {
    if (!enabled || !trace) {
        return;
    }
    // The clip-model number in the trace tells which volume was touched. The door trigger ignores
    // a door already opening, but a touch while it is closing still goes through.
    if (trigger && trace->c.id == trigger->GetId()) {
        if (!noTouch && !IsLocked() && moveState != MOVING_TO_POS2) {
            UseFromTrigger(other);
        }
    } else if (soundTrigger && trace->c.id == soundTrigger->GetId()) {
        // The comparison is strict: after a sound at 5000 ms, the next can play from 15001 ms.
        if (other && other->IsOfClass(vxPlayer::Type) && IsLocked() && gameLocal->time > nextLockedSoundTime) {
            PlaySoundByKey("snd_locked", SOUND_CHANNEL_ALL, 0, false, nullptr);
            nextLockedSoundTime = gameLocal->time + LOCKED_SOUND_INTERVAL;
        }
    }
}

void vxDoor::Event_Activate(vxEntity* activator) {
    // The level is kept in a local because Lock(0) below resets the key. Level 1 unlocks and goes
    // on to open the door in one activation; level 2 needs a second activation to move it.
    if (const int level = IsLocked()) {
        // A repeated post does no harm, since Event_SpawnDoorTrigger returns when the volume
        // exists.
        if (!trigger) {
            PostEventAfterMs(&EV_Door_SpawnDoorTrigger, 0);
        }
        if (buddyName.Length()) {
            if (vxEntity* buddy = gameLocal->FindEntityByName(buddyName.c_str())) {
                buddy->SetShaderParm(7, 1.0f);
            }
        }
        Lock(0);
        if (level == 2) {
            return;  // this level only unlocks
        }
    }
    if (SyncLockHolds()) {
        return;
    }
    ActivateTargets(activator);
    SetShaderParm(7, 1.0f);
    Activate(activator);
}

// Lets a spectator pass a closed door by placing the player on the opposite side of it, inside the
// trigger volume.
void vxDoor::Event_SpectatorTouch(vxEntity* other, vxTraceResult* trace) {
    if (!other || !other->IsOfClass(vxPlayer::Type) || !trace) {
        return;
    }
    vxPlayer* player = static_cast<vxPlayer*>(other);
    // After a placement at 5000 ms, touches are ignored up to 5999 ms and accepted again at 6000
    // ms, so the player is not sent straight back by the volume it now stands in.
    if (player->lastSpectateTeleport > gameLocal->time - SPECTATOR_MOVE_INTERVAL || !trigger || moveState != AT_POS1) {
        return;
    }
    const vxBounds& bounds = trigger->GetAbsBounds();
    const vxVec3 centre = bounds.GetCenter();
    vxVec3 normal(0.0f, 0.0f, 0.0f);
    normal[triggerAxis] = 1.0f;
    vxVec3 placed = centre;
    // Picks the side away from the contact and goes halfway to it. With the volume from 0 to 100
    // along the axis and a contact at 90, side 0 is chosen and the player lands at 50 + (0 - 50) *
    // 0.5 = 25.
    const int side = (trace->endpos - centre) * normal > 0.0f ? 0 : 1;
    placed[triggerAxis] = centre[triggerAxis] + (bounds[side][triggerAxis] - centre[triggerAxis]) * 0.5f;
    player->PlaceAt(placed);
    player->lastSpectateTeleport = gameLocal->time;
}

void vxDoor::Event_Open() { GoToPos2(); }

void vxDoor::Event_Close() { GoToPos1(); }

void vxDoor::Event_Lock(int level) { Lock(level); }

// A door in motion counts as open, in either direction.
void vxDoor::Event_IsOpen() { vxThread::ReturnFloat(moveState != AT_POS1 ? 1.0f : 0.0f); }

// Returns the level itself and not just 0 or 1, so a script can tell level 2 from level 1.
void vxDoor::Event_IsLocked() { vxThread::ReturnFloat(static_cast<float>(IsLocked())); }

// The branches need the state that is still moving, so they come before the base class handles the
// arrival. The activator is taken from the master, which runs the team's activation.
void vxDoor::Event_Reachedpos() {
    if (moveState == MOVING_TO_POS1) {
        SetBlocked(false);
        ActivateNamedTargets(this, "triggerClosed", MoveMaster()->GetActivator());
    } else if (moveState == MOVING_TO_POS2) {
        SetBlocked(false);
        ActivateNamedTargets(this, "triggerOpened", MoveMaster()->GetActivator());
    }
    vxMover_Binary::Event_Reachedpos();
}

void vxDoor::Event_TeamBlocked(vxEntity* blockedEntity, vxEntity* blockingEntity) {
    SetBlocked(true);
    // A crusher keeps pushing: it neither reacts to the obstacle nor tells its companion. Its
    // blocked flag stays set until an arrival clears it.
    if (crusher) {
        return;
    }
    Activate(MoveMaster()->GetActivator());
    // Followed by handle: the elevator or a remove target may have deleted it.
    if (vxEntity* comp = companion.GetEntity()) {
        comp->ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(blockedEntity)),
                               vxEventArg(static_cast<const vxEntity*>(blockingEntity)));
    }
}

void vxDoor::Event_PartBlocked(vxEntity* blockingEntity) {
    // With the default damage of 0, a blocking entity is not hurt.
    if (damage > 0.0f && blockingEntity) {
        blockingEntity->Damage(this, this, vxVec3(0.0f, 0.0f, 0.0f), "damage_moverCrush", damage, -1);
    }
}

// Swaps the two ends that Spawn set up. Placed at x = 0 with 56 units of travel, the door had pos1
// = 0 and pos2 = 56; afterwards pos1 is 56 and pos2 is 0. Both are copied to locals before the
// motion is set up again.
void vxDoor::Event_StartOpen() {
    const vxVec3 open = physics->GetOrigin();
    const vxVec3 closed = pos2;
    if (spawnArgs.FindKey("time")) {
        InitByTime(closed, open, spawnArgs.GetFloat("time", "1"), 0.0f, 0.0f);
    } else {
        InitBySpeed(closed, open, spawnArgs.GetFloat("speed", "400"), 0.0f, 0.0f);
    }
}

void vxDoor::Event_SpawnDoorTrigger() {
    if (trigger) {
        return;
    }
    vxMover_Binary* master = MoveMaster();
    bool toggle = false;
    for (vxMover_Binary* member = master; member; member = member->MoveNext()) {
        // One door with "toggle" makes the whole team toggle.
        toggle |= member->IsOfClass(vxDoor::Type) && member->spawnArgs.GetBool("toggle", "0");
    }
    if (toggle) {
        // A toggling team is used by activation alone.
        for (vxMover_Binary* member = master; member; member = member->MoveNext()) {
            if (member->IsOfClass(vxDoor::Type)) {
                member->spawnArgs.Set("toggle", "1");
            }
        }
        return;
    }
    if (IsLocked() && spawnArgs.GetString("snd_locked", "")[0]) {
        PostEventAfterMs(&EV_Door_SpawnSoundTrigger, 0);
    }
    vxBounds bounds;
    CalcTriggerBounds(triggerSize, bounds);
    trigger = SpawnTriggerVolume(this, bounds, MOVER_TRIGGER_CLIP_ID);
    StoreLocalTriggerPosition();
    // Brings the team to this door's move state with a common start time.
    SetTeamMoveState(moveState, gameLocal->time);
}

void vxDoor::Event_SpawnSoundTrigger() {
    if (soundTrigger) {
        return;
    }
    vxBounds bounds;
    // Half the door trigger's margin: 60 on both sides at the default size, so a player must come
    // closer to hear the locked sound.
    CalcTriggerBounds(triggerSize * 0.5f, bounds);
    soundTrigger = SpawnTriggerVolume(this, bounds, MOVER_SECOND_TRIGGER_CLIP_ID);
    StoreLocalTriggerPosition();
}

// Walks from this door to the end of the chain, so it covers the team when sent to the master.
void vxDoor::Event_OpenPortal() {
    for (vxMover_Binary* member = this; member; member = member->MoveNext()) {
        if (vxDoor* door = AsDoor(member)) {
            SetDoorPortal(door, true);
            door->SetAASClosed(false);
        }
    }
}

void vxDoor::Event_ClosePortal() {
    for (vxMover_Binary* member = this; member; member = member->MoveNext()) {
        vxDoor* door = AsDoor(member);
        // Hide opened the portal of a hidden door, and closing it here would block the view
        // through a door that is not drawn.
        if (door && !door->IsHidden()) {
            SetDoorPortal(door, false);
            // A door that opens on touch leaves its areas passable even when shut. They are marked
            // closed for locked and no-touch doors, which do not open to a touch.
            if (door->IsLocked() || door->noTouch) {
                door->SetAASClosed(true);
            }
        }
    }
}
