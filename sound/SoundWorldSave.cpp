// The sound world in save games and demos (one layout for both, plus the demo's sound
// commands), and capture: raw 16-bit files per speaker, joined into a stereo WAVE file.
// Readers trust nothing: every count, index and length is checked before it is used.
#include <climits>
#include <cstring>

#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/DemoFile.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundEmitterLocal.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"

namespace {

// Reads of a save game or demo that end in the engine's Error when the stream is short.
class vxSoundReader {
public:
    // The file is borrowed: the reader neither closes it nor keeps a position of its own, so
    // several readers over one stream simply carry on from each other. The operation text is held
    // by pointer and appears only in Fail's message.
    vxSoundReader(vxFile* file, const char* operation) : f(file), what(operation) {}

    // Serves fields without a typed reader: padding, string text and the raw bytes at the end of
    // the world layout. A count below the one asked for is a failure, never a partial result.
    void Bytes(void* data, int count) {
        if (f->Read(data, count) != count) {
            Fail("unexpected end of data");
        }
    }
    // The typed readers compare the returned byte count with the stored size of the value, here 4,
    // so a value cut off by the end of the stream goes to Fail.
    int Int() {
        int v = 0;
        if (f->ReadInt(v) != 4) {
            Fail("unexpected end of data");
        }
        return v;
    }
    float Float() {
        float v = 0.0f;
        if (f->ReadFloat(v) != 4) {
            Fail("unexpected end of data");
        }
        return v;
    }
    bool Bool() {
        bool v = false;
        if (f->ReadBool(v) != 1) {
            Fail("unexpected end of data");
        }
        return v;
    }
    vxVec3 Vec3() {
        vxVec3 v;
        // Three 4-byte floats make 12 bytes; the matrix below is nine floats, 36 bytes.
        if (f->ReadVec3(v) != 12) {
            Fail("unexpected end of data");
        }
        return v;
    }
    vxMat3 Mat3() {
        vxMat3 m;
        if (f->ReadMat3(m) != 36) {
            Fail("unexpected end of data");
        }
        return m;
    }
    // A name no longer than the limit and the bytes left.
    vxStr String() {
        // The length prefix is already consumed when BytesLeft is asked, so the limit covers the
        // characters alone. Negative lengths have to be refused here, before the value serves as a
        // read count and an array index.
        const int length = Int();
        if (length < 0 || length > SOUND_MAX_SAVED_NAME || length > BytesLeft()) {
            Fail("bad string length");
            return vxStr();
        }
        // One byte more than the longest accepted name: a length of 1024 puts the terminator at
        // text[1024], the last element.
        char text[SOUND_MAX_SAVED_NAME + 1];
        Bytes(text, length);
        text[length] = '\0';
        return vxStr(text);
    }
    // A shader or sample name: every one the writers store has text, and an empty one would be
    // looked up as a file of no name.
    vxStr Name(const char* kind) {
        vxStr name = String();
        if (name.Length() == 0) {
            Fail(kind);
        }
        return name;
    }
    // What a file of known length has left; demos are compressed streams of unknown length.
    int BytesLeft() {
        // A length of zero or less counts as unknown and yields INT_MAX, which leaves just the
        // fixed limits to bound a count. With a known length of 1000 and a position of 960 the
        // answer is 40.
        const int length = f->Length();
        return length > 0 ? length - f->Tell() : INT_MAX;
    }
    void Fail(const char* problem) { common->Error("vxSoundWorldLocal::%s: %s", what, problem); }

private:
    vxFile* f;
    const char* what;
};

}  // namespace

// ---- records ----

void vxSoundWorldLocal::WriteToSaveGameSoundShaderParams(vxFile* savefile, const vxSoundShaderParms* parms) {
    // Six 4-byte values, 24 bytes, without tag or version. Channels, emitter overrides and the
    // demo's update and modify commands share this record, so a change in order or size has to be
    // made in the reader too and alters all of them.
    savefile->WriteFloat(parms->minDistance);
    savefile->WriteFloat(parms->maxDistance);
    savefile->WriteFloat(parms->volume);
    savefile->WriteFloat(parms->shakes);
    savefile->WriteInt(parms->soundShaderFlags);
    savefile->WriteInt(parms->soundClass);
}

