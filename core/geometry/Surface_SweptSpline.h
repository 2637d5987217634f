// vxSurface_SweptSpline: a triangle surface made by sweeping a profile curve along a path curve.
// Both curves are over vxVec4: x, y, z a position, w a texture coordinate. The surface owns the
// curves it holds.
#ifndef VX_CORE_GEOMETRY_SURFACE_SWEPTSPLINE_H
#define VX_CORE_GEOMETRY_SURFACE_SWEPTSPLINE_H

#include "core/geometry/Curve.h"
#include "core/geometry/Surface.h"
#include "core/math/Matrix.h"

class vxSurface_SweptSpline : public vxSurface {
public:
    vxSurface_SweptSpline() : path(nullptr), profile(nullptr) {}
    ~vxSurface_SweptSpline();
    vxSurface_SweptSpline(const vxSurface_SweptSpline&) = delete;
    vxSurface_SweptSpline& operator=(const vxSurface_SweptSpline&) = delete;

    // Each deletes the curve it replaces and takes ownership of the new one (null allowed).
    void SetPath(vxCurve_Spline<vxVec4>* newPath);
    void SetProfile(vxCurve_Spline<vxVec4>* newProfile);
    // A closed NURBS profile of order 4 around the path, its texture s running 0 to 1.
    void SetCircleProfile(float radius);

    // Regenerates vertices, triangles and edges: pathSubdivisions rings of profileSubdivisions
    // vertices. Counts below 1, or below 2 for an open curve, empty the surface with a warning.
    void BuildSurface(int pathSubdivisions, int profileSubdivisions);

    // Turns the frame previous to follow direction; result may be previous.
    static void AlignFrame(const vxMat3& previous, const vxVec3& direction, vxMat3& result);

private:
    vxCurve_Spline<vxVec4>* path;
    vxCurve_Spline<vxVec4>* profile;

    // The sample spacing of a curve sampled count times from time 0 over its knots (and close time).
    static float SampleStep(const vxCurve_Spline<vxVec4>& curve, int count);
    void BuildIndexes(int pathSubdivisions, int profileSubdivisions);
};

#endif
