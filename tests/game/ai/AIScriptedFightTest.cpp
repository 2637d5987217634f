// The demo monster's shipped script and definition in a fight on the two rooms' navigation: the
// player walks from the west room through the doorway; the monster, waiting in the east room,
// finds it, turns to it and fires its bolt; two shots hurt it, then kill it. Every tic's state is
// written down and held against a golden file, with the game's random generator seeded.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/geometry/TraceModel.h"
#include "game/ai/AASLocal.h"
#include "renderer/RenderWorld.h"
#include "tests/game/ai/AIFightTestSupport.h"
#include "tests/game/ai/AIMoveTestSupport.h"
#include "tests/game/anim/FigureTestSupport.h"
#include "tests/game/player/WeaponTestSupport.h"
#include "tests/support/AASGen.h"

namespace {

const int PLAYER_WALK_TICS = 60;
const int FIRST_SHOT_TIC = 90;
const int SECOND_SHOT_TIC = 130;
const int FIGHT_TICS = 150;

class AIScriptedFightTest : public AIFightTest {
protected:
    AIScriptedFightTest() {
        game.clip.Init();
        game.gravity = vxVec3(0, 0, -1066);
        const std::string script = weapontest::SourceText("base/script/monster_demo.script");
        EXPECT_TRUE(program.CompileText("script/monster_demo.script", script.c_str(), false));
        for (auto& def : weapontest::DefsOfText(weapontest::SourceText("base/def/monster_demo.def"), "monster_demo")) {
            game.defs[def.first] = def.second;
        }
        // The walker's figure as the fixtures' figure, with its head joint for the bolts.
        walkerFigure.reset(MakeFigure("models/md5/walker/walker.md5mesh"));
        models.models["models/md5/walker/walker.md5mesh"] = walkerFigure.get();
        fightDecls.Define("walker", "{\n    mesh models/md5/walker/walker.md5mesh\n}\n");
        fightDecls.Define("monster_demo", "{\n    mesh models/md5/walker/walker.md5mesh\n}\n");
        // The bolt as a recording projectile; the player's shot as a plain damage.
        DefineProjectile("projectile_monster_demo_bolt");
        game.defs["damage_test_shot"] = Keys({{"damage", "6"}});

        const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenTwoRooms()));
        files.files["maps/test.aas48"] = vxAASGenText(*built, 0);
        aas.reset(new vxAASLocal);
        EXPECT_TRUE(aas->Init("maps/test.aas48", 0));
        game.aasList.Append(aas.get());
        game.aasNames.Append("aas48");
        game.fakeVisibility = true;
        game.entitiesInPVS = true;
        game.entitiesInAreas = true;
    }
    ~AIScriptedFightTest() override {
        game.localPlayer = nullptr;
        if (walker) {
            walker->ReplacePhysicsObject(nullptr);
        }
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.aasList.Clear();
        game.aasNames.Clear();
        game.clip.Shutdown();
        models.models.erase("models/md5/walker/walker.md5mesh");
    }

    // The shipped monster with the shipped keys, in the east room facing its east wall.
    vxAI* DemoMonster() {
        vxDict keys = game.defs["monster_demo"];
        keys.Set("classname", "monster_demo");
        keys.Set("name", "monster_1");
        keys.Set("origin", "0 -120 0");
        keys.Set("angle", "0");
        // The fixture has no articulated figures: the death keeps the monster where it stood.
        keys.Delete("ragdoll");
        return Spawn<vxAI>(keys);
    }

    // The player at the start of the walk, with a side camera the monster's on-screen test reads.
    vxPlayer* WalkingPlayer() {
        vxPlayer* player =
            SpawnPlayer(Keys({{"name", "player1"}, {"spawn_entnum", "0"}, {"team", "0"}, {"origin", "0 150 0"}}));
        // Its own physics, a box on the floor, as its spawn would give it.
        player->physics.SetSelf(player);
        vxTraceModel trm;
        trm.SetupBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
        vxClipModel* box = new vxClipModel(trm);
        box->SetContents(CONTENTS_BODY);
        player->physics.SetClipModel(box, 1.0f);
        player->physics.SetOrigin(vxVec3(0, 150, 0));
        player->ReplacePhysicsObject(&player->physics);
        player->renderView = new renderView_t();
        player->SetOnScreen(true);
        player->health = 100;
        game.localPlayer = player;
        game.numClients = 1;
        walker = player;
        return player;
    }

    static void PlaceCamera(vxPlayer* player) {
        const vxVec3& at = player->PhysicsObject()->GetOrigin();
        player->renderView->viewOrigin = vxVec3(-350, at.y, 96);
    }

    // One line for the tic: the monster's state, place, yaw, health and flags, its enemy, the
    // bolts fired so far and what its script printed.
    std::string TicLine(int tic, vxAI* m, vxPlayer* player) {
        const vxVec3& o = m->PhysicsObject()->GetOrigin();
        int bolts = 0;
        for (vxEntity* ent : game.entities) {
            bolts += ent && ent->IsOfClass(vxProjectile::Type);
        }
        char line[256];
        snprintf(line, sizeof(line),
                 "%3d %-13s monster %.2f %.2f %.2f yaw %.1f health %d pain %d dead %d enemy %s "
                 "bolts %d player y %.1f",
                 tic, m->CurrentState() ? m->CurrentState()->Name() : "-", o.x, o.y, o.z,
                 vxAIFightAccess::CurrentYaw(*m), m->health, *m->ScriptBool(AI_VAR_PAIN) != 0,
                 *m->ScriptBool(AI_VAR_DEAD) != 0, m->GetEnemy() ? m->GetEnemy()->Name() : "none", bolts,
                 player->PhysicsObject()->GetOrigin().y);
        std::string out = line;
        std::istringstream said(game.printed);
        std::string printed;
        while (std::getline(said, printed)) {
            out += "\n    " + printed;
        }
        game.printed.clear();
        return out + "\n";
    }

    vxFloorWorld floor;
    vxScopedGlobal<vxCollisionModelManager> floorSwap{collisionModelManager, &floor};
    std::unique_ptr<vxAASLocal> aas;
    vxPlayer* walker = nullptr;
    std::unique_ptr<vxFigureModel> walkerFigure;
};

