/*
 * Builds the fixture in which monsters are spawned and then checked through what they leave
 * behind. The constructor puts the script definitions into the in-memory file system, starts the
 * script program and compiles a small monster object that `Monster` assigns by default. Tests then
 * read the recorded warnings and sound calls, and the destructor undoes the global state.
 */
#include "tests/game/ai/AIFightTestSupport.h"

#include <fstream>
#include <sstream>

#include "game/SysCvar.h"
#include "game/anim/AnimCache.h"
#include "game/script/ScriptThread.h"
#include "tests/support/MonsterScriptObject.h"

namespace {

// `state_Watch` prints the flags before "tic ", so a frame with only AI_PAIN set gives "pain tic "
// and a quiet one just "tic ".
std::string MonsterObject() {
    std::string text = "object fight_monster {\n";
    text += MonsterScriptVariables();
    text += "    void init();\n    void state_Killed();\n    void state_Watch();\n};\n";
    text += "void fight_monster::init() { }\n";
    text += "void fight_monster::state_Killed() { }\n";
    text += "void fight_monster::state_Watch() {\n  while (1) {\n";
    text += "    if (AI_PAIN) { sys.print(\"pain \"); }\n";
    text += "    if (AI_PUSHED) { sys.print(\"pushed \"); }\n";
    text += "    sys.print(\"tic \");\n    sys.waitFrame();\n  }\n}\n";
    return text;
}

}  // namespace

AIFightTest::AIFightTest() {
    vxThread::Restart();
    std::ifstream defs(std::string(VX_SOURCE_DIR) + "/base/script/vorn_defs.script");
    std::stringstream defsText;
    defsText << defs.rdbuf();
    files.files["script/vorn_defs.script"] = defsText.str();
    game.program = &program;
    game.gameState = GAME_STATE_RUNNING;
    // The two times make the current frame 16 long (1000 - 984).
    game.time = 1000;
    game.previousTime = 984;
    program.Startup(nullptr);
    const std::string script = MonsterObject();
    program.CompileText("fight.script", script.c_str(), false);
    DefineProjectile("projectile_test");
}

AIFightTest::~AIFightTest() {
    // Entities go first, while `game.program` is still set.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    vxThread::Restart();
    game.program = nullptr;
    fightDecls.Clear();
    animCache.Shutdown();
    // Cvars are global, so a value changed by one test would carry into the next.
    g_monsters.SetBool(true);
    g_skill.SetInteger(1);
}

vxAI* AIFightTest::Monster(vxDict keys) {
    if (!keys.FindKey("name")) {
        keys.Set("name", "m");
    }
    if (!keys.FindKey("scriptobject")) {
        keys.Set("scriptobject", "fight_monster");
    }
    if (!keys.FindKey("health")) {
        keys.Set("health", "50");
    }
    return Spawn<vxAI>(keys);
}

bool AIFightTest::Warned(const std::string& text) const {
    for (const std::string& w : game.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int AIFightTest::Starts(int channel) const {
    const std::string line = "start " + std::to_string(channel);
    int n = 0;
    for (const std::string& call : sounds.calls) {
        // Compares the whole line, so channel 1 doesn't count "start 10".
        n += call == line;
    }
    return n;
}
