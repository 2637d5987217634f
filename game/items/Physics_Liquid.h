// vxPhysics_Liquid, the physics of a liquid volume: a static object that moving physics remembers
// as the liquid it is in. It knows the liquid's density, viscosity and the two impact speeds its
// owner picks splashes and waves by, answers depth and pressure at a point, and hands the impacts
// of bodies entering it to its owner.
#ifndef VX_GAME_ITEMS_PHYSICS_LIQUID_H
#define VX_GAME_ITEMS_PHYSICS_LIQUID_H

#include "game/physics/Physics_Static.h"

class vxPhysics_Liquid : public vxPhysics_Static {
public:
    CLASS_PROTOTYPE(vxPhysics_Liquid);

    vxPhysics_Liquid();

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // An entity entering the liquid: the collision's contact entity becomes that entity, then the
    // owner's Collide answers; the volume is not used.
    virtual bool ReportImpact(vxEntity* ent, float volume, const vxImpactInfo& impact, vxTraceResult& collision);
    virtual bool PointInLiquid(const vxVec3& point) const;
    // Along gravity, from the point up to the liquid's top; (-1, -1, -1) outside the liquid.
    virtual vxVec3 DepthAt(const vxVec3& point) const;
    virtual vxVec3 PressureAt(const vxVec3& point) const;
    virtual float GetDensity() const { return density; }
    // Densities not above 0 are refused.
    virtual void SetDensity(float value);
    virtual float GetViscosity() const { return viscosity; }
    // Negative viscosities are refused.
    virtual void SetViscosity(float value);
    virtual const vxVec3& GetMinSplashVelocity() const { return minSplashVelocity; }
    virtual void SetMinSplashVelocity(const vxVec3& v) { minSplashVelocity = v; }
    virtual const vxVec3& GetMinWaveVelocity() const { return minWaveVelocity; }
    virtual void SetMinWaveVelocity(const vxVec3& v) { minWaveVelocity = v; }

protected:
    float density;
    float viscosity;
    vxVec3 minWaveVelocity;
    vxVec3 minSplashVelocity;
};

#endif