void vxSoundWorldLocal::ReadFromSaveGameSoundShaderParams(vxFile* savefile, vxSoundShaderParms* parms) {
    vxSoundReader in(savefile, "ReadFromSaveGame");
    parms->minDistance = in.Float();
    parms->maxDistance = in.Float();
    parms->volume = in.Float();
    parms->shakes = in.Float();
    parms->soundShaderFlags = in.Int();
    parms->soundClass = in.Int();
}

// Fixed-size record for one channel slot, written whether or not the slot is active. Pointers
// can't be stored, so zeros hold their places and WriteEmitter adds the names afterwards.
void vxSoundWorldLocal::WriteToSaveGameSoundChannel(vxFile* savefile, const vxEmitterChannel* chan) {
    savefile->WriteBool(chan->active);
    // Three filler bytes bring the one-byte flag up to 4 bytes; the reader skips the same three.
    savefile->WriteChar(0);
    savefile->WriteChar(0);
    savefile->WriteChar(0);
    savefile->WriteInt(chan->startTime);
    savefile->WriteInt(chan->gameStartTime);
    WriteToSaveGameSoundShaderParams(savefile, &chan->parms);
    savefile->WriteInt(0);  // sample, named after the channels
    savefile->WriteInt(chan->channelNumber);
    savefile->WriteInt(0);  // shader, likewise
    savefile->WriteInt(0);  // decoder
    savefile->WriteFloat(chan->diversity);
    savefile->WriteFloat(chan->lastVolume);
    // The number of gains is not stored: the size of the array is part of the layout, and changing
    // it shifts each field that follows.
    for (float gain : chan->lastGains) {
        savefile->WriteFloat(gain);
    }
    savefile->WriteInt(chan->fade.startTime);
    savefile->WriteInt(chan->fade.endTime);
    savefile->WriteFloat(chan->fade.startVolume);
    savefile->WriteFloat(chan->fade.endVolume);
}

// Restores the plain values and leaves sample, shader and decoder null. Times are still on the
// saved clock at this point; ReadEmitters resolves the names and moves the times for the channels
// listed after the records.
void vxSoundWorldLocal::ReadFromSaveGameSoundChannel(vxFile* savefile, vxEmitterChannel* chan) {
    vxSoundReader in(savefile, "ReadFromSaveGame");
    chan->active = in.Bool();
    char scratch[3];
    in.Bytes(scratch, 3);
    chan->startTime = in.Int();
    chan->gameStartTime = in.Int();
    ReadFromSaveGameSoundShaderParams(savefile, &chan->parms);
    // This word and the two read after channelNumber are the pointer placeholders. Their values
    // are dropped, but they must be read to keep the stream aligned.
    in.Int();
    chan->sample = nullptr;
    chan->channelNumber = in.Int();
    in.Int();
    in.Int();
    chan->shader = nullptr;
    chan->decoder = nullptr;
    chan->diversity = in.Float();
    chan->lastVolume = in.Float();
    for (float& gain : chan->lastGains) {
        gain = in.Float();
    }
    chan->fade.startTime = in.Int();
    chan->fade.endTime = in.Int();
    chan->fade.startVolume = in.Float();
    chan->fade.endVolume = in.Float();
}

