// The effect entity: spawning, the timeline and its actions, fading, starting on an entity,
// the snapshot, save and restore; and the teleporter.
#include "game/items/EntityFx.h"

#include <cstdio>
#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "framework/decls/DeclFX.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Projectile.h"
#include "game/player/Player.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"

// Plays an effect declaration as a timeline of lights, models, decals, sounds, shakes, launches
// and shockwaves. Setup makes one state record per action, Start stamps the records with a start
// time, and Run walks them to begin, move, fade or end what they show. Without manualRemove, an
// activation also posts the kill event that leads to CleanUp; with it, FadeOut does. These steps
// share fx, started and fading, and Setup must come before Start. On a client, the snapshot
// supplies the declaration and start time. The teleporter adds its move as a delayed action.
const vxEventDef EV_Fx_KillFx("_killfx");
// Posted by each activation that gets through, fxActionDelay seconds later, with the activator as
// its argument. Of the two tables below, the teleporter's is the one that handles it.
const vxEventDef EV_Fx_Action("_fxAction", "e");
static const vxEventDef EV_Fx_FadeFx("fadeFx");

CLASS_DECLARATION(vxEntity, vxEntityFx)
EVENT(EV_Activate, vxEntityFx::Event_Activate)
EVENT(EV_Fx_FadeFx, vxEntityFx::Event_Fadefx)
EVENT(EV_Fx_KillFx, vxEntityFx::Event_Killfx)
END_CLASS

CLASS_DECLARATION(vxEntityFx, vxTeleporter)
EVENT(EV_Fx_Action, vxTeleporter::Event_DoAction)
END_CLASS

vxEntityFx::startHook_t vxEntityFx::startFxHook = nullptr;

namespace {

const int SND_CHANNEL_ANY = 0;
const int SHADERPARM_PARTICLE_STOPTIME = 8;
const int MAX_SHAKE_ENTITIES = 64;

// The declaration's placeholder for a name or text that was never given.
// Checked by hand, as it runs for every action of every frame.
bool Given(const vxStr& text) {
    if (text.Length() != 6) {
        return text.Length() > 0;
    }
    const char* none = "<none>";
    for (int i = 0; i < 6; i++) {
        char c = text[i];
        // Folds A to Z to lower case, so "<NONE>" counts as not given too, while "<nova>" differs
        // at its fourth character and is given.
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        if (c != none[i]) {
            return true;
        }
    }
    return false;
}

float Seconds(int ms) { return static_cast<float>(ms) * 0.001f; }

// Handles and start use -1 for none, so zeroed memory alone would read as a light, a model and an
// action started at time 0.
void ClearState(vxFXActionState& state) {
    std::memset(&state, 0, sizeof(state));
    state.lightDefHandle = -1;
    state.modelDefHandle = -1;
    state.particleSystem = -1;
    state.start = -1;
}

}  // namespace

// started has three readings: -1 is idle, 0 is set up but not begun (or skipped by a client as too
// late), and a positive value is the time in ms at which the timeline began.
vxEntityFx::vxEntityFx()
    : started(-1), nextTriggerTime(-1), fx(nullptr), manualRemove(false), fading(false), hasEndlessSound(false) {
    actions.SetGranularity(16);
    entityFlags.networkSync = true;
}

vxEntityFx::~vxEntityFx() {
    CleanUp();
    // CleanUp frees lights and models but leaves sounds alone, so one without an end is stopped
    // here. Both steps test fx, which is therefore cleared last.
    if (fx && hasEndlessSound) {
        StopSound(SND_CHANNEL_ANY, false);
    }
    fx = nullptr;
}

// With g_skipFX on, nothing is set up and the entity stays idle. A triggered effect skips Setup
// here as well and leaves it to its first EV_Activate.
void vxEntityFx::Spawn() {
    if (g_skipFX.GetBool()) {
        return;
    }
    nextTriggerTime = 0;
    fx = nullptr;
    const char* name = spawnArgs.GetString("fx", "");
    systemName = name;

    if (!spawnArgs.GetBool("triggered", "0")) {
        if (started < 0 && (!gameLocal->isClient || name[0] != '\0')) {
            Setup(name);
        }
        if (spawnArgs.GetBool("test", "0") || spawnArgs.GetBool("start", "0") ||
            spawnArgs.GetFloat("restart", "0") != 0.0f) {
            // Posted rather than called, so that StartFxOnEntity can place and bind the entity
            // before its timeline begins.
            PostEventAfterMs1(&EV_Activate, 0, this);
        }
    }
    manualRemove = spawnArgs.GetBool("manualRemove", "0");
}

// The random range wins over the fixed delay when either bound is not 0: from 0.5 to 1.5, a draw
// of 0.25 gives 0.5 + 0.25 * 1.0 = 0.75 seconds.
float vxEntityFx::DrawDelay(const vxFXAction& action) const {
    if (action.randomMin != 0.0f || action.randomMax != 0.0f) {
        return action.randomMin + gameLocal->random.RandomFloat() * (action.randomMax - action.randomMin);
    }
    return action.delay;
}

