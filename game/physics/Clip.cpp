// The clip world's sector tree, its gatherings, statistics and debug drawing.
#include "game/physics/Clip.h"

#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"
#include "renderer/RenderWorld.h"

// Files clip models in a fixed tree of sectors and gathers them back by box. Init builds the tree
// over the world model's bounds, clip models hang their links in its leaves, and Shutdown cuts
// those links loose before the tree and the link pool go. A gathering walks from the root, takes a
// fresh touch count and stamps it on each model it lists, so a model filed in several leaves is
// listed once. The entity gathering and the debug drawing share one scratch array, which the next
// use overwrites. Before Init and after Shutdown gatherings find nothing.
static vxVec3 WindingPoint(const vxFixedWinding& w, int i) { return vxVec3(w[i].x, w[i].y, w[i].z); }

// Builds no tree: the null clipSectors is what IsInitialized and the gatherings test until Init
// has run.
vxClip::vxClip()
    : numTranslations(0),
      numRotations(0),
      numMotions(0),
      numRenderModelTraces(0),
      numContents(0),
      numContacts(0),
      numClipSectors(0),
      clipSectors(nullptr),
      touchCount(-1) {
    worldBounds.Zero();
}

vxClip::~vxClip() {
    // At program end the process-wide cache may be gone before the game object: the scratch
    // models give nothing back to it.
    temporaryClipModel.traceModelIndex = -1;
    // The member models are destroyed after this body, and an index of -1 makes their destructors
    // skip FreeTraceModel.
    defaultClipModel.traceModelIndex = -1;
    delete[] clipSectors;
}

// Nodes are taken from the flat array in preorder: a node, its whole front subtree, then its back
// subtree. The root is therefore element 0, where every walk starts. Twelve levels of splits use
// 2^13 - 1 = 8191 nodes, exactly MAX_SECTORS, so the index needs no check as long as
// numClipSectors starts at 0.
vxClipSector* vxClip::CreateClipSectors_r(int depth, const vxBounds& bounds, vxVec3& maxSector) {
    vxClipSector* anode = &clipSectors[numClipSectors++];
    if (depth == CLIPSECTOR_DEPTH) {
        anode->axis = -1;
        anode->children[0] = anode->children[1] = nullptr;
        // The largest extent is kept for each axis on its own, so the three numbers may come from
        // different leaves. The caller passes maxSector in as zero.
        for (int i = 0; i < 3; i++) {
            if (bounds[1][i] - bounds[0][i] > maxSector[i]) {
                maxSector[i] = bounds[1][i] - bounds[0][i];
            }
        }
        return anode;
    }
    // The longest side is split, and a tie goes to the lower axis: a size of (100, 100, 50) splits
    // on x.
    const vxVec3 size = bounds[1] - bounds[0];
    if (size[0] >= size[1] && size[0] >= size[2]) {
        anode->axis = 0;
    } else if (size[1] >= size[2]) {
        anode->axis = 1;
    } else {
        anode->axis = 2;
    }
    // The plane halves the sector: from -512 to 1536 dist is 512, the front child gets 512 to 1536
    // and the back child -512 to 512.
    anode->dist = 0.5f * (bounds[1][anode->axis] + bounds[0][anode->axis]);
    vxBounds front = bounds;
    vxBounds back = bounds;
    front[0][anode->axis] = back[1][anode->axis] = anode->dist;
    anode->children[0] = CreateClipSectors_r(depth + 1, front, maxSector);
    anode->children[1] = CreateClipSectors_r(depth + 1, back, maxSector);
    return anode;
}

// The load takes a reference in the shared trace-model cache and first gives back the one already
// held, so repeated calls do not pile up references.
void vxClip::LoadDefaultClipModel() {
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    defaultClipModel.LoadTraceModel(trm);
}

// Call this after the cache has been replaced. With the old indices left in place, the next load
// would take a reference away from whatever new entry has the same number.
void vxClip::TraceModelsRestored() {
    // The entries these indices named are gone with the old cache: nothing to free.
    temporaryClipModel.traceModelIndex = -1;
    defaultClipModel.traceModelIndex = -1;
    // Without a tree there is nothing to reload yet, since Init loads the default model itself.
    if (IsInitialized()) {
        LoadDefaultClipModel();
    }
}

