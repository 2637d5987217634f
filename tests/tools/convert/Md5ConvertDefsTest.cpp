// md5convert entity definitions: their keys into settings, the type table, the "md5convert/"
// fallback, refused paths, and the batch conversion's choice of definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/decls/DeclEntityDef.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/convert/ConvertFixtures.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/Md5ConvertDefs.h"

namespace {

// Entity definitions by name, each from a list of keys, in the order they were added.
class vxConvertDefs : public vxDeclManagerDouble {
public:
    // Returns a borrowed pointer: the definition belongs to defs and its record to records, so the
    // pointer is good only while this manager lives. Definitions count as already parsed unless
    // the caller passes another state.
    vxDeclEntityDef* Add(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys,
                         vxDeclState state = PARSED) {
        auto def = std::make_unique<vxDeclEntityDef>();
        // The record's index is the size of order before the push below, so it equals the position
        // DeclByIndex later uses: the first definition added gets 0, the second 1.
        auto record = std::make_unique<vxDeclRecordDouble>(def.get(), name.c_str(), DECL_ENTITYDEF,
                                                           static_cast<int>(order.size()));
        record->state = state;
        for (const auto& kv : keys) {
            def->keyValues.Set(kv.first.c_str(), kv.second.c_str());
        }
        // The raw pointer has to be taken before the move into defs, which leaves def null.
        vxDeclEntityDef* raw = def.get();
        order.push_back(raw);
        defs.push_back(std::move(def));
        records.push_back(std::move(record));
        return raw;
    }
    // Compares names without case and returns the first match in the order of adding, or null,
    // which is what sends a caller on to the "md5convert/" name. The flag in the third parameter
    // has no effect here.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        looked.push_back(name);
        for (vxDeclEntityDef* def : order) {
            if (type == DECL_ENTITYDEF && vxStr::CompareNoCase(def->GetName(), name) == 0) {
                return def;
            }
        }
        return nullptr;
    }
    int GetNumDecls(declType_t type) override { return type == DECL_ENTITYDEF ? static_cast<int>(order.size()) : 0; }
    // The index is not checked, so callers must stay below GetNumDecls. Only calls that ask for a
    // parse are noted; a plain look at a definition leaves no trace in parsedByIndex.
    const vxDecl* DeclByIndex(declType_t, int index, bool parse) override {
        if (parse) {
            parsedByIndex.push_back(index);
        }
        return order[index];
    }
    std::vector<std::unique_ptr<vxDeclEntityDef>> defs;
    // Declared after defs, so the records are destroyed first, while the definitions they were
    // built with still exist.
    std::vector<std::unique_ptr<vxDeclRecordDouble>> records;
    std::vector<vxDeclEntityDef*> order;
    std::vector<std::string> looked;
    std::vector<int> parsedByIndex;
};

class Md5ConvertDefs : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    // The two doubles stand before the guards that install them. Members are destroyed in reverse
    // order, so the guards go first and the globals are not left to a destroyed double in between.
    vxConvertDefs defs;
    vxConvertFiles files;
    vxScopedGlobal<vxDeclManager> installedDecls{declManager, &defs};
    vxScopedGlobal<vxFileSystem> installedFiles{fileSystem, &files};
};

// Matches the whole text of a warning, not a part of it, so a wrong path or definition name in the
// message counts as not warned.
bool Warned(const std::string& text) {
    for (const std::string& w : testCommon.warnings) {
        if (w == text) {
            return true;
        }
    }
    return false;
}

// A glTF of one triangle and two animations of its node named "run.fast" and "walk".
std::string NamedAnimationsGltf() {
    // Each Floats call stores its numbers and returns the index that the JSON then refers to, so
    // the calls have to come before the strings built from them. The last argument is the number
    // of components an element has: nine floats in threes make the three corners.
    vxGltfDocBuilder d;
    d.nodes = "[{\"name\": \"root\"}]";
    const int corners = d.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
    d.meshes = "[{\"primitives\": [{\"attributes\": {\"POSITION\": " + std::to_string(corners) + "}}]}]";
    d.materials = "[{\"name\": \"m\"}]";
    // Two keys, at 0 and 1 second, pair with the two positions below: the node moves from the
    // origin to x = 1.
    const int times = d.Floats({0.0f, 1.0f}, "SCALAR", 1);
    const int moves = d.Floats({0, 0, 0, 1, 0, 0}, "VEC3", 3);
    // Both animations share this body and differ in name alone. Their order matters to the
    // cleaning test: "run.fast" is number 0 and "walk" number 1.
    const std::string body = "\"samplers\": [{\"input\": " + std::to_string(times) +
                             ", \"output\": " + std::to_string(moves) +
                             "}], \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 0, \"path\": "
                             "\"translation\"}}]";
    d.animations = "[{\"name\": \"run.fast\", " + body + "}, {\"name\": \"walk\", " + body + "}]";
    return d.Gltf();
}

}  // namespace

