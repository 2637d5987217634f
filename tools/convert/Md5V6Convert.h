// Version-6 md5 models and animations converted into the version-10 records and written.
#ifndef VX_TOOLS_CONVERT_MD5V6CONVERT_H
#define VX_TOOLS_CONVERT_MD5V6CONVERT_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/models/MD5Converted.h"
#include "tools/convert/Md5V6Reader.h"

class vxMd5ConvertSettings;

// Bones become joints (parents by name, later bone wins), the transform applied. 0 with a
// warning naming the entry when a weight's bone is outside the bones, a vertex's weights leave
// the list or a bone stands before its parent.
int BuildMd5V6Mesh(const vxMd5V6Mesh& source, vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset,
                   const vxMat3* rotation, float scale);

// The channels sampled into frames against the mesh built with the same options; 0 when no
// "boundsMin" x channel gives the rate and the frame count.
int BuildMd5V6Anim(const vxMd5V6Anim& source, const vxMd5V6Mesh& sourceMesh, vxMd5ConvertAnim& anim,
                   const vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation, float scale);

// Reads, builds and writes the mesh (when writeMesh is set) and every animation; returns the
// number of files written.
int ConvertMd5V6ToMd5(const char* meshPath, int writeMesh, const vxList<vxStr>* animations, int flags,
                      const vxVec3* offset, const vxMat3* rotation, const char* saveFolder, float scale);

// The md5convert handler of "md5meshv6": 1 when the mesh and every animation were written.
int ConvertMd5V6EntityDef(const vxMd5ConvertSettings& settings);

#endif
