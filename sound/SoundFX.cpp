// The sample filters.
#include "sound/SoundFX.h"

#include <cmath>

#include "core/lib/Heap.h"

// Computes the coefficients of a two-pole low-pass filter from a cutoff and runs it one sample at
// a time, each output fed by the two before it.
SoundFX::~SoundFX() {
    if (buffer) {
        Mem_Free(buffer);
    }
}

void SoundFX_LowpassFast::SetCutoff(float newFrequency, float newResonance, float) {
    frequency = newFrequency;
    resonance = newResonance;
    const float pi = 3.14159265358979323846f;
    const float invRate = 1.0f / 44100.0f;
    // The cutoff must lie between 0 and 22050 Hz. At 11025 Hz c is 1, and resonance 1 then gives
    // a1 = 1/3, b1 = 0 and b2 = 1/3.
    const float c = 1.0f / std::tan(pi * invRate * frequency);
    // The products in single precision, sums and division in double, each result stored single.
    const float rc = resonance * c;
    const float cc = c * c;
    a1 = static_cast<float>(1.0 / (1.0 + static_cast<double>(rc) + static_cast<double>(cc)));
    a2 = 2.0f * a1;
    a3 = a1;
    b1 = static_cast<float>(2.0 * (1.0 - static_cast<double>(cc)) * static_cast<double>(a1));
    b2 = static_cast<float>((1.0 - static_cast<double>(rc) + static_cast<double>(cc)) * static_cast<double>(a1));
}

void SoundFX_LowpassFast::FilterSample(const float* in, float* out) {
    float sum = a2 * in[-1];
    sum = std::fmaf(a1, in[0], sum);
    sum = std::fmaf(a3, in[-2], sum);
    // Feedback from earlier outputs, so samples must be filtered in order.
    sum = std::fmaf(-b1, out[-1], sum);
    sum = std::fmaf(-b2, out[-2], sum);
    out[0] = sum;
}
