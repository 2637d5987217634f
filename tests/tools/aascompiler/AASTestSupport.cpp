// The AAS compiler's test doubles and fixture.
#include "tests/tools/aascompiler/AASTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "tools/mapcompiler/Dmap.h"

// Supplies the brushes, in-memory lookups and fixture helpers with which tests drive the compiler.
// The material and declaration doubles add test entries and pass other requests to the map
// compiler's doubles, while file reads go there first and may then get a different time stamp. In
// the fixture, DefineTypes fills the dictionaries that the game edit double serves, Run turns a
// vxTestError into text, and Warned and CountPrinted search what testCommon recorded.
vxBrush* MakeCube(const vxVec3& mins, const vxVec3& maxs, int contents) {
    vxBrush* b = new vxBrush;
    vxBounds box;
    box[0] = mins;
    box[1] = maxs;
    b->InitFromBounds(box);
    b->contents = contents;
    return b;
}

const vxBrushFace* SideWithNormal(const vxBrush* brush, const vxVec3& normal) {
    for (int i = 0; i < brush->GetNumSides(); i++) {
        const vxPlane& p = brush->GetSide(i)->plane;
        // Exact comparison with no epsilon, so a normal that is off by rounding is not found.
        if (p.a == normal.x && p.b == normal.y && p.c == normal.z) {
            return brush->GetSide(i);
        }
    }
    return nullptr;
}

int vxAASTestFiles::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    const int length = vxDmapTestFiles::ReadFile(relativePath, buffer, timestamp);
    auto it = times.find(relativePath);
    // A failed read, a null timestamp or a path without an entry keeps the base class's result
    // untouched.
    if (length >= 0 && timestamp && it != times.end()) {
        *timestamp = it->second;
    }
    return length;
}

const vxMaterial* vxAASTestDecls::FindMaterial(const char* name, bool makeDefault) {
    static const struct {
        const char* name;
        const char* body;
    } kinds[] = {
        {"textures/test/water", "water\ntranslucent"},          {"textures/test/playerclip", "playerclip\nnonsolid"},
        {"textures/test/monsterclip", "monsterclip\nnonsolid"}, {"textures/test/aassolid", "aassolid\nnonsolid"},
        {"textures/test/aasobstacle", "aasobstacle\nnonsolid"}, {"textures/test/trigger", "trigger\nnonsolid"},
    };
    for (const auto& kind : kinds) {
        // Built on the first request only, so later lookups don't replace a material whose pointer
        // was already handed out. For water the text is the name, then "water" and "translucent"
        // on their own lines between braces.
        if (strcmp(name, kind.name) == 0 && materials.find(name) == materials.end()) {
            materials[name].reset(new vxTestMaterial(std::string(name) + "\n{\n" + kind.body + "\n}\n", name));
        }
    }
    return vxDmapTestDecls::FindMaterial(name, makeDefault);
}

const vxDecl* vxAASTestDecls::FindType(declType_t type, const char* name, bool makeDefault) {
    if (type == DECL_ENTITYDEF) {
        auto it = entityDefs.find(name);
        // An unknown entity definition gives null even when makeDefault is set.
        return it == entityDefs.end() ? nullptr : it->second.get();
    }
    return vxDmapTestDecls::FindType(type, name, makeDefault);
}

void vxAASTestDecls::AddEntityDef(const char* name, const vxBoxMap::keys_t& keys) {
    std::unique_ptr<vxDeclEntityDef>& def = entityDefs[name];
    // Adding a name again destroys the earlier definition, so pointers FindType returned for it
    // become invalid.
    def.reset(new vxDeclEntityDef);
    for (const auto& kv : keys) {
        def->keyValues.Set(kv.first.c_str(), kv.second.c_str());
    }
}

const vxDict* vxAASTestGameEdit::FindEntityDefDict(const char* name, bool) {
    auto it = defs.find(name);
    return it == defs.end() ? nullptr : &it->second;
}

void AASTest::SetUp() {
    // This state is global and outlives the fixture; without the reset, one test's output could
    // satisfy another's checks.
    testCommon.Reset();
    ResetDmapState();
}

void AASTest::DefineTypes(const std::vector<std::string>& types) {
    // The reference survives the insertions below because std::map never moves its elements.
    vxDict& catalogue = edit.defs["aas_types"];
    for (size_t i = 0; i < types.size(); i++) {
        // Numbering starts at 1: {"a", "b"} gives type1 = a and type2 = b.
        catalogue.Set(("type" + std::to_string(i + 1)).c_str(), types[i].c_str());
        vxDict& d = edit.defs[types[i]];
        const char* const keys[][2] = {
            {"mins", "-16 -16 0"},
            {"maxs", "16 16 72"},
            {"usePatches", "0"},
            {"writeBrushMap", "0"},
            {"playerFlood", "0"},
            {"allowSwimReachabilities", "0"},
            {"allowFlyReachabilities", "0"},
            {"gravity", "0 0 -1066"},
            {"maxStepHeight", "14"},
            {"maxBarrierHeight", "32"},
            {"maxWaterJumpHeight", "20"},
            {"maxFallHeight", "64"},
            {"minFloorCos", "0.7"},
            {"tt_barrierJump", "100"},
            {"tt_startCrouching", "100"},
            {"tt_waterJump", "100"},
            {"tt_startWalkOffLedge", "100"},
        };
        for (const auto& kv : keys) {
            d.Set(kv[0], kv[1]);
        }
        d.Set("fileExtension", types[i].c_str());
    }
}

std::string AASTest::Run(void (*handler)(const vxCmdArgs&), const std::string& line) {
    vxCmdArgs args;
    args.TokenizeString(line.c_str(), false);
    try {
        // Other exception types pass through to the caller.
        handler(args);
    } catch (const vxTestError& error) {
        return error.what();
    }
    return "";
}

bool AASTest::Warned(const std::string& text) const {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int AASTest::CountPrinted(const std::string& text) const {
    int n = 0;
    // Resumes after the whole match, so overlaps don't count: "aa" occurs twice in "aaaa". The
    // text must not be empty, or the position would never advance.
    for (size_t at = testCommon.printed.find(text); at != std::string::npos;
         at = testCommon.printed.find(text, at + text.size())) {
        n++;
    }
    return n;
}
