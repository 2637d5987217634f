// The player's screen view each frame: damage impulses, recoil, shake and kicks, fades, the
// scene with its overlays and captured variants, and the HDR post-process built from 2D passes
// of post-process materials into captured images.
#include <cmath>
#include <cstdint>

#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "game/player/PlayerScreenView.h"
#include "renderer/RenderSystem.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

namespace {

// Draws one player's frame and runs the timed effects that shape it. DrawView chooses influence,
// double vision, frenzy or the plain scene, in that priority, and these routes share
// RenderSceneView for the world and its overlays. The HDR passes, the fade, the HUD and the
// lagometer then go on top, in that order. DamageImpulse, StartRecoil and the fade calls only
// store values and end times for later frames; fades run on the real client clock, the other
// effects on game time. The post-process repeatedly draws a material and captures the result into
// a named image, so the order of its passes matters.
const int IMPULSE_INTERVAL_MSEC = 150;
const int MAX_DOUBLE_VISION_MSEC = 5000;
const float MAX_KICK_ANGLE = 70.0f;

// The post-process images and their materials, in the order of vxPlayerPostProcess::images.
enum { IMG_CURRENT_RENDER, IMG_SCALED, IMG_LUM64, IMG_LUM4, IMG_ADAPTED_LUM, IMG_BLOOM, IMG_HALO, IMG_COOKED_MATH };

// The pass materials, in the order of vxPlayerPostProcess::passMaterials.
enum {
    PASS_COOK1,
    PASS_COOK2,
    PASS_COOK3,
    PASS_AVERAGE_LUM64,
    PASS_AVERAGE_LUM4,
    PASS_ADAPT_LUM,
    PASS_BRIGHT,
    PASS_BLUR_X,
    PASS_BLUR_Y,
    PASS_HALO,
    PASS_BLUR_X_HALO,
    PASS_BLUR_Y_HALO,
    PASS_FINAL,
    PASS_COOK_VIGNETTE,
    PASS_DECODE_LUM64,
    PASS_DECODE_LUM4,
    PASS_DECODE_ADAPTED
};

// The ten variables whose change cooks the math data again.
vxCVar* const cookVars[] = {
    &r_HDR_middleGray,          &r_HDR_maxColorIntensity, &r_HDR_sceneExposure,          &r_HDR_eyeAdjustmentBias,
    &r_HDR_brightPassThreshold, &r_HDR_brightPassOffset,  &r_HDR_eyeAdjustmentBloomBias, &r_HDR_colorCurveBias,
    &r_HDR_gammaCorrection,     &r_HDR_vignetteBias};

// A material slot filled on first use, with the material system's default for a missing name.
const vxMaterial* Material(const vxMaterial*& slot, const char* name) {
    // The slot is a reference into the view, so the found material is stored and later frames skip
    // the lookup. It also serves a view built before materials could be found.
    if (!slot) {
        slot = gameLocal->FindMaterial(name);
    }
    return slot;
}

void DrawFullScreen(const vxMaterial* material) {
    // The t coordinate runs from 1 at the top to 0 at the bottom, the same orientation used below
    // for captured images; the fade and the lagometer use 0 to 1.
    renderSystem->DrawStretchPic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, 1.0f, 0.0f, material);
}

int NextPowerOfTwo(int size) {
    int p = 1;
    // A size that is already a power of two is kept: 1024 gives 1024 and 1280 gives 2048. Zero or
    // less gives 1, and the cap at 2^30 keeps the shift from overflowing.
    while (p < size && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}

bool FrenzyRunning(const vxPlayer* player, int now) {
    // Both tests are needed: the bit may still be set after the end time has passed.
    return (player->inventory.powerUpBits & (1 << POWERUP_FRENZY)) &&
           player->inventory.powerUpEndTime[POWERUP_FRENZY] > now;
}

}  // namespace

