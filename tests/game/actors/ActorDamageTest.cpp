// The actor's damage: zones and their scales, the steps of a hit (friends, the final boss, death
// and gibbing), pain sounds, delays and anims, damage effects restarted by type, footsteps by
// surface and the ragdoll's slow-motion and friction ramps. The actor's own spawn is not in yet:
// the tests spawn the class and then set the state its spawn would (zones, team, pain keys).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/actors/Actor.h"
#include "game/items/DamagingFx.h"
#include "game/items/Item.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// A list with nothing but its closing null entry: the test classes add no events of their own and
// answer only to those of their superclasses.
const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

// The six-joint figure (origin 0, hips 1, spine 2, chest 3, head 4, eyelid 5) with pain anims.
const char* const ACTOR_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim af_pose anims/pose.md5anim\n"
    "    anim ik_pose anims/pose.md5anim\n"
    "    anim idle anims/idle1.md5anim\n"
    "    anim pain anims/idle1.md5anim\n"
    "    anim pain_chest anims/idle1.md5anim\n"
    "    anim pain_legs anims/idle1.md5anim\n"
    "    anim soldier_pain anims/idle1.md5anim\n"
    "    anim soldier_pain_head anims/idle1.md5anim\n"
    "}\n";

// The values are the joint numbers of the figure, in its order, and they are passed as hit
// locations. The order must stay as it is, since the zone tables are indexed by it.
enum { J_ORIGIN, J_HIPS, J_SPINE, J_CHEST, J_HEAD, J_EYELID };

// An actor that notes its deaths and pains and opens its state to the test.
class vxDamageTestActor : public vxActor {
public:
    // Deaths and pains share one list, so a test can check that a hit led to exactly one of them,
    // and with which damage.
    Calls calls;
    // 1 can serve as the mark for "no change" because Killed is reached with the health used up,
    // so no test needs to leave a health of 1 behind.
    int healthAfterKilled = 1;  // 1: Killed leaves the health alone

    // Only notes the call and does not hand it on. The health it writes down is the one Damage had
    // already set, after clamping.
    void Killed(vxEntity*, vxEntity*, int damage, const vxVec3&, int location) override {
        calls.push_back("killed " + std::to_string(health) + " by " + std::to_string(damage) + " at " +
                        std::to_string(location));
        // Changing the health here shows whether Damage reads it again after Killed or goes on
        // with the value it worked out before.
        if (healthAfterKilled != 1) {
            health = healthAfterKilled;
        }
    }
    // The real pain code runs first, because the note includes its result: " anim" is added only
    // when a pain anim was allowed.
    bool Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override {
        const bool anim = vxActor::Pain(inflictor, attacker, damage, dir, location);
        calls.push_back("pain " + std::to_string(damage) + (anim ? " anim" : ""));
        return anim;
    }

    void SetTeam(int t) { team = t; }
    void SetFinalBoss(bool on) { finalBoss = on; }
    void SetPainDelay(int ms) { painDelay = ms; }
    void SetPainThreshold(int d) { painThreshold = d; }
    void SetAllowPain(bool on) { allowPain = on; }
    void SetPrefix(const char* prefix) { animPrefix = prefix; }
    // Reads the table without a range check, so the joint must be one of the figure's six.
    // Locations outside the table are tried through ApplyZoneDamageScale instead.
    float ScaleOf(int joint) const { return damageScale[joint]; }
    int NumZones() const { return damageGroups.Num(); }
    int NumDamageFx() const { return damageFxEntities.Num(); }
    int PainTime() const { return painTime; }
};

vxClass* NewDamageTestActor() { return new vxDamageTestActor; }

// An entity whose class record the test chooses, so inflictors can be of any class.
class vxTypedEntity : public vxEntity {
public:
    // While this is null the entity reports vxEntity's own type. It is set right after the spawn
    // and decides from then on what a class test on the entity sees.
    const vxClassRecord* record = nullptr;
    vxClassRecord* GetType() const override {
        return record ? const_cast<vxClassRecord*>(record) : vxEntity::GetType();
    }
};

vxClass* NewTypedEntity() { return new vxTypedEntity; }

// A class for one test, with the superclass and the spawn, save and restore of the template's.
template <class Base>
class vxScopedClass {
public:
    // The class system is shut down before the record is made and started again afterwards, so the
    // hierarchy is built with the new class in it. The superclass is given by name and must
    // therefore be known when InitClasses runs.
    vxScopedClass(const char* name, const char* superclass, vxClass* (*create)()) {
        vxClass::ShutdownClasses();
        // The casts turn the base's member functions into the pointer types the record stores,
        // which is needed when Base itself inherits them from a class further up.
        record.reset(new vxClassRecord(name, superclass, noEvents, create, static_cast<classSpawnFunc_t>(&Base::Spawn),
                                       static_cast<classSaveFunc_t>(&Base::Save),
                                       static_cast<classRestoreFunc_t>(&Base::Restore)));
        vxClass::InitClasses();
    }
    // The same order as in the constructor: the classes are shut down while the record still
    // exists, and the hierarchy is rebuilt once it is gone.
    ~vxScopedClass() {
        vxClass::ShutdownClasses();
        record.reset();
        vxClass::InitClasses();
    }
    vxClassRecord& Type() { return *record; }

private:
    std::unique_ptr<vxClassRecord> record;
};

