// The player's screen view: construction, the resets, the owner and the save record. The
// drawing and the effects live beside it.
#include "game/player/PlayerScreenView.h"

#include <cstring>

#include "framework/decls/DeclManager.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"

namespace {

// Brings the screen view to a known starting state and carries its effect state through save
// games. Construction runs Init, which resets the post-process, zeroes blobs and view, looks up
// the materials and ends in ResetEffects, which can also run alone to stop the effects. Restore
// reads fields in exactly the order Save writes them, so a field added to one must go at the same
// place in the other. The post-process stays out of the record and is only flagged for rebuilding.
// The name tables are read by index and must keep step with the enums the drawing uses.
const char* const POST_PROCESS_IMAGES[vxPlayerPostProcess::NUM_IMAGES] = {
    "_currentRender",       "_RTtoTextureScaled64x", "_luminanceTexture64x64",
    "_luminanceTexture4x4", "_adaptedLuminance",     "_bloomImage",
    "_haloImage",           "_cookedMath",
};

// Entry i ends up in passMaterials[i], so inserting or moving a name here without the same change
// to the drawing's enum gives the later passes the wrong materials.
const char* const POST_PROCESS_PASSES[vxPlayerPostProcess::NUM_PASSES] = {
    "postprocess/cookMath_pass1",
    "postprocess/cookMath_pass2",
    "postprocess/cookMath_pass3",
    "postprocess/averageLum64",
    "postprocess/averageLum4",
    "postprocess/adaptLum",
    "postprocess/brightPassOptimized",
    "postprocess/blurx",
    "postprocess/blury",
    "postprocess/halo",
    "postprocess/blurx_halo",
    "postprocess/blury_halo",
    "postprocess/finalScenePassOptimized",
    "postprocess/cookVignette",
    "postprocess/decode_luminanceTexture64x64",
    "postprocess/decode_luminanceTexture4x4",
    "postprocess/decode_adaptedLuminance",
};

// Before the declaration types are registered (a player made by a tool or a test) there are
// no materials to find.
bool HaveMaterials() { return gameLocal && declManager && declManager->GetNumDeclTypes() > DECL_MATERIAL; }

// A material looked up with a default.
const vxMaterial* Material(const char* name) { return HaveMaterials() ? gameLocal->FindMaterial(name) : nullptr; }

int Now() { return gameLocal ? gameLocal->time : 0; }

}  // namespace

vxPlayerPostProcess::vxPlayerPostProcess() { Init(); }

// Runs twice while a screen view is built: once from this struct's own constructor and once from
// vxPlayerScreenView::Init.
void vxPlayerPostProcess::Init() {
    // A zero size matches no real screen, so the first RunPostProcess works out the power-of-two
    // sizes and the ratios before using them.
    screenHeight = 0;
    screenWidth = 0;
    screenHeightPowOf2 = 0;
    screenWidthPowOf2 = 0;
    widthRatio = 0.0f;
    heightRatio = 0.0f;
    cookCountdown = 0;
    // Starting the counter at the update rate makes the first frame measure luminance at once:
    // with a rate of 30 the test there is 30 >= 30.
    lumFrameCounter = static_cast<uint8_t>(r_HDR_lumUpdateRate.GetInteger());
    forceCook = true;
    for (int i = 0; i < NUM_IMAGES; i++) {
        // FindMaterials fills only empty slots, so they are cleared here to get a fresh lookup.
        images[i].material = nullptr;
    }
    for (int i = 0; i < NUM_PASSES; i++) {
        passMaterials[i] = nullptr;
    }
    if (HaveMaterials()) {
        FindMaterials();
    }
    // The HDR state is rebuilt on the next frame.
    r_HDR_enable.SetModified();
}

void vxPlayerPostProcess::FindMaterials() {
    for (int i = 0; i < NUM_IMAGES; i++) {
        // Set even when the material is already there: the captures go by imageName, and Init does
        // not fill it when it skips this call.
        images[i].imageName = POST_PROCESS_IMAGES[i];
        // Found materials are kept, so calling this for each drawn frame costs little more than
        // the null tests.
        if (!images[i].material) {
            images[i].material = gameLocal->FindMaterial(POST_PROCESS_IMAGES[i]);
        }
    }
    for (int i = 0; i < NUM_PASSES; i++) {
        if (!passMaterials[i]) {
            passMaterials[i] = gameLocal->FindMaterial(POST_PROCESS_PASSES[i]);
        }
    }
}

vxPlayerScreenView::vxPlayerScreenView() { Init(); }

void vxPlayerScreenView::Init() {
    postProcess.Init();
    // DamageImpulse does not write driftAmount, so a new blob relies on the zero set here. This
    // must come before ResetEffects, which then sets the finish times.
    memset(screenBlobs, 0, sizeof(screenBlobs));
    view = renderView_t();
    captureMaterial = Material("_scratch");
    tunnelMaterial = Material("textures/decals/tunnel");
    armorMaterial = Material("armorViewEffect");
    frenzyMaterial = Material("textures/decals/frenzy");
    irMaterial = Material("textures/decals/irblend");
    bloodMaterial = Material("textures/decals/bloodspray");
    specialVisionMaterial = Material("textures/decals/beamballvision");
    // This lookup may leave the pointer null, unlike the ones above; DrawView tests it before
    // drawing.
    lagometerMaterial = HaveMaterials() ? declManager->FindMaterial("textures/sfx/lagometer", false) : nullptr;
    ResetEffects();
}

