// Reliable game messages both ways with their golden bits, the client admission, connection
// and start messages, declaration remaps, entity network events and the faults in what a client
// or a server may send.
#include <gtest/gtest.h>

#include <memory>

#include "core/lib/BitMsgDelta.h"
#include "game/SysCvar.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/game/network/NetTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"

namespace {

// A declaration that may be implicit.
class vxNetDeclRecord : public vxDeclRecordDouble {
public:
    vxNetDeclRecord(vxDecl* object, const char* name, int type, int index, bool isImplicit)
        : vxDeclRecordDouble(object, name, type, index), implicit(isImplicit) {}
    bool IsImplicit() const override { return implicit; }
    // The server maps ordinary declarations for a new client at once, but leaves an implicit one
    // at -1 and sends its name on first use.
    bool implicit;
};

// Materials and sound shaders by index, looked up by name without defaults.
class vxNetDecls : public vxDeclManagerDouble {
public:
    void Add(int type, const char* name, bool implicit) {
        // The declaration goes in before its record, so size() - 1 is its own index: the third Add
        // of a type gets 2. The record keeps company with a raw pointer to it, so both lists must
        // be cleared together.
        decls[type].emplace_back(new vxDecl);
        records[type].emplace_back(new vxNetDeclRecord(decls[type].back().get(), name, type,
                                                       static_cast<int>(decls[type].size()) - 1, implicit));
    }
    int GetNumDeclTypes() const override { return DECL_MAX_TYPES; }
    // These names end up in the error texts checked below, as in "bad material decl index 9".
    const char* GetDeclNameFromType(declType_t type) const override {
        return type == DECL_MATERIAL ? "material" : type == DECL_SOUND ? "sound" : "other";
    }
    int GetNumDecls(declType_t type) override { return static_cast<int>(decls[type].size()); }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        // Null for an index out of range, negative ones included, instead of reading past the
        // list.
        return index >= 0 && index < GetNumDecls(type) ? decls[type][index].get() : nullptr;
    }
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        for (auto& decl : decls[type]) {
            if (strcmp(decl->GetName(), name) == 0) {
                return decl.get();
            }
        }
        // Null rather than a default lets a test send the client a name it does not have.
        return nullptr;
    }
    // Held by pointer, so a declaration already handed out keeps its address when a later Add
    // grows the vector.
    std::vector<std::unique_ptr<vxDecl>> decls[DECL_MAX_TYPES];
    std::vector<std::unique_ptr<vxNetDeclRecord>> records[DECL_MAX_TYPES];
};

class GameMessagesTest : public NetTest {
protected:
    GameMessagesTest() : installedDecls(declManager, &decls) {
        for (vxNetGameDouble* side : {&server, &client}) {
            // Both ends need the player definition: the server spawns a player when a client
            // begins, the client when the server's spawn message names an empty slot.
            side->spawnForReal = true;
            side->barePlayers = true;
            side->defs["player_vornmarine_mp"] = vxDict();
            side->defs["player_vornmarine_mp"].Set("spawnclass", "vxPlayer");
        }
    }
    // The messages the server sent since the last call, with their clients.
    std::vector<std::pair<int, vxBytes>> Sent() {
        std::vector<std::pair<int, vxBytes>> out;
        // The swap takes the messages and leaves the server's list empty for the next call.
        out.swap(server.reliableMessages);
        return out;
    }
    // The fields before the parameters take 8 + 32 + 8 + 32 + 8 = 88 bits, 11 bytes. The
    // parameters are the bytes 0, 1, 2 and so on, as many as the size field says; a test that
    // wants the two to disagree cuts the result afterwards.
    vxBytes EventMessage(int handle, int event, int time, int size) {
        vxBitWriter w;
        w.Put(GAMEMSG_ENTITY_EVENT, 8).Put(handle, 32).Put(event, 8).Put(time, 32).Put(size, 8);
        if (size > 0) {
            w.Align();
            for (int i = 0; i < size; i++) {
                w.Put(i, 8);
            }
        }
        return w.bytes;
    }
    // The slot number fills the low 12 bits and the spawn identifier the bits above: slot 50 with
    // identifier 3 gives 3 * 4096 + 50 = 12338. A handle to an earlier entity in the same slot
    // therefore no longer matches.
    int Handle(const vxGameLocal& game, int number) { return game.spawnIds[number] << 12 | number; }

    vxNetDecls decls;
    vxScopedGlobal<vxDeclManager> installedDecls;
};

