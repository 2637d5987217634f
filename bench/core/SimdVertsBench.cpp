// The portable SIMD processor's vertex work beside its peers: skinning and tangent derivation
// beside straightforward loops, and the shadow vertex cache beside a memcpy of the bytes it
// writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/math/Angles.h"
#include "core/math/JointTransform.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Generic.h"

// Times vertex skinning, tangent derivation and shadow-cache building on vxSIMD_Generic, each
// against a plain counterpart given the same amount of data. Skin and Mesh build their input by
// formula before the timed loop, so both sides of the skinning and tangent pairs work on identical
// values. The processor is one static object shared by the benchmarks, and its pointer goes
// through DoNotOptimize so that the compiler cannot assume which object it points at. Each pass
// ends in ClobberMemory, which keeps its writes from being dropped as unused. Rates are reported
// per vertex, per triangle or per byte, in the same unit within a pair.
static vxSIMDProcessor* VertsProcessor() {
    static vxSIMD_Generic generic;
    vxSIMDProcessor* processor = &generic;
    benchmark::DoNotOptimize(processor);
    return processor;
}

// A grid mesh of side x side vertices, two triangles per cell, with texture coordinates.
struct Mesh {
    std::vector<vxDrawVert> verts;
    std::vector<int> indexes;

    explicit Mesh(int side) : verts(side * side) {
        for (int y = 0; y < side; y++) {
            for (int x = 0; x < side; x++) {
                vxDrawVert& v = verts[y * side + x];
                v.position.Set(static_cast<float>(x), static_cast<float>(y), std::sin(x * 0.3f) * std::cos(y * 0.2f));
                v.texCoord.Set(x / static_cast<float>(side), y / static_cast<float>(side));
            }
        }
        // There is one cell fewer than points in each direction: side 32 gives 31 x 31 cells, 1922
        // triangles and 5766 indexes. A side of 1 gives no triangles.
        for (int y = 0; y + 1 < side; y++) {
            for (int x = 0; x + 1 < side; x++) {
                const int a = y * side + x;
                // For side 32 the first cell is 0, 32, 1 and 1, 32, 33. Both triangles wind the
                // same way, so the normals that DeriveTangentsLoop takes from e1 x e0 point
                // towards +z.
                const int cell[6] = {a, a + side, a + 1, a + 1, a + side, a + side + 1};
                indexes.insert(indexes.end(), cell, cell + 6);
            }
        }
    }
};

// Skinning: two weights per vertex over 64 joints.
struct Skin {
    std::vector<vxJointMat> joints;
    std::vector<vxVec4> weights;
    std::vector<int> index;
    std::vector<vxDrawVert> verts;

    // Each weight has two ints in index, a joint offset and an end flag, hence four ints per
    // vertex.
    explicit Skin(int numVerts) : joints(64), weights(numVerts * 2), index(numVerts * 4), verts(numVerts) {
        for (int j = 0; j < 64; j++) {
            joints[j].SetRotation(vxAngles(j * 5.0f, j * 3.0f, j * 1.0f).ToMat3());
            joints[j].SetTranslation(vxVec3(j * 0.1f, -j * 0.2f, j * 0.05f));
        }
        for (int k = 0; k < numVerts * 2; k++) {
            // The w parts of a vertex's two weights are 0.75 and 0.25 and so sum to 1. The loop
            // below applies w to the joint's translation alone, so x, y and z count as already
            // scaled by the weight.
            weights[k].Set(k % 7 * 0.5f, k % 5 * 0.25f, k % 3 * 1.5f, (k % 2) ? 0.25f : 0.75f);
            // The offset is in bytes, not joints: k = 5 gives 65 % 64 = 1, one vxJointMat into the
            // array. As 13 and 64 share no factor, 64 weights in a row touch every joint once.
            index[k * 2] = ((k * 13) % 64) * static_cast<int>(sizeof(vxJointMat));
            // A nonzero flag marks a vertex's last weight, so vertex i owns weights 2i and 2i + 1.
            index[k * 2 + 1] = k % 2;
        }
    }
};

