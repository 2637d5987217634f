// The force field entity.
#include "game/entities/ForceField.h"

#include "core/geometry/Bounds.h"
#include "game/SaveGame.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

// Builds a force field from spawn keys and applies it while the entity thinks. Spawn picks the
// kind of force, its falloff, how it is applied and whom it affects, then hands the entity's
// collision shape to the field. THINK_LOGIC is the on/off switch: Event_Toggle flips it,
// Event_Activate flips it and may queue a flip back, and Think evaluates the field only while it
// is set. Event_FindTargets can aim the field at a target afterwards.
void vxForceField::Spawn() {
    float value;
    if (spawnArgs.GetFloat("randomTorque", "0", value)) {
        forceField.SetRandomTorque(value);
    }
    vxVec3 uniform;
    // The first key present wins: with both "uniform" and "explosion" given, only "uniform" is
    // applied.
    if (spawnArgs.GetVector("uniform", "0 0 0", uniform)) {
        forceField.SetUniform(uniform);
    } else if (spawnArgs.GetFloat("explosion", "0", value)) {
        forceField.SetExplosion(value);
    } else if (spawnArgs.GetFloat("implosion", "0", value)) {
        forceField.SetImplosion(value);
    }

    int distanceMode = FORCEFIELD_MAGNITUDE_CONSTANT;
    if (spawnArgs.GetBool("increase_w_dist", "0")) {
        distanceMode = FORCEFIELD_MAGNITUDE_INCREASING;
    } else if (spawnArgs.GetBool("decrease_w_dist", "0")) {
        distanceMode = FORCEFIELD_MAGNITUDE_DECREASING;
    }
    forceField.SetMagnitudeType(distanceMode);
    float offset = spawnArgs.GetFloat("dist_offset", "0");
    if (offset < 0.0f) {
        offset = 0.0f;
    }
    float radius = spawnArgs.GetFloat("dist_radius", "0");
    if (radius <= 0.0f) {
        const vxBounds& bounds = physics->GetBounds();
        // Without a radius, the farther vertical reach from the origin is used: bounds from z -16
        // to 64 give 64, from -96 to 32 give 96.
        radius = bounds[1].z > -bounds[0].z ? bounds[1].z : -bounds[0].z;
    }
    forceField.SetDistances(offset, radius);

    if (spawnArgs.GetBool("applyForce", "0")) {
        forceField.SetApplyType(FORCEFIELD_APPLY_FORCE);
    } else if (spawnArgs.GetBool("applyImpulse", "0")) {
        forceField.SetApplyType(FORCEFIELD_APPLY_IMPULSE);
    } else {
        forceField.SetApplyType(FORCEFIELD_APPLY_VELOCITY);
        if (spawnArgs.GetFloat("oldVelocityPct", "0", value)) {
            forceField.SetOldVelocityPct(value);
        }
    }
    forceField.SetPlayerOnly(spawnArgs.GetBool("playerOnly", "0"));
    forceField.SetMonsterOnly(spawnArgs.GetBool("monsterOnly", "0"));

    // The volume goes to the field: the entity itself no longer collides.
    const vxClipModel* model = physics->GetClipModel();
    // Copied before the next line takes the shape away from the physics object.
    forceField.SetClipModel(model ? new vxClipModel(model) : nullptr);
    physics->SetClipModel(nullptr, 1.0f);

    if (spawnArgs.GetBool("start_on", "0")) {
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxForceField::Save(vxSaveGame* savefile) const { savefile->WriteStaticObject(forceField); }

void vxForceField::Restore(vxRestoreGame* savefile) { savefile->ReadStaticObject(forceField); }

void vxForceField::Think() {
    if (thinkFlags & THINK_LOGIC) {
        forceField.Evaluate(gameLocal->time);
    }
    Present();
}

void vxForceField::Event_Toggle() {
    if (thinkFlags & THINK_LOGIC) {
        ClearActivityFlags(THINK_LOGIC);
    } else {
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxForceField::Event_Activate(vxEntity*) {
    Event_Toggle();
    float wait;
    if (spawnArgs.GetFloat("wait", "0", wait)) {
        PostEventAfterSec(&EV_Toggle, wait);
    }
}

void vxForceField::Event_FindTargets() {
    FindTargets();
    RemoveNullTargets();
    if (targets.Num()) {
        const vxEntity* first = targets[0].GetEntity();
        // The vector is not normalized, so a target twice as far gives a uniform vector twice as
        // long.
        forceField.SetUniform(first->PhysicsObject()->GetOrigin() - physics->GetOrigin());
    }
}
