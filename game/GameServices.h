// vxGameLocal, the game object behind the engine's vxGame: it owns the whole state of the game
// (client dictionaries, the entity table, the script program, the clip world, the PVS, the
// multiplayer rules, the per-client network state and the map) and offers the game's printing,
// warning and error paths. The one static object is the engine's game; tests install their own
// through gameLocal.
#ifndef VX_GAME_GAMESERVICES_H
#define VX_GAME_GAMESERVICES_H

#include "core/lib/Dict.h"
#include "core/lib/HashIndex.h"
#include "core/lib/Lib.h"
#include "core/lib/LinkList.h"
#include "core/lib/List.h"
#include "core/lib/StaticList.h"
#include "core/lib/Str.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "framework/UsercmdGen.h"
#include "game/EntityIndex.h"
#include "game/EntityLimits.h"
#include "game/Game.h"
#include "game/Pvs.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/NetEntityState.h"
#include "game/network/NetEventQueue.h"
#include "game/physics/Clip.h"
#include "game/physics/Push.h"
#include "renderer/RenderWorld.h"

class vxAAS;
class vxAngles;
class vxCamera;
class vxClassRecord;
class vxClipModel;
class vxCmdArgs;
class vxEditSelection;
class vxEntity;
class vxEntityFx;
class vxLocationEntity;
class vxMapFile;
class vxMat3;
class vxMaterial;
class vxPlayer;
class vxBitMsgDelta;
class vxRestoreGame;
class vxSaveGame;
class vxBounds;
class vxFile;
class vxScriptProgram;
class vxScriptFunction;
class vxSmokeParticles;
class vxTestModel;
class vxThread;
class vxTrailManager;
class vxWorldspawn;
struct vxTraceResult;
struct vxEntityNetEvent;

const int ENTITY_PVS_SIZE = (MAX_GENTITIES + 31) >> 5;
const int MAX_REMAP_DECL_TYPES = 32;
const int LAGO_IMG_WIDTH = 64;
const int LAGO_IMG_HEIGHT = 64;
// Spawn identifiers stay below this, so a handle's upper 20 bits always hold them.
const int MAX_SPAWN_COUNT = 1 << (32 - GENTITYNUM_BITS);

// A reference to an entity that stops resolving once the entity is gone, even when its slot
// is reused: the entity's handle.
template <class type>
class vxEntityPtr {
public:
    vxEntityPtr() : spawnId(0) {}
    vxEntityPtr& operator=(type* ent);
    int GetSpawnId() const { return spawnId; }
    void SetSpawnId(int id) { spawnId = id; }
    int GetEntityNum() const { return spawnId & (MAX_GENTITIES - 1); }
    bool IsValid() const;
    type* GetEntity() const;

private:
    int spawnId;
};

enum vxGameState {
    GAME_STATE_UNINITIALIZED = 0,
    GAME_STATE_NO_MAP = 1,
    GAME_STATE_MAP_LOADING = 2,  // a map is being started or restarted, or a save game loaded
    GAME_STATE_RUNNING = 3,
    GAME_STATE_MAP_SHUTDOWN = 4
};

// The game's random generator: seed = 69069 * seed + 1, each draw seed & 0x7fff.
typedef vxRandomGenerator vxRandom;

// A deathmatch spawn spot and its distance from the players.
struct vxSpawnSpot {
    vxEntity* ent;
    int dist;
};

// The frame's calls on entities: an active entity's think, its cinematic mark, think flags and
// answer to a network event (the entity base's), a music entity's playing flag and a player
// script's dead flag (these two answer nothing until their owners fill them).
struct vxEntityCalls {
    vxEntityCalls();
    void (*think)(vxEntity* ent);
    bool (*isCinematic)(const vxEntity* ent);
    int (*thinkFlags)(const vxEntity* ent);
    bool (*receiveEvent)(vxEntity* ent, int event, int time, const vxBitMsg& msg);
    bool (*musicPlaying)(const vxEntity* ent);
    bool (*scriptDead)(const vxEntity* ent);
};

