// libFuzzer target of the navigation runtime: a generated block grid's file text, changed at
// the places and to the bytes the input names, is loaded through the runtime; a file that loads
// is asked for routes, walk and fly paths and goal searches between seeded areas while areas
// are switched off and on and obstacles come and go. Engine errors are caught; anything else
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/ai/AASLocal.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
// No game: warnings and prints go to the common object.
vxGameLocal* gameLocal = nullptr;

namespace {

vxAASMemoryFiles files;

}  // namespace

vxFileSystem* fileSystem = &files;

namespace {

const std::string& BaseText() {
    static std::string text;
    if (text.empty()) {
        std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenBlocks(2, 2, 3, 64, 48, 7)));
        // A ledge and a jump, so that the special paths are reached.
        file->Areas()[2].flags |= AREA_LEDGE;
        file->Areas()[4].reach->travelType = TRAVEL_JUMP;
        text = vxAASGenText(*file, 0);
    }
    return text;
}

struct vxFuzzCallback : public vxAASCallback {
    unsigned int state;
    bool TestArea(const vxAAS*, int areaNum) override {
        state = state * 1664525u + 1013904223u;
        return ((state >> 16) + static_cast<unsigned int>(areaNum)) % 7 == 0;
    }
};

class vxFuzzInput {
public:
    vxFuzzInput(const uint8_t* d, size_t n) : data(d), size(n) {}
    unsigned int Next() {
        unsigned int v = 0;
        for (int i = 0; i < 4; i++) {
            v = (v << 8) | (at < size ? data[at++] : 0);
        }
        return v;
    }
    bool Empty() const { return at >= size; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

vxVec3 PointNear(const vxAAS& aas, int area, unsigned int r) {
    return aas.AreaCenter(area) + vxVec3(static_cast<float>(r & 63) - 32.0f, static_cast<float>((r >> 6) & 63) - 32.0f,
                                         static_cast<float>((r >> 12) & 15));
}

void Exercise(vxAASLocal& aas, vxFuzzInput& input) {
    const int numAreas = aas.File()->GetNumAreas();
    if (numAreas < 2) {
        return;
    }
    const int flagSets[] = {TRAVEL_WALK | TRAVEL_AIR, TRAVEL_WALK | TRAVEL_AIR | TRAVEL_JUMP | TRAVEL_FLY, -2};
    for (int step = 0; step < 48; step++) {
        const unsigned int r = input.Next();
        const int a = 1 + static_cast<int>((r >> 3) % (numAreas - 1));
        const int b = 1 + static_cast<int>((r >> 13) % (numAreas - 1));
        const int flags = flagSets[(r >> 23) % 3];
        const vxVec3 origin = PointNear(aas, a, r);
        const vxVec3 goalOrigin = PointNear(aas, b, r >> 7);
        switch (r & 7) {
            case 0: {
                int time;
                vxAASReachability* reach;
                aas.RouteToGoalArea(a, origin, b, flags, time, &reach);
                aas.TravelTimeToGoalArea(b, goalOrigin, a, flags);
                break;
            }
            case 1: {
                vxAASPath path;
                aas.WalkPathToGoal(path, a, origin, b, goalOrigin, flags);
                break;
            }
            case 2: {
                vxAASPath path;
                aas.FlyPathToGoal(path, a, origin, b, goalOrigin, flags);
                break;
            }
            case 3: {
                vxAASGoal goal;
                vxAASGoalObstacle obstacle;
                obstacle.absBounds = vxBounds(goalOrigin - vxVec3(8, 8, 8), goalOrigin + vxVec3(8, 8, 8));
                vxFuzzCallback callback;
                callback.state = r;
                aas.FindNearestGoal(goal, a, origin, goalOrigin, flags, &obstacle, (r >> 30) & 1, callback);
                break;
            }
            case 4:
                aas.SetAreaState(vxBounds(origin - vxVec3(4, 4, 4), origin + vxVec3(4, 4, 4)),
                                 AREACONTENTS_CLUSTERPORTAL | AREACONTENTS_OBSTACLE, (r >> 31) != 0);
                break;
            case 5: aas.AddObstacle(vxBounds(origin - vxVec3(16, 16, 0), origin + vxVec3(16, 16, 32))); break;
            case 6: aas.RemoveObstacle(static_cast<int>((r >> 24) % 4)); break;
            default: {
                int edges[16];
                const int n = aas.GetWallEdges(a, vxBounds(origin - vxVec3(96, 96, 32), origin + vxVec3(96, 96, 32)),
                                               flags, edges, 16);
                aas.SortWallEdges(edges, n);
                vxVec3 end;
                int endArea;
                aas.WalkPathValid(a, origin, b, goalOrigin, flags, end, endArea);
                break;
            }
        }
        if (input.Empty()) {
            break;
        }
    }
    aas.RemoveAllObstacles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        vxLib::common = &testCommon;
        vxLib::Init();
        vxLib::fileSystem = &files;
        started = true;
    }
    std::string text = BaseText();
    vxFuzzInput input(data, size);
    // The first words change the text: a place and a byte each, up to eight of them.
    const int changes = static_cast<int>(input.Next() % 9);
    for (int i = 0; i < changes; i++) {
        const unsigned int r = input.Next();
        text[(r >> 8) % text.size()] = static_cast<char>(r & 0xff);
    }
    files.files["maps/fuzz.aas48"] = text;
    try {
        vxAASLocal aas;
        if (aas.Init("maps/fuzz.aas48", 0)) {
            Exercise(aas, input);
        }
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    return 0;
}
