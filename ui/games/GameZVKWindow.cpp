// The ZVK window: set-up, the definition's keys and data tables, the window protocol, the game
// step, drawing, the state keys and save games.
#include "ui/games/GameZVKWindow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/math/Math.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameSaveValues.h"

namespace {

// Runs the game from Draw: each call makes one UpdateGame step, publishes the state keys, then
// sorts and paints the entities if the game is running. Scripts act by setting four booleans that
// a step consumes, while mouse presses reach Fire straight from HandleEvent. The entity list
// points into pools addressed by kind and index, and an entity that leaves the list is released as
// well. The level tables are four parallel lists sharing one index. A save holds tables, state,
// pools and then the list as pool references, and a restore must read them in that order.
const int SE_KEY_EVENT = 1;
// Data texts report a bad value as a warning and read on.
const int DATA_PARSER_FLAGS = 0x4;

// The tables, field by field in their declared order.
void PutLevelTables(vxFile* file, const ZVKLevelData& l, const ZVKAsteroidData& a, const ZVKAstronautData& s,
                    const ZVKPowerupData& p) {
    // The field's type selects the int or float overload, so changing a type in the struct changes
    // the save format here and in GetLevelTables alike.
    PutValue(file, l.spawnMargin);
    PutValue(file, l.rescuesToWin);
    const float asteroidFloats[6] = {a.minSpeed, a.maxSpeed, a.minSize, a.maxSize, a.minSpin, a.maxSpin};
    PutFloats(file, asteroidFloats, 6);
    // Points go before damage here, the reverse of the definition's text; GetLevelTables follows
    // this order, ParseAsteroidData the other.
    for (int v : {a.minSpawnDelay, a.maxSpawnDelay, a.health, a.points, a.damage}) {
        PutValue(file, v);
    }
    const float astronautFloats[4] = {s.minSpeed, s.maxSpeed, s.minSpin, s.maxSpin};
    PutFloats(file, astronautFloats, 4);
    for (int v : {s.minSpawnDelay, s.maxSpawnDelay, s.health, s.rescuePoints, s.killPoints}) {
        PutValue(file, v);
    }
    const float powerupFloats[4] = {p.minSpeed, p.maxSpeed, p.minSpin, p.maxSpin};
    PutFloats(file, powerupFloats, 4);
    PutValue(file, p.minSpawnDelay);
    PutValue(file, p.maxSpawnDelay);
}

// The && chain reads strictly left to right, so its order must match PutLevelTables exactly. The
// first short read stops it and leaves the remaining fields as they were.
bool GetLevelTables(vxFile* file, ZVKLevelData& l, ZVKAsteroidData& a, ZVKAstronautData& s, ZVKPowerupData& p) {
    return GetValue(file, l.spawnMargin) && GetValue(file, l.rescuesToWin) && GetValue(file, a.minSpeed) &&
           GetValue(file, a.maxSpeed) && GetValue(file, a.minSize) && GetValue(file, a.maxSize) &&
           GetValue(file, a.minSpin) && GetValue(file, a.maxSpin) && GetValue(file, a.minSpawnDelay) &&
           GetValue(file, a.maxSpawnDelay) && GetValue(file, a.health) && GetValue(file, a.points) &&
           GetValue(file, a.damage) && GetValue(file, s.minSpeed) && GetValue(file, s.maxSpeed) &&
           GetValue(file, s.minSpin) && GetValue(file, s.maxSpin) && GetValue(file, s.minSpawnDelay) &&
           GetValue(file, s.maxSpawnDelay) && GetValue(file, s.health) && GetValue(file, s.rescuePoints) &&
           GetValue(file, s.killPoints) && GetValue(file, p.minSpeed) && GetValue(file, p.maxSpeed) &&
           GetValue(file, p.minSpin) && GetValue(file, p.maxSpin) && GetValue(file, p.minSpawnDelay) &&
           GetValue(file, p.maxSpawnDelay);
}

void PutWeaponTable(vxFile* file, const ZVKWeaponData& w) {
    PutValue(file, w.projectileSpeed);
    PutValue(file, w.damage);
    PutValue(file, w.projectileSize);
}

bool GetWeaponTable(vxFile* file, ZVKWeaponData& w) {
    return GetValue(file, w.projectileSpeed) && GetValue(file, w.damage) && GetValue(file, w.projectileSize);
}
// Counts to the end of the whole file, not of this window's record, so it gives only an upper
// bound on how many records can follow.
int BytesLeft(vxFile* file) { return file->Length() - file->Tell(); }

// A weapon's two ints are read as floats and truncated.
int ParseTruncated(vxParser& src) { return vxMath::FloatToIntSat(src.ParseFloat()); }

}  // namespace

