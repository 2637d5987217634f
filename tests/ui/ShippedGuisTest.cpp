// The shipped game folder's GUIs through the parser and the window layer: what the player's keys
// and named events make them draw.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/ui/GuiFiles.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/ListWindow.h"

namespace {

class ShippedGuisTest : public vxWidgetTest {
protected:
    // Parses base/guis/<file> as the GUI's source "guis/<file>".
    void LoadShipped(const char* file) {
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/guis/" + file);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_FALSE(text.str().empty()) << file;
        const std::string source = std::string("guis/") + file;
        gui.SetSourceFile(source.c_str());
        ASSERT_TRUE(ParseGuiText(gui, &dc, text.str(), source.c_str()));
    }
    // Every text the whole GUI draws at a time.
    std::vector<vxDrawnText> DrawAt(int time) {
        gui.SetTime(time);
        gui.StateChanged(time);
        dc.drawn.clear();
        desktop->Redraw(0.0f, 0.0f);
        return dc.drawn;
    }
    static bool Drew(const std::vector<vxDrawnText>& drawn, const std::string& text) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const vxDrawnText& d) { return d.text == text; });
    }

    // The games' level images are looked for, and not found, through the file system.
    vxMemoryGuiFiles files;
    vxScopedGlobal<vxFileSystem> fsGuard{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFsGuard{vxLib::fileSystem, &files};
};

// Every shipped GUI ends each statement with ";": no command word is ever taken as another's
// parameter, and each statement keeps the parameters it was written with.
TEST_F(ShippedGuisTest, EveryShippedGuiEndsItsStatements) {
    const std::filesystem::path root = std::filesystem::path(VX_SOURCE_DIR) / "base";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "guis")) {
        if (entry.path().extension() != ".gui") {
            continue;
        }
        const std::string relative = std::filesystem::relative(entry.path(), root / "guis").string();
        SCOPED_TRACE(relative);
        testCommon.Reset();
        desktop = new vxWindow(&gui);
        desktop->SetName("Desktop");
        gui.SetDesktop(desktop);
        LoadShipped(relative.c_str());
        for (const std::string& w : testCommon.warnings) {
            EXPECT_EQ(w.find("command word"), std::string::npos) << w;
            EXPECT_EQ(w.find("incorrect number of parameters"), std::string::npos) << w;
        }
        files++;
    }
    EXPECT_GE(files, 19);
}

// The match's overlays are drawn over the player's view and activated there (an active desktop
// draws the mouse cursor): none may show the menu's cursor in the game.
TEST_F(ShippedGuisTest, TheMatchsOverlaysDrawNoCursorOverTheGame) {
    for (const char* file : {"hud.gui", "mphud.gui", "chat.gui", "scoreboard.gui", "spectate.gui"}) {
        SCOPED_TRACE(file);
        desktop = new vxWindow(&gui);
        desktop->SetName("Desktop");
        gui.SetDesktop(desktop);
        LoadShipped(file);
        EXPECT_NE(desktop->GetFlags() & WIN_NOCURSOR, 0u);
    }
}

// "Refresh LAN" and "Refresh internet" choose the scan and send "UpdateServers".
TEST_F(ShippedGuisTest, TheServerBrowsersRefreshButtonsSendTheirCommand) {
    LoadShipped("mainmenu.gui");
    const struct {
        const char* button;
        const char* lanSet;
    } buttons[] = {{"RefreshLAN", "1"}, {"RefreshInternet", "0"}};
    for (const auto& b : buttons) {
        vxWindow* button = Widget<vxWindow>(b.button);
        ASSERT_NE(button, nullptr) << b.button;
        gui.SetStateString("lanSet", "x");
        button->ClearCommandText();
        button->RunScript(ON_ACTION);
        EXPECT_STREQ(button->GetCommandText().c_str(), "UpdateServers") << b.button;
        EXPECT_STREQ(gui.GetStateString("lanSet"), b.lanSet) << b.button;
    }
}

// The player writes a notice's text into "itemtext<line>" and sends "itemPickup<line>": the line
// shows its text from then on for a few seconds, then goes.
TEST_F(ShippedGuisTest, TheHudShowsAPickupNoticeForAFewSeconds) {
    LoadShipped("hud.gui");
    for (int line = 1; line <= 5; line++) {
        const std::string text = "Armour shard " + std::to_string(line);
        const int taken = 10000 * line;
        gui.SetStateString(("itemtext" + std::to_string(line)).c_str(), text.c_str());
        EXPECT_FALSE(Drew(DrawAt(taken - 100), text)) << "not before it is taken: line " << line;
        gui.SetTime(taken);
        gui.HandleNamedEvent(("itemPickup" + std::to_string(line)).c_str());
        EXPECT_TRUE(Drew(DrawAt(taken + 16), text)) << "line " << line;
        EXPECT_TRUE(Drew(DrawAt(taken + 2000), text)) << "line " << line;
        EXPECT_FALSE(Drew(DrawAt(taken + 4000), text)) << "gone again: line " << line;
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

// The rows' cells drawn by a list: each a text of its own, in a column wider than "minWidth",
// left to right inside the list, none running into the next.
void ExpectCellsInColumns(const std::vector<vxDrawnText>& drawn, vxListWindow* list,
                          const std::vector<std::string>& cells, float minWidth) {
    ASSERT_NE(list, nullptr);
    std::vector<vxRectangle> rects;
    for (const std::string& cell : cells) {
        const auto it = std::find_if(drawn.begin(), drawn.end(), [&](const vxDrawnText& d) { return d.text == cell; });
        ASSERT_TRUE(it != drawn.end()) << cell << " drawn as a cell of its own";
        rects.push_back(it->rect);
    }
    const float right = list->textRect.x + list->textRect.w;
    for (size_t i = 0; i < rects.size(); i++) {
        EXPECT_GT(rects[i].w, minWidth) << cells[i];
        EXPECT_LE(rects[i].x + rects[i].w, right + 0.5f) << cells[i];
        if (i > 0) {
            EXPECT_LE(rects[i - 1].x + rects[i - 1].w, rects[i].x) << cells[i - 1] << " stops before " << cells[i];
        }
    }
}

// The player fills the e-mail list with "sender<tab>subject<tab>date" lines: each cell draws in
// a column of its own.
TEST_F(ShippedGuisTest, ThePdasEmailListDrawsSenderSubjectAndDateInColumns) {
    LoadShipped("pda.gui");
    gui.SetStateString("listPDAEmail_item_0", "The engine\tWelcome\t01/01/2027");
    ExpectCellsInColumns(DrawAt(100), Widget<vxListWindow>("EmailList"), {"The engine", "Welcome", "01/01/2027"},
                         60.0f);
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

// The session fills the main menu's saves with "name<tab>date<tab>time" rows: the name, the date
// and the time each draw in a column of their own, the date and time wide enough for their text.
TEST_F(ShippedGuisTest, TheMainMenusSavesListDrawsNameDateAndTimeInColumns) {
    LoadShipped("mainmenu.gui");
    gui.SetStateString("loadgame_item_0", "AutoSave__Two_Rooms\t01/01/2027\t10:56am");
    ExpectCellsInColumns(DrawAt(100), Widget<vxListWindow>("LoadList"),
                         {"AutoSave__Two_Rooms", "01/01/2027", "10:56am"}, 40.0f);
    // The menu's games warn of their level images, which the test's files do not hold.
    for (const std::string& w : testCommon.warnings) {
        EXPECT_EQ(w.find("LoadList"), std::string::npos) << w;
    }
}

}  // namespace
