// Translations and contents on a seeded map of 2,000 brushes and 20,000 polygons, beside a
// brute force over every polygon (or brush) without a tree and beside Bullet's swept tests on a
// bounding-volume tree of the same polygons. One iteration is one query of a fixed set of
// 10,000: sweeps of 1024 units from points in free space, positions for contents, or box turns
// of 60 degrees about random axes. The map is also loaded from its collision file and built.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "core/math/Rotation.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

#ifdef VX_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

// A single fixed world feeds every benchmark. World() writes a random map text, parses and loads
// it through the in-memory file system, copies the loaded polygons out, and draws the query points
// from the free space it finds. Each benchmark fetches that world before its timed loop and then
// walks the same query arrays in a circle, so engine, brute force and Bullet answer equal
// questions. The rotation and load benchmarks touch the shared model itself: one swaps its root
// for a while, the others free and reload it. Pointers kept into the model therefore hold only
// until the load benchmarks, registered last among the engine's users.
constexpr int NUM_BRUSHES = 2000;
constexpr int NUM_QUERIES = 10000;
constexpr int PRISM_SIDES = 8;  // with top and bottom, 10 faces a brush
// The box is not centred on its origin in z: its centre is (0, 0, 4) and its half size (16, 16,
// 28). Code that works with centred boxes, brute force and Bullet alike, must add that offset to
// each query position.
const vxVec3 BOX_MINS(-16, -16, -24);
const vxVec3 BOX_MAXS(16, 16, 32);

// Its address stands for every material. The pointer is only a token cast to another type, so
// nothing may read a vxMaterial through it.
struct vxBenchMaterial {
    int contents;
} solid = {1};

// Every name resolves to the same one-sided material with content flags 1, so a nonzero result
// from Contents means the query is in a brush.
class vxBenchMaterials : public vxCollisionMaterials {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return reinterpret_cast<const vxMaterial*>(&solid); }
    int GetContentFlags(const vxMaterial*) const override { return 1; }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial*) const override { return "textures/solid"; }
} benchMaterials;

// A file system held in two strings, so no disk time enters the load figures. Names other than the
// map and its collision file do not exist here.
class vxBenchFiles : public vxFileSystemDouble {
public:
    std::string map;
    std::string cm;        // the collision file the first build wrote
    bool serveCm = false;  // loads read it back instead of building
    // A null buffer asks for the size alone. A missing file gives -1 and sets the buffer to null.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        // The time is 0 whichever file is asked for, so map and collision file never differ in
        // age.
        if (timestamp) {
            *timestamp = 0;
        }
        const std::string* text = nullptr;
        if (strcmp(relativePath, "maps/bench.map") == 0) {
            // With serveCm off the collision file falls through to the missing case, which makes a
            // load build the map from its brushes.
            text = &map;
        } else if (serveCm && strcmp(relativePath, "maps/bench.cm") == 0) {
            text = &cm;
        }
        if (!text) {
            if (buffer) {
                *buffer = nullptr;
            }
            return -1;
        }
        if (buffer) {
            // The extra byte copies the string's own terminator, so a parser can stop at the zero
            // while the returned size leaves it out. The block comes from new[] because FreeFile
            // releases it with delete[].
            char* block = new char[text->size() + 1];
            memcpy(block, text->data(), text->size() + 1);
            *buffer = block;
        }
        return static_cast<int>(text->size());
    }
    // Keeps the latest collision file in cm, replacing the one before, and refuses any other name
    // with -1.
    int WriteFile(const char* relativePath, const void* buffer, int size, const char*) override {
        if (strcmp(relativePath, "maps/bench.cm") != 0) {
            return -1;
        }
        cm.assign(static_cast<const char*>(buffer), size);
        return size;
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
} benchFiles;

// A flat copy of a loaded polygon, so the brute force reads its points directly instead of going
// through the model's edge and vertex tables.
struct vxBenchPolygon {
    std::vector<vxVec3> points;
    vxVec3 normal;
    float dist;  // normal . x = dist
    vxBounds bounds;
};

// Planes here carry d with the opposite sign to dist in vxBenchPolygon: a top face at z = 50 has d
// = -50 here and dist = 50 there.
struct vxBenchBrush {
    std::vector<vxPlane> planes;  // normal . x + d = 0, outward
    vxBounds bounds;
};

