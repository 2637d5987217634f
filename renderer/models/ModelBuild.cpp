// The algorithm every surface builder shares: weld positions and texture coordinates within
// the slop settings, match each triangle corner against the vertices already made at its
// welded position, and attach the unit's triangles to the model surface of its material.
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"

namespace {

void* AllocCleared(int bytes) {
    void* block = R_StaticAlloc(bytes > 0 ? bytes : 1);
    memset(block, 0, bytes > 0 ? bytes : 1);
    return block;
}

bool IsDiscrete(const vxMaterial* material) {
    if (!material) {
        return false;
    }
    return material->GetEntityGui() != 0 || material->HasGui() || material->deform != DEFORM_NONE ||
           material->GetSort() == SORT_SUBVIEW || (material->GetSurfaceFlags() & SURF_DISCRETE) != 0;
}

}  // namespace

triSurf_t* R_BuildUnitSurface(const buildUnit_t& unit, const buildNames_t& names, const char* modelName) {
    // One vertex in the making, chained in its bucket with the others of its bucket in the order
    // they were made, so the first match is the first vertex made with that position, texture
    // coordinate and colour.
    struct cornerVert_t {
        cornerVert_t* next;
        int position;
        int texCoord;
        uint32_t color;
        vxVec3 normal;
    };
    const int numCorners = unit.numCorners;
    cornerVert_t* table = static_cast<cornerVert_t*>(AllocCleared(numCorners * static_cast<int>(sizeof(cornerVert_t))));
    // Buckets by position, texture coordinate and colour together: many corners at one welded
    // position (a point shared by thousands of faces) must not make one long chain.
    int numBuckets = 1;
    while (numBuckets < numCorners && numBuckets < (1 << 30)) {
        numBuckets <<= 1;
    }
    const uint32_t bucketMask = static_cast<uint32_t>(numBuckets - 1);
    cornerVert_t** heads =
        static_cast<cornerVert_t**>(AllocCleared(numBuckets * static_cast<int>(sizeof(cornerVert_t*))));

    triSurf_t* tri = R_AllocStaticTriSurf();
    if (numCorners > 0) {
        R_AllocStaticTriSurfIndexes(tri, numCorners);
    }
    tri->numIndexes = 0;
    tri->numVerts = 0;
    tri->deriveNormals = !unit.normalsFromFile;

    for (int c = 0; c < numCorners; c++) {
        const buildCorner_t& corner = unit.corners[c];
        const int p = unit.positionRemap[corner.position];
        int t = 0;
        if (unit.texCoords) {
            t = unit.texCoordRemap ? unit.texCoordRemap[corner.texCoord] : corner.texCoord;
        }
        uint32_t hash = static_cast<uint32_t>(p) * 0x9E3779B1u ^ static_cast<uint32_t>(t) * 0x85EBCA77u ^
                        corner.color * 0xC2B2AE3Du;
        hash ^= hash >> 15;
        cornerVert_t** head = &heads[hash & bucketMask];
        // A file's zero normal (a face of no area) or NaN passes no epsilon test, with any vertex:
        // such a corner is a vertex of its own and is left out of the chain, which it could only
        // lengthen.
        const vxVec3& n = corner.normal;
        const bool zero = n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
        const bool notANumber = n.x != n.x || n.y != n.y || n.z != n.z;
        const bool matchesNothing = unit.normalsFromFile && (notANumber || (zero && !(unit.normalEpsilon < 0.0f)));
        cornerVert_t* last = nullptr;
        cornerVert_t* match = nullptr;
        for (cornerVert_t* v = matchesNothing ? nullptr : *head; v; v = v->next) {
            last = v;
            if (v->position != p || v->texCoord != t || v->color != corner.color) {
                continue;
            }
            if (!unit.normalsFromFile || unit.normalEpsilon < v->normal * corner.normal) {
                match = v;
                break;
            }
        }
        if (!match) {
            match = &table[tri->numVerts++];
            match->next = nullptr;
            match->position = p;
            match->texCoord = t;
            match->color = corner.color;
            match->normal = corner.normal;
            if (!matchesNothing) {
                if (last) {
                    last->next = match;
                } else {
                    *head = match;
                }
            }
        }
        tri->indexes[tri->numIndexes++] = static_cast<int32_t>(match - table);
    }

    // The tables are sized for one vertex per corner; more cannot happen.
    if (tri->numIndexes > numCorners) {
        common->FatalError("%s: index miscount in %s file %s", names.builder, names.format, modelName);
    }
    if (tri->numVerts > numCorners) {
        common->FatalError("%s: vertex miscount in %s file %s", names.builder, names.format, modelName);
    }

    const int numVerts = tri->numVerts;
    if (numVerts > 0) {
        R_AllocStaticTriSurfVerts(tri, numVerts);
    }
    tri->numVerts = numVerts;
    for (int i = 0; i < numVerts; i++) {
        const cornerVert_t& entry = table[i];
        vxDrawVert& vert = tri->verts[i];
        memset(&vert, 0, sizeof(vert));
        vert.position = unit.positions[entry.position];
        vert.normal = entry.normal;
        memcpy(vert.color, &entry.color, 4);
        if (unit.texCoords) {
            const vxVec2& st = unit.texCoords[entry.texCoord];
            const buildTexTransform_t* x = unit.texTransform;
            if (x) {
                const float u = st.x * x->uTiling + x->uOffset;
                const float v = st.y * x->vTiling + x->vOffset;
                vert.texCoord.Set(u * x->cosine + v * x->sine, v * x->cosine - u * x->sine);
            } else {
                vert.texCoord = st;
            }
        }
    }
    R_StaticFree(table);
    R_StaticFree(heads);
    return tri;
}

