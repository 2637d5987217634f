// Cinematic cameras: frame selection with cuts, the 60 fps rule, cycles, the views an md5camera
// gives, broken camera files refused with file and line, the fixed view's attachments and
// trigger, and the script callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/entities/Camera.h"
#include "game/gamesys/Event.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/player/BarePlayer.h"

namespace {

// Reads in binary so that line ends reach the parser as they are on disk. A fixture that cannot be
// opened gives an empty string, not an error.
std::string CameraFixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/game/cameras/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves camera files from memory, so a test can add a file or replace one between two spawns. The
// members are built before the constructor body runs, so the files are already filled into the
// installed file system.
class CameraTest : public EntityTest {
protected:
    CameraTest() {
        game.defs["func_cameraanim"] = Keys({{"spawnclass", "vxCameraAnim"}});
        game.defs["func_cameraview"] = Keys({{"spawnclass", "vxCameraView"}});
        for (const char* name : {"intro", "fast", "still"}) {
            files.files[std::string("cameras/") + name + ".md5camera"] =
                CameraFixture((std::string(name) + ".md5camera").c_str());
        }
    }

    // The qualified call runs vxGameLocal's own spawn code even if the test game overrides it. The
    // dictionary is taken by value, so setting the class name does not touch the caller's keys.
    // The result is null if nothing was spawned.
    vxEntity* SpawnClass(const char* classname, vxDict keys) {
        keys.Set("classname", classname);
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
        return ent;
    }
    // A camera playing the file, with the extra keys.
    vxCameraAnim* SpawnAnim(const char* file, vxDict keys = vxDict()) {
        // Only a missing name is filled in; a test with two cameras alive passes a second name
        // itself.
        if (!keys.FindKey("name")) {
            keys.Set("name", "cam");
        }
        keys.Set("anim", "shot");
        // The key names an .md5anim file while the files held in memory end in .md5camera: the
        // camera puts its own extension on the path before it loads.
        keys.Set("anim shot", (std::string("cameras/") + file + ".md5anim").c_str());
        return static_cast<vxCameraAnim*>(SpawnClass("func_cameraanim", keys));
    }
    // Moves the game clock first, because the camera picks its frame from game.time. The result is
    // a reference and not a copy, so check one view before asking for the next.
    const renderView_t& ViewAt(vxCamera* cam, int time) {
        game.time = time;
        return *cam->GetRenderView();
    }
    // Sends the file's angle through the game's own conversion, so expectations need not know how
    // fov_x is derived from it.
    float BaseFovX(float fov) {
        float x, y;
        game.CalcFov(fov, x, y);
        return x;
    }

    vxMemoryFiles files;
    // Declared after the files it points to, so the swap is destroyed first and never outlives
    // them.
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
};

// The frame is time * rate / 1000 and the remainder gives the blend: 983 ms at 30 fps is 29490, so
// frame 29 and 0.49. Each cut at or before that frame adds one to the real frame: at 2000 ms frame
// 60 has passed the cuts at 30 and 60 and shows 62. At 60 fps a frame lasts 16 whole ms without
// blending: 33 / 16 is 2, where 33 * 60 / 1000 would give 1.
TEST_F(CameraTest, FrameSelection) {
    vxList<int> cuts;
    cuts.Append(30);
    cuts.Append(60);
    const vxList<int> none;
    struct Case {
        int time;
        int rate;
        bool withCuts;
        int frame;
        int realFrame;
        float lerp;
    };
    // The last row overflows 32 bits on purpose: 86400000 * 30 is 2592000000, above the int limit
    // of 2147483647.
    const Case cases[] = {
        {0, 30, true, 0, 0, 0.0f},
        {1000, 30, true, 30, 31, 0.0f},
        {983, 30, true, 29, 29, 0.49f},
        {2000, 30, true, 60, 62, 0.0f},
        {1000, 30, false, 30, 30, 0.0f},
        {33, 60, false, 2, 2, 0.0f},
        {47, 60, false, 2, 2, 0.0f},
        {50, 24, false, 1, 1, 0.2f},
        // The product is taken in 64 bits: a day of play at 30 fps.
        {86400000, 30, false, 2592000, 2592000, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " ms at " << c.rate);
        // An empty list stands for a file without cuts; the real frame then equals the frame.
        const vxCameraAnim::frameSelection_t sel = vxCameraAnim::SelectFrame(c.time, c.rate, c.withCuts ? cuts : none);
        EXPECT_EQ(sel.frame, c.frame);
        EXPECT_EQ(sel.realFrame, c.realFrame);
        EXPECT_NEAR(sel.lerp, c.lerp, 1e-5f);
    }
}

TEST_F(CameraTest, PlaysTheFileFromItsStart) {
    vxCameraAnim* cam = SpawnAnim("intro");
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->cinematic);
    EXPECT_EQ(cam->NumFrames(), 90);
    EXPECT_EQ(cam->frameRate, 30);
    // Frames lost to cuts take no time: 90 frames less 2 cuts leave 88, and 88000 / 30 is 2933 ms
    // in whole numbers.
    EXPECT_EQ(cam->CycleLength(), 88 * 1000 / 30);
    ASSERT_EQ(cam->Cuts().Num(), 2);

