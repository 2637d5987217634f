// vxSoundEmitterLocal: one point of a sound world from which the game plays sound shaders, with
// its eight channels and their slow-motion records. The world owns its emitters for its whole
// life and hands released ones out again.
#ifndef VX_SOUND_SOUNDEMITTERLOCAL_H
#define VX_SOUND_SOUNDEMITTERLOCAL_H

#include "core/math/Vector.h"
#include "sound/EmitterChannel.h"
#include "sound/SoundWorld.h"

class vxSoundWorldLocal;
class vxRenderWorld;

enum vxEmitterReleaseState { Alive = 0, Releasing = 1, Released = 2 };

class vxSoundEmitterLocal : public vxSoundEmitter {
public:
    vxSoundEmitterLocal();
    ~vxSoundEmitterLocal() override;

    void Free(bool immediate) override;
    void UpdateEmitter(const vxVec3& origin, int listenerKey, const vxSoundShaderParms* parms) override;
    int StartSound(const vxSoundShader* shader, int channel, float diversity = 0.0f, int shaderFlags = 0,
                   bool allowSlow = true) override;
    void ModifySound(int channel, const vxSoundShaderParms* parms) override;
    void StopSound(int channel) override;
    void FadeSound(int channel, float to, float over) override;
    bool CurrentlyPlaying() const override { return sounding; }
    float CurrentAmplitude() override;
    int Index() const override { return index; }

    void ResetEmitter();
    void RetireFinishedChannels(int now);
    void PauseChannels();
    void ResumeChannels();
    // Where the listener hears the emitter from: directly or through the render world's portals.
    void LocateForListener(const vxVec3& listenerPos, int listenerArea, vxRenderWorld* renderWorld);
    static void MergeParms(const vxSoundShaderParms& base, const vxSoundShaderParms* over, vxSoundShaderParms& out);
    vxSlowMotionChannel ReadSlowChannel(const vxEmitterChannel& chan) const;
    void WriteSlowChannel(const vxEmitterChannel& chan, const vxSlowMotionChannel& record);
    void ClearSlowChannel(const vxEmitterChannel& chan);

    vxSoundWorldLocal* world;
    int index;
    int releaseState;
    vxVec3 origin;
    int listenerKey;
    vxSoundShaderParms overrides;
    float reach;  // metres
    int lastArea;
    bool sounding;
    bool shaking;
    vxVec3 heardOrigin;    // game units
    float directDistance;  // metres
    float heardDistance;   // metres (game units while portals are traced)
    vxEmitterChannel channels[SOUND_MAX_CHANNELS];
    vxSlowMotionChannel slowChannels[SOUND_MAX_CHANNELS];
    int amplitudeTime;
    float amplitude;

private:
    // The sound time the next block starts at: the capture's while capturing.
    int NextBlockTime() const;
    int SlotOf(const vxEmitterChannel& chan) const { return static_cast<int>(&chan - channels); }

    vxSoundEmitterLocal(const vxSoundEmitterLocal&) = delete;
    vxSoundEmitterLocal& operator=(const vxSoundEmitterLocal&) = delete;
};

#endif
