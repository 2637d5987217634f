// The match state in snapshots, the start state of a new client and the warm-up time.
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"

namespace {

// The low bound is tested first, so with low no greater than high the result lies between them: a
// value of -3 with bounds 0 and 999 gives 0. WriteToSnapshot needs this because each score goes
// out in a fixed number of bits.
int Clamped(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// A time on the server's game clock, as a client takes its snapshots' times.
bool IsServerClock(int time) { return time >= 0 && time <= NET_MAX_GAME_TIME; }

// The powerups a start state carries, one bit each.
const int START_STATE_POWERUPS = 4;

}  // namespace

// The snapshot carries neither names nor lengths, so the order and bit widths here must match
// ReadFromSnapshot; a change on one side alone shifts the values behind it. Every slot is written,
// in play or not, so no client numbers are needed.
void vxMultiplayerGame::WriteToSnapshot(vxBitMsgDelta& msg) const {
    msg.WriteBits(state, 8);
    // The negative width marks a signed field: -1, the empty tourney slot, must come back as -1.
    msg.WriteBits(tourneyPlayers[0], -16);
    msg.WriteBits(tourneyPlayers[1], -16);
    for (const vxMultiplayerClientState& slot : clients) {
        // Only the sent copy is limited; clients[] on the server keeps the full count.
        msg.WriteBits(Clamped(slot.frags, MP_MIN_FRAGS, MP_MAX_FRAGS), MP_FRAG_BITS);
        msg.WriteBits(Clamped(slot.teamFrags, MP_MIN_FRAGS, MP_MAX_FRAGS), MP_FRAG_BITS);
        msg.WriteBits(Clamped(slot.wins, 0, MP_MAX_WINS), MP_WINS_BITS);
        msg.WriteBits(Clamped(slot.ping, 0, MP_MAX_PING), MP_PING_BITS);
        msg.WriteBits(slot.inGame ? 1 : 0, 1);
    }
}

void vxMultiplayerGame::ReadFromSnapshot(vxBitMsgDelta& msg) {
    vxGameLocal& game = *gameLocal;
    const int newState = msg.ReadBits(8);
    // StateName gives null for a number that is no state, so it serves as the range check before
    // the number is stored or its name printed.
    if (!StateName(newState)) {
        game.RaiseError("multiplayer snapshot: bad match state %d", newState);
    }
    // Only a change of state gets in here, so the start time is taken once, on the snapshot that
    // brings GAMEON, and later snapshots of the same match leave it alone.
    if (newState != state) {
        game.DeveloperPrint("%s -> %s\n", StateName(state), StateName(newState));
        state = newState;
        if (state == GAMEON) {
            // The snapshot has no start time, so the client uses its own game time. A client that
            // joined during the match has the state and the server's time from ReadStartState, and
            // its next GAMEON snapshot is no change.
            matchStartTime = game.time;
            ui_ready.SetString("Not Ready");
            // A hold still running would make ThrottleUserInfo put the stored value back over the
            // reset above.
            userInfoChangeTime[USERINFO_READY] = 0;
            matchFragLimit = game.serverInfo.GetInt("si_fragLimit");
        }
    }
    for (int& slot : tourneyPlayers) {
        slot = msg.ReadBits(-16);
        // Apart from -1 for an empty slot, the value is compared with client numbers, so it must
        // be one.
        if (slot < -1 || slot >= MP_MAX_CLIENTS) {
            game.RaiseError("multiplayer snapshot: bad tourney player %d", slot);
        }
    }
    for (vxMultiplayerClientState& slot : clients) {
        slot.frags = msg.ReadBits(MP_FRAG_BITS);
        slot.teamFrags = msg.ReadBits(MP_FRAG_BITS);
        slot.wins = msg.ReadBits(MP_WINS_BITS);
        slot.ping = msg.ReadBits(MP_PING_BITS);
        slot.inGame = msg.ReadBits(1) != 0;
    }
}

void vxMultiplayerGame::WriteStartState(int clientNum) {
    vxGameLocal& game = *gameLocal;
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_START_STATE);
    msg.WriteByte(state);
    msg.WriteLong(matchStartTime);
    msg.WriteShort(matchFragLimit);
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        // The new client is left out of its own list.
        const vxPlayer* player = i != clientNum ? ClientPlayer(i) : nullptr;
        if (!player) {
            continue;
        }
        msg.WriteShort(i);
        msg.WriteShort(player->inventory.powerUpBits);
        msg.WriteBits(player->spectating ? 1 : 0, 1);
    }
    // No count goes ahead of the list; this marker stands where the next client number would, so
    // it must never equal a valid one.
    msg.WriteShort(MP_START_STATE_END);
    game.ServerSendReliableMessage(clientNum, msg);

    // The same buffer is written again from its start, which is possible only after the send
    // above.
    msg.BeginWriting();
    msg.WriteByte(GAMEMSG_SERVER_INFO);
    msg.WriteDeltaDict(game.serverInfo, nullptr);
    game.ServerSendReliableMessage(clientNum, msg);

    // The start state holds no countdown end, so a client that joins during the countdown gets it
    // separately, for ReadWarmupTime.
    if (state == COUNTDOWN) {
        msg.BeginWriting();
        msg.WriteByte(GAMEMSG_WARMUP_TIME);
        msg.WriteLong(countdownEndTime);
        game.ServerSendReliableMessage(clientNum, msg);
    }
}

