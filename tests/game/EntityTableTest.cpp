// The entity table: slot allocation and reuse, the table's extent, handles across deletion and
// reuse, spawn identifier limits, the name hash with its letter-case rules, targets, the
// area, ray and trace lookups, and the cheat commands' permission test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_Static.h"
#include "game/player/Player.h"
#include "tests/game/GameTestSupport.h"

namespace {

// Static physics whose absolute bounds the test sets.
class vxBoxPhysics : public vxPhysics_Static {
public:
    explicit vxBoxPhysics(const vxBounds& b) : box(b) {}
    // Ignores the model id, so whichever part of the physics is asked for gets the same box. The
    // reference is to the member and holds only while this object lives.
    const vxBounds& GetAbsBounds(int) const override { return box; }
    vxBounds box;
};

// An entity whose bounds and bind master a test can set by hand, with no map or collision model
// behind them. It owns the physics object made by SetBox and has none until then.
class vxTableEntity : public vxEntity {
public:
    ~vxTableEntity() override {
        // Detach before freeing: the base destructor runs after this body, and must not find the
        // physics pointer still aimed at a deleted box.
        ReplacePhysicsObject(nullptr);
        delete box;
    }
    void SetBox(const vxVec3& mins, const vxVec3& maxs) {
        box = new vxBoxPhysics(vxBounds(mins, maxs));
        ReplacePhysicsObject(box);
    }
    // Writes the field and does nothing else; passing nullptr undoes it.
    void BindTo(vxEntity* master) { bindMaster = master; }
    vxBoxPhysics* box = nullptr;
};

// Brings the entity table to a known start for each test and offers Register, through which most
// tests create their entities.
class EntityTableTest : public GameSystemTest {
protected:
    // The state a map load leaves.
    EntityTableTest() {
        // Counting from 1 gives the first entity spawn id 1, so a handle of 0 matches nothing
        // registered here.
        game.spawnCount = 1;
        // The search for a free slot starts past the client slots, which are handed out just on
        // explicit request through spawn_entnum.
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
    }

    // Registers a new entity, at a given number when entnum is not null.
    vxTableEntity* Register(const char* entnum = nullptr, const char* name = nullptr) {
        // On success the entity stays in the table until a test deletes it, and its destructor
        // takes it out again. On a game error the text goes to lastError, the entity is deleted
        // and the result is null.
        vxTableEntity* ent = new vxTableEntity;
        // A spawn_entnum set for an earlier call must not carry over and ask for that slot again.
        game.spawnArgs.Clear();
        if (entnum) {
            game.spawnArgs.Set("spawn_entnum", entnum);
        }
        // ErrorOf runs the call and returns the text of the game error it raised, or an empty
        // string when there was none.
        std::string error = ErrorOf([&] { game.RegisterEntity(ent); });
        if (!error.empty()) {
            lastError = error;
            delete ent;
            return nullptr;
        }
        // Naming happens outside ErrorOf, so a duplicate name given here is not turned into a null
        // result. Tests that expect that error call SetName themselves.
        if (name) {
            ent->SetName(name);
        }
        return ent;
    }

    // Text of the latest refused registration. A success does not reset it, so a test that checks
    // it in a loop clears it first.
    std::string lastError;
};

TEST_F(EntityTableTest, SlotsAreTakenFrom32AndFreedOnesReused) {
    vxTableEntity* first = Register();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->entityNumber, 32);
    EXPECT_EQ(game.spawnIds[32], 1);
    for (int i = 33; i <= 45; i++) {
        ASSERT_EQ(Register()->entityNumber, i);
    }
    // Deleting the entity is what unregisters it: the slot empties, its spawn id becomes -1 and
    // the search start drops back from 46 to 40.
    delete game.entities[40];
    EXPECT_EQ(game.entities[40], nullptr);
    EXPECT_EQ(game.spawnIds[40], -1);
    EXPECT_EQ(game.firstFreeEntityIndex, 40);
    EXPECT_EQ(Register()->entityNumber, 40);
    // Slots 41 to 45 are still taken, so the search passes over them to 46.
    EXPECT_EQ(Register()->entityNumber, 46);

