// The player's save record: save, restore and save give the same bytes; the stored bytes of a
// small player against a golden file; the view kept across a load; the save notice; every
// count, an overlong toggle name and every truncation refused through the save-game error; the
// movement keys a map may set; the dictionary carried across a map change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "game/SysCvar.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/physics/ClipModelTestAccess.h"
#include "tests/game/player/PlayerSaveTestSupport.h"
#include "tests/support/CVarSnapshot.h"
#include "tests/support/MemoryFiles.h"

namespace {

// A saved preference a map must not change, and a movement variable outside the game's own.
vxCVar pm_testArchived("pm_testArchived", "5", CVF_GAME | CVF_ARCHIVE | CVF_INTEGER, "test: archived");
vxCVar pm_testEngine("pm_testEngine", "6", CVF_SYSTEM | CVF_INTEGER, "test: not the game's");

std::vector<char> LittleEndian(int value) {
    const uint32_t u = static_cast<uint32_t>(value);
    return {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff), static_cast<char>((u >> 16) & 0xff),
            static_cast<char>(u >> 24)};
}

size_t Find(const std::vector<char>& bytes, const std::string& text) {
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(at, bytes.end()) << text;
    return at - bytes.begin();
}

void Put(std::vector<char>& bytes, size_t at, int value) {
    const std::vector<char> le = LittleEndian(value);
    std::copy(le.begin(), le.end(), bytes.begin() + at);
}

