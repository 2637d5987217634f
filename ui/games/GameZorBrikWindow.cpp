// The zor-brik window: set-up, the window protocol with the GUI, the game step, the score
// publication and save games. The rules of one step are in ZorBrikPlay.cpp.
#include "ui/games/GameZorBrikWindow.h"

#include <cstdio>

#include "core/lib/Heap.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameSaveValues.h"

namespace {

const int SE_KEY_EVENT = 1;

// Bounds the counts read from a save, so that a damaged count is refused before a long run of
// allocations starts on it.
int BytesLeft(vxFile* file) { return file->Length() - file->Tell(); }

// The smallest sprite and brick records, which bound the counts a save may claim.
const int MIN_SPRITE_RECORD = 1 + 4 + 4 * 10 + 4 + 2;
// Four floats, an int, a one-byte flag and a sprite index make 25 bytes, so with 100 bytes left a
// row may claim 4 bricks at most.
const int BRICK_RECORD = 4 * 4 + 4 + 1 + 4;

}  // namespace

// Both constructors leave their set-up to SetupGame, so a new start value belongs there or in
// ResetState and not in one constructor.
vxGameZorBrikWindow::vxGameZorBrikWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui)
    : vxWindow(dc, gui), entities(16), balls(16), powerUps(16) {
    SetupGame();
}

vxGameZorBrikWindow::vxGameZorBrikWindow(vxUserInterfaceLocal* gui)
    : vxWindow(gui), entities(16), balls(16), powerUps(16) {
    SetupGame();
}

// Sprites are deleted through entities alone; balls, powerUps and the bricks hold borrowed
// pointers to the same objects. DeleteBoard can follow because ZBBrick's destructor does not touch
// its sprite.
vxGameZorBrikWindow::~vxGameZorBrikWindow() {
    for (int i = 0; i < entities.Num(); i++) {
        delete entities[i];
    }
    entities.Clear();
    Mem_Free(levelData);
    DeleteBoard();
}

vxWindow* vxGameZorBrikWindow::Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) {
    return new vxGameZorBrikWindow(dc, gui);
}

// Releases the paddle and every brick; the sprites stay with the sprite list.
void vxGameZorBrikWindow::DeleteBoard() {
    delete paddle;
    paddle = nullptr;
    for (int r = 0; r < BOARD_ROWS; r++) {
        for (int i = 0; i < rows[r].Num(); i++) {
            delete rows[r][i];
        }
        rows[r].Clear();
    }
}

// Runs once for a window. The level count, the level images and the paddle are set here and not in
// ResetState because they have to outlive a new game, for which RunFrame calls ResetState again.
void vxGameZorBrikWindow::SetupGame() {
    for (int r = 0; r < BOARD_ROWS; r++) {
        rows[r].SetGranularity(16);
    }
    if (declManager) {
        // Loaded now so that play does not stall on the first use.
        declManager->FindMaterial("game/zorbrik/ball", true);
        declManager->FindMaterial("game/zorbrik/doublepaddle", true);
        declManager->FindMaterial("game/zorbrik/powerup_bigpaddle", true);
        declManager->FindMaterial("game/zorbrik/powerup_multiball", true);
        declManager->FindMaterial("game/zorbrik/brick", true);
        declManager->FindSoundShader("arcade_ballbounce", true);
        declManager->FindSoundShader("arcade_brickhit", true);
        declManager->FindSoundShader("arcade_missedball", true);
        declManager->FindSoundShader("arcade_sadsound", true);
        declManager->FindSoundShader("arcade_extraball", true);
        declManager->FindSoundShader("arcade_powerup", true);
    }
    ResetState();
    numLevels = 0;
    levelData = nullptr;
    levelDataLoaded = false;
    MakePaddle();
}