// Double vision, kick and blob start independently, each only when the damage definition gives it
// a non-zero time.
void vxPlayerScreenView::DamageImpulse(const vxVec3& localKickDir, const vxDict* damageDef) {
    const int now = gameLocal->time;
    // A hit at 2000 ms blocks others until 2150: one at 2100 is dropped whole, one at 2150 counts.
    // Zero means no impulse yet. The sum is made in 64 bits so that a large game time cannot
    // overflow it.
    if (lastImpulseTime > 0.0f &&
        static_cast<int64_t>(vxMath::FloatToIntSat(lastImpulseTime * 1000.0f)) + IMPULSE_INTERVAL_MSEC > now) {
        return;
    }
    const float dvTime = damageDef->GetFloat("dv_time", "0");
    if (dvTime != 0.0f) {
        // Hits add up: the new time is put after a double vision still running, or after now if it
        // has ended. At 10000 with an end of 10800, 500 ms more gives 11300; the cap below would
        // stop it at 15000.
        int64_t end = doubleVisionEndTime < now ? now : doubleVisionEndTime;
        end += vxMath::FloatToIntSat(g_dvTime.GetFloat() * dvTime);
        if (end > now + MAX_DOUBLE_VISION_MSEC) {
            end = now + MAX_DOUBLE_VISION_MSEC;
        }
        doubleVisionEndTime = static_cast<int>(end);
    }
    const float kickTime = damageDef->GetFloat("kick_time", "0");
    if (kickTime != 0.0f) {
        // A push along y becomes roll plus half as much yaw, while x and z both go into pitch: (0,
        // 1, 0) gives pitch 0, yaw 0.5, roll 1. A kick already running is replaced.
        kickAngles = vxAngles(localKickDir.x + localKickDir.z, 0.5f * localKickDir.y, localKickDir.y);
        kickEndTime = now + vxMath::FloatToIntSat(g_kickTime.GetFloat() * kickTime);
        const float amplitude = damageDef->GetFloat("kick_amplitude", "0");
        // A missing or zero amplitude leaves the kick at its plain size; it does not cancel it.
        if (amplitude != 0.0f) {
            kickAngles = kickAngles * amplitude;
        }
    }
    const float blobTime = damageDef->GetFloat("blob_time", "0");
    if (blobTime != 0.0f) {
        // Takes the slot that finishes first, so expired blobs are reused before live ones and a
        // tie goes to the lowest index. With all eight live, the one nearest its end is
        // overwritten.
        vxScreenBlob* blob = &screenBlobs[0];
        for (int i = 1; i < MAX_SCREEN_BLOBS; i++) {
            if (screenBlobs[i].finishTime < blob->finishTime) {
                blob = &screenBlobs[i];
            }
        }
        // The fade is measured from this time to finishTime, so the blob starts at full strength.
        blob->startFadeTime = now;
        blob->finishTime = now + vxMath::FloatToIntSat(blobTime * g_blobTime.GetFloat());
        blob->material = gameLocal->FindMaterial(damageDef->GetString("mtr_blob"));
        // Three draws in this order: x, y, then the scale.
        blob->x = damageDef->GetFloat("blob_x", "0") + static_cast<float>(gameLocal->random.RandomInt() % 64) - 32.0f;
        blob->y = damageDef->GetFloat("blob_y", "0") + static_cast<float>(gameLocal->random.RandomInt() % 64) - 32.0f;
        // The scale runs from 224/256 = 0.875 to 287/256, about 1.12. Width and height share it,
        // which keeps the blob's proportions.
        const float scale = static_cast<float>(gameLocal->random.RandomInt() % 64 + 224) / 256.0f;
        blob->w = damageDef->GetFloat("blob_width", "0") * g_blobSize.GetFloat() * scale;
        blob->h = damageDef->GetFloat("blob_height", "0") * g_blobSize.GetFloat() * scale;
        blob->s1 = 0.0f;
        blob->t1 = 0.0f;
        blob->s2 = 1.0f;
        blob->t2 = 1.0f;
    }
    // Recorded for an accepted hit even if it started no effect. The tunnel overlay also takes
    // this value as its first colour component.
    lastImpulseTime = static_cast<float>(now) / 1000.0f;
}

vxAngles vxPlayerScreenView::KickOffset() const {
    const int now = gameLocal->time;
    if (now >= kickEndTime) {
        return vxAngles(0.0f, 0.0f, 0.0f);
    }
    // The kick scales with the square of the milliseconds left, so it dies away smoothly: with an
    // amplitude of 0.0001, 200 ms left gives 4 times kickAngles and 100 ms gives 1 times.
    const float left = static_cast<float>(kickEndTime - now);
    vxAngles kick = kickAngles * (g_kickAmplitude.GetFloat() * left * left);
    float* parts[3] = {&kick.pitch, &kick.yaw, &kick.roll};
    // The square grows fast with long kick times, so pitch, yaw and roll are each held within 70
    // either way. Only the returned copy is limited; kickAngles stays as stored.
    for (float* p : parts) {
        if (*p > MAX_KICK_ANGLE) {
            *p = MAX_KICK_ANGLE;
        } else if (*p < -MAX_KICK_ANGLE) {
            *p = -MAX_KICK_ANGLE;
        }
    }
    return kick;
}

void vxPlayerScreenView::StartRecoil(const vxDict* weaponDef) {
    const int recoilTime = weaponDef->GetInt("recoilTime", "0");
    const int now = gameLocal->time;
    // Recoil gives way to a kick that is still running, so it neither cuts short a damage kick nor
    // restarts itself under rapid fire.
    if (recoilTime == 0 || kickEndTime >= now) {
        return;
    }
    // Without a "recoilAngles" key the kick is 5 of pitch and no yaw or roll. KickOffset then
    // fades it exactly as it does a damage kick.
    weaponDef->GetAngles("recoilAngles", "5 0 0", kickAngles);
    kickEndTime = now + vxMath::FloatToIntSat(static_cast<float>(recoilTime) * g_kickTime.GetFloat());
}

