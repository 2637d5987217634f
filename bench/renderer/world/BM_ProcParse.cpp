// Reading a generated 20 MB compiled map into a render world, beside a raw pass that only
// converts the same numbers with strtof.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/lib/Lib.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ModelManagerDouble.h"

namespace {

// 56 areas in a row (about 20 MB), each a model of 64 surfaces of 128 vertices and 378 indexes.
std::string MakeProc() {
    // Vertices, surfaces and areas here fix the text's size; the triangle count follows from the
    // vertices, as (128 - 2) * 3 = 378 indexes.
    const int numAreas = 56, surfaces = 64, verts = 128;
    std::string text = "mapProcFile003\n";
    char line[160];
    for (int a = 0; a < numAreas; a++) {
        text += "model { \"_area" + std::to_string(a) + "\" " + std::to_string(surfaces) + "\n";
        for (int s = 0; s < surfaces; s++) {
            text += "{ \"textures/test/wall\" " + std::to_string(verts) + " " + std::to_string((verts - 2) * 3) + "\n";
            for (int v = 0; v < verts; v++) {
                // %g keeps six significant digits, which is enough: the largest x is 55 * 256 +
                // 127 * 1.5 = 14270.5, so no coordinate is rounded.
                snprintf(line, sizeof(line), "( %g %g %g %g %g 0 0 1 )\n", a * 256.0 + v * 1.5, s * 3.25, v * 0.125,
                         v / 16.0, s / 8.0);
                text += line;
            }
            // The triangles fan out from vertex 0: t = 0 writes 0 1 2 and t = 125 writes 0 126
            // 127, so the highest index is the last vertex.
            for (int t = 0; t < verts - 2; t++) {
                snprintf(line, sizeof(line), "0 %d %d ", t + 1, t + 2);
                text += line;
            }
            text += "\n}\n";
        }
        text += "}\n";
    }
    text += "interAreaPortals { " + std::to_string(numAreas) + " " + std::to_string(numAreas - 1) + "\n";
    for (int a = 0; a + 1 < numAreas; a++) {
        // Portal a stands at x = (a + 1) * 256, past the last vertex of area a: area 0 ends at
        // 190.5 and its portal is at 256.
        const std::string x = std::to_string((a + 1) * 256);
        text += "4 " + std::to_string(a) + " " + std::to_string(a + 1) + " ( " + x + " -64 0 ) ( " + x + " 64 0 ) ( " +
                x + " 64 128 ) ( " + x + " -64 128 )\n";
    }
    text += "}\nnodes { " + std::to_string(numAreas - 1) + "\n";
    for (int a = 0; a + 1 < numAreas; a++) {
        // Each node leaves area a behind its plane and passes the rest to the next node. An area
        // child is written as -1 - area, so area 0 is -1 and differs from node 0. Node 0 gets 1
        // and -1; the last, node 54, gets -56 and -55, areas 55 and 54.
        const int front = a + 2 < numAreas ? a + 1 : -1 - (a + 1);
        text += "( 1 0 0 " + std::to_string(-(a + 1) * 256) + " ) " + std::to_string(front) + " " +
                std::to_string(-1 - a) + "\n";
    }
    text += "}\n";
    return text;
}

const std::string& ProcText() {
    static const std::string text = MakeProc();
    return text;
}

class BenchFiles : public vxFileSystemDouble {
public:
    int stamp = 0;
    // Serves the same map for every name. A null buffer asks for the length alone; otherwise the
    // caller owns a copy that includes the closing zero, which the returned length leaves out, and
    // gives it back through FreeFile.
    int ReadFile(const char*, void** buffer, int* timestamp) override {
        const std::string& text = ProcText();
        if (timestamp) {
            *timestamp = stamp;
        }
        if (buffer) {
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size() + 1);
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// Sets the engine globals the reader uses for the life of one benchmark.
struct procBench_t {
    BenchFiles files;
    vxModelManagerDouble models;
    vxDeclManagerDouble decls;
    // These initialisers run before the constructor's body, so they catch the old globals before
    // the body overwrites them.
    vxFileSystem* savedFiles = fileSystem;
    vxLibFileSystem* savedLibFiles = vxLib::fileSystem;
    vxRenderModelManager* savedModels = renderModelManager;
    vxDeclManager* savedDecls = declManager;
    procBench_t() {
        fileSystem = &files;
        vxLib::fileSystem = &files;
        renderModelManager = &models;
        declManager = &decls;
        R_InitTriSurfData();
    }
    ~procBench_t() {
        R_ShutdownTriSurfData();
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
        renderModelManager = savedModels;
        declManager = savedDecls;
    }
};

}  // namespace

static void BM_ProcParse_ours(benchmark::State& state) {
    procBench_t bench;
    // Declared after bench, so it is destroyed first, while the doubles and the surface memory
    // still exist.
    vxRenderWorldLocal world;
    for (auto _ : state) {
        bench.files.stamp++;  // a new file time: read it again rather than retain it
        // 56 is numAreas in MakeProc; the two must change together.
        if (!world.InitFromMap("maps/bench") || world.NumAreas() != 56) {
            state.SkipWithError("the generated map did not load");
            break;
        }
        state.PauseTiming();
        world.InitFromMap("");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ProcText().size()));
}
BENCHMARK(BM_ProcParse_ours)->Unit(benchmark::kMillisecond);

// The floor: one pass over the bytes converting every number with strtof, no tokens kept.
static void BM_ProcParse_strtof(benchmark::State& state) {
    const std::string& text = ProcText();
    for (auto _ : state) {
        const char* p = text.c_str();
        float sum = 0.0f;
        while (*p) {
            // Digits inside names count too, so _area12 adds 12. A minus with no number after it
            // converts nothing and leaves end at p; stepping one byte keeps the loop moving.
            if ((*p >= '0' && *p <= '9') || *p == '-') {
                char* end;
                sum += strtof(p, &end);
                p = end > p ? end : p + 1;
            } else {
                p++;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ProcParse_strtof)->Unit(benchmark::kMillisecond);
