// Entity network events waiting for their game time: a doubly linked queue, oldest first, over
// a block pool of 32 events a block.
#ifndef VX_GAME_NETWORK_NETEVENTQUEUE_H
#define VX_GAME_NETWORK_NETEVENTQUEUE_H

#include "core/lib/BlockPool.h"

const int MAX_EVENT_PARAM_SIZE = 128;

struct vxEntityNetEvent {
    int spawnId;  // the entity's handle: spawn identifier << 12 | entity number
    int event;
    int time;  // game time in ms
    int paramsSize;
    unsigned char paramsBuf[MAX_EVENT_PARAM_SIZE];
    vxEntityNetEvent* next;
    vxEntityNetEvent* prev;
};

class vxNetEventQueue {
public:
    vxNetEventQueue() : start(nullptr), end(nullptr) {}

    // An event from the pool with its links cleared.
    vxEntityNetEvent* NewEvent();
    void FreeEvent(vxEntityNetEvent* event);
    // Links the event after the last one, keeping the order of arrival.
    void Append(vxEntityNetEvent* event);
    // Unlinks and answers the oldest event; null when the queue is empty.
    vxEntityNetEvent* RemoveFirst();
    // Empties the links only: the events stay the pool's.
    void Reset() { start = end = nullptr; }
    // Frees every pool block and clears the whole queue.
    void ReleaseBlocks();

    vxEntityNetEvent* Start() const { return start; }
    vxEntityNetEvent* End() const { return end; }
    int AllocatedCount() const { return eventAllocator.GetAllocCount(); }
    int TotalCount() const { return eventAllocator.GetTotalCount(); }

private:
    vxEntityNetEvent* start;
    vxEntityNetEvent* end;
    vxBlockPool<vxEntityNetEvent, 32> eventAllocator;
};

#endif
