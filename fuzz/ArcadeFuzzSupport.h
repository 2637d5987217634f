// The doubles the arcade windows' fuzz targets share: a drawing context and a sound world that
// count what they are asked for, so neither can be optimised away, and a sound system that plays
// into one world.
#ifndef VX_FUZZ_ARCADEFUZZSUPPORT_H
#define VX_FUZZ_ARCADEFUZZSUPPORT_H

#include <cstddef>
#include <cstring>

#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "tests/support/NullDrawContext.h"

class CountingDrawContext : public vxNullDrawContext {
public:
    size_t sprites = 0;
    void DrawMaterialRotated(float, float, float, float, const vxMaterial*, const vxVec4&, float, float,
                             float) override {
        sprites++;
    }
};

class CountingSoundWorld : public vxSoundWorld {
public:
    size_t played = 0;
    void ClearAllSoundEmitters() override {}
    void StopAllSounds() override {}
    vxSoundEmitter* AllocSoundEmitter() override { return nullptr; }
    vxSoundEmitter* EmitterForIndex(int) override { return nullptr; }
    int NumEmitters() const override { return 0; }
    float CurrentShakeAmplitudeForPosition(int, const vxVec3&) override { return 0.0f; }
    void PlaceListener(const vxVec3&, const vxMat3&, int, int, const vxStr&) override {}
    void FadeSoundClasses(int, float, float) override {}
    void PlayLocalShader(const char* name, int) override { played += strlen(name); }
    void StartWritingDemo(vxDemoFile*) override {}
    void StopWritingDemo() override {}
    void ProcessDemoCommand(vxDemoFile*) override {}
    void Pause() override {}
    void UnPause() override {}
    bool IsPaused() override { return false; }
    void AVIOpen(const char*, const char*) override {}
    void AVIClose() override {}
    void WriteToSaveGame(vxFile*) override {}
    void ReadFromSaveGame(vxFile*) override {}
    void SetSlowmo(bool) override {}
    void SetSlowmoSpeed(float) override {}
    void SetEnviroSuit(bool) override {}
};

class OneWorldSoundSystem : public vxSoundSystem {
public:
    vxSoundWorld* world = nullptr;
    void Init() override {}
    void Shutdown() override {}
    bool InitHW() override { return false; }
    bool ShutdownHW() override { return false; }
    int AsyncUpdate(int) override { return 0; }
    int AsyncUpdateWrite(int) override { return 0; }
    void SetMute(bool) override {}
    cinData_t ImageForTime(int, bool) override { return cinData_t{0, 0, nullptr, 0}; }
    vxSoundWorld* AllocSoundWorld(vxRenderWorld*) override { return nullptr; }
    void SetPlayingSoundWorld(vxSoundWorld* w) override { world = w; }
    vxSoundWorld* GetPlayingSoundWorld() override { return world; }
    void BeginLevelLoad() override {}
    void EndLevelLoad(const char*) override {}
    int AsyncMix(int, float*) override { return 0; }
    void PrintMemInfo(memoryReport_t*) override {}
    int IsEFXAvailable() override { return -1; }
    int GetSoundDecoderInfo(int, soundDecoderInfo_t&) override { return -1; }
};

#endif