TEST_F(GameMessagesTest, AdmissionRefusesInOrder) {
    // The cvars are shared with the other tests and are put back at the end. Keep ASSERT out of
    // the loop, as it would return before that.
    const bool savedUse = si_usePass.GetBool();
    const vxStr savedPass = g_password.GetString();
    struct Case {
        const char* pure;
        bool running;
        const char* maxPlayers;
        int clients;
        bool usePass;
        const char* password;
        const char* given;
        int result;
        const char* reason;
    } cases[] = {
        {"1", false, "4", 0, false, "", "", ALLOW_NOTYET, "#str_07139"},
        {"1", true, "4", 0, false, "", "", ALLOW_YES, ""},
        {"0", false, "0", 0, false, "", "", ALLOW_NOTYET, "#str_07140"},
        {"0", false, "4", 4, false, "", "", ALLOW_NOTYET, "#str_07141"},
        {"0", false, "4", 3, false, "", "", ALLOW_YES, ""},
        {"0", false, "4", 3, true, "", "x", ALLOW_NOTYET, "#str_07142"},
        {"0", false, "4", 3, true, "Secret", "Secret", ALLOW_YES, ""},
        {"0", false, "4", 3, true, "Secret", "secret", ALLOW_BADPASS, "#str_07143"},
    };
    for (const Case& c : cases) {
        server.serverInfo.Set("si_pure", c.pure);
        server.serverInfo.Set("si_maxPlayers", c.maxPlayers);
        server.mpGame.running = c.running;
        si_usePass.SetBool(c.usePass);
        g_password.SetString(c.password);
        server.printed.clear();
        server.worldCalls.clear();
        // Starts with old text, so a client that is let in must also get its reason cleared.
        char reason[MAX_GAME_COMMAND_TEXT] = "old";
        int result = -1;
        // The count is of clients already in, without the newcomer: 3 of 4 leaves a place, 4 of 4
        // does not. Passwords are compared with their case, so "secret" fails against "Secret".
        On(server, [&] { result = server.AdmitClient(c.clients, "1.2.3.4", "guid", c.given, reason); });
        EXPECT_EQ(result, c.result) << c.reason;
        EXPECT_STREQ(reason, c.reason);
        if (c.result == ALLOW_BADPASS) {
            EXPECT_EQ(server.printed, "Rejecting client guid from IP 1.2.3.4: invalid password\n");
        }
        // Asking for a password while none is set refuses the client and also says so on the
        // server. No other row may run a command.
        const bool emptyPassword = std::string(c.reason) == "#str_07142";
        EXPECT_EQ(server.worldCalls, emptyPassword ? std::vector<std::string>{"exec say si_usepass is set but "
                                                                              "g_password is empty"}
                                                   : std::vector<std::string>{})
            << c.reason;
    }
    si_usePass.SetBool(savedUse);
    g_password.SetString(savedPass.c_str());
}

TEST_F(GameMessagesTest, BeginAndDropSendTheirMessagesInOrder) {
    decls.Add(DECL_MATERIAL, "a", false);
    decls.Add(DECL_MATERIAL, "b", true);
    On(server, [&] { server.BeginClient(0); });
    ASSERT_NE(server.entities[0], nullptr);
    // One entry for each declaration: the ordinary one maps to itself, and the implicit one waits
    // at -1 until it is first sent.
    EXPECT_EQ(server.clientDeclRemap[0][DECL_MATERIAL].Num(), 2);
    EXPECT_EQ(server.clientDeclRemap[0][DECL_MATERIAL][0], 0);
    EXPECT_EQ(server.clientDeclRemap[0][DECL_MATERIAL][1], -1);
    // Taken while the player exists, since the delete message after the drop must name this very
    // spawn.
    const int spawnId = server.spawnIds[0];
    std::vector<std::pair<int, vxBytes>> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // The reset must come first, because a client raises an error for an index that arrives before
    // its table is set up.
    EXPECT_EQ(sent[0], std::make_pair(0, vxBitWriter().Put(GAMEMSG_REMAP_RESET, 8).bytes));
    // Everyone hears that the client entered the game.
    EXPECT_EQ(sent[1].first, -1);
    EXPECT_EQ(sent[1].second[0], GAMEMSG_CHAT);
    // Spawn message: the slot, then the spawn identifier in 32 bits, sent to all clients (-1).
    EXPECT_EQ(sent[2], std::make_pair(-1, vxBitWriter().Put(2, 8).Put(0, 8).Put(spawnId, 32).bytes));

    Write(1);
    On(server, [&] { server.DropClient(0); });
    sent = Sent();
    ASSERT_GE(sent.size(), 1u);
    // The drop announces the deletion to all by handle, so a client whose slot already holds a
    // later entity does not delete the wrong one.
    EXPECT_EQ(sent[0], std::make_pair(-1, vxBitWriter().Put(3, 8).Put(spawnId << 12 | 0, 32).bytes));
    EXPECT_EQ(server.entities[0], nullptr);
    // Snapshots and entity states kept for the client go back to their allocators with the drop;
    // anything above 0 would be lost for good.
    EXPECT_EQ(server.snapshotAllocator.GetAllocCount(), 0);
    EXPECT_EQ(server.entityStateAllocator.GetAllocCount(), 0);
}

// A spawn that fails is the game's error, which the server answers by dropping the client: the
// drop frees whatever the failed spawn left in the slot, and the slot spawns its player again.
TEST_F(GameMessagesTest, ADropFreesWhatAFailedSpawnLeftInTheSlot) {
    const struct {
        const char* spawnClass;
        const char* error;
        bool leftInSlot;
    } failures[] = {{"vxStaticEntity", "spawned the player as a 'vxStaticEntity'", true},
                    {"vxNoSuchClass", "Failed to spawn player as 'player_vornmarine_mp'", false}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.spawnClass);
        server.defs["player_vornmarine_mp"].Set("spawnclass", failure.spawnClass);
        std::string error;
        On(server, [&] { error = ErrorOf([&] { server.BeginClient(0); }); });
        EXPECT_NE(error.find(failure.error), std::string::npos) << error;
        EXPECT_EQ(server.entities[0] != nullptr, failure.leftInSlot);
        On(server, [&] { server.DropClient(0); });
        EXPECT_EQ(server.entities[0], nullptr);
        EXPECT_EQ(server.snapshotAllocator.GetAllocCount(), 0);
        EXPECT_EQ(server.entityStateAllocator.GetAllocCount(), 0);

        // With the definition put right, the same slot must take a real player, which shows that
        // nothing of the failed spawn is in the way. The drop afterwards empties the slot for the
        // next row.
        server.defs["player_vornmarine_mp"].Set("spawnclass", "vxPlayer");
        On(server, [&] { error = ErrorOf([&] { server.BeginClient(0); }); });
        EXPECT_EQ(error, "");
        ASSERT_NE(server.entities[0], nullptr);
        EXPECT_TRUE(server.entities[0]->IsOfClass(vxPlayer::Type));
        On(server, [&] { server.DropClient(0); });
        EXPECT_EQ(server.entities[0], nullptr);
        Sent();
    }
}

