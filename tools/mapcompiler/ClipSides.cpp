// Visible side hulls and side triangles.
#include "tools/mapcompiler/ClipSides.h"

#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"

// Finds the part of each brush side that borders open space, and turns side polygons into
// triangles. ClipSidesByTree sends a copy of every side's winding down the tree; ClipSideIntoTree
// splits it at the nodes, frees each piece at its leaf and grows the side's visibleWinding from
// pieces in leaves that are not opaque. The leaves' opaque flags must therefore be final before
// this runs. A side seen nowhere ends with a null visibleWinding.
void ClipSideIntoTree(vxWinding* w, vxDmapBrushSide* side, vxDmapNode* node) {
    if (!w) {
        return;
    }
    while (node->planeNum != -1) {
        // A winding lying in the node's plane can't be split usefully, so it follows the side it
        // faces: for side plane 12, node plane 12 leads to children[0] and node plane 13 to
        // children[1].
        if (node->planeNum == side->planeNum) {
            node = node->children[0];
        } else if (node->planeNum == (side->planeNum ^ 1)) {
            node = node->children[1];
        } else {
            vxWinding* front = nullptr;
            vxWinding* back = nullptr;
            w->Split(dmapGlobals.planes[node->planeNum], 0.1f, &front, &back);
            delete w;
            ClipSideIntoTree(front, side, node->children[0]);
            ClipSideIntoTree(back, side, node->children[1]);
            return;
        }
    }
    if (!node->opaque) {
        if (!side->visibleWinding) {
            side->visibleWinding = w->Copy();
        } else {
            // The hull is convex, so it may also cover hidden stretches between two visible
            // pieces.
            side->visibleWinding->AddToConvexHull(w, dmapGlobals.planes[side->planeNum].Normal(), 0.1f);
        }
    }
    delete w;
}

void ClipSidesByTree(vxDmapEntity* e) {
    common->Printf("----- ClipSidesByTree -----\n");
    for (vxDmapPrimitive* prim = e->primitives; prim; prim = prim->next) {
        vxDmapBrush* b = prim->brush;
        if (!b) {
            continue;
        }
        for (int i = 0; i < b->numSides; i++) {
            vxDmapBrushSide& side = b->sides[i];
            if (!side.winding) {
                continue;
            }
            // Starting from null matters, since the hull would otherwise grow from an earlier
            // result.
            delete side.visibleWinding;
            side.visibleWinding = nullptr;
            ClipSideIntoTree(side.winding->Copy(), &side, e->tree->headNode);
            // Even with clipping switched off the tree decides whether a side is seen at all; only
            // seen sides get their full winding back.
            if (dmapGlobals.noClipSides && side.visibleWinding) {
                delete side.visibleWinding;
                side.visibleWinding = side.winding->Copy();
            }
        }
    }
}

// Gives null for a side without material, one that neither draws nor casts shadows, or a winding
// under 3 points. Four points give triangles 0 1 2 and 0 2 3, with 0 2 3 heading the list.
vxMapTri* TriListForSide(const vxDmapBrushSide* side, const vxWinding* w) {
    const vxMaterial* material = side->material;
    if (!material) {
        return nullptr;
    }
    // Neither drawn nor casting a shadow.
    if (material->GetNumStages() == 0 && (material->GetMaterialFlags() & MATERIAL_NOSHADOWS) &&
        !(material->GetMaterialFlags() & MATERIAL_FORCESHADOWS) && material->GetEntityGui() == 0 &&
        !material->HasGui()) {
        return nullptr;
    }
    if (w->GetNumPoints() < 3) {
        return nullptr;
    }
    const vxPlane& plane = dmapGlobals.planes[side->planeNum];
    const vxVec3 normal = plane.Normal();
    const bool discrete = MaterialIsDiscrete(material);
    vxMapTri* list = nullptr;
    for (int i = 2; i < w->GetNumPoints(); i++) {
        vxMapTri* tri = NewMapTri();
        tri->material = material;
        // Triangles of a discrete material carry their own side as key, so those of different
        // sides have different keys; all others share null.
        tri->mergeKey = discrete ? static_cast<const void*>(side) : nullptr;
        const int corners[3] = {0, i - 1, i};
        for (int j = 0; j < 3; j++) {
            vxDrawVert& v = tri->verts[j];
            const vxVec3 p = WindingPoint(*w, corners[j]);
            v.position = p;
            const vxVec4& sv = side->textureVectors[0];
            const vxVec4& tv = side->textureVectors[1];
            // Each coordinate is a dot product plus an offset: with sv = (0.5, 0, 0, 3) and p.x =
            // 10, x is 8.
            v.texCoord.x = sv.x * p.x + sv.y * p.y + sv.z * p.z + sv.w;
            v.texCoord.y = tv.x * p.x + tv.y * p.y + tv.z * p.z + tv.w;
            v.normal = normal;
            const float lengthSquared = normal.LengthSqr();
            const float length = lengthSquared * vxMath::InvSqrt(lengthSquared);
            // Written as a negated range so that a NaN length is rejected too.
            if (!(length >= 0.9f && length <= 1.1f)) {
                // The current triangle isn't linked into the list yet, so both are released before
                // the error ends the compile.
                ReleaseTriList(tri);
                ReleaseTriList(list);
                common->Error("Bad normal in TriListForSide");
            }
        }
        tri->next = list;
        list = tri;
    }
    return list;
}