vxGameZVKWindow::vxGameZVKWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui)
    : vxWindow(dc, gui),
      levelData(16),
      asteroidData(16),
      astronautData(16),
      powerupData(16),
      weaponData(16),
      entities(16) {
    SetupGame();
}

vxGameZVKWindow::vxGameZVKWindow(vxUserInterfaceLocal* gui)
    : vxWindow(gui), levelData(16), asteroidData(16), astronautData(16), powerupData(16), weaponData(16), entities(16) {
    SetupGame();
}

// The pool entries outlive the window, so the ones it still lists are handed back here; otherwise
// they would stay in use.
vxGameZVKWindow::~vxGameZVKWindow() { ClearEntities(); }

vxWindow* vxGameZVKWindow::Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) {
    return new vxGameZVKWindow(dc, gui);
}

// Shared by both constructors. The parser sets the definition's keys afterwards, so everything
// here is only a starting value.
void vxGameZVKWindow::SetupGame() {
    crosshair.LoadMaterials();
    beginLevel = false;
    resetGame = false;
    continueGame = false;
    refreshGuiData = false;
    // A 640 by 480 area centred on the origin, the same space CursorWorldPosition maps the cursor
    // into.
    screenBounds = vxBounds(vxVec3(-320.0f, -240.0f, 0.0f), vxVec3(320.0f, 240.0f, 0.0f));
    gameTime = 0;
    levelCount = 0;
    weaponCount = 0;
    superBlasterEndTime = 0;
    soundChannel = 0;
    // Without a declaration manager the look-ups are skipped and the window is still set up in
    // full.
    if (declManager) {
        const char* materials[] = {"game/ZVK/asteroid", "game/ZVK/astronaut", "game/ZVK/fball", "game/ZVK/teleport"};
        for (const char* m : materials) {
            declManager->FindMaterial(m, true);
        }
        for (int k = 0; k < 6; k++) {
            declManager->FindMaterial(ZVKPowerup::MaterialFor(k, false), true);
            declManager->FindMaterial(ZVKPowerup::MaterialFor(k, true), true);
        }
        declManager->FindSoundShader("arcade_blaster", true);
        declManager->FindSoundShader("arcade_capture", true);
        declManager->FindSoundShader("arcade_explode", true);
    }
    ClearEntities();
    gameState = ZVKGameState();
}

// ---- the definition ----

bool vxGameZVKWindow::ParseWindowKey(const char* key, vxParser* src) {
    // These names must agree with the list in GetWinVarByName, or a variable the definition can
    // set would not be found by a script.
    vxWinBool* vars[4] = {&beginLevel, &resetGame, &continueGame, &refreshGuiData};
    const char* names[4] = {"beginLevel", "resetGame", "continueGame", "refreshGuiData"};
    for (int i = 0; i < 4; i++) {
        if (vxStr::CompareNoCase(key, names[i]) == 0) {
            *vars[i] = src->ParseBool();
            return true;
        }
    }
    if (vxStr::CompareNoCase(key, "levelcount") == 0) {
        levelCount = src->ParseInt();
        // The four level lists grow together, one default record each, so that one index fits them
        // all. The count key must come before the data keys: until then ParseDataKey finds no
        // record to fill. A count of 0 or less appends nothing.
        for (int i = 0; i < levelCount; i++) {
            levelData.Append(ZVKLevelData());
            asteroidData.Append(ZVKAsteroidData());
            astronautData.Append(ZVKAstronautData());
            powerupData.Append(ZVKPowerupData());
        }
        return true;
    }
    if (vxStr::CompareNoCase(key, "weaponCount") == 0) {
        weaponCount = src->ParseInt();
        for (int i = 0; i < weaponCount; i++) {
            weaponData.Append(ZVKWeaponData());
        }
        return true;
    }
    if (vxGameStateNames::IsPrefixKey(key)) {
        vxStr text;
        ParseString(src, text);
        stateNames.SetPrefix(text.c_str());
        return true;
    }
    if (ParseDataKey(key, src)) {
        return true;
    }
    return vxWindow::ParseWindowKey(key, src);
}

