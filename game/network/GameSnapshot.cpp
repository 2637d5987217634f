// Snapshots: the server writes each client the entities it can see as deltas against what the
// client acknowledged; the client reads them into its entity table; an acknowledgement makes a
// snapshot's states the bases on both sides. Also the client's lag-o-meter and overlay.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/lib/Color.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/network/GameMessages.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "renderer/RenderSystem.h"

namespace {

// Writes and reads per-client snapshots as deltas against acknowledged states. WriteClientSnapshot
// and ClientReadSnapshot must go through a message in the same order: entity records up to
// ENTITYNUM_NONE, the visibility words, then one block with the player and global state. Both
// queue the states they produced in clientSnapshots. AcknowledgeSnapshot later copies the states
// of one sequence into clientEntityStates and its visibility words into clientPVS, which are the
// bases for the next delta. A delta decodes correctly when both sides hold the same bases, so a
// change to a field's width or order has to be made in the writer and the reader together.
const int SNAPSHOT_WINDOW = 64;
const int SPAWNID_BITS = 20;
const int MAX_SNAPSHOT_SOURCE_AREAS = 4;

// Entity 37, for example, is bit 5 of word 1: 37 >> 5 is 1 and 37 & 31 is 5.
bool VisibleIn(const int* pvs, int entityNumber) { return (pvs[entityNumber >> 5] & (1 << (entityNumber & 31))) != 0; }

}  // namespace

// An acknowledged state copied into the entity's base, which stays where it is from one
// acknowledgement to the next.
static void KeepAsBase(vxBlockPool<vxNetEntityState, 256>& pool, vxNetEntityState*& slot,
                       const vxSnapshotStates::View& kept) {
    // The base is allocated at an entity's first acknowledgement and overwritten in place at later
    // ones, so the slot's pointer and the message's buffer stay valid.
    if (!slot) {
        slot = pool.Alloc();
        slot->state.Init(slot->stateBuf, sizeof(slot->stateBuf));
        slot->state.SetAllowOverflow(true);
    }
    slot->entityNumber = kept.entityNumber;
    memcpy(slot->stateBuf, kept.data, static_cast<size_t>(kept.size));
    // Writing is restarted first, then the size and the bit position are restored, so the message
    // describes exactly the copied bytes, including a partly filled last one.
    slot->state.BeginWriting();
    slot->state.SetSize(kept.size);
    slot->state.SetWriteBit(kept.writeBit);
}

bool vxGameLocal::SnapshotEntityInPVS(vxEntity* ent, vxPVSHandle handle) { return ent->PhysicsTeamInPVS(handle); }

// Answers the spectated client's entity when this client is a spectator following another occupied
// slot, and otherwise the client's own entity, which may be null. Both sides use it to choose the
// viewpoint for visibility and the player whose state is sent.
vxEntity* vxGameLocal::WatchedEntity(int clientNum) const {
    vxEntity* own = entities[clientNum];
    if (own && own->IsOfClass(vxPlayer::Type)) {
        const vxPlayer* player = static_cast<const vxPlayer*>(own);
        const int other = player->spectatedClient;
        if (player->spectating && other != clientNum && other >= 0 && other < MAX_CLIENTS && entities[other]) {
            return entities[other];
        }
    }
    return own;
}

// The player whose state the game-and-player block carries; null when the client's slot holds
// no player.
static vxPlayer* StatePlayer(const vxGameLocal& game, int clientNum) {
    vxEntity* own = game.entities[clientNum];
    if (!own || !own->IsOfClass(vxPlayer::Type)) {
        return nullptr;
    }
    // The watched entity replaces the client's own one when it is a player in another slot; in the
    // other cases the own player's state is used. Writer and reader both choose here, and the
    // block after the visibility words is read correctly when they choose alike.
    vxEntity* watched = game.WatchedEntity(clientNum);
    if (watched != own && watched->IsOfClass(vxPlayer::Type) && watched->entityNumber != clientNum) {
        return static_cast<vxPlayer*>(watched);
    }
    return static_cast<vxPlayer*>(own);
}

