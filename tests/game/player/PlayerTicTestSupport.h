// What the player tests share: a player in client slot 0 of the physics room, standing on its
// own player physics, with its script variables linked to test storage and a recording HUD,
// and the commands of a tic handed to it through the game's user commands.
#ifndef VX_TESTS_GAME_PLAYER_PLAYERTICTESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_PLAYERTICTESTSUPPORT_H

#include <cstring>

#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"

// A console value a test changes comes back afterwards.
class vxScopedPlayerCVar {
public:
    vxScopedPlayerCVar(vxCVar& cvar, const char* value) : var(cvar), old(cvar.GetString()) { var.SetString(value); }
    ~vxScopedPlayerCVar() { var.SetString(old.c_str()); }

private:
    vxCVar& var;
    vxStr old;
};

class PlayerTicTest : public PhysicsTest {
protected:
    enum { NUM_SCRIPT_VARS = 19 };

    PlayerTicTest() {
        LoadMap("maps/physics/room.map");
        game.time = 1000;
        game.gameState = GAME_STATE_RUNNING;
        game.localClientNum = 0;
        player = NewPlayer(0, vxVec3(200, 352, 0.1f));
    }
    ~PlayerTicTest() override {
        for (vxPlayer* p : players) {
            p->ReplacePhysicsObject(nullptr);
        }
    }

    // A player in the slot, its physics a 32 by 74 box, held at the x of origin.
    vxPlayer* NewPlayer(int slot, const vxVec3& origin) {
        vxPlayer* p = new vxPlayer;
        p->entityNumber = slot;
        p->SetName("player");
        game.entities[slot] = p;
        game.spawnIds[slot] = 1;
        p->health = 100;
        p->thinkFlags |= THINK_LOGIC;
        p->physics.SetSelf(p);
        p->physics.SetGravity(vxVec3(0, 0, -1066));
        vxClipModel* model = new vxClipModel(BoxTrm(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
        model->SetContents(CONTENTS_BODY);
        p->physics.SetClipModel(model, 1.0f);
        p->physics.SetOrigin(origin);
        p->ReplacePhysicsObject(&p->physics);
        p->SetXPositionLock(true);
        p->SetXLockPosition(origin.x);
        p->spawnAnglesSet = true;
        if (slot == 0) {
            memset(vars, 0, sizeof(vars));
            int** links[NUM_SCRIPT_VARS] = {&p->aiForward,     &p->aiBackward,    &p->aiStrafeLeft, &p->aiStrafeRight,
                                            &p->aiAttackHeld,  &p->aiWeaponFired, &p->aiJump,       &p->aiDead,
                                            &p->aiCrouch,      &p->aiOnGround,    &p->aiOnLadder,   &p->aiHardLanding,
                                            &p->aiSoftLanding, &p->aiRun,         &p->aiPain,       &p->aiReload,
                                            &p->aiTeleport,    &p->aiTurnLeft,    &p->aiTurnRight};
            for (int i = 0; i < NUM_SCRIPT_VARS; i++) {
                *links[i] = &vars[i];
            }
            p->hud = &hud;
        }
        players.push_back(p);
        return p;
    }

    static vxUsercmd Cmd(int forward, int right = 0, int up = 0, int buttons = 0) {
        vxUsercmd cmd;
        memset(&cmd, 0, sizeof(cmd));
        cmd.forwardMove = static_cast<int8_t>(forward);
        cmd.rightMove = static_cast<int8_t>(right);
        cmd.upMove = static_cast<int8_t>(up);
        cmd.buttons = static_cast<uint8_t>(buttons);
        return cmd;
    }

    // One tic of the player with the command: the clock first, then its think.
    void Tic(const vxUsercmd& cmd, vxPlayer* p = nullptr) {
        p = p ? p : player;
        game.previousTime = game.time;
        game.time += 16;
        game.clientUserCmds[p->entityNumber] = cmd;
        p->Think();
    }

    vxPlayer* player;
    int vars[NUM_SCRIPT_VARS];
    vxGuiDouble hud;
    std::vector<vxPlayer*> players;
};

#endif
