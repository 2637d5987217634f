// Version 6 to version 10: bones with bind matrices become joints, channels of keys become
// frames; the shared steps do the transform, the layout and the bounds.
#include "tools/convert/Md5V6Convert.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "renderer/models/ModelBuildConvert.h"
#include "tools/convert/ConvertDriver.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"

namespace {

// Turns parsed version 6 meshes and animations into version 10 records and passes them to the
// shared writers. ConvertMd5V6ToMd5 reads and builds the mesh first, because each animation is
// posed against the built joints and finds its channels by bone name. Both builders need the same
// flags and transform, since an added or renamed origin changes joint numbers and names.
// ResolveParents keeps parents before their children, which lets the frame loop pose a skeleton in
// one pass. A mesh that cannot be read or built ends the run; a failed animation is skipped.
const char* const V6_MESH_PREFIX = "Convert from md5mesh v6 file: ";
const char* const V6_ANIM_PREFIX = "Convert from md5anim v6 file: ";

// The name table in AttributeSlot follows this order, so a new slot needs its name at the same
// place there. NUM_SLOTS stays last because it sizes both arrays.
enum channelSlot_t { SLOT_X, SLOT_Y, SLOT_Z, SLOT_PITCH, SLOT_YAW, SLOT_ROLL, NUM_SLOTS };

// The channels of one joint, borrowed from the source animation, which must outlive them. A null
// slot is an attribute the file did not give.
struct channelSlots_t {
    const vxMd5V6Channel* slots[NUM_SLOTS] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

// Case is ignored here, so "Yaw" and "yaw" share a slot, while joint names are matched exactly.
int AttributeSlot(const char* attribute) {
    static const char* const names[NUM_SLOTS] = {"x", "y", "z", "pitch", "yaw", "roll"};
    for (int s = 0; s < NUM_SLOTS; s++) {
        if (vxStr::CompareNoCase(attribute, names[s]) == 0) {
            return s;
        }
    }
    return -1;
}

// Without interpolation: the first key before the range, the last after it.
float Sample(const vxMd5V6Channel* channel, int frame) {
    // A missing or empty channel holds its attribute at 0, and this check keeps the first-key and
    // last-key reads below inside the list.
    if (channel == nullptr || channel->keys.Num() == 0) {
        return 0.0f;
    }
    if (frame < channel->rangeStart) {
        return channel->keys[0];
    }
    // rangeStart is the frame of the first key and rangeEnd is exclusive. With range 10 to 13 and
    // keys 5, 6, 7, frame 4 gives 5, frame 11 takes key 1 and gives 6, and frame 13 gives 7. The
    // 64-bit subtraction cannot overflow on a large negative rangeStart, and the count check
    // covers a key list shorter than its range.
    const long long key = static_cast<long long>(frame) - channel->rangeStart;
    if (frame < channel->rangeEnd && key < channel->keys.Num()) {
        return channel->keys[static_cast<int>(key)];
    }
    return channel->keys[channel->keys.Num() - 1];
}

// The engine's quaternion product a * b, normalised.
vxQuat Compose(const vxQuat& a, const vxQuat& b) {
    // The product is not commutative: the frame loop passes the joint's own rotation as a and its
    // parent's as b, and swapping them would pose the children wrongly.
    vxQuat q(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
             a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    const float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion is returned as it is, which avoids a division by zero.
    if (length != 0.0f) {
        const float inverse = 1.0f / length;
        q.x *= inverse;
        q.y *= inverse;
        q.z *= inverse;
        q.w *= inverse;
    }
    return q;
}

// A bone's parent, or -1 for the first root; further roots warn and go under joint 0.
bool ResolveParents(const vxMd5V6Mesh& source, vxMd5ConvertMesh& mesh, int flags) {
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    std::unordered_map<std::string, int> byName;
    // All names are gathered before any parent is looked up, so a parent listed too late is found
    // and reported instead of being taken for missing.
    for (int b = 0; b < source.bones.Num(); b++) {
        byName[source.bones[b].name.c_str()] = b;  // the later bone wins
    }
    bool rootAssigned = false;
    for (int b = 0; b < source.bones.Num(); b++) {
        const vxMd5V6Bone& bone = source.bones[b];
        vxMd5ConvertJoint& joint = mesh.joints[b + shift];
        joint.name = bone.name;
        int parent;
        const auto found = byName.find(bone.parentName.c_str());
        // A parent name that no bone carries falls through to the root branches, as an empty one
        // does.
        if ((bone.parentName.Length() > 0 || addOrigin) && found != byName.end()) {
            parent = found->second;
            // This also refuses a bone that names itself. With duplicates it can strike
            // unexpectedly: for bones "a", "b" (parent "a"), "a", the lookup gives bone 2 for bone
            // 1 and fails. Bone 0 can thus only be the first root.
            if (parent >= b) {
                common->Warning("Bone '%s' is listed before its parent '%s'", bone.name.c_str(),
                                bone.parentName.c_str());
                return false;
            }
        } else if (rootAssigned) {
            common->Warning("Has more root bone: %d", b);
            parent = 0;
        } else {
            parent = -1;
            rootAssigned = true;
            // Only the first root is renamed. It is bone 0, and BuildMd5V6Anim relies on that to
            // find its channels under the source name.
            if (!addOrigin && (flags & MD5_CONVERT_RENAME_ORIGIN)) {
                joint.name = "origin";
            }
        }
        // With an added origin, bone b sits at joint b + 1, so parent 2 becomes 3 and the first
        // root's -1 becomes 0, the origin. A further root then ends up under joint 1.
        joint.parent = addOrigin ? parent + 1 : parent;
        joint.position.Set(bone.bindPos[0], bone.bindPos[1], bone.bindPos[2]);
        const vxMat3 axis(bone.bindMat[0], bone.bindMat[1], bone.bindMat[2], bone.bindMat[3], bone.bindMat[4],
                          bone.bindMat[5], bone.bindMat[6], bone.bindMat[7], bone.bindMat[8]);
        joint.orientation = axis.ToQuat();
    }
    return true;
}

// Copies each sub-mesh and checks every index in it, because the reader stores the numbers without
// comparing them to the tables. The first bad one ends the copy, and the caller empties the
// half-filled mesh.
bool CopySubMeshes(const vxMd5V6Mesh& source, vxMd5ConvertMesh& mesh, int shift) {
    mesh.meshes.SetNum(source.meshes.Num());
    for (int m = 0; m < source.meshes.Num(); m++) {
        const vxMd5V6SubMesh& from = source.meshes[m];
        vxMd5ConvertSubMesh& to = mesh.meshes[m];
        to.shader = from.shader;
        to.verts = from.verts;
        to.tris = from.tris;
        to.weights = from.weights;
        for (int v = 0; v < from.verts.Num(); v++) {
            const vxMd5ConvertVert& vert = from.verts[v];
            // Summed in 64 bits, so a huge firstWeight plus numWeights cannot wrap round and pass
            // the check.
            const long long end = static_cast<long long>(vert.firstWeight) + vert.numWeights;
            if (vert.firstWeight < 0 || vert.numWeights < 0 || end > from.weights.Num()) {
                common->Warning("Vertex %d of mesh %d uses weights %d to %lld of %d", v, m, vert.firstWeight, end,
                                from.weights.Num());
                return false;
            }
        }
        for (int t = 0; t < from.tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                if (from.tris[t].indexes[k] < 0 || from.tris[t].indexes[k] >= from.verts.Num()) {
                    common->Warning("Triangle %d of mesh %d names vertex %d of %d", t, m, from.tris[t].indexes[k],
                                    from.verts.Num());
                    return false;
                }
            }
        }
        for (int w = 0; w < to.weights.Num(); w++) {
            if (to.weights[w].joint < 0 || to.weights[w].joint >= source.bones.Num()) {
                common->Warning("Weight %d of mesh %d names bone %d of %d", w, m, to.weights[w].joint,
                                source.bones.Num());
                return false;
            }
            // The range check above is against source bones, so the shift has to come after it.
            // With an added origin, bone 3 becomes joint 4.
            to.weights[w].joint += shift;
        }
    }
    return true;
}

}  // namespace

int BuildMd5V6Mesh(const vxMd5V6Mesh& source, vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset,
                   const vxMat3* rotation, float scale) {
    ComposeConvertCommandLine(mesh.commandLine, V6_MESH_PREFIX, flags, scale, offset, rotation);
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    // Sized up front because ResolveParents writes joints by index.
    mesh.joints.SetNum(source.bones.Num() + (addOrigin ? 1 : 0));
    if (addOrigin) {
        mesh.joints[0].name = "origin";
        mesh.joints[0].parent = -1;
        mesh.joints[0].position.Set(0.0f, 0.0f, 0.0f);
        mesh.joints[0].orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (!ResolveParents(source, mesh, flags) || !CopySubMeshes(source, mesh, addOrigin ? 1 : 0)) {
        mesh.FreeMeshes();
        mesh.Clear();
        return 0;
    }
    TransformConvertMesh(mesh, vxMd5ConvertTransform(scale, offset, rotation), addOrigin);
    return 1;
}

int BuildMd5V6Anim(const vxMd5V6Anim& source, const vxMd5V6Mesh& sourceMesh, vxMd5ConvertAnim& anim,
                   const vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation, float scale) {
    std::unordered_map<std::string, channelSlots_t> channels;
    for (int c = 0; c < source.channels.Num(); c++) {
        const vxMd5V6Channel& channel = source.channels[c];
        // The entry is created before the attribute is checked, so a joint with only unknown
        // attributes still counts as found and is posed from zeros.
        channelSlots_t& entry = channels[channel.joint.c_str()];
        const int slot = AttributeSlot(channel.attribute.c_str());
        if (slot < 0) {
            common->Warning("Unknown attribute '%s' in channel", channel.attribute.c_str());
            continue;
        }
        entry.slots[slot] = &channel;  // a later channel replaces
    }
    const auto bounds = channels.find("boundsMin");
    // This is the only failure, and it comes before anim is touched.
    if (bounds == channels.end() || bounds->second.slots[SLOT_X] == nullptr) {
        return 0;
    }
    const vxMd5V6Channel& timing = *bounds->second.slots[SLOT_X];
    anim.frameRate = vxMath::FloatToIntSat(timing.frameRate);
    // A rangeEnd of 31 gives 30 frames, 0 to 29; a rangeEnd of 1 or less gives none.
    const int numFrames = timing.rangeEnd - 1 > 0 ? timing.rangeEnd - 1 : 0;
    ComposeConvertCommandLine(anim.commandLine, V6_ANIM_PREFIX, flags, scale, offset, rotation);
    BuildConvertAnimLayout(mesh, anim);

    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const bool renameOrigin = !addOrigin && (flags & MD5_CONVERT_RENAME_ORIGIN) != 0;
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    // Each joint's channels, looked up once for every frame.
    vxList<const channelSlots_t*> jointChannels;
    jointChannels.SetNum(mesh.joints.Num());
    for (int j = 0; j < mesh.joints.Num(); j++) {
        // The mesh joint may already be called "origin", but the channels still carry the bone's
        // source name.
        const char* name = (renameOrigin && j == 0 && sourceMesh.bones.Num() > 0) ? sourceMesh.bones[0].name.c_str()
                                                                                  : mesh.joints[j].name.c_str();
        const auto entry = channels.find(name);
        // The map gets no more entries after this point, so these pointers hold through the frame
        // loop.
        jointChannels[j] = entry != channels.end() ? &entry->second : nullptr;
        if (jointChannels[j] == nullptr && numFrames > 0 && !(addOrigin && j == 0)) {
            common->Warning("Bone not found: %s", name);
        }
    }
    vxList<vxMd5ConvertJoint> posed;
    vxConvertAnimFrames added(mesh, anim);
    for (int f = 0; f < numFrames; f++) {
        // Each frame starts from the mesh joints, which supply the parents. An added origin keeps
        // its mesh pose, as the loop below starts after it.
        posed = mesh.joints;
        for (int j = addOrigin ? 1 : 0; j < posed.Num(); j++) {
            vxMd5ConvertJoint& joint = posed[j];
            vxVec3 position(0.0f, 0.0f, 0.0f);
            vxQuat orientation(0.0f, 0.0f, 0.0f, 1.0f);
            // A joint without channels keeps the zero local pose, so it sits on its parent and
            // does not return to its bind pose.
            if (jointChannels[j] != nullptr) {
                const channelSlots_t& s = *jointChannels[j];
                position.Set(Sample(s.slots[SLOT_X], f), Sample(s.slots[SLOT_Y], f), Sample(s.slots[SLOT_Z], f));
                orientation = vxAngles(Sample(s.slots[SLOT_PITCH], f), Sample(s.slots[SLOT_YAW], f),
                                       Sample(s.slots[SLOT_ROLL], f))
                                  .ToQuat();
            }
            // Rotation and offset go to the root alone, because the children inherit them through
            // their parents. Scale applies to every local position and comes after the offset: a
            // root at x 10 with offset 5 and scale 2 ends at 30.
            const bool root = joint.parent == (addOrigin ? 0 : -1);
            if (root && transform.rotate) {
                position = position * transform.rotation;
                orientation = transform.Orientation(orientation);
            }
            if (root && transform.move) {
                position += transform.offset;
            }
            if (transform.scaled) {
                position *= transform.scale;
            }
            // Sampled values are relative to the parent. The parent has a lower index, so its
            // entry in posed already holds this frame's final pose.
            if (joint.parent >= 0 && joint.parent < j) {
                const vxMd5ConvertJoint& parent = posed[joint.parent];
                orientation = Compose(orientation, parent.orientation);
                position = parent.position + position * parent.orientation.ToMat3();
            }
            joint.position = position;
            joint.orientation = orientation;
        }
        added.Add(posed);
    }
    added.Finish();
    return 1;
}

// The mesh is read and built even when writeMesh is 0, since the animations need its joints. A
// mesh that fails to write adds nothing to the count, and the animations still run.
int ConvertMd5V6ToMd5(const char* meshPath, int writeMesh, const vxList<vxStr>* animations, int flags,
                      const vxVec3* offset, const vxMat3* rotation, const char* saveFolder, float scale) {
    if (!ConvertSourceNamed(meshPath, "md5mesh v6 conversion")) {
        return 0;
    }
    vxMd5V6Mesh source;
    if (!vxMd5V6Reader::ParseMesh(source, meshPath)) {
        common->Warning("Parse md5mesh v6 fail: %s", meshPath);
        return 0;
    }
    vxMd5ConvertMesh mesh;
    if (!BuildMd5V6Mesh(source, mesh, flags, offset, rotation, scale)) {
        common->Warning("Convert md5mesh fail: %s", meshPath);
        return 0;
    }
    int written = 0;
    if (writeMesh) {
        written += WriteConvertedMesh(mesh, meshPath, saveFolder) ? 1 : 0;
    } else {
        common->Printf("Convert md5mesh successful: %s\n", meshPath);
    }
    // A null list means no animations. Each failure moves on to the next path, so the returned
    // count can be lower than the number asked for.
    for (int a = 0; animations != nullptr && a < animations->Num(); a++) {
        const char* animPath = (*animations)[a].c_str();
        if (!ConvertSourceNamed(animPath, "md5anim v6 animation")) {
            continue;
        }
        vxMd5V6Anim sourceAnim;
        if (!vxMd5V6Reader::ParseAnim(sourceAnim, animPath)) {
            common->Warning("Parse md5anim v6 fail: %s", animPath);
            continue;
        }
        vxMd5ConvertAnim anim;
        if (!BuildMd5V6Anim(sourceAnim, source, anim, mesh, flags, offset, rotation, scale)) {
            common->Warning("No boundsMin channel in md5anim v6: %s", animPath);
            common->Warning("Convert md5anim fail: %s", animPath);
            continue;
        }
        written += WriteConvertedAnim(anim, animPath, saveFolder) ? 1 : 0;
    }
    return written;
}

// The shared driver gets ConvertMd5V6ToMd5 as its conversion routine, so the two signatures must
// stay in step.
int ConvertMd5V6EntityDef(const vxMd5ConvertSettings& settings) {
    return RunConvertEntityDef(settings, ConvertMd5V6ToMd5,
                               "Convert md5mesh/md5anim v6 to md5mesh/md5anim v10 fail in entityDef '%s'");
}
