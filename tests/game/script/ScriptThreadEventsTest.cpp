// The system library scripts call on "sys": slicing, numbers, entities and signals, waits on
// movers, traces, the console and the worlds, each against the recording doubles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/math/Angles.h"
#include "core/math/Random.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

class ScriptThreadEventsTest : public ScriptRunTest {
protected:
    // Wraps the statements in "main" and gives back what they printed, or the error with a prefix,
    // so one comparison covers both. If the body waits, this is the output up to that wait.
    std::string Printed(const std::string& body) {
        std::string error = Run("void main() {\n" + body + "\n}\n");
        if (!error.empty()) {
            return "error: " + error;
        }
        return game.printed;
    }
};

struct SliceCase {
    const char* call;
    const char* result;
};

// Counts beyond the text are cut to its length and negative ones take nothing, while a negative
// skip keeps the whole text. strMid with start -3 and length 2 still returns the first two
// characters, so the start is clamped without shortening the length. The length 2147483647 checks
// that start plus length does not overflow.
TEST_F(ScriptThreadEventsTest, StringSlicesFollowTheTable) {
    const SliceCase cases[] = {
        {"sys.strLeft(\"abc\", 5)", "abc"},       {"sys.strLeft(\"abc\", -1)", ""},
        {"sys.strLeft(\"abcdef\", 2)", "ab"},     {"sys.strRight(\"abcdef\", 2)", "ef"},
        {"sys.strRight(\"ab\", 3)", "ab"},        {"sys.strRight(\"ab\", -2)", ""},
        {"sys.strSkip(\"abcdef\", 2)", "cdef"},   {"sys.strSkip(\"abc\", 4)", ""},
        {"sys.strSkip(\"abc\", -1)", "abc"},      {"sys.strMid(\"abcdef\", -3, 2)", "ab"},
        {"sys.strMid(\"abcdef\", 4, 10)", "ef"},  {"sys.strMid(\"abcdef\", 9, 2)", ""},
        {"sys.strMid(\"abcdef\", 1, -1)", ""},    {"sys.strMid(\"abcdef\", 2, 2147483647)", "cdef"},
        {"\"\" + sys.strLength(\"abcd\")", "4"},  {"\"\" + sys.strToFloat(\"2.5x\")", "2.500000"},
        {"\"\" + sys.strToFloat(\"none\")", "0"},
    };
    for (const SliceCase& c : cases) {
        // The brackets make an empty result visible and would expose stray blanks.
        EXPECT_EQ(Printed(std::string("sys.print(\"[\" + ") + c.call + " + \"]\");"), std::string("[") + c.result + "]")
            << c.call;
    }
}

TEST_F(ScriptThreadEventsTest, NumbersTimeAndRoots) {
    game.random.SetSeed(7);
    // Seeded like the game's generator, so its first two draws predict what the script's two
    // sys.random calls use.
    vxRandomGenerator reference(7);
    const int n1 = reference.RandomInt();
    const int n2 = reference.RandomInt();
    game.realClientTime = 2500;
    game.isClient = true;
    const std::string printed = Printed(
        "sys.print(sys.random(10) + \" \" + sys.random(32768) + \" \" + sys.getTime() + \" \" +"
        "sys.getFrameTime() + \" \" + sys.getTicsPerSecond() + \" \" + sys.isClient() + sys.isMultiplayer());"
        "sys.print(\" \" + sys.sqrt(0) + \" \" + sys.sqrt(16) + \" \" + sys.vecLength('3 4 0') + \" \" +"
        "sys.vecNormalize('0 0 0') + \" \" + sys.vecNormalize('0 0 2') + \" \" + sys.DotProduct('1 2 3', '4 5 6'));"
        "sys.print(\" \" + sys.CrossProduct('1 0 0', '0 1 0') + \" \" + sys.sin(90) + \" \" + sys.cos(0) + \" \" +"
        "sys.angToForward('0 90 0') + \" \" + sys.VecToAngles('0 1 0'));");
    char first[64];
    // Repeats the scaling of sys.random(10) in float arithmetic, in the same grouping, so that
    // rounding agrees to the last printed digit. The second call has the range 32768, which makes
    // the factor 1 and prints n2 unchanged.
    snprintf(first, sizeof(first), "%f", static_cast<float>(n1) * (10.0f * (1.0f / 32768.0f)));
    std::string expectedFirst = first;
    // Scripts print a whole number without decimals and others with six, as "4" and "2.500000" do
    // below, so the expected text has to follow whichever form the draw gives.
    if (static_cast<float>(n1) * (10.0f * (1.0f / 32768.0f)) ==
        static_cast<float>(static_cast<int>(static_cast<float>(n1) * (10.0f * (1.0f / 32768.0f))))) {
        expectedFirst = std::to_string(static_cast<int>(static_cast<float>(n1) * (10.0f / 32768.0f)));
    }
    // "10" is isClient and isMultiplayer printed side by side. A zero vector normalizes to itself,
    // the dot product is 4 + 10 + 18 = 32, and sin takes degrees. The "-0" entries are negative
    // zeros, whose sign the vector text keeps.
    EXPECT_EQ(printed, expectedFirst + " " + std::to_string(n2) + " 2.500000 0.016000 60 10 0 4 5 0 0 0 0 0 1 32 " +
                           "0 0 1 1 1 -0 1 -0 -0 90 0");
    // Equal seeds afterwards show that the script drew exactly twice.
    EXPECT_EQ(game.random.GetSeed(), reference.GetSeed());
}

