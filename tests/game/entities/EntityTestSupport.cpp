/*
 * Builds a running game for the entity tests. The constructor's scoped globals put the doubles in
 * place of the engine's services, and its body sets a state in which entities can spawn at once.
 * SpawnTest and AddModel then fill that game. The destructor removes the entities first, since
 * they may still point at the models it deletes after them.
 */
#include "tests/game/entities/EntityTestSupport.h"

#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"

vxDict Keys(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    vxDict dict;
    for (const auto& kv : pairs) {
        dict.Set(kv.first, kv.second);
    }
    return dict;
}

EntityTest::EntityTest()
    : installedWorld(gameRenderWorld, &renderWorld),
      installedModels(renderModelManager, &models),
      installedDecls(declManager, &decls),
      noCollisionModels(collisionModelManager, nullptr) {
    game.spawnCount = 1;
    game.firstFreeEntityIndex = MAX_CLIENTS;
    game.numEntities = MAX_CLIENTS;
    game.gameState = GAME_STATE_RUNNING;
    game.isNewFrame = true;
    game.time = 1000;
    // The current frame is 16 ms long, from 984 to 1000.
    game.previousTime = 984;
    game.defs["test_ent"] = Keys({{"spawnclass", "vxSpawnTestEntity"}});
}

EntityTest::~EntityTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    // The map holds raw pointers, so a test that deletes a model itself must erase its entry too.
    for (auto& kv : models.models) {
        delete kv.second;
    }
    models.models.clear();
    // Clip models from spawn keys leave their shapes in the process-wide cache.
    vxClipModel::ClearTraceModelCache();
}

vxSpawnTestEntity* EntityTest::SpawnTest(const vxDict& keys) {
    vxDict args = keys;
    if (!args.FindKey("classname")) {
        args.Set("classname", "test_ent");
    }
    vxEntity* ent = nullptr;
    game.vxGameLocal::SpawnEntityFromDict(args, &ent, true);
    return static_cast<vxSpawnTestEntity*>(ent);
}

vxBoxModel* EntityTest::AddModel(const char* name, const vxVec3& mins, const vxVec3& maxs) {
    vxBoxModel* model = new vxBoxModel;
    model->name = name;
    model->box = vxBounds(mins, maxs);
    models.models[name] = model;
    return model;
}