// Built once by World() and kept until the process ends, since benchmarks hold references to it.
struct vxBenchWorld {
    std::vector<vxBenchBrush> brushes;
    std::vector<vxBenchPolygon> polygons;
    // Starts and ends pair up by index. boxStarts are free for the whole box, pointStarts only for
    // a point, and positions are not filtered at all.
    std::vector<vxVec3> boxStarts, boxEnds, pointStarts, pointEnds, positions;
    std::vector<vxRotation> rotations;  // 60 degrees about random axes near boxStarts
    vxTraceModel box;
    int numModelPolygons = 0;
    // Kept so that the load benchmarks can load the same parsed map again.
    vxMapFile* map = nullptr;
    // These point into the model that World() loaded, not at copies, so they must not be used
    // after FreeMap.
    std::vector<vxCollisionPolygon*> modelPolygons;
#ifdef VX_HAVE_BULLET
    // Bullet's objects refer to one another by plain pointers, so all of them must stay alive as
    // long as world is used.
    btTriangleMesh* mesh = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
    btCollisionObject* object = nullptr;
    btDefaultCollisionConfiguration* config = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btCollisionWorld* world = nullptr;
    btBoxShape* boxShape = nullptr;
#endif
};

// Octagonal prisms on a jittered 20 x 20 x 5 grid of 128-unit cells, never overlapping.
std::string MakeMap(vxBenchWorld& w) {
    // The fixed seed gives the same map on each run. An added or moved draw changes every brush
    // after it.
    std::mt19937 rng(12345);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n";
    char line[256];
    for (int i = 0; i < NUM_BRUSHES; i++) {
        // i counts along x, then y, then z. Brush 1234 has column 14, row 1 and layer 3, so its
        // cell starts at (512, -1152, 64).
        const vxVec3 cell(-1280.0f + (i % 20) * 128.0f, -1280.0f + ((i / 20) % 20) * 128.0f,
                          -320.0f + (i / 400) * 128.0f);
        // The radius is the distance from the axis to a side face. With at most 48 of it and a
        // shift of at most 8 from the cell's middle, a prism stays between 8 and 120 of the 128
        // units. Upwards it starts at 16 and ends at 112 or lower, so neighbours cannot meet.
        const float radius = std::floor(uni(16, 48));
        const float height = std::floor(uni(16, 96));
        const vxVec3 centre(cell.x + 64.0f + std::floor(uni(-8, 8)), cell.y + 64.0f + std::floor(uni(-8, 8)),
                            cell.z + 16.0f);
        vxBenchBrush brush;
        text += "{\n brushDef3\n {\n";
        for (int s = 0; s < PRISM_SIDES + 2; s++) {
            vxVec3 n;
            float dist;
            if (s < PRISM_SIDES) {
                const float a = s * 2.0f * 3.14159265f / PRISM_SIDES;
                n.Set(std::cos(a), std::sin(a), 0.0f);
                // In float the cosine of a quarter turn comes out near -4e-8 rather than 0.
                // Snapping it keeps the faces along the axes exactly axial, in the text as well as
                // in the brute-force planes.
                if (std::fabs(n.x) < 1e-6f) {
                    n.x = 0.0f;
                }
                if (std::fabs(n.y) < 1e-6f) {
                    n.y = 0.0f;
                }
                // The face lies radius units outward from the centre along its normal.
                dist = n * centre + radius;
            } else if (s == PRISM_SIDES) {
                n.Set(0, 0, 1);
                dist = centre.z + height;
            } else {
                n.Set(0, 0, -1);
                // The bottom face looks down, so its distance along that normal is the negated
                // height of the base.
                dist = -centre.z;
            }
            // Nine significant digits restore a float exactly, so the parser reads the same
            // numbers that go into brush.planes. The fourth number is -dist because the plane is
            // written as normal . x + d = 0.
            snprintf(line, sizeof(line), "  ( %.9g %.9g %.9g %.9g ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/solid\" 0 0 0\n",
                     n.x, n.y, n.z, -dist);
            text += line;
            brush.planes.push_back(vxPlane(n, -dist));
        }
        text += " }\n}\n";
        // The side normals include +x, -x, +y and -y, so the prism reaches exactly radius along
        // both axes and these bounds are tight.
        brush.bounds = vxBounds(vxVec3(centre.x - radius, centre.y - radius, centre.z),
                                vxVec3(centre.x + radius, centre.y + radius, centre.z + height));
        w.brushes.push_back(brush);
    }
    return text + "}\n";
}

