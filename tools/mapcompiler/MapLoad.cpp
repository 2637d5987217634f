// Map loading: entities, brushes and patches from the map source, the static lights, and the
// plane lookup every stage numbers its planes through.
#include "tools/mapcompiler/MapLoad.h"

#include <cmath>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameEdit.h"
#include "renderer/Material.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"

namespace {

// Loads a map into dmapGlobals for the later stages. LoadDMapFile parses the source, insists on a
// worldspawn as first entity, sizes the shared scratch brush and then converts the entities in
// order, followed by the lights and the printed totals. ConvertEntity sets loadEntity and
// loadPrimitive, which the brush and patch converters and AddPrimitive read, so those run only
// beneath it. Each brush is built in scratchBrush and kept as a duplicate. ReleaseCompileData
// frees what the load allocated except the map source and the planes.
int loadPatchCount;
int loadAreaPortalCount;
vxDmapBrush* scratchBrush;
int scratchSides;  // room in scratchBrush
vxDmapEntity* loadEntity;
// ConvertEntity's loop counter, held here so that the converters can name the primitive in their
// messages.
int loadPrimitive;

// The largest brush of the map decides the scratch brush's room, so no brush is refused.
int LargestBrushSides(const vxMapFile& map) {
    // Starting at 1 gives the scratch brush room for a side even when the map holds nothing but
    // patches.
    int largest = 1;
    for (int e = 0; e < map.GetNumEntities(); e++) {
        const vxMapEntity* entity = map.GetEntity(e);
        for (int p = 0; p < entity->GetNumPrimitives(); p++) {
            const vxMapPrimitive* prim = entity->GetPrimitive(p);
            if (prim->GetType() == vxMapPrimitive::TYPE_BRUSH) {
                const int sides = static_cast<const vxMapBrush*>(prim)->GetNumSides();
                largest = sides > largest ? sides : largest;
            }
        }
    }
    return largest;
}

// The scratch brush owns its windings until this runs. ConvertBrush clears the sides of the next
// brush with memset, which would lose any winding still attached, so each exit after
// BuildBrushWindings must come through here first. It relies on numSides still being the count the
// windings were built for.
void ClearScratchWindings() {
    for (int i = 0; i < scratchBrush->numSides; i++) {
        delete scratchBrush->sides[i].winding;
        scratchBrush->sides[i].winding = nullptr;
    }
    scratchBrush->numSides = 0;
}

void AddPrimitive(vxDmapBrush* brush, vxMapTri* tris) {
    vxDmapPrimitive* prim = static_cast<vxDmapPrimitive*>(Mem_ClearedAlloc(sizeof(vxDmapPrimitive)));
    prim->brush = brush;
    prim->tris = tris;
    // Pushing at the head leaves an entity's primitives in reverse map order. ConvertPatch depends
    // on this too: it finds its new primitive again at the head of the list.
    prim->next = loadEntity->primitives;
    loadEntity->primitives = prim;
}

// Removes duplicate sides; false when two sides face each other on one plane.
bool RemoveDuplicatePlanes(vxDmapBrush* b) {
    // Each side is compared with the ones before it, so the earlier of two equal sides stays, with
    // its material. After a removal the later sides move down and i steps back, so that the side
    // now in that slot is tested as well. With planes 4, 8, 4, 10 the third side goes, 10 moves to
    // index 2, and index 2 is examined again.
    for (int i = 1; i < b->numSides; i++) {
        for (int j = 0; j < i; j++) {
            if (b->sides[i].planeNum == b->sides[j].planeNum) {
                common->Printf("Entity %i, Brush %i: duplicate plane\n", b->entityIndex, b->primitiveIndex);
                for (int k = i + 1; k < b->numSides; k++) {
                    b->sides[k - 1] = b->sides[k];
                }
                b->numSides--;
                i--;
                break;
            }
            // A plane and its opposite have numbers that differ only in the lowest bit, so 6 faces
            // 7 and 7 faces 6. Two such sides leave no volume between them, and the caller drops
            // the whole brush.
            if (b->sides[i].planeNum == (b->sides[j].planeNum ^ 1)) {
                common->Printf("Entity %i, Brush %i: mirrored plane\n", b->entityIndex, b->primitiveIndex);
                return false;
            }
        }
    }
    return true;
}

void SetBrushContents(vxDmapBrush* b) {
    b->contentMaterial = b->sides[0].material;
    int contents = b->sides[0].material->GetContentFlags();
    b->opaque = true;
    for (int i = 1; i < b->numSides; i++) {
        const vxMaterial* material = b->sides[i].material;
        if (!material) {
            continue;
        }
        // The flags of the sides are joined, so a single side with areaportal contents makes the
        // whole brush an areaportal.
        contents |= material->GetContentFlags();
        if (material->Coverage() != COVERAGE_OPAQUE) {
            b->opaque = false;
        }
    }
    if (contents & CONTENTS_AREAPORTAL_BIT) {
        loadAreaPortalCount++;
        // Such a brush seals what it stands in instead of joining two areas.
        if (b->opaque) {
            common->Warning("Entity %i, Brush %i: opaque brush has areaportal contents", b->entityIndex,
                            b->primitiveIndex);
        }
    }
    b->contents = contents;
}

// The steps depend on each other: duplicate planes go before the contents are gathered, the
// contents are needed for the areaportal test, and the duplicate is taken only once the windings
// exist. A brush that fails on the way adds no primitive, and the load goes on with the next one.
void ConvertBrush(const vxMapBrush* mapBrush) {
    vxDmapBrush* b = scratchBrush;
    // ConvertEntity has already counted the entity being converted, so its index is one less than
    // the count; the world is 0.
    b->entityIndex = dmapGlobals.numEntities - 1;
    b->primitiveIndex = loadPrimitive;
    b->numSides = mapBrush->GetNumSides();
    bool fixedDegeneracies = false;
    for (int i = 0; i < b->numSides; i++) {
        const vxMapBrushSide* mapSide = mapBrush->GetSide(i);
        vxDmapBrushSide& side = b->sides[i];
        // Clears what the previous brush left in this side, including its winding pointer.
        memset(static_cast<void*>(&side), 0, sizeof(side));
        // The flag is only ever set, never reset, so after the loop it tells whether any side of
        // the brush was snapped.
        side.planeNum = FindOrAddMapPlane(mapSide->GetPlane(), &fixedDegeneracies);
        side.material = declManager->FindMaterial(mapSide->GetMaterial());
        mapSide->GetTextureVectors(side.textureVectors);
        for (vxVec4& v : side.textureVectors) {
            // Only the fraction of the texture offset is kept: 3.25 becomes 0.25 and -0.25 becomes
            // 0.75. On a repeating texture a whole unit makes no visible difference.
            v[3] -= std::floor(v[3]);
        }
    }
    // No windings exist yet at this point, so setting the count to zero is enough and nothing has
    // to be freed.
    if (b->numSides == 0 || !RemoveDuplicatePlanes(b)) {
        b->numSides = 0;
        return;
    }
    SetBrushContents(b);
    if (!BuildBrushWindings(b)) {
        common->Warning("Entity %i, Brush %i: degenerate or outside the world, dropped", b->entityIndex,
                        b->primitiveIndex);
        ClearScratchWindings();
        return;
    }
    // numEntities is 1 only while the world is being converted, so this drops areaportals in every
    // other entity.
    if ((b->contents & CONTENTS_AREAPORTAL_BIT) && dmapGlobals.numEntities != 1) {
        common->Printf("Entity %i, Brush %i: areaportals only allowed in world\n", dmapGlobals.numEntities - 1,
                       loadPrimitive);
        ClearScratchWindings();
        return;
    }
    // The duplicate must be taken before the scratch windings are cleared, because clearing also
    // sets numSides to zero. From here on the entity's primitive owns the copy.
    vxDmapBrush* copy = DuplicateDmapBrush(b);
    ClearScratchWindings();
    copy->entityIndex = dmapGlobals.numEntities - 1;
    copy->primitiveIndex = loadPrimitive;
    copy->source = copy;
    AddPrimitive(copy, nullptr);
    if (fixedDegeneracies && dmapGlobals.verboseEntities) {
        common->Warning("brush %d has degenerate plane equations", loadPrimitive);
    }
}

void ConvertPatch(const vxMapPatch* patch) {
    loadPatchCount++;
    const vxMaterial* material = declManager->FindMaterial(patch->GetMaterial());
    vxSurface_Patch cp(patch->maxWidth, patch->maxHeight);
    // Works on a copy of the patch surface, since subdividing changes it and the map source must
    // stay as parsed.
    static_cast<vxSurface_Patch&>(cp) = static_cast<const vxSurface_Patch&>(*patch);
    if (patch->explicitSubdivision) {
        cp.SubdivideExplicit(patch->horizontalSubdivisions, patch->verticalSubdivisions, true, false);
    } else {
        cp.Subdivide(4.0f, 4.0f, -1.0f, true);
    }
    // The primitive is added empty and filled below. If no triangle passes the index test it stays
    // with neither brush nor triangles, which PrintLoadStatistics allows for.
    AddPrimitive(nullptr, nullptr);
    vxDmapPrimitive* prim = loadEntity->primitives;
    const bool discrete = MaterialIsDiscrete(material);
    const int numVerts = cp.vertices.Num();
    for (int i = 0; i + 2 < cp.indexes.Num(); i += 3) {
        // The corners are rotated by one, not reordered: indexes 5, 6, 7 become 6, 7, 5, so the
        // triangle keeps its facing.
        const int a = cp.indexes[i + 1], b = cp.indexes[i + 2], c = cp.indexes[i];
        if (a < 0 || b < 0 || c < 0 || a >= numVerts || b >= numVerts || c >= numVerts) {
            continue;
        }
        vxMapTri* tri = NewMapTri();
        tri->verts[0] = cp.vertices[a];
        tri->verts[1] = cp.vertices[b];
        tri->verts[2] = cp.vertices[c];
        tri->material = material;
        // For a discrete material the patch's address serves as the key: triangles of one patch
        // share it, and those of another patch differ. All other patch triangles share the null
        // key.
        tri->mergeKey = discrete ? static_cast<const void*>(patch) : nullptr;
        tri->next = prim->tris;
        prim->tris = tri;
    }
}

void ConvertEntity(int entityNum) {
    const vxMapEntity* mapEnt = dmapGlobals.mapSource->GetEntity(entityNum);
    loadEntity = &dmapGlobals.entities[dmapGlobals.numEntities];
    memset(static_cast<void*>(loadEntity), 0, sizeof(*loadEntity));
    loadEntity->mapEntity = const_cast<vxMapEntity*>(mapEnt);
    // Counted before the primitives are converted, because the converters take numEntities - 1 as
    // the current entity and a count of 1 as the world.
    dmapGlobals.numEntities++;
    for (loadPrimitive = 0; loadPrimitive < mapEnt->GetNumPrimitives(); loadPrimitive++) {
        const vxMapPrimitive* prim = mapEnt->GetPrimitive(loadPrimitive);
        if (prim->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            ConvertBrush(static_cast<const vxMapBrush*>(prim));
        } else if (prim->GetType() == vxMapPrimitive::TYPE_PATCH && !dmapGlobals.noCurves) {
            ConvertPatch(static_cast<const vxMapPatch*>(prim));
        }
    }
    // The world skips this and keeps the zero origin from the memset above.
    if (dmapGlobals.numEntities != 1) {
        mapEnt->epairs.GetVector("origin", "", loadEntity->origin);
    }
}

void CreateMapLights() {
    for (int i = 0; i < dmapGlobals.mapSource->GetNumEntities(); i++) {
        const vxDict& keys = dmapGlobals.mapSource->GetEntity(i)->epairs;
        if (vxStr::CompareNoCase(keys.GetString("classname", ""), "light") != 0 || keys.GetBool("noPrelight", "0")) {
            continue;
        }
        vxDmapLight* light = new vxDmapLight();
        light->def = new vxRenderLightLocal;
        light->name[0] = '\0';
        light->shadowSurface = nullptr;
        // The light joins the list before it is parsed and derived, so ReleaseCompileData can find
        // it if a later step here ends in an error.
        dmapGlobals.lights.Append(light);
        gameEdit->ParseLightSpawnArgs(&keys, &light->def->parms);
        // Works from the parameters just parsed, so it has to follow ParseLightSpawnArgs.
        R_DeriveLightData(light->def);
        vxStr::Copynz(light->name, keys.GetString("name", ""), sizeof(light->name));
        if (!light->name[0]) {
            const vxVec3& o = light->def->parms.origin;
            common->Error("Light at (%f,%f,%f) didn't have a name", o.x, o.y, o.z);
        }
    }
}

// The brush and triSurf counts and the size cover only entity 0, and the size only its brushes;
// patches and areaportals are counted over all entities.
void PrintLoadStatistics() {
    int brushes = 0, triSurfs = 0;
    vxBounds bounds;
    bounds.Clear();
    if (dmapGlobals.numEntities > 0) {
        for (const vxDmapPrimitive* p = dmapGlobals.entities[0].primitives; p; p = p->next) {
            if (p->brush) {
                brushes++;
                bounds.AddBounds(p->brush->bounds);
            } else if (p->tris) {
                triSurfs++;
            }
        }
    }
    common->Printf("%5i total world brushes\n", brushes);
    common->Printf("%5i total world triSurfs\n", triSurfs);
    common->Printf("%5i patches\n", loadPatchCount);
    common->Printf("%5i entities\n", dmapGlobals.numEntities);
    common->Printf("%5i planes\n", dmapGlobals.planes.Num());
    common->Printf("%5i areaportals\n", loadAreaPortalCount);
    common->Printf("size: %5.0f,%5.0f,%5.0f to %5.0f,%5.0f,%5.0f\n", bounds[0][0], bounds[0][1], bounds[0][2],
                   bounds[1][0], bounds[1][1], bounds[1][2]);
}

}  // namespace

