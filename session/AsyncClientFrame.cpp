// The client frame: the clocks, the packet wait until a 16 ms game frame is due, each state's
// work, the user commands sent every game frame and the prediction through the game; the
// server's unreliable and reliable messages; the client's own messages.
#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"

namespace {

// Both game clocks move in steps of this size: a game frame adds 16 to gameTime and takes 16 off
// the residual, and a predicted frame adds 16 to snapshotGameTime. Frame numbers and times drift
// apart if any of these places uses another step.
const int GAME_FRAME_MSEC = 16;
// A frame longer than a tic is caught up in game frames rather than lost, or a slow machine's
// clock would fall ever further behind the server's; past this a stall (a load, a debugger)
// is left to the snapshots, which move the clock to the server's.
const int UPDATE_TIME_LIMIT = 1000;
// What one frame reads beyond the datagram it waited for: every one a server sends in a long
// frame, while a sender that floods the port cannot hold the frame.
const int MAX_DATAGRAMS_A_FRAME = 1024;
const int EMPTY_RESEND_MSEC = 500;
const int MAX_RELAYED_USERCMDS = 10;
// A due frame: the residual and the prediction offset past this.
const int FRAME_DUE = GAME_FRAME_MSEC - 1;
// The box of a connection ended for a clock no server keeps.
const char* const BAD_CLOCK_TEXT = "the server sent a game clock no server keeps";

// The lower bound is tested first, so it wins if a caller's bounds ever cross, as they can when
// both come from console variables.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// A chat line is one quoted argument: quotes and control characters would end it early.
vxStr ChatSafe(const char* text) {
    vxStr safe;
    for (const char* c = text; *c; c++) {
        // Read as unsigned, so bytes above 127 pass; as signed chars they would be negative and
        // fall under the test for control characters.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u == '"' || u < 32 || u == 127) {
            continue;
        }
        safe.Append(*c);
    }
    return safe;
}

// What a server may set on this client: keys that name variables of the flag, never read-only
// or archived ones. The rest is dropped with a warning.
vxDict AllowedFromServer(const vxDict& dict, int flag) {
    vxDict allowed;
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        vxCVar* var = cvarSystem->Find(kv->GetKey().c_str());
        // A key that names no variable gets no flags, so it fails the first test and is dropped
        // like a forbidden one.
        const int flags = var ? var->GetFlags() : 0;
        if (!(flags & flag) || (flags & (CVF_READONLY | CVF_ARCHIVE))) {
            common->DeveloperWarning("the server may not set %s", PeerText(kv->GetKey().c_str()).c_str());
            continue;
        }
        allowed.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    return allowed;
}

}  // namespace

// Moves realTime to the clock's reading and clientTime by the measured step, held between 0 and
// the limit. What lies past the limit is dropped, not carried over: with a limit of 1000, a stall
// of 5000 ms moves clientTime by 1000 and realTime by 5000. A clock that steps back adds nothing,
// so clientTime never runs backwards here.
int vxAsyncClient::UpdateTime(int limit) {
    const int now = static_cast<int>(clockSource());
    // The first reading after a reset has nothing to measure from: it counts as one frame, so
    // the first frame is due as every other is.
    const int64_t step = clockStarted ? static_cast<int64_t>(now) - realTime : GAME_FRAME_MSEC;
    const int elapsed = step < 0 ? 0 : (step > limit ? limit : static_cast<int>(step));
    clockStarted = true;
    realTime = now;
    clientTime += elapsed;
    return elapsed;
}

// Wraps a received datagram for reading. The buffer must hold MAX_MESSAGE_SIZE bytes whatever the
// datagram's length, because that is the capacity given to the message; SetSize then limits
// reading to the bytes that arrived.
void vxAsyncClient::ProcessDatagram(const vxNetAdr& from, byte* buffer, int size) {
    vxBitMsg msg;
    msg.Init(buffer, MAX_MESSAGE_SIZE);
    msg.SetSize(size);
    msg.BeginReading();
    ProcessMessage(from, msg);
}

