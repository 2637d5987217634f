// glTF geometry as plain triangle meshes (OBJ objects and the static model's meshes, one per
// triangle primitive of every mesh node, placed by its node) and as converted md5 records (the
// skins' joints posed in object space by the whole node tree, skinned vertices, animations
// sampled by each channel's key times), with the OBJ command, the driver and the md5convert
// handler.
#include "tools/convert/GltfConvert.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/lib/CmdArgs.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuildConvert.h"
#include "renderer/models/ModelNumbers.h"
#include "renderer/models/ModelObj.h"
#include "tools/convert/ConvertDriver.h"
#include "tools/convert/ConvertJoints.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/GltfPose.h"
#include "tools/convert/GltfReader.h"
#include "tools/convert/IqmConvert.h"

namespace {

// The views of one primitive that passed its checks, and its triangles read and checked.
struct gltfPrimitiveViews_t {
    vxGltfAccessorView position, normal, texcoord, indexes;
    bool hasNormal = false, hasTexcoord = false;
    bool placed = false;  // the node's world transform applies
    vxGltfAffine world;
    // A skinned node stands where its skin puts it at rest: per skin joint the transform of its
    // vertices, blended by their weights. Empty when the skin leaves them as read.
    vxList<vxGltfAffine> skinSpaces;
    vxGltfAccessorView joints, weights;
    vxList<int32_t> corners;  // three per triangle, every one below the position count
};

// The warning for a view that found no bytes: elements that run past their buffer view or
// buffer, or a buffer that holds nothing.
void WarnNoData(const vxGltfAccessorView& view, const char* emptyFormat) {
    const long long start = view.bufferView != nullptr && view.accessor != nullptr
                                ? static_cast<long long>(view.bufferView->byteOffset) + view.accessor->byteOffset
                                : -1;
    if (view.buffer != nullptr && start >= 0 && start < view.buffer->data.Num()) {
        common->Warning("Accessor %d: %d elements run past buffer view %d", view.accessorIndex, view.accessor->count,
                        view.accessor->bufferView);
        return;
    }
    common->Warning(emptyFormat, view.BufferNumber());
}

// The triangle primitives of the meshes of the given nodes: what a conversion of them must keep.
// Points and lines have no place in the output and are not counted.
int TrianglePrimitives(const vxGltfReader& reader, const vxList<int>& meshNodes) {
    int count = 0;
    for (int i = 0; i < meshNodes.Num(); i++) {
        const int node = meshNodes[i];
        const int meshIndex = node >= 0 && node < reader.nodes.Num() ? reader.nodes[node].mesh : -1;
        if (meshIndex < 0 || meshIndex >= reader.meshes.Num()) {
            continue;
        }
        const vxList<vxGltfPrimitive>& primitives = reader.meshes[meshIndex].primitives;
        for (int p = 0; p < primitives.Num(); p++) {
            count += primitives[p].mode == 4 ? 1 : 0;
        }
    }
    return count;
}

int SceneTrianglePrimitives(const vxGltfReader& reader) {
    vxList<int> meshNodes;
    reader.SceneMeshNodes(meshNodes);
    return TrianglePrimitives(reader, meshNodes);
}

// The name of a primitive's material; a document without materials gives every primitive the
// engine's default one.
const char* MaterialName(const vxGltfReader& reader, int material) {
    if (reader.materials.Num() == 0 && material == 0) {
        return "_default";
    }
    return reader.materials[material].c_str();
}

bool MaterialListed(const vxGltfReader& reader, int material) {
    return (reader.materials.Num() == 0 && material == 0) || (material >= 0 && material < reader.materials.Num());
}

// Morph targets are kept only where leaving them out is exact: a static mesh whose default
// weights are all zero stands in its base shape.
bool MorphsAtRest(const vxGltfMesh& mesh) {
    for (int w = 0; w < mesh.weights.Num(); w++) {
        if (mesh.weights[w] != 0.0f) {
            return false;
        }
    }
    return true;
}

// False, warned, when a refused primitive left the output short of its source: a conversion
// that writes less than the file holds fails.
bool KeptEveryPrimitive(int kept, int due, const char* path) {
    if (kept < due) {
        common->Warning("%d of %d mesh primitives converted from '%s'", kept, due, path);
        return false;
    }
    return true;
}

// Whether the vertex's position, and its normal and texture coordinates when there are any, are
// all finite: an infinity or a NaN would reach the bounds and the welding grid.
bool VertexFinite(const gltfPrimitiveViews_t& v, int e) {
    float values[3];
    if (v.position.ReadFloats(e, 3, values) && !AllFinite(values, 3)) {
        return false;
    }
    if (v.hasNormal && v.normal.ReadFloats(e, 3, values) && !AllFinite(values, 3)) {
        return false;
    }
    return !(v.hasTexcoord && v.texcoord.ReadFloats(e, 2, values) && !AllFinite(values, 2));
}

// The checks in their order: a failed one ends the primitive; missing normal or texture
// coordinate data only warns. Index values past the positions, a material outside the list and
// a position that is not float VEC3 refuse it too; a partial last triangle is dropped.
bool PreparePrimitive(const vxGltfReader& reader, const vxGltfPrimitive& prim, int number, gltfPrimitiveViews_t& v) {
    if (prim.mode != 4) {
        return false;
    }
    if (prim.position < 0) {
        common->Warning("Mesh primitive '%d' no vertex", number);
        return false;
    }
    if (prim.indices < 0) {
        common->Warning("Mesh primitive '%d' no index", number);
        return false;
    }
    v.indexes.Set(&reader, prim.indices);
    if (!v.indexes.HasData()) {
        WarnNoData(v.indexes, "Index buffer'%d' is empty");
        return false;
    }
    v.position.Set(&reader, prim.position);
    if (!v.position.HasData()) {
        WarnNoData(v.position, "Vertex buffer'%d' is empty");
        return false;
    }
    if (v.position.accessor->componentType != GLTF_FLOAT || v.position.NumComponents() != 3) {
        common->Warning("Mesh primitive '%d' POSITION is not float VEC3", number);
        return false;
    }
    if (prim.normal >= 0) {
        v.normal.Set(&reader, prim.normal);
        v.hasNormal = v.normal.HasData();
        if (!v.hasNormal) {
            WarnNoData(v.normal, "Normal buffer'%d' is empty");
        }
    }
    if (prim.texcoord.Num() > 0 && prim.texcoord[0] >= 0) {
        v.texcoord.Set(&reader, prim.texcoord[0]);
        v.hasTexcoord = v.texcoord.HasData();
        if (!v.hasTexcoord) {
            WarnNoData(v.texcoord, "Texcoord0 buffer'%d' is empty");
        }
    }
    if (!MaterialListed(reader, prim.material)) {
        common->Warning("Mesh primitive '%d' material %d is not in the %d materials", number, prim.material,
                        reader.materials.Num());
        return false;
    }
    const int count = v.indexes.accessor->count;
    if (count % 3 != 0) {
        common->Warning("Mesh primitive '%d' has %d indexes: the partial last triangle is dropped", number, count);
    }
    const int numPositions = v.position.accessor->count;
    for (int i = 0; i + 2 < count; i += 3) {
        int32_t tri[3];
        if (!v.indexes.ReadTriangle(i, tri)) {
            common->Warning("Mesh primitive '%d' index %d lies outside its buffer", number, i);
            return false;
        }
        for (int k = 0; k < 3; k++) {
            if (tri[k] < 0 || tri[k] >= numPositions || v.position.Element(tri[k]) == nullptr ||
                (v.hasNormal && v.normal.Element(tri[k]) == nullptr) ||
                (v.hasTexcoord && v.texcoord.Element(tri[k]) == nullptr)) {
                common->Warning("Mesh primitive '%d' index %d names vertex %d past its attributes", number, i + k,
                                tri[k]);
                return false;
            }
            if (!VertexFinite(v, tri[k])) {
                common->Warning("Mesh primitive '%d' vertex %d holds a value that is not finite", number, tri[k]);
                return false;
            }
            v.corners.Append(tri[k]);
        }
    }
    return true;
}

struct gltfVertex_t {
    vxVec3 position = vxVec3(0, 0, 0);
    vxVec2 st = vxVec2(0, 0);
    vxVec3 normal = vxVec3(0, 0, 0);
};

// The vertex at its skin's rest: its position through the blend of its joints' transforms, its
// normal through its first joint's. A vertex without readable joints stays as read.
void PlaceSkinnedVertex(const gltfPrimitiveViews_t& v, int e, gltfVertex_t& out) {
    const int k = v.joints.NumComponents() < 4 ? v.joints.NumComponents() : 4;
    int32_t jointNumbers[16] = {0};
    float weights[16] = {1, 0, 0, 0};
    if (k < 1 || !v.joints.ReadInts(e, k, jointNumbers)) {
        return;
    }
    if (!v.weights.HasData() || !v.weights.ReadFloats(e, k, weights)) {
        for (int m = 0; m < k; m++) {
            weights[m] = 1.0f / static_cast<float>(k);
        }
    }
    const float position[3] = {out.position.x, out.position.y, out.position.z};
    double sum[3] = {0, 0, 0}, total = 0.0;
    int first = -1;
    for (int m = 0; m < k; m++) {
        const int32_t j = jointNumbers[m];
        if (!(weights[m] > 0.0f) || static_cast<unsigned>(j) >= static_cast<unsigned>(v.skinSpaces.Num())) {
            continue;
        }
        first = first < 0 ? j : first;
        double p[3];
        v.skinSpaces[j].Apply(position, p);
        for (int c = 0; c < 3; c++) {
            sum[c] += weights[m] * p[c];
        }
        total += weights[m];
    }
    const float placed[3] = {static_cast<float>(sum[0] / total), static_cast<float>(sum[1] / total),
                             static_cast<float>(sum[2] / total)};
    if (first < 0 || !AllFinite(placed, 3)) {
        return;
    }
    out.position.Set(placed[0], placed[1], placed[2]);
    if (v.hasNormal) {
        const float n[3] = {out.normal.x, out.normal.y, out.normal.z};
        double turned[3];
        v.skinSpaces[first].ApplyNormal(n, turned);
        const double length = sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
        if (length > 0.0) {
            out.normal.Set(static_cast<float>(turned[0] / length), static_cast<float>(turned[1] / length),
                           static_cast<float>(turned[2] / length));
        }
    }
}

gltfVertex_t ReadVertex(const gltfPrimitiveViews_t& v, int e) {
    gltfVertex_t out;
    v.position.ReadFloats(e, 3, &out.position.x);
    if (v.hasTexcoord) {
        v.texcoord.ReadFloats(e, 2, &out.st.x);
    }
    if (v.hasNormal) {
        v.normal.ReadFloats(e, 3, &out.normal.x);
    }
    if (v.skinSpaces.Num() > 0) {
        PlaceSkinnedVertex(v, e, out);
    } else if (v.placed) {
        const float p[3] = {out.position.x, out.position.y, out.position.z};
        double placed[3];
        v.world.Apply(p, placed);
        out.position.Set(static_cast<float>(placed[0]), static_cast<float>(placed[1]), static_cast<float>(placed[2]));
        if (v.hasNormal) {
            const float n[3] = {out.normal.x, out.normal.y, out.normal.z};
            double turned[3];
            v.world.ApplyNormal(n, turned);
            const double length = sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
            if (length > 0.0) {
                out.normal.Set(static_cast<float>(turned[0] / length), static_cast<float>(turned[1] / length),
                               static_cast<float>(turned[2] / length));
            }
        }
    }
    return out;
}

// Per joint of a skin the transform of its vertices to where the skin stands at rest: the
// joint's world times its inverse bind matrix, or without those matrices the world of the first
// joint's parent (the md5 conversion's rule). Left empty when nothing moves, or when the skin or
// its matrices cannot be read (the vertices then stay as read).
void StaticSkinSpaces(const vxGltfReader& reader, const vxList<int>& parents, const vxList<vxGltfAffine>& worlds,
                      int skinIndex, vxList<vxGltfAffine>& out) {
    out.Clear();
    if (skinIndex >= reader.skins.Num()) {
        return;
    }
    const vxGltfSkin& skin = reader.skins[skinIndex];
    for (int j = 0; j < skin.joints.Num(); j++) {
        if (skin.joints[j] < 0 || skin.joints[j] >= reader.nodes.Num()) {
            return;
        }
    }
    vxGltfAccessorView view;
    if (skin.inverseBindMatrices >= 0) {
        view.Set(&reader, skin.inverseBindMatrices);
        if (!view.HasData() || view.NumComponents() != 16 || view.accessor->componentType != GLTF_FLOAT ||
            view.accessor->count < skin.joints.Num()) {
            return;
        }
    }
    bool moved = false;
    out.SetNum(skin.joints.Num());
    for (int j = 0; j < out.Num(); j++) {
        if (skin.inverseBindMatrices < 0) {
            const int parent = parents[skin.joints[0]];
            out[j] = parent >= 0 ? worlds[parent] : vxGltfAffine();
        } else {
            float m[16];
            if (!view.ReadFloats(j, 16, m) || !AllFinite(m, 16)) {
                out.Clear();
                return;
            }
            vxGltfAffine inverseBind;
            for (int r = 0; r < 3; r++) {
                for (int c = 0; c < 3; c++) {
                    inverseBind.m[r][c] = m[c * 4 + r];
                }
                inverseBind.t[r] = m[12 + r];
            }
            out[j] = GltfMultiply(worlds[skin.joints[j]], inverseBind);
        }
        moved = moved || !out[j].IsIdentity();
    }
    if (!moved) {
        out.Clear();
    }
}

// The triangle primitives of every mesh node of the scene that pass their checks, with their
// corners read, each placed by its node's world transform (a skinned mesh's by its skin at rest,
// which its node does not move); false (warned) without a mesh node.
bool PrepareSceneGeometry(const vxGltfReader& reader, vxList<gltfPrimitiveViews_t>& prepared, vxList<int>& materials) {
    vxList<int> meshNodes;
    reader.SceneMeshNodes(meshNodes);
    if (meshNodes.Num() == 0) {
        common->Warning("Can't find mesh node in scene %d", reader.scene);
        return false;
    }
    vxList<int> parents;
    reader.ParentTable(parents);
    vxList<vxGltfAffine> worlds;
    GltfNodeWorlds(reader, parents, worlds);
    int number = 0;  // primitives are numbered through every mesh node
    for (int i = 0; i < meshNodes.Num(); i++) {
        const int node = meshNodes[i];
        const int meshIndex = reader.nodes[node].mesh;
        if (meshIndex >= reader.meshes.Num()) {
            common->Warning("Mesh node '%d' names mesh %d of %d", node, meshIndex, reader.meshes.Num());
            continue;
        }
        const vxGltfMesh& mesh = reader.meshes[meshIndex];
        const vxList<vxGltfPrimitive>& primitives = mesh.primitives;
        for (int p = 0; p < primitives.Num(); p++, number++) {
            if (primitives[p].numTargets > 0 && !MorphsAtRest(mesh)) {
                common->Warning("Mesh primitive '%d' has morph targets weighted away from its base shape", number);
                continue;
            }
            gltfPrimitiveViews_t views;
            if (PreparePrimitive(reader, primitives[p], number, views)) {
                views.placed = reader.nodes[node].skin < 0 && !worlds[node].IsIdentity();
                views.world = worlds[node];
                if (reader.nodes[node].skin >= 0 && primitives[p].joints.Num() > 0) {
                    StaticSkinSpaces(reader, parents, worlds, reader.nodes[node].skin, views.skinSpaces);
                    views.joints.Set(&reader, primitives[p].joints[0]);
                    if (primitives[p].weights.Num() > 0) {
                        views.weights.Set(&reader, primitives[p].weights[0]);
                    }
                }
                prepared.Append(views);
                materials.Append(primitives[p].material);
            }
        }
    }
    return true;
}

// Per corner the number of its vertex: a new one for every corner with noMerge, else one per
// source vertex; sources lists the source vertex of each number.
void NumberCorners(const gltfPrimitiveViews_t& views, int noMerge, vxList<int>& numbers, vxList<int>& sources) {
    vxList<int> made;
    made.SetNum(views.position.accessor->count);
    for (int i = 0; i < made.Num(); i++) {
        made[i] = -1;
    }
    numbers.SetNum(views.corners.Num());
    for (int c = 0; c < views.corners.Num(); c++) {
        const int source = views.corners[c];
        if (noMerge || made[source] < 0) {
            made[source] = sources.Append(source);
        }
        numbers[c] = made[source];
    }
}

}  // namespace

