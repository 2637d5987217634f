// JSON reading: a whole document into a tree and freed again, on a generated 20 MB text shaped
// like a large glTF scene (nodes with transforms, meshes, accessors with bounds, buffer views,
// materials), against RapidJSON and nlohmann-json reading the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>

#include "core/text/Json.h"

namespace {

// A lower bound on the generated sections: the last group is always finished and the enclosing
// text is not counted, so the document comes out slightly larger.
const size_t DOCUMENT_BYTES = 20 * 1024 * 1024;

// Deterministic values spread over the magnitudes a scene holds.
class NumberSource {
public:
    float Next(float scale) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give a fraction from 0 up to 1, which is then
        // centred on zero. With scale 200, a fraction of 0.25 becomes -50.
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * scale;
    }
    std::string Text(float scale) {
        char text[32];
        // Up to seven significant digits, with an exponent for tiny values, so parsers also meet
        // numbers such as -2.5e-05.
        snprintf(text, sizeof(text), "%.7g", Next(scale));
        return text;
    }

private:
    unsigned int state = 12345;
};

std::string MakeArray(NumberSource& numbers, int count, float scale) {
    std::string text = "[";
    for (int i = 0; i < count; i++) {
        // A comma goes before each element but the first, so a count of 0 would still give a valid
        // empty array.
        text += (i ? "," : "") + numbers.Text(scale);
    }
    return text + "]";
}

// One group: a node, its mesh with one primitive, four accessors with their buffer views and a
// material. Groups repeat until the text reaches the wanted size.
std::string MakeGltfLike(size_t bytes) {
    // One source with a fixed seed serves the whole document: each array carries on where the last
    // stopped, and numbers do not restart with each group.
    NumberSource numbers;
    std::string nodes, meshes, accessors, views, materials;
    size_t total = 0;
    int group = 0;
    while (total < bytes) {
        const std::string g = std::to_string(group);
        // Closes off the previous group's entry; the first group has none before it and gets only
        // a line break.
        const char* sep = group ? ",\n" : "\n";
        std::string node = std::string(sep) + "  {\"name\":\"node_" + g + "\",\"mesh\":" + g +
                           ",\"translation\":" + MakeArray(numbers, 3, 200.0f) +
                           ",\"rotation\":" + MakeArray(numbers, 4, 2.0f) + ",\"scale\":[1,1,1]";
        // Every eighth node names the next two as its children, so node 8 lists 9 and 10.
        if (group % 8 == 0) {
            node += ",\"children\":[" + std::to_string(group + 1) + "," + std::to_string(group + 2) + "]";
        }
        // The weights stay within 0.00005 of zero, which brings out the exponent form. The two
        // closing braces end the extras and then the node.
        node += ",\"extras\":{\"tag\":\"prop\",\"visible\":true,\"weight\":" + numbers.Text(1e-4f) + "}}";
        // A group owns four consecutive accessors: group 5 uses 20, 21 and 22 for its attributes
        // and 23 for its indices. The loop below must write them in that same order.
        std::string mesh = std::string(sep) + "  {\"name\":\"mesh_" + g +
                           "\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(group * 4) +
                           ",\"NORMAL\":" + std::to_string(group * 4 + 1) +
                           ",\"TEXCOORD_0\":" + std::to_string(group * 4 + 2) +
                           "},\"indices\":" + std::to_string(group * 4 + 3) + ",\"material\":" + g + ",\"mode\":4}]}";
        std::string accessor;
        std::string view;
        static const char* types[] = {"VEC3", "VEC3", "VEC2", "SCALAR"};
        for (int a = 0; a < 4; a++) {
            const int index = group * 4 + a;
            // Components per element, matching the type names above: 3, 3, 2 and 1.
            const int width = a == 2 ? 2 : a == 3 ? 1 : 3;
            // Four entries are written per group, so sep does not fit here: only the very first
            // entry of the document goes without a comma.
            accessor += std::string(group || a ? ",\n" : "\n") + "  {\"bufferView\":" + std::to_string(index) +
                        ",\"byteOffset\":0,\"componentType\":" + (a == 3 ? "5123" : "5126") +
                        ",\"count\":" + std::to_string(100 + index % 900) + ",\"type\":\"" + types[a] + "\"";
            // The index accessor, the last of the four, carries no min and max.
            if (a < 3) {
                accessor +=
                    ",\"min\":" + MakeArray(numbers, width, 50.0f) + ",\"max\":" + MakeArray(numbers, width, 50.0f);
            }
            accessor += "}";
            view += std::string(group || a ? ",\n" : "\n") +
                    "  {\"buffer\":0,\"byteOffset\":" + std::to_string(index * 4096) +
                    ",\"byteLength\":" + std::to_string(1200 + index % 3000) +
                    ",\"target\":" + (a == 3 ? "34963" : "34962") + "}";
        }
        std::string material = std::string(sep) + "  {\"name\":\"material_" + g +
                               "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":" + MakeArray(numbers, 4, 1.0f) +
                               ",\"metallicFactor\":" + numbers.Text(1.0f) +
                               ",\"roughnessFactor\":" + numbers.Text(1.0f) + "},\"doubleSided\":false}";
        // The sizes are added up before the pieces join their sections, and this running total
        // decides when the loop stops.
        total += node.size() + mesh.size() + accessor.size() + view.size() + material.size();
        nodes += node;
        meshes += mesh;
        accessors += accessor;
        views += view;
        materials += material;
        group++;
    }
    // The sections are built side by side and joined only here, since each top-level array has to
    // be contiguous in the text.
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"bench\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\n"
           "\"nodes\":[" +
           nodes + "],\n\"meshes\":[" + meshes + "],\n\"accessors\":[" + accessors + "],\n\"bufferViews\":[" + views +
           "],\n\"materials\":[" + materials + "],\n\"buffers\":[{\"byteLength\":1048576,\"uri\":\"scene.bin\"}]}\n";
}

