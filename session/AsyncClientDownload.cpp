// The client's pure checks: the server's archive list from the handshake or after a new game,
// the file system's verdict, the restart into the server's archives, the request for the
// archives this installation lacks, the server's offer and the player's consent. The fetch
// itself is in AsyncClientFetch.cpp.
#include <climits>
#include <cstring>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/Session.h"

namespace {

// This engine's own list, without its closing 0.
int OwnPureList(int checksums[MAX_PURE_PAKS]) {
    // Zeroing first gives the caller a valid empty list even when there is no file system to fill
    // it.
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

// The count becomes -1 rather than 0 so that the next UpdateDownloadRequest sees a changed list
// even when it gets an empty one, and draws a new identifier. The entries of downloadList are left
// alone.
void vxAsyncClient::ResetDownloads() {
    downloadRequestId = -1;
    requestedCount = -1;
    memset(requestedChecksums, 0, sizeof(requestedChecksums));
    totalDownloaded = 0;
    totalSize = 0;
}

// Returns true when the file system accepts the server's list or there is no file system. On false
// the matter has already been dealt with here, by a warning, a restart, a reconnect, a download
// request or a disconnect, so callers just stop.
bool vxAsyncClient::ProcessPureMessage(const vxNetAdr from, const vxBitMsg& msg) {
    int checksums[MAX_PURE_PAKS];
    // The loop breaks on the closing 0 without storing it, so these zeros are what ends the list
    // handed to the file system.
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
        // The disconnect comes first so that CS_PURERESTART overwrites whatever state it leaves
        // behind. The checksums must reach the file system before the engine reloads.
        cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
        clientState = CS_PURERESTART;
        fileSystem->SetRestartChecksums(checksums);
        cmdSystem->BufferCommandText(EXEC_NOW, "reloadEngine");
        return false;
    }
    // The list of missing archives ends at its first 0: 0x1a, 0x2b, 0 gives a count of 2 and the
    // text "0x1a 0x2b ".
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
        // This must precede filling in the request, because it may replace downloadRequestId,
        // which the server's answer has to repeat.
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
        // False keeps ProcessPureServerMessage from reporting a list that was not accepted. The
        // client stays in its handshake state, and the answer arrives in
        // ProcessDownloadInfoMessage.
        return false;
    }
    const vxStr address = Sys_NetAdrToString(from);
    vxStr text = vxAsyncNetwork::FormatLocalized("#str_07210", address.c_str());
    // The file system can refuse without naming an archive; the text then carries no list.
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
    // The whole array is copied, zeros after the count included, because ReadDownloadList may look
    // up places beyond requestedCount.
    memcpy(requestedChecksums, missing, sizeof(requestedChecksums));
    // The mask keeps the identifier within 0 to 32767, so it cannot equal the -1 that means
    // nothing is pending. A clock of 1000 gives 69069001, whose low 15 bits are 26825.
    downloadRequestId = static_cast<int>((clockSource() * 69069u + 1u) & 0x7fffu);
    requestedCount = count;
}

// The handshake's pure check. A server list that passes is answered with this engine's own list,
// carrying the challenge and client identifier.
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
    // Read only after ProcessPureMessage, so the reply shows the archives as they stand once the
    // server's list has been accepted.
    list.numChecksums = OwnPureList(list.checksums);
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    if (Connectionless_WritePureClient(out, list)) {
        port->SendPacket(from, out.GetReadData(), out.GetSize());
    }
}

// The in-game counterpart of ProcessPureServerMessage: the message must belong to the current
// game, and the map is started again before the reply goes out on the reliable channel.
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
    // The map starts before the checksums are collected, so the report describes the archives
    // after that start.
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
    // No count is sent, so this 0 is what tells the reader where the checksums end.
    out.WriteLong(0);
    SendReliable(out);
}

// A yes/no box that asks; false when the answer is not "yes".
static bool AskYes(const char* text, const char* title) {
    // Without a session nobody can be asked, and the null answer counts as a no. The title is a
    // string key translated here, while the text arrives already translated.
    const char* answer =
        session ? session->MessageBox(MSGBOX_YES_NO, text, vxAsyncNetwork::Localize(title), true, "yes") : nullptr;
    return answer && vxStr::Compare(answer, "yes") == 0;
}

