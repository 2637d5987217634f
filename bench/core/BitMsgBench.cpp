// Bit messages: a network-sized message filled with mixed fields (flags, bytes, shorts, longs,
// floats, odd widths) and read back; a field counts once for its write and read together.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/lib/BitMsg.h"

namespace {

struct Field {
    int value;
    int numBits;
};

std::vector<Field> MixedFields(int count) {
    static const int widths[] = {1, 8, -16, 32, 5, -8, 16, 24, 3, -31, 12, 32};
    std::vector<Field> fields;
    unsigned int x = 12345;
    for (int i = 0; i < count; i++) {
        x = x * 1103515245u + 12345u;
        const int numBits = widths[i % (sizeof(widths) / sizeof(widths[0]))];
        const int magnitude = numBits < 0 ? -numBits : numBits;
        int value = static_cast<int>(magnitude == 32 ? x : x & ((1u << magnitude) - 1));
        if (numBits < 0) {
            value -= 1 << (magnitude - 1);
        }
        fields.push_back({value, numBits});
    }
    return fields;
}

}  // namespace

static void BM_BitMsg_ours(benchmark::State& state) {
    const std::vector<Field> fields = MixedFields(static_cast<int>(state.range(0)));
    std::vector<byte> buffer(16384);
    vxBitMsg msg;
    msg.Init(buffer.data(), static_cast<int>(buffer.size()));
    for (auto _ : state) {
        msg.BeginWriting();
        for (const Field& f : fields) {
            msg.WriteBits(f.value, f.numBits);
        }
        msg.BeginReading();
        int sum = 0;
        for (const Field& f : fields) {
            sum += msg.ReadBits(f.numBits);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BitMsg_ours)->Arg(64)->Arg(4096);
