// The background thread: block reads served newest first, short reads reported as failures,
// and downloads from servers this test starts on 127.0.0.1 (python3's http.server and
// openssl s_server with a certificate made here): whole files, HTTP errors, aborts, stalls
// ended by shutdown, redirects to other schemes, size caps, full disks and certificates.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <curl/curl.h>

#include "framework/CVarSystem.h"
#include "framework/Threads.h"
#include "framework/files/File.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/framework/files/LocalServer.h"
#include "tests/framework/files/Pk4WriterSupport.h"

namespace {

// Waits up to 30 s for the request to complete.
bool WaitCompleted(const vxBackgroundDownload& request) {
    // The steady clock keeps the 30 seconds right even if the host's wall clock is set during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request.completed.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Loaded once more after the loop, so a request that completed during the last sleep still
    // counts.
    return request.completed.load();
}

// Polls every 5 ms for up to 30 s and returns whether the transfer is running. A transfer that
// starts and ends between two polls is never seen, and the wait then lasts the full 30 s, so the
// tests use this only with /stall, which stays in progress.
bool WaitInProgress(const vxBackgroundDownload& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (request.status.load() != DL_INPROGRESS && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return request.status.load() == DL_INPROGRESS;
}

// The same count and seed give the same bytes, so a test can call Bytes(1000, 7) again to get what
// SetUp stored in www/small.bin.
std::string Bytes(size_t count, unsigned seed) {
    std::string data(count, '\0');
    for (size_t i = 0; i < count; i++) {
        // Unsigned arithmetic wraps at 32 bits by definition. Seed 1 becomes 1103527590, which
        // shifted right by 16 is 16838, and its low byte 0xC6 is the first byte.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the low bits of such a generator repeat after very few
        // steps; the lowest one merely alternates.
        data[i] = static_cast<char>(seed >> 16);
    }
    return data;
}

// Gives each test a running file system and two files under root/www to serve. The servers are
// only members here: a test starts the ones it needs, and TearDown stops both.
class BackgroundDownloadTest : public FileSystemFixture {
protected:
    void SetUp() override {
        FileSystemFixture::SetUp();
        StartWithDefaults();
        Put("www/payload.bin", payload);
        Put("www/small.bin", Bytes(1000, 7));
    }
    void TearDown() override {
        // The CA file is set through a static function, so without this it would still be set when
        // the next test expects an unknown certificate to be refused.
        vxFileSystemLocal::SetDownloadCAFile(nullptr);
        // Runs after every test, including those that started neither server, so Stop has to
        // accept a server that never ran.
        http.Stop();
        https.Stop();
        FileSystemFixture::TearDown();
    }

    void StartHttp() {
        ASSERT_TRUE(http.Start({"python3", VX_TEST_DATA "/files/download_server.py"}, root + "/www", "port "));
    }
    // Reads the port at the time of the call, so the result is only usable after StartHttp.
    std::string HttpUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(http.port) + path;
    }

    // Queues a download into a new file under the save folder (or into nothing).
    void Download(vxBackgroundDownload& request, const std::string& url, vxFile* into) {
        // Opcode 0 asks for a download by url; the block reads in these tests use opcode 1 with
        // position, length and buffer.
        request.opcode = 0;
        request.url = url.c_str();
        request.f = into;
        // The background thread fills in the caller's own record, so request and into have to stay
        // alive until completed is set. The tests wait for that before they close the file.
        fileSystemLocal.BackgroundDownload(&request);
    }

    // Far larger than the 16 KB libcurl hands over at a time by default, so it arrives in several
    // writes.
    const std::string payload = Bytes(300000, 1);
    LocalServer http;
    LocalServer https;
};

TEST_F(BackgroundDownloadTest, ReadsHostFilesAndArchiveEntriesAndReportsShortReads) {
    Put("basepath/base/blocks.bin", "0123456789");
    WritePk4(root + "/basepath/base/entries.pk4", {{"inside.txt", "abcdef"}});
    // SetUp started the file system before entries.pk4 existed; the restart lets it find the new
    // archive.
    fileSystemLocal.Restart();

    // A null bytes entry means the buffer is not compared. blocks.bin holds 10 bytes, so 5 bytes
    // from position 8 can deliver only "89" and must fail; inside.txt holds 6, so 5 from position
    // 4 falls short in the same way.
    struct Case {
        const char* path;
        int position;
        int length;
        int status;
        const char* bytes;
    } cases[] = {
        {"blocks.bin", 2, 5, DL_DONE, "23456"},
        {"blocks.bin", 8, 5, DL_FAILED, nullptr},  // past the end: never success over stale bytes
        {"inside.txt", 1, 3, DL_DONE, "bcd"},
        {"inside.txt", 4, 5, DL_FAILED, nullptr},
    };
    for (const Case& c : cases) {
        vxFile* f = fileSystemLocal.OpenFileRead(c.path);
        ASSERT_NE(f, nullptr) << c.path;
        char buffer[8] = {};
        vxBackgroundDownload request;
        request.opcode = 1;
        request.f = f;
        request.position = c.position;
        request.length = c.length;
        request.buffer = buffer;
        fileSystemLocal.BackgroundDownload(&request);
        // Checked ahead of the wait, which would hide whether the read was done within the call.
        // Nothing is expected of blocks.bin at this point, since the thread may or may not have
        // reached it.
        if (std::string(c.path) == "inside.txt") {
            EXPECT_TRUE(request.completed.load()) << "an archive entry is read before BackgroundDownload returns";
        }
        ASSERT_TRUE(WaitCompleted(request));
        EXPECT_EQ(request.status.load(), c.status) << c.path << " " << c.position;
        if (c.bytes) {
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(c.length)), c.bytes);
        }
        fileSystemLocal.CloseFile(f);
    }
}

