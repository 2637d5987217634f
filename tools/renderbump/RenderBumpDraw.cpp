// The low-polygon side of render-bump: every triangle rasterised in texture space with a
// 4-texel margin, a ray traced from each texel it covers, the tangent-space, object-space and
// colour values stored; and the bleeding passes that grow the maps into empty texels.
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/renderbump/RenderBump.h"
#include "tools/renderbump/RenderBumpGL.h"

namespace {

// Counted in texels, because triangle corners are scaled to texels before any distance is taken.
// It widens the box that is scanned and also limits how far outside an edge a texel may lie.
const float MARGIN = 4.0f;

// The grey that Allocate fills in counts as empty, and alpha is not looked at. An encoded unit
// normal can't match it, since at least one component is 0.577 or more in size and lands over 70
// steps away from 128.
bool IsEmpty(const byte* p) { return p[0] == 128 && p[1] == 128 && p[2] == 128; }

// Maps -1..1 to 1..255 around 128, so (0, 0, 1) becomes 128, 128, 255. The parameter is a copy, so
// normalising it leaves the caller's vector alone. Alpha 255 tells a stored texel from the 0 that
// Allocate wrote.
void StoreNormal(byte* out, vxVec3 n) {
    n.Normalize();
    out[0] = static_cast<byte>(128 + 127 * n.x);
    out[1] = static_cast<byte>(128 + 127 * n.y);
    out[2] = static_cast<byte>(128 + 127 * n.z);
    out[3] = 255;
}

// Signed distance of q from the line a-b, in the line's length units.
float EdgeDistance(const vxVec2& a, const vxVec2& b, const vxVec2& q) {
    const vxVec2 edge = b - a;
    const float length = edge.Length();
    // Two corners on the same spot give no line and would divide by zero. Zero counts as on the
    // line, so the other two edges decide.
    if (length == 0.0f) {
        return 0.0f;
    }
    // The cross product is the length times the perpendicular distance, positive on the left of
    // a-b. For a (0,0), b (4,0) and q (1,2) it is 4 * 2 / 4 = 2.
    return (edge.x * (q.y - a.y) - edge.y * (q.x - a.x)) / length;
}

// The hit normal in the frame whose rows are the two tangents and the normal: the inverse
// transpose of that matrix applied, or the matrix itself when it cannot be inverted.
vxVec3 ToTangentSpace(const vxVec3& t0, const vxVec3& t1, const vxVec3& n, const vxVec3& v) {
    const float m[3][3] = {{t0.x, t0.y, t0.z}, {t1.x, t1.y, t1.z}, {n.x, n.y, n.z}};
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    float r[3][3];
    // Parallel, zero or coplanar axes give no usable inverse. The plain rows then yield dot
    // products with each axis instead of a division by almost nothing.
    if (std::fabs(det) < 1e-14f) {
        memcpy(r, m, sizeof(r));
    } else {
        // The inverse's transpose is the cofactor matrix over the determinant.
        const float inv = 1.0f / det;
        r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
        r[0][1] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) * inv;
        r[0][2] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
        r[1][0] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * inv;
        r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
        r[1][2] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * inv;
        r[2][0] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
        r[2][1] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * inv;
        r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    }
    // With the inverse transpose the result holds the amounts of t0, t1 and n that add up to v,
    // even when the axes are skewed or not unit length. A v equal to n gives (0, 0, 1), stored as
    // 128, 128, 255.
    vxVec3 out(r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
               r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z);
    out.Normalize();
    return out;
}

// Each vertex's normal from the face normals of every triangle at its welded position.
std::vector<vxVec3> SmoothedNormals(const triSurf_t* surface) {
    std::vector<vxVec3> sums(static_cast<size_t>(surface->numVerts), vxVec3(0, 0, 0));
    // Summing under silIndexes lets vertices split by a texture seam share one total. A triangle
    // adds its face normal once per corner, and i / 3 finds its plane, so facePlanes and
    // silIndexes must be built beforehand.
    for (int i = 0; i < surface->numIndexes; i++) {
        sums[static_cast<size_t>(surface->silIndexes[i])] += surface->facePlanes[i / 3].Normal();
    }
    std::vector<vxVec3> normals(static_cast<size_t>(surface->numVerts));
    for (int v = 0; v < surface->numVerts; v++) {
        normals[static_cast<size_t>(v)] = vxVec3(0, 0, 0);
    }
    // The shared sum goes back to each real vertex through the paired index arrays. A vertex that
    // no triangle uses keeps its zero vector.
    for (int i = 0; i < surface->numIndexes; i++) {
        const int vertex = surface->indexes[i];
        normals[static_cast<size_t>(vertex)] = sums[static_cast<size_t>(surface->silIndexes[i])];
    }
    for (vxVec3& n : normals) {
        n.Normalize();
    }
    return normals;
}

}  // namespace

