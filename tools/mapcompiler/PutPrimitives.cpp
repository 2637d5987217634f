// Putting primitives in areas.
#include "tools/mapcompiler/PutPrimitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/mapcompiler/ClipSides.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/MapTriGeometry.h"

namespace {

// Sorts an entity's brush side windings and triangles into areas by pushing them down its node
// tree, then collects the resulting triangles in groups hanging off each area.
// PutPrimitivesInAreas drives it: it allocates the area array, switches on a lookup index shared
// at file scope, and feeds sides and triangles to the placing functions, which all end in
// AddTrisToAreaGroup. The tree must already carry its area numbers, and the array must exist
// before anything is placed. For entity 0, static models are then turned into world triangles and
// take the same path.
bool SameTextureVectors(const vxVec4 a[2], const vxVec4 b[2]) {
    for (int v = 0; v < 2; v++) {
        for (int i = 0; i < 3; i++) {
            if (std::fabs(a[v][i] - b[v][i]) > 0.001f) {
                return false;
            }
        }
        // The offset gets a wider tolerance than the axis components: offsets 1.000 and 1.004
        // match, while axis components 0.500 and 0.504 do not.
        if (std::fabs(a[v][3] - b[v][3]) > 0.005f) {
            return false;
        }
    }
    return true;
}

vxVec3 NormalizedFast(const vxVec3& v) { return v * vxMath::InvSqrt(v.LengthSqr()); }

int TriPlaneNum(const vxMapTri* tri) {
    vxPlane plane;
    plane.Zero();
    PlaneOfMapTri(tri, plane);
    return FindOrAddMapPlane(plane);
}

void InlineStaticModels(vxDmapEntity* world) {
    const int inlineAll = world->mapEntity->epairs.GetInt("inlineAllStatics", "0");
    // Starts at 1 because entity 0 is the world that receives the triangles.
    for (int i = 1; i < dmapGlobals.numEntities; i++) {
        const vxDict& keys = dmapGlobals.entities[i].mapEntity->epairs;
        if (vxStr::CompareNoCase(keys.GetString("classname", ""), "func_static") != 0) {
            continue;
        }
        if (!inlineAll && !keys.GetInt("inline", "0")) {
            continue;
        }
        vxRenderModel* model = renderModelManager->FindModel(keys.GetString("model", ""));
        common->Printf("inlining %s.\n", keys.GetString("name", ""));
        vxMat3 axis;
        if (keys.FindKey("rotation")) {
            keys.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis);
        } else {
            const float angle = keys.GetFloat("angle", "0");
            // An angle of zero takes the exact identity, so unrotated models pick up no rounding
            // from trigonometry.
            axis = angle == 0.0f ? vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1) : vxAngles(0.0f, angle, 0.0f).ToMat3();
        }
        vxVec3 origin;
        keys.GetVector("origin", "0 0 0", origin);
        for (int s = 0; model && s < model->NumSurfaces(); s++) {
            const modelSurface_t* surface = model->Surface(s);
            const triSurf_t* geometry = surface->geometry;
            if (!geometry || !surface->material) {
                continue;
            }
            vxMapTri tri;
            memset(static_cast<void*>(&tri), 0, sizeof(tri));
            tri.material = surface->material;
            // With the surface as key, triangles of a discrete material stay out of groups made
            // from other surfaces; a null key lets the rest merge across surfaces.
            tri.mergeKey = MaterialIsDiscrete(surface->material) ? static_cast<const void*>(surface) : nullptr;
            // The bound drops an incomplete last triple: with 8 indexes, triangles start at 0 and
            // 3, and 6 is refused.
            for (int j = 0; j + 2 < geometry->numIndexes; j += 3) {
                for (int k = 0; k < 3; k++) {
                    const vxDrawVert& v = geometry->verts[geometry->indexes[j + k]];
                    const vxVec3& p = v.position;
                    // The origin moves positions but must stay out of the normals, which are
                    // directions.
                    tri.verts[k].position = axis[0] * p.x + axis[1] * p.y + axis[2] * p.z + origin;
                    tri.verts[k].normal = axis[0] * v.normal.x + axis[1] * v.normal.y + axis[2] * v.normal.z;
                    tri.verts[k].texCoord = v.texCoord;
                }
                // The local triangle is reused for the next triple. This works because the groups
                // receive lists from DuplicateMapTri or WindingToTris, not this object.
                PlaceMapTri(&tri, world);
            }
        }
    }
}

}  // namespace