// Sort order of spawn spots: the larger distance first, equal distances equal.
int CompareSpawnSpotDistance(const void* a, const void* b);

class vxGameLocal : public vxGame {
public:
    vxGameLocal();
    ~vxGameLocal() override;

    // The engine's slots.
    void InitGame() override;
    void ShutdownGame() override;
    void SetLocalClientNumber(int clientNum) override { localClientNum = clientNum; }
    const vxDict* StoreClientUserInfo(int clientNum, const vxDict& userInfo, bool isClient, bool canModify) override;
    const vxDict* GetClientUserInfo(int clientNum) override;
    void LimitUserInfoChanges() override;
    void StoreServerInfo(const vxDict& serverInfo) override;
    const vxDict* GetClientPersistentDict(int clientNum) override;
    void StoreClientPersistentDict(int clientNum, const vxDict& dict) override;
    void StartMap(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld* soundWorld, bool isServer,
                  bool isClient, int randSeed) override;
    bool InitFromSaveGame(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld* soundWorld,
                          vxFile* saveGameFile) override;
    void WriteSaveGame(vxFile* saveGameFile) override;
    bool CanSaveGame() override;
    void EndMap() override;
    void PrecacheDictMedia(const vxDict* dict) override;
    void SpawnPlayer(int clientNum) override;
    vxGameReturn AdvanceFrame(const vxUsercmd* clientCmds) override;
    bool DrawClientView(int clientNum) override;
    int HandleEscapeKey(vxUserInterface** gui) override;
    vxUserInterface* GetMultiplayerMenu() override;
    void HandleMenuCommand(const char* menuCommand) override;
    void RendererEntityHook(int) override {}
    int AdmitClient(int numClients, const char* clientAddress, const char* clientGuid, const char* password,
                    char reason[MAX_GAME_COMMAND_TEXT]) override;
    void ServerClientConnect(int clientNum, const char* clientGuid) override;
    void BeginClient(int clientNum) override;
    void DropClient(int clientNum) override;
    void WriteClientStartMessages(int clientNum) override;
    void WriteClientSnapshot(int clientNum, int sequence, vxBitMsg& msg, unsigned char* clientInPVS,
                             int numPVSClients) override;
    bool AcknowledgeSnapshot(int clientNum, int sequence) override;
    void ProcessClientMessage(int clientNum, const vxBitMsg& msg) override;
    void ClientReadSnapshot(int clientNum, int sequence, int gameFrame, int gameTime, int dupeUsercmds,
                            int aheadOfServer, const vxBitMsg& msg) override;
    bool ClientAcknowledgeSnapshot(int clientNum, int sequence) override {
        return AcknowledgeSnapshot(clientNum, sequence);
    }
    void ProcessServerMessage(int clientNum, const vxBitMsg& msg) override;
    vxGameReturn PredictClientFrame(int clientNum, const vxUsercmd* clientCmds, bool lastPredictFrame) override;
    void RendererViewHook(int) override {}
    int GetGameTime(int) override { return time; }
    void CopyCommandText(const char* mapName, const char* gameType, char buffer[MAX_GAME_COMMAND_TEXT]) override;
    void FormatClientScore(int clientNum, char* buffer, int bufferSize) override;
    void ChangeClientTeam(int clientNum, int team) override;
    bool HandleDownloadRequest(const char* clientAddress, const char* clientGuid, const char* paks,
                               char reply[MAX_GAME_COMMAND_TEXT]) override;
    void PlayInOwnSoundWorld(const char* shaderName) override;

    // Resets every field to the values of a game without a map.
    void Clear();
    // One AAS object per "type" key of the navigation types' definition.
    void InitAASTypes();

