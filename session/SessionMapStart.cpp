// Map start: the map commands, the single-player game start, the move to a new map and the
// loading screen.
#include "session/SessionLocal.h"

void vxSessionLocal::PacifierUpdate() {}

void vxSessionLocal::StartNewGame(const char*, bool) {}

void vxSessionLocal::MoveToNewMap(const char*) {}

void vxSessionLocal::LoadLoadingGui(const char*) {}

void vxSessionLocal::ShowLoadingGui() {}

void vxSessionStartMap(vxSessionLocal*, bool) {}

void Session_Map_f(const vxCmdArgs&) {}
void Session_DevMap_f(const vxCmdArgs&) {}
void Session_TestMap_f(const vxCmdArgs&) {}
