// The main menu: which GUI has the input, the sound world heard, and where GUI commands go.
#include "session/SessionLocal.h"

void vxSessionLocal::StartMenu(bool) {}

void vxSessionLocal::SetGUI(vxUserInterface* gui, HandleGuiCommand_t handler) {
    guiCommandHandler = handler;
    activeGui = gui;
}

void vxSessionLocal::GuiFrameEvents() {}

void vxSessionLocal::ExitMenu() {}

void vxSessionLocal::HandleMenuEvent(const sysEvent_t*) {}

void vxSessionLocal::DispatchCommand(vxUserInterface*, const char*, bool) {}

void vxSessionLocal::HandleInGameCommands(const char*) {}

void vxSessionLocal::UpdateMainMenuState() {}

void vxSessionLocal::HandleMainMenuCommands(const char*) {}