    // The map life cycle.
    void OpenMapFile(const char* mapName, int randSeed);
    void StartMapScript();
    void SpawnAllMapEntities();
    void InitDeathmatchSpawnSpots();
    // Virtual, as the map cycle below, so the match rules' tests can stand in for them.
    virtual void RestartCurrentMap();
    void RestartMap();
    // Whether the server info changed.
    virtual bool RunMapCycle();
    // The map source with its primitives, parsed again when they were freed; null without a map.
    vxMapFile* MapFile();
    const char* GetMapName() const { return mapFileName.c_str(); }
    // Deletes every entity from slot 0, or from slot 32 keeping the clients'; during a save
    // game's load the load's own objects instead, each once.
    void MapClear(bool clearClients);
    // A load that fails: when save is the load in progress, every field naming its objects is
    // forgotten, so that the table alone deletes them.
    void ForgetRestore(const vxRestoreGame* save);
    void InitNetworkState();
    void FreeNetworkState();
    // To every client; nothing leaves while no network layer carries game messages.
    virtual void SendReliableMessage(const vxBitMsg& msg);
    // The network game: clients, declaration remaps, snapshots, messages, events, prediction.
    void BecomeClient(int clientNum);
    void ResetClientDeclRemap(int clientNum);
    void SendDeclRemapToClient(int clientNum, int declType, int index);
    void DropSnapshotsBefore(int clientNum, int sequence);
    void FreeSnapshot(vxClientSnapshot* snapshot);
    void WriteGlobalStateToSnapshot(vxBitMsgDelta& msg) const;
    void ReadGlobalStateFromSnapshot(vxBitMsgDelta& msg);
    void UpdateLagOMeterImage(int aheadOfServer, int dupeUsercmds);
    void DrawSnapshotDebug(int clientNum);
    void ClientRunNetEvents();
    void ServerReadEntityEvent(int clientNum, const vxBitMsg& msg);
    void ClientReadRemapDecl(int clientNum, const vxBitMsg& msg);
    void RecordEntityNetEvent(const vxEntity* ent, int eventId, const vxBitMsg* msg);
    void SendChatLine(int to, const char* name, const char* text);
    // Cuts text at every ';' and appends the lower-cased pieces, empty ones too.
    static void SplitLowerList(vxList<vxStr>& list, const char* text);
    // The entity whose view a client's snapshot follows: its player, or the one it spectates.
    vxEntity* WatchedEntity(int clientNum) const;
    // Whether the entity's physics team touches a current PVS.
    virtual bool SnapshotEntityInPVS(vxEntity* ent, vxPVSHandle handle);
    // "serverMapRestart" and "serverNextMap".
    static void RegisterMapCommands();

    // The frame.
    const vxVec3& GetGravity() const;
    void UpdateGravity();
    void SetupPlayerPVS();
    void SortActiveEntityList();
    vxPVSHandle ClientPVS(vxPlayer* player, vxPVSType type);
    bool InPlayerPVS(const vxEntity* ent) const;
    bool InPlayerAreas(const vxEntity* ent) const;
    void CallFrameFunction(vxEntity* ent, const vxScriptFunction* func);
    void CallFrameCommand(vxEntity* ent, const char* funcName);
    // The horizontal and vertical fields of view in degrees for the screen's aspect.
    void CalcFov(float baseFov, float& fovX, float& fovY) const;
    int NumAAS() const;
    vxAAS* GetAAS(int num) const;
    vxAAS* GetAASByName(const char* name) const;
    void SetAASAreaState(const vxBounds& bounds, int areaContents, bool closed);
    void ServerRunNetEvents();
    void RunDebugInfo();
    void ShowTargets();
    // 0 to 98 from the player's last-damage and last-hit times.
    static int CombatValue(int now, int lastDamageTime, int lastHitTime);

    // The cinematic camera, locations, portals, server info and music.
    vxEntity* GetCamera() const;
    bool SkipCinematic();
    void SpreadLocations();
    vxLocationEntity* LocationForPoint(const vxVec3& point) const;
    void SetPortalState(int portal, int blockingBits);
    static void WritePortalMessage(vxBitMsg& msg, int portal, int blockingBits);
    void SetGameType();
    bool ServerInfoNeedsRestart() const;
    // Whether the server-info variables now call for another map, not just a restart.
    bool ServerInfoChangeNeedsNewMap() const;
    void SetMusicEntity(vxEntity* ent);
    void ApplyMusicVolume();
    void UpdateSeeDistances(float distance);
    void SetGlobalMaterial(const vxMaterial* material) { globalMaterial = material; }
    const vxMaterial* GetGlobalMaterial() const { return globalMaterial; }
    void SetPortalSkyEntity(vxEntity* ent);
    bool PortalSkyActive() const { return portalSkyActive; }

