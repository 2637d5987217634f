// The GLSL interaction drawing: per light of the view, stencil shadows then the lit chains
// through the "interaction" (Phong) or "interaction_blinn_phong" program, one additive pass per
// interaction record.
#include <cstdint>

#include "renderer/BackEndDraw.h"
#include "renderer/GLSLProgram.h"
#include "renderer/GLState.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderGL.h"
#include "renderer/RenderSystemLocal.h"
#include "renderer/TriSurf.h"
#include "renderer/VertexCache.h"

namespace {

// Draws the light that reaches each lit surface, adding it to the framebuffer. For each light,
// RB_GLSL_DrawInteractions alternates stencil shadow passes with lit surface chains.
// RB_GLSL_CreateDrawInteractions sets up state, program and vertex arrays for one chain, then
// hands each surface to RB_CreateSingleDrawInteractions, with RB_GLSL_DrawInteraction as the
// callback that loads the uniforms and draws. These steps share backEnd: currentEntity tells which
// matrix the program holds, and depthFunction carries the caller's depth test into the chain
// setup.
const int VERTEX_STRIDE = 60;  // one vxDrawVert
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One list serves both the enabling and the disabling loop, so an attribute added here is also
// switched off after the chain.
const glslLocation_t ATTRIBUTES[] = {&shaderProgram_t::attr_TexCoord, &shaderProgram_t::attr_Tangent,
                                     &shaderProgram_t::attr_Bitangent, &shaderProgram_t::attr_Normal,
                                     &shaderProgram_t::attr_Vertex, &shaderProgram_t::attr_Color};

// out = a x b, all column-major.
void MultiplyMatrix(const float* a, const float* b, float* out) {
    // Element (row, column) lies at column * 4 + row, so row 1 of column 3 is index 13. out must
    // not be a or b, because it is written while both are still being read.
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            out[column * 4 + row] = sum;
        }
    }
}

// The program reads positions in the surface's own space: load its model-view-projection
// whenever the space changes.
void LoadSurfaceMVP(const drawSurf_t* surf) {
    if (surf->viewEntity == backEnd.currentEntity) {
        return;
    }
    float mvp[16];
    // Projection goes on the left, so a vertex is taken through the model-view matrix first.
    MultiplyMatrix(backEnd.currentView->projectionMatrix, surf->viewEntity->modelViewMatrix, mvp);
    GL_UniformMatrix4fv(&shaderProgram_t::modelViewProjectionMatrix, mvp);
    backEnd.currentEntity = surf->viewEntity;
}

void BindOnUnit(int unit, vxImage* image) {
    GL_SelectTexture(unit);
    if (image) {
        image->Bind();
    } else {
        vxImage::UnbindCurrentUnit();
    }
}

void SetScissorToLight(const viewLight_t* vLight) {
    // Recorded even when r_useScissor is off, so currentScissor then names the light's rectangle
    // without GL having been given it.
    backEnd.currentScissor = vLight->scissor;
    if (r_useScissor.GetBool()) {
        const viewDef_t* view = backEnd.currentView;
        // The light's rectangle is relative to the viewport and its x2 and y2 are inclusive, hence
        // the + 1: x1 = 10 and x2 = 19 give a width of 10.
        qgl.Scissor(view->viewport.x1 + vLight->scissor.x1, view->viewport.y1 + vLight->scissor.y1,
                    vLight->scissor.x2 + 1 - vLight->scissor.x1, vLight->scissor.y2 + 1 - vLight->scissor.y1);
    }
}

}  // namespace

bool RB_GLSL_PathActive() { return tr.backEndRenderer == BE_GLSL && glConfig.allowGLSLPath; }

