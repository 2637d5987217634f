// The render world object: construction and destruction, the entity and light definitions
// by handle and their area references, and the operations whose front-end steps come later.
#include <cstring>

#include "framework/Common.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderSystemLocal.h"
#include "renderer/RenderWorldLocal.h"

// Keeps a world's entity and light definitions in lists indexed by handle, and ties each
// definition to the areas it touches. The Add methods choose a slot and leave the rest to the
// Update methods, which also create a definition at a handle the caller names; the Free methods
// unlink the area references, delete the definition and leave a null slot, so other handles keep
// their meaning. An area reference sits in two lists at once, its owner's chain and its area's
// doubly linked list. Scene drawing, traces, decals, demo and debug calls have only placeholder
// bodies with neutral results. The render system's list of worlds is maintained at the end.
vxRenderEntityLocal::vxRenderEntityLocal()
    : world(nullptr),
      index(0),
      lastModifiedFrame(0),
      archived(false),
      dynamicModel(nullptr),
      dynamicModelFrameCount(0),
      cachedDynamicModel(nullptr),
      referenceBounds(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f)),
      viewCount(0),
      viewEntity(nullptr),
      visibleCount(0),
      decals(nullptr),
      overlay(nullptr),
      entityRefs(nullptr),
      firstInteraction(nullptr),
      lastInteraction(nullptr),
      needsPortalSky(false),
      hasPortalSkySurface(false) {
    memset(&parms, 0, sizeof(parms));
    memset(modelMatrix, 0, sizeof(modelMatrix));
}

// A new light belongs to no world and has no area references; UpdateLightDef fills in the index,
// world and parameters straight after construction. The plain arrays and the parameter record are
// cleared with memset because the initializer list does not cover them.
vxRenderLightLocal::vxRenderLightLocal()
    : lightHasMoved(false),
      world(nullptr),
      index(0),
      areaNum(0),
      lastModifiedFrame(0),
      archived(false),
      lightShader(nullptr),
      falloffImage(nullptr),
      globalLightOrigin(0.0f, 0.0f, 0.0f),
      frustumTris(nullptr),
      viewCount(0),
      viewLight(nullptr),
      references(nullptr),
      firstInteraction(nullptr),
      lastInteraction(nullptr),
      foggedPortals(nullptr) {
    memset(&parms, 0, sizeof(parms));
    memset(modelMatrix, 0, sizeof(modelMatrix));
    memset(lightProject, 0, sizeof(lightProject));
    memset(frustum, 0, sizeof(frustum));
    memset(frustumWindings, 0, sizeof(frustumWindings));
}

// Counts of zero go with null arrays, so a world without a map has no nodes, areas or portals to
// walk.
vxRenderWorldLocal::vxRenderWorldLocal()
    : mapFileTime(-1),
      areaTree(nullptr),
      numAreaNodes(0),
      worldAreas(nullptr),
      numPortalAreas(0),
      connectionStamp(0),
      areaViewRects(nullptr),
      portalPairs(nullptr),
      numInterAreaPortals(0),
      interactionTable(nullptr),
      interactionTableWidth(0),
      interactionTableHeight(0),
      interactionsGenerated(false) {
    procModels.SetGranularity(16);
}

vxRenderWorldLocal::~vxRenderWorldLocal() {
    FreeWorld();
    // The debug lines, texts and polygons are cleared here once their tables exist.
}

// Entity and light definitions: a handle slot holds one definition or null.

static bool CheckHandle(int handle, const char* what) {
    // Both ends are allowed. The upper limit also bounds how many null slots an Update call may
    // append to reach a handle.
    if (handle < 0 || handle > LUDICROUS_INDEX) {
        common->Printf("%s: index = %i\n", what, handle);
        return false;
    }
    return true;
}

int vxRenderWorldLocal::AddEntityDef(const renderEntity_t* re) {
    // A result of -1 means that no slot is free. The new handle is then one past the end, and
    // UpdateEntityDef grows the list to hold it: with slots 0 to 2 in use the handle is 3.
    int handle = R_FirstFreeHandle(entityDefs);
    if (handle == -1) {
        handle = entityDefs.Num();
    }
    UpdateEntityDef(handle, re);
    return handle;
}

