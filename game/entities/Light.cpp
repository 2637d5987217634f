// The light entity: spawn from its keys, levels and counted activation, fades, presentation in
// the physics frame, breaking, shared sound emitters and the saved state.
#include "game/entities/Light.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/Color.h"
#include "core/lib/Dict.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameEdit.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptThread.h"
#include "renderer/ModelManager.h"
#include "sound/SoundWorld.h"

namespace {

// Keeps a light and its optional model in step with the renderer. State lives in lightParms and
// renderEntity; setters change them and hand them over through PushLightDef and PushModelDef,
// which register on first use and update afterwards. The shown color is baseColor scaled by level
// over numLevels, so switching, dimming and fading all end in SetLightLevel. Activation counts
// down levels or calls Break, fades advance in Think, and Present moves the light along with its
// physics object. Snapshots and saves carry the same state in a fixed order.
const int LIGHT_CHANNEL_ANY = 0;
// The tool flags of the engine's light and sound editors.
const int EDITOR_LIGHT = 32;
const int EDITOR_SOUND = 64;

// Without declarations (a dedicated tool, the fuzz targets) there are no materials.
const vxMaterial* MaterialNamed(const char* name, bool makeDefault) {
    return declManager ? declManager->FindMaterial(name, makeDefault) : nullptr;
}

// The prelight model a map compiler made for a named light.
vxStr PrelightName(const vxStr& lightName) {
    // Spawn and Restore both build the name here, so they look up the same model: a light named
    // "lamp_1" gives "_prelight_lamp_1".
    vxStr prelight("_prelight_");
    prelight += lightName.c_str();
    return prelight;
}

}  // namespace

const vxEventDef EV_Light_SetShader("setShader", "s");
// The letters give the argument types in order, d for an integer and f for a float, and the last
// parameter is the return type. They have to agree with the handler's signature in the table
// below.
const vxEventDef EV_Light_GetLightParm("getLightParm", "d", 'f');
const vxEventDef EV_Light_SetLightParm("setLightParm", "df");
const vxEventDef EV_Light_SetLightParms("setLightParms", "ffff");
const vxEventDef EV_Light_SetRadiusXYZ("setRadiusXYZ", "fff");
const vxEventDef EV_Light_SetRadius("setRadius", "f");
const vxEventDef EV_Light_On("On", nullptr);
const vxEventDef EV_Light_Off("Off", nullptr);
const vxEventDef EV_Light_FadeOut("fadeOutLight", "f");
const vxEventDef EV_Light_FadeIn("fadeInLight", "f");
// The entity's own "show"; the same definition wherever it is made.
static const vxEventDef EV_Light_Show("show", nullptr);

CLASS_DECLARATION(vxEntity, vxLight)
EVENT(EV_Light_SetShader, vxLight::Event_SetShader)
EVENT(EV_Light_GetLightParm, vxLight::Event_GetLightParm)
EVENT(EV_Light_SetLightParm, vxLight::Event_SetLightParm)
EVENT(EV_Light_SetLightParms, vxLight::Event_SetLightParms)
EVENT(EV_Light_SetRadiusXYZ, vxLight::Event_SetRadiusXYZ)
EVENT(EV_Light_SetRadius, vxLight::Event_SetRadius)
EVENT(EV_Hide, vxLight::Event_Hide)
EVENT(EV_Light_Show, vxLight::Event_Show)
EVENT(EV_Light_On, vxLight::Event_On)
EVENT(EV_Light_Off, vxLight::Event_Off)
EVENT(EV_Activate, vxLight::Event_ToggleOnOff)
EVENT(EV_PostSpawn, vxLight::Event_SetSoundHandles)
EVENT(EV_Light_FadeOut, vxLight::Event_FadeOut)
EVENT(EV_Light_FadeIn, vxLight::Event_FadeIn)
END_CLASS

vxLight::vxLight()
    : lightOffset(0.0f, 0.0f, 0.0f),
      lightHandle(-1),
      numLevels(0),
      level(0),
      baseColor(0.0f, 0.0f, 0.0f),
      breakOnActivate(false),
      activationsNeeded(0),
      activationCount(0),
      fadeStartColor(1.0f, 1.0f, 1.0f, 1.0f),
      fadeEndColor(1.0f, 1.0f, 1.0f, 1.0f),
      fadeStartTime(0),
      fadeEndTime(0),
      soundStoppedByOff(false) {
    // Clears the pointers in the struct too, so no shader, prelight model or emitter is set until
    // Spawn or Restore fills them in.
    memset(&lightParms, 0, sizeof(lightParms));
    lightAxisOffset.Identity();
}

