// Runs of fixed-size save-game values packed on the stack and handed to the stream in one piece.
// A value at a time through the stream keeps the file's cursor in memory, so the values of a
// record form one long chain of stores; a run keeps its place in a register. The bytes are those
// the stream's typed values give: little-endian words, a byte for a bool.
#ifndef VX_GAME_SAVERUN_H
#define VX_GAME_SAVERUN_H

#include <cstdint>
#include <cstring>

#include "core/lib/Lib.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/SaveGame.h"

// Values packed for the stream. They reach it when the run ends (or fills), so a run is closed
// before anything else is written.
class vxSaveRun {
public:
    explicit vxSaveRun(vxSaveGame* savefile) : savefile(savefile), used(0) {}
    ~vxSaveRun() { Flush(); }

    vxSaveRun(const vxSaveRun&) = delete;
    vxSaveRun& operator=(const vxSaveRun&) = delete;

    void WriteInt(int value) { WriteWord(static_cast<uint32_t>(value)); }
    void WriteFloat(float value) {
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        WriteWord(bits);
    }
    void WriteBool(bool value) {
        MakeRoom(1);
        bytes[used] = value ? 1 : 0;
        used++;
    }
    void WriteByte(unsigned char value) {
        MakeRoom(1);
        bytes[used] = value;
        used++;
    }
    void WriteFloats(const float* values, int count) {
        for (int i = 0; i < count; i++) {
            WriteFloat(values[i]);
        }
    }
    void WriteVec3(const vxVec3& vec) { WriteFloats(vec.ToFloatPtr(), 3); }
    void WriteMat3(const vxMat3& mat) { WriteFloats(mat.ToFloatPtr(), 9); }

private:
    static const int RUN_BYTES = 256;

    void Flush() {
        if (used > 0) {
            savefile->Write(bytes, used);
        }
        used = 0;
    }
    void MakeRoom(int size) {
        if (used + size > RUN_BYTES) {
            Flush();
        }
    }
    // Stored through the array, not a pointer into it: a byte stored through a pointer might be
    // the count itself, which would then go back to memory at every value. One copy of the word
    // in its stored order: four byte stores were merged into words rebuilt a byte at a time.
    void WriteWord(uint32_t bits) {
        MakeRoom(4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        bits = __builtin_bswap32(bits);
#endif
        memcpy(&bytes[used], &bits, sizeof(bits));
        used += 4;
    }

    vxSaveGame* savefile;
    int used;
    byte bytes[RUN_BYTES];
};

// A run's bytes read at once, then taken value by value. The reader names the run's size; a
// file that ends inside it ends the load as a value read there would.
class vxRestoreRun {
public:
    vxRestoreRun(vxRestoreGame* savefile, int runBytes) {
        VX_ASSERT(runBytes > 0 && runBytes <= RUN_BYTES);
        savefile->Read(bytes, runBytes);
        next = bytes;
        end = bytes + runBytes;
    }
    // Every byte read is taken: a size that disagrees with the values would shift the record.
    ~vxRestoreRun() { VX_ASSERT(next == end); }

    vxRestoreRun(const vxRestoreRun&) = delete;
    vxRestoreRun& operator=(const vxRestoreRun&) = delete;

    void ReadInt(int& value) { value = static_cast<int>(ReadWord()); }
    void ReadFloat(float& value) {
        const uint32_t bits = ReadWord();
        float read;
        memcpy(&read, &bits, sizeof(bits));
        value = read;
    }
    void ReadBool(bool& value) {
        VX_ASSERT(end - next >= 1);
        value = *next++ != 0;
    }
    void ReadByte(unsigned char& value) {
        VX_ASSERT(end - next >= 1);
        value = *next++;
    }
    void ReadFloats(float* values, int count) {
        for (int i = 0; i < count; i++) {
            ReadFloat(values[i]);
        }
    }
    void ReadVec3(vxVec3& vec) { ReadFloats(vec.ToFloatPtr(), 3); }
    void ReadMat3(vxMat3& mat) { ReadFloats(mat.ToFloatPtr(), 9); }

private:
    static const int RUN_BYTES = 256;

    uint32_t ReadWord() {
        VX_ASSERT(end - next >= 4);
        const uint32_t bits = ReadLittleUInt32(next);
        next += 4;
        return bits;
    }

    // Set after the read, so the compiler follows the place as an offset into the bytes.
    const byte* next;
    const byte* end;
    byte bytes[RUN_BYTES];
};

#endif
