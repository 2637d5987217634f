// vxGameZorBrikWindow: the zor-brik brick-breaking mini-game as a GUI window kind, with its
// sprites (ZBEntity) and bricks (ZBBrick). The GUI's scripts drive it through five boolean
// window variables; the cursor moves the paddle and MOUSE1 launches a ball. Each draw is one
// fixed game step of 16 ms. The play rules live in ZorBrikPlay.cpp.
#ifndef VX_UI_GAMES_GAMEZORBRIKWINDOW_H
#define VX_UI_GAMES_GAMEZORBRIKWINDOW_H

#include "ui/Window.h"
#include "ui/games/GameStateNames.h"

class vxGameZorBrikWindow;

enum { POWERUP_NONE = 0, POWERUP_BIGPADDLE = 1, POWERUP_MULTIBALL = 2 };
enum { HIT_NONE = 0, HIT_BOTTOM = 1, HIT_TOP = 2, HIT_SIDE = 3 };

// The game's lengths: one step of the classic approximate inverse square root, in single
// precision, so every host bounces the same.
float ZBInvSqrt(float r);

// One sprite: paddle, brick, ball or falling power-up.
class ZBEntity {
public:
    explicit ZBEntity(vxGameZorBrikWindow* window);
    virtual ~ZBEntity() {}

    virtual void WriteToSaveGame(vxFile* file) const;
    // False when the record is cut short.
    virtual bool ReadFromSaveGame(vxFile* file, vxGameZorBrikWindow* owner);
    virtual void Update(float timeSlice, int guiTime);
    virtual void Draw(vxGuiDrawContext* dc) const;

    void SetMaterial(const char* name);
    void SetSize(float w, float h) {
        width = w;
        height = h;
    }
    void SetColor(float r, float g, float b, float a) { color.Set(r, g, b, a); }
    void SetVisible(bool v) { visible = v; }

    bool visible = true;
    vxStr materialName;
    const vxMaterial* material = nullptr;
    float width = 8.0f;
    float height = 8.0f;
    vxVec4 color = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    vxVec2 position = vxVec2(0.0f, 0.0f);
    vxVec2 velocity = vxVec2(0.0f, 0.0f);
    int powerUp = POWERUP_NONE;
    bool removed = false;
    bool fadeOut = false;
    vxGameZorBrikWindow* window;
};

// A rectangle a ball can hit, with its sprite; the paddle is one too.
class ZBBrick {
public:
    ZBBrick() {}
    virtual ~ZBBrick() {}
    // Takes the sprite's rectangle, gives it the brick material and adds it to its window.
    ZBBrick(ZBEntity* sprite, float x, float y, float w, float h);

    virtual void WriteToSaveGame(vxFile* file) const;
    // False when the record is cut short or its sprite index lies outside the window's sprites.
    virtual bool ReadFromSaveGame(vxFile* file, vxGameZorBrikWindow* owner);

    void SetColor(const vxVec4& c);
    int HitTest(const vxVec2& point, const vxVec2& vel) const;

    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    int powerUp = POWERUP_NONE;
    bool broken = false;
    ZBEntity* entity = nullptr;  // owned by the window's sprite list
};

class vxGameZorBrikWindow : public vxWindow {
public:
    static constexpr int BOARD_ROWS = 12;
    static constexpr int BOARD_COLUMNS = 9;
    static constexpr int LEVEL_RECORD_BYTES = BOARD_ROWS * BOARD_COLUMNS * 4;

    vxGameZorBrikWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxGameZorBrikWindow(vxUserInterfaceLocal* gui);
    ~vxGameZorBrikWindow() override;

    // The constructor the window parser uses for "gameZorBrikDef".
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);

    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    // Warns when the definition gave no "numLevels".
    void PostParse() override;
    void Draw(int time, float x, float y) override;
    void WriteToSaveGame(vxFile* file) override;
    // False, with a warning, for a record cut short or an index outside the sprites.
    bool ReadFromSaveGame(vxFile* file) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;
    virtual const char* EmptyText() { return ""; }

    void RunFrame();
    void PublishScore();

    // Play, one step each (ZorBrikPlay.cpp).
    void LoadLevelImages();
    void BuildLevel();
    ZBEntity* NewBall();
    ZBEntity* NewPowerUp(const ZBBrick* brick);
    void UpdatePaddle();
    void UpdateBalls();
    void UpdateBallsIfInPlay();
    void UpdatePowerUps();
    void ClearBricks();
    void ClearPowerUps();
    void ClearBalls();

    int IndexOf(const ZBEntity* entity) const;
    void AppendEntity(ZBEntity* entity) { entities.Append(entity); }
    int NumEntities() const { return entities.Num(); }
    ZBEntity* GetEntity(int index) const { return entities[index]; }
    int NumBalls() const { return balls.Num(); }
    ZBEntity* GetBall(int index) const { return balls[index]; }
    int NumPowerUps() const { return powerUps.Num(); }
    ZBEntity* GetPowerUp(int index) const { return powerUps[index]; }
    int NumBricks(int row) const { return rows[row].Num(); }
    ZBBrick* GetBrick(int row, int index) const { return rows[row][index]; }
    // Places a brick on a row of the board (the tests' boards).
    void AddBrick(int row, ZBBrick* brick);
    ZBBrick* GetPaddle() const { return paddle; }
    const unsigned char* LevelRecord(int index) const { return levelData + index * LEVEL_RECORD_BYTES; }

    // The sound channel the next bounce or brick sound takes, shared by every zor-brik window.
    static int NextBounceChannel();
    static void ResetBounceChannel();

    vxWinBool gamerunning;
    vxWinBool onFire;
    vxWinBool onContinue;
    vxWinBool onNewGame;
    vxWinBool onNewLevel;

    float timeSlice = 0.016f;
    bool gameOver = false;
    int numLevels = 0;
    bool levelDataLoaded = false;
    int brickCount = 0;
    int currentLevel = 1;
    bool scoreChanged = false;
    int score = 0;
    int nextBallScore = 10000;
    int bigPaddleUntil = 0;
    float paddleMove = 0.0f;
    float ballSpeed = 250.0f;
    int ballsRemaining = 3;
    int ballsInPlay = 0;
    bool ceilingHit = false;

private:
    void SetupGame();
    void ResetState();
    void PlaySound(const char* name, int channel);
    void SendEvent(const char* name);
    void SetStateInt(const char* key, int value);
    void LaunchBall();
    void RemoveDeadSprites();
    void DeleteBoard();
    void MakePaddle();
    bool ReadGame(vxFile* file);
    bool ReadFields(vxFile* file);
    bool ReadIndexList(vxFile* file, vxList<ZBEntity*>& list, const char* what);
    bool BreakFirstBrickHit(ZBEntity* ball, const vxVec2& centre, bool bounce, bool& brickSound);
    int GuiTime() const;

    vxList<ZBEntity*> entities;  // owned
    unsigned char* levelData = nullptr;
    vxList<ZBEntity*> balls;
    vxList<ZBEntity*> powerUps;
    ZBBrick* paddle = nullptr;
    vxList<ZBBrick*> rows[BOARD_ROWS];  // own their bricks
    vxGameStateNames stateNames;
};

#endif
