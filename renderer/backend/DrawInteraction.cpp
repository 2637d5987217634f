// Interaction records: one surface under the light being drawn, split into one record per light
// stage and group of bump, diffuse and specular stages, each handed to the drawing path's
// callback in the surface's model space.
#include <algorithm>
#include <cmath>

#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"

namespace {

// Keeps scrolling translations small, as the stage texture matrix does.
float WrapTranslation(float value) {
    // Values from -40 to 40 pass unchanged. Beyond that only the signed fraction is kept, since
    // trunc rounds towards zero: 41.25 becomes 0.25 and -41.25 becomes -0.25. On a repeating image
    // the dropped whole units make no difference.
    if (value < -40.0f || value > 40.0f) {
        return value - std::trunc(value);
    }
    return value;
}

// Compares pointers, not pixels. It works because RB_SubmitInteraction puts this same shared image
// in place of a missing one.
bool IsBlack(const vxImage* image) { return image == imageManager->blackImage; }

}  // namespace

// Folds a column-major texture matrix into the S and T planes, so the drawing path needs no extra
// matrix. The translation is multiplied by Q so that it survives the later divide: with S = 2, Q =
// 4 and a translation of 0.25, S becomes 2 + 1 = 3, and 3 / 4 is the old 0.5 plus 0.25. Q and the
// falloff plane stay as they are.
void RB_BakeTextureMatrixIntoTexgen(vxVec4 lightProject[4], const float textureMatrix[16]) {
    // These copies are needed: lightProject[0] is overwritten before the new T is worked out from
    // the old S.
    const vxVec4 s = lightProject[0];
    const vxVec4 t = lightProject[1];
    const vxVec4 q = lightProject[2];
    lightProject[0] = s * textureMatrix[0] + t * textureMatrix[4] + q * textureMatrix[12];
    lightProject[1] = s * textureMatrix[1] + t * textureMatrix[5] + q * textureMatrix[13];
}

// Returns min x, min y, max x and max y of the light image's unit square after the texture matrix,
// widened by one unit on each side. A null matrix means identity and gives (-1, -1, 2, 2). A scale
// of 2 with a translation of 0.5 maps 0..1 to 0.5..2.5, so that axis returns -0.5..3.5.
vxVec4 RB_LightProjectionBounds(const float* textureMatrix) {
    // The matrix is affine in S / Q and T / Q, so the unit square's corners bound its image.
    vxVec4 bounds(0.0f, 0.0f, 1.0f, 1.0f);
    if (textureMatrix) {
        const float* m = textureMatrix;
        // Starts inside out, so that the first corner sets all four limits.
        bounds.Set(1e30f, 1e30f, -1e30f, -1e30f);
        for (int corner = 0; corner < 4; corner++) {
            // The two bits of the counter pick the corner: 0 to 3 give (0,0), (1,0), (0,1) and
            // (1,1).
            const float s = static_cast<float>(corner & 1);
            const float t = static_cast<float>(corner >> 1);
            const float x = s * m[0] + t * m[4] + m[12];
            const float y = s * m[1] + t * m[5] + m[13];
            bounds.Set(std::min(bounds.x, x), std::min(bounds.y, y), std::max(bounds.z, x), std::max(bounds.w, y));
        }
    }
    return vxVec4(bounds.x - 1.0f, bounds.y - 1.0f, bounds.z + 1.0f, bounds.w + 1.0f);
}

// Evaluates one stage into an image, two texture matrix rows and, if asked for, a colour. The
// stage holds register indexes, not values, so the registers must already be evaluated for this
// surface.
void RB_SetDrawInteraction(const materialStage_t* stage, const float* registers, vxImage** image, vxVec4 matrix[2],
                           float* color) {
    *image = stage->texture.image;
    if (stage->texture.hasMatrix) {
        const int(&m)[2][3] = stage->texture.matrix;
        // The translation goes into w, so a coordinate (s, t, 0, 1) dotted with the row gives
        // scale and shear plus translation.
        matrix[0].Set(registers[m[0][0]], registers[m[0][1]], 0.0f, WrapTranslation(registers[m[0][2]]));
        matrix[1].Set(registers[m[1][0]], registers[m[1][1]], 0.0f, WrapTranslation(registers[m[1][2]]));
    } else {
        matrix[0].Set(1.0f, 0.0f, 0.0f, 0.0f);
        matrix[1].Set(0.0f, 1.0f, 0.0f, 0.0f);
    }
    // Bump stages pass null here, as they have no colour in the record. Otherwise the pointer must
    // lead to four consecutive floats.
    if (color) {
        for (int i = 0; i < 4; i++) {
            color[i] = registers[stage->color[i]];
        }
    }
}