// Returns true once the key is recognised, even if its index is bad, so that ParseWindowKey does
// not pass it on to the base window.
bool vxGameZVKWindow::ParseDataKey(const char* key, vxParser* src) {
    enum { LEVEL, ASTEROID, WEAPON, ASTRONAUT, POWERUP, NONE };
    const char* words[5] = {"leveldata", "asteroiddata", "weapondata", "astronautdata", "powerupdata"};
    vxStr lower(key);
    lower.ToLower();
    int which = NONE;
    for (int i = 0; i < 5 && which == NONE; i++) {
        // Matches the word anywhere in the key, since the record number follows it. The first
        // match in the table's order wins.
        if (strstr(lower.c_str(), words[i])) {
            which = i;
        }
    }
    if (which == NONE) {
        return false;
    }
    const size_t length = strlen(key);
    // The record number is the key's last two characters, counted from 1: "levelData02" gives
    // "02", so index 1. A single digit does not work: "levelData2" gives "a2", which atoi reads as
    // 0, so the index is -1 and is refused below.
    const int index = atoi(key + (length >= 2 ? length - 2 : 0)) - 1;
    vxStr text;
    // The value is read before the index is checked, so a refused key still leaves the parser
    // after its text.
    ParseString(src, text);
    // The level count serves the asteroid, astronaut and power-up tables too, as the four lists
    // have equal lengths.
    const int count = which == WEAPON ? weaponData.Num() : levelData.Num();
    if (index < 0 || index >= count) {
        common->Warning("gui '%s' window '%s': '%s' names no record (there are %d)", GetGuiSourceFile(), GetName(), key,
                        count);
        return true;
    }
    switch (which) {
        case LEVEL: ParseLevelData(index, text.c_str()); break;
        case ASTEROID: ParseAsteroidData(index, text.c_str()); break;
        case WEAPON: ParseWeaponData(index, text.c_str()); break;
        case ASTRONAUT: ParseAstronautData(index, text.c_str()); break;
        default: ParsePowerupData(index, text.c_str()); break;
    }
    return true;
}

void vxGameZVKWindow::ParseLevelData(int index, const char* text) {
    vxParser src(text, static_cast<int>(strlen(text)), "LevelData", DATA_PARSER_FLAGS);
    ZVKLevelData& d = levelData[index];
    d.spawnMargin = src.ParseFloat();
    d.rescuesToWin = src.ParseInt();
}

void vxGameZVKWindow::ParseAsteroidData(int index, const char* text) {
    vxParser src(text, static_cast<int>(strlen(text)), "AsteroidData", DATA_PARSER_FLAGS);
    ZVKAsteroidData& d = asteroidData[index];
    d.minSpeed = src.ParseFloat();
    d.maxSpeed = src.ParseFloat();
    d.minSize = src.ParseFloat();
    d.maxSize = src.ParseFloat();
    d.minSpin = src.ParseFloat();
    d.maxSpin = src.ParseFloat();
    d.minSpawnDelay = src.ParseInt();
    d.maxSpawnDelay = src.ParseInt();
    d.health = src.ParseInt();
    // The text gives the damage before the points.
    d.damage = src.ParseInt();
    d.points = src.ParseInt();
}

void vxGameZVKWindow::ParseAstronautData(int index, const char* text) {
    vxParser src(text, static_cast<int>(strlen(text)), "AstronautData", DATA_PARSER_FLAGS);
    ZVKAstronautData& d = astronautData[index];
    d.minSpeed = src.ParseFloat();
    d.maxSpeed = src.ParseFloat();
    d.minSpin = src.ParseFloat();
    d.maxSpin = src.ParseFloat();
    d.minSpawnDelay = src.ParseInt();
    d.maxSpawnDelay = src.ParseInt();
    d.health = src.ParseInt();
    d.rescuePoints = src.ParseInt();
    d.killPoints = src.ParseInt();
}

void vxGameZVKWindow::ParsePowerupData(int index, const char* text) {
    vxParser src(text, static_cast<int>(strlen(text)), "PowerupData", DATA_PARSER_FLAGS);
    ZVKPowerupData& d = powerupData[index];
    d.minSpeed = src.ParseFloat();
    d.maxSpeed = src.ParseFloat();
    d.minSpin = src.ParseFloat();
    d.maxSpin = src.ParseFloat();
    d.minSpawnDelay = src.ParseInt();
    d.maxSpawnDelay = src.ParseInt();
}

void vxGameZVKWindow::ParseWeaponData(int index, const char* text) {
    vxParser src(text, static_cast<int>(strlen(text)), "WeaponData", DATA_PARSER_FLAGS);
    ZVKWeaponData& d = weaponData[index];
    d.projectileSpeed = src.ParseFloat();
    // Both go through ParseTruncated, so a text value of 2.9 is stored as 2. The order is speed,
    // damage, size.
    d.damage = ParseTruncated(src);
    d.projectileSize = ParseTruncated(src);
}

