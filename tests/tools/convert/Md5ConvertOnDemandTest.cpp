// The model manager converts a missing md5mesh through the md5convert definition of its name
// before loading it; a file that is there is loaded as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelManagerLocal.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Materials as the model tests make them; entity definitions looked up are recorded.
class vxLookupRecorder : public vxModelMaterialsDouble {
public:
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        if (type == DECL_ENTITYDEF) {
            looked.push_back(name);
        }
        return nullptr;
    }
    std::vector<std::string> looked;
};

class Md5ConvertOnDemand : public vxModelTest {
protected:
    void SetUp() override {
        vxModelTest::SetUp();
        manager.Init();
        testCommon.Reset();
    }
    void TearDown() override {
        manager.Shutdown();
        vxModelTest::TearDown();
    }
    vxCmdSystemDouble commands;
    vxScopedGlobal<vxCmdSystem> cmdScope{cmdSystem, &commands};
    vxLookupRecorder lookups;
    vxScopedGlobal<vxDeclManager> declScope{declManager, &lookups};
    vxRenderModelManagerLocal manager;
};

}  // namespace

TEST_F(Md5ConvertOnDemand, OnlyAMissingMeshIsConverted) {
    vxMd5ConvertMesh empty;
    vxStr text;
    vxMd5MeshWriter::Format(empty, text);
    files.Put("models/here.md5mesh", text.c_str());
    manager.FindModel("models/here.md5mesh");
    EXPECT_TRUE(lookups.looked.empty());

    manager.FindModel("models/zombie.md5mesh");
    EXPECT_EQ(lookups.looked, (std::vector<std::string>{"models/zombie", "md5convert/models/zombie"}));
    // Asked again, the model is cached: no second conversion.
    manager.FindModel("models/zombie.md5mesh");
    EXPECT_EQ(lookups.looked.size(), 2u);
}
