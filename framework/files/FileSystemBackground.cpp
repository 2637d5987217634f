// The "backgroundDownload" thread: block reads of open host files and HTTP/HTTPS downloads
// through libcurl, served newest first from a queue that critical section 0 guards.
#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>

#include <curl/curl.h>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/files/File.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// A transfer that makes no progress for this long is given up; so is a host that does not
// answer within the connect time.
const long DOWNLOAD_CONNECT_SECONDS = 30;
const long DOWNLOAD_LOW_SPEED_BYTES = 1;
const long DOWNLOAD_LOW_SPEED_SECONDS = 60;
const long DOWNLOAD_MAX_REDIRECTS = 8;

vxStr downloadCAFile;

// A server that trickles bytes passes the low-speed check for ever: every transfer also has
// an overall limit. Read on the requesting thread, so the thread never touches the variable.
vxCVar fs_downloadTimeLimit("fs_downloadTimeLimit", "600", CVF_SYSTEM | CVF_INTEGER,
                            "seconds a background download may take in all", 1, 86400);
std::atomic<long> downloadTimeLimitSeconds{600};

bool IsHttpsUrl(const char* url) { return vxStr::CompareNoCaseN(url, "https://", 8) == 0; }

// What the callbacks of one transfer need: the request, the thread's stop flag and the most
// bytes the requester accepts (0 for no limit).
struct vxTransfer {
    vxBackgroundDownload* request;
    const std::atomic<bool>* stop;
    long long cap;
    long long received;
    FILE* host;  // the host stream of a file on disk, whose error flag tells a full disk
};

// A buffered stream can take bytes it then fails to write out: its error flag says so.
bool HostWriteFailed(FILE* host) { return host && ferror(host); }

int SaturatedInt(curl_off_t value) {
    if (value > INT_MAX)
        return INT_MAX;
    if (value < 0)
        return 0;
    return static_cast<int>(value);
}

size_t WriteCallback(char* data, size_t size, size_t count, void* userData) {
    vxTransfer* transfer = static_cast<vxTransfer*>(userData);
    const size_t bytes = size * count;
    transfer->received += static_cast<long long>(bytes);
    if (transfer->stop->load() || (transfer->cap > 0 && transfer->received > transfer->cap)) {
        return 0;  // libcurl ends the transfer with a write error
    }
    vxFile* f = transfer->request->f;
    if (!f) {
        return bytes;
    }
    // A short write (a full disk) fails the download.
    const int written = f->Write(data, static_cast<int>(bytes));
    return HostWriteFailed(transfer->host) ? 0 : static_cast<size_t>(written);
}

// Called about once a second even while no data arrives, so an abort or a shutdown is seen
// during a stalled transfer too.
int ProgressCallback(void* userData, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    vxTransfer* transfer = static_cast<vxTransfer*>(userData);
    vxBackgroundDownload* request = transfer->request;
    if (request->status.load() == DL_ABORTING || transfer->stop->load()) {
        return 1;
    }
    request->dltotal.store(SaturatedInt(total));
    request->dlnow.store(SaturatedInt(now));
    return 0;
}

void Finish(vxBackgroundDownload* request, int status) {
    request->status.store(status);
    request->completed.store(true, std::memory_order_release);
}

void ServeRead(vxBackgroundDownload* request) {
    vxFile_Permanent* file = static_cast<vxFile_Permanent*>(request->f);
    FILE* handle = file->GetFilePtr();
    bool whole = handle && request->length >= 0 && fseek(handle, request->position, SEEK_SET) == 0;
    if (whole && request->length > 0) {
        whole = fread(request->buffer, 1, static_cast<size_t>(request->length), handle) ==
                static_cast<size_t>(request->length);
    }
    Finish(request, whole ? DL_DONE : DL_FAILED);
}

// Sets the transfer's options: only http and https, redirects too; peers and host names
// verified against the system's certificates; time-outs; no more than the requester's size.
CURLcode SetOptions(CURL* curl, vxTransfer& transfer, char* errorBuffer) {
    vxBackgroundDownload* request = transfer.request;
    CURLcode code = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK)
            code = curl_easy_setopt(curl, option, value);
    };
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_URL, request->url.c_str());
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_WRITEFUNCTION, WriteCallback);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // An https address never falls back to plain http through a redirect.
    set(CURLOPT_REDIR_PROTOCOLS_STR, IsHttpsUrl(request->url.c_str()) ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, DOWNLOAD_MAX_REDIRECTS);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_CONNECTTIMEOUT, DOWNLOAD_CONNECT_SECONDS);
    set(CURLOPT_LOW_SPEED_LIMIT, DOWNLOAD_LOW_SPEED_BYTES);
    set(CURLOPT_LOW_SPEED_TIME, DOWNLOAD_LOW_SPEED_SECONDS);
    set(CURLOPT_TIMEOUT, downloadTimeLimitSeconds.load());
    set(CURLOPT_NOSIGNAL, 1L);
    if (transfer.cap > 0) {
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
    }
    if (downloadCAFile.Length()) {
        set(CURLOPT_CAINFO, downloadCAFile.c_str());
    }
    return code;
}

