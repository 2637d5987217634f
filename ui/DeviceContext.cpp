// The GUI draw context: scaling, the menu correction, the clip stack, quads and the cursor.
#include <cmath>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/RenderSystem.h"
#include "ui/DeviceContextLocal.h"

// Turns GUI rectangles, given in the units set up by SetSize, into textured quads on a 640 x 480
// virtual screen. The material and rectangle calls cut an unrotated rectangle against the clip
// stack, then scale it with ScaleToScreen, then pass it to DrawStretchPic or its rotated form,
// which build four vertices for the render system. That order matters, because clip rectangles are
// kept in unscaled units. Init must run before drawing: it loads the materials and fonts and fills
// these static colours. SetSize, SetMenuAspectFix and SetTransformInfo change state that later
// draws read.
vxVec4 vxGuiDrawContextLocal::colorMagenta;
vxVec4 vxGuiDrawContextLocal::colorCyan;
vxVec4 vxGuiDrawContextLocal::colorYellow;
vxVec4 vxGuiDrawContextLocal::colorGreen;
vxVec4 vxGuiDrawContextLocal::colorBlue;
vxVec4 vxGuiDrawContextLocal::colorRed;
vxVec4 vxGuiDrawContextLocal::colorWhite;
vxVec4 vxGuiDrawContextLocal::colorBlack;
vxVec4 vxGuiDrawContextLocal::colorNone;

// Indexed by CURSOR_ARROW and CURSOR_HAND, so the order must follow that enum.
static const char* const cursorNames[vxGuiDrawContextLocal::CURSOR_COUNT] = {
    "ui/assets/guicursor_arrow.tga",
    "ui/assets/guicursor_hand.tga",
};

// GetScrollBarMaterial takes an index into this order; entry 0 also stands in for an index out of
// range.
static const char* const scrollBarNames[vxGuiDrawContextLocal::SCROLLBAR_COUNT] = {
    "ui/assets/scrollbarh.tga",      "ui/assets/scrollbarv.tga",     "ui/assets/scrollbar_thumb.tga",
    "ui/assets/scrollbar_right.tga", "ui/assets/scrollbar_left.tga", "ui/assets/scrollbar_up.tga",
    "ui/assets/scrollbar_down.tga",
};

// A null result is passed on without touching the sort, so the material members can hold null.
static const vxMaterial* FindGuiMaterial(const char* name) {
    const vxMaterial* mat = declManager->FindMaterial(name, true);
    if (mat) {
        mat->SetSort(GUI_MATERIAL_SORT);
    }
    return mat;
}

// These members have no initializers in the class, so they get neutral values here. The scales
// stay 0 until Init or SetSize runs.
vxGuiDrawContextLocal::vxGuiDrawContextLocal() : clipStack(16) {
    transformMatrix.Identity();
    transformOrigin.Zero();
    menuFixScale.Set(1.0f, 1.0f);
    menuFixOffset.Zero();
}

vxGuiDrawContextLocal::~vxGuiDrawContextLocal() {}

void vxGuiDrawContextLocal::Init() {
    virtualWidth = 640.0f;
    virtualHeight = 480.0f;
    xScale = 1.0f;
    yScale = 1.0f;
    whiteMaterial = FindGuiMaterial("guis/assets/white.tga");
    // Must come before the next line, which takes the address of the first font set.
    SetupFonts();
    activeFontSet = fonts.Num() > 0 ? &fonts[0] : nullptr;
    colorMagenta = vxVec4(1.0f, 0.0f, 1.0f, 1.0f);
    colorYellow = vxVec4(1.0f, 1.0f, 0.0f, 1.0f);
    colorCyan = vxVec4(0.0f, 1.0f, 1.0f, 1.0f);
    colorGreen = vxVec4(0.0f, 1.0f, 0.0f, 1.0f);
    colorBlue = vxVec4(0.0f, 0.0f, 1.0f, 1.0f);
    colorRed = vxVec4(1.0f, 0.0f, 0.0f, 1.0f);
    colorWhite = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    colorBlack = vxVec4(0.0f, 0.0f, 0.0f, 1.0f);
    colorNone = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < CURSOR_COUNT; i++) {
        cursorMaterials[i] = FindGuiMaterial(cursorNames[i]);
    }
    for (int i = 0; i < SCROLLBAR_COUNT; i++) {
        scrollBarMaterials[i] = FindGuiMaterial(scrollBarNames[i]);
    }
    transformMatrix.Identity();
    // Set by hand to match the Identity call above, since only SetTransformInfo works the flag
    // out.
    transformIsIdentity = true;
    clipEnabled = true;
    overwriteMode = true;
    cursorKind = CURSOR_ARROW;
    transformOrigin.Zero();
    menuFixScale.Set(1.0f, 1.0f);
    menuFixOffset.Zero();
    menuFixEnabled = false;
    initialized = true;
}

