// The converter commands: one handler family for the mesh and animation commands, whose members
// differ only in their driver, usage threshold, mesh switch and usage text.
#include "tools/convert/ConvertCommands.h"

#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuildConvert.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/GltfConvert.h"
#include "tools/convert/IqmConvert.h"
#include "tools/convert/Md5ConvertDefs.h"
#include "tools/convert/Md5V6Convert.h"
#include "tools/convert/PskConvert.h"
#include "tools/convert/SmdConvert.h"

namespace {

// Turns console arguments into one driver call and judges the number of files the driver reports.
// Each CONVERT_COMMAND line makes a handler with a constant record, and these handlers share
// RunConvertCommand, which reads the options, refuses bad input, calls the driver and marks the
// command as failed when fewer files than due were written. The Register functions then bind
// handlers to console names. The OBJ and entityDef handlers are registered here too, but without
// such a record.
typedef int (*convertDriver_t)(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                               const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale);
// A driver whose empty animation list means every animation of the file, which it counts.
typedef int (*countingDriver_t)(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                                const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale,
                                int* animationsDue);

// The bracket opened before -scale stays open here; each usage string closes it, after the
// animation arguments where the command takes them. The joined text is used as a Printf format, so
// a percent sign added here would be read as a conversion.
#define CONVERT_OPTIONS_USAGE                                                                                     \
    "[-scale <scale> -addOrigin -renameOrigin -offset <\"x-axis y-axis z-axis\"> -rotation <\"pitch yaw roll\"> " \
    "-savePath <output path>"

// The single %s in a usage string receives the command's name, so one text serves both the
// combined and the animation-only command of a format.
const char* const USAGE_V6_ANIM =
    "Usage: %s <v6 md5mesh file> " CONVERT_OPTIONS_USAGE " [-animation] <v6 md5anim>......]\n";
const char* const USAGE_V6_MESH = "Usage: %s <v6 md5mesh file> " CONVERT_OPTIONS_USAGE "]\n";
const char* const USAGE_PSK_ANIM = "Usage: %s <psk file> " CONVERT_OPTIONS_USAGE " [-animation] <psa>......]\n";
const char* const USAGE_PSK_MESH = "Usage: %s <psk file> " CONVERT_OPTIONS_USAGE "]\n";
const char* const USAGE_IQM_ANIM =
    "Usage: %s <iqm file> " CONVERT_OPTIONS_USAGE " [ [-animation] <animation name or index>......] ]\n";
const char* const USAGE_IQM_MESH = "Usage: %s <iqm file> " CONVERT_OPTIONS_USAGE "]\n";
const char* const USAGE_SMD_ANIM = "Usage: %s <smd file> " CONVERT_OPTIONS_USAGE " [-animation] <smd>......]\n";
const char* const USAGE_SMD_MESH = "Usage: %s <smd file> " CONVERT_OPTIONS_USAGE "]\n";
const char* const USAGE_GLTF_ANIM =
    "Usage: %s <gltf/glb file> " CONVERT_OPTIONS_USAGE " [ [-animation] <animation name or index>......] ]\n";
const char* const USAGE_GLTF_MESH = "Usage: %s <gltf/glb file> " CONVERT_OPTIONS_USAGE "]\n";

// CONVERT_COMMAND fills this record by position, so the order of the fields must match its
// initializer.
struct convertCommand_t {
    // Set for each command, but not called when counting is set as well.
    convertDriver_t driver;
    countingDriver_t counting;  // null: the driver writes what the command names
    // The count includes the command's own name: 1 demands a source file, 2 a source and something
    // more. The IQM and glTF animation commands use 1 because naming no animation means all of
    // them.
    int usageArgs;              // at most this many arguments print the usage
    // 1 or 0; an int because it is also added to the number of files due.
    int writeMesh;
    // When false, the option parser and the driver both get a null list, not an empty one, since
    // an empty list can mean every animation.
    bool animations;
    const char* usage;
};

// Failure is reported through ToolCommandFailed, as there is no return value. The two exits that
// print the usage do not call it.
void RunConvertCommand(const vxCmdArgs& args, const convertCommand_t& member) {
    if (args.Argc() <= member.usageArgs) {
        common->Printf(member.usage, args.Argv(0));
        return;
    }
    vxStr mesh;
    int flags = 0;
    // Unlike the offset and rotation, the scale is handed on without a test of whether it was
    // given, so the driver sees -1 when the options leave it alone.
    float scale = -1.0f;
    vxVec3 offset(0.0f, 0.0f, 0.0f);
    vxMat3 rotation = mat3Identity;
    vxList<vxStr> animations;
    vxStr savePath;
    const int bits = RunConvertCommandOptions(args, &mesh, &flags, &scale, &offset, &rotation,
                                              member.animations ? &animations : nullptr, &savePath);
    // The argument count alone cannot show that a source was named, as options count towards it
    // too.
    if (mesh.Length() == 0) {
        common->Printf(member.usage, args.Argv(0));
        return;
    }
    // Checked for the whole list before the driver runs, so an empty name in third place does not
    // leave the first two animations already written.
    for (int a = 0; a < animations.Num(); a++) {
        if (animations[a].Length() == 0) {
            common->Warning("%s: empty animation name", args.Argv(0));
            common->ToolCommandFailed();
            return;
        }
    }
    // A null pointer tells the driver that the option was not given. The bit decides and not the
    // value, so an offset of 0 0 0 that was typed is still passed on.
    const vxVec3* offsetGiven = (bits & CONVERT_OPTION_OFFSET) ? &offset : nullptr;
    const vxMat3* rotationGiven = (bits & CONVERT_OPTION_ROTATION) ? &rotation : nullptr;
    const vxList<vxStr>* animationList = member.animations ? &animations : nullptr;
    // Every file due is written, or the run says it failed; an empty list of an IQM or glTF
    // source's animations means all of them, each due.
    int animationsDue = animations.Num();
    int written;
    // A counting driver may replace animationsDue, since only it knows how many animations the
    // file holds. With a plain driver it stays at the number named on the command line.
    if (member.counting != nullptr) {
        written = member.counting(mesh.c_str(), member.writeMesh, animationList, flags, offsetGiven, rotationGiven,
                                  savePath.c_str(), scale, &animationsDue);
    } else {
        written = member.driver(mesh.c_str(), member.writeMesh, animationList, flags, offsetGiven, rotationGiven,
                                savePath.c_str(), scale);
    }
    // The mesh, if wanted, plus the animations: writeMesh 1 with three named animations makes 4
    // files due.
    int expected = member.writeMesh + animationsDue;
    // An animation-only command given options but no animation would expect 0 files, and writing
    // none would then pass as success. The floor of 1 makes that run fail.
    if (expected < 1) {
        expected = 1;
    }
    if (written < expected) {
        // The driver has warned about each file already; this line sums up.
        common->Printf("%s: %d of %d files converted from %s\n", args.Argv(0), written, expected, mesh.c_str());
        common->ToolCommandFailed();
    }
}

// A console handler receives only the arguments, so each command needs a function of its own; the
// static record inside it tells the shared code which command is running.
#define CONVERT_COMMAND(name, driver, counting, usageArgs, writeMesh, animations, usage)                    \
    void name(const vxCmdArgs& args) {                                                                      \
        static const convertCommand_t member = {driver, counting, usageArgs, writeMesh, animations, usage}; \
        RunConvertCommand(args, member);                                                                    \
    }

// Each format has three lines: mesh with animations, animations alone, mesh alone. PskPsaToMd5_f
// has a limit of 2 and prints its usage when given just a file, while GltfToMd5_f has a limit of 1
// and goes on to convert.
CONVERT_COMMAND(Md5V6ToV10_f, ConvertMd5V6ToMd5, nullptr, 2, 1, true, USAGE_V6_ANIM)
CONVERT_COMMAND(Md5AnimV6ToV10_f, ConvertMd5V6ToMd5, nullptr, 2, 0, true, USAGE_V6_ANIM)
CONVERT_COMMAND(Md5MeshV6ToV10_f, ConvertMd5V6ToMd5, nullptr, 1, 1, false, USAGE_V6_MESH)
CONVERT_COMMAND(PskPsaToMd5_f, ConvertPskToMd5, nullptr, 2, 1, true, USAGE_PSK_ANIM)
CONVERT_COMMAND(PsaToMd5Anim_f, ConvertPskToMd5, nullptr, 2, 0, true, USAGE_PSK_ANIM)
CONVERT_COMMAND(PskToMd5Mesh_f, ConvertPskToMd5, nullptr, 1, 1, false, USAGE_PSK_MESH)
CONVERT_COMMAND(IqmToMd5_f, ConvertIqmToMd5, ConvertIqmToMd5Counting, 1, 1, true, USAGE_IQM_ANIM)
CONVERT_COMMAND(IqmToMd5Anim_f, ConvertIqmToMd5, ConvertIqmToMd5Counting, 1, 0, true, USAGE_IQM_ANIM)
CONVERT_COMMAND(IqmToMd5Mesh_f, ConvertIqmToMd5, ConvertIqmToMd5Counting, 1, 1, false, USAGE_IQM_MESH)
CONVERT_COMMAND(SmdToMd5_f, ConvertSmdToMd5, nullptr, 2, 1, true, USAGE_SMD_ANIM)
CONVERT_COMMAND(SmdToMd5Anim_f, ConvertSmdToMd5, nullptr, 2, 0, true, USAGE_SMD_ANIM)
CONVERT_COMMAND(SmdToMd5Mesh_f, ConvertSmdToMd5, nullptr, 1, 1, false, USAGE_SMD_MESH)
CONVERT_COMMAND(GltfToMd5_f, ConvertGltfToMd5, ConvertGltfToMd5Counting, 1, 1, true, USAGE_GLTF_ANIM)
CONVERT_COMMAND(GltfToMd5Anim_f, ConvertGltfToMd5, ConvertGltfToMd5Counting, 1, 0, true, USAGE_GLTF_ANIM)
CONVERT_COMMAND(GltfToMd5Mesh_f, ConvertGltfToMd5, ConvertGltfToMd5Counting, 1, 1, false, USAGE_GLTF_MESH)

void Add(const char* name, cmdHandlerFn handler, const char* description, argCompletionFn completion) {
    // Sets the renderer flag in one place for each command registered below. The completion may be
    // null.
    cmdSystem->AddCommand(name, handler, CMDF_RENDERER, description, completion);
}

}  // namespace

