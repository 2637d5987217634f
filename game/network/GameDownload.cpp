// Where a client downloads the server's archives from, and the console variables of the
// client side of the network game.
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"

// Defines console variables for the client side and answers a client's request for missing
// archives. HandleDownloadRequest reads the download mode and either refuses, sends one fixed
// address, or matches the requested names against the server's table. SplitLowerList prepares both
// lists for that match and keeps empty pieces, because the reply answers by position.
vxCVar net_clientShowSnapshot("net_clientShowSnapshot", "0", CVF_GAME | CVF_INTEGER | CVF_STATIC, "", 0, 3);
vxCVar net_clientShowSnapshotRadius("net_clientShowSnapshotRadius", "128", CVF_GAME | CVF_FLOAT | CVF_STATIC, "");
// Copied into clientSmoothing by InitNetworkState and BecomeClient, so a change takes effect at
// the next of those calls.
vxCVar net_clientSmoothing("net_clientSmoothing", "0.8", CVF_GAME | CVF_FLOAT | CVF_STATIC,
                           "smooth other clients angles and position.", 0.0f, 0.95f);
vxCVar net_clientSelfSmoothing("net_clientSelfSmoothing", "0.6", CVF_GAME | CVF_FLOAT | CVF_STATIC,
                               "smooth self position if network causes prediction error.", 0.0f, 0.95f);
// Also limits clients on the server: ServerReadEntityEvent pulls an event stamped further ahead
// than this back to the limit.
vxCVar net_clientMaxPrediction("net_clientMaxPrediction", "1000", CVF_SYSTEM | CVF_INTEGER | CVF_STATIC,
                               "maximum number of milliseconds a client can predict ahead of server.");
vxCVar net_clientLagOMeter("net_clientLagOMeter", "1", CVF_GAME | CVF_BOOL | CVF_NOCHEAT | CVF_ARCHIVE | CVF_STATIC,
                           "draw prediction graph");

namespace {

// Equal names without regard to case, '\' counting as '/'.
bool SameArchiveName(const char* a, const char* b) {
    if (fileSystem) {
        // FilenameCompare gives 0 for equal names, hence the negation.
        return !fileSystem->FilenameCompare(a, b);
    }
    return vxStr::ComparePath(a, b) == 0;
}

}  // namespace

void vxGameLocal::SplitLowerList(vxList<vxStr>& list, const char* text) {
    char buffer[MAX_GAME_COMMAND_TEXT];
    // Works on a copy because the separators are overwritten. Null counts as an empty text, and
    // text beyond the buffer is cut off.
    vxStr::Copynz(buffer, text ? text : "", sizeof(buffer));
    char* piece = buffer;
    while (true) {
        char* cut = strchr(piece, ';');
        if (cut) {
            *cut = '\0';
        }
        vxStr::ToLower(piece);
        // Empty pieces are kept: "A.pk4;;b.pk4" gives "a.pk4", "" and "b.pk4", and an empty text
        // gives one empty entry. The list is appended to, not cleared first.
        list.Append(vxStr(piece));
        if (!cut) {
            break;
        }
        piece = cut + 1;
    }
}

bool vxGameLocal::HandleDownloadRequest(const char* clientAddress, const char*, const char* paks,
                                        char reply[MAX_GAME_COMMAND_TEXT]) {
    const int mode = net_serverDownload.GetInteger();
    // False means no download is offered, and reply is then left untouched. Mode 1 sends the one
    // address behind "1;", and any other value takes the table path below.
    if (mode == 0) {
        return false;
    }
    if (mode == 1) {
        const char* url = si_serverURL.GetString();
        if (!url[0]) {
            PrintWarning("si_serverURL not set");
            return false;
        }
        vxStr::snPrintf(reply, MAX_GAME_COMMAND_TEXT, "1;%s", url);
        return true;
    }
    vxStr text = "2;";
    vxList<vxStr> table;
    vxList<vxStr> requested;
    SplitLowerList(table, net_serverDlTable.GetString());
    SplitLowerList(requested, paks);
    for (int i = 0; i < requested.Num(); i++) {
        // The separator is written before the tests that may skip a piece, so the reply keeps one
        // field per request. If a, b and c are asked for and b is not in the table, the answer is
        // "2;", the address of a, ";;" and the address of c.
        if (i > 0) {
            text += ";";
        }
        if (!requested[i].Length()) {
            if (i == 0) {
                DeveloperPrint("no game pak request\n");
            } else {
                DeveloperPrint("no pak %d\n", i);
            }
            continue;
        }
        int found = -1;
        // The first matching table entry wins, and the search stops there.
        for (int j = 0; j < table.Num() && found < 0; j++) {
            if (SameArchiveName(requested[i].c_str(), table[j].c_str())) {
                found = j;
            }
        }
        if (found < 0) {
            Print("download for %s: pak not matched: %s\n", clientAddress, requested[i].c_str());
            continue;
        }
        // The address is built from the table's entry, in the lower case SplitLowerList gave it,
        // not from the client's text. A request can therefore only choose among listed archives.
        vxStr url = net_serverDlBaseURL.GetString();
        url.AppendPath(table[found].c_str());
        text += url.c_str();
        DeveloperPrint("download for %s: %s\n", clientAddress, url.c_str());
    }
    vxStr::Copynz(reply, text.c_str(), MAX_GAME_COMMAND_TEXT);
    return true;
}
