// Building a collision model from one map entity's brushes and patches: collision brushes, an
// axial tree, polygons cut by the brushes and the map BSP, sharing vertices and edges, merged,
// with internal edges marked; and the freeing of everything a map load made.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/Surface_Patch.h"
#include "core/lib/Heap.h"
#include "core/lib/List.h"
#include "core/math/Math.h"
#include "framework/Common.h"

namespace {

// Turns the brushes and patches of one map entity into a collision model, led by
// ModelFromMapEntity. All brushes are stored and sorted into an axial tree first, because each
// face made afterwards is cut by the brushes found in that tree and, for the first model, tested
// against the map BSP. Faces that survive become polygons whose vertices and edges are shared
// through two hashes, which must be reset for each model. FinishBuiltModel then merges polygons,
// marks internal edges and compacts the arrays, in that order. The stages share the manager's
// winding lists, hashes and visitCounter, so only one model can be built at a time.
constexpr float CHOP_EPSILON = 0.1f;
// Also the slack for calling an edge part of another polygon's plane or bounds when internal edges
// are sought.
constexpr float VERTEX_EPSILON = 0.1f;
// Much smaller than the vertex epsilon: it pulls near-whole coordinates onto the grid before
// vertices are compared.
constexpr float INTEGRAL_EPSILON = 0.01f;
constexpr float NORMAL_EPSILON = 0.01f;
constexpr float DIST_EPSILON = 0.01f;
// Measured as a distance off the line, since the direction it is tested against has unit length.
constexpr float COLLINEAR_EPSILON = 0.005f;
constexpr float PLANE_DIST_SNAP = 0.0001f;
// An axis shorter than this is not split, and a split must leave more than half of it on either
// side, unless polygon crowding forces one.
constexpr float MIN_NODE_SIZE = 64.0f;
constexpr int MAX_NODE_POLYGONS = 128;
// Sizes a stack array in ChopWindingWithBrush. A brush with more planes cuts nothing, which leaves
// extra faces but loses none.
constexpr int MAX_BRUSH_CHOP_PLANES = 64;
// This and the edge size must be powers of two, because the keys are masked with size - 1.
constexpr int VERTEX_HASH_SIZE = 4096;
constexpr int EDGE_HASH_SIZE = 16384;
constexpr int BUILD_NODE_BLOCK = 256;
constexpr int MAX_TREE_DEPTH = 1024;       // a degenerate tree cannot recurse the stack away
constexpr float WORLD_EXTENT = 131072.0f;  // the geometry library's world limit
// A material with no contents beyond these bits yields neither a collision brush nor polygons.
constexpr int IGNORED_CONTENTS = CM_CONTENTS_AREAPORTAL | CM_CONTENTS_NOCARVE;

// The first eight references ask for a small block and later ones for a large one, so a model of a
// few brushes does not reserve hundreds.
int RefBlockSize(int count) { return count < 8 ? 8 : 256; }

// A normal with one non-zero component becomes that axis; one with a unit component loses the
// others. The distance is rounded when the normal changed and it lies within epsilon of an integer.
bool SnapDegenerate(vxPlane& plane, float distEpsilon) {
    vxVec3 n = plane.Normal();
    const vxVec3 old = n;
    // Each comparison adds 0 or 1. Exact zero is meant here; small components are not treated as
    // zero.
    const int nonZero = (n.x != 0.0f) + (n.y != 0.0f) + (n.z != 0.0f);
    if (nonZero == 1 || nonZero == 0) {
        if (n.x != 0.0f) {
            n.Set(n.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
        } else if (n.y != 0.0f) {
            n.Set(0.0f, n.y > 0.0f ? 1.0f : -1.0f, 0.0f);
        } else if (n.z != 0.0f) {
            n.Set(0.0f, 0.0f, n.z > 0.0f ? 1.0f : -1.0f);
        } else {
            // A zero normal still has to become some direction, so it gets this one. Callers that
            // care test the length or reject such planes earlier.
            n.Set(0.0f, 0.0f, -1.0f);
        }
    } else {
        for (int i = 0; i < 3; i++) {
            // Beside a component of exactly 1 the others are only rounding residue: (1, 0.00001,
            // 0) becomes (1, 0, 0).
            if (std::fabs(n[i]) == 1.0f) {
                for (int j = 0; j < 3; j++) {
                    if (j != i) {
                        n[j] = 0.0f;
                    }
                }
                break;
            }
        }
    }
    // With the normal unchanged the distance stays too, so a plane that was already exact is not
    // shifted.
    if (n == old) {
        return false;
    }
    plane.SetNormal(n);
    const float r = std::floor(plane.d + 0.5f);
    // With an epsilon of 0.0001, a distance of 127.99995 becomes 128. An epsilon of 0 can never
    // pass this strict test, which is how NormalizePlane keeps its distance.
    if (std::fabs(plane.d - r) < distEpsilon) {
        plane.d = r;
    }
    return true;
}

// Normalises the normal, snapping a nearly axial one (the distance term stays); the length before.
float NormalizePlane(vxPlane& plane) {
    vxVec3 n = plane.Normal();
    // The length is returned so that a caller can spot a zero normal; the snap below gives even
    // that one a direction.
    const float length = n.Normalize();
    plane.SetNormal(n);
    // A copy takes the snap, and only its normal is carried back.
    vxPlane snapped = plane;
    if (SnapDegenerate(snapped, 0.0f)) {
        plane.SetNormal(snapped.Normal());
    }
    return length;
}

int MaterialContents(const vxMaterial* material) {
    // No material means no contents, so such a surface is dropped by the contents tests.
    return material ? collisionMaterials->GetContentFlags(material) : 0;
}

bool BoundsDisjoint(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        // The comparisons are strict: bounds that just touch count as meeting.
        if (a[0][i] > b[1][i] || a[1][i] < b[0][i]) {
            return true;
        }
    }
    return false;
}

// The face of side i of a brush: clipped by every other side, empty when nothing is left.
void BrushFace(vxFixedWinding& w, const vxPlane* planes, int numPlanes, int i) {
    // The planes face outward, so they are negated here and in the clip to keep the side towards
    // the inside of the brush.
    w.BaseForPlane(-planes[i]);
    for (int j = 0; j < numPlanes && w.GetNumPoints(); j++) {
        // The face's own plane is left out, since the winding lies in it and clipping there would
        // hang on rounding.
        if (j != i && !w.ClipInPlace(-planes[j], 0.0f)) {
            break;
        }
    }
}

// A brush needs four finite planes to close a volume; a patch needs a cell of 2 x 2 points
// inside the world (one far outside would be cut into a million polygons that are all too big).
bool PrimitiveIsUsable(const vxMapPrimitive* prim) {
    if (prim->GetType() == vxMapPrimitive::TYPE_PATCH) {
        const vxMapPatch* patch = static_cast<const vxMapPatch*>(prim);
        if (patch->width < 2 || patch->height < 2) {
            return false;
        }
        for (int i = 0; i < patch->vertices.Num(); i++) {
            for (int j = 0; j < 3; j++) {
                // Written as a negated less-than so that NaN, which fails every comparison, is
                // refused as well.
                if (!(std::fabs(patch->vertices[i].position[j]) < WORLD_EXTENT)) {
                    return false;
                }
            }
        }
        return true;
    }
    if (prim->GetType() != vxMapPrimitive::TYPE_BRUSH) {
        return false;
    }
    const vxMapBrush* brush = static_cast<const vxMapBrush*>(prim);
    // Fewer than four planes cannot enclose a finite volume.
    if (brush->GetNumSides() < 4) {
        return false;
    }
    for (int i = 0; i < brush->GetNumSides(); i++) {
        const vxPlane& plane = brush->GetSide(i)->GetPlane();
        // Three normal components and the distance: an infinite or NaN value in any of them would
        // spread through the clipping.
        for (int j = 0; j < 4; j++) {
            if (!std::isfinite(plane[j])) {
                return false;
            }
        }
        if (plane.Normal().LengthSqr() == 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- build tables ----

void vxCollisionModelManagerLocal::AllocBuildTables() {
    // Each table is made only when missing, so repeated calls keep the ones already there.
    if (!cm_vertexHash) {
        cm_vertexHash = new vxHashIndex(VERTEX_HASH_SIZE, 1024);
    }
    if (!cm_edgeHash) {
        cm_edgeHash = new vxHashIndex(EDGE_HASH_SIZE, 1024);
    }
    if (!cm_windingList) {
        // Each list holds 128 fixed windings, too much to place on the stack for every face.
        cm_windingList = new vxCollisionWindingList;
    }
    if (!cm_outList) {
        cm_outList = new vxCollisionWindingList;
    }
    if (!cm_tmpList) {
        cm_tmpList = new vxCollisionWindingList;
    }
}

void vxCollisionModelManagerLocal::FreeBuildTables() {
    delete cm_vertexHash;
    cm_vertexHash = nullptr;
    delete cm_edgeHash;
    cm_edgeHash = nullptr;
    delete cm_tmpList;
    cm_tmpList = nullptr;
    delete cm_outList;
    cm_outList = nullptr;
    delete cm_windingList;
    cm_windingList = nullptr;
}

// The hashes store numbers into one model's arrays. Left uncleared, the next model would find
// numbers that belong to the previous one.
void vxCollisionModelManagerLocal::ResetBuildHashes(const vxBounds& bounds) {
    cm_vertexHash->Clear();
    cm_edgeHash->Clear();
    cm_modelBounds = bounds;
}

// ---- vertices and edges ----

bool vxCollisionModelManagerLocal::FindOrAddVertex(vxCollisionModel* model, const vxVec3& v, int* vertexNum) {
    vxVec3 snapped;
    int cell[3];
    for (int i = 0; i < 3; i++) {
        const float r = std::floor(v[i] + 0.5f);
        // 15.995 becomes 16, since it is 0.005 away; 15.98 is kept as it is.
        snapped[i] = std::fabs(v[i] - r) < INTEGRAL_EPSILON ? r : v[i];
        // Widened: a far-off vertex saturates to INT_MAX, and only the hash bits are kept.
        cell[i] = static_cast<int>(
            (static_cast<int64_t>(vxMath::FloatToIntSat(snapped[i] - cm_modelBounds[0][i] + 0.5f)) + 2) >> 2);
    }
    // The cells are four units wide, so an offset of 10 from the lower corner lies in cell 3.
    // Cells 3, 2, 1 give 2 * 64 + 3 + 1 = 132. The unsigned sum may wrap for far-off vertices,
    // which is defined and harmless to the mask.
    const int key = static_cast<int>(
        (static_cast<unsigned>(cell[1]) * 64u + static_cast<unsigned>(cell[0]) + static_cast<unsigned>(cell[2])) &
        (VERTEX_HASH_SIZE - 1));
    // Different cells can share a key, so the positions are compared and the first vertex within
    // the epsilon on every axis is taken.
    for (int n = cm_vertexHash->First(key); n >= 0; n = cm_vertexHash->Next(n)) {
        const vxVec3& p = model->vertices[n].pos;
        if (std::fabs(p.z - snapped.z) < VERTEX_EPSILON && std::fabs(p.x - snapped.x) < VERTEX_EPSILON &&
            std::fabs(p.y - snapped.y) < VERTEX_EPSILON) {
            *vertexNum = n;
            return true;
        }
    }
    if (model->numVertices >= model->maxVertices) {
        // Grows by half plus one, so an empty capacity still becomes 1 and 100 becomes 151.
        const int newMax = static_cast<int>(model->maxVertices * 1.5f + 1);
        vxCollisionVertex* grown =
            static_cast<vxCollisionVertex*>(Mem_ClearedAlloc(newMax * static_cast<int>(sizeof(vxCollisionVertex))));
        if (model->vertices) {
            // Only the used part is copied; the cleared allocation leaves the rest zero.
            memcpy(grown, model->vertices, model->numVertices * sizeof(vxCollisionVertex));
            Mem_Free(model->vertices);
        }
        model->vertices = grown;
        model->maxVertices = newMax;
        cm_vertexHash->ResizeIndex(newMax);
    }
    vxCollisionVertex& nv = model->vertices[model->numVertices];
    // Stores the snapped position, not the given one, so later lookups compare against the same
    // rounded value.
    nv.pos = snapped;
    nv.visitStamp = 0;
    nv.sideBits = nv.sideBitsValid = 0;
    // Must use the count before it is raised below, because that is the new vertex's number.
    cm_vertexHash->Add(key, model->numVertices);
    *vertexNum = model->numVertices++;
    return false;
}

bool vxCollisionModelManagerLocal::FindOrAddEdge(vxCollisionModel* model, const vxVec3& v1, const vxVec3& v2,
                                                 int* edgeNum, int v1num) {
    // Keeps number 0 free, so that 0 can mean no edge and a minus sign can mean reversed.
    if (!model->numEdges) {
        model->numEdges = 1;
    }
    bool found;
    int vertexNum[2];
    // A known start vertex is taken over unchecked. Passing the end of the previous edge keeps a
    // polygon's outline closed even where two vertices lie within the epsilon of one point.
    if (v1num != -1) {
        found = true;
        vertexNum[0] = v1num;
    } else {
        found = FindOrAddVertex(model, v1, &vertexNum[0]);
    }
    // The &= operator always runs the lookup, which is needed because the second vertex must exist
    // even when the first is new.
    found &= FindOrAddVertex(model, v2, &vertexNum[1]);
    // Two points close enough to share a vertex make no edge. Callers see 0 and leave the edge
    // out.
    if (vertexNum[0] == vertexNum[1]) {
        *edgeNum = 0;
        return true;
    }
    // The sum is the same in both directions, so an edge from 5 to 9 is found in slot 14 when 9 to
    // 5 is asked for.
    const int key = (vertexNum[0] + vertexNum[1]) & (EDGE_HASH_SIZE - 1);
    // An edge cannot exist yet if either vertex is new, so the search is skipped.
    if (found) {
        for (int e = cm_edgeHash->First(key); e >= 0; e = cm_edgeHash->Next(e)) {
            vxCollisionEdge& edge = model->edges[e];
            // Neighbours on one surface walk their common edge in opposite directions, so only a
            // reversed edge with a single user fits. A third polygon, or one walking the same way,
            // gets a record of its own.
            if (edge.userCount == 1 && edge.vertexIndex[0] == vertexNum[1] && edge.vertexIndex[1] == vertexNum[0]) {
                edge.userCount++;
                *edgeNum = -e;
                return true;
            }
        }
    }
    // The edge array moves here, so references into model->edges taken before the call are stale
    // afterwards.
    if (model->numEdges >= model->maxEdges) {
        const int newMax = static_cast<int>(model->maxEdges * 1.5f + 1);
        vxCollisionEdge* grown =
            static_cast<vxCollisionEdge*>(Mem_ClearedAlloc(newMax * static_cast<int>(sizeof(vxCollisionEdge))));
        if (model->edges) {
            memcpy(grown, model->edges, model->numEdges * sizeof(vxCollisionEdge));
            Mem_Free(model->edges);
        }
        model->edges = grown;
        model->maxEdges = newMax;
        cm_edgeHash->ResizeIndex(newMax);
    }
    vxCollisionEdge& edge = model->edges[model->numEdges];
    edge.vertexIndex[0] = vertexNum[0];
    edge.vertexIndex[1] = vertexNum[1];
    edge.isInternal = 0;
    edge.visitStamp = 0;
    // The polygon being made is the first user. A caller that then gives the polygon up has to
    // take this back.
    edge.userCount = 1;
    edge.sideBits = edge.sideBitsValid = 0;
    edge.normal.Zero();
    cm_edgeHash->Add(key, model->numEdges);
    *edgeNum = model->numEdges++;
    return false;
}

// ---- polygons ----

void vxCollisionModelManagerLocal::AddCollisionPolygon(vxCollisionModel* model, const vxFixedWinding* w,
                                                       const vxPlane& plane, const vxMaterial* material) {
    const int numPoints = w->GetNumPoints();
    if (!numPoints) {
        return;
    }
    int polyEdges[MAX_POINTS_ON_WINDING];
    int numPolyEdges = 0;
    int lastVertex = -1;
    for (int i = 0; i < numPoints; i++) {
        // The last point wraps to the first, which closes the outline.
        const int j = (i + 1) % numPoints;
        const vxVec5& a = (*w)[i];
        const vxVec5& b = (*w)[j];
        int edgeNum;
        FindOrAddEdge(model, vxVec3(a.x, a.y, a.z), vxVec3(b.x, b.y, b.z), &edgeNum, lastVertex);
        // A collapsed edge is skipped and lastVertex stays, so the next edge starts where the last
        // real one ended.
        if (edgeNum) {
            polyEdges[numPolyEdges++] = edgeNum;
            lastVertex = CM_PolygonEndVertex(model, edgeNum);
        }
    }
    // A winding that shrank to two edges or fewer after vertices were joined spans no area.
    bool usable = numPolyEdges >= 3;
    for (int i = 0; usable && i < numPolyEdges; i++) {
        for (int j = i + 1; j < numPolyEdges; j++) {
            // The same edge twice, in either direction, means the outline folds back on itself.
            if (std::abs(polyEdges[i]) == std::abs(polyEdges[j])) {
                usable = false;
                break;
            }
        }
    }
    if (!usable) {
        // The edges found or made for it lose this polygon as their user again.
        for (int i = 0; i < numPolyEdges; i++) {
            // An edge left with no users stays in the array, but FindOrAddEdge no longer matches
            // it.
            model->edges[std::abs(polyEdges[i])].userCount--;
        }
        return;
    }
    vxCollisionPolygon* p = NewPolygon(model, numPolyEdges);
    p->bounds.Clear();
    // Uses the winding's own points, which can differ from the shared vertices by less than the
    // vertex epsilon.
    for (int i = 0; i < numPoints; i++) {
        p->bounds.AddPoint(vxVec3((*w)[i].x, (*w)[i].y, (*w)[i].z));
    }
    p->visitStamp = 0;
    p->contents = MaterialContents(material);
    p->material = material;
    p->plane = plane;
    memcpy(p->edges, polyEdges, numPolyEdges * sizeof(int));
    // Links through the tree rather than at the root, since the tree already exists when polygons
    // are made. The null asks for a new reference.
    LinkPolygonIntoTree(model, model->root, nullptr, p);
}

void vxCollisionModelManagerLocal::PolygonFromWinding(vxCollisionModel* model, vxFixedWinding* w, const vxPlane& plane,
                                                      const vxMaterial* material, int primitiveNum) {
    const int contents = MaterialContents(material);
    // Only the first model, the world, lies in the map BSP's space. The test comes before the
    // brushes so that a buried face is not cut for nothing.
    if (numModels == 0 && ProcBSPRemovesWinding(w, plane, contents)) {
        model->numRemovedPolygons++;
        return;
    }
    vxFixedWinding* kept = UncoveredWinding(model, w, plane, contents, primitiveNum);
    if (!kept) {
        model->numRemovedPolygons++;
        return;
    }
    // Some faces stay unbounded when the brush does not close around them; they are reported and
    // not stored.
    if (kept->IsHuge()) {
        common->Warning("vxCollisionModelManagerLocal::PolygonFromWinding: model %s primitive %d is degenerate",
                        model->name.c_str(), std::abs(primitiveNum));
        return;
    }
    AddCollisionPolygon(model, kept, plane, material);
    if (material && collisionMaterials->IsTwoSided(material)) {
        // The reversed copy walks its edges backwards, so it can share those of the first side.
        // Both sides must be added in this order because the reversal changes the winding in
        // place.
        kept->ReverseSelf();
        AddCollisionPolygon(model, kept, -plane, material);
    }
}

// ---- the map BSP ----

// A tree sends every piece of the winding through each node once at most, so more steps than
// nodes mean the child numbers loop; the face is then kept.
bool vxCollisionModelManagerLocal::ProcBSPWalk(vxFixedWinding* w, const vxPlane& plane, int nodeNum,
                                               const vxVec3& origin, float radius, int* budget) {
    for (;;) {
        // Shared by the whole recursion, so the limit covers all pieces together and not each
        // branch.
        if (--*budget < 0) {
            return false;
        }
        const vxCollisionProcNode& node = procNodes[nodeNum];
        // The centre and radius enclose the whole face, so most nodes are passed without splitting
        // the winding.
        const float d = node.plane.Distance(origin);
        int child;
        if (d > radius) {
            child = node.children[0];
        } else if (d < -radius) {
            child = node.children[1];
        } else {
            vxFixedWinding back;
            // When the plane crosses it, w shrinks to the front part and the cut-off part goes to
            // back.
            const int side = w->Split(&back, node.plane, CHOP_EPSILON);
            if (side == PLANESIDE_FRONT) {
                child = node.children[0];
            } else if (side == PLANESIDE_BACK) {
                child = node.children[1];
            } else if (side == PLANESIDE_ON) {
                // A face in the node's plane belongs to the space it looks into: facing the same
                // way as the node it goes to the front child, otherwise to the back one.
                child = node.plane.Normal() * plane.Normal() > 0.0f ? node.children[0] : node.children[1];
            } else {
                // A piece that reaches an area is exposed, so the face is kept at once, with no
                // need to follow the other part.
                if (node.children[0] < 0 || node.children[1] < 0) {
                    return false;
                }
                // A back child of 0 is solid and needs no walk. Both parts must end in solid for
                // the face to go.
                if (node.children[1] > 0 && !ProcBSPWalk(&back, plane, node.children[1], origin, radius, budget)) {
                    return false;
                }
                child = node.children[0];
            }
        }
        if (child <= 0) {
            // True only when the piece ends in solid; an area number is negative and keeps the
            // face.
            return child == 0;
        }
        nodeNum = child;
    }
}

bool vxCollisionModelManagerLocal::ProcBSPRemovesWinding(const vxFixedWinding* w, const vxPlane& plane, int contents) {
    // Without a BSP, or for contents that are not solid, faces are kept: being inside solid says
    // nothing about them.
    if (!procNodes || !(contents & CM_CONTENTS_SOLID)) {
        return false;
    }
    // The walk splits its winding, and the caller still needs the whole one.
    vxFixedWinding copy(*w);
    vxBounds bounds;
    copy.GetBounds(bounds);
    const vxVec3 origin = (bounds[0] + bounds[1]) * 0.5f;
    // Half the diagonal plus the epsilon: a face of 64 by 48 gives 40 + 0.1. The margin keeps
    // near-touching planes from being decided by the quick test.
    const float radius = (bounds[1] - bounds[0]).Length() * 0.5f + CHOP_EPSILON;
    int budget = numProcNodes;
    return ProcBSPWalk(&copy, plane, 0, origin, radius, &budget);
}

// ---- cutting by brushes ----

void vxCollisionModelManagerLocal::ChopWindingWithBrush(vxCollisionWindingList* list, const vxCollisionBrush* b) {
    if (b->numPlanes > MAX_BRUSH_CHOP_PLANES) {
        return;
    }
    int sides[MAX_BRUSH_CHOP_PLANES];
    for (int i = 0; i < b->numPlanes; i++) {
        // Negated, so the front side is the inside of the brush and the back side the outside.
        const vxPlane plane = -b->planes[i];
        const float d = plane.Distance(list->origin);
        if (d > list->radius) {
            sides[i] = PLANESIDE_FRONT;
        } else if (d < -list->radius) {
            sides[i] = PLANESIDE_BACK;
        } else {
            // The bounds give a sharper answer than the sphere. Whatever they cannot place firmly
            // is marked as crossing and settled by a real split.
            const int s = list->bounds.PlaneSide(plane, CHOP_EPSILON);
            sides[i] = (s == PLANESIDE_FRONT || s == PLANESIDE_BACK) ? s : PLANESIDE_CROSS;
        }
    }
    auto tooMany = [&]() { cm_fullListCuts++; };
    cm_outList->numWindings = 0;
    for (int k = 0; k < list->numWindings; k++) {
        int start = 0;
        // One more than a single pass can produce, since each plane adds at most one piece. The
        // first full pass therefore always improves on it.
        int best = b->numPlanes + 1;
        bool chopped = false;
        // Cutting with the planes in another order can leave fewer pieces, so each plane is tried
        // as the first one and the smallest result is kept.
        do {
            // Each order starts again from the uncut winding; front is what still lies inside all
            // planes seen so far.
            vxFixedWinding front(list->w[k]);
            cm_tmpList->numWindings = 0;
            for (int i = 0; i < b->numPlanes; i++) {
                const int p = (start + i) % b->numPlanes;
                int side = sides[p];
                if (side == PLANESIDE_CROSS) {
                    // A full list still learns the side; only a crossing needs the room.
                    vxFixedWinding* back = cm_tmpList->numWindings < CM_MAX_WINDING_LIST
                                               ? &cm_tmpList->w[cm_tmpList->numWindings]
                                               : &cm_scratchWinding;
                    // The outer part goes to the next free slot, and front keeps the part still to
                    // be tested against the other planes.
                    side = front.Split(back, -b->planes[p], CHOP_EPSILON);
                }
                if (side == PLANESIDE_ON) {
                    // Returning here leaves the list untouched, because results are copied back
                    // only at the end. Two brushes with a common flush face thus both keep it,
                    // while an opposed face pressed against the brush goes on to be cut.
                    if (list->primitiveIndex >= 0 && list->normal * b->planes[p].Normal() > 0.0f) {
                        return;  // a face on a face of the same facing stays as it was
                    }
                } else if (side == PLANESIDE_BACK) {
                    if (cm_outList->numWindings >= CM_MAX_WINDING_LIST) {
                        tooMany();
                        return;
                    }
                    cm_outList->w[cm_outList->numWindings++] = list->w[k];
                    chopped = false;
                    break;
                } else if (side == PLANESIDE_CROSS) {
                    if (cm_tmpList->numWindings >= CM_MAX_WINDING_LIST) {
                        tooMany();
                        return;
                    }
                    // The slot filled by the split is claimed only now, once it is sure to hold a
                    // piece.
                    cm_tmpList->numWindings++;
                    chopped = true;
                }
                // This order is already no better than an earlier one, so it is given up.
                if (cm_tmpList->numWindings >= best) {
                    break;
                }
            }
            // No piece at all means the winding lies wholly inside the brush: best becomes 0,
            // nothing is added and the winding disappears.
            if (cm_tmpList->numWindings < best) {
                best = cm_tmpList->numWindings;
                for (int m = 0; m < best; m++) {
                    if (cm_outList->numWindings + m >= CM_MAX_WINDING_LIST) {
                        tooMany();
                        return;
                    }
                    // Written past the counted end, so a better order can overwrite these pieces.
                    // They count only once all orders are tried.
                    cm_outList->w[cm_outList->numWindings + m] = cm_tmpList->w[m];
                }
                // A cut winding leaves at least one piece, so no order can do better.
                if (best == 1) {
                    break;
                }
            }
            start++;
        } while (chopped && start < b->numPlanes);
        // A winding kept whole was already counted when it was added; only cut ones still need
        // their pieces counted. A hole in the middle of a square, for example, adds four.
        if (chopped) {
            cm_outList->numWindings += best;
        }
    }
    for (int k = 0; k < cm_outList->numWindings; k++) {
        // The list changes only after every winding has been handled, so the early returns above
        // leave it complete.
        list->w[k] = cm_outList->w[k];
    }
    list->numWindings = cm_outList->numWindings;
}

void vxCollisionModelManagerLocal::ChopWindingsWithNodeBrushes(vxCollisionWindingList* list, vxCollisionNode* node) {
    while (node) {
        for (vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
            vxCollisionBrush* b = ref->b;
            // A brush listed by several nodes must cut once only; a second pass would be wasted
            // work on the same pieces.
            if (!b || b->visitStamp == visitCounter) {
                continue;
            }
            b->visitStamp = visitCounter;
            // A face is not cut by its own brush, nor by one of other contents: water inside a
            // solid's bounds must not remove the solid's faces, for instance.
            if (b->primitiveIndex == list->primitiveIndex || b->contents != list->contents) {
                continue;
            }
            if (BoundsDisjoint(list->bounds, b->bounds)) {
                continue;
            }
            ChopWindingWithBrush(list, b);
            // Nothing is left to cut, and the callers check the same count to stop their own
            // descent.
            if (!list->numWindings) {
                return;
            }
        }
        if (node->axis == -1) {
            return;
        }
        // The list's bounds are already grown by the epsilon, so a face just touching the split
        // visits both sides.
        if (list->bounds[0][node->axis] > node->dist) {
            node = node->children[0];
        } else if (list->bounds[1][node->axis] < node->dist) {
            node = node->children[1];
        } else {
            // The back side recurses and the front side continues the loop, which keeps the
            // recursion shallower.
            ChopWindingsWithNodeBrushes(list, node->children[1]);
            if (!list->numWindings) {
                return;
            }
            node = node->children[0];
        }
    }
}

vxFixedWinding* vxCollisionModelManagerLocal::UncoveredWinding(vxCollisionModel* model, vxFixedWinding* w,
                                                               const vxPlane& plane, int contents, int primitiveNum) {
    vxCollisionWindingList* list = cm_windingList;
    w->GetBounds(list->bounds);
    const vxVec3 halfSize = (list->bounds[1] - list->bounds[0]) * 0.5f;
    // Origin and radius are taken before the bounds are grown, and the radius gets its own margin.
    list->radius = halfSize.Length() + CHOP_EPSILON;
    list->origin = list->bounds[0] + halfSize;
    for (int i = 0; i < 3; i++) {
        list->bounds[0][i] -= CHOP_EPSILON;
        list->bounds[1][i] += CHOP_EPSILON;
    }
    // A copy is cut, so w stays whole and can be returned when the pieces are not worth using.
    list->w[0] = *w;
    list->numWindings = 1;
    list->normal = plane.Normal();
    list->contents = contents;
    list->primitiveIndex = primitiveNum;

    // A new number for each face, or brushes stamped for the last face would be skipped for this
    // one.
    visitCounter++;
    cm_fullListCuts = 0;
    ChopWindingsWithNodeBrushes(list, model->root);
    // Every brush after the list fills finds it full again: one line for them all.
    if (cm_fullListCuts == 1) {
        common->Warning("vxCollisionModelManagerLocal::ChopWindingWithBrush: primitive %d more than %d windings",
                        list->primitiveIndex, CM_MAX_WINDING_LIST);
    } else if (cm_fullListCuts > 1) {
        common->Warning(
            "vxCollisionModelManagerLocal::ChopWindingWithBrush: primitive %d more than %d windings (%d times)",
            list->primitiveIndex, CM_MAX_WINDING_LIST, cm_fullListCuts);
    }

    // Brushes cover the face completely, so there is nothing left to collide with.
    if (!list->numWindings) {
        return nullptr;
    }
    // One piece is a plain trim and replaces the face at no cost in polygons.
    if (list->numWindings == 1) {
        return &list->w[0];
    }
    // Several pieces would make more polygons than the face itself, so the uncut face is used.
    if (numModels != 0) {
        return w;
    }
    int survivor = -1;
    int survivors = 0;
    for (int i = 0; i < list->numWindings; i++) {
        // In the world, pieces hidden in the BSP's solid part do not count. Of three pieces with
        // two buried, the third is returned by itself.
        if (!ProcBSPRemovesWinding(&list->w[i], plane, contents)) {
            survivor = i;
            survivors++;
        }
    }
    if (survivors == 1) {
        return &list->w[survivor];
    }
    // Several visible pieces bring back the whole face; none at all means it can go.
    return survivors ? w : nullptr;
}

// ---- primitives ----

void vxCollisionModelManagerLocal::BrushToCollisionBrush(vxCollisionModel* model, const vxMapBrush* brush,
                                                         int primitiveNum) {
    const int numSides = brush->GetNumSides();
    if (!numSides) {
        return;
    }
    vxPlane* planes = static_cast<vxPlane*>(Mem_Alloc(numSides * static_cast<int>(sizeof(vxPlane))));
    for (int i = 0; i < numSides; i++) {
        planes[i] = brush->GetSide(i)->GetPlane();
        // BrushSidesToPolygons snaps in the same way. Both must, or a face would no longer lie
        // exactly on its own brush's plane.
        SnapDegenerate(planes[i], PLANE_DIST_SNAP);
    }
    int contents = 0;
    const vxMaterial* material = nullptr;
    vxBounds bounds;
    bounds.Clear();
    vxFixedWinding w;
    for (int i = 0; i < numSides - 1; i++) {
        material = collisionMaterials->FindMaterial(brush->GetSide(i)->GetMaterial(), true);
        // The ignored bits are stripped here as well, so they cannot make two brushes of otherwise
        // equal contents differ.
        contents |= MaterialContents(material) & ~IGNORED_CONTENTS;
        BrushFace(w, planes, numSides, i);
        for (int j = 0; j < w.GetNumPoints(); j++) {
            bounds.AddPoint(vxVec3(w[j].x, w[j].y, w[j].z));
        }
    }
    // Without contents it stops nothing, and with no face left it encloses nothing. The planes
    // must be freed on this way out too.
    if (!contents || bounds.IsCleared()) {
        Mem_Free(planes);
        return;
    }
    vxCollisionBrush* b = NewBrush(model, numSides);
    b->visitStamp = 0;
    b->contents = contents;
    b->material = material;
    b->primitiveIndex = primitiveNum;
    b->bounds = bounds;
    memcpy(b->planes, planes, numSides * sizeof(vxPlane));
    Mem_Free(planes);
    // All brushes hang on the root for now; the tree is built once the last one is there.
    LinkBrushRefToNode(model, model->root, b);
}

void vxCollisionModelManagerLocal::BrushSidesToPolygons(vxCollisionModel* model, const vxMapBrush* brush,
                                                        int primitiveNum) {
    const int numSides = brush->GetNumSides();
    if (!numSides) {
        return;
    }
    vxPlane* planes = static_cast<vxPlane*>(Mem_Alloc(numSides * static_cast<int>(sizeof(vxPlane))));
    for (int i = 0; i < numSides; i++) {
        planes[i] = brush->GetSide(i)->GetPlane();
        SnapDegenerate(planes[i], PLANE_DIST_SNAP);
    }
    vxFixedWinding w;
    for (int i = 0; i < numSides; i++) {
        const vxMaterial* material = collisionMaterials->FindMaterial(brush->GetSide(i)->GetMaterial(), true);
        // Decided for each side, so a brush can have colliding and non-colliding faces.
        if (!(MaterialContents(material) & ~IGNORED_CONTENTS)) {
            continue;
        }
        BrushFace(w, planes, numSides, i);
        // A side can vanish when the other planes cut it away entirely; it has no face then.
        if (w.GetNumPoints()) {
            PolygonFromWinding(model, &w, planes[i], material, primitiveNum);
        }
    }
    Mem_Free(planes);
}

void vxCollisionModelManagerLocal::PolygonsFromPatchMesh(vxCollisionModel* model, const vxSurface_Patch& mesh,
                                                         const vxMaterial* material, int primitiveNum) {
    // The negated number marks the faces as coming from a patch and keeps them from being taken
    // for those of a brush with that number.
    primitiveNum = -primitiveNum;
    const int width = mesh.width;
    const int height = mesh.height;
    vxFixedWinding w;
    for (int i = 0; i < width - 1; i++) {
        for (int j = 0; j < height - 1; j++) {
            // The points lie in rows of width. With width 3, i = 1 and j = 0 the corners are
            // points 1, 2, 5 and 4.
            const vxVec3& p1 = mesh.vertices[j * width + i].position;
            const vxVec3& p2 = mesh.vertices[j * width + i + 1].position;
            const vxVec3& p3 = mesh.vertices[(j + 1) * width + i + 1].position;
            const vxVec3& p4 = mesh.vertices[(j + 1) * width + i].position;
            vxPlane plane;
            plane.SetNormal((p2 - p1).Cross(p3 - p1));
            // A zero length means the three corners lie on a line. The cell's other triangle can
            // still be good, so only this one is skipped.
            if (NormalizePlane(plane) != 0.0f) {
                plane.FitThroughPoint(p1);
                w.Clear();
                w += p1;
                w += p2;
                w += p3;
                // When the fourth corner is within 0.1 of the plane, the whole cell becomes one
                // four-sided polygon and the second triangle is not needed.
                if (std::fabs(plane.Distance(p4)) < 0.1f) {
                    w += p4;
                    PolygonFromWinding(model, &w, plane, material, primitiveNum);
                    continue;
                }
                PolygonFromWinding(model, &w, plane, material, primitiveNum);
            }
            // The cell is bent or its first triangle collapsed, so the other half across the
            // diagonal from p1 to p3 is made by itself.
            plane.SetNormal((p3 - p1).Cross(p4 - p1));
            if (NormalizePlane(plane) != 0.0f) {
                plane.FitThroughPoint(p1);
                w.Clear();
                w += p1;
                w += p3;
                w += p4;
                PolygonFromWinding(model, &w, plane, material, primitiveNum);
            }
        }
    }
}

void vxCollisionModelManagerLocal::PatchToPolygons(vxCollisionModel* model, const vxMapPatch* patch, int primitiveNum) {
    const vxMaterial* material = collisionMaterials->FindMaterial(patch->GetMaterial(), true);
    if (!(MaterialContents(material) & ~IGNORED_CONTENTS)) {
        return;
    }
    // Subdividing changes the mesh, so it works on a copy and leaves the map's patch alone.
    vxSurface_Patch* mesh = new vxSurface_Patch(*patch);
    if (patch->explicitSubdivision) {
        mesh->SubdivideExplicit(patch->horizontalSubdivisions, patch->verticalSubdivisions, false, true);
    } else {
        mesh->Subdivide(24.0f, 24.0f, -1.0f, false);
    }
    PolygonsFromPatchMesh(model, *mesh, material, primitiveNum);
    delete mesh;
}

// ---- the axial tree ----

void vxCollisionModelManagerLocal::LinkPolygonIntoTree(vxCollisionModel* model, vxCollisionNode* node,
                                                       vxCollisionPolygonRef* ref, vxCollisionPolygon* p) {
    while (node->axis != -1) {
        // Touching the split plane counts as being on one side: with a split at 64, a polygon from
        // 64 to 96 goes to the front only, while one from 32 to 96 can reach both.
        if (p->bounds[0][node->axis] >= node->dist) {
            node = node->children[0];
        } else if (p->bounds[1][node->axis] <= node->dist) {
            node = node->children[1];
        } else if (BoundsStraddleSubtree(node, p->bounds)) {
            break;
        } else {
            // The back side gets new references through the recursion, and the given one goes on
            // to the front, so it is used exactly once.
            LinkPolygonIntoTree(model, node->children[1], nullptr, p);
            node = node->children[0];
        }
    }
    // A moved reference is already counted; only a newly made one raises numPolygonRefs.
    if (ref) {
        ref->next = node->polygons;
        node->polygons = ref;
    } else {
        ref = NewPolygonRef(model, RefBlockSize(model->numPolygonRefs));
        ref->p = p;
        ref->next = node->polygons;
        node->polygons = ref;
        model->numPolygonRefs++;
    }
}

void vxCollisionModelManagerLocal::LinkBrushIntoTree(vxCollisionModel* model, vxCollisionNode* node,
                                                     vxCollisionBrushRef* ref, vxCollisionBrush* b) {
    while (node->axis != -1) {
        // The same rules as for polygons. They must stay alike, since both lists are read by the
        // same descents.
        if (b->bounds[0][node->axis] >= node->dist) {
            node = node->children[0];
        } else if (b->bounds[1][node->axis] <= node->dist) {
            node = node->children[1];
        } else if (BoundsStraddleSubtree(node, b->bounds)) {
            break;
        } else {
            LinkBrushIntoTree(model, node->children[1], nullptr, b);
            node = node->children[0];
        }
    }
    if (ref) {
        ref->next = node->brushes;
        node->brushes = ref;
    } else {
        ref = NewBrushRef(model, RefBlockSize(model->numBrushRefs));
        ref->b = b;
        ref->next = node->brushes;
        node->brushes = ref;
        model->numBrushRefs++;
    }
}

// Picks the brush or polygon border nearest the middle of the longest axis, and falls back to
// shorter axes when that would leave too thin a slice. Returns false when the node should stay a
// leaf, and sets the outputs only on success.
bool vxCollisionModelManagerLocal::FindSplitter(const vxCollisionNode* node, const vxBounds& bounds, int* planeType,
                                                float* planeDist) const {
    float size[3];
    int axes[3] = {0, 1, 2};
    for (int i = 0; i < 3; i++) {
        size[i] = bounds[1][i] - bounds[0][i];
    }
    // Largest first; equal sizes keep x, y, z.
    for (int i = 0; i < 3; i++) {
        for (int j = i + 1; j < 3; j++) {
            if (size[axes[j]] > size[axes[i]]) {
                const int t = axes[i];
                axes[i] = axes[j];
                axes[j] = t;
            }
        }
    }
    bool forceSplit = false;
    // A small node is still split when it holds more than 128 polygons; the size rules are then
    // lifted.
    if (size[axes[0]] < MIN_NODE_SIZE) {
        int numPolygons = 0;
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            numPolygons++;
        }
        if (numPolygons > MAX_NODE_POLYGONS) {
            forceSplit = true;
        }
    }
    for (int a = 0; a < 3; a++) {
        const int axis = axes[a];
        float best = size[axis];
        // The axes are sorted by size, so once one is too short the rest are too.
        if (!forceSplit && best < MIN_NODE_SIZE) {
            return false;
        }
        float bestDist = 0.0f;
        auto consider = [&](float d) {
            if (d > bounds[0][axis] && d < bounds[1][axis]) {
                // The difference between the two halves: in bounds from 0 to 256 the position 128
                // scores 0 and 96 scores 160 - 96 = 64.
                const float score = std::fabs((bounds[1][axis] - d) - (d - bounds[0][axis]));
                if (score < best) {
                    best = score;
                    bestDist = d;
                }
            }
        };
        // Records that straddle a subtree wait at the ancestors, so their borders are candidates
        // too.
        for (const vxCollisionNode* n = node; n; n = n->parent) {
            for (const vxCollisionBrushRef* ref = n->brushes; ref; ref = ref->next) {
                if (ref->b) {
                    consider(ref->b->bounds[0][axis]);
                    consider(ref->b->bounds[1][axis]);
                }
            }
        }
        for (const vxCollisionNode* n = node; n; n = n->parent) {
            for (const vxCollisionPolygonRef* ref = n->polygons; ref; ref = ref->next) {
                if (ref->p) {
                    consider(ref->p->bounds[0][axis]);
                    consider(ref->p->bounds[1][axis]);
                }
            }
        }
        // Unchanged means no border fell strictly inside, and bestDist then holds no real
        // position.
        if (best < size[axis]) {
            // Both slices must be wider than 32. In bounds from 0 to 256 a best border at 20 is
            // refused and the next axis is tried.
            if (forceSplit || (bestDist - bounds[0][axis] > MIN_NODE_SIZE * 0.5f &&
                               bounds[1][axis] - bestDist > MIN_NODE_SIZE * 0.5f)) {
                *planeType = axis;
                *planeDist = bestDist;
                return true;
            }
        }
    }
    return false;
}

void vxCollisionModelManagerLocal::BuildAxialTreeNode(vxCollisionModel* model, vxCollisionNode* node,
                                                      const vxBounds& bounds, int depth) {
    int planeType;
    float planeDist;
    // When FindSplitter fails the two locals are unset, so the function must leave here.
    if (depth >= MAX_TREE_DEPTH || !FindSplitter(node, bounds, &planeType, &planeDist)) {
        node->axis = -1;
        return;
    }
    vxCollisionNode* frontNode = NewNode(model, BUILD_NODE_BLOCK);
    vxCollisionNode* backNode = NewNode(model, BUILD_NODE_BLOCK);
    // Clearing gives the nodes empty lists and null children, on which relinking and the descents
    // rely.
    memset(frontNode, 0, sizeof(*frontNode));
    memset(backNode, 0, sizeof(*backNode));
    frontNode->parent = backNode->parent = node;
    frontNode->axis = backNode->axis = -1;
    model->numNodes += 2;
    vxBounds frontBounds = bounds;
    vxBounds backBounds = bounds;
    frontBounds[0][planeType] = planeDist;
    backBounds[1][planeType] = planeDist;
    // The node must be a complete inner node before references are moved, because the linking
    // below walks through it.
    node->axis = planeType;
    node->dist = planeDist;
    node->children[0] = frontNode;
    node->children[1] = backNode;
    // What no longer straddles this split moves down, here and in every ancestor.
    for (vxCollisionNode* n = node; n; n = n->parent) {
        vxCollisionPolygonRef* prevp = nullptr;
        for (vxCollisionPolygonRef *ref = n->polygons, *next; ref; ref = next) {
            // Saved first, since linking overwrites ref->next.
            next = ref->next;
            if (ref->p && !BoundsStraddleSubtree(n, ref->p->bounds)) {
                if (prevp) {
                    prevp->next = next;
                } else {
                    n->polygons = next;
                }
                // Starts at the node that held the reference, so it can settle anywhere below,
                // including in the two new leaves.
                LinkPolygonIntoTree(model, n, ref, ref->p);
            } else {
                // The previous entry moves on only when this one stays; after a removal it must
                // keep pointing at the last one kept.
                prevp = ref;
            }
        }
        vxCollisionBrushRef* prevb = nullptr;
        for (vxCollisionBrushRef *ref = n->brushes, *next; ref; ref = next) {
            next = ref->next;
            if (ref->b && !BoundsStraddleSubtree(n, ref->b->bounds)) {
                if (prevb) {
                    prevb->next = next;
                } else {
                    n->brushes = next;
                }
                LinkBrushIntoTree(model, n, ref, ref->b);
            } else {
                prevb = ref;
            }
        }
    }
    // Comes after the relinking, so that the children see the references that fell to them.
    BuildAxialTreeNode(model, frontNode, frontBounds, depth + 1);
    BuildAxialTreeNode(model, backNode, backBounds, depth + 1);
}

vxCollisionNode* vxCollisionModelManagerLocal::BuildAxialTree(vxCollisionModel* model, vxCollisionNode* node) {
    vxBounds bounds;
    bounds.Clear();
    for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
        if (ref->p) {
            bounds.AddBounds(ref->p->bounds);
        }
    }
    for (const vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
        if (ref->b) {
            bounds.AddBounds(ref->b->bounds);
        }
    }
    // The root is split in place and returned unchanged, so existing pointers to it stay good.
    BuildAxialTreeNode(model, node, bounds, 0);
    return node;
}

// ---- merging ----

vxCollisionPolygon* vxCollisionModelManagerLocal::TryMergePolygons(vxCollisionModel* model, vxCollisionPolygon* p1,
                                                                   vxCollisionPolygon* p2) {
    // Contents come from the material, so equal materials also mean equal contents in the joined
    // polygon.
    if (p1->material != p2->material) {
        return nullptr;
    }
    if (std::fabs(p1->plane.d - p2->plane.d) > DIST_EPSILON) {
        return nullptr;
    }
    for (int i = 0; i < 3; i++) {
        // Opposite faces of a thin wall fail here, because their normals differ in sign.
        if (std::fabs(p1->plane.Normal()[i] - p2->plane.Normal()[i]) > NORMAL_EPSILON) {
            return nullptr;
        }
        if (p1->bounds[0][i] > p2->bounds[1][i] || p1->bounds[1][i] < p2->bounds[0][i]) {
            return nullptr;
        }
    }
    int p1BeforeShare = -1, p1AfterShare = -1, p2BeforeShare = -1, p2AfterShare = -1;
    for (int i = 0; i < p1->numEdges; i++) {
        const int nexti = (i + 1) % p1->numEdges;
        for (int j = 0; j < p2->numEdges; j++) {
            const int prevj = (j + p2->numEdges - 1) % p2->numEdges;
            // A common edge is walked in opposite directions, so p1's next edge meets p2's
            // previous one. With p1 = 1, 2, 3, 4 and p2 = -3, 5, 6, 7 the common edge is 3: p1
            // goes on with 4 and ends with 2, p2 goes on with 5 and ends with 7.
            if (std::abs(p1->edges[i]) == std::abs(p2->edges[j])) {
                if (p1->edges[i] != p2->edges[j] && std::abs(p1->edges[nexti]) != std::abs(p2->edges[prevj])) {
                    p1AfterShare = nexti;
                    p2BeforeShare = prevj;
                    break;
                }
            } else if (std::abs(p1->edges[nexti]) == std::abs(p2->edges[prevj])) {
                if (p1->edges[nexti] != p2->edges[prevj]) {
                    p1BeforeShare = i;
                    p2AfterShare = j;
                }
                break;
            }
        }
    }
    // Both ends of the common run must have been found, or the outlines cannot be joined into one.
    if (p1BeforeShare < 0 || p1AfterShare < 0 || p2BeforeShare < 0 || p2AfterShare < 0) {
        return nullptr;
    }
    auto edgeDir = [&](int e, vxVec3& start, vxVec3& end) {
        // The positions are copied, because FindOrAddEdge may move the vertex array later on.
        start = model->vertices[CM_PolygonStartVertex(model, e)].pos;
        end = model->vertices[CM_PolygonEndVertex(model, e)].pos;
    };
    const vxVec3 normal = p1->plane.Normal();
    vxVec3 aStart, aEnd, bStart, bEnd, cStart, cEnd, dStart, dEnd;
    edgeDir(p1->edges[p1BeforeShare], aStart, aEnd);
    edgeDir(p2->edges[p2AfterShare], bStart, bEnd);
    // Points from p1's last kept edge towards its inside, at unit length, so the product below is
    // how far p2's first kept edge turns inward.
    vxVec3 m = normal.Cross(aEnd - aStart);
    m.Normalize();
    float dot = (bEnd - bStart) * m;
    // The joined outline would bend outward from the inside here. Polygons must stay convex, so
    // the merge is refused.
    if (dot < -COLLINEAR_EPSILON) {
        return nullptr;
    }
    // A clear bend keeps the corner; a nearly straight one drops it, and one longer edge replaces
    // the two.
    bool keep1 = dot > COLLINEAR_EPSILON;
    edgeDir(p2->edges[p2BeforeShare], cStart, cEnd);
    edgeDir(p1->edges[p1AfterShare], dStart, dEnd);
    m = normal.Cross(cEnd - cStart);
    m.Normalize();
    dot = (dEnd - dStart) * m;
    if (dot < -COLLINEAR_EPSILON) {
        return nullptr;
    }
    bool keep2 = dot > COLLINEAR_EPSILON;

    // Count first: the trace caches hold 64 edges, so a bigger merge is refused before any edge is made.
    auto runLength = [](int from, int to, int count) { return ((to - from + count) % count) + 1; };
    int count = 0;
    {
        // Where a corner is dropped, the edges on both sides of it are left out and one new edge
        // is counted instead.
        const int a1 = keep2 ? p1AfterShare : (p1AfterShare + 1) % p1->numEdges;
        const int b1 = keep1 ? p1BeforeShare : (p1BeforeShare + p1->numEdges - 1) % p1->numEdges;
        const int a2 = keep1 ? p2AfterShare : (p2AfterShare + 1) % p2->numEdges;
        const int b2 = keep2 ? p2BeforeShare : (p2BeforeShare + p2->numEdges - 1) % p2->numEdges;
        count = runLength(a1, b1, p1->numEdges) + runLength(a2, b2, p2->numEdges) + !keep1 + !keep2;
    }
    if (count > CM_MAX_POLYGON_EDGES) {
        return nullptr;
    }
    int newEdgeNum1 = 0, newEdgeNum2 = 0;
    if (!keep1) {
        // Spans from the start of p1's edge to the end of p2's, leaving out the corner between
        // them.
        FindOrAddEdge(model, aStart, bEnd, &newEdgeNum1, -1);
        // No edge could be made because both ends share a vertex, so the corner and its two edges
        // are kept after all.
        if (newEdgeNum1 == 0) {
            keep1 = true;
        }
    }
    if (!keep2) {
        FindOrAddEdge(model, cStart, dEnd, &newEdgeNum2, -1);
        if (newEdgeNum2 == 0) {
            keep2 = true;
        }
    }
    int newEdges[CM_MAX_POLYGON_EDGES * 2 + 2];
    int newNumEdges = 0;
    if (!keep2) {
        newEdges[newNumEdges++] = newEdgeNum2;
    }
    const int p1Start = keep2 ? p1AfterShare : (p1AfterShare + 1) % p1->numEdges;
    const int p1End = keep1 ? p1BeforeShare : (p1BeforeShare + p1->numEdges - 1) % p1->numEdges;
    // The end is tested after the edge is taken, since a run can start and end at the same index.
    // In the example above with both corners kept, the result is 4, 1, 2, 5, 6, 7.
    for (int i = p1Start;; i = (i + 1) % p1->numEdges) {
        newEdges[newNumEdges++] = p1->edges[i];
        if (i == p1End || newNumEdges >= CM_MAX_POLYGON_EDGES * 2) {
            break;
        }
    }
    if (!keep1) {
        newEdges[newNumEdges++] = newEdgeNum1;
    }
    const int p2Start = keep1 ? p2AfterShare : (p2AfterShare + 1) % p2->numEdges;
    const int p2End = keep2 ? p2BeforeShare : (p2BeforeShare + p2->numEdges - 1) % p2->numEdges;
    for (int i = p2Start;; i = (i + 1) % p2->numEdges) {
        newEdges[newNumEdges++] = p2->edges[i];
        if (i == p2End || newNumEdges >= CM_MAX_POLYGON_EDGES * 2) {
            break;
        }
    }
    vxCollisionPolygon* newp = NewPolygon(model, newNumEdges);
    newp->contents = p1->contents;
    newp->material = p1->material;
    newp->plane = p1->plane;
    newp->visitStamp = 0;
    memcpy(newp->edges, newEdges, newNumEdges * sizeof(int));
    newp->bounds = p1->bounds;
    newp->bounds.AddBounds(p2->bounds);
    // The joined polygon becomes a user of every edge it took over. The new edges are left out,
    // because FindOrAddEdge counted it already. The sources still hold their own counts until the
    // caller lowers them.
    for (int i = 0; i < newNumEdges; i++) {
        const int e = std::abs(newEdges[i]);
        if ((!keep1 && e == std::abs(newEdgeNum1)) || (!keep2 && e == std::abs(newEdgeNum2))) {
            continue;
        }
        model->edges[e].userCount++;
    }
    return newp;
}

// Puts the joined polygon wherever either source was listed. It reads the bounds of both sources,
// so it has to run before they are released.
void vxCollisionModelManagerLocal::ReplacePolygons(vxCollisionModel* model, vxCollisionNode* node,
                                                   vxCollisionPolygon* p1, vxCollisionPolygon* p2,
                                                   vxCollisionPolygon* newp) {
    while (node) {
        bool linked = false;
        vxCollisionPolygonRef* prev = nullptr;
        for (vxCollisionPolygonRef *ref = node->polygons, *next; ref; ref = next) {
            next = ref->next;
            if (ref->p == p1 || ref->p == p2) {
                // The first match in a node is redirected and a second one unlinked, so no node
                // lists the joined polygon twice.
                if (!linked) {
                    ref->p = newp;
                    linked = true;
                    prev = ref;
                } else {
                    // The reference stays in its block; it is only taken off the list.
                    if (prev) {
                        prev->next = next;
                    } else {
                        node->polygons = next;
                    }
                    model->numPolygonRefs--;
                }
                continue;
            }
            prev = ref;
        }
        if (node->axis == -1) {
            return;
        }
        const int a = node->axis;
        // A side is skipped only when both sources are clear of it, since they may lie on
        // different sides of the split.
        if (p1->bounds[0][a] > node->dist && p2->bounds[0][a] > node->dist) {
            node = node->children[0];
        } else if (p1->bounds[1][a] < node->dist && p2->bounds[1][a] < node->dist) {
            node = node->children[1];
        } else {
            ReplacePolygons(model, node->children[1], p1, p2, newp);
            node = node->children[0];
        }
    }
}

// Tries p against the polygons its bounds can reach. After true, p and its partner no longer
// exist, and neither they nor an iterator resting on them may be used.
bool vxCollisionModelManagerLocal::MergePolygonWithTreePolygons(vxCollisionModel* model, vxCollisionNode* node,
                                                                vxCollisionPolygon* p) {
    while (node) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* q = ref->p;
            if (!q || q == p) {
                continue;
            }
            vxCollisionPolygon* newp = TryMergePolygons(model, p, q);
            if (!newp) {
                continue;
            }
            model->numMergedPolygons++;
            // The references must be redirected first, or nodes would point at released polygons.
            ReplacePolygons(model, model->root, p, q, newp);
            for (int i = 0; i < p->numEdges; i++) {
                // Edges of the common run drop by both sources, while outer edges end where they
                // began, having been raised for the joined polygon.
                model->edges[std::abs(p->edges[i])].userCount--;
            }
            for (int i = 0; i < q->numEdges; i++) {
                model->edges[std::abs(q->edges[i])].userCount--;
            }
            ReleasePolygon(model, p);
            ReleasePolygon(model, q);
            return true;
        }
        if (node->axis == -1) {
            return false;
        }
        if (p->bounds[0][node->axis] > node->dist) {
            node = node->children[0];
        } else if (p->bounds[1][node->axis] < node->dist) {
            node = node->children[1];
        } else {
            // A merge found below must end the whole search, because p is gone.
            if (MergePolygonWithTreePolygons(model, node->children[1], p)) {
                return true;
            }
            node = node->children[0];
        }
    }
    return false;
}