void vxAsyncClient::ProcessDownloadInfoMessage(const vxNetAdr from, const vxBitMsg& msg) {
    vxNetReader reader(msg);
    const int requestNum = reader.Long();
    // The test for -1 comes first because a message could itself carry -1 and would otherwise
    // match while nothing is pending.
    if (downloadRequestId == -1 || requestNum != downloadRequestId) {
        common->Warning("got a download info from %s for request %d, not the one pending", Sys_NetAdrToString(from),
                        requestNum);
        return;
    }
    // Each request accepts one answer; a repeated datagram fails the test above.
    downloadRequestId = -1;
    const int kind = reader.Byte();
    if (kind == SERVER_DL_REDIRECT) {
        vxStr url;
        reader.String(url, MAX_STRING_CHARS);
        cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
        if (AskYes(vxAsyncNetwork::FormatLocalized("#str_07217", url.c_str()).c_str(), "#str_07218") && sys) {
            sys->OpenURL(url.c_str(), true);
        }
        return;
    }
    cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
    if (kind != SERVER_DL_LIST) {
        if (session) {
            session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_07223"),
                                vxAsyncNetwork::Localize("#str_07218"), true);
        }
        return;
    }
    // A list that still has entries belongs to an earlier offer, and appending to it would mix the
    // two.
    if (downloadList.Num() > 0) {
        common->Warning("tried to process a download list while already busy downloading things");
        return;
    }
    bool firstOffered = false;
    bool complete = true;
    // The callee opens its own reader on the same message and continues after the kind byte, which
    // relies on the read position being kept in the message.
    ReadDownloadList(msg, firstOffered, complete);
    cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
    AskDownloadConsent(firstOffered, complete);
}

// The server puts a reserved entry first and then one per requested checksum, so the entry at
// place p answers the requested checksum p - 1; the reserved one answers none.
void vxAsyncClient::ReadDownloadList(const vxBitMsg& msg, bool& firstOffered, bool& complete) {
    vxNetReader reader(msg);
    totalSize = 0;
    // The bound is inclusive because of the reserved entry: the last place reads
    // requestedChecksums[MAX_PURE_PAKS - 1], still inside the array.
    for (int place = 0; place <= MAX_PURE_PAKS; place++) {
        const int type = reader.Byte();
        if (reader.overrun || type == SERVER_PAK_END) {
            break;
        }
        // With 0x1a and 0x2b requested, place 0 gets 0, place 1 gets 0x1a and place 2 gets 0x2b.
        const int checksum = place == 0 ? 0 : requestedChecksums[place - 1];
        vxPakDownload entry;
        entry.checksum = checksum;
        if (type == SERVER_PAK_YES) {
            reader.String(entry.filename, MAX_STRING_CHARS);
            reader.String(entry.url, MAX_STRING_CHARS);
            entry.size = reader.Long();
            // An entry cut off by the end of the message is dropped before it can join the list.
            if (reader.overrun) {
                break;
            }
            downloadList.Append(entry);
            // The sizes come from the network: the sum saturates.
            if (entry.size > 0) {
                // Comparing with the room left avoids the overflow itself: at a total of
                // 2147483000 there is room for 647, so an entry of 1000 sets INT_MAX.
                totalSize = entry.size > INT_MAX - totalSize ? INT_MAX : totalSize + entry.size;
            }
            common->Printf("download %s from %s ( 0x%x )\n", PeerText(entry.filename.c_str()).c_str(),
                           PeerText(entry.url.c_str()).c_str(), checksum);
            firstOffered = firstOffered || place == 0;
        } else if (type == SERVER_PAK_NO) {
            reader.String(entry.filename, MAX_STRING_CHARS);
            // A refused reserved entry answers no requested checksum, so it leaves the offer
            // complete.
            if (reader.overrun || (place == 0 && checksum == 0)) {
                continue;
            }
            // A refused archive stays in the list with an empty url and size 0, which adds nothing
            // to the total.
            downloadList.Append(entry);
            common->Printf("no download offered for %s ( 0x%x )\n", PeerText(entry.filename.c_str()).c_str(), checksum);
            complete = false;
        }
    }
    if (requestedCount > downloadList.Num()) {
        common->Printf("%d files were ignored by the server\n", requestedCount - downloadList.Num());
        complete = false;
    }
}

// Decides whether downloadList survives. An offered reserved entry has its own question, followed
// by a second one if the offer is incomplete; an incomplete offer without it gets only the second.
// A complete ordinary offer is asked about when the download setting is 1 and accepted unasked
// otherwise.
void vxAsyncClient::AskDownloadConsent(bool firstOffered, bool complete) {
    vxStr sizeText;
    sizeText.FormatWithUnit("%.2f", static_cast<float>(totalSize), vxStr::MEASURE_SIZE);
    const vxStr partial = vxAsyncNetwork::FormatLocalized("#str_07222", sizeText.c_str());
    bool agreed = false;
    // Nothing offered has a size, so the player is only told and the list is cleared below.
    if (totalSize == 0) {
        if (session) {
            session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_07219"),
                                vxAsyncNetwork::Localize("#str_07218"), true);
        }
    } else if (firstOffered) {
        agreed = AskYes(vxAsyncNetwork::Localize("#str_07220"), "#str_07221") &&
                 (complete || AskYes(partial.c_str(), "#str_07218"));
    } else if (!complete) {
        agreed = AskYes(partial.c_str(), "#str_07218");
    } else if (vxAsyncNetwork::clientDownload.GetInteger() == 1) {
        agreed = AskYes(vxAsyncNetwork::FormatLocalized("#str_07224", sizeText.c_str()).c_str(), "#str_07218");
    } else {
        agreed = true;
    }
    // Clearing matters beyond this offer: leftover entries would make ProcessDownloadInfoMessage
    // reject the next one as busy.
    if (!agreed) {
        downloadList.Clear();
    }
}
