// The elevator's floors and doors, trips, arrival, touches, GUI commands and save games.
#include "game/movers/Elevator.h"

#include <cstdlib>

#include "core/text/Lexer.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/movers/BinaryMover.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

// Drives a lift between numbered floors through a small state machine. Spawn reads the floors from
// the spawn keys; the first Think ties in the doors and asks for the starting floor. Trip requests
// from triggers, touches, GUIs and blocks end in GotoFloor, which records the target and waits; a
// later Think starts the move once the inner door is shut. BeginMove locks the GUI controls,
// DoneMoving enables the doors at the floor reached, and Event_PostArrival opens them, unlocks the
// controls and may queue a return trip. currentFloor changes at departure, so during a ride it
// already names the destination.
const vxEventDef EV_Elevator_PostArrival("postArrival", nullptr);
const vxEventDef EV_Elevator_GotoFloor("gotoFloor", "d");

CLASS_DECLARATION(vxMover, vxElevator)
EVENT(EV_Activate, vxElevator::Event_Activate)
EVENT(EV_TeamBlocked, vxElevator::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxElevator::Event_PartBlocked)
EVENT(EV_Elevator_PostArrival, vxElevator::Event_PostArrival)
EVENT(EV_Elevator_GotoFloor, vxElevator::Event_GotoFloor)
EVENT(EV_Touch, vxElevator::Event_Touch)
END_CLASS

namespace {

const char FLOOR_POS_PREFIX[] = "floorPos_";
// A saved floor: its position, the length word of its door name and its number.
const int LEAST_FLOOR_BYTES = 12 + 4 + 4;

// Counted touches are this far apart at least.
const int TOUCH_INTERVAL = 2000;

}  // namespace

vxElevator::vxElevator()
    : elevatorState(ELEVATOR_START),
      currentFloor(0),
      targetFloor(0),
      previousFloor(0),
      controlsDisabled(false),
      returnTime(0.0f),
      returnFloor(0),
      lastTouchTime(0) {
    floors.SetGranularity(16);
}

vxElevator::~vxElevator() {}

void vxElevator::Spawn() {
    previousFloor = 0;
    currentFloor = 0;
    // The starting floor is a target, not a position: currentFloor stays 0 until the trip
    // requested by the first Think departs.
    targetFloor = spawnArgs.GetInt("floor", "1");
    SetMoveStateByFloor(targetFloor, false);
    returnTime = spawnArgs.GetFloat("returnTime", "0");
    returnFloor = spawnArgs.GetInt("returnFloor", "0");

    // sizeof counts the closing NUL, so the prefix length is 10 - 1 = 9. For the key floorPos_3
    // the text from index 9 is 3, which gives floor number 3 and the door key floorDoor_3.
    const int prefixLength = static_cast<int>(sizeof(FLOOR_POS_PREFIX)) - 1;
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix(FLOOR_POS_PREFIX); kv;
         kv = spawnArgs.MatchPrefix(FLOOR_POS_PREFIX, kv)) {
        vxElevatorFloor floor;
        floor.number = atoi(kv->GetKey().c_str() + prefixLength);
        char doorKey[32];
        vxStr::snPrintf(doorKey, sizeof(doorKey), "floorDoor_%i", floor.number);
        floor.door = spawnArgs.GetString(doorKey, "");
        // A place that is not finite is no floor: the elevator's getter warns of it.
        if (!spawnArgs.GetVector(kv->GetKey().c_str(), "0 0 0", floor.position)) {
            continue;
        }
        floors.Append(floor);
    }

    lastTouchTime = 0;
    elevatorState = ELEVATOR_START;
    // Thinking is switched on because the door setup and the first trip are left to the first
    // Think.
    SetActivityFlags(THINK_LOGIC | THINK_PHYSICS);
    PostEventAfterMs(&EV_Mover_InitGuiTargets, 0);
    controlsDisabled = false;
}

