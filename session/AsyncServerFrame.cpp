// The server frame: the packet wait until a 16 ms game frame is due, the clients' packets
// through their channels, the game frames with everybody's user commands, and per client a
// snapshot, a ping or a keep-alive within its rate.
#include <cstdint>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/UsercmdGen.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/SessionLocal.h"

namespace {

const int GAME_FRAME_MSEC = 16;
// Caps what one UpdateTime call may add to the server's clock. After a stall of two seconds the
// game gains 100 ms, which is six frames of 16 ms with 4 ms left over, instead of running 125
// frames in a row.
const int UPDATE_TIME_LIMIT = 100;
const int EMPTY_RESEND_MSEC = 500;
const int PING_RESEND_MSEC = 500;
const int IDLE_TIME_MSEC = 30000;
// How far a client's newest command time may lie from ours: the command ring's frames in time.
const int64_t MAX_USERCMD_TIME_AHEAD = static_cast<int64_t>(MAX_USERCMD_BACKUP) * GAME_FRAME_MSEC;
// Datagrams one frame may still read once a game frame is due: a flood must not hold the game.
const int MAX_LATE_PACKETS = 256;
// How long a client's command frames may be refused in a row, and in how many messages at least
// (a lost second of them is not enough), before it is dropped with this reason.
const int REFUSED_USERCMDS_DROP_MSEC = 3000;
// Both this count and REFUSED_USERCMDS_DROP_MSEC must be reached. Thirty refusals within one
// second do not drop a client, and neither do two refusals four seconds apart.
const int MIN_REFUSED_USERCMDS = 30;
const char* const REFUSED_USERCMDS_REASON = "was dropped: its game frames fell too far from the server's";
// What a client may make of its user info: the broadcasts must stay well inside a message.
const int MAX_USERINFO_KEYS = 64;
// Compared with DictBytes, which counts keys and values together. A dictionary of exactly this
// size still passes, because the test in ProcessReliableClientMessages is for greater than.
const int MAX_USERINFO_BYTES = 2048;

// Estimates the size of a dictionary as text: 2 for the whole, plus the key length, the value
// length and 2 more for each pair. A single pair "name" = "bob" gives 2 + 4 + 3 + 2 = 11.
int DictBytes(const vxDict& dict) {
    int bytes = 2;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        bytes += kv->GetKey().Length() + kv->GetValue().Length() + 2;
    }
    return bytes;
}

// The most bits a user command takes: a long counter of its length, a whole long more and
// every field changed.
const int MOST_USERCMD_BITS = 5 + 31 + 32 + 9 + 2 * 17 + 3 * 9 + 3 * 17;

// A command's fields from a flat buffer the caller has checked holds all of them, with a word
// to spare past the last.
class vxUsercmdBits {
public:
    // The bit position counts from the start of the buffer, so reading can begin in the middle of
    // a byte where the message's own reader stopped.
    vxUsercmdBits(const byte* data, int64_t bit) : data(data), bit(bit) {}

    // Reads the next count bits, lowest bit first, out of an eight-byte load. Up to 7 bits are
    // shifted away to reach the position, so a 32-bit field needs at most 39 of the 64 loaded
    // bits. The load covers eight bytes however small the field is, which is why ReadUserCmd asks
    // for eight spare bytes beyond the last position.
    uint32_t Unsigned(int count) {
        uint64_t word;
        // The position is rarely aligned for a 64-bit read, and memcpy makes the unaligned load
        // legal.
        memcpy(&word, data + (bit >> 3), sizeof(word));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // The bit order is defined on little-endian words, so a big-endian machine has to swap
        // before it shifts.
        word = __builtin_bswap64(word);
#endif
        const uint32_t value = static_cast<uint32_t>((word >> (bit & 7)) & ((uint64_t(1) << count) - 1));
        bit += count;
        return value;
    }
    // Extends the sign without a branch: flipping the sign bit and subtracting it again maps the
    // upper half of the range to negatives. With 8 bits, 254 ^ 128 = 126 and 126 - 128 = -2, while
    // 5 ^ 128 = 133 and 133 - 128 = 5.
    int Signed(int count) {
        const uint32_t value = Unsigned(count);
        const uint32_t sign = 1u << (count - 1);
        return static_cast<int>((value ^ sign) - sign);
    }
    // One flag bit tells whether the field follows. A clear flag costs a single bit and keeps the
    // old value.
    int Delta(int oldValue, int count) { return Unsigned(1) != 0 ? static_cast<int>(Unsigned(count)) : oldValue; }
    int SignedDelta(int oldValue, int count) { return Unsigned(1) != 0 ? Signed(count) : oldValue; }
    // As vxBitMsg::ReadDeltaLongCounter: the changed low bits, or the whole value where the
    // top bit of the changed ones differs from the old value's.
    int LongCounter(int oldValue) {
        // Five bits hold a length from 0 to 31, where 0 stands for an unchanged value.
        const int length = static_cast<int>(Unsigned(5));
        if (length == 0) {
            return oldValue;
        }
        const uint32_t old = static_cast<uint32_t>(oldValue);
        const uint32_t part = Unsigned(length);
        // With 31 bits sent and bit 30 equal to the old value's, those bits are discarded and the
        // full 32-bit value is read after them. This is the longest path, 5 + 31 + 32 bits, and
        // the one MOST_USERCMD_BITS allows for.
        if (length == 31 && ((part ^ old) & (1u << 30)) == 0) {
            return static_cast<int>(Unsigned(32));
        }
        // Keeps the old high bits and replaces the low ones. From 1000 to 1016 the highest
        // differing bit is bit 4, so five bits with the value 24 are enough: 1000 & ~31 = 992, and
        // 992 | 24 = 1016.
        const uint32_t low = (1u << length) - 1;
        return static_cast<int>((old & ~low) | part);
    }
    int64_t Position() const { return bit; }

private:
    const byte* data;
    int64_t bit;
};

}  // namespace