    // A client's slot is given explicitly; freeing it leaves the search start alone.
    vxTableEntity* client = Register("5");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->entityNumber, 5);
    delete client;
    // Had freeing slot 5 lowered the search start, the next automatic registration would land
    // among the client slots.
    EXPECT_EQ(game.firstFreeEntityIndex, 47);

    // Registration order is the spawned list's order.
    std::vector<int> order;
    for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        order.push_back(ent->entityNumber);
    }
    // 32 to 45 make 14 entities; losing the first holder of 40 leaves 13, and the new 40 and 46
    // bring it to 15. Client 5 left the list when it was deleted.
    ASSERT_EQ(order.size(), 15u);
    EXPECT_EQ(order.front(), 32);
    // The reused 40 stands next to last, behind 45, because the list follows time of registration
    // and not slot number.
    EXPECT_EQ(order[order.size() - 2], 40);
    EXPECT_EQ(order.back(), 46);
}

TEST_F(EntityTableTest, SpawnArgumentsMoveIntoTheEntity) {
    game.spawnArgs.Set("classname", "func_static");
    vxTableEntity* ent = new vxTableEntity;
    game.RegisterEntity(ent);
    EXPECT_STREQ(ent->spawnArgs.GetString("classname"), "func_static");
    // The arguments are moved, not copied: the game's dictionary is left empty for the next spawn.
    EXPECT_EQ(game.spawnArgs.GetNumKeyVals(), 0);
}

TEST_F(EntityTableTest, TheExtentGrowsOneStepAtATime) {
    ASSERT_NE(Register("4094"), nullptr);
    // From 32 the extent goes to 33, not 4095. It is therefore no upper bound on the numbers in
    // use, and a loop up to it can miss an entity given a high slot.
    EXPECT_EQ(game.numEntities, 33);
    ASSERT_EQ(Register()->entityNumber, 32);
    // Slot 32 already lies below the extent of 33, so nothing grows; slot 33 does not, and moves
    // it to 34.
    EXPECT_EQ(game.numEntities, 33);
    ASSERT_EQ(Register()->entityNumber, 33);
    EXPECT_EQ(game.numEntities, 34);
}

TEST_F(EntityTableTest, AFullTableIsAGameError) {
    // Takes each slot automatic allocation can give; ENTITYNUM_MAX_NORMAL itself is outside that
    // range.
    for (int i = 32; i < ENTITYNUM_MAX_NORMAL; i++) {
        ASSERT_NE(Register(), nullptr) << i;
    }
    EXPECT_EQ(Register(), nullptr);
    EXPECT_EQ(lastError, "no free entities");
    // The world's and the clients' slots are still given explicitly.
    EXPECT_NE(Register("4094"), nullptr);
    EXPECT_NE(Register("0"), nullptr);
}

TEST_F(EntityTableTest, BadOrTakenExplicitNumbersAreRefused) {
    ASSERT_NE(Register("7"), nullptr);
    vxEntity* seven = game.entities[7];
    // One number below the range, three above the highest slot that can be requested (4094), and
    // one that is in range but occupied.
    for (const char* entnum : {"-1", "4095", "4096", "100000", "7"}) {
        // Without this, the message from the previous number could satisfy the check below.
        lastError.clear();
        EXPECT_EQ(Register(entnum), nullptr) << entnum;
        EXPECT_NE(lastError.find("bad spawn_entnum"), std::string::npos) << entnum;
    }
    EXPECT_EQ(game.entities[7], seven);
    // One success moved the count from 1 to 2; refused registrations use up no spawn id and leave
    // the occupant of slot 7 in place.
    EXPECT_EQ(game.spawnCount, 2);
}

TEST_F(EntityTableTest, HandlesStopResolvingOnceTheEntityIsGone) {
    vxTableEntity* ent = Register();
    const int handle = game.EntityHandle(ent);
    // A handle holds the spawn id above the low GENTITYNUM_BITS bits and the slot number within
    // them: here id 1, slot 32.
    EXPECT_EQ(handle, (1 << GENTITYNUM_BITS) | 32);
    EXPECT_EQ(game.EntityFromHandle(handle), ent);
    vxEntityPtr<vxTableEntity> ptr;
    ptr = ent;
    EXPECT_EQ(ptr.GetEntity(), ent);
    EXPECT_EQ(ptr.GetEntityNum(), 32);
    delete ent;
    EXPECT_EQ(game.EntityFromHandle(handle), nullptr);
    EXPECT_FALSE(ptr.IsValid());
    vxTableEntity* reuse = Register();
    ASSERT_EQ(reuse->entityNumber, 32);
    // The slot is occupied again, but by spawn id 2. The old handle carries id 1, and that
    // mismatch is what keeps it from resolving to the newcomer.
    EXPECT_EQ(game.EntityFromHandle(handle), nullptr);
    EXPECT_EQ(game.EntityFromHandle(game.EntityHandle(reuse)), reuse);
    EXPECT_EQ(game.EntityFromHandle(0), nullptr);
}