// Stores one table slot. The slot's handle comes first, then the emitter's fields, all channel
// records, and last a list of the channels that have names to look up.
void vxSoundWorldLocal::WriteEmitter(vxFile* savefile, vxSoundEmitterLocal* emitter) {
    if (emitter->releaseState != Alive) {
        const int none = -1;
        // A slot that is not Alive shrinks to a handle of -1, so later emitters keep their table
        // positions. All bytes of -1 are equal, so this raw write reads back as -1 through ReadInt
        // in either byte order.
        savefile->Write(&none, 4);
        return;
    }
    // ReadEmitters demands that this index equals the slot's position in the table and raises an
    // error otherwise.
    savefile->WriteInt(emitter->index);
    savefile->WriteVec3(emitter->origin);
    savefile->WriteInt(emitter->listenerKey);
    WriteToSaveGameSoundShaderParams(savefile, &emitter->overrides);
    // The amplitude is the renderer's cache of a measure taken when it last drew the emitter, at
    // the sound clock's real time: no two runs share it, and a load's clock does not go on from
    // it. It is stored empty, so that the same tics save the same bytes.
    savefile->WriteFloat(0.0f);
    savefile->WriteInt(0);
    for (const vxEmitterChannel& chan : emitter->channels) {
        WriteToSaveGameSoundChannel(savefile, &chan);
    }
    savefile->WriteFloat(emitter->heardDistance);
    savefile->WriteBool(emitter->shaking);
    savefile->WriteInt(emitter->lastArea);
    savefile->WriteFloat(emitter->reach);
    savefile->WriteBool(emitter->sounding);
    savefile->WriteFloat(emitter->directDistance);
    savefile->WriteInt(emitter->releaseState);
    savefile->WriteVec3(emitter->heardOrigin);
    // Each entry is a channel number followed by shader name and sample name. A channel that is
    // inactive, or lacks either pointer, gets no entry and comes back from a load without shader
    // and sample.
    for (int j = 0; j < SOUND_MAX_CHANNELS; j++) {
        const vxEmitterChannel& chan = emitter->channels[j];
        if (chan.active && chan.shader && chan.sample) {
            savefile->WriteInt(j);
            savefile->WriteString(chan.shader->GetName());
            savefile->WriteString(chan.sample->name.c_str());
        }
    }
    // Ends the list: the reader takes channel numbers until it meets a negative one.
    savefile->WriteInt(-1);
}

// ---- the world layout ----

void vxSoundWorldLocal::WriteToSaveGame(vxFile* savefile) {
    // The listener leads the layout although ReadFromSaveGame discards it; removing it would move
    // everything behind it.
    savefile->WriteVec3(listenOrigin);
    savefile->WriteMat3(listenAxis);
    savefile->WriteInt(listenKey);
    savefile->WriteInt(gameTime);
    savefile->WriteInt(gameSoundTime);
    // The reference point for all stored sound times. For a paused world it is the moment of the
    // pause, so the time spent paused does not count as playing time after a load.
    savefile->WriteInt(pauseTime > 0 ? pauseTime : static_cast<int>(soundSystemLocal.CurrentSampleTime()));
    // The count includes the placeholder at index 0, which has no record: a count of 5 is followed
    // by 4 slots.
    savefile->WriteInt(emitters.Num());
    for (int i = 1; i < emitters.Num(); i++) {
        WriteEmitter(savefile, emitters[i]);
    }
    // Raw, in the host's byte order.
    const char slow = slowMotion ? 1 : 0;
    const char suit = enviroSuit ? 1 : 0;
    savefile->Write(&slow, 1);
    savefile->Write(&slowMotionSpeed, 4);
    savefile->Write(&suit, 1);
}

