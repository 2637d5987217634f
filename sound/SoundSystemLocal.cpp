// The sound system: OpenAL start-up and shut-down, the shared source table, the sound clock
// and its mixing steps, the decibel table, the sound variables and commands.
#include "sound/SoundSystemLocal.h"

#include <AL/alext.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/math/Math.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/MemoryReport.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "sound/AlsaMessages.h"
#include "sound/EmitterChannel.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundEmitterLocal.h"
#include "sound/SoundWorldLocal.h"

// Runs the OpenAL side of sound and the clock that mixing follows. Init resets the state, fills
// the decibel table, opens a device and creates the sample cache and the sources; mixing starts
// only once InitHW has set hardwareRunning. A mixing step then works out a sound time, has the
// playing world mix a block for it and stores it in soundTime, which CurrentSampleTime hands out.
// Channels borrow OpenAL sources through AcquireSource, which may take one from another channel
// when none is free, and ReleaseSource returns them to the table. Shutdown undoes all this.
static const int SOUND_VAR = CVF_SOUND;
static const int RING_SAMPLES = MIXBUFFER_SAMPLES * ROOM_SLICES_IN_BUFFER;

static void ArgCompletion_MaxSoundsPerShader(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 10);
}

vxCVar s_noSound("s_noSound", "0", SOUND_VAR | CVF_BOOL | CVF_NOCHEAT, "");
vxCVar s_device("s_device", "default", SOUND_VAR | CVF_NOCHEAT | CVF_ARCHIVE,
                "the audio device to use ('default' for the default audio device)");
vxCVar s_quadraticFalloff("s_quadraticFalloff", "1", SOUND_VAR | CVF_BOOL, "");
vxCVar s_drawSounds("s_drawSounds", "0", SOUND_VAR | CVF_INTEGER, "", 0, 2);
vxCVar s_showStartSound("s_showStartSound", "0", SOUND_VAR | CVF_BOOL, "");
vxCVar s_useOcclusion("s_useOcclusion", "1", SOUND_VAR | CVF_BOOL, "");
vxCVar s_maxSoundsPerShader("s_maxSoundsPerShader", "0", SOUND_VAR | CVF_ARCHIVE, "", 0, 10,
                            ArgCompletion_MaxSoundsPerShader);
