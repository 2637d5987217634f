// The ARB2 interaction path: every light-surface interaction in one additive pass with the
// interaction vertex and fragment programs, between the stencil shadow passes of each light.
#include <cstddef>

#include "core/geometry/DrawVert.h"
#include "framework/GLimp.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBInteractionGL.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"

// Draws the lit surfaces of a view light by light with vertex and fragment programs.
// RB_ARB2_DrawInteractions walks the light chain, prepares the stencil buffer and pairs each
// shadow chain with the surfaces it darkens. RB_ARB2_CreateDrawInteractions sets up programs and
// arrays for one chain, and RB_ARB2_DrawInteraction, handed on as a callback, loads the constants
// and images of one interaction and draws it. The entry points in arbGL, which the fixed-function
// path uses too, have to be loaded before either path runs. The passes communicate through
// backEnd, above all currentLight and depthFunction.
arbInteractionGL_t arbGL;

namespace {

const GLenum GL_VERTEX_PROGRAM = 0x8620;
const GLenum GL_FRAGMENT_PROGRAM = 0x8804;
const GLsizei VERT_STRIDE = sizeof(vxDrawVert);

// T is deduced from the slot, so the pointer gets that slot's own signature. A failed lookup still
// overwrites the slot, with null.
template <typename T>
bool Fetch(T& slot, const char* name) {
    slot = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return slot != nullptr;
}

const char* At(const void* base, size_t offset) { return static_cast<const char*>(base) + offset; }

// Leaves the unit selected, and moves only the server side, so the client array state keeps its
// unit.
void BindOnUnit(int unit, vxImage* image) {
    GL_SelectTextureNoClient(unit);
    image->Bind();
}

// GL reads four floats from the address of x, so the components of vxVec4 must lie next to each
// other in x, y, z, w order.
void EnvVertex(GLuint index, const vxVec4& v) { arbGL.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM, index, &v.x); }
void EnvFragment(GLuint index, const vxVec4& v) { arbGL.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM, index, &v.x); }

// The light's surfaces of one chain under its current stencil contents.
void DrawChainWithShadowProgram(const drawSurf_t* shadows, const drawSurf_t* lit) {
    const bool shadowProgram = r_useShadowVertexProgram.GetBool();
    if (shadowProgram) {
        qgl.Enable(GL_VERTEX_PROGRAM);
        arbGL.BindProgramARB(GL_VERTEX_PROGRAM, VPROG_STENCIL_SHADOW);
    }
    // The shadows must reach the stencil buffer before the lit surfaces are tested against it. The
    // lit pass binds its own vertex program over the shadow one.
    RB_StencilShadowPass(shadows);
    RB_ARB2_CreateDrawInteractions(lit);
}

}  // namespace

