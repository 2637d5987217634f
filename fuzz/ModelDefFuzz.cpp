// libFuzzer target for model definitions: the input is a definition's text, parsed against a
// six-joint figure whose every anim file is one small md5anim. A definition that parses is
// played: every anim on every channel, with frame commands fired on an entity, frames built,
// bounds, movement and joint modifications asked for, and the animator saved and restored. A
// broken definition must become the empty default; a crash, a read past the input, a leak or
// undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/files/File.h"
#include "fuzz/AnimFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) {
        return 0;
    }
    static vxAnimFuzzWorld* world = new vxAnimFuzzWorld;
    testCommon.Reset();
    float sum = 0.0f;
    try {
        world->decls.Define("base", "{ mesh models/figure.md5mesh anim idle1 anims/a.md5anim { frame 2 footstep } }");
        const vxDeclModelDef* def = world->decls.Define("fuzz", std::string(reinterpret_cast<const char*>(data), size));
        sum += static_cast<float>(def->NumAnims() + def->NumJoints());
        vxEntity ent;
        vxAnimator animator;
        animator.SetEntity(&ent);
        if (animator.SetModel("fuzz")) {
            for (int anim = 1; anim < def->NumAnims(); anim++) {
                const int channel = anim % ANIM_NumAnimChannels;
                animator.PlayAnim(channel, anim, 100 * anim, 50);
                animator.CycleAnim(ANIMCHANNEL_ALL, anim, 100 * anim + 10, 30);
                animator.SetFrame(ANIMCHANNEL_EYELIDS, anim, anim * 7 - 3, 100 * anim + 20, 0);
                sum += def->GetAnim(anim)->FrameOfCommand(anim % FC_NUM_KINDS, nullptr);
            }
            animator.SyncToChannel(ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO, 120, 20);
            vxMat3 m;
            m.Identity();
            animator.SetJointPos(def->NumJoints() - 1, JMOD_WORLD, vxVec3(1, 2, 3));
            animator.SetJointAxis(0, JMOD_LOCAL, m);
            sum += Exercise(animator, 90);
            std::vector<char> buffer(1 << 16);
            vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
            {
                vxSaveGame savefile(&out);
                savefile.WriteObjectTable();
                animator.SetEntity(nullptr);
                animator.Save(&savefile);
            }
            vxFile_Memory in("save", buffer.data(), out.Tell());
            vxRestoreGame restore(&in);
            restore.CreateObjects();
            vxAnimator restored;
            restored.Restore(&restore);
            sum += Exercise(restored, 300);
        }
    } catch (const vxFuzzError&) {
    } catch (const vxTestError&) {
    }
    world->decls.Clear();
    animCache.Shutdown();
    return sum == 1234.5f ? 1 : 0;
}