vxLight::~vxLight() {
    // The handle stays -1 until PushLightDef has registered the light, and the render world may
    // already be gone at shutdown.
    if (lightHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeLightDef(lightHandle);
    }
}

void vxLight::Spawn() {
    gameEditLocal.ParseLightSpawnArgs(&spawnArgs, &lightParms);

    const vxVec3& physOrigin = physics->GetOrigin();
    const vxMat3& physAxis = physics->GetAxis();
    const vxVec3 delta = lightParms.origin - physOrigin;
    // The light's offset is stored in the entity's own frame, so that Present can rebuild the
    // world position after the entity moves or turns. With the entity at (100,0,0), its first axis
    // (0,1,0) and the light at (100,16,0), delta is (0,16,0) and the offset becomes (16,0,0).
    lightOffset.Set(delta * physAxis[0], delta * physAxis[1], delta * physAxis[2]);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // The light's axis times the transpose of the physics axis. Multiplying by the physics
            // axis again, as Present does, gives back the light's axis as long as the physics axis
            // is orthonormal.
            lightAxisOffset[i][j] = lightParms.axis[i] * physAxis[j];
        }
    }

    // Kept apart from the shader parms, which SetLightLevel overwrites with the dimmed color. It
    // has to be set before "start_off" is handled below, since TurnOff goes through SetLightLevel.
    baseColor.Set(lightParms.shaderParms[SHADERPARM_RED], lightParms.shaderParms[SHADERPARM_GREEN],
                  lightParms.shaderParms[SHADERPARM_BLUE]);
    // A light has at least its full level.
    spawnArgs.GetIntWithin("levels", "1", 1, INT_MAX, numLevels);
    level = numLevels;
    if (const vxKeyValue* demonic = spawnArgs.FindKey("mat_demonic")) {
        MaterialNamed(demonic->GetValue().c_str(), true);
    }
    renderEntity.referenceShader = lightParms.shader;

    // Reset before TurnOff can run below, because that call may already register the light and
    // store a real handle here.
    lightHandle = -1;
    lightParms.prelightModel = nullptr;
    if (name.Length() && renderModelManager) {
        lightParms.prelightModel = renderModelManager->CheckModel(PrelightName(name).c_str());
    }

    if (spawnArgs.GetBool("start_off", "0")) {
        TurnOff();
    }

    // Any health but 0 makes the light breakable; a negative one is no health a light can lose.
    spawnArgs.GetIntWithin("health", "0", 0, INT_MAX, health);
    brokenModelName = spawnArgs.GetString("broken");
    spawnArgs.GetBool("break", "0", breakOnActivate);
    spawnArgs.GetInt("count", "1", activationsNeeded);
    activationCount = 0;
    fadeStartColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    fadeEndColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    fadeStartTime = 0;
    fadeEndTime = 0;

    // Only a light with health needs a model, since the model is what takes the damage. The name
    // of the broken model comes from "broken" or is derived from the "model" key.
    if (health) {
        const vxStr model = spawnArgs.GetString("model");
        if (!model.Length()) {
            gameLocal->RaiseError("Breakable light without a model set on entity #%d(%s)", entityNumber, name.c_str());
        }
        entityFlags.takedamage = true;
        const bool derived = !brokenModelName.Length();
        if (derived) {
            // The suffix goes in front of the extension: "models/lamp.lwo" gives
            // "models/lamp_broken.lwo", and a name without a dot just gets "_broken" at its end.
            const int dot = model.Find('.');
            brokenModelName = model;
            if (dot >= 0) {
                brokenModelName.Truncate(dot);
            }
            brokenModelName += "_broken";
            if (dot >= 0) {
                brokenModelName += model.c_str() + dot;
            }
        }
        if (!renderModelManager || !renderModelManager->CheckModel(brokenModelName.c_str())) {
            // A model named by the mapper must exist. A derived name is only a guess, so when
            // nothing is found it is cleared and Break falls back to "hideModelOnBreak".
            if (!derived) {
                gameLocal->RaiseError("Model '%s' not found for entity %d(%s)", brokenModelName.c_str(), entityNumber,
                                      name.c_str());
            }
            brokenModelName.Clear();
        }
        physics->SetContents(spawnArgs.GetBool("nonsolid") ? 0 : CONTENTS_SOLID);
        // Loaded now so that breaking does not stall on it.
        if (brokenModelName.Length()) {
            vxClipModel::CheckModel(brokenModelName.c_str());
        }
    }

    // Queued instead of called directly: the handler walks the targets list, which this method
    // does not fill.
    PostEventAfterMs(&EV_PostSpawn, 0);
    RefreshVisuals();
}

