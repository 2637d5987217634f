// The clip model's own fields for tests that set up or inspect what no caller may write.
#ifndef VX_TESTS_GAME_PHYSICS_CLIPMODELTESTACCESS_H
#define VX_TESTS_GAME_PHYSICS_CLIPMODELTESTACCESS_H

#include "game/physics/ClipModel.h"

class vxClipModelTestAccess {
public:
    static void SetBounds(vxClipModel& cm, const vxBounds& bounds) { cm.bounds = bounds; }
    static void SetRenderModelHandle(vxClipModel& cm, int handle) { cm.renderModelHandle = handle; }
    static int& TouchCount(vxClipModel& cm) { return cm.touchCount; }
    static const vxClipLink* Links(const vxClipModel& cm) { return cm.clipLinks; }
};

#endif