// Leaves the effect ready but not begun. started becomes 0 even when no declaration is found; fx
// is then null, and Start, Run and CleanUp return at once.
void vxEntityFx::Setup(const char* name) {
    systemName = name;
    started = 0;
    hasEndlessSound = false;
    fx = declManager ? static_cast<const vxDeclFX*>(declManager->FindType(DECL_FX, name, true)) : nullptr;
    if (!fx) {
        return;
    }
    const int oldNum = actions.Num();
    actions.SetNum(fx->actions.Num());
    for (int i = oldNum; i < actions.Num(); i++) {
        ClearState(actions[i]);
    }
    for (int i = 0; i < fx->actions.Num(); i++) {
        const vxFXAction& action = fx->actions[i];
        vxFXActionState& state = actions[i];
        state.delay = DrawDelay(action);
        state.start = -1;
        // The handles are dropped, not freed, so CleanUp must have run first if the records still
        // present anything. Event_Killfx does that before it sets started back to -1.
        state.lightDefHandle = -1;
        state.modelDefHandle = -1;
        state.particleSystem = -1;
        state.shakeStarted = false;
        state.decalDropped = false;
        state.launched = false;
        // A sound without a duration never expires in Run, so this flag tells FadeOut to fade it
        // and the destructor to stop it.
        if (action.type == FX_SOUND && action.duration <= 0.0f) {
            hasEndlessSound = true;
        }
    }
}

// Also restarts a running timeline: the records get the new time, while lights and models already
// added keep their handles and are used again.
void vxEntityFx::Start(int time) {
    if (!fx) {
        return;
    }
    bool firstStart = started < 0;
    if (!firstStart && fading && hasEndlessSound) {
        // The faded sound must play again from the start.
        StopSound(SND_CHANNEL_ANY, false);
        firstStart = true;
    }
    fading = false;
    started = time;
    for (int i = 0; i < actions.Num(); i++) {
        vxFXActionState& state = actions[i];
        // A negative delay marks an action that waits for the fade. Its record stays at -1 until
        // BeginFade gives it a time.
        state.start = state.delay >= 0.0f ? time : -1;
        state.particleSystem = -1;
        // Otherwise soundStarted is kept, so restarting an effect that is still playing does not
        // start its sound a second time. Shakes, decals and launches do repeat.
        if (firstStart) {
            state.soundStarted = false;
        }
        state.shakeStarted = false;
        state.decalDropped = false;
        state.launched = false;
    }
}

// A linked action works through its sibling's record, so a separate fade action can act on the
// light or model the sibling added. A link that is negative or out of range falls back on the
// action's own record.
vxFXActionState& vxEntityFx::Presenter(int index) {
    const int sibling = fx->actions[index].linkedAction;
    return sibling >= 0 && sibling < actions.Num() ? actions[sibling] : actions[index];
}

// Timing comes from the action's own record, while handles and one-shot flags come from
// Presenter's. An action must be started, past its delay and within its duration to act, and it is
// visited again on each run until it expires.
void vxEntityFx::Run(int time) {
    if (!fx) {
        return;
    }
    // A damaged restore or a changed declaration can leave fewer records than actions.
    const int count = actions.Num() < fx->actions.Num() ? actions.Num() : fx->actions.Num();
    for (int i = 0; i < count; i++) {
        const vxFXAction& action = fx->actions[i];
        vxFXActionState& own = actions[i];
        if (own.start == -1) {
            continue;
        }
        int actualStart = own.start;
        // With a start of 1000 and a delay of 0.5 the action waits until 1500, and its duration
        // and fades count from 1500, not from 1000.
        if (own.delay > 0.0f) {
            if (static_cast<float>(time) < static_cast<float>(own.start) + own.delay * 1000.0f) {
                continue;
            }
            actualStart = vxGameTime::TimeAfter(own.start, own.delay);
        } else if (own.delay < 0.0f && !fading) {
            continue;
        }

        // Begun at 1500 with a duration of 2 seconds, an action expires at 3500; with a duration
        // of 0 or less it never does. Only the record stops here: its light or model stays in the
        // render world until CleanUp.
        if (action.duration > 0.0f && Seconds(time - actualStart) / action.duration >= 1.0f) {
            own.start = -1;
            // A restarting action draws its delay anew and counts it from now, so a random range
            // can give a different gap each round.
            if (action.restart != 0.0f) {
                own.delay = DrawDelay(action);
                own.start = time;
            }
            continue;
        }

        if (Given(action.fire)) {
            // Zeroing the delay cuts short a wait in progress. A later action sees it in this same
            // pass, an earlier one on the next run. A record at -1 stays stopped, because the
            // start test comes first.
            for (int j = 0; j < count; j++) {
                if (vxStr::CompareNoCase(fx->actions[j].name.c_str(), action.fire.c_str()) == 0) {
                    actions[j].delay = 0.0f;
                }
            }
        }

        vxFXActionState& state = Presenter(i);
        switch (action.type) {
            case FX_LIGHT:
            case FX_ATTACHLIGHT:
                RunLight(action, state, time);
                ApplyFade(action, state, time, actualStart);
                break;
            case FX_PARTICLE:
            case FX_MODEL:
            case FX_ATTACHENTITY:
                RunModel(action, state, time);
                ApplyFade(action, state, time, actualStart);
                break;
            case FX_DECAL:
                if (!state.decalDropped) {
                    state.decalDropped = true;
                    gameLocal->ProjectDecal(PhysicsObject()->GetOrigin(), PhysicsObject()->GetGravityNormal(), 8.0f,
                                            true, action.size, action.mediaName.c_str());
                }
                break;
            case FX_SOUND: RunSound(action, state); break;
            case FX_SHAKE: RunShake(action, state); break;
            case FX_LAUNCH: RunLaunch(action, state); break;
            case FX_SHOCKWAVE: RunShockwave(action, state); break;
            default: break;
        }
    }
}

