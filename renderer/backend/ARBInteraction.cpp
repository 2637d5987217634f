// The fixed-function interaction path: light falloff and the bump term are gathered in the
// destination alpha, then the diffuse map times the light projection is added through it.
// The specular map is not drawn on this path.
#include <cstddef>

#include "core/geometry/DrawVert.h"
#include "renderer/GLConfig.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBInteractionGL.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Lights the surfaces of a view without programs, using destination alpha as a scratch buffer for
// each interaction. RB_ARB_DrawInteractions walks the lights, and DrawChain picks the two-unit or
// three-unit routine as callback for a chain's surfaces. Both routines first write alpha and then
// add colour scaled by it, so their passes cannot be reordered or interleaved with another
// interaction. The helpers share the texture unit state and expect units to be back at
// GL_MODULATE, with generation off, between passes. The entry points in arbGL must have been
// loaded beforehand.
const GLenum COMBINE = 0x8570;
const GLenum COMBINE_RGB = 0x8571;
const GLenum SOURCE0_RGB = 0x8580;
const GLenum SOURCE1_RGB = 0x8581;
const GLenum OPERAND0_RGB = 0x8590;
const GLenum OPERAND1_RGB = 0x8591;
const GLenum RGB_SCALE = 0x8573;
const GLenum PRIMARY_COLOR = 0x8577;
const GLenum PREVIOUS = 0x8578;
const GLenum DOT3_RGBA = 0x86AF;
const GLsizei VERT_STRIDE = sizeof(vxDrawVert);

// Mask bits hold back writes, so with this pair a draw changes neither colour nor depth, only
// alpha.
const uint32_t ALPHA_ONLY = GLSTATE_COLORMASK | GLSTATE_DEPTHMASK;

const char* At(const void* base, size_t offset) { return static_cast<const char*>(base) + offset; }

// The generated coordinate is the dot product of the plane and the untransformed vertex, so the
// planes must be in the surface's own space. GL uses the object plane only in GL_OBJECT_LINEAR
// mode, which is not set here.
void GeneratePlane(GLenum coord, const float* plane) { arbGL.TexGenfv(coord, GL_OBJECT_PLANE, plane); }

void EnableGeneration(bool withT) {
    qgl.Enable(GL_TEXTURE_GEN_S);
    if (withT) {
        qgl.Enable(GL_TEXTURE_GEN_T);
    }
    qgl.Enable(GL_TEXTURE_GEN_Q);
}

void DisableGeneration() {
    qgl.Disable(GL_TEXTURE_GEN_S);
    qgl.Disable(GL_TEXTURE_GEN_T);
    qgl.Disable(GL_TEXTURE_GEN_Q);
}