// Rebuilds the table from the stream. The current sample time is now, and offset is what must be
// added to a saved time to place it on the current clock.
void vxSoundWorldLocal::ReadEmitters(vxFile* savefile, int now, int offset) {
    vxSoundReader in(savefile, "ReadFromSaveGame");
    const int count = in.Int();
    // Every emitter past the placeholder takes at least its 4-byte handle.
    if (count < 1 || count > SOUND_MAX_SAVED_EMITTERS || (count - 1) > in.BytesLeft() / 4) {
        in.Fail("bad emitter count");
    }
    // The table reaches its full size before any record is read, so emitters[i] exists for each
    // handle below.
    while (emitters.Num() < count) {
        AppendEmitter();
    }
    for (int i = 1; i < count; i++) {
        const int handle = in.Int();
        // The slot was not Alive when saved. Nothing but the handle was stored, so the next word
        // already belongs to the next slot.
        if (handle < 0) {
            continue;
        }
        if (handle != i) {
            common->Error("vxSoundWorldLocal::ReadFromSaveGame: index mismatch");
        }
        vxSoundEmitterLocal* emitter = emitters[i];
        emitter->sounding = true;
        emitter->releaseState = Alive;
        emitter->origin = in.Vec3();
        emitter->listenerKey = in.Int();
        ReadFromSaveGameSoundShaderParams(savefile, &emitter->overrides);
        // An older save's cached measure lies on its own run's clock: measured afresh instead.
        in.Float();
        in.Int();
        emitter->amplitude = 0.0f;
        emitter->amplitudeTime = 0;
        for (vxEmitterChannel& chan : emitter->channels) {
            ReadFromSaveGameSoundChannel(savefile, &chan);
        }
        emitter->heardDistance = in.Float();
        emitter->shaking = in.Bool();
        emitter->lastArea = in.Int();
        emitter->reach = in.Float();
        emitter->sounding = in.Bool();
        emitter->directDistance = in.Float();
        emitter->releaseState = in.Int();
        // The state is compared as a range, which relies on Alive being the lowest and Released
        // the highest value of its enumeration.
        if (emitter->releaseState < Alive || emitter->releaseState > Released) {
            in.Fail("bad release state");
        }
        emitter->heardOrigin = in.Vec3();
        for (int j = in.Int(); j >= 0; j = in.Int()) {
            // The number indexes the channels array on the next line, so it is checked first;
            // negative values have already ended the loop.
            if (j >= SOUND_MAX_CHANNELS) {
                common->Error("vxSoundWorldLocal::ReadFromSaveGame: channel > SOUND_MAX_CHANNELS");
            }
            vxEmitterChannel& chan = emitter->channels[j];
            const vxStr shaderName = in.Name("empty shader name");
            const vxStr sampleName = in.Name("empty sample name");
            // The channel record left the decoder null, so a listed channel gets a new one here.
            // If a number is listed twice, the second entry keeps the decoder of the first.
            if (!chan.decoder) {
                chan.decoder = vxSampleDecoderAlloc();
            }
            // Without a declaration manager or a sample cache the channel keeps its times and
            // flags but has a null shader or sample.
            chan.shader = declManager ? declManager->FindSoundShader(shaderName.c_str(), true) : nullptr;
            vxSoundCache* cache = soundSystemLocal.sampleCache;
            chan.sample = cache ? cache->FindSound(sampleName.c_str(), false) : nullptr;
            // The saved times come from a file: moved to the new clock without wrapping.
            chan.startTime = vxSoundSystemLocal::SampleTimeAfter(chan.startTime, offset);
            // An active channel still has to be started on the new run, since no playing state
            // outside these fields was saved.
            chan.pendingStart = chan.active;
            // How far the sound has played, rounded up to a multiple of 8. With now at 50000 and
            // offset 30000, a saved start of 12005 becomes 42005; 7995 samples have passed, and
            // (7995 + 7) & ~7 gives 8000.
            chan.streamPosition =
                (vxSoundSystemLocal::SampleTimeAfter(now, -static_cast<int64_t>(chan.startTime)) + 7) & ~7;
            // A start time of 0 is left alone, so it can still be told from a real time. Otherwise
            // both ends move by the same offset and the fade keeps its length: 21000 to 25000
            // becomes 51000 to 55000 for an offset of 30000.
            if (chan.fade.startTime != 0) {
                chan.fade.startTime = vxSoundSystemLocal::SampleTimeAfter(chan.fade.startTime, offset);
                chan.fade.endTime = vxSoundSystemLocal::SampleTimeAfter(chan.fade.endTime, offset);
            }
        }
    }
}

// Replaces the whole world state from a save, or from a demo's DemoState record. It leaves the
// world paused at the current sample time, so the caller has to unpause it; ProcessDemoCommand
// does so at once.
void vxSoundWorldLocal::ReadFromSaveGame(vxFile* savefile) {
    // The timer thread mixes this world's emitters while they are rebuilt otherwise.
    vxSoundLock lock;
    // Clearing comes before reading, so the emitters of the old state do not mix with the loaded
    // table.
    ClearAllSoundEmitters();
    vxSoundReader in(savefile, "ReadFromSaveGame");
    in.Vec3();  // the listener: placed again by the game once the world is unpaused
    in.Mat3();
    in.Int();
    // The game time goes with the sound times restored here; keeping the old one would make
    // the next listener placement see a jump and move every restored start again.
    gameTime = in.Int();
    gameSoundTime = in.Int();
    const int savedSoundTime = in.Int();
    const int now = static_cast<int>(soundSystemLocal.CurrentSampleTime());
    pauseTime = now;
    // Negated as 64 bits, because the smallest int has no positive counterpart in 32 bits. Saved
    // at 20000 and loaded at 50000, the offset is 30000; it is negative when the current clock is
    // behind the saved one.
    const int offset = vxSoundSystemLocal::SampleTimeAfter(now, -static_cast<int64_t>(savedSoundTime));
    ReadEmitters(savefile, now, offset);
    // Saves below version 17 end after the emitters, so reading on would take bytes that are not
    // this world's. Without a session the fields are taken to be present.
    if (session && session->GetSaveGameVersion() < 17) {
        slowMotion = false;
        slowMotionSpeed = 0.0f;
        enviroSuit = false;
        return;
    }
    char slow = 0, suit = 0;
    // Six raw bytes in the order WriteToSaveGame wrote them: slow motion flag, speed, suit flag.
    in.Bytes(&slow, 1);
    in.Bytes(&slowMotionSpeed, 4);
    in.Bytes(&suit, 1);
    slowMotion = slow != 0;
    enviroSuit = suit != 0;
}

