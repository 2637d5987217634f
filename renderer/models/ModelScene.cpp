// Release of the imported scenes.
#include "renderer/models/ModelScene.h"

#include "core/lib/Heap.h"

vxAseModel::~vxAseModel() {
    for (int i = 0; i < materials.Num(); i++) {
        Mem_Free(materials[i]);
    }
    for (int i = 0; i < objects.Num(); i++) {
        vxAseMesh& mesh = objects[i]->mesh;
        Mem_Free(mesh.vertexes);
        Mem_Free(mesh.tVertexes);
        Mem_Free(mesh.faces);
        Mem_Free(objects[i]);
    }
}

void FreeAseModel(vxAseModel* model) { delete model; }

vxLwoLayer::~vxLwoLayer() {
    for (int i = 0; i < vmaps.Num(); i++) {
        delete vmaps[i];
    }
}

vxLwoObject::~vxLwoObject() {
    delete layer;
    for (int i = 0; i < surfaces.Num(); i++) {
        delete surfaces[i];
    }
}

void FreeLwoObject(vxLwoObject* object) { delete object; }

vxMayaModel::~vxMayaModel() {
    for (int i = 0; i < materials.Num(); i++) {
        Mem_Free(materials[i]);
    }
    for (int i = 0; i < meshes.Num(); i++) {
        vxMayaMesh* mesh = meshes[i];
        Mem_Free(mesh->vertexes);
        Mem_Free(mesh->tvertexes);
        Mem_Free(mesh->colors);
        Mem_Free(mesh->faces);
        Mem_Free(mesh);
    }
}

void FreeMayaModel(vxMayaModel* model) { delete model; }
