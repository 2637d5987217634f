// vxSecurityCamera: a camera that sweeps back and forth about its vertical axis, watches a cone
// in front of it for players, warns on a sighting and fires its targets when the sighting lasts.
// It can carry a spot light along its view, shows its mode to its material in shader parm 7 and
// falls as a rigid body when destroyed. Its timing runs through its own internal events.
#ifndef VX_GAME_ENTITIES_SECURITYCAMERA_H
#define VX_GAME_ENTITIES_SECURITYCAMERA_H

#include "core/geometry/TraceModel.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_RigidBody.h"

extern const vxEventDef EV_SecurityCam_ReverseSweep;
extern const vxEventDef EV_SecurityCam_ContinueSweep;
extern const vxEventDef EV_SecurityCam_Pause;
extern const vxEventDef EV_SecurityCam_Alert;
extern const vxEventDef EV_SecurityCam_AddLight;

class vxSecurityCamera : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSecurityCamera);

    enum { SCANNING = 0, LOSINGINTEREST = 1, ALERT = 2, ACTIVATED = 3 };

    vxSecurityCamera();
    ~vxSecurityCamera() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    renderView_t* GetRenderView() override;
    void Think() override;
    void Present() override;
    bool Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;

    // The camera's view direction: a row of the physics axis, negated when flipped.
    vxVec3 Forward() const;
    // Whether a player is in the cone, in range and not hidden behind opaque contents.
    bool CanSeePlayer();

    int AlertMode() const { return alertMode; }
    bool Sweeping() const { return sweeping; }
    bool NegativeSweep() const { return negativeSweep; }
    float SweepAngle() const { return sweepAngle; }
    float SweepStart() const { return sweepStart; }
    float SweepEnd() const { return sweepEnd; }
    int ModelAxis() const { return modelAxis; }
    const vxPhysics_RigidBody& RigidBody() const { return physicsObj; }

    void Event_ReverseSweep();
    void Event_ContinueSweep();
    void Event_Pause();
    void Event_Alert();
    void Event_AddLight();

private:
    void StartSweep();
    void SetAlertMode(int mode);
    // "sweepSpeed" in whole ms, never below a frame so the sweep fraction stays finite.
    int SweepDuration() const;
    void DrawFov() const;
    // The forward direction's horizontal left and the down completing the frame.
    void ViewFrame(vxVec3& forward, vxVec3& left, vxVec3& down) const;

    float angle;
    float sweepAngle;
    int modelAxis;
    bool flipAxis;
    float scanDist;
    float scanFov;
    float sweepStart;
    float sweepEnd;
    bool negativeSweep;
    bool sweeping;
    int alertMode;
    float stopSweeping;
    float scanFovCos;
    vxVec3 viewOffset;
    int pvsArea;
    vxPhysics_RigidBody physicsObj;
    vxTraceModel trm;
};

#endif
