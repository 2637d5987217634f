// The targets that change things gradually: entity colour fades, light fades, sound-class fades
// and the player's field of view.
#include <cstdint>

#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Light.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/Target.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"

// Changes values over time, each run started by EV_Activate and tuned by spawn keys given in
// seconds. The entity colour and field-of-view targets do the stepping themselves: activation
// records a start state and sets THINK_LOGIC, and Think writes an in-between value each pass until
// the end time, when it clears the flag. The light targets instead hand the fade to each light in
// one call. The sound target hands its fade to gameSoundWorld and posts EV_RestoreVolume to itself
// to undo it.
CLASS_DECLARATION(vxTarget, vxTarget_FadeEntity)
EVENT(EV_Activate, vxTarget_FadeEntity::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_LightFadeIn)
EVENT(EV_Activate, vxTarget_LightFadeIn::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_LightFadeOut)
EVENT(EV_Activate, vxTarget_LightFadeOut::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_FadeSoundClass)
EVENT(EV_Activate, vxTarget_FadeSoundClass::Event_Activate)
EVENT(EV_RestoreVolume, vxTarget_FadeSoundClass::Event_RestoreVolume)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetFov)
EVENT(EV_Activate, vxTarget_SetFov::Event_Activate)
END_CLASS

namespace {

const int NUM_SOUND_CLASSES = 4;

using vxGameTime::SecondsToMs;

// Adds in 64 bits, where two ints cannot overflow, then clamps: 2147483000 + 1000 gives 2147483647
// instead of wrapping to a negative end time.
int ClampedSum(int a, int b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
}

}  // namespace

vxTarget_FadeEntity::vxTarget_FadeEntity() : fadeFrom(0.0f, 0.0f, 0.0f, 0.0f), fadeStart(0), fadeEnd(0) {}

void vxTarget_FadeEntity::Save(vxSaveGame* savefile) const {
    savefile->WriteVec4(fadeFrom);
    savefile->WriteInt(fadeStart);
    savefile->WriteInt(fadeEnd);
}

void vxTarget_FadeEntity::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec4(fadeFrom);
    savefile->ReadInt(fadeStart);
    savefile->ReadInt(fadeEnd);
}

void vxTarget_FadeEntity::Event_Activate(vxEntity*) {
    if (!targets.Num()) {
        return;
    }
    cinematic = true;
    SetActivityFlags(THINK_LOGIC);
    // One start colour serves the whole group. It comes from the first live target, so others with
    // a different colour take it on as the fade begins.
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->GetColorVec4(fadeFrom);
            break;
        }
    }
    fadeStart = gameLocal->time;
    // With fadetime missing or zero, fadeEnd equals the current time, so the next Think sets the
    // final colour and stops.
    fadeEnd = ClampedSum(gameLocal->time, SecondsToMs(spawnArgs.GetFloat("fadetime", "0")));
}

void vxTarget_FadeEntity::Think() {
    if (!(thinkFlags & THINK_LOGIC)) {
        ClearActivityFlags(thinkFlags);
        return;
    }
    vxVec4 fadeTo;
    // The goal is this target's own colour, read anew each pass, so changing it in mid-fade moves
    // the end of the fade.
    GetColorVec4(fadeTo);
    vxVec4 color = fadeTo;
    if (gameLocal->time >= fadeEnd) {
        ClearActivityFlags(THINK_LOGIC);
    } else {
        // In wide integers: restored times may lie anywhere.
        const double span = static_cast<double>(fadeEnd) - fadeStart;
        // With fadeStart 1000, fadeEnd 3000 and time 1500 this is 500 / 2000 = 0.25, so a channel
        // going from 1.0 to 0.2 stands at 0.8. The clamp holds the start colour while the time is
        // still before fadeStart.
        double frac = span > 0.0 ? (static_cast<double>(gameLocal->time) - fadeStart) / span : 1.0;
        frac = frac < 0.0 ? 0.0 : (frac > 1.0 ? 1.0 : frac);
        color = fadeFrom + (fadeTo - fadeFrom) * static_cast<float>(frac);
    }
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->SetColorVec4(color);
        }
    }
}

// The light fade targets share their walk: lights fade, anything else is reported.
static void FadeLightTargets(vxTarget* fader, bool in) {
    const float seconds = fader->spawnArgs.GetFloat("fadetime", "0");
    for (int i = 0; i < fader->targets.Num(); i++) {
        vxEntity* ent = fader->LiveTarget(i);
        if (!ent) {
            continue;
        }
        // This test is what makes the static_cast below valid.
        if (!ent->IsOfClass(vxLight::Type)) {
            gameLocal->Print("'%s' targets non-light '%s'\n", fader->Name(), ent->Name());
            continue;
        }
        vxLight* light = static_cast<vxLight*>(ent);
        if (in) {
            light->FadeIn(seconds);
        } else {
            light->FadeTo(vxVec4(0.0f, 0.0f, 0.0f, 0.0f), seconds);
        }
    }
}

