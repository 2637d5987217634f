// Targets: an influence target gathering the lights, speakers, GUI entities and models within its
// radius among 4,000 entities, against a k-d tree radius search over the same origins; and a
// trigger firing 64 simple targets through "activate", against one virtual call each over an
// array.
#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "game/entities/Light.h"
#include "game/entities/Speaker.h"
#include "game/entities/StaticEntity.h"
#include "game/movers/Target.h"

namespace {

// Times two jobs done by target entities, each beside a bare equivalent. The gather pair collects
// what lies around the centre of a grid, once by sending the influence target its gather event and
// once by asking a k-d tree built beforehand. The activation pair fires a trigger wired by name to
// its targets, then makes as many plain virtual calls. Spawning and tree building stay outside the
// timed loops, and both sides of a pair count the same number of items, so their rates compare.
const int NUM_ENTITIES = 4000;
const int GRID = 64;
const float SPACING = 32.0f;
const float GATHER_RADIUS = 256.0f;
const int NUM_SIMPLE_TARGETS = 64;

// Where the entity of that index stands: a 64 x 63 grid of 32-unit cells.
vxVec3 GridOrigin(int i) { return vxVec3((i % GRID) * SPACING, (i / GRID) * SPACING, 0.0f); }
// The point (1024, 1024, 0), where entity 2080 stands (row 32, column 32). The radius of 256
// reaches eight cells from it in each direction.
const vxVec3 centre(GRID / 2 * SPACING, GRID / 2 * SPACING, 0.0f);

// Handed out by index modulo four. The grid is 64 wide, a multiple of four, so a column holds a
// single kind and the kinds form stripes.
const char* const kinds[] = {"bench_light", "bench_speaker", "bench_static", "bench_plain"};

class vxGatherFixture : public vxEntityBenchWorld {
public:
    vxGatherFixture() : vxEntityBenchWorld(nullptr) {
        game.defs["bench_light"].Set("spawnclass", "vxLight");
        game.defs["bench_speaker"].Set("spawnclass", "vxSound");
        game.defs["bench_static"].Set("spawnclass", "vxStaticEntity");
        game.defs["bench_plain"].Set("spawnclass", "vxTarget");
        game.defs["bench_influence"].Set("spawnclass", "vxTarget_SetInfluence");
        for (int i = 0; i < NUM_ENTITIES; i++) {
            vxDict args;
            args.Set("classname", kinds[i % 4]);
            args.Set("name", ("e" + std::to_string(i)).c_str());
            const vxVec3 origin = GridOrigin(i);
            // No decimals are needed, because grid coordinates are multiples of 32.
            args.Set("origin", origin.ToString(0));
            args.Set("color_alt", "0.5 0 0");
            args.Set("snd_alt", "whisper");
            vxEntity* ent = nullptr;
            game.SpawnEntityFromDict(args, &ent);
            origins.push_back(origin);
        }
        vxDict args;
        args.Set("classname", "bench_influence");
        args.Set("name", "influence");
        args.Set("origin", centre.ToString(0));
        // The same radius as GATHER_RADIUS, written as text for the spawn arguments. Change both
        // together, or the two gathers search different areas.
        args.Set("radius", "256");
        args.Set("effect_all", "1");
        vxEntity* ent = nullptr;
        game.SpawnEntityFromDict(args, &ent);
        // The type test also links the class in: nothing else here names it.
        if (!ent || !ent->IsOfClass(vxTarget_SetInfluence::Type)) {
            abort();
        }
        influence = static_cast<vxTarget_SetInfluence*>(ent);
        // Throws away whatever events spawning queued, so none is left pending. The benchmark runs
        // the gather event directly and doesn't need the queue.
        vxEvent::ClearEventList();
    }

