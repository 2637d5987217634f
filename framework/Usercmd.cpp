// The user command's byte order and its command-demo record: only the core library is needed,
// so the big-endian build tests them beside it.
#include <cstring>

#include "core/lib/Lib.h"
#include "framework/UsercmdGen.h"

// Converts a command between host order and the little-endian bytes of a demo record, and compares
// commands. Writing swaps a copy and puts the consistency value behind it; reading copies the
// bytes back and swaps again, since the same swap undoes itself.
void vxUsercmd::ByteSwap() {
    for (int16_t& angle : angles) {
        angle = LittleInt16(angle);
    }
    sequence = LittleInt32(sequence);
}

// The sequence number is left out, so the same input made on tics 10 and 11 compares equal.
bool vxUsercmd::operator==(const vxUsercmd& other) const {
    return buttons == other.buttons && forwardMove == other.forwardMove && rightMove == other.rightMove &&
           upMove == other.upMove && angles[0] == other.angles[0] && angles[1] == other.angles[1] &&
           angles[2] == other.angles[2] && mouseX == other.mouseX && mouseY == other.mouseY &&
           impulse == other.impulse && flags == other.flags;
}

void Usercmd_WriteRecord(const vxUsercmd& cmd, int32_t consistency, byte record[USERCMD_RECORD_BYTES]) {
    // Swapping a copy leaves the caller's command in host order.
    vxUsercmd stored = cmd;
    stored.ByteSwap();
    const int32_t storedConsistency = LittleInt32(consistency);
    memcpy(record, &stored, sizeof(stored));
    memcpy(record + sizeof(stored), &storedConsistency, sizeof(storedConsistency));
}

void Usercmd_ReadRecord(const byte record[USERCMD_RECORD_BYTES], vxUsercmd& cmd, int32_t& consistency) {
    memcpy(&cmd, record, sizeof(cmd));
    cmd.ByteSwap();
    int32_t storedConsistency;
    memcpy(&storedConsistency, record + sizeof(cmd), sizeof(storedConsistency));
    consistency = LittleInt32(storedConsistency);
}
