// The game object's construction, reset, printing and error paths, and the services that
// the script library asks of the game's worlds.
#include "game/GameServices.h"

#include "core/lib/LibServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "game/EditSelection.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// Sets up and resets the game object's state, packs entity references into handles, and routes
// messages, warnings and errors. The constructor relies on Clear for most fields, and Clear only
// forgets pointers, so whatever they name must be freed by its owner first. Warnings and errors
// raised while a script runs take a detour through the current thread, which adds the script
// position and calls back in; a file-wide flag sends that second pass to the engine. The remaining
// methods are thin services for scripts, several of which tolerate a subsystem that is not up yet.
vxGameLocal::vxGameLocal() : entityNameHash(1024, MAX_GENTITIES), program(nullptr), ownProgram(nullptr) {
    for (int c = 0; c < MAX_CLIENTS; c++) {
        for (int t = 0; t < MAX_REMAP_DECL_TYPES; t++) {
            // Done here once because Clear does not touch the remap lists.
            clientDeclRemap[c][t].SetGranularity(16);
        }
    }
    Clear();
}

vxGameLocal::~vxGameLocal() {
    // Members leave the lists before their owners go; the rest frees itself.
    spawnedEntities.Clear();
    activeEntities.Clear();
    snapshotEntities.Clear();
    eventQueue.ReleaseBlocks();
    savedEventQueue.ReleaseBlocks();
    delete editSelection;
    // Only the program InitGame made is owned; program may point to one installed from outside and
    // is left alone.
    delete ownProgram;
}

// Drops pointers without deleting what they name, so calling it while those objects are still
// owned here would leak them. The script program pointers and the declaration remap lists keep
// their values.
void vxGameLocal::Clear() {
    serverInfo.Clear();
    numClients = 0;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        clientUserInfo[i].Clear();
        clientPersistentInfo[i].Clear();
    }
    memset(clientUserCmds, 0, sizeof(clientUserCmds));
    memset(entities, 0, sizeof(entities));
    // Filling every byte with 0xFF makes each int -1. EntityFromHandle shifts handles as unsigned,
    // so the identifier it extracts is never negative and cannot match a free slot.
    memset(spawnIds, -1, sizeof(spawnIds));
    firstFreeEntityIndex = 0;
    numEntities = 0;
    spawnedEntities.Clear();
    entityIndex.Clear();
    activeEntities.Clear();
    numEntitiesToDeactivate = 0;
    sortPushers = false;
    sortTeamMasters = false;
    persistentLevelInfo.Clear();
    memset(globalShaderParms, 0, sizeof(globalShaderParms));
    random.SetSeed(0);
    world = nullptr;
    frameCommandThread = nullptr;
    restoringSave = nullptr;
    testModel = nullptr;
    testFx = nullptr;
    // The constructor comes through here too, so both Shutdown calls must cope with worlds that
    // were never set up.
    clip.Shutdown();
    pvs.Shutdown();
    sessionCommand.Clear();
    // Not freed here: InitGame made them and ShutdownGame deletes them.
    smokeParticles = nullptr;
    editSelection = nullptr;
    trailManager = nullptr;
    entityNameHash.ClearFree(1024, MAX_GENTITIES);
    inCinematic = false;
    cinematicSkipTime = 0;
    cinematicStopTime = 0;
    cinematicMaxSkipTime = 0;
    frameNum = 0;
    previousTime = 0;
    time = 0;
    vacuumAreaNum = 0;
    mapFileName.Clear();
    mapFile = nullptr;
    // Starting at 1 keeps handle 0 free to mean "no entity": slot 0 with identifier 1 gives 4096,
    // while identifier 0 would give 0.
    spawnCount = 1;
    mapSpawnCount = 0;
    locationEntities = nullptr;
    camera = nullptr;
    cameraEntity = nullptr;
    globalMaterial = nullptr;
    // The AAS objects are not deleted here: ShutdownGame does that.
    aasList.Clear();
    aasNames.Clear();
    // The handle is written directly because assigning an entity pointer goes through gameLocal,
    // which need not be this object, least of all during construction.
    lastAlertEntity.SetSpawnId(0);
    lastAlertTime = 0;
    spawnArgs.Clear();
    playerPVS.i = -1;
    playerPVS.h = static_cast<unsigned int>(-1);
    playerConnectedAreas.i = -1;
    playerConnectedAreas.h = static_cast<unsigned int>(-1);
    gravity.Set(0.0f, 0.0f, -1.0f);
    gameState = GAME_STATE_UNINITIALIZED;
    skipCinematic = false;
    mapCycleLoaded = false;
    gameType = 0;
    isMultiplayer = false;
    isServer = false;
    isClient = false;
    localClientNum = 0;
    snapshotEntities.Clear();
    realClientTime = 0;
    isNewFrame = true;
    clientSmoothing = 0.1f;
    entityDefBits = 0;
    nextGibTime = 0;
    seeDistance = 0.0f;
    lastGuiEntity.SetSpawnId(0);
    lastGuiIndex = 0;
    portalSkyEntity.SetSpawnId(0);
    portalSkyActive = false;
    numSecrets = 0;
    numSecretsFound = 0;
    numMonsters = 0;
    numMonstersKilled = 0;
    influenceActive = false;
    // Only the pointers go; the states and snapshots themselves belong to the block allocators,
    // which are not touched here.
    memset(clientEntityStates, 0, sizeof(clientEntityStates));
    memset(clientPVS, 0, sizeof(clientPVS));
    memset(clientSnapshots, 0, sizeof(clientSnapshots));
    eventQueue.Reset();
    savedEventQueue.Reset();
    spawnSpots.Clear();
    initialSpots.Clear();
    currentInitialSpot = 0;
    newInfo.Clear();
    shakeSounds.Clear();
    memset(lagometer, 0, sizeof(lagometer));
    musicEntity.SetSpawnId(0);
}

