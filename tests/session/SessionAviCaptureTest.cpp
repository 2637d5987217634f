// Capture for video against an in-memory save folder: the parameter file's lines (a golden),
// the capture's name from its demo or the next free game number, and the capture ending even
// when the parameter file cannot be written.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/Console.h"
#include "session/SessionLocal.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/PassRecordingRenderSystem.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

class vxCaptureFolder : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    bool full = false;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
        }
        if (buffer) {
            *buffer = nullptr;
        }
        return static_cast<int>(it->second.size());
    }
    int WriteFile(const char* path, const void* buffer, int size, const char*) override {
        if (full) {
            return -1;
        }
        files[path] = std::string(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
    void RemoveFile(const char* path) override {
        if (!full) {
            files.erase(path);
        }
    }
};

class SessionAviCaptureTest : public testing::Test {
protected:
    SessionAviCaptureTest() : installedFiles(fileSystem, &folder) {
        sessionLocal.Clear();
        testCommon.Reset();
    }
    ~SessionAviCaptureTest() override { sessionLocal.Clear(); }

    void AviGame(const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false);
        Session_AVIGame_f(args);
    }

    vxCaptureFolder folder;

private:
    vxScopedGlobal<vxFileSystem> installedFiles;
};

TEST_F(SessionAviCaptureTest, TheParameterFileNamesTheCapturedImages) {
    sessionLocal.BeginAVICapture("demos/walk.cdemo");
    EXPECT_TRUE(sessionLocal.aviCapture);
    EXPECT_STREQ("walk", sessionLocal.aviDemoShortName.c_str()) << "the folder and the extension go";
    sessionLocal.aviDemoFrameCount = 12.48f;  // 26 tics at 0.48 images a tic
    sessionLocal.EndAVICapture();
    EXPECT_FALSE(sessionLocal.aviCapture);
    EXPECT_EQ("captured 12 frames for walk.\n", testCommon.printed);

    std::ifstream in(VX_TEST_DATA "/session/walk.roqParam", std::ios::binary);
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, folder.files["demos/walk/walk.roqParam"]);
}

TEST_F(SessionAviCaptureTest, AHundredFramesListImagesUpToNinetyNine) {
    sessionLocal.BeginAVICapture("hundred");
    sessionLocal.aviDemoFrameCount = 100.0f;
    sessionLocal.EndAVICapture();
    EXPECT_EQ("captured 100 frames for hundred.\n", testCommon.printed);
    EXPECT_NE(std::string::npos, folder.files["demos/hundred/hundred.roqParam"].find("hundred_*.tga [00000-00099]\n"));
}

// A command demo that cannot be opened is told, and no capture starts: it would take the menu,
// an image a frame, until the engine quits.
TEST_F(SessionAviCaptureTest, AviCmdDemoOfAMissingDemoCapturesNothing) {
    vxCmdArgs args;
    args.TokenizeString("aviCmdDemo missing", false);
    Session_AVICmdDemo_f(args);
    EXPECT_NE(std::string::npos, testCommon.printed.find("Couldn't open demos/missing.cdemo\n")) << testCommon.printed;
    EXPECT_NE(std::string::npos, testCommon.printed.find("aviCmdDemo: missing is not playing, nothing captured\n"))
        << testCommon.printed;
    EXPECT_FALSE(sessionLocal.aviCapture);
    EXPECT_TRUE(folder.files.empty());
}

// A parameter file that cannot be written is told by its name; the capture ends all the same.
TEST_F(SessionAviCaptureTest, AnUnwritableParameterFileIsToldAndTheCaptureEnds) {
    sessionLocal.BeginAVICapture("walk");
    sessionLocal.aviDemoFrameCount = 3.0f;
    folder.full = true;
    sessionLocal.EndAVICapture();
    EXPECT_FALSE(sessionLocal.aviCapture);
    ASSERT_EQ(1u, testCommon.warnings.size());
    EXPECT_NE(std::string::npos, testCommon.warnings[0].find("demos/walk/walk.roqParam")) << testCommon.warnings[0];
    EXPECT_EQ("captured 3 frames for walk.\n", testCommon.printed);
}

// Writes each screenshot into the folder, as the renderer does through the file system.
class vxShotWriter : public vxPassRecordingRenderSystem {
public:
    explicit vxShotWriter(vxCaptureFolder* into) : folder(into) {}
    vxCaptureFolder* folder;
    void TakeScreenshot(int, int, const char* fileName, int, renderView_t*) override {
        folder->WriteFile(fileName, "TGA", 3, "fs_savepath");
    }
};

