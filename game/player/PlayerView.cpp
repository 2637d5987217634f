// The player's view: the side-view aiming and facing from each user command, the side camera
// beside the player with its easing and map locks, the render view and field of view, the eye
// and view positions, and the bookkeeping after each move (landing, speed, legs and aim blend).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/lib/LangDict.h"
#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "game/SysCvar.h"
#include "game/anim/Anim.h"
#include "game/entities/Camera.h"
#include "game/entities/PortalEntities.h"
#include "game/gamesys/GameTime.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

// Turns each user command into a facing and an aim pitch, then places a camera beside the player
// and derives the drawn view from it. UpdateViewAngles comes first and aims with the render view
// left by the previous drawing, so aim trails the camera by one frame. ComputeRenderView then
// builds the new view, and OffsetSideView eases the camera from cameraPrevPos, which carries its
// position between frames. ApplyCameraKeys changes the camera's distance, height and locks through
// flags that OffsetSideView consumes. The landing, speed and legs code works on the state left by
// a finished move and sets script flags and animation weights.
const float CURSOR_MAX_X = 304.0f;
const float CURSOR_MAX_Y = 224.0f;
const float DEFAULT_CAMERA_DIST = 350.0f;
const float DEFAULT_CAMERA_HEIGHT = 50.0f;
const int BUTTON_AIM_UP = 64;
const int BUTTON_AIM_DOWN = 128;
// The material keyword "nodamage".
const int SURF_NO_DAMAGE = 0x10;

// The full 16-bit range covers one turn: 16384 gives 90 degrees and -32768 gives -180.
float ShortToAngle(int16_t s) { return static_cast<float>(s) * (360.0f / 65536.0f); }

float Normalize180(float angle) {
    vxAngles a(0.0f, angle, 0.0f);
    a.Normalize180();
    return a.yaw;
}

// The interpolation's value at a time; the last answer is cached.
float InterpolatedValue(vxPlayerInterpolate& interp, float time) {
    // The cache is keyed by time alone. Code that changes the start, end or duration must also
    // reset currentTime, or a second query at the same time returns the old value.
    if (time != interp.currentTime) {
        interp.currentTime = time;
        if (time <= interp.startTime) {
            interp.currentValue = interp.startValue;
        } else if (time >= interp.startTime + interp.duration) {
            interp.currentValue = interp.endValue;
        } else {
            // The two tests above leave only times strictly inside the interval, so the duration
            // is above zero here. With start 1000, duration 200 and time 1050, f is 0.25.
            const float f = (time - interp.startTime) / interp.duration;
            interp.currentValue = interp.startValue + f * (interp.endValue - interp.startValue);
        }
    }
    return interp.currentValue;
}

bool InterpolationRunning(const vxPlayerInterpolate& interp, float time) {
    // Only the end is tested, so an interpolation that has yet to start counts as running and
    // yields its start value.
    return time < interp.startTime + interp.duration;
}

void WriteGuiInt(vxUserInterface* gui, const char* key, int value) {
    // The longest 32-bit integer, -2147483648, takes 11 characters plus the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%i", value);
    gui->SetStateString(key, text);
}

void SetScriptFlag(int* flag, int value) {
    if (flag) {
        *flag = value;
    }
}

// A positive, finite camera setting, else the default.
float CameraSetting(const char* text, float fallback) {
    // Text without a leading number makes atof return 0, which also ends in the fallback. A
    // setting of 0 therefore can't be expressed.
    const float value = static_cast<float>(atof(text));
    return value > 0.0f && std::isfinite(value) ? value : fallback;
}

vxAngles CommandAngles(const vxUsercmd& cmd) {
    return vxAngles(ShortToAngle(cmd.angles[0]), ShortToAngle(cmd.angles[1]), ShortToAngle(cmd.angles[2]));
}

float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

}  // namespace

