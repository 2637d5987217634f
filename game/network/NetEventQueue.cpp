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
