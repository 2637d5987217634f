// Speakers play their sound shader, once or repeated with a randomised pause, switched by
// activation; the music entity plays the level's music, one at a time, and fades it out.
#ifndef VX_GAME_ENTITIES_SPEAKER_H
#define VX_GAME_ENTITIES_SPEAKER_H

#include "core/math/Angles.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxSound : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSound);

    vxSound();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void ApplyChangeableSpawnArgs(const vxDict* source = nullptr) override;
    void Think() override;
    void ShowEditingDialog() override;

    // Switches the speaker's sound, playing it unless it waits for a trigger or already plays.
    void ChangeSound(const char* shaderName);

    float RandomSpread() const { return randomSpread; }
    bool TimerRunning() const { return timerRunning; }
    int PlayEndTime() const { return playEndTime; }

    void Event_Activate(vxEntity* activator);
    void Event_On();
    void Event_Off();
    void Event_Timer();

private:
    void DoSound(bool play);
    void PostTimer();
    // "random" and "wait", the spread kept below the wait.
    void ReadTiming();
    void ReparseSound();

    float prevVolume;
    float curVolume;
    float randomSpread;
    float repeatDelay;
    bool timerRunning;
    vxVec3 shakeMove;
    vxAngles shakeRotate;
    int playEndTime;
};

class vxMusic : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMusic);

    vxMusic();

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void StartMusic();
    void FadeOutMusic();
    bool IsPlaying() const { return playing; }

    void Event_Activate(vxEntity* activator);
    void Event_StartMusic() { StartMusic(); }
    void Event_StopMusic();
    void Event_FadeOutMusic() { FadeOutMusic(); }

private:
    bool playing;
};

#endif