// Runs one frame in a fixed order: clocks, downloads, the wait for packets, the packets still
// queued, then the work of the current state. Packets come before the switch so that a state
// change they cause takes effect in this frame.
void vxAsyncClient::RunFrame() {
    const int sleep = vxAsyncNetwork::clientFrameSleep.GetInteger();
    if (sleep > 0) {
        Sys_Sleep(sleep < UPDATE_TIME_LIMIT ? sleep : UPDATE_TIME_LIMIT);
    }
    const int elapsed = UpdateTime(UPDATE_TIME_LIMIT);
    if (port->boundAddress.port == 0) {
        return;
    }
    HandleDownloads();
    gameTimeResidual += elapsed;

    static byte buffer[MAX_MESSAGE_SIZE];
    for (;;) {
        // A wait of at least a millisecond: a frame not yet due never spins.
        const int wait = FRAME_DUE - (gameTimeResidual + clientPredictTime);
        vxNetAdr from;
        int size = 0;
        if (port->GetPacketBlocking(from, buffer, size, sizeof(buffer), wait > 1 ? wait : 1)) {
            ProcessDatagram(from, buffer, size);
        }
        gameTimeResidual += UpdateTime(UPDATE_TIME_LIMIT);
        if (gameTimeResidual + clientPredictTime > FRAME_DUE) {
            break;
        }
    }
    // The rest waiting on the port is read now: left there, the queue of a frame longer than
    // the server's snapshots grows without end and each snapshot read is older than the last.
    for (int i = 0; i < MAX_DATAGRAMS_A_FRAME; i++) {
        vxNetAdr from;
        int size = 0;
        if (!port->GetPacket(from, buffer, size, sizeof(buffer))) {
            break;
        }
        ProcessDatagram(from, buffer, size);
    }
    serverList.RunFrame();

    switch (clientState) {
        case CS_DISCONNECTED:
            TakeUsercmd();
            // One short of due: a single further millisecond makes the next frame due. Setting it
            // here also stops time spent outside a game from piling up and being played as a burst
            // of game frames later.
            gameTimeResidual = FRAME_DUE;
            clientPredictTime = 0;
            return;
        case CS_PURERESTART:
            // Left before anything else happens, so the restart is handled once: on failure the
            // client simply stays disconnected, and otherwise ConnectToServer starts from the
            // disconnected state.
            clientState = CS_DISCONNECTED;
            // A restart that could not take the server's archives would only ask for another.
            if (fileSystem && fileSystem->PureRestartFailure()[0]) {
                common->Warning("%s: not connecting to %s", fileSystem->PureRestartFailure(),
                                Sys_NetAdrToString(serverAddress));
                if (session) {
                    session->MessageBox(MSGBOX_OK, fileSystem->PureRestartFailure(),
                                        vxAsyncNetwork::Localize("#str_04319"), true);
                }
                gameTimeResidual = FRAME_DUE;
                return;
            }
            ConnectToServer(serverAddress);
            gameTimeResidual = FRAME_DUE;
            clientPredictTime = 0;
            return;
        case CS_CHALLENGING:
        case CS_CONNECTING:
            TakeUsercmd();
            SetupConnection();
            gameTimeResidual = FRAME_DUE;
            clientPredictTime = 0;
            return;
        default: break;
    }
    if (CheckTimeout()) {
        return;
    }
    if (clientState == CS_CONNECTED) {
        TakeUsercmd();
        // Until the first snapshot arrives there are no commands to send, so unforced empty
        // messages, at most one per EMPTY_RESEND_MSEC, are what the server hears from this branch.
        SendEmptyToServer(false, false);
        gameTimeResidual = 0;
        return;
    }
    if (clientState == CS_INGAME) {
        if (cvarSystem->GetModifiedFlags() & CVF_USERINFO) {
            game->LimitUserInfoChanges();
            // This must come before StoreClientUserInfo, since it puts the new values into
            // SpawnData, where the next line reads them. The modified flag is cleared last; left
            // set, it would send the same info again every frame.
            SendUserInfoToServer();
            game->StoreClientUserInfo(clientNum, SpawnData().userInfo[clientNum], true, false);
            cvarSystem->ClearModifiedFlags(CVF_USERINFO);
        }
        RunGameFrames();
    }
}

vxUsercmd vxAsyncClient::TakeUsercmd() { return usercmdSource(); }