// Works in stages: early exits for a frozen or dead player, then the cursor, the pitch and facing,
// the move flip and finally the body axis. The angles in the command are absolute, so the
// difference between them and the wanted view is handed to SetViewAnglesOffset after the view is
// settled.
void vxPlayer::UpdateViewAngles() {
    const vxAngles commandAngles = CommandAngles(userCmd);
    const bool frozen = gameLocal->inCinematic || externalCamera.GetEntity() || gameLocal->GetCamera() ||
                        influenceLevel == 2 || InPDA() || pdaOpen;
    if (!noClip && frozen) {
        // The view stays put while the command's angles may go on changing, so the offset is taken
        // anew on each frozen frame.
        SetViewAnglesOffset(viewAngles - commandAngles);
        return;
    }
    // A dead player gets a fixed tilt and no aiming. GetViewPosition uses the same -15 and 40 for
    // the eye.
    if (health <= 0) {
        if (pm_thirdPersonDeath.GetBool()) {
            viewAngles.pitch = 30.0f;
            viewAngles.roll = 0.0f;
        } else {
            viewAngles.pitch = -15.0f;
            viewAngles.roll = 40.0f;
        }
        return;
    }
    const bool mouseAiming = g_mouselook.GetBool();
    if (mouseAiming) {
        // The cursor step is the difference from the last mouse totals, so this must run before
        // they are overwritten.
        UpdateAimCursor();
        lastMouseX = userCmd.mouseX;
        lastMouseY = userCmd.mouseY;
    }
    if (forcedMoveState != 0) {
        // A forced move takes over pitch and yaw from its direction. The cursor has still been
        // moved above, but it doesn't steer the view.
        forcedMoveDelta.Normalize();
        viewAngles = forcedMoveDelta.ToAngles();
    } else {
        // While run is held the facing taken when it went down stays.
        const bool keepFacing = runHeld && !runPressed;
        if (mouseAiming) {
            UpdateAimFromCursor();
            if (!keepFacing) {
                // Only the sign of facingInput matters for facing: positive becomes yaw 90, screen
                // left, and anything else yaw -90, screen right.
                facingInput = cursorX < playerScreenX ? 20.0f : -20.0f;
            }
        } else {
            // The exclusive or leaves the aim buttons that went down or up since the last command.
            // Without such a change, or a change of forward movement, the pitch is kept, apart
            // from a running centring interpolation.
            const int aimChange = (userCmd.buttons ^ oldButtons) & (BUTTON_AIM_UP | BUTTON_AIM_DOWN);
            if (!aimChange && !forwardChanged) {
                const float now = static_cast<float>(gameLocal->time);
                if (InterpolationRunning(centerView, now)) {
                    viewAngles.pitch = InterpolatedValue(centerView, now);
                }
            } else if (userCmd.buttons & BUTTON_AIM_UP) {
                // Negative pitch looks up. Standing still aims almost straight up, while moving
                // aims diagonally. Up wins when both buttons are held.
                viewAngles.pitch = userCmd.forwardMove == 0 ? -89.0f : -35.0f;
            } else if (userCmd.buttons & BUTTON_AIM_DOWN) {
                viewAngles.pitch = userCmd.forwardMove == 0 ? 89.0f : 35.0f;
            } else {
                viewAngles.pitch = 0.0f;
            }
            if (!keepFacing) {
                // A zero move leaves facingInput alone, so a player who stops keeps looking the
                // same way. This has to read the move before it is flipped below.
                if (userCmd.forwardMove > 0) {
                    facingInput = -20.0f;
                } else if (userCmd.forwardMove < 0) {
                    facingInput = 20.0f;
                }
            }
        }
        // The press is consumed once. On that frame keepFacing is still false, so facingInput is
        // fresh when it is latched into facingYaw.
        if (runPressed) {
            runPressed = false;
            facingYaw = facingInput > 0.0f ? 90.0f : -90.0f;
        }
        forwardFlipped = false;
        viewAngles.yaw = runHeld ? facingYaw : (facingInput > 0.0f ? 90.0f : -90.0f);
        // Facing screen left the move keys keep meaning screen right and left.
        if (viewAngles.yaw == 90.0f && userCmd.forwardMove != 0) {
            // Negating -128 gives 128, which doesn't fit in int8_t, hence the special case of 127.
            // The flag records that this command's forward move was reversed.
            userCmd.forwardMove = userCmd.forwardMove == -128 ? 127 : static_cast<int8_t>(-userCmd.forwardMove);
            forwardFlipped = true;
        }
        // Also done when mouse aiming is off, so that turning it on later doesn't apply all the
        // movement made in between as one step.
        lastMouseX = userCmd.mouseX;
        lastMouseY = userCmd.mouseY;
    }
    SetViewAnglesOffset(viewAngles - commandAngles);

    // While the body is frozen, viewAxis keeps its last value although the view angles above have
    // moved on.
    if (!bodyAnglesFrozen) {
        const vxMat3& gravityAxis = physics.GetGravityAxis();
        if (!facingRealignPending) {
            viewAxis = vxAngles(0.0f, viewAngles.yaw, 0.0f).ToMat3() * gravityAxis;
        } else {
            const float bodyYaw = viewAxis[0].ToYaw();
            // Normalizing the difference picks the shorter way round. The body covers 40 percent
            // of it per call: from 0 toward 90 it goes to 36, then 57.6, and once within one
            // degree it takes the view yaw exactly and ends the realignment.
            const float d = Normalize180(viewAngles.yaw - bodyYaw);
            float yaw = viewAngles.yaw;
            if (vxMath::Fabs(d) > 1.0f) {
                yaw = Normalize180(bodyYaw + 0.4f * d);
            } else {
                facingRealignPending = false;
            }
            viewAxis = vxAngles(0.0f, yaw, 0.0f).ToMat3() * gravityAxis;
        }
    }
    // The mask wraps the frame number into the log only while NUM_LOGGED_VIEW_ANGLES is a power of
    // two.
    loggedViewAngles[gameLocal->frameNum & (NUM_LOGGED_VIEW_ANGLES - 1)] = viewAngles;
}