class PlayerSaveTest : public MapEntityTest {
protected:
    PlayerSaveTest() {
        vxThread::Restart();
        std::ifstream defs(std::string(VX_SOURCE_DIR) + "/base/script/vorn_defs.script");
        std::stringstream defsText;
        defsText << defs.rdbuf();
        files.files["script/vorn_defs.script"] = defsText.str();
        game.program = &program;
        game.gameState = GAME_STATE_RUNNING;
        game.time = 1000;
        // The inventory's persistent keys name the ammunition types; the gifts need the weapons.
        game.defs["ammo_types"] = Keys({{"ammo_none", "0"}, {"ammo_bullets", "1"}});
        game.defs["ammo_names"] = Keys({{"ammo_bullets", "Bullets"}});
        game.defs["weapon_fists"] = Keys({});
        game.defs["weapon_gun"] = Keys({{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}});
        program.Startup(nullptr);
        program.CompileText("player.script", PLAYER_SCRIPT, false);
    }
    ~PlayerSaveTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        for (int i = 0; i < MAX_CLIENTS; i++) {
            game.clientPersistentInfo[i].Clear();
        }
        vxThread::Restart();
        game.program = nullptr;
    }

    // Takes the slot given, as the game's table does for a loaded or spawned entity.
    void Register(vxEntity* ent, int slot) {
        game.spawnArgs.Set("spawn_entnum", std::to_string(slot).c_str());
        game.RegisterEntity(ent);
    }
    vxPlayer* NewPlayer(int slot) {
        vxPlayer* p = new vxPlayer;
        Register(p, slot);
        EXPECT_TRUE(p->scriptObject.SetType("test_player"));
        return p;
    }

    // A player with something in every list and most groups off their defaults.
    void Fill(vxPlayer& p) {
        p.viewAngles = vxAngles(10.0f, 30.0f, 0.0f);
        p.spawnAngles = vxAngles(0.0f, 90.0f, 0.0f);
        p.noClip = true;
        p.animMoveType = 3;
        p.facingRealignPending = true;
        p.stateBits = 0x81;
        p.projectileVariants[5] = 2;
        p.heartRateInterp.Init(100.0f, 200.0f, 70.0f, 90.0f);
        p.currentWeapon = 1;
        p.idealWeapon = 1;
        p.numLives = 3;
        p.score = 1200;
        p.kickDefName = "kick_default";
        p.baseSkinName = "skins/blue";
        p.cameraDist = 420.0f;
        p.commonEnemy = 77;
        p.weapon.SetSpawnId(0x12345);

        vxPlayerInventory& inv = p.inventory;
        inv.maxHealth = 100;
        inv.armor = 40;
        inv.weaponBits = 3;
        inv.ammo[1] = 25;
        inv.clip[1] = 8;
        vxDict* item = new vxDict;
        item->Set("inv_name", "itemMARK");
        inv.items.Append(item);
        inv.pdas.Append("pdaMARK");
        inv.pdaSecurity.Append("secMARK");
        inv.videos.Append("vidMARK");
        inv.emails.Append("mailMARK");
        inv.pickupNotices.Append({"noticeName", "iconMARK"});
        inv.objectives.Append({"title", "text", "shotMARK"});
        inv.levelTriggers.Append({"levelMARK", "trigger"});
        inv.weapInSlot[0] = 1;

        vxAASLocation loc;
        loc.areaNum = 0x5a5a1234;
        loc.pos = vxVec3(1.0f, 2.0f, 3.0f);
        p.aasLocations.Append(loc);

        vxWeaponToggle toggle;
        vxStr::Copynz(toggle.name, "weapontoggle_MARK", sizeof(toggle.name));
        toggle.toggleList.Append(1);
        toggle.toggleList.Append(2);
        p.weaponToggles.Set(toggle.name, toggle);
    }

    // Restores the bytes into the table's first object, as a load does; the record's errors
    // reach the caller (and free what the load made).
    // The table's player, made and listed, its own record not yet read.
    vxPlayer* MadeInTable(vxRestoreGame& restore, int slot) {
        restore.CreateObjects();
        vxPlayer* b = static_cast<vxPlayer*>(restore.GetObject(1));
        Register(b, slot);
        EXPECT_TRUE(b->scriptObject.SetType("test_player"));
        return b;
    }
    vxPlayer* RestoreIntoTable(vxRestoreGame& restore, int slot) {
        vxPlayer* b = MadeInTable(restore, slot);
        b->vxPlayer::Restore(&restore);
        return b;
    }

    // The error of restoring the bytes into a fresh, unlisted player; empty when it loads.
    std::string RestoreError(const std::vector<char>& bytes) {
        vxPlayer b;
        b.scriptObject.SetType("test_player");
        const std::string error = ErrorOf([&] {
            vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
            vxRestoreGame restore(&in);
            restore.CreateObjects();
            b.vxPlayer::Restore(&restore);
            restore.DeleteObjects();
        });
        // A load that failed inside the physics record left it naming an object it destroyed.
        b.physics.SetSelf(&b);
        return error;
    }

    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    vxScriptProgram program;
};

TEST_F(PlayerSaveTest, SaveRestoreSaveGivesTheSameBytes) {
    vxPlayer* p = NewPlayer(0);
    Fill(*p);
    vxEntity* cam = new vxPlayer;  // any entity will do
    Register(cam, 40);
    p->externalCamera = cam;
    p->screenView.SetPlayerEntity(p);
    p->physics.SetSelf(p);
    const std::vector<char> first = PlayerRecord(*p, {p, cam});
    // The fuzz seeds: point VX_PLAYER_SAVE_OUT at a folder outside the tree and copy its files
    // into tests/data/fuzz/player_restore/.
    if (const char* out = getenv("VX_PLAYER_SAVE_OUT")) {
        std::ofstream(std::string(out) + "/full.save", std::ios::binary).write(first.data(), first.size());
        const std::vector<char> small = PlayerRecord(vxPlayer(), {});
        std::ofstream(std::string(out) + "/fresh.save", std::ios::binary).write(small.data(), small.size());
    }

    vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxPlayer* b = static_cast<vxPlayer*>(restore.GetObject(1));
    vxEntity* c = static_cast<vxEntity*>(restore.GetObject(2));
    Register(b, 1);
    Register(c, 41);
    ASSERT_TRUE(b->scriptObject.SetType("test_player"));
    b->vxPlayer::Restore(&restore);

    EXPECT_EQ(PlayerRecord(*b, {b, c}), first);
    EXPECT_EQ(b->externalCamera.GetEntity(), c);
    EXPECT_EQ(b->screenView.player.GetEntity(), b);
    EXPECT_EQ(b->PhysicsObject(), &b->physics);
    EXPECT_EQ(b->stateBits, 0x81);
    EXPECT_EQ(b->numLives, 3);
    EXPECT_EQ(b->weapon.GetSpawnId(), 0x12345);
    ASSERT_EQ(b->inventory.items.Num(), 1);
    EXPECT_STREQ(b->inventory.items[0]->GetString("inv_name"), "itemMARK");
    EXPECT_EQ(b->inventory.objectives[0].screenshot, "shotMARK");
    ASSERT_EQ(b->aasLocations.Num(), 1);
    EXPECT_EQ(b->aasLocations[0].areaNum, 0x5a5a1234);
    const vxWeaponToggle* toggle = b->weaponToggles.Get("weapontoggle_MARK");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->toggleList.Num(), 2);
    EXPECT_EQ(toggle->toggleList[1], 2);
}

