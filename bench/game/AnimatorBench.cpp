// The animator beside its peers. Frame builds of a 100-joint chain with one slot and with three
// (channel 0, torso, eyelids) are set beside the same interpolated poses turned into matrices
// and joined to their parents with glm (and blended with glm's slerp); a crowd of 64 entities
// of 80 joints and two slots counts its heap calls; the frame-command walk with nothing due; and
// a definition of 200 anims and 500 frame commands parsed beside the lexer reading its tokens.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef VX_HAVE_GLM
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#endif

#include "bench/game/HeapCalls.h"
#include "core/simd/Simd.h"
#include "core/text/Lexer.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "game/entities/Entity.h"
#include "renderer/models/ModelMD5.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

namespace {

// A chain whose every joint turns and moves, frame after frame.
std::string ChainAnim(int numJoints, int numFrames) {
    std::string text = "MD5Version 10\ncommandline \"\"\nnumFrames " + std::to_string(numFrames) + "\nnumJoints " +
                       std::to_string(numJoints) + "\nframeRate 24\nnumAnimatedComponents " +
                       std::to_string(numJoints * 6) + "\nhierarchy {\n";
    char line[256];
    for (int j = 0; j < numJoints; j++) {
        snprintf(line, sizeof(line), "\"j%d\" %d 63 %d\n", j, j - 1, j * 6);
        text += line;
    }
    text += "}\nbounds {\n";
    for (int f = 0; f < numFrames; f++) {
        text += "( -10 -10 0 ) ( 10 10 50 )\n";
    }
    text += "}\nbaseframe {\n";
    for (int j = 0; j < numJoints; j++) {
        text += "( 0 0 1 ) ( 0 0 0 )\n";
    }
    text += "}\n";
    for (int f = 0; f < numFrames; f++) {
        text += "frame " + std::to_string(f) + " {\n";
        for (int j = 0; j < numJoints; j++) {
            const float a = 0.02f * static_cast<float>(f + j);
            snprintf(line, sizeof(line), "%.5f %.5f %.5f %.5f %.5f %.5f\n", 0.1f * a, 0.2f * a, 1.0f + 0.1f * a,
                     0.3f * std::sin(a), 0.2f * std::cos(a), 0.1f * std::sin(2 * a));
            text += line;
        }
        text += "}\n";
    }
    return text;
}

// A chain of joints j0, j1, ... each one unit above its parent.
vxFigureModel* ChainModel(int numJoints) {
    std::vector<std::string> names;
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<vxJointQuat> pose;
    for (int i = 0; i < numJoints; i++) {
        names.push_back("j" + std::to_string(i));
    }
    for (int i = 0; i < numJoints; i++) {
        skeleton.push_back({names[i].c_str(), i - 1});
        pose.push_back(PoseJoint(0, 0, 1, 0, 0, 0));
    }
    return new vxFigureModel(("models/chain" + std::to_string(numJoints) + ".md5mesh").c_str(), skeleton, pose);
}

// The doubles the benchmarks run against, made once for the program and installed by each
// benchmark for its run only (vxAnimBenchUse), so that the others find the globals as they were.
struct vxAnimBenchWorld {
    vxMemoryFiles files;
    vxModelManagerDouble models;
    vxModelDeclsDouble decls;

