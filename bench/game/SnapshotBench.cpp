// Snapshots of 1,000 synchronised entities of 40 bytes each, every field changed or none,
// written by the game beside a plain 64-bit bit writer putting the same values, and read back
// by a client; the entity states' block pool beside boost::object_pool.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/lib/BitMsgDelta.h"
#include "core/lib/BlockPool.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "renderer/ModelManager.h"

#ifdef VX_HAVE_BOOST_POOL
#include <boost/pool/object_pool.hpp>
#endif

// Ten 32-bit fields: a 40-byte entity.
class vxBenchNetEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxBenchNetEntity);
    static const int NUM_FIELDS = 10;
    vxBenchNetEntity() { entityFlags.networkSync = true; }
    // The stream carries no field names, so ReadFromSnapshot must take the same fields in the same
    // order and width. At 32 bits an int keeps its full range, negative values included.
    void WriteToSnapshot(vxBitMsgDelta& msg) const override {
        for (int i = 0; i < NUM_FIELDS; i++) {
            msg.WriteBits(fields[i], 32);
        }
    }
    void ReadFromSnapshot(vxBitMsgDelta& msg) override {
        for (int i = 0; i < NUM_FIELDS; i++) {
            fields[i] = msg.ReadBits(32);
        }
    }
    int fields[NUM_FIELDS] = {};
};

CLASS_DECLARATION(vxEntity, vxBenchNetEntity)
END_CLASS

namespace {

const int NUM_ENTITIES = 1000;
// The entities take numbers 32 to 1031. Number 0 goes to a plain entity in both games, and 4095
// has to stay free because the bit writer below uses it as its end marker.
const int FIRST_ENTITY = 32;

class vxBenchNetGame : public vxGameLocal {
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
    // Visibility culls nothing, so the number of entities in a snapshot doesn't depend on where
    // they stand.
    bool SnapshotEntityInPVS(vxEntity*, vxPVSHandle) override { return true; }
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
};

// The globals the snapshot games run under: no model manager (the entities have no models), and
// both as they were when the run ends, so that the benchmarks after these find them.
class vxSnapshotGlobals {
public:
    // Only the model manager is replaced here. gameLocal is just remembered, and whoever holds
    // this object may then switch it between server and client at will.
    vxSnapshotGlobals() : savedGame(gameLocal), savedModels(renderModelManager) { renderModelManager = nullptr; }
    ~vxSnapshotGlobals() {
        gameLocal = savedGame;
        renderModelManager = savedModels;
    }
    // A copy would put the saved pointers back a second time when it was destroyed, perhaps over
    // globals installed since.
    vxSnapshotGlobals(const vxSnapshotGlobals&) = delete;
    vxSnapshotGlobals& operator=(const vxSnapshotGlobals&) = delete;

private:
    vxGameLocal* savedGame;
    vxRenderModelManager* savedModels;
};

// A server with 1,000 entities and a client that acknowledged their first snapshot.
class vxSnapshotFixture {
public:
    vxSnapshotFixture() : saved(gameLocal) {
        const vxSnapshotGlobals globals;
        gameLocal = &server;
        // The event and class tables belong to the process rather than to a game, so a second
        // fixture must not set them up again.
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        for (vxBenchNetGame* game : {&server, &client}) {
            // The global is switched before each game is touched, so code that reaches the game
            // through gameLocal finds the one being set up.
            gameLocal = game;
            game->InitNetworkState();
            game->isMultiplayer = true;
            game->spawnCount = 1;
            Register(*game, new vxEntity, 0);
        }
        server.isServer = true;
        gameLocal = &server;
        for (int i = 0; i < NUM_ENTITIES; i++) {
            vxBenchNetEntity* ent = new vxBenchNetEntity;
            Register(server, ent, FIRST_ENTITY + i);
            for (int f = 0; f < vxBenchNetEntity::NUM_FIELDS; f++) {
                ent->fields[f] = i * 31 + f;
            }
            entities.push_back(ent);
        }
        // Snapshot 1 becomes the common base for later deltas: the server writes it, the client
        // reads it, and both sides then acknowledge it. It is read with keep set because the
        // default would drop the snapshots before 2, this one among them, ahead of the client's
        // acknowledgement.
        const int size = Write(1);
        Read(1, size, true);
        gameLocal = &server;
        server.AcknowledgeSnapshot(0, 1);
        gameLocal = &client;
        client.AcknowledgeSnapshot(0, 1);
        gameLocal = saved;
    }
    ~vxSnapshotFixture() {
        const vxSnapshotGlobals globals;
        for (vxBenchNetGame* game : {&server, &client}) {
            gameLocal = game;
            // The shutdown state is set before the first entity is deleted, and the network state
            // is freed only after the last. Empty slots need no test, since deleting null does
            // nothing.
            game->gameState = GAME_STATE_MAP_SHUTDOWN;
            for (int i = 0; i < MAX_GENTITIES; i++) {
                delete game->entities[i];
            }
            game->FreeNetworkState();
        }
        gameLocal = saved;
    }
    static void Register(vxBenchNetGame& game, vxEntity* ent, int number) {
        // Sixteen characters hold any 32-bit int as text. The number is handed over through the
        // game's spawnArgs, which are cleared first so that nothing from the previous entity
        // carries over.
        char text[16];
        snprintf(text, sizeof(text), "%d", number);
        game.spawnArgs.Clear();
        game.spawnArgs.Set("spawn_entnum", text);
        game.RegisterEntity(ent);
    }
    // Every field differs from the acknowledged base, or every field equals it.
    void SetChanged(bool changed) {
        for (int i = 0; i < NUM_ENTITIES; i++) {
            for (int f = 0; f < vxBenchNetEntity::NUM_FIELDS; f++) {
                // Uses the constructor's formula, so false restores the acknowledged values
                // exactly. Entity 2, field 3 holds 2 * 31 + 3 = 65 in the base and 66 when
                // changed.
                entities[i]->fields[f] = i * 31 + f + (changed ? 1 : 0);
            }
        }
    }
    int Write(int sequence) {
        // Leaves gameLocal on the server, so a benchmark that calls this holds a vxSnapshotGlobals
        // to put it back. The returned size describes buffer only until the next Write, which
        // starts again at its first byte.
        gameLocal = &server;
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        unsigned char visible[4];
        server.WriteClientSnapshot(0, sequence, msg, visible, 32);
        return msg.GetSize();
    }
    void Read(int sequence, int size, bool keep = false) {
        gameLocal = &client;
        vxBitMsg msg;
        // The message reads straight from buffer through a const pointer, so the same bytes can be
        // read many times. SetSize has to tell it how much is filled before reading begins.
        msg.Init(static_cast<const byte*>(buffer), size);
        msg.SetSize(size);
        msg.BeginReading();
        client.ClientReadSnapshot(0, sequence, sequence, 1000 + sequence * 16, 0, 0, msg);
        if (!keep) {
            client.DropSnapshotsBefore(0, sequence + 1);  // keep the bases, free what was read
        }
    }