void vxLight::ApplyChangeableSpawnArgs(const vxDict* source) {
    vxEntity::ApplyChangeableSpawnArgs(source);
    if (source) {
        for (int i = 0; i < source->GetNumKeyVals(); i++) {
            const vxKeyValue* kv = source->GetKeyVal(i);
            gameLocal->Print("%s = %s\n", kv->GetKey().c_str(), kv->GetValue().c_str());
        }
    }
    // An editor's keys are this light's too: read as its own are, so a number that is not finite
    // takes its default with the warning naming the light.
    vxSpawnArgs edited(&name);
    if (source && source != &spawnArgs) {
        edited = *source;
    }
    // A null source, or the light's own spawnArgs passed back in, means that the light's own keys
    // are read again.
    const vxSpawnArgs* args = source && source != &spawnArgs ? &edited : &spawnArgs;
    // The old emitter is freed before soundRef is parsed again, so the sound started below does
    // not play alongside the previous one.
    if (soundRef.referenceSound) {
        soundRef.referenceSound->Free(true);
        soundRef.referenceSound = nullptr;
    }
    gameEditLocal.ParseSoundSpawnArgs(args, &soundRef);
    if (soundRef.shader && !soundRef.waitfortrigger) {
        StartSoundShader(soundRef.shader, LIGHT_CHANNEL_ANY, 0, false, nullptr);
    }
    gameEditLocal.ParseLightSpawnArgs(args, &lightParms);
    RefreshVisuals();
}

// Call this after any change to lightParms that should show. The first call registers the light
// and keeps the handle; later calls update that same definition.
void vxLight::PushLightDef() {
    if (!gameRenderWorld) {
        return;
    }
    if (lightHandle == -1) {
        lightHandle = gameRenderWorld->AddLightDef(&lightParms);
    } else {
        gameRenderWorld->UpdateLightDef(lightHandle, &lightParms);
    }
}

void vxLight::PushModelDef() {
    // The test for hidden lets Event_Hide and the color setters call this without bringing a
    // hidden model back.
    if (!renderEntity.hModel || IsHidden() || !gameRenderWorld) {
        return;
    }
    if (modelDefHandle == -1) {
        modelDefHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    } else {
        gameRenderWorld->UpdateEntityDef(modelDefHandle, &renderEntity);
    }
}

void vxLight::FreeLightDef() {
    if (lightHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeLightDef(lightHandle);
    }
    // Cleared even without a render world, so the next PushLightDef registers the light anew
    // instead of updating a freed handle.
    lightHandle = -1;
}

// Scales baseColor by the level and writes the result to both the light and its model. With 4
// levels, level 3 and a base color of (1, 0.8, 0.4), the parms become (0.75, 0.6, 0.3). baseColor
// itself is untouched, so a higher level brings the brightness back. Alpha is not scaled.
void vxLight::SetLightLevel() {
    // Spawn reads numLevels with a minimum of 1, which keeps this division defined.
    const float intensity = static_cast<float>(level) / static_cast<float>(numLevels);
    const vxVec3 color = baseColor * intensity;
    lightParms.shaderParms[SHADERPARM_RED] = color.x;
    lightParms.shaderParms[SHADERPARM_GREEN] = color.y;
    lightParms.shaderParms[SHADERPARM_BLUE] = color.z;
    renderEntity.shaderParms[SHADERPARM_RED] = color.x;
    renderEntity.shaderParms[SHADERPARM_GREEN] = color.y;
    renderEntity.shaderParms[SHADERPARM_BLUE] = color.z;
    PushLightDef();
    PushModelDef();
}

void vxLight::SetColor(float red, float green, float blue) {
    baseColor.Set(red, green, blue);
    SetLightLevel();
}

void vxLight::SetColorVec3(const vxVec3& color) { SetColor(color.x, color.y, color.z); }

