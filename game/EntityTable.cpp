// The game's entity table: slots and spawn identifiers, handles, the name hash, the lookups by
// definition, along a ray and within a radius, and the cheat commands' permission test.
#include "game/GameServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "game/EditSelection.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"

namespace {

// Asked of every spawn, hashed once.
const vxDictKey SPAWN_ENTNUM_KEY("spawn_entnum");

// ASCII letters folded as the case-blind comparisons fold them.
char FoldedByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 'a' - 'A') : c; }

bool BoundsTouch(const vxBounds& a, const vxBounds& b) {
    for (int axis = 0; axis < 3; axis++) {
        if (a[0][axis] > b[1][axis] || a[1][axis] < b[0][axis]) {
            return false;
        }
    }
    return true;
}

// The origin question's test: the entity's physics origin in the box, edges included.
bool OriginInside(const vxEntity* ent, const vxBounds& box) {
    if (!ent->PhysicsObject()) {
        return false;
    }
    const vxVec3& p = ent->PhysicsObject()->GetOrigin(0);
    return p.x >= box[0].x && p.x <= box[1].x && p.y >= box[0].y && p.y <= box[1].y && p.z >= box[0].z &&
           p.z <= box[1].z;
}

// The radius question's test: the entity's whole physics bounds against the box.
bool PhysicsTouch(const vxEntity* ent, const vxBounds& box) {
    return ent->PhysicsObject() && BoundsTouch(ent->PhysicsObject()->GetAbsBounds(-1), box);
}

}  // namespace

void vxGameLocal::RegisterEntity(vxEntity* ent) {
    if (spawnCount >= MAX_SPAWN_COUNT) {
        RaiseError("vxGameLocal::RegisterEntity: spawn count overflow");
    }
    int number;
    const vxKeyValue* entnum = spawnArgs.FindKey(SPAWN_ENTNUM_KEY);
    if (entnum) {
        number = vxDict::IntValue(entnum->GetValue().c_str());
        // Spawning refuses bad numbers with a warning first; reaching here with one would
        // write past the table or orphan the slot's entity.
        if (number < 0 || number >= ENTITYNUM_NONE || entities[number]) {
            RaiseError("vxGameLocal::RegisterEntity: bad spawn_entnum %d", number);
        }
    } else {
        while (entities[firstFreeEntityIndex] && firstFreeEntityIndex < ENTITYNUM_MAX_NORMAL) {
            firstFreeEntityIndex++;
        }
        if (firstFreeEntityIndex >= ENTITYNUM_MAX_NORMAL) {
            RaiseError("no free entities");
        }
        number = firstFreeEntityIndex++;
    }
    entities[number] = ent;
    spawnIds[number] = spawnCount++;
    ent->entityNumber = number;
    ent->spawnNode.AddToEnd(spawnedEntities);
    entityIndex.Add(ent);
    ent->spawnArgs.TransferKeyValues(spawnArgs);
    if (number >= numEntities) {
        numEntities++;
    }
}

void vxGameLocal::UnregisterEntity(vxEntity* ent) {
    const int number = ent->entityNumber;
    if (number < 0 || number >= ENTITYNUM_NONE || entities[number] != ent) {
        return;
    }
    if (editSelection) {
        editSelection->Remove(ent);
    }
    entityIndex.Remove(number);
    ent->spawnNode.Remove();
    entities[number] = nullptr;
    spawnIds[number] = -1;
    // Client slots are given explicitly and never lower the search start.
    if (number >= MAX_CLIENTS && number < firstFreeEntityIndex) {
        firstFreeEntityIndex = number;
    }
    ent->entityNumber = ENTITYNUM_NONE;
    // A kept trace answer names its entity by number: one still linked would now answer another.
    vxClipModel::NoteWorldChange();
}

// Over the lower-cased bytes, so that names found without regard to case share a bucket.
int vxGameLocal::EntityNameKey(const char* name) { return vxStr::HashNoCase(name); }

vxEntity* vxGameLocal::FindEntityByName(const char* name) const {
    const int key = EntityNameKey(name);
    for (int i = entityNameHash.First(key); i != -1; i = entityNameHash.Next(i)) {
        if (entities[i] && vxStr::CompareNoCase(entities[i]->Name(), name) == 0) {
            return entities[i];
        }
    }
    return nullptr;
}

void vxGameLocal::AddEntityToHash(const char* name, vxEntity* ent) { AddEntityToHash(name, EntityNameKey(name), ent); }

