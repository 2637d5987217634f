// What the entity snapshot fuzz targets share: an entity's snapshot read from fuzzed bytes, the
// first half of them the base when there is one.
#ifndef VX_FUZZ_SNAPSHOTFUZZSUPPORT_H
#define VX_FUZZ_SNAPSHOTFUZZSUPPORT_H

#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "game/entities/Entity.h"
#include "game/network/NetEventQueue.h"

// length is at most MAX_EVENT_PARAM_SIZE.
inline void ReadFuzzSnapshot(vxEntity* ent, bool withBase, const uint8_t* bytes, int length) {
    byte baseBuffer[MAX_EVENT_PARAM_SIZE];
    byte deltaBuffer[MAX_EVENT_PARAM_SIZE];
    const int baseLength = withBase ? length / 2 : 0;
    memcpy(baseBuffer, bytes, baseLength);
    memcpy(deltaBuffer, bytes + baseLength, length - baseLength);
    vxBitMsg base;
    base.Init(baseBuffer, sizeof(baseBuffer));
    base.SetSize(baseLength);
    base.BeginReading();
    vxBitMsg delta;
    delta.Init(deltaBuffer, sizeof(deltaBuffer));
    delta.SetSize(length - baseLength);
    delta.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(withBase ? &base : nullptr, nullptr, &delta);
    ent->ReadFromSnapshot(reader);
}

#endif
