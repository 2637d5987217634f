// Beams between two beam entities, following both ends and fading out; and the developer's
// text entity that prints in the world and points at its targets.
#ifndef VX_GAME_ENTITIES_BEAM_H
#define VX_GAME_ENTITIES_BEAM_H

#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

// Declares two separate entities, one for each end of a beam and one for text in the world. Both
// ends of a beam are the same class: what a beam does depends on which of its two links is set.
extern const vxEventDef EV_FadeOutBeam;

class vxBeam : public vxEntity {
public:
    CLASS_PROTOTYPE(vxBeam);

    vxBeam();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Show() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    void SetMaster(vxBeam* master) { beamMaster = master; }
    void SetBeamTarget(const vxVec3& origin);
    vxBeam* SpawnMaster(const vxVec3& origin);
    void FadeOut();

    vxBeam* BeamTarget() const { return beamTarget.GetEntity(); }
    vxBeam* BeamMaster() const { return beamMaster.GetEntity(); }
    int FadeEndTime() const { return beamFadeEndTime; }

    void Event_MatchTarget();
    void Event_Activate(vxEntity* activator);
    void Event_FadeOut() { FadeOut(); }

private:
    // Set on the master: the beam at the far end.
    vxEntityPtr<vxBeam> beamTarget;
    // Set on the target: the beam whose end point it moves.
    vxEntityPtr<vxBeam> beamMaster;
    // Amount taken from each colour channel per think during a fade.
    vxVec4 fadeStep;
    // Game time at which the fade ends; 0 when none is running.
    int beamFadeEndTime;
};

class vxTextEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTextEntity);

    vxTextEntity();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;

private:
    vxStr text;
    bool playerOriented;
};

#endif
