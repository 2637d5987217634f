// Until their readers land, the PSK and SMD conversions say so and write nothing.
#include "tools/convert/ConvertPending.h"

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "tools/convert/ConvertSettings.h"

namespace {

// Gives each psk and smd entry point a body that warns with the format and the path and reports
// zero files. The drivers ignore their other arguments, and a result of 0 is below the one file
// RunConvertCommand expects at least, so a command that gets it is marked as failed.
int NotBuilt(const char* type, const char* path) {
    common->Warning("%s conversion is not built yet: %s", type, path);
    return 0;
}

int NotBuilt(const char* type, const vxMd5ConvertSettings& settings) { return NotBuilt(type, settings.mesh.c_str()); }

}  // namespace

int ConvertPskEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("psk", settings); }
int ConvertSmdEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("smd", settings); }

int ConvertPskToMd5(const char* mesh, int, const vxList<vxStr>*, int, const vxVec3*, const vxMat3*, const char*,
                    float) {
    return NotBuilt("psk", mesh);
}
int ConvertSmdToMd5(const char* mesh, int, const vxList<vxStr>*, int, const vxVec3*, const vxMat3*, const char*,
                    float) {
    return NotBuilt("smd", mesh);
}

// A console handler returns nothing, so the 0 is dropped and the warning is the only result.
void PskToObj_f(const vxCmdArgs& args) { NotBuilt("psk", args.Argv(1)); }
void SmdToObj_f(const vxCmdArgs& args) { NotBuilt("smd", args.Argv(1)); }
