// The welding grids of the surface builders: a vector is looked up in the cells around it
// (shifted by half a cell, so a neighbour across a cell border is found too) and added to its
// own cell when no earlier representative lies within the distance.
#include <cmath>

#include "core/math/Math.h"
#include "renderer/ModelLocal.h"

namespace {

const int GRID_CELLS = 32;

// Cell coordinate of a value; far-off values are kept near the grid, so the keys cannot
// overflow.
int CellCoordinate(float offset, float scale) {
    int k = vxMath::FloatToIntSat(offset * scale);
    if (k < -2) {
        k = -2;
    } else if (k > GRID_CELLS + 1) {
        k = GRID_CELLS + 1;
    }
    return k;
}

bool Near(const vxVec3& a, const vxVec3& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

bool Near(const vxVec2& a, const vxVec2& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

}  // namespace

void vxNearVectorGrid3::Init(const vxVec3& minimum, const vxVec3& maximum) {
    hash.FreeAndResize(GRID_CELLS * GRID_CELLS * GRID_CELLS, 1024);
    min = minimum;
    max = maximum;
    cellCount = GRID_CELLS;
    for (int a = 0; a < 3; a++) {
        cellScale[a] = static_cast<float>(GRID_CELLS) / (maximum[a] - minimum[a]);
        halfCell[a] = (maximum[a] - minimum[a]) / 64.0f;
    }
}

int vxNearVectorGrid3::FindOrAdd(const vxVec3* vectors, int j, float eps) {
    const vxVec3& v = vectors[j];
    int k[3];
    for (int a = 0; a < 3; a++) {
        k[a] = CellCoordinate(v[a] - min[a] - halfCell[a], cellScale[a]);
    }
    for (int c = 0; c < 8; c++) {
        const int key = ((k[0] + (c & 1)) * cellCount + (k[1] + ((c >> 1) & 1))) * cellCount + (k[2] + ((c >> 2) & 1));
        for (int i = hash.First(key); i >= 0; i = hash.Next(i)) {
            if (Near(vectors[i], v, eps)) {
                return i;
            }
        }
    }
    for (int a = 0; a < 3; a++) {
        k[a] = CellCoordinate(v[a] - min[a], cellScale[a]);
    }
    hash.Add((k[0] * cellCount + k[1]) * cellCount + k[2], j);
    return j;
}

void vxNearVectorGrid2::Init(const vxVec2& minimum, const vxVec2& maximum) {
    hash.FreeAndResize(GRID_CELLS * GRID_CELLS, 1024);
    min = minimum;
    max = maximum;
    cellCount = GRID_CELLS;
    for (int a = 0; a < 2; a++) {
        cellScale[a] = static_cast<float>(GRID_CELLS) / (maximum[a] - minimum[a]);
        halfCell[a] = (maximum[a] - minimum[a]) / 64.0f;
    }
}

int vxNearVectorGrid2::FindOrAdd(const vxVec2* vectors, int j, float eps) {
    const vxVec2& v = vectors[j];
    int k[2];
    for (int a = 0; a < 2; a++) {
        k[a] = CellCoordinate(v[a] - min[a] - halfCell[a], cellScale[a]);
    }
    for (int c = 0; c < 4; c++) {
        const int key = (k[0] + (c & 1)) * cellCount + (k[1] + ((c >> 1) & 1));
        for (int i = hash.First(key); i >= 0; i = hash.Next(i)) {
            if (Near(vectors[i], v, eps)) {
                return i;
            }
        }
    }
    for (int a = 0; a < 2; a++) {
        k[a] = CellCoordinate(v[a] - min[a], cellScale[a]);
    }
    hash.Add(k[0] * cellCount + k[1], j);
    return j;
}