// Gives the values of a fresh game: 3 balls, level 1, speed 250, first extra ball at 10000 points.
// Clearing onNewGame here is what keeps RunFrame from restarting on the next draw. gamerunning
// goes false too, so a caller that wants play must set it afterwards.
void vxGameZorBrikWindow::ResetState() {
    gamerunning = false;
    onFire = false;
    onContinue = false;
    onNewGame = false;
    onNewLevel = false;
    gameOver = false;
    ballsRemaining = 3;
    timeSlice = 0.016f;
    ballSpeed = 250.0f;
    ballsInPlay = 0;
    scoreChanged = false;
    brickCount = 0;
    score = 0;
    bigPaddleUntil = 0;
    currentLevel = 1;
    nextBallScore = 10000;
    ClearBricks();
}

bool vxGameZorBrikWindow::ParseWindowKey(const char* key, vxParser* src) {
    if (vxStr::CompareNoCase(key, "numLevels") == 0) {
        // The number is taken before the check, so that an ignored second numLevels still uses up
        // its value and the parser stays in step with the next key.
        const int count = src->ParseInt();
        if (levelDataLoaded) {
            // The images were loaded for the first count; a second would outrun them.
            common->Warning("zor-brik window '%s' in '%s': a second numLevels is ignored", GetName(),
                            GetGuiSourceFile());
            return true;
        }
        numLevels = count;
        LoadLevelImages();
        return true;
    }
    if (vxGameStateNames::IsPrefixKey(key)) {
        vxStr text;
        ParseString(src, text);
        stateNames.SetPrefix(text.c_str());
        return true;
    }
    // The lookup can also answer with a variable of the base window, so the pointer is compared
    // with the five game flags before the cast. Other keys go on to vxWindow with their value
    // still unread.
    vxWinVar* var = GetWinVarByName(key);
    if (var == &gamerunning || var == &onFire || var == &onContinue || var == &onNewGame || var == &onNewLevel) {
        *static_cast<vxWinBool*>(var) = src->ParseBool();
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

// The two arrays run in parallel, so entry i of one must match entry i of the other. The five
// names are tried first, without regard to case, and so hide a base variable of the same name.
vxWinVar* vxGameZorBrikWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    vxWinBool* vars[5] = {&gamerunning, &onFire, &onContinue, &onNewGame, &onNewLevel};
    const char* names[5] = {"gamerunning", "onFire", "onContinue", "onNewGame", "onNewLevel"};
    for (int i = 0; i < 5; i++) {
        if (vxStr::CompareNoCase(varName, names[i]) == 0) {
            return vars[i];
        }
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

// The base window sees the event first, and its result is returned whether or not a ball is
// launched. Clicks while a ball is in play launch nothing.
const char* vxGameZorBrikWindow::HandleEvent(const sysEvent_t* event, bool* updateVisuals) {
    const char* result = vxWindow::HandleEvent(event, updateVisuals);
    if (event->type == SE_KEY_EVENT && event->value2 != 0 && event->value == K_MOUSE1 && ballsInPlay == 0) {
        LaunchBall();
    }
    return result;
}

// The ball starts above the paddle: 48 is half the width of 96 that MakePaddle gives, and 430 lies
// 10 above the paddle's top at 440.
void vxGameZorBrikWindow::LaunchBall() {
    ZBEntity* ball = NewBall();
    ball->SetVisible(true);
    ball->position.Set(paddle->entity->position.x + 48.0f, 430.0f);
    const float s = ballSpeed;
    // Scales the direction (1, -2), up and to the right, to the length s. For s = 250 the root is
    // about 559 and the velocity about (112, -224), whose length is again close to 250.
    const float inv = ZBInvSqrt(s * s + (-2.0f * s) * (-2.0f * s));
    ball->velocity.Set(s * inv * s, -2.0f * s * inv * s);
}

int vxGameZorBrikWindow::GuiTime() const { return gui ? gui->GetTime() : 0; }

// Sound is optional: with no sound system or no playing world the call does nothing.
void vxGameZorBrikWindow::PlaySound(const char* name, int channel) {
    vxSoundWorld* world = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
    if (world) {
        world->PlayLocalShader(name, channel);
    }
}

// The name goes through stateNames, which holds the prefix read by ParseWindowKey. SetStateInt
// does the same for its keys.
void vxGameZorBrikWindow::SendEvent(const char* name) {
    if (gui) {
        char full[vxGameStateNames::MAX_NAME];
        gui->HandleNamedEvent(stateNames.Name(full, name));
    }
}

void vxGameZorBrikWindow::SetStateInt(const char* key, int value) {
    if (gui) {
        // Sixteen characters hold the longest int, -2147483648, with its terminator.
        char text[16];
        snprintf(text, sizeof(text), "%i", value);
        char full[vxGameStateNames::MAX_NAME];
        gui->SetStateString(stateNames.Name(full, key), text);
    }
}

void vxGameZorBrikWindow::PostParse() {
    vxWindow::PostParse();
    // Without the key no level is ever loaded, and every board is empty.
    if (!levelDataLoaded) {
        common->Warning("zor-brik window '%s' in '%s' has no numLevels: every board is empty", GetName(),
                        GetGuiSourceFile());
    }
}

// The step runs before the drawing, so the picture shows its result and sprites that died in it
// are already out of the list.
void vxGameZorBrikWindow::Draw(int, float, float) {
    RunFrame();
    // Last to first: the paddle, the first sprite, is drawn over the rest.
    for (int i = entities.Num() - 1; i >= 0; i--) {
        entities[i]->Draw(dc);
    }
}

// The GUI's requests are handled before the gamerunning check, which is how onNewGame can start a
// stopped game. The three request flags are cleared as they are served, so one assignment by a
// script gives one action. A new game also wipes the other two requests through ResetState.
void vxGameZorBrikWindow::RunFrame() {
    if (onNewGame) {
        // The reset leaves the ball list: a ball of the last game would still fly, and the next
        // launch would put two in play.
        ClearBalls();
        ResetState();
        BuildLevel();
        gamerunning = true;
        scoreChanged = true;  // the new game's score, balls and level show at once
    }
    if (onContinue) {
        gameOver = false;
        onContinue = false;
        ballsRemaining = 3;
    }
    if (onNewLevel) {
        currentLevel++;
        ClearBricks();
        BuildLevel();
        const float level = static_cast<float>(currentLevel);
        // The speed rises by 50 a level: 350 on level 2, 400 on level 3 and 450 on level 4, where
        // it stays.
        ballSpeed = level > 3.9999998f ? 450.0f : 250.0f * (1.0f + 0.2f * level);
        scoreChanged = true;
        onNewLevel = false;
    }
    if (!gamerunning) {
        return;
    }
    UpdatePaddle();
    UpdateBallsIfInPlay();
    UpdatePowerUps();
    const int now = GuiTime();
    for (int i = 0; i < entities.Num(); i++) {
        entities[i]->Update(timeSlice, now);
    }
    // Sprites marked removed stay allocated through the loops above and are deleted here, when no
    // loop is running over them.
    RemoveDeadSprites();
    if (scoreChanged) {
        PublishScore();
        scoreChanged = false;
    }
}

// Goes from last to first because RemoveIndex closes the gap, and a forward loop would skip the
// next sprite. The balls, powerUps and brick pointers are not searched, so code that sets removed
// must also drop the sprite from those.
void vxGameZorBrikWindow::RemoveDeadSprites() {
    for (int i = entities.Num() - 1; i >= 0; i--) {
        if (entities[i]->removed) {
            delete entities[i];
            entities.RemoveIndex(i);
        }
    }
}

// Once gameOver is set, the event is sent and the state values are left alone. RunFrame calls this
// when scoreChanged is set, so an empty board ends the level only in a step that set that flag.
void vxGameZorBrikWindow::PublishScore() {
    if (gameOver) {
        SendEvent("GameOver");
        return;
    }
    if (brickCount == 0) {
        ClearBalls();
        SendEvent("levelComplete");
    }
    if (score >= nextBallScore) {
        ballsRemaining++;
        SendEvent("extraBall");
        PlaySound("arcade_extraball", 6);
        // The next mark counts from the score reached, not from the old mark: 10050 points move it
        // to 20050, and a leap over several marks gives one ball.
        nextBallScore = score + 10000;
    }
    SetStateInt("player_score", score);
    SetStateInt("balls_remaining", ballsRemaining);
    SetStateInt("current_level", currentLevel);
    SetStateInt("next_ball_score", nextBallScore);
}

// The position in entities is a sprite's identity in a save, so the order must not change between
// writing the sprites and writing the lists that refer to them.
int vxGameZorBrikWindow::IndexOf(const ZBEntity* entity) const {
    for (int i = 0; i < entities.Num(); i++) {
        if (entities[i] == entity) {
            return i;
        }
    }
    return -1;
}

// The row takes ownership, and DeleteBoard deletes the brick. The row must be 0 to 11, as it is
// not checked. brickCount has to keep up because zero means a finished level.
void vxGameZorBrikWindow::AddBrick(int row, ZBBrick* brick) {
    rows[row].Append(brick);
    brickCount++;
}

// ---- save games ----

void vxGameZorBrikWindow::WriteToSaveGame(vxFile* file) {
    // The order of these writes is the format: the read methods take the values back untagged in
    // the same order. Sprites come before the lists, paddle and bricks that name them by index.
    vxWindow::WriteToSaveGame(file);
    gamerunning.WriteToSaveGame(file);
    onFire.WriteToSaveGame(file);
    onContinue.WriteToSaveGame(file);
    onNewGame.WriteToSaveGame(file);
    onNewLevel.WriteToSaveGame(file);
    PutValue(file, timeSlice);
    PutBool(file, gameOver);
    PutValue(file, numLevels);
    PutValue(file, brickCount);
    PutValue(file, currentLevel);
    PutBool(file, scoreChanged);
    PutValue(file, score);
    PutValue(file, nextBallScore);
    PutValue(file, bigPaddleUntil);
    PutValue(file, paddleMove);
    PutValue(file, ballSpeed);
    PutValue(file, ballsRemaining);
    PutValue(file, ballsInPlay);
    PutBool(file, ceilingHit);
    int count = entities.Num();
    PutValue(file, count);
    for (int i = 0; i < count; i++) {
        entities[i]->WriteToSaveGame(file);
    }
    const vxList<ZBEntity*>* lists[2] = {&balls, &powerUps};
    for (const vxList<ZBEntity*>* list : lists) {
        count = list->Num();
        PutValue(file, count);
        for (int i = 0; i < count; i++) {
            const int index = IndexOf((*list)[i]);
            PutValue(file, index);
        }
    }
    paddle->WriteToSaveGame(file);
    for (int r = 0; r < BOARD_ROWS; r++) {
        count = rows[r].Num();
        PutValue(file, count);
        for (int i = 0; i < count; i++) {
            rows[r][i]->WriteToSaveGame(file);
        }
    }
}

bool vxGameZorBrikWindow::ReadFields(vxFile* file) {
    // The chain stops at the first failed read, so the fields before it are already overwritten
    // and those after it keep their values.
    int savedLevels = 0;
    // The saved level count is read and not applied: the images were loaded for our own.
    return GetValue(file, timeSlice) && GetBool(file, gameOver) && GetValue(file, savedLevels) &&
           GetValue(file, brickCount) && GetValue(file, currentLevel) && GetBool(file, scoreChanged) &&
           GetValue(file, score) && GetValue(file, nextBallScore) && GetValue(file, bigPaddleUntil) &&
           GetValue(file, paddleMove) && GetValue(file, ballSpeed) && GetValue(file, ballsRemaining) &&
           GetValue(file, ballsInPlay) && GetBool(file, ceilingHit);
}

bool vxGameZorBrikWindow::ReadIndexList(vxFile* file, vxList<ZBEntity*>& list, const char* what) {
    int count = 0;
    // An index takes 4 bytes, so with 10 bytes left a count above 2 is refused. The sprites must
    // have been read by now, as the indices are checked against entities.
    if (!GetValue(file, count) || count < 0 || count > BytesLeft(file) / 4) {
        common->Warning("zor-brik save of '%s' has a bad %s count", GetName(), what);
        return false;
    }
    for (int i = 0; i < count; i++) {
        int index = -1;
        if (!GetValue(file, index) || index < 0 || index >= entities.Num()) {
            common->Warning("zor-brik save of '%s' has a bad %s index", GetName(), what);
            return false;
        }
        list.Append(entities[index]);
    }
    return true;
}

// If the base part fails, the current game stays as it is. Past that point the old game is dropped
// before the new one is read, so a later failure cannot return to it.
bool vxGameZorBrikWindow::ReadFromSaveGame(vxFile* file) {
    if (!vxWindow::ReadFromSaveGame(file)) {
        return false;
    }
    for (int i = 0; i < entities.Num(); i++) {
        delete entities[i];
    }
    entities.Clear();
    balls.Clear();
    powerUps.Clear();
    // Leaves paddle null, by which the check below tells whether ReadGame got as far as restoring
    // one.
    DeleteBoard();
    if (ReadGame(file)) {
        return true;
    }
    // A refused save still leaves a paddle to play with.
    if (!paddle) {
        MakePaddle();
    }
    return false;
}

// The ZBBrick constructor adds the sprite to the window and gives it the brick material, so the
// paddle's own material must be set after it.
void vxGameZorBrikWindow::MakePaddle() {
    paddle = new ZBBrick(new ZBEntity(this), 260.0f, 440.0f, 96.0f, 24.0f);
    paddle->entity->SetMaterial("game/zorbrik/paddle");
}

// Reads in stages, the later ones leaning on the sprites read before them. On failure, finished
// objects stay with the lists that own them, and the one in hand is deleted on the spot.
bool vxGameZorBrikWindow::ReadGame(vxFile* file) {
    const bool ok = gamerunning.ReadFromSaveGame(file) && onFire.ReadFromSaveGame(file) &&
                    onContinue.ReadFromSaveGame(file) && onNewGame.ReadFromSaveGame(file) &&
                    onNewLevel.ReadFromSaveGame(file) && ReadFields(file);
    if (!ok) {
        common->Warning("zor-brik save of '%s' is cut short", GetName());
        return false;
    }
    int count = 0;
    if (!GetValue(file, count) || count < 0 || count > BytesLeft(file) / MIN_SPRITE_RECORD) {
        common->Warning("zor-brik save of '%s' has a bad sprite count", GetName());
        return false;
    }
    for (int i = 0; i < count; i++) {
        ZBEntity* e = new ZBEntity(this);
        if (!e->ReadFromSaveGame(file, this)) {
            delete e;
            common->Warning("zor-brik save of '%s' holds a bad sprite record", GetName());
            return false;
        }
        entities.Append(e);
    }
    if (!ReadIndexList(file, balls, "ball") || !ReadIndexList(file, powerUps, "power-up")) {
        return false;
    }
    // Held in a local until its record proves good, so that paddle stays null on failure.
    ZBBrick* restoredPaddle = new ZBBrick();
    if (!restoredPaddle->ReadFromSaveGame(file, this)) {
        delete restoredPaddle;
        common->Warning("zor-brik save of '%s' holds a bad paddle record", GetName());
        return false;
    }
    paddle = restoredPaddle;
    for (int r = 0; r < BOARD_ROWS; r++) {
        if (!GetValue(file, count) || count < 0 || count > BytesLeft(file) / BRICK_RECORD) {
            common->Warning("zor-brik save of '%s' has a bad brick count", GetName());
            return false;
        }
        for (int i = 0; i < count; i++) {
            ZBBrick* brick = new ZBBrick();
            if (!brick->ReadFromSaveGame(file, this)) {
                delete brick;
                common->Warning("zor-brik save of '%s' holds a bad brick record", GetName());
                return false;
            }
            // Appended directly and not through AddBrick, because brickCount was already read with
            // the fields and would be counted twice.
            rows[r].Append(brick);
        }
    }
    return true;
}
