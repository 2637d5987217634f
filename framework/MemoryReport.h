// The record that "printMemInfo" hands to the renderer and the sound system to fill.
#ifndef VX_FRAMEWORK_MEMORYREPORT_H
#define VX_FRAMEWORK_MEMORYREPORT_H

#include "core/lib/Str.h"

struct memoryReport_t {
    vxStr mapName;
    int total = 0;
    int assetTotal = 0;
    int otherBytes[3] = {};  // kept for subsystems that do not report yet
    int imageBytes = 0;
    int modelBytes = 0;
    int soundBytes = 0;
};

#endif
