// The player and entity cheats: toggles, gifts, view positions, teleports, spawning, triggering,
// damaging and removing entities, and the damage and death tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Event.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/game/CommandTestSupport.h"
#include "tests/game/GuiMaterialSupport.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

// An entity that records the damage, signals and activations it receives.
class vxCheatTarget : public vxEntity {
public:
    // Calls are kept in the order they arrive, so comparing the whole vector checks both what a
    // command did and in which order it did it.
    std::vector<std::string> received;
    vxCheatTarget() {
        // The physics object learns its owner first and then becomes the entity's current one; the
        // teleport test sets the origin and axis through it.
        defaultPhysicsObj.SetSelf(this);
        StorePhysicsObject(&defaultPhysicsObj);
    }
    // Writes the call down and does not pass it on to vxEntity, so the target takes no real harm
    // and several damage commands can be compared as text. A null inflictor is written as "none".
    // The line "damage target 25" ends up as "damage damage_moverCrush by world dir 0 0 1 scale 25
    // at -1".
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                float damageScale, int location) override {
        char text[160];
        snprintf(text, sizeof(text), "damage %s by %s dir %s scale %g at %d", damageDefName,
                 inflictor ? inflictor->Name() : "none", dir.ToString(2), damageScale, location);
        (void)attacker;
        received.push_back(text);
    }
    void FireSignal(int signalnum) override { received.push_back("signal " + std::to_string(signalnum)); }
    void UpdateGuis() override { received.push_back("guis"); }
};

// The player records the damage it takes and the gibs it throws.
class vxCheatPlayer : public vxCommandPlayer {
public:
    std::vector<std::string> hurt;
    // Notes the health found on entry, then drops it to 1 without calling the base class. A test
    // can read two things from this: whether the command raised health beforehand, and whether it
    // restored it afterwards, since health left alone would stay at 1.
    void Damage(vxEntity*, vxEntity*, const vxVec3& dir, const char* damageDefName, float, int) override {
        hurt.push_back(std::string(damageDefName) + " at health " + std::to_string(health) + " dir " + dir.ToString(2));
        health = 1;
    }
    void SpawnGibs(const vxVec3&, const char* damageDefName) override {
        hurt.push_back(std::string("gibs ") + damageDefName);
    }
};

class CheatsTest : public CommandTest {
protected:
    // Replaces the entity in slot 0 with a recording player and adds a target in slot 40 and a
    // world. The old entity is removed before its slot is overwritten, and game.localPlayer and
    // the fixture's player pointer are both moved to the new one so that none of them names the
    // old.
    CheatsTest() {
        game.RemoveEntity(0);
        cheater = new vxCheatPlayer;
        cheater->entityNumber = 0;
        cheater->health = 100;
        // The two maxima differ, so a gift that mixed up health and armor would show in the
        // numbers.
        cheater->inventory.maxHealth = 100;
        cheater->inventory.maxArmor = 125;
        cheater->SetName("player1");
        game.entities[0] = cheater;
        game.localPlayer = cheater;
        player = cheater;
        target = new vxCheatTarget;
        target->entityNumber = 40;
        game.entities[40] = target;
        game.spawnIds[40] = 1;
        target->SetName("target");
        world = new vxWorldspawn;
        // The world is reachable both by its reserved slot and by game.world. The damage command
        // passes it as the inflictor, and "give all" changes its spawn args.
        world->entityNumber = ENTITYNUM_WORLD;
        world->SetName("world");
        game.entities[ENTITYNUM_WORLD] = world;
        game.world = world;
    }
    // A derived destructor body runs before the base fixture's, so game.world is already null when
    // the rest is torn down.
    ~CheatsTest() override { game.world = nullptr; }

    // nextGUI over a model of five surfaces; the triangle store is up around it.
    void VisitThreeSurfaces();

    vxCheatPlayer* cheater;
    vxCheatTarget* target;
    vxWorldspawn* world;
};