TEST_F(GameMessagesTest, ImplicitDeclarationsAreRemappedOnFirstUseOnly) {
    decls.Add(DECL_MATERIAL, "file", false);
    decls.Add(DECL_MATERIAL, "A", true);
    decls.Add(DECL_MATERIAL, "B", true);
    On(server, [&] { server.BeginClient(0); });
    // Throws away what beginning the client sent, so that only remaps are counted below.
    Sent();
    On(server, [&] {
        // An ordinary declaration is mapped already and sends nothing.
        EXPECT_EQ(server.ServerRemapDecl(0, DECL_MATERIAL, 0), 0);
        EXPECT_EQ(server.ServerRemapDecl(0, DECL_MATERIAL, 1), 1);
        // -1 stands for all clients. The index is implicit and not yet sent, so this makes the
        // second message.
        EXPECT_EQ(server.ServerRemapDecl(-1, DECL_MATERIAL, 2), 2);
        // The second use finds the mapping and sends nothing.
        EXPECT_EQ(server.ServerRemapDecl(0, DECL_MATERIAL, 1), 1);
        // Only types with a remap table are looked at. Others pass through unchanged, even index 7
        // where no such declaration exists, and so does a negative index.
        EXPECT_EQ(server.ServerRemapDecl(0, DECL_ENTITYDEF, 7), 7);
        EXPECT_EQ(server.ServerRemapDecl(0, DECL_MATERIAL, -1), -1);
    });
    std::vector<std::pair<int, vxBytes>> sent = Sent();
    // Six calls, two messages: one for each implicit declaration.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].second, vxBitWriter().Put(1, 8).Put(1, 8).Put(1, 32).Text("A").bytes);
    EXPECT_EQ(sent[1].second, vxBitWriter().Put(1, 8).Put(1, 8).Put(2, 32).Text("B").bytes);
    EXPECT_EQ(ErrorOf([&] { On(server, [&] { server.ServerRemapDecl(0, DECL_MATERIAL, 9); }); }),
              "server tried to remap bad material decl index 9");

    // The client: before the reset, after it, after a remap, and a name it lacks.
    EXPECT_EQ(ErrorOf([&] { On(client, [&] { client.ClientRemapDecl(DECL_MATERIAL, 0); }); }),
              "client received decl index 0 before material decl remap was initialized");
    ToClient(vxBitWriter().Put(0, 8).bytes);
    // Both ends share one declaration list here, so the name "A" leads the client back to index 1.
    ToClient(sent[0].second);
    // A name the client lacks raises no error on arrival. Its index just stays unmapped, and only
    // its use, at the end of the test, is an error.
    ToClient(vxBitWriter().Put(1, 8).Put(1, 8).Put(2, 32).Text("unknown").bytes);
    On(client, [&] {
        EXPECT_EQ(client.ClientRemapDecl(DECL_MATERIAL, 0), 0);
        EXPECT_EQ(client.ClientRemapDecl(DECL_MATERIAL, 1), 1);
        EXPECT_EQ(client.ClientRemapDecl(DECL_MATERIAL, -3), -3);
        EXPECT_EQ(client.ClientRemapDecl(DECL_ENTITYDEF, 5), 5);
    });
    EXPECT_EQ(ErrorOf([&] { On(client, [&] { client.ClientRemapDecl(DECL_MATERIAL, 2); }); }),
              "client received unmapped material decl index 2 from server");
}

TEST_F(GameMessagesTest, EntityDefinitionBitsFollowTheDefinitionCount) {
    const struct {
        int defs;
        // The value is minus one more than the bits the count needs: 255 fits in 8 bits and gives
        // -9, 256 needs 9 and gives -10, and no definitions at all give -1.
        int bits;
    } cases[] = {{0, -1}, {1, -2}, {2, -3}, {255, -9}, {256, -10}, {300, -10}};
    for (const auto& c : cases) {
        // Both lists are emptied, so that Add starts again at index 0 and no record is left
        // pointing at a freed declaration.
        decls.decls[DECL_ENTITYDEF].clear();
        decls.records[DECL_ENTITYDEF].clear();
        for (int i = 0; i < c.defs; i++) {
            decls.Add(DECL_ENTITYDEF, "def", false);
        }
        On(server, [&] { server.InitNetworkState(); });
        EXPECT_EQ(server.entityDefBits, c.bits) << c.defs;
    }
}

