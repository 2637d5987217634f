// The common object's configuration: the user's configuration file written back when an
// archived variable changed, flagged-variable files, and the machine specification with its
// quality presets.
#include "framework/CommonLocal.h"

#include "framework/CVarSystem.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"

void vxCommonLocal::CheckUserConfigurationLoaded() {
    keepUserConfiguration = cmdSystem->ExecLeftTextUnrun("vorn3.cfg");
    if (keepUserConfiguration) {
        Warning("vorn3.cfg did not run whole: it is not written back this session");
    }
}

void vxCommonLocal::WriteConfiguration() {
    if (!initialized || keepUserConfiguration || !(cvarSystem->GetModifiedFlags() & CVF_ARCHIVE)) {
        return;
    }
    // A journal played back ran on the configuration it recorded, not on the user's file, and
    // its settings are the recording's: the user's file stays as it was.
    if (eventLoop && eventLoop->JournalLevel() == 2) {
        return;
    }
    cvarSystem->ClearModifiedFlags(CVF_ARCHIVE);
    // An automatic write never stores developer mode.
    const bool developer = com_developer.GetBool();
    com_developer.SetBool(false);
    WriteConfigToFile("vorn3.cfg");
    com_developer.SetBool(developer);
}

// Configuration files are written whole: built in memory, then put in place of the old file
// only once every byte reached the disk, so a full disk keeps the user's configuration.
void vxCommonLocal::WriteConfigToFile(const char* filename) {
    vxFile_Memory f(filename);
    vxKeyTable::WriteBindings(&f);
    cvarSystem->WriteFlaggedVariables(CVF_ARCHIVE, "seta", &f);
    if (FS_WriteMemoryFile(f, filename, "fs_configpath") < 0) {
        Printf("Couldn't write %s.\n", filename);
    }
}

void vxCommonLocal::WriteFlaggedCVarsToFile(const char* filename, int flags, const char* setCmd) {
    vxFile_Memory f(filename);
    cvarSystem->WriteFlaggedVariables(flags, setCmd, &f);
    if (FS_WriteMemoryFile(f, filename, "fs_configpath") < 0) {
        Printf("Couldn't write %s.\n", filename);
    }
}

void vxCommonLocal::CheckMachineSpec() {
    const int ram = Sys_GetSystemRam();
    Printf("Detected\n\t%i MB of System memory\n\n", ram);
    if (ram >= 1024) {
        Printf("This system qualifies for Ultra quality!\n");
        com_machineSpec.SetInteger(3);
    } else if (ram >= 512) {
        Printf("This system qualifies for High quality!\n");
        com_machineSpec.SetInteger(2);
    } else if (ram >= 384) {
        Printf("This system qualifies for Medium quality.\n");
        com_machineSpec.SetInteger(1);
    } else {
        Printf("This system qualifies for Low quality.\n");
        com_machineSpec.SetInteger(0);
    }
}

namespace {

enum presetKind_t { PRESET_TEXT, PRESET_INT, PRESET_BOOL };

// One variable of the presets: its value at low, medium, high and ultra; null leaves the
// variable alone at that level.
struct machinePreset_t {
    const char* name;
    presetKind_t kind;
    const char* values[4];
};

const machinePreset_t machinePresets[] = {
    {"image_filter",
     PRESET_TEXT,
     {"GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_LINEAR", "GL_LINEAR_MIPMAP_LINEAR"}},
    {"image_anisotropy", PRESET_INT, {"0", "1", "8", "8"}},
    {"image_lodbias", PRESET_INT, {"0", "0", "0", "0"}},
    {"image_downSize", PRESET_INT, {"1", "0", "0", "0"}},
    {"image_forceDownSize", PRESET_INT, {nullptr, "0", "0", "0"}},
    {"image_roundDown", PRESET_INT, {"1", "1", "1", "1"}},
    {"image_preload", PRESET_INT, {"1", "1", "1", "1"}},
    {"image_useAllFormats", PRESET_INT, {"1", "1", "1", "1"}},
    {"image_usePrecompressedTextures", PRESET_INT, {"1", "1", "1", "0"}},
    {"image_useCompression", PRESET_INT, {"1", "1", "1", "0"}},
    {"image_ignoreHighQuality", PRESET_INT, {"1", nullptr, "0", "0"}},
    {"s_maxSoundsPerShader", PRESET_INT, {"1", nullptr, "0", "0"}},
    {"image_downSizeSpecular", PRESET_INT, {"1", "0", "0", "0"}},
    {"image_downSizeBump", PRESET_INT, {"1", "0", "0", "0"}},
    {"image_downSizeSpecularLimit", PRESET_INT, {"64", "64", "64", "64"}},
    {"image_downSizeBumpLimit", PRESET_INT, {"256", "256", "256", "256"}},
    {"r_mode", PRESET_INT, {"3", "3", "4", "5"}},
    {"image_useNormalCompression", PRESET_INT, {"2", "2", "0", "0"}},
    {"r_multiSamples", PRESET_INT, {"0", "0", "0", "0"}},
    {"com_purgeAll", PRESET_BOOL, {"1", "1", "1", "1"}},
    {"r_forceLoadImages", PRESET_BOOL, {"0", "0", "0", "0"}},
    {"g_decals", PRESET_BOOL, {"1", "1", "1", "1"}},
    {"g_projectileLights", PRESET_BOOL, {"1", "1", "1", "1"}},
    {"g_doubleVision", PRESET_BOOL, {"1", "1", "1", "1"}},
    {"g_muzzleFlash", PRESET_BOOL, {"1", "1", "1", "1"}},
};

}  // namespace

void vxCommonLocal::SetMachineSpec() {
    const int spec = com_machineSpec.GetInteger();
    const int level = (spec >= 1 && spec <= 3) ? spec : 0;
    for (const machinePreset_t& preset : machinePresets) {
        const char* value = preset.values[level];
        if (!value) {
            continue;
        }
        switch (preset.kind) {
            case PRESET_TEXT: cvarSystem->SetCVarString(preset.name, value, CVF_ARCHIVE); break;
            case PRESET_INT: cvarSystem->SetCVarInteger(preset.name, atoi(value), CVF_ARCHIVE); break;
            case PRESET_BOOL: cvarSystem->SetCVarBool(preset.name, value[0] == '1', CVF_ARCHIVE); break;
        }
    }
}
