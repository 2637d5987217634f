// Recording doubles of what the session's map start, screen and menus call: the game, the GUIs
// and their manager, the sound system and worlds, the console, the user-command generator, the
// render system's level load and the render world. All write one shared call list, so a test
// compares the order of calls across subsystems with a golden list.
#ifndef VX_TESTS_SESSION_SESSIONRECORDERS_H
#define VX_TESTS_SESSION_SESSIONRECORDERS_H

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "framework/CmdSystem.h"
#include "framework/Console.h"
#include "framework/UsercmdGen.h"
#include "session/NetworkSystem.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/GameDouble.h"
#include "tests/support/NullGuiManager.h"
#include "tests/support/NullSound.h"
#include "tests/support/PassRecordingRenderSystem.h"
#include "tests/support/RenderWorldDouble.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

using vxCallLog = std::vector<std::string>;

// A GUI that keeps its state and notes what the session asks of it; HandleEvent answers the
// queued command texts one by one, then nothing.
class vxLogGui : public vxUserInterface {
public:
    // The list is borrowed: every line goes through this pointer, so the call list must outlive
    // the GUI. guiName is copied into a std::string and so must not be null.
    vxLogGui(const char* guiName, vxCallLog* callLog) : name(guiName), log(callLog) {}

    std::string name;
    vxCallLog* log;
    // The setters below write here without a log line. A test reads the values from this
    // dictionary, while the call list shows only when StateChanged was called.
    vxDict state;
    // Answers for HandleEvent, oldest first. Each event uses up one, whatever its type, so a test
    // queues them in the order the events will arrive.
    std::vector<std::string> commands;
    std::string answer;  // the text HandleEvent last returned, kept alive for the caller
    std::vector<sysEvent_t> events;

    // The GUI's name leads the line, so several GUIs can share one list and still be told apart.
    void Note(const std::string& what) { log->push_back(name + " " + what); }

    const char* Name() const override { return name.c_str(); }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return true; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    // Stores a copy of the event, logs its type as a number, then answers. The pointer returned is
    // into answer, so it holds only until the next HandleEvent on this GUI; with nothing queued it
    // is an empty string, not null. The last two parameters are ignored, and the bool is left
    // unwritten.
    const char* HandleEvent(const sysEvent_t* event, int, bool*) override {
        events.push_back(*event);
        // The number is the enum's value, so golden lists with this line change if the event types
        // are reordered.
        Note("HandleEvent " + std::to_string(event->type));
        answer.clear();
        if (!commands.empty()) {
            // The text is copied out before the erase, which destroys the queued string; a pointer
            // into commands would dangle.
            answer = commands.front();
            commands.erase(commands.begin());
        }
        return answer.c_str();
    }
    void HandleNamedEvent(const char* eventName) override { Note(std::string("HandleNamedEvent ") + eventName); }
    void Redraw(int) override { Note("Redraw"); }
    void DrawCursor() override {}
    const vxDict& State() const override { return state; }
    void DeleteStateVar(const char* key) override { state.Delete(key); }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    void SetStateBool(const char* key, bool value) override { state.Set(key, value ? "1" : "0"); }
    void SetStateInt(const char* key, int value) override { state.Set(key, std::to_string(value).c_str()); }
    // Keeps two decimals, so what is read back is the rounded value: 0.456f is stored as "0.46",
    // and GetStateFloat then parses that text.
    void SetStateFloat(const char* key, float value) override {
        char text[32];
        snprintf(text, sizeof(text), "%.2f", value);
        state.Set(key, text);
    }
    const char* GetStateString(const char* key, const char* d) const override { return state.GetString(key, d); }
    bool GetStateBool(const char* key, const char* d) const override { return state.GetBool(key, d); }
    int GetStateInt(const char* key, const char* d) const override { return state.GetInt(key, d); }
    float GetStateFloat(const char* key, const char* d) const override { return state.GetFloat(key, d); }
    // Adds the value map_loading has at this moment, which ties each refresh to the loading state
    // it showed. After SetStateFloat("map_loading", 0.5f), a GUI named "loading" logs "loading
    // StateChanged 0.50". Other keys do not show up in the line.
    void StateChanged(int, bool) override { Note("StateChanged " + std::string(state.GetString("map_loading"))); }
    // Returns an empty string, so activating this GUI never hands the caller a command to run;
    // only HandleEvent does that.
    const char* Activate(bool activate, int) override {
        Note(activate ? "Activate 1" : "Activate 0");
        return "";
    }
    void Trigger(int) override {}
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override { Note("SetKeyBindingNames"); }
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }
};