// Last step before the drawing path: completes the record's images and drops records that need no
// pass. Without a bump image no group has begun, so the call SubmitSurfaceStages makes at the
// first bump stage does nothing.
void RB_SubmitInteraction(drawInteraction_t* din, interactionCallback_t callback) {
    if (!din->bumpImage) {
        return;
    }
    if (!din->diffuseImage || r_skipDiffuse.GetBool()) {
        din->diffuseImage = imageManager->blackImage;
    }
    if (!din->specularImage || r_skipSpecular.GetBool()) {
        din->specularImage = imageManager->blackImage;
    }
    // The GLSL path recognises this very pointer and binds a flat normal with its own channel
    // layout instead.
    if (r_skipBump.GetBool()) {
        din->bumpImage = imageManager->flatNormalMap;
    }
    // A record adds light only through a positive diffuse colour and a non-black image.
    const vxVec4& d = din->diffuseColor;
    if (d.x <= 0.0f && d.y <= 0.0f && d.z <= 0.0f) {
        return;
    }
    if (IsBlack(din->diffuseImage) && IsBlack(din->specularImage)) {
        return;
    }
    callback(din);
}

namespace {

// Model-view matrix, scissor and depth hacks of the surface; true when a depth hack was applied.
bool LoadSurfaceState(const drawSurf_t* surf) {
    const viewEntity_t* space = surf->viewEntity;
    // The matrix is loaded only when the space changes. The GLSL path sets currentEntity itself
    // after loading its matrix uniform, so the load is skipped there.
    if (space != backEnd.currentEntity) {
        backEnd.currentEntity = space;
        qgl.LoadMatrixf(space->modelViewMatrix);
    }
    if (r_useScissor.GetBool() && !backEnd.currentScissor.Equals(surf->scissor)) {
        backEnd.currentScissor = surf->scissor;
        const vxScreenRect& viewport = backEnd.currentView->viewport;
        const vxScreenRect& s = surf->scissor;
        // Scissor corners are inclusive and relative to the viewport, hence the + 1: x1 = 10 and
        // x2 = 19 cover 10 pixels.
        qgl.Scissor(viewport.x1 + s.x1, viewport.y1 + s.y1, s.x2 + 1 - s.x1, s.y2 + 1 - s.y1);
    }
    bool hacked = false;
    if (space->weaponDepth) {
        RB_EnterWeaponDepthHack();
        hacked = true;
    }
    if (space->depthHack != 0.0f) {
        RB_EnterModelDepthHack(surf);
        hacked = true;
    }
    return hacked;
}

// Runs the surface material's stages under one light stage, submitting a record per group.
void SubmitSurfaceStages(drawInteraction_t& din, const drawSurf_t* surf, const vxVec4& lightColor,
                         interactionCallback_t callback) {
    const vxMaterial* material = surf->material;
    const float* registers = surf->registers;
    for (int i = 0; i < material->GetNumStages(); i++) {
        const materialStage_t* stage = material->GetStage(i);
        // A condition register of zero switches the stage off.
        if (!registers[stage->conditionRegister]) {
            continue;
        }
        switch (stage->lighting) {
            case LIGHTING_BUMP:
                // A bump stage starts a group: what came before it is done.
                RB_SubmitInteraction(&din, callback);
                // Cleared so that the old group's images don't leak into the new one. Null is also
                // what the diffuse and specular cases take as "slot still free".
                din.diffuseImage = nullptr;
                din.specularImage = nullptr;
                RB_SetDrawInteraction(stage, registers, &din.bumpImage, din.bumpMatrix, nullptr);
                break;
            case LIGHTING_DIFFUSE:
                // A second diffuse stage in a group sends off the first: bump, diffuse A, diffuse
                // B gives one record with A and one with B, both using the same bump image.
                if (din.diffuseImage) {
                    RB_SubmitInteraction(&din, callback);
                }
                RB_SetDrawInteraction(stage, registers, &din.diffuseImage, din.diffuseMatrix, &din.diffuseColor.x);
                for (int c = 0; c < 4; c++) {
                    din.diffuseColor[c] *= lightColor[c];
                }
                din.vertexColor = stage->vertexColor;
                break;
            case LIGHTING_SPECULAR:
                if (din.specularImage) {
                    RB_SubmitInteraction(&din, callback);
                }
                RB_SetDrawInteraction(stage, registers, &din.specularImage, din.specularMatrix, &din.specularColor.x);
                for (int c = 0; c < 4; c++) {
                    din.specularColor[c] *= lightColor[c];
                }
                din.vertexColor = stage->vertexColor;
                break;
            default: break;
        }
    }
    // No bump stage follows the last group, so it is submitted here.
    RB_SubmitInteraction(&din, callback);
}

}  // namespace

