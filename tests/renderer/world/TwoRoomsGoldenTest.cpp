// The shipped two rooms drawn in the golden window from their player start: the map comes
// through the shipped-map session's loading into a real render world, with the shipped
// materials and images served from base/. Frames with the portal open and closed, and the
// same frame under every optimisation switch.
#include <algorithm>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "framework/CVarSystem.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/renderer/ShippedMapFixture.h"
#include "tests/support/CVarSnapshot.h"

namespace {

class TwoRoomsGoldenTest : public TwoRoomsFixture {};

TEST_F(TwoRoomsGoldenTest, TheMapLoadsIntoARealWorldWithItsLightTouchingBothRooms) {
    vxRenderWorld* world = shippedMap.world;
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->NumAreas(), 2);
    EXPECT_EQ(world->NumPortals(), 1);
    EXPECT_EQ(shippedMap.numLights, 1);
    EXPECT_EQ(world->PointInArea(shippedMap.view.viewOrigin), 0) << "the eyes stand in the west room";
    const renderLight_t* light = world->GetRenderLight(0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(world->PointInArea(light->origin), 1) << "the light burns in the east room";
    EXPECT_FLOAT_EQ(light->shaderParms[SHADERPARM_BLUE], 0.75f);
    // Drawing a frame of it goes through without a warning.
    const vxFrame frame = DrawFromThePlayerStart();
    EXPECT_EQ(frame.width, goldenFrameWidth);
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

// Triangle surfaces run clockwise seen from the side their normal points to: a face wound the
// other way round is culled from inside the room and lit from the wrong side.
TEST_F(TwoRoomsGoldenTest, EveryFaceRunsClockwiseSeenFromItsNormalsSide) {
    for (const char* name : {"_area0", "_area1"}) {
        const vxRenderModel* model = renderModelManager->CheckModel(name);
        ASSERT_NE(model, nullptr) << name;
        ASSERT_GE(model->NumSurfaces(), 3) << name << ": a floor, the walls and a ceiling, and the east room's box";
        for (int s = 0; s < model->NumSurfaces(); s++) {
            const triSurf_t* tri = model->Surface(s)->geometry;
            ASSERT_GT(tri->numIndexes, 0) << name;
            for (int i = 0; i < tri->numIndexes; i += 3) {
                const vxDrawVert& a = tri->verts[tri->indexes[i]];
                const vxDrawVert& b = tri->verts[tri->indexes[i + 1]];
                const vxDrawVert& c = tri->verts[tri->indexes[i + 2]];
                vxVec3 facing = (a.position - b.position).Cross(c.position - b.position);
                EXPECT_GT(facing.Length(), 0.0f)
                    << name << " surface " << s << " triangle " << i / 3 << " is degenerate";
                facing.Normalize();
                EXPECT_NEAR(facing * a.normal, 1.0f, 1e-4f) << name << " surface " << s << " triangle " << i / 3;
            }
        }
    }
}

// Through the open doorway the lit east room shows; closed, the portal hides it.
TEST_F(TwoRoomsGoldenTest, FromThePlayerStartWithThePortalOpenAndClosed) {
    const vxFrame open = DrawFromThePlayerStart();
    EXPECT_TRUE(MatchesGolden(open, "two_rooms_portal_open"));
    shippedMap.world->SetPortalState(1, PS_BLOCK_VIEW);
    const vxFrame closed = DrawFromThePlayerStart();
    EXPECT_TRUE(MatchesGolden(closed, "two_rooms_portal_closed"));
    // The middle of the doorway: the east room's far wall when open, nothing when closed.
    auto doorway = [](const vxFrame& f) {
        int sum = 0;
        for (int y = 110; y < 130; y++) {
            for (int x = 150; x < 170; x++) {
                sum += f.At(x, y)[0] + f.At(x, y)[1] + f.At(x, y)[2];
            }
        }
        return sum / (20 * 20 * 3);
    };
    EXPECT_GT(doorway(open), 40);
    EXPECT_LT(doorway(closed), 5);
}

TEST_F(TwoRoomsGoldenTest, EveryOptimisationSwitchGivesTheSameFrame) {
    EXPECT_TRUE(SameFrameUnderSettings("two_rooms", [this] { return DrawFromThePlayerStart(); },
                                       {{"r_useScissor", "0"},
                                        {"r_useLightScissors", "0"},
                                        {"r_useInteractionScissors", "0"},
                                        {"r_useCulling", "0"},
                                        {"r_usePortals", "0"},
                                        {"r_useIndexBuffers", "1"},
                                        {"r_useVertexBuffers", "0"},
                                        {"r_useStateCaching", "0"},
                                        {"r_multithread", "1"},
                                        {"r_useDalvensReverse", "0"},
                                        {"r_useStencilOpSeparate", "0"},
                                        {"r_useExternalShadows", "0"}}));
}

// Only the shadow vertex program sends an infinite volume's far vertices away from the light:
// without it the volumes are built clipped to the light's frustums, and the shadows stay where
// they were, also for interactions made while the program was still on.
TEST_F(TwoRoomsGoldenTest, ShadowsWithoutTheShadowVertexProgramMatchThoseWithIt) {
    renderView_t down = shippedMap.view;
    down.viewOrigin.Set(210, 0, 120);
    down.viewAxis = vxAngles(90.0f, 0.0f, 0.0f).ToMat3();
    const renderView_t views[] = {shippedMap.view, down};
    const struct {
        const char* renderer;
        std::vector<const char*> settings;
    } cases[] = {
        {"arb2", {"r_useShadowVertexProgram", "r_useTurboShadow"}},
        {"glsl", {"r_useShadowVertexProgram", "r_useTurboShadow"}},
    };
    vxCVarSnapshot renderer({"r_renderer"});
    for (const auto& c : cases) {
        cvarSystem->SetCVarString("r_renderer", c.renderer);
        for (const renderView_t& view : views) {
            const vxFrame reference = DrawFrom(view);
            for (const char* setting : c.settings) {
                SCOPED_TRACE(std::string(c.renderer) + " " + setting);
                vxCVarSnapshot saved({setting});
                cvarSystem->SetCVarString(setting, "0");
                const vxFrame frame = DrawFrom(view);
                saved.Restore();
                const vxFrameDifference d = GoldenFrame_Compare(frame, reference, goldenFrameTolerance);
                EXPECT_TRUE(GoldenFrame_Acceptable(d))
                    << d.differing << " of " << d.compared << " pixels differ, first at (" << d.firstX << ", "
                    << d.firstY << ")";
            }
        }
    }
}

bool AnyInteraction(const vxRenderWorldLocal* world) {
    for (int i = 0; i < world->entityDefs.Num(); i++) {
        if (world->entityDefs[i] && world->entityDefs[i]->firstInteraction) {
            return true;
        }
    }
    return false;
}

// Interactions hold shadow volumes made for a back end with or without vertex programs: a switch
// between ARB2 and GLSL keeps them, a switch to or from ARB frees them, and they come back.
TEST_F(TwoRoomsGoldenTest, BackEndSwitchesFreeInteractionsOnlyWhenVertexProgramsComeOrGo) {
    vxCVarSnapshot renderer({"r_renderer"});
    const vxFrame reference = DrawFromThePlayerStart();
    const auto* world = static_cast<const vxRenderWorldLocal*>(shippedMap.world);
    ASSERT_EQ(tr.primaryWorld, shippedMap.world);
    ASSERT_TRUE(AnyInteraction(world));
    cvarSystem->SetCVarString("r_renderer", "glsl");
    tr.SetBackEndRenderer();
    EXPECT_EQ(tr.backEndRenderer, BE_GLSL);
    EXPECT_TRUE(AnyInteraction(world)) << "ARB2 to GLSL";
    cvarSystem->SetCVarString("r_renderer", "arb");
    tr.SetBackEndRenderer();
    EXPECT_FALSE(AnyInteraction(world)) << "GLSL to ARB";
    cvarSystem->SetCVarString("r_renderer", "arb2");
    tr.SetBackEndRenderer();
    const vxFrame again = DrawFromThePlayerStart();
    EXPECT_TRUE(AnyInteraction(world));
    const vxFrameDifference d = GoldenFrame_Compare(again, reference, goldenFrameTolerance);
    EXPECT_TRUE(GoldenFrame_Acceptable(d)) << d.differing << " of " << d.compared << " pixels differ";
}

// Mean of the three colour channels over a rectangle of the frame, 0..255.
int MeanBrightness(const vxFrame& f, int x1, int y1, int x2, int y2) {
    int sum = 0;
    for (int y = y1; y < y2; y++) {
        for (int x = x1; x < x2; x++) {
            sum += f.At(x, y)[0] + f.At(x, y)[1] + f.At(x, y)[2];
        }
    }
    return sum / ((x2 - x1) * (y2 - y1) * 3);
}

// The divider's volume encloses the west room but for the beam through the doorway: the side
// walls, which only a ray through solid wall could reach, stay black, while the floor in front
// of the doorway is still lit.
TEST_F(TwoRoomsGoldenTest, FromThePlayerStartTheDividerKeepsTheWestRoomsSideWallsDark) {
    const vxFrame frame = DrawFromThePlayerStart();
    EXPECT_LE(MeanBrightness(frame, 0, 40, 50, 190), 1) << "north wall";
    EXPECT_LE(MeanBrightness(frame, 270, 40, 320, 190), 1) << "south wall";
    EXPECT_GE(MeanBrightness(frame, 140, 170, 180, 180), 6) << "the floor in the doorway's beam";
}

// Looking straight down in the east room, north to the left: the floor behind the box (from the
// light) against the floor mirrored across the light's own line, which lies as far from it.
TEST_F(TwoRoomsGoldenTest, InsideTheEastRoomTheBoxShadowsTheFloorBehindIt) {
    renderView_t down = shippedMap.view;
    down.viewOrigin.Set(210, 0, 120);
    down.viewAxis = vxAngles(90.0f, 0.0f, 0.0f).ToMat3();
    const vxFrame frame = DrawFrom(down);
    const int shadowed = MeanBrightness(frame, 88, 115, 98, 125);  // floor at (210, 50)
    const int lit = MeanBrightness(frame, 222, 115, 232, 125);     // floor at (210, -50)
    EXPECT_GE(lit, 20);
    EXPECT_LE(shadowed, 1);
}

// Every interaction draw of a light, recorded with the scissor GL held for it.
struct interactionDraw_t {
    bool scissorTest;
    GLint box[4];
    vxScreenRect lightScissor;  // in window pixels
};
std::vector<interactionDraw_t> interactionDraws;
void(APIENTRY* realDrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
void(APIENTRY* getProgramiv)(GLenum, GLenum, GLint*) = nullptr;
GLboolean(APIENTRY* isEnabled)(GLenum) = nullptr;

void APIENTRY RecordingDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indexes) {
    const GLenum FRAGMENT_PROGRAM = 0x8804, PROGRAM_BINDING = 0x8677;
    GLint program = 0;
    getProgramiv(FRAGMENT_PROGRAM, PROGRAM_BINDING, &program);
    if (isEnabled(FRAGMENT_PROGRAM) && program == FPROG_INTERACTION && backEnd.currentLight) {
        interactionDraw_t draw;
        draw.scissorTest = isEnabled(GL_SCISSOR_TEST);
        qgl.GetIntegerv(GL_SCISSOR_BOX, draw.box);
        const vxScreenRect& viewport = backEnd.currentView->viewport;
        draw.lightScissor = backEnd.currentLight->scissor;
        draw.lightScissor.x1 += viewport.x1;
        draw.lightScissor.x2 += viewport.x1;
        draw.lightScissor.y1 += viewport.y1;
        draw.lightScissor.y2 += viewport.y1;
        interactionDraws.push_back(draw);
    }
    realDrawElements(mode, count, type, indexes);
}

// Without shadows nothing sets a scissor per light: each lit surface carries the light's own, so
// a light seen through the doorway shades only the pixels its volume can cover.
TEST_F(TwoRoomsGoldenTest, WithShadowsOffALightsInteractionsAreDrawnInsideItsScissor) {
    r_shadows.SetBool(false);
    r_useScissor.SetBool(true);
    // Shrunk to the east room's middle, the light shows only through the doorway.
    renderLight_t light = *shippedMap.world->GetRenderLight(0);
    light.lightRadius.Set(100, 100, 100);
    shippedMap.world->UpdateLightDef(0, &light);
    getProgramiv =
        reinterpret_cast<void(APIENTRY*)(GLenum, GLenum, GLint*)>(SDL_GL_GetProcAddress("glGetProgramivARB"));
    isEnabled = reinterpret_cast<GLboolean(APIENTRY*)(GLenum)>(SDL_GL_GetProcAddress("glIsEnabled"));
    ASSERT_NE(getProgramiv, nullptr);
    ASSERT_NE(isEnabled, nullptr);
    realDrawElements = bgl.DrawElements;
    bgl.DrawElements = RecordingDrawElements;
    interactionDraws.clear();
    const vxFrame frame = DrawFromThePlayerStart();
    bgl.DrawElements = realDrawElements;
    ASSERT_TRUE(r_useScissor.GetBool());
    ASSERT_FALSE(interactionDraws.empty());
    for (const interactionDraw_t& d : interactionDraws) {
        const vxScreenRect& s = d.lightScissor;
        ASSERT_LT((s.x2 - s.x1 + 1) * (s.y2 - s.y1 + 1), goldenFrameWidth * goldenFrameHeight / 4)
            << "the light covers a small part of the view";
        EXPECT_TRUE(d.scissorTest);
        EXPECT_GE(d.box[0], s.x1);
        EXPECT_GE(d.box[1], s.y1);
        EXPECT_LE(d.box[0] + d.box[2] - 1, s.x2);
        EXPECT_LE(d.box[1] + d.box[3] - 1, s.y2);
    }
    int brightest = 0;
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        brightest = std::max({brightest, static_cast<int>(frame.rgba[i]), static_cast<int>(frame.rgba[i + 1])});
    }
    EXPECT_GE(brightest, 8) << "the light still shows through the doorway";
}

}  // namespace
