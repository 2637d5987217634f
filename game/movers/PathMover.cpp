// The spline placeholder and the path mover: legs from target to target, per-leg timing,
// teleporting targets, arrival triggers, activation, teams and save games.
#include "game/movers/PathMover.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"

// Takes a mover from target to target by reading each leg's timing from the target's own keys.
// ContinuePath starts a leg towards currentTarget with the base class's BeginMove; the end of that
// move comes back through DoneMoving, which triggers the arrival entity, steps to the next target
// and starts the next leg or waits for a trigger. Teleporting targets skip the move and go on
// through a posted event. An empty currentTarget means the path is over, and activation reads that
// and lastCommand to decide whether to start, stop, resume or restart.
const vxEventDef EV_PathMover_StartNextMove("<startNextMov>", nullptr);

CLASS_DECLARATION(vxEntity, vxSplinePath)
END_CLASS

CLASS_DECLARATION(vxMover, vxPathMover)
EVENT(EV_PostSpawn, vxPathMover::Event_PostSpawn)
EVENT(EV_Activate, vxPathMover::Event_Activate)
EVENT(EV_PathMover_StartNextMove, vxPathMover::Event_StartNextMove)
END_CLASS

namespace {

// A path whose legs all end where they start would otherwise recurse without end.
const int MAX_INSTANT_LEGS = 64;

// Skips entries that no longer lead to an entity, so a path goes on with the next one in the list.
// Null when none is left.
vxEntity* FirstResolvable(const vxList<vxEntityPtr<vxEntity>>& list) {
    for (int i = 0; i < list.Num(); i++) {
        if (vxEntity* ent = list[i].GetEntity()) {
            return ent;
        }
    }
    return nullptr;
}

// Both the key and def are in seconds: "1.5" gives 1500. ContinuePath passes "-1", whose negative
// result means that the key is not set.
int SecondsKeyToMs(const vxSpawnArgs& args, const char* key, const char* def) {
    return vxMath::FloatToIntSat(args.GetFloat(key, def) * 1000.0f);
}

}  // namespace

vxPathMover::vxPathMover()
    : restoreAfterLeg(false),
      toggleOnTrigger(false),
      startOff(false),
      nextOnTrigger(false),
      allowRestart(false),
      restartAtOrigin(false),
      instantLegs(0) {}

vxPathMover::~vxPathMover() {}

void vxPathMover::Spawn() {
    toggleOnTrigger = spawnArgs.GetBool("toggleOnTrigger", "0");
    startOff = spawnArgs.GetBool("start_off", "0");
    nextOnTrigger = spawnArgs.GetBool("nextOnTrigger", "0");
    // 0 forbids a restart, 1 restarts from where the mover stands, and 2 or more puts it back at
    // its origin first.
    const int restart = spawnArgs.GetInt("allowRestart", "0");
    allowRestart = restart > 0;
    restartAtOrigin = restart > 1;

    if (!spawnArgs.MatchPrefix("target")) {
        gameLocal->PrintWarning("%s has no targets!", Name());
    } else if (!startOff) {
        // While the map loads, entities this one targets may not have been spawned yet, so the
        // start is left to an event.
        if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
            PostEventAfterMs(&EV_PostSpawn, 0);
        } else {
            StartPath();
        }
    }

    team = spawnArgs.GetString("team", "");
    if (team.Length()) {
        // Joins the first path mover with the same team name, ignoring case, and stops looking
        // there. If the first match is this mover itself, it joins nobody.
        for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            if (ent->IsOfClass(vxPathMover::Type) &&
                vxStr::CompareNoCase(static_cast<vxPathMover*>(ent)->team.c_str(), team.c_str()) == 0) {
                if (ent != this) {
                    JoinTeam(ent);
                }
                break;
            }
        }
    }
}

// Begins at the first target in the mover's own list; later ones come from each target's list.
void vxPathMover::StartPath() {
    currentTarget = FirstResolvable(targets);
    if (!currentTarget.GetEntity()) {
        gameLocal->PrintWarning("%s has no targets!", Name());
        return;
    }
    ContinuePath();
}

void vxPathMover::ContinuePath() {
    vxEntity* target = currentTarget.GetEntity();
    if (!target) {
        gameLocal->PrintWarning("%s : no current Target in ContinuePath", Name());
        return;
    }
    const vxSpawnArgs& keys = target->spawnArgs;
    // No move takes place, so DoneMoving does not run and no arrival is triggered. Posting the
    // next step instead of calling it keeps a ring of teleporting targets from recursing.
    if (keys.GetBool("teleport", "0")) {
        PlaceAt(target->PhysicsObject()->GetOrigin());
        if (!nextOnTrigger) {
            PostEventAfterMs(&EV_PathMover_StartNextMove, 0);
        }
        return;
    }
    // With "restoreSettings" at 0, this leg's values stay in force for the legs that follow.
    restoreAfterLeg = keys.GetBool("restoreSettings", "1");

    bool changed = false;
    const int accel = SecondsKeyToMs(keys, "accel_time", "-1");
    // Only values above 0 count, so a target can't switch a ramp off with 0.
    if (accel > 0 && accel != accelDuration) {
        accelDuration = accel;
        changed = true;
    }
    const int decel = SecondsKeyToMs(keys, "decel_time", "-1");
    if (decel > 0 && decel != decelDuration) {
        decelDuration = decel;
        changed = true;
    }
    const int duration = SecondsKeyToMs(keys, "move_time", "-1");
    if (duration > 0 && duration != moveDuration) {
        moveDuration = duration;
        changed = true;
    }
    // A speed beats a time: BeginMove takes its total from moveDuration only while moveSpeed is 0.
    const float speed = keys.GetFloat("move_speed", "-1");
    if (speed > 0.0f && speed != moveSpeed) {
        moveSpeed = speed;
        changed = true;
    }
    // With nothing overridden there is nothing to put back when the leg ends.
    if (!changed) {
        restoreAfterLeg = false;
    }

    destPosition = WorldToMasterLocal(target->PhysicsObject()->GetOrigin());
    BeginMove();
}

