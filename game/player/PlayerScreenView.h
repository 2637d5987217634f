// vxPlayerScreenView: turns a player's render view into the picture on screen: the scene, view
// shake and kicks, damage blobs, full-screen overlays, double vision, fades, the HUD and the HDR
// post-process. One per player; gameplay feeds it damage impulses, recoil and fades.
#ifndef VX_GAME_PLAYER_PLAYERSCREENVIEW_H
#define VX_GAME_PLAYER_PLAYERSCREENVIEW_H

#include <cstdint>

#include "core/math/Angles.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "renderer/RenderWorld.h"

class vxMaterial;
class vxPlayer;
class vxSaveGame;
class vxRestoreGame;
class vxUserInterface;

const int MAX_SCREEN_BLOBS = 8;

// A damage splash, in the virtual 640x480 screen.
struct vxScreenBlob {
    const vxMaterial* material;
    float x, y, w, h;
    float s1, t1, s2, t2;
    int finishTime;
    int startFadeTime;
    float driftAmount;  // added to y every frame
};

// An image of the post-process and its material.
struct vxPostProcessImage {
    const char* imageName;
    const vxMaterial* material;
};

// The HDR state; rebuilt from the console variables, never saved.
struct vxPlayerPostProcess {
    enum { NUM_IMAGES = 8, NUM_PASSES = 17 };

    vxPlayerPostProcess();
    void Init();
    // Names the images and finds every image and pass material not found yet (a default for a
    // missing name). Init calls it only once the declaration types exist; the drawing always.
    void FindMaterials();

    int screenHeight;
    int screenWidth;
    int screenHeightPowOf2;
    int screenWidthPowOf2;
    float widthRatio;  // screen size / power-of-two size
    float heightRatio;
    int cookCountdown;
    uint8_t lumFrameCounter;
    bool forceCook;
    vxPostProcessImage images[NUM_IMAGES];
    const vxMaterial* passMaterials[NUM_PASSES];
};

class vxPlayerScreenView {
public:
    vxPlayerScreenView();

    // Builds the post-process, clears blobs, view and effects and looks up the materials.
    void Init();
    // The time resets of Init, without the material lookups.
    void ResetEffects();
    void SetPlayerEntity(vxPlayer* playerEnt);
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void DamageImpulse(const vxVec3& localKickDir, const vxDict* damageDef);
    // A weapon's recoil kick from its definition's "recoilTime" and "recoilAngles".
    void StartRecoil(const vxDict* weaponDef);
    void UpdateShake();
    vxAngles KickOffset() const;
    void Fade(const vxVec4& color, int time);
    void FadeToClear(int time);
    // The local player's picture of this frame: scene, effects, HUD, post-process and fade.
    void DrawView(vxUserInterface* hud);

    void RenderSceneView(vxUserInterface* hud, const renderView_t* renderView);
    void RenderDoubleVision(vxUserInterface* hud, const renderView_t* renderView, int offset);
    void RenderCapturedView(vxUserInterface* hud, const renderView_t* renderView);
    void RenderInfluenceView(vxUserInterface* hud, const renderView_t* renderView);
    void DrawFade();
    void SwitchHDR();
    void RunPostProcess();

    vxScreenBlob screenBlobs[MAX_SCREEN_BLOBS];
    int doubleVisionEndTime;
    const vxMaterial* captureMaterial;
    int kickEndTime;
    vxAngles kickAngles;
    bool specialVisionOn;
    vxPlayerPostProcess postProcess;
    const vxMaterial* tunnelMaterial;
    const vxMaterial* armorMaterial;
    const vxMaterial* frenzyMaterial;
    const vxMaterial* irMaterial;
    const vxMaterial* bloodMaterial;
    const vxMaterial* specialVisionMaterial;
    const vxMaterial* lagometerMaterial;  // not saved
    float lastImpulseTime;                // seconds
    vxVec4 fadeColor;
    vxVec4 fadeToColor;
    vxVec4 fadeFromColor;
    float fadeRate;  // 1 / duration in ms, 0 for an instant fade
    int fadeTime;    // real client time; 0 when no fade runs
    vxAngles shakeAngles;
    vxEntityPtr<vxPlayer> player;
    renderView_t view;
};

#endif
