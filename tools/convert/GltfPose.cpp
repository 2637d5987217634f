// Node transforms and keyed tracks of a glTF document, worked in double precision so that a
// chain of parents adds no drift beyond what the floats of the file hold.
#include "tools/convert/GltfPose.h"

#include <cmath>

#include "framework/Common.h"
#include "renderer/models/ModelNumbers.h"

namespace {

// Takes q as x, y, z, w and fills m with columns that are the turned axes. The terms assume unit
// length, so any other length yields a matrix that is no pure rotation.
void QuatToMatrix(const double q[4], double m[3][3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1 - 2 * (y * y + z * z);
    m[0][1] = 2 * (x * y - z * w);
    m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w);
    m[1][1] = 1 - 2 * (x * x + z * z);
    m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w);
    m[2][1] = 2 * (y * z + x * w);
    m[2][2] = 1 - 2 * (x * x + y * y);
}

// A quaternion of length zero is left as it stands, which avoids a division by zero; the caller
// then still holds four zeros.
void NormalizeQuat(double q[4]) {
    const double length = sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.0) {
        for (int k = 0; k < 4; k++) {
            q[k] /= length;
        }
    }
}

// The unit quaternion of a rotation matrix (columns the turned axes).
void MatrixToQuat(const double m[3][3], double q[4]) {
    // Each branch takes its root from a component that is large, so the divisor s stays at 2 or
    // more for a rotation. A half turn about x has the diagonal 1, -1, -1 and trace -1: the second
    // branch gets s = 4 and q = (1, 0, 0, 0), where the trace formula would divide by zero.
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0) {
        const double s = sqrt(trace + 1.0) * 2.0;
        q[3] = 0.25 * s;
        q[0] = (m[2][1] - m[1][2]) / s;
        q[1] = (m[0][2] - m[2][0]) / s;
        q[2] = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        q[3] = (m[2][1] - m[1][2]) / s;
        q[0] = 0.25 * s;
        q[1] = (m[0][1] + m[1][0]) / s;
        q[2] = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        q[3] = (m[0][2] - m[2][0]) / s;
        q[0] = (m[0][1] + m[1][0]) / s;
        q[1] = 0.25 * s;
        q[2] = (m[1][2] + m[2][1]) / s;
    } else {
        const double s = sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        q[3] = (m[1][0] - m[0][1]) / s;
        q[0] = (m[0][2] + m[2][0]) / s;
        q[1] = (m[1][2] + m[2][1]) / s;
        q[2] = 0.25 * s;
    }
    // The matrix may be off square by the small tolerance its caller allows, so the result can
    // miss unit length slightly until this step.
    NormalizeQuat(q);
}

}  // namespace

// Transforms a point, translation included. The sums are carried in double although the input is
// float.
void vxGltfAffine::Apply(const float in[3], double out[3]) const {
    for (int r = 0; r < 3; r++) {
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + t[r];
    }
}

// Turns a normal so that it stays perpendicular to the transformed surface. The result is not
// brought to unit length. With scale (2, 1, 1) the normal (1, 1, 0) becomes (1, 2, 0), still
// square to the edge (1, -1, 0), which becomes (2, -1, 0).
void vxGltfAffine::ApplyNormal(const float in[3], double out[3]) const {
    // The cofactor matrix is the inverse transpose times the determinant; only the direction
    // counts, and its sign is kept by the determinant's.
    double c[3][3];
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            // Stepping the indices cyclically gives each cofactor its sign without a separate plus
            // and minus pattern.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
            c[r][k] = m[r1][k1] * m[r2][k2] - m[r1][k2] * m[r2][k1];
        }
    }
    // Expansion along the first row reuses the cofactors. Nothing is divided by the determinant,
    // so a flattening transform with determinant 0 still gives finite results for finite input.
    const double det = m[0][0] * c[0][0] + m[0][1] * c[0][1] + m[0][2] * c[0][2];
    const double sign = det < 0.0 ? -1.0 : 1.0;
    for (int r = 0; r < 3; r++) {
        out[r] = sign * (c[r][0] * in[0] + c[r][1] * in[1] + c[r][2] * in[2]);
    }
}

