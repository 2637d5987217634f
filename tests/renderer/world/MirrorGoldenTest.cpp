// A mirror in the shipped west room, drawn through the whole front and back end, against a
// direct render of the same room from the mirror's reflection of the eye. The reflected axis is
// passed as it is (left-handed, so the world treats the direct view as a mirror view and flips
// its culling): the two frames are then the same picture, with no flip of our own.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/renderer/ShippedMapFixture.h"
#include "tests/renderer/world/RenderDefsTestSupport.h"

namespace {

// The mirror stands across the west room at x = -130 facing the player at x = -230; three
// unlit quads hang behind the player facing it, out of the player's own view, so they show only
// in the mirror: red high on the left, green low on the right, blue small left of the top centre.
// A yellow quad behind the mirror faces the reflected eye: the mirror's clip plane must hide it.
const float mirrorX = -130.0f;
const vxVec3 eye(-230.0f, 0.0f, 64.0f);
const float mirrorHalfWidth = 60.0f;   // along y
const float mirrorHalfHeight = 50.0f;  // along z, about the eye's height

const char* const materialTexts[][2] = {
    {"textures/mirror_test/mirror", "textures/mirror_test/mirror { mirror { blend filter map _white } }"},
    {"textures/mirror_test/red", "textures/mirror_test/red { noShadows { map _white color 1, 0, 0, 1 } }"},
    {"textures/mirror_test/green", "textures/mirror_test/green { noShadows { map _white color 0, 1, 0, 1 } }"},
    {"textures/mirror_test/blue", "textures/mirror_test/blue { noShadows { map _white color 0, 0, 1, 1 } }"},
    {"textures/mirror_test/yellow", "textures/mirror_test/yellow { noShadows { map _white color 1, 1, 0, 1 } }"},
};

// A quad from p spanning u and v, facing u x v, wound as the map's faces are.
triSurf_t* QuadTriangles(const vxVec3& p, const vxVec3& u, const vxVec3& v) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, 4);
    R_AllocStaticTriSurfIndexes(tri, 6);
    tri->numVerts = 4;
    const vxVec3 corners[4] = {p, p + u, p + u + v, p + v};
    for (int i = 0; i < 4; i++) {
        tri->verts[i].position = corners[i];
        tri->verts[i].texCoord = vxVec2(i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f);
    }
    const int order[6] = {1, 0, 3, 2, 1, 3};
    tri->numIndexes = 6;
    for (int i = 0; i < 6; i++) {
        tri->indexes[i] = order[i];
    }
    R_BoundTriSurf(tri);
    return tri;
}

// A point reflected in the plane x = mirrorX, and a direction reflected in its normal.
vxVec3 ReflectPoint(const vxVec3& p) { return vxVec3(2.0f * mirrorX - p.x, p.y, p.z); }
vxVec3 ReflectDirection(const vxVec3& d) { return vxVec3(-d.x, d.y, d.z); }

class MirrorGoldenTest : public TwoRoomsFixture {
protected:
    void SetUp() override {
        for (const auto& m : materialTexts) {
            decls.texts[m[0]] = m[1];
        }
        TwoRoomsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The mirror's quad lies in its entity's plane x = 0, so the entity's place moves the plane.
        mirrorModel =
            MakeModel("models/mirror_test_mirror",
                      {{"textures/mirror_test/mirror",
                        QuadTriangles(vxVec3(0, -mirrorHalfWidth, -mirrorHalfHeight),
                                      vxVec3(0, 0, 2 * mirrorHalfHeight), vxVec3(0, 2 * mirrorHalfWidth, 0))}});
        quadsModel = MakeModel(
            "models/mirror_test_quads",
            {{"textures/mirror_test/red", QuadTriangles(vxVec3(0, 40, 70), vxVec3(0, 50, 0), vxVec3(0, 0, 40))},
             {"textures/mirror_test/green", QuadTriangles(vxVec3(0, -90, 20), vxVec3(0, 50, 0), vxVec3(0, 0, 40))},
             {"textures/mirror_test/blue", QuadTriangles(vxVec3(0, 0, 92), vxVec3(0, 30, 0), vxVec3(0, 0, 28))}});
        behindModel = MakeModel(
            "models/mirror_test_behind",
            {{"textures/mirror_test/yellow", QuadTriangles(vxVec3(0, -20, 50), vxVec3(0, 40, 0), vxVec3(0, 0, 30))}});
    }