// Falloff coordinates on the current unit: S from the falloff plane, T fixed in the middle.
void GenerateFalloff(const drawInteraction_t* din) {
    // With a vertex w of 1, the plane (0, 0, 0, 0.5) yields 0.5 at every vertex. In the same way Q
    // is always 1, so the divide leaves S unchanged.
    static const float middle[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    static const float one[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GeneratePlane(GL_S, &din->lightProjection[3].x);
    qgl.TexCoord2f(0.0f, 0.5f);
    GeneratePlane(GL_T, middle);
    GeneratePlane(GL_Q, one);
    EnableGeneration(true);
    din->lightFalloffImage->Bind();
}

// Light projection coordinates on the current unit, divided per fragment.
void GenerateProjection(const drawInteraction_t* din) {
    // S and T are divided by Q: generated values of 2, 1 and 4 sample the light image at (0.5,
    // 0.25).
    GeneratePlane(GL_S, &din->lightProjection[0].x);
    GeneratePlane(GL_T, &din->lightProjection[1].x);
    GeneratePlane(GL_Q, &din->lightProjection[2].x);
    EnableGeneration(true);
    din->lightImage->Bind();
}

void SetupVertexArrays(const triSurf_t* tri) {
    const void* p = vertexCache.Position(tri->ambientCache);
    arbGL.VertexPointer(3, GL_FLOAT, VERT_STRIDE, At(p, offsetof(vxDrawVert, position)));
    // The coordinate pointer belongs to the selected unit, so unit 0 is chosen first; it is still
    // selected on return.
    GL_SelectTexture(0);
    arbGL.TexCoordPointer(2, GL_FLOAT, VERT_STRIDE, At(p, offsetof(vxDrawVert, texCoord)));
}

// N.L into alpha: the bump map on unit 0 dotted with the normalised light vector on unit 1.
// The light vectors come from the surface's lighting cache; without one there is no term.
void DrawBumpIntoAlpha(const drawInteraction_t* din, uint32_t blend) {
    const triSurf_t* tri = din->surf->geometry;
    // Alpha then keeps what the falloff pass put there, and the diffuse pass is scaled by falloff
    // alone.
    if (!tri->lightingCache) {
        return;
    }
    // The caller's blend decides how the term meets the old alpha. Destination alpha with zero
    // multiplies: falloff 0.5 and N.L 0.8 leave 0.4. One with zero replaces the old value.
    GL_State(ALPHA_ONLY | blend | backEnd.depthFunction);
    GL_SelectTexture(0);
    arbGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    din->bumpImage->Bind();
    GL_SelectTexture(1);
    if (din->ambientLight) {
        imageManager->ambientNormalMap->Bind();
    } else {
        imageManager->normalCubeMapImage->Bind();
    }
    arbGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The vectors are three tightly packed floats, hence the stride of 12. A cube map lookup
    // depends on direction only, so their length does not matter.
    arbGL.TexCoordPointer(3, GL_FLOAT, 12, vertexCache.Position(tri->lightingCache));
    GL_TexEnv(COMBINE);
    // DOT3_RGBA copies the dot product into alpha too, the only channel written here. It expands
    // both inputs from 0..1 to -1..1: two texels of (0.5, 0.5, 1) give 4 x 0.5 x 0.5 = 1. Negative
    // results clamp to 0.
    arbGL.TexEnvi(GL_TEXTURE_ENV, COMBINE_RGB, DOT3_RGBA);
    arbGL.TexEnvi(GL_TEXTURE_ENV, SOURCE0_RGB, GL_TEXTURE);
    // The previous stage is unit 0, whose bump texel is modulated by the primary colour; this is
    // why the callers set white first.
    arbGL.TexEnvi(GL_TEXTURE_ENV, SOURCE1_RGB, PREVIOUS);
    arbGL.TexEnvi(GL_TEXTURE_ENV, OPERAND0_RGB, GL_SRC_COLOR);
    arbGL.TexEnvi(GL_TEXTURE_ENV, OPERAND1_RGB, GL_SRC_COLOR);
    arbGL.TexEnvi(GL_TEXTURE_ENV, RGB_SCALE, 1);
    arbGL.TexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1);
    RB_DrawElementsWithCounters(tri);
    // Unit 1 next carries the light projection with generated coordinates, so the combiner, image
    // and coordinate array must not linger.
    GL_TexEnv(GL_MODULATE);
    vxImage::UnbindCurrentUnit();
    arbGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    GL_SelectTexture(0);
    // The vertex pointers were made against the ambient block; point them there again.
    SetupVertexArrays(tri);
}

// Diffuse map times colour on unit 0, light projection on unit 1; with threeUnits the falloff
// on unit 2 as well. Added through the alpha gathered before.
void DrawDiffuseTimesLight(const drawInteraction_t* din, bool threeUnits) {
    const triSurf_t* tri = din->surf->geometry;
    // Source colour is scaled by the gathered alpha and added: alpha 0.4 and colour 0.5 add 0.2.
    // The alpha mask keeps the gathered term intact while it is being read.
    GL_State(GLSTATE_ALPHAMASK | GLSTATE_DEPTHMASK | GLSTATE_SRCBLEND_DST_ALPHA | GLSTATE_DSTBLEND_ONE |
             backEnd.depthFunction);
    GL_SelectTexture(0);
    // With vertex colours the array supplies the primary colour and diffuseColor is not used.
    const bool vertexColors = din->vertexColor != VERTEXCOLOR_IGNORE;
    if (vertexColors) {
        const void* p = vertexCache.Position(tri->ambientCache);
        arbGL.ColorPointer(4, GL_UNSIGNED_BYTE, VERT_STRIDE, At(p, offsetof(vxDrawVert, color)));
        arbGL.EnableClientState(GL_COLOR_ARRAY);
        // Operand 1 is inverted, so a vertex colour of 0.25 scales the diffuse map by 0.75. Plain
        // modulation needs no setup, as the unit already stands at GL_MODULATE.
        if (din->vertexColor == VERTEXCOLOR_INVERSE_MODULATE) {
            GL_TexEnv(COMBINE);
            arbGL.TexEnvi(GL_TEXTURE_ENV, COMBINE_RGB, GL_MODULATE);
            arbGL.TexEnvi(GL_TEXTURE_ENV, SOURCE0_RGB, GL_TEXTURE);
            arbGL.TexEnvi(GL_TEXTURE_ENV, SOURCE1_RGB, PRIMARY_COLOR);
            arbGL.TexEnvi(GL_TEXTURE_ENV, OPERAND0_RGB, GL_SRC_COLOR);
            arbGL.TexEnvi(GL_TEXTURE_ENV, OPERAND1_RGB, GL_ONE_MINUS_SRC_COLOR);
            arbGL.TexEnvi(GL_TEXTURE_ENV, RGB_SCALE, 1);
        }
    } else {
        arbGL.Color4fv(&din->diffuseColor.x);
    }
    arbGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    din->diffuseImage->Bind();

    GL_SelectTexture(1);
    arbGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    GenerateProjection(din);
    // In this variant alpha holds only the bump term, so the falloff has to be multiplied into the
    // colour.
    if (threeUnits) {
        GL_SelectTexture(2);
        arbGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        GenerateFalloff(din);
    }
    RB_DrawElementsWithCounters(tri);

    // Generation switches and bindings belong to the current unit, so unit 2 is cleaned while
    // still selected, then unit 1.
    if (threeUnits) {
        DisableGeneration();
        vxImage::UnbindCurrentUnit();
        GL_SelectTexture(1);
    }
    DisableGeneration();
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(0);
    if (vertexColors) {
        // Drawing with a colour array leaves the current colour undefined; both interaction
        // routines set white again before their first draw.
        arbGL.DisableClientState(GL_COLOR_ARRAY);
        GL_TexEnv(GL_MODULATE);
    }
}

// Before each chain the model-view matrix is loaded again for its first surface.
void DrawChain(const drawSurf_t* surf) {
    if (!surf) {
        return;
    }
    backEnd.currentEntity = nullptr;
    // The three-unit routine uses units 0 to 2, so it needs the setting and at least three units.
    const bool threeUnits = r_useTripleTextureARB.GetBool() && glConfig.maxTextureUnits > 2;
    for (; surf; surf = surf->nextInChain) {
        RB_CreateSingleDrawInteractions(surf, threeUnits ? RB_ARB_DrawThreeTextureInteraction : RB_ARB_DrawInteraction);
    }
}

// Gives the light a stencil buffer to start from: cleared within its scissor when it casts
// shadows, otherwise left as it is and ignored by the test.
void StencilForLight(const viewLight_t* vLight) {
    if (vLight->shadowsAll || vLight->shadowsOthers) {
        backEnd.currentScissor = vLight->scissor;
        if (r_useScissor.GetBool()) {
            const vxScreenRect& viewport = backEnd.currentView->viewport;
            const vxScreenRect& s = vLight->scissor;
            // The light's rectangle is relative to the viewport: a viewport x1 of 100 with a light
            // spanning 0 to 63 gives x = 100 and width 64.
            qgl.Scissor(viewport.x1 + s.x1, viewport.y1 + s.y1, s.x2 + 1 - s.x1, s.y2 + 1 - s.y1);
        }
        qgl.Clear(GL_STENCIL_BUFFER_BIT);
    } else {
        arbGL.StencilFunc(GL_ALWAYS, 128, 255);
    }
}

}  // namespace