    std::vector<vxVec3> origins;
    vxTarget_SetInfluence* influence = nullptr;
};

void BM_InfluenceGather_ours(benchmark::State& state) {
    vxGatherFixture fixture;
    for (auto _ : state) {
        // Runs the handler at once instead of queueing it, so the whole gather falls inside the
        // timed iteration.
        fixture.influence->ProcessEventNow(&EV_GatherEntities);
        benchmark::DoNotOptimize(fixture.influence->LightList().Num());
    }
    // Read after the loop, so it shows the lists as the last gather left them.
    state.counters["gathered"] =
        static_cast<double>(fixture.influence->LightList().Num() + fixture.influence->SoundList().Num() +
                            fixture.influence->ModelList().Num());
    // Counts the entities in the grid, not those gathered, so the rate is per candidate.
    state.SetItemsProcessed(state.iterations() * NUM_ENTITIES);
}
BENCHMARK(BM_InfluenceGather_ours)->Unit(benchmark::kMicrosecond);

// The points as nanoflann's dataset adaptor asks for them.
struct vxOriginCloud {
    // Borrowed, not owned: the vector must outlive the tree and stay unchanged once the index is
    // built.
    const std::vector<vxVec3>* points;
    size_t kdtree_get_point_count() const { return points->size(); }
    float kdtree_get_pt(size_t index, size_t dim) const { return (*points)[index][static_cast<int>(dim)]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        // False tells nanoflann that no bounding box is on hand, so it works one out from the
        // points.
        return false;
    }
};

void BM_InfluenceGather_nanoflann(benchmark::State& state) {
    std::vector<vxVec3> origins;
    for (int i = 0; i < NUM_ENTITIES; i++) {
        origins.push_back(GridOrigin(i));
    }
    vxOriginCloud cloud{&origins};
    typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, vxOriginCloud>, vxOriginCloud, 3>
        vxOriginTree;
    // Three dimensions, with at most ten points in a leaf. The tree keeps a reference to cloud, so
    // cloud must live as long as it does.
    vxOriginTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const float query[3] = {centre.x, centre.y, centre.z};
    std::vector<std::pair<unsigned int, float>> matches;
    nanoflann::SearchParams params;
    // Only the matches and their number are wanted, so the search is spared sorting them by
    // distance.
    params.sorted = false;
    for (auto _ : state) {
        // The tree takes the squared radius.
        tree.radiusSearch(query, GATHER_RADIUS * GATHER_RADIUS, matches, params);
        benchmark::DoNotOptimize(matches.data());
    }
    // Counts every origin the search returned, whatever kind of entity stands there in the other
    // benchmark, so the two gathered figures needn't agree.
    state.counters["gathered"] = static_cast<double>(matches.size());
    state.SetItemsProcessed(state.iterations() * NUM_ENTITIES);
}
BENCHMARK(BM_InfluenceGather_nanoflann)->Unit(benchmark::kMicrosecond);

class vxActivateFixture : public vxEntityBenchWorld {
public:
    vxActivateFixture() : vxEntityBenchWorld(nullptr) {
        game.defs["bench_show"].Set("spawnclass", "vxTarget_Show_Repeat");
        game.defs["bench_trigger"].Set("spawnclass", "vxTarget");
        vxDict triggerArgs;
        triggerArgs.Set("classname", "bench_trigger");
        triggerArgs.Set("name", "trigger");
        for (int i = 0; i < NUM_SIMPLE_TARGETS; i++) {
            const std::string name = "t" + std::to_string(i);
            vxDict args;
            args.Set("classname", "bench_show");
            args.Set("name", name.c_str());
            vxEntity* ent = nullptr;
            game.SpawnEntityFromDict(args, &ent);
            // The first key is plain "target" and the rest are numbered, "target1" to "target63".
            // Each needs its own key, since setting a key again would replace the name stored
            // there.
            triggerArgs.Set(i ? ("target" + std::to_string(i)).c_str() : "target", name.c_str());
        }
        // Spawned last, once the entities it names exist.
        game.SpawnEntityFromDict(triggerArgs, &trigger);
        vxEvent::ServiceEvents();  // the targets are found
    }

    vxEntity* trigger = nullptr;
};

void BM_ActivateTargets_ours(benchmark::State& state) {
    vxActivateFixture fixture;
    // Checked before timing, because a trigger with fewer targets would make the item count below
    // untrue. Returning before the loop is allowed once the error is set.
    if (fixture.trigger->targets.Num() != NUM_SIMPLE_TARGETS) {
        state.SkipWithError("the trigger did not find its targets");
        return;
    }
    for (auto _ : state) {
        // The trigger passes itself as the activator, so no other entity is needed.
        fixture.trigger->ActivateTargets(fixture.trigger);
    }
    state.SetItemsProcessed(state.iterations() * NUM_SIMPLE_TARGETS);
}
BENCHMARK(BM_ActivateTargets_ours)->Unit(benchmark::kMicrosecond);

// The floor: one virtual call per target, each walking its (empty) list of targets.
class vxFlatTarget {
public:
    // Virtual because the benchmark deletes its targets through this base class.
    virtual ~vxFlatTarget() {}
    virtual void Activate(const vxFlatTarget* activator) = 0;
};

class vxFlatShow : public vxFlatTarget {
public:
    void Activate(const vxFlatTarget* activator) override {
        // The benchmark leaves this list empty, so a call costs one failed loop test and the
        // increment.
        for (vxFlatTarget* t : targets) {
            t->Activate(activator);
        }
        activations++;
    }
    std::vector<vxFlatTarget*> targets;
    int activations = 0;
};

void BM_ActivateTargets_virtual(benchmark::State& state) {
    std::vector<vxFlatTarget*> targets;
    for (int i = 0; i < NUM_SIMPLE_TARGETS; i++) {
        // Allocated one by one and called through base pointers, so each call goes through an
        // object of its own.
        targets.push_back(new vxFlatShow);
    }
    for (auto _ : state) {
        for (vxFlatTarget* t : targets) {
            // The first target stands in as activator; it is only passed along and never looked
            // into.
            t->Activate(targets[0]);
        }
        benchmark::DoNotOptimize(targets.data());
    }
    for (vxFlatTarget* t : targets) {
        delete t;
    }
    state.SetItemsProcessed(state.iterations() * NUM_SIMPLE_TARGETS);
}
BENCHMARK(BM_ActivateTargets_virtual)->Unit(benchmark::kMicrosecond);

}  // namespace