// The comparison is exact, with no tolerance: a matrix that is off by one rounding step counts as
// not identity.
bool vxGltfAffine::IsIdentity() const {
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            if (m[r][k] != (r == k ? 1.0 : 0.0)) {
                return false;
            }
        }
        if (t[r] != 0.0) {
            return false;
        }
    }
    return true;
}

// The product applies b first and a second, so a parent goes on the left. If a scales by 2 and
// moves x by 1, a child offset of 3 in x ends at 2 * 3 + 1 = 7.
vxGltfAffine GltfMultiply(const vxGltfAffine& a, const vxGltfAffine& b) {
    vxGltfAffine out;
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            out.m[r][k] = a.m[r][0] * b.m[0][k] + a.m[r][1] * b.m[1][k] + a.m[r][2] * b.m[2][k];
        }
        out.t[r] = a.m[r][0] * b.t[0] + a.m[r][1] * b.t[1] + a.m[r][2] * b.t[2] + a.t[r];
    }
    return out;
}

// Splits a node's transform into translation, rotation and scale. For a matrix node, exact is
// cleared when those three cannot reproduce the matrix, so a caller must look at it before relying
// on the pose.
vxGltfLocalPose GltfNodeLocalPose(const vxGltfNode& node) {
    vxGltfLocalPose pose;
    if (!node.hasMatrix) {
        for (int k = 0; k < 3; k++) {
            pose.t[k] = node.translation[k];
            pose.s[k] = node.scale[k];
        }
        for (int k = 0; k < 4; k++) {
            pose.q[k] = node.rotation[k];  // as written: the joints normalise what they make of it
        }
        return pose;
    }
    // Column-major: element (row r, column c) at c * 4 + r.
    const float* e = node.matrix;
    double columns[3][3];
    for (int c = 0; c < 3; c++) {
        for (int r = 0; r < 3; r++) {
            columns[c][r] = e[c * 4 + r];
        }
        // The length of a column is the scale along that axis. Lengths are not negative, so a
        // mirror cannot show up here and is found by the determinant further down.
        pose.s[c] = sqrt(columns[c][0] * columns[c][0] + columns[c][1] * columns[c][1] + columns[c][2] * columns[c][2]);
        pose.t[c] = e[12 + c];
    }
    // The fourth row must be 0, 0, 0, 1, since a pose has no place for a projective part.
    pose.exact = e[3] == 0.0f && e[7] == 0.0f && e[11] == 0.0f && e[15] == 1.0f;
    double m[3][3];
    for (int c = 0; c < 3; c++) {
        // A column of length zero has no direction to divide out. Translation and all three scales
        // are already filled in by now, while q keeps its initial value.
        if (pose.s[c] <= 0.0) {
            pose.exact = false;
            return pose;
        }
        for (int r = 0; r < 3; r++) {
            m[r][c] = columns[c][r] / pose.s[c];
        }
    }
    for (int a = 0; a < 3; a++) {
        for (int b = a + 1; b < 3; b++) {
            // The columns have unit length here, so the dot product is the cosine of the angle
            // between two axes; 1e-4 allows about 0.006 degrees away from square. A sheared matrix
            // still goes on to get an approximate rotation.
            const double dot = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
            if (fabs(dot) > 1e-4) {
                pose.exact = false;  // a shear
            }
        }
    }
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A quaternion cannot express a reflection, so q is left at its initial value instead of being
    // drawn from a matrix that is no rotation.
    if (det < 0.0) {
        pose.exact = false;  // a mirror
        return pose;
    }
    MatrixToQuat(m, pose.q);
    return pose;
}

// Scaling the columns rather than the rows applies scale first, then rotation, then translation.
vxGltfAffine GltfPoseAffine(const vxGltfLocalPose& pose) {
    vxGltfAffine a;
    double r[3][3];
    QuatToMatrix(pose.q, r);
    for (int row = 0; row < 3; row++) {
        for (int c = 0; c < 3; c++) {
            a.m[row][c] = r[row][c] * pose.s[c];
        }
        a.t[row] = pose.t[row];
    }
    return a;
}

