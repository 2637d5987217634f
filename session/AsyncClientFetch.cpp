// Fetching the archives a pure server offered. Each one is downloaded by the file system's
// background thread into a new file beside its place in the save folder, checked against the
// checksum this client asked for, and only then moved into place and added to the search list:
// a name the server chose never overwrites a file, and an archive that fails the check is never
// searched.
#include <climits>
#include <cstdint>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/Session.h"

namespace {

// Where an offered archive goes, and the file its transfer fills until it has been checked.
// False, after a warning, for a name that is no pack directly in a game folder or that names a
// file already there.
bool DownloadPlaces(const char* filename, vxStr& target, vxStr& part) {
    if (!FS_IsDownloadPakName(filename)) {
        common->Warning("the server's archive name \"%s\" is not a pk4 inside a game folder",
                        PeerText(filename).c_str());
        return false;
    }
    target = cvarSystem->GetCVarString("fs_savepath");
    target.AppendPath(filename);
    vxFile* there = fileSystem->OpenExplicitFileRead(target.c_str());
    if (there) {
        fileSystem->CloseFile(there);
        common->Warning("the server's archive \"%s\" is already there: not downloaded", PeerText(filename).c_str());
        return false;
    }
    part = target;
    part += ".part";
    return true;
}

// Of sums that saturate: a part past the whole is all of it.
int Percent(int64_t part, int64_t whole) { return part >= whole ? 100 : static_cast<int>(part * 100 / whole); }

}  // namespace

void vxAsyncClient::HandleArchiveDownloads() {
    if (downloadList.Num() == 0) {
        return;
    }
    totalDownloaded = 0;
    const int startCount = downloadList.Num();
    int index = 1;
    while (downloadList.Num() > 0) {
        // A copy: a failure clears the list.
        const vxPakDownload entry = downloadList[0];
        if (entry.url.Length() > 0) {
            if (!FetchArchive(entry, index, startCount)) {
                return;
            }
            index++;
            // The sizes come from the network: the sum saturates as the offer's total does.
            totalDownloaded = entry.size > INT_MAX - totalDownloaded ? INT_MAX : totalDownloaded + entry.size;
        }
        downloadList.RemoveIndex(0);
    }
    cmdSystem->BufferCommandText(EXEC_APPEND, "reconnect\n");
}

void vxAsyncClient::DownloadFailed(const char* reason) {
    common->Warning("download failed: %s", PeerText(reason).c_str());
    downloadList.Clear();
    if (session) {
        session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_07215"), vxAsyncNetwork::Localize("#str_07216"),
                            true);
    }
}

bool vxAsyncClient::FetchArchive(const vxPakDownload& entry, int index, int startCount) {
    vxStr target;
    vxStr part;
    // An offer of no bytes would cap nothing: every byte would be more than offered.
    if (entry.size <= 0 || !DownloadPlaces(entry.filename.c_str(), target, part)) {
        DownloadFailed(entry.url.c_str());
        return false;
    }
    common->Printf("start download for %s\n", PeerText(entry.url.c_str()).c_str());
    fileSystem->CreateOSPath(part.c_str());
    vxFile* f = fileSystem->OpenExplicitFileWrite(part.c_str());
    if (!f) {
        common->Warning("could not create %s", part.c_str());
        downloadList.Clear();
        return false;
    }
    backgroundDownload.opcode = 0;
    backgroundDownload.f = f;
    backgroundDownload.url = entry.url;
    // The thread takes no more bytes than offered.
    backgroundDownload.dltotal = entry.size;
    backgroundDownload.dlnow = 0;
    backgroundDownload.dlstatus = 0;
    backgroundDownload.status = DL_WAIT;
    backgroundDownload.completed = false;
    fileSystem->BackgroundDownload(&backgroundDownload);

    vxStr title = vxAsyncNetwork::FormatLocalized("#str_07213", entry.filename.c_str());
    if (startCount > 1) {
        title += FormatTempString(" (%d/%d)", index, startCount);
    }
    const int64_t done = totalDownloaded;
    const int progressStart = totalSize > 0 ? Percent(done, totalSize) : 0;
    const int progressEnd = totalSize > 0 ? Percent(done + entry.size, totalSize) : 100;
    if (session) {
        session->DownloadProgressBox(&backgroundDownload, title.c_str(), progressStart, progressEnd);
    }
    // Without a box to show (a dedicated or GUI-less session) the box returns at once.
    while (!backgroundDownload.completed.load(std::memory_order_acquire)) {
        Sys_Sleep(1);
    }
    fileSystem->CloseFile(f);
    backgroundDownload.f = nullptr;
    if (backgroundDownload.status != DL_DONE) {
        common->Warning("curl error: %s", PeerText(backgroundDownload.dlerror).c_str());
        fileSystem->RemoveExplicitFile(part.c_str());
        DownloadFailed(entry.url.c_str());
        return false;
    }
    common->Printf("file downloaded\n");
    const int checksum = fileSystem->PakChecksum(part.c_str());
    if (checksum == 0 || checksum != entry.checksum) {
        fileSystem->RemoveExplicitFile(part.c_str());
        return ChecksumFailed(checksum, entry.checksum);
    }
    if (!fileSystem->RenameFile(part.c_str(), target.c_str())) {
        fileSystem->RemoveExplicitFile(part.c_str());
        DownloadFailed(entry.url.c_str());
        return false;
    }
    common->Printf("saved as %s\n", target.c_str());
    const int added = fileSystem->AddZipFile(entry.filename.c_str());
    if (added != entry.checksum) {
        if (added == 0) {
            fileSystem->RemoveExplicitFile(target.c_str());
        }
        return ChecksumFailed(added, entry.checksum);
    }
    return true;
}

bool vxAsyncClient::ChecksumFailed(int obtained, int expected) {
    downloadList.Clear();
    if (session) {
        const vxStr text = vxAsyncNetwork::FormatLocalized("#str_07214", FormatTempString("0x%x", obtained),
                                                           FormatTempString("0x%x", expected));
        session->MessageBox(MSGBOX_OK, text.c_str(), "Download failed", true);
    }
    return false;
}