TEST_F(CheatsTest, TogglesPrintTheirNewStateAndNeedALivingPlayer) {
    const struct {
        const char* command;
        const char* on;
        const char* off;
        // A plain function pointer: each lambda must capture nothing and return exactly bool,
        // which the cast on notarget settles.
        bool (*state)(const vxPlayer&);
    } toggles[] = {
        {"god", "godmode ON\n", "godmode OFF\n", [](const vxPlayer& p) { return p.godMode; }},
        {"noclip", "noclip ON\n", "noclip OFF\n", [](const vxPlayer& p) { return p.noClip; }},
        {"notarget", "notarget ON\n", "notarget OFF\n",
         [](const vxPlayer& p) { return static_cast<bool>(p.entityFlags.notarget); }},
    };
    // Each command runs twice, for on and off, and once more with health 0, where it must print
    // the refusal and leave the state off. Health returns to 100 so that the next command starts
    // with a living player.
    for (const auto& t : toggles) {
        EXPECT_EQ(Run(t.command), t.on);
        EXPECT_TRUE(t.state(*cheater)) << t.command;
        EXPECT_EQ(Run(t.command), t.off);
        EXPECT_FALSE(t.state(*cheater)) << t.command;
        cheater->health = 0;
        EXPECT_EQ(Run(t.command), "You must be alive to use this command.\n");
        EXPECT_FALSE(t.state(*cheater)) << t.command;
        cheater->health = 100;
    }
    // Health is back at 100 here, so multiplayer alone accounts for this refusal.
    game.isMultiplayer = true;
    EXPECT_EQ(Run("god"), "Not allowed in multiplayer.\n");
    EXPECT_FALSE(cheater->godMode);
}

TEST_F(CheatsTest, WrongCountsPrintTheirUsageAndUnknownNamesAreReported) {
    // Counts are tried on both sides of what is accepted: setviewpos takes three or four numbers,
    // so two and five are refused. Spawn wants whole key/value pairs after the class name, so a
    // single key without a value gets the usage text.
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"setviewpos 1 2", "usage: setviewpos <x> <y> <z> <yaw>\n"},
        {"setviewpos 1 2 3 4 5", "usage: setviewpos <x> <y> <z> <yaw>\n"},
        {"teleport", "usage: teleport <name of entity to teleport to>\n"},
        {"teleport a b", "usage: teleport <name of entity to teleport to>\n"},
        {"playerModel", "usage: playerModel <modelname>\n"},
        {"trigger", "usage: trigger <name of entity to trigger>\n"},
        {"spawn", "usage: spawn classname [key/value pairs]\n"},
        {"spawn func_static lonelyKey", "usage: spawn classname [key/value pairs]\n"},
        {"damage target", "usage: damage <name of entity to damage> <damage>\n"},
        {"remove", "usage: remove <name of entity to remove>\n"},
        {"testDamage", "usage: testDamage <damageDefName> [angle]\n"},
        {"testDamage a 1 2", "usage: testDamage <damageDefName> [angle]\n"},
        {"teleport nobody", "entity not found\n"},
        {"trigger nobody", "entity not found\n"},
        {"damage nobody 5", "entity not found\n"},
        {"remove nobody", "entity not found\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.line), c.printed) << c.line;
    }
    // A refused line must have no partial effect either. "damage target" names a real entity and
    // lacks just the amount, so the target's empty record shows that nothing reached it.
    EXPECT_TRUE(cheater->teleports.empty());
    EXPECT_TRUE(target->received.empty());
    EXPECT_TRUE(game.worldCalls.empty());
}

TEST_F(CheatsTest, GiveAllFillsHealthArmorAndAmmoAndGivesWeaponsBack) {
    cheater->health = 10;
    world->spawnArgs.Set("no_Weapons", "1");
    // The ammo_types definition maps a name to its index in inventory.ammo, and the player's
    // max_ammo_ key gives the limit. Bullets go to slot 1 and reach 80. Shells have no such key,
    // so their limit counts as 0 and the 7 already in slot 2 drop to 0.
    game.defs["ammo_types"].Set("ammo_bullets", "1");
    game.defs["ammo_types"].Set("ammo_shells", "2");
    cheater->spawnArgs.Set("max_ammo_bullets", "80");
    cheater->inventory.ammo[2] = 7;
    EXPECT_EQ(Run("give all"), "Health, armor and ammo given.\nUse 'give weapons' to spawn the weapons.\n");
    EXPECT_EQ(cheater->health, 100);
    EXPECT_EQ(cheater->inventory.armor, 125);
    // Each type to its maximum: none given for the shells.
    EXPECT_EQ(cheater->inventory.ammo[1], 80);
    EXPECT_EQ(cheater->inventory.ammo[2], 0);
    // Weapons and power-ups are not part of "give all"; the printed hint points to "give weapons"
    // instead. What does change is the world's no_Weapons key, from 1 to 0.
    EXPECT_EQ(cheater->inventory.weaponBits, 0);
    EXPECT_EQ(cheater->inventory.powerUpBits, 0);
    EXPECT_STREQ(world->spawnArgs.GetString("no_Weapons"), "0");

    cheater->health = 10;
    cheater->inventory.armor = 3;
    // Unlike the item prefixes tried below, the word health is matched whatever its case, and a
    // successful single gift prints nothing.
    EXPECT_EQ(Run("give HEALTH"), "");
    EXPECT_EQ(cheater->health, 100);
    EXPECT_EQ(Run("give armor"), "");
    EXPECT_EQ(cheater->inventory.armor, 125);
    // The item prefixes are case-sensitive: this goes to the inventory, which does not know it.
    EXPECT_EQ(Run("give Weapon_shotgun"), "unknown item\n");
    EXPECT_EQ(Run("give"), "unknown item\n");
}