// Each of the four comparisons prints 1 when it holds. An empty slot and an unknown name both give
// null, whereas a number outside 0 to 4095 raises an error.
TEST_F(ScriptThreadEventsTest, GetEntityByNameOrNumber) {
    AddEntity(4095, "last");
    AddEntity(12, "door");
    EXPECT_EQ(Printed("sys.print(\"\" + (sys.getEntity(\"*4095\") == sys.getEntity(\"last\")) +"
                      "(sys.getEntity(\"door\") == sys.getEntity(\"*12\")) + (!sys.getEntity(\"*0\")) +"
                      "(!sys.getEntity(\"nobody\")));"),
              "1111");
    for (const char* bad : {"*4096", "*-1"}) {
        EXPECT_NE(Printed(std::string("sys.getEntity(\"") + bad + "\");").find("Entity number in string out of range."),
                  std::string::npos)
            << bad;
    }
}

TEST_F(ScriptThreadEventsTest, ShaderParmsAndSignalsAreRangeChecked) {
    vxScriptTestEntity* ent = AddEntity(3, "target");
    EXPECT_EQ(Printed("sys.setShaderParm(11, 0.5); sys.setShaderParm(0, 2);"), "");
    EXPECT_EQ(game.globalShaderParms[11], 0.5f);
    EXPECT_EQ(game.globalShaderParms[0], 2.0f);
    // 11 is the highest index accepted above, so 12 and -1 sit just outside either end.
    for (const char* bad : {"12", "-1"}) {
        EXPECT_NE(Printed(std::string("sys.setShaderParm(") + bad + ", 1);")
                      .find(std::string("shader parm index (") + bad + ") out of range"),
                  std::string::npos)
            << bad;
    }
    const std::string handler = "void onHit() { }\n";
    EXPECT_EQ(Run(handler + "void main() { entity e = sys.getEntity(\"target\"); sys.onSignal(9, e, \"onHit\");\n"
                            "sys.clearSignalThread(9, e); sys.trigger(e); }"),
              "");
    const std::string number = std::to_string(mainThread->GetThreadNum());
    // The first two entries come from onSignal and clearSignalThread, which pass on the calling
    // thread's number. sys.trigger adds the last two, firing signal 2 and updating the guis, and
    // also sends the activate event with no activator.
    EXPECT_EQ(ent->signals,
              (std::vector<std::string>{"attach 9 " + number + " onHit", "remove 9 " + number, "fire 2", "guis"}));
    EXPECT_EQ(ent->calls, (std::vector<std::string>{"activate null"}));
    // Signal 9 was accepted above, so 10 tests the upper limit.
    EXPECT_NE(Run(handler + "void main() { sys.onSignal(10, sys.getEntity(\"target\"), \"onHit\"); }")
                  .find("Signal out of range"),
              std::string::npos);
    EXPECT_NE(Run(handler + "void main() { sys.onSignal(1, sys.getEntity(\"target\"), \"missing\"); }")
                  .find("Function 'missing' not found"),
              std::string::npos);
    EXPECT_NE(Run("void main() { sys.setCamera(sys.getEntity(\"target\")); }").find("Entity is not a camera"),
              std::string::npos);
}

