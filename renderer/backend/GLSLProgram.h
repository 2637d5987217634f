// The GLSL programs: the fixed table of 24 programs, each loaded from its "glslprogs/" file pair
// or else from its built-in sources, the lookup of their uniform and attribute locations, the
// light-model settings, and the wrappers the back end sets programs, uniforms and attributes
// through.
#ifndef VX_RENDERER_BACKEND_GLSLPROGRAM_H
#define VX_RENDERER_BACKEND_GLSLPROGRAM_H

#include <cstdint>

class vxCVar;
struct drawSurf_t;
struct drawInteraction_t;
struct viewLight_t;
struct viewDef_t;
class vxVec3;

// One GLSL program; a location is -1 when the program lacks it.
struct shaderProgram_t {
    uint32_t program;
    uint32_t vertexShader;
    uint32_t fragmentShader;

    int32_t glColor, alphaTest, specularExponent;
    int32_t modelViewProjectionMatrix, modelMatrix, textureMatrix, modelViewMatrix;
    int32_t clipPlane, fogMatrix, fogColor, windowCoords, eyeOrigin, localEyeOrigin;
    int32_t lightOrigin, viewOrigin;
    int32_t lightProjectionS, lightProjectionT, lightProjectionQ, lightFalloff, lightProjectionBounds;
    int32_t bumpMatrixS, bumpMatrixT, diffuseMatrixS, diffuseMatrixT, specularMatrixS, specularMatrixT;
    int32_t colorModulate, colorAdd, diffuseColor, specularColor, gammaBrightness;
    int32_t attr_TexCoord, attr_Tangent, attr_Bitangent, attr_Normal, attr_Vertex, attr_Color;
    int32_t nonPowerOfTwo;
    int32_t fragmentMap[8];
    int32_t fragmentCubeMap[8];
    int32_t vertexParm[4];
    int32_t texgenS, texgenT, texgenQ, alpha;
    int32_t shadowMVPMatrix, globalLightOrigin, shadowBias, shadowSampleScale, shadowNear, shadowFar;
};

// A location field of the program record, as the wrappers take it.
typedef int32_t shaderProgram_t::*glslLocation_t;

// Attribute indexes bound before every link.
const int GLSL_ATTR_TEXCOORD = 8;
const int GLSL_ATTR_TANGENT = 9;
const int GLSL_ATTR_BITANGENT = 10;
const int GLSL_ATTR_NORMAL = 11;
const int GLSL_ATTR_VERTEX = 12;
const int GLSL_ATTR_COLOR = 13;

struct glslProgDef_t {
    const char* name;
    shaderProgram_t* program;
    const char* vertexSource;  // built in
    const char* fragmentSource;
    const char* vertexFile;  // under "glslprogs/"
    const char* fragmentFile;
};

const int NUM_GLSL_PROGRAMS = 24;
// In load order. The built-in sources may be swapped by tests; the rest is fixed.
extern glslProgDef_t glslProgs[NUM_GLSL_PROGRAMS];

extern shaderProgram_t interactionShader;
extern shaderProgram_t shadowShader;
extern shaderProgram_t defaultShader;
extern shaderProgram_t depthFillShader;
extern shaderProgram_t depthFillClipShader;
extern shaderProgram_t cubeMapShader;
extern shaderProgram_t reflectionCubeMapShader;
extern shaderProgram_t fogShader;
extern shaderProgram_t blendLightShader;
extern shaderProgram_t interactionBlinnPhongShader;
extern shaderProgram_t diffuseCubeShader;
extern shaderProgram_t texGenShader;
extern shaderProgram_t depthShaderPointLight;
extern shaderProgram_t interactionShadowMappingShaderPointLight;
extern shaderProgram_t depthShader;
extern shaderProgram_t interactionShadowMappingShader;
extern shaderProgram_t depthShaderParallel;
// The depth programs for the caps of the casters' volumes, which need no discard.
extern shaderProgram_t depthShaderCaps;
extern shaderProgram_t depthShaderParallelCaps;
extern shaderProgram_t depthShaderPointLightCaps;
extern shaderProgram_t interactionShadowMappingShaderParallel;
extern shaderProgram_t interactionShadowMappingBlinnPhongShaderPointLight;
extern shaderProgram_t interactionShadowMappingBlinnPhongShader;
extern shaderProgram_t interactionShadowMappingBlinnPhongShaderParallel;

