// Speakers and music entities.
#include "game/entities/Speaker.h"

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameEdit.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/SpawnKeys.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/Physics.h"
#include "sound/SoundWorld.h"

namespace {

const int SND_CHANNEL_ANY = 0;
const int EDITOR_SOUND = 64;
const float MUSIC_SILENT_DB = -60.0f;

}  // namespace

const vxEventDef EV_Speaker_On("On", nullptr);
const vxEventDef EV_Speaker_Off("Off", nullptr);
const vxEventDef EV_Speaker_Timer("<timer>", nullptr);
const vxEventDef EV_Music_Start("startMusic", nullptr);
const vxEventDef EV_Music_Stop("<stopMusic>", nullptr);
const vxEventDef EV_Music_FadeOut("<fadeOutMusic>", nullptr);

CLASS_DECLARATION(vxEntity, vxSound)
EVENT(EV_Activate, vxSound::Event_Activate)
EVENT(EV_Speaker_On, vxSound::Event_On)
EVENT(EV_Speaker_Off, vxSound::Event_Off)
EVENT(EV_Speaker_Timer, vxSound::Event_Timer)
END_CLASS

CLASS_DECLARATION(vxEntity, vxMusic)
EVENT(EV_Activate, vxMusic::Event_Activate)
EVENT(EV_Music_Start, vxMusic::Event_StartMusic)
EVENT(EV_Music_Stop, vxMusic::Event_StopMusic)
EVENT(EV_Music_FadeOut, vxMusic::Event_FadeOutMusic)
END_CLASS

vxSound::vxSound()
    : prevVolume(0.0f),
      curVolume(0.0f),
      randomSpread(0.0f),
      repeatDelay(0.0f),
      timerRunning(false),
      shakeMove(0.0f, 0.0f, 0.0f),
      shakeRotate(0.0f, 0.0f, 0.0f),
      playEndTime(0) {}

void vxSound::ReadTiming() {
    // A NaN spread would make every period NaN, and the sound start every frame.
    randomSpread = spawnArgs.GetFloat("random", "0");
    spawnArgs.GetFloat("wait", "0", repeatDelay);
    // A spread as large as the wait could make a period zero or negative. A wait of 5 with a
    // random of 8 becomes a spread of 4.999, so a draw between -1 and 1 gives periods from 0.001
    // to 9.999 seconds.
    if (repeatDelay > 0.0f && randomSpread >= repeatDelay) {
        randomSpread = repeatDelay - 0.001f;
        gameLocal->PrintWarning("speaker '%s' at (%s) has random >= wait", name.c_str(),
                                physics->GetOrigin().ToString(0));
    }
}

void vxSound::Spawn() {
    spawnArgs.GetVector("move", "0 0 0", shakeMove);
    spawnArgs.GetAngles("rotate", "0 0 0", shakeRotate);
    ReadTiming();
    curVolume = prevVolume = 0.0f;
    // Only a speaker with a movement or rotation to apply asks for logic thinking here.
    if (shakeRotate != vxAngles(0.0f, 0.0f, 0.0f) || shakeMove != vxVec3(0.0f, 0.0f, 0.0f)) {
        SetActivityFlags(THINK_LOGIC);
    }
    // A repeating speaker gets its timer here but no sound: the first one plays when the timer
    // fires, a full period later. One that waits for a trigger gets no timer until it is switched
    // on.
    timerRunning = !soundRef.waitfortrigger && repeatDelay > 0.0f;
    if (timerRunning) {
        PostTimer();
    }
}

// The fields carry no tags, so Restore must read them in exactly this order and with the same
// types. The spread is saved as ReadTiming limited it.
void vxSound::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(prevVolume);
    savefile->WriteFloat(curVolume);
    savefile->WriteFloat(randomSpread);
    savefile->WriteFloat(repeatDelay);
    savefile->WriteBool(timerRunning);
    savefile->WriteVec3(shakeMove);
    savefile->WriteFloat(shakeRotate.pitch);
    savefile->WriteFloat(shakeRotate.yaw);
    savefile->WriteFloat(shakeRotate.roll);
    savefile->WriteInt(playEndTime);
}