// FX_LIGHT alone adds a light; FX_ATTACHLIGHT only works on one its record already holds. Once
// added, a light is moved here only if the action follows the origin.
void vxEntityFx::RunLight(const vxFXAction& action, vxFXActionState& state, int time) {
    if (state.lightDefHandle == -1) {
        if (action.type != FX_LIGHT) {
            return;
        }
        std::memset(&state.renderLight, 0, sizeof(state.renderLight));
        state.renderLight.origin = PhysicsObject()->GetOrigin() + action.offset;
        state.renderLight.axis = PhysicsObject()->GetAxis();
        state.renderLight.lightRadius.Set(action.lightRange, action.lightRange, action.lightRange);
        state.renderLight.shader = declManager->FindMaterial(action.mediaName.c_str(), false);
        state.renderLight.shaderParms[SHADERPARM_RED] = action.lightTint.x;
        state.renderLight.shaderParms[SHADERPARM_GREEN] = action.lightTint.y;
        state.renderLight.shaderParms[SHADERPARM_BLUE] = action.lightTint.z;
        state.renderLight.shaderParms[SHADERPARM_ALPHA] = 1.0f;
        // The negated start time in seconds: a light added at 5000 ms gets -5, which brings a
        // shader clock of 5 seconds back to 0.
        state.renderLight.shaderParms[SHADERPARM_TIMEOFFSET] = -Seconds(time);
        state.renderLight.pointLight = true;
        state.renderLight.noShadows = action.noshadows;
        state.renderLight.referenceSound = GetSoundEmitter();
        state.lightDefHandle = gameRenderWorld->AddLightDef(&state.renderLight);
        if (action.noshadows) {
            for (int j = 0; j < actions.Num(); j++) {
                if (actions[j].modelDefHandle != -1) {
                    actions[j].renderEntity.noShadow = true;
                }
            }
        }
    } else if (action.followOrigin) {
        state.renderLight.origin = PhysicsObject()->GetOrigin() + action.offset;
        state.renderLight.axis = PhysicsObject()->GetAxis();
        gameRenderWorld->UpdateLightDef(state.lightDefHandle, &state.renderLight);
    }
}

// The first call adds the model. Later calls return at once unless the action follows the origin,
// so a model that stays put costs no further updates here.
void vxEntityFx::RunModel(const vxFXAction& action, vxFXActionState& state, int time) {
    if (state.modelDefHandle != -1 && !action.followOrigin) {
        return;
    }
    const vxMat3& axis = action.axisGiven ? action.axis : PhysicsObject()->GetAxis();
    if (state.modelDefHandle == -1) {
        std::memset(&state.renderEntity, 0, sizeof(state.renderEntity));
        state.renderEntity.origin = PhysicsObject()->GetOrigin() + action.offset;
        state.renderEntity.axis = axis;
        state.renderEntity.hModel =
            renderModelManager ? renderModelManager->FindModel(action.mediaName.c_str()) : nullptr;
        for (int p = SHADERPARM_RED; p <= SHADERPARM_ALPHA; p++) {
            state.renderEntity.shaderParms[p] = 1.0f;
        }
        state.renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -Seconds(time);
        state.renderEntity.shaderParms[5] = 0.0f;
        // Bounds can only be asked of a model that was found. Without one they keep the zeros from
        // the memset, and the entity is added all the same.
        if (state.renderEntity.hModel) {
            state.renderEntity.bounds = state.renderEntity.hModel->Bounds(&state.renderEntity);
        }
        state.modelDefHandle = gameRenderWorld->AddEntityDef(&state.renderEntity);
    } else {
        state.renderEntity.axis = axis;
        state.renderEntity.origin = PhysicsObject()->GetOrigin() + action.offset * axis;
        gameRenderWorld->UpdateEntityDef(state.modelDefHandle, &state.renderEntity);
    }
}

