// Hot loops that are also compiled for x86-64-v3 processors (256-bit integer vectors, the bit
// extraction and count instructions, shifts by any register), the copy chosen when it first
// runs: a plain check, not a load-time resolver, so it works under every sanitizer.
#ifndef VX_CORE_SIMD_WIDELEVEL_H
#define VX_CORE_SIMD_WIDELEVEL_H

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define VX_WIDE_LEVEL 1
#define VX_WIDE __attribute__((target("arch=x86-64-v3")))
// flatten pulls the inline code into the copy so it is compiled for the level too.
#define VX_WIDE_RUN __attribute__((target("arch=x86-64-v3"), flatten))

// Whether this processor runs the x86-64-v3 copies.
inline bool vxWideLevelSupported() {
    static const bool wide = __builtin_cpu_supports("x86-64-v3");
    return wide;
}
#else
#define VX_WIDE_LEVEL 0
#endif

#endif
