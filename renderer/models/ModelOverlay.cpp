// Overlays: cutting pieces out of a model's surfaces by two texture planes, and writing the
// pieces as extra surfaces of each instantiated model.
#include "renderer/models/ModelOverlay.h"

#include <cstring>

#include "core/lib/Heap.h"
#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"

// Cuts out the triangles of a model that two texture planes reach, and later rebuilds them as one
// surface per material. CreateOverlay stores vertex numbers and texture coordinates, not
// positions, in heap pieces grouped by material. AddOverlaySurfacesToModel reads the positions
// from the model it is given, so the same pieces follow whatever pose that model holds. The two
// steps are tied together by surface identifier and vertex number, so the later model must keep
// the vertex order of the one the overlay was cut from.
vxRenderModelOverlay::vxRenderModelOverlay() : materials(16) {}

// The lists hold plain pointers, so what they point to is released here by hand: pieces came from
// Mem_Alloc and go through FreePiece, groups came from new and are deleted.
vxRenderModelOverlay::~vxRenderModelOverlay() {
    for (int k = 0; k < materials.Num(); k++) {
        for (int i = 0; i < materials[k]->surfaces.Num(); i++) {
            FreePiece(materials[k]->surfaces[i]);
        }
        materials[k]->surfaces.Clear();
        delete materials[k];
    }
    materials.Clear();
}

vxRenderModelOverlay* vxRenderModelOverlay::Alloc() { return new vxRenderModelOverlay; }

void vxRenderModelOverlay::Free(vxRenderModelOverlay* overlay) { delete overlay; }

// The struct goes last because its array pointers are read from it. The caller must also take the
// pointer out of its group's list.
void vxRenderModelOverlay::FreePiece(overlayPiece_t* piece) {
    if (piece->verts != nullptr) {
        Mem_Free(piece->verts);
    }
    if (piece->indexes != nullptr) {
        Mem_Free(piece->indexes);
    }
    Mem_Free(piece);
}