// Light-model settings of the GLSL path.
extern float glslSpecularExponent;
extern bool glslUsePhong;
extern bool glslUseShadowMapping;

extern vxCVar aos4_r_lightModel;
extern vxCVar aos4_r_specularExponent;
extern vxCVar aos4_r_shaderProgramDir;
extern vxCVar SaveColorBuffer;
extern vxCVar bren_r_shadowMapLightType;

void R_GLSL_Init();
// The "reloadGLSLprograms" handler: the GLSL path is allowed only when every program linked.
// Asked on another thread while the render thread holds the context, it is handed to that
// thread, which runs it before it draws its next frame.
void R_ReloadGLSLPrograms();
// Runs a reload handed over by R_ReloadGLSLPrograms, if any; needs the GL context.
void R_RunHandedOverGLSLReload();
// Start-up leaves the programs unlinked (the path allowed while GLSL is available): only the
// GLSL back end draws with them, and linking them costs the driver about 16 MB. They link when
// that back end is chosen, or on its first frame when the render thread holds the context.
void R_DeferGLSLPrograms();
// Links the programs if they were deferred and GLSL is still allowed; needs the GL context.
void R_LinkPendingGLSLPrograms();
// Whether a load of the programs failed since the last call (on any thread), which clears it.
bool R_TakeGLSLLinkFailure();
void R_GLSL_Shutdown();
// Recomputes the settings whose variables changed since the last call.
void R_ApplyLightModelSettings();

// A compiled shader of the type, or the engine error with the compiler's log (0 and the log
// printed on the render thread).
uint32_t R_CreateShader(uint32_t type, const char* source);
// The record's vertex or fragment shader from "glslprogs/" + file name; true when it compiled.
bool R_LoadGLSLShader(const char* name, shaderProgram_t* shader, uint32_t type);
// Loads every table entry; true when every program linked.
bool R_LoadGLSLPrograms();
// One table entry: its file pair, or its built-in sources when the pair fails.
bool R_LoadGLSLProgram(int index);
void R_GetGLSLLocations(shaderProgram_t* shader);
void R_FreeGLSLProgram(shaderProgram_t* shader);
// The record of the table entry with this name, or null.
shaderProgram_t* R_FindGLSLProgram(const char* name);

// ---- program, uniform and attribute wrappers of the current program ----
void GL_UseProgram(const shaderProgram_t* program);
void GL_Uniform1f(glslLocation_t field, float value);
void GL_Uniform1fv(glslLocation_t field, const float* values);
void GL_Uniform4fv(glslLocation_t field, const float* values);
void GL_UniformMatrix4fv(glslLocation_t field, const float* values);
void GL_EnableVertexAttribArray(glslLocation_t field);
void GL_DisableVertexAttribArray(glslLocation_t field);
void GL_VertexAttribPointer(glslLocation_t field, int size, uint32_t type, bool normalized, int stride,
                            const void* pointer);

// ---- GLSL interaction drawing; the per-view loop RB_GLSL_DrawInteractions is in BackEndDraw.h ----
// Whether the view's interactions go through RB_GLSL_DrawInteractions: "glsl" (or "best") chosen
// and every GLSL program linked.
bool RB_GLSL_PathActive();
// One chain of lit surfaces, additively, through the current light model's program.
void RB_GLSL_CreateDrawInteractions(const drawSurf_t* first);
// One interaction record, the callback of RB_CreateSingleDrawInteractions.
void RB_GLSL_DrawInteraction(const drawInteraction_t* din);

