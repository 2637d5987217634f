// vxTimer, a record of accumulated milliseconds, and vxTimerReport, which collects named
// timings and prints a summary of them.
#ifndef VX_CORE_LIB_TIMER_H
#define VX_CORE_LIB_TIMER_H

#include "core/lib/List.h"
#include "core/lib/Str.h"

struct vxTimer {
    int state;  // 1 in a timer that a report creates
    int start;
    unsigned int milliseconds;

    vxTimer() : state(0), start(0), milliseconds(0) {}
};

class vxTimerReport {
public:
    vxTimerReport();
    ~vxTimerReport();
    vxTimerReport(const vxTimerReport&) = delete;
    vxTimerReport& operator=(const vxTimerReport&) = delete;

    // A null or empty name gives "Timer Report".
    void SetReportName(const char* name);
    // Returns the new entry's index, or -1 for an empty name.
    int AddReport(const char* name);
    // Adds the timer's milliseconds to the entry of that name (found without case), made first
    // when missing.
    void AddTime(const char* name, const vxTimer* time);
    void Reset();
    void Clear();
    void PrintReport() const;

    int Num() const { return timers.Num(); }
    const vxTimer* GetTimer(int index) const { return timers[index]; }
    const char* GetName(int index) const { return names[index].c_str(); }

private:
    vxList<vxTimer*> timers;
    vxList<vxStr> names;
    vxStr reportName;
};

#endif
