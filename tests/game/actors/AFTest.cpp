// The articulated figure of an entity on the demo model: loading bodies, joints and constraints,
// reloading, the clip-model mapping, posing both ways, the stuck test, the state keys, bind and
// world constraints, the forwarders and the saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/math/Angles.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/anim/AnimCache.h"
#include "game/physics/ClipModel.h"
#include "tests/game/actors/AFTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"
#include "tests/support/ScopedGlobal.h"

// Null except while a vxFigureEntityClass lives, so a test that saves or restores the entity has
// to make one first.
vxClassRecord* vxAFTestEntity::type = nullptr;
// The lone null entry is an empty table: the test entity handles no events of its own.
const vxEventCallback vxAFTestEntity::eventCallbacks[] = {{nullptr, {nullptr, 0}}};
// The model definition an entity takes when it is made. The load failure test changes it just
// around one construction and puts it back.
const char* vxAFTestEntity::modelName = "demo";

namespace {

// The slot of the entity under test. Second entities, probes and restored ones take the slot after
// it, and the crates of the touch test start at 70.
const int FIGURE_ENTITY = 60;

std::string SourceFile(const std::string& path) { return AFReadFile(std::string(VX_SOURCE_DIR) + "/" + path); }

// The test entity's class, known to the saves' object table while this lives.
class vxFigureEntityClass {
public:
    // The member scoped is built before this body runs, so its type is ready to be handed out
    // here. On the way out the pointer is cleared before scoped is destroyed, and so never
    // dangles.
    vxFigureEntityClass() { vxAFTestEntity::type = &scoped.Type(); }
    ~vxFigureEntityClass() { vxAFTestEntity::type = nullptr; }

private:
    // The name and Create function let a restore make the entity again from the object table.
    vxScopedEntityClass scoped{"vxAFTestEntity", vxAFTestEntity::eventCallbacks, vxAFTestEntity::Create};
};

// Fixture with a floor, the demo model and the demo figure's declaration installed as the game's
// managers. Tests make entities by hand with NewEntity or Loaded, vary the declaration through
// Edited and DefineFigure, and check warnings with TakeWarnings. SaveFigure and RestoreFigure
// carry a figure through a save and back.
class AFTest : public PhysicsTest {
protected:
    AFTest() {
        // A floor whose top is z 0.
        LoadBoxWorld(vxVec3(-1024, -1024, -16), vxVec3(1024, 1024, 0));
        game.gravity.Set(0, 0, -1066);
        game.time = 1000;
        // The two animations are put into the file double under the path the game asks for, with
        // the text read from the source tree.
        for (const char* anim : {"af_pose", "idle"}) {
            const std::string path = std::string(AF_DEMO_FOLDER) + anim + ".md5anim";
            files.files[path] = SourceFile("base/" + path);
        }
        model.reset(AFDemoModel(SourceFile(std::string("base/") + AF_DEMO_MESH)));
        // The manager double gets a bare pointer and the fixture keeps ownership through model, so
        // the map is emptied in the destructor.
        models.models[AF_DEMO_MESH] = model.get();
        decls.Define("demo", AFDemoDefinition());
        // Kept as text because Edited starts from it and several tests put it back after trying a
        // changed declaration.
        figureText = AFReadFile(std::string(VX_TEST_DATA) + "/game/af/demo_figure.af");
        decls.DefineFigure("demo_figure", figureText);
    }
    ~AFTest() override {
        // Entities go before the declarations, animations and models are cleared, since their
        // figures and animators were built from these.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        decls.ClearFigures();
        decls.Clear();
        animCache.Shutdown();
        models.models.clear();
        // The stuck test switches this on. It is a global, so it would otherwise stay on for the
        // tests that follow.
        developer.SetBool(false);
    }

    vxAFTestEntity* NewEntity(int number = FIGURE_ENTITY, const char* name = "figure_1") {
        vxAFTestEntity* ent = new vxAFTestEntity;
        ent->entityNumber = number;
        ent->SetName(name);
        // The entity is put into its slot by hand rather than spawned, so its spawn keys stay open
        // to the test until it calls Load. The slot has to be free: tests that reuse it call
        // RemoveEntity first, and the destructor removes what is left.
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        return ent;
    }
    // A new entity with the demo figure loaded.
    vxAFTestEntity* Loaded() {
        vxAFTestEntity* ent = NewEntity();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(ent->af.Load(ent, "demo_figure.af"));
        return ent;
    }
    // The figure text with one piece of it replaced.
    std::string Edited(const std::string& from, const std::string& to) const {
        // Edits a copy of the untouched text, so two calls don't add up. Just the first occurrence
        // is replaced, and a piece that isn't found fails the test and gives the text back as it
        // was.
        std::string text = figureText;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }
    vxAFBody* Body(vxAFTestEntity* ent, const char* name) { return ent->af.GetPhysics()->GetBodyByName(name); }
    std::vector<std::string> TakeWarnings() {
        std::vector<std::string> w = game.warnings;
        // Emptied on reading, so each check sees the warnings raised since the one before.
        game.warnings.clear();
        return w;
    }
    // The world transform of a model joint as the entity's animator has it now.
    static void WorldJoint(vxAFTestEntity* ent, int joint, vxVec3& origin, vxMat3& axis) {
        ASSERT_TRUE(ent->Animator().GetJointTransform(joint, game_time(), origin, axis));
        // From model space to the world: turn by the entity's axis, then add its origin. A joint
        // at (4 0 60) on an unturned entity at (100 -50 0) comes out at (104 -50 60).
        origin = ent->Render().origin + origin * ent->Render().axis;
        axis = axis * ent->Render().axis;
    }
    // WorldJoint is static and can't reach the fixture's game, so the time comes through the
    // global pointer.
    static int game_time() { return gameLocal->time; }
    // The figure's record as a save writes it, its entity the object table's one object (the
    // animator's record before the figure's when asked).
    static std::vector<char> SaveFigure(vxAFTestEntity* self, const vxAF& af, bool withAnimator = false) {
        std::vector<char> buffer(1 << 18);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            // The entity has to be in the table before it is written, since the figure's record
            // refers to it. Being the one object added, it is number 1, which RestoreFigure asks
            // for.
            savefile.AddObject(self);
            savefile.WriteObjectTable();
            // The order here is the order of the reads in RestoreFigure. Both have to be called
            // with the same withAnimator, or the figure would be read from the animator's bytes.
            if (withAnimator) {
                self->Animator().Save(&savefile);
            }
            af.Save(&savefile);
        }
        // Cut to the bytes written, so that comparing two records compares neither unused buffer
        // nor its length.
        return std::vector<char>(buffer.begin(), buffer.begin() + out.Tell());
    }
    // The record read back into restored; its entity made anew as the next entity with the saved
    // one's spawn arguments (its animator read first and lent to the figure when asked).
    vxAFTestEntity* RestoreFigure(const std::vector<char>& saved, const vxAFTestEntity* from, vxAF& restored,
                                  bool withAnimator = false) {
        vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
        vxRestoreGame restore(&in);
        // Reads the object table and makes its objects, which is why the entity's class has to be
        // registered by then.
        restore.CreateObjects();
        vxAFTestEntity* again = static_cast<vxAFTestEntity*>(restore.GetObject(1));
        // Number, slot and spawn arguments aren't among what SaveFigure writes, so they are set by
        // hand. This comes before the figure's Restore, which may then rely on an entity with its
        // keys in place.
        again->entityNumber = FIGURE_ENTITY + 1;
        game.entities[FIGURE_ENTITY + 1] = again;
        again->spawnArgs = from->spawnArgs;
        if (withAnimator) {
            again->Animator().Restore(&restore);
            // The restored figure is a separate object and not the entity's own af, so it has to
            // be given the animator before it reads its record and poses it.
            restored.SetAnimator(&again->Animator());
        }
        restored.Restore(&restore);
        return again;
    }

