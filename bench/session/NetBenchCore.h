// What the network's benchmarks need of the engine core, started once per program: the library,
// the command and variable systems, and the port's address on 127.0.0.1.
#ifndef VX_BENCH_SESSION_NETBENCHCORE_H
#define VX_BENCH_SESSION_NETBENCHCORE_H

#include <mutex>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "tests/support/TestCommon.h"

inline void StartNetBenchCore() {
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
        cvarSystem->SetCVarString("net_ip", "127.0.0.1");
    });
}

#endif
