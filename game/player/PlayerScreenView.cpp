// The player's screen view. Skeleton: construction and the resets; the drawing, the effects
// and the save record follow.
#include "game/player/PlayerScreenView.h"

#include <cstring>

#include "game/player/Player.h"

vxPlayerPostProcess::vxPlayerPostProcess() { Init(); }

void vxPlayerPostProcess::Init() {
    screenHeight = 0;
    screenWidth = 0;
    screenHeightPowOf2 = 0;
    screenWidthPowOf2 = 0;
    widthRatio = 0.0f;
    heightRatio = 0.0f;
    cookCountdown = 0;
    lumFrameCounter = 0;
    forceCook = true;
    for (int i = 0; i < NUM_IMAGES; i++) {
        images[i].imageName = "";
        images[i].material = nullptr;
    }
    for (int i = 0; i < NUM_PASSES; i++) {
        passMaterials[i] = nullptr;
    }
}

vxPlayerScreenView::vxPlayerScreenView() { Init(); }

void vxPlayerScreenView::Init() {
    postProcess.Init();
    memset(screenBlobs, 0, sizeof(screenBlobs));
    view = renderView_t();
    captureMaterial = nullptr;
    tunnelMaterial = nullptr;
    armorMaterial = nullptr;
    frenzyMaterial = nullptr;
    irMaterial = nullptr;
    bloodMaterial = nullptr;
    specialVisionMaterial = nullptr;
    lagometerMaterial = nullptr;
    ResetEffects();
}

void vxPlayerScreenView::ResetEffects() {
    doubleVisionEndTime = 0;
    kickEndTime = 0;
    kickAngles.Zero();
    specialVisionOn = false;
    lastImpulseTime = 0.0f;
    fadeColor.Zero();
    fadeToColor.Zero();
    fadeFromColor.Zero();
    fadeRate = 0.0f;
    fadeTime = 0;
    shakeAngles.Zero();
    for (int i = 0; i < MAX_SCREEN_BLOBS; i++) {
        screenBlobs[i].finishTime = 0;
    }
}

void vxPlayerScreenView::SetPlayerEntity(vxPlayer* playerEnt) { player = playerEnt; }
void vxPlayerScreenView::Save(vxSaveGame*) const {}
void vxPlayerScreenView::Restore(vxRestoreGame*) {}
