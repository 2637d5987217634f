// The periodic movers: map objects that move by a fixed law with no destination. vxRotater
// turns about one axis while activation has it on, vxBobber bobs along one axis, vxPendulum
// swings about its roll axis at the rate its length gives, vxRiser rises once when activated.
// Each hands its parametric physics one extrapolation; the physics does the moving.
#ifndef VX_GAME_MOVERS_PERIODICMOVERS_H
#define VX_GAME_MOVERS_PERIODICMOVERS_H

#include "game/entities/Entity.h"
#include "game/physics/Physics_Parametric.h"

class vxMover_Periodic : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMover_Periodic);

    vxMover_Periodic();
    ~vxMover_Periodic() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    const vxPhysics_Parametric& Physics() const { return physicsObj; }
    float Damage() const { return damage; }

protected:
    // The subclasses' common set-up: a copy of the current clip model, pushing unless "nopush".
    void InitPhysics();

    void Event_TeamBlocked(vxEntity*, vxEntity*) {}
    void Event_PartBlocked(vxEntity* blockingEntity);

    float damage;
    vxPhysics_Parametric physicsObj;
};

class vxRotater : public vxMover_Periodic {
public:
    CLASS_PROTOTYPE(vxRotater);

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    vxEntity* Activator() const { return activator.GetEntity(); }

private:
    void Event_Activate(vxEntity* activatedBy);

    vxEntityPtr<vxEntity> activator;
};

class vxBobber : public vxMover_Periodic {
public:
    CLASS_PROTOTYPE(vxBobber);

    void Spawn();
};

class vxPendulum : public vxMover_Periodic {
public:
    CLASS_PROTOTYPE(vxPendulum);

    void Spawn();
};

class vxRiser : public vxMover_Periodic {
public:
    CLASS_PROTOTYPE(vxRiser);

    void Spawn();

private:
    void Event_Activate(vxEntity* activatedBy);
};

#endif