void ServeDownload(vxBackgroundDownload* request, const std::atomic<bool>* stop) {
    request->dlerror[0] = '\0';
    CURL* curl = curl_easy_init();
    if (!curl) {
        request->dlstatus = CURLE_FAILED_INIT;
        Finish(request, DL_FAILED);
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    vxFile_Permanent* onDisk = dynamic_cast<vxFile_Permanent*>(request->f);
    vxTransfer transfer = {request, stop, request->dltotal.load(), 0, onDisk ? onDisk->GetFilePtr() : nullptr};
    const CURLcode setting = SetOptions(curl, transfer, errorBuffer);
    if (setting != CURLE_OK) {
        // The record may be gone once it is completed: the transfer is not run on it.
        request->dlstatus = setting;
        Finish(request, DL_FAILED);
        curl_easy_cleanup(curl);
        return;
    }
    request->dlnow.store(0);
    request->dltotal.store(0);
    request->status.store(DL_INPROGRESS);
    CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK && transfer.host && (fflush(transfer.host) != 0 || ferror(transfer.host))) {
        result = CURLE_WRITE_ERROR;
    }
    if (result == CURLE_OK) {
        request->dlstatus = 0;
        Finish(request, DL_DONE);
    } else {
        if (!errorBuffer[0]) {
            vxStr::Copynz(errorBuffer, curl_easy_strerror(result), sizeof(errorBuffer));
        }
        Sys_Printf("curl_easy_perform failed: %s\n", errorBuffer);
        vxStr::Copynz(request->dlerror, errorBuffer, sizeof(request->dlerror));
        request->dlstatus = result;
        Finish(request, DL_FAILED);
    }
    curl_easy_cleanup(curl);
}

}  // namespace

void vxFileSystemLocal::SetDownloadCAFile(const char* path) { downloadCAFile = path ? path : ""; }

void vxFileSystemLocal::BackgroundDownload(vxBackgroundDownload* bgl) {
    downloadTimeLimitSeconds.store(fs_downloadTimeLimit.GetInteger());
    if (bgl->opcode == 1 && !dynamic_cast<vxFile_Permanent*>(bgl->f)) {
        // Archive entries and memory files are read at once on the caller's thread.
        bool whole = bgl->f->Seek(bgl->position, SEEK_FROM_START) == 0;
        whole = whole && bgl->f->Read(bgl->buffer, bgl->length) == bgl->length;
        Finish(bgl, whole ? DL_DONE : DL_FAILED);
        return;
    }
    Sys_EnterCriticalSection(0);
    bgl->next = backgroundDownloads;
    backgroundDownloads = bgl;
    Sys_TriggerEvent(0);
    Sys_LeaveCriticalSection(0);
}

int vxFileSystemLocal::BackgroundThread(void* parameter) {
    const std::atomic<bool>* stop = static_cast<const std::atomic<bool>*>(parameter);
    vxFileSystemLocal& fs = fileSystemLocal;
    while (!stop->load()) {
        Sys_EnterCriticalSection(0);
        vxBackgroundDownload* request = fs.backgroundDownloads;
        if (!request) {
            Sys_LeaveCriticalSection(0);
            Sys_WaitForEvent(0);
            continue;
        }
        fs.backgroundDownloads = request->next;
        request->next = nullptr;
        Sys_LeaveCriticalSection(0);
        if (request->opcode == 1) {
            ServeRead(request);
        } else {
            ServeDownload(request, stop);
        }
    }
    return 0;
}

void vxFileSystemLocal::StartBackgroundDownloadThread() {
    if (backgroundThread.threadHandle) {
        common->Printf("background thread already running\n");
        return;
    }
    // libcurl's global set-up is made once, here on the main thread, before any transfer.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Sys_CreateThread(BackgroundThread, &backgroundThreadExit, backgroundThread, "backgroundDownload");
}