// The stored bytes of a small player. After a deliberate change of the record, regenerate the
// file with VX_PLAYER_GOLDEN_OUT=<folder outside the tree> and copy save_small.bin from there
// into tests/data/game/player/.
TEST_F(PlayerSaveTest, ASmallPlayerGivesTheGoldenBytes) {
    vxPlayer* p = NewPlayer(0);
    p->viewAngles = vxAngles(10.0f, 30.0f, 0.0f);
    p->stateBits = 0x81;
    p->numLives = 2;
    p->score = 500;
    p->inventory.pdas.Append("pda_intro");
    vxWeaponToggle toggle;
    vxStr::Copynz(toggle.name, "weapontoggle1", sizeof(toggle.name));
    toggle.toggleList.Append(0);
    toggle.toggleList.Append(1);
    p->weaponToggles.Set(toggle.name, toggle);
    const std::vector<char> record = PlayerRecord(*p, {p});
    if (const char* out = getenv("VX_PLAYER_GOLDEN_OUT")) {
        std::ofstream(std::string(out) + "/save_small.bin", std::ios::binary).write(record.data(), record.size());
    }
    std::ifstream golden(std::string(VX_TEST_DATA) + "/game/player/save_small.bin", std::ios::binary);
    const std::vector<char> expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record, expected);

    // What the layout fixes beside the golden: the toggle at the end of group 14, the stamina
    // variable's float before it, the one byte of the state bits after the gib direction.
    const size_t toggleAt = Find(record, "weapontoggle1");
    const std::vector<char> one = LittleEndian(1);
    ASSERT_GE(toggleAt, 12u);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), record.begin() + toggleAt - 8)) << "one toggle";
    float stamina;
    memcpy(&stamina, record.data() + toggleAt - 12, 4);
    EXPECT_EQ(stamina, pm_stamina.GetFloat());
}