vxCVar s_showLevelMeter("s_showLevelMeter", "0", SOUND_VAR | CVF_BOOL, "");
vxCVar s_constantAmplitude("s_constantAmplitude", "-1", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_minVolume6("s_minVolume6", "0", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_dotbias6("s_dotbias6", "0.8", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_minVolume2("s_minVolume2", "0.25", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_dotbias2("s_dotbias2", "1.1", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_spatializationDecay("s_spatializationDecay", "2", SOUND_VAR | CVF_ARCHIVE | CVF_FLOAT, "");
vxCVar s_reverse("s_reverse", "0", SOUND_VAR | CVF_ARCHIVE | CVF_BOOL, "");
vxCVar s_meterTopTime("s_meterTopTime", "2000", SOUND_VAR | CVF_ARCHIVE | CVF_INTEGER, "");
vxCVar s_volume("s_volume_dB", "0", SOUND_VAR | CVF_ARCHIVE | CVF_FLOAT, "volume in dB");
vxCVar s_playDefaultSound("s_playDefaultSound", "1", SOUND_VAR | CVF_ARCHIVE | CVF_BOOL,
                          "play a beep for missing sounds");
vxCVar s_subFraction("s_subFraction", "0.75", SOUND_VAR | CVF_ARCHIVE | CVF_FLOAT, "volume to subwoofer in 5.1");
vxCVar s_globalFraction("s_globalFraction", "0.8", SOUND_VAR | CVF_ARCHIVE | CVF_FLOAT,
                        "volume to all speakers when not spatialized");
vxCVar s_doorDistanceAdd("s_doorDistanceAdd", "150", SOUND_VAR | CVF_ARCHIVE | CVF_FLOAT,
                         "reduce sound volume with this distance when going through a door");
vxCVar s_singleEmitter("s_singleEmitter", "0", SOUND_VAR | CVF_INTEGER, "mute all sounds but this emitter");
vxCVar s_numberOfSpeakers("s_numberOfSpeakers", "2", SOUND_VAR | CVF_ARCHIVE, "number of speakers");
vxCVar s_force22kHz("s_force22kHz", "0", SOUND_VAR | CVF_BOOL, "");
vxCVar s_clipVolumes("s_clipVolumes", "1", SOUND_VAR | CVF_BOOL, "");
vxCVar s_realTimeDecoding("s_realTimeDecoding", "1", SOUND_VAR | CVF_BOOL | CVF_INIT, "");
vxCVar s_slowAttenuate("s_slowAttenuate", "1", SOUND_VAR | CVF_BOOL, "slowmo sounds attenuate over shorted distance");
vxCVar s_enviroSuitCutoffFreq("s_enviroSuitCutoffFreq", "2000", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_enviroSuitCutoffQ("s_enviroSuitCutoffQ", "2", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_reverbTime("s_reverbTime", "1000", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_reverbFeedback("s_reverbFeedback", "0.333", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_enviroSuitVolumeScale("s_enviroSuitVolumeScale", "0.9", SOUND_VAR | CVF_FLOAT, "");
vxCVar s_skipSlowtimeFX("s_skipSlowtimeFX", "0", SOUND_VAR | CVF_BOOL, "");
vxCVar s_useEAXReverb("s_useEAXReverb", "0", SOUND_VAR | CVF_BOOL | CVF_ARCHIVE, "use EFX reverb");
vxCVar s_decompressionLimit("s_decompressionLimit", "6", SOUND_VAR | CVF_INTEGER | CVF_ARCHIVE,
                            "specifies maximum uncompressed sample length in seconds");
vxCVar s_alReverbGain("s_alReverbGain", "0.5", SOUND_VAR | CVF_FLOAT | CVF_ARCHIVE,
                      "reduce reverb strength (0.0 to 1.0)", 0.0f, 1.0f);

// Only LookUpEFX changes this, so it keeps its value when a start opens no device.
int vxSoundSystemLocal::efxAvailable = -1;
bool vxSoundSystemLocal::useReverb = false;

// The section is the one Init takes, so a vxSoundLock in scope on one thread holds off a reset of
// the sound state on another.
vxSoundLock::vxSoundLock() { Sys_EnterCriticalSection(0); }
vxSoundLock::~vxSoundLock() { Sys_LeaveCriticalSection(0); }

vxSoundSystemLocal soundSystemLocal;
vxSoundSystem* soundSystem = &soundSystemLocal;

// The unsigned difference survives the counter's wrap: going from 0xFFFFFFF0 to 0x10 adds 32.
// Readings must not go backwards, since a step back of 1 would add 4294967295, and two calls must
// lie less than about 49 days apart. The first reading becomes the total as it stands.
int64_t vxMillisecondClock::Extend(uint32_t reading) {
    if (!started) {
        started = true;
        total = reading;
    } else {
        total += static_cast<uint32_t>(reading - last);
    }
    last = reading;
    return total;
}

static ALCdevice* OpenSystemDevice(const ALCchar* name) { return alcOpenDevice(name); }

// Names separated by zero bytes and ended by an empty one; null without the enumeration.
static const ALCchar* ListSystemDevices() {
    // Without the list OpenDevice skips its check and tries the requested name directly.
    if (!alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT")) {
        return nullptr;
    }
    return alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
}

static const vxSoundDeviceSeam systemDevices = {OpenSystemDevice, ListSystemDevices, nullptr};

// Only gives the fields a start value. The device, the sources and the decibel table wait for
// Init, which also moves finalMixBuffer to an aligned address.
vxSoundSystemLocal::vxSoundSystemLocal()
    : sampleCache(nullptr),
      reverbsLoaded(false),
      playingWorld(nullptr),
      lastWritePos(0),
      ringWraps(0),
      soundTime(0),
      nextWriteBlock(-1),
      mixAccumulator{},
      finalMixBuffer(mixAccumulator),
      hardwareRunning(false),
      muted(false),
      shuttingDown(false),
      stats{1, 0, 0, 0},
      gainTable{},
      device(nullptr),
      context(nullptr),
      sourceCount(0),
      generatedSources(0),
      sources{},
      meterTops{},
      meterTopTimes{},
      meterImage(nullptr),
      alDeferUpdates(nullptr),
      alProcessUpdates(nullptr),
      alGenEffects(nullptr),
      alDeleteEffects(nullptr),
      alIsEffect(nullptr),
      alEffecti(nullptr),
      alEffectf(nullptr),
      alEffectfv(nullptr),
      alGenFilters(nullptr),
      alDeleteFilters(nullptr),
      alIsFilter(nullptr),
      alFilteri(nullptr),
      alFilterf(nullptr),
      alGenAuxiliaryEffectSlots(nullptr),
      alDeleteAuxiliaryEffectSlots(nullptr),
      alIsAuxiliaryEffectSlot(nullptr),
      alAuxiliaryEffectSloti(nullptr),
      alAuxiliaryEffectSlotf(nullptr),
      deviceSeam(&systemDevices),
      clock(Sys_Milliseconds),
      commandsAdded(false) {}

vxSoundSystemLocal::~vxSoundSystemLocal() {}

// Keeps the pointer, so the seam must outlive its use; null goes back to the system's devices. A
// change takes effect when a device is next opened.
void vxSoundSystemLocal::SetDeviceSeam(const vxSoundDeviceSeam* seam) { deviceSeam = seam ? seam : &systemDevices; }

// ---- console commands ----

static const char* FormatName(const vxSoundSample* sample) {
    return sample->format.wFormatTag == WAVE_FORMAT_TAG_OGG ? "OGG" : "WAV";
}

static void ListSounds_f(const vxCmdArgs& args) {
    vxSoundCache* cache = soundSystemLocal.sampleCache;
    if (!cache) {
        common->Printf("No sound.\n");
        return;
    }
    const char* filter = args.Argc() > 1 ? args.Argv(1) : nullptr;
    int totalSounds = 0, totalSamples = 0, totalMemory = 0;
    for (int i = 0; i < cache->GetNumObjects(); i++) {
        const vxSoundSample* sample = cache->SampleByIndex(i);
        if (!sample || (filter && vxStr::FindText(sample->name.c_str(), filter, false) < 0)) {
            continue;
        }
        const char* state = sample->isDefault ? "(DEFAULTED)" : sample->purged ? "(PURGED)" : "";
        common->Printf("%s %dkHz %6dms %5dkB %4s %s%s\n", sample->format.nChannels == 2 ? "ST" : "  ",
                       static_cast<int>(sample->format.nSamplesPerSec / 1000), sample->LengthIn44kSamples() / 44,
                       sample->dataBytes >> 10, FormatName(sample), sample->name.c_str(), state);
        totalSounds++;
        // Purged samples count as sounds only, and data in a hardware buffer is left out of the
        // system memory sum.
        if (!sample->purged) {
            totalSamples += sample->decodedValues;
            if (!sample->inHardwareBuffer) {
                totalMemory += sample->dataBytes;
            }
        }
    }
    common->Printf("%8d total sounds\n", totalSounds);
    common->Printf("%8d total samples loaded\n", totalSamples);
    common->Printf("%8d kB total system memory used\n", totalMemory >> 10);
}

// The sound world that plays, with its emitters; warns and gives null when none plays.
static vxSoundWorldLocal* PlayingWorldOrWarn(const char* what) {
    vxSoundWorldLocal* world = static_cast<vxSoundWorldLocal*>(soundSystemLocal.GetPlayingSoundWorld());
    if (!world) {
        common->Warning("%s: no sound world is playing", what);
    }
    return world;
}

// Percentage of a channel's sample played so far.
static int PercentPlayed(const vxEmitterChannel& chan) {
    const int localTime = static_cast<int>(soundSystemLocal.CurrentSampleTime()) - chan.startTime;
    const int length = chan.sample->LengthIn44kSamples() * chan.sample->format.nChannels;
    if (length <= 0) {
        return 100;
    }
    if (localTime <= length) {
        // For one channel of 88200 samples, a local time of 22050 gives 25. The 64-bit product
        // matters from 21474837 samples on, where 100 times the value no longer fits an int.
        return static_cast<int>(static_cast<int64_t>(localTime) * 100 / length);
    }
    if (chan.parms.soundShaderFlags & SSF_LOOPING) {
        // A loop counts within its current round: 100000 leaves 11800 of 88200, which gives 13.
        return static_cast<int>(static_cast<int64_t>(localTime % length) * 100 / length);
    }
    return 100;
}

// Two passes over the same channels print the waiting decoders before the active ones, each kind
// with its own numbering. A decoder without a current sample counts as waiting. With no world the
// counts are zero, but the block memory is still reported.
static void ListSoundDecoders_f(const vxCmdArgs&) {
    vxSoundWorldLocal* world = PlayingWorldOrWarn("listSoundDecoders");
    int waiting = 0, active = 0;
    if (world) {
        for (int pass = 0; pass < 2; pass++) {
            for (int e = 0; e < world->emitters.Num(); e++) {
                const vxSoundEmitterLocal* emitter = world->emitters[e];
                if (!emitter) {
                    continue;
                }
                for (const vxEmitterChannel& chan : emitter->channels) {
                    if (!chan.decoder || !chan.sample) {
                        continue;
                    }
                    const bool decoding = chan.decoder->GetSample() != nullptr;
                    if (pass == 0 && !decoding) {
                        common->Printf("%3d waiting %s: %s\n", waiting++, FormatName(chan.sample),
                                       chan.sample->name.c_str());
                    } else if (pass == 1 && decoding) {
                        common->Printf("%3d decoding %3d%% %s: %s\n", active++, PercentPlayed(chan),
                                       FormatName(chan.sample), chan.sample->name.c_str());
                    }
                }
            }
        }
    }
    common->Printf("%d decoders\n", waiting + active);
    common->Printf("%d waiting decoders\n", waiting);
    common->Printf("%d active decoders\n", active);
    common->Printf("%d kB decoder memory in %d blocks\n", vxSampleDecoder::GetUsedBlockMemory() >> 10,
                   vxSampleDecoder::GetNumUsedBlocks());
}

static void ReloadSounds_f(const vxCmdArgs& args) {
    vxSoundCache* cache = soundSystemLocal.sampleCache;
    if (!cache) {
        return;
    }
    // While muted, MixPlayingWorld leaves the world alone, so no new block is mixed from samples
    // that are being replaced.
    soundSystemLocal.SetMute(true);
    cache->ReloadSamples(args.Argc() == 2);
    soundSystemLocal.SetMute(false);
    common->Printf("sound: changed sounds reloaded\n");
}

static void TestSound_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("Usage: testSound <file>\n");
        return;
    }
    if (vxSoundWorld* world = soundSystemLocal.GetPlayingSoundWorld()) {
        world->PlayLocalShader(args.Argv(1), -1);
    }
}

static void ArgCompletion_SoundName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "sound/", false, ".wav", ".ogg", ".mp3", nullptr);
}

// Restarts the mixing state, not OpenAL: the device, context, sources and cache stay as they are,
// so a new s_device waits for the next Init. The speaker count is checked again.
static void SoundReinit_f(const vxCmdArgs&) {
    soundSystemLocal.SetMute(true);
    soundSystemLocal.ShutdownHW();
    soundSystemLocal.InitHW();
    soundSystemLocal.SetMute(false);
}

// Shutdown removes commands by these names, so one added in AddCommands must be listed here as
// well or it stays registered.
static const char* const SOUND_COMMANDS[] = {"listSounds", "listSoundDecoders", "reloadSounds", "testSound",
                                             "s_restart"};

void vxSoundSystemLocal::AddCommands() {
    cmdSystem->AddCommand("listSounds", ListSounds_f, CMDF_SOUND, "lists all sounds");
    cmdSystem->AddCommand("listSoundDecoders", ListSoundDecoders_f, CMDF_SOUND, "list active sound decoders");
    cmdSystem->AddCommand("reloadSounds", ReloadSounds_f, CMDF_SOUND | CMDF_CHEAT, "reloads all sounds");
    cmdSystem->AddCommand("testSound", TestSound_f, CMDF_SOUND | CMDF_CHEAT, "tests a sound", ArgCompletion_SoundName);
    cmdSystem->AddCommand("s_restart", SoundReinit_f, CMDF_SOUND, "restarts the sound system");
    commandsAdded = true;
}

// ---- start and stop ----

template <class fn>
static void LookUp(fn& entry, const char* name) {
    entry = reinterpret_cast<fn>(alGetProcAddress(name));
}

void vxSoundSystemLocal::Init() {
    // "reloadEngine" starts the sound system again while the asynchronous tic runs, and the tic
    // reads this state under critical section 0.
    Sys_EnterCriticalSection(0);
    hardwareRunning = muted = shuttingDown = false;
    // -1 lets the first AsyncUpdate start at whatever block the clock is in.
    nextWriteBlock = -1;
    playingWorld = nullptr;
    sampleCache = nullptr;
    lastWritePos = 0;
    ringWraps = 0;
    soundTime = 0;
    wallClock.Reset();
    writeClock.Reset();
    idleClock.Reset();
    Sys_LeaveCriticalSection(0);

    gainTable[0] = std::pow(2.0f, -10.0f);
    // Steps of a tenth of a decibel from -60 dB, with 6 dB doubling the gain: entry 600 is 0 dB
    // and holds 1, entry 540 is -6 dB and holds 0.5.
    for (int k = 1; k < SOUND_DECIBEL_TABLE; k++) {
        gainTable[k] = std::pow(2.0f, static_cast<float>(k - 600) * (1.0f / 60.0f));
    }
    uintptr_t address = reinterpret_cast<uintptr_t>(mixAccumulator);
    // Moves up to the next 16-byte boundary: an address ending in 4 needs 12 bytes, which is three
    // floats, and an aligned one needs none. The array must therefore have three floats to spare.
    finalMixBuffer = mixAccumulator + ((16 - (address & 15)) & 15) / sizeof(float);

    // With sound disabled no context or cache is created and InitHW refuses to start; the commands
    // are added all the same.
    if (s_noSound.GetBool()) {
        common->Printf("Sound disabled with s_noSound 1 !\n");
    } else {
        OpenDevice();
    }
    AddCommands();
    common->Printf("sound system initialized.\n");
    common->Printf("--------------------------------------\n");
}

ALCdevice* vxSoundSystemLocal::OpenNamedDevice(const char* name) { return deviceSeam->openDevice(name); }

// The order matters: the context needs a device, and the extension tests, the entry points and the
// sources need a current context. A failure returns with device and context null and no cache,
// which InitHW and the commands take as having no sound.
void vxSoundSystemLocal::OpenDevice() {
    common->Printf("Setup OpenAL device and context\n");
    const char* requested = s_device.GetString();
    if (!requested[0] || vxStr::CompareNoCase(requested, "default") == 0) {
        // A null name makes alcOpenDevice pick the default device.
        requested = nullptr;
    }
    const char* openName = requested;
    if (const char* list = deviceSeam->allDevices()) {
        bool found = false;
        // Two names lie in the list as first, zero, second, zero, zero. Stepping by the length
        // plus one reaches the empty entry that ends it.
        for (const char* entry = list; entry && entry[0]; entry += strlen(entry) + 1) {
            const bool active = requested && vxStr::CompareNoCase(entry, requested) == 0;
            common->Printf("OpenAL: found device '%s'%s", entry, active ? " (ACTIVE)\n" : "\n");
            found = found || active;
        }
        if (requested && !found) {
            common->Printf("OpenAL: device %s not found, using default\n", requested);
            openName = nullptr;
        }
    }
    {
        // The listing above has loaded OpenAL's back end, whose library may be ALSA.
        const vxAlsaMessageRoute alsaMessages;
        device = OpenNamedDevice(openName);
        // Only a failed name gets a second try, since null has already asked for the default.
        if (!device && openName) {
            common->Printf("OpenAL: failed to open device '%s' (0x%x), trying default...\n", openName, alGetError());
            device = OpenNamedDevice(nullptr);
        }
    }
    if (!device) {
        common->Printf("OpenAL: failed to open default device (0x%x), disabling sound\n", alGetError());
        context = nullptr;
        return;
    }
    context = alcCreateContext(device, deviceSeam->contextAttributes);
    if (!context) {
        common->Printf("OpenAL: failed to create context (0x%x), disabling sound\n", alcGetError(device));
        // Closed here and set to null so that Shutdown does not close it again.
        alcCloseDevice(device);
        device = nullptr;
        return;
    }
    vxSampleDecoder::Init();
    sampleCache = new vxSoundCache;
    alcMakeContextCurrent(context);
    common->Printf("OpenAL vendor: %s\n", alGetString(AL_VENDOR));
    common->Printf("OpenAL renderer: %s\n", alGetString(AL_RENDERER));
    common->Printf("OpenAL version: %s\n", alGetString(AL_VERSION));
    LookUpEFX();
    alDeferUpdates = nullptr;
    alProcessUpdates = nullptr;
    // BeginBlock and EndBlock use these two only as a pair and otherwise suspend the context.
    if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
        LookUp(alDeferUpdates, "alDeferUpdatesSOFT");
        LookUp(alProcessUpdates, "alProcessUpdatesSOFT");
    }
    GenerateSources();
    reverbsLoaded = false;
    // Must follow LookUpEFX, which turns the variable off when EFX is not there. Later changes to
    // the variable wait for the next opening of a device.
    useReverb = s_useEAXReverb.GetBool();
}

void vxSoundSystemLocal::LookUpEFX() {
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
        common->Printf("OpenAL: found EFX extension\n");
        efxAvailable = 1;
        LookUp(alGenEffects, "alGenEffects");
        LookUp(alDeleteEffects, "alDeleteEffects");
        LookUp(alIsEffect, "alIsEffect");
        LookUp(alEffecti, "alEffecti");
        LookUp(alEffectf, "alEffectf");
        LookUp(alEffectfv, "alEffectfv");
        LookUp(alGenFilters, "alGenFilters");
        LookUp(alDeleteFilters, "alDeleteFilters");
        LookUp(alIsFilter, "alIsFilter");
        LookUp(alFilteri, "alFilteri");
        LookUp(alFilterf, "alFilterf");
        LookUp(alGenAuxiliaryEffectSlots, "alGenAuxiliaryEffectSlots");
        LookUp(alDeleteAuxiliaryEffectSlots, "alDeleteAuxiliaryEffectSlots");
        LookUp(alIsAuxiliaryEffectSlot, "alIsAuxiliaryEffectSlot");
        LookUp(alAuxiliaryEffectSloti, "alAuxiliaryEffectSloti");
        LookUp(alAuxiliaryEffectSlotf, "alAuxiliaryEffectSlotf");
    } else {
        common->Printf("OpenAL: EFX extension not found\n");
        efxAvailable = 0;
        s_useEAXReverb.SetBool(false);
        // Cleared because an earlier start on another device may have filled them.
        alGenEffects = nullptr;
        alDeleteEffects = nullptr;
        alIsEffect = nullptr;
        alEffecti = nullptr;
        alEffectf = nullptr;
        alEffectfv = nullptr;
        alGenFilters = nullptr;
        alDeleteFilters = nullptr;
        alIsFilter = nullptr;
        alFilteri = nullptr;
        alFilterf = nullptr;
        alGenAuxiliaryEffectSlots = nullptr;
        alDeleteAuxiliaryEffectSlots = nullptr;
        alIsAuxiliaryEffectSlot = nullptr;
        alAuxiliaryEffectSloti = nullptr;
        alAuxiliaryEffectSlotf = nullptr;
    }
}

// Asks for sources one at a time until OpenAL refuses or the table is full, so the count found is
// what the device really gives.
void vxSoundSystemLocal::GenerateSources() {
    sourceCount = 0;
    for (int i = 0; i < SOUND_MAX_SOURCES; i++) {
        // Clears an older error that would otherwise be taken for a refused source.
        alGetError();
        ALuint handle = 0;
        alGenSources(1, &handle);
        if (alGetError() != AL_NO_ERROR) {
            break;
        }
        sources[sourceCount] = {handle, 0, nullptr, false, false, false};
        // Turns off OpenAL's own attenuation by distance.
        alSourcef(handle, AL_ROLLOFF_FACTOR, 0.0f);
        sourceCount++;
    }
    // Shutdown deletes by this full count, while AcquireSource sees only the reduced one. With
    // fewer sources than the reserve the reduced count goes negative, and AcquireSource then gives
    // 0.
    generatedSources = sourceCount;
    common->Printf("OpenAL: found %d hardware voices\n", sourceCount);
    // Eight stay out of the channels' reach.
    sourceCount -= SOUND_RESERVED_SOURCES;
}

// Puts the speaker count right even when sound cannot start. After that it only sets flags: the
// mixing steps return at once unless hardwareRunning is set and shuttingDown is clear.
bool vxSoundSystemLocal::InitHW() {
    const int speakers = s_numberOfSpeakers.GetInteger();
    if (speakers != 2 && speakers != 6) {
        common->Warning("invalid value for s_numberOfSpeakers. Use either 2 or 6");
        s_numberOfSpeakers.SetInteger(2);
    }
    if (s_noSound.GetBool() || !context) {
        return false;
    }
    s_numberOfSpeakers.SetInteger(s_numberOfSpeakers.GetInteger());
    hardwareRunning = true;
    shuttingDown = false;
    return true;
}

bool vxSoundSystemLocal::ShutdownHW() {
    if (!hardwareRunning) {
        return false;
    }
    // Steps that begin after this return at once. The sleep gives one already running 100 ms to
    // finish before hardwareRunning drops and the meter image is freed.
    shuttingDown = true;
    Sys_Sleep(100);
    common->Printf("Shutting down sound hardware\n");
    hardwareRunning = false;
    delete[] meterImage;
    meterImage = nullptr;
    return true;
}

// Objects go before their owners: the sources let go of their buffers before the cache is deleted,
// the context is made non-current before it is destroyed, and the device closes after its context.
// The counts and pointers are cleared on the way, so a second call finds no source, cache, context
// or device to free.
void vxSoundSystemLocal::Shutdown() {
    ShutdownHW();
    reverbs.Clear();
    reverbsLoaded = false;
    for (int i = 0; i < generatedSources; i++) {
        alSourceStop(sources[i].handle);
        // OpenAL does not delete a buffer that is still attached to a source.
        alSourcei(sources[i].handle, AL_BUFFER, 0);
        alDeleteSources(1, &sources[i].handle);
        sources[i] = {};
    }
    sourceCount = generatedSources;
    generatedSources = 0;
    delete sampleCache;
    sampleCache = nullptr;
    alcMakeContextCurrent(nullptr);
    if (context) {
        alcDestroyContext(context);
    }
    if (device) {
        alcCloseDevice(device);
    }
    context = nullptr;
    device = nullptr;
    vxSampleDecoder::Shutdown();
    // Set only by AddCommands, so a Shutdown without an Init leaves the command system alone.
    if (commandsAdded) {
        for (const char* name : SOUND_COMMANDS) {
            cmdSystem->RemoveCommand(name);
        }
        commandsAdded = false;
    }
}

// ---- the sound clock and mixing ----

int vxSoundSystemLocal::FadeSamples(float seconds) {
    // Dividing by the samples of two milliseconds, not one, leaves room to spare, so a very long
    // fade of either sign stops at the limit instead of overflowing in MsToSamples.
    const int longestMs = INT_MAX / MsToSamples(2);
    int ms = vxMath::FloatToIntSat(seconds * 1000.0f);
    ms = ms > longestMs ? longestMs : (ms < -longestMs ? -longestMs : ms);
    return MsToSamples(ms);
}

int vxSoundSystemLocal::Speakers() const { return s_numberOfSpeakers.GetInteger(); }

// Holds back the source changes of a block so that they apply together.
void vxSoundSystemLocal::BeginBlock() {
    // Both entry points are required because EndBlock tests the same pair: a block begun one way
    // must end the same way.
    if (alDeferUpdates && alProcessUpdates) {
        alDeferUpdates();
    } else {
        alcSuspendContext(context);
    }
}

void vxSoundSystemLocal::EndBlock() {
    if (alDeferUpdates && alProcessUpdates) {
        alProcessUpdates();
    } else {
        alcProcessContext(context);
    }
}

// A skipped step leaves buffer as it was, so finalMixBuffer, and with it the level meter, keeps
// the block mixed before.
void vxSoundSystemLocal::MixPlayingWorld(int64_t time, int speakers, float* buffer) {
    vxSoundWorldLocal* world = static_cast<vxSoundWorldLocal*>(playingWorld);
    // A capturing world is mixed by its own capture, block by block.
    if (muted || !world || world->Capturing()) {
        return;
    }
    world->MixBlock(static_cast<int>(time), speakers, buffer);
}

vxSoundWorld* vxSoundSystemLocal::AllocSoundWorld(vxRenderWorld* renderWorld) {
    vxSoundWorldLocal* world = new vxSoundWorldLocal;
    world->Setup(renderWorld);
    return world;
}

// May be called at any rate: it works only when the clock is in the block it waits for, and then
// mixes for the start of the block after. With the clock in block 3 of the ring, block 4 becomes
// the next to wait for and its start gives the new sound time.
int vxSoundSystemLocal::AsyncUpdate(int inTime) {
    if (!hardwareRunning || shuttingDown) {
        return 0;
    }
    // The wall clock, not inTime, decides the block.
    const int64_t position = wallClock.Extend(clock()) * 441 / 10;
    // 44.1 samples pass in a millisecond, so 1000 ms is position 44100, which is then folded into
    // the ring.
    const int block = static_cast<int>((position % RING_SAMPLES) / MIXBUFFER_SAMPLES);
    if (nextWriteBlock == -1) {
        nextWriteBlock = block;
    }
    if (block != nextWriteBlock) {
        return 0;
    }
    stats.runs++;
    stats.activeSounds = 0;
    const int speakers = Speakers();
    nextWriteBlock = (block + 1) % ROOM_SLICES_IN_BUFFER;
    const int newPosition = nextWriteBlock * MIXBUFFER_SAMPLES;
    // A position lower than the last means that a round is complete. Counting it keeps the sound
    // time rising: after the last block, position 0 of the next round lies exactly one block
    // further on.
    if (newPosition < lastWritePos) {
        ringWraps++;
    }
    lastWritePos = newPosition;
    const int64_t newSoundTime = ringWraps * RING_SAMPLES + newPosition;
    if (newSoundTime - soundTime > MIXBUFFER_SAMPLES) {
        stats.missedWindow++;
    }
    BeginBlock();
    MixPlayingWorld(newSoundTime, speakers, finalMixBuffer);
    EndBlock();
    // Set after the mix, so during it CurrentSampleTime still gives the time of the step before.
    soundTime = newSoundTime;
    // Measured from inTime, so time lost before this call counts too.
    stats.timeInProcess = static_cast<int>(clock() - static_cast<unsigned int>(inTime));
    return stats.timeInProcess;
}

// Mixes on each call at the time the caller gives, without waiting for a block as AsyncUpdate
// does.
int vxSoundSystemLocal::AsyncUpdateWrite(int inTime) {
    if (!hardwareRunning || shuttingDown) {
        return 0;
    }
    // Rounded to the nearest multiple of 8 samples.
    const int64_t ms = writeClock.Extend(static_cast<uint32_t>(inTime));
    // 10 ms is 441 samples; adding 4 gives 445, and clearing the low three bits leaves 440.
    const int64_t sampleTime = (ms * 441 / 10 + 4) & ~int64_t(7);
    const int speakers = Speakers();
    BeginBlock();
    MixPlayingWorld(sampleTime, speakers, finalMixBuffer);
    EndBlock();
    soundTime = sampleTime;
    return static_cast<int>(clock() - static_cast<unsigned int>(inTime));
}

// The caller chooses both the time and the buffer. Source changes are not grouped by BeginBlock
// and EndBlock here.
int vxSoundSystemLocal::AsyncMix(int mixTime, float* mixBuffer) {
    if (!hardwareRunning || shuttingDown) {
        return 0;
    }
    const unsigned int start = clock();
    MixPlayingWorld(mixTime, Speakers(), mixBuffer);
    soundTime = mixTime;
    return static_cast<int>(clock() - start);
}

int64_t vxSoundSystemLocal::CurrentSampleTime() {
    if (hardwareRunning) {
        return soundTime;
    }
    // Keeps time moving while the hardware is not running, on a clock of its own: 10 ms adds 1764.
    return idleClock.Extend(clock()) * 1764 / 10;
}

// The gain is 2 to the power of dB / 6. For -6 dB the index is 54 * 10 = 540, which holds 0.5;
// fractions of a tenth are cut off, so -6.05 uses entry 539. From 60 dB up the power is computed
// instead of looked up, and at -60 dB or below the result is exactly 0.
float vxSoundSystemLocal::DecibelsToGain(float dB) const {
    if (dB == 0.0f) {
        return 1.0f;
    }
    if (dB <= -60.0f) {
        return 0.0f;
    }
    if (dB >= 60.0f) {
        return std::pow(2.0f, dB * (1.0f / 6.0f));
    }
    return gainTable[static_cast<int>((dB + 60.0f) * 10.0f)];
}

// ---- the source table ----

ALuint vxSoundSystemLocal::AcquireSource(vxEmitterChannel* channel, bool looping, bool stereo) {
    // The search starts from the present and compares strictly, so a source acquired at this same
    // clock reading is not taken away again.
    unsigned int quietOneShotTime = clock();
    unsigned int quietLoopTime = clock();
    unsigned int audibleOneShotTime = clock();
    const unsigned int now = clock();
    if (sourceCount <= 0) {
        return 0;
    }
    // The order of choice is a free source, the oldest quiet one-shot, the oldest quiet loop, then
    // the oldest audible one-shot. An audible loop is never taken, so a table full of them gives 0
    // and the new sound gets no source.
    int chosen = -1, quietOneShot = -1, quietLoop = -1, audibleOneShot = -1;
    for (int i = 0; i < sourceCount; i++) {
        const vxOpenALSource& s = sources[i];
        if (!s.inUse) {
            chosen = i;
            break;
        }
        // Quiet means below one step of a 16-bit sample.
        const bool quiet = s.channel && s.channel->lastVolume < 1.0f / 32768.0f;
        if (s.looping && quiet) {
            if (s.startTime < quietLoopTime) {
                quietLoopTime = s.startTime;
                quietLoop = i;
            }
        } else if (!s.looping && quiet) {
            if (s.startTime < quietOneShotTime) {
                quietOneShotTime = s.startTime;
                quietOneShot = i;
            }
        } else if (!s.looping) {
            if (s.startTime < audibleOneShotTime) {
                audibleOneShotTime = s.startTime;
                audibleOneShot = i;
            }
        }
    }
    if (chosen < 0) {
        chosen = quietOneShot >= 0 ? quietOneShot : quietLoop >= 0 ? quietLoop : audibleOneShot;
    }
    if (chosen < 0) {
        return 0;
    }
    vxOpenALSource& entry = sources[chosen];
    if (vxEmitterChannel* holder = entry.channel) {
        // A loop is only marked as pending and can start again, while a one-shot ends for good.
        // The old flag must be read here, before the entry gets its new values.
        if (entry.looping) {
            holder->pendingStart = true;
        } else {
            holder->EndChannel();
        }
        holder->DropSource();
    }
    // Filled in after the holder has let go, as ReleaseSource clears the entry of the handle it is
    // given.
    entry.startTime = now;
    entry.channel = channel;
    entry.looping = looping;
    entry.stereo = stereo;
    entry.inUse = true;
    return entry.handle;
}

// Breaks the link on both sides, in the channel and in the table. The OpenAL source is not stopped
// here, and a handle that is not in the table changes nothing.
void vxSoundSystemLocal::ReleaseSource(ALuint handle) {
    for (int i = 0; i < sourceCount; i++) {
        vxOpenALSource& s = sources[i];
        if (s.handle != handle) {
            continue;
        }
        if (s.channel) {
            s.channel->source = 0;
        }
        s.startTime = 0;
        s.channel = nullptr;
        s.inUse = s.looping = s.stereo = false;
    }
}

// ---- level loading and reports ----

void vxSoundSystemLocal::BeginLevelLoad() {
    if (!hardwareRunning) {
        return;
    }
    // Not tested for null: InitHW starts only with a context, and OpenDevice creates the cache
    // once it has one.
    sampleCache->BeginLevelLoad();
    if (reverbsLoaded) {
        reverbs.Clear();
        reverbsLoaded = false;
    }
}

void vxSoundSystemLocal::EndLevelLoad(const char* mapName) {
    if (!hardwareRunning) {
        return;
    }
    sampleCache->EndLevelLoad();
    if (!useReverb) {
        return;
    }
    // The map maps/city/docks gives efxs/docks.efx. When the file does not load, reverbsLoaded
    // stays false and the level goes on without it.
    vxStr base = mapName;
    base.StripPath();
    base.SetFileExtension(".efx");
    vxStr fileName = "efxs/";
    fileName += base.c_str();
    reverbsLoaded = reverbs.LoadFile(fileName.c_str(), false);
    common->Printf(reverbsLoaded ? "sound: found %s\n" : "sound: missing %s\n", fileName.c_str());
}

void vxSoundSystemLocal::PrintMemInfo(memoryReport_t* report) {
    if (sampleCache) {
        sampleCache->PrintMemInfo(report);
    }
}

// An index is emitter * 8 + channel, and the search begins one past the given one: 10 is emitter
// 1, channel 2, so it starts at channel 3, while 15 rolls over to emitter 2, channel 0. Only
// channels whose decoder has a sample count as active.
int vxSoundSystemLocal::GetSoundDecoderInfo(int index, soundDecoderInfo_t& info) {
    vxSoundWorldLocal* world = PlayingWorldOrWarn("GetSoundDecoderInfo");
    if (!world) {
        return -1;
    }
    int e = 0, c = 0;
    if (index >= 0) {
        e = index >> 3;
        c = (index & 7) + 1;
        if (c == SOUND_MAX_CHANNELS) {
            e++;
            c = 0;
        }
    }
    // Setting c to 0 here lets just the first emitter start part-way through its channels.
    for (; e < world->emitters.Num(); e++, c = 0) {
        const vxSoundEmitterLocal* emitter = world->emitters[e];
        if (!emitter) {
            continue;
        }
        for (; c < SOUND_MAX_CHANNELS; c++) {
            const vxEmitterChannel& chan = emitter->channels[c];
            const vxSoundSample* sample = chan.decoder ? chan.decoder->GetSample() : nullptr;
            if (!sample) {
                continue;
            }
            info.name = sample->name;
            info.format = FormatName(sample);
            info.numChannels = sample->format.nChannels;
            info.numSamplesPerSecond = static_cast<int>(sample->format.nSamplesPerSec);
            info.num44kHzSamples = sample->LengthIn44kSamples();
            info.numBytes = sample->dataBytes;
            info.looping = (chan.parms.soundShaderFlags & SSF_LOOPING) != 0;
            info.lastVolume = chan.lastVolume;
            info.start44kHzTime = chan.startTime;
            info.current44kHzTime = static_cast<int>(CurrentSampleTime());
            return e * SOUND_MAX_CHANNELS + c;
        }
    }
    return -1;
}
