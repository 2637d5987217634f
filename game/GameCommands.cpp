// The game's console commands, registered with the game-command flag.
#include "game/GameCommands.h"

#include "framework/CmdSystem.h"
#include "game/gamesys/Class.h"

void vxGameCommands::Register() {
    cmdSystem->AddCommand("game_memory", vxClass::GameMemoryCommand, CMDF_GAME, "displays game class info");
    cmdSystem->AddCommand("listClasses", vxClass::ListClassesCommand, CMDF_GAME, "lists game classes");
}
