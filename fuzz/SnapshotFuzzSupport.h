// What the entity snapshot fuzz targets share: a snapshot delta over fuzzed bytes, the first half
// of them the base when there is one.
#ifndef VX_FUZZ_SNAPSHOTFUZZSUPPORT_H
#define VX_FUZZ_SNAPSHOTFUZZSUPPORT_H

#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "game/entities/Entity.h"
#include "game/network/NetEntityState.h"

// The reader over copies of the bytes (at most MAX_ENTITY_STATE_SIZE of them), which it keeps.
class vxFuzzSnapshot {
public:
    vxFuzzSnapshot(bool withBase, const uint8_t* bytes, int length) {
        const int baseLength = withBase ? length / 2 : 0;
        memcpy(baseBuffer, bytes, baseLength);
        memcpy(deltaBuffer, bytes + baseLength, length - baseLength);
        base.Init(baseBuffer, sizeof(baseBuffer));
        base.SetSize(baseLength);
        base.BeginReading();
        delta.Init(deltaBuffer, sizeof(deltaBuffer));
        delta.SetSize(length - baseLength);
        delta.BeginReading();
        reader.InitReading(withBase ? &base : nullptr, nullptr, &delta);
    }
    vxFuzzSnapshot(const vxFuzzSnapshot&) = delete;
    vxFuzzSnapshot& operator=(const vxFuzzSnapshot&) = delete;

    vxBitMsgDelta reader;

private:
    byte baseBuffer[MAX_ENTITY_STATE_SIZE];
    byte deltaBuffer[MAX_ENTITY_STATE_SIZE];
    vxBitMsg base;
    vxBitMsg delta;
};

inline void ReadFuzzSnapshot(vxEntity* ent, bool withBase, const uint8_t* bytes, int length) {
    vxFuzzSnapshot snapshot(withBase, bytes, length);
    ent->ReadFromSnapshot(snapshot.reader);
}

#endif
