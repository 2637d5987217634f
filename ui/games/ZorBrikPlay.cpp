// Zor-brik play: the sprites and bricks, the hit test, the level images and boards, and the
// paddle, ball and power-up steps of the window's game step.
#include <cstdio>
#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameSaveValues.h"
#include "ui/games/GameZorBrikWindow.h"

namespace {

const float BRICK_WIDTH = 68.77778f;
const float BRICK_HEIGHT = 21.333334f;
// Half of the 24-unit ball size set in NewBall, so a test on the ball's centre reports a hit when
// the ball's edge reaches the brick.
const float HIT_DISTANCE = 12.0f;
const float SCREEN_BOTTOM = 480.0f;
// Enough for any game's boards; a larger count in a definition is a typing error.
const int MAX_LEVELS = 100;

// Shared by all windows, as it lives at file scope. It holds the channel that the next bounce will
// use.
int bounceChannel = 1;

float Fabs(float f) { return f < 0.0f ? -f : f; }

// Length as r times 1/sqrt(r). A zero vector gives 0, because ZBInvSqrt returns a large but finite
// number for 0 and the product is 0.
float Distance(float dx, float dy) {
    const float r = dx * dx + dy * dy;
    return r * ZBInvSqrt(r);
}

// (a, b) at unit length times speed.
vxVec2 Scaled(float a, float b, float speed) {
    const float inv = ZBInvSqrt(a * a + b * b);
    return vxVec2(a * inv * speed, b * inv * speed);
}

// Does nothing when there is no sound system or no playing sound world, so callers need no check
// of their own.
void PlayOn(const char* name, int channel) {
    vxSoundWorld* world = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
    if (world) {
        world->PlayLocalShader(name, channel);
    }
}

void RemoveFromList(vxList<ZBEntity*>& list, int index) { list.RemoveIndex(index); }

}  // namespace

// Approximate 1/sqrt(r): the float's bits, halved and subtracted from a constant, give a first
// guess, and one Newton step brings it to within about 0.2 percent. r must not be negative. Speeds
// made through Scaled carry the same small error.
float ZBInvSqrt(float r) {
    int32_t i;
    // memcpy reads the float's bits without the undefined behaviour of a pointer cast between
    // float and int.
    memcpy(&i, &r, 4);
    const int32_t bits = 0x5f3759df - (i >> 1);
    float y;
    memcpy(&y, &bits, 4);
    return y * (1.5f - 0.5f * r * y * y);
}

// Hands out 1, 2, 3, 1 and so on, so bounces in quick succession land on different channels.
// Channel 6, used for missed balls, game over and power-ups, is outside this cycle.
int vxGameZorBrikWindow::NextBounceChannel() {
    const int channel = bounceChannel;
    bounceChannel = bounceChannel % 3 + 1;
    return channel;
}

void vxGameZorBrikWindow::ResetBounceChannel() { bounceChannel = 1; }

// ---- sprites ----

ZBEntity::ZBEntity(vxGameZorBrikWindow* window) : window(window) {}

// Keeps the name as well as the pointer, because the save game stores the name and looks the
// material up again on load. With no declManager the material is null.
void ZBEntity::SetMaterial(const char* name) {
    materialName = name;
    material = declManager ? declManager->FindMaterial(name, true) : nullptr;
    if (material) {
        material->SetSort(-2.0f);
    }
}

// A hidden sprite neither moves nor fades, so a ball from NewBall stays put until it is made
// visible.
void ZBEntity::Update(float timeSlice, int) {
    if (!visible) {
        return;
    }
    position.x += velocity.x * timeSlice;
    position.y += velocity.y * timeSlice;
    if (fadeOut) {
        // Alpha drops by 2.5 per unit of timeSlice: from 1, steps of 0.1 take off 0.25 each and
        // reach zero after about four steps. The sprite is then only flagged as removed, not freed
        // here.
        color.w = color.w - 2.5f * timeSlice;
        if (!(color.w > 0.0f)) {
            color.w = 0.0f;
            removed = true;
        }
    }
}

