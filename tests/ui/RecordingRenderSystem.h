// A render system that keeps every GUI quad (vertices, indexes, material, clip flag and the
// colour current at the call) and can hand out a synthetic font through RegisterFont.
#ifndef VX_TESTS_UI_RECORDINGRENDERSYSTEM_H
#define VX_TESTS_UI_RECORDINGRENDERSYSTEM_H

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/math/Vector.h"
#include "renderer/Font.h"
#include "renderer/RenderSystem.h"

// Records GUI drawing in memory so that tests can inspect it without a graphics device. A colour
// set on the render system stays current and is copied into each quad that DrawStretchPicVerts
// stores. RegisterFont logs the request and passes it to a function the test may install, which
// can use the synthetic font to fill in the metrics. That font gives each character its own
// material address, so a recorded quad can be traced back to its character.
struct vxRecordedQuad {
    vxDrawVert verts[4];
    int indexes[6];
    int vertCount;
    int indexCount;
    const vxMaterial* material;
    bool clip;
    vxVec4 color;

    float X() const { return verts[0].position.x; }
    float Y() const { return verts[0].position.y; }
    // These helpers expect the corners in order round the rectangle, starting at the one with the
    // smallest coordinates. Vertex 1 then gives the width, vertex 3 the height, and vertex 2 the
    // opposite texture corner.
    float W() const { return verts[1].position.x - verts[0].position.x; }
    float H() const { return verts[3].position.y - verts[0].position.y; }
    float S0() const { return verts[0].texCoord.x; }
    float T0() const { return verts[0].texCoord.y; }
    float S1() const { return verts[2].texCoord.x; }
    float T1() const { return verts[2].texCoord.y; }
};

class vxRecordingRenderSystem : public vxRenderSystem {
public:
    std::vector<vxRecordedQuad> quads;
    // Names are logged before the lookup, so failed requests show up too.
    std::vector<std::string> fontRequests;
    // Fills the font for a name; returns whether it is "found". Unset: nothing is found.
    std::function<bool(const char*, fontInfoEx_t&)> fontSource;
    // Both size queries and GetGLSettings read these fields, so a test can change them to try
    // another resolution and get consistent answers.
    int screenWidth = 640;
    int screenHeight = 480;
    vxVec4 color{1.0f, 1.0f, 1.0f, 1.0f};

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
    bool RegisterFont(const char* fontName, fontInfoEx_t& font) override {
        fontRequests.push_back(fontName);
        // An empty std::function throws when called, so it is tested first. Without a source the
        // request fails and the font is left untouched.
        return fontSource ? fontSource(fontName, font) : false;
    }
    void SetColor(const vxVec4& rgba) override { color = rgba; }
    void SetColor4(float r, float g, float b, float a) override { color = vxVec4(r, g, b, a); }
    // Keeps at most four vertices and six indexes but stores the counts as passed. A call with 6
    // vertices and 12 indexes is cut to the first 4 and 6, while the counts still read 6 and 12,
    // so a test can notice it.
    void DrawStretchPicVerts(const vxDrawVert* verts, const int* indexes, int vertCount, int indexCount,
                             const vxMaterial* material, bool clip, float, float, float, float) override {
        vxRecordedQuad q;
        // Clears the slots that a smaller call does not fill, so they read as zero instead of
        // leftover stack data.
        memset(&q, 0, sizeof(q));
        for (int i = 0; i < vertCount && i < 4; i++) {
            q.verts[i] = verts[i];
        }
        for (int i = 0; i < indexCount && i < 6; i++) {
            q.indexes[i] = indexes[i];
        }
        q.vertCount = vertCount;
        q.indexCount = indexCount;
        q.material = material;
        q.clip = clip;
        // Copied at the call, so a later SetColor does not change quads already recorded.
        q.color = color;
        quads.push_back(q);
    }
    // Nothing is stored here or in the other empty drawing calls, so a test that counts quads sees
    // DrawStretchPicVerts alone.
    void DrawStretchPic(float, float, float, float, float, float, float, float, const vxMaterial*) override {}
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
    void CropRenderSize(int, int, bool, bool) override {}
    void CaptureRenderToImage(const char*) override {}
    void CaptureRenderToFile(const char*, bool) override {}
    void UnCrop() override {}
    bool UploadImage(const char*, const unsigned char*, int, int) override { return false; }
    void FinishFrame(unsigned char*, int*, int*) override {}
};

// A fixed-width synthetic font: every glyph advances `advance`, is `height` high with its top
// at `height`, and has its own stand-in material (the address of its slot in `materials`).
struct vxFixedFont {
    // Being inline, the array is one object across all the test sources, so an address taken in
    // one of them can be decoded in another.
    static inline char materials[256];
    // Gives all three sizes the same metrics, so the measured text does not depend on which size
    // is picked. Fields not set below stay zero.
    static void Fill(fontInfoEx_t& font, int advance, int height) {
        memset(&font, 0, sizeof(font));
        vxFontSize* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
        for (vxFontSize* size : sizes) {
            // With a scale of 1 the metrics are used at face value. With an advance of 8, the
            // third character starts 16 units in at text scale 1.
            size->glyphScale = 1.0f;
            for (int c = 0; c < 256; c++) {
                vxGlyph& g = size->glyphs[c];
                g.height = height;
                g.top = height;
                // The advance equals the image width, so neighbouring glyphs touch with no gap.
                g.xSkip = advance;
                g.imageWidth = advance;
                g.imageHeight = height;
                g.s = 0.0f;
                g.t = 0.0f;
                g.s2 = 1.0f;
                g.t2 = 1.0f;
                // An identity to compare, not an object: there is no material at this address, so
                // it must not be dereferenced.
                g.glyph = reinterpret_cast<const vxMaterial*>(&materials[c]);
            }
        }
        font.maxWidthSmall = font.maxWidthMedium = font.maxWidthLarge = advance;
        font.maxHeightSmall = font.maxHeightMedium = font.maxHeightLarge = height;
    }
    // Undoes the cast made in Fill: the distance from the start of the array is the character
    // code, 65 for 'A'. The pointer must come from this array, as a difference to any other
    // address has no meaning.
    static int CharOf(const vxMaterial* m) { return static_cast<int>(reinterpret_cast<const char*>(m) - materials); }
};

#endif