// Plays every game frame that is due, then brings the predicted world up to it. With a residual of
// 40 and no offset two frames run, leaving 24 and then 8. The offset clientPredictTime is never
// used up: it stays in the sum and so holds the client's clock that much further ahead.
void vxAsyncClient::RunGameFrames() {
    if (gameTimeResidual + clientPredictTime <= FRAME_DUE) {
        return;
    }
    numPredictedFrames = 0;
    while (gameTimeResidual + clientPredictTime > FRAME_DUE && clientState == CS_INGAME) {
        // Sent before gameFrame is raised, because this stores the local command in the slot of
        // the current frame, and the prediction below reads that slot when it reaches the frame.
        SendUsercmdsToServer();
        gameFrame++;
        gameTime += GAME_FRAME_MSEC;
        gameTimeResidual -= GAME_FRAME_MSEC;
        // After a snapshot this replays everything since it: with the snapshot at frame 100 and
        // gameFrame just raised to 106, frames 100 to 105 are predicted. snapshotGameFrame
        // advances along, so without a new snapshot the next pass predicts just one frame.
        while (snapshotGameFrame < gameFrame) {
            numPredictedFrames++;
            DuplicateUsercmds(snapshotGameFrame, snapshotGameTime);
            // True for only the final prediction of the whole call: the snapshot frame has caught
            // up and less than a full game frame of time is left. While another frame is still due
            // it stays false, even on the last step of this inner loop.
            const bool lastFrame =
                snapshotGameFrame + 1 >= gameFrame && gameTimeResidual + clientPredictTime < GAME_FRAME_MSEC;
            const vxGameReturn ret = game->PredictClientFrame(
                clientNum, userCmds[snapshotGameFrame & (CLIENT_USERCMD_BACKUP - 1)], lastFrame);
            vxAsyncNetwork::ExecuteSessionCommand(ret.sessionCommand);
            snapshotGameFrame++;
            snapshotGameTime += GAME_FRAME_MSEC;
        }
    }
}

// Offers each client's previous command as the one for this frame, so that prediction has input
// where none has arrived. Slots are found by masking, which needs a ring size that is a power of
// two; for frame 0 the mask turns -1 into the last slot. A slot that DuplicateUsercmd reports as
// filled is marked, to be found again by ClearUsercmdTimesOutside.
void vxAsyncClient::DuplicateUsercmds(int frame, int time) {
    vxUsercmd* previous = userCmds[(frame - 1) & (CLIENT_USERCMD_BACKUP - 1)];
    vxUsercmd* current = userCmds[frame & (CLIENT_USERCMD_BACKUP - 1)];
    for (int i = 0; i < CLIENT_MAX_CLIENTS; i++) {
        if (vxAsyncNetwork::DuplicateUsercmd(previous[i], current[i], frame, time)) {
            MarkUsercmdTimed(frame, i);
        }
    }
}

// The commands and their marks are cleared together. A mark stands for a slot that may carry a
// frame number and time, and clearing by marks relies on no such slot going unmarked.
void vxAsyncClient::ClearUsercmds() {
    memset(userCmds, 0, sizeof(userCmds));
    memset(usercmdsTimed, 0, sizeof(usercmdsTimed));
}

// Strips the frame number and time from a client's marked commands, except those in the count
// slots starting at frame, and leaves their other fields alone. The marks are one bit per slot in
// 64-bit words, so slot 70 is bit 6 of word 1. Walking the set bits avoids touching the whole ring
// for every client in every snapshot.
void vxAsyncClient::ClearUsercmdTimesOutside(int client, int frame, int count) {
    const int words = CLIENT_USERCMD_BACKUP / 64;
    uint64_t kept[words] = {};
    for (int i = 0; i < count; i++) {
        const int index = (frame + i) & (CLIENT_USERCMD_BACKUP - 1);
        kept[index >> 6] |= uint64_t(1) << (index & 63);
    }
    for (int w = 0; w < words; w++) {
        // Clearing the lowest set bit on each pass visits each marked slot once; the count of
        // trailing zeros is defined here because the loop ends at zero.
        for (uint64_t cleared = usercmdsTimed[client][w] & ~kept[w]; cleared != 0; cleared &= cleared - 1) {
            vxUsercmd& cmd = userCmds[w * 64 + __builtin_ctzll(cleared)][client];
            cmd.gameFrame = 0;
            cmd.gameTime = 0;
        }
        // The kept slots become marked even if they were not before. ProcessSnapshot relies on
        // this, as it fills commands without marking them itself.
        usercmdsTimed[client][w] = kept[w];
    }
}

// Sorts out one datagram. Connectionless messages are handled in any state; the rest must come
// from the server's address, carry its id and be accepted by the channel before they count as
// contact in lastPacketTime. The reliable messages are worked off before the unreliable one in the
// same packet.
void vxAsyncClient::ProcessMessage(const vxNetAdr from, vxBitMsg& msg) {
    const int id = msg.ReadShort();
    if (id == CONNECTIONLESS_MESSAGE_ID) {
        ProcessConnectionlessMessage(from, msg);
        return;
    }
    if (clientState <= CS_CONNECTING) {
        return;
    }
    if (msg.GetRemainingData() < 4) {
        common->DeveloperPrintf("%s: tiny packet\n", Sys_NetAdrToString(from));
        return;
    }
    if (!Sys_CompareNetAdrBase(from, channel.GetRemoteAddress()) || id != serverId) {
        common->DeveloperPrintf("%s: sequenced server packet without connection\n", Sys_NetAdrToString(from));
        return;
    }
    if (!channel.Process(from, clientTime, msg, serverMessageSequence)) {
        return;
    }
    lastPacketTime = clientTime;
    ProcessReliableServerMessages();
    // A reliable message may have ended the connection.
    if (clientState >= CS_CONNECTED) {
        ProcessUnreliableServerMessage(msg);
    }
}