void vxEntityFx::RunSound(const vxFXAction& action, vxFXActionState& state) {
    if (state.soundStarted) {
        return;
    }
    state.soundStarted = true;
    StartSoundShader(declManager->FindSoundShader(action.mediaName.c_str(), true), SND_CHANNEL_ANY, 0, false, nullptr);
    // A light takes the emitter as it is when the light is added, which may be before this sound
    // starts, so the lights present are handed the emitter again.
    for (int j = 0; j < actions.Num(); j++) {
        if (actions[j].lightDefHandle != -1) {
            actions[j].renderLight.referenceSound = GetSoundEmitter();
            gameRenderWorld->UpdateLightDef(actions[j].lightDefHandle, &actions[j].renderLight);
        }
    }
}

// Runs once per start. Distances are compared squared: a range of 100 gives 10000, so a player 80
// units away (6400) is shaken and one at exactly 100 is not.
void vxEntityFx::RunShake(const vxFXAction& action, vxFXActionState& state) {
    if (state.shakeStarted) {
        return;
    }
    state.shakeStarted = true;
    const vxVec3& origin = PhysicsObject()->GetOrigin();
    const float rangeSqr = action.shakeRange * action.shakeRange;
    const vxEntity* master = GetBindMaster();
    // ignoreMaster counts in multiplayer alone. In single player, a player the effect is bound to
    // is shaken like any other in range.
    const bool skipMaster = gameLocal->isMultiplayer && action.ignoreMaster;
    // DamageImpulse takes its kick from the keys of a damage definition, so the two numbers are
    // written as text into a temporary one.
    vxDict damage;
    char text[64];
    std::snprintf(text, sizeof(text), "%f", action.shakeDuration);
    damage.Set("kick_time", text);
    std::snprintf(text, sizeof(text), "%f", action.shakeStrength);
    damage.Set("kick_amplitude", text);
    for (int c = 0; c < MAX_CLIENTS; c++) {
        vxEntity* ent = gameLocal->entities[c];
        if (!ent || !ent->IsOfClass(vxPlayer::Type) || (skipMaster && ent == master)) {
            continue;
        }
        if ((ent->PhysicsObject()->GetOrigin() - origin).LengthSqr() < rangeSqr) {
            static_cast<vxPlayer*>(ent)->screenView.DamageImpulse(action.offset, &damage);
        }
    }
    if (action.shakePush != 0.0f && action.shakeRange != 0.0f) {
        // In single player ignore stays null. In multiplayer the push leaves out the bind master
        // if ignoreMaster is set, otherwise this entity.
        const vxEntity* ignore = nullptr;
        if (gameLocal->isMultiplayer) {
            ignore = action.ignoreMaster ? master : this;
        }
        gameLocal->ApplyRadiusPush(origin, action.shakeRange, action.shakePush, this, ignore, 1.0f, true);
    }
}

// A client only marks the record and spawns nothing. Elsewhere the flag is set before the lookup,
// so a definition that is not found is warned about once per start and not on each run.
void vxEntityFx::RunLaunch(const vxFXAction& action, vxFXActionState& state) {
    if (gameLocal->isClient) {
        state.launched = true;
        return;
    }
    if (state.launched) {
        return;
    }
    state.launched = true;
    const vxDict* def = gameLocal->FindEntityDefDict(action.mediaName.c_str(), false);
    if (!def) {
        gameLocal->PrintWarning("projectile '%s' not found", action.mediaName.c_str());
        return;
    }
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(*def, &ent, true);
    if (ent && ent->IsOfClass(vxProjectile::Type)) {
        vxProjectile* projectile = static_cast<vxProjectile*>(ent);
        const vxVec3 origin = PhysicsObject()->GetOrigin();
        const vxVec3 dir = PhysicsObject()->GetAxis()[0];
        // PrepareLaunch must come before Launch and gets the same origin and direction. The
        // direction is the first row of the entity's axis.
        projectile->PrepareLaunch(this, origin, dir);
        projectile->Launch(origin, dir, vxVec3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 1.0f);
    }
}

void vxEntityFx::RunShockwave(const vxFXAction& action, vxFXActionState& state) {
    if (gameLocal->isClient) {
        state.shakeStarted = true;
        return;
    }
    if (state.shakeStarted) {
        return;
    }
    state.shakeStarted = true;
    const char* name = Given(action.mediaName) ? action.mediaName.c_str() : "func_shockwave";
    const vxDict* def = gameLocal->FindEntityDefDict(name, false);
    if (!def) {
        gameLocal->PrintWarning("shockwave '%s' not found", name);
        return;
    }
    vxEntity* ent = nullptr;
    gameLocal->SpawnEntityFromDict(*def, &ent, true);
    if (ent) {
        ent->PlaceAt(PhysicsObject()->GetOrigin() + action.offset);
        // The duration key is read from the spawned entity, not from the action, and counts in
        // milliseconds: 1500 removes the shockwave after a second and a half.
        ent->PostEventAfterMs(&EV_ImmediateRemove, ent->spawnArgs.GetInt("duration", "0"));
    }
}