    std::unique_ptr<vxFigureModel> model;
    vxModelManagerDouble models;
    // Declared after the double it installs. Members are destroyed in reverse, so the global lets
    // go of the double before the double is gone. The same holds for the declarations below.
    vxScopedGlobal<vxRenderModelManager> installedModels{renderModelManager, &models};
    vxAFDecls decls;
    vxScopedGlobal<vxDeclManager> installedDecls{declManager, &decls};
    std::string figureText;
};

TEST_F(AFTest, LoadBuildsTheBodiesJointsAndModsOfTheDeclaration) {
    vxAFTestEntity* ent = Loaded();
    EXPECT_TRUE(TakeWarnings().empty());
    const vxAF& af = ent->af;
    EXPECT_TRUE(af.IsLoaded());
    EXPECT_STREQ(af.GetName(), "demo_figure");
    EXPECT_EQ(af.GetModifiedAnim(), AF_DEMO_POSE);
    const vxPhysics_AF* phys = af.GetPhysics();
    ASSERT_EQ(phys->bodies.Num(), 3);
    EXPECT_STREQ(phys->bodies[0]->GetName().c_str(), "pelvis");
    EXPECT_STREQ(phys->bodies[1]->GetName().c_str(), "torso");
    EXPECT_STREQ(phys->bodies[2]->GetName().c_str(), "head");
    EXPECT_EQ(phys->GetNumConstraints(), 2);
    EXPECT_FLOAT_EQ(phys->forceTotalMass, 30.0f);

    // origin, body, head and eyelid.
    ASSERT_EQ(af.GetJointBody().Num(), 4);
    // Indexed by joint, giving the body that holds it. Eyelid has no body of its own and falls to
    // body 2, as the head's containedJoints names it.
    const int jointBody[] = {0, 1, 2, 2};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(af.GetJointBody()[i], jointBody[i]) << i;
    }

    // The box is centred already: body 0 is where the declaration put it, the base of the model.
    EXPECT_EQ(phys->bodies[0]->GetWorldOrigin(), vxVec3(0, 0, 16));
    EXPECT_EQ(af.GetBaseOrigin(), vxVec3(0, 0, 16));
    EXPECT_TRUE(af.GetBaseAxis().Compare(mat3Identity));

    // The expected joint mods in body order. With no rotation involved, bodyOrigin is the body's
    // place minus its joint's: for the head (2 0 58) - (0 0 56) = (2 0 2).
    struct {
        int body;
        int joint;
        vxAFJointModType mod;
        vxVec3 bodyOrigin;
    } mods[] = {{0, 0, AF_JOINTMOD_AXIS, vxVec3(0, 0, 16)},
                {1, 1, AF_JOINTMOD_AXIS, phys->bodies[1]->GetWorldOrigin() - vxVec3(0, 0, 32)},
                // The cylinder sits at the bone's centre between head (0 0 56) and eyelid (4 0 60).
                {2, 2, AF_JOINTMOD_BOTH, vxVec3(2, 0, 2)}};
    ASSERT_EQ(af.GetJointMods().Num(), 3);
    for (int i = 0; i < 3; i++) {
        const vxAFJointMod& jm = af.GetJointMods()[i];
        EXPECT_EQ(jm.bodyId, mods[i].body) << i;
        EXPECT_EQ(jm.jointHandle, mods[i].joint) << i;
        EXPECT_EQ(jm.jointMod, mods[i].mod) << i;
        EXPECT_TRUE(jm.jointBodyOrigin.Compare(mods[i].bodyOrigin, 1e-4f))
            << i << ": " << jm.jointBodyOrigin.ToString();
        EXPECT_TRUE(jm.jointBodyAxis.Compare(mat3Identity, 1e-6f)) << i;
    }
    EXPECT_TRUE(phys->bodies[2]->GetWorldOrigin().Compare(vxVec3(2, 0, 58), 1e-4f));

    // Loaded figures wait with their clip models disabled, linked for the entity.
    for (int i = 0; i < 3; i++) {
        const vxClipModel* clip = phys->bodies[i]->GetClipModel();
        // Disabled clip models keep a figure that is merely loaded from colliding; the test of
        // StartFromCurrentPose finds them enabled.
        EXPECT_FALSE(clip->IsEnabled()) << i;
        EXPECT_TRUE(clip->IsLinked()) << i;
        EXPECT_EQ(clip->GetEntity(), ent) << i;
        EXPECT_EQ(clip->GetId(), i) << i;
        EXPECT_EQ(clip->GetContents(), AF_CONTENTS_CORPSE) << i;
    }
}

// The cone hangs below its apex: its bounds are made from the height of the declared ones.
TEST_F(AFTest, TheConeIsBuiltFromBoundsBelowItsApex) {
    vxAFTestEntity* ent = Loaded();
    vxTraceModel cone;
    // The same cone made by hand: 20 high with its top at z 0, so the apex lies at the origin and
    // the body below it.
    cone.SetupCone(vxBounds(vxVec3(-4, -4, -20), vxVec3(4, 4, 0)), 8);
    float mass;
    vxVec3 centerOfMass;
    vxMat3 inertia;
    // The density given here doesn't matter to the test, since the centre of mass of a uniform
    // solid doesn't depend on it.
    cone.GetMassProperties(1.0f, mass, centerOfMass, inertia);
    // Guards the comparison below: were the centre at the apex, a body placed without the shift
    // would pass too.
    ASSERT_LT(centerOfMass.z, 0.0f);
    const vxAFBody* torso = Body(ent, "torso");
    // A body's origin is its centre of mass, not the apex. The apex sits on the joint at z 32, so
    // the body lies below that by the cone's own offset.
    EXPECT_TRUE(torso->GetWorldOrigin().Compare(vxVec3(0, 0, 32) + centerOfMass, 1e-4f))
        << torso->GetWorldOrigin().ToString(4);
    // The clip model is moved the other way by the same offset, which leaves the cone where it was
    // declared in the world.
    const vxBounds& bounds = torso->GetClipModel()->GetBounds();
    EXPECT_TRUE(bounds[0].Compare(vxVec3(-4, -4, -20) - centerOfMass, 1e-3f)) << bounds[0].ToString(4);
    EXPECT_TRUE(bounds[1].Compare(vxVec3(4, 4, 0) - centerOfMass, 1e-3f)) << bounds[1].ToString(4);
}

