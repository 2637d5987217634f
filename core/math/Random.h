// vxRandomGenerator: the engine's small linear congruential generator. Every draw advances the
// 32-bit seed once, so a sequence is fixed by its seed on every host.
#ifndef VX_CORE_MATH_RANDOM_H
#define VX_CORE_MATH_RANDOM_H

#include <cstdint>

class vxRandomGenerator {
public:
    static const int MAX_RAND = 0x7FFF;

    vxRandomGenerator() : seed(0) {}
    explicit vxRandomGenerator(int seed) : seed(static_cast<uint32_t>(seed)) {}

    void SetSeed(int newSeed) { seed = static_cast<uint32_t>(newSeed); }
    int GetSeed() const { return static_cast<int>(seed); }

    // 0 to 32767.
    int RandomInt() {
        seed = 69069u * seed + 1u;
        return static_cast<int>(seed & MAX_RAND);
    }
    // 0 <= r < 1.
    float RandomFloat() { return static_cast<float>(RandomInt()) / static_cast<float>(MAX_RAND + 1); }
    // -1 <= r < 1.
    float CRandomFloat() { return 2.0f * (RandomFloat() - 0.5f); }

private:
    uint32_t seed;
};

#endif
