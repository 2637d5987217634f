// The renderer's console-variable table and the completions it and the renderer's commands use.
#include "renderer/world/RenderCVars.h"

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"

// Serves both as the list of values for r_renderer and as the source of its completion. The null
// ends the loop in ArgCompletion_Renderers, so new names go in front of it. Being made of string
// literals, the array is ready before the constructors of the variables below run.
const char* rendererPaths[] = {"best", "arb", "arb2", "glsl", nullptr};

// The extensions form a variable-length argument list closed by nullptr, so a further image type
// has to be added before that last argument.
void ArgCompletion_ImageFiles(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "/", 0, ".tga", ".dds", ".jpg", ".pcx", nullptr);
}

// Works like the image completion, but looks under "video/" and for a single extension.
void ArgCompletion_VideoFiles(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "video/", 0, ".roq", nullptr);
}

// Completes from the names of material declarations instead of files on disk, so it takes no
// folder or extension.
void ArgCompletion_Materials(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_MATERIAL);
}

// Passes on whole command lines, not bare values: if the first argument is r_renderer, the
// callback receives "r_renderer best", "r_renderer arb" and so on, once per name in the table.
void ArgCompletion_Renderers(const vxCmdArgs& args, void (*callback)(const char* s)) {
    for (int i = 0; rendererPaths[i]; i++) {
        callback(FormatTempString("%s %s", args.Argv(0), rendererPaths[i]));
    }
}

// The arguments are name, default as text, flags and help, followed where needed by a range and a
// completion. These are globals constructed at program start in the order written; C++ gives no
// order relative to globals of other source files, so constructors elsewhere must not read them.
// Variable and console name match, and a rename has to change both.
vxCVar r_fullscreen("r_fullscreen", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "0 = windowed, 1 = full screen");
vxCVar r_mode("r_mode", "3", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "video mode number");
// By the help text, this width and the height below count only when r_mode is -1. With the default
// mode 3 they are stored but have no effect.
vxCVar r_customWidth("r_customWidth", "720", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                     "custom screen width. set r_mode to -1 to activate");
vxCVar r_customHeight("r_customHeight", "486", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                      "custom screen height. set r_mode to -1 to activate");
vxCVar r_displayRefresh("r_displayRefresh", "0", CVF_INTEGER | CVF_RENDERER | CVF_NOCHEAT,
                        "optional display refresh rate option for vid mode", 0.0f, 200.0f);
// No range is given here, while the sample counts a GL driver offers are limited, so whoever reads
// this has to cope with a count that cannot be had.
vxCVar r_multiSamples("r_multiSamples", "2", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                      "number of antialiasing samples");
// In GL terms 0 swaps at once without waiting for the vertical retrace, and 1 waits for one
// retrace per swap.
vxCVar r_swapInterval("r_swapInterval", "0", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "changes the GL swap interval");
// glFinish blocks until the GL has carried out all earlier commands, so switching this on makes
// the CPU wait for the GPU. That helps when hunting timing problems and costs frame rate.
vxCVar r_finish("r_finish", "0", CVF_BOOL | CVF_RENDERER, "force a call to glFinish() every frame");
vxCVar r_frontBuffer("r_frontBuffer", "0", CVF_BOOL | CVF_RENDERER, "draw to front buffer for debugging");
// A percentage, so 100 leaves the resolution as it is.
vxCVar r_screenFraction("r_screenFraction", "100", CVF_INTEGER | CVF_RENDERER,
                        "for testing fill rate, the resolution of the entire screen can be changed");