std::string Golden() {
    std::ifstream in(VX_TEST_DATA "/game/ai/scripted_fight.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(AIScriptedFightTest, TheDemoMonsterWakesFiresFlinchesAndDiesTicByTic) {
    game.random.SetSeed(1234);
    vxPlayer* player = WalkingPlayer();
    vxAI* m = DemoMonster();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetAAS(), nullptr);
    game.printed.clear();

    std::string log;
    for (int tic = 0; tic < FIGHT_TICS; tic++) {
        if (tic < PLAYER_WALK_TICS) {
            // Four units a tic, from the west room through the doorway at y 0.
            player->PhysicsObject()->SetOrigin(player->PhysicsObject()->GetOrigin() + vxVec3(0, -4, 0));
        }
        PlaceCamera(player);
        if (tic == FIRST_SHOT_TIC || tic == SECOND_SHOT_TIC) {
            m->Damage(player, player, vxVec3(0, -1, 0), "damage_test_shot", 1.0f, 0);
        }
        Advance(16);
        game.realClientTime = game.time;  // the scripts' clock
        m->Think();
        log += TicLine(tic, m, player);
    }
    // On a change, the new listing is the test's output: compare it, then replace the golden.
    EXPECT_EQ(log, Golden()) << log;
    // What the listing must hold whatever its details: the steps in order, and the bolt aimed
    // along the lane at the player.
    size_t at = 0;
    for (const char* step : {"woke, player1 in sight", "fired at player1", "pain, health 4", "killed"}) {
        at = log.find(std::string("monster_1: ") + step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
    vxRecordingProjectile* bolt = nullptr;
    for (vxEntity* ent : game.entities) {
        if (ent && ent->IsOfClass(vxProjectile::Type)) {
            bolt = static_cast<vxRecordingProjectile*>(ent);
        }
    }
    ASSERT_NE(bolt, nullptr);
    EXPECT_GT(bolt->launchDir.y, 0.9f) << bolt->launchDir.ToString(3);
    EXPECT_EQ(bolt->owner, m);
    EXPECT_TRUE(game.warnings.empty()) << game.warnings.front();
}

}  // namespace
