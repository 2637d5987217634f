// Interactions made active in a rendered view: lit surfaces and shadow volumes linked into the
// view light's chains, shadow-only entities, lights dropped by their material, prelight shadows,
// the interaction scissor modes and the clean-up of lights that lit nothing.
#include <gtest/gtest.h>

#include "core/lib/Heap.h"
#include "renderer/backend/Interaction.h"
#include "tests/renderer/world/DrawSurfTestSupport.h"

namespace {

// Follows nextInChain to the terminating null; an empty chain is a null pointer and counts 0.
int ChainLength(const drawSurf_t* chain) {
    int n = 0;
    for (; chain; chain = chain->nextInChain) {
        n++;
    }
    return n;
}

// Tests put boxes and lights into the world, call Render, and then read the result from
// view->lightChain, where each view light holds separate chains for its lit surfaces and its
// shadows.
struct InteractionSurfaceTest : DrawSurfFixture {
    const vxMaterial* lit = nullptr;
    const vxMaterial* lightMaterial = nullptr;

    void SetUp() override {
        DrawSurfFixture::SetUp();
        lit = Material("test/lit", "{ blend diffusemap\nmap textures/a }");
        lightMaterial = Material("lights/test", "{ map textures/falloff }");
        // At least one stage must not be ambient. Otherwise a light would have nothing to add to
        // the box and the lit chains would stay empty for the wrong reason.
        ASSERT_NE(lit->GetNumStages(), lit->GetNumAmbientStages());
        r_shadows.SetBool(true);
    }
    void TearDown() override {
        r_shadows.SetBool(false);
        // One test sets the scissor mode to 0, so the mode the other tests run with is put back
        // here.
        r_useInteractionScissors.SetInteger(2);
        DrawSurfFixture::TearDown();
    }

