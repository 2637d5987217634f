// Teams, readiness and spectating, the user-info throttle, skins, precaching and score lines.
#include "game/mp/MultiplayerGame.h"

void vxMultiplayerGame::ToggleSpectate() {}

void vxMultiplayerGame::ToggleReady() {}

void vxMultiplayerGame::ToggleTeam() {}

void vxMultiplayerGame::ThrottleUserInfo() {}

void vxMultiplayerGame::ForceReady() {}

void vxMultiplayerGame::SwitchToTeam(int, int, int) {}

void vxMultiplayerGame::DropWeaponOfClient(int) {}

void vxMultiplayerGame::KillClient(int) {}

void vxMultiplayerGame::SetMenuSkin() {}

void vxMultiplayerGame::Precache() {}

void vxMultiplayerGame::FormatClientScore(int, char* buffer, int bufferSize) const {
    if (buffer && bufferSize > 0) {
        buffer[0] = '\0';
    }
}

void vxMultiplayerGame::RegisterTeamCommands() {}
