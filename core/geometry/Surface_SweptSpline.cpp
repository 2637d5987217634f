// The swept spline surface: profile samples placed in a frame carried along the path.
#include "core/geometry/Surface_SweptSpline.h"

#include <cstdint>

#include "core/geometry/Curve_BSpline.h"
#include "core/lib/Lib.h"
#include "core/math/Math.h"

// Turns two owned curves into a grid of N rings of S vertices, where ring i, sample j sits at
// index i * S + j. The setters just swap curves, so the mesh keeps its old shape until
// BuildSurface runs. BuildSurface samples the profile once, then walks the path, letting
// AlignFrame turn one frame from ring to ring and placing the samples in it. BuildIndexes then
// relies on that same vertex numbering and on the curves' boundary types to join the rings.
vxSurface_SweptSpline::~vxSurface_SweptSpline() {
    delete path;
    delete profile;
}

void vxSurface_SweptSpline::SetPath(vxCurve_Spline<vxVec4>* newPath) {
    // Setting the curve already held must not delete it, or path would be left pointing at freed
    // memory.
    if (newPath != path) {
        delete path;
    }
    path = newPath;
}

void vxSurface_SweptSpline::SetProfile(vxCurve_Spline<vxVec4>* newProfile) {
    if (newProfile != profile) {
        delete profile;
    }
    profile = newProfile;
}

void vxSurface_SweptSpline::SetCircleProfile(float radius) {
    vxCurve_NURBS<vxVec4>* circle = new vxCurve_NURBS<vxVec4>();
    circle->SetOrder(4);
    // The four control points are the corners of a square, with knots 100 apart. The close time of
    // 100 gives the stretch from the last corner back to the first the same length, so the period
    // is 400.
    circle->AddValueWithWeight(0.0f, vxVec4(radius, radius, 0.0f, 0.0f), 1.0f);
    circle->AddValueWithWeight(100.0f, vxVec4(-radius, radius, 0.0f, 0.25f), 1.0f);
    circle->AddValueWithWeight(200.0f, vxVec4(-radius, -radius, 0.0f, 0.5f), 1.0f);
    circle->AddValueWithWeight(300.0f, vxVec4(radius, -radius, 0.0f, 0.75f), 1.0f);
    circle->SetBoundaryType(BoundaryClosed);
    circle->SetCloseTime(100.0f);
    SetProfile(circle);
}

// Rotates the frame about d x P[2] through the angle between P[2] and d, then rebuilds it
// orthonormal around d. A zero direction has no heading to follow: the frame stays as it was,
// rather than collapsing to zero for every later ring.
void vxSurface_SweptSpline::AlignFrame(const vxMat3& previous, const vxVec3& direction, vxMat3& result) {
    vxVec3 d = direction;
    d.Normalize();
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        result = previous;
        return;
    }
    // When d already lies along previous[2], in the same or the opposite sense, this cross product
    // is zero and so is the axis. The matrix a is then the identity, and the rebuild at the end
    // does the remaining work.
    vxVec3 v = d.Cross(previous[2]);
    v.Normalize();

    const float cosArg = previous[2] * d;
    float c = 1.0f;
    float s = 0.0f;
    // Builds the half-angle cosine and sine of a quaternion. For a quarter turn cosArg is 0, a is
    // 45 degrees, sinSqr is 0.5, and c and s are both about 0.707. A cosArg of 1 or more, which
    // rounding can produce, keeps the values for no rotation.
    if (cosArg < 1.0f) {
        const float a = vxMath::ACos(cosArg) * 0.5f;
        c = vxMath::Cos(a);
        const float sinSqr = 1.0f - c * c;
        s = sinSqr * vxMath::InvSqrt(sinSqr);
    }

    const float x = v.x * s;
    const float y = v.y * s;
    const float z = v.z * s;
    const float x2 = x + x, y2 = y + y, z2 = z + z;
    const float xx = x * x2, xy = x * y2, xz = x * z2;
    const float yy = y * y2, yz = y * z2, zz = z * z2;
    const float wx = c * x2, wy = c * y2, wz = c * z2;
    const vxMat3 a(1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
                   1.0f - (xx + yy));

    // Built in a local matrix because result may be the same object as previous, which is still
    // being read here.
    vxMat3 m;
    for (int r = 0; r < 3; r++) {
        m[r] = a[0] * previous[r][0] + a[1] * previous[r][1] + a[2] * previous[r][2];
    }
    // Taking d itself, not the rotated vector, keeps rounding errors from building up over many
    // rings. The other two are then made perpendicular to it, with m[0] staying close to its
    // rotated direction.
    m[2] = d;
    m[1] = m[2].Cross(m[0]);
    m[1].Normalize();
    m[0] = m[1].Cross(m[2]);
    m[0].Normalize();
    result = m;
}

float vxSurface_SweptSpline::SampleStep(const vxCurve_Spline<vxVec4>& curve, int count) {
    const int n = curve.NumValues();
    const float range = (curve.TimeAt(n - 1) - curve.TimeAt(0)) + curve.GetCloseTime();
    // A closed curve has one more step, from the last sample back to the first. The circle profile
    // with 8 samples gives 400 / 8 = 50, so the last sample is at 350 and does not repeat the
    // first. An open curve spreads count samples over count - 1 steps, so a count of 1 would
    // divide by zero; BuildSurface rejects it first.
    const int divisions = curve.GetBoundaryType() == BoundaryClosed ? count : count - 1;
    return range / static_cast<float>(divisions);
}

