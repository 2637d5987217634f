// vxSoundWorldLocal: everything that sounds in one place. The listener, the emitters, a volume
// fade per sound class, the reverb slot and the environment-suit filters, and the capture and
// demo state. The foreground update runs at each listener placement on the main task; MixBlock
// runs once per 8192-sample block under critical section 0.
#ifndef VX_SOUND_SOUNDWORLDLOCAL_H
#define VX_SOUND_SOUNDWORLDLOCAL_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "sound/EmitterChannel.h"
#include "sound/SoundShader.h"
#include "sound/SoundWorld.h"

class vxRenderWorld;
class vxSoundEmitterLocal;
class vxFile;

// Demo commands of sound records (mark 2 in the demo stream).
enum vxSoundDemoCommand {
    DemoState = 0,
    DemoPlaceListener = 1,
    DemoAllocEmitter = 2,
    DemoFreeEmitter = 3,
    DemoUpdateEmitter = 4,
    DemoStartSound = 5,
    DemoModifySound = 6,
    DemoStopSound = 7,
    DemoFadeSound = 8,
};

const int DEMO_MARK_SOUND = 2;
const int SOUND_MAX_CAPTURE_FILES = 6;
// What save and demo readers accept: more emitters than a game makes, and the longest name.
const int SOUND_MAX_SAVED_EMITTERS = 8192;
const int SOUND_MAX_SAVED_NAME = 1024;

class vxSoundWorldLocal : public vxSoundWorld {
public:
    vxSoundWorldLocal();
    ~vxSoundWorldLocal() override;

    void Setup(vxRenderWorld* world);

    void ClearAllSoundEmitters() override;
    void StopAllSounds() override;
    vxSoundEmitter* AllocSoundEmitter() override;
    vxSoundEmitter* EmitterForIndex(int index) override;
    int NumEmitters() const override { return emitters.Num(); }
    float CurrentShakeAmplitudeForPosition(int time, const vxVec3& listenerPosition) override;
    void PlaceListener(const vxVec3& origin, const vxMat3& axis, int listenerKey, int gameTime,
                       const vxStr& areaName) override;
    void FadeSoundClasses(int soundClass, float to, float over) override;
    void PlayLocalShader(const char* name, int channel = -1) override;
    void StartWritingDemo(vxDemoFile* demo) override;
    void StopWritingDemo() override;
    void ProcessDemoCommand(vxDemoFile* demo) override;
    void Pause() override;
    void UnPause() override;
    bool IsPaused() override { return pauseTime >= 0; }
    void AVIOpen(const char* path, const char* name) override;
    void AVIClose() override;
    void WriteToSaveGame(vxFile* savefile) override;
    void ReadFromSaveGame(vxFile* savefile) override;
    void SetSlowmo(bool active) override { slowMotion = active; }
    void SetSlowmoSpeed(float speed) override { slowMotionSpeed = speed; }
    void SetEnviroSuit(bool active) override { enviroSuit = active; }

    void ReadFromSaveGameSoundChannel(vxFile* savefile, vxEmitterChannel* chan);
    void ReadFromSaveGameSoundShaderParams(vxFile* savefile, vxSoundShaderParms* parms);
    void WriteToSaveGameSoundChannel(vxFile* savefile, const vxEmitterChannel* chan);
    void WriteToSaveGameSoundShaderParams(vxFile* savefile, const vxSoundShaderParms* parms);

    // One block of sound at a sound time into 8192 x speakers interleaved floats.
    void MixBlock(int now, int speakers, float* mixBuffer);
    float MeasureAmplitude(vxSoundEmitterLocal* emitter, int now, const vxVec3* listenerPosition, int channel,
                           bool shakesOnly);
    void TraceThroughPortals(int depth, const int* chain, int area, float distance, const vxVec3& soundPoint,
                             vxSoundEmitterLocal* emitter);
    void UpdateEmitters(int now);
    // Gives the level meter's material the sound system's picture.
    void ShowLevelMeter();
    void WriteCaptureBlock();
    bool Capturing() const { return captureFiles[0] != nullptr; }
    // The fade of a sound class; classes outside 0 to 3 use class 0.
    const vxVolumeFade& ClassFade(int soundClass) const;
    static void SpeakerGains(int speakers, const vxVec3& pos, const vxVec3& listenerPos, const vxMat3& listenerAxis,
                             float spatialize, float gains[6]);

    vxRenderWorld* renderWorld;
    vxDemoFile* demoOut;
    vxMat3 listenAxis;
    vxVec3 listenPos;  // metres
    int listenKey;
    vxVec3 listenOrigin;  // game units
    int listenArea;
    vxStr listenAreaName;
    unsigned int reverbEffect;
    unsigned int reverbSlot;
    bool filtersMade;
    unsigned int suitFilters[2];
    float reverbGain;
    int gameTime;
    int gameSoundTime;
    int pauseTime;
    int captureTime;
    vxList<vxSoundEmitterLocal*> emitters;
    // Emitters a clear took off the table, handed out again before new ones are made.
    vxList<vxSoundEmitterLocal*> spareEmitters;
    vxVolumeFade classFades[SOUND_MAX_CLASSES];
    vxFile* captureFiles[SOUND_MAX_CAPTURE_FILES];
    vxStr capturePath;
    vxStr captureName;
    vxSoundEmitterLocal* localEmitter;
    bool slowMotion;
    float slowMotionSpeed;
    bool enviroSuit;

private:
    vxSoundEmitterLocal* TakeEmitter();
    // Puts an emitter at the end of the table: a spare one, or one made for it.
    vxSoundEmitterLocal* AppendEmitter();
    void FeedChannel(vxSoundEmitterLocal* emitter, vxEmitterChannel& chan, int now, int speakers, float* mixBuffer,
                     bool softwareToo);
    void FeedSource(vxSoundEmitterLocal* emitter, vxEmitterChannel& chan, float volume, bool global, bool omni,
                    const vxVec3& pos, float minDist, float maxDist);
    void MixInSoftware(vxSoundEmitterLocal* emitter, vxEmitterChannel& chan, int now, int speakers, float* mixBuffer,
                       float volume, bool global, bool omni, const vxVec3& pos, float spatialize);
    void ShiftStartTimes(int shift);
    void ReadEmitters(vxFile* savefile, int now, int offset);
    void WriteEmitter(vxFile* savefile, vxSoundEmitterLocal* emitter);

    vxSoundWorldLocal(const vxSoundWorldLocal&) = delete;
    vxSoundWorldLocal& operator=(const vxSoundWorldLocal&) = delete;
};

#endif