TEST_F(ScriptThreadEventsTest, WaitForWaitsOnlyForEntitiesThatSayYes) {
    vxScriptTestEntity* mover = AddEntity(8, "mover");
    // A plain entity rather than a recording one, so the wait question does not reach
    // Event_SetCallback.
    game.Spawn(9, 1, "statue");
    ASSERT_EQ(Run("void main() { sys.waitFor(sys.getEntity(\"statue\")); sys.print(\"a\");\n"
                  "sys.waitFor(sys.getEntity(\"mover\")); sys.print(\"b\"); }"),
              "");
    EXPECT_EQ(game.printed, "ab");  // the mover is not moving

    // From here Event_SetCallback answers 1 and notes the asking thread, so main stops at waitFor
    // and prints nothing.
    mover->moving = true;
    ASSERT_EQ(Run("void main() { sys.waitFor(sys.getEntity(\"mover\")); sys.print(\"arrived\"); }"), "");
    EXPECT_EQ(game.printed, "");
    EXPECT_EQ(mover->waitingThread, mainThread->GetThreadNum());
    EXPECT_EQ(mainThread->WaitedEntityNum(), 8);
    // Time alone must not end this wait; the thread stays stopped until the entity wakes it.
    ASSERT_EQ(Frames(3), "");
    EXPECT_EQ(game.printed, "");
    // The mover's part, played by the test: it wakes the thread whose number it noted. The output
    // is checked after one more frame has been serviced.
    vxThread::WakeThreadsWaitingFor(mover->waitingThread, mover);
    ASSERT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "arrived");
}

TEST_F(ScriptThreadEventsTest, TracesFillTheSharedResult) {
    AddEntity(5, "pass");
    vxScriptTestEntity* hit = AddEntity(6, "wall");
    (void)hit;
    // The world double returns this prepared result for the traces, so the script's values do not
    // depend on geometry.
    game.nextTrace.fraction = 0.25f;
    game.nextTrace.endpos = vxVec3(1, 2, 3);
    game.nextTrace.c.normal = vxVec3(0, 0, 1);
    game.nextTrace.c.entityNum = 6;
    EXPECT_EQ(Printed("entity p = sys.getEntity(\"pass\");\n"
                      "sys.print(sys.trace('0 0 0', '10 0 0', '0 0 0', '0 0 0', 1, p) + \" \");\n"
                      "sys.print(sys.trace('0 0 0', '10 0 0', '0 0 0', '1 1 1', 1, p) + \" \");\n"
                      "sys.print(sys.tracePoint('1 1 1', '2 2 2', 3, p) + \" \" + sys.getTraceFraction() + \" \" +"
                      "sys.getTraceEndPos() + \" \" + sys.getTraceNormal() + \" \" +"
                      "(sys.getTraceEntity() == sys.getEntity(\"wall\")) + \"[\" + sys.getTraceJoint() + \"]\");"),
              "0.250000 0.250000 0.250000 0.250000 1 2 3 0 0 1 1[]");
    // A box with equal, zero corners is traced as a point, and the 1 1 1 box as a box. The fourth
    // argument's entity appears as the one to pass through.
    EXPECT_EQ(game.worldCalls, (std::vector<std::string>{"point 0 0 0 to 10 0 0 mask 1 pass pass",
                                                         "box 0 0 0 / 1 1 1 from 0 0 0 to 10 0 0 mask 1 pass pass",
                                                         "point 1 1 1 to 2 2 2 mask 3 pass pass"}));
    // The prepared normal and entity number 6 are still in place, yet with fraction 1 nothing was
    // hit, so the script must read a zero normal and a null entity.
    game.nextTrace.fraction = 1.0f;
    EXPECT_EQ(Printed("entity p = sys.getEntity(\"pass\"); sys.tracePoint('0 0 0', '1 0 0', 1, p);\n"
                      "sys.print(sys.getTraceNormal() + \" \" + !sys.getTraceEntity());"),
              "0 0 0 1");
}

TEST_F(ScriptThreadEventsTest, SpawnArgumentsAndPersistentArguments) {
    vxScriptTestEntity* source = AddEntity(2, "source");
    source->spawnArgs.Set("speed", "7");
    // Spawn arguments collect on the thread until sys.spawn uses them up, after which SpawnString
    // falls back to its default "gone". The double spawns nothing, hence the 1 for !e. The run
    // "1.5000001.50 0 0" is three values without separators: the float 1.500000, the string 1.5
    // and the unset vector 0 0 0.
    EXPECT_EQ(Printed("sys.copySpawnArgs(sys.getEntity(\"source\")); sys.setSpawnArg(\"name\", \"n1\");\n"
                      "sys.print(sys.SpawnString(\"name\", \"d\") + sys.SpawnString(\"x\", \"d\") + \" \" +"
                      "sys.SpawnFloat(\"speed\", 1) + \" \" + sys.SpawnFloat(\"none\", 2.5) + \" \" +"
                      "sys.SpawnVector(\"none\", '1 2 3'));\n"
                      "entity e = sys.spawn(\"func_door\"); sys.print(\" \" + (!e) + \" \" + sys.SpawnString(\"name\", "
                      "\"gone\"));\n"
                      "sys.setPersistantArg(\"k\", \"1.5\"); sys.print(\" \" + sys.getPersistantFloat(\"k\") +"
                      "sys.getPersistantString(\"k\") + sys.getPersistantVector(\"q\"));\n"
                      "sys.clearPersistantArgs(); sys.print(\"[\" + sys.getPersistantString(\"k\") + \"]\");"),
              "n1d 7 2.500000 1 2 3 1 gone 1.5000001.50 0 0[]");
    EXPECT_EQ(game.worldCalls, (std::vector<std::string>{"spawn func_door with 3 keys"}));
    EXPECT_EQ(mainThread->GetSpawnDict().GetNumKeyVals(), 0);
}

