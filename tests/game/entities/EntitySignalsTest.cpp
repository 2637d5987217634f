// Signal handlers on real script threads, target activation, random targets and GUI command
// texts, with handlers that remove the entities the code is still walking.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/Lexer.h"

#include "game/entities/Entity.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/script/ScriptRunSupport.h"

namespace {

// Records its activations (as "activate <name>"); its GUI hook takes "custom" when asked to.
// No class record of its own: the hook is a plain override.
class vxHookedEntity : public vxAnimTestEntity {
public:
    // Tests read this list back to see which commands reached this entity's hook, in arrival
    // order; each entry is "gui " plus the token.
    std::vector<std::string> hooked;
    // Off by default, so user and panel entities let a command pass on to the hooks of the panel's
    // targets.
    bool consumes = false;

    bool HandleSingleGuiCommand(vxEntity*, vxLexer* lex) override {
        vxToken token;
        // The flag is tested first, so a hook that is not consuming leaves the lexer untouched and
        // the next hook still finds the command. An empty text also ends here, as there is no
        // token to read.
        if (!consumes || !lex->ReadToken(&token)) {
            return false;
        }
        if (token == "custom") {
            hooked.push_back(std::string("gui ") + token.c_str());
            return true;
        }
        // A word this hook does not take goes back to the lexer, because the same command may
        // still be offered to others. For "unknown" the read position ends where it began.
        lex->unreadToken(&token);
        return false;
    }
    // Gives tests a reference to the render record so that they can set GUI slots and read shader
    // parms directly.
    renderEntity_t& Render() { return *GetRenderEntity(); }
};

// Each function but killTarget prints its own short text, so game.printed shows both which
// handlers ran and in what order. The function again attaches plain to signal 0 while that signal
// is being fired; the two kill functions trigger the entity named "killer", whose onEvent does the
// deleting. The names "ent" and "killer" must match those given to Add.
const char* const kScript =
    "void a() { sys.print(\"a\"); }\n"
    "void b() { sys.print(\"b\"); }\n"
    "void plain() { sys.print(\"p\"); }\n"
    "void again() { sys.print(\"r\"); sys.onSignal(0, sys.getEntity(\"ent\"), \"plain\"); }\n"
    "void killOther() { sys.print(\"k\"); sys.trigger(sys.getEntity(\"killer\")); }\n"
    "void killTarget() { sys.trigger(sys.getEntity(\"killer\")); }\n"
    "namespace panel { void pressed() { sys.print(\"pressed\"); } }\n";

class EntitySignalsTest : public ScriptRunTest {
protected:
    EntitySignalsTest() {
        // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot
        // be used in a constructor.
        EXPECT_EQ(Compile(kScript), "");
        // Whatever compiling printed is dropped, so each test compares only the output of its own
        // handlers.
        game.printed.clear();
    }

