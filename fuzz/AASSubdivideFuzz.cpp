// libFuzzer target of the AAS compiler's subdivisions: terrains of boxes from the input bytes
// (steps of any height, pits, slopes near the floor limit, floating slabs, thin ridges) go
// through the brush BSP, the gravitational subdivision, portal merging and melting and the
// ledge subdivision. After each stage every portal must lie in the lists of both its nodes, its
// winding stay convex within 0.1, and every open leaf carry at most one of the floor and gap
// flags. Drop errors are caught; anything else is a finding.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "tests/support/BoxMap.h"
#include "tests/support/BoxMapAASBrushes.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
};

vxFuzzFiles files;

bool Start() {
    StartFuzzEngineCore(&files);
    return true;
}

bool Listed(const vxBrushBSPTreeNode* node, const vxBrushBSPPortal* portal) {
    for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        if (p == portal) {
            return true;
        }
    }
    return false;
}

// How far the winding's deepest point lies inside the boundary of the points' convex hull, in
// the plane: 0 for a convex winding.
float DepthInsideHull(const vxWinding& w, const vxVec3& normal) {
    vxVec3 u = std::fabs(normal.x) < 0.9f ? vxVec3(1, 0, 0).Cross(normal) : vxVec3(0, 1, 0).Cross(normal);
    u.Normalize();
    const vxVec3 v = normal.Cross(u);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        const vxVec3 p(w[i].x, w[i].y, w[i].z);
        points.push_back({u * p, v * p});
    }
    std::vector<std::pair<double, double>> sorted(points);
    std::sort(sorted.begin(), sorted.end());
    auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                    const std::pair<double, double>& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // Andrew's monotone chain.
    std::vector<std::pair<double, double>> hull(2 * sorted.size());
    size_t k = 0;
    for (size_t i = 0; i < sorted.size(); i++) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) {
            k--;
        }
        hull[k++] = sorted[i];
    }
    for (size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], sorted[i]) <= 0) {
            k--;
        }
        hull[k++] = sorted[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    if (hull.size() < 3) {
        return 0.0f;
    }
    double deepest = 0.0;
    for (const auto& p : points) {
        double nearest = 1e30;
        for (size_t i = 0; i < hull.size(); i++) {
            const auto& a = hull[i];
            const auto& b = hull[(i + 1) % hull.size()];
            const double dx = b.first - a.first, dy = b.second - a.second;
            const double length2 = dx * dx + dy * dy;
            double t = length2 > 0.0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / length2 : 0.0;
            t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
            const double ex = a.first + t * dx - p.first, ey = a.second + t * dy - p.second;
            const double d2 = ex * ex + ey * ey;
            nearest = d2 < nearest ? d2 : nearest;
        }
        deepest = nearest > deepest ? nearest : deepest;
    }
    return static_cast<float>(std::sqrt(deepest));
}

// Each portal is in both nodes' lists, its winding convex, and no leaf is floor and gap.
void CheckTree(const vxBrushBSPTreeNode* node) {
    std::vector<const vxBrushBSPTreeNode*> stack{node};
    while (!stack.empty()) {
        const vxBrushBSPTreeNode* n = stack.back();
        stack.pop_back();
        if (!n) {
            continue;
        }
        if (n->children[0] || n->children[1]) {
            for (const vxBrushBSPTreeNode* c : n->children) {
                if (c && c->parent == n) {
                    stack.push_back(c);
                }
            }
            continue;
        }
        if ((n->flags & AREA_FLOOR) && (n->flags & AREA_GAP)) {
            abort();
        }
        for (const vxBrushBSPPortal* p = n->portals; p; p = p->next[p->SideOf(n)]) {
            if (!p->nodes[0] || !p->nodes[1] || !Listed(p->nodes[0], p) || !Listed(p->nodes[1], p)) {
                abort();
            }
            const vxWinding& w = *p->winding;
            // Convex within the melt's tolerance: every point lies on the boundary of the
            // points' convex hull or within 0.1 of it. (A point a melt inserts within 0.1 of an
            // edge leaves a short edge whose line the far points may miss by more.)
            const float depth = DepthInsideHull(w, p->plane.Normal());
            const float slack = 0.1f + 1e-4f * w.GetCenter().Length();
            if (depth > slack) {
                fprintf(stderr, "winding not convex: a point %f inside the hull\n", depth);
                w.Print();
                abort();
            }
        }
    }
}

void BrushesFromBytes(vxFuzzBytes& in, vxBrushChain& chain) {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(256, 256, 128), 16.0f, "wall");
    const int pieces = in.Byte() & 15;
    for (int i = 0; i < pieces; i++) {
        // One read a statement: the order of a call's arguments is the compiler's choice.
        vxVec3 mins, size;
        mins.x = in.Byte();
        mins.y = in.Byte();
        mins.z = (in.Byte() & 63) * 1.0f;
        size.x = 1.0f + (in.Byte() & 63);
        size.y = 1.0f + (in.Byte() & 63);
        size.z = 1.0f + (in.Byte() & 31);
        const int kind = in.Byte() & 3;
        if (kind == 0) {
            map.AddBox(0, mins, mins + size, "box");
            continue;
        }
        // A ramp: a box whose top is cut by a slope near the floor limit.
        vxBoxMap::brush_t ramp;
        const float rise = 0.2f + (in.Byte() / 255.0f) * 1.6f;
        vxVec3 n(-rise, 0.0f, 1.0f);
        n.Normalize();
        ramp.planes = {vxPlane(1, 0, 0, -(mins.x + size.x)),
                       vxPlane(-1, 0, 0, mins.x),
                       vxPlane(0, 1, 0, -(mins.y + size.y)),
                       vxPlane(0, -1, 0, mins.y),
                       vxPlane(0, 0, -1, mins.z),
                       vxPlane(n, -(n * (mins + vxVec3(0, 0, size.z))))};
        ramp.materials.assign(6, "ramp");
        map.AddBrush(0, ramp);
    }
    vxBoxMapAASBrushes(map, AREACONTENTS_IMPASSABLE, chain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    testCommon.Reset();
    vxAASSettings settings;
    settings.SetGravity(vxVec3(0, 0, -1066));
    settings.minFloorCos = 0.5f + (in.Byte() / 255.0f) * 0.45f;
    settings.maxStepHeight = 4.0f + (in.Byte() & 31);
    settings.boundingBoxes[0] = vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));
    vxAASBuild build;
    build.typeSettings = &settings;
    vxBrushChain chain;
    BrushesFromBytes(in, chain);
    try {
        for (vxBrush* b = chain.head; b; b = b->next) {
            b->ExpandForAxialBox(settings.boundingBoxes[0]);
        }
        vxBrushBSP bsp;
        bsp.BuildFromBrushes(chain, AREACONTENTS_IMPASSABLE, vxAASBuild::BrushesHaveEqualContents);
        bsp.Portalize();
        // The outside box is solid: every leaf is inside.
        bsp.outside->contents = AREACONTENTS_IMPASSABLE;
        build.GravitationalSubdivision(bsp);
        CheckTree(bsp.root);
        bsp.MergePortals(AREACONTENTS_IMPASSABLE);
        CheckTree(bsp.root);
        bsp.MeltPortals(AREACONTENTS_IMPASSABLE);
        CheckTree(bsp.root);
        build.LedgeSubdivision(bsp);
        CheckTree(bsp.root);
    } catch (const vxTestError&) {
    }
    chain.DeleteAll();
    return 0;
}