// A matrix node is copied directly and not taken through the pose, so shear and mirroring survive
// here even where the pose is not exact. The fourth row is not read.
vxGltfAffine GltfNodeLocalAffine(const vxGltfNode& node) {
    if (!node.hasMatrix) {
        return GltfPoseAffine(GltfNodeLocalPose(node));
    }
    vxGltfAffine a;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            a.m[r][c] = node.matrix[c * 4 + r];
        }
        a.t[r] = node.matrix[12 + r];
    }
    return a;
}

// Works out each node's world transform once, whatever order the nodes are stored in. The list of
// parents needs an entry per node, with a negative value for a root. The loop uses no recursion,
// so deep hierarchies do not use up the stack.
void GltfNodeWorlds(const vxGltfReader& reader, const vxList<int>& parents, vxList<vxGltfAffine>& worlds) {
    const int n = reader.nodes.Num();
    worlds.SetNum(n);
    vxList<int> state;  // 0 not yet, 1 being worked out, 2 done
    state.SetNum(n);
    for (int i = 0; i < n; i++) {
        state[i] = 0;
    }
    vxList<int> chain;
    for (int i = 0; i < n; i++) {
        // The chain up to a done node or a root, then down again.
        chain.SetNum(0);
        // Marking nodes on the way up also ends the walk when the parents form a loop, because it
        // then meets a node already in state 1.
        for (int node = i; node >= 0 && state[node] == 0; node = parents[node]) {
            state[node] = 1;
            chain.Append(node);
        }
        for (int c = chain.Num() - 1; c >= 0; c--) {
            const int node = chain[c];
            const vxGltfAffine local = GltfNodeLocalAffine(reader.nodes[node]);
            const int parent = parents[node];
            // The chain is unwound from its top, so a parent is finished before its child. A
            // parent still in state 1 means a loop, and the node is then treated as a root: if 0
            // and 1 are each other's parent, node 1 takes its local transform and node 0 is built
            // on it.
            worlds[node] = parent >= 0 && state[parent] == 2 ? GltfMultiply(worlds[parent], local) : local;
            state[node] = 2;
        }
    }
}

// The tolerance is relative to the largest component: (100, 100, 100.0005) passes, (1, 1, 1.00002)
// does not. Testing the sign of the first is enough, as the others must lie close to it.
bool GltfUniformScale(const double s[3]) {
    const double largest = fmax(fabs(s[0]), fmax(fabs(s[1]), fabs(s[2])));
    return s[0] > 0.0 && fabs(s[0] - s[1]) <= 1e-5 * largest && fabs(s[0] - s[2]) <= 1e-5 * largest;
}

// ---- tracks ----

double vxGltfTrack::Time(int k) const {
    float f[4] = {0, 0, 0, 0};
    input.ReadFloats(k, 1, f);
    return f[0];
}

// The index counts output elements, not keys; with cubic splines the two differ. Only as many
// entries of out are written as the track has components, so the caller presets the rest.
void vxGltfTrack::Value(int element, double out[4]) const {
    float v[16] = {0, 0, 0, 1};
    const int n = components < 4 ? components : 4;
    output.ReadFloats(element, n, v);
    for (int k = 0; k < n; k++) {
        out[k] = v[k];
    }
}

