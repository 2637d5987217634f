// The render system's interface: start and stop, OpenGL, frames and 2D drawing in the
// 640 by 480 virtual screen, crops and captures.
#ifndef VX_RENDERER_RENDERSYSTEM_H
#define VX_RENDERER_RENDERSYSTEM_H

class vxMaterial;
struct memoryReport_t;
class vxVec2;
class vxVec3;
class vxStr;
class vxVec4;
class vxDrawVert;
class vxRenderWorld;
struct renderView_t;
struct fontInfoEx_t;

class vxRenderSystem {
public:
    virtual ~vxRenderSystem() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual void InitOpenGL() = 0;
    virtual void ShutdownOpenGL() = 0;
    // While false every error of the common object is fatal.
    virtual bool IsOpenGLRunning() const = 0;
    virtual bool IsFullScreen() const = 0;
    virtual int GetScreenWidth() const = 0;
    virtual int GetScreenHeight() const = 0;
    virtual vxRenderWorld* AllocRenderWorld() = 0;
    virtual void FreeRenderWorld(vxRenderWorld* world) = 0;
    virtual void BeginLevelLoad() = 0;
    virtual void EndLevelLoad() = 0;
    virtual bool RegisterFont(const char* fontName, fontInfoEx_t& font) = 0;
    virtual void SetColor(const vxVec4& rgba) = 0;
    virtual void SetColor4(float r, float g, float b, float a) = 0;
    virtual void DrawStretchPicVerts(const vxDrawVert* verts, const int* indexes, int vertCount, int indexCount,
                                     const vxMaterial* material, bool clip = true, float minX = 0.0f, float minY = 0.0f,
                                     float maxX = 640.0f, float maxY = 480.0f) = 0;
    virtual void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                                const vxMaterial* material) = 0;
    virtual void DrawStretchTri(const vxVec2& p1, const vxVec2& p2, const vxVec2& p3, const vxVec2& t1,
                                const vxVec2& t2, const vxVec2& t3, const vxMaterial* material) = 0;
    virtual void GlobalToNormalizedDeviceCoordinates(const vxVec3& global, vxVec3& ndc) = 0;
    virtual void GetGLSettings(int& width, int& height) = 0;
    // Prints the image and model listings and fills their byte counts.
    virtual void PrintMemInfo(memoryReport_t* report) = 0;
    // One 8 by 16 character of the console font.
    virtual void DrawSmallChar(int x, int y, int ch, const vxMaterial* material) = 0;
    virtual void DrawSmallString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                                 const vxMaterial* material) = 0;
    virtual void DrawBigChar(int x, int y, int ch, const vxMaterial* material) = 0;
    // The same as DrawSmallString in the 16-unit-wide font.
    virtual void DrawBigString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                               const vxMaterial* material) = 0;
    // Records the frame's 2D pictures in the render demo being recorded.
    virtual void WriteDemoPics() = 0;
    // Draws the frame read last from the render demo being played: its views, crops, captures
    // and 2D pictures in their recorded order.
    virtual void DrawDemoPics() = 0;
    virtual void BeginFrame(int windowWidth, int windowHeight) = 0;
    // Either time output may be null.
    virtual void EndFrame(int* frontEndMsec, int* backEndMsec) = 0;
    virtual void TakeScreenshot(int width, int height, const char* fileName, int downSample, renderView_t* ref) = 0;
    virtual void CropRenderSize(int width, int height, bool makePowerOfTwo = false, bool forceDimensions = false) = 0;
    virtual void CaptureRenderToImage(const char* imageName) = 0;
    virtual void CaptureRenderToFile(const char* fileName, bool fixAlpha = false) = 0;
    virtual void UnCrop() = 0;
    virtual bool UploadImage(const char* imageName, const unsigned char* data, int width, int height) = 0;
    // With a buffer: ends the frame and reads the top crop back as RGBA rows, bottom row first.
    virtual void FinishFrame(unsigned char* captureBuffer, int* frontEndMsec, int* backEndMsec) = 0;
};

extern vxRenderSystem* renderSystem;

// The first numbered name "<base>NNNNN.tga" after the counter whose file does not exist yet;
// the counter takes the number used.
void R_ScreenshotFileName(int& counter, const char* base, vxStr& fileName);

#endif
