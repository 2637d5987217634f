// Queued texture work and background reads of precompressed files: purges before loads, at
// most eight reads in flight, the 123-byte limit, the LRU budget and failed reads through the
// file system's own background-read entry.
#include "tests/renderer/images/ImageTestSupport.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/Threads.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// A file that claims more bytes than it can read.
class vxShortFile : public vxFile_Memory {
public:
    vxShortFile() : vxFile_Memory("short", "DDS ", 4) {}
    int Length() override { return 500; }
};

// Background reads are held until the test completes them, or passed to the real file system.
class vxBackgroundFileSystem : public vxMemoryFileSystem {
public:
    std::vector<vxBackgroundDownload*> requests;
    bool useRealFileSystem = false;
    int openFiles = 0;

    void BackgroundDownload(vxBackgroundDownload* request) override {
        requests.push_back(request);
        if (useRealFileSystem) {
            fileSystemLocal.BackgroundDownload(request);
        }
    }
    // dds/disk.dds is a host file that claims hostLength bytes.
    std::string hostPath;
    int hostLength = 0;

    vxFile* OpenFileReadDefault(const char* name, bool copy, const char* dir) override {
        if (std::string(name) == "dds/disk.dds") {
            FILE* handle = fopen(hostPath.c_str(), "rb");
            if (!handle) {
                return nullptr;
            }
            vxFile_Permanent* f = new vxFile_Permanent;
            f->Attach(handle, name, hostPath.c_str(), FILE_MODE_READ, hostLength, false);
            openFiles++;
            return f;
        }
        vxFile* f = std::string(name) == "dds/short.dds" ? new vxShortFile
                                                         : vxMemoryFileSystem::OpenFileReadDefault(name, copy, dir);
        openFiles += f != nullptr;
        return f;
    }
    void CloseFile(vxFile* f) override {
        openFiles--;
        delete f;
    }
    static void Complete(vxBackgroundDownload* request) {
        request->f->Read(request->buffer, request->length);
        request->status = DL_DONE;
        request->completed = true;
    }
};

// A one-level DXT1 file of a width by height texture, at least the given length; below a
// header's length it is the header cut short.
vxBytes DDSFile(int width, int height, size_t length) {
    vxBytes b(DDS_HEADER_BYTES, 0);
    R_MakeDDSHeader(0x83F0, width, height, 1, b.data());
    if (length < b.size()) {
        b.resize(length);
        return b;
    }
    const size_t whole = b.size() + static_cast<size_t>(R_DDSLevelBytes(0x83F0, width, height));
    b.resize(length > whole ? length : whole, 0);
    return b;
}

class ImageLoadTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        image_showBackgroundLoads.SetBool(false);
        image_cacheMegs.SetString("20");
        imageManagerLocal.Init();
    }
    void TearDown() override {
        backEnd.renderThreadRunning = false;
        // Shutdown waits for reads in flight, which only the test completes here.
        for (vxBackgroundDownload* request : files2.requests) {
            request->completed = true;
        }
        imageManagerLocal.Shutdown();
        EXPECT_EQ(files2.openFiles, 0);
        for (vxImage* image : made) {
            delete image->partialImage;
            delete image;
        }
        imageManagerLocal.lastPrintedBackgroundLoads = 0;
        ImageTest::TearDown();
    }
    // An image standing in with a 1x1 partial image for the file dds/<name>.dds.
    vxImage* PartialCached(const char* name) {
        vxImage* image = new vxImage;
        image->name = name;
        image->precompressed = true;
        image->partialImage = new vxImage;
        image->partialImage->isPartial = true;
        image->partialImage->generator = R_WhiteImage;
        made.push_back(image);
        return image;
    }
    vxBackgroundFileSystem files2;
    vxScopedGlobal<vxFileSystem> installFiles2{fileSystem, &files2};
    std::vector<vxImage*> made;
};

TEST_F(ImageLoadTest, PurgesRunBeforeLoads) {
    files2.Add("textures/q.tga", PlainTGA(2, 2, 32, true));
    vxImage* image = imageManager->ImageFromFile("textures/q", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT);
    ASSERT_TRUE(image->HasTexture());
    vxImage* generated = imageManager->ImageFromFunction("_queuedWhite", R_WhiteImage);
    backEnd.renderThreadRunning = true;
    image->Purge(true);
    EXPECT_TRUE(image->HasTexture()) << "a deferred purge waits for the render thread";
    EXPECT_TRUE(image->queuedForPurge);
    image->LoadTexture(true, false, true);
    generated->Purge(false);
    generated->LoadTexture(false, true, false);  // from the back end: queued too
    EXPECT_FALSE(generated->HasTexture());
    EXPECT_EQ(imageManagerLocal.loadQueue.Num(), 2);

    imageManager->LoadQueuedImages();
    EXPECT_TRUE(image->HasTexture());
    EXPECT_FALSE(image->queuedForPurge);
    EXPECT_TRUE(generated->HasTexture());
    EXPECT_EQ(imageManagerLocal.loadQueue.Num(), 0);
    EXPECT_EQ(imageManagerLocal.purgeQueue.Num(), 0);
    imageManager->QueueLoad(nullptr, false, false);
    EXPECT_EQ(imageManagerLocal.loadQueue.Num(), 0);
}