void vxRenderWorldLocal::UpdateEntityDef(int handle, const renderEntity_t* re) {
    // The code below relies on Error not returning, since a negative handle would index in front
    // of the list.
    if (!CheckHandle(handle, "vxRenderWorld::UpdateEntityDef")) {
        common->Error("vxRenderWorld::UpdateEntityDef: index = %i", handle);
    }
    // An entity needs a model or a callback. This is tested before the list grows, so a refused
    // call adds no slots.
    if (!re->hModel && !re->callback) {
        common->Error("vxRenderWorld::UpdateEntityDef: NULL hModel");
    }
    // A caller may name a handle beyond the end; the gap is filled with null slots. Handle 5 in a
    // list of 3 appends slots 3, 4 and 5.
    while (handle >= entityDefs.Num()) {
        entityDefs.Append(nullptr);
    }
    vxRenderEntityLocal* def = entityDefs[handle];
    // An existing definition is kept and only its parameters are replaced, so pointers to it and
    // its area references survive an update.
    if (!def) {
        def = new vxRenderEntityLocal;
        def->index = handle;
        def->world = this;
        entityDefs[handle] = def;
    }
    // The record is copied, so the caller's own may go away, but whatever its pointers refer to is
    // shared and must outlive the definition's use of it.
    def->parms = *re;
    // The stamp records the frame of the latest update, and clearing the archived flag marks the
    // new parameters as not yet archived.
    def->lastModifiedFrame = tr.frameCount;
    def->archived = false;
}

void vxRenderWorldLocal::FreeEntityDef(int handle) {
    // A bad handle or an empty slot is only reported here, unlike in UpdateEntityDef, so freeing a
    // handle twice in a row prints a message and changes nothing.
    if (handle < 0 || handle >= entityDefs.Num()) {
        common->Printf("vxRenderWorld::FreeEntityDef: handle %i > %i\n", handle, entityDefs.Num());
        return;
    }
    vxRenderEntityLocal* def = entityDefs[handle];
    if (!def) {
        common->Printf("vxRenderWorld::FreeEntityDef: handle %i is NULL\n", handle);
        return;
    }
    // The owner's chain visits every area the entity is linked into. The next pointer is read
    // before the record is deleted, and the neighbours are joined without null tests because an
    // area's list is closed through its head record.
    for (areaReference_t* ref = def->entityRefs; ref;) {
        areaReference_t* next = ref->ownerNext;
        ref->areaNext->areaPrev = ref->areaPrev;
        ref->areaPrev->areaNext = ref->areaNext;
        delete ref;
        ref = next;
    }
    // The references must be gone by now, as they point to this definition and the areas would
    // otherwise still reach it.
    delete def;
    // The slot stays in the list as null. Removing it would shift the later definitions and change
    // their handles.
    entityDefs[handle] = nullptr;
}

const renderEntity_t* vxRenderWorldLocal::GetRenderEntity(int handle) const {
    if (handle < 0 || handle >= entityDefs.Num()) {
        common->Printf("vxRenderWorld::GetRenderEntity: invalid handle %i [0, %i]\n", handle, entityDefs.Num());
        return nullptr;
    }
    if (!entityDefs[handle]) {
        common->Printf("vxRenderWorld::GetRenderEntity: handle %i is NULL\n", handle);
        return nullptr;
    }
    // This points into the definition itself: a later update changes what the caller sees, and
    // FreeEntityDef makes the pointer invalid.
    return &entityDefs[handle]->parms;
}

int vxRenderWorldLocal::AddLightDef(const renderLight_t* rlight) {
    // Lights have their own list, so a light and an entity may carry the same handle number.
    int handle = R_FirstFreeHandle(lightDefs);
    if (handle == -1) {
        handle = lightDefs.Num();
    }
    UpdateLightDef(handle, rlight);
    return handle;
}

// Works like UpdateEntityDef, but a light has no model or callback to require, so only the handle
// is checked.
void vxRenderWorldLocal::UpdateLightDef(int handle, const renderLight_t* rlight) {
    if (!CheckHandle(handle, "vxRenderWorld::UpdateLightDef")) {
        common->Error("vxRenderWorld::UpdateLightDef: index = %i", handle);
    }
    while (handle >= lightDefs.Num()) {
        lightDefs.Append(nullptr);
    }
    vxRenderLightLocal* light = lightDefs[handle];
    if (!light) {
        light = new vxRenderLightLocal;
        light->index = handle;
        light->world = this;
        lightDefs[handle] = light;
    }
    // Only the caller's parameters are replaced; the area references and derived fields of an
    // existing light stay as they were.
    light->parms = *rlight;
    light->lastModifiedFrame = tr.frameCount;
    light->archived = false;
}