TEST_F(ScriptThreadEventsTest, ConsoleScreenAndDebugDrawing) {
    vxEntity* player = game.Spawn(1, 1, "player");
    vxAngles view(0, 90, 0);
    // The game keeps a pointer to this local, so it must stay in scope for both scripts below.
    game.playerView = &view;
    EXPECT_EQ(
        Printed("sys.setcvar(\"g_test\", \"5\"); sys.print(sys.getcvar(\"g_test\") + \"[\" + sys.getcvar(\"no\") + "
                "\"]\");\n"
                "sys.say(\"he said \\\"hi\\\"\"); sys.music(\"theme\"); sys.fadeIn('1 0 0', 0.5);\n"
                "sys.debugLine('1 1 1', '0 0 0', '1 0 0', 0.25); sys.drawText(\"t\", '1 2 3', 1, '1 1 1', 2, 1);"),
        "5[]");
    // With no local player, the fadeIn and drawText calls above left no record; the same kind of
    // calls are recorded from here on.
    game.localPlayer = player;
    EXPECT_EQ(Printed("sys.fadeTo('0 1 0', 0.5, 2); sys.drawText(\"t\", '1 2 3', 1, '1 1 1', 2, 1);"
                      "sys.print(\"\" + sys.influenceActive());"),
              "0");
    // The list holds the calls of both scripts. Seconds arrive as milliseconds: 0.25 becomes 250,
    // 2 becomes 2000 and 1 becomes 1000. The quotes inside the spoken text are kept, and the
    // view's yaw of 90 turns the text axis to -0 1 -0.
    EXPECT_EQ(game.worldCalls,
              (std::vector<std::string>{"exec say \"he said hi\"", "music theme -1", "line 1 1 1 0 0 0 0 1 0 0 250",
                                        "fade 0 1 0 0.5 2000", "text t at 1 2 3 axis -0 1 -0 align 2 1000"}));
}

TEST_F(ScriptThreadEventsTest, ErrorsWarningsAndPrintsUseTheScriptsText) {
    // Warnings go to their own list and do not end the script. The failed assert adds neither
    // output nor a second warning here.
    EXPECT_EQ(Printed("sys.print(\"a\"); sys.println(\"b\"); sys.warning(\"careful\"); sys.assert(0);"), "ab\n");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("Thread 'main': careful"), std::string::npos);
    EXPECT_NE(Printed("sys.error(\"stop\");").find("Thread 'main': stop"), std::string::npos);
    EXPECT_EQ(Printed("sys.threadname(\"renamed\"); sys.print(\"x\");"), "x");
    EXPECT_STREQ(mainThread->GetThreadName(), "renamed");
    // No thread has the number 99, so there is nothing to wait for and the script carries on at
    // once.
    EXPECT_EQ(Printed("sys.waitForThread(99); sys.print(\"went on\");"), "went on");
    vxThread::Restart();  // the next thread is number 1
    // The script ends its own thread by number, and the statement after the call must not run.
    EXPECT_EQ(Printed("sys.terminate(1); sys.print(\"never\");"), "");
    EXPECT_TRUE(mainThread->IsDying());
}

}  // namespace

namespace {

TEST_F(ScriptThreadEventsTest, TheShippedStartupScriptCompilesAndRuns) {
    // The start-up script and every script it can include.
    const std::filesystem::path folder = std::string(VX_TEST_DATA) + "/../../base/script";
    // The whole folder is loaded before Startup because includes are looked up in the file map,
    // where a script that was left out would count as missing.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.files["script/" + entry.path().filename().string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(ErrorOf([&] { program->Startup("script/vorn_main.script"); }), "");
    const vxScriptFunction* wait = program->FindFunction("waitFrames");
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(program->FindFunction("fadeFromBlack"), nullptr);
    // Methods of script objects are found under "object::method", so these lookups show that the
    // included object scripts were compiled too.
    ASSERT_NE(program->FindFunction("walker::die"), nullptr) << "the walker's script object";
    ASSERT_NE(program->FindFunction("vorn_player::init"), nullptr) << "the player's script object";
}

}  // namespace
