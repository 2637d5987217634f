// Filling a render world from a map's compiled ".proc" file and emptying it again.
// Every count and index of the file is checked before it is used: a bad file is an error with
// its file and line and leaves an empty one-area world, never one half built.
#include <cstdint>
#include <cstring>

#include "core/geometry/Winding.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

static const char* const PROC_FILE_ID = "mapProcFile003";
static const char* const PROC_FILE_EXT = "proc";

// "_area%i": the model of one area.
struct areaModelName_t {
    char text[32];
    explicit areaModelName_t(int areaNum) { vxStr::snPrintf(text, sizeof(text), "%s%i", AREA_MODEL_PREFIX, areaNum); }
};

// The length of the file being read: no count can ask for more items than its bytes hold.
static int procFileLength;

// Whether count items of at least minBytes each fit in the rest of the file (or, for things
// described anywhere in it, the whole file): a bad count would otherwise ask for any amount of
// memory.
static bool CountFits(const vxLexer* src, int count, int minBytes, bool wholeFile = false) {
    const int64_t left = static_cast<int64_t>(procFileLength) - (wholeFile ? 0 : src->GetFileOffset());
    return count >= 0 && static_cast<int64_t>(count) * minBytes <= left + minBytes;
}

// Reads a count that must not be negative and must fit in the file.
static int ParseCount(vxLexer* src, const char* what, int minBytes, bool wholeFile = false) {
    const int count = src->ParseInt();
    if (!CountFits(src, count, minBytes, wholeFile)) {
        src->Error("%s", what);
    }
    return count;
}

// A zero-filled renderer array of count elements.
template <class T>
static T* AllocCleared(int count) {
    if (count > INT32_MAX / static_cast<int>(sizeof(T))) {
        common->Error("vxRenderWorldLocal::InitFromMap: %i records do not fit in memory", count);
    }
    return static_cast<T*>(R_StaticAllocCleared(count * static_cast<int>(sizeof(T))));
}

// Reads numIndexes indexes, each below numVerts.
static void ParseIndexes(vxLexer* src, int32_t* indexes, int numIndexes, int numVerts, const char* reader) {
    for (int j = 0; j < numIndexes; j++) {
        const int index = src->ParseInt();
        if (index < 0 || index >= numVerts) {
            src->Error("%s: bad index %i (%i vertexes)", reader, index, numVerts);
        }
        indexes[j] = index;
    }
}

// A new empty model named by the next token; the caller owns it.
static vxRenderModel* AllocNamedModel(vxLexer* src) {
    src->ExpectTokenString("{");
    vxToken token;
    src->ExpectAnyToken(&token);
    vxRenderModel* model = renderModelManager->AllocModel();
    model->InitEmpty(token.c_str());
    return model;
}

// The model being read is freed when the file turns out bad halfway through it.
struct modelUnderConstruction_t {
    vxRenderModel* model;
    triSurf_t* tri;
    ~modelUnderConstruction_t() {
        if (tri) {
            R_FreeStaticTriSurfNow(tri);
        }
        if (model) {
            renderModelManager->FreeModel(model);
        }
    }
    vxRenderModel* Release() {
        vxRenderModel* m = model;
        model = nullptr;
        return m;
    }
};

