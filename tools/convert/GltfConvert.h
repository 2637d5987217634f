// glTF and GLB files converted: the driver that loads, builds and writes the md5 mesh and
// animations, the md5convert handler of "gltf" and "glb", and the OBJ export command.
#ifndef VX_TOOLS_CONVERT_GLTFCONVERT_H
#define VX_TOOLS_CONVERT_GLTFCONVERT_H

#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxCmdArgs;
class vxMat3;
class vxMd5ConvertSettings;
class vxVec3;

// Loads the document (level 2 without an animation list, 4 with one), builds and, when
// writeMesh is set, writes the mesh, then converts and writes each listed animation (every one
// when the list is empty). Returns the number of files written.
int ConvertGltfToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                     const vxMat3* rotation, const char* savePath, float scale);
// As ConvertGltfToMd5; animationsDue receives the animations the run was due to write, every
// one of the file's when the list is empty.
int ConvertGltfToMd5Counting(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                             const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale,
                             int* animationsDue);

// The md5convert handler of "gltf" and "glb": 1 when the mesh and every animation of the work
// list were written.
int ConvertGltfEntityDef(const vxMd5ConvertSettings& settings);
// The md5anim files the handler writes for the work list, named from the source as a conversion
// names them; false when the source does not load.
bool GltfConvertedAnimFileNames(const vxMd5ConvertSettings& settings, vxList<vxStr>& paths);

// "gltfToObj <gltf/glb file>": the scene's mesh written beside the source as ".obj".
void GltfToObj_f(const vxCmdArgs& args);

#endif