// Relies on the caller having raised visitCounter, so that each polygon is offered once even when
// many nodes list it.
void vxCollisionModelManagerLocal::MergeTreePolygons(vxCollisionModel* model, vxCollisionNode* node) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        bool merged;
        do {
            merged = false;
            for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
                vxCollisionPolygon* p = ref->p;
                if (!p || p->visitStamp == visitCounter) {
                    continue;
                }
                p->visitStamp = visitCounter;
                if (MergePolygonWithTreePolygons(model, model->root, p)) {
                    merged = true;
                    // The list has changed under the loop, so it starts again from the top. The
                    // joined polygon carries stamp 0 and gets its own turn, which lets a row of
                    // faces grow into one.
                    break;
                }
            }
        } while (merged);
        if (node->axis != -1) {
            MergeTreePolygons(model, node->children[1]);
        }
    }
}

// ---- internal edges ----

bool vxCollisionModelManagerLocal::PointInsidePolygon(const vxCollisionModel* model, const vxCollisionPolygon* p,
                                                      const vxVec3& v) const {
    const vxVec3 normal = p->plane.Normal();
    for (int i = 0; i < p->numEdges; i++) {
        const vxVec3& s = model->vertices[CM_PolygonStartVertex(model, p->edges[i])].pos;
        const vxVec3& t = model->vertices[CM_PolygonEndVertex(model, p->edges[i])].pos;
        // The product is the distance outside the edge times the edge's length, as the cross
        // product is not scaled to unit length. Points on the border pass.
        if ((v - s) * ((t - s).Cross(normal)) > VERTEX_EPSILON) {
            return false;
        }
    }
    return true;
}

