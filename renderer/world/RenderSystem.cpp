// The render system's frame path: beginning and ending frames, the command list, 2D drawing,
// the back-end choice and the hand-over of finished frames to the render thread.
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"

#include <cstring>
#include <vector>

#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "framework/Common.h"
#include "framework/EventLoop.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/files/DemoFile.h"
#include "renderer/Image.h"
#include "renderer/RenderBackend.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"
#include "session/Session.h"

vxRenderSystemLocal tr;
vxRenderSystem* renderSystem = &tr;
backEndHandOff_t handOff;
bool useScissorRemembered = true;

vxRenderSystemLocal::vxRenderSystemLocal() : guiModel(nullptr), demoGuiModel(nullptr) { ResetState(); }

vxRenderSystemLocal::~vxRenderSystemLocal() {}

void vxRenderSystemLocal::ResetState() {
    takingScreenshot = false;
    frameCount = 0;
    viewCount = 0;
    frameShaderTime = 0.0f;
    viewportOffset[0] = viewportOffset[1] = 0;
    tiledViewport[0] = tiledViewport[1] = 0;
    backEndRenderer = BE_BEST;
    backEndRendererHasVertexPrograms = false;
    backEndRendererMaxLight = 1.0f;
    for (float& f : ambientLightVector) {
        f = 0.0f;
    }
    sortOffset = 0.0f;
    defaultMaterial = nullptr;
    viewDef = nullptr;
    memset(pc, 0, sizeof(pc));
    stencilIncr = stencilDecr = 0;
    memset(renderCrops, 0, sizeof(renderCrops));
    currentRenderCrop = 0;
    guiRecursionLevel = 0;
    guiModel = nullptr;
    demoGuiModel = nullptr;
}

void R_AddDrawViewCommand(viewDef_t* view) {
    auto* cmd = static_cast<drawViewCommand_t*>(R_FrameAlloc(sizeof(drawViewCommand_t)));
    cmd->commandId = RC_DRAW_VIEW;
    cmd->next = nullptr;
    cmd->viewDef = view;
    currentFrameData->commandTail->next = reinterpret_cast<renderCommand_t*>(cmd);
    currentFrameData->commandTail = reinterpret_cast<renderCommand_t*>(cmd);
    tr.pc[PC_VIEWS]++;
    if (r_showSurfaces.GetBool()) {
        common->Printf("view:%p surfs:%i\n", static_cast<void*>(view), view->numSurfaces);
    }
}

void* R_AllocRenderCommand(int bytes) {
    auto* cmd = static_cast<renderCommand_t*>(R_FrameAlloc(bytes));
    cmd->next = nullptr;
    currentFrameData->commandTail->next = cmd;
    currentFrameData->commandTail = cmd;
    return cmd;
}

void vxRenderSystemLocal::SetBackEndRenderer() {
    // With the render thread, GLSL is chosen before its programs link on that thread's next
    // frame; when they do not, the choice is made again as at start-up, where it links first.
    if (R_TakeGLSLLinkFailure() && backEndRenderer == BE_GLSL) {
        common->Warning("GLSL programs failed to link: choosing the back end again");
        r_renderer.SetModified();
    }
    if (!r_renderer.IsModified()) {
        return;
    }
    // The back end reads the choice as it draws: the render thread's frame in flight keeps the
    // choice it was handed with, and the new one is written once that frame is done.
    if (backEnd.renderThreadRunning) {
        R_WaitForBackEnd();
    }
    const bool hadChosen = backEndChosen;
    const bool hadVertexPrograms = backEndRendererHasVertexPrograms;
    backEndRenderer = BE_BEST;
    const char* name = r_renderer.GetString();
    if (vxStr::CompareNoCase(name, "arb") == 0) {
        backEndRenderer = BE_ARB;
    } else if (vxStr::CompareNoCase(name, "arb2") == 0 && glConfig.allowARB2Path) {
        backEndRenderer = BE_ARB2;
    }
    if (backEndRenderer == BE_BEST) {
        // The choice waits on the link where this thread holds the context; the render
        // thread links on its first frame instead.
        if (!backEnd.renderThreadRunning) {
            R_LinkPendingGLSLPrograms();
        }
        backEndRenderer = glConfig.allowGLSLPath ? BE_GLSL : (glConfig.allowARB2Path ? BE_ARB2 : BE_ARB);
    }
    backEndChosen = true;
    switch (backEndRenderer) {
        case BE_ARB:
            backEndRendererHasVertexPrograms = false;
            backEndRendererMaxLight = 1.0f;
            simpleLightingMode = true;
            common->Printf("using ARB AmigaOS4 renderSystem\n");
            break;
        case BE_ARB2:
            backEndRendererHasVertexPrograms = true;
            backEndRendererMaxLight = 999.0f;
            simpleLightingMode = false;
            common->Printf("using ARB2 AmigaOS4 renderSystem\n");
            break;
        default:
            backEndRendererHasVertexPrograms = true;
            backEndRendererMaxLight = 999.0f;
            simpleLightingMode = false;
            common->Printf("using GLSL AmigaOS4 renderSystem\n");
            break;
    }
    // Cached vertex data and interactions (their shadow volumes above all) are made for a back end
    // with or without vertex programs; ARB2 and GLSL share them.
    if (hadChosen && backEndRendererHasVertexPrograms != hadVertexPrograms) {
        vertexCache.PurgeAll();
        if (primaryWorld) {
            static_cast<vxRenderWorldLocal*>(primaryWorld)->FreeInteractions();
        }
    }
    r_renderer.ClearModified();
}

