// The sound world: set-up and destruction, handing out emitters, the listener and the
// foreground update, portal tracing, class fades, pausing, shake amplitudes and the mix step
// that feeds OpenAL sources (or mixes in software) once per block.
#include "sound/SoundWorldLocal.h"

#include <AL/al.h>
#include <AL/efx.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <exception>

#include "core/geometry/Bounds.h"
#include "core/geometry/Winding.h"
#include "core/math/Plane.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Threads.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/DemoFile.h"
#include "renderer/Cinematic.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundCache.h"
#include "sound/SoundEmitterLocal.h"
#include "sound/SoundSystemLocal.h"

static void Trace(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
static void Trace(const char* fmt, ...) {
    if (!s_showStartSound.GetInteger()) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->Printf("%s", text);
}

static const float SILENCE = 1.0f / 32768.0f;
static const float METRES_PER_UNIT = 0.0254f;
static const int PORTAL_DEPTH = 10;

// Game units to OpenAL's axes: x forward, y left, z up becomes -y, z, -x.
static void ToOpenAL(const vxVec3& v, float out[3]) {
    out[0] = -v.y;
    out[1] = v.z;
    out[2] = -v.x;
}

static vxMat3 IdentityAxis() {
    vxMat3 axis;
    axis.Identity();
    return axis;
}

static vxVec3 PointOf(const vxVec5& p) { return vxVec3(p.x, p.y, p.z); }

static short ToSample16(float value) {
    if (value < -32768.0f) {
        return -32768;
    }
    if (value > 32767.0f) {
        return 32767;
    }
    return static_cast<short>(value);
}

vxSoundWorldLocal::vxSoundWorldLocal()
    : renderWorld(nullptr),
      demoOut(nullptr),
      listenAxis(IdentityAxis()),
      listenPos(0.0f, 0.0f, 0.0f),
      listenKey(0),
      listenOrigin(0.0f, 0.0f, 0.0f),
      listenArea(0),
      reverbEffect(0),
      reverbSlot(0),
      filtersMade(false),
      suitFilters{},
      reverbGain(1.0f),
      gameTime(0),
      gameSoundTime(0),
      pauseTime(-1),
      captureTime(0),
      emitters(16),
      spareEmitters(16),
      classFades{},
      captureFiles{},
      localEmitter(nullptr),
      slowMotion(false),
      slowMotionSpeed(0.0f),
      enviroSuit(false) {}

void vxSoundWorldLocal::Setup(vxRenderWorld* world) {
    renderWorld = world;
    demoOut = nullptr;
    listenAxis = IdentityAxis();
    listenPos.Set(0.0f, 0.0f, 0.0f);
    listenOrigin.Set(0.0f, 0.0f, 0.0f);
    listenKey = 0;
    listenArea = 0;
    listenAreaName = "Undefined";
    vxSoundSystemLocal& s = soundSystemLocal;
    if (vxSoundSystemLocal::useReverb && s.alGenAuxiliaryEffectSlots) {
        if (!s.alIsAuxiliaryEffectSlot(reverbSlot)) {
            alGetError();
            s.alGenAuxiliaryEffectSlots(1, &reverbSlot);
            if (alGetError() != AL_NO_ERROR) {
                reverbSlot = 0;
            }
        }
        if (!filtersMade) {
            filtersMade = true;
            alGetError();
            s.alGenFilters(2, suitFilters);
            if (alGetError() != AL_NO_ERROR) {
                suitFilters[0] = suitFilters[1] = 0;
            } else {
                s.alFilteri(suitFilters[0], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                s.alFilterf(suitFilters[0], AL_LOWPASS_GAIN, 0.718208f);
                s.alFilterf(suitFilters[0], AL_LOWPASS_GAINHF, 0.266073f);
                s.alFilteri(suitFilters[1], AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                s.alFilterf(suitFilters[1], AL_LOWPASS_GAIN, 0.370467f);
                s.alFilterf(suitFilters[1], AL_LOWPASS_GAINHF, 0.137246f);
            }
            reverbGain = s_alReverbGain.GetFloat();
            s.alAuxiliaryEffectSlotf(reverbSlot, AL_EFFECTSLOT_GAIN, reverbGain);
        }
    }
    gameTime = gameSoundTime = captureTime = 0;
    pauseTime = -1;
    for (vxVolumeFade& fade : classFades) {
        fade.ClearFade();
    }
    emitters.Append(new vxSoundEmitterLocal);
    for (vxFile*& f : captureFiles) {
        f = nullptr;
    }
    capturePath = "";
    captureName = "";
    localEmitter = nullptr;
    slowMotion = false;
    slowMotionSpeed = 0.0f;
    enviroSuit = false;
}

vxSoundWorldLocal::~vxSoundWorldLocal() {
    if (soundSystemLocal.GetPlayingSoundWorld() == this) {
        soundSystemLocal.SetPlayingSoundWorld(nullptr);
    }
    // A destructor cannot pass the engine's error on: a capture that fails to close warns.
    try {
        AVIClose();
    } catch (const std::exception& e) {
        common->Warning("%s", e.what());
    }
    {
        // The timer thread's mix must not meet an emitter halfway through deletion.
        vxSoundLock lock;
        for (int i = 0; i < emitters.Num(); i++) {
            delete emitters[i];
            emitters[i] = nullptr;
        }
        for (int i = 0; i < spareEmitters.Num(); i++) {
            delete spareEmitters[i];
            spareEmitters[i] = nullptr;
        }
    }
    vxSoundSystemLocal& s = soundSystemLocal;
    if (vxSoundSystemLocal::useReverb && s.alIsAuxiliaryEffectSlot) {
        if (s.alIsAuxiliaryEffectSlot(reverbSlot)) {
            s.alAuxiliaryEffectSloti(reverbSlot, AL_EFFECTSLOT_EFFECT, 0);
            s.alDeleteAuxiliaryEffectSlots(1, &reverbSlot);
            reverbSlot = 0;
        }
        if (filtersMade) {
            filtersMade = false;
            if (suitFilters[0] && suitFilters[1]) {
                s.alDeleteFilters(2, suitFilters);
                suitFilters[0] = suitFilters[1] = 0;
            }
        }
        reverbGain = 1.0f;
    }
    localEmitter = nullptr;
}

// ---- emitters ----

vxSoundEmitterLocal* vxSoundWorldLocal::TakeEmitter() {
    int index = -1;
    for (int i = 1; i < emitters.Num(); i++) {
        if (emitters[i]->releaseState == Released) {
            index = i;
            Trace("sound: recycling sound def %d\n", i);
            break;
        }
    }
    if (index < 0) {
        index = AppendEmitter()->index;
        Trace("sound: appended new sound def %d\n", index);
    }
    vxSoundEmitterLocal* emitter = emitters[index];
    emitter->ResetEmitter();
    emitter->index = index;
    emitter->releaseState = Alive;
    emitter->world = this;
    return emitter;
}

vxSoundEmitterLocal* vxSoundWorldLocal::AppendEmitter() {
    // The timer thread's mix walks the table.
    vxSoundLock lock;
    vxSoundEmitterLocal* emitter = nullptr;
    const int spares = spareEmitters.Num();
    if (spares > 0) {
        // A pointer the game kept may have started a sound on it since.
        emitter = spareEmitters[spares - 1];
        spareEmitters.SetNum(spares - 1);
        emitter->ResetEmitter();
    } else {
        emitter = new vxSoundEmitterLocal;
    }
    emitter->world = this;
    emitter->index = emitters.Append(emitter);
    return emitter;
}

vxSoundEmitter* vxSoundWorldLocal::AllocSoundEmitter() {
    vxSoundEmitterLocal* emitter = TakeEmitter();
    Trace("AllocSoundEmitter = %i\n", emitter->index);
    if (demoOut) {
        demoOut->WriteInt(DEMO_MARK_SOUND);
        demoOut->WriteInt(DemoAllocEmitter);
        demoOut->WriteInt(emitter->index);
    }
    return emitter;
}

vxSoundEmitter* vxSoundWorldLocal::EmitterForIndex(int index) {
    if (index == 0) {
        return nullptr;
    }
    if (index < 0 || index >= emitters.Num()) {
        common->Error("vxSoundWorldLocal::EmitterForIndex: %i > %i", index, emitters.Num());
    }
    return emitters[index];
}

void vxSoundWorldLocal::ClearAllSoundEmitters() {
    vxSoundLock lock;
    AVIClose();
    // The next map (or restore) numbers its emitters from 1 again, so the table and its saves
    // hold what that map uses, not every emitter an earlier one had. Pointers the game still
    // holds stay valid: the emitters go to the spares, not away.
    emitters[0]->ResetEmitter();
    for (int i = 1; i < emitters.Num(); i++) {
        emitters[i]->ResetEmitter();
        spareEmitters.Append(emitters[i]);
    }
    emitters.SetNum(1);
    localEmitter = nullptr;
}

void vxSoundWorldLocal::StopAllSounds() {
    for (int i = 0; i < emitters.Num(); i++) {
        emitters[i]->StopSound(0);
    }
}

// ---- the listener and the foreground update ----

void vxSoundWorldLocal::ShiftStartTimes(int shift) {
    for (int i = 0; i < emitters.Num(); i++) {
        for (vxEmitterChannel& chan : emitters[i]->channels) {
            if (chan.active) {
                chan.startTime += shift;
            }
        }
    }
}

// Lower case for ASCII and the Latin-1 capitals.
static void LowerAreaName(vxStr& name) {
    vxStr lowered;
    for (int i = 0; i < name.Length(); i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
            c = static_cast<unsigned char>(c + 32);
        }
        lowered.Append(static_cast<char>(c));
    }
    name = lowered;
}

void vxSoundWorldLocal::PlaceListener(const vxVec3& origin, const vxMat3& axis, int key, int time,
                                      const vxStr& areaName) {
    if (!soundSystemLocal.hardwareRunning || pauseTime >= 0) {
        return;
    }
    if (demoOut) {
        demoOut->WriteInt(DEMO_MARK_SOUND);
        demoOut->WriteInt(DemoPlaceListener);
        demoOut->WriteVec3(origin);
        demoOut->WriteMat3(axis);
        demoOut->WriteInt(key);
        demoOut->WriteInt(time);
    }
    const int now = static_cast<int>(soundSystemLocal.CurrentSampleTime());
    if (time > gameTime + 500) {
        ShiftStartTimes(static_cast<int>(static_cast<float>(gameTime - time) * 44.100002f));
    }
    gameTime = time;
    gameSoundTime = static_cast<int>(static_cast<float>(time) * (Capturing() ? 45.937504f : 44.100002f));
    listenKey = key;
    listenOrigin = origin;
    listenPos = origin * METRES_PER_UNIT;
    listenAxis = axis;
    listenAreaName = areaName;
    LowerAreaName(listenAreaName);
    listenArea = renderWorld ? renderWorld->PointInArea(listenOrigin) : 0;
    if (listenArea < 0) {
        return;
    }
    if (soundSystemLocal.hardwareRunning) {
        UpdateEmitters(now);
    }
}

void vxSoundWorldLocal::UpdateEmitters(int now) {
    Sys_EnterCriticalSection(0);
    if (Capturing()) {
        now = captureTime;
    }
    for (int i = 1; i < emitters.Num(); i++) {
        vxSoundEmitterLocal* emitter = emitters[i];
        if (emitter->releaseState == Released) {
            continue;
        }
        emitter->RetireFinishedChannels(now);
        if (!emitter->sounding) {
            continue;
        }
        emitter->LocateForListener(listenPos, listenArea, renderWorld);
        const int draw = s_drawSounds.GetInteger();
        if (!draw || !renderWorld || (emitter->heardDistance >= emitter->reach && draw <= 1)) {
            continue;
        }
        const float vis = 1.0f - emitter->heardDistance / emitter->reach;
        vxBounds box(vxVec3(-10.0f, -10.0f, -10.0f), vxVec3(10.0f, 10.0f, 10.0f));
        renderWorld->DebugBounds(vxVec4(vis, 0.25f, vis, vis), box, emitter->origin, 0);
        if (emitter->origin != emitter->heardOrigin) {
            renderWorld->DebugArrow(vxVec4(1.0f, 0.0f, 0.0f, 1.0f), emitter->origin, emitter->heardOrigin, 4, 0);
        }
        const vxVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
        renderWorld->DrawText(FormatTempString("%i", emitter->index), emitter->origin - vxVec3(0.0f, 0.0f, 8.0f), 0.1f,
                              red, listenAxis, 1, 0, false);
        vxVec3 textPos = emitter->origin;
        for (const vxEmitterChannel& chan : emitter->channels) {
            if (!chan.active) {
                continue;
            }
            const char* text =
                FormatTempString("%s (%i/%i %i/%i)%s", chan.shader ? chan.shader->GetName() : "",
                                 static_cast<int>(emitter->heardDistance), static_cast<int>(emitter->directDistance),
                                 static_cast<int>(chan.parms.minDistance), static_cast<int>(chan.parms.maxDistance),
                                 chan.sample && chan.sample->isDefault ? "(DEFAULTED)" : "");
            renderWorld->DrawText(text, textPos, 0.1f, red, listenAxis, 1, 0, false);
            textPos.z += 8.0f;
        }
    }
    Sys_LeaveCriticalSection(0);
    if (s_showLevelMeter.GetBool()) {
        ShowLevelMeter();
    }
    if (Capturing() && gameSoundTime - captureTime > MIXBUFFER_SAMPLES - 1) {
        WriteCaptureBlock();
    }
}

// The level meter's GUI material shows the sound system's picture in its first stage; the
// material owns the window from then on and frees it with its stages.
void vxSoundWorldLocal::ShowLevelMeter() {
    const vxMaterial* material = declManager->FindMaterial("guis/assets/soundmeter/audiobg", false);
    if (!material || material->GetNumStages() < 1) {
        return;
    }
    materialStage_t* stage = const_cast<materialStage_t*>(material->GetStage(0));
    if (!stage->texture.cinematic) {
        stage->texture.cinematic = new vxSndWindow;
    }
}

// The point where the ray from the sound towards the listener crosses a portal, kept inside it.
static vxVec3 PointOnPortal(const vxWinding& w, const vxVec3& soundPoint, const vxVec3& listenOrigin) {
    vxPlane plane;
    w.GetPlane(plane);
    const vxVec3 normal = plane.Normal();
    const vxVec3 dir = listenOrigin - soundPoint;
    const float along = normal * dir;
    if (along == 0.0f) {
        return w.GetCenter();
    }
    const float t = -(normal * soundPoint + plane[3]) / along;
    vxVec3 point = soundPoint + dir * t;
    const int n = w.GetNumPoints();
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        const vxVec3 wi = PointOf(w[i]);
        const vxVec3 wj = PointOf(w[j]);
        const vxVec3 edgeNormal = normal.Cross(wj - wi);
        const float d = edgeNormal * (point - wj);
        if (d > 0.0f) {
            const float len = edgeNormal.Length();
            if (len > 0.0f) {
                point -= edgeNormal * (d / len / len);
            }
        }
    }
    return point;
}

void vxSoundWorldLocal::TraceThroughPortals(int depth, const int* chain, int area, float distance,
                                            const vxVec3& soundPoint, vxSoundEmitterLocal* emitter) {
    if (distance >= emitter->heardDistance) {
        return;
    }
    if (area == listenArea) {
        const float full = distance + (soundPoint - listenOrigin).Length();
        if (full < emitter->heardDistance) {
            emitter->heardDistance = full;
            emitter->heardOrigin = soundPoint;
        }
        return;
    }
    if (depth == PORTAL_DEPTH) {
        return;
    }
    int nextChain[PORTAL_DEPTH + 1];
    for (int i = 0; i < depth; i++) {
        nextChain[i] = chain[i];
    }
    nextChain[depth] = area;
    const int numPortals = renderWorld->NumPortalsInArea(area);
    for (int p = 0; p < numPortals; p++) {
        const portalInfo_t portal = renderWorld->GetPortal(area, p);
        if (!portal.winding || portal.winding->GetNumPoints() < 3) {
            continue;
        }
        const float extra =
            (portal.blockingMask & (PS_BLOCK_VIEW | PS_BLOCK_AIR)) ? s_doorDistanceAdd.GetFloat() : 0.0f;
        const int other = portal.areas[0] == area ? portal.areas[1] : portal.areas[0];
        bool visited = false;
        for (int i = 0; i < depth; i++) {
            if (chain[i] == other) {
                visited = true;
                break;
            }
        }
        if (visited) {
            continue;
        }
        const vxVec3 point = PointOnPortal(*portal.winding, soundPoint, listenOrigin);
        TraceThroughPortals(depth + 1, nextChain, other, distance + (point - soundPoint).Length() + extra, point,
                            emitter);
    }
}

// ---- class fades, local sounds, pausing, amplitudes ----

const vxVolumeFade& vxSoundWorldLocal::ClassFade(int soundClass) const {
    // Overrides come from the game unchecked; a class the shaders cannot name falls back to 0.
    return classFades[soundClass >= 0 && soundClass < SOUND_MAX_CLASSES ? soundClass : 0];
}

void vxSoundWorldLocal::FadeSoundClasses(int soundClass, float to, float over) {
    if (soundClass < 0 || soundClass >= SOUND_MAX_CLASSES) {
        common->Error("vxSoundWorldLocal::FadeSoundClasses: bad soundClass %i", soundClass);
    }
    vxVolumeFade& fade = classFades[soundClass];
    const int length = vxSoundSystemLocal::FadeSamples(over);
    if (fade.endVolume == to && fade.endTime - fade.startTime == length) {
        return;
    }
    const int start =
        (Capturing() ? captureTime : static_cast<int>(soundSystemLocal.CurrentSampleTime())) + MIXBUFFER_SAMPLES;
    fade.startVolume = fade.VolumeAt(start);
    fade.startTime = start;
    fade.endTime = vxSoundSystemLocal::SampleTimeAfter(start, length);
    fade.endVolume = to;
}

static float LocalShaderDiversity() {
    static uint32_t seed = 0;
    seed = seed * 69069u + 1u;
    return static_cast<float>(seed & 0x7FFF) / 32768.0f;
}

void vxSoundWorldLocal::PlayLocalShader(const char* name, int channel) {
    if (localEmitter) {
        localEmitter->StopSound(channel == -1 ? 0 : channel);
    }
    if (!name || !name[0] || !declManager) {
        return;
    }
    const vxSoundShader* shader = declManager->FindSoundShader(name, true);
    if (!shader) {
        return;
    }
    if (!localEmitter) {
        localEmitter = TakeEmitter();
    }
    localEmitter->StartSound(shader, channel == -1 ? 1 : channel, LocalShaderDiversity(), SSF_GLOBAL, true);
    const int now = static_cast<int>(soundSystemLocal.CurrentSampleTime());
    if (soundSystemLocal.hardwareRunning) {
        UpdateEmitters(now);
    }
}

void vxSoundWorldLocal::Pause() {
    if (pauseTime >= 0) {
        return;
    }
    pauseTime = static_cast<int>(soundSystemLocal.CurrentSampleTime());
    for (int i = 0; i < emitters.Num(); i++) {
        if (emitters[i] && emitters[i]->sounding) {
            emitters[i]->PauseChannels();
        }
    }
}

void vxSoundWorldLocal::UnPause() {
    if (pauseTime < 0) {
        return;
    }
    const int offset = static_cast<int>(soundSystemLocal.CurrentSampleTime()) - pauseTime;
    ShiftStartTimes(offset);
    pauseTime = -1;
    for (int i = 0; i < emitters.Num(); i++) {
        if (emitters[i] && emitters[i]->sounding) {
            emitters[i]->ResumeChannels();
        }
    }
}

float vxSoundWorldLocal::CurrentShakeAmplitudeForPosition(int, const vxVec3& listenerPosition) {
    if (s_constantAmplitude.GetFloat() >= 0.0f) {
        return 0.0f;
    }
    const int now = static_cast<int>(soundSystemLocal.CurrentSampleTime());
    float sum = 0.0f;
    for (int i = 1; i < emitters.Num(); i++) {
        vxSoundEmitterLocal* emitter = emitters[i];
        if (emitter->shaking && emitter->sounding) {
            sum += MeasureAmplitude(emitter, now, &listenerPosition, 0, true);
        }
    }
    return sum;
}

// Distance attenuation of a channel between its minimum and maximum distance.
static float Falloff(float dist, float minDist, float maxDist) {
    float frac = 1.0f - (dist - minDist) / (maxDist - minDist);
    frac = frac < 0.0f ? 0.0f : frac > 1.0f ? 1.0f : frac;
    if (s_quadraticFalloff.GetInteger()) {
        frac *= frac;
    }
    return frac;
}

float vxSoundWorldLocal::MeasureAmplitude(vxSoundEmitterLocal* emitter, int now, const vxVec3* position, int channel,
                                          bool shakesOnly) {
    if (!emitter->sounding) {
        return 0.0f;
    }
    const int VALUES = 1024;
    float sum[VALUES];
    float values[VALUES];
    const float dist = position ? (emitter->origin - *position).Length() * METRES_PER_UNIT : 1.0f;
    bool used = false;
    for (vxEmitterChannel& chan : emitter->channels) {
        if (!chan.active || (channel != 0 && chan.channelNumber != channel)) {
            continue;
        }
        if (shakesOnly && chan.parms.shakes <= 0.0f) {
            continue;
        }
        float gain = 1.0f;
        if (position) {
            gain = soundSystemLocal.DecibelsToGain(chan.parms.volume);
            if (shakesOnly) {
                gain *= chan.parms.shakes;
            }
            if (!(chan.parms.soundShaderFlags & SSF_GLOBAL)) {
                if (dist >= chan.parms.maxDistance) {
                    continue;
                }
                if (dist > chan.parms.minDistance) {
                    gain *= Falloff(dist, chan.parms.minDistance, chan.parms.maxDistance);
                }
            }
            if (gain <= 0.0f) {
                continue;
            }
        }
        const bool looping = (chan.parms.soundShaderFlags & SSF_LOOPING) != 0;
        if (!position && (chan.parms.soundShaderFlags & SSF_NO_FLICKER)) {
            for (int i = 0; i < VALUES; i++) {
                values[i] = (i & 1) ? 32767.0f : -32767.0f;
            }
        } else {
            int offset = now - chan.startTime;
            const vxSoundSample* data = looping && chan.shader ? chan.shader->entries[0] : chan.sample;
            if (data && data->amplitudeTable) {
                const int length = data->LengthIn44kSamples();
                if (looping && length > 0) {
                    offset %= length;
                }
                if (offset >= 0 && offset < length) {
                    const short* pair = data->amplitudeTable + 2 * (offset / 512);
                    for (int i = 0; i < VALUES; i++) {
                        values[i] = (i & 1) ? pair[0] : pair[1];
                    }
                } else {
                    memset(values, 0, sizeof(values));
                }
            } else {
                chan.FillSamples(offset, VALUES, values);
            }
        }
        for (int i = 0; i < VALUES; i++) {
            sum[i] = used ? sum[i] + gain * values[i] : gain * values[i];
        }
        used = true;
    }
    if (!used) {
        return 0.0f;
    }
    float high = -32767.0f, low = 32767.0f;
    for (int i = 0; i < VALUES; i++) {
        high = sum[i] > high ? sum[i] : high;
        low = sum[i] < low ? sum[i] : low;
    }
    return std::atan((high - low) / 32767.0f) / (3.14159265358979f / 4.0f);
}

// ---- mixing ----

void vxSoundWorldLocal::SpeakerGains(int speakers, const vxVec3& pos, const vxVec3& listenerPos, const vxMat3& axis,
                                     float spatialize, float g[6]) {
    const vxVec3 v = pos - listenerPos;
    vxVec3 o(v * axis[0], v * axis[1], v * axis[2]);
    o.Normalize();
    if (speakers == 6) {
        static const vxVec3 dirs[6] = {vxVec3(0.707f, 0.707f, 0.0f),  vxVec3(0.707f, -0.707f, 0.0f),
                                       vxVec3(0.707f, 0.0f, 0.0f),    vxVec3(0.0f, 0.0f, 0.0f),
                                       vxVec3(-0.707f, 0.707f, 0.0f), vxVec3(-0.707f, -0.707f, 0.0f)};
        const float bias = s_dotbias6.GetFloat();
        const float floor = s_minVolume6.GetFloat();
        for (int i = 0; i < 6; i++) {
            if (i == 3) {
                g[i] = s_subFraction.GetFloat();
                continue;
            }
            const float gain = (bias + o * dirs[i]) / (1.0f + bias);
            g[i] = gain < floor ? floor : gain;
        }
        return;
    }
    const float dotbias = s_dotbias2.GetFloat();
    const float bias = dotbias + (s_spatializationDecay.GetFloat() - dotbias) * (1.0f - spatialize);
    const float floor = s_minVolume2.GetFloat();
    const float left = (dotbias + o.y) / (1.0f + bias);
    const float right = (dotbias - o.y) / (1.0f + bias);
    g[0] = left < floor ? floor : left;
    g[1] = right < floor ? floor : right;
    g[2] = g[3] = g[4] = g[5] = 0.0f;
}

void vxSoundWorldLocal::MixBlock(int now, int speakers, float* mixBuffer) {
    if (listenArea == -1) {
        alListenerf(AL_GAIN, 0.0f);
        return;
    }
    alListenerf(AL_GAIN, 1.0f);
    float position[3];
    ToOpenAL(listenPos, position);
    alListenerfv(AL_POSITION, position);
    float orientation[6];
    ToOpenAL(listenAxis[0], orientation);
    ToOpenAL(listenAxis[2], orientation + 3);
    alListenerfv(AL_ORIENTATION, orientation);

    vxSoundSystemLocal& s = soundSystemLocal;
    if (vxSoundSystemLocal::useReverb && s.reverbsLoaded && s.alAuxiliaryEffectSlotf) {
        const float gain = s_alReverbGain.GetFloat();
        if (gain != reverbGain) {
            reverbGain = gain;
            s.alAuxiliaryEffectSlotf(reverbSlot, AL_EFFECTSLOT_GAIN, gain);
        }
        unsigned int effect = 0;
        const bool found = s.reverbs.LookupEffect(FormatTempString("%d", listenArea), &effect) ||
                           s.reverbs.LookupEffect(listenAreaName.c_str(), &effect) ||
                           s.reverbs.LookupEffect("default", &effect);
        if (found && effect != reverbEffect) {
            reverbEffect = effect;
            s.alAuxiliaryEffectSloti(reverbSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
        }
    }

    // While capturing, every channel is mixed in software too, so the capture hears it.
    const bool softwareToo = Capturing();
    const int single = s_singleEmitter.GetInteger();
    const int first = single > 0 && single < emitters.Num() ? single : 1;
    const int last = single > 0 && single < emitters.Num() ? single + 1 : emitters.Num();
    for (int e = first; e < last; e++) {
        vxSoundEmitterLocal* emitter = emitters[e];
        if (!emitter || !emitter->sounding) {
            continue;
        }
        for (vxEmitterChannel& chan : emitter->channels) {
            if (chan.active) {
                FeedChannel(emitter, chan, now, speakers, mixBuffer, softwareToo);
            } else {
                chan.DropSource();
            }
        }
    }
}

void vxSoundWorldLocal::FeedChannel(vxSoundEmitterLocal* emitter, vxEmitterChannel& chan, int now, int speakers,
                                    float* mixBuffer, bool softwareToo) {
    if (!chan.sample || (chan.sample->isDefault && !s_playDefaultSound.GetInteger()) || !chan.shader) {
        return;
    }
    const vxSoundShader* shader = chan.shader;
    float maxDist = chan.parms.maxDistance;
    const float minDist = chan.parms.minDistance;
    const int flags = chan.parms.soundShaderFlags;
    const bool noOcclusion = (flags & SSF_NO_OCCLUSION) || !s_useOcclusion.GetInteger();
    const bool slowed = slowMotion && !chan.noSlowMotion;
    if (s_slowAttenuate.GetInteger() && slowed) {
        maxDist *= slowMotionSpeed;
    }
    const bool omni = chan.sample->format.nChannels == 2 || (flags & SSF_OMNIDIRECTIONAL);
    const bool global = emitter->listenerKey == listenKey || (flags & SSF_GLOBAL);

    vxSoundSystemLocal& s = soundSystemLocal;
    float volume;
    if (shader->leadinVolume != 0.0f && now - chan.startTime < chan.sample->LengthIn44kSamples()) {
        volume = s.DecibelsToGain(shader->leadinVolume);
    } else {
        volume = s.DecibelsToGain(chan.parms.volume);
    }
    volume *= s.DecibelsToGain(s_volume.GetFloat());
    volume *= 0.333f;
    volume *= s.DecibelsToGain(chan.fade.VolumeAt(now));
    volume *= s.DecibelsToGain(ClassFade(chan.parms.soundClass).VolumeAt(now));

    float spatialize = 1.0f;
    const vxVec3 pos = (noOcclusion ? emitter->origin : emitter->heardOrigin) * METRES_PER_UNIT;
    const float dist = noOcclusion ? emitter->directDistance : emitter->heardDistance;
    if (!global) {
        if (dist >= maxDist) {
            volume = 0.0f;
        } else if (dist > minDist) {
            volume *= Falloff(dist, minDist, maxDist);
        } else if (minDist > 0.0f) {
            spatialize = dist / minDist;
        }
    }
    if ((flags & SSF_PRIVATE_SOUND) && emitter->listenerKey != listenKey) {
        volume = 0.0f;
    }
    if ((flags & SSF_ANTI_PRIVATE_SOUND) && emitter->listenerKey == listenKey) {
        volume = 0.0f;
    }
    if (volume < SILENCE && chan.lastVolume < SILENCE) {
        return;
    }
    chan.lastVolume = volume;
    if (emitter->releaseState != Released) {
        FeedSource(emitter, chan, volume, global, omni, pos, minDist, maxDist);
        if (softwareToo) {
            MixInSoftware(emitter, chan, now, speakers, mixBuffer, volume, global, omni, pos, spatialize);
        }
    } else if (softwareToo || cvarSystem->GetCVarInteger("com_asyncSound") == 2) {
        MixInSoftware(emitter, chan, now, speakers, mixBuffer, volume, global, omni, pos, spatialize);
    }
    s.stats.activeSounds++;
}

void vxSoundWorldLocal::FeedSource(vxSoundEmitterLocal*, vxEmitterChannel& chan, float volume, bool global, bool omni,
                                   const vxVec3& pos, float minDist, float maxDist) {
    vxSoundSystemLocal& s = soundSystemLocal;
    const vxSoundShader* shader = chan.shader;
    const bool looping = (chan.parms.soundShaderFlags & SSF_LOOPING) != 0;
    const vxSoundSample* loop = shader->entries[0];
    const int channels = chan.sample->format.nChannels == 2 ? 2 : 1;
    if (!chan.source || !alIsSource(chan.source)) {
        const bool loopingKind = !chan.sample->inHardwareBuffer || !loop || !loop->inHardwareBuffer || looping;
        chan.source = s.AcquireSource(&chan, loopingKind, channels == 2);
    }
    if (!chan.source || !alIsSource(chan.source)) {
        return;
    }
    const ALuint source = chan.source;
    if (chan.pendingStart) {
        alSourceStop(source);
    }
    if (global || omni) {
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    } else {
        float p[3];
        ToOpenAL(pos, p);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(source, AL_POSITION, p[0], p[1], p[2]);
    }
    alSourcef(source, AL_GAIN, volume < 1.0f ? volume : 1.0f);
    const bool wholeLoop = looping && loop && loop->inHardwareBuffer && shader->numLeadins <= 0;
    alSourcei(source, AL_LOOPING, wholeLoop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_REFERENCE_DISTANCE, minDist);
    alSourcef(source, AL_MAX_DISTANCE, maxDist);
    alSourcef(source, AL_PITCH, slowMotion && !chan.noSlowMotion ? slowMotionSpeed : 1.0f);
    if (vxSoundSystemLocal::useReverb) {
        if (enviroSuit) {
            alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(suitFilters[0]));
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverbSlot), 0,
                       static_cast<ALint>(suitFilters[1]));
        } else {
            alSourcei(source, AL_DIRECT_FILTER, 0);
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverbSlot), 0, 0);
        }
    }
    if ((!looping && chan.sample->inHardwareBuffer) || wholeLoop) {
        if (chan.pendingStart) {
            alSourcei(source, AL_BUFFER, static_cast<ALint>(looping ? loop->alBuffer : chan.sample->alBuffer));
        }
    } else {
        ALuint toFill[3];
        int fill = 0;
        if (chan.pendingStart) {
            alSourcei(source, AL_BUFFER, 0);
            if (chan.oldStreamBuffers[0]) {
                alDeleteBuffers(3, chan.oldStreamBuffers);
            }
            memcpy(chan.oldStreamBuffers, chan.streamBuffers, sizeof(chan.streamBuffers));
            alGenBuffers(3, chan.streamBuffers);
            memcpy(toFill, chan.streamBuffers, sizeof(toFill));
            fill = 3;
        } else {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            fill = processed < 0 ? 0 : processed > 3 ? 3 : processed;
            if (fill > 0) {
                alSourceUnqueueBuffers(source, fill, toFill);
            }
            if (fill == 3) {
                chan.pendingStart = true;
            }
        }
        // Mixing runs under critical section 0, one block at a time.
        static float values[MIXBUFFER_SAMPLES * 2];
        static short pcm[MIXBUFFER_SAMPLES * 2];
        const int count = MIXBUFFER_SAMPLES * channels;
        for (int b = 0; b < fill; b++) {
            chan.FillSamples(chan.streamPosition * channels, count, values);
            for (int i = 0; i < count; i++) {
                pcm[i] = ToSample16(values[i]);
            }
            alBufferData(toFill[b], channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm,
                         static_cast<ALsizei>(count * 2), 44100);
            chan.streamPosition += MIXBUFFER_SAMPLES;
        }
        if (fill > 0) {
            alSourceQueueBuffers(source, fill, toFill);
        }
    }
    if (chan.pendingStart) {
        alSourcePlay(source);
        chan.pendingStart = false;
    }
}

