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

// A missing md5mesh whose conversion cannot be written (a full disk) is converted once: a second
// run of the same conversion could only fail the same way. The failed write leaves no cut file.
TEST_F(Md5ReconvertOnDemand, AMeshJustConvertedIsNotConvertedAgain) {
    converted.writeLimit = 64;
    vxRenderModelManagerLocal manager;
    manager.Init();
    vxRenderModel* model = manager.FindModel("models/src/zombie.md5mesh");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->IsDefaultModel());
    EXPECT_EQ(converted.saved.count("models/src/zombie.md5mesh"), 0u);
    EXPECT_TRUE(WarningContains("Write md5mesh fail: models/src/zombie.md5mesh")) << AllWarnings();
    EXPECT_EQ(std::count(defs.looked.begin(), defs.looked.end(), "models/src/zombie"), 1) << AllWarnings();
    EXPECT_FALSE(WarningContains("converting it again"));
    manager.Shutdown();
}

// The shipped aliases carry "md5convert" "0" so that the batch commands leave them alone; the
// mark must not keep a damaged mesh they describe from being converted again.
TEST_F(Md5ReconvertOnDemand, AnAliasMarkedForNoBatchStillHeals) {
    defs.def.keyValues.Set("md5convert", "0");
    {
        vxRenderModelManagerLocal manager;
        manager.Init();
        ASSERT_FALSE(manager.FindModel("models/src/zombie.md5mesh")->IsDefaultModel()) << AllWarnings();
        manager.Shutdown();
    }
    const std::string good = converted.saved["models/src/zombie.md5mesh"];
    converted.files["models/src/zombie.md5mesh"] = good.substr(0, 300);
    converted.saved.clear();
    testCommon.Reset();
    vxRenderModelManagerLocal manager;
    manager.Init();
    vxRenderModel* model = manager.FindModel("models/src/zombie.md5mesh");
    EXPECT_FALSE(model->IsDefaultModel()) << AllWarnings();
    EXPECT_TRUE(WarningContains("converting it again")) << AllWarnings();
    EXPECT_EQ(converted.saved["models/src/zombie.md5mesh"], good);
    manager.Shutdown();
}

// An anim of a converted model that is cut or missing is converted again before the game parses
// it, once a level; what stays cut is refused so the game goes without it. Anims of a model no
// definition describes pass as they are.
TEST_F(Md5ReconvertOnDemand, ACutConvertedAnimIsConvertedAgainOnceALevel) {
    defs.def.keyValues.Set("anim run", "run");
    vxRenderModelManagerLocal manager;
    manager.Init();
    ASSERT_FALSE(manager.FindModel("models/src/zombie.md5mesh")->IsDefaultModel()) << AllWarnings();
    std::string animPath;
    for (const auto& file : converted.saved) {
        if (file.first.find(".md5anim") != std::string::npos) {
            animPath = file.first;
        }
    }
    ASSERT_FALSE(animPath.empty()) << AllWarnings();
    const std::string good = converted.saved[animPath];
    const char* mesh = "models/src/zombie.md5mesh";
    const std::string again =
        "Anim '" + animPath +
        "' of model 'models/src/zombie.md5mesh' does not load: converting it again from its source";

    // Whole: nothing runs.
    testCommon.Reset();
    EXPECT_TRUE(manager.PrepareConvertedAnim(mesh, animPath.c_str()));
    EXPECT_FALSE(WarningContains("converting it again")) << AllWarnings();

    // Cut, or gone: converted again, whole again.
    for (bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "gone" : "cut");
        manager.BeginLevelLoad();
        testCommon.Reset();
        if (gone) {
            converted.saved.erase(animPath);
        } else {
            converted.saved[animPath] = good.substr(0, good.size() / 2);
        }
        converted.files.erase(animPath);
        EXPECT_TRUE(manager.PrepareConvertedAnim(mesh, animPath.c_str())) << AllWarnings();
        EXPECT_TRUE(WarningContains(again)) << AllWarnings();
        EXPECT_EQ(converted.saved[animPath], good);
    }

    // Cut again in the same level: the conversion ran already, the anim is refused as it is.
    const std::string cut = good.substr(0, good.size() / 2);
    converted.saved[animPath] = cut;
    converted.files.erase(animPath);
    testCommon.Reset();
    EXPECT_FALSE(manager.PrepareConvertedAnim(mesh, animPath.c_str()));
    EXPECT_FALSE(WarningContains("converting it again")) << AllWarnings();
    EXPECT_EQ(converted.saved[animPath], cut);

    // The next level tries again; with the source gone the anim stays refused.
    manager.BeginLevelLoad();
    converted.files.erase("models/src/zombie.iqm");
    testCommon.Reset();
    EXPECT_FALSE(manager.PrepareConvertedAnim(mesh, animPath.c_str()));
    EXPECT_TRUE(WarningContains(again)) << AllWarnings();
    EXPECT_EQ(converted.saved[animPath], cut);

    // No definition describes the model: its anims are the game's to load.
    converted.files["models/plain.md5anim"] = "cut";
    EXPECT_TRUE(manager.PrepareConvertedAnim("models/plain.md5mesh", "models/plain.md5anim"));
    EXPECT_TRUE(manager.PrepareConvertedAnim("models/plain.lwo", "models/plain.md5anim"));
    manager.Shutdown();
}
