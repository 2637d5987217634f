// The render system's one implementation, private to the renderer.
#ifndef VX_RENDERER_WORLD_RENDERSYSTEMLOCAL_H
#define VX_RENDERER_WORLD_RENDERSYSTEMLOCAL_H

#include <atomic>

#include "core/lib/List.h"
#include "renderer/GLConfig.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/GuiSurfaceList.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderDemoFrame.h"

const int MAX_RENDER_CROPS = 8;

struct renderCrop_t {
    int x, y, width, height;
};

// Render-demo commands of the render world and the render system; each follows the
// render-stream marker 1. 0, 13 and anything above 14 are invalid.
enum demoCommand_t {
    DC_RENDERVIEW = 1,
    DC_UPDATE_ENTITYDEF = 2,
    DC_DELETE_ENTITYDEF = 3,
    DC_UPDATE_LIGHTDEF = 4,
    DC_DELETE_LIGHTDEF = 5,
    DC_LOADMAP = 6,
    DC_CROP_RENDER = 7,
    DC_UNCROP = 8,
    DC_CAPTURE_RENDER = 9,
    DC_END_FRAME = 10,
    DC_DEFINE_MODEL = 11,
    DC_SET_PORTAL_STATE = 12,
    DC_GUI_MODEL = 14
};

class vxDemoFile;
class vxImage;
class vxCinematic;

enum backEndName_t { BE_ARB = 0, BE_ARB2 = 1, BE_GLSL = 2, BE_BEST = 3 };

// Front-end statistics, in the order the frame report reads them.
enum {
    PC_BOX_IN = 3,
    PC_BOX_OUT = 4,
    PC_CREATE_INTERACTIONS = 5,
    PC_CREATE_LIGHT_TRIS = 6,
    PC_ENTITY_CALLBACKS = 9,
    PC_VIEW_ENTITIES = 12,
    PC_SHADOW_ENTITIES = 13,
    PC_VIEW_LIGHTS = 14,
    PC_VIEWS = 15,
    PC_FRONT_END_MSEC = 25,
    PC_COUNTERS = 26
};

class vxRenderSystemLocal : public vxRenderSystem {
public:
    vxRenderSystemLocal();
    ~vxRenderSystemLocal() override;

    void Init() override;
    void Shutdown() override;
    void InitOpenGL() override;
    void ShutdownOpenGL() override;
    bool IsOpenGLRunning() const override { return glConfig.isInitialized; }
    bool IsFullScreen() const override { return glConfig.isFullscreen != 0; }
    int GetScreenWidth() const override { return glConfig.vidWidth; }
    int GetScreenHeight() const override { return glConfig.vidHeight; }
    vxRenderWorld* AllocRenderWorld() override;
    void FreeRenderWorld(vxRenderWorld* world) override;
    void BeginLevelLoad() override;
    void EndLevelLoad() override;
    bool RegisterFont(const char* fontName, fontInfoEx_t& font) override;
    void SetColor(const vxVec4& rgba) override;
    void SetColor4(float r, float g, float b, float a) override;
    void DrawStretchPicVerts(const vxDrawVert* verts, const int* indexes, int vertCount, int indexCount,
                             const vxMaterial* material, bool clip, float minX, float minY, float maxX,
                             float maxY) override;
    void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        const vxMaterial* material) override;
    void DrawStretchTri(const vxVec2& p1, const vxVec2& p2, const vxVec2& p3, const vxVec2& t1, const vxVec2& t2,
                        const vxVec2& t3, const vxMaterial* material) override;
    void GlobalToNormalizedDeviceCoordinates(const vxVec3& global, vxVec3& ndc) override;
    void GetGLSettings(int& width, int& height) override;
    void PrintMemInfo(memoryReport_t* report) override;
    void DrawSmallChar(int x, int y, int ch, const vxMaterial* material) override;
    void DrawSmallString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                         const vxMaterial* material) override;
    void DrawBigChar(int x, int y, int ch, const vxMaterial* material) override;
    void DrawBigString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                       const vxMaterial* material) override;
    void WriteDemoPics() override;
    void DrawDemoPics() override;
    void BeginFrame(int windowWidth, int windowHeight) override;
    void EndFrame(int* frontEndMsec, int* backEndMsec) override;
    void TakeScreenshot(int width, int height, const char* fileName, int downSample, renderView_t* ref) override;
    // TakeScreenshot's work; true when the file was written.
    bool WriteScreenshot(int width, int height, const char* fileName, int blends, renderView_t* ref);
    void CropRenderSize(int width, int height, bool makePowerOfTwo, bool forceDimensions) override;
    void CaptureRenderToImage(const char* imageName) override;
    void CaptureRenderToFile(const char* fileName, bool fixAlpha) override;
    void UnCrop() override;
    bool UploadImage(const char* imageName, const unsigned char* data, int width, int height) override;
    void FinishFrame(unsigned char* captureBuffer, int* frontEndMsec, int* backEndMsec) override;

    void ResetState();
    // The back-end choice; acts only when r_renderer is marked modified.
    void SetBackEndRenderer();
    // The pixel viewport of a virtual-screen rectangle inside the current crop.
    void RenderViewToViewport(int x, int y, int width, int height, vxScreenRect& viewport) const;

    bool takingScreenshot;
    int frameCount;
    int viewCount;
    float frameShaderTime;
    int viewportOffset[2];
    int tiledViewport[2];
    int backEndRenderer;
    bool backEndRendererHasVertexPrograms;
    float backEndRendererMaxLight;
    float ambientLightVector[4];
    float sortOffset;
    const vxMaterial* defaultMaterial;
    viewDef_t* viewDef;
    int pc[PC_COUNTERS];
    int stencilIncr;
    int stencilDecr;
    renderCrop_t renderCrops[MAX_RENDER_CROPS];
    int currentRenderCrop;
    int guiRecursionLevel;
    vxGuiSurfaceList* guiModel;
    vxGuiSurfaceList* demoGuiModel;
    // The frame read last from the render demo being played, drawn by DrawDemoPics.
    vxRenderDemoFrame demoFrame;
    int savedGLWidth;
    int savedGLHeight;
    // The view of the last render of the primary world, null before one, and a copy of its
    // render view.
    viewDef_t* primaryView = nullptr;
    // Every render world, in the order they were made, and the one of the last main view.
    vxList<vxRenderWorld*> worlds;
    vxRenderWorld* primaryWorld = nullptr;
    renderView_t primaryRenderView = {};
    // While r_lockSurfaces is set: the main view as it was when the lock began, from which the
    // back end draws each new frame's surfaces.
    viewDef_t lockedView = {};
    // What "testImage" and "testVideo" show centred over the view, the video that feeds the
    // image, and the view time in seconds at which the video started.
    vxImage* testImage = nullptr;
    vxCinematic* testVideo = nullptr;
    float testVideoStartTime = 0.0f;
    // The read-back of a screenshot tile that the next EndFrame makes; null otherwise.
    backEndCapture_t* screenshotCapture = nullptr;