TEST_F(PlayerSaveTest, ARestoreKeepsTheViewAnglesAndClearsTheCommandAngles) {
    vxPlayer* p = NewPlayer(0);
    p->viewAngles = vxAngles(10.0f, 30.0f, 0.0f);
    p->userCmd.angles[0] = 100;
    p->userCmd.angles[1] = 200;
    p->userCmd.angles[2] = 300;
    p->userCmd.flags = 5;
    p->oldFlags = 3;
    p->runHeld = true;
    p->playerScreenX = 12.0f;
    const std::vector<char> record = PlayerRecord(*p, {p});

    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    vxPlayer* b = MadeInTable(restore, 1);
    // The offset as the actor's record brought it back: the side camera turned the view angles
    // after the saved frame set it, so the two differ.
    b->SetViewAnglesOffset(vxAngles(0.0f, -90.0f, 0.0f));
    b->vxPlayer::Restore(&restore);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(b->userCmd.angles[i], 0);
    }
    EXPECT_EQ(b->userCmd.flags, 0);
    EXPECT_EQ(b->oldFlags, 0);
    EXPECT_EQ(b->viewAngles, vxAngles(10.0f, 30.0f, 0.0f));
    // The commands from now on start at zero: with the offset they give what the saved commands
    // and offset gave, and a save of the loaded game holds the saved offset again.
    const float unit = 360.0f / 65536.0f;
    EXPECT_EQ(b->ViewAnglesOffset(), vxAngles(100 * unit, -90.0f + 200 * unit, 300 * unit));
    EXPECT_TRUE(b->spawnAnglesSet);
    EXPECT_FALSE(b->runHeld);
    EXPECT_EQ(b->playerScreenX, 0.0f);
}

// The hit model is made again, and linked where the figure's restore linked it: left out of the
// clip world until the player's next think, the load's first frame traced through the player.
TEST_F(PlayerSaveTest, ARestoredPlayerKeepsItsHitModelLinked) {
    game.clip.Init();
    vxPlayer* p = NewPlayer(0);
    const std::vector<char> record = PlayerRecord(*p, {p});

    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    vxPlayer* b = MadeInTable(restore, 1);
    b->SetHitModel();
    vxClipModelTestAccess::SetBounds(*b->GetHitModel(),
                                     vxBounds(vxVec3(-16.0f, -16.0f, 0.0f), vxVec3(16.0f, 16.0f, 72.0f)));
    b->LinkHitModel();
    ASSERT_TRUE(b->GetHitModel()->IsLinked());
    b->vxPlayer::Restore(&restore);
    ASSERT_NE(b->GetHitModel(), nullptr);
    EXPECT_TRUE(b->GetHitModel()->IsLinked());
    b->UnlinkHitModel();
    game.clip.Shutdown();
}

// The first frame after a load thinks before it draws: the view it reads (the cursor's aim, the
// monsters' on-screen test) is the side view the saved game drew last, at the camera's eased
// position. Without it the aim's pitch fell to 0 and every monster was off screen for a frame.
TEST_F(PlayerSaveTest, ARestoredPlayerHasTheViewTheSavedGameDrewLast) {
    vxPlayer* p = NewPlayer(0);
    p->cameraPrevPos = vxVec3(-350.0f, 12.5f, 80.25f);
    const std::vector<char> record = PlayerRecord(*p, {p});

    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    vxPlayer* b = RestoreIntoTable(restore, 1);
    ASSERT_NE(b->renderView, nullptr);
    EXPECT_EQ(b->renderView->viewOrigin, vxVec3(-350.0f, 12.5f, 80.25f));
    EXPECT_EQ(b->renderView->time, game.time);
    EXPECT_GT(b->renderView->fov_x, 0.0f);
    EXPECT_GT(b->renderView->fov_y, 0.0f);
}

// The charges refill a while after the last refill; a loaded game keeps that time, so they
// refill when the saved game's would, not at the first frame after the load.
TEST_F(PlayerSaveTest, ARestoredPlayerRefillsItsChargesWhenTheSavedOneWould) {
    vxPlayer* p = NewPlayer(0);
    game.time = 100000;
    p->chargeTime = game.time - 16;
    const std::vector<char> record = PlayerRecord(*p, {p});

    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    vxPlayer* b = RestoreIntoTable(restore, 1);
    EXPECT_EQ(b->chargeTime, game.time - 16);
}

