// The LightWave surface builder: the first layer's points and texture maps are welded once, and
// each LightWave surface is a unit made of its triangles. LightWave's axes are turned into the
// engine's by swapping the second and third coordinates, and v is flipped.
#include <cmath>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelScene.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"

namespace {

const buildNames_t lwoNames = {"ConvertLWOToModelSurfaces", "LWO"};

// A normal with one non-zero component, or with a component of exactly unit length, becomes
// that axis.
vxVec3 SnapNormal(const vxVec3& n) {
    // Counts the non-zero components. With exactly one, only its sign matters: (0, 0, -0.7)
    // becomes (0, 0, -1).
    const int nonZero = (n.x != 0.0f) + (n.y != 0.0f) + (n.z != 0.0f);
    if (nonZero == 1) {
        return vxVec3(n.x != 0.0f ? (n.x > 0.0f ? 1.0f : -1.0f) : 0.0f,
                      n.y != 0.0f ? (n.y > 0.0f ? 1.0f : -1.0f) : 0.0f,
                      n.z != 0.0f ? (n.z > 0.0f ? 1.0f : -1.0f) : 0.0f);
    }
    // A component of exactly unit length wins over tiny leftovers in the others: (1, 0.0001, 0)
    // becomes (1, 0, 0). The axes are tried in the order x, y, z. A vector that matches none of
    // the cases, including the zero vector, is returned unchanged.
    if (std::fabs(n.x) == 1.0f) {
        return vxVec3(n.x, 0.0f, 0.0f);
    }
    if (std::fabs(n.y) == 1.0f) {
        return vxVec3(0.0f, n.y, 0.0f);
    }
    if (std::fabs(n.z) == 1.0f) {
        return vxVec3(0.0f, 0.0f, n.z);
    }
    return n;
}

// Applies vertex-map references in order; references past their map's entries are ignored.
void ApplyVMaps(const vxList<vxLwoVMapRef>& refs, const int* texCoordRemap, int numTexCoords, int& texCoord,
                uint8_t color[4]) {
    // Later references overwrite earlier ones, so the last usable texture map and the last usable
    // colour map decide the result. If no reference applies, texCoord and color keep what the
    // caller put in them.
    for (int r = 0; r < refs.Num(); r++) {
        const vxLwoVMap* vmap = refs[r].vmap;
        const int index = refs[r].index;
        if (!vmap || index < 0 || index >= vmap->nverts) {
            continue;
        }
        if (vmap->type == ID_TXUV && vmap->dim >= 2) {
            // The texture maps of a layer are joined into one list, and converterBase is where
            // this map's entries begin. With base 100, entry 5 is element 105, and
            // texCoordRemap[105] is the welded index that the corner stores. The base must have
            // been assigned before this runs.
            const int combined = vmap->converterBase + index;
            if (combined >= 0 && combined < numTexCoords) {
                texCoord = texCoordRemap[combined];
            }
        } else if (vmap->type == ID_RGBA && vmap->dim >= 4) {
            const float* value = vmap->Value(index);
            // Replaces all four channels, so the map's alpha also takes the place of the caller's
            // 255.
            for (int c = 0; c < 4; c++) {
                color[c] = ColorFloatToByte(value[c]);
            }
        }
    }
}

}  // namespace

