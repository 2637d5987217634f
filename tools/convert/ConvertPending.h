// The converters of the formats still to come: each warns and converts nothing.
#ifndef VX_TOOLS_CONVERT_CONVERTPENDING_H
#define VX_TOOLS_CONVERT_CONVERTPENDING_H

class vxMd5ConvertSettings;

int ConvertPskEntityDef(const vxMd5ConvertSettings& settings);
int ConvertIqmEntityDef(const vxMd5ConvertSettings& settings);
int ConvertSmdEntityDef(const vxMd5ConvertSettings& settings);
int ConvertGltfEntityDef(const vxMd5ConvertSettings& settings);

#endif