bool vxGltfReader::BuildObjSurfaces(vxObjModel& model, int noMerge) const {
    vxList<gltfPrimitiveViews_t> prepared;
    vxList<int> materialNumbers;
    if (!PrepareSceneGeometry(*this, prepared, materialNumbers)) {
        return false;
    }
    for (int p = 0; p < prepared.Num(); p++) {
        vxObjObject* object = new vxObjObject;
        object->material = MaterialName(*this, materialNumbers[p]);
        model.objects.Append(object);
        vxList<int> numbers, sources;
        NumberCorners(prepared[p], noMerge, numbers, sources);
        for (int v = 0; v < sources.Num(); v++) {
            const gltfVertex_t vertex = ReadVertex(prepared[p], sources[v]);
            object->vertexes.Append(vertex.position);
            object->texcoords.Append(vertex.st);
            object->normals.Append(vertex.normal);
        }
        object->indexes = numbers;
    }
    return true;
}

int vxGltfReader::BuildMeshes(vxList<vxList<int32_t>>& indexLists, vxList<vxList<vxDrawVert>>& vertexLists,
                              vxList<vxStr>& names, int noMerge) const {
    vxList<gltfPrimitiveViews_t> prepared;
    vxList<int> materialNumbers;
    if (!PrepareSceneGeometry(*this, prepared, materialNumbers)) {
        return 0;
    }
    for (int p = 0; p < prepared.Num(); p++) {
        names.Append(MaterialName(*this, materialNumbers[p]));
        vxList<int> numbers, sources;
        NumberCorners(prepared[p], noMerge, numbers, sources);
        vxList<vxDrawVert>& verts = vertexLists[vertexLists.Append(vxList<vxDrawVert>())];
        verts.SetNum(sources.Num());
        for (int v = 0; v < sources.Num(); v++) {
            const gltfVertex_t vertex = ReadVertex(prepared[p], sources[v]);
            memset(&verts[v], 0, sizeof(verts[v]));
            verts[v].position = vertex.position;
            verts[v].texCoord = vertex.st;
            verts[v].normal = vertex.normal;
        }
        vxList<int32_t>& indexes = indexLists[indexLists.Append(vxList<int32_t>())];
        indexes.SetNum(numbers.Num());
        for (int i = 0; i < numbers.Num(); i++) {
            indexes[i] = numbers[i];
        }
    }
    return prepared.Num();
}

namespace {

// Writes the OBJ; false when nothing was written.
bool WriteGltfObj(const vxCmdArgs& args) {
    const char* path = args.Argc() > 1 ? args.Argv(1) : "";
    if (!ConvertSourceNamed(path, args.Argv(0))) {
        return false;
    }
    vxGltfReader reader;
    // With the skins: a skinned mesh is written where its skin puts it at rest.
    if (!reader.Load(path, 2)) {
        common->Warning("Parse GLTF fail: %s", path);
        return false;
    }
    vxObjModel model;
    if (!reader.BuildObjSurfaces(model, 0) || !ObjHasTriangles(model, path) ||
        !KeptEveryPrimitive(model.objects.Num(), SceneTrianglePrimitives(reader), path)) {
        common->Warning("Convert obj fail: %s", path);
        return false;
    }
    vxStr output = path;
    output.SetFileExtension(".obj");
    if (!WriteModelSurfacesOBJ(&model, output.c_str())) {
        common->Warning("Write obj fail: %s", output.c_str());
        return false;
    }
    common->Printf("Convert obj successful: %s -> %s\n", path, output.c_str());
    return true;
}

}  // namespace

