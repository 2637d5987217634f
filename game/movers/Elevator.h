// The elevator: a mover between numbered floors, each with an optional door, carrying an inner
// door of its own. Trips wait for the inner door to close; arrival opens the floor's doors.
#ifndef VX_GAME_MOVERS_ELEVATOR_H
#define VX_GAME_MOVERS_ELEVATOR_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "game/movers/Mover.h"

class vxDoor;

extern const vxEventDef EV_Elevator_PostArrival;
extern const vxEventDef EV_Elevator_GotoFloor;

enum vxElevatorState { ELEVATOR_START = 0, ELEVATOR_READY = 1, ELEVATOR_WAIT_DOORS = 2 };

struct vxElevatorFloor {
    vxVec3 position;  // world space
    vxStr door;       // may be empty
    int number;
};

class vxElevator : public vxMover {
public:
    CLASS_PROTOTYPE(vxElevator);

    vxElevator();
    ~vxElevator() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    bool HandleSingleGuiCommand(vxEntity* entityGui, vxLexer* src) override;
    void DoneMoving() override;
    void BeginMove() override;

    // The door of that name, or its team master when that is a door too.
    vxDoor* GetDoor(const char* name) const;
    void GotoFloor(int number);

    int State() const { return elevatorState; }
    const vxList<vxElevatorFloor>& Floors() const { return floors; }
    int CurrentFloor() const { return currentFloor; }
    int TargetFloor() const { return targetFloor; }
    int PreviousFloor() const { return previousFloor; }
    bool ControlsDisabled() const { return controlsDisabled; }
    float ReturnTime() const { return returnTime; }
    int ReturnFloor() const { return returnFloor; }
    int LastTouchTime() const { return lastTouchTime; }

protected:
    const vxElevatorFloor* GetFloor(int number) const;
    vxDoor* InnerDoor() const;
    vxDoor* FloorDoor(int number) const;
    void CloseAllDoors();
    void DisableAllDoors();
    void EnableDoorsAtFloor();
    void OpenDoorsAt(int number);
    // "movestate" by floor: resting (1, 2) or heading (4 to floor 1, 3 elsewhere).
    void SetMoveStateByFloor(int floor, bool moving);
    void SetStatusFloor(const char* text);

    void Event_Activate(vxEntity* activator);
    void Event_TeamBlocked(vxEntity* blockedPart, vxEntity* blockingEntity);
    void Event_PartBlocked(vxEntity* blockingEntity) { vxMover::Event_PartBlocked(blockingEntity); }
    void Event_PostArrival();
    void Event_GotoFloor(int number) { GotoFloor(number); }
    void Event_Touch(vxEntity* other, vxTraceResult* trace);

    int elevatorState;
    vxList<vxElevatorFloor> floors;
    int currentFloor;
    int targetFloor;
    int previousFloor;
    bool controlsDisabled;
    float returnTime;  // seconds; <= 0 never returns
    int returnFloor;
    int lastTouchTime;
};

#endif
