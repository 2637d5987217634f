// A LightWave object turned into an ASE scene: one ASE object per LightWave surface, each with
// the layer's full position and texture arrays and only its own triangles.
#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelScene.h"

namespace {

// Applies a list of vertex-map references to a face corner; later references override.
void ApplyVMaps(const vxList<vxLwoVMapRef>& refs, int& tVertexNum, uint8_t color[4]) {
    // References are applied in list order. One with no map, or with an index outside the map's
    // entries, is skipped and leaves the corner's values as they were.
    for (int r = 0; r < refs.Num(); r++) {
        const vxLwoVMap* vmap = refs[r].vmap;
        const int index = refs[r].index;
        if (!vmap || index < 0 || index >= vmap->nverts) {
            continue;
        }
        if (vmap->type == ID_TXUV && vmap->dim >= 2) {
            // The reference counts within its own map, while the mesh has one joined texture
            // array. With converterBase 10, index 3 becomes entry 13. ConvertLWOToASE must have
            // set the bases before this runs, using the same type and dimension test.
            tVertexNum = vmap->converterBase + index;
        } else if (vmap->type == ID_RGBA && vmap->dim >= 4) {
            // All four channels are replaced, so the map's alpha also overrides the 255 that the
            // surface colour starts with.
            const float* value = vmap->Value(index);
            for (int c = 0; c < 4; c++) {
                color[c] = ColorFloatToByte(value[c]);
            }
        }
    }
}

// Exchanges the second and third components, so (1, 2, 3) becomes (1, 3, 2). Positions, face
// normals and corner normals must all pass through it to stay in one coordinate system.
void SwapYZ(const float in[3], vxVec3& out) { out.Set(in[0], in[2], in[1]); }

}  // namespace

