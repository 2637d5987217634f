// Reading md5mesh text into joints, the default pose and packed skinning weights, and skinning
// those weights with joint matrices.
#include <algorithm>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/lib/Heap.h"
#include "core/simd/Simd.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/models/ModelNumbers.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"

namespace {

// Parse multiplies joint numbers by this to store byte offsets, and NearestJoint divides by it to
// get the number back.
const int JOINT_MAT_BYTES = static_cast<int>(sizeof(vxJointMat));
// Shader parameter that scales the skinned positions about the model origin; 0 leaves them.
const int MD5_SKIN_SCALE_PARM = 8;

// No count can exceed the bytes of the text that lists its elements; this keeps a corrupt count
// from sizing anything before the text runs out.
bool ReadCount(vxLexer& lex, int textLength, int* count) {
    *count = lex.ParseInt();
    if (lex.HadError()) {
        return false;
    }
    if (*count < 0 || *count > textLength) {
        lex.Error("Invalid size: %d", *count);
        return false;
    }
    return true;
}

bool Expect(vxLexer& lex, const char* word) { return lex.ExpectTokenString(word) && !lex.HadError(); }

// The lexer reports nothing when the text simply ends.
bool ReadAny(vxLexer& lex, vxToken* token) {
    if (!lex.ReadToken(token)) {
        if (!lex.HadError()) {
            lex.Error("unexpected end of file");
        }
        return false;
    }
    return !lex.HadError();
}

// Among other things this passes over the running numbers in vert, tri and weight lines: an
// element's place in the file decides its index, not the number written beside it.
bool SkipToken(vxLexer& lex) {
    vxToken token;
    return ReadAny(lex, &token);
}

}  // namespace

vxMD5Mesh::vxMD5Mesh()
    : texCoords(16),
      numWeights(0),
      scaledWeights(nullptr),
      weightIndex(nullptr),
      material(nullptr),
      numTris(0),
      deformInfo(nullptr),
      surfaceIndex(0) {}

vxMD5Mesh::~vxMD5Mesh() { Free(); }

void vxMD5Mesh::Free() {
    Mem_Free16(scaledWeights);
    Mem_Free16(weightIndex);
    scaledWeights = nullptr;
    weightIndex = nullptr;
    numWeights = 0;
    if (deformInfo != nullptr) {
        R_FreeDeformInfo(deformInfo);
        deformInfo = nullptr;
    }
    texCoords.Clear();
}