// The level follows the time since actualStart, and fadeIn wins if both are set. 500 ms into a
// fadeIn of 2 seconds it is 0.25, into a fadeOut of 2 seconds 0.75. Past the end it holds at 1 or
// 0.
void vxEntityFx::ApplyFade(const vxFXAction& action, vxFXActionState& state, int time, int actualStart) {
    float level;
    if (action.fadeIn != 0.0f) {
        const float f = Seconds(time - actualStart) / action.fadeIn;
        level = f > 1.0f ? 1.0f : f;
    } else if (action.fadeOut != 0.0f) {
        const float f = Seconds(time - actualStart) / action.fadeOut;
        level = 1.0f - (f > 1.0f ? 1.0f : f);
    } else {
        return;
    }
    if (state.modelDefHandle != -1) {
        for (int p = SHADERPARM_RED; p <= SHADERPARM_BLUE; p++) {
            state.renderEntity.shaderParms[p] = level;
        }
        gameRenderWorld->UpdateEntityDef(state.modelDefHandle, &state.renderEntity);
    }
    // A model takes the level itself as its colour, but a light scales its tint, so a tint of 0.8
    // at level 0.25 gives 0.2.
    if (state.lightDefHandle != -1) {
        state.renderLight.shaderParms[SHADERPARM_RED] = action.lightTint.x * level;
        state.renderLight.shaderParms[SHADERPARM_GREEN] = action.lightTint.y * level;
        state.renderLight.shaderParms[SHADERPARM_BLUE] = action.lightTint.z * level;
        gameRenderWorld->UpdateLightDef(state.lightDefHandle, &state.renderLight);
    }
}

// Turns the timeline over to the fade: actions with a negative delay begin now, others with a
// duration stop, and the rest run on. The caller must have checked fx and set fading, or Run would
// pass over the negative ones.
void vxEntityFx::BeginFade() {
    const int count = actions.Num() < fx->actions.Num() ? actions.Num() : fx->actions.Num();
    for (int i = 0; i < count; i++) {
        const vxFXAction& action = fx->actions[i];
        vxFXActionState& state = actions[i];
        if (state.delay < 0.0f) {
            state.start = gameLocal->time;
        } else if (action.duration != 0.0f) {
            state.start = -1;
        }
        if (action.linkedAction < 0 && action.type != FX_ATTACHENTITY && state.modelDefHandle != -1) {
            state.renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = Seconds(gameLocal->time);
            gameRenderWorld->UpdateEntityDef(state.modelDefHandle, &state.renderEntity);
        }
    }
}

// Does nothing while the effect is idle or already fading, so a repeated call cannot begin the
// fade again. Without manualRemove, the end is left to the kill event the activation posted.
void vxEntityFx::FadeOut() {
    if (started < 0 || fading) {
        return;
    }
    fading = true;
    if (fx) {
        BeginFade();
    }
    if (hasEndlessSound) {
        FadeSound(SND_CHANNEL_ANY, -60.0f, 1.0f);
    }
    if (manualRemove) {
        int fadeLength = 0;
        if (fx) {
            const int count = actions.Num() < fx->actions.Num() ? actions.Num() : fx->actions.Num();
            for (int i = 0; i < count; i++) {
                const vxFXAction& action = fx->actions[i];
                // The kill waits for the longest duration among the undelayed actions that fade
                // out: 1.5 and 3 seconds give 3000 ms. With no such action the wait is 0.
                if (actions[i].delay <= 0.0f && action.fadeOut > 0.0f) {
                    const int length = vxMath::FloatToIntSat(action.duration * 1000.0f);
                    fadeLength = length > fadeLength ? length : fadeLength;
                }
            }
        }
        // A pending activation could start the effect again in mid-fade, and an earlier kill could
        // end it too soon, so both are cancelled before the new kill is posted.
        CancelEvents(&EV_Activate);
        CancelEvents(&EV_Fx_KillFx);
        PostEventAfterMs(&EV_Fx_KillFx, fadeLength);
    }
}

// Freed handles go back to -1, so a second call, such as the destructor's after Event_Killfx, does
// not free them again.
void vxEntityFx::CleanUp() {
    if (!fx) {
        return;
    }
    const int count = actions.Num() < fx->actions.Num() ? actions.Num() : fx->actions.Num();
    for (int i = 0; i < actions.Num(); i++) {
        vxFXActionState& state = actions[i];
        // A record past the declaration's count has no action to ask, so it is taken as the owner
        // of what it holds. A linked action frees nothing, since its sibling's record holds the
        // handles.
        const vxFXAction* action = i < count ? &fx->actions[i] : nullptr;
        if (!action || action->linkedAction < 0) {
            if (state.lightDefHandle != -1 && (!action || action->type != FX_ATTACHLIGHT)) {
                gameRenderWorld->FreeLightDef(state.lightDefHandle);
                state.lightDefHandle = -1;
            }
            if (state.modelDefHandle != -1 && (!action || action->type != FX_ATTACHENTITY)) {
                gameRenderWorld->FreeEntityDef(state.modelDefHandle);
                state.modelDefHandle = -1;
            }
        }
        state.start = -1;
    }
}

