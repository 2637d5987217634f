// Decals the game projects onto the world: a square of the given size, turned about the
// projection direction, handed to the render world with the current time.
#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "renderer/RenderWorld.h"

namespace {

// The decal square's corners in its own axes, with their texture coordinates.
const float decalCorners[4][5] = {
    {1.0f, 1.0f, 0.0f, 1.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 1.0f, 0.0f},
};

// Two unit vectors normal to a unit direction and to each other.
void NormalVectors(const vxVec3& dir, vxVec3& left, vxVec3& down) {
    const float d = dir.x * dir.x + dir.y * dir.y;
    if (d == 0.0f) {
        left = vxVec3(1.0f, 0.0f, 0.0f);
    } else {
        const float k = vxMath::InvSqrt(d);
        left = vxVec3(-dir.y * k, dir.x * k, 0.0f);
    }
    down = left.Cross(dir);
}

}  // namespace

void vxGameLocal::ProjectDecal(const vxVec3& origin, const vxVec3& dir, float depth, bool parallel, float size,
                               const char* material, float angle) {
    if (!g_decals.GetBool()) {
        return;
    }
    if (angle == 0.0f) {
        angle = random.RandomFloat() * vxMath::TwoPi;
    }
    float s, c;
    vxMath::SinCos16(angle, s, c);

    vxVec3 axisZ = dir;
    axisZ.Normalize();
    vxVec3 x0, y0;
    NormalVectors(axisZ, x0, y0);
    const vxVec3 axisX = x0 * c - y0 * s;
    const vxVec3 axisY = x0 * -s - y0 * c;

    const vxVec3 windingOrigin = origin + axisZ * depth;
    const vxVec3 projectionOrigin = parallel ? origin - axisZ * depth : origin;
    const float halfSize = size * 0.5f;
    vxFixedWinding winding;
    for (const float* corner : decalCorners) {
        const vxVec3 p = windingOrigin + (axisX * corner[0] + axisY * corner[1] + axisZ * corner[2]) * halfSize;
        winding.AddPoint(vxVec5(p.x, p.y, p.z, corner[3], corner[4]));
    }
    if (gameRenderWorld) {
        gameRenderWorld->ProjectDecalOntoWorld(winding, projectionOrigin, parallel, depth * 0.5f,
                                               FindMaterial(material), time);
    }
}