TEST_F(Md5ConvertDefs, KeysFillTheSettings) {
    // In a row with parsed false, the type, flags, names and animations are not compared. A null
    // warning means that no warning at all may be given.
    struct keyCase_t {
        const char* what;
        std::vector<std::pair<std::string, std::string>> keys;
        bool parsed;
        const char* type;
        int flags;
        std::vector<std::string> names;
        std::vector<std::string> animations;
        const char* warning;
    };
    // A blank in the flag list changes the result: "addOrigin,renameOrigin" yields 2, while
    // "addOrigin, renameOrigin" yields 1. In the trimming row three keys begin with "anim" but
    // only two count: "anim  run " becomes "run", and the bare "anim" names nothing and is
    // skipped. Rows without a type key take it from the mesh's extension, so "m.psk" gives "psk",
    // while "models/zombie" has none to give and is refused.
    const keyCase_t cases[] = {
        {"all flags without blanks",
         {{"mesh", "m.psk"}, {"type", "psk"}, {"allFlags", "addOrigin,renameOrigin"}, {"anim a", "a.psa"}},
         true,
         "psk",
         2,
         {"a"},
         {"a.psa"},
         nullptr},
        {"a blank after the comma",
         {{"mesh", "m.psk"}, {"type", "psk"}, {"allFlags", "addOrigin, renameOrigin"}, {"anim a", "a.psa"}},
         true,
         "psk",
         1,
         {"a"},
         {"a.psa"},
         nullptr},
        {"flag keys without case",
         {{"mesh", "m.psk"}, {"flag2", "ADDORIGIN"}, {"Flags", "other"}},
         true,
         "psk",
         1,
         {},
         {},
         "Missing animation in entityDef 'def'"},
        {"anim keys trimmed",
         {{"mesh", "m.iqm"}, {"type", "iqm"}, {"anim walk", "w"}, {"anim  run ", "r"}, {"anim", "x"}},
         true,
         "iqm",
         0,
         {"walk", "run"},
         {"w", "r"},
         nullptr},
        {"type from the mesh",
         {{"mesh", "models/zombie.iqm"}, {"anim a", "1"}},
         true,
         "iqm",
         0,
         {"a"},
         {"1"},
         "Missing animation model type in entityDef 'def', try fetch from mesh name 'models/zombie.iqm'"},
        {"no type at all",
         {{"mesh", "models/zombie"}, {"anim a", "1"}},
         false,
         "",
         0,
         {},
         {},
         "Unable to get animation model type by mesh 'models/zombie' in entityDef 'def'"},
        {"no mesh", {{"type", "psk"}}, false, "", 0, {}, {}, "Missing mesh in entityDef 'def'"},
        {"an empty mesh",
         {{"mesh", ""}, {"type", "psk"}, {"anim a", "a.psa"}},
         false,
         "",
         0,
         {},
         {},
         "Empty mesh in entityDef 'def'"},
        {"an empty animation",
         {{"mesh", "m.psk"}, {"anim walk", ""}},
         false,
         "",
         0,
         {},
         {},
         "Empty animation 'walk' in entityDef 'def'"},
        {"mesh climbing out",
         {{"mesh", "../../etc/m.psk"}, {"anim a", "a.psa"}},
         false,
         "psk",
         0,
         {},
         {},
         "Unsafe path '../../etc/m.psk' in entityDef 'def'"},
        {"save path from the root",
         {{"mesh", "m.psk"}, {"savePath", "/tmp"}, {"anim a", "a.psa"}},
         false,
         "psk",
         0,
         {},
         {},
         "Unsafe path '/tmp' in entityDef 'def'"},
        {"anim with a drive",
         {{"mesh", "m.psk"}, {"anim a", "c:a.psa"}},
         false,
         "psk",
         0,
         {},
         {},
         "Unsafe path 'c:a.psa' in entityDef 'def'"},
        // Past float's range a transform value reads as an infinity: the key is ignored.
        {"a scale of 1e39",
         {{"mesh", "m.psk"}, {"scale", "1e39"}, {"anim a", "a.psa"}},
         true,
         "psk",
         0,
         {"a"},
         {"a.psa"},
         "Ignored scale '1e39': out of range"},
        {"an offset of -1e39",
         {{"mesh", "m.psk"}, {"offset", "0 -1e39 0"}, {"anim a", "a.psa"}},
         true,
         "psk",
         0,
         {"a"},
         {"a.psa"},
         "Ignored offset '0 -1e39 0': a value is out of range"},
    };
    for (const keyCase_t& c : cases) {
        SCOPED_TRACE(c.what);
        testCommon.Reset();
        // Each row calls its definition "def", so a manager of its own keeps a lookup by that name
        // from finding an earlier row's.
        vxConvertDefs local;
        vxScopedGlobal<vxDeclManager> scoped(declManager, &local);
        const vxDecl* def = local.Add("def", c.keys);
        vxMd5ConvertSettings settings;
        // A mismatch here ends the whole test, so the rows after it do not run.
        ASSERT_EQ(ParseMd5ConvertEntityDef(settings, def, true), c.parsed);
        // The expected warning only has to be among those given; a row that also lacks a type may
        // bring a second one.
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning)) << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        } else {
            // The message is evaluated only when the check fails, which means there is at least
            // one warning, so index 0 exists.
            EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
        }
        if (!c.parsed) {
            continue;
        }
        EXPECT_STREQ(settings.type.c_str(), c.type);
        EXPECT_EQ(settings.flags, c.flags);
        // Stops the test on a different count, because the loop below indexes the expected lists
        // by the parsed length and would read past their end.
        ASSERT_EQ(settings.animationNames.Num(), static_cast<int>(c.names.size()));
        for (int i = 0; i < settings.animationNames.Num(); i++) {
            EXPECT_STREQ(settings.animationNames[i].c_str(), c.names[i].c_str());
            EXPECT_STREQ(settings.animations[i].c_str(), c.animations[i].c_str());
        }
        EXPECT_NE(testCommon.printed.find("Parse md5convert from 'def'\n"), std::string::npos);
        EXPECT_TRUE(settings.scale == -1.0f || std::isfinite(settings.scale));
        // The largest float is about 3.4e38, so 1e39 would turn into an infinity. The offset row
        // has its -1e39 in the middle value, hence the look at y.
        EXPECT_TRUE(std::isfinite(settings.offset.y));
    }
}

