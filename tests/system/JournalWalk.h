// The shipped journal's walk on the two-room map, replayed once for all the checks that read it:
// under CTest one test replays it into a folder (VX_JOURNAL_WALK_FOLDER) and the checks read that
// folder; a test program run by hand without the variable replays it once for the whole process.
#ifndef VX_TESTS_SYSTEM_JOURNALWALK_H
#define VX_TESTS_SYSTEM_JOURNALWALK_H

#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"

struct vxJournalWalk {
    std::string folder;   // holds config/, save/ (the journal, the screenshots) and walk.log
    std::string save;     // the replay's fs_savepath
    vxEngineRun run;      // its exit code and output
    std::string failure;  // why there is no replay to read; empty when there is one

    bool Replayed() const { return failure.empty(); }
};

// The player's configuration the replay finds in its configuration folder (config/korvath/
// vorn3.cfg): a binding of the player's own and the variables the walk sets otherwise.
extern const char* const vxJournalWalkPlayerConfig;

// Replays the shipped journal, with scripts/run.sh's arguments for the walk, into folder (made empty first) and keeps
// its output in walk.log.
struct vxJournalWalkOptions {
    std::vector<std::string> extraArgs;  // before scripts/run.sh's own
    int quitAfterFrame = -1;             // >= 0: the journal quits after this frame's events
};
vxJournalWalk vxReplayJournalWalk(const std::string& folder, const vxJournalWalkOptions& options = {});

// scripts/run.sh's arguments for the walk (its "walk_args=(...)" line); empty without one.
std::vector<std::string> vxRunScriptWalkArguments();

// The walk the checks read: the folder's replay, or one made now for this process.
const vxJournalWalk& vxShippedJournalWalk();

#endif