// Decodes one command, either whole when base is null or as changes against base, and leaves msg
// positioned right behind it. The fast path checks the room once for the largest possible command
// instead of once per field. Its field order and widths have to match
// vxAsyncNetwork::ReadUserCmdDelta, since either path may decode the same message. cmd and base
// must be different objects, because cmd is cleared before base is read.
void vxAsyncServer::ReadUserCmd(const vxBitMsg& msg, vxUsercmd& cmd, const vxUsercmd* base) {
    const int64_t start = msg.GetNumBitsRead();
    // Two separate conditions: the message must still hold the longest command, 189 bits, and the
    // buffer behind it must hold the eight-byte load at the last possible position. GetMaxSize is
    // used for the second because bytes past the message's end may be loaded as long as they lie
    // within the buffer.
    const bool roomy = msg.GetReadData() != nullptr && msg.GetRemainingReadBits() >= MOST_USERCMD_BITS &&
                       ((start + MOST_USERCMD_BITS) >> 3) + 8 <= msg.GetMaxSize();
    if (!roomy) {
        // Near the end the checked reads tell what a short message holds.
        vxAsyncNetwork::ReadUserCmdDelta(msg, cmd, base);
        return;
    }
    vxUsercmdBits in(msg.GetReadData(), start);
    // Also clears gameFrame and duplicateCount, which are not part of the message; the caller
    // fills them in.
    memset(&cmd, 0, sizeof(cmd));
    if (base) {
        cmd.gameTime = in.LongCounter(base->gameTime);
        cmd.buttons = static_cast<uint8_t>(in.Delta(base->buttons, 8));
        cmd.mouseX = static_cast<int16_t>(in.SignedDelta(base->mouseX, 16));
        cmd.mouseY = static_cast<int16_t>(in.SignedDelta(base->mouseY, 16));
        cmd.forwardMove = static_cast<int8_t>(in.SignedDelta(base->forwardMove, 8));
        cmd.rightMove = static_cast<int8_t>(in.SignedDelta(base->rightMove, 8));
        cmd.upMove = static_cast<int8_t>(in.SignedDelta(base->upMove, 8));
        cmd.angles[0] = static_cast<int16_t>(in.SignedDelta(base->angles[0], 16));
        cmd.angles[1] = static_cast<int16_t>(in.SignedDelta(base->angles[1], 16));
        cmd.angles[2] = static_cast<int16_t>(in.SignedDelta(base->angles[2], 16));
    } else {
        cmd.gameTime = static_cast<int>(in.Unsigned(32));
        cmd.buttons = static_cast<uint8_t>(in.Unsigned(8));
        cmd.mouseX = static_cast<int16_t>(in.Signed(16));
        cmd.mouseY = static_cast<int16_t>(in.Signed(16));
        cmd.forwardMove = static_cast<int8_t>(in.Signed(8));
        cmd.rightMove = static_cast<int8_t>(in.Signed(8));
        cmd.upMove = static_cast<int8_t>(in.Signed(8));
        cmd.angles[0] = static_cast<int16_t>(in.Signed(16));
        cmd.angles[1] = static_cast<int16_t>(in.Signed(16));
        cmd.angles[2] = static_cast<int16_t>(in.Signed(16));
    }
    // Hands the position back in the message's own terms: the number of bytes begun and the bits
    // used in the last one. An end at bit 189 gives (189 + 7) >> 3 = 24 bytes and 5 bits, and the
    // next read goes on from there.
    const int64_t end = in.Position();
    msg.SetReadCount(static_cast<int>((end + 7) >> 3));
    msg.SetReadBit(static_cast<int>(end & 7));
}

// Advances both clocks and returns the milliseconds credited. realTime follows the clock source
// exactly, while serverTime grows by the clamped amount, so the two drift apart after a stall: a
// gap of 250 ms with a limit of 100 moves realTime by 250 and serverTime by 100. A clock source
// that steps back adds nothing, so serverTime does not decrease here.
int vxAsyncServer::UpdateTime(int limit) {
    const int now = static_cast<int>(clockSource());
    int elapsed = now - realTime;
    realTime = now;
    if (elapsed < 0) {
        elapsed = 0;
    } else if (elapsed > limit) {
        elapsed = limit;
    }
    serverTime += elapsed;
    return elapsed;
}

// One pass of the server. It waits and reads packets until a game frame is due, does the periodic
// housekeeping, then runs the due frames and sends. The order matters: commands read in the wait
// are in the ring before the frames use them, and the snapshots sent afterwards describe the state
// those frames produced.
void vxAsyncServer::RunFrame() {
    const int elapsed = UpdateTime(UPDATE_TIME_LIMIT);
    // The time is updated before the early returns, so the time spent without a port or a game is
    // consumed and does not appear as one large step later.
    if (GetPort() == 0) {
        return;
    }
    if (!active) {
        ProcessConnectionlessMessages();
        return;
    }
    gameTimeResidual += elapsed;

    static byte buffer[MAX_MESSAGE_SIZE];
    // Counts packets read after the frame became due; those that arrive during the wait are free.
    int latePackets = 0;
    for (;;) {
        // The wait ends when the frame is due: a wait that stopped short of it would wake the
        // process a second time a frame for the last millisecond.
        const int wait = GAME_FRAME_MSEC - gameTimeResidual;
        const int timeout = wait > 0 ? wait : 0;
        vxNetAdr from;
        int size = 0;
        // A due frame only drains what has come: one read each, without a wait before it.
        const bool received = timeout == 0 ? port->GetPacket(from, buffer, size, sizeof(buffer))
                                           : port->GetPacketBlocking(from, buffer, size, sizeof(buffer), timeout);
        if (received) {
            vxBitMsg msg;
            msg.Init(buffer, sizeof(buffer));
            msg.SetSize(size);
            msg.BeginReading();
            // A true result, which here can come from a connectionless message, ends the whole
            // pass. gameTimeResidual is a member, so the time gathered so far is kept for the next
            // call.
            if (ProcessMessage(from, msg)) {
                return;
            }
        }
        // Time is measured again after every read, including the time spent handling the packet,
        // so the next wait shrinks accordingly. With a residual of 5 the wait is 11 ms; a packet
        // after 4 ms leaves 7.
        gameTimeResidual += UpdateTime(UPDATE_TIME_LIMIT);
        // Once the frame is due the loop goes on until a read finds nothing or the limit for late
        // packets is reached. The short circuit keeps latePackets untouched while the frame is not
        // yet due.
        if (gameTimeResidual >= GAME_FRAME_MSEC && (!received || ++latePackets >= MAX_LATE_PACKETS)) {
            break;
        }
    }

    if (!vxAsyncNetwork::LANServer.GetBool() && serverTime >= nextHeartbeatTime) {
        // The next heartbeat is due five minutes of server time later. It is scheduled before
        // sending, so it does not depend on how the sending goes.
        nextHeartbeatTime = serverTime + 300000;
        SendHeartbeat();
    }
    CheckClientTimeouts();
    UpdateIdleFlag();
    // serverTime keeps growing while a game runs, so a long-lived server passes this limit at some
    // point. The map change then takes the place of the rest of this pass, and no game frame is
    // run.
    if (serverTime > MAP_CHANGE_TIME) {
        ExecuteMapChange();
        return;
    }
    // Changes to synced variables are broadcast before the game frames, and the flag is cleared
    // afterwards so that the same change is not sent again in the next pass.
    if (cvarSystem->GetModifiedFlags() & CVF_NETWORKSYNC) {
        const vxDict* values = cvarSystem->MoveCVarsToDict(CVF_NETWORKSYNC);
        SendSyncedCvarsBroadcast(*values);
        cvarSystem->ClearModifiedFlags(CVF_NETWORKSYNC);
    }
    if (cvarSystem->GetModifiedFlags() & CVF_USERINFO) {
        if (localClientNum >= 0) {
            // The game may adjust the user info variables first, so it has to come before they are
            // collected for the broadcast.
            game->LimitUserInfoChanges();
            const vxDict* values = cvarSystem->MoveCVarsToDict(CVF_USERINFO);
            SendUserInfoBroadcast(localClientNum, *values, false);
        }
        // Cleared even without a local client, as there is then nobody whose info the variables
        // describe and the flag would stay set for good.
        cvarSystem->ClearModifiedFlags(CVF_USERINFO);
    }
    RunGameFrames();
    SendToClients();
    PrintAsyncStats();
    // Cleared after SendToClients, which reads this flag to decide whether the channel rates need
    // to be set again.
    vxAsyncNetwork::serverMaxClientRate.ClearModified();
}

