// The damaging effect: start on a victim, timed hits, the fade and the save record.
#include "game/items/DamagingFx.h"

#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/Physics.h"

// Deals timed damage to one victim through an effect entity bound to it. StartDamagingFx prepares
// the arguments, creates the entity and binds it; Spawn resolves the victim by name, Start turns
// the definition's seconds into game times, and Think applies the hits until a stop condition
// makes the effect fade. A damageInterval of zero marks an effect whose Start has not run, and
// Think deals no damage until then.
CLASS_DECLARATION(vxEntityFx, vxDamagingFx)
END_CLASS

vxDamagingFx::startHook_t vxDamagingFx::startHook = nullptr;

namespace {

// Indexed by the DMGFX values, so the order must match the enum. The empty entry is not reached,
// since StartDamagingFx turns away types below DMGFX_FLAMES.
const char* const typeNames[vxDamagingFx::DMGFX_NUM_TYPES] = {"", "flames", "electro", "toxic"};

// The definition of the damage applied, made a default one when missing; an error without one.
const vxDict* DamageDef(const char* name) {
    const vxDict* def = gameLocal->FindEntityDefDict(name, true);
    if (!def) {
        gameLocal->RaiseError("Unknown damageDef '%s'\n", name);
    }
    return def;
}

}  // namespace

vxDamagingFx::vxDamagingFx() : nextDamageTime(0), damageInterval(0), endTime(0), type(0) {}

void vxDamagingFx::Spawn() {
    damageDefName = spawnArgs.GetString("def_damage", "damage_damagingFx");
    // The result is dropped on purpose: a bad definition name is reported at spawn and not first
    // in Start.
    DamageDef(damageDefName.c_str());
    const char* victimName = spawnArgs.GetString("victim", "");
    // Tells a missing key from a name that matches no entity, so each gets its own error.
    if (!spawnArgs.FindKey("victim")) {
        gameLocal->RaiseError("Couldn't find 'victim' key in entity '%s'", name.c_str());
    }
    vxEntity* ent = gameLocal->FindEntityByName(victimName);
    if (!ent) {
        gameLocal->RaiseError("Couldn't find entity '%s' specified in 'victim' key in entity '%s'", victimName,
                              name.c_str());
    }
    victim = ent;
}

// Restore reads these fields in the same order. The victim goes out as a spawn id, since a pointer
// means nothing after a load.
void vxDamagingFx::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(nextDamageTime);
    savefile->WriteInt(damageInterval);
    savefile->WriteInt(endTime);
    savefile->WriteInt(type);
    savefile->WriteString(damageDefName.c_str());
    savefile->WriteInt(victim.GetSpawnId());
}

void vxDamagingFx::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(nextDamageTime);
    savefile->ReadInt(damageInterval);
    savefile->ReadInt(endTime);
    savefile->ReadInt(type);
    if (type < DMGFX_FLAMES || type > DMGFX_TOXIC) {
        savefile->Error("vxDamagingFx::Restore: invalid damage fx type %d", type);
    }
    savefile->ReadString(damageDefName);
    int spawnId;
    savefile->ReadInt(spawnId);
    victim.SetSpawnId(spawnId);
}

void vxDamagingFx::Start(int time) {
    const vxDict* def = DamageDef(damageDefName.c_str());
    const int totalTime = def->GetInt("totalTime", "-1");
    // Seconds become an end time: totalTime 5 started at 2000 ends at 7000. Zero or less is stored
    // as it is, and Think then sets no time limit.
    endTime = totalTime > 0 ? vxGameTime::TimeAfterMs(time, vxSaturatingInt::Mul(totalTime, 1000)) : totalTime;
    const int rate = vxSaturatingInt::Mul(def->GetInt("damageRate", "1"), 1000);
    // Think needs a positive interval, so a rate of zero or less falls back to one second.
    damageInterval = rate > 0 ? rate : 1000;
    nextDamageTime = vxGameTime::TimeAfterMs(time, damageInterval);
    vxEntityFx::Start(time);
}

void vxDamagingFx::Think() {
    // Skipping effects drops only the timeline, physics and drawing; the damage below still runs.
    if (!g_skipFX.GetBool()) {
        if (thinkFlags & THINK_LOGIC) {
            Run(gameLocal->time);
        }
        RunPhysics();
        Present();
    }
    // Without an interval our Start has not run yet.
    if (Started() < 0 || Fading() || damageInterval <= 0) {
        return;
    }
    vxEntity* ent = victim.GetEntity();
    if (!ent || ent->IsHidden() || (endTime > 0 && endTime <= gameLocal->time)) {
        FadeOut();
        return;
    }
    if (gameLocal->time > nextDamageTime) {
        // Counted from now and not from the missed due time, so a long frame costs one hit and not
        // a burst: due at 3000 but run at 3050, an interval of 1000 sets 4050.
        nextDamageTime = vxGameTime::TimeAfterMs(gameLocal->time, damageInterval);
        ent->Damage(this, this, vxVec3(0.0f, 0.0f, 0.0f), damageDefName.c_str(), 1.0f, -1);
    }
}

void vxDamagingFx::Restart() {
    // Events left from the previous run must go first, or an old kill could end the restarted
    // effect.
    CancelEvents(&EV_Activate);
    CancelEvents(&EV_Fx_KillFx);
    if (Fx()) {
        ResetShaderParms();
    }
    // The effect's activation spacing is its own: the restart waits it out rather than be lost.
    const int wait = NextTriggerTime() - gameLocal->time;
    PostEventAfterMs1(&EV_Activate, wait > 0 ? wait : 0, vxEventArg(static_cast<vxEntity*>(this)));
}

vxDamagingFx* vxDamagingFx::StartDamagingFx(int type, vxEntity* victim) {
    // An installed hook replaces the whole start, including the checks below.
    if (startHook) {
        return startHook(type, victim);
    }
    if (g_skipFX.GetBool() || type < DMGFX_FLAMES || type > DMGFX_TOXIC || !victim) {
        return nullptr;
    }
    vxStr defName;
    // Type 2 on a victim without the key gives "dmgfx_electro_default".
    vxStr::Format(defName, "dmgfx_%s_%s", typeNames[type], victim->spawnArgs.GetString("size4fxs", "default"));
    const vxDict* def = gameLocal->FindEntityDefDict(defName.c_str(), false);
    if (!def) {
        gameLocal->PrintWarning("No def '%s' found", defName.c_str());
        return nullptr;
    }
    // The keys are set on a copy, since the definition is shared by later effects.
    vxDict args = *def;
    args.Set("spawnclass", "vxDamagingFx");
    args.Set("start", "1");
    args.Set("manualRemove", "1");
    // Spawn looks the victim up by this name while the entity is being created.
    args.Set("victim", victim->Name());
    vxEntity* ent = gameLocal->CreateEntityInstance(vxDamagingFx::Type, &args);
    if (!ent || !ent->IsOfClass(vxDamagingFx::Type)) {
        gameLocal->RaiseError("Could not spawn vxDamagingFx");
    }
    vxDamagingFx* nfx = static_cast<vxDamagingFx*>(ent);
    nfx->type = type;
    const vxBounds& bounds = victim->PhysicsObject()->GetAbsBounds();
    // The effect sits at the middle of the victim's bounds, as the origin may lie at one end of
    // them.
    const vxVec3 centre = (bounds[0] + bounds[1]) * 0.5f;
    PlaceAndBind(nfx, &centre, &mat3Identity, victim, true, false, -1);
    return nfx;
}
