// vxGuiDrawContextLocal: the GUI's one drawing context. A 640 x 480 virtual screen scaled to the
// GUI's size, the 4:3 menu correction, a clip stack, an optional quad transform, the cursor
// and the fonts; every quad ends in the render system's DrawStretchPicVerts.
#ifndef VX_UI_DEVICECONTEXTLOCAL_H
#define VX_UI_DEVICECONTEXTLOCAL_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/Font.h"
#include "ui/DeviceContext.h"
#include "ui/Rectangle.h"

// Holds the state of GUI drawing and joins two halves: rectangles, clipping and the cursor on one
// side, fonts and text on the other. Both meet in DrawStretchPic, which text reaches through
// DrawGlyph. Init has to run before use, and Shutdown frees the fonts; in between, the size, menu
// correction, clip stack and transform stay in force until changed. The colours, the font list and
// the wide-font flag are static and so shared by all instances.
class vxCVar;
extern vxCVar gui_smallFontLimit;
extern vxCVar gui_mediumFontLimit;
extern vxCVar bren_gui_wideCharLang;
extern vxCVar bren_gui_useVR3KPLFont;

// The sort value every GUI material is drawn with.
const float GUI_MATERIAL_SORT = -2.0f;

class vxGuiDrawContextLocal : public vxGuiDrawContext {
public:
    // The last name is the number of cursors; it sizes cursorMaterials and bounds SetCursor, so
    // new kinds go before it.
    enum { CURSOR_ARROW, CURSOR_HAND, CURSOR_COUNT };
    enum { SCROLLBAR_COUNT = 7 };

    vxGuiDrawContextLocal();
    ~vxGuiDrawContextLocal() override;
    vxGuiDrawContextLocal(const vxGuiDrawContextLocal&) = delete;
    vxGuiDrawContextLocal& operator=(const vxGuiDrawContextLocal&) = delete;

    void Init() override;
    void Shutdown() override;
    bool IsInitialized() const { return initialized; }

    void SetSize(float width, float height) override;
    void SetMenuAspectFix(bool enable);
    void SetMenuScaleFix(bool enable) override { SetMenuAspectFix(enable); }
    void ScaleToScreen(float* x, float* y, float* w, float* h) const;
    void AdjustCoords(float* x, float* y, float* w, float* h) override { ScaleToScreen(x, y, w, h); }
    float GetXScale() const { return xScale; }
    float GetYScale() const { return yScale; }
    const vxVec2& GetMenuFixScale() const { return menuFixScale; }
    const vxVec2& GetMenuFixOffset() const { return menuFixOffset; }

    // The rectangle is stored as given, in unscaled units, and not intersected with the entry
    // below; ClipToStack combines the entries on each draw.
    void PushClipRect(const vxRectangle& r) override { clipStack.Append(r); }
    void PushClipRect(float x, float y, float w, float h) { clipStack.Append(vxRectangle(x, y, w, h)); }
    void PopClipRect() override;
    // Leaves the stack as it is, so pushes and pops must still pair up while clipping is off.
    void EnableClipping(bool enable) override { clipEnabled = enable; }
    // True when nothing of the rectangle is left. The texture pointers may be null.
    bool ClipToStack(float* x, float* y, float* w, float* h, float* s0, float* t0, float* s1, float* t1) const;

    // One quad in already scaled coordinates, unclipped.
    void DrawStretchPic(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                        const vxMaterial* mat);
    void DrawStretchPicRotated(float x, float y, float w, float h, float s0, float t0, float s1, float t1,
                               const vxMaterial* mat, float angle);
    void DrawMaterial(float x, float y, float w, float h, const vxMaterial* mat, const vxVec4& color, float scaleX,
                      float scaleY) override;
    void DrawMaterialRotated(float x, float y, float w, float h, const vxMaterial* mat, const vxVec4& color,
                             float scaleX, float scaleY, float angle) override;
    void DrawFilledRect(float x, float y, float w, float h, const vxVec4& color) override;
    void DrawRect(float x, float y, float w, float h, float size, const vxVec4& color) override;
    void DrawMaterialRect(float x, float y, float w, float h, float size, const vxMaterial* mat, const vxVec4& color);

    void SetCursor(int kind) override;
    int GetCursor() const { return cursorKind; }
    void DrawCursor(float* x, float* y, float size) override;
    const vxMaterial* GetScrollBarMaterial(int index) const;
    const vxMaterial* GetWhiteMaterial() const { return whiteMaterial; }