// Builds the light and view data that all records of the surface share, then runs the surface's
// stages once per active light stage. The caller must have set backEnd.currentLight, currentView
// and lightScale.
void RB_CreateSingleDrawInteractions(const drawSurf_t* surf, interactionCallback_t callback) {
    if (r_skipInteractions.GetBool() || !surf->geometry || !surf->geometry->ambientCache) {
        return;
    }
    const viewLight_t* vLight = backEnd.currentLight;
    const vxMaterial* lightShader = vLight->lightShader;
    const float* lightRegs = vLight->registers;
    const bool hacked = LoadSurfaceState(surf);

    drawInteraction_t din = {};
    din.surf = surf;
    din.lightFalloffImage = const_cast<vxImage*>(vLight->falloffImage);
    const float* modelMatrix = surf->viewEntity->modelMatrix;
    vxVec3 local;
    // Light and eye are brought into model space, so the vertexes can be used as stored.
    R_GlobalPointToLocal(modelMatrix, vLight->lightOrigin, local);
    din.localLightOrigin.Set(local.x, local.y, local.z, 0.0f);
    R_GlobalPointToLocal(modelMatrix, backEnd.currentView->renderView.viewOrigin, local);
    din.localViewOrigin.Set(local.x, local.y, local.z, 1.0f);
    din.ambientLight = lightShader->ambientLight ? 1 : 0;
    vxVec4 planes[4];
    for (int i = 0; i < 4; i++) {
        vxPlane p;
        R_GlobalPlaneToLocal(modelMatrix, vLight->lightProject[i], p);
        planes[i].Set(p.a, p.b, p.c, p.d);
    }

    for (int l = 0; l < lightShader->GetNumStages(); l++) {
        const materialStage_t* lightStage = lightShader->GetStage(l);
        if (!lightRegs[lightStage->conditionRegister]) {
            continue;
        }
        din.lightImage = lightStage->texture.image;
        // Each light stage starts from fresh planes, because the bake below overwrites S and T.
        // Otherwise a second stage would also carry the first one's matrix.
        for (int i = 0; i < 4; i++) {
            din.lightProjection[i] = planes[i];
        }
        const bool hasMatrix = lightStage->texture.hasMatrix;
        if (hasMatrix) {
            RB_GetShaderTextureMatrix(lightRegs, &lightStage->texture, backEnd.lightTextureMatrix);
            RB_BakeTextureMatrixIntoTexgen(din.lightProjection, backEnd.lightTextureMatrix);
        }
        din.lightProjectionBounds = RB_LightProjectionBounds(hasMatrix ? backEnd.lightTextureMatrix : nullptr);
        din.bumpImage = nullptr;
        din.diffuseImage = nullptr;
        din.specularImage = nullptr;
        din.diffuseColor.Zero();
        din.specularColor.Zero();
        // The scale applies to red, green and blue only: at a scale of 2, a colour of (0.5, 0.5,
        // 0.5, 1) becomes (1, 1, 1, 1).
        const float scale = backEnd.lightScale;
        const vxVec4 lightColor(scale * lightRegs[lightStage->color[0]], scale * lightRegs[lightStage->color[1]],
                                scale * lightRegs[lightStage->color[2]], lightRegs[lightStage->color[3]]);
        SubmitSurfaceStages(din, surf, lightColor, callback);
    }

    // The depth hack covers all records of the surface, so a return added above this point would
    // leave it on for later surfaces.
    if (hacked) {
        RB_LeaveDepthHack();
    }
}
