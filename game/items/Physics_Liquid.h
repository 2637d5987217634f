// vxPhysics_Liquid, the physics of a liquid volume: a static object that moving physics remembers
// as the liquid it is in. Until the liquid entity arrives only what the moving physics asks of it
// is here: its class, an entering body's report, the depth of a point, density and viscosity.
#ifndef VX_GAME_ITEMS_PHYSICS_LIQUID_H
#define VX_GAME_ITEMS_PHYSICS_LIQUID_H

#include "game/physics/Physics_Static.h"

class vxPhysics_Liquid : public vxPhysics_Static {
public:
    CLASS_PROTOTYPE(vxPhysics_Liquid);

    vxPhysics_Liquid();

    // An entity entering the liquid; true when the liquid's owner wants the entry stopped.
    virtual bool ReportImpact(vxEntity* ent, float volume, const vxImpactInfo& impact, vxTraceResult& collision);
    // Points up by the depth below the liquid's top; (-1, -1, -1) outside the liquid.
    virtual vxVec3 DepthAt(const vxVec3& point) const;
    virtual float GetDensity() const { return density; }
    virtual float GetViscosity() const { return viscosity; }

protected:
    float density;
    float viscosity;
};

#endif
