// The entity base's save record beside its floor: 4,096 records written through the save-game
// stream into a memory file and read back into the same entities, against copying the same
// bytes in and out.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"

namespace {

// Times saving and restoring 4,096 entities through the save stream, then copying the same number
// of bytes out and back. The fixture puts its own game in the global pointer, fills the entities
// and keeps one buffer that both directions share. A save returns its length, which bounds the
// next restore and sets the reported byte rate.
const int NUM_RECORDS = 4096;

class vxSaveBenchGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
};

// 4,096 unregistered entities with a few keys and targets each, and room for their records.
class vxSaveFixture {
public:
    // The old globals are captured here, before the body replaces them. The buffer is 16 MiB, an
    // average of 4,096 bytes for each record.
    vxSaveFixture() : savedGame(gameLocal), savedWorld(gameRenderWorld), buffer(1 << 24) {
        gameLocal = &game;
        gameRenderWorld = nullptr;
        static bool started = false;
        // The benchmark library may call a benchmark function several times, each building a
        // fixture, so the static flag keeps this setup to once per process.
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        for (int i = 0; i < NUM_RECORDS; i++) {
            std::unique_ptr<vxEntity> ent(new vxEntity);
            ent->spawnArgs.Set("classname", "func_static");
            ent->spawnArgs.Set("model", "models/crate");
            ent->spawnArgs.Set("origin", "128 -64 32");
            ent->health = i;
            vxEntityPtr<vxEntity> target;
            // The index sits above the low 12 bits, which hold 40: record 3 gets 3 * 4096 + 40 =
            // 12328, so no two records share a target id.
            target.SetSpawnId((i << 12) | 40);
            ent->targets.Append(target);
            entities.push_back(std::move(ent));
        }
    }
    ~vxSaveFixture() {
        // Cleared by hand so the entities are destroyed while the fixture's game is still
        // installed; as members they would otherwise outlive the reset of the globals below.
        entities.clear();
        vxEvent::ClearEventList();
        gameLocal = savedGame;
        gameRenderWorld = savedWorld;
    }
    // The bytes of one save of every record.
    int Save() {
        vxFile_Memory out("bench", buffer.data(), static_cast<int>(buffer.size()));
        vxSaveGame savefile(&out);
        // Nothing was added to the table, but it must still be written because Restore begins by
        // reading one.
        savefile.WriteObjectTable();
        for (const auto& ent : entities) {
            ent->Save(&savefile);
        }
        return out.Tell();
    }
    void Restore(int length) {
        // Without the cast the arguments would match those in Save and pick the same constructor.
        vxFile_Memory in("bench", static_cast<const char*>(buffer.data()), length);
        vxRestoreGame savefile(&in);
        savefile.CreateObjects();
        // Records are matched to entities by position alone, so this order must stay that of Save.
        for (const auto& ent : entities) {
            ent->Restore(&savefile);
        }
    }

    vxSaveBenchGame game;
    std::vector<std::unique_ptr<vxEntity>> entities;

private:
    vxGameLocal* savedGame;
    vxRenderWorld* savedWorld;

public:
    std::vector<char> buffer;
};

void BM_EntitySaveRestore_ours(benchmark::State& state) {
    vxSaveFixture fixture;
    int length = 0;
    for (auto _ : state) {
        length = fixture.Save();
        fixture.Restore(length);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length * 2);
}
BENCHMARK(BM_EntitySaveRestore_ours)->Unit(benchmark::kMillisecond);

void BM_EntitySaveRestore_memcpy(benchmark::State& state) {
    vxSaveFixture fixture;
    const int length = fixture.Save();
    std::vector<char> copy(length);
    for (auto _ : state) {
        memcpy(copy.data(), fixture.buffer.data(), length);
        // Makes the compiler treat the copied bytes as used, so neither copy can be dropped.
        benchmark::ClobberMemory();
        memcpy(fixture.buffer.data(), copy.data(), length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length * 2);
}
BENCHMARK(BM_EntitySaveRestore_memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
