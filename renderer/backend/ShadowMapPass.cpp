// The shadow-map pass: a light's casters rendered into the off-screen map of the light's level
// of detail, one cube side (point lights) or one 2D map at a time, and the shadow-map uniforms
// the shadow-mapped interaction programs read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/GLConfig.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

shadowMapCounts_t shadowMapCounts;

namespace {

enum casterReach_t { CASTER_MISSES, CASTER_WITHIN, CASTER_ANYWHERE };

const float shadowMapSampleSizes[MAX_SHADOWMAP_RESOLUTIONS] = {1.0f, 0.5f, 0.2f, 0.2f, 0.1f};
const char* const sideNames[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Point-light side rotations (rows); the translation is minus the rotation of the origin.
const float sideRotations[6][3][3] = {
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
};
// Engine axes (forward, left, up) to GL's (-z, -x, y), as GL stores it: one column per line.
const float flipColumns[4][4] = {{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}};

// The light's shadow matrix maps its volume onto [0,1]^3; the 2D maps are drawn in clip space.
const float textureToClip[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -1, -1, -1, 1};

// Row-major (the front end's render matrices) to GL order.
void Transpose(const float* in, float* out) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            out[c * 4 + r] = in[r * 4 + c];
        }
    }
}

int ClampLod(int lod) { return lod < 0 ? 0 : (lod >= MAX_SHADOWMAP_RESOLUTIONS ? MAX_SHADOWMAP_RESOLUTIONS - 1 : lod); }

// out = a x b, all column-major.
void Multiply(const float* a, const float* b, float* out) {
    float r[16];
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += a[k * 4 + row] * b[column * 4 + k];
            }
            r[column * 4 + row] = sum;
        }
    }
    memcpy(out, r, sizeof(r));
}

struct clipPoint_t {
    float x, y, w;
};

// The part of a convex polygon (in clip space) inside the side's pyramid, |x| <= w and |y| <= w,
// cut one edge plane at a time; the points left.
int ClipToSidePyramid(clipPoint_t* points, int count) {
    clipPoint_t cut[16];
    for (int plane = 0; plane < 4 && count > 0; plane++) {
        const float sign = (plane & 1) ? -1.0f : 1.0f;
        const auto distance = [&](const clipPoint_t& p) { return p.w + sign * (plane < 2 ? p.x : p.y); };
        int kept = 0;
        for (int i = 0; i < count; i++) {
            const clipPoint_t& a = points[i];
            const clipPoint_t& b = points[i + 1 < count ? i + 1 : 0];
            const float da = distance(a);
            const float db = distance(b);
            if (da >= 0.0f) {
                cut[kept++] = a;
            }
            if ((da >= 0.0f) != (db >= 0.0f)) {
                const float f = da / (da - db);
                cut[kept++] = {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.w + f * (b.w - a.w)};
            }
        }
        count = kept;
        memcpy(points, cut, sizeof(clipPoint_t) * static_cast<size_t>(count));
    }
    return count;
}

// Where a caster can land on the point-light cube side whose matrices are at `index`. It misses
// the side when every corner of its bounds lies beyond one of the side's four edge planes, which
// pass through the light, so its volume (along the light's rays through it) lies beyond that
// plane too. For the same reason the volume covers no texel outside the projection of the part
// of its bounds inside the side's pyramid: that part's points all lie on the bounds' faces cut
// to the pyramid, unless the light is inside, when the faces seen all around fill the side.
// `rect` (inclusive, in the side's texels, two texels of margin on each edge) is filled when the
// caster lands within it.
casterReach_t CasterReachOnCubeSide(const drawSurf_t* surf, int index, int size, shadowTexelRect_t* rect) {
    const triSurf_t* tri = surf->geometry;
    if (!tri || !tri->hasCasterBounds || !surf->viewEntity) {
        return CASTER_ANYWHERE;
    }
    const vxBounds& b = tri->casterBounds;
    if (b[0].x > b[1].x || b[0].y > b[1].y || b[0].z > b[1].z) {
        return CASTER_ANYWHERE;
    }
    float mvp[16];
    Multiply(backEnd.shadowViewMatrices[index], surf->viewEntity->modelMatrix, mvp);
    Multiply(backEnd.shadowProjectionMatrices[index], mvp, mvp);
    int outside = 0xF;
    clipPoint_t corners[8];
    for (int corner = 0; corner < 8 && (outside || rect); corner++) {
        const float x = b[corner & 1].x;
        const float y = b[(corner >> 1) & 1].y;
        const float z = b[(corner >> 2) & 1].z;
        const float cx = mvp[0] * x + mvp[4] * y + mvp[8] * z + mvp[12];
        const float cy = mvp[1] * x + mvp[5] * y + mvp[9] * z + mvp[13];
        const float cw = mvp[3] * x + mvp[7] * y + mvp[11] * z + mvp[15];
        outside &= (cx < -cw ? 1 : 0) | (cx > cw ? 2 : 0) | (cy < -cw ? 4 : 0) | (cy > cw ? 8 : 0);
        corners[corner] = {cx, cy, cw};
    }
    if (outside) {
        return CASTER_MISSES;
    }
    if (!rect) {
        return CASTER_ANYWHERE;
    }
    // The faces of the bounds, each corner list going round its face.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    float lowX = 2.0f, lowY = 2.0f, highX = -2.0f, highY = -2.0f;
    for (const int* face : faces) {
        clipPoint_t points[16];
        for (int i = 0; i < 4; i++) {
            points[i] = corners[face[i]];
        }
        const int count = ClipToSidePyramid(points, 4);
        for (int i = 0; i < count; i++) {
            const clipPoint_t& p = points[i];
            // Only the light itself lies in the pyramid at w = 0: a face through it fills the side.
            if (!(p.w > 1e-6f) || !std::isfinite(p.x) || !std::isfinite(p.y)) {
                return CASTER_ANYWHERE;
            }
            const float nx = p.x / p.w;
            const float ny = p.y / p.w;
            lowX = nx < lowX ? nx : lowX;
            highX = nx > highX ? nx : highX;
            lowY = ny < lowY ? ny : lowY;
            highY = ny > highY ? ny : highY;
        }
    }
    if (lowX > highX) {
        *rect = {0, 0, -1, -1};
        return CASTER_WITHIN;
    }
    const float half = 0.5f * static_cast<float>(size);
    const auto texel = [&](float ndc, int margin) {
        const float t = std::floor((ndc + 1.0f) * half) + static_cast<float>(margin);
        return t < 0.0f ? 0 : (t > static_cast<float>(size - 1) ? size - 1 : static_cast<int>(t));
    };
    rect->x1 = texel(lowX, -2);
    rect->y1 = texel(lowY, -2);
    rect->x2 = texel(highX, 2);
    rect->y2 = texel(highY, 2);
    return CASTER_WITHIN;
}