    struct surface_t {
        const char* material;
        triSurf_t* tri;
    };
    vxRenderModel* MakeModel(const char* name, const std::vector<surface_t>& surfaces) {
        vxRenderModel* model = renderModelManager->AllocModel();
        model->InitEmpty(name);
        for (const surface_t& s : surfaces) {
            const vxMaterial* material = decls.FindMaterial(s.material, true);
            EXPECT_NE(material, nullptr) << s.material;
            model->AddSurface(modelSurface_t{0, material, s.tri});
        }
        model->FinishSurfaces();
        renderModelManager->AddModel(model);
        return model;
    }

    renderView_t PlayerView() const {
        renderView_t view = shippedMap.view;
        view.viewOrigin = eye;
        view.viewAxis.Identity();  // looking east, +y to the left
        return view;
    }
    renderView_t ReflectedView() const {
        renderView_t view = PlayerView();
        view.viewOrigin = ReflectPoint(view.viewOrigin);
        for (int i = 0; i < 3; i++) {
            view.viewAxis[i] = ReflectDirection(view.viewAxis[i]);
        }
        return view;
    }

    // The mirror's screen rectangle in the player's view, grown (or shrunk, negative) by a margin.
    struct rect_t {
        int x1, y1, x2, y2;
        bool Inside(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    };
    rect_t MirrorRect(int margin) const {
        const renderView_t view = PlayerView();
        const float distance = mirrorX - eye.x;
        const float tanX = std::tan(view.fov_x * 0.5f * static_cast<float>(M_PI) / 180.0f);
        const float tanY = std::tan(view.fov_y * 0.5f * static_cast<float>(M_PI) / 180.0f);
        const float halfW = goldenFrameWidth * 0.5f, halfH = goldenFrameHeight * 0.5f;
        const float dx = mirrorHalfWidth / (distance * tanX) * halfW;
        const float dy = mirrorHalfHeight / (distance * tanY) * halfH;
        return {static_cast<int>(halfW - dx) - margin, static_cast<int>(halfH - dy) - margin,
                static_cast<int>(halfW + dx) + margin, static_cast<int>(halfH + dy) + margin};
    }

    std::vector<unsigned char> Mask(const std::function<bool(int, int)>& keep) const {
        std::vector<unsigned char> mask(static_cast<size_t>(goldenFrameWidth) * goldenFrameHeight);
        for (int y = 0; y < goldenFrameHeight; y++) {
            for (int x = 0; x < goldenFrameWidth; x++) {
                mask[static_cast<size_t>(y) * goldenFrameWidth + x] = keep(x, y) ? 1 : 0;
            }
        }
        return mask;
    }

    vxRenderModel* mirrorModel = nullptr;
    vxRenderModel* quadsModel = nullptr;
    vxRenderModel* behindModel = nullptr;
};

// Pixels in the rectangle whose colour is mostly one channel: 0 red, 1 green, 2 blue.
int CountPure(const vxFrame& frame, const std::function<bool(int, int)>& inside, int channel) {
    int count = 0;
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            const unsigned char* p = frame.At(x, y);
            count += inside(x, y) && p[channel] > 200 && p[(channel + 1) % 3] < 40 && p[(channel + 2) % 3] < 40;
        }
    }
    return count;
}

// Where on screen a colour's pixels lie on average, or (-1, -1) when there are none.
vxVec2 Centroid(const vxFrame& frame, int channel) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            const unsigned char* p = frame.At(x, y);
            if (p[channel] > 200 && p[(channel + 1) % 3] < 40 && p[(channel + 2) % 3] < 40) {
                sx += x;
                sy += y;
                n++;
            }
        }
    }
    return n ? vxVec2(static_cast<float>(sx / n), static_cast<float>(sy / n)) : vxVec2(-1, -1);
}