TEST_F(AFTest, LoadFailuresWarnAndLeaveTheFigureUnloaded) {
    // The demo definition made without its af_pose animation, for the last row of the table.
    decls.Define("demo_nopose", AFDemoDefinition(false));
    // One row for each way Load gives up with a warning. The entity in all of them has the same
    // name and place, so the texts can be compared whole.
    struct {
        const char* name;
        std::string figure;  // replaces the declaration when not empty
        const char* modelDef;
        bool withAnimator;
        std::string warning;
    } cases[] = {
        {"no animator", "", "demo", false,
         "Couldn't load af 'demo_figure.af' for entity 'figure_1' at (0 0 0): NULL animator\n"},
        {"origin spelt with a capital", Edited("joint \"origin\"", "joint \"Origin\""), "demo", true,
         "vxAF::Load: articulated figure 'demo_figure' for entity 'figure_1' at (0 0 0) has no body which "
         "modifies the origin joint."},
        {"no af_pose", "", "demo_nopose", true,
         "vxAF::Load: articulated figure 'demo_figure' for entity 'figure_1' at (0 0 0) has no modified animation "
         "'af_pose'"},
    };
    for (const auto& c : cases) {
        if (!c.figure.empty()) {
            decls.DefineFigure("demo_figure", c.figure);
        }
        // The name is needed while the entity is constructed and put back at once, so that later
        // entities get the normal model.
        vxAFTestEntity::modelName = c.modelDef;
        vxAFTestEntity* ent = NewEntity();
        vxAFTestEntity::modelName = "demo";
        if (!c.withAnimator) {
            // Taken away after construction, as the entity comes with an animator.
            ent->af.SetAnimator(nullptr);
        }
        EXPECT_FALSE(ent->af.Load(ent, "demo_figure.af")) << c.name;
        EXPECT_FALSE(ent->af.IsLoaded()) << c.name;
        EXPECT_EQ(TakeWarnings(), std::vector<std::string>{c.warning}) << c.name;
        // Nothing runs on a figure that did not load.
        ent->af.SetPoseFromAnim(ent, game.time);
        ent->af.Start();
        EXPECT_FALSE(ent->af.IsActive()) << c.name;
        EXPECT_FALSE(ent->af.UpdateAnimation()) << c.name;
        // Frees the slot for the next row, and the line below undoes the row's declaration.
        game.RemoveEntity(FIGURE_ENTITY);
        decls.DefineFigure("demo_figure", figureText);
    }

    // Hundreds of bodies once took seconds a frame in the solver, so the map never finished loading.
    std::string many = figureText;
    std::string extra;
    // Two less than the limit, plus the figure's own three bodies, makes one too many: 62 + 3 = 65
    // against a limit of 64.
    for (int i = 0; i < MAX_AF_BODIES - 2; i++) {
        extra += "\tbody \"extra" + std::to_string(i) +
                 "\" {\n\t\tjoint \"head\"\n\t\tmodel box( ( -1, -1, -1 ), ( 1, 1, 1 ) )\n\t\t"
                 "origin ( 0, 0, 57 )\n\t\tdensity 0.1\n\t}\n";
    }
    // Put in ahead of the first constraint, so the added bodies stand with the others and the
    // constraints stay at the end.
    many.insert(many.find("\tballAndSocketJoint"), extra);
    ASSERT_EQ(decls.DefineFigure("demo_figure", many)->bodies.Num(), MAX_AF_BODIES + 1);
    vxAFTestEntity* crowded = NewEntity();
    EXPECT_FALSE(crowded->af.Load(crowded, "demo_figure.af"));
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"vxAF::Load: articulated figure 'demo_figure' in test.decl has "
                                                       "65 bodies, more than 64; entity 'figure_1' gets no figure"});
    game.RemoveEntity(FIGURE_ENTITY);
    decls.DefineFigure("demo_figure", figureText);

    vxAFTestEntity* ent = NewEntity();
    // A name without a declaration is reported as it was passed, extension included. The messages
    // about a declaration that was found use its own name, without ".af".
    EXPECT_FALSE(ent->af.Load(ent, "missing.af"));
    EXPECT_EQ(TakeWarnings(),
              std::vector<std::string>{"Couldn't load af 'missing.af' for entity 'figure_1' at (0 0 0)\n"});
}

TEST_F(AFTest, UncontainedAndTwiceClaimedJointsWarnButLoad) {
    // The edit does two things at once: the head claims "body", which the torso already holds, and
    // nothing claims "eyelid" any more.
    decls.DefineFigure("demo_figure", Edited("containedJoints \"head eyelid\"", "containedJoints \"head body\""));
    vxAFTestEntity* ent = NewEntity();
    EXPECT_TRUE(ent->af.Load(ent, "demo_figure"));
    EXPECT_EQ(TakeWarnings(),
              (std::vector<std::string>{"demo_figure: joint 'body' is already contained by body 'torso'",
                                        "vxAF::Load: articulated figure 'demo_figure' for entity 'figure_1' at (0 0 "
                                        "0) joint 'eyelid' is not contained by a body"}));
    // The later claim wins: joint 1 goes from the torso to body 2, the head.
    EXPECT_EQ(ent->af.GetJointBody()[1], 2);
    // An uncontained joint gets -1, so code that indexes bodies by joint has to allow for that.
    EXPECT_EQ(ent->af.GetJointBody()[3], -1);
}

// A joint missing from the model stops the load with a game error, unlike the failures above,
// which warn and return false.
TEST_F(AFTest, ABodyOnAnUnknownJointIsAGameError) {
    decls.DefineFigure("demo_figure", Edited("joint \"head\"", "joint \"tail\""));
    vxAFTestEntity* ent = NewEntity();
    EXPECT_EQ(ErrorOf([&] { ent->af.Load(ent, "demo_figure"); }),
              "vxAF for entity 'figure_1' at (0 0 0) modifies unknown joint 'tail'");
}

// A constraint without its first body, or a second one of a name in use with another kind, is
// refused before the physics sees it.
TEST_F(AFTest, BrokenConstraintsAreRefused) {
    decls.DefineFigure("demo_figure", Edited("body1 \"torso\"", "body1 \"spine\""));
    vxAFTestEntity* ent = NewEntity();
    EXPECT_EQ(ErrorOf([&] { ent->af.Load(ent, "demo_figure"); }),
              "vxAF::Load: constraint 'waist' of articulated figure 'demo_figure' has no body1 'spine'");
    // Load ended in the middle, so the half-built figure goes with its entity before the slot is
    // used again.
    game.RemoveEntity(FIGURE_ENTITY);

    // The hinge now bears the name of the ball and socket joint declared as "waist". The first one
    // stays, the second is left out with a warning and the load still succeeds.
    decls.DefineFigure("demo_figure", Edited("hinge \"neck\"", "hinge \"waist\""));
    ent = NewEntity();
    EXPECT_TRUE(ent->af.Load(ent, "demo_figure"));
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"vxAF::Load: articulated figure 'demo_figure' has another "
                                                       "constraint named 'waist'"});
    ASSERT_EQ(ent->af.GetPhysics()->GetNumConstraints(), 1);
    EXPECT_EQ(ent->af.GetPhysics()->GetConstraint(0)->GetType(), AF_CONSTRAINT_BALLANDSOCKETJOINT);
}

TEST_F(AFTest, AReloadKeepsTheBodiesStillNamedAndRebuildsTheRenamedOne) {
    vxAFTestEntity* ent = Loaded();
    vxAFBody* pelvis = Body(ent, "pelvis");
    vxAFBody* head = Body(ent, "head");
    decls.DefineFigure("demo_figure", Edited("body \"torso\"", "body \"chest\""));
    // The constraints name the body too.
    std::string text = Edited("body \"torso\"", "body \"chest\"");
    // Catches each mention of the name with its quotes, 7 characters long. The loop ends because
    // the replacement doesn't contain what is searched for.
    for (size_t at; (at = text.find("\"torso\"")) != std::string::npos;) {
        text.replace(at, 7, "\"chest\"");
    }
    decls.DefineFigure("demo_figure", text);

    EXPECT_TRUE(ent->af.Load(ent, "demo_figure"));
    EXPECT_TRUE(TakeWarnings().empty());
    const vxPhysics_AF* phys = ent->af.GetPhysics();
    ASSERT_EQ(phys->bodies.Num(), 3);
    EXPECT_EQ(phys->GetBodyByName("torso"), nullptr);
    // Pointers are compared, not names: a body whose name is still declared has to be the same
    // object after the reload.
    EXPECT_EQ(phys->bodies[0], pelvis);
    EXPECT_EQ(Body(ent, "head"), head);
    vxAFBody* chest = Body(ent, "chest");
    ASSERT_NE(chest, nullptr);
    // The numbers have shifted. With the torso gone the head moves up to 1, and the new body is
    // added at the end as 2 although it is declared in the middle.
    EXPECT_EQ(phys->GetBodyId(chest), 2);
    // The torso's constraints went with it; the neck was rebuilt onto the new body.
    ASSERT_EQ(phys->GetNumConstraints(), 2);
    EXPECT_EQ(phys->GetConstraintByName("neck")->GetBody2(), chest);
    EXPECT_EQ(phys->GetConstraintByName("waist")->GetBody1(), chest);
    // The joint table follows the new numbers, or the joint "body" would now point at the head.
    EXPECT_EQ(ent->af.GetJointBody()[1], 2);
    EXPECT_EQ(ent->af.GetJointMods().Num(), 3);
}