// Sets up visibility from the areas the watched entity's bounds touch, at most four of them.
// Without a render world, an entity or a physics object it is set up from no areas. The caller has
// to give the handle back with FreeCurrentPVS.
static vxPVSHandle SnapshotPVS(vxPVS& pvs, vxEntity* watched) {
    int areas[MAX_SNAPSHOT_SOURCE_AREAS];
    int numAreas = 0;
    if (gameRenderWorld && watched && watched->PhysicsObject()) {
        numAreas =
            gameRenderWorld->BoundsInAreas(watched->PhysicsObject()->GetAbsBounds(), areas, MAX_SNAPSHOT_SOURCE_AREAS);
    }
    return pvs.SetupCurrentPVSFromAreas(areas, numAreas, PVS_TYPE_NORMAL);
}

// The states go with the snapshot in one step; their storage stays with it in the pool.
void vxGameLocal::FreeSnapshot(vxClientSnapshot* snapshot) {
    snapshot->states.Clear();
    snapshotAllocator.Free(snapshot);
}

void vxGameLocal::DropSnapshotsBefore(int clientNum, int sequence) {
    // The walk holds the address of the link rather than a snapshot, so the head of the list is
    // removed like any other element. After a removal the link already leads to the next snapshot
    // and must not be advanced. A snapshot with exactly the given sequence stays.
    vxClientSnapshot** link = &clientSnapshots[clientNum];
    while (vxClientSnapshot* snapshot = *link) {
        if (snapshot->sequence < sequence) {
            *link = snapshot->next;
            FreeSnapshot(snapshot);
        } else {
            link = &snapshot->next;
        }
    }
}

// Storage from the pool may have served an earlier snapshot, so the states and visibility bits are
// cleared before use. The new snapshot goes to the head, which keeps the list newest first.
static vxClientSnapshot* NewSnapshot(vxBlockPool<vxClientSnapshot, 64>& pool, vxClientSnapshot*& list, int sequence) {
    vxClientSnapshot* snapshot = pool.Alloc();
    snapshot->sequence = sequence;
    snapshot->states.Clear();
    memset(snapshot->pvs, 0, sizeof(snapshot->pvs));
    snapshot->next = list;
    list = snapshot;
    return snapshot;
}

// Each entity's state opens with its spawn identifier, type and definition; the cursor keeps
// the three fields' positions in registers, so it inlines into each caller.
static VX_CURSOR_INLINE void WriteEntityHeader(vxBitMsgDelta& delta, int spawnId, int typeNum, int defNumber,
                                               int defBits) {
    vxBitMsgDelta::Cursor out(delta);
    out.WriteBits(spawnId, SPAWNID_BITS);
    out.WriteBits(typeNum, vxClass::typeNumberBits);
    out.WriteBits(defNumber, defBits);
}

// The header's three fields as one run for comparing; its widths hold for a whole snapshot.
static vxBitMsgDelta::FieldRun EntityHeaderRun(int defBits) {
    // The widths and their order must match WriteEntityHeader and ReadEntityHeader, because a
    // packed compare stands in for the three separate fields.
    vxBitMsgDelta::FieldRun run;
    run.AddField(SPAWNID_BITS);
    run.AddField(vxClass::typeNumberBits);
    run.AddField(defBits);
    return run;
}

// The header's fields packed as one run; false where the run or a field's value cannot pack.
static VX_CURSOR_INLINE bool PackHeader(const vxBitMsgDelta::FieldRun& headerRun, int spawnId, int typeNum,
                                        int defNumber, uint64_t& header) {
    header = 0;
    return headerRun.Packs() && headerRun.Pack(header, 0, spawnId) && headerRun.Pack(header, 1, typeNum) &&
           headerRun.Pack(header, 2, defNumber);
}

// An entity's header written against its base: the three fields pass in one compare where the
// base holds the same ones.
static VX_CURSOR_INLINE void WriteEntityHeaderAgainstBase(vxBitMsgDelta& delta,
                                                          const vxBitMsgDelta::FieldRun& headerRun, int spawnId,
                                                          int typeNum, int defNumber, int defBits) {
    uint64_t header;
    // A header that cannot be packed, or that differs from the base, falls through to the
    // field-by-field path, which carries the same three fields in the same order.
    if (PackHeader(headerRun, spawnId, typeNum, defNumber, header) && delta.PassedFields(header, headerRun.Bits(), 3)) {
        return;
    }
    WriteEntityHeader(delta, spawnId, typeNum, defNumber, defBits);
}