// Moves the cursor in coordinates centred on 0, with y growing downward, and sends the position to
// the GUI. UpdateAimFromCursor later turns it into a pitch.
void vxPlayer::UpdateAimCursor() {
    if (!cursor) {
        return;
    }
    // One frame's movement is discarded: the caller still takes over the mouse totals, so it
    // doesn't come back in the next step.
    if (cursorSkipOnce) {
        cursorSkipOnce = false;
        return;
    }
    if (cursorResetPending) {
        // The cursor waits on the side the player faces until the mouse moves. The movement that
        // ends the wait is not itself applied.
        cursorX = facingInput > 0.0f ? -200 : 200;
        cursorY = 50;
        WriteGuiInt(cursor, "cposx", cursorX);
        WriteGuiInt(cursor, "cposy", cursorY);
        if (userCmd.mouseX != lastMouseX || userCmd.mouseY != lastMouseY) {
            cursorResetPending = false;
        }
        return;
    }
    // The mouse positions are 16-bit running totals: the step wraps with them.
    const int dx = static_cast<int16_t>(static_cast<uint16_t>(userCmd.mouseX - lastMouseX));
    // From 32767 to -32768 the plain difference is -65535; cut to 16 bits it is 1, the real step.
    const int dy = static_cast<int16_t>(static_cast<uint16_t>(userCmd.mouseY - lastMouseY));
    if (dx != 0) {
        cursorX = static_cast<int>(Clamp(static_cast<float>(cursorX + dx), -CURSOR_MAX_X, CURSOR_MAX_X));
        WriteGuiInt(cursor, "cposx", cursorX);
    }
    if (dy != 0) {
        cursorY = static_cast<int>(Clamp(static_cast<float>(cursorY + dy), -CURSOR_MAX_Y, CURSOR_MAX_Y));
        WriteGuiInt(cursor, "cposy", cursorY);
    }
}

// Estimates where the player's eye appears on the screen, in cursor units, and aims along the line
// from there to the cursor. It needs the last render view and the eye position, and leaves
// playerScreenX for the caller to choose the facing.
void vxPlayer::UpdateAimFromCursor() {
    if (!renderView) {
        viewAngles.pitch = 0.0f;
        return;
    }
    const vxVec3& viewOrigin = renderView->viewOrigin;
    // A camera that follows the player keeps him at the horizontal centre, so only a locked camera
    // gives an offset. With the camera at y 100 and the eye at y 0, the player is about 93 units
    // right of centre.
    playerScreenX = cameraLockedY ? (viewOrigin.y - firstPersonViewOrigin.y) * 0.93f : 0.0f;
    float screenY = viewOrigin.z - firstPersonViewOrigin.z;
    const float fov = renderView->fov_x;
    // A narrower view enlarges the offsets: at 45 degrees the horizontal one doubles. Zero is
    // excluded because it is the divisor.
    if (fov != 90.0f && fov != 0.0f) {
        playerScreenX *= 90.0f / fov;
        screenY *= 95.0f / fov;
    }
    // With the view at the eye (time stopped) the distance is 0: the estimate stays unscaled.
    const float distance = firstPersonViewOrigin.x - viewOrigin.x;
    if (distance != DEFAULT_CAMERA_DIST && distance >= 1.0f) {
        // Farther away means smaller on screen: at 700 units the offsets are halved.
        playerScreenX *= DEFAULT_CAMERA_DIST / distance;
        screenY *= DEFAULT_CAMERA_DIST / distance;
    }
    float dx = vxMath::Fabs(static_cast<float>(cursorX) - playerScreenX);
    if (dx == 0.0f) {
        // A cursor exactly above or below the player would divide by zero; the tiny width gives a
        // pitch close to vertical instead.
        dx = 0.01f;
    }
    // The width is absolute, so the pitch stays between -90 and 90 and left or right is carried by
    // the yaw alone. A cursor below the eye gives a positive, downward pitch.
    viewAngles.pitch = vxMath::ATan16((static_cast<float>(cursorY) - screenY) / dx) * vxMath::RadToDeg;
    if (cursor) {
        cursor->SetStateString("g_debugWeapon", g_debugWeapon.GetString());
        if (g_debugWeapon.GetInteger() != 0) {
            WriteGuiInt(cursor, "coffsety", vxMath::FloatToIntSat(screenY));
            WriteGuiInt(cursor, "coffsetx", vxMath::FloatToIntSat(playerScreenX));
        }
    }
}

// The view of the last ComputeRenderView; before the first one, the eye's view.
renderView_t* vxPlayer::GetRenderView() { return renderView ? renderView : vxActor::GetRenderView(); }

