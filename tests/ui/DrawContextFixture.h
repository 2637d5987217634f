// A draw context over the recording render system, with a declaration manager that hands out
// real (empty) materials by name under the real console-variable system.
#ifndef VX_TESTS_UI_DRAWCONTEXTFIXTURE_H
#define VX_TESTS_UI_DRAWCONTEXTFIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/Material.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "tests/ui/RecordingRenderSystem.h"
#include "ui/DeviceContextLocal.h"

class vxNamedMaterialDecls : public vxDeclManagerDouble {
public:
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<vxMaterial>& m = materials[name];
        if (!m) {
            m.reset(new vxMaterial());
        }
        return m.get();
    }
    const vxMaterial* Get(const char* name) { return FindMaterial(name, true); }
};

class vxDrawContextTest : public testing::Test {
protected:
    vxDrawContextTest() {
        testCommon.Reset();
        cvarSystem->SetCVarString("sys_lang", "english");
    }
    ~vxDrawContextTest() override {
        dc.Shutdown();
        cvarSystem->SetCVarString("bren_gui_useVR3KPLFont", "");
    }

    // Init with a fixed-width default font when advance > 0, without any font otherwise.
    void Start(int advance = 10, int height = 20) {
        if (advance > 0) {
            rs.fontSource = [advance, height](const char*, fontInfoEx_t& f) {
                vxFixedFont::Fill(f, advance, height);
                return true;
            };
        }
        dc.Init();
        rs.quads.clear();
    }

    vxRecordingRenderSystem rs;
    vxNamedMaterialDecls decls;
    vxScopedGlobal<vxRenderSystem> rsGuard{renderSystem, &rs};
    vxScopedGlobal<vxDeclManager> declsGuard{declManager, &decls};
    vxGuiDrawContextLocal dc;
};

#endif