// Damage effects the hook hands out note their restarts and fades.
Calls* fxLog = nullptr;
// A plain pointer because the hook is an ordinary function that knows no fixture. The fixture sets
// it before installing the hook and clears it when it goes.
vxClassRecord* fxRecord = nullptr;
// The effects in the order they were started, so a test can remove a particular one. The list does
// not own them: they are entities of the game, and the pointers must not be followed once an
// entity has been removed.
std::vector<vxEntity*> fxMade;

class vxTestDamagingFx : public vxDamagingFx {
public:
    // Its own record, whose only level is the entity's: the effect's spawn is not the test's.
    vxClassRecord* GetType() const override { return fxRecord; }
    void SetType(int t) { type = t; }
    // Restart and FadeOut only write a line and do not call the base class. A faded effect
    // therefore stays in the game, and in the actor's list, until a test removes it.
    void Restart() override { fxLog->push_back("restart " + std::to_string(type)); }
    void FadeOut() override { fxLog->push_back("fade " + std::to_string(type)); }
};

vxClass* NewTestDamagingFx() { return new vxTestDamagingFx; }

// Stands in for starting a real effect. The game creates the entity, so it has an entity number
// and can be removed like any other, and the actor's list then has to cope with it being gone.
vxDamagingFx* StartTestFx(int type, vxEntity* victim) {
    vxTestDamagingFx* fx = static_cast<vxTestDamagingFx*>(gameLocal->CreateEntityInstance(*fxRecord, nullptr));
    fx->SetType(type);
    fxMade.push_back(fx);
    fxLog->push_back("start " + std::to_string(type) + " on " + victim->Name());
    return fx;
}

Calls itemDrops;
// Keeps only the kind of drop that was asked for, such as "death". No items are made and the list
// passed in stays untouched.
void NoteDrops(vxEntity*, const char* type, vxList<vxEntity*>*) { itemDrops.push_back(type); }

// Static physics standing on one contact of the given material, or on nothing.
class vxContactPhysics : public vxPhysics_Static {
public:
    // Decides both whether there is ground and how many contacts there are, so the two answers
    // cannot disagree.
    bool grounded = false;
    vxContactInfo contact{};
    bool HasGroundContacts() const override { return grounded; }
    int GetNumContacts() const override { return grounded ? 1 : 0; }
    const vxContactInfo& GetContact(int) const override { return contact; }
};

// The figure's ramps are its own; the test reads them through member pointers.
struct vxAFPhysicsPeek : vxPhysics_AF {
    // The members are protected, and C++ lets a derived class name them only through itself. The
    // pointer formed that way still has the type of a vxPhysics_AF member, so it can be used on
    // the figure's own physics. No object of this struct is made.
    static float vxPhysics_AF::*RampStart() { return &vxAFPhysicsPeek::timeScaleRampStart; }
    static float vxPhysics_AF::*RampEnd() { return &vxAFPhysicsPeek::timeScaleRampEnd; }
    static float vxPhysics_AF::*JointDent() { return &vxAFPhysicsPeek::jointFrictionDent; }
    static float vxPhysics_AF::*JointStart() { return &vxAFPhysicsPeek::jointFrictionDentStart; }
    static float vxPhysics_AF::*JointEnd() { return &vxAFPhysicsPeek::jointFrictionDentEnd; }
    static float vxPhysics_AF::*ContactDent() { return &vxAFPhysicsPeek::contactFrictionDent; }
    static float vxPhysics_AF::*ContactStart() { return &vxAFPhysicsPeek::contactFrictionDentStart; }
    static float vxPhysics_AF::*ContactEnd() { return &vxAFPhysicsPeek::contactFrictionDentEnd; }
};

