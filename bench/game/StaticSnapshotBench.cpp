// Static entities' snapshot fields: 1,000 entities written to and read back from the delta bit
// message (physics, bind, colour, GUI and hidden state), against the same number of bits per
// entity through a plain 64-bit accumulator writer and reader.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/StaticEntity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Spawns 1,000 static entities on a grid and times a round trip of their snapshot state: each
// entity writes into its own slice of one buffer and at once reads the same bits back. The
// comparison run first does that write once, untimed, to learn how many bits each entity takes,
// then sends as many filler bits through a plain packer and unpacker. Each run builds its own
// fixture, and both report entities per second.
const int NUM_STATICS = 1000;
const int SNAPSHOT_BYTES = 256;

class vxStaticFixture : public vxEntityBenchWorld {
public:
    vxStaticFixture() : vxEntityBenchWorld(&world) {
        game.defs["func_static"].Set("spawnclass", "vxStaticEntity");
        for (int i = 0; i < NUM_STATICS; i++) {
            vxDict args;
            args.Set("classname", "func_static");
            // Rows of 32, 64 units apart: entity 33 stands at "64 64 0" and entity 999 at "448
            // 1984 0".
            args.Set("origin", (std::to_string(i % 32 * 64) + " " + std::to_string(i / 32 * 64) + " 0").c_str());
            args.Set("_color", i % 2 ? "1 0.5 0.25" : "0.25 1 1");
            vxEntity* ent = nullptr;
            game.SpawnEntityFromDict(args, &ent);
            statics.push_back(static_cast<vxStaticEntity*>(ent));
        }
        // Sized once, so the pointers Buffer returns stay valid for the fixture's life. Entity 3's
        // slice starts at byte 768.
        buffers.resize(NUM_STATICS * SNAPSHOT_BYTES);
    }
    byte* Buffer(int i) { return &buffers[i * SNAPSHOT_BYTES]; }

    vxRenderWorldDouble world;
    std::vector<vxStaticEntity*> statics;
    std::vector<byte> buffers;
};

void BM_StaticSnapshot_ours(benchmark::State& state) {
    vxStaticFixture fixture;
    vxBitMsg msg;
    vxBitMsgDelta delta;
    int64_t bits = 0;
    for (auto _ : state) {
        for (int i = 0; i < NUM_STATICS; i++) {
            msg.Init(fixture.Buffer(i), SNAPSHOT_BYTES);
            msg.BeginWriting();
            delta.InitWriting(nullptr, nullptr, &msg);
            fixture.statics[i]->WriteToSnapshot(delta);
            bits += msg.GetNumBitsWritten();
            // Rewinds the message that was just written, so the entity reads back its own state.
            // The reader gets the same two null states as the writer, since both ends of a delta
            // must start from the same base.
            msg.BeginReading();
            delta.InitReading(nullptr, nullptr, &msg);
            fixture.statics[i]->ReadFromSnapshot(delta);
        }
        benchmark::DoNotOptimize(fixture.buffers.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_STATICS);
    // The bits were summed over every iteration, so dividing by iterations times entities gives
    // the average for one entity.
    state.counters["bits"] = static_cast<double>(bits) / static_cast<double>(state.iterations() * NUM_STATICS);
}
BENCHMARK(BM_StaticSnapshot_ours)->Unit(benchmark::kMicrosecond);

// A plain bit writer: bits gather in a 64-bit word and leave in 32-bit stores.
class vxPlainBits {
public:
    explicit vxPlainBits(uint32_t* out) : words(out), acc(0), filled(0), count(0) {}
    void Write(uint32_t value, int bits) {
        // Bits above the width are masked off. 32 is a case of its own because shifting a 32-bit
        // one by 32 is undefined. At most 31 bits are pending on entry, so the accumulator can't
        // overflow: 20 pending plus 32 makes 52, one word leaves and 20 stay.
        acc |= static_cast<uint64_t>(value & (bits == 32 ? 0xffffffffu : ((1u << bits) - 1))) << filled;
        filled += bits;
        if (filled >= 32) {
            words[count++] = static_cast<uint32_t>(acc);
            acc >>= 32;
            filled -= 32;
        }
    }
    void Flush() {
        // The last partial word exists only in the accumulator until this runs, so it must come
        // before any Read. It doesn't reset the pending count, so it ends the writer's use.
        if (filled) {
            words[count++] = static_cast<uint32_t>(acc);
        }
    }
    uint32_t Read(int& pos, int bits) const {
        const int word = pos >> 5;
        const int shift = pos & 31;
        uint64_t pair = words[word];
        // The next word is fetched only when the field crosses into it, so a field ending in the
        // last word reads nothing beyond. At position 40 a 30-bit field starts in word 1 at shift
        // 8, and 8 + 30 > 32 joins word 2.
        if (shift + bits > 32) {
            pair |= static_cast<uint64_t>(words[word + 1]) << 32;
        }
        pos += bits;
        return static_cast<uint32_t>((pair >> shift) & (bits == 32 ? 0xffffffffull : ((1ull << bits) - 1)));
    }

private:
    uint32_t* words;
    uint64_t acc;
    int filled;
    int count;
};

void BM_StaticSnapshot_bits(benchmark::State& state) {
    vxStaticFixture fixture;
    // Each entity's bit count as the delta message writes it.
    std::vector<int> widths(NUM_STATICS);
    std::vector<uint32_t> values(NUM_STATICS * SNAPSHOT_BYTES / 4);
    for (int i = 0; i < NUM_STATICS; i++) {
        vxBitMsg msg;
        msg.Init(fixture.Buffer(i), SNAPSHOT_BYTES);
        msg.BeginWriting();
        vxBitMsgDelta delta;
        delta.InitWriting(nullptr, nullptr, &msg);
        fixture.statics[i]->WriteToSnapshot(delta);
        widths[i] = msg.GetNumBitsWritten();
        for (int b = 0; b < SNAPSHOT_BYTES / 4; b++) {
            // Filler that repeats from run to run; the unsigned product simply wraps. Each entity
            // owns 64 words, so entity 2 starts at word 128.
            values[i * SNAPSHOT_BYTES / 4 + b] = 0x9e3779b9u * static_cast<uint32_t>(i + b);
        }
    }
    std::vector<uint32_t> out(SNAPSHOT_BYTES / 4);
    uint32_t sink = 0;
    for (auto _ : state) {
        for (int i = 0; i < NUM_STATICS; i++) {
            vxPlainBits writer(out.data());
            const uint32_t* v = &values[i * SNAPSHOT_BYTES / 4];
            int left = widths[i];
            // Splits the entity's bits into whole words and a remainder: a width of 70 is written
            // as 32, 32 and 6. The read loop below must split it the same way.
            for (int f = 0; left > 0; f++, left -= 32) {
                writer.Write(v[f], left < 32 ? left : 32);
            }
            writer.Flush();
            int pos = 0;
            for (left = widths[i]; left > 0; left -= 32) {
                // The sum gives the reads a result that is used, so they can't be optimised away.
                sink += writer.Read(pos, left < 32 ? left : 32);
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * NUM_STATICS);
}
BENCHMARK(BM_StaticSnapshot_bits)->Unit(benchmark::kMicrosecond);

}  // namespace
