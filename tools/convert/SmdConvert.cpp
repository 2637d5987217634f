// SMD to md5: the nodes posed by the first skeleton frame become joints (Euler angles in
// radians, conjugated into the engine's convention), equal corners of a material are welded into
// one vertex, and later files' frames pose the same joints by node name, each frame at its time
// with the times between two frames made between their poses. Node, parent and link numbers are
// checked before they index anything.
#include "tools/convert/SmdConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "renderer/models/ModelObj.h"
#include "tools/convert/ConvertDriver.h"
#include "tools/convert/ConvertJoints.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/SmdReader.h"

namespace {

const char* const SMD_PREFIX = "Convert from smd file: ";
// The tolerance lets a sum that rounding left one step under 1 pass without a warning, while
// weights of 0.5 and 0.3, which make 0.8, still warn.
const float WEIGHT_SUM_FLOOR = 1.0f - 1.1920929e-7f;  // 1 minus the single-precision epsilon
const int SMD_FRAME_RATE = 24;                        // the file carries none
// The most frames one animation may span (45 minutes at the frame rate): the times are the
// file's, and a gap between two of them is filled with made frames.
const int SMD_MAX_FRAMES = 65536;

// A root's local values turned and moved with the model: the transpose form of the rotation.
void TransformSmdRoot(vxVec3& p, vxQuat& q, const vxMd5ConvertTransform& transform) {
    // The rotation comes before the offset, so the offset itself is not turned. Position and
    // orientation must both be turned, or the model's parts would move without facing the new way.
    if (transform.rotate) {
        p = p * transform.rotation;
        q = (transform.rotation.Transpose() * q.ToMat3()).ToQuat();
    }
    if (transform.move) {
        p += transform.offset;
    }
}

// The pose stored in joint j: scaled, conjugated, normalised, chained onto its parent.
void PlaceSmdJoint(vxList<vxMd5ConvertJoint>& joints, int j, vxVec3 p, const vxQuat& q,
                   const vxMd5ConvertTransform& transform) {
    // The scale is applied to the local position after any root offset, so the offset is scaled
    // too: p (1, 0, 0) with offset (0, 0, 2) and scale 2 gives (2, 0, 4). Scaling each joint's
    // local step scales the whole chain; orientations do not change.
    if (transform.scaled) {
        p *= transform.scale;
    }
    vxMd5ConvertJoint& joint = joints[j];
    joint.position = p;
    joint.orientation = NormalizedConvertQuat(vxQuat(-q.x, -q.y, -q.z, q.w));
    // The parent has to be placed already, because the chaining reads its finished pose. Callers
    // therefore walk the joints in rising index order, with parents before children.
    if (joint.parent >= 0) {
        ChainConvertJoint(joint, joints[joint.parent]);
    }
}

// The frames' numbers in the order of their times, which stand for frame numbers: a file may
// list them in any order, but two frames of one time, or times spanning more frames than an
// animation may hold, are refused.
bool OrderSmdKeyFrames(const vxList<vxSmdFrame>& frames, std::vector<int>& keys) {
    // The numbers are sorted rather than the frames, so the warnings can name a frame by its place
    // in the file. The list must hold at least one frame, since the span below reads its first and
    // last entries.
    keys.resize(static_cast<size_t>(frames.Num()));
    for (int f = 0; f < frames.Num(); f++) {
        keys[static_cast<size_t>(f)] = f;
    }
    std::stable_sort(keys.begin(), keys.end(), [&frames](int a, int b) { return frames[a].time < frames[b].time; });
    // After sorting, equal times are neighbours, so comparing each entry with the one before it
    // finds a duplicate. Two frames of one time would leave nothing to divide by when poses are
    // blended between them.
    for (size_t k = 1; k < keys.size(); k++) {
        if (frames[keys[k]].time == frames[keys[k - 1]].time) {
            common->Warning("Frames %d and %d both have time %d", keys[k - 1], keys[k], frames[keys[k]].time);
            return false;
        }
    }
    // Both ends count: times 0 to 65535 span 65536 frames and pass, 0 to 65536 are refused. The
    // subtraction is done in 64 bits because times far apart could overflow an int.
    const long long span = static_cast<long long>(frames[keys.back()].time) - frames[keys.front()].time + 1;
    if (span > SMD_MAX_FRAMES) {
        common->Warning("Frame times %d to %d span %lld frames, more than %d", frames[keys.front()].time,
                        frames[keys.back()].time, span, SMD_MAX_FRAMES);
        return false;
    }
    return true;
}

// Joint i + shift is made from node i and bind pose i, where shift is 1 when an origin joint is
// put in front. Since a parent must be an earlier node, node 0 can only pass as a root. On false
// the joints are left half built, and the caller clears the mesh.
bool BuildSmdJoints(const vxSmdReader& smd, vxMd5ConvertMesh& mesh, int flags, const vxMd5ConvertTransform& transform) {
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    const vxList<vxSmdBonePose>& bind = smd.BindPose();
    const int n = bind.Num();
    mesh.joints.SetNum(n + shift);
    if (addOrigin) {
        mesh.joints[0].name = "origin";
        mesh.joints[0].parent = -1;
        mesh.joints[0].position.Set(0.0f, 0.0f, 0.0f);
        mesh.joints[0].orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    bool rootAssigned = false;
    for (int i = 0; i < n; i++) {
        const vxSmdNode& node = smd.nodes[i];
        vxMd5ConvertJoint& joint = mesh.joints[i + shift];
        joint.name = node.name;
        const bool fileRoot = node.parent < 0;
        if (!fileRoot && node.parent >= i) {
            // Its parent would be read before it is made object-space.
            common->Warning("Node %d '%s' has parent %d, which is not an earlier node", i, node.name.c_str(),
                            node.parent);
            return false;
        }
        // With an added origin the file's roots all hang from joint 0 and the other parent numbers
        // move up by one: node parent 2 becomes joint 2 + 1 = 3. This branch comes first, so the
        // rename flag has no effect when both flags are set.
        if (addOrigin) {
            joint.parent = fileRoot ? 0 : node.parent + 1;
        } else if (!fileRoot) {
            // Without an added origin only the first root keeps parent -1. A later root is hung
            // from joint 0, which keeps the skeleton a single tree.
            joint.parent = node.parent;
        } else if (rootAssigned) {
            common->Warning("Has more root bone: %d", i);
            joint.parent = 0;
        } else {
            joint.parent = -1;
            rootAssigned = true;
            if (flags & MD5_CONVERT_RENAME_ORIGIN) {
                joint.name = "origin";
            }
        }
        // The file's pose is relative to the parent. It is turned into object space in
        // PlaceSmdJoint, so the model's rotation and offset go on roots here and reach the
        // children through the chain.
        vxVec3 p = bind[i].position;
        vxQuat q = SmdEulerToQuat(bind[i].rotation);
        if (fileRoot) {
            TransformSmdRoot(p, q, transform);
        }
        PlaceSmdJoint(mesh.joints, i + shift, p, q, transform);
    }
    return true;
}

// Every bone number a corner names, checked against the skeleton's nodes.
bool CheckSmdCorners(const vxSmdReader& smd, int numNodes) {
    for (int t = 0; t < smd.triangles.Num(); t++) {
        for (int k = 0; k < 3; k++) {
            const vxSmdVertex& v = smd.triangles[t].verts[k];
            if (v.parentBone < 0 || v.parentBone >= numNodes) {
                common->Warning("Triangle %d names parent bone %d of %d", t, v.parentBone, numNodes);
                return false;
            }
            for (int l = 0; l < v.links.Num(); l++) {
                if (v.links[l].bone < 0 || v.links[l].bone >= numNodes) {
                    common->Warning("Triangle %d names link bone %d of %d", t, v.links[l].bone, numNodes);
                    return false;
                }
            }
        }
    }
    return true;
}

// The fields two corners must share to weld, as bytes (a negative zero as zero); false when a
// value is no number, which equals nothing.
bool WeldKey(const vxSmdVertex& v, std::string& key) {
    // Links are compared in their listed order, so the same bones and weights listed differently
    // make different keys. Corner fields that are not added here do not keep two corners apart.
    key.clear();
    auto add = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
    auto addFloat = [&](float f) {
        if (std::isnan(f)) {
            return false;
        }
        // Zero and negative zero compare equal but differ in their bytes, so without this two
        // equal corners would get different keys.
        f = f == 0.0f ? 0.0f : f;
        add(&f, sizeof(f));
        return true;
    };
    add(&v.parentBone, sizeof(v.parentBone));
    add(&v.numLinks, sizeof(v.numLinks));
    bool number = addFloat(v.position.x) && addFloat(v.position.y) && addFloat(v.position.z) &&
                  addFloat(v.texCoord.x) && addFloat(v.texCoord.y);
    for (int l = 0; number && l < v.numLinks && l < v.links.Num(); l++) {
        add(&v.links[l].bone, sizeof(v.links[l].bone));
        number = addFloat(v.links[l].weight);
    }
    return number;
}

void AddSmdVertex(const vxSmdReader& smd, const vxSmdVertex& corner, int shift, const vxMd5ConvertTransform& transform,
                  const vxList<vxMd5ConvertJointFrame>& frames, vxMd5ConvertSubMesh& sub) {
    // The point must be in the same scaled and moved space as the joints, since each weight stores
    // it relative to a joint's bind frame.
    const vxVec3 point = transform.Point(corner.position);
    vxMd5ConvertVert vert;
    vert.texCoord = corner.texCoord;
    // A vertex names its weights as a run, from firstWeight for numWeights entries. They must be
    // appended together, with no other vertex's weights between them.
    vert.firstWeight = sub.weights.Num();
    auto addWeight = [&](int bone, float bias) {
        vxMd5ConvertWeight weight;
        weight.joint = bone + shift;
        weight.bias = bias;
        const vxMd5ConvertJointFrame& frame = frames[weight.joint];
        weight.offset = ConvertPointInFrame(point, frame.bindOrigin, frame.bindAxis);
        sub.weights.Append(weight);
    };
    if (corner.links.Num() > 0) {
        float sum = 0.0f;
        for (int l = 0; l < corner.links.Num(); l++) {
            float bias = corner.links[l].weight;
            // One bone has to carry the whole vertex, so a lone weight of 0.5 is raised to 1 after
            // the warning. With several links the weights are kept as read, and a low sum only
            // warns.
            if (corner.links.Num() == 1 && bias != 1.0f) {
                common->Warning("vertex only 1 bone '%s' but weight is not 1 '%f'",
                                smd.nodes[corner.links[l].bone].name.c_str(), bias);
                bias = 1.0f;
            }
            addWeight(corner.links[l].bone, bias);
            sum += bias;
        }
        if (sum < WEIGHT_SUM_FLOOR) {
            common->Warning("weight sum is less than 1.0: %f", sum);
        }
        vert.numWeights = corner.links.Num();
    } else {
        // No links, or a negative count: the whole vertex on its parent bone.
        common->Warning("vertex weight num is zero in triangle");
        addWeight(corner.parentBone, 1.0f);
        vert.numWeights = 1;
    }
    sub.verts.Append(vert);
}

void BuildSmdSubMeshes(const vxSmdReader& smd, vxMd5ConvertMesh& mesh, int shift,
                       const vxMd5ConvertTransform& transform) {
    vxList<vxMd5ConvertJointFrame> frames;
    // The frames come from the finished bind joints, so this has to run after BuildSmdJoints. They
    // are computed once and shared by the vertices of all groups.
    BuildJointFrames(mesh.joints, frames);
    vxList<vxList<int32_t>> groups;
    vxList<vxStr> names;
    smd.GroupTrianglesByMaterial(groups, names);
    mesh.meshes.SetNum(groups.Num());
    std::unordered_map<std::string, int> welded;
    std::string key;
    for (int g = 0; g < groups.Num(); g++) {
        vxMd5ConvertSubMesh& sub = mesh.meshes[g];
        sub.shader = names[g];
        // The stored indexes count within one submesh, so they mean nothing in the next group.
        // Equal corners with different materials therefore stay separate vertices.
        welded.clear();
        for (int i = 0; i < groups[g].Num(); i++) {
            const vxSmdTriangle& tri = smd.triangles[groups[g][i]];
            vxMd5ConvertTri out;
            for (int k = 0; k < 3; k++) {
                // Two triangles sharing an edge with equal corner data have 6 corners but produce
                // 4 vertices: the second triangle finds 2 of its corners in the map. A corner
                // holding a value that is no number always gets its own vertex and is never
                // entered in the map.
                const bool weldable = WeldKey(tri.verts[k], key);
                if (weldable) {
                    const auto found = welded.find(key);
                    if (found != welded.end()) {
                        out.indexes[k] = found->second;
                        continue;
                    }
                }
                // The index is taken before the vertex is appended, when the count equals the
                // place the new vertex will get.
                out.indexes[k] = sub.verts.Num();
                AddSmdVertex(smd, tri.verts[k], shift, transform, frames, sub);
                if (weldable) {
                    welded.emplace(key, out.indexes[k]);
                }
            }
            sub.tris.Append(out);
        }
    }
}

}  // namespace

vxQuat SmdEulerToQuat(const vxVec3& euler) {
    // Half angles are combined so that the turn about x applies first, then y, then z.
    const float cx = cosf(euler.x * 0.5f), sx = sinf(euler.x * 0.5f);
    const float cy = cosf(euler.y * 0.5f), sy = sinf(euler.y * 0.5f);
    const float cz = cosf(euler.z * 0.5f), sz = sinf(euler.z * 0.5f);
    vxQuat q(sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
             cx * cy * cz + sx * sy * sz);
    // A quaternion and its negative are the same rotation; the sign is chosen so that w is never
    // positive. Euler (0, 0, pi/2) first gives z and w of about 0.707, and both come back as about
    // -0.707.
    if (q.w > 0.0f) {
        q = vxQuat(-q.x, -q.y, -q.z, -q.w);
    }
    return q;
}

bool vxSmdReader::ToMd5Mesh(vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation,
                            float scale) const {
    if (!HasSkeleton()) {
        common->Warning("Invalid skeleton in smd");
        return false;
    }
    if (!HasTriangles()) {
        common->Warning("No triangles in smd");
        return false;
    }
    ComposeConvertCommandLine(mesh.commandLine, SMD_PREFIX, flags, scale, offset, rotation);
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    // The joints are built first and the corners checked second, and both must succeed before
    // anything indexes by bone number. On failure the mesh is emptied, so the caller does not get
    // a partial skeleton.
    if (!BuildSmdJoints(*this, mesh, flags, transform) || !CheckSmdCorners(*this, BindPose().Num())) {
        mesh.FreeMeshes();
        mesh.Clear();
        return false;
    }
    // The shift must follow the same flag as in BuildSmdJoints, or every weight would name the
    // neighbouring joint.
    BuildSmdSubMeshes(*this, mesh, (flags & MD5_CONVERT_ADD_ORIGIN) ? 1 : 0, transform);
    return true;
}

// This reader holds the animation; model is the file the mesh was built from and supplies poses
// for joints the animation lacks. The flags and transform must be those used for the mesh, or
// joint numbers and root placement would not match it. The checks come first, so anim is untouched
// when this returns false.
bool vxSmdReader::ToMd5Anim(const vxSmdReader& model, vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, int flags,
                            const vxVec3* offset, const vxMat3* rotation, float scale) const {
    if (!HasSkeleton()) {
        common->Warning("No frames in smd");
        return false;
    }
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const bool renameOrigin = !addOrigin && (flags & MD5_CONVERT_RENAME_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    const int numJoints = mesh.joints.Num();
    // A joint without a node in the animation reads the model's pose at its own number less the
    // shift, so the model needs a pose for each joint except an added origin.
    if (!model.HasSkeleton() || model.BindPose().Num() < numJoints - shift) {
        common->Warning("The model's first frame has %d poses for %d joints",
                        model.HasSkeleton() ? model.BindPose().Num() : 0, numJoints - shift);
        return false;
    }
    // Each joint's node, looked up once for every frame (-1: none, the model's pose).
    std::unordered_map<std::string, int> byName;
    for (int n = 0; n < nodes.Num(); n++) {
        byName[nodes[n].name.c_str()] = n;  // the later node wins
    }
    std::vector<int> nodeOfJoint(static_cast<size_t>(numJoints), -1);
    for (int j = shift; j < numJoints; j++) {
        // A renamed root is called "origin" in the mesh, a name the file need not have, so joint 0
        // is looked up by the name of the animation's first node.
        const char* name = (renameOrigin && j == 0) ? nodes[0].name.c_str() : mesh.joints[j].name.c_str();
        const auto found = byName.find(name);
        if (found != byName.end()) {
            nodeOfJoint[j] = found->second;
        } else {
            common->Warning("Bone not found: %s", name);
        }
    }
    // Checked for every frame up front, so the posing loop can index without tests. A joint with
    // no node holds -1, which is below any count and passes.
    for (int f = 0; f < frames.Num(); f++) {
        for (int j = shift; j < numJoints; j++) {
            if (nodeOfJoint[j] >= frames[f].bones.Num()) {
                common->Warning("Frame %d has no pose for node %d", f, nodeOfJoint[j]);
                return false;
            }
        }
    }
    std::vector<int> keys;
    if (!OrderSmdKeyFrames(frames, keys)) {
        return false;
    }
    ComposeConvertCommandLine(anim.commandLine, SMD_PREFIX, flags, scale, offset, rotation);
    anim.frameRate = SMD_FRAME_RATE;
    BuildConvertAnimLayout(mesh, anim);
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    vxList<vxMd5ConvertJoint> posed;
    vxConvertAnimFrames added(mesh, anim);
    const long long firstTime = frames[keys.front()].time;
    const long long lastTime = frames[keys.back()].time;
    size_t next = 0;  // the first key frame at or after the time
    // One frame is made for each whole time from the first to the last, so times 10 and 12 give
    // three frames and the animation starts at the pose of time 10.
    for (long long time = firstTime; time <= lastTime; time++) {
        while (frames[keys[next]].time < time) {
            next++;
        }
        const vxSmdFrame& after = frames[keys[next]];
        // At the first time the key frame itself matches, so keys[next - 1] is not read while next
        // is 0. With key times 0 and 4, time 1 lies between them and the fraction is 1 / 4 = 0.25.
        const vxSmdFrame& before = after.time == time ? after : frames[keys[next - 1]];
        // A time between two key frames takes its place between their poses.
        const float fraction =
            after.time == time ? 0.0f
                               : static_cast<float>(time - before.time) / static_cast<float>(after.time - before.time);
        // The copy brings names and parents along, and leaves an added origin at its bind pose
        // because the loop starts after it. The other joints are overwritten in index order, each
        // after its parent.
        posed = mesh.joints;
        for (int j = shift; j < numJoints; j++) {
            vxVec3 p;
            vxQuat q;
            if (nodeOfJoint[j] < 0) {
                const vxSmdBonePose& pose = model.BindPose()[j - shift];
                p = pose.position;
                q = SmdEulerToQuat(pose.rotation);
            } else if (&before == &after) {
                const vxSmdBonePose& pose = after.bones[nodeOfJoint[j]];
                p = pose.position;
                q = SmdEulerToQuat(pose.rotation);
            } else {
                const vxSmdBonePose& from = before.bones[nodeOfJoint[j]];
                const vxSmdBonePose& to = after.bones[nodeOfJoint[j]];
                // Blending is done on parent-relative poses, before the root transform and the
                // chaining, so a joint keeps to its parent's motion.
                p = from.position * (1.0f - fraction) + to.position * fraction;
                q.Slerp(SmdEulerToQuat(from.rotation), SmdEulerToQuat(to.rotation), fraction);
            }
            // Picks out roots under either numbering: with an added origin their parent is joint
            // 0, otherwise it is -1. A child of node 0 is not caught, as its parent is then joint
            // 1 or joint 0 respectively.
            if (posed[j].parent == shift - 1) {
                TransformSmdRoot(p, q, transform);
            }
            PlaceSmdJoint(posed, j, p, q, transform);
        }
        added.Add(posed);
    }
    added.Finish();
    return true;
}

// Returns how many files were written, so 0 can mean a failure or simply that nothing was asked
// for. The mesh is built even when it is not to be written, because the animations are posed on
// its joints. An animation that fails is skipped and the rest still run.
int ConvertSmdToMd5(const char* meshPath, int writeMesh, const vxList<vxStr>* animations, int flags,
                    const vxVec3* offset, const vxMat3* rotation, const char* saveFolder, float scale) {
    if (!ConvertSourceNamed(meshPath, "smd conversion")) {
        return 0;
    }
    vxSmdReader smd;
    if (!smd.Load(meshPath)) {
        common->Warning("Parse smd fail: %s", meshPath);
        return 0;
    }
    vxMd5ConvertMesh mesh;
    if (!smd.ToMd5Mesh(mesh, flags, offset, rotation, scale)) {
        common->Warning("Convert md5mesh fail: %s", meshPath);
        return 0;
    }
    int written = 0;
    if (writeMesh) {
        written += WriteConvertedMesh(mesh, meshPath, saveFolder) ? 1 : 0;
    } else {
        common->Printf("Convert md5mesh successful: %s\n", meshPath);
    }
    for (int a = 0; animations != nullptr && a < animations->Num(); a++) {
        const char* animPath = (*animations)[a].c_str();
        if (!ConvertSourceNamed(animPath, "smd animation")) {
            continue;
        }
        vxSmdReader source;
        if (!source.Load(animPath)) {
            common->Warning("Parse smd animation fail: %s", animPath);
            continue;
        }
        vxMd5ConvertAnim anim;
        if (!source.ToMd5Anim(smd, anim, mesh, flags, offset, rotation, scale)) {
            common->Warning("Convert md5anim fail: %s", animPath);
            continue;
        }
        written += WriteConvertedAnim(anim, animPath, saveFolder) ? 1 : 0;
    }
    // Released only after the last animation, since each conversion reads the mesh's joints.
    mesh.FreeMeshes();
    return written;
}

int ConvertSmdEntityDef(const vxMd5ConvertSettings& settings) {
    // ConvertSmdToMd5 is handed over as the conversion to run, so its parameter list must stay
    // what RunConvertEntityDef expects.
    return RunConvertEntityDef(settings, ConvertSmdToMd5, "Convert smd to md5mesh/md5anim fail in entityDef '%s'");
}

namespace {

// Writes the OBJ; false when nothing was written.
bool WriteSmdObj(const vxCmdArgs& args) {
    const char* source = args.Argc() > 1 ? args.Argv(1) : "";
    if (!ConvertSourceNamed(source, args.Argv(0))) {
        return false;
    }
    vxSmdReader smd;
    if (!smd.Load(source)) {
        common->Warning("Parse smd fail: %s", source);
        return false;
    }
    vxObjModel model;
    if (!smd.BuildObjSurfaces(model) || !ObjHasTriangles(model, source)) {
        common->Warning("Convert obj fail: %s", source);
        return false;
    }
    // The output path is the source's with its extension replaced, so models/a.smd is written to
    // models/a.obj.
    vxStr output = source;
    output.SetFileExtension(".obj");
    if (!WriteModelSurfacesOBJ(&model, output.c_str())) {
        common->Warning("Write obj fail: %s", output.c_str());
        return false;
    }
    common->Printf("Convert obj successful: %s -> %s\n", source, output.c_str());
    return true;
}

}  // namespace

void SmdToObj_f(const vxCmdArgs& args) {
    // Every false from WriteSmdObj, from a missing source name to a failed write, is reported as a
    // failed command here in one place.
    if (!WriteSmdObj(args)) {
        common->ToolCommandFailed();
    }
}