    cam->ProcessEventNow(&EV_Camera_Start);
    EXPECT_EQ(game.GetCamera(), cam);
    EXPECT_EQ(game.worldCalls.back(), "camera cam");
    EXPECT_TRUE(cam->thinkFlags & THINK_LOGIC);
    // The clock of the test game stands at 1000 here, so the times below are 1000 plus the time
    // into the shot.
    EXPECT_EQ(cam->starttime, 1000);

    // One second in shows frame 31: the cut at 30 is skipped.
    const renderView_t& view = ViewAt(cam, 2000);
    EXPECT_FLOAT_EQ(view.viewOrigin.x, 31.0f);
    EXPECT_FLOAT_EQ(view.viewOrigin.z, 64.0f);
    // In the fixture a frame's field of view is its number plus 60, so frame 31 has 91 degrees.
    EXPECT_FLOAT_EQ(view.fov_x, BaseFovX(91.0f));
    // Half-way between 10 and 11.
    const renderView_t& between = ViewAt(cam, 1000 + 350);
    // 350 ms at 30 fps is 10500, so frame 10 with a blend of 0.5. Position and field of view are
    // both blended: 10.5 and 70.5.
    EXPECT_NEAR(between.viewOrigin.x, 10.5f, 1e-4f);
    EXPECT_NEAR(between.fov_x, BaseFovX(70.5f), 1e-3f);
}

// The demo camera scripts/make_game_media.py writes under base/ plays the same way.
TEST_F(CameraTest, TheDemoCameraSkipsItsCuts) {
    // The file is read from the base directory and stored under a flat name, since SpawnAnim puts
    // only "cameras/" and the extension around the name it is given.
    std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/cameras/demo/intro.md5camera", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files.files["cameras/demo.md5camera"] = text.str();
    vxCameraAnim* cam = SpawnAnim("demo");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->NumFrames(), 90);
    ASSERT_EQ(cam->Cuts().Num(), 2);
    EXPECT_EQ(cam->Cuts()[0], 30);
    EXPECT_EQ(cam->Cuts()[1], 60);
    cam->Start();
    // Each shot starts unturned: frame 31 is the second of the second shot.
    const renderView_t& view = ViewAt(cam, 2000);
    EXPECT_FLOAT_EQ(view.viewOrigin.x, 31.0f);
    EXPECT_FLOAT_EQ(view.viewOrigin.z, 48.0f);
    // A quaternion holds the sine of half the angle. The turn at this frame is a quarter turn
    // divided by the 29 steps between a shot's 30 frames, about 3.1 degrees, so the half angle is
    // 0.25 pi / 29.
    const vxMat3 axis = vxCQuat(0, 0, std::sin(0.25f * vxMath::Pi / 29.0f)).ToMat3();
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR((view.viewAxis[i] - axis[i]).Length(), 0.0f, 1e-4f);
    }
    // The row's y part is the sine of the whole angle, hence 0.5 pi here. Its sign depends on the
    // turning sense of the matrix, so only the size is compared; this guards against a comparison
    // in which both axes are unturned.
    EXPECT_NEAR(std::fabs(view.viewAxis[0].y), std::sin(0.5f * vxMath::Pi / 29.0f), 1e-4f);
}

