// The processor variants a few hot loops of the SIMD processor are also compiled for, picked at
// load time on x86-64. Each variant runs the same IEEE operations (contraction stays off), so
// every result keeps its bits. Not under ThreadSanitizer: the load-time resolver runs before
// its runtime is up and crashes the program.
#ifndef VX_CORE_SIMD_SIMD_PRIVATE_H
#define VX_CORE_SIMD_SIMD_PRIVATE_H

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(__SANITIZE_THREAD__)
// Wider vectors only: AVX alone brings no fused multiply-add.
#define VX_SIMD_CLONES __attribute__((target_clones("avx", "default")))
// For loops whose arithmetic is fused where written (std::fmaf): without the instruction every
// one is a library call, with it a single exactly rounded instruction, the same result. The
// level that brings it also brings 256-bit integer vectors, which choices by bit masks need.
// flatten pulls the inline math into the variant so it is compiled for the level too.
#define VX_SIMD_FMA_CLONES __attribute__((target_clones("arch=x86-64-v3", "default"), flatten))
#else
#define VX_SIMD_CLONES
#define VX_SIMD_FMA_CLONES
#endif

#endif
