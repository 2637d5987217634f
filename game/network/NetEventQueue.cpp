// The entity network event queue.
#include "game/network/NetEventQueue.h"

#include "game/GameServices.h"

// Hands out entity events from a block pool and links them into a queue. An event comes from
// NewEvent, is linked by Append, is unlinked by RemoveFirst, RemoveLast or Unlink, and goes back
// through FreeEvent; unlinking alone does not return it to the pool.
vxEntityNetEvent* vxNetEventQueue::NewEvent() {
    vxEntityNetEvent* event = eventAllocator.Alloc();
    event->next = nullptr;
    event->prev = nullptr;
    event->sender = -1;
    return event;
}

void vxNetEventQueue::FreeEvent(vxEntityNetEvent* event) { eventAllocator.Free(event); }

void vxNetEventQueue::ReleaseBlocks() {
    eventAllocator.Shutdown();
    // The links must be cleared too, since they would otherwise point into freed blocks.
    Reset();
}

void vxNetEventQueue::InsertAfter(vxEntityNetEvent* event, vxEntityNetEvent* after) {
    event->prev = after;
    // A null predecessor means the front of the queue, which also covers an empty one.
    event->next = after ? after->next : start;
    if (event->next) {
        event->next->prev = event;
    } else {
        end = event;
    }
    if (after) {
        after->next = event;
    } else {
        start = event;
    }
}

void vxNetEventQueue::Append(vxEntityNetEvent* event, vxNetEventPolicy policy) {
    if (policy == NET_EVENT_KEEP_ORDER) {
        InsertAfter(event, end);
        return;
    }
    // One client's stamps must not reorder or remove another client's events.
    vxEntityNetEvent* after = end;
    // With A at 10, B at 20 and A at 30 queued, a new event of A at 15 removes the one at 30,
    // passes B's and lands after 10. An equal time stops the walk, so equal stamps keep their
    // arrival order.
    while (after && after->time > event->time) {
        // Read before the event may be unlinked, which clears its links.
        vxEntityNetEvent* earlier = after->prev;
        if (after->sender == event->sender) {
            if (gameLocal) {
                gameLocal->DeveloperPrint(
                    "WARNING: new event with id %d ( time %d ) caused removal of event with id %d ( time %d ), game "
                    "time = %d.\n",
                    event->event, event->time, after->event, after->time, gameLocal->time);
            }
            Unlink(after);
            FreeEvent(after);
        }
        after = earlier;
    }
    InsertAfter(event, after);
}

void vxNetEventQueue::Unlink(vxEntityNetEvent* event) {
    if (event->prev) {
        event->prev->next = event->next;
    } else {
        start = event->next;
    }
    if (event->next) {
        event->next->prev = event->prev;
    } else {
        end = event->prev;
    }
    event->next = nullptr;
    event->prev = nullptr;
}

vxEntityNetEvent* vxNetEventQueue::RemoveFirst() {
    vxEntityNetEvent* event = start;
    if (event) {
        Unlink(event);
    }
    return event;
}

vxEntityNetEvent* vxNetEventQueue::RemoveLast() {
    vxEntityNetEvent* event = end;
    if (event) {
        Unlink(event);
    }
    return event;
}

int vxNetEventQueue::CountFrom(int sender) const {
    int count = 0;
    for (const vxEntityNetEvent* event = start; event; event = event->next) {
        if (event->sender == sender) {
            count++;
        }
    }
    return count;
}