void vxGuiDrawContextLocal::SetSize(float width, float height) {
    virtualWidth = 640.0f;
    virtualHeight = 480.0f;
    // Guards the division; with both scales 0, scaled rectangles shrink to zero size. Otherwise a
    // GUI of 320 x 240 gets scales of 2, so x = 100 lands at 200.
    if (width == 0.0f || height == 0.0f) {
        xScale = 0.0f;
        yScale = 0.0f;
    } else {
        xScale = virtualWidth / width;
        yScale = virtualHeight / height;
    }
}

// Squeezes the picture to 4:3 and centres it. The screen size is read only here, so a change of
// size takes effect with the next call.
void vxGuiDrawContextLocal::SetMenuAspectFix(bool enable) {
    menuFixEnabled = enable;
    if (!enable) {
        menuFixScale.Set(1.0f, 1.0f);
        menuFixOffset.Zero();
        return;
    }
    float aspect =
        static_cast<float>(renderSystem->GetScreenWidth()) / static_cast<float>(renderSystem->GetScreenHeight());
    // Wider than 4:3: 1920 x 1080 has an aspect of 1.778, so the x scale is 0.75 and the offset
    // 0.25 * 320 = 80, which maps 0..640 to 80..560.
    if (aspect > 1.4f) {
        menuFixScale.Set(1.3333334f / aspect, 1.0f);
        menuFixOffset.Set((1.0f - menuFixScale.x) * 320.0f, 0.0f);
    } else if (aspect < 1.24f) {
        // Taller than 4:3: a square screen gives a y scale of 0.75 and an offset of 0.25 * 240 =
        // 60, so 0..480 becomes 60..420.
        menuFixScale.Set(1.0f, aspect * 0.75f);
        menuFixOffset.Set(0.0f, (1.0f - menuFixScale.y) * 240.0f);
    }
    // Between the two (and for a NaN aspect of a 0 x 0 screen) the previous values stay.
}

// A null pointer is skipped. Positions take scale and offset, sizes the scale alone. The menu
// correction comes second because its offset is in 640 x 480 units.
void vxGuiDrawContextLocal::ScaleToScreen(float* x, float* y, float* w, float* h) const {
    if (x) {
        *x *= xScale;
        if (menuFixEnabled) {
            *x = *x * menuFixScale.x + menuFixOffset.x;
        }
    }
    if (y) {
        *y *= yScale;
        if (menuFixEnabled) {
            *y = *y * menuFixScale.y + menuFixOffset.y;
        }
    }
    if (w) {
        *w *= xScale;
        if (menuFixEnabled) {
            *w *= menuFixScale.x;
        }
    }
    if (h) {
        *h *= yScale;
        if (menuFixEnabled) {
            *h *= menuFixScale.y;
        }
    }
}

// Popping an empty stack does nothing.
void vxGuiDrawContextLocal::PopClipRect() {
    if (clipStack.Num() > 0) {
        clipStack.RemoveIndex(clipStack.Num() - 1);
    }
}

