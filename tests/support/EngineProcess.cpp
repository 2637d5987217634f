// The engine child process of the system tests.
#include "tests/support/EngineProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Runs the engine as a child process and collects its output, exit code and peak memory. Start
// forks and joins the child's output to a non-blocking pipe; WaitForOutput and Wait then poll that
// pipe and check for the child's end in short turns until a scaled time limit. A positive pid
// means a child not yet reaped, and the loops, the destructor and Start's refusal to run twice
// rest on it. The remaining functions build a minimal game folder, set headless options and wrap a
// whole run in one call.
int MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// In the forked child: only async-signal-safe calls and exec, then _exit when exec fails.
[[noreturn]] void ExecEngine(const vxEngineOptions& options, int pipeRead, int pipeWrite, std::vector<char*>& argv) {
    // The folder is entered before exec, so a relative program path is resolved from there. Exit
    // code 99 means this step failed, 98 that exec did.
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0)
        _exit(99);
    close(pipeRead);
    // The copy made by dup2 lacks the close-on-exec flag that pipe2 set, so it survives exec.
    dup2(pipeWrite, 1);
    if (options.closeInputAndError) {
        close(0);
        close(2);
    } else {
        dup2(pipeWrite, 2);
        // Standard input is a command source: the child must not read the test runner's.
        const int nullInput = open("/dev/null", O_RDONLY);
        dup2(nullInput, 0);
        // When open returned a standard descriptor, closing it could take away a stream that was
        // just set up.
        if (nullInput > 2)
            close(nullInput);
    }
    if (pipeWrite > 2)
        close(pipeWrite);
    for (const auto& variable : options.environment)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    // A limit of 0 leaves file sizes unrestricted. An ignored signal stays ignored across exec, so
    // a write past the limit fails with an error the engine can handle instead of killing it.
    if (options.fileSizeLimit) {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(98);
}

// What a run ended by a limit adds to its output, so that the failure says why.
std::string LimitNote(const std::string& what, int milliseconds) {
    // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
    const std::string note = what + " after " + std::to_string((milliseconds + 999) / 1000) +
                             " s: raise VX_TEST_TIME_SCALE on a slow machine";
    fprintf(stderr, "%s\n", note.c_str());
    return "\n" + note + "\n";
}

}  // namespace

// Multiplies the build tree's scale by the machine's: 2.0 with VX_TEST_TIME_SCALE "1.5" gives 3.0.
// An unset or empty variable changes nothing.
double vxTestTimeScale() {
#ifdef VX_TEST_TREE_TIME_SCALE
    double scale = VX_TEST_TREE_TIME_SCALE;
#else
    double scale = 1.0;
#endif
    const char* machine = getenv("VX_TEST_TIME_SCALE");
    if (machine && *machine) {
        char* end = nullptr;
        const double factor = strtod(machine, &end);
        // strtod leaves end at the start when it finds no number, which tells "abc" from a real
        // value.
        if (end != machine && factor > 0.0)
            scale *= factor;
        else
            fprintf(stderr, "VX_TEST_TIME_SCALE \"%s\" is not a positive number: ignored\n", machine);
    }
    return scale;
}

int vxScaledMilliseconds(int milliseconds) {
    const double scaled = milliseconds * vxTestTimeScale();
    // Converting a double beyond the int range is undefined, so large products stop at the
    // greatest int.
    return scaled >= 2147483647.0 ? 2147483647 : static_cast<int>(scaled);
}

vxEngineProcess::vxEngineProcess(vxEngineOptions options) : options(std::move(options)) {}