vxRenderModel* R_ParseModel(vxLexer* src) {
    modelUnderConstruction_t build = {AllocNamedModel(src), nullptr};
    const int numSurfaces = ParseCount(src, "R_ParseModel: bad numSurfaces", 9);
    for (int i = 0; i < numSurfaces; i++) {
        src->ExpectTokenString("{");
        vxToken token;
        src->ExpectAnyToken(&token);
        const vxMaterial* material = declManager->FindMaterial(token.c_str(), true);
        if (material) {
            const_cast<vxMaterial*>(material)->AddReference();
        }
        build.tri = R_AllocStaticTriSurf();
        triSurf_t* tri = build.tri;
        tri->numVerts = ParseCount(src, "R_ParseModel: bad numVerts", 17);
        tri->numIndexes = ParseCount(src, "R_ParseModel: bad numIndexes", 2);
        R_AllocStaticTriSurfVerts(tri, tri->numVerts);
        for (int j = 0; j < tri->numVerts; j++) {
            float vec[8];
            src->Parse1DMatrix(8, vec);
            tri->verts[j].position.Set(vec[0], vec[1], vec[2]);
            tri->verts[j].texCoord.Set(vec[3], vec[4]);
            tri->verts[j].normal.Set(vec[5], vec[6], vec[7]);
        }
        R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
        ParseIndexes(src, tri->indexes, tri->numIndexes, tri->numVerts, "R_ParseModel");
        src->ExpectTokenString("}");

        modelSurface_t surf = {};
        surf.material = material;
        surf.geometry = tri;
        build.tri = nullptr;
        build.model->AddSurface(surf);
    }
    src->ExpectTokenString("}");
    build.model->FinishSurfaces();
    return build.Release();
}

vxRenderModel* R_ParseShadowVolumeModel(vxLexer* src) {
    modelUnderConstruction_t build = {AllocNamedModel(src), nullptr};
    build.tri = R_AllocStaticTriSurf();
    triSurf_t* tri = build.tri;
    tri->numVerts = ParseCount(src, "R_ParseShadowVolumeModel: bad numVerts", 7);
    tri->noCaps = src->ParseInt();
    tri->noFrontCaps = src->ParseInt();
    tri->numIndexes = ParseCount(src, "R_ParseShadowVolumeModel: bad numIndexes", 2);
    tri->capPlaneBits = src->ParseInt();
    // The reduced index counts are prefixes of the index list.
    if (tri->noCaps < 0 || tri->noCaps > tri->numIndexes || tri->noFrontCaps < 0 ||
        tri->noFrontCaps > tri->numIndexes) {
        src->Error("R_ParseShadowVolumeModel: bad index counts %i %i of %i", tri->noCaps, tri->noFrontCaps,
                   tri->numIndexes);
    }

    R_AllocStaticTriSurfShadowVerts(tri, tri->numVerts);
    tri->bounds.Clear();
    for (int j = 0; j < tri->numVerts; j++) {
        float vec[3];
        src->Parse1DMatrix(3, vec);
        tri->shadowVerts[j].Set(vec[0], vec[1], vec[2], 1.0f);
        tri->bounds.AddPoint(vxVec3(vec[0], vec[1], vec[2]));
    }
    R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
    ParseIndexes(src, tri->indexes, tri->numIndexes, tri->numVerts, "R_ParseShadowVolumeModel");

    modelSurface_t surf = {};
    surf.material = tr.defaultMaterial;
    surf.geometry = tri;
    build.tri = nullptr;
    build.model->AddSurface(surf);
    src->ExpectTokenString("}");
    return build.Release();
}

void vxRenderWorldLocal::AllocAreas(int count) {
    FreeAreas();
    numPortalAreas = count;
    worldAreas = AllocCleared<worldArea_t>(count);
    areaViewRects = AllocCleared<vxScreenRect>(count);
    connectionStamp = 0;
    BuildAreaLinks();
    for (int i = 0; i < count; i++) {
        worldArea_t* area = &worldAreas[i];
        area->areaNum = i;
        area->entityRefs.areaNext = area->entityRefs.areaPrev = &area->entityRefs;
        area->lightRefs.areaNext = area->lightRefs.areaPrev = &area->lightRefs;
    }
}

