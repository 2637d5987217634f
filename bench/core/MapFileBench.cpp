// Map source reading on a generated 20 MB map (brushDef3 brushes, patches and entities with
// keys), against the floor any text reader has: taking the same bytes and converting every
// number in them with strtof.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/geometry/MapFile.h"
#include "core/lib/Dict.h"
#include "core/math/Math.h"
#include "tests/support/FileSystemDouble.h"

namespace {

void AppendSide(std::string& text, int i, int s) {
    static const char* const normals[6] = {"1 0 0", "-1 0 0", "0 1 0", "0 -1 0", "0 0 1", "0 0 -1"};
    char line[256];
    // The six sides form opposite pairs along the axes. For i = 5 and s = 2 the plane reads 0 1 0
    // -37.125, as -(5) - 16 * 2 is -37 and the fraction is fixed text. The remainders keep values
    // and texture names varied but bounded.
    std::snprintf(
        line, sizeof(line),
        "  ( %s %d.125 ) ( ( 0.0078125 0 %d.5 ) ( 0 0.0078125 -%d.25 ) ) \"textures/base_wall/panel_%d\" 0 0 0\n",
        normals[s], -(i % 4096) - 16 * s, i % 97, s + 1, i % 61);
    text += line;
}

void AppendPatch(std::string& text, int n, int i) {
    char line[128];
    std::snprintf(line, sizeof(line),
                  "// primitive %d\n{\n patchDef2\n {\n  \"textures/common/pipe_%d\"\n  ( 3 3 0 0 0 )\n  (\n", n,
                  i % 13);
    text += line;
    // Writes the 3 by 3 control points promised by the header line above, so the loop bounds and
    // that header must change together.
    for (int c = 0; c < 3; c++) {
        text += "   ( ";
        for (int r = 0; r < 3; r++) {
            // Position, then texture coordinates running from 0 to 1 across the patch. For i = 9,
            // c = 1 and r = 2 this gives 17.5 32 -9.75 0.5 1.
            std::snprintf(line, sizeof(line), " ( %d.5 %d -%d.75 %g %g )", i % 1000 + 8 * c, 16 * r, i % 300, c * 0.5,
                          r * 0.5);
            text += line;
        }
        text += " )\n";
    }
    text += "  )\n }\n}\n";
}

// A map of roughly the given size in the writer's own layout.
std::string MakeMap(size_t targetBytes) {
    std::string text = "Version 2\n// entity 0\n{\n\"classname\" \"worldspawn\"\n";
    int primitive = 0;
    int entity = 1;
    while (text.size() < targetBytes) {
        // Every 200th primitive first closes the open entity and starts a new one, which stays
        // open for the primitives that follow. Primitive numbers run on across entities.
        if (primitive % 200 == 199) {
            char head[256];
            std::snprintf(head, sizeof(head),
                          "}\n// entity %d\n{\n\"classname\" \"func_static\"\n\"name\" \"func_static_%d\"\n"
                          "\"origin\" \"%d 64 -32\"\n\"model\" \"models/props/crate_%d.lwo\"\n",
                          entity, entity, entity * 8, entity % 17);
            text += head;
            entity++;
        }
        // One primitive in ten is a patch. The numbers that open a new entity, such as 199, also
        // end in 9, so each func_static begins with a patch.
        if (primitive % 10 == 9) {
            AppendPatch(text, primitive, primitive);
        } else {
            text += "// primitive " + std::to_string(primitive) + "\n{\n brushDef3\n {\n";
            for (int s = 0; s < 6; s++) {
                AppendSide(text, primitive, s);
            }
            text += " }\n}\n";
        }
        primitive++;
    }
    // Closes whichever entity is still open, the world itself if no other was started.
    text += "}\n";
    return text;
}

const std::string& TwentyMegabyteMap() {
    // Shared by both benchmarks and built once, on first use, before either starts timing.
    static const std::string text = MakeMap(20u << 20);
    return text;
}

// Hands out a copy of the map text, the way a whole-file read delivers it.
class MemoryFileSystem : public vxFileSystemDouble {
public:
    // Borrowed, not owned: it has to be set before the first read, and the string must outlive
    // this object.
    const std::string* text = nullptr;
    // The path is ignored, so any name yields the same text. Both output pointers may be null;
    // with no buffer only the length is returned.
    int ReadFile(const char*, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 1;
        if (buffer) {
            char* data = static_cast<char*>(std::malloc(text->size() + 1));
            // The extra byte copies the string's terminating zero, while the returned length
            // leaves it out.
            std::memcpy(data, text->data(), text->size() + 1);
            *buffer = data;
        }
        return static_cast<int>(text->size());
    }
    // Pairs with the malloc in ReadFile, so the two must be changed together.
    void FreeFile(void* buffer) override { std::free(buffer); }
};

void BM_MapParse_ours(benchmark::State& state) {
    vxMath::Init();
    vxDict::Init();
    const std::string& text = TwentyMegabyteMap();
    MemoryFileSystem files;
    files.text = &text;
    vxLibFileSystem* saved = vxLib::fileSystem;
    // The global file system is replaced for the timed loop and put back afterwards, because files
    // is a local object and the pointer would dangle once this function returns.
    vxLib::fileSystem = &files;
    int entities = 0;
    for (auto _ : state) {
        // A new map for each pass; its destruction at the end of the loop body is timed too.
        vxMapFile map;
        map.Parse("maps/bench.map", true);
        entities = map.GetNumEntities();
        benchmark::DoNotOptimize(entities);
    }
    vxLib::fileSystem = saved;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["entities"] = entities;
}
BENCHMARK(BM_MapParse_ours)->Unit(benchmark::kMillisecond);

// The same copy of the bytes, then strtof over every number in them.
void BM_MapParse_strtof(benchmark::State& state) {
    const std::string& text = TwentyMegabyteMap();
    int numbers = 0;
    for (auto _ : state) {
        char* data = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(data, text.data(), text.size() + 1);
        float sum = 0.0f;
        numbers = 0;
        for (char* p = data; *p;) {
            // A number starts with a digit, or with a minus followed by one. Looking at p[1] is
            // fine on the last character because the terminating zero was copied as well.
            const bool starts = (*p >= '0' && *p <= '9') || (*p == '-' && p[1] >= '0' && p[1] <= '9');
            // Only digits at the start of the text or after a space or newline count, so the 12 in
            // panel_12 is passed over, as is a number directly after a quote. Testing p == data
            // first avoids reading before the buffer.
            if (starts && (p == data || p[-1] == ' ' || p[-1] == '\n')) {
                char* end;
                sum += std::strtof(p, &end);
                numbers++;
                // Carries on after the converted text. A digit is known to be there, so strtof
                // consumes something and the loop moves forward.
                p = end;
            } else {
                p++;
            }
        }
        std::free(data);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["numbers"] = numbers;
}
BENCHMARK(BM_MapParse_strtof)->Unit(benchmark::kMillisecond);

}  // namespace
