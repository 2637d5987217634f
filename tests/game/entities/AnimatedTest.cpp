// Animated props: the numbered sequence with and without "remove" and "auto_advance", the single
// anim and its re-activation, cycles that never end, "wait" 0, missing anims, the sound joint,
// footsteps, "launchMissiles" with one, none and several shots, and the record's save, restore,
// save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/anim/AnimCache.h"
#include "game/entities/Animated.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics.h"
#include "tests/game/TestEntities.h"
#include "tests/game/actors/AFTestAccess.h"
#include "tests/game/actors/IKTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/MemoryFiles.h"

namespace {

// Spawns animated props on a leg model held in memory and checks how they answer events. Prop
// gives a prop its model and keys and then runs its spawn by hand; after that a test activates it,
// moves the clock with Advance, and reads the anim index, the posted events, the warnings or the
// projectile count. The anims of the "legs" definition all read one four-frame file, so they have
// the same length and differ just in name. Length follows the current anim, so it is taken after
// the activation that chooses one.
const int ANIM_FRAMES = 4;

// Model definitions as the model tests parse them, sound shaders as the entity tests hand them.
class vxPropDecls : public vxModelDeclsDouble {
public:
    // Hands out the address of the name's map slot as the shader. A map never moves its nodes, so
    // a name keeps its pointer however many are added, and an unknown name gets a slot instead of
    // null. The pointer is good for comparing and passing on, not for reading as a shader.
    const vxSoundShader* FindSoundShader(const char* name, bool) override {
        return reinterpret_cast<const vxSoundShader*>(&slots[name]);
    }
    std::map<std::string, int> slots;
};

class AnimatedTest : public MapEntityTest {
protected:
    AnimatedTest() {
        files.files["anims/legs.md5anim"] = LegsAnimText(ANIM_FRAMES);
        models.models["models/legs.md5mesh"] = MakeLegs();
        propDecls.Define("legs",
                         "{\n mesh models/legs.md5mesh\n anim wave anims/legs.md5anim\n anim bow anims/legs.md5anim\n"
                         " anim nod anims/legs.md5anim\n anim idle anims/legs.md5anim\n}\n");
        // "proj" is a class that Projectiles can count; "not_proj" spawns another class, for the
        // call that must be refused.
        game.defs["proj"] = Keys({{"spawnclass", "vxPushTestProjectile"}, {"mass", "1"}, {"fuse", "60"}});
        game.defs["not_proj"] = Keys({{"spawnclass", "vxSpawnTestEntity"}});
        game.spawnForReal = true;
    }
    // The body runs before the members are destroyed, so the entities go while the file and
    // declaration doubles are still there. Entities use the model definition and its anims come
    // from the cache, hence the order: entities, definitions, cache.
    ~AnimatedTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        propDecls.Clear();
        animCache.Shutdown();
    }

    // A prop of the legs model: the entity's spawn first, then the prop's own with the keys. The
    // first is "prop", the next "prop2" and so on.
    vxAnimated* Prop(vxDict keys) {
        // The counter goes up before the name is built: the first call sees 0 and gives "prop",
        // the second sees 1 but builds the name from 2, giving "prop2". A call whose spawn then
        // fails has still used up its number.
        const std::string name = props++ ? "prop" + std::to_string(props) : "prop";
        vxAnimated* prop = Spawn<vxAnimated>(Keys({{"name", name.c_str()}}));
        // The prop's own spawn looks up anims and joints by name, so the model has to be set
        // before it.
        prop->GetAnimator()->SetModel("legs");
        for (int i = 0; i < keys.GetNumKeyVals(); i++) {
            prop->spawnArgs.Set(keys.GetKeyVal(i)->GetKey().c_str(), keys.GetKeyVal(i)->GetValue().c_str());
        }
        // Leaves just the warnings of the spawn below, and of what the test does next; those of an
        // earlier prop are dropped too.
        game.warnings.clear();
        // The qualified name bypasses virtual dispatch, so exactly this class's Spawn runs, now
        // that the keys are in place.
        prop->vxAnimated::Spawn();
        return prop;
    }
    // The extra keys are set last, after the three-anim sequence they add to.
    static vxDict Numbered(std::initializer_list<std::pair<const char*, const char*>> more = {}) {
        vxDict keys = Keys({{"num_anims", "3"}, {"anim1", "wave"}, {"anim2", "bow"}, {"anim3", "nod"}});
        for (const auto& k : more) {
            keys.Set(k.first, k.second);
        }
        return keys;
    }
    // Runs the handler at once instead of queueing it, so the effects can be checked on the next
    // line without moving the clock.
    void Activate(vxEntity* ent, vxEntity* by = nullptr) { ent->ProcessEventNow1(&EV_Activate, by); }
    int Length(vxAnimated* prop) { return prop->GetAnimator()->AnimLength(prop->CurrentAnim()); }
    int Projectiles() const {
        int count = 0;
        for (vxEntity* ent : game.entities) {
            count += ent && ent->IsOfClass(vxPushTestProjectile::Type);
        }
        return count;
    }

