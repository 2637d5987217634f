// Stands in for the render system until it lands: it draws nothing, and reports OpenGL as
// running once InitOpenGL was called, so errors after start-up are drop errors.
#include "renderer/Image.h"
#include "renderer/RenderSystem.h"

class vxRenderSystemStandin : public vxRenderSystem {
public:
    // The image manager starts and stops with the render system.
    void Init() override { imageManager->Init(); }
    void Shutdown() override {
        imageManager->PurgeAllImages();
        imageManager->Shutdown();
        openGLRunning = false;
    }
    void InitOpenGL() override { openGLRunning = true; }
    void ShutdownOpenGL() override { openGLRunning = false; }
    bool IsOpenGLRunning() const override { return openGLRunning; }
    bool IsFullScreen() const override { return false; }
    int GetScreenWidth() const override { return 640; }
    int GetScreenHeight() const override { return 480; }
    void SetColor(const vxVec4&) override {}
    void SetColor4(float, float, float, float) override {}
    void DrawStretchPic(float, float, float, float, float, float, float, float, const vxMaterial*) override {}
    void DrawSmallString(int, int, const char*, const vxVec4&, bool, const vxMaterial*) override {}
    void DrawSmallChar(int, int, int, const vxMaterial*) override {}
    void DrawBigString(int, int, const char*, const vxVec4&, bool, const vxMaterial*) override {}
    void PrintMemInfo(memoryReport_t*) override {}
    void BeginFrame(int, int) override {}
    void EndFrame(int* frontEndMsec, int* backEndMsec) override {
        if (frontEndMsec) *frontEndMsec = 0;
        if (backEndMsec) *backEndMsec = 0;
    }

private:
    bool openGLRunning = false;
};

static vxRenderSystemStandin renderSystemStandin;
vxRenderSystem* renderSystem = &renderSystemStandin;
