// What the AAS compiler's tests share: box and cube brushes, side lookups, and a fixture with
// files in memory (with their time stamps), materials chosen by name, and navigation types the
// game edit double hands out as entity definitions.
#ifndef VX_TESTS_TOOLS_AASCOMPILER_AASTESTSUPPORT_H
#define VX_TESTS_TOOLS_AASCOMPILER_AASTESTSUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "framework/decls/DeclEntityDef.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/aascompiler/Brush.h"

// A brush of the box, windings built.
vxBrush* MakeCube(const vxVec3& mins, const vxVec3& maxs, int contents = 1);
// The first side whose normal is the given one (exactly), or null.
const vxBrushFace* SideWithNormal(const vxBrush* brush, const vxVec3& normal);

// Files with per-file time stamps (1 unless set).
class vxAASTestFiles : public vxDmapTestFiles {
public:
    std::map<std::string, int> times;
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
};

// Materials by name beside the map compiler's: "textures/test/water", "textures/test/playerclip",
// "textures/test/monsterclip", "textures/test/aassolid", "textures/test/aasobstacle",
// "textures/test/trigger" with those contents.
// Entity definitions added by name answer the game's lookups.
class vxAASTestDecls : public vxDmapTestDecls {
public:
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override;
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override;
    void AddEntityDef(const char* name, const vxBoxMap::keys_t& keys);

    std::map<std::string, std::unique_ptr<vxDeclEntityDef>> entityDefs;
};

// Entity definitions by name: "aas_types" and the navigation types.
class vxAASTestGameEdit : public vxDmapTestGameEdit {
public:
    std::map<std::string, vxDict> defs;
    const vxDict* FindEntityDefDict(const char* name, bool makeDefault) override;
};

class AASTest : public testing::Test {
protected:
    void SetUp() override;

    // "aas_types" with the types in order and each type as def/aas.def's aas48 with its
    // extension.
    void DefineTypes(const std::vector<std::string>& types);
    void PutMap(const std::string& name, const vxBoxMap& map) { files.files["maps/" + name + ".map"] = map.Text(); }
    // Runs a command line through the handler; the text of the error that ended it, or empty.
    std::string Run(void (*handler)(const vxCmdArgs&), const std::string& line);
    bool Printed(const std::string& text) const { return testCommon.printed.find(text) != std::string::npos; }
    bool Warned(const std::string& text) const;
    int CountPrinted(const std::string& text) const;

    vxAASTestFiles files;
    vxAASTestDecls decls;
    vxImageManagerDouble images;
    vxAASTestGameEdit edit;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    vxScopedGlobal<vxGameEdit> installEdit{gameEdit, &edit};
};

#endif