// Runs as many whole frames as the gathered time allows and keeps the remainder: a residual of 35
// runs two frames and leaves 3. Per frame, the local input and the duplicates must be in the ring
// before AdvanceFrame is given that frame's row of commands.
void vxAsyncServer::RunGameFrames() {
    while (gameTimeResidual >= GAME_FRAME_MSEC) {
        LocalClientInput();
        DuplicateUserCommands(gameFrame, gameTime);
        // The ring is indexed by masking, which requires MAX_USERCMD_BACKUP to be a power of two.
        const vxGameReturn ret = game->AdvanceFrame(userCmds[gameFrame & (MAX_USERCMD_BACKUP - 1)]);
        vxAsyncNetwork::ExecuteSessionCommand(ret.sessionCommand);
        gameFrame++;
        gameTime += GAME_FRAME_MSEC;
        gameTimeResidual -= GAME_FRAME_MSEC;
    }
    // Prepares the row of the frame that comes next. SendSnapshotToClient relays at least one
    // command per visible client starting at gameFrame, so that row must be filled before the
    // snapshots go out.
    DuplicateUserCommands(gameFrame, gameTime);
}

// Gives each remote client at most one kind of traffic per pass, in order of urgency: pending
// fragments first, then a snapshot or a ping for clients in the game, and a keep-alive for those
// in other states.
void vxAsyncServer::SendToClients() {
    // Every client's datagrams of the frame leave in one go, each client's in the order sent.
    vxPortSendBatch batch(*port);
    const bool rateChanged = vxAsyncNetwork::serverMaxClientRate.IsModified();
    const int maxRate = vxAsyncNetwork::serverMaxClientRate.GetInteger();
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        vxServerClient& client = clients[i];
        if (client.clientState == SCS_FREE || i == localClientNum) {
            continue;
        }
        if (rateChanged) {
            // The channel gets the smaller of the client's own rate and the server's limit. With a
            // client rate of 16000 and a limit of 10000 it is set to 10000, and raising the limit
            // to 20000 brings it back to 16000.
            client.channel.SetMaxOutgoingRate(client.clientRate < maxRate ? client.clientRate : maxRate);
        }
        if (!client.channel.ReadyToSend(serverTime)) {
            continue;
        }
        // A message that was split has to go out completely before another one starts, so a client
        // with fragments left gets no new snapshot in this pass.
        if (client.channel.UnsentFragmentsLeft()) {
            client.channel.SendNextFragment(*port, serverTime);
            continue;
        }
        if (client.clientState == SCS_INGAME) {
            // False means the snapshot delay has not passed or the snapshot overflowed. The ping
            // then uses the opportunity, subject to its own interval.
            if (!SendSnapshotToClient(i)) {
                SendPingToClient(i);
            }
        } else {
            SendEmptyToClient(i, false);
        }
    }
}

// Publishes whether all clients are idle. A server without clients counts as not idle, which needs
// the explicit test, since zero idle clients out of zero would otherwise match.
void vxAsyncServer::UpdateIdleFlag() {
    const int numClients = GetNumClients();
    const bool notIdle = numClients == 0 || GetNumIdleClients() != numClients;
    // The flag holds idle and the local holds its opposite, so equality means that the flag is out
    // of date. The server info is passed to the game on a change alone.
    if (vxAsyncNetwork::idleServer.GetBool() == notIdle) {
        vxAsyncNetwork::idleServer.SetBool(!notIdle);
        sessionLocal.mapSpawnData.serverInfo.Set("si_idleServer", vxAsyncNetwork::idleServer.GetString());
        game->StoreServerInfo(sessionLocal.mapSpawnData.serverInfo);
    }
}

void vxAsyncServer::PrintAsyncStats() {
    if (!com_showAsyncStats.GetBool()) {
        return;
    }
    // The sample is taken in every pass while the statistics are on, before the test that limits
    // the printing to a dedicated server and to once a second of server time.
    UpdateAsyncStats();
    if (vxAsyncNetwork::serverDedicated.GetInteger() == 0 || serverTime < nextAsyncStatsTime) {
        return;
    }
    // The shift by 10 turns bytes per second into KB per second.
    common->Printf("delay = %d msec, total outgoing rate = %d KB/s, total incoming rate = %d KB/s\n", gameTimeResidual,
                   GetOutgoingRate() >> 10, GetIncomingRate() >> 10);
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        const int outRate = GetClientOutgoingRate(i);
        const int inRate = GetClientIncomingRate(i);
        // A rate of -1 marks a slot that is not connected, so such slots are left out of the list.
        if (outRate != -1 && inRate != -1) {
            common->Printf("client %d: out rate = %d B/s (% -2.1f%%), in rate = %d B/s (% -2.1f%%)\n", i, outRate,
                           GetClientOutgoingCompression(i), inRate, GetClientIncomingCompression(i));
        }
    }
    vxStr msg;
    GetAsyncStatsMessage(msg);
    common->Printf("%s\n", msg.c_str());
    nextAsyncStatsTime = serverTime + 1000;
}

// Keeps a running sum and a maximum over the last ASYNC_STATS_SAMPLES outgoing rates. The old
// sample leaves the sum before its place in the ring is overwritten. The full scan for a new
// maximum is needed only when the overwritten sample was the maximum itself and the new one is not
// larger.
void vxAsyncServer::UpdateAsyncStats() {
    const int sample = GetOutgoingRate();
    statsSum -= stats[statsIndex];
    statsSum += sample;
    const int overwritten = statsIndex;
    stats[statsIndex] = sample;
    if (sample > statsMax) {
        statsMax = sample;
        statsMaxIndex = statsIndex;
    } else if (overwritten == statsMaxIndex) {
        // Starts from zero, since the old maximum has just left the window and every remaining
        // sample may be smaller.
        statsMax = 0;
        for (int i = 0; i < ASYNC_STATS_SAMPLES; i++) {
            if (stats[i] > statsMax) {
                statsMax = stats[i];
                statsMaxIndex = i;
            }
        }
    }
    statsIndex = (statsIndex + 1) % ASYNC_STATS_SAMPLES;
}

void vxAsyncServer::GetAsyncStatsMessage(vxStr& msg) const {
    vxStr::Format(msg, "avrg out: %d B/s - max %d B/s ( over %d ms )", statsSum / ASYNC_STATS_SAMPLES, statsMax,
                  ASYNC_STATS_SAMPLES * vxAsyncNetwork::serverSnapshotDelay.GetInteger());
}

