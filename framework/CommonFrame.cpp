// The main task's frame and the 16 ms asynchronous tic that the platform's timer thread runs.

#include "core/math/Math.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "framework/EventLoop.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/UsercmdGen.h"
#include "session/AsyncNetwork.h"
#include "session/Session.h"
#include "sound/SoundSystem.h"

int gameFrameTime = 0;
int gameDrawTime = 0;
int frontEndTime = 0;
int backEndTime = 0;

// At most this many tics are caught up in one call at normal speed.
static const int MAX_CATCHUP_TICS = 10;

void vxCommonLocal::Frame() {
    try {
        Sys_GrabInput();
        WriteConfiguration();
        if (com_forceGenericSIMD.IsModified()) {
            vxSIMD::InitProcessor("vorn", com_forceGenericSIMD.GetBool());
            com_forceGenericSIMD.ClearModified();
        }
        eventLoop->RunEventLoop(true);
        frameTime = com_ticNumber * USERCMD_MSEC;
        vxAsyncNetwork::RunFrame();
        if (vxAsyncNetwork::server.IsActive() || vxAsyncNetwork::client.IsActive()) {
            if (vxAsyncNetwork::serverDedicated.GetInteger() != 1) {
                session->GuiFrameEvents();
                session->UpdateScreen(false);
            }
        } else {
            session->Frame();
            session->UpdateScreen(false);
        }
        if (com_speeds.GetBool()) {
            const int now = static_cast<int>(Sys_Milliseconds());
            Printf("frame:%i all:%3i gfr:%3i rf:%3i bk:%3i\n", frameNumber, now - lastSpeedsTime, gameFrameTime,
                   frontEndTime, backEndTime);
            lastSpeedsTime = now;
            gameDrawTime = 0;
            gameFrameTime = 0;
        }
        frameNumber++;
    } catch (vxException&) {
        // Error printed the banner and stopped the session; the next frame starts afresh.
    }
}

void vxCommonLocal::GUIFrame(bool execCmd, bool network) {
    Sys_GrabInput();
    eventLoop->RunEventLoop(execCmd);
    frameTime = com_ticNumber * USERCMD_MSEC;
    if (network) {
        vxAsyncNetwork::RunFrame();
    }
    session->Frame();
    session->UpdateScreen(false);
}

void vxCommonLocal::SingleAsyncTic() {
    Sys_EnterCriticalSection(0);
    const int t = static_cast<int>(Sys_Milliseconds());
    if (usercmdGen && com_asyncInput.GetBool()) {
        usercmdGen->UsercmdInterrupt();
    }
    switch (com_asyncSound.GetInteger()) {
        case 1:
        case 2: soundSystem->AsyncUpdate(t); break;
        case 3: soundSystem->AsyncUpdateWrite(t); break;
        default: break;
    }
    com_ticNumber++;
    Sys_LeaveCriticalSection(0);
}

void vxCommonLocal::Async() {
    if (shuttingDown) {
        return;
    }
    const int msec = static_cast<int>(Sys_Milliseconds());
    if (lastTicMsec == 0) {
        lastTicMsec = msec - USERCMD_MSEC;
    }
    if (!com_preciseTic.GetBool()) {
        SingleAsyncTic();
        return;
    }
    for (int tics = TicsDue(msec, com_timescale.GetFloat()); tics > 0; tics--) {
        SingleAsyncTic();
    }
}

int vxCommonLocal::TicMsec(float timescale) {
    if (timescale == 1.0f) {
        return USERCMD_MSEC;
    }
    const int ticMsec = vxMath::FloatToIntSat(USERCMD_MSEC / timescale);
    return ticMsec < 1 ? 1 : ticMsec;
}

int vxCommonLocal::TicsDue(int msec, float timescale) {
    const int ticMsec = TicMsec(timescale);
    if (timescale == 1.0f && msec > lastTicMsec + MAX_CATCHUP_TICS * USERCMD_MSEC) {
        lastTicMsec = msec - MAX_CATCHUP_TICS * USERCMD_MSEC;
    }
    int tics = 0;
    while (msec >= lastTicMsec + ticMsec) {
        tics++;
        lastTicMsec += ticMsec;
    }
    return tics;
}

unsigned int vxCommonLocal::AsyncTimerCallback() {
    common->Async();
    Sys_TriggerEvent(1);
    return commonLocal.TimerDelay(Sys_Milliseconds(), com_ticNumber, com_timescale.GetFloat(),
                                  com_preciseTic.GetBool());
}

unsigned int vxCommonLocal::TimerDelay(unsigned int now, int ticNumber, float timescale, bool precise) const {
    const unsigned int target = static_cast<unsigned int>(ticNumber) * USERCMD_MSEC;
    if (!precise) {
        // One tic a call: tic time behind the clock catches up a millisecond at a time.
        return now < target ? target - now : 1;
    }
    // Tic time behind the clock stays behind it where it started so, and a call runs every tic
    // due: nothing is gained before the next one is due, and waking each millisecond for it
    // keeps an idle process busy.
    const int due = lastTicMsec + TicMsec(timescale) - static_cast<int>(now);
    const unsigned int untilDue = due > 1 ? static_cast<unsigned int>(due) : 1;
    if (now >= target) {
        return untilDue;
    }
    // Away from time scale 1 a tic is not 16 ms of the clock: faster time puts tic time ever
    // further ahead of the clock, and waiting for it would starve the tics that are due.
    const unsigned int delay = target - now;
    return timescale != 1.0f && untilDue < delay ? untilDue : delay;
}