// Both limits are inclusive and negative values are refused. It only judges and logs; the callers
// end the connection and must do so before storing either value.
bool vxAsyncClient::ServerClockKept(const char* what, int frame, int time) {
    if (frame >= 0 && frame <= MAX_PEER_GAME_FRAME && time >= 0 && time <= MAX_PEER_GAME_TIME) {
        return true;
    }
    common->DeveloperPrintf("%s: game clock of frame %d, time %d refused\n", what, frame, time);
    return false;
}

// The session is stopped before the connection is dropped, and the box is put up before the menu
// starts. The text has to stay valid across the disconnect, so callers pass a constant or a string
// of their own.
void vxAsyncClient::EndConnection(const char* text) {
    if (session) {
        session->Stop();
    }
    DisconnectFromServer();
    if (session) {
        session->MessageBox(MSGBOX_OK, text, vxAsyncNetwork::Localize("#str_04319"), true);
        session->StartMenu(false);
    }
}

void vxAsyncClient::InitGame(int initId, int frame, int time, const vxDict& serverInfo) {
    gameInitId = initId;
    // Both frame counters start equal, so nothing is waiting to be predicted until the client's
    // own frame moves on. Setting gameInitId makes ProcessSnapshot ignore snapshots of the game
    // before.
    snapshotGameFrame = gameFrame = frame;
    snapshotGameTime = gameTime = time;
    gameTimeResidual = 0;
    ClearUsercmds();
    vxMapSpawnData& data = SpawnData();
    for (int i = 0; i < MAX_SESSION_CLIENTS; i++) {
        data.userInfo[i].Clear();
    }
    data.serverInfo = serverInfo;
}

void vxAsyncClient::ProcessUnreliableServerMessage(const vxBitMsg& msg) {
    const int serverGameInitId = msg.ReadLong();
    const int id = msg.ReadByte();
    switch (id) {
        case SERVER_UNRELIABLE_MESSAGE_EMPTY:
            if (vxAsyncNetwork::verbose.GetInteger()) {
                common->Printf("received empty message from server\n");
            }
            break;
        case SERVER_UNRELIABLE_MESSAGE_PING:
            if (vxAsyncNetwork::verbose.GetInteger() == 2) {
                common->Printf("received ping message from server\n");
            }
            SendPingResponseToServer(msg.ReadLong());
            break;
        case SERVER_UNRELIABLE_MESSAGE_GAMEINIT: {
            const int frame = msg.ReadLong();
            const int time = msg.ReadLong();
            // The clocks and the command loop step from these: past the int range they would
            // overrun the command message.
            if (!ServerClockKept("game init", frame, time)) {
                EndConnection(BAD_CLOCK_TEXT);
                break;
            }
            vxDict serverInfo;
            msg.ReadDeltaDict(serverInfo, nullptr);
            const bool pure = atoi(serverInfo.GetString("si_pure", "0")) != 0;
            InitGame(serverGameInitId, frame, time, serverInfo);
            channel.ResetRate();
            if (vxAsyncNetwork::verbose.GetInteger()) {
                common->Printf("received gameinit, gameInitId = %d, gameFrame = %d, gameTime = %d\n", gameInitId,
                               gameFrame, gameTime);
            }
            if (soundSystem) {
                soundSystem->SetMute(true);
            }
            // On a pure server the map is not started here: the client shows a box that can be
            // aborted. Otherwise the GUI is taken down and the map starts at once.
            if (pure) {
                InitPort();
                ShowNetMenu();
                if (session) {
                    session->MessageBox(MSGBOX_ABORT, vxAsyncNetwork::Localize("#str_04317"),
                                        vxAsyncNetwork::Localize("#str_04318"), false, "pure_abort");
                }
            } else {
                if (session) {
                    session->SetGUI(nullptr, nullptr);
                }
                startMap(false);
            }
            break;
        }
        case SERVER_UNRELIABLE_MESSAGE_SNAPSHOT: ProcessSnapshot(msg, serverGameInitId); break;
        default: common->Printf("unknown unreliable server message %d\n", id); break;
    }
}

