// The texture set-up around one material stage drawn by the depth fill and the shader passes:
// texture generation, the stage's texture matrix and private polygon offset, the programs of the
// reflection and glass-warp stages, and the image of the current cinematic frame.
#include <cmath>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Cinematic.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

// Byte layout of one vertex as the GL pointers see it: the normal at 20 to 31 and the two tangents
// at 32 to 43 and 44 to 55, three floats apiece. These must follow the vertex structure exactly,
// since GL has no way to check them.
const int DRAWVERT_STRIDE = 60;
const int NORMAL_OFFSET = 20;
const int TANGENT0_OFFSET = 32;
const int TANGENT1_OFFSET = 44;
const int TANGENT0_ATTRIB = 9;
const int TANGENT1_ATTRIB = 10;
const float MAX_TEXTURE_TRANSLATION = 40.0f;
const int CINEMATIC_TIME_PARM = 11;

// Scrolling translations grow without end; keeping only the fraction keeps them precise.
float WrapTranslation(float x) {
    // Both limits are inclusive. 40 stays 40, while 41.25 becomes 0.25 and -41.25 becomes -0.25,
    // because trunc rounds toward zero. Dropping whole repeats does not show on a repeating
    // texture.
    if (x >= -MAX_TEXTURE_TRANSLATION && x <= MAX_TEXTURE_TRANSLATION) {
        return x;
    }
    return x - std::trunc(x);
}

// Whether the reflection and glass-warp stages draw with their programs. Finishing a stage asks
// the same question, so that it undoes what was set up even on an ARB2 choice without vertex
// programs.
bool WithPrograms() {
    // BE_GLSL takes the program path without asking for ARB vertex programs, so the entry points
    // are tested separately below.
    const bool chosen =
        (glConfig.ARBVertexProgramAvailable && tr.backEndRenderer == BE_ARB2) || tr.backEndRenderer == BE_GLSL;
    return chosen && bgl.BindProgramARB && bgl.VertexAttribPointerARB;
}

// Works on the matrix of the active texture unit, so callers select the unit first. Modelview mode
// is put back because the matrix loads elsewhere in the back end expect it.
void LoadTextureIdentity() {
    qgl.MatrixMode(GL_TEXTURE);
    bgl.LoadIdentity();
    qgl.MatrixMode(GL_MODELVIEW);
}

