// Until their readers land, the PSK, IQM, SMD and glTF conversions say so and write nothing.
#include "tools/convert/ConvertPending.h"

#include "framework/Common.h"
#include "tools/convert/ConvertSettings.h"

namespace {

int NotBuilt(const char* type, const vxMd5ConvertSettings& settings) {
    common->Warning("%s conversion is not built yet: %s", type, settings.mesh.c_str());
    return 0;
}

}  // namespace

int ConvertPskEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("psk", settings); }
int ConvertIqmEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("iqm", settings); }
int ConvertSmdEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("smd", settings); }
int ConvertGltfEntityDef(const vxMd5ConvertSettings& settings) { return NotBuilt("gltf", settings); }