// GUI files that exist are those in `files`; FindGui makes one GUI per name and keeps it.
class vxLogGuiManager : public vxNullGuiManager {
public:
    explicit vxLogGuiManager(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;
    std::set<std::string> files;
    std::map<std::string, std::unique_ptr<vxLogGui>> guis;

    // Makes the GUI on first use and logs nothing, so a test can fetch one early to queue commands
    // or preset state, and FindGui later hands the session that same object. The manager owns it;
    // the pointer stays good while its entry is in guis.
    vxLogGui* Gui(const char* name) {
        // operator[] adds an empty pointer for a new name, and the reference lets the reset below
        // fill that same map entry.
        std::unique_ptr<vxLogGui>& gui = guis[name];
        if (!gui) {
            gui.reset(new vxLogGui(name, log));
        }
        return gui.get();
    }

    void BeginLevelLoad() override { log->push_back("gui BeginLevelLoad"); }
    void EndLevelLoad() override { log->push_back("gui EndLevelLoad"); }
    void Reload(bool all) override { log->push_back(all ? "gui Reload 1" : "gui Reload 0"); }
    // Asks only `files`. A GUI already made through Gui or FindGui does not count as existing
    // unless the test also lists its path here.
    bool CheckGui(const char* qpath) const override { return files.count(qpath) != 0; }
    // Never fails: a path missing from `files` still gets a GUI, as only CheckGui consults that
    // set. The three flags are logged as digits in parameter order, so autoLoad alone gives "100"
    // at the end of the line. They do not change which GUI comes back, even when a unique one is
    // asked for.
    vxUserInterface* FindGui(const char* qpath, bool autoLoad, bool needUnique, bool forceNotUnique) override {
        log->push_back(std::string("gui FindGui ") + qpath + " " + std::to_string(autoLoad) +
                       std::to_string(needUnique) + std::to_string(forceNotUnique));
        return Gui(qpath);
    }
    // Hands out the one list the test put in listGui, or null if it set none. Repeated calls
    // return the same object, and no line is logged.
    vxListGUI* AllocListGUI() const override { return listGui; }
    vxListGUI* listGui = nullptr;  // what AllocListGUI hands out
};

// The server browser's list as the menus drive it: the calls that show what the scan did.
class vxLogListGUI : public vxListGUI {
public:
    vxLogListGUI(const char* listName, vxCallLog* callLog) : name(listName), log(callLog) {}

    std::string name;
    vxCallLog* log;
    vxUserInterface* gui = nullptr;
    // What GetSelection answers. Add and Clear leave it alone, so a test sets it to match the rows
    // it pretends are there.
    int selection = -1;

    void Note(const std::string& what) { log->push_back(name + " " + what); }
    void Config(vxUserInterface* pGUI, const char*) override { gui = pGUI; }
    void Add(int id, const vxStr&) override { Note("Add " + std::to_string(id)); }
    void Push(const vxStr&) override {}
    bool Del(int) override { return false; }
    void Clear() override { Note("Clear"); }
    int Num() override { return 0; }
    // Logs directly because Note is not const and this method is. The text buffer is not written,
    // so a caller gets the selected index but no row text.
    int GetSelection(char*, int, int) const override {
        log->push_back(name + " GetSelection");
        return selection;
    }
    void SetSelection(int) override {}
    int GetNumSelections() override { return 0; }
    // Becomes true once Config has been given a GUI that is not null. Config itself is not logged.
    bool IsConfigured() const override { return gui != nullptr; }
    void SetStateChanges(bool enable) override { Note(enable ? "SetStateChanges 1" : "SetStateChanges 0"); }
    void Shutdown() override {}
};

// A sound world that logs under its own name, so lines from two worlds can be told apart, as in
// "gameWorld Pause". It also remembers whether it is paused, so code that asks IsPaused before
// acting sees the effect of its earlier calls.
class vxLogSoundWorld : public vxNullSoundWorld {
public:
    vxLogSoundWorld(const char* worldName, vxCallLog* callLog) : name(worldName), log(callLog) {}

