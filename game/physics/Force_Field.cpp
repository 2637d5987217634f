// The force field: gathers the clip models inside its volume and pushes each one's entity.
#include "game/physics/Force_Field.h"

#include "core/geometry/Bounds.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/physics/Physics_Player.h"

// Pushes the entities whose clip models are inside a volume. The setters choose the direction, the
// strength and the way of applying it; Evaluate then gathers candidates by bounds, filters them by
// player or monster, tests them against the real volume and applies a force, an impulse or a
// velocity. Nothing is remembered about a pushed entity between evaluations, so the effect lasts
// only as long as Evaluate keeps being called with the entity inside.
CLASS_DECLARATION(vxForce, vxForce_Field)
END_CLASS

namespace {

// The class is looked up by name at run time. An unregistered name gives false, just as a null
// physics does, so a monster-only field would then push nothing.
bool IsOfClassNamed(const vxPhysics* physics, const char* name) {
    const vxClassRecord* record = vxClassRecord::FindByName(name);
    return physics && record && physics->IsOfClass(*record);
}

bool IsMonsterPhysics(const vxPhysics* physics) { return IsOfClassNamed(physics, "vxPhysics_Monster"); }

// upMove is cleared first so that a caller gets 0 for anything that isn't a player. The class
// check is what makes the cast below valid.
bool PlayerCommandInput(const vxPhysics* physics, int& upMove) {
    upMove = 0;
    if (!physics || !physics->IsOfClass(vxPhysics_Player::Type)) {
        return false;
    }
    upMove = static_cast<const vxPhysics_Player*>(physics)->GetUpMove();
    return true;
}

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

}  // namespace

// One reader is shared by all fields, so replacing it changes how each of them recognises players.
vxForce_Field::vxPlayerInputReader vxForce_Field::playerInput = PlayerCommandInput;

vxForce_Field::vxForce_Field()
    : fieldType(FORCEFIELD_UNIFORM),
      applyType(FORCEFIELD_APPLY_FORCE),
      magnitudeType(FORCEFIELD_MAGNITUDE_CONSTANT),
      distanceRadius(0.0f),
      distanceOffset(0.0f),
      oldVelocityFraction(0.0f),
      magnitude(0.0f),
      direction(0, 0, 1),
      randomTorque(0.0f),
      playerOnly(false),
      monsterOnly(false),
      clipModel(nullptr) {}

vxForce_Field::~vxForce_Field() { delete clipModel; }

// Restore reads in this same order, so a field added here must be added there at the same place.
void vxForce_Field::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(fieldType);
    savefile->WriteInt(applyType);
    savefile->WriteInt(magnitudeType);
    savefile->WriteFloat(distanceRadius);
    savefile->WriteFloat(distanceOffset);
    savefile->WriteFloat(oldVelocityFraction);
    savefile->WriteFloat(magnitude);
    savefile->WriteVec3(direction);
    savefile->WriteFloat(randomTorque);
    savefile->WriteBool(playerOnly);
    savefile->WriteBool(monsterOnly);
    savefile->WriteClipModel(clipModel);
}

void vxForce_Field::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(fieldType);
    savefile->ReadInt(applyType);
    savefile->ReadInt(magnitudeType);
    // A field that cannot evaluate is a damaged save, not an error at its first frame.
    if (fieldType < FORCEFIELD_UNIFORM || fieldType > FORCEFIELD_IMPLOSION) {
        savefile->Error("vxForce_Field::Restore: invalid type %d", fieldType);
    }
    if (applyType < FORCEFIELD_APPLY_FORCE || applyType > FORCEFIELD_APPLY_IMPULSE) {
        savefile->Error("vxForce_Field::Restore: invalid apply type %d", applyType);
    }
    if (magnitudeType < FORCEFIELD_MAGNITUDE_CONSTANT || magnitudeType > FORCEFIELD_MAGNITUDE_DECREASING) {
        savefile->Error("vxForce_Field::Restore: invalid magnitude type %d", magnitudeType);
    }
    savefile->ReadFloat(distanceRadius);
    savefile->ReadFloat(distanceOffset);
    savefile->ReadFloat(oldVelocityFraction);
    savefile->ReadFloat(magnitude);
    savefile->ReadVec3(direction);
    savefile->ReadFloat(randomTorque);
    savefile->ReadBool(playerOnly);
    savefile->ReadBool(monsterOnly);
    // The old model is owned and the read overwrites the pointer, so it has to be deleted first.
    delete clipModel;
    clipModel = nullptr;
    savefile->ReadClipModel(clipModel);
}

