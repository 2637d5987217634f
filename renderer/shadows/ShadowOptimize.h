// The map compiler's prebuilt shadow volumes: a light's shadow-casting groups optimised into one
// triangle surface and turned into the static volume the light casts from them, as seen from an
// entity at the origin.
#ifndef VX_RENDERER_SHADOWS_SHADOWOPTIMIZE_H
#define VX_RENDERER_SHADOWS_SHADOWOPTIMIZE_H

class vxRenderLightLocal;
struct triSurf_t;
struct vxOptimizeGroup;

// The volume, or null when the groups hold no triangle or cast nothing. The groups are
// optimised in place; the volume belongs to the caller. "shadowOpt" 1 asks for a static
// volume, above it for an offline one.
triSurf_t* CreateLightShadow(vxOptimizeGroup* groups, const vxRenderLightLocal* light);

#endif