void vxRenderSystemLocal::BeginFrame(int windowWidth, int windowHeight) {
    if (!glConfig.isInitialized) {
        return;
    }
    if (r_lockSurfaces.IsModified()) {
        r_lockSurfaces.ClearModified();
        if (r_lockSurfaces.GetBool()) {
            useScissorRemembered = r_useScissor.GetBool();
            r_useScissor.SetBool(false);
        } else {
            r_useScissor.SetBool(useScissorRemembered);
        }
    }
    SetBackEndRenderer();
    guiModel->Clear();
    if (tiledViewport[0]) {
        windowWidth = tiledViewport[0];
        windowHeight = tiledViewport[1];
    }
    renderCrops[0] = {0, 0, windowWidth, windowHeight};
    currentRenderCrop = 0;
    savedGLWidth = glConfig.vidWidth;
    savedGLHeight = glConfig.vidHeight;
    // Written only on a change: back-end code may still read it while the render thread draws.
    if (glConfig.vidWidth != windowWidth || glConfig.vidHeight != windowHeight) {
        glConfig.vidWidth = windowWidth;
        glConfig.vidHeight = windowHeight;
    }
    if (r_screenFraction.GetInteger() != 100) {
        const int fraction = r_screenFraction.GetInteger();
        CropRenderSize(static_cast<int>(static_cast<float>(fraction * 640) * 0.01f),
                       static_cast<int>(static_cast<float>(fraction * 480) * 0.01f), false, false);
    }
    guiRecursionLevel = 0;
    frameCount++;
    frameShaderTime = static_cast<float>(eventLoop->Milliseconds() * 0.001);
    auto* cmd = static_cast<setBufferCommand_t*>(R_AllocRenderCommand(sizeof(setBufferCommand_t)));
    cmd->commandId = RC_SET_BUFFER;
    cmd->buffer = r_frontBuffer.GetBool() ? 0x404u : 0x405u;
    cmd->frameCount = frameCount;
}

// Steps 2 to 5 of ending a frame: the 2D view, the report, the swap command.
void vxRenderSystemLocal::EndFrameCommon() {
    guiModel->EmitSurfaces();
    guiModel->Clear();
}

bool R_CommandListHoldsAnything() {
    const renderCommand_t* head = currentFrameData->commandHead;
    return head->commandId != RC_NOP || head->next != nullptr;
}

// The size the back end draws this frame at, whatever the window's record says meanwhile.
static void R_FixFrameSize() {
    currentFrameData->renderWidth = glConfig.vidWidth;
    currentFrameData->renderHeight = glConfig.vidHeight;
}

static void QueueSwap() {
    auto* cmd = static_cast<swapBuffersCommand_t*>(R_AllocRenderCommand(sizeof(swapBuffersCommand_t)));
    cmd->commandId = RC_SWAP_BUFFERS;
}

vxDemoFile* R_DemoOut() { return session ? session->renderDemoOut : nullptr; }
vxDemoFile* R_DemoIn() { return session ? session->renderDemoIn : nullptr; }

bool R_WriteDemoCommand(int command, const char* showLine) {
    vxDemoFile* demo = R_DemoOut();
    if (!demo) {
        return false;
    }
    demo->WriteInt(1);
    demo->WriteInt(command);
    if (showLine && r_showDemo.GetBool()) {
        common->Printf("%s", showLine);
    }
    return true;
}