    int props = 0;
    vxMemoryFiles files;
    // Each swap is declared after the double it points to, so it is destroyed before that double.
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxPropDecls propDecls;
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &propDecls};
};

// The index counts the anims already started: 0 after the spawn, though "wave" is already the
// current anim, then 1, 2 and 3. The fourth activation plays nothing; it hides the prop and
// rewinds to 0. The fifth shows it again and starts "wave", which makes the index 1.
TEST_F(AnimatedTest, ThreeAnimsPlayInTurnThenHideThenStartAgain) {
    vxAnimated* prop = Prop(Numbered());
    vxAnimator* animator = prop->GetAnimator();
    EXPECT_EQ(prop->CurrentAnim(), animator->GetAnim("wave"));
    EXPECT_EQ(prop->CurrentAnimIndex(), 0);
    for (const char* name : {"wave", "bow", "nod"}) {
        Activate(prop);
        EXPECT_FALSE(prop->IsHidden());
        EXPECT_EQ(prop->CurrentAnim(), animator->GetAnim(name));
        EXPECT_EQ(animator->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), animator->GetAnim(name));
        EXPECT_EQ(PostedAt(prop, &EV_AnimDone), game.time + Length(prop));
        // One 16 ms step past the end serves the end event, so none is left pending and PostedAt
        // gives -1.
        Advance(Length(prop) + 16);
        EXPECT_EQ(PostedAt(prop, &EV_AnimDone), -1);
    }
    EXPECT_EQ(prop->CurrentAnimIndex(), 3);
    Activate(prop);
    EXPECT_TRUE(prop->IsHidden());
    EXPECT_EQ(prop->CurrentAnimIndex(), 0);
    Activate(prop);
    EXPECT_FALSE(prop->IsHidden());
    EXPECT_EQ(prop->CurrentAnimIndex(), 1);
    EXPECT_EQ(prop->CurrentAnim(), animator->GetAnim("wave"));
}

