// Fog and blend lights: lights whose material makes them fog or blend over what they reach
// instead of lighting it. A fog light's opacity comes from two ramps, "_fog" by eye depth and
// "_fogEnter" by depth below the fog's top plane, both addressed by texture generation; a blend
// light projects its stages' images through the light and fades them by its falloff image.
#include <GL/gl.h>

#include <cstring>

#include "framework/GLimp.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"

namespace {

const float FOG_ENTER = 0.5078125f;  // 65/128: the fogEnter image's texel centre past its middle

// GL entry points used by the fog and blend passes, looked up at run time. The two flags differ:
// loaded says the lookup was tried, ok says every entry was found.
struct fogGL_t {
    bool loaded = false;
    bool ok = false;
    void(APIENTRY* TexGenfv)(GLenum, GLenum, const GLfloat*) = nullptr;
    void(APIENTRY* EnableClientState)(GLenum) = nullptr;
    void(APIENTRY* DisableClientState)(GLenum) = nullptr;
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void(APIENTRY* Color3fv)(const GLfloat*) = nullptr;
    void(APIENTRY* Color4fv)(const GLfloat*) = nullptr;
    void(APIENTRY* LoadIdentity)() = nullptr;
};

fogGL_t fgl;

template <typename T>
bool Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return entry != nullptr;
}

// Looks the entries up once and remembers the outcome, so a failed lookup isn't repeated every
// frame. The &= doesn't short-circuit: the remaining entries are still fetched after one is
// missing.
bool LoadFogGL() {
    if (fgl.loaded) {
        return fgl.ok;
    }
    fgl.loaded = true;
    bool ok = true;
    ok &= Fetch(fgl.TexGenfv, "glTexGenfv");
    ok &= Fetch(fgl.EnableClientState, "glEnableClientState");
    ok &= Fetch(fgl.DisableClientState, "glDisableClientState");
    ok &= Fetch(fgl.VertexPointer, "glVertexPointer");
    ok &= Fetch(fgl.Color3fv, "glColor3fv");
    ok &= Fetch(fgl.Color4fv, "glColor4fv");
    ok &= Fetch(fgl.LoadIdentity, "glLoadIdentity");
    fgl.ok = ok;
    return ok;
}

// World-space planes of the fog pass: 0 the distance plane of unit 0, 1 the fog-enter plane of
// unit 1, 2 the constant plane of unit 1. Written and read within one pass.
vxPlane fogPlanes[3];

// Makes a texture coordinate the signed value a*x + b*y + c*z + d of the vertex. Vertexes arrive
// in model space, so the plane must be in that space too. It applies to the texture unit selected
// at the time.
void TexGenPlane(GLenum coord, const vxPlane& plane) {
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    fgl.TexGenfv(coord, GL_OBJECT_PLANE, p);
}

// Evaluates the stage's colour from the light's registers into backEnd.lightColor. Blend lights
// use all four values as a colour, while the fog pass takes the fourth as a distance.
void LightColorFromStage(const viewLight_t* light, const materialStage_t* stage) {
    for (int i = 0; i < 4; i++) {
        backEnd.lightColor[i] = light->registers[stage->color[i]];
    }
}

// Draws one surface of the fog pass, moving the world-space fogPlanes into its space first.
// Surfaces that share a space reuse the loaded planes, so currentEntity must still name the
// previous surface's space when this runs.
void RB_T_FogSurface(const drawSurf_t* surf) {
    if (surf->viewEntity != backEnd.currentEntity) {
        const float* model = surf->viewEntity->modelMatrix;
        vxPlane local;
        GL_SelectTexture(0);
        R_GlobalPlaneToLocal(model, fogPlanes[0], local);
        // Puts the eye at the middle of the fog image. With a stage alpha of 500 the plane yields
        // 0.001 per unit of depth: a point 250 units ahead gets S = 0.75, one 500 units ahead gets
        // 1.
        local.d += 0.5f;
        TexGenPlane(GL_S, local);
        // A plane without a normal gives every vertex the same T, the middle of the image.
        TexGenPlane(GL_T, vxPlane(0.0f, 0.0f, 0.0f, 0.5f));

        GL_SelectTexture(1);
        // On unit 1, T follows the vertex's own distance from the fog's top plane, while S below
        // is the same for all vertexes and stands for the viewer's distance.
        R_GlobalPlaneToLocal(model, fogPlanes[1], local);
        local.d += FOG_ENTER;
        TexGenPlane(GL_T, local);
        R_GlobalPlaneToLocal(model, fogPlanes[2], local);
        TexGenPlane(GL_S, local);
    }
    RB_T_RenderTriangleSurface(surf);
}

