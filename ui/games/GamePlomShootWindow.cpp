// The plom-shoot game: set-up, the fixed game step, drawing and save games.
#include "ui/games/GamePlomShootWindow.h"

#include <cmath>
#include <cstdio>

#include "core/math/Math.h"
#include "core/text/Parser.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "renderer/Material.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameSaveValues.h"

// Aim in degrees and shot speed. These are globals, so they outlive a single window and are shared
// by all windows of this kind; a new game sets both back.
vxCVar plomTurretAngle("plomTurretAngle", "0", CVF_FLOAT, "");
vxCVar plomTurretForce("plomTurretForce", "200", CVF_FLOAT, "");

namespace {

// Positive because y grows downward: each 16 ms step adds 3.84 to the plom's downward speed.
const float GRAVITY = 240.0f;
// Compared with the plom's position.y, not with its lower edge.
const float GROUND_Y = 380.0f;
const float HELICOPTER_X = 550.0f;
const float HELICOPTER_Y = 100.0f;
// The helicopter's top at 100 plus its height of 64, so the goal hangs directly beneath it.
const float GOAL_Y = 164.0f;

// The clock-seeded generator of the wind.
struct WindRandom {
    unsigned int seed;
    // Linear congruential step; the unsigned product wraps, which is well defined. The result is
    // the low 15 bits, 0 to 32767. Seed 1000 becomes 69069001 and yields 26825.
    int Next() {
        seed = 69069u * seed + 1u;
        return static_cast<int>(seed & 0x7fff);
    }
    // At least 0 and always below 1, since Next never reaches 32768.
    float Fraction() { return static_cast<float>(Next()) / 32768.0f; }
};

}  // namespace

// ---- sprites ----

PSEntity::PSEntity(vxGamePlomShootWindow* window) : window(window) {}

// The name is kept even when there is no decl manager, because save games store the name and look
// the material up again on loading.
void PSEntity::SetMaterial(const char* name) {
    materialName = name;
    material = declManager ? declManager->FindMaterial(name, true) : nullptr;
    if (material) {
        material->SetSort(-2.0f);
    }
}

// A hidden sprite neither moves nor fades. Alpha changes by 1 per second, so a full fade takes 63
// steps of 0.016; it is then clamped to the exact end value and the flag drops.
void PSEntity::Update(float dt) {
    if (!visible) {
        return;
    }
    if (fadeIn && color.w < 1.0f) {
        color.w += dt;
        if (color.w >= 1.0f) {
            color.w = 1.0f;
            fadeIn = false;
        }
    }
    if (fadeOut && color.w > 0.0f) {
        color.w -= dt;
        if (color.w <= 0.0f) {
            color.w = 0.0f;
            fadeOut = false;
        }
    }
    position.x += velocity.x * dt;
    position.y += velocity.y * dt;
    rotation += rotationSpeed * dt;
}

void PSEntity::Draw(vxGuiDrawContext* dc) const {
    if (!visible || !dc) {
        return;
    }
    // Rotation is kept in degrees and turned into radians only here.
    dc->DrawMaterialRotated(position.x, position.y, width, height, material, color, 1.0f, 1.0f,
                            rotation * vxMath::DegToRad);
}

// ReadFromSaveGame must read the same fields in the same order. The material goes out by name, as
// a pointer means nothing in a later session; the owning window is not stored, since the
// constructor supplies it.
void PSEntity::WriteToSaveGame(vxFile* file) const {
    vxWindow::WriteSaveGameString(materialName.c_str(), file);
    PutValue(file, width);
    PutValue(file, height);
    PutBool(file, visible);
    const float c[4] = {color.x, color.y, color.z, color.w};
    PutFloats(file, c, 4);
    const float p[2] = {position.x, position.y};
    PutFloats(file, p, 2);
    PutValue(file, rotation);
    PutValue(file, rotationSpeed);
    const float v[2] = {velocity.x, velocity.y};
    PutFloats(file, v, 2);
    PutBool(file, fadeIn);
    PutBool(file, fadeOut);
}