    void SetTransformInfo(const vxVec3& origin, const vxMat3& mat) override;
    void GetTransformInfo(vxVec3& origin, vxMat3& mat) override;

    // Fonts and text.
    void SetupFonts();
    int FindFont(const char* name) override;
    void SetFont(int fontNum) override;
    static bool IsWideCharFontLoaded() { return wideCharFontLoaded; }
    // Must run before anything that reads activeFont, such as Glyph or UseScale; the measuring and
    // text drawing methods call it themselves.
    void SetFontByScale(float scale);
    const vxFontSize* GetActiveFont() const { return activeFont; }
    const vxStr& GetFontLanguage() const { return fontLanguage; }
    void SetOverwriteMode(bool overwrite) { overwriteMode = overwrite; }
    int CharWidth(byte c, float scale);
    // The cast keeps only the low byte of the character, so 321 is measured as 65.
    int SetFontByScale(int character, float scale) override { return CharWidth(static_cast<byte>(character), scale); }
    int MaxCharWidth(float scale) override;
    int MaxCharHeight(float scale) override;
    // Here and in TextHeight, limit counts bytes, those of colour escapes included; 0 or less
    // means the whole text.
    int TextWidth(const char* text, float scale, int limit);
    int TextHeight(const char* text, float scale, int limit);
    void DrawGlyph(float x, float y, float width, float height, float scale, float s, float t, float s2, float t2,
                   const vxMaterial* mat);
    void DrawTextCursor(float x, float y, float scale);
    // x and y are the pen position on the baseline, in unscaled units. Returns the number of bytes
    // passed over, colour escapes included.
    int DrawTextRun(float x, float y, float scale, const vxVec4& color, const char* text, float adjust, int limit,
                    int style, int cursor);
    // With wrap, returns how many of the widest characters fit across rect; without it, for a text
    // that is not empty, the byte length of the one line handled. breaks may be null; offsets of
    // line starts are appended to what it already holds.
    int DrawText(const char* text, float scale, int align, const vxVec4& color, const vxRectangle& rect, bool wrap,
                 int cursor, bool calcOnly, vxList<int>* breaks, int limit) override;

    // The fixed colours, set by Init.
    static vxVec4 colorMagenta;
    static vxVec4 colorCyan;
    static vxVec4 colorYellow;
    static vxVec4 colorGreen;
    static vxVec4 colorBlue;
    static vxVec4 colorRed;
    static vxVec4 colorWhite;
    static vxVec4 colorBlack;
    static vxVec4 colorNone;

    // Longest line DrawText builds in single-byte mode; longer lines are cut.
    static const int LINE_BUFFER_SIZE = 1024;

private:
    bool TransformIsIdentity() const;
    bool WideMode(const char* text, int len) const;
    const vxGlyph& Glyph(int c) const;
    // Combines the caller's scale with that of the chosen font size. activeFont must not be null.
    float UseScale(float scale) const { return scale * activeFont->glyphScale; }

    const vxMaterial* cursorMaterials[CURSOR_COUNT] = {};
    const vxMaterial* scrollBarMaterials[SCROLLBAR_COUNT] = {};
    const vxMaterial* whiteMaterial = nullptr;
    // Points into fonts and does not own the set; when null, the text code uses a zero-filled set.
    vxFontSet* activeFontSet = nullptr;
    // Null until SetFontByScale first runs, and again after Shutdown.
    const vxFontSize* activeFont = nullptr;
    vxStr fontName;
    float xScale = 0.0f;
    float yScale = 0.0f;
    float virtualHeight = 0.0f;
    float virtualWidth = 0.0f;
    int cursorKind = 0;
    vxList<vxRectangle> clipStack;
    vxStr fontLanguage;
    bool clipEnabled = true;
    // Selects the shape of the text cursor: '_' when true, '|' when false.
    bool overwriteMode = true;
    vxMat3 transformMatrix;
    // The 1e-6 identity test, made when the matrix is set rather than for every quad.
    bool transformIsIdentity = true;
    // The point the matrix turns about, in scaled coordinates.
    vxVec3 transformOrigin;
    bool initialized = false;
    // Applied after xScale and yScale, and only while menuFixEnabled is set.
    vxVec2 menuFixScale;
    vxVec2 menuFixOffset;
    bool menuFixEnabled = false;

    // The index in this list is the font number given to callers, so entries stay in place until
    // Shutdown.
    static vxList<vxFontSet> fonts;
    static bool wideCharFontLoaded;
};

#endif