void vxClip::Init() {
    // A new map: the world model and every link are new.
    vxClipModel::NoteWorldChange();
    vxVec3 maxSector = zeroVec3;
    delete[] clipSectors;
    // The trailing parentheses zero every sector. CreateClipSectors_r never sets clipLinks and
    // relies on the lists starting empty.
    clipSectors = new vxClipSector[MAX_SECTORS]();
    numClipSectors = 0;
    // The first gathering raises this to 0, which differs from the -1 a newly constructed model
    // carries.
    touchCount = -1;
    // Without a collision model manager the bounds stay a point at the origin, and the tree is
    // still built, with every split at 0.
    worldBounds.Zero();
    if (collisionModelManager) {
        const int worldModel = collisionModelManager->LoadModel("worldMap", false);
        // A world model that gives no handle above 0 falls back to the bounds of model 0.
        collisionModelManager->GetModelBounds(worldModel > 0 ? worldModel : 0, worldBounds);
    }
    CreateClipSectors_r(0, worldBounds, maxSector);
    const vxVec3 size = worldBounds[1] - worldBounds[0];
    gameLocal->Print("map bounds are (%1.1f, %1.1f, %1.1f)\n", size[0], size[1], size[2]);
    gameLocal->Print("max clip sector is (%1.1f, %1.1f, %1.1f)\n", maxSector[0], maxSector[1], maxSector[2]);

    LoadDefaultClipModel();

    numTranslations = numRotations = numMotions = numRenderModelTraces = numContents = numContacts = 0;
}

void vxClip::Shutdown() {
    vxClipModel::NoteWorldChange();
    // Models still linked would keep links into the freed pool: leave them unlinked.
    for (int i = 0; i < numClipSectors && clipSectors; i++) {
        // A model in several leaves is met once for each, and its list head is simply cleared
        // again. The link records themselves stay readable here because their pool is freed only
        // at the end.
        for (vxClipLink* link = clipSectors[i].clipLinks; link; link = link->nextInSector) {
            link->clipModel->clipLinks = nullptr;
        }
    }
    delete[] clipSectors;
    clipSectors = nullptr;
    numClipSectors = 0;
    // Both scratch models give back their references here, and the -1 keeps a later load or
    // destructor from giving them back twice.
    if (temporaryClipModel.traceModelIndex != -1) {
        vxClipModel::FreeTraceModel(temporaryClipModel.traceModelIndex);
        temporaryClipModel.traceModelIndex = -1;
    }
    if (defaultClipModel.traceModelIndex != -1) {
        vxClipModel::FreeTraceModel(defaultClipModel.traceModelIndex);
        defaultClipModel.traceModelIndex = -1;
    }
    // This must follow the loop above, which walks records owned by the pool.
    vxClipModel::FreeLinkPool();
}

// Descends in a loop and recurses only into the front child of a split the box reaches on both
// sides. Touching the plane counts as both: with dist 512, a box from 400 to 511 goes back only,
// while one from 512 to 600 visits both children.
void vxClip::ClipModelsTouchingBounds_r(const vxClipSector* node, const vxBounds& box, int contentMask,
                                        vxClipModel** list, int maxCount, int& count) const {
    while (node->axis != -1) {
        if (box[0][node->axis] > node->dist) {
            node = node->children[0];
        } else if (box[1][node->axis] < node->dist) {
            node = node->children[1];
        } else {
            ClipModelsTouchingBounds_r(node->children[0], box, contentMask, list, maxCount, count);
            node = node->children[1];
        }
    }
    for (const vxClipLink* link = node->clipLinks; link; link = link->nextInSector) {
        vxClipModel* check = link->clipModel;
        // The stamp means the model was already listed from another leaf. A model whose contents
        // are 0 matches no mask.
        if (!check->enabled || check->touchCount == touchCount || !(check->contents & contentMask)) {
            continue;
        }
        const vxBounds& abs = check->absBounds;
        // The comparisons are strict, so boxes that merely share a face still count as touching.
        if (abs[0][0] > box[1][0] || abs[0][1] > box[1][1] || abs[0][2] > box[1][2] || abs[1][0] < box[0][0] ||
            abs[1][1] < box[0][1] || abs[1][2] < box[0][2]) {
            continue;
        }
        // This return ends the current leaf only. Callers up the recursion go on to their other
        // children, so one gathering may print the warning more than once, while the list keeps
        // the first maxCount models.
        if (count >= maxCount) {
            gameLocal->PrintWarning("vxClip::ClipModelsTouchingBounds_r: max count");
            return;
        }
        check->touchCount = touchCount;
        list[count++] = check;
    }
}