void vxRenderWorldLocal::FreeLightDef(int handle) {
    if (handle < 0 || handle >= lightDefs.Num()) {
        common->Printf("vxRenderWorld::FreeLightDef: invalid handle %i [0, %i]\n", handle, lightDefs.Num());
        return;
    }
    vxRenderLightLocal* light = lightDefs[handle];
    if (!light) {
        common->Printf("vxRenderWorld::FreeLightDef: handle %i is NULL\n", handle);
        return;
    }
    // The same unlinking as for entities, along the chain that AddLightRefToArea builds through
    // ownerNext.
    for (areaReference_t* ref = light->references; ref;) {
        areaReference_t* next = ref->ownerNext;
        ref->areaNext->areaPrev = ref->areaPrev;
        ref->areaPrev->areaNext = ref->areaNext;
        delete ref;
        ref = next;
    }
    delete light;
    lightDefs[handle] = nullptr;
}

const renderLight_t* vxRenderWorldLocal::GetRenderLight(int handle) const {
    if (handle < 0 || handle >= lightDefs.Num()) {
        common->Printf("vxRenderWorld::GetRenderLight: handle %i > %i\n", handle, lightDefs.Num());
        return nullptr;
    }
    if (!lightDefs[handle]) {
        common->Printf("vxRenderWorld::GetRenderLight: handle %i is NULL\n", handle);
        return nullptr;
    }
    // Valid until FreeLightDef deletes the light; an update rewrites the same record in place.
    return &lightDefs[handle]->parms;
}

// Linked at the head of the area's list and of the owner's chain.
static void LinkRef(areaReference_t* ref, areaReference_t* head) {
    // The new record takes both its links before the list is changed, and head->areaNext is
    // written last because the line before still needs the old first record. With H followed by A,
    // the result is H, ref, A. In an empty list the head must point to itself, and the same four
    // writes then work unchanged.
    ref->areaNext = head->areaNext;
    ref->areaPrev = head;
    head->areaNext->areaPrev = ref;
    head->areaNext = ref;
}

// There is no test for an existing link, so adding the same entity to an area twice makes two
// references. Both are on the owner's chain, and FreeEntityDef removes both.
void vxRenderWorldLocal::AddEntityRefToArea(vxRenderEntityLocal* def, worldArea_t* area) {
    areaReference_t* ref = new areaReference_t();
    ref->entity = def;
    ref->area = area;
    ref->ownerNext = def->entityRefs;
    def->entityRefs = ref;
    LinkRef(ref, &area->entityRefs);
}

// The counterpart for lights sets the light instead of the entity and uses the area's separate
// list of light references.
void vxRenderWorldLocal::AddLightRefToArea(vxRenderLightLocal* light, worldArea_t* area) {
    areaReference_t* ref = new areaReference_t();
    ref->light = light;
    ref->area = area;
    ref->ownerNext = light->references;
    light->references = ref;
    LinkRef(ref, &area->lightRefs);
}

