// libFuzzer target for the md5anim reader: the input is an anim text loaded from memory. What
// loads is asked for blends, interpolated and single-frame poses, root queries and bounds at a
// few times and cycle limits, so a count, bit or index that escapes its arrays is found; a
// malformed file is a lexer error (caught here); crashes, reads past the input and leaks are
// findings.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/anim/AnimCache.h"
#include "game/anim/MD5Anim.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxFileSystem* fileSystem = nullptr;
// The anim reader never warns through the game: the cache's lookups are not fuzzed.
vxGameLocal* gameLocal = nullptr;

namespace {

float Pose(const vxMD5Anim& anim) {
    const int numJoints = anim.NumJoints();
    std::vector<vxJointQuat> joints(static_cast<size_t>(numJoints) + 1);
    std::vector<int> all(static_cast<size_t>(numJoints) + 1);
    for (int i = 0; i < numJoints; i++) {
        all[i] = i;
    }
    float sum = 0.0f;
    const int times[] = {-16, 0, 1, 41, 999, 1000, 123457, 90000000, 2147483647};
    const int limits[] = {0, 1, 3};
    for (int time : times) {
        for (int limit : limits) {
            const vxAnimFrameBlend blend = anim.TimeToFrameBlend(time, limit);
            anim.GetInterpolatedFrame(blend, joints.data(), all.data(), numJoints);
            sum += joints[0].t.x + anim.GetOrigin(time, limit).y + anim.GetOriginRotation(time, limit).w;
            sum += anim.GetBounds(time, limit)[1].z;
        }
    }
    for (int frame : {0, 1, anim.NumFrames() - 1, anim.NumFrames()}) {
        anim.GetSingleFrame(frame, joints.data(), all.data(), numJoints);
        anim.GetInterpolatedFrame(anim.FrameBlendForFrame(frame), joints.data(), all.data(), numJoints);
        sum += joints[numJoints > 0 ? numJoints - 1 : 0].q.w;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    vxLib::common = &testCommon;
    if (simdProcessor == nullptr) {
        vxSIMD::Init();
    }
    testCommon.Reset();
    // A copy of exactly the input's bytes, so a read one past them is caught.
    std::vector<char> copy(data, data + size);
    float sum = 0.0f;
    {
        vxMD5Anim anim;
        try {
            anim.LoadAnimText(copy.data(), static_cast<int>(size), "fuzz.md5anim");
        } catch (const vxTestError&) {
        }
        // Abandoned half-way or loaded, every query must stay inside what the anim holds.
        sum = Pose(anim);
    }
    // The joint-name pool only grows: empty it so the fuzzer's memory stays flat.
    animCache.Shutdown();
    return sum == 1234.5f ? 1 : 0;
}
