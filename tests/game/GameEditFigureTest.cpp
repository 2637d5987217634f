// The figure editor's services of the game-edit interface: the test figure before the player
// (its keys, placement and physics), the refusals, and reloading figures by file name.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "core/math/JointTransform.h"
#include "game/GameEdit.h"
#include "game/actors/AFGibbable.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// The figure's skeleton, noting the joints it is posed with instead of building a mesh.
class vxPosedFigure : public vxFigureModel {
public:
    using vxFigureModel::vxFigureModel;
    // The joints of the latest call only. Each call overwrites them, so a test that compares two
    // poses has to copy the first.
    std::vector<vxJointMat> posed;
    int instances = 0;
    // Copies the joints out of the render entity and returns the model itself, which lets a test
    // recognise success by comparing the result with this pointer.
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t*, vxRenderModel*) override {
        posed.assign(ent->joints, ent->joints + ent->numJoints);
        instances++;
        return this;
    }
};

// Spawns real figures in a working clip world, with a two-body "ragdoll" declared on the model
// "figure".
class GameEditFigureTest : public AnimatedEntityTest {
protected:
    GameEditFigureTest() {
        animDecls.DefineFigure("ragdoll", TwoBodyRagdollText("ragdoll", "figure"));
        game.clip.Init();
    }
    // The order matters: the local player pointer is cleared before its entity is removed, and the
    // clip world shuts down only after the last entity has gone.
    ~GameEditFigureTest() override {
        game.localPlayer = nullptr;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
    }

    // Turns both the view angles and the view axis to yaw, so a test that needs them to disagree
    // has to change one afterwards.
    vxRecordingPlayer* LocalPlayer(const char* origin, float yaw) {
        vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}, {"origin", origin}}));
        player->viewAngles = vxAngles(0.0f, yaw, 0.0f);
        player->SetViewAxis(vxAngles(0.0f, yaw, 0.0f).ToMat3());
        game.localPlayer = player;
        return player;
    }
    // The figure entity spawned last.
    vxAFEntity_Generic* LastFigure() const {
        vxAFEntity_Generic* found = nullptr;
        // Goes through the whole list without stopping at a match, so a later figure replaces an
        // earlier one. With no figure the result is null, which the refusal test relies on.
        for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            if (ent->IsOfClass(vxAFEntity_Generic::Type)) {
                found = static_cast<vxAFEntity_Generic*>(ent);
            }
        }
        return found;
    }
};

