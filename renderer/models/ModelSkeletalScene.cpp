// The matrix helpers the skeletal-format surface builders share.
#include "renderer/models/ModelSkeletalScene.h"

vxVec3 R_Vec3TimesMat3(const vxVec3& v, const vxMat3& m) { return m[0] * v.x + m[1] * v.y + m[2] * v.z; }

bool R_Mat3IsIdentity(const vxMat3& m) { return m.IsIdentity(1e-6f); }