void vxForce_Field::SetClipModel(vxClipModel* model) {
    // Setting the model already held must not delete it. Null is allowed and leaves a field that
    // Evaluate skips.
    if (clipModel && clipModel != model) {
        delete clipModel;
    }
    clipModel = model;
}

void vxForce_Field::SetUniform(const vxVec3& dir) {
    direction = dir;
    // Normalize returns the length from before, so (0, 0, 50) gives direction (0, 0, 1) and
    // magnitude 50.
    magnitude = direction.Normalize();
    fieldType = FORCEFIELD_UNIFORM;
}

// The direction is left as it was, and random torque still uses it for an explosion or implosion.
void vxForce_Field::SetExplosion(float force) {
    magnitude = force;
    fieldType = FORCEFIELD_EXPLOSION;
}

void vxForce_Field::SetImplosion(float force) {
    magnitude = force;
    fieldType = FORCEFIELD_IMPLOSION;
}

// The ramp starts at the offset and is radius long, so it ends at offset + radius, not at radius.
void vxForce_Field::SetDistances(float offset, float radius) {
    distanceOffset = offset;
    distanceRadius = radius;
}

// With offset 100 and radius 200, a distance of 150 gives 0.25, or 0.75 inverse. With no radius
// the ramp becomes a step just past the offset, and with no offset either it is 1 before
// inversion.
float vxForce_Field::DistanceFactor(bool inverse, float distance) const {
    float t;
    if (distanceRadius > 0.0f) {
        t = Clamp01((distance - distanceOffset) / distanceRadius);
    } else if (distanceOffset <= 0.0f) {
        t = 1.0f;
    } else {
        t = distance > distanceOffset ? 1.0f : 0.0f;
    }
    return inverse ? 1.0f - t : t;
}

// With magnitude 80, offset 100 and radius 200, a distance of 150 gives 20 when increasing and 60
// when decreasing. Without a radius the strength switches at the offset; without either, both
// ramps give the full magnitude.
float vxForce_Field::Magnitude(float distance) const {
    switch (magnitudeType) {
        case FORCEFIELD_MAGNITUDE_CONSTANT: return magnitude;
        case FORCEFIELD_MAGNITUDE_INCREASING:
            if (distanceRadius > 0.0f) {
                return magnitude * Clamp01((distance - distanceOffset) / distanceRadius);
            }
            return distanceOffset > 0.0f && distance <= distanceOffset ? 0.0f : magnitude;
        case FORCEFIELD_MAGNITUDE_DECREASING:
            if (distanceRadius > 0.0f) {
                return magnitude * (1.0f - Clamp01((distance - distanceOffset) / distanceRadius));
            }
            return distanceOffset > 0.0f && distance > distanceOffset ? 0.0f : magnitude;
        default: gameLocal->RaiseError("vxForce_Field: invalid magnitude type"); return 0.0f;
    }
}