void vxSound::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(prevVolume);
    savefile->ReadFloat(curVolume);
    savefile->ReadFloat(randomSpread);
    savefile->ReadFloat(repeatDelay);
    savefile->ReadBool(timerRunning);
    savefile->ReadVec3(shakeMove);
    savefile->ReadFloat(shakeRotate.pitch);
    savefile->ReadFloat(shakeRotate.yaw);
    savefile->ReadFloat(shakeRotate.roll);
    savefile->ReadInt(playEndTime);
}

// One draw of the game's generator per timer.
void vxSound::PostTimer() {
    // A period under a frame (or a NaN spread) would repost itself within one event service.
    PostEventAfterMs(&EV_Speaker_Timer,
                     vxGameTime::PeriodMs(repeatDelay + gameLocal->random.CRandomFloat() * randomSpread));
}

void vxSound::DoSound(bool play) {
    if (play) {
        // StartSoundShader fills playEndTime with the sound's length, and adding the time turns it
        // into a moment of the game clock: 3000 ms started at 10000 ends at 13000.
        StartSoundShader(soundRef.shader, SND_CHANNEL_ANY, soundRef.parms.soundShaderFlags, true, &playEndTime);
        playEndTime += gameLocal->time;
    } else {
        StopSound(SND_CHANNEL_ANY, true);
        // With 0 the multiplayer test in Event_Activate takes the sound as over.
        playEndTime = 0;
    }
}

// Each activation toggles. With a wait it switches the repeating on or off; without one it starts
// or stops the sound itself.
void vxSound::Event_Activate(vxEntity*) {
    if (repeatDelay > 0.0f) {
        if (timerRunning) {
            // A sound already playing goes on.
            timerRunning = false;
            // Event_Timer does not look at timerRunning, so a timer left pending would go on
            // playing and posting itself.
            CancelEvents(&EV_Speaker_Timer);
        } else {
            timerRunning = true;
            // Switching on is heard at once; the timer only brings the following sounds.
            DoSound(true);
            PostTimer();
        }
        return;
    }
    vxSoundEmitter* emitter = soundRef.referenceSound;
    // In multiplayer the game clock decides whether the sound is still playing, otherwise the
    // emitter does. Without an emitter both start it.
    if (gameLocal->isMultiplayer) {
        DoSound(!(emitter && gameLocal->time < playEndTime));
    } else {
        DoSound(!(emitter && emitter->CurrentlyPlaying()));
    }
}

void vxSound::Event_On() {
    if (repeatDelay > 0.0f) {
        timerRunning = true;
        PostTimer();
    }
    DoSound(true);
}

// Unlike an activation that stops the repeating, this also cuts off the sound being played, and it
// does so even when no timer runs.
void vxSound::Event_Off() {
    if (timerRunning) {
        timerRunning = false;
        CancelEvents(&EV_Speaker_Timer);
    }
    DoSound(false);
}

// Keeps the repetition going: each firing posts the next one with a new random draw, until the
// event is cancelled.
void vxSound::Event_Timer() {
    DoSound(true);
    PostTimer();
}

void vxSound::Think() {
    RunPhysics();
    // Nothing to show.
    ClearActivityFlags(THINK_PRESENT);
}

void vxSound::ApplyChangeableSpawnArgs(const vxDict* source) {
    vxEntity::ApplyChangeableSpawnArgs(source);
    if (!source) {
        return;
    }
    // The old emitter goes before the keys are parsed, since ReparseSound carries over whatever
    // soundRef.referenceSound holds.
    FreeSoundEmitter(true);
    // Must come before ReparseSound and ReadTiming, which both read from spawnArgs.
    spawnArgs.Copy(*source);
    ReparseSound();
    vxVec3 offset;
    vxMat3 axis;
    if (ComputeSoundOrigin(offset, axis)) {
        // The offset is given in the axes of ComputeSoundOrigin, so it is rotated by them before
        // the entity's origin is added.
        soundRef.origin = physics->GetOrigin() + offset * axis;
    } else {
        soundRef.origin = physics->GetOrigin();
    }
    ReadTiming();
    if (soundRef.waitfortrigger) {
        return;
    }
    if (repeatDelay > 0.0f) {
        timerRunning = true;
        DoSound(false);
        // The pending timer still has the old period. Cancelling it before posting leaves a single
        // timer with the new one.
        CancelEvents(&EV_Speaker_Timer);
        PostTimer();
    } else if (!(soundRef.referenceSound && soundRef.referenceSound->CurrentlyPlaying())) {
        DoSound(true);
        timerRunning = false;
    }
}