TEST_F(AnimatedTest, RemoveDeletesThePropWhenTheLastAnimEnds) {
    vxAnimated* prop = Prop(Numbered({{"remove", "1"}}));
    // Taken now because the prop is gone by the last check, which may look at the entity slot but
    // not through the pointer.
    const int number = prop->entityNumber;
    Activate(prop);
    Advance(Length(prop) + 16);
    Activate(prop);
    Advance(Length(prop) + 16);
    ASSERT_EQ(game.entities[number], prop);
    Activate(prop);
    EXPECT_FALSE(prop->IsHidden());
    // Stops 16 ms short of the end; the 32 ms below then land 16 ms past it, which pins the
    // removal to the end of the anim.
    Advance(Length(prop) - 16);
    ASSERT_EQ(game.entities[number], prop);  // still in its last anim
    EXPECT_FALSE(prop->IsHidden());
    Advance(32);
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(AnimatedTest, AutoAdvanceRunsTheWholeSequenceFromOneActivation) {
    vxAnimated* prop = Prop(Numbered({{"auto_advance", "1"}}));
    Activate(prop);
    // One length serves for the whole sequence because the three anims share a file. The end of
    // each anim starts the next, so the index goes 1, 2, 3 and, after the third end, back to 0.
    const int length = Length(prop);
    Advance(length + 16);
    EXPECT_EQ(prop->CurrentAnimIndex(), 2);
    Advance(length + 16);
    EXPECT_EQ(prop->CurrentAnimIndex(), 3);
    // After the last the sequence hides and rewinds.
    Advance(length + 16);
    EXPECT_TRUE(prop->IsHidden());
    EXPECT_EQ(prop->CurrentAnimIndex(), 0);
}

TEST_F(AnimatedTest, EndlessCyclesNeverReportTheirEnd) {
    vxAnimated* looping = Prop(Keys({{"anim", "wave"}, {"cycle", "-1"}}));
    Activate(looping);
    EXPECT_TRUE(looping->Activated());
    EXPECT_EQ(PostedAt(looping, &EV_AnimDone), -1);

    // Here just the last anim loops: the first still posts its end, while the second, at index 2,
    // posts none.
    vxAnimated* lastLoops =
        Prop(Keys({{"num_anims", "2"}, {"anim1", "wave"}, {"anim2", "bow"}, {"loop_last_anim", "1"}}));
    Activate(lastLoops);
    EXPECT_GE(PostedAt(lastLoops, &EV_AnimDone), 0);
    Advance(Length(lastLoops) + 16);
    Activate(lastLoops);
    EXPECT_EQ(lastLoops->CurrentAnimIndex(), 2);
    EXPECT_EQ(PostedAt(lastLoops, &EV_AnimDone), -1);
}

TEST_F(AnimatedTest, SingleAnimIgnoresActivationWhilePlaying) {
    vxEntity* first = SpawnTest(Keys({{"name", "first"}}));
    vxEntity* second = SpawnTest(Keys({{"name", "second"}}));
    vxAnimated* prop = Prop(Keys({{"anim", "bow"}, {"cycle", "2"}}));
    Activate(prop, first);
    const int done = PostedAt(prop, &EV_AnimDone);
    // Two cycles put the end at twice the anim's length. The second activation falls inside that
    // time, so the first activator is kept until the end event clears the activated state.
    EXPECT_EQ(done, game.time + 2 * Length(prop));
    Activate(prop, second);
    EXPECT_EQ(prop->Activator(), first);
    // The parameter holds the start time in negative seconds: a start at 2000 ms gives -2.
    EXPECT_FLOAT_EQ(prop->GetRenderEntity()->shaderParms[4], -game.time * 0.001f);
    Advance(done - game.time + 16);
    EXPECT_FALSE(prop->Activated());
    Activate(prop, second);
    EXPECT_EQ(prop->Activator(), second);
}

TEST_F(AnimatedTest, WaitZeroActivatesOnTheFirstServicedFrame) {
    vxAnimated* prop = Prop(Keys({{"anim", "wave"}, {"wait", "0"}}));
    EXPECT_FALSE(prop->Activated());
    // The spawn posts the activation for the current time instead of running it, so the prop is
    // idle until the next frame and then counts as its own activator. Without the key nothing is
    // posted.
    EXPECT_EQ(PostedAt(prop, &EV_Activate), game.time);
    Advance(16);
    EXPECT_TRUE(prop->Activated());
    EXPECT_EQ(prop->Activator(), prop);

    vxAnimated* never = Prop(Keys({{"anim", "wave"}}));
    EXPECT_EQ(PostedAt(never, &EV_Activate), -1);
}

TEST_F(AnimatedTest, StartPoseHideAndBlendFollowTheKeys) {
    vxAnimated* posed = Prop(Keys({{"anim", "wave"}, {"blend_in", "6"}}));
    EXPECT_EQ(posed->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), posed->CurrentAnim());
    // A single anim that is already shown as the start pose drops its blend to 0, while the hidden
    // numbered prop below keeps its 6 frames. A "start_anim" is shown in place of "anim".
    EXPECT_EQ(posed->BlendFrames(), 0);

    vxAnimated* hidden = Prop(Numbered({{"hide", "1"}, {"blend_in", "6"}}));
    EXPECT_TRUE(hidden->IsHidden());
    EXPECT_EQ(hidden->BlendFrames(), 6);

    vxAnimated* idling = Prop(Keys({{"anim", "wave"}, {"start_anim", "idle"}}));
    EXPECT_EQ(idling->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), idling->GetAnimator()->GetAnim("idle"));
}

