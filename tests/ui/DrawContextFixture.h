// A draw context over the recording render system, with a declaration manager that hands out
// real (empty) materials by name and a console-variable system that answers sys_lang.
#ifndef VX_TESTS_UI_DRAWCONTEXTFIXTURE_H
#define VX_TESTS_UI_DRAWCONTEXTFIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "renderer/Material.h"
#include "tests/support/CVarSystemDouble.h"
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

class vxLangCVars : public vxCVarSystemDouble {
public:
    std::string lang = "english";
    const char* GetCVarString(const char* name) const override {
        return std::string(name) == "sys_lang" ? lang.c_str() : "";
    }
};


class vxDrawContextTest : public testing::Test {
protected:
    vxDrawContextTest() { testCommon.Reset(); }
    ~vxDrawContextTest() override { dc.Shutdown(); }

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
    vxLangCVars cvars;
    vxScopedGlobal<vxRenderSystem> rsGuard{renderSystem, &rs};
    vxScopedGlobal<vxDeclManager> declsGuard{declManager, &decls};
    vxScopedGlobal<vxCVarSystem> cvarsGuard{cvarSystem, &cvars};
    vxGuiDrawContextLocal dc;
};

#endif
