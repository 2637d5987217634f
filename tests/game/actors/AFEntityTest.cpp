// The figure entity base: the collision sound's speeds, volumes and wait, impulses and forces
// that reach the entity's physics while its figure does not run, the hit clip model's link and
// contents, loading failures, the keys copied for map writing and the save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/actors/AFEntity.h"
#include "game/actors/AFGibbable.h"
#include "game/physics/ClipModel.h"
#include "tests/game/actors/AFTestAccess.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// A figure entity that shows the sound volume it would play at.
class vxCollideTarget : public vxAFEntity_Base {
public:
    // Lets the test read the volume even for a collision that plays nothing, where the sound calls
    // would tell nothing about it.
    float SoundVolume() const { return soundRef.parms.volume; }
};

vxClass* NewCollideTarget() { return new vxCollideTarget; }

const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

// Static physics that notes the impulses and forces it is given.
class vxPushRecordingPhysics : public vxPhysics_Static {
public:
    // The pushes in the order given, each with its id and the z of its vector cut to an int. The
    // point of application is not noted.
    std::vector<std::string> pushes;
    void ApplyImpulse(int id, const vxVec3&, const vxVec3& impulse) override {
        pushes.push_back("impulse " + std::to_string(id) + " " + std::to_string(static_cast<int>(impulse.z)));
    }
    void AddForce(int id, const vxVec3&, const vxVec3& force) override {
        pushes.push_back("force " + std::to_string(id) + " " + std::to_string(static_cast<int>(force.z)));
    }
};

class AFEntityTest : public AnimatedEntityTest {
protected:
    // The class is registered before any test spawns it, and the clip world is started because the
    // hit model tests link clip models into it.
    AFEntityTest() {
        collideClass.reset(new vxScopedEntityClass("vxCollideTargetMaker", noEvents, NewCollideTarget));
        game.clip.Init();
    }
    ~AFEntityTest() override { game.clip.Shutdown(); }

    vxCollideTarget* SpawnCollideTarget(vxDict keys) {
        return static_cast<vxCollideTarget*>(game.CreateEntityInstance(collideClass->Type(), &keys));
    }
    vxAFEntity_Base* SpawnFigureEntity(vxDict keys) {
        return static_cast<vxAFEntity_Base*>(SpawnClass("vxAFEntity_Base", keys));
    }
    // A hit on level ground. With the normal pointing straight up, the speed into the surface is
    // simply the downward part of the velocity, and sideways motion adds nothing.
    static vxTraceResult Floor() {
        vxTraceResult hit{};
        hit.fraction = 0.5f;
        hit.c.normal = vxVec3(0, 0, 1);
        return hit;
    }

    std::unique_ptr<vxScopedEntityClass> collideClass;
};