TEST_F(CameraTest, SixtyFramesASecondStepsEverySixteenMs) {
    vxCameraAnim* cam = SpawnAnim("fast");
    cam->Start();
    const renderView_t& view = ViewAt(cam, 1000 + 33);
    // 33 ms is two steps of 16 with 1 ms left over. The x of exactly 2 shows that the remainder is
    // not blended in.
    EXPECT_FLOAT_EQ(view.viewOrigin.x, 2.0f);
    // The frame's quarter turn about z, as the quaternion's matrix.
    const vxMat3 axis = vxCQuat(0, 0, 0.7071068f).ToMat3();
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR((view.viewAxis[i] - axis[i]).Length(), 0.0f, 1e-5f);
    }
    // After a quarter turn the forward row lies along y, whichever way the turn goes.
    EXPECT_NEAR(std::fabs(view.viewAxis[0].y), 1.0f, 1e-5f);
}

TEST_F(CameraTest, OneFrameShowsThatFrameForEver) {
    // The origin differs from "old_origin" by (1, 1, 0), and that offset is added to the file's
    // positions: a frame at (5, 6, 7) is seen at (6, 7, 7).
    vxCameraAnim* cam = SpawnAnim("still", Keys({{"origin", "1 1 1"}, {"old_origin", "0 0 1"}}));
    cam->Start();
    // This is 99 seconds after the start. A camera with a single frame has no end to reach, so it
    // must still be the current one.
    const renderView_t& view = ViewAt(cam, 100000);
    EXPECT_EQ(game.GetCamera(), cam);
    EXPECT_FLOAT_EQ(view.viewOrigin.x, 6.0f);
    EXPECT_FLOAT_EQ(view.viewOrigin.y, 7.0f);
    EXPECT_FLOAT_EQ(view.viewOrigin.z, 7.0f);
}

// Plays the camera in 16 ms steps for four passes: the ends it saw and whether it stopped.
TEST_F(CameraTest, CyclesAdvanceTheStartByOnePass) {
    struct Case {
        const char* cycle;
        int advances;
        bool stopped;
    };
    // A count of n plays n passes and so restarts n - 1 times: "3" gives two advances, then the
    // stop. Absent and "0" both mean one pass, and "-1" goes on without end.
    const Case cases[] = {{nullptr, 0, true}, {"0", 0, true}, {"3", 2, true}, {"-1", 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle ? c.cycle : "absent");
        vxDict keys;
        if (c.cycle) {
            keys.Set("cycle", c.cycle);
        }
        // The case before has moved the clock on, so it is put back; the loop below counts from a
        // start at 1000.
        game.time = 1000;
        vxCameraAnim* cam = SpawnAnim("intro", keys);
        cam->Start();
        const int pass = cam->CycleLength();
        int advances = 0;
        int lastStart = cam->starttime;
        // With a pass of 2933 ms the bound is 12740 and the last step falls on 12728, so the
        // endless camera has to make its fourth advance by then. The loop also ends as soon as the
        // camera stops being current.
        for (int t = 1000; t < 1000 + 4 * pass + 8 && game.GetCamera() == cam; t += 16) {
            ViewAt(cam, t);
            if (cam->starttime != lastStart) {
                // The start moves by exactly one pass and is not set to the current time.
                // Otherwise the part of a step that overshoots the end would be lost on every pass
                // and the loop would drift.
                EXPECT_EQ(cam->starttime - lastStart, pass);
                lastStart = cam->starttime;
                advances++;
            }
        }
        EXPECT_EQ(advances, c.advances);
        EXPECT_EQ(game.GetCamera() == nullptr, c.stopped);
        EXPECT_EQ((cam->thinkFlags & THINK_LOGIC) == 0, c.stopped);
        if (c.stopped) {
            // The last pass ended on the last frame.
            EXPECT_FLOAT_EQ(cam->GetRenderView()->viewOrigin.x, 89.0f);
        }
        // The camera with cycle "-1" is still current here, so the game is made to let go of it
        // before it is removed.
        game.SetCamera(nullptr);
        game.RemoveEntity(cam->entityNumber);
    }
}

// Skipping a cinematic ends the camera through its think, without views.
TEST_F(CameraTest, ThinkEndsASkippedCamera) {
    vxCameraAnim* cam = SpawnAnim("intro");
    cam->Start();
    game.skipCinematic = true;
    game.time = 1000 + 1000;
    cam->Think();
    EXPECT_EQ(game.GetCamera(), cam);
    // 91 * 1000 / 30 is 3033, plus 34 makes 3067 ms into the shot. That is frame 92, past the end
    // of a 90-frame file by any count of its two cuts.
    game.time = 1000 + (90 + 2 - 1) * 1000 / 30 + 34;
    cam->Think();
    EXPECT_EQ(game.GetCamera(), nullptr);
    EXPECT_FALSE(cam->thinkFlags & THINK_LOGIC);
    game.skipCinematic = false;
}