// ---- demos ----

void vxSoundWorldLocal::StartWritingDemo(vxDemoFile* demo) {
    // The first sound record is a full snapshot, so playback begins with the emitters that existed
    // when recording started. Later commands then refer to them by index.
    demoOut = demo;
    demo->WriteInt(DEMO_MARK_SOUND);
    demo->WriteInt(DemoState);
    WriteToSaveGame(demo);
}

// Only the pointer is dropped; the demo file stays open for its owner.
void vxSoundWorldLocal::StopWritingDemo() { demoOut = nullptr; }

// Plays back one sound record. The caller has already consumed the DEMO_MARK_SOUND word, so the
// first int here is the command. Commands that set up state finish in the first switch; those
// aimed at an existing emitter go through the second and third.
void vxSoundWorldLocal::ProcessDemoCommand(vxDemoFile* demo) {
    if (!demo) {
        return;
    }
    int command = 0;
    // A stream that ends here is a quiet stop, while one that ends inside a command's fields goes
    // through the reader to Fail.
    if (demo->ReadInt(command) != 4) {
        return;
    }
    vxSoundReader in(demo, "ProcessDemoCommand");
    vxSoundShaderParms parms;
    switch (command) {
        case DemoState: {
            // ReadFromSaveGame locks again inside this one. The outer lock also spans UnPause, so
            // the mixer does not run between the restore and the unpause.
            vxSoundLock lock;
            ReadFromSaveGame(demo);
            UnPause();
            return;
        }
        case DemoPlaceListener: {
            const vxVec3 origin = in.Vec3();
            const vxMat3 axis = in.Mat3();
            const int key = in.Int();
            const int time = in.Int();
            PlaceListener(origin, axis, key, time, vxStr(""));
            return;
        }
        case DemoAllocEmitter: {
            const int index = in.Int();
            // An index may reuse a slot or extend the table by exactly one. With 5 entries, 1 to 4
            // reuse, 5 appends and 6 is an error; 0 is the placeholder and is refused.
            if (index < 1 || index > emitters.Num()) {
                common->Error("vxSoundWorldLocal::ProcessDemoCommand: bad emitter number");
            }
            if (index == emitters.Num()) {
                AppendEmitter();
            }
            vxSoundEmitterLocal* emitter = emitters[index];
            // The reset comes first so that it cannot undo the index, world and state set after
            // it.
            emitter->ResetEmitter();
            emitter->index = index;
            emitter->world = this;
            emitter->releaseState = Alive;
            return;
        }
        default: break;
    }
    // Every field is read before the emitter is looked up, so a command on no emitter still
    // leaves the stream at the next record.
    const int index = in.Int();
    // Shared holders for the fields of all commands below; what each one means depends on the
    // command, as with channel, which carries the listener key for an update.
    int channel = 0, flags = 0, immediate = 0;
    float a = 0.0f, b = 0.0f;
    vxVec3 origin;
    const vxSoundShader* shader = nullptr;
    switch (command) {
        case DemoFreeEmitter: immediate = in.Int(); break;
        case DemoUpdateEmitter:
            origin = in.Vec3();
            channel = in.Int();  // the listener key
            ReadFromSaveGameSoundShaderParams(demo, &parms);
            break;
        case DemoStartSound: {
            const char* name = demo->ReadHashString();
            if (!name[0]) {
                in.Fail("empty shader name");
            }
            shader = declManager ? declManager->FindSoundShader(name, true) : nullptr;
            channel = in.Int();
            a = in.Float();
            flags = in.Int();
            break;
        }
        case DemoModifySound:
            channel = in.Int();
            ReadFromSaveGameSoundShaderParams(demo, &parms);
            break;
        case DemoStopSound: channel = in.Int(); break;
        case DemoFadeSound:
            channel = in.Int();
            a = in.Float();
            b = in.Float();
            break;
        default: return;
    }
    // The lookup can yield null, and the record is then skipped with a warning so that playback
    // goes on.
    vxSoundEmitter* emitter = EmitterForIndex(index);
    if (!emitter) {
        common->Warning("vxSoundWorldLocal::ProcessDemoCommand: command %d names no emitter", command);
        return;
    }
    switch (command) {
        case DemoFreeEmitter: emitter->Free(immediate != 0); break;
        case DemoUpdateEmitter: emitter->UpdateEmitter(origin, channel, &parms); break;
        case DemoStartSound: emitter->StartSound(shader, channel, a, flags, true); break;
        case DemoModifySound: emitter->ModifySound(channel, &parms); break;
        case DemoStopSound: emitter->StopSound(channel); break;
        case DemoFadeSound: emitter->FadeSound(channel, a, b); break;
        default: break;
    }
}

