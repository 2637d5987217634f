// The game-local services the game's subsystems read: the clock and frame, whether the game
// runs as a network client, its state, the entity table with its spawn counts, and the game's
// printing, warning and error paths. The game object fills the fields; tests install a
// recording one.
#ifndef VX_GAME_GAMESERVICES_H
#define VX_GAME_GAMESERVICES_H

#include "core/lib/Dict.h"
#include "core/lib/HashIndex.h"
#include "core/lib/Lib.h"
#include "core/lib/LinkList.h"
#include "core/lib/List.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "game/physics/Clip.h"
#include "renderer/RenderWorld.h"

class vxAngles;
class vxClassRecord;
class vxCmdArgs;
class vxEntity;
class vxMat3;
class vxMaterial;
class vxScriptProgram;
struct vxTraceResult;

const int GENTITYNUM_BITS = 12;
const int MAX_GENTITIES = 1 << GENTITYNUM_BITS;
const int ENTITYNUM_NONE = MAX_GENTITIES - 1;
const int ENTITYNUM_MAX_NORMAL = MAX_GENTITIES - 2;
const int MAX_CLIENTS = 32;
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

enum gameState_t {
    GAMESTATE_UNINITIALIZED = 0,
    GAMESTATE_NOMAP = 1,
    GAMESTATE_STARTUP = 2,  // a map is being started or restarted, or a save game loaded
    GAMESTATE_ACTIVE = 3,
    GAMESTATE_SHUTDOWN = 4
};

class vxGameLocal {
public:
    vxGameLocal();
    virtual ~vxGameLocal() {}

    int time;  // game time in milliseconds, 16 more each game frame
    int framenum;
    bool isClient;  // running as a network client
    gameState_t gameState;
    vxEntity* entities[MAX_GENTITIES];     // null for a free slot
    int spawnIds[MAX_GENTITIES];           // spawn identifier of each slot, -1 for a free one
    int spawnCount;                        // the next spawn identifier; 1 after a map load
    int firstFreeEntityIndex;              // where the search for a free normal slot starts
    int numEntities;                       // extent of the table that loops over numbers see
    int mapSpawnCount;                     // spawn identifiers below it belong to the map file
    vxLinkList<vxEntity> spawnedEntities;  // every registered entity in registration order
    vxHashIndex entityNameHash;            // entity numbers by name, letter case ignored
    vxDict spawnArgs;                      // the arguments of the entity being spawned
    // The one compiled script program; the game object owns it, tests install their own.
    vxScriptProgram* program;
    int realClientTime;  // the game time, advanced further by a client's prediction frames
    bool isMultiplayer;
    vxDict persistentLevelInfo;  // kept across map changes
    float globalShaderParms[MAX_GLOBAL_SHADER_PARMS];
    vxRandomGenerator random;
    vxClip clip;  // the map's clip world

    gameState_t GameState() const { return gameState; }
    // Entity number in the low 12 bits, the slot's spawn count above; 0 for no entity.
    int EntityHandle(const vxEntity* ent) const;
    // The entity a handle names while it is registered; null once it is gone.
    vxEntity* EntityFromHandle(int handle) const;

    // Gives a new entity its slot and spawn identifier and moves spawnArgs into it.
    void RegisterEntity(vxEntity* ent);
    void UnregisterEntity(vxEntity* ent);
    // Enters a name; an exact duplicate is a game error.
    void AddEntityToHash(const char* name, vxEntity* ent);
    // Whether the entity was entered under the name.
    bool RemoveEntityFromHash(const char* name, vxEntity* ent);
    // Handles of the entities named by the keys starting with prefix, in the dictionary's order.
    int GetTargets(const vxDict& args, vxList<vxEntityPtr<vxEntity>>& list, const char* prefix) const;
    // The next spawned entity after from (from the start when null) of the definition.
    vxEntity* FindEntityByDefName(vxEntity* from, const char* defName) const;
    // The nearest entity of the class whose bounds, widened by 16, the segment enters.
    vxEntity* FindEntityAlongRay(const vxVec3& start, const vxVec3& end, const vxClassRecord& type,
                                 const vxEntity* skip) const;
    // Entities whose bounds touch the box of origin +- radius, at most maxCount of them.
    int EntitiesInRadius(const vxVec3& origin, float radius, vxEntity** entityList, int maxCount) const;
    // The entity a trace touched, or its bind master.
    vxEntity* GetTraceEntity(const vxTraceResult& trace) const;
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

    // Offers "<command> <name>" for every entity in the table.
    static void ArgCompletion_EntityName(const vxCmdArgs& args, void (*callback)(const char* s));

    // Formats into 1024 bytes and prints through the engine's printer.
    virtual void Print(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    virtual void PrintWarning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    // Prints only while the console variable "developer" is set.
    void DeveloperPrint(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    // Ends the running game operation through the engine's error. Never returns.
    [[noreturn]] virtual void RaiseError(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    virtual vxEntity* FindEntityByName(const char* name) const;
    // Sets ent to null, then spawns from the dictionary's "classname"; false when that fails.
    virtual bool SpawnEntityFromDict(const vxDict& args, vxEntity** ent = nullptr, bool setDefaults = true);
    virtual vxEntity* LocalPlayer() const;
    virtual void SetCamera(vxEntity* cam);
    virtual void ApplyRadiusDamage(const vxVec3& origin, vxEntity* inflictor, vxEntity* attacker,
                                   vxEntity* ignoreDamage, vxEntity* ignorePush, const char* damageDefName,
                                   float dmgPower = 1.0f);
    virtual void StopMusic();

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
    // The name a material is found by again; "" until materials carry their names.
    virtual const char* MaterialName(const vxMaterial* material);

private:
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
// The current map's render world; null without a map.
extern vxRenderWorld* gameRenderWorld;

#endif
