// The map life cycle: the per-map load and reset, the population with the world and the map's
// entities, the deathmatch spawn spots, the restart in place, the map cycle and the end of a map.
#include "game/GameServices.h"

#include <memory>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/EditSelection.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/anim/AnimCache.h"
#include "game/entities/Entity.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "sound/SoundWorld.h"

namespace {

// Type byte that RestartMap writes first in its reliable message; the receiving side must use the
// same value.
const int GAMEMSG_RESTART = 11;

// Only a multiplayer server restarts in place. Otherwise spawnServer is appended to the command
// buffer, so it runs after whatever is already queued there.
void ServerMapRestart_f(const vxCmdArgs&) {
    if (gameLocal->isMultiplayer && !gameLocal->isClient) {
        gameLocal->RestartMap();
        return;
    }
    gameLocal->Print("server is not running - use spawnServer\n");
    cmdSystem->BufferCommandText(EXEC_APPEND, "spawnServer\n");
}

// The result of the cycle is not needed: RestartMap compares the server info itself and chooses
// between loading a new map and restarting in place.
void ServerNextMap_f(const vxCmdArgs&) {
    if (gameLocal->isMultiplayer && !gameLocal->isClient) {
        gameLocal->RunMapCycle();
        gameLocal->RestartMap();
        return;
    }
    gameLocal->Print("server is not running\n");
}

// The server-info console variables as a dictionary; empty without the variable system.
vxDict ServerInfoCVars() {
    vxDict dict;
    if (cvarSystem) {
        if (const vxDict* vars = cvarSystem->MoveCVarsToDict(CVF_SERVERINFO)) {
            dict = *vars;
        }
    }
    return dict;
}

}  // namespace

void vxGameLocal::RegisterMapCommands() {
    if (!cmdSystem) {
        return;
    }
    cmdSystem->AddCommand("serverMapRestart", ServerMapRestart_f, CMDF_GAME, "restart the current game");
    cmdSystem->AddCommand("serverNextMap", ServerNextMap_f, CMDF_GAME, "change to the next map");
}

void vxGameLocal::StartMap(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld* soundWorld, bool serverFlag,
                           bool clientFlag, int randSeed) {
    isServer = serverFlag;
    isClient = clientFlag;
    isMultiplayer = serverFlag || clientFlag;

    // A non-empty mapFileName marks a loaded map: OpenMapFile sets it and EndMap clears it.
    if (mapFileName.Length()) {
        EndMap();
    }

    Print("----- Game Map Init -----\n");
    gameState = GAME_STATE_MAP_LOADING;

    // Set after EndMap, which nulls both pointers; assigned earlier, they would be lost when one
    // map follows another.
    gameSoundWorld = soundWorld;
    gameRenderWorld = renderWorld;

    OpenMapFile(mapName, randSeed);
    StartMapScript();

    if (isMultiplayer) {
        SetCVarString("r_skipSpecular", "0");
    }
    SpawnAllMapEntities();
    SpreadLocations();
    // Runs after the spawning because it searches the list of spawned entities. Clients skip it.
    if (isMultiplayer && !isClient) {
        InitDeathmatchSpawnSpots();
    }
    // Taken before the events are serviced, so anything they spawn does not move the mark. A
    // spawnCount of 200 gives 231.
    mapSpawnCount = spawnCount + 31;

    Print("==== Processing events ====\n");
    // Events posted while spawning run here, with the state still at loading; the game counts as
    // running only after the last step.
    vxEvent::ServiceEvents();

    mpGame.Reset();
    mpGame.Precache();

    animCache.FlushUnusedAnims();

    gameState = GAME_STATE_RUNNING;
}

