// What a trace model or a point overlaps at one position (the contents query, and the test that
// translations and turns without movement use), and the contact list of a short move.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "framework/Common.h"

namespace {

// Answers what a trace model or point overlaps at one position, and gathers contacts along a short
// move. Contents checks the handle and hands over to TestTrmAtPosition, which sends points to a
// brush lookup in one leaf and moves larger trace models into model space before running
// TraceThroughModel. The brush and polygon tests write the overlap they find into the shared trace
// work, and nonzero contact contents are what marks a hit. Stamps compared with visitCounter stop
// repeated tests and keep cached side bits valid, so the counter must advance before a new query.
// Contacts instead passes its output list to Translation through manager members.
inline uint64_t Bit(int n) { return static_cast<uint64_t>(1) << n; }

bool BoundsDisjoint(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[0][i] > b[1][i] || a[1][i] < b[0][i]) {
            return true;
        }
    }
    return false;
}

}  // namespace

int vxCollisionModelManagerLocal::TestTrmVerticesInBrush(vxTraceWork* tw, vxCollisionBrush* b) {
    if (b->visitStamp == visitCounter) {
        return 0;
    }
    // Stamped before the contents and bounds checks, so a brush rejected here is also skipped when
    // it is met again during the same visit.
    b->visitStamp = visitCounter;
    if (!(b->contents & tw->contentMask)) {
        return 0;
    }
    if (BoundsDisjoint(b->bounds, tw->bounds)) {
        return 0;
    }
    const int numVerts = tw->pointTrace ? 1 : tw->numVerts;
    for (int i = 0; i < numVerts; i++) {
        const vxVec3& p = tw->verts[i].p;
        float bestd = -1e30f;
        int bestPlane = -1;
        bool inside = true;
        for (int j = 0; j < b->numPlanes; j++) {
            const float d = b->planes[j].Distance(p);
            // A vertex exactly on a plane is outside, so a trace model resting on a brush face
            // does not overlap it.
            if (d >= 0.0f) {
                inside = false;
                break;
            }
            // Inside a brush the distances are negative, so the largest one belongs to the nearest
            // face. With -5, -2 and -8 the second plane is reported, at depth 2.
            if (d > bestd) {
                bestd = d;
                bestPlane = j;
            }
        }
        if (!inside) {
            continue;
        }
        // The first vertex found inside ends the search; trmFeature holds its index, and later
        // vertices are not compared for depth.
        tw->trace.fraction = 0.0f;
        vxContactInfo& c = tw->trace.c;
        c.type = ContactTraceVertex;
        // A brush without planes has no plane to report.
        c.normal = bestPlane >= 0 ? b->planes[bestPlane].Normal() : vxVec3(0.0f, 0.0f, 0.0f);
        c.dist = bestPlane >= 0 ? -b->planes[bestPlane].d : 0.0f;
        c.contents = b->contents;
        c.material = b->material;
        c.point = p;
        c.modelFeature = 0;
        c.trmFeature = i;
        return 1;
    }
    return 0;
}

