// The light front end: what the renderer derives from a light definition (projection, volume,
// area references, fogged portals, interactions) and how that is freed again.
#ifndef VX_RENDERER_WORLD_LIGHTFRONTEND_H
#define VX_RENDERER_WORLD_LIGHTFRONTEND_H

#include "core/geometry/Bounds.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "renderer/world/RenderCommands.h"

class vxRenderLightLocal;
class vxRenderEntityLocal;
class vxMaterial;
class vxCmdArgs;
struct triSurf_t;

// The light's record in the current view, made on first use.
viewLight_t* R_GetViewLight(vxRenderLightLocal* light);

// The shadow-map level (0 to 4) of a light whose unit volume covers these window-space bounds
// ([0, 1] on each axis): the larger its share of the view, the larger its map.
int R_ShadowMapLodForBounds(const vxBounds& windowBounds, bool parallel);

// Material, falloff, projection and frustum planes, origin and the volume's polytope.
void R_DeriveLightData(vxRenderLightLocal* light);
// The four projection planes (s, t, q and falloff) of a projected light.
void R_BuildLightProjection(vxPlane planes[4], const vxVec3& origin, const vxVec3& target, const vxVec3& right,
                            const vxVec3& up, const vxVec3& start, const vxVec3& end);
// The six volume planes, positive side outside, from the projection planes.
void R_BuildLightFrustum(const vxPlane projection[4], vxPlane frustum[6]);
// Links the light into the areas its volume reaches.
void R_CreateLightRefs(vxRenderLightLocal* light);
void R_FindFoggedPortals(vxRenderLightLocal* light);
// Makes an interaction with every entity in the light's areas that has none yet.
void R_CreateLightInteractions(vxRenderLightLocal* light);
void R_FreeLightDefDerivedData(vxRenderLightLocal* light);
void R_FreeLightVolume(vxRenderLightLocal* light);
// The view's lights evaluated and culled, their interactions made and the world's precomputed
// shadows linked; run after the flood, before the entities add their surfaces.
void R_AddLightSurfaces();
vxScreenRect R_LightScissorRect(const viewLight_t* vLight);
vxScreenRect R_ClippedLightScissor(const viewLight_t* vLight);
// Puts a new surface at the front of a view light's chain; a null space is the world. A lit
// surface whose specular vectors cannot be made is not linked.
void R_LinkLightSurface(drawSurf_t** chain, const triSurf_t* tri, const viewEntity_t* space,
                        const vxRenderLightLocal* light, const vxMaterial* shader, const vxScreenRect& scissor,
                        bool viewInsideShadow);
// Vertex-cache copies of a surface; each is false (or leaves no copy) when the cache is full.
bool R_EnsureAmbientCache(triSurf_t* tri, bool needsLighting);
bool R_EnsureLightingCache(const vxRenderEntityLocal* ent, const vxRenderLightLocal* light, triSurf_t* tri);
void R_EnsureShadowCache(triSurf_t* tri);
void R_CreateShadowVertexCache(triSurf_t* tri);
void R_MakeSpecularCoords(drawSurf_t* surf, const vxVec3& lightOrigin, const vxVec3& viewOrigin);
// "regenerateWorld": frees and rebuilds the derived data of every world.
void R_RegenerateWorld_f(const vxCmdArgs& args);
// "modulateLights": multiplies the colour of every light of the main world.
void R_ModulateLightsCommand(const vxCmdArgs& args);
void R_ListRenderLightDefs_f(const vxCmdArgs& args);
void R_ListRenderEntityDefs_f(const vxCmdArgs& args);

#endif
