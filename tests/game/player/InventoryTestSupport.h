// What the inventory and gift tests share: four ammunition types (cells have no display name
// and the player no maximum for them), five weapons on "def_weapon0" to "def_weapon4", two
// powerup definitions, and a player with a recording HUD.
#ifndef VX_TESTS_GAME_PLAYER_INVENTORYTESTSUPPORT_H
#define VX_TESTS_GAME_PLAYER_INVENTORYTESTSUPPORT_H

#include <memory>

#include "game/player/Player.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/entities/EntityTestSupport.h"

// Builds the small world that the inventory tests run in: table and item definitions first, then
// the clock, then a player whose spawn arguments refer to those definitions by name. The weapon
// constants follow the order of the def_weapon keys and the ammunition constants follow the
// numbers in ammo_types, so each pair must be changed together. Tests reach the player's inventory
// through inv() and read what it told the HUD from hud.
enum { FISTS, PISTOL, SHOTGUN, PLASMA, HOMINGCUBE };
enum { AMMO_NONE, AMMO_BULLETS, AMMO_SHELLS, AMMO_CELLS };

class InventoryTest : public GameSystemTest {
protected:
    InventoryTest() {
        game.defs["ammo_types"] =
            Keys({{"ammo_none", "0"}, {"ammo_bullets", "1"}, {"ammo_shells", "2"}, {"ammo_cells", "3"}});
        // The upper-case key is deliberate: a display-name test relies on it to show that case is
        // ignored.
        game.defs["ammo_names"] = Keys({{"AMMO_BULLETS", "Bullets"}, {"ammo_shells", "Shells"}});
        game.defs["weapon_fists"] = Keys({});
        game.defs["weapon_pistol"] = Keys({{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}});
        game.defs["weapon_shotgun"] = Keys({{"ammoType", "ammo_shells"}, {"ammoRequired", "3"}});
        game.defs["weapon_plasma"] = Keys({{"ammoType", "ammo_cells"}, {"ammoRequired", "1"}});
        game.defs["weapon_homingcube"] = Keys({{"ammoRequired", "0"}});
        game.defs["powerup_frenzy"] = Keys({{"time", "10"}});
        game.defs["powerup_megahealth"] = Keys({{"time", "20"}});
        game.time = 5000;
        game.isNewFrame = true;
        player = std::make_unique<vxPlayer>();
        const char* const weapons[] = {"weapon_fists", "weapon_pistol", "weapon_shotgun", "weapon_plasma",
                                       "weapon_homingcube"};
        for (int i = 0; i < 5; i++) {
            char key[32];
            snprintf(key, sizeof(key), "def_weapon%d", i);
            player->spawnArgs.Set(key, weapons[i]);
        }
        player->spawnArgs.Set("max_ammo_bullets", "100");
        player->spawnArgs.Set("max_ammo_shells", "20");
        player->hud = &hud;
        inv().maxArmor = 100;
    }
    // The HUD belongs to the fixture, so the player lets go of it before being destroyed.
    ~InventoryTest() override { player->hud = nullptr; }

    vxPlayerInventory& inv() { return player->inventory; }

    vxGuiDouble hud;
    // Declared after hud, so it is destroyed before it.
    std::unique_ptr<vxPlayer> player;
};

#endif