TEST_F(ImageLoadTest, NinthReadWaitsForASlot) {
    std::vector<vxImage*> images;
    for (int i = 0; i < 9; i++) {
        const std::string name = "big" + std::to_string(i);
        files2.Add("dds/" + name + ".dds", DDSFile(64, 32, 200));
        images.push_back(PartialCached(name.c_str()));
    }
    for (vxImage* image : images) {
        image->Bind();
        EXPECT_FALSE(image->HasTexture());
        EXPECT_TRUE(image->partialImage->HasTexture()) << "the partial image stands in";
    }
    EXPECT_EQ(imageManagerLocal.activeBackgroundLoads, 8);
    EXPECT_FALSE(images[8]->backgroundLoadStarted);
    images[8]->Bind();
    EXPECT_FALSE(images[8]->backgroundLoadStarted);

    vxBackgroundFileSystem::Complete(&images[3]->backgroundRequest);
    image_showBackgroundLoads.SetBool(true);
    R_CompleteBackgroundImageLoad(imageManager);
    EXPECT_TRUE(images[3]->HasTexture());
    EXPECT_EQ(images[3]->storedWidth, 64);
    EXPECT_EQ(images[3]->storedHeight, 32);
    EXPECT_EQ(images[3]->backgroundRequest.buffer, nullptr);
    EXPECT_EQ(imageManagerLocal.activeBackgroundLoads, 7);
    EXPECT_NE(testCommon.printed.find("background Loads: 7\n"), std::string::npos);
    // The count is printed only when it changes.
    testCommon.Reset();
    R_CompleteBackgroundImageLoad(imageManager);
    EXPECT_EQ(testCommon.printed.find("background Loads"), std::string::npos);

    images[8]->Bind();
    EXPECT_TRUE(images[8]->backgroundLoadStarted);
    EXPECT_EQ(imageManagerLocal.activeBackgroundLoads, 8);
    EXPECT_EQ(files2.openFiles, 8);
}

