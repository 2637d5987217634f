// vxPlaneTable: the planes of a compile numbered in opposite pairs (plane n ^ 1 is plane n
// facing the other way) with a hash on the distance, so equal planes share one number. The map
// compiler and the AAS compiler number every plane through it.
#ifndef VX_TOOLS_MAPCOMPILER_PLANETABLE_H
#define VX_TOOLS_MAPCOMPILER_PLANETABLE_H

#include <cmath>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/math/Math.h"
#include "core/math/Plane.h"

class vxPlaneTable {
public:
    static const int HASH_SIZE = 1024;

    explicit vxPlaneTable(int granularity = 16) : planes(granularity), hash(HASH_SIZE, HASH_SIZE) {}

    // The number of an equal plane (distance and every normal component within the
    // epsilons, inclusive), or of the plane added now together with its opposite.
    int FindOrAddPlane(const vxPlane& plane, float normalEps, float distEps) {
        const int key = HashKey(plane);
        for (int k = key - 1; k <= key + 1; k++) {
            for (int i = hash.First(k); i >= 0; i = hash.Next(i)) {
                if (Matches(planes[i], plane, normalEps, distEps)) {
                    return i;
                }
            }
        }
        // An exact negative axis is stored second, so its positive twin keeps the even number.
        if (IsNegativeAxis(plane)) {
            const int first = planes.Append(-plane);
            hash.Add(key, first);
            hash.Add(key, planes.Append(plane));
            return first + 1;
        }
        const int first = planes.Append(plane);
        hash.Add(key, first);
        hash.Add(key, planes.Append(-plane));
        return first;
    }

    // Empties the list and releases its storage and the hash; the growth step stays.
    void Clear() {
        planes.Clear();
        hash.Free();
    }
    void SetGranularity(int granularity) { planes.SetGranularity(granularity); }
    int GetGranularity() const { return planes.GetGranularity(); }

    int Num() const { return planes.Num(); }
    const vxPlane& operator[](int planeNum) const { return planes[planeNum]; }
    const vxHashIndex& Hash() const { return hash; }

private:
    // Bounded so that the neighbouring keys stay in range for any distance.
    static int HashKey(const vxPlane& plane) {
        const int key = vxMath::FloatToIntSat(std::fabs(plane.d) * 0.125f);
        return key < (1 << 30) ? key : (1 << 30);
    }
    // Exactly one non-zero normal component, and it is negative.
    static bool IsNegativeAxis(const vxPlane& p) {
        const int nonZero = (p.a != 0.0f) + (p.b != 0.0f) + (p.c != 0.0f);
        return nonZero == 1 && (p.a < 0.0f || p.b < 0.0f || p.c < 0.0f);
    }
    static bool Matches(const vxPlane& p, const vxPlane& q, float normalEps, float distEps) {
        return std::fabs(p.d - q.d) <= distEps && std::fabs(p.a - q.a) <= normalEps &&
               std::fabs(p.b - q.b) <= normalEps && std::fabs(p.c - q.c) <= normalEps;
    }

    vxList<vxPlane> planes;
    vxHashIndex hash;
};

#endif