const std::string& Document() {
    // Built on the first call and kept for the rest of the run, so the benchmarks read the same
    // text and generating it stays out of their timed loops.
    static const std::string text = MakeGltfLike(DOCUMENT_BYTES);
    return text;
}

// Each benchmark parses once untimed first, so no side pays for the first touch of fresh memory.
bool ParseOurs(const std::string& text) {
    vxJSONValue root;
    if (!vxJSONParser::ParseText(root, text.data(), static_cast<int>(text.size()))) {
        return false;
    }
    benchmark::DoNotOptimize(root.Size());
    // The tree is freed inside the measured call, after its size has been read, so the time covers
    // building and freeing.
    root.Clear();
    return true;
}

void BM_JsonParse_ours(benchmark::State& state) {
    const std::string& text = Document();
    ParseOurs(text);
    for (auto _ : state) {
        if (!ParseOurs(text)) {
            // A failed parse would otherwise count as a very fast one. After SkipWithError the
            // loop has to be left by hand.
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

bool ParseRapidJson(const std::string& text) {
    // Being local, the document is destroyed on return, so freeing it falls within the timing here
    // too.
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(document.MemberCount());
    return !document.HasParseError();
}

void BM_JsonParse_rapidjson(benchmark::State& state) {
    const std::string& text = Document();
    ParseRapidJson(text);
    for (auto _ : state) {
        if (!ParseRapidJson(text)) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

bool ParseNlohmann(const std::string& text) {
    // The null argument means no callback, and false turns exceptions off: bad input then gives a
    // discarded value, which the return line checks for.
    nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    benchmark::DoNotOptimize(document.size());
    return !document.is_discarded();
}

void BM_JsonParse_nlohmann(benchmark::State& state) {
    const std::string& text = Document();
    ParseNlohmann(text);
    for (auto _ : state) {
        if (!ParseNlohmann(text)) {
            state.SkipWithError("parse failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

// The three share a unit and a minimum time of three seconds, so that a parse this long is still
// averaged over a comparable span for each library.
BENCHMARK(BM_JsonParse_ours)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_JsonParse_rapidjson)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_JsonParse_nlohmann)->Unit(benchmark::kMillisecond)->MinTime(3.0);
