// The game benchmarks' main: the math tables are made before any benchmark runs, as the
// engine's start makes them, so that normalising and the table-driven functions measure what
// the game runs.
#include <benchmark/benchmark.h>

#include "core/math/Math.h"

int main(int argc, char** argv) {
    vxMath::Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