TEST_F(EntityTableTest, HighSpawnIdentifiersResolveUpToTheLimit) {
    // The counts sit at the top of the range, where the shifted id reaches the high bits of an
    // int. If GENTITYNUM_BITS is 12, an id of 1 << 19 sets the sign bit and the handle is
    // negative, yet it must still resolve. MAX_SPAWN_COUNT itself is the first value refused.
    const struct {
        int spawnCount;
        bool registers;
    } cases[] = {{1 << 19, true}, {(1 << 19) + 1, true}, {MAX_SPAWN_COUNT - 1, true}, {MAX_SPAWN_COUNT, false}};
    for (const auto& c : cases) {
        // Setting the counter directly reaches these ids without registering that many entities.
        game.spawnCount = c.spawnCount;
        lastError.clear();
        vxTableEntity* ent = Register();
        ASSERT_EQ(ent != nullptr, c.registers) << c.spawnCount;
        if (ent) {
            const int handle = game.EntityHandle(ent);
            EXPECT_EQ(game.EntityFromHandle(handle), ent) << c.spawnCount;
            vxEntityPtr<vxEntity> ptr;
            // SetSpawnId takes the whole handle, slot number included, not the bare spawn id.
            ptr.SetSpawnId(handle);
            EXPECT_TRUE(ptr.IsValid()) << c.spawnCount;
        } else {
            EXPECT_EQ(lastError, "vxGameLocal::RegisterEntity: spawn count overflow");
        }
    }
}

TEST_F(EntityTableTest, NamesAreFoundWithoutRegardToCase) {
    vxTableEntity* bob = Register(nullptr, "Bob");
    EXPECT_EQ(game.FindEntityByName("Bob"), bob);
    EXPECT_EQ(game.FindEntityByName("bob"), bob);
    EXPECT_EQ(game.FindEntityByName("BOB"), bob);
    EXPECT_EQ(game.FindEntityByName("Bobby"), nullptr);
    EXPECT_EQ(game.FindEntityByName(""), nullptr);

    // An exact duplicate is a game error; a case-only one warns and is entered.
    vxTableEntity* second = Register();
    EXPECT_EQ(ErrorOf([&] { second->SetName("Bob"); }), "Multiple entities named 'Bob'");
    vxTableEntity* lower = Register(nullptr, "bob");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Entity names 'Bob' and 'bob' differ only in letter case");
    // With both spellings entered, a lookup finds the later one whichever case is asked for.
    EXPECT_EQ(game.FindEntityByName("BOB"), lower);
    // Removal has to pick the entry by entity as well as by name, or deleting Bob could take out
    // the entry of bob.
    delete bob;
    EXPECT_EQ(game.FindEntityByName("BOB"), lower);

    // Renaming moves the entry; deleting removes it.
    lower->SetName("carol");
    EXPECT_EQ(game.FindEntityByName("bob"), nullptr);
    EXPECT_EQ(game.FindEntityByName("Carol"), lower);
    // The rename already took this entry out, so there is nothing to remove and the call reports
    // false.
    EXPECT_FALSE(game.RemoveEntityFromHash("bob", lower));
    delete lower;
    EXPECT_EQ(game.FindEntityByName("carol"), nullptr);
}

