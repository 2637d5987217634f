// libFuzzer target for the entity's save-game record: an object table, then one record read
// into a fresh entity, which is then saved again; the same bytes are then read as the records
// of an animated entity, of a figure entity and of an actor (the entity's record followed by
// the classes' own). A damaged record must end in the save-game error or a game error (caught
// here) with no pointer left into the objects the load made; anything else (a crash, a hang, a
// leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/RestoreFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/AnimatedEntity.h"
#include "game/entities/Entity.h"

namespace {

// Reads the bytes as the class's chain of records into a fresh object of it, and saves it again.
template <class T>
void RestoreAs(const uint8_t* data, size_t size) {
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    T* ent = new T;
    bool restored = false;
    try {
        savefile.CreateObjects();
        T::Type.RunRestoreChain(ent, &savefile);
        restored = true;
    } catch (const vxFuzzError&) {
        // As the game's load does: the entity outside the table lets go of it, and the table
        // goes (a save-game error took it already; a game error raised by a restore did not).
        ent->ForgetRestoredLinks();
        savefile.DeleteObjects();
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        T::Type.RunSaveChain(ent, &again);
        // The table's objects go with the record's links into them.
        ent->ForgetRestoredLinks();
        savefile.DeleteObjects();
    }
    delete ent;
    vxEvent::ClearEventList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartRestoreFuzz("fuzz.script", "void a() { }\nvoid b() { }\n"), true);
    (void)started;
    RestoreAs<vxEntity>(data, size);
    RestoreAs<vxAnimatedEntity>(data, size);
    RestoreAs<vxAFEntity_Base>(data, size);
    RestoreAs<vxActor>(data, size);
    return 0;
}