void vxRenderWorldLocal::ParseInterAreaPortals(vxLexer* src) {
    src->ExpectTokenString("{");
    if (worldAreas) {
        src->Error("R_ParseInterAreaPortals: more than one interAreaPortals section");
    }
    const int areas = ParseCount(src, "R_ParseInterAreaPortals: bad numPortalAreas", 15, true);
    AllocAreas(areas);
    const int portals = ParseCount(src, "R_ParseInterAreaPortals: bad numInterAreaPortals", 27);
    portalPairs = AllocCleared<portalPair_t>(portals);
    numInterAreaPortals = portals;

    for (int i = 0; i < portals; i++) {
        const int numPoints = src->ParseInt();
        const int a1 = src->ParseInt();
        const int a2 = src->ParseInt();
        // "( x y z )" takes at least 7 bytes.
        if (numPoints < 3 || !CountFits(src, numPoints, 7)) {
            src->Error("R_ParseInterAreaPortals: portal %i has %i points", i, numPoints);
        }
        if (a1 < 0 || a1 >= numPortalAreas || a2 < 0 || a2 >= numPortalAreas) {
            src->Error("R_ParseInterAreaPortals: portal %i joins bad areas %i and %i", i, a1, a2);
        }
        // Both sides are made before anything is linked, so a bad point leaves nothing half built.
        portalPair_t* pair = &portalPairs[i];
        areaPortal_t* front = AllocCleared<areaPortal_t>(1);
        areaPortal_t* back = AllocCleared<areaPortal_t>(1);
        pair->sides[0] = front;
        pair->sides[1] = back;
        front->pair = back->pair = pair;
        front->winding = new vxWinding(numPoints);
        front->winding->SetNumPoints(numPoints);
        for (int j = 0; j < numPoints; j++) {
            float vec[3];
            src->Parse1DMatrix(3, vec);
            (*front->winding)[j] = vxVec5(vec[0], vec[1], vec[2], 0.0f, 0.0f);
        }

        front->targetArea = a2;
        front->winding->GetPlane(front->plane);
        front->winding->GetBounds(front->bounds);
        front->nextInArea = worldAreas[a1].firstPortal;
        worldAreas[a1].firstPortal = front;

        back->targetArea = a1;
        back->winding = front->winding->Reverse();
        back->winding->GetPlane(back->plane);
        back->bounds = front->bounds;
        back->nextInArea = worldAreas[a2].firstPortal;
        worldAreas[a2].firstPortal = back;
    }
    src->ExpectTokenString("}");
    BuildAreaLinks();
}

void vxRenderWorldLocal::BuildAreaLinks() {
    areaLinks.SetNum(0);
    areaLinkStart.SetNum(numPortalAreas + 1);
    for (int i = 0; i < numPortalAreas; i++) {
        areaLinkStart[i] = areaLinks.Num();
        for (const areaPortal_t* p = worldAreas[i].firstPortal; p; p = p->nextInArea) {
            areaLinks.Append({p->targetArea, static_cast<int32_t>(p->pair - portalPairs)});
        }
    }
    areaLinkStart[numPortalAreas] = areaLinks.Num();
}

void vxRenderWorldLocal::ParseNodes(vxLexer* src) {
    src->ExpectTokenString("{");
    if (areaTree) {
        src->Error("R_ParseNodes: more than one nodes section");
    }
    const int count = ParseCount(src, "R_ParseNodes: bad numAreaNodes", 13);
    areaTree = AllocCleared<areaTreeNode_t>(count);
    numAreaNodes = count;
    for (int i = 0; i < count; i++) {
        areaTreeNode_t* node = &areaTree[i];
        float vec[4];
        src->Parse1DMatrix(4, vec);
        node->plane = vxPlane(vec[0], vec[1], vec[2], vec[3]);
        node->children[0] = src->ParseInt();
        node->children[1] = src->ParseInt();
        for (int c = 0; c < 2; c++) {
            if (node->children[c] >= count) {
                src->Error("R_ParseNodes: node %i has child %i beyond the %i nodes", i, node->children[c], count);
            }
        }
    }
    src->ExpectTokenString("}");
}

