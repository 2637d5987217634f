// libFuzzer target for the projectile's and the debris' own save records: the input's first byte
// picks a flying projectile, an exploded one or a piece of debris, the rest is that class's record
// after an empty object table, restored into the entity, saved again and thought once. A damaged
// record must end in the save-game error path (caught here); a crash, a leak or undefined
// behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/ProjectileFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/items/Debris.h"
#include "game/items/Projectile.h"

namespace {

enum { FLYING, EXPLODED, DEBRIS, NUM_CHOICES };

vxEntity* Make(int choice) {
    vxDict args;
    args.Set("classname", choice == DEBRIS ? "debris_fuzz" : "projectile_fuzz");
    args.Set("size", "2 2 2");
    args.Set("mass", "1");
    args.Set("velocity", "300 0 0");
    args.Set("fuse", "2");
    args.Set("def_damage", "fuzz_ent");
    if (choice == DEBRIS) {
        return fuzzGame.CreateEntityInstance(vxDebris::Type, &args);
    }
    vxProjectile* p = static_cast<vxProjectile*>(fuzzGame.CreateEntityInstance(vxProjectile::Type, &args));
    p->PrepareLaunch(fuzzGame.entities[FUZZ_FIRST_ENTITY], vxVec3(0, 0, 0), vxVec3(1, 0, 0));
    p->Launch(vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);
    if (choice == EXPLODED) {
        p->Explode(p->SynthesisedCollision(), nullptr);
    }
    return p;
}

void RestoreRecord(vxEntity* ent, int choice, vxRestoreGame& savefile) {
    if (choice == DEBRIS) {
        static_cast<vxDebris*>(ent)->vxDebris::Restore(&savefile);
    } else {
        static_cast<vxProjectile*>(ent)->vxProjectile::Restore(&savefile);
    }
}

void SaveRecord(vxEntity* ent, int choice, vxSaveGame& savefile) {
    if (choice == DEBRIS) {
        static_cast<vxDebris*>(ent)->vxDebris::Save(&savefile);
    } else {
        static_cast<vxProjectile*>(ent)->vxProjectile::Save(&savefile);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), collisionModelManager = &emptyCollision, true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    SpawnFuzzEntities(nullptr);
    fuzzGame.time = 1000;
    const int choice = data[0] % NUM_CHOICES;
    vxEntity* ent = nullptr;
    try {
        ent = Make(choice);
    } catch (const std::exception&) {
        fprintf(stderr, "fuzz projectile refused: %s\n", fuzzGame.lastError);
        __builtin_trap();  // these keys always spawn and launch
    }
    vxFile_Memory file("save", reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    bool restored = true;
    try {
        vxRestoreGame savefile(&file);
        savefile.CreateObjects();
        RestoreRecord(ent, choice, savefile);
    } catch (const vxFuzzError&) {
        restored = false;
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        SaveRecord(ent, choice, again);
        try {
            fuzzGame.time += 16;
            ent->Think();
            vxEvent::ServiceEvents();
        } catch (const std::exception&) {
        }
    }
    RemoveFuzzEntities();
    return 0;
}
