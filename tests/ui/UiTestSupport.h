// Shared pieces of the window-layer tests: a GUI with a desktop, expression parsing from a
// text, a recording drawing context and a declaration manager that hands out materials.
#ifndef VX_TESTS_UI_UITESTSUPPORT_H
#define VX_TESTS_UI_UITESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/Parser.h"
#include "renderer/Material.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

// The flags the GUI loader gives its parsers: errors are warnings, so bad input is reported
// and parsing goes on.
const int GUI_PARSER_FLAGS = 0x180C;

// Whether a warning so far holds the text.
inline bool UiTest_Warned(const std::string& part) {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Appends a byte, short, int or float as a save stores it: little-endian on every host.
template <class T>
void AppendLittleEndian(std::vector<char>& out, T value) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4, "a byte, short, int or float");
    uint32_t bits = 0;
    if (sizeof(T) == 4) {
        memcpy(&bits, &value, 4);
    } else {
        bits = static_cast<uint32_t>(value) & (sizeof(T) == 1 ? 0xffu : 0xffffu);
    }
    for (size_t i = 0; i < sizeof(T); i++) {
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
    }
}

// Records the calls the window layer makes; draws nothing.
class vxRecordingDrawContext : public vxGuiDrawContext {
public:
    struct RotatedDraw {
        float x, y, w, h;
        const vxMaterial* material;
        vxVec4 color;
        float angle;
    };
    std::vector<std::pair<float, float>> sizes;
    std::vector<int> fonts;
    std::vector<RotatedDraw> rotated;

    void Init() override {}
    void Shutdown() override {}
    void SetSize(float width, float height) override { sizes.emplace_back(width, height); }
    void SetMenuScaleFix(bool) override {}
    void AdjustCoords(float*, float*, float*, float*) override {}
    int FindFont(const char*) override { return 0; }
    void SetFont(int fontNum) override { fonts.push_back(fontNum); }
    int MaxCharHeight(float scale) override { return static_cast<int>(scale * 100.0f); }
    int MaxCharWidth(float scale) override { return static_cast<int>(scale * 50.0f); }
    int SetFontByScale(int, float scale) override { return static_cast<int>(scale * 50.0f); }
    void DrawFilledRect(float, float, float, float, const vxVec4&) override {}
    void DrawRect(float, float, float, float, float, const vxVec4&) override {}
    void DrawMaterial(float, float, float, float, const vxMaterial*, const vxVec4&, float, float) override {}
    void DrawMaterialRotated(float x, float y, float w, float h, const vxMaterial* m, const vxVec4& c, float, float,
                             float angle) override {
        rotated.push_back({x, y, w, h, m, c, angle});
    }
    int DrawText(const char*, float, int, const vxVec4&, const vxRectangle&, bool, int, bool, vxList<int>*,
                 int) override {
        return 0;
    }
    void DrawCursor(float*, float*, float) override {}
    void SetCursor(int) override {}
    void PushClipRect(const vxRectangle&) override {}
    void PopClipRect() override {}
    void EnableClipping(bool) override {}
    void GetTransformInfo(vxVec3&, vxMat3&) override {}
    void SetTransformInfo(const vxVec3&, const vxMat3&) override {}
};

// Materials are compared here, not drawn: each name gets its own empty material, which a
// window may still ask its image size (a list's scroll bar does).
class vxMaterialDeclManager : public vxDeclManagerDouble {
public:
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<vxMaterial>& m = materials[name];
        if (!m) {
            m.reset(new vxMaterial());
        }
        return m.get();
    }
};

class vxGuiTest : public testing::Test {
protected:
    vxGuiTest() {
        gui.SetSourceFile("guis/test.gui");
        desktop = new vxWindow(&gui);
        desktop->SetName("Desktop");
        desktop->SetFlags(WIN_DESKTOP);
        gui.SetDesktop(desktop);
        testCommon.Reset();
    }

    // A full child window of a parent, in the draw list and the child list.
    vxWindow* AddChild(vxWindow* parent, const char* name) {
        vxWindow* child = new vxWindow(parent->GetDrawContext(), &gui);
        child->SetName(name);
        parent->InsertChild(child, nullptr);
        return child;
    }

    // Parses one expression of the window and returns its register.
    int Parse(vxWindow* win, const char* text) {
        vxParser src(text, static_cast<int>(strlen(text)), "guis/test.gui", GUI_PARSER_FLAGS);
        return win->ParseExpression(&src);
    }

    // Parses and evaluates one expression at a GUI time.
    float Eval(const char* text, int time = 0) {
        vxWindow win(&gui);
        int reg = Parse(&win, text);
        gui.SetTime(time);
        return win.UpdateRegisters(reg, true);
    }

    bool WarnedWith(const char* part) const { return UiTest_Warned(part); }

    vxMaterialDeclManager decls;
    vxScopedGlobal<vxDeclManager> declsGuard{declManager, &decls};
    vxUserInterfaceLocal gui;
    vxWindow* desktop;  // owned by gui
};

#endif
