// What the map compiler's tests share: map texts and removals kept in memory, materials parsed
// from small bodies chosen by name, lights read from "origin", "light_radius", "noshadows" and
// "texture", and a fixture that installs them, runs "dmap" command lines and releases the
// compiler's state afterwards.
#ifndef VX_TESTS_TOOLS_MAPCOMPILER_DMAPTESTSUPPORT_H
#define VX_TESTS_TOOLS_MAPCOMPILER_DMAPTESTSUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/BoxMap.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GameEditDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

class vxDmapTestFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> removed;
    std::vector<std::string> reads;
    // What OpenFileWrite wrote, by name, once the file is closed; and the base path it named.
    std::map<std::string, std::string> written;
    std::map<std::string, std::string> writeBasePaths;
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
    vxFile* OpenFileWrite(const char* relativePath, const char* basePath) override;
    int WriteFile(const char* relativePath, const void* buffer, int size, const char* basePath) override;
    void FreeFile(void* buffer) override;
    void RemoveFile(const char* relativePath) override;
};

// Materials by name: "textures/test/areaportal" an area portal, "textures/test/nodraw" without
// stages (translucent), "textures/test/caulk" opaque and never drawn, "textures/test/discrete"
// discrete, "textures/test/fog" a fog light, "textures/test/shadowed" no stages but forced
// shadows, "textures/test/mirror" a subview, "textures/test/lit" with a diffuse stage (lights
// carve it), "textures/test/glass" translucent with a blended stage and forced shadows,
// "textures/test/ambientlight" and "textures/test/blendlight" light kinds ("blendshadows" a blend
// light that forces shadows); anything else opaque.
class vxDmapTestDecls : public vxMaterialDeclsDouble {
public:
    const vxMaterial* FindMaterial(const char* name, bool makeDefault) override;
    std::map<std::string, std::unique_ptr<vxTestMaterial>> materials;
};

// An empty navigation catalogue, so the AAS step of a compile has no type to build.
class vxDmapTestGameEdit : public vxGameEditDouble {
public:
    void ParseLightSpawnArgs(const vxDict* args, renderLight_t* light) override;
    const vxDict* FindEntityDefDict(const char* name, bool makeDefault) override;
    vxDict noNavigationTypes;
};

class DmapTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the map as "maps/<name>.map".
    void PutMap(const std::string& name, const vxBoxMap& map);
    // Runs the words as a "dmap" command line through the command handler; the text of a drop
    // error that ended it, or empty.
    std::string Dmap(const std::vector<std::string>& words);
    bool Printed(const std::string& text) const { return testCommon.printed.find(text) != std::string::npos; }
    bool Warned(const std::string& text) const;

    vxDmapTestFiles files;
    vxDmapTestDecls decls;
    vxImageManagerDouble images;
    vxDmapTestGameEdit edit;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
    vxScopedGlobal<vxGameEdit> installEdit{gameEdit, &edit};
};

// A sealed room of 256 × 256 × 128 inside, walls 16 thick, with a player start in it.
vxBoxMap vxBoxMapSealedRoom();

#endif
