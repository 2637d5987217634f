// libFuzzer target for the items' and the effect's own save records: the input's first byte
// picks a waiting item, a moveable item or a running effect with an action of every type; the
// rest is that class's records (the item's, then the moveable's own) after an empty object
// table, restored into the entity, saved again, thought once and its events serviced. A damaged
// record must end in the save-game error path (caught here); a crash, a leak or undefined
// behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/ItemFxFuzzSupport.h"
#include "game/SaveGame.h"

namespace {

void RestoreRecord(vxEntity* ent, int subject, vxRestoreGame& savefile) {
    if (subject == FUZZ_FX) {
        static_cast<vxEntityFx*>(ent)->vxEntityFx::Restore(&savefile);
        return;
    }
    static_cast<vxItem*>(ent)->vxItem::Restore(&savefile);
    if (subject == FUZZ_MOVEABLE) {
        static_cast<vxMoveableItem*>(ent)->vxMoveableItem::Restore(&savefile);
    }
}

void SaveRecord(vxEntity* ent, int subject, vxSaveGame& savefile) {
    if (subject == FUZZ_FX) {
        static_cast<vxEntityFx*>(ent)->vxEntityFx::Save(&savefile);
        return;
    }
    static_cast<vxItem*>(ent)->vxItem::Save(&savefile);
    if (subject == FUZZ_MOVEABLE) {
        static_cast<vxMoveableItem*>(ent)->vxMoveableItem::Save(&savefile);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartItemFxFuzz(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    SpawnFuzzEntities(nullptr);
    fuzzGame.clip.Init();
    fuzzGame.time = 1000;
    fuzzGame.random.SetSeed(0);
    const int subject = data[0] % FUZZ_NUM_SUBJECTS;
    vxEntity* ent = SpawnSubject(subject);
    vxFile_Memory file("save", reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    bool restored = ent != nullptr;
    try {
        vxRestoreGame savefile(&file);
        savefile.CreateObjects();
        if (ent) {
            RestoreRecord(ent, subject, savefile);
        }
    } catch (const vxFuzzError&) {
        restored = false;
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        SaveRecord(ent, subject, again);
        try {
            fuzzGame.time += 16;
            ent->Think();
            vxEvent::ServiceEvents();
        } catch (const std::exception&) {
        }
    }
    RemoveFuzzEntities();
    fuzzGame.clip.Shutdown();
    return 0;
}
