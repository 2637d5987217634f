// The server's side of a client's life (admission, connection, entering, the first messages,
// leaving), the per-client network state, the reliable-message senders and the declaration
// remaps between server and client indexes.
#include <cstring>

#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/network/GameMessages.h"
#include "session/NetworkSystem.h"

// Holds the server's steps for a client and the remap tables through which both sides agree on the
// numbers of materials and sounds. AdmitClient decides on a request, ServerClientConnect empties
// the slot, BeginClient resets the remap and spawns the player, WriteClientStartMessages brings a
// client up to date, and DropClient releases what is kept for the slot. ServerRemapDecl tells a
// client the name behind an index the first time it is needed, and ClientRemapDecl turns a
// received index into the local one. Outgoing messages pass through small senders that do nothing
// while networkSystem is null.
vxNetworkSystem* networkSystem = nullptr;

namespace {

// The two declaration types that may be implicit and so travel through a remap.
bool RemappedType(int declType) { return declType == DECL_MATERIAL || declType == DECL_SOUND; }

// Bit length of n: 0 for 0.
int BitLength(int n) {
    // Counts the shifts until nothing is left: 5 becomes 2, 1, 0 and gives 3. A negative n never
    // enters the loop and also gives 0.
    int bits = 0;
    while (n > 0) {
        bits++;
        n >>= 1;
    }
    return bits;
}

// The range check comes before each cast to declType_t in the helpers below, so a type number read
// from a message may be passed to them unchecked.
bool KnownType(int declType) { return declManager && declType >= 0 && declType < declManager->GetNumDeclTypes(); }

}  // namespace

int NetDeclCount(int declType) {
    return KnownType(declType) ? declManager->GetNumDecls(static_cast<declType_t>(declType)) : 0;
}

const vxDecl* NetDeclByIndex(int declType, int index) {
    // NetDeclCount is 0 for an unknown type or a missing manager, so this one test also covers
    // those cases and every index is then out of range.
    if (index < 0 || index >= NetDeclCount(declType)) {
        return nullptr;
    }
    return declManager->DeclByIndex(static_cast<declType_t>(declType), index, false);
}

const vxDecl* NetDeclByName(int declType, const char* name) {
    return KnownType(declType) ? declManager->FindType(static_cast<declType_t>(declType), name, false) : nullptr;
}

const char* NetDeclTypeName(int declType) {
    return KnownType(declType) ? declManager->GetDeclNameFromType(static_cast<declType_t>(declType)) : "unknown";
}

// Only ever grows the table, so mappings already made survive. New places get -1, the mark for
// "not mapped": growing from 3 to 5 entries writes -1 into 3 and 4.
void GrowDeclRemap(vxList<int>& remap, int count) {
    const int old = remap.Num();
    if (count <= old) {
        return;
    }
    remap.SetNum(count);
    for (int i = old; i < count; i++) {
        remap[i] = -1;
    }
}

void vxGameLocal::InitNetworkState() {
    // Without a declaration manager the number of types is unknown, so the full width of the remap
    // table is cleared.
    const int numTypes = declManager ? declManager->GetNumDeclTypes() : MAX_REMAP_DECL_TYPES;
    for (int i = 0; i < MAX_CLIENTS; i++) {
        for (int type = 0; type < numTypes && type < MAX_REMAP_DECL_TYPES; type++) {
            clientDeclRemap[i][type].Clear();
        }
    }
    // These tables hold pointers, and zeroing them only forgets the entries. The memory behind
    // them belongs to the allocators that FreeNetworkState shuts down.
    memset(clientEntityStates, 0, sizeof(clientEntityStates));
    memset(clientPVS, 0, sizeof(clientPVS));
    memset(clientSnapshots, 0, sizeof(clientSnapshots));
    eventQueue.Reset();
    savedEventQueue.Reset();
    const int numEntityDefs = NetDeclCount(DECL_ENTITYDEF);
    // The width is stored negated and with one bit added: 1000 entity definitions have bit length
    // 10 and give -11, none give -1. It follows the number of definitions at this moment, so
    // server and client must have the same count to agree on it.
    entityDefBits = -(BitLength(numEntityDefs) + 1);
    localClientNum = 0;
    realClientTime = 0;
    isNewFrame = true;
    clientSmoothing = net_clientSmoothing.GetFloat();
}