// Alpha is stored directly and does not depend on the level; the other three channels go through
// baseColor.
void vxLight::SetColorVec4(const vxVec4& color) {
    baseColor.Set(color.x, color.y, color.z);
    lightParms.shaderParms[SHADERPARM_ALPHA] = color.w;
    renderEntity.shaderParms[SHADERPARM_ALPHA] = color.w;
    SetLightLevel();
}

// Returns the color as currently shown, after scaling by the level, and not baseColor: a light
// that is switched off reads as black.
void vxLight::GetColorVec3(vxVec3& out) const {
    out.Set(lightParms.shaderParms[SHADERPARM_RED], lightParms.shaderParms[SHADERPARM_GREEN],
            lightParms.shaderParms[SHADERPARM_BLUE]);
}

void vxLight::GetColorVec4(vxVec4& out) const {
    out.Set(lightParms.shaderParms[SHADERPARM_RED], lightParms.shaderParms[SHADERPARM_GREEN],
            lightParms.shaderParms[SHADERPARM_BLUE], lightParms.shaderParms[SHADERPARM_ALPHA]);
}

void vxLight::TurnOn() {
    level = numLevels;
    // Material time is counted in seconds and this parm is added to it, so animations start from
    // zero now: at 12500 ms the offset is -12.5.
    lightParms.shaderParms[SHADERPARM_TIMEOFFSET] = -(gameLocal->time * 0.001f);
    // The sound starts only if TurnOff stopped it or if it was waiting for a trigger. Otherwise it
    // may still be playing, and dimming back to full would start it over.
    if ((soundStoppedByOff || soundRef.waitfortrigger) && soundRef.shader) {
        StartSoundShader(soundRef.shader, LIGHT_CHANNEL_ANY, 0, false, nullptr);
        soundStoppedByOff = false;
    }
    SetLightLevel();
    SetActivityFlags(THINK_PRESENT);
}

void vxLight::TurnOff() {
    level = 0;
    // The flag is set only when a sound was really playing, so TurnOn will not start one that had
    // already ended or never begun.
    if (soundRef.referenceSound && soundRef.referenceSound->CurrentlyPlaying()) {
        soundRef.referenceSound->StopSound(LIGHT_CHANNEL_ANY);
        soundStoppedByOff = true;
    }
    SetLightLevel();
    SetActivityFlags(THINK_PRESENT);
}

void vxLight::FadeTo(const vxVec4& color, float seconds) {
    GetColorVec4(fadeStartColor);
    fadeEndColor = color;
    fadeStartTime = gameLocal->time;
    // A script may pass any number: the end saturates at the clock's range instead of wrapping.
    const int64_t end = static_cast<int64_t>(gameLocal->time) + vxMath::FloatToIntSat(seconds * 1000.0f);
    fadeEndTime = static_cast<int>(end > INT32_MAX ? INT32_MAX : (end < INT32_MIN ? INT32_MIN : end));
    // Think looks at the fade only while this flag is set, and clears it when the fade is over.
    SetActivityFlags(THINK_LOGIC);
}

void vxLight::FadeOut(float seconds) { FadeTo(vxVec4(0.0f, 0.0f, 0.0f, 1.0f), seconds); }

void vxLight::FadeIn(float seconds) {
    // The fade color is scaled by the level on its way out, so a light at level 0 would stay black
    // throughout the fade.
    level = numLevels;
    vxVec3 color;
    spawnArgs.GetVector("_color", "1 1 1", color);
    FadeTo(vxVec4(color.x, color.y, color.z, 1.0f), seconds);
}

void vxLight::CheckLightParmIndex(int index) const {
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends:
    // -1 becomes 4294967295. The callers index the array right afterwards and rely on the error
    // ending the call.
    if (static_cast<unsigned>(index) >= MAX_ENTITY_SHADER_PARMS) {
        gameLocal->RaiseError("shader parm index (%d) out of range", index);
    }
}

void vxLight::SetShader(const char* materialName) {
    lightParms.shader = MaterialNamed(materialName, false);
    PushLightDef();
}

// Changes the light only; the model's parms keep their values. Red, green and blue set here last
// until the next SetLightLevel, which writes them again from baseColor.
void vxLight::SetLightParm(int index, float value) {
    CheckLightParmIndex(index);
    lightParms.shaderParms[index] = value;
    PushLightDef();
}

// Unlike SetLightParm, this writes the four values to the model as well. baseColor is not changed,
// so the next change of level recomputes the color from it.
void vxLight::SetLightParms(float p0, float p1, float p2, float p3) {
    const float parms[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; i++) {
        lightParms.shaderParms[i] = parms[i];
        renderEntity.shaderParms[i] = parms[i];
    }
    PushLightDef();
    PushModelDef();
}

