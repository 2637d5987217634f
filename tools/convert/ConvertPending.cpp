// Until their readers land, the IQM and glTF conversions say so and write nothing.
#include "tools/convert/ConvertPending.h"

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "tools/convert/ConvertSettings.h"

namespace {

int NotBuilt(const char* type, const char* path) {
    common->Warning("%s conversion is not built yet: %s", type, path);
    return 0;
}

int NotBuilt(const char* type, const vxMd5ConvertSettings& settings) { return NotBuilt(type, settings.mesh.c_str()); }

}  // namespace

int ConvertIqmEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("iqm", settings); }
int ConvertGltfEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("gltf", settings); }

int ConvertIqmToMd5(const char* mesh, int, const vxList<vxStr>*, int, const vxVec3*, const vxMat3*, const char*,
                    float) {
    return NotBuilt("iqm", mesh);
}
int ConvertGltfToMd5(const char* mesh, int, const vxList<vxStr>*, int, const vxVec3*, const vxMat3*, const char*,
                     float) {
    return NotBuilt("gltf", mesh);
}

void IqmToObj_f(const vxCmdArgs& args) { NotBuilt("iqm", args.Argv(1)); }
void GltfToObj_f(const vxCmdArgs& args) { NotBuilt("gltf", args.Argv(1)); }
