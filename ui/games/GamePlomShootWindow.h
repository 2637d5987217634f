// vxGamePlomShootWindow: the plom-shoot mini-game as a GUI window kind. A turret fires a plom
// along a ballistic arc under gravity and wind at a helicopter carrying a goal; the GUI's
// scripts drive it through four boolean window variables, and it answers with named events and
// state keys. Each draw is one fixed game step of 16 ms.
#ifndef VX_UI_GAMES_GAMEPLOMSHOOTWINDOW_H
#define VX_UI_GAMES_GAMEPLOMSHOOTWINDOW_H

#include "ui/Window.h"
#include "ui/games/GameStateNames.h"

class vxGamePlomShootWindow;

// One sprite of the game.
class PSEntity {
public:
    explicit PSEntity(vxGamePlomShootWindow* window);
    virtual ~PSEntity() {}

    virtual void WriteToSaveGame(vxFile* file) const;
    // False when the record is cut short.
    virtual bool ReadFromSaveGame(vxFile* file);
    virtual void Update(float timeSlice);
    virtual void Draw(vxGuiDrawContext* dc) const;

    // Looks the material up (a default when missing) and gives it the GUI surfaces' sort.
    void SetMaterial(const char* name);
    void SetSize(float w, float h) {
        width = w;
        height = h;
    }
    void SetVisible(bool v) { visible = v; }

    const vxMaterial* material = nullptr;
    vxStr materialName;
    float width = 8.0f;
    float height = 8.0f;
    bool visible = true;
    vxVec4 color = vxVec4(1.0f, 1.0f, 1.0f, 1.0f);
    vxVec2 position = vxVec2(0.0f, 0.0f);
    float rotation = 0.0f;
    float rotationSpeed = 0.0f;
    vxVec2 velocity = vxVec2(0.0f, 0.0f);
    bool fadeIn = false;
    bool fadeOut = false;
    vxGamePlomShootWindow* window;
};

class vxGamePlomShootWindow : public vxWindow {
public:
    vxGamePlomShootWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    explicit vxGamePlomShootWindow(vxUserInterfaceLocal* gui);
    ~vxGamePlomShootWindow() override;

    // The constructor the window parser uses for "gamePlomShootDef".
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);

    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    // Shows the score and the level the game starts with.
    void PostParse() override { PublishScoreAndLevel(); }
    void Draw(int time, float x, float y) override;
    void WriteToSaveGame(vxFile* file) override;
    // False, with a warning, for a record cut short or a sprite index outside the list.
    bool ReadFromSaveGame(vxFile* file) override;
    bool ParseWindowKey(const char* key, vxParser* src) override;
    virtual const char* EmptyText() { return ""; }

    // One game step at the GUI's current time.
    void RunGameStep();

    int NumEntities() const { return entities.Num(); }
    PSEntity* GetEntity(int index) const { return entities[index]; }
    int IndexOf(const PSEntity* entity) const;

    vxWinBool gamerunning;
    vxWinBool onFire;
    vxWinBool onContinue;
    vxWinBool onNewGame;

    float timeSlice = 0.016f;
    float timeRemaining = 60.0f;
    bool gameOver = false;
    int currentLevel = 1;
    int playerScore = 0;
    bool scorePending = false;
    bool plomHit = false;
    float plomSize = 1.0f;
    bool plomShrinking = false;
    int shrinkStartTime = 0;
    float turretAngle = 0.0f;
    float turretForce = 200.0f;
    float windForce = 0.0f;
    int nextWindTime = 0;

    PSEntity* turret = nullptr;
    PSEntity* plom = nullptr;
    PSEntity* helicopter = nullptr;
    PSEntity* goal = nullptr;
    PSEntity* wind = nullptr;
    PSEntity* gunBlast = nullptr;

private:
    void SetupGame();
    void ResetGameState();
    PSEntity* AddSprite(const char* material, float w, float h, float x, float y, bool visible);
    void Fire(int now);
    void UpdatePlom(int now);
    void UpdateHelicopter();
    void UpdateWind(int now);
    void UpdateScore();
    void PlaySound(const char* name, int channel);
    void SendEvent(const char* name);
    void SetState(const char* key, const char* value);
    void PublishScoreAndLevel();
    void DeleteEntities();
    bool ReadState(vxFile* file);

    vxList<PSEntity*> entities;  // owned
    vxGameStateNames stateNames;
};

#endif
