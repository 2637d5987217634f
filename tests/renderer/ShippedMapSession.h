// A session for the renderer's tests of shipped maps: "map" reduced to what these tests need, a
// map's render world loaded inside a level load with the view from its player start at eye
// height, and a screen update that draws what the game's local player sees.
#ifndef VX_TESTS_RENDERER_SHIPPEDMAPSESSION_H
#define VX_TESTS_RENDERER_SHIPPEDMAPSESSION_H

#include "renderer/RenderWorld.h"
#include "tests/support/SessionDouble.h"

class vxShippedMapSession : public vxSessionDouble {
public:
    // Loads maps/<name>.proc and the player start of maps/<name>.map; a missing file or start
    // is reported and leaves no world.
    bool LoadMap(const char* name);
    void UnloadMap();
    void Stop() override { UnloadMap(); }
    void UpdateScreen(bool outOfSequence = true) override;

    vxRenderWorld* world = nullptr;
    renderView_t view = {};  // from the player start at eye height, 90 degrees across
    int numLights = 0;       // the map's light entities, which the tests add as plain lights
};

extern vxShippedMapSession shippedMap;

#endif