int vxCollisionModelManagerLocal::TestTrmInPolygon(vxTraceWork* tw, vxCollisionPolygon* p) {
    if (p->visitStamp == visitCounter) {
        return 0;
    }
    p->visitStamp = visitCounter;
    if (!(p->contents & tw->contentMask)) {
        return 0;
    }
    if (BoundsDisjoint(p->bounds, tw->bounds)) {
        return 0;
    }
    const int side = tw->bounds.PlaneSide(p->plane, 0.1f);
    if (side == PLANESIDE_FRONT) {
        // A volume wholly in front of one face of a convex model cannot touch the rest of it, so
        // the trace stops. This 1 comes without a contact: contents is not written, and
        // TestTrmAtPosition judges the result by contents, not by this return value.
        if (tw->isConvex) {
            tw->stopTrace = true;
            return 1;
        }
        return 0;
    }
    if (side == PLANESIDE_BACK) {
        return 0;
    }
    // The loops below index edgeLineCache by the edge's position in the polygon, so the count has
    // to be bounded before they run.
    if (p->numEdges > CM_MAX_POLYGON_EDGES) {
        return 0;
    }
    vxCollisionModel* model = tw->model;
    vxContactInfo& c = tw->trace.c;

    // Model vertices inside a convex trace model.
    if (tw->trmConvex && p->numEdges) {
        for (int j = 0; j < p->numEdges; j++) {
            const vxCollisionEdge& edge = model->edges[std::abs(p->edges[j])];
            // A stamped edge went through an earlier polygon of this visit, and its vertices were
            // tested there.
            if (edge.visitStamp == visitCounter) {
                continue;
            }
            for (int k = 0; k < 2; k++) {
                const int vn = edge.vertexIndex[k];
                const vxCollisionVertex& v = model->vertices[vn];
                // The vertex is not stamped in this loop. The next loop uses the stale stamp to
                // decide whether the vertex's cached side bits need clearing; stamping here would
                // leave bits from an older query in use.
                if (v.visitStamp == visitCounter) {
                    continue;
                }
                float bestd = -1e30f;
                int best = -1;
                bool inside = true;
                for (int l = 0; l < tw->numPolys; l++) {
                    const float d = tw->polys[l].normal * v.pos + tw->polys[l].dist;
                    if (d >= 0.0f) {
                        inside = false;
                        break;
                    }
                    if (d > bestd) {
                        bestd = d;
                        best = l;
                    }
                }
                if (inside) {
                    tw->trace.fraction = 0.0f;
                    c.type = ContactModelVertex;
                    // The trace model's face is reported from the other side. Its points satisfy
                    // normal * x + dist = 0, so after negating the normal the contact's dist is
                    // the face's dist unchanged: a top face (0,0,1) at z = 64 has dist -64 and is
                    // reported as (0,0,-1) with -64.
                    c.normal = best >= 0 ? -tw->polys[best].normal : vxVec3(0.0f, 0.0f, 0.0f);
                    c.dist = best >= 0 ? tw->polys[best].dist : 0.0f;
                    c.contents = p->contents;
                    c.material = p->material;
                    c.point = v.pos;
                    c.modelFeature = vn;
                    c.trmFeature = 0;
                    return 1;
                }
            }
        }
    }

    for (int j = 0; j < p->numEdges; j++) {
        const int edgeNum = p->edges[j];
        vxCollisionEdge& edge = model->edges[std::abs(edgeNum)];
        // Side bits survive from polygon to polygon within a visit and are dropped on the first
        // meeting in a new one. The edge gets its stamp in the last loop, after its own crossing
        // tests.
        if (edge.visitStamp != visitCounter) {
            edge.sideBitsValid = 0;
        }
        // The line runs from vertex 0 to vertex 1 even if the polygon uses the edge reversed; the
        // sign of the edge number is applied when the side bit is read.
        CM_LineFromPoints(tw->edgeLineCache[j], model->vertices[edge.vertexIndex[0]].pos,
                          model->vertices[edge.vertexIndex[1]].pos);
        // Taking the start vertex of successive edges reaches each corner of the closed polygon,
        // so the end vertices need no separate step.
        vxCollisionVertex& v = model->vertices[edge.vertexIndex[edgeNum < 0 ? 1 : 0]];
        if (v.visitStamp != visitCounter) {
            v.sideBitsValid = 0;
            v.visitStamp = visitCounter;
        }
    }

    bool behind[MAX_TRACE_MODEL_VERTICES];
    for (int i = 0; i < tw->numVerts; i++) {
        // A vertex on the plane counts as in front, so an edge that just touches the polygon from
        // the front is not a crossing.
        behind[i] = p->plane.Distance(tw->verts[i].p) < 0.0f;
    }

    // Trace-model edges through the polygon.
    for (int t = 1; t <= tw->numEdges; t++) {
        // Edge numbers start at 1 because a negative number means reversed use, and 0 could not
        // carry a sign.
        const vxTraceEdge& te = tw->edges[t];
        if (behind[te.vertexNum[0]] == behind[te.vertexNum[1]]) {
            continue;
        }
        // b0 is the side value wanted from the polygon's edges: 1 if the trace edge starts behind
        // the plane, 0 if it ends there. The edge passes through the polygon when they all agree
        // with it.
        const int b0 = behind[te.vertexNum[0]] ? 1 : 0;
        bool through = true;
        for (int k = 0; k < p->numEdges && through; k++) {
            vxCollisionEdge& edge = model->edges[std::abs(p->edges[k])];
            const uint64_t bit = Bit(t);
            // Bit t caches on which side of this model edge trace edge t passes. A neighbouring
            // polygon sharing the edge reuses the answer, and so does the last loop, which makes
            // the same test.
            if (!(edge.sideBitsValid & bit)) {
                edge.sideBitsValid |= bit;
                edge.sideBits &= ~bit;
                if (CM_SideBit(tw->edgeLineCache[k].PermutedInnerProduct(te.pl))) {
                    edge.sideBits |= bit;
                }
            }
            // Reversed use flips the side: a stored 1 read through edge -7 becomes 1 ^ 1 = 0.
            const int s = static_cast<int>((edge.sideBits >> t) & 1) ^ (p->edges[k] < 0 ? 1 : 0);
            through = s == b0;
        }
        if (through) {
            tw->trace.fraction = 0.0f;
            c.type = ContactEdgeEdge;
            c.normal = p->plane.Normal();
            c.dist = -p->plane.d;
            c.contents = p->contents;
            c.material = p->material;
            // The reported point is the end of the trace edge that lies behind the polygon, not
            // the point where the edge crosses it.
            c.point = tw->verts[b0 ? te.vertexNum[0] : te.vertexNum[1]].p;
            c.modelFeature = p->id;
            c.trmFeature = t;
            return 1;
        }
    }

    // Polygon edges through the trace model.
    for (int k = 0; k < p->numEdges; k++) {
        const int edgeNum = p->edges[k];
        vxCollisionEdge& edge = model->edges[std::abs(edgeNum)];
        if (edge.visitStamp == visitCounter) {
            continue;
        }
        // From here on, other polygons sharing this edge skip it, as it is about to be tested
        // against the trace model's faces.
        edge.visitStamp = visitCounter;
        vxCollisionVertex* ev[2] = {&model->vertices[edge.vertexIndex[0]], &model->vertices[edge.vertexIndex[1]]};
        for (int l = 0; l < tw->numPolys; l++) {
            const vxTracePolygon& tp = tw->polys[l];
            const uint64_t lbit = Bit(l);
            for (int m = 0; m < 2; m++) {
                // Vertex bits are indexed by trace model face, edge bits by trace model edge, so
                // the two caches must not be mixed.
                if (!(ev[m]->sideBitsValid & lbit)) {
                    ev[m]->sideBitsValid |= lbit;
                    if (tp.normal * ev[m]->pos + tp.dist < 0.0f) {
                        ev[m]->sideBits |= lbit;
                    } else {
                        ev[m]->sideBits &= ~lbit;
                    }
                }
            }
            const int a0 = static_cast<int>((ev[0]->sideBits >> l) & 1);
            // Both ends on the same side of the face means no crossing, and the costlier edge
            // tests are skipped.
            if (a0 == static_cast<int>((ev[1]->sideBits >> l) & 1)) {
                continue;
            }
            bool through = true;
            for (int s = 0; s < tp.numEdges && through; s++) {
                const int trmEdgeNum = tp.edges[s];
                const int absNum = std::abs(trmEdgeNum);
                const uint64_t bit = Bit(absNum);
                if (!(edge.sideBitsValid & bit)) {
                    edge.sideBitsValid |= bit;
                    edge.sideBits &= ~bit;
                    if (CM_SideBit(tw->edgeLineCache[k].PermutedInnerProduct(tw->edges[absNum].pl))) {
                        edge.sideBits |= bit;
                    }
                }
                through = (static_cast<int>((edge.sideBits >> absNum) & 1) ^ (trmEdgeNum < 0 ? 1 : 0)) == a0;
            }
            if (through) {
                tw->trace.fraction = 0.0f;
                c.type = ContactEdgeEdge;
                c.normal = -tp.normal;
                c.dist = tp.dist;
                c.contents = p->contents;
                c.material = p->material;
                c.point = a0 ? ev[0]->pos : ev[1]->pos;
                // Here modelFeature is the signed model edge number and trmFeature a face index.
                // The other ContactEdgeEdge result above stores the polygon id and a trace edge
                // number instead.
                c.modelFeature = edgeNum;
                c.trmFeature = l;
                return 1;
            }
        }
    }
    return 0;
}

