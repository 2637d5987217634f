// The render-bump ray caster: the rays of a 256 x 256 map over a bumped plate of about
// 100,000 triangles through our bounding-volume hierarchy, beside Embree's rtcIntersect1 on the same
// triangles and rays (one thread; the farthest hit found by starting each ray at its far end).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/renderbump/RenderBump.h"

#ifdef VX_BENCH_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

// A sampled height field becomes one triangle surface, and a square grid of vertical rays is cast
// at it by RenderBump_Trace or, with VX_BENCH_EMBREE defined, by Embree. BumpedPlate builds the
// surface on its first call and returns the same one afterwards, and RayStart gives the origins,
// so both benchmarks work on equal input. Each prepares its search structure before the timed
// loop. One iteration casts 256 × 256 = 65,536 rays, and the hits counter holds the count of the
// last iteration.
const int GRID = 224;  // 224 x 224 quads: 100,352 triangles
const int MAP = 256;
const float PLATE = 64.0f;
// Larger than the 1.5 bound on the height, so a span from -4 to 4 takes in the whole relief.
const float TRACE = 4.0f;

float Height(float x, float y) { return 1.5f * std::sin(x * 0.4f) * std::sin(y * 0.3f); }

// The plate as one surface, with face planes and vertex normals pointing up.
triSurf_t* BumpedPlate() {
    // Kept for the life of the process and shared, so callers must not free it.
    static triSurf_t* plate = nullptr;
    if (plate) {
        return plate;
    }
    // Static, so the object outlives this call, which hands out its address.
    static vxFuzzFiles files;
    StartFuzzEngineCore(&files);
    R_InitTriSurfData();
    plate = R_AllocStaticTriSurf();
    // A side has one more vertex than quads: 225 × 225 = 50,625 in all.
    const int verts = (GRID + 1) * (GRID + 1);
    R_AllocStaticTriSurfVerts(plate, verts);
    R_AllocStaticTriSurfIndexes(plate, GRID * GRID * 6);
    plate->numVerts = verts;
    for (int j = 0; j <= GRID; j++) {
        for (int i = 0; i <= GRID; i++) {
            vxDrawVert& v = plate->verts[j * (GRID + 1) + i];
            memset(&v, 0, sizeof(v));
            // The float PLATE multiplies first, so there is no integer division: i = 0 gives -32,
            // i = 112 gives 0 and i = 224 gives 32.
            const float x = -PLATE * 0.5f + PLATE * i / GRID;
            const float y = -PLATE * 0.5f + PLATE * j / GRID;
            v.position = vxVec3(x, y, Height(x, y));
            const float e = 0.01f;
            // The slopes come from central differences; for a height field, (-dh/dx, -dh/dy, 1) is
            // perpendicular to the surface and points up.
            v.normal = vxVec3(-(Height(x + e, y) - Height(x - e, y)) / (2 * e),
                              -(Height(x, y + e) - Height(x, y - e)) / (2 * e), 1.0f);
            v.normal.Normalize();
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
        }
    }
    int n = 0;
    for (int j = 0; j < GRID; j++) {
        for (int i = 0; i < GRID; i++) {
            const int a = j * (GRID + 1) + i;
            // A row is GRID + 1 = 225 vertices long, so the quad at a = 0 gives triangles 0, 1,
            // 226 and 0, 226, 225.
            const int quad[6] = {a, a + 1, a + GRID + 2, a, a + GRID + 2, a + GRID + 1};
            for (int k : quad) {
                plate->indexes[n++] = k;
            }
        }
    }
    plate->numIndexes = n;
    R_DeriveFacePlanes(plate);
    // The faces must look along +z, as the rays do.
    if (plate->facePlanes[0].Normal().z < 0.0f) {
        for (int t = 0; t < n / 3; t++) {
            std::swap(plate->indexes[t * 3 + 1], plate->indexes[t * 3 + 2]);
        }
        R_DeriveFacePlanes(plate);
    }
    return plate;
}

vxVec3 RayStart(int x, int y) {
    // The half step aims at cell centres: x runs from -31.875 to 31.875 in steps of 0.25, inside
    // the plate's edges.
    return vxVec3(-PLATE * 0.5f + PLATE * (x + 0.5f) / MAP, -PLATE * 0.5f + PLATE * (y + 0.5f) / MAP, 0.0f);
}

void BM_RenderBumpTrace_ours(benchmark::State& state) {
    vxRenderBumpImage image;
    image.sourceSurface = BumpedPlate();
    image.triHash = CreateTriHash(image.sourceSurface);
    image.traceDistance = TRACE;
    testCommon.Reset();
    const vxVec3 up(0, 0, 1);
    int hits = 0;
    {
        // The first ray builds the hierarchy, as Embree's scene is committed before its loop.
        vxVec3 normal;
        byte color[4];
        RenderBump_Trace(image, RayStart(0, 0), up, normal, color);
    }
    for (auto _ : state) {
        hits = 0;
        for (int y = 0; y < MAP; y++) {
            for (int x = 0; x < MAP; x++) {
                vxVec3 normal;
                byte color[4];
                hits += RenderBump_Trace(image, RayStart(x, y), up, normal, color) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    // The hash was created for this run and is freed here; the shared plate stays.
    delete image.triHash;
}
BENCHMARK(BM_RenderBumpTrace_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_BENCH_EMBREE
void BM_RenderBumpTrace_embree(benchmark::State& state) {
    const triSurf_t* plate = BumpedPlate();
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // The buffer belongs to the geometry and is filled in place, so it is not freed here.
    float* vertices =
        static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                    3 * sizeof(float), static_cast<size_t>(plate->numVerts)));
    for (int i = 0; i < plate->numVerts; i++) {
        vertices[i * 3] = plate->verts[i].position.x;
        vertices[i * 3 + 1] = plate->verts[i].position.y;
        vertices[i * 3 + 2] = plate->verts[i].position.z;
    }
    unsigned* indexes = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                                       RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                       static_cast<size_t>(plate->numIndexes / 3)));
    for (int i = 0; i < plate->numIndexes; i++) {
        indexes[i] = static_cast<unsigned>(plate->indexes[i]);
    }
    // Committed only once both buffers are filled. The scene then holds its own reference, which
    // allows the release below.
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    // Builds Embree's hierarchy, which has to exist before the first ray.
    rtcCommitScene(scene);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (int y = 0; y < MAP; y++) {
            for (int x = 0; x < MAP; x++) {
                const vxVec3 start = RayStart(x, y);
                RTCRayHit ray;
                ray.ray.org_x = start.x;
                ray.ray.org_y = start.y;
                // Starting 4 above and running 8 down covers z from 4 to -4. Height 1.2 is met at
                // distance 2.8, and the nearest hit from above is the farthest for an upward ray.
                ray.ray.org_z = start.z + TRACE;
                ray.ray.dir_x = 0.0f;
                ray.ray.dir_y = 0.0f;
                ray.ray.dir_z = -1.0f;
                ray.ray.tnear = 0.0f;
                ray.ray.tfar = 2.0f * TRACE;
                ray.ray.mask = 0xFFFFFFFFu;
                ray.ray.flags = 0;
                ray.ray.time = 0.0f;
                // Reset for each ray, because rtcIntersect1 leaves it untouched on a miss.
                ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                rtcIntersect1(scene, &context, &ray);
                hits += ray.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}
BENCHMARK(BM_RenderBumpTrace_embree)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
