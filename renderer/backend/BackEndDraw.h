// What the back end's drawing passes share: the surface loops, element drawing, depth hacks,
// stage texturing, interaction records and the per-light passes. Everything here runs on the
// thread that holds the GL context, for backEnd's current view.
#ifndef VX_RENDERER_BACKEND_BACKENDDRAW_H
#define VX_RENDERER_BACKEND_BACKENDDRAW_H

#include <cstdint>

#include "core/math/Vector.h"
#include "renderer/world/RenderCommands.h"

class vxBounds;
class vxImage;
struct triSurf_t;
struct materialStage_t;
struct stageTexture_t;

// ---- view drawing, surface loops and element drawing ----
void RB_DrawView(const drawViewCommand_t* cmd);
void RB_DrawViewPasses();
void RB_BeginDrawingView();
void RB_DetermineLightScale();
void RB_ApplyLightScale();
void RB_FillDepthBuffer(drawSurf_t** surfaces, int count);
int RB_DrawShaderPasses(drawSurf_t** surfaces, int count);
typedef void (*surfaceFunction_t)(const drawSurf_t* surf);
void RB_RenderDrawSurfListWithFunction(drawSurf_t** surfaces, int count, surfaceFunction_t function);
void RB_RenderDrawSurfChainWithFunction(const drawSurf_t* first, surfaceFunction_t function);
void RB_DrawElementsWithCounters(const triSurf_t* tri);
// count of the surface's indexes from firstIndex on; the surface is counted as drawn with the
// range that starts it, so drawing it in consecutive ranges counts it once.
void RB_DrawIndexRangeWithCounters(const triSurf_t* tri, int firstIndex, int count);
void RB_RenderTriangleSurface(const triSurf_t* tri);
void RB_T_RenderTriangleSurface(const drawSurf_t* surf);
// Immediate-mode drawing of a surface that has no vertex-cache copy.
void RB_DrawTrianglesImmediate(const triSurf_t* tri);
void RB_EnterWeaponDepthHack();
void RB_EnterModelDepthHack(const drawSurf_t* surf);
void RB_LeaveDepthHack();
// The surface's model-view matrix and scissor made current; and those of the world.
void RB_LoadSurfaceSpace(const drawSurf_t* surf);
void RB_LoadWorldSpace();

// ---- stage texturing ----
void RB_PrepareStageTexturing(const materialStage_t* stage, const drawSurf_t* surf, const void* vertexPointer);
void RB_FinishStageTexturing(const materialStage_t* stage, const drawSurf_t* surf, const void* vertexPointer);
void RB_BindVariableStageImage(const stageTexture_t* texture, const float* registers);
void RB_SetProgramEnvironmentSpace();
void RB_GetShaderTextureMatrix(const float* registers, const stageTexture_t* texture, float matrix[16]);
void RB_LoadShaderTextureMatrix(const float* registers, const stageTexture_t* texture);
// Texture coordinates S / Q and T / Q become the vertex's clip-space x / w and y / w.
void RB_SetScreenTexGen(const drawSurf_t* surf);

// ---- interaction records ----
struct drawInteraction_t {
    const drawSurf_t* surf;
    vxImage* lightImage;
    vxImage* lightFalloffImage;
    vxImage* bumpImage;
    vxImage* diffuseImage;
    vxImage* specularImage;
    vxVec4 diffuseColor;  // stage colour times light colour
    vxVec4 specularColor;
    int32_t vertexColor;        // of the last diffuse or specular stage: 0 ignore, 1 modulate, 2 inverse
    int32_t ambientLight;       // the light's material is an ambient light
    vxVec4 localLightOrigin;    // model space, w = 0
    vxVec4 localViewOrigin;     // model space, w = 1
    vxVec4 lightProjection[4];  // S, T (with the light stage's texture matrix), Q, falloff
    vxVec4 bumpMatrix[2];       // rows: x s + y t + w
    vxVec4 diffuseMatrix[2];
    vxVec4 specularMatrix[2];
    vxVec4 lightProjectionBounds;  // the programs' window of S / Q and T / Q: lowest x y, highest z w
};
typedef void (*interactionCallback_t)(const drawInteraction_t* din);
void RB_CreateSingleDrawInteractions(const drawSurf_t* surf, interactionCallback_t callback);
// Completes a record (the black and flat stand-ins) and hands it on when it can add light.
void RB_SubmitInteraction(drawInteraction_t* din, interactionCallback_t callback);
// One stage's image, texture matrix rows and, with a colour, its colour registers.
void RB_SetDrawInteraction(const materialStage_t* stage, const float* registers, vxImage** image, vxVec4 matrix[2],
                           float* color);
// The S and T planes through a stage texture matrix; Q and the falloff plane stay.
void RB_BakeTextureMatrixIntoTexgen(vxVec4 lightProject[4], const float textureMatrix[16]);
// Where S / Q and T / Q of the light image can fall inside the light's volume, where both are 0
// to 1 before the texture matrix (null for none), widened by a unit on each side.
vxVec4 RB_LightProjectionBounds(const float* textureMatrix);
// Makes a texture unit active without moving the client-side texture-coordinate unit.
void GL_SelectTextureNoClient(int unit);

// ---- per-view light passes ----
void RB_ARB2_DrawInteractions();  // also the GLSL selection's path unless the GLSL loop is allowed
// One light chain of the ARB2 path, and its per-record callback.
void RB_ARB2_CreateDrawInteractions(const drawSurf_t* first);
void RB_ARB2_DrawInteraction(const drawInteraction_t* din);
void RB_ARB_DrawInteractions();  // fixed function
// Fixed-function records: falloff, bump and diffuse in three passes on two units, or two on three.
void RB_ARB_DrawInteraction(const drawInteraction_t* din);
void RB_ARB_DrawThreeTextureInteraction(const drawInteraction_t* din);
void RB_GLSL_DrawInteractions();
// The chain's shadow volumes into the stencil buffer.
void RB_StencilShadowPass(const drawSurf_t* first);
void RB_DrawShadowElementsWithCounters(const triSurf_t* tri, int numIndexes);
void RB_DrawFogAndBlendLights();
// The enabled debug tools over the view just drawn.
void RB_RenderDebugTools(drawSurf_t** surfaces, int count);
// The front end's surface-information labels, queued after each scene while the back end's
// tools are off for the render thread.
void R_LabelSurfaceUnderCrosshair();
// The twelve edges of a box in the current colour and space; nothing for cleared bounds.
void RB_OutlineBounds(const vxBounds& bounds);
void RB_OutlineValidBounds(const vxBounds& bounds);
// The view's light volumes (listed, and drawn from r_showLights 2) and its shadow silhouettes.
void RB_DrawLightVolumes();
// One polygon over the whole viewport in the current colour, blending and stencil state.
void RB_CoverViewport();
void RB_DrawShadowSilhouettes();

#endif
