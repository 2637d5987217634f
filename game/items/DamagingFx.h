// vxDamagingFx, the effect that burns, shocks or poisons an actor: an effect entity bound to its
// victim that damages it at a fixed rate until a total time has passed, the victim is gone or
// hidden, or the actor fades it out. Actors start one per type and restart it when it runs.
#ifndef VX_GAME_ITEMS_DAMAGINGFX_H
#define VX_GAME_ITEMS_DAMAGINGFX_H

#include "core/lib/Str.h"
#include "game/items/EntityFx.h"

class vxDamagingFx : public vxEntityFx {
public:
    CLASS_PROTOTYPE(vxDamagingFx);

    typedef vxDamagingFx* (*startHook_t)(int type, vxEntity* victim);

    enum { DMGFX_NONE, DMGFX_FLAMES, DMGFX_ELECTRO, DMGFX_TOXIC, DMGFX_NUM_TYPES };

    vxDamagingFx();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    // Takes new end and damage times from the damage definition, then runs the timeline.
    void Start(int time) override;

    // The effect of that type (1 flames, 2 electro, 3 toxic) on the victim, sized by its
    // "size4fxs"; null when effects are off, the type or victim is bad, or no definition fits.
    static vxDamagingFx* StartDamagingFx(int type, vxEntity* victim);
    // Starts the running effect again at once.
    virtual void Restart();
    // Lets the effect die out; with manual removal the entity goes after the fade.
    virtual void FadeOut() { vxEntityFx::FadeOut(); }
    int GetDamageFxType() const { return type; }

    const char* DamageDefName() const { return damageDefName.c_str(); }
    vxEntity* Victim() const { return victim.GetEntity(); }
    int NextDamageTime() const { return nextDamageTime; }
    int DamageInterval() const { return damageInterval; }
    int EndTime() const { return endTime; }

    // Lets callers' tests hand out their own effects.
    static startHook_t startHook;

protected:
    vxStr damageDefName;
    vxEntityPtr<vxEntity> victim;
    int nextDamageTime;
    int damageInterval;
    int endTime;  // 0 or less: burns until faded
    int type;
};

#endif