// Undoes what the fades wrote: lights get their full tint back, models go to white and the
// particle stop time returns to 0. Linked actions are skipped, as their sibling's record is the
// one to reset.
void vxEntityFx::ResetShaderParms() {
    if (!fx) {
        return;
    }
    const int count = actions.Num() < fx->actions.Num() ? actions.Num() : fx->actions.Num();
    for (int i = 0; i < count; i++) {
        const vxFXAction& action = fx->actions[i];
        vxFXActionState& state = actions[i];
        if (action.linkedAction >= 0) {
            continue;
        }
        if (state.lightDefHandle != -1) {
            state.renderLight.shaderParms[SHADERPARM_RED] = action.lightTint.x;
            state.renderLight.shaderParms[SHADERPARM_GREEN] = action.lightTint.y;
            state.renderLight.shaderParms[SHADERPARM_BLUE] = action.lightTint.z;
            state.renderLight.shaderParms[SHADERPARM_TIMEOFFSET] = -Seconds(gameLocal->time);
            gameRenderWorld->UpdateLightDef(state.lightDefHandle, &state.renderLight);
        }
        if (state.modelDefHandle != -1) {
            for (int p = SHADERPARM_RED; p <= SHADERPARM_BLUE; p++) {
                state.renderEntity.shaderParms[p] = 1.0f;
            }
            if (fading) {
                state.renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -Seconds(gameLocal->time);
            }
            state.renderEntity.shaderParms[SHADERPARM_PARTICLE_STOPTIME] = 0.0f;
            gameRenderWorld->UpdateEntityDef(state.modelDefHandle, &state.renderEntity);
        }
    }
}

// The latest end of the declared actions in ms: a delay of 0.5 and a duration of 2 give 2500. An
// action with a duration of 0 counts with its delay alone, and the result is never below 0.
int vxEntityFx::FxLength() const {
    if (!fx) {
        return 0;
    }
    int length = 0;
    for (int i = 0; i < fx->actions.Num(); i++) {
        const vxFXAction& action = fx->actions[i];
        const int end = vxMath::FloatToIntSat((action.delay + action.duration) * 1000.0f);
        length = end > length ? end : length;
    }
    return length;
}

void vxEntityFx::Event_Activate(vxEntity* activator) {
    if (g_skipFX.GetBool() || gameLocal->time < nextTriggerTime) {
        return;
    }
    const char* name = spawnArgs.GetString("fx", "");
    if (name[0] != '\0') {
        const bool canSetup = !gameLocal->isClient || name[0] != '\0';
        // Without manualRemove, an activation starts the timeline and posts its end as well. With
        // it, the first activation only starts the effect; a later one fades it if toggle is set
        // and no fade is running, and otherwise starts it again.
        if (!manualRemove) {
            if (started < 0 && canSetup) {
                Setup(name);
            }
            Start(gameLocal->time);
            PostEventAfterMs(&EV_Fx_KillFx, FxLength());
        } else if (started < 0) {
            if (canSetup) {
                Setup(name);
            }
            Start(gameLocal->time);
        } else if (!fading && spawnArgs.GetBool("toggle", "0")) {
            FadeOut();
        } else {
            Start(gameLocal->time);
        }
    }
    // Think calls Run only while this flag is set; Event_Killfx clears it.
    SetActivityFlags(THINK_LOGIC);

    const float actionDelay = spawnArgs.GetFloat("fxActionDelay", "0");
    const int delayMs = vxGameTime::SecondsToMs(actionDelay);
    // At least 1 ms ahead, so a second activation in the same millisecond is dropped. At time
    // 2000, a delay of 0.5 blocks activations until 2500 and a delay of 0 until 2001.
    nextTriggerTime = vxGameTime::TimeAfterMs(gameLocal->time, delayMs ? delayMs : 1);
    PostEventAfterSec1(&EV_Fx_Action, actionDelay, activator);
}

void vxEntityFx::Event_Killfx() {
    if (g_skipFX.GetBool()) {
        return;
    }
    CleanUp();
    // Back to idle, so the next activation goes through Setup again and draws new delays.
    started = -1;
    ClearActivityFlags(THINK_LOGIC);
    const float restart = spawnArgs.GetFloat("restart", "0");
    // A test effect is activated again without a wait, and restart waits a random part of its
    // seconds. With neither, a triggered effect stays for its next activation and any other is
    // removed.
    if (spawnArgs.GetBool("test", "0")) {
        PostEventAfterMs1(&EV_Activate, 0, this);
    } else if (restart == 0.0f) {
        if (!spawnArgs.GetBool("triggered", "0")) {
            PostEventAfterSec(&EV_ImmediateRemove, 0.1f);
        }
    } else {
        PostEventAfterSec1(&EV_Activate, gameLocal->random.RandomFloat() * restart, this);
    }
}

void vxEntityFx::Think() {
    if (g_skipFX.GetBool()) {
        return;
    }
    if (thinkFlags & THINK_LOGIC) {
        Run(gameLocal->time);
    }
    RunPhysics();
    Present();
}

