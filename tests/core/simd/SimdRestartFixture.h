// A fixture for the SIMD tests that pick processors: the recording system layer stands in for
// the real one, and every test starts and ends with a fresh generic processor.
#ifndef VX_TESTS_CORE_SIMD_SIMDRESTARTFIXTURE_H
#define VX_TESTS_CORE_SIMD_SIMDRESTARTFIXTURE_H

#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "framework/Sys.h"
#include "tests/core/simd/RecordingSysSupport.h"
#include "tests/support/TestCommon.h"

class SimdRestartTest : public testing::Test {
protected:
    vxRecordingSys recordingSys;
    vxLibSys* savedSys = nullptr;

    void SetUp() override {
        savedSys = vxLib::sys;
        vxLib::sys = &recordingSys;
        Restart();
    }
    void TearDown() override {
        Restart();
        vxLib::sys = savedSys;
    }
    // A fresh library start of the processor: the generic one current, none chosen.
    void Restart() {
        vxSIMD::Shutdown();
        vxSIMD::Init();
        testCommon.Reset();
    }
};

#endif
