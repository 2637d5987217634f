// The model manager: lookups and their one case-folding rule, creation by extension, the
// built-in models, level-load purging, reloading by time stamp, freeing, the memory report
// and the console commands.
#include <algorithm>
#include <map>

#include "core/lib/CmdArgs.h"
#include "framework/MemoryReport.h"
#include "renderer/models/ModelManagerLocal.h"
#include "tests/renderer/models/ModelTestSupport.h"
#include "tests/support/CmdSystemDouble.h"

namespace {

// Drives the model manager through a fixture that puts a recording command system in place of the
// real one and feeds model data from files held by the test. Tests ask for models by name, then
// compare pointers, entry counts, vertex counts and captured text to tell a cached model from a
// new, reloaded or defaulted one. Console commands run through the handlers that Init registered.
// A freshly initialized manager holds three built-in models, so the expected counts below start
// from 3.
class RecordingCommands : public vxCmdSystemDouble {
public:
    struct command_t {
        cmdHandlerFn handler;
        int flags;
        argCompletionFn completion;
    };
    std::map<std::string, command_t> commands;
    // Keyed by exact spelling, and a second registration under one name replaces the first. The
    // description argument is dropped.
    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char*,
                    argCompletionFn completion) override {
        commands[name] = {handler, flags, completion};
    }
    // Splits the line as a console would and picks the handler by its first word, so "printModel a
    // b" reaches the printModel handler with two arguments. An unregistered name makes at() throw,
    // which fails the test instead of silently doing nothing.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        commands.at(args.Argv(0)).handler(args);
    }
};

// A 3 x 3 height field, all of it above the ground: 9 vertices.
std::string SmallField() { return HeightFieldBytes({2, 2, 2, 2, 3, 2, 2, 2, 2}); }
// A 4 x 4 one: 16 vertices.
std::string LargeField() { return HeightFieldBytes(std::vector<float>(16, 4.0f)); }

class ModelManagerTest : public vxModelTest {
protected:
    // Members are built in declaration order, so commands exists before cmdScope takes its
    // address, and both exist before the manager. Destruction runs the other way round; keep the
    // declarations in this order.
    ModelManagerTest() : cmdScope(cmdSystem, &commands) {}
    // The base fixture comes first because Init already uses what it sets up. The Reset comes last
    // so that text printed during Init doesn't count in a test's expected output.
    void SetUp() override {
        vxModelTest::SetUp();
        manager.Init();
        testCommon.Reset();
    }
    // Undoes SetUp in reverse: the manager lets go of its models while the base fixture is still
    // up.
    void TearDown() override {
        manager.Shutdown();
        vxModelTest::TearDown();
    }
    // Reads the first surface without a check, so the model must be loaded and have at least one
    // surface.
    int NumVerts(vxRenderModel* model) { return model->Surface(0)->geometry->numVerts; }

    RecordingCommands commands;
    vxScopedGlobal<vxCmdSystem> cmdScope;
    vxRenderModelManagerLocal manager;
};

TEST_F(ModelManagerTest, InitMakesTheBuiltInModelsAndCommands) {
    ASSERT_EQ(manager.NumModels(), 3);
    EXPECT_STREQ(manager.ModelByIndex(0)->Name(), "_DEFAULT");
    EXPECT_STREQ(manager.ModelByIndex(1)->Name(), "_BEAM");
    EXPECT_STREQ(manager.ModelByIndex(2)->Name(), "_SPRITE");
    EXPECT_EQ(manager.DefaultModel(), manager.ModelByIndex(0));
    EXPECT_TRUE(manager.DefaultModel()->IsDefaultModel());
    EXPECT_EQ(manager.FindModel("_default"), manager.DefaultModel());

    const struct {
        const char* name;
        int flags;
        bool completes;
    } expected[] = {
        {"listModels", 4, false}, {"printModel", 4, true}, {"reloadModels", 5, false}, {"touchModel", 4, true}};
    for (const auto& e : expected) {
        // The count is asserted before the map is indexed, because operator[] would insert an
        // empty entry for a missing command and hide the real failure.
        ASSERT_EQ(commands.commands.count(e.name), 1u) << e.name;
        EXPECT_EQ(commands.commands[e.name].flags, e.flags) << e.name;
        EXPECT_EQ(commands.commands[e.name].completion != nullptr, e.completes) << e.name;
    }
}