TEST_F(Md5ConvertDefs, TypesReachTheirHandlers) {
    struct typeCase_t {
        const char* type;
        const char* warning;
    };
    // No file "m" exists in the fixture's memory files, so each handler fails at loading, and the
    // wording of its own warning shows which one was reached. "PSK" and "GLB" prove that case does
    // not matter, and "obj" has no handler. The mesh "m" has no extension, so only the type key
    // can decide.
    const typeCase_t cases[] = {
        {"PSK", "Parse psk fail: m"},
        {"iqm", "Load iqm file fail: m"},
        {"smd", "Parse smd fail: m"},
        {"gltf", "Load GLTF json fail: m"},
        {"GLB", "Load GLTF json fail: m"},
        {"md5meshv6", "Parse md5mesh v6 fail: m"},
        {"obj", "Unsupported animation model type 'obj' in entityDef 'd'"},
    };
    for (const typeCase_t& c : cases) {
        SCOPED_TRACE(c.type);
        testCommon.Reset();
        vxConvertDefs local;
        vxScopedGlobal<vxDeclManager> scoped(declManager, &local);
        EXPECT_FALSE(ConvertMd5EntityDef(local.Add("d", {{"mesh", "m"}, {"type", c.type}, {"anim a", "a"}})));
        EXPECT_TRUE(Warned(c.warning)) << (testCommon.warnings.empty() ? "" : testCommon.warnings.back());
    }
}

// The map's on-demand conversion finds the definition by the model's name: an empty mesh or
// animation there warns naming it and reads nothing.
TEST_F(Md5ConvertDefs, EmptyNamesInADefinitionReadNothing) {
    defs.Add("models/a", {{"mesh", ""}, {"type", "psk"}, {"anim a", "a.psa"}});
    defs.Add("models/b", {{"mesh", "models/b.smd"}, {"anim walk", ""}});
    EXPECT_FALSE(FindMd5ConvertEntityDef("models/a"));
    EXPECT_FALSE(FindMd5ConvertEntityDef("models/b"));
    // A false result would also fit a failed read, so the count is what shows that the refusal
    // came before an empty name reached the file system.
    EXPECT_EQ(files.emptyNameReads, 0);
    EXPECT_TRUE(Warned("Empty mesh in entityDef 'models/a'"));
    EXPECT_TRUE(Warned("Empty animation 'walk' in entityDef 'models/b'"));
}

