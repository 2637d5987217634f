// The timer report: named accumulated timings and their printed summary.
#include "core/lib/Timer.h"

#include "core/lib/Lib.h"

// Accumulates milliseconds under names in two parallel lists, where one index serves both.
// AddReport appends to both and Clear empties both, which keeps them equally long, as AddTime and
// PrintReport require. The report owns the timers it allocates.
vxTimerReport::vxTimerReport() : timers(16), names(16) {}

vxTimerReport::~vxTimerReport() { Clear(); }

void vxTimerReport::SetReportName(const char* name) {
    reportName = name != nullptr && name[0] != '\0' ? name : "Timer Report";
}

int vxTimerReport::AddReport(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    vxTimer* timer = new vxTimer;
    timer->state = 1;
    names.Append(vxStr(name));
    return timers.Append(timer);
}

void vxTimerReport::AddTime(const char* name, const vxTimer* time) {
    int index = -1;
    for (int i = 0; i < names.Num() && name != nullptr; i++) {
        if (vxStr::CompareNoCase(names[i].c_str(), name) == 0) {
            index = i;
            break;
        }
    }
    // Reached with no match or with a null name, which skips the search; AddReport refuses null
    // and empty names with -1, and then nothing is added.
    if (index < 0) {
        index = AddReport(name);
    }
    if (index >= 0) {
        timers[index]->milliseconds += time->milliseconds;
    }
}

void vxTimerReport::Reset() {
    for (int i = 0; i < timers.Num(); i++) {
        timers[i]->milliseconds = 0;
    }
}

void vxTimerReport::Clear() {
    // The list holds bare pointers, so the timers are deleted before it is emptied.
    for (int i = 0; i < timers.Num(); i++) {
        delete timers[i];
    }
    timers.Clear();
    names.Clear();
    reportName.Clear();
}

void vxTimerReport::PrintReport() const {
    vxLib::Printf("Timing Report for %s\n", reportName.c_str());
    vxLib::Printf("-------------------------------\n");
    unsigned int total = 0;
    for (int i = 0; i < names.Num(); i++) {
        vxLib::Printf("%s consumed %5.2f seconds\n", names[i].c_str(), timers[i]->milliseconds * 0.001f);
        total += timers[i]->milliseconds;
    }
    // Summed in whole milliseconds and scaled once: 1500 and 250 give 1.75.
    vxLib::Printf("Total time for report %s was %5.2f\n\n", reportName.c_str(), total * 0.001f);
}