// Whether the entity would write its base again; compared in place from the base's start,
// nothing written, so neither the base's read position nor a finish matters. The header
// compares as one run; a respawned entity stops there.
static bool EqualsBase(vxBitMsgDelta& delta, const vxEntity& ent, const vxBitMsg& base,
                       const vxBitMsgDelta::FieldRun& headerRun, int spawnId, int typeNum, int defBits) {
    delta.InitComparing(&base);
    uint64_t header;
    if (PackHeader(headerRun, spawnId, typeNum, ent.entityDefNumber, header)) {
        delta.CompareFields(header, headerRun.Bits());
    } else {
        WriteEntityHeader(delta, spawnId, typeNum, ent.entityDefNumber, defBits);
    }
    if (delta.HasChanged()) {
        return false;
    }
    // For a changed entity this runs in addition to the call that writes the message, so
    // WriteToSnapshot has to yield the same fields both times.
    ent.WriteToSnapshot(delta);
    return !delta.HasChanged();
}

static void ReadEntityHeader(vxBitMsgDelta& delta, int defBits, int& spawnId, int& typeNum, int& defNumber) {
    vxBitMsgDelta::Cursor in(delta);
    spawnId = in.ReadBits(SPAWNID_BITS);
    typeNum = in.ReadBits(vxClass::typeNumberBits);
    defNumber = in.ReadBits(defBits);
}

void vxGameLocal::WriteGlobalStateToSnapshot(vxBitMsgDelta& msg) const {
    for (int i = 0; i < MAX_GLOBAL_SHADER_PARMS; i++) {
        int bits;
        // The parameter travels as its raw 32-bit pattern, so it arrives without rounding or
        // conversion.
        memcpy(&bits, &globalShaderParms[i], sizeof(bits));
        msg.WriteBits(bits, 32);
    }
    mpGame.WriteToSnapshot(msg);
}

void vxGameLocal::ReadGlobalStateFromSnapshot(vxBitMsgDelta& msg) {
    for (int i = 0; i < MAX_GLOBAL_SHADER_PARMS; i++) {
        const int bits = msg.ReadBits(32);
        memcpy(&globalShaderParms[i], &bits, sizeof(bits));
    }
    mpGame.ReadFromSnapshot(msg);
}

