// The map compiler's test doubles and fixture.
#include "tests/tools/mapcompiler/DmapTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "renderer/RenderWorld.h"
#include "tools/ToolCommands.h"
#include "tools/mapcompiler/Dmap.h"

// Stands in for the engine services a map compile uses: files are strings in memory, materials are
// parsed from short bodies, and the fixture drives the command handler. A test puts a map text
// into files, runs a compile and looks at what landed in written, removed and testCommon. Reads
// try files first, then written, then the base double, so a later compile step can load what an
// earlier one produced. The compiler's state is global, so the fixture resets it before and after
// a test.
int vxDmapTestFiles::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    reads.push_back(relativePath);
    auto it = files.find(relativePath);
    if (it == files.end()) {
        it = written.find(relativePath);  // what the compile wrote is read back
        if (it == written.end()) {
            return vxFileSystemDouble::ReadFile(relativePath, buffer, timestamp);
        }
    }
    if (timestamp) {
        *timestamp = 1;
    }
    // A null buffer asks just for the length. Otherwise the copy carries the closing zero, which
    // the returned size leaves out, and it comes from malloc because FreeFile hands it to free.
    if (buffer) {
        char* copy = static_cast<char*>(malloc(it->second.size() + 1));
        memcpy(copy, it->second.c_str(), it->second.size() + 1);
        *buffer = copy;
    }
    return static_cast<int>(it->second.size());
}

void vxDmapTestFiles::FreeFile(void* buffer) { free(buffer); }

namespace {

// Keeps what was written under its name when it is closed.
class vxDmapWriteFile : public vxFile_Memory {
public:
    vxDmapWriteFile(std::map<std::string, std::string>& owner, const char* fileName)
        : vxFile_Memory(fileName), files(owner), key(fileName) {}
    // The text reaches the map here and not before, so a test finds nothing until the file is
    // deleted. The map is held by reference and has to outlive the file.
    ~vxDmapWriteFile() override { files[key] = std::string(filePtr ? filePtr : "", fileSize); }

private:
    std::map<std::string, std::string>& files;
    std::string key;
};

}  // namespace

int vxDmapTestFiles::WriteFile(const char* relativePath, const void* buffer, int size, const char* basePath) {
    // A null base path is kept as an empty string, since a std::string cannot be made from null.
    writeBasePaths[relativePath] = basePath ? basePath : "";
    // Assigned by length, so zero bytes inside the data survive.
    written[relativePath].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
    return size;
}

vxFile* vxDmapTestFiles::OpenFileWrite(const char* relativePath, const char* basePath) {
    writeBasePaths[relativePath] = basePath ? basePath : "";
    return new vxDmapWriteFile(written, relativePath);
}

void vxDmapTestFiles::RemoveFile(const char* relativePath) {
    removed.push_back(relativePath);
    // The erase leaves written alone, so an output of the same name can still be read back.
    files.erase(relativePath);
}

const vxMaterial* vxDmapTestDecls::FindMaterial(const char* name, bool) {
    // A name is parsed once and then answered from the table, so repeated lookups give the same
    // pointer and tests can compare materials by address.
    auto it = materials.find(name);
    if (it != materials.end()) {
        return it->second->material.get();
    }
    const char* body = "forceOpaque";
    if (strcmp(name, "textures/test/areaportal") == 0) {
        body = "noShadows\nareaportal\ntranslucent";
    } else if (strcmp(name, "textures/test/nodraw") == 0) {
        body = "noShadows\nnonsolid";
    } else if (strcmp(name, "textures/test/discrete") == 0) {
        body = "forceOpaque\ndiscrete";
    } else if (strcmp(name, "textures/test/caulk") == 0) {
        body = "noShadows\nforceOpaque";
    } else if (strcmp(name, "textures/test/fog") == 0) {
        body = "fogLight";
    } else if (strcmp(name, "textures/test/shadowed") == 0) {
        body = "noShadows\nforceShadows\nforceOpaque";
    } else if (strcmp(name, "textures/test/mirror") == 0) {
        body = "mirror\nforceOpaque";
    } else if (strcmp(name, "textures/test/lit") == 0) {
        body = "forceOpaque\n{\nblend diffusemap\nmap _white\n}";
    } else if (strcmp(name, "textures/test/glass") == 0) {
        body = "translucent\nforceShadows\n{\nblend blend\nmap _white\n}";
    } else if (strcmp(name, "textures/test/ambientlight") == 0) {
        body = "ambientLight";
    } else if (strcmp(name, "textures/test/blendlight") == 0) {
        body = "blendLight";
    } else if (strcmp(name, "textures/test/blendshadows") == 0) {
        body = "blendLight\nforceShadows";
    }
    std::unique_ptr<vxTestMaterial>& slot = materials[name];
    slot.reset(new vxTestMaterial(std::string(name) + "\n{\n" + body + "\n}\n", name));
    return slot->material.get();
}

void vxDmapTestGameEdit::ParseLightSpawnArgs(const vxDict* args, renderLight_t* light) {
    // Has to come first: whatever the lines below don't set stays zero. An absent or empty texture
    // thus leaves the shader null.
    memset(static_cast<void*>(light), 0, sizeof(*light));
    light->axis.Identity();
    light->pointLight = true;
    args->GetVector("origin", "", light->origin);
    args->GetVector("light_radius", "300 300 300", light->lightRadius);
    light->noShadows = args->GetBool("noshadows", "0");
    const char* texture = args->GetString("texture", "");
    if (texture[0]) {
        light->shader = declManager->FindMaterial(texture, true);
    }
}

const vxDict* vxDmapTestGameEdit::FindEntityDefDict(const char* name, bool) {
    return strcmp(name, "aas_types") == 0 ? &noNavigationTypes : nullptr;
}

void DmapTest::SetUp() {
    testCommon.Reset();
    ResetDmapState();
}

void DmapTest::TearDown() { ResetDmapState(); }

void DmapTest::PutMap(const std::string& name, const vxBoxMap& map) {
    files.files["maps/" + name + ".map"] = map.Text();
}

std::string DmapTest::Dmap(const std::vector<std::string>& words) {
    vxCmdArgs args;
    std::string line = "dmap";
    // Quoting keeps each word one token: {"noFlood", "open"} becomes dmap "noFlood" "open".
    for (const std::string& w : words) {
        line += " \"" + w + "\"";
    }
    args.TokenizeString(line.c_str(), false);
    try {
        DmapCommand(args);
    } catch (const vxTestError& error) {
        return error.what();
    }
    return "";
}

bool DmapTest::Warned(const std::string& text) const {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

vxBoxMap vxBoxMapSealedRoom() {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16.0f, "textures/two_rooms/wall");
    // The start stands inside the walls, so the flood has an open leaf to begin from.
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "128 128 32"}});
    return map;
}