void vxAsyncClient::ProcessSnapshot(const vxBitMsg& msg, int serverGameInitId) {
    // A snapshot still under way when the game changed carries the old id. It is dropped before
    // its frame and time can disturb the new clocks.
    if (serverGameInitId != gameInitId) {
        if (vxAsyncNetwork::verbose.GetInteger()) {
            common->Printf("ignoring snapshot with != gameInitId\n");
        }
        return;
    }
    const int sequence = msg.ReadLong();
    const int frame = msg.ReadLong();
    const int time = msg.ReadLong();
    // A server counts its snapshots up from 1: a negative sequence is no server's, and the game
    // takes the distance between two of them.
    if (sequence < 0) {
        common->DeveloperPrintf("snapshot: sequence %d refused\n", sequence);
    }
    if (sequence < 0 || !ServerClockKept("snapshot", frame, time)) {
        EndConnection(BAD_CLOCK_TEXT);
        return;
    }
    snapshotSequence = sequence;
    snapshotGameFrame = frame;
    snapshotGameTime = time;
    const int numDuplicated = msg.ReadByte();
    const int aheadOfServer = msg.ReadShort();
    // The command list follows the game's part in the same message, so the game must read exactly
    // what the server wrote for it; the loop below starts wherever it stopped.
    game->ClientReadSnapshot(clientNum, snapshotSequence, snapshotGameFrame, snapshotGameTime, numDuplicated,
                             aheadOfServer, msg);

    // The base runs on across clients: the first command of one client is a delta from the last
    // command of the client before. Only the first command of the whole list has no base, so no
    // entry can be skipped without spoiling those after it.
    const vxUsercmd* base = nullptr;
    for (;;) {
        const int client = msg.ReadByte();
        // Past the end a read gives -1, which ends the list as well.
        if (client & ~(CLIENT_MAX_CLIENTS - 1)) {
            break;
        }
        const int count = msg.ReadByte();
        if (count > MAX_RELAYED_USERCMDS) {
            common->Error("snapshot %d contains too many user commands for client %d", snapshotSequence, client);
        }
        if (count < 0) {
            break;
        }
        for (int i = 0; i < count; i++) {
            // Commands are stored from the snapshot's frame onwards: with frame 200 and a count of
            // 3 they fill the slots of 200, 201 and 202. The number is set here because it follows
            // from the position, and a zero duplicateCount marks a command that was received, not
            // repeated.
            vxUsercmd& cmd = userCmds[(snapshotGameFrame + i) & (CLIENT_USERCMD_BACKUP - 1)][client];
            vxAsyncNetwork::ReadUserCmdDelta(msg, cmd, base);
            cmd.gameFrame = snapshotGameFrame + i;
            cmd.duplicateCount = 0;
            base = &cmd;
        }
        ClearUsercmdTimesOutside(client, snapshotGameFrame, count);
    }

    if (clientState == CS_CONNECTED) {
        gameTimeResidual = 0;
        clientState = CS_INGAME;
        if (vxAsyncNetwork::verbose.GetInteger()) {
            common->Printf("received first snapshot, gameInitId = %d, gameFrame %d gameTime %d\n", gameInitId,
                           snapshotGameFrame, snapshotGameTime);
        }
    }
    // Outside the window the client may predict ahead of, the clocks restart from the snapshot.
    // Its frame counts as well as its time: the client predicts every frame from the snapshot's
    // to its own, so a frame number far behind would otherwise ask for millions of them.
    const int maxPrediction = vxAsyncNetwork::clientMaxPrediction.GetInteger();
    const int64_t timeAhead = static_cast<int64_t>(gameTime) - snapshotGameTime;
    const int64_t framesAhead = static_cast<int64_t>(gameFrame) - snapshotGameFrame;
    // With a maximum of 1000 ms the client may be 63 frames ahead, from 1000 / 16 = 62 plus one
    // for the rounding. A client behind the snapshot in time restarts too, since a negative
    // timeAhead means it has nothing to predict.
    if (timeAhead < 0 || timeAhead > maxPrediction || framesAhead > maxPrediction / GAME_FRAME_MSEC + 1) {
        gameTime = snapshotGameTime;
        gameFrame = snapshotGameFrame;
        gameTimeResidual = Clamp(gameTimeResidual, -maxPrediction, maxPrediction);
        clientPredictTime = Clamp(clientPredictTime, -maxPrediction, maxPrediction);
    }
    const int wanted = vxAsyncNetwork::clientPrediction.GetInteger();
    // The target moves by one millisecond per snapshot, up while the server's figure is below the
    // wanted lead and down otherwise, so a single late packet hardly shifts it.
    clientPrediction += aheadOfServer < wanted ? 1 : -1;
    clientPrediction = Clamp(clientPrediction, wanted, maxPrediction);
    // d is how far the client's lead exceeds the target, and the offset is moved against it by a
    // quarter plus one. A d of 40 gives -1 - 10 = -11, and -40 gives 1 + 10 = 11. The extra one
    // keeps it moving when d / 4 rounds to zero; at a d of 0 it still steps down, so the lead
    // hovers around the target.
    const int d = static_cast<int>(static_cast<int64_t>(gameTime) - snapshotGameTime - clientPrediction);
    clientPredictTime += (d < 0 ? 1 : -1) - d / 4;

    lastSnapshotTime = clientTime;
    if (vxAsyncNetwork::verbose.GetInteger() == 2) {
        common->Printf("received snapshot, gameInitId = %d, gameFrame = %d, gameTime = %d\n", gameInitId,
                       snapshotGameFrame, snapshotGameTime);
        if (numDuplicated != 0) {
            common->Printf("server duplicated %d user commands before snapshot %d\n", numDuplicated, snapshotGameFrame);
        }
    }
}

