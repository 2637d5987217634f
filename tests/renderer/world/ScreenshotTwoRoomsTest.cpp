// "screenshot" of the shipped two rooms drawn through the shipped-map session's screen update:
// the shot taken with the back end on the render thread is the shot taken without it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/System.h"
#include "renderer/world/RenderScreenshot.h"
#include "session/Session.h"
#include "tests/renderer/ShippedMapFixture.h"

namespace {

class ScreenshotTwoRoomsTest : public ShippedMapTest {
protected:
    // The shot's pixels (blue, green, red, bottom row first) after its 18-byte header.
    std::string Shot(const char* name) {
        vxCmdArgs args;
        args.TokenizeString((std::string("screenshot ") + name).c_str(), false);
        R_Screenshot_f(args);
        EXPECT_NE(testCommon.printed.find(std::string("Wrote ") + name), std::string::npos) << testCommon.printed;
        const vxBytes& tga = shots.Written(name);
        const size_t bytes = static_cast<size_t>(goldenFrameWidth) * goldenFrameHeight * 3;
        EXPECT_EQ(tga.size(), 18 + bytes) << name;
        return tga.size() == 18 + bytes ? std::string(tga.begin() + 18, tga.end()) : std::string();
    }

    vxRecordingFileSystem shots;
    vxScopedGlobal<vxSession> installSession{session, &shippedMap};
};

// The engine reads r_multithread at its start, so the map is loaded with the render thread
// already on; both orders are shot.
TEST_F(ScreenshotTwoRoomsTest, ThreadedShotIsTheUnthreadedOne) {
    ASSERT_TRUE(LoadTwoRooms());
    // Past the map load the shots are kept; the shipped files are still served.
    shots.files = files.files;
    vxScopedGlobal<vxFileSystem> installShots(fileSystem, &shots);
    const std::string unthreaded = Shot("unthreaded.tga");
    ASSERT_FALSE(unthreaded.empty());
    int lit = 0;
    for (char c : unthreaded) {
        lit += static_cast<unsigned char>(c) > 40;
    }
    ASSERT_GT(lit, 1000) << "the unthreaded shot shows the lit rooms";

    for (bool loadThreaded : {false, true}) {
        SCOPED_TRACE(loadThreaded ? "map loaded on the render thread's side" : "map loaded before the thread");
        if (loadThreaded) {
            shippedMap.UnloadMap();
            GoldenFrame_SetRenderThreadMode(true);
            // The thread runs when the map loads, as in the engine.
            Shot("empty.tga");
            fileSystem = &files;
            ASSERT_TRUE(LoadTwoRooms());
            fileSystem = &shots;
            // Images first bound on the render thread are queued there and made for the next
            // frame, so the first frame after the load may show them black.
            Shot("first.tga");
        } else {
            GoldenFrame_SetRenderThreadMode(true);
        }
        const std::string threaded = Shot(loadThreaded ? "loaded.tga" : "threaded.tga");
        Sys_StopRenderThread();
        GoldenFrame_SetRenderThreadMode(false);
        ASSERT_EQ(threaded.size(), unthreaded.size());
        size_t differing = 0;
        for (size_t i = 0; i < threaded.size(); i++) {
            const int a = static_cast<unsigned char>(threaded[i]), b = static_cast<unsigned char>(unthreaded[i]);
            differing += std::abs(a - b) > 2;
        }
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