// An anim its model left out because the converted file stays cut: the prop warns and stands in
// its pose, whether it was to pose in it or play it, and the map goes on.
TEST_F(AnimatedTest, AnAnimLeftOutOfItsModelWarnsAndThePropStandsStill) {
    // The list is filled just around this Define, so the file counts as cut for this definition
    // alone.
    models.cutAnims = {"anims/cut.md5anim"};
    propDecls.Define("cutlegs",
                     "{\n mesh models/legs.md5mesh\n anim wave anims/cut.md5anim\n anim idle anims/legs.md5anim\n}\n");
    models.cutAnims.clear();
    for (const char* key : {"anim", "start_anim"}) {
        SCOPED_TRACE(key);
        // Built without Prop because it needs the other model, and named after the key so that the
        // warning tells the two cases apart.
        vxAnimated* prop = Spawn<vxAnimated>(Keys({{"name", key}}));
        prop->GetAnimator()->SetModel("cutlegs");
        prop->spawnArgs.Set(key, "wave");
        game.warnings.clear();
        EXPECT_EQ(ErrorOf([&] { prop->vxAnimated::Spawn(); }), "");
        EXPECT_EQ(game.warnings, (std::vector<std::string>{std::string("vxAnimated '") + key +
                                                           "' at (0 0 0): anim 'wave' did not load; it stays in "
                                                           "its pose"}));
        // Number 0 stands for no anim, both in the prop and on the animator's channel.
        EXPECT_EQ(prop->CurrentAnim(), 0);
        EXPECT_EQ(prop->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), 0);
    }
}

TEST_F(AnimatedTest, MissingAnimsStopTheSpawnOrWarnInPlay) {
    EXPECT_EQ(ErrorOf([&] {
                  Prop(Keys({{"anim", "nope"}}));
              }),
              "vxAnimated 'prop' at (0 0 0): cannot find anim 'nope'");
    EXPECT_EQ(ErrorOf([&] {
                  Prop(Keys({{"anim", "wave"}, {"start_anim", "gone"}}));
              }),
              "vxAnimated 'prop2' at (0 0 0): cannot find anim 'gone'");
    // A missing numbered anim shows up only when its turn comes: the spawn and "wave" pass, and
    // the second activation, made while "wave" still plays, moves on to the missing one. The name
    // is "prop3" because the two failed spawns above used up their numbers.
    vxAnimated* prop = Prop(Keys({{"num_anims", "2"}, {"anim1", "wave"}, {"anim2", "nope"}}));
    Activate(prop);
    Activate(prop);
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"missing anim 'nope' on prop3"}));
    EXPECT_FALSE(prop->IsHidden());
    EXPECT_EQ(prop->CurrentAnim(), 0);
}

TEST_F(AnimatedTest, SoundsComeFromTheSoundJointOrTheModelOrigin) {
    vxAnimated* prop = Prop(Keys({{"sound_bone", "waist"}}));
    vxVec3 origin;
    vxMat3 axis;
    EXPECT_TRUE(prop->ComputeSoundOrigin(origin, axis));
    EXPECT_NEAR((origin - vxVec3(0, 0, 40)).Length(), 0.0f, 1e-4f);

    vxAnimated* lost = Prop(Keys({{"sound_bone", "tail"}}));
    EXPECT_EQ(lost->SoundJoint(), -1);
    EXPECT_EQ(game.warnings,
              (std::vector<std::string>{"vxAnimated 'prop2' at (0 0 0): cannot find joint 'tail' for sound playback"}));
    // A value that is not the answer, so the check shows that the call writes the model origin
    // even without a joint.
    origin.Set(9, 9, 9);
    EXPECT_TRUE(lost->ComputeSoundOrigin(origin, axis));
    EXPECT_EQ(origin, vxVec3(0, 0, 0));

    lost->spawnArgs.Set("snd_footstep", "step");
    lost->ProcessEventNow(&EV_FootstepLeft);
    EXPECT_NE(std::find(sounds.calls.begin(), sounds.calls.end(), "start 3"), sounds.calls.end());
}

TEST_F(AnimatedTest, LaunchMissilesFiresTheShotsItIsGiven) {
    const struct {
        int shots;
        float frameDelay;
        int fired;
    } cases[] = {{1, 2, 1}, {0, 2, 1}, {-4, 2, 1}, {3, 2.9f, 3}, {3, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shots);
        vxAnimated* prop = Prop(Keys({{"snd_missile", "shot"}}));
        // Counting from here keeps shots left by earlier cases out of the result. The first shot
        // leaves within the event itself; the rest come from the update event during the 400 ms.
        const int before = Projectiles();
        prop->ProcessEventNow6(&EV_LaunchMissiles, "proj", "sound", "foot_l", "waist", c.shots, c.frameDelay);
        EXPECT_EQ(Projectiles() - before, 1);
        EXPECT_STREQ(prop->spawnArgs.GetString("projectilename"), "proj");
        EXPECT_STREQ(prop->spawnArgs.GetString("missilesound"), "sound");
        if (c.fired > 1) {
            EXPECT_EQ(PostedAt(prop, &EV_LaunchMissilesUpdate), game.time + FRAME2MS(static_cast<int>(c.frameDelay)));
        } else {
            EXPECT_EQ(PostedAt(prop, &EV_LaunchMissilesUpdate), -1);
        }
        Advance(400);
        EXPECT_EQ(Projectiles() - before, c.fired);
    }
}