// Gathers the polygons of a whole tree, looping down the first child and recursing into the
// second. One polygon may be listed by several nodes and is then added several times, so the
// caller has to remove duplicates. A null node adds nothing.
void CollectPolygons(const vxCollisionModel* m, const vxCollisionNode* node,
                     std::vector<const vxCollisionPolygon*>& seen) {
    // An axis of -1 marks a leaf. Polygons are read at inner nodes too, not just at leaves.
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p) {
                seen.push_back(ref->p);
            }
        }
        if (node->axis != -1) {
            CollectPolygons(m, node->children[1], seen);
        }
    }
}

// The first caller builds the world and later ones get the same object. Calls belong ahead of the
// timed loop, or the set-up would be counted.
vxBenchWorld& World() {
    static vxBenchWorld* world = nullptr;
    if (world) {
        return *world;
    }
    world = new vxBenchWorld;
    vxBenchWorld& w = *world;
    // The pointers for messages, files and materials are set before the calls that load the map,
    // since loading works through them.
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::fileSystem = &benchFiles;
    fileSystem = &benchFiles;  // collision files are written through the engine's pointer
    vxLib::Init();
    collisionMaterials = &benchMaterials;
    // The text has to be in place before Parse asks the file system for it. MakeMap fills
    // w.brushes along the way.
    benchFiles.map = MakeMap(w);
    // Static because w.map keeps its address after this function returns.
    static vxMapFile map;
    map.Parse("maps/bench.map");
    w.map = &map;
    // serveCm is still false here, so this load builds the model and its collision file lands in
    // benchFiles.cm for the load benchmarks.
    collisionModelManager->LoadMap(&map);
    const vxCollisionModel* model = collisionModelManagerLocal.ModelForHandle(0);
    std::vector<const vxCollisionPolygon*> polys;
    CollectPolygons(model, model->root, polys);
    // Sorting by address puts repeated entries side by side, which std::unique needs to drop them.
    // Without this the brute force would test polygons shared between nodes more than once.
    std::sort(polys.begin(), polys.end());
    polys.erase(std::unique(polys.begin(), polys.end()), polys.end());
    w.numModelPolygons = static_cast<int>(polys.size());
    for (const vxCollisionPolygon* p : polys) {
        w.modelPolygons.push_back(const_cast<vxCollisionPolygon*>(p));  // the manager's own records
        vxBenchPolygon bp;
        bp.bounds.Clear();
        for (int i = 0; i < p->numEdges; i++) {
            // Taking the start vertex of each edge in order gives each corner once, going round
            // the polygon.
            const vxVec3& v = model->vertices[CM_PolygonStartVertex(model, p->edges[i])].pos;
            bp.points.push_back(v);
            bp.bounds.AddPoint(v);
        }
        bp.normal = p->plane.Normal();
        // The model stores normal . x + d = 0, while the brute force wants normal . x = dist.
        bp.dist = -p->plane.d;
        w.polygons.push_back(bp);
    }
    w.box.SetupBox(vxBounds(BOX_MINS, BOX_MAXS));

    // A second fixed seed, apart from the map's, so the queries repeat from run to run. The loops
    // below share this generator, so their order is part of the result.
    std::mt19937 rng(777);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    // Draws from a cube and keeps only points inside the unit ball, which makes all directions
    // equally likely. Lengths under 0.1 are dropped too, since normalizing a tiny vector magnifies
    // its rounding error.
    auto direction = [&]() {
        vxVec3 d;
        do {
            d.Set(uni(-1, 1), uni(-1, 1), uni(-1, 1));
        } while (d.LengthSqr() < 0.01f || d.LengthSqr() > 1.0f);
        d.Normalize();
        return d * 1024.0f;
    };
    // Draws until enough starts are free, so no sweep begins inside a brush. The range goes 20
    // units past the grid on each side, so some starts lie outside the map.
    while (static_cast<int>(w.boxStarts.size()) < NUM_QUERIES) {
        const vxVec3 p(uni(-1300, 1300), uni(-1300, 1300), uni(-340, 340));
        if (!collisionModelManager->Contents(p, &w.box, mat3Identity, -1, 0, vxVec3(0, 0, 0), mat3Identity)) {
            w.boxStarts.push_back(p);
            w.boxEnds.push_back(p + direction());
        }
    }
    while (static_cast<int>(w.pointStarts.size()) < NUM_QUERIES) {
        const vxVec3 p(uni(-1300, 1300), uni(-1300, 1300), uni(-340, 340));
        // A null trace model makes this a point test, which accepts places too tight for the box.
        if (!collisionModelManager->Contents(p, nullptr, mat3Identity, -1, 0, vxVec3(0, 0, 0), mat3Identity)) {
            w.pointStarts.push_back(p);
            w.pointEnds.push_back(p + direction());
        }
    }
    for (int i = 0; i < NUM_QUERIES; i++) {
        // No filter here: the contents benchmarks should meet both solid and free positions.
        w.positions.push_back(vxVec3(uni(-1300, 1300), uni(-1300, 1300), uni(-340, 340)));
    }
    for (int i = 0; i < NUM_QUERIES; i++) {
        vxVec3 axis = direction();
        // direction() returns a vector 1024 long, so it is brought back to unit length to serve as
        // an axis.
        axis.Normalize();
        // The axis passes within 64 units of the box's start in each coordinate, so the box swings
        // about a nearby point and not far across the map.
        const vxVec3 origin = w.boxStarts[i] + vxVec3(uni(-64, 64), uni(-64, 64), uni(-64, 64));
        w.rotations.push_back(vxRotation(origin, axis, 60.0f));
    }

#ifdef VX_HAVE_BULLET
    w.mesh = new btTriangleMesh();
    for (const vxBenchPolygon& p : w.polygons) {
        // Splits a convex polygon into a fan around its first point: an octagon gives the six
        // triangles (0,1,2) to (0,6,7). Writing i + 1 < size() avoids an unsigned wrap that size()
        // - 1 would have on an empty list.
        for (size_t i = 1; i + 1 < p.points.size(); i++) {
            w.mesh->addTriangle(btVector3(p.points[0].x, p.points[0].y, p.points[0].z),
                                btVector3(p.points[i].x, p.points[i].y, p.points[i].z),
                                btVector3(p.points[i + 1].x, p.points[i + 1].y, p.points[i + 1].z));
        }
    }
    // The shape builds its tree from the mesh and keeps using it, so the mesh is not freed. The
    // flag asks for compressed node bounds.
    w.shape = new btBvhTriangleMeshShape(w.mesh, true);
    w.object = new btCollisionObject();
    w.object->setCollisionShape(w.shape);
    w.config = new btDefaultCollisionConfiguration();
    w.dispatcher = new btCollisionDispatcher(w.config);
    w.broadphase = new btDbvtBroadphase();
    w.world = new btCollisionWorld(w.dispatcher, w.broadphase, w.config);
    w.world->addCollisionObject(w.object);
    w.world->updateAabbs();
    const vxVec3 half = (BOX_MAXS - BOX_MINS) * 0.5f;
    // Bullet takes half sizes around the shape's own origin, so the sweeps have to move the box by
    // its centre offset.
    w.boxShape = new btBoxShape(btVector3(half.x, half.y, half.z));
#endif
    return w;
}