TEST_F(Md5ConvertDefs, ShortNamesFallBackToTheConvertFolder) {
    // Only the prefixed name exists, so the lookup must fail once before it succeeds. The source
    // file is absent, so the call still returns false; the psk warning further down is the proof
    // that this definition was found and its conversion begun.
    defs.Add("md5convert/models/zombie", {{"mesh", "models/zombie.psk"}, {"anim a", "a.psa"}});
    EXPECT_FALSE(FindMd5ConvertEntityDef("models/zombie"));
    EXPECT_TRUE(
        Warned("Source animation model entityDef 'models/zombie' not found, try find "
               "'md5convert/models/zombie'"));
    EXPECT_TRUE(Warned("Parse psk fail: models/zombie.psk"));
    testCommon.Reset();
    // The name holds a single backslash, and the expected warning shows it turned into a forward
    // slash before the prefix was added.
    EXPECT_FALSE(FindMd5ConvertEntityDef("models\\nothing"));
    EXPECT_TRUE(Warned("Source animation model entityDef 'md5convert/models/nothing' not found"));

    // The batch takes parsed definitions and unparsed ones named for conversion, marked "1".
    defs.Add("md5convert/b", {{"md5convert", "yes"}, {"mesh", "b.iqm"}, {"anim a", "1"}}, UNPARSED);
    defs.Add("c", {{"md5convert", "1"}, {"mesh", "c.smd"}, {"anim a", "a.smd"}});
    defs.Add("d", {{"md5convert", "1"}, {"mesh", "d.smd"}, {"anim a", "a.smd"}}, UNPARSED);
    // Drops the warnings of the lookups above, so the checks below see those of the batch alone.
    testCommon.Reset();
    vxCmdArgs args;
    args.TokenizeString("convertMd5AllDefs", false);
    ConvertMd5AllDefs_f(args);
    // The definitions sit at 0 (the zombie), 1 ("md5convert/b"), 2 ("c") and 3 ("d"). Only 1 is
    // both unparsed and named for conversion, so it alone is parsed on demand; "d" is unparsed
    // too, but its name lacks the prefix and it is passed over despite its mark.
    EXPECT_EQ(defs.parsedByIndex, std::vector<int>{1});
    EXPECT_TRUE(Warned("Parse smd fail: c.smd"));
    EXPECT_FALSE(Warned("Parse smd fail: d.smd"));
    // This one was parsed, but its mark is "yes" and not "1", so no conversion is tried.
    EXPECT_FALSE(Warned("Load iqm file fail: b.iqm"));
}

namespace {

// A save folder on disk for the removals, the other files in memory; a length query (no buffer)
// looks on disk first, then at the files found elsewhere on the search path.
class vxSaveFolderFiles : public vxConvertFiles {
public:
    // The returned pointer refers to osPath and holds only until the next call overwrites it. The
    // base folder argument is ignored: each path lands below root.
    const char* RelativePathToOSPath(const char* path, const char*) override {
        osPath = root + "/" + path;
        return osPath.c_str();
    }
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (buffer != nullptr) {
            return vxConvertFiles::ReadFile(path, buffer, timestamp);
        }
        lengthQueries++;
        // With an error code the file system calls do not throw; a failed look counts as not on
        // disk and falls through to the other files.
        std::error_code error;
        if (std::filesystem::exists(root + "/" + path, error)) {
            return static_cast<int>(std::filesystem::file_size(root + "/" + path, error));
        }
        // The 10 is just a length that says "found"; -1 says the file is nowhere.
        return elsewhere.count(path) ? 10 : -1;
    }
    // Has to be set before the first call: with an empty root the paths would begin at "/".
    std::string root;
    std::string osPath;
    std::set<std::string> elsewhere;  // found on the search path outside the save folder
    int lengthQueries = 0;
};

}  // namespace