// After a false return the sprite may be partly filled, so the caller has to throw it away.
bool PSEntity::ReadFromSaveGame(vxFile* file) {
    vxStr name;
    if (!vxWindow::ReadSaveGameString(name, file)) {
        return false;
    }
    SetMaterial(name.c_str());
    float c[4], p[2], v[2];
    if (!GetValue(file, width) || !GetValue(file, height) || !GetBool(file, visible) || !GetFloats(file, c, 4) ||
        !GetFloats(file, p, 2) || !GetValue(file, rotation) || !GetValue(file, rotationSpeed) ||
        !GetFloats(file, v, 2) || !GetBool(file, fadeIn) || !GetBool(file, fadeOut)) {
        return false;
    }
    color.Set(c[0], c[1], c[2], c[3]);
    position.Set(p[0], p[1]);
    velocity.Set(v[0], v[1]);
    return true;
}

// ---- the window ----

vxGamePlomShootWindow::vxGamePlomShootWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui)
    : vxWindow(dc, gui), entities(16) {
    SetupGame();
}

vxGamePlomShootWindow::vxGamePlomShootWindow(vxUserInterfaceLocal* gui) : vxWindow(gui), entities(16) { SetupGame(); }

vxGamePlomShootWindow::~vxGamePlomShootWindow() { DeleteEntities(); }

vxWindow* vxGamePlomShootWindow::Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) {
    return new vxGamePlomShootWindow(dc, gui);
}

// Leaves the six named sprite pointers dangling. That is fine in the destructor; elsewhere they
// must be set again before the next step.
void vxGamePlomShootWindow::DeleteEntities() {
    for (int i = 0; i < entities.Num(); i++) {
        delete entities[i];
    }
    entities.Clear();
}

// Save games store this position in place of a pointer; -1 means the sprite is not in the list.
int vxGamePlomShootWindow::IndexOf(const PSEntity* entity) const {
    for (int i = 0; i < entities.Num(); i++) {
        if (entities[i] == entity) {
            return i;
        }
    }
    return -1;
}

// The list owns the new sprite. The order of calls matters: Draw goes from last to first, so an
// earlier sprite covers a later one.
PSEntity* vxGamePlomShootWindow::AddSprite(const char* material, float w, float h, float x, float y, bool visible) {
    PSEntity* e = new PSEntity(this);
    e->SetMaterial(material);
    e->SetSize(w, h);
    e->position.Set(x, y);
    e->SetVisible(visible);
    entities.Append(e);
    return e;
}

void vxGamePlomShootWindow::SetupGame() {
    if (declManager) {
        // Loaded now so that the first shot does not stall.
        declManager->FindSoundShader("arcade_plomgroan", true);
        declManager->FindSoundShader("arcade_turretshoot", true);
        declManager->FindSoundShader("arcade_balloonpop", true);
        declManager->FindSoundShader("arcade_levelcomplete1", true);
        declManager->FindMaterial("game/plomshoot/helicopter_broken", true);
        declManager->FindMaterial("game/plomshoot/goal_dead", true);
        declManager->FindMaterial("game/plomshoot/gun_blast", true);
    }
    // Touches no sprite, so it can run before they exist.
    ResetGameState();
    turret = AddSprite("game/plomshoot/turret", 272.0f, 144.0f, -44.0f, 260.0f, true);
    // Nothing moves the base after this, so no member points to it; it is reachable only through
    // the list.
    AddSprite("game/plomshoot/turret_base", 144.0f, 160.0f, 16.0f, 280.0f, true);
    // The plom and the gun blast stay hidden until Fire places them.
    plom = AddSprite("game/plomshoot/plom", 24.0f, 24.0f, 0.0f, 0.0f, false);
    helicopter = AddSprite("game/plomshoot/helicopter", 64.0f, 64.0f, HELICOPTER_X, HELICOPTER_Y, true);
    goal = AddSprite("game/plomshoot/goal", 64.0f, 64.0f, HELICOPTER_X, GOAL_Y, true);
    wind = AddSprite("game/plomshoot/wind", 100.0f, 40.0f, 500.0f, 430.0f, true);
    gunBlast = AddSprite("game/plomshoot/gun_blast", 64.0f, 64.0f, 0.0f, 0.0f, false);
}