    // Precaching and the sound-conversion script.
    void CollectShakeSounds(const vxDict& dict);
    void WriteSoundConversionScript();
    // Files a sound of a shader into the shake, weapon or conversion list.
    void SortSoundFile(const char* fileName, float shakes, vxList<vxStr>& weaponSounds, vxList<vxStr>& convertSounds);
    // The script's lines for the gathered lists; names no batch line can hold are left out.
    void WriteSoundConversionLines(vxFile* file, const vxList<vxStr>& weaponSounds, const vxList<vxStr>& convertSounds);
    // Whether a name can stand between double quotes on a batch line without changing it.
    static bool SafeBatchName(const char* name);

    vxDict serverInfo;
    int numClients;  // client slots in use
    vxDict clientUserInfo[MAX_CLIENTS];
    vxUsercmd clientUserCmds[MAX_CLIENTS];
    vxDict clientPersistentInfo[MAX_CLIENTS];
    vxEntity* entities[MAX_GENTITIES];  // null for a free slot
    int spawnIds[MAX_GENTITIES];        // spawn identifier of each slot, -1 for a free one
    int firstFreeEntityIndex;           // where the search for a free normal slot starts
    int numEntities;                    // extent of the table that loops over numbers see
    vxHashIndex entityNameHash;         // entity numbers by name, letter case ignored
    vxWorldspawn* world;
    vxLinkList<vxEntity> spawnedEntities;  // every registered entity in registration order
    vxLinkList<vxEntity> activeEntities;   // the entities that think
    // Where the spawned entities stand, for the radius questions; built again after a restore.
    mutable vxEntityIndex entityIndex;
    // A radius question's scratch: candidate numbers, then matches keyed by spawn order.
    mutable int radiusNumbers[MAX_GENTITIES];
    mutable long long radiusKeys[MAX_GENTITIES];
    int numEntitiesToDeactivate;
    bool sortPushers;
    bool sortTeamMasters;
    vxDict persistentLevelInfo;  // kept across map changes
    float globalShaderParms[MAX_GLOBAL_SHADER_PARMS];
    vxRandom random;
    // The one compiled script program: InitGame makes the game's own, tests install theirs.
    vxScriptProgram* program;
    vxThread* frameCommandThread;
    // The save game being loaded, while its objects are not yet the game's.
    vxRestoreGame* restoringSave;
    vxClip clip;  // the map's clip world
    vxPusher pusher;
    vxPVS pvs;
    vxTestModel* testModel;
    vxEntityFx* testFx;
    vxStr sessionCommand;  // handed back to the session by the next frame
    vxMultiplayerGame mpGame;
    vxSmokeParticles* smokeParticles;
    vxEditSelection* editSelection;
    vxTrailManager* trailManager;
    int cinematicSkipTime;
    int cinematicStopTime;
    int cinematicMaxSkipTime;
    bool inCinematic;
    bool skipCinematic;
    int frameNum;
    int previousTime;
    int time;  // game time in milliseconds, 16 more each game frame
    int vacuumAreaNum;
    int gameType;
    bool isMultiplayer;
    bool isServer;
    bool isClient;  // running as a network client
    int localClientNum;
    vxLinkList<vxEntity> snapshotEntities;
    int realClientTime;  // the game time, advanced further by a client's prediction frames
    bool isNewFrame;     // false while prediction reruns a frame
    float clientSmoothing;
    int entityDefBits;
    vxEntityPtr<vxEntity> lastGuiEntity;
    int lastGuiIndex;
    vxEntityPtr<vxEntity> portalSkyEntity;
    bool portalSkyActive;
    int numSecrets;
    int numSecretsFound;
    int numMonsters;
    int numMonstersKilled;
    float seeDistance;
    vxStr mapFileName;
    vxMapFile* mapFile;
    bool mapCycleLoaded;  // only carried through save games
    int spawnCount;       // the next spawn identifier; 1 after a map load
    int mapSpawnCount;    // spawn identifiers below it belong to the map file
    vxLocationEntity** locationEntities;
    vxCamera* camera;
    const vxMaterial* globalMaterial;
    vxList<vxAAS*> aasList;
    vxList<vxStr> aasNames;
    vxEntityPtr<vxEntity> lastAlertEntity;
    int lastAlertTime;
    vxDict spawnArgs;  // the arguments of the entity being spawned
    vxPVSHandle playerPVS;
    vxPVSHandle playerConnectedAreas;
    vxVec3 gravity;
    vxGameState gameState;
    bool influenceActive;  // only carried through save games
    int nextGibTime;
    vxList<int> clientDeclRemap[MAX_CLIENTS][MAX_REMAP_DECL_TYPES];
    vxNetEntityState* clientEntityStates[MAX_CLIENTS][MAX_GENTITIES];
    int clientPVS[MAX_CLIENTS][ENTITY_PVS_SIZE];
    // The entities whose last written snapshot state differed from its base: these are written
    // at once, the others compared with their base first. A guess only, the bytes are the same.
    int snapshotChangedEntities[ENTITY_PVS_SIZE] = {};
    vxClientSnapshot* clientSnapshots[MAX_CLIENTS];
    vxNetEventQueue eventQueue;
    vxNetEventQueue savedEventQueue;
    vxBlockPool<vxNetEntityState, 256> entityStateAllocator;
    vxBlockPool<vxClientSnapshot, 64> snapshotAllocator;
    vxStaticList<vxSpawnSpot, MAX_GENTITIES> spawnSpots;
    vxStaticList<vxEntity*, MAX_GENTITIES> initialSpots;
    int currentInitialSpot;
    vxDict newInfo;
    vxList<vxStr> shakeSounds;
    unsigned char lagometer[LAGO_IMG_HEIGHT][LAGO_IMG_WIDTH][4];
    vxEntityPtr<vxEntity> musicEntity;
    vxEntity* cameraEntity;  // the running cinematic camera as an entity; null for none
    vxEntityCalls entityCalls;

