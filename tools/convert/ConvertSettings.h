// The settings of one model conversion (source, animations, scale, offset, rotation, origin
// bone, output folder), the console options that fill them and the output-path rule.
#ifndef VX_TOOLS_CONVERT_CONVERTSETTINGS_H
#define VX_TOOLS_CONVERT_CONVERTSETTINGS_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxCmdArgs;
class vxDecl;

// Origin-bone flags; both set means rename.
const int MD5_CONVERT_ADD_ORIGIN = 1;
const int MD5_CONVERT_RENAME_ORIGIN = 2;

// Which options the parser met.
const int CONVERT_OPTION_MESH = 1;
const int CONVERT_OPTION_SCALE = 2;
const int CONVERT_OPTION_ORIGIN = 4;
const int CONVERT_OPTION_OFFSET = 8;
const int CONVERT_OPTION_ROTATION = 16;
const int CONVERT_OPTION_ANIMATIONS = 32;
const int CONVERT_OPTION_SAVE_PATH = 64;

class vxMd5ConvertSettings {
public:
    vxMd5ConvertSettings() { Clear(); }

    // Every default: no scale (-1), no offset, identity rotation, no flags, empty texts.
    void Clear();
    // The record on the console, one field a line.
    void Print() const;
    // Sets flags, clearing add-origin when rename-origin is set too.
    void SetFlag(int flag);

    const vxDecl* entityDef;
    vxStr type;
    float scale;
    vxVec3 offset;
    vxMat3 rotation;
    int flags;
    vxStr mesh;
    vxList<vxStr> animationNames;
    vxList<vxStr> animations;
    vxStr savePath;
};

// Fills the settings from the command's options; returns the option bits met.
int ParseConvertOptions(const vxCmdArgs& args, vxMd5ConvertSettings& settings);

// Parses and prints the options, then copies each parsed value whose bit is set into the
// places given; places left null or whose bit is clear keep what they hold.
int RunConvertCommandOptions(const vxCmdArgs& args, vxStr* mesh, int* flags, float* scale, vxVec3* offset,
                             vxMat3* rotation, vxList<vxStr>* animations, vxStr* savePath);

// The source's file name below the folder (or the source itself without one), its extension
// replaced when one is given.
vxStr MakeConvertOutputPath(const char* source, const char* extension, const char* folder);

#endif