void GltfToObj_f(const vxCmdArgs& args) {
    if (!WriteGltfObj(args)) {
        common->ToolCommandFailed();
    }
}

// ---- md5 ----

namespace {

const char* const GLTF_MESH_PREFIX = "Convert from khronos gltf/glb file: ";
const char* const GLTF_ANIM_PREFIX = "Convert from gltf/glb file: ";

vxQuat Normalized(const vxQuat& q) {
    const float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) {
        return q;
    }
    const float inverse = 1.0f / length;
    return vxQuat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

bool InNodes(const vxGltfReader& reader, int node) { return node >= 0 && node < reader.nodes.Num(); }

// The md5 skeleton of the scene: every skinned mesh node, the joints of their skins by node
// (the first skin's order, then the joints the others add), and the nodes whose poses place
// them (the joints and their ancestors, parents first).
struct gltfSkeleton_t {
    vxList<int> meshNodes;
    vxList<int> parents;     // per node, by the children lists
    vxList<int> jointNodes;  // per md5 joint past an added origin, its node
    vxList<int> nodeJoint;   // per node its md5 joint past an added origin, or -1
    vxList<int> chain;       // parents before their children
    vxList<int> jointAbove;  // per placing node the md5 joint nearest above it, or -1

    const vxGltfSkin& SkinOf(const vxGltfReader& reader, int meshNode) const {
        return reader.skins[reader.nodes[meshNode].skin];
    }
};

// False after the warning that says why: no mesh node, a mesh node without a skin (an md5 mesh
// bends every vertex with its joints) or a skin naming what is not there.
bool BuildSkeleton(const vxGltfReader& reader, gltfSkeleton_t& s) {
    reader.SceneMeshNodes(s.meshNodes);
    if (s.meshNodes.Num() == 0) {
        common->Warning("Can't find mesh node in scene %d", reader.scene);
        return false;
    }
    reader.ParentTable(s.parents);
    s.nodeJoint.SetNum(reader.nodes.Num());
    for (int n = 0; n < s.nodeJoint.Num(); n++) {
        s.nodeJoint[n] = -1;
    }
    for (int i = 0; i < s.meshNodes.Num(); i++) {
        const int meshNode = s.meshNodes[i];
        const int skin = reader.nodes[meshNode].skin;
        if (skin < 0) {
            common->Warning("Mesh node '%d' no skin", meshNode);
            return false;
        }
        if (skin >= reader.skins.Num()) {
            common->Warning("Mesh node '%d' names skin %d of %d", meshNode, skin, reader.skins.Num());
            return false;
        }
        const vxGltfSkin& sk = reader.skins[skin];
        for (int j = 0; j < sk.joints.Num(); j++) {
            const int node = sk.joints[j];
            if (!InNodes(reader, node)) {
                common->Warning("Skin %d joint %d names node %d of %d", skin, j, node, reader.nodes.Num());
                return false;
            }
            if (s.nodeJoint[node] < 0) {
                s.nodeJoint[node] = s.jointNodes.Append(node);
            }
        }
    }
    // The placing nodes by depth, so that each follows its parent.
    vxList<int> depth;
    depth.SetNum(reader.nodes.Num());
    int deepest = 0;
    for (int n = 0; n < depth.Num(); n++) {
        depth[n] = -1;
    }
    vxList<int> path;
    for (int j = 0; j < s.jointNodes.Num(); j++) {
        // Up to a node of known depth (or past the root), then the depths down that path.
        path.SetNum(0);
        int node = s.jointNodes[j];
        for (; node >= 0 && depth[node] < 0; node = s.parents[node]) {
            path.Append(node);
        }
        int d = node >= 0 ? depth[node] : -1;
        for (int k = path.Num() - 1; k >= 0; k--) {
            depth[path[k]] = ++d;
            deepest = d > deepest ? d : deepest;
        }
    }
    // By depth, in node order within one depth: a count per depth, then each node in its place.
    vxList<int> start;
    start.SetNum(deepest + 2);
    for (int d = 0; d < start.Num(); d++) {
        start[d] = 0;
    }
    int placed = 0;
    for (int n = 0; n < depth.Num(); n++) {
        if (depth[n] >= 0) {
            start[depth[n] + 1]++;
            placed++;
        }
    }
    for (int d = 1; d < start.Num(); d++) {
        start[d] += start[d - 1];
    }
    s.chain.SetNum(placed);
    for (int n = 0; n < depth.Num(); n++) {
        if (depth[n] >= 0) {
            s.chain[start[depth[n]]++] = n;
        }
    }
    // Each placing node's nearest joint above it, parents first.
    s.jointAbove.SetNum(reader.nodes.Num());
    for (int c = 0; c < s.chain.Num(); c++) {
        const int node = s.chain[c];
        const int up = s.parents[node];
        s.jointAbove[node] = up < 0 ? -1 : s.nodeJoint[up] >= 0 ? s.nodeJoint[up] : s.jointAbove[up];
    }
    return true;
}

// A placing node's pose in the md5 model's space as the md5 joints hold it: position,
// orientation conjugated as the engine stores it, and the uniform scale its chain carries.
struct gltfWorld_t {
    vxVec3 position = vxVec3(0, 0, 0);
    vxQuat orientation = vxQuat(0, 0, 0, 1);
    float scale = 1.0f;
};

// The world pose of every placing node from the local poses given (indexed by node), a top node
// turned, moved and scaled with the model, the scale of each chain carried into its children's
// translations; false, warned, when a node's scale is not uniform (or its matrix not a turn and
// a scale), which the md5 joints cannot follow.
bool ChainWorlds(const vxGltfReader& reader, const gltfSkeleton_t& s, const vxList<vxGltfLocalPose>& locals,
                 const vxMd5ConvertTransform& transform, vxList<gltfWorld_t>& worlds) {
    for (int c = 0; c < s.chain.Num(); c++) {
        const int node = s.chain[c];
        const vxGltfLocalPose& local = locals[node];
        if (!local.exact || !GltfUniformScale(local.s)) {
            common->Warning(
                "Node %d '%s' has a scale that is not uniform or a matrix that is no turn and scale: "
                "md5 joints cannot hold it",
                node, reader.nodes[node].name.c_str());
            return false;
        }
        vxVec3 t(static_cast<float>(local.t[0]), static_cast<float>(local.t[1]), static_cast<float>(local.t[2]));
        vxQuat q(static_cast<float>(local.q[0]), static_cast<float>(local.q[1]), static_cast<float>(local.q[2]),
                 static_cast<float>(local.q[3]));
        const float nodeScale = static_cast<float>(local.s[0]);
        const int parent = s.parents[node];
        gltfWorld_t& world = worlds[node];
        if (parent < 0) {
            if (transform.rotate) {
                t = t * transform.rotation;
                q = (transform.rotation.Transpose() * q.ToMat3()).ToQuat();
            }
            if (transform.move) {
                t += transform.offset;
            }
        } else if (worlds[parent].scale != 1.0f) {
            t *= worlds[parent].scale;
        }
        if (transform.scaled) {
            t *= transform.scale;
        }
        world.orientation = Normalized(vxQuat(-q.x, -q.y, -q.z, q.w));
        world.position = t;
        world.scale = nodeScale;
        if (parent >= 0) {
            const gltfWorld_t& p = worlds[parent];
            world.position = p.position + t * p.orientation.ToMat3();
            const vxQuat& a = world.orientation;
            const vxQuat& b = p.orientation;
            world.orientation = Normalized(
                vxQuat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
            world.scale = p.scale * nodeScale;
        }
        const float values[5] = {world.position.x, world.position.y, world.position.z, world.scale,
                                 world.orientation.w};
        if (!AllFinite(values, 5)) {
            common->Warning("Node %d '%s' is placed past the range of a float", node, reader.nodes[node].name.c_str());
            return false;
        }
    }
    return true;
}

void SetWorldJoint(vxMd5ConvertJoint& joint, const gltfWorld_t& world) {
    joint.position = world.position;
    joint.orientation = world.orientation;
}

// The world pose, scale included, as a transform of points.
vxGltfAffine WorldAffine(const gltfWorld_t& world) {
    vxGltfAffine a;
    const vxMat3 rows = world.orientation.ToMat3();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            a.m[r][c] = static_cast<double>(rows[c][r]) * world.scale;
        }
        a.t[r] = world.position[r];
    }
    return a;
}

void RestLocals(const vxGltfReader& reader, vxList<vxGltfLocalPose>& locals) {
    locals.SetNum(reader.nodes.Num());
    for (int n = 0; n < locals.Num(); n++) {
        locals[n] = GltfNodeLocalPose(reader.nodes[n]);
    }
}

// One skinned primitive's views past the shared checks; false ends the primitive.
bool PrepareSkinned(const vxGltfReader& reader, const vxGltfPrimitive& prim, int number, gltfPrimitiveViews_t& v,
                    vxGltfAccessorView& joints, vxGltfAccessorView& weights, bool& hasWeights) {
    if (prim.mode != 4) {
        return false;
    }
    if (prim.position < 0) {
        common->Warning("Mesh primitive '%d' no vertex", number);
        return false;
    }
    if (prim.indices < 0) {
        common->Warning("Mesh primitive '%d' no index", number);
        return false;
    }
    v.indexes.Set(&reader, prim.indices);
    if (!v.indexes.HasData()) {
        WarnNoData(v.indexes, "Index buffer'%d' is empty");
        return false;
    }
    v.position.Set(&reader, prim.position);
    if (!v.position.HasData()) {
        WarnNoData(v.position, "Vertex buffer'%d' is empty");
        return false;
    }
    joints.SetFirst(&reader, prim.joints);
    if (!joints.HasData()) {
        WarnNoData(joints, "Joint buffer'%d' is empty");
        return false;
    }
    if (prim.texcoord.Num() > 0 && prim.texcoord[0] >= 0) {
        v.texcoord.Set(&reader, prim.texcoord[0]);
        v.hasTexcoord = v.texcoord.HasData();
        if (!v.hasTexcoord) {
            WarnNoData(v.texcoord, "Texcoord0 buffer'%d' is empty");
            return false;
        }
    }
    if (v.position.accessor->componentType != GLTF_FLOAT || v.position.NumComponents() != 3) {
        common->Warning("Mesh primitive '%d' POSITION is not float VEC3", number);
        return false;
    }
    hasWeights = false;
    if (prim.weights.Num() > 0 && prim.weights[0] >= 0) {
        weights.Set(&reader, prim.weights[0]);
        hasWeights = weights.HasData();
        if (!hasWeights) {
            WarnNoData(weights, "Weight buffer'%d' is empty");
        }
    }
    return true;
}