// ---- capture ----

static const char* const CAPTURE_51[SOUND_MAX_CAPTURE_FILES] = {"channel_51_left.raw",     "channel_51_right.raw",
                                                                "channel_51_center.raw",   "channel_51_lfe.raw",
                                                                "channel_51_backleft.raw", "channel_51_backright.raw"};
static const char* const CAPTURE_STEREO[2] = {"channel_left.raw", "channel_right.raw"};

// Any setting other than 6 is captured as stereo, so the file count is always 6 or 2.
static int CaptureSpeakers() { return s_numberOfSpeakers.GetInteger() == 6 ? 6 : 2; }

// Opens one raw file per speaker and mutes the system for the capture. The path is joined to the
// file names as it stands, so it has to end in a separator if it names a directory.
void vxSoundWorldLocal::AVIOpen(const char* path, const char* name) {
    capturePath = path;
    captureName = name;
    // Capture time starts on a block boundary at or before the current sound time: 20000 - 20000 %
    // 8192 gives 16384. From there it moves in whole blocks.
    captureTime = gameSoundTime - gameSoundTime % MIXBUFFER_SAMPLES;
    const int speakers = CaptureSpeakers();
    for (int i = 0; i < speakers; i++) {
        vxStr fileName = capturePath;
        fileName += speakers == 6 ? CAPTURE_51[i] : CAPTURE_STEREO[i];
        captureFiles[i] = fileSystem->OpenFileWrite(fileName.c_str(), "fs_savepath");
        if (!captureFiles[i]) {
            // Half a capture is no capture: close what opened.
            common->Warning("Couldn't write %s: no capture", fileName.c_str());
            for (int j = 0; j < i; j++) {
                fileSystem->CloseFile(captureFiles[j]);
                captureFiles[j] = nullptr;
            }
            return;
        }
    }
    // Reached only when all files are open, so a failed open leaves the mute untouched. AVIClose
    // lifts it again.
    soundSystemLocal.SetMute(true);
}

// Mixes one block at captureTime, splits it into a 16-bit file per speaker and moves captureTime
// on. The static buffers keep nearly 200 KB off the stack, and they make this function unfit for
// two threads at once.
void vxSoundWorldLocal::WriteCaptureBlock() {
    static float buffer[MIXBUFFER_SAMPLES * 6];
    static short pcm[MIXBUFFER_SAMPLES];
    const int speakers = CaptureSpeakers();
    // Only the part in use is cleared: 16384 floats for stereo, 49152 for six speakers.
    memset(buffer, 0, sizeof(float) * MIXBUFFER_SAMPLES * static_cast<size_t>(speakers));
    {
        // The mix's scratch buffers are shared with the timer thread's mix of other worlds.
        vxSoundLock lock;
        MixBlock(captureTime, speakers, buffer);
    }
    for (int i = 0; i < speakers; i++) {
        for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
            // Picks one speaker out of the interleaved block: in stereo, sample 3 of the right
            // speaker is buffer[3 * 2 + 1], element 7.
            const float v = buffer[j * speakers + i];
            // Clamped before the cast, because converting a float outside the range of short is
            // undefined. 40000.0 becomes 32767; values in range lose their fraction.
            pcm[j] = v < -32768.0f ? -32768 : v > 32767.0f ? 32767 : static_cast<short>(v);
        }
        if (captureFiles[i]) {
            captureFiles[i]->Write(pcm, MIXBUFFER_SAMPLES * 2);
        }
    }
    captureTime += MIXBUFFER_SAMPLES;
}