void vxMultiplayerGame::ReadStartState(const vxBitMsg& msg) {
    vxGameLocal& game = *gameLocal;
    if (msg.GetRemainingReadBits() < 8 + 32 + 16) {
        game.RaiseError("GAMEMSG_START_STATE: cut message");
    }
    const int newState = msg.ReadByte();
    const int startTime = msg.ReadLong();
    const int fragLimit = msg.ReadShort();
    if (!StateName(newState)) {
        game.RaiseError("GAMEMSG_START_STATE: bad match state %d", newState);
    }
    // The match clock is subtracted from the game time the timer shows.
    if (!IsServerClock(startTime)) {
        game.RaiseError("GAMEMSG_START_STATE: match start time %d out of range", startTime);
    }
    state = newState;
    matchStartTime = startTime;
    matchFragLimit = fragLimit;
    // A server always ends the list; a message cut before the marker is refused, not run past.
    for (;;) {
        // The next short is either a client number or the end marker.
        if (msg.GetRemainingReadBits() < 16) {
            game.RaiseError("GAMEMSG_START_STATE: cut before the end of the client list");
        }
        const int clientNum = msg.ReadShort();
        if (clientNum == MP_START_STATE_END) {
            break;
        }
        if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
            game.RaiseError("GAMEMSG_START_STATE: bad client number %d", clientNum);
        }
        vxPlayer* player = ClientPlayer(clientNum);
        if (!player) {
            game.RaiseError("GAMEMSG_START_STATE: client %d has no player", clientNum);
        }
        // 16 bits of powerups and 1 spectator bit.
        if (msg.GetRemainingReadBits() < 17) {
            game.RaiseError("GAMEMSG_START_STATE: cut in the state of client %d", clientNum);
        }
        const int powerups = msg.ReadShort();
        for (int i = 0; i < START_STATE_POWERUPS; i++) {
            // Bits 5, binary 101, give powerups 0 and 2. Bits from START_STATE_POWERUPS up are
            // ignored.
            if (powerups & (1 << i)) {
                player->GivePowerUp(i, 0);
            }
        }
        player->Spectate(msg.ReadBits(1) != 0);
    }
}

void vxMultiplayerGame::ReadWarmupTime(const vxBitMsg& msg) {
    if (msg.GetRemainingReadBits() < 32) {
        gameLocal->RaiseError("GAMEMSG_WARMUP_TIME: cut message");
    }
    const int endTime = msg.ReadLong();
    // The countdown's end is subtracted from the client's clock.
    if (!IsServerClock(endTime)) {
        gameLocal->RaiseError("GAMEMSG_WARMUP_TIME: countdown end %d out of range", endTime);
    }
    countdownEndTime = endTime;
}
