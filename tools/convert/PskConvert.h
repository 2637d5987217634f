// PSK skeletal meshes and PSA animations converted to md5mesh and md5anim text, the driver of
// one conversion, its entityDef handler and the OBJ export command.
#ifndef VX_TOOLS_CONVERT_PSKCONVERT_H
#define VX_TOOLS_CONVERT_PSKCONVERT_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/models/MD5Converted.h"

class vxCmdArgs;
class vxMd5ConvertSettings;
class vxPskReader;
class vxPsaReader;

// The mesh from a loaded PSK; false after a warning naming the entry a bad file gets wrong.
bool R_LoadPSK(const vxPskReader& psk, vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation,
               float scale);
// The first animation of a loaded PSA against the mesh R_LoadPSK made with the same options.
bool R_LoadPSA(const vxPsaReader& psa, const vxPskReader& psk, vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh,
               int flags, const vxVec3* offset, const vxMat3* rotation, float scale);

// The number of files written.
int ConvertPskToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale);
// 1 when the mesh and every animation were written.
int ConvertPskEntityDef(const vxMd5ConvertSettings& settings);

// "pskToObj": the PSK as OBJ text beside its name, one vertex a corner.
void PskToObj_f(const vxCmdArgs& args);

#endif