bool MaterialIsDiscrete(const vxMaterial* material) {
    return material->GetEntityGui() != 0 || material->HasGui() || material->deform != DEFORM_NONE ||
           material->GetSort() == -3.0f || (material->GetSurfaceFlags() & SURF_DISCRETE) != 0;
}

bool LoadDMapFile(const char* filename, bool ignoreRegion) {
    common->Printf("--- LoadDMapFile ---\n");
    common->Printf("loading %s\n", filename);
    dmapGlobals.mapSource = new vxMapFile;
    if (!dmapGlobals.mapSource->Parse(filename, ignoreRegion, false)) {
        delete dmapGlobals.mapSource;
        dmapGlobals.mapSource = nullptr;
        common->Warning("Couldn't load map file: '%s'", filename);
        return false;
    }
    // Nothing to compile: without a world the compile would write empty files.
    const int entityCount = dmapGlobals.mapSource->GetNumEntities();
    // Held in a string of its own because the error below still prints it after the map source has
    // been deleted.
    const vxStr classname =
        entityCount > 0 ? dmapGlobals.mapSource->GetEntity(0)->epairs.GetString("classname", "") : "";
    if (vxStr::CompareNoCase(classname.c_str(), "worldspawn") != 0) {
        delete dmapGlobals.mapSource;
        dmapGlobals.mapSource = nullptr;
        const char* extension = ignoreRegion ? ".map" : ".reg";
        if (entityCount == 0) {
            common->Error("%s%s has no entities", filename, extension);
        }
        common->Error("%s%s has no worldspawn: its first entity is '%s'", filename, extension, classname.c_str());
    }
    // The planes are emptied here and not in ReleaseCompileData, so plane numbers stay valid after
    // a compile until the next load. It must happen before the first brush asks for a plane.
    dmapGlobals.planes.Clear();
    dmapGlobals.planes.SetGranularity(1024);

    loadPatchCount = 0;
    dmapGlobals.numEntities = 0;
    loadAreaPortalCount = 0;
    const int numMapEntities = dmapGlobals.mapSource->GetNumEntities();
    // Room for every map entity at once: loadEntity points into this array, which is never
    // regrown.
    dmapGlobals.entities = static_cast<vxDmapEntity*>(
        Mem_ClearedAlloc(static_cast<int>(sizeof(vxDmapEntity)) * (numMapEntities > 0 ? numMapEntities : 1)));
    scratchSides = LargestBrushSides(*dmapGlobals.mapSource);
    scratchBrush = NewDmapBrush(scratchSides);

    for (int i = 0; i < numMapEntities; i++) {
        ConvertEntity(i);
    }
    CreateMapLights();
    PrintLoadStatistics();
    return true;
}

