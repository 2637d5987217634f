// The built engine as a child process, for the tests that start it whole: arguments and an
// environment of the test's choosing, standard input on /dev/null, standard output and error
// read through one pipe, and a time limit past which the child is killed. The limits a test gives
// are the release tree's on a machine loaded to three times its cores: they are scaled by the
// tree (VX_TEST_TREE_TIME_SCALE, several times for the sanitizer trees) and by the environment
// variable VX_TEST_TIME_SCALE, which a slower machine sets.
#ifndef VX_TESTS_SUPPORT_ENGINEPROCESS_H
#define VX_TESTS_SUPPORT_ENGINEPROCESS_H

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct vxEngineRun {
    // The exit status, 128 + the signal when a signal ended it, -1 when it was killed at the limit.
    int exitCode = -1;
    bool timedOut = false;
    std::string output;      // standard output and standard error as they came
    long peakKilobytes = 0;  // the child's peak resident set, 0 when a limit ended it
};

struct vxEngineOptions {
    std::string folder;                                            // the child's working folder
    std::vector<std::pair<std::string, std::string>> environment;  // set in the child only
    rlim_t fileSizeLimit = 0;         // a file-size limit for the child (0: none); the pipe is not cut by it
    bool closeInputAndError = false;  // start with descriptors 0 and 2 closed instead
    // A guard against a hung run, not a measure: a 15 s run of the shipped map took over 60 s
    // with the machine loaded to five times its cores.
    int timeoutMilliseconds = 180000;  // in the release tree, scaled as above
    std::string program;               // another program of the build to run; empty: the engine
};

// The limit of a long run (the whole journal walk, a map compile, a network game): a 20 s
// replay of the walk passed 180 s with the machine loaded to six times its cores.
const int vxLongRunMilliseconds = 420000;

// How many times the release tree's limits this tree and this machine take.
double vxTestTimeScale();
// A time limit given for the release tree, scaled for this tree and machine.
int vxScaledMilliseconds(int milliseconds);

// A run in the given working folder with no display and no sound device: SDL's offscreen video,
// software GL on two threads and OpenAL's null output.
vxEngineOptions vxHeadlessEngineOptions(const std::string& folder);

// One run of the engine; the destructor kills a child still running.
class vxEngineProcess {
public:
    explicit vxEngineProcess(vxEngineOptions options);
    ~vxEngineProcess();
    vxEngineProcess(const vxEngineProcess&) = delete;
    vxEngineProcess& operator=(const vxEngineProcess&) = delete;

    // Starts the engine with the arguments after its path; false when it could not start.
    bool Start(const std::vector<std::string>& arguments);
    // Reads output until the text has appeared or the child ended; true when it appeared. The
    // time is scaled as the limit; when it runs out the output says so.
    bool WaitForOutput(const std::string& text, int milliseconds);
    // Waits for the exit (killing the child at the time limit) and returns the whole run; a run
    // the limit ended says so at the end of its output.
    vxEngineRun Wait();

    pid_t Pid() const { return pid; }
    const std::string& Output() const { return run.output; }

private:
    void ReadAvailable();
    void Reap(int status, const struct rusage& usage);

    vxEngineOptions options;
    pid_t pid = -1;
    int outputFd = -1;
    vxEngineRun run;
};

// The least game folder the engine starts on, below folder: base/default.cfg with the given
// text, the default material the renderer stops without, and the game's start-up script over
// the shipped script definitions; false when it could not be written.
bool vxMakeEngineBase(const std::string& folder, const std::string& defaultConfig = "\n");

// Starts the engine, waits for it and returns the run; the exit code is -1 when it never started.
vxEngineRun vxRunEngine(const std::vector<std::string>& arguments, const vxEngineOptions& options);

#endif