// Returns null for a null object, otherwise a new model whose arrays are copies, with no pointers
// into the object. The object is written to as well: its texture maps get their converterBase
// here.
vxAseModel* ConvertLWOToASE(const char* modelName, vxLwoObject* object, const char* fileName) {
    if (!object) {
        return nullptr;
    }
    vxAseModel* model = new vxAseModel;
    model->timeStamp = object->timeStamp;
    const int numSurfaces = object->surfaces.Num();
    model->objects.SetGranularity(numSurfaces > 0 ? numSurfaces : 16);
    model->objects.Resize(numSurfaces);

    // A missing layer counts as one with no points and no polygons, so the loops below that read
    // the layer are not entered.
    const vxLwoLayer* layer = object->layer;
    const int numPoints = layer ? layer->points.Num() : 0;
    const int numPolygons = layer ? layer->polygons.Num() : 0;

    // The texture maps, concatenated; each map remembers where its entries start.
    int numTexCoords = 0;
    if (layer) {
        for (int m = 0; m < layer->vmaps.Num(); m++) {
            vxLwoVMap* vmap = layer->vmaps[m];
            if (vmap->type == ID_TXUV && vmap->dim >= 2) {
                // Maps of 4 and 6 entries get bases 0 and 4, and the total becomes 10. Maps of
                // other kinds take no space.
                vmap->converterBase = numTexCoords;
                numTexCoords += vmap->nverts;
            }
        }
    }

    for (int s = 0; s < numSurfaces; s++) {
        const vxLwoSurface* surface = object->surfaces[s];
        // The memory is cleared and no constructor runs, so fields not assigned here stay zero.
        vxAseMaterial* material = static_cast<vxAseMaterial*>(Mem_ClearedAlloc(sizeof(vxAseMaterial)));
        vxStr::Copynz(material->bitmap, surface->name.c_str(), sizeof(material->bitmap));
        material->uTiling = 1.0f;
        material->vTiling = 1.0f;
        model->materials.Append(material);

        vxAseObject* aseObject = static_cast<vxAseObject*>(Mem_ClearedAlloc(sizeof(vxAseObject)));
        // One material and one object are appended per pass, so surface, material and object share
        // the index s.
        aseObject->materialRef = s;
        model->objects.Append(aseObject);
        vxAseMesh& mesh = aseObject->mesh;

        if (numPoints == 0) {
            // The mesh then has no positions, and the range test on corner indexes rejects every
            // triangle, since no index is below zero points.
            common->Warning("ConvertLWOToASE: model '%s' has bad or missing vertex data", modelName);
        } else {
            mesh.numVertexes = numPoints;
            mesh.vertexes = static_cast<vxVec3*>(Mem_Alloc(numPoints * static_cast<int>(sizeof(vxVec3))));
            for (int j = 0; j < numPoints; j++) {
                SwapYZ(layer->points[j].pos, mesh.vertexes[j]);
            }
        }

        if (numTexCoords == 0) {
            common->Warning("ConvertLWOToASE: model '%s' has bad or missing uv data", fileName);
            // A single zero coordinate keeps texture index 0, the default of every corner, valid.
            mesh.numTVertexes = 1;
            mesh.tVertexes = static_cast<vxVec2*>(Mem_ClearedAlloc(sizeof(vxVec2)));
        } else {
            mesh.numTVertexes = numTexCoords;
            mesh.tVertexes = static_cast<vxVec2*>(Mem_Alloc(numTexCoords * static_cast<int>(sizeof(vxVec2))));
            for (int m = 0; m < layer->vmaps.Num(); m++) {
                const vxLwoVMap* vmap = layer->vmaps[m];
                if (vmap->type != ID_TXUV || vmap->dim < 2) {
                    continue;
                }
                for (int e = 0; e < vmap->nverts; e++) {
                    const float* uv = vmap->Value(e);
                    // The vertical coordinate is flipped: a v of 0.25 is stored as 0.75.
                    mesh.tVertexes[vmap->converterBase + e].Set(uv[0], 1.0f - uv[1]);
                }
            }
        }
        mesh.hasVertexColors = true;
        mesh.hasNormals = true;

        // Scratch space for the whole layer, because the number of triangles that belong to this
        // surface is known only after the loop. The mesh gets an array of the exact size
        // afterwards.
        vxAseFace* faces = numPolygons > 0
                               ? static_cast<vxAseFace*>(Mem_Alloc(numPolygons * static_cast<int>(sizeof(vxAseFace))))
                               : nullptr;
        int numFaces = 0;
        uint8_t surfaceColor[4] = {ColorFloatToByte(surface->color[0]), ColorFloatToByte(surface->color[1]),
                                   ColorFloatToByte(surface->color[2]), 255};
        for (int p = 0; p < numPolygons; p++) {
            const vxLwoPolygon& polygon = layer->polygons[p];
            // Ownership is decided by address, not by name, so two surfaces with equal names keep
            // their triangles apart.
            if (polygon.surf != surface) {
                continue;
            }
            if (polygon.verts.Num() != 3) {
                common->Warning(
                    "ConvertLWOToASE: model %s has too many verts for a poly! Make sure you triplet it down", fileName);
                continue;
            }
            // All three corners are checked before a slot in faces is taken, so a rejected
            // triangle leaves no half-filled entry and the point lookup below stays in range.
            bool badPoint = false;
            for (int k = 0; k < 3; k++) {
                badPoint |= polygon.verts[k].index < 0 || polygon.verts[k].index >= numPoints;
            }
            if (badPoint) {
                common->Warning("ConvertLWOToASE: bad vertex index in LWO file %s", fileName);
                continue;
            }
            vxAseFace& face = faces[numFaces++];
            memset(&face, 0, sizeof(face));
            SwapYZ(polygon.norm, face.faceNormal);
            for (int k = 0; k < 3; k++) {
                const vxLwoPolygonVertex& corner = polygon.verts[k];
                face.vertexIndex[k] = corner.index;
                SwapYZ(corner.norm, face.vertexNormal[k]);
                face.tVertexIndex[k] = 0;
                memcpy(face.vertexColor[k], surfaceColor, 4);
                // The point's maps go first and the corner's second, so a value given for this
                // corner alone wins over the one shared by all polygons at the point.
                ApplyVMaps(layer->points[corner.index].vmaps, face.tVertexIndex[k], face.vertexColor[k]);
                ApplyVMaps(corner.vmaps, face.tVertexIndex[k], face.vertexColor[k]);
            }
        }
        mesh.numFaces = numFaces;
        mesh.numTVFaces = numFaces;
        // A surface without triangles keeps the null face pointer from the cleared allocation.
        if (numFaces > 0) {
            mesh.faces = static_cast<vxAseFace*>(Mem_Alloc(numFaces * static_cast<int>(sizeof(vxAseFace))));
            memcpy(mesh.faces, faces, numFaces * sizeof(vxAseFace));
        }
        Mem_Free(faces);
    }
    return model;
}
