// A debugging aid: a ring of sampled values drawn as a line graph of debug lines floating in
// front of the local player. Code that watches a value adds one sample a frame and draws.
#ifndef VX_GAME_DEBUGGRAPH_H
#define VX_GAME_DEBUGGRAPH_H

#include "core/lib/List.h"
#include "core/math/Vector.h"

class vxDebugGraph {
public:
    vxDebugGraph();

    // count samples, all 0; index back to 0.
    void SetNumSamples(int count);
    // Overwrites the oldest sample.
    void AddValue(float value);
    // Oldest sample first, one unit apart; nothing with fewer than two samples or no player.
    void Draw(const vxVec4& color, float scale) const;

private:
    vxList<float> samples;
    int index;  // the slot the next sample overwrites
};

#endif
