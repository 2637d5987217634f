// What the two-position mover tests share: a map-entity fixture with a clip world, movers spawned
// as boxes, frames that run every mover, and save records of several objects that can be
// restored into the objects a load makes.
#ifndef VX_TESTS_GAME_MOVERS_BINARYMOVERTESTSUPPORT_H
#define VX_TESTS_GAME_MOVERS_BINARYMOVERTESTSUPPORT_H

#include <string>
#include <vector>

#include "game/SaveGame.h"
#include "game/movers/BinaryMover.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/MapEntityTestSupport.h"

class BinaryMoverTest : public MapEntityTest {
protected:
    BinaryMoverTest() { game.clip.Init(); }
    ~BinaryMoverTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
    }

    // A 32-unit cube (unless the keys give bounds) of the class at the keys' origin.
    template <class T>
    T* SpawnBox(vxDict keys) {
        if (!keys.FindKey("mins")) {
            keys.Set("mins", "-16 -16 0");
            keys.Set("maxs", "16 16 32");
        }
        return Spawn<T>(keys);
    }
    // Frames of 16 ms: the events that fall due, then every mover's think.
    void RunFrames(int count) {
        for (int i = 0; i < count; i++) {
            Advance(16);
            for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
                if (ent->IsOfClass(vxMover_Binary::Type)) {
                    ent->Think();
                }
            }
        }
    }
    static void Activate(vxEntity* ent, vxEntity* activator = nullptr) {
        ent->ProcessEventNow1(&EV_Activate, static_cast<const vxEntity*>(activator));
    }

    // The records of the objects after a table of all of them; write gives one object's record.
    template <class F>
    static std::vector<char> SaveRecords(const std::vector<vxClass*>& objects, F write) {
        std::vector<char> buffer(1 << 16);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            for (vxClass* obj : objects) {
                savefile.AddObject(obj);
            }
            savefile.WriteObjectTable();
            for (vxClass* obj : objects) {
                write(&savefile, obj);
            }
        }
        buffer.resize(out.Tell());
        return buffer;
    }
    // Restores the records into the objects the table makes, saves those again with write and
    // destroys them; the restore's errors reach the caller.
    template <class R, class F>
    static std::vector<char> RestoreAndSaveAgain(const std::vector<char>& bytes, R read, F write) {
        vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        std::vector<vxClass*> objects;
        for (int i = 1; i < restore.NumObjects(); i++) {
            objects.push_back(restore.GetObject(i));
        }
        for (vxClass* obj : objects) {
            read(&restore, obj);
        }
        std::vector<char> again = SaveRecords(objects, write);
        restore.DeleteObjects();
        return again;
    }
};

#endif