// Both requests are queued before the thread can look; it takes the newer first and the older
// waits behind it until the newer (a stalled download) is aborted.
TEST_F(BackgroundDownloadTest, ServesTheNewestRequestFirstAndAbortsOnRequest) {
    StartHttp();
    Put("basepath/base/blocks.bin", "0123456789");
    vxFile* f = fileSystemLocal.OpenFileRead("blocks.bin");
    ASSERT_NE(f, nullptr);
    char buffer[4] = {};
    vxBackgroundDownload older;
    older.opcode = 1;
    older.f = f;
    // The position is left at its default, which has to be 0 for the read to give "0123".
    older.length = 4;
    older.buffer = buffer;
    vxBackgroundDownload newer;
    // Without section 0 held across both calls, the thread could finish the older request before
    // the newer one is queued, and the order would prove nothing.
    Sys_EnterCriticalSection(0);
    fileSystemLocal.BackgroundDownload(&older);
    Download(newer, HttpUrl("/stall"), nullptr);
    Sys_LeaveCriticalSection(0);

    ASSERT_TRUE(WaitInProgress(newer));
    // The older read needs no network and would already be done had it been taken first.
    EXPECT_FALSE(older.completed.load());
    // An abort is requested by storing DL_ABORTING in the status of a running request. It ends as
    // DL_FAILED like other failures; only dlstatus tells that a callback stopped it.
    newer.status.store(DL_ABORTING);
    ASSERT_TRUE(WaitCompleted(newer));
    EXPECT_EQ(newer.status.load(), DL_FAILED);
    EXPECT_EQ(newer.dlstatus, CURLE_ABORTED_BY_CALLBACK);
    ASSERT_TRUE(WaitCompleted(older));
    EXPECT_EQ(older.status.load(), DL_DONE);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    fileSystemLocal.CloseFile(f);
}