// A cleared view of the game's time, shader parameters and screen.
void vxPlayer::ClearRenderView() {
    // Allocated once and then reused, so the pointer from GetRenderView stays the same while the
    // contents are rebuilt.
    if (!renderView) {
        renderView = new renderView_t;
    }
    memset(static_cast<void*>(renderView), 0, sizeof(*renderView));
    memcpy(renderView->shaderParms, gameLocal->globalShaderParms, sizeof(renderView->shaderParms));
    renderView->globalMaterial = gameLocal->GetGlobalMaterial();
    renderView->time = gameLocal->time;
    renderView->x = 0;
    renderView->y = 0;
    renderView->width = 640;
    renderView->height = 480;
    renderView->viewId = 0;
}

// The frame after a load thinks before it draws: the aim from the cursor and the monsters'
// on-screen test read the view the saved game drew last. The side view left it where the
// camera's eased position stands; the frame's drawing computes the whole view again.
void vxPlayer::RestoreRenderView() {
    // A scripted camera's view, or the eye's view with time stopped, can't be rebuilt from
    // cameraPrevPos. If no view exists, UpdateAimFromCursor then falls back to a level pitch.
    if (noClip || g_stopTime.GetBool() || externalCamera.GetEntity() || gameLocal->GetCamera()) {
        return;
    }
    ClearRenderView();
    renderView->viewOrigin = cameraPrevPos;
    // The identity axis looks along positive x, the side view's direction when the camera angle is
    // 90.
    renderView->viewAxis.Identity();
    gameLocal->CalcFov(CalcFov(true), renderView->fov_x, renderView->fov_y);
}

// The player's own external camera comes before the game's camera, and noclip ignores both.
// Without a camera the view is the eye's when time is stopped, else the eased side view.
void vxPlayer::ComputeRenderView() {
    ClearRenderView();

    vxEntity* camera = noClip ? nullptr : externalCamera.GetEntity();
    if (!camera && !noClip) {
        camera = gameLocal->GetCamera();
    }
    if (camera) {
        // The assignment below replaces the whole structure, so the time set by ClearRenderView is
        // carried across it.
        const int time = renderView->time;
        *renderView = *camera->GetRenderView();
        renderView->time = time;
    } else {
        if (g_stopTime.GetBool()) {
            renderView->viewOrigin = firstPersonViewOrigin;
            renderView->viewAxis = firstPersonViewAxis;
        } else {
            OffsetSideView(pm_thirdPersonAngle.GetFloat(), cameraDist, cameraHeight, false);
        }
        gameLocal->CalcFov(CalcFov(true), renderView->fov_x, renderView->fov_y);
    }
    if (renderView->fov_y == 0.0f) {
        common->Error("renderView->fov_y == 0");
    }
    if (g_showviewpos.GetBool()) {
        gameLocal->Print("%s : %s\n", renderView->viewOrigin.ToString(2), renderView->viewAxis.ToAngles().ToString(2));
    }
}

