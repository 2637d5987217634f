// Node transforms of a glTF document as the converters use them: a node's local translation,
// rotation and scale (its matrix taken apart), the affine world of every node for static
// geometry, and the keyed tracks of an animation sampled at a time by their interpolation.
#ifndef VX_TOOLS_CONVERT_GLTFPOSE_H
#define VX_TOOLS_CONVERT_GLTFPOSE_H

#include "core/lib/List.h"
#include "tools/convert/GltfReader.h"

// Column-vector affine transform: p' = m * p + t.
struct vxGltfAffine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double t[3] = {0, 0, 0};

    void Apply(const float in[3], double out[3]) const;
    // The direction turned by the inverse transpose, for normals; not normalised.
    void ApplyNormal(const float in[3], double out[3]) const;
    bool IsIdentity() const;
};

vxGltfAffine GltfMultiply(const vxGltfAffine& a, const vxGltfAffine& b);

// A node's local pose: translation, rotation (x, y, z, w) and scale per axis.
struct vxGltfLocalPose {
    double t[3] = {0, 0, 0};
    double q[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
    bool exact = true;  // false when a matrix held a shear or a mirror, which this form loses
};

vxGltfLocalPose GltfNodeLocalPose(const vxGltfNode& node);
vxGltfAffine GltfPoseAffine(const vxGltfLocalPose& pose);
// The node's local transform: its matrix when it has one, else its translation, rotation and
// scale.
vxGltfAffine GltfNodeLocalAffine(const vxGltfNode& node);
// Each node's world transform by the parent table; nodes in a cycle stand at their local one.
void GltfNodeWorlds(const vxGltfReader& reader, const vxList<int>& parents, vxList<vxGltfAffine>& worlds);

bool GltfUniformScale(const double s[3]);

enum gltfInterpolation_t { GLTF_LINEAR, GLTF_STEP, GLTF_CUBICSPLINE };

// One sampler's keys for one animated property, checked once: key times float, finite and in
// order; values of the property's width, as many as the interpolation needs, all finite.
struct vxGltfTrack {
    vxGltfAccessorView input, output;
    int interpolation = GLTF_LINEAR;
    int numKeys = 0;
    int components = 0;  // 3 for translation and scale, 4 for rotation
    bool rotation = false;
    double first = 0.0, last = 0.0;  // key times

    // The value at time t (seconds): before the first key the first value, past the last the
    // last one.
    void Sample(double t, double out[4]) const;
    double Time(int k) const;

private:
    void Value(int element, double out[4]) const;
};

// Sets the track up from the animation's sampler for the channel; false after a warning naming
// the animation, the sampler and what is wrong.
bool GltfSetTrack(const vxGltfReader& reader, const vxGltfAnimation& animation, int sampler, const char* path,
                  const char* node, vxGltfTrack& track);

#endif