// A gift fills health up to the maximum and never takes any away, whatever the maximum reads.
TEST_F(CheatsTest, GiveNeverLowersHealth) {
    game.defs["ammo_types"].Set("ammo_bullets", "1");
    struct {
        const char* line;
        int health;
        int maxHealth;
        // The result is the larger of the two numbers before it: 10 of 100 becomes 100, 250 of 100
        // stays 250, and 40 of 0 stays 40.
        int after;
    } cases[] = {
        {"give all", 10, 100, 100}, {"give all", 250, 100, 250}, {"give health", 250, 100, 250},
        {"give all", 100, 1, 100},  {"give health", 40, 0, 40},
    };
    for (const auto& c : cases) {
        cheater->health = c.health;
        cheater->inventory.maxHealth = c.maxHealth;
        Run(c.line);
        EXPECT_EQ(cheater->health, c.after) << c.line << " at " << c.health << " of " << c.maxHealth;
    }
}

TEST_F(CheatsTest, ViewPositionsAndTeleports) {
    Run("setviewpos 0 0 0");
    // With the view height at 68, an eye at 100 puts the origin at 100 - 68 + 0.25 = 32.25. The
    // earlier call without a yaw shows that three numbers are enough, and its position is not
    // compared.
    pm_normalviewheight.SetFloat(68.0f);
    Run("setviewpos 10 20 100 90");
    ASSERT_EQ(cheater->teleports.size(), 2u);
    // The point given is the eye position.
    EXPECT_EQ(cheater->teleports[1], "10 20 32.25 / 0 90 0");

    // Teleporting to an entity uses its origin as it is, with no eye height taken off, and turns
    // its axis back into a yaw of 45.
    vxMat3 axis = vxAngles(0.0f, 45.0f, 0.0f).ToMat3();
    target->PhysicsObject()->SetOrigin(vxVec3(5.0f, 6.0f, 7.0f));
    target->PhysicsObject()->SetAxis(axis);
    Run("teleport target");
    EXPECT_EQ(cheater->teleports.back(), "5 6 7 / 0 45 0");

    // Only the pitch is cleared, from 30 to 0; yaw 120 and roll 5 must survive.
    cheater->viewAngles = vxAngles(30.0f, 120.0f, 5.0f);
    Run("centerview");
    EXPECT_EQ(cheater->viewAngles, vxAngles(0.0f, 120.0f, 5.0f));
}

TEST_F(CheatsTest, TriggerDamageAndRemoveActOnTheNamedEntity) {
    Run("trigger target");
    Run("damage target 25");
    // An amount that is not a number reads as 0, and the damage call is still made with scale 0.
    Run("damage target lots");
    EXPECT_EQ(target->received, (std::vector<std::string>{
                                    "signal 2", "guis", "damage damage_moverCrush by world dir 0 0 1 scale 25 at -1",
                                    "damage damage_moverCrush by world dir 0 0 1 scale 0 at -1"}));
    // The record is compared before this, because the target must not be relied on once it is
    // removed; afterwards the slot is checked instead of the pointer.
    Run("remove target");
    EXPECT_EQ(game.entities[40], nullptr);
}

