// IQM files converted: the driver that loads, builds and writes the md5 mesh and animations,
// the md5convert handler of "iqm" and the OBJ export command.
#ifndef VX_TOOLS_CONVERT_IQMCONVERT_H
#define VX_TOOLS_CONVERT_IQMCONVERT_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxCmdArgs;
class vxMat3;
class vxMd5ConvertSettings;
class vxVec3;

// Loads the file (mode 2 without an animation list, 4 with one), builds and, when writeMesh is
// set, writes the mesh, then converts and writes each listed animation (every one when the
// list is empty). Returns the number of files written.
int ConvertIqmToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale);
// As ConvertIqmToMd5; animationsDue receives the animations the run was due to write, every
// one of the file's when the list is empty.
int ConvertIqmToMd5Counting(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                            const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale,
                            int* animationsDue);

// The md5convert handler of "iqm": 1 when the mesh and every animation of the work list were
// written.
int ConvertIqmEntityDef(const vxMd5ConvertSettings& settings);
// The md5anim files the handler writes for the work list, named from the source as a conversion
// names them; false when the source does not load.
bool IqmConvertedAnimFileNames(const vxMd5ConvertSettings& settings, vxList<vxStr>& paths);

// "iqmToObj <iqm file>": the static mesh written beside the source as ".obj".
void IqmToObj_f(const vxCmdArgs& args);

// A name from a file made fit for a file name: letters, digits, "_", "-" and "." kept, every
// other byte "_"; an empty or dots-only name becomes "anim<number>".
vxStr SafeAnimationFileName(const char* name, int number);

// An entry of digits only (the empty one too) is an animation number, saturated at UINT32_MAX.
bool IsAnimationNumber(const char* entry, uint32_t& number);

#endif