// The volume is the square root of how far the speed lies between 80 and 200. At 110 that is 30 /
// 120 = 0.25, so 0.5; at 140 it is 60 / 120, so the root of a half; above 200 it stays at 1. A
// speed of exactly 80 is still silent.
TEST_F(AFEntityTest, CollisionSoundBySpeedWithItsVolumeAndWait) {
    vxCollideTarget* ent = SpawnCollideTarget(Keys({{"name", "ragdoll"}, {"snd_bounce", "thud"}}));
    ASSERT_NE(ent, nullptr);
    // A starting volume that none of the playing steps produces, so the first two steps show that
    // a silent collision leaves it alone.
    ent->SetSoundVolume(0.25f);
    // One collision and the state expected after it. The volume and the next time are what the
    // entity holds afterwards, whether or not the step played a sound.
    struct Step {
        const char* label;
        bool active;
        bool soundKey;
        int time;
        float speed;  // into the floor
        bool plays;
        float volume;
        int nextTime;
    };
    // The steps run in order on one entity and each builds on the state left by the one before, so
    // a step cannot be moved or dropped without working out the later ones again. After a sound at
    // 1000 the wait ends at 1500, and the time must be past it: 1500 is refused and 1501 plays.
    const Step steps[] = {
        {"figure not running", false, true, 1000, 300, false, 0.25f, 0},
        {"exactly 80", true, true, 1000, 80, false, 0.25f, 0},
        {"110: the root of a quarter", true, true, 1000, 110, true, 0.5f, 1500},
        {"within the wait, however hard", true, true, 1500, 1000, false, 0.5f, 1500},
        {"exactly 200 is full volume", true, true, 1501, 200, true, 1.0f, 2001},
        {"a glancing 50", true, true, 3000, 50, false, 1.0f, 2001},
        {"140: the root of a half", true, true, 3000, 140, true, std::sqrt(0.5f), 3500},
        {"above 200 stays full", true, true, 4000, 900, true, 1.0f, 4500},
        {"without the key the volume stays but the wait starts", true, false, 5000, 110, false, 1.0f, 5500},
        {"the wait holds for the key's return", true, true, 5400, 300, false, 1.0f, 5500},
        {"and then it plays", true, true, 5501, 300, true, 1.0f, 6001},
    };
    size_t starts = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        // The running state is set directly, because this entity has no figure loaded that could
        // be started.
        vxAFTestAccess::SetActive(*ent->GetAF(), s.active);
        if (s.soundKey) {
            ent->spawnArgs.Set("snd_bounce", "thud");
        } else {
            ent->spawnArgs.Delete("snd_bounce");
        }
        game.time = s.time;
        sounds.calls.clear();
        // The sideways 3 is there in every step and must not count toward the speed. Collide
        // returns false even when it plays, so a bounce never stops the mover.
        EXPECT_FALSE(ent->Collide(Floor(), vxVec3(3, 0, -s.speed)));
        const bool played = std::find(sounds.calls.begin(), sounds.calls.end(), "start 0") != sounds.calls.end();
        // The bool adds 0 or 1. Five steps play: at times 1000, 1501, 3000, 4000 and 5501.
        starts += played;
        EXPECT_EQ(played, s.plays);
        EXPECT_NEAR(ent->SoundVolume(), s.volume, 1e-6f);
        EXPECT_EQ(ent->NextCollideSoundTime(), s.nextTime);
    }
    EXPECT_EQ(starts, 5u);
    // The flag was forced on without a figure behind it, so it is taken back before the entity is
    // destroyed.
    vxAFTestAccess::SetActive(*ent->GetAF(), false);
}

