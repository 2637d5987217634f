// The self-test of the sound operations: upsampling 16-bit and decoded float samples to
// 44.1 kHz, the four mixers and the conversion of a mix to 16-bit samples.
#include <cstring>
#include <memory>

#include "core/lib/Lib.h"
#include "core/lib/Str.h"
#include "core/simd/Simd_Test.h"

using namespace vxSIMD;

namespace {

// Times each sound operation on testReference and then on testUnderTest, and compares what the two
// wrote. The upsampling test goes through one and two channels at three input rates, while the
// mixing test sends four mixers through TestMixer and then refills the same record for the
// conversion to 16-bit samples. Mixers and conversion start every run from a copy of initial, so
// that array must be filled before a timing begins and left alone until it ends.
const int MIX_FRAMES = 8192;
const int MIX_FLOATS = 6 * MIX_FRAMES;
const int UPSAMPLE_INPUT = 16384;
const int UPSAMPLE_OUTPUT = 16384;

struct UpSampleData {
    short pcm[UPSAMPLE_INPUT];
    float ogg0[UPSAMPLE_INPUT];
    float ogg1[UPSAMPLE_INPUT];
    float ref[UPSAMPLE_OUTPUT];
    float sut[UPSAMPLE_OUTPUT];
};

// Close to a megabyte: kept on the heap.
struct MixData {
    float lastV[6];
    float currentV[6];
    float initial[MIX_FLOATS];
    float samples[MIX_FLOATS];
    float ref[MIX_FLOATS];
    float sut[MIX_FLOATS];
    short refOut[MIX_FLOATS];
    short sutOut[MIX_FLOATS];
};

// Each rate divides 44100 exactly, so the sample counts computed from them have no remainder.
const int RATES[3] = {11025, 22050, 44100};

typedef void (vxSIMDProcessor::*MixOp)(float*, const float*, const int, const float*, const float*);

void TestMixer(MixData& d, MixOp op, const char* text) {
    const int refBest = TimedRuns([&] {
        // Restores the buffer before each run, so no run builds on the mix left by the previous
        // one and both processors begin with equal contents.
        memcpy(d.ref, d.initial, sizeof(d.ref));
        (testReference->*op)(d.ref, d.samples, MIX_FRAMES, d.lastV, d.currentV);
    });
    PrintReferenceLine(text, MIX_FRAMES, refBest);
    const int best = TimedRuns([&] {
        memcpy(d.sut, d.initial, sizeof(d.sut));
        (testUnderTest->*op)(d.sut, d.samples, MIX_FRAMES, d.lastV, d.currentV);
    });
    // The whole buffer is compared, whatever part a mixer writes; floats it leaves alone still
    // hold the same initial values on both sides. The tolerance of 2 is absolute, against samples
    // whose magnitude goes up to the order of 32768.
    PrintUnderTestLine(text, MIX_FRAMES, best, refBest, AgreeArrays(d.ref, d.sut, MIX_FLOATS, 2.0f));
}

}  // namespace

void vxSIMD::Test_UpSample() {
    std::unique_ptr<UpSampleData> d(new UpSampleData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int i = 0; i < UPSAMPLE_INPUT; i++) {
        // A draw of 0 becomes -32768 and one of 32767 becomes -1, both of which fit a short.
        d->pcm[i] = static_cast<short>(random.Draw() - 32768);
        d->ogg0[i] = random.Unit();
        d->ogg1[i] = random.Unit();
    }
    const float* const ogg[2] = {d->ogg0, d->ogg1};

    for (int channels = 1; channels <= 2; channels++) {
        for (int rate : RATES) {
            // Counts samples over all channels. Multiplying before dividing matters, since 11025 /
            // 44100 alone would be 0 in integers; 11025 * 1 * 8192 / 44100 gives 2048. The largest
            // case, 44100 with two channels, gives 16384, exactly the size of the input arrays,
            // and its product of 722534400 still fits a 32-bit int. More frames or channels would
            // need larger arrays.
            const int count = rate * channels * MIX_FRAMES / 44100;
            const char* text = FormatTempString("UpSamplePCMTo44kHz( %d, %d )", rate, channels);
            const int refBest =
                TimedRuns([&] { testReference->UpSamplePCMTo44kHz(d->ref, d->pcm, count, rate, channels); });
            PrintReferenceLine(text, count, refBest);
            const int best =
                TimedRuns([&] { testUnderTest->UpSamplePCMTo44kHz(d->sut, d->pcm, count, rate, channels); });
            PrintUnderTestLine(text, count, best, refBest, AgreeArrays(d->ref, d->sut, channels * MIX_FRAMES, 1.0f));
        }
    }
    for (int channels = 1; channels <= 2; channels++) {
        for (int rate : RATES) {
            const int count = rate * channels * MIX_FRAMES / 44100;
            const char* text = FormatTempString("UpSampleOGGTo44kHz( %d, %d )", rate, channels);
            const int refBest =
                TimedRuns([&] { testReference->UpSampleOGGTo44kHz(d->ref, ogg, count, rate, channels); });
            PrintReferenceLine(text, count, refBest);
            const int best = TimedRuns([&] { testUnderTest->UpSampleOGGTo44kHz(d->sut, ogg, count, rate, channels); });
            PrintUnderTestLine(text, count, best, refBest, AgreeArrays(d->ref, d->sut, channels * MIX_FRAMES, 1.0f));
        }
    }
}

void vxSIMD::Test_MixSound() {
    std::unique_ptr<MixData> d(new MixData());
    vxSIMDTestRandom random(TEST_SEED);
    for (int s = 0; s < 6; s++) {
        d->lastV[s] = random.Signed();
        d->currentV[s] = random.Signed();
    }
    for (int k = 0; k < MIX_FLOATS; k++) {
        d->initial[k] = random.Signed();
        d->samples[k] = static_cast<float>(random.Draw() - 32768);
    }

    TestMixer(*d, &vxSIMDProcessor::MixSoundTwoSpeakerMono, "MixSoundTwoSpeakerMono()");
    TestMixer(*d, &vxSIMDProcessor::MixSoundTwoSpeakerStereo, "MixSoundTwoSpeakerStereo()");
    TestMixer(*d, &vxSIMDProcessor::MixSoundSixSpeakerMono, "MixSoundSixSpeakerMono()");
    TestMixer(*d, &vxSIMDProcessor::MixSoundSixSpeakerStereo, "MixSoundSixSpeakerStereo()");

    // Every value lies below -32768, so both outputs hold the clamped minimum throughout.
    for (int k = 0; k < MIX_FLOATS; k++) {
        // A draw of 0 gives -65536 and one of 32767 gives -32769, just past the smallest short.
        // This overwrites the mixers' starting values, so it has to come after the four mixer
        // tests.
        d->initial[k] = static_cast<float>(random.Draw() - 65536);
    }
    const char* text = "MixedSoundToSamples()";
    const int refBest = TimedRuns([&] {
        memcpy(d->ref, d->initial, sizeof(d->ref));
        testReference->MixedSoundToSamples(d->refOut, d->ref, MIX_FLOATS);
    });
    PrintReferenceLine(text, MIX_FRAMES, refBest);
    const int best = TimedRuns([&] {
        memcpy(d->sut, d->initial, sizeof(d->sut));
        testUnderTest->MixedSoundToSamples(d->sutOut, d->sut, MIX_FLOATS);
    });
    // The outputs are integers, so they must match bit for bit, with no tolerance.
    const bool agree = memcmp(d->refOut, d->sutOut, sizeof(d->refOut)) == 0;
    PrintUnderTestLine(text, MIX_FRAMES, best, refBest, agree);
}
