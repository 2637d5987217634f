// The spring between its two ends.
#include "game/physics/Force_Spring.h"

#include "game/SaveGame.h"
#include "game/physics/Physics.h"

// Pulls or pushes two ends along the line between them, each end a point on a physics object or
// fixed in the world. InitSpring sets the constants and SetPosition the ends; Evaluate then places
// both through EndState and gives opposite forces to the ends that have an object. The object
// pointers are borrowed, so RemovePhysics has to drop them before an object goes away.
CLASS_DECLARATION(vxForce, vxForce_Spring)
END_CLASS

namespace {

// An end's world position and, when the spring damps, its velocity.
void EndState(const vxPhysics* physics, int id, const vxVec3& point, bool damped, vxVec3& position, vxVec3& velocity) {
    position = point;
    velocity.Zero();
    if (!physics) {
        return;
    }
    // The point is a row vector, so this product turns it from body to world space.
    position = physics->GetOrigin(id) + point * physics->GetAxis(id);
    if (damped) {
        vxImpactInfo info;
        physics->GetImpactInfo(id, position, &info);
        velocity = info.velocity;
    }
}

}  // namespace

// Without objects and with equal points the ends coincide, so Evaluate applies nothing until
// SetPosition is called.
vxForce_Spring::vxForce_Spring()
    : Kstretch(100.0f),
      Kcompress(100.0f),
      damping(0.0f),
      restLength(0.0f),
      physics1(nullptr),
      clipNum1(0),
      point1(0, 0, 0),
      physics2(nullptr),
      clipNum2(0),
      point2(0, 0, 0) {}

void vxForce_Spring::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(Kstretch);
    savefile->WriteFloat(Kcompress);
    savefile->WriteFloat(damping);
    savefile->WriteFloat(restLength);
    savefile->WriteInt(clipNum1);
    savefile->WriteInt(clipNum2);
    savefile->WriteVec3(point1);
    savefile->WriteVec3(point2);
}

// Reads in the order Save writes; the object pointers are not in the record and stay as they are.
void vxForce_Spring::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(Kstretch);
    savefile->ReadFloat(Kcompress);
    savefile->ReadFloat(damping);
    savefile->ReadFloat(restLength);
    savefile->ReadInt(clipNum1);
    savefile->ReadInt(clipNum2);
    savefile->ReadVec3(point1);
    savefile->ReadVec3(point2);
}

void vxForce_Spring::InitSpring(float newKstretch, float newKcompress, float newDamping, float newRestLength) {
    Kstretch = newKstretch;
    Kcompress = newKcompress;
    damping = newDamping;
    restLength = newRestLength;
}

void vxForce_Spring::SetPosition(vxPhysics* newPhysics1, int newId1, const vxVec3& newPoint1, vxPhysics* newPhysics2,
                                 int newId2, const vxVec3& newPoint2) {
    physics1 = newPhysics1;
    clipNum1 = newId1;
    point1 = newPoint1;
    physics2 = newPhysics2;
    clipNum2 = newId2;
    point2 = newPoint2;
}

void vxForce_Spring::Evaluate(int) {
    vxVec3 pos1, velocity1, pos2, velocity2;
    EndState(physics1, clipNum1, point1, damping > 0.0f, pos1, velocity1);
    EndState(physics2, clipNum2, point2, damping > 0.0f, pos2, velocity2);

    vxVec3 f = pos2 - pos1;
    const float lengthSqr = f * f;
    if (lengthSqr == 0.0f) {
        return;  // coinciding ends: no direction to pull along
    }
    // Needs f before it is normalised: f (4,0,0), relative velocity (2,0,0) and damping 3 give f *
    // 1.5, of length 6 = 3 * 2.
    const vxVec3 dampingForce = f * (damping * (((velocity2 - velocity1) * f) / lengthSqr));
    const float length = f.Length();
    f = f / length;
    const float strain = length - restLength;
    if (length > restLength) {
        // A constant of zero or less turns this side off whole, damping included.
        if (Kstretch > 0.0f) {
            const vxVec3 force = f * (strain * strain * Kstretch) - dampingForce;
            if (physics1) {
                physics1->AddForce(clipNum1, pos1, force);
            }
            if (physics2) {
                physics2->AddForce(clipNum2, pos2, -force);
            }
        }
    } else if (Kcompress > 0.0f) {
        // Squaring loses the strain's sign, so the ends swap signs below: undamped, rest 10,
        // length 8 and Kcompress 100 push them apart with 400.
        const vxVec3 force = f * (strain * strain * Kcompress) - dampingForce;
        if (physics1) {
            physics1->AddForce(clipNum1, pos1, -force);
        }
        if (physics2) {
            physics2->AddForce(clipNum2, pos2, force);
        }
    }
}

void vxForce_Spring::RemovePhysics(const vxPhysics* phys) {
    if (physics1 == phys) {
        physics1 = nullptr;
    }
    // Not an else, since both ends may sit on one object.
    if (physics2 == phys) {
        physics2 = nullptr;
    }
}
