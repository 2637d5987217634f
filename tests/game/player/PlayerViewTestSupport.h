// A registered player without its spawn for the view and screen-view tests, with a cursor GUI,
// a HUD, a render system that records the frame's 2D calls and a world that counts scenes.
#ifndef VX_TESTS_GAME_PLAYER_PLAYERVIEWTESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_PLAYERVIEWTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "game/player/Player.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/support/CVarSnapshot.h"
#include "tests/support/PassRecordingRenderSystem.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

// Gives the view tests a player they can call directly, while everything it draws lands in one
// list. The fixture puts its doubles in place of the global render system and render world, then
// registers a player and attaches the GUIs. The world passes each scene to the same recorder as
// the 2D calls, so their relative order can be checked. Recorded() turns that list into text lines
// for comparison.
class vxSceneCountingWorld : public vxRenderWorldDouble {
public:
    // Not owned; while null, only the origins are kept.
    vxPassRecordingRenderSystem* recorder = nullptr;
    std::vector<vxVec3> origins;
    void RenderScene(const renderView_t* view) override {
        origins.push_back(view->viewOrigin);
        if (recorder) {
            recorder->Add(vxRenderCall::SCENE, nullptr, 0);
        }
    }
};

class PlayerViewTest : public EntityTest {
protected:
    // The listed console values are the ones the snapshot covers, so a test that changes another
    // should add it here.
    PlayerViewTest()
        : installedRender(renderSystem, &render),
          installedScenes(gameRenderWorld, &scenes),
          cvars({"g_mouselook",
                 "pm_thirdPerson",
                 "g_skipViewEffects",
                 "g_stopTime",
                 "pm_thirdPersonAngle",
                 "pm_thirdPersonDeath",
                 "g_fov",
                 "r_HDR_enable",
                 "r_HDR_postProcess",
                 "r_HDR_bloomIntensity",
                 "r_HDR_HaloIntensity",
                 "r_HDR_eyeAdjustmentBias",
                 "r_HDR_lumUpdateRate",
                 "r_HDR_enableDebugMode",
                 "r_HDR_debugTextureIndex",
                 "g_testPostProcess",
                 "g_showHud",
                 "g_blobTime",
                 "g_blobSize",
                 "g_dvTime",
                 "g_kickTime",
                 "g_kickAmplitude",
                 "g_doubleVision"}) {
        scenes.recorder = &render;
        game.spawnArgs.Clear();
        player = new vxPlayer;
        game.RegisterEntity(player);
        player->health = 100;
        // The static stand-in physics: the player stands at its origin under normal gravity.
        player->ReplacePhysicsObject(nullptr);
        // Must follow the physics swap above, since it moves whichever physics object is current.
        // The y of 100 lets a test tell the player from the world origin.
        player->PhysicsObject()->SetOrigin(vxVec3(0.0f, 100.0f, 0.0f));
        player->SetEyeHeight(64.0f);
        player->screenView.SetPlayerEntity(player);
        player->cursor = &cursorGui;
        player->hud = &hudGui;
    }
    // The player goes first, while the GUIs and render doubles it points to are still alive as
    // members.
    ~PlayerViewTest() override { delete player; }

    // A name for a recorded material: the double's own, "null" for none.
    std::string MaterialName(const vxMaterial* material) { return material ? game.MaterialName(material) : "null"; }
    // The recorded calls as text lines.
    std::vector<std::string> Recorded() {
        std::vector<std::string> lines;
        // A new kind of call needs its own case, as only the cases fill text. With %g a color of
        // 1, 0.5, 0, 1 reads "color 1 0.5 0 1", without trailing zeros.
        for (const vxRenderCall& c : render.calls) {
            char text[256];
            switch (c.op) {
                case vxRenderCall::COLOR:
                    snprintf(text, sizeof(text), "color %g %g %g %g", c.v[0], c.v[1], c.v[2], c.v[3]);
                    break;
                case vxRenderCall::DRAW:
                    snprintf(text, sizeof(text), "draw %g %g %g %g %g %g %g %g %s", c.v[0], c.v[1], c.v[2], c.v[3],
                             c.v[4], c.v[5], c.v[6], c.v[7], MaterialName(c.material).c_str());
                    break;
                case vxRenderCall::CROP: snprintf(text, sizeof(text), "crop %g %g", c.v[0], c.v[1]); break;
                case vxRenderCall::CAPTURE: snprintf(text, sizeof(text), "capture %s", c.image); break;
                case vxRenderCall::UNCROP: snprintf(text, sizeof(text), "uncrop"); break;
                case vxRenderCall::SCENE: snprintf(text, sizeof(text), "scene"); break;
            }
            lines.push_back(text);
        }
        return lines;
    }

    // The doubles are declared before the scoped globals that install them: members are destroyed
    // in reverse, so the globals let go of them first.
    vxPassRecordingRenderSystem render;
    vxSceneCountingWorld scenes;
    vxScopedGlobal<vxRenderSystem> installedRender;
    vxScopedGlobal<vxRenderWorld> installedScenes;
    vxCVarSnapshot cvars;
    vxGuiDouble cursorGui;
    vxGuiDouble hudGui;
    vxPlayer* player;
};

#endif