void ZBEntity::Draw(vxGuiDrawContext* dc) const {
    if (visible && dc) {
        dc->DrawMaterialRotated(position.x, position.y, width, height, material, color, 1.0f, 1.0f, 0.0f);
    }
}

// Field order and types are the save format. ReadFromSaveGame must take them in exactly this
// order, so change both together.
void ZBEntity::WriteToSaveGame(vxFile* file) const {
    PutBool(file, visible);
    vxWindow::WriteSaveGameString(materialName.c_str(), file);
    PutValue(file, width);
    PutValue(file, height);
    const float f[8] = {color.x, color.y, color.z, color.w, position.x, position.y, velocity.x, velocity.y};
    PutFloats(file, f, 8);
    PutValue(file, powerUp);
    PutBool(file, removed);
    PutBool(file, fadeOut);
}

// On false some members may already hold new values, so the sprite should not be used after a
// failed read. The window pointer is not in the file and comes from owner.
bool ZBEntity::ReadFromSaveGame(vxFile* file, vxGameZorBrikWindow* owner) {
    window = owner;
    vxStr name;
    if (!GetBool(file, visible) || !vxWindow::ReadSaveGameString(name, file)) {
        return false;
    }
    SetMaterial(name.c_str());
    float f[8];
    if (!GetValue(file, width) || !GetValue(file, height) || !GetFloats(file, f, 8) || !GetValue(file, powerUp) ||
        !GetBool(file, removed) || !GetBool(file, fadeOut)) {
        return false;
    }
    color.Set(f[0], f[1], f[2], f[3]);
    position.Set(f[4], f[5]);
    velocity.Set(f[6], f[7]);
    return true;
}

// ---- bricks ----

ZBBrick::ZBBrick(ZBEntity* sprite, float x, float y, float w, float h)
    : x(x), y(y), width(w), height(h), entity(sprite) {
    // The sprite must be non-null with its window set, as both are used unchecked. The brick's x
    // and y are its top left corner, the same point as the sprite's position.
    sprite->position.Set(x, y);
    sprite->SetSize(w, h);
    sprite->SetMaterial("game/zorbrik/brick");
    sprite->window->AppendEntity(sprite);
}

void ZBBrick::SetColor(const vxVec4& c) {
    if (entity) {
        entity->color = c;
    }
}

// Tells which face of the brick a ball centred at p and moving by v is about to strike. y grows
// downwards. A face counts only when v heads towards it and p lies beyond it, so a ball that has
// just been turned round does not hit the same face again.
int ZBBrick::HitTest(const vxVec2& p, const vxVec2& v) const {
    if (broken) {
        return HIT_NONE;
    }
    const float left = x;
    const float top = y;
    const float right = x + width;
    const float bottom = y + height;

    if (v.y < 0.0f && p.y > bottom) {
        if (left < p.x && p.x < right) {
            if (p.y - bottom < HIT_DISTANCE) {
                return HIT_BOTTOM;
            }
        } else {
            // Beside the brick the nearest corner decides. With p 5 to the right of the corner and
            // 8 below it, dy is larger and the distance is about 9.4, under 12, so this is a
            // bottom hit.
            const float dx = p.x - (p.x <= left ? left : right);
            const float dy = p.y - bottom;
            if (Fabs(dy) > Fabs(dx) && Distance(dx, dy) < HIT_DISTANCE) {
                return HIT_BOTTOM;
            }
        }
    }
    if (v.y > 0.0f && p.y < top) {
        if (left < p.x && p.x < right) {
            if (top - p.y < HIT_DISTANCE) {
                return HIT_TOP;
            }
        } else {
            const float dx = p.x - (p.x <= left ? left : right);
            const float dy = p.y - top;
            if (Fabs(dy) > Fabs(dx) && Distance(dx, dy) < HIT_DISTANCE) {
                return HIT_TOP;
            }
        }
    }
    if (v.x > 0.0f && p.x < left) {
        if (top < p.y && p.y < bottom) {
            if (left - p.x < HIT_DISTANCE) {
                return HIT_SIDE;
            }
        } else {
            const float dx = p.x - left;
            const float dy = p.y - (p.y <= top ? top : bottom);
            // Uses >= where the top and bottom tests use >, so an exact diagonal belongs to the
            // side and is not left without an answer.
            if (Fabs(dx) >= Fabs(dy) && Distance(dx, dy) < HIT_DISTANCE) {
                return HIT_SIDE;
            }
        }
    }
    if (v.x < 0.0f && p.x > right) {
        if (top < p.y && p.y < bottom) {
            if (p.x - right < HIT_DISTANCE) {
                return HIT_SIDE;
            }
        } else {
            const float dx = p.x - right;
            const float dy = p.y - (p.y <= top ? top : bottom);
            if (Fabs(dx) >= Fabs(dy) && Distance(dx, dy) < HIT_DISTANCE) {
                return HIT_SIDE;
            }
        }
    }
    return HIT_NONE;
}

