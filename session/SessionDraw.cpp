// The screen: the game's view, the menus over it, the wipes and the user-command graph.
#include "session/SessionLocal.h"

void vxSessionLocal::UpdateScreen(bool) {}

void vxSessionLocal::Draw() {}

void vxSessionLocal::StartWipe(const char*, bool) {}

void vxSessionLocal::ClearWipe() {
    wipeHold = false;
    wipeStopTic = 0;
    wipeStartTic = 1;
}

void vxSessionLocal::DrawWipeModel() {}

void vxSessionLocal::DrawCmdGraph() {}

int vxSessionLocal::GetLocalClientNum() { return 0; }
