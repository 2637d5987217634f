// The world's entity and light definitions by handle: the update rules that keep or rebuild
// derived data, the area references and the push of a point set through the area tree, the
// interaction table and the definition listings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Bytes per interaction record as the table report counts them.
static const int INTERACTION_REPORT_BYTES = 112;

// Spare rows and columns so definitions added after the generation do not at once overflow.
static int InteractionTableSpare() { return backEndChosen ? 1024 : 100; }

// The list grows by a null slot only when R_FirstFreeHandle finds none to reuse, so a freed handle
// can later name another entity. The null slot is what makes UpdateEntityDef create the
// definition. With r_skipUpdates set the handle is still returned, but its slot stays null.
int vxRenderWorldLocal::AddEntityDef(const renderEntity_t* re) {
    int handle = R_FirstFreeHandle(entityDefs);
    if (handle == -1) {
        handle = entityDefs.Append(nullptr);
        // A table of width 100 has columns 0 to 99, so handle 100 is the first that makes it grow.
        if (interactionTable && interactionTableWidth < handle + 1) {
            ResizeInteractionTable();
        }
    }
    UpdateEntityDef(handle, re);
    return handle;
}

// Works as AddEntityDef does, with lights as the rows of the interaction table, so it is the
// height that has to cover the new handle.
int vxRenderWorldLocal::AddLightDef(const renderLight_t* rlight) {
    int handle = R_FirstFreeHandle(lightDefs);
    if (handle == -1) {
        handle = lightDefs.Append(nullptr);
        if (interactionTable && interactionTableHeight < handle + 1) {
            ResizeInteractionTable();
        }
    }
    UpdateLightDef(handle, rlight);
    return handle;
}

