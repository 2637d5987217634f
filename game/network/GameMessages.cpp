// The two dispatchers of reliable game messages (a client's on the server, the server's on a
// client), the entity network events they queue, and the server's chat lines. A client's bytes
// never stop the server: anything wrong in them is a warning and the message is dropped. The
// server's bytes are trusted no further: on a client anything wrong is a game error, which
// leaves the map.
#include <cstring>

#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"

namespace {

// Handle, event number, time and parameter size.
const int EVENT_HEADER_BITS = 32 + 8 + 32 + 8;

// Chat comes from other machines and is printed on every console: terminal controls go.
void StripControlCharacters(char* text) {
    // Compacts in place, which works because the write position never passes the read position.
    // The unsigned cast keeps bytes above 127, which would be negative where char is signed. Only
    // the escape byte itself goes: the "[31m" after it stays as plain text.
    char* kept = text;
    for (const char* c = text; *c; c++) {
        if (static_cast<unsigned char>(*c) >= 32) {
            *kept++ = *c;
        }
    }
    *kept = '\0';
}

}  // namespace

// The field order and widths must match ReadEntityEvent, which starts after the type byte. The
// size travels as one byte, so it must not exceed 255, and nothing follows it when it is 0.
void WriteEntityEventMessage(vxBitMsg& msg, int handle, int eventId, int time, const unsigned char* params, int size) {
    msg.WriteByte(GAMEMSG_ENTITY_EVENT);
    msg.WriteLong(handle);
    msg.WriteByte(eventId);
    msg.WriteLong(time);
    msg.WriteByte(size);
    if (size > 0) {
        msg.WriteData(params, size);
    }
}

// Reads the event that follows the header into a fresh event of the queue; null (and a warning)
// when the message is cut or the parameters are too big.
static vxEntityNetEvent* ReadEntityEvent(vxNetEventQueue& queue, const vxBitMsg& msg, const char** problem) {
    *problem = nullptr;
    // The header is 80 bits. Checking it once up front means the four reads below cannot run past
    // the end of the message.
    if (msg.GetRemainingReadBits() < EVENT_HEADER_BITS) {
        *problem = "cut message";
        return nullptr;
    }
    // Read into a local event first, so a message that fails a later test has taken nothing from
    // the queue and leaves nothing to free.
    vxEntityNetEvent header;
    header.spawnId = msg.ReadLong();
    header.event = msg.ReadByte();
    header.time = msg.ReadLong();
    header.paramsSize = msg.ReadByte();
    // The size comes from the sender and is tested before it is used as the length of a copy into
    // paramsBuf.
    if (header.paramsSize > MAX_EVENT_PARAM_SIZE) {
        *problem = "invalid param size";
        return nullptr;
    }
    if (header.paramsSize > 0) {
        // The parameters are whole bytes, so reading resumes on a byte boundary before the
        // remaining bytes are counted.
        msg.SetReadBit(0);
        if (msg.GetRemainingData() < header.paramsSize) {
            *problem = "cut message";
            return nullptr;
        }
        msg.ReadData(header.paramsBuf, header.paramsSize);
    }
    // The event is not in the queue's order yet: the caller must either Append it or give it back
    // with FreeEvent.
    vxEntityNetEvent* event = queue.NewEvent();
    event->spawnId = header.spawnId;
    event->event = header.event;
    event->time = header.time;
    event->paramsSize = header.paramsSize;
    memcpy(event->paramsBuf, header.paramsBuf, static_cast<size_t>(header.paramsSize));
    return event;
}

void vxGameLocal::ProcessClientMessage(int clientNum, const vxBitMsg& msg) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return;
    }
    // The first byte selects the message and the handlers read on from there, so each must take
    // its fields in the order they were written.
    const int id = msg.ReadByte();
    switch (id) {
        case GAMEMSG_CHAT:
        case GAMEMSG_TEAM_CHAT: {
            char name[MAX_CHAT_TEXT];
            char text[MAX_CHAT_TEXT];
            // The name is read only to move on to the text behind it.
            msg.ReadString(name, sizeof(name));
            msg.ReadString(text, sizeof(text));
            StripControlCharacters(text);
            // The name a client sends is not trusted: the line goes out under its own "ui_name".
            mpGame.ProcessChatMessage(clientNum, id == GAMEMSG_TEAM_CHAT,
                                      clientUserInfo[clientNum].GetString("ui_name"), text, nullptr);
            break;
        }
        case GAMEMSG_SUICIDE: mpGame.KillClient(clientNum); break;
        case GAMEMSG_DROP_WEAPON: mpGame.DropWeaponOfClient(clientNum); break;
        case GAMEMSG_CALL_VOTE: mpGame.ServerCallVote(clientNum, msg); break;
        case GAMEMSG_CAST_VOTE: {
            // A cut message must not count as a vote, so the byte has to be there before it is
            // read.
            if (msg.GetRemainingReadBits() < 8) {
                PrintWarning("client %d: cut message %d", clientNum, id);
                break;
            }
            mpGame.CastVote(clientNum, msg.ReadByte() != 0);
            break;
        }
        case GAMEMSG_VOICE_CHAT: {
            // 33 bits are the 32 of the sound index and the one team flag.
            if (msg.GetRemainingReadBits() < 33) {
                PrintWarning("client %d: cut message %d", clientNum, id);
                break;
            }
            const int index = msg.ReadLong();
            const bool team = msg.ReadBits(1) != 0;
            mpGame.ProcessVoiceChat(clientNum, team, index);
            break;
        }
        case GAMEMSG_ENTITY_EVENT: ServerReadEntityEvent(clientNum, msg); break;
        default: PrintWarning("Unknown client->server reliable message: %d", id); break;
    }
}