    // A box entity whose surface has the silhouette data shadows need.
    vxRenderEntityLocal* LitBox(const vxVec3& origin) {
        vxModelDouble* model = Boxes(1, lit);
        R_CleanupTriSurf(model->surfaces[0].geometry, true, true, false);
        renderEntity_t re = EntityAt(model, origin);
        // The handle AddEntityDef returns is the index into entityDefs, so the def can be fetched
        // directly and compared with what the chains point to.
        return world->entityDefs[world->AddEntityDef(&re)];
    }
    vxRenderLightLocal* Light(const vxVec3& origin, float radius, const vxMaterial* material) {
        renderLight_t rl = PointLightAt(origin, radius);
        rl.shader = material;
        return world->lightDefs[world->AddLightDef(&rl)];
    }
    // Returns the first surface in the chain that belongs to the entity, or null if there is none.
    // Each surface passed over must have a view entity, as shadow surfaces here do too.
    const drawSurf_t* SurfaceOf(const drawSurf_t* chain, const vxRenderEntityLocal* def) const {
        for (; chain; chain = chain->nextInChain) {
            if (chain->viewEntity->entity == def) {
                return chain;
            }
        }
        return nullptr;
    }
};

TEST_F(InteractionSurfaceTest, AVisibleLitBoxLinksItsLitSurfaceAndItsShadowIntoTheViewLight) {
    vxRenderEntityLocal* box = LitBox(vxVec3(-128, 0, 32));
    vxRenderLightLocal* light = Light(vxVec3(-128, 40, 80), 200.0f, lightMaterial);
    Render(vxVec3(-240, 0, 48), 0.0f);

    ASSERT_NE(nullptr, view->lightChain);
    const viewLight_t* vLight = view->lightChain;
    EXPECT_EQ(light, vLight->light);
    EXPECT_EQ(nullptr, vLight->next);
    ASSERT_NE(nullptr, vLight->registers);
    EXPECT_EQ(light->falloffImage, vLight->falloffImage);
    // The fog plane comes from the last of the six frustum planes; its distance stands for the
    // whole plane here.
    EXPECT_EQ(light->frustum[5].d, vLight->fogPlane.d);

    ASSERT_EQ(1, ChainLength(vLight->litShadowed));
    const drawSurf_t* litSurf = vLight->litShadowed;
    EXPECT_EQ(box, litSurf->viewEntity->entity);
    EXPECT_EQ(lit, litSurf->material);
    // The lit surface has geometry of its own, which refers back to the model's surface through
    // ambientSurface.
    EXPECT_EQ(box->parms.hModel->Surface(0)->geometry, litSurf->geometry->ambientSurface);
    EXPECT_NE(nullptr, litSurf->geometry->ambientCache);
    // The box belongs in exactly one lit chain; a surface linked into a second one would be lit
    // twice.
    EXPECT_EQ(0, ChainLength(vLight->litTranslucent));
    EXPECT_EQ(0, ChainLength(vLight->litNoSelfShadow));

    ASSERT_EQ(1, ChainLength(vLight->shadowsAll));
    const drawSurf_t* shadow = vLight->shadowsAll;
    // Shadow surfaces carry neither material nor registers, so code that walks this chain must not
    // read through them.
    EXPECT_EQ(nullptr, shadow->material);
    EXPECT_EQ(nullptr, shadow->registers);
    EXPECT_NE(nullptr, shadow->geometry->shadowCache);
    // The light is at y = 40 and above the box at y = 0, so the shadow runs down and toward
    // negative y, away from the eye at x = -240.
    EXPECT_EQ(0, shadow->flags & DSF_VIEW_INSIDE_SHADOW);
    EXPECT_FALSE(shadow->scissor.IsEmpty());
}

TEST_F(InteractionSurfaceTest, AnEntityOutOfSightInsideTheLightOnlyCastsItsShadow) {
    LitBox(vxVec3(-128, 0, 32));
    // In the east room beside the doorway, out of sight from the west room, with the light
    // behind it throwing its shadow across what the doorway shows.
    vxRenderEntityLocal* hidden = LitBox(vxVec3(100, 60, 32));
    // Seen from above, the line from the light at (200, 100) through the box at (100, 60) reaches
    // x = 0 at y = 20, so the shadow heads for the west room.
    Light(vxVec3(200, 100, 80), 400.0f, lightMaterial);
    // The counter is read before rendering and compared as a difference, so earlier counts don't
    // matter. Only the hidden box should add to it, as the other one is in sight.
    const int shadowEntities = tr.pc[PC_SHADOW_ENTITIES];
    Render(vxVec3(-200, 0, 48), 0.0f);

    // The view entity is worth reading only if the def was entered in this view, so the stamp is
    // checked first.
    ASSERT_EQ(hidden->viewCount, tr.viewCount);
    // An empty scissor marks an entity that is in the view for its shadow alone.
    EXPECT_TRUE(hidden->viewEntity->scissor.IsEmpty());
    EXPECT_EQ(shadowEntities + 1, tr.pc[PC_SHADOW_ENTITIES]);
    const viewLight_t* vLight = view->lightChain;
    ASSERT_NE(nullptr, vLight);
    EXPECT_EQ(nullptr, SurfaceOf(vLight->litShadowed, hidden));
    EXPECT_NE(nullptr, SurfaceOf(vLight->shadowsAll, hidden));
    EXPECT_EQ(0, SurfacesOf(static_cast<vxModelDouble*>(hidden->parms.hModel)));
}

TEST_F(InteractionSurfaceTest, ALightWhoseStagesAreBlackLeavesTheViewStampedMinusOne) {
    // The colour is 0.0005, not zero, and the light is still dropped, so black means below a small
    // threshold. The second material has no stages at all and must end the same way.
    const vxMaterial* black = Material("lights/black", "{ map textures/falloff\nrgb 0.0005 }");
    const vxMaterial* none = Material("lights/none", "");
    LitBox(vxVec3(-128, 0, 32));
    vxRenderLightLocal* dark = Light(vxVec3(-128, 40, 80), 200.0f, black);
    vxRenderLightLocal* empty = Light(vxVec3(-100, 40, 80), 200.0f, none);
    vxRenderLightLocal* bright = Light(vxVec3(-150, 40, 80), 200.0f, lightMaterial);
    Render(vxVec3(-240, 0, 48), 0.0f);
    ASSERT_NE(nullptr, view->lightChain);
    EXPECT_EQ(bright, view->lightChain->light);
    EXPECT_EQ(nullptr, view->lightChain->next);
    // The bright light carries the current view count, so a stamp of -1 tells a dropped light from
    // one that is in the view.
    EXPECT_EQ(-1, dark->viewCount);
    EXPECT_EQ(-1, empty->viewCount);
    EXPECT_EQ(tr.viewCount, bright->viewCount);
}

TEST_F(InteractionSurfaceTest, InAnXrayViewOnlyXrayIndexTwoEntitiesAreLit) {
    vxRenderEntityLocal* plain = LitBox(vxVec3(-128, -40, 32));
    vxRenderEntityLocal* xray = LitBox(vxVec3(-128, 40, 32));
    // Set on the def's own parms after it was added, which is enough because Render reads it
    // later.
    xray->parms.xrayIndex = 2;
    Light(vxVec3(-128, 0, 80), 200.0f, lightMaterial);
    Render(vxVec3(-240, 0, 48), 0.0f, true);
    const viewLight_t* vLight = view->lightChain;
    ASSERT_NE(nullptr, vLight);
    EXPECT_EQ(nullptr, SurfaceOf(vLight->litShadowed, plain));
    EXPECT_NE(nullptr, SurfaceOf(vLight->litShadowed, xray));
    // The plain entity's own surface is still drawn in the x-ray view.
    EXPECT_EQ(1, SurfacesOf(static_cast<vxModelDouble*>(plain->parms.hModel)));

    // The same world without x-ray swaps the roles: the plain box is lit and the x-ray one is not.
    // The light chain is read again from view, since the first one belongs to the previous render.
    Render(vxVec3(-240, 0, 48), 0.0f, false);
    EXPECT_NE(nullptr, SurfaceOf(view->lightChain->litShadowed, plain));
    EXPECT_EQ(nullptr, SurfaceOf(view->lightChain->litShadowed, xray));
}

TEST_F(InteractionSurfaceTest, ScissorModeZeroGivesShadowsTheLightsScissor) {
    LitBox(vxVec3(-128, 0, 32));
    Light(vxVec3(-128, 40, 80), 200.0f, lightMaterial);
    // Both ways of narrowing a shadow's rectangle have to be off, or it could come out smaller
    // than the light's scissor.
    r_useShadowSurfaceScissor.SetBool(false);
    r_useInteractionScissors.SetInteger(0);
    Render(vxVec3(-240, 0, 48), 0.0f);
    const viewLight_t* vLight = view->lightChain;
    ASSERT_NE(nullptr, vLight);
    ASSERT_NE(nullptr, vLight->shadowsAll);
    EXPECT_TRUE(vLight->scissor.Equals(vLight->shadowsAll->scissor));
    r_useShadowSurfaceScissor.SetBool(true);
}

TEST_F(InteractionSurfaceTest, UnusedViewLightsLoseTheirStencilShadowsButKeepShadowMapSurfaces) {
    // An empty world is rendered just to get a view on which the hand-made lights can be hung.
    Render(vxVec3(-240, 0, 48), 0.0f);
    // R_RemoveUnusedViewLights takes no argument and works on tr.viewDef, so the view is set here
    // and cleared again at the end.
    tr.viewDef = view;
    drawSurf_t shadowA = {}, shadowB = {}, mapped = {}, litA = {};
    shadowA.scissor = {10, 10, 20, 20, 0.0f, 1.0f};
    shadowB.scissor = {0, 0, 100, 100, 0.0f, 1.0f};
    litA.scissor = {5, 5, 50, 50, 0.0f, 1.0f};
    vxRenderLightLocal lightDef;
    lightDef.lightShader = lightMaterial;
    viewLight_t unused = {}, used = {};
    unused.light = used.light = &lightDef;
    unused.lightShader = used.lightShader = lightMaterial;
    unused.shadowsAll = &shadowA;
    unused.shadowsOthers = &shadowB;
    unused.shadowMapSurfs = &mapped;
    unused.scissor = {0, 0, 639, 479, 0.0f, 1.0f};
    // The copy is made after unused is filled in, so both lights share the scissor and the
    // shadow-map surfaces. The lines below then change only what sets them apart: a lit surface,
    // and shadowB as the sole shadow.
    used = unused;
    // shadowB hangs on both lights, so dropping it from the unused one must clear that light's
    // pointer and leave the surface usable for the other.
    used.shadowsAll = &shadowB;
    used.shadowsOthers = nullptr;
    used.litShadowed = &litA;
    used.next = &unused;
    view->lightChain = &used;
    R_RemoveUnusedViewLights();
    EXPECT_EQ(nullptr, unused.shadowsAll);
    EXPECT_EQ(nullptr, unused.shadowsOthers);
    EXPECT_EQ(&mapped, unused.shadowMapSurfs);
    // The used light's shadows and scissor shrink to where its lit surface is.
    EXPECT_EQ(&shadowB, used.shadowsAll);
    // The shadow's 0..100 rectangle cut by the lit surface's 5..50 gives 5..50, and the light's
    // full-screen scissor shrinks to the same.
    EXPECT_TRUE(shadowB.scissor.Equals(litA.scissor));
    EXPECT_TRUE(used.scissor.Equals(litA.scissor));
    tr.viewDef = nullptr;
}

}  // namespace