// Draws one surface of a blend light. Unit 0 gets the S, T and Q planes that project the stage
// image, and unit 1 gets the falloff plane as its S. The light is read from backEnd.currentLight,
// which must be set before the chain is drawn.
void RB_T_BlendLightSurface(const drawSurf_t* surf) {
    const triSurf_t* tri = surf->geometry;
    if (surf->viewEntity != backEnd.currentEntity) {
        vxPlane planes[4];
        for (int i = 0; i < 4; i++) {
            R_GlobalPlaneToLocal(surf->viewEntity->modelMatrix, backEnd.currentLight->lightProject[i], planes[i]);
        }
        GL_SelectTexture(0);
        TexGenPlane(GL_S, planes[0]);
        TexGenPlane(GL_T, planes[1]);
        TexGenPlane(GL_Q, planes[2]);
        GL_SelectTexture(1);
        TexGenPlane(GL_S, planes[3]);
    }
    // All texture coordinates are generated, so positions are enough and either cache will do. The
    // strides differ: 60 bytes for a full draw vertex, 16 for a shadow vertex, of whose four
    // floats three are read.
    if (tri->ambientCache) {
        fgl.VertexPointer(3, GL_FLOAT, 60, vertexCache.Position(tri->ambientCache));
    } else if (tri->shadowCache) {
        fgl.VertexPointer(3, GL_FLOAT, 16, vertexCache.Position(tri->shadowCache));
    }
    RB_DrawElementsWithCounters(tri);
}

// Fogs the light's lit surfaces first, then the back of its volume. It needs the volume's cached
// triangles and at least one material stage, since colour and distance come from stage 0.
void RB_FogPass(const viewLight_t* light) {
    const triSurf_t* frustumTris = light->frustumTris;
    if (!frustumTris || !frustumTris->ambientCache) {
        return;
    }
    const viewDef_t* view = backEnd.currentView;
    const vxMaterial* material = light->lightShader;
    if (material->GetNumStages() < 1 || !light->registers) {
        return;
    }
    drawSurf_t volume;
    // Zeroing also ends the chain after this one surface, as its nextInChain is null.
    memset(static_cast<void*>(&volume), 0, sizeof(volume));
    volume.geometry = frustumTris;
    volume.viewEntity = &view->worldEntity;
    volume.scissor = view->scissor;

    LightColorFromStage(light, material->GetStage(0));
    // Only three components are passed on, because the fourth is a distance here and not an
    // opacity.
    fgl.Color3fv(backEnd.lightColor);
    // Thicker fog for a larger alpha: it is the distance at which the fog turns opaque.
    const float density = backEnd.lightColor[3] > 1.0f ? -0.5f / backEnd.lightColor[3] : -0.5f / 500.0f;

    // Testing for equal depth limits the fog to surfaces already in the depth buffer, so depth
    // must have been drawn before this pass.
    const uint32_t fogState =
        GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_DEPTHMASK | GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA;
    GL_State(fogState);

    GL_SelectTexture(0);
    imageManager->fogImage->Bind();
    fgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    qgl.Enable(GL_TEXTURE_GEN_S);
    qgl.Enable(GL_TEXTURE_GEN_T);
    qgl.TexCoord2f(0.5f, 0.5f);
    const float* w = view->worldEntity.modelViewMatrix;
    // Elements 2, 6, 10 and 14 are the third row of the column-major matrix, which yields
    // eye-space z. That is negative in front of the viewer, and the negative density turns it into
    // a growing coordinate.
    fogPlanes[0] = vxPlane(density * w[2], density * w[6], density * w[10], density * w[14]);

    GL_SelectTexture(1);
    imageManager->fogEnterImage->Bind();
    fgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    qgl.Enable(GL_TEXTURE_GEN_S);
    qgl.Enable(GL_TEXTURE_GEN_T);
    const vxPlane& top = light->fogPlane;
    // Scales the plane so that 1000 world units span the whole image.
    fogPlanes[1] = vxPlane(0.001f * top.a, 0.001f * top.b, 0.001f * top.c, 0.001f * top.d);
    // The product of the two vectors is a dot product, so this is the viewer's signed distance
    // from the top plane in image units. At a distance of 100 it is 0.1, and the S coordinate
    // becomes 0.6078125.
    const float viewSide = fogPlanes[1].Normal() * view->renderView.viewOrigin + fogPlanes[1].d;
    fogPlanes[2] = vxPlane(0.0f, 0.0f, 0.0f, FOG_ENTER + viewSide);
    qgl.TexCoord2f(FOG_ENTER + viewSide, FOG_ENTER);

    GL_State(fogState);
    RB_RenderDrawSurfChainWithFunction(light->litShadowed, RB_T_FogSurface);
    RB_RenderDrawSurfChainWithFunction(light->litNoSelfShadow, RB_T_FogSurface);

    // The volume's back faces fog the space in front of the nearest surface.
    GL_State(GLSTATE_DEPTHMASK | GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA);
    // Back faces stay in front of the viewer even when the eye is inside the volume, where front
    // faces would be missed.
    GL_Cull(CT_BACK_SIDED);
    RB_RenderDrawSurfChainWithFunction(&volume, RB_T_FogSurface);
    // Puts back front-sided culling for whatever is drawn next.
    GL_Cull(CT_FRONT_SIDED);

    GL_State(GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_DEPTHMASK);
    GL_SelectTexture(1);
    qgl.Disable(GL_TEXTURE_GEN_S);
    qgl.Disable(GL_TEXTURE_GEN_T);
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(0);
    qgl.Disable(GL_TEXTURE_GEN_S);
    qgl.Disable(GL_TEXTURE_GEN_T);
}