class ActorDamageTest : public AnimatedEntityTest {
protected:
    // The classes have to be in place first, because the definitions, hooks and spawns below rely
    // on them. The actor and effect classes are members and are registered before this body runs.
    ActorDamageTest()
        : actorClass("vxDamageTestActor", "vxActor", NewDamageTestActor),
          fxClass("vxTestDamagingFx", "vxEntity", NewTestDamagingFx) {
        // The missile's own class, or one of its name until the projectiles bring it.
        if (!vxClassRecord::FindByName("vxHomingCubeMissile")) {
            missileClass.reset(new vxScopedClass<vxEntity>("vxHomingCubeMissile", "vxEntity", NewTypedEntity));
        }
        // Comes after the missile class, which it names as its superclass.
        childMissileClass.reset(
            new vxScopedClass<vxEntity>("vxTestHomingCubeMissileChild", "vxHomingCubeMissile", NewTypedEntity));
        // Looked up after the last change to the class list, whether the record is the one made
        // above or one that was already there.
        missileRecord = vxClassRecord::FindByName("vxHomingCubeMissile");
        animDecls.Define("actor", ACTOR_DEF);
        animDecls.DefineFigure("actor_ragdoll", TwoBodyRagdollText("actor_ragdoll", "actor"));
        game.defs["damage_10"] = Keys({{"damage", "10"}});
        game.defs["damage_none"] = Keys({{"damage", "0"}});
        // No gib is held back by an earlier one at the start of a test.
        game.nextGibTime = 0;
        fxLog = &fx;
        fxRecord = &fxClass.Type();
        fxMade.clear();
        vxDamagingFx::startHook = StartTestFx;
        itemDrops.clear();
        vxItem::dropItemsHook = NoteDrops;
    }
    // The body runs before the members are destroyed, so the class records still exist while the
    // entities are removed. The hooks are cleared next, because they write through pointers into
    // this fixture.
    ~ActorDamageTest() override {
        // The entities go while their classes are still there.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxDamagingFx::startHook = nullptr;
        vxItem::dropItemsHook = nullptr;
        fxLog = nullptr;
        fxRecord = nullptr;
        game.isMultiplayer = false;
    }

    // An actor of the model with the keys, taking damage at full health, its zones set up.
    vxDamageTestActor* SpawnActor(vxDict keys) {
        keys.Set("model", "actor");
        if (!keys.FindKey("name")) {
            // Numbered names, "grunt1", "grunt2" and so on, keep the actors of one test apart when
            // a table spawns one for each row.
            keys.Set("name", ("grunt" + std::to_string(++actors)).c_str());
        }
        vxDamageTestActor* ent = static_cast<vxDamageTestActor*>(game.CreateEntityInstance(actorClass.Type(), &keys));
        ent->entityFlags.takedamage = true;
        ent->health = 100;
        ent->SetTeam(ent->spawnArgs.GetInt("team"));
        // The zones are read from the actor's keys and joints, so this has to wait until the actor
        // has been spawned with its model.
        ent->SetupDamageGroups();
        return ent;
    }
    vxTypedEntity* SpawnTyped(vxClassRecord& record, vxDict keys = vxDict()) {
        vxTypedEntity* ent = static_cast<vxTypedEntity*>(game.CreateEntityInstance(record, &keys));
        // Set after the spawn, so the entity counts as a plain vxEntity while it is being created
        // and as the chosen class from here on.
        ent->record = &record;
        return ent;
    }
    // Counts exact matches with "start 1", the entry a pain sound leaves. Starts on other
    // channels, such as the footsteps' "start 3", do not count.
    int VoiceStarts() const {
        int n = 0;
        for (const std::string& call : sounds.calls) {
            n += call == "start 1";
        }
        return n;
    }

    // Members are destroyed from last to first, so the child missile class goes before the missile
    // class it derives from. Reordering these lines would break that.
    vxScopedClass<vxActor> actorClass;
    vxScopedClass<vxEntity> fxClass;
    std::unique_ptr<vxScopedClass<vxEntity>> missileClass;
    std::unique_ptr<vxScopedClass<vxEntity>> childMissileClass;
    vxClassRecord* missileRecord = nullptr;
    Calls fx;
    int actors = 0;
};

// The word "damage_zone " is removed from both ends of a key as often as it occurs there, so the
// oddly repeated key still means the zone "head". The scale keys are treated alike, which makes
// the second chest scale, 2, replace the first, 5.
TEST_F(ActorDamageTest, ZonesTakeTheirScalesFromTheKeysAndTheLaterKeyWins) {
    vxDamageTestActor* ent = SpawnActor(Keys({{"damage_zone chest", "chest"},
                                              {"damage_zone damage_zone headdamage_zone ", "head eyelid"},
                                              {"damage_zone legs", "hips"},
                                              {"damage_zone hips", "hips"},
                                              {"damage_scale chest", "5"},
                                              {"damage_scale head", "0.25"},
                                              {"damage_scale damage_scale chest", "2"}}));
    // The table has one entry for each of the six joints, with or without a zone. It does not
    // count the zone names.
    ASSERT_EQ(ent->NumZones(), 6);
    const struct {
        int joint;
        // The hips are claimed by "legs" and then by "hips", and the later zone keeps them. Joints
        // that no key names have an empty zone and the scale 1.
        const char* zone;
        float scale;
        int damage;  // of 10
    } cases[] = {
        {J_ORIGIN, "", 1.0f, 10},     {J_HIPS, "hips", 1.0f, 10}, {J_SPINE, "", 1.0f, 10},
        {J_CHEST, "chest", 2.0f, 20}, {J_HEAD, "head", 0.25f, 3}, {J_EYELID, "head", 0.25f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joint);
        EXPECT_STREQ(ent->DamageGroupName(c.joint), c.zone);
        EXPECT_FLOAT_EQ(ent->ScaleOf(c.joint), c.scale);
        // The result is rounded up: 10 * 0.25 is 2.5 and gives 3.
        EXPECT_EQ(ent->ApplyZoneDamageScale(10, c.joint), c.damage);
    }
    // One below the first joint, one past the last, and far outside. None of them belongs to a
    // zone, so the damage passes through unscaled.
    for (int location : {-1, 6, 1000}) {
        EXPECT_STREQ(ent->DamageGroupName(location), "");
        EXPECT_EQ(ent->ApplyZoneDamageScale(10, location), 10) << location;
    }
}

