// The sound world and emitter interfaces: one world per place that sounds, emitters that the
// game moves and plays shaders on, and the world's save games, demos and capture.
#ifndef VX_SOUND_SOUNDWORLD_H
#define VX_SOUND_SOUNDWORLD_H

#include "core/lib/Str.h"

class vxVec3;
class vxMat3;
class vxFile;
class vxDemoFile;
class vxSoundShader;
struct vxSoundShaderParms;

// Emitter channel numbers are the caller's; 0 means any channel for stopping, changing and
// fading, and "pick a free one" for starting.
const int SOUND_MAX_CHANNELS = 8;

class vxSoundEmitter {
public:
    virtual ~vxSoundEmitter() {}

    // At once drops every channel; otherwise the emitter is released when its sounds end.
    virtual void Free(bool immediate) = 0;
    // Position in game units; running channels keep their parameters.
    virtual void UpdateEmitter(const vxVec3& origin, int listenerKey, const vxSoundShaderParms* parms) = 0;
    // The sound's length in milliseconds, 0 when nothing started.
    virtual int StartSound(const vxSoundShader* shader, int channel, float diversity = 0.0f, int shaderFlags = 0,
                           bool allowSlow = true) = 0;
    virtual void ModifySound(int channel, const vxSoundShaderParms* parms) = 0;
    virtual void StopSound(int channel) = 0;
    // Volume in dB, time in seconds.
    virtual void FadeSound(int channel, float to, float over) = 0;
    virtual bool CurrentlyPlaying() const = 0;
    virtual float CurrentAmplitude() = 0;
    // The number demos and save games name the emitter by.
    virtual int Index() const = 0;
};

class vxSoundWorld {
public:
    virtual ~vxSoundWorld() {}

    // Releases every emitter handed out: a map start or a restore numbers them from 1 again.
    virtual void ClearAllSoundEmitters() = 0;
    virtual void StopAllSounds() = 0;
    virtual vxSoundEmitter* AllocSoundEmitter() = 0;
    // Null for index 0.
    virtual vxSoundEmitter* EmitterForIndex(int index) = 0;
    // Emitter indices run below this.
    virtual int NumEmitters() const = 0;
    virtual float CurrentShakeAmplitudeForPosition(int time, const vxVec3& listenerPosition) = 0;
    // Origin in game units, game time in milliseconds; runs the foreground update.
    virtual void PlaceListener(const vxVec3& origin, const vxMat3& axis, int listenerKey, int gameTime,
                               const vxStr& areaName) = 0;
    virtual void FadeSoundClasses(int soundClass, float to, float over) = 0;
    // Channel -1 stops every channel of the local emitter and plays on channel 1.
    virtual void PlayLocalShader(const char* name, int channel = -1) = 0;

    virtual void StartWritingDemo(vxDemoFile* demo) = 0;
    virtual void StopWritingDemo() = 0;
    // Reads and performs one sound command of a demo record marked 2.
    virtual void ProcessDemoCommand(vxDemoFile* demo) = 0;

    virtual void Pause() = 0;
    virtual void UnPause() = 0;
    virtual bool IsPaused() = 0;

    // Captures the world's mix into raw files per speaker under the save path.
    virtual void AVIOpen(const char* path, const char* name) = 0;
    virtual void AVIClose() = 0;

    virtual void WriteToSaveGame(vxFile* savefile) = 0;
    // The world is left paused; the loader unpauses it and places the listener.
    virtual void ReadFromSaveGame(vxFile* savefile) = 0;

    virtual void SetSlowmo(bool active) = 0;
    virtual void SetSlowmoSpeed(float speed) = 0;
    virtual void SetEnviroSuit(bool active) = 0;
};

#endif