int vxCollisionModelManagerLocal::PointContentsAtLeaf(const vxVec3& p, const vxCollisionModel* model) const {
    const vxCollisionNode* node = model->root;
    while (node && node->axis != -1) {
        // A point exactly on the split goes to children[1]: with a split at 64, x = 64 goes there
        // and 64.5 to children[0].
        node = p[node->axis] > node->dist ? node->children[0] : node->children[1];
    }
    if (!node) {
        return 0;
    }
    // The first brush containing the point decides the result; contents of overlapping brushes are
    // not combined.
    for (const vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
        const vxCollisionBrush* b = ref->b;
        if (!b) {
            continue;
        }
        bool outside = false;
        for (int i = 0; i < 3 && !outside; i++) {
            outside = p[i] < b->bounds[0][i] || p[i] > b->bounds[1][i];
        }
        if (outside) {
            continue;
        }
        bool inside = true;
        for (int j = 0; j < b->numPlanes && inside; j++) {
            inside = b->planes[j].Distance(p) < 0.0f;
        }
        if (inside) {
            return b->contents;
        }
    }
    return 0;
}

// The origin is subtracted before rotating, the reverse of the way back to world space. The handle
// must name a loaded model, which Contents checks before its calls get here.
int vxCollisionModelManagerLocal::PointContents(const vxVec3& start, vxCollisionModelHandle handle,
                                                const vxVec3& modelOrigin, const vxMat3& modelAxis) {
    vxVec3 p = start - modelOrigin;
    if (CM_IsRotated(modelAxis)) {
        p = CM_ToModelSpace(p, modelAxis);
    }
    return PointContentsAtLeaf(p, models[handle]);
}