void ZBBrick::WriteToSaveGame(vxFile* file) const {
    const float f[4] = {x, y, width, height};
    PutFloats(file, f, 4);
    PutValue(file, powerUp);
    PutBool(file, broken);
    // The sprite is saved as its index in the window's entity list, since a pointer means nothing
    // after a reload. A brick without a sprite or window writes -1.
    const int index = entity && entity->window ? entity->window->IndexOf(entity) : -1;
    PutValue(file, index);
}

bool ZBBrick::ReadFromSaveGame(vxFile* file, vxGameZorBrikWindow* owner) {
    float f[4];
    int index = -1;
    if (!GetFloats(file, f, 4) || !GetValue(file, powerUp) || !GetBool(file, broken) || !GetValue(file, index)) {
        return false;
    }
    // The window's entities must be restored before its bricks, and in the same order, for this
    // index to find the right sprite. An index outside the list, -1 included, fails the read.
    if (index < 0 || index >= owner->NumEntities()) {
        return false;
    }
    x = f[0];
    y = f[1];
    width = f[2];
    height = f[3];
    entity = owner->GetEntity(index);
    return true;
}

// ---- levels ----

void vxGameZorBrikWindow::LoadLevelImages() {
    if (levelDataLoaded) {
        return;
    }
    if (numLevels < 1) {
        // The level number is taken modulo the count: keep one board, and an empty one.
        common->Warning("zor-brik window '%s' in '%s': numLevels %d, playing one empty level", GetName(),
                        GetGuiSourceFile(), numLevels);
        numLevels = 1;
        levelData = static_cast<unsigned char*>(Mem_ClearedAlloc(LEVEL_RECORD_BYTES));
        levelDataLoaded = true;
        return;
    }
    if (numLevels > MAX_LEVELS) {
        common->Warning("zor-brik window '%s' in '%s': numLevels %d, keeping %d", GetName(), GetGuiSourceFile(),
                        numLevels, MAX_LEVELS);
        // Lowered before the allocation, so the buffer size, the loading loop and the modulo in
        // BuildLevel all use the same count.
        numLevels = MAX_LEVELS;
    }
    // Cleared, so a level whose image is missing or short is an empty board, not garbage.
    levelData = static_cast<unsigned char*>(Mem_ClearedAlloc(numLevels * LEVEL_RECORD_BYTES));
    for (int n = 1; n <= numLevels; n++) {
        char name[64];
        snprintf(name, sizeof(name), "guis/assets/zorbrik/level%d.tga", n);
        byte* pixels = nullptr;
        int width = 0;
        int height = 0;
        LoadTGA(name, &pixels, &width, &height, nullptr);
        if (!pixels) {
            common->Warning("zor-brik: cannot load level image '%s'; the level is empty", name);
            // The record stays zero. BuildLevel reads zero alpha as no brick, so the other levels
            // still work.
            continue;
        }
        if (width != BOARD_COLUMNS || height != BOARD_ROWS) {
            common->Warning("zor-brik: level image '%s' is %d x %d, not %d x %d", name, width, height, BOARD_COLUMNS,
                            BOARD_ROWS);
        }
        int bytes = width * height * 4;
        // Stops an oversized image from running into the next level's record, or past the buffer
        // for the last level.
        if (bytes > LEVEL_RECORD_BYTES) {
            bytes = LEVEL_RECORD_BYTES;
        }
        memcpy(levelData + (n - 1) * LEVEL_RECORD_BYTES, pixels, bytes);
        R_StaticFree(pixels);
    }
    levelDataLoaded = true;
}