    vxAnimBenchWorld() {
        if (!simdProcessor) {
            vxSIMD::Init();
        }
        // The definitions are made over the doubles; the globals are put back after.
        vxFileSystem* const savedFiles = fileSystem;
        vxRenderModelManager* const savedModels = renderModelManager;
        vxDeclManager* const savedDecls = declManager;
        fileSystem = &files;
        renderModelManager = &models;
        declManager = &decls;
        for (int n : {80, 100}) {
            files.files["anims/chain" + std::to_string(n) + ".md5anim"] = ChainAnim(n, 30);
            vxFigureModel* model = ChainModel(n);
            models.models[model->Name()] = model;
            const std::string mesh = model->Name();
            decls.Define(("chain" + std::to_string(n)).c_str(),
                         "{ mesh " + mesh + "\nchannel torso ( *j20 -*j60 )\nchannel eyelids ( j" +
                             std::to_string(n - 1) + " )\nanim walk anims/chain" + std::to_string(n) +
                             ".md5anim { frame 1 footstep }\nanim idle anims/chain" + std::to_string(n) +
                             ".md5anim\n}");
        }
        fileSystem = savedFiles;
        renderModelManager = savedModels;
        declManager = savedDecls;
    }
};

vxAnimBenchWorld& World() {
    static vxAnimBenchWorld* world = new vxAnimBenchWorld;
    return *world;
}

// The world's doubles in the file system, model manager and declaration manager globals for one
// benchmark's run; the globals as they were after it.
class vxAnimBenchUse {
public:
    vxAnimBenchUse() : savedFiles(fileSystem), savedModels(renderModelManager), savedDecls(declManager) {
        vxAnimBenchWorld& world = World();
        fileSystem = &world.files;
        renderModelManager = &world.models;
        declManager = &world.decls;
    }
    ~vxAnimBenchUse() {
        fileSystem = savedFiles;
        renderModelManager = savedModels;
        declManager = savedDecls;
    }
    vxAnimBenchUse(const vxAnimBenchUse&) = delete;
    vxAnimBenchUse& operator=(const vxAnimBenchUse&) = delete;

private:
    vxFileSystem* savedFiles;
    vxRenderModelManager* savedModels;
    vxDeclManager* savedDecls;
};

const int WALK = 1;
const int IDLE = 2;

void SetUpSlots(vxAnimator& animator, int numSlots) {
    if (numSlots == 1) {
        animator.CycleAnim(ANIMCHANNEL_ALL, WALK, 0, 0);
        return;
    }
    // Channel 0 half faded in for the whole run keeps the base weight below 1, so the torso
    // blends over it; the eyelids always do.
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, -50000000, 100000000);
    animator.CycleAnim(ANIMCHANNEL_TORSO, IDLE, 0, 0);
    animator.CycleAnim(ANIMCHANNEL_EYELIDS, IDLE, 0, 0);
}

void BuildFrames(benchmark::State& state, int numSlots) {
    const vxAnimBenchUse use;
    vxAnimator animator;
    animator.SetModel("chain100");
    SetUpSlots(animator, numSlots);
    int time = 1000;
    for (auto _ : state) {
        time += 16;
        benchmark::DoNotOptimize(animator.BuildFrame(time, true));
    }
}

void BM_BuildFrame_ours(benchmark::State& state) { BuildFrames(state, 1); }
BENCHMARK(BM_BuildFrame_ours);

void BM_BuildFrame3_ours(benchmark::State& state) { BuildFrames(state, 3); }
BENCHMARK(BM_BuildFrame3_ours);

#ifdef VX_HAVE_GLM
// The same poses through glm: the anim's interpolated frame, then quaternion to matrix and the
// parent concatenation (and, with three slots, glm's slerp blend of the torso and eyelid joints).
void GlmFrames(benchmark::State& state, bool blend) {
    const vxAnimBenchUse use;
    const vxDeclModelDef* def =
        static_cast<const vxDeclModelDef*>(World().decls.FindType(DECL_MODELDEF, "chain100", false));
    const vxMD5Anim* anim = def->GetAnim(WALK)->SourceAnim(0);
    const int n = def->NumJoints();
    std::vector<int> all(n);
    for (int i = 0; i < n; i++) {
        all[i] = i;
    }
    std::vector<vxJointQuat> frame(n);
    std::vector<vxJointQuat> other(n);
    std::vector<glm::mat3> rotation(n);
    std::vector<glm::vec3> origin(n);
    const int* parents = def->JointParents();
    int time = 1000;
    for (auto _ : state) {
        time += 16;
        anim->GetInterpolatedFrame(anim->TimeToFrameBlend(time % anim->Length(), -1), frame.data(), all.data(), n);
        if (blend) {
            anim->GetInterpolatedFrame(anim->TimeToFrameBlend((time + 300) % anim->Length(), -1), other.data(),
                                       all.data(), n);
        }
        for (int i = 0; i < n; i++) {
            glm::quat q(frame[i].q.w, frame[i].q.x, frame[i].q.y, frame[i].q.z);
            glm::vec3 t(frame[i].t.x, frame[i].t.y, frame[i].t.z);
            if (blend && i >= 20) {
                const glm::quat b(other[i].q.w, other[i].q.x, other[i].q.y, other[i].q.z);
                q = glm::slerp(q, b, 0.5f);
                t = glm::mix(t, glm::vec3(other[i].t.x, other[i].t.y, other[i].t.z), 0.5f);
            }
            const glm::mat3 local = glm::mat3_cast(q);
            if (i == 0) {
                rotation[0] = local;
                origin[0] = t;
            } else {
                rotation[i] = rotation[parents[i]] * local;
                origin[i] = origin[parents[i]] + rotation[parents[i]] * t;
            }
        }
        benchmark::DoNotOptimize(origin.data());
        benchmark::ClobberMemory();
    }
}