void vxPlayerScreenView::UpdateShake() {
    vxPlayer* owner = player.GetEntity();
    // With no sound world or no owner the amplitude stays 0 and the angles come out as zero. The
    // three random numbers are still drawn, so the shared random sequence advances by the same
    // amount either way.
    float amplitude = 0.0f;
    if (gameSoundWorld && owner) {
        amplitude = gameSoundWorld->CurrentShakeAmplitudeForPosition(gameLocal->time, owner->firstPersonViewOrigin);
    }
    float* parts[3] = {&shakeAngles.pitch, &shakeAngles.yaw, &shakeAngles.roll};
    for (float* p : parts) {
        // Maps the random integer to 0..1, then to -1..1 times the amplitude: 24576 gives 0.75 and
        // so half the amplitude.
        const float r = static_cast<float>(gameLocal->random.RandomInt()) / 32768.0f;
        *p = (r - 0.5f) * 2.0f * amplitude;
    }
}

void vxPlayerScreenView::Fade(const vxVec4& color, int time) {
    // A fade still held on screen is continued from its current colour. Otherwise it starts as
    // black with the opposite alpha: towards an opaque colour it begins clear, towards a clear one
    // it begins as solid black.
    fadeFromColor = fadeTime ? fadeColor : vxVec4(0.0f, 0.0f, 0.0f, 1.0f - color.w);
    fadeToColor = color;
    const int now = gameLocal->realClientTime;
    if (time > 0) {
        // fadeTime is the end of the fade, not its start; DrawFade multiplies the time left by
        // fadeRate to get the share of the starting colour.
        fadeRate = 1.0f / static_cast<float>(time);
        fadeTime = now + time;
    } else {
        fadeRate = 0.0f;
        fadeColor = fadeToColor;
        // 0 means no fade: an instant fade at time 0 still shows.
        fadeTime = now ? now : 1;
    }
}

void vxPlayerScreenView::FadeToClear(int time) {
    fadeToColor = vxVec4(0.0f, 0.0f, 0.0f, 0.0f);
    // Unlike Fade, this starts from opaque white whatever colour is showing.
    fadeFromColor = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    const int now = gameLocal->realClientTime;
    if (time > 0) {
        fadeRate = 1.0f / static_cast<float>(time);
        fadeTime = now + time;
    } else {
        fadeRate = 0.0f;
        fadeColor = fadeToColor;
        fadeTime = now ? now : 1;
    }
}

void vxPlayerScreenView::DrawFade() {
    if (!fadeTime) {
        return;
    }
    const int remaining = fadeTime - gameLocal->realClientTime;
    // Only a fade that ends fully clear switches itself off. One that ends on a visible colour
    // keeps fadeTime set and is drawn each frame until another fade or a reset replaces it.
    if (remaining <= 0) {
        fadeColor = fadeToColor;
        if (fadeColor.w == 0.0f) {
            fadeTime = 0;
        }
    } else {
        // t falls from 1 to 0: with 250 ms left of a 1000 ms fade the colour is a quarter of the
        // old and three quarters of the new.
        const float t = static_cast<float>(remaining) * fadeRate;
        fadeColor = fadeFromColor * t + fadeToColor * (1.0f - t);
    }
    if (fadeColor.w != 0.0f) {
        renderSystem->SetColor(fadeColor);
        renderSystem->DrawStretchPic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                     gameLocal->FindMaterial("_white"));
    }
}

