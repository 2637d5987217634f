// Sound benchmarks, each beside its peer: one mixed block of a sound world of 96 channels
// (against OpenAL rendering that block), the software mixer (against a plain gain-ramp loop),
// decoding a whole OGG and MP3 sample (against raw
// stb_vorbis, libvorbisfile and raw libmpg123), loading a WAV file (against libsndfile) and
// the block heap (against glibc's malloc) over a working set of 16 B to 64 KiB blocks.
#include <benchmark/benchmark.h>

#include <mpg123.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchEngineCore.h"
#include "core/lib/BlockHeap.h"
#include "core/lib/Lib.h"
#include "core/math/Matrix.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundEmitterLocal.h"
#include "sound/SoundShader.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"
#include "sound/StbVorbis.h"
#include "sound/WaveFile.h"
#include "tests/sound/ShaderRecord.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestCommon.h"

#if VX_HAVE_VORBISFILE
#include <vorbis/vorbisfile.h>
#endif
#if VX_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

// Times the sound code and its peers over the same bytes, held in memory. Start fills the shared
// strings once, together with the file system that names the generated WAV, and the decoding and
// loading benchmarks call it before they read either. The two heap benchmarks replay one fixed
// list of steps, each on its own allocator. The two block benchmarks share a single sound world
// and advance it in turn: every iteration runs both the mix and the render, with the clock stopped
// for the half that is not being measured.
vxMemoryFileSystem benchFiles;
// Empty until Start has run, so a benchmark must call it before taking a size or a pointer from
// these.
std::string oggBytes, mp3Bytes, wavBytes;

// A longer sample than the test fixtures: two seconds of two tones in stereo.
const int BENCH_FRAMES = 88200;

// Later calls do nothing, so each benchmark can call this whatever order or filter they run under.
// The core starts first; then both file system pointers are turned to benchFiles, so code that
// goes through either one finds the same files.
void Start() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartBenchEngineCore();
        fileSystem = &benchFiles;
        vxLib::fileSystem = &benchFiles;
        soundCacheAllocator.Init();
        vxSampleDecoder::Init();
        oggBytes = FixtureBytes("sine_44100_2ch.ogg");
        mp3Bytes = FixtureBytes("sine_44100_2ch.mp3");
        // Interleaved stereo: frame i lands at 2i and 2i + 1, so 88,200 frames give 176,400
        // values. At 44,100 frames a second, 0.0627 radians a step is a tone of about 440 Hz
        // (0.0627 * 44100 / 2 pi), and 0.188 one of about 1,320 Hz. The peak of 12,000 stays well
        // inside a short.
        std::vector<short> values(static_cast<size_t>(BENCH_FRAMES) * 2);
        for (int i = 0; i < BENCH_FRAMES; i++) {
            values[static_cast<size_t>(i) * 2] = static_cast<short>(12000 * std::sin(i * 0.0627));
            values[static_cast<size_t>(i) * 2 + 1] = static_cast<short>(12000 * std::sin(i * 0.188));
        }
        WavSpec spec;
        spec.channels = 2;
        wavBytes = MakeWav(spec, LittleValues(values));
        benchFiles.Put("sound/bench.wav", wavBytes);
    });
}

// A compressed sample as the cache keeps it for streaming.
vxSoundSample* CompressedSample(const std::string& bytes, int tag) {
    vxSoundSample* s = new vxSoundSample;
    s->name = "bench";
    s->format.wFormatTag = static_cast<uint16_t>(tag);
    s->format.nChannels = 2;
    s->format.nSamplesPerSec = 44100;
    s->format.wBitsPerSample = 16;
    s->dataBytes = static_cast<int>(bytes.size());
    // 22,050 values: 11,025 frames of two channels, a quarter of a second. This is a constant, not
    // read from the bytes, and DecodeOurs sizes both its output and its request by it.
    s->decodedValues = 44100 / 4 * 2;
    // The sample gets its own copy of the bytes from the cache's allocator, which Start must have
    // initialised.
    s->nonCacheData = soundCacheAllocator.Alloc(s->dataBytes);
    memcpy(s->nonCacheData, bytes.data(), bytes.size());
    return s;
}

