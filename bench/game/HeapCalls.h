// Counts the program's calls into the C allocator, so a benchmark can show that a loop makes
// none per operation.
#ifndef VX_BENCH_GAME_HEAPCALLS_H
#define VX_BENCH_GAME_HEAPCALLS_H

#include <atomic>

extern std::atomic<long> heapCalls;

#endif
