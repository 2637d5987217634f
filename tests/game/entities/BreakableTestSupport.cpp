/*
 * Sets up and tears down the fixture on which breakable objects are tested. The constructor makes
 * three entity classes known to the game and points the static members of the recording classes at
 * data the fixture owns, so it has to run before any of them is spawned. A test then defines
 * debris or projectiles or spawns a target, and the game's spawn code builds the recording objects
 * through the factories here.
 */
#include "tests/game/entities/BreakableTestSupport.h"

vxClassRecord* vxActivationTarget::record = nullptr;
std::vector<std::string>* vxRecordingDebris::log = nullptr;

namespace {

// A null event ends both tables, so a new entry goes above it.
const vxEventCallback targetEvents[] = {{&EV_Activate, vxEventHandlerFor<&vxActivationTarget::Event_Activate>()},
                                        {nullptr, {nullptr, 0}}};
const vxEventCallback noEvents[] = {{nullptr, {nullptr, 0}}};

vxClass* NewTarget() { return new vxActivationTarget; }
vxClass* NewDebris() { return new vxRecordingDebris; }
vxClass* NewProjectile() { return new vxRecordingProjectile; }

}  // namespace

void vxRecordingProjectile::Launch(const vxVec3& from, const vxVec3& along, const vxVec3& push, float timeSinceFire,
                                   float power, float dmgPower) {
    launchStart = from;
    launchDir = along;
    std::string line = "launch push ";
    line += push.ToString(0);
    // std::to_string writes a float with six decimals, so 0.5 is logged as "0.500000" and expected
    // lines must spell it that way.
    line += " " + std::to_string(timeSinceFire) + " " + std::to_string(power) + " " + std::to_string(dmgPower);
    calls.push_back(line);
}

BreakableTest::BreakableTest()
    : installedFlashWorld(gameRenderWorld, &flashWorld),
      targetClass(new vxScopedEntityClass("vxActivationTarget", targetEvents, NewTarget)),
      debrisClass(new vxScopedEntityClass("vxRecordingDebris", noEvents, NewDebris)),
      projectileClass(new vxScopedEntityClass("vxRecordingProjectile", noEvents, NewProjectile)) {
    vxActivationTarget::record = &targetClass->Type();
    vxRecordingDebris::log = &debrisLog;
    game.spawnForReal = true;
    game.defs["activation_target"] = Keys({{"spawnclass", "vxActivationTarget"}});
}

BreakableTest::~BreakableTest() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    // Events still queued are dropped once their entities are gone, so the next test starts with
    // an empty queue.
    vxEvent::ClearEventList();
}

vxActivationTarget* BreakableTest::SpawnTarget(const char* targetName) {
    vxEntity* ent = nullptr;
    game.SpawnEntityFromDict(Keys({{"classname", "activation_target"}, {"name", targetName}}), &ent, true);
    return static_cast<vxActivationTarget*>(ent);
}

vxScoringPlayer* BreakableTest::SpawnScoringPlayer() { return SpawnBarePlayer<vxScoringPlayer>(); }

void BreakableTest::DefineDebris(const char* defName) {
    game.defs[defName] = Keys({{"classname", defName}, {"spawnclass", "vxRecordingDebris"}});
}

void BreakableTest::DefineProjectile(const char* defName) {
    game.defs[defName] = Keys({{"classname", defName}, {"spawnclass", "vxRecordingProjectile"}});
}
