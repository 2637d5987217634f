// The welding of one builder call: positions and texture coordinates remapped to the first
// earlier vector within the slop settings. Kept apart from the triangle-surface code.
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/world/RenderCommon.h"

// Gives each vector the index of the one that stands for it, so that corners can later be matched
// by index instead of by distance. A Weld call sizes its grid to its own input and then enters the
// vectors in order; a partial load or an empty input skips the grid and maps each vector to
// itself. The returned array belongs to this object and lasts until the next call of the same
// method or the destructor.
vxWeldState::vxWeldState()
    : positionGrid(new vxNearVectorGrid3),
      texCoordGrid(new vxNearVectorGrid2),
      positionRemap(nullptr),
      texCoordRemap(nullptr) {}

vxWeldState::~vxWeldState() {
    delete positionGrid;
    delete texCoordGrid;
    if (positionRemap) {
        R_StaticFree(positionRemap);
    }
    if (texCoordRemap) {
        R_StaticFree(texCoordRemap);
    }
}

const int* vxWeldState::WeldPositions(const vxVec3* positions, int count, bool partialLoad) {
    if (positionRemap) {
        R_StaticFree(positionRemap);
    }
    // An empty input still allocates one int, so a request for zero bytes is never made.
    positionRemap = static_cast<int*>(R_StaticAlloc((count > 0 ? count : 1) * static_cast<int>(sizeof(int))));
    if (partialLoad || count == 0) {
        for (int j = 0; j < count; j++) {
            positionRemap[j] = j;
        }
        return positionRemap;
    }
    const float eps = r_slopVertex.GetFloat();
    vxVec3 mins, maxs;
    simdProcessor->MinMax(mins, maxs, positions, count);
    // The margin keeps the outermost vectors off the grid's edge and gives a flat mesh some
    // thickness: with a slop of 0.01 the box grows by 0.64 on each side.
    const vxVec3 widen(64.0f * eps, 64.0f * eps, 64.0f * eps);
    positionGrid->Init(mins - widen, maxs + widen);
    for (int j = 0; j < count; j++) {
        positionRemap[j] = positionGrid->FindOrAdd(positions, j, eps);
    }
    return positionRemap;
}

const int* vxWeldState::WeldTexCoords(const vxVec2* texCoords, int count, bool partialLoad) {
    if (texCoordRemap) {
        R_StaticFree(texCoordRemap);
    }
    texCoordRemap = static_cast<int*>(R_StaticAlloc((count > 0 ? count : 1) * static_cast<int>(sizeof(int))));
    if (partialLoad || count == 0) {
        for (int j = 0; j < count; j++) {
            texCoordRemap[j] = j;
        }
        return texCoordRemap;
    }
    const float eps = r_slopTexCoord.GetFloat();
    vxVec2 mins, maxs;
    simdProcessor->MinMax(mins, maxs, texCoords, count);
    const vxVec2 widen(64.0f * eps, 64.0f * eps);
    texCoordGrid->Init(mins - widen, maxs + widen);
    for (int j = 0; j < count; j++) {
        texCoordRemap[j] = texCoordGrid->FindOrAdd(texCoords, j, eps);
    }
    return texCoordRemap;
}