int vxClip::ClipModelsTouchingBounds(const vxBounds& bounds, int contentMask, vxClipModel** clipModelList,
                                     int maxCount) const {
    // Inverted bounds, such as cleared ones, touch nothing.
    if (bounds[0][0] > bounds[1][0] || bounds[0][1] > bounds[1][1] || bounds[0][2] > bounds[1][2]) {
        return 0;
    }
    // Between Shutdown and the next Init there is no tree to gather from.
    if (!clipSectors) {
        return 0;
    }
    // Linked bounds are widened by one unit as well, so models up to two units away are listed: a
    // box ending at 10 is searched to 11, and a model starting at 12 is filed from 11. Callers get
    // candidates, not exact hits.
    vxBounds box(bounds[0] - vec3_boxEpsilon, bounds[1] + vec3_boxEpsilon);
    // Unsigned: the mark wraps instead of overflowing.
    touchCount = static_cast<int>(static_cast<unsigned int>(touchCount) + 1u);
    int count = 0;
    ClipModelsTouchingBounds_r(clipSectors, box, contentMask, clipModelList, maxCount, count);
    return count;
}

// Overwrites the shared scratch array. Entities come out in the order their first model was
// gathered.
int vxClip::EntitiesTouchingBounds(const vxBounds& bounds, int contentMask, vxEntity** entityList, int maxCount) const {
    const int count = ClipModelsTouchingBounds(bounds, contentMask, gathered, MAX_GATHER);
    int entCount = 0;
    for (int i = 0; i < count; i++) {
        vxEntity* ent = gathered[i]->entity;
        int j;
        for (j = 0; j < entCount; j++) {
            if (entityList[j] == ent) {
                break;
            }
        }
        if (j < entCount) {
            continue;
        }
        // The limit is tested after the search for duplicates, so a full list warns only when
        // another distinct entity turns up.
        if (entCount >= maxCount) {
            gameLocal->PrintWarning("vxClip::EntitiesTouchingBounds: max count");
            return entCount;
        }
        entityList[entCount++] = ent;
    }
    return entCount;
}

// The answer is null for a null entity, one without physics or one without clip models.
const vxEntity* vxClip::PassOwner(const vxEntity* passEntity) {
    const vxPhysics* physics = passEntity ? passEntity->PhysicsObject() : nullptr;
    if (physics && physics->GetNumClipModels() > 0) {
        return physics->GetClipModel(0)->owner;
    }
    return nullptr;
}

int vxClip::GetTraceClipModels(const vxBounds& bounds, int contentMask, const vxEntity* passEntity,
                               vxClipModel** clipModelList) const {
    return GetTraceClipModels(bounds, contentMask, passEntity, PassOwner(passEntity), clipModelList);
}

// Skipped models become null in place and still count in the returned number, so callers must step
// over null entries. The list needs room for MAX_GATHER models.
int vxClip::GetTraceClipModels(const vxBounds& bounds, int contentMask, const vxEntity* passEntity,
                               const vxEntity* passOwner, vxClipModel** clipModelList) const {
    const int num = ClipModelsTouchingBounds(bounds, contentMask, clipModelList, MAX_GATHER);
    if (!passEntity) {
        return num;
    }
    for (int i = 0; i < num; i++) {
        const vxClipModel* cm = clipModelList[i];
        // The null test on passOwner keeps an absent owner from matching a model that has no
        // entity.
        if (cm->entity == passEntity || (passOwner && cm->entity == passOwner)) {
            clipModelList[i] = nullptr;
        } else if (cm->owner && (cm->owner == passEntity || cm->owner == passOwner)) {
            // With a projectile as the pass entity and its shooter as the owner, this also drops
            // the shooter's other projectiles.
            clipModelList[i] = nullptr;
        }
    }
    return num;
}

// The counts are those since the previous call or the last Init, because printing resets them.
void vxClip::PrintStatistics() {
    gameLocal->Print("t = %-3d, r = %-3d, m = %-3d, render = %-3d, contents = %-3d, contacts = %-3d\n", numTranslations,
                     numRotations, numMotions, numRenderModelTraces, numContents, numContacts);
    numTranslations = numRotations = numMotions = numRenderModelTraces = numContents = numContacts = 0;
}

