// What the game network's fuzz targets share: the engine globals they link against, a
// synchronised entity class with two fields, a server and a client game whose errors throw (a
// server's aborts: nothing a client sends may stop it), and their scripted connection.
#ifndef VX_FUZZ_NETFUZZSUPPORT_H
#define VX_FUZZ_NETFUZZSUPPORT_H

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsgDelta.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }

// A synchronised entity with two fields.
class vxFuzzNetEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuzzNetEntity);
    vxFuzzNetEntity() { entityFlags.networkSync = true; }
    void WriteToSnapshot(vxBitMsgDelta& msg) const override {
        msg.WriteBits(a, 16);
        msg.WriteBits(b, 8);
    }
    void ReadFromSnapshot(vxBitMsgDelta& msg) override {
        a = msg.ReadBits(16);
        b = msg.ReadBits(8);
    }
    bool ServerReceiveEvent(int event, int, const vxBitMsg& msg) override {
        if (msg.GetSize() > 0) {
            a = msg.ReadByte();
        }
        return event != 0;
    }
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override {
        return vxEntity::ClientReceiveEvent(event, time, msg) || event > 3;
    }
    int a = 0;
    int b = 0;
};

CLASS_DECLARATION(vxEntity, vxFuzzNetEntity)
END_CLASS

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char*, ...) override {
        if (isServer) {
            abort();  // nothing a client sends may stop the server
        }
        throw vxFuzzError();
    }
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    bool SnapshotEntityInPVS(vxEntity*, vxPVSHandle) override { return true; }
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    void ClientSendReliableMessage(const vxBitMsg&) override {}
    std::map<std::string, vxDict> defs;
};

vxFuzzGame* server;
vxFuzzGame* client;
vxRenderWorldDouble renderWorld;

void AddEntity(vxFuzzGame& game, vxEntity* ent, int number) {
    gameLocal = &game;
    game.spawnArgs.Clear();
    game.spawnArgs.Set("spawn_entnum", std::to_string(number).c_str());
    game.RegisterEntity(ent);
}

// Two players and three entities on each side, with the same spawn identifiers.
void Connect(vxFuzzGame& game, bool isServer) {
    gameLocal = &game;
    game.InitNetworkState();
    game.isMultiplayer = true;
    game.isServer = isServer;
    game.isClient = !isServer;
    game.gameState = GAME_STATE_RUNNING;
    game.spawnCount = 1;
    game.time = 1000;
    for (int n : {0, 1, 40, 41, 42}) {
        AddEntity(game, new vxFuzzNetEntity, n);
    }
    game.ResetClientDeclRemap(0);
}

void Disconnect(vxFuzzGame& game) {
    gameLocal = &game;
    game.gameState = GAME_STATE_MAP_SHUTDOWN;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete game.entities[i];
        game.entities[i] = nullptr;
    }
    game.snapshotEntities.Clear();
    game.FreeNetworkState();
    game.numClients = 0;
}

// The two games, the render world and the class and event systems, made once.
void StartGames() {
    vxLib::common = &testCommon;
    server = new vxFuzzGame;
    client = new vxFuzzGame;
    gameRenderWorld = &renderWorld;
    // A snapshot may spawn any class; the figures' solver vectors clear through the SIMD processor.
    vxSIMD::Init();
    vxEvent::Init();
    vxClass::InitClasses();
}

}  // namespace

#endif