    vxGameState GameState() const { return gameState; }
    // Entity number in the low 12 bits, the slot's spawn count above; 0 for no entity.
    int EntityHandle(const vxEntity* ent) const;
    // The entity a handle names while it is registered; null once it is gone. Inline: every
    // entity pointer the game follows comes through here.
    vxEntity* EntityFromHandle(int handle) const {
        const int number = handle & (MAX_GENTITIES - 1);
        const int spawnId = static_cast<int>(static_cast<unsigned int>(handle) >> GENTITYNUM_BITS);
        if (handle == 0 || spawnIds[number] != spawnId) {
            return nullptr;
        }
        return entities[number];
    }

    // Gives a new entity its slot and spawn identifier and moves spawnArgs into it.
    void RegisterEntity(vxEntity* ent);
    void UnregisterEntity(vxEntity* ent);
    // Enters a name; an exact duplicate is a game error.
    void AddEntityToHash(const char* name, vxEntity* ent);
    // Whether the entity was entered under the name.
    bool RemoveEntityFromHash(const char* name, vxEntity* ent);
    // The same with the name's key (EntityNameKey) taken once, as an entity keeps it.
    void AddEntityToHash(const char* name, int key, vxEntity* ent);
    bool RemoveEntityFromHash(const char* name, int key, vxEntity* ent);
    // The key a name is entered under, letter case ignored.
    static int EntityNameKey(const char* name);
    // Handles of the entities named by the keys starting with prefix, in the dictionary's order.
    int GetTargets(const vxDict& args, vxList<vxEntityPtr<vxEntity>>& list, const char* prefix) const;
    // The next spawned entity after from (from the start when null) of the definition.
    vxEntity* FindEntityByDefName(vxEntity* from, const char* defName) const;
    // The nearest entity of the class whose bounds, widened by 16, the segment enters.
    vxEntity* FindEntityAlongRay(const vxVec3& start, const vxVec3& end, const vxClassRecord& type,
                                 const vxEntity* skip) const;
    // Entities whose bounds touch the box of origin +- radius, at most maxCount of them.
    int EntitiesInRadius(const vxVec3& origin, float radius, vxEntity** entityList, int maxCount) const;
    // Entities whose physics origin lies in the box, edges included, in spawn order, into a
    // table-sized list.
    int EntitiesWithOriginIn(const vxBounds& box, vxEntity** entityList) const;
    // The first maxCount of the count matches keyed in radiusKeys, in spawn order.
    int ListInSpawnOrder(int count, int maxCount, vxEntity** entityList) const;
    // The entity's physics, its clip model or their bounds may have changed.
    void EntityBoundsChanged(vxEntity* ent);
    // The same for a clip model's former owner, read only while the table still holds it.
    void FormerOwnerBoundsChanged(const vxEntity* ent);
    // The entity a trace touched, or its bind master.
    vxEntity* GetTraceEntity(const vxTraceResult& trace) const;
    // Whether the entity's render areas touch the players' merged PVS of this frame.
    virtual bool InPlayerPVS(vxEntity* ent) const;
    // Whether the entity's render areas touch the areas connected to a player's this frame;
    // false when no such set was built.
    virtual bool InPlayerAreas(vxEntity* ent) const;
    // Hands a reliable game message to one client, or to all with -1. Nothing goes out until
    // the network layer takes it over.
    virtual void ServerSendReliableMessage(int clientNum, const vxBitMsg& msg);
    virtual void ServerSendReliableMessageExcluding(int clientNum, const vxBitMsg& msg);
    virtual void ClientSendReliableMessage(const vxBitMsg& msg);
    // The declaration index to send to a client (-1: all). Declarations keep their indexes
    // until the remap messages come with the network.
    int ServerRemapDecl(int clientNum, int declType, int index);
    // The local index of a received declaration index, -1 when the server's table lacks it.
    int ClientRemapDecl(int declType, int index);
    // The dictionary of the entity definition of exactly this name; null when there is none.
    virtual const vxDict* FindEntityDefDict(const char* name, bool makeDefault) const;
    // In multiplayer the definition named "<name>_mp" when it exists, else the plain one.
    const vxDict* LookupEntityDefDict(const char* name, bool makeDefault) const;
    // Spawns from the dictionary merged over the definition: a game class or a script function.
    bool SpawnFromEntityDef(const vxDict& args, vxEntity** ent, const vxDict& def, const char* classname);
    // Spawns one of the classes that the definition's "def_rndlist" lists.
    bool RandomEntityClass(const vxDict& args, vxEntity** ent, const vxDict& def);
    // An instance of an entity class spawned from the dictionary; null when allocation fails.
    vxEntity* CreateEntityInstance(const vxClassRecord& cls, const vxDict* args = nullptr);
    static void StripSpawnClassKeys(vxDict& dict);
    // Whether the skill level or game mode leaves a map entity out.
    bool SpawnInhibited(const vxDict& args) const;
    // The spot where the player first enters the map.
    vxEntity* SelectInitialSpawnPoint(vxPlayer* player);