// Expects a freshly made mesh, since the weight arrays are assigned without releasing old ones.
// After false the mesh may be half filled and is fit just for deletion, which the owner's
// FreeMeshes does.
bool vxMD5Mesh::Parse(vxLexer& lex, int textLength, int numJoints, vxList<int32_t>& indexes) {
    const int limit = textLength;
    if (!Expect(lex, "{")) {
        return false;
    }
    if (lex.CheckTokenString("name") && !SkipToken(lex)) {
        return false;
    }
    vxToken shaderName;
    if (!Expect(lex, "shader") || !ReadAny(lex, &shaderName)) {
        return false;
    }
    material = declManager->FindMaterial(shaderName.c_str(), true);

    int numVerts = 0;
    if (!Expect(lex, "numverts") || !ReadCount(lex, limit, &numVerts)) {
        return false;
    }
    texCoords.SetNum(numVerts);
    vxList<int32_t> firstWeight;
    vxList<int32_t> weightCounts;
    firstWeight.SetNum(numVerts);
    weightCounts.SetNum(numVerts);
    int64_t totalWeights = 0;
    int64_t highestEnd = 0;
    for (int v = 0; v < numVerts; v++) {
        if (!Expect(lex, "vert") || !SkipToken(lex) || !ParseFiniteVector(lex, 2, texCoords[v].ToFloatPtr())) {
            return false;
        }
        firstWeight[v] = lex.ParseInt();
        weightCounts[v] = lex.ParseInt();
        if (lex.HadError()) {
            return false;
        }
        // The packing loop marks the last weight of each vertex by stepping back one entry, so a
        // vertex with none would mark its predecessor's entry, or index -1 for the first vertex.
        if (weightCounts[v] <= 0) {
            lex.Error("Vertex without any joint weights.");
            return false;
        }
        if (firstWeight[v] < 0) {
            lex.Error("Vertex references weight %d", firstWeight[v]);
            return false;
        }
        totalWeights += weightCounts[v];
        // highestEnd is one past the furthest weight used, in 64 bits because start plus count can
        // overflow an int. Two vertices that both use weights 0 and 1 give a highestEnd of 2 but a
        // totalWeights of 4, as shared weights are copied for each vertex.
        highestEnd = std::max(highestEnd, static_cast<int64_t>(firstWeight[v]) + weightCounts[v]);
    }

    if (!Expect(lex, "numtris") || !ReadCount(lex, limit, &numTris)) {
        return false;
    }
    indexes.SetNum(numTris * 3);
    for (int t = 0; t < numTris; t++) {
        if (!Expect(lex, "tri") || !SkipToken(lex)) {
            return false;
        }
        for (int k = 0; k < 3; k++) {
            int index = lex.ParseInt();
            if (lex.HadError()) {
                return false;
            }
            if (index < 0 || index >= numVerts) {
                lex.Error("Triangle index out of range(%d): %d", numVerts, index);
                return false;
            }
            indexes[t * 3 + k] = index;
        }
    }

    int fileWeights = 0;
    if (!Expect(lex, "numweights") || !ReadCount(lex, limit, &fileWeights)) {
        return false;
    }
    // Packing would read past the weight table: refuse rather than guess.
    if (fileWeights < highestEnd) {
        lex.Error("Vertices reference out of range weights in model (%d of %d weights).", static_cast<int>(highestEnd),
                  fileWeights);
        return false;
    }
    vxList<int32_t> weightJoint;
    vxList<vxVec4> weightValue;  // offset, bias
    weightJoint.SetNum(fileWeights);
    weightValue.SetNum(fileWeights);
    for (int w = 0; w < fileWeights; w++) {
        if (!Expect(lex, "weight") || !SkipToken(lex)) {
            return false;
        }
        int joint = lex.ParseInt();
        if (lex.HadError()) {
            return false;
        }
        if (joint < 0 || joint >= numJoints) {
            lex.Error("Joint Index out of range(%d): %d", numJoints, joint);
            return false;
        }
        weightJoint[w] = joint;
        // The bias precedes the offset in the text but is stored behind it in w, so the two calls
        // must stay in this order.
        if (!ParseFiniteFloat(lex, weightValue[w].w) || !ParseFiniteVector(lex, 3, weightValue[w].ToFloatPtr())) {
            return false;
        }
    }

    // Every weight is used by exactly one vertex, in vertex order: the skinning loop reads them
    // in one pass.
    numWeights = static_cast<int32_t>(totalWeights);
    scaledWeights = static_cast<vxVec4*>(Mem_Alloc16(numWeights * static_cast<int>(sizeof(vxVec4))));
    weightIndex = static_cast<int32_t*>(Mem_Alloc16(numWeights * 2 * static_cast<int>(sizeof(int32_t))));
    if (numWeights > 0) {
        // Clearing sets every end mark to 0; the loop below then raises just the one on each
        // vertex's last weight.
        std::memset(weightIndex, 0, static_cast<size_t>(numWeights) * 2 * sizeof(int32_t));
    }
    int k = 0;
    for (int v = 0; v < numVerts; v++) {
        for (int j = 0; j < weightCounts[v]; j++, k++) {
            const vxVec4& w = weightValue[firstWeight[v] + j];
            // Multiplying by the bias here saves the skinning loop that work: offset (2, 0, 4)
            // with bias 0.5 becomes (1, 0, 2, 0.5), and w then weighs the joint's translation.
            scaledWeights[k].Set(w.x * w.w, w.y * w.w, w.z * w.w, w.w);
            weightIndex[k * 2] = weightJoint[firstWeight[v] + j] * JOINT_MAT_BYTES;
        }
        // k already points past this vertex. With weight counts 2 and 1, k is 2 and then 3, so
        // slots 3 and 5 are set and the marks read 0, 1, 1.
        weightIndex[k * 2 - 1] = 1;
    }
    return Expect(lex, "}");
}

