// What the converters share: writing a converted mesh or animation below the save
// folder (its success line only when the writer answered true) and running a driver for an
// md5convert entityDef.
#ifndef VX_TOOLS_CONVERT_CONVERTDRIVER_H
#define VX_TOOLS_CONVERT_CONVERTDRIVER_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/models/MD5Converted.h"

class vxMd5ConvertSettings;
class vxObjModel;

typedef int (*convertDriver_t)(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                               const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale);

// Whether an output path names the source itself (slashes and case aside).
bool IsConvertSource(const char* output, const char* source);
// False after "<what>: empty file name" when no source is named.
bool ConvertSourceNamed(const char* source, const char* what);

// A mesh of no triangle and an output that would write over its source are refused. " - <source>" appended to the
// command line, the file written beside the source's name or in the folder; false after "Write md5mesh fail: %s" /
// "Write md5anim fail: %s".
bool WriteConvertedMesh(vxMd5ConvertMesh& mesh, const char* source, const char* saveFolder);
// False after "No mesh converted from '%s'" when the OBJ record holds no triangle: a file of
// nothing is no conversion.
bool ObjHasTriangles(const vxObjModel& model, const char* source);
bool WriteConvertedAnim(vxMd5ConvertAnim& anim, const char* source, const char* saveFolder);
// The same for an animation whose file name was made already; " - <display>" is appended.
bool WriteConvertedAnimAs(vxMd5ConvertAnim& anim, const char* display, const vxStr& output);

// The driver run with the settings (an offset only when it moves, a rotation only when it
// turns, a folder only when named); 1 when the mesh and every animation were written, else the
// failure warning (a format naming the entityDef) and 0.
int RunConvertEntityDef(const vxMd5ConvertSettings& settings, convertDriver_t driver, const char* failure);

#endif
