// Version-6 animations converted with 64 and with 640 joints, six channels a joint and 240
// frames: ten times the joints should cost about ten times as much, not a hundred (a linear
// name or channel lookup would show here).
#include <benchmark/benchmark.h>

#include <string>

#include "tools/convert/Md5V6Convert.h"

namespace {

const int V6_BENCH_FRAMES = 240;

// A chain of joints, each turning a little about its parent, with every channel keyed.
void MakeChain(int numJoints, vxMd5V6Mesh& mesh, vxMd5V6Anim& anim) {
    static const char* const attributes[6] = {"x", "y", "z", "pitch", "yaw", "roll"};
    mesh.bones.SetNum(numJoints);
    for (int j = 0; j < numJoints; j++) {
        vxMd5V6Bone& bone = mesh.bones[j];
        bone.name = ("joint" + std::to_string(j)).c_str();
        bone.parentName = j > 0 ? ("joint" + std::to_string(j - 1)).c_str() : "";
        bone.bindPos[2] = 2.0f * j;
    }
    anim.channels.SetNum(numJoints * 6 + 1);
    for (int j = 0; j < numJoints; j++) {
        for (int a = 0; a < 6; a++) {
            vxMd5V6Channel& c = anim.channels[j * 6 + a];
            c.joint = mesh.bones[j].name;
            c.attribute = attributes[a];
            c.rangeStart = 0;
            c.rangeEnd = V6_BENCH_FRAMES + 1;
            c.keys.SetNum(V6_BENCH_FRAMES);
            for (int f = 0; f < V6_BENCH_FRAMES; f++) {
                c.keys[f] = a < 3 ? (a == 2 ? 2.0f : 0.0f) : 0.1f * f;
            }
        }
    }
    vxMd5V6Channel& timing = anim.channels[numJoints * 6];
    timing.joint = "boundsMin";
    timing.attribute = "x";
    timing.frameRate = 24.0f;
    timing.rangeEnd = V6_BENCH_FRAMES + 1;
    timing.keys.SetNum(1);
    timing.keys[0] = 0.0f;
}

void RunChain(benchmark::State& state, int numJoints) {
    vxMd5V6Mesh source;
    vxMd5V6Anim sourceAnim;
    MakeChain(numJoints, source, sourceAnim);
    vxMd5ConvertMesh mesh;
    if (!BuildMd5V6Mesh(source, mesh, 0, nullptr, nullptr, -1.0f)) {
        state.SkipWithError("the benchmark's skeleton did not build");
        return;
    }
    for (auto _ : state) {
        vxMd5ConvertAnim anim;
        BuildMd5V6Anim(sourceAnim, source, anim, mesh, 0, nullptr, nullptr, -1.0f);
        benchmark::DoNotOptimize(anim.frames.Num());
    }
    state.SetItemsProcessed(state.iterations() * numJoints * V6_BENCH_FRAMES);
}

void BM_Md5V6AnimJoints64_ours(benchmark::State& state) { RunChain(state, 64); }
BENCHMARK(BM_Md5V6AnimJoints64_ours)->Unit(benchmark::kMillisecond);

void BM_Md5V6AnimJoints640_ours(benchmark::State& state) { RunChain(state, 640); }
BENCHMARK(BM_Md5V6AnimJoints640_ours)->Unit(benchmark::kMillisecond);

}  // namespace