// Shared by a fresh start and by the load of a save, which passes seed 0 and sets the saved seed
// later. It leaves a reset, empty map: the callers fill in the entities.
void vxGameLocal::OpenMapFile(const char* mapName, int randSeed) {
    // The session hands over the map's file name ("maps/x.map"); the source is kept under its
    // name without the extension, and ".map" is never doubled.
    vxStr stem = mapName;
    stem.StripFileExtension();
    // Has to be worked out before mapFile is replaced below. "maps/x.map" is compared as "maps/x",
    // without regard to case; with no source held it is false.
    const bool sameMap = mapFile && vxStr::CompareNoCase(mapFile->GetName(), stem.c_str()) == 0;

    if (gameSoundWorld) {
        gameSoundWorld->ClearAllSoundEmitters();
    }
    InitNetworkState();
    if (!editSelection) {
        editSelection = new vxEditSelection;
    }

    // A source of the same name that has not changed is used again without a parse. Otherwise the
    // old one is deleted and the pointer nulled first, so an error in the parse leaves no dangling
    // mapFile.
    if (!sameMap || mapFile->NeedsReload()) {
        delete mapFile;
        mapFile = nullptr;
        vxStr fileName = stem;
        fileName += ".map";
        // The parse may raise its own error: the half-made source must not outlive it.
        std::unique_ptr<vxMapFile> parsed(new vxMapFile);
        if (!parsed->Parse(fileName.c_str())) {
            RaiseError("Couldn't load %s", mapName);
        }
        mapFile = parsed.release();
    }
    // From here on the map counts as loaded. The name has no extension, so the navigation files
    // below and MapFile() can append their own.
    mapFileName = mapFile->GetName();

    if (collisionModelManager) {
        collisionModelManager->LoadMap(mapFile);
    }

    // Wipes the entity table without deleting anything, so the previous map's entities must
    // already be gone through EndMap.
    ResetMapFields(randSeed);

    // The variable holds a magnitude and the vector points down: 800 gives (0, 0, -800).
    gravity.Set(0.0f, 0.0f, -g_gravity.GetFloat());

    spawnArgs.Clear();
    cinematicSkipTime = 0;
    cinematicStopTime = 0;
    cinematicMaxSkipTime = 0;
    inCinematic = false;
    skipCinematic = false;

    clip.Init();
    pvs.Init();
    // -1 means no current set; handles from the previous map mean nothing to the freshly built
    // PVS.
    playerPVS.i = -1;
    playerConnectedAreas.i = -1;

    // aasNames and aasList run in parallel: entry i of the first is the file extension for object
    // i of the second.
    for (int i = 0; i < aasList.Num(); i++) {
        vxStr aasName = mapFileName;
        aasName.SetFileExtension(aasNames[i].c_str());
        aasList[i]->Init(aasName.c_str(), mapFile->GetGeometryCRC());
    }

    if (smokeParticles) {
        smokeParticles->CreateSnapshotEntity();
    }
    if (trailManager) {
        trailManager->Reset();
    }

    // Looking the definition up parses it and loads what it names; a map may have none.
    LookupEntityDefDict("preCacheExtras", false);

    // Dropped only now, after the collision models were loaded from the source. The entities'
    // key/value pairs stay for spawning and restarts, and MapFile() parses again when the
    // primitives are wanted.
    if (!sameMap) {
        mapFile->RemovePrimitiveData();
    }
}

void vxGameLocal::ResetMapFields(int randSeed) {
    numClients = 0;
    memset(entities, 0, sizeof(entities));
    memset(clientUserCmds, 0, sizeof(clientUserCmds));
    // Filling with 0xFF bytes makes each identifier -1, the same mark MapClear leaves in an
    // emptied slot.
    memset(spawnIds, -1, sizeof(spawnIds));
    spawnCount = 1;
    spawnedEntities.Clear();
    entityIndex.Clear();
    activeEntities.Clear();
    numEntitiesToDeactivate = 0;
    sortPushers = false;
    sortTeamMasters = false;
    lastGuiEntity.SetSpawnId(0);
    lastGuiIndex = 0;
    globalMaterial = nullptr;
    memset(globalShaderParms, 0, sizeof(globalShaderParms));
    // Slots 0 to MAX_CLIENTS - 1 are kept for the players, so the search for a free slot starts
    // right after them.
    numEntities = MAX_CLIENTS;
    firstFreeEntityIndex = MAX_CLIENTS;
    // The same seed repeats the same random sequence, including the order of the deathmatch spots.
    random.SetSeed(randSeed);
    camera = nullptr;
    cameraEntity = nullptr;
    world = nullptr;
    testModel = nullptr;
    testFx = nullptr;
    lastAlertEntity.SetSpawnId(0);
    lastAlertTime = 0;
    previousTime = 0;
    time = 0;
    frameNum = 0;
    sessionCommand.Clear();
    seeDistance = 0.0f;
    nextGibTime = 0;
    numSecrets = 0;
    numSecretsFound = 0;
    numMonsters = 0;
    numMonstersKilled = 0;
    musicEntity.SetSpawnId(0);
    portalSkyEntity.SetSpawnId(0);
    portalSkyActive = false;
    vacuumAreaNum = -1;
}