// Works on one surface at a time in shared scratch arrays and adds one piece for each surface that
// keeps a triangle. Triangles are kept whole, never clipped.
void vxRenderModelOverlay::CreateOverlay(const vxRenderModel* model, const vxPlane localTextureAxis[2],
                                         const vxMaterial* mtr) {
    int maxVerts = 0;
    int maxIndexes = 0;
    for (int i = 0; i < model->NumSurfaces(); i++) {
        const triSurf_t* tri = model->Surface(i)->geometry;
        if (tri == nullptr) {
            continue;
        }
        maxVerts = tri->numVerts > maxVerts ? tri->numVerts : maxVerts;
        maxIndexes = tri->numIndexes > maxIndexes ? tri->numIndexes : maxIndexes;
    }

    // Sized once for the largest surface: stack space taken in a loop would only come back
    // when the function returns.
    vxTempBuffer overlayVertsHolder, overlayIndexesHolder, cullHolder, texHolder, remapHolder;
    overlayVert_t* overlayVerts =
        static_cast<overlayVert_t*>(TempAlloca(overlayVertsHolder, maxVerts * static_cast<int>(sizeof(overlayVert_t))));
    int* overlayIndexes = static_cast<int*>(Alloca16(overlayIndexesHolder, maxIndexes * 4));
    byte* cullBits = static_cast<byte*>(Alloca16(cullHolder, maxVerts));
    vxVec2* texCoords = static_cast<vxVec2*>(Alloca16(texHolder, maxVerts * 8));
    int* vertexRemap = static_cast<int*>(Alloca16(remapHolder, maxVerts * 4));

    for (int surfaceNum = 0; surfaceNum < model->NumBaseSurfaces(); surfaceNum++) {
        const modelSurface_t* surf = model->Surface(surfaceNum);
        const triSurf_t* stri = surf->geometry;
        if (stri == nullptr || surf->material == nullptr || !surf->material->allowOverlays) {
            continue;
        }
        // Rejects a whole surface before any work per vertex: on either axis a distance of 0.5
        // passes, while 1.2 or -0.1 skips the surface.
        const float d0 = stri->bounds.PlaneDistance(localTextureAxis[0]);
        const float d1 = stri->bounds.PlaneDistance(localTextureAxis[1]);
        if (d0 < 0.0f || d0 > 1.0f || d1 < 0.0f || d1 > 1.0f) {
            continue;
        }

        simdProcessor->OverlayPointCull(cullBits, texCoords, localTextureAxis, stri->verts, stri->numVerts);
        // -1 marks a vertex the piece does not hold yet. The array still has the previous
        // surface's numbers, so it is reset for each one.
        for (int v = 0; v < stri->numVerts; v++) {
            vertexRemap[v] = -1;
        }

        int numVerts = 0;
        int numIndexes = 0;
        for (int i = 0; i + 2 < stri->numIndexes; i += 3) {
            const int* tri = stri->indexes + i;
            // A triangle is dropped only when its three corners share a cull bit. Bits 1, 3 and 5
            // have 1 in common and drop it; bits 1, 2 and 1 have none in common and keep it, since
            // it may still cross the textured area.
            if (cullBits[tri[0]] & cullBits[tri[1]] & cullBits[tri[2]]) {
                continue;
            }
            // Numbers the vertices in order of first use. Triangles 7 9 4 and 9 7 2 become 0 1 2
            // and 1 0 3, with vertexNum holding 7, 9, 4, 2.
            for (int k = 0; k < 3; k++) {
                const int index = tri[k];
                if (vertexRemap[index] == -1) {
                    vertexRemap[index] = numVerts;
                    overlayVerts[numVerts].vertexNum = index;
                    overlayVerts[numVerts].st = texCoords[index];
                    numVerts++;
                }
                overlayIndexes[numIndexes++] = vertexRemap[index];
            }
        }
        if (numIndexes == 0) {
            continue;
        }

        // The piece gets copies of exact size, because the scratch arrays are reused for the next
        // surface and gone on return.
        overlayPiece_t* piece = static_cast<overlayPiece_t*>(Mem_Alloc(sizeof(overlayPiece_t)));
        piece->surfaceNum = surfaceNum;
        piece->surfaceId = surf->identifier;
        piece->numIndexes = numIndexes;
        piece->indexes = static_cast<int*>(Mem_Alloc(numIndexes * static_cast<int>(sizeof(int))));
        std::memcpy(piece->indexes, overlayIndexes, static_cast<size_t>(numIndexes) * sizeof(int));
        piece->numVerts = numVerts;
        piece->verts = static_cast<overlayVert_t*>(Mem_Alloc(numVerts * static_cast<int>(sizeof(overlayVert_t))));
        std::memcpy(piece->verts, overlayVerts, static_cast<size_t>(numVerts) * sizeof(overlayVert_t));

        // Groups are matched by material pointer. New ones go at the end, so a group's index, and
        // the surface identifier later made from it, does not change.
        int groupNum = 0;
        while (groupNum < materials.Num() && materials[groupNum]->material != mtr) {
            groupNum++;
        }
        if (groupNum == materials.Num()) {
            overlayGroup_t* group = new overlayGroup_t;
            group->material = mtr;
            group->surfaces.SetGranularity(16);
            materials.Append(group);
        }
        materials[groupNum]->surfaces.Append(piece);
    }

    // New pieces are appended, so index 0 is the oldest: with 18 pieces the first two go. The
    // limit counts pieces, not calls, and one call that reaches three surfaces adds three.
    for (int k = 0; k < materials.Num(); k++) {
        vxList<overlayPiece_t*>& pieces = materials[k]->surfaces;
        while (pieces.Num() > MAX_OVERLAY_SURFACES) {
            FreePiece(pieces[0]);
            pieces.RemoveIndex(0);
        }
    }
}