static void WriteEndFrameDemoRecord() { R_WriteDemoCommand(DC_END_FRAME, "write DC_END_FRAME\n"); }

void vxRenderSystemLocal::EmitGuiModel() {
    // The pictures drawn before a crop or a capture belong to what it captures: a demo being
    // recorded keeps them in their place, so playback captures the same images.
    if (guiModel->Verts().Num() > 0) {
        WriteDemoPics();
    }
    guiModel->EmitSurfaces();
    guiModel->Clear();
}

// Runs the frame here, without the render thread; a capture is read before the swap.
static void ExecuteFrameHere(backEndCapture_t* capture) {
    backEndCapture = capture;
    backEnd.frameWidth = currentFrameData->renderWidth;
    backEnd.frameHeight = currentFrameData->renderHeight;
    if (R_CommandListHoldsAnything()) {
        if (!r_skipBackEnd.GetBool()) {
            RB_ExecuteBackEndCommands(currentFrameData->commandHead);
        }
        R_ResetRenderCommands();
    }
    R_ToggleFrameDataUnlessSet();
    vertexCache.EndFrame();
    // Also read when nothing was drawn (r_skipBackEnd): the buffer is the caller's frame.
    if (backEndCapture) {
        RB_ReadCapture(backEndCapture);
        backEndCapture = nullptr;
    }
}

void vxRenderSystemLocal::EndFrame(int* frontEndMsec, int* backEndMsecOut) {
    if (!glConfig.isInitialized) {
        return;
    }
    EndFrameCommon();
    if (frontEndMsec) {
        *frontEndMsec = pc[PC_FRONT_END_MSEC];
    }
    if (backEndMsecOut) {
        *backEndMsecOut = backEndMsec;
    }
    R_ReportFrameCounters();
    R_CheckRendererCvars();
    GL_CheckErrors();
    QueueSwap();
    R_FixFrameSize();
    // A screenshot tile is read before the swap, while the back buffer still holds it.
    if (!multithreadActive) {
        ExecuteFrameHere(screenshotCapture);
    } else {
        HandOverFrame(screenshotCapture);
    }
    WriteEndFrameDemoRecord();
    // The back end draws at the size handed over with its frame; the record is still written
    // only on a change, for back-end code that reads it.
    if (glConfig.vidWidth != savedGLWidth || glConfig.vidHeight != savedGLHeight) {
        glConfig.vidWidth = savedGLWidth;
        glConfig.vidHeight = savedGLHeight;
    }
}

void vxRenderSystemLocal::FinishFrame(unsigned char* captureBuffer, int* frontEndMsec, int* backEndMsecOut) {
    if (!captureBuffer) {
        EndFrame(frontEndMsec, backEndMsecOut);
        return;
    }
    if (!glConfig.isInitialized) {
        return;
    }
    const renderCrop_t& crop = renderCrops[currentRenderCrop];
    backEndCapture_t capture = {crop.x, crop.y, crop.width, crop.height, captureBuffer, false};
    EndFrameCommon();
    if (frontEndMsec) {
        *frontEndMsec = pc[PC_FRONT_END_MSEC];
    }
    if (backEndMsecOut) {
        *backEndMsecOut = backEndMsec;
    }
    R_ReportFrameCounters();
    R_CheckRendererCvars();
    GL_CheckErrors();
    QueueSwap();
    R_FixFrameSize();
    if (!multithreadActive) {
        ExecuteFrameHere(&capture);
    } else {
        HandOverFrame(&capture);
    }
    WriteEndFrameDemoRecord();
}

void vxRenderSystemLocal::HandOverFrame(backEndCapture_t* capture) {
    while (!handOff.idle.load()) {
        Sys_WaitForEvent(7);
    }
    handOff.frameData.store(currentFrameData);
    handOff.capture.store(capture);
    handOff.vertexListIndex.store(vertexCache.ListIndex());
    handOff.idle.store(false);
    Sys_StartRenderThread();
    Sys_TriggerEvent(6);
    Sys_WaitForEvent(8);
    if (capture) {
        while (!handOff.idle.load()) {
            Sys_WaitForEvent(7);
        }
    }
    R_ToggleFrameDataUnlessSet();
    R_ResetRenderCommands();
    vertexCache.EndFrame();
}

