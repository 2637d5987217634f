// The game's part of a save game: the header, the object table, the script program, the
// game-local fields, the event queue and every object's state; and the load that rebuilds a
// running map from it.
#include <cstring>

#include "core/geometry/MapFile.h"
#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/anim/AnimCache.h"
#include "game/entities/Camera.h"
#include "game/entities/Entity.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

namespace {

const int SAVEGAME_VERSION = 1;
const char SAVEGAME_OS[] = "amigaos4";
const char SAVEGAME_CPU[] = "ppc";
const char SAVEGAME_ENGINE_VERSION[] = "Vorn3 1.5.6";
const short SAVEGAME_POINTER_SIZE = 4;
const short SAVEGAME_BYTE_ORDER_TAG = 1234;

// An object reference that must be of the class (or derived) or none.
vxClass* ReadTypedObject(vxRestoreGame* savefile, const vxClassRecord& type, const char* what) {
    vxClass* obj;
    savefile->ReadObject(obj);
    if (obj && !obj->IsOfClass(type)) {
        savefile->Error("vxGameLocal::InitFromSaveGame: a %s stands where the %s belongs", obj->ClassName(), what);
    }
    return obj;
}

// Writes an entity list's count, then its entities in list order.
void WriteEntityList(vxSaveGame* savefile, const vxLinkList<vxEntity>& list, vxLinkList<vxEntity> vxEntity::*node) {
    int num = 0;
    for (vxEntity* ent = list.Next(); ent; ent = (ent->*node).Next()) {
        num++;
    }
    savefile->WriteInt(num);
    for (vxEntity* ent = list.Next(); ent; ent = (ent->*node).Next()) {
        savefile->WriteObject(ent);
    }
}

void ReadEntityList(vxRestoreGame* savefile, vxLinkList<vxEntity>& list, vxLinkList<vxEntity> vxEntity::*node) {
    int num;
    savefile->ReadInt(num);
    if (num < 0 || num > MAX_GENTITIES) {
        savefile->Error("vxGameLocal::InitFromSaveGame: invalid entity list length %d", num);
    }
    for (int i = 0; i < num; i++) {
        vxEntity* ent;
        ReadEntityObject(savefile, ent);
        if (ent) {
            (ent->*node).AddToEnd(list);
        }
    }
}

// The sets a saved handle named are not in the file: the map's load built the game PVS afresh,
// where no set is current, so the handle read is none now (freeing it would be an error). Its
// hash, which nothing reads without a set, stays as saved.
void ReadPVSHandle(vxRestoreGame* savefile, vxPVSHandle& handle) {
    int stored;
    savefile->ReadInt(stored);
    int hash;
    savefile->ReadInt(hash);
    handle.i = -1;
    handle.h = static_cast<unsigned int>(hash);
}

}  // namespace

// A line of the console's "script" compiles into the program, and a load, which compiles only the
// map's files, could never match it: such a save is refused before anything is written.
bool vxGameLocal::CanSaveGame() {
    if (program && program->HoldsConsoleCode()) {
        Print(
            "Can't save after a console \"script\" command: the save could not be loaded. Restart the map to "
            "save again.\n");
        return false;
    }
    // A state its load refuses is never written: the save is refused with what the load would say.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        const vxPhysics* physics = entities[i] ? entities[i]->PhysicsObject() : nullptr;
        const vxStr refusal = physics ? physics->RestoreRefusal() : vxStr();
        if (refusal.Length()) {
            Print("Can't save: the save could not be loaded: %s\n", refusal.c_str());
            return false;
        }
    }
    return true;
}