// At yaw 0 forward is +x, so the origin is 10 + 80 = 90, 20, 0 + 1 = 1, and the figure's angle is
// 0 + 180. The keys are compared as text, so their number formatting counts too.
TEST_F(GameEditFigureTest, TheTestFigureStandsBeforeThePlayerFacingItAndKeepsRunning) {
    vxRecordingPlayer* player = LocalPlayer("10 20 0", 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    vxAFEntity_Generic* figure = LastFigure();
    ASSERT_NE(figure, nullptr);
    EXPECT_STREQ(figure->spawnArgs.GetString("angle"), "180.000000");
    EXPECT_STREQ(figure->spawnArgs.GetString("origin"), "90 20 1") << "80 ahead and 1 up";
    EXPECT_STREQ(figure->spawnArgs.GetString("spawnclass"), "vxAFEntity_Generic");
    EXPECT_STREQ(figure->spawnArgs.GetString("model"), "figure");
    EXPECT_STREQ(figure->spawnArgs.GetString("articulatedFigure"), "ragdoll");
    EXPECT_STREQ(figure->spawnArgs.GetString("nodrop"), "1");
    EXPECT_FALSE(figure->spawnArgs.FindKey("skin"));
    EXPECT_TRUE(figure->KeepsRunningPhysics());
    EXPECT_TRUE(figure->entityFlags.forcePhysicsUpdate);
    EXPECT_NE(figure->thinkFlags & THINK_LOGIC, 0);
    EXPECT_EQ(player->dragSupport.selected.GetEntity(), figure) << "selected in the dragger";

    // Facing along +y: 80 along +y, facing back at 270 degrees. The body's facing counts, not the
    // view angles, which the side camera rewrites every frame.
    player->viewAngles = vxAngles(0.0f, 0.0f, 0.0f);
    // Only the axis is turned to 90 while the view angles say 0. Following the axis gives y 20 +
    // 80 = 100 and the angle 90 + 180 = 270; following the angles would repeat the first result.
    player->SetViewAxis(vxAngles(0.0f, 90.0f, 0.0f).ToMat3());
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    EXPECT_STREQ(LastFigure()->spawnArgs.GetString("angle"), "270.000000");
    EXPECT_STREQ(LastFigure()->spawnArgs.GetString("origin"), "10 100 1");
}

TEST_F(GameEditFigureTest, AFigureWithoutAModelTakesItsOwnNameAsTheModel) {
    std::string text = TwoBodyRagdollText("figure", "figure");
    // Cuts out the model line, 19 characters with its indent and newline. Should the helper's text
    // change, find returns npos and replace throws, so the test cannot go on with the line still
    // there.
    text.replace(text.find("    model \"figure\"\n"), 19, "");
    // The figure is named like an existing model, so that the fallback to its own name finds
    // something to load.
    animDecls.DefineFigure("figure", text);
    LocalPlayer("0 0 0", 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("figure"));
    EXPECT_STREQ(LastFigure()->spawnArgs.GetString("model"), "figure");
}

// The order of the steps isolates each refusal. The call without a player has to come first, and
// once a player exists, "ragdoll" can only be refused for multiplayer.
TEST_F(GameEditFigureTest, NoPlayerRefusedCheatsOrNoDeclarationSpawnNothing) {
    EXPECT_FALSE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll")) << "no local player";
    LocalPlayer("0 0 0", 0.0f);
    EXPECT_FALSE(gameEditLocal.SpawnArticulatedFigureEntity("missing")) << "no declaration";
    game.isMultiplayer = true;
    EXPECT_FALSE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    EXPECT_NE(game.printed.find("Not allowed in multiplayer."), std::string::npos);
    game.isMultiplayer = false;
    // One look at the end covers all three attempts: a figure spawned by any of them would still
    // be in the list.
    EXPECT_EQ(LastFigure(), nullptr);
}

TEST_F(GameEditFigureTest, ReloadingByFileNameLoadsTheFigureAgainAndPutsItToRest) {
    LocalPlayer("0 0 0", 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    vxAFEntity_Generic* figure = LastFigure();
    // Woken first, because a figure already at rest could not show whether the reload did
    // anything.
    figure->GetAFPhysics()->Activate();
    gameEditLocal.ReloadArticulatedFigures("other.af");
    EXPECT_FALSE(figure->GetAFPhysics()->IsAtRest()) << "another figure's file";
    gameEditLocal.ReloadArticulatedFigures("RAGDOLL.af");
    EXPECT_TRUE(figure->GetAFPhysics()->IsAtRest()) << "the name without its extension, case aside";
}

// Adds a six-joint chain, each joint the child of the one before, and a figure on it. "posed" and
// "unposed" share the mesh, but only "posed" has the af_pose animation, so the lack of that
// animation can be tested alone.
class FigureMeshTest : public GameEditFigureTest {
protected:
    FigureMeshTest() {
        posed = new vxPosedFigure(
            "models/posed.md5mesh",
            {{"origin", -1}, {"hips", 0}, {"spine", 1}, {"chest", 2}, {"head", 3}, {"eyelid", 4}},
            {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 40, 0, 0, 0), PoseJoint(0, 0, 10, 0.1f, 0, 0),
             PoseJoint(0, 0, 12, 0, 0.1f, 0), PoseJoint(0, 0, 8, 0, 0, 0.05f), PoseJoint(2, 0, 3, 0, 0, 0)});
        models.models["models/posed.md5mesh"] = posed;
        animDecls.Define("posed", "{\n    mesh models/posed.md5mesh\n    anim af_pose anims/pose.md5anim\n}\n");
        animDecls.Define("unposed", "{\n    mesh models/posed.md5mesh\n    anim idle1 anims/idle1.md5anim\n}\n");
        animDecls.DefineFigure("posed_ragdoll", TwoBodyRagdollText("posed_ragdoll", "posed"));
        // Lets a dictionary with nothing but a classname reach the figure and the model through
        // the definition.
        game.defs["posed_def"] = Keys({{"articulatedFigure", "posed_ragdoll"}, {"model", "posed"}});
    }
    // The mesh of the keys; the outputs start as junk so that their reset shows.
    vxRenderModel* Mesh(const vxDict& keys) {
        origin = vxVec3(1, 2, 3);
        axis.Zero();
        poseSet = true;
        return gameEditLocal.CreateArticulatedFigureMesh(&keys, origin, axis, poseSet);
    }
    // Untouched means reset, not left alone: Mesh fills in (1, 2, 3), a zero matrix and true
    // beforehand, so these checks pass only if the call has written all three.
    void ExpectUntouchedOutputs() const {
        EXPECT_TRUE(origin.Compare(vxVec3(0, 0, 0)));
        EXPECT_TRUE(axis.Compare(mat3Identity));
        EXPECT_FALSE(poseSet);
    }

    vxPosedFigure* posed;
    vxVec3 origin;
    vxMat3 axis;
    bool poseSet;
};

// Each case breaks one link of the chain: the figure's declaration, the model, then the pose
// animation.
TEST_F(FigureMeshTest, MissingPiecesGiveNoMeshAndResetTheOutputs) {
    const vxDict cases[] = {
        Keys({{"articulatedFigure", "missing"}, {"model", "posed"}}),
        Keys({{"articulatedFigure", "posed_ragdoll"}, {"model", "missing"}}),
        Keys({{"articulatedFigure", "posed_ragdoll"}, {"model", "unposed"}}) /* no af_pose */,
    };
    for (const vxDict& keys : cases) {
        EXPECT_EQ(Mesh(keys), nullptr) << keys.GetString("articulatedFigure") << " " << keys.GetString("model");
        ExpectUntouchedOutputs();
    }
    // Counted over all the cases: each refusal comes before the model is asked for an instance.
    EXPECT_EQ(posed->instances, 0);
}

TEST_F(FigureMeshTest, TheOriginBodysPoseMovesTheWholeMeshAndUnknownBodiesChangeNothing) {
    // The keys come from the entity definition when the dictionary lacks them.
    ASSERT_EQ(Mesh(Keys({{"classname", "posed_def"}})), posed);
    ExpectUntouchedOutputs();
    const std::vector<vxJointMat> plain = posed->posed;
    ASSERT_EQ(plain.size(), 6u);

    // The figure has no body called "nobody", so its key is ignored and the joints must match the
    // plain pose.
    ASSERT_EQ(Mesh(Keys({{"classname", "posed_def"}, {"body nobody", "5 5 5 10 20 30"}})), posed);
    ExpectUntouchedOutputs();
    for (size_t j = 0; j < plain.size(); j++) {
        EXPECT_TRUE(posed->posed[j].ToMat3().Compare(plain[j].ToMat3(), 1e-5f)) << j;
        EXPECT_TRUE(posed->posed[j].ToVec3().Compare(plain[j].ToVec3(), 1e-4f)) << j;
    }

    // The pelvis stands on the origin joint, 40 up: posed 10 along x and turned a quarter.
    ASSERT_EQ(Mesh(Keys({{"classname", "posed_def"}, {"body pelvis", "10 0 40 0 90 0"}})), posed);
    // The key holds a position and then three angles. The pelvis rests at (0, 0, 40), so a pose at
    // (10, 0, 40) is a move of (10, 0, 0) for the whole mesh, and the yaw of 90 comes back in
    // axis.
    EXPECT_TRUE(poseSet);
    EXPECT_TRUE(axis.Compare(vxAngles(0, 90, 0).ToMat3(), 1e-5f));
    EXPECT_TRUE(origin.Compare(vxVec3(10, 0, 0), 1e-4f)) << origin.ToString(3);
}

// The capitals in "body CHEST" still find the chest body. A pose on a body other than the origin
// one works on the joints alone, so origin, axis and poseSet keep their reset values.
TEST_F(FigureMeshTest, ABodysPoseTurnsItsJointAndTheChildrenFollow) {
    ASSERT_EQ(Mesh(Keys({{"classname", "posed_def"}})), posed);
    const std::vector<vxJointMat> plain = posed->posed;
    const vxMat3 turn = vxAngles(0, 0, 30).ToMat3();
    ASSERT_EQ(Mesh(Keys({{"classname", "posed_def"}, {"body CHEST", "0 0 62 0 0 30"}})), posed);
    ExpectUntouchedOutputs();
    // Positions in the fixture's joint list; they have to be changed along with it.
    const int chest = 3, head = 4, spine = 2;
    // The chest body is declared unturned over the chest joint: its axis is the joint's times the pose.
    EXPECT_TRUE(posed->posed[chest].ToMat3().Compare(plain[chest].ToMat3() * turn, 1e-4f));
    EXPECT_TRUE(posed->posed[chest].ToVec3().Compare(plain[chest].ToVec3(), 1e-3f)) << "turned in place";
    // Multiplying by the transpose takes the parent's turn out and leaves the head's rotation
    // relative to the chest. Put back on the turned chest, it gives the axis the head must have if
    // it simply follows.
    const vxMat3 headLocal = plain[head].ToMat3() * plain[chest].ToMat3().Transpose();
    EXPECT_TRUE(posed->posed[head].ToMat3().Compare(headLocal * posed->posed[chest].ToMat3(), 1e-4f));
    EXPECT_TRUE(posed->posed[spine].ToMat3().Compare(plain[spine].ToMat3(), 1e-5f)) << "the parent stays";
}

}  // namespace
