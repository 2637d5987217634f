// The game-local services the game's subsystems read: the clock and frame, whether the game
// runs as a network client, its state, the entity table with its spawn counts, and the game's
// printing, warning and error paths. The game object fills the fields; tests install a
// recording one.
#ifndef VX_GAME_GAMESERVICES_H
#define VX_GAME_GAMESERVICES_H

#include "core/lib/Dict.h"
#include "core/lib/Lib.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "game/physics/Clip.h"
#include "renderer/RenderWorld.h"

class vxAngles;
class vxEntity;
class vxMat3;
class vxMaterial;
class vxScriptProgram;
struct vxTraceResult;

const int GENTITYNUM_BITS = 12;
const int MAX_GENTITIES = 1 << GENTITYNUM_BITS;
const int ENTITYNUM_NONE = MAX_GENTITIES - 1;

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
    vxEntity* entities[MAX_GENTITIES];  // null for a free slot
    int spawnIds[MAX_GENTITIES];        // spawn count of each slot; 1 and up with each map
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
// The current map's render world; null without a map.
extern vxRenderWorld* gameRenderWorld;

#endif