void vxGameLocal::WriteSaveGame(vxFile* f) {
    vxSaveGame savegame(f);
    if (g_flushSave.GetBool()) {
        f->ForceFlush();
    }

    savegame.WriteBuildNumber();
    savegame.WriteInt(SAVEGAME_VERSION);
    savegame.WriteString(SAVEGAME_OS);
    savegame.WriteString(SAVEGAME_CPU);
    savegame.WriteString(SAVEGAME_ENGINE_VERSION);
    savegame.WriteShort(SAVEGAME_POINTER_SIZE);
    savegame.WriteShort(SAVEGAME_BYTE_ORDER_TAG);

    // Bind teams enter the table master first, then the members in chain order.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = entities[i];
        if (!ent || (ent->GetTeamMaster() && ent->GetTeamMaster() != ent)) {
            continue;
        }
        for (vxEntity* link = ent; link; link = link->GetNextTeamEntity()) {
            savegame.AddObject(link);
        }
    }
    // A thread may end while others are added: walk a copy of the list.
    vxList<vxThread*> threads;
    for (int i = 0; i < vxThread::NumThreads(); i++) {
        threads.Append(vxThread::ThreadByIndex(i));
    }
    for (int i = 0; i < threads.Num(); i++) {
        savegame.AddObject(threads[i]);
    }

    savegame.WriteObjectTable();
    if (program) {
        program->Save(&savegame);
    }
    WriteGameLocalFields(savegame);
    vxEvent::Save(&savegame);
    savegame.Finish();
}

void vxGameLocal::WriteGameLocalFields(vxSaveGame& savegame) {
    savegame.WriteInt(g_skill.GetInteger());
    savegame.WriteDict(&serverInfo);

    savegame.WriteInt(numClients);
    for (int i = 0; i < numClients; i++) {
        savegame.WriteDict(&clientUserInfo[i]);
        savegame.WriteUserCmd(clientUserCmds[i]);
        savegame.WriteDict(&clientPersistentInfo[i]);
    }
    if (trailManager) {
        trailManager->Save(&savegame);
    }

    for (int i = 0; i < MAX_GENTITIES; i++) {
        savegame.WriteObject(entities[i]);
        savegame.WriteInt(spawnIds[i]);
    }
    savegame.WriteInt(firstFreeEntityIndex);
    savegame.WriteInt(numEntities);
    savegame.WriteObject(world);

    WriteEntityList(&savegame, spawnedEntities, &vxEntity::spawnNode);
    WriteEntityList(&savegame, activeEntities, &vxEntity::activeNode);

    savegame.WriteInt(numEntitiesToDeactivate);
    savegame.WriteBool(sortPushers);
    savegame.WriteBool(sortTeamMasters);
    savegame.WriteDict(&persistentLevelInfo);
    for (float parm : globalShaderParms) {
        savegame.WriteFloat(parm);
    }
    savegame.WriteInt(random.GetSeed());
    savegame.WriteObject(frameCommandThread);

    // The test model and effect are developer tools: never saved.
    testModel = nullptr;
    testFx = nullptr;
    savegame.WriteString(sessionCommand.c_str());

    savegame.WriteInt(cinematicSkipTime);
    savegame.WriteInt(cinematicStopTime);
    savegame.WriteInt(cinematicMaxSkipTime);
    savegame.WriteBool(inCinematic);
    savegame.WriteBool(skipCinematic);
    savegame.WriteBool(isMultiplayer);
    savegame.WriteInt(gameType);
    savegame.WriteInt(frameNum);
    savegame.WriteInt(previousTime);
    savegame.WriteInt(time);
    savegame.WriteInt(vacuumAreaNum);
    savegame.WriteInt(entityDefBits);
    savegame.WriteBool(isServer);
    savegame.WriteBool(isClient);
    savegame.WriteInt(localClientNum);
    savegame.WriteInt(realClientTime);
    savegame.WriteBool(isNewFrame);
    savegame.WriteFloat(clientSmoothing);
    savegame.WriteInt(portalSkyEntity.GetSpawnId());
    savegame.WriteBool(portalSkyActive);
    savegame.WriteBool(mapCycleLoaded);
    savegame.WriteInt(spawnCount);

    const int numAreas = locationEntities && gameRenderWorld ? gameRenderWorld->NumAreas() : 0;
    savegame.WriteInt(numAreas);
    for (int i = 0; i < numAreas; i++) {
        savegame.WriteObject(reinterpret_cast<vxEntity*>(locationEntities[i]));
    }
    savegame.WriteObject(camera);
    savegame.WriteMaterial(globalMaterial);
    savegame.WriteInt(lastAlertEntity.GetSpawnId());
    savegame.WriteInt(lastAlertTime);
    savegame.WriteDict(&spawnArgs);
    savegame.WriteInt(playerPVS.i);
    savegame.WriteInt(static_cast<int>(playerPVS.h));
    savegame.WriteInt(playerConnectedAreas.i);
    savegame.WriteInt(static_cast<int>(playerConnectedAreas.h));
    savegame.WriteVec3(gravity);
    savegame.WriteBool(influenceActive);
    savegame.WriteInt(nextGibTime);
    savegame.WriteInt(numSecrets);
    savegame.WriteInt(numSecretsFound);
    savegame.WriteInt(numMonsters);
    savegame.WriteInt(numMonstersKilled);
    savegame.WriteFloat(seeDistance);
    savegame.WriteInt(musicEntity.GetSpawnId());
}