// Serves the port while no game is active. Packets that do not carry the connectionless id are
// discarded without an answer, and the loop ends as soon as the port has nothing more.
void vxAsyncServer::ProcessConnectionlessMessages() {
    static byte buffer[MAX_MESSAGE_SIZE];
    vxNetAdr from;
    int size = 0;
    while (port->GetPacket(from, buffer, size, sizeof(buffer))) {
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.SetSize(size);
        msg.BeginReading();
        if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID) {
            ProcessConnectionlessMessage(from, msg);
        }
    }
}

// Routes one datagram by its leading short: either to the connectionless handler or to the client
// whose id and base address match, through that client's channel. The result is true only if the
// connectionless handler says so, and RunFrame then ends its pass.
bool vxAsyncServer::ProcessMessage(const vxNetAdr from, vxBitMsg& msg) {
    const int id = msg.ReadShort();
    if (id == CONNECTIONLESS_MESSAGE_ID) {
        return ProcessConnectionlessMessage(from, msg);
    }
    // The id has already been read, so this asks for at least four more bytes behind it before any
    // slot is searched.
    if (msg.GetRemainingData() < 4) {
        if (badPacketLines.Allow(realTime, "bad packet")) {
            common->DeveloperPrintf("%s: tiny packet\n", Sys_NetAdrToString(from));
        }
        return false;
    }
    int slot = -1;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        const vxServerClient& client = clients[i];
        if (client.clientState != SCS_FREE && client.clientId == id &&
            Sys_CompareNetAdrBase(from, client.channel.GetRemoteAddress())) {
            slot = i;
            break;
        }
    }
    // The sender believes it is connected but no slot matches, for instance after its client was
    // freed here. The disconnect answer lets it find out without waiting for a timeout.
    if (slot == -1) {
        byte buffer[64];
        vxBitMsg out;
        out.Init(buffer, sizeof(buffer));
        if (Connectionless_WriteDisconnect(out)) {
            port->SendPacket(from, out.GetReadData(), out.GetSize());
        }
        return false;
    }
    vxServerClient& client = clients[slot];
    int sequence = 0;
    // The channel decides whether the datagram yields a message to handle now. On false nothing
    // below runs, not even the update of lastPacketTime.
    if (!client.channel.Process(from, serverTime, msg, sequence)) {
        return false;
    }
    // Tested after the channel has processed the packet, so the channel of a dropped client goes
    // on taking in what arrives, but its messages are no longer acted on and do not refresh
    // lastPacketTime.
    if (client.clientState == SCS_ZOMBIE) {
        return false;
    }
    client.lastPacketTime = serverTime;
    ProcessClientMessages(slot, msg);
    return false;
}

// Handles everything one packet brought for a client. Reliable messages come first because they
// may disconnect the client, in which case the unreliable part is skipped. An exception raised on
// the way costs this client its connection and leaves the server running.
void vxAsyncServer::ProcessClientMessages(int clientNum, const vxBitMsg& msg) {
    try {
        vxClientErrorScope scope(true);
        ProcessReliableClientMessages(clientNum);
        if (clients[clientNum].clientState != SCS_ZOMBIE) {
            ProcessUnreliableClientMessage(clientNum, msg);
        }
    } catch (vxException& error) {
        // The scope has ended, and the drop sets it off for itself: an error while dropping is
        // no longer the client's alone.
        DropClient(clientNum, FormatTempString("server error: %s", error.error));
    }
}

