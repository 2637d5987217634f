// The clip world's gathering and relinking: 2,000 seeded clip models over an 8192-unit map,
// gathered by 100,000 seeded boxes, beside a brute-force pass over every model (the same sets)
// and Bullet's dynamic AABB tree broadphase (aabbTest, setAabb) holding the same bounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"

#ifdef VX_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

// Builds one seeded scene of clip models, then times gathering and relinking on it, each beside
// other ways of doing the same work. The scene's constructor links the models, draws the query
// boxes and new origins, and aborts if the gathering methods disagree on a sample of the boxes.
// The benchmarks share that scene and its result buffer, with its game and collision models in the
// globals while they run. Relinking leaves the models moved, so order matters: the gathers are
// registered first and meet the models where the check saw them.
const int NUM_MODELS = 2000;
const int NUM_BOXES = 100000;

// The world model's bounds are the 8192-unit map.
class vxBenchCollisionModels : public vxFuzzCollisionModels {
public:
    // Origins are drawn from this same range, so a model with a half size of 64 centred at x 4096
    // reaches x 4160, past the map's edge.
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-4096, -4096, -512), vxVec3(4096, 4096, 512));
        return true;
    }
};

struct vxBenchScene {
    vxFuzzGame game;
    vxBenchCollisionModels models;
    vxEntity entity;
    std::vector<std::unique_ptr<vxClipModel>> clipModels;
    std::vector<vxBounds> boxes;  // the queries
    std::vector<vxVec3> moves;    // new origins for relinking
    // Reused by the gathers: each query writes from the front, so only the first n entries belong
    // to the latest one.
    std::vector<vxClipModel*> gathered = std::vector<vxClipModel*>(MAX_GATHER);
#ifdef VX_HAVE_BULLET
    btDbvtBroadphase broadphase;
    std::vector<btBroadphaseProxy*> proxies;
#endif

    vxBenchScene() {
        vxGameLocal* const savedGame = gameLocal;
        vxCollisionModelManager* const savedModels = collisionModelManager;
        // Set before Init and the links, so that game code reading the globals finds this scene.
        gameLocal = &game;
        collisionModelManager = &models;
        game.clip.Init();
        entity.entityNumber = 1;
        // The fixed seed gives one build the same models, boxes and moves in each run, which lets
        // its figures be compared between runs.
        std::mt19937 rng(2024);
        auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        for (int i = 0; i < NUM_MODELS; i++) {
            vxTraceModel trm;
            // Half sizes, so the models are 16 to 128 units along each axis.
            const vxVec3 half(uni(8, 64), uni(8, 64), uni(8, 64));
            trm.SetupBox(vxBounds(-half, half));
            clipModels.emplace_back(new vxClipModel(trm));
            clipModels.back()->Link(game.clip, &entity, i, vxVec3(uni(-4096, 4096), uni(-4096, 4096), uni(-512, 512)),
                                    mat3Identity);
        }
        for (int i = 0; i < NUM_BOXES; i++) {
            const vxVec3 mins(uni(-4096, 4096), uni(-4096, 4096), uni(-512, 512));
            boxes.push_back(vxBounds(mins, mins + vxVec3(uni(16, 256), uni(16, 256), uni(16, 256))));
            moves.push_back(vxVec3(uni(-4096, 4096), uni(-4096, 4096), uni(-512, 512)));
        }
#ifdef VX_HAVE_BULLET
        for (int i = 0; i < NUM_MODELS; i++) {
            // The tree takes a copy of the bounds as they are now; a later Link moves the clip
            // model but not its proxy. The clip model's pointer goes along as the client object,
            // which vxGatherCallback casts back.
            const vxBounds& b = clipModels[i]->GetAbsBounds();
            proxies.push_back(broadphase.createProxy(btVector3(b[0].x, b[0].y, b[0].z),
                                                     btVector3(b[1].x, b[1].y, b[1].z), BOX_SHAPE_PROXYTYPE,
                                                     clipModels[i].get(), 1, -1, nullptr));
        }
#endif
        // Has to run while the scene is still in the globals and before a relink separates the
        // clip world from Bullet's tree.
        VerifySameSets();
        gameLocal = savedGame;
        collisionModelManager = savedModels;
    }

