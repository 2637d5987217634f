// The trace-model slot (a collision model refilled from any trace model without allocating), the
// way back from a small closed model to a trace model, and models made from render models.
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"

// Keeps one reserved model in the handle table for trace models, and converts between collision
// models, trace models and render meshes. The slot is prepared with polygons and a brush at
// maximum size; each setup call then overwrites its arrays and relinks those polygons and the
// brush under a single leaf node, so a new shape replaces the previous one behind the same handle.
// In the other direction, a loaded model's tree is flattened into fixed-size arrays and accepted
// if it is closed. Render meshes are counted, turned into polygons triangle by triangle, and then
// sorted into a tree. Preparing the slot has to come before filling it, and releasing it undoes
// the preparation.
void vxCollisionModelManagerLocal::PrepareTraceModelSlot() {
    vxCollisionModel* model = NewModel();
    models[CM_TRACE_MODEL_HANDLE] = model;
    model->name = "traceModel";
    model->root = NewNode(model, 1);
    memset(model->root, 0, sizeof(*model->root));
    // Axis -1 marks a leaf. The cleared memory alone would leave axis 0, which tree walks such as
    // CopyTreePolygons read as a split node.
    model->root->axis = -1;
    model->vertices = static_cast<vxCollisionVertex*>(
        Mem_ClearedAlloc(MAX_TRACE_MODEL_VERTICES * static_cast<int>(sizeof(vxCollisionVertex))));
    model->maxVertices = MAX_TRACE_MODEL_VERTICES;
    // The extra entry is there because trace model edges are numbered from 1. Polygons refer to
    // edges by signed index, the sign giving the direction, and 0 could not carry a sign.
    model->edges = static_cast<vxCollisionEdge*>(
        Mem_ClearedAlloc((MAX_TRACE_MODEL_EDGES + 1) * static_cast<int>(sizeof(vxCollisionEdge))));
    model->maxEdges = MAX_TRACE_MODEL_EDGES + 1;

    // SetupTrmModel falls back on this material when its caller passes none.
    traceMaterial = collisionMaterials->FindMaterial("_tracemodel", false);
    if (!traceMaterial) {
        common->FatalError("_tracemodel material not found");
    }
    for (int i = 0; i < MAX_TRACE_MODEL_POLYGONS; i++) {
        tracePolygonRefs[i] = NewPolygonRef(model, MAX_TRACE_MODEL_POLYGONS);
        vxCollisionPolygon* p = NewPolygon(model, MAX_TRACE_MODEL_POLYGON_EDGES);
        p->bounds.Clear();
        p->plane.Zero();
        p->visitStamp = 0;
        p->contents = -1;
        p->material = traceMaterial;
        p->numEdges = 0;
        tracePolygonRefs[i]->p = p;
    }
    traceBrushRef = NewBrushRef(model, 1);
    vxCollisionBrush* b = NewBrush(model, MAX_TRACE_MODEL_POLYGONS);
    b->primitiveIndex = 0;
    b->bounds.Clear();
    b->visitStamp = 0;
    b->contents = -1;
    b->numPlanes = 0;
    b->material = nullptr;
    traceBrushRef->b = b;
}

void vxCollisionModelManagerLocal::ReleaseTraceModelSlot() {
    vxCollisionModel* model = models ? models[CM_TRACE_MODEL_HANDLE] : nullptr;
    if (!model) {
        return;
    }
    for (int i = 0; i < MAX_TRACE_MODEL_POLYGONS; i++) {
        if (tracePolygonRefs[i] && tracePolygonRefs[i]->p) {
            // The prepared polygons were made for 16 edges whatever they hold now.
            tracePolygonRefs[i]->p->numEdges = MAX_TRACE_MODEL_POLYGON_EDGES;
            ReleasePolygon(model, tracePolygonRefs[i]->p);
            tracePolygonRefs[i]->p = nullptr;
        }
    }
    if (traceBrushRef && traceBrushRef->b) {
        // As with the polygons, the count goes back to the size the brush was created with, since
        // SetupTrmModel may have lowered it.
        traceBrushRef->b->numPlanes = MAX_TRACE_MODEL_POLYGONS;
        ReleaseBrush(model, traceBrushRef->b);
        traceBrushRef->b = nullptr;
    }
    // The root may still link the refs of the last shape. Emptying both lists before the model is
    // released keeps the tree from leading to polygons and a brush that are already gone.
    model->root->polygons = nullptr;
    model->root->brushes = nullptr;
    ReleaseModel(model);
    models[CM_TRACE_MODEL_HANDLE] = nullptr;
}

