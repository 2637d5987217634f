// Trace models: the small convex polyhedra (or flat polygons) that collision sweeps through the
// world. A plain fixed-size record of vertices, signed edges and polygons with the set-up of the
// closed shapes, polygon models, moving, shrinking, comparing, silhouettes and mass properties.
// Polygons run counter-clockwise seen from outside and list signed edge numbers: +e walks edge e
// from its first vertex to its second, -e the other way. Edge slot 0 holds no edge.
#ifndef VX_CORE_GEOMETRY_TRACEMODEL_H
#define VX_CORE_GEOMETRY_TRACEMODEL_H

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxWinding;

constexpr int MAX_TRACE_MODEL_VERTICES = 32;
constexpr int MAX_TRACE_MODEL_EDGES = 32;
constexpr int MAX_TRACE_MODEL_POLYGONS = 16;
constexpr int MAX_TRACE_MODEL_POLYGON_EDGES = 16;
// A polygon model must leave room for its extruded volume: 3n edges for n points.
constexpr int MAX_TRACE_MODEL_POLYGON_POINTS = MAX_TRACE_MODEL_EDGES / 3;

enum traceModel_t : int {
    TRACEMODEL_INVALID,
    TRACEMODEL_BOX,
    TRACEMODEL_OCTAHEDRON,
    TRACEMODEL_DODECAHEDRON,
    TRACEMODEL_CYLINDER,
    TRACEMODEL_CONE,
    TRACEMODEL_BONE,
    TRACEMODEL_POLYGON,
    TRACEMODEL_POLYGONVOLUME,
    TRACEMODEL_CUSTOM
};

struct vxTraceModelEdge {
    int vertex[2];  // runs from the first to the second
    vxVec3 normal;
};

struct vxTraceModelPolygon {
    vxVec3 normal;  // unit, outward
    float dist;     // normal * p == dist on the polygon
    vxBounds bounds;
    int numEdges;
    int edges[MAX_TRACE_MODEL_POLYGON_EDGES];  // signed edge numbers
};

class vxTraceModel {
public:
    traceModel_t type;
    int numVertices;
    vxVec3 vertices[MAX_TRACE_MODEL_VERTICES];
    int numEdges;
    vxTraceModelEdge edges[MAX_TRACE_MODEL_EDGES + 1];
    int numPolygons;
    vxTraceModelPolygon polygons[MAX_TRACE_MODEL_POLYGONS];
    vxVec3 offset;  // centre of the model
    vxBounds bounds;
    bool convex;

    vxTraceModel() { Clear(); }

    void Clear();

    // Fixed topologies: type, counts, edges, polygon edge lists and convexity only.
    void InitBox();
    void InitOctahedron();
    void InitDodecahedron();
    void InitBone();

    void SetupBox(const vxBounds& boxBounds);
    void SetupBox(float size);
    void SetupOctahedron(const vxBounds& octBounds);
    void SetupOctahedron(float size);
    void SetupDodecahedron(const vxBounds& dodBounds);
    void SetupDodecahedron(float size);
    void SetupCylinder(const vxBounds& cylBounds, int numSides);
    void SetupCylinder(float height, float width, int numSides);
    void SetupCone(const vxBounds& coneBounds, int numSides);
    void SetupCone(float height, float width, int numSides);
    void SetupBone(float length, float width);

    // Points counter-clockwise seen from the side the front normal is to face; at least three.
    void SetupPolygon(const vxVec3* points, int count);
    void SetupPolygonFromWinding(const vxWinding& w);
    // The closed volume of this polygon model, extruded against its normal, for mass properties.
    void VolumeFromPolygon(vxTraceModel& trm, float thickness) const;

    // Returns the number of sharp edges.
    int ComputeEdgeNormals();

    void Translate(const vxVec3& translation);
    void Rotate(const vxMat3& rotation);  // about the coordinate origin; the offset stays
    void Shrink(float m);
    bool Compare(const vxTraceModel& trm) const;

    float GetPolygonArea(int polygonNum) const;
    int GetOrderedSilhouetteEdges(const int edgeIsSilEdge[MAX_TRACE_MODEL_EDGES + 1],
                                  int silEdges[MAX_TRACE_MODEL_EDGES]) const;
    int GetProjectionSilhouetteEdges(const vxVec3& projectionOrigin, int silEdges[MAX_TRACE_MODEL_EDGES]) const;
    int GetParallelProjectionSilhouetteEdges(const vxVec3& projectionDir, int silEdges[MAX_TRACE_MODEL_EDGES]) const;

    void GetMassProperties(float density, float& mass, vxVec3& centerOfMass, vxMat3& inertiaTensor) const;

private:
    struct projectionIntegrals_t;
    struct polygonIntegrals_t;
    struct volumeIntegrals_t;

    // The vertex a signed edge starts from and the one it ends at.
    int StartVertex(int e) const { return e > 0 ? edges[e].vertex[0] : edges[-e].vertex[1]; }
    int EndVertex(int e) const { return e > 0 ? edges[e].vertex[1] : edges[-e].vertex[0]; }

    bool HasAxialBoxNormals() const;
    void SetPolygonPlanesFromVertices(int verticesForBounds);

    void ProjectionIntegrals(int polyNum, int a, int b, projectionIntegrals_t& integrals) const;
    void FaceIntegrals(int polyNum, int a, int b, int c, polygonIntegrals_t& integrals) const;
    void VolumeIntegrals(volumeIntegrals_t& integrals) const;
};

#endif