// What the sections cannot check alone: the leaves name read areas, a map with areas has a
// tree, and the tree is a tree (no node reached twice, so every walk ends).
void vxRenderWorldLocal::CheckLoadedWorld(vxLexer* src) const {
    if (numPortalAreas == 0) {
        return;
    }
    // Looked up here as well, so a missing area model is reported with the file.
    for (int i = 0; i < numPortalAreas; i++) {
        const vxRenderModel* model = renderModelManager->FindModel(areaModelName_t(i).text);
        if (!model || model->IsDefaultModel() || !model->IsStaticWorldModel()) {
            src->Error("vxRenderWorldLocal::InitFromMap: bad area model lookup");
        }
    }
    if (numAreaNodes < 1) {
        src->Error("vxRenderWorldLocal::InitFromMap: %i areas but no nodes", numPortalAreas);
    }
    vxList<bool> reached;
    reached.SetNum(numAreaNodes);
    for (int i = 0; i < numAreaNodes; i++) {
        reached[i] = false;
    }
    vxList<int> stack;
    stack.Append(0);
    reached[0] = true;
    while (stack.Num() > 0) {
        const int nodeNum = stack[stack.Num() - 1];
        stack.RemoveIndex(stack.Num() - 1);
        for (int c = 0; c < 2; c++) {
            const int child = areaTree[nodeNum].children[c];
            if (child < 0) {
                if (-1 - child >= numPortalAreas) {
                    src->Error("vxRenderWorldLocal::InitFromMap: node %i has leaf area %i beyond the %i areas", nodeNum,
                               -1 - child, numPortalAreas);
                }
            } else if (child > 0) {
                if (reached[child]) {
                    src->Error("vxRenderWorldLocal::InitFromMap: node %i is reached twice", child);
                }
                reached[child] = true;
                stack.Append(child);
            }
        }
    }
}

bool vxRenderWorldLocal::InitFromMap(const char* name) {
    // A played frame's views of the old map are not drawn in the new one.
    tr.demoFrame.ForgetWorld(this);
    if (!name || !name[0]) {
        FreeWorld();
        mapFileName.Clear();
        MakeEmptyWorld();
        return true;
    }

    vxStr filename = name;
    filename.SetFileExtension(PROC_FILE_EXT);
    int currentTimeStamp = -1;
    procFileLength = fileSystem->ReadFile(filename.c_str(), nullptr, &currentTimeStamp);

    if (mapFileName == name) {
        if (currentTimeStamp != -1 && currentTimeStamp == mapFileTime) {
            common->Printf("vxRenderWorldLocal::InitFromMap: retaining existing map\n");
            FreeAllDefs();
            for (int i = 0; i < procModels.Num(); i++) {
                renderModelManager->CheckModel(procModels[i]->Name());
            }
            CreateAreaModelEntities();
            ResetPortalStates();
            // The reset portals must reach a demo being recorded too: playback retains and
            // resets its copy of the map the same way.
            if (R_DemoOut()) {
                WriteLoadMap();
            }
            return true;
        }
        common->Printf("vxRenderWorldLocal::InitFromMap: timestamp has changed, reloading.\n");
    }

    FreeWorld();
    vxLexer src(filename.c_str(), LEXER_NO_STRING_CONCAT | LEXER_NO_DOLLAR_PRECOMPILE);
    if (!src.IsLoaded()) {
        common->Printf("vxRenderWorldLocal::InitFromMap: %s not found\n", filename.c_str());
        MakeEmptyWorld();
        return false;
    }

    mapFileName = name;
    mapFileTime = currentTimeStamp;
    if (R_DemoOut()) {
        WriteLoadMap();
    }

    try {
        vxToken token;
        // Even the first token can be a lexer error.
        if (!src.ReadToken(&token) || vxStr::CompareNoCase(token.c_str(), PROC_FILE_ID) != 0) {
            common->Printf("vxRenderWorldLocal::InitFromMap: bad id '%s' instead of '%s'\n", token.c_str(),
                           PROC_FILE_ID);
            AbandonLoad();
            return false;
        }
        while (src.ReadToken(&token)) {
            if (token == "model") {
                vxRenderModel* model = R_ParseModel(&src);
                renderModelManager->AddModel(model);
                procModels.Append(model);
            } else if (token == "shadowModel") {
                vxRenderModel* model = R_ParseShadowVolumeModel(&src);
                renderModelManager->AddModel(model);
                procModels.Append(model);
            } else if (token == "interAreaPortals") {
                ParseInterAreaPortals(&src);
            } else if (token == "nodes") {
                ParseNodes(&src);
            } else {
                src.Error("vxRenderWorldLocal::InitFromMap: bad token \"%s\"", token.c_str());
            }
        }
        CheckLoadedWorld(&src);
        if (numPortalAreas == 0) {
            MakeEmptyWorld();
        }
        ComputeCommonAreas(0);
        CreateAreaModelEntities();
    } catch (...) {
        AbandonLoad();
        throw;
    }
    ResetPortalStates();
    return true;
}

