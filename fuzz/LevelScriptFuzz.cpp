// libFuzzer target for level scripts: the input replaces the shipped map two_rooms's own script
// (maps/two_rooms.script), which the map compiles at its start against its entities; the map
// then runs 200 game tics and ends. A compile or script error ends the map with its message
// through the engine's own error path; a crash, a hang, a leak or undefined behaviour is a
// finding.
#include <cstddef>
#include <cstdint>

#include "fuzz/ShippedMapFuzzSupport.h"

namespace {

const int MAP_TICS = 200;
// Larger scripts say nothing new to the compiler and only slow each run down.
const size_t MAX_SCRIPT_BYTES = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartShippedMapEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_SCRIPT_BYTES) {
        return 0;
    }
    WriteShippedMapFile("maps/two_rooms.script", data, size);
    if (RunShippedMapCommand("map two_rooms")) {
        RunShippedMapTics(MAP_TICS);
    }
    EndShippedMap();
    return 0;
}