// Writes one client's snapshot and queues its states until they are acknowledged. For a client
// number out of range or an empty slot it returns with the message and clientInPVS untouched.
// Otherwise clientInPVS must have room for numPVSClients bits rounded up to whole bytes.
void vxGameLocal::WriteClientSnapshot(int clientNum, int sequence, vxBitMsg& msg, unsigned char* clientInPVS,
                                      int numPVSClients) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS || !entities[clientNum]) {
        return;
    }
    vxEntity* own = entities[clientNum];
    // Bounds the list for a client that stops acknowledging: writing sequence 100 frees the
    // snapshots below 36.
    DropSnapshotsBefore(clientNum, sequence - SNAPSHOT_WINDOW);
    vxClientSnapshot* snapshot = NewSnapshot(snapshotAllocator, clientSnapshots[clientNum], sequence);
    const vxPVSHandle handle = SnapshotPVS(pvs, WatchedEntity(clientNum));

    vxBitMsgDelta delta(true);  // each kept state is finished
    const vxBitMsgDelta::FieldRun headerRun = EntityHeaderRun(entityDefBits);
    for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        // The client's own entity is included even when the visibility test would leave it out, as
        // can happen while it watches another player from far away.
        if (ent != own && !SnapshotEntityInPVS(ent, handle)) {
            continue;
        }
        const int number = ent->entityNumber;
        // The bit is set before the networkSync test, so a visible entity that is not synchronised
        // is still marked visible although no record is written for it.
        snapshot->pvs[number >> 5] |= 1 << (number & 31);
        if (!ent->entityFlags.networkSync) {
            continue;
        }
        vxNetEntityState* base = clientEntityStates[clientNum][number];
        const int typeNum = ent->GetType()->typeNum;
        const int word = number >> 5;
        const int mask = 1 << (number & 31);
        // The changed bit is a hint shared by all clients. While it is clear, the entity is first
        // compared with its base, which is cheaper when nothing changed. While it is set, the
        // compare is skipped and the entity is written at once. The message comes out the same
        // either way, because an unchanged record is taken back below.
        if (base && (snapshotChangedEntities[word] & mask) == 0 &&
            EqualsBase(delta, *ent, base->state, headerRun, spawnIds[number], typeNum, entityDefBits)) {
            // Unchanged since the acknowledged base: only the visibility bit tells the client.
            continue;
        }
        // The entity number goes out before it is known whether anything differs, so the position
        // is remembered for taking the record back.
        const int size = msg.GetSize();
        const int bit = msg.GetWriteBit();
        msg.WriteBits(number, GENTITYNUM_BITS);
        if (base) {
            base->state.BeginReading();
        }
        vxBitMsg state;
        snapshot->states.BeginState(state, MAX_ENTITY_STATE_SIZE);
        delta.InitWriting(base ? &base->state : nullptr, &state, &msg);
        WriteEntityHeaderAgainstBase(delta, headerRun, spawnIds[number], typeNum, ent->entityDefNumber, entityDefBits);
        ent->WriteToSnapshot(delta);
        if (state.IsOverflowed()) {
            RaiseError("WriteClientSnapshot: the state of entity %d (%s) is over %d bytes", number, ent->Name(),
                       MAX_ENTITY_STATE_SIZE);
        }
        // Nothing differed: the message returns to the remembered position, the begun state is not
        // kept, and clearing the bit makes the next write try the compare first.
        if (!delta.HasChanged()) {
            msg.SetSize(size);
            msg.SetWriteBit(bit);
            snapshotChangedEntities[word] &= ~mask;
        } else {
            // Only a kept state needs finishing.
            delta.Finish();
            snapshot->states.KeepState(number, state);
            snapshotChangedEntities[word] |= mask;
        }
    }
    // This number ends the entity list, so it can't name an entity; its slot in clientEntityStates
    // is used for the player and global block instead.
    msg.WriteBits(ENTITYNUM_NONE, GENTITYNUM_BITS);
    // Each word is a delta against the last acknowledged visibility, so the reader needs the same
    // clientPVS contents to decode it.
    for (int i = 0; i < ENTITY_PVS_WORDS; i++) {
        msg.WriteDelta(clientPVS[clientNum][i], snapshot->pvs[i], 32);
    }
    pvs.FreeCurrentPVS(handle);

    vxNetEntityState* base = clientEntityStates[clientNum][ENTITYNUM_NONE];
    if (base) {
        base->state.BeginReading();
    }
    vxBitMsg state;
    snapshot->states.BeginState(state, MAX_ENTITY_STATE_SIZE);
    delta.InitWriting(base ? &base->state : nullptr, &state, &msg);
    if (const vxPlayer* player = StatePlayer(*this, clientNum)) {
        player->WriteStateToSnapshot(delta);
    }
    WriteGlobalStateToSnapshot(delta);
    delta.Finish();
    // Unlike an entity record, this block is kept without asking whether it changed, so each
    // completed snapshot carries one.
    snapshot->states.KeepState(ENTITYNUM_NONE, state);

    // The first word goes little-endian so that bit j of byte k is entity 8k + j.
    const int numBytes = (numPVSClients + 7) / 8;
    for (int k = 0; k < numBytes && k < 4; k++) {
        clientInPVS[k] = static_cast<unsigned char>(static_cast<unsigned int>(snapshot->pvs[0]) >> (8 * k));
    }
    if (numBytes > 4) {
        memcpy(clientInPVS + 4, reinterpret_cast<const unsigned char*>(snapshot->pvs) + 4,
               static_cast<size_t>(numBytes - 4));
    }
}