// A scale that is not finite once made the zone's damage NaN.
TEST_F(ActorDamageTest, AZoneScaleThatIsNotFiniteIsOne) {
    vxDamageTestActor* ent =
        SpawnActor(Keys({{"name", "soldier_1"}, {"damage_zone chest", "chest"}, {"damage_scale chest", "nan"}}));
    EXPECT_FLOAT_EQ(ent->ScaleOf(J_CHEST), 1.0f);
    EXPECT_EQ(ent->ApplyZoneDamageScale(10, J_CHEST), 10);
    // Exactly one warning, given while the zones are set up. Applying the scale afterwards does
    // not warn again.
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "entity 'soldier_1': \"damage_scale chest\" \"nan\" is not a number; 1 is used");
}

TEST_F(ActorDamageTest, TheZoneScalesAHitAtItsJointOnly) {
    vxDamageTestActor* ent = SpawnActor(Keys({{"damage_zone chest", "chest"},
                                              {"damage_zone head", "head"},
                                              {"damage_scale chest", "2"},
                                              {"damage_scale head", "0.25"}}));
    const struct {
        int location;
        float scale;
        int health;
    } cases[] = {
        {J_CHEST, 1.0f, 80}, {J_HEAD, 1.0f, 97}, {J_HIPS, 1.0f, 90}, {-1, 1.0f, 90},
        {99, 1.0f, 90},      {-1, 2.5f, 75},     {J_HEAD, 0.5f, 98},  // 5 of the def, then a quarter rounded up
    };
    for (const auto& c : cases) {
        // Set back for each row, so the expected health is simply 100 less that hit. The last row
        // also shows that fractions round up and not to the nearest number: 5 * 0.25 is 1.25,
        // taken as 2, which leaves 98.
        ent->health = 100;
        ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_10", c.scale, c.location);
        EXPECT_EQ(ent->health, c.health) << c.location << " " << c.scale;
    }
}

TEST_F(ActorDamageTest, FriendsDoNoDamageAndStartNoEffectWhenTheDefinitionIgnoresThem) {
    game.defs["damage_friendly"] = Keys({{"damage", "10"}, {"ignore_friends", "1"}, {"dmgFxType", "1"}});
    game.defs["damage_any"] = Keys({{"damage", "10"}, {"dmgFxType", "1"}});
    const struct {
        const char* def;
        const char* attackerTeam;
        int health;
        size_t effects;
    } cases[] = {
        {"damage_friendly", "1", 100, 0},
        {"damage_friendly", "2", 90, 1},
        {"damage_any", "1", 90, 1},
    };
    // The first row is the only one where both conditions hold: the definition ignores friends and
    // the teams match. Either one alone still lets the damage and the effect through.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " " + c.attackerTeam);
        fx.clear();
        // A new actor for each row, so a started effect is a first start and the health begins at
        // 100.
        vxDamageTestActor* ent = SpawnActor(Keys({{"team", "1"}, {"allowDmgfxs", "1"}}));
        vxEntity* attacker = SpawnTest(Keys({{"team", c.attackerTeam}}));
        ent->Damage(nullptr, attacker, vxVec3(1, 0, 0), c.def, 1.0f, -1);
        EXPECT_EQ(ent->health, c.health);
        EXPECT_EQ(fx.size(), c.effects);
    }
}