// A view whose elements were all found inside its bytes when it was set, its records taken
// once: nothing changes them during a conversion, so element e below count lies at
// data + e * stride without the view's checks on every call. Float and unsigned byte data, the
// usual kinds, are decoded here; the rest through the view.
struct gltfFittedView_t {
    explicit gltfFittedView_t(const vxGltfAccessorView& v) : view(&v) {
        if (v.HasData()) {
            data = v.data;
            stride = v.Stride();
            count = v.accessor->count;
            components = v.numComponents;
            componentType = v.accessor->componentType;
        }
    }
    const uint8_t* At(int e) const { return data + e * stride; }
    // The view's ReadFloats for an element below count.
    bool Floats(int e, int n, float* out) const {
        if (n > components) {
            return false;
        }
        if (componentType != GLTF_FLOAT) {
            return view->ReadFloats(e, n, out);
        }
        const uint8_t* p = At(e);
        for (int k = 0; k < n; k++) {
            out[k] = GltfLittleF32(p + 4 * k);
        }
        return true;
    }
    // The view's ReadInts for an element below count and n within the type.
    void Ints(int e, int n, int32_t* out) const {
        if (componentType != GLTF_UNSIGNED_BYTE) {
            view->ReadInts(e, n, out);
            return;
        }
        const uint8_t* p = At(e);
        for (int k = 0; k < n; k++) {
            out[k] = p[k];
        }
    }

    const vxGltfAccessorView* view;
    const uint8_t* data = nullptr;
    long long stride = 0;
    int count = 0;  // 0 without data
    int components = 0;
    int componentType = 0;
};

// An index list read a triangle at a time. When the indexes are unsigned ints and the last
// triangle reads, every earlier one does too (each lies before it), so they are read straight
// from the bytes; otherwise each goes through the view's checks.
class gltfTriangleReader_t {
public:
    gltfTriangleReader_t(const vxGltfAccessorView& v, int count) : view(v) {
        int32_t last[3];
        if (count >= 3 && v.accessor->componentType == GLTF_UNSIGNED_INT && v.ReadTriangle(count / 3 * 3 - 3, last)) {
            plain = v.data;
            stride = v.Stride();
        }
    }
    bool Read(int i, int32_t out[3]) const {
        if (plain == nullptr) {
            return view.ReadTriangle(i, out);
        }
        const uint8_t* p = plain + i * stride;
        for (int k = 0; k < 3; k++) {
            out[k] = static_cast<int32_t>(GltfLittleU32(p + 4 * k));
        }
        return true;
    }
    bool IsPlain() const { return plain != nullptr; }
    const uint8_t* Plain() const { return plain; }
    long long Stride() const { return stride; }

private:
    const vxGltfAccessorView& view;
    const uint8_t* plain = nullptr;
    long long stride = 0;
};

// One skinned primitive's element sources, taken once its views passed their checks.
struct gltfSkinnedSource_t {
    gltfSkinnedSource_t(const gltfPrimitiveViews_t& views, const vxGltfAccessorView& jointView,
                        const vxGltfAccessorView& weightView, bool withWeights)
        : count(views.indexes.accessor->count),
          indexes(views.indexes, count),
          position(views.position),
          texcoord(views.texcoord),
          joints(jointView),
          weights(weightView),
          hasTexcoord(views.hasTexcoord),
          hasWeights(withWeights),
          k(jointView.NumComponents() < 16 ? jointView.NumComponents() : 16),
          filePosition(views.position) {
        // Every view that is read holds all its elements, so a vertex is there exactly when it
        // lies below the smallest count.
        limit = position.count < joints.count ? position.count : joints.count;
        if (hasTexcoord && texcoord.count < limit) {
            limit = texcoord.count;
        }
        if (hasWeights && weights.count < limit) {
            limit = weights.count;
        }
    }

    int count;  // of the indexes
    gltfTriangleReader_t indexes;
    gltfFittedView_t position, texcoord, joints, weights;
    bool hasTexcoord, hasWeights;
    int k;      // joint numbers per vertex
    int limit;  // every vertex below it has all its elements
    // Set when the skin's joints move the file's vertices into the model's space (an armature
    // above them, inverse bind matrices): per skin joint that transform. position then reads the
    // vertices placed by the blend of their joints' transforms, and each weight's offset is made
    // from filePosition through its own joint's, which is exact whatever pose the skin was bound in.
    const vxGltfAffine* jointSpaces = nullptr;
    gltfFittedView_t filePosition;

    // Where the vertex stands for its weight on skin joint j.
    vxVec3 WeightPoint(int v, int j, const vxVec3& placed) const {
        if (jointSpaces == nullptr) {
            return placed;
        }
        float raw[3] = {0, 0, 0};
        filePosition.Floats(v, 3, raw);
        double p[3];
        jointSpaces[j].Apply(raw, p);
        return vxVec3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    }
};

const int VERTEX_UNCHECKED = -1;

// A vertex that keeps no weight, or holds a value that is no finite number, refuses its primitive.
bool CheckVertexValues(int primitive, int v, int numWeights, const float* weights, const float* position,
                       const float* texCoord) {
    if (numWeights == 0) {
        common->Warning("Mesh primitive '%d' vertex %d has no joint weight above 0", primitive, v);
        return false;
    }
    if (!AllFinite(weights, numWeights) || !AllFinite(position, 3) || !AllFinite(texCoord, 2)) {
        common->Warning("Mesh primitive '%d' vertex %d holds a value that is not finite", primitive, v);
        return false;
    }
    return true;
}

// The weights a checked vertex gets: those above zero of its k (exporters leave zeros in any slot,
// the first among them), or all k in equal shares without weight data. The weights kept are left
// in out and the slot each came from in slots.
inline __attribute__((always_inline)) int VertexWeights(const gltfSkinnedSource_t& s, int k, int v, float out[16],
                                                        int slots[16]) {
    if (s.hasWeights && s.weights.Floats(v, k, out)) {
        int w = 0;
        for (int m = 0; m < k; m++) {
            if (out[m] != 0.0f) {
                out[w] = out[m];
                slots[w++] = m;
            }
        }
        return w;
    }
    for (int m = 0; m < k; m++) {
        out[m] = 1.0f / static_cast<float>(k);
        slots[m] = m;
    }
    return k;
}

// A vertex first met at corner `corner`: false, warned, when an element is missing or a joint
// number falls outside the skin's numJoints.
inline __attribute__((always_inline)) bool CheckNewVertex(const gltfSkinnedSource_t& s, int k, int primitive,
                                                          int corner, int v, int numJoints) {
    if (static_cast<unsigned>(v) >= static_cast<unsigned>(s.limit)) {
        common->Warning("Mesh primitive '%d' index %d names vertex %d past its attributes", primitive, corner, v);
        return false;
    }
    int32_t jointNumbers[16];
    s.joints.Ints(v, k, jointNumbers);
    for (int m = 0; m < k; m++) {
        if (static_cast<unsigned>(jointNumbers[m]) >= static_cast<unsigned>(numJoints)) {
            common->Warning("Mesh primitive '%d' vertex %d names joint %d of the skin's %d", primitive, v,
                            jointNumbers[m], numJoints);
            return false;
        }
    }
    float values[16];
    int slots[16];
    const int w = VertexWeights(s, k, v, values, slots);
    float position[3] = {0, 0, 0};
    float texCoord[2] = {0, 0};
    s.position.Floats(v, 3, position);
    if (s.hasTexcoord) {
        s.texcoord.Floats(v, 2, texCoord);
    }
    return CheckVertexValues(primitive, v, w, values, position, texCoord);
}

// Every corner checked before any vertex is written, so a refused primitive keeps nothing; each
// source vertex numbered in state in the order it is first met and listed in sources, and the
// triangles written with those numbers. Counts the vertices and weights the sub-mesh will hold,
// so that its lists are sized once.
inline __attribute__((always_inline)) bool NumberSkinnedCornersBody(const gltfSkinnedSource_t& source, int k,
                                                                    int primitive, int numJoints, int numPositions,
                                                                    int* state, int* sources, vxMd5ConvertTri* tris,
                                                                    int& numVerts, int& numWeights) {
    // A copy on the stack: the stores to state cannot alias it, so it stays in registers.
    const gltfSkinnedSource_t s = source;
    int verts = 0, weights = 0;
    for (int i = 0; i + 2 < s.count; i += 3) {
        int32_t tri[3];
        if (!s.indexes.Read(i, tri)) {
            common->Warning("Mesh primitive '%d' index %d lies outside its buffer", primitive, i);
            return false;
        }
        int md5[3];
        for (int c = 0; c < 3; c++) {
            const int v = tri[c];
            if (static_cast<unsigned>(v) < static_cast<unsigned>(numPositions) && state[v] != VERTEX_UNCHECKED) {
                md5[c] = state[v];
                continue;
            }
            if (!CheckNewVertex(s, k, primitive, i + c, v, numJoints)) {
                return false;
            }
            sources[verts] = v;
            md5[c] = state[v] = verts++;
            float unused[16];
            int slots[16];
            weights += VertexWeights(s, k, v, unused, slots);
        }
        vxMd5ConvertTri& out = tris[i / 3];
        out.indexes[0] = md5[0];
        out.indexes[1] = md5[2];
        out.indexes[2] = md5[1];
    }
    numVerts = verts;
    numWeights = weights;
    return true;
}