// ---- brute force: every polygon, every brush, no tree ----

// Exact first time of contact of a box moving by d with a convex polygon, by separating axes:
// the polygon normal, the box axes and the box axes crossed with the polygon edges.
float SweptBoxPolygon(const vxBenchPolygon& p, const vxVec3& centre, const vxVec3& half, const vxVec3& d, float best) {
    // Each axis gives a span of time in which box and polygon overlap along it. They touch only
    // while all spans overlap, so the latest start and the earliest end are kept.
    float enter = -1e30f, exit = 1e30f;
    // Returns false once this axis proves that there is no contact earlier than best. The axis
    // need not have unit length, because every projection scales with it and the times do not.
    auto axisTest = [&](const vxVec3& axis) {
        float pmin = 1e30f, pmax = -1e30f;
        for (const vxVec3& v : p.points) {
            const float s = axis * v;
            pmin = std::min(pmin, s);
            pmax = std::max(pmax, s);
        }
        const float c = axis * centre;
        // The box's half extent projected on the axis, the farthest any corner reaches from the
        // centre.
        const float r = std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z;
        const float v = axis * d;
        const float lo = pmin - r - c, hi = pmax + r - c;  // the box centre's offset must reach [lo, hi]
        // Without motion along this axis the overlap must already exist and lasts for the whole
        // sweep. Mere touching counts as apart.
        if (v == 0.0f) {
            return lo < 0.0f && hi > 0.0f;
        }
        // A wall at x = 100 and a box of half size 16 at x = 0 moving 1024 along x give lo = 84
        // and hi = 116, so contact starts at 0.082 and would end at 0.113. Motion the other way
        // turns the two round, hence the swap.
        float t0 = lo / v, t1 = hi / v;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        return enter < exit && enter < best && exit > 0.0f;
    };
    if (!axisTest(p.normal)) {
        return best;
    }
    const vxVec3 axes[3] = {vxVec3(1, 0, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 1)};
    for (const vxVec3& a : axes) {
        if (!axisTest(a)) {
            return best;
        }
    }
    for (size_t i = 0; i < p.points.size(); i++) {
        const vxVec3 edge = p.points[(i + 1) % p.points.size()] - p.points[i];
        for (const vxVec3& a : axes) {
            const vxVec3 axis = a.Cross(edge);
            // An edge parallel to a box axis gives a zero cross product. Every projection on it
            // would be 0, which the test above would take for separation, and a real hit would be
            // lost.
            if (axis.LengthSqr() > 1e-12f && !axisTest(axis)) {
                return best;
            }
        }
    }
    // A negative entry time means that they overlapped before the move began, and that is not
    // counted as a hit.
    return enter >= 0.0f ? enter : best;
}

