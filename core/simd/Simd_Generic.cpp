// The portable code of the SIMD processor. Plain loops: the results are defined element by
// element, and the compiler is free to vectorise them without changing a bit.
#include "core/simd/Simd_Generic.h"

#include <cstdint>
#include <cstring>

// The math library's "no bound yet" value.
static const float MINMAX_START = 1e30f;

// The sound world mixes blocks of this many frames; the volume ramps span one block.
static const int MIX_BLOCK_FRAMES = 8192;
static const float MIX_RAMP_STEP = 1.0f / MIX_BLOCK_FRAMES;

const char* vxSIMD_Generic::GetName() const { return "generic code"; }

void vxSIMD_Generic::Add(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant + src[i];
    }
}

void vxSIMD_Generic::Add(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] + src1[i];
    }
}

void vxSIMD_Generic::Sub(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant - src[i];
    }
}

void vxSIMD_Generic::Sub(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] - src1[i];
    }
}

void vxSIMD_Generic::Mul(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant * src[i];
    }
}

void vxSIMD_Generic::Mul(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] * src1[i];
    }
}

void vxSIMD_Generic::Div(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = constant / src[i];
    }
}

void vxSIMD_Generic::Div(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src0[i] / src1[i];
    }
}

void vxSIMD_Generic::MulAdd(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] += constant * src[i];
    }
}

void vxSIMD_Generic::MulAdd(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] += src0[i] * src1[i];
    }
}

void vxSIMD_Generic::MulSub(float* dst, const float constant, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] -= constant * src[i];
    }
}

void vxSIMD_Generic::MulSub(float* dst, const float* src0, const float* src1, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] -= src0[i] * src1[i];
    }
}

// A product rounded to single precision before it joins a double sum.
static inline double Product(const float* a, const float* b, const int i) {
    const float p = a[i] * b[i];
    return p;
}

// Four running sums in double precision over single-precision products, so the result does
// not depend on how a vector unit would split the work.
void vxSIMD_Generic::Dot(float& dot, const float* src1, const float* src2, const int count) {
    if (count <= 0) {
        dot = 0.0f;
        return;
    }
    if (count < 4) {
        float sum = src1[0] * src2[0];
        for (int i = 1; i < count; i++) {
            sum += src1[i] * src2[i];
        }
        dot = sum;
        return;
    }

    double s0 = Product(src1, src2, 0);
    double s1 = Product(src1, src2, 1);
    double s2 = Product(src1, src2, 2);
    double s3 = Product(src1, src2, 3);
    int i = 4;
    for (; count - i >= 8; i += 8) {
        s0 += Product(src1, src2, i + 0);
        s0 += Product(src1, src2, i + 4);
        s1 += Product(src1, src2, i + 1);
        s1 += Product(src1, src2, i + 5);
        s2 += Product(src1, src2, i + 2);
        s2 += Product(src1, src2, i + 6);
        s3 += Product(src1, src2, i + 3);
        s3 += Product(src1, src2, i + 7);
    }
    // The tail, from the highest index down.
    switch (count - i) {
        case 7:
            s0 += Product(src1, src2, i + 6);
            [[fallthrough]];
        case 6:
            s1 += Product(src1, src2, i + 5);
            [[fallthrough]];
        case 5:
            s2 += Product(src1, src2, i + 4);
            [[fallthrough]];
        case 4:
            s3 += Product(src1, src2, i + 3);
            [[fallthrough]];
        case 3:
            s0 += Product(src1, src2, i + 2);
            [[fallthrough]];
        case 2:
            s1 += Product(src1, src2, i + 1);
            [[fallthrough]];
        case 1:
            s2 += Product(src1, src2, i + 0);
            [[fallthrough]];
        default:
            break;
    }
    dot = static_cast<float>(((s0 + s1) + s2) + s3);
}

// GE and LE are the negations of LT and GT, so a NaN passes them and fails the other two.
static inline bool TestGT(float a, float b) { return a > b; }
static inline bool TestGE(float a, float b) { return !(a < b); }
static inline bool TestLT(float a, float b) { return a < b; }
static inline bool TestLE(float a, float b) { return !(a > b); }

template <bool (*test)(float, float)>
static void CompareBytes(byte* dst, const float* src0, const float constant, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = test(src0[i], constant) ? 1 : 0;
    }
}

template <bool (*test)(float, float)>
static void CompareBits(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    const byte bit = static_cast<byte>(1u << bitNum);
    for (int i = 0; i < count; i++) {
        if (test(src0[i], constant)) {
            dst[i] |= bit;
        }
    }
}