// Turns the snapshot with this sequence into the base of later deltas and answers whether it was
// found. With 10, 12 and 13 queued, acknowledging 12 frees 10, applies and frees 12, and leaves 13
// waiting. A second acknowledgement of 12 finds nothing and answers false.
bool vxGameLocal::AcknowledgeSnapshot(int clientNum, int sequence) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return false;
    }
    DropSnapshotsBefore(clientNum, sequence);
    for (vxClientSnapshot** link = &clientSnapshots[clientNum]; *link; link = &(*link)->next) {
        vxClientSnapshot* snapshot = *link;
        if (snapshot->sequence != sequence) {
            continue;
        }
        const vxSnapshotStates& states = snapshot->states;
        vxSnapshotStates::View kept;
        // Entities without a kept state in this snapshot keep the base they had.
        for (int offset = 0; offset < states.End();) {
            offset = states.At(offset, kept);
            KeepAsBase(entityStateAllocator, clientEntityStates[clientNum][kept.entityNumber], kept);
        }
        memcpy(clientPVS[clientNum], snapshot->pvs, sizeof(clientPVS[clientNum]));
        *link = snapshot->next;
        FreeSnapshot(snapshot);
        return true;
    }
    return false;
}

// A fresh entity for a snapshot record whose slot held none or another one.
static vxEntity* SpawnSnapshotEntity(vxGameLocal& game, int number, int spawnId, const vxClassRecord& cls,
                                     int defNumber) {
    if (vxEntity* old = game.entities[number]) {
        if (number < MAX_CLIENTS) {
            game.PrintWarning("ClientReadSnapshot: recycling client entity %d\n", number);
        }
        // The old occupant has to go first, since the new entity is spawned into the same number.
        delete old;
    }
    // The record's identifier is put in place before either spawn path runs. ClientReadSnapshot
    // compares spawnIds with the identifier in each record and spawns again when they differ.
    game.spawnCount = spawnId;
    vxDict args;
    char text[32];
    vxStr::snPrintf(text, sizeof(text), "%i", number);
    // For number 37 the arguments are "37" as the spawn number and "entity37" as the name.
    args.Set("spawn_entnum", text);
    vxStr::snPrintf(text, sizeof(text), "entity%d", number);
    args.Set("name", text);
    // A negative definition number means the entity has no definition and is created from its
    // class alone.
    if (defNumber >= 0) {
        const int numDefs = NetDeclCount(DECL_ENTITYDEF);
        if (defNumber >= numDefs) {
            game.RaiseError("server has %d entityDefs instead of %d", numDefs, defNumber);
        }
        const vxDecl* def = NetDeclByIndex(DECL_ENTITYDEF, defNumber);
        const char* defName = def ? def->GetName() : "";
        args.Set("classname", defName);
        vxEntity* ent = nullptr;
        // A spawn that succeeds is not enough: the entity must also sit in the expected slot and
        // have the type the server named, because its state is read with that type's
        // ReadFromSnapshot.
        if (!game.SpawnEntityFromDict(args, &ent) || !game.entities[number] ||
            game.entities[number]->GetType()->typeNum != cls.typeNum) {
            game.RaiseError("Failed to spawn entity with classname '%s' of type '%s'", defName, cls.classname);
        }
    } else {
        game.CreateEntityInstance(cls, &args);
        if (!game.entities[number] || game.entities[number]->GetType()->typeNum != cls.typeNum) {
            game.RaiseError("Failed to spawn entity of type '%s'", cls.classname);
        }
    }
    // A client in slot 3 raises a count of 2 to 4, so loops over numClients reach it.
    if (number < MAX_CLIENTS && game.numClients < number + 1) {
        game.numClients = number + 1;
    }
    return game.entities[number];
}