// Called after the program is ready and before the entities spawn, both on a fresh start and on a
// restart. A program without the main function is accepted: only the frame command thread is made.
void vxGameLocal::StartMapScript() {
    frameCommandThread = new vxThread;
    // The game owns this thread: MapClear deletes it when the map ends or restarts, so it must not
    // delete itself.
    frameCommandThread->ManualDelete();
    frameCommandThread->SetThreadName("frameCommands");

    const vxScriptFunction* func = program ? program->FindFunction("vorn_main") : nullptr;
    if (!func) {
        return;
    }
    vxThread* thread = new vxThread(func);
    // A thread that finished within the call is done; one that waits lives on with the frames.
    if (thread->Start()) {
        delete thread;
    }
}

void vxGameLocal::SpawnAllMapEntities() {
    Print("Spawning entities\n");
    if (!mapFile) {
        Print("No mapfile present\n");
        return;
    }
    const int skill = g_skill.GetInteger();
    // Brought into 0 to 3 before the entities are filtered and spawned: -2 becomes 0 and 7 becomes
    // 3.
    if (skill < 0 || skill > 3) {
        g_skill.SetInteger(skill < 0 ? 0 : 3);
    }

    const int numMapEntities = mapFile->GetNumEntities();
    if (numMapEntities == 0) {
        RaiseError("...no entities");
    }

    // Worked on as a copy, since the slot number is added to it; the source stays as parsed for
    // the next restart.
    vxDict args = mapFile->GetEntity(0)->epairs;
    char number[16];
    vxStr::snPrintf(number, sizeof(number), "%i", ENTITYNUM_WORLD);
    // Forces the world into its fixed slot instead of the first free one.
    args.Set("spawn_entnum", number);
    vxEntity* worldEnt = nullptr;
    // Three checks: the spawn succeeded, the world's slot is filled, and its occupant is of the
    // world class. The cast below relies on the last.
    if (!SpawnEntityFromDict(args, &worldEnt) || !entities[ENTITYNUM_WORLD] ||
        !entities[ENTITYNUM_WORLD]->IsOfClass(vxWorldspawn::Type)) {
        RaiseError("Problem spawning world entity");
    }
    world = static_cast<vxWorldspawn*>(entities[ENTITYNUM_WORLD]);

    // Starts at 1 for the world, which the loop skips. Of 10 map entities with 3 inhibited, the
    // line reads 7 spawned, 3 inhibited.
    int spawned = 1;
    int inhibited = 0;
    for (int i = 1; i < numMapEntities; i++) {
        const vxDict& epairs = mapFile->GetEntity(i)->epairs;
        if (SpawnInhibited(epairs)) {
            inhibited++;
            continue;
        }
        PrecacheDictMedia(&epairs);
        SpawnEntityFromDict(epairs);
        spawned++;
    }
    Print("...%i entities spawned, %i inhibited\n\n", spawned, inhibited);
}

