// vxBitMsgDelta writes a state as differences against a base state and reads it back. The
// base is read in step with writing; the new base receives every value in full for the next
// round; the delta message carries a changed bit per value plus the values that differ.
#ifndef VX_CORE_LIB_BITMSGDELTA_H
#define VX_CORE_LIB_BITMSGDELTA_H

#include "core/lib/BitMsg.h"

class vxDict;

class vxBitMsgDelta {
public:
    vxBitMsgDelta();

    // Any message but the delta may be null.
    void InitWriting(const vxBitMsg* base, vxBitMsg* newBase, vxBitMsg* delta);
    void InitReading(const vxBitMsg* base, vxBitMsg* newBase, const vxBitMsg* delta);
    bool HasChanged() const { return changed; }

    void WriteBits(int value, int numBits);
    void WriteDelta(int oldValue, int newValue, int numBits);
    void WriteString(const char* s, int maxLength = -1);
    void WriteData(const void* data, int length);
    void WriteDict(const vxDict& dict);
    void WriteDeltaByteCounter(int oldValue, int newValue);
    void WriteDeltaShortCounter(int oldValue, int newValue);
    void WriteDeltaLongCounter(int oldValue, int newValue);

    int ReadBits(int numBits);
    int ReadDelta(int oldValue, int numBits);
    int ReadString(char* buffer, int bufferSize);
    int ReadData(void* data, int length);
    void ReadDict(vxDict& dict);
    int ReadDeltaByteCounter(int oldValue);
    int ReadDeltaShortCounter(int oldValue);
    int ReadDeltaLongCounter(int oldValue);

private:
    const vxBitMsg* base;
    vxBitMsg* newBase;
    vxBitMsg* writeDelta;
    const vxBitMsg* readDelta;
    bool changed;

    // Sends the changed bit for a value compared with the base; true when the value follows.
    bool WriteChangedBit(bool differs);
    void WriteDeltaCounter(int oldValue, int newValue, int width);
    int ReadDeltaCounter(int oldValue, int width);
};

#endif