// The comparison is exact, without a tolerance: the smallest change of a component counts as a
// change, and a NaN is never equal to itself, so it leads to a rebuild.
static bool SameVec(const vxVec3& a, const vxVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
static bool SameAxis(const vxMat3& a, const vxMat3& b) {
    return SameVec(a[0], b[0]) && SameVec(a[1], b[1]) && SameVec(a[2], b[2]);
}

// An update ends in one of three ways: nothing changed and it returns, only the callback's model
// is dropped, or the derived data is freed and the area references are made again. The caller's
// record is copied into the definition, but what its pointers refer to is shared.
void vxRenderWorldLocal::UpdateEntityDef(int handle, const renderEntity_t* re) {
    if (r_skipUpdates.GetBool()) {
        return;
    }
    tr.pc[20]++;
    if (!re->hModel && !re->callback) {
        common->Error("vxRenderWorld::UpdateEntityDef: NULL hModel");
    }
    // As an unsigned number a negative handle becomes huge, -1 turning into 4294967295, so one
    // comparison refuses both ends. LUDICROUS_INDEX itself is still accepted.
    if (static_cast<unsigned>(handle) > static_cast<unsigned>(LUDICROUS_INDEX)) {
        common->Error("vxRenderWorld::UpdateEntityDef: index = %i", handle);
    }
    // Slots between the old end and the handle are filled with null, which the rest of the code
    // reads as freed.
    while (handle >= entityDefs.Num()) {
        entityDefs.Append(nullptr);
    }
    // A handle chosen by the caller (a demo, the game) can fall outside the table as well.
    if (interactionTable && handle >= interactionTableWidth) {
        ResizeInteractionTable();
    }

    vxRenderEntityLocal* def = entityDefs[handle];
    if (def) {
        // forceUpdate passes over both shortcuts below and goes straight to the rebuild.
        if (!re->forceUpdate) {
            // Equal bytes prove equality only when nothing behind the pointers can have changed.
            // Joints and callback data can be rewritten in place under the same address, so
            // records that have them are never taken as unchanged, nor are entities with a dynamic
            // model already built. A difference in padding bytes costs only a needless rebuild.
            if (!re->joints && !re->callbackData && !def->dynamicModel && memcmp(re, &def->parms, sizeof(*re)) == 0) {
                return;
            }
            // The area references depend on where the entity is and how large it is, so with
            // origin, axis, bounds and model all equal they can be kept. The bounds are compared
            // with referenceBounds, not with those in parms.
            if (re->callback && re->bounds == def->referenceBounds && SameVec(re->origin, def->parms.origin) &&
                SameAxis(re->axis, def->parms.axis) && re->hModel == def->parms.hModel) {
                // Only the model the callback makes can have changed: links stay.
                R_ClearEntityDefDynamicModel(def);
                // The record is still copied, as fields outside the comparison, such as the shader
                // parameters, may differ.
                def->parms = *re;
                return;
            }
        }
        // Must be worked out before parms is overwritten below, as the old model is known only
        // from there. Both flags are true only when the model stays; FreeEntityDef passes false
        // for both.
        const bool sameModel = re->hModel == def->parms.hModel;
        R_FreeEntityDefDerivedData(def, sameModel, sameModel);
    } else {
        def = new vxRenderEntityLocal;
        def->world = this;
        def->index = handle;
        entityDefs[handle] = def;
    }

    def->parms = *re;
    // The matrix is derived from axis and origin, so it has to be renewed with every copy of parms
    // that can move the entity. The callback shortcut above can leave it alone because both were
    // found equal there.
    R_AxisToModelMatrix(def->parms.axis, def->parms.origin, def->modelMatrix);
    def->lastModifiedFrame = tr.frameCount;
    // The demo holds the definition as it was before this update. It is deleted there and its flag
    // cleared, so R_WriteDemoDefUpdates records it in full when a view next contains it. An entity
    // that is never seen again costs no further record.
    if (def->archivedInDemo && R_DemoOut()) {
        WriteFreeEntity(handle);
        def->archivedInDemo = false;
    }
    // With deferred callbacks switched off the callback runs at once, and before the area
    // references are made below.
    if (!r_useEntityCallbacks.GetBool() && def->parms.callback) {
        R_IssueEntityDefCallback(def);
    }
    R_CreateEntityRefs(def);
}

// Whether an update leaves the light's geometry and material as they were.
static bool LightParmsKeepGeometry(const renderLight_t& re, const vxRenderLightLocal* light) {
    // The material is compared with lightShader, the one the light works with, not with
    // parms.shader. Fields left out here, such as shaderParms, lightId, noSpecular and the view id
    // filters, can change without a rebuild.
    const renderLight_t& p = light->parms;
    return SameAxis(re.axis, p.axis) && SameVec(re.origin, p.origin) && SameVec(re.lightRadius, p.lightRadius) &&
           SameVec(re.lightCenter, p.lightCenter) && SameVec(re.target, p.target) && SameVec(re.right, p.right) &&
           SameVec(re.up, p.up) && SameVec(re.start, p.start) && SameVec(re.end, p.end) &&
           re.noShadows == p.noShadows && re.pointLight == p.pointLight && re.parallel == p.parallel &&
           re.prelightModel == p.prelightModel && re.shader == light->lightShader;
}

// Follows UpdateEntityDef, but with a single shortcut: when LightParmsKeepGeometry holds, the new
// parms are copied in and the derived data, area references and interactions stay.
void vxRenderWorldLocal::UpdateLightDef(int handle, const renderLight_t* rlight) {
    if (r_skipUpdates.GetBool()) {
        return;
    }
    tr.pc[21]++;
    if (static_cast<unsigned>(handle) > static_cast<unsigned>(LUDICROUS_INDEX)) {
        common->Error("vxRenderWorld::UpdateLightDef: index = %i", handle);
    }
    while (handle >= lightDefs.Num()) {
        lightDefs.Append(nullptr);
    }
    if (interactionTable && handle >= interactionTableHeight) {
        ResizeInteractionTable();
    }

    bool justUpdate = false;
    vxRenderLightLocal* light = lightDefs[handle];
    if (light) {
        justUpdate = LightParmsKeepGeometry(*rlight, light);
        if (!justUpdate) {
            // Any difference found above counts as a move, a new material or radius included. The
            // flag is not cleared in this method, so it holds for later updates as well.
            light->hasMoved = true;
            R_FreeLightDefDerivedData(light);
        }
    } else {
        // A new light leaves justUpdate false, so it goes through the full derivation below
        // without being marked as moved.
        light = new vxRenderLightLocal;
        light->world = this;
        light->index = handle;
        lightDefs[handle] = light;
    }

    light->parms = *rlight;
    light->lastModifiedFrame = tr.frameCount;
    if (light->archivedInDemo && R_DemoOut()) {
        WriteFreeLight(handle);
        light->archivedInDemo = false;
    }
    // A precomputed shadow is never trusted again once the light has moved.
    if (light->hasMoved) {
        // This has to follow the copy of parms, which brings the caller's pointer back in with
        // each update, and come before R_DeriveLightData, so that nothing is derived with the old
        // shadow model.
        light->parms.prelightModel = nullptr;
    }
    // Skipped when only the other parameters changed, as what was derived earlier still fits the
    // light.
    if (!justUpdate) {
        R_DeriveLightData(light);
        R_CreateLightRefs(light);
        R_FindFoggedPortals(light);
    }
}

// A wrong or already freed handle is reported and ignored here, where UpdateEntityDef raises an
// error for a bad one.
void vxRenderWorldLocal::FreeEntityDef(int handle) {
    if (handle < 0 || handle >= entityDefs.Num()) {
        common->Printf("vxRenderWorld::FreeEntityDef: handle %i > %i\n", handle, entityDefs.Num());
        return;
    }
    vxRenderEntityLocal* def = entityDefs[handle];
    if (!def) {
        common->Printf("vxRenderWorld::FreeEntityDef: handle %i is NULL\n", handle);
        return;
    }
    // The derived data goes first, as area references and interactions still point at the
    // definition and would be left dangling by the delete.
    R_FreeEntityDefDerivedData(def, false, false);
    if (def->archivedInDemo && R_DemoOut()) {
        WriteFreeEntity(handle);
    }
    // The GUIs belong to the caller.
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        def->parms.gui[i] = nullptr;
    }
    delete def;
    // The slot is emptied, not removed, so the handles of the other entities keep their meaning.
    entityDefs[handle] = nullptr;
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
    R_FreeLightDefDerivedData(light);
    // Only a light the demo already knows needs a delete record; one that no view has seen since
    // recording began was never written.
    if (light->archivedInDemo && R_DemoOut()) {
        WriteFreeLight(handle);
    }
    delete light;
    lightDefs[handle] = nullptr;
}

