// Runs the sound tests with the core library and the engine core's variables and commands
// started under the recording common object. OpenAL reads a configuration without dither, so
// silence renders as exact zeros, and with only the wave writer and no file to write, so the
// default device fails on every machine as it does on one without a sound card.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vxTempFolder folder("vx_sound");
    const std::string config = (folder.Created() ? folder.Path() : std::string("/tmp")) + "/alsoft.conf";
    if (FILE* f = fopen(config.c_str(), "w")) {
        fputs("[general]\ndrivers = wave\ndither = false\n[wave]\nfile =\n", f);
        fclose(f);
    }
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    cvarSystem->Init();
    int result = RUN_ALL_TESTS();
    cvarSystem->Shutdown();
    cmdSystem->Shutdown();
    vxLib::ShutDown();
    remove(config.c_str());
    return result;
}
