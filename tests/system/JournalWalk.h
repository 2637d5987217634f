// The shipped journal's walk on the two-room map, replayed once for all the checks that read it:
// under CTest one test replays it into a folder (VX_JOURNAL_WALK_FOLDER) and the checks read that
// folder; a test program run by hand without the variable replays it once for the whole process.
#ifndef VX_TESTS_SYSTEM_JOURNALWALK_H
#define VX_TESTS_SYSTEM_JOURNALWALK_H

#include <string>

#include "tests/support/EngineProcess.h"

struct vxJournalWalk {
    std::string folder;   // holds save/ (the journal, the screenshots) and walk.log
    std::string save;     // the replay's fs_savepath
    vxEngineRun run;      // its exit code and output
    std::string failure;  // why there is no replay to read; empty when there is one

    bool Replayed() const { return failure.empty(); }
};

// Replays the shipped journal into folder (made empty first) and keeps its output in walk.log.
vxJournalWalk vxReplayJournalWalk(const std::string& folder);

// The walk the checks read: the folder's replay, or one made now for this process.
const vxJournalWalk& vxShippedJournalWalk();

#endif
