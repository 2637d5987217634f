// The PDA screens: the tip without a PDA, opening and closing with the inventory page and the
// saved selections, the newest-first list with its viewed marks and selections out of range,
// the media lists with their "not found" entries, and the GUI commands with the tokens put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "tests/game/player/PdaTestSupport.h"

namespace {

using pdatest::PdaTest;

// Runs the player's PDA code against GUI doubles and checks what reaches them. The constructor
// declares a few PDAs, a video, an audio log and an e-mail; a test then fills the inventory
// directly, writes into the PDA GUI's state the selection keys a user would change, calls the
// player, and reads the result from state keys, named events and player fields. The GUIs keep
// their state between calls, so the later steps of a test build on the earlier ones unless the
// state is cleared.
class PlayerPdaTest : public PdaTest {
protected:
    // The lab PDA names an audio log, lost, and an e-mail, gone, that have no declaration here;
    // the media test needs them for its placeholder rows. Only lab has a clearance, so a "Red"
    // seen on another PDA must come from it.
    PlayerPdaTest() {
        decls.Define(DECL_VIDEO, "vid1", "{ name \"First\" video mat_vid audio snd_vid info \"i\" preview pre }");
        decls.Define(DECL_AUDIO, "log1", "{ name \"Log\" audio snd_log info \"about\" preview p }");
        decls.Define(DECL_EMAIL, "mail1", "{ subject \"Hello\" text { \"Dear Ann\" } from bob date \"1/2\" }");
        decls.Define(DECL_PDA, "personal", "{ name \"Mine\" icon guis/me title Player }");
        decls.Define(DECL_PDA, "lab",
                     "{ name \"Lab\" fullname \"Ann Smith\" post Lab title Dr security \"Red\" "
                     "pda_audio log1 pda_audio lost pda_email mail1 pda_email gone }");
        decls.Define(DECL_PDA, "dock", "{ name \"Dock\" title Boss }");
        player->health = 100;
    }
    // Writes the names straight into the inventory, so none of the announcements of GivePDA run.
    // The order matters: the tests expect personal at index 0 and work out list rows from the
    // other indices.
    void Hold(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            inv().pdas.Append(name);
        }
    }
    // Runs one command of GUI script text; the token left next, "" for none.
    bool Command(const char* text, std::string* next = nullptr, vxEntity* entityGui = nullptr) {
        vxLexer src;
        src.LoadMemory(text, static_cast<int>(strlen(text)), "gui");
        const bool taken = player->HandleSingleGuiCommand(entityGui, &src);
        vxToken token;
        // Reads on from the same lexer the command used, so a token that was put back shows up
        // here.
        if (next) {
            *next = src.ReadToken(&token) ? token.c_str() : "";
        }
        return taken;
    }
    const char* Key(const char* key) const { return pdaGui.state.GetString(key); }
};

TEST_F(PlayerPdaTest, WithoutAPdaTheTipShowsOnceAndThePdaStaysClosed) {
    player->spawnArgs.Set("text_noPDA", "You have no PDA");
    player->TogglePDA();
    // The second call finds tipUp set and must not raise the window again, hence the single event
    // below.
    player->TogglePDA();
    EXPECT_FALSE(player->pdaOpen);
    EXPECT_EQ(hud.namedEvents, std::vector<std::string>{"tipWindowUp"});
    EXPECT_STREQ(hud.state.GetString("tip"), "You have no PDA");
    EXPECT_TRUE(player->tipUp);
    // Without a PDA GUI nothing happens at all.
    player->pdaGui = nullptr;
    // Lowered again so that tipUp cannot be the reason why the event count stays at one.
    player->tipUp = false;
    player->TogglePDA();
    EXPECT_EQ(hud.namedEvents.size(), 1u);
}

TEST_F(PlayerPdaTest, OpeningFillsTheInventoryPageAndClosingKeepsTheSelections) {
    Hold({"personal"});
    inv().items.Append(new vxDict(Keys({{"inv_name", "Key"}, {"inv_icon", "key.tga"}, {"inv_id_7", "k7"}})));
    // Counts towards inv_count, but an item with inv_pda gets no name on the page. Its slot must
    // still be written, or the stale text set below would stay visible.
    inv().items.Append(new vxDict(Keys({{"inv_name", "Pda item"}, {"inv_pda", "1"}})));
    inv().weaponBits = (1 << PISTOL) | (1 << 9);
    // Opening copies the saved selections into the GUI; closing reads them back from there.
    inv().selVideo = 0;
    inv().selEmail = 3;
    pdaGui.state.Set("inv_name_1", "stale");
    player->TogglePDA();
    EXPECT_TRUE(player->pdaOpen);
    EXPECT_STREQ(Key("inv_count"), "2");
    EXPECT_STREQ(Key("inv_name_0"), "Key");
    EXPECT_STREQ(Key("inv_id_0"), "k7");
    EXPECT_STREQ(Key("inv_name_1"), "");
    EXPECT_STREQ(Key("weapon1"), "1");
    // Owned, but the player's definition names no weapon 9.
    EXPECT_STREQ(Key("weapon9"), "0");
    EXPECT_STREQ(Key("listPDAEmail_sel_0"), "3");
    EXPECT_EQ(hud.namedEvents, (std::vector<std::string>{"pdaPickupHide", "videoPickupHide"}));
    EXPECT_EQ(pdaGui.namedEvents, std::vector<std::string>{"playerPDAActive"});

    // Changes made in the GUI while the PDA is open reach the inventory only through the closing
    // call.
    pdaGui.state.Set("listPDAVideo_sel_0", "2");
    pdaGui.state.Set("listPDAAudio_sel_0", "4");
    player->TogglePDA();
    EXPECT_FALSE(player->pdaOpen);
    EXPECT_EQ(inv().selVideo, 2);
    EXPECT_EQ(inv().selAudio, 4);
}

