// The skinned model: loading through the md5mesh reader, its per-entity snapshot models, and
// the joint queries the game asks of it.
#include "renderer/models/ModelMD5.h"

#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"

namespace {

// The material an entity shows a mesh with; none leaves the mesh out. A custom material
// replaces every mesh material that has no deform of its own.
const vxMaterial* EntityMeshMaterial(const renderEntity_t* ent, const vxMaterial* material) {
    // Under a custom material, a mesh whose own material deforms gets nullptr and so drops out of
    // the snapshot instead of taking the custom look.
    if (ent->customShader != nullptr && material != nullptr) {
        return material->deform != DEFORM_NONE ? nullptr : ent->customShader;
    }
    return material;
}

// A material without stages or a gui still returns true unless it carries MATERIAL_NOSHADOWS,
// because its surface may be needed as a shadow caster. MATERIAL_FORCESHADOWS wins when both flags
// are set.
bool DrawnOrShadowing(const vxMaterial* material) {
    const bool drawn = material->numStages > 0 || material->entityGui != 0 || material->gui != nullptr;
    const bool shadows =
        (material->materialFlags & MATERIAL_FORCESHADOWS) != 0 || (material->materialFlags & MATERIAL_NOSHADOWS) == 0;
    return drawn || shadows;
}

}  // namespace

vxRenderModelMD5::~vxRenderModelMD5() { FreeMD5Data(); }

// The model owns its meshes through raw pointers, so each is deleted before the list is cleared.
// Pointers obtained from GetJoints, GetDefaultPose or GetJointName point into these lists and are
// dead afterwards.
void vxRenderModelMD5::FreeMD5Data() {
    for (int i = 0; i < meshes.Num(); i++) {
        delete meshes[i];
    }
    meshes.Clear();
    defaultPose.Clear();
    joints.Clear();
}

void vxRenderModelMD5::InitFromFile(const char* fileName) {
    name = fileName;
    LoadModel();
}

void vxRenderModelMD5::PurgeModel() {
    purged = true;
    FreeMD5Data();
}

void vxRenderModelMD5::LoadModel() { ParseMD5Mesh(); }

// The default cube purges through this model's PurgeModel; the cube itself is loaded.
void vxRenderModelMD5::MakeDefaultBox() {
    MakeDefaultModel();
    // InstantiateDynamicModel reloads whenever purged is set, so leaving it set would read the bad
    // file again for the next snapshot.
    purged = false;
}

void vxRenderModelMD5::ParseMD5Mesh() {
    if (!purged) {
        PurgeModel();
    }
    purged = false;

    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(name.c_str(), &buffer, nullptr);
    if (buffer == nullptr || length <= 0) {
        if (buffer != nullptr) {
            fileSystem->FreeFile(buffer);
        }
        // Converting a missing file is the converters' job; until then it is reported here.
        common->Warning("Couldn't load model: '%s'", name.c_str());
        MakeDefaultBox();
        return;
    }
    vxMD5MeshText text;
    const bool parsed = ParseMD5MeshText(static_cast<const char*>(buffer), length, name.c_str(), text);
    fileSystem->FreeFile(buffer);
    if (!parsed) {
        MakeDefaultBox();
        return;
    }

    // Parents are pointers into this same list, so it gets its full size before the first address
    // is taken. Growing it later could move the storage and leave the parent pointers dangling.
    joints.SetGranularity(1);
    joints.SetNum(text.jointNames.Num());
    for (int i = 0; i < joints.Num(); i++) {
        joints[i].name = text.jointNames[i];
        joints[i].parent = text.jointParents[i] >= 0 ? &joints[text.jointParents[i]] : nullptr;
    }
    defaultPose = text.defaultPose;
    meshes.SetGranularity(1);
    // The pointers are copied, not the meshes, so for a moment both lists hold them. The text's
    // destructor deletes whatever its list still contains, hence the Clear that follows.
    for (int m = 0; m < text.meshes.Num(); m++) {
        meshes.Append(text.meshes[m]);
    }
    // The meshes now belong to the model.
    text.meshes.Clear();

    // These are bind-pose bounds. The null case arises with no joints; then the meshes are empty
    // too, since each vertex needs a weight and each weight a valid joint, and CalcBounds returns
    // before using the matrices.
    CalculateBounds(text.bindMatrices.Num() > 0 ? &text.bindMatrices[0] : nullptr);
    fileSystem->ReadFile(name.c_str(), nullptr, &timestamp);
}