// An unknown projectile warns and fires nothing, an unknown target joint warns, and an unknown
// launch joint or a definition of another class is a game error. One projectile is in the world
// after the first three calls.
TEST_F(AnimatedTest, LaunchMissilesRefusesBadProjectilesAndJoints) {
    vxAnimated* prop = Prop(vxDict());
    prop->ProcessEventNow6(&EV_LaunchMissiles, "nothing", "", "foot_l", "waist", 1, 0.0f);
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"vxAnimated 'prop' at (0 0 0): unknown projectile 'nothing'"}));
    EXPECT_EQ(Projectiles(), 0);

    EXPECT_EQ(ErrorOf([&] { prop->ProcessEventNow6(&EV_LaunchMissiles, "proj", "", "nope", "waist", 1, 0.0f); }),
              "Unknown joint 'nope'");
    game.warnings.clear();
    prop->ProcessEventNow6(&EV_LaunchMissiles, "proj", "", "foot_l", "tail", 1, 0.0f);
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"vxAnimated 'prop' at (0 0 0): unknown target joint 'tail'"}));
    EXPECT_EQ(Projectiles(), 1);

    EXPECT_EQ(ErrorOf([&] { prop->ProcessEventNow6(&EV_LaunchMissiles, "not_proj", "", "foot_l", "waist", 1, 0.0f); }),
              "vxAnimated 'prop' at (0 0 0): in 'launchMissiles' call 'not_proj' is not an vxProjectile");
}

TEST_F(AnimatedTest, RagdollKeyLoadsTheFigureWithTheEntitysAnimator) {
    vxAnimated* plain = Prop(vxDict());
    EXPECT_FALSE(plain->LoadAF());
    EXPECT_EQ(plain->GetAF()->GetAnimator(), nullptr);
    // The key alone ties the figure to the prop's animator, even though no figure gets loaded
    // here.
    vxAnimated* ragdoll = Prop(Keys({{"ragdoll", "af/legs"}}));
    EXPECT_EQ(ragdoll->GetAF()->GetAnimator(), ragdoll->GetAnimator());

    // Nothing without a loaded figure.
    ragdoll->ProcessEventNow(&EV_StartRagdoll);
    EXPECT_FALSE(ragdoll->IsActiveAF());
}

// Waits on the figure's start from the current pose.
TEST_F(AnimatedTest, StartRagdollStartsTheLoadedFigureOnce) {
    vxAnimated* prop = Prop(Keys({{"ragdoll", "af/legs"}}));
    // Marks the figure as loaded by hand, since the declarations here define no "af/legs".
    vxAFTestAccess::SetLoaded(*prop->GetAF(), prop, true);
    prop->ProcessEventNow(&EV_StartRagdoll);
    EXPECT_TRUE(prop->IsActiveAF());
}

TEST_F(AnimatedTest, SaveRestoreSaveGivesTheSameBytes) {
    vxEntity* by = SpawnTest(Keys({{"name", "by"}}));
    vxAnimated* prop = Prop(Numbered({{"sound_bone", "knee_r"}, {"blend_in", "3"}}));
    Activate(prop, by);
    // The second activation brings the index to 2, so the record differs from that of a fresh prop
    // and the copy has to take its state from it.
    Activate(prop, by);
    const std::vector<char> saved = SavedRecord(*prop);
    vxAnimated* copy = Prop(vxDict());
    RestoreRecord(*copy, saved);
    EXPECT_EQ(SavedRecord(*copy), saved);
    EXPECT_EQ(copy->CurrentAnimIndex(), 2);
    EXPECT_EQ(copy->Activator(), by);

    // A record whose joints or anims the model lacks is a damaged save.
    std::vector<char> bad = saved;
    const int joint = 77;
    // The sound joint fills the four bytes that start nine from the end; in a 100-byte record
    // those are bytes 91 to 94. A field added after it in the record moves this offset.
    memcpy(&bad[bad.size() - 9], &joint, 4);
    EXPECT_NE(ErrorOf([&] { RestoreRecord(*copy, bad); }).find("sound joint 77"), std::string::npos);
}

}  // namespace
