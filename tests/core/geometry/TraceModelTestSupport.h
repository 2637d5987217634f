// Helpers shared by the trace model tests: bounds from six numbers, the ends of a signed edge
// number, and a model with a name for failure messages.
#ifndef VX_TESTS_CORE_GEOMETRY_TRACEMODELTESTSUPPORT_H
#define VX_TESTS_CORE_GEOMETRY_TRACEMODELTESTSUPPORT_H

#include <string>

#include "core/geometry/TraceModel.h"

inline vxBounds MakeBounds(float x0, float y0, float z0, float x1, float y1, float z1) {
    return vxBounds(vxVec3(x0, y0, z0), vxVec3(x1, y1, z1));
}

// A negative edge number runs the edge backwards.
inline int StartOf(const vxTraceModel& trm, int e) { return e > 0 ? trm.edges[e].vertex[0] : trm.edges[-e].vertex[1]; }
inline int EndOf(const vxTraceModel& trm, int e) { return e > 0 ? trm.edges[e].vertex[1] : trm.edges[-e].vertex[0]; }

struct NamedShape {
    std::string name;
    vxTraceModel trm;
};

#endif
