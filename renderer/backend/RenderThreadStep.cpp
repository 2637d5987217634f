// The render thread's side of the hand-over: one frame per step. Kept apart from the front end so
// that a program can put its own back end in its place.
#include "framework/Threads.h"
#include "renderer/Image.h"
#include "renderer/RenderBackend.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

void R_BackEndThreadStep() {
    Sys_WaitForEvent(6);
    // A wake-up without a published frame (the thread being stopped) takes nothing.
    frameData_t* frame = handOff.frameData.exchange(nullptr);
    if (!frame) {
        return;
    }
    imageManager->CheckCvars();
    // Texture work the main thread queued runs before the front end is released.
    imageManager->LoadQueuedImages();
    R_UploadPendingImage();
    // As is a reload of the GLSL programs asked for since the last frame.
    R_RunHandedOverGLSLReload();
    const renderCommand_t* cmds = frame->commandHead;
    backEnd.frameWidth = frame->renderWidth;
    backEnd.frameHeight = frame->renderHeight;
    backEndCapture_t* capture = handOff.capture.load();
    const int vertexListIndex = handOff.vertexListIndex.load();
    Sys_TriggerEvent(8);
    const bool holdsAnything = cmds->commandId != RC_NOP || cmds->next != nullptr;
    backEndCapture = capture;
    vertexCache.BeginBackEndFrame(vertexListIndex);
    if (holdsAnything && !r_skipBackEnd.GetBool()) {
        RB_ExecuteBackEndCommands(cmds);
    }
    vertexCache.EndBackEndFrame(vertexListIndex);
    if (backEndCapture) {
        RB_ReadCapture(backEndCapture);
        backEndCapture = nullptr;
    }
    handOff.capture.store(nullptr);
    handOff.idle.store(true);
    Sys_TriggerEvent(7);
}

void R_WaitForBackEnd() {
    while (!handOff.idle.load()) {
        Sys_WaitForEvent(7);
    }
}

void R_SetRenderThreadRunning(bool running) { backEnd.renderThreadRunning = running; }
