// The AAS compiler's console commands: "runAAS", "runAASDir", "runReach" and "runSingleAAS".
// Each reads its options over the settings of every navigation type listed under "aas_types"
// and compiles (or recomputes) that type for the map.
#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "game/GameEdit.h"
#include "game/ai/AASSettings.h"
#include "tools/ToolCommands.h"
#include "tools/ToolPaths.h"
#include "tools/aascompiler/AASBuild.h"

namespace {

// Turns a console line into builds: for one map or a folder of maps, each type's dictionary gives
// the base settings, and command-line options, where the command takes them, are laid on top. The
// map name and the settings then go to a vxAASBuild, which lives for the whole command and is
// reused for every type. Warnings are cleared before the work and printed after it, and the build
// is reset last. A type without a dictionary costs a warning and is skipped, while a missing type
// list or a bad map name raises an error.
const char* const RUN_AAS_OPTIONS =
    "options:\n"
    "  -usePatches        = use bezier patches for collision detection.\n"
    "  -writeBrushMap     = write a brush map with the AAS geometry.\n"
    "  -playerFlood       = use player spawn points as valid AAS positions.\n";

const char* const TYPE_SEPARATOR = "=======================================================\n";

// Switches the console's refresh off again also when an error ends the command.
struct vxAASRefreshScope {
    // The object sits in an inner block of each command, so the refresh is already off when the
    // warnings are printed.
    vxAASRefreshScope() { common->SetRefreshOnPrint(true); }
    ~vxAASRefreshScope() { common->SetRefreshOnPrint(false); }
};

// Names stay inside the game's folders.
void CheckMapName(const char* name) {
    if (!Tool_IsRelativeFileName(name)) {
        common->Error("'%s' is not a map name", name);
    }
}

// Callers pass the result on without a null check, so they depend on the error leaving the
// command.
const vxDict* FindTypeCatalogue() {
    const vxDict* types = gameEdit->FindEntityDefDict("aas_types", false);
    if (!types) {
        common->Error("Unable to find entityDef for 'aas_types'");
    }
    return types;
}

// The type's settings from def/aas.def; false, with a warning, when it is missing.
bool ReadTypeSettings(const char* typeName, vxAASSettings& settings) {
    const vxDict* dict = gameEdit->FindEntityDefDict(typeName, false);
    if (!dict) {
        common->Warning("Unable to find '%s' in def/aas.def", typeName);
        return false;
    }
    settings.FromDict(typeName, dict);
    return true;
}

// Backslashes become slashes and "maps/" is put in front unless the name starts with "maps".
vxStr MapNameFromArgument(const char* argument) {
    CheckMapName(argument);
    vxStr name = argument;
    name.BackSlashesToSlashes();
    // Only the first four letters are compared, without regard to case: "base\room" becomes
    // "maps/base/room", while "Maps/room" stays as it is.
    if (vxStr::CompareNoCaseN(name.c_str(), "maps", 4) != 0) {
        vxStr prefixed = "maps/";
        prefixed += name.c_str();
        name = prefixed;
    }
    return name;
}

// The next "type" key after the given one, or null.
const vxKeyValue* NextTypeKey(const vxDict* types, const vxKeyValue* after) {
    // Passing null starts at the first match, which is how the loops below begin.
    return types->MatchPrefix("type", after);
}

}  // namespace

// Switches on each setting named on the command line and returns the index of the last argument,
// where the map name is expected. It can only set a flag to true, so a flag the type's dictionary
// has switched on stays on.
int ApplyCompileOptions(const vxCmdArgs& args, vxAASSettings& settings) {
    struct option_t {
        const char* word;
        // A member pointer lets one loop set any of the flags; a new bool option needs just a new
        // row in the table.
        bool vxAASSettings::*setting;
        const char* echo;
    };
    static const option_t options[] = {
        {"usePatches", &vxAASSettings::usePatches, "usePatches = true\n"},
        {"writeBrushMap", &vxAASSettings::writeBrushMap, "writeBrushMap = true\n"},
        {"playerFlood", &vxAASSettings::playerFlood, "playerFlood = true\n"},
        {"noOptimize", &vxAASSettings::noOptimize, "noOptimize = true\n"},
    };
    // Index 0 is the command's own name. The map name passes through this loop too, so a word that
    // matches no option is ignored without a message.
    for (int i = 1; i < args.Argc(); i++) {
        vxStr word = args.Argv(i);
        // The dash is optional and case does not matter: "-usePatches" and "usepatches" both
        // match.
        word.StripLeading('-');
        for (const option_t& option : options) {
            if (vxStr::CompareNoCase(word.c_str(), option.word) == 0) {
                settings.*option.setting = true;
                common->Printf("%s", option.echo);
            }
        }
    }
    // For "runAAS -usePatches room" Argc() is 3, so the result is 2, the index of "room".
    return args.Argc() - 1;
}