int FindOrAddMapPlane(const vxPlane& plane, bool* fixedDegeneracies) {
    vxPlane p = plane;
    float* n = &p.a;
    bool changed = false;
    bool twoZero = false;
    // z is tested first, so an all-zero normal becomes (0, 0, -1).
    for (int axis = 2; axis >= 0 && !twoZero; axis--) {
        // Two components are exactly zero, so the third alone gives the direction and becomes 1 or
        // -1: (0, 0, 0.98) turns into (0, 0, 1). A normal that is already exact sets twoZero but
        // not changed, and its distance is left alone.
        if (n[(axis + 1) % 3] == 0.0f && n[(axis + 2) % 3] == 0.0f) {
            twoZero = true;
            const float unit = n[axis] > 0.0f ? 1.0f : -1.0f;
            changed = n[axis] != unit;
            n[axis] = unit;
        }
    }
    for (int axis = 0; axis < 3 && !twoZero && !changed; axis++) {
        // The other near-axial case: one component is exactly 1 or -1 but small remainders are
        // left beside it, as in (1, 0.00001, 0), and these are cleared.
        if (std::fabs(n[axis]) == 1.0f) {
            n[(axis + 1) % 3] = 0.0f;
            n[(axis + 2) % 3] = 0.0f;
            changed = true;
        }
    }
    if (changed) {
        // Only a plane whose normal was snapped has its distance rounded, and only when it lies
        // within 0.01 of a whole number: 63.995 becomes 64, while 63.98 stays.
        const float rounded = std::floor(p.d + 0.5f);
        if (std::fabs(p.d - rounded) < 0.01f) {
            p.d = rounded;
        }
        if (fixedDegeneracies) {
            *fixedDegeneracies = true;
        }
    }
    return dmapGlobals.planes.FindOrAddPlane(p, 0.00001f, 0.01f);
}