// Doors are found by name on each call and not kept as pointers, so callers must expect null: the
// name may be blank, unknown or that of an entity that is no door.
vxDoor* vxElevator::GetDoor(const char* name) const {
    if (!name || !name[0]) {
        return nullptr;
    }
    vxEntity* ent = gameLocal->FindEntityByName(name);
    if (!ent || !ent->IsOfClass(vxDoor::Type)) {
        return nullptr;
    }
    vxDoor* door = static_cast<vxDoor*>(ent);
    vxMover_Binary* master = door->MoveMaster();
    if (master && master != door && master->IsOfClass(vxDoor::Type)) {
        return static_cast<vxDoor*>(master);
    }
    return door;
}

// Takes the first match, so a number listed twice uses the floor read first. The pointer aims into
// the list and must not be kept across a change to it.
const vxElevatorFloor* vxElevator::GetFloor(int number) const {
    for (int i = 0; i < floors.Num(); i++) {
        if (floors[i].number == number) {
            return &floors[i];
        }
    }
    return nullptr;
}

vxDoor* vxElevator::InnerDoor() const { return GetDoor(spawnArgs.GetString("innerdoor", "")); }

vxDoor* vxElevator::FloorDoor(int number) const {
    const vxElevatorFloor* floor = GetFloor(number);
    return floor ? GetDoor(floor->door.c_str()) : nullptr;
}

// Goes through all floors, not just the current one. A door shared by several floors gets the call
// once for each.
void vxElevator::CloseAllDoors() {
    if (vxDoor* inner = InnerDoor()) {
        inner->Close();
    }
    for (int i = 0; i < floors.Num(); i++) {
        if (vxDoor* door = GetDoor(floors[i].door.c_str())) {
            door->Close();
        }
    }
}

void vxElevator::DisableAllDoors() {
    if (vxDoor* inner = InnerDoor()) {
        inner->Enable(false);
    }
    for (int i = 0; i < floors.Num(); i++) {
        if (vxDoor* door = GetDoor(floors[i].door.c_str())) {
            door->Enable(false);
        }
    }
}

// Only the floor door at currentFloor is enabled; those of other floors stay as DisableAllDoors
// left them.
void vxElevator::EnableDoorsAtFloor() {
    if (vxDoor* inner = InnerDoor()) {
        inner->Enable(true);
    }
    if (vxDoor* door = FloorDoor(currentFloor)) {
        door->Enable(true);
    }
}

void vxElevator::OpenDoorsAt(int number) {
    if (vxDoor* door = FloorDoor(number)) {
        door->Open();
    }
    if (vxDoor* inner = InnerDoor()) {
        inner->Open();
    }
}

void vxElevator::SetMoveStateByFloor(int floor, bool moving) {
    const char* text = moving ? (floor == 1 ? "4" : "3") : (floor == 1 ? "1" : "2");
    SetGuiStates(text);
}

// Shows the text on the GUIs of each entity named by a key that starts with statusGui. A name that
// matches no entity is passed over, so the remaining keys are still served.
void vxElevator::SetStatusFloor(const char* text) {
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("statusGui"); kv; kv = spawnArgs.MatchPrefix("statusGui", kv)) {
        vxEntity* ent = gameLocal->FindEntityByName(kv->GetValue().c_str());
        if (!ent) {
            continue;
        }
        for (int j = 0; j < MAX_RENDERENTITY_GUI; j++) {
            vxUserInterface* gui = ent->GetRenderEntity()->gui[j];
            if (gui) {
                gui->SetStateString("floor", text);
                gui->StateChanged(gameLocal->time, true);
            }
        }
        ent->RefreshVisuals();
    }
}