TEST_F(CameraTest, ActivateStartsAndStops) {
    vxCameraAnim* cam = SpawnAnim("intro");
    // Activation works as a switch: the first one starts the camera and the second, finding it
    // current, stops it.
    cam->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.GetCamera(), cam);
    cam->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.GetCamera(), nullptr);
    // Stop on a camera that is not current changes nothing.
    cam->ProcessEventNow(&EV_Camera_Stop);
    EXPECT_EQ(game.worldCalls.back(), "camera none");
}

TEST_F(CameraTest, StartRemakesAPlayerViewMadeThisFrame) {
    vxPlayer* player = SpawnBarePlayer(Keys({{"origin", "500 0 0"}}));
    ASSERT_NE(player, nullptr);
    game.localPlayer = player;
    // The clock stands at 1000 in both cases. A view stamped 1000 belongs to this frame and has to
    // be made again from the new camera; one stamped 984 is a 16 ms step old and stays untouched.
    const struct {
        int viewTime;
        bool remade;
    } cases[] = {{1000, true}, {984, false}};
    for (const auto& c : cases) {
        game.time = 1000;
        // The player's last view, at its own origin.
        player->GetRenderView()->time = c.viewTime;
        player->GetRenderView()->viewOrigin = vxVec3(500.0f, 0.0f, 0.0f);
        // The first camera is stopped but not removed, so the second one gets a name of its own.
        vxCameraAnim* cam = SpawnAnim("intro", Keys({{"name", c.remade ? "now" : "later"}}));
        cam->Start();
        // Reads the stored view itself, to see what Start left there without asking the player to
        // work out a view.
        const renderView_t& view = *player->renderView;
        EXPECT_EQ(view.viewOrigin.x != 500.0f, c.remade) << c.viewTime;
        EXPECT_EQ(view.time, c.remade ? 1000 : 984);
        if (c.remade) {
            EXPECT_EQ(view.viewOrigin, cam->renderView->viewOrigin);
        }
        // Leaves no current camera behind, so both cases begin alike.
        cam->Stop();
    }
    game.localPlayer = nullptr;
}

TEST_F(CameraTest, OnlyOneThreadWaitsForTheCurrentCamera) {
    std::unique_ptr<vxScriptProgram> program(new vxScriptProgram);
    program->BeginCompilation();
    game.program = program.get();
    // The event has no return value in C++; the script program's return slot holds the answer, 1
    // when the thread may wait and 0 when it may not. A program therefore has to be in place
    // before the first call.
    auto answer = [&](vxEntity* cam) {
        cam->ProcessEventNow(&EV_Thread_SetCallback);
        return *game.program->returnDef->value.floatPtr;
    };
    vxCameraAnim* cam = SpawnAnim("intro");
    // A camera that is not playing refuses, since a thread waiting on it might never be woken.
    EXPECT_EQ(answer(cam), 0.0f);
    cam->Start();
    EXPECT_EQ(answer(cam), 1.0f);
    // A thread already waits.
    cam->threadNum = 7;
    EXPECT_EQ(answer(cam), 0.0f);
    // The refusal must leave the first thread's number alone, or that thread would lose its
    // wake-up.
    EXPECT_EQ(cam->threadNum, 7);
    // The game holds a plain pointer, which would dangle once the unique_ptr deletes the program
    // at the end of the test.
    game.program = nullptr;
}

