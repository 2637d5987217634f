// The network front: master servers, the user-command coding shared by server and client, the
// repeat rule for missing commands, and the network's share of the engine frame.
#include "session/AsyncNetwork.h"

#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/Input.h"
#include "framework/Net.h"
#include "framework/UsercmdGen.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "session/NetworkSystem.h"
#include "session/Session.h"

// Holds the process's one server, one client and table of master servers, and ties them to the
// engine's frame. Init binds the table to its console variables and must come before
// GetMasterAddress, which fills in addresses on demand and keeps them until a name changes.
// RunFrame settles who gets the mouse and keyboard, then runs the client and the server.
// WriteUserCmdDelta and ReadUserCmdDelta are two halves of one format, and DuplicateUsercmd fills
// the gap when no newer command has come. The free functions at the end give other modules access
// without the class.
vxAsyncServer vxAsyncNetwork::server;
vxAsyncClient vxAsyncNetwork::client;
vxMasterServer vxAsyncNetwork::masterServers[MAX_MASTER_SERVERS];

void vxAsyncNetwork::Init() {
    // The order fixes which variable belongs to which index, and GetMasterAddress prints that
    // index as "master%d" when a lookup fails. Nothing is looked up yet, so starting the engine
    // does not wait for a name server.
    vxCVar* vars[MAX_MASTER_SERVERS] = {&master0, &master1, &master2, &master3, &master4};
    for (int i = 0; i < MAX_MASTER_SERVERS; i++) {
        memset(&masterServers[i].address, 0, sizeof(masterServers[i].address));
        masterServers[i].resolved = false;
        masterServers[i].var = vars[i];
    }
    RegisterCommands();
}

// Both sides end their session while their port is still open, so goodbye messages can still go
// out. Closing a port first would cut them off.
void vxAsyncNetwork::Shutdown() {
    client.serverList.Shutdown();
    client.DisconnectFromServer();
    client.serverList.Clear();
    client.ClosePort();
    server.StopServer();
    server.ClosePort();
}

void vxAsyncNetwork::RunFrame() {
    // With the console open the mouse is released and user commands are inhibited, so typing does
    // not move the player. Both are set again each frame and need no undoing when the console
    // closes.
    const bool consoleOpen = console && console->Active();
    // A dedicated server has no window to grab the mouse for.
    if (renderSystem && renderSystem->IsOpenGLRunning()) {
        Sys_GrabMouseCursor(!consoleOpen);
    }
    if (usercmdGen) {
        usercmdGen->InhibitUsercmd(INHIBIT_ASYNC, consoleOpen);
    }
    client.RunFrame();
    server.RunFrame();
}

// The lookup runs only on first use and after the variable changes. In between the stored address
// is copied out, which matters because callers ask for it on every request and for every server
// list received.
bool vxAsyncNetwork::GetMasterAddress(int index, vxNetAdr& adr) {
    if (index < 0 || index >= MAX_MASTER_SERVERS) {
        return false;
    }
    vxMasterServer& master = masterServers[index];
    // An unbound entry and an empty name both mean there is no such master. Neither starts a
    // lookup.
    if (!master.var || master.var->GetString()[0] == '\0') {
        return false;
    }
    if (!master.resolved || master.var->IsModified()) {
        // The flag is cleared before the lookup, so one change of the name leads to one lookup.
        master.var->ClearModified();
        if (!Sys_StringToNetAdr(master.var->GetString(), master.address, true)) {
            common->Printf("Failed to resolve master%d: %s\n", index, master.var->GetString());
            memset(&master.address, 0, sizeof(master.address));
            master.resolved = true;
            return false;
        }
        // A name without a port gets 27650, and one with a port keeps its own.
        if (master.address.port == 0) {
            master.address.port = DEFAULT_MASTER_PORT;
        }
        master.resolved = true;
    }
    adr = master.address;
    return true;
}

vxNetAdr vxAsyncNetwork::GetMasterAddress() {
    vxNetAdr adr;
    // Called to bring the entry up to date. Its result is dropped, so a caller of this form has no
    // success flag and must look at the address itself.
    GetMasterAddress(0, adr);
    return masterServers[0].address;
}

// The order and widths here must match ReadUserCmdDelta exactly, because the stream carries no
// field names. A negative width marks a signed value. Both sides must also agree on whether there
// is a base and on which command it is. Fields not written, such as gameFrame and duplicateCount,
// do not travel.
void vxAsyncNetwork::WriteUserCmdDelta(vxBitMsg& msg, const vxUsercmd& cmd, const vxUsercmd* base) {
    if (base) {
        msg.WriteDeltaLongCounter(base->gameTime, cmd.gameTime);
        msg.WriteDelta(base->buttons, cmd.buttons, 8);
        msg.WriteDelta(base->mouseX, cmd.mouseX, -16);
        msg.WriteDelta(base->mouseY, cmd.mouseY, -16);
        msg.WriteDelta(base->forwardMove, cmd.forwardMove, -8);
        msg.WriteDelta(base->rightMove, cmd.rightMove, -8);
        msg.WriteDelta(base->upMove, cmd.upMove, -8);
        msg.WriteDelta(base->angles[0], cmd.angles[0], -16);
        msg.WriteDelta(base->angles[1], cmd.angles[1], -16);
        msg.WriteDelta(base->angles[2], cmd.angles[2], -16);
        return;
    }
    msg.WriteLong(cmd.gameTime);
    msg.WriteByte(cmd.buttons);
    msg.WriteShort(cmd.mouseX);
    msg.WriteShort(cmd.mouseY);
    msg.WriteChar(cmd.forwardMove);
    msg.WriteChar(cmd.rightMove);
    msg.WriteChar(cmd.upMove);
    msg.WriteShort(cmd.angles[0]);
    msg.WriteShort(cmd.angles[1]);
    msg.WriteShort(cmd.angles[2]);
}

