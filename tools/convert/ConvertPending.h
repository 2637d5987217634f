// The converters of the formats still to come: each warns and converts nothing.
#ifndef VX_TOOLS_CONVERT_CONVERTPENDING_H
#define VX_TOOLS_CONVERT_CONVERTPENDING_H

class vxMd5ConvertSettings;

int ConvertIqmEntityDef(const vxMd5ConvertSettings& settings);
int ConvertGltfEntityDef(const vxMd5ConvertSettings& settings);

class vxCmdArgs;
class vxMat3;
class vxStr;
class vxVec3;
template <class T>
class vxList;

// The drivers of the same formats, with the arguments every driver takes; they write nothing.
int ConvertIqmToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale);
int ConvertGltfToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                     const vxMat3* rotation, const char* savePath, float scale);

// Their OBJ exports.
void IqmToObj_f(const vxCmdArgs& args);
void GltfToObj_f(const vxCmdArgs& args);

#endif