// Places the camera around the eye, works out its tilt, then eases the position. Calling it
// advances the easing and consumes the snap and blend flags, so it should run once per drawn
// frame.
void vxPlayer::OffsetSideView(float angle, float range, float height, bool clip) {
    // This changes the player's own yaw, not a copy, and GetViewPosition below reads it. It stays
    // 90 until the facing is next set.
    viewAngles.yaw = 90.0f;
    vxAngles local(viewAngles.pitch, 90.0f, viewAngles.roll);
    vxVec3 origin;
    vxMat3 axis;
    GetViewPosition(origin, axis);
    if (angle != 0.0f) {
        // With the camera turned round the player, the aim pitch must not tilt or move it. Only a
        // view from straight behind follows the pitch, limited to 45 degrees downward.
        local.pitch = 0.0f;
    } else if (local.pitch > 45.0f) {
        local.pitch = 45.0f;
    }
    vxVec3 focus = origin + local.ToForward() * 512.0f;
    vxVec3 view = origin;
    view.z += 8.0f + height;
    local.pitch *= 0.5f;
    const vxMat3& gravityAxis = physics.GetGravityAxis();
    const vxMat3 viewAxisNow = local.ToMat3() * gravityAxis;
    const float rad = angle * vxMath::DegToRad;
    // With angle 90, range 350 and normal gravity, the cosine term vanishes and the sine term
    // moves the camera 350 units toward negative x, beside a player who runs along y.
    view -= range * std::cos(rad) * viewAxisNow[0];
    view += range * std::sin(rad) * viewAxisNow[1];

    if (clip) {
        const vxVec3 mins(-4.0f, -4.0f, -4.0f);
        const vxVec3 maxs(4.0f, 4.0f, 4.0f);
        vxTraceResult trace;
        // The first trace stops the camera box at solid walls. It is then raised in proportion to
        // the lost distance, 16 units at a fraction of 0.5, and the second trace keeps that rise
        // from entering a ceiling.
        gameLocal->ClipTraceBounds(trace, origin, view, mins, maxs, CONTENTS_SOLID, this);
        if (trace.fraction != 1.0f) {
            view = trace.endpos;
            view.z += (1.0f - trace.fraction) * 32.0f;
            gameLocal->ClipTraceBounds(trace, origin, view, mins, maxs, CONTENTS_SOLID, this);
            view = trace.endpos;
        }
    }

    // The focus rises with the camera, so the height setting shifts the picture rather than
    // tilting it. At level pitch only the 8 unit difference remains: with angle 90 and range 350
    // the horizontal distance is about 620 and the camera looks down about 0.7 degrees.
    focus.z += height;
    const vxVec3 d = focus - view;
    float flat = std::sqrt(d.x * d.x + d.y * d.y);
    if (flat < 1.0f) {
        flat = 1.0f;
    }
    // Taken from the unclouded target position, before the easing below, so the tilt doesn't sway
    // while the camera catches up.
    local.pitch = -std::atan2(d.z, flat) * vxMath::RadToDeg;
    local.yaw -= angle;

    // Each axis eases from last frame's position toward its target.
    const vxVec3 prev = cameraPrevPos;
    // While blending, y moves by a share of the gap per call: 100 units away k is 0.5 and the step
    // 2.5, while 660 away k is 2 and the step 66. Releasing a lock blends back to the player the
    // same way.
    if (cameraBlendY) {
        const float target = cameraLockedY ? cameraLockedYpos : view.y;
        const float dy = target - prev.y;
        const float k = std::max(0.5f, vxMath::Fabs(dy) / 330.0f);
        view.y = prev.y + k * 0.05f * dy;
        // The gap is measured before this step; under one unit the blend ends, and the next call
        // takes the target directly.
        if (vxMath::Fabs(dy) < 1.0f) {
            cameraBlendY = false;
        }
    } else if (cameraLockedY) {
        view.y = cameraLockedYpos;
    }
    // Unlike x and y, height is eased on every call unless a snap was requested, so a change of
    // lock needs no blend flag.
    const float targetZ = cameraLockedZ ? cameraLockedZpos : view.z;
    if (cameraSnapZ) {
        cameraSnapZ = false;
        view.z = targetZ;
    } else {
        const float dz = targetZ - prev.z;
        if (dz == 0.0f) {
            view.z = targetZ;
        } else {
            float k;
            if (dz > 0.0f) {
                // Rising is followed gently and falling faster: 46 units up gives k 0.1 and a step
                // of 0.23, 46 units down gives k 0.5 and a step of 1.15. The two falling formulas
                // meet at -65, so the speed doesn't jump there.
                k = dz / 460.0f;
            } else {
                k = dz > -65.0f ? 0.5f : -dz / 130.0f;
            }
            view.z = prev.z + k * 0.05f * dz;
        }
    }
    if (cameraBlendX) {
        const float dxCam = view.x - prev.x;
        const float k = std::max(0.3f, vxMath::Fabs(dxCam) / 400.0f);
        view.x = prev.x + k * 0.05f * dxCam;
        if (vxMath::Fabs(dxCam) < 1.0f) {
            cameraBlendX = false;
        }
    }

    // Stored only after the three axes are done; the next call eases from this position, and
    // RestoreRenderView starts from it after a load.
    cameraPrevPos = view;
    renderView->viewOrigin = view;
    renderView->viewAxis = local.ToMat3() * gravityAxis;
    renderView->viewId = 0;
}

// The sources have an order of precedence: the effect, the influence value, a running zoom
// interpolation, the weapon's zoom, then the base setting. The first two return directly and skip
// the final clamp.
float vxPlayer::CalcFov(bool honorZoom) {
    if (fxFovActive) {
        float base = g_fov.GetFloat();
        if (gameLocal->isMultiplayer) {
            base = Clamp(base, 90.0f, 110.0f);
        }
        // The cosine swings the value between base and base plus 20, so 90 becomes 90 to 110,
        // about once every 628 milliseconds.
        return base + 10.0f + 10.0f * std::cos((static_cast<float>(gameLocal->time) + 2000.0f) * 0.01f);
    }
    if (influenceFov != 0.0f) {
        return influenceFov;
    }
    const float now = static_cast<float>(gameLocal->time);
    float fov;
    if (InterpolationRunning(zoomFov, now)) {
        // A zoom in progress is honoured even when honorZoom is false; that argument only governs
        // the settled weapon zoom.
        fov = InterpolatedValue(zoomFov, now);
    } else if (honorZoom && ((userCmd.buttons & UCB_ZOOM) || weaponZoom) && weapon.GetEntity()) {
        fov = WeaponZoomFov();
    } else {
        fov = BaseFov();
    }
    return Clamp(fov, 1.0f, 179.0f);
}

float vxPlayer::BaseFov() const {
    const float fov = g_fov.GetFloat();
    return gameLocal->isMultiplayer ? Clamp(fov, 90.0f, 110.0f) : fov;
}

