// The entity states one snapshot carried, packed one after another in a single buffer that the
// snapshot keeps when it is recycled: a snapshot's states are written in one sequential run and
// dropped in one step, with no allocation once the buffer has grown to the snapshot's size.
#ifndef VX_GAME_NETWORK_SNAPSHOTSTATES_H
#define VX_GAME_NETWORK_SNAPSHOTSTATES_H

#include <cassert>
#include <cstring>

#include "core/lib/BitMsg.h"

class vxSnapshotStates {
public:
    // One kept state, pointing into the buffer until the next BeginState or Clear.
    struct View {
        int entityNumber;
        const byte* data;
        int size;
        int writeBit;
    };

    vxSnapshotStates() = default;
    ~vxSnapshotStates() { delete[] buffer; }
    vxSnapshotStates(const vxSnapshotStates&) = delete;
    vxSnapshotStates& operator=(const vxSnapshotStates&) = delete;

    // Drops every state; the buffer stays for the next snapshot.
    void Clear() {
        used = 0;
        open = false;
    }
    // Points state at room for the next state of up to maxStateSize bytes, empty, overflow
    // allowed. Until KeepState the room is the state's alone. Both are inline: a snapshot calls
    // them for every entity it writes.
    void BeginState(vxBitMsg& state, int maxStateSize) {
        assert(maxStateSize >= 0);
        const int needed = used + static_cast<int>(sizeof(Header)) + maxStateSize + WORD_SLACK;
        if (needed > capacity) {
            Grow(needed, maxStateSize);
        }
        state.Init(buffer + used + sizeof(Header), maxStateSize);
        state.SetAllowOverflow(true);
        state.BeginWriting();
        roomSize = maxStateSize;
        open = true;
    }
    // Keeps what state (the one of BeginState) holds as the entity's; without it the next
    // BeginState reuses the room.
    void KeepState(int entityNumber, const vxBitMsg& state) {
        assert(open && state.GetReadData() == buffer + used + sizeof(Header));
        assert(state.GetSize() <= roomSize);
        const Header header = {entityNumber, state.GetSize(), state.GetWriteBit()};
        memcpy(buffer + used, &header, sizeof(header));
        used += RoundToRecord(static_cast<int>(sizeof(Header)) + header.size);
        open = false;
    }

    // The kept states in order, by offset from 0 to End: At fills in the one at offset and
    // returns the next one's offset.
    int End() const { return used; }
    int At(int offset, View& view) const;

private:
    struct Header {
        int entityNumber;
        int size;
        int writeBit;
    };
    // A state's whole-word loads and stores may reach a word past its last byte.
    static const int WORD_SLACK = 8;
    // Room for one state of the usual largest size.
    static const int FIRST_CAPACITY = 1024;

    void Grow(int needed, int maxStateSize);
    // Records start on a word boundary so that their headers are aligned.
    static int RoundToRecord(int size) { return (size + 7) & ~7; }

    byte* buffer = nullptr;
    int capacity = 0;
    int used = 0;
    int roomSize = 0;  // of the open state
    bool open = false;
};

#endif