TEST_F(PlayerPdaTest, ListShowsTheNewestFirstAndMarksViewedOnes) {
    Hold({"personal", "lab", "dock"});
    // Row 0 is the personal PDA; the others run backwards, so row r shows inventory index count -
    // r. With three PDAs row 1 is index 3 - 1 = 2 (dock) and row 2 is index 1 (lab).
    pdaGui.state.Set("listPDA_sel_0", "1");
    player->UpdatePDAInfo(false);
    // Selection 1 of three is the inventory's third PDA.
    EXPECT_STREQ(Key("pda_title"), "Boss");
    EXPECT_STREQ(Key("listPDA_item_0"), "Mine");
    EXPECT_STREQ(Key("listPDA_item_1"), "Dock");
    EXPECT_STREQ(Key("listPDA_item_2"), "Lab");
    // The viewed bits go by inventory index, not by row: row 1 sets bit 2. That way a new PDA,
    // which shifts the rows, leaves the marks on the right ones.
    EXPECT_EQ(inv().pdasViewed[0], 1 << 2);

    pdaGui.state.Set("listPDA_sel_0", "2");
    player->UpdatePDAInfo(true);
    EXPECT_STREQ(Key("pda_title"), "Dr");
    EXPECT_STREQ(Key("pda_name"), "Ann Smith");
    EXPECT_STREQ(Key("pda_location"), "Lab");
    EXPECT_STREQ(Key("pda_personal"), "0");
    // Dock was marked by the update before this one, so its row now carries the ^8 prefix. Lab is
    // marked in this update and still shows its plain name.
    EXPECT_STREQ(Key("listPDA_item_1"), "^8Dock");
    EXPECT_STREQ(Key("listPDA_item_2"), "Lab");
    EXPECT_STREQ(Key("PDASecurityClearance"), "Red");

    // The personal PDA takes the clearance of the PDAs that have one.
    pdaGui.state.Set("listPDA_sel_0", "-1");
    player->UpdatePDAInfo(false);
    EXPECT_STREQ(Key("pda_title"), "Player");
    EXPECT_STREQ(Key("PDASecurityClearance"), "Red");
    // A selection of -1 is turned into row 0 and written back, which is why bit 0 is set as well.
    EXPECT_STREQ(Key("listPDA_sel_0"), "0");
    EXPECT_EQ(inv().pdasViewed[0], (1 << 0) | (1 << 1) | (1 << 2));
}

TEST_F(PlayerPdaTest, SelectionsBeyondTheListMarkNothing) {
    Hold({"personal", "lab", "dock"});
    // With three PDAs row 4 would give index 3 - 4 = -1, and 200 would give -197. The smallest int
    // would overflow the same subtraction, so the range has to be checked before the index is
    // worked out. Unlike -1, the value -5 does not fall back to row 0.
    for (const char* sel : {"4", "200", "-5", "-2147483648", "2147483647"}) {
        SCOPED_TRACE(sel);
        // Without this the title or selection of the pass before could hide a wrong result.
        pdaGui.state.Clear();
        pdaGui.state.Set("listPDA_sel_0", sel);
        player->UpdatePDAInfo(true);
        EXPECT_EQ(inv().pdasViewed[0], 0);
        EXPECT_STREQ(Key("pda_title"), "");
        EXPECT_STREQ(Key("listPDA_item_1"), "Dock");
    }
}