vxVec3 vxPlayer::EyePoint() const {
    const vxPhysics* phys = PhysicsObject();
    const bool otherClientPlayer = gameLocal->isClient && entityNumber != gameLocal->localClientNum;
    // On a client, other players are drawn at the smoothed origin, so their eye must start there
    // too. The gravity normal points down, which is why subtracting it raises the eye.
    const vxVec3 origin = otherClientPlayer ? smoothedOrigin : phys->GetOrigin();
    return origin - phys->GetGravityNormal() * EyeHeight();
}

void vxPlayer::GetViewPosition(vxVec3& origin, vxMat3& axis) const {
    origin = EyePoint();
    if (health > 0) {
        axis = viewAngles.ToMat3() * physics.GetGravityAxis();
        if (IsXLocked()) {
            // Removing x from the forward vector keeps the aim in the side view's plane of y and
            // z.
            axis[0][0] = 0.0f;
        }
    } else {
        axis = vxAngles(-15.0f, viewAngles.yaw, 40.0f).ToMat3();
    }
}

// Gives the offset and axis that place the model relative to its physics. An active articulated
// figure decides them itself; the local player and non-client games use the plain body axis; other
// players on a client get smoothed ones.
bool vxPlayer::GetVisualOffset(vxVec3& origin, vxMat3& axis) {
    if (af.IsActive()) {
        af.GetPhysicsToVisualTransform(origin, axis);
        return true;
    }
    if (!gameLocal->isClient || gameLocal->frameNum < smoothedFrame || entityNumber == gameLocal->localClientNum) {
        axis = viewAxis;
        origin = modelOffset;
        return true;
    }
    const vxPhysics* phys = PhysicsObject();
    const vxMat3 renderAxis = viewAxis * phys->GetAxis();
    // The smoothing step is taken once until the flag is cleared, so repeated queries don't move
    // the model further.
    if (!smoothedOriginUpdated) {
        vxVec3 position = phys->GetOrigin() + modelOffset * renderAxis;
        const float dx = position.x - smoothedOrigin.x;
        const float dy = position.y - smoothedOrigin.y;
        // Within 100 units horizontally only part of the gap is closed: with smoothing 0.8 a gap
        // of 10 moves 2. A larger gap is taken as a jump and shown at once. Height isn't smoothed.
        if (dx * dx + dy * dy < 10000.0f) {
            position.x -= gameLocal->clientSmoothing * dx;
            position.y -= gameLocal->clientSmoothing * dy;
        }
        smoothedOrigin = position;
        smoothedOriginUpdated = true;
        smoothedFrame = gameLocal->frameNum;
    }
    axis = vxAngles(0.0f, smoothedAngles.yaw, 0.0f).ToMat3();
    const vxVec3 diff = smoothedOrigin - phys->GetOrigin();
    // The dot products express the world offset in the smoothed axis returned with it.
    origin = vxVec3(axis[0] * diff, axis[1] * diff, axis[2] * diff);
    return true;
}

void vxPlayer::UpdateLocation() {
    if (!hud) {
        return;
    }
    const vxLocationEntity* location = gameLocal->LocationForPoint(EyePoint());
    if (location) {
        hud->SetStateString("location", location->GetLocation());
    } else {
        const vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
        // Without a language dictionary the string's key itself is shown.
        hud->SetStateString("location", strings ? strings->GetString("#str_02911") : "#str_02911");
    }
}

// A missing key leaves its setting untouched, so an entity can change just one of them. The values
// only set targets and flags; OffsetSideView does the moving.
void vxPlayer::ApplyCameraKeys(const vxEntity* ent) {
    const vxDict& keys = ent->spawnArgs;
    if (const vxKeyValue* kv = keys.FindKey("cameraDist")) {
        const float dist = CameraSetting(kv->GetValue().c_str(), DEFAULT_CAMERA_DIST);
        if (dist != cameraDist) {
            cameraDist = dist;
            // Without this flag the next view takes the new distance at once. The see distances
            // follow the camera distance and are updated with it.
            cameraBlendX = keys.GetBool("cameraDistBlend");
            gameLocal->UpdateSeeDistances(dist);
        }
    }
    if (const vxKeyValue* kv = keys.FindKey("cameraHeight")) {
        const float height = CameraSetting(kv->GetValue().c_str(), DEFAULT_CAMERA_HEIGHT);
        if (height != cameraHeight) {
            cameraHeight = height;
            // Height eases by default, so the absence of a blend key has to request a snap.
            cameraSnapZ = !keys.GetBool("cameraHeightBlend");
        }
    }
    const vxVec3 origin = ent->PhysicsObject() ? ent->PhysicsObject()->GetOrigin() : vxVec3(0.0f, 0.0f, 0.0f);
    if (keys.FindKey("cameraLockedY")) {
        if (keys.GetBool("cameraLockedY")) {
            const float pos = keys.FindKey("cameraLockedYpos") ? keys.GetFloat("cameraLockedYpos") : origin.y;
            // Applying the same lock again changes nothing, so a blend that has finished isn't
            // restarted.
            if (!cameraLockedY || pos != cameraLockedYpos) {
                cameraLockedYpos = pos;
                cameraLockedY = true;
                cameraBlendY = true;
            }
        } else if (cameraLockedY) {
            cameraLockedY = false;
            cameraBlendY = true;
        }
    }
    if (keys.FindKey("cameraLockedZ")) {
        if (keys.GetBool("cameraLockedZ")) {
            cameraLockedZpos = keys.FindKey("cameraLockedZpos") ? keys.GetFloat("cameraLockedZpos") : origin.z;
            cameraLockedZ = true;
        } else {
            cameraLockedZ = false;
        }
    }
}