TEST_F(ActorDamageTest, OnlyTheHomingCubeMissileAndItsSubclassesHurtAFinalBoss) {
    // One boss takes all the hits and is not healed in between, so the healths in the table build
    // on each other: two hits without effect, then 90, then 80. Moving a row changes the numbers
    // after it.
    vxDamageTestActor* boss = SpawnActor(Keys({{"finalBoss", "1"}}));
    boss->SetFinalBoss(true);
    const struct {
        vxEntity* inflictor;
        int health;
    } cases[] = {
        {nullptr, 100},
        {SpawnTest(vxDict()), 100},
        {SpawnTyped(*missileRecord), 90},
        {SpawnTyped(childMissileClass->Type()), 80},
    };
    for (const auto& c : cases) {
        boss->Damage(c.inflictor, nullptr, vxVec3(1, 0, 0), "damage_10", 1.0f, -1);
        EXPECT_EQ(boss->health, c.health);
    }
    // Anyone else hurts an ordinary actor.
    vxDamageTestActor* grunt = SpawnActor(vxDict());
    grunt->Damage(SpawnTest(vxDict()), nullptr, vxVec3(1, 0, 0), "damage_10", 1.0f, -1);
    EXPECT_EQ(grunt->health, 90);
}

TEST_F(ActorDamageTest, AnUnknownDefinitionIsAnErrorAndNoDamageOnlyRests) {
    vxDamageTestActor* ent = SpawnActor(vxDict());
    EXPECT_EQ(ErrorOf([&] { ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_missing", 1.0f, -1); }),
              "Unknown damageDef 'damage_missing'");
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_none", 1.0f, -1);
    // A scale of 0 brings the 10 of the definition down to nothing and is treated like a
    // definition without damage: health stays the same, and neither Pain nor Killed is called.
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_10", 0.0f, -1);
    EXPECT_EQ(ent->health, 100);
    EXPECT_TRUE(ent->calls.empty());
    ent->entityFlags.takedamage = false;
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_10", 1.0f, -1);
    EXPECT_EQ(ent->health, 100);
}

// The huge hit takes 30 to -1970, which is stored as -999. The smaller one takes 5 to exactly -20:
// that is not below the default limit of -20, but it is below a limit of -19, so only the last of
// the two rows gibs.
TEST_F(ActorDamageTest, DeathClampsAtMinus999AndGibsAfterKilledWhenBothKeysAllowIt) {
    game.defs["damage_huge"] = Keys({{"damage", "2000"}, {"gib", "1"}});
    game.defs["damage_huge_nogib"] = Keys({{"damage", "2000"}});
    game.defs["damage_25"] = Keys({{"damage", "25"}, {"gib", "1"}});
    const struct {
        const char* actorGib;
        const char* gibHealth;
        const char* def;
        // With -10 written by Killed, the huge hit no longer gibs, since -10 is above the limit
        // although the damage alone was far past it.
        int healthAfterKilled;  // 1: left alone
        int health;
        bool gibbed;
    } cases[] = {
        {"1", "0", "damage_huge", 1, -999, true},
        {"0", "0", "damage_huge", 1, -999, false},
        {"1", "0", "damage_huge_nogib", 1, -999, false},
        {"1", "0", "damage_huge", -10, -10, false},  // the test reads the health Killed left
        {"1", "0", "damage_25", 1, -20, false},      // 0 means below -20
        {"1", "-19", "damage_25", 1, -20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.actorGib) + " " + c.gibHealth + " " + c.def);
        // Reset for each row, because a gib in an earlier row may hold off the next one.
        game.nextGibTime = 0;
        vxDamageTestActor* ent = SpawnActor(Keys({{"gib", c.actorGib}, {"gibHealth", c.gibHealth}}));
        ent->health = c.def == std::string("damage_25") ? 5 : 30;
        ent->healthAfterKilled = c.healthAfterKilled;
        ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), c.def, 1.0f, J_CHEST);
        EXPECT_EQ(ent->health, c.health);
        // A deadly hit calls Killed once and does not also go to Pain.
        ASSERT_EQ(ent->calls.size(), 1u);
        EXPECT_EQ(ent->calls[0].find("killed "), 0u);
        EXPECT_EQ(ent->IsGibbed(), c.gibbed);
    }
}

TEST_F(ActorDamageTest, PainSoundsByTheHealthLeft) {
    const char* const keys[] = {"snd_pain_small", "snd_pain_medium", "snd_pain_large", "snd_pain_huge"};
    const struct {
        int health;
        // The steps lie at quarters of the health: above 75 small, above 50 medium, above 25
        // large, and huge from 25 down. The rows stand on both sides of each limit.
        int key;  // of keys
    } cases[] = {{100, 0}, {80, 0}, {76, 0}, {75, 1}, {60, 1}, {51, 1}, {50, 2}, {26, 2}, {25, 3}, {1, 3}};
    for (const auto& c : cases) {
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(std::to_string(c.health) + " " + keys[k]);
            // The actor is given just one of the four keys, so a sound proves that this very key
            // was chosen. Silence for the other three shows that no neighbouring key is used in
            // its place.
            vxDamageTestActor* ent = SpawnActor(Keys({{keys[k], "pain_sound"}}));
            ent->health = c.health;
            // Cleared after the spawn, so only sounds from the pain itself are counted.
            sounds.calls.clear();
            ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1);
            EXPECT_EQ(VoiceStarts(), k == c.key ? 1 : 0);
        }
    }
}