vxWinVar* vxGameZVKWindow::GetWinVarByName(const char* varName, bool fixup, vxWindowDrawEntry** owner) {
    vxWinBool* vars[4] = {&beginLevel, &resetGame, &continueGame, &refreshGuiData};
    const char* names[4] = {"beginLevel", "resetGame", "continueGame", "refreshGuiData"};
    for (int i = 0; i < 4; i++) {
        if (vxStr::CompareNoCase(varName, names[i]) == 0) {
            return vars[i];
        }
    }
    return vxWindow::GetWinVarByName(varName, fixup, owner);
}

// ---- the tables ----

const ZVKLevelData* vxGameZVKWindow::Level() const {
    const int i = gameState.currentLevel;
    // Checked against both the declared count and the list, because levelCount is public and the
    // lists may also hold records appended by a restore. currentLevel comes from a save unchecked,
    // so this test is what keeps a bad one from indexing the tables.
    return i >= 0 && i < levelCount && i < levelData.Num() ? &levelData[i] : nullptr;
}

const ZVKAsteroidData* vxGameZVKWindow::Asteroids() const {
    // Level() has already checked the index, and that covers this list because it is as long as
    // levelData. The next two accessors rely on the same rule.
    return Level() ? &asteroidData[gameState.currentLevel] : nullptr;
}

const ZVKAstronautData* vxGameZVKWindow::Astronauts() const {
    return Level() ? &astronautData[gameState.currentLevel] : nullptr;
}

const ZVKPowerupData* vxGameZVKWindow::Powerups() const {
    return Level() ? &powerupData[gameState.currentLevel] : nullptr;
}

const ZVKWeaponData* vxGameZVKWindow::Weapon() const {
    const int i = gameState.currentWeapon;
    // currentWeapon is restored from a save without a range check, so callers must be ready for
    // null.
    return i >= 0 && i < weaponCount && i < weaponData.Num() ? &weaponData[i] : nullptr;
}

// ---- entities and state ----

ZVKEntity* vxGameZVKWindow::EntityFromKindAndIndex(int kind, int index) { return ZVKPoolEntry(kind, index); }

// Compares pointers, so it finds the same pool entry, not an equal one. ReadEntities uses it to
// refuse a duplicate.
bool vxGameZVKWindow::HoldsEntity(const ZVKEntity* entity) const {
    for (int i = 0; i < entities.Num(); i++) {
        if (entities[i] == entity) {
            return true;
        }
    }
    return false;
}

void vxGameZVKWindow::AddEntity(ZVKEntity* entity) {
    if (entity) {
        entities.Append(entity);
    }
}

// Releases each entry before the list forgets it. The target may point at one of them, so it is
// dropped as well.
void vxGameZVKWindow::ClearEntities() {
    for (int i = 0; i < entities.Num(); i++) {
        entities[i]->Release();
    }
    entities.Clear();
    gameState.level.target = nullptr;
}

// Back to a fresh game: stopped, health 100, score 0, first level and first weapon. The entities
// must go first, while the list still names them.
void vxGameZVKWindow::ResetGameState() {
    ClearEntities();
    gameState = ZVKGameState();
}

// Clears the counters, spawn times and target of the level only; score, health, weapon and level
// numbers carry over.
void vxGameZVKWindow::ResetLevelState() {
    ClearEntities();
    gameState.level = ZVKLevelState();
}

bool vxGameZVKWindow::BeginLevel(int level) {
    // Levels count from 0 here and from 1 in the warning. Nothing is changed before this check, so
    // a refused level leaves the state as it was.
    if (level < 0 || level >= levelCount || level >= levelData.Num()) {
        common->Warning("gui '%s' window '%s': no level %d to begin (there are %d)", GetGuiSourceFile(), GetName(),
                        level + 1, levelCount);
        return false;
    }
    ResetLevelState();
    gameState.currentLevel = level;
    if (gameState.health <= 0) {
        gameState.health = 100;  // a level begun after a game over is not lost at its first hit
    }
    gameState.running = true;
    return true;
}

// Only a lost game goes on: after a level's end it would play the finished level again, and
// mid-level it would refill health at will.
void vxGameZVKWindow::ContinueGame() {
    // Continuing keeps the entities, score and level counters; only health and the running flag
    // change. A freshly reset game has health 100, so it is not started from here.
    if (gameState.running || gameState.health > 0) {
        return;
    }
    gameState.health = 100;
    gameState.running = true;
}