// Works off the reliable messages the channel has ready, in order. The state is tested before each
// one, because a message can end the connection and the rest must then stay unread. The buffer is
// separate from RunFrame's, which still holds the unreliable message to be read afterwards.
void vxAsyncClient::ProcessReliableServerMessages() {
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    while (clientState >= CS_CONNECTED && channel.GetReliableMessage(msg)) {
        const int id = msg.ReadByte();
        switch (id) {
            case SERVER_RELIABLE_MESSAGE_PURE: ProcessReliableMessagePure(msg); break;
            case SERVER_RELIABLE_MESSAGE_RELOAD:
                if (vxAsyncNetwork::verbose.GetBool()) {
                    common->Printf("got MESSAGE_RELOAD from server\n");
                }
                // Appended to the command buffer and not run at once, so the connection is not
                // torn down while its messages are being read.
                cmdSystem->BufferCommandText(EXEC_APPEND, "reconnect\n");
                break;
            case SERVER_RELIABLE_MESSAGE_CLIENTINFO: ProcessClientInfo(msg); break;
            case SERVER_RELIABLE_MESSAGE_SYNCEDCVARS: ProcessSyncedCvars(msg); break;
            case SERVER_RELIABLE_MESSAGE_PRINT: {
                char text[MAX_STRING_CHARS];
                msg.ReadString(text, sizeof(text));
                common->Printf("%s\n", PeerText(text).c_str());
                break;
            }
            case SERVER_RELIABLE_MESSAGE_DISCONNECT: ProcessClientLeft(msg); break;
            case SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT: {
                const int sequence = msg.ReadLong();
                if (!game->ClientAcknowledgeSnapshot(clientNum, sequence)) {
                    if (session) {
                        session->Stop();
                    }
                    common->Error("couldn't apply snapshot %d", sequence);
                }
                break;
            }
            case SERVER_RELIABLE_MESSAGE_ENTERGAME:
                SendUserInfoToServer();
                game->StoreClientUserInfo(clientNum, SpawnData().userInfo[clientNum], true, false);
                cvarSystem->ClearModifiedFlags(CVF_USERINFO);
                break;
            // Any id not handled above belongs to the game, which gets the message with the id
            // byte already read.
            default: game->ProcessServerMessage(clientNum, msg); break;
        }
    }
}

// Takes over one client's user info, either whole or as a delta from what is stored. A read past
// the end gives -1 as the number and is refused by the range test.
void vxAsyncClient::ProcessClientInfo(const vxBitMsg& msg) {
    const int number = msg.ReadByte();
    const bool delta = msg.ReadBits(1) == 1;
    if (number < 0 || number >= MAX_SESSION_CLIENTS) {
        common->DeveloperPrintf("client info for client %d ignored\n", number);
        return;
    }
    vxDict& stored = SpawnData().userInfo[number];
    // Read into a separate dictionary, since the stored one is the base of the delta and must not
    // change while it is being read.
    vxDict info;
    msg.ReadDeltaDict(info, delta ? &stored : nullptr);
    stored = info;
    if (number == clientNum) {
        common->DeveloperPrintf("local user info modified by server\n");
        cvarSystem->SetCVarsFromDict(AllowedFromServer(info, CVF_USERINFO));
        // Setting the variables marks them as modified. Without clearing the flag, the next frame
        // would send the server's own values back to it.
        cvarSystem->ClearModifiedFlags(CVF_USERINFO);
    }
    game->StoreClientUserInfo(number, stored, true, false);
}

