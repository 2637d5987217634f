// The client's pure checks: the server's archive list from the handshake or after a new game,
// the file system's verdict, the restart into the server's archives, and the request for the
// archives this installation lacks.
#include <cstring>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/Session.h"

namespace {

// This engine's own list, without its closing 0.
int OwnPureList(int checksums[MAX_PURE_PAKS]) {
    memset(checksums, 0, sizeof(int) * MAX_PURE_PAKS);
    if (!fileSystem) {
        return 0;
    }
    fileSystem->GetPureServerChecksums(checksums);
    int count = 0;
    while (count < MAX_PURE_PAKS && checksums[count] != 0) {
        count++;
    }
    return count;
}

}  // namespace

void vxAsyncClient::ResetDownloads() {
    downloadRequestId = -1;
    requestedCount = -1;
    memset(requestedChecksums, 0, sizeof(requestedChecksums));
}

bool vxAsyncClient::ProcessPureMessage(const vxNetAdr from, const vxBitMsg& msg) {
    int checksums[MAX_PURE_PAKS];
    memset(checksums, 0, sizeof(checksums));
    int count = 0;
    for (;;) {
        const int checksum = msg.ReadLong();
        // After 127 values the 128th is read and refused, whatever it is: 126 checksums and the
        // closing 0 at the most.
        if (count == MAX_PURE_PAKS - 1) {
            common->Warning("MAX_PURE_PAKS ( %d ) exceeded in vxAsyncClient::ProcessPureMessage\n", MAX_PURE_PAKS);
            return false;
        }
        if (checksum == 0) {
            break;
        }
        checksums[count++] = checksum;
    }
    if (!fileSystem) {
        return true;
    }
    int missing[MAX_PURE_PAKS];
    memset(missing, 0, sizeof(missing));
    const fsPureReply_t reply = fileSystem->SetPureServerChecksums(checksums, missing);
    if (reply == PURE_REPLY_OK) {
        return true;
    }
    if (reply == PURE_REPLY_RESTART) {
        cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
        clientState = CS_PURERESTART;
        fileSystem->SetRestartChecksums(checksums);
        cmdSystem->BufferCommandText(EXEC_NOW, "reloadEngine");
        return false;
    }
    int numMissing = 0;
    vxStr missingText;
    while (numMissing < MAX_PURE_PAKS && missing[numMissing] != 0) {
        missingText += FormatTempString("0x%x ", missing[numMissing]);
        numMissing++;
    }
    if (vxAsyncNetwork::clientDownload.GetInteger() != 0) {
        if (clientState >= CS_CONNECTED) {
            // A new game asks for archives: they are requested during the handshake.
            cmdSystem->BufferCommandText(EXEC_NOW, "reconnect");
            return false;
        }
        common->DeveloperPrintf("missing %d paks: %s\n", numMissing, missingText.c_str());
        UpdateDownloadRequest(missing, numMissing);
        vxChecksumListMsg request;
        request.challenge = serverChallenge;
        request.clientId = clientId;
        request.requestNum = downloadRequestId;
        request.numChecksums = numMissing;
        memcpy(request.checksums, missing, sizeof(int) * MAX_PURE_PAKS);
        byte buffer[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(buffer, sizeof(buffer));
        if (Connectionless_WriteDownloadRequest(out, request)) {
            port->SendPacket(from, out.GetReadData(), out.GetSize());
        }
        return false;
    }
    const vxStr address = Sys_NetAdrToString(from);
    vxStr text = vxAsyncNetwork::FormatLocalized("#str_07210", address.c_str());
    if (numMissing != 0) {
        text += vxAsyncNetwork::FormatLocalized("#str_06751", FormatTempString("%d", numMissing), missingText.c_str())
                    .c_str();
    }
    common->Printf("%s", text.c_str());
    cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
    if (session) {
        session->MessageBox(MSGBOX_OK, text.c_str(), vxAsyncNetwork::Localize("#str_06735"), true);
    }
    return false;
}

void vxAsyncClient::UpdateDownloadRequest(const int missing[MAX_PURE_PAKS], int count) {
    // An unchanged list keeps its identifier, so a late answer to it still counts.
    if (count == requestedCount && memcmp(missing, requestedChecksums, sizeof(int) * count) == 0) {
        return;
    }
    memcpy(requestedChecksums, missing, sizeof(requestedChecksums));
    downloadRequestId = static_cast<int>((clockSource() * 69069u + 1u) & 0x7fffu);
    requestedCount = count;
}

void vxAsyncClient::ProcessPureServerMessage(const vxNetAdr from, const vxBitMsg& msg) {
    if (clientState != CS_CONNECTING) {
        common->Printf("clientState != CS_CONNECTING, pure msg ignored\n");
        return;
    }
    if (!ProcessPureMessage(from, msg)) {
        return;
    }
    vxChecksumListMsg list;
    list.challenge = serverChallenge;
    list.clientId = clientId;
    list.numChecksums = OwnPureList(list.checksums);
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    if (Connectionless_WritePureClient(out, list)) {
        port->SendPacket(from, out.GetReadData(), out.GetSize());
    }
}

void vxAsyncClient::ProcessReliableMessagePure(const vxBitMsg& msg) {
    if (session) {
        session->SetGUI(nullptr, nullptr);
    }
    const int serverGameInitId = msg.ReadLong();
    if (serverGameInitId != gameInitId) {
        common->DeveloperPrintf("ignoring pure server checksum from an outdated gameInitId (%d)\n", serverGameInitId);
        return;
    }
    if (!ProcessPureMessage(serverAddress, msg)) {
        return;
    }
    if (vxAsyncNetwork::verbose.GetInteger()) {
        common->Printf("received new pure server info. ExecuteMapChange and report back\n");
    }
    startMap(true);
    int checksums[MAX_PURE_PAKS];
    const int count = OwnPureList(checksums);
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    out.BeginWriting();
    out.WriteByte(CLIENT_RELIABLE_MESSAGE_PURE);
    out.WriteLong(gameInitId);
    for (int i = 0; i < count; i++) {
        out.WriteLong(checksums[i]);
    }
    out.WriteLong(0);
    SendReliable(out);
}

// This client fetches no archives yet: an answer to its request ends the attempt with a box, so
// that the handshake does not ask again for ever.
void vxAsyncClient::ProcessDownloadInfoMessage(const vxNetAdr from, const vxBitMsg& msg) {
    const int requestNum = msg.ReadLong();
    if (downloadRequestId == -1 || requestNum != downloadRequestId) {
        common->Warning("got a download info from %s for request %d, not the one pending", Sys_NetAdrToString(from),
                        requestNum);
        return;
    }
    downloadRequestId = -1;
    cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
    if (session) {
        session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_07223"), vxAsyncNetwork::Localize("#str_07218"),
                            true);
    }
}