TEST_F(ModelManagerTest, TheExtensionChoosesTheModelClass) {
    EXPECT_EQ(manager.ModelByIndex(1)->IsDynamicModel(), DM_CONTINUOUS);  // _BEAM
    EXPECT_EQ(manager.ModelByIndex(2)->IsDynamicModel(), DM_CONTINUOUS);  // _SPRITE
    // None of these files exist, so each model ends up as the default box. Its dynamic kind still
    // comes from the class its extension chose, which lets the choice be tested without real model
    // data. The upper-case MD3 shows that the extension is matched without regard to case.
    const struct {
        const char* name;
        dynamicModel_t kind;
    } cases[] = {
        {"models/gone.md5mesh", DM_CACHED}, {"models/gone.MD3", DM_CACHED}, {"models/gone.liquid", DM_CONTINUOUS},
        {"models/gone.ase", DM_STATIC},     {"models/gone.obj", DM_STATIC},
    };
    for (const auto& c : cases) {
        vxRenderModel* model = manager.FindModel(c.name);
        ASSERT_NE(model, nullptr) << c.name;
        EXPECT_EQ(model->IsDynamicModel(), c.kind) << c.name;
        EXPECT_TRUE(model->IsDefaultModel()) << c.name;
    }
}

TEST_F(ModelManagerTest, NullAndEmptyNamesFindNothing) {
    EXPECT_EQ(manager.FindModel(nullptr), nullptr);
    EXPECT_EQ(manager.FindModel(""), nullptr);
    EXPECT_EQ(manager.CheckModel(nullptr), nullptr);
    EXPECT_EQ(manager.CheckModel(""), nullptr);
    // Still the three built-in models: a null or empty name leaves no entry behind.
    EXPECT_EQ(manager.NumModels(), 3);
}

// Lookup keys and the name comparison fold case by one rule, so every name finds itself.
TEST_F(ModelManagerTest, OneCaseFoldingRule) {
    // Letters A to Z fold, while bytes above 127 compare as they are. In the third row the T folds
    // to t and both \xC9 bytes match themselves, so the names are one. In the fourth, \xC9 and
    // \xE9 stay different and give two models. The last row shows that the extension is part of
    // the name.
    const struct {
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        {"MODELS/A.ase", "models/a.ASE", true},
        {"models/\xC9t\xC9.ase", "models/\xC9t\xC9.ase", true},
        {"models/\xC9t\xC9.ase", "MODELS/\xC9T\xC9.ASE", true},
        {"models/\xC9.ase", "models/\xE9.ase", false},
        {"models/b.ase", "models/b.lwo", false},
    };
    for (const auto& c : cases) {
        const int before = manager.NumModels();
        vxRenderModel* first = manager.FindModel(c.first);
        vxRenderModel* second = manager.FindModel(c.second);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first == second, c.same) << c.first << " / " << c.second;
        // The model keeps the spelling it was first asked for by; a later lookup in another case
        // doesn't rename it.
        EXPECT_STREQ(first->Name(), c.first);
        EXPECT_EQ(manager.NumModels(), before + (c.same ? 1 : 2)) << c.first;
        // RemoveModel takes a model off the list without deleting it, so the test deletes it
        // afterwards. For a matching pair both calls get the same pointer, so both must come
        // before the delete, and the second one finds the model already off the list.
        manager.RemoveModel(first);
        manager.RemoveModel(second);
        delete first;
        if (second != first) {
            delete second;
        }
    }
}