// The bytes come by reference because the callers name the global strings before Start has filled
// them. Start runs first here and only then is the string read; a copy made at the call would be
// empty on the first run.
void DecodeOurs(benchmark::State& state, const std::string& bytes, int tag) {
    Start();
    vxSoundSample* sample = CompressedSample(bytes, tag);
    std::vector<float> out(static_cast<size_t>(sample->decodedValues));
    for (auto _ : state) {
        // A new decoder for each pass, so every iteration decodes from offset 0 with no state left
        // from the last, just as the peers open and close their streams.
        vxSampleDecoder* decoder = vxSampleDecoderAlloc();
        decoder->Decode(sample, 0, sample->decodedValues, out.data());
        vxSampleDecoderFree(decoder);
        benchmark::DoNotOptimize(out.data());
    }
    delete sample;
}

void BM_DecodeOGG_ours(benchmark::State& state) { DecodeOurs(state, oggBytes, WAVE_FORMAT_TAG_OGG); }
BENCHMARK(BM_DecodeOGG_ours);

void BM_DecodeOGG_stbvorbis(benchmark::State& state) {
    Start();
    // Room for 8,192 values per channel. Each call below fills at most that many and returns the
    // count per channel; 0 marks the end of the stream.
    std::vector<float> left(8192), right(8192);
    float* buffers[2] = {left.data(), right.data()};
    for (auto _ : state) {
        int error = 0;
        stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(oggBytes.data()),
                                               static_cast<int>(oggBytes.size()), &error, nullptr);
        while (stb_vorbis_get_samples_float(v, 2, buffers, 8192) > 0) {
            benchmark::DoNotOptimize(left.data());
        }
        stb_vorbis_close(v);
    }
}
BENCHMARK(BM_DecodeOGG_stbvorbis);