// A moving entity's interactions are freed and made again every frame: once the frame memory
// and the record blocks are warm, relighting it and rebuilding its shadow takes nothing from
// the heap.
TEST_F(InteractionSurfaceTest, AnEntityMovedEveryFrameIsRelitWithoutHeapAllocations) {
    vxModelDouble* model = Boxes(1, lit);
    R_CleanupTriSurf(model->surfaces[0].geometry, true, true, false);
    renderEntity_t re = EntityAt(model, vxVec3(-128, 0, 32));
    const int handle = world->AddEntityDef(&re);
    // The box reaches below the light's volume, so its vertices get cull bits too.
    Light(vxVec3(-128, 40, 80), 50.0f, lightMaterial);

    // As the engine's back ends with vertex programs: no light vectors in the vertex cache,
    // whose system-memory blocks this test's renderer would take from the heap every frame.
    const bool savedVertexPrograms = tr.backEndRendererHasVertexPrograms;
    tr.backEndRendererHasVertexPrograms = true;
    const int warmFrames = 3;
    const int countedFrames = 8;
    // Without the heap object nothing would be counted, and the zeros expected below would prove
    // nothing.
    ASSERT_NE(nullptr, mem_heapObject) << "the library counts allocations";
    for (int frame = 0; frame < warmFrames + countedFrames; frame++) {
        // The origin alternates between -128 and -127.75, so from the second frame on each update
        // really moves the box, while the amount of work stays about the same.
        re.origin.x = -128.0f + 0.25f * static_cast<float>(frame % 2);
        world->UpdateEntityDef(handle, &re);
        // Cleared after the entity update, so the counts cover Render, where the interaction is
        // made again, and not the update itself.
        Mem_ClearFrameStats();
        Render(vxVec3(-240, 0, 48), 0.0f);
        allocStats_t allocs, frees;
        Mem_GetFrameStats(allocs, frees);
        const vxRenderEntityLocal* def = world->entityDefs[handle];
        ASSERT_NE(nullptr, def->firstInteraction);
        const surfaceInteraction_t& sint = def->firstInteraction->surfaces[0];
        // Both results are required in every frame; a frame that skipped the lighting or the
        // shadow would pass the allocation check without testing it.
        ASSERT_NE(nullptr, sint.lightTris) << "frame " << frame;
        ASSERT_NE(nullptr, sint.shadowTris) << "frame " << frame;
        // Fewer indexes than the full surface means triangles were culled for this light, so the
        // lit geometry was worked out and not just taken over whole.
        EXPECT_LT(sint.lightTris->numIndexes, model->surfaces[0].geometry->numIndexes) << "frame " << frame;
        if (frame >= warmFrames) {
            // Only allocations of the frames after the warm-up must be zero: frames 0 to 2 may
            // still grow the pools, frames 3 to 10 may not.
            EXPECT_EQ(0, allocs.count) << "frame " << frame;
        }
    }
    tr.backEndRendererHasVertexPrograms = savedVertexPrograms;
}