// Appends to the rows and counts up from the current brickCount, so a fresh board needs empty rows
// and a zero count beforehand. Does nothing until LoadLevelImages has run.
void vxGameZorBrikWindow::BuildLevel() {
    if (!levelData || numLevels < 1) {
        return;
    }
    // Levels count from 1 and wrap: with 3 boards, level 4 uses record 0. Level 0 gives -1 here,
    // as % keeps the sign, and the next step turns it into record 2.
    int record = (currentLevel - 1) % numLevels;
    if (record < 0) {
        record += numLevels;  // a restored level number below 1
    }
    const unsigned char* pixels = levelData + record * LEVEL_RECORD_BYTES;
    float y = 24.0f;
    for (int r = 0; r < BOARD_ROWS; r++) {
        float x = 11.0f;
        for (int c = 0; c < BOARD_COLUMNS; c++) {
            const unsigned char* pixel = pixels + (BOARD_COLUMNS * r + c) * 4;
            // Alpha decides what the cell holds: 0 is a gap, 255 a plain brick, 1 to 127 a brick
            // with the big paddle, and 128 to 254 one with the multiball. x still advances over a
            // gap.
            if (pixel[3] != 0) {
                ZBBrick* brick = new ZBBrick(new ZBEntity(this), x, y, BRICK_WIDTH, BRICK_HEIGHT);
                brick->SetColor(
                    vxVec4(pixel[0] * 0.003921569f, pixel[1] * 0.003921569f, pixel[2] * 0.003921569f, 1.0f));
                const float a = static_cast<float>(pixel[3]);
                if (a / 255.0f > 0.0f && a < 254.99998f) {
                    brick->powerUp = a < 127.49999f ? POWERUP_BIGPADDLE : POWERUP_MULTIBALL;
                }
                rows[r].Append(brick);
                brickCount++;
            }
            x += BRICK_WIDTH;
        }
        y += BRICK_HEIGHT;
    }
}

// ---- new sprites ----

ZBEntity* vxGameZorBrikWindow::NewBall() {
    ZBEntity* ball = new ZBEntity(this);
    ball->position.Set(300.0f, 416.0f);
    ball->velocity.Zero();
    ball->SetMaterial("game/zorbrik/ball");
    ball->SetVisible(false);
    ball->SetSize(24.0f, 24.0f);
    ballsInPlay++;
    balls.Append(ball);
    entities.Append(ball);
    return ball;
}

// Copies what it needs from the brick, so it must run before the brick is deleted. The new sprite
// falls straight down at 64 units per unit of time.
ZBEntity* vxGameZorBrikWindow::NewPowerUp(const ZBBrick* brick) {
    ZBEntity* p = new ZBEntity(this);
    p->position.Set(brick->x, brick->y);
    p->velocity.Set(0.0f, 64.0f);
    p->powerUp = brick->powerUp;
    if (p->powerUp == POWERUP_BIGPADDLE) {
        p->SetMaterial("game/zorbrik/powerup_bigpaddle");
    } else if (p->powerUp == POWERUP_MULTIBALL) {
        p->SetMaterial("game/zorbrik/powerup_multiball");
    } else {
        p->SetMaterial("textures/common/nodraw");
    }
    p->SetVisible(true);
    p->SetSize(68.0f, 21.0f);
    powerUps.Append(p);
    entities.Append(p);
    return p;
}

// ---- the step ----

void vxGameZorBrikWindow::UpdatePaddle() {
    const float oldX = paddle->x;
    const float cursorX = gui ? gui->CursorX() : 0.0f;
    ZBEntity* sprite = paddle->entity;
    if (bigPaddleUntil > GuiTime()) {
        paddle->x = cursorX - 80.0f;
        paddle->width = 160.0f;
        sprite->width = 160.0f;
        sprite->SetMaterial("game/zorbrik/doublepaddle");
    } else {
        paddle->x = cursorX - 48.0f;
        paddle->width = 96.0f;
        sprite->width = 96.0f;
        sprite->SetMaterial("game/zorbrik/paddle");
    }
    sprite->position.x = paddle->x;
    paddleMove = paddle->x - oldX;
}