// A completion callback has no parameter for the declaration type, so this wrapper fixes it to
// entity definitions.
void ArgCompletion_EntityDefName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_ENTITYDEF);
}

void RegisterMd5V6ConvertCommands() {
    Add("md5meshV6ToV10", Md5MeshV6ToV10_f, "Convert md5mesh v6 to v10", ArgCompletion_Md5Mesh);
    Add("md5animV6ToV10", Md5AnimV6ToV10_f, "Convert md5anim v6 to v10", ArgCompletion_Md5MeshAnim);
    Add("md5V6ToV10", Md5V6ToV10_f, "Convert md5mesh/md5anim v6 to v10", ArgCompletion_Md5MeshAnim);
}

void RegisterPskConvertCommands() {
    Add("pskToMd5mesh", PskToMd5Mesh_f, "Convert psk to md5mesh", ArgCompletion_Psk);
    Add("psaToMd5anim", PsaToMd5Anim_f, "Convert psa to md5anim", ArgCompletion_PskPsa);
    Add("pskPsaToMd5", PskPsaToMd5_f, "Convert psk/psa to md5mesh/md5anim", ArgCompletion_PskPsa);
    Add("pskToObj", PskToObj_f, "Convert psk to obj", ArgCompletion_Psk);
}

// One completion serves all four commands, because IQM animations are picked by name or index
// inside the same file, not from files of their own as with psa.
void RegisterIqmConvertCommands() {
    Add("iqmToMd5mesh", IqmToMd5Mesh_f, "Convert iqm to md5mesh", ArgCompletion_Iqm);
    Add("iqmToMd5anim", IqmToMd5Anim_f, "Convert iqm to md5anim", ArgCompletion_Iqm);
    Add("iqmToMd5", IqmToMd5_f, "Convert iqm to md5mesh/md5anim", ArgCompletion_Iqm);
    Add("iqmToObj", IqmToObj_f, "Convert iqm to obj", ArgCompletion_Iqm);
}

