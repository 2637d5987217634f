// The console's interface: the scroll-back text, the edit line and its history.
#ifndef VX_FRAMEWORK_CONSOLE_H
#define VX_FRAMEWORK_CONSOLE_H

#include "framework/Sys.h"

class vxConsole {
public:
    virtual ~vxConsole() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // Finds the console's materials; the declaration manager must be up.
    virtual void LoadGraphics() = 0;
    // True when the console consumed the event.
    virtual bool ProcessEvent(const sysEvent_t* event, bool forceAccept) = 0;
    virtual bool Active() = 0;
    virtual void ClearNotifyLines() = 0;
    virtual void Close() = 0;
    virtual void Draw(bool forceFullScreen) = 0;
    // Appends text with its colour escapes.
    virtual void Print(const char* text) = 0;
    virtual void SaveHistory() = 0;
    virtual void LoadHistory() = 0;
};

extern vxConsole* console;

#endif