// Past the end of the message the reads give -1; the narrowing keeps their low bits, so a
// truncated command is wrong but never undefined.
void vxAsyncNetwork::ReadUserCmdDelta(const vxBitMsg& msg, vxUsercmd& cmd, const vxUsercmd* base) {
    // Clears the fields that are not on the wire. The base must be a different record from cmd, or
    // it would be wiped here before it is read.
    memset(&cmd, 0, sizeof(cmd));
    if (base) {
        cmd.gameTime = msg.ReadDeltaLongCounter(base->gameTime);
        cmd.buttons = static_cast<uint8_t>(msg.ReadDelta(base->buttons, 8));
        cmd.mouseX = static_cast<int16_t>(msg.ReadDelta(base->mouseX, -16));
        cmd.mouseY = static_cast<int16_t>(msg.ReadDelta(base->mouseY, -16));
        cmd.forwardMove = static_cast<int8_t>(msg.ReadDelta(base->forwardMove, -8));
        cmd.rightMove = static_cast<int8_t>(msg.ReadDelta(base->rightMove, -8));
        cmd.upMove = static_cast<int8_t>(msg.ReadDelta(base->upMove, -8));
        cmd.angles[0] = static_cast<int16_t>(msg.ReadDelta(base->angles[0], -16));
        cmd.angles[1] = static_cast<int16_t>(msg.ReadDelta(base->angles[1], -16));
        cmd.angles[2] = static_cast<int16_t>(msg.ReadDelta(base->angles[2], -16));
        return;
    }
    cmd.gameTime = msg.ReadLong();
    // A byte missing from the message reads as -1 and becomes 255 here, so every button appears
    // pressed. The signed fields below keep -1.
    cmd.buttons = static_cast<uint8_t>(msg.ReadByte());
    cmd.mouseX = static_cast<int16_t>(msg.ReadShort());
    cmd.mouseY = static_cast<int16_t>(msg.ReadShort());
    cmd.forwardMove = static_cast<int8_t>(msg.ReadChar());
    cmd.rightMove = static_cast<int8_t>(msg.ReadChar());
    cmd.upMove = static_cast<int8_t>(msg.ReadChar());
    cmd.angles[0] = static_cast<int16_t>(msg.ReadShort());
    cmd.angles[1] = static_cast<int16_t>(msg.ReadShort());
    cmd.angles[2] = static_cast<int16_t>(msg.ReadShort());
}

// A move held too long in place of missing input would carry a lagging player far: past the
// limit the repeats stop firing and slow down.
static int8_t FadeMove(int8_t move) {
    // Each repeat copies the one before it, so the halving adds up: 127 becomes 63, 31, 15, 7, 3
    // and then 1. The shift rounds negative values down, so -127 becomes -64, -32, -16, -8, -4 and
    // rests at -2.
    if (move > 2 || move < -2) {
        return static_cast<int8_t>(move >> 1);
    }
    return move;
}

bool vxAsyncNetwork::DuplicateUsercmd(const vxUsercmd& previous, vxUsercmd& current, int frame, int time) {
    // Only a later game time counts as new input. An equal or older one is overwritten by the
    // repeat.
    if (current.gameTime > previous.gameTime) {
        return false;
    }
    current = previous;
    current.gameFrame = frame;
    // The repeat takes the requested time, so a late command has to be newer than this stamp to
    // replace it the next time.
    current.gameTime = time;
    // The count grows along the chain of repeats. A command from ReadUserCmdDelta starts at 0,
    // which ends the chain. Repeat 25 is still a plain copy, and repeat 26 is the first to fade.
    current.duplicateCount = previous.duplicateCount + 1;
    if (current.duplicateCount > MAX_USERCMD_DUPLICATION) {
        current.buttons &= ~UCB_ATTACK;
        current.forwardMove = FadeMove(current.forwardMove);
        current.rightMove = FadeMove(current.rightMove);
        current.upMove = FadeMove(current.upMove);
    }
    return true;
}

// A repeat made by DuplicateUsercmd compares equal to its source until the fade alters its attack
// button or moves.
bool vxAsyncNetwork::UsercmdInputChanged(const vxUsercmd& previous, const vxUsercmd& current) {
    return previous.buttons != current.buttons || previous.forwardMove != current.forwardMove ||
           previous.rightMove != current.rightMove || previous.upMove != current.upMove ||
           previous.angles[0] != current.angles[0] || previous.angles[1] != current.angles[1] ||
           previous.angles[2] != current.angles[2];
}

// The text is compared without regard to case. Null, empty and unknown commands do nothing, as
// does the menu command while there is no session or game.
void vxAsyncNetwork::ExecuteSessionCommand(const char* sessCmd) {
    if (!sessCmd || sessCmd[0] == '\0') {
        return;
    }
    if (vxStr::CompareNoCase(sessCmd, "game_startmenu") == 0 && session && game) {
        session->SetGUI(game->GetMultiplayerMenu(), nullptr);
    }
}

void vxAsyncNetworkInit() {
    vxAsyncNetwork::Init();
    // Installed after Init, so whoever finds networkSystem set can rely on the master table and
    // the commands.
    networkSystem = vxAsyncNetworkSystem();
}
void vxAsyncNetworkRunFrame() { vxAsyncNetwork::RunFrame(); }
void vxAsyncNetworkShutdown() { vxAsyncNetwork::Shutdown(); }
void vxAsyncNetworkRequestServerList() { vxAsyncNetwork::client.RequestServerList(); }
