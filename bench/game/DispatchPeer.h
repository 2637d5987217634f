// The dispatcher's peer: a virtual call with the same arguments and work, implemented in a
// source of its own so that the compiler cannot turn it into a direct call.
#ifndef VX_BENCH_GAME_DISPATCHPEER_H
#define VX_BENCH_GAME_DISPATCHPEER_H

class vxBenchPeer {
public:
    virtual ~vxBenchPeer() {}
    virtual void Args0() = 0;
    virtual void Args1(int a) = 0;
    virtual void Args3(int a, float b, int c) = 0;
    virtual void Args8(int a, float b, int c, float d, int e, float f, int g, float h) = 0;
};

vxBenchPeer* NewBenchPeer();

#endif