void vxLight::SetRadiusXYZ(float x, float y, float z) {
    lightParms.lightRadius.Set(x, y, z);
    PushLightDef();
}

void vxLight::SetRadius(float radius) { SetRadiusXYZ(radius, radius, radius); }

void vxLight::Think() {
    // A fadeEndTime of 0 means that no fade is running.
    if ((thinkFlags & THINK_LOGIC) && fadeEndTime > 0) {
        vxVec4 color;
        if (gameLocal->time < fadeEndTime) {
            float frac =
                static_cast<float>(gameLocal->time - fadeStartTime) / static_cast<float>(fadeEndTime - fadeStartTime);
            // Guards against a clock that stands before the start of the fade. For a fade from
            // 10000 to 12500, time 11250 gives 0.5 and the color halfway between the two.
            frac = frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
            color = fadeStartColor + (fadeEndColor - fadeStartColor) * frac;
        } else {
            // The last step uses the end color itself, so the result is exact even when a frame
            // jumps past the end time.
            color = fadeEndColor;
            fadeEndTime = 0;
            ClearActivityFlags(THINK_LOGIC);
        }
        SetColorVec4(color);
    }
    RunPhysics();
    Present();
}

// The base class's client version runs only physics and presentation; going through Think keeps
// fades moving on clients too.
void vxLight::ClientThink() { Think(); }

// A light that was targeted by another light uses that light's emitter. When no source is set or
// it no longer exists, the light falls back to its own, which may be null.
vxSoundEmitter* vxLight::SharedEmitter() const {
    const vxLight* source = soundSource.GetEntity();
    return source ? source->soundRef.referenceSound : soundRef.referenceSound;
}

void vxLight::Present() {
    if (!(thinkFlags & THINK_PRESENT)) {
        return;
    }
    vxEntity::Present();

    const vxMat3& physAxis = physics->GetAxis();
    // The reverse of what Spawn stored: the offsets in the entity's frame are turned by the
    // current physics axis and added to its origin, so the light follows every move and turn.
    lightParms.axis = lightAxisOffset * physAxis;
    lightParms.origin =
        physics->GetOrigin() + lightOffset.x * physAxis[0] + lightOffset.y * physAxis[1] + lightOffset.z * physAxis[2];
    // Looked up again on each presentation because the source light may have gained, replaced or
    // lost its emitter since the last one.
    lightParms.referenceSound = SharedEmitter();
    renderEntity.referenceSound = lightParms.referenceSound;
    PushLightDef();
    PushModelDef();
}

bool vxLight::ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) {
    origin = lightOffset + lightParms.lightCenter;
    axis = lightAxisOffset * physics->GetAxis();
    return true;
}

void vxLight::Event_GetLightParm(int index) {
    CheckLightParmIndex(index);
    vxThread::ReturnFloat(lightParms.shaderParms[index]);
}

void vxLight::Event_Hide() {
    // Hiding comes first, so that PushModelDef already sees the light as hidden and leaves the
    // model alone.
    Hide();
    PushModelDef();
    TurnOff();
}

void vxLight::Event_Show() {
    // The hidden state has to be lifted first, or PushModelDef would skip the model. The light
    // then comes back at full level, whatever level it had before hiding.
    Show();
    PushModelDef();
    TurnOn();
}

// Acts on every activationsNeeded-th activation; with "count" 3, two calls only count and the
// third does the work. Each one that acts lowers the level by one, and a dark light returns to
// full: with 2 levels, a lit light goes to half, then off, then back to full.
void vxLight::Event_ToggleOnOff(vxEntity* activator) {
    if (++activationCount < activationsNeeded) {
        return;
    }
    activationCount = 0;
    if (breakOnActivate) {
        // Cleared before Break, which activates targets: a chain that leads back here must not
        // break the light a second time.
        breakOnActivate = false;
        Break(activator);
    } else if (level == 0) {
        TurnOn();
    } else if (--level == 0) {
        TurnOff();
    } else {
        SetLightLevel();
    }
}

