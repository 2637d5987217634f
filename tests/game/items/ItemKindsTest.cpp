// The item kinds: the powerup's duration and the spectator, the remover's match, and the
// objective completion's gate and walk-away.
#include <gtest/gtest.h>

#include <string>

#include "game/items/ItemKinds.h"
#include "game/player/Player.h"
#include "tests/game/TestEntities.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "ui/UserInterface.h"

namespace {

class ItemKindsTest : public MapEntityTest {
protected:
    ItemKindsTest() {
        game.spawnForReal = true;
        player = SpawnPlayer();
        player->health = 100;
        player->hud = &hud;
        game.localPlayer = player;
    }
    ~ItemKindsTest() override {
        player->hud = nullptr;
        game.localPlayer = nullptr;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
    }
    void AddItem(const char* name) {
        vxDict* item = new vxDict;
        item->Set("inv_name", name);
        player->inventory.items.Append(item);
    }
    static void Activate(vxEntity* ent, vxEntity* activator) {
        ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(activator)));
    }

    vxGuiDouble hud;
    vxRecordingPlayer* player = nullptr;
};

TEST_F(ItemKindsTest, PowerupGivesSecondsAsMillisecondsAndNothingToASpectator) {
    vxItemPowerup* powerup = Spawn<vxItemPowerup>(Keys({{"time", "15"}, {"type", "1"}}));
    ASSERT_NE(powerup, nullptr);
    EXPECT_EQ(powerup->PowerupTime(), 15);
    player->spectating = true;
    EXPECT_FALSE(powerup->Pickup(player));
    EXPECT_FALSE(powerup->IsHidden()) << "it stays in the world";
    player->spectating = false;
    EXPECT_TRUE(powerup->Pickup(player));
    EXPECT_EQ(player->inventory.powerUpEndTime[1], game.time + 15000);
    vxItemPowerup* plain = Spawn<vxItemPowerup>(vxDict());
    EXPECT_EQ(plain->PowerupTime(), 30);
}

TEST_F(ItemKindsTest, RemoverTakesTheFirstItemOfThatNameFromAPlayerOnly) {
    AddItem("Red Key");
    AddItem("blue key");
    AddItem("Blue Key");
    vxItemRemover* remover = Spawn<vxItemRemover>(Keys({{"remove", "BLUE KEY"}}));
    vxEntity* other = Spawn<vxSpawnTestEntity>(vxDict());
    Activate(remover, other);
    EXPECT_EQ(player->inventory.items.Num(), 3) << "a non-player removes nothing";
    Activate(remover, player);
    ASSERT_EQ(player->inventory.items.Num(), 2);
    EXPECT_STREQ(player->inventory.items[0]->GetString("inv_name"), "Red Key");
    EXPECT_STREQ(player->inventory.items[1]->GetString("inv_name"), "Blue Key");
    vxItemRemover* empty = Spawn<vxItemRemover>(vxDict());
    Activate(empty, player);
    EXPECT_EQ(player->inventory.items.Num(), 2);
}

TEST_F(ItemKindsTest, CompletionWaitsForItsObjectiveThenClosesOnceThePlayerWalksAway) {
    AddItem("Disc");
    vxObjectiveComplete* done = Spawn<vxObjectiveComplete>(
        Keys({{"remove", "disc"}, {"inv_objective", "1"}, {"objectivetitle", "Find it"}, {"objEnabled", "1"}}));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->IsHidden());
    Activate(done, player);
    EXPECT_EQ(player->inventory.items.Num(), 1) << "not yet enabled: nothing at all";

    done->spawnArgs.Set("objEnabled", "1");
    Activate(done, player);
    EXPECT_EQ(player->inventory.items.Num(), 0);
    EXPECT_STREQ(hud.State().GetString("objective"), "2");
    EXPECT_STREQ(hud.State().GetString("objectivetitle"), "Find it");
    player->PhysicsObject()->SetOrigin(vxVec3(0, 0, 0));
    Advance(2000);
    Advance(16);
    player->PhysicsObject()->SetOrigin(vxVec3(64, 0, 0));
    Advance(1000);
    EXPECT_NE(PostedAt(done, &EV_HideObjective), -1) << "exactly 64 keeps it open";
    const int number = done->entityNumber;
    player->PhysicsObject()->SetOrigin(vxVec3(64.5f, 0, 0));
    Advance(112);
    ASSERT_FALSE(hud.namedEvents.empty());
    EXPECT_EQ(hud.namedEvents.back(), "closeObjective");
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr) << "removed once the window closed";
}

}  // namespace
