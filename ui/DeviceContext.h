// vxGuiDrawContext: what the window layer draws through; one context is shared by every window
// of a GUI's tree. vxGuiDrawContextLocal (ui/DeviceContextLocal.h) is the implementation.
#ifndef VX_UI_DEVICECONTEXT_H
#define VX_UI_DEVICECONTEXT_H

#include "core/lib/List.h"

class vxMat3;
class vxMaterial;
class vxRectangle;
class vxVec3;
class vxVec4;

// Text alignment codes of DrawText.
enum { DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2 };

class vxGuiDrawContext {
public:
    virtual ~vxGuiDrawContext() {}

    // Loads the cursor and scroll-bar materials and the fonts, and sets the default colours.
    virtual void Init() = 0;
    virtual void Shutdown() = 0;

    // Virtual size 640 x 480, scales 640 / width and 480 / height (both 0 when either is 0).
    virtual void SetSize(float width, float height) = 0;
    // The 4:3 menu correction; the window layer's name for SetMenuAspectFix.
    virtual void SetMenuScaleFix(bool enable) = 0;
    // Virtual to GUI coordinates in place; the window layer's name for ScaleToScreen.
    virtual void AdjustCoords(float* x, float* y, float* w, float* h) = 0;

    // The font number of a name, registered on first use; -1 when it cannot be registered.
    virtual int FindFont(const char* name) = 0;
    // A number outside the font list selects font 0.
    virtual void SetFont(int fontNum) = 0;
    virtual int MaxCharHeight(float scale) = 0;
    virtual int MaxCharWidth(float scale) = 0;
    // Selects the font of the current set for the scale and returns the character's advance at
    // that scale, truncated.
    virtual int SetFontByScale(int character, float scale) = 0;

    virtual void DrawFilledRect(float x, float y, float w, float h, const vxVec4& color) = 0;
    virtual void DrawRect(float x, float y, float w, float h, float size, const vxVec4& color) = 0;
    virtual void DrawMaterial(float x, float y, float w, float h, const vxMaterial* mat, const vxVec4& color,
                              float scalex, float scaley) = 0;
    // The same, rotated by angle radians about the rectangle's centre; a negative scale mirrors
    // that axis. Only an unrotated rectangle is clipped to the clip stack.
    virtual void DrawMaterialRotated(float x, float y, float w, float h, const vxMaterial* mat, const vxVec4& color,
                                     float scalex, float scaley, float angle) = 0;
    virtual int DrawText(const char* text, float textScale, int textAlign, const vxVec4& color,
                         const vxRectangle& rectDraw, bool wrap, int cursor, bool calcOnly, vxList<int>* breaks,
                         int limit) = 0;
    // Clamps the cursor to the virtual screen, writing the clamped values back, and draws it.
    virtual void DrawCursor(float* x, float* y, float size) = 0;
    // 0 the arrow, 1 the hand; other values select 0.
    virtual void SetCursor(int cursor) = 0;

    virtual void PushClipRect(const vxRectangle& r) = 0;
    virtual void PopClipRect() = 0;
    virtual void EnableClipping(bool enable) = 0;

    virtual void GetTransformInfo(vxVec3& origin, vxMat3& mat) = 0;
    virtual void SetTransformInfo(const vxVec3& origin, const vxMat3& mat) = 0;
};

#endif
