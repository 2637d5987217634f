// The game's reliable messages: the identifier that opens each one, and the writers shared by
// the places that send them.
#ifndef VX_GAME_NETWORK_GAMEMESSAGES_H
#define VX_GAME_NETWORK_GAMEMESSAGES_H

#include "core/lib/List.h"
#include "game/PeerClock.h"

class vxBitMsg;

enum vxGameReliableMessage {
    GAMEMSG_REMAP_RESET = 0,
    GAMEMSG_REMAP_DECL = 1,
    GAMEMSG_SPAWN_PLAYER = 2,
    GAMEMSG_DELETE_ENTITY = 3,
    GAMEMSG_CHAT = 4,
    GAMEMSG_TEAM_CHAT = 5,
    GAMEMSG_SOUND_EVENT = 6,
    GAMEMSG_SOUND_SHADER = 7,
    GAMEMSG_PRINT_EVENT = 8,
    GAMEMSG_SUICIDE = 9,
    GAMEMSG_DROP_WEAPON = 10,
    GAMEMSG_RESTART = 11,
    GAMEMSG_SERVER_INFO = 12,
    GAMEMSG_TOURNEY_LINE = 13,
    GAMEMSG_CALL_VOTE = 14,
    GAMEMSG_CAST_VOTE = 15,
    GAMEMSG_START_VOTE = 16,
    GAMEMSG_UPDATE_VOTE = 17,
    GAMEMSG_PORTAL_STATES = 18,
    GAMEMSG_PORTAL = 19,
    GAMEMSG_VOICE_CHAT = 20,
    GAMEMSG_START_STATE = 21,
    // 22 is not used
    GAMEMSG_WARMUP_TIME = 23,
    GAMEMSG_ENTITY_EVENT = 24
};

// The game frame's step on a client.
const int NET_FRAME_MSEC = 16;
// Width of a render portal's blocking state on the wire.
const int NET_PORTAL_STATE_BITS = 3;
// Pending entity events a server keeps for one client.
const int MAX_CLIENT_PENDING_EVENTS = 64;
// How far beyond its declaration count a remap index may reach on a client.
const int MAX_REMAP_INDEX_SLACK = 4096;
// Chat names and texts.
const int MAX_CHAT_TEXT = 128;
// The latest game time and frame a server sends, the limits the session holds its peers to.
const int NET_MAX_GAME_TIME = MAX_PEER_GAME_TIME;
const int NET_MAX_GAME_FRAME = MAX_PEER_GAME_FRAME;
static_assert(NET_MAX_GAME_FRAME == NET_MAX_GAME_TIME / NET_FRAME_MSEC, "a game frame is NET_FRAME_MSEC");

// GAMEMSG_ENTITY_EVENT: handle, event, time, size and the parameters at a byte boundary.
void WriteEntityEventMessage(vxBitMsg& msg, int handle, int eventId, int time, const unsigned char* params, int size);
class vxDecl;
// The declarations of a type, none for a type the declaration manager lacks.
int NetDeclCount(int declType);
const vxDecl* NetDeclByIndex(int declType, int index);
const vxDecl* NetDeclByName(int declType, const char* name);
const char* NetDeclTypeName(int declType);
// Grows a remap list to count entries, new ones -1.
void GrowDeclRemap(vxList<int>& remap, int count);

#endif
