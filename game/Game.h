// The engine's way into the game: the game object's slots in the order the engine calls them
// through, and the result of a game frame.
#ifndef VX_GAME_GAME_H
#define VX_GAME_GAME_H

class vxBitMsg;
class vxDict;
class vxFile;
class vxRenderWorld;
class vxSoundWorld;
class vxUserInterface;
class vxUsercmd;

const int MAX_GAME_COMMAND_TEXT = 1024;

// What a game frame (or a client's predicted frame) hands back to the session.
struct vxGameReturn {
    char sessionCommand[MAX_GAME_COMMAND_TEXT];  // empty when the game asks nothing
    int consistencyValue;
    int health;
    int heartRate;
    int stamina;
    int combat;              // 0 to 98: how recently the local player fought
    bool syncNextGameFrame;  // the next frame runs without waiting (end of a cinematic skip)
};

// Answers of AdmitClient.
enum allowReply_t { ALLOW_YES = 0, ALLOW_BADPASS = 1, ALLOW_NOTYET = 2 };

// Answers of HandleEscapeKey.
enum escReply_t { ESC_IGNORE = 0, ESC_MAIN = 1, ESC_GUI = 2 };

class vxGame {
public:
    virtual ~vxGame() {}

    virtual void InitGame() = 0;
    virtual void ShutdownGame() = 0;
    virtual void SetLocalClientNumber(int clientNum) = 0;

    // Stores a client's user info; answers the changed copy when the game changed it, else null.
    virtual const vxDict* StoreClientUserInfo(int clientNum, const vxDict& userInfo, bool isClient, bool canModify) = 0;
    virtual const vxDict* GetClientUserInfo(int clientNum) = 0;
    virtual void LimitUserInfoChanges() = 0;
    virtual void StoreServerInfo(const vxDict& serverInfo) = 0;
    // The client's persistent info, refreshed by its player first.
    virtual const vxDict* GetClientPersistentDict(int clientNum) = 0;
    virtual void StoreClientPersistentDict(int clientNum, const vxDict& dict) = 0;

    virtual void StartMap(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld* soundWorld, bool isServer,
                          bool isClient, int randSeed) = 0;
    // False when the file cannot be used and nothing of it stays loaded.
    virtual bool InitFromSaveGame(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld* soundWorld,
                                  vxFile* saveGameFile) = 0;
    virtual void WriteSaveGame(vxFile* saveGameFile) = 0;
    // False, with the reason printed, when a save made now could never be loaded.
    virtual bool CanSaveGame() = 0;
    virtual void EndMap() = 0;
    // Loads the media that the dictionary's keys name; null loads the game's own.
    virtual void PrecacheDictMedia(const vxDict* dict) = 0;
    virtual void SpawnPlayer(int clientNum) = 0;
    // One 16 ms game frame; clientCmds holds a user command per client.
    virtual vxGameReturn AdvanceFrame(const vxUsercmd* clientCmds) = 0;
    virtual bool DrawClientView(int clientNum) = 0;
    // An escReply_t; with ESC_GUI the GUI to open is placed in gui.
    virtual int HandleEscapeKey(vxUserInterface** gui) = 0;
    virtual vxUserInterface* GetMultiplayerMenu() = 0;
    virtual void HandleMenuCommand(const char* menuCommand) = 0;
    virtual void RendererEntityHook(int timeGroup) = 0;

    // An allowReply_t; a refusal leaves a language key in reason (1024 characters).
    virtual int AdmitClient(int numClients, const char* clientAddress, const char* clientGuid, const char* password,
                            char reason[MAX_GAME_COMMAND_TEXT]) = 0;
    virtual void ServerClientConnect(int clientNum, const char* clientGuid) = 0;
    virtual void BeginClient(int clientNum) = 0;
    virtual void DropClient(int clientNum) = 0;
    virtual void WriteClientStartMessages(int clientNum) = 0;
    virtual void WriteClientSnapshot(int clientNum, int sequence, vxBitMsg& msg, unsigned char* clientInPVS,
                                     int numPVSClients) = 0;
    // The server's side of an acknowledgement: whether a snapshot of that sequence was kept.
    virtual bool AcknowledgeSnapshot(int clientNum, int sequence) = 0;
    virtual void ProcessClientMessage(int clientNum, const vxBitMsg& msg) = 0;
    virtual void ClientReadSnapshot(int clientNum, int sequence, int gameFrame, int gameTime, int dupeUsercmds,
                                    int aheadOfServer, const vxBitMsg& msg) = 0;
    // The client's side of the same acknowledgement, so both keep identical bases.
    virtual bool ClientAcknowledgeSnapshot(int clientNum, int sequence) = 0;
    virtual void ProcessServerMessage(int clientNum, const vxBitMsg& msg) = 0;
    virtual vxGameReturn PredictClientFrame(int clientNum, const vxUsercmd* clientCmds, bool lastPredictFrame) = 0;

    // Told the time group of every entity the renderer is about to draw.
    virtual void RendererViewHook(int timeGroup) = 0;
    // The game time in milliseconds that materials of entities in the time group see.
    virtual int GetGameTime(int timeGroup) = 0;
    // Copies the game type into the 1024-character buffer; the map name is not used.
    virtual void CopyCommandText(const char* mapName, const char* gameType, char buffer[MAX_GAME_COMMAND_TEXT]) = 0;
    virtual void FormatClientScore(int clientNum, char* buffer, int bufferSize) = 0;
    virtual void ChangeClientTeam(int clientNum, int team) = 0;
    // Writes the download reply into the 1024-character buffer; false when there is none.
    virtual bool HandleDownloadRequest(const char* clientAddress, const char* clientGuid, const char* paks,
                                       char reply[MAX_GAME_COMMAND_TEXT]) = 0;
    virtual void PlayInOwnSoundWorld(const char* shaderName) = 0;
};

// The game object; the engine calls into the game through nothing else.
extern vxGame* game;

#endif
