// The ammunition lookups: numbers, names and display names of the tables, and their errors
// (a missing table even for an empty name, an unknown type, numbers outside 0 to 15).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/player/AmmoTypes.h"
#include "tests/game/player/InventoryTestSupport.h"

namespace {

// Checks the lookups between ammunition names, numbers and display names against small tables that
// the tests change as they go. Each test starts from the four types of the shared fixture, edits
// or erases entries in game.defs, and calls the lookups directly. Answers must follow the tables
// as they stand at the call, since one test flips the multiplayer flag between two identical
// lookups. Failures are compared as whole strings through ErrorOf, including the trailing newline
// where the message has one.
class AmmoTypesTest : public InventoryTest {};

TEST_F(AmmoTypesTest, NumbersNamesAndDisplayNames) {
    // The highest number accepted: 15 passes here, while 16 is an error in the next test.
    game.defs["ammo_types"].Set("ammo_max", "15");
    game.defs["ammo_types"].Set("ammo_twin", "2");  // a second name for 2 comes after the first
    EXPECT_EQ(GetAmmoNumForName(""), 0);
    EXPECT_EQ(GetAmmoNumForName(nullptr), 0);
    EXPECT_EQ(GetAmmoNumForName("ammo_shells"), 2);
    EXPECT_EQ(GetAmmoNumForName("ammo_max"), 15);
    EXPECT_STREQ(GetAmmoNameForNum(2), "ammo_shells");
    EXPECT_STREQ(GetAmmoNameForNum(0), "ammo_none");
    // 9 is within range but has no entry, so the name is null, whereas the display name for the
    // same number is an empty string.
    EXPECT_EQ(GetAmmoNameForNum(9), nullptr);
    EXPECT_EQ(GetAmmoNameForNum(-1), nullptr);
    // The display-name keys match ignoring case.
    EXPECT_STREQ(GetAmmoPickupName(1), "Bullets");
    EXPECT_STREQ(GetAmmoPickupName(2), "Shells");
    EXPECT_STREQ(GetAmmoPickupName(3), "");  // a type without a display name
    EXPECT_STREQ(GetAmmoPickupName(9), "");  // no type at all
}

TEST_F(AmmoTypesTest, BadTablesAndNamesAreGameErrors) {
    const struct {
        const char* what;
        const char* key;
        const char* value;
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"an unknown type", nullptr, nullptr, [] { GetAmmoNumForName("ammo_rockets"); },
         "Unknown ammo type 'ammo_rockets'"},
        {"16 types at most", "ammo_big", "16", [] { GetAmmoNumForName("ammo_big"); },
         "Ammo type 'ammo_big' value out of range.  Maximum ammo types is 16.\n"},
        {"negative numbers are out of range too", "ammo_neg", "-1", [] { GetAmmoNumForName("ammo_neg"); },
         "Ammo type 'ammo_neg' value out of range.  Maximum ammo types is 16.\n"},
    };
    for (const auto& c : cases) {
        if (c.key) {
            // Keys set here stay for the later cases, which is harmless because each case asks for
            // its own name.
            game.defs["ammo_types"].Set(c.key, c.value);
        }
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
    }

    // The names table goes first, while the types table still stands, so the error can only be
    // about the names.
    game.defs.erase("ammo_names");
    EXPECT_EQ(ErrorOf([] { GetAmmoPickupName(1); }), "Could not find entity definition for 'ammo_names'\n");
    game.defs.erase("ammo_types");
    for (const auto& call : std::vector<std::function<void()>>{
             [] { GetAmmoNumForName(""); }, [] { GetAmmoNameForNum(0); }, [] { GetAmmoNumForName("ammo_shells"); }}) {
        EXPECT_EQ(ErrorOf(call), "Could not find entity definition for 'ammo_types'\n");
    }
}

TEST_F(AmmoTypesTest, MultiplayerTablesComeFirst) {
    // Only the multiplayer table knows ammo_rockets, so the result shows which table was read.
    game.defs["ammo_types_mp"] = Keys({{"ammo_rockets", "4"}});
    game.isMultiplayer = true;
    EXPECT_EQ(GetAmmoNumForName("ammo_rockets"), 4);
    game.isMultiplayer = false;
    EXPECT_EQ(ErrorOf([] { GetAmmoNumForName("ammo_rockets"); }), "Unknown ammo type 'ammo_rockets'");
}

}  // namespace