int vxCollisionModelManagerLocal::TestTrmAtPosition(vxTraceResult* results, const vxVec3& start,
                                                    const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask,
                                                    vxCollisionModelHandle handle, const vxVec3& modelOrigin,
                                                    const vxMat3& modelAxis) {
    bool point = !trm;
    if (trm) {
        point = true;
        for (int i = 0; i < 3; i++) {
            // One axis with positive extent is enough to make this a volume; a missing trace model
            // or one with no extent is treated as a point.
            if (trm->bounds[1][i] - trm->bounds[0][i] > 0.0f) {
                point = false;
            }
        }
    }
    if (point) {
        const int contents = PointContents(start, handle, modelOrigin, modelAxis);
        // For a point, contents is the one contact field written, so callers cannot rely on a
        // normal or material here.
        results->c.contents = contents;
        results->fraction = contents ? 0.0f : 1.0f;
        results->endpos = start;
        results->endAxis = trmAxis;
        return contents;
    }

    // Makes the stamps of earlier queries stale. Without it, brushes and polygons seen last time
    // would be skipped as already tested.
    visitCounter++;
    vxTraceWork tw;
    memset(&tw.trace, 0, sizeof(tw.trace));
    tw.trace.fraction = 1.0f;
    tw.stopTrace = false;
    tw.numContacts = 0;
    tw.maxContacts = 0;
    tw.contacts = nullptr;
    tw.collectContacts = false;
    tw.rotation = false;
    tw.pointTrace = false;
    tw.positionTest = true;
    tw.contentMask = contentMask;
    tw.model = models[handle];
    tw.isConvex = tw.model->isConvex;
    tw.start = tw.end = start - modelOrigin;
    tw.dir.Zero();
    SetupTrm(&tw, trm);

    const bool modelRotated = CM_IsRotated(modelAxis);
    const bool trmRotated = CM_IsRotated(trmAxis);
    for (int i = 0; i < tw.numVerts; i++) {
        vxVec3& p = tw.verts[i].p;
        if (trmRotated) {
            p = CM_FromModelSpace(p, trmAxis);
        }
        // Vertices are placed from the start position alone. The trace model's offset is added to
        // tw.start after this loop, so it must not move up.
        p += tw.start;
        if (modelRotated) {
            p = CM_ToModelSpace(p, modelAxis);
        }
    }
    const vxVec3 offset = trmRotated ? CM_FromModelSpace(trm->offset, trmAxis) : trm->offset;
    tw.start += offset;
    if (modelRotated) {
        tw.start = CM_ToModelSpace(tw.start, modelAxis);
    }
    tw.end = tw.start;
    tw.size.Clear();
    for (int i = 0; i < tw.numVerts; i++) {
        tw.size.AddPoint(tw.verts[i].p - tw.start);
    }
    // With no vertices the bounds are still cleared and would give a meaningless box; zero size is
    // used instead.
    if (tw.size.IsCleared()) {
        tw.size.Zero();
    }
    for (int i = 1; i <= tw.numEdges; i++) {
        vxTraceEdge& edge = tw.edges[i];
        edge.start = tw.verts[edge.vertexNum[0]].p;
        edge.end = tw.verts[edge.vertexNum[1]].p;
        CM_LineFromPoints(edge.pl, edge.start, edge.end);
    }
    for (int i = 0; i < tw.numPolys; i++) {
        vxTracePolygon& poly = tw.polys[i];
        if (trmRotated) {
            poly.normal = CM_FromModelSpace(poly.normal, trmAxis);
        }
        if (modelRotated) {
            poly.normal = CM_ToModelSpace(poly.normal, modelAxis);
        }
        // Any point of a face gives its plane distance, so either end of the first edge will do.
        // The edges must already be in model space, which is why this loop follows theirs.
        poly.dist = poly.numEdges > 0 ? -(poly.normal * tw.edges[std::abs(poly.edges[0])].start) : 0.0f;
    }
    for (int i = 0; i < 3; i++) {
        // One unit of margin on each side: a size of -16..16 around 100 gives bounds 83..117 and
        // an extent of 17.
        tw.bounds[0][i] = tw.start[i] + tw.size[0][i] - 1.0f;
        tw.bounds[1][i] = tw.start[i] + tw.size[1][i] + 1.0f;
        const float lo = std::fabs(tw.size[0][i]);
        const float hi = std::fabs(tw.size[1][i]);
        tw.extents[i] = (lo > hi ? lo : hi) + 1.0f;
    }

    TraceThroughModel(&tw);

    *results = tw.trace;
    // Both overlap tests reject anything whose contents miss the mask, so a recorded contact has
    // nonzero contents and zero means nothing was hit.
    results->fraction = tw.trace.c.contents ? 0.0f : 1.0f;
    results->endpos = start;
    results->endAxis = trmAxis;
    if (tw.trace.c.contents) {
        // The contact is reported in world space like a moving trace's.
        vxContactInfo& c = results->c;
        if (modelRotated) {
            c.normal = CM_FromModelSpace(c.normal, modelAxis);
            c.point = CM_FromModelSpace(c.point, modelAxis);
        }
        c.point += modelOrigin;
        // Uses the normal already turned to world space, so it must follow the rotation. A plane
        // (0,0,1) at 10 in a model whose origin is at z = 100 becomes 110.
        c.dist += modelOrigin * c.normal;
    }
    return tw.trace.c.contents;
}

