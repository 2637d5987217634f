// The shared replay of the shipped journal's walk.
#include "tests/system/JournalWalk.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const WALK_LOG = "walk.log";
const char* const WALK_EXIT = "walk.exit";

vxJournalWalk FolderOf(const std::string& folder) {
    vxJournalWalk walk;
    walk.folder = folder;
    walk.save = folder + "/save";
    return walk;
}

// The walk's own arguments as scripts/run.sh gives them (its "walk_args=(...)" line), so the
// replay is the main job's; empty when the script has no such line.
std::vector<std::string> RunScriptWalkArguments() {
    std::ifstream script(std::string(VX_SOURCE_DIR) + "/scripts/run.sh");
    std::string line;
    while (std::getline(script, line)) {
        const size_t start = line.find("walk_args=(");
        const size_t end = line.rfind(')');
        if (start == std::string::npos || end == std::string::npos || end < start)
            continue;
        std::istringstream words(line.substr(start + 11, end - start - 11));
        std::vector<std::string> args;
        for (std::string word; words >> word;)
            args.push_back(word);
        return args;
    }
    return {};
}

// Cuts the journal after the events of the given frame and quits in the next one, with a few
// spare frames after it; false when the journal has fewer frames.
bool CutJournal(const std::string& path, int lastFrame) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto word = [&bytes](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    const auto record = [](uint32_t type, const std::string& text) {
        std::string out(20, '\0');
        out[0] = static_cast<char>(type);
        out[12] = static_cast<char>(text.size());
        return out + text;
    };
    size_t at = 0;
    int frame = 0;
    while (frame <= lastFrame) {
        if (at + 20 > bytes.size())
            return false;
        const uint64_t length = word(at + 12);
        frame += word(at) == 0;
        at += 20 + length;
    }
    if (at > bytes.size())
        return false;
    bytes.resize(at);
    bytes += record(7, "quit") + record(0, "");
    for (int i = 0; i < 120; i++)
        bytes += record(0, "");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
}

}  // namespace

const char* const vxJournalWalkPlayerConfig =
    "unbindall\r\nbind \"F5\" \"echo_hi\"\r\nseta com_fixedTic \"0\"\r\nseta g_mouselook \"1\"\r\n";

std::vector<std::string> vxRunScriptWalkArguments() { return RunScriptWalkArguments(); }

vxJournalWalk vxReplayJournalWalk(const std::string& folder, const vxJournalWalkOptions& walkOptions) {
    vxJournalWalk walk = FolderOf(folder);
    vxTempFolder::RemoveTree(folder);
    if (mkdir(folder.c_str(), 0777) != 0) {
        walk.failure = "could not make " + folder;
        return walk;
    }
    const std::string script = std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py";
    const std::string command =
        "python3 '" + script + "' '" + walk.save + "/base' '" + VX_SOURCE_DIR + "/base' > /dev/null";
    if (std::system(command.c_str()) != 0) {
        walk.failure = "failed: " + command;
        return walk;
    }
    if (walkOptions.quitAfterFrame >= 0 && !CutJournal(walk.save + "/base/journal.dat", walkOptions.quitAfterFrame)) {
        walk.failure = "the journal is shorter than " + std::to_string(walkOptions.quitAfterFrame) + " frames";
        return walk;
    }
    // The main job's arguments: a frame runs one game tic ("com_fixedTic 1"), so the walk covers
    // the same ground and shows the same pictures on a loaded machine. The journal's own console
    // events quit after it. A player's configuration waits in the configuration folder.
    const std::vector<std::string> walkArgs = RunScriptWalkArguments();
    if (walkArgs.empty()) {
        walk.failure = "scripts/run.sh gives the walk no \"walk_args=(...)\" line";
        return walk;
    }
    const std::string playerConfig = folder + "/config/korvath";
    std::filesystem::create_directories(playerConfig);
    std::ofstream(playerConfig + "/vorn3.cfg", std::ios::binary) << vxJournalWalkPlayerConfig;
    std::vector<std::string> args = {"+set", "fs_basepath", VX_SOURCE_DIR, "+set", "fs_configpath", folder + "/config",
                                     "+set", "fs_savepath", walk.save};
    args.insert(args.end(), walkOptions.extraArgs.begin(), walkOptions.extraArgs.end());
    args.insert(args.end(), walkArgs.begin(), walkArgs.end());
    vxEngineOptions options;
    options.folder = folder;
    options.environment = GoldenFrame_Environment();
    // The whole walk is some 1,500 frames: a loaded machine running the tests side by side
    // takes a few times the 15 s it takes alone.
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    walk.run = vxRunEngine(args, options);
    std::ofstream(folder + "/" + WALK_LOG, std::ios::binary) << walk.run.output;
    std::ofstream(folder + "/" + WALK_EXIT, std::ios::binary) << walk.run.exitCode << "\n";
    if (walk.run.exitCode != 0)
        walk.failure = "the replay ended with " + std::to_string(walk.run.exitCode) + ":\n" + walk.run.output;
    return walk;
}

const vxJournalWalk& vxShippedJournalWalk() {
    static std::unique_ptr<vxTempFolder> ownFolder;
    static std::unique_ptr<vxJournalWalk> walk;
    if (walk)
        return *walk;
    const char* shared = getenv("VX_JOURNAL_WALK_FOLDER");
    if (shared && *shared) {
        walk = std::make_unique<vxJournalWalk>(FolderOf(shared));
        std::ifstream log(walk->folder + "/" + WALK_LOG, std::ios::binary);
        std::ifstream exitCode(walk->folder + "/" + WALK_EXIT);
        if (!log || !(exitCode >> walk->run.exitCode)) {
            walk->failure = "no replay of the walk in " + walk->folder + ": its CTest fixture did not run";
            return *walk;
        }
        walk->run.output.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        if (walk->run.exitCode != 0)
            walk->failure = "the replay ended with " + std::to_string(walk->run.exitCode) + ":\n" + walk->run.output;
        return *walk;
    }
    ownFolder = std::make_unique<vxTempFolder>("vx_journal_walk");
    walk = std::make_unique<vxJournalWalk>(vxReplayJournalWalk(ownFolder->Path() + "/walk"));
    return *walk;
}
