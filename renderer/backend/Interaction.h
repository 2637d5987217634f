// Interactions: how one light definition lights one entity definition of the same world.
// Each interaction sits in the light's chain and the entity's chain and, while the world keeps
// one, in the world's interaction table; its surfaces are built lazily.
#ifndef VX_RENDERER_BACKEND_INTERACTION_H
#define VX_RENDERER_BACKEND_INTERACTION_H

#include <cstdint>

#include "core/geometry/Frustum.h"
#include "core/math/Plane.h"

class vxMaterial;
class vxRenderEntityLocal;
class vxRenderLightLocal;
class vxRenderModel;
class vxDrawVert;
struct triSurf_t;

// The cull-bits pointer value meaning every vertex is inside all six light planes.
#define LIGHT_CULL_ALL_FRONT (reinterpret_cast<uint8_t*>(~static_cast<uintptr_t>(0)))
// The lit-triangles pointer value meaning "build them when the surface is first seen".
#define LIGHT_TRIS_DEFERRED (reinterpret_cast<triSurf_t*>(~static_cast<uintptr_t>(0)))
// Vertices closer than this to a light plane count as outside it.
const float LIGHT_CLIP_EPSILON = 0.1f;

struct srfCullInfo_t {
    uint8_t* facing;    // one byte per triangle plus a final 1; null until computed
    uint8_t* cullBits;  // one byte per vertex, LIGHT_CULL_ALL_FRONT, or null until computed
    vxPlane localClipPlanes[6];
    // Set while facing and cull bits are wanted for this frame only: they come from frame
    // memory, which the next frames take back, instead of the heap.
    bool frameTemporary;
};

struct surfaceInteraction_t {
    triSurf_t* lightTris;  // null, LIGHT_TRIS_DEFERRED or owned
    triSurf_t* shadowTris;
    const triSurf_t* ambientTris;  // the model's, not owned
    const vxMaterial* shader;
    srfCullInfo_t cullInfo;
    triSurf_t* shadowMapCaster;
};

// One area of an interaction's frustum flood.
struct areaNumRef_t {
    areaNumRef_t* next;
    int32_t areaNum;
};

class vxInteraction {
public:
    vxInteraction();

    // Takes an interaction from the entity's world and links it into both chains and the table.
    static vxInteraction* AllocAndLink(vxRenderEntityLocal* edef, vxRenderLightLocal* ldef);
    // Removes it from the table and both chains, frees its surfaces and areas, returns it.
    void UnlinkAndFree();
    // Frees every surface record; the surfaces are rebuilt when next needed.
    void FreeSurfaces();
    // Nothing lit, nothing shadowed: moved to the tails of both chains.
    void SetEmpty();
    void UnlinkFromChains();
    bool IsEmpty() const { return numSurfaces == 0; }
    bool IsDeferred() const { return numSurfaces == -1; }
    // Bytes of the lit triangles and shadow volumes.
    int SurfaceMemory() const;
    // The surface records for the entity's current model; empty when nothing is lit or shadowed.
    void BuildSurfaces(vxRenderModel* model);
    // Links the lit surfaces and shadows into the view light of the current view, building the
    // records first when the entity's model changed.
    void AddActiveInteraction();
    // Whether the interaction's frustum misses the view frustum.
    bool OutsideView(const vxFrustum& viewFrustum);
    bool IsCulled(const vxFrustum& viewFrustum);
    // The part of the view the light's effect on the entity can reach.
    struct vxScreenRect ScissorRectangle(const vxFrustum& viewFrustum);

    int32_t numSurfaces;  // -1 not built, 0 empty
    surfaceInteraction_t* surfaces;
    vxRenderEntityLocal* entityDef;
    vxRenderLightLocal* lightDef;
    vxInteraction* lightNext;
    vxInteraction* lightPrev;
    vxInteraction* entityNext;
    vxInteraction* entityPrev;
    int32_t frustumState;  // 0 not computed, 1 no volume, 2 computed, 3 areas flooded
    vxFrustum frustum;
    areaNumRef_t* frustumAreas;
    int32_t dynamicModelFrameCount;

private:
    void LinkAtHead();
    void LinkAtTail();
};

// The triangles of tri that the light reaches, null when none survive.
triSurf_t* R_BuildLitTriangles(const vxRenderEntityLocal* ent, const triSurf_t* tri, const vxRenderLightLocal* light,
                               const vxMaterial* shader, srfCullInfo_t& cullInfo);
void R_ComputeSurfaceFacing(const vxRenderEntityLocal* ent, const triSurf_t* tri, const vxRenderLightLocal* light,
                            srfCullInfo_t& cullInfo);
void R_ComputeLightCullBits(const vxRenderEntityLocal* ent, const triSurf_t* tri, const vxRenderLightLocal* light,
                            srfCullInfo_t& cullInfo);
bool R_TriangleInsideLightPlanes(const vxDrawVert& a, const vxDrawVert& b, const vxDrawVert& c, int planeBits,
                                 const vxPlane planes[6]);
// Frees facing and cull bits (frame memory is only dropped) and clears frameTemporary.
void R_ReleaseCullInfo(srfCullInfo_t& cullInfo);
// count empty surface records for an interaction, null for none; vxInteraction::FreeSurfaces
// gives them back.
surfaceInteraction_t* R_AllocInteractionSurfaces(int count);
// Whether a light material casts shadows at all.
bool R_LightMaterialCastsShadows(const vxMaterial* lightShader);

// The "showInteractionMemory" command.
class vxCmdArgs;
void R_ShowInteractionMemory_f(const vxCmdArgs& args);

#endif
