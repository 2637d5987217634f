// What the weapon shows besides its model: the muzzle flash and the flashlight, the nozzle fade,
// muzzle and strike smoke, the named weapon particles and lights, the flash's shader parameters
// and the weapon's skin.
#include "core/lib/BitMsg.h"
#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclSkin.h"
#include "game/SysCvar.h"
#include "game/entities/SmokeParticles.h"
#include "game/gamesys/GameTime.h"
#include "game/network/NetEventQueue.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptThread.h"

namespace {

// What the flashlight's probe stops at: solid, opaque, monster clip and bodies.
const int FLASHLIGHT_PROBE_MASK = 0x8803;

// Sweep rates of the flashlight's probe across its cone, in radians per second.
const float PROBE_RIGHT_RATE = 31.34f;
// At these rates the sideways swing repeats about every 0.2 seconds and the vertical one about
// every 0.52, so the probe follows a changing path over the cone instead of one fixed line.
const float PROBE_UP_RATE = 12.17f;

// Game time in negative seconds: at time 2500 this gives -2.5, so a shader that adds it to its own
// time counts from zero at this moment.
float TimeOffsetParm() { return -static_cast<float>(gameLocal->time) / 1000.0f; }

// Row 0 becomes -row 2 and row 2 becomes row 0: the particle's emission axis from a joint's.
vxMat3 TurnedAxis(const vxMat3& axis) {
    // Row 1 stays as it was, and the sign on row 2 keeps the axis right-handed: identity becomes
    // (0,0,-1), (0,1,0), (1,0,0).
    vxMat3 turned = axis;
    turned[0] = -axis[2];
    turned[2] = axis[0];
    return turned;
}

// The axis whose first row is dir in the given axis, normalised.
vxMat3 AxisAlong(const vxVec3& dir, const vxMat3& axis) {
    vxVec3 d = dir * axis;
    d.Normalize();
    return d.ToMat3();
}

}  // namespace

// Asks the animator for the joint in model space at the current time and carries it into the
// world. The outputs are filled even on failure, with the weapon's own origin and axis, so a
// caller may ignore the result.
bool vxWeapon::GetGlobalJointTransform(int jointHandle, vxVec3& offset, vxMat3& axis) {
    const vxVec3 origin = PhysicsObject()->GetOrigin();
    const vxMat3 physicsAxis = PhysicsObject()->GetAxis();
    if (animator.GetJointTransform(jointHandle, gameLocal->time, offset, axis)) {
        offset = origin + offset * physicsAxis;
        axis = axis * physicsAxis;
        return true;
    }
    offset = origin;
    axis = physicsAxis;
    return false;
}

// Places the flash on its joint with fresh shader parameters and lights it for flashTime.
void vxWeapon::LightFlashAtJoint() {
    GetGlobalJointTransform(flashJoint, muzzleFlash.origin, muzzleFlash.axis);
    muzzleFlash.shaderParms[SHADERPARM_TIMEOFFSET] = TimeOffsetParm();
    muzzleFlash.shaderParms[SHADERPARM_DIVERSITY] = renderEntity.shaderParms[SHADERPARM_DIVERSITY];
    muzzleFlashEnd = vxGameTime::TimeAfterMs(gameLocal->time, flashTime);
    if (!gameRenderWorld) {
        return;
    }
    // A handle of -1 means the light is not in the render world. Flash and flashlight share one
    // light, so a live handle is updated and not added again.
    if (muzzleFlashHandle != -1) {
        gameRenderWorld->UpdateLightDef(muzzleFlashHandle, &muzzleFlash);
    } else {
        muzzleFlashHandle = gameRenderWorld->AddLightDef(&muzzleFlash);
    }
}

void vxWeapon::MuzzleFlashLight() {
    // A flashlight that is on skips both tests, so this call refreshes it even with flashes turned
    // off or a zero radius.
    if (!lightOn && (!g_muzzleFlash.GetBool() || muzzleFlash.lightRadius[0] == 0.0f)) {
        return;
    }
    if (flashJoint == -1) {
        return;
    }
    LightFlashAtJoint();
}

void vxWeapon::Event_Flashlight(int enable) {
    if (!enable) {
        lightOn = false;
        // The light goes out at the next frame.
        muzzleFlashEnd = 0;
        return;
    }
    // From here UpdateMuzzleFlash ignores muzzleFlashEnd, so the light outlasts the flashTime that
    // LightFlashAtJoint gives it.
    lightOn = true;
    if (flashJoint != -1) {
        LightFlashAtJoint();
    }
}