void vxElevator::Think() {
    vxDoor* inner = InnerDoor();
    if (elevatorState == ELEVATOR_START) {
        // START is left before GotoFloor is called, because GotoFloor may set ELEVATOR_WAIT_DOORS;
        // setting READY afterwards would wipe out the request.
        elevatorState = ELEVATOR_READY;
        if (inner) {
            // Binding makes the inner door travel with the elevator. Only the START branch does
            // this, so it is not repeated on later frames.
            inner->BindTeam(this);
            inner->spawnArgs.Set("snd_open", "");
            inner->spawnArgs.Set("snd_close", "");
            inner->spawnArgs.Set("snd_opened", "");
        }
        for (int i = 0; i < floors.Num(); i++) {
            if (vxDoor* door = GetDoor(floors[i].door.c_str())) {
                door->SetCompanion(inner);
            }
        }
        // A number without a floor is ignored; the elevator then stays where it is, READY and with
        // its doors disabled.
        GotoFloor(targetFloor);
        DisableAllDoors();
        SetMoveStateByFloor(targetFloor, false);
    } else if (elevatorState == ELEVATOR_WAIT_DOORS) {
        // AT_POS1 is the closed position. Without an inner door the trip starts at the first Think
        // after the request.
        if (!inner || inner->GetMoveState() == AT_POS1) {
            elevatorState = ELEVATOR_READY;
            // Both numbers move on at departure. A ride from 1 to 3 makes them previousFloor 1 and
            // currentFloor 3; if it is blocked, the way back to 1 makes them 3 and 1.
            previousFloor = currentFloor;
            currentFloor = targetFloor;
            if (const vxElevatorFloor* floor = GetFloor(targetFloor)) {
                // Floors hold world positions, so the target is converted first, and it must be in
                // place before BeginMove runs.
                destPosition = WorldToMasterLocal(floor->position);
                BeginMove();
            }
        }
    }
    RunPhysics();
    Present();
}

// Accepts or postpones a trip but does not start the motion; Think does that.
void vxElevator::GotoFloor(int number) {
    if (!GetFloor(number)) {
        return;
    }
    vxDoor* inner = InnerDoor();
    // An open or blocked inner door is not forced shut. The same request is posted again half a
    // second later, and so on until the door is closed and free.
    if (inner && (inner->IsBlocked() || inner->GetMoveState() != AT_POS1)) {
        PostEventAfterSec1(&EV_Elevator_GotoFloor, 0.5f, number);
        return;
    }
    DisableAllDoors();
    CloseAllDoors();
    targetFloor = number;
    elevatorState = ELEVATOR_WAIT_DOORS;
}

// Called from Think at departure. The controls stay off until Event_PostArrival, so GUI commands
// are refused during the ride and during a pause at the floor.
void vxElevator::BeginMove() {
    controlsDisabled = true;
    CloseAllDoors();
    DisableAllDoors();
    SetStatusFloor("");
    SetMoveStateByFloor(targetFloor, true);
    vxMover::BeginMove();
}

void vxElevator::DoneMoving() {
    vxMover::DoneMoving();
    // The doors are enabled before Event_PostArrival opens them, which may happen within this very
    // call.
    EnableDoorsAtFloor();
    char number[16];
    vxStr::snPrintf(number, sizeof(number), "%i", currentFloor);
    SetStatusFloor(number);
    // One floor at most has the pause. With pauseOnFloor 2 and pauseTime 3, the doors open three
    // seconds after arrival at 2, but at once on floor 1.
    if (spawnArgs.GetInt("pauseOnFloor", "-1") == currentFloor) {
        PostEventAfterSec(&EV_Elevator_PostArrival, spawnArgs.GetFloat("pauseTime", "0"));
    } else {
        Event_PostArrival();
    }
}

void vxElevator::Event_PostArrival() {
    OpenDoorsAt(currentFloor);
    SetMoveStateByFloor(currentFloor, false);
    controlsDisabled = false;
    // The test against currentFloor ends the cycle. With returnTime 5 and returnFloor 1, arrival
    // at 3 posts a trip to 1 five seconds later, and arrival at 1 posts nothing.
    if (returnTime > 0.0f && returnFloor != currentFloor) {
        PostEventAfterSec1(&EV_Elevator_GotoFloor, returnTime, returnFloor);
    }
}

void vxElevator::Event_Activate(vxEntity*) {
    const int triggerFloor = spawnArgs.GetInt("triggerFloor", "0");
    if (spawnArgs.GetBool("trigger", "0") && currentFloor != triggerFloor) {
        GotoFloor(triggerFloor);
    }
}