// The notice goes on the HUD after the HUD is written: the file never holds its text, neither
// this save's nor an earlier one's (a loaded game would save another HUD than it read).
TEST_F(PlayerSaveTest, SavingShowsTheNoticeOnTheHudAndWritesNoneOfIt) {
    struct vxWrittenHud : vxGuiDouble {
        mutable std::vector<std::string> written;
        bool WriteToSaveGame(vxFile*) const override {
            written.push_back(state.GetString("message", "(none)"));
            return true;
        }
    };
    vxPlayer* p = NewPlayer(0);
    vxWrittenHud hud;
    p->hud = &hud;
    PlayerRecord(*p, {p});
    EXPECT_STREQ(hud.state.GetString("message"), "#str_02916");
    ASSERT_EQ(hud.namedEvents.size(), 1u);
    EXPECT_EQ(hud.namedEvents[0], "Message");
    PlayerRecord(*p, {p});
    EXPECT_EQ(hud.written, (std::vector<std::string>{"(none)", ""}));
    EXPECT_STREQ(hud.state.GetString("message"), "#str_02916");
    p->hud = nullptr;
}

TEST_F(PlayerSaveTest, EveryCountBeyondItsLimitOrTheBytesLeftIsRefused) {
    vxPlayer* p = NewPlayer(0);
    Fill(*p);
    const std::vector<char> record = PlayerRecord(*p, {});
    ASSERT_EQ(RestoreError(record), "");

    // Each count by the bytes before a marker that follows it; the limit and the least bytes
    // of an entry.
    const size_t itemKey = Find(record, "inv_name");
    const size_t toggleName = Find(record, "weapontoggle_MARK");
    const struct {
        const char* what;
        size_t at;
        int limit;
        int minBytes;
    } counts[] = {
        {"navigation", Find(record, std::string(LittleEndian(0x5a5a1234).data(), 4)) - 4, 64, 16},
        {"item", itemKey - 12, 1024, 4},
        {"PDA", Find(record, "pdaMARK") - 8, 4096, 4},
        {"security", Find(record, "secMARK") - 8, 4096, 4},
        {"video", Find(record, "vidMARK") - 8, 4096, 4},
        {"e-mail", Find(record, "mailMARK") - 8, 4096, 4},
        {"notice", Find(record, "iconMARK") - 8, 4096, 8},
        {"objective", Find(record, "shotMARK") - 8, 4096, 12},
        {"level trigger", Find(record, "levelMARK") - 8, 4096, 8},
        {"weapon toggle", toggleName - 8, 1024, 8},
        {"weapon toggle slot", toggleName + strlen("weapontoggle_MARK"), 1024, 4},
    };
    for (const auto& c : counts) {
        ASSERT_LT(c.at + 4, record.size()) << c.what;
        ASSERT_TRUE(record[c.at] >= 1 && record[c.at] <= 2 && !record[c.at + 1]) << c.what << ": a small count";
        for (int value : {-1, 0x10000000}) {
            std::vector<char> bad = record;
            Put(bad, c.at, value);
            const std::string error = RestoreError(bad);
            EXPECT_NE(error.find(std::string("bad ") + c.what + " count " + std::to_string(value)), std::string::npos)
                << c.what << " " << value << ": " << error;
        }
        // Beyond the limit with the bytes to honour it.
        std::vector<char> padded = record;
        Put(padded, c.at, c.limit + 1);
        padded.resize(padded.size() + static_cast<size_t>(c.limit + 1) * c.minBytes);
        EXPECT_NE(RestoreError(padded).find("count " + std::to_string(c.limit + 1)), std::string::npos) << c.what;
    }
}

TEST_F(PlayerSaveTest, AToggleNameThatDoesNotFitItsEntryIsRefused) {
    vxPlayer* p = NewPlayer(0);
    Fill(*p);
    const std::vector<char> record = PlayerRecord(*p, {});
    const std::string saved = "weapontoggle_MARK";
    const size_t at = Find(record, saved) - 4;
    for (size_t length : {63u, 64u, 200u}) {
        std::string name = "weapontoggle_";
        name.resize(length, 'x');
        std::vector<char> bytes(record.begin(), record.begin() + at);
        const std::vector<char> len = LittleEndian(static_cast<int>(length));
        bytes.insert(bytes.end(), len.begin(), len.end());
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), record.begin() + at + 4 + saved.size(), record.end());
        const std::string error = RestoreError(bytes);
        if (length < 64) {
            EXPECT_EQ(error, "") << length;
        } else {
            EXPECT_NE(error.find("weapon toggle name of " + std::to_string(length) + " characters"), std::string::npos)
                << error;
        }
    }
}

