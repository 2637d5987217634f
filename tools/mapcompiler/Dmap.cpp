// The "dmap" command: reads the options and the map name, loads the map, runs the stages of
// every entity with geometry, and reports counts and times.
#include "tools/mapcompiler/Dmap.h"

#include <cstdlib>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "tools/ToolCommands.h"
#include "tools/mapcompiler/Areas.h"
#include "tools/mapcompiler/Brushes.h"
#include "tools/mapcompiler/ClipSides.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/EntityFlood.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/LeakFile.h"
#include "tools/mapcompiler/LightShadows.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/Optimize.h"
#include "tools/mapcompiler/OutputFile.h"
#include "tools/mapcompiler/PutPrimitives.h"
#include "tools/mapcompiler/TJunctions.h"
#include "tools/mapcompiler/TreePortals.h"

namespace {

const char* const USAGE_TEXT =
    "Usage: dmap [options] mapfile\n"
    "Options:\n"
    "noCurves          = don't process curves\n"
    "noCM              = don't create collision map\n"
    "noAAS             = don't create AAS files\n";

struct dmapRunOptions_t {
    bool noCM;
    bool noAAS;
};

// One option word; false when the word is no option (it is then the map name).
bool ReadOption(const char* word, const vxCmdArgs& args, int& i, dmapRunOptions_t& run) {
    vxDmapState& g = dmapGlobals;
    struct flagOption_t {
        const char* word;
        bool* flag;
        bool value;
        const char* echo;
    };
    const flagOption_t flags[] = {
        {"glview", &g.glview, true, nullptr},
        {"v", &g.verbose, true, "verbose = true\n"},
        {"draw", &g.drawFlag, true, "drawflag = true\n"},
        {"noFlood", &g.noFlood, true, "noFlood = true\n"},
        {"noLightCarve", &g.noLightCarve, true, "noLightCarve = true\n"},
        {"lightCarve", &g.noLightCarve, false, "noLightCarve = false\n"},
        {"noOpt", &g.noOptimize, true, "noOptimize = true\n"},
        {"verboseentities", &g.verboseEntities, true, "verboseentities = true\n"},
        {"noCurves", &g.noCurves, true, "noCurves = true\n"},
        {"noModels", &g.noModels, true, "noModels = true\n"},
        {"noClipSides", &g.noClipSides, true, "noClipSides = true\n"},
        {"noCarve", &g.fragmentSurfaces, false, "noCarve = true\n"},
        {"noCM", &run.noCM, true, "noCM = true\n"},
        {"noAAS", &run.noAAS, true, "noAAS = true\n"},
    };
    for (const flagOption_t& option : flags) {
        if (vxStr::CompareNoCase(word, option.word) == 0) {
            *option.flag = option.value;
            if (option.echo) {
                common->Printf("%s", option.echo);
            }
            return true;
        }
    }
    if (vxStr::CompareNoCase(word, "shadowOpt") == 0) {
        const bool hasValue = i + 1 < args.Argc();
        g.shadowOpt = hasValue ? atoi(args.Argv(i + 1)) : 0;
        if (hasValue) {
            i++;
        }
        common->Printf("shadowOpt = %i\n", g.shadowOpt);
        return true;
    }
    if (vxStr::CompareNoCase(word, "noTjunc") == 0) {
        g.noTJunc = true;
        g.noOptimize = true;
        common->Printf("noTJunc = true\n");
        common->Printf("forcing noOptimize = true\n");
        return true;
    }
    return vxStr::CompareNoCase(word, "editorOutput") == 0;
}

// A map name stays inside the game's folders: no parent steps, no absolute or drive path.
bool IsSafeMapName(const char* name) {
    if (name[0] == '/' || name[0] == '\\' || strchr(name, ':')) {
        return false;
    }
    vxStr path = name;
    path.BackSlashesToSlashes();
    const char* s = path.c_str();
    for (const char* p = s; (p = strstr(p, "..")) != nullptr; p += 2) {
        const bool startsPart = p == s || p[-1] == '/';
        const bool endsPart = p[2] == '\0' || p[2] == '/';
        if (startsPart && endsPart) {
            return false;
        }
    }
    return true;
}

// The collision file from the map and the ".proc" just written. An older ".cm" in the write
// folders is removed and the file built whatever lies on the search path: a file whose CRC
// matches may still hold stale material contents.
void BuildCollisionFile() {
    cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
    const unsigned int start = Sys_Milliseconds();
    // The rebuild writes the collision file anew; the old one stays until the new one is whole.
    collisionModelManager->LoadMap(dmapGlobals.mapSource, true);
    collisionModelManager->FreeMap();
    const unsigned int end = Sys_Milliseconds();
    common->Printf("-------------------------------------\n");
    common->Printf("%5.0f seconds to create collision map\n", static_cast<double>(end - start) * 0.001);
}

void ReleaseMapSource() {
    delete dmapGlobals.mapSource;
    dmapGlobals.mapSource = nullptr;
    dmapGlobals.planes.Clear();
}

}  // namespace

void PrintDmapUsage() { common->Printf("%s", USAGE_TEXT); }

void ResetDmapState() {
    // A run that a drop error ended left its data behind, the T-junction hash among it.
    ReleaseCompileData();
    FreeTjHash();
    ReleaseMapSource();
    vxDmapState& g = dmapGlobals;
    g.mapBaseName[0] = '\0';
    g.numEntities = 0;
    g.entities = nullptr;
    g.currentEntity = 0;
    g.lights.Clear();
    g.verbose = g.glview = g.noOptimize = g.verboseEntities = g.noCurves = false;
    g.fragmentSurfaces = g.noModels = g.noTJunc = g.noFlood = g.noClipSides = g.noLightCarve = false;
    g.shadowOpt = 0;
    g.optBounds.Clear();
    g.drawFlag = false;
    g.shadowTriangleTotal = 0;
    g.shadowVertexTotal = 0;
}

