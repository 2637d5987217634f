// The screen update: one render frame around the session's drawing, the screen wipe and the
// user-command graph.
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/Input.h"
#include "framework/System.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclManager.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "session/AsyncNetwork.h"
#include "session/SessionLocal.h"
#include "ui/UserInterface.h"

// The virtual screen every 2D picture is placed in.
static const float SCREEN_WIDTH = 640.0f;
static const float SCREEN_HEIGHT = 480.0f;
// Tics per second of game time (16 ms each).
static const float TICS_PER_SECOND = 62.5f;
// The user-command graph: tics shown and pixels between them.
static const int CMD_GRAPH_TICS = 60;

void vxSessionLocal::UpdateScreen(bool outOfSequence) {
    if (insideUpdateScreen) {
        return;
    }
    insideUpdateScreen = true;
    if (outOfSequence) {
        Sys_GrabMouseCursor(false);
    }
    renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
    Draw();
    if (cvarSystem->GetCVarBool("com_speeds")) {
        renderSystem->EndFrame(&frontEndTime, &backEndTime);
    } else {
        renderSystem->EndFrame(nullptr, nullptr);
    }
    insideUpdateScreen = false;
}

static void FillScreenBlack(const vxMaterial* whiteMaterial) {
    renderSystem->SetColor4(0.0f, 0.0f, 0.0f, 1.0f);
    renderSystem->DrawStretchPic(0.0f, 0.0f, SCREEN_WIDTH, SCREEN_HEIGHT, 0.0f, 0.0f, 1.0f, 1.0f, whiteMaterial);
}

// The local player's view; false when it was not drawn.
static bool DrawGameView(vxSessionLocal* s) {
    const int clientNum = s->GetLocalClientNum();
    if (com_skipGameDraw.GetBool() || clientNum < 0) {
        return false;
    }
    const unsigned int drawStart = Sys_Milliseconds();
    const bool drawn = game->DrawClientView(clientNum);
    gameDrawTime += static_cast<int>(Sys_Milliseconds() - drawStart);
    return drawn;
}

void vxSessionLocal::Draw() {
    if (insideMapStart) {
        if (loadingGui) {
            loadingGui->Redraw(frameTime);
        }
        if (activeGui && activeGui == msgGui) {
            msgGui->Redraw(frameTime);
        }
    } else if (testGui) {
        FillScreenBlack(whiteMaterial);
        testGui->Redraw(frameTime);
    } else if (activeGui && activeGui->GetStateInt("gameDraw") == 0) {
        if (activeGui == msgGui && msgRestoreGui) {
            msgRestoreGui->Redraw(frameTime);
        }
        if (activeGui == takeNotesGui && !com_skipGameDraw.GetBool()) {
            game->DrawClientView(GetLocalClientNum());
        }
        activeGui->Redraw(frameTime);
    } else if (renderDemoIn) {
        // The frame's views are drawn in their places among its crops and captures, which read them.
        renderSystem->DrawDemoPics();
    } else if (mapSpawned) {
        if (!DrawGameView(this)) {
            FillScreenBlack(whiteMaterial);
        }
        if (renderDemoOut) {
            renderSystem->WriteDemoPics();
        }
    } else {
        console->Draw(true);
        DrawWipeModel();
        if (com_showAngles.GetBool()) {
            DrawCmdGraph();
        }
        return;
    }
    DrawWipeModel();
    if (com_showAngles.GetBool()) {
        DrawCmdGraph();
    }
    console->Draw(false);
}

int vxSessionLocal::GetLocalClientNum() {
    if (vxAsyncNetwork::client.IsActive()) {
        return vxAsyncNetwork::client.GetLocalClientNum();
    }
    if (vxAsyncNetwork::server.IsActive()) {
        if (cvarSystem->GetCVarInteger("net_serverDedicated") == 0) {
            return 0;
        }
        // A dedicated server draws a client only when it can tell that client is in the game.
        return -1;
    }
    return 0;
}

void vxSessionLocal::StartWipe(const char* materialName, bool hold) {
    console->Close();
    renderSystem->CropRenderSize(640, 480, true, false);
    Draw();
    renderSystem->CaptureRenderToImage("_scratch");
    renderSystem->UnCrop();
    wipeMaterial = declManager->FindMaterial(materialName, false);
    wipeCountsFrames =
        com_fixedTic.GetInteger() > 0 && !vxAsyncNetwork::server.IsActive() && !vxAsyncNetwork::client.IsActive();
    if (wipeCountsFrames) {
        frameTics = 0;
    }
    wipeStartTic = WipeTic();
    // A wipe is a fade of a moment: a huge setting would hold the next map change for good (the
    // wipe before a load runs to its end), and a NaN or negative one gives none.
    float seconds = com_wipeSeconds.GetFloat();
    if (!(seconds > 0.0f)) {
        seconds = 0.0f;
    } else if (seconds > MAX_WIPE_SECONDS) {
        seconds = MAX_WIPE_SECONDS;
    }
    const int64_t stop =
        static_cast<int64_t>(wipeStartTic) + vxMath::FloatToIntSat(static_cast<float>(TICS_PER_SECOND) * seconds);
    wipeStopTic = stop > INT_MAX ? INT_MAX : (stop < INT_MIN ? INT_MIN : static_cast<int>(stop));
    wipeHold = hold;
}

void vxSessionLocal::ClearWipe() {
    wipeHold = false;
    wipeStopTic = 0;
    wipeStartTic = wipeStopTic + 1;
}

int vxSessionLocal::TicsPerFixedFrame() {
    const int tics = com_fixedTic.GetInteger();
    return tics > 0 ? tics : 1;
}

void vxSessionLocal::CountFrameTics() {
    const int tics = TicsPerFixedFrame();
    frameTics = frameTics > INT_MAX - tics ? INT_MAX : frameTics + tics;
}

int vxSessionLocal::WipeTic() const { return wipeCountsFrames ? frameTics : com_ticNumber.load(); }

void vxSessionLocal::DrawWipeModel() {
    const int latest = WipeTic();
    if (wipeStartTic >= wipeStopTic) {
        return;
    }
    if (!wipeHold && latest >= wipeStopTic) {
        return;
    }
    const float fraction = static_cast<float>(latest - wipeStartTic) / static_cast<float>(wipeStopTic - wipeStartTic);
    renderSystem->SetColor4(1.0f, 1.0f, 1.0f, fraction);
    renderSystem->DrawStretchPic(0.0f, 0.0f, SCREEN_WIDTH, SCREEN_HEIGHT, 0.0f, 0.0f, 1.0f, 1.0f, wipeMaterial);
}

void vxSessionLocal::DrawCmdGraph() {
    if (!com_showAngles.GetBool()) {
        return;
    }
    renderSystem->SetColor4(0.1f, 0.1f, 0.1f, 1.0f);
    renderSystem->DrawStretchPic(0.0f, 480.0f - 128.0f, 3.0f * 64.0f, 128.0f, 0.0f, 0.0f, 1.0f, 1.0f, whiteMaterial);
    renderSystem->SetColor4(0.9f, 0.9f, 0.9f, 1.0f);
    for (int i = 0; i < CMD_GRAPH_TICS; i++) {
        const vxUsercmd cmd = usercmdGen->TicCmd(latchedTic - CMD_GRAPH_TICS + i);
        const int h = (cmd.angles[1] >> 8) & 127;
        renderSystem->DrawStretchPic(3.0f * i, 480.0f - h, 1.0f, static_cast<float>(h), 0.0f, 0.0f, 1.0f, 1.0f,
                                     whiteMaterial);
    }
}