void ReleaseCompileData() {
    DeleteDmapBrush(scratchBrush);
    scratchBrush = nullptr;
    for (int i = 0; i < dmapGlobals.numEntities; i++) {
        vxDmapEntity& e = dmapGlobals.entities[i];
        ReleaseTree(e.tree);
        e.tree = nullptr;
        for (vxDmapPrimitive* prim = e.primitives; prim;) {
            // The link is read before the primitive that holds it is freed.
            vxDmapPrimitive* next = prim->next;
            DeleteDmapBrush(prim->brush);
            ReleaseTriList(prim->tris);
            Mem_Free(prim);
            prim = next;
        }
        e.primitives = nullptr;
        if (e.areas) {
            for (int a = 0; a < e.numAreas; a++) {
                ReleaseOptimizeGroupList(e.areas[a].groups);
            }
            Mem_Free(e.areas);
            e.areas = nullptr;
        }
    }
    Mem_Free(dmapGlobals.entities);
    dmapGlobals.entities = nullptr;
    dmapGlobals.numEntities = 0;
    for (int i = 0; i < dmapGlobals.lights.Num(); i++) {
        vxDmapLight* light = dmapGlobals.lights[i];
        // Written and released by the output file; still here when the compile stopped early.
        if (light->shadowSurface) {
            R_FreeStaticTriSurf(light->shadowSurface);
        }
        // The derived data hangs on the light definition, so it is released before the definition
        // itself.
        R_FreeLightDefDerivedData(light->def);
        delete light->def;
        delete light;
    }
    dmapGlobals.lights.Clear();
    ReleaseUnusedTreeRecords();
}