TEST_F(AFTest, ClipModelNumbersMapToBodies) {
    vxAFTestEntity* ent = Loaded();
    const struct {
        int id;
        int body;
    } cases[] = {{0, 0}, {2, 2}, {7, 7}, {-1, 0}, {-2, 1}, {-3, 2}, {-4, 2}, {-5, 0}, {-100, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ent->af.BodyNumForClipId(c.id), c.body) << c.id;
    }
}

TEST_F(AFTest, TheHingeLimitsReferenceIsPerpendicularToItsAxis) {
    // Unit axes along and between the coordinate axes. Upright ones matter most, since a cross
    // product with a fixed up vector would vanish there and leave no direction to normalise.
    const vxVec3 axes[] = {vxVec3(1, 0, 0),
                           vxVec3(0, 1, 0),
                           vxVec3(0, 0, 1),
                           vxVec3(0, 0, -1),
                           vxVec3(0.6f, 0, 0.8f),
                           vxVec3(0.8f, 0, 0.6f),
                           vxVec3(0.48f, 0.36f, 0.8f),
                           vxVec3(-0.6f, 0, -0.8f),
                           vxVec3(0.36f, -0.48f, 0.8f)};
    for (const vxVec3& a : axes) {
        const vxVec3 left = vxAF::HingeLimitLeft(a);
        // The product of two vectors is their dot product, so zero means they are perpendicular.
        EXPECT_NEAR(left * a, 0.0f, 1e-6f) << a.ToString();
        EXPECT_NEAR(left.Length(), 1.0f, 1e-6f) << a.ToString();
    }
    // Pins the direction as well, which the checks above leave open: any turn about the axis would
    // satisfy them.
    EXPECT_TRUE(vxAF::HingeLimitLeft(vxVec3(0, 0, 1)).Compare(vxVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(vxAF::HingeLimitLeft(vxVec3(1, 0, 0)).Compare(vxVec3(0, 1, 0), 1e-6f));
}

// Posing from the idle anim and writing the bodies back gives the anim's joints again.
TEST_F(AFTest, PosingFromTheAnimAndWritingBackRoundTrips) {
    vxAFTestEntity* ent = Loaded();
    // Moved and turned, so a step that forgets the entity's transform or applies it in the wrong
    // order shows up.
    ent->Render().origin = vxVec3(100, -50, 0);
    ent->Render().axis = vxAngles(0, 30, 0).ToMat3();
    game.time = 1250;
    ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    vxVec3 expectedOrigin[4];
    vxMat3 expectedAxis[4];
    for (int j = 0; j < 4; j++) {
        // Taken while the anim still drives the joints. After UpdateAnimation the same call gives
        // what the bodies wrote.
        WorldJoint(ent, j, expectedOrigin[j], expectedAxis[j]);
    }

    // Has to come before Start, as a figure that drives its entity is no longer posed from the
    // anim.
    ent->af.SetPoseFromAnim(ent, game.time);
    EXPECT_EQ(ent->af.GetPoseTime(), game.time);
    ent->af.Start();
    EXPECT_TRUE(ent->af.IsActive());
    EXPECT_EQ(ent->PhysicsObject(), ent->af.GetPhysics());
    ASSERT_TRUE(ent->af.UpdateAnimation());

    // The owner follows body 0 through the physics-to-visual transform.
    vxVec3 offset;
    vxMat3 axis;
    ent->af.GetPhysicsToVisualTransform(offset, axis);
    const vxAFBody* body0 = ent->af.GetPhysics()->bodies[0];
    // The axis is set first because the origin below turns the offset by it.
    ent->Render().axis = axis * body0->GetWorldAxis();
    ent->Render().origin = body0->GetWorldOrigin() + offset * ent->Render().axis;
    for (int j = 1; j < 4; j++) {
        vxVec3 origin;
        vxMat3 jointAxis;
        WorldJoint(ent, j, origin, jointAxis);
        EXPECT_TRUE(origin.Compare(expectedOrigin[j], 1e-4f))
            << j << ": " << origin.ToString(5) << " vs " << expectedOrigin[j].ToString(5);
        EXPECT_TRUE(jointAxis.Compare(expectedAxis[j], 1e-4f)) << j;
    }
}

// Both directions of the pose pinned to the bit on a table of placements, times and moved
// bodies: the bodies posed from the anim, then the joints, the pose and the bounds the animator
// takes from the moved bodies. Every joint mode of a figure is in the table ("position" by an
// edit of the head's "both").
TEST_F(AFTest, PosesKeepTheirBits) {
    // One placement of the entity with the hashes expected of it. A change to the arithmetic that
    // alters even the last bit of one float changes them.
    struct Case {
        bool headByPosition;
        float x, y, yaw, pitch;
        int time;
        float move;       // how far each body is moved and turned before the write back
        uint32_t bodies;  // the hash of the bodies' placements posed from the anim
        uint32_t pose;    // the hash of the joints and bounds written back
    };
    // The first and fifth rows share place and time and also the hash of their bodies: whether the
    // head's joint is modified in position or in both has no effect on posing from the anim, just
    // on writing back.
    const Case cases[] = {
        {false, 0, 0, 0, 0, 1000, 0.0f, 3583321602u, 900586333u},
        {false, 100, -50, 30, 0, 1250, 0.0f, 3943302005u, 3824876588u},
        {false, -7.5f, 3, 200, 10, 1333, 1.0f, 1640475646u, 3258189640u},
        {false, 1e4f, 2e3f, -45, 0, 1777, 5.0f, 1146775081u, 3643557829u},
        {true, 0, 0, 0, 0, 1000, 1.0f, 3583321602u, 2054447058u},
        {true, 64, 32, 90, -20, 1416, 3.0f, 1618010337u, 2689370323u},
    };
    const auto add = [](uint32_t& hash, const float* values, int count) {
        for (int i = 0; i < count; i++) {
            // The float's bits are hashed rather than its value, so 0 and -0 count as different
            // and no tolerance creeps in. Each step builds on the hash before it, so the order of
            // the values counts too.
            uint32_t bits;
            memcpy(&bits, &values[i], sizeof(bits));
            hash = (hash ^ bits) * 16777619u;
        }
    };
    const std::string byPosition = Edited("joint \"head\"\n\t\tmod both", "joint \"head\"\n\t\tmod position");
    for (const Case& c : cases) {
        // Both kinds of row set the declaration, so none depends on the one before it.
        decls.DefineFigure("demo_figure", c.headByPosition ? byPosition : figureText);
        vxAFTestEntity* ent = Loaded();
        ent->Render().origin = vxVec3(c.x, c.y, 0);
        ent->Render().axis = vxAngles(c.pitch, c.yaw, 0).ToMat3();
        game.time = c.time;
        ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
        ent->af.SetPoseFromAnim(ent, game.time);
        vxPhysics_AF* physics = ent->af.GetPhysics();
        // Hashed before the bodies are moved below, so this part covers the posing alone.
        uint32_t bodies = 2166136261u;
        for (int i = 0; i < physics->bodies.Num(); i++) {
            add(bodies, physics->bodies[i]->GetWorldOrigin().ToFloatPtr(), 3);
            add(bodies, physics->bodies[i]->GetWorldAxis().ToFloatPtr(), 9);
        }

        // From here the figure drives, and the bodies moved by hand below are what gets written
        // back.
        ent->af.Start();
        for (int i = 0; i < physics->bodies.Num(); i++) {
            vxAFBodyState* state = physics->bodies[i]->current;
            // Grows with the body's number so that the bodies also move against each other. With
            // move 1, body 0 shifts by (1 -0.5 0.25) and body 2 by (3 -1.5 0.75).
            const float m = c.move * static_cast<float>(i + 1);
            state->worldOrigin += vxVec3(m, -0.5f * m, 0.25f * m);
            state->worldAxis = state->worldAxis * vxAngles(m, 2 * m, -m).ToMat3();
        }
        ASSERT_TRUE(ent->af.UpdateAnimation());
        // The joints are built here from the pose just written, before the list is read.
        ASSERT_TRUE(ent->Animator().BuildFrame(game.time, true));
        int count = 0;
        vxJointMat* joints = nullptr;
        ent->Animator().GetJointList(count, joints);
        vxBounds bounds;
        ASSERT_TRUE(ent->Animator().FrameBounds(game.time, bounds));
        uint32_t pose = 2166136261u;
        // A joint matrix is 12 floats and the matrices lie one after another, so the four joints
        // are hashed as one run of 48 values from the first.
        add(pose, joints[0].ToFloatPtr(), count * 12);
        // The two corners of the bounds follow each other in memory, hence 6 values from the
        // first.
        add(pose, bounds[0].ToFloatPtr(), 6);
        EXPECT_EQ(c.bodies, bodies) << c.x << " " << c.time;
        EXPECT_EQ(c.pose, pose) << c.x << " " << c.time;
        game.RemoveEntity(FIGURE_ENTITY);
    }
}

TEST_F(AFTest, PosingRunsOncePerTimeAndNotWhileTheFigureDrives) {
    vxAFTestEntity* ent = Loaded();
    ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    ent->af.SetPoseFromAnim(ent, game.time);
    vxAFBody* head = Body(ent, "head");
    const vxVec3 posed = head->GetWorldOrigin();
    // A place no anim would give, used as a marker: if it is still there after a call, the call
    // didn't pose the body.
    head->current->worldOrigin = vxVec3(1, 2, 3);
    ent->af.SetPoseFromAnim(ent, game.time);
    EXPECT_EQ(head->GetWorldOrigin(), vxVec3(1, 2, 3));
    // A new time poses again and wipes out the marker. The idle barely moves in 16 ms, so the head
    // lands within a unit of its first place.
    ent->af.SetPoseFromAnim(ent, game.time + 16);
    EXPECT_NE(head->GetWorldOrigin(), vxVec3(1, 2, 3));
    EXPECT_TRUE(head->GetWorldOrigin().Compare(posed, 1.0f));

    ent->af.Start();
    head->current->worldOrigin = vxVec3(1, 2, 3);
    ent->af.SetPoseFromAnim(ent, game.time + 32);
    EXPECT_EQ(head->GetWorldOrigin(), vxVec3(1, 2, 3));
    // The skipped call leaves the pose time alone too, at the last time that was really posed.
    EXPECT_EQ(ent->af.GetPoseTime(), game.time + 16);
}

TEST_F(AFTest, ChangePoseGivesTheBodiesTheVelocityOfTheMove) {
    vxAFTestEntity* ent = Loaded();
    ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    game.time = 1400;
    // The pose to move from, 100 ms before the game's time. ChangePose takes its time step from
    // here.
    ent->af.SetPoseFromAnim(ent, game.time - 100);
    std::vector<vxVec3> before;
    for (int i = 0; i < 3; i++) {
        before.push_back(ent->af.GetPhysics()->bodies[i]->GetWorldOrigin());
    }
    ent->af.ChangePose(ent, game.time);
    for (int i = 0; i < 3; i++) {
        const vxAFBody* body = ent->af.GetPhysics()->bodies[i];
        const vxVec3 moved = body->GetWorldOrigin() - before[i];
        // The velocity is the way covered over the time between the two poses, here 0.1 seconds.
        // At 8 units a second the root covers about 0.8 units.
        EXPECT_TRUE(body->GetLinearVelocity().Compare(moved / 0.1f, 1e-2f))
            << i << ": " << body->GetLinearVelocity().ToString(4) << " vs " << (moved / 0.1f).ToString(4);
    }
    // The idle walks 8 units a second along x: the root body moves with it.
    EXPECT_NEAR(ent->af.GetPhysics()->bodies[0]->GetLinearVelocity().x, 8.0f, 0.5f);
    EXPECT_TRUE(ent->af.GetPhysics()->bodies[0]->GetClipModel()->IsLinked());
}

// Starting from the current pose with 100 ms of the anim: the bodies move at its speed and the
// figure drives the entity.
TEST_F(AFTest, StartFromCurrentPoseInheritsTheAnimsVelocity) {
    vxAFTestEntity* ent = Loaded();
    ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    game.time = 1400;
    // A second figure playing the same anim gives the expected places at 1300 and 1400. The one
    // under test isn't posed beforehand, so StartFromCurrentPose does the whole work itself.
    vxAFTestEntity* probe = NewEntity(FIGURE_ENTITY + 1, "probe");
    ASSERT_TRUE(probe->af.Load(probe, "demo_figure"));
    probe->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    probe->af.SetPoseFromAnim(probe, 1300);
    const vxVec3 from = probe->af.GetPhysics()->bodies[0]->GetWorldOrigin();
    probe->af.SetPoseFromAnim(probe, 1400);
    const vxVec3 to = probe->af.GetPhysics()->bodies[0]->GetWorldOrigin();

    // The argument is how far back in milliseconds the anim is sampled for the velocities: 1400 -
    // 100 = 1300, the probe's first time.
    ent->af.StartFromCurrentPose(100);
    EXPECT_TRUE(ent->af.IsActive());
    EXPECT_EQ(ent->PhysicsObject(), ent->af.GetPhysics());
    EXPECT_EQ(ent->af.GetPoseTime(), 1400);
    const vxAFBody* root = ent->af.GetPhysics()->bodies[0];
    EXPECT_TRUE(root->GetWorldOrigin().Compare(to, 1e-4f));
    EXPECT_TRUE(root->GetLinearVelocity().Compare((to - from) / 0.1f, 1e-2f)) << root->GetLinearVelocity().ToString(4);
    EXPECT_TRUE(root->GetClipModel()->IsEnabled());
}

TEST_F(AFTest, UpdateAnimationAtRestRewritesOnce) {
    vxAFTestEntity* ent = Loaded();
    ent->af.Start();
    ent->af.Rest();
    // The first update after coming to rest still writes the final pose. The following ones return
    // false, since nothing has moved.
    EXPECT_TRUE(ent->af.UpdateAnimation());
    EXPECT_FALSE(ent->af.UpdateAnimation());
    EXPECT_FALSE(ent->af.UpdateAnimation());
    // Once awake the figure is written again, and the next rest counts as a new one: its pose is
    // written once and then left alone.
    ent->af.GetPhysics()->Activate();
    EXPECT_TRUE(ent->af.UpdateAnimation());
    game.time += 500;
    ent->af.Rest();
    EXPECT_TRUE(ent->af.UpdateAnimation());
    EXPECT_FALSE(ent->af.UpdateAnimation());
}

TEST_F(AFTest, AStuckBodyMovesOutAlongTheContactNormal) {
    developer.SetBool(true);
    vxAFTestEntity* ent = Loaded();
    vxAFBody* pelvis = Body(ent, "pelvis");
    // The box reaches 12 below its centre: 2 units into the floor.
    pelvis->current->worldOrigin = vxVec3(0, 0, 10);
    // The other two are lifted well clear of the floor, so the one warning and the one move can
    // come from the pelvis alone.
    Body(ent, "torso")->current->worldOrigin = vxVec3(0, 0, 80);
    Body(ent, "head")->current->worldOrigin = vxVec3(0, 0, 120);
    // The places were written straight into the body states. The clip models, which the test for
    // solids works with, follow only through this call.
    ent->af.GetPhysics()->UpdateClipModels();
    EXPECT_TRUE(ent->af.TestSolid());
    // The centre goes from 10 to 20, ten units along the normal and not just the 2 it was stuck
    // by, so the box ends with its bottom at 8.
    EXPECT_TRUE(pelvis->GetWorldOrigin().Compare(vxVec3(0, 0, 20), 1e-3f)) << pelvis->GetWorldOrigin().ToString(4);
    EXPECT_EQ(Body(ent, "torso")->GetWorldOrigin(), vxVec3(0, 0, 80));
    EXPECT_EQ(TakeWarnings(), std::vector<std::string>{"figure_1: body 'pelvis' stuck in 1 (normal = 0.00 0.00 1.00, "
                                                       "depth = 2.00)"});
    // The same stuck place with the test switched off: nothing is reported.
    af_testSolid.SetBool(false);
    pelvis->current->worldOrigin = vxVec3(0, 0, 10);
    ent->af.GetPhysics()->UpdateClipModels();
    EXPECT_FALSE(ent->af.TestSolid());
    // Put back because the variable is global and the fixture doesn't reset it.
    af_testSolid.SetBool(true);
}

TEST_F(AFTest, StateKeysWriteAndReadTheBodiesPlacement) {
    vxAFTestEntity* ent = Loaded();
    Body(ent, "pelvis")->current->worldOrigin = vxVec3(1.5f, -2.25f, 12.125f);
    Body(ent, "pelvis")->current->worldAxis = vxAngles(0, 90, 0).ToMat3();
    // A third has no exact decimal form. The text below shows the digits needed to get the same
    // float back.
    Body(ent, "torso")->current->worldOrigin = vxVec3(0, 0, 1.0f / 3.0f);
    Body(ent, "head")->current->worldOrigin = vxVec3(-4, 100, 0);
    Body(ent, "head")->current->worldAxis = vxAngles(0, 0, 10).ToMat3();
    vxDict state;
    ent->af.SaveState(state);
    ASSERT_EQ(state.GetNumKeyVals(), 3);
    std::string text;
    for (int i = 0; i < state.GetNumKeyVals(); i++) {
        text +=
            std::string(state.GetKeyVal(i)->GetKey().c_str()) + " = " + state.GetKeyVal(i)->GetValue().c_str() + "\n";
    }
    // A key for each body in the figure's order: origin first, then the rotation as three angles,
    // with the yaw of 90 as the fifth number.
    EXPECT_EQ(text,
              "body pelvis = 1.5 -2.25 12.125 0 90 0\n"
              "body torso = 0 0 0.33333334 0 0 0\n"
              "body head = -4 100 0 0 0 10\n");

    vxAFTestEntity* other = NewEntity(FIGURE_ENTITY + 1, "figure_2");
    ASSERT_TRUE(other->af.Load(other, "demo_figure"));
    // Where loading put it. It has to stay there, as its line is spoilt below.
    const vxVec3 torsoBefore = Body(other, "torso")->GetWorldOrigin();
    // One body the figure doesn't have, and one line with half its numbers. The good lines for
    // pelvis and head still have to be applied.
    state.Set("body tail", "1 2 3 0 0 0");
    state.Set("body torso", "1 2 3");
    other->af.LoadState(state);
    EXPECT_EQ(TakeWarnings(),
              (std::vector<std::string>{"Body part torso in articulated figure demo_figure needs six numbers: '1 2 3'",
                                        "Unknown body part tail in articulated figure demo_figure"}));
    EXPECT_EQ(Body(other, "pelvis")->GetWorldOrigin(), vxVec3(1.5f, -2.25f, 12.125f));
    EXPECT_TRUE(Body(other, "pelvis")->GetWorldAxis().Compare(vxAngles(0, 90, 0).ToMat3(), 1e-6f));
    EXPECT_TRUE(Body(other, "head")->GetWorldAxis().Compare(vxAngles(0, 0, 10).ToMat3(), 1e-6f));
    EXPECT_EQ(Body(other, "torso")->GetWorldOrigin(), torsoBefore);
    // The clip model has moved as well, so a loaded state doesn't leave collision behind at the
    // old place.
    EXPECT_EQ(Body(other, "head")->GetClipModel()->GetOrigin(), vxVec3(-4, 100, 0));

    // A place that is not finite leaves the body where it is.
    vxDict unusable;
    unusable.Set("body head", "nan 0 0 0 0 0");
    unusable.Set("body pelvis", "0 0 0 0 inf 0");
    other->af.LoadState(unusable);
    EXPECT_EQ(TakeWarnings(),
              (std::vector<std::string>{
                  "Body part head in articulated figure demo_figure needs finite numbers: 'nan 0 0 0 0 0'",
                  "Body part pelvis in articulated figure demo_figure needs finite numbers: '0 0 0 0 inf 0'"}));
    EXPECT_EQ(Body(other, "head")->GetWorldOrigin(), vxVec3(-4, 100, 0));
    // The pelvis line has a finite origin and one infinite angle, yet the rotation set before it
    // stands.
    EXPECT_TRUE(Body(other, "pelvis")->GetWorldAxis().Compare(vxAngles(0, 90, 0).ToMat3(), 1e-6f));
}

TEST_F(AFTest, BindConstraintsTieBodiesToTheWorldAndGoAgain) {
    vxAFTestEntity* ent = NewEntity();
    // The key's second word names the constraint, and the value holds its type, a body and, for
    // the two joint types, the model joint to anchor at. The last three keys each have one part
    // that can't be resolved: a joint, a body, a type.
    ent->spawnArgs.Set("bindConstraint hand", "ballAndSocket head eyelid");
    ent->spawnArgs.Set("bindConstraint fix", "fixed pelvis");
    ent->spawnArgs.Set("bindConstraint swivel", "universal torso body");
    ent->spawnArgs.Set("bindConstraint stray", "ballAndSocket head tail");
    ent->spawnArgs.Set("bindConstraint lost", "fixed wing");
    ent->spawnArgs.Set("bindConstraint odd", "slider head");
    ASSERT_TRUE(ent->af.Load(ent, "demo_figure"));
    ent->af.AddBindConstraints();
    EXPECT_TRUE(ent->af.HasBindConstraints());
    EXPECT_EQ(TakeWarnings(),
              (std::vector<std::string>{"vxAF::AddBindConstraints: joint 'tail' not found",
                                        "vxAF::AddBindConstraints: body 'wing' not found on entity 'figure_1'",
                                        "vxAF::AddBindConstraints: unknown constraint type 'slider' on entity "
                                        "'figure_1'"}));
    vxPhysics_AF* phys = ent->af.GetPhysics();
    // The figure's own two and the four that could be made: hand, fix, swivel and stray. The
    // unknown body and the unknown type added none.
    EXPECT_EQ(phys->GetNumConstraints(), 2 + 4);
    auto* hand = static_cast<vxAFConstraint_BallAndSocketJoint*>(phys->GetConstraintByName("hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetType(), AF_CONSTRAINT_BALLANDSOCKETJOINT);
    EXPECT_EQ(hand->GetBody1(), Body(ent, "head"));
    // No second body means the constraint holds the head to the world.
    EXPECT_EQ(hand->GetBody2(), nullptr);
    // The anchor is the eyelid's place in the model, not the centre of the head's body, which lies
    // at (2 0 58).
    EXPECT_TRUE(hand->GetAnchor().Compare(vxVec3(4, 0, 60), 1e-4f)) << hand->GetAnchor().ToString(4);
    auto* swivel = static_cast<vxAFConstraint_UniversalJoint*>(phys->GetConstraintByName("swivel"));
    ASSERT_NE(swivel, nullptr);
    EXPECT_TRUE(swivel->GetAnchor().Compare(vxVec3(0, 0, 32), 1e-4f));
    EXPECT_EQ(phys->GetConstraintByName("fix")->GetType(), AF_CONSTRAINT_FIXED);
    // A joint the model lacks anchors at the body.
    auto* stray = static_cast<vxAFConstraint_BallAndSocketJoint*>(phys->GetConstraintByName("stray"));
    ASSERT_NE(stray, nullptr);
    EXPECT_TRUE(stray->GetAnchor().Compare(Body(ent, "head")->GetWorldOrigin(), 1e-4f));

    ent->af.RemoveBindConstraints();
    EXPECT_FALSE(ent->af.HasBindConstraints());
    // Back to waist and neck: the removal takes what the bind keys added and leaves the
    // constraints of the declaration.
    EXPECT_EQ(phys->GetNumConstraints(), 2);
    EXPECT_NE(phys->GetConstraintByName("neck"), nullptr);
}

TEST_F(AFTest, SetConstraintPositionMovesOnlyWorldJoints) {
    vxAFTestEntity* ent = NewEntity();
    ent->spawnArgs.Set("bindConstraint hand", "ballAndSocket head eyelid");
    ent->spawnArgs.Set("bindConstraint fix", "fixed pelvis");
    ASSERT_TRUE(ent->af.Load(ent, "demo_figure"));
    ent->af.AddBindConstraints();
    TakeWarnings();
    // The anchor is given in world space and comes back unchanged, because this joint ties its
    // body to the world.
    ent->af.SetConstraintPosition("hand", vxVec3(10, 20, 30));
    auto* hand = static_cast<vxAFConstraint_BallAndSocketJoint*>(ent->af.GetPhysics()->GetConstraintByName("hand"));
    EXPECT_TRUE(hand->GetAnchor().Compare(vxVec3(10, 20, 30), 1e-4f)) << hand->GetAnchor().ToString(4);
    EXPECT_TRUE(TakeWarnings().empty());
    // Three refusals, each with its own warning: a name that isn't there, a joint between two
    // bodies of the figure, and a fixed constraint, which has no anchor to set.
    ent->af.SetConstraintPosition("elbow", vxVec3(0, 0, 0));
    ent->af.SetConstraintPosition("neck", vxVec3(0, 0, 0));
    ent->af.SetConstraintPosition("fix", vxVec3(0, 0, 0));
    EXPECT_EQ(TakeWarnings(), (std::vector<std::string>{"can't find a constraint with the name 'elbow'",
                                                        "constraint 'neck' does not bind to another entity",
                                                        "cannot set the constraint position for 'fix'"}));
}

TEST_F(AFTest, ImpulsesAndForcesReachTheBodyOfTheClipModel) {
    vxAFTestEntity* ent = Loaded();
    vxPhysics_AF* phys = ent->af.GetPhysics();
    vxAFBody* head = Body(ent, "head");
    // Clip model ~3 is the eyelid, held by the head; impulses below the threshold do nothing.
    ASSERT_EQ(phys->impulseThreshold, 1500.0f);
    // The impulse divided by the mass, that is multiplied by invMass. The push goes through the
    // head's centre, so none of it is lost to turning.
    const vxVec3 pushed(0, 0, 2000 * head->invMass);
    ent->af.ApplyImpulse(ent, -4, head->GetWorldOrigin(), vxVec3(0, 0, 2000));
    EXPECT_TRUE(head->GetLinearVelocity().Compare(pushed, 1e-3f)) << head->GetLinearVelocity().ToString(5);
    EXPECT_FALSE(phys->IsAtRest());
    // Below the threshold of 1500, so the velocity stays what the first push made it.
    ent->af.ApplyImpulse(ent, 2, head->GetWorldOrigin(), vxVec3(0, 0, 1000));
    EXPECT_TRUE(head->GetLinearVelocity().Compare(pushed, 1e-3f));
    vxImpactInfo info;
    ent->af.GetImpactInfo(ent, 2, head->GetWorldOrigin(), &info);
    EXPECT_FLOAT_EQ(info.invMass, head->invMass);
    // There is no body 9. The info still holds the head's values from the call above, so the zeros
    // show that it is cleared rather than left alone.
    ent->af.GetImpactInfo(ent, 9, head->GetWorldOrigin(), &info);
    EXPECT_EQ(info.invMass, 0.0f);
    EXPECT_EQ(info.position, vxVec3(0, 0, 0));
    // -1 stands for joint 0, the origin, which the pelvis holds.
    ent->af.AddForce(ent, -1, Body(ent, "pelvis")->GetWorldOrigin(), vxVec3(0, 0, 50));
    EXPECT_EQ(Body(ent, "pelvis")->current->externalForce[2], 50.0f);
    // With impact disabled neither way of pushing has an effect. A force that got through would
    // add up to 100 instead of staying at 50.
    phys->DisableImpact();
    ent->af.ApplyImpulse(ent, 2, head->GetWorldOrigin(), vxVec3(0, 0, 2000));
    EXPECT_TRUE(head->GetLinearVelocity().Compare(pushed, 1e-3f));
    ent->af.AddForce(ent, -1, Body(ent, "pelvis")->GetWorldOrigin(), vxVec3(0, 0, 50));
    EXPECT_EQ(Body(ent, "pelvis")->current->externalForce[2], 50.0f);
}

// The touch list is the caller's: it is filled up to its capacity and no further.
TEST_F(AFTest, TouchingEntitiesStopAtTheListsCapacity) {
    vxAFTestEntity* ent = Loaded();
    // Loading leaves the clip models disabled, and starting the figure enables them for contact.
    ent->af.Start();
    std::vector<std::unique_ptr<vxClipModel>> boxes;
    for (int i = 0; i < 3; i++) {
        vxEntity* other = game.Spawn(70 + i, 1, ("crate_" + std::to_string(i)).c_str());
        boxes.emplace_back(new vxClipModel(BoxTrm(vxVec3(-4, -4, -4), vxVec3(4, 4, 4))));
        boxes.back()->SetContents(CONTENTS_SOLID);
        // Three boxes 8 units wide with centres at x -6, 0 and 6, overlapping each other and
        // placed beside the pelvis at its height.
        boxes.back()->Link(game.clip, other, 0, vxVec3(6.0f * i - 6.0f, 8, 16), mat3Identity);
    }
    afTouch_t list[3];
    EXPECT_EQ(ent->af.GetTouchingEntities(list, 3), 3);
    afTouch_t one[1];
    // With room for one the search ends at the first find, though three boxes touch. Writing on
    // would run past the caller's array.
    EXPECT_EQ(ent->af.GetTouchingEntities(one, 1), 1);
    EXPECT_EQ(one[0].touchedByBody, Body(ent, "pelvis"));
    EXPECT_EQ(one[0].touchedEnt, one[0].touchedClipModel->GetEntity());
    // Each clip model once, with its entity.
    for (int i = 0; i < 3; i++) {
        for (int j = i + 1; j < 3; j++) {
            // A box touched by more than one body could otherwise fill the list by itself.
            EXPECT_NE(list[i].touchedClipModel, list[j].touchedClipModel);
        }
        EXPECT_NE(list[i].touchedEnt, ent);
    }
    boxes.clear();
}

TEST_F(AFTest, SaveRestoreSaveGivesTheSameBytes) {
    // Has to live through both the save and the restore, which find the entity's class by it.
    const vxFigureEntityClass figureClass;
    vxAFTestEntity* ent = NewEntity();
    ent->spawnArgs.Set("bindConstraint hand", "ballAndSocket head eyelid");
    ASSERT_TRUE(ent->af.Load(ent, "demo_figure"));
    ent->af.AddBindConstraints();
    ent->Animator().CycleAnim(ANIMCHANNEL_ALL, AF_DEMO_IDLE, 0, 0);
    ent->af.SetPoseFromAnim(ent, game.time);

    const std::vector<char> first = SaveFigure(ent, ent->af);
    vxAF restored;
    // The figure is read into an object of its own, so the entity's af stays unloaded and can't be
    // mistaken for the result.
    vxAFTestEntity* again = RestoreFigure(first, ent, restored);
    EXPECT_TRUE(TakeWarnings().empty());
    // The reference to the owner is resolved through the object table and gives the new entity,
    // not the one that was saved.
    EXPECT_EQ(restored.GetSelf(), again);
    EXPECT_TRUE(restored.IsLoaded());
    EXPECT_TRUE(restored.HasBindConstraints());
    EXPECT_EQ(restored.GetPoseTime(), game.time);
    EXPECT_EQ(restored.GetPhysics()->bodies[2]->GetWorldOrigin(), ent->af.GetPhysics()->bodies[2]->GetWorldOrigin());
    // The restored entity sits in another slot, but the record refers to it by its place in the
    // table, which is 1 both times.
    EXPECT_EQ(SaveFigure(again, restored), first);
}

// Taking the restored figure as the entity's physics once woke it: a ragdoll that had come to rest
// came back awake without a think, never rested again, and its record differed from the saved one.
TEST_F(AFTest, AFigureSavedAtRestComesBackAtRest) {
    const vxFigureEntityClass figureClass;
    vxAFTestEntity* ent = NewEntity();
    ASSERT_TRUE(ent->af.Load(ent, "demo_figure"));
    ent->af.Start();
    ASSERT_TRUE(ent->af.IsActive());
    game.time += 160;
    // The think that puts the figure to rest poses it once more.
    ent->af.GetPhysics()->PutToRest();
    ent->af.UpdateAnimation();
    const int restedAt = game.time;
    // Time goes on between rest and save, so a restore that took the current time as the start of
    // the rest would be 320 ms off.
    game.time += 320;

    const std::vector<char> first = SaveFigure(ent, ent->af);
    vxAF restored;
    vxAFTestEntity* again = RestoreFigure(first, ent, restored);
    EXPECT_EQ(again->PhysicsObject(), restored.GetPhysics());
    EXPECT_TRUE(restored.GetPhysics()->IsAtRest());
    EXPECT_EQ(restored.GetPhysics()->GetRestStartTime(), restedAt);
    EXPECT_FALSE(again->thinkFlags & THINK_PHYSICS);
    EXPECT_EQ(SaveFigure(again, restored), first);
    // The physics belongs to restored, a local that ends with this test, while the entity lives
    // until the fixture's destructor. Without letting go here the entity would be left pointing at
    // a destroyed object.
    again->ReplacePhysicsObject(nullptr);
}

// A record saved again after its restore: the offset of the first byte that differs, if any.
void ExpectSameBytes(const std::vector<char>& first, const std::vector<char>& second) {
    // Fatal, because the comparison below walks second as far as first reaches and would read past
    // a shorter one.
    ASSERT_EQ(second.size(), first.size());
    // Equal records run to the end and give the size itself. On a failure the value printed is the
    // offset to look for in the record.
    EXPECT_EQ(std::mismatch(first.begin(), first.end(), second.begin()).first - first.begin(),
              static_cast<long>(first.size()))
        << "the first byte that differs";
}

// The restore poses a resting figure again from its bodies, as the frame that put it to rest had
// done: as of that frame, with the animator's update flag left as the frames after it left it,
// and the joints built from that pose standing as built then. Posed as of the load, or with the
// joints marked stale, the record of the figure's animator differed from the saved one.
TEST_F(AFTest, ARestoredFigureAtRestIsPosedAsOfItsRest) {
    const vxFigureEntityClass figureClass;
    vxAFTestEntity* ent = NewEntity();
    ASSERT_TRUE(ent->af.Load(ent, "demo_figure"));
    ent->af.Start();
    game.time += 160;
    ent->af.GetPhysics()->PutToRest();
    ASSERT_TRUE(ent->af.UpdateAnimation());
    ASSERT_TRUE(ent->Animator().IsAnimating(game.time)) << "posed now";
    // The frame that draws the pose builds the joints from it and takes the flag down.
    ASSERT_TRUE(ent->Animator().BuildFrame(game.time));
    const int builtAt = game.time;
    // Stands in for the entity's frame after drawing. Left up, the flag would make the animator
    // count as animating and hide what is tested.
    ent->Animator().ClearForceUpdate();
    game.time += 320;
    // Checks the starting point: the animator is idle before the save, so if it animates after the
    // restore, the restore caused it.
    ASSERT_FALSE(ent->Animator().IsAnimating(game.time));

    // The animator's record is included this time, since a wrong pose time or update flag would
    // show there.
    const std::vector<char> first = SaveFigure(ent, ent->af, true);
    vxAF restored;
    vxAFTestEntity* again = RestoreFigure(first, ent, restored, true);
    EXPECT_TRUE(restored.GetPhysics()->IsAtRest());
    EXPECT_FALSE(again->Animator().ForcesUpdate());
    EXPECT_FALSE(again->Animator().IsAnimating(game.time));
    // The build time is 320 ms older than the load. An equal value means the joints weren't built
    // again.
    EXPECT_EQ(again->Animator().LastBuildTime(), builtAt) << "the saved joints stand";
    ExpectSameBytes(first, SaveFigure(again, restored, true));
    again->ReplacePhysicsObject(nullptr);
}

// A figure in flight that its entity has not posed since (a death ragdoll a few frames old): the
// restore poses it again from the bodies, yet the pose's time and the build of its joints stay as
// saved. Posed at the load's time, the animator counted as animating in the load's first frame
// and a save right after the load differed from the file.
TEST_F(AFTest, ARestoredFigureInFlightKeepsTheSavedPoseTimeAndBuild) {
    const vxFigureEntityClass figureClass;
    vxAFTestEntity* ent = NewEntity();
    ASSERT_TRUE(ent->af.Load(ent, "demo_figure"));
    ent->af.Start();
    game.time += 160;
    ASSERT_TRUE(ent->af.UpdateAnimation());
    const int posedAt = game.time;
    ASSERT_TRUE(ent->Animator().BuildFrame(game.time));
    ent->Animator().ClearForceUpdate();
    // Three 16 ms steps without UpdateAnimation, so the bodies' pose time lies behind the game's
    // time although the figure is awake.
    game.time += 48;

    const std::vector<char> first = SaveFigure(ent, ent->af, true);
    vxAF restored;
    vxAFTestEntity* again = RestoreFigure(first, ent, restored, true);
    ASSERT_FALSE(restored.GetPhysics()->IsAtRest()) << "in flight";
    // The saved time and not the current one, even though the restore has written the pose again
    // from the bodies.
    EXPECT_EQ(again->Animator().AFPoseTime(), posedAt);
    EXPECT_FALSE(again->Animator().IsAnimating(game.time));
    EXPECT_FALSE(again->Animator().ForcesUpdate());
    EXPECT_EQ(again->Animator().LastBuildTime(), posedAt) << "the saved joints stand";
    ExpectSameBytes(first, SaveFigure(again, restored, true));
    again->ReplacePhysicsObject(nullptr);
}

}  // namespace