void vxGameLocal::AddEntityToHash(const char* name, int key, vxEntity* ent) {
    VX_ASSERT(key == EntityNameKey(name));
    for (int i = entityNameHash.First(key); i != -1; i = entityNameHash.Next(i)) {
        if (!entities[i] || vxStr::CompareNoCase(entities[i]->Name(), name) != 0) {
            continue;
        }
        if (vxStr::Compare(entities[i]->Name(), name) == 0) {
            RaiseError("Multiple entities named '%s'", name);
        }
        // Maps may hold such pairs: both are entered, and a lookup finds the one entered last.
        PrintWarning("Entity names '%s' and '%s' differ only in letter case", entities[i]->Name(), name);
        break;
    }
    entityNameHash.Add(key, ent->entityNumber);
}

bool vxGameLocal::RemoveEntityFromHash(const char* name, vxEntity* ent) {
    return RemoveEntityFromHash(name, EntityNameKey(name), ent);
}

bool vxGameLocal::RemoveEntityFromHash(const char* name, int key, vxEntity* ent) {
    VX_ASSERT(key == EntityNameKey(name));
    for (int i = entityNameHash.First(key); i != -1; i = entityNameHash.Next(i)) {
        // An entity removed under its own name needs no comparison.
        if (entities[i] == ent && (name == ent->Name() || vxStr::CompareNoCase(ent->Name(), name) == 0)) {
            entityNameHash.Remove(key, i);
            return true;
        }
    }
    return false;
}

int vxGameLocal::GetTargets(const vxDict& args, vxList<vxEntityPtr<vxEntity>>& list, const char* prefix) const {
    list.Clear();
    const int prefixLength = static_cast<int>(strlen(prefix));
    const char first = FoldedByte(prefix[0]);
    // The pairs lie in one array; the count is taken once.
    const int count = args.GetNumKeyVals();
    const vxKeyValue* pairs = args.GetKeyVal(0);
    for (int i = 0; i < count; i++) {
        const vxKeyValue* kv = &pairs[i];
        // The first byte first: most keys differ there, and a spawn asks this of every key.
        const char* key = kv->GetKey().c_str();
        if (prefixLength > 0 && FoldedByte(key[0]) != first) {
            continue;
        }
        if (vxStr::CompareNoCaseN(key, prefix, prefixLength) != 0) {
            continue;
        }
        vxEntity* ent = FindEntityByName(kv->GetValue().c_str());
        if (ent) {
            vxEntityPtr<vxEntity> handle;
            handle.SetSpawnId(EntityHandle(ent));
            list.Append(handle);
        }
    }
    return list.Num();
}

vxEntity* vxGameLocal::FindEntityByDefName(vxEntity* from, const char* defName) const {
    vxEntity* ent = from ? from->spawnNode.Next() : spawnedEntities.Next();
    for (; ent; ent = ent->spawnNode.Next()) {
        if (vxStr::CompareNoCase(ent->EntityDefName(), defName) == 0) {
            return ent;
        }
    }
    return nullptr;
}

vxEntity* vxGameLocal::FindEntityAlongRay(const vxVec3& start, const vxVec3& end, const vxClassRecord& type,
                                          const vxEntity* skip) const {
    float bestFraction = 1.0f;
    vxEntity* best = nullptr;
    const vxVec3 dir = end - start;
    for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (ent == skip || !ent->IsOfClass(type) || !ent->PhysicsObject()) {
            continue;
        }
        const vxBounds& abs = ent->PhysicsObject()->GetAbsBounds(-1);
        const vxVec3 widen(16.0f, 16.0f, 16.0f);
        const vxBounds bounds(abs[0] - widen, abs[1] + widen);
        float fraction;
        if (bounds.RayIntersection(start, dir, fraction) && fraction >= 0.0f && fraction < bestFraction) {
            bestFraction = fraction;
            best = ent;
        }
    }
    return best;
}

int vxGameLocal::EntitiesInRadius(const vxVec3& origin, float radius, vxEntity** entityList, int maxCount) const {
    const vxVec3 extent(radius, radius, radius);
    const vxBounds box(origin - extent, origin + extent);
    if (!entityIndex.IsCurrent()) {
        entityIndex.Rebuild(entities, spawnedEntities);
    }
    const int numCandidates = maxCount > 0 ? entityIndex.Candidates(box, radiusNumbers) : -1;
    if (numCandidates < 0) {
        int count = 0;
        for (vxEntity* ent = spawnedEntities.Next(); ent && count < maxCount; ent = ent->spawnNode.Next()) {
            if (PhysicsTouch(ent, box)) {
                entityList[count++] = ent;
            }
        }
        return count;
    }
    // The same test on the candidates, then the spawn list's order: the key is the order above
    // the entity's number.
    int count = 0;
    for (int i = 0; i < numCandidates; i++) {
        const int number = radiusNumbers[i];
        const vxBounds* filed = entityIndex.FiledBounds(number);
        if (filed ? BoundsTouch(*filed, box) : PhysicsTouch(entities[number], box)) {
            radiusKeys[count++] = static_cast<long long>(entityIndex.Order(number)) << GENTITYNUM_BITS | number;
        }
    }
    return ListInSpawnOrder(count, maxCount, entityList);
}