vxVec2 vxGameZVKWindow::CursorWorldPosition() const {
    const float x = gui ? gui->CursorX() : 0.0f;
    const float y = gui ? gui->CursorY() : 0.0f;
    // Moves the origin to the centre of the 640 by 480 screen and turns y upwards: a cursor at
    // (400, 100) becomes (80, 140).
    return vxVec2(x - 320.0f, 240.0f - y);
}

// The first hit in list order wins. Draw leaves the list sorted by rising z, so among overlapping
// entities the one with the lowest z is chosen, while entities appended since then come last.
ZVKEntity* vxGameZVKWindow::EntityAtPoint(const vxVec2& point) const {
    for (int i = 0; i < entities.Num(); i++) {
        if (entities[i]->HitTest(point)) {
            return entities[i];
        }
    }
    return nullptr;
}

// Bubble sort by rising z: passes repeat until one makes no swap. It is cheap when the order
// hardly changes between draws.
void vxGameZVKWindow::SortEntitiesByDepth() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < entities.Num(); i++) {
            // Strictly greater: entities of equal z keep their order, and swapping them would keep
            // the loop from ever ending.
            if (entities[i]->position.z > entities[i + 1]->position.z) {
                ZVKEntity* t = entities[i];
                entities[i] = entities[i + 1];
                entities[i + 1] = t;
                swapped = true;
            }
        }
    }
}

// ---- talking to the GUI ----

void vxGameZVKWindow::SendEvent(const char* name) {
    if (gui) {
        char full[vxGameStateNames::MAX_NAME];
        gui->HandleNamedEvent(stateNames.Name(full, name));
    }
}

void vxGameZVKWindow::SetState(const char* key, const char* value) {
    if (gui) {
        char full[vxGameStateNames::MAX_NAME];
        gui->SetStateString(stateNames.Name(full, key), value);
    }
}

void vxGameZVKWindow::SetStateInt(const char* key, int value) {
    // Room for the longest 32-bit int, "-2147483648", which is 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof(text), "%i", value);
    SetState(key, text);
}

void vxGameZVKWindow::RefreshGuiData() {
    if (!gui) {
        return;
    }
    const ZVKLevelState& l = gameState.level;
    char text[64];
    SetStateInt("nextLevel", gameState.nextLevel + 1);
    SetStateInt("currentLevel", gameState.currentLevel + 1);
    // Whole percent, cut rather than rounded: 2 hits in 3 shots give 66. With no shots it is 0,
    // which avoids the division by zero.
    const int accuracy =
        l.shotCount ? vxMath::FloatToIntSat(static_cast<float>(l.hitCount) / static_cast<float>(l.shotCount) * 100.0f)
                    : 0;
    snprintf(text, sizeof(text), "%d%%", accuracy);
    SetState("player_accuracy", text);
    // Counts the astronauts whose fate is settled, rescued or killed; the percentage below is the
    // rescued share of them. 3 rescued and 1 killed give 75%.
    const int saved = l.astronautsRescued + l.astronautsKilled;
    const int saves =
        saved ? vxMath::FloatToIntSat(static_cast<float>(l.astronautsRescued) / static_cast<float>(saved) * 100.0f) : 0;
    snprintf(text, sizeof(text), "%d%%", saves);
    SetState("save_accuracy", text);
    if (l.target) {
        // Cuts the depth down to whole hundreds: a z of 1234 becomes 12.34, then 12, and shows
        // "1200 meters".
        snprintf(text, sizeof(text), "%i meters", vxMath::FloatToIntSat(l.target->position.z * 0.01f) * 100);
        SetState("target_info", text);
    } else {
        SetState("target_info", "No Target");
    }
    SetStateInt("player_health", gameState.health);
    SetStateInt("player_score", gameState.score);
    SetStateInt("player_prebonusscore", gameState.preBonusScore);
    const ZVKLevelData* level = Level();
    snprintf(text, sizeof(text), "%i/%i", l.astronautsRescued, level ? level->rescuesToWin : 0);
    SetState("level_complete", text);
    // An end time of 0 means no super blaster is active, and the key then keeps its last text.
    // Otherwise the milliseconds left are shown as seconds: an end of 5000 at time 3400 gives
    // "1.60".
    if (superBlasterEndTime != 0) {
        snprintf(text, sizeof(text), "%.2f", static_cast<float>(superBlasterEndTime - gameTime) * 0.001f);
        SetState("super_blaster_time", text);
    }
}