// Builds two lists from the spawned entities: every deathmatch spot, and those marked initial. The
// initial list is then shuffled and read from its start.
void vxGameLocal::InitDeathmatchSpawnSpots() {
    spawnSpots.Clear();
    initialSpots.Clear();
    for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (vxStr::CompareNoCase(ent->spawnArgs.GetString("classname"), "info_player_deathmatch") != 0) {
            continue;
        }
        if (spawnSpots.Num() < MAX_GENTITIES) {
            vxSpawnSpot spot;
            spot.ent = ent;
            spot.dist = 0;
            spawnSpots.Append(spot);
        }
        if (ent->spawnArgs.GetInt("initial", "0") && initialSpots.Num() < MAX_GENTITIES) {
            initialSpots.Append(ent);
        }
    }
    if (spawnSpots.Num() == 0) {
        vxLib::Warning("no info_player_deathmatch in map");
        return;
    }
    Print("%d spawns (%d initials)\n", spawnSpots.Num(), initialSpots.Num());
    // With none marked, all the spots serve as initial ones, so the list is never empty past this
    // point and the modulo below has a non-zero divisor.
    if (initialSpots.Num() == 0) {
        vxLib::Warning("no info_player_deathmatch entities marked initial in map");
        for (int i = 0; i < spawnSpots.Num(); i++) {
            initialSpots.Append(spawnSpots[i].ent);
        }
    }
    // Swaps each position with a random one; with 4 spots a draw of 10 picks index 2. A restart in
    // place does not reseed the generator, so the order may differ from the last round.
    for (int i = 0; i < initialSpots.Num(); i++) {
        const int r = random.RandomInt() % initialSpots.Num();
        vxEntity* swap = initialSpots[i];
        initialSpots[i] = initialSpots[r];
        initialSpots[r] = swap;
    }
    currentInitialSpot = 0;
}

// With clearClients false the player slots survive, as RestartCurrentMap needs; EndMap passes true
// and empties the whole table.
void vxGameLocal::MapClear(bool clearClients) {
    // An error during a load ends the map here, before the load sees it: the table owns what
    // the load made, and the entity table holds only links into it.
    if (vxRestoreGame* save = restoringSave) {
        // Forgetting comes first: it nulls the table, so the loop below does not delete again what
        // DeleteObjects has destroyed.
        ForgetRestore(save);
        save->DeleteObjects();
    }
    for (int i = clearClients ? 0 : MAX_CLIENTS; i < MAX_GENTITIES; i++) {
        // The destructor gives the slot back; a slot it did not own is emptied here.
        delete entities[i];
        entities[i] = nullptr;
        spawnIds[i] = -1;
    }
    // The selection goes with its entities; the next map load or restart makes a fresh one.
    delete editSelection;
    editSelection = nullptr;
    // The name index is emptied whole, so players that were kept have to be entered again; those
    // without a name are left out.
    entityNameHash.ClearFree(1024, MAX_GENTITIES);
    if (!clearClients) {
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (entities[i] && entities[i]->Name()[0]) {
                AddEntityToHash(entities[i]->Name(), entities[i]);
            }
        }
    }
    delete frameCommandThread;
    frameCommandThread = nullptr;
    // Frees only the array; the location entities it pointed to were deleted with their slots.
    delete[] locationEntities;
    locationEntities = nullptr;
    world = nullptr;
}

// Undoes OpenMapFile and the spawning. It may run twice in a row, so each pointer it frees is
// nulled and optional parts are tested first.
void vxGameLocal::EndMap() {
    // The session ends the map before the game shuts down, which ends it again: say it once.
    if (gameState != GAME_STATE_NO_MAP) {
        Print("----- Game Map Shutdown -----\n");
    }
    gameState = GAME_STATE_MAP_SHUTDOWN;

    if (gameRenderWorld) {
        gameRenderWorld->DebugClearLines(0);
        gameRenderWorld->DebugClearPolygons(0);
    }
    if (inCinematic) {
        camera = nullptr;
        cameraEntity = nullptr;
        inCinematic = false;
    }
    // The map's events end with it. A map that used the pool up ends here with its error, and the
    // entities' destructors still post (a master's bound entities are removed at the next
    // service): with the pool full, that error raised again would end the engine.
    vxEvent::ClearEventList();
    MapClear(true);
    // The level script's threads belong to no entity: they end with their map, or they would
    // resume in the next one.
    vxThread::Restart();

    if (program) {
        program->Restart();
    }
    if (smokeParticles) {
        smokeParticles->Shutdown();
    }
    if (trailManager) {
        trailManager->FreeLeftoverTrails();
    }

    // Shut down after MapClear, so the entities' destructors still find both set up.
    pvs.Shutdown();
    clip.Shutdown();
    vxClipModel::ClearTraceModelCache();

    FreeNetworkState();

    // Only the name is cleared. The parsed mapFile is kept, which lets OpenMapFile skip the parse
    // if the same map comes next.
    mapFileName.Clear();
    gameState = GAME_STATE_NO_MAP;
    // The worlds were handed in by the caller, so they are let go here and not deleted.
    gameRenderWorld = nullptr;
    gameSoundWorld = nullptr;
}