// Along the body's facing, whatever the view angles say: the side camera holds their yaw at 90,
// which once put the entity behind a player facing the other way.
TEST_F(CheatsTest, SpawnPlacesAlongTheBodysFacing) {
    // The entity lands 80 units ahead and 1 up. Facing -90 from (10 20 0) gives y = 20 - 80 = -60,
    // and facing 0 gives x = 10 + 80 = 90. The angle is the facing plus 180 and is not wrapped:
    // -90 is read as 270, which makes 450.
    const struct {
        float facing;
        const char* origin;
        const char* angle;
    } cases[] = {{-90.0f, "10 -60 1", "450.000000"}, {0.0f, "90 20 1", "180.000000"}};
    for (const auto& c : cases) {
        cheater->viewAngles = vxAngles(10.0f, 90.0f, 0.0f);
        cheater->SetViewAxis(vxAngles(0.0f, c.facing, 0.0f).ToMat3());
        cheater->PhysicsObject()->SetOrigin(vxVec3(10.0f, 20.0f, 0.0f));
        Run("spawn func_static");
        EXPECT_STREQ(game.lastSpawnArgs.GetString("origin"), c.origin) << c.facing;
        EXPECT_STREQ(game.lastSpawnArgs.GetString("angle"), c.angle) << c.facing;
    }
}

TEST_F(CheatsTest, SpawnFacesThePlayerAndLaterPairsOverride) {
    // Three keys are set without any pairs. The second line adds model as a fourth, while its
    // origin replaces the one already there, so the count is 4 and not 5.
    Run("spawn func_static");
    Run("spawn func_static model box.lwo origin \"1 2 3\"");
    EXPECT_EQ(game.worldCalls,
              (std::vector<std::string>{"spawn func_static with 3 keys", "spawn func_static with 4 keys"}));
}

TEST_F(CheatsTest, DamageTestsKeepHealthAndDeathThrowsGibsOnRequest) {
    // The record reads health 100 although it starts at 40, so testDamage fills health before the
    // hit, and it restores 100 after the double has set 1. testDeath does not restore it, which is
    // why its second run is recorded at health 1. An angle of 90 gives a direction of -0 1 0
    // because the cosine comes out a hair below zero; testDeath's 0.71 0.71 is 45 degrees.
    cheater->health = 40;
    Run("testDamage damage_bullet 90");
    EXPECT_EQ(cheater->health, 100);
    Run("testDeath");
    Run("testDeath gibs");
    EXPECT_TRUE(g_testDeath.GetBool());
    // The cvar is global and outlives the test, so it is switched off again for the tests that
    // follow.
    g_testDeath.SetBool(false);
    EXPECT_EQ(cheater->hurt,
              (std::vector<std::string>{
                  "damage_bullet at health 100 dir -0 1 0", "damage_triggerhurt_1000 at health 100 dir 0.71 0.71 0",
                  "damage_triggerhurt_1000 at health 1 dir 0.71 0.71 0", "gibs damage_triggerhurt_1000"}));
}

}  // namespace

namespace {

// With the player's own damage, a damage test of a definition that does not exist warns, naming
// it, and leaves the player as it was.
TEST_F(CommandTest, DamageTestsOfAnUnknownDefinitionWarnAndDoNoHarm) {
    player->inventory.maxHealth = 100;
    // Damage is allowed on purpose: health still at 100 at the end then cannot be put down to a
    // player that takes none.
    player->entityFlags.takedamage = true;
    Run("testDamage damage_none");
    Run("testDeath");
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"Unknown damageDef 'damage_none'",
                                                       "Unknown damageDef 'damage_triggerhurt_1000'"}));
    EXPECT_EQ(player->health, 100);
    g_testDeath.SetBool(false);
}

}  // namespace

namespace {

// "nextGUI" walks the spawned entities in order; an entity with a GUI key but no model has no
// GUI surface and is reported, then passed.
TEST_F(CheatsTest, NextGuiReportsEntitiesWithoutSurfacesAndStartsOver) {
    // The fixture fills slots directly, so the entities are linked into the spawned list here;
    // nextGUI walks that list and would find nothing otherwise.
    for (vxEntity* ent : {static_cast<vxEntity*>(cheater), static_cast<vxEntity*>(target)}) {
        ent->spawnNode.AddToEnd(game.spawnedEntities);
    }
    EXPECT_EQ(Run("nextGUI x"), "usage: nextgui\n");
    EXPECT_EQ(Run("nextGUI"), "No more gui entities. Starting over...\n");
    target->spawnArgs.Set("gui2", "guis/panel.gui");
    const std::string noSurfaces =
        "Entity \"target\" has gui properties but no gui surfaces.\n"
        "Entity \"target\" has gui properties but no gui surfaces!\n";
    // The entity is remembered even though it has no surface to show. The next call therefore
    // starts after it, finds the end of the list and clears lastGuiEntity, and the call after that
    // reports the same entity again.
    EXPECT_EQ(Run("nextGUI"), noSurfaces);
    EXPECT_EQ(game.lastGuiEntity.GetEntity(), target);
    EXPECT_EQ(Run("nextGUI"), "No more gui entities. Starting over...\n");
    EXPECT_EQ(game.lastGuiEntity.GetEntity(), nullptr);
    EXPECT_EQ(Run("nextGUI"), noSurfaces);
    EXPECT_TRUE(cheater->teleports.empty());
    EXPECT_FALSE(cheater->noClip);
    cheater->spawnNode.Remove();
    target->spawnNode.Remove();
}

}  // namespace

