// The map compiler's growth on the box-map writer's maps, run as "dmap noCM noAAS" in process
// into a memory file system: a grid of sealed rooms joined by area-portal doors, and one hall of
// pillars. Beside the rooms, the closed surface a mesh-CSG library gives for the same brushes:
// every brush a box grown by 1/16 unit, so that touching brushes overlap, joined in balanced pairs
// by CGAL's exact corefinement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/tools/AAS48BenchGameEdit.h"
#include "core/geometry/Bounds.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/lib/Lib.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/BoxMap.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/ToolCommands.h"

#if VX_HAVE_CGAL
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/generators.h>
#endif

namespace {

const char* const DOOR_MATERIAL = "textures/test/areaportal";

// The compiler's doubles, installed for the life of one benchmark.
struct DmapBenchWorld {
    vxDmapTestFiles files;
    vxDmapTestDecls decls;
    vxImageManagerDouble images;
    vxAAS48BenchGameEdit edit;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    vxScopedGlobal<vxGameEdit> installEdit{gameEdit, &edit};

    DmapBenchWorld() {
        common = &testCommon;
        vxLib::common = &testCommon;
        // The math tables and the triangle allocators, once for the program.
        static bool started = false;
        if (!started) {
            vxLib::Init();
            R_InitTriSurfData();
            started = true;
        }
    }

    // One compile; the error that ended it, or what is missing, or empty.
    std::string Compile(const std::string& name, const std::string& options) {
        vxCmdArgs args;
        args.TokenizeString(("dmap " + options + " " + name).c_str(), false);
        files.written.clear();
        testCommon.Reset();
        try {
            DmapCommand(args);
        } catch (const vxTestError& error) {
            return error.what();
        }
        if (files.written.count("maps/" + name + ".proc") != 1) {
            return "no .proc written";
        }
        if (options.find("noAAS") == std::string::npos && files.written.count("maps/" + name + ".aas48") != 1) {
            return "no .aas48 written";
        }
        return "";
    }
};

int Brushes(const vxBoxMap& map) { return static_cast<int>(map.entities[0].brushes.size()); }

void RunDmap(benchmark::State& state, const vxBoxMap& map, const char* options = "noCM noAAS") {
    DmapBenchWorld world;
    world.files.files["maps/bench.map"] = map.Text();
    for (auto _ : state) {
        const std::string failed = world.Compile("bench", options);
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
    }
    state.counters["brushes"] = Brushes(map);
}

void BM_DmapRoomsGrid_ours(benchmark::State& state) {
    RunDmap(state, vxBoxMapRoomsGrid(static_cast<int>(state.range(0)), DOOR_MATERIAL));
}
BENCHMARK(BM_DmapRoomsGrid_ours)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// dmap, then the AAS compiler on the map it compiled.
void BM_CompileRoomsGrid_ours(benchmark::State& state) {
    RunDmap(state, vxBoxMapRoomsGrid(static_cast<int>(state.range(0)), DOOR_MATERIAL), "noCM");
}
BENCHMARK(BM_CompileRoomsGrid_ours)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DmapRooms1k_ours(benchmark::State& state) { RunDmap(state, vxBoxMapRoomsGrid(1000, DOOR_MATERIAL)); }
BENCHMARK(BM_DmapRooms1k_ours)->Unit(benchmark::kMillisecond);

void BM_DmapPillarHall_ours(benchmark::State& state) {
    RunDmap(state, vxBoxMapPillarHall(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DmapPillarHall_ours)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The box field: one floor group round all the boxes, the optimiser's largest.
void BM_DmapBoxField_ours(benchmark::State& state) {
    RunDmap(state, vxBoxMapBoxField(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DmapBoxField_ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

#if VX_HAVE_CGAL
typedef CGAL::Exact_predicates_exact_constructions_kernel exactKernel_t;
typedef CGAL::Surface_mesh<exactKernel_t::Point_3> exactMesh_t;

// The box of an axial brush: each plane a·x + d = 0 bounds one axis.
vxBounds BrushBox(const vxBoxMap::brush_t& brush) {
    vxBounds box;
    box.Clear();
    vxVec3 mins(0, 0, 0), maxs(0, 0, 0);
    for (const vxPlane& p : brush.planes) {
        const vxVec3 n = p.Normal();
        for (int axis = 0; axis < 3; axis++) {
            if (n[axis] > 0.5f) {
                maxs[axis] = -p.d / n[axis];
            } else if (n[axis] < -0.5f) {
                mins[axis] = -p.d / n[axis];
            }
        }
    }
    box.AddPoint(mins);
    box.AddPoint(maxs);
    return box;
}

exactMesh_t BoxMesh(const vxBounds& b) {
    typedef exactKernel_t::Point_3 point_t;
    exactMesh_t mesh;
    CGAL::make_hexahedron(point_t(b[0].x, b[0].y, b[0].z), point_t(b[1].x, b[0].y, b[0].z),
                          point_t(b[1].x, b[1].y, b[0].z), point_t(b[0].x, b[1].y, b[0].z),
                          point_t(b[0].x, b[1].y, b[1].z), point_t(b[0].x, b[0].y, b[1].z),
                          point_t(b[1].x, b[0].y, b[1].z), point_t(b[1].x, b[1].y, b[1].z), mesh);
    CGAL::Polygon_mesh_processing::triangulate_faces(mesh);
    return mesh;
}

void RunUnion(benchmark::State& state, const vxBoxMap& map) {
    std::vector<exactMesh_t> boxes;
    for (const vxBoxMap::brush_t& brush : map.entities[0].brushes) {
        vxBounds box = BrushBox(brush);
        box[0] -= vxVec3(1.0f / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f);
        box[1] += vxVec3(1.0f / 16.0f, 1.0f / 16.0f, 1.0f / 16.0f);
        boxes.push_back(BoxMesh(box));
    }
    size_t faces = 0;
    for (auto _ : state) {
        std::vector<exactMesh_t> level = boxes;
        while (level.size() > 1) {
            std::vector<exactMesh_t> next;
            for (size_t i = 0; i + 1 < level.size(); i += 2) {
                exactMesh_t joined;
                CGAL::Polygon_mesh_processing::corefine_and_compute_union(level[i], level[i + 1], joined);
                next.push_back(std::move(joined));
            }
            if (level.size() & 1) {
                next.push_back(std::move(level.back()));
            }
            level.swap(next);
        }
        faces = level.empty() ? 0 : level[0].number_of_faces();
    }
    state.counters["brushes"] = Brushes(map);
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_DmapRoomsGrid_cgal(benchmark::State& state) {
    RunUnion(state, vxBoxMapRoomsGrid(static_cast<int>(state.range(0)), DOOR_MATERIAL));
}
BENCHMARK(BM_DmapRoomsGrid_cgal)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DmapRooms1k_cgal(benchmark::State& state) { RunUnion(state, vxBoxMapRoomsGrid(1000, DOOR_MATERIAL)); }
BENCHMARK(BM_DmapRooms1k_cgal)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
