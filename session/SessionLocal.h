// vxSessionLocal, the one session: the game's worlds, the running map, the command log, the
// menu GUIs and the wipe, between the engine core's main loop and the game.
#ifndef VX_SESSION_SESSIONLOCAL_H
#define VX_SESSION_SESSIONLOCAL_H

#include <cstdint>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/UsercmdGen.h"
#include "renderer/RenderWorld.h"
#include "session/Session.h"

class vxCVar;
class vxFile;
class vxListGUI;
class vxMaterial;

// Client slots of a network game.
const int MAX_SESSION_CLIENTS = 32;
// One entry per 16 ms tic: 57.6 minutes of game time.
const int MAX_LOGGED_USERCMDS = 216000;
// One entry every 30th logged tic.
const int MAX_LOGGED_STATS = 7200;
const int LOGGED_STATS_INTERVAL = 30;
// Never more game tics in one frame after a hitch.
const int MAX_CATCHUP_TICS = 10;
// The longest a wipe lasts, whatever com_wipeSeconds says.
const float MAX_WIPE_SECONDS = 5.0f;

// What the next map start needs.
struct vxMapSpawnData {
    vxDict serverInfo;
    vxDict syncedCVars;
    vxDict userInfo[MAX_SESSION_CLIENTS];
    vxDict persistentInfo[MAX_SESSION_CLIENTS];
    vxUsercmd spawnUsercmds[MAX_SESSION_CLIENTS];
};

// One tic of the command log, also the record of a command demo (36 bytes on file).
// A listed save: its index in the listed names and its file time.
struct vxSaveGameTime {
    int index;
    int time;
};

struct vxLoggedCmd {
    vxUsercmd cmd;
    int32_t consistencyHash;
};

// The low 16 bits of the game's statistics of one tic.
struct vxLoggedStats {
    int16_t health;
    int16_t heartRate;
    int16_t stamina;
    int16_t combat;
};

enum vxTimeDemoMode { TIMEDEMO_NONE, TIMEDEMO_RUN, TIMEDEMO_RUN_AND_QUIT };

class vxSessionLocal : public vxSession {
public:
    vxSessionLocal();
    ~vxSessionLocal() override;

    // The session interface.
    void Init() override;
    void Shutdown() override;
    void Stop() override;
    void UpdateScreen(bool outOfSequence = true) override;
    void PacifierUpdate() override;
    void Frame() override;
    bool IsMultiplayer() override;
    bool ProcessEvent(const sysEvent_t* event) override;
    void StartMenu(bool playIntro = false) override;
    void SetGUI(vxUserInterface* gui, HandleGuiCommand_t handler) override;
    void GuiFrameEvents() override;
    const char* MessageBox(vxMsgBoxType type, const char* message, const char* title = nullptr, bool wait = false,
                           const char* fire0 = nullptr, const char* fire1 = nullptr, bool network = false) override;
    void StopBox() override;
    void DownloadProgressBox(vxBackgroundDownload* bgl, const char* title, int progressStart = 0,
                             int progressEnd = 100) override;
    void SetPlayingSoundWorld() override;
    void AddSkipTime(int milliseconds) override;
    const char* GetCurrentMapName() override;
    int GetSaveGameVersion() override;
    void UpdateScreenForGame(unsigned char* pixels, bool outOfSequence) override;
    void ExitMenu() override;
    vxUserInterface* GetActiveMenu() override;

    // The object and its frame.
    void Clear();
    void RunGameTic();
    // Carries out a session command the game's frame returned ("map", "died", ...).
    void RunSessionCommand(const char* text);
    // Ends the running map without going back to a menu.
    void UnloadMap();
    // Captures this frame's images while a capture runs.
    void AVIFrame();
    void AVIWriteImage(const char* name);
    // Capture: numbered images at 30 a second of game time, the game's sound and the
    // video encoder's parameter file.
    void BeginAVICapture(const char* name);
    void EndAVICapture();
    void AVIGame(const char* name);

    // Start-up, shutdown and commands.
    void SetHitEffect(bool skip);
    void TestGUI(const char* name);

    // Map start and the loading screen.
    void StartNewGame(const char* mapName, bool devmap);
    void MoveToNewMap(const char* mapName);
    void LoadLoadingGui(const char* mapName);
    // Whether someone watches the loading screen: not a journal, a demo, a dedicated server or
    // a run that quits right after the load. Only a watched screen is held for its animation.
    bool LoadingScreenIsWatched() const;
    // Runs the loading GUI's first frames: at least ten, and for a watched screen a second.
    void ShowLoadingGui(bool watched);

    // Map load sizes, kept in the map's "mapDef" declaration.
    int GetMapLoadSize(const char* mapName);
    void SetMapLoadSize(const char* mapName, int bytes);

    // The screen.
    void Draw();
    void StartWipe(const char* materialName, bool hold = false);
    void ClearWipe();
    void DrawWipeModel();
    void DrawCmdGraph();
    int GetLocalClientNum();