void vxPlayerScreenView::RenderSceneView(vxUserInterface* hud, const renderView_t* renderView) {
    vxPlayer* owner = player.GetEntity();
    // Covers a view whose owner is not set or no longer exists; nothing is drawn and the listener
    // is not moved.
    if (!renderView || !owner) {
        return;
    }
    const int now = gameLocal->time;
    // Placed before the PDA test so that the listener keeps following the player while the PDA
    // hides the world.
    if (gameSoundWorld) {
        const char* location = hud ? hud->State().GetString("location") : "Undefined";
        gameSoundWorld->PlaceListener(renderView->viewOrigin, renderView->viewAxis, owner->entityNumber + 1, now,
                                      location);
    }
    // The PDA takes the place of the whole scene, so neither the world nor the overlays are drawn,
    // and view keeps what the last rendered scene left in it.
    if (owner->pdaOpen || owner->InPDA()) {
        if (owner->pdaGui) {
            owner->pdaGui->Redraw(now);
        }
        return;
    }
    // Works on a copy: the shake and the sky parameters must not reach the caller's view.
    view = *renderView;
    view.viewAxis = renderView->viewAxis * shakeAngles.ToMat3();

    vxEntity* skyEntity = gameLocal->portalSkyEntity.GetEntity();
    // The sky is rendered first, from the sky entity's position but with the player's shaken axis,
    // and captured so that the main scene can use it.
    if (skyEntity && gameLocal->PortalSkyActive() && g_enablePortalSky.GetBool()) {
        renderView_t portalView = view;
        portalView.viewOrigin = skyEntity->PhysicsObject()->GetOrigin();
        if (gameRenderWorld) {
            gameRenderWorld->RenderScene(&portalView);
        }
        const int width = renderSystem->GetScreenWidth();
        const int height = renderSystem->GetScreenHeight();
        // Tells how much of a power-of-two image the screen fills: 1280 by 720 gives 1280/2048 =
        // 0.625 and 720/1024, about 0.703.
        view.shaderParms[4] = static_cast<float>(width) / static_cast<float>(NextPowerOfTwo(width));
        view.shaderParms[5] = static_cast<float>(height) / static_cast<float>(NextPowerOfTwo(height));
        renderSystem->CaptureRenderToImage("_currentRender");
        view.forceUpdate = true;
    }
    if (gameRenderWorld) {
        gameRenderWorld->RenderScene(&view);
    }
    // Spectators get the bare scene: the HUD, the overlays and the test material below are all
    // skipped.
    if (owner->spectating) {
        return;
    }
    // Drawn here so that the captures made by the callers contain the HUD; DrawView may draw it
    // once more at the end.
    owner->DrawHudOverlay(hud);

    if (!pm_thirdPerson.GetBool() && !g_skipViewEffects.GetBool()) {
        for (vxScreenBlob& blob : screenBlobs) {
            // Besides hiding expired blobs, this keeps the division below sound, since a blob that
            // started by now and ends later has a positive duration.
            if (blob.finishTime <= now) {
                continue;
            }
            blob.y += blob.driftAmount;
            // The alpha is the share of the lifetime left: a blob from 1000 to 3000 has 0.25 at
            // 2500. The cap covers a start time still ahead of the clock.
            float fade =
                static_cast<float>(blob.finishTime - now) / static_cast<float>(blob.finishTime - blob.startFadeTime);
            if (fade > 1.0f) {
                fade = 1.0f;
            }
            if (fade != 0.0f) {
                renderSystem->SetColor4(1.0f, 1.0f, 1.0f, fade);
                renderSystem->DrawStretchPic(blob.x, blob.y, blob.w, blob.h, blob.s1, blob.t1, blob.s2, blob.t2,
                                             blob.material);
            }
        }
        const int sinceArmor = now - owner->lastArmorPulseTime;
        // 0.004 is 1/250, so the pulse fades out over 250 ms: after 100 ms it is 0.4 and the alpha
        // 0.6.
        const float pulse = static_cast<float>(sinceArmor) * 0.004f;
        if (pulse > 0.0f && sinceArmor < 250) {
            renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f - pulse);
            DrawFullScreen(Material(armorMaterial, "armorViewEffect"));
        }
        // A non-zero test variable replaces the health for the alpha only; whether the player is
        // dead is still decided by the real health below.
        const float healthSeen =
            g_testHealthVision.GetFloat() != 0.0f ? g_testHealthVision.GetFloat() : static_cast<float>(owner->health);
        float alpha = healthSeen / 100.0f;
        alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
        // At 100 health or more there is no tunnel overlay; at 60 it is drawn with an alpha of
        // 0.6.
        if (alpha < 1.0f) {
            if (owner->health > 0) {
                // The first component carries a time in seconds, not a tint: the last impulse for
                // a living player, the current time for a dead one, whose alpha is fixed at 0.
                renderSystem->SetColor4(lastImpulseTime, 1.0f, 1.0f, alpha);
            } else {
                renderSystem->SetColor4(static_cast<float>(now) / 1000.0f, 1.0f, 1.0f, 0.0f);
            }
            DrawFullScreen(Material(tunnelMaterial, "textures/decals/tunnel"));
        }
        if (FrenzyRunning(owner, now)) {
            const float remaining = static_cast<float>(owner->inventory.powerUpEndTime[POWERUP_FRENZY] - now);
            // Full strength until ten seconds remain, then a steady fall: 4000 ms left gives 0.4.
            renderSystem->SetColor4(1.0f, 1.0f, 1.0f, remaining / 10000.0f < 1.0f ? remaining / 10000.0f : 1.0f);
            DrawFullScreen(Material(frenzyMaterial, "textures/decals/frenzy"));
        }
        if (specialVisionOn) {
            renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
            DrawFullScreen(Material(specialVisionMaterial, "textures/decals/beamballvision"));
        }
    }

    if (g_testPostProcess.GetString()[0]) {
        const vxMaterial* material =
            declManager ? declManager->FindMaterial(g_testPostProcess.GetString(), false) : nullptr;
        if (!material) {
            gameLocal->Print("Material not found.\n");
            g_testPostProcess.SetString("");
        } else {
            // The picture so far is captured first, so that the tested material can work on it.
            renderSystem->CaptureRenderToImage("_currentRender");
            renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
            DrawFullScreen(material);
        }
    }
}