// The pointer leads into the definition itself. Later updates change what it shows, and
// FreeEntityDef ends its life, so it is not to be kept across a free.
const renderEntity_t* vxRenderWorldLocal::GetRenderEntity(int handle) const {
    if (handle < 0 || handle >= entityDefs.Num()) {
        common->Printf("vxRenderWorld::GetRenderEntity: invalid handle %i [0, %i]\n", handle, entityDefs.Num());
        return nullptr;
    }
    if (!entityDefs[handle]) {
        common->Printf("vxRenderWorld::GetRenderEntity: handle %i is NULL\n", handle);
        return nullptr;
    }
    return &entityDefs[handle]->parms;
}

// As with GetRenderEntity, the result is null for a bad or freed handle and otherwise lasts only
// as long as the light definition.
const renderLight_t* vxRenderWorldLocal::GetRenderLight(int handle) const {
    if (handle < 0 || handle >= lightDefs.Num()) {
        common->Printf("vxRenderWorld::GetRenderLight: handle %i > %i\n", handle, lightDefs.Num());
        return nullptr;
    }
    if (!lightDefs[handle]) {
        common->Printf("vxRenderWorld::GetRenderLight: handle %i is NULL\n", handle);
        return nullptr;
    }
    return &lightDefs[handle]->parms;
}

// Area references.

void vxRenderWorldLocal::AddEntityRefToArea(vxRenderEntityLocal* def, worldArea_t* area) {
    if (!def) {
        common->Error("vxRenderWorldLocal::AddEntityRefToArea: NULL def");
    }
    // Each reference sits in two lists at once: a singly linked one through ownerNext, from which
    // the definition finds its areas, and the area's ring through areaNext and areaPrev, from
    // which the area finds its entities. Whoever frees a reference has to take it out of the ring
    // too.
    areaReference_t* ref = areaReferenceAllocator.Alloc();
    tr.pc[22]++;
    ref->entity = def;
    ref->light = nullptr;
    ref->area = area;
    ref->ownerNext = def->areaRefs;
    def->areaRefs = ref;
    // At the tail of the area's list.
    ref->areaNext = &area->entityRefs;
    // The old tail must be read from the head before the next line overwrites it. In an empty area
    // the old tail is the head itself, so both of its links end up at the new reference and the
    // ring stays closed.
    ref->areaPrev = area->entityRefs.areaPrev;
    ref->areaNext->areaPrev = ref;
    ref->areaPrev->areaNext = ref;
}