void vxTarget_LightFadeIn::Event_Activate(vxEntity*) { FadeLightTargets(this, true); }

void vxTarget_LightFadeOut::Event_Activate(vxEntity*) { FadeLightTargets(this, false); }

// Returns -1 for a class outside 0 to 3, and both events then drop their fade.
int vxTarget_FadeSoundClass::CheckedFadeClass() {
    const int soundClass = spawnArgs.GetInt("fadeClass", "0");
    if (soundClass < 0 || soundClass >= NUM_SOUND_CLASSES) {
        gameLocal->PrintWarning("target '%s' fades sound class %d; the classes are 0 to %d", Name(), soundClass,
                                NUM_SOUND_CLASSES - 1);
        return -1;
    }
    return soundClass;
}

void vxTarget_FadeSoundClass::Event_Activate(vxEntity*) {
    const float fadeTime = spawnArgs.GetFloat("fadeTime", "0");
    // A zero fadeTime skips the restore event as well, even with fadeDuration set.
    if (fadeTime == 0.0f) {
        return;
    }
    const float fadeDB = spawnArgs.GetFloat("fadeDB", "0");
    const float duration = spawnArgs.GetFloat("fadeDuration", "0");
    const int soundClass = CheckedFadeClass();
    if (soundClass < 0) {
        return;
    }
    if (gameSoundWorld) {
        // The sign comes from fadeIn: a fadeDB of 20 is passed as -20 without it and as 20 with
        // it.
        gameSoundWorld->FadeSoundClasses(soundClass, spawnArgs.GetInt("fadeIn", "0") ? fadeDB : -fadeDB, fadeTime);
    }
    // The wait counts from activation, not from the end of the fade. Zero leaves the class faded.
    if (duration != 0.0f) {
        PostEventAfterSec(&EV_RestoreVolume, duration);
    }
}

// The class faded at activation comes back to its normal volume.
void vxTarget_FadeSoundClass::Event_RestoreVolume() {
    const float fadeTime = spawnArgs.GetFloat("fadeTime", "0");
    const int soundClass = CheckedFadeClass();
    if (soundClass >= 0 && gameSoundWorld) {
        gameSoundWorld->FadeSoundClasses(soundClass, 0.0f, fadeTime);
    }
}

// Stores the four inputs of the interpolation, not its current value. Restore reads them in this
// order and turns the last two back into whole numbers.
void vxTarget_SetFov::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(fovSetting.StartTime());
    savefile->WriteFloat(fovSetting.Duration());
    savefile->WriteFloat(static_cast<float>(fovSetting.StartValue()));
    savefile->WriteFloat(static_cast<float>(fovSetting.EndValue()));
}

void vxTarget_SetFov::Restore(vxRestoreGame* savefile) {
    float start, duration, from, to;
    savefile->ReadFloat(start);
    savefile->ReadFloat(duration);
    savefile->ReadFloat(from);
    savefile->ReadFloat(to);
    fovSetting.Init(start, duration, vxMath::FloatToIntSat(from), vxMath::FloatToIntSat(to));
    fovSetting.GetCurrentValue(static_cast<float>(gameLocal->time));
}

void vxTarget_SetFov::Event_Activate(vxEntity*) {
    cinematic = true;
    vxPlayer* player = LocalPlayer();
    // The sweep begins at the base field of view, even if an influenceFov is in force at that
    // moment.
    const int start = vxMath::FloatToIntSat(player ? player->BaseFov() : g_fov.GetFloat());
    fovSetting.Init(static_cast<float>(gameLocal->time), static_cast<float>(SecondsToMs(spawnArgs.GetFloat("time"))),
                    start, vxMath::FloatToIntSat(spawnArgs.GetFloat("fov")));
    SetActivityFlags(THINK_LOGIC);
}

void vxTarget_SetFov::Think() {
    if (!(thinkFlags & THINK_LOGIC)) {
        ClearActivityFlags(thinkFlags);
        return;
    }
    const float now = static_cast<float>(gameLocal->time);
    vxPlayer* player = LocalPlayer();
    const int fov = fovSetting.GetCurrentValue(now);
    if (player) {
        player->influenceFov = static_cast<float>(fov);
    }
    // The pass that finds the sweep done replaces the end value just written with 0, so the field
    // of view reached is not held.
    if (fovSetting.IsDone(now)) {
        if (player) {
            player->influenceFov = 0.0f;
        }
        ClearActivityFlags(THINK_LOGIC);
    }
}