// Relies on the chain setup: the program is in use, the attribute pointers are set and the
// surface's matrix is loaded. Everything that varies per interaction is loaded here.
void RB_GLSL_DrawInteraction(const drawInteraction_t* din) {
    GL_UniformMatrix4fv(&shaderProgram_t::textureMatrix, IDENTITY);
    GL_Uniform4fv(&shaderProgram_t::lightOrigin, din->localLightOrigin.ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::viewOrigin, din->localViewOrigin.ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionS, din->lightProjection[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionT, din->lightProjection[1].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionQ, din->lightProjection[2].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightFalloff, din->lightProjection[3].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::bumpMatrixS, din->bumpMatrix[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::bumpMatrixT, din->bumpMatrix[1].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::diffuseMatrixS, din->diffuseMatrix[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::diffuseMatrixT, din->diffuseMatrix[1].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::specularMatrixS, din->specularMatrix[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::specularMatrixT, din->specularMatrix[1].ToFloatPtr());

    static const float zero[4] = {0, 0, 0, 0};
    static const float one[4] = {1, 1, 1, 1};
    static const float negOne[4] = {-1, -1, -1, -1};
    // Read as color * modulate + add, a vertex colour of 0.25 gives 0.25 in case 1, 0.75 in case 2
    // and a constant 1 in the default case, where the vertex colour drops out.
    switch (din->vertexColor) {
        case 1:  // modulate
            GL_Uniform4fv(&shaderProgram_t::colorModulate, one);
            GL_Uniform4fv(&shaderProgram_t::colorAdd, zero);
            break;
        case 2:  // inverse modulate
            GL_Uniform4fv(&shaderProgram_t::colorModulate, negOne);
            GL_Uniform4fv(&shaderProgram_t::colorAdd, one);
            break;
        default:
            GL_Uniform4fv(&shaderProgram_t::colorModulate, zero);
            GL_Uniform4fv(&shaderProgram_t::colorAdd, one);
            break;
    }
    GL_Uniform4fv(&shaderProgram_t::diffuseColor, din->diffuseColor.ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::specularColor, din->specularColor.ToFloatPtr());
    GL_Uniform1f(&shaderProgram_t::specularExponent, glslSpecularExponent);

    BindOnUnit(0, din->bumpImage);
    BindOnUnit(1, din->lightFalloffImage);
    BindOnUnit(2, din->lightImage);
    BindOnUnit(3, din->diffuseImage);
    BindOnUnit(4, din->specularImage);
    GL_SelectTexture(0);
    RB_DrawElementsWithCounters(din->surf->geometry);
}

void RB_GLSL_CreateDrawInteractions(const drawSurf_t* surf) {
    if (!surf) {
        return;
    }
    // Blending one plus one sums the passes, so several lights and interactions accumulate on a
    // surface. The depth test is whatever the caller left in backEnd.depthFunction.
    GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | backEnd.depthFunction);
    GL_UseProgram(glslUsePhong ? &interactionShader : &interactionBlinnPhongShader);
    for (glslLocation_t attribute : ATTRIBUTES) {
        GL_EnableVertexAttribArray(attribute);
    }
    // Bound once for the whole chain, since the per-interaction code only rebinds units 0 to 4.
    BindOnUnit(5, imageManager ? imageManager->specularTableImage : nullptr);
    // Forgetting the last space forces LoadSurfaceMVP to load the matrix for the first drawn
    // surface; without this a matrix loaded for another program could be taken as current.
    backEnd.currentEntity = nullptr;

    for (; surf; surf = surf->nextInChain) {
        const triSurf_t* tri = surf->geometry;
        if (!tri || !tri->ambientCache) {
            continue;
        }
        // The offsets below split the 60 bytes of a vertex: position at 0, texture coordinates at
        // 12, normal at 20, tangent at 32, bitangent at 44 and four colour bytes at 56. They must
        // change together with the vertex layout and VERTEX_STRIDE.
        auto* base = static_cast<const unsigned char*>(vertexCache.Position(tri->ambientCache));
        GL_VertexAttribPointer(&shaderProgram_t::attr_Normal, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 20);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Bitangent, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 44);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Tangent, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 32);
        GL_VertexAttribPointer(&shaderProgram_t::attr_TexCoord, 2, GL_FLOAT, false, VERTEX_STRIDE, base + 12);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Vertex, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 0);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Color, 4, GL_UNSIGNED_BYTE, false, VERTEX_STRIDE, base + 56);
        LoadSurfaceMVP(surf);
        RB_CreateSingleDrawInteractions(surf, RB_GLSL_DrawInteraction);
    }

    backEnd.currentEntity = nullptr;
    for (glslLocation_t attribute : ATTRIBUTES) {
        GL_DisableVertexAttribArray(attribute);
    }
    // Counts down so that the work ends next to unit 0, which is selected last and keeps its
    // image.
    for (int unit = 5; unit >= 1; unit--) {
        BindOnUnit(unit, nullptr);
    }
    // No real unit is -1, so the tracked value cannot match the unit selected next.
    glState.currentUnit = -1;
    GL_SelectTexture(0);
    if (glState.currentProgram) {
        GL_UseProgram(nullptr);
        GL_CheckErrors();
    }
}

void RB_GLSL_DrawInteractions() {
    const viewDef_t* view = backEnd.currentView;
    if (!view) {
        return;
    }
    GL_SelectTexture(0);
    for (const viewLight_t* vLight = view->lightChain; vLight; vLight = vLight->next) {
        backEnd.currentLight = vLight;
        const vxMaterial* lightShader = vLight->lightShader;
        // Fog and blend lights get no interactions here.
        if (lightShader && (lightShader->fogLight || lightShader->blendLight)) {
            continue;
        }
        // With no lit surfaces there is nothing for shadows to darken, so the stencil clear and
        // the shadow passes are spared too.
        if (!vLight->litNoSelfShadow && !vLight->litShadowed && !vLight->litTranslucent) {
            continue;
        }
        if (r_shadows.GetBool()) {
            if (vLight->shadowsAll || vLight->shadowsOthers) {
                // glClear obeys the scissor rectangle, so setting it first confines the stencil
                // clear to the light's area when r_useScissor is on.
                SetScissorToLight(vLight);
                qgl.Clear(GL_STENCIL_BUFFER_BIT);
            } else {
                // Without shadow volumes the stencil need not be cleared; the test is just made to
                // pass everywhere.
                qgl.StencilFunc(GL_ALWAYS, 128, 255);
            }
        }
        // The shadow-map pass is not in this build: shadows always go through the stencil buffer.
        RB_StencilShadowPass(vLight->shadowsAll);
        // The order decides who shadows whom. These surfaces are lit while only shadowsAll is in
        // the stencil buffer; shadowsOthers is added afterwards, so it affects litShadowed but not
        // them.
        RB_GLSL_CreateDrawInteractions(vLight->litNoSelfShadow);
        RB_StencilShadowPass(vLight->shadowsOthers);
        RB_GLSL_CreateDrawInteractions(vLight->litShadowed);

        if (!r_skipTranslucent.GetBool()) {
            if (r_shadows.GetBool()) {
                // Translucent surfaces ignore the shadows gathered in the stencil buffer.
                qgl.StencilFunc(GL_ALWAYS, 128, 255);
            }
            // An equal test passes only fragments matching the depth already stored; less admits
            // those in front of it. Equal is put back afterwards because the next light's chains
            // read the same field.
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_LESS;
            RB_GLSL_CreateDrawInteractions(vLight->litTranslucent);
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
        }
    }
    if (r_shadows.GetBool()) {
        // Leaves the stencil test passing, so the last light's shadows do not mask what is drawn
        // next.
        qgl.StencilFunc(GL_ALWAYS, 128, 255);
    }
}