void vxSurface_SweptSpline::BuildSurface(int pathSubdivisions, int profileSubdivisions) {
    if (path == nullptr || profile == nullptr || path->NumValues() == 0 || profile->NumValues() == 0) {
        Clear();
        return;
    }
    const bool pathClosed = path->GetBoundaryType() == BoundaryClosed;
    const bool profileClosed = profile->GetBoundaryType() == BoundaryClosed;
    // An open curve needs two samples for a step between them.
    if (pathSubdivisions < (pathClosed ? 1 : 2) || profileSubdivisions < (profileClosed ? 1 : 2)) {
        vxLib::Warning("vxSurface_SweptSpline::BuildSurface: bad subdivisions %i x %i", pathSubdivisions,
                       profileSubdivisions);
        Clear();
        return;
    }
    const int N = pathSubdivisions;
    const int S = profileSubdivisions;
    // Widened before multiplying, so that the requested size cannot overflow an int.
    vxSurfaceSetListNum(vertices, static_cast<int64_t>(N) * S);

    // The profile samples wait in the last ring's slots until that ring is built.
    const int scratch = N * S - S;
    const float profileStep = SampleStep(*profile, S);
    for (int j = 0; j < S; j++) {
        const float t = static_cast<float>(j) * profileStep;
        const vxVec4 value = profile->GetCurrentValue(t);
        const vxVec4 tangent = profile->GetCurrentFirstDerivative(t);
        vxDrawVert& v = vertices[scratch + j];
        v.position.Set(value.x, value.y, value.z);
        v.texCoord.x = value.w;
        v.tangents[0].Set(tangent.x, tangent.y, tangent.z);
    }

    const float pathStep = SampleStep(*path, N);
    // Carried from ring to ring, so each ring turns just by the change in path direction since the
    // one before, and the profile does not spin freely about the path.
    vxMat3 frame = mat3Identity;
    for (int i = 0; i < N; i++) {
        const float t = static_cast<float>(i) * pathStep;
        const vxVec4 p = path->GetCurrentValue(t);
        const vxVec4 derivative = path->GetCurrentFirstDerivative(t);
        const vxVec3 d(derivative.x, derivative.y, derivative.z);
        AlignFrame(frame, d, frame);
        for (int j = 0; j < S; j++) {
            // This has to be a copy. In the last ring v is the very slot the sample came from, and
            // writing v.position would destroy it before it is used. With N = 4 and S = 8 the
            // samples wait in slots 24 to 31, which ring 3 overwrites one by one.
            const vxDrawVert sample = vertices[scratch + j];
            vxDrawVert& v = vertices[i * S + j];
            const vxVec3& q = sample.position;
            const vxVec3& u = sample.tangents[0];
            // frame[2] follows the path, so the profile's x and y spread across the path and its z
            // shifts along it.
            v.position = vxVec3(p.x, p.y, p.z) + frame[0] * q.x + frame[1] * q.y + frame[2] * q.z;
            v.texCoord.x = sample.texCoord.x;
            v.texCoord.y = p.w;
            v.tangents[1] = d;
            v.tangents[0] = frame[0] * u.x + frame[1] * u.y + frame[2] * u.z;
            // The order of the operands decides which side the normal faces. Where the path
            // derivative is zero, the normal is zero too.
            v.normal = v.tangents[1].Cross(v.tangents[0]);
            v.normal.Normalize();
            v.color[0] = v.color[1] = v.color[2] = v.color[3] = 0;
        }
    }
    BuildIndexes(N, S);
    BuildEdges();
}

// Two triangles per quad; a closed curve's last band or column joins back to ring or sample 0.
void vxSurface_SweptSpline::BuildIndexes(int N, int S) {
    // Four rings of an open path with a closed profile of 8 samples give 3 bands of 8 columns, 144
    // indexes. The remainders below wrap just in the closing band or column; on an open curve i +
    // 1 and j + 1 stay in range.
    const int bands = path->GetBoundaryType() == BoundaryClosed ? N : N - 1;
    const int columns = profile->GetBoundaryType() == BoundaryClosed ? S : S - 1;
    vxSurfaceSetListNum(indexes, static_cast<int64_t>(bands) * columns * 6);
    int k = 0;
    for (int i = 0; i < bands; i++) {
        for (int j = 0; j < columns; j++) {
            const int c00 = i * S + j;
            const int c01 = i * S + (j + 1) % S;
            const int c10 = ((i + 1) % N) * S + j;
            const int c11 = ((i + 1) % N) * S + (j + 1) % S;
            // Both triangles share the diagonal from c00 to c11 and run the same way round, so
            // they face the same side.
            const int quad[6] = {c00, c01, c11, c11, c10, c00};
            for (int q = 0; q < 6; q++) {
                indexes[k++] = quad[q];
            }
        }
    }
}