int vxCollisionModelManagerLocal::Contents(const vxVec3& start, const vxTraceModel* trm, const vxMat3& trmAxis,
                                           int contentMask, vxCollisionModelHandle handle, const vxVec3& modelOrigin,
                                           const vxMat3& modelAxis) {
    // A bad handle prints a message and returns 0, which a caller cannot tell from empty space.
    if (handle < 0 || handle > maxModels || handle > CM_MAX_MODELS) {
        common->Printf("vxCollisionModelManagerLocal::Contents: invalid model handle\n");
        return 0;
    }
    if (!models || !models[handle]) {
        common->Printf("vxCollisionModelManagerLocal::Contents: invalid model\n");
        return 0;
    }
    vxTraceResult results;
    return TestTrmAtPosition(&results, start, trm, trmAxis, contentMask, handle, modelOrigin, modelAxis);
}

int vxCollisionModelManagerLocal::Contacts(vxContactInfo* contactsOut, int maxContactsIn, const vxVec3& start,
                                           const vxVec6& dir, float depth, const vxTraceModel* trm,
                                           const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle handle,
                                           const vxVec3& modelOrigin, const vxMat3& modelAxis) {
    // The output list reaches the trace through these members rather than as parameters, so they
    // must be set before Translation runs, and calls cannot be nested.
    contacts = contactsOut;
    maxContacts = maxContactsIn;
    collectContacts = true;
    numContacts = 0;
    // The first three components of dir give the direction, scaled by depth: (0,0,-1) with depth
    // 0.25 moves z from 10 to 9.75.
    const vxVec3 end = start + vxVec3(dir[0], dir[1], dir[2]) * depth;
    vxTraceResult results;
    Translation(&results, start, end, trm, trmAxis, contentMask, handle, modelOrigin, modelAxis);
    // Cleared at once, so that a later ordinary Translation does not collect into the caller's
    // array.
    collectContacts = false;
    maxContacts = 0;
    return numContacts;
}