// Writes source vertex v, checked, as md5 vertex `vert` with its weights from `firstWeight` on,
// each offset in its joint's bind frame; the count of weights written.
inline __attribute__((always_inline)) int WriteSkinnedVertex(const vxGltfReader& reader, const vxGltfSkin& skin,
                                                             const gltfSkinnedSource_t& s, int k, int v,
                                                             const int* remap, const vxMd5ConvertTransform& transform,
                                                             bool transformed, const vxMd5ConvertJointFrame* frames,
                                                             vxMd5ConvertVert& vert, int firstWeight,
                                                             vxMd5ConvertWeight* out) {
    float position[3] = {0, 0, 0};
    s.position.Floats(v, 3, position);
    vert.texCoord.Set(0.0f, 0.0f);
    if (s.hasTexcoord) {
        s.texcoord.Floats(v, 2, &vert.texCoord.x);
    }
    int32_t jointNumbers[16];
    s.joints.Ints(v, k, jointNumbers);
    float weights[16];
    int slots[16];
    const int w = VertexWeights(s, k, v, weights, slots);
    const vxVec3 source(position[0], position[1], position[2]);
    vert.firstWeight = firstWeight;
    vert.numWeights = w;
    float sum = 0.0f;
    for (int m = 0; m < w; m++) {
        vxMd5ConvertWeight& weight = out[m];
        const int32_t jointNumber = jointNumbers[slots[m]];
        const vxVec3 point = s.WeightPoint(v, jointNumber, source);
        const vxVec3 p3 = transformed ? transform.Point(point) : point;
        weight.joint = remap[jointNumber];
        weight.bias = weights[m];
        if (w == 1 && weight.bias != 1.0f) {
            common->Warning("wedge '%d' only 1 bone '%s' but weight is not 1 '%f'", v,
                            reader.nodes[skin.joints[jointNumber]].name.c_str(), static_cast<double>(weight.bias));
            weight.bias = 1.0f;
        }
        const vxMd5ConvertJointFrame& frame = frames[weight.joint];
        const vxVec3 d = p3 - frame.bindOrigin;
        weight.offset.Set(frame.bindAxis[0] * d, frame.bindAxis[1] * d, frame.bindAxis[2] * d);
        sum += weight.bias;
    }
    if (sum < 1.0f - FLT_EPSILON) {
        common->Warning("Vertex '%d' weight sum is less than 1.0: %f", v, static_cast<double>(sum));
    }
    return w;
}

// The checked primitive's vertices and their weights written into the sub-mesh's lists, sized
// to hold them exactly, in the order the check numbered them.
inline __attribute__((always_inline)) void WriteSkinnedVertsBody(const vxGltfReader& reader, const vxGltfSkin& skin,
                                                                 const gltfSkinnedSource_t& source, int k,
                                                                 const int* sources, const int* remap,
                                                                 const vxMd5ConvertTransform& transform,
                                                                 const vxList<vxMd5ConvertJointFrame>& frameList,
                                                                 vxMd5ConvertSubMesh& sub) {
    // A copy on the stack: the stores below cannot alias it, so it stays in registers.
    const gltfSkinnedSource_t s = source;
    const bool transformed = transform.Any();
    const vxMd5ConvertJointFrame* frames = frameList.Num() > 0 ? &frameList[0] : nullptr;
    const int numVerts = sub.verts.Num();
    vxMd5ConvertVert* verts = numVerts > 0 ? &sub.verts[0] : nullptr;
    vxMd5ConvertWeight* weights = sub.weights.Num() > 0 ? &sub.weights[0] : nullptr;
    int weightsWritten = 0;
    for (int m = 0; m < numVerts; m++) {
        weightsWritten += WriteSkinnedVertex(reader, skin, s, k, sources[m], remap, transform, transformed, frames,
                                             verts[m], weightsWritten, weights + weightsWritten);
        VX_ASSERT(weightsWritten <= sub.weights.Num());
    }
    VX_ASSERT(weightsWritten == sub.weights.Num());
}

// The usual layout, read straight from the bytes without a call per element: unsigned int
// indexes that all read, float positions, four unsigned byte joints, four or more float
// weights and float texture coordinates when there are any.
struct gltfPlainSkin_t {
    static bool Fits(const gltfSkinnedSource_t& s) {
        return s.indexes.IsPlain() && s.position.componentType == GLTF_FLOAT && s.k == 4 &&
               s.joints.componentType == GLTF_UNSIGNED_BYTE && s.hasWeights && s.weights.componentType == GLTF_FLOAT &&
               s.weights.components >= 4 &&
               (!s.hasTexcoord || (s.texcoord.componentType == GLTF_FLOAT && s.texcoord.components >= 2));
    }
    explicit gltfPlainSkin_t(const gltfSkinnedSource_t& s)
        : indexes(s.indexes.Plain()),
          indexStride(s.indexes.Stride()),
          position(s.position.data),
          positionStride(s.position.stride),
          texcoord(s.hasTexcoord ? s.texcoord.data : nullptr),
          texcoordStride(s.texcoord.stride),
          joints(s.joints.data),
          jointStride(s.joints.stride),
          weights(s.weights.data),
          weightStride(s.weights.stride),
          count(s.count),
          limit(s.limit) {}

    static float Float(const uint8_t* p) { return GltfLittleF32(p); }
    // As VertexWeights: the weights above zero of the four, with the slots they came from.
    int Weights(int v, float out[4], int slots[4]) const {
        const uint8_t* p = weights + v * weightStride;
        int w = 0;
        for (int m = 0; m < 4; m++) {
            const float f = Float(p + 4 * m);
            if (f != 0.0f) {
                out[w] = f;
                slots[w++] = m;
            }
        }
        return w;
    }
    const uint8_t* Joints(int v) const { return joints + v * jointStride; }

    const uint8_t* indexes;
    long long indexStride;
    const uint8_t* position;
    long long positionStride;
    const uint8_t* texcoord;  // null without texture coordinates
    long long texcoordStride;
    const uint8_t* joints;
    long long jointStride;
    const uint8_t* weights;
    long long weightStride;
    int count;
    int limit;
};

// The vertices of one plain primitive as they are first met: each checked, numbered and
// listed in sources, its weights counted.
struct gltfPlainNumbering_t {
    const gltfPlainSkin_t& s;
    int primitive;
    int numJoints;
    int* state;
    int* sources;
    int verts = 0;
    int weights = 0;

    // Vertex v first met at corner `corner`: its number, or -1 after the warning that refuses
    // the primitive. Kept out of the corner loop, which mostly meets numbered vertices.
    __attribute__((noinline)) int Make(int v, int corner) {
        if (static_cast<unsigned>(v) >= static_cast<unsigned>(s.limit)) {
            common->Warning("Mesh primitive '%d' index %d names vertex %d past its attributes", primitive, corner, v);
            return -1;
        }
        const uint8_t* joints = s.Joints(v);
        for (int m = 0; m < 4; m++) {
            if (joints[m] >= numJoints) {
                common->Warning("Mesh primitive '%d' vertex %d names joint %d of the skin's %d", primitive, v,
                                joints[m], numJoints);
                return -1;
            }
        }
        float kept[4];
        int slots[4];
        const int w = s.Weights(v, kept, slots);
        const uint8_t* p = s.position + v * s.positionStride;
        const float position[3] = {s.Float(p), s.Float(p + 4), s.Float(p + 8)};
        float texCoord[2] = {0, 0};
        if (s.texcoord != nullptr) {
            const uint8_t* t = s.texcoord + v * s.texcoordStride;
            texCoord[0] = s.Float(t);
            texCoord[1] = s.Float(t + 4);
        }
        if (!CheckVertexValues(primitive, v, w, kept, position, texCoord)) {
            return -1;
        }
        weights += w;
        sources[verts] = v;
        state[v] = verts;
        return verts++;
    }
};

// NumberSkinnedCornersBody for the plain layout: the same checks, warnings and numbers. The
// corners are numbered in their order, so a vertex met twice in a triangle is made once.
__attribute__((noinline)) bool NumberPlainCorners(const gltfPlainSkin_t& s, int primitive, int numJoints,
                                                  int numPositions, int* state, int* sources, vxMd5ConvertTri* tris,
                                                  int& numVerts, int& numWeights) {
    gltfPlainNumbering_t numbering{s, primitive, numJoints, state, sources};
    const uint8_t* indexes = s.indexes;
    const long long indexStride = s.indexStride;
    const int count = s.count;
    // A corner's number: its vertex's, made at the first use.
    const auto number = [&numbering, state, numPositions](int v, int corner) {
        const bool numbered =
            static_cast<unsigned>(v) < static_cast<unsigned>(numPositions) && state[v] != VERTEX_UNCHECKED;
        return numbered ? state[v] : numbering.Make(v, corner);
    };
    vxMd5ConvertTri* out = tris;
    for (int i = 0; i + 2 < count; i += 3, out++) {
        const uint8_t* p = indexes + i * indexStride;
        const int first = number(static_cast<int32_t>(GltfLittleU32(p)), i);
        if (first < 0) {
            return false;
        }
        const int second = number(static_cast<int32_t>(GltfLittleU32(p + 4)), i + 1);
        if (second < 0) {
            return false;
        }
        const int third = number(static_cast<int32_t>(GltfLittleU32(p + 8)), i + 2);
        if (third < 0) {
            return false;
        }
        out->indexes[0] = first;
        out->indexes[1] = third;
        out->indexes[2] = second;
    }
    numVerts = numbering.verts;
    numWeights = numbering.weights;
    return true;
}