void vxGameLocal::FreeNetworkState() {
    // The allocators release states and snapshots in bulk, so the tables are zeroed afterwards to
    // leave no pointer into released memory.
    entityStateAllocator.Shutdown();
    snapshotAllocator.Shutdown();
    eventQueue.ReleaseBlocks();
    savedEventQueue.ReleaseBlocks();
    memset(clientEntityStates, 0, sizeof(clientEntityStates));
    memset(clientPVS, 0, sizeof(clientPVS));
    memset(clientSnapshots, 0, sizeof(clientSnapshots));
}

// Runs at the start of every server message through ProcessServerMessage, so it must stay cheap
// and repeatable. localClientNum selects the remap table that ClientRemapDecl reads, and a changed
// net_clientSmoothing is picked up here.
void vxGameLocal::BecomeClient(int clientNum) {
    isServer = false;
    isClient = true;
    localClientNum = clientNum;
    clientSmoothing = net_clientSmoothing.GetFloat();
}

int vxGameLocal::AdmitClient(int numClients, const char* clientAddress, const char* clientGuid, const char* password,
                             char reason[MAX_GAME_COMMAND_TEXT]) {
    // The reason is emptied first, so it is a valid string on the accepting paths too. The tests
    // run in a fixed order and the first that fails supplies the text: a full server answers
    // "full" before any password is looked at.
    reason[0] = '\0';
    if (serverInfo.GetInt("si_pure") != 0 && !mpGame.running) {
        vxStr::Copynz(reason, "#str_07139", MAX_GAME_COMMAND_TEXT);
        return ALLOW_NOTYET;
    }
    const int maxPlayers = serverInfo.GetInt("si_maxPlayers");
    if (maxPlayers == 0) {
        vxStr::Copynz(reason, "#str_07140", MAX_GAME_COMMAND_TEXT);
        return ALLOW_NOTYET;
    }
    // numClients counts those already present: with si_maxPlayers 4, a request is refused once
    // numClients is 4 and passes at 3.
    if (numClients >= maxPlayers) {
        vxStr::Copynz(reason, "#str_07141", MAX_GAME_COMMAND_TEXT);
        return ALLOW_NOTYET;
    }
    if (!si_usePass.GetBool()) {
        return ALLOW_YES;
    }
    const char* pass = g_password.GetString();
    // A required but empty password would otherwise match a client that sends an empty one, so
    // nobody is admitted until it is set.
    if (!pass[0]) {
        PrintWarning("si_usepass is set but g_password is empty");
        ExecuteCommandText("say si_usepass is set but g_password is empty");
        vxStr::Copynz(reason, "#str_07142", MAX_GAME_COMMAND_TEXT);
        return ALLOW_NOTYET;
    }
    // The comparison is exact, including case. A null password falls through to the rejection.
    if (password && strcmp(pass, password) == 0) {
        return ALLOW_YES;
    }
    vxStr::Copynz(reason, "#str_07143", MAX_GAME_COMMAND_TEXT);
    Print("Rejecting client %s from IP %s: invalid password\n", clientGuid, clientAddress);
    return ALLOW_BADPASS;
}

void vxGameLocal::ServerClientConnect(int clientNum, const char*) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return;
    }
    // A player left over from an earlier user of the slot must go before the slot's user info and
    // score data are cleared for the new one.
    if (entities[clientNum]) {
        DeveloperPrint("ServerClientConnect: remove old player entity\n");
        delete entities[clientNum];
    }
    clientUserInfo[clientNum].Clear();
    mpGame.ClearClientSlot(clientNum);
    Print("client %d connected.\n", clientNum);
}