TEST_F(BackgroundDownloadTest, DownloadsOverHttp) {
    StartHttp();
    // cap 0 means no size limit. errorPart is looked up in dlerror, and an empty one always
    // matches. written is compared only for a successful download into a file. Redirects within
    // http are followed, while ftp and file addresses are refused, whether reached by redirect or
    // given directly.
    struct Case {
        std::string url;
        bool intoFile;
        int cap;
        int status;
        int dlstatus;
        std::string errorPart;
        std::string written;
    } cases[] = {
        {HttpUrl("/payload.bin"), true, 0, DL_DONE, CURLE_OK, "", payload},
        {HttpUrl("/payload.bin"), false, 0, DL_DONE, CURLE_OK, "", ""},
        {HttpUrl("/missing.bin"), true, 0, DL_FAILED, CURLE_HTTP_RETURNED_ERROR, "404", ""},
        {HttpUrl("/redirect?to=/small.bin"), true, 0, DL_DONE, CURLE_OK, "", Bytes(1000, 7)},
        {HttpUrl("/redirect?to=ftp://127.0.0.1/small.bin"), true, 0, DL_FAILED, CURLE_UNSUPPORTED_PROTOCOL, "", ""},
        {HttpUrl("/redirect?to=file:///etc/passwd"), true, 0, DL_FAILED, CURLE_UNSUPPORTED_PROTOCOL, "", ""},
        {"ftp://127.0.0.1/small.bin", true, 0, DL_FAILED, CURLE_UNSUPPORTED_PROTOCOL, "", ""},
        {HttpUrl("/small.bin"), true, 100, DL_FAILED, CURLE_FILESIZE_EXCEEDED, "", ""},
        {HttpUrl("/small.bin"), true, 1000, DL_DONE, CURLE_OK, "", Bytes(1000, 7)},
        {"http://127.0.0.1:1/nothing", true, 0, DL_FAILED, CURLE_COULDNT_CONNECT, "127.0.0.1", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own file name, so bytes left by one case cannot satisfy another.
        const std::string name = "dl" + std::to_string(n++) + ".bin";
        vxFile* f = c.intoFile ? fileSystemLocal.OpenFileWrite(name.c_str()) : nullptr;
        vxBackgroundDownload request;
        // dltotal carries the cap in and must be set before the request is queued. The limit is
        // inclusive: the 1000 bytes of small.bin fail with a cap of 100 and pass with 1000.
        request.dltotal.store(c.cap);
        Download(request, c.url, f);
        ASSERT_TRUE(WaitCompleted(request)) << c.url;
        EXPECT_EQ(request.status.load(), c.status) << c.url;
        EXPECT_EQ(request.dlstatus, c.dlstatus) << c.url << ": " << request.dlerror;
        EXPECT_NE(std::string(request.dlerror).find(c.errorPart), std::string::npos) << request.dlerror;
        if (c.status == DL_FAILED) {
            EXPECT_NE(request.dlerror[0], '\0') << c.url;
        }
        if (f) {
            // Closed before Get reads it back, so that buffered bytes have reached the disk.
            fileSystemLocal.CloseFile(f);
            if (c.status == DL_DONE) {
                EXPECT_EQ(Get("save/korvath/" + name), c.written) << c.url;
            }
            // Holds for the refused download too: with a cap of 100, no more than 100 bytes may be
            // left in the file.
            if (c.cap) {
                EXPECT_LE(Get("save/korvath/" + name).size(), static_cast<size_t>(c.cap)) << c.url;
            }
        }
    }
}

// libcurl refuses an address longer than 8 MB when it is set: the request fails at once and
// no transfer runs on a record its owner may already have freed.
TEST_F(BackgroundDownloadTest, AnOptionLibcurlRefusesFailsTheRequest) {
    vxBackgroundDownload request;
    // 9 << 20 is 9,437,184 characters, above libcurl's limit.
    Download(request, "http://127.0.0.1/" + std::string(9 << 20, 'a'), nullptr);
    ASSERT_TRUE(WaitCompleted(request));
    EXPECT_EQ(request.status.load(), DL_FAILED);
    EXPECT_EQ(request.dlstatus, CURLE_BAD_FUNCTION_ARGUMENT);
    vxBackgroundDownload next;
    Download(next, "http://127.0.0.1:1/", nullptr);
    ASSERT_TRUE(WaitCompleted(next));
    EXPECT_EQ(next.dlstatus, CURLE_COULDNT_CONNECT) << "the thread goes on with the next request";
}

TEST_F(BackgroundDownloadTest, AFullDiskFailsTheDownload) {
    StartHttp();
    // Opening /dev/full succeeds, but every write that reaches it fails with "no space left on
    // device".
    FILE* full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    vxFile_Permanent f;
    f.Attach(full, "full", "/dev/full", FILE_MODE_WRITE, 0, false);
    vxBackgroundDownload request;
    // The 300,000 bytes overflow the stream's buffer, so the error appears during the transfer.
    // The 1000 bytes of small.bin could sit in the buffer until the file is closed.
    Download(request, HttpUrl("/payload.bin"), &f);
    ASSERT_TRUE(WaitCompleted(request));
    EXPECT_EQ(request.status.load(), DL_FAILED);
    EXPECT_EQ(request.dlstatus, CURLE_WRITE_ERROR);
}

// Shutdown stops a transfer that receives nothing, and the next start-up has a thread again.
TEST_F(BackgroundDownloadTest, ShutdownEndsAStalledDownloadAndStartUpRestartsTheThread) {
    StartHttp();
    vxBackgroundDownload stalled;
    Download(stalled, HttpUrl("/stall"), nullptr);
    // Makes sure that Shutdown meets a running transfer and not a request still in the queue.
    ASSERT_TRUE(WaitInProgress(stalled));
    fileSystemLocal.Shutdown(false);
    // Checked with no wait: once Shutdown returns, the thread must be finished with the caller's
    // record.
    EXPECT_TRUE(stalled.completed.load());
    EXPECT_EQ(stalled.status.load(), DL_FAILED);

    fileSystemLocal.Init();
    // Drops whatever Init printed, so the comparison below sees only the text of the next call.
    testCommon.Reset();
    // Init has already started the thread, so this second start only prints its message.
    fileSystemLocal.StartBackgroundDownloadThread();
    EXPECT_EQ(testCommon.printed, "background thread already running\n");
    // A finished download shows that the new thread serves requests, not merely that it exists.
    vxBackgroundDownload after;
    Download(after, HttpUrl("/small.bin"), nullptr);
    ASSERT_TRUE(WaitCompleted(after));
    EXPECT_EQ(after.status.load(), DL_DONE);
}

// A server that sends a byte every half second passes the low-speed check; the overall limit
// ends the transfer all the same.
TEST_F(BackgroundDownloadTest, ATricklingServerMeetsTheOverallTimeLimit) {
    StartHttp();
    ASSERT_NE(cvarSystem->Find("fs_downloadTimeLimit"), nullptr);
    EXPECT_EQ(cvarSystem->GetCVarInteger("fs_downloadTimeLimit"), 600);
    // One second in place of the default 600, set before the request is queued.
    cvarSystem->SetCVarInteger("fs_downloadTimeLimit", 1);
    vxBackgroundDownload slow;
    const auto start = std::chrono::steady_clock::now();
    Download(slow, HttpUrl("/trickle"), nullptr);
    ASSERT_TRUE(WaitCompleted(slow));
    // Put back so that later downloads in this process do not run under the one-second limit.
    cvarSystem->SetCVarInteger("fs_downloadTimeLimit", 600);
    EXPECT_EQ(slow.status.load(), DL_FAILED);
    EXPECT_EQ(slow.dlstatus, CURLE_OPERATION_TIMEDOUT) << slow.dlerror;
    // 20 s leaves room for a slow host, yet stays below the 30 s of WaitCompleted and far below
    // the default limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// The https-only rule of an https address holds across redirects: one to plain http is
// refused, one to another https address is followed.
TEST_F(BackgroundDownloadTest, AnHttpsRedirectNeverFallsBackToHttp) {
    StartHttp();
    const std::string www = root + "/www";
    // Makes a self-signed certificate and its key in the served folder. -nodes leaves the key
    // without a password, so the server starts without asking for one. The subjectAltName entry is
    // needed because the addresses name the host by IP, and the certificate is checked against
    // that.
    const std::string make = "cd '" + www +
                             "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                             "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 > /dev/null 2>&1";
    ASSERT_EQ(system(make.c_str()), 0);
    ASSERT_TRUE(
        https.Start({"python3", VX_TEST_DATA "/files/download_server.py", "cert.pem", "key.pem"}, www, "port "));
    // A self-signed certificate acts as its own authority. Without this the first request would
    // already fail at the handshake and never see the redirect.
    vxFileSystemLocal::SetDownloadCAFile((www + "/cert.pem").c_str());
    const std::string secure = "https://127.0.0.1:" + std::to_string(https.port);

    vxBackgroundDownload downgrade;
    Download(downgrade, secure + "/redirect?to=" + HttpUrl("/small.bin"), nullptr);
    ASSERT_TRUE(WaitCompleted(downgrade));
    EXPECT_EQ(downgrade.status.load(), DL_FAILED);
    // This code, and not a certificate error, shows that the connection was made and the redirect
    // itself was refused.
    EXPECT_EQ(downgrade.dlstatus, CURLE_UNSUPPORTED_PROTOCOL) << downgrade.dlerror;

    vxFile* f = fileSystemLocal.OpenFileWrite("redirected.bin");
    vxBackgroundDownload upgrade;
    Download(upgrade, secure + "/redirect?to=" + secure + "/small.bin", f);
    ASSERT_TRUE(WaitCompleted(upgrade));
    EXPECT_EQ(upgrade.status.load(), DL_DONE) << upgrade.dlerror;
    fileSystemLocal.CloseFile(f);
    EXPECT_EQ(Get("save/korvath/redirected.bin"), Bytes(1000, 7));

    // A plain http address may still move to https.
    vxBackgroundDownload toSecure;
    Download(toSecure, HttpUrl("/redirect?to=" + secure + "/small.bin"), nullptr);
    ASSERT_TRUE(WaitCompleted(toSecure));
    EXPECT_EQ(toSecure.status.load(), DL_DONE) << toSecure.dlerror;
}

TEST_F(BackgroundDownloadTest, HttpsVerifiesTheServersCertificate) {
    const std::string www = root + "/www";
    const std::string make = "cd '" + www +
                             "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                             "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 > /dev/null 2>&1";
    ASSERT_EQ(system(make.c_str()), 0);
    // Port 0 lets the system pick a free port, so the address can only be built from https.port
    // after Start. -WWW makes s_server answer requests with files from its working folder, where
    // cert.pem and key.pem are also found.
    ASSERT_TRUE(
        https.Start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", "cert.pem", "-key", "key.pem", "-WWW"},
                    www, "127.0.0.1:"));
    const std::string url = "https://127.0.0.1:" + std::to_string(https.port) + "/small.bin";

    // No CA file is set yet, so nothing vouches for the self-signed certificate and the transfer
    // must end before any content arrives.
    vxBackgroundDownload untrusted;
    Download(untrusted, url, nullptr);
    ASSERT_TRUE(WaitCompleted(untrusted));
    EXPECT_EQ(untrusted.status.load(), DL_FAILED);
    EXPECT_EQ(untrusted.dlstatus, CURLE_PEER_FAILED_VERIFICATION) << untrusted.dlerror;

    // The server and address stay the same, so the CA file alone accounts for the different
    // outcome. It takes effect for the next request without restarting the thread.
    vxFileSystemLocal::SetDownloadCAFile((www + "/cert.pem").c_str());
    vxFile* f = fileSystemLocal.OpenFileWrite("secure.bin");
    vxBackgroundDownload trusted;
    Download(trusted, url, f);
    ASSERT_TRUE(WaitCompleted(trusted));
    EXPECT_EQ(trusted.status.load(), DL_DONE) << trusted.dlerror;
    fileSystemLocal.CloseFile(f);
    EXPECT_EQ(Get("save/korvath/secure.bin"), Bytes(1000, 7));
}

}  // namespace