TEST_F(GameMessagesTest, ServerMessagesTheClientActsOn) {
    Add<vxSpawnTestEntity>(client, 0);
    vxNetTestEntity* doomed = AddNet(client, 40, 0, 0);
    const int doomedHandle = Handle(client, 40);
    // Adding 1 << 12 raises the spawn identifier by one and leaves the slot number alone, so the
    // handle names slot 40 but not the entity now in it.
    ToClient(vxBitWriter().Put(3, 8).Put(doomedHandle + (1 << 12), 32).bytes);  // a stale handle
    EXPECT_EQ(client.entities[40], doomed);
    ToClient(vxBitWriter().Put(3, 8).Put(0, 32).bytes);
    ToClient(vxBitWriter().Put(3, 8).Put(doomedHandle, 32).bytes);
    EXPECT_EQ(client.entities[40], nullptr);

    // A slot that holds an entity only takes the spawn identifier.
    vxEntity* own = client.entities[0];
    ToClient(vxBitWriter().Put(2, 8).Put(0, 8).Put(777, 32).bytes);
    EXPECT_EQ(client.entities[0], own);
    EXPECT_EQ(client.spawnIds[0], 777);
    // Slot 5 is empty, so here the client spawns the player itself and gives it the server's spawn
    // identifier.
    ToClient(vxBitWriter().Put(2, 8).Put(5, 8).Put(778, 32).bytes);
    ASSERT_NE(client.entities[5], nullptr);
    EXPECT_TRUE(client.entities[5]->IsOfClass(vxPlayer::Type));
    EXPECT_EQ(client.spawnIds[5], 778);

    // Payloads read to their end: each of these leaves nothing unread.
    vxDict info;
    info.Set("si_name", "x");
    byte dictBuffer[256];
    vxBitMsg dict;
    dict.Init(dictBuffer, sizeof(dictBuffer));
    dict.WriteByte(12);
    // With no base to compare against, the whole dictionary is written.
    dict.WriteDeltaDict(info, nullptr);
    const vxBytes messages[] = {
        vxBitWriter().Put(4, 8).Text("name").Text("text").bytes,
        vxBitWriter().Put(5, 8).Text("name").Text("text").bytes,
        vxBitWriter().Put(6, 8).Put(3, 8).bytes,
        vxBitWriter().Put(7, 8).Put(-1, 32).bytes,
        vxBitWriter().Put(8, 8).Put(1, 8).Put(2, 8).Put(3, 8).bytes,
        vxBytes(dictBuffer, dictBuffer + dict.GetSize()),
        vxBitWriter().Put(13, 8).Put(2, 8).bytes,
        vxBitWriter().Put(16, 8).Put(1, 8).Text("vote").bytes,
        vxBitWriter().Put(17, 8).Put(1, 8).Put(2, 8).Put(3, 8).bytes,
        vxBitWriter().Put(18, 8).Put(0, 32).bytes,
        vxBitWriter().Put(19, 8).Put(1, 32).Put(5, 3).bytes,
    };
    for (const vxBytes& bytes : messages) {
        // Read through a message of the test's own, so that its read position can be checked after
        // the client is done.
        vxBitMsg msg;
        InitReading(msg, bytes);
        On(client, [&] { client.ProcessServerMessage(0, msg); });
        // All that may be left is the padding of the last byte. The message with identifier 19 has
        // 8 + 32 + 3 = 43 bits: 43 & 7 is 3, so 5 bits remain of its 48. The outer & 7 turns 8
        // into 0 for a message that ends on a byte.
        EXPECT_EQ(msg.GetRemainingReadBits(), (8 - (msg.GetNumBitsRead() & 7)) & 7) << int(bytes[0]);
    }
    EXPECT_STREQ(client.serverInfo.GetString("si_name"), "x");
    EXPECT_TRUE(client.warnings.empty());
}