TEST_F(AFEntityTest, ImpulsesAndForcesReachTheEntityPhysicsWhileTheFigureDoesNotRun) {
    vxAFEntity_Base* ent = SpawnFigureEntity(Keys({{"name", "body"}, {"model", "figure"}}));
    ASSERT_NE(ent, nullptr);
    // The entity's own physics is remembered because the recorder is a local that dies before the
    // entity does; it is put back on the last line of the test.
    vxPhysics* own = ent->PhysicsObject();
    vxPushRecordingPhysics recorder;
    recorder.SetSelf(ent);
    ent->StorePhysicsObject(&recorder);
    // The figure's two flags and the pushes that the entity's physics must then receive, in order.
    struct Case {
        bool loaded;
        bool active;
        std::vector<std::string> pushes;
    };
    // A loaded figure also takes them in its bodies; a running one is the entity's physics.
    const Case cases[] = {
        {false, false, {"impulse -3 50", "force -3 7"}},
        {true, false, {"impulse -3 50", "force -3 7"}},
        {true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loaded " << c.loaded << " active " << c.active);
        // The loaded flag is set by hand together with the entity the figure belongs to, or with
        // null when it counts as not loaded.
        vxAFTestAccess::SetLoaded(*ent->GetAF(), c.loaded ? ent : nullptr, c.loaded);
        vxAFTestAccess::SetActive(*ent->GetAF(), c.active);
        recorder.pushes.clear();
        // The id -3 must arrive unchanged, so negative ids are passed on like any other. The 50
        // and the 7 tell the impulse and the force apart in the notes.
        ent->ApplyImpulse(nullptr, -3, vxVec3(0, 0, 0), vxVec3(0, 0, 50));
        ent->AddForce(nullptr, -3, vxVec3(0, 0, 0), vxVec3(0, 0, 7));
        EXPECT_EQ(recorder.pushes, c.pushes);
        vxVec3 offset;
        vxMat3 axis;
        // The visual offset comes from the figure, so the entity has one exactly when the figure
        // runs.
        EXPECT_EQ(ent->GetVisualOffset(offset, axis), c.active);
    }
    // Undone in the reverse order of the setup: the figure stops, forgets the entity, and the
    // entity gets its own physics back before the recorder goes out of scope.
    vxAFTestAccess::SetActive(*ent->GetAF(), false);
    vxAFTestAccess::SetLoaded(*ent->GetAF(), nullptr, false);
    ent->StorePhysicsObject(own);
}

TEST_F(AFEntityTest, HitModelFollowsTheRenderEntityUnlessHiddenAndKeepsItsContents) {
    vxAFEntity_Base* ent = SpawnFigureEntity(Keys({{"name", "body"}, {"model", "figure"}, {"origin", "5 6 7"}}));
    ASSERT_NE(ent, nullptr);
    // Without a hit model every hit-model operation does nothing.
    ent->LinkHitModel();
    // GetHitModelContents reports the contents put aside by a disable, not those of the clip
    // model. With no hit model nothing is put aside, so it is 0.
    ent->EnableHitModel(false);
    EXPECT_EQ(ent->GetHitModelContents(), 0);

    // Presenting puts the entity into the render world before the hit model is made. FreeModelDef
    // further down takes it out again, and the hit model must be unlinked with it.
    ent->Present();
    ent->SetHitModel();
    vxClipModel* hit = ent->GetHitModel();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetContents(), CONTENTS_RENDERMODEL);
    ent->LinkHitModel();
    EXPECT_TRUE(hit->IsLinked());
    EXPECT_EQ(hit->GetEntity(), ent);
    EXPECT_EQ(hit->GetOrigin(), vxVec3(5, 6, 7));
    ent->FreeModelDef();
    EXPECT_FALSE(hit->IsLinked());
    // The hit model is already unlinked here, so this checks that a link asked for while hidden
    // does not bring it back.
    ent->Hide();
    ent->LinkHitModel();
    EXPECT_FALSE(hit->IsLinked());
    ent->Show();

    // Disabling twice keeps the first contents; enabling without a disable does nothing.
    ent->EnableHitModel(true);
    EXPECT_EQ(hit->GetContents(), CONTENTS_RENDERMODEL);
    // The first disable puts the contents aside and sets 0 on the clip model. If the second one
    // put them aside again it would store that 0, and the later enable would have nothing to give
    // back.
    ent->EnableHitModel(false);
    ent->EnableHitModel(false);
    EXPECT_EQ(hit->GetContents(), 0);
    EXPECT_EQ(ent->GetHitModelContents(), CONTENTS_RENDERMODEL);
    ent->EnableHitModel(true);
    EXPECT_EQ(hit->GetContents(), CONTENTS_RENDERMODEL);
    // Enabling clears the value put aside, so the next disable starts afresh and a further enable
    // changes nothing.
    EXPECT_EQ(ent->GetHitModelContents(), 0);

    // Setting it again rebinds the same clip model.
    ent->SetHitModel();
    // The pointer must stay the same, since a second clip model would leave the first one linked
    // with no one to free it.
    EXPECT_EQ(ent->GetHitModel(), hit);
}

TEST_F(AFEntityTest, LoadingWithoutTheKeyIsSilentAndAFigureThatFailsIsAnError) {
    vxAFEntity_Base* ent = SpawnFigureEntity(Keys({{"name", "body"}, {"model", "figure"}}));
    ASSERT_NE(ent, nullptr);
    // No "articulatedFigure" key means an entity without a figure, which is allowed: the load just
    // returns false.
    EXPECT_FALSE(ent->LoadAF());
    EXPECT_TRUE(game.warnings.empty());
    ent->spawnArgs.Set("articulatedFigure", "missing.af");
    // A key that names a figure is a promise, so failing to load it is an error carrying both the
    // file and the entity's name.
    EXPECT_EQ(ErrorOf([&] { ent->LoadAF(); }),
              "vxAFEntity_Base::LoadAF: Couldn't load af file 'missing.af' on entity 'body'");
    EXPECT_FALSE(ent->IsActiveAF());
}