vxEngineProcess::~vxEngineProcess() {
    if (pid > 0) {
        // SIGKILL cannot be caught, so the blocking waitpid ends, and it leaves no zombie behind.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outputFd >= 0)
        close(outputFd);
}

bool vxEngineProcess::Start(const std::vector<std::string>& arguments) {
    if (pid > 0)
        return false;
    std::vector<std::string> all = {options.program.empty() ? std::string(VX_ENGINE_PATH) : options.program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of all, which must not be changed or resized until the
    // child has called exec.
    for (std::string& argument : all)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pid = fork();
    if (pid == 0)
        ExecEngine(options, fds[0], fds[1], argv);
    // The parent must drop its write end, or the pipe would never report end of file.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    outputFd = fds[0];
    // Without this, ReadAvailable would block once the pipe is drained, and the time limits could
    // not be checked.
    fcntl(outputFd, F_SETFL, O_NONBLOCK);
    run = vxEngineRun();
    return true;
}

void vxEngineProcess::ReadAvailable() {
    char buffer[65536];
    ssize_t got;
    // Stops at end of file (0) as well as when nothing is waiting (-1).
    while (outputFd >= 0 && (got = read(outputFd, buffer, sizeof(buffer))) > 0)
        run.output.append(buffer, static_cast<size_t>(got));
}

void vxEngineProcess::Reap(int status, const struct rusage& usage) {
    // Follows the shell's convention: exit(3) gives 3, death by signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKilobytes = usage.ru_maxrss;
    pid = -1;
}

// Searches everything printed since Start, so text that came earlier is found at once. A timeout
// leaves the child running.
bool vxEngineProcess::WaitForOutput(const std::string& text, int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    const int limit = vxScaledMilliseconds(milliseconds);
    while (run.output.find(text) == std::string::npos && pid > 0 && MillisecondsSince(start) < limit) {
        struct pollfd ready = {outputFd, POLLIN, 0};
        poll(&ready, 1, 10);
        ReadAvailable();
        int status = 0;
        struct rusage usage = {};
        if (wait4(pid, &status, WNOHANG, &usage) == pid)
            Reap(status, usage);
    }
    // Picks up what the child wrote between the last read and its end.
    ReadAvailable();
    const bool found = run.output.find(text) != std::string::npos;
    if (!found && pid > 0)
        run.output += LimitNote("waited for \"" + text + "\" and gave up", limit);
    return found;
}

// The time limit counts from this call, not from Start. Without a running child it only drains and
// closes the pipe and returns the stored run.
vxEngineRun vxEngineProcess::Wait() {
    const auto start = std::chrono::steady_clock::now();
    const int limit = vxScaledMilliseconds(options.timeoutMilliseconds);
    while (pid > 0) {
        struct pollfd ready = {outputFd, POLLIN, 0};
        poll(&ready, 1, 5);
        ReadAvailable();
        int status = 0;
        struct rusage usage = {};
        // The child's end is checked before the clock, so one that finishes just at the limit
        // keeps its own exit code.
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            Reap(status, usage);
        } else if (MillisecondsSince(start) >= limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            pid = -1;
            // Reap is bypassed, so a timeout shows as -1 rather than 137 for SIGKILL, and no peak
            // memory is recorded.
            run.exitCode = -1;
            run.timedOut = true;
        }
    }
    // What the child wrote before it ended; descendants holding the pipe cannot keep us here.
    ReadAvailable();
    if (outputFd >= 0) {
        close(outputFd);
        outputFd = -1;
    }
    if (run.timedOut)
        run.output += LimitNote("ended", limit);
    return run;
}

bool vxMakeEngineBase(const std::string& folder, const std::string& defaultConfig) {
    // The mkdir results are not checked: an existing folder is fine, and a missing one makes the
    // file streams below fail. The given folder itself must already exist.
    mkdir((folder + "/base").c_str(), 0777);
    mkdir((folder + "/base/materials").c_str(), 0777);
    std::ofstream config(folder + "/base/default.cfg", std::ios::binary);
    config << defaultConfig;
    std::ofstream material(folder + "/base/materials/default.mtr", std::ios::binary);
    material << "_default\n{\n\t{\n\t\tblend blend\n\t\tmap _default\n\t}\n}\n";
    // The game compiles its start-up script over the shipped script definitions.
    mkdir((folder + "/base/script").c_str(), 0777);
    std::ifstream shippedDefs(VX_SOURCE_DIR "/base/script/vorn_defs.script", std::ios::binary);
    std::ofstream defs(folder + "/base/script/vorn_defs.script", std::ios::binary);
    // Inserting a stream buffer that yields no characters sets the fail bit on defs, so an empty
    // source also makes the result false.
    defs << shippedDefs.rdbuf();
    std::ofstream mainScript(folder + "/base/script/vorn_main.script", std::ios::binary);
    mainScript << "void vorn_main() {}\n";
    return config.good() && material.good() && shippedDefs.good() && defs.good() && mainScript.good();
}

vxEngineOptions vxHeadlessEngineOptions(const std::string& folder) {
    vxEngineOptions options;
    options.folder = folder;
    options.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"LP_NUM_THREADS", "2"},
                           {"ALSOFT_DRIVERS", "null"}};
    return options;
}

// A failed Start gives a default-made run, without any output from a child.
vxEngineRun vxRunEngine(const std::vector<std::string>& arguments, const vxEngineOptions& options) {
    vxEngineProcess engine(options);
    if (!engine.Start(arguments))
        return vxEngineRun();
    return engine.Wait();
}
