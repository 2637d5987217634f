// The monster's per-tic think and the overrides that keep its visibility, contents and pose in step.
#include "game/ai/AI.h"

void vxAI::Think() { vxActor::Think(); }

void vxAI::Hide() { vxActor::Hide(); }

void vxAI::Show() { vxActor::Show(); }

bool vxAI::UpdatePoseControllers() { return vxActor::UpdatePoseControllers(); }

void vxAI::ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) {
    vxActor::ApplyImpulse(ent, id, point, impulse);
}

void vxAI::UpdateOnScreen() {}

void vxAI::PushWithAF() {}

void vxAI::UpdateParticles() {}

void vxAI::TriggerParticles(const char*) {}