// ---- the step ----

const char* vxGameZVKWindow::HandleEvent(const sysEvent_t* event, bool* updateVisuals) {
    const char* result = vxWindow::HandleEvent(event, updateVisuals);
    // Only a running game takes shots, and only from a key event whose value2 is not 0. The base
    // window has handled the event already, and its result is returned whether or not a shot is
    // fired.
    if (gameState.running && event->type == SE_KEY_EVENT && event->value2 != 0 &&
        (event->value == K_MOUSE1 || event->value == K_MOUSE2)) {
        Fire(event->value);
    }
    return result;
}

void vxGameZVKWindow::UpdateGame() {
    // The requests are handled before the running test, since a stopped game could not be started
    // otherwise. Each flag is cleared before its action, so one setting by a script acts once.
    if (beginLevel) {
        beginLevel = false;
        BeginLevel(gameState.nextLevel);
    }
    // Comes after beginLevel, so if both are set in one step the reset wins and the game ends up
    // stopped.
    if (resetGame) {
        resetGame = false;
        ResetGameState();
    }
    if (continueGame) {
        continueGame = false;
        ContinueGame();
    }
    if (refreshGuiData) {
        refreshGuiData = false;
        RefreshGuiData();
    }
    if (!gameState.running) {
        return;
    }
    // Game time advances a fixed 16 ms per step and stands still while the game is stopped, so
    // spawn and blaster times do not run on during a pause.
    gameTime += 16;
    // The test is strict: with an end time of 160 the blaster is still active in the step at 160
    // and stops in the one at 176.
    if (superBlasterEndTime != 0 && gameTime > superBlasterEndTime) {
        StopSuperBlaster();
    }
    const float cx = gui ? gui->CursorX() : 0.0f;
    const float cy = gui ? gui->CursorY() : 0.0f;
    // Picked before the entities move, so the target matches the positions painted by the previous
    // draw.
    gameState.level.target = EntityAtPoint(vxVec2(cx, cy));
    for (int i = entities.Num() - 1; i >= 0; i--) {
        entities[i]->Advance();
    }
    CheckEntitiesAtPlayer();
    // Sweeps after the moves and the player check, so an entity either of them marks as destroyed
    // is gone before this step's drawing. It runs backwards because RemoveIndex shifts the later
    // entries, which have been visited already.
    for (int i = entities.Num() - 1; i >= 0; i--) {
        if (entities[i]->destroyed) {
            // The target must be dropped before its entry is released, or RefreshGuiData would
            // read a pool entry that is no longer this window's.
            if (gameState.level.target == entities[i]) {
                gameState.level.target = nullptr;
            }
            entities[i]->Release();
            entities.RemoveIndex(i);
        }
    }
    SpawnAsteroid();
    SpawnAstronaut();
    SpawnPowerup();
}

// The passed time and position are ignored; the call itself is the clock. The state keys are
// refreshed even for a stopped game, which then paints nothing.
void vxGameZVKWindow::Draw(int, float, float) {
    UpdateGame();
    RefreshGuiData();
    if (!gameState.running) {
        return;
    }
    SortEntitiesByDepth();
    // Paints from the highest z down, so that nearer entities cover farther ones, with the
    // crosshair on top of all.
    for (int i = entities.Num() - 1; i >= 0; i--) {
        entities[i]->Draw(dc);
    }
    crosshair.Draw(dc, gui ? gui->CursorX() : 0.0f, gui ? gui->CursorY() : 0.0f);
}

// ---- save games ----

void vxGameZVKWindow::WriteGameState(vxFile* file) const {
    // Layout of the 64 bytes: byte 0 is the running flag, 1 to 3 are padding, 4 to 59 hold the 14
    // ints, and 60 to 63 are the target's slot. Health, at index 2, therefore sits at bytes 12 to
    // 15. ReadGameState depends on the same order.
    unsigned char bytes[ZVKGameState::SAVED_BYTES] = {};
    bytes[0] = gameState.running ? 1 : 0;
    const ZVKLevelState& l = gameState.level;
    const int ints[14] = {gameState.score,        gameState.preBonusScore, gameState.health,   gameState.currentWeapon,
                          gameState.currentLevel, gameState.nextLevel,     l.shotCount,        l.hitCount,
                          l.asteroidsDestroyed,   l.nextAsteroidTime,      l.astronautsKilled, l.astronautsRescued,
                          l.nextAstronautTime,    l.nextPowerupTime};
    // Field by field: the padding and the target's slot stay 0 on every host.
    for (int i = 0; i < 14; i++) {
        WriteLittleUInt32(bytes + 4 + 4 * i, static_cast<uint32_t>(ints[i]));
    }
    file->Write(bytes, sizeof(bytes));
}