void vxSoundWorldLocal::AVIClose() {
    // The first file stands for the whole capture, so closing without one, or closing twice, does
    // nothing and leaves the mute alone.
    if (!captureFiles[0]) {
        return;
    }
    // The sound time is pushed one block ahead so that a partly elapsed block passes the test too.
    // With captureTime 16384 and sound time 20000, 28192 - 16384 is 11808, at least 8192, so the
    // tail is written. The true time is put back right after.
    gameSoundTime += MIXBUFFER_SAMPLES;
    if (gameSoundTime - captureTime >= MIXBUFFER_SAMPLES) {
        WriteCaptureBlock();
    }
    gameSoundTime -= MIXBUFFER_SAMPLES;
    // The raw files must be closed before they are reopened for reading below. Clearing the
    // pointers also makes Capturing return false.
    for (vxFile*& f : captureFiles) {
        if (f) {
            fileSystem->CloseFile(f);
            f = nullptr;
        }
    }
    // Only a setting of 2 joins the raw files into a WAVE file; a six-speaker capture stays as six
    // raw files.
    if (s_numberOfSpeakers.GetInteger() == 2) {
        vxStr wavName = capturePath;
        wavName += captureName.c_str();
        wavName += ".wav";
        vxStr rightName = capturePath;
        rightName += CAPTURE_STEREO[1];
        vxStr leftName = capturePath;
        leftName += CAPTURE_STEREO[0];
        vxFile* wav = fileSystem->OpenFileWrite(wavName.c_str(), "fs_savepath");
        if (!wav) {
            // Error does not come back here, so the mute is lifted first on each failing path.
            soundSystemLocal.SetMute(false);
            common->Error("Couldn't write %s", wavName.c_str());
        }
        vxFile* right = fileSystem->OpenFileReadDefault(rightName.c_str());
        // The left file is tried only once the right one is open, which lets the message below
        // name the file that failed.
        vxFile* left = right ? fileSystem->OpenFileReadDefault(leftName.c_str()) : nullptr;
        if (!right || !left) {
            fileSystem->CloseFile(wav);
            if (right) {
                fileSystem->CloseFile(right);
            }
            soundSystemLocal.SetMute(false);
            common->Error("Couldn't open %s", right ? leftName.c_str() : rightName.c_str());
        }
        // Two bytes per raw sample, and four per stereo pair in the output. A single block gives
        // 16384 / 2 = 8192 positions and 32768 data bytes.
        const int positions = right->Length() / 2;
        const int dataBytes = positions * 4;
        wav->Write("RIFF", 4);
        // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and
        // 8 for the data header make 36, plus the samples.
        wav->WriteInt(36 + dataBytes);
        wav->Write("WAVE", 4);
        wav->Write("fmt ", 4);
        // The 16-byte format body: PCM, two channels, 44100 samples a second, 44100 * 4 = 176400
        // bytes a second, 4 bytes per pair and 16 bits per sample.
        wav->WriteInt(16);
        wav->WriteShort(1);
        wav->WriteShort(2);
        wav->WriteInt(44100);
        wav->WriteInt(176400);
        wav->WriteShort(4);
        wav->WriteShort(16);
        wav->Write("data", 4);
        wav->WriteInt(dataBytes);
        for (int i = 0; i < positions; i++) {
            // Zeroed on each pass, so a left file shorter than the right one is filled up with
            // silence.
            short l = 0, r = 0;
            left->Read(&l, 2);
            right->Read(&r, 2);
            wav->WriteShort(l);
            wav->WriteShort(r);
        }
        fileSystem->CloseFile(wav);
        fileSystem->CloseFile(right);
        fileSystem->CloseFile(left);
        // The raw halves go only after the joined file is written and all three are closed; the
        // failing paths above leave them in place.
        fileSystem->RemoveFile(rightName.c_str());
        fileSystem->RemoveFile(leftName.c_str());
    }
    soundSystemLocal.SetMute(false);
}
