// The packed entity states of one snapshot.
#include "game/network/SnapshotStates.h"

#include <cassert>
#include <cstring>

#include "game/EntityLimits.h"

// By half again, never past the most one snapshot can hold (a state of the largest size for
// each entity number, less than those states took as pooled records): a snapshot grows its
// buffer a few times in its first uses, then never again.
void vxSnapshotStates::Grow(int needed, int maxStateSize) {
    const int most = MAX_GENTITIES * RoundToRecord(static_cast<int>(sizeof(Header)) + maxStateSize) + WORD_SLACK;
    int size = capacity + capacity / 2;
    size = size < most ? size : most;
    size = size > FIRST_CAPACITY ? size : FIRST_CAPACITY;
    size = size > needed ? size : needed;
    byte* bigger = new byte[size];
    if (used > 0) {
        memcpy(bigger, buffer, static_cast<size_t>(used));
    }
    delete[] buffer;
    buffer = bigger;
    capacity = size;
}

int vxSnapshotStates::At(int offset, View& view) const {
    assert(offset >= 0 && offset < used);
    Header header;
    memcpy(&header, buffer + offset, sizeof(header));
    view.entityNumber = header.entityNumber;
    view.data = buffer + offset + sizeof(Header);
    view.size = header.size;
    view.writeBit = header.writeBit;
    return offset + RoundToRecord(static_cast<int>(sizeof(Header)) + header.size);
}
