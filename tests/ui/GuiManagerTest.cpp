// The GUI manager: sharing and copies in FindGui, the level-load marks, reloading changed files,
// the listing and the precache lines.
#include <regex>
#include <string>

#include "tests/ui/GuiFiles.h"

namespace {

// The onAction block makes this GUI interactive, so two plain FindGui calls for it give two
// separate GUIs.
const char* const interactiveText =
    "windowDef Desktop { rect 0,0,640,480 windowDef B { rect 0,0,9,9 onAction { set \"cmd\" \"x\" } } }";
// With no event script this GUI can be shared: a second FindGui returns the same pointer and only
// raises its count.
const char* const plainText = "windowDef Desktop { rect 0,0,640,480 windowDef T { rect 0,0,9,9 text \"gui::t\" } }";
// The menugui flag is what keeps this one listed through EndLevelLoad.
const char* const menuText = "windowDef Desktop { rect 0,0,640,480 menugui 1 }";

class GuiManagerTest : public vxGuiFilesTest {
protected:
    GuiManagerTest() {
        AddFile("guis/menu.gui", interactiveText);
        AddFile("guis/hud.gui", plainText);
        AddFile("guis/main.gui", menuText);
    }
    vxUserInterfaceManagerLocal& m = uiManagerLocal;
    int Refs(vxUserInterface* gui) { return static_cast<vxUserInterfaceLocal*>(gui)->GetRefs(); }
};

// FindGui's flags after the path are load, unique and force sharing, in that order. Three GUIs are
// listed after the first four calls: one shared HUD and two menu copies.
TEST_F(GuiManagerTest, FindGuiSharesPlainGuisAndCopiesInteractiveOnes) {
    vxUserInterface* hud1 = m.FindGui("guis/hud.gui", true);
    // Paths match without regard to case, so this call finds the HUD already listed.
    vxUserInterface* hud2 = m.FindGui("GUIS/HUD.gui", true);
    EXPECT_EQ(hud1, hud2);
    EXPECT_EQ(Refs(hud1), 2);

    vxUserInterface* menu1 = m.FindGui("guis/menu.gui", true);
    vxUserInterface* menu2 = m.FindGui("guis/menu.gui", true);
    EXPECT_NE(menu1, menu2);
    EXPECT_EQ(m.NumGuis(), 3);

    vxUserInterface* unique = m.FindGui("guis/hud.gui", true, true);
    EXPECT_NE(unique, hud1);
    EXPECT_TRUE(unique->IsUniqued());
    // Forcing shares the first listed copy, even an interactive one.
    EXPECT_EQ(m.FindGui("guis/menu.gui", true, true, true), menu1);
    EXPECT_EQ(Refs(menu1), 2);
    // No file was added under this path and no GUI is listed for it, so forcing has nothing to
    // share. A new GUI comes back, and forcing wins over the unique flag.
    vxUserInterface* forcedNew = m.FindGui("guis/other.gui", true, true, true);
    ASSERT_NE(forcedNew, nullptr);
    EXPECT_FALSE(forcedNew->IsUniqued());

    const int listed = m.NumGuis();
    // Neither a lookup that may not load nor an empty path may leave an entry in the list.
    EXPECT_EQ(m.FindGui("guis/notyet.gui", false), nullptr);
    EXPECT_EQ(m.FindGui("", true), nullptr);
    EXPECT_EQ(m.NumGuis(), listed);
}

// BeginLevelLoad drops the counts, FindGui raises them for what the new map uses, and EndLevelLoad
// frees what stayed at zero. The HUD ends at 1, not 2, which shows that the old count was dropped.
TEST_F(GuiManagerTest, LevelLoadFreesWhatTheMapNoLongerUses) {
    m.FindGui("guis/main.gui", true);  // a menu: kept through level loads
    m.FindGui("guis/hud.gui", true);
    m.FindGui("guis/menu.gui", true);
    m.BeginLevelLoad();
    vxUserInterface* reused = m.FindGui("guis/hud.gui", true);  // the new map uses the HUD again
    EXPECT_EQ(Refs(reused), 1);
    m.EndLevelLoad();
    ASSERT_EQ(m.NumGuis(), 2);
    EXPECT_STREQ(m.GetGui(0)->Name(), "guis/main.gui");
    EXPECT_EQ(m.GetGui(1), reused);
}

TEST_F(GuiManagerTest, ReloadTakesOnlyChangedFiles) {
    m.Touch("guis/hud.gui");
    m.Touch("guis/menu.gui");
    m.Touch("guis/gone.gui");  // its time reads as -1
    testCommon.printed.clear();
    // The missing file reads as the same time on both occasions, so it counts as unchanged too.
    m.Reload(false);
    EXPECT_EQ(testCommon.printed, "");
    files.files["guis/hud.gui"].time = 200;
    m.Reload(false);
    EXPECT_EQ(testCommon.printed, "reloading guis/hud.gui.\n");
    testCommon.printed.clear();
    m.Reload(false);  // its stored time followed the file
    EXPECT_EQ(testCommon.printed, "");
    m.Reload(true);
    // A forced reload ignores the times and takes the GUIs in list order, even the one without a
    // file.
    EXPECT_EQ(testCommon.printed, "reloading guis/hud.gui.\nreloading guis/menu.gui.\nreloading guis/gone.gui.\n");
    EXPECT_EQ(m.NumGuis(), 3);
}

TEST_F(GuiManagerTest, ListGuisWithNoneAndTwo) {
    testCommon.printed.clear();
    m.ListGuis();
    EXPECT_EQ(testCommon.printed,
              "\n   size   refs   name\n===========\n  0 total Guis ( 0 copies, 0 unique ), 0.00 total Mbytes\n");
    m.FindGui("guis/menu.gui", true);
    m.FindGui("guis/hud.gui", true);
    m.FindGui("guis/hud.gui", true);
    testCommon.printed.clear();
    m.ListGuis();
    // Sizes depend on the build, so their digits stay open; regex_match still requires the whole
    // printed text to fit.
    const std::regex listing(
        "\n   size   refs   name\n"
        " *[0-9]+\\.[0-9]k    1 \\(unique\\) guis/menu.gui \\( 0 transitions \\)\n"
        " *[0-9]+\\.[0-9]k    2 \\(copy\\) guis/hud.gui \\( 0 transitions \\)\n"
        "===========\n  2 total Guis \\( 1 copies, 1 unique \\), 0\\.0[0-9] total Mbytes\n");
    EXPECT_TRUE(std::regex_match(testCommon.printed, listing)) << testCommon.printed;
}

TEST_F(GuiManagerTest, PrecacheLinesAllocAndDeAlloc) {
    m.Touch("guis/hud.gui");
    m.Touch("guis/main.gui");
    testCommon.printed.clear();
    m.WritePrecacheCommands(nullptr);
    EXPECT_EQ(testCommon.printed, "touchGui guis/hud.gui\ntouchGui guis/main.gui\n");

    vxUserInterface* loose = m.Alloc();
    m.DeAlloc(loose);  // never listed: left alone
    EXPECT_EQ(m.NumGuis(), 2);
    // DeAlloc did not free the unlisted GUI, so the test must delete it itself.
    delete loose;
    // Removing the first entry moves the menu down to index 0.
    m.DeAlloc(m.GetGui(0));
    ASSERT_EQ(m.NumGuis(), 1);
    EXPECT_STREQ(m.GetGui(0)->Name(), "guis/main.gui");
    m.DeAlloc(nullptr);

    vxListGUI* list = m.AllocListGUI();
    EXPECT_NE(list, nullptr);
    m.FreeListGUI(list);
}

}  // namespace
