// vxPlayer, a client's player entity. A stand-in until the player lands: it holds the fields
// the game's rules read and answers every operation they call with its neutral result.
#ifndef VX_GAME_PLAYER_PLAYER_H
#define VX_GAME_PLAYER_PLAYER_H

#include "core/math/Angles.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"
#include "game/actors/Actor.h"

class vxBitMsgDelta;
class vxDeclSkin;
class vxUserInterface;

// Ends the view through an external camera after a teleport.
extern const vxEventDef EV_Player_ExitTeleporter;

class vxPlayer : public vxActor {
public:
    CLASS_PROTOTYPE(vxPlayer);

    vxPlayer();

    void AlignViewAnglesOffset(const vxAngles& angles);
    void ApplyUserInfo();
    bool BalanceTeam();
    void DropWeapon();
    void GivePDA(const char* pdaName, vxDict* item);
    bool GivePowerUp(int powerup, int time);
    void GiveVideo(const char* videoName, vxDict* item);
    bool HandleEscape();
    int HeadIconStatus() const;
    void HideHeadIcon();
    void JointTransformByName(const char* fxName, const char* jointName);
    void KillSelf(bool delayRespawn, bool noDamage);
    void PlaceAtSpawnPoint(const vxVec3& origin, const vxAngles& angles);
    void ReapplyPowerUps();
    void SavePersistentInfo();
    virtual void SetExternalCamera(vxEntity* camera);
    void SetSpectating(bool spectate);
    void SetUpScriptObject() override;
    void SpawnAllWeaponItems();
    void SpawnItemInFront(const char* itemClass, int a, int b);
    void SpawnOwnedItem(const char* itemClass);
    void Spectate(bool spectate);
    const vxDict* UserInfo() const;
    void WriteStateToSnapshot(vxBitMsgDelta& msg) const;
    void ReadStateFromSnapshot(const vxBitMsgDelta& msg);
    void EnterCinematic();
    void ExitCinematic();
    const vxDict* FindInventoryItem(const char* name) const;
    void RemoveInventoryItem(const vxDict* item);
    void GiveEmail(const char* emailName);
    // The render view of this frame: the current cinematic camera's view while one is set.
    void ComputeRenderView();
    // The teleport effects and the state map entities read; virtual so tests can record them.
    virtual void ChangeInfluenceLevel(int level);
    virtual void SetInfluenceVisuals(const char* material, float radius, const vxDeclSkin* skin, vxEntity* ent);
    // The screen view fades from white to clear over the time; the colour is not used.
    virtual void FadeScreenToClear(const vxVec4& color, int time);
    virtual bool InPDA() const { return false; }
    // Adds to the score; virtual so tests can record the points.
    virtual void AddPoints(int points);
    // Ends the external view; nothing to end until the player has one.
    void Event_ExitTeleporter() {}

    int team;  // 0 or 1
    bool wantSpectate;
    bool spectating;
    int spectator;  // the followed client while spectating
    bool forceRespawn;
    bool ready;
    bool forcedReady;
    bool scoreBoardOpen;
    int tourneyRank;
    int tourneyLine;
    int spawnedTime;
    vxEntityPtr<vxEntity> teleportEntity;
    bool lastManOver;
    bool lastManPlayAgain;
    bool lastManPresent;
    bool isLeader;
    vxVec3 colorBar;
    vxUserInterface* hud;
    int powerUpBits;  // 16 bits
    bool godmode;
    bool noclip;
    bool isLagged;
    bool selfSmooth;
    bool takesInitialSpawns;
    vxEntityPtr<vxEntity> weapon;
    vxEntity* privateCameraView;
    vxAngles viewAngles;
    float stamina;
    int heartRate;
    int lastDmgTime;
    int lastHitTime;
    int buttons;             // of the current user command; bit 0 attack
    bool hadHighScoreEmail;  // a GUI game's high-score e-mail comes once
    vxList<vxStr> emails;    // the e-mails received, by name
};

#endif