// Slot 5 with spawn identifier 3 gives 3 * 4096 + 5 = 12293. EntityFromHandle splits that back
// into 5 and 3 and compares the 3 with the slot's present identifier, so a reused slot no longer
// matches.
int vxGameLocal::EntityHandle(const vxEntity* ent) const {
    if (!ent) {
        return 0;
    }
    // The mask keeps the index inside spawnIds whatever number the entity carries.
    int number = ent->entityNumber & (MAX_GENTITIES - 1);
    // A free slot's -1 gives a handle that resolves to nothing, without a signed shift.
    return static_cast<int>(static_cast<unsigned int>(spawnIds[number]) << GENTITYNUM_BITS) | number;
}

void vxGameLocal::Print(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a format
    // again.
    vxLib::Printf("%s", text);
}

// The game's "developer" setting; none before the variables are up.
static bool DeveloperOn() { return vxLib::cvarSystem && vxLib::cvarSystem->GetCVarBool("developer"); }

void vxGameLocal::DeveloperPrint(const char* fmt, ...) {
    // Tested before formatting, so a silent call costs only the variable lookup.
    if (!DeveloperOn()) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Print("%s", text);
}

namespace {

// Set while a script thread formats a report: the report comes back through the game's own
// paths and must then go to the engine.
bool threadReporting = false;

// Being a scope guard, it also clears the flag when an exception leaves the report; a flag left
// set would send later script warnings past their thread. It clears rather than restores, which
// suffices because ReportingThread yields no thread while the flag is set, so guards do not nest.
struct vxThreadReport {
    vxThreadReport() { threadReporting = true; }
    ~vxThreadReport() { threadReporting = false; }
};

// Null means the message goes straight to the engine: no script is running, or a report is already
// under way.
vxThread* ReportingThread() {
    return threadReporting || vxInterpreter::ReportingNow() ? nullptr : vxThread::CurrentThread();
}

}  // namespace

void vxGameLocal::PrintWarning(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Inside a script the thread adds the script's file and line, then comes back here.
    if (vxThread* thread = ReportingThread()) {
        // Must stand before the call to the thread. Without it the returning warning would find
        // the same thread again and recurse without end.
        vxThreadReport report;
        thread->Warning("%s", text);
        return;
    }
    vxLib::Warning("%s", text);
}

void vxGameLocal::PrintDeveloperMessage(const char* fmt, ...) {
    if (!DeveloperOn()) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Going through PrintWarning gives developer messages the script's file and line as well.
    PrintWarning("%s", text);
}

void vxGameLocal::RaiseError(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (vxThread* thread = ReportingThread()) {
        vxThreadReport report;
        thread->Error("%s", text);
    }
    // Reached outside scripts and on the second pass, when the thread's own report comes back with
    // the flag set.
    vxLib::Error("%s", text);
}

void GameError(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // Needs gameLocal to be set. The virtual call lets an installed game object raise the error in
    // its own way.
    gameLocal->RaiseError("%s", text);
    // RaiseError never returns, but the compiler cannot see through the virtual call.
    abort();
}

const vxMaterial* vxGameLocal::FindMaterial(const char* name) {
    return declManager ? declManager->FindMaterial(name, true) : nullptr;
}

const char* vxGameLocal::MaterialName(const vxMaterial* material) { return MaterialDeclName(material); }

void vxGameLocal::ClipTranslation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis,
                                  int contentMask, const vxEntity* passEntity) {
    clip.Translation(results, start, end, nullptr, axis, contentMask, passEntity);
}

void vxGameLocal::ClipTraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxVec3& mins,
                                  const vxVec3& maxs, int contentMask, const vxEntity* passEntity) {
    clip.TraceBounds(results, start, end, vxBounds(mins, maxs), contentMask, passEntity);
}

void vxGameLocal::PlayLocalShader(const char*, int) {}
void vxGameLocal::CacheSoundShader(const char*) {}
int vxGameLocal::PlayerInfluenceLevel() const { return 0; }
// False also means the angles were not written, so a caller may read them only after true.
bool vxGameLocal::PlayerViewAngles(vxAngles&) const { return false; }
void vxGameLocal::PlayerFade(const vxVec4&, int) {}
void vxGameLocal::DebugLine(const vxVec4&, const vxVec3&, const vxVec3&, int, bool) {}
void vxGameLocal::DebugArrow(const vxVec4&, const vxVec3&, const vxVec3&, int, int) {}
void vxGameLocal::DebugCircle(const vxVec4&, const vxVec3&, const vxVec3&, float, int, int, bool) {}
void vxGameLocal::DebugBounds(const vxVec4&, const vxVec3&, const vxVec3&, const vxVec3&, int) {}
void vxGameLocal::DrawText(const char*, const vxVec3&, float, const vxVec4&, const vxMat3&, int, int, bool) {}

void vxGameLocal::ExecuteCommandText(const char* text) {
    if (cmdSystem) {
        // EXEC_NOW runs the text before this returns, so game state may have changed by then.
        cmdSystem->BufferCommandText(EXEC_NOW, text);
    }
}

void vxGameLocal::SetCVarString(const char* name, const char* value) {
    if (cvarSystem) {
        cvarSystem->SetCVarString(name, value, 0);
    }
}

const char* vxGameLocal::GetCVarString(const char* name) const {
    // Without a variable system the answer is an empty string, not null, so callers can use it as
    // text.
    return cvarSystem ? cvarSystem->GetCVarString(name) : "";
}

// These are globals outside the game object, so Clear does not reset them.
vxRenderWorld* gameRenderWorld = nullptr;
vxSoundWorld* gameSoundWorld = nullptr;
