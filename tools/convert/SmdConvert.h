// SMD models and animations converted to md5mesh and md5anim text: the Euler rule, the driver
// of one conversion, its entityDef handler and the OBJ export command. The builders themselves
// are the reader's ToMd5Mesh and ToMd5Anim.
#ifndef VX_TOOLS_CONVERT_SMDCONVERT_H
#define VX_TOOLS_CONVERT_SMDCONVERT_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

class vxCmdArgs;
class vxMd5ConvertSettings;

// Radians about x, then y, then z; the result's w is never above 0.
vxQuat SmdEulerToQuat(const vxVec3& euler);

// The number of files written.
int ConvertSmdToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale);
// 1 when the mesh and every animation were written.
int ConvertSmdEntityDef(const vxMd5ConvertSettings& settings);

// "smdToObj": the SMD's triangles as OBJ text beside its name.
void SmdToObj_f(const vxCmdArgs& args);

#endif
