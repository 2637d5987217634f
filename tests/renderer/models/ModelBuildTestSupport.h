// What the surface-builder tests share: materials by name from a declaration double, the
// default material, the welding settings put back after each test, and a static model.
#ifndef VX_TESTS_RENDERER_MODELS_MODELBUILDTESTSUPPORT_H
#define VX_TESTS_RENDERER_MODELS_MODELBUILDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// Stands in for the declaration manager and the renderer's shared state while a surface builder
// works on one static model. The double creates a material at its first lookup and logs the names
// that come through FindMaterial, so a test can prepare a material with Get without adding to the
// log. The fixture's SetUp starts surface memory and swaps the default material; TearDown undoes
// both and sets the welding cvars to fixed values.
class vxBuildMaterials : public vxDeclManagerDouble {
public:
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    std::vector<std::string> asked;

    vxMaterial* Get(const char* name) {
        std::unique_ptr<vxMaterial>& slot = materials[name];
        if (!slot) {
            slot.reset(new vxMaterial);
        }
        return slot.get();
    }
    const vxMaterial* FindMaterial(const char* name, bool) override {
        asked.push_back(name);
        return Get(name);
    }
};

class ModelBuildFixture : public testing::Test {
protected:
    vxBuildMaterials decls;
    vxMaterial defaultMaterial;
    // Declared after decls, so it is destroyed first and declManager is put back while the double
    // still exists.
    vxScopedGlobal<vxDeclManager> declsInstalled{declManager, &decls};
    const vxMaterial* savedDefault = tr.defaultMaterial;
    vxRenderModelStatic model;

    void SetUp() override {
        R_InitTriSurfData();
        tr.defaultMaterial = &defaultMaterial;
        model.name = "models/test";
        testCommon.Reset();
    }
    void TearDown() override {
        // The surfaces go before the surface memory they came from is shut down.
        model.PurgeModel();
        R_ShutdownTriSurfData();
        tr.defaultMaterial = savedDefault;
        r_mergeModelSurfaces.SetBool(true);
        r_slopVertex.SetFloat(0.01f);
        r_slopTexCoord.SetFloat(0.001f);
        r_slopNormal.SetFloat(0.02f);
        testCommon.Reset();
    }

    const triSurf_t* Geometry(int surface) const { return model.surfaces[surface].geometry; }

    bool Warned(const std::string& text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

#endif