// Gives the track's value at time t, held at the first or last key outside their range. It relies
// on GltfSetTrack having accepted the track: at least one key, times in order, and first and last
// filled in.
void vxGltfTrack::Sample(double t, double out[4]) const {
    out[0] = out[1] = out[2] = 0.0;
    out[3] = 1.0;
    // A cubic spline stores three elements per key: in-tangent, value, out-tangent. The value of
    // key 2 is therefore element 2 * 3 + 1 = 7.
    const int per = interpolation == GLTF_CUBICSPLINE ? 3 : 1;
    const int mid = interpolation == GLTF_CUBICSPLINE ? 1 : 0;
    // A time within a thousandth of a frame of a key is that key: frame times and key times are
    // the same instants written through different roundings.
    const double near = fmax(1e-3 / 24.0, fabs(t) * 1e-6);
    // A key's value is given as written; only values made between keys are normalised.
    if (numKeys == 1 || t <= first + near) {
        Value(mid, out);
        return;
    }
    if (t >= last - near) {
        Value((numKeys - 1) * per + mid, out);
        return;
    }
    {
        // The last key at or before t.
        int low = 0, high = numKeys - 1;
        while (high - low > 1) {
            const int m = low + (high - low) / 2;
            if (Time(m) <= t) {
                low = m;
            } else {
                high = m;
            }
        }
        const double t0 = Time(low), t1 = Time(high);
        if (fabs(t - t0) <= near) {
            Value(low * per + mid, out);
            return;
        }
        // This has to come before the step case: with a key at 0.5 and t = 0.49999, a step track
        // must give the new key's value and not the one held before it.
        if (fabs(t - t1) <= near) {
            Value(high * per + mid, out);
            return;
        }
        if (interpolation == GLTF_STEP || t1 <= t0) {
            Value(low * per + mid, out);
        } else if (interpolation == GLTF_LINEAR) {
            const double u = (t - t0) / (t1 - t0);
            double a[4], b[4];
            Value(low, a);
            Value(high, b);
            if (!rotation) {
                for (int k = 0; k < components; k++) {
                    out[k] = a[k] + (b[k] - a[k]) * u;
                }
            } else {
                // The shorter way round.
                double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
                // A quaternion and its negative are the same rotation, so flipping one end changes
                // no key, only the direction of the turn. It also brings dot into the range acos
                // needs below the threshold.
                if (dot < 0.0) {
                    for (int k = 0; k < 4; k++) {
                        b[k] = -b[k];
                    }
                    dot = -dot;
                }
                double wa = 1.0 - u, wb = u;
                // Close to 1 the angle's sine nears zero and the division loses precision, so the
                // plain linear weights are kept; the normalising at the end restores the length.
                if (dot < 0.9995) {
                    const double angle = acos(dot);
                    const double s = sin(angle);
                    wa = sin((1.0 - u) * angle) / s;
                    wb = sin(u * angle) / s;
                }
                for (int k = 0; k < 4; k++) {
                    out[k] = a[k] * wa + b[k] * wb;
                }
            }
        } else {
            // Hermite: the values with the out-tangent of the first key and the in-tangent of
            // the second, both scaled by the keys' distance in time.
            const double d = t1 - t0;
            // At the midpoint, u = 0.5, the two values weigh 0.5 each and the tangents 0.125 * d
            // and -0.125 * d.
            const double u = (t - t0) / d, u2 = u * u, u3 = u2 * u;
            double v0[4], b0[4], a1[4], v1[4];
            Value(low * 3 + 1, v0);
            Value(low * 3 + 2, b0);
            Value(high * 3, a1);
            Value(high * 3 + 1, v1);
            for (int k = 0; k < components; k++) {
                out[k] = (2 * u3 - 3 * u2 + 1) * v0[k] + (u3 - 2 * u2 + u) * d * b0[k] + (-2 * u3 + 3 * u2) * v1[k] +
                         (u3 - u2) * d * a1[k];
            }
        }
    }
    // Reached by values blended or held between keys; the returns at a key skip it.
    if (rotation) {
        NormalizeQuat(out);
    }
}