TEST_F(PlayerPdaTest, MediaListsWithNotFoundEntries) {
    Hold({"personal", "lab"});
    inv().videos.Append("vid1");
    // No declaration has this name. It still takes a row, so a row number stays the index into the
    // inventory's videos.
    inv().videos.Append("ghost");
    player->UpdatePDAInfo(true);
    EXPECT_STREQ(Key("listPDAVideo_item_0"), "First");
    EXPECT_STREQ(Key("listPDAVideo_item_1"), "Video CD ghost not found");
    EXPECT_STREQ(Key("PDAVideoTitle"), "First");
    EXPECT_STREQ(Key("PDAVideoVid"), "mat_vid");
    EXPECT_STREQ(player->pdaVideoWaveName.c_str(), "snd_vid");
    // Selecting the placeholder row must also empty the player's stored video name, or the play
    // command could start a video that is not the one selected.
    pdaGui.state.Set("listPDAVideo_sel_0", "1");
    player->UpdatePDAInfo(false);
    EXPECT_STREQ(Key("PDAVideoIcon"), "sound/vo/video/welcome.tga");
    EXPECT_STREQ(player->pdaVideoName.c_str(), "");

    // With two PDAs row 1 is index 2 - 1 = 1, the lab.
    pdaGui.state.Set("listPDA_sel_0", "1");
    player->UpdatePDAInfo(true);
    EXPECT_STREQ(Key("listPDAAudio_item_0"), "Log");
    // The placeholder carries the row number and not the name lost, and it counts in
    // audioLogCount.
    EXPECT_STREQ(Key("listPDAAudio_item_1"), "Audio Log 1 not found");
    EXPECT_STREQ(Key("audioLogCount"), "2");
    EXPECT_STREQ(Key("PDAAudioTitle"), "Log");
    EXPECT_STREQ(player->pdaAudioName.c_str(), "snd_log");
    // Sender, subject and date are split by tabs into the columns of the list; the placeholder
    // keeps both tabs.
    EXPECT_STREQ(Key("listPDAEmail_item_0"), "bob\tHello\t1/2");
    EXPECT_STREQ(Key("listPDAEmail_item_1"), "-\tEmail 1 not found\t-");
    EXPECT_STREQ(Key("PDAEmailTitle"), "Hello");
    // The video list of the personal PDA was emptied.
    EXPECT_STREQ(Key("listPDAVideo_item_0"), "");

    // An audio selection past the list selects nothing.
    pdaGui.state.Set("listPDAAudio_sel_0", "2");
    // Row 1 exists but is the placeholder, so it shows no title either.
    pdaGui.state.Set("listPDAEmail_sel_0", "1");
    player->UpdatePDAInfo(false);
    EXPECT_STREQ(Key("PDAAudioTitle"), "");
    EXPECT_STREQ(Key("PDAAudioIcon"), "sound/vo/video/welcome.tga");
    EXPECT_STREQ(player->pdaAudioName.c_str(), "");
    EXPECT_STREQ(Key("PDAEmailTitle"), "");
    // Entity definitions are not one of the media kinds listed here, so the call adds no rows and
    // returns 0.
    EXPECT_EQ(player->AddGuiPDAData(DECL_ENTITYDEF, "listPDAVideo", Pda("lab"), &pdaGui), 0);
}

TEST_F(PlayerPdaTest, AddHealthTakesAtMostTenFromTheCharge) {
    vxGuiDouble stationGui;
    vxEntity station;
    station.GetRenderEntity()->gui[0] = &stationGui;
    const struct {
        const char* charge;
        int health;
        int healthAfter;
        const char* chargeAfter;
    } cases[] = {
        {"25", 50, 60, "15"},
        {"7", 50, 57, "0"},
        {"25", 100, 100, "25"},
        {"25", 95, 100, "15"},
        // A negative charge is no charge: it takes no health.
        {"-5", 50, 50, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charge);
        station.spawnArgs.Set("gui_parm1", c.charge);
        stationGui.state.Clear();
        player->health = c.health;
        EXPECT_TRUE(Command("addhealth", nullptr, &station));
        EXPECT_EQ(player->health, c.healthAfter);
        EXPECT_STREQ(station.spawnArgs.GetString("gui_parm1"), c.chargeAfter);
        // The old charge is the default, so the full-health row passes whether or not the GUI was
        // written.
        EXPECT_STREQ(stationGui.state.GetString("gui_parm1", c.charge), c.chargeAfter);
    }
    player->health = 50;
    // Without a station entity the command is still taken but has no charge to draw on.
    EXPECT_TRUE(Command("addhealth"));
    EXPECT_EQ(player->health, 50);
    // The GUI is a local of this test, so the station must not still point at it when it is
    // destroyed.
    station.GetRenderEntity()->gui[0] = nullptr;
}

TEST_F(PlayerPdaTest, CommandsTakenAndPutBack) {
    Hold({"personal"});
    inv().videos.Append("vid1");
    // The rows below share this one open PDA, so their order counts and CLOSE comes last.
    player->TogglePDA();
    ASSERT_TRUE(player->pdaOpen);
    const struct {
        const char* text;
        bool taken;
        const char* next;
    } cases[] = {
        {"updatePDA ; x", true, ";"},
        {"updatepda2", true, ""},
        {"stoppdavideo", true, ""},
        {"playpdavideo next", false, "playpdavideo"},
        {"playpdaaudio", true, ""},
        {"stoppdaaudio", true, ""},
        {"other", false, "other"},
        {";", false, ""},
        {"", false, ""},
        {"CLOSE", false, "CLOSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string next;
        EXPECT_EQ(Command(c.text, &next), c.taken);
        EXPECT_EQ(next, c.next);
    }
    // Closed by the end, although CLOSE was reported as not taken and put back.
    EXPECT_FALSE(player->pdaOpen);
    EXPECT_STREQ(Key("listPDAVideo_sel_0"), "0");
}

}  // namespace