    // Save games.
    bool SaveGame(const char* saveName, bool autosave = false, const char* description = nullptr);
    bool LoadGame(const char* saveName);
    bool WriteSaveGameFiles(const char* saveName, bool autosave, const char* description);
    void CloseSaveGameFile();
    int SaveDriveFreeMegabytes() const;
    // The free megabytes of the save folder's drive; tests put a fixed answer here.
    int (*driveFreeSpace)(const char* path) = nullptr;

    // The menus' lists: saves newest first, the installed mods, the player skins.
    void ListSaveGames(vxList<vxStr>& names, vxList<vxSaveGameTime>& times);
    void UpdateLoadGameState();
    bool HandleSaveGameMenuCommand(const vxCmdArgs& args, int& icmd);
    void UpdateSaveGameInfo(const char* saveName);
    void UpdateModsListState();
    void UpdateSkinState();

    // Command demos: the starting state and every logged tic.
    void WriteCmdDemo(const char* demoName);
    void StartPlayingCmdDemo(const char* demoName);
    void TimeCmdDemo(const char* demoName);
    // Writes demos/<name>_compressed.demo from demos/<name> with the scheme given as text.
    void CompressDemo(const char* scheme, const char* demoName);

    // View notes: the note GUI over the map, and its "note" command.
    void TakeNotes(const char* author, bool extended);
    void HandleNoteCommands(const char* command);

    // Message boxes.
    bool MessageBoxAllowed();
    void HandleMsgCommands(const char* word);
    vxUserInterface* CloseMsgBox();
    unsigned int MsgMilliseconds() const;

    // The main menu.
    void HandleMenuEvent(const sysEvent_t* event);
    void DispatchCommand(vxUserInterface* gui, const char* command, bool doInGame = true);
    void HandleInGameCommands(const char* command);
    void UpdateMainMenuState();
    // The menus' interpreters: a word and the arguments it consumes, then the next word.
    void HandleMainMenuCommands(const char* command);
    void HandleIntroMenuCommands(const char* command);
    void HandleRestartMenuCommands(const char* command);
    // The map list's fill and choice, and the server start (false when a box refused it).
    void ScanMaps();
    void ShowLevelShot();
    bool StartMultiplayerServer();
    void HandleSoundCommand(const char* sub);
    void HandleVideoCommand(const char* sub);
    void HandleExecCommand(const char* text);

    // Render demos. Recording toggles. Playing stops the game, shows the loading screen and the
    // demo's first frame; OpenRenderDemo is its bare open, into the emptied render world. A
    // false ReadRenderDemoFrame means the demo has ended: playback has stopped, except for a
    // single-frame demo, whose view stays.
    void StartRecordingRenderDemo(const char* fileName);
    void StopRecordingRenderDemo();
    void StartPlayingRenderDemo(const char* fileName);
    bool OpenRenderDemo(const char* fileName);
    bool ReadRenderDemoFrame();
    void StopPlayingRenderDemo();
    void ReportTimeDemo(unsigned int endTime);
    void TimeRenderDemo(const char* fileName, bool twice);
    void AVIRenderDemo(const char* fileName);
    void DemoShot(const char* fileName);
    void AdvanceRenderDemo(bool singleFrameOnly);
    // Ends a demo read, closing the demo when an engine error asked for a stop inside it.
    void EndRenderDemoRead();

    // The game's render world, sound world and the render-demo handles are vxSession's rw, sw,
    // renderDemoIn, renderDemoOut and renderDemoVersion, which other subsystems read.
    int skipTimeMsec;
    vxSoundWorld* menuSoundWorld;
    bool insideMapStart;
    // Between the GUI manager's level-load begin and end: an error there ends the load in Stop.
    bool guiLevelLoadOpen = false;
    int mapLoadBytes;
    int lastPacifierTime;
    vxMapSpawnData mapSpawnData;
    vxStr currentMapName;  // "maps/" and the name, no extension
    bool mapSpawned;
    int numClients;
    int logIndex;
    vxLoggedCmd loggedCmds[MAX_LOGGED_USERCMDS];
    int statIndex;
    vxLoggedStats loggedStats[MAX_LOGGED_STATS];
    int lastSaveIndex;
    bool insideUpdateScreen;
    bool loadingSaveGame;
    vxFile* saveGameFile;
    int saveGameVersion;
    vxFile* cmdDemoFile;
    int latchedTic;
    int lastGameTic;
    int lastDemoTic;
    bool syncNextGameFrame;
    bool aviCapture;
    bool aviWriteFailed = false;  // an image of the capture could not be written
    vxStr aviDemoShortName;
    float aviDemoFrameCount;
    int aviTicStart;
    vxTimeDemoMode timeDemoMode;
    // A "timeDemoQuit" run: it quits at its demo's end, and as a failure when the demo is stopped
    // before it (an error in the demo, another command).
    bool timeDemoQuitRun = false;
    int timeDemoStartTime;
    int numDemoFrames;
    int demoTimeOffset;
    renderView_t currentDemoRenderView;
    vxUserInterface* activeGui;
    HandleGuiCommand_t guiCommandHandler;
    vxUserInterface* mainMenuGui;
    vxListGUI* mapListGui;
    vxUserInterface* restartGui;
    vxUserInterface* loadingGui;
    vxUserInterface* introGui;
    vxUserInterface* gameOverGui;
    vxUserInterface* testGui;
    vxUserInterface* takeNotesGui;
    vxUserInterface* msgGui;
    vxUserInterface* msgRestoreGui;
    vxStr msgFireBack[2];
    bool msgRunning;
    int msgRetIndex;
    bool msgIgnoreButtons;
    // The download box's clock; tests put a fake one here.
    unsigned int (*msgClock)() = nullptr;
    // The loading screen's hold clock; tests put a fake one here.
    unsigned int (*loadingClock)() = nullptr;
    bool waitingOnBind;
    const vxMaterial* whiteMaterial;
    const vxMaterial* wipeMaterial;
    int wipeStartTic;
    int wipeStopTic;
    bool wipeHold;
    // Under com_fixedTic a frame stands for that many game tics however fast it was drawn: the
    // wipe counts those tics instead of the clock's, so a journal shows the same pictures on any
    // machine. A network game keeps the clock, which its peers share.
    bool wipeCountsFrames = false;
    int frameTics = 0;  // the tics the frames have stood for, saturating
    // The tics one frame stands for: com_fixedTic's, at least one.
    static int TicsPerFixedFrame();
    void CountFrameTics();
    // The wipe's clock: frameTics or the asynchronous tic counter.
    int WipeTic() const;
    vxList<vxStr> loadGameList;
    vxList<vxStr> modsList;
    bool demoMainMenu;

