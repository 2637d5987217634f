// The liquid's questions: inside, depth, pressure; its settings, impacts and save record.
#include "game/items/Physics_Liquid.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"

// Answers questions about a liquid from the clip world and its own bounds, and passes impacts on
// to its owner. PressureAt builds on DepthAt, which in turn asks PointInLiquid. Restore goes
// through the setters, so their limits also hold for loaded values.
CLASS_DECLARATION(vxPhysics_Static, vxPhysics_Liquid)
END_CLASS

namespace {
const int CONTENTS_LIQUID_WATER = 4;
}

vxPhysics_Liquid::vxPhysics_Liquid()
    : density(0.001043f), viscosity(3.0f), minWaveVelocity(0.0f, 0.0f, 0.0f), minSplashVelocity(0.0f, 0.0f, 0.0f) {}

// The contact entity is rewritten even when there is no owner; the answer is then false.
bool vxPhysics_Liquid::ReportImpact(vxEntity* ent, float, const vxImpactInfo& impact, vxTraceResult& collision) {
    collision.c.entityNum = ent ? ent->entityNumber : ENTITYNUM_NONE;
    return self ? self->Collide(collision, impact.velocity) : false;
}

// Asks the clip world for liquid contents, not this object's bounds, so another liquid at the
// point also counts.
bool vxPhysics_Liquid::PointInLiquid(const vxVec3& point) const {
    return gameLocal->clip.Contents(point, nullptr, mat3Identity, CONTENTS_LIQUID_WATER, nullptr) != 0;
}

vxVec3 vxPhysics_Liquid::DepthAt(const vxVec3& point) const {
    const vxBounds& bounds = GetBounds(-1);
    const vxVec3& gravityNormal = GetGravityNormal();
    if (!PointInLiquid(point)) {
        return vxVec3(-1.0f, -1.0f, -1.0f);
    }
    // With gravity (0, 0, -1), the top at z 100 and the point at z 60, depth is -40, and
    // multiplying by the normal again gives (0, 0, 40).
    const float depth = gravityNormal * (bounds[1] + GetOrigin(0) - point);
    return gravityNormal * depth;
}

// A point outside yields minus the density in each component, so test PointInLiquid first.
vxVec3 vxPhysics_Liquid::PressureAt(const vxVec3& point) const { return DepthAt(point) * density; }

void vxPhysics_Liquid::SetDensity(float value) {
    // A NaN fails this comparison too and leaves the old density.
    if (value > 0.0f) {
        density = value;
    }
}

void vxPhysics_Liquid::SetViscosity(float value) {
    if (value >= 0.0f) {
        viscosity = value;
    }
}

void vxPhysics_Liquid::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(density);
    savefile->WriteFloat(viscosity);
    // Splash is written before wave, the reverse of the members' declaration; Restore reads in
    // this order.
    savefile->WriteVec3(minSplashVelocity);
    savefile->WriteVec3(minWaveVelocity);
}

void vxPhysics_Liquid::Restore(vxRestoreGame* savefile) {
    // Through the setters: a damaged save keeps the defaults rather than a refused value.
    float value;
    savefile->ReadFloat(value);
    SetDensity(value);
    savefile->ReadFloat(value);
    SetViscosity(value);
    savefile->ReadVec3(minSplashVelocity);
    savefile->ReadVec3(minWaveVelocity);
}