// Intersects the rectangle with one entry after another, from the top of the stack down to index
// 1, writing the result back in place and trimming the texture range by the same share. With
// clipping off or an empty stack it changes nothing and answers false, even for a rectangle of
// zero size.
bool vxGuiDrawContextLocal::ClipToStack(float* x, float* y, float* w, float* h, float* s0, float* t0, float* s1,
                                        float* t1) const {
    if (!clipEnabled || clipStack.Num() == 0) {
        return false;
    }
    // The bottom entry is the whole GUI and never clips.
    for (int i = clipStack.Num() - 1; i >= 1; i--) {
        const vxRectangle& r = clipStack[i];
        // Also keeps ow and oh above 0, so the divisions below are defined.
        if (*w <= 0.0f || *h <= 0.0f) {
            break;
        }
        const float ox = *x, oy = *y, ow = *w, oh = *h;
        if (*x < r.x) {
            *w -= r.x - *x;
            *x = r.x;
        } else if (*x > r.x + r.w) {
            *x = *y = *w = *h = 0.0f;
        }
        if (*y < r.y) {
            *h -= r.y - *y;
            *y = r.y;
        } else if (*y > r.y + r.h) {
            *x = *y = *w = *h = 0.0f;
        }
        // For x = 0, w = 100 and a clip from 25 to 75, the left cut gave x = 25 and w = 75; this
        // one gives w = 75 - 25 = 50.
        if (*w > r.w || *x + *w > r.x + r.w) {
            *w = r.x + r.w - *x;
        }
        if (*h > r.h || *y + *h > r.y + r.h) {
            *h = r.y + r.h - *y;
        }
        if (s0 && t0 && s1 && t1) {
            // The places of the new left and right edges within the old width: 0.25 and 0.75 in
            // that example, so s from 0 to 1 becomes 0.25 to 0.75. c and d do the same vertically.
            const float a = (*x - ox) / ow;
            const float b = (*x + *w - ox) / ow;
            const float c = (*y - oy) / oh;
            const float d = (*y + *h - oy) / oh;
            // Temporaries are needed because both new ends are computed from both old ones.
            const float ns0 = *s0 * (1.0f - a) + *s1 * a;
            const float ns1 = *s0 * (1.0f - b) + *s1 * b;
            const float nt0 = *t0 * (1.0f - c) + *t1 * c;
            const float nt1 = *t0 * (1.0f - d) + *t1 * d;
            *s0 = ns0;
            *s1 = ns1;
            *t0 = nt0;
            *t1 = nt1;
        }
    }
    return *w == 0.0f || *h == 0.0f;
}

// Tests the matrix alone. The origin does not matter: BuildQuad subtracts it before the matrix and
// adds it after, so with an identity matrix it cancels out.
bool vxGuiDrawContextLocal::TransformIsIdentity() const {
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            const float expected = r == c ? 1.0f : 0.0f;
            if (std::fabs(transformMatrix[r][c] - expected) > 1e-6f) {
                return false;
            }
        }
    }
    return true;
}

// Builds the quad; answers whether the transform moved it (the render system must then clip).
static bool BuildQuad(vxDrawVert verts[4], float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                      bool identity, const vxMat3& mat, const vxVec3& origin) {
    // The corners run top left, top right, bottom right, bottom left; quadIndexes relies on this
    // order.
    const float px[4] = {x, x + w, x + w, x};
    const float py[4] = {y, y, y + h, y + h};
    const float ps[4] = {s0, s1, s1, s0};
    const float pt[4] = {t0, t0, t1, t1};
    for (int i = 0; i < 4; i++) {
        vxDrawVert& v = verts[i];
        v.position.Set(px[i], py[i], 0.0f);
        v.texCoord.Set(ps[i], pt[i]);
        v.normal.Set(0.0f, 0.0f, 1.0f);
        v.tangents[0].Set(1.0f, 0.0f, 0.0f);
        v.tangents[1].Set(0.0f, 1.0f, 0.0f);
        v.color[0] = v.color[1] = v.color[2] = v.color[3] = 0;
        if (!identity) {
            // The origin is the fixed point of the transform; the rows of mat are the images of
            // the x, y and z axes.
            const vxVec3 p = v.position - origin;
            v.position = mat[0] * p.x + mat[1] * p.y + mat[2] * p.z + origin;
        }
    }
    return !identity;
}

// Two triangles that share the diagonal from corner 0 to corner 2.
static const int quadIndexes[6] = {3, 0, 2, 2, 0, 1};

// ClipToStack only knows the upright rectangle, so once a matrix has moved the corners the render
// system is asked to clip to 640 x 480 as well.
void vxGuiDrawContextLocal::DrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                                           const vxMaterial* mat) {
    vxDrawVert verts[4];
    const bool clip =
        BuildQuad(verts, x, y, w, h, s0, t0, s1, t1, transformIsIdentity, transformMatrix, transformOrigin);
    renderSystem->DrawStretchPicVerts(verts, quadIndexes, 4, 6, mat, clip, 0.0f, 0.0f, 640.0f, 480.0f);
}

