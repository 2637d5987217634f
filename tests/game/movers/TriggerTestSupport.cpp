#include "tests/game/movers/TriggerTestSupport.h"

vxClassRecord* vxActivationRecorder::type = nullptr;
const vxEventCallback vxActivationRecorder::eventCallbacks[] = {
    EVENT(EV_Activate, vxActivationRecorder::Event_Activate){nullptr, {nullptr, 0}}};