bool vxGameLocal::InitFromSaveGame(const char* mapName, vxRenderWorld* renderWorld, vxSoundWorld* soundWorld,
                                   vxFile* saveGameFile) {
    if (mapFileName.Length()) {
        EndMap();
    }
    Print("----- Game Map Init SaveGame -----\n");
    gameState = GAME_STATE_MAP_LOADING;
    gameRenderWorld = renderWorld;
    gameSoundWorld = soundWorld;

    vxRestoreGame savegame(saveGameFile);
    savegame.ReadBuildNumber();
    if (savegame.GetBuildNumber() > BUILD_NUMBER_WITHOUT_HEADER) {
        int version;
        savegame.ReadInt(version);
        if (version > SAVEGAME_VERSION) {
            PrintWarning(
                "Savegame from newer quolm3 version, don't know how to load! (its version is %d, only up to %d "
                "supported)",
                version, SAVEGAME_VERSION);
            return false;
        }
        vxStr os;
        vxStr cpu;
        vxStr engineVersion;
        short pointerSize;
        short byteOrderTag;
        savegame.ReadString(os);
        savegame.ReadString(cpu);
        savegame.ReadString(engineVersion);
        savegame.ReadShort(pointerSize);
        savegame.ReadShort(byteOrderTag);
        Print("Savegame was created by %s on %s %s. BuildNumber was %d, savegameversion %d\n", engineVersion.c_str(),
              os.c_str(), cpu.c_str(), savegame.GetBuildNumber(), version);
    }

    // The restores fill the table and the spawn list behind the index's back.
    entityIndex.Invalidate();
    restoringSave = &savegame;
    try {
        // An abstract class named in the table is the class system's error, not the stream's:
        // what was made before it is cleaned below.
        savegame.CreateObjects();
        if (program && !program->Restore(&savegame)) {
            ForgetRestore(&savegame);
            savegame.DeleteObjects();
            program->Restart();
            return false;
        }
        RestoreSavedMap(savegame, mapName);
    } catch (...) {
        // Nothing may keep pointing at what the load made: the game forgets, the table deletes.
        ForgetRestore(&savegame);
        savegame.DeleteObjects();
        throw;
    }
    restoringSave = nullptr;
    gameState = GAME_STATE_RUNNING;
    return true;
}

void vxGameLocal::RestoreSavedMap(vxRestoreGame& savegame, const char* mapName) {
    OpenMapFile(mapName, 0);

    int skill;
    savegame.ReadInt(skill);
    g_skill.SetInteger(skill);

    PrecacheSavedMap();

    vxDict info;
    savegame.ReadDict(info);
    StoreServerInfo(info);

    ReadGameLocalFields(savegame);
    // The objects' restores may draw from the generator (a figure's anims, leg IK): the saved
    // seed is set again once they are done, so the game goes on from the saved one.
    const int savedSeed = random.GetSeed();
    vxList<vxEntity*> savedActive;
    for (vxEntity* ent = activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
        savedActive.Append(ent);
    }
    const int savedToDeactivate = numEntitiesToDeactivate;
    // Every saved entity stands in the slot the table gave it: one in none would belong to
    // nobody once the load is done.
    for (int i = 1; i < savegame.NumObjects(); i++) {
        const vxClass* obj = savegame.GetObject(i);
        if (obj->IsOfClass(vxEntity::Type) && !OccupiesItsSlot(static_cast<const vxEntity*>(obj))) {
            savegame.Error("vxGameLocal::InitFromSaveGame: saved entity %d (%s) has no slot", i, obj->ClassName());
        }
    }

    vxEvent::Restore(&savegame);
    savegame.RestoreObjects();
    RestoreActiveOrder(savedActive, savedToDeactivate);
    clip.TraceModelsRestored();

    mpGame.Reset();
    mpGame.Precache();
    animCache.FlushUnusedAnims();
    random.SetSeed(savedSeed);
}