// Interactions, decals, traces, demos and the scene itself come with their own steps.
void vxRenderWorldLocal::GenerateAllInteractions() { interactionsGenerated = true; }
void vxRenderWorldLocal::ProjectDecalOntoWorld(const vxWinding&, const vxVec3&, bool, float, const vxMaterial*, int) {}
void vxRenderWorldLocal::ProjectDecal(int, const vxWinding&, const vxVec3&, bool, float, const vxMaterial*, int) {}
void vxRenderWorldLocal::ProjectOverlay(int, const vxPlane[2], const vxMaterial*) {}
void vxRenderWorldLocal::RemoveDecals(int) {}
// Stores a copy in the render system, where R_Envshot_f takes it as the starting point for its six
// views.
void vxRenderWorldLocal::SetRenderView(const renderView_t* renderView) { tr.primaryRenderView = *renderView; }
void vxRenderWorldLocal::RenderScene(const renderView_t* renderView) {
    // Both angles must be above zero; a valid view passes through without anything being drawn.
    if (renderView->fov_x <= 0.0f || renderView->fov_y <= 0.0f) {
        common->Error("vxRenderWorld::RenderScene: bad FOVs: %f, %f", renderView->fov_x, renderView->fov_y);
    }
}
// Coordinates of -1 lie outside any gui surface, so callers read this as a miss.
guiPoint_t vxRenderWorldLocal::GuiTrace(int, const vxVec3&, const vxVec3&) const { return {-1.0f, -1.0f, 0}; }
bool vxRenderWorldLocal::ModelTrace(modelTrace_t& trace, int, const vxVec3&, const vxVec3&, float) const {
    // A fraction of 1 means the trace ran its whole length unobstructed, which agrees with the
    // false result. The other fields of the trace are not written, so callers must not read them
    // after a miss.
    trace.fraction = 1.0f;
    return false;
}
bool vxRenderWorldLocal::TraceAll(modelTrace_t& trace, const vxVec3&, const vxVec3&, bool, bool, float) const {
    trace.fraction = 1.0f;
    return false;
}
bool vxRenderWorldLocal::FastWorldTrace(modelTrace_t& trace, const vxVec3&, const vxVec3&) const {
    // Reports a clear path, as the two traces above do.
    trace.fraction = 1.0f;
    return false;
}
void vxRenderWorldLocal::StartWritingDemo(vxDemoFile*) {}
void vxRenderWorldLocal::StopWritingDemo() {}
// Reports success without reading from the demo file or touching the caller's view.
bool vxRenderWorldLocal::ProcessDemoCommand(vxDemoFile*, renderView_t*) { return true; }
void vxRenderWorldLocal::RegenerateWorld() {}

// Debug requests are dropped until the back end's debug tables exist.
void vxRenderWorldLocal::DebugClearLines(int) {}
void vxRenderWorldLocal::DebugLine(const vxVec4&, const vxVec3&, const vxVec3&, const int, const bool) {}
void vxRenderWorldLocal::DebugArrow(const vxVec4&, const vxVec3&, const vxVec3&, int, const int) {}
void vxRenderWorldLocal::DebugWinding(const vxVec4&, const vxWinding&, const vxVec3&, const vxMat3&, const int,
                                      const bool) {}
void vxRenderWorldLocal::DebugCircle(const vxVec4&, const vxVec3&, const vxVec3&, const float, const int, const int,
                                     const bool) {}
void vxRenderWorldLocal::DebugSphere(const vxVec4&, const vxSphere&, const int, bool) {}
void vxRenderWorldLocal::DebugBounds(const vxVec4&, const vxBounds&, const vxVec3&, const int) {}
void vxRenderWorldLocal::DebugBox(const vxVec4&, const vxBox&, const int) {}
void vxRenderWorldLocal::DebugFrustum(const vxVec4&, const vxFrustum&, const bool, const int) {}
void vxRenderWorldLocal::DebugCone(const vxVec4&, const vxVec3&, const vxVec3&, float, float, const int) {}
void vxRenderWorldLocal::DebugAxis(const vxVec3&, const vxMat3&) {}
void vxRenderWorldLocal::DebugClearPolygons(int) {}
void vxRenderWorldLocal::DebugPolygon(const vxVec4&, const vxWinding&, const int, const bool) {}
// Text requests are dropped like the other debug shapes, so calls from game code cost nothing but
// the call.
void vxRenderWorldLocal::DrawText(const char*, const vxVec3&, float, const vxVec4&, const vxMat3&, const int, const int,
                                  bool) {}
void vxRenderWorldLocal::DebugScreenRect(const vxVec4&, const vxScreenRect&, const viewDef_t*) {}

vxRenderWorld* vxRenderSystemLocal::AllocRenderWorld() {
    vxRenderWorldLocal* world = new vxRenderWorldLocal;
    // The world is owned through the returned pointer, while this list lets the render system find
    // every live one. FreeRenderWorld takes it out again.
    worlds.Append(world);
    return world;
}

void vxRenderSystemLocal::FreeRenderWorld(vxRenderWorld* world) {
    // The primary world is forgotten before the delete, so the render system keeps no pointer to
    // freed memory.
    if (primaryWorld == world) {
        primaryWorld = nullptr;
    }
    for (int i = 0; i < worlds.Num(); i++) {
        if (worlds[i] == world) {
            // Removing an entry moves the later ones, so the loop stops at once; AllocRenderWorld
            // lists a world only once.
            worlds.RemoveIndex(i);
            break;
        }
    }
    // Also reached by a world that was not in the list, and by null, for which delete does
    // nothing.
    delete world;
}