void vxPlayerScreenView::ResetEffects() {
    const int now = Now();
    // An end time well in the past reads as finished: at time 5000 it becomes -94999.
    doubleVisionEndTime = now - 99999;
    kickEndTime = now - 99999;
    kickAngles.Zero();
    specialVisionOn = false;
    // Kept in seconds. A reset at 5000 ms stores 5.0, so DamageImpulse drops hits before 5150; a
    // reset at time 0 stores 0, which it takes as no earlier impulse.
    lastImpulseTime = now * 0.001f;
    fadeColor.Zero();
    fadeToColor.Zero();
    fadeFromColor.Zero();
    fadeRate = 0.0f;
    fadeTime = 0;
    shakeAngles.Zero();
    for (int i = 0; i < MAX_SCREEN_BLOBS; i++) {
        // The drawing skips a blob whose finish time is not later than now, so this hides them all
        // without clearing their other fields.
        screenBlobs[i].finishTime = now;
    }
}

void vxPlayerScreenView::SetPlayerEntity(vxPlayer* playerEnt) { player = playerEnt; }

void vxPlayerScreenView::Save(vxSaveGame* savefile) const {
    for (int i = 0; i < MAX_SCREEN_BLOBS; i++) {
        const vxScreenBlob& blob = screenBlobs[i];
        savefile->WriteMaterial(blob.material);
        savefile->WriteFloat(blob.x);
        savefile->WriteFloat(blob.y);
        savefile->WriteFloat(blob.w);
        savefile->WriteFloat(blob.h);
        savefile->WriteFloat(blob.s1);
        savefile->WriteFloat(blob.t1);
        savefile->WriteFloat(blob.s2);
        savefile->WriteFloat(blob.t2);
        savefile->WriteInt(blob.finishTime);
        savefile->WriteInt(blob.startFadeTime);
        savefile->WriteFloat(blob.driftAmount);
    }
    savefile->WriteInt(doubleVisionEndTime);
    savefile->WriteMaterial(captureMaterial);
    savefile->WriteInt(kickEndTime);
    savefile->WriteAngles(kickAngles);
    savefile->WriteBool(specialVisionOn);
    savefile->WriteMaterial(tunnelMaterial);
    savefile->WriteMaterial(armorMaterial);
    savefile->WriteMaterial(frenzyMaterial);
    savefile->WriteMaterial(irMaterial);
    savefile->WriteMaterial(bloodMaterial);
    savefile->WriteMaterial(specialVisionMaterial);
    savefile->WriteFloat(lastImpulseTime);
    savefile->WriteVec4(fadeColor);
    savefile->WriteVec4(fadeToColor);
    savefile->WriteVec4(fadeFromColor);
    savefile->WriteFloat(fadeRate);
    savefile->WriteInt(fadeTime);
    savefile->WriteAngles(shakeAngles);
    savefile->WriteObject(player.GetEntity());
    savefile->WriteRenderView(view);
}

// lagometerMaterial and the post-process sizes and materials are not in the record, so they keep
// the values they had before the load.
void vxPlayerScreenView::Restore(vxRestoreGame* savefile) {
    for (int i = 0; i < MAX_SCREEN_BLOBS; i++) {
        vxScreenBlob& blob = screenBlobs[i];
        savefile->ReadMaterial(blob.material);
        savefile->ReadFloat(blob.x);
        savefile->ReadFloat(blob.y);
        savefile->ReadFloat(blob.w);
        savefile->ReadFloat(blob.h);
        savefile->ReadFloat(blob.s1);
        savefile->ReadFloat(blob.t1);
        savefile->ReadFloat(blob.s2);
        savefile->ReadFloat(blob.t2);
        savefile->ReadInt(blob.finishTime);
        savefile->ReadInt(blob.startFadeTime);
        savefile->ReadFloat(blob.driftAmount);
    }
    savefile->ReadInt(doubleVisionEndTime);
    savefile->ReadMaterial(captureMaterial);
    savefile->ReadInt(kickEndTime);
    savefile->ReadAngles(kickAngles);
    savefile->ReadBool(specialVisionOn);
    savefile->ReadMaterial(tunnelMaterial);
    savefile->ReadMaterial(armorMaterial);
    savefile->ReadMaterial(frenzyMaterial);
    savefile->ReadMaterial(irMaterial);
    savefile->ReadMaterial(bloodMaterial);
    savefile->ReadMaterial(specialVisionMaterial);
    savefile->ReadFloat(lastImpulseTime);
    savefile->ReadVec4(fadeColor);
    savefile->ReadVec4(fadeToColor);
    savefile->ReadVec4(fadeFromColor);
    savefile->ReadFloat(fadeRate);
    savefile->ReadInt(fadeTime);
    savefile->ReadAngles(shakeAngles);
    vxClass* owner = nullptr;
    savefile->ReadObject(owner);
    // static_cast does not check the class, so the test has to come first. A null owner passes and
    // leaves the view without a player.
    if (owner && !owner->IsOfClass(vxPlayer::Type)) {
        savefile->Error("vxPlayerScreenView::Restore: the owner is a '%s', not a player", owner->ClassName());
    }
    player = static_cast<vxPlayer*>(owner);
    savefile->ReadRenderView(view);

    // The HDR state is rebuilt on the next frame.
    postProcess.forceCook = true;
    // As in Init, this makes luminance be measured on the first frame after a load instead of
    // waiting out the interval.
    postProcess.lumFrameCounter = static_cast<uint8_t>(r_HDR_lumUpdateRate.GetInteger());
    r_HDR_enable.SetModified();
}