// One probe of the flashlight: a point trace that wakes the monster or touches the trigger it
// ends on.
void vxWeapon::FlashlightProbe(const vxVec3& start, const vxVec3& end) {
    vxTraceResult trace;
    gameLocal->ClipTranslation(trace, start, end, mat3Identity, FLASHLIGHT_PROBE_MASK, owner);
    if (g_debugWeapon.GetBool()) {
        gameLocal->DebugLine(colorYellow, start, end, 0, false);
        gameLocal->DebugArrow(colorGreen, start, trace.endpos, 2, 0);
    }
    if (trace.fraction >= 1.0f) {
        return;
    }
    vxEntity* ent = gameLocal->GetTraceEntity(trace);
    if (!ent) {
        return;
    }
    // Monsters and triggers are found by their class records, which may not be in this build.
    const vxClassRecord* aiType = vxClassRecord::FindByName("vxAI");
    const vxClassRecord* triggerType = vxClassRecord::FindByName("vxTrigger");
    if (aiType && ent->IsOfClass(*aiType)) {
        ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(owner)));
    } else if (triggerType && ent->IsOfClass(*triggerType)) {
        vxEntityPtr<vxEntity> alive;
        // The touch signal may run code that removes the trigger, so it is held through an entity
        // pointer and fetched again before the event is sent; ent itself might dangle by then.
        alive = ent;
        ent->FireSignal(SIG_TOUCH);
        if (vxEntity* trigger = alive.GetEntity()) {
            // The event carries the address of the local trace, so it must be handled before this
            // method returns, which the immediate call sees to.
            trigger->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(owner)), vxEventArg(&trace));
        }
    }
}

// Casts two probes from the light's origin: one down the middle of the cone and one that wanders
// over it. It relies on UpdateMuzzleFlash having just moved muzzleFlash to its joint, since both
// probes use that origin and axis.
void vxWeapon::AlertMonsters() {
    const vxVec3 start = muzzleFlash.origin;
    const vxVec3 end = start + muzzleFlash.target * muzzleFlash.axis;
    FlashlightProbe(start, end);
    // The second probe sweeps the cone over time.
    const float t = static_cast<float>(gameLocal->time) / 1000.0f;
    // Each sine runs from -1 to 1, so the end point stays within right and up of the centre. At
    // time 50, t is 0.05: the sideways sine is about 1.0 and the vertical one about 0.57, which
    // aims at the full right extent and a little over half of up.
    const vxVec3 swept = end + vxMath::Sin16(PROBE_RIGHT_RATE * t) * (muzzleFlash.right * muzzleFlash.axis) +
                         vxMath::Sin16(PROBE_UP_RATE * t) * (muzzleFlash.up * muzzleFlash.axis);
    FlashlightProbe(start, swept);
}

void vxWeapon::UpdateNozzleFx() {
    // The added 1 makes the count 1 in the very frame of the attack. With a fade of 0 and an
    // attack not in the future, the branch below is then not taken and nothing is divided by zero.
    const int sinceAttack = gameLocal->time - lastAttack + 1;
    if (sinceAttack < nozzleFxFade) {
        // Parm 5 climbs to 1 while parm 6 falls to 0. With a fade of 100 and an attack 24 ms ago
        // the count is 25, giving 0.25 and 0.75.
        const float f = static_cast<float>(sinceAttack) / static_cast<float>(nozzleFxFade);
        renderEntity.shaderParms[5] = f;
        renderEntity.shaderParms[6] = 1.0f - f;
    } else {
        renderEntity.shaderParms[5] = 1.0f;
        renderEntity.shaderParms[6] = 0.0f;
    }
}

// One emission of a smoke system; true when it has ended.
static bool SmokeEnded(const vxDeclParticle* smoke, int startTime, const vxVec3& origin, const vxMat3& axis) {
    const float diversity = gameLocal->random.RandomFloat();
    return !gameLocal->smokeParticles ||
           !gameLocal->smokeParticles->EmitSmoke(smoke, startTime, diversity, origin, axis);
}

void vxWeapon::UpdateMuzzleSmoke() {
    if (!muzzleSmoke || !muzzleSmokeStartTime) {
        return;
    }
    if (barrelJoint != -1) {
        GetGlobalJointTransform(barrelJoint, muzzleOrigin, muzzleAxis);
    } else {
        muzzleOrigin = playerViewOrigin;
        muzzleAxis = playerViewAxis;
    }
    if (SmokeEnded(muzzleSmoke, muzzleSmokeStartTime, muzzleOrigin, muzzleAxis)) {
        // Continuous smoke starts over.
        muzzleSmokeStartTime = continuousSmoke ? gameLocal->time : 0;
    }
}

