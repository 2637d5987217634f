// The game-local services the game's subsystems read: the clock and frame, whether the game
// runs as a network client, its state, the entity table with its spawn counts, and the game's
// printing, warning and error paths. The game object fills the fields; tests install a
// recording one.
#ifndef VX_GAME_GAMESERVICES_H
#define VX_GAME_GAMESERVICES_H

#include "core/lib/Lib.h"

class vxEntity;
class vxMaterial;
class vxScriptProgram;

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

    // The material of a name, a default one when none has it (a stored trace's contact).
    virtual const vxMaterial* FindMaterial(const char* name);
    // The name a material is found by again; "" until materials carry their names.
    virtual const char* MaterialName(const vxMaterial* material);

private:
    vxGameLocal(const vxGameLocal&) = delete;
    vxGameLocal& operator=(const vxGameLocal&) = delete;
};

extern vxGameLocal* gameLocal;

#endif