// Applies a snapshot in two passes. The first reads the records in the message, spawning or
// replacing entities as needed; the second handles every other spawned entity by its visibility
// bit. Out-of-range clock values and sequences raise an error before any game state is changed.
void vxGameLocal::ClientReadSnapshot(int clientNum, int sequence, int gameFrame, int gameTime, int dupeUsercmds,
                                     int aheadOfServer, const vxBitMsg& msg) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return;
    }
    if (gameFrame < 0 || gameFrame > NET_MAX_GAME_FRAME || gameTime < 0 || gameTime > NET_MAX_GAME_TIME) {
        RaiseError("ClientReadSnapshot: game clock of frame %d, time %d out of range", gameFrame, gameTime);
    }
    // Sequences count up from 1; the entities take the distance between two of them.
    if (sequence < 0) {
        RaiseError("ClientReadSnapshot: snapshot sequence %d out of range", sequence);
    }
    if (net_clientLagOMeter.GetBool() && renderSystem) {
        UpdateLagOMeterImage(aheadOfServer, dupeUsercmds);
        if (!renderSystem->UploadImage("textures/sfx/lagometer.tga", &lagometer[0][0][0], LAGO_IMG_WIDTH,
                                       LAGO_IMG_HEIGHT)) {
            Print("lagometer: UploadImage failed. turning off net_clientLagOMeter\n");
            // Turning the setting off after a failed upload keeps the next snapshot from trying
            // and failing again.
            net_clientLagOMeter.SetBool(false);
        }
    }
    BecomeClient(clientNum);
    if (gameRenderWorld) {
        // This has to come before the clock is replaced, since the lines are cleared with the time
        // held up to now.
        gameRenderWorld->DebugClearLines(time);
        gameRenderWorld->DebugClearPolygons(time);
    }
    frameNum = gameFrame;
    time = gameTime;
    previousTime = gameTime - NET_FRAME_MSEC;
    isNewFrame = true;
    // The list is rebuilt by both passes below and is what PredictClientFrame runs between
    // snapshots.
    snapshotEntities.Clear();
    vxClientSnapshot* snapshot = NewSnapshot(snapshotAllocator, clientSnapshots[clientNum], sequence);

    vxBitMsgDelta delta(true);  // each kept state is finished
    while (true) {
        // Past its end a message reads -1: a cut list must not index entity -1.
        if (msg.GetRemainingReadBits() < GENTITYNUM_BITS) {
            RaiseError("ClientReadSnapshot: the snapshot ends inside its entity list");
        }
        const int number = msg.ReadBits(GENTITYNUM_BITS);
        if (number == ENTITYNUM_NONE) {
            break;
        }
        vxNetEntityState* base = clientEntityStates[clientNum][number];
        if (base) {
            base->state.BeginReading();
        }
        vxBitMsg state;
        snapshot->states.BeginState(state, MAX_ENTITY_STATE_SIZE);
        // Taken after the entity number, so snapshotBits counts the record's header and fields but
        // not its number.
        const int startBits = msg.GetNumBitsRead();
        delta.InitReading(base ? &base->state : nullptr, &state, &msg);
        int spawnId;
        int typeNum;
        int defNumber;
        ReadEntityHeader(delta, entityDefBits, spawnId, typeNum, defNumber);
        // The class is looked up before anything is spawned, so an unknown type number never
        // reaches SpawnSnapshotEntity.
        const vxClassRecord* cls = vxClassRecord::FindByNumber(typeNum);
        if (!cls) {
            RaiseError("Unknown type number %d for entity %d with class number %d", typeNum, number, defNumber);
        }
        vxEntity* ent = entities[number];
        // An entity is kept when its type, definition and spawn identifier all agree with the
        // record. A new identifier alone means the slot was reused, and the entity is replaced.
        if (!ent || ent->GetType()->typeNum != typeNum || ent->entityDefNumber != defNumber ||
            spawnIds[number] != spawnId) {
            ent = SpawnSnapshotEntity(*this, number, spawnId, *cls, defNumber);
        }
        ent->snapshotNode.AddToEnd(snapshotEntities);
        // Marks the entity as handled, which makes the second pass skip it.
        ent->snapshotSequence = sequence;
        ent->ReadFromSnapshot(delta);
        delta.Finish();
        snapshot->states.KeepState(number, state);
        ent->snapshotBits = msg.GetNumBitsRead() - startBits;
        if (state.IsOverflowed()) {
            RaiseError("ClientReadSnapshot: the state of entity %d is over %d bytes", number, MAX_ENTITY_STATE_SIZE);
        }
    }

    vxEntity* own = entities[clientNum];
    if (!own) {
        return;
    }
    if (own->IsOfClass(vxPlayer::Type)) {
        // More than two duplicated user commands turn the smoothing on, the same limit at which
        // the lag-o-meter changes its lower bars.
        static_cast<vxPlayer*>(own)->selfSmooth = dupeUsercmds > 2;
    }
    // Set up after the first pass, so the viewpoint comes from the positions just read.
    const vxPVSHandle handle = SnapshotPVS(pvs, WatchedEntity(clientNum));
    for (int i = 0; i < ENTITY_PVS_WORDS; i++) {
        snapshot->pvs[i] = msg.ReadDelta(clientPVS[clientNum][i], 32);
    }
    for (vxEntity* ent = spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (ent->snapshotSequence == sequence) {
            continue;
        }
        const int number = ent->entityNumber;
        // The server left this entity out of the visible set. If the client's own test still finds
        // it in view, its copy is stale and gets hidden; otherwise it is left alone.
        if (!VisibleIn(snapshot->pvs, number)) {
            if (SnapshotEntityInPVS(ent, handle)) {
                // Spawn identifiers below the map's count belong to entities of the map file.
                if (number >= MAX_CLIENTS && spawnIds[number] < mapSpawnCount) {
                    PrintDeveloperMessage("client thinks map entity 0x%x (%s) is stale, sequence 0x%x", number,
                                          ent->Name(), sequence);
                } else {
                    // The entity is hidden and taken out of clipping but not deleted, so it keeps
                    // its slot and a later record can update it.
                    ent->FreeModelDef();
                    ent->RefreshVisuals();
                    if (ent->PhysicsObject()) {
                        ent->PhysicsObject()->UnlinkClip();
                    }
                }
            }
            continue;
        }
        // Visible to the server but without a record: it is listed all the same, so prediction
        // runs it too, and its zero bit count shows that it cost nothing in this message.
        ent->snapshotNode.AddToEnd(snapshotEntities);
        ent->snapshotSequence = sequence;
        ent->snapshotBits = 0;
        vxNetEntityState* base = clientEntityStates[clientNum][number];
        if (!base) {
            continue;
        }
        // Reading the acknowledged base again, with no message and no output state, puts the
        // entity back to the server's values after local prediction has moved it on.
        base->state.BeginReading();
        delta.InitReading(&base->state, nullptr, nullptr);
        int spawnId;
        int typeNum;
        int defNumber;
        ReadEntityHeader(delta, entityDefBits, spawnId, typeNum, defNumber);
        const vxClassRecord* cls = vxClassRecord::FindByNumber(typeNum);
        // The base may describe an earlier occupant of the slot; its fields would be misread by an
        // entity of another type or definition.
        if (!cls || ent->GetType()->typeNum != typeNum || ent->entityDefNumber != defNumber) {
            PrintDeveloperMessage("entity '%s' is not the right type %p 0x%d 0x%x 0x%x 0x%x", ent->Name(),
                                  static_cast<const void*>(cls), ent->GetType()->typeNum, typeNum, ent->entityDefNumber,
                                  defNumber);
            continue;
        }
        (void)spawnId;
        ent->ReadFromSnapshot(delta);
        delta.Finish();
    }
    pvs.FreeCurrentPVS(handle);

    vxNetEntityState* base = clientEntityStates[clientNum][ENTITYNUM_NONE];
    if (base) {
        base->state.BeginReading();
    }
    vxBitMsg state;
    snapshot->states.BeginState(state, MAX_ENTITY_STATE_SIZE);
    delta.InitReading(base ? &base->state : nullptr, &state, &msg);
    if (vxPlayer* player = StatePlayer(*this, clientNum)) {
        player->ReadStateFromSnapshot(delta);
    }
    ReadGlobalStateFromSnapshot(delta);
    delta.Finish();
    // Kept under the same number as on the server, so acknowledging this sequence gives both sides
    // the base for the next block.
    snapshot->states.KeepState(ENTITYNUM_NONE, state);
    if (state.IsOverflowed()) {
        RaiseError("ClientReadSnapshot: the game state is over %d bytes", MAX_ENTITY_STATE_SIZE);
    }

    DrawSnapshotDebug(clientNum);
    // Events run last, when the entities, the player and the global state have all been brought to
    // this snapshot.
    ClientRunNetEvents();
}