bool ConvertLWOToModelSurfaces(vxRenderModelStatic* model, vxLwoObject* lwo) {
    if (!lwo || lwo->surfaces.Num() == 0) {
        return false;
    }
    model->timestamp = lwo->timeStamp;
    const int numSurfaces = lwo->surfaces.Num();
    vxList<int> surfaceOf;
    vxList<const vxMaterial*> materialOf;
    surfaceOf.SetNum(numSurfaces);
    materialOf.SetNum(numSurfaces);
    // Materials and surface indexes are settled before geometry is read. Both lists run parallel
    // to lwo->surfaces, and the build loop below relies on that pairing.
    for (int s = 0; s < numSurfaces; s++) {
        materialOf[s] = declManager->FindMaterial(lwo->surfaces[s]->name.c_str(), true);
        surfaceOf[s] = R_MergeSurfaces() ? R_ModelSurfaceForMaterial(model, materialOf[s])
                                         : R_AddEmptyModelSurface(model, materialOf[s]);
    }

    vxLwoLayer* layer = lwo->layer;
    if (!layer || layer->points.Num() == 0) {
        common->Warning("ConvertLWOToModelSurfaces: model '%s' has bad or missing vertex data", model->Name());
        return false;
    }
    const int numPoints = layer->points.Num();
    vxList<vxVec3> positions;
    positions.SetNum(numPoints);
    for (int j = 0; j < numPoints; j++) {
        const float* pos = layer->points[j].pos;
        // Swapping two axes mirrors the mesh, which reverses the winding of its triangles in
        // space. The corner loop below can therefore keep the file's vertex order; changing either
        // one alone would turn the triangles over.
        positions[j].Set(pos[0], pos[2], pos[1]);
    }

    vxList<vxVec2> texCoords;
    for (int m = 0; m < layer->vmaps.Num(); m++) {
        vxLwoVMap* vmap = layer->vmaps[m];
        if (vmap->type != ID_TXUV || vmap->dim < 2) {
            continue;
        }
        // Records where this map starts in the joined list: after a first map of 4 entries, the
        // second gets base 4 and its entry 2 lands at 6. This is written into the LightWave object
        // itself, so lwo cannot be const.
        vmap->converterBase = texCoords.Num();
        for (int e = 0; e < vmap->nverts; e++) {
            const float* st = vmap->Value(e);
            // Flips v: a file value of 0.25 is stored as 0.75.
            texCoords.Append(vxVec2(st[0], 1.0f - st[1]));
        }
    }
    if (texCoords.Num() == 0) {
        // The older form has no texture coordinates at all: that is its nature, not a fault.
        if (!lwo->olderForm) {
            common->Warning("ConvertLWOToModelSurfaces: model '%s' has bad or missing uv data", model->Name());
        }
        // One placeholder entry keeps &texCoords[0] valid and gives the corners' default index 0
        // something to refer to.
        texCoords.Append(vxVec2(0.0f, 0.0f));
    }

    vxWeldState weld;
    // Welding covers the whole layer once, and the units of all surfaces share the two remaps.
    // They are reached through weld, which must stay alive until the last unit is built.
    const int* positionRemap = weld.WeldPositions(&positions[0], numPoints, model->partialLoad);
    const int* texCoordRemap = weld.WeldTexCoords(&texCoords[0], texCoords.Num(), model->partialLoad);

    const int numPolygons = layer->polygons.Num();
    vxList<buildCorner_t> corners;
    // Sized for the largest case, one surface owning all polygons: 10 polygons need 30 corners.
    // The list is emptied and refilled for each surface.
    corners.Resize(numPolygons * 3 > 0 ? numPolygons * 3 : 1);
    for (int s = 0; s < numSurfaces; s++) {
        const vxLwoSurface* surface = lwo->surfaces[s];
        const bool normalsFromFile = R_NormalsFromFile(materialOf[s], true);
        // Corners share a vertex when the dot product of their normals exceeds this value. Unit
        // normals reach at most 1 apart from rounding, so a partial load practically rules out
        // sharing by that test.
        const float normalEpsilon = model->partialLoad ? 1.0f : R_NormalEpsilon();
        const uint8_t baseColor[4] = {ColorFloatToByte(surface->color[0]), ColorFloatToByte(surface->color[1]),
                                      ColorFloatToByte(surface->color[2]), 255};
        corners.SetNum(0);
        for (int p = 0; p < numPolygons; p++) {
            const vxLwoPolygon& polygon = layer->polygons[p];
            // Ownership is compared by surface pointer, not by name, so each surface picks its own
            // triangles out of the full polygon list.
            if (polygon.surf != surface) {
                continue;
            }
            // A polygon that is not a triangle is dropped with a warning and the rest of the model
            // continues. An invalid point index, by contrast, abandons the whole conversion.
            if (polygon.verts.Num() != 3) {
                common->Warning(
                    "ConvertLWOToModelSurfaces: model %s has too many verts for a poly! Make sure you triplet it down",
                    model->Name());
                continue;
            }
            // All three indexes are checked before any is used, because the loop below reads
            // layer->points[vert.index] directly.
            for (int k = 0; k < 3; k++) {
                const int point = polygon.verts[k].index;
                if (point < 0 || point >= numPoints) {
                    return R_BuildIndexFailure(model, lwoNames, "vertex");
                }
            }
            for (int k = 0; k < 3; k++) {
                const vxLwoPolygonVertex& vert = polygon.verts[k];
                uint8_t color[4] = {baseColor[0], baseColor[1], baseColor[2], baseColor[3]};
                // A corner without a usable texture map reference stays on entry 0. That is
                // already a welded index, as the first entry has no earlier one to be mapped to.
                int texCoord = 0;
                // The point's own maps go first and the polygon vertex's maps second, so a
                // per-corner value overrides the shared one. Swapping the two calls would lose
                // discontinuous texture coordinates wherever a point also carries a value.
                ApplyVMaps(layer->points[vert.index].vmaps, texCoordRemap, texCoords.Num(), texCoord, color);
                ApplyVMaps(vert.vmaps, texCoordRemap, texCoords.Num(), texCoord, color);
                buildCorner_t corner;
                corner.position = vert.index;
                corner.texCoord = texCoord;
                corner.color = R_PackColor(color);
                // The normal gets the same swap of second and third components as the positions,
                // then the axis snapping.
                corner.normal = SnapNormal(vxVec3(vert.norm[0], vert.norm[2], vert.norm[1]));
                corners.Append(corner);
            }
        }
        buildUnit_t unit;
        unit.positions = &positions[0];
        unit.numPositions = numPoints;
        // The texture indexes are already welded: the identity maps them onto themselves.
        unit.positionRemap = positionRemap;
        unit.texCoords = &texCoords[0];
        unit.texCoordRemap = nullptr;
        unit.corners = corners.Num() > 0 ? &corners[0] : nullptr;
        unit.numCorners = corners.Num();
        unit.normalsFromFile = normalsFromFile;
        unit.normalEpsilon = normalEpsilon;
        unit.texTransform = nullptr;
        R_AttachUnitSurface(model, surfaceOf[s], R_BuildUnitSurface(unit, lwoNames, model->Name()));
    }
    return true;
}
