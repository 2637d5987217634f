// vxGameZVKWindow: the ZVK space shooter as a GUI window kind. Asteroids, astronauts and
// power-ups fly out of the depth of the screen; the player aims with the cursor and fires with
// MOUSE1. The definition's keys carry the level and weapon tables; the GUI's scripts drive the
// game through four boolean window variables and it answers with named events and state keys.
// Each draw is one game step of 16 ms. The rules live in ZVKRules.cpp.
#ifndef VX_UI_GAMES_GAMEZVKWINDOW_H
#define VX_UI_GAMES_GAMEZVKWINDOW_H

#include "ui/Window.h"
#include "ui/games/GameStateNames.h"
#include "ui/games/ZVKEntities.h"

struct ZVKLevelData {
    float spawnMargin = 0.0f;
    int rescuesToWin = 0;
};

struct ZVKAsteroidData {
    float minSpeed = 0, maxSpeed = 0, minSize = 0, maxSize = 0, minSpin = 0, maxSpin = 0;
    int minSpawnDelay = 0, maxSpawnDelay = 0, health = 0, points = 0, damage = 0;
};

struct ZVKAstronautData {
    float minSpeed = 0, maxSpeed = 0, minSpin = 0, maxSpin = 0;
    int minSpawnDelay = 0, maxSpawnDelay = 0, health = 0, rescuePoints = 0, killPoints = 0;
};

struct ZVKPowerupData {
    float minSpeed = 0, maxSpeed = 0, minSpin = 0, maxSpin = 0;
    int minSpawnDelay = 0, maxSpawnDelay = 0;
};

struct ZVKWeaponData {
    float projectileSpeed = 0.0f;
    int damage = 0;
    int projectileSize = 0;
};

struct ZVKLevelState {
    int shotCount = 0;
    int hitCount = 0;
    int asteroidsDestroyed = 0;
    int nextAsteroidTime = 0;
    int astronautsKilled = 0;
    int astronautsRescued = 0;
    int nextAstronautTime = 0;
    int nextPowerupTime = 0;
    ZVKEntity* target = nullptr;  // a 4-byte slot of 0 in a save
};

struct ZVKGameState {
    static constexpr int SAVED_BYTES = 64;
    bool running = false;
    int score = 0;
    int preBonusScore = 0;
    int health = 100;
    int currentWeapon = 0;
    int currentLevel = 0;
    int nextLevel = 0;
    ZVKLevelState level;
};

class vxGameZVKWindow : public vxWindow {
public:
    vxGameZVKWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxGameZVKWindow(vxUserInterfaceLocal* gui);
    ~vxGameZVKWindow() override;

    // The constructor the window parser uses for "gameZVKDef".
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);

    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void Draw(int time, float x, float y) override;
    void WriteToSaveGame(vxFile* file) override;
    // False, with a warning, for a record cut short or an entity that cannot be this window's.
    bool ReadFromSaveGame(vxFile* file) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;

    void UpdateGame();
    void RefreshGuiData();
    void SortEntitiesByDepth();
    ZVKEntity* EntityAtPoint(const vxVec2& point) const;
    vxVec2 CursorWorldPosition() const;
    void ClearEntities();
    void ResetGameState();
    void ResetLevelState();
    // False, with a warning, for a level the tables do not hold; the game stays stopped.
    bool BeginLevel(int level);
    void ContinueGame();
    void StartRunning() { gameState.running = true; }
    void StopRunning() { gameState.running = false; }
    void ParseLevelData(int index, const char* text);
    void ParseAsteroidData(int index, const char* text);
    void ParseAstronautData(int index, const char* text);
    void ParsePowerupData(int index, const char* text);
    void ParseWeaponData(int index, const char* text);
    static ZVKEntity* EntityFromKindAndIndex(int kind, int index);

    // The rules (ZVKRules.cpp).
    void SpawnAsteroid();
    void SpawnAstronaut();
    void SpawnPowerup();
    void Fire(int key);
    void AsteroidShot(ZVKAsteroid* asteroid);
    void AstronautShot(ZVKAstronaut* astronaut, int key);
    void CheckEntitiesAtPlayer();
    void AsteroidStrikesPlayer(ZVKAsteroid* asteroid);
    void RescueAstronaut(ZVKAstronaut* astronaut);
    void DamagePlayer(int amount);
    void AddHealth(int amount);
    void AddScore(const ZVKEntity* entity, int points);
    void Nuke();
    void RescueAll();
    void StartSuperBlaster();
    void StopSuperBlaster();
    void LevelComplete();
    void GameOver();
    void GameComplete();
    void PlaySound(const char* name);
    // Appends an entity a rule made; null (a full pool) makes nothing.
    void AddEntity(ZVKEntity* entity);
    // Explosions of the rules: final size scale times the entity's, fireball or teleport.
    void Explode(ZVKEntity* entity, float scale, int length, int explosionKind, bool destroy, bool follow);

    // The tables' records, or null where the tables hold none.
    const ZVKLevelData* Level() const;
    const ZVKAsteroidData* Asteroids() const;
    const ZVKAstronautData* Astronauts() const;
    const ZVKPowerupData* Powerups() const;
    const ZVKWeaponData* Weapon() const;

    int NumEntities() const { return entities.Num(); }
    ZVKEntity* GetEntity(int index) const { return entities[index]; }
    bool HoldsEntity(const ZVKEntity* entity) const;
    int NumLevelRecords() const { return levelData.Num(); }
    const ZVKLevelData& LevelRecord(int i) const { return levelData[i]; }
    const ZVKAsteroidData& AsteroidRecord(int i) const { return asteroidData[i]; }
    const ZVKAstronautData& AstronautRecord(int i) const { return astronautData[i]; }
    const ZVKPowerupData& PowerupRecord(int i) const { return powerupData[i]; }
    int NumWeaponRecords() const { return weaponData.Num(); }
    const ZVKWeaponData& WeaponRecord(int i) const { return weaponData[i]; }
    ZVKLevelData& EditLevel(int i) { return levelData[i]; }
    ZVKAsteroidData& EditAsteroids(int i) { return asteroidData[i]; }
    ZVKAstronautData& EditAstronauts(int i) { return astronautData[i]; }
    ZVKPowerupData& EditPowerups(int i) { return powerupData[i]; }
    ZVKWeaponData& EditWeapon(int i) { return weaponData[i]; }

    int gameTime = 0;
    vxWinBool beginLevel;
    vxWinBool resetGame;
    vxWinBool continueGame;
    vxWinBool refreshGuiData;
    ZVKCrossHair crosshair;
    vxBounds screenBounds;
    int levelCount = 0;
    int weaponCount = 0;
    int superBlasterEndTime = 0;
    ZVKGameState gameState;
    int soundChannel = 0;

private:
    void SetupGame();
    bool ParseDataKey(const char* key, vxParser* src);
    void SendEvent(const char* name);
    void SetState(const char* key, const char* value);
    void SetStateInt(const char* key, int value);
    void WriteGameState(vxFile* file) const;
    bool ReadGameState(vxFile* file);
    bool ReadTables(vxFile* file);
    bool ReadEntities(vxFile* file);
    // Releases every pool entry this window took during a refused restore.
    void ReleaseOwnPoolEntries();

    vxList<ZVKLevelData> levelData;
    vxList<ZVKAsteroidData> asteroidData;
    vxList<ZVKAstronautData> astronautData;
    vxList<ZVKPowerupData> powerupData;
    vxList<ZVKWeaponData> weaponData;
    vxList<ZVKEntity*> entities;  // pool entries, not owned
    vxGameStateNames stateNames;
};

#endif
