// The trace-model slot (a collision model refilled from any trace model without allocating), the
// way back from a small closed model to a trace model, and models made from render models.
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"

void vxCollisionModelManagerLocal::PrepareTraceModelSlot() {
    vxCollisionModel* model = NewModel();
    models[CM_TRACE_MODEL_HANDLE] = model;
    model->name = "traceModel";
    model->root = NewNode(model, 1);
    memset(model->root, 0, sizeof(*model->root));
    model->root->axis = -1;
    model->vertices = static_cast<vxCollisionVertex*>(
        Mem_ClearedAlloc(MAX_TRACE_MODEL_VERTICES * static_cast<int>(sizeof(vxCollisionVertex))));
    model->maxVertices = MAX_TRACE_MODEL_VERTICES;
    model->edges = static_cast<vxCollisionEdge*>(
        Mem_ClearedAlloc((MAX_TRACE_MODEL_EDGES + 1) * static_cast<int>(sizeof(vxCollisionEdge))));
    model->maxEdges = MAX_TRACE_MODEL_EDGES + 1;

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
        traceBrushRef->b->numPlanes = MAX_TRACE_MODEL_POLYGONS;
        ReleaseBrush(model, traceBrushRef->b);
        traceBrushRef->b = nullptr;
    }
    model->root->polygons = nullptr;
    model->root->brushes = nullptr;
    ReleaseModel(model);
    models[CM_TRACE_MODEL_HANDLE] = nullptr;
}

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
    model->root->polygons = nullptr;
    model->root->brushes = nullptr;
    if (trm.type == TRACEMODEL_INVALID || !trm.numPolygons) {
        return CM_TRACE_MODEL_HANDLE;
    }
    model->numVertices = trm.numVertices;
    for (int i = 0; i < trm.numVertices; i++) {
        model->vertices[i].pos = trm.vertices[i];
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
        p->plane.d = -tp.dist;
        p->bounds = tp.bounds;
        p->material = material;
        tracePolygonRefs[i]->next = model->root->polygons;
        model->root->polygons = tracePolygonRefs[i];
    }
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

bool vxCollisionModelManagerLocal::TraceModelFromCollisionModel(vxCollisionModel* model, vxTraceModel& trm) {
    auto fail = [&](const char* fmt) {
        common->Printf(fmt, model->name.c_str());
        PrintModelStatistics(model);
        return false;
    };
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
    trm.numEdges = model->numEdges > 0 ? model->numEdges - 1 : 0;
    int uses[MAX_TRACE_MODEL_EDGES + 1] = {};
    for (int i = 0; i < trm.numPolygons; i++) {
        for (int j = 0; j < trm.polygons[i].numEdges; j++) {
            const int e = std::abs(trm.polygons[i].edges[j]);
            if (e <= MAX_TRACE_MODEL_EDGES) {
                uses[e]++;
            }
        }
    }
    for (int i = 1; i <= trm.numEdges; i++) {
        if (uses[i] != 2) {
            return fail(
                "vxCollisionModelManagerLocal::TrmFromModel: model %s has dangling edges, the model has to be an "
                "enclosed hull.\n");
        }
    }
    trm.convex = true;
    for (int i = 0; i < trm.numPolygons && trm.convex; i++) {
        for (int j = 0; j < trm.numVertices; j++) {
            if (trm.polygons[i].normal * trm.vertices[j] - trm.polygons[i].dist > 0.01f) {
                trm.convex = false;
                break;
            }
        }
    }
    trm.offset = (trm.bounds[0] + trm.bounds[1]) * 0.5f;
    trm.ComputeEdgeNormals();
    return true;
}

// The render model interface gives no surfaces yet, so no render model becomes a collision model.
vxCollisionModel* vxCollisionModelManagerLocal::ModelFromRenderModel(const char*) { return nullptr; }