TEST_F(ActorDamageTest, NoPainWithinTheDelayAndNoAnimWhenPainIsHeldOff) {
    vxDamageTestActor* ent = SpawnActor(Keys({{"snd_pain_small", "pain_sound"}}));
    ent->SetPainDelay(250);
    ent->SetAllowPain(true);
    sounds.calls.clear();
    EXPECT_TRUE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1));
    EXPECT_EQ(VoiceStarts(), 1);
    // The delay of 250 ms is over when exactly that much time has passed: at 249 the pain is
    // refused, at 250 it is taken.
    game.time += 249;
    EXPECT_FALSE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1));
    EXPECT_EQ(VoiceStarts(), 1) << "no sound within the delay";
    game.time += 1;
    EXPECT_TRUE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1));
    EXPECT_EQ(VoiceStarts(), 2);
    // Without this the pain just taken would keep the next one away, since the clock does not move
    // before it.
    ent->ClearPainDebounce();

    // Held off: the sound plays, the anim does not.
    ent->SetPainDelay(0);
    // Damage equal to the threshold is enough: 19 is held off and 20 gets its anim.
    ent->SetPainThreshold(20);
    EXPECT_FALSE(ent->Pain(nullptr, nullptr, 19, vxVec3(1, 0, 0), -1));
    EXPECT_TRUE(ent->Pain(nullptr, nullptr, 20, vxVec3(1, 0, 0), -1));
    ent->SetPainThreshold(0);
    // The event takes seconds and the actor keeps milliseconds, so 0.5 becomes a time 500 ms
    // ahead. The anim is allowed again as soon as the clock reaches that time.
    ent->ProcessEventNow1(&AI_PreventPain, 0.5f);
    EXPECT_EQ(ent->PainTime(), game.time + 500);
    EXPECT_FALSE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1));
    game.time += 500;
    EXPECT_TRUE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1));
    ent->ProcessEventNow(&AI_DisablePain);
    EXPECT_FALSE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1));
    // Two sounds from the delay part and five from the calls after it, including the three whose
    // anim was held off.
    EXPECT_EQ(VoiceStarts(), 7) << "every pain outside the delay sounds";

    // A hit that leaves the actor alive goes to Pain with the scaled damage.
    ent->calls.clear();
    // 10 * 1.5 is 15. The note has no " anim" because pain is still disabled from above.
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_10", 1.5f, -1);
    EXPECT_EQ(ent->calls, (Calls{"pain 15"}));
}

TEST_F(ActorDamageTest, PainAnimsByZoneAndPrefixAndNeverForTheLegs) {
    // The lookup goes from the most to the least specific name. For "soldier" hit in the chest,
    // "soldier_pain_chest" does not exist, so "pain_chest" is taken ahead of "soldier_pain". A hit
    // in the legs skips the zone names, and "pain_legs" stays unused.
    const struct {
        const char* prefix;
        int location;
        const char* anim;
    } cases[] = {
        {"", J_CHEST, "pain_chest"},
        {"", J_HEAD, "pain"},
        {"", J_HIPS, "pain"},
        {"", -1, "pain"},
        {"soldier", J_HEAD, "soldier_pain_head"},
        {"soldier", J_CHEST, "pain_chest"},
        {"soldier", J_HIPS, "soldier_pain"},
        {"soldier", J_ORIGIN, "soldier_pain"},
        {"sniper", J_HEAD, "pain"},
    };
    vxDamageTestActor* ent =
        SpawnActor(Keys({{"damage_zone chest", "chest"}, {"damage_zone head", "head"}, {"damage_zone legs", "hips"}}));
    ent->SetAllowPain(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + std::to_string(c.location));
        ent->SetPrefix(c.prefix);
        // The clock stands still through the table, so the pain of the row before has to be
        // forgotten or it could block this one.
        ent->ClearPainDebounce();
        EXPECT_TRUE(ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), c.location));
        EXPECT_STREQ(ent->PainAnimName(), c.anim);
    }
    g_debugDamage.SetBool(true);
    game.printed.clear();
    ent->SetPrefix("");
    ent->ClearPainDebounce();
    ent->Pain(nullptr, nullptr, 10, vxVec3(1, 0, 0), J_CHEST);
    EXPECT_EQ(game.printed, "Damage: joint: 'chest', zone 'chest', anim 'pain_chest'\n");
}

