// Doubles the session tests drive the session with: a game that records its calls and answers
// what the test scripts, user commands stamped with their tic, a console that takes nothing,
// and a fake asynchronous tick behind trigger event 1.
#ifndef VX_TESTS_SESSION_SESSIONDOUBLES_H
#define VX_TESTS_SESSION_SESSIONDOUBLES_H

#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "framework/Console.h"
#include "framework/UsercmdGen.h"
#include "tests/support/GameDouble.h"

class vxRecordingGame : public vxGameDouble {
public:
    std::vector<std::string> calls;
    int frames = 0;
    vxUsercmd lastCmd = {};
    // What the next frame returns; its session command is sent once.
    vxGameReturn next = {};
    int escapeAnswer = ESC_MAIN;
    vxUserInterface* escapeGui = nullptr;
    vxDict persistent;

    vxGameReturn AdvanceFrame(const vxUsercmd* cmds) override {
        frames++;
        lastCmd = cmds[0];
        const vxGameReturn ret = next;
        next.sessionCommand[0] = '\0';
        return ret;
    }
    void EndMap() override { calls.push_back("EndMap"); }
    int HandleEscapeKey(vxUserInterface** gui) override {
        calls.push_back("HandleEscapeKey");
        *gui = escapeGui;
        return escapeAnswer;
    }
    const vxDict* GetClientPersistentDict(int clientNum) override {
        calls.push_back("GetClientPersistentDict " + std::to_string(clientNum));
        return &persistent;
    }
    const vxDict* StoreClientUserInfo(int clientNum, const vxDict&, bool, bool) override {
        calls.push_back("StoreClientUserInfo " + std::to_string(clientNum));
        return nullptr;
    }
};

// Each command carries the tic it was asked for, so a test sees which tics ran.
class vxTicUsercmdGen : public vxUsercmdGen {
public:
    int directCalls = 0;

    void Init() override {}
    void InitForNewMap() override {}
    void Shutdown() override {}
    void Clear() override {}
    void ClearAngles() override {}
    void InhibitUsercmd(int, bool) override {}
    vxUsercmd TicCmd(int ticNumber) override {
        vxUsercmd cmd = {};
        cmd.sequence = ticNumber;
        return cmd;
    }
    void UsercmdInterrupt() override {}
    int CommandStringUsercmdData(const char*) override { return 0; }
    int NumButtons() override { return 0; }
    const char* ButtonName(int) override { return ""; }
    void MouseState(int*, int*, int*, bool*) override {}
    int ButtonState(int) override { return 0; }
    int KeyState(int) override { return 0; }
    vxUsercmd GetDirectUsercmd() override {
        directCalls++;
        vxUsercmd cmd = {};
        cmd.sequence = -1;
        return cmd;
    }
    void JournaledEvent(const sysEvent_t&) override {}
};

class vxQuietConsole : public vxConsole {
public:
    int closes = 0;
    int forced = 0;

    void Init() override {}
    void Shutdown() override {}
    void LoadGraphics() override {}
    bool ProcessEvent(const sysEvent_t*, bool forceAccept) override {
        forced += forceAccept ? 1 : 0;
        return false;
    }
    bool Active() override { return false; }
    void ClearNotifyLines() override {}
    void Close() override { closes++; }
    void Draw(bool) override {}
    void Print(const char*) override {}
    void SaveHistory() override {}
    void LoadHistory() override {}
};

#endif