void R_ReportFrameCounters() {
    int* pc = tr.pc;
    if (r_showPrimitives.GetInteger() != 0) {
        common->Printf("views:%i draws:%i tris:%i (shdw:%i) (vbo:%i) image:%5.1f MB\n", pc[PC_VIEWS], 0, 0, 0, 0,
                       imageManager->SumOfUsedImages() / (1024.0 * 1024.0));
    }
    if (r_showDynamic.GetBool()) {
        common->Printf("callback:%i md5:%i dfrmVerts:%i dfrmTris:%i tangTris:%i guis:%i\n", pc[9], pc[8], pc[17],
                       pc[18] / 3, pc[19] / 3, pc[24]);
    }
    if (r_showCull.GetBool()) {
        common->Printf("%i sin %i sclip  %i sout %i bin %i bout\n", pc[0], pc[1], pc[2], pc[3], pc[4]);
    }
    if (r_showAlloc.GetBool()) {
        common->Printf("alloc:%i free:%i\n", pc[10], pc[11]);
    }
    if (r_showInteractions.GetBool()) {
        common->Printf("createInteractions:%i createLightTris:%i createShadowVolumes:%i\n", pc[5], pc[6], pc[7]);
    }
    if (r_showDefs.GetBool()) {
        common->Printf("viewEntities:%i  shadowEntities:%i  viewLights:%i\n", pc[12], pc[13], pc[14]);
    }
    if (r_showUpdates.GetBool()) {
        common->Printf("entityUpdates:%i  entityRefs:%i  lightUpdates:%i  lightRefs:%i\n", pc[20], pc[22], pc[21],
                       pc[23]);
    }
    if (r_showMemory.GetBool()) {
        const int peak = currentFrameData ? currentFrameData->highWaterBytes : 0;
        const int used = R_FrameDataUsedBytes();
        common->Printf("frameData: %i (%i)\n", used, peak);
    }
    if (r_showLightScale.GetBool()) {
        common->Printf("lightScale: %f\n", 0.0);
    }
    memset(tr.pc, 0, sizeof(tr.pc));
}

void R_CheckRendererCvars() {
    imageManager->CheckCvars();
    R_ApplyLightModelSettings();
    if (r_gamma.IsModified() || r_brightness.IsModified()) {
        r_gamma.ClearModified();
        r_brightness.ClearModified();
        R_ApplyGammaSettings();
    }
    if (r_gammaInShader.IsModified()) {
        r_gammaInShader.ClearModified();
        if (r_gammaInShader.GetBool()) {
            common->Printf("Will apply r_gamma and r_brightness in shaders\n");
            GLimp_ResetGamma();
        } else {
            common->Printf("Will apply r_gamma and r_brightness in hardware (possibly on all screens)\n");
            R_ApplyGammaSettings();
        }
        // Fragment programs carry the gamma text or not.
        R_ReloadARBPrograms();
    }
}

void vxRenderSystemLocal::SetColor(const vxVec4& rgba) { SetColor4(rgba.x, rgba.y, rgba.z, rgba.w); }

void vxRenderSystemLocal::SetColor4(float r, float g, float b, float a) {
    if (!glConfig.isInitialized) {
        return;
    }
    guiModel->SetColor(r, g, b, a);
}

void vxRenderSystemLocal::DrawStretchPicVerts(const vxDrawVert* verts, const int* indexes, int vertCount,
                                              int indexCount, const vxMaterial* material, bool clip, float minX,
                                              float minY, float maxX, float maxY) {
    if (!glConfig.isInitialized) {
        return;
    }
    guiModel->DrawStretchPicVerts(verts, indexes, vertCount, indexCount, material, clip, minX, minY, maxX, maxY);
}

void vxRenderSystemLocal::DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                                         const vxMaterial* material) {
    if (!glConfig.isInitialized) {
        return;
    }
    guiModel->DrawStretchPic(x, y, w, h, s1, t1, s2, t2, material);
}

void vxRenderSystemLocal::DrawStretchTri(const vxVec2& p1, const vxVec2& p2, const vxVec2& p3, const vxVec2& t1,
                                         const vxVec2& t2, const vxVec2& t3, const vxMaterial* material) {
    if (!glConfig.isInitialized) {
        return;
    }
    guiModel->DrawStretchTri(p1, p2, p3, t1, t2, t3, material);
}

void vxRenderSystemLocal::DrawSmallChar(int x, int y, int ch, const vxMaterial* material) {
    ch &= 255;
    if (ch == ' ' || y < -16) {
        return;
    }
    const float row = static_cast<float>(ch >> 4) * 0.0625f;
    const float col = static_cast<float>(ch & 15) * 0.0625f;
    DrawStretchPic(static_cast<float>(x), static_cast<float>(y), 8, 16, col, row, col + 0.0625f, row + 0.0625f,
                   material);
}