// Reads the common header, brings the client to the current game if it names another one, moves it
// into the game on its first matching message, and then handles the single message that follows.
// Only a client that names the current gameInitId gets past the first part.
void vxAsyncServer::ProcessUnreliableClientMessage(int clientNum, const vxBitMsg& msg) {
    vxServerClient& client = clients[clientNum];
    vxNetReader reader(msg);
    const int acknowledged = reader.Long();
    const int clientGameInitId = reader.Long();
    if (reader.overrun) {
        common->DeveloperPrintf("client %d: short unreliable message\n", clientNum);
        return;
    }
    if (clientGameInitId == ID_MAP_LOAD) {
        if (vxAsyncNetwork::verbose.GetInteger()) {
            common->Printf("ignore unreliable msg from client %d, gameInitId == ID_MAP_LOAD\n", clientNum);
        }
        return;
    }
    if (clientGameInitId != gameInitId) {
        // The client still names another game although it has acknowledged something sent after
        // our last game init, so that init did not take effect and is sent again. If it went out
        // as sequence 40, acknowledgements up to 40 are ignored as old and 41 triggers a new one.
        // Each resend raises gameInitSequence, which keeps a burst of old packets from causing one
        // init each.
        if (acknowledged > client.gameInitSequence) {
            LeaveGame(clientNum, SCS_CONNECTED);
            SendGameInitMessage(clientNum);
            if (IsPure()) {
                // In SCS_PUREWAIT neither branch below that starts or continues the game applies,
                // so the client stays out until its state is moved on. If the pure message was not
                // sent, it is put back to SCS_CONNECTED and enters without that wait.
                client.clientState = SCS_PUREWAIT;
                if (!SendReliablePureToClient(clientNum)) {
                    client.clientState = SCS_CONNECTED;
                }
            }
        } else if (vxAsyncNetwork::verbose.GetInteger()) {
            common->Printf("ignore unreliable msg from client %d, wrong gameInit, old sequence\n", clientNum);
        }
        return;
    }
    client.acknowledgeSnapshotSequence = reader.Long();
    if (client.clientState == SCS_CONNECTED) {
        // Set before the game is told, because SendReliableGameMessage passes messages to clients
        // in SCS_INGAME alone; anything the game sends through it while starting this client would
        // otherwise be discarded.
        client.clientState = SCS_INGAME;
        // The newcomer gets the full info of every connected slot, its own included, and the
        // synced variables before the message that lets it enter the game.
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            if (clients[i].clientState >= SCS_CONNECTED) {
                SendUserInfoToClient(clientNum, i, sessionLocal.mapSpawnData.userInfo[i]);
            }
        }
        SendSyncedCvarsToClient(clientNum, sessionLocal.mapSpawnData.syncedCVars);
        SendEnterGameToClient(clientNum);
        // A client that returns from an earlier game init is still known to the game, so the old
        // player is removed before BeginClient makes a new one.
        if (client.playerSpawned) {
            game->DropClient(clientNum);
        }
        game->BeginClient(clientNum);
        client.playerSpawned = true;
        game->WriteClientStartMessages(clientNum);
    } else if (client.clientState == SCS_INGAME) {
        if (game->AcknowledgeSnapshot(clientNum, client.acknowledgeSnapshotSequence)) {
            SendApplySnapshotToClient(clientNum, client.acknowledgeSnapshotSequence);
        }
    }

    const int id = reader.Byte();
    // A message that ends after the header is accepted: its acknowledgement has been used and
    // there is simply nothing more to handle.
    if (reader.overrun) {
        return;
    }
    switch (id) {
        case CLIENT_UNRELIABLE_MESSAGE_EMPTY:
            if (vxAsyncNetwork::verbose.GetInteger()) {
                common->Printf("received empty message for client %d\n", clientNum);
            }
            break;
        case CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE: {
            // The client echoes our clock: whatever it sends back is a round trip only within
            // what a ping can be, and anything else leaves the last ping standing.
            const int64_t ping = static_cast<int64_t>(realTime) - reader.Long();
            if (!reader.overrun && ping >= 0 && ping <= MAX_CLIENT_PING) {
                client.clientPing = static_cast<int>(ping);
            }
            break;
        }
        case CLIENT_UNRELIABLE_MESSAGE_USERCMD: {
            client.clientPrediction = reader.Short();
            const int newest = reader.Long();
            const int count = reader.Byte();
            // The upper bound is the size of the array the commands are decoded into, and the
            // lower bound guarantees that base is not null after the decoding loop.
            if (reader.overrun || count < 1 || count > MAX_USERCMD_RELAY + 1) {
                common->DeveloperPrintf("client %d: bad user command count %d\n", clientNum, count);
                break;
            }
            // The client runs ahead of the server by its prediction, never by a ring's worth:
            // anything else is refused before it is used as a frame number.
            const int64_t ahead = static_cast<int64_t>(newest) - gameFrame;
            if (ahead <= -MAX_USERCMD_BACKUP || ahead >= MAX_USERCMD_BACKUP) {
                common->DeveloperPrintf("client %d: user command frame %d outside the server's frame %d\n", clientNum,
                                        newest, gameFrame);
                RefuseUsercmds(clientNum);
                break;
            }
            // An accepted frame number ends the run of refusals, so RefuseUsercmds counts
            // consecutive ones.
            client.refusedUsercmds = 0;
            // The message names its newest frame and the commands follow oldest first. With newest
            // 105 and a count of 3 they belong to frames 103, 104 and 105.
            const int first = newest - count + 1;
            vxUsercmd cmds[MAX_USERCMD_RELAY + 1];
            const vxUsercmd* base = nullptr;
            // The first command is whole and each later one is a change against the one before it.
            // All are decoded into the local array first, so a message refused for its time below
            // has not touched the ring.
            for (int i = 0; i < count; i++) {
                ReadUserCmd(msg, cmds[i], base);
                cmds[i].gameFrame = first + i;
                cmds[i].duplicateCount = 0;
                base = &cmds[i];
            }
            // The newest command's time is the client's clock, which runs with its frame: one
            // further from ours than the ring of frames reaches is no client of this game, and
            // the snapshot's lead would be taken from it.
            const int64_t timeAhead = static_cast<int64_t>(base->gameTime) - gameTime;
            if (timeAhead <= -MAX_USERCMD_TIME_AHEAD || timeAhead >= MAX_USERCMD_TIME_AHEAD) {
                common->DeveloperPrintf("client %d: user command time %d far from the server's time %d\n", clientNum,
                                        base->gameTime, gameTime);
                DropClient(clientNum, "was dropped: bad user command time");
                break;
            }
            for (int i = 0; i < count; i++) {
                const int frame = first + i;
                // For the first command this is what the ring already holds; for later ones it is
                // the command stored one step earlier in this loop. Real input, and not just the
                // arrival of packets, therefore moves lastInputTime.
                const vxUsercmd& previous = userCmds[(frame - 1) & (MAX_USERCMD_BACKUP - 1)][clientNum];
                if (vxAsyncNetwork::UsercmdInputChanged(previous, cmds[i])) {
                    client.lastInputTime = serverTime;
                }
                userCmds[frame & (MAX_USERCMD_BACKUP - 1)][clientNum] = cmds[i];
            }
            // The newest frame and time tell SendSnapshotToClient how many commands it can relay
            // for this client and how far the client runs ahead.
            client.gameFrame = base->gameFrame;
            client.gameTime = base->gameTime;
            if (vxAsyncNetwork::verbose.GetInteger() == 2) {
                common->Printf("received user command for client %d, gameInitId = %d, gameFrame, %d gameTime %d\n",
                               clientNum, gameInitId, client.gameFrame, client.gameTime);
            }
            break;
        }
        default: common->Printf("unknown unreliable message %d from client %d\n", id, clientNum); break;
    }
}

// A client whose command frames stay far from ours plays on without any of them taken and
// would never know: after a while of nothing but refusals it is told why and dropped.
void vxAsyncServer::RefuseUsercmds(int clientNum) {
    vxServerClient& client = clients[clientNum];
    // The first refusal of a run marks the start of the period that is measured below.
    if (client.refusedUsercmds++ == 0) {
        client.firstRefusedUsercmdTime = serverTime;
    }
    const int64_t refusedFor = static_cast<int64_t>(serverTime) - client.firstRefusedUsercmdTime;
    // serverTime lies before the start of the run, so the clock was set back. The run starts over
    // with this refusal as its first.
    if (refusedFor < 0) {
        client.refusedUsercmds = 1;
        client.firstRefusedUsercmdTime = serverTime;
        return;
    }
    // A run that began at 10000 ends in a drop at 13000 at the earliest, and then only if at least
    // 30 messages were refused by that time.
    if (client.refusedUsercmds >= MIN_REFUSED_USERCMDS && refusedFor >= REFUSED_USERCMDS_DROP_MSEC) {
        DropClient(clientNum, REFUSED_USERCMDS_REASON);
    }
}

// Refills the budget, which is kept in thousandths of a byte so that milliseconds times bytes per
// second needs no division and loses no fractions. Filling stops at RELIABLE_BURST_BYTES, so a
// quiet client can save up one burst and no more.
void vxAsyncServer::FillReliableBudget(vxServerClient& client) const {
    const int64_t elapsed = static_cast<int64_t>(serverTime) - client.reliableBudgetTime;
    client.reliableBudgetTime = serverTime;
    // A clock that went back (a new map) leaves the budget where it was.
    if (elapsed <= 0) {
        return;
    }
    // Computed in 64 bits and capped before the cast, since a long pause could exceed an int.
    const int64_t filled = client.reliableBudget + elapsed * RELIABLE_BYTES_PER_SECOND;
    const int64_t most = static_cast<int64_t>(RELIABLE_BURST_BYTES) * 1000;
    client.reliableBudget = static_cast<int>(filled < most ? filled : most);
}