// Rebuilds the map from the source already parsed, without OpenMapFile: the player entities, the
// clock and the random generator carry on. The steps it still needs from there are repeated below.
void vxGameLocal::RestartCurrentMap() {
    Print("----- Game Map Restart -----\n");
    gameState = GAME_STATE_MAP_SHUTDOWN;

    // Done while the map's entities still exist; MapClear below leaves only the player slots.
    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (entities[i] && entities[i]->IsOfClass(vxPlayer::Type)) {
            static_cast<vxPlayer*>(entities[i])->PrepareForMapRestart();
        }
    }
    eventQueue.ReleaseBlocks();
    savedEventQueue.ReleaseBlocks();

    MapClear(false);
    // MapClear deleted the old selection, and OpenMapFile, which would make a new one, does not
    // run here.
    editSelection = new vxEditSelection;

    if (smokeParticles) {
        smokeParticles->CreateSnapshotEntity();
    }
    if (trailManager) {
        trailManager->Reset();
    }
    if (gameSoundWorld) {
        gameSoundWorld->ClearAllSoundEmitters();
    }

    // Network clients match the map's entities by spawn identifier: they get the same again.
    const int keptSpawnCount = spawnCount;
    spawnCount = 1;
    gameState = GAME_STATE_MAP_LOADING;

    // Must come before StartMapScript, which looks up its function in the program and starts a
    // thread on it.
    if (program) {
        program->Restart();
    }
    StartMapScript();

    if (isMultiplayer) {
        SetCVarString("r_skipSpecular", "0");
    }
    SpawnAllMapEntities();
    SpreadLocations();
    if (isMultiplayer && !isClient) {
        InitDeathmatchSpawnSpots();
    }
    mapSpawnCount = spawnCount + 31;

    Print("==== Processing events ====\n");
    vxEvent::ServiceEvents();

    // Later spawns go on from the old count. If it stood at 500 and the map's entities used
    // numbers up to 200, the next entity continues from 500, not from 200.
    spawnCount = keptSpawnCount;

    for (int i = 0; i < MAX_CLIENTS; i++) {
        if (entities[i] && entities[i]->IsOfClass(vxPlayer::Type)) {
            vxPlayer* player = static_cast<vxPlayer*>(entities[i]);
            // The program was restarted above, so each kept player needs its script object again
            // before it respawns.
            player->SetUpScriptObject();
            // Back at the map's start, spawned again from its spots.
            player->Restart();
        }
    }
    gameState = GAME_STATE_RUNNING;
}

// Compares the variables with the server info in force. A key that is new there, or a changed
// si_map or si_pure, calls for a new map; any other changed value, such as a limit raised from 10
// to 20, allows a restart in place.
bool vxGameLocal::ServerInfoChangeNeedsNewMap() const {
    const vxDict newInfo = ServerInfoCVars();
    for (int i = 0; i < newInfo.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = newInfo.GetKeyVal(i);
        const vxKeyValue* old = serverInfo.FindKey(kv->GetKey().c_str());
        if (!old) {
            return true;
        }
        const bool mapKey = kv->GetKey() == "si_pure" || kv->GetKey() == "si_map";
        if (mapKey && vxStr::Compare(kv->GetValue().c_str(), old->GetValue().c_str()) != 0) {
            return true;
        }
    }
    return false;
}