int R_AddEmptyModelSurface(vxRenderModelStatic* model, const vxMaterial* material) {
    modelSurface_t surface;
    surface.identifier = model->NumSurfaces();
    surface.material = material;
    surface.geometry = nullptr;
    model->AddSurface(surface);
    return model->NumSurfaces() - 1;
}

int R_ModelSurfaceForMaterial(vxRenderModelStatic* model, const vxMaterial* material) {
    if (R_MergeSurfaces() && !IsDiscrete(material)) {
        for (int i = 0; i < model->NumSurfaces(); i++) {
            if (model->surfaces[i].material == material) {
                return i;
            }
        }
    }
    return R_AddEmptyModelSurface(model, material);
}

void R_AttachUnitSurface(vxRenderModelStatic* model, int surfaceIndex, triSurf_t* tri) {
    modelSurface_t& surface = model->surfaces[surfaceIndex];
    if (!surface.geometry) {
        surface.geometry = tri;
        return;
    }
    triSurf_t* merged = R_MergeTriSurfs(surface.geometry, tri);
    // A part without normals of its own needs them made for the whole merged surface.
    merged->deriveNormals = surface.geometry->deriveNormals || tri->deriveNormals;
    R_FreeStaticTriSurf(surface.geometry);
    R_FreeStaticTriSurf(tri);
    surface.geometry = merged;
}

bool R_NormalsFromFile(const vxMaterial* material, bool fileHasNormals) {
    return fileHasNormals && !(material && material->renderBump.Length() > 0);
}

float R_NormalEpsilon() { return 1.0f - r_slopNormal.GetFloat(); }

bool R_MergeSurfaces() { return r_mergeModelSurfaces.GetInteger() != 0; }

bool R_BuildIndexFailure(vxRenderModelStatic* model, const buildNames_t& names, const char* what) {
    common->Warning("%s: bad %s index in %s file %s", names.builder, what, names.format, model->Name());
    model->MakeDefaultModel();
    return false;
}

uint32_t R_PackColor(const uint8_t color[4]) {
    uint32_t word;
    memcpy(&word, color, 4);
    return word;
}