// Refills the slot and returns its handle in every case, even when nothing could be set up. The
// result lasts until the next call, which overwrites the same vertices, edges and polygons, so two
// trace models cannot be held here at once.
vxCollisionModelHandle vxCollisionModelManagerLocal::SetupTrmModel(const vxTraceModel& trm,
                                                                   const vxMaterial* material) {
    vxCollisionModel* model = models ? models[CM_TRACE_MODEL_HANDLE] : nullptr;
    if (!model) {
        // Before any map there is no slot to fill.
        return CM_TRACE_MODEL_HANDLE;
    }
    if (!material) {
        material = traceMaterial;
    }
    // Unlinking the previous shape comes before the validity test, so an invalid or polygon-less
    // trace model leaves an empty model rather than the old one.
    model->root->polygons = nullptr;
    model->root->brushes = nullptr;
    if (trm.type == TRACEMODEL_INVALID || !trm.numPolygons) {
        return CM_TRACE_MODEL_HANDLE;
    }
    model->numVertices = trm.numVertices;
    for (int i = 0; i < trm.numVertices; i++) {
        model->vertices[i].pos = trm.vertices[i];
        // Side bits cached for the previous shape's vertex say nothing about the new position, so
        // they are marked invalid here and for the edges below.
        model->vertices[i].sideBitsValid = 0;
    }
    model->numEdges = trm.numEdges;
    for (int i = 1; i <= trm.numEdges; i++) {
        vxCollisionEdge& e = model->edges[i];
        e.vertexIndex[0] = trm.edges[i].vertex[0];
        e.vertexIndex[1] = trm.edges[i].vertex[1];
        e.normal = trm.edges[i].normal;
        e.isInternal = 0;
        e.sideBitsValid = 0;
    }
    model->numPolygons = trm.numPolygons;
    for (int i = 0; i < trm.numPolygons; i++) {
        vxCollisionPolygon* p = tracePolygonRefs[i]->p;
        const vxTraceModelPolygon& tp = trm.polygons[i];
        p->numEdges = tp.numEdges;
        memcpy(p->edges, tp.edges, tp.numEdges * sizeof(int));
        p->plane.SetNormal(tp.normal);
        // A trace model polygon stores the distance in normal * x = dist, while a plane stores
        // normal * x + d = 0, hence the sign change. A top face at z = 8 has dist 8 and d -8.
        p->plane.d = -tp.dist;
        p->bounds = tp.bounds;
        p->material = material;
        // The ref is pushed on the head of the list, so polygons 0, 1, 2 end up linked as 2, 1, 0.
        // Relinking existing refs is what avoids an allocation.
        tracePolygonRefs[i]->next = model->root->polygons;
        model->root->polygons = tracePolygonRefs[i];
    }
    // A brush is an intersection of half spaces, so it can stand for a convex shape alone; other
    // shapes are left with polygons and no brush. The planes are copied from the slot's polygons,
    // so the loop above has to run first.
    if (trm.convex) {
        vxCollisionBrush* b = traceBrushRef->b;
        b->numPlanes = trm.numPolygons;
        for (int i = 0; i < trm.numPolygons; i++) {
            b->planes[i] = tracePolygonRefs[i]->p->plane;
        }
        b->bounds = trm.bounds;
        traceBrushRef->next = model->root->brushes;
        model->root->brushes = traceBrushRef;
    }
    model->bounds = trm.bounds;
    model->isConvex = trm.convex;
    return CM_TRACE_MODEL_HANDLE;
}

