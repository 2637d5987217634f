// Program entry: prepares the process, starts the engine and runs its frames for ever.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/System.h"

// The executable's absolute path, empty when the host cannot tell.
static void ResolveExecutablePath(const char* argv0) {
    executablePath[0] = '\0';
    const ssize_t length = readlink("/proc/self/exe", executablePath, sizeof(executablePath) - 1);
    if (length > 0) {
        executablePath[length] = '\0';
        return;
    }
    char resolved[PATH_MAX];
    if (argv0 && realpath(argv0, resolved) && strlen(resolved) < sizeof(executablePath)) {
        vxStr::Copynz(executablePath, resolved, sizeof(executablePath));
    }
}

// A descriptor among 0, 1 and 2 that the parent left closed would go to the next file or
// socket opened, which then receives terminal output or is read as commands.
static void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened < 0) {
                _exit(1);
            }
            if (opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    Mem_SetPageFunctions(Sys_AllocPages, Sys_FreePages);
    ResolveExecutablePath(argc >= 1 ? argv[0] : nullptr);
    setenv("LC_ALL", "C", 1);
    printf("CPU: %s\n", Sys_GetCPUString());
    printf("Use ALTIVEC Vector Unit on Quolm3 Engine =  %d (0 = None; 1 = Use)\n", vectorUnitAvailable ? 1 : 0);
    if (argc > 1) {
        common->Init(argc - 1, argv + 1);
    } else {
        common->Init(0, nullptr);
    }
    while (true) {
        common->Frame();
    }
}