void RunAASCommand(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("runAAS [options] <mapfile>\n%s", RUN_AAS_OPTIONS);
        return;
    }
    common->ClearWarnings("compiling AAS");
    vxAASBuild build;
    {
        vxAASRefreshScope refresh;
        const vxDict* types = FindTypeCatalogue();
        vxAASSettings settings;
        for (const vxKeyValue* kv = NextTypeKey(types, nullptr); kv;) {
            if (ReadTypeSettings(kv->GetValue().c_str(), settings)) {
                // Must follow the reading of the type's settings, so that the options are laid
                // over them, and is repeated for each type because the settings are read anew.
                const int mapArg = ApplyCompileOptions(args, settings);
                build.CompileType(MapNameFromArgument(args.Argv(mapArg)), &settings);
            }
            // The step to the next key is made inside the body so that the separator is printed
            // only when another type follows.
            kv = NextTypeKey(types, kv);
            if (kv) {
                common->Printf("%s", TYPE_SEPARATOR);
            }
        }
    }
    common->PrintWarnings();
    build.Reset();
}

void RunSingleAASCommand(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("runAAS [options] <aas_type> <mapfile>\n%s", RUN_AAS_OPTIONS);
        return;
    }
    common->ClearWarnings("compiling AAS");
    vxAASBuild build;
    {
        vxAASRefreshScope refresh;
        vxAASSettings settings;
        // The type is the last argument but one: in "runSingleAAS -usePatches aas_x room" Argc()
        // is 4, so index 2 names the type and index 3 the map.
        const char* typeName = args.Argv(args.Argc() - 2);
        if (ReadTypeSettings(typeName, settings)) {
            const int mapArg = ApplyCompileOptions(args, settings);
            build.CompileType(MapNameFromArgument(args.Argv(mapArg)), &settings);
        }
        common->Printf("%s", TYPE_SEPARATOR);
    }
    common->PrintWarnings();
    build.Reset();
}

void RunAASDirCommand(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("runAASDir <folder>\n");
        return;
    }
    common->ClearWarnings("compiling AAS");
    vxAASBuild build;
    {
        vxAASRefreshScope refresh;
        const vxDict* types = FindTypeCatalogue();
        // The folder is given relative to "maps/", which is put in front without looking for an
        // existing prefix.
        CheckMapName(args.Argv(1));
        vxStr folder = "maps/";
        folder += args.Argv(1);
        vxFileList* mapFiles = fileSystem->ListFiles(folder.c_str(), ".map", false, false);
        vxAASSettings settings;
        // A null list counts as an empty folder. Every type is compiled for one map before the
        // next map is begun, each with its dictionary's settings alone, as this command takes no
        // options.
        for (int i = 0; mapFiles && i < mapFiles->GetNumFiles(); i++) {
            vxStr mapName = folder;
            mapName += "/";
            mapName += mapFiles->GetFile(i);
            for (const vxKeyValue* kv = NextTypeKey(types, nullptr); kv;) {
                if (ReadTypeSettings(kv->GetValue().c_str(), settings)) {
                    build.CompileType(mapName, &settings);
                }
                kv = NextTypeKey(types, kv);
                if (kv) {
                    common->Printf("%s", TYPE_SEPARATOR);
                }
            }
            if (i + 1 < mapFiles->GetNumFiles()) {
                common->Printf("%s", TYPE_SEPARATOR);
            }
        }
        fileSystem->FreeFileList(mapFiles);
    }
    common->PrintWarnings();
    build.Reset();
}

void RunReachCommand(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("runReach [options] <mapfile>\n");
        return;
    }
    common->ClearWarnings("calculating AAS reachability");
    vxAASBuild build;
    {
        vxAASRefreshScope refresh;
        const vxDict* types = FindTypeCatalogue();
        vxAASSettings settings;
        for (const vxKeyValue* kv = NextTypeKey(types, nullptr); kv;) {
            if (ReadTypeSettings(kv->GetValue().c_str(), settings)) {
                const int mapArg = ApplyCompileOptions(args, settings);
                CheckMapName(args.Argv(mapArg));
                // Unlike MapNameFromArgument, this adds the prefix unconditionally and leaves
                // backslashes alone, so the argument is a name below "maps/".
                vxStr name = "maps/";
                name += args.Argv(mapArg);
                build.RecomputeReachability(name, &settings);
            }
            kv = NextTypeKey(types, kv);
            if (kv) {
                common->Printf("%s", TYPE_SEPARATOR);
            }
        }
    }
    common->PrintWarnings();
    build.Reset();
}