// Solves the two edges for the directions in which each texture coordinate grows, then drops the
// scale. For corners (0,0,0), (64,0,0), (0,64,0) with coordinates (0,0), (1,0), (0,1), the
// denominator is 1, the axes become (1,0,0) and (0,1,0), and both offsets are 0.
void TextureVectorsForTri(const vxMapTri* tri, vxVec4 textureVectors[2]) {
    const vxDrawVert* v = tri->verts;
    const vxVec3 d1 = v[1].position - v[0].position;
    const vxVec3 d2 = v[2].position - v[0].position;
    const float ds1 = v[1].texCoord.x - v[0].texCoord.x, dt1 = v[1].texCoord.y - v[0].texCoord.y;
    const float ds2 = v[2].texCoord.x - v[0].texCoord.x, dt2 = v[2].texCoord.y - v[0].texCoord.y;
    const float denominator = ds1 * dt2 - dt1 * ds2;
    // Collinear texture coordinates have no texture axes; zero vectors keep such triangles
    // together instead of giving each a group of its own.
    if (denominator == 0.0f || !std::isfinite(1.0f / denominator)) {
        textureVectors[0].Set(0, 0, 0, 0);
        textureVectors[1].Set(0, 0, 0, 0);
        return;
    }
    const float k = 1.0f / denominator;
    const vxVec3 s = NormalizedFast((d1 * dt2 - d2 * dt1) * k);
    const vxVec3 t = NormalizedFast((d2 * ds1 - d1 * ds2) * k);
    textureVectors[0].Set(s.x, s.y, s.z, s * v[0].position - v[0].texCoord.x);
    textureVectors[1].Set(t.x, t.y, t.z, t * v[0].position - v[0].texCoord.y);
}