// Takes an event only if it is addressed to the sender's own player. The low bits of a handle are
// the entity number and player n sits in slot n, so client 3 reaches slot 3 and no other. The mask
// needs MAX_GENTITIES to be a power of two. Every refusal after the event was read must free it.
void vxGameLocal::ServerReadEntityEvent(int clientNum, const vxBitMsg& msg) {
    const char* problem;
    vxEntityNetEvent* event = ReadEntityEvent(eventQueue, msg, &problem);
    if (!event) {
        PrintWarning("client %d: entity event dropped: %s", clientNum, problem);
        return;
    }
    event->sender = clientNum;
    // Only the client's own player answers events from it.
    if ((event->spawnId & (MAX_GENTITIES - 1)) != clientNum) {
        WarnNetEvent(event, "not the sender's player: dropped");
        eventQueue.FreeEvent(event);
        return;
    }
    // Limits how much of the queue one client can fill: once MAX_CLIENT_PENDING_EVENTS of its
    // events are waiting, further ones are dropped until some have been handled.
    if (eventQueue.CountFrom(clientNum) >= MAX_CLIENT_PENDING_EVENTS) {
        WarnNetEvent(event, "too many pending events from the client: dropped");
        eventQueue.FreeEvent(event);
        return;
    }
    // A client may stamp its events neither before now nor further ahead than it may predict.
    const int latest = time + net_clientMaxPrediction.GetInteger();
    // With time 5000 and a prediction limit of 1000, a stamp of 4200 becomes 5000, 7000 becomes
    // 6000 and 5500 stays.
    if (event->time < time) {
        event->time = time;
    } else if (event->time > latest) {
        event->time = latest;
    }
    eventQueue.Append(event, NET_EVENT_DROP);
}