void vxGameLocal::RestoreActiveOrder(const vxList<vxEntity*>& saved, int savedToDeactivate) {
    // Restoring and presenting the entities links more of them into the active list. Every
    // entity with think bits was in the saved list, so one that was not thought nothing in the
    // saved game: its bits go back to none, and the list and its pending unlinks to what was
    // saved, so the next frame thinks as the saved one would.
    for (vxEntity* ent = activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
        bool wasSaved = false;
        for (int i = 0; i < saved.Num() && !wasSaved; i++) {
            wasSaved = saved[i] == ent;
        }
        if (!wasSaved) {
            ent->thinkFlags = 0;
        }
    }
    activeEntities.Clear();
    for (int i = 0; i < saved.Num(); i++) {
        saved[i]->activeNode.AddToEnd(activeEntities);
    }
    numEntitiesToDeactivate = savedToDeactivate;
}

void vxGameLocal::ForgetRestore(const vxRestoreGame* save) {
    if (!save || save != restoringSave) {
        return;
    }
    restoringSave = nullptr;
    ForgetRestoredObjects();
}

void vxGameLocal::ForgetRestoredObjects() {
    memset(entities, 0, sizeof(entities));
    memset(spawnIds, -1, sizeof(spawnIds));
    spawnedEntities.Clear();
    entityIndex.Clear();
    activeEntities.Clear();
    world = nullptr;
    frameCommandThread = nullptr;
    camera = nullptr;
    cameraEntity = nullptr;
    delete[] locationEntities;
    locationEntities = nullptr;
    numClients = 0;
}

bool vxGameLocal::OccupiesItsSlot(const vxEntity* ent) const {
    return ent->entityNumber >= 0 && ent->entityNumber < MAX_GENTITIES && entities[ent->entityNumber] == ent;
}

void vxGameLocal::PrecacheSavedMap() {
    LookupEntityDefDict("player_vornmarine", false);
    LookupEntityDefDict("player_kestrel", false);
    vxMapFile* map = MapFile();
    for (int i = 0; map && i < map->GetNumEntities(); i++) {
        const vxDict& args = map->GetEntity(i)->epairs;
        if (SpawnInhibited(args)) {
            continue;
        }
        PrecacheDictMedia(&args);
        const char* classname = args.GetString("classname");
        if (classname[0]) {
            LookupEntityDefDict(classname, false);
        }
    }
}