void vxGameLocal::BeginClient(int clientNum) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return;
    }
    // A slot that enters again keeps no second player: the old one goes the way a drop takes it.
    if (entities[clientNum]) {
        DeveloperPrint("BeginClient: remove old player entity\n");
        DropClient(clientNum);
    }
    // The server's table and, through the message below, the client's are both reset before the
    // player spawns. A later reset would wipe mappings announced during the spawn, and the server
    // would not announce them again.
    ResetClientDeclRemap(clientNum);

    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_REMAP_RESET);
    ServerSendReliableMessage(clientNum, msg);

    SpawnPlayer(clientNum);
    if (clientNum == localClientNum) {
        mpGame.EnterGame(clientNum);
    }

    // The same message object is rewound and reused. The spawn identifier exists only after
    // SpawnPlayer, and -1 sends it to all clients, the new one included.
    msg.BeginWriting();
    msg.WriteByte(GAMEMSG_SPAWN_PLAYER);
    msg.WriteByte(clientNum);
    msg.WriteLong(spawnIds[clientNum]);
    ServerSendReliableMessage(-1, msg);
}

void vxGameLocal::DropClient(int clientNum) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return;
    }
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_DELETE_ENTITY);
    // Builds the entity handle, with the spawn identifier above the low GENTITYNUM_BITS bits and
    // the slot number in them. The shift is done unsigned because shifting into the sign bit of an
    // int is not portable. It must be read before the player is deleted further down.
    msg.WriteLong(static_cast<int>(static_cast<unsigned int>(spawnIds[clientNum]) << GENTITYNUM_BITS) | clientNum);
    ServerSendReliableMessage(-1, msg);

    // Every kept snapshot goes, whatever its sequence.
    while (vxClientSnapshot* snapshot = clientSnapshots[clientNum]) {
        // The head moves on before the snapshot is freed, because its next pointer cannot be read
        // afterwards.
        clientSnapshots[clientNum] = snapshot->next;
        FreeSnapshot(snapshot);
    }
    // Each state goes back to the allocator and its entry becomes null, so the next user of the
    // slot starts without a base state from this one.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (clientEntityStates[clientNum][i]) {
            entityStateAllocator.Free(clientEntityStates[clientNum][i]);
            clientEntityStates[clientNum][i] = nullptr;
        }
    }
    memset(clientPVS[clientNum], 0, sizeof(clientPVS[clientNum]));
    delete entities[clientNum];
    mpGame.DisconnectClient(clientNum);
}

void vxGameLocal::WriteClientStartMessages(int clientNum) {
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    for (int i = 0; i < MAX_CLIENTS; i++) {
        // The client's own player is left out, since BeginClient announces that one to everybody.
        if (i == clientNum || !entities[i]) {
            continue;
        }
        msg.BeginWriting();
        msg.WriteByte(GAMEMSG_SPAWN_PLAYER);
        msg.WriteByte(i);
        msg.WriteLong(spawnIds[i]);
        ServerSendReliableMessage(clientNum, msg);
    }
    // Events recorded by RecordEntityNetEvent are replayed in queue order with their original
    // times, after the players they may refer to have been announced.
    for (const vxEntityNetEvent* event = savedEventQueue.Start(); event; event = event->next) {
        msg.BeginWriting();
        WriteEntityEventMessage(msg, event->spawnId, event->event, event->time, event->paramsBuf, event->paramsSize);
        ServerSendReliableMessage(clientNum, msg);
    }
    msg.BeginWriting();
    msg.WriteByte(GAMEMSG_PORTAL_STATES);
    const int numPortals = gameRenderWorld ? gameRenderWorld->NumPortals() : 0;
    msg.WriteLong(numPortals);
    // Portals are numbered from 1, so the loop includes numPortals. Without a render world the
    // count is 0 and no states follow, which the reader accepts.
    for (int i = 1; i <= numPortals; i++) {
        msg.WriteBits(gameRenderWorld->GetPortalState(i), NET_PORTAL_STATE_BITS);
    }
    ServerSendReliableMessage(clientNum, msg);
    mpGame.WriteStartState(clientNum);
}

