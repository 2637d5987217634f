// md5anim poses and loading beside their peers. A pose of 100 joints, every component of every
// joint animated, is built by the anim (base-frame copy, component unpacking, the SIMD joint
// blend) and by the same unpacking with glm's and Eigen's slerp and mix. Loading a generated
// anim text is set beside reading the same numbers with strtof alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VX_HAVE_GLM
#include <glm/gtc/quaternion.hpp>
#endif
#ifdef VX_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

#include "core/simd/Simd.h"
#include "game/anim/AnimCache.h"
#include "game/anim/MD5Anim.h"

namespace {

const int BENCH_JOINTS = 100;

// A chain of joints whose six components all move, frame after frame.
std::string MakeAnimText(int numJoints, int numFrames) {
    std::string text = "MD5Version 10\ncommandline \"bench\"\n\n";
    text += "numFrames " + std::to_string(numFrames) + "\nnumJoints " + std::to_string(numJoints) +
            "\nframeRate 24\nnumAnimatedComponents " + std::to_string(numJoints * 6) + "\n\nhierarchy {\n";
    char line[256];
    for (int j = 0; j < numJoints; j++) {
        // Joint 0 gets parent -1 and is the root, and every other joint hangs from the one before
        // it. 63 sets six bits, one for each component, and j * 6 is the joint's first value in a
        // frame: joint 2 has parent 1 and starts at 12.
        snprintf(line, sizeof(line), "\t\"joint%d\"\t%d 63 %d\n", j, j - 1, j * 6);
        text += line;
    }
    text += "}\n\nbounds {\n";
    for (int f = 0; f < numFrames; f++) {
        snprintf(line, sizeof(line), "\t( %.4f -10 -10 ) ( 10 10 %.4f )\n", -10.0f - f * 0.01f, 50.0f + f * 0.1f);
        text += line;
    }
    text += "}\n\nbaseframe {\n";
    for (int j = 0; j < numJoints; j++) {
        text += "\t( 0 0 1.5 ) ( 0 0 0 )\n";
    }
    text += "}\n";
    for (int f = 0; f < numFrames; f++) {
        text += "\nframe " + std::to_string(f) + " {\n";
        for (int j = 0; j < numJoints; j++) {
            // The phase depends on f + j, so a joint differs from frame to frame and from its
            // neighbours: joint 3 in frame 2 and joint 2 in frame 3 both get 0.05.
            const float a = 0.01f * static_cast<float>(f + j);
            // The last three values are a quaternion's x, y and z. Their squares sum to at most
            // about 0.1, so the w rebuilt from them stays real and near 1. Larger factors could
            // push the sum past 1.
            snprintf(line, sizeof(line), "\t%.6f %.6f %.6f %.6f %.6f %.6f\n", std::sin(a), 1.5f + std::cos(a),
                     0.25f * a, 0.3f * std::sin(a), 0.2f * std::cos(a), 0.1f * std::sin(2 * a));
            text += line;
        }
        text += "}\n";
    }
    return text;
}

struct PoseFixture {
    vxMD5Anim anim;
    std::string text;
    std::vector<int> all;
    PoseFixture() : text(MakeAnimText(BENCH_JOINTS, 24)), all(BENCH_JOINTS) {
        // The processor is set up only if nothing has done so yet, and before the anim is loaded
        // or posed.
        if (simdProcessor == nullptr) {
            vxSIMD::Init();
        }
        anim.LoadAnimText(text.c_str(), static_cast<int>(text.size()), "bench.md5anim");
        for (int i = 0; i < BENCH_JOINTS; i++) {
            // The joint list is the identity, so a pose call given it covers the whole skeleton in
            // order.
            all[i] = i;
        }
    }
};

PoseFixture& Pose() {
    // Built on the first call and shared afterwards. The benchmarks call this ahead of their timed
    // loops, so generating and loading the text is not measured.
    static PoseFixture fixture;
    return fixture;
}

// The times the benchmarks step through: every one falls between two frames.
int BenchTime(int step) { return 7 + (step % 900) * 37; }

void BM_InterpolatedFrame_ours(benchmark::State& state) {
    PoseFixture& f = Pose();
    std::vector<vxJointQuat> joints(BENCH_JOINTS);
    int step = 0;
    for (auto _ : state) {
        // Turning the time into a frame pair is timed here and in the peer benchmarks alike, so it
        // does not favour either side.
        const vxAnimFrameBlend blend = f.anim.TimeToFrameBlend(BenchTime(step++), 0);
        f.anim.GetInterpolatedFrame(blend, joints.data(), f.all.data(), BENCH_JOINTS);
        benchmark::DoNotOptimize(joints.data());
        benchmark::ClobberMemory();
    }
    // An item is one joint, so the reported rate is joints per second and not poses per second.
    state.SetItemsProcessed(state.iterations() * BENCH_JOINTS);
}
BENCHMARK(BM_InterpolatedFrame_ours);

// The frames the peers read: the same floats the anim keeps, joint after joint, six a joint.
struct PeerFrames {
    std::vector<float> values;
    // Must match the frame count PoseFixture passes to MakeAnimText, since the constructor asks
    // the anim for each of these frames.
    int numFrames = 24;
    PeerFrames() {
        const PoseFixture& f = Pose();
        values.resize(static_cast<size_t>(numFrames) * BENCH_JOINTS * 6);
        // Frame f of every joint, read back from the anim through single-frame poses.
        std::vector<vxJointQuat> joints(BENCH_JOINTS);
        for (int frame = 0; frame < numFrames; frame++) {
            f.anim.GetSingleFrame(frame, joints.data(), f.all.data(), BENCH_JOINTS);
            for (int j = 0; j < BENCH_JOINTS; j++) {
                // Frames are stored one after another, with six floats a joint: frame 2, joint 3
                // starts at (200 + 3) * 6 = 1218. The w component is not stored, and the peers
                // rebuild it with CalcW.
                float* v = &values[(static_cast<size_t>(frame) * BENCH_JOINTS + j) * 6];
                v[0] = joints[j].t.x;
                v[1] = joints[j].t.y;
                v[2] = joints[j].t.z;
                v[3] = joints[j].q.x;
                v[4] = joints[j].q.y;
                v[5] = joints[j].q.z;
            }
        }
    }
    const float* Frame(int frame) const { return &values[static_cast<size_t>(frame) * BENCH_JOINTS * 6]; }
};

PeerFrames& Peer() {
    static PeerFrames frames;
    return frames;
}

// Rebuilds w of a unit quaternion: x = 0.6 with y and z zero gives sqrt(0.64) = 0.8. The fabs
// keeps a remainder that rounding has pushed just below zero from turning into NaN.
float CalcW(float x, float y, float z) { return std::sqrt(std::fabs(1.0f - x * x - y * y - z * z)); }

#ifdef VX_HAVE_GLM
void BM_InterpolatedFrame_glm(benchmark::State& state) {
    PoseFixture& f = Pose();
    const PeerFrames& peer = Peer();
    std::vector<glm::quat> rotations(BENCH_JOINTS);
    std::vector<glm::vec3> translations(BENCH_JOINTS);
    int step = 0;
    for (auto _ : state) {
        const vxAnimFrameBlend blend = f.anim.TimeToFrameBlend(BenchTime(step++), 0);
        const float* a = peer.Frame(blend.frame1);
        const float* b = peer.Frame(blend.frame2);
        // Both pointers advance six floats with j, so they stay on the same joint in the two
        // frames.
        for (int j = 0; j < BENCH_JOINTS; j++, a += 6, b += 6) {
            // The constructor takes w first, although the stored values begin with x.
            const glm::quat qa(CalcW(a[3], a[4], a[5]), a[3], a[4], a[5]);
            const glm::quat qb(CalcW(b[3], b[4], b[5]), b[3], b[4], b[5]);
            // backlerp is the weight of the second frame: 0 gives qa and 1 gives qb. The
            // translation below uses the same weight.
            rotations[j] = glm::slerp(qa, qb, blend.backlerp);
            translations[j] = glm::mix(glm::vec3(a[0], a[1], a[2]), glm::vec3(b[0], b[1], b[2]), blend.backlerp);
        }
        benchmark::DoNotOptimize(rotations.data());
        benchmark::DoNotOptimize(translations.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BENCH_JOINTS);
}
BENCHMARK(BM_InterpolatedFrame_glm);
#endif

#ifdef VX_HAVE_EIGEN
void BM_InterpolatedFrame_eigen(benchmark::State& state) {
    PoseFixture& f = Pose();
    const PeerFrames& peer = Peer();
    std::vector<Eigen::Quaternionf> rotations(BENCH_JOINTS);
    std::vector<Eigen::Vector3f> translations(BENCH_JOINTS);
    int step = 0;
    for (auto _ : state) {
        const vxAnimFrameBlend blend = f.anim.TimeToFrameBlend(BenchTime(step++), 0);
        const float* a = peer.Frame(blend.frame1);
        const float* b = peer.Frame(blend.frame2);
        for (int j = 0; j < BENCH_JOINTS; j++, a += 6, b += 6) {
            const Eigen::Quaternionf qa(CalcW(a[3], a[4], a[5]), a[3], a[4], a[5]);
            const Eigen::Quaternionf qb(CalcW(b[3], b[4], b[5]), b[3], b[4], b[5]);
            // Eigen's slerp is called on the start rotation and takes the weight before the end
            // rotation, the reverse of glm's argument order.
            rotations[j] = qa.slerp(blend.backlerp, qb);
            const Eigen::Vector3f ta(a[0], a[1], a[2]);
            const Eigen::Vector3f tb(b[0], b[1], b[2]);
            // The same linear blend as glm's mix: from 2 to 4 at 0.25 gives 2.5.
            translations[j] = ta + (tb - ta) * blend.backlerp;
        }
        benchmark::DoNotOptimize(rotations.data());
        benchmark::DoNotOptimize(translations.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BENCH_JOINTS);
}
BENCHMARK(BM_InterpolatedFrame_eigen);
#endif

const std::string& LoadText() {
    // Made once and read by both load benchmarks, so they parse identical bytes. The frame blocks
    // alone hold 200 * 100 * 6 = 120000 numbers.
    static const std::string text = MakeAnimText(BENCH_JOINTS, 200);
    return text;
}

void BM_AnimLoad_ours(benchmark::State& state) {
    const std::string& text = LoadText();
    if (simdProcessor == nullptr) {
        vxSIMD::Init();
    }
    for (auto _ : state) {
        // A fresh anim for each pass, so its construction and destruction are timed along with the
        // load.
        vxMD5Anim anim;
        anim.LoadAnimText(text.c_str(), static_cast<int>(text.size()), "bench.md5anim");
        benchmark::DoNotOptimize(anim.NumFrames());
    }
    // Runs once after timing, when every anim made in the loop has already been destroyed.
    animCache.Shutdown();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnimLoad_ours)->Unit(benchmark::kMillisecond);

// Every number of the same text through strtof, words and punctuation stepped over.
void BM_AnimLoad_strtof(benchmark::State& state) {
    const std::string& text = LoadText();
    for (auto _ : state) {
        const char* p = text.c_str();
        float sum = 0.0f;
        int count = 0;
        while (*p) {
            // Digits inside words are read too: in "joint12" the letters are skipped and 12 is
            // added to the sum.
            if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
                char* end;
                sum += strtof(p, &end);
                count++;
                // When strtof converts nothing, as for a lone minus sign, end equals p. Stepping
                // one character on keeps the loop from hanging.
                p = end > p ? end : p + 1;
            } else {
                p++;
            }
        }
        // Handing over both results stops the compiler from dropping the parsing as unused work.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnimLoad_strtof)->Unit(benchmark::kMillisecond);

}  // namespace
