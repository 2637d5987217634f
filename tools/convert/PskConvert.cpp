// PSK and PSA to md5: bones relative to their parents become object-space joints (the first
// bone's quaternion mirrored), wedges with their points' raw weights become vertices per
// material, and PSA keys become frames. Indices read from the file are checked before use.
#include "tools/convert/PskConvert.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "renderer/models/ModelObj.h"
#include "tools/convert/ConvertDriver.h"
#include "tools/convert/ConvertJoints.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/PskReader.h"

namespace {

const char* const PSK_PREFIX = "Convert from psk file: ";
const char* const PSA_PREFIX = "Convert from psa file: ";
// A wedge whose point has more positive weights than this is refused, not cut down to its
// strongest four.
const int MAX_WEDGE_WEIGHTS = 4;
// A sum one rounding step under 1 passes quietly. A sum such as 0.99 is reported but kept as it
// is, without rescaling.
const float WEIGHT_SUM_FLOOR = 1.0f - 1.1920929e-7f;  // 1 minus the single-precision epsilon

// The file's bone values as a quaternion: x, y, z, w, the first bone's mirrored.
vxQuat PskQuat(float x, float y, float z, float w, bool firstBone) {
    // Only x and z change sign, so (0.5, 0.5, 0.5, 0.5) becomes (-0.5, 0.5, -0.5, 0.5). Bind pose
    // and animation keys both come through here; treating just one of them differently would turn
    // the animated skeleton away from its mesh.
    return firstBone ? vxQuat(-x, y, -z, w) : vxQuat(x, y, z, w);
}

// ReadBone keeps w in orientation[0] and x, y, z in elements 1 to 3, hence the order 1, 2, 3, 0
// here.
vxQuat BoneQuat(const vxPskBone& bone, bool firstBone) {
    return PskQuat(bone.orientation[1], bone.orientation[2], bone.orientation[3], bone.orientation[0], firstBone);
}

// Local p and q of one joint made object-space: the root treatment, the scale, the parent.
void PlaceJoint(vxList<vxMd5ConvertJoint>& joints, int j, vxVec3 p, vxQuat q, bool root,
                const vxMd5ConvertTransform& transform) {
    // Rotation and offset go to roots alone, since children take them over from their parent in
    // the chaining below. The rotation comes first, so the offset itself is not turned.
    if (root) {
        if (transform.rotate) {
            p = p * transform.rotation;
        }
        q = transform.Orientation(q);
        if (transform.move) {
            p += transform.offset;
        }
    }
    // Joints that are not roots are scaled too, because their positions are still relative to the
    // parent. The offset was added before this step and is scaled with the rest: without a
    // rotation, a root at (1, 0, 0) with offset (0, 0, 10) and scale 2 ends at (2, 0, 20).
    if (transform.scaled) {
        p *= transform.scale;
    }
    vxMd5ConvertJoint& joint = joints[j];
    joint.position = p;
    joint.orientation = NormalizedConvertQuat(q);
    // Chaining reads the parent's finished object-space values, so the caller must have set
    // joint.parent and placed the parent before this joint.
    if (joint.parent >= 0) {
        ChainConvertJoint(joint, joints[joint.parent]);
    }
}

// Joints keep the bone order of the file, moved up by one when an origin joint is added. One pass
// is enough because a bone that does not follow its parent is refused. On false the joint list is
// partly filled, and R_LoadPSK clears it.
bool BuildPskJoints(const vxPskReader& psk, vxMd5ConvertMesh& mesh, int flags, const vxMd5ConvertTransform& transform) {
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    // Added to a bone number, this gives its joint number: with an added origin, bone 3 is joint
    // 4.
    const int shift = addOrigin ? 1 : 0;
    const int numBones = psk.bones.Num();
    mesh.joints.SetNum(numBones + shift);
    if (addOrigin) {
        mesh.joints[0].name = "origin";
        mesh.joints[0].parent = -1;
        mesh.joints[0].position.Set(0.0f, 0.0f, 0.0f);
        mesh.joints[0].orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    for (int i = 0; i < numBones; i++) {
        const vxPskBone& bone = psk.bones[i];
        vxMd5ConvertJoint& joint = mesh.joints[i + shift];
        joint.name = bone.name;
        if (i == 0) {
            // The first bone counts as the root whatever parent the file gives it. Its joint's
            // parent is -1, or 0 when the added origin sits above it.
            joint.parent = -1 + shift;
            if (!addOrigin && (flags & MD5_CONVERT_RENAME_ORIGIN)) {
                joint.name = "origin";
            }
        } else if (bone.parent < 0) {
            // A further root is kept with a warning and hung under joint 0, so that the skeleton
            // has a single root: the added origin if there is one, else the first bone.
            common->Warning("Has more root bone: %d", i);
            joint.parent = 0;
        } else if (bone.parent >= numBones) {
            common->Warning("R_LoadPSK: '%d' has bone '%s' with bad parent index %i while numBones is %i", i, bone.name,
                            bone.parent, numBones);
            return false;
        } else if (bone.parent >= i) {
            // Its parent would be read before it is made object-space.
            common->Warning("R_LoadPSK: bone %d '%s' comes before its parent %d", i, bone.name, bone.parent);
            // A bone that names itself as its parent also ends here, which rules out loops in the
            // chain.
            return false;
        } else {
            joint.parent = bone.parent + shift;
        }
        PlaceJoint(mesh.joints, i + shift, bone.position, BoneQuat(bone, i == 0), i == 0 || bone.parent < 0, transform);
    }
    return true;
}

// Every index the mesh builder follows, checked once; a warning names the first bad entry.
bool CheckPskIndexes(const vxPskReader& psk) {
    // Just the wedges that faces use are checked, as no others are followed. MakeWedgeVertex and
    // pointWeights_t index without tests of their own and rely on this having passed.
    for (int f = 0; f < psk.faces.Num(); f++) {
        const vxPskFace& face = psk.faces[f];
        if (face.material >= psk.materials.Num()) {
            common->Warning("Face %d names material %d of %d", f, face.material, psk.materials.Num());
            return false;
        }
        for (int k = 0; k < 3; k++) {
            const int w = face.wedges[k];
            if (w < 0 || w >= psk.wedges.Num()) {
                common->Warning("Face %d names wedge %d of %d", f, w, psk.wedges.Num());
                return false;
            }
            // The point number is unsigned, so a single comparison covers the whole range.
            if (psk.wedges[w].point >= static_cast<uint32_t>(psk.points.Num())) {
                common->Warning("Wedge %d names point %u of %d", w, psk.wedges[w].point, psk.points.Num());
                return false;
            }
        }
    }
    // Weights of 0 or less are checked as well, although pointWeights_t later passes over them.
    for (int r = 0; r < psk.rawWeights.Num(); r++) {
        const vxPskRawWeight& raw = psk.rawWeights[r];
        if (raw.point < 0 || raw.point >= psk.points.Num() || raw.bone < 0 || raw.bone >= psk.bones.Num()) {
            common->Warning("Raw weight %d names point %d and bone %d of %d points and %d bones", r, raw.point,
                            raw.bone, psk.points.Num(), psk.bones.Num());
            return false;
        }
    }
    return true;
}

// The raw weights above 0 of each point, in file order: first[p] to first[p + 1] in order.
struct pointWeights_t {
    std::vector<int> first;
    std::vector<int> order;

    // A counting sort by point. Three positive weights on points 2, 0, 2 of a three-point file
    // give the counts {0, 1, 0, 2}, the running sums {0, 1, 1, 3} and the order {1, 0, 2}: point 0
    // owns entry 0, point 1 none, point 2 entries 1 and 2. Point numbers must have passed
    // CheckPskIndexes.
    explicit pointWeights_t(const vxPskReader& psk) : first(static_cast<size_t>(psk.points.Num()) + 1, 0) {
        for (int r = 0; r < psk.rawWeights.Num(); r++) {
            if (psk.rawWeights[r].weight > 0.0f) {
                // Counted one slot up, so that after the running sum first[p] is where point p
                // begins.
                first[psk.rawWeights[r].point + 1]++;
            }
        }
        for (size_t p = 1; p < first.size(); p++) {
            first[p] += first[p - 1];
        }
        order.resize(static_cast<size_t>(first.back()));
        // A moving write position for each point, copied so that first keeps the range starts.
        // Both passes must use the same weight test, or the ranges would not match what is
        // written.
        std::vector<int> next(first.begin(), first.end() - 1);
        for (int r = 0; r < psk.rawWeights.Num(); r++) {
            if (psk.rawWeights[r].weight > 0.0f) {
                order[next[psk.rawWeights[r].point]++] = r;
            }
        }
    }
};

// The vertex of one wedge: its weights appended to the sub-mesh; false after a warning.
bool MakeWedgeVertex(const vxPskReader& psk, const pointWeights_t& weights, int w, int shift,
                     const vxMd5ConvertTransform& transform, const vxList<vxMd5ConvertJointFrame>& frames,
                     vxMd5ConvertSubMesh& sub) {
    const vxPskWedge& wedge = psk.wedges[w];
    const int begin = weights.first[wedge.point];
    const int count = weights.first[wedge.point + 1] - begin;
    // Both count tests come before anything is appended, so a refused wedge leaves no stray
    // weights in the sub-mesh.
    if (count > MAX_WEDGE_WEIGHTS) {
        common->Warning("wedge weight num is overflow in wedge '%d': %d", w, count);
        return false;
    }
    if (count == 0) {
        common->Warning("wedge weight num is zero in wedge '%d'", w);
        return false;
    }
    vxMd5ConvertVert vert;
    vert.texCoord.Set(wedge.u, wedge.v);
    // The vertex refers to its weights by start and count, so they must be appended in one
    // unbroken run.
    vert.firstWeight = sub.weights.Num();
    vert.numWeights = count;
    // The point gets the same transform as the joints; its offset from each joint is then measured
    // in the converted space.
    const vxVec3 point = transform.Point(psk.points[wedge.point]);
    float sum = 0.0f;
    for (int i = 0; i < count; i++) {
        const vxPskRawWeight& raw = psk.rawWeights[weights.order[begin + i]];
        vxMd5ConvertWeight weight;
        weight.joint = raw.bone + shift;
        weight.bias = raw.weight;
        // A lone weight has to carry the whole vertex, so a value such as 0.8 is raised to 1 with
        // a warning. With two or more weights the values stay as read.
        if (count == 1 && raw.weight != 1.0f) {
            common->Warning("wedge '%d' only 1 bone '%s' but weight is not 1 '%f'", w, psk.bones[raw.bone].name,
                            raw.weight);
            weight.bias = 1.0f;
        }
        const vxMd5ConvertJointFrame& frame = frames[weight.joint];
        // The same point is stored once per weight, each time as seen from that joint's bind pose,
        // so the weighted positions meet again at the point while the joints are in that pose.
        weight.offset = ConvertPointInFrame(point, frame.bindOrigin, frame.bindAxis);
        sub.weights.Append(weight);
        sum += weight.bias;
    }
    if (sum < WEIGHT_SUM_FLOOR) {
        common->Warning("wedge '%d' weight sum is less than 1.0: %f", w, sum);
    }
    sub.verts.Append(vert);
    return true;
}

// Makes one sub-mesh per material name. Joints must be complete first, as their bind frames are
// taken here, and the indexes must have passed CheckPskIndexes. The groups hold pointers into
// psk.faces, so psk must not change meanwhile.
bool BuildPskSubMeshes(const vxPskReader& psk, vxMd5ConvertMesh& mesh, int shift,
                       const vxMd5ConvertTransform& transform) {
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    const pointWeights_t weights(psk);
    vxList<vxList<const vxPskFace*>> groups;
    vxList<vxStr> names;
    psk.GroupFacesByMaterial(groups, names);
    mesh.meshes.SetNum(groups.Num());
    // Each wedge's vertex in the sub-mesh being built (-1: none yet), reset for the wedges used.
    std::vector<int> vertexOfWedge(static_cast<size_t>(psk.wedges.Num()), -1);
    std::vector<int> used;
    for (int g = 0; g < groups.Num(); g++) {
        vxMd5ConvertSubMesh& sub = mesh.meshes[g];
        sub.shader = names[g];
        // Clearing just the wedges of the last group keeps the cost in line with the faces, not
        // with wedges times materials. Without the reset a wedge shared by two materials would
        // reuse a vertex number from the wrong sub-mesh.
        for (const int w : used) {
            vertexOfWedge[w] = -1;
        }
        used.clear();
        for (int f = 0; f < groups[g].Num(); f++) {
            vxMd5ConvertTri tri;
            for (int k = 0; k < 3; k++) {
                const int w = groups[g][f]->wedges[k];
                if (vertexOfWedge[w] >= 0) {
                    tri.indexes[k] = vertexOfWedge[w];
                    continue;
                }
                // The number is taken before the call, because MakeWedgeVertex appends exactly one
                // vertex when it succeeds.
                tri.indexes[k] = sub.verts.Num();
                if (!MakeWedgeVertex(psk, weights, w, shift, transform, frames, sub)) {
                    return false;
                }
                vertexOfWedge[w] = tri.indexes[k];
                used.push_back(w);
            }
            sub.tris.Append(tri);
        }
    }
    return true;
}

// The key of each PSA bone below count by name, later bones winning.
std::unordered_map<std::string, int> PsaBonesByName(const vxPsaReader& psa, int count) {
    // Just the bones that own a key in every frame are entered. Names must match exactly,
    // including case.
    std::unordered_map<std::string, int> byName;
    for (int b = 0; b < count; b++) {
        byName[psa.bones[b].name] = b;
    }
    return byName;
}

// Looks at the first animation record alone. Both outputs are set before the tests, so they mean
// something only when this returns true. Zero frames is accepted and gives an animation without
// frames.
bool CheckPsa(const vxPsaReader& psa, int& numFrames, int& bonesPerFrame) {
    if (psa.animations.Num() == 0) {
        common->Warning("No animation record in psa");
        return false;
    }
    const vxPsaAnimInfo& info = psa.animations[0];
    numFrames = info.numRawFrames;
    bonesPerFrame = info.bones;
    // Frames without bones would take no keys, so their count is bounded by nothing in the file.
    if (numFrames < 0 || bonesPerFrame < 0 || bonesPerFrame > psa.bones.Num() ||
        (bonesPerFrame == 0 && numFrames > 0)) {
        common->Warning("Animation '%s' has %d frames of %d bones, the psa %d bones", info.action, numFrames,
                        bonesPerFrame, psa.bones.Num());
        return false;
    }
    // Multiplied in 64 bits: 70000 frames of 40000 bones is 2.8 billion, past the range of int.
    // Once this passes, every key number R_LoadPSA computes is inside the key list.
    if (static_cast<int64_t>(numFrames) * bonesPerFrame > psa.keys.Num()) {
        common->Warning("Animation '%s' needs %lld keys, the psa holds %d", info.action,
                        static_cast<long long>(numFrames) * bonesPerFrame, psa.keys.Num());
        return false;
    }
    return true;
}

}  // namespace

// Runs joints, index checks and sub-meshes in that order, stopping at the first failure, since the
// sub-mesh step needs both earlier ones. On failure the mesh is emptied, so a caller never sees
// half a model.
bool R_LoadPSK(const vxPskReader& psk, vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation,
               float scale) {
    ComposeConvertCommandLine(mesh.commandLine, PSK_PREFIX, flags, scale, offset, rotation);
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    const int shift = (flags & MD5_CONVERT_ADD_ORIGIN) ? 1 : 0;
    if (!BuildPskJoints(psk, mesh, flags, transform) || !CheckPskIndexes(psk) ||
        !BuildPskSubMeshes(psk, mesh, shift, transform)) {
        mesh.FreeMeshes();
        mesh.Clear();
        return false;
    }
    return true;
}

// Poses the mesh's joints once per frame through the same PlaceJoint as the bind pose. Both ways
// to fail come before anim is touched.
bool R_LoadPSA(const vxPsaReader& psa, const vxPskReader& psk, vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh,
               int flags, const vxVec3* offset, const vxMat3* rotation, float scale) {
    int numFrames = 0;
    int bonesPerFrame = 0;
    if (!CheckPsa(psa, numFrames, bonesPerFrame)) {
        return false;
    }
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const bool renameOrigin = !addOrigin && (flags & MD5_CONVERT_RENAME_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    // Catches a mesh built from another PSK or with a different origin option; the loops below
    // index bones as joint minus shift.
    if (mesh.joints.Num() != psk.bones.Num() + shift) {
        common->Warning("The psa's mesh has %d joints for %d psk bones", mesh.joints.Num(), psk.bones.Num());
        return false;
    }
    ComposeConvertCommandLine(anim.commandLine, PSA_PREFIX, flags, scale, offset, rotation);
    anim.frameRate = vxMath::FloatToIntSat(psa.animations[0].animRate);
    BuildConvertAnimLayout(mesh, anim);
    const vxMd5ConvertTransform transform(scale, offset, rotation);

    // Each joint's PSA bone, looked up once for every frame (-1: none, the PSK bone's values).
    const std::unordered_map<std::string, int> byName = PsaBonesByName(psa, bonesPerFrame);
    std::vector<int> boneOfJoint(static_cast<size_t>(mesh.joints.Num()), -1);
    for (int j = shift; j < mesh.joints.Num(); j++) {
        // A renamed root is called "origin" in the mesh but not in the PSA, so it is looked up by
        // its PSK name.
        const char* name = (renameOrigin && j == 0) ? psk.bones[0].name : mesh.joints[j].name.c_str();
        const auto found = byName.find(name);
        if (found != byName.end()) {
            boneOfJoint[j] = found->second;
        } else if (numFrames > 0) {
            common->Warning("Bone not found in psa: %s", name);
        }
    }
    vxList<vxMd5ConvertJoint> posed;
    vxConvertAnimFrames added(mesh, anim);
    for (int f = 0; f < numFrames; f++) {
        // Starts every frame from the bind joints, which brings back the parents and the added
        // origin that the loop below skips.
        posed = mesh.joints;
        for (int j = shift; j < posed.Num(); j++) {
            const bool firstBone = j == shift;
            vxVec3 p;
            vxQuat q;
            if (boneOfJoint[j] >= 0) {
                // Keys lie frame by frame from the start of the list: with 3 bones a frame, bone 1
                // of frame 2 is key 2 * 3 + 1 = 7. The key replaces the bone's local position and
                // rotation; nothing is added to the bind pose.
                const vxPsaKey& key = psa.keys[f * bonesPerFrame + boneOfJoint[j]];
                p = key.position;
                q = PskQuat(key.orientation.x, key.orientation.y, key.orientation.z, key.orientation.w, firstBone);
            } else {
                // A bone the PSA does not name holds its bind pose relative to its parent, and so
                // still follows a parent that moves.
                const vxPskBone& bone = psk.bones[j - shift];
                p = bone.position;
                q = BoneQuat(bone, firstBone);
            }
            PlaceJoint(posed, j, p, q, posed[j].parent == shift - 1, transform);
        }
        added.Add(posed);
    }
    added.Finish();
    return true;
}

// The mesh is built even when it is not to be written, because each animation is posed against it.
// A mesh that fails ends the run with 0; an animation that fails is skipped and the rest go on.
int ConvertPskToMd5(const char* meshPath, int writeMesh, const vxList<vxStr>* animations, int flags,
                    const vxVec3* offset, const vxMat3* rotation, const char* saveFolder, float scale) {
    if (!ConvertSourceNamed(meshPath, "psk conversion")) {
        return 0;
    }
    vxPskReader psk;
    if (!psk.Load(meshPath)) {
        common->Warning("Parse psk fail: %s", meshPath);
        return 0;
    }
    vxMd5ConvertMesh mesh;
    if (!R_LoadPSK(psk, mesh, flags, offset, rotation, scale)) {
        common->Warning("Convert md5mesh fail: %s", meshPath);
        return 0;
    }
    int written = 0;
    if (writeMesh) {
        written += WriteConvertedMesh(mesh, meshPath, saveFolder) ? 1 : 0;
    } else {
        common->Printf("Convert md5mesh successful: %s\n", meshPath);
    }
    // A null list means no animations.
    for (int a = 0; animations != nullptr && a < animations->Num(); a++) {
        const char* animPath = (*animations)[a].c_str();
        if (!ConvertSourceNamed(animPath, "psa animation")) {
            continue;
        }
        vxPsaReader psa;
        if (!psa.Load(animPath)) {
            common->Warning("Parse psa fail: %s", animPath);
            continue;
        }
        vxMd5ConvertAnim anim;
        if (!R_LoadPSA(psa, psk, anim, mesh, flags, offset, rotation, scale)) {
            common->Warning("Convert md5anim fail: %s", animPath);
            continue;
        }
        written += WriteConvertedAnim(anim, animPath, saveFolder) ? 1 : 0;
    }
    // Freed only after the last animation, since all of them share this mesh.
    mesh.FreeMeshes();
    return written;
}

int ConvertPskEntityDef(const vxMd5ConvertSettings& settings) {
    return RunConvertEntityDef(settings, ConvertPskToMd5, "Convert psk/psa to md5mesh/md5anim fail in entityDef '%s'");
}

namespace {

// Writes the OBJ; false when nothing was written.
bool WritePskObj(const vxCmdArgs& args) {
    // Without an argument the source is an empty string, left for ConvertSourceNamed to judge;
    // argument 0, the command's own name, goes along as the label.
    const char* source = args.Argc() > 1 ? args.Argv(1) : "";
    if (!ConvertSourceNamed(source, args.Argv(0))) {
        return false;
    }
    vxPskReader psk;
    if (!psk.Load(source)) {
        common->Warning("Parse psk fail: %s", source);
        return false;
    }
    vxObjModel model;
    if (!psk.BuildObjSurfaces(model, true) || !ObjHasTriangles(model, source)) {
        common->Warning("Convert obj fail: %s", source);
        return false;
    }
    // The output keeps the source's path and name with its extension replaced.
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

void PskToObj_f(const vxCmdArgs& args) {
    // Every failure has already printed its warning by now; this adds only the report that the
    // command as a whole failed.
    if (!WritePskObj(args)) {
        common->ToolCommandFailed();
    }
}
