// The view flood on room grids with every, half or a random part of the portals open, against a
// plain walk of every portal path that clips each portal with the generic winding clip and tests
// every light and entity at every step: the areas reached, their rectangles and the view's lights
// and entities with their scissors must come out the same, to the pixel and in the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

vxVec3 PointOf(const vxVec5& p) { return vxVec3(p.x, p.y, p.z); }

bool SameRect(const vxScreenRect& a, const vxScreenRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

std::string RectText(const vxScreenRect& r) {
    std::ostringstream out;
    out << "(" << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2 << ")";
    return out.str();
}

// The planes through the origin and the edges of a clipped portal, the way a flood step makes them.
void EdgePlanes(const vxWinding& w, const vxVec3& origin, portalChain_t& step) {
    step.numPlanes = 0;
    for (int i = 0; i < w.GetNumPoints() && i < MAX_PORTAL_PLANES; i++) {
        const vxVec3 a = PointOf(w[i]), b = PointOf(w[(i + 1) % w.GetNumPoints()]);
        vxVec3 n = (origin - b).Cross(origin - a);
        const float length = n.Length();
        if (length < 0.01f) {
            continue;
        }
        n *= 1.0f / length;
        for (int k = 0; k < 3; k++) {
            const int j = (k + 1) % 3, l = (k + 2) % 3;
            if (n[j] == 0.0f && n[l] == 0.0f) {
                n[k] = n[k] > 0.0f ? 1.0f : -1.0f;
                break;
            }
            if (fabsf(n[k]) == 1.0f) {
                n[j] = n[l] = 0.0f;
                break;
            }
        }
        step.planes[step.numPlanes++] = vxPlane(n, -(n * origin));
    }
}

bool InChain(const areaPortal_t* p, const portalChain_t* chain) {
    for (; chain; chain = chain->parent) {
        if (chain->side == p) {
            return true;
        }
    }
    return false;
}

// The portal's winding cut to the inside of every plane of the chain; false when nothing is left.
bool ClipToChain(const areaPortal_t* p, const portalChain_t& chain, vxFixedWinding& w) {
    w = *p->winding;
    for (int i = 0; i < chain.numPlanes; i++) {
        if (!w.ClipInPlace(-chain.planes[i], 0.0f)) {
            return false;
        }
    }
    return w.GetNumPoints() > 0;
}

// The areas a light's flood links, once for every path through portals (open or closed) that
// reaches them.
void LightWalk(const vxRenderWorldLocal* world, const vxRenderLightLocal* light, int areaNum,
               const portalChain_t& chain, std::vector<int>& areas) {
    areas.push_back(areaNum);
    const vxVec3& origin = light->globalLightOrigin;
    for (const areaPortal_t* p = world->worldAreas[areaNum].firstPortal; p; p = p->nextInArea) {
        const float d = p->plane.Distance(origin);
        if (d < -0.1f || InChain(p, &chain)) {
            continue;
        }
        portalChain_t next = chain;
        next.side = p;
        next.parent = &chain;
        if (d < 1.0f) {
            LightWalk(world, light, p->targetArea, next, areas);
            continue;
        }
        vxFixedWinding w;
        if (!ClipToChain(p, chain, w)) {
            continue;
        }
        EdgePlanes(w, origin, next);
        LightWalk(world, light, p->targetArea, next, areas);
    }
}

// What the view sees, gathered by walking every portal path with no shortcut.
struct floodReference_t {
    const vxRenderWorldLocal* world;
    const viewDef_t* view;
    vxVec3 origin;
    int lightCulling = 3;
    std::vector<bool> reached;
    std::vector<vxScreenRect> areaRects;
    std::vector<const vxRenderEntityLocal*> entities;  // in the order first seen
    std::map<const vxRenderEntityLocal*, vxScreenRect> entityRects;
    std::vector<const vxRenderLightLocal*> lights;
    std::map<const vxRenderLightLocal*, vxScreenRect> lightRects;

    template <class T>
    static void Add(const T* def, const vxScreenRect& rect, std::vector<const T*>& order,
                    std::map<const T*, vxScreenRect>& rects) {
        auto it = rects.find(def);
        if (it == rects.end()) {
            order.push_back(def);
            vxScreenRect r;
            r.Clear();
            it = rects.emplace(def, r).first;
        }
        it->second.Union(rect);
    }

    // The light culling modes: 1 tests the corners of the light's volume against each plane,
    // 2 and up clip the volume's faces that look at the viewer.
    bool LightOutside(const vxRenderLightLocal* light, const portalChain_t& chain) const {
        const int numPlanes = chain.numPlanes - 1;
        if (lightCulling == 1) {
            for (int j = 0; j < numPlanes; j++) {
                int outside = 0;
                for (int v = 0; v < light->frustumTris->numVerts; v++) {
                    outside += chain.planes[j].Distance(light->frustumTris->verts[v].position) >= 0.0f;
                }
                if (outside == light->frustumTris->numVerts) {
                    return true;
                }
            }
            return false;
        }
        for (int i = 0; i < 6; i++) {
            if (light->frustum[i].Distance(origin) >= 0.0f || !light->frustumWindings[i]) {
                continue;
            }
            vxFixedWinding w = *light->frustumWindings[i];
            bool left = true;
            for (int j = 0; j < numPlanes && left; j++) {
                left = w.ClipInPlace(-chain.planes[j], 0.1f);
            }
            if (left && w.GetNumPoints() > 0) {
                return false;
            }
        }
        return true;
    }

    void Collect(int areaNum, const portalChain_t& chain) {
        const worldArea_t& area = world->worldAreas[areaNum];
        for (const areaReference_t* ref = area.entityRefs.areaNext; ref != &area.entityRefs; ref = ref->areaNext) {
            if (!R_CullLocalBounds(ref->entity->referenceBounds, ref->entity->modelMatrix, chain.numPlanes,
                                   chain.planes)) {
                Add<vxRenderEntityLocal>(ref->entity, chain.rect, entities, entityRects);
            }
        }
        for (const areaReference_t* ref = area.lightRefs.areaNext; ref != &area.lightRefs; ref = ref->areaNext) {
            const vxRenderLightLocal* light = ref->light;
            if (!backEndChosen && lightCulling > 2 && !light->parms.noShadows && light->lightShader &&
                R_LightMaterialCastsShadows(light->lightShader) && light->areaNum != -1 &&
                !view->areaReachable[light->areaNum]) {
                continue;
            }
            if (!LightOutside(light, chain)) {
                Add<vxRenderLightLocal>(light, chain.rect, lights, lightRects);
            }
        }
    }

    vxScreenRect RectOf(const vxWinding& w) const {
        const float width = static_cast<float>(view->viewport.x2 - view->viewport.x1);
        const float height = static_cast<float>(view->viewport.y2 - view->viewport.y1);
        vxScreenRect rect;
        rect.Clear();
        for (int i = 0; i < w.GetNumPoints(); i++) {
            vxVec3 ndc;
            R_GlobalToNormalizedDeviceCoords(PointOf(w[i]), ndc);
            rect.AddPoint((ndc.x + 1.0f) * 0.5f * width, (ndc.y + 1.0f) * 0.5f * height);
        }
        rect.Expand();
        return rect;
    }

    void Walk(int areaNum, const portalChain_t& chain) {
        reached[static_cast<size_t>(areaNum)] = true;
        Collect(areaNum, chain);
        areaRects[static_cast<size_t>(areaNum)].Union(chain.rect);
        for (const areaPortal_t* p = world->worldAreas[areaNum].firstPortal; p; p = p->nextInArea) {
            const float d = p->plane.Distance(origin);
            if ((p->pair->blockingMask & PS_BLOCK_VIEW) || d < -0.1f || InChain(p, &chain)) {
                continue;
            }
            portalChain_t next = chain;
            next.side = p;
            next.parent = &chain;
            if (d < 1.0f) {
                Walk(p->targetArea, next);
                continue;
            }
            vxFixedWinding w;
            if (!ClipToChain(p, chain, w)) {
                continue;
            }
            next.rect = RectOf(w);
            next.rect.Intersect(chain.rect);
            EdgePlanes(w, origin, next);
            next.planes[next.numPlanes++] = p->plane;
            Walk(p->targetArea, next);
        }
    }

    void Run(const vxRenderWorldLocal* w, const viewDef_t* v) {
        world = w;
        view = v;
        origin = v->renderView.viewOrigin;
        reached.assign(static_cast<size_t>(w->NumAreas()), false);
        vxScreenRect empty;
        empty.Clear();
        areaRects.assign(static_cast<size_t>(w->NumAreas()), empty);
        portalChain_t first = {};
        first.rect = v->scissor;
        first.numPlanes = 5;
        for (int i = 0; i < 5; i++) {
            first.planes[i] = v->frustumPlanes[i];
        }
        Walk(v->viewArea, first);
    }
};

struct viewCase_t {
    float x, y, z;
    float yaw, pitch;
};

struct RenderWorldFloodTest : RenderDefsFixture {
    viewDef_t view = {};
    vxMaterial shadowing;  // casts shadows, so the reachable-area rule applies
    int savedLightCulling = r_useLightCulling.GetInteger();

    void SetUp() override {
        RenderDefsFixture::SetUp();
        R_InitFrameData();
        world->FreeWorld();
    }
    void TearDown() override {
        r_useLightCulling.SetInteger(savedLightCulling);
        tr.viewDef = nullptr;
        R_ShutdownFrameData();
        RenderDefsFixture::TearDown();
    }

    // Boxes and point lights scattered over an n x n grid, every other light shadowing.
    void Populate(int n, int entities, int lights) {
        std::mt19937 rng(19);
        std::uniform_real_distribution<float> along(8.0f, n * 64.0f - 8.0f), height(8.0f, 56.0f);
        for (int i = 0; i < entities; i++) {
            renderEntity_t re = EntityAt(box.get(), vxVec3(along(rng), along(rng), height(rng)));
            world->AddEntityDef(&re);
        }
        for (int i = 0; i < lights; i++) {
            renderLight_t rl = PointLightAt(vxVec3(along(rng), along(rng), height(rng)), 70.0f);
            if (i % 2) {
                rl.shader = &shadowing;
            }
            world->AddLightDef(&rl);
        }
    }

    // Opens each portal with the given chance in a hundred.
    void OpenPortals(int openPercent, unsigned seed) {
        std::mt19937 rng(seed);
        for (int p = 1; p <= world->NumPortals(); p++) {
            world->SetPortalState(p, static_cast<int>(rng() % 100) < openPercent ? PS_BLOCK_NONE : PS_BLOCK_VIEW);
        }
    }

    void Flood(const viewCase_t& c) {
        R_ToggleFrameData();
        view = {};
        view.renderView.width = 640;
        view.renderView.height = 480;
        view.renderView.fov_x = 90.0f;
        view.renderView.fov_y = 74.0f;
        const vxVec3 origin(c.x, c.y, c.z);
        view.renderView.viewOrigin = origin;
        const float yaw = c.yaw * vxMath::Pi / 180.0f, pitch = c.pitch * vxMath::Pi / 180.0f;
        const vxVec3 forward(cosf(yaw) * cosf(pitch), sinf(yaw) * cosf(pitch), -sinf(pitch));
        const vxVec3 left(-sinf(yaw), cosf(yaw), 0.0f);
        view.renderView.viewAxis[0] = forward;
        view.renderView.viewAxis[1] = left;
        view.renderView.viewAxis[2] = forward.Cross(left);
        view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
        view.scissor = {0, 0, 639, 479, 0.0f, 1.0f};
        view.areaOrigin = origin;
        view.world = world;
        tr.viewDef = &view;
        R_BuildViewMatrix(&view);
        R_BuildViewFrustum(&view);
        R_BuildProjectionMatrix(&view);
        world->FloodViewThroughPortals();
    }

    // Floods the view and compares everything it produced with the plain walk; returns the
    // number of areas reached.
    int ExpectSameAsReference(const viewCase_t& c, const std::string& what) {
        Flood(c);
        if (view.viewArea < 0) {
            ADD_FAILURE() << what << ": the view is outside the grid";
            return 0;
        }
        floodReference_t ref;
        ref.lightCulling = r_useLightCulling.GetInteger();
        ref.Run(world, &view);
        int reached = 0;
        for (int a = 0; a < world->NumAreas(); a++) {
            const bool visited = world->worldAreas[a].visitCount == tr.viewCount;
            reached += visited;
            EXPECT_EQ(ref.reached[static_cast<size_t>(a)], visited) << what << " area " << a;
            EXPECT_TRUE(SameRect(ref.areaRects[static_cast<size_t>(a)], world->areaViewRects[a]))
                << what << " area " << a << " " << RectText(ref.areaRects[static_cast<size_t>(a)]) << " vs "
                << RectText(world->areaViewRects[a]);
        }
        // The chains hold the newest record first.
        std::vector<const viewEntity_t*> entities;
        for (const viewEntity_t* v = view.entityChain; v; v = v->next) {
            entities.insert(entities.begin(), v);
        }
        EXPECT_EQ(ref.entities.size(), entities.size()) << what;
        for (size_t i = 0; i < std::min(entities.size(), ref.entities.size()); i++) {
            EXPECT_EQ(ref.entities[i], entities[i]->entity) << what << " entity " << i;
            EXPECT_TRUE(SameRect(ref.entityRects[ref.entities[i]], entities[i]->scissor))
                << what << " entity " << i << " " << RectText(ref.entityRects[ref.entities[i]]) << " vs "
                << RectText(entities[i]->scissor);
        }
        std::vector<const viewLight_t*> lights;
        for (const viewLight_t* v = view.lightChain; v; v = v->next) {
            lights.insert(lights.begin(), v);
        }
        EXPECT_EQ(ref.lights.size(), lights.size()) << what;
        for (size_t i = 0; i < std::min(lights.size(), ref.lights.size()); i++) {
            EXPECT_EQ(ref.lights[i], lights[i]->light) << what << " light " << i;
            EXPECT_TRUE(SameRect(ref.lightRects[ref.lights[i]], lights[i]->scissor))
                << what << " light " << i << " " << RectText(ref.lightRects[ref.lights[i]]) << " vs "
                << RectText(lights[i]->scissor);
        }
        return reached;
    }
};

// Views from a corner along the diagonal, from the middle in several directions, tilted,
// within a unit of a portal plane (passed without clipping), and from a room's centre, where
// the planes through portal edges run exactly through the corners and edges of portals beyond.
const viewCase_t VIEWS[] = {
    {40, 40, 32, 45, 0},    {520, 520, 32, 0, 0},      {520, 520, 32, 200, 0},  {510, 530, 20, 300, 25},
    {300, 90, 48, 80, -30}, {448.5f, 300, 32, 180, 0}, {447.5f, 300, 32, 0, 0}, {1000, 1000, 32, 225, 10},
    {32, 32, 32, 45, 0},    {288, 288, 32, 0, 0},      {288, 288, 32, 90, 0},
};

TEST_F(RenderWorldFloodTest, GridFloodMatchesThePlainWalkOfEveryPath) {
    const int n = 16;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    Populate(n, 250, 60);
    struct state_t {
        int openPercent;
        unsigned seed;
    };
    for (const state_t& s : {state_t{100, 1}, state_t{50, 5}, state_t{70, 9}}) {
        OpenPortals(s.openPercent, s.seed);
        for (int culling : {3, 2, 1}) {
            r_useLightCulling.SetInteger(culling);
            for (const viewCase_t& c : VIEWS) {
                std::ostringstream what;
                what << s.openPercent << "% open, light culling " << culling << ", view at " << c.x << " " << c.y << " "
                     << c.z << " yaw " << c.yaw;
                ExpectSameAsReference(c, what.str());
            }
        }
    }
}

// The benchmark's field: a 32 x 32 grid with every portal open, seen from a corner along the
// diagonal, where every line of sight crosses its own chain of portals.
TEST_F(RenderWorldFloodTest, OpenThirtyTwoGridFromTheCornerMatchesThePlainWalk) {
    const int n = 32;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    Populate(n, 400, 80);
    OpenPortals(100, 1);
    const int reached = ExpectSameAsReference({40, 40, 32, 45, 0}, "open 32 x 32");
    EXPECT_GT(reached, 300);
    OpenPortals(50, 5);
    ExpectSameAsReference({40, 40, 32, 45, 0}, "half open 32 x 32");
}

// Lights with precomputed shadows on a grid with some doors shut: each is linked into exactly the
// areas the plain walk from its origin through every portal reaches, as often.
TEST_F(RenderWorldFloodTest, LightFloodLinksTheAreasThePlainWalkReaches) {
    const int n = 12;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    OpenPortals(60, 3);
    vxModelDouble prelight;
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> along(4.0f, n * 64.0f - 4.0f), height(4.0f, 60.0f), radius(20.0f, 300.0f);
    int linkedBeyondItsArea = 0;
    for (int i = 0; i < 40; i++) {
        renderLight_t rl = PointLightAt(vxVec3(along(rng), along(rng), height(rng)), radius(rng));
        rl.prelightModel = &prelight;  // a precomputed shadow: linked by the flood, not by its bounds
        rl.shader = &shadowing;
        const int handle = world->AddLightDef(&rl);
        const vxRenderLightLocal* light = world->lightDefs[handle];
        ASSERT_GE(light->areaNum, 0);
        portalChain_t first = {};
        first.numPlanes = 6;
        for (int j = 0; j < 6; j++) {
            first.planes[j] = light->frustum[j];
        }
        std::vector<int> expected;
        LightWalk(world, light, light->areaNum, first, expected);
        std::sort(expected.begin(), expected.end());
        const std::vector<int> linked = RefAreas(light->areaRefs);
        EXPECT_EQ(expected, linked) << "light " << i;
        linkedBeyondItsArea += std::set<int>(linked.begin(), linked.end()).size() > 1;
        world->FreeLightDef(handle);
    }
    EXPECT_GT(linkedBeyondItsArea, 20);
}

// The areas a view can reach through open portals, as doors open and shut one at a time and
// in groups: the same as a plain walk from the view's area.
TEST_F(RenderWorldFloodTest, ReachableAreasFollowDoorsOpeningAndShutting) {
    const int n = 10;
    ASSERT_EQ("", Load("grid", GridProc(n)));
    std::mt19937 rng(31);
    OpenPortals(50, 7);
    int partial = 0;
    for (int round = 0; round < 40; round++) {
        // Every few rounds a whole new state, else a few doors toggled.
        if (round % 8 == 7) {
            OpenPortals(static_cast<int>(rng() % 100), rng());
        } else {
            for (int k = 0; k < 3; k++) {
                const int portal = 1 + static_cast<int>(rng() % static_cast<unsigned>(world->NumPortals()));
                world->SetPortalState(portal, world->GetPortalState(portal) ? PS_BLOCK_NONE : PS_BLOCK_VIEW);
            }
        }
        const int cell = static_cast<int>(rng() % static_cast<unsigned>(n * n));
        Flood({(cell / n) * 64.0f + 20.0f, (cell % n) * 64.0f + 30.0f, 32.0f, 45.0f, 0.0f});
        ASSERT_EQ(cell, view.viewArea);
        std::vector<bool> expected(static_cast<size_t>(n * n), false);
        std::vector<int> stack{cell};
        expected[static_cast<size_t>(cell)] = true;
        while (!stack.empty()) {
            const int a = stack.back();
            stack.pop_back();
            for (const areaPortal_t* p = world->worldAreas[a].firstPortal; p; p = p->nextInArea) {
                if (!(p->pair->blockingMask & PS_BLOCK_VIEW) && !expected[static_cast<size_t>(p->targetArea)]) {
                    expected[static_cast<size_t>(p->targetArea)] = true;
                    stack.push_back(p->targetArea);
                }
            }
        }
        int reached = 0;
        for (int a = 0; a < n * n; a++) {
            EXPECT_EQ(expected[static_cast<size_t>(a)], view.areaReachable[a]) << "round " << round << " area " << a;
            reached += expected[static_cast<size_t>(a)];
        }
        partial += reached > 1 && reached < n * n;
    }
    EXPECT_GT(partial, 10);  // the walks were neither trivial nor the whole grid
}

}  // namespace