// Fills a track from one sampler and checks all its data up front, so that Sample needs no error
// path. Each failure warns and returns false with the track partly filled, so it must not be
// sampled then. The sampler index is used unchecked and must be valid.
bool GltfSetTrack(const vxGltfReader& reader, const vxGltfAnimation& animation, int sampler, const char* path,
                  const char* node, vxGltfTrack& track) {
    const char* name = animation.name.c_str();
    const vxGltfSampler& s = animation.samplers[sampler];
    track.rotation = vxStr::CompareNoCase(path, "rotation") == 0;
    // Any path other than rotation is taken to have three components, so the caller should pass
    // only paths that do.
    track.components = track.rotation ? 4 : 3;
    const char* interpolation = s.interpolation.c_str();
    // An absent interpolation means linear, the glTF default.
    if (interpolation[0] == '\0' || vxStr::Compare(interpolation, "LINEAR") == 0) {
        track.interpolation = GLTF_LINEAR;
    } else if (vxStr::Compare(interpolation, "STEP") == 0) {
        track.interpolation = GLTF_STEP;
    } else if (vxStr::Compare(interpolation, "CUBICSPLINE") == 0) {
        track.interpolation = GLTF_CUBICSPLINE;
    } else {
        common->Warning("Animation '%s' sampler %d interpolation '%s' is not one this converter reads", name, sampler,
                        interpolation);
        return false;
    }
    track.input.Set(&reader, s.input);
    if (track.input.accessor == nullptr) {
        common->Warning("Animation '%s' sampler %d names accessor %d of %d", name, sampler, s.input,
                        reader.accessors.Num());
        return false;
    }
    // The key times size the frames: their count is trusted only when the keys are there.
    if (!track.input.HasData()) {
        common->Warning("Animation '%s' sampler %d input accessor %d holds %d keys past its buffer", name, sampler,
                        s.input, track.input.accessor->count);
        return false;
    }
    if (track.input.accessor->componentType != GLTF_FLOAT || track.input.NumComponents() != 1 ||
        track.input.accessor->count < 1) {
        common->Warning("Animation '%s' sampler %d key times are not float scalars", name, sampler);
        return false;
    }
    track.numKeys = track.input.accessor->count;
    double previous = 0.0;
    for (int k = 0; k < track.numKeys; k++) {
        float times[4] = {0, 0, 0, 0};
        track.input.ReadFloats(k, 1, times);
        const float time = times[0];
        // Equal neighbouring times are accepted and only a step backwards is refused, since the
        // binary search in Sample needs the times in order.
        if (!std::isfinite(time) || (k > 0 && time < previous)) {
            common->Warning("Animation '%s' sampler %d key time %d is not a finite time after the one before", name,
                            sampler, k);
            return false;
        }
        previous = time;
    }
    track.first = track.Time(0);
    track.last = track.Time(track.numKeys - 1);
    track.output.Set(&reader, s.output);
    // The product is made in 64 bits because three elements per key can exceed an int for a large
    // key count. Ten cubic spline keys are due 30 elements.
    const long long due = static_cast<long long>(track.numKeys) * (track.interpolation == GLTF_CUBICSPLINE ? 3 : 1);
    // Integer components are accepted only for rotations and only when normalized; translation and
    // scale must be floats.
    if (!track.output.HasData() || track.output.NumComponents() != track.components ||
        (track.output.accessor->componentType != GLTF_FLOAT &&
         (!track.rotation || !track.output.accessor->normalized))) {
        common->Warning("Animation '%s' sampler %d output accessor %d holds no %s values", name, sampler, s.output,
                        path);
        return false;
    }
    // The count must match exactly, as Sample derives element numbers from key numbers without
    // checking them against the output.
    if (track.output.accessor->count != due) {
        common->Warning("Animation '%s' sampler %d holds %d values for %d %s keys: %lld are due", name, sampler,
                        track.output.accessor->count, track.numKeys, interpolation[0] ? interpolation : "LINEAR", due);
        return false;
    }
    // Every element is checked, tangents included, because one bad tangent would spoil all frames
    // between its keys. For cubic splines the warning turns the element into its key: element 7 is
    // reported as key 2.
    for (int e = 0; e < track.output.accessor->count; e++) {
        float v[16];
        if (!track.output.ReadFloats(e, track.components, v) || !AllFinite(v, track.components)) {
            common->Warning("Animation '%s' %s key %d of joint '%s' is not finite", name, path,
                            track.interpolation == GLTF_CUBICSPLINE ? e / 3 : e, node);
            return false;
        }
    }
    return true;
}
