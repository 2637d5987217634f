// libFuzzer target for the commands an in-world GUI hands its entity: the input is the command
// text, run by the first of four plain entities for the GUI of another (chosen by the first
// byte); the entities name and target each other, so "activate", "setkeyval" and the hook chain
// reach real entities, and each also targets a three-floor elevator, which takes "changefloor". Game errors (an unknown
// script function) are caught; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/EntityFuzzSupport.h"
#include "game/movers/Elevator.h"

namespace {

// The elevator the GUI commands reach through the entities' targets.
vxEntity* SpawnFuzzElevator() {
    vxDict args;
    args.Set("name", "lift");
    args.Set("origin", "0 0 200");
    args.Set("mins", "-16 -16 0");
    args.Set("maxs", "16 16 8");
    args.Set("floorPos_1", "0 0 0");
    args.Set("floorPos_2", "0 0 64");
    args.Set("floorPos_3", "0 0 128");
    try {
        return fuzzGame.CreateEntityInstance(vxElevator::Type, &args);
    } catch (const std::exception&) {
        fprintf(stderr, "fuzz elevator refused: %s\n", fuzzGame.lastError);
        __builtin_trap();  // these keys always spawn
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    if (size < 1 || size > 4096) {
        return 0;
    }
    fuzzGame.time = 16;
    fuzzGame.isNewFrame = true;
    vxFuzzGui gui;
    SpawnFuzzEntities(&gui);
    vxEntityPtr<vxEntity> lift;
    lift = SpawnFuzzElevator();
    for (int i = 0; i < FUZZ_NUM_ENTITIES; i++) {
        vxEntity* ent = fuzzGame.entities[FUZZ_FIRST_ENTITY + i];
        vxEntityPtr<vxEntity> next;
        next = fuzzGame.entities[FUZZ_FIRST_ENTITY + (i + 1) % FUZZ_NUM_ENTITIES];
        ent->targets.Append(next);
        ent->targets.Append(lift);
    }
    vxEntity* runner = fuzzGame.entities[FUZZ_FIRST_ENTITY];
    vxEntity* guiEntity = fuzzGame.entities[FUZZ_FIRST_ENTITY + data[0] % FUZZ_NUM_ENTITIES];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        runner->HandleGuiCommands(guiEntity, text.c_str());
        vxEvent::ServiceEvents();
    } catch (const std::exception&) {
    }
    RemoveFuzzEntities();
    return 0;
}
