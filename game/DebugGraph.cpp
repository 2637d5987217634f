/*
 * Keeps a ring of samples and joins them, from oldest to newest, into a line graph placed relative
 * to the local player's view. SetNumSamples has to size the ring first: until then AddValue drops
 * its values. AddValue leaves index on the oldest sample, which is where Draw begins.
 */
#include "game/DebugGraph.h"

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"

vxDebugGraph::vxDebugGraph() : index(0) { samples.SetGranularity(16); }

void vxDebugGraph::SetNumSamples(int count) {
    samples.Clear();
    index = 0;
    for (int i = 0; i < count; i++) {
        samples.Append(0.0f);
    }
}

void vxDebugGraph::AddValue(float value) {
    if (samples.Num() == 0) {
        return;
    }
    samples[index] = value;
    if (++index >= samples.Num()) {
        index = 0;
    }
}

void vxDebugGraph::Draw(const vxVec4& color, float scale) const {
    const int n = samples.Num();
    vxEntity* ent = gameLocal->LocalPlayer();
    if (n < 2 || !gameRenderWorld || !ent || !ent->IsOfClass(vxPlayer::Type) || !ent->PhysicsObject()) {
        return;
    }
    const vxPlayer* player = static_cast<const vxPlayer*>(ent);
    const vxMat3 axis = player->viewAngles.ToMat3();
    // Half the width to one side, so that the graph is centred on the view.
    const vxVec3 base = ent->PhysicsObject()->GetOrigin() + axis[1] * (n * 0.5f);
    const vxVec3 out = axis[0] * static_cast<float>(n);
    float height = samples[index] * scale;
    for (int i = 1; i < n; i++) {
        // With four samples and index 1, the slots are read in the order 1, 2, 3, 0.
        const float next = samples[(index + i) % n] * scale;
        gameRenderWorld->DebugLine(color, base + axis[2] * height - axis[1] * static_cast<float>(i - 1) + out,
                                   base + axis[2] * next - axis[1] * static_cast<float>(i) + out, 16, false);
        height = next;
    }
}