bool vxGameZVKWindow::ReadGameState(vxFile* file) {
    unsigned char bytes[ZVKGameState::SAVED_BYTES];
    // The whole block is read before any field is set, so a short read leaves gameState untouched.
    if (file->Read(bytes, sizeof(bytes)) != static_cast<int>(sizeof(bytes))) {
        return false;
    }
    int ints[14];
    for (int i = 0; i < 14; i++) {
        ints[i] = static_cast<int>(ReadLittleUInt32(bytes + 4 + 4 * i));
    }
    gameState.running = bytes[0] != 0;
    gameState.score = ints[0];
    gameState.preBonusScore = ints[1];
    gameState.health = ints[2];
    gameState.currentWeapon = ints[3];
    gameState.currentLevel = ints[4];
    gameState.nextLevel = ints[5];
    ZVKLevelState& l = gameState.level;
    l.shotCount = ints[6];
    l.hitCount = ints[7];
    l.asteroidsDestroyed = ints[8];
    l.nextAsteroidTime = ints[9];
    l.astronautsKilled = ints[10];
    l.astronautsRescued = ints[11];
    l.nextAstronautTime = ints[12];
    l.nextPowerupTime = ints[13];
    // A pointer has no meaning in a save; the next running step picks the target again from the
    // cursor.
    l.target = nullptr;
    return true;
}

// ReadTables and ReadEntities read this back in the same order, so a field added here needs its
// read at the matching place.
void vxGameZVKWindow::WriteToSaveGame(vxFile* file) {
    vxWindow::WriteToSaveGame(file);
    PutValue(file, gameTime);
    beginLevel.WriteToSaveGame(file);
    resetGame.WriteToSaveGame(file);
    continueGame.WriteToSaveGame(file);
    refreshGuiData.WriteToSaveGame(file);
    crosshair.WriteToSaveGame(file);
    const float bounds[6] = {screenBounds[0].x, screenBounds[0].y, screenBounds[0].z,
                             screenBounds[1].x, screenBounds[1].y, screenBounds[1].z};
    PutFloats(file, bounds, 6);
    // Writes no more records than the list holds and never a negative count: a levelCount of 3
    // with 2 records stores 2.
    const int levels = levelCount > 0 ? (levelCount < levelData.Num() ? levelCount : levelData.Num()) : 0;
    PutValue(file, levels);
    for (int i = 0; i < levels; i++) {
        PutLevelTables(file, levelData[i], asteroidData[i], astronautData[i], powerupData[i]);
    }
    const int weapons = weaponCount > 0 ? (weaponCount < weaponData.Num() ? weaponCount : weaponData.Num()) : 0;
    PutValue(file, weapons);
    for (int i = 0; i < weapons; i++) {
        PutWeaponTable(file, weaponData[i]);
    }
    PutValue(file, superBlasterEndTime);
    WriteGameState(file);
    // The pools go before the list, because the list is stored as references that can be checked
    // only against restored entries.
    for (int kind = ZVK_ASTEROID; kind < ZVK_KIND_COUNT; kind++) {
        ZVKWritePool(kind, file);
    }
    const int count = entities.Num();
    PutValue(file, count);
    for (int i = 0; i < count; i++) {
        // Kind and pool index stand in for the pointer; ReadEntities turns them back into one
        // through EntityFromKindAndIndex.
        PutValue(file, entities[i]->kind);
        PutValue(file, entities[i]->poolIndex);
    }
}