void vxPlayerScreenView::RenderDoubleVision(vxUserInterface* hud, const renderView_t* renderView, int offset) {
    if (!g_doubleVision.GetBool()) {
        RenderSceneView(hud, renderView);
        return;
    }
    // The offset, in milliseconds when DrawView passes it, sets the strength: at an amplitude of
    // 0.001, 200 gives 0.2, while 5000 would give 5 and is held at 0.5, half the image width.
    float scale = static_cast<float>(offset) * g_dvAmplitude.GetFloat();
    if (scale > 0.5f) {
        scale = 0.5f;
    }
    // The square root makes the swings quicken as the time runs out while their size shrinks. The
    // absolute value keeps the shift from going negative, so the texture coordinates below stay
    // within 0 to 1.
    const float shift =
        vxMath::Fabs(scale * std::sin(std::sqrt(static_cast<float>(offset)) * g_dvFrequency.GetFloat()));
    // The scene is rendered into a 512 by 256 crop and captured before UnCrop; after that, the
    // draws below stretch the capture over the full screen.
    renderSystem->CropRenderSize(512, 256, true);
    RenderSceneView(hud, renderView);
    renderSystem->CaptureRenderToImage("_scratch");
    renderSystem->UnCrop();
    vxPlayer* owner = player.GetEntity();
    const bool frenzy = owner && FrenzyRunning(owner, gameLocal->time);
    // DrawView prefers double vision to the frenzy route, so frenzy shows here by dropping green
    // and blue, which leaves the picture red.
    const float gb = frenzy ? 0.0f : 1.0f;
    const vxMaterial* capture = Material(captureMaterial, "_scratch");
    renderSystem->SetColor4(1.0f, gb, gb, 1.0f);
    // Two copies make the double image: the first is opaque and reads from shift to 1, the second
    // is half transparent and reads from 0 to 1 - shift. With a shift of 0 they coincide.
    renderSystem->DrawStretchPic(0.0f, 0.0f, 640.0f, 480.0f, shift, 1.0f, 1.0f, 0.0f, capture);
    renderSystem->SetColor4(1.0f, gb, gb, 0.5f);
    renderSystem->DrawStretchPic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, 1.0f - shift, 0.0f, capture);
}

void vxPlayerScreenView::RenderCapturedView(vxUserInterface* hud, const renderView_t* renderView) {
    // The same low-resolution capture as in double vision, but drawn back once, without a shift or
    // a tint.
    renderSystem->CropRenderSize(512, 256, true);
    RenderSceneView(hud, renderView);
    renderSystem->CaptureRenderToImage("_scratch");
    renderSystem->UnCrop();
    renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
    DrawFullScreen(Material(captureMaterial, "_scratch"));
}

void vxPlayerScreenView::RenderInfluenceView(vxUserInterface* hud, const renderView_t* renderView) {
    vxPlayer* owner = player.GetEntity();
    if (!owner) {
        return;
    }
    // Full strength is the starting value, and it stays so without an influence entity or with a
    // zero radius.
    float pct = 1.0f;
    vxEntity* influence = owner->influenceEntity.GetEntity();
    if (influence) {
        const float d = (influence->PhysicsObject()->GetOrigin() - owner->PhysicsObject()->GetOrigin()).Length();
        if (owner->influenceRadius != 0.0f && d < owner->influenceRadius) {
            // The effect grows towards the entity: at 64 units in a radius of 256, f is 0.25 and
            // pct 0.75.
            float f = d / owner->influenceRadius;
            f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
            pct = 1.0f - f;
        }
    }
    // A material takes precedence over the double vision below. The scene is captured first so
    // that the material can use it, and pct becomes its alpha.
    if (owner->influenceMaterial) {
        RenderSceneView(hud, renderView);
        renderSystem->CaptureRenderToImage("_currentRender");
        renderSystem->SetColor4(1.0f, 1.0f, 1.0f, pct);
        DrawFullScreen(owner->influenceMaterial);
    } else if (!influence) {
        RenderSceneView(hud, renderView);
    } else {
        // The wobble stays close to 25 as the sine moves by up to 1 either way. It stands in for
        // the time left: at 25 and a pct of 0.5 the offset is 12, so the images part more the
        // nearer the player is.
        const int wobble = static_cast<int>(25.0f + std::sin(static_cast<float>(gameLocal->time)));
        RenderDoubleVision(hud, renderView, static_cast<int>(pct * static_cast<float>(wobble)));
    }
}