// An entity keeps its name's key: every rename, cut and removal must take out the entry it
// made. An entry left behind is found again once its slot's entity takes the name back: an
// exact duplicate then, which is a game error.
TEST_F(EntityTableTest, NamesAreFreedByRenamesCutsAndRemovals) {
    vxTableEntity* first = Register(nullptr, "Alpha");
    first->SetName("beta");
    EXPECT_EQ(game.FindEntityByName("alpha"), nullptr);
    EXPECT_EQ(game.FindEntityByName("BETA"), first);
    // Taking the old name back is the real check: a leftover Alpha entry would point at this very
    // slot and raise the duplicate error.
    EXPECT_EQ(ErrorOf([&] { first->SetName("Alpha"); }), "");
    EXPECT_EQ(game.FindEntityByName("alpha"), first);
    first->SetName("beta");
    vxTableEntity* second = Register(nullptr, "Alpha");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(game.FindEntityByName("Alpha"), second);
    // An empty name gives up the old entry without making a new one.
    second->SetName("");
    EXPECT_EQ(game.FindEntityByName("alpha"), nullptr);
    EXPECT_EQ(ErrorOf([&] { second->SetName("Alpha"); }), "");
    EXPECT_EQ(game.FindEntityByName("alpha"), second);

    // A name past the limit is entered cut; the cut name is what removal takes out, and the
    // slot's next entity may take it.
    const std::string longName(MAX_ENTITY_NAME_LENGTH + 12, 'q');
    const std::string cut = longName.substr(0, MAX_ENTITY_NAME_LENGTH);
    vxTableEntity* third = Register(nullptr, longName.c_str());
    EXPECT_EQ(third->Name(), cut);
    EXPECT_EQ(game.FindEntityByName(cut.c_str()), third);
    const int thirdSlot = third->entityNumber;
    delete third;
    EXPECT_EQ(game.FindEntityByName(cut.c_str()), nullptr);
    vxTableEntity* fourth = Register();
    // The new entity must land in the freed slot, since a stale entry would resolve through that
    // slot number.
    EXPECT_EQ(fourth->entityNumber, thirdSlot);
    EXPECT_EQ(ErrorOf([&] { fourth->SetName(cut.c_str()); }), "");
    EXPECT_EQ(game.FindEntityByName(cut.c_str()), fourth);

    // The same for a removal: the slot's next entity takes the name.
    const int firstSlot = first->entityNumber;
    delete first;
    EXPECT_EQ(game.FindEntityByName("beta"), nullptr);
    vxTableEntity* fifth = Register();
    EXPECT_EQ(fifth->entityNumber, firstSlot);
    EXPECT_EQ(ErrorOf([&] { fifth->SetName("beta"); }), "");
    EXPECT_EQ(game.FindEntityByName("BETA"), fifth);
    delete second;
    delete fourth;
    delete fifth;
    for (const char* name : {"alpha", "beta", cut.c_str()}) {
        EXPECT_EQ(game.FindEntityByName(name), nullptr) << name;
    }
}

TEST_F(EntityTableTest, TargetsFollowTheDictionaryAndSkipUnknownNames) {
    vxTableEntity* a = Register(nullptr, "a");
    vxTableEntity* b = Register(nullptr, "b");
    vxDict args;
    args.Set("target", "b");
    args.Set("name", "a");
    args.Set("target2", "nobody");
    args.Set("TargetX", "a");
    vxList<vxEntityPtr<vxEntity>> list;
    // A leftover element shows that GetTargets empties the list first: otherwise the count would
    // be 3 and list[0] would be null.
    list.Append(vxEntityPtr<vxEntity>());
    // Keys match by prefix without regard to case, so target, target2 and TargetX qualify and name
    // does not. The unknown "nobody" is dropped, leaving b and a in dictionary order.
    ASSERT_EQ(game.GetTargets(args, list, "target"), 2);
    EXPECT_EQ(list[0].GetEntity(), b);
    EXPECT_EQ(list[1].GetEntity(), a);
    EXPECT_EQ(game.GetTargets(args, list, "nothing"), 0);
}

TEST_F(EntityTableTest, RadiusRayAndTraceLookups) {
    vxTableEntity* near = Register(nullptr, "near");
    near->SetBox(vxVec3(100, -10, -10), vxVec3(120, 10, 10));
    vxTableEntity* far = Register(nullptr, "far");
    far->SetBox(vxVec3(300, -10, -10), vxVec3(320, 10, 10));
    vxTableEntity* touching = Register(nullptr, "touching");
    touching->SetBox(vxVec3(-60, -10, -10), vxVec3(-50, 10, 10));
    Register(nullptr, "noPhysics");

    vxEntity* list[MAX_GENTITIES];
    // The near box begins at exactly x = 100, so touching the radius counts. The far box is out of
    // reach, and the entity without a box is not reported.
    ASSERT_EQ(game.EntitiesInRadius(vxVec3(0, 0, 0), 100.0f, list, MAX_GENTITIES), 2);
    EXPECT_EQ(list[0], near);
    EXPECT_EQ(list[1], touching);
    // The last argument caps the results, protecting a list shorter than the number of matches.
    EXPECT_EQ(game.EntitiesInRadius(vxVec3(0, 0, 0), 100.0f, list, 1), 1);
    // The closest face is at x = -50, one unit beyond this radius.
    EXPECT_EQ(game.EntitiesInRadius(vxVec3(0, 0, 0), 49.0f, list, MAX_GENTITIES), 0);

    const vxVec3 start(0, 0, 0);
    EXPECT_EQ(game.FindEntityAlongRay(start, vxVec3(1000, 0, 0), vxEntity::Type, nullptr), near);
    // The last argument is an entity to ignore; with near left out, the next box along the ray is
    // found.
    EXPECT_EQ(game.FindEntityAlongRay(start, vxVec3(1000, 0, 0), vxEntity::Type, near), far);
    // The 16-unit widening reaches a ray passing beside the box; the end point bounds it.
    EXPECT_EQ(game.FindEntityAlongRay(start, vxVec3(1000, 25, 0), vxEntity::Type, nullptr), near);
    // Widened by 16, the near box starts at x = 84, still past the end point at 80.
    EXPECT_EQ(game.FindEntityAlongRay(start, vxVec3(80, 0, 0), vxEntity::Type, nullptr), nullptr);
    // The type filter applies to the entity, not to its physics object, so a physics type matches
    // none of them.
    EXPECT_EQ(game.FindEntityAlongRay(start, vxVec3(1000, 0, 0), vxPhysics_Static::Type, nullptr), nullptr);

    vxTraceResult trace{};
    trace.c.entityNum = far->entityNumber;
    EXPECT_EQ(game.GetTraceEntity(trace), far);
    far->BindTo(near);
    // A hit on a bound entity is reported as its bind master.
    EXPECT_EQ(game.GetTraceEntity(trace), near);
    far->BindTo(nullptr);
    // A valid slot number with nothing in it.
    trace.c.entityNum = 200;
    EXPECT_EQ(game.GetTraceEntity(trace), nullptr);
}