// WriteSkinnedVertsBody for the plain layout: the same values and warnings in the same order.
__attribute__((noinline)) void WritePlainVerts(const vxGltfReader& reader, const vxGltfSkin& skin,
                                               const gltfPlainSkin_t& s, const gltfSkinnedSource_t& spaces,
                                               const int* sources, const int* remap,
                                               const vxMd5ConvertTransform& transform,
                                               const vxList<vxMd5ConvertJointFrame>& frameList,
                                               vxMd5ConvertSubMesh& sub) {
    const bool transformed = transform.Any();
    vxList<vxConvertBindColumns> bindList;
    bindList.SetNumToWrite(frameList.Num());
    for (int j = 0; j < frameList.Num(); j++) {
        bindList[j].Set(frameList[j].bindOrigin, frameList[j].bindAxis);
    }
    const vxConvertBindColumns* binds = bindList.Num() > 0 ? &bindList[0] : nullptr;
    const int numVerts = sub.verts.Num();
    vxMd5ConvertVert* verts = numVerts > 0 ? &sub.verts[0] : nullptr;
    vxMd5ConvertWeight* out = sub.weights.Num() > 0 ? &sub.weights[0] : nullptr;
    int written = 0;
    for (int n = 0; n < numVerts; n++) {
        const int v = sources[n];
        const uint8_t* p = s.position + v * s.positionStride;
        const vxVec3 source(s.Float(p), s.Float(p + 4), s.Float(p + 8));
        vxMd5ConvertVert& vert = verts[n];
        vert.texCoord.Set(0.0f, 0.0f);
        if (s.texcoord != nullptr) {
            const uint8_t* t = s.texcoord + v * s.texcoordStride;
            vert.texCoord.Set(s.Float(t), s.Float(t + 4));
        }
        const uint8_t* joints = s.Joints(v);
        float biases[4];
        int slots[4];
        const int w = s.Weights(v, biases, slots);
        vert.firstWeight = written;
        vert.numWeights = w;
        if (w == 1 && biases[0] != 1.0f) {
            common->Warning("wedge '%d' only 1 bone '%s' but weight is not 1 '%f'", v,
                            reader.nodes[skin.joints[joints[slots[0]]]].name.c_str(), static_cast<double>(biases[0]));
            biases[0] = 1.0f;
        }
        float sum = 0.0f;
        vxMd5ConvertWeight* weight = out + written;
        for (int m = 0; m < w; m++, weight++) {
            const int joint = remap[joints[slots[m]]];
            const vxVec3 point = spaces.WeightPoint(v, joints[slots[m]], source);
            const vxVec3 p3 = transformed ? transform.Point(point) : point;
            weight->joint = joint;
            weight->bias = biases[m];
            weight->offset = binds[joint].InFrame(p3);
            sum += biases[m];
        }
        if (sum < 1.0f - FLT_EPSILON) {
            common->Warning("Vertex '%d' weight sum is less than 1.0: %f", v, static_cast<double>(sum));
        }
        written += w;
        VX_ASSERT(written <= sub.weights.Num());
    }
    VX_ASSERT(written == sub.weights.Num());
}

// Four joints a vertex, the usual count, gets a copy of each pass with the count fixed.
bool NumberSkinnedCorners(const gltfSkinnedSource_t& source, int primitive, int numJoints, int numPositions, int* state,
                          int* sources, vxMd5ConvertTri* tris, int& numVerts, int& numWeights) {
    if (gltfPlainSkin_t::Fits(source)) {
        return NumberPlainCorners(gltfPlainSkin_t(source), primitive, numJoints, numPositions, state, sources, tris,
                                  numVerts, numWeights);
    }
    if (source.k == 4) {
        return NumberSkinnedCornersBody(source, 4, primitive, numJoints, numPositions, state, sources, tris, numVerts,
                                        numWeights);
    }
    return NumberSkinnedCornersBody(source, source.k, primitive, numJoints, numPositions, state, sources, tris,
                                    numVerts, numWeights);
}

void WriteSkinnedVerts(const vxGltfReader& reader, const vxGltfSkin& skin, const gltfSkinnedSource_t& source,
                       const int* sources, const int* remap, const vxMd5ConvertTransform& transform,
                       const vxList<vxMd5ConvertJointFrame>& frames, vxMd5ConvertSubMesh& sub) {
    if (gltfPlainSkin_t::Fits(source)) {
        WritePlainVerts(reader, skin, gltfPlainSkin_t(source), source, sources, remap, transform, frames, sub);
        return;
    }
    if (source.k == 4) {
        WriteSkinnedVertsBody(reader, skin, source, 4, sources, remap, transform, frames, sub);
        return;
    }
    WriteSkinnedVertsBody(reader, skin, source, source.k, sources, remap, transform, frames, sub);
}

}  // namespace

namespace {

// Per joint of a skin the transform from the mesh's vertices to the md5 model's space at rest:
// the joint's rest world times its inverse bind matrix; without those matrices the vertices stand
// in the space of the skeleton's first joint's parent, as the rest poses place it. False, warned,
// when the matrices are not there.
bool SkinBindTransforms(const vxGltfReader& reader, const gltfSkeleton_t& s, const vxGltfSkin& skin, int skinIndex,
                        const vxList<gltfWorld_t>& rest, vxList<vxGltfAffine>& out) {
    out.SetNum(skin.joints.Num());
    if (skin.inverseBindMatrices < 0) {
        vxGltfAffine space;
        const int parent = skin.joints.Num() > 0 ? s.parents[skin.joints[0]] : -1;
        if (parent >= 0) {
            space = WorldAffine(rest[parent]);
        }
        for (int j = 0; j < out.Num(); j++) {
            out[j] = space;
        }
        return true;
    }
    vxGltfAccessorView view;
    view.Set(&reader, skin.inverseBindMatrices);
    if (!view.HasData() || view.NumComponents() != 16 || view.accessor->componentType != GLTF_FLOAT ||
        view.accessor->count < skin.joints.Num()) {
        common->Warning("Skin %d inverse bind matrices (accessor %d) hold no float MAT4 for each of its %d joints",
                        skinIndex, skin.inverseBindMatrices, skin.joints.Num());
        return false;
    }
    for (int j = 0; j < out.Num(); j++) {
        float m[16];
        view.ReadFloats(j, 16, m);
        if (!AllFinite(m, 16)) {
            common->Warning("Skin %d inverse bind matrix %d is not finite", skinIndex, j);
            return false;
        }
        vxGltfAffine inverseBind;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                inverseBind.m[r][c] = m[c * 4 + r];
            }
            inverseBind.t[r] = m[12 + r];
        }
        out[j] = GltfMultiply(WorldAffine(rest[skin.joints[j]]), inverseBind);
    }
    return true;
}

// The bind positions of a primitive's vertices when the bind transforms move them: each vertex
// by the blend of its joints' transforms (one and the same when the skin was bound in its rest
// pose), packed as float triples for the vertex passes to read instead of the file's.
bool PlaceBindPositions(const gltfSkinnedSource_t& s, const vxList<vxGltfAffine>& binds, vxList<float>& placed) {
    bool moved = false;
    for (int j = 0; j < binds.Num(); j++) {
        moved = moved || !binds[j].IsIdentity();
    }
    if (!moved || s.limit < 1) {
        return false;
    }
    placed.SetNum(s.limit * 3);
    for (int v = 0; v < s.limit; v++) {
        float position[3] = {0, 0, 0};
        s.position.Floats(v, 3, position);
        int32_t jointNumbers[16];
        s.joints.Ints(v, s.k, jointNumbers);
        float weights[16];
        int slots[16];
        const int w = VertexWeights(s, s.k, v, weights, slots);
        double sum[3] = {0, 0, 0}, total = 0.0;
        for (int m = 0; m < w; m++) {
            const int32_t j = jointNumbers[slots[m]];
            if (static_cast<unsigned>(j) >= static_cast<unsigned>(binds.Num()) || !std::isfinite(weights[m])) {
                continue;  // refused by the vertex checks
            }
            double p[3];
            binds[j].Apply(position, p);
            for (int k = 0; k < 3; k++) {
                sum[k] += weights[m] * p[k];
            }
            total += weights[m];
        }
        for (int k = 0; k < 3; k++) {
            placed[v * 3 + k] = total != 0.0 ? static_cast<float>(sum[k] / total) : position[k];
        }
    }
    return true;
}

}  // namespace