// Resets the counters and script variables but moves no sprite; RunGameStep does that for a new
// game. Clearing onNewGame here is what makes the request run once.
void vxGamePlomShootWindow::ResetGameState() {
    gamerunning = false;
    gameOver = false;
    onFire = false;
    onContinue = false;
    onNewGame = false;
    timeSlice = 0.016f;
    timeRemaining = 60.0f;
    turretAngle = 0.0f;
    windForce = 0.0f;
    turretForce = 200.0f;
    // Nonzero marks a plom that is still live. While shrinking it holds the size in GUI units, and
    // 0 means the plom is spent.
    plomSize = 1.0f;
    currentLevel = 1;
    playerScore = 0;
    // With 0 the wind is rolled in the first running step whose time is above 0.
    nextWindTime = 0;
    shrinkStartTime = 0;
    plomShrinking = false;
}

// True means the key was consumed here. Only the four variables reach the ParseBool at the end;
// the prefix key takes a string and returns early, and other keys go to the base class.
bool vxGamePlomShootWindow::ParseWindowKey(const char* key, vxParser* src) {
    vxWinBool* var = nullptr;
    if (vxStr::CompareNoCase(key, "gamerunning") == 0) {
        var = &gamerunning;
    } else if (vxStr::CompareNoCase(key, "onFire") == 0) {
        var = &onFire;
    } else if (vxStr::CompareNoCase(key, "onContinue") == 0) {
        var = &onContinue;
    } else if (vxStr::CompareNoCase(key, "onNewGame") == 0) {
        var = &onNewGame;
    } else if (vxGameStateNames::IsPrefixKey(key)) {
        vxStr text;
        ParseString(src, text);
        stateNames.SetPrefix(text.c_str());
        return true;
    } else {
        return vxWindow::ParseWindowKey(key, src);
    }
    *var = src->ParseBool();
    return true;
}