void vxGameZorBrikWindow::UpdateBallsIfInPlay() {
    // With no ball in play, UpdateBalls would reach its lost-ball branch on each step and take
    // another ball from ballsRemaining.
    if (ballsInPlay != 0) {
        UpdateBalls();
    }
}

// Breaks at most one brick per call, the first hit in row order, and turns the ball by flipping
// one velocity component. The caller learns from the result that the ball is done for this step.
bool vxGameZorBrikWindow::BreakFirstBrickHit(ZBEntity* ball, const vxVec2& centre, bool bounce, bool& brickSound) {
    for (int r = 0; r < BOARD_ROWS; r++) {
        for (int i = 0; i < rows[r].Num(); i++) {
            ZBBrick* brick = rows[r][i];
            const int hit = brick->HitTest(centre, ball->velocity);
            if (hit == HIT_NONE) {
                continue;
            }
            brick->broken = true;
            // The sprite outlives the brick: it stays with the window and fades out in
            // ZBEntity::Update after the brick is deleted below.
            brick->entity->fadeOut = true;
            if (brick->powerUp > 0) {
                NewPowerUp(brick);
            }
            brickCount--;
            scoreChanged = true;
            score += 100;
            if (brickCount == 0) {
                // The last brick's sprite goes at once instead of fading.
                brick->entity->removed = true;
            }
            rows[r].RemoveIndex(i);
            delete brick;
            if (hit == HIT_SIDE) {
                ball->velocity.x = -ball->velocity.x;
            } else {
                ball->velocity.y = -ball->velocity.y;
            }
            brickSound = true;
            PlayOn(bounce ? "arcade_ballbounce" : "arcade_brickhit", NextBounceChannel());
            return true;
        }
    }
    return false;
}

void vxGameZorBrikWindow::UpdateBalls() {
    bool bounce = false;
    bool brickSound = false;
    const bool big = bigPaddleUntil > GuiTime();
    for (int b = 0; b < balls.Num(); b++) {
        ZBEntity* ball = balls[b];
        const float x = ball->position.x;
        const float y = ball->position.y;
        // A reference, so the flips below change the ball itself and later tests see the new
        // direction.
        vxVec2& v = ball->velocity;
        if (y > SCREEN_BOTTOM) {
            // Only flagged here. The ball leaves the list in the backward loop below, so the
            // indices of this loop stay valid.
            ball->removed = true;
            continue;
        }
        // Testing the direction too keeps a ball that is still past the edge on the next step from
        // being flipped back outwards. The side walls do the same.
        if (y < 20.0f && v.y < 0.0f) {
            v.y = -v.y;
            bounce = true;
            if (!ceilingHit) {
                // Happens once until ClearBricks resets ceilingHit. The flip keeps the ball's old
                // speed; the raised ballSpeed takes effect at the next paddle bounce, where the
                // velocity is rebuilt.
                ballSpeed *= 1.25f;
                ceilingHit = true;
            }
        }
        if ((x > 608.0f && v.x > 0.0f) || (x < 8.0f && v.x < 0.0f)) {
            v.x = -v.x;
            bounce = true;
        }
        const vxVec2 centre(x + 12.0f, y + 12.0f);
        const int paddleHit = paddle->HitTest(centre, v);
        if (paddleHit == HIT_TOP && v.y > 0.0f) {
            const float paddleCentre = paddle->x + (big ? 80.0f : 48.0f);
            // The further from the paddle's centre, the flatter the bounce, and the paddle's own
            // move adds to it. With d 20, v (0, 100) and ballSpeed 200, the direction (40, 100)
            // becomes a velocity of about (74, -186).
            const float d = (x + paddleMove) - paddleCentre;
            const vxVec2 dir = Scaled(2.0f * d + v.x, v.y, 1.0f);
            v.Set(dir.x * ballSpeed, -dir.y * ballSpeed);
            bounce = true;
        } else if (paddleHit == HIT_SIDE && v.y > 0.0f) {
            v.x = -v.x;
            bounce = true;
        }
        if (BreakFirstBrickHit(ball, centre, bounce, brickSound)) {
            continue;
        }
        if (bounce) {
            PlayOn("arcade_ballbounce", NextBounceChannel());
        } else if (brickSound) {
            PlayOn("arcade_brickhit", NextBounceChannel());
        }
    }
    // Runs backwards so that removing an entry does not shift those still to be checked.
    for (int b = balls.Num() - 1; b >= 0; b--) {
        if (balls[b]->removed) {
            RemoveFromList(balls, b);
            ballsInPlay--;
        }
    }
    // Reached when the last ball is lost. With balls remaining, one is used up; with none, the
    // game is over. Falling power-ups are dropped in both cases.
    if (ballsInPlay == 0) {
        if (ballsRemaining > 0) {
            ballsRemaining--;
            PlayOn("arcade_missedball", 6);
        } else {
            gameOver = true;
            PlayOn("arcade_sadsound", 6);
        }
        ClearPowerUps();
        scoreChanged = true;
    }
}

