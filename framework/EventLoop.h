// The event queue: the one road by which input reaches the engine, with its journal and its
// engine-relative millisecond clock.
#ifndef VX_FRAMEWORK_EVENTLOOP_H
#define VX_FRAMEWORK_EVENTLOOP_H

#include "framework/Sys.h"

class vxEventQueue {
public:
    void Init();
    void Shutdown();
    // Queues a copy ahead of the system's events.
    void Com_PushEvent(const sysEvent_t* event);
    sysEvent_t GetEvent();
    void ProcessEvent(sysEvent_t event);
    // One pass per frame: runs the command buffer and dispatches every waiting event.
    int RunEventLoop(bool commandExecution = true);
    // Milliseconds since Init.
    int Milliseconds();
    // 0 off, 1 recording, 2 playing back.
    int JournalLevel() const;

private:
    int timeBase = 0;
};

extern vxEventQueue* eventLoop;

#endif