// Finds where the segment from start to start + d crosses the polygon from front to back, and
// returns that fraction if it beats best.
float RayPolygon(const vxBenchPolygon& p, const vxVec3& start, const vxVec3& d, float best) {
    const float d1 = p.normal * start - p.dist;
    const float d2 = p.normal * (start + d) - p.dist;
    // Past this check d1 is at least 0 and d2 is below 0, so the division below never meets a
    // zero. Crossings from behind are ignored.
    if (d1 < 0.0f || d2 >= 0.0f) {
        return best;
    }
    // A start 256 in front and an end 768 behind give 256 / 1024 = 0.25.
    const float t = d1 / (d1 - d2);
    if (t >= best) {
        return best;
    }
    const vxVec3 hit = start + d * t;
    for (size_t i = 0; i < p.points.size(); i++) {
        const vxVec3& a = p.points[i];
        const vxVec3& b = p.points[(i + 1) % p.points.size()];
        // The hit must lie on the inner side of every edge as the points run round the normal. A
        // hit exactly on an edge gives 0 and counts.
        if (((b - a).Cross(hit - a)) * p.normal < 0.0f) {
            return best;
        }
    }
    return t;
}

void BM_TranslationBox_ours(benchmark::State& state) {
    vxBenchWorld& w = World();
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        vxTraceResult tr;
        collisionModelManager->Translation(&tr, w.boxStarts[i], w.boxEnds[i], &w.box, mat3Identity, -1, 0,
                                           vxVec3(0, 0, 0), mat3Identity);
        // A fraction of 1 means that the whole move was free, so anything less is a hit.
        hits += tr.fraction < 1.0f;
        benchmark::DoNotOptimize(tr.fraction);
        // The set of queries starts over after 10,000, so long runs keep the same mix.
        i = (i + 1) % NUM_QUERIES;
    }
    state.counters["polygons"] = w.numModelPolygons;
    // kAvgIterations divides the count by the iterations, giving a share between 0 and 1.
    state.counters["hitRate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TranslationBox_ours);

void BM_TranslationBox_bruteforce(benchmark::State& state) {
    vxBenchWorld& w = World();
    const vxVec3 half = (BOX_MAXS - BOX_MINS) * 0.5f;
    const vxVec3 offset = (BOX_MAXS + BOX_MINS) * 0.5f;
    size_t i = 0;
    for (auto _ : state) {
        // SweptBoxPolygon expects the middle of the box, 4 units above the query position.
        const vxVec3 centre = w.boxStarts[i] + offset;
        const vxVec3 d = w.boxEnds[i] - w.boxStarts[i];
        vxBounds sweep(centre - half, centre + half);
        sweep.AddBounds(vxBounds(centre + d - half, centre + d + half));
        float best = 1.0f;
        for (const vxBenchPolygon& p : w.polygons) {
            // The best time so far is passed on, so later polygons are rejected as soon as they
            // cannot come earlier. Starting from 1 means that no hit leaves the full move.
            best = SweptBoxPolygon(p, centre, half, d, best);
        }
        benchmark::DoNotOptimize(best);
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_TranslationBox_bruteforce);

void BM_TranslationPoint_ours(benchmark::State& state) {
    vxBenchWorld& w = World();
    size_t i = 0;
    for (auto _ : state) {
        vxTraceResult tr;
        // The null trace model makes this a moving point, to match RayPolygon and Bullet's ray
        // test.
        collisionModelManager->Translation(&tr, w.pointStarts[i], w.pointEnds[i], nullptr, mat3Identity, -1, 0,
                                           vxVec3(0, 0, 0), mat3Identity);
        benchmark::DoNotOptimize(tr.fraction);
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_TranslationPoint_ours);

void BM_TranslationPoint_bruteforce(benchmark::State& state) {
    vxBenchWorld& w = World();
    size_t i = 0;
    for (auto _ : state) {
        const vxVec3 d = w.pointEnds[i] - w.pointStarts[i];
        float best = 1.0f;
        for (const vxBenchPolygon& p : w.polygons) {
            best = RayPolygon(p, w.pointStarts[i], d, best);
        }
        benchmark::DoNotOptimize(best);
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_TranslationPoint_bruteforce);

void BM_Contents_ours(benchmark::State& state) {
    vxBenchWorld& w = World();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(collisionModelManager->Contents(w.positions[i], &w.box, mat3Identity, -1, 0,
                                                                 vxVec3(0, 0, 0), mat3Identity));
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_Contents_ours);

// Every brush: the box overlaps a brush when its centre lies behind every plane pushed out by
// the box's reach along that plane's normal.
void BM_Contents_bruteforce(benchmark::State& state) {
    vxBenchWorld& w = World();
    const vxVec3 half = (BOX_MAXS - BOX_MINS) * 0.5f;
    const vxVec3 offset = (BOX_MAXS + BOX_MINS) * 0.5f;
    size_t i = 0;
    for (auto _ : state) {
        const vxVec3 c = w.positions[i] + offset;
        int contents = 0;
        for (const vxBenchBrush& b : w.brushes) {
            bool inside = true;
            // For these prisms the plane test is exact. Their face normals already cover the box
            // axes and all cross products of box and prism edges, so no separating direction is
            // left out.
            for (const vxPlane& pl : b.planes) {
                // For a diagonal side with normal (0.707, 0.707, 0) the reach is 0.707 * (16 +
                // 16), about 22.6.
                const float r = std::fabs(pl.a) * half.x + std::fabs(pl.b) * half.y + std::fabs(pl.c) * half.z;
                // One plane with the box wholly in front settles the brush. A box that just
                // touches the plane counts as outside.
                if (pl.Distance(c) - r >= 0.0f) {
                    inside = false;
                    break;
                }
            }
            if (inside) {
                // All brushes have the same contents, so the first one found gives the full
                // answer.
                contents = 1;
                break;
            }
        }
        benchmark::DoNotOptimize(contents);
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_Contents_bruteforce);

// ---- rotations: the tree against every polygon in one leaf ----

void RunRotations(benchmark::State& state, vxBenchWorld& w) {
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        vxTraceResult tr;
        collisionModelManager->Rotation(&tr, w.boxStarts[i], w.rotations[i], &w.box, mat3Identity, -1, 0,
                                        vxVec3(0, 0, 0), mat3Identity);
        hits += tr.fraction < 1.0f;
        benchmark::DoNotOptimize(tr.fraction);
        i = (i + 1) % NUM_QUERIES;
    }
    state.counters["polygons"] = w.numModelPolygons;
    // Shown as a percentage, with a guard against dividing by zero when nothing ran.
    state.counters["hit%"] = state.iterations() ? 100.0 * hits / static_cast<double>(state.iterations()) : 0.0;
}

void BM_Rotation_ours(benchmark::State& state) { RunRotations(state, World()); }
BENCHMARK(BM_Rotation_ours);

// The same feature tests on every polygon: the model's tree is swapped for one leaf that lists
// them all, so only the walk differs.
void BM_Rotation_bruteforce(benchmark::State& state) {
    vxBenchWorld& w = World();
    vxCollisionModel* model = collisionModelManagerLocal.ModelForHandle(0);
    // Sized once before linking, because each next points into this vector and growing it would
    // leave those links dangling.
    std::vector<vxCollisionPolygonRef> refs(w.modelPolygons.size());
    for (size_t k = 0; k < refs.size(); k++) {
        refs[k].p = w.modelPolygons[k];
        refs[k].next = k + 1 < refs.size() ? &refs[k + 1] : nullptr;
    }
    // Zeroed first, so the fields not set here hold null or zero.
    vxCollisionNode leaf = {};
    leaf.axis = -1;
    leaf.polygons = refs.empty() ? nullptr : &refs[0];
    // leaf and refs live on this stack frame, so the real root must be back in place before the
    // function returns. Otherwise later queries would walk dead memory.
    vxCollisionNode* root = model->root;
    model->root = &leaf;
    RunRotations(state, w);
    model->root = root;
}
BENCHMARK(BM_Rotation_bruteforce);

// ---- the map's collision file against building the map ----

void LoadBenchMap(benchmark::State& state, bool fromFile) {
    // World() must come first: its own load, made with serveCm off, produces the collision file
    // that is read back here.
    vxBenchWorld& w = World();
    benchFiles.serveCm = fromFile;
    for (auto _ : state) {
        // Each iteration frees the old map and loads it anew, so the time covers both. Afterwards
        // a freshly loaded map is left in place.
        collisionModelManager->FreeMap();
        collisionModelManager->LoadMap(w.map);
        testCommon.Reset();  // the load report would pile up
    }
    // Switched off again so that later loads build by default.
    benchFiles.serveCm = false;
    state.counters["bytes"] = static_cast<double>(benchFiles.cm.size());
}

void BM_CmLoad_ours(benchmark::State& state) { LoadBenchMap(state, true); }
BENCHMARK(BM_CmLoad_ours)->Unit(benchmark::kMillisecond);

void BM_BuildModels_ours(benchmark::State& state) { LoadBenchMap(state, false); }
BENCHMARK(BM_BuildModels_ours)->Unit(benchmark::kMillisecond);

// A raw read of the same file and strtof over every number in it: the floor for a text format.
void BM_CmLoad_strtof(benchmark::State& state) {
    // Called only for its side effect of filling benchFiles.cm.
    World();
    const std::string& cm = benchFiles.cm;
    for (auto _ : state) {
        // The copy plays the part of the file read and is made anew in each iteration. The zero
        // added behind it ends both the loop and strtof.
        std::vector<char> buffer(cm.begin(), cm.end());
        buffer.push_back('\0');
        float sum = 0.0f;
        const char* p = buffer.data();
        while (*p) {
            if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
                char* end;
                sum += strtof(p, &end);
                // A lone '-' or '.' is no number and leaves end at p, so one character is skipped.
                // Without that the loop would never move on.
                p = end > p ? end : p + 1;
            } else {
                p++;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bytes"] = static_cast<double>(cm.size());
}
BENCHMARK(BM_CmLoad_strtof)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_BULLET
void BM_TranslationBox_bullet(benchmark::State& state) {
    vxBenchWorld& w = World();
    const vxVec3 offset = (BOX_MAXS + BOX_MINS) * 0.5f;
    size_t i = 0;
    for (auto _ : state) {
        // Both ends move by the centre offset, since Bullet's box is centred on its origin. This
        // makes it sweep the same volume as the engine's box.
        const vxVec3 a = w.boxStarts[i] + offset;
        const vxVec3 b = w.boxEnds[i] + offset;
        btTransform from, to;
        from.setIdentity();
        to.setIdentity();
        from.setOrigin(btVector3(a.x, a.y, a.z));
        to.setOrigin(btVector3(b.x, b.y, b.z));
        // The callback keeps the closest hit it has seen, starting from a fraction of 1, so each
        // query needs a new one.
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        w.world->convexSweepTest(w.boxShape, from, to, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_TranslationBox_bullet);

void BM_TranslationPoint_bullet(benchmark::State& state) {
    vxBenchWorld& w = World();
    size_t i = 0;
    for (auto _ : state) {
        const btVector3 a(w.pointStarts[i].x, w.pointStarts[i].y, w.pointStarts[i].z);
        const btVector3 b(w.pointEnds[i].x, w.pointEnds[i].y, w.pointEnds[i].z);
        // A new callback for each ray, for the same reason as in the box sweep. The fraction is
        // measured from a to b, like the engine's.
        btCollisionWorld::ClosestRayResultCallback cb(a, b);
        w.world->rayTest(a, b, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
        i = (i + 1) % NUM_QUERIES;
    }
}
BENCHMARK(BM_TranslationPoint_bullet);
#endif

}  // namespace
