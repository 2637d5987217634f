// The back end's lighting, overdraw and screen diagnostics: light and shadow coverage counted in
// the stencil buffer and shown as colours, the average-overdraw report, the depth buffer and the
// colour intensity drawn over the window, the gamma charts, the test image or video, and the
// overdraw material that replaces every material of a view.
#include "renderer/backend/DebugDiagnostics.h"

#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Cinematic.h"
#include "renderer/GLConfig.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugToolsGL.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const int GAMMA_BAND_ROWS = 64;
const int GAMMA_BLOCK_COLUMNS = 128;

// Stencil values 0 to 5; 6 and more stay white.
const float stencilCountColors[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}};

const char* const OVERDRAW_MATERIAL = "textures/common/overdrawtest";

// The overdraw list and the test material's registers belong to the back end: frame memory is
// being filled by the front end while the render thread draws.
std::vector<drawSurf_t*> overdrawSurfaces;
std::vector<float> overdrawRegisters;

uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The grey of block k of band 0: 64, 96, 144, 216.
float GammaBlockGrey(int block) {
    float v = 64.0f;
    for (int i = 0; i < block; i++) {
        v *= 1.5f;
    }
    return v;
}

void SetPixel(uint8_t* rgba, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = rgba + (static_cast<size_t>(y) * GAMMA_CHART_SIZE + x) * 4;
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// The window's pixels as the display tools read them back.
int WindowWidth() { return glConfig.vidWidth; }
int WindowHeight() { return glConfig.vidHeight; }

// An identity projection over the unit square of the viewport, with the raster position at
// (x, y); the model-view is left as it is.
void SetRasterPosition(float x, float y) {
    qgl.MatrixMode(GL_PROJECTION);
    bgl.PushMatrix();
    bgl.LoadIdentity();
    bgl.Ortho(0, 1, 0, 1, -1, 1);
    tgl.RasterPos2f(x, y);
    bgl.PopMatrix();
    qgl.MatrixMode(GL_MODELVIEW);
}

// The identity model-view the full-screen tools draw in. The cache no longer knows what is
// loaded, so the next tool that asks for a space gets it.
void LoadIdentityModelView() {
    bgl.LoadIdentity();
    backEnd.currentEntity = nullptr;
}

// Colours the frame by the stencil value of each pixel; the scissor is left off.
void StencilColourPass() {
    qgl.ClearColor(1, 1, 1, 1);
    qgl.Disable(GL_SCISSOR_TEST);
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    tgl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    for (int i = 0; i < 6; i++) {
        bgl.Color3f(stencilCountColors[i][0], stencilCountColors[i][1], stencilCountColors[i][2]);
        bgl.StencilFunc(GL_EQUAL, i, 255);
        RB_CoverViewport();
    }
    bgl.StencilFunc(GL_ALWAYS, 0, 255);
}

// A cleared stencil buffer that every drawn fragment raises by one (only those that pass the
// depth test unless hidden ones count), and the plain white texture.
void BeginStencilCount(bool countHidden) {
    bgl.ClearStencil(0);
    qgl.Clear(GL_STENCIL_BUFFER_BIT);
    qgl.Enable(GL_STENCIL_TEST);
    tgl.StencilOp(GL_KEEP, countHidden ? GL_INCR : GL_KEEP, GL_INCR);
    bgl.StencilFunc(GL_ALWAYS, 1, 255);
    imageManager->defaultImage->Bind();
    // Only positions are given: a texture-coordinate array left from another pass could point
    // past these surfaces' vertices.
    bgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void CountLitSurfaces(const drawSurf_t* chain) {
    for (const drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
        RB_LoadSurfaceSpace(surf);
        const triSurf_t* tri = surf->geometry;
        if (!tri || !tri->ambientCache) {
            continue;
        }
        bgl.VertexPointer(3, GL_FLOAT, static_cast<int>(sizeof(vxDrawVert)), vertexCache.Position(tri->ambientCache));
        RB_DrawElementsWithCounters(tri);
    }
}

void CountShadowSurfaces(const drawSurf_t* chain, int mode) {
    for (const drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
        RB_LoadSurfaceSpace(surf);
        const triSurf_t* tri = surf->geometry;
        if (!tri || !tri->shadowCache) {
            continue;
        }
        const bool capless = tri->noCaps == tri->numIndexes;
        if ((mode == 3 && !capless) || (mode == 4 && capless)) {
            continue;
        }
        bgl.VertexPointer(4, GL_FLOAT, 16, vertexCache.Position(tri->shadowCache));
        RB_DrawElementsWithCounters(tri);
    }
}

// Reads the window's pixels of one format into a new buffer of width x height x bytes.
uint8_t* ReadWindow(GLenum format, GLenum type, int bytesPerPixel) {
    const int width = WindowWidth(), height = WindowHeight();
    uint8_t* buffer = static_cast<uint8_t*>(R_StaticAllocCleared(width * height * bytesPerPixel));
    // Rows of single bytes are not padded to four: the buffer holds exactly width bytes a row.
    GLint alignment = 4;
    qgl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl.ReadPixels(0, 0, width, height, format, type, buffer);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
    return buffer;
}

// Draws a 512 x 512 chart near the bottom-left corner of the viewport.
void ShowGammaChart(const uint8_t* image) {
    LoadIdentityModelView();
    qgl.MatrixMode(GL_PROJECTION);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    bgl.Color3f(1, 1, 1);
    bgl.PushMatrix();
    bgl.LoadIdentity();
    qgl.Disable(GL_TEXTURE_2D);
    bgl.Ortho(0, 1, 0, 1, -1, 1);
    tgl.RasterPos2f(0.01f, 0.01f);
    tgl.DrawPixels(GAMMA_CHART_SIZE, GAMMA_CHART_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, image);
    bgl.PopMatrix();
    qgl.Enable(GL_TEXTURE_2D);
    qgl.MatrixMode(GL_MODELVIEW);
}

// Drawn pixels take no texture, whatever the binding cache believes is enabled.
void UntexturedPixels() {
    vxImage::UnbindCurrentUnit();
    qgl.Disable(GL_TEXTURE_2D);
}

bool HavePixelEntries() {
    RB_LoadDebugToolsGL();
    return tgl.DrawPixels && tgl.RasterPos2f && WindowWidth() > 0 && WindowHeight() > 0;
}

}  // namespace

void RB_IntensityColour(const uint8_t in[3], uint8_t out[3]) {
    int i = in[0];
    i = in[1] > i ? in[1] : i;
    i = in[2] > i ? in[2] : i;
    if (i <= 127) {
        out[0] = ClampByte(2 * (128 - i));
        out[1] = ClampByte(2 * i);
        out[2] = 0;
    } else {
        out[0] = 0;
        out[1] = ClampByte(2 * (255 - i));
        out[2] = ClampByte(2 * (i - 128));
    }
}

void RB_BuildGammaChart(uint8_t* rgba) {
    memset(rgba, 0, static_cast<size_t>(GAMMA_CHART_SIZE) * GAMMA_CHART_SIZE * 4);
    for (int y = 0; y < GAMMA_CHART_SIZE; y++) {
        const int band = y / GAMMA_BAND_ROWS;
        const bool checkered = y % GAMMA_BAND_ROWS >= GAMMA_BAND_ROWS / 2;
        for (int x = 0; x < GAMMA_CHART_SIZE; x++) {
            const int block = x / GAMMA_BLOCK_COLUMNS;
            if (band == 0) {
                const uint8_t grey = static_cast<uint8_t>(GammaBlockGrey(block));
                SetPixel(rgba, x, y, grey, grey, grey, 0);
                continue;
            }
            int v = 32 + 64 * block;
            if (checkered) {
                v = ((x ^ y) & 1) ? 63 + 64 * block : 64 * block;
            }
            const uint8_t c = static_cast<uint8_t>(v);
            SetPixel(rgba, x, y, band & 1 ? c : 0, band & 2 ? c : 0, band & 4 ? c : 0, 0);
        }
    }
}

void RB_BuildGammaBiasChart(uint8_t* rgba) {
    for (int y = 0; y < GAMMA_CHART_SIZE; y++) {
        const float bias = -40.0f + 10.0f * static_cast<float>(y / GAMMA_BAND_ROWS);
        for (int x = 0; x < GAMMA_CHART_SIZE; x++) {
            const uint8_t v = ClampByte(vxMath::FloatToIntSat(GammaBlockGrey(x / GAMMA_BLOCK_COLUMNS) + bias));
            SetPixel(rgba, x, y, v, v, v, 255);
        }
    }
}

testImageQuad_t RB_TestImageQuad(bool video, int imageWidth, int imageHeight, int windowWidth, int windowHeight) {
    if (video) {
        return {0.25f, 0.75f, 0.5f};
    }
    const float w = static_cast<float>(imageWidth), h = static_cast<float>(imageHeight);
    const float m = w > h ? w : h;
    if (m <= 0.0f || windowWidth <= 0) {
        return {0.5f, 0.5f, 0.0f};
    }
    const float half = 0.25f * (w / m) * (static_cast<float>(windowHeight) / static_cast<float>(windowWidth));
    return {0.5f - half, 0.5f + half, 0.5f * h / m};
}

void RB_ApplyOverdrawMaterial(viewDef_t* view) {
    const int mode = r_showOverDraw.GetInteger();
    if (mode == 0) {
        return;
    }
    const vxMaterial* material = declManager->FindMaterial(OVERDRAW_MATERIAL, false);
    if (!material) {
        return;
    }
    // The surfaces keep their old registers otherwise, which the test material's stages would
    // read out of range.
    overdrawRegisters.resize(static_cast<size_t>(material->GetNumRegisters()) + 1);
    const float zeroParms[MAX_ENTITY_SHADER_PARMS] = {};
    R_EvaluateExpression(material, overdrawRegisters.data(), zeroParms, view->shaderTime, view->renderView.shaderParms,
                         nullptr);

    int numLit = 0;
    for (const viewLight_t* vLight = view->lightChain; vLight; vLight = vLight->next) {
        for (const drawSurf_t* chain : {vLight->litNoSelfShadow, vLight->litShadowed}) {
            for (const drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
                numLit++;
            }
        }
    }
    overdrawSurfaces.resize(static_cast<size_t>(view->numSurfaces) + numLit);
    for (int i = 0; i < view->numSurfaces; i++) {
        drawSurf_t* surf = view->surfaces[i];
        if (surf->material) {
            surf->material = material;
            surf->registers = overdrawRegisters.data();
        }
        overdrawSurfaces[i] = surf;
    }
    size_t at = static_cast<size_t>(view->numSurfaces);
    for (viewLight_t* vLight = view->lightChain; vLight; vLight = vLight->next) {
        for (drawSurf_t* chain : {vLight->litNoSelfShadow, vLight->litShadowed}) {
            for (drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
                surf->material = material;
                surf->registers = overdrawRegisters.data();
                overdrawSurfaces[at++] = surf;
            }
        }
        // No interactions: the light's lit surfaces are drawn, if at all, as plain surfaces.
        vLight->litNoSelfShadow = nullptr;
        vLight->litShadowed = nullptr;
    }
    if (mode == 2) {
        view->surfaces = overdrawSurfaces.data() + view->numSurfaces;
        view->numSurfaces = numLit;
    } else {
        view->surfaces = overdrawSurfaces.data();
        if (mode == 3) {
            view->numSurfaces += numLit;
        }
    }
}

void RB_DrawLightCount() {
    const int mode = r_showLightCount.GetInteger();
    if (mode == 0) {
        return;
    }
    RB_LoadDebugToolsGL();
    if (!tgl.StencilOp) {
        return;
    }
    GL_State(GLSTATE_DEPTHFUNC_EQUAL);
    RB_LoadWorldSpace();
    BeginStencilCount(mode > 1);
    for (const viewLight_t* vLight = backEnd.currentView->lightChain; vLight; vLight = vLight->next) {
        CountLitSurfaces(vLight->litShadowed);
        CountLitSurfaces(vLight->litNoSelfShadow);
    }
    StencilColourPass();
    if (mode > 2) {
        RB_ReportStencilOverdraw();
    }
}

void RB_DrawShadowCount() {
    const int mode = r_showShadowCount.GetInteger();
    RB_LoadDebugToolsGL();
    if (mode == 0 || !tgl.StencilOp) {
        return;
    }
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    BeginStencilCount(true);
    GL_Cull(CT_TWO_SIDED);
    for (const viewLight_t* vLight = backEnd.currentView->lightChain; vLight; vLight = vLight->next) {
        CountShadowSurfaces(vLight->shadowsAll, mode);
        CountShadowSurfaces(vLight->shadowsOthers, mode);
    }
    StencilColourPass();
    if (mode == 2) {
        common->Printf("all shadows ");
    } else if (mode == 3) {
        common->Printf("turboShadows ");
    } else if (mode == 4) {
        common->Printf("static shadows ");
    }
    if (mode > 1) {
        RB_ReportStencilOverdraw();
    }
    GL_Cull(CT_FRONT_SIDED);
}

void RB_ReportStencilOverdraw() {
    const int width = WindowWidth(), height = WindowHeight();
    if (width <= 0 || height <= 0) {
        common->Printf("overdraw: %5.1f\n", 0.0f);
        return;
    }
    uint8_t* stencil = ReadWindow(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, 1);
    int64_t sum = 0;
    for (int i = 0; i < width * height; i++) {
        sum += stencil[i];
    }
    R_StaticFree(stencil);
    common->Printf("overdraw: %5.1f\n", static_cast<float>(sum) / static_cast<float>(width * height));
}

void RB_DrawDepthBufferView() {
    if (!HavePixelEntries()) {
        return;
    }
    qgl.MatrixMode(GL_MODELVIEW);
    bgl.PushMatrix();
    bgl.LoadIdentity();
    SetRasterPosition(0, 0);
    bgl.PopMatrix();
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    bgl.Color3f(1, 1, 1);
    UntexturedPixels();
    // The four bytes of each depth float become one pixel's red, green, blue and alpha.
    uint8_t* depth = ReadWindow(GL_DEPTH_COMPONENT, GL_FLOAT, 4);
    tgl.DrawPixels(WindowWidth(), WindowHeight(), GL_RGBA, GL_UNSIGNED_BYTE, depth);
    R_StaticFree(depth);
}

void RB_DrawIntensityView() {
    if (!HavePixelEntries()) {
        return;
    }
    uint8_t* colours = ReadWindow(GL_RGBA, GL_UNSIGNED_BYTE, 4);
    const int pixels = WindowWidth() * WindowHeight();
    for (int i = 0; i < pixels; i++) {
        uint8_t* p = colours + static_cast<size_t>(i) * 4;
        uint8_t out[3];
        RB_IntensityColour(p, out);
        p[0] = out[0];
        p[1] = out[1];
        p[2] = out[2];
    }
    LoadIdentityModelView();
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    SetRasterPosition(0, 0);
    bgl.Color3f(1, 1, 1);
    UntexturedPixels();
    tgl.DrawPixels(WindowWidth(), WindowHeight(), GL_RGBA, GL_UNSIGNED_BYTE, colours);
    R_StaticFree(colours);
}

void RB_DrawGammaChart() {
    if (!HavePixelEntries()) {
        return;
    }
    uint8_t* image = static_cast<uint8_t*>(R_StaticAlloc(GAMMA_CHART_SIZE * GAMMA_CHART_SIZE * 4));
    RB_BuildGammaChart(image);
    ShowGammaChart(image);
    R_StaticFree(image);
}

void RB_DrawGammaBiasChart() {
    if (!HavePixelEntries()) {
        return;
    }
    uint8_t* image = static_cast<uint8_t*>(R_StaticAlloc(GAMMA_CHART_SIZE * GAMMA_CHART_SIZE * 4));
    RB_BuildGammaBiasChart(image);
    ShowGammaChart(image);
    R_StaticFree(image);
}

void RB_DrawTestImage() {
    vxImage* image = tr.testImage;
    if (!image) {
        return;
    }
    testImageQuad_t quad;
    if (tr.testVideo) {
        const float seconds = backEnd.currentView->shaderTime - tr.testVideoStartTime;
        const vxCinematicFrame frame = tr.testVideo->ImageForTime(vxMath::FloatToIntSat(seconds * 1000.0f));
        if (!frame.image) {
            // The video has ended: so does the display, until a new test image is set.
            tr.testImage = nullptr;
            return;
        }
        image->UploadScratch(frame.image, frame.imageWidth, frame.imageHeight);
        quad = RB_TestImageQuad(true, frame.imageWidth, frame.imageHeight, WindowWidth(), WindowHeight());
    } else {
        // Made on its first bind: only then is its size known.
        image->Bind();
        quad = RB_TestImageQuad(false, image->storedWidth, image->storedHeight, WindowWidth(), WindowHeight());
    }
    LoadIdentityModelView();
    qgl.MatrixMode(GL_PROJECTION);
    GL_State(GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLSTATE_DEPTHFUNC_ALWAYS);
    bgl.Color3f(1, 1, 1);
    bgl.PushMatrix();
    bgl.LoadIdentity();
    bgl.Ortho(0, 1, 0, 1, -1, 1);
    image->Bind();
    // A tool before may have switched texturing off behind the binding cache's back.
    qgl.Enable(GL_TEXTURE_2D);
    qgl.Begin(GL_QUADS);
    qgl.TexCoord2f(0, 1);
    bgl.Vertex2f(quad.x0, 0);
    qgl.TexCoord2f(0, 0);
    bgl.Vertex2f(quad.x0, quad.y1);
    qgl.TexCoord2f(1, 0);
    bgl.Vertex2f(quad.x1, quad.y1);
    qgl.TexCoord2f(1, 1);
    bgl.Vertex2f(quad.x1, 0);
    qgl.End();
    bgl.PopMatrix();
    qgl.MatrixMode(GL_MODELVIEW);
}
