// The collision model's records that other subsystems hold: the result of a trace and the
// contact it ends at. The collision model manager's interface joins them here.
#ifndef VX_COLLISION_COLLISIONMODEL_H
#define VX_COLLISION_COLLISIONMODEL_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxMaterial;

enum vxContactType {
    ContactNone = 0,
    ContactEdgeEdge = 1,     // a trace-model edge met a model polygon edge
    ContactModelVertex = 2,  // a model vertex met a trace-model polygon
    ContactTraceVertex = 3   // a trace-model vertex met a model polygon
};

struct vxContactInfo {
    int type;  // vxContactType
    vxVec3 point;
    vxVec3 normal;  // from the model towards the trace model
    float dist;     // plane distance: normal * x = dist
    int contents;
    const vxMaterial* material;  // of the polygon touched, or null
    int modelFeature;
    int trmFeature;
    int entityNum;  // filled by the clip world, 0 from the collision model
    int id;         // clip model identifier
};

struct vxTraceResult {
    float fraction;  // 1.0 when nothing was hit
    vxVec3 endpos;
    vxMat3 endAxis;
    vxContactInfo c;  // meaningful only when fraction is below 1.0
};

#endif