void vxGameLocal::ServerSendReliableMessage(int clientNum, const vxBitMsg& msg) {
    if (networkSystem) {
        networkSystem->ServerSendReliableMessage(clientNum, msg);
    }
}

void vxGameLocal::ServerSendReliableMessageExcluding(int clientNum, const vxBitMsg& msg) {
    if (networkSystem) {
        networkSystem->ServerSendReliableMessageExcluding(clientNum, msg);
    }
}

void vxGameLocal::ClientSendReliableMessage(const vxBitMsg& msg) {
    if (networkSystem) {
        networkSystem->ClientSendReliableMessage(msg);
    }
}

void vxGameLocal::SendReliableMessage(const vxBitMsg& msg) { ServerSendReliableMessage(-1, msg); }

void vxGameLocal::ResetClientDeclRemap(int clientNum) {
    for (int type = 0; type < MAX_REMAP_DECL_TYPES; type++) {
        if (!RemappedType(type)) {
            continue;
        }
        vxList<int>& remap = clientDeclRemap[clientNum][type];
        remap.Clear();
        const int num = NetDeclCount(type);
        GrowDeclRemap(remap, num);
        // Declarations read from files are numbered alike on both sides; the implicit ones are
        // numbered in the order each side first needed them.
        for (int i = 0; i < num; i++) {
            const vxDecl* decl = NetDeclByIndex(type, i);
            // Stops at the first implicit declaration instead of skipping it. With 100
            // declarations and the first implicit one at 97, entries 0 to 96 map to themselves and
            // 97 to 99 stay -1 until they are announced by name.
            if (!decl || decl->IsImplicit()) {
                break;
            }
            remap[i] = i;
        }
    }
}

void vxGameLocal::SendDeclRemapToClient(int clientNum, int declType, int index) {
    // An empty slot is passed over without marking the entry, so the declaration is still
    // announced if it is needed after a player has spawned there.
    if (!entities[clientNum]) {
        return;
    }
    vxList<int>& remap = clientDeclRemap[clientNum][declType];
    GrowDeclRemap(remap, index + 1);
    if (remap[index] != -1) {
        return;
    }
    const vxDecl* decl = NetDeclByIndex(declType, index);
    if (!decl) {
        RaiseError("server tried to remap bad %s decl index %d", NetDeclTypeName(declType), index);
    }
    // On the server the entry only records that this client has been told, which is why it holds
    // the index itself. Later uses return at the test above and send nothing.
    remap[index] = index;
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_REMAP_DECL);
    msg.WriteByte(declType);
    msg.WriteLong(index);
    msg.WriteString(decl->GetName(), -1, true);
    ServerSendReliableMessage(clientNum, msg);
}

int vxGameLocal::ServerRemapDecl(int clientNum, int declType, int index) {
    // Other types are numbered alike on both sides and negative indexes mean no declaration, so
    // both pass unchanged. The index returned is always the one given; the work here is the
    // announcement.
    if (!RemappedType(declType) || index < 0) {
        return index;
    }
    if (clientNum == -1) {
        for (int i = 0; i < MAX_CLIENTS; i++) {
            SendDeclRemapToClient(i, declType, index);
        }
    } else if (clientNum >= 0 && clientNum < MAX_CLIENTS) {
        SendDeclRemapToClient(clientNum, declType, index);
    }
    return index;
}

int vxGameLocal::ClientRemapDecl(int declType, int index) {
    if (!RemappedType(declType) || index < 0) {
        return index;
    }
    const vxList<int>& remap = clientDeclRemap[localClientNum][declType];
    // An empty table means no reset has arrived yet, while -1 or an index beyond the end means
    // this one declaration was never resolved. Either is a game error, because a guessed index
    // would show the wrong material or sound.
    if (remap.Num() == 0) {
        RaiseError("client received decl index %d before %s decl remap was initialized", index,
                   NetDeclTypeName(declType));
    }
    if (index >= remap.Num() || remap[index] == -1) {
        RaiseError("client received unmapped %s decl index %d from server", NetDeclTypeName(declType), index);
    }
    return remap[index];
}