#if VX_HAVE_VORBISFILE
struct memoryReader {
    const std::string* bytes;
    size_t at;
};
// Works like fread over the string. With size 1, count 4,096 and 1,000 bytes left, it copies 1,000
// and returns 1,000; the next call returns 0, which vorbisfile takes as the end. The position
// never passes the string's size, so the subtraction cannot wrap.
size_t ReadOgg(void* out, size_t size, size_t count, void* source) {
    memoryReader* r = static_cast<memoryReader*>(source);
    size_t n = std::min(size * count, r->bytes->size() - r->at);
    memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

void BM_DecodeOGG_vorbisfile(benchmark::State& state) {
    Start();
    // Only reading is provided. The null seek makes vorbisfile treat the source as a plain stream,
    // and the null close fits a reader that does not own its bytes.
    const ov_callbacks callbacks = {ReadOgg, nullptr, nullptr, nullptr};
    for (auto _ : state) {
        memoryReader reader = {&oggBytes, 0};
        OggVorbis_File file;
        ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
        float** pcm = nullptr;
        int section = 0;
        // The count is per channel. Zero is the end and a negative value an error, and both stop
        // the loop. The samples stay in the decoder's own buffers, so no output vector is needed.
        while (ov_read_float(&file, &pcm, 8192, &section) > 0) {
            benchmark::DoNotOptimize(pcm);
        }
        ov_clear(&file);
    }
}
BENCHMARK(BM_DecodeOGG_vorbisfile);
#endif

void BM_DecodeMP3_ours(benchmark::State& state) { DecodeOurs(state, mp3Bytes, WAVE_FORMAT_TAG_MP3); }
BENCHMARK(BM_DecodeMP3_ours);

void BM_DecodeMP3_mpg123(benchmark::State& state) {
    Start();
    mpg123_init();
    std::vector<short> out(8192);
    for (auto _ : state) {
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_open_feed(h);
        // The whole file is fed at once, so when the reads run out of input they answer
        // MPG123_NEED_MORE, which ends the loop below. MPG123_NEW_FORMAT only announces the output
        // format and must not end it, or the decoding would stop before the first samples. The
        // read takes its size in bytes: 8,192 shorts are 16,384.
        mpg123_feed(h, reinterpret_cast<const unsigned char*>(mp3Bytes.data()), mp3Bytes.size());
        size_t done = 0;
        int code;
        while ((code = mpg123_read(h, reinterpret_cast<unsigned char*>(out.data()), out.size() * 2, &done)) ==
                   MPG123_OK ||
               code == MPG123_NEW_FORMAT) {
            benchmark::DoNotOptimize(out.data());
        }
        mpg123_delete(h);
    }
}
BENCHMARK(BM_DecodeMP3_mpg123);

void BM_WavLoad_ours(benchmark::State& state) {
    Start();
    // As large as the whole file, header included, so the sample data alone is sure to fit.
    std::vector<char> out(wavBytes.size());
    for (auto _ : state) {
        vxWaveFile wave;
        wave.Open("sound/bench.wav");
        wave.Read(out.data(), wave.ByteCount());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WavLoad_ours);

#if VX_HAVE_SNDFILE
struct virtualFile {
    const std::string* bytes;
    sf_count_t at;
};
sf_count_t VirtualLength(void* user) { return static_cast<sf_count_t>(static_cast<virtualFile*>(user)->bytes->size()); }
sf_count_t VirtualSeek(sf_count_t offset, int whence, void* user) {
    virtualFile* f = static_cast<virtualFile*>(user);
    // Any whence other than SEEK_CUR and SEEK_END counts from the start. In a file of 1,000 bytes,
    // an offset of -100 from SEEK_END gives position 900.
    const sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? VirtualLength(user) : 0;
    f->at = base + offset;
    return f->at;
}
sf_count_t VirtualRead(void* out, sf_count_t count, void* user) {
    virtualFile* f = static_cast<virtualFile*>(user);
    // Cut to what is left, so a read at the end copies nothing and returns 0.
    const sf_count_t n = std::min(count, VirtualLength(user) - f->at);
    memcpy(out, f->bytes->data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}
sf_count_t VirtualTell(void* user) { return static_cast<virtualFile*>(user)->at; }

void BM_WavLoad_sndfile(benchmark::State& state) {
    Start();
    // The fields go by position: length, seek, read, write, tell. The write slot can be null
    // because the file is opened with SFM_READ.
    SF_VIRTUAL_IO io = {VirtualLength, VirtualSeek, VirtualRead, nullptr, VirtualTell};
    std::vector<short> out(wavBytes.size() / 2);
    for (auto _ : state) {
        virtualFile file = {&wavBytes, 0};
        SF_INFO info = {};
        SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &file);
        // Counts single values, not frames: 88,200 frames of 2 channels are 176,400 shorts.
        sf_read_short(f, out.data(), info.frames * info.channels);
        sf_close(f);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WavLoad_sndfile);
#endif

// The same sequence of frees and allocations for both: a working set of 1,000 blocks, one
// replaced per step, sizes spread evenly over the powers of two from 16 B to 64 KiB.
struct heapSteps {
    std::vector<int> sizes;
    std::vector<int> slots;
    heapSteps() {
        // The fixed seed gives the same list in every run, so results from different runs can be
        // compared.
        std::mt19937 random(7);
        for (int i = 0; i < 65536; i++) {
            const int shift = 4 + static_cast<int>(random() % 13);
            // A shift of s gives sizes from 2^(s-1) + 1 to 2^s, the ones that round up to 2^s.
            // Shift 4 gives (16 to 31) / 2 + 1 = 9 to 16 bytes; shift 16 gives 32,769 to 65,536.
            // The slot drawn next lies in 0 to 999 and has to match the 1,000 live blocks of both
            // benchmarks.
            sizes.push_back(static_cast<int>((1u << shift) + random() % (1u << shift)) / 2 + 1);
            slots.push_back(static_cast<int>(random() % 1000));
        }
    }
};
const heapSteps& Steps() {
    static const heapSteps steps;
    return steps;
}

void BM_BlockHeap_ours(benchmark::State& state) {
    const heapSteps& steps = Steps();
    // The benchmark library may call this function several times with different iteration counts,
    // while the heap is static; Init and Shutdown therefore bracket each call.
    static vxBlockHeap<byte, 1 << 20, 1024> heap;
    heap.Init();
    std::vector<byte*> live(1000);
    for (int i = 0; i < 1000; i++)
        live[static_cast<size_t>(i)] = heap.Alloc(steps.sizes[static_cast<size_t>(i)]);
    size_t step = 0;
    for (auto _ : state) {
        // Wraps round the list: step 65,536 reads entry 0 again. The mask works only while the
        // list's length is the power of two 65,536.
        const size_t k = step++ & 65535;
        // A reference, so that the new block lands in the slot just freed. On a copy the old
        // pointer would stay in the list and be freed again when the slot next comes up.
        byte*& slot = live[static_cast<size_t>(steps.slots[k])];
        heap.Free(slot);
        // A const value: DoNotOptimize of a writable one (its "+m,r" form) lets GCC 12 at -O3
        // drop the store to the slot, and the run then frees one block twice.
        byte* const block = heap.Alloc(steps.sizes[k]);
        slot = block;
        benchmark::DoNotOptimize(block);
    }
    // Ends the heap with the last 1,000 blocks still live; the glibc run has to free its own one
    // by one.
    heap.Shutdown();
}
BENCHMARK(BM_BlockHeap_ours);

void BM_BlockHeap_glibc(benchmark::State& state) {
    const heapSteps& steps = Steps();
    std::vector<void*> live(1000);
    for (int i = 0; i < 1000; i++)
        live[static_cast<size_t>(i)] = malloc(static_cast<size_t>(steps.sizes[static_cast<size_t>(i)]));
    size_t step = 0;
    for (auto _ : state) {
        const size_t k = step++ & 65535;
        void*& slot = live[static_cast<size_t>(steps.slots[k])];
        free(slot);
        void* const block = malloc(static_cast<size_t>(steps.sizes[k]));
        slot = block;
        benchmark::DoNotOptimize(block);
    }
    for (void* p : live)
        free(p);
}
BENCHMARK(BM_BlockHeap_glibc);

// ---- a sound world's mix ----

ALCdevice* OpenBenchLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
// Second entry of the seam below. It offers no names, as the device comes from the loopback alone.
const ALCchar* NoBenchDevices() { return nullptr; }

// 96 looping channels around the listener: half whole-buffer WAV tones, half OGG streams.
struct vxMixBench {
    vxSoundWorldLocal* world = nullptr;
    vxSoundShader wavShader, oggShader;
    vxShaderRecord* records[2] = {nullptr, nullptr};
    std::vector<float> buffer = std::vector<float>(MIXBUFFER_SAMPLES * 2);
    vxLoopback loopback;
    std::vector<short> rendered = std::vector<short>(MIXBUFFER_SAMPLES * 2);

    vxMixBench() {
        Start();
        // Static because the sound system is handed its address. It is set before Init and InitHW
        // so that the device they bring up is the loopback, which renders only when asked.
        static const vxSoundDeviceSeam seam = {OpenBenchLoopback, NoBenchDevices, vxLoopback::Attributes()};
        soundSystemLocal.SetDeviceSeam(&seam);
        soundSystemLocal.Init();
        soundSystemLocal.InitHW();
        std::vector<short> tone(44100);
        for (size_t i = 0; i < tone.size(); i++)
            tone[i] = static_cast<short>(12000 * std::sin(i * 0.0627));
        benchFiles.Put("sound/mixtone.wav", MakeWav(WavSpec(), LittleValues(tone)));
        benchFiles.Put("sound/mixhum.ogg", FixtureBytes("sine_44100_1ch.ogg"));
        vxSoundCache* cache = soundSystemLocal.sampleCache;
        // The limit is zero only while the OGG is looked up, so that it stays compressed and its
        // channels stream. It is raised to 6 before the WAV is looked up.
        s_decompressionLimit.SetInteger(0);
        vxSoundSample* ogg = cache->FindSound("sound/mixhum.ogg", false);
        s_decompressionLimit.SetInteger(6);
        vxSoundSample* wav = cache->FindSound("sound/mixtone.wav", false);
        records[0] = new vxShaderRecord(&wavShader, "mixtone");
        records[1] = new vxShaderRecord(&oggShader, "mixhum");
        for (vxSoundShader* shader : {&wavShader, &oggShader}) {
            // Looping keeps all the channels at work however many blocks a benchmark asks for; the
            // one-second tone would otherwise run out and leave less to mix.
            shader->parms = vxSoundShaderParms{1.0f, 40.0f, 0.0f, 0.0f, SSF_LOOPING, 0};
            shader->numEntries = 1;
        }
        wavShader.entries[0] = wav;
        oggShader.entries[0] = ogg;
        world = static_cast<vxSoundWorldLocal*>(soundSystemLocal.AllocSoundWorld(nullptr));
        soundSystemLocal.SetPlayingSoundWorld(world);
        vxMat3 axis;
        axis.Identity();
        // The clock starts at ten blocks, before any sound does. Mix adds a block before it mixes,
        // so the first block is mixed at 11 * MIXBUFFER_SAMPLES and the three warm-up blocks end
        // at 13.
        soundSystemLocal.soundTime = MIXBUFFER_SAMPLES * 10;
        world->PlaceListener(vxVec3(0, 0, 0), axis, 1, 16, vxStr("bench"));
        vxSoundShaderParms none{};
        for (int i = 0; i < 96; i++) {
            vxSoundEmitter* e = world->AllocSoundEmitter();
            // Steps of 0.37 radians wind the 96 emitters about 5.6 times round a circle of radius
            // 200, so their directions, and with them the gains, differ. Odd ones take the OGG,
            // giving 48 of each kind, and the last argument of StartSound runs from 0 to 95/96.
            const float angle = static_cast<float>(i) * 0.37f;
            e->UpdateEmitter(vxVec3(200.0f * std::cos(angle), 200.0f * std::sin(angle), 0.0f), 2, &none);
            e->StartSound(i % 2 ? &oggShader : &wavShader, 1, static_cast<float>(i) / 96.0f);
        }
        world->PlaceListener(vxVec3(0, 0, 0), axis, 1, 32, vxStr("bench"));
        // Past the first block, whose source starts are not the steady work.
        for (int i = 0; i < 3; i++) {
            Mix();
            Render();
        }
    }
    // Moves the world on by one block. Each call should be paired with one Render, which plays
    // what was queued here; otherwise the streams' queues would not drain as they do in play.
    void Mix() {
        soundSystemLocal.soundTime += MIXBUFFER_SAMPLES;
        soundSystemLocal.BeginBlock();
        world->MixBlock(static_cast<int>(soundSystemLocal.soundTime), 2, buffer.data());
        soundSystemLocal.EndBlock();
    }
    void Render() { loopback.renderSamples(soundSystemLocal.device, rendered.data(), MIXBUFFER_SAMPLES); }
};

// Built on the first call, outside the timed loops, and shared: the second benchmark goes on from
// the block where the first one stopped.
vxMixBench& MixBench() {
    static vxMixBench bench;
    return bench;
}

// Our block: listener, sources, gains and the streamed buffers decoded and queued.
void BM_MixBlock_ours(benchmark::State& state) {
    vxMixBench& bench = MixBench();
    for (auto _ : state) {
        bench.Mix();
        // The render is not measured but has to run, so that the next Mix finds used stream
        // buffers to refill.
        state.PauseTiming();
        bench.Render();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MixBlock_ours)->Unit(benchmark::kMicrosecond);

// OpenAL's own mixing of the same block of the same 96 sources.
void BM_MixBlock_openal(benchmark::State& state) {
    vxMixBench& bench = MixBench();
    for (auto _ : state) {
        state.PauseTiming();
        bench.Mix();
        state.ResumeTiming();
        bench.Render();
        benchmark::DoNotOptimize(bench.rendered.data());
    }
}
BENCHMARK(BM_MixBlock_openal)->Unit(benchmark::kMicrosecond);

struct vxSoftwareMixData {
    std::vector<float> samples = std::vector<float>(MIXBUFFER_SAMPLES);
    // Both mixers add to this buffer and nothing clears it between iterations, so its values grow
    // while the work stays the same.
    std::vector<float> mix = std::vector<float>(MIXBUFFER_SAMPLES * 2);
    // The left gain rises from 0.2 to 0.8 and the right falls from 0.9 to 0.1, so the ramp is
    // never flat.
    float last[2] = {0.2f, 0.9f};
    float current[2] = {0.8f, 0.1f};
    vxSoftwareMixData() {
        for (int i = 0; i < MIXBUFFER_SAMPLES; i++)
            samples[static_cast<size_t>(i)] = static_cast<float>(12000 * std::sin(i * 0.0627));
    }
};

// One mono block into two speakers with the gains ramped across it.
void BM_SoftwareMix_ours(benchmark::State& state) {
    Start();
    vxSoftwareMixData d;
    for (auto _ : state) {
        simdProcessor->MixSoundTwoSpeakerMono(d.mix.data(), d.samples.data(), MIXBUFFER_SAMPLES, d.last, d.current);
        benchmark::DoNotOptimize(d.mix.data());
    }
}
BENCHMARK(BM_SoftwareMix_ours);

// Needs no Start, as it touches nothing of the engine's.
void BM_SoftwareMix_loop(benchmark::State& state) {
    vxSoftwareMixData d;
    for (auto _ : state) {
        float v0 = d.last[0], v1 = d.last[1];
        // The steps are 0.6 / N and -0.8 / N over N samples. The first sample gets exactly the
        // last gain, and the current gain is reached one step after the final sample. The gains
        // are set anew in each iteration, so the ramp does not run on.
        const float step0 = (d.current[0] - d.last[0]) / MIXBUFFER_SAMPLES;
        const float step1 = (d.current[1] - d.last[1]) / MIXBUFFER_SAMPLES;
        float* out = d.mix.data();
        const float* in = d.samples.data();
        for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
            out[2 * i] += in[i] * v0;
            out[2 * i + 1] += in[i] * v1;
            v0 += step0;
            v1 += step1;
        }
        benchmark::DoNotOptimize(d.mix.data());
    }
}
BENCHMARK(BM_SoftwareMix_loop);

}  // namespace