TEST_F(ModelManagerTest, UnknownTypesAndMissingFiles) {
    vxRenderModel* box = manager.FindModel("models/x.foo");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsDefaultModel());
    EXPECT_STREQ(box->Name(), "models/x.foo");
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_EQ(testCommon.warnings[0], "unknown model type 'models/x.foo'");
    // The box was cached under the failed name, so a second lookup, here in another case, returns
    // the same object.
    EXPECT_EQ(manager.FindModel("models/X.FOO"), box);

    // CheckModel returns null where FindModel would make a default box, and it adds no entry: the
    // count of 4 is the three built-ins plus x.foo.
    EXPECT_EQ(manager.CheckModel("models/y.foo"), nullptr);
    EXPECT_EQ(manager.CheckModel("models/gone.ase"), nullptr);
    EXPECT_EQ(manager.NumModels(), 4);

    testCommon.Reset();
    // A name without an extension also gets a box, but without the unknown-type warning; the Reset
    // above clears the earlier one so that this can be seen.
    vxRenderModel* noExtension = manager.FindModel("models/box");
    ASSERT_NE(noExtension, nullptr);
    EXPECT_TRUE(noExtension->IsDefaultModel());
    EXPECT_TRUE(testCommon.warnings.empty());

    vxRenderModel* gone = manager.FindModel("models/gone.ase");
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->IsDefaultModel());
    // The same call returned null further up. FindModel has cached a box under this name since
    // then, and CheckModel returns what is cached.
    EXPECT_EQ(manager.CheckModel("models/gone.ase"), gone);
}

TEST_F(ModelManagerTest, PurgedModelsLoadAgainWhenAskedFor) {
    files.Put("models/hill.flt", SmallField());
    vxRenderModel* hill = manager.FindModel("models/hill.flt");
    ASSERT_FALSE(hill->IsDefaultModel());
    // Purging drops the data but keeps the entry, so the next lookup must return the same pointer
    // with its 9 vertices loaded again.
    hill->PurgeModel();
    EXPECT_EQ(manager.CheckModel("models/hill.flt"), hill);
    EXPECT_TRUE(hill->IsLoaded());
    EXPECT_EQ(NumVerts(hill), 9);
}

TEST_F(ModelManagerTest, LevelLoadTouchesOncePurgesTheUnusedAndKeepsBuiltIns) {
    files.Put("models/used.flt", SmallField());
    files.Put("models/unused.flt", SmallField());
    vxRenderModel* used = manager.FindModel("models/used.flt");
    vxRenderModel* unused = manager.FindModel("models/unused.flt");

    manager.BeginLevelLoad();
    // Cleared so that the list holds just the material lookups made during this level load.
    materials.found.clear();
    EXPECT_EQ(manager.FindModel("models/USED.flt"), used);
    // The first lookup in a level load touches the cached model's material. The repeat below adds
    // nothing, so the size stays at 1.
    EXPECT_EQ(materials.found.size(), 1u);
    manager.FindModel("models/used.flt");
    EXPECT_EQ(materials.found.size(), 1u);

    testCommon.Reset();
    manager.EndLevelLoad();
    // Looking the model up between Begin and End is what marks it as used. The other one loses its
    // data but stays on the list. Kept are the three built-ins and used.flt, which makes the 4 in
    // the printed summary.
    EXPECT_TRUE(used->IsLoaded());
    EXPECT_FALSE(unused->IsLoaded());
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(manager.ModelByIndex(i)->IsLoaded()) << i;
    }
    EXPECT_EQ(testCommon.printed,
              "----- vxRenderModelManagerLocal::EndLevelLoad -----\n"
              "    1 models purged from previous level,     4 models kept.\n");
}

TEST_F(ModelManagerTest, ReloadByTimeStamp) {
    files.Put("models/hill.flt", SmallField(), 5);
    vxRenderModel* hill = manager.FindModel("models/hill.flt");
    ASSERT_EQ(hill->Timestamp(), 5);
    // Each step puts a file of the other size, so a reload shows in the vertex count.
    const struct {
        int fileTime;
        bool forceAll;
        // Without forceAll a reload needs a file stamp newer than the model's. From stamp 5 and 9
        // vertices, stamps 5 and 4 change nothing, 6 loads 16 vertices, a second 6 changes
        // nothing, 6 with forceAll goes back to 9, and 7 gives 16 again.
        bool reloaded;
    } cases[] = {{5, false, false}, {4, false, false}, {6, false, true},
                 {6, false, false}, {6, true, true},   {7, false, true}};
    for (const auto& c : cases) {
        const int before = NumVerts(hill);
        files.Put("models/hill.flt", before == 9 ? LargeField() : SmallField(), c.fileTime);
        testCommon.Reset();
        manager.ReloadModels(c.forceAll);
        EXPECT_EQ(NumVerts(hill) != before, c.reloaded) << c.fileTime << " " << c.forceAll;
        // rfind with position 0 can match just at the start, so a result of 0 means that the
        // output begins with this heading.
        EXPECT_EQ(testCommon.printed.rfind(
                      c.forceAll ? "Reloading all model files...\n" : "Checking for changed model files...\n", 0),
                  0u);
    }
    // The "_DEFAULT" model is never reloaded, not even with forceAll.
    EXPECT_EQ(testCommon.printed.find("_DEFAULT"), std::string::npos);
}

