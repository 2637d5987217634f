// Clip models, the shared trace-model cache and the link pool.
#include "game/physics/ClipModel.h"

#include <cmath>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "game/EntityIndex.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipBits.h"
#include "renderer/RenderWorld.h"

// Gives each clip model its shape, places it in the world and files it in the leaves of the clip
// world's sector tree. The shape comes from a collision model, a cached trace model or a render
// model, and loading one kind drops the others. Trace models live in a process-wide cache that
// models refer to by index and reference count, and links come from a process-wide pool. Link
// stores the placement and then either moves existing links to the front or relinks from scratch
// through Relink. Changes to linked models move counters that tell kept sweeps they are out of
// date. In a load, the trace-model cache must be restored before the models that index into it.
const vxVec3 vec3_boxEpsilon(1.0f, 1.0f, 1.0f);

// Kept sweeps compare themselves with these counts, and 0 is their mark for nothing kept, so both
// start at 1. LinkedInPlace moves changeCount alone: it alters only the order of models, which
// some kept answers do not depend on.
uint64_t vxClipModel::changeCount = 1;
uint64_t vxClipModel::placementCount = 1;

// ---- link pool ----

namespace {

const int LINK_BLOCK_SIZE = 1024;

// The link must stay the first member, because Free turns a link pointer back into its slot by a
// cast. nextFree has a meaning only while the slot is on the free list.
struct vxClipLinkSlot {
    vxClipLink link;
    vxClipLinkSlot* nextFree;
};

// Blocks are chained so that Shutdown can find them all. None is given back before that, even when
// every slot in it is free.
struct vxClipLinkBlock {
    vxClipLinkBlock* previous;
    vxClipLinkSlot slots[LINK_BLOCK_SIZE];
};

struct vxClipLinkPool {
    vxClipLinkBlock* blocks = nullptr;
    vxClipLinkSlot* freeList = nullptr;
    // Counts slots in all blocks, while used counts those handed out.
    int allocated = 0;
    int used = 0;

    // Writes none of the link's own fields, which may still hold an earlier use's values:
    // LinkSectors_r fills them in.
    vxClipLink* Alloc() {
        if (!freeList) {
            vxClipLinkBlock* block = new vxClipLinkBlock;
            block->previous = blocks;
            blocks = block;
            // Filling from the last slot down puts slot 0 at the head, so a new block is handed
            // out in ascending order of address.
            for (int i = LINK_BLOCK_SIZE - 1; i >= 0; i--) {
                block->slots[i].nextFree = freeList;
                freeList = &block->slots[i];
            }
            allocated += LINK_BLOCK_SIZE;
        }
        vxClipLinkSlot* slot = freeList;
        freeList = slot->nextFree;
        used++;
        return &slot->link;
    }

    void Free(vxClipLink* link) {
        // The link is the slot's first member.
        vxClipLinkSlot* slot = reinterpret_cast<vxClipLinkSlot*>(link);
        // The slot goes to the head of the list, so the last link freed is the first reused.
        slot->nextFree = freeList;
        freeList = slot;
        used--;
    }

    // Frees the blocks whether or not links are still handed out, so nobody may follow a link
    // afterwards. The clip world's Shutdown clears its models' list heads first. The pool can be
    // used again at once, as the next Alloc starts a new block.
    void Shutdown() {
        while (blocks) {
            vxClipLinkBlock* previous = blocks->previous;
            delete blocks;
            blocks = previous;
        }
        freeList = nullptr;
        allocated = 0;
        used = 0;
    }