// Works out the speed at ground contact from the origin and velocity before the move, since the
// move itself has already changed the velocity. The flags are cleared first, so a landing is
// signalled only by the call that finds it.
void vxPlayer::CheckLanding(const vxVec3& oldOrigin, const vxVec3& oldVelocity) {
    SetScriptFlag(aiSoftLanding, 0);
    SetScriptFlag(aiHardLanding, 0);
    const vxPhysics* phys = PhysicsObject();
    const vxVec3& gravityNormal = phys->GetGravityNormal();
    if (!phys->HasGroundContacts() || oldVelocity * gravityNormal == 0.0f) {
        return;
    }
    bool noDamageSurface = false;
    for (int i = 0; i < phys->GetNumContacts(); i++) {
        const vxMaterial* material = phys->GetContact(i).material;
        if (material && collisionMaterials && (collisionMaterials->GetSurfaceFlags(material) & SURF_NO_DAMAGE)) {
            noDamageSurface = true;
        }
    }
    const vxVec3 up = -gravityNormal;
    const float dist = (phys->GetOrigin() - oldOrigin) * up;
    const float vel = oldVelocity * up;
    const float acc = -phys->GetGravity().Length();
    const float a = acc / 2.0f;
    const float b = vel;
    const float c = -dist;
    // Solves dist = vel * t + acc * t * t / 2 for the time of contact. With gravity 1000, velocity
    // -500 and a fall of 10, den is 270000, the impact speed about 520 and the severity 27, a soft
    // landing.
    const float den = b * b - 4.0f * a * c;
    // A negative root means that the path never reaches this height, and without gravity the
    // division below would be by zero.
    if (den < 0.0f || a == 0.0f) {
        return;
    }
    const float t = (-b - std::sqrt(den)) / (2.0f * a);
    const float impact = vel + acc * t;
    ApplyLandingSeverity(impact * impact * 0.0001f, noDamageSurface);
}

void vxPlayer::ApplyLandingSeverity(float severity, bool noDamageSurface) {
    if (severity < 1.0f) {
        return;
    }
    const float fatal = gameLocal->isMultiplayer ? 75.0f : 65.0f;
    const float hard = gameLocal->isMultiplayer ? 50.0f : 45.0f;
    bool hardLanding = true;
    // The limits are exclusive: in single player a severity of 65 still gives -24. No health is
    // taken here; the bands set the view dip, one script flag and the landing time.
    if (severity > fatal) {
        landingChange = -32;
    } else if (severity > hard) {
        landingChange = -24;
    } else if (severity > 30.0f) {
        landingChange = -16;
    } else if (severity > 7.0f) {
        landingChange = -8;
        hardLanding = false;
    } else {
        return;
    }
    SetScriptFlag(hardLanding ? aiHardLanding : aiSoftLanding, 1);
    landingTime = gameLocal->time;
    // A no-damage surface doesn't soften the landing; it only leaves the pain debounce unset.
    if (hardLanding && !noDamageSurface) {
        painDebounceTime = vxGameTime::TimeAfterMs(gameLocal->time, vxSaturatingInt::Add(painDelay, 1));
    }
}

void vxPlayer::UpdateHorizontalSpeed(const vxVec3& pushedVelocity) {
    const vxPhysics* phys = PhysicsObject();
    const vxVec3& gravityNormal = phys->GetGravityNormal();
    // The speed given by a pusher is taken off, so a player standing on a moving platform counts
    // as still.
    vxVec3 v = phys->GetLinearVelocity() - pushedVelocity;
    v -= (v * gravityNormal) * gravityNormal;
    const float lengthSqr = v.LengthSqr();
    // A squared length times its reciprocal square root is the length.
    horizontalSpeed = lengthSqr * vxMath::RSqrt(lengthSqr);
}

void vxPlayer::AimBlendWeights(float pitch, float weights[3]) {
    // The weights are for aiming down, level and up and sum to 1: pitch 45 gives 0.5, 0.5, 0 and
    // pitch -45 gives 0, 0.5, 0.5. The pitch must stay within 90 degrees either way for them to
    // stay between 0 and 1.
    const float f = pitch / 90.0f;
    if (f > 0.0f) {
        weights[0] = f;
        weights[1] = 1.0f - f;
        weights[2] = 0.0f;
    } else {
        weights[0] = 0.0f;
        weights[1] = 1.0f + f;
        weights[2] = -f;
    }
}