void vxGameLocal::UpdateLagOMeterImage(int aheadOfServer, int dupeUsercmds) {
    const int rows = 44;
    for (int y = 0; y < rows; y++) {
        // Scrolls the row one pixel of four bytes to the left. The ranges overlap, hence memmove.
        // The freed last column is cleared and then drawn from the new values.
        memmove(lagometer[y][0], lagometer[y][1], (LAGO_IMG_WIDTH - 1) * 4);
        memset(lagometer[y][LAGO_IMG_WIDTH - 1], 0, 4);
    }
    const int x = LAGO_IMG_WIDTH - 1;
    // Rounds to the nearest 16 ms frame: 40 ms gives 3, and -20 ms gives -1.
    const int ahead = static_cast<int>(floorf(static_cast<float>(aheadOfServer) / 16.0f + 0.5f));
    if (ahead >= 0) {
        // Each frame ahead fills two rows upwards from row 9: 3 frames fill rows 4 to 9, 5 or more
        // fill 0 to 9, and 0 fills none.
        const int first = 2 * (5 - ahead > 0 ? 5 - ahead : 0);
        for (int y = first; y <= 9; y++) {
            lagometer[y][x][1] = 255;
            lagometer[y][x][3] = 255;
        }
    } else {
        // Each frame behind fills two rows downwards from row 10: 3 frames fill rows 10 to 15, and
        // the cap of 10 ends at row 29, above the highest duplicate bar, which starts at row 32.
        const int last = 9 + 2 * (-ahead < 10 ? -ahead : 10);
        for (int y = 10; y <= last; y++) {
            lagometer[y][x][0] = 255;
            lagometer[y][x][1] = 255;
            lagometer[y][x][3] = 255;
        }
    }
    const int dupes = dupeUsercmds < 6 ? dupeUsercmds : 6;
    // Duplicates grow from the bottom, two rows each up to six: 3 of them fill rows 38 to 43. Up
    // to two also set channel 1, so a larger count shows in another colour.
    for (int y = rows - 2 * dupes; y < rows; y++) {
        lagometer[y][x][0] = 255;
        if (dupeUsercmds <= 2) {
            lagometer[y][x][1] = 255;
        }
        lagometer[y][x][3] = 255;
    }
}