// GL-order view matrix of rotation rows placed at an origin, with the axis flip.
void ViewMatrix(const float rotation[3][3], const vxVec3& origin, float* out) {
    float view[4][4] = {};
    for (int r = 0; r < 3; r++) {
        view[r][0] = rotation[r][0];
        view[r][1] = rotation[r][1];
        view[r][2] = rotation[r][2];
        view[r][3] = -(rotation[r][0] * origin.x + rotation[r][1] * origin.y + rotation[r][2] * origin.z);
    }
    view[3][3] = 1.0f;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += flipColumns[k][r] * view[k][c];
            }
            out[c * 4 + r] = sum;
        }
    }
}

void PointLightProjection(float* out) {
    const float scale = 1.0f / std::tan(3.14159265358979f / 360.0f * r_shadowMapFrustumFOV.GetFloat());
    memset(out, 0, 16 * sizeof(float));
    out[0] = scale;
    out[5] = scale;
    out[10] = -0.999f;
    out[11] = -1.0f;
    out[14] = -8.0f;
}

}  // namespace

// The pass's view and projection into backEnd; the index they are stored under.
int RB_ShadowMapSideMatrices(const viewLight_t* vLight, int side) {
    float* view;
    float* projection;
    if (vLight->lightIsParallel && side >= 0) {
        view = backEnd.shadowViewMatrices[side];
        projection = backEnd.shadowProjectionMatrices[side];
        vxVec3 dir = -vLight->lightCenter;
        if (dir.Normalize() == 0.0f) {
            dir.z = -1.0f;
        }
        // Any two axes perpendicular to the direction will do.
        vxVec3 left = std::fabs(dir.z) < 0.9f ? vxVec3(0, 0, 1).Cross(dir) : vxVec3(0, 1, 0).Cross(dir);
        left.Normalize();
        const vxVec3 up = dir.Cross(left);
        const float axes[3][3] = {{dir.x, dir.y, dir.z}, {left.x, left.y, left.z}, {up.x, up.y, up.z}};
        ViewMatrix(axes, backEnd.currentView->renderView.viewOrigin, view);
        Transpose(vLight->shadowMatrix, projection);
        return side;
    }
    if (vLight->lightIsPoint && side >= 0 && side < 6) {
        ViewMatrix(sideRotations[side], vLight->lightOrigin, backEnd.shadowViewMatrices[side]);
        PointLightProjection(backEnd.shadowProjectionMatrices[side]);
        return side;
    }
    memcpy(backEnd.shadowViewMatrices[0], IDENTITY, sizeof(IDENTITY));
    Transpose(vLight->shadowMatrix, backEnd.shadowProjectionMatrices[0]);
    return 0;
}