void vxEntityFx::ClientThink() {
    // Run is kept to new frames, so a frame the client goes through again does not advance the
    // timeline twice. THINK_LOGIC is not needed here, as Run passes over records at -1.
    if (gameLocal->isNewFrame) {
        Run(gameLocal->time);
    }
    RunPhysics();
    Present();
}

// A hook takes the whole call, before any of the checks. Otherwise the start key makes Spawn post
// the activation, so the caller gets an effect that is placed but not yet begun, or null if none
// could be made.
vxEntityFx* vxEntityFx::StartFxOnEntity(const char* name, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent,
                                        bool bind, bool orientated, int jointnum) {
    if (startFxHook) {
        return startFxHook(name, useOrigin, useAxis, ent, bind, orientated, jointnum);
    }
    if (g_skipFX.GetBool() || !name || name[0] == '\0' || !ent) {
        return nullptr;
    }
    vxDict args;
    args.Set("start", "1");
    args.Set("fx", name);
    vxEntity* spawned = gameLocal->CreateEntityInstance(vxEntityFx::Type, &args);
    if (!spawned || !spawned->IsOfClass(vxEntityFx::Type)) {
        return nullptr;
    }
    vxEntityFx* nfx = static_cast<vxEntityFx*>(spawned);
    PlaceAndBind(nfx, useOrigin, useAxis, ent, bind, orientated, jointnum);
    return nfx;
}

// The declaration's own joint comes first and overrides the caller's origin, axis and joint. Next
// comes the caller's joint, if bind is set. Otherwise the effect is placed freely, taking what was
// not given from ent, and is bound to it on request unless it is the world.
void vxEntityFx::PlaceAndBind(vxEntityFx* nfx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent, bool bind,
                              bool orientated, int jointnum) {
    const vxVec3 zero(0.0f, 0.0f, 0.0f);
    if (nfx->fx && nfx->fx->bindJoint.Length() > 0) {
        nfx->BindToJoint(ent, nfx->fx->bindJoint.c_str(), orientated);
        nfx->PlaceAt(zero);
    } else if (bind && jointnum != -1) {
        nfx->SetAxis(useAxis ? *useAxis : ent->PhysicsObject()->GetAxis());
        nfx->BindToJointHandle(ent, jointnum, orientated);
        // Placed after the bind, when the origin counts from the joint, so zero puts the effect on
        // the joint itself.
        nfx->PlaceAt(zero);
    } else {
        nfx->PlaceAt(useOrigin ? *useOrigin : ent->PhysicsObject()->GetOrigin());
        nfx->SetAxis(useAxis ? *useAxis : ent->PhysicsObject()->GetAxis());
        if (bind && ent->entityNumber != ENTITYNUM_WORLD) {
            nfx->Bind(ent, orientated);
        }
    }
    nfx->Show();
}

// The order and widths must match ReadFromSnapshot. The index is remapped for the network, and -1
// stands for no declaration.
void vxEntityFx::WriteToSnapshot(vxBitMsgDelta& msg) const {
    PhysicsObject()->WriteToSnapshot(msg);
    WriteBindToSnapshot(msg);
    msg.WriteBits(fx ? gameLocal->ServerRemapDecl(-1, DECL_FX, fx->Index()) : -1, 32);
    msg.WriteBits(started, 32);
}

void vxEntityFx::ReadFromSnapshot(vxBitMsgDelta& msg) {
    PhysicsObject()->ReadFromSnapshot(msg);
    ReadBindFromSnapshot(msg);
    const int index = gameLocal->ClientRemapDecl(DECL_FX, msg.ReadBits(32));
    const int startTime = msg.ReadBits(32);
    // Both values are read before any return, so the message stays in step for the next reader. An
    // effect that has a declaration, or was given up as too late, stops here on later snapshots.
    if (index == -1 || startTime <= 0 || fx || started >= 0) {
        return;
    }
    // A start at 4000 seen at 5200 is 1200 ms old, over the default of 1000. Setting started to 0
    // keeps later snapshots from trying again.
    if (gameLocal->time - startTime > spawnArgs.GetInt("effect_lapse", "1000")) {
        // Too late to be worth playing.
        started = 0;
        return;
    }
    const vxDecl* decl = nullptr;
    if (declManager && index >= 0 && index < declManager->GetNumDecls(DECL_FX)) {
        decl = declManager->DeclByIndex(DECL_FX, index, true);
    }
    if (!decl) {
        // A server's table the client lacks: warn and stay idle rather than end the game.
        gameLocal->PrintWarning("FX at index %d not found", index);
        return;
    }
    if (started < 0 && decl->GetName()[0] != '\0') {
        Setup(decl->GetName());
    }
    // This is the server's start time, not the client's current time, so the timeline is joined at
    // the point the server has reached.
    Start(startTime);
}