void RegisterSmdConvertCommands() {
    Add("smdToMd5mesh", SmdToMd5Mesh_f, "Convert smd to md5mesh", ArgCompletion_Smd);
    Add("smdToMd5anim", SmdToMd5Anim_f, "Convert smd to md5anim", ArgCompletion_Smd);
    Add("smdToMd5", SmdToMd5_f, "Convert smd to md5mesh/md5anim", ArgCompletion_Smd);
    Add("smdToObj", SmdToObj_f, "Convert smd to obj", ArgCompletion_Smd);
}

void RegisterGltfConvertCommands() {
    Add("gltfToMd5mesh", GltfToMd5Mesh_f, "Convert gltf/glb to md5mesh", ArgCompletion_Gltf);
    Add("gltfToMd5anim", GltfToMd5Anim_f, "Convert gltf/glb to md5anim", ArgCompletion_Gltf);
    Add("gltfToMd5", GltfToMd5_f, "Convert gltf/glb to md5mesh/md5anim", ArgCompletion_Gltf);
    Add("gltfToObj", GltfToObj_f, "Convert gltf/glb to obj", ArgCompletion_Gltf);
}

void RegisterMd5ConvertDefCommands() {
    Add("convertMd5Def", ConvertMd5Def_f, "Convert other type animation model entityDef to md5mesh/md5anim",
        ArgCompletion_EntityDefName);
    Add("cleanConvertedMd5", CleanConvertedMd5_f, "Clean converted md5mesh/md5anim", ArgCompletion_EntityDefName);
    // No completion is given, as the command covers all definitions and there is no single name to
    // offer.
    Add("convertMd5AllDefs", ConvertMd5AllDefs_f,
        "Convert all other type animation models entityDef to md5mesh/md5anim", nullptr);
}
