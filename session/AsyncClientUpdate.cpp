// The version check: "versionCheck" to master server 0, the answer awaited 2,000 ms, the offer
// of a newer version and its download. A downloaded update is kept under "updates/" in the save
// folder and never opened: "newVersion" carries nothing to verify it with.
#include <cstring>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/Session.h"

namespace {

// Carries an update check from the request to a saved file through updateState. SendVersionCheck
// moves it to UPDATE_SENT, a valid reply to UPDATE_READY, and silence to UPDATE_DONE.
// HandleDownloads drives the rest: it expires the wait, presents a ready offer, and otherwise
// passes on to the archive downloads. HandleUpdateOffer either opens a web page or fetches the
// file through backgroundDownload, a record shared with those archives, so nothing new begins
// until its completed flag is set.
const int UPDATE_ANSWER_MSEC = 2000;
const int MAX_UPDATE_NAME = 64;

// The update's file name: the URL's last component reduced to letters, digits, ".", "_" and
// "-", without a leading dot, at most 64 characters; empty when nothing is left.
vxStr SafeUpdateName(const char* url) {
    // Both kinds of slash separate components, so no folder part survives into the name. For
    // "files/.game v2.run?id=7" the copy starts at ".game", drops the leading dot and the space,
    // stops at "?" and yields "gamev2.run".
    const char* last = url;
    for (const char* c = url; *c; c++) {
        if (*c == '/' || *c == '\\') {
            last = c + 1;
        }
    }
    vxStr name;
    for (const char* c = last; *c && *c != '?' && *c != '#' && name.Length() < MAX_UPDATE_NAME; c++) {
        const char ch = *c;
        const bool allowed = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                             ch == '.' || ch == '_' || ch == '-';
        // The test looks at the name built so far, not at the position in the URL, so a run of
        // leading dots goes entirely. A component of ".." becomes an empty name, which
        // HandleUpdateOffer refuses to save.
        if (allowed && !(ch == '.' && name.Length() == 0)) {
            name.Append(ch);
        }
    }
    return name;
}

}  // namespace

