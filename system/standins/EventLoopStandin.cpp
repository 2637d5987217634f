// Stands in for the event queue until it lands: no journal and no pushed events; each pass
// runs the command buffer and turns a window-close request into "quit".
#include <SDL.h>

#include "framework/CmdSystem.h"
#include "framework/EventLoop.h"
#include "system/System.h"

// Window-close requests from SDL become "quit" text for the command system here. RunEventLoop
// alternates between executing the command buffer and taking one event, so text queued by
// ProcessEvent runs on the next pass. Init sets timeBase, from which Milliseconds counts.
static vxEventQueue eventQueue;
vxEventQueue* eventLoop = &eventQueue;

void vxEventQueue::Init() { timeBase = static_cast<int>(Sys_Milliseconds()); }

void vxEventQueue::Shutdown() {}

void vxEventQueue::Com_PushEvent(const sysEvent_t*) {}

// SDL events other than SDL_QUIT are dropped. With nothing left to poll, the zeroed event goes
// back and RunEventLoop relies on it reading as SYSEV_NONE to stop.
sysEvent_t vxEventQueue::GetEvent() {
    sysEvent_t event = {};
    SDL_Event sdlEvent;
    while (SDL_WasInit(SDL_INIT_EVENTS) && SDL_PollEvent(&sdlEvent)) {
        if (sdlEvent.type == SDL_QUIT) {
            // Static because the event carries this pointer out of the function.
            static char quitText[] = "quit";
            event.type = SYSEV_CONSOLE;
            event.ptr = quitText;
            event.ptrLength = sizeof(quitText);
            return event;
        }
    }
    return event;
}

void vxEventQueue::ProcessEvent(sysEvent_t event) {
    if (event.type == SYSEV_CONSOLE) {
        cmdSystem->BufferCommandText(EXEC_APPEND, static_cast<const char*>(event.ptr));
        cmdSystem->BufferCommandText(EXEC_APPEND, "\n");
    }
}

int vxEventQueue::RunEventLoop(bool commandExecution) {
    while (true) {
        if (commandExecution) {
            cmdSystem->ExecuteCommandBuffer();
        }
        sysEvent_t event = GetEvent();
        if (event.type == SYSEV_NONE) {
            return 0;
        }
        ProcessEvent(event);
    }
}

int vxEventQueue::Milliseconds() { return static_cast<int>(Sys_Milliseconds()) - timeBase; }

int vxEventQueue::JournalLevel() const { return 0; }