TEST_F(GameMessagesTest, WhatTheClientCannotTrustIsAGameError) {
    // Spawn identifier 1048576 is 1 << 20, and shifted up by 12 for a handle it would leave 32
    // bits. The times at both ends of the int range are refused because a later subtraction would
    // overflow: 0 - (-2147483648) does not fit an int. An empty message reads as identifier -1.
    const struct {
        vxBytes bytes;
        const char* error;
    } cases[] = {
        {vxBitWriter().Put(9, 8).bytes, "Unknown server->client reliable message: 9"},
        {vxBitWriter().Put(22, 8).bytes, "Unknown server->client reliable message: 22"},
        {vxBitWriter().Put(25, 8).bytes, "Unknown server->client reliable message: 25"},
        {vxBytes(), "Unknown server->client reliable message: -1"},
        {vxBitWriter().Put(1, 8).Put(32, 8).Put(0, 32).Text("x").bytes, "GAMEMSG_REMAP_DECL: bad declaration type 32"},
        {vxBitWriter().Put(1, 8).Put(1, 8).Put(1 << 30, 32).Text("x").bytes,
         "GAMEMSG_REMAP_DECL: bad decl index 1073741824 for 0 declarations of type 1"},
        {vxBitWriter().Put(2, 8).Put(32, 8).Put(1, 32).bytes, "GAMEMSG_SPAWN_PLAYER: bad client number 32"},
        {vxBitWriter().Put(2, 8).Put(6, 8).Put(0, 32).bytes, "GAMEMSG_SPAWN_PLAYER: bad spawn identifier 0"},
        {vxBitWriter().Put(2, 8).Put(6, 8).Put(1 << 20, 32).bytes,
         "GAMEMSG_SPAWN_PLAYER: bad spawn identifier 1048576"},
        {vxBitWriter().Put(18, 8).Put(3, 32).bytes, "GAMEMSG_PORTAL_STATES: 3 portals where the map has 0"},
        {vxBitWriter().Put(24, 8).Put(1, 32).bytes, "GAMEMSG_ENTITY_EVENT: cut message"},
        {vxBitWriter().Put(24, 8).Put(1, 32).Put(1, 8).Put(0, 32).Put(129, 8).bytes,
         "GAMEMSG_ENTITY_EVENT: invalid param size"},
        // An event's time is the server's game time, which handlers subtract from theirs.
        {vxBitWriter().Put(24, 8).Put(1, 32).Put(1, 8).Put(0x80000000u, 32).Put(0, 8).bytes,
         "GAMEMSG_ENTITY_EVENT: event time -2147483648 out of range"},
        {vxBitWriter().Put(24, 8).Put(1, 32).Put(1, 8).Put(0x7fffffffu, 32).Put(0, 8).bytes,
         "GAMEMSG_ENTITY_EVENT: event time 2147483647 out of range"},
        {vxBitWriter().Put(24, 8).Put(1, 32).Put(1, 8).Put(0xffffffffu, 32).Put(0, 8).bytes,
         "GAMEMSG_ENTITY_EVENT: event time -1 out of range"},
        // So are the match start and the countdown's end, which the match timer subtracts.
        {vxBitWriter().Put(21, 8).Put(GAMEON, 8).Put(0x80000000u, 32).Put(0, 16).Put(32, 16).bytes,
         "GAMEMSG_START_STATE: match start time -2147483648 out of range"},
        {vxBitWriter().Put(21, 8).Put(GAMEON, 8).Put(0x7fffffffu, 32).Put(0, 16).Put(32, 16).bytes,
         "GAMEMSG_START_STATE: match start time 2147483647 out of range"},
        {vxBitWriter().Put(23, 8).Put(0x80000000u, 32).bytes,
         "GAMEMSG_WARMUP_TIME: countdown end -2147483648 out of range"},
        {vxBitWriter().Put(23, 8).Put(0x7fffffffu, 32).bytes,
         "GAMEMSG_WARMUP_TIME: countdown end 2147483647 out of range"},
    };
    for (const auto& c : cases) {
        // One client takes all rows in turn, so a refused message must not spoil the handling of
        // the next.
        EXPECT_EQ(ErrorOf([&] { ToClient(c.bytes); }), c.error);
    }
    // The refused entity events must not keep a queue entry allocated.
    EXPECT_EQ(client.eventQueue.AllocatedCount(), 0);
}

TEST_F(GameMessagesTest, NoClientMessageStopsTheServer) {
    // The cut rows end inside a field or before it: identifier 20 is followed by 32 bits and 1
    // more when whole, but here by 16.
    const struct {
        vxBytes bytes;
        const char* warning;  // "" for none
    } cases[] = {
        {vxBitWriter().Put(4, 8).Text("n").Text("t").bytes, ""},
        {vxBitWriter().Put(5, 8).Text("n").Text("t").bytes, ""},
        {vxBitWriter().Put(9, 8).bytes, ""},
        {vxBitWriter().Put(10, 8).bytes, ""},
        {vxBitWriter().Put(14, 8).Put(1, 8).Text("arg").bytes, ""},
        {vxBitWriter().Put(15, 8).Put(1, 8).bytes, ""},
        {vxBitWriter().Put(20, 8).Put(3, 32).Put(1, 1).bytes, ""},
        {vxBitWriter().Put(15, 8).bytes, "client 0: cut message 15"},
        {vxBitWriter().Put(20, 8).Put(3, 16).bytes, "client 0: cut message 20"},
        {vxBitWriter().Put(0, 8).bytes, "Unknown client->server reliable message: 0"},
        {vxBitWriter().Put(22, 8).bytes, "Unknown client->server reliable message: 22"},
        {vxBytes(), "Unknown client->server reliable message: -1"},
        {vxBitWriter().Put(24, 8).Put(0, 20).bytes, "client 0: entity event dropped: cut message"},
    };
    for (const auto& c : cases) {
        server.warnings.clear();
        // A bad message from a client must not raise a game error, which would end the match for
        // the others as well. It costs one warning and is dropped.
        EXPECT_EQ(ErrorOf([&] { ToServer(c.bytes); }), "");
        if (c.warning[0]) {
            // ASSERT, since the next line reads the first warning.
            ASSERT_EQ(server.warnings.size(), 1u) << c.warning;
            EXPECT_EQ(server.warnings[0], c.warning);
        } else {
            // The empty message has no first byte to print, but its row expects a warning and
            // never comes here.
            EXPECT_TRUE(server.warnings.empty()) << int(c.bytes[0]);
        }
    }
}