void RB_ARB_DrawInteraction(const drawInteraction_t* din) {
    const triSurf_t* tri = din->surf->geometry;
    SetupVertexArrays(tri);

    // Falloff into alpha.
    GL_State(ALPHA_ONLY | GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ZERO | backEnd.depthFunction);
    // White keeps the primary colour from scaling the falloff here and the bump texels in the next
    // pass.
    arbGL.Color3f(1.0f, 1.0f, 1.0f);
    arbGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    GenerateFalloff(din);
    RB_DrawElementsWithCounters(tri);
    DisableGeneration();

    // The bump term needs both the dot-product combiner and the cube map. Without either, surfaces
    // are lit by falloff, projection and diffuse map only.
    if (glConfig.envDot3Available && glConfig.cubeMapAvailable) {
        DrawBumpIntoAlpha(din, GLSTATE_SRCBLEND_DST_ALPHA | GLSTATE_DSTBLEND_ZERO);
    }
    // False because the falloff is already in alpha; applying it again would square it.
    DrawDiffuseTimesLight(din, false);
}

void RB_ARB_DrawThreeTextureInteraction(const drawInteraction_t* din) {
    const triSurf_t* tri = din->surf->geometry;
    // Without light vectors there is no bump term to put in alpha: the falloff goes there.
    if (!tri->lightingCache) {
        RB_ARB_DrawInteraction(din);
        return;
    }
    SetupVertexArrays(tri);
    arbGL.Color3f(1.0f, 1.0f, 1.0f);
    // Overwrites alpha instead of multiplying, since no falloff pass came before. That makes two
    // draws per interaction where the other routine takes up to three.
    DrawBumpIntoAlpha(din, GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ZERO);
    DrawDiffuseTimesLight(din, true);
}

void RB_ARB_DrawInteractions() {
    // This path switches the stencil test on itself and leaves it on when it returns.
    qgl.Enable(GL_STENCIL_TEST);
    for (const viewLight_t* vLight = backEnd.currentView->lightChain; vLight; vLight = vLight->next) {
        backEnd.currentLight = vLight;
        const vxMaterial* lightShader = vLight->lightShader;
        if (lightShader->fogLight || lightShader->blendLight) {
            continue;
        }
        StencilForLight(vLight);
        // Set again for each light, because the translucent chain of the light before leaves it at
        // less.
        backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
        RB_StencilShadowPass(vLight->shadowsAll);
        DrawChain(vLight->litNoSelfShadow);
        // Drawn after the first lit chain, so surfaces in litNoSelfShadow escape these shadows;
        // litShadowed receives them on top of shadowsAll.
        RB_StencilShadowPass(vLight->shadowsOthers);
        DrawChain(vLight->litShadowed);
        if (!r_skipTranslucent.GetBool()) {
            // Translucent surfaces are lit regardless of the shadows counted for this light.
            arbGL.StencilFunc(GL_ALWAYS, 128, 255);
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_LESS;
            DrawChain(vLight->litTranslucent);
        }
    }
}