TEST_F(EntityTableTest, CheatsNeedALivingLocalPlayerUnlessDeveloperIsSet) {
    // The cvar is global and outlives the fixture, so its value is put back at the end for later
    // tests.
    const bool saveDeveloper = developer.GetBool();
    vxPlayer* player = new vxPlayer;
    game.spawnArgs.Set("spawn_entnum", "1");
    game.RegisterEntity(player);
    // The rows follow the order of the tests: multiplayer refuses even with developer on;
    // developer then allows even a dead player; a command that needs no player skips the health
    // check; otherwise health must be above 0. Local client 0 names an empty slot and -1 names
    // none, and both get the same message as a dead player.
    const struct {
        bool multiplayer;
        bool developerOn;
        int localClient;
        int health;
        bool requirePlayer;
        bool allowed;
        const char* printed;
    } cases[] = {
        {true, true, 1, 100, false, false, "Not allowed in multiplayer.\n"},
        {false, true, 1, 0, true, true, ""},
        {false, false, 1, 0, false, true, ""},
        {false, false, 1, 1, true, true, ""},
        {false, false, 1, 0, true, false, "You must be alive to use this command.\n"},
        {false, false, 0, 100, true, false, "You must be alive to use this command.\n"},
        {false, false, -1, 100, true, false, "You must be alive to use this command.\n"},
    };
    for (const auto& c : cases) {
        game.isMultiplayer = c.multiplayer;
        developer.SetBool(c.developerOn);
        game.localClientNum = c.localClient;
        player->health = c.health;
        game.printed.clear();
        EXPECT_EQ(game.CheatCommandAllowed(c.requirePlayer), c.allowed) << c.printed << c.localClient;
        EXPECT_EQ(game.printed, c.printed);
    }
    // Only a player counts as the local player.
    developer.SetBool(false);
    game.isMultiplayer = false;
    game.localClientNum = 2;
    game.spawnArgs.Set("spawn_entnum", "2");
    vxTableEntity* notPlayer = new vxTableEntity;
    game.RegisterEntity(notPlayer);
    // Healthy and in the local client's slot, so the refusal can come only from its type.
    notPlayer->health = 100;
    EXPECT_FALSE(game.CheatCommandAllowed(true));
    developer.SetBool(saveDeveloper);
}

// The completion callback is a plain function and cannot capture, so the results gather here;
// clear it before each call.
std::vector<std::string> offered;
void Collect(const char* s) { offered.push_back(s); }

TEST_F(EntityTableTest, EntityNamesCompleteAfterTheCommand) {
    Register(nullptr, "door");
    // The world's slot lies beyond the extent that loops over numbers see.
    Register("4094", "world");
    vxCmdArgs args;
    args.TokenizeString("remove d", false);
    offered.clear();
    vxGameLocal::ArgCompletion_EntityName(args, Collect);
    // Each suggestion is the whole command line, command name first. The world is absent because
    // two registrations raised the extent to 34, far below 4094.
    EXPECT_EQ(offered, (std::vector<std::string>{"remove door"}));
    vxCmdArgs none;
    offered.clear();
    vxGameLocal::ArgCompletion_EntityName(none, Collect);
    // With no arguments the command name is empty, which leaves just the separating space before
    // the entity name.
    EXPECT_EQ(offered, (std::vector<std::string>{" door"}));
}

}  // namespace