void vxAsyncClient::ProcessSyncedCvars(const vxBitMsg& msg) {
    vxDict& synced = SpawnData().syncedCVars;
    vxDict values;
    // Each message is a delta from the one before, so the full set is stored even where a value
    // may not be set here. Storing only the allowed values would make later deltas decode wrongly.
    msg.ReadDeltaDict(values, &synced);
    synced = values;
    cvarSystem->SetCVarsFromDict(AllowedFromServer(values, CVF_NETWORKSYNC));
    // Done after the server's values are set, so that they too are in place when the cheats are
    // reset.
    if (!vxAsyncNetwork::allowCheats.GetBool()) {
        vxAsyncNetwork::ResetCheatsKeepingNetworkSettings();
    }
}

void vxAsyncClient::ProcessClientLeft(const vxBitMsg& msg) {
    const int number = msg.ReadLong();
    char reason[MAX_STRING_CHARS];
    msg.ReadString(reason, sizeof(reason));
    if (number < 0 || number >= MAX_SESSION_CLIENTS) {
        common->DeveloperPrintf("client %d left: ignored\n", number);
        return;
    }
    // The reason is first looked up as a localized string and then cleaned for display, as it
    // comes from the network.
    const vxStr text = PeerText(vxAsyncNetwork::Localize(reason));
    common->Printf("client %d %s\n", number, text.c_str());
    if (number == clientNum) {
        EndConnection(text.c_str());
        return;
    }
    vxDict& info = SpawnData().userInfo[number];
    // The name comes from another player and ends up inside a quoted command argument, so the
    // whole line is filtered: a name of a"b appears as ab. It is read before the info is cleared
    // below, which empties the slot for the next client.
    const vxStr line = ChatSafe(FormatTempString("%s^0 %s", info.GetString("ui_name"), text.c_str()));
    cmdSystem->BufferCommandText(EXEC_NOW, FormatTempString("addChatLine \"%s\"", line.c_str()));
    info.Clear();
}

// ---- senders ----

void vxAsyncClient::BeginUnreliable(vxBitMsg& msg, int gameInit, int id) const {
    msg.BeginWriting();
    msg.WriteLong(serverMessageSequence);
    msg.WriteLong(gameInit);
    msg.WriteLong(snapshotSequence);
    msg.WriteByte(id);
}

// Sends all fragments of a large message within the call, so none wait for a later frame. False
// means that the channel did not send the message.
bool vxAsyncClient::SendUnreliable(const vxBitMsg& msg) {
    if (channel.SendMessage(*port, clientTime, msg) == -1) {
        return false;
    }
    while (channel.UnsentFragmentsLeft()) {
        channel.SendNextFragment(*port, clientTime);
    }
    return true;
}

void vxAsyncClient::SendReliable(const vxBitMsg& msg) {
    if (!channel.SendReliableMessage(msg)) {
        common->Error("client->server reliable messages overflow\n");
    }
}

