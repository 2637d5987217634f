// The shared replay of the shipped journal's walk.
#include "tests/system/JournalWalk.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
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

}  // namespace

vxJournalWalk vxReplayJournalWalk(const std::string& folder) {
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
    // A frame runs one game tic ("com_fixedTic 1") and no wipe, which the clock times, so the walk
    // covers the same ground on a loaded machine. The journal's own console events quit after it.
    const std::vector<std::string> args = {
        "+set", "fs_basepath",  VX_SOURCE_DIR, "+set", "fs_configpath",   folder + "/config",
        "+set", "fs_savepath",  walk.save,     "+set", "com_journal",     "2",
        "+set", "com_fixedTic", "1",           "+set", "com_wipeSeconds", "0",
        "+map", "two_rooms"};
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
