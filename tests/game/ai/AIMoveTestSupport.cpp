/*
 * Sets up the world of a monster movement test: a running game with gravity, a compiled script
 * object and a collision world that is solid below z 0. The constructor readies threads, script
 * program and clip before any monster can spawn, and the destructor removes the entities while all
 * of these still stand. The floor takes the empty world's answer and overwrites it only where a
 * sweep goes down through z 0. Navigation is added when a test asks for it, from text generated
 * into the memory files.
 */
#include "tests/game/ai/AIMoveTestSupport.h"

#include <fstream>
#include <sstream>

#include "core/geometry/TraceModel.h"
#include "game/script/ScriptThread.h"
#include "tests/support/AASGen.h"
#include "tests/support/MonsterScriptObject.h"

namespace {

std::string MonsterScriptObject() {
    std::string text = "object move_obj {\n";
    text += MonsterScriptVariables();
    return text + "    void init();\n};\nvoid move_obj::init() { }\n";
}

}  // namespace

void vxFloorWorld::Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                               const vxMat3& axis, int mask, vxCollisionModelHandle model, const vxVec3& origin,
                               const vxMat3& modelAxis) {
    vxEmptyCollisionWorld::Translation(results, start, end, trm, axis, mask, model, origin, modelAxis);
    const float bottom = trm ? trm->bounds[0].z : 0.0f;
    const float from = start.z + bottom;
    const float to = end.z + bottom;
    // Both bounds together keep from - to above zero, so the division is sound. A model with its
    // bottom at 10 swept to -30 stops at 10 / 40 = 0.25. A sweep that starts below the floor is
    // not stopped.
    if (model == 0 && (mask & 1) && from >= 0.0f && to < 0.0f) {
        results->fraction = from / (from - to);
        results->endpos = start + (end - start) * results->fraction;
        results->c.normal = vxVec3(0, 0, 1);
        results->c.point = results->endpos;
        results->c.contents = 1;
        results->c.entityNum = ENTITYNUM_WORLD;
    }
}

int vxFloorWorld::Contents(const vxVec3& start, const vxTraceModel* trm, const vxMat3&, int,
                           vxCollisionModelHandle model, const vxVec3&, const vxMat3&) {
    const float bottom = trm ? trm->bounds[0].z : 0.0f;
    // The 0.01 margin keeps a model resting on z 0 out of the solid when rounding puts it slightly
    // lower.
    return model == 0 && start.z + bottom < -0.01f ? 1 : 0;
}

AIMoveTest::AIMoveTest() {
    vxThread::Restart();
    std::ifstream defs(std::string(VX_SOURCE_DIR) + "/base/script/vorn_defs.script");
    std::stringstream defsText;
    defsText << defs.rdbuf();
    files.files["script/vorn_defs.script"] = defsText.str();
    game.program = &program;
    game.gameState = GAME_STATE_RUNNING;
    game.time = 1000;
    game.gravity = vxVec3(0, 0, -1066);
    game.clip.Init();
    program.Startup(nullptr);
    const std::string script = MonsterScriptObject();
    program.CompileText("move.script", script.c_str(), false);
}

AIMoveTest::~AIMoveTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    vxThread::Restart();
    game.program = nullptr;
    // The list holds bare pointers, so it is emptied before the aas member frees the navigation.
    game.aasList.Clear();
    game.aasNames.Clear();
    game.clip.Shutdown();
}

vxAI* AIMoveTest::Monster(vxDict keys) {
    static const char* const DEFAULTS[][2] = {
        {"name", "m"},     {"scriptobject", "move_obj"}, {"health", "50"},     {"isXlocked", "0"},
        {"updXlock", "0"}, {"mins", "-16 -16 0"},        {"maxs", "16 16 72"},
    };
    for (const auto& kv : DEFAULTS) {
        if (!keys.FindKey(kv[0])) {
            keys.Set(kv[0], kv[1]);
        }
    }
    return Spawn<vxAI>(keys);
}

// The caller owns the result and must keep it for as long as the game lists it. Name and
// navigation are appended together to keep the two lists in step.
std::unique_ptr<vxAASLocal> InstallTwoRoomsAAS(vxMemoryFiles& files, vxGameLocal& game) {
    const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenTwoRooms()));
    files.files["maps/test.aas48"] = vxAASGenText(*built, 0);
    std::unique_ptr<vxAASLocal> aas(new vxAASLocal);
    EXPECT_TRUE(aas->Init("maps/test.aas48", 0));
    game.aasList.Append(aas.get());
    game.aasNames.Append("aas48");
    return aas;
}

vxAAS* AIMoveTest::TwoRooms() {
    aas = InstallTwoRoomsAAS(files, game);
    return aas.get();
}