// The four game variables are tested before the base class's own, ignoring case. The caller gets a
// pointer to the live member, so a write through it is seen by the next step.
vxWinVar* vxGamePlomShootWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    if (vxStr::CompareNoCase(varName, "gamerunning") == 0) {
        return &gamerunning;
    }
    if (vxStr::CompareNoCase(varName, "onFire") == 0) {
        return &onFire;
    }
    if (vxStr::CompareNoCase(varName, "onContinue") == 0) {
        return &onContinue;
    }
    if (vxStr::CompareNoCase(varName, "onNewGame") == 0) {
        return &onNewGame;
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

// ---- talking to the GUI and the sound world ----

void vxGamePlomShootWindow::PlaySound(const char* name, int channel) {
    // Without a sound system or a playing world the sound is dropped silently.
    vxSoundWorld* world = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
    if (world) {
        world->PlayLocalShader(name, channel);
    }
}

void vxGamePlomShootWindow::SendEvent(const char* name) {
    if (gui) {
        char full[vxGameStateNames::MAX_NAME];
        gui->HandleNamedEvent(stateNames.Name(full, name));
    }
}

void vxGamePlomShootWindow::SetState(const char* key, const char* value) {
    if (gui) {
        char full[vxGameStateNames::MAX_NAME];
        gui->SetStateString(stateNames.Name(full, key), value);
    }
}

// The score and the level show from the start, not only after the first hit.
void vxGamePlomShootWindow::PublishScoreAndLevel() {
    // Sixteen bytes hold any 32-bit int: at most 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%i", playerScore);
    SetState("player_score", text);
    snprintf(text, sizeof(text), "%i", currentLevel);
    SetState("current_level", text);
}

// ---- the game step ----

void vxGamePlomShootWindow::Draw(int, float, float) {
    // The step runs before the sprites are drawn, so the frame shows the new positions. The
    // arguments are unused; the time comes from the GUI.
    RunGameStep();
    // Last to first, so the turret covers the rest.
    for (int i = entities.Num() - 1; i >= 0; i--) {
        entities[i]->Draw(dc);
    }
}

// Order matters: requests from the scripts first, then velocities, then movement, then the clock
// and the score. Two clocks are in play: movement and the countdown use the fixed timeSlice, while
// shrinking and wind changes compare GUI milliseconds.
void vxGamePlomShootWindow::RunGameStep() {
    const int now = gui ? gui->GetTime() : 0;
    if (onNewGame) {
        ResetGameState();
        goal->position.Set(HELICOPTER_X, GOAL_Y);
        goal->velocity.Zero();
        helicopter->position.Set(HELICOPTER_X, HELICOPTER_Y);
        helicopter->velocity.Zero();
        plom->SetVisible(false);
        // The step copies the angle from the variable further down, so without this the old aim
        // would return at once.
        plomTurretAngle.SetFloat(0.0f);
        plomTurretForce.SetFloat(200.0f);
        PublishScoreAndLevel();
        // Has to follow ResetGameState, which clears it.
        gamerunning = true;
    }
    // Continuing refills the clock but keeps score and level.
    if (onContinue) {
        gameOver = false;
        onContinue = false;
        timeRemaining = 60.0f;
    }
    // A stopped game skips the whole step, yet Draw still shows the sprites where they stand.
    if (!gamerunning) {
        return;
    }
    // Fire uses the turretAngle copied in the previous step, which is the angle the player last
    // saw drawn.
    if (onFire) {
        Fire(now);
    }
    UpdatePlom(now);
    UpdateHelicopter();
    if (nextWindTime < now) {
        UpdateWind(now);
    }
    turretAngle = plomTurretAngle.GetFloat();
    turret->rotation = turretAngle;
    // Runs after the velocity changes above, so they already count in this step's movement.
    for (int i = 0; i < entities.Num(); i++) {
        entities[i]->Update(timeSlice);
    }
    timeRemaining -= timeSlice;
    if (timeRemaining < 0.0f) {
        timeRemaining = 0.0f;
    } else if (timeRemaining > 99999.0f) {
        timeRemaining = 99999.0f;
    }
    char text[32];
    snprintf(text, sizeof(text), "%2.1f", timeRemaining);
    SetState("time_remaining", text);
    // gameOver acts as a latch. The clock stays at 0, and without the latch the GameOver event
    // would go out in every later step.
    if (timeRemaining <= 0.0f && !gameOver) {
        gameOver = true;
        scorePending = true;
    }
    // One flag serves both a hit and the end of time. If both fall in the same step, UpdateScore
    // sees gameOver first and the hit earns no point.
    if (scorePending) {
        UpdateScore();
        scorePending = false;
    }
}

// The fire button stays disabled until UpdatePlom has shrunk the plom away and sends
// EnableFireButton.
void vxGamePlomShootWindow::Fire(int) {
    SendEvent("DisableFireButton");
    PlaySound("arcade_turretshoot", -1);
    plom->SetSize(24.0f, 24.0f);
    plom->SetVisible(true);
    plomSize = 1.0f;
    const float a = turretAngle * vxMath::DegToRad;
    // Flattens the arc so that even a steep shot travels forward: at 0 degrees c is 1, at 60 it is
    // 0.59, and at 90 it is 0.18 instead of 0.
    const float c = cosf(a) + 0.18f * (1.0f - cosf(a));
    const float s = sinf(a);
    turretForce = plomTurretForce.GetFloat();
    // The muzzle lies on an arc around (80, 334), and the sine is subtracted because y grows
    // downward. At angle 0 the plom starts at (176, 334); at 90 it starts at (97.28, 238).
    plom->position.Set(80.0f + 96.0f * c, 334.0f - 96.0f * s);
    plom->velocity.Set(turretForce * c, -turretForce * s);
    gunBlast->position.Set(55.0f + 96.0f * c, 310.0f - 100.0f * s);
    gunBlast->SetVisible(true);
    // Alpha goes back to full, since the previous shot's fade left it lower; Update then fades it
    // within a second.
    gunBlast->color.w = 1.0f;
    gunBlast->rotation = turretAngle;
    gunBlast->fadeOut = true;
    // Arms the hit test for this shot.
    plomHit = false;
    onFire = false;
}

// Works in phases: acceleration, helicopter hit, ground bounce, facing, then shrinking. Only
// velocity changes for flight; the position moves later in PSEntity::Update.
void vxGamePlomShootWindow::UpdatePlom(int now) {
    bool bounced = false;
    plom->velocity.y += timeSlice * GRAVITY;
    plom->velocity.x += windForce * timeSlice;

    // One plom can hit only once, and none scores after the game is over.
    if (!plomHit && !gameOver) {
        const float cx = plom->position.x + plom->width / 2.0f;
        const float cy = plom->position.y + plom->height / 2.0f;
        const float hx = helicopter->position.x;
        const float hy = helicopter->position.y;
        const float hw = helicopter->width;
        const float hh = helicopter->height;
        // Tests the plom's centre against a box smaller than the sprite. With the helicopter at
        // (550, 100) and 64 by 64, the centre must lie between 566 and 585 in x and between 112
        // and 157 in y.
        if (hx + 16.0f < cx && cx < hx + hw - 29.0f && hy + 12.0f < cy && cy < hy + hh - 7.0f) {
            helicopter->SetMaterial("game/plomshoot/helicopter_broken");
            // Both get the same speed so that the goal falls with the helicopter; UpdateHelicopter
            // ends the fall.
            helicopter->velocity.y = 230.0f;
            goal->velocity.y = 230.0f;
            PlaySound("arcade_balloonpop", -1);
            plom->SetVisible(false);
            if (plom->velocity.x > 0.0f) {
                plom->velocity.x = -plom->velocity.x;
            }
            plom->velocity.x *= 0.666f;
            plom->velocity.y *= 0.666f;
            scorePending = true;
            plomHit = true;
            // Starts the shrink timer, which after a hit also serves as the delay before the next
            // helicopter appears.
            bounced = true;
        }
    }

    if (plom->position.y > GROUND_Y) {
        plom->position.y = GROUND_Y;
        // Slow ploms stop rather than bounce forever. Gravity still pushes a resting plom just
        // past the ground, and this branch zeroes it again.
        if (plom->velocity.Length() < 25.0f) {
            plom->velocity.Zero();
        } else {
            // The bounce turns the vertical speed and halves both parts: (100, 200) becomes (50,
            // -100).
            plom->velocity.y = -plom->velocity.y;
            plom->velocity.x *= 0.5f;
            plom->velocity.y *= 0.5f;
            if (plomSize != 0.0f) {
                PlaySound("arcade_balloonpop", -1);
            }
            bounced = true;
        }
    }

    // A still plom faces -90; normalising a zero vector would give NaN.
    vxVec2 dir = plom->velocity;
    if (dir.LengthSqr() > 0.0f) {
        dir.Normalize();
    }
    // The arguments are x, then y, so the angle is measured from straight down. Flying right gives
    // 90 - 90 = 0, straight up gives 90 and straight down gives -90, which matches the turret's
    // angles.
    plom->rotation = vxMath::RadToDeg * atan2f(dir.x, dir.y) - 90.0f;

    // The timer starts once, on a bounce, a hit or leaving past x 650. A spent plom, size 0,
    // cannot start it again. In the starting step elapsed is 0, so the plom still has its full 24.
    int elapsed = 0;
    if (plomShrinking) {
        elapsed = now - shrinkStartTime;
    } else if (plomSize != 0.0f && (plom->position.x > 650.0f || bounced)) {
        plomShrinking = true;
        shrinkStartTime = now;
    } else {
        return;
    }

    // Share of the size lost per millisecond: a miss is gone after about 750 ms, a hit after 2000
    // ms. A miss is 12 wide after 375 ms.
    const float rate = plomHit ? 0.0005f : 0.0013333333f;
    plomSize = (1.0f - static_cast<float>(elapsed) * rate) * 24.0f;
    plom->SetSize(plomSize, plomSize);

    if (plomSize < 0.0f) {
        SendEvent("EnableFireButton");
        plomSize = 0.0f;
        plomShrinking = false;
        if (plomHit) {
            // The hit has already been scored by now, so a level gained by it counts here. Level 3
            // gives a speed of 60, downward at first.
            const float speed = static_cast<float>(currentLevel - 1) * 30.0f;
            goal->SetMaterial("game/plomshoot/goal");
            goal->position.Set(HELICOPTER_X, GOAL_Y);
            goal->velocity.Set(0.0f, speed);
            // Starts transparent and fades in; fadeOut must be dropped, as the landing set it and
            // the two would work against each other.
            goal->color.w = 0.0f;
            goal->fadeIn = true;
            goal->fadeOut = false;
            helicopter->SetVisible(true);
            helicopter->SetMaterial("game/plomshoot/helicopter");
            helicopter->position.Set(HELICOPTER_X, HELICOPTER_Y);
            helicopter->velocity = goal->velocity;
            helicopter->color.w = 0.0f;
            helicopter->fadeIn = true;
            helicopter->fadeOut = false;
        }
    }
}

// Two modes: after a hit it watches the fall, otherwise it patrols. The early return keeps the
// patrol from overwriting the falling speed.
void vxGamePlomShootWindow::UpdateHelicopter() {
    if (plomHit && plomShrinking) {
        // The speed test makes the landing happen once. Falling 3.68 per step from y 100, the
        // helicopter passes 264 after 45 steps.
        if (helicopter->velocity.y != 0.0f && helicopter->position.y > 264.0f) {
            helicopter->velocity.y = 0.0f;
            goal->velocity.y = 0.0f;
            helicopter->SetVisible(false);
            goal->SetMaterial("game/plomshoot/goal_dead");
            PlaySound("arcade_plomgroan", 1);
            helicopter->fadeOut = true;
            goal->fadeOut = true;
        }
        return;
    }
    // On the first level the helicopter hangs still.
    if (currentLevel <= 1) {
        return;
    }
    const float v = static_cast<float>(currentLevel - 1) * 30.0f;
    const int y = vxMath::FloatToIntSat(helicopter->position.y);
    // Turns up once y reaches 241 and down once it is below 30; in between the velocity is left as
    // it is. Helicopter and goal always get the same speed, which keeps them 64 apart.
    if (y > 240) {
        helicopter->velocity.y = -v;
        goal->velocity.y = -v;
    } else if (y <= 29) {
        helicopter->velocity.y = v;
        goal->velocity.y = v;
    }
}

void vxGamePlomShootWindow::UpdateWind(int now) {
    WindRandom random{static_cast<unsigned int>(now)};
    const float w = (random.Fraction() - 0.5f) * 150.0f;
    if (w > 0.0f) {
        windForce = w + 25.0f;
        wind->rotation = 0.0f;
    } else {
        windForce = w - 25.0f;
        wind->rotation = 180.0f;
    }
    // Works out to the wind's strength cut to an integer, about 25 to 100, used as the arrow's
    // width: 72 for a force of 72.8.
    const int n = vxMath::FloatToIntSat(((fabsf(windForce) - 100.0f) * 0.01f + 1.0f) * 100.0f);
    wind->SetSize(static_cast<float>(n), 40.0f);
    // Wind to the left pins the right edge at 501, wind to the right the left edge at 500, so the
    // arrow grows away from the same spot.
    wind->position.x = windForce < 0.0f ? static_cast<float>(501 - n) : 500.0f;
    // The next change comes 7000 to 11999 ms later. In the example Next gives 7670, so it is 1000
    // + 7000 + 2670 = 10670.
    nextWindTime = now + 7000 + random.Next() % 5000;
}

void vxGamePlomShootWindow::UpdateScore() {
    if (gameOver) {
        SendEvent("GameOver");
        return;
    }
    playerScore++;
    char text[16];
    snprintf(text, sizeof(text), "%i", playerScore);
    SetState("player_score", text);
    // Every fifth point raises the level and adds 30 seconds: score 5 leads to level 2. The new
    // time is shown in the next step.
    if (playerScore % 5 == 0) {
        currentLevel++;
        snprintf(text, sizeof(text), "%i", currentLevel);
        SetState("current_level", text);
        PlaySound("arcade_levelcomplete1", 3);
        timeRemaining += 30.0f;
    }
}

// ---- save games ----

void vxGamePlomShootWindow::WriteToSaveGame(vxFile* file) {
    // The reading side depends on this exact order: base window, script variables, plain state,
    // sprite count, sprites, then six indices.
    vxWindow::WriteToSaveGame(file);
    gamerunning.WriteToSaveGame(file);
    onFire.WriteToSaveGame(file);
    onContinue.WriteToSaveGame(file);
    onNewGame.WriteToSaveGame(file);
    PutValue(file, timeSlice);
    PutValue(file, timeRemaining);
    PutBool(file, gameOver);
    PutValue(file, currentLevel);
    PutValue(file, playerScore);
    PutBool(file, scorePending);
    PutBool(file, plomHit);
    PutValue(file, plomSize);
    PutBool(file, plomShrinking);
    PutValue(file, shrinkStartTime);
    PutValue(file, turretAngle);
    PutValue(file, turretForce);
    PutValue(file, windForce);
    PutValue(file, nextWindTime);
    const int count = entities.Num();
    PutValue(file, count);
    for (int i = 0; i < count; i++) {
        entities[i]->WriteToSaveGame(file);
    }
    // The order of these six must match the array in ReadFromSaveGame, or the roles would be
    // swapped on loading.
    const PSEntity* members[6] = {turret, plom, helicopter, goal, wind, gunBlast};
    for (const PSEntity* member : members) {
        const int index = IndexOf(member);
        PutValue(file, index);
    }
}

// Same order as the writer. The chain stops at the first failed read, and fields read before it
// keep their new values.
bool vxGamePlomShootWindow::ReadState(vxFile* file) {
    return GetValue(file, timeSlice) && GetValue(file, timeRemaining) && GetBool(file, gameOver) &&
           GetValue(file, currentLevel) && GetValue(file, playerScore) && GetBool(file, scorePending) &&
           GetBool(file, plomHit) && GetValue(file, plomSize) && GetBool(file, plomShrinking) &&
           GetValue(file, shrinkStartTime) && GetValue(file, turretAngle) && GetValue(file, turretForce) &&
           GetValue(file, windForce) && GetValue(file, nextWindTime);
}

bool vxGamePlomShootWindow::ReadFromSaveGame(vxFile* file) {
    if (!vxWindow::ReadFromSaveGame(file)) {
        return false;
    }
    if (!gamerunning.ReadFromSaveGame(file) || !onFire.ReadFromSaveGame(file) || !onContinue.ReadFromSaveGame(file) ||
        !onNewGame.ReadFromSaveGame(file) || !ReadState(file)) {
        common->Warning("plom-shoot save of '%s' is cut short", GetName());
        return false;
    }
    int count = 0;
    // The smallest record is a 4-byte name length and 59 bytes of fields.
    if (!GetValue(file, count) || count < 0 || count > (file->Length() - file->Tell()) / 63) {
        common->Warning("plom-shoot save of '%s' has a bad sprite count", GetName());
        return false;
    }
    // Read into a list of their own, so a refused save leaves the sprites the game has.
    vxList<PSEntity*> restored(16);
    bool ok = true;
    for (int i = 0; i < count && ok; i++) {
        PSEntity* e = new PSEntity(this);
        // Appended before it is read, so a sprite whose record fails is deleted with the rest.
        restored.Append(e);
        ok = e->ReadFromSaveGame(file);
    }
    int indices[6] = {-1, -1, -1, -1, -1, -1};
    if (ok) {
        ok = GetInts(file, indices, 6);
    }
    // All six are checked before one is used to index the list.
    for (int i = 0; i < 6 && ok; i++) {
        ok = indices[i] >= 0 && indices[i] < restored.Num();
    }
    if (!ok) {
        for (int i = 0; i < restored.Num(); i++) {
            delete restored[i];
        }
        common->Warning("plom-shoot save of '%s' holds a bad sprite record or index", GetName());
        return false;
    }
    // Only now, with everything checked, do the old sprites go. The list then takes over the
    // restored pointers, and with them the duty to delete the sprites.
    DeleteEntities();
    entities = restored;
    PSEntity** members[6] = {&turret, &plom, &helicopter, &goal, &wind, &gunBlast};
    for (int i = 0; i < 6; i++) {
        *members[i] = entities[indices[i]];
    }
    return true;
}