// The playback state goes to the save in order; the restore reads the file again.
TEST_F(CameraTest, RestoreReloadsTheFile) {
    vxCameraAnim* cam = SpawnAnim("intro", Keys({{"cycle", "3"}}));
    cam->Start();
    cam->threadNum = 5;
    cam->offset = vxVec3(1, 2, 3);
    std::vector<char> buffer(256);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        // The inner block ends the save object before the length is read.
        vxSaveGame savefile(&out);
        cam->Save(&savefile);
    }
    // Threads, offset, rate, start, cycle and activator handle: eight words.
    EXPECT_EQ(out.Tell(), 8 * 4);

    vxCameraAnim* other = SpawnAnim("intro", Keys({{"name", "other"}}));
    // The same path now holds another camera. Getting 8 frames at 60 fps, not 90 at 30, shows that
    // the file was read again and that its rate wins over the saved one.
    files.files["cameras/intro.md5camera"] = CameraFixture("fast.md5camera");
    // The reader is given only the bytes that were written, not the whole 256-byte buffer.
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    {
        vxRestoreGame restore(&in);
        other->Restore(&restore);
    }
    EXPECT_EQ(other->threadNum, 5);
    EXPECT_EQ(other->offset, vxVec3(1, 2, 3));
    EXPECT_EQ(other->starttime, 1000);
    // The second camera was spawned without a "cycle" key, so the 3 can only come from the save.
    EXPECT_EQ(other->cycle, 3);
    EXPECT_EQ(other->NumFrames(), 8);
    EXPECT_EQ(other->frameRate, 60);
}

// Each broken copy of the camera fixture: the message names the file and the line of the fault.
TEST_F(CameraTest, BrokenFilesAreLexerErrors) {
    struct Case {
        const char* from;
        const char* to;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"MD5Version 10", "MD5Version 11", 1, "Invalid version 11.  Should be version 10\n"},
        {"commandline", "command", 2, "expected 'commandline' but found 'command'"},
        {"numFrames 90", "numFrames 0", 4, "Invalid number of frames: 0"},
        {"numFrames 90", "numFrames 2000000000", 4, "Invalid number of frames: 2000000000"},
        {"frameRate 30", "frameRate 0", 5, "Invalid framerate: 0"},
        {"frameRate 30", "frameRate -30", 5, "Invalid framerate: -30"},
        {"numCuts 2", "numCuts 91", 6, "Invalid number of camera cuts: 91"},
        {"numCuts 2", "numCuts -1", 6, "Invalid number of camera cuts: -1"},
        // A pass under 1 ms would start a looping camera again for ever.
        {"frameRate 30", "frameRate 100000", 6, "Camera pass of 0 ms is too short"},
        {"\t30\n\t60", "\t0\n\t60", 9, "Invalid camera cut"},
        {"\t30\n\t60", "\t30\n\t90", 10, "Invalid camera cut"},
        {"\t30\n\t60", "\t60\n\t30", 10, "Camera cuts must ascend: 30 after 60"},
        {"\t30\n\t60", "\t30\n\t30", 10, "Camera cuts must ascend: 30 after 30"},
        {"cuts {", "cuts", 9, "expected '{' but found '30'"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) 0 0 0 ) 67", 21, "expected '(' but found '0'"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( 0 x 0 ) 67", 21, "expected float value, found 'x'"},
        {"( 89 0 64 ) ( 0 0 0 ) 149\n}", "( 89 0 64 ) ( 0 0 0 ) 149\n", 105, "couldn't find expected '}'"},
        {"( 89 0 64 ) ( 0 0 0 ) 149\n}", "( 89 0 64", 104, "couldn't find expected ')'"},
        // Once passed the reader and ended the map in the view's field-of-view arithmetic.
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( 0 0 0 ) 0", 21, "Invalid field of view 0 in camera frame 7"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( 0 0 0 ) -90", 21, "Invalid field of view -90 in camera frame 7"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( 0 0 0 ) 181", 21, "Invalid field of view 181 in camera frame 7"},
        // Values that are not finite numbers: past float's range, a NaN, an infinity.
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 1e39 64 ) ( 0 0 0 ) 67", 21, "number out of range or not finite"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( 0 -1e39 0 ) 67", 21, "number out of range or not finite"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( nan 0 0 ) 67", 21, "expected float value, found 'nan'"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( inf 0 64 ) ( 0 0 0 ) 67", 21, "expected float value, found 'inf'"},
        {"( 7 0 64 ) ( 0 0 0 ) 67", "( 7 0 64 ) ( 0 0 0 ) 1e39", 21, "Invalid field of view inf in camera frame 7"},
    };
    const std::string good = CameraFixture("intro.md5camera");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = good;
        const size_t at = text.find(c.from);
        // Stops the test when the fixture no longer holds the text to be broken; replace would
        // throw on that position.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, strlen(c.from), c.to);
        // A new camera for each case, parsed directly without being spawned, so no frames or cuts
        // can be left from the case before.
        vxCameraAnim cam;
        const std::string error =
            ErrorOf([&] { cam.ParseCamera(text.data(), static_cast<int>(text.size()), "cameras/intro.md5camera"); });
        const std::string where = "file cameras/intro.md5camera, line " + std::to_string(c.line) + ": ";
        // The message has to begin with the place; the reason may stand anywhere in it.
        EXPECT_EQ(error.compare(0, where.size(), where), 0) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Abandoned half-way, the camera has nothing to show.
        EXPECT_EQ(cam.NumFrames(), 0);
        // A failed parse must also drop what it had already read, such as cuts accepted before a
        // bad frame.
        EXPECT_EQ(cam.Cuts().Num(), 0);
    }
}