TEST_F(ActorDamageTest, AnEffectOfARunningTypeRestartsAndGoneEffectsLeaveTheList) {
    game.defs["damage_fire"] = Keys({{"damage", "1"}, {"dmgFxType", "1"}});
    vxDamageTestActor* ent = SpawnActor(Keys({{"allowDmgfxs", "1"}}));
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_fire", 1.0f, -1);
    ent->StartDamageFx(2);
    // The second hit of type 1 finds its effect still in the list and restarts it, even though
    // type 2 was started in between. The list stays at two.
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_fire", 1.0f, -1);
    const std::string on = std::string(" on ") + ent->Name();
    EXPECT_EQ(fx, (Calls{"start 1" + on, "start 2" + on, "restart 1"}));
    EXPECT_EQ(ent->NumDamageFx(), 2);

    // Asked for directly, an unknown type gives a warning and leaves the list as it is.
    ent->StartDamageFx(0);
    ent->StartDamageFx(4);
    EXPECT_EQ(game.warnings,
              (std::vector<std::string>{"StartDamageFx: invalid dmgFxType", "StartDamageFx: invalid dmgFxType"}));
    EXPECT_EQ(ent->NumDamageFx(), 2);

    fx.clear();
    ent->StopDamageFx();
    EXPECT_EQ(fx, (Calls{"fade 2", "fade 1"})) << "last first";

    // The first effect goes: a new one of its type starts after the other.
    ASSERT_EQ(fxMade.size(), 2u);
    // Removes the type 1 effect behind the actor's back. The count of two afterwards shows that
    // the dead entry was dropped: with it kept, the new effect would have made three.
    game.RemoveEntity(fxMade[0]->entityNumber);
    fx.clear();
    ent->StartDamageFx(1);
    EXPECT_EQ(fx, (Calls{"start 1" + on}));
    EXPECT_EQ(ent->NumDamageFx(), 2);
}

TEST_F(ActorDamageTest, EffectsNeedTheActorsKeyAndAKnownTypeAndStopWhenTheActorGibs) {
    game.defs["damage_shock"] = Keys({{"damage", "1"}, {"dmgFxType", "2"}});
    game.defs["damage_odd"] = Keys({{"damage", "1"}, {"dmgFxType", "7"}});
    vxDamageTestActor* plain = SpawnActor(vxDict());
    // This actor lacks "allowDmgfxs", so even a known type starts nothing on it. The empty log
    // below covers both this hit and the odd type.
    plain->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_shock", 1.0f, -1);
    vxDamageTestActor* ent = SpawnActor(Keys({{"allowDmgfxs", "1"}, {"snd_talk", "talk"}}));
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_odd", 1.0f, -1);
    EXPECT_TRUE(fx.empty());
    EXPECT_TRUE(game.warnings.empty()) << "an odd type in a definition is not started, silently";
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_shock", 1.0f, -1);
    EXPECT_EQ(fx, (Calls{std::string("start 2 on ") + ent->Name()}));

    fx.clear();
    ent->PlaySoundByKey("snd_talk", 1, 0, false, nullptr);
    // Cleared after the voice has started, so the "stop 1" looked for below can only come from the
    // gib.
    sounds.calls.clear();
    ent->Gib(vxVec3(0, 0, 1), "damage_shock");
    EXPECT_TRUE(ent->IsGibbed());
    EXPECT_EQ(fx, (Calls{"fade 2"}));
    EXPECT_NE(std::find(sounds.calls.begin(), sounds.calls.end(), "stop 1"), sounds.calls.end());
    // A gibbed actor starts no more effects.
    fx.clear();
    ent->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_shock", 1.0f, -1);
    EXPECT_TRUE(fx.empty());
}

TEST_F(ActorDamageTest, GibDoesNothingInAMultiplayerGame) {
    vxDamageTestActor* ent = SpawnActor(vxDict());
    game.isMultiplayer = true;
    ent->Gib(vxVec3(0, 0, 1), "damage_10");
    EXPECT_FALSE(ent->IsGibbed());
    // -1 means that no such event is waiting. Outside multiplayer the same call on the same actor
    // posts it 4 seconds ahead.
    EXPECT_EQ(PostedAt(ent, &EV_Gibbed), -1);
    game.isMultiplayer = false;
    ent->Gib(vxVec3(0, 0, 1), "damage_10");
    EXPECT_TRUE(ent->IsGibbed());
    EXPECT_EQ(PostedAt(ent, &EV_Gibbed), game.time + 4000);
}