void vxWeapon::UpdateStrikeSmoke() {
    if (!strikeSmoke || !strikeSmokeStartTime) {
        return;
    }
    if (SmokeEnded(strikeSmoke, strikeSmokeStartTime, strikePos, strikeAxis)) {
        strikeSmokeStartTime = 0;
    }
}

void vxWeapon::UpdateMuzzleFlash() {
    // Hiding the weapon frees the light even when lightOn is set. This method only moves or frees
    // a light; LightFlashAtJoint is what adds one.
    if ((!lightOn && gameLocal->time >= muzzleFlashEnd) || IsHidden()) {
        if (muzzleFlashHandle != -1 && gameRenderWorld) {
            gameRenderWorld->FreeLightDef(muzzleFlashHandle);
        }
        muzzleFlashHandle = -1;
        return;
    }
    if (muzzleFlashHandle != -1) {
        // Keeps the light on the moving joint and must precede AlertMonsters, which reads this
        // origin and axis.
        GetGlobalJointTransform(flashJoint, muzzleFlash.origin, muzzleFlash.axis);
        if (gameRenderWorld) {
            gameRenderWorld->UpdateLightDef(muzzleFlashHandle, &muzzleFlash);
        }
        // Light held on is a flashlight, and monsters notice what it shines on.
        if (!gameLocal->isMultiplayer && lightOn && owner && !owner->entityFlags.notarget) {
            AlertMonsters();
        }
    }
}

// Places one particle for this frame by one of two paths: smoke is emitted into the smoke system,
// while a particle with a model becomes an entity in the render world. Both use the members
// muzzleOrigin and muzzleAxis as working values, overwriting what UpdateMuzzleSmoke left there.
void vxWeapon::UpdateParticleEffect(WeaponParticle* part) {
    if (part->Has(WeaponParticle::SMOKE)) {
        if (part->joint == -1) {
            muzzleOrigin = playerViewOrigin;
            muzzleAxis = playerViewAxis;
        } else {
            GetGlobalJointTransform(part->joint, muzzleOrigin, muzzleAxis);
            muzzleAxis = part->Has(WeaponParticle::USE_VIEW_DIR) ? playerViewAxis : TurnedAxis(muzzleAxis);
        }
        // The offset is applied before the direction here, so it is measured in the axis as it was
        // before HAS_DIR. The model path does it the other way round, so the same offset and
        // direction can give another position there.
        if (part->Has(WeaponParticle::HAS_OFFSET)) {
            muzzleOrigin += part->offset * muzzleAxis;
        }
        if (part->Has(WeaponParticle::HAS_DIR)) {
            muzzleAxis = AxisAlong(part->dir, muzzleAxis);
        }
        if (SmokeEnded(part->particle, part->startTime, muzzleOrigin, muzzleAxis)) {
            if (part->Has(WeaponParticle::CONTINUOUS)) {
                part->startTime = gameLocal->time;
            } else {
                part->startTime = 0;
                // Clearing the bit as well keeps UpdateWeaponEffects from calling here again until
                // the particle is started.
                part->Set(WeaponParticle::ACTIVE, false);
            }
        }
        return;
    }
    if (!part->renderEntity.hModel) {
        return;
    }
    GetGlobalJointTransform(part->joint, muzzleOrigin, muzzleAxis);
    if (part->Has(WeaponParticle::USE_VIEW_DIR)) {
        muzzleAxis = playerViewAxis;
    }
    muzzleAxis = TurnedAxis(muzzleAxis);
    if (part->Has(WeaponParticle::HAS_DIR)) {
        muzzleAxis = AxisAlong(part->dir, muzzleAxis);
    }
    if (part->Has(WeaponParticle::HAS_OFFSET)) {
        muzzleOrigin += part->offset * muzzleAxis;
    }
    part->renderEntity.origin = muzzleOrigin;
    part->renderEntity.axis = muzzleAxis;
    if (!gameRenderWorld) {
        return;
    }
    if (part->modelDefHandle != -1) {
        gameRenderWorld->UpdateEntityDef(part->modelDefHandle, &part->renderEntity);
    } else {
        // Written only when the entity is added, so the particle's clock is not reset by each
        // update. Freeing the entity is therefore how Event_StartWeaponParticle restarts a running
        // effect.
        part->renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = TimeOffsetParm();
        part->renderEntity.shaderParms[SHADERPARM_DIVERSITY] = gameLocal->random.RandomFloat();
        part->modelDefHandle = gameRenderWorld->AddEntityDef(&part->renderEntity);
    }
}

