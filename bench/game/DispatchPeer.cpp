/*
 * Adds each call's arguments to a running sum and hands the object out as its abstract base, so
 * callers reach it through virtual calls.
 */
#include "bench/game/DispatchPeer.h"

namespace {

class vxBenchPeerImpl : public vxBenchPeer {
public:
    long sum = 0;
    void Args0() override { sum++; }
    void Args1(int a) override { sum += a; }
    void Args3(int a, float b, int c) override { sum += a + static_cast<long>(b) + c; }
    void Args8(int a, float b, int c, float d, int e, float f, int g, float h) override {
        sum += a + c + e + g + static_cast<long>(b + d + f + h);
    }
};

}  // namespace

// The caller owns the peer and may delete it through the base.
vxBenchPeer* NewBenchPeer() { return new vxBenchPeerImpl; }
