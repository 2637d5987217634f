// The GLSL interaction drawing: per light of the view, stencil shadows or shadow maps, then the
// lit chains through the program of the light model (and light type, with shadow maps), one
// additive pass per interaction record.
#include <cstdint>

#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const int VERTEX_STRIDE = 60;  // one vxDrawVert
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const glslLocation_t ATTRIBUTES[] = {&shaderProgram_t::attr_TexCoord,  &shaderProgram_t::attr_Tangent,
                                     &shaderProgram_t::attr_Bitangent, &shaderProgram_t::attr_Normal,
                                     &shaderProgram_t::attr_Vertex,    &shaderProgram_t::attr_Color};

// out = a x b, all column-major.
void MultiplyMatrix(const float* a, const float* b, float* out) {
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
    MultiplyMatrix(backEnd.currentView->projectionMatrix, surf->viewEntity->modelViewMatrix, mvp);
    GL_UniformMatrix4fv(&shaderProgram_t::modelViewProjectionMatrix, mvp);
    backEnd.currentEntity = surf->viewEntity;
}

// The programs read a normal's x from alpha, the layout bump maps are uploaded in; the shared
// flat normal image keeps x in red once a back end is chosen, which would tilt every surface
// without a bump map by 45 degrees. Those surfaces get this flat normal instead.
vxImage* flatNormalAlphaX = nullptr;

void FlatNormalAlphaXImage(vxImage* image) {
    byte pixels[2 * 2 * 4];
    for (int i = 0; i < 4; i++) {
        pixels[i * 4 + 0] = 255;
        pixels[i * 4 + 1] = 128;
        pixels[i * 4 + 2] = 255;
        pixels[i * 4 + 3] = 128;
    }
    R_CreateImage(image, pixels, 2, 2, FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
}

vxImage* BumpImage(vxImage* bump) {
    if (bump && flatNormalAlphaX && imageManager && bump == imageManager->flatNormalMap) {
        return flatNormalAlphaX;
    }
    return bump;
}

void BindOnUnit(int unit, vxImage* image) {
    GL_SelectTexture(unit);
    if (image) {
        image->Bind();
    } else {
        vxImage::UnbindCurrentUnit();
    }
}

// The volumes' vertexes at infinity (w = 0) are pushed away from the light by the shadow vertex
// program, as on the ARB2 path: this back end also builds them for a vertex program.
void StencilShadowPass(const drawSurf_t* shadows) {
    const bool program = shadows && r_shadows.GetBool() && r_useShadowVertexProgram.GetBool() && bgl.BindProgramARB;
    if (program) {
        qgl.Enable(GL_VERTEX_PROGRAM_TARGET);
        bgl.BindProgramARB(GL_VERTEX_PROGRAM_TARGET, VPROG_STENCIL_SHADOW);
    }
    RB_StencilShadowPass(shadows);
    if (program) {
        qgl.Disable(GL_VERTEX_PROGRAM_TARGET);
    }
}

void SetScissorToLight(const viewLight_t* vLight) {
    backEnd.currentScissor = vLight->scissor;
    if (r_useScissor.GetBool()) {
        const viewDef_t* view = backEnd.currentView;
        qgl.Scissor(view->viewport.x1 + vLight->scissor.x1, view->viewport.y1 + vLight->scissor.y1,
                    vLight->scissor.x2 + 1 - vLight->scissor.x1, vLight->scissor.y2 + 1 - vLight->scissor.y1);
    }
}

// Sides: a parallel light has one, a point light six (or the one asked for) less those no
// fragment of the view can look up, a spot light a plain 2D map (-1). A chain of the light's
// own shadows that is empty adds nothing to maps already cleared.
void DrawWithShadowMaps(const viewLight_t* vLight) {
    if (!vLight->shadowsAll && !vLight->shadowsOthers) {
        RB_GLSL_CreateDrawInteractions(vLight->litNoSelfShadow);
        RB_GLSL_CreateDrawInteractions(vLight->litShadowed);
        return;
    }
    int firstSide = -1;
    int lastSide = -1;
    if (vLight->lightIsParallel) {
        firstSide = lastSide = 0;
    } else if (vLight->lightIsPoint) {
        // A side outside the cube counts as all six.
        const int single = r_shadowMapSingleSide.GetInteger();
        const bool one = single >= 0 && single <= 5;
        firstSide = one ? single : 0;
        lastSide = one ? single : 5;
    }
    bool skipped[6] = {};
    if (vLight->lightIsPoint && !vLight->lightIsParallel) {
        for (int side = firstSide; side <= lastSide; side++) {
            skipped[side] = RB_ShadowCubeSideOutsideView(vLight->lightOrigin, side, backEnd.currentView);
        }
    }
    qgl.Disable(GL_STENCIL_TEST);
    RB_ShadowMapDrawSides(vLight, firstSide, lastSide, skipped);
    // The passes leave the whole view's scissor behind; the light's own bounds its interactions.
    SetScissorToLight(vLight);
    RB_GLSL_CreateShadowMappedInteractions(vLight->litNoSelfShadow);
    RB_GLSL_CreateShadowMappedInteractions(vLight->litShadowed);
    qgl.Enable(GL_STENCIL_TEST);
}

}  // namespace