// S and T always, R and Q as asked.
void SetTexGen(bool enable, bool r, bool q) {
    const GLenum caps[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    // A false r or q leaves that coordinate untouched and does not turn it off, so a finishing
    // call must pass the same r and q as the call that enabled them.
    const bool used[4] = {true, true, r, q};
    for (int i = 0; i < 4; i++) {
        if (used[i]) {
            enable ? qgl.Enable(caps[i]) : qgl.Disable(caps[i]);
        }
    }
}

// RB_SetScreenTexGen loads object planes without setting a mode, so FinishReflect uses this to put
// S, T and R back on GL_OBJECT_LINEAR.
void SetReflectionGenMode(GLint mode) {
    bgl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    bgl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    bgl.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
}

void BindProgram(GLenum target, int program) {
    bgl.BindProgramARB(target, static_cast<GLuint>(program));
    qgl.Enable(target);
}

// p may be an address or an offset into the bound vertex buffer. The pointer calls record
// whichever buffer is bound, so the surface's own buffer must still be bound here.
void PrepareReflect(const drawSurf_t* surf, const unsigned char* p) {
    if (!WithPrograms()) {
        SetTexGen(true, true, false);
        SetReflectionGenMode(GL_REFLECTION_MAP);
        bgl.EnableClientState(GL_NORMAL_ARRAY);
        bgl.NormalPointer(GL_FLOAT, DRAWVERT_STRIDE, p + NORMAL_OFFSET);
        // The eye-space reflection vector turned back into world space.
        float m[16];
        // The transpose undoes the view rotation because a rotation's inverse is its transpose.
        // The translation lands in the row that yields q, which a cube map lookup ignores. This
        // load replaces a stage matrix that RB_PrepareStageTexturing may have put on the unit.
        R_TransposeMatrix(backEnd.currentView->worldEntity.modelViewMatrix, m);
        qgl.MatrixMode(GL_TEXTURE);
        qgl.LoadMatrixf(m);
        qgl.MatrixMode(GL_MODELVIEW);
        return;
    }
    const materialStage_t* bump = surf->material->GetBumpStage();
    bgl.NormalPointer(GL_FLOAT, DRAWVERT_STRIDE, p + NORMAL_OFFSET);
    if (bump) {
        // The bump image goes on unit 1 so that unit 0 stays free for the stage's own image.
        GL_SelectTexture(1);
        if (bump->texture.image) {
            bump->texture.image->Bind();
        }
        GL_SelectTexture(0);
        bgl.VertexAttribPointerARB(TANGENT1_ATTRIB, 3, GL_FLOAT, GL_FALSE, DRAWVERT_STRIDE, p + TANGENT1_OFFSET);
        bgl.VertexAttribPointerARB(TANGENT0_ATTRIB, 3, GL_FLOAT, GL_FALSE, DRAWVERT_STRIDE, p + TANGENT0_OFFSET);
        bgl.EnableVertexAttribArrayARB(TANGENT0_ATTRIB);
        bgl.EnableVertexAttribArrayARB(TANGENT1_ATTRIB);
    }
    bgl.EnableClientState(GL_NORMAL_ARRAY);
    BindProgram(GL_FRAGMENT_PROGRAM_TARGET, bump ? FPROG_BUMPY_ENVIRONMENT : FPROG_ENVIRONMENT);
    BindProgram(GL_VERTEX_PROGRAM_TARGET, bump ? VPROG_BUMPY_ENVIRONMENT : VPROG_ENVIRONMENT);
}

void FinishReflect(const drawSurf_t* surf) {
    if (!WithPrograms()) {
        SetTexGen(false, true, false);
        SetReflectionGenMode(GL_OBJECT_LINEAR);
        bgl.DisableClientState(GL_NORMAL_ARRAY);
        LoadTextureIdentity();
        return;
    }
    // Has to branch on the bump stage exactly as PrepareReflect did, or unit 1 and the tangent
    // arrays would stay set for the next draw.
    if (surf->material->GetBumpStage()) {
        GL_SelectTexture(1);
        vxImage::UnbindCurrentUnit();
        GL_SelectTexture(0);
        bgl.DisableVertexAttribArrayARB(TANGENT0_ATTRIB);
        bgl.DisableVertexAttribArrayARB(TANGENT1_ATTRIB);
    }
    bgl.DisableClientState(GL_NORMAL_ARRAY);
    qgl.Disable(GL_FRAGMENT_PROGRAM_TARGET);
    qgl.Disable(GL_VERTEX_PROGRAM_TARGET);
    bgl.BindProgramARB(GL_VERTEX_PROGRAM_TARGET, 0);
}

void PrepareGlassWarp(const drawSurf_t* surf) {
    if (!WithPrograms()) {
        return;
    }
    // No vertex program is bound here, so vertices still pass through fixed-function processing
    // and the generated coordinates reach the fragment program. Texture generation is state of a
    // single unit, hence the screen planes are set while unit 1 is selected.
    BindProgram(GL_FRAGMENT_PROGRAM_TARGET, FPROG_GLASSWARP);
    GL_SelectTexture(2);
    imageManager->scratchImage->Bind();
    GL_SelectTexture(1);
    imageManager->scratchImage2->Bind();
    RB_SetScreenTexGen(surf);
    GL_SelectTexture(0);
}

void FinishGlassWarp(const materialStage_t* stage, const drawSurf_t* surf) {
    if (!WithPrograms()) {
        return;
    }
    GL_SelectTexture(2);
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(1);
    if (stage->texture.hasMatrix) {
        RB_LoadShaderTextureMatrix(surf->registers, &stage->texture);
    }
    // Unit 1 is still selected, which is where PrepareGlassWarp enabled S, T and Q.
    SetTexGen(false, false, true);
    qgl.Disable(GL_FRAGMENT_PROGRAM_TARGET);
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(0);
}

}  // namespace

