// The converters of the formats still to come: each warns and converts nothing.
#ifndef VX_TOOLS_CONVERT_CONVERTPENDING_H
#define VX_TOOLS_CONVERT_CONVERTPENDING_H

class vxMd5ConvertSettings;

int ConvertPskEntityDef(const vxMd5ConvertSettings& settings);
int ConvertSmdEntityDef(const vxMd5ConvertSettings& settings);

class vxCmdArgs;
class vxMat3;
class vxStr;
class vxVec3;
template <class T>
class vxList;

// The drivers of the same formats, with the arguments every driver takes; they write nothing.
int ConvertPskToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale);
int ConvertSmdToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale);

// Their OBJ exports.
void PskToObj_f(const vxCmdArgs& args);
void SmdToObj_f(const vxCmdArgs& args);

#endif
