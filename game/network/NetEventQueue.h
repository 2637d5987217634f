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
    int sender;  // the client it came from on a server, -1 for none
    unsigned char paramsBuf[MAX_EVENT_PARAM_SIZE];
    vxEntityNetEvent* next;
    vxEntityNetEvent* prev;
};

// How Append treats an event stamped earlier than those queued.
enum vxNetEventPolicy {
    NET_EVENT_KEEP_ORDER,  // linked last whatever its time
    NET_EVENT_DROP         // the sender's later events are removed; the queue stays in time order
};

class vxNetEventQueue {
public:
    vxNetEventQueue() : start(nullptr), end(nullptr) {}

    // An event from the pool with its links cleared and no sender.
    vxEntityNetEvent* NewEvent();
    void FreeEvent(vxEntityNetEvent* event);
    // Links the event last (keep order), or after the last event not later than it once the
    // same sender's later events are removed, each with the developer print (drop).
    void Append(vxEntityNetEvent* event, vxNetEventPolicy policy = NET_EVENT_KEEP_ORDER);
    // Unlinks and answers the oldest (newest) event; null when the queue is empty.
    vxEntityNetEvent* RemoveFirst();
    vxEntityNetEvent* RemoveLast();
    // Unlinks an event of this queue.
    void Unlink(vxEntityNetEvent* event);
    // Events of the sender still queued.
    int CountFrom(int sender) const;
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

    void InsertAfter(vxEntityNetEvent* event, vxEntityNetEvent* after);
};

#endif