TEST_F(CameraTest, KeyAndFileErrorsNameTheCamera) {
    // The file is found in two steps: "anim" gives a word, here "shot", and the key "anim shot"
    // gives the path. Each step has its own error, and the last one shows the path with the
    // camera's extension put on.
    EXPECT_EQ(ErrorOf([&] { SpawnClass("func_cameraanim", Keys({{"name", "cam"}})); }), "Missing 'anim' key on 'cam'");
    EXPECT_EQ(ErrorOf([&] {
                  SpawnClass("func_cameraanim", Keys({{"name", "cam2"}, {"anim", "shot"}}));
              }),
              "Missing 'anim shot' key on 'cam2'");
    EXPECT_EQ(
        ErrorOf([&] {
            SpawnClass("func_cameraanim", Keys({{"name", "cam3"}, {"anim", "shot"}, {"anim shot", "cameras/gone"}}));
        }),
        "Unable to load 'cameras/gone.md5camera' on 'cam3'");
    EXPECT_EQ(ErrorOf([] { vxCamera::CreateInstance(); }), "Cannot instanciate abstract class vxCamera.");
}

TEST_F(CameraTest, ViewTakesItsNameAsCameraTargetAndFollowsAttachments) {
    vxEntity* target = SpawnTest(Keys({{"name", "target"}, {"origin", "10 0 0"}}));
    vxEntity* mount = SpawnTest(Keys({{"name", "mount"}, {"origin", "0 0 5"}}));
    auto* view = static_cast<vxCameraView*>(
        SpawnClass("func_cameraview",
                   Keys({{"name", "eye"}, {"fov", "75"}, {"attachedTo", "mount"}, {"attachedView", "target"}})));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->spawnArgs.GetString("cameraTarget"), "eye");
    EXPECT_FLOAT_EQ(view->fov, 75.0f);
    // The attachments are looked up by a queued event and not during the spawn, so the queue has
    // to run before they can be checked.
    vxEvent::ServiceEvents();
    EXPECT_EQ(view->attachedTo.GetEntity(), mount);
    EXPECT_EQ(view->attachedView.GetEntity(), target);

    const renderView_t* rv = view->GetRenderView();
    EXPECT_FLOAT_EQ(rv->viewOrigin.z, 5.0f);
    // The view sits on the mount at (0, 0, 5) and looks at the target at (10, 0, 0). The
    // difference is (10, 0, -5), about (0.894, 0, -0.447) at unit length.
    vxVec3 dir(10, 0, -5);
    dir.Normalize();
    EXPECT_NEAR(rv->viewAxis[0].x, dir.x, 1e-5f);
    EXPECT_NEAR(rv->viewAxis[0].z, dir.z, 1e-5f);
    EXPECT_FLOAT_EQ(rv->fov_x, BaseFovX(75.0f));

    // Once the mount is gone the view is the camera's own.
    game.RemoveEntity(mount->entityNumber);
    game.RemoveEntity(target->entityNumber);
    rv = view->GetRenderView();
    // The camera was given no "origin" key, so its own height is 0, not the mount's 5.
    EXPECT_FLOAT_EQ(rv->viewOrigin.z, 0.0f);
}

TEST_F(CameraTest, ViewActivatesOnlyWithTrigger) {
    // Without the "trigger" key an activation is ignored; with it, the view switches on and off as
    // an animated camera does.
    vxEntity* plain = SpawnClass("func_cameraview", Keys({{"name", "plain"}}));
    plain->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.GetCamera(), nullptr);
    vxEntity* trig = SpawnClass("func_cameraview", Keys({{"name", "trig"}, {"trigger", "1"}}));
    trig->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.GetCamera(), trig);
    trig->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.GetCamera(), nullptr);
}

}  // namespace
