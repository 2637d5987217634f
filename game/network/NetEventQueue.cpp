// The entity network event queue.
#include "game/network/NetEventQueue.h"

vxEntityNetEvent* vxNetEventQueue::NewEvent() {
    vxEntityNetEvent* event = eventAllocator.Alloc();
    event->next = nullptr;
    event->prev = nullptr;
    return event;
}

void vxNetEventQueue::FreeEvent(vxEntityNetEvent* event) { eventAllocator.Free(event); }

void vxNetEventQueue::ReleaseBlocks() {
    eventAllocator.Shutdown();
    Reset();
}

void vxNetEventQueue::Append(vxEntityNetEvent* event) {
    event->next = nullptr;
    event->prev = end;
    if (end) {
        end->next = event;
    } else {
        start = event;
    }
    end = event;
}

vxEntityNetEvent* vxNetEventQueue::RemoveFirst() {
    vxEntityNetEvent* event = start;
    if (!event) {
        return nullptr;
    }
    start = event->next;
    if (start) {
        start->prev = nullptr;
    } else {
        end = nullptr;
    }
    event->next = nullptr;
    return event;
}
