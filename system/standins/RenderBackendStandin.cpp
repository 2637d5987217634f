// Stands in for the renderer's back end until it lands: each step takes a published frame
// and reports it done without drawing anything; no frame is ever left in flight.
#include "framework/Threads.h"
#include "renderer/RenderBackend.h"

void R_BackEndThreadStep() {
    Sys_WaitForEvent(6);
    Sys_TriggerEvent(7);
}

void R_WaitForBackEnd() {}