vxCVar r_scaleMenusTo43("r_scaleMenusTo43", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
// Has no type flag because it holds either a single number or three colour components in one
// string, such as "0.2 0 0". Reading it as an integer alone would lose the custom colour.
vxCVar r_clear("r_clear", "2", CVF_RENDERER, "force screen clear every frame, 1 = purple, 2 = black, 'r g b' = custom");
// Takes a list of names where numeric variables take a range. List and completion both come from
// rendererPaths, so they cannot drift apart.
vxCVar r_renderer("r_renderer", "arb2", CVF_RENDERER | CVF_ARCHIVE, "hardware specific renderer path to use",
                  rendererPaths, ArgCompletion_Renderers);
vxCVar r_useTripleTextureARB("r_useTripleTextureARB", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_inhibitFragmentProgram("r_inhibitFragmentProgram", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_testARBProgram("r_testARBProgram", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_splitShaders("r_splitShaders", "0", CVF_BOOL | CVF_RENDERER, "");
// The range and the template arguments of the completion are written separately. Widening one
// without the other would leave the console offering values that do not match the accepted ones;
// this goes for the other ranged variables with a completion too.
vxCVar r_useVertexBuffers("r_useVertexBuffers", "1", CVF_INTEGER | CVF_RENDERER,
                          "use ARB_vertex_buffer_object for vertexes", 0.0f, 1.0f, ArgCompletion_IntRange<0, 1>);
// Read by AddPrelightShadows: at 0 it creates no index block for a prelight shadow, though a block
// that already exists is still touched.
vxCVar r_useIndexBuffers("r_useIndexBuffers", "0", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                         "use ARB_vertex_buffer_object for indexes", 0.0f, 1.0f, ArgCompletion_IntRange<0, 1>);
vxCVar r_useStateCaching("r_useStateCaching", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useTwoSidedStencil("r_useTwoSidedStencil", "1", CVF_BOOL | CVF_RENDERER,
                            "do stencil shadows in one pass with different ops on each side");
vxCVar r_useStencilOpSeparate("r_useStencilOpSeparate", "1", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_useDalvensReverse("r_useDalvensReverse", "1", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_useDepthBoundsTest("r_useDepthBoundsTest", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useCombinerDisplayLists("r_useCombinerDisplayLists", "1", CVF_BOOL | CVF_RENDERER | CVF_NOCHEAT,
                                 "put all nvidia register combiner programming in display lists");
vxCVar r_ignoreGLErrors("r_ignoreGLErrors", "1", CVF_BOOL | CVF_RENDERER, "ignore GL errors");
vxCVar r_skipRenderContext("r_skipRenderContext", "0", CVF_BOOL | CVF_RENDERER,
                           "NULL the rendering context during backend 3D rendering");
vxCVar r_useETC1("r_useETC1", "0", CVF_BOOL | CVF_RENDERER | CVF_INIT, "use ETC1 compression");
vxCVar r_useETC1cache("r_useETC1cache", "0", CVF_BOOL | CVF_RENDERER | CVF_INIT, "use ETC1 compression");
vxCVar r_useDXT("r_useDXT", "0", CVF_BOOL | CVF_RENDERER | CVF_INIT, "use DXT compression if possible");
vxCVar r_forceLoadImages("r_forceLoadImages", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE,
                         "draw all images to screen after registration");
vxCVar r_orderIndexes("r_orderIndexes", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_gammaInShader("r_gammaInShader", "1", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE,
                       "Set gamma and brightness in shaders instead using hardware gamma");
vxCVar r_brightness("r_brightness", "0.942864", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "changes gamma tables", 0.5f,
                    2.0f);
// The lower bound keeps the value well away from zero, which matters because gamma is normally
// applied as the exponent 1/gamma. At 1.2 a mid grey of 0.5 would come out near 0.56.
vxCVar r_gamma("r_gamma", "1.2", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "changes gamma tables", 0.5f, 3.0f);
vxCVar r_testGamma("r_testGamma", "0", CVF_FLOAT | CVF_RENDERER, "if > 0 draw a grid pattern to test gamma levels",
                   0.0f, 195.0f);
vxCVar r_testGammaBias("r_testGammaBias", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_testStepGamma("r_testStepGamma", "0", CVF_FLOAT | CVF_RENDERER, "");
// The minimum is above zero because a perspective projection with its near plane at the eye has no
// usable depth. Raising the value gives finer depth precision far away, at the price of cutting
// into close geometry.
vxCVar r_znear("r_znear", "3", CVF_FLOAT | CVF_RENDERER, "near Z clip plane distance", 0.001f, 200.0f);
vxCVar r_centerX("r_centerX", "0", CVF_FLOAT, "projection matrix center adjust");
vxCVar r_centerY("r_centerY", "0", CVF_FLOAT, "projection matrix center adjust");
vxCVar r_jitter("r_jitter", "0", CVF_BOOL | CVF_RENDERER, "randomly subpixel jitter the projection matrix");
// As the far distance grows without limit, the two depth terms of the usual GL projection tend to
// -1 and to -2 times the near distance, which is -6 with the default near plane of 3. Shadow
// volumes stretched to infinity are then not cut open by a far plane.
vxCVar r_useInfiniteFarZ("r_useInfiniteFarZ", "1", CVF_BOOL | CVF_RENDERER, "use the no-far-clip-plane trick");
vxCVar r_useFrustumFarDistance("r_useFrustumFarDistance", "0", CVF_FLOAT | CVF_RENDERER, "");
// In GL's polygon offset the factor scales with the slope of the polygon, while the units add a
// constant amount. With 0 here and -600 below, slope plays no part and surfaces are pulled toward
// the viewer by a fixed step.
vxCVar r_offsetfactor("r_offsetfactor", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_offsetunits("r_offsetunits", "-600", CVF_FLOAT | CVF_RENDERER, "polygon offset parameter");
// Useful for checking culling: with the scene frozen, the view can move outside the old frustum
// and show what was left out.
vxCVar r_lockSurfaces("r_lockSurfaces", "0", CVF_BOOL | CVF_RENDERER,
                      "allow moving the view point without changing the composition of the scene, including culling");
vxCVar r_useLightPortalFlow("r_useLightPortalFlow", "1", CVF_BOOL | CVF_RENDERER,
                            "use a more precise area reference determination");
vxCVar r_useConstantMaterials("r_useConstantMaterials", "1", CVF_BOOL | CVF_RENDERER,
                              "use pre-calculated material registers if possible");
vxCVar r_useNodeCommonChildren("r_useNodeCommonChildren", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useInteractionTable("r_useInteractionTable", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useDeferredTangents("r_useDeferredTangents", "1", CVF_BOOL | CVF_RENDERER,
                             "defer tangents calculations after deform");
vxCVar r_useCachedDynamicModels("r_useCachedDynamicModels", "1", CVF_BOOL | CVF_RENDERER,
                                "cache snapshots of dynamic models");
vxCVar r_usePreciseTriangleInteractions("r_usePreciseTriangleInteractions", "0", CVF_BOOL | CVF_RENDERER,
                                        "1 = do winding clipping to determine if each ambiguous tri should be lit");
// The levels build on each other. A sphere test is cheap and does not depend on rotation; a box
// fits more tightly and can reject things the sphere lets through.
vxCVar r_useCulling("r_useCulling", "2", CVF_INTEGER | CVF_RENDERER, "0 = none, 1 = sphere, 2 = sphere + box", 0.0f,
                    2.0f, ArgCompletion_IntRange<0, 2>);
// Higher levels spend more time per light to reject more of them, and 3 adds the area test on top
// of the exact clip.
vxCVar r_useLightCulling("r_useLightCulling", "3", CVF_INTEGER | CVF_RENDERER,
                         "0 = none, 1 = box, 2 = exact clip of polyhedron faces, 3 = also areas", 0.0f, 3.0f,
                         ArgCompletion_IntRange<0, 3>);
// When off, R_AddLightSurfaces keeps the scissor each view light arrived with and does not call
// R_LightScissorRect.
vxCVar r_useLightScissors("r_useLightScissors", "1", CVF_BOOL | CVF_RENDERER,
                          "1 = use custom scissor rectangle for each light");
// Has no effect on point lights, which R_LightScissorRect handles before it reads this. For the
// others, a volume corner with clip w of 1 or less counts as near clipped; 2 goes straight to the
// exact clip without projecting the corners.
vxCVar r_useClippedLightScissors("r_useClippedLightScissors", "1", CVF_INTEGER | CVF_RENDERER,
                                 "0 = full screen when near clipped, 1 = exact when near clipped, 2 = exact always",
                                 0.0f, 2.0f, ArgCompletion_IntRange<0, 2>);
vxCVar r_useEntityCulling("r_useEntityCulling", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useEntityScissors("r_useEntityScissors", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useInteractionCulling("r_useInteractionCulling", "1", CVF_BOOL | CVF_RENDERER, "1 = cull interactions");
// The range runs down to -2, so code that reads this must expect negative values and cannot treat
// it as a plain on/off switch.
vxCVar r_useInteractionScissors(
    "r_useInteractionScissors", "2", CVF_INTEGER | CVF_RENDERER,
    "1 = use a custom scissor rectangle for each shadow interaction, 2 = also crop using portal scissors", -2.0f, 2.0f,
    ArgCompletion_IntRange<-2, 2>);
vxCVar r_useScissor("r_useScissor", "1", CVF_BOOL | CVF_RENDERER, "scissor clip as portals and lights are processed");
vxCVar r_usePortals("r_usePortals", "1", CVF_BOOL | CVF_RENDERER,
                    " 1 = use portals to perform area culling, otherwise draw everything");
vxCVar r_useEntityCallbacks("r_useEntityCallbacks", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_shadows("r_shadows", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "enable shadows");
vxCVar r_lightScale("r_lightScale", "2", CVF_FLOAT | CVF_RENDERER, "all light intensities are multiplied by this");
// The largest distance by which R_AddLightSurfaces randomly moves a light's origin along each
// axis: 2 shifts x, y and z each by somewhere between -2 and 2. At 0 the origin is not touched.
vxCVar r_lightSourceRadius("r_lightSourceRadius", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_flareSize("r_flareSize", "1", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_lightAllBackFaces("r_lightAllBackFaces", "0", CVF_BOOL | CVF_RENDERER,
                           "light all the back faces, even when they would be shadowed");
vxCVar r_noLight("r_noLight", "0", CVF_BOOL | CVF_RENDERER, "lighting disable hack");
vxCVar r_useSilRemap("r_useSilRemap", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useShadowProjectedCull("r_useShadowProjectedCull", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useShadowVertexProgram("r_useShadowVertexProgram", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useShadowSurfaceScissor("r_useShadowSurfaceScissor", "1", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_useTurboShadow("r_useTurboShadow", "1", CVF_BOOL | CVF_RENDERER, "");
// AddPrelightShadows reads this before it tests the shadow's bounds against the view frustum. When
// off, the shadow goes on to the cache step even if it lies wholly outside the view.
vxCVar r_useShadowCulling("r_useShadowCulling", "1", CVF_BOOL | CVF_RENDERER,
                          "try to cull shadows from partially visible lights");
vxCVar r_useExternalShadows("r_useExternalShadows", "1", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 2.0f,
                            ArgCompletion_IntRange<0, 2>);
// When off, R_AddLightSurfaces passes over a light's prelight model even if it has one, so no
// precomputed volume is linked for that light.
vxCVar r_useOptimizedShadows("r_useOptimizedShadows", "1", CVF_BOOL | CVF_RENDERER,
                             "use the dmap generated static shadow volumes");
vxCVar r_shadowPolygonOffset("r_shadowPolygonOffset", "-1", CVF_FLOAT | CVF_RENDERER,
                             "bias value added to depth test for stencil shadow drawing");
vxCVar r_shadowPolygonFactor("r_shadowPolygonFactor", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_useShadowMapping("r_useShadowMapping", "0", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                          "use shadow mapping instead of stencil shadows");
// Six square frusta of exactly 90 degrees meet edge to edge around a point. A larger angle makes
// neighbouring sides overlap, which gives filtering some border to sample: at 92 degrees the half
// width grows from 1 to about 1.036.
vxCVar r_shadowMapFrustumFOV("r_shadowMapFrustumFOV", "90", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE,
                             "oversize FOV for point light side matching");
// Sides are numbered from 0, so -1 is used to mean that no single side is picked out.
vxCVar r_shadowMapSingleSide("r_shadowMapSingleSide", "-1", CVF_INTEGER | CVF_RENDERER,
                             "only draw a single side (0-5) of point lights");
// Doubling the size takes four times the texels: 1024 needs 1048576 for each map and the upper
// limit of 2048 needs 4194304.
vxCVar r_shadowMapImageSize("r_shadowMapImageSize", "1024", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "", 128.0f,
                            2048.0f);
vxCVar r_shadowMapJitterScale("r_shadowMapJitterScale", "2.5", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "");
// Shadow map bias is a trade-off: too little lets lit surfaces shadow themselves in speckles, too
// much detaches shadows from the objects that cast them.
vxCVar r_shadowMapBiasScale("r_shadowMapBiasScale", "0.0001", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_shadowMapRandomizeJitter("r_shadowMapRandomizeJitter", "1", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_shadowMapSamples("r_shadowMapSamples", "16", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "0, 1, 4, or 16", 1.0f,
                          64.0f);
// Each split adds another map to render for a parallel light, in return for finer shadows close to
// the viewer. Zero turns the splitting off and is not a count of maps.
vxCVar r_shadowMapSplits(
    "r_shadowMapSplits", "3", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
    "number of splits for cascaded shadow mapping with parallel lights(0=disable split cascaded frustum)", 0.0f, 4.0f);
vxCVar r_shadowMapSplitWeight("r_shadowMapSplitWeight", "0.9", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_shadowMapLodScale("r_shadowMapLodScale", "1.4", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_shadowMapLodBias("r_shadowMapLodBias", "0", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_shadowMapPolygonFactor("r_shadowMapPolygonFactor", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_shadowMapPolygonOffset("r_shadowMapPolygonOffset", "0", CVF_FLOAT | CVF_RENDERER, "");
// Drawing back faces only moves self-shadowing errors away from the lit side, but needs closed
// models. Drawing both sides, the default, also lets thin or open meshes cast shadows.
vxCVar r_shadowMapOccluderFacing("r_shadowMapOccluderFacing", "2", CVF_INTEGER | CVF_RENDERER,
                                 "0 = front faces, 1 = back faces, 2 = twosided");
// A stencil volume is built from the geometry and cannot follow holes in a texture, whereas a
// shadow map can apply the alpha test. That is why materials marked as casting no shadow may still
// be worth drawing into the map.
vxCVar r_forceShadowMapsOnAlphaTestedSurfaces(
    "r_forceShadowMapsOnAlphaTestedSurfaces", "1", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE,
    "0 = same shadowing as with stencil shadows, 1 = ignore noshadows for alpha tested materials");
// The default -1 lies outside the levels 0 to 4 and so forces none of them.
vxCVar bren_r_shadowMapLod("bren_r_shadowMapLod", "-1", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                           "force using shadow map LOD(0 - 4)");
// A setting of its own beside r_shadowMapBiasScale; changing one leaves the other as it was.
vxCVar bren_r_shadowMapBias("bren_r_shadowMapBias", "0.05", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE, "shadow map bias");
vxCVar bren_r_shadowMapAlpha("bren_r_shadowMapAlpha", "0.5", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE,
                             "shadow map alpha");
vxCVar bren_r_shadowMapSampleSize("bren_r_shadowMapSampleSize", "-1.0", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE,
                                  "shadow map sample size");
// The near distance must stay above zero and below the far distance that follows, and the table
// sets no range to enforce this. The defaults have a ratio of 1999 to 1. Perspective depth crowds
// its precision near the eye, so raising near gains more than lowering far.
vxCVar bren_r_shadowMapFrustumNear("bren_r_shadowMapFrustumNear", "4.0", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE,
                                   "shadow map frustum near");
vxCVar bren_r_shadowMapFrustumFar("bren_r_shadowMapFrustumFar", "7996.0", CVF_FLOAT | CVF_RENDERER | CVF_ARCHIVE,
                                  "shadow map frustum far");
// LightSuppressedInView tests this first, so when it is on both the suppress and the allow view
// ids of a light are ignored. Like the other r_skip switches it defaults to 0, which leaves the
// normal path in use.
vxCVar r_skipSuppress("r_skipSuppress", "0", CVF_BOOL | CVF_RENDERER, "ignore the per-view suppressions");
vxCVar r_skipPostProcess("r_skipPostProcess", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipLightScale("r_skipLightScale", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipInteractions("r_skipInteractions", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipDynamicTextures("r_skipDynamicTextures", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipCopyTexture("r_skipCopyTexture", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipBackEnd("r_skipBackEnd", "0", CVF_BOOL | CVF_RENDERER, "don't draw anything");
vxCVar r_skipRender("r_skipRender", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipTranslucent("r_skipTranslucent", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipAmbient("r_skipAmbient", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipNewAmbient("r_skipNewAmbient", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_skipBlendLights("r_skipBlendLights", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipFogLights("r_skipFogLights", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipDeforms("r_skipDeforms", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipFrontEnd("r_skipFrontEnd", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipUpdates("r_skipUpdates", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipOverlays("r_skipOverlays", "0", CVF_BOOL | CVF_RENDERER, "");
// R_LinkLightSurface also reads this: on hardware without vertex programs it then builds no
// specular coordinates, so a surface is no longer dropped for want of room for them.
vxCVar r_skipSpecular("r_skipSpecular", "0", CVF_BOOL | CVF_RENDERER | CVF_CHEAT | CVF_ARCHIVE,
                      "use black for specular1");
vxCVar r_skipBump("r_skipBump", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_skipDiffuse("r_skipDiffuse", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipROQ("r_skipROQ", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_skipSubviews("r_skipSubviews", "0", CVF_INTEGER | CVF_RENDERER, "");
vxCVar r_skipGuiShaders("r_skipGuiShaders", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f,
                        ArgCompletion_IntRange<0, 3>);
vxCVar r_skipParticles("r_skipParticles", "0", CVF_INTEGER | CVF_RENDERER, "1 = skip all particle systems", 0.0f, 1.0f,
                       ArgCompletion_IntRange<0, 1>);
vxCVar r_subviewOnly("r_subviewOnly", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_singleTriangle("r_singleTriangle", "0", CVF_BOOL | CVF_RENDERER, "only draw a single triangle per primitive");
// Zero is a valid index, so -1 means that nothing is singled out. The entity and surface variants
// below follow the same rule, while r_singleArea is a plain switch and takes no index.
vxCVar r_singleLight("r_singleLight", "-1", CVF_INTEGER | CVF_RENDERER, "suppress all but one light");
vxCVar r_singleEntity("r_singleEntity", "-1", CVF_INTEGER | CVF_RENDERER, "suppress all but one entity");
vxCVar r_singleSurface("r_singleSurface", "-1", CVF_INTEGER | CVF_RENDERER,
                       "suppress all but one surface on each entity");
vxCVar r_singleArea("r_singleArea", "0", CVF_BOOL | CVF_RENDERER, "");
// Completes with material names from the declarations, through ArgCompletion_Materials above.
vxCVar r_materialOverride("r_materialOverride", "", CVF_RENDERER, "overrides all materials", ArgCompletion_Materials);
vxCVar r_ignore("r_ignore", "0", CVF_RENDERER, "");
vxCVar r_ignore2("r_ignore2", "0", CVF_RENDERER, "");
vxCVar r_demonstrateBug("r_demonstrateBug", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_checkBounds("r_checkBounds", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showPortals("r_showPortals", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showUnsmoothedTangents("r_showUnsmoothedTangents", "0", CVF_BOOL | CVF_RENDERER,
                                "if 1, put all nvidia register combiner programming in display lists");
vxCVar r_showSilhouette("r_showSilhouette", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showVertexColor("r_showVertexColor", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showUpdates("r_showUpdates", "0", CVF_BOOL | CVF_RENDERER, "report entity and light updates and ref counts");
vxCVar r_showDemo("r_showDemo", "0", CVF_BOOL | CVF_RENDERER, "report reads and writes to the demo file");
vxCVar r_showDynamic("r_showDynamic", "0", CVF_BOOL | CVF_RENDERER, "report stats on dynamic surface generation");
vxCVar r_showLightScale("r_showLightScale", "0", CVF_BOOL | CVF_RENDERER,
                        "report the scale factor applied to drawing for overbrights");
vxCVar r_showDefs("r_showDefs", "0", CVF_BOOL | CVF_RENDERER, "report the number of modeDefs and lightDefs in view");
vxCVar r_showTrace("r_showTrace", "0", CVF_INTEGER | CVF_RENDERER,
                   "show the intersection of an eye trace with the world", ArgCompletion_IntRange<0, 2>);
vxCVar r_showIntensity("r_showIntensity", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showImages("r_showImages", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 2.0f, ArgCompletion_IntRange<0, 2>);
vxCVar r_showSmp("r_showSmp", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showLights("r_showLights", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f, ArgCompletion_IntRange<0, 3>);
vxCVar r_showShadows("r_showShadows", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f, ArgCompletion_IntRange<0, 3>);
vxCVar r_showShadowCount("r_showShadowCount", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 4.0f,
                         ArgCompletion_IntRange<0, 4>);
// Takes effect only while r_useLightScissors is on, since R_AddLightSurfaces tests it inside that
// branch. The rectangle drawn is the one left after the intersection, not the light's raw bounds.
vxCVar r_showLightScissors("r_showLightScissors", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showEntityScissors("r_showEntityScissors", "0", CVF_BOOL | CVF_RENDERER, "");
// The levels add up: 3 shows the frustum, the lines to the light origin and the entity box
// together.
vxCVar r_showInteractionFrustums(
    "r_showInteractionFrustums", "0", CVF_INTEGER | CVF_RENDERER,
    "1 = show a frustum for each interaction, 2 = also draw lines to light origin, 3 = also draw entity bbox", 0.0f,
    3.0f, ArgCompletion_IntRange<0, 3>);
vxCVar r_showInteractionScissors(
    "r_showInteractionScissors", "0", CVF_INTEGER | CVF_RENDERER,
    "1 = show screen rectangle which contains the interaction frustum, 2 = also draw construction lines", 0.0f, 2.0f,
    ArgCompletion_IntRange<0, 2>);
vxCVar r_showLightCount("r_showLightCount", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f,
                        ArgCompletion_IntRange<0, 3>);
vxCVar r_showViewEntitys("r_showViewEntitys", "0", CVF_INTEGER | CVF_RENDERER, "");
vxCVar r_showTris("r_showTris", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f, ArgCompletion_IntRange<0, 3>);
vxCVar r_showSurfaceInfo("r_showSurfaceInfo", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showNormals("r_showNormals", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_showMemory("r_showMemory", "0", CVF_BOOL | CVF_RENDERER, "print frame memory utilization");
vxCVar r_showCull("r_showCull", "0", CVF_BOOL | CVF_RENDERER, "report sphere and box culling stats");
vxCVar r_showInteractions("r_showInteractions", "0", CVF_BOOL | CVF_RENDERER, "report interaction generation activity");
vxCVar r_showDepth("r_showDepth", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showSurfaces("r_showSurfaces", "0", CVF_BOOL | CVF_RENDERER, "report surface/light/shadow counts");
vxCVar r_showPrimitives("r_showPrimitives", "0", CVF_INTEGER | CVF_RENDERER, "report drawsurf/index/vertex counts");
vxCVar r_showEdges("r_showEdges", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showTexturePolarity("r_showTexturePolarity", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showTangentSpace("r_showTangentSpace", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f,
                          ArgCompletion_IntRange<0, 3>);
vxCVar r_showDominantTri("r_showDominantTri", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_showAlloc("r_showAlloc", "0", CVF_BOOL | CVF_RENDERER, "report alloc/free counts");
vxCVar r_showTextureVectors("r_showTextureVectors", "0", CVF_FLOAT | CVF_RENDERER, "");
vxCVar r_showOverDraw("r_showOverDraw", "0", CVF_INTEGER | CVF_RENDERER, "", 0.0f, 3.0f, ArgCompletion_IntRange<0, 3>);
// The levels are alternatives here: 2 replaces the model with the skeleton instead of adding to
// what 1 shows.
vxCVar r_showSkel("r_showSkel", "0", CVF_INTEGER | CVF_RENDERER,
                  "draw the skeleton when model animates, 1 = draw model with skeleton, 2 = draw skeleton only", 0.0f,
                  2.0f, ArgCompletion_IntRange<0, 2>);
// By the help text, this and the offset below matter only with r_showSkel at 1.
vxCVar r_jointNameScale("r_jointNameScale", "0.02", CVF_FLOAT | CVF_RENDERER,
                        "size of joint names when r_showskel is set to 1");
vxCVar r_jointNameOffset("r_jointNameOffset", "0.5", CVF_FLOAT | CVF_RENDERER,
                         "offset of joint names when r_showskel is set to 1");
vxCVar r_debugLineDepthTest("r_debugLineDepthTest", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "");
vxCVar r_debugLineWidth("r_debugLineWidth", "0", CVF_BOOL | CVF_RENDERER | CVF_ARCHIVE, "width of debug lines");
// A smaller step gives a rounder arrow head: 120 degrees puts 3 lines around the cone and 30
// degrees puts 12. Zero is inside the range, so a loop that advances by this value has to treat
// zero apart.
vxCVar r_debugArrowStep("r_debugArrowStep", "120", CVF_INTEGER | CVF_RENDERER | CVF_ARCHIVE,
                        "step size of arrow cone line rotation in degrees", 0.0f, 120.0f);
vxCVar r_debugPolygonFilled("r_debugPolygonFilled", "0", CVF_BOOL | CVF_RENDERER, "");
vxCVar r_debugRenderToTexture("r_debugRenderToTexture", "0", CVF_INTEGER | CVF_RENDERER, "");
