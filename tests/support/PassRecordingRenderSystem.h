// A render system that records the 2D calls a frame makes (colour, stretched pictures, crops,
// captures) into a list kept between frames, so a post-process chain can be compared with a
// golden list and benchmarked without formatting or allocation per call.
#ifndef VX_TESTS_SUPPORT_PASSRECORDINGRENDERSYSTEM_H
#define VX_TESTS_SUPPORT_PASSRECORDINGRENDERSYSTEM_H

#include <vector>

#include "core/math/Vector.h"
#include "renderer/RenderSystem.h"

// Stands in for the renderer by turning the calls of interest into flat records in one vector.
// SetColor4, DrawStretchPic, CropRenderSize, CaptureRenderToImage and UnCrop each pack their
// arguments into floats and hand them to Add, which appends one record, so the vector holds them
// in call order. A test reads that vector after a frame and calls Clear before the next. The other
// overrides do nothing or give a fixed answer, apart from the size getters, which report two
// fields a test may set.
struct vxRenderCall {
    enum Op { COLOR, DRAW, CROP, CAPTURE, UNCROP, SCENE };
    Op op;
    // Slots an op does not fill stay zero, so two records of the same op can be compared over all
    // eight.
    float v[8];  // colour (4), picture (x, y, w, h, s1, t1, s2, t2) or crop (w, h, power of two, forced)
    const vxMaterial* material;
    // Only the pointer is stored, so the name has to outlive the record. The overrides below pass
    // one for CAPTURE alone.
    const char* image;  // the captured image's name, kept as given
};

class vxPassRecordingRenderSystem : public vxRenderSystem {
public:
    // Room for 256 records up front; a longer frame still works but makes the vector reallocate.
    vxPassRecordingRenderSystem() { calls.reserve(256); }

    std::vector<vxRenderCall> calls;
    int screenWidth = 640;
    int screenHeight = 480;

    // Clearing a vector keeps its capacity, so later frames of the same length append without
    // touching the heap.
    void Clear() { calls.clear(); }
    // n must not exceed 8, the size of the record's array, and is not checked. v may be null when
    // n is 0, since the loop then never reads it.
    void Add(vxRenderCall::Op op, const float* v, int n, const vxMaterial* material = nullptr,
             const char* image = nullptr) {
        vxRenderCall c{};
        c.op = op;
        for (int i = 0; i < n; i++) {
            c.v[i] = v[i];
        }
        c.material = material;
        c.image = image;
        calls.push_back(c);
    }

    void Init() override {}
    void Shutdown() override {}
    void InitOpenGL() override {}
    void ShutdownOpenGL() override {}
    bool IsOpenGLRunning() const override { return false; }
    bool IsFullScreen() const override { return false; }
    int GetScreenWidth() const override { return screenWidth; }
    int GetScreenHeight() const override { return screenHeight; }
    vxRenderWorld* AllocRenderWorld() override { return nullptr; }
    void FreeRenderWorld(vxRenderWorld*) override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    bool RegisterFont(const char*, fontInfoEx_t&) override { return false; }
    // Forwards, so both ways of setting a colour leave the same COLOR record.
    void SetColor(const vxVec4& rgba) override { SetColor4(rgba.x, rgba.y, rgba.z, rgba.w); }
    void SetColor4(float r, float g, float b, float a) override {
        const float v[4] = {r, g, b, a};
        Add(vxRenderCall::COLOR, v, 4);
    }
    void DrawStretchPicVerts(const vxDrawVert*, const int*, int, int, const vxMaterial*, bool, float, float, float,
                             float) override {}
    void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        const vxMaterial* material) override {
        const float v[8] = {x, y, w, h, s1, t1, s2, t2};
        Add(vxRenderCall::DRAW, v, 8, material);
    }
    void DrawStretchTri(const vxVec2&, const vxVec2&, const vxVec2&, const vxVec2&, const vxVec2&, const vxVec2&,
                        const vxMaterial*) override {}
    void GlobalToNormalizedDeviceCoordinates(const vxVec3&, vxVec3&) override {}
    void GetGLSettings(int& width, int& height) override {
        width = screenWidth;
        height = screenHeight;
    }
    void PrintMemInfo(memoryReport_t*) override {}
    void DrawSmallChar(int, int, int, const vxMaterial*) override {}
    void DrawSmallString(int, int, const char*, const vxVec4&, bool, const vxMaterial*) override {}
    void DrawBigChar(int, int, int, const vxMaterial*) override {}
    void DrawBigString(int, int, const char*, const vxVec4&, bool, const vxMaterial*) override {}
    void WriteDemoPics() override {}
    void DrawDemoPics() override {}
    void BeginFrame(int, int) override {}
    void EndFrame(int*, int*) override {}
    void TakeScreenshot(int, int, const char*, int, renderView_t*) override {}
    // The sizes and flags are stored as floats: a crop of 512 by 256 with a power of two asked for
    // and no forcing becomes 512, 256, 1, 0.
    void CropRenderSize(int width, int height, bool makePowerOfTwo, bool forceDimensions) override {
        const float v[4] = {static_cast<float>(width), static_cast<float>(height), makePowerOfTwo ? 1.0f : 0.0f,
                            forceDimensions ? 1.0f : 0.0f};
        Add(vxRenderCall::CROP, v, 4);
    }
    void CaptureRenderToImage(const char* imageName) override {
        Add(vxRenderCall::CAPTURE, nullptr, 0, nullptr, imageName);
    }
    void CaptureRenderToFile(const char*, bool) override {}
    void UnCrop() override { Add(vxRenderCall::UNCROP, nullptr, 0); }
    bool UploadImage(const char*, const unsigned char*, int, int) override { return false; }
    void FinishFrame(unsigned char*, int*, int*) override {}
};

#endif