    // Puts an entity into the game by hand, without spawn arguments. The table slot owns it as far
    // as the tests are concerned: they remove one with delete on game.entities[number] and then
    // expect that slot to be null. Numbers must differ within a test, or the earlier entity loses
    // its slot.
    template <class T>
    T* Add(int number, const char* name) {
        T* ent = new T;
        ent->entityNumber = number;
        // Slot and spawn id are filled in before the entity is handed out, so every handle that
        // Target makes refers to an entity already in the table.
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        ent->SetName(name);
        return ent;
    }
    const vxScriptFunction* Func(const char* name) { return program->FindFunction(name); }
    // Links by handle instead of by name. The order of calls is the order in which ActivateTargets
    // walks the list, which several tests rely on.
    static void Target(vxEntity* from, vxEntity* to) {
        vxEntityPtr<vxEntity> handle;
        handle = to;
        from->targets.Append(handle);
    }
};

TEST_F(EntitySignalsTest, HandlersAreOneShotPerThreadAndCapped) {
    auto* ent = Add<vxHookedEntity>(5, "ent");
    vxThread* thread = new vxThread();
    ent->AttachSignalHandler(0, thread, Func("a"));
    // The second attach of the same thread to the same signal replaces the first, so the firing
    // below prints "b" and not "ab".
    ent->AttachSignalHandler(0, thread, Func("b"));
    EXPECT_TRUE(ent->HasSignal(0));
    ent->Signal(0);
    EXPECT_EQ(game.printed, "b");
    EXPECT_FALSE(ent->HasSignal(0));
    // Firing used the handler up, so a second firing finds nothing and the text stays "b".
    ent->Signal(0);
    EXPECT_EQ(game.printed, "b");

    // Sixteen threads fit, the seventeenth is the attaching thread's error.
    std::vector<vxThread*> threads;
    for (int i = 0; i < 16; i++) {
        threads.push_back(new vxThread());
        ent->AttachSignalHandler(4, threads.back(), Func("a"));
    }
    vxThread* extra = new vxThread();
    // Only part of the message is compared, so the rest of its wording may change without breaking
    // this test.
    EXPECT_NE(ErrorOf([&] {
                  ent->AttachSignalHandler(4, extra, Func("a"));
              }).find("Exceeded maximum number of signals per object"),
              std::string::npos);
    // Number 10 is refused both when firing and when removing; the signals used elsewhere in these
    // tests are 0, 2, 4 and 6.
    EXPECT_NE(ErrorOf([&] { ent->Signal(10); }).find("Signal out of range"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { ent->RemoveSignalHandler(10, extra); }).find("Signal out of range"), std::string::npos);

    // Removing one thread's handler keeps the others in order; dropping clears all.
    ent->RemoveSignalHandler(4, threads[0]);
    game.printed.clear();
    ent->Signal(4);
    // Sixteen handlers were attached, the extra one was refused and one was removed, which leaves
    // fifteen letters.
    EXPECT_EQ(game.printed, std::string(15, 'a'));
    ent->AttachSignalHandler(6, thread, Func("a"));
    ent->DropSignalHandlers(thread, 6);
    EXPECT_FALSE(ent->HasSignal(6));
}

TEST_F(EntitySignalsTest, AReattachingHandlerRunsOnceMoreAndAGoneThreadIsSkipped) {
    auto* ent = Add<vxHookedEntity>(5, "ent");
    vxThread* thread = new vxThread();
    vxThread* gone = new vxThread();
    ent->AttachSignalHandler(0, gone, Func("a"));
    ent->AttachSignalHandler(0, thread, Func("again"));
    // The thread is deleted while its handler is still attached to the entity, so firing has to
    // cope with a handler whose thread no longer exists.
    delete gone;
    ent->Signal(0);
    ent->Signal(0);
    ent->Signal(0);
    // The deleted thread's "a" is missing. The "r" comes from again and the "p" from the plain it
    // attached; plain attaches nothing, so the third firing adds no text.
    EXPECT_EQ(game.printed, "rp");
}

TEST_F(EntitySignalsTest, AHandlerThatRemovesTheEntityEndsTheFiring) {
    auto* ent = Add<vxHookedEntity>(5, "ent");
    auto* killer = Add<vxHookedEntity>(6, "killer");
    // Runs inside ent->Signal, several calls deep: handler, script, trigger, killer. From here on
    // ent dangles, which is why the checks below go through the entity table.
    killer->onEvent = [&](const std::string&) { delete game.entities[5]; };
    ent->AttachSignalHandler(0, new vxThread(), Func("killOther"));
    ent->AttachSignalHandler(0, new vxThread(), Func("a"));
    ent->Signal(0);
    EXPECT_EQ(game.entities[5], nullptr);
    // The second handler sits on a different thread that is still alive, yet it does not run,
    // because the entity holding the list is gone.
    EXPECT_EQ(game.printed, "k");
}

TEST_F(EntitySignalsTest, ActivateTargetsByClassSignalAndPlatform) {
    auto* user = Add<vxHookedEntity>(1, "user");
    auto* button = Add<vxHookedEntity>(2, "button");
    auto* listener = Add<vxHookedEntity>(3, "listener");
    auto* inert = Add<vxSpawnTestEntity>(4, "inert");
    auto* signalled = Add<vxSpawnTestEntity>(7, "signalled");
    vxGuiDouble gui;
    // Slot 1 with slot 0 left empty, so the trigger must look past the first GUI slot.
    inert->Render().gui[1] = &gui;
    signalled->AttachSignalHandler(2, new vxThread(), Func("a"));
    Target(button, listener);
    Target(button, inert);
    Target(button, signalled);
    // The GUI trigger is given the game time, so a distinct value shows up in gui.triggers.
    game.time = 480;
    button->ActivateTargets(user);
    // The activator passed on is user, the argument of ActivateTargets, and not the button that
    // owns the target list.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"activate user"}));
    // The inert class is not activated, but its GUI is triggered.
    EXPECT_EQ(gui.triggers, (std::vector<int>{480}));
    // A signal-2 handler alone is enough to fire.
    EXPECT_EQ(game.printed, "a");
    // The GUI is a local of this test while the entity outlives the body, so the pointer is taken
    // out before the GUI goes out of scope.
    inert->Render().gui[1] = nullptr;
}

// Records how activations make it passable.
class vxPlatformRecorder : public vxSpawnTestEntity {
public:
    // One letter per call, so "hh" means hidden at both activations and an empty string means that
    // neither method was called.
    std::string passable;
    void HidePassable() override { passable += "h"; }
    void ShowPassable() override { passable += "s"; }
};

// A platform target turns passable (shown with the trigger's "jumpthrough", else hidden) as its
// keys stand at each activation, though the keys are remembered between activations.
TEST_F(EntitySignalsTest, PlatformTargetsFollowTheirKeysAtEveryActivation) {
    auto* button = Add<vxHookedEntity>(2, "button");
    auto* target = Add<vxPlatformRecorder>(3, "target");
    Target(button, target);
    // The steps run in order on the same two entities, so each one also shows that the keys of the
    // step before leave no trace. The keys are read as numbers: "2" counts as on, "yes" and "0" as
    // off.
    const struct {
        const char* what;
        const char* platform;  // null: no key
        const char* jumpthrough;
        const char* passable;  // for two activations
    } steps[] = {{"no platform key", nullptr, nullptr, ""},
                 {"a platform", "1", nullptr, "hh"},
                 {"jumped through", "1", "1", "ss"},
                 {"platform off", "0", "1", ""},
                 {"platform in words", "yes", "1", ""},
                 {"platform again, not jumped through", "2", "0", "hh"},
                 {"key gone", nullptr, "1", ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        target->passable.clear();
        // A null entry deletes the key instead of setting it to an empty text, so a key that is
        // really absent gets tested.
        if (step.platform) {
            target->spawnArgs.Set("platform", step.platform);
        } else {
            target->spawnArgs.Delete("platform");
        }
        if (step.jumpthrough) {
            button->spawnArgs.Set("jumpthrough", step.jumpthrough);
        } else {
            button->spawnArgs.Delete("jumpthrough");
        }
        button->ActivateTargets(button);
        // The second activation runs with unchanged keys and must give the same letter again, now
        // that the keys have been seen once.
        button->ActivateTargets(button);
        EXPECT_EQ(target->passable, step.passable);
    }
}

TEST_F(EntitySignalsTest, AHandlerRemovingALaterTargetSkipsIt) {
    auto* button = Add<vxHookedEntity>(2, "button");
    auto* killer = Add<vxHookedEntity>(6, "killer");
    // Slot 4 is t2, which stands behind t1 in the button's list, so it disappears while the walk
    // is still at t1.
    killer->onEvent = [&](const std::string&) { delete game.entities[4]; };
    auto* t1 = Add<vxSpawnTestEntity>(3, "t1");
    auto* t2 = Add<vxHookedEntity>(4, "t2");
    // Activating t1 fires signal 2, whose script triggers killer, which deletes t2 before the walk
    // gets there.
    t1->AttachSignalHandler(2, new vxThread(), Func("killTarget"));
    Target(button, t1);
    Target(button, t2);
    button->ActivateTargets(button);
    EXPECT_EQ(game.entities[4], nullptr);
    // The dead handle stays until asked for, then goes from the back.
    EXPECT_EQ(button->targets.Num(), 2);
    EXPECT_EQ(button->FirstValidTarget(), t1);
    // After pruning, one entry is left of the two, and it is t1.
    button->RemoveNullTargets();
    ASSERT_EQ(button->targets.Num(), 1);
    EXPECT_EQ(button->targets[0].GetEntity(), t1);
}

// Targets of several classes, in list order: each class's handler is its own, a target that
// removes the activator leaves the later ones a null activator, and one that removes itself
// has its GUI left alone.
TEST_F(EntitySignalsTest, ActivateTargetsAcrossClassesWithRemovals) {
    auto* user = Add<vxHookedEntity>(1, "user");
    auto* button = Add<vxHookedEntity>(2, "button");
    auto* first = Add<vxHookedEntity>(3, "first");
    auto* inert = Add<vxSpawnTestEntity>(4, "inert");
    auto* second = Add<vxHookedEntity>(5, "second");
    auto* remover = Add<vxHookedEntity>(6, "remover");
    auto* self = Add<vxHookedEntity>(7, "self");
    auto* last = Add<vxHookedEntity>(8, "last");
    std::vector<std::string> log;
    for (vxHookedEntity* ent : {first, second, remover, self, last}) {
        // The entity pointer is captured by value because the loop variable ends with each pass;
        // the log is shared by reference so that the order across entities is kept.
        ent->onEvent = [&log, ent](const std::string& line) { log.push_back(std::string(ent->Name()) + " " + line); };
    }
    remover->onEvent = [&](const std::string& line) {
        log.push_back("remover " + line);
        delete game.entities[1];
    };
    // Replaces the logger set in the loop above. The line is logged before the delete, since
    // deleting slot 7 destroys the entity that holds this lambda.
    self->onEvent = [&](const std::string& line) {
        log.push_back("self " + line);
        delete game.entities[7];
    };
    vxGuiDouble inertGui;
    vxGuiDouble selfGui;
    vxGuiDouble lastGui;
    inert->Render().gui[0] = &inertGui;
    self->Render().gui[2] = &selfGui;
    last->Render().gui[2] = &lastGui;
    // The casts give the list a single element type, as inert is of another class than the rest.
    for (vxEntity* to : {static_cast<vxEntity*>(first), static_cast<vxEntity*>(inert), static_cast<vxEntity*>(second),
                         static_cast<vxEntity*>(remover), static_cast<vxEntity*>(self), static_cast<vxEntity*>(last)}) {
        Target(button, to);
    }
    game.time = 96;
    button->ActivateTargets(user);
    // The inert target leaves no line. The remover is still told "user", since it deletes that
    // entity during its own activation; the two after it see null.
    EXPECT_EQ(log, (std::vector<std::string>{"first activate user", "second activate user", "remover activate user",
                                             "self activate null", "last activate null"}));
    EXPECT_EQ(game.entities[1], nullptr);
    EXPECT_EQ(game.entities[7], nullptr);
    EXPECT_EQ(inertGui.triggers, (std::vector<int>{96}));
    EXPECT_TRUE(selfGui.triggers.empty());
    EXPECT_EQ(lastGui.triggers, (std::vector<int>{96}));
    // Only these two need their slots cleared: self was deleted along with its pointer to selfGui.
    inert->Render().gui[0] = nullptr;
    last->Render().gui[2] = nullptr;
}

// A list longer than the walk keeps on the stack is walked whole and in order.
TEST_F(EntitySignalsTest, ALongTargetListIsActivatedInOrder) {
    auto* button = Add<vxHookedEntity>(2, "button");
    std::vector<std::string> log;
    const int count = 100;
    for (int i = 0; i < count; i++) {
        const std::string name = "t" + std::to_string(i);
        // Every third target is of the class that does not log, so the walk has to pass over 33 of
        // the 100 entries and still deliver the other 67 in order.
        if (i % 3 == 2) {
            Target(button, Add<vxSpawnTestEntity>(10 + i, name.c_str()));
            continue;
        }
        auto* target = Add<vxHookedEntity>(10 + i, name.c_str());
        target->onEvent = [&log, target](const std::string& line) {
            log.push_back(std::string(target->Name()) + " " + line);
        };
        Target(button, target);
    }
    button->ActivateTargets(button);
    std::vector<std::string> expected;
    for (int i = 0; i < count; i++) {
        if (i % 3 != 2) {
            expected.push_back("t" + std::to_string(i) + " activate button");
        }
    }
    EXPECT_EQ(log, expected);
}

TEST_F(EntitySignalsTest, RandomTargetSkipsTheAvoidedNameWithOneDraw) {
    auto* from = Add<vxHookedEntity>(2, "from");
    const char* names[] = {"x", "y", "z"};
    std::vector<vxEntity*> ents;
    for (int i = 0; i < 3; i++) {
        ents.push_back(Add<vxSpawnTestEntity>(10 + i, names[i]));
        Target(from, ents.back());
    }
    for (int seed = 0; seed < 20; seed++) {
        game.random.SetSeed(seed);
        // The copy foretells the draw without moving the game's own generator.
        vxRandom copy = game.random;
        const int r = copy.RandomInt() % 2;
        // With "y" avoided two targets remain, so the draw is taken modulo 2: 0 gives "x", and 1
        // is moved past "y" to index 2, "z".
        EXPECT_EQ(from->RandomTarget("y"), ents[r >= 1 ? r + 1 : r]) << seed;
        // Both generators go back to the seed, because the calls above used up a draw. No target
        // is named "nobody", so all three stay in the draw, modulo 3.
        copy.SetSeed(seed);
        game.random.SetSeed(seed);
        EXPECT_EQ(from->RandomTarget("nobody"), ents[copy.RandomInt() % 3]) << seed;
    }
    EXPECT_EQ(Add<vxHookedEntity>(20, "lonely")->RandomTarget(""), nullptr);
}

TEST_F(EntitySignalsTest, AGuiCommandText) {
    auto* user = Add<vxHookedEntity>(1, "user");
    auto* panel = Add<vxHookedEntity>(2, "panel");
    auto* door = Add<vxHookedEntity>(3, "door");
    Target(panel, door);
    game.printed.clear();
    // Five commands separated by semicolons. In these tests the calls that return true contain
    // close; "activate lamp" alone returns false.
    EXPECT_TRUE(user->HandleGuiCommands(panel, "activate;runScript panel::pressed;setshaderparm 7 1;print x y;close"));
    EXPECT_EQ(door->events, (std::vector<std::string>{"activate user"}));
    EXPECT_EQ(panel->Render().shaderParms[7], 1.0f);
    // The tokens x and y are printed joined, without the space. The script's "pressed" is not
    // there yet, because its thread runs at the next frame.
    EXPECT_EQ(game.printed, "ent gui 0x1 'user': xy\n");
    // The script starts 0 ms later.
    EXPECT_EQ(Frames(1), "");
    EXPECT_EQ(game.printed, "ent gui 0x1 'user': xy\npressed");

    // A named activation goes to that entity only, at the next event service.
    auto* lamp = Add<vxHookedEntity>(4, "lamp");
    // Cleared so that the check further down can tell whether the named activation also reached
    // the panel's own target.
    door->events.clear();
    EXPECT_FALSE(user->HandleGuiCommands(panel, "activate lamp"));
    EXPECT_TRUE(lamp->events.empty());
    EXPECT_EQ(Frames(1), "");
    EXPECT_EQ(lamp->events, (std::vector<std::string>{"activate user"}));
    EXPECT_TRUE(door->events.empty());

    EXPECT_FALSE(user->HandleGuiCommands(panel, ""));
    // Without a GUI entity even close returns false.
    EXPECT_FALSE(user->HandleGuiCommands(nullptr, "close"));
}

TEST_F(EntitySignalsTest, GuiScriptNamesAndHooks) {
    auto* user = Add<vxHookedEntity>(1, "user");
    auto* panel = Add<vxHookedEntity>(2, "panel");
    auto* hooked = Add<vxHookedEntity>(3, "hooked");
    // Nothing follows the '::', so the name is incomplete, which is a different error from a
    // complete name that no function has.
    EXPECT_EQ(ErrorOf([&] { user->HandleGuiCommands(panel, "runScript panel ::"); }),
              "Expecting function name following '::' in gui for entity 'panel'");
    EXPECT_EQ(ErrorOf([&] { user->HandleGuiCommands(panel, "runScript nowhere"); }),
              "Can't find function 'nowhere' for gui in entity 'panel'");

    // An unknown command goes to the GUI entity's targets' hooks after the two entities'.
    Target(panel, hooked);
    hooked->consumes = true;
    // The targets' hook takes "custom" and puts "unknown" back; neither keeps close from being
    // handled, which gives the true result.
    EXPECT_TRUE(user->HandleGuiCommands(panel, "custom;unknown;close"));
    EXPECT_EQ(hooked->hooked, (std::vector<std::string>{"gui custom"}));

    // Missing tokens leave the command alone.
    EXPECT_FALSE(user->HandleGuiCommands(panel, "setkeyval hooked color"));
    EXPECT_STREQ(hooked->spawnArgs.GetString("color"), "");
    EXPECT_FALSE(user->HandleGuiCommands(panel, "setkeyval hooked color red"));
    EXPECT_STREQ(hooked->spawnArgs.GetString("color"), "red");
}

TEST_F(EntitySignalsTest, TheHighScoreEmailComesOnce) {
    auto* user = Add<vxHookedEntity>(1, "user");
    auto* arcade = Add<vxHookedEntity>(2, "arcade");
    vxGuiDouble gui;
    arcade->Render().gui[0] = &gui;
    auto player = std::make_unique<vxPlayer>();
    // The game holds a plain pointer to the player owned by this test, so it is reset at the end,
    // before the unique_ptr deletes the player.
    game.localPlayer = player.get();
    user->HandleGuiCommands(arcade, "gorbelscore 20000");
    EXPECT_EQ(player->inventory.emails.Num(), 0);
    user->HandleGuiCommands(arcade, "gorbelscore 5000");
    // The scores add up: 20000 and 5000 make 25000, kept in the GUI's state between commands.
    EXPECT_EQ(gui.state.GetInt("score"), 25000);
    user->HandleGuiCommands(arcade, "gorbelscore 100");
    // There was no email after the first score and there is one after the third, so one of the two
    // later calls added it and the other did not repeat it.
    ASSERT_EQ(player->inventory.emails.Num(), 1);
    EXPECT_STREQ(player->inventory.emails[0].c_str(), "highScore");
    game.localPlayer = nullptr;
    arcade->Render().gui[0] = nullptr;
}

}  // namespace