void vxPlayerScreenView::DrawView(vxUserInterface* hud) {
    vxPlayer* owner = player.GetEntity();
    if (!owner) {
        return;
    }
    const renderView_t* renderView = owner->GetRenderView();
    // Leaves early, so this setting also drops the post-process, the fade and the lagometer, not
    // just the overlays.
    if (g_skipViewEffects.GetBool()) {
        RenderSceneView(hud, renderView);
        return;
    }
    const int now = gameLocal->time;
    if (owner->influenceMaterial || owner->influenceEntity.GetEntity()) {
        RenderInfluenceView(hud, renderView);
    } else if (doubleVisionEndTime > now) {
        // The time left doubles as the strength, so the two images draw together as the effect
        // ends.
        RenderDoubleVision(hud, renderView, doubleVisionEndTime - now);
    } else if (FrenzyRunning(owner, now)) {
        RenderCapturedView(hud, renderView);
    } else {
        RenderSceneView(hud, renderView);
    }
    // SwitchHDR writes r_HDR_enable, which is read just below, so a change takes effect in this
    // same frame. Clearing the flag afterwards keeps it from running again until the next change.
    if (r_HDR_postProcess.IsModified()) {
        SwitchHDR();
        r_HDR_postProcess.ClearModified();
    }
    if (r_HDR_enable.GetBool()) {
        RunPostProcess();
    }
    DrawFade();
    // The HUD drawn with the scene has been through the effects and the fade; this second one lies
    // on top of them and stays readable.
    if (!pm_thirdPerson.GetBool() && !owner->pdaOpen && !owner->InPDA() && !owner->spectating) {
        owner->DrawHudOverlay(hud);
    }
    if (gameLocal->isClient && net_clientLagOMeter.GetBool() && lagometerMaterial) {
        renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
        renderSystem->DrawStretchPic(10.0f, 380.0f, 64.0f, 64.0f, 0.0f, 0.0f, 1.0f, 1.0f, lagometerMaterial);
    }
}

void vxPlayerScreenView::SwitchHDR() {
    // r_HDR_enable is set only when r_HDR_postProcess changes, so it can be switched by itself in
    // between.
    if (r_HDR_postProcess.GetBool()) {
        cvarSystem->SetCVarInteger("r_testARBProgram", 1);
        r_HDR_enable.SetBool(true);
        gameLocal->Print("HDR enabled.\n");
    } else {
        cvarSystem->SetCVarInteger("r_testARBProgram", 0);
        r_HDR_enable.SetBool(false);
        gameLocal->Print("HDR disabled.\n");
    }
}

namespace {

// One pass over the whole virtual screen; a pass reading the frame's capture uses only its
// screen-sized corner.
void DrawPass(const vxPlayerPostProcess& pp, const vxMaterial* material, bool readsCurrentRender) {
    if (readsCurrentRender) {
        // The capture fills only part of its power-of-two image, so the coordinates stop at the
        // ratios: for a width of 1280 in 2048, s ends at 0.625. Reading up to 1 would squeeze in
        // the unused area.
        renderSystem->DrawStretchPic(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, pp.heightRatio, pp.widthRatio, 0.0f, material);
    } else {
        DrawFullScreen(material);
    }
}

void CroppedPass(const vxPlayerPostProcess& pp, int width, int height, const vxMaterial* material,
                 bool readsCurrentRender, const char* target) {
    // The capture has to happen inside the crop, and UnCrop must follow it, or the next draws
    // would go to the small area.
    renderSystem->CropRenderSize(width, height, true, true);
    DrawPass(pp, material, readsCurrentRender);
    renderSystem->CaptureRenderToImage(target);
    renderSystem->UnCrop();
}

}  // namespace

