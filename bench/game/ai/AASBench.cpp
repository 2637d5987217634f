// bench_aas: the navigation file's load, point lookup and trace beside plain peers. The load
// reads a generated file of about 30 MB beside a fast_float token loop over the same text; the
// point lookup walks the generated tree beside a plain array walk of the same
// planes; the trace crosses 10 areas beside the same walk with a std::vector stack.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AASFileManager.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"

#ifdef VX_HAVE_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

namespace {

vxAASMemoryFiles& Files() {
    static vxAASMemoryFiles files;
    static bool installed = false;
    if (!installed) {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxLib::Init();
        fileSystem = &files;
        vxLib::fileSystem = &files;
        installed = true;
    }
    return files;
}

// The largest grid the format's 16-bit area numbers hold, 181 by 181 boxes: about 30 MB.
const std::string& BigText() {
    static std::string text;
    if (text.empty()) {
        Files();
        std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenGrid(181, 181, 64, 48)));
        text = vxAASGenText(*file, 0);
        Files().files["maps/big.aas48"] = text;
    }
    return text;
}

void BM_AASLoad_ours(benchmark::State& state) {
    const std::string& text = BigText();
    for (auto _ : state) {
        vxAASFile* file = aasFileManager->LoadAAS("maps/big.aas48", 0);
        benchmark::DoNotOptimize(file);
        aasFileManager->FreeAAS(file);
        testCommon.Reset();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AASLoad_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_FAST_FLOAT
// The peer: every blank-separated token, numbers converted with fast_float.
void BM_AASLoad_fastfloat(benchmark::State& state) {
    const std::string& text = BigText();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '(' || *p == ')')) {
                p++;
            }
            const char* tokenEnd = p;
            while (tokenEnd < end && *tokenEnd != ' ' && *tokenEnd != '\t' && *tokenEnd != '\n' && *tokenEnd != ')') {
                tokenEnd++;
            }
            float value = 0;
            if (fast_float::from_chars(p, tokenEnd, value).ec == std::errc()) {
                sum += value;
            }
            p = tokenEnd;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AASLoad_fastfloat)->Unit(benchmark::kMillisecond);
#endif

// The same grid's tree (its depth reported as "depth"), and its nodes and planes copied into
// plain arrays.
struct vxTreeFixture {
    std::unique_ptr<vxAASFileLocal> file;
    std::vector<vxPlane> planes;
    std::vector<vxAASNode> nodes;
    std::vector<vxVec3> points;

    vxTreeFixture() {
        Files();
        file.reset(vxAASGenBuild(vxAASGenGrid(181, 181, 64, 48)));
        for (int i = 0; i < file->GetNumPlanes(); i++) {
            planes.push_back(file->GetPlane(i));
        }
        for (int i = 0; i < file->GetNumNodes(); i++) {
            nodes.push_back(file->GetNode(i));
        }
        unsigned int state = 7;
        for (int i = 0; i < 1024; i++) {
            state = state * 1664525u + 1013904223u;
            const float x = static_cast<float>(state >> 8) / 16777216.0f * 181 * 64;
            state = state * 1664525u + 1013904223u;
            const float y = static_cast<float>(state >> 8) / 16777216.0f * 181 * 64;
            points.push_back(vxVec3(x, y, 24));
        }
    }
};

vxTreeFixture& Tree() {
    static vxTreeFixture tree;
    return tree;
}

void BM_PointAreaNum_ours(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.file->PointAreaNum(tree.points[i++ & 1023]));
    }
    state.counters["depth"] = tree.file->MaxTreeDepth();
}
BENCHMARK(BM_PointAreaNum_ours);

int LoopPointAreaNum(const vxTreeFixture& tree, const vxVec3& p) {
    int n = 1;
    while (n > 0) {
        const vxAASNode& node = tree.nodes[n];
        n = tree.planes[node.planeNum].Distance(p) >= 0.0f ? node.children[0] : node.children[1];
    }
    return -n;
}

void BM_PointAreaNum_loop(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoopPointAreaNum(tree, tree.points[i++ & 1023]));
    }
}
BENCHMARK(BM_PointAreaNum_loop);

// Ten areas along a row, from the middle of the first box to the middle of the tenth.
const vxVec3 traceStart(32, 1000, 24);
const vxVec3 traceEnd(32 + 9 * 64, 1000, 24);

void BM_Trace_ours(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    int areas[16];
    for (auto _ : state) {
        vxAASTrace trace;
        trace.maxAreas = 16;
        trace.areas = areas;
        benchmark::DoNotOptimize(tree.file->Trace(trace, traceStart, traceEnd));
        benchmark::DoNotOptimize(trace.numAreas);
    }
}
BENCHMARK(BM_Trace_ours);

// The same walk with its stack in a std::vector.
int LoopTrace(const vxTreeFixture& tree, const vxVec3& start, const vxVec3& end, int* areas, int maxAreas) {
    struct Entry {
        vxVec3 s, e;
        int node;
    };
    std::vector<Entry> stack;
    stack.push_back({start, end, 1});
    int numAreas = 0;
    while (!stack.empty()) {
        Entry& top = stack.back();
        if (top.node <= 0) {
            if (top.node == 0) {
                return numAreas;
            }
            if (numAreas < maxAreas) {
                areas[numAreas] = -top.node;
            }
            numAreas++;
            stack.pop_back();
            continue;
        }
        const vxAASNode& node = tree.nodes[top.node];
        const vxPlane& plane = tree.planes[node.planeNum];
        const float f = plane.Distance(top.s);
        const float b = plane.Distance(top.e);
        if (f >= -0.1f && b >= -0.1f) {
            top.node = node.children[0];
        } else if (f < 0.1f && b < 0.1f) {
            top.node = node.children[1];
        } else {
            float k = f >= 0 ? (f - 0.125f) / (f - b) : (f + 0.125f) / (f - b);
            k = k < 0 ? 0.001f : (k > 1 ? 0.999f : k);
            const vxVec3 mid = top.s + k * (top.e - top.s);
            const Entry nearPart = {top.s, mid, f >= 0 ? node.children[0] : node.children[1]};
            top = {mid, top.e, f >= 0 ? node.children[1] : node.children[0]};
            stack.push_back(nearPart);
        }
    }
    return numAreas;
}

void BM_Trace_vector(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    int areas[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoopTrace(tree, traceStart, traceEnd, areas, 16));
    }
}
BENCHMARK(BM_Trace_vector);

}  // namespace