// Nothing of a bad file stays: an empty one-area world, which a second load of the same name
// reads from the file again.
void vxRenderWorldLocal::AbandonLoad() {
    FreeWorld();
    mapFileTime = -1;
    MakeEmptyWorld();
}

// Commons of the tree walked bottom-up with an explicit stack, so a deep tree cannot overflow
// the call stack.
int vxRenderWorldLocal::ComputeCommonAreas(int nodeNum) {
    struct step_t {
        int node;
        int child;  // the next child to look at
        int result[2];
    };
    vxList<step_t> stack;
    stack.Append({nodeNum, 0, {-1, -1}});
    int value = -1;
    while (true) {
        step_t& top = stack[stack.Num() - 1];
        if (top.child < 2) {
            const int c = areaTree[top.node].children[top.child];
            if (c > 0) {
                stack.Append({c, 0, {-1, -1}});
                continue;
            }
            top.result[top.child++] = -1 - c;
            continue;
        }
        const int r0 = top.result[0], r1 = top.result[1];
        value = r0 == -1 ? r1 : (r1 == -1 ? r0 : (r0 == r1 ? r0 : -2));
        areaTree[top.node].commonArea = value;
        stack.RemoveIndex(stack.Num() - 1);
        if (stack.Num() == 0) {
            return value;
        }
        step_t& parent = stack[stack.Num() - 1];
        parent.result[parent.child++] = value;
    }
}

void vxRenderWorldLocal::MakeEmptyWorld() {
    FreeAreas();
    R_StaticFree(areaTree);
    areaTree = nullptr;
    AllocAreas(1);
    areaTree = AllocCleared<areaTreeNode_t>(1);
    numAreaNodes = 1;
    areaTree->plane = vxPlane(0.0f, 0.0f, 0.0f, 1.0f);
    areaTree->children[0] = -1;
    areaTree->children[1] = -1;
}

void vxRenderWorldLocal::CreateAreaModelEntities() {
    for (int i = 0; i < numPortalAreas; i++) {
        vxRenderEntityLocal* def = new vxRenderEntityLocal;
        // First free slot, else a new one.
        int index = R_FirstFreeHandle(entityDefs);
        if (index == -1) {
            index = entityDefs.Append(def);
        } else {
            entityDefs[index] = def;
        }
        def->index = index;
        def->world = this;

        vxRenderModel* model = renderModelManager->FindModel(areaModelName_t(i).text);
        if (!model || model->IsDefaultModel() || !model->IsStaticWorldModel()) {
            common->Error("vxRenderWorldLocal::InitFromMap: bad area model lookup");
        }
        def->parms.hModel = model;
        for (int j = 0; j < model->NumSurfaces(); j++) {
            const modelSurface_t* surf = model->Surface(j);
            if (surf->material && vxStr::Compare(surf->material->GetName(), "textures/smf/portal_sky") == 0) {
                def->hasPortalSkySurface = true;
            }
        }
        def->referenceBounds = model->Bounds(nullptr);
        def->parms.axis.Identity();
        def->parms.origin.Zero();
        R_AxisToModelMatrix(def->parms.axis, def->parms.origin, def->modelMatrix);
        for (int j = 0; j < 4; j++) {
            def->parms.shaderParms[j] = 1.0f;
        }
        AddEntityRefToArea(def, &worldAreas[i]);
    }
}