TEST_F(GameMessagesTest, ClientEventsAreCheckedClampedAndBoundedPerSender) {
    vxNetTestEntity* p0 = AddNet(server, 0, 0, 0);
    AddNet(server, 1, 0, 0);
    server.time = 1000;
    const int maxPrediction = net_clientMaxPrediction.GetInteger();
    // The expected times rest on this value. With the game at 1000 and 1000 ms of prediction, a
    // stamp is kept within 1000 to 2000: 900000 becomes 2000, 5 becomes 1000 and 1100 stays.
    ASSERT_EQ(maxPrediction, 1000);
    const int h0 = Handle(server, 0);
    const int h1 = Handle(server, 1);

    vxBytes cut = EventMessage(h0, 5, 1100, 20);
    // The size field still says 20 while only 15 parameter bytes are left.
    cut.resize(cut.size() - 5);
    struct Case {
        const char* what;
        int client;
        vxBytes bytes;
        int queuedTime;  // -1: dropped
        const char* warning;
    } cases[] = {
        {"own player", 0, EventMessage(h0, 1, 1100, 3), 1100, ""},
        {"far future clamped", 0, EventMessage(h0, 2, 900000, 0), 2000, ""},
        {"the past clamped", 0, EventMessage(h0, 3, 5, 0), 1000, ""},
        {"another player's entity", 1, EventMessage(h0, 4, 1100, 0), -1,
         "event 4 for entity 0 1: not the sender's player: dropped\n"},
        {"oversized", 0, EventMessage(h0, 5, 1100, 129), -1, "client 0: entity event dropped: invalid param size"},
        {"cut parameters", 0, cut, -1, "client 0: entity event dropped: cut message"},
    };
    for (const Case& c : cases) {
        // Empties the queue, so Start() shows what this row alone put there.
        server.eventQueue.ReleaseBlocks();
        server.warnings.clear();
        // The sender counts: client 1 may not send an event for the player of client 0, even with
        // a valid handle.
        ToServer(c.bytes, c.client);
        if (c.queuedTime < 0) {
            EXPECT_EQ(server.eventQueue.Start(), nullptr) << c.what;
            ASSERT_EQ(server.warnings.size(), 1u) << c.what;
            EXPECT_EQ(server.warnings[0], c.warning) << c.what;
        } else {
            ASSERT_NE(server.eventQueue.Start(), nullptr) << c.what;
            EXPECT_EQ(server.eventQueue.Start()->time, c.queuedTime) << c.what;
            EXPECT_TRUE(server.warnings.empty()) << c.what;
        }
    }

    // An earlier stamp removes only the same sender's later events.
    server.eventQueue.ReleaseBlocks();
    ToServer(EventMessage(h0, 10, 1500, 0), 0);
    ToServer(EventMessage(h1, 11, 1600, 0), 1);
    ToServer(EventMessage(h0, 12, 1700, 0), 0);
    // 1550 lies before the 1700 of event 12 from the same client, so 12 goes. Event 10 is earlier
    // and stays, and 11 stays although it is later, as client 1 sent it. Sorted by time that
    // leaves 10, 13, 11.
    ToServer(EventMessage(h0, 13, 1550, 0), 0);
    std::vector<int> order;
    for (const vxEntityNetEvent* e = server.eventQueue.Start(); e; e = e->next) {
        order.push_back(e->event);
    }
    EXPECT_EQ(order, (std::vector<int>{10, 13, 11}));

    // At most 64 pending events per client.
    server.eventQueue.ReleaseBlocks();
    server.warnings.clear();
    for (int i = 0; i < 70; i++) {
        // The stamps rise from 1100 to 1169, so no event removes another and only the limit takes
        // effect: 64 are kept and 6 dropped with a warning each.
        ToServer(EventMessage(h0, 1, 1100 + i, 0), 0);
    }
    // The full quota of client 0 takes no room from client 1, whose event is queued without a
    // seventh warning.
    ToServer(EventMessage(h1, 1, 1100, 0), 1);
    EXPECT_EQ(server.eventQueue.CountFrom(0), 64);
    EXPECT_EQ(server.eventQueue.CountFrom(1), 1);
    EXPECT_EQ(server.warnings.size(), 6u);

    // Due events reach the entity once the game time comes.
    server.eventQueue.ReleaseBlocks();
    ToServer(EventMessage(h0, 7, 1000, 3), 0);
    // Not due until 1016, so the first run at 1000 delivers event 7 alone and leaves this one in
    // the queue.
    ToServer(EventMessage(h0, 8, 1016, 0), 0);
    On(server, [&] { server.ServerRunNetEvents(); });
    EXPECT_EQ(p0->events, (std::vector<std::string>{"server 7 1000 3 bytes"}));
    server.time = 1016;
    On(server, [&] { server.ServerRunNetEvents(); });
    EXPECT_EQ(p0->events.size(), 2u);
    EXPECT_EQ(server.eventQueue.Start(), nullptr);
}

