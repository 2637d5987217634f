// OBJ text parsing on a generated grid of about a million triangles with positions, texture
// coordinates and normals: our reader beside tinyobjloader when it is installed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "renderer/models/ModelObj.h"

#ifdef VX_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif

namespace {

// 708 x 708 quads, two triangles each: 1,002,528 triangles.
const std::string& GridObj() {
    // Kept for the whole run, so the benchmarks parse the same text and its generation is not
    // timed.
    static std::string text;
    if (!text.empty()) {
        return text;
    }
    const int side = 708;
    char line[128];
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) {
            // The product is taken before the remainder, so heights step through 0 to 0.75 in
            // eighths.
            snprintf(line, sizeof(line), "v %.4f %.4f %.4f\n", x * 0.5f, y * 0.5f, (x * y % 7) * 0.125f);
            text += line;
        }
    }
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) {
            snprintf(line, sizeof(line), "vt %.5f %.5f\n", x / float(side), y / float(side));
            text += line;
        }
    }
    text += "vn 0 0 1\nusemtl textures/grid\n";
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            // OBJ indices start at 1 and a row holds side + 1 = 709 points. The first cell has a =
            // 1, b = 2, c = 710, d = 711, giving triangles 1 2 711 and 1 711 710.
            const int a = y * (side + 1) + x + 1, b = a + 1, c = a + side + 1, d = c + 1;
            // One number serves both position and texture coordinate because the two lists were
            // written in the same order; every corner shares normal 1.
            snprintf(line, sizeof(line), "f %d/%d/1 %d/%d/1 %d/%d/1\nf %d/%d/1 %d/%d/1 %d/%d/1\n", a, a, b, b, d, d, a,
                     a, d, d, c, c);
            text += line;
        }
    }
    return text;
}

void BM_ObjParse_ours(benchmark::State& state) {
    const std::string& text = GridObj();
    for (auto _ : state) {
        vxObjModel* model = ParseOBJ("grid.obj", text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(model);
        // The text names a single material and no groups, and one object is expected from it.
        if (!model || model->objects.Num() != 1) {
            state.SkipWithError("the grid did not parse");
        }
        // Freeing the model is part of the timed work. Deleting null does nothing, so a failed
        // parse can come through here too.
        delete model;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ObjParse_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_TINYOBJ
void BM_ObjParse_tinyobj(benchmark::State& state) {
    const std::string& text = GridObj();
    for (auto _ : state) {
        // Made anew in each pass, so building and destroying its results is timed, as it is for
        // our reader.
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        // The faces are triangles already, so there is nothing to split.
        config.triangulate = false;
        bool ok = reader.ParseFromString(text, "", config);
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("the grid did not parse");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ObjParse_tinyobj)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