bool CompileEntity(vxDmapEntity* e, bool floodFill) {
    vxBspFace* faces = BuildStructuralFaceList(e->primitives);
    e->tree = FaceBSP(faces);
    MakeTreePortals(e->tree);
    FilterBrushesIntoTree(e);
    if (floodFill && !dmapGlobals.noFlood) {
        if (!FloodEntities(e->tree)) {
            common->Printf("**********************\n");
            common->Warning("******* leaked *******");
            common->Printf("**********************\n");
            LeakFile(e->tree);
            return false;
        }
        FillOutside(e);
    }
    ClipSidesByTree(e);
    FloodAreas(e);
    PutPrimitivesInAreas(e);
    BuildEntityLightStage(e);
    if (!dmapGlobals.noOptimize) {
        OptimizeEntity(e);
    } else if (!dmapGlobals.noTJunc) {
        RepairEntityTjunctions(e);
    }
    FixGlobalTjunctions(e);
    return true;
}

bool CompileAllEntities() {
    const bool verbose = dmapGlobals.verbose;
    for (dmapGlobals.currentEntity = 0; dmapGlobals.currentEntity < dmapGlobals.numEntities;
         dmapGlobals.currentEntity++) {
        vxDmapEntity* e = &dmapGlobals.entities[dmapGlobals.currentEntity];
        if (!e->primitives) {
            continue;
        }
        common->Printf("############### entity %i ###############\n", dmapGlobals.currentEntity);
        if (!CompileEntity(e, dmapGlobals.currentEntity == 0)) {
            return false;
        }
        if (!dmapGlobals.verboseEntities) {
            dmapGlobals.verbose = false;
        }
    }
    dmapGlobals.verbose = verbose;
    return true;
}

void RunDmap(const vxCmdArgs& args) {
    ResetDmapState();
    if (args.Argc() < 2) {
        PrintDmapUsage();
        return;
    }
    common->Printf("---- dmap ----\n");
    dmapGlobals.shadowOpt = 1;
    dmapGlobals.noLightCarve = true;
    dmapGlobals.fragmentSurfaces = true;
    dmapRunOptions_t run = {false, false};
    int i = 1;
    for (; i < args.Argc(); i++) {
        const char* word = args.Argv(i);
        if (word[0] == '-') {
            word++;
            if (word[0] == '\0') {
                continue;
            }
        }
        if (!ReadOption(word, args, i, run)) {
            break;
        }
    }
    if (i >= args.Argc()) {
        common->Error("usage: dmap [options] mapfile");
    }
    if (!IsSafeMapName(args.Argv(i))) {
        common->Error("'%s' is not a map name", args.Argv(i));
    }

    vxStr path = args.Argv(i);
    path.BackSlashesToSlashes();
    if (vxStr::CompareNoCaseN(path.c_str(), "maps", 4) != 0) {
        vxStr prefixed = "maps/";
        prefixed += path.c_str();
        path = prefixed;
    }
    const int length = path.Length();
    const bool region = strcmp(path.c_str() + (length > 4 ? length - 4 : 0), ".reg") == 0;
    path.StripFileExtension();
    vxStr::Copynz(dmapGlobals.mapBaseName, path.c_str(), sizeof(dmapGlobals.mapBaseName));

    // A normal compile reads the ".map" and leaves the user's region file alone.
    fileSystem->RemoveFile(FormatTempString("%s.lin", dmapGlobals.mapBaseName));

    const unsigned int start = Sys_Milliseconds();
    if (!LoadDMapFile(dmapGlobals.mapBaseName, !region)) {
        common->ToolCommandFailed();
        return;
    }
    const bool leaked = !CompileAllEntities();
    // The collision and navigation files are made from the ".proc": without a new one they
    // would be made from the old one.
    const bool failed = leaked || !WriteOutputFile();
    if (failed) {
        common->ToolCommandFailed();
    }
    ReleaseCompileData();

    common->Printf("%i total shadow triangles\n", dmapGlobals.shadowTriangleTotal);
    common->Printf("%i total shadow verts\n", dmapGlobals.shadowVertexTotal);
    const unsigned int end = Sys_Milliseconds();
    common->Printf("-----------------------\n");
    common->Printf("%5.0f seconds for dmap\n", static_cast<double>(end - start) * 0.001);
    if (!failed && !run.noCM) {
        BuildCollisionFile();
    }
    ReleaseMapSource();
    if (!failed && !run.noAAS && !region) {
        // The AAS compiler takes the last word as the map: hand it the words up to the map.
        vxCmdArgs aasArgs;
        for (int w = 0; w <= i; w++) {
            aasArgs.AppendArg(args.Argv(w));
        }
        RunAASCommand(aasArgs);
    }
}

namespace {

// Switches the console's refresh off again also when a drop error ends the compile.
struct vxRefreshOnPrintScope {
    vxRefreshOnPrintScope() { common->SetRefreshOnPrint(true); }
    ~vxRefreshOnPrintScope() { common->SetRefreshOnPrint(false); }
};

}  // namespace

void DmapCommand(const vxCmdArgs& args) {
    common->ClearWarnings("running dmap");
    {
        vxRefreshOnPrintScope refresh;
        RunDmap(args);
    }
    common->PrintWarnings();
}