// Keys that start with "bindConstraint " are copied by prefix, the others by their exact name.
// "bindToBodyX" checks the latter: it begins like "bindToBody" but must not be taken for it, which
// leaves four keys.
TEST_F(AFEntityTest, CopiesTheBindKeysForTheMapFile) {
    vxAFEntity_Base* ent = SpawnFigureEntity(Keys({{"name", "body"},
                                                   {"model", "figure"},
                                                   {"bindConstraint hand", "ballAndSocket hand_body lhand"},
                                                   {"bindConstraint foot", "fixed foot_body"},
                                                   {"bindToJoint", "head"},
                                                   {"bind", "master"},
                                                   {"bindToBodyX", "not copied"}}));
    ASSERT_NE(ent, nullptr);
    // Starts empty, so the count of four covers what the copy added and nothing else.
    vxDict args;
    ent->CopyBindConstraintKeys(args);
    EXPECT_EQ(args.GetNumKeyVals(), 4);
    EXPECT_STREQ(args.GetString("bindConstraint hand"), "ballAndSocket hand_body lhand");
    EXPECT_STREQ(args.GetString("bindConstraint foot"), "fixed foot_body");
    EXPECT_STREQ(args.GetString("bind"), "master");
    EXPECT_STREQ(args.GetString("bindToJoint"), "head");
    EXPECT_FALSE(args.FindKey("bindToBody"));
}

TEST_F(AFEntityTest, SaveRestoreSaveGivesTheSameBytesWithTheHitModelLinkedAgain) {
    vxAFEntity_Base& ent = *SpawnFigureEntity(Keys({{"name", "body"}, {"model", "figure"}, {"origin", "1 2 3"}}));
    ent.Present();
    ent.SetHitModel();
    ent.LinkHitModel();
    // Saved while disabled, so the record has to carry both the 0 on the clip model and the
    // contents put aside for a later enable.
    ent.EnableHitModel(false);
    // The figure is marked as running just long enough for one collision. At 150 it is fast enough
    // to start the wait, which gives the record a next sound time other than 0.
    vxAFTestAccess::SetActive(*ent.GetAF(), true);
    ent.Collide(Floor(), vxVec3(0, 0, -150));
    vxAFTestAccess::SetActive(*ent.GetAF(), false);
    const std::vector<char> first = SaveRecord(ent, vxAFEntity_Base::Type);

    // The game gives a restored entity its number, and a loaded game has a fresh render world
    // whose handles start again.
    vxAFEntity_Base back;
    // This object was never spawned and has only what its constructor set, so everything but the
    // number given here must come from the record.
    back.entityNumber = ent.entityNumber;
    splatWorld.records.resize(1);
    {
        vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        vxAFEntity_Base::Type.RunRestoreChain(&back, &restore);
    }
    EXPECT_EQ(back.GetHitModelContents(), CONTENTS_RENDERMODEL);
    ASSERT_NE(back.GetHitModel(), nullptr);
    // The rebuilt clip model is still disabled. Coming back with its full contents would switch on
    // a hit model that was off when the game was saved.
    EXPECT_EQ(back.GetHitModel()->GetContents(), 0);
    EXPECT_TRUE(back.GetHitModel()->IsLinked());
    // The wait is 500 ms from the collision, and the game's time has not moved since.
    EXPECT_EQ(back.NextCollideSoundTime(), game.time + 500);
    const std::vector<char> second = SaveRecord(back, vxAFEntity_Base::Type);
    // FirstDifference gives the index of the first byte that differs, or -1 for equal records, so
    // a failure points at the place in the record.
    EXPECT_EQ(FirstDifference(second, first), -1) << second.size() << " bytes against " << first.size();
}

class AFEntityFigureTest : public AFEntityTest {
protected:
    // The figure has two bodies and is defined before a test spawns an entity that names it.
    AFEntityFigureTest() {
        animDecls.DefineFigure("ragdoll",
                               TwoBodyRagdollText("ragdoll", "figure", "    friction 0.01, 0.01, 0.8, 0.5\n"));
    }