static bool BoundsTouch(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        // One axis with a gap is enough to keep the boxes apart. Faces that just meet count as
        // touching: a maximum of 10 against a minimum of 10 passes.
        if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

void vxGameLocal::DrawSnapshotDebug(int clientNum) {
    // Mode 0 draws nothing, mode 1 the entities this snapshot carried bits for, mode 2 those with
    // a non-empty base, and other values every listed entity within the radius that has a physics
    // object.
    const int mode = net_clientShowSnapshot.GetInteger();
    vxEntity* own = entities[clientNum];
    if (mode == 0 || !own || !own->PhysicsObject()) {
        return;
    }
    const float radius = net_clientShowSnapshotRadius.GetFloat();
    vxBounds region = own->PhysicsObject()->GetAbsBounds();
    for (int i = 0; i < 3; i++) {
        region[0][i] -= radius;
        region[1][i] += radius;
    }
    vxMat3 axis = mat3Identity;
    if (own->IsOfClass(vxPlayer::Type)) {
        axis = static_cast<vxPlayer*>(own)->viewAngles.ToMat3();
    }
    for (vxEntity* ent = snapshotEntities.Next(); ent; ent = ent->snapshotNode.Next()) {
        if (mode == 1 && ent->snapshotBits == 0) {
            continue;
        }
        if (!ent->PhysicsObject()) {
            continue;
        }
        const vxBounds& bounds = ent->PhysicsObject()->GetAbsBounds();
        if (!BoundsTouch(bounds, region)) {
            continue;
        }
        const vxNetEntityState* base = clientEntityStates[clientNum][ent->entityNumber];
        if (mode == 2 && (!base || base->state.GetSize() == 0)) {
            continue;
        }
        DebugBounds(colorGreen, bounds[0], bounds[1], zeroVec3, 0);
        char text[MAX_GAME_COMMAND_TEXT];
        // Bit counts are shown as whole bytes and remaining bits: 83 bits print as 10,3.
        vxStr::snPrintf(text, sizeof(text), "%d: %s (%d,%d bytes of %d,%d)\n", ent->entityNumber, ent->Name(),
                        ent->snapshotBits >> 3, ent->snapshotBits & 7, base ? base->state.GetSize() : 0,
                        base ? base->state.GetWriteBit() : 0);
        DrawText(text, bounds.GetCenter(), 0.1f, colorWhite, axis, 1, 0, false);
    }
}