// Runs after Parse. Skinning supplies the positions, so the scratch vertices are zeroed first to
// give their other fields defined values.
void vxMD5Mesh::BuildDeformInfo(const vxJointMat* bindPose, const vxList<int32_t>& indexes) {
    const int numVerts = texCoords.Num();
    const int bytes = numVerts * static_cast<int>(sizeof(vxDrawVert));
    vxTempBuffer holder;
    vxDrawVert* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, bytes));
    if (numVerts > 0) {
        std::memset(verts, 0, static_cast<size_t>(bytes));
    }
    for (int v = 0; v < numVerts; v++) {
        verts[v].texCoord = texCoords[v];
    }
    TransformVerts(verts, bindPose);
    deformInfo = R_BuildDeformInfo(numVerts, verts, indexes.Num(), indexes.Num() > 0 ? &indexes[0] : nullptr,
                                   material != nullptr && material->unsmoothedTangents);
}

void vxMD5Mesh::TransformVerts(vxDrawVert* verts, const vxJointMat* joints) const {
    simdProcessor->TransformVerts(verts, texCoords.Num(), joints, scaledWeights, weightIndex, numWeights);
}

void vxMD5Mesh::TransformScaledVerts(vxDrawVert* verts, const vxJointMat* joints, float scale) const {
    // Every vertex has at least one weight, so no weights means no vertices, and scaledWeights[0]
    // below would have no element to refer to.
    if (numWeights == 0) {
        return;
    }
    const int bytes = numWeights * static_cast<int>(sizeof(vxVec4));
    vxTempBuffer holder;
    vxVec4* scaled = static_cast<vxVec4*>(TempAlloca16(holder, bytes));
    // All four floats of each weight are scaled, w included, because w carries the joint's
    // translation. At scale 2, (1, 0, 2, 0.5) becomes (2, 0, 4, 1) and the whole skinned position
    // doubles; scaling the offsets alone would fatten the mesh around its joints instead.
    simdProcessor->Mul(scaled[0].ToFloatPtr(), scale, scaledWeights[0].ToFloatPtr(), numWeights * 4);
    simdProcessor->TransformVerts(verts, texCoords.Num(), joints, scaled, weightIndex, numWeights);
}

vxBounds vxMD5Mesh::CalcBounds(const vxJointMat* joints) const {
    vxBounds bounds;
    bounds.Clear();
    if (texCoords.Num() == 0) {
        return bounds;
    }
    const int bytes = texCoords.Num() * static_cast<int>(sizeof(vxDrawVert));
    vxTempBuffer holder;
    vxDrawVert* verts = static_cast<vxDrawVert*>(TempAlloca16(holder, bytes));
    TransformVerts(verts, joints);
    simdProcessor->MinMax(bounds[0], bounds[1], verts, texCoords.Num());
    return bounds;
}

int vxMD5Mesh::NearestJoint(int a, int b, int c) const {
    const int candidates[3] = {a, b, c};
    int vertex = -1;
    // Indexes at or above the source vertex count, such as those of mirrored copies, are passed
    // over; with none valid the answer is joint 0.
    for (int candidate : candidates) {
        if (candidate >= 0 && candidate < texCoords.Num()) {
            vertex = candidate;
            break;
        }
    }
    if (vertex < 0) {
        return 0;
    }
    // No start offset is kept per vertex, so the marks are counted from the beginning. With marks
    // 0, 1, 1 and vertex 1, seen reaches 1 at entry 1 and the loop's own increment leaves first at
    // 2. The cost grows with the vertex number.
    int first = 0;
    for (int seen = 0; seen < vertex; first++) {
        if (weightIndex[first * 2 + 1] != 0) {
            seen++;
        }
    }
    int best = first;
    for (int w = first; w < numWeights; w++) {
        // The strict comparison lets the earliest weight win a tie. The end mark is tested
        // afterwards so that the vertex's last weight is compared too.
        if (scaledWeights[w].w > scaledWeights[best].w) {
            best = w;
        }
        if (weightIndex[w * 2 + 1] != 0) {
            break;
        }
    }
    return weightIndex[best * 2] / JOINT_MAT_BYTES;
}