TEST_F(GameMessagesTest, ALateClientGetsPlayersSavedEventsAndPortalStatesFirst) {
    vxPortalWorldDouble world;
    world.AddArea(vxBounds(vxVec3(0, 0, 0), vxVec3(1, 1, 1)));
    world.AddArea(vxBounds(vxVec3(1, 0, 0), vxVec3(2, 1, 1)));
    world.AddArea(vxBounds(vxVec3(2, 0, 0), vxVec3(3, 1, 1)));
    world.AddWallPortal(0, 1, 0, 1, 0, 1, 0, 1);
    world.AddWallPortal(1, 2, 0, 2, 0, 1, 0, 1);
    // The game reaches the world through a global, which both ends of this test share. The world
    // is declared first, so it outlives the scope that installs it.
    vxScopedGlobal<vxRenderWorld> installedWorld(gameRenderWorld, &world);
    // Portals count from 1, so this is the second one. In the message the count comes first, then
    // 3 bits for each portal: 0, then 1.
    world.SetPortalState(2, 1);

    AddNet(server, 0, 0, 0);
    vxNetTestEntity* door = AddNet(server, 50, 0, 0);
    byte params[4] = {9, 8, 7, 6};
    vxBitMsg p;
    p.Init(params, sizeof(params));
    p.SetSize(4);
    // The time the recorded events are stamped with, and the time the client must reach before it
    // runs them.
    server.time = 1234;
    On(server, [&] {
        server.RecordEntityNetEvent(door, 5, &p);
        server.RecordEntityNetEvent(door, 6, nullptr);
        // Client 1 is the late one, so all six messages go to it alone and none to -1.
        server.WriteClientStartMessages(1);
    });
    const int door50 = Handle(server, 50);
    std::vector<std::pair<int, vxBytes>> sent = Sent();
    vxBitWriter event5;
    event5.Put(24, 8).Put(door50, 32).Put(5, 8).Put(1234, 32).Put(4, 8).Align();
    for (int b : {9, 8, 7, 6}) {
        event5.Put(b, 8);
    }
    // Players come before the events, because an event is addressed by handle and its entity
    // should be known by then. Among the events the order of recording is kept.
    const std::vector<std::pair<int, vxBytes>> expected = {
        {1, vxBitWriter().Put(2, 8).Put(0, 8).Put(server.spawnIds[0], 32).bytes},
        {1, event5.bytes},
        {1, vxBitWriter().Put(24, 8).Put(door50, 32).Put(6, 8).Put(1234, 32).Put(0, 8).bytes},  // no alignment
        {1, vxBitWriter().Put(18, 8).Put(2, 32).Put(0, 3).Put(1, 3).bytes},
        // The match's start state (no other player), then the server info.
        {1, vxBitWriter().Put(21, 8).Put(0, 8).Put(0, 32).Put(0xffff, 16).Put(32, 16).bytes},
        {1, vxBitWriter().Put(12, 8).Put(0, 8).Put(0, 8).bytes},
    };
    EXPECT_EQ(sent, expected);

    // The client takes them in order: portals set, events queued until their time.
    Add<vxSpawnTestEntity>(client, 1);
    vxNetTestEntity* copy = AddNet(client, 50, 0, 0);
    // The events carry the server's handle, so the client's copy needs the same spawn identifier
    // as well as the same slot.
    client.spawnIds[50] = server.spawnIds[50];
    // Both ends use the one world, where the server's setting still stands. Closing the portal
    // state back to 0 makes sure that the check below sees the work of the message.
    world.SetPortalState(2, 0);
    for (const auto& m : sent) {
        ToClient(m.second, 1);
    }
    EXPECT_EQ(world.GetPortalState(2), 1);
    // Until the client's clock reaches their stamp the events only wait in its queue.
    client.time = 1234;
    On(client, [&] { client.ClientRunNetEvents(); });
    EXPECT_EQ(copy->events, (std::vector<std::string>{"client 5 1234 4 bytes", "client 6 1234 0 bytes"}));
}

TEST_F(GameMessagesTest, ChatLinesAreSentWithASevenBitName) {
    On(server, [&] { server.SendChatLine(-1, "n\xe9", "t\xe9"); });
    std::vector<std::pair<int, vxBytes>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The byte above 127 becomes a dot in the name, while the text keeps it.
    EXPECT_EQ(sent[0], std::make_pair(-1, vxBitWriter().Put(4, 8).Text("n.").Text("t\xe9").bytes));
}

// Chat is printed on the server's console and every client's: terminal controls a client or a
// server put in it never reach one, the rest of the line does.
TEST_F(GameMessagesTest, ChatLinesLoseTheirControlCharactersBothWays) {
    On(server, [&] { server.BeginClient(0); });
    Sent();
    // Drops what was printed when the client began, so that only the chat line is searched.
    server.printed.clear();
    // Only the control bytes go. The printable rest of a terminal sequence stays as plain text:
    // the escape before [2J, the bell after "hi" and the final carriage return vanish, which
    // leaves "[2Jhi there".
    ToServer(vxBitWriter().Put(GAMEMSG_CHAT, 8).Text("me").Text("\x1b[2Jhi\a there\r").bytes);
    const std::vector<std::pair<int, vxBytes>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string relayed(sent[0].second.begin(), sent[0].second.end());
    // With the terminator included in the search, the match also proves that nothing is left
    // behind the last letter, where the carriage return was.
    EXPECT_NE(relayed.find(std::string("[2Jhi there") + '\0'), std::string::npos);
    EXPECT_NE(server.printed.find("[2Jhi there"), std::string::npos) << server.printed;

    client.printed.clear();
    // The name is cleaned as well as the text; the console puts ^0: between the two.
    ToClient(vxBitWriter().Put(GAMEMSG_CHAT, 8).Text("\x1b]0;boss\a").Text("\x1b[5mhello\b").bytes);
    EXPECT_NE(client.printed.find("]0;boss^0: [5mhello"), std::string::npos) << client.printed;
    const std::string* const outputs[] = {&relayed, &server.printed, &client.printed};
    for (const std::string* text : outputs) {
        for (const char control : {'\x1b', '\a', '\b', '\r'}) {
            EXPECT_EQ(text->find(control), std::string::npos) << static_cast<int>(control);
        }
    }
}