void vxCollisionModelManagerLocal::FindInternalEdgesOnPolygon(vxCollisionModel* model, vxCollisionPolygon* p1,
                                                              vxCollisionPolygon* p2) {
    for (int i = 0; i < 3; i++) {
        if (p1->bounds[0][i] > p2->bounds[1][i] || p1->bounds[1][i] < p2->bounds[0][i]) {
            return;
        }
    }
    const vxVec3 n1 = p1->plane.Normal();
    const vxVec3 n2 = p2->plane.Normal();
    for (int i = 0; i < p1->numEdges; i++) {
        const int edgeNum = p1->edges[i];
        vxCollisionEdge& edge = model->edges[std::abs(edgeNum)];
        // Already marked by another neighbour; going on would count it twice in numInternalEdges.
        if (edge.isInternal) {
            continue;
        }
        const vxVec3& a = model->vertices[CM_PolygonStartVertex(model, edgeNum)].pos;
        const vxVec3& b = model->vertices[CM_PolygonEndVertex(model, edgeNum)].pos;
        bool outside = false;
        for (int k = 0; k < 3 && !outside; k++) {
            // Both ends must lie within p2's bounds, grown a little, before any dearer test is
            // made.
            if (a[k] < p2->bounds[0][k] - VERTEX_EPSILON || a[k] > p2->bounds[1][k] + VERTEX_EPSILON ||
                b[k] < p2->bounds[0][k] - VERTEX_EPSILON || b[k] > p2->bounds[1][k] + VERTEX_EPSILON) {
                outside = true;
            }
        }
        if (outside) {
            continue;
        }
        int shared = -1;
        for (int j = 0; j < p2->numEdges; j++) {
            if (std::abs(p2->edges[j]) == std::abs(edgeNum)) {
                shared = j;
                break;
            }
        }
        if (shared >= 0) {
            // An edge with more than two users, or one walked the same way by both, is not a
            // simple seam between two faces and stays an outer edge.
            if (edge.userCount > 2 || p2->edges[shared] == edgeNum) {
                continue;
            }
        } else if (std::fabs(p2->plane.Distance(a)) > VERTEX_EPSILON ||
                   std::fabs(p2->plane.Distance(b)) > VERTEX_EPSILON) {
            continue;
        }
        // The cross product points into p1. On top of a box it points away from the side face's
        // normal, giving a negative value: an outward corner that must keep its edge. Flat
        // neighbours give 0, and a floor meeting a wall gives a positive value, so both can be
        // internal.
        if (n2 * n1.Cross(b - a) < 0.0f) {
            return;
        }
        // A shared edge needs no such test. One that only lies along p2 must have both ends inside
        // it, or part of the edge would be exposed.
        if (shared < 0 && !(PointInsidePolygon(model, p2, a) && PointInsidePolygon(model, p2, b))) {
            continue;
        }
        edge.isInternal = 1;
        model->numInternalEdges++;
    }
}