    vxBenchNetGame server;
    vxBenchNetGame client;
    // In order of i, not of entity number. The pointers don't own: the destructor deletes the
    // entities through the server's own table.
    std::vector<vxBenchNetEntity*> entities;
    vxGameLocal* saved;
    // 128 KB. By the bit writer's layout a fully changed snapshot takes 1000 * (12 + 3 + 10 * 33)
    // + 152 = 345,152 bits, or 43,144 bytes.
    byte buffer[1 << 17];
};

vxSnapshotFixture& Fixture() {
    // Built on first use, shared by the snapshot benchmarks and never destroyed, so no entity is
    // torn down during process exit. Because it is shared, a benchmark must call SetChanged before
    // relying on the field values.
    static vxSnapshotFixture* fixture = new vxSnapshotFixture;
    return *fixture;
}

void BM_WriteClientSnapshot_ours(benchmark::State& state) {
    const vxSnapshotGlobals globals;
    vxSnapshotFixture& f = Fixture();
    f.SetChanged(state.range(0) != 0);
    // Starts above the acknowledged snapshot 1 and only rises. The loop acknowledges nothing, so
    // the base stays the same from one write to the next.
    int sequence = 100;
    int size = 0;
    for (auto _ : state) {
        size = f.Write(sequence++);
        benchmark::DoNotOptimize(f.buffer[0]);
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_WriteClientSnapshot_ours)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same values through a plain 64-bit accumulator: for each entity its number, the three
// unchanged header flags and each field's flag and value; the end marker, 128 unchanged
// visibility words and 12 unchanged parameters.
class vxBitWriter64 {
public:
    explicit vxBitWriter64(uint8_t* out) : dest(out) {}
    void Put(uint32_t value, int bits) {
        // The value isn't masked, so it must have no bits set above the given width. At most 31
        // bits are pending on entry, so 32 more still fit: with 15 pending, a 32-bit value makes
        // 47, one word is stored and 15 remain.
        acc |= static_cast<uint64_t>(value) << used;
        used += bits;
        if (used >= 32) {
            memcpy(dest, &acc, 4);
            dest += 4;
            acc >>= 32;
            used -= 32;
        }
    }
    size_t Flush(const uint8_t* start) {
        // Stores the whole accumulator whatever is pending, so the buffer needs 8 writable bytes
        // from dest. The size counts only the bytes in use: the 152 bits of an unchanged snapshot
        // give four words and 24 bits, 16 + 3 = 19 bytes.
        memcpy(dest, &acc, 8);
        return static_cast<size_t>(dest - start) + static_cast<size_t>((used + 7) / 8);
    }

private:
    uint8_t* dest;
    uint64_t acc = 0;
    int used = 0;
};

void BM_WriteClientSnapshot_bitwriter(benchmark::State& state) {
    const vxSnapshotGlobals globals;
    vxSnapshotFixture& f = Fixture();
    f.SetChanged(state.range(0) != 0);
    const bool changed = state.range(0) != 0;
    static uint8_t out[1 << 17];
    size_t size = 0;
    for (auto _ : state) {
        vxBitWriter64 w(out);
        // An unchanged entity costs no bits at all, not even its number, so that case writes only
        // the tail.
        if (changed) {
            for (const vxBenchNetEntity* ent : f.entities) {
                w.Put(static_cast<uint32_t>(ent->entityNumber), 12);
                w.Put(0, 3);
                for (int i = 0; i < vxBenchNetEntity::NUM_FIELDS; i++) {
                    w.Put(1, 1);
                    w.Put(static_cast<uint32_t>(ent->fields[i]), 32);
                }
            }
        }
        w.Put(4095, 12);
        for (int i = 0; i < 128 + 12; i++) {
            w.Put(0, 1);
        }
        size = w.Flush(out);
        benchmark::DoNotOptimize(out[0]);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WriteClientSnapshot_bitwriter)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ClientReadSnapshot_ours(benchmark::State& state) {
    const vxSnapshotGlobals globals;
    vxSnapshotFixture& f = Fixture();
    f.SetChanged(state.range(0) != 0);
    const int size = f.Write(50);
    gameLocal = &f.server;
    // Drops the server's record of snapshot 50, while its bytes stay in buffer. The loop replays
    // them under a new sequence number each time, which works because the number is passed beside
    // the message.
    f.server.DropSnapshotsBefore(0, 51);
    int sequence = 100;
    for (auto _ : state) {
        f.Read(sequence++, size);
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_ClientReadSnapshot_ours)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Seeded allocations and frees of entity states, at most 4096 alive.
template <class Alloc, class Free>
void PoolRun(benchmark::State& state, Alloc alloc, Free release) {
    std::vector<vxNetEntityState*> live;
    live.reserve(4096);
    std::mt19937 rng(1);
    // The rolls are drawn ahead so that the generator stays out of the timing. The count is a
    // power of two, which lets the mask below wrap the index from 65,535 to 0.
    std::vector<uint32_t> rolls(1 << 16);
    for (uint32_t& r : rolls) {
        r = rng();
    }
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t roll = rolls[next];
        next = (next + 1) & (rolls.size() - 1);
        // An empty list forces an allocation and a full one a free; in between the roll's lowest
        // bit decides. The seed is fixed, so two pools run for equally many iterations see the
        // same sequence.
        if (live.size() < 4096 && (live.empty() || (roll & 1))) {
            vxNetEntityState* s = alloc();
            s->entityNumber = static_cast<int>(roll >> 20);
            live.push_back(s);
        } else {
            const size_t i = (roll >> 1) % live.size();
            release(live[i]);
            // The last pointer fills the gap, so removal takes constant time and frees come in
            // scattered order.
            live[i] = live.back();
            live.pop_back();
        }
    }
    // What is still alive goes back before the caller's pool is destroyed, outside the timed loop.
    for (vxNetEntityState* s : live) {
        release(s);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BlockPool_ours(benchmark::State& state) {
    vxBlockPool<vxNetEntityState, 256> pool;
    PoolRun(
        state, [&pool] { return pool.Alloc(); }, [&pool](vxNetEntityState* s) { pool.Free(s); });
}
BENCHMARK(BM_BlockPool_ours);

#ifdef VX_HAVE_BOOST_POOL
void BM_BlockPool_boost(benchmark::State& state) {
    boost::object_pool<vxNetEntityState> pool(256);
    PoolRun(
        state, [&pool] { return pool.malloc(); }, [&pool](vxNetEntityState* s) { pool.free(s); });
}
BENCHMARK(BM_BlockPool_boost);
#endif

}  // namespace