// Restore must read in this same order. A render handle means nothing after a load, so a flag
// tells whether there was one, and the light or model data follows only if so.
void vxEntityFx::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(manualRemove);
    savefile->WriteBool(fading);
    savefile->WriteBool(hasEndlessSound);
    savefile->WriteInt(started);
    savefile->WriteInt(nextTriggerTime);
    savefile->WriteFX(fx);
    savefile->WriteString(systemName.c_str());
    savefile->WriteInt(actions.Num());
    for (int i = 0; i < actions.Num(); i++) {
        const vxFXActionState& state = actions[i];
        savefile->WriteBool(state.lightDefHandle != -1);
        if (state.lightDefHandle != -1) {
            savefile->WriteRenderLight(state.renderLight);
        }
        savefile->WriteBool(state.modelDefHandle != -1);
        if (state.modelDefHandle != -1) {
            savefile->WriteRenderEntity(state.renderEntity);
        }
        savefile->WriteFloat(state.delay);
        savefile->WriteInt(state.start);
        savefile->WriteBool(state.soundStarted);
        savefile->WriteBool(state.shakeStarted);
        savefile->WriteBool(state.decalDropped);
        savefile->WriteBool(state.launched);
    }
}

void vxEntityFx::Restore(vxRestoreGame* savefile) {
    savefile->ReadBool(manualRemove);
    savefile->ReadBool(fading);
    savefile->ReadBool(hasEndlessSound);
    savefile->ReadInt(started);
    savefile->ReadInt(nextTriggerTime);
    savefile->ReadFX(fx);
    savefile->ReadString(systemName);
    int num;
    savefile->ReadInt(num);
    // Each record takes at least its six flags, a float and an int.
    if (num < 0 || num > savefile->Remaining() / 14) {
        savefile->Error("vxEntityFx::Restore: %d actions", num);
    }
    actions.SetNum(num);
    for (int i = 0; i < num; i++) {
        vxFXActionState& state = actions[i];
        ClearState(state);
        bool present;
        savefile->ReadBool(present);
        if (present) {
            savefile->ReadRenderLight(state.renderLight);
            // The 0 only marks that a light was saved, as it does for the model below.
            // ReaddPresented replaces it with a real handle once the records are read.
            state.lightDefHandle = 0;
        }
        savefile->ReadBool(present);
        if (present) {
            savefile->ReadRenderEntity(state.renderEntity);
            state.modelDefHandle = 0;
        }
        savefile->ReadFloat(state.delay);
        savefile->ReadInt(state.start);
        savefile->ReadBool(state.soundStarted);
        savefile->ReadBool(state.shakeStarted);
        savefile->ReadBool(state.decalDropped);
        savefile->ReadBool(state.launched);
    }
    ReaddPresented();
}

void vxEntityFx::ReaddPresented() {
    if (!fx || actions.Num() != fx->actions.Num()) {
        // The records do not belong to this declaration: start from it again.
        for (int i = 0; i < actions.Num(); i++) {
            // These are still Restore's marks with nothing added behind them, so they are dropped
            // without freeing anything.
            actions[i].lightDefHandle = -1;
            actions[i].modelDefHandle = -1;
        }
        actions.SetNum(0);
        if (fx) {
            // Setup overwrites started with 0, so the old value is kept aside. An effect that was
            // running starts over from now; otherwise its 0 or -1 is put back.
            const int wasStarted = started;
            Setup(fx->GetName());
            fading = false;
            if (wasStarted > 0) {
                Start(gameLocal->time);
            } else {
                started = wasStarted;
            }
        }
        return;
    }
    for (int i = 0; i < actions.Num(); i++) {
        vxFXActionState& state = actions[i];
        state.particleSystem = -1;
        state.lightDefHandle = state.lightDefHandle == -1 ? -1 : gameRenderWorld->AddLightDef(&state.renderLight);
        state.modelDefHandle = state.modelDefHandle == -1 ? -1 : gameRenderWorld->AddEntityDef(&state.renderEntity);
    }
}

// A player with forceChangeXpos set is teleported and then sent on a forced move to the first
// target. Other activators, and a player when there is no target, are only teleported. The angle
// key sets the yaw in each case.
void vxTeleporter::Event_DoAction(vxEntity* activator) {
    if (!activator) {
        return;
    }
    const vxAngles angles(0.0f, spawnArgs.GetFloat("angle", "0"), 0.0f);
    if (spawnArgs.GetInt("forceChangeXpos", "0") != 0 && activator->IsOfClass(vxPlayer::Type)) {
        // Cleared first, so that an entry whose entity is gone does not stand in front of a usable
        // target.
        RemoveNullTargets();
        if (targets.Num() && targets[0].GetEntity()) {
            vxPlayer* player = static_cast<vxPlayer*>(activator);
            // The old forced move ends before the teleport and the new one begins after it, so the
            // new move sets out from the teleporter's position.
            player->EndForcedMove();
            activator->Teleport(PhysicsObject()->GetOrigin(), angles, this);
            const bool groundOnly = spawnArgs.GetInt("totalForce", "0") != 0;
            player->StartForcedMove(targets[0].GetEntity(), 300, false, groundOnly, false);
            return;
        }
        gameLocal->PrintWarning("vxTeleporter with forceChangeXpos = 1 but no targets!");
    }
    activator->Teleport(PhysicsObject()->GetOrigin(), angles, this);
}