void vxSoundWorldLocal::MixInSoftware(vxSoundEmitterLocal* emitter, vxEmitterChannel& chan, int now, int speakers,
                                      float* mixBuffer, float volume, bool global, bool omni, const vxVec3& pos,
                                      float spatialize) {
    static float samples[MIXBUFFER_SAMPLES * 2 + 16];
    const int offset = now - chan.startTime;
    const bool stereo = chan.sample->format.nChannels == 2;
    if (!slowMotion || chan.noSlowMotion) {
        emitter->ClearSlowChannel(chan);
        if (stereo) {
            chan.FillSamples(offset * 2, MIXBUFFER_SAMPLES * 2, samples);
        } else {
            chan.FillSamples(offset, MIXBUFFER_SAMPLES, samples);
        }
    } else {
        vxSlowMotionChannel slow = emitter->ReadSlowChannel(chan);
        slow.Attach(&chan);
        if (stereo) {
            memset(samples, 0, sizeof(float) * MIXBUFFER_SAMPLES * 2);
        } else {
            slow.FillSlowSamples(offset, MIXBUFFER_SAMPLES, samples);
        }
        emitter->WriteSlowChannel(chan, slow);
    }
    float g[6];
    if (global || omni) {
        const float fraction = volume * s_globalFraction.GetFloat();
        g[0] = g[1] = g[2] = g[4] = g[5] = fraction;
        g[3] = s_subFraction.GetFloat();
    } else {
        SpeakerGains(speakers, pos, listenPos, listenAxis, spatialize, g);
        g[0] *= volume;
        g[1] *= volume;
        g[2] *= volume;
        g[4] *= volume;
        g[5] *= volume;
    }
    g[3] *= volume;
    const int mask = chan.shader->speakerMask;
    if (mask) {
        for (int i = 0; i < 6; i++) {
            if (!(mask & (1 << i))) {
                g[i] = 0.0f;
            }
        }
    }
    if (s_clipVolumes.GetInteger() && !(chan.parms.soundShaderFlags & SSF_UNCLAMPED)) {
        for (float& gain : g) {
            gain = gain > 1.0f ? 1.0f : gain;
        }
    }
    if (chan.startTime == now) {
        memcpy(chan.lastGains, g, sizeof(g));
    }
    if (speakers == 6) {
        if (stereo) {
            simdProcessor->MixSoundSixSpeakerStereo(mixBuffer, samples, MIXBUFFER_SAMPLES, chan.lastGains, g);
        } else {
            simdProcessor->MixSoundSixSpeakerMono(mixBuffer, samples, MIXBUFFER_SAMPLES, chan.lastGains, g);
        }
    } else {
        if (stereo) {
            simdProcessor->MixSoundTwoSpeakerStereo(mixBuffer, samples, MIXBUFFER_SAMPLES, chan.lastGains, g);
        } else {
            simdProcessor->MixSoundTwoSpeakerMono(mixBuffer, samples, MIXBUFFER_SAMPLES, chan.lastGains, g);
        }
    }
    memcpy(chan.lastGains, g, sizeof(g));
}