// Steps to the first target of the current target. At the end of the path currentTarget is left
// empty, which Event_Activate takes as the sign that a restart may be due.
bool vxPathMover::AdvanceTarget() {
    const vxEntity* target = currentTarget.GetEntity();
    if (!target) {
        gameLocal->PrintWarning("%s : did someone removed the current target?", Name());
        return false;
    }
    currentTarget = FirstResolvable(target->targets);
    return currentTarget.GetEntity() != nullptr;
}

// Runs before AdvanceTarget, while currentTarget is still the place just reached.
void vxPathMover::TriggerArrival() {
    const vxEntity* target = currentTarget.GetEntity();
    if (!target) {
        return;
    }
    const char* name = target->spawnArgs.GetString("triggerEnt", "");
    vxEntity* ent = name[0] ? gameLocal->FindEntityByName(name) : nullptr;
    if (ent && (ent->RespondsTo(EV_Activate) || ent->HasSignal(SIG_TRIGGER))) {
        ent->Signal(SIG_TRIGGER);
        ent->ProcessEventNow1(&EV_Activate, static_cast<const vxEntity*>(this));
    }
}

// Calls the base version by name: the override would trigger the arrival and go on to the next
// leg. currentTarget stays, so the next activation heads for it again.
void vxPathMover::StopHere() {
    destPosition = LocalOrigin();
    vxMover::DoneMoving();
}

// The order matters: the base ends the move, the mover's own settings return before the next
// target overrides them, and the arrival is triggered before the target changes.
void vxPathMover::DoneMoving() {
    vxMover::DoneMoving();
    if (restoreAfterLeg) {
        accelDuration = SecondsKeyToMs(spawnArgs, "accel_time", "0");
        decelDuration = SecondsKeyToMs(spawnArgs, "decel_time", "0");
        moveDuration = SecondsKeyToMs(spawnArgs, "move_time", "1");
        moveSpeed = spawnArgs.GetFloat("move_speed", "0");
    }
    TriggerArrival();
    if (AdvanceTarget() && !nextOnTrigger) {
        // An ordinary leg returns from ContinuePath once its first phase runs, so the count drops
        // back. Only legs of no length nest, and the 65th in a row would be refused here.
        if (instantLegs >= MAX_INSTANT_LEGS) {
            gameLocal->PrintWarning("%s : its path goes round without moving; stopped", Name());
            return;
        }
        // A leg to where the mover already stands ends inside this call.
        instantLegs++;
        ContinuePath();
        instantLegs--;
    }
}

// The first activation of a mover that starts off begins its path. After that, a moving one stops
// if it may be toggled, a waiting one goes on, and one whose path is over restarts if allowed;
// otherwise the trigger is ignored.
void vxPathMover::Event_Activate(vxEntity*) {
    if (startOff) {
        startOff = false;
        StartPath();
    } else if (lastCommand != COMMAND_NONE) {
        if (toggleOnTrigger) {
            StopHere();
        }
    } else if (currentTarget.GetEntity()) {
        if (toggleOnTrigger || nextOnTrigger) {
            ContinuePath();
        }
    } else if (allowRestart) {
        if (restartAtOrigin) {
            vxVec3 origin;
            spawnArgs.GetVector("origin", "0 0 0", origin);
            PlaceAt(origin);
        }
        StartPath();
    }
}

// Follows a teleport, where currentTarget is still the target the mover was placed at, so it has
// to advance first.
void vxPathMover::Event_StartNextMove() {
    if (AdvanceTarget()) {
        ContinuePath();
    }
}

// The target goes out as a spawn id, not a pointer. instantLegs is left out, as it is above 0 only
// inside a call to ContinuePath.
void vxPathMover::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(currentTarget.GetSpawnId());
    savefile->WriteBool(restoreAfterLeg);
    savefile->WriteBool(toggleOnTrigger);
    savefile->WriteBool(startOff);
    savefile->WriteBool(nextOnTrigger);
    savefile->WriteBool(allowRestart);
    savefile->WriteBool(restartAtOrigin);
    savefile->WriteString(team.c_str());
}

// Reads in the order Save writes; a field added to one must be added at the same place in the
// other.
void vxPathMover::Restore(vxRestoreGame* savefile) {
    int handle;
    savefile->ReadInt(handle);
    currentTarget.SetSpawnId(handle);
    savefile->ReadBool(restoreAfterLeg);
    savefile->ReadBool(toggleOnTrigger);
    savefile->ReadBool(startOff);
    savefile->ReadBool(nextOnTrigger);
    savefile->ReadBool(allowRestart);
    savefile->ReadBool(restartAtOrigin);
    savefile->ReadString(team);
    instantLegs = 0;
}
