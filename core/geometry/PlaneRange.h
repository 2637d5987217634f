// The running tests behind PlaneDistance and PlaneSide of the point sets (windings and
// surfaces): each takes the points' signed distances one at a time and may stop early.
#ifndef VX_CORE_GEOMETRY_PLANERANGE_H
#define VX_CORE_GEOMETRY_PLANERANGE_H

#include <cmath>

#include "core/math/Math.h"
#include "core/math/Plane.h"

// The range of the distances. The sign tests read sign bits, so a distance of -0 counts as
// behind; once the range holds points on both sides the distance is 0 whatever follows.
struct vxPlaneRange {
    float min = vxMath::Infinity;
    float max = -vxMath::Infinity;

    // True once the points lie on both sides.
    bool Add(float d) {
        if (d < min) {
            min = d;
        }
        if (d > max) {
            max = d;
        }
        return std::signbit(min) && !std::signbit(max);
    }

    // The smallest distance in front, the largest behind, or 0 across the plane.
    float Distance() const {
        if (!std::signbit(min)) {
            return min;
        }
        if (std::signbit(max)) {
            return max;
        }
        return 0.0f;
    }
};

// Which sides the points lie on, beyond the epsilon band around the plane.
struct vxPlaneSides {
    bool front = false;
    bool back = false;

    // True once the points lie on both sides.
    bool Add(float d, float epsilon) {
        if (d < -epsilon) {
            back = true;
        } else if (d > epsilon) {
            front = true;
        }
        return front && back;
    }

    int Side() const {
        if (front && back) {
            return PLANESIDE_CROSS;
        }
        if (back) {
            return PLANESIDE_BACK;
        }
        if (front) {
            return PLANESIDE_FRONT;
        }
        return PLANESIDE_ON;
    }
};

#endif
