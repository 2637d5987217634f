// Per-sample filters that emitters run over channel data while it is mixed. The low-pass member
// is the one the engine uses, for the slow-motion channels.
#ifndef VX_SOUND_SOUNDFX_H
#define VX_SOUND_SOUNDFX_H

class SoundFX {
public:
    SoundFX() : initialized(false), channel(0), maxLength(0), buffer(nullptr), continuity{}, parameter(0.0f) {}
    virtual ~SoundFX();

    virtual void Prepare() {}
    // in[0] is the current input with the two before it at in[-1] and in[-2]; out likewise.
    virtual void FilterSample(const float* in, float* out) = 0;

    bool initialized;
    int channel;
    int maxLength;
    float* buffer;        // members' state, freed with the filter
    float continuity[4];  // the caller's previous two inputs and outputs between blocks
    float parameter;

private:
    SoundFX(const SoundFX&) = delete;
    SoundFX& operator=(const SoundFX&) = delete;
};

// A two-pole low-pass filter; coefficients are computed once per change of cutoff.
class SoundFX_LowpassFast : public SoundFX {
public:
    SoundFX_LowpassFast() : frequency(0.0f), resonance(0.0f), a1(0.0f), a2(0.0f), a3(0.0f), b1(0.0f), b2(0.0f) {}

    // The third value is not used by this filter.
    void SetCutoff(float frequency, float resonance, float unused);
    void FilterSample(const float* in, float* out) override;

    float frequency;
    float resonance;
    float a1, a2, a3, b1, b2;
};

#endif