void vxRenderSystemLocal::DrawBigChar(int x, int y, int ch, const vxMaterial* material) {
    ch &= 255;
    if (ch == ' ' || y < -16) {
        return;
    }
    const float row = static_cast<float>(ch >> 4) * 0.0625f;
    const float col = static_cast<float>(ch & 15) * 0.0625f;
    DrawStretchPic(static_cast<float>(x), static_cast<float>(y), 16, 16, col, row, col + 0.0625f, row + 0.0625f,
                   material);
}

// A string of characters with colour escapes, each cell `step` units wide.
static void DrawString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                       const vxMaterial* material, int step, bool big) {
    tr.SetColor(setColor);
    int pen = x;
    for (const char* s = string; *s;) {
        if (s[0] == '^' && s[1] != '\0' && s[1] != ' ') {
            if (!forceColor) {
                if (s[1] == '0') {
                    tr.SetColor(setColor);
                } else {
                    vxVec4 color = *vxStr::ColorForIndex(s[1]);
                    color.w = setColor.w;
                    tr.SetColor(color);
                }
            }
            s += 2;
            continue;
        }
        if (big) {
            tr.DrawBigChar(pen, y, static_cast<unsigned char>(*s), material);
        } else {
            tr.DrawSmallChar(pen, y, static_cast<unsigned char>(*s), material);
        }
        pen += step;
        s++;
    }
    tr.SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
}

void vxRenderSystemLocal::DrawSmallString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                                          const vxMaterial* material) {
    DrawString(x, y, string, setColor, forceColor, material, 8, false);
}

void vxRenderSystemLocal::DrawBigString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                                        const vxMaterial* material) {
    DrawString(x, y, string, setColor, forceColor, material, 16, true);
}

void vxRenderSystemLocal::GetGLSettings(int& width, int& height) {
    width = glConfig.vidWidth;
    height = glConfig.vidHeight;
}

// Calls that come with the model manager; fonts register in Font.cpp, worlds in RenderWorld.cpp.
void vxRenderSystemLocal::GlobalToNormalizedDeviceCoordinates(const vxVec3& global, vxVec3& ndc) {
    // Before the first view there is nothing to project through.
    if (!viewDef && !primaryView) {
        ndc.Zero();
        return;
    }
    R_GlobalToNormalizedDeviceCoords(global, ndc);
}
void vxRenderSystemLocal::WriteDemoPics() {
    if (R_WriteDemoCommand(DC_GUI_MODEL, "write DC_GUI_MODEL\n")) {
        guiModel->WriteToDemo(R_DemoOut());
    }
}
void vxRenderSystemLocal::DrawDemoPics() {
    if (glConfig.isInitialized) {
        demoFrame.Draw();
    }
}
namespace {

// An upload made while the render thread owns the GL context. The front end writes it only
// between hand-overs (after the thread has taken a frame), the thread reads it before it takes
// the next, so the two never touch it at once. The pixel buffer is kept and reused.
struct pendingImageUpload_t {
    vxImage* image = nullptr;
    std::vector<byte> pixels;
    int width = 0;
    int height = 0;
};
pendingImageUpload_t pendingUpload;

void UploadImagePixels(vxImage* image, const byte* data, int width, int height) {
    image->UploadScratch(data, width, height);
    image->SetFilterAndRepeat();
}

}  // namespace

void R_UploadPendingImage() {
    if (!pendingUpload.image) {
        return;
    }
    UploadImagePixels(pendingUpload.image, pendingUpload.pixels.data(), pendingUpload.width, pendingUpload.height);
    pendingUpload.image = nullptr;
}

bool vxRenderSystemLocal::UploadImage(const char* imageName, const unsigned char* data, int width, int height) {
    vxImage* image = imageManager ? imageManager->GetImage(imageName) : nullptr;
    if (!image || !data || width <= 0 || height <= 0) {
        return false;
    }
    if (!backEnd.renderThreadRunning) {
        UploadImagePixels(image, data, width, height);
        return true;
    }
    // A second upload before the thread's next step replaces the first: only the newest
    // contents are ever drawn.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    pendingUpload.pixels.resize(bytes);
    memcpy(pendingUpload.pixels.data(), data, bytes);
    pendingUpload.image = image;
    pendingUpload.width = width;
    pendingUpload.height = height;
    return true;
}
