// The weapon's frame and its network state. One PresentWeapon of a linked weapon on a five-joint
// model with four weapon particles (two spark models, two continuous smokes) and two lights
// running, the flash held on, against a render world that counts its calls, with a script state
// that returns at once; its heap calls are counted. Beside it the floor: the same weapon's
// animation update and Present alone, what any animated entity pays. Then 32 weapons' snapshots
// written against their last ones and read back, beside the same nine bits each through a plain
// bit message.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "bench/game/HeapCalls.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/support/EmptyScriptDefsFiles.h"
#include "tests/support/ModelDefDoubles.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Measures a weapon's per-frame presentation and its network snapshots, each beside a cheaper
// floor. The present cases share a fixture that builds a weapon by hand on a small jointed model,
// without loading a definition, starts its effects and steps the clock 16 ms a frame; one runs the
// full PresentWeapon, the other only the animation update and Present. The snapshot cases change
// 32 weapons each round, write them into one message and read them back in the same order. Setup
// and the first frame stay outside the timed loops.
const char* const PRESENT_SCRIPT =
    "object weapon_present {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "    void Idle();\n"
    "};\n"
    "void weapon_present::init() { }\n"
    "void weapon_present::Idle() { }\n";

// Counts what it is asked; hands out handles from 1.
class vxCountingWorld : public vxRenderWorldDouble {
public:
    int adds = 0;
    int updates = 0;
    int frees = 0;
    // Entity and light handles come from one counter, so no two are alike, and all are above the
    // -1 that marks an effect not yet placed.
    int AddEntityDef(const renderEntity_t*) override { return ++adds; }
    void UpdateEntityDef(int, const renderEntity_t*) override { updates++; }
    void FreeEntityDef(int) override { frees++; }
    int AddLightDef(const renderLight_t*) override { return ++adds; }
    void UpdateLightDef(int, const renderLight_t*) override { updates++; }
    void FreeLightDef(int) override { frees++; }
};

class vxPresentFixture {
public:
    // The order of steps matters: the model is registered before the declaration that names it,
    // the script is compiled before the object takes its type, and the weapon has its model before
    // AddEffects asks for joints.
    vxPresentFixture() : world(&counting), savedFiles(fileSystem), savedLibFiles(vxLib::fileSystem) {
        if (!simdProcessor) {
            vxSIMD::Init();
        }
        fileSystem = &files;
        vxLib::fileSystem = &files;
        savedModels = renderModelManager;
        renderModelManager = &models;
        declManager = &decls;
        // Each joint is given with its parent's index, -1 for the root, and the poses follow in
        // the same order.
        models.models["models/pistol.md5mesh"] = new vxFigureModel(
            "models/pistol.md5mesh", {{"origin", -1}, {"barrel", 0}, {"flash", 1}, {"eject", 1}, {"melee", 0}},
            {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(2, 0, 1.5f, 0, 0, 0), PoseJoint(8, 0, 0, 0, 0, 0),
             PoseJoint(3, 0, 1.5f, 0, 0, 0), PoseJoint(0, 0, -5, 0, 0, 0)});
        decls.Define("pistol_world", "{ mesh models/pistol.md5mesh }");
        world.game.program = &program;
        program.Startup(nullptr);
        if (!program.CompileText("weapon_present.script", PRESENT_SCRIPT, false)) {
            fprintf(stderr, "weapon present script failed to compile\n");
            abort();
        }
        weapon = static_cast<vxWeapon*>(world.game.CreateEntityInstance(vxWeapon::Type));
        weapon->SetModel("pistol_world");
        weapon->Show();
        weapon->scriptObject.SetType("weapon_present");
        // The weapon reaches its script booleans through pointers. No definition load binds them
        // here, so each is aimed at its own zeroed slot in scriptBools, and every flag starts
        // false.
        int** vars[] = {&weapon->WEAPON_ATTACK,       &weapon->WEAPON_RELOAD,      &weapon->WEAPON_SPECIAL,
                        &weapon->WEAPON_SPECIAL_HOLD, &weapon->WEAPON_NETRELOAD,   &weapon->WEAPON_NETENDRELOAD,
                        &weapon->WEAPON_NETFIRING,    &weapon->WEAPON_RAISEWEAPON, &weapon->WEAPON_LOWERWEAPON};
        for (int i = 0; i < 9; i++) {
            *vars[i] = &scriptBools[i];
        }
        weapon->isLinked = true;
        weapon->ConstructScriptObject();
        weapon->SetState("Idle", 0);
        AddEffects();
        // The flash held on: moved with its joint every frame.
        weapon->muzzleFlash.lightRadius.Set(100, 100, 100);
        weapon->Event_Flashlight(1);
    }
    // The weapon goes first, while the models, the script program and the counting render world it
    // uses are all still there.
    ~vxPresentFixture() {
        delete weapon;
        // The world is declared before the program and so is destroyed after it; it must not keep
        // the pointer.
        world.game.program = nullptr;
        for (auto& model : models.models) {
            delete model.second;
        }
        models.models.clear();
        renderModelManager = savedModels;
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
    }

