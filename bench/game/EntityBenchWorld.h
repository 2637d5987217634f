// What the entity benchmarks run against: a game object whose errors abort (a benchmark has no
// one to catch them), with entity definitions from a table and no materials, installed with a
// render world for one benchmark in the state of a running map; the class and event systems
// start once. At the end every entity left is freed and the globals are put back.
#ifndef VX_BENCH_GAME_ENTITYBENCHWORLD_H
#define VX_BENCH_GAME_ENTITYBENCHWORLD_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"

class vxBenchGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    std::map<std::string, vxDict, std::less<>> defs;
};

class vxEntityBenchWorld {
public:
    // world is only kept: a fixture may pass its own member before constructing it.
    explicit vxEntityBenchWorld(vxRenderWorld* world)
        : savedGame(gameLocal),
          savedWorld(gameRenderWorld),
          savedModels(renderModelManager),
          savedCollision(collisionModelManager),
          savedDecls(declManager) {
        gameLocal = &game;
        // Entities look their materials and models up by name: without managers they have none.
        declManager = nullptr;
        gameRenderWorld = world;
        renderModelManager = nullptr;
        collisionModelManager = nullptr;
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        game.spawnCount = 1;
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        game.gameState = GAME_STATE_RUNNING;
        game.isNewFrame = true;
        game.time = 1000;
    }
    ~vxEntityBenchWorld() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
        }
        vxEvent::ClearEventList();
        vxClipModel::ClearTraceModelCache();
        gameLocal = savedGame;
        gameRenderWorld = savedWorld;
        renderModelManager = savedModels;
        collisionModelManager = savedCollision;
        declManager = savedDecls;
    }
    vxEntityBenchWorld(const vxEntityBenchWorld&) = delete;
    vxEntityBenchWorld& operator=(const vxEntityBenchWorld&) = delete;

    vxBenchGame game;

private:
    vxGameLocal* savedGame;
    vxRenderWorld* savedWorld;
    vxRenderModelManager* savedModels;
    vxCollisionModelManager* savedCollision;
    vxDeclManager* savedDecls;
};

#endif