void vxRenderWorldLocal::AddLightRefToArea(vxRenderLightLocal* light, worldArea_t* area) {
    areaReference_t* ref = areaReferenceAllocator.Alloc();
    ref->light = light;
    ref->entity = nullptr;
    ref->area = area;
    ref->ownerNext = light->areaRefs;
    light->areaRefs = ref;
    tr.pc[23]++;
    // At the head of the area's list.
    ref->areaPrev = &area->lightRefs;
    // The old first entry is saved in the new reference before the head's link is changed in the
    // last step; the other way round the rest of the ring would be lost.
    ref->areaNext = area->lightRefs.areaNext;
    ref->areaNext->areaPrev = ref;
    area->lightRefs.areaNext = ref;
}

// Adds the entity or light to the areas its point set reaches. The points are wrapped in a sphere
// first, which settles most planes with one distance, and only a plane that cuts the sphere has
// the points tested one by one.
void vxRenderWorldLocal::PushPolytopeIntoTree(vxRenderEntityLocal* def, vxRenderLightLocal* light, int numPoints,
                                              const vxVec3* points) {
    if (!areaTree) {
        return;
    }
    vxVec3 center(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    if (numPoints > 0) {
        for (int i = 0; i < numPoints; i++) {
            center += points[i];
        }
        // The centre is the mean of the points, not that of the smallest sphere. Points at x = 0,
        // 0 and 6 give a centre of 2 and a radius of 4, which still encloses them all.
        center *= 1.0f / numPoints;
        float radiusSqr = 0.0f;
        for (int i = 0; i < numPoints; i++) {
            const float d = (points[i] - center).LengthSqr();
            if (d > radiusSqr) {
                radiusSqr = d;
            }
        }
        radius = sqrtf(radiusSqr);
    }
    // Node 0 is the root of the tree. No child can lead back to it, which leaves 0 free to mark a
    // side with nothing to enter.
    PushPolytopeIntoNode(0, def, light, center, radius, numPoints, points);
}

// Walks down in a loop and calls itself only for the front side of a plane that divides the
// points; the back side goes on in the same loop. The stack therefore grows only with the planes
// that cut the point set.
void vxRenderWorldLocal::PushPolytopeIntoNode(int nodeNum, vxRenderEntityLocal* def, vxRenderLightLocal* light,
                                              const vxVec3& center, float radius, int numPoints, const vxVec3* points) {
    const bool commonChildren = r_useNodeCommonChildren.GetBool();
    while (true) {
        if (nodeNum < 0) {
            // A negative number is a leaf that encodes its area: -1 is area 0 and -3 is area 2.
            worldArea_t* area = &worldAreas[-1 - nodeNum];
            // An area can have many leaves, and this stamp keeps it from getting a second
            // reference for the same definition. It works only if tr.viewCount has been raised
            // since the last push; with the old count, areas reached by the earlier push would be
            // skipped.
            if (area->visitCount == tr.viewCount) {
                return;
            }
            area->visitCount = tr.viewCount;
            if (def) {
                AddEntityRefToArea(def, area);
            }
            if (light) {
                AddLightRefToArea(light, area);
            }
            return;
        }
        const areaTreeNode_t* node = &areaTree[nodeNum];
        if (commonChildren && node->commonArea == -1) {
            return;
        }
        // When everything below the node belongs to one area that already has its reference, there
        // is nothing left to add. This holds whatever r_useNodeCommonChildren says.
        if (node->commonArea >= 0 && worldAreas[node->commonArea].visitCount == tr.viewCount) {
            return;
        }
        const float d = node->plane.Distance(center);
        int next;
        // With a radius of 4, a distance of 10 sends the whole set to the front child and -10 to
        // the back child, while a distance of 2 means the plane cuts the sphere and the points
        // decide.
        if (d >= radius) {
            next = node->children[0];
        } else if (d <= -radius) {
            next = node->children[1];
        } else {
            // With no points there is nothing to divide, so a sphere cut by the plane adds no
            // references below it.
            if (numPoints == 0) {
                return;
            }
            bool front = false;
            bool back = false;
            // The scan stops once both sides are known. A point exactly on the plane counts as
            // front, so a flat set lying in the plane goes to the front child alone.
            for (int i = 0; i < numPoints && !(front && back); i++) {
                if (node->plane.Distance(points[i]) >= 0.0f) {
                    front = true;
                } else {
                    back = true;
                }
            }
            if (front && node->children[0] != 0) {
                PushPolytopeIntoNode(node->children[0], def, light, center, radius, numPoints, points);
            }
            // All points lie in front, and that side has been dealt with by the call above.
            if (!back) {
                return;
            }
            next = node->children[1];
        }
        if (next == 0) {
            return;
        }
        nodeNum = next;
    }
}

// The interaction table.

vxInteraction** vxRenderWorldLocal::InteractionCell(const vxRenderLightLocal* light,
                                                    const vxRenderEntityLocal* def) const {
    // Pairs outside the table are found through the chains.
    if (!interactionTable || light->index < 0 || light->index >= interactionTableHeight || def->index < 0 ||
        def->index >= interactionTableWidth) {
        return nullptr;
    }
    // Lights are rows and entities columns. With a width of 200, light 3 and entity 7 share cell 3
    // * 200 + 7 = 607.
    return &interactionTable[light->index * interactionTableWidth + def->index];
}

// A pair that has a cell is answered from the cell alone, and null there means no interaction.
// Code that makes or frees an interaction must therefore keep the cell in step with the chains, or
// this will miss it or return a dead one.
vxInteraction* vxRenderWorldLocal::FindInteraction(const vxRenderLightLocal* light,
                                                   const vxRenderEntityLocal* def) const {
    if (vxInteraction** cell = InteractionCell(light, def)) {
        return *cell;
    }
    // An entity touches a few lights where a light can reach thousands of entities: its chain
    // is the short one.
    for (vxInteraction* inter = def->firstInteraction; inter; inter = inter->entityNext) {
        if (inter->lightDef == light) {
            return inter;
        }
    }
    return nullptr;
}

// The table grows by the spare count again as definitions outgrow it, up to this size; past
// it the table is dropped and pairs are found through the chains.
static const int64_t INTERACTION_TABLE_MAX_BYTES = int64_t(128) << 20;

void vxRenderWorldLocal::ResizeInteractionTable() {
    const int spare = InteractionTableSpare();
    // The table never shrinks, so rows and columns already in use always fit in the new one.
    const int32_t width = std::max(interactionTableWidth, entityDefs.Num() + spare);
    const int32_t height = std::max(interactionTableHeight, lightDefs.Num() + spare);
    // The product is formed in 64 bits so that it cannot wrap before the test. With 8-byte
    // pointers, 4096 by 4096 cells come to exactly the limit and are still accepted. Passing the
    // test also makes the later cast to int valid.
    const int64_t bytes = int64_t(width) * height * int64_t(sizeof(vxInteraction*));
    if (bytes > INTERACTION_TABLE_MAX_BYTES) {
        common->Printf("vxRenderWorldLocal::ResizeInteractionTable: overflowed interactionTableWidth, dumping\n");
        R_StaticFree(interactionTable);
        // Width and height keep their old values; the null pointer alone sends InteractionCell and
        // the growth checks past the table.
        interactionTable = nullptr;
        return;
    }
    // The memory comes back cleared, so cells for new rows and columns read as having no
    // interaction.
    vxInteraction** grown = static_cast<vxInteraction**>(R_StaticAllocCleared(static_cast<int>(bytes)));
    for (int32_t row = 0; row < interactionTableHeight; row++) {
        // A wider table moves the start of each row, so rows are copied one at a time. When the
        // width goes from 200 to 300, the first cell of row 1 moves from index 200 to 300.
        memcpy(grown + int64_t(row) * width, interactionTable + int64_t(row) * interactionTableWidth,
               sizeof(vxInteraction*) * static_cast<size_t>(interactionTableWidth));
    }
    R_StaticFree(interactionTable);
    interactionTable = grown;
    interactionTableWidth = width;
    interactionTableHeight = height;
}

// Builds the interactions of every light first and then fills a new table from their chains.
// interactionsGenerated stays false until all of it is done.
void vxRenderWorldLocal::GenerateAllInteractions() {
    if (!glConfig.isInitialized) {
        return;
    }
    const int start = static_cast<int>(Sys_Milliseconds());
    const int startAllocs = R_StaticAllocCount();
    interactionsGenerated = false;
    tr.viewDef = nullptr;
    // The old table goes before any interaction is made, so lookups meanwhile use the chains and
    // cannot meet cells of an earlier state.
    R_StaticFree(interactionTable);
    interactionTable = nullptr;
    for (int i = 0; i < lightDefs.Num(); i++) {
        if (lightDefs[i]) {
            R_CreateLightInteractions(lightDefs[i]);
        }
    }
    common->Printf("vxRenderWorld::GenerateAllInteractions, msec = %i, staticAllocCount = %i.\n",
                   static_cast<int>(Sys_Milliseconds()) - start, R_StaticAllocCount() - startAllocs);

    if (r_useInteractionTable.GetBool()) {
        const int spare = InteractionTableSpare();
        interactionTableWidth = entityDefs.Num() + spare;
        interactionTableHeight = lightDefs.Num() + spare;
        const int bytes = interactionTableWidth * interactionTableHeight * static_cast<int>(sizeof(vxInteraction*));
        interactionTable = static_cast<vxInteraction**>(R_StaticAllocCleared(bytes));
        int count = 0;
        for (int i = 0; i < lightDefs.Num(); i++) {
            const vxRenderLightLocal* light = lightDefs[i];
            for (vxInteraction* inter = light ? light->firstInteraction : nullptr; inter; inter = inter->lightNext) {
                // Each interaction is in its light's chain once, so walking the lights alone fills
                // every cell. The indexes fit because width and height were just taken from the
                // lists.
                interactionTable[light->index * interactionTableWidth + inter->entityDef->index] = inter;
                count++;
            }
        }
        common->Printf("interactionTable size: %d bytes\n", bytes);
        common->Printf("%d interaction take %zd bytes\n", count, static_cast<size_t>(count) * INTERACTION_REPORT_BYTES);
    }
    interactionsGenerated = true;
}

void vxRenderWorldLocal::FreeInteractions() {
    for (int i = 0; i < entityDefs.Num(); i++) {
        vxRenderEntityLocal* def = entityDefs[i];
        // The head is read again on each pass, as UnlinkAndFree takes the interaction out of the
        // chain. Following entityNext from a freed one would read released memory.
        while (def && def->firstInteraction) {
            def->firstInteraction->UnlinkAndFree();
        }
    }
}

// Runs the console command's own function with empty arguments, so both ways in do the same work.
void vxRenderWorldLocal::RegenerateWorld() { R_RegenerateWorld_f(vxCmdArgs()); }

// Listing commands.

static int CountRefs(const areaReference_t* ref) {
    int n = 0;
    // Follows the owner's list, not the area's ring, so the result is the number of references the
    // definition holds.
    for (; ref; ref = ref->ownerNext) {
        n++;
    }
    return n;
}

// Lists the lights of the primary world, and nothing when there is none. Freed slots are printed
// so that the numbers shown stay equal to the handles, but they are left out of the totals.
void R_ListRenderLightDefs_f(const vxCmdArgs&) {
    const vxRenderWorldLocal* world = static_cast<const vxRenderWorldLocal*>(tr.primaryWorld);
    if (!world) {
        return;
    }
    int active = 0, totalInteractions = 0, totalRefs = 0;
    for (int i = 0; i < world->lightDefs.Num(); i++) {
        const vxRenderLightLocal* light = world->lightDefs[i];
        if (!light) {
            common->Printf("%4i: FREED\n", i);
            continue;
        }
        int interactions = 0;
        // An interaction is linked into two chains; lightNext leads through those of one light,
        // entityNext through those of one entity.
        for (const vxInteraction* inter = light->firstInteraction; inter; inter = inter->lightNext) {
            interactions++;
        }
        const int refs = CountRefs(light->areaRefs);
        totalInteractions += interactions;
        totalRefs += refs;
        active++;
        common->Printf("%4i: %3i intr %2i refs %s\n", i, interactions, refs,
                       light->lightShader ? light->lightShader->GetName() : "<NULL>");
    }
    common->Printf("%i lightDefs, %i interactions, %i areaRefs\n", active, totalInteractions, totalRefs);
}

void R_ListRenderEntityDefs_f(const vxCmdArgs&) {
    const vxRenderWorldLocal* world = static_cast<const vxRenderWorldLocal*>(tr.primaryWorld);
    if (!world) {
        return;
    }
    int active = 0;
    for (int i = 0; i < world->entityDefs.Num(); i++) {
        const vxRenderEntityLocal* def = world->entityDefs[i];
        if (!def) {
            common->Printf("%4i: FREED\n", i);
            continue;
        }
        int interactions = 0;
        for (const vxInteraction* inter = def->firstInteraction; inter; inter = inter->entityNext) {
            interactions++;
        }
        active++;
        common->Printf("%4i: %3i intr %2i refs %s\n", i, interactions, CountRefs(def->areaRefs),
                       def->parms.hModel ? def->parms.hModel->Name() : "<NULL>");
    }
    // Counts the slots that hold a definition, so it can be less than the number of lines printed.
    common->Printf("total active: %i\n", active);
}
