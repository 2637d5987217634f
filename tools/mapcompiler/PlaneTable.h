// vxPlaneTable: the planes of a compile numbered in opposite pairs (plane n ^ 1 is plane n
// facing the other way) with a hash on the distance, so equal planes share one number. The map
// compiler and the AAS compiler number every plane through it.
#ifndef VX_TOOLS_MAPCOMPILER_PLANETABLE_H
#define VX_TOOLS_MAPCOMPILER_PLANETABLE_H

#include <cmath>
#include <cstdint>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/math/Math.h"
#include "core/math/Plane.h"

class vxPlaneTable {
public:
    static const int HASH_SIZE = 1024;
    static const int CELL_HASH_SIZE = 1024;  // to start with; grows with the planes

    explicit vxPlaneTable(int granularity = 16)
        : planes(granularity), hash(HASH_SIZE, HASH_SIZE), cellHash(CELL_HASH_SIZE, HASH_SIZE) {}

    // The number of an equal plane (distance and every normal component within the
    // epsilons, inclusive), or of the plane added now together with its opposite. Of several
    // equal planes the first found walking the chains of the distance keys key - 1, key and
    // key + 1, each newest first, is the one returned.
    int FindOrAddPlane(const vxPlane& plane, float normalEps, float distEps) {
        const int key = HashKey(plane);
        const int found = CellIndexed(plane.d, distEps) ? FindByCells(plane, key, normalEps, distEps)
                                                        : FindByChains(plane, key, normalEps, distEps);
        if (found >= 0) {
            return found;
        }
        // An exact negative axis is stored second, so its positive twin keeps the even number.
        const bool negativeAxis = IsNegativeAxis(plane);
        const int first = Add(negativeAxis ? -plane : plane, key);
        Add(negativeAxis ? plane : -plane, key);
        return negativeAxis ? first + 1 : first;
    }

    // The same answer as FindOrAddPlane's search, by the distance chains alone; -1 for none.
    int FindByChains(const vxPlane& plane, int key, float normalEps, float distEps) const {
        for (int k = key - 1; k <= key + 1; k++) {
            for (int i = hash.First(k); i >= 0; i = hash.Next(i)) {
                if (Matches(planes[i], plane, normalEps, distEps)) {
                    return i;
                }
            }
        }
        return -1;
    }

    // Empties the list and releases its storage and the hashes; the growth step stays.
    void Clear() {
        planes.Clear();
        hash.Free();
        cellHash.Free();
        cellHash.Init(CELL_HASH_SIZE, HASH_SIZE);
    }
    void SetGranularity(int granularity) { planes.SetGranularity(granularity); }
    int GetGranularity() const { return planes.GetGranularity(); }

    int Num() const { return planes.Num(); }
    const vxPlane& operator[](int planeNum) const { return planes[planeNum]; }

    // Bounded so that the neighbouring keys stay in range for any distance.
    static int HashKey(const vxPlane& plane) {
        const int key = vxMath::FloatToIntSat(std::fabs(plane.d) * 0.125f);
        return key < (1 << 30) ? key : (1 << 30);
    }

private:
    // Planes are also hashed on their distance in cells of CELL_SIZE, so a lookup only looks at
    // the planes of nearly the same distance; the distance chains above decide which of several
    // equal planes is returned, and this search picks the same one.
    static constexpr float CELL_SIZE = 0.02f;
    static bool CellIndexed(float d, float distEps) { return std::fabs(d) < 1e12f && distEps * 2.0f <= CELL_SIZE; }
    static int64_t CellOf(float d) { return static_cast<int64_t>(std::floor(d / CELL_SIZE)); }
    static int CellKey(int64_t cell) { return static_cast<int>((static_cast<uint64_t>(cell) * 0x9E3779B1u) >> 7); }

    int FindByCells(const vxPlane& plane, int key, float normalEps, float distEps) const {
        int best = -1;
        int bestOffset = 2;
        const int64_t cell = CellOf(plane.d);
        for (int64_t c = cell - 1; c <= cell + 1; c++) {
            for (int i = cellHash.First(CellKey(c)); i >= 0; i = cellHash.Next(i)) {
                if (!Matches(planes[i], plane, normalEps, distEps)) {
                    continue;
                }
                // The chains are walked key - 1 first, and each runs from its newest entry.
                const int offset = HashKey(planes[i]) - key;
                if (offset < bestOffset || (offset == bestOffset && i > best)) {
                    best = i;
                    bestOffset = offset;
                }
            }
        }
        return best;
    }

    int Add(const vxPlane& plane, int key) {
        const int n = planes.Append(plane);
        hash.Add(key, n);
        if (n >= cellHash.GetHashSize() * 2 && cellHash.GetHashSize() < (1 << 20)) {
            RebuildCellHash(cellHash.GetHashSize() * 8);
        }
        if (CellIndexed(plane.d, 0.0f)) {
            cellHash.Add(CellKey(CellOf(plane.d)), n);
        }
        return n;
    }
    // Keeps the cell chains short as the table grows.
    void RebuildCellHash(int hashSize) {
        cellHash.Free();
        cellHash.Init(hashSize, planes.Num() > HASH_SIZE ? planes.Num() : HASH_SIZE);
        for (int i = 0; i < planes.Num() - 1; i++) {
            if (CellIndexed(planes[i].d, 0.0f)) {
                cellHash.Add(CellKey(CellOf(planes[i].d)), i);
            }
        }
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
    vxHashIndex hash;      // on the distance key, as the lookup order is defined
    vxHashIndex cellHash;  // on the distance cell, for speed
};

#endif