void vxCollisionModelManagerLocal::FindInternalPolygonEdges(vxCollisionModel* model, vxCollisionNode* node,
                                                            vxCollisionPolygon* p) {
    while (node) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* q = ref->p;
            // A neighbour of other contents may be ignored by a trace that hits p, so it cannot
            // hide p's edges.
            if (q && q != p && q->contents == p->contents) {
                FindInternalEdgesOnPolygon(model, p, q);
            }
        }
        if (node->axis == -1) {
            return;
        }
        // Strict comparisons, so a polygon touching the split searches both sides and finds
        // neighbours that end there.
        if (p->bounds[0][node->axis] > node->dist) {
            node = node->children[0];
        } else if (p->bounds[1][node->axis] < node->dist) {
            node = node->children[1];
        } else {
            FindInternalPolygonEdges(model, node->children[1], p);
            node = node->children[0];
        }
    }
}

void vxCollisionModelManagerLocal::FindInternalEdges(vxCollisionModel* model, vxCollisionNode* node) {
    for (; node; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* p = ref->p;
            if (!p || p->visitStamp == visitCounter) {
                continue;
            }
            p->visitStamp = visitCounter;
            // The edges of a two-sided polygon are not marked, but it can still serve as the
            // neighbour that hides another's edge.
            if (p->material && collisionMaterials->IsTwoSided(p->material)) {
                continue;
            }
            FindInternalPolygonEdges(model, model->root, p);
        }
        if (node->axis != -1) {
            FindInternalEdges(model, node->children[1]);
        }
    }
}