bool vxGltfReader::ToMd5Mesh(vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation,
                             float scale) const {
    gltfSkeleton_t skeleton;
    if (!BuildSkeleton(*this, skeleton)) {
        return false;
    }
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    vxList<vxGltfLocalPose> locals;
    RestLocals(*this, locals);
    // The rest poses in the file's space for the vertices' bind transforms, and moved with the
    // model for the joints.
    vxList<gltfWorld_t> rest, joints;
    rest.SetNum(nodes.Num());
    joints.SetNum(nodes.Num());
    if (!ChainWorlds(*this, skeleton, locals, vxMd5ConvertTransform(-1.0f, nullptr, nullptr), rest) ||
        !ChainWorlds(*this, skeleton, locals, transform, joints)) {
        return false;
    }
    ComposeConvertCommandLine(mesh.commandLine, GLTF_MESH_PREFIX, flags, scale, offset, rotation);
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    const int n = skeleton.jointNodes.Num();
    mesh.joints.SetNum(n + shift);
    if (addOrigin) {
        mesh.joints[0].name = "origin";
        mesh.joints[0].parent = -1;
        mesh.joints[0].position.Set(0.0f, 0.0f, 0.0f);
        mesh.joints[0].orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    for (int j = 0; j < n; j++) {
        const int nodeIndex = skeleton.jointNodes[j];
        vxMd5ConvertJoint& joint = mesh.joints[j + shift];
        joint.name = nodes[nodeIndex].name;
        if (j == 0) {
            joint.parent = addOrigin ? 0 : -1;
            if (flags & MD5_CONVERT_RENAME_ORIGIN) {
                joint.name = "origin";
            }
        } else {
            // Joints are matched by node, so unnamed joints and repeated names keep their places.
            const int parent = skeleton.jointAbove[nodeIndex];
            if (parent >= 0 && parent < j) {
                joint.parent = parent + shift;
            } else {
                // A parent outside the skin, or one listed after its child.
                common->Warning("Has more root bone: %d", nodeIndex);
                joint.parent = 0;
            }
        }
        SetWorldJoint(joint, joints[nodeIndex]);
    }
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);

    vxList<int> vertexState;  // per source vertex: unchecked or its md5 vertex
    vxList<int> sources;      // per md5 vertex its source vertex
    vxList<int> remap;        // per joint number of the primitive's skin its md5 joint
    vxList<vxGltfAffine> binds;
    vxList<float> placed;
    int number = 0;  // primitives are numbered through every mesh node
    for (int i = 0; i < skeleton.meshNodes.Num(); i++) {
        const int meshNode = skeleton.meshNodes[i];
        const int meshIndex = nodes[meshNode].mesh;
        if (meshIndex >= meshes.Num()) {
            common->Warning("Mesh node '%d' names mesh %d of %d", meshNode, meshIndex, meshes.Num());
            continue;
        }
        const vxGltfSkin& skin = skeleton.SkinOf(*this, meshNode);
        if (!SkinBindTransforms(*this, skeleton, skin, nodes[meshNode].skin, rest, binds)) {
            return false;
        }
        remap.SetNum(skin.joints.Num());
        for (int j = 0; j < remap.Num(); j++) {
            remap[j] = skeleton.nodeJoint[skin.joints[j]] + shift;
        }
        const vxList<vxGltfPrimitive>& primitives = meshes[meshIndex].primitives;
        for (int pi = 0; pi < primitives.Num(); pi++, number++) {
            const int p = number;
            const vxGltfPrimitive& prim = primitives[pi];
            if (prim.mode == 4 && prim.numTargets > 0) {
                common->Warning("Mesh primitive '%d' has %d morph targets, which md5mesh cannot hold", p,
                                prim.numTargets);
                continue;
            }
            gltfPrimitiveViews_t views;
            vxGltfAccessorView jointView, weightView;
            bool hasWeights;
            if (!PrepareSkinned(*this, prim, p, views, jointView, weightView, hasWeights)) {
                continue;
            }
            if (!MaterialListed(*this, prim.material)) {
                common->Warning("Mesh primitive '%d' material %d is not in the %d materials", p, prim.material,
                                materials.Num());
                continue;
            }
            const int count = views.indexes.accessor->count;
            if (count % 3 != 0) {
                common->Warning("Mesh primitive '%d' has %d indexes: the partial last triangle is dropped", p, count);
            }
            gltfSkinnedSource_t source(views, jointView, weightView, hasWeights);
            if (PlaceBindPositions(source, binds, placed)) {
                source.position.data = reinterpret_cast<const uint8_t*>(&placed[0]);
                source.position.stride = 12;
                source.position.componentType = GLTF_FLOAT;
                source.jointSpaces = &binds[0];
            }
            const int numPositions = views.position.accessor->count;
            vertexState.SetNumToWrite(numPositions);
            for (int v = 0; v < numPositions; v++) {
                vertexState[v] = VERTEX_UNCHECKED;
            }
            sources.SetNumToWrite(source.limit);  // each numbered vertex writes its entry
            // The index count is backed by its bytes, so the triangles are sized before the check
            // and numbered by it; a refused primitive takes its sub-mesh away again.
            const int numMeshes = mesh.meshes.Num();
            vxMd5ConvertSubMesh& sub = mesh.meshes[mesh.meshes.Append(vxMd5ConvertSubMesh())];
            sub.tris.SetNumUninitialized(count / 3);
            int numVerts = 0, numWeights = 0;
            if (!NumberSkinnedCorners(source, p, skin.joints.Num(), numPositions,
                                      numPositions > 0 ? &vertexState[0] : nullptr,
                                      source.limit > 0 ? &sources[0] : nullptr, count >= 3 ? &sub.tris[0] : nullptr,
                                      numVerts, numWeights)) {
                sub.tris.Clear();
                mesh.meshes.SetNum(numMeshes);
                continue;
            }
            sub.shader = MaterialName(*this, prim.material);
            // The writers set every field of every vertex and weight they were counted for.
            sub.verts.SetNumUninitialized(numVerts);
            sub.weights.SetNumUninitialized(numWeights);
            WriteSkinnedVerts(*this, skin, source, numVerts > 0 ? &sources[0] : nullptr,
                              remap.Num() > 0 ? &remap[0] : nullptr, transform, frames, sub);
        }
    }
    return true;
}

namespace {

const int MAX_ANIM_FRAMES = 1 << 16;

// The tracks that animate one node, null where the animation leaves the property at rest.
struct gltfNodeTracks_t {
    const vxGltfTrack* translation = nullptr;
    const vxGltfTrack* rotation = nullptr;
    const vxGltfTrack* scale = nullptr;
};

}  // namespace

bool vxGltfReader::ToMd5Anim(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, int index, int flags,
                             const vxVec3* offset, const vxMat3* rotation, float scale) const {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(animations.Num())) {
        return false;
    }
    const vxGltfAnimation& source = animations[index];
    const char* name = source.name.c_str();
    if (source.samplers.Num() < 1) {
        common->Warning("Animation '%s' has no sampler", name);
        return false;
    }
    gltfSkeleton_t skeleton;
    if (!BuildSkeleton(*this, skeleton)) {
        return false;
    }
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    const int numJoints = mesh.joints.Num();
    if (skeleton.jointNodes.Num() + shift != numJoints) {
        common->Warning("Animation '%s' is for a skeleton of %d joints, the mesh has %d", name,
                        skeleton.jointNodes.Num() + shift, numJoints);
        return false;
    }
    for (int j = 0; j < numJoints; j++) {
        if (mesh.joints[j].parent >= j) {
            common->Warning("Joint '%d' has parent %d, which is not an earlier joint", j, mesh.joints[j].parent);
            return false;
        }
    }
    // The span of the animation: from its earliest key to its latest, over every sampler, so the
    // frames cover the longest one.
    double first = 0.0, last = 0.0;
    for (int sIndex = 0; sIndex < source.samplers.Num(); sIndex++) {
        vxGltfAccessorView input;
        input.Set(this, source.samplers[sIndex].input);
        if (input.accessor == nullptr) {
            common->Warning("Animation '%s' sampler %d names accessor %d of %d", name, sIndex,
                            source.samplers[sIndex].input, accessors.Num());
            return false;
        }
        if (!input.HasData()) {
            common->Warning("Animation '%s' sampler %d input accessor %d holds %d keys past its buffer", name, sIndex,
                            source.samplers[sIndex].input, input.accessor->count);
            return false;
        }
        float ends[2];
        if (input.accessor->componentType != GLTF_FLOAT || input.NumComponents() != 1 ||
            !input.ReadFloats(0, 1, &ends[0]) || !input.ReadFloats(input.accessor->count - 1, 1, &ends[1]) ||
            !AllFinite(ends, 2)) {
            common->Warning("Animation '%s' sampler %d key times are not float scalars", name, sIndex);
            return false;
        }
        if (ends[1] < ends[0]) {
            common->Warning("Animation '%s' sampler %d key times run backwards", name, sIndex);
            return false;
        }
        first = sIndex == 0 || ends[0] < first ? ends[0] : first;
        last = sIndex == 0 || ends[1] > last ? ends[1] : last;
    }
    // Each channel's track, checked; a later channel for the same node and path replaces an
    // earlier one.
    vxList<vxGltfTrack> tracks;
    tracks.SetNum(source.channels.Num());
    vxList<gltfNodeTracks_t> nodeTracks;
    nodeTracks.SetNum(nodes.Num());
    for (int c = 0; c < source.channels.Num(); c++) {
        const vxGltfChannel& channel = source.channels[c];
        const char* path = channel.path.c_str();
        const bool samplerListed = channel.sampler >= 0 && channel.sampler < source.samplers.Num();
        if (!samplerListed || !InNodes(*this, channel.node)) {
            common->Warning("Animation '%s' channel %d names sampler %d of %d and node %d of %d", name, c,
                            channel.sampler, source.samplers.Num(), channel.node, nodes.Num());
            return false;
        }
        const vxGltfTrack** slot = nullptr;
        gltfNodeTracks_t& entry = nodeTracks[channel.node];
        if (vxStr::CompareNoCase(path, "translation") == 0) {
            slot = &entry.translation;
        } else if (vxStr::CompareNoCase(path, "rotation") == 0) {
            slot = &entry.rotation;
        } else if (vxStr::CompareNoCase(path, "scale") == 0) {
            slot = &entry.scale;
        } else {
            common->Warning("Animation '%s' channel %d animates '%s', which md5anim cannot hold", name, c, path);
            return false;
        }
        if (!GltfSetTrack(*this, source, channel.sampler, path, nodes[channel.node].name.c_str(), tracks[c])) {
            return false;
        }
        *slot = &tracks[c];
    }
    const double span = (last - first) * 24.0;
    if (!(span >= 0.0 && span < MAX_ANIM_FRAMES - 1)) {
        common->Warning("Animation '%s' spans %g s: more than %d frames", name, last - first, MAX_ANIM_FRAMES);
        return false;
    }
    const int numFrames = static_cast<int>(floor(span + 0.5)) + 1;

    for (int j = addOrigin ? 1 : 0; j < numJoints; j++) {
        const gltfNodeTracks_t& t = nodeTracks[skeleton.jointNodes[j - shift]];
        if (t.translation == nullptr && t.rotation == nullptr && t.scale == nullptr) {
            common->Warning("Bone not found: %s", nodes[skeleton.jointNodes[j - shift]].name.c_str());
        }
    }
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    vxList<vxGltfLocalPose> restLocals, locals;
    RestLocals(*this, restLocals);
    vxList<gltfWorld_t> rest, worlds;
    rest.SetNum(nodes.Num());
    worlds.SetNum(nodes.Num());
    if (!ChainWorlds(*this, skeleton, restLocals, transform, rest)) {
        return false;
    }

    anim.frameRate = 24;
    ComposeConvertCommandLine(anim.commandLine, GLTF_ANIM_PREFIX, flags, scale, offset, rotation);
    BuildConvertAnimLayout(mesh, anim);
    anim.frames.Resize(numFrames);
    anim.bounds.Resize(numFrames);
    vxList<vxMd5ConvertJoint> posed;
    vxConvertAnimFrames added(mesh, anim);
    locals = restLocals;
    for (int f = 0; f < numFrames; f++) {
        // Each channel sampled by its own keys at the frame's time.
        const double time = first + f / 24.0;
        for (int c = 0; c < skeleton.chain.Num(); c++) {
            const int node = skeleton.chain[c];
            const gltfNodeTracks_t& t = nodeTracks[node];
            double value[4];
            if (t.translation != nullptr) {
                t.translation->Sample(time, value);
                for (int k = 0; k < 3; k++) {
                    locals[node].t[k] = value[k];
                }
            }
            if (t.rotation != nullptr) {
                t.rotation->Sample(time, value);
                for (int k = 0; k < 4; k++) {
                    locals[node].q[k] = value[k];
                }
            }
            if (t.scale != nullptr) {
                t.scale->Sample(time, value);
                for (int k = 0; k < 3; k++) {
                    locals[node].s[k] = value[k];
                }
            }
        }
        if (!ChainWorlds(*this, skeleton, locals, transform, worlds)) {
            common->Warning("Animation '%s' frame %d cannot be held by md5 joints", name, f);
            return false;
        }
        posed = mesh.joints;
        for (int j = addOrigin ? 1 : 0; j < numJoints; j++) {
            const int node = skeleton.jointNodes[j - shift];
            // md5 joints carry no scale: one that changes from the rest pose would be lost.
            if (fabsf(worlds[node].scale - rest[node].scale) > 1e-4f * rest[node].scale) {
                common->Warning("Animation '%s' scales joint '%s' away from its rest scale, which md5anim cannot hold",
                                name, nodes[node].name.c_str());
                return false;
            }
            SetWorldJoint(posed[j], worlds[node]);
        }
        added.Add(posed);
    }
    added.Finish();
    return true;
}