void vxGameLocal::RestartMap() {
    if (isClient) {
        RestartCurrentMap();
        return;
    }
    // Asked before rescanSI, which brings serverInfo up to date; afterwards there would be no
    // difference left to find.
    const bool newMap = ServerInfoChangeNeedsNewMap();
    if (cmdSystem) {
        // Executed at once, so the message below carries the new server info.
        cmdSystem->BufferCommandText(EXEC_NOW, "rescanSI");
    }
    if (newMap) {
        if (cmdSystem) {
            // Appended, not run here: the map change happens once this call has returned. Nothing
            // is sent to the clients and no restart takes place.
            cmdSystem->BufferCommandText(EXEC_APPEND, "nextMap\n");
        }
        return;
    }
    byte buffer[8192];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_RESTART);
    msg.WriteBits(1, 1);
    // With no base dictionary to compare against, the whole server info is written, not just
    // changes.
    msg.WriteDeltaDict(serverInfo, nullptr);
    // Queued ahead of the server's own restart, so clients learn of it before anything the new
    // round sends.
    SendReliableMessage(msg);
    RestartCurrentMap();
    mpGame.MapRestart();
}

// Runs the script named by g_mapCycle, which picks the next map by changing server-info variables.
// True means that some value now differs from serverInfo; false also covers a missing script or
// function.
bool vxGameLocal::RunMapCycle() {
    vxStr scriptName = g_mapCycle.GetString();
    if (scriptName.Length() == 0) {
        Print("%s\n", common ? common->GetLanguageDict()->GetString("#str_04294") : "#str_04294");
        return false;
    }
    // Without a buffer ReadFile only reports the length, and a negative one means the file is
    // missing.
    if (!fileSystem || fileSystem->ReadFile(scriptName.c_str(), nullptr, nullptr) < 0) {
        char withExtension[1024];
        vxStr::snPrintf(withExtension, sizeof(withExtension), "%s.scriptcfg", scriptName.c_str());
        if (!fileSystem || fileSystem->ReadFile(withExtension, nullptr, nullptr) < 0) {
            Print("map cycle script '%s': not found\n", scriptName.c_str());
            return false;
        }
        // Stores the name that worked: "cycle" becomes "cycle.scriptcfg", and the next run finds
        // it at the first try.
        g_mapCycle.SetString(withExtension);
        scriptName = withExtension;
    }
    Print("map cycle script: '%s'\n", scriptName.c_str());

    const vxScriptFunction* func = program ? program->FindFunction("mapcycle::cycle") : nullptr;
    // Compiled only while the program lacks the function; later runs use what is already there.
    if (!func && program) {
        program->CompileFile(scriptName.c_str());
        func = program->FindFunction("mapcycle::cycle");
    }
    if (!func) {
        Print("Couldn't find mapcycle::cycle\n");
        return false;
    }
    vxThread* thread = new vxThread(func);
    // The thread is deleted whether or not it finished, so the script has to do its work without
    // waiting.
    thread->Start();
    delete thread;

    const vxDict newInfo = ServerInfoCVars();
    for (int i = 0; i < newInfo.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = newInfo.GetKeyVal(i);
        const vxKeyValue* old = serverInfo.FindKey(kv->GetKey().c_str());
        // Any new key or changed value counts here, unlike in ServerInfoChangeNeedsNewMap, which
        // looks at the values of two keys.
        if (!old || vxStr::Compare(kv->GetValue().c_str(), old->GetValue().c_str()) != 0) {
            return true;
        }
    }
    return false;
}

// Returns the source with its primitives, parsing it again if OpenMapFile dropped them. The game
// keeps ownership, and a new parse deletes the old source, so pointers into it must not be held
// across this call.
vxMapFile* vxGameLocal::MapFile() {
    if (mapFile && mapFile->HasPrimitiveData()) {
        return mapFile;
    }
    if (mapFileName.Length() == 0) {
        return nullptr;
    }
    delete mapFile;
    std::unique_ptr<vxMapFile> parsed(new vxMapFile);
    // Nulled before the parse: if that fails, the result is null and no deleted source stays
    // behind.
    mapFile = nullptr;
    vxStr fileName = mapFileName;
    fileName += ".map";
    if (!parsed->Parse(fileName.c_str())) {
        return nullptr;
    }
    mapFile = parsed.release();
    return mapFile;
}