// Runs on a client, where clientNum is its own number. BecomeClient comes first because handlers
// below use localClientNum, among them ClientRemapDecl. The code after each RaiseError relies on
// that call not returning.
void vxGameLocal::ProcessServerMessage(int clientNum, const vxBitMsg& msg) {
    if (clientNum < 0 || clientNum >= MAX_CLIENTS) {
        return;
    }
    BecomeClient(clientNum);
    const int id = msg.ReadByte();
    switch (id) {
        case GAMEMSG_REMAP_RESET: ResetClientDeclRemap(clientNum); break;
        case GAMEMSG_REMAP_DECL: ClientReadRemapDecl(clientNum, msg); break;
        case GAMEMSG_SPAWN_PLAYER: {
            const int client = msg.ReadByte();
            const int spawnId = msg.ReadLong();
            // Checked before the number is used as an index into entities and spawnIds.
            if (client < 0 || client >= MAX_CLIENTS) {
                RaiseError("GAMEMSG_SPAWN_PLAYER: bad client number %d", client);
            }
            // Zero is refused because identifier 0 in slot 0 would make handle 0, which the delete
            // and event code treats as no entity.
            if (spawnId <= 0 || spawnId >= MAX_SPAWN_COUNT) {
                RaiseError("GAMEMSG_SPAWN_PLAYER: bad spawn identifier %d", spawnId);
            }
            // A player that already exists, for instance from an earlier snapshot, is kept and
            // only takes over the server's identifier.
            if (!entities[client]) {
                // Registered under the server's identifier, so that what the player hands out of
                // itself while it spawns (its view's owner, its weapon's) keeps resolving.
                spawnCount = spawnId;
                SpawnPlayer(client);
                if (entities[client]) {
                    entities[client]->FreeModelDef();
                }
            }
            // The first snapshot then finds the player unchanged instead of recycling it.
            spawnIds[client] = spawnId;
            break;
        }
        case GAMEMSG_DELETE_ENTITY: {
            const int handle = msg.ReadLong();
            // Looking the entity up by handle rather than by slot means a late message finds
            // nothing, instead of deleting a newer entity that has taken the place.
            if (vxEntity* ent = handle ? EntityFromHandle(handle) : nullptr) {
                delete ent;
            }
            break;
        }
        case GAMEMSG_CHAT:
        case GAMEMSG_TEAM_CHAT: {
            char name[MAX_CHAT_TEXT];
            char text[MAX_CHAT_TEXT];
            msg.ReadString(name, sizeof(name));
            msg.ReadString(text, sizeof(text));
            StripControlCharacters(name);
            StripControlCharacters(text);
            mpGame.AddChatLine("%s^0: %s\n", name, text);
            break;
        }
        case GAMEMSG_SOUND_EVENT: mpGame.PlayGlobalSound(-1, msg.ReadByte(), nullptr); break;
        case GAMEMSG_SOUND_SHADER: {
            const int index = msg.ReadLong();
            // A negative index means no sound, and it has to be caught here because
            // ClientRemapDecl hands it back unchanged.
            if (index < 0) {
                break;
            }
            const int local = ClientRemapDecl(DECL_SOUND, index);
            if (local >= 0 && local < NetDeclCount(DECL_SOUND)) {
                const vxDecl* shader = NetDeclByIndex(DECL_SOUND, local);
                mpGame.PlayGlobalSound(-1, 10, shader ? shader->GetName() : nullptr);
            }
            break;
        }
        case GAMEMSG_PRINT_EVENT: {
            const int event = msg.ReadByte();
            const int parm1 = msg.ReadByte();
            const int parm2 = msg.ReadByte();
            mpGame.PrintMessageEvent(-1, event, parm1, parm2);
            break;
        }
        case GAMEMSG_RESTART: RestartMap(); break;
        case GAMEMSG_SERVER_INFO: {
            vxDict info;
            msg.ReadDeltaDict(info, nullptr);
            StoreServerInfo(info);
            break;
        }
        case GAMEMSG_TOURNEY_LINE: {
            const int place = msg.ReadByte();
            // The slot may be empty or hold something that is not a player, so the class is tested
            // before the cast.
            if (entities[clientNum] && entities[clientNum]->IsOfClass(vxPlayer::Type)) {
                static_cast<vxPlayer*>(entities[clientNum])->tourneyLine = place;
            }
            break;
        }
        case GAMEMSG_START_VOTE: {
            const int caller = msg.ReadByte();
            char text[MAX_GAME_COMMAND_TEXT];
            msg.ReadString(text, sizeof(text));
            mpGame.ServerStartVote(caller, text);
            break;
        }
        case GAMEMSG_UPDATE_VOTE: {
            const int result = msg.ReadByte();
            const int yes = msg.ReadByte();
            const int no = msg.ReadByte();
            mpGame.ClientUpdateVote(result, yes, no);
            break;
        }
        case GAMEMSG_PORTAL_STATES: {
            const int count = msg.ReadLong();
            const int numPortals = gameRenderWorld ? gameRenderWorld->NumPortals() : 0;
            // Fewer states than the map has portals are accepted and leave the rest as they are.
            // Without a render world numPortals is 0, so only a count of 0 passes and the loop
            // never touches the null pointer.
            if (count < 0 || count > numPortals) {
                RaiseError("GAMEMSG_PORTAL_STATES: %d portals where the map has %d", count, numPortals);
            }
            for (int i = 1; i <= count; i++) {
                gameRenderWorld->SetPortalState(i, msg.ReadBits(NET_PORTAL_STATE_BITS));
            }
            break;
        }
        case GAMEMSG_PORTAL: {
            const int portal = msg.ReadLong();
            const int state = msg.ReadBits(NET_PORTAL_STATE_BITS);
            if (gameRenderWorld) {
                gameRenderWorld->SetPortalState(portal, state);
            }
            break;
        }
        case GAMEMSG_START_STATE: mpGame.ReadStartState(msg); break;
        case GAMEMSG_WARMUP_TIME: mpGame.ReadWarmupTime(msg); break;
        case GAMEMSG_ENTITY_EVENT: {
            const char* problem;
            vxEntityNetEvent* event = ReadEntityEvent(eventQueue, msg, &problem);
            if (!event) {
                RaiseError("GAMEMSG_ENTITY_EVENT: %s", problem);
            }
            // The time is the server's game time, which the entities' handlers subtract from ours.
            if (event->time < 0 || event->time > NET_MAX_GAME_TIME) {
                // The time is copied out because the event must be freed before RaiseError leaves
                // this function, and it cannot be read after that.
                const int eventTime = event->time;
                eventQueue.FreeEvent(event);
                RaiseError("GAMEMSG_ENTITY_EVENT: event time %d out of range", eventTime);
            }
            eventQueue.Append(event, NET_EVENT_KEEP_ORDER);
            break;
        }
        default: RaiseError("Unknown server->client reliable message: %d", id);
    }
}