static void BM_TransformVerts_ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Skin skin(n);
    vxSIMDProcessor* simd = VertsProcessor();
    for (auto _ : state) {
        simd->TransformVerts(skin.verts.data(), n, skin.joints.data(), skin.weights.data(), skin.index.data(), n * 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformVerts_ours)->Arg(1024)->Arg(16384);

// The weighted sum of joint rows, one vertex at a time.
__attribute__((noinline)) static void TransformVertsLoop(Skin& skin, int n) {
    const byte* jointBytes = reinterpret_cast<const byte*>(skin.joints.data());
    int j = 0;
    for (int i = 0; i < n; i++) {
        float sum[3] = {0, 0, 0};
        bool last = false;
        // Only the flag ends this loop, and j runs on from vertex to vertex. A vertex without a
        // flagged weight would take over the next one's weights, or read past the arrays at the
        // end.
        while (!last) {
            const float* m = reinterpret_cast<const vxJointMat*>(jointBytes + skin.index[j * 2])->ToFloatPtr();
            const vxVec4& w = skin.weights[j];
            for (int r = 0; r < 3; r++) {
                // Each row holds three rotation terms and then the translation. Weight 1 uses
                // joint 13, whose translation (1.3, -2.6, 0.65) times w = 0.25 adds (0.325, -0.65,
                // 0.1625) to the sum.
                sum[r] += m[r * 4] * w.x + m[r * 4 + 1] * w.y + m[r * 4 + 2] * w.z + m[r * 4 + 3] * w.w;
            }
            last = skin.index[j * 2 + 1] != 0;
            j++;
        }
        // The position is overwritten and never read as input, so every pass does the same work.
        skin.verts[i].position.Set(sum[0], sum[1], sum[2]);
    }
}

static void BM_TransformVerts_loop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Skin skin(n);
    for (auto _ : state) {
        TransformVertsLoop(skin, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformVerts_loop)->Arg(1024)->Arg(16384);

static void BM_DeriveTangents_ours(benchmark::State& state) {
    Mesh mesh(static_cast<int>(state.range(0)));
    const int numVerts = static_cast<int>(mesh.verts.size());
    const int numIndexes = static_cast<int>(mesh.indexes.size());
    std::vector<vxPlane> planes(numIndexes / 3);
    vxSIMDProcessor* simd = VertsProcessor();
    for (auto _ : state) {
        simd->DeriveTangents(planes.data(), mesh.verts.data(), numVerts, mesh.indexes.data(), numIndexes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * numIndexes / 3);
}
BENCHMARK(BM_DeriveTangents_ours)->Arg(32)->Arg(128);

static vxVec3 UnitOf(const vxVec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, which avoids a division by zero for degenerate triangles
    // or texture coordinates.
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Per triangle: the plane, the two texture-space tangents, summed into its corners.
__attribute__((noinline)) static void DeriveTangentsLoop(vxPlane* planes, vxDrawVert* verts, int numVerts,
                                                         const int* indexes, int numIndexes) {
    // The flags start out false on every call, so the first triangle to touch a vertex replaces
    // what the previous pass left there, and sums do not grow from pass to pass. Allocating them
    // is part of the measured time.
    std::vector<bool> used(numVerts, false);
    for (int i = 0; i + 3 <= numIndexes; i += 3) {
        const int corner[3] = {indexes[i], indexes[i + 1], indexes[i + 2]};
        const vxDrawVert& a = verts[corner[0]];
        const vxDrawVert& b = verts[corner[1]];
        const vxDrawVert& c = verts[corner[2]];
        const vxVec3 e0 = b.position - a.position;
        const vxVec3 e1 = c.position - a.position;
        const vxVec3 n = UnitOf(e1.Cross(e0));
        // The plane's last term is minus the distance along n, so that corner a satisfies n * p +
        // d = 0.
        planes[i / 3] = vxPlane(n, -(n * a.position));
        const float e0s = b.texCoord.x - a.texCoord.x, e0t = b.texCoord.y - a.texCoord.y;
        const float e1s = c.texCoord.x - a.texCoord.x, e1t = c.texCoord.y - a.texCoord.y;
        vxVec3 t0 = UnitOf(e0 * e1t - e1 * e0t);
        vxVec3 t1 = UnitOf(e1 * e0s - e0 * e1s);
        // A negative texture area means the mapping is mirrored relative to the edges, and both
        // tangents are turned round. In the grid's first triangle e0s = 0, e0t = 1/32, e1s = 1/32
        // and e1t = 0: t0 starts as -e1 and t1 as -e0, the area is -1/1024, and the flip leaves
        // them along growing s and t.
        if (e0s * e1t - e0t * e1s < 0.0f) {
            t0 = -t0;
            t1 = -t1;
        }
        for (int k : corner) {
            vxDrawVert& v = verts[k];
            if (!used[k]) {
                v.normal = n;
                v.tangents[0] = t0;
                v.tangents[1] = t1;
                used[k] = true;
            } else {
                // Unit vectors are added, so each triangle counts equally whatever its size, and
                // the sums are left unnormalized.
                v.normal += n;
                v.tangents[0] += t0;
                v.tangents[1] += t1;
            }
        }
    }
}

static void BM_DeriveTangents_loop(benchmark::State& state) {
    Mesh mesh(static_cast<int>(state.range(0)));
    const int numVerts = static_cast<int>(mesh.verts.size());
    const int numIndexes = static_cast<int>(mesh.indexes.size());
    std::vector<vxPlane> planes(numIndexes / 3);
    for (auto _ : state) {
        DeriveTangentsLoop(planes.data(), mesh.verts.data(), numVerts, mesh.indexes.data(), numIndexes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * numIndexes / 3);
}
BENCHMARK(BM_DeriveTangents_loop)->Arg(32)->Arg(128);

// Every vertex needed: the cache gets two vxVec4 per vertex.
static void BM_CreateShadowCache_ours(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Mesh mesh(side);
    const int n = side * side;
    std::vector<vxVec4> cache(n * 2);
    std::vector<int> remap(n);
    const vxVec3 light(10.0f, 20.0f, 300.0f);
    vxSIMDProcessor* simd = VertsProcessor();
    for (auto _ : state) {
        // Cleared before every pass, so that entries left by the previous one cannot change the
        // work. The clear is timed, and the memcpy benchmark makes the same one to keep the pair
        // comparable.
        memset(remap.data(), 0, remap.size() * sizeof(int));
        int count = simd->CreateShadowCache(cache.data(), remap.data(), light, mesh.verts.data(), n);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n * 2 * static_cast<int64_t>(sizeof(vxVec4)));
}
BENCHMARK(BM_CreateShadowCache_ours)->Arg(32)->Arg(128);

static void BM_CreateShadowCache_memcpy(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int n = side * side;
    std::vector<vxVec4> cache(n * 2), source(n * 2, vxVec4(1, 2, 3, 1));
    std::vector<int> remap(n);
    for (auto _ : state) {
        memset(remap.data(), 0, remap.size() * sizeof(int));
        // Copies exactly the bytes that SetBytesProcessed counts, two vxVec4 per vertex, as a
        // ceiling to compare the cache's write rate with.
        memcpy(cache.data(), source.data(), cache.size() * sizeof(vxVec4));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n * 2 * static_cast<int64_t>(sizeof(vxVec4)));
}
BENCHMARK(BM_CreateShadowCache_memcpy)->Arg(32)->Arg(128);