    // Services to entities (GameDamage.cpp): telefragging, the touch of death, radius damage
    // and push, splats, a trigger's required item and the last alerting actor.
    void Telefrag(vxEntity* ent, bool catchTeleport);
    void TouchOfDeath(vxEntity* ent);
    virtual void ApplyRadiusDamage(const vxVec3& origin, vxEntity* inflictor, vxEntity* attacker,
                                   vxEntity* ignoreDamage, vxEntity* ignorePush, const char* damageDefName,
                                   float dmgPower = 1.0f);
    void ApplyRadiusPush(const vxVec3& origin, float radius, float push, const vxEntity* inflictor,
                         const vxEntity* ignore, float inflictorScale, bool quake);
    void RadiusPushClipModel(const vxVec3& origin, float push, const vxClipModel* clipModel);
    void ProjectSplatDecal(const vxVec3& origin, const vxVec3& dir, float size, const char* material);
    bool ActivatorMeetsRequirement(vxEntity* activator, const char* requiredItem, bool removeItem);
    void AlertAI(vxEntity* ent);
    vxEntity* AlertEntity() const;
    // The length of the gaps between a point and a box on each axis: 0 inside.
    static float RadiusDamageDistance(const vxVec3& origin, const vxBounds& bounds);

    // Whether a cheat command may change the game now; with requirePlayer only for a living
    // local player, unless "developer" is set.
    bool CheatCommandAllowed(bool requirePlayer);

