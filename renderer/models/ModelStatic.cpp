// The static model: construction, surfaces, purging, the default cube and memory.
#include "renderer/models/ModelLocal.h"

#include <cstring>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"

// Keeps a model's list of surfaces and owns their triangle geometry, which is freed on purge, on
// removal and in the destructor. Loading empties the list first and then reads the file under the
// stored name, while InitEmpty prepares a model that callers fill through AddSurface. Surface
// identifiers tie the list to its users: lookups go by identifier, and negative ones mark
// overlays. A cube built here serves as the default shape.
vxRenderModelStatic::vxRenderModelStatic()
    : surfaces(16),
      overlaysAdded(0),
      modifiedFrame(0),
      archivedFrame(0),
      name("<undefined>"),
      shadowHull(nullptr),
      staticWorldModel(false),
      defaulted(false),
      purged(false),
      partialLoad(false),
      reloadable(true),
      levelLoadReferenced(false),
      timestamp(0) {
    bounds.Clear();
}

vxRenderModelStatic::~vxRenderModelStatic() {
    // The shadow hull is the map loader's.
    for (int i = 0; i < surfaces.Num(); i++) {
        R_FreeStaticTriSurf(surfaces[i].geometry);
    }
    surfaces.Clear();
}

void vxRenderModelStatic::PartialInitFromFile(const char* fileName) {
    // Set before the load so that InitFromFile can already see it.
    partialLoad = true;
    InitFromFile(fileName);
}

void vxRenderModelStatic::InitEmpty(const char* modelName) {
    // Only the first five characters count, so "_area12" marks a static world model as well.
    staticWorldModel = vxStr::CompareN(modelName, "_area", 5) == 0;
    name = modelName;
    reloadable = false;
    PurgeModel();
    // PurgeModel has just set this flag, so it must be cleared after that call: an empty model
    // counts as present.
    purged = false;
    bounds.Zero();
}

// The model takes ownership of the geometry. A surface without geometry is still listed but leaves
// the bounds alone.
void vxRenderModelStatic::AddSurface(modelSurface_t surface) {
    surfaces.Append(surface);
    if (surface.geometry) {
        bounds.AddBounds(surface.geometry->bounds);
    }
}

void vxRenderModelStatic::PurgeModel() {
    for (int i = 0; i < surfaces.Num(); i++) {
        if (surfaces[i].geometry) {
            R_FreeStaticTriSurf(surfaces[i].geometry);
        }
    }
    // The list keeps its storage: a callback's model is emptied and filled again every frame.
    surfaces.SetNum(0);
    purged = true;
}

void vxRenderModelStatic::LoadModel() {
    PurgeModel();
    InitFromFile(name.c_str());
}

// The lookup's result is dropped; the call is made for its effect on the declaration manager, by
// material name.
void vxRenderModelStatic::TouchData() {
    for (int i = 0; i < surfaces.Num(); i++) {
        const vxMaterial* material = surfaces[i].material;
        if (material) {
            declManager->FindMaterial(material->GetName(), true);
        }
    }
}

void vxRenderModelStatic::FreeVertexCache() {
    // Only the ambient and shadow blocks belong to the model's own drawing; the index and
    // lighting blocks are the interactions'.
    for (int i = 0; i < surfaces.Num(); i++) {
        triSurf_t* tri = surfaces[i].geometry;
        if (!tri) {
            continue;
        }
        if (tri->ambientCache || tri->shadowCache) {
            // A temporary surface carries just these two handles to the release, so the real
            // surface's other caches stay untouched.
            triSurf_t caches = {};
            caches.ambientCache = tri->ambientCache;
            caches.shadowCache = tri->shadowCache;
            R_FreeTriSurfVertexCaches(&caches);
        }
        // Cleared so that a later release of the surface does not free the same blocks again.
        tri->ambientCache = nullptr;
        tri->shadowCache = nullptr;
    }
}

int vxRenderModelStatic::Memory() const {
    int total = static_cast<int>(sizeof(*this));
    // A short name lives in the string's built-in buffer, which sizeof(*this) has already counted;
    // only a larger allocation is added.
    if (name.Allocated() > vxStr::BASE_BUFFER_SIZE) {
        total += name.Allocated();
    }
    total += NumSurfaces() * static_cast<int>(sizeof(modelSurface_t));
    if (shadowHull) {
        total += R_TriSurfMemory(shadowHull);
    }
    for (int i = 0; i < NumSurfaces(); i++) {
        const modelSurface_t* surf = Surface(i);
        if (surf->geometry) {
            total += R_TriSurfMemory(surf->geometry);
        }
    }
    return total;
}

triSurf_t* vxRenderModelStatic::AllocSurfaceTriangles(int numVerts, int numIndexes) const {
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, numVerts);
    R_AllocStaticTriSurfIndexes(tri, numIndexes);
    return tri;
}