TEST_F(PlayerSaveTest, EveryTruncationIsRefusedThroughTheSaveGameError) {
    vxPlayer* p = NewPlayer(0);
    Fill(*p);
    p->screenView.SetPlayerEntity(p);
    p->physics.SetSelf(p);
    const std::vector<char> record = PlayerRecord(*p, {p});
    for (size_t length = 0; length < record.size(); length++) {
        const std::vector<char> cut(record.begin(), record.begin() + length);
        EXPECT_NE(RestoreError(cut), "") << "cut at " << length << " of " << record.size();
    }
    EXPECT_EQ(RestoreError(record), "");
}

TEST_F(PlayerSaveTest, SpawnKeysSetOnlyTheGamesUnarchivedMovementVariables) {
    vxCVarSnapshot saved({"pm_walkspeed", "pm_stamina", "pm_testArchived", "pm_testEngine"});
    vxPlayer* p = NewPlayer(0);
    p->spawnArgs.Set("name", "player1");
    p->spawnArgs.Set("pm_walkspeed", "123");
    p->spawnArgs.Set("pm_testArchived", "9");
    p->spawnArgs.Set("pm_testEngine", "9");
    p->spawnArgs.Set("pm_nosuch", "1");
    p->spawnArgs.Set("g_skill", "3");
    const int skill = g_skill.GetInteger();
    game.warnings.clear();
    p->ApplyMovementKeys();
    EXPECT_EQ(pm_walkspeed.GetFloat(), 123.0f);
    EXPECT_EQ(pm_testArchived.GetInteger(), 5);
    EXPECT_EQ(pm_testEngine.GetInteger(), 6);
    EXPECT_EQ(g_skill.GetInteger(), skill);
    ASSERT_EQ(game.warnings.size(), 3u);
    for (const char* name : {"pm_testArchived", "pm_testEngine", "pm_nosuch"}) {
        bool named = false;
        for (const std::string& w : game.warnings) {
            named = named || w.find(name) != std::string::npos;
        }
        EXPECT_TRUE(named) << name;
    }

    // A restore applies them too, then the saved stamina.
    pm_walkspeed.SetFloat(260.0f);
    pm_stamina.SetFloat(30.0f);
    const std::vector<char> record = PlayerRecord(*p, {p});
    pm_stamina.SetFloat(1.0f);
    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxPlayer* b = static_cast<vxPlayer*>(restore.GetObject(1));
    Register(b, 1);
    b->spawnArgs.Copy(p->spawnArgs);
    ASSERT_TRUE(b->scriptObject.SetType("test_player"));
    b->vxPlayer::Restore(&restore);
    EXPECT_EQ(pm_walkspeed.GetFloat(), 123.0f);
    EXPECT_EQ(pm_stamina.GetFloat(), 30.0f);
    EXPECT_EQ(pm_testArchived.GetInteger(), 5);
}