// The automatic check runs once: after it updateState does not go back to UPDATE_NONE here. A
// request from the menu is sent whatever the state.
void vxAsyncClient::SendVersionCheck(bool fromMenu) {
    if (updateState != UPDATE_NONE && !fromMenu) {
        common->DeveloperPrintf("up-to-date check was already performed\n");
        return;
    }
    InitPort();
    vxNetAdr master;
    if (vxAsyncNetwork::GetMasterAddress(0, master)) {
        vxVersionCheckMsg check;
        check.version = cvarSystem->GetCVarString("si_version");
        check.guid = cvarSystem->GetCVarString("com_guid");
        byte buffer[MAX_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        if (Connectionless_WriteVersionCheck(msg, check)) {
            port->SendPacket(master, msg.GetReadData(), msg.GetSize());
        }
    }
    common->DeveloperPrintf("sent a version check request\n");
    // The state changes even when no master is configured or the message did not fit. The wait in
    // HandleDownloads then runs out and ends the check as if no update existed, so a menu user
    // still gets an answer.
    updateState = UPDATE_SENT;
    // Remembers who asked: only a check from the menu opens a box when no reply comes.
    showUpdateMessage = fromMenu;
    updateSentTime = clientTime;
}

// The reply is taken in any state, so one that comes after the wait has run out still brings up
// the offer. A malformed reply changes nothing, and the wait simply continues.
void vxAsyncClient::ProcessVersionMessage(const vxBitMsg& msg) {
    vxNewVersionMsg version;
    if (!Connectionless_ReadNewVersion(msg, version)) {
        common->DeveloperPrintf("ProcessVersionMessage: a malformed version reply\n");
        return;
    }
    common->Printf("A new version is available\n");
    updateMessage = version.message;
    updateDirectDownload = version.directDownload;
    updateURL = version.url;
    updateOpenMode = version.fileType;
    updateFallback = version.fallbackUrl;
    // HandleDownloads acts on this state at its next call. The message box is not opened from
    // inside packet handling.
    updateState = UPDATE_READY;
}

// Reports the progress of a download to master 0. The callers pass 0 when it starts, 1 when the
// file has arrived and 2 when it failed. Without a master the report is skipped and the download
// is not affected.
void vxAsyncClient::SendVersionDLUpdate(int state) {
    vxNetAdr master;
    if (!vxAsyncNetwork::GetMasterAddress(0, master)) {
        return;
    }
    byte buffer[64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (Connectionless_WriteVersionDL(msg, state)) {
        port->SendPacket(master, msg.GetReadData(), msg.GetSize());
    }
}

void vxAsyncClient::HandleDownloads() {
    // The comparison is strict: a check sent at 5000 is still waiting at 7000 and expires at 7001.
    if (updateState == UPDATE_SENT && clientTime > updateSentTime + UPDATE_ANSWER_MSEC) {
        updateState = UPDATE_DONE;
        if (showUpdateMessage) {
            if (session) {
                session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_04839"),
                                    vxAsyncNetwork::Localize("#str_04837"), true);
            }
            showUpdateMessage = false;
        }
        common->DeveloperPrintf("No update available\n");
    }
    // backgroundDownload describes one transfer at a time. While it is unfinished, neither an
    // offer nor an archive may overwrite it. The expiry above comes first, so it is not held up by
    // a transfer.
    if (!backgroundDownload.completed) {
        return;
    }
    if (updateState == UPDATE_READY) {
        HandleUpdateOffer();
        return;
    }
    HandleArchiveDownloads();
}

void vxAsyncClient::HandleUpdateOffer() {
    // Without a session there is nobody to ask. The null answer then counts as a refusal, as does
    // anything other than "yes".
    const char* answer = session ? session->MessageBox(MSGBOX_YES_NO, updateMessage.c_str(),
                                                       vxAsyncNetwork::Localize("#str_04330"), true, "yes")
                                 : nullptr;
    if (!answer || vxStr::Compare(answer, "yes") != 0) {
        updateState = UPDATE_DONE;
        return;
    }
    // An update that is not a direct download is left to the system's browser, and nothing is
    // written to disk.
    if (!updateDirectDownload) {
        updateState = UPDATE_DONE;
        if (sys) {
            sys->OpenURL(updateURL.c_str(), true);
        }
        return;
    }
    updateFile = SafeUpdateName(updateURL.c_str());
    // Kept as a string of its own, because it is needed again for the removal, after
    // FormatTempString has been used for other text.
    const vxStr relative = FormatTempString("updates/%s", updateFile.c_str());
    // Never over a file that is there already.
    vxFile* f = nullptr;
    // ReadFile without a buffer serves as a test for existence, and a negative result means the
    // name is free. An empty name or a missing file system takes the same failure path as a file
    // that cannot be opened.
    if (updateFile.Length() > 0 && fileSystem && fileSystem->ReadFile(relative.c_str(), nullptr, nullptr) < 0) {
        f = fileSystem->OpenFileWrite(relative.c_str(), "fs_savepath");
    }
    if (!f) {
        common->Warning("the update %s cannot be saved as \"%s\"", updateURL.c_str(), relative.c_str());
        updateState = UPDATE_DONE;
        if (session) {
            session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_04335"),
                                vxAsyncNetwork::Localize("#str_04336"), true);
        }
        return;
    }
    // Every field is set before the record is handed over, so nothing from an earlier transfer
    // remains. Clearing completed also makes HandleDownloads wait if it is called meanwhile.
    backgroundDownload.opcode = 0;
    backgroundDownload.f = f;
    backgroundDownload.url = updateURL;
    backgroundDownload.dltotal = 0;
    backgroundDownload.dlnow = 0;
    backgroundDownload.dlstatus = 0;
    backgroundDownload.status = DL_WAIT;
    backgroundDownload.completed = false;
    fileSystem->BackgroundDownload(&backgroundDownload);
    updateState = UPDATE_DLING;
    SendVersionDLUpdate(0);
    if (session) {
        session->DownloadProgressBox(&backgroundDownload, FormatTempString("Downloading %s\n", updateFile.c_str()), 0,
                                     100);
    }
    // Success and failure both end here, so the same offer is not shown again on the next call.
    updateState = UPDATE_DONE;
    if (backgroundDownload.status == DL_DONE) {
        SendVersionDLUpdate(1);
        // The path is taken before CloseFile, since f must not be used once it is closed.
        const vxStr path = f->GetFullPath();
        fileSystem->CloseFile(f);
        if (session) {
            session->MessageBox(MSGBOX_YES_NO, vxAsyncNetwork::Localize("#str_04331"),
                                vxAsyncNetwork::Localize("#str_04332"), true, "yes");
            // Nothing can verify the file: it is shown where it lies, whatever the answer.
            session->MessageBox(MSGBOX_OK, vxAsyncNetwork::FormatLocalized("#str_04333", path.c_str()).c_str(),
                                vxAsyncNetwork::Localize("#str_04334"), true);
        }
        return;
    }
    SendVersionDLUpdate(2);
    common->Warning("update download failed. curl error: %s", backgroundDownload.dlerror);
    // The partial file is closed and then removed. Left in place, it would make the existence test
    // above refuse the next attempt under the same name.
    fileSystem->CloseFile(f);
    fileSystem->RemoveFile(relative.c_str());
    if (session) {
        session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_04335"), vxAsyncNetwork::Localize("#str_04336"),
                            true);
    }
    if (updateFallback.Length() > 0) {
        if (sys) {
            sys->OpenURL(updateFallback.c_str(), true);
        }
    } else {
        common->Printf("no fallback URL\n");
    }
}
