// The material tests' fixture: installs the doubles, resets the renderer-wide flags the parser
// reads, and parses bodies into materials named "test/material".
#ifndef VX_TESTS_RENDERER_MATERIALS_MATERIALTESTFIXTURE_H
#define VX_TESTS_RENDERER_MATERIALS_MATERIALTESTFIXTURE_H

#include <gtest/gtest.h>

#include "framework/CVarSystem.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

class MaterialTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        simpleLightingMode = false;
        backEndChosen = false;
        r_noLight.SetInteger(0);
        r_useConstantMaterials.SetBool(true);
        image_ignoreHighQuality.SetString("0");
        tr.backEndRenderer = BE_BEST;
        glConfig.ARBFragmentProgramAvailable = false;
    }
    void TearDown() override {
        simpleLightingMode = false;
        tr.backEndRenderer = BE_BEST;
    }

    // A material whose declaration is "test/material" followed by the body in braces.
    std::unique_ptr<vxTestMaterial> Body(const std::string& body) {
        return std::unique_ptr<vxTestMaterial>(new vxTestMaterial("test/material\n{\n" + body + "\n}\n"));
    }
    bool Warned(const std::string& part) const {
        for (const std::string& warning : testCommon.warnings) {
            if (warning.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string AllWarnings() const {
        std::string all;
        for (const std::string& warning : testCommon.warnings) {
            all += warning + "\n";
        }
        return all;
    }
    // The value a register holds for a surface with these entity parameters.
    float Evaluate(const vxMaterial* material, int reg, float time = 0.0f, const float* parms = nullptr) {
        const float zero[NUM_ENTITY_PARM_REGISTERS] = {};
        std::vector<float> registers(static_cast<size_t>(material->numRegisters));
        R_EvaluateExpression(material, registers.data(), parms ? parms : zero, time, nullptr, nullptr);
        return registers[static_cast<size_t>(reg)];
    }

    vxMaterialDeclsDouble decls;
    vxImageManagerDouble images;
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    vxFileSystemDouble files;  // no ".mega" files
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
};

#endif