void vxGuiDrawContextLocal::DrawStretchPicRotated(float x, float y, float w, float h, float s0, float t0, float s1,
                                                  float t1, const vxMaterial* mat, float angle) {
    vxDrawVert verts[4];
    BuildQuad(verts, x, y, w, h, s0, t0, s1, t1, transformIsIdentity, transformMatrix, transformOrigin);
    const float cx = x + w * 0.5f;
    const float cy = y + h * 0.5f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (vxDrawVert& v : verts) {
        const float dx = v.position.x - cx;
        const float dy = v.position.y - cy;
        // With y pointing down, a positive angle turns counter-clockwise: at pi / 2 a corner
        // offset of (10, 0) from the centre becomes (0, -10).
        v.position.x = cx + c * dx + s * dy;
        v.position.y = cy - s * dx + c * dy;
    }
    renderSystem->DrawStretchPicVerts(verts, quadIndexes, 4, 6, mat, angle != 0.0f, 0.0f, 0.0f, 640.0f, 480.0f);
}

// Negative sizes or scales mirror; scales above 1 tile.
static void MaterialTexCoords(float& w, float& h, float& scaleX, float& scaleY, float& s0, float& t0, float& s1,
                              float& t1) {
    // A negative scale becomes a change of sign of the size, so one test below handles both. If
    // size and scale are both negative they cancel and nothing is mirrored.
    if (scaleX < 0.0f) {
        w = -w;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        h = -h;
        scaleY = -scaleY;
    }
    // w = -32 with scale 1 gives w = 32 and s from 1 to 0: the picture flips in place, x is not
    // moved.
    if (w < 0.0f) {
        w = -w;
        s0 = scaleX;
        s1 = 0.0f;
    } else {
        s0 = 0.0f;
        s1 = scaleX;
    }
    if (h < 0.0f) {
        h = -h;
        t0 = scaleY;
        t1 = 0.0f;
    } else {
        t0 = 0.0f;
        t1 = scaleY;
    }
}

void vxGuiDrawContextLocal::DrawMaterial(float x, float y, float w, float h, const vxMaterial* mat, const vxVec4& color,
                                         float scaleX, float scaleY) {
    renderSystem->SetColor(color);
    float s0, t0, s1, t1;
    // Has to come before the clip: it makes the sizes positive, without which ClipToStack stops
    // early, and it supplies the texture range to be trimmed.
    MaterialTexCoords(w, h, scaleX, scaleY, s0, t0, s1, t1);
    if (ClipToStack(&x, &y, &w, &h, &s0, &t0, &s1, &t1)) {
        return;
    }
    ScaleToScreen(&x, &y, &w, &h);
    DrawStretchPic(x, y, w, h, s0, t0, s1, t1, mat);
}

void vxGuiDrawContextLocal::DrawMaterialRotated(float x, float y, float w, float h, const vxMaterial* mat,
                                                const vxVec4& color, float scaleX, float scaleY, float angle) {
    renderSystem->SetColor(color);
    float s0, t0, s1, t1;
    MaterialTexCoords(w, h, scaleX, scaleY, s0, t0, s1, t1);
    // A rotated quad cannot be cut here; the render system clips it instead.
    if (angle == 0.0f && ClipToStack(&x, &y, &w, &h, &s0, &t0, &s1, &t1)) {
        return;
    }
    ScaleToScreen(&x, &y, &w, &h);
    DrawStretchPicRotated(x, y, w, h, s0, t0, s1, t1, mat, angle);
}

void vxGuiDrawContextLocal::DrawFilledRect(float x, float y, float w, float h, const vxVec4& color) {
    if (color.w == 0.0f) {
        return;
    }
    renderSystem->SetColor(color);
    if (ClipToStack(&x, &y, &w, &h, nullptr, nullptr, nullptr, nullptr)) {
        return;
    }
    ScaleToScreen(&x, &y, &w, &h);
    DrawStretchPic(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, whiteMaterial);
}