void vxSIMD_Generic::CmpGT(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestGT>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpGT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestGT>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::CmpGE(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestGE>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpGE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestGE>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::CmpLT(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestLT>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpLT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestLT>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::CmpLE(byte* dst, const float* src0, const float constant, const int count) {
    CompareBytes<TestLE>(dst, src0, constant, count);
}

void vxSIMD_Generic::CmpLE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) {
    CompareBits<TestLE>(dst, bitNum, src0, constant, count);
}

void vxSIMD_Generic::MinMax(float& min, float& max, const float* src, const int count) {
    min = MINMAX_START;
    max = -MINMAX_START;
    for (int i = 0; i < count; i++) {
        if (src[i] < min) {
            min = src[i];
        }
        if (src[i] > max) {
            max = src[i];
        }
    }
}

// The lower bound is tested first and the upper one with >=, so a -0 against a bound of 0
// becomes the bound and a NaN passes through.
void vxSIMD_Generic::Clamp(float* dst, const float* src, const float min, const float max, const int count) {
    for (int i = 0; i < count; i++) {
        const float v = src[i];
        dst[i] = v < min ? min : (v >= max ? max : v);
    }
}

// A NaN fails the test and becomes the bound.
void vxSIMD_Generic::ClampMin(float* dst, const float* src, const float min, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src[i] >= min ? src[i] : min;
    }
}

void vxSIMD_Generic::ClampMax(float* dst, const float* src, const float max, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src[i] <= max ? src[i] : max;
    }
}

void vxSIMD_Generic::Memcpy(void* dst, const void* src, const int count) {
    if (count > 0) {
        memcpy(dst, src, static_cast<size_t>(count));
    }
}

void vxSIMD_Generic::Memset(void* dst, const int val, const int count) {
    if (count > 0) {
        memset(dst, val, static_cast<size_t>(count));
    }
}

void vxSIMD_Generic::Zero16(float* dst, const int count) {
    if (count > 0) {
        memset(dst, 0, static_cast<size_t>(count) * sizeof(float));
    }
}

// On the bit pattern, so zeros, infinities and NaNs flip too.
void vxSIMD_Generic::Negate16(float* dst, const int count) {
    for (int i = 0; i < count; i++) {
        uint32_t bits;
        memcpy(&bits, &dst[i], sizeof(bits));
        bits ^= 0x80000000u;
        memcpy(&dst[i], &bits, sizeof(bits));
    }
}

void vxSIMD_Generic::Copy16(float* dst, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src[i];
    }
}

void vxSIMD_Generic::Add16(float* dst, const float* src1, const float* src2, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src1[i] + src2[i];
    }
}

void vxSIMD_Generic::Sub16(float* dst, const float* src1, const float* src2, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src1[i] - src2[i];
    }
}

void vxSIMD_Generic::Mul16(float* dst, const float* src1, const float constant, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] = src1[i] * constant;
    }
}

void vxSIMD_Generic::AddAssign16(float* dst, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] += src[i];
    }
}

void vxSIMD_Generic::SubAssign16(float* dst, const float* src, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] -= src[i];
    }
}

void vxSIMD_Generic::MulAssign16(float* dst, const float constant, const int count) {
    for (int i = 0; i < count; i++) {
        dst[i] *= constant;
    }
}

// Repeats each value (mono) or each frame (stereo) enough times to reach 44100 Hz; an unknown
// rate writes nothing. Shared by the PCM and the decoded float paths, which differ only in
// where a value comes from.
static int RepeatsFor44kHz(const int kHz) {
    switch (kHz) {
        case 11025:
            return 4;
        case 22050:
            return 2;
        case 44100:
            return 1;
        default:
            return 0;
    }
}

static void RepeatMono(float* dest, const float value, const int repeats) {
    for (int r = 0; r < repeats; r++) {
        dest[r] = value;
    }
}

static void RepeatFrame(float* dest, const float left, const float right, const int repeats) {
    for (int r = 0; r < repeats; r++) {
        dest[2 * r + 0] = left;
        dest[2 * r + 1] = right;
    }
}