// Most of what a client sends reliably goes out again to every other client (user info, chat,
// votes): a client sending without pause would fill their reliable queues and have them
// dropped. Its messages are taken at a steady rate; the ones left wait in its channel, which
// stops acknowledging them once full, so the client itself is held back.
void vxAsyncServer::ProcessReliableClientMessages(int clientNum) {
    static byte buffer[MAX_MESSAGE_SIZE];
    vxServerClient& client = clients[clientNum];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    FillReliableBudget(client);
    // The loop asks for a positive budget, not for enough to pay the whole message, so one message
    // may push it below zero. With 1000 left, which is one byte, a message of 200 bytes is taken
    // and leaves -199000; nothing more is read until that has been refilled.
    while (client.reliableBudget > 0 && client.channel.GetReliableMessage(msg)) {
        client.reliableBudget -= msg.GetSize() * 1000;
        const int id = msg.ReadByte();
        switch (id) {
            case CLIENT_RELIABLE_MESSAGE_PURE: ProcessReliablePure(clientNum, msg); break;
            case CLIENT_RELIABLE_MESSAGE_CLIENTINFO: {
                vxDict info;
                // The client sends changes against the info stored for it here, so the result is
                // the complete new info. The limits are checked on that complete result, not on
                // the size of the changes.
                msg.ReadDeltaDict(info, &sessionLocal.mapSpawnData.userInfo[clientNum]);
                if (info.GetNumKeyVals() > MAX_USERINFO_KEYS || DictBytes(info) > MAX_USERINFO_BYTES) {
                    common->DeveloperWarning("client %d: user info of %d keys and %d bytes refused", clientNum,
                                             info.GetNumKeyVals(), DictBytes(info));
                    break;
                }
                SendUserInfoBroadcast(clientNum, info, false);
                break;
            }
            case CLIENT_RELIABLE_MESSAGE_PRINT: {
                char text[MAX_STRING_CHARS];
                msg.ReadString(text, sizeof(text));
                common->Printf("%s\n", PeerText(text).c_str());
                break;
            }
            case CLIENT_RELIABLE_MESSAGE_DISCONNECT: DropClient(clientNum, "#str_07138"); break;
            // Whatever the server does not know itself belongs to the game, with the id already
            // read from the message.
            default: game->ProcessClientMessage(clientNum, msg); break;
        }
        // Each handler above may have dropped the client, and no further message may then be taken
        // from its channel.
        if (client.clientState == SCS_ZOMBIE || client.clientState == SCS_FREE) {
            return;
        }
    }
}

// Puts the local player's command straight into the ring, since it has no channel to arrive
// through. It also does the bookkeeping that packets do for remote clients; without a fresh
// lastPacketTime the local player would look silent to anything that measures the time since its
// last packet.
void vxAsyncServer::LocalClientInput() {
    if (localClientNum < 0) {
        return;
    }
    vxServerClient& client = clients[localClientNum];
    vxUsercmd& cmd = userCmds[gameFrame & (MAX_USERCMD_BACKUP - 1)][localClientNum];
    cmd = usercmdGen->GetDirectUsercmd();
    cmd.gameFrame = gameFrame;
    cmd.gameTime = gameTime;
    // For frame 0 the index becomes -1, and masking turns that into the last slot of the ring.
    const vxUsercmd& previous = userCmds[(gameFrame - 1) & (MAX_USERCMD_BACKUP - 1)][localClientNum];
    if (vxAsyncNetwork::UsercmdInputChanged(previous, cmd)) {
        client.lastInputTime = serverTime;
    }
    client.gameFrame = gameFrame;
    client.gameTime = gameTime;
    client.lastPacketTime = serverTime;
}

// Gives each occupied slot the chance to repeat its previous command where none has come for the
// given frame, so that the game has a command per client. The duplicates counted here are reported
// to the client in its next snapshot and then reset.
void vxAsyncServer::DuplicateUserCommands(int frame, int time) {
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (clients[i].clientState == SCS_FREE) {
            continue;
        }
        const vxUsercmd& previous = userCmds[(frame - 1) & (MAX_USERCMD_BACKUP - 1)][i];
        vxUsercmd& current = userCmds[frame & (MAX_USERCMD_BACKUP - 1)][i];
        if (vxAsyncNetwork::DuplicateUsercmd(previous, current, frame, time)) {
            clients[i].numDuplicatedUsercmds++;
        }
    }
}

// ---- senders ----

void vxAsyncServer::BeginUnreliable(vxBitMsg& msg, int id) const {
    msg.BeginWriting();
    msg.WriteLong(gameInitId);
    msg.WriteByte(id);
}

void vxAsyncServer::SendUnreliable(int clientNum, const vxBitMsg& msg) {
    clients[clientNum].channel.SendMessage(*port, serverTime, msg);
}

// Sends a keep-alive at most every EMPTY_RESEND_MSEC unless forced. The interval runs on realTime,
// which is not clamped like serverTime.
void vxAsyncServer::SendEmptyToClient(int clientNum, bool force) {
    vxServerClient& client = clients[clientNum];
    // If realTime has gone back, the stored time would lie in the future and hold the messages
    // back for as long as the step was. Moving it to now limits the delay to one interval.
    if (client.lastEmptyTime > realTime) {
        client.lastEmptyTime = realTime;
    }
    if (!force && realTime - client.lastEmptyTime < EMPTY_RESEND_MSEC) {
        return;
    }
    if (vxAsyncNetwork::verbose.GetInteger()) {
        common->Printf("sending empty to client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum,
                       gameInitId, gameFrame, gameTime);
    }
    byte buffer[16];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    BeginUnreliable(msg, SERVER_UNRELIABLE_MESSAGE_EMPTY);
    SendUnreliable(clientNum, msg);
    client.lastEmptyTime = realTime;
}

void vxAsyncServer::SendPingToClient(int clientNum) {
    vxServerClient& client = clients[clientNum];
    if (client.lastPingTime > realTime) {
        client.lastPingTime = realTime;
        return;
    }
    if (realTime - client.lastPingTime < PING_RESEND_MSEC) {
        return;
    }
    if (vxAsyncNetwork::verbose.GetInteger() == 2) {
        common->Printf("pinging client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum, gameInitId,
                       gameFrame, gameTime);
    }
    byte buffer[16];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    BeginUnreliable(msg, SERVER_UNRELIABLE_MESSAGE_PING);
    // The client returns this value in its ping response, and ProcessUnreliableClientMessage
    // subtracts it from realTime. Sent at 49940 and returned at 50000, it gives a ping of 60.
    msg.WriteLong(realTime);
    SendUnreliable(clientNum, msg);
    client.lastPingTime = realTime;
}