void vxRenderModelMD5::CalculateBounds(const vxJointMat* jointMats) {
    bounds.Clear();
    for (int i = 0; i < meshes.Num(); i++) {
        bounds.AddBounds(meshes[i]->CalcBounds(jointMats));
    }
}

void vxRenderModelMD5::TouchData() {
    for (int i = 0; i < meshes.Num(); i++) {
        if (meshes[i]->material != nullptr) {
            declManager->FindMaterial(meshes[i]->material->GetName(), true);
        }
    }
}

vxBounds vxRenderModelMD5::Bounds(const renderEntity_t* ent) const { return ent != nullptr ? ent->bounds : bounds; }

// The handle is the joint's index, which also selects its matrix in an entity's joints array. Case
// is ignored, and the first match wins if two names coincide.
jointHandle_t vxRenderModelMD5::GetJointHandle(const char* jointName) const {
    for (int i = 0; i < joints.Num(); i++) {
        if (vxStr::CompareNoCase(joints[i].name.c_str(), jointName) == 0) {
            return i;
        }
    }
    return INVALID_JOINT;
}

const char* vxRenderModelMD5::GetJointName(jointHandle_t handle) const {
    if (handle < 0 || handle >= joints.Num()) {
        return "<invalid joint>";
    }
    return joints[handle].name.c_str();
}

int vxRenderModelMD5::NearestJoint(int surfaceNum, int a, int b, int c) const {
    if (surfaceNum > meshes.Num()) {
        common->Error("vxRenderModelMD5::NearestJoint: surfaceNum > meshes.Num()");
    }
    // surfaceNum counts surfaces of the snapshot, not meshes. If mesh 0 of three was left out of a
    // fresh snapshot, meshes 1 and 2 became surfaces 0 and 1, so surfaceNum 1 finds mesh 2. The
    // mapping is what the latest InstantiateDynamicModel call stored in the meshes, for whichever
    // entity that was; joint 0 is the answer when nothing matches.
    for (int i = 0; i < meshes.Num(); i++) {
        if (meshes[i]->surfaceIndex == surfaceNum) {
            return meshes[i]->NearestJoint(a, b, c);
        }
    }
    return 0;
}

void vxRenderModelMD5::Print() const {
    common->Printf("%s\n", name.c_str());
    common->Printf("Dynamic model.\n");
    common->Printf("Generated smooth normals.\n");
    common->Printf("    verts  tris weights material\n");
    int totalVerts = 0;
    int totalTris = 0;
    int totalWeights = 0;
    for (int i = 0; i < meshes.Num(); i++) {
        const vxMD5Mesh* mesh = meshes[i];
        totalVerts += mesh->NumVerts();
        totalTris += mesh->NumTris();
        totalWeights += mesh->NumWeights();
        common->Printf("%2i: %5i %5i %7i %s\n", i, mesh->NumVerts(), mesh->NumTris(), mesh->NumWeights(),
                       mesh->material != nullptr ? mesh->material->GetName() : "");
    }
    common->Printf("-----\n");
    common->Printf("%4i verts.\n", totalVerts);
    common->Printf("%4i tris.\n", totalTris);
    common->Printf("%4i weights.\n", totalWeights);
    common->Printf("%4i joints.\n", joints.Num());
}

void vxRenderModelMD5::List() const {
    int totalVerts = 0;
    int totalTris = 0;
    for (int i = 0; i < meshes.Num(); i++) {
        totalVerts += meshes[i]->NumVerts();
        totalTris += meshes[i]->NumTris();
    }
    common->Printf(" %4ik %3i %4i %4i %s(MD5)", Memory() / 1024, meshes.Num(), totalVerts, totalTris, name.c_str());
    if (defaulted) {
        common->Printf(" (DEFAULTED)");
    }
    common->Printf("\n");
}