namespace {

const char* LightType(const viewLight_t* vLight) {
    return vLight->lightIsParallel ? "parallel" : (vLight->lightIsPoint ? "point" : "spot");
}

// One caster as a cube side's passes draw it: what it is (its chain and place in it included,
// as the order decides between equal depths) and the texels it can cover.
struct sideCaster_t {
    uint64_t hash;
    bool anywhere;
    shadowTexelRect_t rect;
};

// The casters a cube side was drawn from, under the signature of everything else its passes
// depend on (0: unknown). The vectors are kept and swapped, so a frame allocates nothing.
struct sideCasters_t {
    uint64_t setup = 0;
    std::vector<sideCaster_t> casters;
};

// A colour map (2D or cube) of a level kept for one light: lights of the same level each draw
// into a map of their own, or every light would draw over the one before it each frame. The
// first of a level is the image manager's image; the depth map is the passes' scratch, shared.
struct keptMap_t {
    const void* owner = nullptr;  // the light whose passes drew it
    uint32_t lastUse = 0;
    uint64_t contents[6] = {};  // 2D: side 0; cube: sides 0 to 5; the passes' signature, 0 unknown
    sideCasters_t casters[6];   // cube sides only
};
keptMap_t keptMaps[MAX_SHADOWMAP_RESOLUTIONS][2][MAX_KEPT_SHADOW_MAPS];
int keptSlot = 0;  // the map of the light being drawn, for its passes and its interactions
uint32_t keptUses = 0;
uint32_t mapTexturesMade = 0;
sideCasters_t frameCasters[6];  // as RB_ShadowMapSignatures last counted them
uint64_t casterSerial = 0;      // tells apart casters whose data cannot be compared

keptMap_t& Kept(int lod, bool cube) { return keptMaps[lod][cube ? 1 : 0][keptSlot]; }

// What a side of the current light's map holds: the signature of the passes that drew it, 0 when
// unknown. Anything drawn into a map outside those passes forgets it.
uint64_t& MapContents(int lod, bool cube, int side) { return Kept(lod, cube).contents[side < 0 ? 0 : side]; }

sideCasters_t& MapCasters(int lod, int side) { return Kept(lod, true).casters[side]; }

// The texture of an image, made when it has none yet; null without one. The back end holds the
// context, on the render thread too: the map is made here, for this pass, not queued for the next
// frame.
vxImage* ShadowTexture(vxImage* image) {
    // Made before the GL start, an image holds a counted stand-in number, not a texture: a frame
    // buffer with it attached is incomplete and every map stays empty. The number is nobody's
    // texture to delete.
    if (image && image->glTexture != TEXTURE_NOT_LOADED && image->internalFormat == 0 && glConfig.isInitialized) {
        if (!image->pixels) {
            image->glTexture = TEXTURE_NOT_LOADED;
        }
        image->LoadTexture(false, false, false);
        mapTexturesMade++;
    }
    if (image && image->glTexture == TEXTURE_NOT_LOADED) {
        image->LoadTexture(false, false, false);
        mapTexturesMade++;
    }
    return image && image->glTexture != TEXTURE_NOT_LOADED ? image : nullptr;
}

// The level's depth image ("_shadowMapDepth"); null when the image manager lacks it.
vxImage* ShadowDepthImage(int lod) {
    if (!imageManager) {
        return nullptr;
    }
    char name[64];
    snprintf(name, sizeof(name), "_shadowMapDepth%d_%i", lod, shadowMapSizes[lod]);
    return ShadowTexture(imageManager->GetImage(name));
}

// The current light's colour map of a level ("_shadowMap" or "_shadowMapCube"), its texture made
// when it has none yet; null when the image manager lacks it.
vxImage* ShadowColourImage(int lod, bool cube) {
    if (!imageManager) {
        return nullptr;
    }
    char name[64];
    R_KeptShadowMapName(name, sizeof(name), cube, lod, keptSlot);
    return ShadowTexture(imageManager->GetImage(name));
}

void EndPassEarly() {
    Framebuffer::BindNull();
    RB_SetDefaultViewportAndScissor();
}

bool LightTypeFiltered(const viewLight_t* vLight) {
    const int filter = bren_r_shadowMapLightType.GetInteger();
    if (filter < 1) {
        return false;
    }
    const int bit = vLight->lightIsParallel ? 1 : (vLight->lightIsPoint ? 4 : 2);
    return (filter & bit) == 0;
}

}  // namespace

bool RB_ShadowCubeSideOutsideView(const vxVec3& lightOrigin, int side, const viewDef_t* view) {
    const int axis = side >> 1;
    const float sign = (side & 1) ? -1.0f : 1.0f;
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    for (const vxPlane& plane : view->frustumPlanes) {
        if (plane.Distance(lightOrigin) <= 0.0f) {
            continue;
        }
        bool outside = true;
        for (int corner = 0; corner < 4 && outside; corner++) {
            vxVec3 edge;
            edge[axis] = sign;
            edge[u] = (corner & 1) ? 1.0f : -1.0f;
            edge[v] = (corner & 2) ? 1.0f : -1.0f;
            outside = plane.Normal() * edge >= 0.0f;
        }
        if (outside) {
            return true;
        }
    }
    return false;
}

void RB_SetDefaultViewportAndScissor() {
    const viewDef_t* view = backEnd.currentView;
    if (!view) {
        return;
    }
    qgl.Viewport(tr.viewportOffset[0] + view->viewport.x1, tr.viewportOffset[1] + view->viewport.y1,
                 view->viewport.x2 + 1 - view->viewport.x1, view->viewport.y2 + 1 - view->viewport.y1);
    qgl.Scissor(tr.viewportOffset[0] + view->viewport.x1 + view->scissor.x1,
                tr.viewportOffset[1] + view->viewport.y1 + view->scissor.y1, view->scissor.x2 + 1 - view->scissor.x1,
                view->scissor.y2 + 1 - view->scissor.y1);
    backEnd.currentScissor = view->scissor;
}

