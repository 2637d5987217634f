// The precise scissor of one light-and-entity interaction: the screen area where the entity's
// shadow can fall inside the light's volume, found by clipping homogeneous polyhedra.
#ifndef VX_RENDERER_BACKEND_INTERACTIONSCISSOR_H
#define VX_RENDERER_BACKEND_INTERACTIONSCISSOR_H

#include "core/geometry/Bounds.h"
#include "core/math/Vector.h"
#include "renderer/world/RenderCommands.h"

class vxRenderLightLocal;
class vxRenderEntityLocal;

// A convex polyhedron whose vertices may lie at infinity (w = 0); planes point outward.
struct polyFace {
    int faceVerts[4];
    int numFaceVerts;
    int adjacentFaces[4];
    int numAdjacentFaces;
    vxVec4 facePlane;
};

struct polyEdge {
    int edgeVerts[2];
    int edgeFaces[2];
};

struct shadowPolyhedron {
    vxVec4 polyVerts[16];
    int numPolyVerts;
    polyFace polyFaces[9];
    int numPolyFaces;
    polyEdge polyEdges[15];
    int numPolyEdges;  // 0 while the edge list is not built
};

// Room for every segment both clipping passes can keep (15 shadow edges and 12 box edges).
const int MAX_SCISSOR_SEGMENTS = 27;

struct segmentList {
    vxVec4 segPoints[2 * MAX_SCISSOR_SEGMENTS];
    int numSegPoints;
};

shadowPolyhedron R_BoxPolyhedron(const vxBounds& bounds);
shadowPolyhedron R_ShadowPolyhedron(const shadowPolyhedron& box, const vxVec4& light);
void R_PlaneFromHomogeneousPoints(const vxVec4& a, const vxVec4& b, const vxVec4& c, vxVec4& plane);
void R_BuildPolyhedronEdges(shadowPolyhedron& poly);
void R_ClipSegmentsToPolyhedron(const shadowPolyhedron& poly, const segmentList& in, segmentList& out);

// The light as the scissor needs it: the world bounds of its volume, its origin and its scissor
// in this view.
struct scissorLight_t {
    vxBounds frustumBounds;
    vxVec3 globalLightOrigin;
    vxScreenRect viewScissor;
};

// Never larger than the light's scissor, whose depth range the result carries; empty when the
// shadow misses the light volume; the light's scissor itself when a corner lies behind the eye.
// With r_useInteractionScissors at -2 the boxes, segments and result are drawn for debugging.
vxScreenRect R_PreciseInteractionScissor(const scissorLight_t& light, const vxBounds& entityBounds,
                                         const float entityModelMatrix[16], viewDef_t* view);
// The same from the records: the light's volume bounds and its view light of this view, which
// the caller guarantees; the entity's reference bounds and model matrix.
vxScreenRect R_PreciseInteractionScissor(vxRenderLightLocal* light, vxRenderEntityLocal* entity, viewDef_t* view);

#endif