bool RB_GLSL_PathActive() { return tr.backEndRenderer == BE_GLSL && glConfig.allowGLSLPath; }

void RB_GLSL_DrawInteraction(const drawInteraction_t* din) {
    GL_UniformMatrix4fv(&shaderProgram_t::textureMatrix, IDENTITY);
    GL_Uniform4fv(&shaderProgram_t::lightOrigin, din->localLightOrigin.ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::viewOrigin, din->localViewOrigin.ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionS, din->lightProjection[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionT, din->lightProjection[1].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionQ, din->lightProjection[2].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightFalloff, din->lightProjection[3].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::lightProjectionBounds, din->lightProjectionBounds.ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::bumpMatrixS, din->bumpMatrix[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::bumpMatrixT, din->bumpMatrix[1].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::diffuseMatrixS, din->diffuseMatrix[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::diffuseMatrixT, din->diffuseMatrix[1].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::specularMatrixS, din->specularMatrix[0].ToFloatPtr());
    GL_Uniform4fv(&shaderProgram_t::specularMatrixT, din->specularMatrix[1].ToFloatPtr());

    static const float zero[4] = {0, 0, 0, 0};
    static const float one[4] = {1, 1, 1, 1};
    static const float negOne[4] = {-1, -1, -1, -1};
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
    // Brightness and gamma as the ARB2 fragment programs are rewritten to apply them, so that
    // both paths show a light alike; identity while the hardware's tables apply them instead.
    vxVec4 gamma(1.0f, 1.0f, 1.0f, 1.0f);
    if (r_gammaInShader.GetBool()) {
        const float brightness = r_brightness.GetFloat();
        gamma.Set(brightness, brightness, brightness, 1.0f / r_gamma.GetFloat());
    }
    GL_Uniform4fv(&shaderProgram_t::gammaBrightness, gamma.ToFloatPtr());
    if (glslUseShadowMapping) {
        RB_GLSL_SetShadowMapUniforms(din);
    }

    BindOnUnit(0, BumpImage(din->bumpImage));
    BindOnUnit(1, din->lightFalloffImage);
    BindOnUnit(2, din->lightImage);
    BindOnUnit(3, din->diffuseImage);
    BindOnUnit(4, din->specularImage);
    GL_SelectTexture(0);
    RB_DrawElementsWithCounters(din->surf->geometry);
}

namespace {

// One chain through a program: the six attribute arrays per surface, its matrices when its space
// changes, one pass per record; afterwards no arrays, textures or program are left.
void DrawChain(const drawSurf_t* surf, const shaderProgram_t* program, bool shadowMapped) {
    GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | backEnd.depthFunction);
    GL_UseProgram(program);
    for (glslLocation_t attribute : ATTRIBUTES) {
        GL_EnableVertexAttribArray(attribute);
    }
    if (shadowMapped) {
        GL_Uniform1f(&shaderProgram_t::shadowNear, bren_r_shadowMapFrustumNear.GetFloat());
        GL_Uniform1f(&shaderProgram_t::shadowFar, bren_r_shadowMapFrustumFar.GetFloat());
        GL_Uniform1f(&shaderProgram_t::shadowBias, bren_r_shadowMapBias.GetFloat());
        GL_Uniform1f(&shaderProgram_t::alpha, bren_r_shadowMapAlpha.GetFloat());
    }
    BindOnUnit(5, imageManager ? imageManager->specularTableImage : nullptr);
    backEnd.currentEntity = nullptr;
    flatNormalAlphaX = imageManager ? imageManager->ImageFromFunction("_flatAlphaX", FlatNormalAlphaXImage) : nullptr;

    const viewLight_t* vLight = backEnd.currentLight;
    for (; surf; surf = surf->nextInChain) {
        const triSurf_t* tri = surf->geometry;
        if (!tri || !tri->ambientCache) {
            continue;
        }
        auto* base = static_cast<const unsigned char*>(vertexCache.Position(tri->ambientCache));
        GL_VertexAttribPointer(&shaderProgram_t::attr_Normal, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 20);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Bitangent, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 44);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Tangent, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 32);
        GL_VertexAttribPointer(&shaderProgram_t::attr_TexCoord, 2, GL_FLOAT, false, VERTEX_STRIDE, base + 12);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Vertex, 3, GL_FLOAT, false, VERTEX_STRIDE, base + 0);
        GL_VertexAttribPointer(&shaderProgram_t::attr_Color, 4, GL_UNSIGNED_BYTE, false, VERTEX_STRIDE, base + 56);
        if (shadowMapped && vLight) {
            GL_UniformMatrix4fv(&shaderProgram_t::modelMatrix, surf->viewEntity->modelMatrix);
            const float origin[4] = {vLight->lightOrigin.x, vLight->lightOrigin.y, vLight->lightOrigin.z, 1.0f};
            GL_Uniform4fv(&shaderProgram_t::globalLightOrigin, origin);
        }
        LoadSurfaceMVP(surf);
        RB_CreateSingleDrawInteractions(surf, RB_GLSL_DrawInteraction);
    }

    backEnd.currentEntity = nullptr;
    flatNormalAlphaX = nullptr;
    for (glslLocation_t attribute : ATTRIBUTES) {
        GL_DisableVertexAttribArray(attribute);
    }
    for (int unit = shadowMapped ? 6 : 5; unit >= 1; unit--) {
        BindOnUnit(unit, nullptr);
    }
    glState.currentUnit = -1;
    GL_SelectTexture(0);
    if (glState.currentProgram) {
        GL_UseProgram(nullptr);
        GL_CheckErrors();
    }
}

}  // namespace