TEST_F(ModelManagerTest, FreeModel) {
    vxRenderModel* cached = manager.FindModel("models/a.ase");
    // Takes the model off the list and destroys it, so cached must not be used after this line.
    manager.FreeModel(cached);
    EXPECT_EQ(manager.NumModels(), 3);
    vxRenderModel* again = manager.FindModel("models/a.ase");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->Name(), "models/a.ase");

    // An allocated model isn't listed: the count stays at 4, the three built-ins and again.
    // FreeModel accepts it all the same, and it accepts null.
    vxRenderModel* own = manager.AllocModel();
    EXPECT_STREQ(own->Name(), "<undefined>");
    EXPECT_EQ(manager.NumModels(), 4);
    manager.FreeModel(own);
    manager.FreeModel(nullptr);

    const struct {
        vxRenderModel* model;
        const char* error;
    } refused[] = {
        {manager.ModelByIndex(0), "vxRenderModelManager::FreeModel: can't free the default model"},
        {manager.ModelByIndex(1), "vxRenderModelManager::FreeModel: can't free the beam model"},
        {manager.ModelByIndex(2), "vxRenderModelManager::FreeModel: can't free the sprite model"},
    };
    for (const auto& r : refused) {
        // Cleared for each case so that exactly one error, the one for this model, is on record.
        testCommon.Reset();
        EXPECT_THROW(manager.FreeModel(r.model), vxTestError);
        ASSERT_EQ(testCommon.errors.size(), 1u);
        EXPECT_EQ(testCommon.errors[0], r.error);
    }
    // The three refusals left the list as it was.
    EXPECT_EQ(manager.NumModels(), 4);
}

TEST_F(ModelManagerTest, RemoveModelKeepsTheOthersFindable) {
    vxRenderModel* a = manager.FindModel("models/a.foo");
    vxRenderModel* b = manager.FindModel("models/b.foo");
    vxRenderModel* c = manager.FindModel("models/c.foo");
    // Takes out an entry that sits before others. Getting the same pointers back for b and c shows
    // that lookups still reach the cached models and did not make new boxes.
    manager.RemoveModel(a);
    EXPECT_EQ(manager.NumModels(), 5);
    EXPECT_EQ(manager.FindModel("models/b.foo"), b);
    EXPECT_EQ(manager.FindModel("models/c.foo"), c);
    EXPECT_EQ(manager.CheckModel("models/a.foo"), nullptr);
    delete a;
}

TEST_F(ModelManagerTest, MemoryReportLargestFirstLoadedOnly) {
    files.Put("models/small.flt", SmallField());
    files.Put("models/large.flt", LargeField());
    manager.FindModel("models/small.flt");
    manager.FindModel("models/large.flt");
    // Purged after it was made, so it is on the list but not loaded, and the report must leave it
    // out.
    manager.FindModel("models/purged.foo")->PurgeModel();

    memoryReport_t report;
    report.mapName = "maps/test";
    manager.PrintMemInfo(&report);
    const std::string& text = files.written["maps/test_models.txt"];
    int total = 0;
    for (int i = 0; i < manager.NumModels(); i++) {
        if (manager.ModelByIndex(i)->IsLoaded()) {
            total += manager.ModelByIndex(i)->Memory();
        }
    }
    EXPECT_EQ(report.modelBytes, total);
    EXPECT_EQ(text.find("purged.foo"), std::string::npos);
    // The leading space and the line end pin the whole name at the end of its line. Comparing the
    // positions then checks the order: the 16-vertex field comes before the 9-vertex one.
    const size_t large = text.find(" models/large.flt\r\n");
    const size_t small = text.find(" models/small.flt\r\n");
    const size_t cube = text.find(" _DEFAULT\r\n");
    ASSERT_NE(large, std::string::npos);
    ASSERT_NE(small, std::string::npos);
    EXPECT_LT(large, small);
    EXPECT_NE(cube, std::string::npos);
    // The file's text lines end in CR LF.
    const std::string totalLine =
        "\r\nTotal model bytes allocated: " + std::string(vxStr::FormatNumber(total).c_str()) + "\r\n";
    EXPECT_EQ(text.substr(text.size() - totalLine.size()), totalLine);
    // One line per loaded model and the total line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 + 2);
}