// Sends an empty message if forced or if 500 ms have passed since the last: after one at 10000,
// 10499 is too early and 10500 is not. With mapLoad it carries ID_MAP_LOAD in place of the current
// game's id.
bool vxAsyncClient::SendEmptyToServer(bool force, bool mapLoad) {
    // The clock was set back. The mark is moved to the present, or nothing would be sent until the
    // clock had passed the old value again.
    if (lastEmptyTime > realTime) {
        lastEmptyTime = realTime;
        if (!force) {
            return false;
        }
    } else if (!force && realTime - lastEmptyTime < EMPTY_RESEND_MSEC) {
        return false;
    }
    const int sentId = mapLoad ? ID_MAP_LOAD : gameInitId;
    if (vxAsyncNetwork::verbose.GetInteger()) {
        common->Printf("sending empty to server, gameInitId = %d\n", sentId);
    }
    byte buffer[16];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    BeginUnreliable(msg, sentId, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    const bool sent = SendUnreliable(msg);
    // Set even when the send failed, so a failing channel is tried at the same interval and not
    // every frame.
    lastEmptyTime = realTime;
    return sent;
}

void vxAsyncClient::SendPingResponseToServer(int time) {
    if (vxAsyncNetwork::verbose.GetInteger() == 2) {
        common->Printf("sending ping response to server, gameInitId = %d\n", gameInitId);
    }
    byte buffer[20];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    BeginUnreliable(msg, gameInitId, CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE);
    msg.WriteLong(time);
    SendUnreliable(msg);
}

// Stores the local command for this frame and sends it with a few earlier ones, so a lost packet
// is made good by the next. With a backup of 2 at frame 50 the count is 3 and frames 48, 49 and 50
// go out, oldest first. The first is written without a base and each later one as a delta from its
// predecessor.
void vxAsyncClient::SendUsercmdsToServer() {
    if (vxAsyncNetwork::verbose.GetInteger() == 2) {
        common->Printf("sending usercmd to server: gameInitId = %d, gameFrame = %d, gameTime = %d\n", gameInitId,
                       gameFrame, gameTime);
    }
    vxUsercmd& own = userCmds[gameFrame & (CLIENT_USERCMD_BACKUP - 1)][clientNum];
    own = TakeUsercmd();
    own.gameFrame = gameFrame;
    own.gameTime = gameTime;
    MarkUsercmdTimed(gameFrame, clientNum);

    const int count = Clamp(vxAsyncNetwork::clientUsercmdBackup.GetInteger(), 0, MAX_USERCMD_RELAY) + 1;
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    BeginUnreliable(msg, gameInitId, CLIENT_UNRELIABLE_MESSAGE_USERCMD);
    msg.WriteShort(clientPrediction);
    msg.WriteLong(gameFrame);
    msg.WriteByte(count);
    const vxUsercmd* base = nullptr;
    // Early in a game this can start below zero; the mask then picks slots at the end of the ring,
    // which InitGame has zeroed.
    for (int frame = gameFrame - count + 1; frame <= gameFrame; frame++) {
        const vxUsercmd& cmd = userCmds[frame & (CLIENT_USERCMD_BACKUP - 1)][clientNum];
        vxAsyncNetwork::WriteUserCmdDelta(msg, cmd, base);
        base = &cmd;
    }
    SendUnreliable(msg);
}

// Sends the user info as a delta from the copy in SpawnData and then updates that copy. Updating
// it first would leave no difference to send.
void vxAsyncClient::SendUserInfoToServer() {
    if (clientState <= CS_CONNECTING) {
        return;
    }
    const vxDict info = *cvarSystem->MoveCVarsToDict(CVF_USERINFO);
    vxDict& stored = SpawnData().userInfo[clientNum];
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(CLIENT_RELIABLE_MESSAGE_CLIENTINFO);
    msg.WriteDeltaDict(info, &stored);
    SendReliable(msg);
    stored = info;
}

// Wraps a game message behind an id byte. Overflow is allowed on the buffer so that it can be
// tested for: a payload of MAX_MESSAGE_SIZE bytes is one too many with the id, and is dropped with
// a warning.
void vxAsyncClient::SendReliableGameMessage(const vxBitMsg& gameMsg) {
    if (clientState != CS_INGAME) {
        return;
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetAllowOverflow(true);
    msg.WriteByte(CLIENT_RELIABLE_MESSAGE_GAME);
    msg.WriteData(gameMsg.GetReadData(), gameMsg.GetSize());
    if (msg.IsOverflowed()) {
        common->Warning("a game message of %d bytes does not fit a reliable message", gameMsg.GetSize());
        return;
    }
    SendReliable(msg);
}

// Keeps the server informed during a long load, when no frames run. It moves realTime without
// clientTime, so the time spent loading does not count as silence from the server; the next
// UpdateTime measures from this reading.
void vxAsyncClient::PacifierUpdate() {
    if (!active) {
        return;
    }
    realTime = static_cast<int>(clockSource());
    clockStarted = true;
    SendEmptyToServer(false, true);
}

// ---- statistics ----

int vxAsyncClient::GetPrediction() const { return clientState > CS_CONNECTING ? clientPrediction : -1; }

// Measured on clientTime, so a long stall counts for no more than the limit given to UpdateTime.
// Without a connection it returns -1, as the rates do, whereas the compression and loss figures
// return 0.
int vxAsyncClient::GetTimeSinceLastPacket() const {
    return clientState > CS_CONNECTING ? clientTime - lastPacketTime : -1;
}

int vxAsyncClient::GetOutgoingRate() const { return clientState > CS_CONNECTING ? channel.GetOutgoingRate() : -1; }

int vxAsyncClient::GetIncomingRate() const { return clientState > CS_CONNECTING ? channel.GetIncomingRate() : -1; }

float vxAsyncClient::GetOutgoingCompression() const {
    return clientState > CS_CONNECTING ? channel.GetOutgoingCompression() : 0.0f;
}

float vxAsyncClient::GetIncomingCompression() const {
    return clientState > CS_CONNECTING ? channel.GetIncomingCompression() : 0.0f;
}

float vxAsyncClient::GetIncomingPacketLoss() const {
    return clientState > CS_CONNECTING ? channel.GetIncomingPacketLoss() : 0.0f;
}