    // Offers "<command> <name>" for every entity in the table.
    static void ArgCompletion_EntityName(const vxCmdArgs& args, void (*callback)(const char* s));

    // Formats into 1024 bytes and prints through the engine's printer.
    virtual void Print(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    virtual void PrintWarning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    // Prints only while the console variable "developer" is set.
    void DeveloperPrint(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    // Like PrintWarning, only while the console variable "developer" is set.
    void PrintDeveloperMessage(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    // Ends the running game operation: inside a running script as that script's error, else
    // through the engine's error. Never returns.
    [[noreturn]] virtual void RaiseError(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    virtual vxEntity* FindEntityByName(const char* name) const;
    // A client's entity; a number outside the clients finds none.
    vxEntity* EntityByClientNum(int clientNum) const;
    // The player whose "ui_name" equals the name, case and colour escapes ignored.
    vxEntity* EntityByClientName(const char* name) const;
    // The player named by a command's first argument, a client number or a name.
    vxEntity* EntityByClientArgs(const vxCmdArgs& args);
    // The next client after this one whose entity is a player; itself when none is.
    int NextClientNum(int clientNum) const;
    // Sets ent to null, then spawns from the dictionary's "classname"; false when that fails.
    virtual bool SpawnEntityFromDict(const vxDict& args, vxEntity** ent = nullptr, bool setDefaults = true);
    virtual vxEntity* LocalPlayer() const;
    virtual void SetCamera(vxEntity* cam);
    virtual void StopMusic();
    // Projects a decal material onto the world around the origin along the direction while
    // "g_decals" is on; angle 0 turns it at random.
    void ProjectDecal(const vxVec3& origin, const vxVec3& dir, float depth, bool parallel, float size,
                      const char* material, float angle = 0.0f);

    // What the script library asks of the game's worlds and players. The game forwards each to
    // its clip world, game render world, game sound world or local player; without them (a
    // dedicated server, the tests) they do nothing.
    virtual void ClipTranslation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis,
                                 int contentMask, const vxEntity* passEntity);
    virtual void ClipTraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxVec3& mins,
                                 const vxVec3& maxs, int contentMask, const vxEntity* passEntity);
    virtual void PlayLocalShader(const char* shaderName, int channel);
    virtual void CacheSoundShader(const char* shaderName);
    // The local player's influence level (0 = none) and view angles; false without a player.
    virtual int PlayerInfluenceLevel() const;
    virtual bool PlayerViewAngles(vxAngles& angles) const;
    virtual void PlayerFade(const vxVec4& color, int time);
    virtual void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, int lifetime, bool depthTest);
    virtual void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size, int lifetime);
    virtual void DebugCircle(const vxVec4& color, const vxVec3& origin, const vxVec3& dir, float radius, int numSteps,
                             int lifetime, bool depthTest);
    virtual void DebugBounds(const vxVec4& color, const vxVec3& mins, const vxVec3& maxs, const vxVec3& org,
                             int lifetime);
    virtual void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color,
                          const vxMat3& viewAxis, int align, int lifetime, bool depthTest);
    // Says a text in the console's execute-now mode.
    virtual void ExecuteCommandText(const char* text);
    virtual void SetCVarString(const char* name, const char* value);
    virtual const char* GetCVarString(const char* name) const;

    // The material of a name, a default one when none has it (a stored trace's contact).
    virtual const vxMaterial* FindMaterial(const char* name);
    // The name a material is found by again.
    virtual const char* MaterialName(const vxMaterial* material);