TEST_F(MirrorGoldenTest, TheMirrorShowsWhatTheReflectedEyeSees) {
    vxRenderWorld* world = shippedMap.world;
    renderEntity_t mirror = EntityAt(mirrorModel, vxVec3(mirrorX, 0, eye.z));
    const int mirrorHandle = world->AddEntityDef(&mirror);
    renderEntity_t quads = EntityAt(quadsModel, vxVec3(-200, 0, 0));
    world->AddEntityDef(&quads);
    renderEntity_t behind = EntityAt(behindModel, vxVec3(mirrorX + 30, 0, 0));
    const int behindHandle = world->AddEntityDef(&behind);
    // A light in the west room, so the room's own lit walls show in the mirror too.
    renderLight_t light = PointLightAt(vxVec3(-180, 30, 100), 320);
    light.shaderParms[SHADERPARM_RED] = light.shaderParms[SHADERPARM_GREEN] = light.shaderParms[SHADERPARM_BLUE] = 1.0f;
    world->AddLightDef(&light);

    const vxFrame mirrored = DrawFrom(PlayerView());
    EXPECT_TRUE(MatchesGolden(mirrored, "mirror_two_rooms"));
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];

    // The quads hang behind the player: all three show, and only inside the mirror.
    const rect_t inner = MirrorRect(-3);
    const rect_t outer = MirrorRect(2);
    auto inMirror = [&](int x, int y) { return inner.Inside(x, y); };
    auto outsideMirror = [&](int x, int y) { return !outer.Inside(x, y); };
    for (int channel = 0; channel < 3; channel++) {
        EXPECT_GT(CountPure(mirrored, inMirror, channel), 150) << "channel " << channel;
        EXPECT_EQ(CountPure(mirrored, outsideMirror, channel), 0) << "channel " << channel;
    }
    int yellow = 0;
    for (int y = 0; y < goldenFrameHeight; y++) {
        for (int x = 0; x < goldenFrameWidth; x++) {
            const unsigned char* p = mirrored.At(x, y);
            yellow += p[0] > 200 && p[1] > 200 && p[2] < 40;
        }
    }
    EXPECT_EQ(yellow, 0) << "what lies behind the mirror shows in it";
    // Mirrors keep left and right, up and down: red above and left of green, blue above both.
    const vxVec2 red = Centroid(mirrored, 0), green = Centroid(mirrored, 1), blue = Centroid(mirrored, 2);
    EXPECT_LT(red.x, green.x);
    EXPECT_LT(red.y, green.y);
    EXPECT_LT(blue.y, red.y);
    EXPECT_LT(blue.x, goldenFrameWidth / 2.0f);

    // The frames below leave out what is not part of the reflected scene: the mirror and what lies
    // behind it. Without them the same eye sees the same frame outside the mirror's rectangle: the
    // subview draws only into its own.
    world->FreeEntityDef(mirrorHandle);
    world->FreeEntityDef(behindHandle);
    const vxFrame plain = DrawFrom(PlayerView());
    const std::vector<unsigned char> outside = Mask(outsideMirror);
    const vxFrameDifference around = GoldenFrame_Compare(mirrored, plain, goldenFrameTolerance, &outside);
    EXPECT_GT(around.compared, 0);
    EXPECT_EQ(around.differing, 0) << "first at " << around.firstX << ", " << around.firstY;

    // The reflected eye, looking through where the mirror was, sees the mirror's picture.
    const vxFrame direct = DrawFrom(ReflectedView());
    const std::vector<unsigned char> inside = Mask(inMirror);
    const vxFrameDifference d = GoldenFrame_Compare(mirrored, direct, goldenFrameTolerance, &inside);
    EXPECT_GT(d.compared, (inner.x2 - inner.x1) * (inner.y2 - inner.y1) / 2);
    EXPECT_TRUE(GoldenFrame_Acceptable(d)) << d.differing << " of " << d.compared << " differ, first at " << d.firstX
                                           << ", " << d.firstY << ", by up to " << d.maxDelta;
    if (HasFailure()) {
        GoldenFrame_WritePNG(GoldenFrame_FailureFolder() + "/mirror_direct.png", direct);
        GoldenFrame_WritePNG(GoldenFrame_FailureFolder() + "/mirror_frame.png", mirrored);
        std::printf("mirror frames kept in %s\n", GoldenFrame_FailureFolder().c_str());
    }
}

}  // namespace