void vxSound::ShowEditingDialog() {
    if (common) {
        common->InitTool(EDITOR_SOUND, &spawnArgs);
    }
}

// The parse clears the emitter and listener: they belong to the entity, not to its keys.
void vxSound::ReparseSound() {
    vxSoundEmitter* emitter = soundRef.referenceSound;
    const int listenerId = soundRef.listenerId;
    gameEditLocal.ParseSoundSpawnArgs(&spawnArgs, &soundRef);
    soundRef.referenceSound = emitter;
    soundRef.listenerId = listenerId;
}

void vxSound::ChangeSound(const char* shaderName) {
    const vxSoundShader* shader = declManager ? declManager->FindSoundShader(shaderName, true) : nullptr;
    // With the same shader the emitter is kept, and a sound already playing is not restarted
    // below.
    if (shader != soundRef.shader) {
        FreeSoundEmitter(true);
    }
    ReparseSound();
    // Set after the reparse, which fills soundRef from the keys and could replace it.
    soundRef.shader = shader;
    if (!soundRef.waitfortrigger && !(soundRef.referenceSound && soundRef.referenceSound->CurrentlyPlaying())) {
        DoSound(true);
    }
}

vxMusic::vxMusic() : playing(false) {}

void vxMusic::Save(vxSaveGame* savefile) const { savefile->WriteBool(playing); }

void vxMusic::Restore(vxRestoreGame* savefile) { savefile->ReadBool(playing); }

void vxMusic::StartMusic() {
    // A stop posted by an earlier fade-out would otherwise end the music just started.
    CancelEvents(&EV_Music_Stop);
    // Music that is still fading out is not begun again; it goes on from where it is, at full
    // volume.
    if (!(soundRef.referenceSound && soundRef.referenceSound->CurrentlyPlaying())) {
        StartSoundShader(soundRef.shader, SND_CHANNEL_ANY, soundRef.parms.soundShaderFlags, false, nullptr);
    }
    // Without an emitter the method gives up before playing is set, so a later activation tries to
    // start the music again.
    if (!soundRef.referenceSound) {
        gameLocal->PrintWarning("Failed to start music entity '%s'", name.c_str());
        return;
    }
    // Cancels a fade-out in progress.
    soundRef.referenceSound->FadeSound(SND_CHANNEL_ANY, 0.0f, 0.0f);
    playing = true;
    gameLocal->SetMusicEntity(this);
}

void vxMusic::FadeOutMusic() {
    if (!soundRef.referenceSound || !soundRef.referenceSound->CurrentlyPlaying()) {
        return;
    }
    const float fadeTime = spawnArgs.GetFloat("fadeout", "20");
    if (fadeTime > 0.0f) {
        soundRef.referenceSound->FadeSound(SND_CHANNEL_ANY, MUSIC_SILENT_DB, fadeTime);
        // The fade only lowers the volume and leaves the sound running, so the stop is posted for
        // the moment it ends. With the default that is 20 seconds later; a fade time of 0 or less
        // stops it now.
        PostEventAfterSec(&EV_Music_Stop, fadeTime);
    } else {
        StopSound(SND_CHANNEL_ANY, false);
    }
    // Cleared when the fade begins, not when it ends, so an activation during the fade goes to
    // StartMusic and brings the music back.
    playing = false;
}

void vxMusic::Event_Activate(vxEntity*) {
    if (playing) {
        FadeOutMusic();
    } else {
        StartMusic();
    }
}

// Reached at the end of a fade, unless StartMusic cancelled the event meanwhile.
void vxMusic::Event_StopMusic() {
    StopSound(SND_CHANNEL_ANY, false);
    playing = false;
}