    ~vxClipLinkPool() { Shutdown(); }
};

vxClipLinkPool linkPool;

// ---- trace-model cache ----

struct vxTraceModelCacheEntry {
    vxTraceModel trm;
    // Falling to 0 does not remove the entry: it stays, under the same index, until the whole
    // cache is cleared.
    int refCount;
    // Volume, center and inertia are worked out once for density 1 and scaled when a model asks
    // for its mass.
    float volume;
    vxVec3 centerOfMass;
    vxMat3 inertiaTensor;
};

struct vxTraceModelCache {
    // Entries are held by pointer, so the address of a cached trace model stays good while the
    // list grows. An entry's position here is the index models keep.
    vxList<vxTraceModelCacheEntry*> entries;
    vxHashIndex hash;
    vxTraceModelCache() : entries(16), hash(1024, 1024) {}
    ~vxTraceModelCache() { Clear(); }
    // Deletes entries whatever their reference counts, so every index taken before this call loses
    // its meaning.
    void Clear() {
        for (int i = 0; i < entries.Num(); i++) {
            delete entries[i];
        }
        entries.Clear();
        hash.Free();
    }
};

vxTraceModelCache traceModelCache;

// Infinities are refused as well as NaNs.
bool IsFiniteBounds(const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (!std::isfinite(b[0][i]) || !std::isfinite(b[1][i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

int vxClipModel::NumLinksAllocated() { return linkPool.allocated; }
int vxClipModel::NumLinksUsed() { return linkPool.used; }
void vxClipModel::FreeLinkPool() { linkPool.Shutdown(); }

// The key only narrows the search, and Compare decides whether two trace models are equal. With 6
// polygons, 8 vertices and 12 edges the counts give 6 ^ 128 ^ 48 = 182, before the type and the
// bits of the lower bounds are mixed in.
int vxClipModel::GetTraceModelHashKey(const vxTraceModel& trm) {
    const vxVec3& v = trm.bounds[0];
    return (trm.numPolygons << 0) ^ (trm.numVertices << 4) ^ (trm.numEdges << 2) ^ (static_cast<int>(trm.type) << 8) ^
           static_cast<int>(vxClipBits::FloatBits(v.x) ^ vxClipBits::FloatBits(v.y) ^ vxClipBits::FloatBits(v.z));
}

// Each call takes one reference that the caller must return through FreeTraceModel. An equal shape
// gives back the existing index, even when its count had dropped to 0.
int vxClipModel::AllocTraceModel(const vxTraceModel& trm) {
    const int hashKey = GetTraceModelHashKey(trm);
    for (int i = traceModelCache.hash.First(hashKey); i >= 0; i = traceModelCache.hash.Next(i)) {
        if (traceModelCache.entries[i]->trm.Compare(trm)) {
            traceModelCache.entries[i]->refCount++;
            return i;
        }
    }
    vxTraceModelCacheEntry* entry = new vxTraceModelCacheEntry;
    entry->trm = trm;
    entry->trm.GetMassProperties(1.0f, entry->volume, entry->centerOfMass, entry->inertiaTensor);
    entry->refCount = 1;
    const int index = traceModelCache.entries.Append(entry);
    // The position in the list is what gets hashed, so a later search goes from key to index to
    // entry.
    traceModelCache.hash.Add(hashKey, index);
    return index;
}

// Only counts down. Indices held elsewhere stay valid, and the shape's mass properties need not be
// worked out again if it returns. An index out of range or without references gets a warning and
// changes nothing.
void vxClipModel::FreeTraceModel(int index) {
    if (index < 0 || index >= traceModelCache.entries.Num() || traceModelCache.entries[index]->refCount <= 0) {
        gameLocal->PrintWarning("vxClipModel::FreeTraceModel: tried to free uncached trace model");
        return;
    }
    traceModelCache.entries[index]->refCount--;
}

// The index is not checked, so callers test for -1 first. The pointer holds until the cache is
// cleared.
const vxTraceModel* vxClipModel::GetCachedTraceModel(int index) { return &traceModelCache.entries[index]->trm; }

// Models that still hold an index must drop it without freeing it, as the clip world does in
// TraceModelsRestored.
void vxClipModel::ClearTraceModelCache() {
    // A new entry may take a freed one's address.
    NoteWorldChange();
    traceModelCache.Clear();
}

int vxClipModel::TraceModelCacheSize() {
    return traceModelCache.entries.Num() * static_cast<int>(sizeof(vxTraceModel));
}

int vxClipModel::NumCachedTraceModels() { return traceModelCache.entries.Num(); }

// Answers -1 for an index that is not in the cache, and 0 for an entry that nobody holds.
int vxClipModel::TraceModelRefCount(int index) {
    if (index < 0 || index >= traceModelCache.entries.Num()) {
        return -1;
    }
    return traceModelCache.entries[index]->refCount;
}

// Entries without references are written too, because saved models name their trace model by its
// position in this list. Counts are left out, since each restored model adds its own.
void vxClipModel::SaveTraceModels(vxSaveGame* savefile) {
    savefile->WriteInt(traceModelCache.entries.Num());
    for (int i = 0; i < traceModelCache.entries.Num(); i++) {
        const vxTraceModelCacheEntry* entry = traceModelCache.entries[i];
        savefile->WriteTraceModel(entry->trm);
        savefile->WriteFloat(entry->volume);
        savefile->WriteVec3(entry->centerOfMass);
        savefile->WriteMat3(entry->inertiaTensor);
    }
}

void vxClipModel::RestoreTraceModels(vxRestoreGame* savefile) {
    ClearTraceModelCache();
    int num;
    savefile->ReadInt(num);
    // Each entry takes a trace model, a float, a vector and a matrix.
    const int entryBytes = TRACE_MODEL_SAVE_SIZE + 4 + 12 + 36;
    // Comparing the count with what the remaining bytes could hold stops a damaged number before
    // memory is reserved for it. Dividing the bytes avoids the overflow that multiplying the count
    // could bring.
    if (num < 0 || num > savefile->Remaining() / entryBytes) {
        savefile->Error("vxClipModel::RestoreTraceModels: invalid trace model count %d", num);
    }
    traceModelCache.entries.Resize(num > 16 ? num : 16);
    vxTraceModelCacheEntry read;
    for (int i = 0; i < num; i++) {
        // Read whole before it joins the cache: a restore that stops half-way leaves a sound one.
        savefile->ReadTraceModel(read.trm);
        savefile->ReadFloat(read.volume);
        savefile->ReadVec3(read.centerOfMass);
        savefile->ReadMat3(read.inertiaTensor);
        // Nobody holds the entry yet: each model's Restore adds its own reference.
        read.refCount = 0;
        traceModelCache.entries.Append(new vxTraceModelCacheEntry(read));
        // The cache was emptied above, so i is also the position Append has just filled, and the
        // saved indices hold.
        traceModelCache.hash.Add(GetTraceModelHashKey(read.trm), i);
    }
}

// ---- construction ----

void vxClipModel::Init() {
    // Overwrites every field without releasing links or a held trace model, so it is for
    // construction only.
    enabled = true;
    entity = nullptr;
    clipNum = 0;
    owner = nullptr;
    origin.Zero();
    axis.Identity();
    bounds.Zero();
    absBounds.Zero();
    material = nullptr;
    contents = CONTENTS_BODY;
    collisionModelHandle = 0;
    traceModelIndex = -1;
    renderModelHandle = -1;
    clipLinks = nullptr;
    touchCount = -1;
}

vxClipModel::vxClipModel() { Init(); }

vxClipModel::vxClipModel(const char* name) {
    Init();
    LoadModel(name);
}

vxClipModel::vxClipModel(const vxTraceModel& trm) {
    Init();
    LoadTraceModel(trm);
}

vxClipModel::vxClipModel(int handle) {
    Init();
    // LoadRenderModel does not set contents, so the body contents from Init are replaced here.
    contents = CONTENTS_RENDERMODEL;
    LoadRenderModel(handle);
}

// Copies the shape and placement but not the links: the copy is found by no query until it is
// linked itself.
vxClipModel::vxClipModel(const vxClipModel* model) {
    enabled = model->enabled;
    entity = model->entity;
    clipNum = model->clipNum;
    owner = model->owner;
    origin = model->origin;
    axis = model->axis;
    bounds = model->bounds;
    absBounds = model->absBounds;
    material = model->material;
    contents = model->contents;
    collisionModelHandle = model->collisionModelHandle;
    traceModelIndex = -1;
    if (model->traceModelIndex != -1) {
        // The copy takes its own reference to the cached shape, so the two models can be destroyed
        // in either order.
        LoadTraceModel(*GetCachedTraceModel(model->traceModelIndex));
    }
    // This must follow the trace model load, which sets the handle to -1.
    renderModelHandle = model->renderModelHandle;
    clipLinks = nullptr;
    touchCount = -1;
}

// Sector lists point at this model, so it has to leave them before its memory goes.
vxClipModel::~vxClipModel() {
    Unlink();
    if (traceModelIndex != -1) {
        FreeTraceModel(traceModelIndex);
    }
}

void vxClipModel::FreeHeldTraceModel() {
    if (traceModelIndex != -1) {
        FreeTraceModel(traceModelIndex);
        traceModelIndex = -1;
    }
}

// Replaces the shape but leaves existing links and absBounds as they were: the sectors follow only
// at the next link. When the name does not load, the bounds become zero and contents keep their
// former value.
bool vxClipModel::LoadModel(const char* name) {
    NoteChangeIfLinked();
    renderModelHandle = -1;
    FreeHeldTraceModel();
    collisionModelHandle = CheckModel(name);
    // A nonzero handle also proves there is a manager, because CheckModel answers 0 without one.
    if (collisionModelHandle) {
        collisionModelManager->GetModelBounds(collisionModelHandle, bounds);
        collisionModelManager->GetModelContents(collisionModelHandle, contents);
        return true;
    }
    bounds.Zero();
    return false;
}

void vxClipModel::LoadTraceModel(const vxTraceModel& trm) {
    NoteChangeIfLinked();
    collisionModelHandle = 0;
    renderModelHandle = -1;
    // Releasing first never deletes the entry, so trm may itself be a shape in the cache. Loading
    // the same shape again takes its count from 1 to 0 and back to 1, under the same index.
    FreeHeldTraceModel();
    traceModelIndex = AllocTraceModel(trm);
    bounds = trm.bounds;
}

void vxClipModel::LoadRenderModel(int handle) {
    NoteChangeIfLinked();
    renderModelHandle = handle;
    collisionModelHandle = 0;
    // Without a render world or an entity for the handle, the former bounds stay.
    if (handle != -1 && gameRenderWorld) {
        const renderEntity_t* renderEntity = gameRenderWorld->GetRenderEntity(handle);
        if (renderEntity) {
            bounds = renderEntity->bounds;
        }
    }
    FreeHeldTraceModel();
}

int vxClipModel::CheckModel(const char* name) {
    if (!collisionModelManager) {
        return 0;
    }
    // A manager that answers below 0 for a model it cannot load means none as well.
    const int handle = collisionModelManager->LoadModel(name, false);
    return handle > 0 ? handle : 0;
}

// A collision model wins over a trace model, which is handed to the manager on each call with the
// material the model has at that moment. A model with a render model only has no handle to give:
// it warns and answers 0.
int vxClipModel::Handle() const {
    if (collisionModelHandle) {
        return collisionModelHandle;
    }
    if (traceModelIndex != -1) {
        return collisionModelManager->SetupTrmModel(*GetCachedTraceModel(traceModelIndex), material);
    }
    if (entity) {
        gameLocal->PrintWarning("vxClipModel::Handle: clip model %d on '%s' (%x) is not a collision or trace model",
                                clipNum, entity->Name(), entity->entityNumber);
    } else {
        gameLocal->PrintWarning("vxClipModel::Handle: clip model %d is not a collision or trace model", clipNum);
    }
    return 0;
}

const vxTraceModel* vxClipModel::GetTraceModel() const {
    return traceModelIndex != -1 ? GetCachedTraceModel(traceModelIndex) : nullptr;
}

void vxClipModel::GetMassProperties(float density, float& mass, vxVec3& centerOfMass, vxMat3& inertiaTensor) const {
    if (traceModelIndex == -1) {
        gameLocal->RaiseError("vxClipModel::GetMassProperties: clip model %d on '%s' is not a trace model\n", clipNum,
                              entity ? entity->Name() : "");
    }
    const vxTraceModelCacheEntry* entry = traceModelCache.entries[traceModelIndex];
    // Mass and inertia grow linearly with density, and the center does not move. A 16-unit cube
    // has volume 4096, so a density of 0.5 gives a mass of 2048.
    mass = entry->volume * density;
    centerOfMass = entry->centerOfMass;
    inertiaTensor = entry->inertiaTensor * density;
}

// ---- linking ----

void vxClipModel::Unlink() {
    NoteChangeIfLinked();
    // Each link sits in two lists: the model's own, through nextLink, and its sector's, linked
    // both ways so that it can be taken out without a search. The next link is read before the
    // slot returns to the pool.
    while (clipLinks) {
        vxClipLink* link = clipLinks;
        clipLinks = link->nextLink;
        if (link->prevInSector) {
            link->prevInSector->nextInSector = link->nextInSector;
        } else {
            // No predecessor means the link heads its sector's list, so the head itself must move
            // on.
            link->sector->clipLinks = link->nextInSector;
        }
        if (link->nextInSector) {
            link->nextInSector->prevInSector = link->prevInSector;
        }
        linkPool.Free(link);
    }
}

// Makes the same split decisions as the clip world's gathering, including going both ways when the
// bounds touch the plane. The two must stay alike, or a model could be filed in a leaf that a
// query touching it never visits.
void vxClipModel::LinkSectors_r(vxClipSector* node, const vxBounds& linkBounds) {
    while (node->axis != -1) {
        if (linkBounds[0][node->axis] > node->dist) {
            node = node->children[0];
        } else if (linkBounds[1][node->axis] < node->dist) {
            node = node->children[1];
        } else {
            LinkSectors_r(node->children[0], linkBounds);
            node = node->children[1];
        }
    }
    vxClipLink* link = linkPool.Alloc();
    link->clipModel = this;
    link->sector = node;
    link->prevInSector = nullptr;
    // New links go to the front, so the model linked last is gathered first from its sector.
    link->nextInSector = node->clipLinks;
    if (node->clipLinks) {
        node->clipLinks->prevInSector = link;
    }
    node->clipLinks = link;
    // The model's own list threads its links across sectors, which lets Unlink find them without
    // walking the tree.
    link->nextLink = clipLinks;
    clipLinks = link;
}

// The bounds a link files the model under: its own placed at its origin and axis, widened a
// little so a touching query still finds it.
vxBounds vxClipModel::LinkBounds() const {
    vxBounds placed;
    // Without rotation, moving the two corners is enough: bounds from -8 to 8 at origin 100 give
    // 92 to 108, filed as 91 to 109. A rotated box needs new axis-aligned bounds around it.
    if (axis.Compare(mat3Identity)) {
        placed[0] = bounds[0] + origin;
        placed[1] = bounds[1] + origin;
    } else {
        placed.FromTransformedBounds(bounds, origin, axis);
    }
    placed[0] -= vec3_boxEpsilon;
    placed[1] += vec3_boxEpsilon;
    return placed;
}

// Takes the model out of its old sectors, works out absBounds from the current placement and files
// it again. It may end unlinked, with cleared or invalid bounds or with no tree, and absBounds is
// already updated in the last two cases.
void vxClipModel::Relink(vxClip& clp) {
    if (!entity) {
        return;
    }
    // A model unlinked before and after shows no query anything new: only the unlink and the
    // link move the count.
    Unlink();
    if (bounds.IsCleared()) {
        return;
    }
    absBounds = LinkBounds();
    ReportEntityBounds(entity);
    // No split test holds for a NaN: such a model would land in every leaf.
    if (!IsFiniteBounds(absBounds)) {
        gameLocal->PrintWarning("vxClipModel::Link: clip model %d on '%s' (%x) has an invalid origin or axis", clipNum,
                                entity->Name(), entity->entityNumber);
        return;
    }
    // Between the clip world's Shutdown and its next Init there is nothing to link into.
    if (!clp.Sectors()) {
        return;
    }
    // Even a link into the same leaves changes their order, and so which of two equal hits wins.
    NoteWorldChange();
    LinkSectors_r(clp.Sectors(), absBounds);
}

using vxClipBits::SameBits;

// A model linked again with nothing changed lands in the same leaves with the same fields; only
// its links go to the front of their sectors' lists, which is done here without the tree walk
// and the pool. An actor's hit model is linked so every frame, moved or not.
bool vxClipModel::LinkedInPlace(const vxClip& clp, const vxEntity* ent, int newId, const vxVec3& newOrigin,
                                const vxMat3& newAxis, int newRenderModelHandle) {
    // Nothing is changed until every test has passed, so on false the caller can go on with a full
    // link from an untouched state.
    if (!clipLinks || !ent || ent != entity || newId != clipNum || !SameBits(newOrigin, origin) ||
        !SameBits(newAxis, axis)) {
        return false;
    }
    // The links must be into this clip world's tree.
    const vxClipSector* sectors = clp.Sectors();
    // One link speaks for all of them, because LinkSectors_r files a model into a single tree. The
    // sectors are one array, so an address range decides it.
    if (!sectors || clipLinks->sector < sectors || clipLinks->sector >= sectors + clp.NumSectors()) {
        return false;
    }
    // A handle of -1 asks to keep the current render model. Otherwise the entity's present bounds
    // must still be those stored here, since an animation may have changed them under the same
    // handle.
    if (newRenderModelHandle != -1) {
        if (newRenderModelHandle != renderModelHandle) {
            return false;
        }
        if (gameRenderWorld) {
            const renderEntity_t* renderEntity = gameRenderWorld->GetRenderEntity(newRenderModelHandle);
            if (renderEntity && !SameBits(renderEntity->bounds, bounds)) {
                return false;
            }
        }
    }
    // The bounds may have changed while linked: the links follow the bounds a link would compute.
    if (!SameBits(LinkBounds(), absBounds)) {
        return false;
    }
    for (vxClipLink* link = clipLinks; link; link = link->nextLink) {
        // Without a predecessor the link is already at the front.
        if (!link->prevInSector) {
            continue;
        }
        // Takes the link out and puts it first: a sector listing A, B, C with C linked again reads
        // C, A, B. The link had a predecessor, so the sector's head cannot be null below.
        link->prevInSector->nextInSector = link->nextInSector;
        if (link->nextInSector) {
            link->nextInSector->prevInSector = link->prevInSector;
        }
        vxClipSector* sector = link->sector;
        link->prevInSector = nullptr;
        link->nextInSector = sector->clipLinks;
        sector->clipLinks->prevInSector = link;
        sector->clipLinks = link;
    }
    // Which of two equal hits wins follows the order; nothing else a query answers changed.
    changeCount++;
    ReportEntityBounds(entity);
    return true;
}

void vxClipModel::Link(vxClip& clp, vxEntity* ent, int newId, const vxVec3& newOrigin, const vxMat3& newAxis,
                       int newRenderModelHandle) {
    if (LinkedInPlace(clp, ent, newId, newOrigin, newAxis, newRenderModelHandle)) {
        return;
    }
    // The entity is set before Relink, which does nothing for a model without one.
    SetEntity(ent);
    clipNum = newId;
    origin = newOrigin;
    axis = newAxis;
    if (newRenderModelHandle != -1) {
        renderModelHandle = newRenderModelHandle;
        if (gameRenderWorld) {
            const renderEntity_t* renderEntity = gameRenderWorld->GetRenderEntity(newRenderModelHandle);
            if (renderEntity) {
                // The render entity's bounds are taken afresh at each link, so the model follows
                // its animation only as often as it is linked.
                bounds = renderEntity->bounds;
            }
        }
    }
    Relink(clp);
}

// Leaves the links alone: a linked model stays in its sectors under the new entity.
void vxClipModel::SetEntity(vxEntity* newEntity) {
    NoteChangeIfLinked();
    vxEntity* const old = entity;
    entity = newEntity;
    // The old owner's bounds no longer hear of this model's moves.
    if (old != newEntity) {
        ReportFormerOwnerBounds(old);
    }
}

// Leaves the model unlinked, with absBounds still those of the old place. It must be linked again
// before queries can find it.
void vxClipModel::SetPosition(const vxVec3& newOrigin, const vxMat3& newAxis) {
    if (clipLinks) {
        Unlink();
    }
    origin = newOrigin;
    axis = newAxis;
}

// ---- save game ----

void ReadEntityObject(vxRestoreGame* savefile, vxEntity*& entity) {
    int index;
    savefile->ReadInt(index);
    entity = EntityObjectAt(savefile, index);
}

vxEntity* EntityObjectAt(vxRestoreGame* savefile, int index) {
    vxClass* object = savefile->ObjectAt(index);
    // The type is checked before the cast below, which checks nothing itself. A null reference
    // passes through as null.
    if (object && !object->IsOfClass(vxEntity::Type)) {
        savefile->Error("a save-game reference to a %s stands where an entity belongs", object->ClassName());
    }
    return static_cast<vxEntity*>(object);
}

// The order and types of these writes must match the reads in Restore, since the record carries no
// field names.
void vxClipModel::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(enabled);
    savefile->WriteObject(entity);
    savefile->WriteInt(clipNum);
    savefile->WriteObject(owner);
    savefile->WriteVec3(origin);
    savefile->WriteMat3(axis);
    savefile->WriteBounds(bounds);
    savefile->WriteBounds(absBounds);
    savefile->WriteMaterial(material);
    savefile->WriteInt(contents);
    const char* modelName = collisionModelManager && collisionModelHandle >= 0
                                ? collisionModelManager->GetModelName(collisionModelHandle)
                                : nullptr;
    if (modelName) {
        savefile->WriteString(modelName);
    } else {
        savefile->WriteString("");
    }
    savefile->WriteInt(traceModelIndex);
    // The render model's handle and the clip world's query stamp belong to the running world:
    // a load starts both afresh, so the record holds their empty values.
    savefile->WriteInt(-1);
    // Only the fact of being linked is saved, and Restore builds the links anew.
    savefile->WriteBool(clipLinks != nullptr);
    savefile->WriteInt(-1);
}

// RestoreTraceModels must have run first, because the saved trace model index is checked against
// the cache and counted there.
void vxClipModel::Restore(vxRestoreGame* savefile) {
    NoteChangeIfLinked();
    savefile->ReadBool(enabled);
    ReadEntityObject(savefile, entity);
    savefile->ReadInt(clipNum);
    ReadEntityObject(savefile, owner);
    savefile->ReadVec3(origin);
    savefile->ReadMat3(axis);
    savefile->ReadBounds(bounds);
    savefile->ReadBounds(absBounds);
    savefile->ReadMaterial(material);
    savefile->ReadInt(contents);
    vxStr collisionModelName;
    savefile->ReadString(collisionModelName);
    if (collisionModelName.Length()) {
        collisionModelHandle =
            collisionModelManager ? collisionModelManager->LoadModel(collisionModelName.c_str(), false) : 0;
        if (collisionModelHandle < 0) {
            collisionModelHandle = 0;
        }
        // Handle 0 also answers a name that does not load: only the world's own name may give it.
        const char* worldName = collisionModelManager ? collisionModelManager->GetModelName(0) : nullptr;
        if (collisionModelHandle == 0 && (!worldName || collisionModelName != worldName)) {
            savefile->Error("vxClipModel::Restore: cannot load collision model '%s'", collisionModelName.c_str());
        }
    } else {
        collisionModelHandle = -1;
    }
    int index;
    savefile->ReadInt(index);
    // With five cached trace models, -1 for none and 0 to 4 are accepted.
    if (index < -1 || index >= NumCachedTraceModels()) {
        savefile->Error("vxClipModel::Restore: trace model index %d is not in the cache", index);
    }
    traceModelIndex = index;
    if (traceModelIndex >= 0) {
        // This is the reference that the destructor or the next load gives back.
        traceModelCache.entries[traceModelIndex]->refCount++;
    }
    savefile->ReadInt(renderModelHandle);
    bool linked;
    savefile->ReadBool(linked);
    savefile->ReadInt(touchCount);
    // The two stored values were read only to move past them in the record, and the running
    // world's empty values replace them.
    renderModelHandle = -1;
    touchCount = -1;
    clipLinks = nullptr;
    if (linked) {
        // Works out absBounds again and files the model in the current clip world. Without a tree
        // there, or without an entity, the model stays unlinked.
        Relink(gameLocal->clip);
    }
}