// Makes the lights this one targets share its emitter, so that a group plays one sound. Does
// nothing if this light has no emitter of its own.
void vxLight::Event_SetSoundHandles() {
    if (!soundRef.referenceSound) {
        return;
    }
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = targets[i].GetEntity();
        if (!ent || !ent->IsOfClass(vxLight::Type)) {
            continue;
        }
        vxLight* light = static_cast<vxLight*>(ent);
        light->soundSource = this;
        // The target's own emitter is released and its pointer cleared, since SharedEmitter now
        // answers with this light's emitter.
        if (light->soundRef.referenceSound) {
            light->soundRef.referenceSound->Free(true);
            light->soundRef.referenceSound = nullptr;
        }
        light->renderEntity.referenceSound = renderEntity.referenceSound;
        light->RefreshVisuals();
    }
}

// A light with a sound shader stops it and plays that shader's alternate sound, if there is one.
// The "snd_broken" key counts only for a light without a sound shader.
void vxLight::BreakSound() {
    if (soundRef.shader) {
        if (soundRef.referenceSound) {
            soundRef.referenceSound->StopSound(LIGHT_CHANNEL_ANY);
        }
        const vxSoundShader* alt = soundRef.shader->GetAltSound();
        if (alt && soundRef.referenceSound) {
            soundRef.referenceSound->StartSound(alt, 0, 0.0f, 0);
        }
        return;
    }
    const char* brokenSound = spawnArgs.GetString("snd_broken");
    if (brokenSound[0]) {
        if (soundRef.referenceSound) {
            soundRef.referenceSound->StopSound(LIGHT_CHANNEL_ANY);
        }
        StartSoundShader(declManager ? declManager->FindSoundShader(brokenSound, true) : nullptr, 0, 0, false, nullptr);
    }
}

void vxLight::Break(vxEntity* activator) {
    // Cleared first, because the radius damage and the targets below may come back to this light
    // while it is still breaking.
    entityFlags.takedamage = false;
    if (brokenModelName.Length()) {
        SetModel(brokenModelName.c_str());
        if (!spawnArgs.GetBool("nonsolid")) {
            // The collision shape has to follow the visible model; a nonsolid light skips this and
            // keeps contents of 0.
            physics->SetClipModel(new vxClipModel(brokenModelName.c_str()), 1.0f, 0, true);
            physics->SetContents(CONTENTS_SOLID);
        }
    } else if (spawnArgs.GetBool("hideModelOnBreak")) {
        // Without a broken model, this key removes the model and its collision. When neither
        // applies, the intact model stays in place.
        SetModel("");
        physics->SetContents(0);
    }
    // Clients reach Break through ClientReceiveEvent, so the event and the damage are issued by
    // the server alone and not repeated on each client.
    if (gameLocal->isServer) {
        // Saved, so clients that join later see the light broken too.
        ServerSendEvent(EVENT_BECOMEBROKEN, nullptr, true, -1);
        const char* damageDefName = spawnArgs.GetString("def_damage", "");
        if (damageDefName[0]) {
            // The center of the bounds is in model space; it is rotated by the entity's axis and
            // moved to its origin to get the world position of the blast.
            const vxVec3 origin = renderEntity.origin + renderEntity.bounds.GetCenter() * renderEntity.axis;
            gameLocal->ApplyRadiusDamage(origin, activator, activator, this, this, damageDefName, 1.0f);
        }
    }
    ActivateTargets(activator);
    // Light and model get the same offset, so that their materials restart their animations
    // together. The mode parm of 1 lets a material tell that the light is broken.
    const float now = -(gameLocal->time * 0.001f);
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = now;
    lightParms.shaderParms[SHADERPARM_TIMEOFFSET] = now;
    renderEntity.shaderParms[SHADERPARM_MODE] = 1.0f;
    lightParms.shaderParms[SHADERPARM_MODE] = 1.0f;
    BreakSound();
    const char* brokenMaterial = spawnArgs.GetString("mtr_broken");
    if (brokenMaterial[0]) {
        lightParms.shader = MaterialNamed(brokenMaterial, false);
        PushLightDef();
    }
    RefreshVisuals();
}

// The attacker is passed on as the activator, so the targets and the blast are credited to whoever
// broke the light.
void vxLight::Killed(vxEntity*, vxEntity* attacker, int, const vxVec3&, int) { Break(attacker); }

void vxLight::ShowEditingDialog() {
    // A mode of 1 opens the light editor; any other value opens the sound editor.
    const int toolFlag = g_editEntityMode.GetInteger() == 1 ? EDITOR_LIGHT : EDITOR_SOUND;
    if (common) {
        common->InitTool(toolFlag, &spawnArgs);
    }
}