void vxRenderModelStatic::FreeSurfaceTriangles(triSurf_t* tris) const { R_FreeStaticTriSurf(tris); }

vxRenderModel* vxRenderModelStatic::InstantiateDynamicModel(const renderEntity_t*, const viewDef_t*,
                                                            vxRenderModel* cachedModel) {
    // The cached model is the callee's to release, even on this error path, and it goes before the
    // error is raised.
    delete cachedModel;
    common->Error("InstantiateDynamicModel called on static model '%s'", name.c_str());
    return nullptr;
}

// Appends one quad at the counts held in tri, which must have room for 4 more vertexes and 6 more
// indexes. The third face starts at vertex 8 and index 12 and writes 8, 9, 10, 8, 10, 11.
void vxRenderModelStatic::AddDefaultCubeFace(triSurf_t* tri, const vxVec3& v1, const vxVec3& v2, const vxVec3& v3,
                                             const vxVec3& v4) {
    static const float texCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const vxVec3* corners[4] = {&v1, &v2, &v3, &v4};
    const int first = tri->numVerts;
    for (int i = 0; i < 4; i++) {
        vxDrawVert& v = tri->verts[first + i];
        memset(&v, 0, sizeof(v));
        // Corners come in as -1 or 1 per axis, giving a cube from -8 to 8.
        v.position = *corners[i] * 8.0f;
        v.texCoord.x = texCoords[i][0];
        v.texCoord.y = texCoords[i][1];
    }
    int32_t* indexes = tri->indexes + tri->numIndexes;
    indexes[0] = first;
    indexes[1] = first + 1;
    indexes[2] = first + 2;
    indexes[3] = first;
    indexes[4] = first + 2;
    indexes[5] = first + 3;
    tri->numVerts += 4;
    tri->numIndexes += 6;
}

void vxRenderModelStatic::MakeDefaultModel() {
    defaulted = true;
    PurgeModel();

    // Six faces of 4 vertexes and 6 indexes. Corners are not shared between faces, so each face
    // has its own texture coordinates.
    triSurf_t* tri = AllocSurfaceTriangles(24, 36);
    // The counts serve as write positions for AddDefaultCubeFace, so they must start at zero.
    tri->numVerts = 0;
    tri->numIndexes = 0;
    AddDefaultCubeFace(tri, vxVec3(-1, 1, 1), vxVec3(1, 1, 1), vxVec3(1, -1, 1), vxVec3(-1, -1, 1));
    AddDefaultCubeFace(tri, vxVec3(-1, 1, -1), vxVec3(-1, -1, -1), vxVec3(1, -1, -1), vxVec3(1, 1, -1));
    AddDefaultCubeFace(tri, vxVec3(1, -1, 1), vxVec3(1, 1, 1), vxVec3(1, 1, -1), vxVec3(1, -1, -1));
    AddDefaultCubeFace(tri, vxVec3(-1, -1, 1), vxVec3(-1, -1, -1), vxVec3(-1, 1, -1), vxVec3(-1, 1, 1));
    AddDefaultCubeFace(tri, vxVec3(-1, -1, 1), vxVec3(1, -1, 1), vxVec3(1, -1, -1), vxVec3(-1, -1, -1));
    AddDefaultCubeFace(tri, vxVec3(-1, 1, 1), vxVec3(-1, 1, -1), vxVec3(1, 1, -1), vxVec3(1, 1, 1));
    // The faces were written with zeroed normals, so these have to be derived from the triangles.
    tri->deriveNormals = true;

    modelSurface_t surf;
    surf.identifier = 0;
    surf.material = tr.defaultMaterial;
    surf.geometry = tri;
    AddSurface(surf);
    FinishSurfaces();
}

// Removes the first surface with this identifier; false means there was none and nothing changed.
bool vxRenderModelStatic::RemoveSurfaceById(int id) {
    int surfaceNum;
    if (!FindSurfaceById(id, &surfaceNum)) {
        return false;
    }
    R_FreeStaticTriSurf(surfaces[surfaceNum].geometry);
    surfaces.RemoveIndex(surfaceNum);
    return true;
}

void vxRenderModelStatic::RemoveOverlaySurfaces() {
    for (int i = 0; i < surfaces.Num();) {
        if (surfaces[i].identifier < 0) {
            R_FreeStaticTriSurf(surfaces[i].geometry);
            // The index stays put after a removal, because another surface may now occupy this
            // slot.
            surfaces.RemoveIndex(i);
        } else {
            i++;
        }
    }
}

// With duplicate identifiers the lowest index wins. On false, *surfaceNum is not written.
bool vxRenderModelStatic::FindSurfaceById(int id, int* surfaceNum) const {
    for (int i = 0; i < surfaces.Num(); i++) {
        if (surfaces[i].identifier == id) {
            *surfaceNum = i;
            return true;
        }
    }
    return false;
}