TEST_F(GameMessagesTest, DownloadRepliesAndSplitLists) {
    const int savedMode = net_serverDownload.GetInteger();
    const vxStr savedUrl = si_serverURL.GetString();
    const vxStr savedTable = net_serverDlTable.GetString();
    const vxStr savedBase = net_serverDlBaseURL.GetString();
    // Mode 0 refuses, 1 answers with the server's address, and the other modes shown look up each
    // requested pak in the table. For ";B.PK4;c.pk4" the request splits into an empty name, b.pk4
    // and c.pk4. The first and last give empty entries, so the reply keeps one place for each
    // request: 2;;b.pk4; and nothing after it.
    const struct {
        int mode;
        const char* url;
        const char* table;
        const char* base;
        const char* request;
        bool result;
        const char* reply;
        const char* printed;
    } cases[] = {
        {0, "http://x", "", "", "a", false, "old", ""},
        {1, "http://base/", "", "", "a", true, "1;http://base/", ""},
        {1, "", "", "", "a", false, "old", ""},
        {2, "", "a.pk4;b.pk4", "", ";B.PK4;c.pk4", true, "2;;b.pk4;", "download for 1.2.3.4: pak not matched: c.pk4\n"},
        {-1, "", "a.pk4", "http://dl", "A.pk4;a.PK4", true, "2;http://dl/a.pk4;http://dl/a.pk4", ""},
        {3, "", "a.pk4", "", "", true, "2;", ""},
    };
    for (const auto& c : cases) {
        net_serverDownload.SetInteger(c.mode);
        si_serverURL.SetString(c.url);
        net_serverDlTable.SetString(c.table);
        net_serverDlBaseURL.SetString(c.base);
        server.printed.clear();
        server.warnings.clear();
        // Still "old" after a refusal, since the reply may be written only when the call returns
        // true.
        char reply[MAX_GAME_COMMAND_TEXT] = "old";
        bool result = false;
        On(server, [&] { result = server.HandleDownloadRequest("1.2.3.4", "guid", c.request, reply); });
        EXPECT_EQ(result, c.result) << c.request;
        EXPECT_STREQ(reply, c.reply) << c.request;
        EXPECT_EQ(server.printed, c.printed) << c.request;
        // Mode 1 without an address is the one row that must also warn.
        if (c.mode == 1 && !c.url[0]) {
            EXPECT_EQ(server.warnings, (std::vector<std::string>{"si_serverURL not set"}));
        }
    }
    net_serverDownload.SetInteger(savedMode);
    si_serverURL.SetString(savedUrl.c_str());
    net_serverDlTable.SetString(savedTable.c_str());
    net_serverDlBaseURL.SetString(savedBase.c_str());

    vxList<vxStr> list;
    vxGameLocal::SplitLowerList(list, "A;;\xc9x;");
    // Empty pieces count, so three separators give four entries, the last one empty. Lower case
    // covers Latin-1 too: \xc9 becomes \xe9.
    ASSERT_EQ(list.Num(), 4);
    EXPECT_STREQ(list[0].c_str(), "a");
    EXPECT_STREQ(list[1].c_str(), "");
    EXPECT_STREQ(list[2].c_str(), "\xe9x");
    EXPECT_STREQ(list[3].c_str(), "");
    vxList<vxStr> one;
    vxGameLocal::SplitLowerList(one, "");
    // An empty text is one empty entry and not none, which fits the empty request above whose
    // reply is just 2; with no name.
    EXPECT_EQ(one.Num(), 1);
}

TEST_F(GameMessagesTest, PredictionRerunsATicWithoutItsNewFrameEffects) {
    vxNetTestEntity* own = AddNet(client, 0, 0, 0);
    vxNetTestEntity* listed = AddNet(client, 40, 0, 0);
    vxNetTestEntity* unlisted = AddNet(client, 41, 0, 0);
    On(client, [&] { client.BecomeClient(0); });
    // Only entities in this list are predicted; the one in slot 41 is left out to show that it is
    // not touched.
    listed->snapshotNode.AddToEnd(client.snapshotEntities);
    // Cleared, so a physics flag seen at the end can only have been set by the prediction.
    listed->thinkFlags = 0;
    unlisted->thinkFlags = 0;
    client.time = 1000;
    client.realClientTime = 0;
    const struct {
        int snapshotTime;  // -1: no snapshot before this run
        bool newFrame;
        int time;
    } runs[] = {{-1, true, 1016}, {-1, true, 1032}, {1000, false, 1016}, {-1, false, 1032}, {-1, true, 1048}};
    for (const auto& r : runs) {
        if (r.snapshotTime >= 0) {
            // Sets the clock back as an arriving snapshot does.
            client.time = r.snapshotTime;
        }
        vxGameReturn ret;
        On(client, [&] { ret = client.PredictClientFrame(0, client.clientUserCmds, false); });
        EXPECT_EQ(client.isNewFrame, r.newFrame) << r.time;
        EXPECT_EQ(client.time, r.time);
        EXPECT_STREQ(ret.sessionCommand, "");
    }
    EXPECT_NE(listed->thinkFlags & THINK_PHYSICS, 0);
    EXPECT_EQ(unlisted->thinkFlags & THINK_PHYSICS, 0);
    (void)own;

    // Without a player nothing changes.
    client.RemoveEntity(0);
    const int before = client.time;
    On(client, [&] { client.PredictClientFrame(0, client.clientUserCmds, false); });
    EXPECT_EQ(client.time, before);
}

}  // namespace