// ---- shadow maps ----
// Texels of a shadow map, inclusive; empty when x2 < x1.
struct shadowTexelRect_t {
    int x1, y1, x2, y2;
};
// A few texel rectangles of one shadow-map side, none overlapping another.
const int MAX_SHADOW_TEXEL_RECTS = 8;
struct shadowTexelRects_t {
    int count;
    shadowTexelRect_t rects[MAX_SHADOW_TEXEL_RECTS];
};
// The chain's casters into the current light's shadow map, one side (-1 for a 2D map); with a
// rectangle, only its texels are cleared and drawn.
void RB_ShadowMapPass(const drawSurf_t* first, int side, bool clear, const shadowTexelRect_t* only = nullptr);
// The same within the rectangles of a point light's cube side: each caster is drawn only in
// those it can reach.
void RB_ShadowMapPass(const drawSurf_t* first, int side, bool clear, const shadowTexelRects_t& only);
// A light's maps for sides firstSide to lastSide (-1 for a 2D map), less the skipped ones and
// those that still hold what their passes would draw: on each side its own casters ("G") and
// then the others ("L") against that side's depths, the shadow marker set for each.
void RB_ShadowMapDrawSides(const viewLight_t* vLight, int firstSide, int lastSide, const bool skipped[6]);
// One chain of lit surfaces through the shadow-mapped programs of the light's type.
void RB_GLSL_CreateShadowMappedInteractions(const drawSurf_t* first);
// The shadow-map uniforms and texture of one record, when the current program reads them.
void RB_GLSL_SetShadowMapUniforms(const drawInteraction_t* din);
// The view's viewport and scissor again after an off-screen pass.
void RB_SetDefaultViewportAndScissor();
// The colour buffer (of the bound frame buffer, else the window) as a TGA file.
void RB_SaveColorBuffer(const char* fileName);
// The view and projection of a pass into backEnd's shadow matrices; the index they went to.
int RB_ShadowMapSideMatrices(const viewLight_t* vLight, int side);
// Whether no point of the view can look up this cube side (0 to 5: +X, -X, +Y, -Y, +Z, -Z) of a
// point light's shadow map: a lookup takes the side of its direction's major axis, so a side
// serves the infinite pyramid from the light along that axis, and a pyramid wholly outside one
// of the view's frustum planes serves none of its fragments.
bool RB_ShadowCubeSideOutsideView(const vxVec3& lightOrigin, int side, const viewDef_t* view);
// What the passes of a light would draw into each of its maps this frame (firstSide to lastSide,
// less the skipped sides), a signature a side at the index of its matrices (0 for side -1); 0
// where that cannot be told from the frame's data. A point light's caster counts only in the
// cube sides it can reach.
void RB_ShadowMapSignatures(const viewLight_t* vLight, int firstSide, int lastSide, const bool skipped[6],
                            uint64_t signatures[6]);
// Whether the light's map for a side still holds what the signature's passes drew.
bool RB_ShadowMapSideHolds(const viewLight_t* vLight, int side, uint64_t signature);
// Records that the passes of the signature (and of the casters RB_ShadowMapSignatures last
// counted in the side) were just drawn into the side.
void RB_ShadowMapSideRemember(const viewLight_t* vLight, int side, uint64_t signature);
// Of a point light's cube side whose kept map was drawn with the same light, level and pass
// settings: the texels where this frame's casters (as RB_ShadowMapSignatures last counted them)
// can draw otherwise than the casters the map was drawn from, that is the places of the casters
// that moved, came or went. False when the whole side is to be drawn again.
bool RB_ShadowMapSideChangedRect(const viewLight_t* vLight, int side, shadowTexelRect_t* rect);
// The same texels as a few rectangles that leave out most of what lies between casters apart.
bool RB_ShadowMapSideChangedRects(const viewLight_t* vLight, int side, shadowTexelRects_t* rects);
// Every map's contents unknown again (programs or textures made anew).
void RB_ForgetShadowMaps();
// Makes the light's own kept map (2D or cube) of its level the one the passes and the
// shadow-mapped interactions use, taking one when the light has none.
void RB_ShadowMapSelectKept(const viewLight_t* vLight, bool cube);
// What the passes did since the counts were last cleared: passes drawn (a side's chain each)
// and clears made (one per side drawn whole, one per rectangle otherwise).
struct shadowMapCounts_t {
    int passes = 0;
    int clears = 0;
};
extern shadowMapCounts_t shadowMapCounts;
// The debug dump name of a rendered side.
void RB_ShadowMapDumpName(char* out, int size, const void* vLight, char marker, const char* type, int side, int lod);

#endif