namespace {

// While the primitives are placed: the groups of each area by plane, material and merge key,
// oldest first, each with the link after its last triangle, so that finding and appending cost
// no walk of the area's groups or of a group's triangles.
struct groupSlot_t {
    vxOptimizeGroup* group;
    vxMapTri** tail;
};
// Holds what must match exactly. Texture vectors match within a tolerance, which a hash cannot
// express, so groups that differ just in those share a key and are told apart by a scan of its
// slots.
struct groupKey_t {
    const vxDmapArea* area;
    int planeNum;
    const vxMaterial* material;
    const void* mergeKey;
    bool operator==(const groupKey_t& o) const {
        return area == o.area && planeNum == o.planeNum && material == o.material && mergeKey == o.mergeKey;
    }
};
struct groupKeyHash_t {
    size_t operator()(const groupKey_t& k) const {
        uint64_t h = reinterpret_cast<uintptr_t>(k.area);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(static_cast<uint32_t>(k.planeNum));
        h = h * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(k.material);
        h = h * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(k.mergeKey);
        // Folds high bits into the low ones, since the multiplications carry differences upwards
        // and a table may pick its bucket from the low bits.
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
std::unordered_map<groupKey_t, std::vector<groupSlot_t>, groupKeyHash_t> groupIndex;
// Set while PutPrimitivesInAreas runs. At other times the area lists themselves are searched, as
// the index would not know about groups made or changed elsewhere.
bool groupIndexActive = false;

// Returns the address of the null link at the end. For an empty group that is the address of tris
// itself, so appending needs no special case.
vxMapTri** GroupTail(vxOptimizeGroup* group) {
    vxMapTri** tail = &group->tris;
    while (*tail) {
        tail = &(*tail)->next;
    }
    return tail;
}

// The group the list joins: the newest one that matches, as a walk of the area's list (newest
// first) finds it.
vxOptimizeGroup* FindAreaGroup(vxDmapArea& a, const vxMapTri* list, int planeNum, const vxVec4 textureVectors[2],
                               vxMapTri*** tail) {
    if (groupIndexActive) {
        auto found = groupIndex.find({&a, planeNum, list->material, list->mergeKey});
        if (found != groupIndex.end()) {
            // Matching by tolerance is not transitive, so the direction matters. Groups with
            // offsets 0 and 0.008 are separate, yet a list with 0.004 fits both; going backwards
            // makes it join the newer one, as the list walk would.
            for (auto slot = found->second.rbegin(); slot != found->second.rend(); ++slot) {
                if (SameTextureVectors(slot->group->textureVectors, textureVectors)) {
                    *tail = slot->tail;
                    return slot->group;
                }
            }
        }
        // A miss is final without a look at the area's list, which holds only if every group
        // created while the index is active gets recorded in it.
        return nullptr;
    }
    for (vxOptimizeGroup* group = a.groups; group; group = group->next) {
        if (group->material == list->material && group->planeNum == planeNum && group->mergeKey == list->mergeKey &&
            SameTextureVectors(group->textureVectors, textureVectors)) {
            *tail = GroupTail(group);
            return group;
        }
    }
    return nullptr;
}

// Keeps the index's tail of the group after an append.
void RecordGroupTail(vxDmapArea& a, vxOptimizeGroup* group, vxMapTri** tail, bool created) {
    if (!groupIndexActive) {
        return;
    }
    std::vector<groupSlot_t>& slots = groupIndex[{&a, group->planeNum, group->material, group->mergeKey}];
    if (created) {
        slots.push_back({group, tail});
        return;
    }
    for (groupSlot_t& slot : slots) {
        if (slot.group == group) {
            slot.tail = tail;
            return;
        }
    }
}

}  // namespace

// The first triangle's material and merge key stand for the whole list, so a list must be uniform
// in both. The area is used as an index unchecked; callers must rule out the negative results of
// AreaOfWinding. An empty list creates no group.
void AddTrisToAreaGroup(vxDmapEntity* e, vxMapTri* list, int planeNum, int area, const vxVec4 textureVectors[2]) {
    if (!list) {
        return;
    }
    vxDmapArea& a = e->areas[area];
    vxMapTri** tail = nullptr;
    vxOptimizeGroup* group = FindAreaGroup(a, list, planeNum, textureVectors, &tail);
    const bool created = !group;
    if (!group) {
        group = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
        group->planeNum = planeNum;
        group->mergeKey = list->mergeKey;
        group->material = list->material;
        group->textureVectors[0] = textureVectors[0];
        group->textureVectors[1] = textureVectors[1];
        group->next = a.groups;
        a.groups = group;
        // The cleared allocation left tris null, so its address is already the end of the new
        // group's list.
        tail = &group->tris;
    }
    RecordGroupTail(a, group, AppendTriListAt(tail, list), created);
}

int AreaOfWinding(const vxWinding* w, const vxDmapNode* node) {
    if (!w) {
        return -1;
    }
    if (node->planeNum == -1) {
        return node->area;
    }
    vxWinding* front = nullptr;
    vxWinding* back = nullptr;
    // Uses the same tolerance as the splits in the placing functions, so the area reported here
    // agrees with where the pieces would land.
    w->Split(dmapGlobals.planes[node->planeNum], 0.1f, &front, &back);
    const int a0 = AreaOfWinding(front, node->children[0]);
    const int a1 = AreaOfWinding(back, node->children[1]);
    delete front;
    delete back;
    // Several areas on either side settles the result; a side with none gives way to the other. So
    // 3 and -1 give 3, 3 and 3 give 3, and 3 and 5 give -2.
    if (a0 == -2 || a1 == -2) {
        return -2;
    }
    if (a0 == -1) {
        return a1;
    }
    if (a1 == -1 || a0 == a1) {
        return a0;
    }
    return -2;
}

// The winding stays the caller's; only the pieces split off here are deleted.
void PlaceSideWinding(vxDmapEntity* e, const vxWinding* w, const vxDmapBrushSide* side, const vxDmapNode* node) {
    if (!w) {
        return;
    }
    const bool whole =
        !dmapGlobals.fragmentSurfaces || (side->material && (side->material->GetSurfaceFlags() & SURF_NOFRAGMENT));
    while (node->planeNum != -1) {
        // A winding lying in the node's plane cannot be sorted by splitting, so it goes to the
        // side it faces. Opposite planes differ in the lowest bit of their number: side 6 at node
        // 6 goes to child 0, side 7 to child 1.
        if (node->planeNum == side->planeNum) {
            node = node->children[0];
            continue;
        }
        if (node->planeNum == (side->planeNum ^ 1)) {
            node = node->children[1];
            continue;
        }
        // An uncut winding is tried again at each node on the way down, so one that spans areas is
        // cut just until its pieces fit a single area.
        if (whole) {
            const int area = AreaOfWinding(w, node);
            if (area >= 0) {
                AddTrisToAreaGroup(e, TriListForSide(side, w), side->planeNum, area, side->textureVectors);
                return;
            }
        }
        vxWinding* front = nullptr;
        vxWinding* back = nullptr;
        w->Split(dmapGlobals.planes[node->planeNum], 0.1f, &front, &back);
        PlaceSideWinding(e, front, side, node->children[0]);
        PlaceSideWinding(e, back, side, node->children[1]);
        delete front;
        delete back;
        return;
    }
    if (node->area >= 0 && !node->opaque) {
        AddTrisToAreaGroup(e, TriListForSide(side, w), side->planeNum, node->area, side->textureVectors);
    }
}

void PlaceTriFragments(vxWinding* w, const vxMapTri* tri, vxDmapEntity* e, const vxDmapNode* node) {
    if (!w) {
        return;
    }
    if (node->planeNum != -1) {
        vxWinding* front = nullptr;
        vxWinding* back = nullptr;
        w->Split(dmapGlobals.planes[node->planeNum], 0.1f, &front, &back);
        // Freed before descending; the recursive calls take over both pieces, so nothing is left
        // to delete on this path.
        delete w;
        PlaceTriFragments(front, tri, e, node->children[0]);
        PlaceTriFragments(back, tri, e, node->children[1]);
        return;
    }
    if (!node->opaque && node->area >= 0) {
        vxVec4 textureVectors[2];
        // Axes and plane come from the whole triangle, not the fragment, so all its fragments in
        // one area agree on their group.
        TextureVectorsForTri(tri, textureVectors);
        AddTrisToAreaGroup(e, WindingToTris(w, tri), TriPlaneNum(tri), node->area, textureVectors);
    }
    delete w;
}

void PlaceTriWhole(const vxMapTri* tri, vxDmapEntity* e) {
    vxWinding* w = TriToWinding(tri);
    const int area = AreaOfWinding(w, e->tree->headNode);
    delete w;
    if (area == -1) {
        return;
    }
    if (area == -2) {
        // Needs a fresh winding, as the first was deleted and this call consumes its argument.
        PlaceTriFragments(TriToWinding(tri), tri, e, e->tree->headNode);
        return;
    }
    vxMapTri* copy = DuplicateMapTri(tri);
    // The source may sit in a primitive's list; a copied link would pull the triangles after it
    // into the group.
    copy->next = nullptr;
    vxVec4 textureVectors[2];
    TextureVectorsForTri(copy, textureVectors);
    AddTrisToAreaGroup(e, copy, TriPlaneNum(tri), area, textureVectors);
}

void PlaceMapTri(const vxMapTri* tri, vxDmapEntity* e) {
    // Written as a negation so that an area that is not a number is rejected along with zero.
    if (!(AreaOfMapTri(tri) > 0.0f)) {
        return;
    }
    if (!dmapGlobals.fragmentSurfaces) {
        PlaceTriWhole(tri, e);
    } else {
        PlaceTriFragments(TriToWinding(tri), tri, e, e->tree->headNode);
    }
}

void PutPrimitivesInAreas(vxDmapEntity* e) {
    common->Printf("----- PutPrimitivesInAreas -----\n");
    // Asks for at least one area, so the allocation is never of size zero.
    e->areas = static_cast<vxDmapArea*>(
        Mem_ClearedAlloc(static_cast<int>(sizeof(vxDmapArea)) * (e->numAreas > 0 ? e->numAreas : 1)));
    // Off again however the placing ends.
    struct groupIndexScope_t {
        groupIndexScope_t() {
            // Keys contain area addresses, so entries from an earlier array must not survive into
            // this one.
            groupIndex.clear();
            groupIndexActive = true;
        }
        ~groupIndexScope_t() {
            groupIndexActive = false;
            groupIndex.clear();
        }
    } indexScope;
    for (const vxDmapPrimitive* prim = e->primitives; prim; prim = prim->next) {
        if (prim->brush) {
            for (int i = 0; i < prim->brush->numSides; i++) {
                const vxDmapBrushSide& side = prim->brush->sides[i];
                if (side.visibleWinding) {
                    PlaceSideWinding(e, side.visibleWinding, &side, e->tree->headNode);
                }
            }
        } else {
            for (const vxMapTri* tri = prim->tris; tri; tri = tri->next) {
                PlaceMapTri(tri, e);
            }
        }
    }
    // Runs while the index is still active, so inlined triangles can join groups the world's own
    // primitives started.
    if (dmapGlobals.currentEntity == 0) {
        InlineStaticModels(e);
    }
}