TEST_F(PlayerSaveTest, AMapChangeCarriesHealthWeaponLivesScoreAndJumps) {
    vxPlayer* p = NewPlayer(0);
    p->health = 73;
    p->currentWeapon = 2;
    p->numLives = 3;
    p->score = 1200;
    p->physics.airJumpEnabled = true;
    p->physics.wallJumpEnabled = false;
    p->SavePersistentInfo();
    const vxDict& info = game.clientPersistentInfo[0];
    EXPECT_STREQ(info.GetString("health"), "73");
    EXPECT_STREQ(info.GetString("current_weapon"), "2");
    EXPECT_STREQ(info.GetString("doubleJump"), "1");
    EXPECT_STREQ(info.GetString("wallJump"), "0");
    EXPECT_STREQ(info.GetString("numLives"), "3");
    EXPECT_STREQ(info.GetString("score"), "1200");
    game.RemoveEntity(0);

    // The next map's player in the same client slot.
    vxPlayer* q = NewPlayer(0);
    q->spawnArgs.Set("score", "5");
    q->RestorePersistentInfo();
    EXPECT_EQ(q->health, 73);
    EXPECT_EQ(q->idealWeapon, 2);
    EXPECT_EQ(q->numLives, 3);
    EXPECT_EQ(q->score, 1200) << "the dictionary replaces the spawn key";
    EXPECT_TRUE(q->physics.airJumpEnabled);
    EXPECT_FALSE(q->physics.wallJumpEnabled);

    // An empty dictionary gives the defaults.
    game.clientPersistentInfo[1].Clear();
    vxPlayer* fresh = NewPlayer(1);
    fresh->RestorePersistentInfo();
    EXPECT_EQ(fresh->health, 100);
    EXPECT_EQ(fresh->idealWeapon, 1);
    EXPECT_EQ(fresh->numLives, 0);
}

TEST_F(PlayerSaveTest, AMapChangeCarriesTheInventory) {
    vxPlayer* p = NewPlayer(0);
    p->spawnArgs.Set("def_weapon0", "weapon_fists");
    p->spawnArgs.Set("def_weapon1", "weapon_gun");
    p->inventory.armor = 40;
    p->inventory.weaponBits = 3;
    p->inventory.clip[1] = 8;
    p->inventory.pdas.Append("pda_intro");
    vxDict* item = new vxDict;
    item->Set("inv_name", "key");
    p->inventory.items.Append(item);
    p->SavePersistentInfo();
    game.RemoveEntity(0);

    vxPlayer* q = NewPlayer(0);
    q->spawnArgs.Set("def_weapon0", "weapon_fists");
    q->spawnArgs.Set("def_weapon1", "weapon_gun");
    q->spawnArgs.Set("weapon", "weapon_gun");
    q->RestorePersistentInfo();
    EXPECT_EQ(q->inventory.armor, 40);
    EXPECT_EQ(q->inventory.weaponBits, 3) << "the initial weapons are not given again";
    EXPECT_EQ(q->inventory.clip[1], 8);
    ASSERT_EQ(q->inventory.pdas.Num(), 1);
    EXPECT_EQ(q->inventory.pdas[0], "pda_intro");
    ASSERT_EQ(q->inventory.items.Num(), 1);
    EXPECT_STREQ(q->inventory.items[0]->GetString("inv_name"), "key");
}

TEST_F(PlayerSaveTest, AFreshPlayerGetsItsInitialWeaponsOnce) {
    vxPlayer* p = NewPlayer(0);
    p->spawnArgs.Set("def_weapon0", "weapon_fists");
    p->spawnArgs.Set("weapon", "weapon_fists");
    p->RestorePersistentInfo();
    EXPECT_EQ(p->inventory.weaponBits, 1);
    EXPECT_EQ(p->spawnArgs.GetInt("giveInitialWeapons", "1"), 1);

    // The fists are dropped; the next map does not give them back.
    p->inventory.weaponBits = 0;
    p->SavePersistentInfo();
    EXPECT_STREQ(game.clientPersistentInfo[0].GetString("giveInitialWeapons"), "0");
    game.RemoveEntity(0);
    vxPlayer* q = NewPlayer(0);
    q->spawnArgs.Set("def_weapon0", "weapon_fists");
    q->spawnArgs.Set("weapon", "weapon_fists");
    q->RestorePersistentInfo();
    EXPECT_EQ(q->inventory.weaponBits, 0);
}

}  // namespace