// Loads the matrix for the selected texture unit, then returns to GL_MODELVIEW so that later
// matrix loads don't land in the texture matrix.
void LoadStageTextureMatrix(const float* registers, const stageTexture_t* texture) {
    float matrix[16];
    RB_GetShaderTextureMatrix(registers, texture, matrix);
    qgl.MatrixMode(GL_TEXTURE);
    qgl.LoadMatrixf(matrix);
    qgl.MatrixMode(GL_MODELVIEW);
}

void RB_BlendLightPass(const viewLight_t* light) {
    if (!light->litShadowed || r_skipBlendLights.GetBool() || !light->registers) {
        return;
    }
    GL_SelectTexture(1);
    fgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    qgl.Enable(GL_TEXTURE_GEN_S);
    qgl.TexCoord2f(0.0f, 0.5f);
    // The falloff image is the same for all stages, so it is bound once, outside the loop.
    if (light->falloffImage) {
        const_cast<vxImage*>(light->falloffImage)->Bind();
    } else {
        vxImage::UnbindCurrentUnit();
    }

    GL_SelectTexture(0);
    fgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    qgl.Enable(GL_TEXTURE_GEN_S);
    qgl.Enable(GL_TEXTURE_GEN_T);
    // Q is generated as well, because the light image is projected: S and T are divided by it.
    qgl.Enable(GL_TEXTURE_GEN_Q);

    const vxMaterial* material = light->lightShader;
    for (int i = 0; i < material->GetNumStages(); i++) {
        const materialStage_t* stage = material->GetStage(i);
        if (light->registers[stage->conditionRegister] == 0.0f) {
            continue;
        }
        // The stage brings its own blend mode, while the equal depth test keeps it on visible
        // surfaces.
        GL_State(static_cast<uint32_t>(stage->drawStateBits) | GLSTATE_DEPTHFUNC_EQUAL | GLSTATE_DEPTHMASK);
        // Needed on every round: RB_T_BlendLightSurface leaves unit 1 selected after loading its
        // planes.
        GL_SelectTexture(0);
        if (stage->texture.image) {
            stage->texture.image->Bind();
        } else {
            vxImage::UnbindCurrentUnit();
        }
        if (stage->texture.hasMatrix) {
            LoadStageTextureMatrix(light->registers, &stage->texture);
        }
        LightColorFromStage(light, stage);
        fgl.Color4fv(backEnd.lightColor);
        RB_RenderDrawSurfChainWithFunction(light->litShadowed, RB_T_BlendLightSurface);
        RB_RenderDrawSurfChainWithFunction(light->litNoSelfShadow, RB_T_BlendLightSurface);
        // Back to identity, or the next stage without a matrix of its own would be drawn with this
        // one.
        if (stage->texture.hasMatrix) {
            GL_SelectTexture(0);
            qgl.MatrixMode(GL_TEXTURE);
            fgl.LoadIdentity();
            qgl.MatrixMode(GL_MODELVIEW);
        }
    }

    GL_SelectTexture(1);
    qgl.Disable(GL_TEXTURE_GEN_S);
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(0);
    qgl.Disable(GL_TEXTURE_GEN_S);
    qgl.Disable(GL_TEXTURE_GEN_T);
    qgl.Disable(GL_TEXTURE_GEN_Q);
}

}  // namespace

void RB_DrawFogAndBlendLights() {
    const viewDef_t* view = backEnd.currentView;
    if (r_skipFogLights.GetBool() || r_showOverDraw.GetInteger() != 0 || !view || view->isXray) {
        return;
    }
    // The passes call through fgl without checking the pointers, so nothing may be drawn unless
    // all of them were found.
    if (!LoadFogGL()) {
        return;
    }
    // With the stencil test off, shadow counts left by the lighting don't cut holes into the fog.
    qgl.Disable(GL_STENCIL_TEST);
    for (const viewLight_t* light = view->lightChain; light; light = light->next) {
        backEnd.currentLight = light;
        const vxMaterial* material = light->lightShader;
        if (!material) {
            continue;
        }
        // A light flagged as both is treated as fog. The GLSL interaction loop skips both kinds.
        if (material->fogLight) {
            RB_FogPass(light);
        } else if (material->blendLight) {
            RB_BlendLightPass(light);
        }
    }
    qgl.Enable(GL_STENCIL_TEST);
}
