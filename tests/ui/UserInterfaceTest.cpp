// One GUI: loading (and the placeholder for a file that does not load), its state, input with the
// bind handler and the cursor, activation and named events.
#include <fstream>
#include <sstream>
#include <string>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/files/DemoFile.h"
#include "renderer/RenderSystem.h"
#include "tests/support/CVarSystemDouble.h"
#include "tests/ui/GuiFiles.h"
#include "tests/ui/RecordingRenderSystem.h"
#include "ui/SimpleWindow.h"

namespace {

// Drives whole GUIs from outside: a test registers text with AddFile, loads it with InitFromFile,
// then feeds state, system events or a demo file and compares the answers. GUIs that load go on
// the heap without a delete, because loading lists them in uiManagerLocal, which frees them.
// Scripts answer by setting "cmd", which comes back as the string HandleEvent returns or as the
// desktop's command text. The two texts here serve several tests and differ in that the first
// desktop is a menu.
const char* const menuText =
    "windowDef Desktop { rect 0, 0, 640, 480 menugui 1 "
    "  windowDef Button { rect 10, 10, 100, 40 onAction { set \"cmd\" \"pressed\" } }"
    "  onNamedEvent ping { set \"cmd\" \"pong\" } }";
const char* const hudText =
    "windowDef Desktop { rect 0, 0, 640, 480 windowDef Health { rect 0, 0, 10, 10 "
    "text \"gui::health\" } }";

class UserInterfaceTest : public vxGuiFilesTest {
protected:
    // Copies the answer into a string, so it stays as it was when a later event changes the GUI's
    // command text. HandleEvent has to return a real string here, since std::string cannot be
    // built from null.
    std::string Key(vxUserInterfaceLocal& g, int key, bool down) {
        sysEvent_t ev = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        return g.HandleEvent(&ev, 100);
    }
};

// InitFromFile reports success even when the file is missing, because the GUI gets a black
// full-screen desktop that shows the file name in white. Only an empty or null name is refused,
// and then no desktop is made.
TEST_F(UserInterfaceTest, MissingFileGivesThePlaceholder) {
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    EXPECT_TRUE(gui->InitFromFile("guis/missing.gui"));
    vxWindow* desktop = gui->GetDesktop();
    ASSERT_NE(desktop, nullptr);
    EXPECT_STREQ(desktop->GetName(), "Desktop");
    EXPECT_STREQ(desktop->text.c_str(), "Invalid GUI: guis/missing.gui");
    // Nothing has been drawn yet, so drawRect must be filled when the placeholder is made and not
    // by a first layout.
    for (const vxRectangle& r : {desktop->rect.Value(), desktop->drawRect}) {
        EXPECT_EQ(vxVec4(r.x, r.y, r.w, r.h), vxVec4(0, 0, 640, 480));
    }
    EXPECT_EQ(desktop->foreColor.Value(), vxVec4(1, 1, 1, 1));
    EXPECT_EQ(desktop->backColor.Value(), vxVec4(0, 0, 0, 1));
    EXPECT_TRUE(desktop->GetFlags() & WIN_DESKTOP);
    EXPECT_TRUE(Warned("Couldn't load gui: 'guis/missing.gui'"));
    EXPECT_STREQ(gui->GetStateString("text"), "Test Text!");
    // The state does not name a file that failed to load: the key is absent, so the caller's
    // default comes back.
    EXPECT_STREQ(gui->GetStateString("name", "<none>"), "<none>");
    EXPECT_FALSE(gui->IsInteractive());
    ASSERT_EQ(uiManagerLocal.NumGuis(), 1);  // listed, and freed by the manager
    EXPECT_EQ(uiManagerLocal.GetGui(0), gui);

    vxUserInterfaceLocal unloaded;
    EXPECT_FALSE(unloaded.InitFromFile(""));
    EXPECT_FALSE(unloaded.InitFromFile(nullptr));
    EXPECT_EQ(unloaded.GetDesktop(), nullptr);
}

TEST_F(UserInterfaceTest, LoadedFileNamesItselfAndIsInteractive) {
    AddFile("guis/menu.gui", menuText);
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    ASSERT_TRUE(gui->InitFromFile("guis/menu.gui"));
    EXPECT_STREQ(gui->Name(), "guis/menu.gui");
    EXPECT_STREQ(gui->GetStateString("name"), "guis/menu.gui");
    EXPECT_EQ(gui->GetTimeStamp(), 100);
    EXPECT_TRUE(gui->IsInteractive());
    // The state key "noninteractive" can switch a menu off and on again. Each write is followed by
    // StateChanged, the call that tells the GUI its state was edited.
    gui->SetStateString("noninteractive", "1");
    gui->StateChanged(0);
    EXPECT_FALSE(gui->IsInteractive());
    gui->SetStateString("noninteractive", "0");
    gui->StateChanged(0);
    EXPECT_TRUE(gui->IsInteractive());
    // A click on the button returns its command; a named event reaches the desktop.
    gui->SetCursor(20, 20);
    // The point 20, 20 lies inside Button, which spans x 10 to 110 and y 10 to 50, so the press
    // runs its onAction.
    EXPECT_EQ(Key(*gui, K_MOUSE1, true), "pressed");
    // The file spells the event "ping", so this also needs a match that ignores case.
    gui->HandleNamedEvent("PING");
    EXPECT_STREQ(gui->GetDesktop()->GetCommandText().c_str(), "pong");
}

TEST_F(UserInterfaceTest, BadFileStillLoadsAUsableGui) {
    // The text ends inside open braces, gives rect two of its four numbers and has a set without
    // arguments. The tree built from it must still take a click and a redraw.
    AddFile("guis/bad.gui", "windowDef Desktop { rect 0, 0, 640, 480 windowDef B { rect 1, 2 onAction { set } ");
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    EXPECT_TRUE(gui->InitFromFile("guis/bad.gui"));
    ASSERT_NE(gui->GetDesktop(), nullptr);
    EXPECT_FALSE(testCommon.warnings.empty());
    gui->SetCursor(5, 5);
    EXPECT_EQ(Key(*gui, K_MOUSE1, true), "");
    gui->Redraw(10);
}

// Values are kept as text and each getter converts that text by itself. The float 0.5 is stored as
// "0.500000", which reads as 0.5, but as 0 and false through the integer and bool getters; "yes"
// holds no number, so it gives 0 and false.
TEST_F(UserInterfaceTest, StateSettersAndGetters) {
    vxUserInterfaceLocal gui;
    gui.SetStateBool("b", true);
    gui.SetStateInt("i", -42);
    gui.SetStateFloat("f", 0.5f);
    gui.SetStateString("s", "yes");
    struct Case {
        const char* key;
        const char* text;
        bool asBool;
        int asInt;
        float asFloat;
    } cases[] = {{"b", "1", true, 1, 1.0f},
                 {"i", "-42", true, -42, -42.0f},
                 {"f", "0.500000", false, 0, 0.5f},
                 {"s", "yes", false, 0, 0.0f},
                 {"missing", "", false, 0, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_STREQ(gui.GetStateString(c.key), c.text) << c.key;
        EXPECT_EQ(gui.GetStateBool(c.key), c.asBool) << c.key;
        EXPECT_EQ(gui.GetStateInt(c.key), c.asInt) << c.key;
        EXPECT_FLOAT_EQ(gui.GetStateFloat(c.key), c.asFloat) << c.key;
    }
    // The default is text too and is converted like a stored value.
    EXPECT_EQ(gui.GetStateInt("missing", "7"), 7);
    gui.DeleteStateVar("s");
    EXPECT_STREQ(gui.GetStateString("s", "gone"), "gone");
}

TEST_F(UserInterfaceTest, BindHandlerTakesTheNextPressOnly) {
    AddFile("guis/menu.gui", menuText);
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    ASSERT_TRUE(gui->InitFromFile("guis/menu.gui"));
    vxWindow* button = gui->GetDesktop()->FindChildByName("Button")->win;
    // Lets Button run its onAction on Enter, so the answer "pressed" shows which window got the
    // key.
    button->SetFlags(WIN_WANT_ENTER);
    // A focused child could receive Enter through the desktop; without one, the bind handler is
    // the only way to Button.
    gui->GetDesktop()->focusChild = nullptr;
    gui->SetBindHandler(button);
    EXPECT_EQ(Key(*gui, K_ENTER, false), "");  // a release reaches the desktop
    EXPECT_EQ(gui->GetBindHandler(), button);
    EXPECT_EQ(Key(*gui, K_ENTER, true), "pressed");  // the press goes to the handler
    EXPECT_EQ(gui->GetBindHandler(), nullptr);
}

// Rebuilding deletes the tree the bind handler lives in: the handler goes with it.
TEST_F(UserInterfaceTest, RebuildClearsTheBindHandler) {
    AddFile("guis/menu.gui", menuText);
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    ASSERT_TRUE(gui->InitFromFile("guis/menu.gui"));
    // From here on the GUI holds a plain pointer into its own window tree.
    gui->SetBindHandler(gui->GetDesktop()->FindChildByName("Button")->win);
    ASSERT_TRUE(gui->InitFromFile("guis/menu.gui", true));
    EXPECT_EQ(gui->GetBindHandler(), nullptr);
    // With the old pointer still set, this press would go to a deleted window.
    EXPECT_EQ(Key(*gui, 'a', true), "");
    EXPECT_EQ(uiManagerLocal.NumGuis(), 1);  // listed once
}

TEST_F(UserInterfaceTest, CursorMovesClampAtZeroAndScaleMenusOnWideScreens) {
    class ScaleVars : public vxCVarSystemDouble {
    public:
        // Every integer setting other than r_scaleMenusTo43 reads as 0, so nothing else can affect
        // the scaling.
        int GetCVarInteger(const char* name) const override {
            return vxStr::CompareNoCase(name, "r_scaleMenusTo43") == 0 ? 1 : 0;
        }
    } vars;
    vxRecordingRenderSystem render;
    render.screenWidth = 1920;
    render.screenHeight = 1080;
    AddFile("guis/menu.gui", menuText);
    AddFile("guis/hud.gui", hudText);
    vxUserInterfaceLocal* menu = new vxUserInterfaceLocal();
    vxUserInterfaceLocal* hud = new vxUserInterfaceLocal();
    ASSERT_TRUE(menu->InitFromFile("guis/menu.gui"));
    ASSERT_TRUE(hud->InitFromFile("guis/hud.gui"));
    sysEvent_t move = {SYSEV_MOUSE, 1080, 1080, 0, nullptr};
    {
        vxScopedGlobal<vxCVarSystem> varsGuard{cvarSystem, &vars};
        vxScopedGlobal<vxRenderSystem> renderGuard{renderSystem, &render};
        menu->HandleEvent(&move, 0);
        hud->HandleEvent(&move, 0);
    }
    // Scaling x by the width, 640 / 1920, would give 360 here, so equal values show that both axes
    // share one factor.
    EXPECT_FLOAT_EQ(menu->CursorX(), 480.0f);  // 480 / 1080 per pixel on both axes
    EXPECT_FLOAT_EQ(menu->CursorY(), 480.0f);
    EXPECT_FLOAT_EQ(hud->CursorX(), 1080.0f);  // not a menu: unscaled, beyond the screen until drawn
    // Large enough to push both axes below zero: 1080 - 5000 is -3920, which must end as 0.
    sysEvent_t back = {SYSEV_MOUSE, -5000, -5000, 0, nullptr};
    hud->HandleEvent(&back, 0);
    EXPECT_EQ(hud->CursorX(), 0.0f);
    EXPECT_EQ(hud->CursorY(), 0.0f);
}

TEST_F(UserInterfaceTest, ActivateReturnsAnEmptyTextAndRunsScripts) {
    AddFile("guis/a.gui", "windowDef Desktop { rect 0,0,640,480 onActivate { set \"cmd\" \"on\" } }");
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    ASSERT_TRUE(gui->InitFromFile("guis/a.gui"));
    // The script's "on" is not returned here; it stays in the desktop's command text.
    EXPECT_STREQ(gui->Activate(true, 50), "");
    EXPECT_TRUE(gui->IsActive());
    EXPECT_EQ(gui->GetTime(), 50);
    EXPECT_STREQ(gui->GetDesktop()->GetCommandText().c_str(), "on");
    // Without a desktop there is no script to run, and the answer must still be an empty string
    // and not null.
    vxUserInterfaceLocal empty;
    EXPECT_STREQ(empty.Activate(true, 0), "");
}

// The demo stream carries the state and the cursor; a new GUI read from it makes its desktop.
TEST_F(UserInterfaceTest, DemoStreamRoundTrip) {
    // Compression is off, so the bytes in files.demo are the record itself.
    cvarSystem->SetCVarString("com_compressDemos", "0");
    AddFile("guis/hud.gui", hudText);
    vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
    ASSERT_TRUE(gui->InitFromFile("guis/hud.gui"));
    // Set after loading, so the copy can get these values only from the stream and not from the
    // GUI file.
    gui->SetStateInt("health", 42);
    gui->SetCursor(1.5f, 2.0f);
    {
        vxDemoFile out;
        ASSERT_TRUE(out.OpenForWriting("gui.demo"));
        gui->WriteToDemoFile(&out);
        out.Close();
    }
    // The cursor ends the record: two little-endian floats.
    const std::string& bytes = files.demo;
    ASSERT_GE(bytes.size(), 8u);
    // Starts without a file or a desktop: its name, state and window tree must all come from
    // ReadFromDemoFile.
    vxUserInterfaceLocal* copy = new vxUserInterfaceLocal();
    {
        vxDemoFile in;
        ASSERT_TRUE(in.OpenForReading("gui.demo"));
        copy->ReadFromDemoFile(&in);
    }
    EXPECT_STREQ(copy->Name(), "guis/hud.gui");
    EXPECT_STREQ(copy->GetStateString("health"), "42");
    EXPECT_STREQ(copy->GetStateString("text"), "Test Text!");
    EXPECT_EQ(copy->CursorX(), 1.5f);
    EXPECT_EQ(copy->CursorY(), 2.0f);
    ASSERT_NE(copy->GetDesktop(), nullptr);
    EXPECT_TRUE(copy->GetDesktop()->GetFlags() & WIN_DESKTOP);
    // The lookup ignores case and must find the copy, not the first GUI, which has the same name
    // but was loaded from its file.
    EXPECT_EQ(uiManagerLocal.FindDemoGui("GUIS/hud.gui"), copy);  // the manager frees it
}

// The menu and HUD shipped with the demo game.
TEST_F(UserInterfaceTest, ShippedMenuAndHud) {
    for (const char* name : {"guis/mainmenu.gui", "guis/hud.gui", "guis/intro.gui", "guis/map/loading.gui"}) {
        std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/" + name);
        std::stringstream text;
        text << in.rdbuf();
        // A path that cannot be opened gives empty text. Stopping here shows the cause, where
        // InitFromFile would go on with a placeholder.
        ASSERT_FALSE(text.str().empty()) << name;
        AddFile(name, text.str());
    }
    // The menu's zor-brik window loads its boards.
    for (const char* name :
         {"guis/assets/zorbrik/level1.tga", "guis/assets/zorbrik/level2.tga", "guis/assets/zorbrik/level3.tga"}) {
        std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ASSERT_FALSE(bytes.str().empty()) << name;
        AddFile(name, bytes.str());
    }
    vxUserInterfaceLocal* hud = new vxUserInterfaceLocal();
    ASSERT_TRUE(hud->InitFromFile("guis/hud.gui"));
    hud->SetStateInt("player_health", 75);
    // Passes the new value on to the bound text, so it can be checked without a redraw.
    hud->StateChanged(16);
    vxWindowDrawEntry* health = hud->GetDesktop()->FindChildByName("HealthValue");
    ASSERT_NE(health, nullptr);
    // The entry holds either a full window or a simple one, and the test accepts both.
    EXPECT_STREQ(health->win ? health->win->text.c_str() : health->simp->text.c_str(), "75");
    EXPECT_FALSE(hud->IsInteractive());

    vxUserInterfaceLocal* menu = new vxUserInterfaceLocal();
    ASSERT_TRUE(menu->InitFromFile("guis/mainmenu.gui"));
    EXPECT_TRUE(menu->IsInteractive());
    EXPECT_TRUE(menu->GetDesktop()->GetFlags() & WIN_MENUGUI);
    menu->Activate(true, 0);
    menu->SetCursor(300, 220);
    // The clicks aim at points in the shipped layout, so moving a button in mainmenu.gui means
    // changing these numbers too.
    EXPECT_EQ(Key(*menu, K_MOUSE1, true), "startGame two_rooms");
    menu->SetCursor(300, 280);
    EXPECT_EQ(Key(*menu, K_MOUSE1, true), "quit");
    // The saves' page: the buttons act on the list's row and the typed name.
    const struct {
        float x;
        const char* command;
    } buttons[] = {{468, "loadGame"}, {530, "saveGame"}, {592, "deleteGame"}};
    for (const auto& b : buttons) {
        menu->SetCursor(b.x, 346);
        EXPECT_EQ(Key(*menu, K_MOUSE1, true), b.command);
    }
    // The session's loading screen and intro load without complaint.
    for (const char* name : {"guis/intro.gui", "guis/map/loading.gui"}) {
        vxUserInterfaceLocal* gui = new vxUserInterfaceLocal();
        EXPECT_TRUE(gui->InitFromFile(name)) << name;
    }
    // Warnings collect over the whole test, so this covers the loads and clicks above. The message
    // is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

}  // namespace