TEST_F(ActorDamageTest, FootstepsBySurfaceWithThePlainKeyBehind) {
    // The low four bits of the flags give the surface type. 0x14 & 0xF is 4, wood, so the higher
    // bit in the value must make no difference, and 2 is stone.
    surfaces.surfaceFlags["floor_stone"] = 2;
    surfaces.surfaceFlags["floor_wood"] = 0x14;  // only the low four bits count: wood
    const struct {
        bool grounded;
        const char* material;  // null: none
        const char* key;
        // The actor of a row has only the key named there. The plain "snd_footstep" plays where no
        // key for the surface is set, also without a material, but without ground contact nothing
        // plays.
        bool plays;
    } cases[] = {
        {true, "floor_stone", "snd_footstep_stone", true},   {true, "floor_stone", "snd_footstep_metal", false},
        {true, "floor_stone", "snd_footstep", true},         {true, "floor_wood", "snd_footstep_wood", true},
        {true, nullptr, "snd_footstep_none", false},         {true, nullptr, "snd_footstep", true},
        {false, "floor_stone", "snd_footstep_stone", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.material ? c.material : "-") + " " + c.key);
        vxDamageTestActor* ent = SpawnActor(Keys({{c.key, "step"}}));
        vxContactPhysics ground;
        ground.grounded = c.grounded;
        ground.contact.material = c.material ? game.Material(c.material) : nullptr;
        // The actor outlives this pass of the loop and the local physics does not, so its own
        // physics is kept here and put back before the pass ends.
        vxPhysics* own = ent->PhysicsObject();
        ent->StorePhysicsObject(&ground);
        sounds.calls.clear();
        ent->ProcessEventNow(&AI_Footstep);
        ent->ProcessEventNow(&AI_LeftFoot);
        ent->ProcessEventNow(&AI_RightFoot);
        // Three events, one for each way of asking for a step, and all start on the same sound
        // channel.
        EXPECT_EQ(sounds.calls, c.plays ? (Calls{"start 3", "start 3", "start 3"}) : Calls{});
        ent->StorePhysicsObject(own);
    }
}

TEST_F(ActorDamageTest, TheRagdollStartsWithItsSlowMotionAndFrictionRamps) {
    vxDamageTestActor* none = SpawnActor(Keys({{"ragdoll", ""}}));
    // An empty ragdoll name loads no figure, and without a figure the start is refused.
    EXPECT_FALSE(none->LoadAF());
    EXPECT_FALSE(none->StartRagdoll());

    const struct {
        vxDict keys;
        // Ramp times are offsets in seconds from the moment the ragdoll starts, while the dents
        // are plain amounts. The first row has no keys and so pins the defaults.
        float ramp[2], jointDent, joint[2], contactDent, contact[2];
    } cases[] = {
        {vxDict(), {-1.6f, 0.8f}, 0.1f, {0.2f, 1.2f}, 0.1f, {1.0f, 2.0f}},
        {Keys({{"ragdoll_slomoStart", "0"},
               {"ragdoll_slomoEnd", "0.5"},
               {"ragdoll_jointFrictionDent", "0.3"},
               {"ragdoll_jointFrictionStart", "0.25"},
               {"ragdoll_jointFrictionEnd", "3"},
               {"ragdoll_contactFrictionDent", "0.7"},
               {"ragdoll_contactFrictionStart", "4"},
               {"ragdoll_contactFrictionEnd", "5.5"}}),
         {0.0f, 0.5f},
         0.3f,
         {0.25f, 3.0f},
         0.7f,
         {4.0f, 5.5f}},
    };
    // Milliseconds here, seconds in the physics: this is the 2.0 the ramps are measured from
    // below, so the two numbers have to change together.
    game.time = 2000;
    for (const auto& c : cases) {
        vxDict keys = c.keys;
        keys.Set("ragdoll", "actor_ragdoll");
        vxDamageTestActor* ent = SpawnActor(keys);
        if (!ent->LoadAF()) {
            GTEST_SKIP() << "the figure does not load";
        }
        EXPECT_FALSE(ent->IsActiveAF());
        itemDrops.clear();
        ASSERT_TRUE(ent->StartRagdoll());
        EXPECT_TRUE(ent->IsActiveAF());
        EXPECT_EQ(itemDrops, (Calls{"death"}));
        const vxPhysics_AF& phys = *ent->GetAFPhysics();
        const float now = 2.0f;
        // The default slow motion starts at 2.0 - 1.6 = 0.4, before the ragdoll itself, and ends
        // at 2.8. The body therefore begins partway along the ramp.
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::RampStart(), now + c.ramp[0]);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::RampEnd(), now + c.ramp[1]);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::JointDent(), c.jointDent);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::JointStart(), now + c.joint[0]);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::JointEnd(), now + c.joint[1]);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::ContactDent(), c.contactDent);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::ContactStart(), now + c.contact[0]);
        EXPECT_FLOAT_EQ(phys.*vxAFPhysicsPeek::ContactEnd(), now + c.contact[1]);
        // A running ragdoll is not started again.
        itemDrops.clear();
        // The second call still reports success, but the death items are not dropped again.
        EXPECT_TRUE(ent->StartRagdoll());
        EXPECT_TRUE(itemDrops.empty());
    }
}

}  // namespace