// The first maxCount of the count entities keyed in radiusKeys, in spawn order.
int vxGameLocal::ListInSpawnOrder(int count, int maxCount, vxEntity** entityList) const {
    entityIndex.SortByOrder(radiusKeys, count);
    count = std::min(count, maxCount);
    for (int i = 0; i < count; i++) {
        entityList[i] = entities[radiusKeys[i] & (MAX_GENTITIES - 1)];
    }
    return count;
}

// Each candidate's origin is read from its physics, trusted points too: the cells only narrow
// the walk.
int vxGameLocal::EntitiesWithOriginIn(const vxBounds& box, vxEntity** entityList) const {
    if (!entityIndex.IsCurrent()) {
        entityIndex.Rebuild(entities, spawnedEntities);
    }
    const int numCandidates = entityIndex.OriginCandidates(box, radiusNumbers);
    int count = 0;
    if (numCandidates < 0) {
        for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            if (OriginInside(ent, box)) {
                entityList[count++] = ent;
            }
        }
        return count;
    }
    for (int i = 0; i < numCandidates; i++) {
        const int number = radiusNumbers[i];
        if (OriginInside(entities[number], box)) {
            radiusKeys[count++] = static_cast<long long>(entityIndex.Order(number)) << GENTITYNUM_BITS | number;
        }
    }
    return ListInSpawnOrder(count, count, entityList);
}

void vxGameLocal::EntityBoundsChanged(vxEntity* ent) {
    if (OccupiesItsSlot(ent)) {
        entityIndex.Refresh(ent);
    }
}

// A model changes owner rarely (spawn, a physics swap, a restore), and its former owner may have
// been deleted before it (a restore's objects go before the models that name them): found by
// its address alone, never read through it.
void vxGameLocal::FormerOwnerBoundsChanged(const vxEntity* ent) {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (entities[i] == ent) {
            entityIndex.Refresh(entities[i]);
            return;
        }
    }
}

vxEntity* vxGameLocal::GetTraceEntity(const vxTraceResult& trace) const {
    const int number = trace.c.entityNum;
    if (number < 0 || number >= MAX_GENTITIES || !entities[number]) {
        return nullptr;
    }
    vxEntity* master = entities[number]->GetBindMaster();
    return master ? master : entities[number];
}

// A handle no frame set up answers no for every entity.
static bool PVSHandleSet(const vxPVSHandle& handle) { return handle.i >= 0; }

bool vxGameLocal::InPlayerPVS(vxEntity* ent) const {
    if (!PVSHandleSet(playerPVS)) {
        return false;
    }
    return pvs.InCurrentPVS(playerPVS, ent->GetPVSAreas(), ent->NumPVSAreas());
}

bool vxGameLocal::InPlayerAreas(vxEntity* ent) const {
    if (!PVSHandleSet(playerConnectedAreas)) {
        return false;
    }
    return pvs.InCurrentPVS(playerConnectedAreas, ent->GetPVSAreas(), ent->NumPVSAreas());
}

void vxGameLocal::ArgCompletion_EntityName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    char text[1024];
    for (int i = 0; i < gameLocal->numEntities; i++) {
        const vxEntity* ent = gameLocal->entities[i];
        if (ent) {
            snprintf(text, sizeof(text), "%s %s", args.Argv(0), ent->Name());
            callback(text);
        }
    }
}

bool vxGameLocal::CheatCommandAllowed(bool requirePlayer) {
    if (isMultiplayer && !(cvarSystem && cvarSystem->GetCVarBool("net_allowCheats"))) {
        Print("Not allowed in multiplayer.\n");
        return false;
    }
    if (developer.GetBool()) {
        return true;
    }
    const vxEntity* local = localClientNum >= 0 && localClientNum < MAX_CLIENTS ? entities[localClientNum] : nullptr;
    const bool alive = local && local->IsOfClass(vxPlayer::Type) && local->health > 0;
    if (!requirePlayer || alive) {
        return true;
    }
    Print("You must be alive to use this command.\n");
    return false;
}