static void SetChannelWeights(vxAnimator* animator, int channel, const float weights[3]) {
    vxAnimBlendChannel* blend = animator->CurrentAnim(channel);
    if (blend) {
        for (int i = 0; i < 3; i++) {
            blend->SetSyncedAnimWeight(i, weights[i]);
        }
    }
}

// Chooses an ideal hip yaw from the move keys and eases legsYaw toward it. Returns false when
// settled legs simply took over the ideal without easing.
bool vxPlayer::UpdateLegsYaw(bool onGround, bool crouching) {
    const int forward = userCmd.forwardMove;
    const int right = userCmd.rightMove;
    float ideal = 0.0f;
    bool blend = true;
    if (!onGround || (forward == 0 && right != 0 && !crouching)) {
        legsForward = true;
    } else if (forward < 0) {
        // Both components are mirrored for a backward move, so the hips turn as for a forward run
        // that is played in reverse.
        ideal = Normalize180(vxVec3(static_cast<float>(-forward), static_cast<float>(right), 0.0f).ToYaw());
        legsForward = false;
    } else if (forward > 0) {
        ideal = Normalize180(vxVec3(static_cast<float>(forward), static_cast<float>(-right), 0.0f).ToYaw());
        legsForward = true;
    } else if (right != 0) {
        // Reached only when crouching and moving purely sideways; legsForward still holds the last
        // direction here, which picks the side.
        const float side = legsForward ? static_cast<float>(-right) : static_cast<float>(right);
        ideal = Normalize180(vxVec3(static_cast<float>(std::abs(right)), side, 0.0f).ToYaw());
    } else {
        legsForward = true;
        const float oldIdeal = legsIdealYaw;
        // Turning on the spot twists the hips back by the same angle, so the feet stay planted.
        // From ideal 0, a view turn of 30 gives -30; a further 20 gives -50, which passes the
        // limit below, resets the ideal to 0 and raises a turn flag.
        ideal = legsIdealYaw - Normalize180(viewAngles.yaw - oldViewYaw);
        if (vxMath::Fabs(oldIdeal - legsYaw) < 0.1f) {
            legsYaw = ideal;
            blend = false;
        }
    }
    if (!crouching) {
        legsForward = true;
    }
    oldViewYaw = viewAngles.yaw;
    SetScriptFlag(aiTurnLeft, 0);
    SetScriptFlag(aiTurnRight, 0);
    if (ideal < -45.0f) {
        ideal = 0.0f;
        SetScriptFlag(aiTurnRight, 1);
        blend = true;
    } else if (ideal > 45.0f) {
        ideal = 0.0f;
        SetScriptFlag(aiTurnLeft, 1);
        blend = true;
    }
    if (blend) {
        // One tenth of the gap per call: from 0 toward 30 the yaw goes to 3, then 5.7.
        legsYaw = legsYaw * 0.9f + ideal * 0.1f;
    }
    legsIdealYaw = ideal;
    return blend;
}

void vxPlayer::UpdateLegsAndAimBlend() {
    if (health < 0) {
        return;
    }
    vxAnimator* bodyAnimator = GetAnimator();
    const bool hasHip = bodyAnimator && hipJoint >= 0;
    // A full-body animation owns the legs, so the turn flags are dropped and the weights fixed:
    // the torso takes the level aim and the legs their first animation.
    if (IsFullBodyAnim()) {
        legsForward = false;
        SetScriptFlag(aiTurnLeft, 0);
        SetScriptFlag(aiTurnRight, 0);
        if (legsYaw > 0.1f) {
            legsYaw *= 0.9f;
            if (hasHip) {
                bodyAnimator->SetJointAxis(hipJoint, JMOD_WORLD, vxAngles(0.0f, legsYaw, 0.0f).ToMat3());
            }
        }
        if (bodyAnimator) {
            const float torso[3] = {0.0f, 1.0f, 0.0f};
            const float legs[3] = {1.0f, 0.0f, 0.0f};
            SetChannelWeights(bodyAnimator, ANIMCHANNEL_TORSO, torso);
            SetChannelWeights(bodyAnimator, ANIMCHANNEL_LEGS, legs);
        }
        return;
    }
    UpdateLegsYaw(physics.HasGroundContacts(), physics.IsCrouching());
    if (hasHip) {
        bodyAnimator->SetJointAxis(hipJoint, JMOD_WORLD, vxAngles(0.0f, legsYaw, 0.0f).ToMat3());
    }
    float weights[3];
    AimBlendWeights(viewAngles.pitch, weights);
    if (bodyAnimator) {
        SetChannelWeights(bodyAnimator, ANIMCHANNEL_TORSO, weights);
        SetChannelWeights(bodyAnimator, ANIMCHANNEL_LEGS, weights);
    }
}
