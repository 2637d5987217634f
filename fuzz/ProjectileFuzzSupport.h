// What the projectile fuzz targets share: a clip world without geometry, so launched bodies fly
// and every trace runs free.
#ifndef VX_FUZZ_PROJECTILEFUZZSUPPORT_H
#define VX_FUZZ_PROJECTILEFUZZSUPPORT_H

#include "collision/CollisionModel.h"
#include "core/math/Vector.h"
#include "tests/support/EmptyCollisionWorld.h"

namespace {

vxEmptyCollisionWorld emptyCollision;

}  // namespace

#endif