bool vxGameZVKWindow::ReadTables(vxFile* file) {
    float bounds[6];
    int levels = 0;
    if (!GetValue(file, gameTime) || !beginLevel.ReadFromSaveGame(file) || !resetGame.ReadFromSaveGame(file) ||
        !continueGame.ReadFromSaveGame(file) || !refreshGuiData.ReadFromSaveGame(file) ||
        !crosshair.ReadFromSaveGame(file) || !GetFloats(file, bounds, 6) || !GetValue(file, levels)) {
        return false;
    }
    screenBounds = vxBounds(vxVec3(bounds[0], bounds[1], bounds[2]), vxVec3(bounds[3], bounds[4], bounds[5]));
    const int levelBytes = static_cast<int>(sizeof(ZVKLevelData) + sizeof(ZVKAsteroidData) + sizeof(ZVKAstronautData) +
                                            sizeof(ZVKPowerupData));
    // Bounds the count before anything is appended. The sizes serve as file sizes because each
    // field takes 4 bytes in both places: 8 + 44 + 36 + 24 = 112 per level, so 1000 bytes left
    // allow at most 8 levels. A field of another size would break this.
    if (levels < 0 || levels > BytesLeft(file) / levelBytes) {
        return false;
    }
    levelCount = levels;
    // Appended after the definition's records, which the game goes on using.
    for (int i = 0; i < levels; i++) {
        ZVKLevelData l;
        ZVKAsteroidData a;
        ZVKAstronautData s;
        ZVKPowerupData p;
        if (!GetLevelTables(file, l, a, s, p)) {
            return false;
        }
        levelData.Append(l);
        asteroidData.Append(a);
        astronautData.Append(s);
        powerupData.Append(p);
    }
    int weapons = 0;
    // The same bound for weapons, at 12 bytes a record.
    if (!GetValue(file, weapons) || weapons < 0 ||
        weapons > BytesLeft(file) / static_cast<int>(sizeof(ZVKWeaponData))) {
        return false;
    }
    weaponCount = weapons;
    for (int i = 0; i < weapons; i++) {
        ZVKWeaponData w;
        if (!GetWeaponTable(file, w)) {
            return false;
        }
        weaponData.Append(w);
    }
    return GetValue(file, superBlasterEndTime) && ReadGameState(file);
}

bool vxGameZVKWindow::ReadEntities(vxFile* file) {
    // Restores the pools for this window first; the list entries read below must name entries that
    // this has put in use.
    for (int kind = ZVK_ASTEROID; kind < ZVK_KIND_COUNT; kind++) {
        if (!ZVKReadPool(kind, file, this)) {
            return false;
        }
    }
    int count = 0;
    // Each list entry is a pair of ints, 8 bytes, so a count that the rest of the file cannot hold
    // is refused before the loop.
    if (!GetValue(file, count) || count < 0 || count > BytesLeft(file) / 8) {
        common->Warning("ZVK save of '%s': bad entity count", GetName());
        return false;
    }
    for (int i = 0; i < count; i++) {
        int pair[2];
        if (!GetInts(file, pair, 2)) {
            return false;
        }
        // An unknown kind is skipped and the restore goes on, whereas a known kind with a bad
        // entry refuses the whole save.
        if (pair[0] < ZVK_ASTEROID || pair[0] >= ZVK_KIND_COUNT) {
            continue;
        }
        ZVKEntity* e = EntityFromKindAndIndex(pair[0], pair[1]);
        // The entry must exist, be in use, belong to this window and not be listed yet. Listing
        // one twice would release it twice later, and listing another window's would take it away
        // from that window.
        if (!e || !e->inUse || e->game != this || HoldsEntity(e)) {
            common->Warning("ZVK save of '%s': entity %d %d is not this window's", GetName(), pair[0], pair[1]);
            return false;
        }
        entities.Append(e);
    }
    return true;
}

// Scans the pools rather than the list, since a restore that fails midway may have taken entries
// that were never listed.
void vxGameZVKWindow::ReleaseOwnPoolEntries() {
    // Cleared without releasing: the scan below finds the listed entries too, and each must be
    // released once.
    entities.Clear();
    for (int kind = ZVK_ASTEROID; kind < ZVK_KIND_COUNT; kind++) {
        for (int i = 0; i < ZVKPoolSize(kind); i++) {
            ZVKEntity* e = ZVKPoolEntry(kind, i);
            if (e->inUse && e->game == this) {
                e->Release();
            }
        }
    }
    gameState.level.target = nullptr;
}

bool vxGameZVKWindow::ReadFromSaveGame(vxFile* file) {
    if (!vxWindow::ReadFromSaveGame(file)) {
        return false;
    }
    // The current entities are released before the restore fills the pools; their list would
    // otherwise mix with the restored one. They are gone even if the restore then fails.
    ClearEntities();
    if (!ReadTables(file)) {
        common->Warning("ZVK save of '%s' is cut short or holds bad tables", GetName());
        // At this point no pool has been read, so there are no entries to hand back; stopping the
        // game is enough.
        gameState.running = false;
        return false;
    }
    if (!ReadEntities(file)) {
        ReleaseOwnPoolEntries();
        gameState.running = false;
        return false;
    }
    return true;
}