private:
    void HandOverFrame(backEndCapture_t* capture);
    void EndFrameCommon();
    // Queues what was drawn in 2D so far into the current crop and starts the list again.
    void EmitGuiModel();
};

extern vxRenderSystemLocal tr;

// The hand-over to the render thread: both threads read and write these.
struct backEndHandOff_t {
    std::atomic<bool> idle{true};
    std::atomic<frameData_t*> frameData{nullptr};
    std::atomic<backEndCapture_t*> capture{nullptr};
    // The vertex cache's list index the frame was built with.
    std::atomic<int> vertexListIndex{0};
};
extern backEndHandOff_t handOff;

extern bool useScissorRemembered;

// Makes the texture of the image UploadImage was last given while the render thread held the
// context; the render thread calls it at the start of its step, before it releases the front end.
void R_UploadPendingImage();

void R_AddDrawViewCommand(viewDef_t* view);
void* R_AllocRenderCommand(int bytes);
// Whether the current command list holds more than its empty first command.
bool R_CommandListHoldsAnything();
// The render demo the session records (its renderDemoOut), null while none is.
vxDemoFile* R_DemoOut();
// The render demo the session plays back (its renderDemoIn), null while none plays.
vxDemoFile* R_DemoIn();
// Writes the render-stream marker and the command into the demo being recorded, printing the
// line while r_showDemo is set; false, writing nothing, when no demo is recorded.
bool R_WriteDemoCommand(int command, const char* showLine);
void R_ReportFrameCounters();
void R_CheckRendererCvars();
void R_InitOpenGL();
bool R_HasGLExtension(const char* name);
void R_ApplyGammaSettings();
void GL_CheckErrors();
void R_RegisterRenderCommands();
void R_LoadDefaultMaterials();
extern float brightnessScale;

// Video modes.
struct vidmode_t {
    const char* description;
    int width, height;
};
const int NUM_VIDEO_MODES = 38;
extern const vidmode_t r_vidModes[NUM_VIDEO_MODES];
struct sortedMode_t {
    const vidmode_t* mode;
    int modeNum;
};
extern sortedMode_t sortedModes[NUM_VIDEO_MODES];
void R_SortModes();
bool R_GetModeInfo(int& width, int& height, int mode);
class vxStr;
vxStr R_CustomResolutionList();
vxStr R_ModeChoiceValues();

#endif
