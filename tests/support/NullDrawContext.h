// A GUI drawing context that draws nothing, for benchmarks and fuzz targets that run the window
// layer without a renderer: fixed glyph sizes, an identity transform and the clip depth, so an
// unbalanced frame can be seen.
#ifndef VX_TESTS_SUPPORT_NULLDRAWCONTEXT_H
#define VX_TESTS_SUPPORT_NULLDRAWCONTEXT_H

#include "core/math/Matrix.h"
#include "ui/DeviceContext.h"

class vxNullDrawContext : public vxGuiDrawContext {
public:
    explicit vxNullDrawContext(int charWidth = 10) : charWidth(charWidth) {}

    int clipDepth = 0;

    void Init() override {}
    void Shutdown() override {}
    void SetSize(float, float) override {}
    void SetMenuScaleFix(bool) override {}
    void AdjustCoords(float*, float*, float*, float*) override {}
    int FindFont(const char*) override { return 0; }
    void SetFont(int) override {}
    int MaxCharHeight(float) override { return 10; }
    int MaxCharWidth(float) override { return charWidth; }
    int SetFontByScale(int, float) override { return charWidth; }
    void DrawFilledRect(float, float, float, float, const vxVec4&) override {}
    void DrawRect(float, float, float, float, float, const vxVec4&) override {}
    void DrawMaterial(float, float, float, float, const vxMaterial*, const vxVec4&, float, float) override {}
    void DrawMaterialRotated(float, float, float, float, const vxMaterial*, const vxVec4&, float, float,
                             float) override {}
    int DrawText(const char*, float, int, const vxVec4&, const vxRectangle&, bool, int, bool, vxList<int>*,
                 int) override {
        return 0;
    }
    void DrawCursor(float*, float*, float) override {}
    void SetCursor(int) override {}
    void PushClipRect(const vxRectangle&) override { clipDepth++; }
    void PopClipRect() override { clipDepth--; }
    void EnableClipping(bool) override {}
    void GetTransformInfo(vxVec3& origin, vxMat3& mat) override {
        origin.Zero();
        mat = mat3Identity;
    }
    void SetTransformInfo(const vxVec3&, const vxMat3&) override {}

private:
    int charWidth;
};

#endif