namespace {

// One triangle in the y-z plane facing +x, its bounds from (0 0 0) to (0 1 1).
triSurf_t* FacingTriangle() {
    // The triangle store must be up before this is called. Just positions and order are set, so
    // the facing rests on the clockwise winding: swapping the second and third vertex would turn
    // the triangle towards -x.
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, 3);
    R_AllocStaticTriSurfIndexes(tri, 3);
    tri->verts[0].position.Set(0.0f, 0.0f, 0.0f);
    tri->verts[1].position.Set(0.0f, 0.0f, 1.0f);
    tri->verts[2].position.Set(0.0f, 1.0f, 0.0f);
    tri->numVerts = 3;
    for (int i = 0; i < 3; i++) {
        tri->indexes[i] = i;
    }
    tri->numIndexes = 3;
    // The centre of these bounds, (0 0.5 0.5), is where the 0.5 values in the expected view point
    // come from.
    tri->bounds = vxBounds(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(0.0f, 1.0f, 1.0f));
    return tri;
}

// Three GUI surfaces are visited in turn (a fourth, and a surface without a GUI, are not), each
// from 32 units out with the eyes at that point, then the search starts over.
TEST_F(CheatsTest, NextGuiVisitsUpToThreeSurfacesFromThirtyTwoUnitsOut) {
    R_InitTriSurfData();
    // The work sits in its own function so that its local model is destroyed before the store
    // shuts down.
    VisitThreeSurfaces();
    R_ShutdownTriSurfData();
}

void CheatsTest::VisitThreeSurfaces() {
    const vxMaterial* guis[] = {NewGuiMaterial(1), NewGuiMaterial(2), NewGuiMaterial(3)};
    vxModelDouble model;
    // Surfaces 0, 2 and 3 become gui #0, #1 and #2. Surface 1 has no material and is not counted,
    // surface 2 is counted but has no geometry to stand in front of, and surface 4 is one more
    // than the three that are visited.
    model.surfaces.push_back({0, guis[0], FacingTriangle()});
    model.surfaces.push_back({1, nullptr, FacingTriangle()});
    model.surfaces.push_back({2, guis[1], nullptr});
    model.surfaces.push_back({3, guis[2], FacingTriangle()});
    model.surfaces.push_back({4, guis[0], FacingTriangle()});
    target->spawnArgs.Set("gui", "guis/a.gui");
    target->GetRenderEntity()->hModel = &model;
    target->GetRenderEntity()->origin.Set(100.0f, 0.0f, 0.0f);
    target->GetRenderEntity()->axis.Identity();
    target->spawnNode.AddToEnd(game.spawnedEntities);

    const std::vector<std::string> expected = {
        "Teleporting to gui entity \"target\", gui #0.\n",
        "Teleporting to gui entity \"target\", gui #1.\nEntity \"target\" has gui surface 2 without geometry!\n",
        "Teleporting to gui entity \"target\", gui #2.\n",
        "No more gui entities. Starting over...\n",
        "Teleporting to gui entity \"target\", gui #0.\n",
    };
    for (const std::string& printed : expected) {
        EXPECT_EQ(Run("nextGUI"), printed);
    }
    char point[64];
    // The surface centre is (100 0.5 0.5) and 32 units along +x makes 132; the eye height comes
    // off z, and yaw 180 looks back at the surface. Five calls give three teleports: gui #0, gui
    // #2, and gui #0 again after starting over.
    snprintf(point, sizeof(point), "132 0.5 %g / 0 180 0", 0.5f - cheater->EyeHeight());
    EXPECT_EQ(cheater->teleports, (std::vector<std::string>{point, point, point}));
    EXPECT_TRUE(cheater->noClip);
    // The model is a local and the target outlives this function, so the pointer is cleared before
    // the model goes.
    target->GetRenderEntity()->hModel = nullptr;
    target->spawnNode.Remove();
    for (const vxMaterial* material : guis) {
        FreeGuiMaterial(material);
    }
}

}  // namespace
