// Program entry. Until the engine core lands it starts the core library, prints the processor
// line and stops again.
#include <cstdio>
#include <cstdlib>

#include "core/lib/Lib.h"
#include "framework/Common.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    setenv("LC_ALL", "C", 1);
    vxLib::Init();
    printf("vorn3: core library started\n");
    vxLib::ShutDown();
    return 0;
}