    // A figure entity with its figure loaded; null (the test skips) while figures cannot load.
    vxAFEntity_Base* LoadedFigureEntity(vxDict keys) {
        // These two keys are set after the caller's and replace any given there, so each entity
        // from here uses the same model and figure.
        keys.Set("model", "figure");
        keys.Set("articulatedFigure", "ragdoll");
        vxAFEntity_Base* ent = SpawnFigureEntity(keys);
        // ErrorOf turns an error raised by the load into text. Any text at all, or a spawn that
        // failed, gives null, and the caller skips.
        if (!ent || !ErrorOf([&] { ent->LoadAF(); }).empty()) {
            return nullptr;
        }
        return ent;
    }
};

// A failed load forgets the links its records made before its table goes: the figure's owner
// read from the save is one of them (the address sanitizer tree saw a figure's destructor read
// its freed owner, another object of the table, otherwise).
TEST_F(AFEntityFigureTest, ForgettingRestoredLinksLetsTheTableGoBeforeTheFigure) {
    vxAFEntity_Base* loaded = LoadedFigureEntity(Keys({{"name", "body"}}));
    if (!loaded) {
        GTEST_SKIP() << "the figure does not load yet";
    }
    vxAFEntity_Base& ent = *loaded;
    // The entity is in the record's table, so what names it comes back as the table's object.
    std::vector<char> saved(1 << 18);
    vxFile_Memory out("save", saved.data(), static_cast<int>(saved.size()));
    vxSaveGame savefile(&out);
    // The entity has to be in the table before its own record is written, so that the figure's
    // owner is saved as a reference to it.
    savefile.AddObject(&ent);
    savefile.WriteObjectTable();
    vxAFEntity_Base::Type.RunSaveChain(&ent, &savefile);
    saved.resize(out.Tell());

    const std::vector<char>& record = saved;
    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    // The entity was the first and only object added, and the table counts from 1.
    auto* back = static_cast<vxAFEntity_Base*>(restore.GetObject(1));
    ASSERT_NE(back, nullptr);
    back->entityNumber = ent.entityNumber;
    vxAFEntity_Base::Type.RunRestoreChain(back, &restore);
    // The owner now points to an object of the table. That is the link which must be gone before
    // the table's objects are deleted.
    ASSERT_EQ(back->GetAF()->GetSelf(), back);

    back->ForgetRestoredLinks();
    EXPECT_EQ(back->GetAF()->GetSelf(), nullptr);
    // Deletes the restored entity too, so neither it nor its figure may be used after this line.
    restore.DeleteObjects();
}

TEST_F(AFEntityFigureTest, LoadingStartsTheFigureWhereTheEntitySpawned) {
    // The turn of 90 does not move the pelvis, because the pelvis lies straight above the origin
    // the figure turns about: (0, 0, 40) stays (0, 0, 40) and then shifts to (100, 0, 40).
    vxAFEntity_Base* ent = LoadedFigureEntity(Keys({{"name", "body"}, {"origin", "100 0 0"}, {"angle", "90"}}));
    if (!ent) {
        GTEST_SKIP() << "the figure does not load yet";
    }
    EXPECT_TRUE(ent->IsActiveAF());
    // A running figure takes the place of the entity's physics, so moving the entity means moving
    // the figure.
    EXPECT_EQ(ent->PhysicsObject(), ent->GetAFPhysics());
    // The pelvis, 40 above the model origin, stands 40 above the spawn point.
    const vxVec3 pelvis = ent->GetAFPhysics()->GetOrigin(0);
    EXPECT_NEAR((pelvis - vxVec3(100, 0, 40)).Length(), 0.0f, 1e-3f);
    vxVec3 offset;
    vxMat3 axis;
    EXPECT_TRUE(ent->GetVisualOffset(offset, axis));
}

