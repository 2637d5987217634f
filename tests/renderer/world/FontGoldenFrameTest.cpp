// One GUI frame drawn for real (SDL's offscreen driver, Mesa): a filled rectangle, a material
// cut by a clip rectangle and a line of text in a font registered from its files, drawn
// through the GUI draw context and read back against the frame worked out by hand.
#include <memory>
#include <string>
#include <vector>

#include "framework/decls/DeclManager.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/renderer/world/FontTestSupport.h"
#include "tests/support/GoldenFrame.h"
#include "ui/DeviceContextLocal.h"
#include "ui/Rectangle.h"

namespace {

// Every name is one flat material: drawn in the current colour.
class vxFlatDecls : public vxDeclManagerDouble {
public:
    vxFlatDecls() { MakeFlatMaterial(flat); }
    const vxMaterial* FindMaterial(const char*, bool) override { return &flat; }
    vxMaterial flat;
};

// Glyphs 8 x 16 texels standing on the baseline, 12 apart; the space draws nothing.
vxFontBytes BoxFont(int size) {
    vxFontBytes file;
    for (int c = 0; c < 256; c++) {
        vxGlyphSpec g = {16, 16, 0, 8, 12, c == ' ' ? 0 : 8, 16, 0.0f, 0.0f, 1.0f, 1.0f, "fonts/box.tga"};
        PutGlyph(file, g);
    }
    PutFloat(file, 48.0f / size);
    file.resize(file.size() + 64, 0);
    return file;
}

struct box_t {
    int x, y, w, h;
    unsigned char r, g, b;
};

class FontGoldenFrameTest : public RenderSystemTest {};

TEST_F(FontGoldenFrameTest, RectangleClippedMaterialAndTextMatchTheFrameByHand) {
    vxMemoryFileSystem files;
    vxScopedGlobal<vxFileSystem> installFiles(fileSystem, &files);
    vxFlatDecls decls;
    vxScopedGlobal<vxDeclManager> installDecls(declManager, &decls);
    for (int size : {12, 24, 48}) {
        files.Add("fonts/english/fontImage_" + std::to_string(size) + ".dat", BoxFont(size));
    }
    cvarSystem->SetCVarString("sys_lang", "english");
    vxGuiDrawContextLocal dc;
    dc.Init();
    ASSERT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];

    tr.BeginFrame(640, 480);
    dc.DrawFilledRect(20, 20, 200, 100, vxVec4(1, 0, 0, 1));
    dc.PushClipRect(0, 0, 640, 480);  // the bottom entry is the whole screen
    dc.PushClipRect(350, 50, 100, 100);
    dc.DrawMaterial(300, 20, 200, 200, &decls.flat, vxVec4(0, 1, 0, 1), 1, 1);
    dc.PopClipRect();
    dc.PopClipRect();
    // Scale 1 takes the 48-point size: one texel a pixel, the baseline one line below the top.
    dc.DrawText("ab c", 1.0f, DT_LEFT, vxVec4(1, 1, 0, 1), vxRectangle(100, 300, 400, 50), false, -1, false, nullptr,
                0);
    const vxFrame frame = GoldenFrame_Finish();
    dc.Shutdown();

    const box_t boxes[] = {
        {20, 20, 200, 100, 255, 0, 0},  {350, 50, 100, 100, 0, 255, 0}, {100, 300, 8, 16, 255, 255, 0},
        {112, 300, 8, 16, 255, 255, 0}, {136, 300, 8, 16, 255, 255, 0},
    };
    int compared = 0;
    auto byHand = [&](int x, int y, float rgb[3]) {
        bool onEdge = false;
        for (const box_t& b : boxes) {
            const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
            const bool near = x >= b.x - 1 && x <= b.x + b.w && y >= b.y - 1 && y <= b.y + b.h;
            onEdge |= near && !(x >= b.x + 1 && x < b.x + b.w - 1 && y >= b.y + 1 && y < b.y + b.h - 1);
            if (inside) {
                rgb[0] = b.r / 255.0f;
                rgb[1] = b.g / 255.0f;
                rgb[2] = b.b / 255.0f;
            }
        }
        // Rasterisation may round either way on a rectangle's border.
        compared += onEdge ? 0 : 1;
        return !onEdge;
    };
    EXPECT_TRUE(MatchesColours(frame, "font_gui_frame", byHand));
    EXPECT_GT(compared, 600 * 460);
}

}  // namespace