TEST_F(ModelManagerTest, PrecacheLinesNameReloadableModels) {
    files.Put("models/hill.flt", SmallField());
    manager.FindModel("models/hill.flt");
    manager.FindModel("models/x.foo");
    // Deleted before the result is read, so that the written text is complete in files.written.
    vxModelFilesDouble::Out* out = static_cast<vxModelFilesDouble::Out*>(files.OpenFileWrite("precache", ""));
    manager.WritePrecacheCommands(out);
    delete out;
    // The built-in models and the defaulted x.foo get no line. The file has CR LF line ends, the
    // console copy a plain LF.
    EXPECT_EQ(files.written["precache"], "touchModel models/hill.flt\r\n");
    EXPECT_EQ(testCommon.printed, "touchModel models/hill.flt\n");
}

// A model whose file fails to load is cached under its own name as the default box, and the
// listing shows it there, marked; a name without an extension is a box of its own name too.
TEST_F(ModelManagerTest, AFailedModelListsUnderItsNameAsDefaulted) {
    // Two ways to fail on a file that exists: a negative joint count and an empty height field.
    files.Put("models/broken.md5mesh", "MD5Version 10 commandline \"\" numJoints -3");
    files.Put("models/flat.flt", "");
    vxRenderModel* md5 = manager.FindModel("models/broken.md5mesh");
    vxRenderModel* flat = manager.FindModel("models/flat.flt");
    ASSERT_NE(md5, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(md5->IsDefaultModel());
    EXPECT_TRUE(flat->IsDefaultModel());
    testCommon.Reset();
    commands.Run("listModels");
    EXPECT_NE(testCommon.printed.find(" models/broken.md5mesh(MD5) (DEFAULTED)\n"), std::string::npos)
        << testCommon.printed;
    // The box counts as 24 vertices and 12 triangles: six faces with four corners and two
    // triangles each.
    EXPECT_NE(testCommon.printed.find("   24   12 models/flat.flt (DEFAULTED)\n"), std::string::npos)
        << testCommon.printed;
}

TEST_F(ModelManagerTest, CommandLines) {
    files.Put("models/hill.flt", SmallField());
    manager.FindModel("models/hill.flt");
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"printModel", "usage: printModel <modelName>\n"},
        {"printModel a b", "usage: printModel <modelName>\n"},
        {"printModel models/none.foo", "model \"models/none.foo\" not found\n"},
        {"touchModel", "usage: touchModel <modelName>\n"},
        {"touchModel models/none.ase", "touchModel models/none.ase\n...not found\n"},
        {"touchModel models/hill.flt", "touchModel models/hill.flt\n"},
        {"reloadModels ALL", "Reloading all model files...\nreloading models/hill.flt.\n"},
        {"reloadModels foo", "Checking for changed model files...\n"},
        {"reloadModels", "Checking for changed model files...\n"},
    };
    // The cases share one manager, so an entry left behind by one of them would show in the model
    // count checked after the loop. The argument "ALL" is matched without regard to case, and
    // another word such as "foo" acts like no argument.
    for (const auto& c : cases) {
        testCommon.Reset();
        commands.Run(c.line);
        EXPECT_EQ(testCommon.printed, c.printed) << c.line;
    }

    testCommon.Reset();
    commands.Run("listModels");
    EXPECT_EQ(testCommon.printed.find(" mem   srf verts tris\n ---   --- ----- ----\n"), 0u);
    // The three built-ins and hill.flt; the names that were not found added nothing.
    EXPECT_NE(testCommon.printed.find("4 loaded models\n"), std::string::npos);
    // A 3 x 3 field has 2 x 2 cells of two triangles each, hence 8 triangles on 9 vertices.
    EXPECT_NE(testCommon.printed.find("k   1    9    8 models/hill.flt\n"), std::string::npos);
}

}  // namespace