void vxPlayerScreenView::RunPostProcess() {
    vxPlayerPostProcess& pp = postProcess;
    // Has to come before the first capture, which needs the image names. It also fills materials
    // that Init could not look up.
    pp.FindMaterials();
    const vxMaterial* const* pass = pp.passMaterials;

    const int width = renderSystem->GetScreenWidth();
    const int height = renderSystem->GetScreenHeight();
    // Recomputed only when the size changes. The search starts at 256, so smaller screens still
    // get 256; 1280 by 720 gives 2048 by 1024, with ratios of 0.625 and about 0.703.
    if (width != pp.screenWidth || height != pp.screenHeight) {
        pp.screenWidth = width;
        pp.screenHeight = height;
        pp.screenWidthPowOf2 = 256;
        while (pp.screenWidthPowOf2 < width && pp.screenWidthPowOf2 < (1 << 30)) {
            pp.screenWidthPowOf2 <<= 1;
        }
        pp.screenHeightPowOf2 = 256;
        while (pp.screenHeightPowOf2 < height && pp.screenHeightPowOf2 < (1 << 30)) {
            pp.screenHeightPowOf2 <<= 1;
        }
        pp.widthRatio = static_cast<float>(width) / static_cast<float>(pp.screenWidthPowOf2);
        pp.heightRatio = static_cast<float>(height) / static_cast<float>(pp.screenHeightPowOf2);
    }
    const int w2 = pp.screenWidthPowOf2;
    const int h2 = pp.screenHeightPowOf2;
    // Taken before any pass draws, because the passes overwrite the screen while the final one
    // still needs the original picture.
    renderSystem->CaptureRenderToImage(pp.images[IMG_CURRENT_RENDER].imageName);

    if (pp.cookCountdown > 0) {
        pp.cookCountdown--;
        pp.forceCook = true;
    } else {
        bool modified = pp.forceCook;
        // One changed variable is enough to cook everything again. The flags are cleared only
        // after the passes have run, so later frames reuse the cooked image.
        for (vxCVar* var : cookVars) {
            modified = modified || var->IsModified();
        }
        if (modified) {
            if (pp.forceCook) {
                gameLocal->Print("Forcing an update on cooked math data.\n");
            }
            gameLocal->Print("Cooking math data please wait...\n");
            // The four cooking passes share this crop and the same target image, captured after
            // each one so that the next can build on it. Their colours carry settings into the
            // materials and are not tints.
            renderSystem->CropRenderSize(1024, 256, true, true);
            const float maxIntensity = r_HDR_maxColorIntensity.GetFloat();
            // The floor avoids a division by zero: an intensity of 0 passes about 100000 instead
            // of infinity.
            renderSystem->SetColor4(r_HDR_middleGray.GetFloat(),
                                    1.0f / (maxIntensity > 0.00001f ? maxIntensity : 0.00001f),
                                    r_HDR_sceneExposure.GetFloat(), r_HDR_eyeAdjustmentBias.GetFloat());
            DrawPass(pp, pass[PASS_COOK1], false);
            renderSystem->CaptureRenderToImage(pp.images[IMG_COOKED_MATH].imageName);
            renderSystem->SetColor4(r_HDR_middleGray.GetFloat(), r_HDR_brightPassThreshold.GetFloat(),
                                    r_HDR_brightPassOffset.GetFloat(), r_HDR_eyeAdjustmentBloomBias.GetFloat());
            DrawPass(pp, pass[PASS_COOK2], false);
            renderSystem->CaptureRenderToImage(pp.images[IMG_COOKED_MATH].imageName);
            renderSystem->SetColor4(r_HDR_colorCurveBias.GetFloat(), r_HDR_gammaCorrection.GetFloat(), 0.0f, 0.0f);
            DrawPass(pp, pass[PASS_COOK3], false);
            renderSystem->CaptureRenderToImage(pp.images[IMG_COOKED_MATH].imageName);
            // The inverse ratios go in here, so a widthRatio of 0.625 is passed as 1.6.
            renderSystem->SetColor4(r_HDR_vignetteBias.GetFloat(), 1.0f / pp.widthRatio, 1.0f / pp.heightRatio, 0.0f);
            DrawPass(pp, pass[PASS_COOK_VIGNETTE], false);
            renderSystem->CaptureRenderToImage(pp.images[IMG_COOKED_MATH].imageName);
            renderSystem->UnCrop();
            for (vxCVar* var : cookVars) {
                var->ClearModified();
            }
            pp.forceCook = false;
            gameLocal->Print("Cooking complete.\n");
        }
    }

    // With no eye adjustment, neither the luminance measurement nor the adaptation runs, and the
    // counter stands still.
    if (r_HDR_eyeAdjustmentBias.GetFloat() > 0.0f) {
        // Measuring sets the counter to 1, so a rate of 4 measures every fourth frame: the three
        // frames between raise it to 4.
        if (pp.lumFrameCounter >= r_HDR_lumUpdateRate.GetInteger()) {
            renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
            // The picture is brought down in steps: an eighth of the power-of-two size, then 64 by
            // 64, then 4 by 4. Each capture must be done before the next step.
            CroppedPass(pp, w2 / 8, h2 / 8, pp.images[IMG_CURRENT_RENDER].material, true,
                        pp.images[IMG_SCALED].imageName);
            // The divisor follows the scaled image's width up to 192: w2 of 1024 gives 128, while
            // 2048 gives 256 and is held at 192.
            const int eighth = w2 / 8 < 192 ? w2 / 8 : 192;
            renderSystem->SetColor4(1.0f / static_cast<float>(eighth), 1.0f, 1.0f, 1.0f);
            CroppedPass(pp, 64, 64, pass[PASS_AVERAGE_LUM64], false, pp.images[IMG_LUM64].imageName);
            renderSystem->SetColor4(1.0f / 16.0f, 1.0f, 1.0f, 1.0f);
            CroppedPass(pp, 4, 4, pass[PASS_AVERAGE_LUM4], false, pp.images[IMG_LUM4].imageName);
            pp.lumFrameCounter = 1;
        } else {
            pp.lumFrameCounter++;
        }
        // Adaptation runs each frame, even between measurements, so the eye moves steadily towards
        // the last one. Its step follows the frame time: 16 ms with a delay of 2 gives 0.008.
        const float frameSeconds = static_cast<float>(gameLocal->time - gameLocal->previousTime) / 1000.0f;
        renderSystem->SetColor4(frameSeconds / r_HDR_eyeAdjustmentDelay.GetFloat(), r_HDR_max_luminance.GetFloat(),
                                r_HDR_min_luminance.GetFloat(), 1.0f);
        CroppedPass(pp, 1, 1, pass[PASS_ADAPT_LUM], false, pp.images[IMG_ADAPTED_LUM].imageName);
    }

    const float bloom = r_HDR_bloomIntensity.GetFloat();
    // The halo depends on bloom: with bloom off it counts as 0, so the final pass is not given a
    // halo that was not drawn this frame.
    const float halo = bloom > 0.0f ? r_HDR_HaloIntensity.GetFloat() : 0.0f;
    if (bloom > 0.0f) {
        // Bright pass and both blurs share one quarter-size crop and one image; each capture
        // replaces the previous result before the next pass.
        renderSystem->CropRenderSize(w2 / 4, h2 / 4, true, true);
        renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
        DrawPass(pp, pass[PASS_BRIGHT], false);
        renderSystem->CaptureRenderToImage(pp.images[IMG_BLOOM].imageName);
        // One texel of the quarter-size image: with w2 at 2048 the image is 512 wide and 4/2048 is
        // 1/512. The vertical blur does the same with h2.
        renderSystem->SetColor4(4.0f / static_cast<float>(w2), 1.0f, 1.0f, 1.0f);
        DrawPass(pp, pass[PASS_BLUR_X], false);
        renderSystem->CaptureRenderToImage(pp.images[IMG_BLOOM].imageName);
        renderSystem->SetColor4(4.0f / static_cast<float>(h2), 1.0f, 1.0f, 1.0f);
        DrawPass(pp, pass[PASS_BLUR_Y], false);
        renderSystem->CaptureRenderToImage(pp.images[IMG_BLOOM].imageName);
        renderSystem->UnCrop();
        if (halo > 0.0f) {
            renderSystem->CropRenderSize(w2 / 8, h2 / 8, true, true);
            // The halo is half the bloom's size, so its texel step is twice as large: 8/2048 is
            // 1/256.
            renderSystem->SetColor4(8.0f / static_cast<float>(w2), 1.0f, 1.0f, 1.0f);
            DrawPass(pp, pass[PASS_BLUR_X_HALO], false);
            renderSystem->CaptureRenderToImage(pp.images[IMG_HALO].imageName);
            renderSystem->SetColor4(8.0f / static_cast<float>(h2), 1.0f, 1.0f, 1.0f);
            DrawPass(pp, pass[PASS_BLUR_Y_HALO], false);
            renderSystem->CaptureRenderToImage(pp.images[IMG_HALO].imageName);
            renderSystem->UnCrop();
        }
    }

    // Outside any crop, this pass covers the whole screen using the captured frame. Bloom and halo
    // strengths are its first two values, and a strength of 0 is passed on even though the
    // matching blur passes were skipped.
    renderSystem->SetColor4(bloom, halo, 0.5f, 1.0f);
    DrawPass(pp, pass[PASS_FINAL], true);

    const int debugMode = r_HDR_enableDebugMode.GetInteger();
    if (debugMode == 1 || debugMode == 2) {
        renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
        // Mode 2 swaps in the decoding materials for the three luminance images; the scaled
        // picture and the bloom look the same in both modes.
        const bool decoded = debugMode == 2;
        const vxMaterial* row[4] = {pp.images[IMG_SCALED].material,
                                    decoded ? pass[PASS_DECODE_LUM64] : pp.images[IMG_LUM64].material,
                                    decoded ? pass[PASS_DECODE_LUM4] : pp.images[IMG_LUM4].material,
                                    decoded ? pass[PASS_DECODE_ADAPTED] : pp.images[IMG_ADAPTED_LUM].material};
        for (int i = 0; i < 4; i++) {
            // The pictures sit 128 apart and are 106 wide, which leaves gaps of 22; the bloom
            // follows as a fifth at 512.
            renderSystem->DrawStretchPic(static_cast<float>(i * 128), 0.0f, 106.0f, 80.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                         row[i]);
        }
        renderSystem->DrawStretchPic(512.0f, 0.0f, 106.0f, 80.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                     pp.images[IMG_BLOOM].material);
    }
    const int debugIndex = r_HDR_debugTextureIndex.GetInteger();
    // The index counts from 1, hence the - 1 below: 2 shows the bloom. Values outside 1 to 4 show
    // nothing. The picture starts at y 96, below the 80-high row above, so both can be seen
    // together.
    if (debugIndex >= 1 && debugIndex <= 4) {
        const int shown[4] = {IMG_SCALED, IMG_BLOOM, IMG_HALO, IMG_COOKED_MATH};
        renderSystem->SetColor4(1.0f, 1.0f, 1.0f, 1.0f);
        renderSystem->DrawStretchPic(0.0f, 96.0f, 384.0f, 288.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                                     pp.images[shown[debugIndex - 1]].material);
    }
}