// Tells a client which game is running: the frame, the time and the whole server info. The
// sequence it went out with is remembered, as later acknowledgements are compared with it.
void vxAsyncServer::SendGameInitMessage(int clientNum) {
    vxServerClient& client = clients[clientNum];
    if (vxAsyncNetwork::verbose.GetInteger()) {
        common->Printf("sending gameinit to client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum,
                       gameInitId, gameFrame, gameTime);
    }
    // Flushes all fragments of the previous message at once, without asking ReadyToSend, because a
    // new message cannot begin before the old one is out.
    while (client.channel.UnsentFragmentsLeft()) {
        client.channel.SendNextFragment(*port, serverTime);
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    BeginUnreliable(msg, SERVER_UNRELIABLE_MESSAGE_GAMEINIT);
    msg.WriteLong(gameFrame);
    msg.WriteLong(gameTime);
    msg.WriteDeltaDict(sessionLocal.mapSpawnData.serverInfo, nullptr);
    if (msg.IsOverflowed()) {
        common->Warning("client %d: the server info does not fit a game init message", clientNum);
        return;
    }
    client.gameInitSequence = client.channel.SendMessage(*port, serverTime, msg);
}

// Writes the game's state for one client and then the commands of the other players it can see. It
// returns false if nothing was sent; snapshotSequence, the count of duplicates and the time of the
// last snapshot then stay as they were, so the next attempt still reports them.
bool vxAsyncServer::SendSnapshotToClient(int clientNum) {
    vxServerClient& client = clients[clientNum];
    if (serverTime - client.lastSnapshotTime < vxAsyncNetwork::serverSnapshotDelay.GetInteger()) {
        return false;
    }
    if (vxAsyncNetwork::verbose.GetInteger() == 2) {
        common->Printf("sending snapshot to client %d: gameInitId = %d, gameFrame = %d, gameTime = %d\n", clientNum,
                       gameInitId, gameFrame, gameTime);
    }
    // How far the client's newest command lies ahead of the server's present, remainder included.
    // A client time of 5100 against a game time of 5008 with 4 ms left over gives 88; a negative
    // value means its commands come too late.
    client.clientAheadTime = client.gameTime - (gameTime + gameTimeResidual);
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    BeginUnreliable(msg, SERVER_UNRELIABLE_MESSAGE_SNAPSHOT);
    msg.WriteLong(client.snapshotSequence);
    msg.WriteLong(gameFrame);
    msg.WriteLong(gameTime);
    // The counter is limited to 127 and the lead to the range of a short, so that an extreme value
    // arrives as the nearest limit instead of wrapping around.
    msg.WriteByte(client.numDuplicatedUsercmds < 127 ? client.numDuplicatedUsercmds : 127);
    int ahead = client.clientAheadTime;
    ahead = ahead < -32768 ? -32768 : (ahead > 32767 ? 32767 : ahead);
    msg.WriteShort(ahead);
    unsigned char inView[MAX_ASYNC_CLIENTS / 8];
    memset(inView, 0, sizeof(inView));
    // The game marks the visible clients as one bit each in inView, and the loop below reads that.
    // It must therefore run before the relay part, which it also precedes in the message.
    game->WriteClientSnapshot(clientNum, client.snapshotSequence, msg, inView, MAX_ASYNC_CLIENTS);

    int relay = vxAsyncNetwork::serverMaxUsercmdRelay.GetInteger();
    relay = relay < 1 ? 1 : (relay > MAX_USERCMD_RELAY ? MAX_USERCMD_RELAY : relay);
    const vxUsercmd* base = nullptr;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (i == clientNum || clients[i].clientState == SCS_FREE || !(inView[i >> 3] & (1 << (i & 7)))) {
            continue;
        }
        // Relays from the current frame up to the newest one the client has sent, at most relay
        // frames. At frame 100 with a relay of 5, a newest frame of 103 gives a count of 3, frames
        // 100 to 102. A client that is not ahead still gets a count of 1, for the row filled at
        // the end of RunGameFrames.
        const int last = gameFrame + relay < clients[i].gameFrame ? gameFrame + relay : clients[i].gameFrame;
        int count = last - gameFrame;
        if (count < 1) {
            count = 1;
        }
        msg.WriteByte(i);
        msg.WriteByte(count);
        for (int frame = gameFrame; frame < gameFrame + count; frame++) {
            const vxUsercmd& cmd = userCmds[frame & (MAX_USERCMD_BACKUP - 1)][i];
            vxAsyncNetwork::WriteUserCmdDelta(msg, cmd, base);
            // The base carries over from one player's last command to the next player's first, so
            // a single command in the snapshot is written whole and the reader must decode them in
            // the same order.
            base = &cmd;
        }
    }
    // One past the last slot number, so it cannot be mistaken for a client and ends the list.
    msg.WriteByte(MAX_ASYNC_CLIENTS);
    if (msg.IsOverflowed()) {
        common->Warning("client %d: snapshot overflowed", clientNum);
        return false;
    }
    SendUnreliable(clientNum, msg);
    client.snapshotSequence++;
    client.numDuplicatedUsercmds = 0;
    client.lastSnapshotTime = serverTime;
    return true;
}

// Queues a message on the client's channel. For the local client there is nothing to send and it
// counts as success. If the channel does not take the message the client is dropped, so a caller
// that gets false must not treat it as connected any more.
bool vxAsyncServer::SendReliableMessage(int clientNum, const vxBitMsg& msg) {
    if (clientNum == localClientNum) {
        return true;
    }
    if (!clients[clientNum].channel.SendReliableMessage(msg)) {
        // Emptied before the drop, so that anything the drop itself may queue does not meet the
        // same full queue.
        clients[clientNum].channel.ClearReliableMessages();
        DropClient(clientNum, "#str_07136");
        return false;
    }
    return true;
}

void vxAsyncServer::SendUserInfoToClient(int clientNum, int infoNum, const vxDict& info) {
    if (clients[clientNum].clientState < SCS_CONNECTED) {
        return;
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_CLIENTINFO);
    msg.WriteByte(infoNum);
    // A zero bit announces the complete info; SendUserInfoBroadcast writes a one when it sends
    // changes against the info already known.
    msg.WriteBits(0, 1);
    msg.WriteDeltaDict(info, nullptr);
    if (!msg.IsOverflowed()) {
        SendReliableMessage(clientNum, msg);
    }
}

// Lets the game check new user info, sends the result to the connected clients and stores it as
// the base for the next change. If the game altered the info, or sendToAll is set, everybody gets
// the complete version, the owner too; otherwise the others get just the changes and the owner,
// who sent them, is skipped.
void vxAsyncServer::SendUserInfoBroadcast(int clientNum, const vxDict& info, bool sendToAll) {
    vxDict& stored = sessionLocal.mapSpawnData.userInfo[clientNum];
    const vxDict* changed = game->StoreClientUserInfo(clientNum, info, false, true);
    const vxDict& used = changed ? *changed : info;
    const bool modified = changed != nullptr;
    if (clientNum == localClientNum) {
        common->DeveloperPrintf("local user info modified by server\n");
        // The game's version goes back into the local variables. That may mark them as modified,
        // so the flag is cleared here, or the next pass would broadcast the same info again.
        cvarSystem->SetCVarsFromDict(used);
        cvarSystem->ClearModifiedFlags(CVF_USERINFO);
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_CLIENTINFO);
    msg.WriteByte(clientNum);
    if (modified || sendToAll) {
        msg.WriteBits(0, 1);
        msg.WriteDeltaDict(used, nullptr);
    } else {
        msg.WriteBits(1, 1);
        // Written against the old stored info, so the store may be replaced only after this point.
        msg.WriteDeltaDict(used, &stored);
    }
    if (!msg.IsOverflowed()) {
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            if (clients[i].clientState < SCS_CONNECTED || i == localClientNum) {
                continue;
            }
            if (i == clientNum && !modified && !sendToAll) {
                continue;
            }
            SendReliableMessage(i, msg);
        }
    }
    // used may refer to the stored dictionary itself or to one that belongs to the game, so a
    // separate copy is made before the store is overwritten.
    const vxDict copy = used;
    stored = copy;
}