bool R_LoadARBInteractionFunctions() {
    // The &= does not short-circuit: after a miss the remaining slots are still fetched, and the
    // result stays false.
    bool ok = Fetch(arbGL.BindProgramARB, "glBindProgramARB");
    ok &= Fetch(arbGL.ProgramEnvParameter4fvARB, "glProgramEnvParameter4fvARB");
    ok &= Fetch(arbGL.EnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
    ok &= Fetch(arbGL.DisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB");
    ok &= Fetch(arbGL.VertexAttribPointerARB, "glVertexAttribPointerARB");
    ok &= Fetch(arbGL.ActiveTextureARB, "glActiveTextureARB");
    ok &= Fetch(arbGL.VertexPointer, "glVertexPointer");
    ok &= Fetch(arbGL.ColorPointer, "glColorPointer");
    ok &= Fetch(arbGL.TexCoordPointer, "glTexCoordPointer");
    ok &= Fetch(arbGL.EnableClientState, "glEnableClientState");
    ok &= Fetch(arbGL.DisableClientState, "glDisableClientState");
    ok &= Fetch(arbGL.StencilFunc, "glStencilFunc");
    ok &= Fetch(arbGL.TexGenfv, "glTexGenfv");
    ok &= Fetch(arbGL.TexEnvi, "glTexEnvi");
    ok &= Fetch(arbGL.TexEnvf, "glTexEnvf");
    ok &= Fetch(arbGL.Color3f, "glColor3f");
    ok &= Fetch(arbGL.Color4fv, "glColor4fv");
    return ok;
}

// Switches the server's active unit but not the client's, which is enough for binding images and
// leaves the texture coordinate array selection alone.
void GL_SelectTextureNoClient(int unit) {
    glState.currentUnit = unit;
    // The image code binds through its own record of the active unit.
    backEnd.currentTextureUnit = unit;
    arbGL.ActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void RB_ARB2_DrawInteraction(const drawInteraction_t* din) {
    EnvVertex(4, din->localLightOrigin);
    EnvVertex(5, din->localViewOrigin);
    // Planes 0 to 3 land in slots 6 to 9. The slot numbers in this function are a contract with
    // the program texts, so both have to change together.
    for (int i = 0; i < 4; i++) {
        EnvVertex(6 + i, din->lightProjection[i]);
    }
    EnvVertex(10, din->bumpMatrix[0]);
    EnvVertex(11, din->bumpMatrix[1]);
    EnvVertex(12, din->diffuseMatrix[0]);
    EnvVertex(13, din->diffuseMatrix[1]);
    EnvVertex(14, din->specularMatrix[0]);
    EnvVertex(15, din->specularMatrix[1]);

    // colour = vertex colour x modulate + add; an unknown mode keeps the last pair.
    static vxVec4 modulate(0, 0, 0, 0);
    static vxVec4 add(1, 1, 1, 1);
    // For a vertex colour of 0.25, ignore gives 0.25 x 0 + 1 = 1, modulate gives 0.25, and inverse
    // modulate gives 0.25 x -1 + 1 = 0.75.
    switch (din->vertexColor) {
        case VERTEXCOLOR_IGNORE:
            modulate.Set(0, 0, 0, 0);
            add.Set(1, 1, 1, 1);
            break;
        case VERTEXCOLOR_MODULATE:
            modulate.Set(1, 1, 1, 1);
            add.Set(0, 0, 0, 0);
            break;
        case VERTEXCOLOR_INVERSE_MODULATE:
            modulate.Set(-1, -1, -1, -1);
            add.Set(1, 1, 1, 1);
            break;
        default: break;
    }
    EnvVertex(16, modulate);
    EnvVertex(17, add);

    EnvFragment(0, din->diffuseColor);
    EnvFragment(1, din->specularColor);
    EnvFragment(5, din->lightProjectionBounds);
    if (r_testARBProgram.GetBool()) {
        EnvFragment(2, din->localLightOrigin);
        EnvFragment(3, din->localViewOrigin);
    }
    if (r_gammaInShader.GetBool()) {
        const float brightness = r_brightness.GetFloat();
        // The fourth component is the exponent: an r_gamma of 2 stores 0.5. r_gamma must not be
        // zero.
        const vxVec4 gamma(brightness, brightness, brightness, 1.0f / r_gamma.GetFloat());
        EnvFragment(4, gamma);
    }

    // Units 1 to 5 change with each interaction; units 0 and 6 were bound once for the whole chain
    // by RB_ARB2_CreateDrawInteractions.
    BindOnUnit(1, din->bumpImage);
    BindOnUnit(2, din->lightFalloffImage);
    BindOnUnit(3, din->lightImage);
    BindOnUnit(4, din->diffuseImage);
    BindOnUnit(5, din->specularImage);
    RB_DrawElementsWithCounters(din->surf->geometry);
}

void RB_ARB2_CreateDrawInteractions(const drawSurf_t* surf) {
    // An empty chain returns before any state is touched, so a vertex program enabled by the
    // caller stays enabled.
    if (!surf) {
        return;
    }
    // Each interaction is added to what is already in the frame. The depth test comes from
    // backEnd, which lets the same code serve opaque and translucent chains.
    GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | backEnd.depthFunction);
    const bool test = r_testARBProgram.GetBool();
    arbGL.BindProgramARB(GL_VERTEX_PROGRAM, test ? VPROG_TEST : VPROG_INTERACTION);
    arbGL.BindProgramARB(GL_FRAGMENT_PROGRAM, test ? FPROG_TEST : FPROG_INTERACTION);
    qgl.Enable(GL_VERTEX_PROGRAM);
    qgl.Enable(GL_FRAGMENT_PROGRAM);
    for (GLuint a = 8; a <= 11; a++) {
        arbGL.EnableVertexAttribArrayARB(a);
    }
    arbGL.EnableClientState(GL_COLOR_ARRAY);

    // The light is the same for the whole chain, so this choice is made once; currentLight has to
    // be set before the call.
    const bool ambient = backEnd.currentLight->lightShader->ambientLight;
    BindOnUnit(0, ambient ? imageManager->ambientNormalMap : imageManager->normalCubeMapImage);
    BindOnUnit(6, test ? imageManager->specular2DTableImage : imageManager->specularTableImage);

    for (; surf; surf = surf->nextInChain) {
        // Without a vertex-cache copy there is nothing to point at; the records skip it too.
        if (!surf->geometry || !surf->geometry->ambientCache) {
            continue;
        }
        const void* p = vertexCache.Position(surf->geometry->ambientCache);
        arbGL.ColorPointer(4, GL_UNSIGNED_BYTE, VERT_STRIDE, At(p, offsetof(vxDrawVert, color)));
        arbGL.VertexAttribPointerARB(11, 3, GL_FLOAT, GL_FALSE, VERT_STRIDE, At(p, offsetof(vxDrawVert, normal)));
        // The second tangent lies one vxVec3 after the first, which goes to attribute 9 below.
        arbGL.VertexAttribPointerARB(10, 3, GL_FLOAT, GL_FALSE, VERT_STRIDE,
                                     At(p, offsetof(vxDrawVert, tangents) + sizeof(vxVec3)));
        arbGL.VertexAttribPointerARB(9, 3, GL_FLOAT, GL_FALSE, VERT_STRIDE, At(p, offsetof(vxDrawVert, tangents)));
        arbGL.VertexAttribPointerARB(8, 2, GL_FLOAT, GL_FALSE, VERT_STRIDE, At(p, offsetof(vxDrawVert, texCoord)));
        arbGL.VertexPointer(3, GL_FLOAT, VERT_STRIDE, At(p, offsetof(vxDrawVert, position)));
        // The callback only issues elements, so all array pointers must already refer to this
        // surface.
        RB_CreateSingleDrawInteractions(surf, RB_ARB2_DrawInteraction);
    }

    for (GLuint a = 8; a <= 11; a++) {
        arbGL.DisableVertexAttribArrayARB(a);
    }
    arbGL.DisableClientState(GL_COLOR_ARRAY);
    for (int unit = 6; unit >= 1; unit--) {
        GL_SelectTextureNoClient(unit);
        vxImage::UnbindCurrentUnit();
    }
    // -1 matches no unit, so the record cannot pass for the unit 0 selected next, which brings the
    // client side back in step too.
    glState.currentUnit = -1;
    GL_SelectTexture(0);
    qgl.Disable(GL_VERTEX_PROGRAM);
    qgl.Disable(GL_FRAGMENT_PROGRAM);
}

void RB_ARB2_DrawInteractions() {
    GL_SelectTexture(0);
    // Texture coordinates travel through attribute 8 here, so the conventional array is off for
    // the whole pass and comes back on at the end.
    arbGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);

    for (const viewLight_t* vLight = backEnd.currentView->lightChain; vLight; vLight = vLight->next) {
        backEnd.currentLight = vLight;
        const vxMaterial* lightShader = vLight->lightShader;
        if (lightShader->fogLight || lightShader->blendLight) {
            continue;
        }
        // With nothing to light, the stencil clear and the shadow volumes would have no visible
        // effect.
        if (!vLight->litNoSelfShadow && !vLight->litShadowed && !vLight->litTranslucent) {
            continue;
        }
        if (vLight->shadowsAll || vLight->shadowsOthers) {
            backEnd.currentScissor = vLight->scissor;
            if (r_useScissor.GetBool()) {
                const vxScreenRect& viewport = backEnd.currentView->viewport;
                const vxScreenRect& s = vLight->scissor;
                // The rectangle's ends are inclusive: x1 = 10 and x2 = 19 give a width of 10. The
                // scissor also confines the stencil clear below to the light's area.
                qgl.Scissor(viewport.x1 + s.x1, viewport.y1 + s.y1, s.x2 + 1 - s.x1, s.y2 + 1 - s.y1);
            }
            qgl.Clear(GL_STENCIL_BUFFER_BIT);
        } else {
            // No shadows means no clear, so the test must pass whatever values an earlier light
            // left behind.
            arbGL.StencilFunc(GL_ALWAYS, 128, 255);
        }

        // The order decides who is shadowed. The first lit chain sees only shadowsAll; the stencil
        // is not cleared in between, so the second sees shadowsAll and shadowsOthers together.
        DrawChainWithShadowProgram(vLight->shadowsAll, vLight->litNoSelfShadow);
        DrawChainWithShadowProgram(vLight->shadowsOthers, vLight->litShadowed);
        // Needed when a lit chain was empty, since the early return then skipped the disabling at
        // the end of the interaction pass.
        if (r_useShadowVertexProgram.GetBool()) {
            qgl.Disable(GL_VERTEX_PROGRAM);
        }

        if (!r_skipTranslucent.GetBool()) {
            arbGL.StencilFunc(GL_ALWAYS, 128, 255);
            // An equal test passes only where the surface's own depth is already in the buffer;
            // less lets translucent surfaces show in front of what is there. Equal is put back
            // because the next light's opaque chains read this field without setting it.
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_LESS;
            RB_ARB2_CreateDrawInteractions(vLight->litTranslucent);
            backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
        }
    }

    arbGL.StencilFunc(GL_ALWAYS, 128, 255);
    GL_SelectTexture(0);
    arbGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
}