void vxClip::DrawClipModels(const vxVec3& eye, float radius, const vxEntity* passEntity) {
    if (radius < 0.0f) {
        return;
    }
    const vxBounds bounds(eye - vxVec3(radius, radius, radius), eye + vxVec3(radius, radius, radius));
    const int num = ClipModelsTouchingBounds(bounds, MASK_ALL, gathered, MAX_GATHER);
    for (int i = 0; i < num; i++) {
        const vxClipModel* clipModel = gathered[i];
        if (clipModel->entity == passEntity) {
            continue;
        }
        // A render model has no collision model to draw, so its box stands in for it. That box is
        // already in world space, hence the zero origin.
        if (clipModel->renderModelHandle != -1) {
            gameLocal->DebugBounds(vxVec4(0, 1, 1, 1), clipModel->absBounds[0], clipModel->absBounds[1], zeroVec3, 0);
        } else if (collisionModelManager) {
            collisionModelManager->DrawModel(clipModel->Handle(), clipModel->origin, clipModel->axis, eye, radius);
        }
    }
}

// A null clipModel means the world, which is model 0 and whose features need no transform.
bool vxClip::GetModelContactFeature(const vxContactInfo& contact, const vxClipModel* clipModel,
                                    vxFixedWinding& winding) const {
    winding.Clear();
    if (clipModel && clipModel->renderModelHandle != -1) {
        winding += contact.point;
        return true;
    }
    int handle = 0;
    if (clipModel) {
        handle = clipModel->traceModelIndex != -1
                     ? collisionModelManager->SetupTrmModel(*clipModel->GetTraceModel(), clipModel->material)
                     : clipModel->collisionModelHandle;
    }
    vxVec3 start, end;
    // The contact type says which feature modelFeature numbers: an edge gives two points, a model
    // vertex one, and a trace vertex the whole polygon it met. Other types leave the winding
    // empty.
    switch (contact.type) {
        case ContactEdgeEdge:
            collisionModelManager->GetModelEdge(handle, contact.modelFeature, start, end);
            winding += start;
            winding += end;
            break;
        case ContactModelVertex:
            collisionModelManager->GetModelVertex(handle, contact.modelFeature, start);
            winding += start;
            break;
        case ContactTraceVertex: collisionModelManager->GetModelPolygon(handle, contact.modelFeature, winding); break;
        default: break;
    }
    if (clipModel) {
        for (int i = 0; i < winding.GetNumPoints(); i++) {
            // Features come back in the model's own space, so each point is rotated by the axis
            // and then moved by the origin.
            const vxVec3 p = WindingPoint(winding, i) * clipModel->axis + clipModel->origin;
            winding[i].x = p.x;
            winding[i].y = p.y;
            winding[i].z = p.z;
        }
    }
    return true;
}

bool vxClip::DrawModelContactFeature(const vxContactInfo& contact, const vxClipModel* clipModel, int lifetime) const {
    vxFixedWinding winding;
    if (!GetModelContactFeature(contact, clipModel, winding)) {
        return false;
    }
    vxMat3 frame = contact.normal.ToMat3();
    const vxVec4 cyan(0, 1, 1, 1);
    const vxVec4 white(1, 1, 1, 1);
    if (winding.GetNumPoints() == 1) {
        const vxVec3 p = WindingPoint(winding, 0);
        gameLocal->DebugLine(cyan, p, p + 2.0f * frame[0], lifetime, false);
        gameLocal->DebugLine(white, p - frame[1], p + frame[1], lifetime, false);
        gameLocal->DebugLine(white, p - frame[2], p + frame[2], lifetime, false);
    } else {
        for (int i = 0; i < winding.GetNumPoints(); i++) {
            gameLocal->DebugLine(cyan, WindingPoint(winding, i),
                                 WindingPoint(winding, (i + 1) % winding.GetNumPoints()), lifetime, false);
        }
    }
    // Two rows are negated rather than one, which keeps the frame's handedness. Subtracting the
    // negated third row below then moves the text along that row's original direction.
    frame[0] = -frame[0];
    frame[2] = -frame[2];
    const char* name =
        contact.material && collisionMaterials ? collisionMaterials->GetMaterialName(contact.material) : "";
    gameLocal->DrawText(name, winding.GetCenter() - 4.0f * frame[2], 0.1f, white, frame, 1, 5000, false);
    return true;
}
