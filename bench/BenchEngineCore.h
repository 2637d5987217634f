// The engine core that the benchmark programs start once, whatever benchmark runs first: the
// test common, the library, the static console variables, the commands and the variables.
#ifndef VX_BENCH_BENCHENGINECORE_H
#define VX_BENCH_BENCHENGINECORE_H

#include <mutex>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "tests/support/TestCommon.h"

inline void StartBenchEngineCore() {
    static std::once_flag once;
    std::call_once(once, [] {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxLib::Init();
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        if (!cvarSystem->IsInitialized()) {
            cmdSystem->Init();
            cvarSystem->Init();
        }
    });
}

#endif
