// Every animation of a loaded IQM file or glTF document converted into a list kept in memory.
#ifndef VX_TOOLS_CONVERT_CONVERTALLANIMS_H
#define VX_TOOLS_CONVERT_CONVERTALLANIMS_H

#include "core/lib/List.h"

class vxGltfReader;
class vxIqmReader;
class vxMat3;
class vxMd5ConvertAnim;
class vxMd5ConvertMesh;
class vxVec3;

// Appends each animation that converts, in file order, to the list; a failed one warns
// "Animation '%s' convert fail" and leaves no entry. Returns the number appended.
int ConvertAllIqmAnims(const vxIqmReader& reader, vxList<vxMd5ConvertAnim>& anims, const vxMd5ConvertMesh& mesh,
                       int flags, const vxVec3* offset, const vxMat3* rotation, float scale);
int ConvertAllGltfAnims(const vxGltfReader& reader, vxList<vxMd5ConvertAnim>& anims, const vxMd5ConvertMesh& mesh,
                        int flags, const vxVec3* offset, const vxMat3* rotation, float scale);

#endif
