// The game classes whose events the shipped script definitions declare. Their event tables are
// in objects of the game library that nothing else in the script fuzz targets names, so these
// references link them; without them every input ends at the definitions' first unknown event.
#include "game/ai/AIBot.h"
#include "game/entities/Light.h"
#include "game/gamesys/Class.h"
#include "game/movers/BinaryMover.h"
#include "game/movers/Elevator.h"
#include "game/movers/Moveable.h"
#include "game/movers/Mover.h"
#include "game/movers/Trigger.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

extern const vxClassRecord* const vxScriptFuzzTypes[];
const vxClassRecord* const vxScriptFuzzTypes[] = {
    &vxAI_Bot::Type,   &vxLight::Type,    &vxMover::Type,   &vxMover_Binary::Type, &vxDoor::Type,   &vxPlat::Type,
    &vxElevator::Type, &vxMoveable::Type, &vxTrigger::Type, &vxPlayer::Type,       &vxWeapon::Type,
};
