// The render system's interface: start and stop, OpenGL, frames and 2D drawing in the
// 640 by 480 virtual screen.
#ifndef VX_RENDERER_RENDERSYSTEM_H
#define VX_RENDERER_RENDERSYSTEM_H

class vxMaterial;
struct memoryReport_t;
class vxVec4;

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
    virtual void SetColor(const vxVec4& rgba) = 0;
    virtual void SetColor4(float r, float g, float b, float a) = 0;
    virtual void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                                const vxMaterial* material) = 0;
    virtual void DrawSmallString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                                 const vxMaterial* material) = 0;
    // One 8 by 16 character of the console font.
    virtual void DrawSmallChar(int x, int y, int ch, const vxMaterial* material) = 0;
    // The same as DrawSmallString in the 16-unit-wide font.
    virtual void DrawBigString(int x, int y, const char* string, const vxVec4& setColor, bool forceColor,
                               const vxMaterial* material) = 0;
    // Prints the image and model listings and fills their byte counts.
    virtual void PrintMemInfo(memoryReport_t* report) = 0;
    virtual void BeginFrame(int windowWidth, int windowHeight) = 0;
    // Either time output may be null.
    virtual void EndFrame(int* frontEndMsec, int* backEndMsec) = 0;
};

extern vxRenderSystem* renderSystem;

#endif