void vxMD5Mesh::UpdateSurface(const renderEntity_t* ent, const vxJointMat* joints, modelSurface_t* surface) {
    // This is the mesh's own material even under a custom one; InstantiateDynamicModel uses the
    // custom material just to decide whether the surface exists.
    surface->material = material;
    const deformInfo_t* info = deformInfo;
    triSurf_t* tri = surface->geometry;
    // Geometry with matching counts keeps its vertex array, and with it the texture coordinates
    // written when it was allocated. Its vertex caches are dropped because the positions are about
    // to change.
    if (tri != nullptr && tri->numVerts == info->numOutputVerts && tri->numIndexes == info->numIndexes) {
        R_FreeTriSurfVertexCaches(tri);
    } else {
        if (tri != nullptr) {
            R_FreeStaticTriSurf(tri);
        }
        tri = R_AllocStaticTriSurf();
        surface->geometry = tri;
    }
    // The topology is the mesh's, shared by every snapshot and never freed with the surface.
    tri->topologyBorrowed = true;
    tri->tangentsDerived = false;
    tri->facePlanesDerived = false;
    tri->numIndexes = info->numIndexes;
    tri->indexes = info->indexes;
    tri->silIndexes = info->silIndexes;
    tri->numMirrorVerts = info->numMirrorVerts;
    tri->mirrorVerts = info->mirrorVerts;
    tri->numDupVerts = info->numDupVerts;
    tri->dupVerts = info->dupVerts;
    tri->numSilEdges = info->numSilEdges;
    tri->silEdges = info->silEdges;
    tri->dominantTris = info->dominantTris;
    tri->numVerts = info->numOutputVerts;

    // Texture coordinates don't depend on the pose and are written once per allocation. The
    // mirrored vertices at the end are left alone, since the copy further down overwrites them
    // whole.
    if (tri->verts == nullptr) {
        R_AllocStaticTriSurfVerts(tri, tri->numVerts);
        for (int v = 0; v < texCoords.Num(); v++) {
            std::memset(&tri->verts[v], 0, sizeof(vxDrawVert));
            tri->verts[v].texCoord = texCoords[v];
        }
    }
    const float scale = ent->shaderParms[MD5_SKIN_SCALE_PARM];
    if (scale != 0.0f) {
        TransformScaledVerts(tri->verts, joints, scale);
    } else {
        TransformVerts(tri->verts, joints);
    }
    // Mirrored vertices sit at the end of the array. With 100 vertices of which 4 are mirrored,
    // they start at 96, and vertex 96 copies the one named by mirrorVerts[0]. This has to follow
    // skinning, or the copies would show the last pose.
    const int firstMirror = tri->numVerts - tri->numMirrorVerts;
    for (int i = 0; i < tri->numMirrorVerts; i++) {
        tri->verts[firstMirror + i] = tri->verts[tri->mirrorVerts[i]];
    }
    R_BoundTriSurf(tri);
    // With deferred tangents the flag cleared above is left false, which shows that they are still
    // to be derived.
    if (!r_useDeferredTangents.GetBool()) {
        R_DeriveTriSurfTangents(tri, true);
    }
}

void vxMD5MeshText::FreeMeshes() {
    for (int i = 0; i < meshes.Num(); i++) {
        delete meshes[i];
    }
    // FreeMeshes runs twice after a failed read, once from ParseMD5MeshText and once from the
    // destructor; the empty list keeps the second from deleting the meshes again.
    meshes.Clear();
}