// Every area and bit takes the stamp a fresh flood from each area in turn, one stamp per area
// and bit, would leave: the one of the flood from the highest area that reaches it. Walking the
// areas from the top, each flood stops at areas a higher one already stamped (all they reach
// was stamped then too), so every area is stamped once. With every portal open the bits reach
// the same areas, so one flood stamps them all.
void vxRenderWorldLocal::ResetPortalStates() {
    for (int i = 0; i < numInterAreaPortals; i++) {
        portalPairs[i].blockingMask = 0;
    }
    const int32_t before = connectionStamp;
    for (int i = numPortalAreas - 1; i >= 0; i--) {
        if (worldAreas[i].connectionStamps[0] <= before) {
            FloodAreaConnections(i, 0, NUM_PORTAL_ATTRIBUTES, before + i * NUM_PORTAL_ATTRIBUTES + 1, before + 1);
        }
    }
    connectionStamp = before + numPortalAreas * NUM_PORTAL_ATTRIBUTES;
}

void vxRenderWorldLocal::FreeAllDefs() {
    interactionsGenerated = false;
    R_StaticFree(interactionTable);
    interactionTable = nullptr;
    for (int i = 0; i < lightDefs.Num(); i++) {
        if (lightDefs[i] && lightDefs[i]->world == this) {
            FreeLightDef(i);
            lightDefs[i] = nullptr;
        }
    }
    for (int i = 0; i < entityDefs.Num(); i++) {
        if (entityDefs[i] && entityDefs[i]->world == this) {
            FreeEntityDef(i);
            entityDefs[i] = nullptr;
        }
    }
}

void vxRenderWorldLocal::FreeAreas() {
    if (worldAreas) {
        for (int i = 0; i < numPortalAreas; i++) {
            worldArea_t* area = &worldAreas[i];
            if (area->lightRefs.areaNext != &area->lightRefs) {
                common->Error("FreeWorld: unexpected remaining lightRefs");
            }
            if (area->entityRefs.areaNext != &area->entityRefs) {
                common->Error("FreeWorld: unexpected remaining entityRefs");
            }
        }
    }
    R_StaticFree(worldAreas);
    worldAreas = nullptr;
    R_StaticFree(areaViewRects);
    areaViewRects = nullptr;
    numPortalAreas = 0;
    areaLinks.Clear();
    areaLinkStart.Clear();
}

void vxRenderWorldLocal::FreeWorld() {
    FreeAllDefs();
    // Every reference and interaction went back with the definitions.
    areaReferenceAllocator.Shutdown();
    interactionAllocator.Shutdown();
    areaNumRefAllocator.Shutdown();
    // Sides are owned through the pairs, so a world freed halfway through its portals loses
    // none and frees none twice.
    for (int i = 0; i < numInterAreaPortals; i++) {
        for (int s = 0; s < 2; s++) {
            areaPortal_t* side = portalPairs[i].sides[s];
            if (side) {
                delete side->winding;
                R_StaticFree(side);
            }
        }
    }
    R_StaticFree(portalPairs);
    portalPairs = nullptr;
    numInterAreaPortals = 0;
    FreeAreas();
    R_StaticFree(areaTree);
    areaTree = nullptr;
    numAreaNodes = 0;
    for (int i = 0; i < procModels.Num(); i++) {
        renderModelManager->RemoveModel(procModels[i]);
        delete procModels[i];
    }
    procModels.Clear();
    mapFileName = "<FREED>";
}