private:
    void ResetMapFields(int randSeed);
    void CopyUserCmds(const vxUsercmd* clientCmds);
    void RunFrameBody(vxEntity* player, const vxUsercmd* clientCmds, vxGameReturn& ret);
    bool ContinueSkipping(vxGameReturn& ret);
    int ThinkActiveEntities();
    void DeactivateEntities();
    static bool EntityPVSBounds(const vxEntity* ent, vxBounds& bounds);
    vxPVSHandle EntityPVS(const vxEntity* ent, vxPVSType type);
    void MergeInto(vxPVSHandle& into, vxPVSHandle other);
    void FreePlayerPVS();
    void WarnNetEvent(const vxEntityNetEvent* event, const char* text);
    const renderView_t* PlayerRenderView(vxEntity* player) const;
    bool LocalPlayerIsDead() const;
    void Disconnect(vxEntity* cam);
    void RemoveEntitiesForCinematic();
    void PrecacheKeys(const vxDict& dict);
    void PrecachePrefix(const vxDict& dict, const char* prefix, int type, bool makeDefault);
    void PrecacheTeleportFx(const vxDict& dict);
    void WriteSoundEchoLines(vxFile* file, const vxList<vxStr>& names, const char* kind);
    // The save game's game-local section, and the media a load precaches.
    void WriteGameLocalFields(vxSaveGame& savegame);
    void ReadGameLocalFields(vxRestoreGame& savegame);
    void PrecacheSavedMap();
    bool OccupiesItsSlot(const vxEntity* ent) const;
    // The load's steps after the script program: the map, the fields, the events, the objects.
    void RestoreSavedMap(vxRestoreGame& savegame, const char* mapName);
    void RestoreActiveOrder(const vxList<vxEntity*>& saved, int savedToDeactivate);
    // After a load that failed: the objects it made are gone, so are the fields that named them.
    void ForgetRestoredObjects();

    // The program InitGame made when none was installed; freed with the object.
    vxScriptProgram* ownProgram;

    vxGameLocal(const vxGameLocal&) = delete;
    vxGameLocal& operator=(const vxGameLocal&) = delete;
};

extern vxGameLocal* gameLocal;

template <class type>
vxEntityPtr<type>& vxEntityPtr<type>::operator=(type* ent) {
    spawnId = gameLocal->EntityHandle(ent);
    return *this;
}

template <class type>
bool vxEntityPtr<type>::IsValid() const {
    return gameLocal->EntityFromHandle(spawnId) != nullptr;
}

template <class type>
type* vxEntityPtr<type>::GetEntity() const {
    return static_cast<type*>(gameLocal->EntityFromHandle(spawnId));
}
// The name a material's declaration is found by.
const char* MaterialDeclName(const vxMaterial* material);
// The file a material's declaration came from, and its declaration index.
const char* MaterialDeclFileName(const vxMaterial* material);
int MaterialDeclIndex(const vxMaterial* material);
// The entity GUI a material names, 0 for none.
int MaterialEntityGui(const vxMaterial* material);
// Restarts every cinematic of the material's stages at the time.
void MaterialResetCinematics(const vxMaterial* material, int time);
// Whether surfaces of the material are drawn with back triangles of their own; false for none.
bool MaterialCreatesBackSides(const vxMaterial* material);
// The material's contents bits; 0 for none.
int MaterialContentFlags(const vxMaterial* material);

// Formats and raises the game error, for code without the game object at hand.
[[noreturn]] void GameError(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);

// The current map's render and sound worlds; null without a map.
extern vxRenderWorld* gameRenderWorld;
extern vxSoundWorld* gameSoundWorld;

#endif