namespace {

// One joint line: name, parent, position, compressed orientation.
bool ParseJoint(vxLexer& lex, int index, vxMD5MeshText& out) {
    vxToken name;
    if (!ReadAny(lex, &name)) {
        return false;
    }
    out.jointNames[index] = name.c_str();
    int parent = lex.ParseInt();
    if (lex.HadError()) {
        return false;
    }
    // A parent must already be read: the pose is made relative to its finished matrix.
    if (parent >= index) {
        lex.Error("Invalid parent for joint '%s'", name.c_str());
        return false;
    }
    out.jointParents[index] = parent < 0 ? -1 : parent;
    vxJointQuat& pose = out.defaultPose[index];
    if (!ParseFiniteVector(lex, 3, pose.t.ToFloatPtr()) || !ParseFiniteVector(lex, 3, pose.q.ToFloatPtr())) {
        return false;
    }
    pose.q.w = vxCQuat(pose.q.x, pose.q.y, pose.q.z).CalcW();
    return !lex.HadError();
}

// The joint's object-space matrix, then its pose made relative to its parent.
void BindJoint(int i, vxMD5MeshText& out) {
    vxJointQuat& pose = out.defaultPose[i];
    const vxMat3 rotation = pose.q.ToMat3();
    // The matrix is taken while the pose is still in object space, as the text gives it; the lines
    // below overwrite the pose.
    out.bindMatrices[i].SetRotation(rotation);
    out.bindMatrices[i].SetTranslation(pose.t);
    const int p = out.jointParents[i];
    if (p < 0) {
        return;
    }
    // The parent's pose has already been made relative, so its object-space transform is read from
    // bindMatrices.
    const vxMat3 parentRotation = out.bindMatrices[p].ToMat3();
    const vxVec3 parentOrigin = out.bindMatrices[p].ToVec3();
    // The transpose of a rotation is its inverse, so this takes the parent's turn out of the
    // joint's.
    pose.q = (rotation * parentRotation.Transpose()).ToQuat();
    // With an unturned parent at (10, 0, 0), a joint at (10, 0, 5) gets the relative position (0,
    // 0, 5).
    pose.t = (pose.t - parentOrigin) * parentRotation.Transpose();
}

bool ParseText(vxLexer& lex, int length, vxMD5MeshText& out) {
    if (!Expect(lex, "MD5Version")) {
        return false;
    }
    int version = lex.ParseInt();
    if (lex.HadError()) {
        return false;
    }
    if (version != MD5_VERSION) {
        lex.Error("Invalid version %d.  Should be version %d\n", version, MD5_VERSION);
        return false;
    }
    int numJoints = 0;
    int numMeshes = 0;
    if (!Expect(lex, "commandline") || !SkipToken(lex) || !Expect(lex, "numJoints") ||
        !ReadCount(lex, length, &numJoints) || !Expect(lex, "numMeshes") || !ReadCount(lex, length, &numMeshes)) {
        return false;
    }
    out.jointNames.SetNum(numJoints);
    out.jointParents.SetNum(numJoints);
    out.defaultPose.SetNum(numJoints);
    out.bindMatrices.SetNum(numJoints);
    if (!Expect(lex, "joints") || !Expect(lex, "{")) {
        return false;
    }
    for (int i = 0; i < numJoints; i++) {
        if (!ParseJoint(lex, i, out)) {
            return false;
        }
        BindJoint(i, out);
    }
    if (!Expect(lex, "}")) {
        return false;
    }
    for (int m = 0; m < numMeshes; m++) {
        vxMD5Mesh* mesh = new vxMD5Mesh;
        // Appended before parsing, so that out owns the mesh and a failure at any later point
        // still frees it.
        out.meshes.Append(mesh);
        vxList<int32_t> indexes;
        if (!Expect(lex, "mesh") || !mesh->Parse(lex, length, numJoints, indexes)) {
            return false;
        }
        mesh->BuildDeformInfo(numJoints > 0 ? &out.bindMatrices[0] : nullptr, indexes);
    }
    return true;
}

}  // namespace

bool ParseMD5MeshText(const char* text, int length, const char* fileName, vxMD5MeshText& out) {
    vxLexer lex(LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES | LEXER_NO_FATAL_ERRORS);
    if (!lex.LoadMemory(text, length, fileName)) {
        return false;
    }
    if (!ParseText(lex, length, out)) {
        // The joint lists may be partly filled after a failure, as just the meshes are freed here;
        // callers must go by the return value.
        out.FreeMeshes();
        return false;
    }
    return true;
}
