// A render world of box-shaped areas joined by polygon portals, built in code, for the game PVS
// tests and benchmarks. Each portal hands out two sides whose windings face the area they
// leave, as a loaded map's do; areas are found by box containment; debug lines are recorded.
#ifndef VX_TESTS_GAME_PORTALWORLDDOUBLE_H
#define VX_TESTS_GAME_PORTALWORLDDOUBLE_H

#include <cmath>
#include <memory>
#include <vector>

#include "core/geometry/Winding.h"
#include "tests/support/RenderWorldDouble.h"

class vxPortalWorldDouble : public vxRenderWorldDouble {
public:
    struct line_t {
        vxVec4 color;
        vxVec3 start;
        vxVec3 end;
        int lifetime;
        bool depthTest;
    };
    std::vector<line_t> lines;
    std::vector<int> portalSkyAreas;

    int AddArea(const vxBounds& box) {
        areas.push_back(box);
        sides.emplace_back();
        return static_cast<int>(areas.size()) - 1;
    }

    // Joins two areas through a polygon; returns the portal handle (1-based).
    int AddPortal(int area1, int area2, const std::vector<vxVec3>& points) {
        auto front = std::make_unique<vxWinding>();
        for (const vxVec3& p : points) {
            front->AddPoint(p);
        }
        vxPlane plane;
        front->GetPlane(plane);
        if (plane.Distance(areas[area1].GetCenter()) < 0.0f) {
            front->ReverseSelf();
        }
        std::unique_ptr<vxWinding> back(front->Reverse());
        blocking.push_back(0);
        const int handle = static_cast<int>(blocking.size());
        sides[area1].push_back({area2, front.get(), handle});
        sides[area2].push_back({area1, back.get(), handle});
        windings.push_back(std::move(front));
        windings.push_back(std::move(back));
        return handle;
    }

    // A rectangle in the plane x = at (axis 0) or y = at (axis 1), spanning [lo, hi] in the
    // other horizontal axis and [zLo, zHi] in z.
    int AddWallPortal(int area1, int area2, int axis, float at, float lo, float hi, float zLo, float zHi) {
        std::vector<vxVec3> p;
        if (axis == 0) {
            p = {vxVec3(at, lo, zLo), vxVec3(at, hi, zLo), vxVec3(at, hi, zHi), vxVec3(at, lo, zHi)};
        } else {
            p = {vxVec3(lo, at, zLo), vxVec3(hi, at, zLo), vxVec3(hi, at, zHi), vxVec3(lo, at, zHi)};
        }
        return AddPortal(area1, area2, p);
    }

    // A regular polygon of n points in the plane x = at, about (y, z), turned by phase.
    int AddDiscPortal(int area1, int area2, float at, float y, float z, float radius, int n, float phase) {
        std::vector<vxVec3> p;
        for (int i = 0; i < n; i++) {
            const float a = phase + 6.28318530718f * static_cast<float>(i) / static_cast<float>(n);
            p.push_back(vxVec3(at, y + radius * std::cos(a), z + radius * std::sin(a)));
        }
        return AddPortal(area1, area2, p);
    }

    int NumAreas() const override { return static_cast<int>(areas.size()); }
    int NumPortals() const override { return static_cast<int>(blocking.size()); }
    int NumPortalsInArea(int areaNum) override { return static_cast<int>(sides[areaNum].size()); }
    portalInfo_t GetPortal(int areaNum, int portalNum) override {
        const side_t& s = sides[areaNum][portalNum];
        portalInfo_t info;
        info.areas[0] = areaNum;
        info.areas[1] = s.target;
        info.winding = s.winding;
        info.blockingMask = blocking[s.handle - 1];
        info.portalHandle = s.handle;
        return info;
    }
    void SetPortalState(int portal, int blockingBits) override { blocking[portal - 1] = blockingBits; }
    int GetPortalState(int portal) override { return blocking[portal - 1]; }

    int PointInArea(const vxVec3& point) const override {
        for (size_t i = 0; i < areas.size(); i++) {
            if (Inside(areas[i], point)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int BoundsInAreas(const vxBounds& bounds, int* out, int maxAreas) const override {
        int n = 0;
        for (size_t i = 0; i < areas.size() && n < maxAreas; i++) {
            if (Overlap(areas[i], bounds)) {
                out[n++] = static_cast<int>(i);
            }
        }
        return n;
    }
    bool CheckAreaForPortalSky(int areaNum) override {
        for (int a : portalSkyAreas) {
            if (a == areaNum) {
                return true;
            }
        }
        return false;
    }
    void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, const int lifetime,
                   const bool depthTest) override {
        lines.push_back({color, start, end, lifetime, depthTest});
    }

    const vxBounds& Area(int i) const { return areas[i]; }

private:
    static bool Inside(const vxBounds& b, const vxVec3& p) {
        return p.x >= b[0].x && p.x <= b[1].x && p.y >= b[0].y && p.y <= b[1].y && p.z >= b[0].z && p.z <= b[1].z;
    }
    static bool Overlap(const vxBounds& a, const vxBounds& b) {
        return a[0].x < b[1].x && b[0].x < a[1].x && a[0].y < b[1].y && b[0].y < a[1].y && a[0].z < b[1].z &&
               b[0].z < a[1].z;
    }
    struct side_t {
        int target;
        const vxWinding* winding;
        int handle;
    };
    std::vector<vxBounds> areas;
    std::vector<std::vector<side_t>> sides;
    std::vector<int> blocking;
    std::vector<std::unique_ptr<vxWinding>> windings;
};

#endif