    // The pairs are only comparable when they find the same models.
    void VerifySameSets();
};

// Made once and kept to the end: a static scene would be torn down after the game library's own
// statics, which its clip world still points into.
vxBenchScene& Scene() {
    // Built on the first call, which the benchmarks make ahead of their timed loops, so neither
    // the building nor the check is in the figures.
    static vxBenchScene* scene = new vxBenchScene;
    return *scene;
}

// The scene's game and collision models in the globals for one benchmark's run; the globals as
// they were after it.
class vxBenchSceneGlobals {
public:
    explicit vxBenchSceneGlobals(vxBenchScene& scene) : savedGame(gameLocal), savedModels(collisionModelManager) {
        gameLocal = &scene.game;
        collisionModelManager = &scene.models;
    }
    ~vxBenchSceneGlobals() {
        gameLocal = savedGame;
        collisionModelManager = savedModels;
    }
    // A copy's destructor would put the saved globals back a second time, perhaps under a scene
    // still in use.
    vxBenchSceneGlobals(const vxBenchSceneGlobals&) = delete;
    vxBenchSceneGlobals& operator=(const vxBenchSceneGlobals&) = delete;

private:
    vxGameLocal* savedGame;
    vxCollisionModelManager* savedModels;
};

// What the clip world gathers: its box grown by the epsilon against the models' absolute bounds.
int BruteForce(const vxBenchScene& s, const vxBounds& query, vxClipModel** out) {
    // Growing the query by the epsilon and comparing with <= and >= makes touching count: for a
    // query from 0 to 16 in x and an epsilon of e, a model that starts at exactly 16 + e is still
    // found. The output has no length check, so the caller provides room for the matches.
    const vxVec3 lo = query[0] - vec3_boxEpsilon;
    const vxVec3 hi = query[1] + vec3_boxEpsilon;
    int n = 0;
    for (const auto& cm : s.clipModels) {
        const vxBounds& b = cm->GetAbsBounds();
        // Bullet's callback has no such test for enabled models and contents, so the sets agree
        // only while the scene's models pass it.
        if (cm->IsEnabled() && (cm->GetContents() & MASK_ALL) && b[0].x <= hi.x && b[0].y <= hi.y && b[0].z <= hi.z &&
            b[1].x >= lo.x && b[1].y >= lo.y && b[1].z >= lo.z) {
            out[n++] = cm.get();
        }
    }
    return n;
}

#ifdef VX_HAVE_BULLET
// The caller sets out before the query and uses a fresh callback for each one, as n counts on from
// its last value.
struct vxGatherCallback : btBroadphaseAabbCallback {
    vxClipModel** out;
    int n = 0;
    bool process(const btBroadphaseProxy* proxy) override {
        out[n++] = static_cast<vxClipModel*>(proxy->m_clientObject);
        return true;
    }
};
#endif

void vxBenchScene::VerifySameSets() {
    // Holds the brute-force result and then Bullet's for the same box; expected is a copy, so the
    // second use does not disturb it.
    std::vector<vxClipModel*> brute(MAX_GATHER);
    for (int i = 0; i < 10000; i++) {
        const int n = game.clip.ClipModelsTouchingBounds(boxes[i], MASK_ALL, gathered.data(), MAX_GATHER);
        std::vector<vxClipModel*> ours(gathered.begin(), gathered.begin() + n);
        std::vector<vxClipModel*> expected(brute.begin(), brute.begin() + BruteForce(*this, boxes[i], brute.data()));
        // The methods return models in different orders, so the pointers are sorted to compare
        // them as sets.
        std::sort(ours.begin(), ours.end());
        std::sort(expected.begin(), expected.end());
        bool same = ours == expected;
#ifdef VX_HAVE_BULLET
        const vxBounds& q = boxes[i];
        vxGatherCallback callback;
        callback.out = brute.data();
        // The margin of 1 is written out here and in BM_ClipGather_bullet, where BruteForce uses
        // vec3_boxEpsilon. They must agree, or a model near a box's edge would be found by one and
        // not the other.
        broadphase.aabbTest(btVector3(q[0].x - 1, q[0].y - 1, q[0].z - 1),
                            btVector3(q[1].x + 1, q[1].y + 1, q[1].z + 1), callback);
        std::vector<vxClipModel*> bullet(brute.begin(), brute.begin() + callback.n);
        std::sort(bullet.begin(), bullet.end());
        same = same && bullet == expected;
#endif
        if (!same) {
            fprintf(stderr, "bench_game: the clip gatherings differ on box %d\n", i);
            abort();
        }
    }
}