bool vxCollisionModelManagerLocal::TrmFromModel(const char* modelName, vxTraceModel& trm) {
    const vxCollisionModelHandle handle = LoadModel(modelName, false);
    if (!handle) {
        common->Printf("vxCollisionModelManagerLocal::TrmFromModel: model %s not found.\n", modelName);
        return false;
    }
    return TraceModelFromCollisionModel(models[handle], trm);
}

// Walks down the first child in the loop and recurses into the second. A polygon may be linked
// from several nodes, so the stamp lets it be copied once; the caller must raise visitCounter
// beforehand or old stamps would hide polygons. When the array is full, tooMany ends the walk at
// every level.
static void CopyTreePolygons(const vxCollisionNode* node, int visitCounter, vxTraceModel& trm, bool& tooMany) {
    for (; node && !tooMany; node = node->axis == -1 ? nullptr : node->children[0]) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* p = ref->p;
            if (!p || p->visitStamp == visitCounter) {
                continue;
            }
            p->visitStamp = visitCounter;
            if (trm.numPolygons >= MAX_TRACE_MODEL_POLYGONS) {
                tooMany = true;
                return;
            }
            vxTraceModelPolygon& tp = trm.polygons[trm.numPolygons++];
            tp.normal = p->plane.Normal();
            tp.dist = -p->plane.d;
            tp.numEdges = p->numEdges < MAX_TRACE_MODEL_POLYGON_EDGES ? p->numEdges : MAX_TRACE_MODEL_POLYGON_EDGES;
            memcpy(tp.edges, p->edges, tp.numEdges * sizeof(int));
            tp.bounds = p->bounds;
        }
        if (node->axis != -1) {
            CopyTreePolygons(node->children[1], visitCounter, trm, tooMany);
        }
    }
}

// Succeeds when the model fits the trace model's fixed arrays and each edge is shared by exactly
// two polygons. A failure can come after polygons, vertices and edges were copied, so trm must not
// be used when this returns false. The model itself is changed only in its visit stamps.
bool vxCollisionModelManagerLocal::TraceModelFromCollisionModel(vxCollisionModel* model, vxTraceModel& trm) {
    auto fail = [&](const char* fmt) {
        common->Printf(fmt, model->name.c_str());
        PrintModelStatistics(model);
        return false;
    };
    // Both counts are tested before any copying because the loops below run to the model's counts
    // without further checks.
    if (model->numVertices > MAX_TRACE_MODEL_VERTICES) {
        return fail("vxCollisionModelManagerLocal::TrmFromModel: model %s has too many vertices.\n");
    }
    if (model->numEdges > MAX_TRACE_MODEL_EDGES + 1) {
        return fail("vxCollisionModelManagerLocal::TrmFromModel: model %s has too many edges.\n");
    }
    trm.type = TRACEMODEL_CUSTOM;
    trm.numVertices = 0;
    trm.numEdges = 1;
    trm.numPolygons = 0;
    trm.bounds.Clear();
    visitCounter++;
    bool tooMany = false;
    CopyTreePolygons(model->root, visitCounter, trm, tooMany);
    if (tooMany) {
        return fail("vxCollisionModelManagerLocal::TrmFromModel: model %s has too many polygons.\n");
    }
    for (int i = 0; i < model->numVertices; i++) {
        trm.vertices[i] = model->vertices[i].pos;
        trm.bounds.AddPoint(trm.vertices[i]);
    }
    trm.numVertices = model->numVertices;
    for (int i = 0; i < model->numEdges; i++) {
        trm.edges[i].vertex[0] = model->edges[i].vertexIndex[0];
        trm.edges[i].vertex[1] = model->edges[i].vertexIndex[1];
    }
    // The model's count takes in the unused entry 0 and the trace model's does not: a box with 13
    // entries gives 12 edges.
    trm.numEdges = model->numEdges > 0 ? model->numEdges - 1 : 0;
    int uses[MAX_TRACE_MODEL_EDGES + 1] = {};
    for (int i = 0; i < trm.numPolygons; i++) {
        for (int j = 0; j < trm.polygons[i].numEdges; j++) {
            // The sign only tells which way the polygon runs along the edge, so it is dropped for
            // counting.
            const int e = std::abs(trm.polygons[i].edges[j]);
            if (e <= MAX_TRACE_MODEL_EDGES) {
                uses[e]++;
            }
        }
    }
    for (int i = 1; i <= trm.numEdges; i++) {
        // In a closed box, 6 faces of 4 edges make 24 uses, two for each of the 12 edges. One use
        // means an open border, and three or more mean that several sheets meet there.
        if (uses[i] != 2) {
            return fail(
                "vxCollisionModelManagerLocal::TrmFromModel: model %s has dangling edges, the model has to be an "
                "enclosed hull.\n");
        }
    }
    trm.convex = true;
    for (int i = 0; i < trm.numPolygons && trm.convex; i++) {
        for (int j = 0; j < trm.numVertices; j++) {
            // A vertex in front of any face makes the hull concave. For a top face with normal (0,
            // 0, 1) and dist 8, a vertex at z = 8 gives 0 and passes, while one at z = 9 gives 1
            // and fails. The 0.01 margin absorbs rounding.
            if (trm.polygons[i].normal * trm.vertices[j] - trm.polygons[i].dist > 0.01f) {
                trm.convex = false;
                break;
            }
        }
    }
    trm.offset = (trm.bounds[0] + trm.bounds[1]) * 0.5f;
    // Runs last because it works on the edges and polygons copied above.
    trm.ComputeEdgeNormals();
    return true;
}