// ---- finishing ----

void vxCollisionModelManagerLocal::FinishBuiltModel(vxCollisionModel* model) {
    // Raised again before each walk; otherwise the polygons stamped by the merge would be skipped
    // when internal edges are sought.
    visitCounter++;
    MergeTreePolygons(model, model->root);
    visitCounter++;
    // Must follow the merge, which removes common edges and makes new polygons whose edges have
    // not been judged yet.
    FindInternalEdges(model, model->root);
    visitCounter++;
    ComputeEdgeNormals(model, model->root);
    // Comes once no step needs the old numbers: failed polygons and merges leave vertices and
    // edges behind that nothing uses.
    CompactArrays(model);
    NodeBounds(model->bounds, model->root);
    model->contents = NodeContents(model->root);
    // Uses the counts after compaction, so leftovers are not reported.
    model->usedMemory = model->numVertices * CM_VERTEX_REPORT_SIZE + model->numEdges * CM_EDGE_REPORT_SIZE +
                        model->polygonMemory + model->brushMemory + model->numNodes * CM_NODE_REPORT_SIZE +
                        (model->numPolygonRefs + model->numBrushRefs) * CM_REF_REPORT_SIZE;
}

vxCollisionModel* vxCollisionModelManagerLocal::ModelFromMapEntity(const vxMapEntity* mapEnt) {
    if (!mapEnt->GetNumPrimitives()) {
        return nullptr;
    }
    vxCollisionModel* model = NewModel();
    model->root = NewNode(model, 8);
    // Cleared by hand so that the brush and polygon lists start out empty.
    memset(model->root, 0, sizeof(*model->root));
    model->root->axis = -1;

    const char* name = mapEnt->epairs.GetString("model");
    // The "model" key wins, then "name"; an entity with neither gets a fixed name.
    if (!name[0]) {
        name = mapEnt->epairs.GetString("name");
    }
    if (!name[0]) {
        name = numModels == 0 ? "worldMap" : "unnamed inline model";
    }

    // Capacity estimate; a brush of under two sides adds nothing rather than a negative count.
    long long maxVertices = 0;
    long long maxEdges = 0;
    for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
        const vxMapPrimitive* prim = mapEnt->GetPrimitive(i);
        if (prim->GetType() == vxMapPrimitive::TYPE_PATCH) {
            const vxMapPatch* patch = static_cast<const vxMapPatch*>(prim);
            const long long w = patch->width > 0 ? patch->width : 0;
            const long long h = patch->height > 0 ? patch->height : 0;
            maxVertices += w * h;
            if (w > 0 && h > 0) {
                // Row edges, column edges and one diagonal for each cell: a 3 by 3 patch gives 6 +
                // 6 + 4 = 16. Subdivision may add more, and the arrays then grow.
                maxEdges += (w - 1) * h + w * (h - 1) + (w - 1) * (h - 1);
            }
        } else if (prim->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            const int sides = static_cast<const vxMapBrush*>(prim)->GetNumSides();
            if (sides > 2) {
                // The most a convex solid of that many faces can have: 6 sides give 8 vertices and
                // 12 edges, exactly a box.
                maxVertices += (sides - 2) * 2;
                maxEdges += (sides - 2) * 3;
            }
        }
    }
    // Keeps a huge patch from overflowing the int capacity; whatever is needed beyond it is added
    // by growth.
    const long long capLimit = 1 << 24;
    model->maxVertices = static_cast<int>(maxVertices < capLimit ? maxVertices : capLimit);
    model->maxEdges = static_cast<int>(maxEdges < capLimit ? maxEdges : capLimit);
    model->numVertices = model->numEdges = 0;
    model->vertices = static_cast<vxCollisionVertex*>(Mem_ClearedAlloc(
        (model->maxVertices > 0 ? model->maxVertices : 1) * static_cast<int>(sizeof(vxCollisionVertex))));
    model->edges = static_cast<vxCollisionEdge*>(
        Mem_ClearedAlloc((model->maxEdges > 0 ? model->maxEdges : 1) * static_cast<int>(sizeof(vxCollisionEdge))));
    cm_vertexHash->ResizeIndex(model->maxVertices);
    cm_edgeHash->ResizeIndex(model->maxEdges);

    model->name = name;
    model->isConvex = false;

    // Primitives that cannot enclose or span anything are reported and left out.
    vxList<bool> usable;
    usable.SetNum(mapEnt->GetNumPrimitives());
    for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
        // Judged once and remembered, so the brush pass and the polygon pass leave out the same
        // primitives and each is reported once.
        usable[i] = PrimitiveIsUsable(mapEnt->GetPrimitive(i));
        if (!usable[i]) {
            common->Warning("vxCollisionModelManagerLocal::ModelFromMapEntity: model %s primitive %d is degenerate",
                            name, i);
        }
    }

    // A separate pass, since a face can be covered by a brush that comes later in the entity.
    for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
        const vxMapPrimitive* prim = mapEnt->GetPrimitive(i);
        if (usable[i] && prim->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            BrushToCollisionBrush(model, static_cast<const vxMapBrush*>(prim), i);
        }
    }

    int numBrushRefs = 0;
    for (const vxCollisionBrushRef* ref = model->root->brushes; ref; ref = ref->next) {
        numBrushRefs++;
    }
    vxBounds hashBounds;
    if (numBrushRefs == 0) {
        model->root->axis = -1;
        // Without brushes there are no bounds to measure hash cells from, so a fixed box is used.
        // Patch points outside it still hash and are found correctly.
        hashBounds[0].Set(-256.0f, -256.0f, -256.0f);
        hashBounds[1].Set(256.0f, 256.0f, 256.0f);
    } else {
        // Fewer than five brushes stay in a single leaf, where a plain list is walked instead of a
        // tree.
        if (numBrushRefs >= 5) {
            model->root = BuildAxialTree(model, model->root);
        } else {
            model->root->axis = -1;
        }
        NodeBounds(hashBounds, model->root);
    }
    // Must come before the first polygon and after the tree, whose bounds it takes.
    ResetBuildHashes(hashBounds);

    // Polygons are made in the entity's order and linked into the finished tree, which is not
    // split any further for them.
    for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
        const vxMapPrimitive* prim = mapEnt->GetPrimitive(i);
        if (!usable[i]) {
            continue;
        }
        if (prim->GetType() == vxMapPrimitive::TYPE_PATCH) {
            PatchToPolygons(model, static_cast<const vxMapPatch*>(prim), i);
        } else if (prim->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            BrushSidesToPolygons(model, static_cast<const vxMapBrush*>(prim), i);
        }
    }
    FinishBuiltModel(model);
    return model;
}
