// A collision world for tests that spawn moveables: every model name gives a box trace model,
// 16 units on a side standing on its origin unless the test names other bounds for it.
#ifndef VX_TESTS_GAME_MOVERS_MOVEABLETESTSUPPORT_H
#define VX_TESTS_GAME_MOVERS_MOVEABLETESTSUPPORT_H

#include <map>
#include <string>

#include "core/geometry/TraceModel.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

class vxBoxModelCollisionWorld : public vxEmptyCollisionWorld {
public:
    std::map<std::string, vxBounds> boxes;
    std::string refused;  // a name that has no collision model
    bool TrmFromModel(const char* name, vxTraceModel& trm) override {
        if (!refused.empty() && refused == name) {
            return false;
        }
        auto it = boxes.find(name);
        trm.SetupBox(it != boxes.end() ? it->second : vxBounds(vxVec3(-8, -8, 0), vxVec3(8, 8, 16)));
        return true;
    }
};

#endif