void vxGameLocal::ReadGameLocalFields(vxRestoreGame& savegame) {
    savegame.ReadInt(numClients);
    // The client arrays hold MAX_CLIENTS entries.
    if (numClients < 0 || numClients > MAX_CLIENTS) {
        const int num = numClients;
        numClients = 0;
        savegame.Error("vxGameLocal::InitFromSaveGame: invalid client count %d", num);
    }
    for (int i = 0; i < numClients; i++) {
        savegame.ReadDict(clientUserInfo[i]);
        savegame.ReadUserCmd(clientUserCmds[i]);
        savegame.ReadDict(clientPersistentInfo[i]);
    }
    if (trailManager) {
        trailManager->Restore(&savegame);
    }

    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent;
        ReadEntityObject(&savegame, ent);
        savegame.ReadInt(spawnIds[i]);
        if (ent && ent->entityNumber != ENTITYNUM_NONE) {
            // A second slot would keep the entity after its destruction emptied the first.
            savegame.Error("vxGameLocal::InitFromSaveGame: entity %s stands in slots %d and %d", ent->ClassName(),
                           ent->entityNumber, i);
        }
        entities[i] = ent;
        if (ent) {
            ent->entityNumber = i;
        }
    }
    savegame.ReadInt(firstFreeEntityIndex);
    savegame.ReadInt(numEntities);
    if (firstFreeEntityIndex < 0 || firstFreeEntityIndex > MAX_GENTITIES || numEntities < 0 ||
        numEntities > MAX_GENTITIES) {
        const int first = firstFreeEntityIndex;
        const int num = numEntities;
        firstFreeEntityIndex = numEntities = 0;
        savegame.Error("vxGameLocal::InitFromSaveGame: invalid entity table extent %d, %d", first, num);
    }
    world = static_cast<vxWorldspawn*>(ReadTypedObject(&savegame, vxWorldspawn::Type, "world"));

    ReadEntityList(&savegame, spawnedEntities, &vxEntity::spawnNode);
    ReadEntityList(&savegame, activeEntities, &vxEntity::activeNode);

    savegame.ReadInt(numEntitiesToDeactivate);
    savegame.ReadBool(sortPushers);
    savegame.ReadBool(sortTeamMasters);
    savegame.ReadDict(persistentLevelInfo);
    for (float& parm : globalShaderParms) {
        savegame.ReadFloat(parm);
    }
    int seed;
    savegame.ReadInt(seed);
    random.SetSeed(seed);
    frameCommandThread = static_cast<vxThread*>(ReadTypedObject(&savegame, vxThread::Type, "frame command thread"));
    savegame.ReadString(sessionCommand);

    savegame.ReadInt(cinematicSkipTime);
    savegame.ReadInt(cinematicStopTime);
    savegame.ReadInt(cinematicMaxSkipTime);
    savegame.ReadBool(inCinematic);
    savegame.ReadBool(skipCinematic);
    savegame.ReadBool(isMultiplayer);
    savegame.ReadInt(gameType);
    savegame.ReadInt(frameNum);
    savegame.ReadInt(previousTime);
    savegame.ReadInt(time);
    savegame.ReadInt(vacuumAreaNum);
    savegame.ReadInt(entityDefBits);
    savegame.ReadBool(isServer);
    savegame.ReadBool(isClient);
    savegame.ReadInt(localClientNum);
    if (localClientNum < 0 || localClientNum >= MAX_CLIENTS) {
        const int num = localClientNum;
        localClientNum = 0;
        savegame.Error("vxGameLocal::InitFromSaveGame: invalid local client %d", num);
    }
    savegame.ReadInt(realClientTime);
    savegame.ReadBool(isNewFrame);
    savegame.ReadFloat(clientSmoothing);
    int handle;
    savegame.ReadInt(handle);
    portalSkyEntity.SetSpawnId(handle);
    savegame.ReadBool(portalSkyActive);
    savegame.ReadBool(mapCycleLoaded);
    savegame.ReadInt(spawnCount);

    int numAreas;
    savegame.ReadInt(numAreas);
    delete[] locationEntities;
    locationEntities = nullptr;
    if (numAreas != 0) {
        if (!gameRenderWorld || numAreas != gameRenderWorld->NumAreas()) {
            savegame.Error("vxGameLocal::InitFromSaveGame: number of areas in map differs from save game.");
        }
        locationEntities = new vxLocationEntity*[numAreas]();
        const vxClassRecord* locationType = vxClassRecord::FindByName("vxLocationEntity");
        for (int i = 0; i < numAreas; i++) {
            vxEntity* ent;
            ReadEntityObject(&savegame, ent);
            if (ent && (!locationType || !ent->IsOfClass(*locationType))) {
                savegame.Error("vxGameLocal::InitFromSaveGame: a %s stands where a location belongs", ent->ClassName());
            }
            locationEntities[i] = reinterpret_cast<vxLocationEntity*>(ent);
        }
    }
    camera = static_cast<vxCamera*>(ReadTypedObject(&savegame, vxCamera::Type, "camera"));
    savegame.ReadMaterial(globalMaterial);
    savegame.ReadInt(handle);
    lastAlertEntity.SetSpawnId(handle);
    savegame.ReadInt(lastAlertTime);
    savegame.ReadDict(spawnArgs);
    ReadPVSHandle(&savegame, playerPVS);
    ReadPVSHandle(&savegame, playerConnectedAreas);
    savegame.ReadVec3(gravity);
    savegame.ReadBool(influenceActive);
    savegame.ReadInt(nextGibTime);
    savegame.ReadInt(numSecrets);
    savegame.ReadInt(numSecretsFound);
    savegame.ReadInt(numMonsters);
    savegame.ReadInt(numMonstersKilled);
    savegame.ReadFloat(seeDistance);
    savegame.ReadInt(handle);
    musicEntity.SetSpawnId(handle);
}