// Draws four strips just inside the rectangle. Clipping and scaling are done once, for the outer
// rectangle, so the border follows the clipped edges and size is taken as already scaled.
void vxGuiDrawContextLocal::DrawRect(float x, float y, float w, float h, float size, const vxVec4& color) {
    if (color.w == 0.0f) {
        return;
    }
    renderSystem->SetColor(color);
    if (ClipToStack(&x, &y, &w, &h, nullptr, nullptr, nullptr, nullptr)) {
        return;
    }
    ScaleToScreen(&x, &y, &w, &h);
    DrawStretchPic(x, y, size, h, 0.0f, 0.0f, 0.0f, 0.0f, whiteMaterial);
    DrawStretchPic(x + w - size, y, size, h, 0.0f, 0.0f, 0.0f, 0.0f, whiteMaterial);
    DrawStretchPic(x, y, w, size, 0.0f, 0.0f, 0.0f, 0.0f, whiteMaterial);
    DrawStretchPic(x, y + h - size, w, size, 0.0f, 0.0f, 0.0f, 0.0f, whiteMaterial);
}

void vxGuiDrawContextLocal::DrawMaterialRect(float x, float y, float w, float h, float size, const vxMaterial* mat,
                                             const vxVec4& color) {
    if (color.w == 0.0f) {
        return;
    }
    renderSystem->SetColor(color);
    // Unlike in DrawRect, each strip is clipped by itself and its thickness is scaled along with
    // it.
    DrawMaterial(x, y, size, h, mat, color, 1.0f, 1.0f);
    DrawMaterial(x + w - size, y, size, h, mat, color, 1.0f, 1.0f);
    DrawMaterial(x, y, w, size, mat, color, 1.0f, 1.0f);
    DrawMaterial(x, y + h - size, w, size, mat, color, 1.0f, 1.0f);
}

void vxGuiDrawContextLocal::SetCursor(int kind) {
    // The cast turns negative kinds into large numbers, so one comparison rejects both ends.
    cursorKind = static_cast<unsigned>(kind) < CURSOR_COUNT ? kind : CURSOR_ARROW;
}

// The clip stack is not consulted. The limits apply to the unscaled position, and x and y are left
// scaled on return.
void vxGuiDrawContextLocal::DrawCursor(float* x, float* y, float size) {
    if (*x < 0.0f) {
        *x = 0.0f;
    }
    if (*x >= 640.0f) {
        *x = 640.0f;
    }
    if (*y < 0.0f) {
        *y = 0.0f;
    }
    if (*y >= 480.0f) {
        *y = 480.0f;
    }
    renderSystem->SetColor(colorWhite);
    const vxMaterial* mat = cursorMaterials[cursorKind];
    if (!menuFixEnabled) {
        // The one size stands for both width and height, so it is scaled by both factors.
        ScaleToScreen(x, y, &size, &size);
        DrawStretchPic(*x, *y, size, size, 0.0f, 0.0f, 1.0f, 1.0f, mat);
        return;
    }
    *x *= xScale;
    *y *= yScale;
    // The menu correction goes into the quad only, not into x and y. Width and height are
    // corrected separately, so the cursor is squeezed like the rest of the menu.
    const float scaled = xScale * yScale * size;
    DrawStretchPic(*x * menuFixScale.x + menuFixOffset.x, *y * menuFixScale.y + menuFixOffset.y,
                   scaled * menuFixScale.x, scaled * menuFixScale.y, 0.0f, 0.0f, 1.0f, 1.0f, mat);
}

const vxMaterial* vxGuiDrawContextLocal::GetScrollBarMaterial(int index) const {
    return scrollBarMaterials[static_cast<unsigned>(index) < SCROLLBAR_COUNT ? index : 0];
}

void vxGuiDrawContextLocal::SetTransformInfo(const vxVec3& origin, const vxMat3& mat) {
    transformOrigin = origin;
    transformMatrix = mat;
    // The quads trust this flag, so it must be worked out again whenever the matrix changes.
    transformIsIdentity = TransformIsIdentity();
}

void vxGuiDrawContextLocal::GetTransformInfo(vxVec3& origin, vxMat3& mat) {
    origin = transformOrigin;
    mat = transformMatrix;
}