// Cleaning deletes the save folder's copy of each output, once; a copy that is still found
// elsewhere (a hand-made file in the base folder, one inside an archive) stays with a warning,
// and the removal does not go round again for it.
TEST_F(Md5ConvertDefs, CleaningRemovesOnlyTheSaveFoldersCopies) {
    vxTempFolder save("vx_clean");
    ASSERT_TRUE(save.Created());
    vxSaveFolderFiles local;
    vxScopedGlobal<vxFileSystem> scoped(fileSystem, &local);
    local.root = save.Path();
    // An output stream does not create folders, so without this the files below would silently not
    // be written.
    std::filesystem::create_directories(save / "models/converted/a");
    for (const char* name : {"a.md5mesh", "a_wave.md5anim"}) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // on disk before the cleaning starts.
        std::ofstream(save / (std::string("models/converted/a/") + name)) << "converted";
    }
    // This gives three situations: a.md5mesh is only in the save folder, a_wave.md5anim is both
    // there and elsewhere, and a_run.md5anim is only elsewhere.
    local.elsewhere = {"models/converted/a/a_wave.md5anim", "models/converted/a/a_run.md5anim"};
    // The outputs are named after the source files, not the animation keys:
    // "models/sources/a_wave.psa" under the key "anim wave" becomes
    // "models/converted/a/a_wave.md5anim".
    const vxDecl* def = defs.Add("md5convert/a", {{"md5convert", "1"},
                                                  {"mesh", "models/sources/a.psk"},
                                                  {"savePath", "models/converted/a"},
                                                  {"anim wave", "models/sources/a_wave.psa"},
                                                  {"anim run", "models/sources/a_run.psa"}});
    CleanConvertedMd5EntityDef(def);
    EXPECT_FALSE(std::filesystem::exists(save / "models/converted/a/a.md5mesh"));
    EXPECT_FALSE(std::filesystem::exists(save / "models/converted/a/a_wave.md5anim"));
    // One mesh and two animations make three. A removal repeated for as long as the file is found
    // would not end for a_wave, since its other copy stays visible after each deletion.
    EXPECT_EQ(local.lengthQueries, 3) << "one look a file after its removal";
    EXPECT_FALSE(Warned("Converted file 'models/converted/a/a.md5mesh' is not in the save folder, left in place"));
    EXPECT_TRUE(Warned("Converted file 'models/converted/a/a_wave.md5anim' is not in the save folder, left in place"));
    EXPECT_TRUE(Warned("Converted file 'models/converted/a/a_run.md5anim' is not in the save folder, left in place"));
    EXPECT_NE(testCommon.printed.find("Remove md5mesh 'models/converted/a/a.md5mesh'\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("Clean done\n"), std::string::npos);
}

// Animations named inside their source are cleaned as the conversion names them: a dotted name
// the source holds whole keeps its dots, a number is its animation's name, and the cut name's
// file is someone else's and stays. A source that no longer loads cannot tell a whole dotted
// name from an extension: both files go.
TEST_F(Md5ConvertDefs, CleaningRemovesTheAnimationFilesTheSourceNames) {
    // Both rows start from the same five files, and removed and kept together name all five. With
    // the source loaded, "1" leads to the second animation, so walk.md5anim goes and 1.md5anim
    // stays; without it the number cannot be resolved, and the two change places.
    const struct {
        const char* what;
        bool sourceLoads;
        std::vector<std::string> removed;
        std::vector<std::string> kept;
    } cases[] = {
        {"source loads", true, {"arm.md5mesh", "run.fast.md5anim", "walk.md5anim"}, {"run.md5anim", "1.md5anim"}},
        {"source gone", false, {"arm.md5mesh", "run.fast.md5anim", "run.md5anim", "1.md5anim"}, {"walk.md5anim"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxTempFolder save("vx_clean_named");
        ASSERT_TRUE(save.Created());
        vxSaveFolderFiles local;
        vxScopedGlobal<vxFileSystem> scoped(fileSystem, &local);
        local.root = save.Path();
        // The key must equal the definition's mesh path. Leaving the entry out is all that makes
        // the source fail to load in the second row.
        if (c.sourceLoads) {
            local.files["models/sources/arm.gltf"] = NamedAnimationsGltf();
        }
        std::filesystem::create_directories(save / "out");
        for (const char* name : {"arm.md5mesh", "run.fast.md5anim", "run.md5anim", "walk.md5anim", "1.md5anim"}) {
            std::ofstream(save / (std::string("out/") + name)) << "converted";
        }
        // The fixture's manager outlives the loop's rounds, so the two rows need different names,
        // "arm_a" and "arm_b", to stay separate definitions.
        const vxDecl* def =
            defs.Add(std::string("md5convert/arm_") + (c.sourceLoads ? "a" : "b"), {{"md5convert", "1"},
                                                                                    {"mesh", "models/sources/arm.gltf"},
                                                                                    {"type", "gltf"},
                                                                                    {"savePath", "out"},
                                                                                    {"anim fast", "run.fast"},
                                                                                    {"anim second", "1"}});
        CleanConvertedMd5EntityDef(def);
        for (const std::string& name : c.removed) {
            EXPECT_FALSE(std::filesystem::exists(save / ("out/" + name))) << name;
        }
        // Catches a cleaning that deletes too much, such as one that empties the whole folder,
        // which the loop above would let pass.
        for (const std::string& name : c.kept) {
            EXPECT_TRUE(std::filesystem::exists(save / ("out/" + name))) << name;
        }
    }
}
