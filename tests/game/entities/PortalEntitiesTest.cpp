// Portal entities, separators, navigation-area switches, vacuum, location and sky entities.
#include <gtest/gtest.h>

#include "game/entities/PortalEntities.h"
#include "game/gamesys/Event.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Gives each test a map with a single portal and records what the entities send to the render
// world as "portal", the handle and the state. Handles start at 1, so the portal at index 0 has
// handle 1, and a handle of 0 means that no portal was found.
class PortalEntitiesTest : public MapEntityTest {
protected:
    PortalEntitiesTest() {
        // One doorway portal, a thin wall at x = 0.
        mapWorld.portalBounds.push_back(vxBounds(vxVec3(0, -32, 0), vxVec3(0, 32, 96)));
        // The two lists run in parallel, so each bounds entry needs its state.
        mapWorld.portalStates.push_back(0);
        AddModel("door", vxVec3(-4, -4, 0), vxVec3(4, 4, 8));
    }
    void Activate(vxEntity* ent) { ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }
};

TEST_F(PortalEntitiesTest, AFuncPortalClosesAndOpensItsPortal) {
    vxFuncPortal* portal = Spawn<vxFuncPortal>(Keys({{"origin", "30 0 0"}, {"model", "door"}, {"start_on", "1"}}));
    ASSERT_EQ(portal->PortalHandle(), 1) << "within 32 units of the bounds";
    // With start_on the blocking state is sent during the spawn. Each activation after that flips
    // between 0 and 7.
    EXPECT_EQ(mapWorld.mapCalls, (Calls{"portal 1 7"}));
    Activate(portal);
    Activate(portal);
    EXPECT_EQ(mapWorld.mapCalls, (Calls{"portal 1 7", "portal 1 0", "portal 1 7"}));

    Activate(portal);  // open when saved
    const std::vector<char> saved = SavedRecord(*portal);
    mapWorld.mapCalls.clear();
    // The object is never spawned, so its handle and state can come only from the record.
    vxFuncPortal restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(mapWorld.mapCalls, (Calls{"portal 1 0"})) << "a restore sends the state again";
    EXPECT_EQ(SavedRecord(restored), saved);
}

// The model's box starts at x = 46. Reaching out 32 units gets it to 14, short of the wall at 0.
TEST_F(PortalEntitiesTest, AFarFuncPortalIsInert) {
    vxFuncPortal* portal = Spawn<vxFuncPortal>(Keys({{"origin", "50 0 0"}, {"model", "door"}}));
    EXPECT_EQ(portal->PortalHandle(), 0);
    Activate(portal);
    EXPECT_TRUE(mapWorld.mapCalls.empty());
}

TEST_F(PortalEntitiesTest, ARestoredHandleOutsideTheMapIsARestoreError) {
    vxFuncPortal* portal = Spawn<vxFuncPortal>(Keys({{"origin", "30 0 0"}, {"model", "door"}}));
    const std::vector<char> saved = SavedRecord(*portal);
    // Taking the portal away after the save makes the stored handle 1 point past the end of the
    // map, which the restore must notice before it sends anything.
    mapWorld.portalBounds.clear();
    mapWorld.portalStates.clear();
    mapWorld.mapCalls.clear();
    vxFuncPortal restored;
    EXPECT_NE(ErrorOf([&] { RestoreRecord(restored, saved); }).find("portal handle 1"), std::string::npos);
    EXPECT_TRUE(mapWorld.mapCalls.empty()) << "the render world never sees it";
}

// From x = 12, a reach of 16 passes the wall at 0. From 20 it stops at 4, and from -20 at -4, so
// both of those miss.
TEST_F(PortalEntitiesTest, SeparatorsHaveOnlySixteenUnitsOfSlack) {
    vxVacuumSeparatorEntity* near = Spawn<vxVacuumSeparatorEntity>(Keys({{"name", "near"}, {"origin", "12 0 0"}}));
    EXPECT_EQ(near->PortalHandle(), 1);
    vxVacuumSeparatorEntity* far = Spawn<vxVacuumSeparatorEntity>(Keys({{"name", "far"}, {"origin", "20 0 0"}}));
    EXPECT_EQ(far->PortalHandle(), 0);
    Spawn<vxLocationSeparatorEntity>(Keys({{"name", "lost"}, {"origin", "-20 0 0"}}));
    // The two kinds differ on a miss: the vacuum separator sends nothing, while the location
    // separator still sends its state with handle 0.
    EXPECT_EQ(mapWorld.mapCalls, (Calls{"portal 1 6", "portal 0 2"}));
    EXPECT_EQ(game.warnings, (Calls{"VacuumSeparator 'far' didn't contact a portal",
                                    "LocationSeparator 'lost' didn't contact a portal"}));
    Activate(far);
    Activate(near);
    EXPECT_EQ(mapWorld.mapCalls.back(), "portal 1 0");
    // Two calls came from spawning and one from near, so activating far added none.
    EXPECT_EQ(mapWorld.mapCalls.size(), 3u);

    // The save carries the render world's state of the portal.
    const std::vector<char> saved = SavedRecord(*near);
    // The state is changed after the save, so the 0 sent by the restore must come from the record
    // and not from the map.
    mapWorld.portalStates[0] = 6;
    mapWorld.mapCalls.clear();
    vxVacuumSeparatorEntity restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(mapWorld.mapCalls, (Calls{"portal 1 0"}));
}

TEST_F(PortalEntitiesTest, OnlyTheFirstVacuumEntityCounts) {
    game.vacuumAreaNum = -1;
    mapWorld.areaOfPoints = 3;
    Spawn<vxVacuumEntity>(Keys({}));
    // The fake now answers with another area, so the 3 expected below shows that the second entity
    // did not overwrite the first.
    mapWorld.areaOfPoints = 5;
    Spawn<vxVacuumEntity>(Keys({}));
    EXPECT_EQ(game.vacuumAreaNum, 3);
    EXPECT_EQ(game.warnings, (Calls{"vxVacuumEntity::Spawn: multiple vxVacuumEntity in level"}));
}

TEST_F(PortalEntitiesTest, ALocationDefaultsToItsName) {
    EXPECT_STREQ(Spawn<vxLocationEntity>(Keys({{"name", "hall"}}))->GetLocation(), "hall");
    EXPECT_STREQ(Spawn<vxLocationEntity>(Keys({{"name", "x"}, {"location", "Kitchen"}}))->GetLocation(), "Kitchen");
}

TEST_F(PortalEntitiesTest, TheSkyPortalPostsOneMillisecondLaterUnlessTriggered) {
    vxPortalSky* sky = Spawn<vxPortalSky>(Keys({}));
    vxPortalSky* triggered = Spawn<vxPortalSky>(Keys({{"triggered", "1"}}));
    EXPECT_EQ(PostedAt(sky, &EV_PostSpawn), game.time + 1);
    EXPECT_EQ(PostedAt(triggered, &EV_PostSpawn), -1);
    Advance(16);
    EXPECT_EQ(game.portalSkyEntity.GetEntity(), sky);
    // Activation takes effect at once and replaces the sky already in place.
    Activate(triggered);
    EXPECT_EQ(game.portalSkyEntity.GetEntity(), triggered);
}

}  // namespace