void vxWeapon::UpdateLightEffect(WeaponLight* light) {
    // A joint that cannot be placed leaves the light where it was.
    vxVec3 origin;
    vxMat3 axis;
    if (!GetGlobalJointTransform(light->joint, origin, axis)) {
        return;
    }
    light->light.origin = origin;
    light->light.axis = axis;
    if (light->Has(WeaponLight::HAS_OFFSET)) {
        light->light.origin += light->offset * light->light.axis;
    }
    if (light->Has(WeaponLight::HAS_DIR)) {
        light->light.axis = AxisAlong(light->dir, light->light.axis);
    }
    if (gameRenderWorld) {
        if (light->lightHandle != -1) {
            gameRenderWorld->UpdateLightDef(light->lightHandle, &light->light);
        } else {
            light->light.shaderParms[SHADERPARM_TIMEOFFSET] = TimeOffsetParm();
            light->light.shaderParms[SHADERPARM_DIVERSITY] = renderEntity.shaderParms[SHADERPARM_DIVERSITY];
            light->lightHandle = gameRenderWorld->AddLightDef(&light->light);
        }
    }
    // While a timed light is active its endTime is an absolute time. The stop event finds the
    // light again by name, frees its handle and turns endTime back into a duration.
    if (!light->Has(WeaponLight::ALWAYS_ON) && gameLocal->time >= light->endTime) {
        Event_StopWeaponLight(light->name);
    }
}

// Updates the effects that are both active and marked for the world model. A light that expires in
// the loop is only switched off; its record stays in the list, so the index remains valid.
void vxWeapon::UpdateWeaponEffects() {
    for (int i = 0; i < weaponParticles.Num(); i++) {
        WeaponParticle* part = weaponParticles.GetIndex(i);
        if (part->Has(WeaponParticle::ACTIVE) && part->Has(WeaponParticle::ON_WORLD_MODEL)) {
            UpdateParticleEffect(part);
        }
    }
    for (int i = 0; i < weaponLights.Num(); i++) {
        WeaponLight* light = weaponLights.GetIndex(i);
        if (light->Has(WeaponLight::ACTIVE) && light->Has(WeaponLight::ON_WORLD_MODEL)) {
            UpdateLightEffect(light);
        }
    }
}

void vxWeapon::StopWeaponEffects() {
    // The active bits stay, so the effects come back with the next update.
    for (int i = 0; i < weaponParticles.Num(); i++) {
        WeaponParticle* part = weaponParticles.GetIndex(i);
        if (part->Has(WeaponParticle::ACTIVE) && !part->Has(WeaponParticle::SMOKE) && part->modelDefHandle >= 0) {
            if (gameRenderWorld) {
                gameRenderWorld->FreeEntityDef(part->modelDefHandle);
            }
            part->modelDefHandle = -1;
        }
    }
    for (int i = 0; i < weaponLights.Num(); i++) {
        WeaponLight* light = weaponLights.GetIndex(i);
        if (light->Has(WeaponLight::ACTIVE) && light->lightHandle != -1) {
            if (gameRenderWorld) {
                gameRenderWorld->FreeLightDef(light->lightHandle);
            }
            light->lightHandle = -1;
        }
    }
}

// Takes a particle's render entity out of the world, so that the next update adds it afresh.
static void FreeParticleEntity(WeaponParticle* part) {
    if (part->Has(WeaponParticle::SMOKE) || part->modelDefHandle < 0) {
        return;
    }
    if (gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(part->modelDefHandle);
    }
    part->modelDefHandle = -1;
}

void vxWeapon::Event_StartWeaponParticle(const char* name) {
    WeaponParticle* part = weaponParticles.Get(name);
    if (!part) {
        return;
    }
    part->Set(WeaponParticle::ACTIVE, true);
    if (part->Has(WeaponParticle::SMOKE)) {
        part->startTime = gameLocal->time;
    } else {
        FreeParticleEntity(part);
    }
}