    void Frame() {
        world.game.time += 16;
        weapon->PresentWeapon();
    }
    // Advances the clock exactly as Frame does, so both cases animate over the same time step.
    void Floor() {
        world.game.time += 16;
        weapon->UpdateAnimation();
        weapon->Present();
    }
    // Confirms that the timed frames will do the full work. Smokes have no model in the render
    // world, so they need only be active, while sparks need a handle too. The counts at the end
    // matter because empty tables would pass both loops.
    bool AllPlaced() const {
        for (int i = 0; i < weapon->weaponParticles.Num(); i++) {
            const WeaponParticle* part = weapon->weaponParticles.GetIndex(i);
            if (!part->Has(WeaponParticle::ACTIVE) || (!part->Has(WeaponParticle::SMOKE) && part->modelDefHandle < 0)) {
                return false;
            }
        }
        for (int i = 0; i < weapon->weaponLights.Num(); i++) {
            if (weapon->weaponLights.GetIndex(i)->lightHandle < 0) {
                return false;
            }
        }
        return weapon->weaponParticles.Num() == 4 && weapon->weaponLights.Num() == 2;
    }
    int Updates() const { return counting.updates; }

private:
    void AddEffects() {
        const vxAnimator* animator = weapon->GetAnimator();
        const char* particleNames[] = {"spark1", "spark2", "smoke1", "smoke2"};
        // Even indices sit on the flash joint and odd ones on the barrel; the first two are sparks
        // with a model, the last two continuous smokes. Only spark2 has a direction.
        for (int i = 0; i < 4; i++) {
            WeaponParticle part = {};
            snprintf(part.name, sizeof(part.name), "%s", particleNames[i]);
            part.joint = animator->GetJointHandle(i % 2 ? "barrel" : "flash");
            // Zeroing the struct left 0 here, which would pass for a valid handle; -1 means not
            // placed. The lights below need the same.
            part.modelDefHandle = -1;
            part.Set(WeaponParticle::ON_WORLD_MODEL, true);
            part.Set(WeaponParticle::HAS_DIR, i == 1);
            part.dir.Set(1, 0, 0);
            if (i < 2) {
                part.renderEntity.hModel = &sparkModel;
            } else {
                part.Set(WeaponParticle::SMOKE, true);
                part.Set(WeaponParticle::CONTINUOUS, true);
            }
            // Stored before it is started, because the start event is given only the name.
            weapon->weaponParticles.Set(part.name, part);
            weapon->Event_StartWeaponParticle(part.name);
        }
        for (int i = 0; i < 2; i++) {
            WeaponLight light = {};
            snprintf(light.name, sizeof(light.name), "glow%d", i + 1);
            light.joint = animator->GetJointHandle(i ? "barrel" : "flash");
            light.lightHandle = -1;
            light.Set(WeaponLight::ON_WORLD_MODEL, true);
            light.Set(WeaponLight::ALWAYS_ON, true);
            // Only the second light, glow2, applies its offset, so the bench covers both paths.
            light.Set(WeaponLight::HAS_OFFSET, i == 1);
            light.offset.Set(0, 0, 2);
            light.light.pointLight = true;
            light.light.lightRadius.Set(48, 48, 48);
            weapon->weaponLights.Set(light.name, light);
            weapon->Event_StartWeaponLight(light.name);
        }
    }

    // Comes before the world that is given its address, so it is built earlier and destroyed
    // later.
    vxCountingWorld counting;
    vxEntityBenchWorld world;
    vxEmptyScriptDefsFiles files;
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
    vxRenderModelManager* savedModels;
    vxModelManagerDouble models;
    vxModelDeclsDouble decls;
    vxModelDouble sparkModel;
    vxScriptProgram program;
    int scriptBools[9] = {};
    vxWeapon* weapon;
};

void BM_PresentWeapon_ours(benchmark::State& state) {
    vxPresentFixture fixture;
    // One untimed frame first, so that the check below sees the effects placed and the timed
    // frames measure a weapon already running.
    fixture.Frame();
    if (!fixture.AllPlaced()) {
        state.SkipWithError("the weapon's effects were not all placed");
        return;
    }
    // Taken after setup so the fixture's own allocations do not count. If the counter rises by 30
    // over 10 iterations, heap/frame reads 3.
    const long calls = heapCalls.load();
    for (auto _ : state) {
        fixture.Frame();
    }
    state.counters["heap/frame"] =
        static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PresentWeapon_ours);

void BM_PresentWeapon_entitypresent(benchmark::State& state) {
    vxPresentFixture fixture;
    // Runs the full frame once so the floor starts from the same weapon state as the case above.
    fixture.Frame();
    for (auto _ : state) {
        fixture.Floor();
    }
    benchmark::DoNotOptimize(fixture.Updates());
}
BENCHMARK(BM_PresentWeapon_entitypresent);

