// Running the game's console commands in tests: a command system that keeps every
// registration, a render world that records debug lines as text, and a living local player
// that records its teleports and owns a HUD double.
#ifndef VX_TESTS_GAME_COMMANDTESTSUPPORT_H
#define VX_TESTS_GAME_COMMANDTESTSUPPORT_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "game/GameCommands.h"
#include "game/player/Player.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

class vxCommandRecorder : public vxCmdSystemDouble {
public:
    struct Command {
        std::string name;
        cmdHandlerFn handler;
        int flags;
        std::string description;
        argCompletionFn completion;
    };
    std::vector<Command> added;
    std::vector<int> removedFlags;

    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn completion) override {
        added.push_back({name, handler, flags, description, completion});
    }
    void RemoveFlaggedCommands(int flags) override { removedFlags.push_back(flags); }

    // Tokenises the line and calls the registered handler of its first word, found without
    // regard to case as the command system finds it.
    void Run(const char* line) const {
        vxCmdArgs args;
        args.TokenizeString(line, false, false);
        for (const Command& c : added) {
            if (vxStr::CompareNoCase(c.name.c_str(), args.Argv(0)) == 0) {
                c.handler(args);
                return;
            }
        }
        ADD_FAILURE() << "no command " << args.Argv(0);
    }
};

// Debug lines as "r g b a: x y z -> x y z life N[ depth]".
class vxLineRecordingWorld : public vxRenderWorldDouble {
public:
    std::vector<std::string> lines;
    void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, const int lifetime,
                   const bool depthTest) override {
        char text[256];
        snprintf(text, sizeof(text), "%g %g %g %g: %g %g %g -> %g %g %g life %d%s", color.x, color.y, color.z, color.w,
                 start.x, start.y, start.z, end.x, end.y, end.z, lifetime, depthTest ? " depth" : "");
        lines.push_back(text);
    }
};

class vxCommandPlayer : public vxPlayer {
public:
    std::vector<std::string> teleports;
    vxGuiDouble hudDouble;

    // At the origin on its own static physics, as a spawned player stands on its physics.
    vxCommandPlayer() {
        hud = &hudDouble;
        defaultPhysicsObj.SetSelf(this);
        StorePhysicsObject(&defaultPhysicsObj);
    }
    void Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity*) override {
        teleports.push_back(std::string(origin.ToString(2)) + " / " + angles.ToString(2));
    }
};

// The commands registered over a recording game, with a living player in slot 0.
class CommandTest : public GameSystemTest {
protected:
    CommandTest() {
        vxGameCommands::Register();
        player = new vxCommandPlayer;
        player->entityNumber = 0;
        player->health = 100;
        game.entities[0] = player;
        game.spawnIds[0] = 1;
        game.localPlayer = player;
    }
    ~CommandTest() override { game.localPlayer = nullptr; }

    // The game's prints of one command line.
    std::string Run(const char* line) {
        game.printed.clear();
        commands.Run(line);
        return game.printed;
    }
    // Leaves the map without a player.
    void RemovePlayer() {
        game.RemoveEntity(0);
        game.localPlayer = nullptr;
        player = nullptr;
    }

    vxCommandRecorder commands;
    vxScopedGlobal<vxCmdSystem> commandsInstalled{cmdSystem, &commands};
    vxLineRecordingWorld world;
    vxScopedGlobal<vxRenderWorld> worldInstalled{gameRenderWorld, &world};
    vxCommandPlayer* player;
};

#endif
