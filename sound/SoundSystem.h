// The sound system's interface: start and stop, the asynchronous mixing step and the sound
// world that plays.
#ifndef VX_SOUND_SOUNDSYSTEM_H
#define VX_SOUND_SOUNDSYSTEM_H

class vxSoundWorld {
public:
    virtual ~vxSoundWorld() {}
    virtual void StopAllSounds() = 0;
};

class vxSoundSystem {
public:
    virtual ~vxSoundSystem() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // One mixing step; both may run on the timer thread. Return the milliseconds spent.
    virtual int AsyncUpdate(int time) = 0;
    virtual int AsyncUpdateWrite(int time) = 0;
    virtual void SetPlayingSoundWorld(vxSoundWorld* soundWorld) = 0;
    // Null when no world plays.
    virtual vxSoundWorld* GetPlayingSoundWorld() = 0;
};

extern vxSoundSystem* soundSystem;

#endif