// Sends the whole set, for a client that has just entered and has no earlier state to apply
// changes to.
void vxAsyncServer::SendSyncedCvarsToClient(int clientNum, const vxDict& cvars) {
    if (clients[clientNum].clientState < SCS_CONNECTED) {
        return;
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_SYNCEDCVARS);
    msg.WriteDeltaDict(cvars, nullptr);
    if (!msg.IsOverflowed()) {
        SendReliableMessage(clientNum, msg);
    }
}

void vxAsyncServer::SendSyncedCvarsBroadcast(const vxDict& cvars) {
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_SYNCEDCVARS);
    // Sends the changes since the last broadcast, then remembers the new values. The order
    // matters, because comparing after the assignment would find no differences.
    msg.WriteDeltaDict(cvars, &sessionLocal.mapSpawnData.syncedCVars);
    sessionLocal.mapSpawnData.syncedCVars = cvars;
    if (msg.IsOverflowed()) {
        return;
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (clients[i].clientState >= SCS_CONNECTED) {
            SendReliableMessage(i, msg);
        }
    }
}

void vxAsyncServer::SendPrintToClient(int clientNum, const char* text) {
    if (clients[clientNum].clientState < SCS_CONNECTED) {
        return;
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_PRINT);
    msg.WriteString(text);
    if (!msg.IsOverflowed()) {
        SendReliableMessage(clientNum, msg);
    }
}

void vxAsyncServer::SendPrintBroadcast(const char* text) {
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        SendPrintToClient(i, text);
    }
}

// Tells the client that the game has accepted its acknowledgement of this snapshot. It goes
// reliably, so the client cannot miss it as it could a snapshot.
void vxAsyncServer::SendApplySnapshotToClient(int clientNum, int sequence) {
    byte buffer[16];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT);
    msg.WriteLong(sequence);
    SendReliableMessage(clientNum, msg);
}

void vxAsyncServer::SendEnterGameToClient(int clientNum) {
    byte buffer[4];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_ENTERGAME);
    SendReliableMessage(clientNum, msg);
}

// Wraps a game message in the server's reliable format. A valid slot number addresses that client
// alone, and nothing is sent if it is not in the game; a number outside the range, such as -1,
// addresses every client in the game.
void vxAsyncServer::SendReliableGameMessage(int clientNum, const vxBitMsg& gameMsg) {
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_GAME);
    msg.WriteData(gameMsg.GetReadData(), gameMsg.GetSize());
    if (msg.IsOverflowed()) {
        return;
    }
    if (clientNum >= 0 && clientNum < MAX_ASYNC_CLIENTS) {
        if (clients[clientNum].clientState == SCS_INGAME) {
            SendReliableMessage(clientNum, msg);
        }
        return;
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (clients[i].clientState == SCS_INGAME) {
            SendReliableMessage(i, msg);
        }
    }
}

// As a number outside the slot range matches nobody, passing one excludes no client.
void vxAsyncServer::SendReliableGameMessageExcluding(int clientNum, const vxBitMsg& gameMsg) {
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_GAME);
    msg.WriteData(gameMsg.GetReadData(), gameMsg.GetSize());
    if (msg.IsOverflowed()) {
        return;
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (i != clientNum && clients[i].clientState == SCS_INGAME) {
            SendReliableMessage(i, msg);
        }
    }
}

// Hands the message directly to the game, past the channel, its budget and the id switch in
// ProcessReliableClientMessages. The message was just written, so reading has to be rewound to its
// start.
void vxAsyncServer::LocalClientSendReliableMessage(const vxBitMsg& msg) {
    if (localClientNum < 0) {
        common->Printf("LocalClientSendReliableMessage: no local client\n");
        return;
    }
    msg.BeginReading();
    game->ProcessClientMessage(localClientNum, msg);
}

void vxAsyncServer::UpdateUI(int clientNum) {
    if (clientNum < 0 || clientNum >= MAX_ASYNC_CLIENTS) {
        return;
    }
    const vxDict* info = game->GetClientPersistentDict(clientNum);
    if (info) {
        // With sendToAll set, the complete info goes out to everybody, the client itself included.
        SendUserInfoBroadcast(clientNum, *info, true);
    }
}

// ---- statistics ----

int vxAsyncServer::GetOutgoingRate() const {
    int rate = 0;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (clients[i].clientState >= SCS_CONNECTED) {
            rate += clients[i].channel.GetOutgoingRate();
        }
    }
    return rate;
}

int vxAsyncServer::GetIncomingRate() const {
    int rate = 0;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (clients[i].clientState >= SCS_CONNECTED) {
            rate += clients[i].channel.GetIncomingRate();
        }
    }
    return rate;
}

// Guards the getters below against numbers outside the range and against slots that are not
// connected. They answer with a fixed value instead: -1 for rates, 0 for compression and loss, and
// 99999 for ping, prediction and times, so that an absent client sorts as a very bad one.
static bool Connected(const vxServerClient* clients, int clientNum) {
    return clientNum >= 0 && clientNum < MAX_ASYNC_CLIENTS && clients[clientNum].clientState >= SCS_CONNECTED;
}

int vxAsyncServer::GetClientOutgoingRate(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].channel.GetOutgoingRate() : -1;
}

int vxAsyncServer::GetClientIncomingRate(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].channel.GetIncomingRate() : -1;
}

float vxAsyncServer::GetClientOutgoingCompression(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].channel.GetOutgoingCompression() : 0.0f;
}

float vxAsyncServer::GetClientIncomingCompression(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].channel.GetIncomingCompression() : 0.0f;
}

float vxAsyncServer::GetClientIncomingPacketLoss(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].channel.GetIncomingPacketLoss() : 0.0f;
}

int vxAsyncServer::GetClientPing(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].clientPing : 99999;
}

int vxAsyncServer::GetClientPrediction(int clientNum) const {
    return Connected(clients, clientNum) ? clients[clientNum].clientPrediction : 99999;
}

int vxAsyncServer::GetClientTimeSinceLastPacket(int clientNum) const {
    // Measured in server time, which UpdateTime clamps, so a stall of the server itself makes
    // clients look silent for no more than the limit per update.
    return Connected(clients, clientNum) ? serverTime - clients[clientNum].lastPacketTime : 99999;
}

int vxAsyncServer::GetClientTimeSinceLastInput(int clientNum) const {
    return Connected(clients, clientNum) ? serverTime - clients[clientNum].lastInputTime : 99999;
}