void vxRenderModelOverlay::AddOverlaySurfacesToModel(vxRenderModelStatic* baseModel) {
    if (baseModel == nullptr || baseModel->IsDefaultModel() || baseModel->NumSurfaces() == 0) {
        return;
    }
    if (baseModel->IsDynamicModel() != DM_STATIC) {
        common->Error("vxRenderModelOverlay::AddOverlaySurfacesToModel: baseModel is not a static model");
    }

    // The count is rebuilt on every call, going up by one for each group that is finished.
    baseModel->overlaysAdded = 0;
    if (materials.Num() == 0) {
        baseModel->RemoveOverlaySurfaces();
        return;
    }

    for (int k = 0; k < materials.Num(); k++) {
        overlayGroup_t* group = materials[k];
        int numVerts = 0;
        int numIndexes = 0;
        // These sums are an upper limit: pieces dropped further down only make the written counts
        // smaller, so the arrays are large enough.
        for (int i = 0; i < group->surfaces.Num(); i++) {
            numVerts += group->surfaces[i]->numVerts;
            numIndexes += group->surfaces[i]->numIndexes;
        }

        // Group 0 gets -1 and group 2 gets -3, which keeps overlay surfaces apart from those with
        // identifiers of 0 and up.
        const int overlayId = -1 - k;
        int surfaceNum;
        modelSurface_t* newSurf;
        if (baseModel->FindSurfaceById(overlayId, &surfaceNum)) {
            newSurf = &baseModel->surfaces[surfaceNum];
        } else {
            modelSurface_t surf;
            surf.identifier = overlayId;
            surf.material = group->material;
            // Null geometry sends the new surface to the allocating branch below.
            surf.geometry = nullptr;
            baseModel->AddSurface(surf);
            newSurf = &baseModel->surfaces[baseModel->surfaces.Num() - 1];
        }
        // Room is not recorded on the geometry; the counts written last time are a lower bound.
        triSurf_t* newTri = newSurf->geometry;
        // If 40 vertices and 60 indexes were written last time, a need for 30 and 45 reuses the
        // arrays and a need for 41 vertices allocates new ones. Reused geometry gives up its
        // vertex caches, as its contents are about to change.
        if (newTri != nullptr && newTri->numVerts >= numVerts && newTri->numIndexes >= numIndexes) {
            R_FreeTriSurfVertexCaches(newTri);
        } else {
            R_FreeStaticTriSurf(newTri);
            newTri = R_AllocStaticTriSurf();
            R_AllocStaticTriSurfVerts(newTri, numVerts);
            R_AllocStaticTriSurfIndexes(newTri, numIndexes);
            if (numVerts > 0) {
                // Only position and texture coordinates are written below; clearing keeps the
                // other vertex fields from holding garbage.
                std::memset(newTri->verts, 0, static_cast<size_t>(numVerts) * sizeof(newTri->verts[0]));
            }
            newSurf->geometry = newTri;
        }

        int writtenVerts = 0;
        int writtenIndexes = 0;
        // There is no increment in the header, because removing a piece moves the next one into
        // slot i.
        for (int i = 0; i < group->surfaces.Num();) {
            overlayPiece_t* piece = group->surfaces[i];
            int pieceSurface = piece->surfaceNum;
            // The remembered number is tried first and trusted only if the identifier there still
            // matches. Otherwise the surface is searched for by identifier and its new number kept
            // for next time; a piece whose surface is gone is dropped.
            if (pieceSurface >= baseModel->NumSurfaces() ||
                baseModel->Surface(pieceSurface)->identifier != piece->surfaceId) {
                if (!baseModel->FindSurfaceById(piece->surfaceId, &pieceSurface)) {
                    FreePiece(piece);
                    group->surfaces.RemoveIndex(i);
                    continue;
                }
                piece->surfaceNum = pieceSurface;
            }
            const triSurf_t* baseTri = baseModel->Surface(pieceSurface)->geometry;
            // All vertex numbers are checked before the piece is written. One that is out of range
            // drops the piece, removes this group's surface and ends the call.
            for (int j = 0; j < piece->numVerts; j++) {
                if (baseTri == nullptr || piece->verts[j].vertexNum >= baseTri->numVerts) {
                    common->Warning(
                        "vxRenderModelOverlay::AddOverlaySurfacesToModel: overlay vertex out of range.  Model has "
                        "probably changed since generating the overlay.");
                    FreePiece(piece);
                    group->surfaces.RemoveIndex(i);
                    baseModel->RemoveSurfaceById(overlayId);
                    return;
                }
            }
            for (int j = 0; j < piece->numIndexes; j++) {
                // Piece indexes count from 0, so they are shifted by the vertices already written:
                // after a piece of 10 vertices, index 3 becomes 13.
                newTri->indexes[writtenIndexes + j] = writtenVerts + piece->indexes[j];
            }
            writtenIndexes += piece->numIndexes;
            for (int j = 0; j < piece->numVerts; j++) {
                vxDrawVert& v = newTri->verts[writtenVerts + j];
                v.position = baseTri->verts[piece->verts[j].vertexNum].position;
                v.texCoord = piece->verts[j].st;
            }
            writtenVerts += piece->numVerts;
            i++;
        }

        // The counts written can be below the sums, and they must be set before the bounds are
        // computed from the geometry.
        newTri->numVerts = writtenVerts;
        newTri->numIndexes = writtenIndexes;
        R_BoundTriSurf(newTri);
        baseModel->overlaysAdded++;
    }
}

// Only the model changes; the overlay keeps its pieces and can add them again.
void vxRenderModelOverlay::RemoveOverlaySurfacesFromModel(vxRenderModelStatic* baseModel) {
    baseModel->RemoveOverlaySurfaces();
    baseModel->overlaysAdded = 0;
}
