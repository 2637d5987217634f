// libFuzzer target for loading save games: mutations of real saves of the shipped map two_rooms
// (tests/data/fuzz/savegame, written by scripts/make_savegame_seeds.py) loaded by "loadGame" in
// the whole engine. A damaged file must be refused with its message through the engine's own
// error path (the session stops, the map ends and every restored object is deleted once) or load
// into a game that runs 30 tics and saves again; the load never changes the file. Anything else
// (a crash, a hang, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/ShippedMapFuzzSupport.h"

namespace {

const int LOADED_TICS = 30;

// Whether the save folder still holds exactly the input.
bool SaveUnchanged(const uint8_t* data, size_t size) {
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile("savegames/fuzz.save", &buffer, nullptr);
    const bool same = length == static_cast<int>(size) && (size == 0 || memcmp(buffer, data, size) == 0);
    if (buffer) {
        fileSystem->FreeFile(buffer);
    }
    return same;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartShippedMapEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteShippedMapFile("savegames/fuzz.save", data, size);
    if (RunShippedMapCommand("loadGame fuzz") && sessionLocal.mapSpawned) {
        RunShippedMapTics(LOADED_TICS);
        if (sessionLocal.mapSpawned) {
            RunShippedMapCommand("saveGame fuzz_again");
        }
    }
    EndShippedMap();
    if (!SaveUnchanged(data, size)) {
        fprintf(stderr, "the load changed the save it read\n");
        abort();
    }
    return 0;
}
