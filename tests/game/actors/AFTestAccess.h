// Test access to a figure's state, for tests that need a running figure without loading one.
#ifndef VX_TESTS_GAME_ACTORS_AFTESTACCESS_H
#define VX_TESTS_GAME_ACTORS_AFTESTACCESS_H

#include "game/actors/AF.h"

struct vxAFTestAccess {
    static void SetActive(vxAF& af, bool active) { af.isActive = active; }
    static void SetPoseTime(vxAF& af, int time) { af.poseTime = time; }
    static void SetLoaded(vxAF& af, vxEntity* self, bool loaded) {
        af.self = self;
        af.isLoaded = loaded;
    }
};

#endif
