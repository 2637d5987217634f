// The main menu: which GUI has the input, the sound world heard with it, and where the command
// texts that GUI scripts return go.
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/KeyInput.h"
#include "framework/UsercmdGen.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

// Keeps at most one GUI in activeGui and routes input events and per-frame ticks to it; the
// command text a GUI hands back goes through DispatchCommand to the interpreter that fits that
// GUI. StartMenu pauses the game's sound world and plays the menu's, and ExitMenu undoes both.
// SetGUI is where a GUI gets its state refreshed and is activated, and it also settles a message
// box that the switch abandons.
vxCVar gui_configServerRate("gui_configServerRate", "0", CVF_GUI | CVF_ARCHIVE | CVF_READONLY | CVF_INTEGER, "");

// The function keys keep their bindings while a menu is open.
static const int FIRST_FUNCTION_KEY = 149;  // F1
static const int LAST_FUNCTION_KEY = 160;   // F12

// An event of type none with every field zero: lets time-driven GUI scripts run without input.
static sysEvent_t EmptyEvent() {
    sysEvent_t event;
    memset(&event, 0, sizeof(event));
    event.type = SYSEV_NONE;
    return event;
}

void vxSessionLocal::StartMenu(bool playIntro) {
    if (activeGui && activeGui == mainMenuGui) {
        return;
    }
    if (renderDemoIn) {
        UnloadMap();
    }
    // The game's sounds stop here and resume in ExitMenu, which unpauses sw if it finds it paused.
    if (sw && !sw->IsPaused()) {
        sw->Pause();
    }
    soundSystem->SetPlayingSoundWorld(menuSoundWorld);
    SetGUI(mainMenuGui, nullptr);
    if (!mainMenuGui) {
        return;
    }
    // Sent after SetGUI has activated the menu, so the script receives it as a running GUI.
    mainMenuGui->HandleNamedEvent(playIntro ? "playIntro" : "noIntro");
    const char* gameList = fileSystem->HasExpansionPak() ? "#str_07202" : "#str_07212";
    mainMenuGui->SetStateString("game_list", common->GetLanguageDict()->GetString(gameList));
    console->Close();
}

void vxSessionLocal::ExitMenu() {
    activeGui = nullptr;
    soundSystem->SetPlayingSoundWorld(sw);
    if (sw && sw->IsPaused()) {
        sw->UnPause();
    }
}

void vxSessionLocal::SetGUI(vxUserInterface* gui, HandleGuiCommand_t handler) {
    // Worked out before activeGui is overwritten below, because the test needs the GUI that had
    // the input until now. Switching from msgGui to msgGui is not abandoning the box.
    const bool abandonsBox = msgRestoreGui || (msgRunning && activeGui == msgGui && gui != msgGui);
    guiCommandHandler = handler;
    activeGui = gui;
    if (abandonsBox) {
        common->DeveloperPrintf("vxSessionLocal::SetGUI: cleared an active message box\n");
        msgRestoreGui = nullptr;
        // A caller waiting on the abandoned box gets no answer rather than waiting forever.
        msgRunning = false;
        msgRetIndex = -1;
    }
    if (!gui) {
        return;
    }
    if (gui == mainMenuGui) {
        UpdateLoadGameState();
        UpdateMainMenuState();
    } else if (gui == restartGui) {
        UpdateLoadGameState();
    }
    const sysEvent_t event = EmptyEvent();
    // The empty event lets the scripts see the state just set before the GUI is activated; any
    // command text it returns is dropped here.
    gui->HandleEvent(&event, frameTime);
    gui->Activate(true, frameTime);
}