// Resolves the server's name for a declaration to the local index and stores it under the server's
// index. If the server's 120 carries a name that is 95 here, the table grows to at least 121
// entries and entry 120 becomes 95.
void vxGameLocal::ClientReadRemapDecl(int clientNum, const vxBitMsg& msg) {
    const int type = msg.ReadByte();
    const int index = msg.ReadLong();
    char name[MAX_GAME_COMMAND_TEXT];
    msg.ReadString(name, sizeof(name));
    if (type < 0 || type >= MAX_REMAP_DECL_TYPES) {
        RaiseError("GAMEMSG_REMAP_DECL: bad declaration type %d", type);
    }
    const int numDecls = NetDeclCount(type);
    // The server may have met more implicit declarations than this client, so indexes somewhat
    // beyond the local count are allowed. The limit keeps a bad index from growing the table
    // without bound.
    if (index < 0 || index >= numDecls + MAX_REMAP_INDEX_SLACK) {
        RaiseError("GAMEMSG_REMAP_DECL: bad decl index %d for %d declarations of type %d", index, numDecls, type);
    }
    const vxDecl* decl = NetDeclByName(type, name);
    // An unknown name is no error yet: the entry stays unmapped, and ClientRemapDecl raises the
    // error only if the index is really used.
    if (!decl) {
        return;
    }
    vxList<int>& remap = clientDeclRemap[clientNum][type];
    GrowDeclRemap(remap, index + 1);
    remap[index] = decl->Index();
}

// Keeps a copy of an event for clients that enter later, since WriteClientStartMessages sends the
// whole saved queue to each of them. The handle is stored instead of a pointer, so the record
// stays valid after the entity is gone.
void vxGameLocal::RecordEntityNetEvent(const vxEntity* ent, int eventId, const vxBitMsg* msg) {
    vxEntityNetEvent* event = savedEventQueue.NewEvent();
    event->spawnId = EntityHandle(ent);
    event->event = eventId;
    event->time = time;
    event->paramsSize = 0;
    if (msg) {
        // Parameters longer than the event's buffer are cut to MAX_EVENT_PARAM_SIZE, which also
        // keeps them within what ReadEntityEvent accepts.
        const int size = msg->GetSize() < MAX_EVENT_PARAM_SIZE ? msg->GetSize() : MAX_EVENT_PARAM_SIZE;
        event->paramsSize = size;
        memcpy(event->paramsBuf, msg->GetReadData(), static_cast<size_t>(size));
    }
    savedEventQueue.Append(event, NET_EVENT_KEEP_ORDER);
}

void vxGameLocal::ClientRunNetEvents() {
    // Runs events from the front until one lies in the future, which relies on the queue being in
    // time order. At time 5000 with stamps 4980, 5000 and 5016 the first two run and the third
    // waits for a later call.
    while (vxEntityNetEvent* event = eventQueue.Start()) {
        if (event->time > time) {
            break;
        }
        // Handle 0 means no entity and is not looked up.
        vxEntity* ent = event->spawnId ? EntityFromHandle(event->spawnId) : nullptr;
        if (ent) {
            // The message reads directly from the event's own buffer, without a copy, so the event
            // must live until the handler has returned. Init gets the whole capacity, and SetSize
            // then limits reading to the bytes that arrived.
            vxBitMsg msg;
            msg.Init(event->paramsBuf, sizeof(event->paramsBuf));
            msg.SetSize(event->paramsSize);
            msg.BeginReading();
            // The handler gets the event's own time as well, so it can allow for an event that
            // runs later than it was stamped.
            if (!ent->ClientReceiveEvent(event->event, event->time, msg)) {
                WarnNetEvent(event, "unknown event");
            }
        } else if (!entities[event->spawnId & (MAX_GENTITIES - 1)]) {
            // Another entity in the slot means the event's entity is gone: nothing to say.
            WarnNetEvent(event, "Entity does not exist any longer, or has not been spawned yet.");
        }
        // Reached for handled, unknown and orphaned events alike. An event left at the front would
        // be run again and the loop would not end.
        eventQueue.FreeEvent(eventQueue.RemoveFirst());
    }
}

// Sends a line to one client, or to all with -1. ProcessServerMessage reads the name and then the
// text, so they must be written in that order.
void vxGameLocal::SendChatLine(int to, const char* name, const char* text) {
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_CHAT);
    msg.WriteString(name, -1, true);
    msg.WriteString(text, -1, false);
    ServerSendReliableMessage(to, msg);
    // The local player sees the line directly, in the same format a remote client uses. Name and
    // text are passed as arguments, so a percent sign in them is not taken as a format.
    if (to == -1 || to == localClientNum) {
        mpGame.AddChatLine("%s^0: %s\n", name, text);
    }
}