void BM_ClipGather_ours(benchmark::State& state) {
    vxBenchScene& s = Scene();
    const vxBenchSceneGlobals globals(s);
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += s.game.clip.ClipModelsTouchingBounds(s.boxes[i], MASK_ALL, s.gathered.data(), MAX_GATHER);
        i = (i + 1) % s.boxes.size();
    }
    // The mean number of models per box. It can differ slightly between the gathers even with
    // equal sets, because each runs its own number of iterations and so covers a different stretch
    // of the boxes.
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClipGather_ours);

void BM_ClipGather_bruteforce(benchmark::State& state) {
    vxBenchScene& s = Scene();
    const vxBenchSceneGlobals globals(s);
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += BruteForce(s, s.boxes[i], s.gathered.data());
        i = (i + 1) % s.boxes.size();
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClipGather_bruteforce);

#ifdef VX_HAVE_BULLET
void BM_ClipGather_bullet(benchmark::State& state) {
    vxBenchScene& s = Scene();
    const vxBenchSceneGlobals globals(s);
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const vxBounds& q = s.boxes[i];
        vxGatherCallback callback;
        callback.out = s.gathered.data();
        s.broadphase.aabbTest(btVector3(q[0].x - 1, q[0].y - 1, q[0].z - 1),
                              btVector3(q[1].x + 1, q[1].y + 1, q[1].z + 1), callback);
        found += callback.n;
        i = (i + 1) % s.boxes.size();
    }
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ClipGather_bullet);
#endif

void BM_ClipRelink_ours(benchmark::State& state) {
    vxBenchScene& s = Scene();
    const vxBenchSceneGlobals globals(s);
    size_t i = 0;
    for (auto _ : state) {
        // There are 100,000 moves for 2,000 models, so each model gets 50 moves per pass, and the
        // wrap to 0 falls on a whole round of the models.
        vxClipModel* cm = s.clipModels[i % NUM_MODELS].get();
        cm->Link(s.game.clip, &s.entity, cm->GetId(), s.moves[i], mat3Identity);
        i = (i + 1) % s.moves.size();
    }
}
BENCHMARK(BM_ClipRelink_ours);

#ifdef VX_HAVE_BULLET
void BM_ClipRelink_bullet(benchmark::State& state) {
    vxBenchScene& s = Scene();
    const vxBenchSceneGlobals globals(s);
    size_t i = 0;
    for (auto _ : state) {
        const int m = static_cast<int>(i % NUM_MODELS);
        const vxBounds& b = s.clipModels[m]->GetBounds();
        // Works out the bounds from the model's local ones, the new origin and the epsilon, not
        // from its absolute bounds, so the result does not depend on where BM_ClipRelink_ours left
        // the model.
        const vxVec3 lo = b[0] + s.moves[i] - vec3_boxEpsilon;
        const vxVec3 hi = b[1] + s.moves[i] + vec3_boxEpsilon;
        s.broadphase.setAabb(s.proxies[m], btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z), nullptr);
        i = (i + 1) % s.moves.size();
    }
}
BENCHMARK(BM_ClipRelink_bullet);
#endif

}  // namespace
