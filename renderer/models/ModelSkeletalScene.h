// What the skeletal-format surface builders read of the converters' file readers (IQM, PSK,
// SMD, glTF/GLB), which are the converters' own (tools/convert), and the matrix helpers they
// share.
#ifndef VX_RENDERER_MODELS_MODELSKELETALSCENE_H
#define VX_RENDERER_MODELS_MODELSKELETALSCENE_H

#include <cstdint>

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "tools/convert/GltfReader.h"
#include "tools/convert/IqmReader.h"
#include "tools/convert/PskReader.h"
#include "tools/convert/SmdReader.h"

class vxFile;

// The row vector times the 3 x 3 matrix: x * row 0 + y * row 1 + z * row 2.
vxVec3 R_Vec3TimesMat3(const vxVec3& v, const vxMat3& m);
// True when no element differs from the identity's by more than 1e-6.
bool R_Mat3IsIdentity(const vxMat3& m);

#endif