// A stereo count is read as whole frames, so an odd count never reads past the input.
void vxSIMD_Generic::UpSamplePCMTo44kHz(float* dest, const short* pcm, const int numSamples, const int kHz,
                                        const int numChannels) {
    const int repeats = RepeatsFor44kHz(kHz);
    if (repeats == 0) {
        return;
    }
    if (numChannels == 1) {
        for (int i = 0; i < numSamples; i++) {
            RepeatMono(dest + i * repeats, pcm[i], repeats);
        }
    } else {
        for (int f = 0; f < numSamples / 2; f++) {
            RepeatFrame(dest + f * 2 * repeats, pcm[2 * f], pcm[2 * f + 1], repeats);
        }
    }
}

void vxSIMD_Generic::UpSampleOGGTo44kHz(float* dest, const float* const* ogg, const int numSamples, const int kHz,
                                        const int numChannels) {
    const int repeats = RepeatsFor44kHz(kHz);
    if (repeats == 0) {
        return;
    }
    if (numChannels == 1) {
        for (int i = 0; i < numSamples; i++) {
            RepeatMono(dest + i * repeats, ogg[0][i] * 32768.0f, repeats);
        }
    } else {
        for (int f = 0; f < numSamples / 2; f++) {
            RepeatFrame(dest + f * 2 * repeats, ogg[0][f] * 32768.0f, ogg[1][f] * 32768.0f, repeats);
        }
    }
}

// The ramp is fixed to one block; a shorter count mixes only the frames it was given.
static int MixFrames(const int numSamples) {
    return numSamples < MIX_BLOCK_FRAMES ? numSamples : MIX_BLOCK_FRAMES;
}

static void StartRamp(float* v, float* inc, const float* lastV, const float* currentV, const int speakers) {
    for (int k = 0; k < speakers; k++) {
        v[k] = lastV[k];
        inc[k] = (currentV[k] - lastV[k]) * MIX_RAMP_STEP;
    }
}

static void StepRamp(float* v, const float* inc, const int speakers) {
    for (int k = 0; k < speakers; k++) {
        v[k] += inc[k];
    }
}

void vxSIMD_Generic::MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, const int numSamples,
                                            const float lastV[2], const float currentV[2]) {
    float v[2], inc[2];
    StartRamp(v, inc, lastV, currentV, 2);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        mixBuffer[2 * f + 0] += samples[f] * v[0];
        mixBuffer[2 * f + 1] += samples[f] * v[1];
        StepRamp(v, inc, 2);
    }
}

void vxSIMD_Generic::MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples,
                                              const float lastV[2], const float currentV[2]) {
    float v[2], inc[2];
    StartRamp(v, inc, lastV, currentV, 2);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        mixBuffer[2 * f + 0] += samples[2 * f + 0] * v[0];
        mixBuffer[2 * f + 1] += samples[2 * f + 1] * v[1];
        StepRamp(v, inc, 2);
    }
}

void vxSIMD_Generic::MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, const int numSamples,
                                            const float lastV[6], const float currentV[6]) {
    float v[6], inc[6];
    StartRamp(v, inc, lastV, currentV, 6);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        for (int k = 0; k < 6; k++) {
            mixBuffer[6 * f + k] += samples[f] * v[k];
        }
        StepRamp(v, inc, 6);
    }
}

// Left feeds the left, centre, low-frequency and back-left speakers; right the other two.
void vxSIMD_Generic::MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples,
                                              const float lastV[6], const float currentV[6]) {
    float v[6], inc[6];
    StartRamp(v, inc, lastV, currentV, 6);
    const int frames = MixFrames(numSamples);
    for (int f = 0; f < frames; f++) {
        const float left = samples[2 * f + 0];
        const float right = samples[2 * f + 1];
        mixBuffer[6 * f + 0] += left * v[0];
        mixBuffer[6 * f + 1] += right * v[1];
        mixBuffer[6 * f + 2] += left * v[2];
        mixBuffer[6 * f + 3] += left * v[3];
        mixBuffer[6 * f + 4] += left * v[4];
        mixBuffer[6 * f + 5] += right * v[5];
        StepRamp(v, inc, 6);
    }
}

// Saturates to 16 bits and truncates toward zero; a NaN gives 0 rather than an undefined
// conversion.
void vxSIMD_Generic::MixedSoundToSamples(short* samples, const float* mixBuffer, const int numSamples) {
    for (int i = 0; i < numSamples; i++) {
        const float v = mixBuffer[i];
        if (v <= -32768.0f) {
            samples[i] = -32768;
        } else if (v >= 32767.0f) {
            samples[i] = 32767;
        } else if (v != v) {
            samples[i] = 0;
        } else {
            samples[i] = static_cast<short>(v);
        }
    }
}