bool vxLight::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    if (event == EVENT_BECOMEBROKEN) {
        // The event carries no activator, so Break and the targets it fires have to cope with null
        // on a client.
        Break(nullptr);
        return true;
    }
    return vxEntity::ClientReceiveEvent(event, time, msg);
}

// The reader has no field names to go by: order and bit widths must match ReadFromSnapshot
// exactly, or everything after the first difference is misread. The 8 bits for the level hold 0 to
// 255.
void vxLight::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physics->WriteToSnapshot(msg);
    WriteBindToSnapshot(msg);
    msg.WriteBits(level, 8);
    msg.WriteBits(static_cast<int>(PackColor3(baseColor)), 32);
    for (int i = 0; i < 3; i++) {
        // Sent as a 16-bit float: one sign bit, 5 exponent bits and 10 mantissa bits. Between 256
        // and 512 the radius therefore moves in steps of 0.25.
        msg.WriteBits(vxMath::FloatToBits(lightParms.lightRadius[i], 5, 10), 16);
    }
    const float* parms = lightParms.shaderParms;
    msg.WriteBits(static_cast<int>(PackColor(vxVec4(parms[0], parms[1], parms[2], parms[3]))), 32);
    // Alpha is sent again as a 16-bit float, because the packed color has only 8 bits per channel.
    msg.WriteBits(vxMath::FloatToBits(parms[SHADERPARM_ALPHA], 5, 10), 16);
    msg.WriteBits(vxMath::FloatToIntSat(parms[SHADERPARM_TIMEOFFSET]), 32);
    // The negative width marks a signed field, so the reader has to use -16 as well.
    msg.WriteBits(static_cast<int16_t>(vxMath::FloatToIntSat(parms[SHADERPARM_MODE])), -16);
    WriteColorToSnapshot(msg);
}

void vxLight::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int oldLevel = level;
    const vxVec3 oldBaseColor = baseColor;
    physics->ReadFromSnapshot(msg);
    ReadBindFromSnapshot(msg);
    level = msg.ReadBits(8);
    if (level != oldLevel) {
        if (level) {
            TurnOn();
        } else {
            TurnOff();
        }
    }
    UnpackColor3(static_cast<dword>(msg.ReadBits(32)), baseColor);
    for (int i = 0; i < 3; i++) {
        lightParms.lightRadius[i] = vxMath::BitsToFloat(msg.ReadBits(16), 5, 10);
    }
    vxVec4 parms;
    UnpackColor(static_cast<dword>(msg.ReadBits(32)), parms);
    for (int i = 0; i < 4; i++) {
        lightParms.shaderParms[i] = parms[i];
    }
    lightParms.shaderParms[SHADERPARM_ALPHA] = vxMath::BitsToFloat(msg.ReadBits(16), 5, 10);
    lightParms.shaderParms[SHADERPARM_TIMEOFFSET] = static_cast<float>(msg.ReadBits(32));
    lightParms.shaderParms[SHADERPARM_MODE] = static_cast<float>(msg.ReadBits(-16));
    ReadColorFromSnapshot(msg);
    // The renderer is updated only when the snapshot differs. A new level or base color needs the
    // shown color recomputed; otherwise the parms go out just as they were read.
    if (msg.HasChanged()) {
        if (level != oldLevel || baseColor != oldBaseColor) {
            SetLightLevel();
        } else {
            PushLightDef();
            PushModelDef();
        }
    }
}

void vxLight::CopyEditableKeys(vxDict& destination) const {
    for (int i = 0; i < spawnArgs.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = spawnArgs.GetKeyVal(i);
        // The search covers the whole key and ignores case, so "Editor_" or a match in the middle
        // of a key also leaves it out.
        if (kv->GetKey().Find("editor_", false) < 0 && kv->GetKey().Find("parse_", false) < 0) {
            destination.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
        }
    }
}