bool vxGltfReader::ToMd5AnimByName(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, const char* name, int flags,
                                   const vxVec3* offset, const vxMat3* rotation, float scale) const {
    for (int a = 0; a < animations.Num(); a++) {
        if (vxStr::CompareNoCase(animations[a].name.c_str(), name) == 0) {
            return ToMd5Anim(anim, mesh, a, flags, offset, rotation, scale);
        }
    }
    common->Warning("Animation '%s' not found in gltf/glb", name);
    return false;
}

namespace {

bool HasAnimationNamed(const vxGltfReader& reader, const char* name) {
    for (int a = 0; a < reader.NumAnimations(); a++) {
        const char* animation = reader.AnimationName(a);
        if (animation != nullptr && vxStr::CompareNoCase(animation, name) == 0) {
            return true;
        }
    }
    return false;
}

// The file name of animation `number`: its safe name, with its number added when an earlier
// animation of the file has the same one, so that two animations of one name write two files.
vxStr GltfAnimationFileName(const vxGltfReader& reader, int number) {
    const vxStr name = SafeAnimationFileName(reader.AnimationName(number), number);
    for (int a = 0; a < number; a++) {
        if (vxStr::CompareNoCase(SafeAnimationFileName(reader.AnimationName(a), a).c_str(), name.c_str()) == 0) {
            vxStr apart = name;
            apart += FormatTempString("_%d", number);
            return apart;
        }
    }
    return name;
}

// The file a conversion writes for the entry, beside the mesh or in the save folder: a number is
// the animation's safe name, a name the file holds whole keeps its dots, any other loses its
// extension. False for a number the file has no animation of.
bool GltfAnimFileName(const vxGltfReader& reader, const char* meshPath, const char* entry, const char* saveFolder,
                      vxStr& output) {
    uint32_t number;
    if (IsAnimationNumber(entry, number)) {
        const int shown = number > INT32_MAX ? INT32_MAX : static_cast<int>(number);
        if (number >= static_cast<uint32_t>(reader.NumAnimations())) {
            return false;
        }
        vxStr beside = meshPath;
        beside.StripFilename();
        beside.AppendPath(GltfAnimationFileName(reader, shown).c_str());
        MakeMd5AnimFileNameWhole(output, beside.c_str(), saveFolder);
        return true;
    }
    vxStr bare = entry;
    bare.StripPath();
    if (HasAnimationNamed(reader, bare.c_str())) {
        MakeMd5AnimFileNameWhole(output, entry, saveFolder);
    } else {
        MakeMd5AnimFileName(output, entry, saveFolder);
    }
    return true;
}

int ConvertGltfAnimEntry(const vxGltfReader& reader, const vxMd5ConvertMesh& mesh, const char* meshPath,
                         const char* entry, int flags, const vxVec3* offset, const vxMat3* rotation,
                         const char* saveFolder, float scale) {
    vxMd5ConvertAnim anim;
    uint32_t number;
    if (IsAnimationNumber(entry, number)) {
        const int shown = number > INT32_MAX ? INT32_MAX : static_cast<int>(number);
        if (number >= static_cast<uint32_t>(reader.NumAnimations())) {
            common->Warning("Invalid animation index '%d'", shown);
            return 0;
        }
        const vxStr display = GltfAnimationFileName(reader, shown);
        common->Printf("Convert gltf/glb animation to md5anim: %d -> %s\n", shown, display.c_str());
        if (!reader.ToMd5Anim(anim, mesh, shown, flags, offset, rotation, scale)) {
            common->Warning("Convert md5anim fail: %s", display.c_str());
            return 0;
        }
        vxStr output;
        GltfAnimFileName(reader, meshPath, entry, saveFolder, output);
        return WriteConvertedAnimAs(anim, display.c_str(), output);
    }
    // A name with dots is an animation's whole name when the file has one so called ("run.fast"),
    // else the dot starts an extension ("run.md5anim").
    vxStr bare = entry;
    bare.StripPath();
    const bool whole = HasAnimationNamed(reader, bare.c_str());
    if (!whole) {
        bare.StripFileExtension();
    }
    common->Printf("Convert gltf/glb animation to md5anim: %s -> %s\n", entry, bare.c_str());
    if (!reader.ToMd5AnimByName(anim, mesh, bare.c_str(), flags, offset, rotation, scale)) {
        common->Warning("Convert md5anim fail: %s", entry);
        return 0;
    }
    vxStr output;
    GltfAnimFileName(reader, meshPath, entry, saveFolder, output);
    return WriteConvertedAnimAs(anim, entry, output);
}

int RunGltfConversion(const char* meshPath, int writeMesh, const vxList<vxStr>* animations, int flags,
                      const vxVec3* offset, const vxMat3* rotation, const char* saveFolder, float scale,
                      int& expected) {
    expected = 1 + (animations ? animations->Num() : 0);
    if (!ConvertSourceNamed(meshPath, "gltf conversion")) {
        return 0;
    }
    vxGltfReader reader;
    if (!reader.Load(meshPath, animations == nullptr ? 2 : 4)) {
        common->Warning("Parse gltf fail: %s", meshPath);
        return 0;
    }
    vxMd5ConvertMesh mesh;
    if (!reader.ToMd5Mesh(mesh, flags, offset, rotation, scale)) {
        common->Warning("Convert md5mesh fail: %s", meshPath);
        mesh.FreeMeshes();
        return 0;
    }
    if (mesh.meshes.Num() == 0) {
        // Every primitive was refused (or the buffer never loaded): there is nothing to convert.
        common->Warning("No mesh converted from '%s'", meshPath);
        mesh.FreeMeshes();
        return 0;
    }
    if (!KeptEveryPrimitive(mesh.meshes.Num(), SceneTrianglePrimitives(reader), meshPath)) {
        common->Warning("Convert md5mesh fail: %s", meshPath);
        mesh.FreeMeshes();
        return 0;
    }
    int written = 0;
    if (writeMesh) {
        written += WriteConvertedMesh(mesh, meshPath, saveFolder) ? 1 : 0;
    } else {
        common->Printf("Convert md5mesh successful: %s\n", meshPath);
    }
    if (animations != nullptr) {
        vxList<vxStr> work;
        if (animations->Num() > 0) {
            work = *animations;
        } else {
            work.SetNum(reader.NumAnimations());
            for (int a = 0; a < work.Num(); a++) {
                work[a] = vxStr(a);
            }
        }
        expected = 1 + work.Num();
        for (int e = 0; e < work.Num(); e++) {
            written += ConvertGltfAnimEntry(reader, mesh, meshPath, work[e].c_str(), flags, offset, rotation,
                                            saveFolder, scale);
        }
    }
    mesh.FreeMeshes();
    return written;
}

}  // namespace

int ConvertGltfToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                     const vxMat3* rotation, const char* savePath, float scale) {
    int expected;
    return RunGltfConversion(mesh, writeMesh, animations, flags, offset, rotation, savePath, scale, expected);
}

int ConvertGltfToMd5Counting(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                             const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale,
                             int* animationsDue) {
    int expected;
    const int written =
        RunGltfConversion(mesh, writeMesh, animations, flags, offset, rotation, savePath, scale, expected);
    *animationsDue = expected - 1;  // expected counts the mesh
    return written;
}

bool GltfConvertedAnimFileNames(const vxMd5ConvertSettings& settings, vxList<vxStr>& paths) {
    vxGltfReader reader;
    if (!reader.Load(settings.mesh.c_str(), 4)) {
        return false;
    }
    const char* saveFolder = settings.savePath.Length() > 0 ? settings.savePath.c_str() : nullptr;
    for (int i = 0; i < settings.animations.Num(); i++) {
        vxStr path;
        if (GltfAnimFileName(reader, settings.mesh.c_str(), settings.animations[i].c_str(), saveFolder, path)) {
            paths.Append(path);
        }
    }
    return true;
}

int ConvertGltfEntityDef(const vxMd5ConvertSettings& settings) {
    const vxVec3& o = settings.offset;
    const bool hasOffset = o.x != 0.0f || o.y != 0.0f || o.z != 0.0f;
    const bool hasRotation = !settings.rotation.IsIdentity(1e-6f);
    int expected;
    const int written = RunGltfConversion(
        settings.mesh.c_str(), 1, &settings.animations, settings.flags, hasOffset ? &settings.offset : nullptr,
        hasRotation ? &settings.rotation : nullptr,
        settings.savePath.Length() > 0 ? settings.savePath.c_str() : nullptr, settings.scale, expected);
    if (written == expected) {
        return 1;
    }
    common->Warning("Convert gltf/glb to md5mesh/md5anim fail in entityDef '%s'",
                    settings.entityDef ? settings.entityDef->GetName() : "");
    return 0;
}
