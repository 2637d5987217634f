// The match rules' tests: a server game whose map restart and map cycle are only counted, bare
// players in client slots, a sound world and a command buffer that note what they get, and the
// reliable messages the rules send, decoded.
#ifndef VX_TESTS_GAME_MP_MULTIPLAYERTESTSUPPORT_H
#define VX_TESTS_GAME_MP_MULTIPLAYERTESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameServices.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/NullSound.h"

class vxMpGameDouble : public vxGameLocalDouble {
public:
    int restarts = 0;
    int mapCycles = 0;
    bool mapCycleChangesInfo = false;
    void RestartCurrentMap() override { restarts++; }
    bool RunMapCycle() override {
        mapCycles++;
        return mapCycleChangesInfo;
    }
};

class vxMpSoundWorld : public vxNullSoundWorld {
public:
    std::vector<std::string> played;
    void PlayLocalShader(const char* name, int) override { played.push_back(name); }
};

class vxMpCmdSystem : public vxCmdSystemDouble {
public:
    std::vector<std::string> appended;
    void BufferCommandText(cmdExecution_t exec, const char* text) override {
        if (exec == EXEC_APPEND) {
            appended.push_back(text);
        }
    }
};

// A reliable message as the rules sent it: its client (-1 all), identifier and the rest read as
// the fields the test names.
struct vxMpMessage {
    int to;
    int id;
    std::vector<unsigned char> bytes;
};

class MultiplayerTest : public testing::Test {
protected:
    MultiplayerTest();
    ~MultiplayerTest() override;

    // A player in the slot, in the game unless told otherwise; the client count follows.
    vxPlayer* AddPlayer(int clientNum, int team = 0, bool inGame = true);
    void RemovePlayer(int clientNum);
    // One server frame of 16 ms.
    void Frame();
    // Frames until the state changes or the time runs out; the state reached.
    int RunUntilStateChange(int maxMsec);
    // The messages sent since the last call, and those of one identifier among them.
    std::vector<vxMpMessage> Sent();
    static std::vector<vxMpMessage> OfId(const std::vector<vxMpMessage>& messages, int id);
    // The developer prints since the last call.
    std::string Printed();
    // The console lines executed at once since the last call.
    std::vector<std::string> Executed();
    // The game error a call raises, "" when it raises none.
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    std::unique_ptr<vxMpGameDouble> ownGame;
    vxMpGameDouble& game;
    vxMultiplayerGame& mp;
    vxMpSoundWorld sounds;
    vxMpCmdSystem commands;
    vxScopedGlobal<vxGameLocal> installed;
    vxScopedGlobal<vxSoundWorld> installedSounds;
    vxScopedGlobal<vxCmdSystem> installedCommands;
    bool savedDeveloper;
    vxStr savedReady;
};

#endif