// Sizes all maps and marks every texel as empty: grey 128 with alpha 0. It must run before
// drawing, which indexes these arrays without checking their size.
void vxRenderBumpImage::Allocate() {
    const size_t texels = static_cast<size_t>(options.width) * options.height;
    tangentPixels.assign(texels * 4, 128);
    objectPixels.assign(texels * 4, 128);
    colorPixels.assign(texels * 4, 128);
    for (size_t i = 0; i < texels; i++) {
        tangentPixels[i * 4 + 3] = objectPixels[i * 4 + 3] = colorPixels[i * 4 + 3] = 0;
    }
    // Coverage is -1 for nothing stored, 1 for a value from a triangle's margin and 0 for a value
    // from inside a triangle.
    coverage.assign(texels, -1.0f);
}

// Positive when a, b, c run counter-clockwise with y up, negative for mirrored texture mapping.
// (0,0), (4,0), (0,4) gives 0.5 * 16 = 8.
float SignedArea2D(const vxVec2& a, const vxVec2& b, const vxVec2& c) {
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Nothing here clears the image, so calls for several surfaces add to the same maps and earlier
// coverage still counts.
void RenderBump_DrawSurface(vxRenderBumpImage& image, triSurf_t* lowSurface) {
    RenderBumpGL_BeginProgress();
    // Face planes and silhouette indexes have to exist before SmoothedNormals reads them.
    R_DeriveFacePlanes(lowSurface);
    if (!lowSurface->silIndexes) {
        R_BuildSilIndexes(lowSurface);
    }
    const std::vector<vxVec3> smoothed = SmoothedNormals(lowSurface);
    const int width = image.options.width;
    const int height = image.options.height;
    for (int t = 0; t < lowSurface->numIndexes / 3; t++) {
        RenderBumpGL_GrabInput();
        const int* corner = lowSurface->indexes + t * 3;
        const vxDrawVert* verts[3];
        vxVec2 k[3];
        for (int c = 0; c < 3; c++) {
            verts[c] = &lowSurface->verts[corner[c]];
            // The half-texel shift puts texel centres on whole numbers: at width 256, a coordinate
            // of 0.5 / 256 becomes 0, the centre of the first column.
            k[c] = vxVec2(width * verts[c]->texCoord.x - 0.5f, height * verts[c]->texCoord.y - 0.5f);
        }
        const float area = SignedArea2D(k[0], k[1], k[2]);
        float lo[2] = {k[0].x, k[0].y};
        float hi[2] = {k[0].x, k[0].y};
        for (int c = 1; c < 3; c++) {
            for (int axis = 0; axis < 2; axis++) {
                lo[axis] = k[c][axis] < lo[axis] ? k[c][axis] : lo[axis];
                hi[axis] = k[c][axis] > hi[axis] ? k[c][axis] : hi[axis];
            }
        }
        // The box is rounded outwards and its upper end is exclusive. Corners from 10.3 to 20.3
        // give x0 = 6 and x1 = 25, so columns 6 to 24 are visited.
        const int x0 = static_cast<int>(std::floor(lo[0] - MARGIN));
        const int x1 = static_cast<int>(std::ceil(hi[0] + MARGIN));
        const int y0 = static_cast<int>(std::floor(lo[1] - MARGIN));
        const int y1 = static_cast<int>(std::ceil(hi[1] + MARGIN));
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                // Texture coordinates may run past the map, so the texel wraps: x = -1 at width
                // 256 lands on 255. The mask works only for power-of-two sizes. The unwrapped x
                // and y go on to the distance tests.
                const int texel = (y & (height - 1)) * width + (x & (width - 1));
                float& coverage = image.coverage[static_cast<size_t>(texel)];
                // A texel stored from inside a triangle is final, so where triangles overlap the
                // first one drawn wins.
                if (coverage == 0.0f) {
                    continue;
                }
                const vxVec2 q(static_cast<float>(x), static_cast<float>(y));
                const float d[3] = {EdgeDistance(k[0], k[1], q), EdgeDistance(k[1], k[2], q),
                                    EdgeDistance(k[2], k[0], q)};
                const float dMin = std::fmin(d[0], std::fmin(d[1], d[2]));
                const float dMax = std::fmax(d[0], std::fmax(d[1], d[2]));
                // The winding in texture space may be either way, so the distances may have either
                // sign inside. A texel is dropped here when it is over 4 texels to one side of one
                // edge and over 4 to the other side of another.
                if (dMin < -MARGIN && dMax > MARGIN) {
                    continue;
                }
                // Inside means all three distances agree in sign: (2, 1, 3) and (-2, -1, -3) are
                // both inside, while (5, -1, 3) is margin.
                const bool inside = dMin >= 0.0f || dMax <= 0.0f;
                // A margin value may be replaced by an inside value but not by another margin
                // value.
                if (!inside && coverage == 1.0f) {
                    continue;
                }
                // Each weight is the part of the area opposite its corner. Dividing by the signed
                // area cancels the winding. In the margin some weights turn negative, which
                // extends the triangle's plane past its edge.
                const float w[3] = {SignedArea2D(q, k[1], k[2]) / area, SignedArea2D(k[0], q, k[2]) / area,
                                    SignedArea2D(k[0], k[1], q) / area};
                const float sum = w[0] + w[1] + w[2];
                // The weights should add up to 1. Slivers lose that to rounding, and a zero area
                // gives infinity or NaN; the negated test rejects NaN too.
                if (!(sum >= 0.99f && sum <= 1.01f)) {
                    continue;
                }
                vxVec3 position(0, 0, 0);
                vxVec3 normal(0, 0, 0);
                vxVec3 tangent0(0, 0, 0);
                vxVec3 tangent1(0, 0, 0);
                vxVec3 vertexNormal(0, 0, 0);
                for (int c = 0; c < 3; c++) {
                    position += verts[c]->position * w[c];
                    // The ray follows the seam-smoothed normal, so both sides of a texture seam
                    // trace alike. The tangent frame below uses the vertices' own normals and
                    // tangents instead.
                    normal += smoothed[static_cast<size_t>(corner[c])] * w[c];
                    tangent0 += verts[c]->tangents[0] * w[c];
                    tangent1 += verts[c]->tangents[1] * w[c];
                    vertexNormal += verts[c]->normal * w[c];
                }
                normal.Normalize();
                vxVec3 hitNormal;
                byte hitColor[4];
                // A miss leaves coverage and pixels as they were, so a later triangle can still
                // fill the texel and an earlier margin value survives.
                if (!RenderBump_Trace(image, position, normal, hitNormal, hitColor)) {
                    continue;
                }
                coverage = inside ? 0.0f : 1.0f;
                StoreNormal(&image.objectPixels[static_cast<size_t>(texel) * 4], hitNormal);
                StoreNormal(&image.tangentPixels[static_cast<size_t>(texel) * 4],
                            ToTangentSpace(tangent0, tangent1, vertexNormal, hitNormal));
                memcpy(&image.colorPixels[static_cast<size_t>(texel) * 4], hitColor, 4);
            }
        }
        RenderBumpGL_ShowProgress(image.tangentPixels.data(), width, height);
    }
}