TEST_F(ImageLoadTest, FileLengthLimitAndFailuresLeaveNothingChained) {
    files2.Add("dds/len123.dds", DDSFile(4, 4, 123));
    files2.Add("dds/len124.dds", DDSFile(4, 4, 124));
    vxImage* tooShort = PartialCached("len123");
    vxImage* justRight = PartialCached("len124");
    vxImage* missing = PartialCached("missing");
    vxImage* notPrecompressed = PartialCached("len124");
    notPrecompressed->precompressed = false;
    struct {
        vxImage* image;
        const char* warning;
    } cases[] = {
        {tooShort, "len123 had a bad file length"},
        {missing, "Couldn't load missing"},
        {notPrecompressed, "len124 wasn't a precompressed file"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        c.image->Bind();
        EXPECT_TRUE(c.image->backgroundLoadStarted) << c.warning;
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.warning;
        EXPECT_NE(testCommon.warnings[0].find(c.warning), std::string::npos) << testCommon.warnings[0];
    }
    // The failures were neither chained nor counted, and their files are closed.
    EXPECT_EQ(imageManagerLocal.backgroundLoads, nullptr);
    EXPECT_EQ(imageManagerLocal.activeBackgroundLoads, 0);
    EXPECT_EQ(files2.openFiles, 0);

    justRight->Bind();
    ASSERT_EQ(files2.requests.size(), 1u);
    EXPECT_EQ(files2.requests[0]->length, 124);
    EXPECT_EQ(imageManagerLocal.backgroundLoads, justRight);
}

TEST_F(ImageLoadTest, FailedReadUploadsNothing) {
    files2.useRealFileSystem = true;
    vxImage* image = PartialCached("short");
    image->Bind();
    ASSERT_EQ(files2.requests.size(), 1u);
    ASSERT_TRUE(image->backgroundRequest.completed.load());
    EXPECT_EQ(image->backgroundRequest.status.load(), DL_FAILED);
    R_CompleteBackgroundImageLoad(imageManager);
    EXPECT_FALSE(image->HasTexture());
    EXPECT_EQ(imageManagerLocal.backgroundLoads, nullptr);
    EXPECT_EQ(imageManagerLocal.activeBackgroundLoads, 0);
    EXPECT_EQ(files2.openFiles, 0);
    EXPECT_FALSE(testCommon.warnings.empty());
    // The partial image keeps standing in, and no second read is tried.
    image->Bind();
    EXPECT_EQ(files2.requests.size(), 1u);
    EXPECT_EQ(backEnd.textureUnits[backEnd.currentTextureUnit].boundTexture,
              static_cast<int>(image->partialImage->glTexture));
}

// Reads of host files go through the file system's own background thread.
TEST_F(ImageLoadTest, ReadsThroughTheBackgroundThread) {
    // The thread layer may already be up (another suite of this process started it): a thread
    // that is not the main one is only told apart once it is.
    bool threadsUp = false;
    std::thread([&threadsUp] { threadsUp = !Sys_IsMainThread(); }).join();
    if (!threadsUp) {
        Sys_InitThreads();
    }
    files2.hostPath = testing::TempDir() + "vx_image_load_disk.dds";
    const vxBytes dds = DDSFile(32, 16, 200);
    FILE* out = fopen(files2.hostPath.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(dds.data(), 1, dds.size(), out);
    fclose(out);
    files2.useRealFileSystem = true;
    fileSystemLocal.StartBackgroundDownloadThread();
    auto waitFor = [](const vxImage* image) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!image->backgroundRequest.completed.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return image->backgroundRequest.completed.load();
    };
    // The file holds fewer bytes than its length claims: the read fails, nothing is uploaded.
    files2.hostLength = static_cast<int>(dds.size()) + 100;
    vxImage* failing = PartialCached("disk");
    failing->Bind();
    ASSERT_TRUE(waitFor(failing));
    EXPECT_EQ(failing->backgroundRequest.status.load(), DL_FAILED);
    R_CompleteBackgroundImageLoad(imageManager);
    EXPECT_FALSE(failing->HasTexture());
    EXPECT_EQ(imageManagerLocal.activeBackgroundLoads, 0);
    EXPECT_EQ(files2.openFiles, 0);
    // The whole file arrives and becomes the texture.
    files2.hostLength = static_cast<int>(dds.size());
    vxImage* whole = PartialCached("disk");
    whole->Bind();
    ASSERT_TRUE(waitFor(whole));
    R_CompleteBackgroundImageLoad(imageManager);
    EXPECT_TRUE(whole->HasTexture());
    EXPECT_EQ(whole->storedWidth, 32);
    EXPECT_EQ(whole->storedHeight, 16);
    fileSystemLocal.Shutdown(false);
    if (!threadsUp) {
        Sys_ShutdownThreads();
    }
    remove(files2.hostPath.c_str());
}

TEST_F(ImageLoadTest, CacheBudgetPurgesLeastRecentlyUsed) {
    // Three cached 512x512 textures of 1 MiB each, bound oldest first.
    std::vector<vxImage*> cached;
    for (int i = 0; i < 3; i++) {
        vxImage* image = PartialCached(("old" + std::to_string(i)).c_str());
        image->backgroundLoadStarted = true;
        const vxBytes file = DDSFile(512, 512, 128);
        ASSERT_TRUE(image->UploadPrecompressed(file.data(), static_cast<int>(file.size())));
        image->Bind();
        cached.push_back(image);
    }
    ASSERT_EQ(cached[0]->StorageSize(), 1048576);
    cached[0]->Bind();  // now old1 is the least recently used
    image_cacheMegs.SetString("2.5");
    image_showBackgroundLoads.SetBool(true);
    files2.Add("dds/new.dds", DDSFile(512, 512, 200));
    vxImage* incoming = PartialCached("new");
    incoming->Bind();
    EXPECT_FALSE(cached[1]->HasTexture());
    EXPECT_EQ(cached[1]->lruNext, nullptr);
    EXPECT_TRUE(cached[0]->HasTexture());
    EXPECT_TRUE(cached[2]->HasTexture());
    EXPECT_NE(testCommon.printed.find("purging old1\n"), std::string::npos);

    // An image bigger than the whole budget empties the list and is still read.
    image_cacheMegs.SetString("0.5");
    files2.Add("dds/huge.dds", DDSFile(1024, 1024, 200));
    vxImage* huge = PartialCached("huge");
    const vxBytes hugeFile = DDSFile(1024, 1024, 128);
    ASSERT_TRUE(huge->UploadPrecompressed(hugeFile.data(), static_cast<int>(hugeFile.size())));
    huge->StartBackgroundImageLoad();
    EXPECT_FALSE(cached[0]->HasTexture());
    EXPECT_FALSE(cached[2]->HasTexture());
    EXPECT_EQ(imageManagerLocal.lruHead.lruNext, &imageManagerLocal.lruHead);
    EXPECT_TRUE(huge->backgroundLoadStarted);
    EXPECT_EQ(imageManagerLocal.backgroundLoads, huge);
}

}  // namespace