void vxElevator::Event_Touch(vxEntity* other, vxTraceResult*) {
    // Times are in milliseconds: after a touch counted at 5000, the next one counts from 7000 on.
    // Touches by anything but a player do not restart the wait.
    if (gameLocal->time < lastTouchTime + TOUCH_INTERVAL || !other || !other->IsOfClass(vxPlayer::Type)) {
        return;
    }
    // Stamped before the physics test, so a touch ignored there uses up the interval too.
    lastTouchTime = gameLocal->time;
    if (thinkFlags & THINK_PHYSICS) {
        return;
    }
    const int triggerFloor = spawnArgs.GetInt("triggerFloor", "0");
    if (spawnArgs.GetBool("trigger", "0") && triggerFloor != currentFloor) {
        PostEventAfterSec1(&EV_Elevator_GotoFloor, 0.25f, triggerFloor);
    }
}

void vxElevator::Event_TeamBlocked(vxEntity* blockedPart, vxEntity*) {
    if (blockedPart == this) {
        GotoFloor(previousFloor);
        return;
    }
    vxDoor* inner = InnerDoor();
    // Comparing move masters accepts any door of the inner door's team, not only the one the key
    // names. GotoFloor holds trips back while the inner door reports itself blocked.
    if (inner && blockedPart && blockedPart->IsOfClass(vxDoor::Type) &&
        static_cast<vxDoor*>(blockedPart)->MoveMaster() == inner->MoveMaster()) {
        inner->SetBlocked(true);
        OpenDoorsAt(currentFloor);
    }
}

// True means that a changefloor command and its number were read, even if GotoFloor then ignores
// an unknown floor.
bool vxElevator::HandleSingleGuiCommand(vxEntity*, vxLexer* src) {
    if (controlsDisabled) {
        return false;
    }
    vxToken token;
    if (!src->ReadToken(&token) || token == ";") {
        return false;
    }
    if (vxStr::CompareNoCase(token.c_str(), "changefloor") != 0) {
        // The word is put back so that another handler can read it from the same source.
        src->unreadToken(&token);
        return false;
    }
    if (!src->ReadToken(&token)) {
        return false;
    }
    const int number = atoi(token.c_str());
    // Asking for the current floor opens its doors again and starts no trip.
    if (number == currentFloor) {
        OpenDoorsAt(currentFloor);
        return true;
    }
    vxDoor* inner = InnerDoor();
    if (inner && inner->GetMoveState() != AT_POS1) {
        PostEventAfterSec1(&EV_Elevator_GotoFloor, 0.5f, number);
    } else {
        ProcessEventNow1(&EV_Elevator_GotoFloor, number);
    }
    return true;
}

// Restore reads the values in this order, so a field added here needs its match there. Doors are
// saved by name, not as pointers.
void vxElevator::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(elevatorState);
    savefile->WriteInt(floors.Num());
    for (int i = 0; i < floors.Num(); i++) {
        savefile->WriteVec3(floors[i].position);
        savefile->WriteString(floors[i].door.c_str());
        savefile->WriteInt(floors[i].number);
    }
    savefile->WriteInt(currentFloor);
    savefile->WriteInt(targetFloor);
    savefile->WriteInt(previousFloor);
    savefile->WriteBool(controlsDisabled);
    savefile->WriteFloat(returnTime);
    savefile->WriteInt(returnFloor);
    savefile->WriteInt(lastTouchTime);
}

void vxElevator::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(elevatorState);
    // Think acts on START and WAIT_DOORS and idles in READY; a value outside the three would leave
    // the elevator idle as well.
    if (elevatorState < ELEVATOR_START || elevatorState > ELEVATOR_WAIT_DOORS) {
        savefile->Error("vxElevator::Restore: bad state %d on '%s'", elevatorState, Name());
    }
    const int numFloors = ReadCount(savefile, LEAST_FLOOR_BYTES);
    // Emptied first, so that the floors read do not add to those already listed.
    floors.Clear();
    for (int i = 0; i < numFloors; i++) {
        vxElevatorFloor floor;
        savefile->ReadVec3(floor.position);
        savefile->ReadString(floor.door);
        savefile->ReadInt(floor.number);
        floors.Append(floor);
    }
    savefile->ReadInt(currentFloor);
    savefile->ReadInt(targetFloor);
    savefile->ReadInt(previousFloor);
    savefile->ReadBool(controlsDisabled);
    savefile->ReadFloat(returnTime);
    savefile->ReadInt(returnFloor);
    savefile->ReadInt(lastTouchTime);
}