void BleedNormalMap(byte* pixels, int width, int height) {
    // Neighbours are read from a copy, so one call grows the map by a single texel. Reading the
    // live pixels would smear new values along the scan direction.
    const std::vector<byte> copy(pixels, pixels + static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            byte* out = pixels + (static_cast<size_t>(y) * width + x) * 4;
            if (!IsEmpty(out)) {
                continue;
            }
            vxVec3 sum(0, 0, 0);
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    if (dx == 0 && dy == 0) {
                        continue;
                    }
                    // Adding the width keeps the left side of the % non-negative: x = 0 with dx =
                    // -1 gives width - 1. Edges wrap as in a tiling texture, for any size.
                    const int nx = (x + dx + width) % width;
                    const int ny = (y + dy + height) % height;
                    const byte* in = copy.data() + (static_cast<size_t>(ny) * width + nx) * 4;
                    if (!IsEmpty(in)) {
                        sum += vxVec3(in[0] - 128.0f, in[1] - 128.0f, in[2] - 128.0f);
                    }
                }
            }
            // The summed components are whole numbers, so the length is either 0 or at least 1.
            // Zero means no filled neighbours, or neighbours that cancel out, and the texel stays
            // empty.
            if (sum.Length() < 0.5f) {
                continue;
            }
            sum.Normalize();
            out[0] = static_cast<byte>(128 + 127 * sum.x);
            out[1] = static_cast<byte>(128 + 127 * sum.y);
            out[2] = static_cast<byte>(128 + 127 * sum.z);
        }
    }
}

// Grows by one texel per call like BleedNormalMap, but takes the plain mean of the filled
// neighbours. Reds of 200, 101 and 100 give 401 / 3 = 133, rounded down. Alpha keeps its old
// value.
void BleedColorMap(byte* pixels, int width, int height) {
    const std::vector<byte> copy(pixels, pixels + static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            byte* out = pixels + (static_cast<size_t>(y) * width + x) * 4;
            if (!IsEmpty(out)) {
                continue;
            }
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    if (dx == 0 && dy == 0) {
                        continue;
                    }
                    const byte* in =
                        copy.data() +
                        (static_cast<size_t>((y + dy + height) % height) * width + (x + dx + width) % width) * 4;
                    if (!IsEmpty(in)) {
                        for (int c = 0; c < 3; c++) {
                            sum[c] += in[c];
                        }
                        count++;
                    }
                }
            }
            if (count > 0) {
                for (int c = 0; c < 3; c++) {
                    out[c] = static_cast<byte>(sum[c] / count);
                }
            }
        }
    }
}
