// The model manager converts a missing md5mesh through the md5convert definition of its name
// before loading it; a file that is there is loaded as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/decls/DeclEntityDef.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelManagerLocal.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/tools/convert/ConvertFixtures.h"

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

namespace {

// One md5convert definition, "models/src/zombie", of an IQM source; materials as the model
// tests make them.
class vxOneConvertDef : public vxModelMaterialsDouble {
public:
    vxOneConvertDef() : record(&def, "models/src/zombie", DECL_ENTITYDEF, 0) {
        def.keyValues.Set("md5convert", "1");
        def.keyValues.Set("mesh", "models/src/zombie.iqm");
        def.keyValues.Set("type", "iqm");
    }
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        if (type != DECL_ENTITYDEF) {
            return nullptr;
        }
        looked.push_back(name);
        return vxStr::CompareNoCase(name, "models/src/zombie") == 0 ? &def : nullptr;
    }
    vxDeclEntityDef def;
    vxDeclRecordDouble record;
    std::vector<std::string> looked;
};

// The save folder is on the search path: a file written there is what the next read finds.
class vxSaveFolderFiles : public vxConvertFiles {
public:
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = saved.find(path);
        if (it != saved.end()) {
            files[path] = it->second;
        }
        return vxConvertFiles::ReadFile(path, buffer, timestamp);
    }
};

class Md5ReconvertOnDemand : public vxModelTest {
protected:
    void SetUp() override {
        vxModelTest::SetUp();
        converted.files["models/src/zombie.iqm"] = TinySkinnedIqm(true, false);
    }
    vxCmdSystemDouble commands;
    vxScopedGlobal<vxCmdSystem> cmdScope{cmdSystem, &commands};
    vxOneConvertDef defs;
    vxScopedGlobal<vxDeclManager> declScope{declManager, &defs};
    vxSaveFolderFiles converted;
    vxScopedGlobal<vxFileSystem> filesScope{fileSystem, &converted};
};

}  // namespace

// A converted md5mesh that no longer parses is converted again from its source and loads; one
// that no definition describes stays the default model.
TEST_F(Md5ReconvertOnDemand, ADamagedConvertedMeshIsConvertedAgain) {
    // The good file as the conversion writes it, to damage.
    {
        vxRenderModelManagerLocal manager;
        manager.Init();
        vxRenderModel* model = manager.FindModel("models/src/zombie.md5mesh");
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->IsDefaultModel()) << AllWarnings();
        manager.Shutdown();
    }
    ASSERT_EQ(converted.saved.count("models/src/zombie.md5mesh"), 1u);
    const std::string good = converted.saved["models/src/zombie.md5mesh"];
    std::string lying = good;
    lying.replace(lying.find("numMeshes 1"), 11, "numMeshes 3");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut", good.substr(0, good.size() / 2)},
        {"garbage", "\x7f\x01 this is no md5mesh {{{"},
        {"a lying count", lying},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        converted.saved.clear();
        converted.files["models/src/zombie.md5mesh"] = c.text;
        vxRenderModelManagerLocal manager;
        manager.Init();
        vxRenderModel* model = manager.FindModel("models/src/zombie.md5mesh");
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->IsDefaultModel()) << AllWarnings();
        EXPECT_EQ(model->NumJoints(), 2);
        EXPECT_TRUE(WarningContains("Model 'models/src/zombie.md5mesh' does not load: converting it again"))
            << AllWarnings();
        EXPECT_EQ(converted.saved["models/src/zombie.md5mesh"], good);
        manager.Shutdown();
    }
    // No definition describes it: the default model, and nothing converted.
    testCommon.Reset();
    converted.saved.clear();
    converted.files["models/other.md5mesh"] = "garbage";
    vxRenderModelManagerLocal manager;
    manager.Init();
    vxRenderModel* model = manager.FindModel("models/other.md5mesh");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->IsDefaultModel());
    EXPECT_TRUE(converted.saved.empty());
    EXPECT_FALSE(WarningContains("converting it again"));
    manager.Shutdown();
}

// A missing md5mesh whose conversion writes a file that does not load (a full disk cuts it) is
// converted once: a second run of the same conversion could only write the same cut file.
TEST_F(Md5ReconvertOnDemand, AMeshJustConvertedIsNotConvertedAgain) {
    converted.writeLimit = 64;
    vxRenderModelManagerLocal manager;
    manager.Init();
    vxRenderModel* model = manager.FindModel("models/src/zombie.md5mesh");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->IsDefaultModel());
    ASSERT_EQ(converted.saved.count("models/src/zombie.md5mesh"), 1u);
    EXPECT_EQ(std::count(defs.looked.begin(), defs.looked.end(), "models/src/zombie"), 1) << AllWarnings();
    EXPECT_FALSE(WarningContains("converting it again"));
    manager.Shutdown();
}