const int NUM_SNAPSHOT_WEAPONS = 32;

// Weapons whose clips, lights and firing differ from one round to the next.
struct vxSnapshotWeapons {
    vxSnapshotWeapons() : world(nullptr) {
        for (int i = 0; i < NUM_SNAPSHOT_WEAPONS; i++) {
            weapons.push_back(static_cast<vxWeapon*>(world.game.CreateEntityInstance(vxWeapon::Type)));
        }
    }
    // The clip runs through 0 to 8, the light flips every four rounds and firing every two. Weapon
    // 3 in round 4 has the sum 7: clip 7, light on, firing. In round 5 the sum is 8: clip 8, both
    // off.
    void Change(int round) {
        for (int i = 0; i < NUM_SNAPSHOT_WEAPONS; i++) {
            weapons[i]->ammoClip = (i + round) % 9;
            weapons[i]->lightOn = ((i + round) & 4) != 0;
            weapons[i]->isFiring = ((i + round) & 2) != 0;
        }
    }
    vxEntityBenchWorld world;
    std::vector<vxWeapon*> weapons;  // the world frees them
};

// As a server's snapshot holds them: each weapon against its own base, into one message.
void BM_WeaponSnapshot_ours(benchmark::State& state) {
    vxSnapshotWeapons set;
    // Two sets of base states trade places each round: round 0 writes bases[1], and round 1 uses
    // that as its base while writing bases[0]. Without the swap a weapon would overwrite the base
    // it is being compared with.
    byte bases[2][NUM_SNAPSHOT_WEAPONS][4] = {};
    byte deltaBuffer[NUM_SNAPSHOT_WEAPONS * 2];
    int round = 0;
    for (auto _ : state) {
        set.Change(round);
        byte(*base)[4] = bases[round & 1];
        byte(*newBase)[4] = bases[(round + 1) & 1];
        vxBitMsg delta;
        delta.Init(deltaBuffer, sizeof(deltaBuffer));
        vxBitMsg baseMsgs[NUM_SNAPSHOT_WEAPONS];
        for (int i = 0; i < NUM_SNAPSHOT_WEAPONS; i++) {
            baseMsgs[i].Init(base[i], 4);
            // A weapon's nine bits fill two bytes. Round 0 has no earlier state, so its base is
            // empty and the writer gets null instead.
            baseMsgs[i].SetSize(round ? 2 : 0);
            baseMsgs[i].BeginReading();
            vxBitMsg newBaseMsg;
            newBaseMsg.Init(newBase[i], 4);
            vxBitMsgDelta writer;
            // The full state goes into the new base, for the next round, and the difference from
            // the old base into the shared message.
            writer.InitWriting(round ? &baseMsgs[i] : nullptr, &newBaseMsg, &delta);
            set.weapons[i]->WriteToSnapshot(writer);
        }
        // The message has no index by weapon, so the reads must follow the order of the writes
        // from its start.
        delta.BeginReading();
        for (int i = 0; i < NUM_SNAPSHOT_WEAPONS; i++) {
            // Writing compared against this base and moved its read position, so it is rewound
            // before the reader uses it.
            baseMsgs[i].BeginReading();
            vxBitMsgDelta reader;
            // Must make the same choice of base as the writer did, or the differences would be
            // applied to the wrong state. No new base is asked for, since the writer has already
            // stored one.
            reader.InitReading(round ? &baseMsgs[i] : nullptr, nullptr, &delta);
            set.weapons[i]->ReadFromSnapshot(reader);
        }
        round++;
    }
    benchmark::DoNotOptimize(set.weapons[0]->ammoClip);
}
BENCHMARK(BM_WeaponSnapshot_ours);

void BM_WeaponSnapshot_bitmsg(benchmark::State& state) {
    vxSnapshotWeapons set;
    // 32 weapons at nine bits are 288 bits, or 36 bytes, which fit in these 64.
    byte buffer[NUM_SNAPSHOT_WEAPONS * 2];
    int round = 0;
    for (auto _ : state) {
        set.Change(round++);
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        for (const vxWeapon* weapon : set.weapons) {
            // Each value is written whole, changed or not. The reads below must repeat these
            // widths in this order, as the message holds no marks between fields.
            msg.WriteBits(weapon->ammoClip, -7);
            msg.WriteBits(weapon->lightOn, 1);
            msg.WriteBits(weapon->isFiring, 1);
        }
        msg.BeginReading();
        for (vxWeapon* weapon : set.weapons) {
            weapon->ammoClip = msg.ReadBits(-7);
            weapon->lightOn = msg.ReadBits(1) != 0;
            weapon->isFiring = msg.ReadBits(1) != 0;
        }
    }
    benchmark::DoNotOptimize(set.weapons[0]->ammoClip);
}
BENCHMARK(BM_WeaponSnapshot_bitmsg);

}  // namespace