void RB_SaveColorBuffer(const char* fileName) {
    int width = glConfig.vidWidth;
    int height = glConfig.vidHeight;
    if (currentFrameBuffer) {
        width = currentFrameBuffer->GetWidth();
        height = currentFrameBuffer->GetHeight();
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
    qgl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    R_WriteTGA(fileName, pixels.data(), width, height, false);
}

void RB_ShadowMapDumpName(char* out, int size, const void* vLight, char marker, const char* type, int side, int lod) {
    snprintf(out, static_cast<size_t>(size), "sm/shadow_map_%p_SHADOWS(%c)_TYPE(%s)_SIDE(%d %s)_LOD(%d).tga", vLight,
             marker, type, side, side >= 0 && side < 6 ? sideNames[side] : "", lod);
}

namespace {

bool RectsOverlap(const shadowTexelRect_t& a, const shadowTexelRect_t& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

void ScissorToRect(const shadowTexelRect_t& rect) {
    const int width = rect.x2 >= rect.x1 ? rect.x2 + 1 - rect.x1 : 0;
    const int height = rect.y2 >= rect.y1 ? rect.y2 + 1 - rect.y1 : 0;
    qgl.Scissor(rect.x1, rect.y1, width, height);
}

// The depth programs of a pass: the volume's, whose fragments of the sides' far parts are
// discarded, and the caps', which draws the caster's own triangles without a discard (so the
// driver tests depth before shading) and drops those at infinity before they are rasterised.
struct depthPrograms_t {
    const shaderProgram_t* volume;
    const shaderProgram_t* caps;
};

depthPrograms_t DepthPrograms(const viewLight_t* vLight, int side) {
    if (vLight->lightIsParallel && side >= 0) {
        return {&depthShaderParallel, &depthShaderParallelCaps};
    }
    if (vLight->lightIsPoint && side >= 0) {
        return {&depthShaderPointLight, &depthShaderPointLightCaps};
    }
    return {&depthShader, &depthShaderCaps};
}

// Uniforms are a program's own: both programs of the pass get the caster's.
void SetCasterUniforms(const shaderProgram_t* program, const float* mvp, const float* model, const float* lightOrigin) {
    GL_UseProgram(program);
    GL_UniformMatrix4fv(&shaderProgram_t::modelViewProjectionMatrix, mvp);
    GL_UniformMatrix4fv(&shaderProgram_t::modelMatrix, model);
    GL_Uniform4fv(&shaderProgram_t::globalLightOrigin, lightOrigin);
    // The light origin in the surface's own space: the inverse of a rigid model matrix.
    const vxVec3 d(lightOrigin[0] - model[12], lightOrigin[1] - model[13], lightOrigin[2] - model[14]);
    const float local[4] = {d.x * model[0] + d.y * model[1] + d.z * model[2],
                            d.x * model[4] + d.y * model[5] + d.z * model[6],
                            d.x * model[8] + d.y * model[9] + d.z * model[10], 0.0f};
    GL_Uniform4fv(&shaderProgram_t::lightOrigin, local);
}

// A volume's sides come first in its index list, its caps after them, and no cap triangle mixes
// vertexes at infinity with the caster's own: each range is drawn by its program, in the
// list's order, so every texel sees the same fragments in the same order as one draw.
void DrawCaster(const triSurf_t* tri, const depthPrograms_t& programs, bool splitCaps) {
    int sides = tri->numIndexes;
    if (splitCaps && tri->noCaps >= 0 && tri->noCaps < tri->numIndexes) {
        sides = tri->noCaps;
    }
    if (sides > 0) {
        GL_UseProgram(programs.volume);
        if (sides == tri->numIndexes) {
            RB_DrawElementsWithCounters(tri);
            return;
        }
        RB_DrawIndexRangeWithCounters(tri, 0, sides);
    }
    GL_UseProgram(programs.caps);
    RB_DrawIndexRangeWithCounters(tri, sides, tri->numIndexes - sides);
}

// Without rectangles the whole side is cleared and drawn; with them (none overlapping another),
// only their texels, each caster in those it can reach, so every texel sees the same fragments
// in the same order as a whole pass.
void ShadowMapPass(const drawSurf_t* first, int side, bool clear, const shadowTexelRect_t* rects, int rectCount) {
    const viewLight_t* vLight = backEnd.currentLight;
    common->Printf("---------- RB_ShadowMapPass( side = %i ) ----------\n", side);
    if (!vLight || !backEnd.currentView) {
        return;
    }
    const int lod = ClampLod(vLight->shadowLod);
    Framebuffer* fb = shadowMapFrameBuffers[lod];
    const bool cube = vLight->lightIsPoint && side >= 0;
    vxImage* depthImage = ShadowDepthImage(lod);
    vxImage* colourImage = ShadowColourImage(lod, cube);
    if (!fb || !depthImage || !colourImage) {
        return;
    }
    MapContents(lod, cube, side) = 0;
    if (cube) {
        MapCasters(lod, side).setup = 0;
    }
    shadowMapCounts.passes++;
    fb->Bind();
    fb->AttachImageDepth(depthImage);
    if (cube) {
        fb->AttachImageColorSide(colourImage, side);
    } else {
        fb->AttachImageColor(colourImage);
    }
    const int size = shadowMapSizes[lod];
    qgl.Viewport(0, 0, size, size);
    if (rects) {
        // Texels outside the rectangles keep what the map holds; the clear obeys the scissor too.
        qgl.Enable(GL_SCISSOR_TEST);
        ScissorToRect(shadowTexelRect_t{0, 0, -1, -1});
    } else {
        qgl.Scissor(0, 0, size, size);
    }
    // A clear obeys the write masks: the view's passes leave depth (and often colour) writes
    // off, which would keep the last light's map, or nothing at all, under this one's.
    const uint32_t savedState = glState.stateBits;
    if (clear) {
        GL_State(0);
        float saved[4];
        qgl.GetFloatv(GL_COLOR_CLEAR_VALUE, saved);
        const float c = vLight->lightIsPoint ? 0.0f : 1.0f;
        qgl.ClearColor(c, c, c, c);
        for (int i = 0; i < (rects ? rectCount : 1); i++) {
            if (rects) {
                ScissorToRect(rects[i]);
            }
            qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            shadowMapCounts.clears++;
        }
        qgl.ClearColor(saved[0], saved[1], saved[2], saved[3]);
        // Handed over on their own, the clears run on the driver's threads while it takes the
        // casters (a software rasteriser otherwise clears only once all are drawn).
        qgl.Flush();
    }
    if (!first || LightTypeFiltered(vLight)) {
        GL_State(savedState);
        EndPassEarly();
        return;
    }

    const depthPrograms_t programs = DepthPrograms(vLight, side);
    const shaderProgram_t* both[2] = {programs.volume, programs.caps};
    for (const shaderProgram_t* program : both) {
        GL_UseProgram(program);
        GL_Uniform1f(&shaderProgram_t::shadowNear, bren_r_shadowMapFrustumNear.GetFloat());
        GL_Uniform1f(&shaderProgram_t::shadowFar, bren_r_shadowMapFrustumFar.GetFloat());
    }
    GL_EnableVertexAttribArray(&shaderProgram_t::attr_Vertex);
    // A single triangle for debugging is the first of the whole list.
    const bool splitCaps = !r_singleTriangle.GetBool();
    const int savedCull = glState.cullMode;

    const int facing = r_shadowMapOccluderFacing.GetInteger();
    const float factor = r_shadowMapPolygonFactor.GetFloat();
    const float offset = r_shadowMapPolygonOffset.GetFloat();
    if (facing == 1) {
        GL_Cull(CT_BACK_SIDED);
        qgl.PolygonOffset(-factor, -offset);
    } else {
        GL_Cull(facing == 2 ? CT_TWO_SIDED : CT_FRONT_SIDED);
        qgl.PolygonOffset(factor, offset);
    }
    qgl.Enable(GL_POLYGON_OFFSET_FILL);

    const int index = RB_ShadowMapSideMatrices(vLight, side);
    // A point light's side draws only the casters that can reach it.
    const bool cullSides = cube && !vLight->lightIsParallel;
    const float* view = backEnd.shadowViewMatrices[index];
    const float* projection = backEnd.shadowProjectionMatrices[index];
    const float lightOrigin[4] = {vLight->lightOrigin.x, vLight->lightOrigin.y, vLight->lightOrigin.z, 1.0f};

    qgl.Disable(GL_BLEND);
    GL_State(0);
    backEnd.currentEntity = nullptr;
    int scissored = -1;  // the clears leave the scissor on their last rectangle
    for (const drawSurf_t* surf = first; surf; surf = surf->nextInChain) {
        const triSurf_t* tri = surf->geometry;
        if (!tri || !tri->numIndexes || !tri->shadowCache) {
            continue;
        }
        shadowTexelRect_t reach = {0, 0, -1, -1};
        casterReach_t where = CASTER_ANYWHERE;
        if (cullSides) {
            where = CasterReachOnCubeSide(surf, index, size, rects ? &reach : nullptr);
            if (where == CASTER_MISSES) {
                continue;
            }
        }
        if (surf->viewEntity != backEnd.currentEntity) {
            const float* model = surf->viewEntity->modelMatrix;
            float mvp[16];
            Multiply(view, model, mvp);
            Multiply(projection, mvp, mvp);
            if (!cube) {
                Multiply(textureToClip, mvp, mvp);
            }
            SetCasterUniforms(programs.volume, mvp, model, lightOrigin);
            SetCasterUniforms(programs.caps, mvp, model, lightOrigin);
            backEnd.currentEntity = surf->viewEntity;
        }
        GL_VertexAttribPointer(&shaderProgram_t::attr_Vertex, 4, GL_FLOAT, false, 16,
                               vertexCache.Position(tri->shadowCache));
        if (!rects) {
            DrawCaster(tri, programs, splitCaps);
            continue;
        }
        for (int i = 0; i < rectCount; i++) {
            if (where == CASTER_ANYWHERE || RectsOverlap(reach, rects[i])) {
                if (i != scissored) {
                    ScissorToRect(rects[i]);
                    scissored = i;
                }
                DrawCaster(tri, programs, splitCaps);
            }
        }
    }
    backEnd.currentEntity = nullptr;

    if (SaveColorBuffer.GetBool()) {
        char name[256];
        RB_ShadowMapDumpName(name, sizeof(name), vLight, backEnd.shadowMarker, LightType(vLight), side, lod);
        RB_SaveColorBuffer(name);
    }
    GL_DisableVertexAttribArray(&shaderProgram_t::attr_Vertex);
    GL_UseProgram(nullptr);
    Framebuffer::BindNull();
    qgl.Disable(GL_POLYGON_OFFSET_FILL);
    GL_State(savedState);
    GL_Cull(savedCull);
    qgl.Enable(GL_BLEND);
    RB_SetDefaultViewportAndScissor();
}

}  // namespace

void RB_ShadowMapPass(const drawSurf_t* first, int side, bool clear, const shadowTexelRect_t* only) {
    ShadowMapPass(first, side, clear, only, only ? 1 : 0);
}

void RB_ShadowMapPass(const drawSurf_t* first, int side, bool clear, const shadowTexelRects_t& only) {
    ShadowMapPass(first, side, clear, only.rects, only.count);
}

namespace {

struct signature_t {
    uint64_t hash = 14695981039346656037ull;
    void Add(const void* data, size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; i++) {
            hash = (hash ^ p[i]) * 1099511628211ull;
        }
    }
    // Indexes a word at a time: a chain's triangles are most of what a signature reads.
    void AddIndexes(const int32_t* indexes, int count) {
        for (int i = 0; i < count; i++) {
            hash = (hash ^ static_cast<uint32_t>(indexes[i])) * 1099511628211ull;
        }
    }
    template <typename T>
    void Add(const T& value) {
        Add(&value, sizeof(value));
    }
};

// A block's header as this frame's front end left it: the header itself while one thread runs
// both ends, else the surface's copy (tag VC_FREE, which cannot be told, when it has none).
vertBlockCopy_t BlockState(const drawSurf_t* surf, int which, const vertCache_t* block) {
    if (!multithreadActive) {
        return {block, block->tag, block->offset, block->size, block->fill};
    }
    if (surf->blockCopies && surf->blockCopies[which].block == block) {
        return surf->blockCopies[which];
    }
    return {block, VC_FREE, 0, 0, 0};
}

// A chain's casters as each side's pass draws them, added to the signatures of the sides they
// reach; a side one draws from data that may change under the same handle (a frame's temporary
// vertexes) cannot be told. Each cube side's casters are listed with their places. A caster is
// known by its geometry's own record and its entity: the render thread sees frame copies of both.
void AddChain(signature_t sides[6], bool known[6], const bool wanted[6], bool cullSides, int size, int chain,
              const drawSurf_t* first) {
    for (int index = 0; index < 6; index++) {
        sides[index].Add(static_cast<uint32_t>(0x5eed));
    }
    int place = 0;
    for (const drawSurf_t* surf = first; surf; surf = surf->nextInChain, place++) {
        const triSurf_t* tri = surf->geometry;
        signature_t one;
        one.Add(surf->sourceGeometry ? surf->sourceGeometry : tri);
        const bool drawn = tri && tri->numIndexes && tri->shadowCache;
        bool changing = false;
        vertBlockCopy_t shadow = {};
        vertBlockCopy_t index = {};
        if (drawn) {
            shadow = BlockState(surf, 0, tri->shadowCache);
            if (tri->indexCache) {
                index = BlockState(surf, 1, tri->indexCache);
            }
            changing = shadow.tag != VC_STATIC || (tri->indexCache && index.tag != VC_STATIC);
        }
        if (drawn && !changing) {
            one.Add(tri->numIndexes);
            one.Add(tri->indexes);
            one.AddIndexes(tri->indexes, tri->numIndexes);
            one.Add(tri->shadowCache);
            one.Add(shadow.offset);
            one.Add(shadow.size);
            one.Add(shadow.fill);
            one.Add(tri->indexCache);
            if (tri->indexCache) {
                one.Add(index.fill);
            }
            one.Add(surf->viewEntity ? surf->viewEntity->entity : nullptr);
            if (surf->viewEntity) {
                one.Add(surf->viewEntity->modelMatrix);
            }
        }
        sideCaster_t listed = {};
        signature_t placed = one;
        placed.Add(chain);
        placed.Add(place);
        if (changing) {
            placed.Add(++casterSerial);
        }
        listed.hash = placed.hash;
        for (int index = 0; index < 6; index++) {
            if (!wanted[index]) {
                continue;
            }
            casterReach_t reach = CASTER_ANYWHERE;
            if (drawn && cullSides) {
                reach = CasterReachOnCubeSide(surf, index, size, &listed.rect);
                if (reach == CASTER_MISSES) {
                    continue;
                }
            }
            if (drawn && cullSides && frameCasters[index].setup) {
                listed.anywhere = reach == CASTER_ANYWHERE;
                frameCasters[index].casters.push_back(listed);
            }
            if (!known[index]) {
                continue;
            }
            if (changing) {
                known[index] = false;
            } else {
                sides[index].Add(one.hash);
            }
        }
    }
}

// Widens rect to hold other; an empty rect has x2 < x1.
void UniteRect(shadowTexelRect_t& rect, const shadowTexelRect_t& other) {
    if (other.x2 < other.x1) {
        return;
    }
    if (rect.x2 < rect.x1) {
        rect = other;
        return;
    }
    rect.x1 = other.x1 < rect.x1 ? other.x1 : rect.x1;
    rect.y1 = other.y1 < rect.y1 ? other.y1 : rect.y1;
    rect.x2 = other.x2 > rect.x2 ? other.x2 : rect.x2;
    rect.y2 = other.y2 > rect.y2 ? other.y2 : rect.y2;
}

int64_t RectArea(const shadowTexelRect_t& rect) {
    return static_cast<int64_t>(rect.x2 + 1 - rect.x1) * (rect.y2 + 1 - rect.y1);
}

// What drawing two rectangles as one adds: the texels between them less a rectangle's own cost
// (its clear and draws), about a rasteriser tile.
int64_t MergeCost(const shadowTexelRect_t& a, const shadowTexelRect_t& b) {
    shadowTexelRect_t both = a;
    UniteRect(both, b);
    return RectArea(both) - RectArea(a) - RectArea(b) - 64 * 64;
}

// Adds a rectangle to the list, one with those it overlaps or lies so near that one costs less
// than two; with the list full, with the one nearest. No two in the list overlap.
void AddRect(shadowTexelRects_t& list, shadowTexelRect_t rect) {
    if (rect.x2 < rect.x1 || rect.y2 < rect.y1) {
        return;
    }
    for (;;) {
        int merge = -1;
        for (int i = 0; i < list.count && merge < 0; i++) {
            if (RectsOverlap(list.rects[i], rect) || MergeCost(list.rects[i], rect) <= 0) {
                merge = i;
            }
        }
        for (int i = 0; merge < 0 && i < list.count; i++) {
            if (list.count == MAX_SHADOW_TEXEL_RECTS &&
                (merge < 0 || MergeCost(list.rects[i], rect) < MergeCost(list.rects[merge], rect))) {
                merge = i;
            }
        }
        if (merge < 0) {
            break;
        }
        UniteRect(rect, list.rects[merge]);
        list.rects[merge] = list.rects[--list.count];
    }
    list.rects[list.count++] = rect;
}

// Adds to the list the places of the casters of `from` that `in` lacks; false when one can be
// anywhere.
bool AddUnmatched(const std::vector<sideCaster_t>& from, const std::vector<sideCaster_t>& in,
                  shadowTexelRects_t& list) {
    for (const sideCaster_t& caster : from) {
        bool matched = false;
        for (size_t i = 0; i < in.size() && !matched; i++) {
            matched = in[i].hash == caster.hash;
        }
        if (matched) {
            continue;
        }
        if (caster.anywhere) {
            return false;
        }
        AddRect(list, caster.rect);
    }
    return true;
}

}  // namespace

void RB_ShadowMapSignatures(const viewLight_t* vLight, int firstSide, int lastSide, const bool skipped[6],
                            uint64_t signatures[6]) {
    memset(signatures, 0, 6 * sizeof(signatures[0]));
    for (sideCasters_t& side : frameCasters) {
        side.setup = 0;
        side.casters.clear();
    }
    // A dump wants every pass drawn.
    if (!vLight || !backEnd.currentView || SaveColorBuffer.GetBool()) {
        return;
    }
    const int lod = ClampLod(vLight->shadowLod);
    const bool cube = vLight->lightIsPoint && firstSide >= 0;
    vxImage* depthImage = ShadowDepthImage(lod);
    vxImage* colourImage = ShadowColourImage(lod, cube);
    if (!shadowMapFrameBuffers[lod] || !depthImage || !colourImage) {
        return;
    }
    signature_t s;
    s.Add(mapTexturesMade);
    s.Add(texturesMade);
    s.Add(shadowMapFrameBuffers[lod]);
    s.Add(depthImage->glTexture);
    s.Add(colourImage->glTexture);
    s.Add(vLight->light);
    s.Add(lod);
    s.Add(vLight->lightIsPoint);
    s.Add(vLight->lightIsParallel);
    s.Add(vLight->lightOrigin);
    s.Add(vLight->lightCenter);
    s.Add(vLight->shadowMatrix);
    s.Add(firstSide);
    s.Add(lastSide);
    const shaderProgram_t* programs[6] = {&depthShader,     &depthShaderParallel,     &depthShaderPointLight,
                                          &depthShaderCaps, &depthShaderParallelCaps, &depthShaderPointLightCaps};
    for (const shaderProgram_t* program : programs) {
        s.Add(program->program);
    }
    const float floats[6] = {bren_r_shadowMapFrustumNear.GetFloat(), bren_r_shadowMapFrustumFar.GetFloat(),
                             r_shadowMapPolygonFactor.GetFloat(),    r_shadowMapPolygonOffset.GetFloat(),
                             r_shadowMapFrustumFOV.GetFloat(),       0.0f};
    s.Add(floats);
    const int ints[4] = {r_shadowMapOccluderFacing.GetInteger(), bren_r_shadowMapLightType.GetInteger(),
                         r_singleTriangle.GetInteger(), r_useIndexBuffers.GetInteger()};
    s.Add(ints);

    signature_t sides[6];
    bool wanted[6] = {};
    bool known[6] = {};
    for (int side = firstSide; side <= lastSide; side++) {
        if (side >= 0 && skipped[side]) {
            continue;
        }
        const int index = RB_ShadowMapSideMatrices(vLight, side);
        sides[index] = s;
        sides[index].Add(side);
        sides[index].Add(backEnd.shadowViewMatrices[index]);
        sides[index].Add(backEnd.shadowProjectionMatrices[index]);
        wanted[index] = known[index] = true;
    }
    const bool cullSides = cube && !vLight->lightIsParallel;
    for (int index = 0; cullSides && index < 6; index++) {
        frameCasters[index].setup = wanted[index] ? (sides[index].hash ? sides[index].hash : 1) : 0;
    }
    const int size = shadowMapSizes[lod];
    AddChain(sides, known, wanted, cullSides, size, 0, vLight->shadowsAll);
    AddChain(sides, known, wanted, cullSides, size, 1, vLight->shadowsOthers);
    for (int index = 0; index < 6; index++) {
        if (wanted[index] && known[index]) {
            signatures[index] = sides[index].hash ? sides[index].hash : 1;
        }
    }
}

bool RB_ShadowMapSideHolds(const viewLight_t* vLight, int side, uint64_t signature) {
    const bool cube = vLight->lightIsPoint && side >= 0;
    return signature && MapContents(ClampLod(vLight->shadowLod), cube, side) == signature;
}

void RB_ShadowMapSideRemember(const viewLight_t* vLight, int side, uint64_t signature) {
    const bool cube = vLight->lightIsPoint && side >= 0;
    const int lod = ClampLod(vLight->shadowLod);
    MapContents(lod, cube, side) = signature;
    if (cube && side < 6) {
        sideCasters_t& kept = MapCasters(lod, side);
        kept.setup = frameCasters[side].setup;
        kept.casters.swap(frameCasters[side].casters);
        frameCasters[side].setup = 0;
        frameCasters[side].casters.clear();
    }
}

bool RB_ShadowMapSideChangedRects(const viewLight_t* vLight, int side, shadowTexelRects_t* rects) {
    if (!vLight || !vLight->lightIsPoint || vLight->lightIsParallel || side < 0 || side >= 6) {
        return false;
    }
    const sideCasters_t& now = frameCasters[side];
    const sideCasters_t& kept = MapCasters(ClampLod(vLight->shadowLod), side);
    if (!now.setup || now.setup != kept.setup) {
        return false;
    }
    rects->count = 0;
    return AddUnmatched(now.casters, kept.casters, *rects) && AddUnmatched(kept.casters, now.casters, *rects);
}

bool RB_ShadowMapSideChangedRect(const viewLight_t* vLight, int side, shadowTexelRect_t* rect) {
    shadowTexelRects_t rects;
    if (!RB_ShadowMapSideChangedRects(vLight, side, &rects)) {
        return false;
    }
    *rect = {0, 0, -1, -1};
    for (int i = 0; i < rects.count; i++) {
        UniteRect(*rect, rects.rects[i]);
    }
    return true;
}

void RB_ShadowMapSelectKept(const viewLight_t* vLight, bool cube) {
    keptMap_t* maps = keptMaps[ClampLod(vLight->shadowLod)][cube ? 1 : 0];
    int chosen = -1;
    for (int i = 0; i < MAX_KEPT_SHADOW_MAPS && chosen < 0; i++) {
        if (maps[i].owner == vLight->light) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        // A free map first, else the one unused longest, of those whose images the front end named.
        chosen = 0;
        for (int i = 1; i < MAX_KEPT_SHADOW_MAPS && maps[chosen].owner; i++) {
            if (imageManager && (!maps[i].owner || maps[i].lastUse < maps[chosen].lastUse)) {
                char name[64];
                R_KeptShadowMapName(name, sizeof(name), cube, ClampLod(vLight->shadowLod), i);
                chosen = imageManager->GetImage(name) ? i : chosen;
            }
        }
        keptMap_t& map = maps[chosen];
        map.owner = vLight->light;
        memset(map.contents, 0, sizeof(map.contents));
        for (sideCasters_t& side : map.casters) {
            side.setup = 0;
        }
    }
    maps[chosen].lastUse = ++keptUses;
    keptSlot = chosen;
}

void RB_ShadowMapDrawSides(const viewLight_t* vLight, int firstSide, int lastSide, const bool skipped[6]) {
    RB_ShadowMapSelectKept(vLight, vLight->lightIsPoint && firstSide >= 0);
    // A side whose light and casters stand still finds its map as an earlier frame left it.
    uint64_t signatures[6];
    RB_ShadowMapSignatures(vLight, firstSide, lastSide, skipped, signatures);
    bool redraw[6] = {};
    for (int side = firstSide; side <= lastSide; side++) {
        const int index = side < 0 ? 0 : side;
        redraw[index] = (side < 0 || !skipped[side]) && !RB_ShadowMapSideHolds(vLight, side, signatures[index]);
    }
    // A cube side whose casters mostly stand still is drawn again only where the others were or are.
    shadowTexelRects_t changed[6];
    bool onlyChanged[6] = {};
    for (int side = firstSide; side >= 0 && side <= lastSide; side++) {
        onlyChanged[side] = redraw[side] && RB_ShadowMapSideChangedRects(vLight, side, &changed[side]);
    }
    // One depth buffer serves every side of a level: a side's second chain must follow its first
    // before the next side clears it, or it would be tested against another side's depths.
    for (int side = firstSide; side <= lastSide; side++) {
        const int index = side < 0 ? 0 : side;
        if (!redraw[index]) {
            continue;
        }
        const shadowTexelRects_t* rects = onlyChanged[index] ? &changed[index] : nullptr;
        backEnd.shadowMarker = 'G';
        ShadowMapPass(vLight->shadowsAll, side, true, rects ? rects->rects : nullptr, rects ? rects->count : 0);
        if (vLight->shadowsOthers) {
            backEnd.shadowMarker = 'L';
            ShadowMapPass(vLight->shadowsOthers, side, false, rects ? rects->rects : nullptr, rects ? rects->count : 0);
        }
        RB_ShadowMapSideRemember(vLight, side, signatures[index]);
    }
}

void RB_ForgetShadowMaps() {
    for (auto& level : keptMaps) {
        for (auto& kind : level) {
            for (keptMap_t& map : kind) {
                map.owner = nullptr;
                map.lastUse = 0;
                memset(map.contents, 0, sizeof(map.contents));
                for (sideCasters_t& side : map.casters) {
                    side.setup = 0;
                }
            }
        }
    }
    keptSlot = 0;
}

void RB_GLSL_SetShadowMapUniforms(const drawInteraction_t* din) {
    const auto* program = static_cast<const shaderProgram_t*>(glState.currentProgram);
    const viewLight_t* vLight = backEnd.currentLight;
    // The point-light programs look up by direction and read no matrix, yet need their map.
    if (!program || !vLight || (program->fragmentMap[6] == -1 && program->fragmentCubeMap[6] == -1)) {
        return;
    }
    if (program->shadowMVPMatrix != -1) {
        float mvp[16];
        Multiply(backEnd.shadowViewMatrices[0], din->surf->viewEntity->modelMatrix, mvp);
        Multiply(backEnd.shadowProjectionMatrices[0], mvp, mvp);
        GL_UniformMatrix4fv(&shaderProgram_t::shadowMVPMatrix, mvp);
    }
    const int lod = ClampLod(vLight->shadowLod);
    const bool point = vLight->lightIsPoint;
    const float scale = point ? 1.0f : 0.01f;
    GL_SelectTexture(6);
    vxImage* map = ShadowColourImage(lod, point);
    if (map) {
        map->Bind();
        // The maps hold depths packed into bytes: blending neighbouring texels mixes the bytes,
        // not the depths, and lights lines along every caster edge.
        const GLenum target = point ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        qgl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        qgl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const float sample = bren_r_shadowMapSampleSize.GetFloat();
    GL_Uniform1f(&shaderProgram_t::shadowSampleScale, scale * (sample >= 0.0f ? sample : shadowMapSampleSizes[lod]));
}