    std::string name;
    vxCallLog* log;
    bool paused = false;

    void ClearAllSoundEmitters() override { log->push_back(name + " ClearAllSoundEmitters"); }
    void PlayLocalShader(const char* shader, int channel) override {
        log->push_back(name + " PlayLocalShader " + shader + " " + std::to_string(channel));
    }
    void Pause() override {
        log->push_back(name + " Pause");
        paused = true;
    }
    void UnPause() override {
        log->push_back(name + " UnPause");
        paused = false;
    }
    bool IsPaused() override { return paused; }
};

// Logs the system-wide sound calls and remembers which world is playing. Code that silences sound
// for a while and then restores the earlier world therefore gets that world back from
// GetPlayingSoundWorld.
class vxLogSoundSystem : public vxNullSoundSystem {
public:
    explicit vxLogSoundSystem(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;
    // A test may set this directly to start with a world playing; that leaves no line in the list,
    // unlike SetPlayingSoundWorld.
    vxSoundWorld* playing = nullptr;

    void SetMute(bool mute) override { log->push_back(mute ? "sound SetMute 1" : "sound SetMute 0"); }
    void SetPlayingSoundWorld(vxSoundWorld* world) override {
        // The cast is unchecked and only serves to read the name, so any world passed here must be
        // a vxLogSoundWorld or null. Null is logged as "null".
        const vxLogSoundWorld* logWorld = static_cast<const vxLogSoundWorld*>(world);
        log->push_back("sound SetPlayingSoundWorld " + (logWorld ? logWorld->name : std::string("null")));
        playing = world;
    }
    vxSoundWorld* GetPlayingSoundWorld() override { return playing; }
    void BeginLevelLoad() override { log->push_back("sound BeginLevelLoad"); }
    void EndLevelLoad(const char* mapName) override { log->push_back(std::string("sound EndLevelLoad ") + mapName); }
    // The answer IsEFXAvailable gives, set by the test; the query is not logged.
    int efxAvailable = -1;
    int IsEFXAvailable() override { return efxAvailable; }
};

// The console as the session sees it: open or not, and the drawing it is asked for.
class vxLogConsole : public vxConsole {
public:
    explicit vxLogConsole(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;
    // Only the test changes this. Close logs its call but leaves the flag as it was, so a console
    // set active still reports active afterwards.
    bool active = false;

    void Init() override {}
    void Shutdown() override {}
    void LoadGraphics() override {}
    bool ProcessEvent(const sysEvent_t*, bool) override { return false; }
    bool Active() override { return active; }
    void ClearNotifyLines() override { log->push_back("console ClearNotifyLines"); }
    void Close() override { log->push_back("console Close"); }
    void Draw(bool forceFullScreen) override { log->push_back(forceFullScreen ? "console Draw 1" : "console Draw 0"); }
    void Print(const char*) override {}
    void SaveHistory() override {}
    void LoadHistory() override {}
};

// User commands: a yaw per tic for the command graph, and the inhibit reasons it was given.
class vxLogUsercmdGen : public vxUsercmdGen {
public:
    explicit vxLogUsercmdGen(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;
    // Tic number to yaw. A tic without an entry yields yaw 0.
    std::map<int, short> yaws;
    // Tic numbers in the order they were asked for, repeats included.
    std::vector<int> ticsAsked;
    bool inhibited = false;

    void Init() override {}
    void InitForNewMap() override { log->push_back("usercmd InitForNewMap"); }
    void Shutdown() override {}
    void Clear() override { log->push_back("usercmd Clear"); }
    void ClearAngles() override {}
    // Only reason 0 is tracked; other reasons are dropped. It is a flag and not a count, so two
    // inhibits followed by one release leave it false.
    void InhibitUsercmd(int reason, bool inhibit) override {
        if (reason == 0) {
            inhibited = inhibit;
        }
    }
    vxUsercmd TicCmd(int ticNumber) override {
        ticsAsked.push_back(ticNumber);
        vxUsercmd cmd{};
        // find is used rather than operator[], so asking for a tic adds no entry to the test's
        // table.
        auto it = yaws.find(ticNumber);
        cmd.angles[1] = it == yaws.end() ? 0 : it->second;
        return cmd;
    }
    void UsercmdInterrupt() override {}
    int CommandStringUsercmdData(const char*) override { return 0; }
    int NumButtons() override { return 0; }
    const char* ButtonName(int) override { return ""; }
    void MouseState(int*, int*, int*, bool*) override {}
    int ButtonState(int) override { return 0; }
    int KeyState(int) override { return 0; }
    vxUsercmd GetDirectUsercmd() override { return vxUsercmd{}; }
    void JournaledEvent(const sysEvent_t&) override {}
};

// The game's side of a map start, a frame and a drawn view.
class vxLogGame : public vxGameDouble {
public:
    explicit vxLogGame(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;
    bool drawsView = true;
    // What InitFromSaveGame returns. It is false by default, so a test in which the game accepts
    // the save must set it. The file argument is never read.
    bool loadsSaveGame = false;
    // Frames are counted and not logged, so a golden list does not depend on how many tics ran.
    int advances = 0;

    const vxDict* StoreClientUserInfo(int clientNum, const vxDict&, bool isClient, bool canModify) override {
        log->push_back("game StoreClientUserInfo " + std::to_string(clientNum) + " " + std::to_string(isClient) +
                       std::to_string(canModify));
        return nullptr;
    }
    void StoreClientPersistentDict(int clientNum, const vxDict&) override {
        log->push_back("game StoreClientPersistentDict " + std::to_string(clientNum));
    }
    void StoreServerInfo(const vxDict& serverInfo) override {
        log->push_back(std::string("game StoreServerInfo ") + serverInfo.GetString("si_map"));
    }
    // The two roles are logged as adjacent digits, server first: a server that is not a client
    // gives "game StartMap maps/two_rooms 10". The worlds and the last number are left out of the
    // line.
    void StartMap(const char* mapName, vxRenderWorld*, vxSoundWorld*, bool isServer, bool isClient, int) override {
        log->push_back(std::string("game StartMap ") + mapName + " " + std::to_string(isServer) +
                       std::to_string(isClient));
    }
    bool InitFromSaveGame(const char* mapName, vxRenderWorld*, vxSoundWorld*, vxFile*) override {
        log->push_back(std::string("game InitFromSaveGame ") + mapName);
        return loadsSaveGame;
    }
    void EndMap() override { log->push_back("game EndMap"); }
    void SpawnPlayer(int clientNum) override { log->push_back("game SpawnPlayer " + std::to_string(clientNum)); }
    // Tells only whether a dictionary was passed, not which one.
    void PrecacheDictMedia(const vxDict* dict) override {
        log->push_back(dict ? "game PrecacheDictMedia dict" : "game PrecacheDictMedia none");
    }
    vxGameReturn AdvanceFrame(const vxUsercmd*) override {
        advances++;
        return vxGameReturn{};
    }
    bool DrawClientView(int clientNum) override {
        log->push_back("game DrawClientView " + std::to_string(clientNum));
        return drawsView;
    }
    void HandleMenuCommand(const char* menuCommand) override {
        log->push_back(std::string("game HandleMenuCommand ") + menuCommand);
    }
    void PlayInOwnSoundWorld(const char* shaderName) override {
        log->push_back(std::string("game PlayInOwnSoundWorld ") + shaderName);
    }
};

// The render system's frame and level-load calls go to the call list; its 2D calls to `calls`.
class vxLogRenderSystem : public vxPassRecordingRenderSystem {
public:
    explicit vxLogRenderSystem(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;

    void BeginLevelLoad() override { log->push_back("render BeginLevelLoad"); }
    void EndLevelLoad() override { log->push_back("render EndLevelLoad"); }
    void BeginFrame(int, int) override { log->push_back("render BeginFrame"); }
    // Neither pointer is written, so a caller's variables keep the values they had before the
    // call.
    void EndFrame(int*, int*) override { log->push_back("render EndFrame"); }
    void WriteDemoPics() override { log->push_back("render WriteDemoPics"); }
    void DrawDemoPics() override { log->push_back("render DrawDemoPics"); }
};

// Logs the map load, the interaction pass and the scene draw under the fixed prefix "world". Two
// of these on one list cannot be told apart.
class vxLogRenderWorld : public vxRenderWorldDouble {
public:
    explicit vxLogRenderWorld(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;
    bool loads = true;

    bool InitFromMap(const char* name) override {
        // Logged before the answer is given, so an attempt that fails because loads is false still
        // appears in the list.
        log->push_back(std::string("world InitFromMap ") + name);
        return loads;
    }
    void GenerateAllInteractions() override { log->push_back("world GenerateAllInteractions"); }
    void RenderScene(const renderView_t*) override { log->push_back("world RenderScene"); }
};

// The command buffer: each text with its mode ("now", "insert", "append").
class vxLogCmdSystem : public vxCmdSystemDouble {
public:
    explicit vxLogCmdSystem(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;

    // Records the text and runs nothing, so effects of the command do not happen in the test. text
    // must not be null.
    void BufferCommandText(cmdExecution_t exec, const char* text) override {
        static const char* const modes[] = {"now", "insert", "append"};
        std::string shown = text;
        // A final newline is shown as '|', which makes a terminated command visible:
        // "disconnect\n" appended logs "cmd append disconnect|", and without the newline the bar
        // is absent. Newlines inside the text stay as they are. The empty check comes first
        // because back() on an empty string is undefined.
        if (!shown.empty() && shown.back() == '\n') {
            shown.back() = '|';
        }
        // exec is used as an index, so the enum's values must stay 0, 1 and 2 in the order of
        // modes; a new mode needs a new entry in both tables.
        log->push_back(std::string("cmd ") + modes[exec] + " " + shown);
    }
    // Arguments as "[first] [second] ...": each stays one argument whatever it holds.
    void BufferCommandArgs(cmdExecution_t exec, const vxCmdArgs& args) override {
        static const char* const modes[] = {"now", "insert", "append"};
        std::string shown;
        // Starts at argument 0, so the command's own name is bracketed too: map with the argument
        // "two rooms" gives "[map] [two rooms]". No '|' is substituted here.
        for (int i = 0; i < args.Argc(); i++) {
            shown += std::string(i ? " [" : "[") + args.Argv(i) + "]";
        }
        log->push_back(std::string("cmd ") + modes[exec] + " " + shown);
    }
};

// The menus' side of the network: the update check.
class vxLogNetwork : public vxNetworkSystem {
public:
    explicit vxLogNetwork(vxCallLog* callLog) : log(callLog) {}

    vxCallLog* log;

    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    int ServerGetClientPing(int) override { return 0; }
    void ClientSendReliableMessage(const vxBitMsg&) override {}
    int ClientGetTimeSinceLastPacket() override { return 0; }
    // The only network call that is logged. The message senders do nothing, and the ping and
    // packet-time queries answer 0.
    void ClientSendVersionCheck(bool fromMenu) override {
        log->push_back(std::string("net SendVersionCheck ") + (fromMenu ? "1" : "0"));
    }
};

#endif
