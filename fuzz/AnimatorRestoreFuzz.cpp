// libFuzzer target for restoring an animator from a save game: the input is the animator's
// part of a save, read against a fixed six-joint definition with three anims. The restored
// animator is then run: frame commands, frame builds, bounds, movement, and a save again. A
// damaged save must end in the save-game error path or in a warned default pose; a crash, an
// overflow of the joint buffers, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/files/File.h"
#include "fuzz/AnimFuzzSupport.h"
#include "game/SaveGame.h"

namespace {

const char* const FIGURE =
    "{ mesh models/figure.md5mesh channel torso ( *spine ) channel eyelids ( eyelid )\n"
    "anim idle1 anims/a.md5anim { frame 1 footstep\nframe 3 recordDemo take }\n"
    "anim walk anims/b.md5anim { anim_turn }\n"
    "anim pose anims/c.md5anim, anims/d.md5anim }";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) {
        return 0;
    }
    static vxAnimFuzzWorld* world = new vxAnimFuzzWorld;
    static bool defined = false;
    if (!defined) {
        world->decls.Define("figure", FIGURE);
        defined = true;
    }
    testCommon.Reset();
    std::vector<char> copy(data, data + size);
    float sum = 0.0f;
    try {
        vxFile_Memory in("save", copy.data(), static_cast<int>(size));
        vxRestoreGame restore(&in);
        vxAnimator animator;
        try {
            restore.CreateObjects();
            animator.Restore(&restore);
        } catch (const vxFuzzError&) {
        } catch (const vxTestError&) {
        }
        sum += Exercise(animator, 1000);
        std::vector<char> buffer(1 << 17);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        animator.Save(&savefile);
    } catch (const vxFuzzError&) {
    } catch (const vxTestError&) {
    }
    return sum == 1234.5f ? 1 : 0;
}