namespace {

// The extensions of the model files the render model manager reads as static models; an MD5
// mesh loaded that way has "md5meshs".
const char* const RENDER_MODEL_EXTENSIONS[] = {"ase", "lwo", "ma",  "md5meshs", "obj", "dae",
                                               "psk", "iqm", "smd", "gltf",     "glb"};

bool IsRenderModelFile(const char* fileName) {
    vxStr extension;
    vxStr(fileName).ExtractFileExtension(extension);
    for (const char* known : RENDER_MODEL_EXTENSIONS) {
        if (vxStr::CompareNoCase(extension.c_str(), known) == 0) {
            return true;
        }
    }
    return false;
}

// The two contents a surface may have without colliding: area portals and no-CSG.
const int CM_NONCOLLIDING_CONTENTS = CONTENTS_AREAPORTAL | CONTENTS_NOCSG;

// Which surfaces collide: those marked "collision" when the model has any, else all, and of
// those only the ones whose contents hold more than the non-colliding flags.
bool SurfaceCollides(const modelSurface_t* surface, bool collisionSurfacesOnly) {
    if (!surface || !surface->geometry) {
        return false;
    }
    if (collisionSurfacesOnly && !(collisionMaterials->GetSurfaceFlags(surface->material) & SURF_COLLISION)) {
        return false;
    }
    // A surface with just the area portal flag is masked to 0 and skipped; one with that flag and
    // another content bit still collides.
    return (collisionMaterials->GetContentFlags(surface->material) & ~CM_NONCOLLIDING_CONTENTS) != 0;
}

// The caller guarantees that first + 2 is inside the index array; this tests the vertex numbers
// stored there.
bool TriangleIndexesValid(const triSurf_t* tri, int first) {
    for (int k = first; k < first + 3; k++) {
        if (tri->indexes[k] < 0 || tri->indexes[k] >= tri->numVerts) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Returns null when the extension is not in the list or the render model manager does not accept
// the file. Otherwise it returns a new model, which may have no polygons if no surface collides.
vxCollisionModel* vxCollisionModelManagerLocal::ModelFromRenderModel(const char* fileName) {
    if (!IsRenderModelFile(fileName) || !renderModelManager || !renderModelManager->CheckModel(fileName)) {
        return nullptr;
    }
    const vxRenderModel* renderModel = renderModelManager->FindModel(fileName);
    vxCollisionModel* model = NewModel();
    model->name = fileName;
    model->root = NewNode(model, 8);
    memset(model->root, 0, sizeof(*model->root));
    model->root->axis = -1;
    const vxBounds bounds = renderModel->Bounds(nullptr);

    bool collisionSurfacesOnly = false;
    for (int i = 0; i < renderModel->NumSurfaces(); i++) {
        const modelSurface_t* surface = renderModel->Surface(i);
        if (surface && (collisionMaterials->GetSurfaceFlags(surface->material) & SURF_COLLISION)) {
            // One marked surface is enough to shut out all unmarked ones, so the whole model has
            // to be scanned before any surface is counted or converted.
            collisionSurfacesOnly = true;
        }
    }
    // Sizes for the worst case in which triangles share nothing: one edge per index, three per
    // triangle. The sums are 64-bit so that adding many surfaces cannot overflow before the clamp
    // to 16777216.
    long long maxVertices = 0;
    long long maxEdges = 0;
    for (int i = 0; i < renderModel->NumSurfaces(); i++) {
        const modelSurface_t* surface = renderModel->Surface(i);
        if (SurfaceCollides(surface, collisionSurfacesOnly)) {
            maxVertices += surface->geometry->numVerts;
            maxEdges += surface->geometry->numIndexes;
        }
    }
    const long long capLimit = 1 << 24;
    model->maxVertices = static_cast<int>(maxVertices < capLimit ? maxVertices : capLimit);
    model->maxEdges = static_cast<int>(maxEdges < capLimit ? maxEdges : capLimit);
    // At least one element is requested, so a model without colliding surfaces does not ask for
    // zero bytes.
    model->vertices = static_cast<vxCollisionVertex*>(Mem_ClearedAlloc(
        (model->maxVertices > 0 ? model->maxVertices : 1) * static_cast<int>(sizeof(vxCollisionVertex))));
    model->edges = static_cast<vxCollisionEdge*>(
        Mem_ClearedAlloc((model->maxEdges > 0 ? model->maxEdges : 1) * static_cast<int>(sizeof(vxCollisionEdge))));

    // The build tables are shared working storage: they are allocated, sized and reset before the
    // first polygon, and freed once the model is finished.
    AllocBuildTables();
    cm_vertexHash->ResizeIndex(model->maxVertices);
    cm_edgeHash->ResizeIndex(model->maxEdges);
    ResetBuildHashes(bounds);
    for (int i = 0; i < renderModel->NumSurfaces(); i++) {
        const modelSurface_t* surface = renderModel->Surface(i);
        if (!SurfaceCollides(surface, collisionSurfacesOnly)) {
            continue;
        }
        const triSurf_t* tri = surface->geometry;
        // Leftover indexes that do not fill a triangle are ignored: with 8 indexes, j takes 0 and
        // 3, and 6 fails the test.
        for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
            if (!TriangleIndexesValid(tri, j)) {
                continue;
            }
            // The render model's winding order is the reverse of the collision model's.
            vxFixedWinding w;
            w.AddPoint(tri->verts[tri->indexes[j + 2]].position);
            w.AddPoint(tri->verts[tri->indexes[j + 1]].position);
            w.AddPoint(tri->verts[tri->indexes[j + 0]].position);
            vxPlane plane;
            w.GetPlane(plane);
            // The points were added in reverse, so GetPlane's result is negated before it is
            // passed on. Point order and plane sign depend on each other and have to be changed
            // together.
            plane = -plane;
            PolygonFromWinding(model, &w, plane, surface->material, 1);
        }
    }
    // The tree is built after every triangle has been added, and its root replaces the single leaf
    // used while collecting.
    model->root = BuildAxialTree(model, model->root);
    // No convexity test is made on a render mesh, so it is treated as non-convex whatever its
    // shape.
    model->isConvex = false;
    FinishBuiltModel(model);
    FreeBuildTables();
    common->Printf("loaded collision model %s\n", model->name.c_str());
    return model;
}