// A capture whose images the folder refuses ends as a failure, not with its frame count.
TEST_F(SessionAviCaptureTest, ACaptureWhoseImagesCannotBeWrittenFails) {
    vxShotWriter writer(&folder);
    vxScopedGlobal<vxRenderSystem> renderSlot{renderSystem, &writer};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        testCommon.Reset();
        folder.files.clear();
        folder.full = refused;
        sessionLocal.BeginAVICapture("walk");
        for (int i = 0; i < 3; i++) {
            sessionLocal.AVIFrame();
        }
        folder.full = false;
        sessionLocal.EndAVICapture();
        if (refused) {
            EXPECT_EQ(testCommon.printed.find("captured"), std::string::npos) << testCommon.printed;
            ASSERT_EQ(2u, testCommon.warnings.size());
            EXPECT_NE(std::string::npos, testCommon.warnings[0].find("demos/walk/walk_00000.tga"));
            EXPECT_NE(std::string::npos, testCommon.warnings[1].find("capture of walk failed"));
        } else {
            EXPECT_NE(folder.files.find("demos/walk/walk_00000.tga"), folder.files.end());
            EXPECT_NE(testCommon.printed.find("captured"), std::string::npos) << testCommon.printed;
            EXPECT_TRUE(testCommon.warnings.empty());
        }
    }
}

// Images an earlier capture left behind do not hide that this one could write none.
TEST_F(SessionAviCaptureTest, ARefusedCaptureFailsOverTheImagesOfAnEarlierOne) {
    vxShotWriter writer(&folder);
    vxScopedGlobal<vxRenderSystem> renderSlot{renderSystem, &writer};
    sessionLocal.BeginAVICapture("walk");
    for (int i = 0; i < 3; i++) {
        sessionLocal.AVIFrame();
    }
    sessionLocal.EndAVICapture();
    ASSERT_NE(folder.files.find("demos/walk/walk_00000.tga"), folder.files.end());
    testCommon.Reset();
    folder.full = true;
    sessionLocal.BeginAVICapture("walk");
    for (int i = 0; i < 3; i++) {
        sessionLocal.AVIFrame();
    }
    sessionLocal.EndAVICapture();
    EXPECT_EQ(testCommon.printed.find("captured"), std::string::npos) << testCommon.printed;
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(std::string::npos, testCommon.warnings.back().find("capture of walk failed"));
}

// A capture's first image is written before its count reaches one; one ended before any image
// fails and leaves no parameter file naming images that do not exist.
TEST_F(SessionAviCaptureTest, ACaptureCountsItsFirstImageAndOneWithoutImagesFails) {
    vxShotWriter writer(&folder);
    vxScopedGlobal<vxRenderSystem> renderSlot{renderSystem, &writer};
    for (const int images : {0, 1}) {
        SCOPED_TRACE(images);
        testCommon.Reset();
        folder.files.clear();
        sessionLocal.BeginAVICapture("walk");
        for (int i = 0; i < images; i++) {
            sessionLocal.AVIFrame();
        }
        sessionLocal.EndAVICapture();
        EXPECT_FALSE(sessionLocal.aviCapture);
        if (images == 0) {
            EXPECT_EQ(testCommon.printed.find("captured"), std::string::npos) << testCommon.printed;
            ASSERT_EQ(1u, testCommon.warnings.size());
            EXPECT_NE(std::string::npos, testCommon.warnings[0].find("capture of walk failed"));
            EXPECT_EQ(0u, folder.files.count("demos/walk/walk.roqParam"));
        } else {
            EXPECT_EQ("captured 1 frames for walk.\n", testCommon.printed);
            EXPECT_NE(std::string::npos, folder.files["demos/walk/walk.roqParam"].find("walk_*.tga [00000-00000]\n"));
        }
    }
}

TEST_F(SessionAviCaptureTest, AviGameTakesTheNextFreeNumberAndTogglesTheCapture) {
    folder.files["demos/game000.game"] = "d";
    sessionLocal.mapSpawned = true;
    AviGame("aviGame");
    EXPECT_TRUE(sessionLocal.aviCapture);
    EXPECT_STREQ("game001", sessionLocal.aviDemoShortName.c_str());
    EXPECT_EQ(1u, folder.files.count("demos/game001.game")) << "the name is reserved";
    sessionLocal.aviDemoFrameCount = 2.0f;
    AviGame("aviGame");
    EXPECT_FALSE(sessionLocal.aviCapture) << "a second aviGame ends the capture";
    EXPECT_EQ(1u, folder.files.count("demos/game001/game001.roqParam"));

    testCommon.Reset();
    sessionLocal.mapSpawned = false;
    AviGame("aviGame named");
    EXPECT_EQ("No map spawned.\n", testCommon.printed);
    EXPECT_STREQ("named", sessionLocal.aviDemoShortName.c_str()) << "a named capture takes no number";
    AviGame("aviGame");

    // With every number taken there is no name to capture under.
    for (int n = 0; n < 999; n++) {
        char name[64];
        snprintf(name, sizeof(name), "demos/game%03i.game", n);
        folder.files[name] = "d";
    }
    sessionLocal.mapSpawned = true;
    testCommon.Reset();
    AviGame("aviGame");
    EXPECT_FALSE(sessionLocal.aviCapture);
    EXPECT_EQ("no free name left for demos/game%03i.game\n", testCommon.printed);
}

}  // namespace