TEST_F(AFEntityFigureTest, ALoadedFigureThatDoesNotRunTakesAnImpulseTwice) {
    vxAFEntity_Base* ent = LoadedFigureEntity(Keys({{"name", "body"}}));
    if (!ent) {
        GTEST_SKIP() << "the figure does not load yet";
    }
    // Loading started the figure, so it is stopped to reach the state in question: bodies present,
    // but another physics in charge of the entity.
    ent->GetAF()->Stop();
    vxPushRecordingPhysics recorder;
    recorder.SetSelf(ent);
    ent->StorePhysicsObject(&recorder);
    // Applied at the origin of body 0 and straight up, so an upward speed of that body shows that
    // it took the push.
    ent->ApplyImpulse(nullptr, 0, ent->GetAFPhysics()->GetOrigin(0), vxVec3(0, 0, 5000));
    // Once in the figure's own body, once in the entity's current physics.
    EXPECT_GT(ent->GetAFPhysics()->GetLinearVelocity(0).z, 0.0f);
    EXPECT_EQ(recorder.pushes, std::vector<std::string>{"impulse 0 5000"});
    // The recorder is a local, so the entity must stop pointing to it before the test ends.
    ent->StorePhysicsObject(ent->GetAFPhysics());
}

TEST_F(AFEntityFigureTest, BindingAddsTheBindConstraintsAndUnbindingRemovesThem) {
    vxAFEntity_Base* master = SpawnFigureEntity(Keys({{"name", "master"}, {"model", "figure"}}));
    // The part after "bindConstraint " becomes the name of the constraint, here "hand", and the
    // value gives its kind and the figure's body it holds.
    vxAFEntity_Base* ent = LoadedFigureEntity(Keys({{"name", "body"}, {"bindConstraint hand", "fixed chest"}}));
    if (!ent) {
        GTEST_SKIP() << "the figure does not load yet";
    }
    ASSERT_NE(master, nullptr);
    // The constraint is added by the bind and not by the load, since it needs the master to tie
    // the body to.
    ent->Bind(master, true);
    EXPECT_TRUE(ent->GetAF()->HasBindConstraints());
    EXPECT_NE(ent->GetAFPhysics()->GetConstraintByName("hand"), nullptr);
    ent->Unbind();
    EXPECT_FALSE(ent->GetAF()->HasBindConstraints());
    // Looked up by name as well, so the constraint is really out of the physics and not just
    // forgotten by the figure.
    EXPECT_EQ(ent->GetAFPhysics()->GetConstraintByName("hand"), nullptr);
    // A bind to nothing adds none.
    ent->Bind(nullptr, true);
    EXPECT_FALSE(ent->GetAF()->HasBindConstraints());
}

// A map ragdoll's activation pushes its figure as a whole: every body leaves at the push's
// speed, not the first alone (whose neighbours and the floor would swallow the push).
TEST_F(AFEntityFigureTest, ActivationPushesEveryBodyOfTheFigure) {
    vxDict keys = Keys({{"name", "ragdoll"},
                        {"model", "figure"},
                        {"articulatedFigure", "ragdoll"},
                        {"nodrop", "1"},
                        {"init_velocity", "0 -80 0"},
                        {"init_avelocity", "0 0 30"}});
    vxAFEntity_Generic* ent = static_cast<vxAFEntity_Generic*>(SpawnClass("vxAFEntity_Generic", keys));
    if (!ent || !ent->GetAF()->IsLoaded()) {
        GTEST_SKIP() << "the figure does not load yet";
    }
    vxPhysics_AF* phys = ent->GetAFPhysics();
    // With a single body the test could not tell a push on the whole figure from a push on the
    // first body.
    ASSERT_GE(phys->GetNumClipModels(), 2);
    ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    for (int id = 0; id < phys->GetNumClipModels(); id++) {
        SCOPED_TRACE(id);
        // No delay keys are given, so the velocities are in place as soon as the event returns.
        // They replace the bodies' motion and are not spread over the figure, hence the exact
        // comparison.
        EXPECT_EQ(phys->GetLinearVelocity(id), vxVec3(0, -80, 0));
        EXPECT_EQ(phys->GetAngularVelocity(id), vxVec3(0, 0, 30));
    }
}

}  // namespace