void RB_GLSL_CreateDrawInteractions(const drawSurf_t* surf) {
    if (surf) {
        DrawChain(surf, glslUsePhong ? &interactionShader : &interactionBlinnPhongShader, false);
    }
}

void RB_GLSL_CreateShadowMappedInteractions(const drawSurf_t* surf) {
    const viewLight_t* vLight = backEnd.currentLight;
    if (!surf || !vLight) {
        return;
    }
    const shaderProgram_t* program;
    if (vLight->lightIsParallel) {
        program =
            glslUsePhong ? &interactionShadowMappingShaderParallel : &interactionShadowMappingBlinnPhongShaderParallel;
    } else if (vLight->lightIsPoint) {
        program = glslUsePhong ? &interactionShadowMappingShaderPointLight
                               : &interactionShadowMappingBlinnPhongShaderPointLight;
    } else {
        program = glslUsePhong ? &interactionShadowMappingShader : &interactionShadowMappingBlinnPhongShader;
    }
    DrawChain(surf, program, true);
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
        if (lightShader && (lightShader->fogLight || lightShader->blendLight)) {
            continue;
        }
        if (!vLight->litNoSelfShadow && !vLight->litShadowed && !vLight->litTranslucent) {
            continue;
        }
        if (r_shadows.GetBool()) {
            if (vLight->shadowsAll || vLight->shadowsOthers) {
                SetScissorToLight(vLight);
                qgl.Clear(GL_STENCIL_BUFFER_BIT);
            } else {
                qgl.StencilFunc(GL_ALWAYS, 128, 255);
            }
        }
        if (glslUseShadowMapping && r_shadows.GetBool()) {
            DrawWithShadowMaps(vLight);
        } else {
            StencilShadowPass(vLight->shadowsAll);
            RB_GLSL_CreateDrawInteractions(vLight->litNoSelfShadow);
            StencilShadowPass(vLight->shadowsOthers);
            RB_GLSL_CreateDrawInteractions(vLight->litShadowed);
        }

        if (!r_skipTranslucent.GetBool()) {
            if (r_shadows.GetBool()) {
                qgl.StencilFunc(GL_ALWAYS, 128, 255);
            }
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_LESS;
            RB_GLSL_CreateDrawInteractions(vLight->litTranslucent);
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
        }
    }
    if (r_shadows.GetBool()) {
        qgl.StencilFunc(GL_ALWAYS, 128, 255);
    }
}