void vxWeapon::Event_StopWeaponParticle(const char* name) {
    WeaponParticle* part = weaponParticles.Get(name);
    if (!part) {
        return;
    }
    part->Set(WeaponParticle::ACTIVE, false);
    part->startTime = 0;
    FreeParticleEntity(part);
}

// A running light's end time goes back to its duration, so that a light stopped early or started
// again while on runs as long the next time.
static void RewindLightDuration(WeaponLight* light) {
    if (light->Has(WeaponLight::ACTIVE) && !light->Has(WeaponLight::ALWAYS_ON)) {
        // A light of 500 ms started at 2000 has an endTime of 2500; taking 2000 off gives 500
        // again. startTime must still be the old one, so callers rewind before they change it or
        // the ACTIVE bit.
        light->endTime -= light->startTime;
    }
}

void vxWeapon::Event_StartWeaponLight(const char* name) {
    WeaponLight* light = weaponLights.Get(name);
    if (!light) {
        return;
    }
    // Restarting a 500 ms light at 2300 that began at 2000 first restores 500 and then ends at
    // 2800; without the rewind it would end at 4800.
    RewindLightDuration(light);
    light->Set(WeaponLight::ACTIVE, true);
    light->startTime = gameLocal->time;
    light->light.shaderParms[SHADERPARM_TIMEOFFSET] = TimeOffsetParm();
    light->light.shaderParms[SHADERPARM_DIVERSITY] = renderEntity.shaderParms[SHADERPARM_DIVERSITY];
    if (!light->Has(WeaponLight::ALWAYS_ON)) {
        // endTime held the duration.
        light->endTime += gameLocal->time;
    }
}

void vxWeapon::Event_StopWeaponLight(const char* name) {
    WeaponLight* light = weaponLights.Get(name);
    if (!light) {
        return;
    }
    RewindLightDuration(light);
    light->Set(WeaponLight::ACTIVE, false);
    light->startTime = 0;
    if (light->lightHandle != -1) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeLightDef(light->lightHandle);
        }
        light->lightHandle = -1;
    }
}

// A muzzle-flash shader parameter index, checked; a bad one is the script's error.
static void CheckLightParm(int parmnum) {
    if (parmnum < 0 || parmnum >= MAX_ENTITY_SHADER_PARMS) {
        gameLocal->RaiseError("shader parm index (%d) out of range", parmnum);
    }
}

void vxWeapon::Event_SetLightParm(int parmnum, float value) {
    CheckLightParm(parmnum);
    // A value in the time-offset or diversity entry lasts only until the next LightFlashAtJoint,
    // which writes both afresh; that method leaves the other entries alone.
    muzzleFlash.shaderParms[parmnum] = value;
    RefreshVisuals();
}

void vxWeapon::Event_GetLightParm(int parmnum) {
    CheckLightParm(parmnum);
    vxThread::ReturnFloat(muzzleFlash.shaderParms[parmnum]);
}

void vxWeapon::Event_SetLightParms(float parm0, float parm1, float parm2, float parm3) {
    muzzleFlash.shaderParms[SHADERPARM_RED] = parm0;
    muzzleFlash.shaderParms[SHADERPARM_GREEN] = parm1;
    muzzleFlash.shaderParms[SHADERPARM_BLUE] = parm2;
    muzzleFlash.shaderParms[SHADERPARM_ALPHA] = parm3;
    RefreshVisuals();
}

void vxWeapon::Event_SetSkin(const char* skinname) {
    // Stays null for a null or empty name or without a decl manager, and a null custom skin takes
    // the previous one off.
    const vxDeclSkin* skin = nullptr;
    if (skinname && skinname[0] && declManager) {
        skin = declManager->FindSkin(skinname, true);
    }
    renderEntity.customSkin = skin;
    RefreshVisuals();
    if (gameLocal->isServer) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // The index goes through ServerRemapDecl rather than out as it is, and -1 stands for no
        // skin.
        msg.WriteLong(skin ? gameLocal->ServerRemapDecl(-1, DECL_SKIN, skin->Index()) : -1);
        ServerSendEvent(EVENT_CHANGESKIN, &msg, false, -1);
    }
}

void vxWeapon::UpdateSkin() {
    if (!isLinked) {
        return;
    }
    const vxScriptFunction* func = scriptObject.GetFunction("UpdateSkin");
    if (!func) {
        gameLocal->PrintWarning("Can't find function 'UpdateSkin' in object '%s'", scriptObject.GetTypeName());
        return;
    }
    gameLocal->CallFrameFunction(this, func);
}