// The entries of texture->matrix are indices into the registers, not values. The two rows become a
// column-major matrix with s' = m[0]*s + m[4]*t + m[12]. With scale 2, no shear and a translation
// of 41.25, s = 0.5 gives 1 + 0.25 = 1.25.
void RB_GetShaderTextureMatrix(const float* registers, const stageTexture_t* texture, float matrix[16]) {
    for (int i = 0; i < 16; i++) {
        matrix[i] = 0.0f;
    }
    matrix[0] = registers[texture->matrix[0][0]];
    matrix[4] = registers[texture->matrix[0][1]];
    matrix[12] = WrapTranslation(registers[texture->matrix[0][2]]);
    matrix[1] = registers[texture->matrix[1][0]];
    matrix[5] = registers[texture->matrix[1][1]];
    matrix[13] = WrapTranslation(registers[texture->matrix[1][2]]);
    matrix[10] = 1.0f;
    matrix[15] = 1.0f;
}

void RB_LoadShaderTextureMatrix(const float* registers, const stageTexture_t* texture) {
    float m[16];
    RB_GetShaderTextureMatrix(registers, texture, m);
    qgl.MatrixMode(GL_TEXTURE);
    qgl.LoadMatrixf(m);
    qgl.MatrixMode(GL_MODELVIEW);
}

void RB_SetScreenTexGen(const drawSurf_t* surf) {
    SetTexGen(true, false, true);
    float m[16];
    // The product takes object space to clip space. Its x, y and w rows, read every fourth
    // element, become the S, T and Q planes, so s/q and t/q run from -1 to 1 across the view. R is
    // left out because depth plays no part.
    R_MatrixMultiply(surf->viewEntity->modelViewMatrix, backEnd.currentView->projectionMatrix, m);
    const float s[4] = {m[0], m[4], m[8], m[12]};
    const float t[4] = {m[1], m[5], m[9], m[13]};
    const float q[4] = {m[3], m[7], m[11], m[15]};
    bgl.TexGenfv(GL_S, GL_OBJECT_PLANE, s);
    bgl.TexGenfv(GL_T, GL_OBJECT_PLANE, t);
    bgl.TexGenfv(GL_Q, GL_OBJECT_PLANE, q);
}

// Expects unit 0 active and the surface's vertices bound. Pair it with RB_FinishStageTexturing for
// the same stage and surface after the draw, since that call chooses what to undo from the same
// fields.
void RB_PrepareStageTexturing(const materialStage_t* stage, const drawSurf_t* surf, const void* vertexPointer) {
    const auto* p = static_cast<const unsigned char*>(vertexPointer);
    if (stage->privatePolygonOffset != 0.0f) {
        qgl.Enable(GL_POLYGON_OFFSET_FILL);
        // The stage value scales the units but not the factor: with r_offsetunits at 10 and a
        // stage value of 2, GL gets 20 units.
        bgl.PolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat() * stage->privatePolygonOffset);
    }
    if (stage->texture.hasMatrix) {
        RB_LoadShaderTextureMatrix(surf->registers, &stage->texture);
    }
    switch (stage->texture.texgen) {
        case TEXGEN_EXPLICIT: break;
        case TEXGEN_NORMAL: bgl.TexCoordPointer(3, GL_FLOAT, DRAWVERT_STRIDE, p + NORMAL_OFFSET); break;
        case TEXGEN_SKYBOX:
        case TEXGEN_WOBBLESKY:
            if (surf->texgenCoords) {
                // Position binds another buffer than the one holding the vertices, so finishing
                // must bind the vertex block again. Without generated coordinates the previous
                // pointer stays in use.
                bgl.TexCoordPointer(3, GL_FLOAT, 0, vertexCache.Position(surf->texgenCoords));
            }
            break;
        case TEXGEN_SCREEN:
        case TEXGEN_SCREEN2: RB_SetScreenTexGen(surf); break;
        case TEXGEN_GLASSWARP: PrepareGlassWarp(surf); break;
        case TEXGEN_REFLECT: PrepareReflect(surf, p); break;
    }
}