int vxRenderModelMD5::Memory() const {
    int total = static_cast<int>(sizeof(*this));
    for (int i = 0; i < joints.Num(); i++) {
        total += static_cast<int>(sizeof(vxMD5Joint)) +
                 (joints[i].name.Allocated() > vxStr::BASE_BUFFER_SIZE ? joints[i].name.Allocated() : 0);
    }
    total += defaultPose.Num() * static_cast<int>(sizeof(vxJointQuat));
    for (int i = 0; i < meshes.Num(); i++) {
        const vxMD5Mesh* mesh = meshes[i];
        // Each vertex costs a two-float texture coordinate (8 bytes), each packed weight a vxVec4
        // plus an index pair (16 + 8 = 24 bytes). For 100 vertices and 150 weights that is 800 +
        // 3600 bytes.
        total += static_cast<int>(sizeof(vxMD5Mesh)) + mesh->NumVerts() * 8 + mesh->NumWeights() * 24 + 4;
        if (mesh->deformInfo != nullptr) {
            total += R_DeformInfoMemory(mesh->deformInfo);
        }
    }
    return total;
}

// Takes ownership of cachedModel: it is either updated and returned or deleted here, so the caller
// must keep the returned pointer and forget the one passed in. A null return means the entity
// supplied no joints or a wrong number of them.
vxRenderModel* vxRenderModelMD5::InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                                         vxRenderModel* cachedModel) {
    (void)view;
    if (cachedModel != nullptr && !r_useCachedDynamicModels.GetBool()) {
        delete cachedModel;
        cachedModel = nullptr;
    }
    // The reload precedes the joint checks because a purged model has an empty joint list, and
    // numJoints would be compared with 0.
    if (purged) {
        common->DeveloperWarning("model %s instantiated while purged", name.c_str());
        LoadModel();
    }
    if (ent->joints == nullptr) {
        common->Printf("vxRenderModelMD5::InstantiateDynamicModel: NULL joints on renderEntity for '%s'\n",
                       name.c_str());
        delete cachedModel;
        return nullptr;
    }
    if (ent->numJoints != joints.Num()) {
        common->Printf(
            "vxRenderModelMD5::InstantiateDynamicModel: renderEntity has different number of joints than model for "
            "'%s'\n",
            name.c_str());
        delete cachedModel;
        return nullptr;
    }

    vxRenderModelStatic* snapshot = static_cast<vxRenderModelStatic*>(cachedModel);
    if (snapshot == nullptr) {
        snapshot = new vxRenderModelStatic;
        snapshot->InitEmpty(MD5_SNAPSHOT_NAME);
    }
    snapshot->bounds.Clear();

    if (r_showSkel.GetInteger() > 1) {
        // Only the skeleton is to be seen.
        snapshot->InitEmpty(MD5_SNAPSHOT_NAME);
        return snapshot;
    }

    for (int i = 0; i < meshes.Num(); i++) {
        vxMD5Mesh* mesh = meshes[i];
        const vxMaterial* shown = EntityMeshMaterial(ent, mesh->material);
        if (shown == nullptr || !DrawnOrShadowing(shown)) {
            // The mesh index doubles as the surface id, so a surface kept from an earlier call is
            // found and dropped here when the entity's material changes. The -1 keeps NearestJoint
            // from matching this mesh to a surface.
            snapshot->RemoveSurfaceById(i);
            mesh->surfaceIndex = -1;
            continue;
        }
        int surfaceNum = 0;
        if (snapshot->FindSurfaceById(i, &surfaceNum)) {
            mesh->surfaceIndex = surfaceNum;
        } else {
            // Overlays go first because the surface count right after becomes the new surface's
            // index. The entry starts without geometry, which makes UpdateSurface allocate it.
            snapshot->RemoveOverlaySurfaces();
            mesh->surfaceIndex = snapshot->NumSurfaces();
            modelSurface_t added = {i, nullptr, nullptr};
            snapshot->AddSurface(added);
        }
        modelSurface_t* surface = &snapshot->surfaces[mesh->surfaceIndex];
        mesh->UpdateSurface(ent, ent->joints, surface);
        snapshot->bounds.AddPoint(surface->geometry->bounds[0]);
        snapshot->bounds.AddPoint(surface->geometry->bounds[1]);
    }
    return snapshot;
}