void vxGameZorBrikWindow::UpdatePowerUps() {
    for (int i = 0; i < powerUps.Num(); i++) {
        ZBEntity* p = powerUps[i];
        if (p->position.y > SCREEN_BOTTOM) {
            // The index steps back because the next entry moves into this slot. p stays usable,
            // since only the list entry goes.
            RemoveFromList(powerUps, i--);
            p->removed = true;
            continue;
        }
        const vxVec2 centre(p->position.x + p->width * 0.5f, p->position.y + p->height * 0.5f);
        // Power-ups fall with no sideways speed, so only the paddle's top can catch them.
        if (paddle->HitTest(centre, p->velocity) == HIT_NONE) {
            continue;
        }
        if (p->powerUp == POWERUP_BIGPADDLE) {
            // Sets a new end time instead of adding to the old one, so a second pickup restarts
            // the 15000 and does not stack.
            bigPaddleUntil = GuiTime() + 15000;
        } else if (p->powerUp == POWERUP_MULTIBALL) {
            const float offsets[2] = {-35.0f, 35.0f};
            for (float offset : offsets) {
                ZBEntity* ball = NewBall();
                // NewBall has just appended, so balls[0] exists. Both new balls start where the
                // first ball is and leave to either side of its path: from (0, -200) at ballSpeed
                // 200, the offset 35 gives about (34, -197). The first ball keeps its course.
                const ZBEntity* first = balls[0];
                ball->position = first->position;
                ball->velocity = Scaled(first->velocity.x + offset, first->velocity.y, ballSpeed);
                ball->SetVisible(true);
            }
        }
        PlayOn("arcade_powerup", 6);
        RemoveFromList(powerUps, i--);
        p->removed = true;
    }
}

// ---- clearing ----

void vxGameZorBrikWindow::ClearPowerUps() {
    for (int i = 0; i < powerUps.Num(); i++) {
        powerUps[i]->removed = true;
    }
    powerUps.SetNum(0);  // keeps the storage: this runs inside a step
}

// Drops the list and the count together, because UpdateBallsIfInPlay relies on ballsInPlay
// matching the list. The sprites themselves are only flagged as removed.
void vxGameZorBrikWindow::ClearBalls() {
    for (int i = 0; i < balls.Num(); i++) {
        balls[i]->removed = true;
    }
    balls.SetNum(0);
    ballsInPlay = 0;
}

// Also drops the falling power-ups and lets the ceiling speed up the ball once more. Each sprite
// is flagged before its brick is deleted, as the brick holds the pointer to it.
void vxGameZorBrikWindow::ClearBricks() {
    ClearPowerUps();
    ceilingHit = false;
    for (int r = 0; r < BOARD_ROWS; r++) {
        for (int i = 0; i < rows[r].Num(); i++) {
            if (rows[r][i]->entity) {
                rows[r][i]->entity->removed = true;
            }
            delete rows[r][i];
        }
        rows[r].Clear();
    }
}