void RB_FinishStageTexturing(const materialStage_t* stage, const drawSurf_t* surf, const void* vertexPointer) {
    const auto* p = static_cast<const unsigned char*>(vertexPointer);
    // A material with its own polygon offset keeps the fill offset enabled for its remaining
    // stages.
    if (stage->privatePolygonOffset != 0.0f && !(surf->material->GetMaterialFlags() & MATERIAL_POLYGONOFFSET)) {
        qgl.Disable(GL_POLYGON_OFFSET_FILL);
    }
    switch (stage->texture.texgen) {
        case TEXGEN_EXPLICIT: break;
        case TEXGEN_NORMAL:
        case TEXGEN_SKYBOX:
        case TEXGEN_WOBBLESKY:
            // The vertex-cache block's buffer is bound again by Position before the pointer is set.
            if (surf->geometry->ambientCache) {
                p = static_cast<const unsigned char*>(vertexCache.Position(surf->geometry->ambientCache));
            }
            // The position fills the first 12 bytes, so the two texture floats sit at 12 to 19,
            // just before NORMAL_OFFSET.
            bgl.TexCoordPointer(2, GL_FLOAT, DRAWVERT_STRIDE, p + 12);
            break;
        case TEXGEN_SCREEN:
        case TEXGEN_SCREEN2: SetTexGen(false, false, true); break;
        case TEXGEN_GLASSWARP: FinishGlassWarp(stage, surf); break;
        case TEXGEN_REFLECT: FinishReflect(surf); break;
    }
    // Comes after the switch because the glass-warp and reflection cases return with unit 0
    // selected, the unit the stage matrix was loaded on.
    if (stage->texture.hasMatrix) {
        LoadTextureIdentity();
    }
}

void RB_BindVariableStageImage(const stageTexture_t* texture, const float* registers) {
    (void)registers;
    if (!texture->cinematic) {
        if (texture->image) {
            texture->image->Bind();
        }
        return;
    }
    if (r_skipDynamicTextures.GetBool()) {
        imageManager->defaultImage->Bind();
        return;
    }
    const viewDef_t* view = backEnd.currentView;
    // Both terms are in seconds: a shader time of 12.5 with a parameter of 0.25 asks for the frame
    // at 12750 ms.
    const float seconds = view->shaderTime + view->renderView.shaderParms[CINEMATIC_TIME_PARM];
    const int milliseconds = vxMath::FloatToIntSat(seconds * 1000.0f);
    if (multithreadActive) {
        // The stage's own image shows the frame decoded for it before this one; the next is
        // asked for here and decoded by the image manager's queue before the next frame.
        vxImage* image = texture->image;
        if (!image) {
            return;
        }
        bool ready = true;
        image->Bind(&ready);
        if (!ready) {
            imageManager->blackImage->Bind();
        }
        // Set before queueing so that the queued load finds the time it has to decode.
        image->cinematicTime = milliseconds;
        imageManager->QueueLoad(image, true, true);
        return;
    }
    const vxCinematicFrame frame = texture->cinematic->ImageForTime(milliseconds);
    if (frame.image) {
        // On this path the stages share one cinematicImage, so its contents last only until the
        // next cinematic stage uploads its frame.
        imageManager->cinematicImage->UploadScratch(frame.image, frame.imageWidth, frame.imageHeight);
    } else {
        imageManager->blackImage->Bind();
    }
}

// Fills vertex program parameter 5 with the eye in the entity's space and 6 to 8 with the rows of
// its model matrix, whose dot products with a local position give world x, y and z. The values
// depend on backEnd.currentEntity, so they go stale when the entity changes.
void RB_SetProgramEnvironmentSpace() {
    const viewEntity_t* entity = backEnd.currentEntity;
    if (!entity || !bgl.ProgramEnvParameter4fvARB) {
        return;
    }
    vxVec3 local;
    R_GlobalPointToLocal(entity->modelMatrix, backEnd.currentView->renderView.viewOrigin, local);
    const float origin[4] = {local.x, local.y, local.z, 1.0f};
    bgl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_TARGET, 5, origin);
    const float* m = entity->modelMatrix;
    for (int row = 0; row < 3; row++) {
        const float v[4] = {m[row], m[row + 4], m[row + 8], m[row + 12]};
        bgl.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_TARGET, static_cast<GLuint>(6 + row), v);
    }
}