    bool readingRenderDemo = false;
    bool renderDemoStopPending = false;

    // The user commands handed to the game each tic, one per client slot.
    vxUsercmd clientCmds[MAX_SESSION_CLIENTS];

    // Waits for the asynchronous tick to signal trigger event 1; tests put a fake tick here.
    void (*waitForTic)() = nullptr;

    int aviImagesWritten = 0;  // images the capture has written
};

// Starts the map named by "si_map" of the session's server info.
void vxSessionStartMap(vxSessionLocal* session, bool noFadeWipe);

extern vxSessionLocal sessionLocal;

// Session console variables the session's sources share.
extern vxCVar com_showAngles;
extern vxCVar com_minTics;
extern vxCVar com_showTics;
extern vxCVar com_fixedTic;
extern vxCVar com_showDemo;
extern vxCVar com_skipGameDraw;
extern vxCVar com_aviDemoSamples;
extern vxCVar com_aviDemoWidth;
extern vxCVar com_aviDemoHeight;
extern vxCVar com_aviDemoTics;
extern vxCVar com_wipeSeconds;
extern vxCVar com_numQuicksaves;
extern vxCVar com_disableAutoSaves;
extern vxCVar bren_g_skipHitEffect;

// Handlers of the session's console commands, registered by Init in their order.
void Session_WritePrecache_f(const vxCmdArgs& args);
void Session_Map_f(const vxCmdArgs& args);
void Session_DevMap_f(const vxCmdArgs& args);
void Session_TestMap_f(const vxCmdArgs& args);
void Session_TestGUI_f(const vxCmdArgs& args);
void Session_RescanSI_f(const vxCmdArgs& args);
void Session_Hitch_f(const vxCmdArgs& args);
void Session_SkipHitEffect_f(const vxCmdArgs& args);
void Session_MultiThread_f(const vxCmdArgs& args);
void Session_SaveGame_f(const vxCmdArgs& args);
void Session_LoadGame_f(const vxCmdArgs& args);
void ArgCompletion_SaveGame(const vxCmdArgs& args, void (*callback)(const char* s));
void Session_WriteCmdDemo_f(const vxCmdArgs& args);
void Session_PlayCmdDemo_f(const vxCmdArgs& args);
void Session_TimeCmdDemo_f(const vxCmdArgs& args);
void Session_ExitCmdDemo_f(const vxCmdArgs& args);
void Session_CompressDemo_f(const vxCmdArgs& args);
void Session_TakeViewNotes_f(const vxCmdArgs& args);
void Session_AVIGame_f(const vxCmdArgs& args);
void Session_RecordDemo_f(const vxCmdArgs& args);
void Session_StopRecording_f(const vxCmdArgs& args);
void Session_PlayDemo_f(const vxCmdArgs& args);
void Session_TimeDemo_f(const vxCmdArgs& args);
void Session_TimeDemoQuit_f(const vxCmdArgs& args);
void Session_AVIDemo_f(const vxCmdArgs& args);
void Session_DemoShot_f(const vxCmdArgs& args);
void Session_Disconnect_f(const vxCmdArgs& args);
void Session_AVICmdDemo_f(const vxCmdArgs& args);
void Session_TakeViewNotes2_f(const vxCmdArgs& args);

// The first name the format gives, for 0 to 998, that names no file; empty (and told) when
// every one is taken.
vxStr FindUnusedFileName(const char* format);

// A map's title: its map definition's "name" in the menus' language, else the map name.
vxStr SessionMapTitle(const char* mapName);
// The megabytes free on the drive of a host folder; 0 when the folder cannot be asked.
int SessionDriveFreeMegabytes(const char* path);
// The name of the save made when the map starts.
vxStr SessionAutosaveName(const char* mapName);

#endif