// Dereferences mainMenuGui unchecked, so call it only with a menu loaded; SetGUI gets here after
// its own null test.
void vxSessionLocal::UpdateMainMenuState() {
    mainMenuGui->SetStateString("serverlist_sel_0", "-1");
    mainMenuGui->SetStateString("serverlist_selid_0", "-1");
    mainMenuGui->SetStateInt("com_machineSpec", cvarSystem->GetCVarInteger("com_machineSpec"));
    mainMenuGui->SetStateString("inetGame", "");
    mainMenuGui->SetKeyBindingNames();
    // Three states: "0" without a map, "1" in a single-player map, "2" in a multiplayer one.
    mainMenuGui->SetStateString("inGame", !mapSpawned ? "0" : (IsMultiplayer() ? "2" : "1"));
    mainMenuGui->SetStateString("nightmare", cvarSystem->GetCVarBool("g_nightmare") ? "1" : "0");
    mainMenuGui->SetStateString("browser_levelshot", "guis/assets/splash/pdtempa");
    UpdateSkinState();
    UpdateModsListState();
    if (msgGui) {
        msgGui->SetStateString("visible_hasxp", fileSystem->HasExpansionPak() ? "1" : "0");
    }
    mainMenuGui->SetStateString("driver_prompt", "0");
}

void vxSessionLocal::GuiFrameEvents() {
    // Runs before the early return, so that player commands are released again once neither the
    // console nor a GUI is active.
    usercmdGen->InhibitUsercmd(0, console->Active() || activeGui != nullptr);
    vxUserInterface* gui = testGui ? testGui : activeGui;
    if (!gui) {
        return;
    }
    const sysEvent_t event = EmptyEvent();
    const char* command = gui->HandleEvent(&event, frameTime);
    if (command && command[0]) {
        DispatchCommand(activeGui, command, true);
    }
}

void vxSessionLocal::HandleMenuEvent(const sysEvent_t* event) {
    if (!activeGui) {
        return;
    }
    const char* command = activeGui->HandleEvent(event, frameTime);
    if (command && command[0]) {
        DispatchCommand(activeGui, command, true);
        return;
    }
    // Reached only when the GUI returned no command, so a menu's own use of a key wins over the
    // binding. For example, key 152 lies within 149 to 160 and runs its binding.
    if (event->type == SYSEV_KEY && event->value2 == 1 && event->value >= FIRST_FUNCTION_KEY &&
        event->value <= LAST_FUNCTION_KEY) {
        vxKeyTable::ExecKeyBinding(event->value);
    }
}

void vxSessionLocal::DispatchCommand(vxUserInterface* gui, const char* command, bool doInGame) {
    if (!gui) {
        gui = activeGui;
    }
    // The null test matters in this chain: a GUI that failed to load is a null member, and a null
    // gui would compare equal to it. The main menu returns at once because it has its own meaning
    // for "close".
    if (gui && gui == mainMenuGui) {
        HandleMainMenuCommands(command);
        return;
    }
    if (gui && gui == introGui) {
        HandleIntroMenuCommands(command);
    } else if (gui && gui == msgGui) {
        HandleMsgCommands(command);
    } else if (gui && gui == restartGui) {
        HandleRestartMenuCommands(command);
    } else if (gui && gui == takeNotesGui) {
        HandleNoteCommands(command);
    } else if (game && activeGui && activeGui->GetStateBool("gameDraw")) {
        game->HandleMenuCommand(command);
    } else if (guiCommandHandler) {
        // A handler that returns true has consumed the text, which keeps it from
        // HandleInGameCommands below.
        if (guiCommandHandler(command)) {
            return;
        }
    } else if (!doInGame) {
        common->DeveloperPrintf("vxSessionLocal::DispatchCommand: no dispatch found for command '%s'\n", command);
        return;
    }
    if (doInGame) {
        HandleInGameCommands(command);
    }
}

void vxSessionLocal::HandleInGameCommands(const char* command) {
    vxCmdArgs args;
    args.TokenizeString(command, false);
    // Only the first word counts. activeGui can be null by now, since an interpreter that ran just
    // before may have called ExitMenu.
    if (vxStr::CompareNoCase(args.Argv(0), "close") != 0 || !activeGui) {
        return;
    }
    const sysEvent_t event = EmptyEvent();
    activeGui->HandleEvent(&event, frameTime);
    activeGui->Activate(false, frameTime);
    activeGui = nullptr;
}
