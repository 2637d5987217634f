// The four-fingered claw.
#include "game/actors/AFClaw.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/Physics_AF.h"

// Steers four hinge constraints of an articulated figure together. Spawn loads the figure, makes
// its physics the entity's and looks up the hinges; the two events then set the angle the hinges
// steer to. The hinge pointers refer into the figure, so they have to be looked up again whenever
// the figure is rebuilt, as Restore does.
const vxEventDef EV_SetFingerAngle("setFingerAngle", "f");
const vxEventDef EV_StopFingers("stopFingers", nullptr);

CLASS_DECLARATION(vxAFEntity_Base, vxAFEntity_ClawFourFingers)
EVENT(EV_SetFingerAngle, vxAFEntity_ClawFourFingers::Event_SetFingerAngle)
EVENT(EV_StopFingers, vxAFEntity_ClawFourFingers::Event_StopFingers)
END_CLASS

namespace {

const float FINGER_STEER_SPEED = 0.5f;

}  // namespace

vxAFEntity_ClawFourFingers::vxAFEntity_ClawFourFingers() {
    // The pointers stay null until Spawn or Restore fills them; Save and both events use them
    // unchecked.
    for (int i = 0; i < NUM_FINGERS; i++) {
        fingers[i] = nullptr;
    }
}

vxAFConstraint_Hinge* vxAFEntity_ClawFourFingers::FindFinger(int i) const {
    vxStr fingerName;
    vxStr::Format(fingerName, "claw%d", i + 1);
    vxAFConstraint* constraint = af.GetPhysics()->GetConstraintByName(fingerName.c_str());
    // Only a hinge can be steered: any other kind would be driven through the wrong layout.
    if (!constraint || constraint->GetType() != AF_CONSTRAINT_HINGE) {
        gameLocal->RaiseError("vxClaw_FourFingers '%s': can't find claw constraint '%s'", Name(), fingerName.c_str());
    }
    return static_cast<vxAFConstraint_Hinge*>(constraint);
}

void vxAFEntity_ClawFourFingers::Spawn() {
    // The figure must be loaded before its physics is configured and before FindFinger can find
    // constraints in it.
    LoadAF();
    SetHitModel();
    af.GetPhysics()->LockWorldConstraints(true);
    af.GetPhysics()->SetForcePushable(true);
    ReplacePhysicsObject(af.GetPhysics());
    entityFlags.takedamage = true;
    for (int i = 0; i < NUM_FINGERS; i++) {
        fingers[i] = FindFinger(i);
    }
}

void vxAFEntity_ClawFourFingers::Save(vxSaveGame* savefile) const {
    // Finger order is the save format: Restore reads the states back in the same order.
    for (int i = 0; i < NUM_FINGERS; i++) {
        fingers[i]->Save(savefile);
    }
}

void vxAFEntity_ClawFourFingers::Restore(vxRestoreGame* savefile) {
    for (int i = 0; i < NUM_FINGERS; i++) {
        // Pointers are not saved. The hinge is found by name in the figure, which must already be
        // restored, and then reads its own state.
        fingers[i] = FindFinger(i);
        fingers[i]->Restore(savefile);
    }
    SetHitModel();
    LinkHitModel();
}

void vxAFEntity_ClawFourFingers::Event_SetFingerAngle(float angle) {
    for (int i = 0; i < NUM_FINGERS; i++) {
        fingers[i]->SetSteerAngle(angle);
        fingers[i]->SetSteerSpeed(FINGER_STEER_SPEED);
    }
    // A figure at rest is not simulated, so without waking it the new angle would have no effect.
    af.GetPhysics()->Activate();
}

void vxAFEntity_ClawFourFingers::Event_StopFingers() {
    for (int i = 0; i < NUM_FINGERS; i++) {
        // Steering to the angle a hinge already has holds it there. Each finger gets its own
        // angle, so fingers blocked at different positions stay as they are.
        fingers[i]->SetSteerAngle(fingers[i]->GetAngle());
    }
}