void vxForce_Field::Evaluate(int) {
    if (!clipModel) {
        return;
    }
    vxBounds bounds;
    // The box around the turned volume is only a coarse first pass and can take in models outside
    // the volume; ContentsModel below settles those.
    bounds.FromTransformedBounds(clipModel->GetBounds(), clipModel->GetOrigin(), clipModel->GetAxis());
    vxClipModel* gathered[MAX_GENTITIES];
    const int num = gameLocal->clip.ClipModelsTouchingBounds(bounds, -1, gathered, MAX_GENTITIES);
    vxEntity* world = gameLocal->entities[ENTITYNUM_WORLD];

    for (int i = 0; i < num; i++) {
        vxClipModel* cm = gathered[i];
        vxEntity* ent = cm->GetEntity();
        if (!cm->IsTraceModel() || !ent) {
            continue;
        }
        vxPhysics* physics = ent->PhysicsObject();
        int upMove = 0;
        // Asked even when the field isn't player-only, since the input also scales the strength
        // further down.
        const bool player = playerInput(physics, upMove);
        // When both flags are set, player-only wins and the monster test is never reached.
        if (playerOnly) {
            if (!player) {
                continue;
            }
        } else if (monsterOnly && !IsMonsterPhysics(physics)) {
            continue;
        }
        if (!gameLocal->clip.ContentsModel(cm->GetOrigin(), cm, cm->GetAxis(), -1, clipModel->Handle(),
                                           clipModel->GetOrigin(), clipModel->GetAxis())) {
            continue;
        }

        vxVec3 dir;
        switch (fieldType) {
            case FORCEFIELD_UNIFORM: dir = direction; break;
            case FORCEFIELD_EXPLOSION:
                dir = cm->GetOrigin() - clipModel->GetOrigin();
                dir.Normalize();
                break;
            case FORCEFIELD_IMPLOSION:
                dir = clipModel->GetOrigin() - cm->GetOrigin();
                dir.Normalize();
                break;
            default: gameLocal->RaiseError("vxForce_Field: invalid type"); return;
        }

        vxVec3 torque(0, 0, 0);
        // Picks a random unit axis. A zero draw has no direction, so it is replaced by the z axis.
        // With no random torque, no random numbers are drawn.
        if (randomTorque != 0.0f) {
            torque.x = gameLocal->random.CRandomFloat();
            torque.y = gameLocal->random.CRandomFloat();
            torque.z = gameLocal->random.CRandomFloat();
            if (torque.Normalize() == 0.0f) {
                torque.z = 1.0f;
            }
        }

        // The distance runs between the two origins, so a large model counts by its origin and not
        // by its nearest surface.
        float m = Magnitude((cm->GetOrigin() - clipModel->GetOrigin()).Length());
        if (player) {
            // Jumping into an upward push strengthens it, crouching weakens it; and downwards the
            // other way round.
            if (upMove > 0) {
                // With m at 100, a jumping player gets 110 from an upward push and 90 from a
                // downward one. A level push, with dir.z at 0, counts as downward.
                m *= dir.z > 0.0f ? 1.1f : 0.9f;
            } else if (upMove < 0) {
                m *= dir.z > 0.0f ? 0.9f : 1.1f;
            }
        }

        const int id = cm->GetId();
        switch (applyType) {
            case FORCEFIELD_APPLY_FORCE:
            case FORCEFIELD_APPLY_IMPULSE: {
                vxVec3 point = cm->GetOrigin();
                vxVec3 push = dir * m;
                if (randomTorque != 0.0f) {
                    // Moving the point sideways from the origin gives the push a lever arm, which
                    // makes the body spin. The cross product is perpendicular to the direction,
                    // and it is zero when the random axis lies along it.
                    point += torque.Cross(direction) * randomTorque;
                    push = direction * m;  // the field's own direction, also for explosions
                }
                if (applyType == FORCEFIELD_APPLY_FORCE) {
                    ent->AddForce(world, id, point, push);
                } else {
                    ent->ApplyImpulse(world, id, point, push);
                }
                break;
            }
            // The velocity is replaced, not added to, so the old one survives only by its
            // fraction. With m at 100 and a fraction of 0.5, a single body starting from rest goes
            // 100, 150, 175 and nears 200 if nothing else changes its speed.
            case FORCEFIELD_APPLY_VELOCITY: {
                vxVec3 kept(0, 0, 0);
                if (oldVelocityFraction > 0.0f) {
                    kept = physics->GetLinearVelocity(0) * oldVelocityFraction;
                }
                physics->SetLinearVelocity(dir * m + kept, id);
                if (randomTorque != 0.0f) {
                    // The mean of the random spin and the present one, so the spin shifts by
                    // halves instead of jumping. A body at rest with randomTorque 4 gets 2 about
                    // the random axis.
                    physics->SetAngularVelocity((torque * randomTorque + physics->GetAngularVelocity(id)) * 0.5f, id);
                }
                break;
            }
            default: gameLocal->RaiseError("vxForce_Field: invalid apply type"); return;
        }
    }
}
