// Stands in for the console until it lands: it keeps no text (the terminal shows every
// print) and never takes an event.
#include "framework/Console.h"

class vxConsoleStandin : public vxConsole {
public:
    void Init() override {}
    void Shutdown() override {}
    void LoadGraphics() override {}
    bool ProcessEvent(const sysEvent_t*, bool) override { return false; }
    bool Active() override { return false; }
    void ClearNotifyLines() override {}
    void Close() override {}
    void Draw(bool) override {}
    void Print(const char*) override {}
    void SaveHistory() override {}
    void LoadHistory() override {}
};

static vxConsoleStandin consoleStandin;
vxConsole* console = &consoleStandin;