void BM_BuildFrame_glm(benchmark::State& state) { GlmFrames(state, false); }
BENCHMARK(BM_BuildFrame_glm);

void BM_BuildFrame3_glm(benchmark::State& state) { GlmFrames(state, true); }
BENCHMARK(BM_BuildFrame3_glm);
#endif

// One game tic of a crowd: 64 animators of 80 joints with two slots each.
void BM_BuildFrameCrowd_ours(benchmark::State& state) {
    const vxAnimBenchUse use;
    std::vector<std::unique_ptr<vxAnimator>> crowd;
    for (int i = 0; i < 64; i++) {
        crowd.emplace_back(new vxAnimator);
        crowd.back()->SetModel("chain80");
        crowd.back()->CycleAnim(ANIMCHANNEL_ALL, WALK, i, 0);
        crowd.back()->CycleAnim(ANIMCHANNEL_TORSO, IDLE, i, 0);
    }
    int time = 1000;
    const long calls = heapCalls.load();
    for (auto _ : state) {
        time += 16;
        for (auto& animator : crowd) {
            benchmark::DoNotOptimize(animator->BuildFrame(time, true));
        }
    }
    state.counters["heap/tic"] =
        static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BuildFrameCrowd_ours)->Unit(benchmark::kMicrosecond);

// One slot whose anim has commands, over an interval that passes none of them.
void BM_RunFrameCommands_ours(benchmark::State& state) {
    const vxAnimBenchUse use;
    vxAnimator animator;
    animator.SetModel("chain100");
    vxEntity ent;
    animator.SetEntity(&ent);
    animator.CycleAnim(ANIMCHANNEL_ALL, WALK, 0, 0);
    for (auto _ : state) {
        animator.RunFrameCommands(300, 301);
    }
}
BENCHMARK(BM_RunFrameCommands_ours);

// 200 anims sharing a few files, 500 frame commands among them.
std::string BigDefinition() {
    std::string text = "model big {\n mesh models/chain100.md5mesh\n channel torso ( *j20 -*j60 )\n";
    int commands = 0;
    for (int a = 0; a < 200; a++) {
        text += " anim walk" + std::to_string(a) + " anims/chain100.md5anim {\n";
        for (int c = 0; c < (a % 2 == 0 ? 3 : 2) && commands < 500; c++, commands++) {
            text += "  frame " + std::to_string(1 + (c * 7 + a) % 30) + (c == 1 ? " footstep\n" : " leftfoot\n");
        }
        text += " }\n";
    }
    return text + "}\n";
}

void BM_ModelDefParse_ours(benchmark::State& state) {
    const vxAnimBenchUse use;
    const std::string text = BigDefinition();
    for (auto _ : state) {
        vxDeclModelDef def;
        vxDeclRecordDouble record(&def, "big", DECL_MODELDEF);
        benchmark::DoNotOptimize(def.Parse(text.c_str(), static_cast<int>(text.size())));
    }
}
BENCHMARK(BM_ModelDefParse_ours)->Unit(benchmark::kMicrosecond);

// The same text read token by token with the declaration lexer flags.
void BM_ModelDefParse_lexer(benchmark::State& state) {
    const std::string text = BigDefinition();
    for (auto _ : state) {
        vxLexer lex(6300);
        lex.LoadMemory(text.c_str(), static_cast<int>(text.size()), "def/bench.def", 1);
        vxToken token;
        int count = 0;
        while (lex.ReadToken(&token)) {
            count++;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ModelDefParse_lexer)->Unit(benchmark::kMicrosecond);

}  // namespace