// Restore reads the values back by position, so a field added here has to be added there at the
// same place. The render handle and the emitter are not written, as they mean nothing in a later
// session.
void vxLight::Save(vxSaveGame* savefile) const {
    const renderLight_t& p = lightParms;
    savefile->WriteMat3(p.axis);
    savefile->WriteVec3(p.origin);
    savefile->WriteInt(p.suppressLightInViewId);
    savefile->WriteInt(p.allowLightInViewId);
    savefile->WriteBool(p.noShadows);
    savefile->WriteBool(p.noSpecular);
    savefile->WriteBool(p.pointLight);
    savefile->WriteBool(p.parallel);
    for (const vxVec3* v : {&p.lightRadius, &p.lightCenter, &p.target, &p.right, &p.up, &p.start, &p.end}) {
        savefile->WriteVec3(*v);
    }
    savefile->WriteInt(p.lightId);
    savefile->WriteMaterial(p.shader);
    for (float parm : p.shaderParms) {
        savefile->WriteFloat(parm);
    }
    // Only the fact that there was a prelight model is saved; Restore finds the model again by the
    // light's name.
    savefile->WriteBool(p.prelightModel != nullptr);
    savefile->WriteVec3(lightOffset);
    savefile->WriteMat3(lightAxisOffset);
    savefile->WriteString(brokenModelName.c_str());
    savefile->WriteInt(numLevels);
    savefile->WriteInt(level);
    savefile->WriteVec3(baseColor);
    savefile->WriteBool(breakOnActivate);
    savefile->WriteInt(activationsNeeded);
    savefile->WriteInt(activationCount);
    savefile->WriteObject(soundSource.GetEntity());
    for (const vxVec4* c : {&fadeStartColor, &fadeEndColor}) {
        for (int i = 0; i < 4; i++) {
            savefile->WriteFloat((*c)[i]);
        }
    }
    savefile->WriteInt(fadeStartTime);
    savefile->WriteInt(fadeEndTime);
    savefile->WriteBool(soundStoppedByOff);
}

void vxLight::Restore(vxRestoreGame* savefile) {
    renderLight_t& p = lightParms;
    savefile->ReadMat3(p.axis);
    savefile->ReadVec3(p.origin);
    savefile->ReadInt(p.suppressLightInViewId);
    savefile->ReadInt(p.allowLightInViewId);
    savefile->ReadBool(p.noShadows);
    savefile->ReadBool(p.noSpecular);
    savefile->ReadBool(p.pointLight);
    savefile->ReadBool(p.parallel);
    for (vxVec3* v : {&p.lightRadius, &p.lightCenter, &p.target, &p.right, &p.up, &p.start, &p.end}) {
        savefile->ReadVec3(*v);
    }
    savefile->ReadInt(p.lightId);
    savefile->ReadMaterial(p.shader);
    for (float& parm : p.shaderParms) {
        savefile->ReadFloat(parm);
    }
    // Present fills this in again from SharedEmitter.
    p.referenceSound = nullptr;
    bool hadPrelight = false;
    savefile->ReadBool(hadPrelight);
    // Needs the entity's name, which must therefore be restored before this method runs.
    p.prelightModel = renderModelManager ? renderModelManager->CheckModel(PrelightName(name).c_str()) : nullptr;
    // A light that never had a prelight model stays silent. One that lost its model raises an
    // error in developer mode and otherwise only a warning, and goes on without it.
    if (!p.prelightModel && hadPrelight) {
        if (vxLib::cvarSystem && vxLib::cvarSystem->GetCVarBool("developer")) {
            gameLocal->RaiseError("vxLight::Restore: prelightModel '_prelight_%s' not found", name.c_str());
        }
        gameLocal->PrintWarning("vxLight::Restore: prelightModel '_prelight_%s' not found", name.c_str());
    }
    savefile->ReadVec3(lightOffset);
    savefile->ReadMat3(lightAxisOffset);
    savefile->ReadString(brokenModelName);
    savefile->ReadInt(numLevels);
    savefile->ReadInt(level);
    savefile->ReadVec3(baseColor);
    savefile->ReadBool(breakOnActivate);
    savefile->ReadInt(activationsNeeded);
    savefile->ReadInt(activationCount);
    vxClass* source = nullptr;
    savefile->ReadObject(source);
    // The object read may be null or of another class; the check comes before the cast, and in
    // both cases the light has no shared source.
    soundSource = source && source->IsOfClass(vxLight::Type) ? static_cast<vxLight*>(source) : nullptr;
    for (vxVec4* c : {&fadeStartColor, &fadeEndColor}) {
        for (int i = 0; i < 4; i++) {
            savefile->ReadFloat((*c)[i]);
        }
    }
    savefile->ReadInt(fadeStartTime);
    savefile->ReadInt(fadeEndTime);
    savefile->ReadBool(soundStoppedByOff);
    // With no handle, the SetLightLevel call below registers the light again. It comes last
    // because it needs the level, numLevels and baseColor read above.
    lightHandle = -1;
    SetLightLevel();
}
