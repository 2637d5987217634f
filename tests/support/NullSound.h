// A sound world and a sound system that play nothing: every call does nothing and finds
// nothing. Doubles derive from them and override only what their tests look at.
#ifndef VX_TESTS_SUPPORT_NULLSOUND_H
#define VX_TESTS_SUPPORT_NULLSOUND_H

#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"

// Gives code that needs sound something to call without a device, with neither class keeping any
// state. Because nothing is stored, a setter never changes what a later query returns. The two are
// not linked: the system hands out no world, so a test that needs one creates it itself.
class vxNullSoundWorld : public vxSoundWorld {
public:
    void ClearAllSoundEmitters() override {}
    void StopAllSounds() override {}
    // Callers must cope with a null emitter, since none is ever created; this agrees with the
    // count of 0 below.
    vxSoundEmitter* AllocSoundEmitter() override { return nullptr; }
    vxSoundEmitter* EmitterForIndex(int) override { return nullptr; }
    int NumEmitters() const override { return 0; }
    float CurrentShakeAmplitudeForPosition(int, const vxVec3&) override { return 0.0f; }
    void PlaceListener(const vxVec3&, const vxMat3&, int, int, const vxStr&) override {}
    void FadeSoundClasses(int, float, float) override {}
    void PlayLocalShader(const char*, int) override {}
    void StartWritingDemo(vxDemoFile*) override {}
    void StopWritingDemo() override {}
    void ProcessDemoCommand(vxDemoFile*) override {}
    void Pause() override {}
    void UnPause() override {}
    // Stays false even after Pause, so a test that follows the pause state has to override all
    // three methods.
    bool IsPaused() override { return false; }
    void AVIOpen(const char*, const char*) override {}
    void AVIClose() override {}
    void WriteToSaveGame(vxFile*) override {}
    void ReadFromSaveGame(vxFile*) override {}
    void SetSlowmo(bool) override {}
    void SetSlowmoSpeed(float) override {}
    void SetEnviroSuit(bool) override {}
};

class vxNullSoundSystem : public vxSoundSystem {
public:
    void Init() override {}
    void Shutdown() override {}
    bool InitHW() override { return false; }
    bool ShutdownHW() override { return false; }
    int AsyncUpdate(int) override { return 0; }
    int AsyncUpdateWrite(int) override { return 0; }
    void SetMute(bool) override {}
    // Zeroed sizes and a null image, so a caller has to check the result before reading pixels.
    cinData_t ImageForTime(int, bool) override { return cinData_t{0, 0, nullptr, 0}; }
    vxSoundWorld* AllocSoundWorld(vxRenderWorld*) override { return nullptr; }
    void SetPlayingSoundWorld(vxSoundWorld*) override {}
    // Null even after SetPlayingSoundWorld, which does not keep the world it is given.
    vxSoundWorld* GetPlayingSoundWorld() override { return nullptr; }
    void BeginLevelLoad() override {}
    void EndLevelLoad(const char*) override {}
    // The buffer is left as it was, not filled with silence.
    int AsyncMix(int, float*) override { return 0; }
    void PrintMemInfo(memoryReport_t*) override {}
    int IsEFXAvailable() override { return -1; }
    // The info structure is not written, so its contents mean nothing after this call.
    int GetSoundDecoderInfo(int, soundDecoderInfo_t&) override { return -1; }
};

#endif
