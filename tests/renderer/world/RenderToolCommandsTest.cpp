// The renderer's tool commands: their usage lines and effects as tables, bad arguments, the
// test video with and without a playable file, the material-area and duplicate-image reports
// and the reload of the material under the view centre.
#include "tests/renderer/images/ImageTestSupport.h"

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "renderer/Cinematic.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderToolCommands.h"
#include "session/Session.h"
#include "sound/SoundWorld.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/images/CinematicRoqWriter.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/NullGuiManager.h"
#include "tests/support/NullSound.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/SessionDouble.h"
#include "ui/UserInterface.h"

namespace {

// Records each name passed to Touch, so a test can tell a command that stopped at its usage line
// from one that went on to load a gui.
class ToolGuiManager : public vxNullGuiManager {
public:
    std::vector<std::string> touched;
    void Touch(const char* name) override { touched.push_back(name); }
};

// Keeps the shader name and channel of each local sound in call order. The fixture plugs it into
// the session as its sound world, where the test video's sound arrives.
class ToolSoundWorld : public vxNullSoundWorld {
public:
    std::vector<std::pair<std::string, int>> played;
    void PlayLocalShader(const char* name, int channel) override { played.push_back({name, channel}); }
};

// A material record that counts reloads and may never have been referenced.
class ToolMaterialRecord : public vxDeclRecordDouble {
public:
    // In the initializer the outer "referenced" is the member and the one in brackets the
    // parameter. The record stores no claim on the material; toolMaterial_t owns both.
    ToolMaterialRecord(vxMaterial* material, const char* name, bool referenced)
        : vxDeclRecordDouble(material, name, DECL_MATERIAL, 0), referenced(referenced) {}
    // The answer is fixed by the test when the record is built and does not change when the
    // material is looked up or reloaded.
    bool EverReferenced() const override { return referenced; }
    void Reload() override { reloads++; }
    bool referenced;
    int reloads = 0;
};

// Owns a material together with its record. The record is declared after the material, so it is
// destroyed first, while the material it was built with still exists.
struct toolMaterial_t {
    std::unique_ptr<vxMaterial> material{new vxMaterial};
    std::unique_ptr<ToolMaterialRecord> record;
    toolMaterial_t(const char* name, float area, bool referenced) {
        record.reset(new ToolMaterialRecord(material.get(), name, referenced));
        // The area is written directly because no test surface is built that could add to it.
        material->surfaceArea = area;
    }
};

// Materials by index, noting whether any lookup forced a parse.
class ToolMaterialDecls : public vxDeclManagerDouble {
public:
    // Borrowed pointers to locals of the test. Their position in this list is the declaration
    // index, and the test must keep the objects alive while the list is in use.
    std::vector<toolMaterial_t*> materials;
    // Set by the first lookup that asks for a parse and never cleared here, so one check at the
    // end covers each report the test has run.
    bool forcedParse = false;
    int GetNumDecls(declType_t type) override { return type == DECL_MATERIAL ? static_cast<int>(materials.size()) : 0; }
    const vxDecl* DeclByIndex(declType_t type, int index, bool forceParse) override {
        forcedParse |= forceParse;
        // The index is not checked: callers have to stay below the count that GetNumDecls returned
        // for materials.
        return type == DECL_MATERIAL ? materials[static_cast<size_t>(index)]->material.get() : nullptr;
    }
};

// A world whose one entity is hit by every trace with the given material.
class ToolTraceWorld : public vxRenderWorldDouble {
public:
    // Null makes every trace miss, which lets one world serve both the miss and the hit.
    const vxMaterial* hitMaterial = nullptr;
    // These records are mutable because TraceAll is const and still has to note its arguments.
    mutable std::vector<vxVec3> starts, ends;
    mutable int flagsSet = 0;
    // Starts at a value that no test expects, so reading 0 afterwards shows that a trace really
    // passed 0.
    mutable float radius = -1.0f;
    bool TraceAll(modelTrace_t& trace, const vxVec3& start, const vxVec3& end, bool skipDynamic, bool skipListed,
                  float size) const override {
        starts.push_back(start);
        ends.push_back(end);
        // Each bool adds 0 or 1 and the sum runs over all traces, so it stays 0 only if no trace
        // asked to skip anything.
        flagsSet += skipDynamic + skipListed;
        radius = size;
        trace = modelTrace_t();
        // A hit is reported halfway along the trace, a miss as the full length with no material,
        // so the fraction, the material and the return value agree.
        trace.fraction = hitMaterial ? 0.5f : 1.0f;
        trace.material = hitMaterial;
        return hitMaterial != nullptr;
    }
};

// Fixture for the commands that run without a full render system. It swaps in doubles for the
// session, the gui manager and the image manager, and gives the tool commands an empty image list
// and a renderer state with no test image, video, view or world.
class RenderToolCommandsTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // The list has to be copied before it is cleared. With an empty list the first image a
        // test adds has number 0, and the duplicate report counts only the test's own images.
        savedImages = imageManagerLocal.images;
        imageManagerLocal.images.Clear();
        tr.testImage = nullptr;
        tr.testVideo = nullptr;
        tr.testVideoStartTime = 0.0f;
        tr.primaryView = nullptr;
        tr.primaryWorld = nullptr;
        tr.primaryRenderView = renderView_t();
        // The session double is already installed here, because the fixture's members are
        // constructed before SetUp runs.
        session->sw = &sounds;
        vxCinematic::InitCinematic();
        r_skipROQ.SetBool(false);
    }
    void TearDown() override {
        // The video goes before the cinematic system is shut down. Deleting null is fine, so tests
        // that never started a video need no special case.
        delete tr.testVideo;
        tr.testVideo = nullptr;
        // Only the pointer is cleared. Images made by AddListed are deleted through the list
        // below, and deleting one here as well would free it twice.
        tr.testImage = nullptr;
        tr.primaryView = nullptr;
        tr.primaryWorld = nullptr;
        vxCinematic::ShutdownCinematic();
        for (int i = 0; i < imageManagerLocal.images.Num(); i++) {
            // The test's images must be deleted before the saved list is assigned, since that
            // overwrites the only complete set of pointers to them.
            delete imageManagerLocal.images[i];
        }
        imageManagerLocal.images = savedImages;
        // The size test ends on 90, and the variable outlives the fixture.
        r_screenFraction.SetInteger(100);
        ImageTest::TearDown();
    }

    // Calls a handler directly with a tokenized line and returns what it printed. The first word
    // of the line becomes argument 0, so the parameters start at the second word.
    std::string Run(void (*command)(const vxCmdArgs&), const char* line) {
        // Drops the output of earlier commands, so the returned text belongs to this call alone.
        testCommon.Reset();
        vxCmdArgs args;
        args.TokenizeString(line, true);
        command(args);
        return testCommon.printed;
    }
    // An image of the manager's list as the loader leaves a file image.
    vxImage* AddListed(const char* name, int width, int height) {
        // The manager's list takes the image over and TearDown deletes it. The pointer is returned
        // so that a test can compare it or change a single field.
        vxImage* image = new vxImage;
        image->name = name;
        image->type = TEXTURE_2D;
        image->storedWidth = width;
        image->storedHeight = height;
        // All images share one hash, so the duplicate report cannot tell them apart by it unless a
        // test sets another value.
        image->imageHash = 7;
        imageManagerLocal.images.Append(image);
        return image;
    }

    vxList<vxImage*> savedImages;
    vxSessionDouble toolSession;
    ToolGuiManager guis;
    ToolSoundWorld sounds;
    vxImageManagerDouble images;
    // Members are destroyed in reverse order, so these three go while the doubles they refer to
    // still exist. They have to stay below them.
    vxScopedGlobal<vxSession> installSession{session, &toolSession};
    vxScopedGlobal<vxUserInterfaceManager> installGuis{userInterfaceManager, &guis};
    vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
};

TEST_F(RenderToolCommandsTest, SizeUpAndDownStepByTenWithinTenToHundred) {
    // The step is added first and the result then clamped: 95 + 10 = 105 becomes 100, and 19 - 10
    // = 9 becomes 10. Values are not rounded to tens, as 85 gives 95, and a start below the range
    // still moves by a whole step, from 5 to 15.
    const struct {
        void (*command)(const vxCmdArgs&);
        int before;
        int after;
    } cases[] = {
        {R_SizeUp_f, 95, 100},  {R_SizeUp_f, 85, 95},   {R_SizeUp_f, 90, 100},  {R_SizeUp_f, 91, 100},
        {R_SizeUp_f, 100, 100}, {R_SizeUp_f, 5, 15},    {R_SizeDown_f, 15, 10}, {R_SizeDown_f, 25, 15},
        {R_SizeDown_f, 20, 10}, {R_SizeDown_f, 19, 10}, {R_SizeDown_f, 10, 10}, {R_SizeDown_f, 100, 90},
    };
    for (const auto& c : cases) {
        r_screenFraction.SetInteger(c.before);
        // The handler is called by pointer, so the word on the line is not used to find it.
        // Neither command prints anything.
        EXPECT_EQ(Run(c.command, "size"), "");
        EXPECT_EQ(r_screenFraction.GetInteger(), c.after)
            << (c.command == R_SizeUp_f ? "sizeUp" : "sizeDown") << " from " << c.before;
    }
}

TEST_F(RenderToolCommandsTest, TouchGuiUsageAndEffect) {
    // A missing name and an empty one are refused alike. A real name is echoed, loaded once and
    // followed by one screen update.
    const struct {
        const char* line;
        const char* printed;
        const char* touched;  // null: nothing loaded and no screen update
    } cases[] = {
        {"touchGui", "USAGE: touchGui <guiName>\n", nullptr},
        {"touchGui \"\"", "USAGE: touchGui <guiName>\n", nullptr},
        {"touchGui guis/hud.gui", "touchGui guis/hud.gui\n", "guis/hud.gui"},
    };
    for (const auto& c : cases) {
        // Both records add up over calls, so they are reset for each case.
        guis.touched.clear();
        toolSession.updates = 0;
        EXPECT_EQ(Run(R_TouchGui_f, c.line), c.printed) << c.line;
        if (c.touched) {
            EXPECT_EQ(guis.touched, std::vector<std::string>{c.touched}) << c.line;
            EXPECT_EQ(toolSession.updates, 1) << c.line;
        } else {
            EXPECT_TRUE(guis.touched.empty()) << c.line;
            EXPECT_EQ(toolSession.updates, 0) << c.line;
        }
    }
}

TEST_F(RenderToolCommandsTest, TestImageByNumberByNameOrCleared) {
    vxImage* first = AddListed("first", 8, 8);
    vxImage* second = AddListed("second", 8, 8);
    // Numbers index the manager's list. 1.5 is cut to 1 and -0 is 0, while 2 is one past the end
    // of the two images and -1 lies before the start. A second argument clears the image just as
    // none does.
    const struct {
        const char* line;
        vxImage* shown;  // null: no test image
    } cases[] = {
        {"testImage 0", first},   {"testImage 1", second},   {"testImage 1.5", second}, {"testImage -0", first},
        {"testImage 2", nullptr}, {"testImage -1", nullptr}, {"testImage", nullptr},    {"testImage 0 1", nullptr},
    };
    for (const auto& c : cases) {
        // Starts from an image that is not null and is neither of the two listed, so a null result
        // shows that the command cleared it.
        tr.testImage = imageManager->defaultImage;
        EXPECT_EQ(Run(R_TestImage_f, c.line), "") << c.line;
        EXPECT_EQ(tr.testImage, c.shown) << c.line;
    }
    // None of the numeric or malformed lines was taken for a name and sent to the image manager.
    EXPECT_TRUE(images.requests.empty());

    // A name goes to imageManager, which is the double here, whereas numbers were looked up in
    // imageManagerLocal's list.
    Run(R_TestImage_f, "testImage textures/base/wall");
    ASSERT_EQ(images.requests.size(), 1u);
    // A reference into the recorded list, valid because no further request is made in this test.
    const vxImageManagerDouble::request_t& asked = images.requests[0];
    EXPECT_EQ(asked.name, "textures/base/wall");
    EXPECT_EQ(asked.filter, FILTER_DEFAULT);
    EXPECT_FALSE(asked.allowDownSize);
    EXPECT_EQ(asked.repeat, REPEAT_WRAP);
    EXPECT_EQ(asked.depth, DEPTH_DEFAULT);
    EXPECT_EQ(asked.cube, CUBE_FILES_NONE);
    ASSERT_NE(tr.testImage, nullptr);
    EXPECT_EQ(std::string(tr.testImage->name.c_str()), "textures/base/wall");
}

// A looping 16x16 stream of two frames.
vxRoqBytes ShortVideo() {
    vxRoqWriter w;
    w.Info(16, 16);
    // Argument 0 announces full books of 256 entries each.
    std::vector<std::vector<uint8_t>> cells2(256, std::vector<uint8_t>{100, 100, 100, 100, 128, 128});
    // Each large cell is built from small cells 0 to 3. All small cells are equal, so any index
    // gives the same flat grey and the picture does not depend on the codes.
    std::vector<std::vector<uint8_t>> cells4(256, std::vector<uint8_t>{0, 1, 2, 3});
    w.Codebook(0, cells2, cells4);
    for (int k = 0; k < 2; k++) {
        vxRoqFrame f;
        // Four 8x8 blocks cover the 16x16 picture. Each takes code 2 and one byte that picks a
        // large cell, which is drawn at double size.
        for (int cell = 0; cell < 4; cell++) {
            f.Code(2);
            f.Byte(cell);
        }
        w.Chunk(0x1011, 0, f.data);
    }
    w.End();
    return w.bytes;
}

TEST_F(RenderToolCommandsTest, TestVideoShowsTheScratchImageAndPlaysItsSound) {
    files.Add("video/intro.roq", ShortVideo());
    // The view's time is in milliseconds and the start time of the video in seconds, hence 2.5
    // below.
    tr.primaryRenderView.time = 2500;
    const struct {
        const char* line;
        const char* sound;
    } cases[] = {
        {"testVideo video/intro.roq", "video/intro.wav"},
        {"testVideo intro.roq sound/music/theme.ogg", "sound/music/theme.wav"},
    };
    // The second case starts while the first video is still set, so it also covers replacing a
    // running video.
    for (const auto& c : cases) {
        sounds.played.clear();
        EXPECT_EQ(Run(R_TestVideo_f, c.line), "16 x 16 images\n100.0 seconds of video\n") << c.line;
        ASSERT_NE(tr.testVideo, nullptr) << c.line;
        ASSERT_NE(tr.testImage, nullptr) << c.line;
        EXPECT_EQ(std::string(tr.testImage->name.c_str()), "_scratch");
        EXPECT_FLOAT_EQ(tr.testVideoStartTime, 2.5f);
        // Has to stop the test on failure, since the next lines read the first element.
        ASSERT_EQ(sounds.played.size(), 1u) << c.line;
        EXPECT_EQ(sounds.played[0].first, c.sound);
        EXPECT_EQ(sounds.played[0].second, -1);
    }
    // "testImage" without arguments ends the video too.
    Run(R_TestImage_f, "testImage");
    EXPECT_EQ(tr.testVideo, nullptr);
    EXPECT_EQ(tr.testImage, nullptr);
}

TEST_F(RenderToolCommandsTest, TestVideoWithoutAFrameLeavesNothing) {
    files.Add("video/broken.roq", vxRoqBytes{0x84, 0x10, 0xFF, 0xFF});
    // No argument, a file that does not exist, and a file too short to hold a frame all end the
    // same way, with no message.
    for (const char* line : {"testVideo", "testVideo missing.roq", "testVideo video/broken.roq"}) {
        // An image is showing beforehand, so the null check proves that a failed video also takes
        // the old image away.
        tr.testImage = imageManager->defaultImage;
        sounds.played.clear();
        EXPECT_EQ(Run(R_TestVideo_f, line), "") << line;
        EXPECT_EQ(tr.testVideo, nullptr) << line;
        EXPECT_EQ(tr.testImage, nullptr) << line;
        EXPECT_TRUE(sounds.played.empty()) << line;
    }
}

TEST_F(RenderToolCommandsTest, BenchmarkAndReloadSurfaceNeedAPrimaryView) {
    ToolTraceWorld world;
    // The world is present and only the view is missing, so it is the view that stops both
    // commands.
    tr.primaryWorld = &world;
    EXPECT_EQ(Run(R_Benchmark_f, "benchmark"), "No primaryView for benchmarking\n");
    EXPECT_EQ(Run(R_ReloadSurface_f, "reloadSurface"), "");
    // The reload gave up before tracing, and the benchmark returned before it changed the screen
    // fraction.
    EXPECT_TRUE(world.starts.empty());
    EXPECT_EQ(r_screenFraction.GetInteger(), 100);
}

TEST_F(RenderToolCommandsTest, ReloadSurfaceTracesFromTheViewAndReloadsTheHitMaterial) {
    toolMaterial_t wall("textures/base/wall", 0.0f, true);
    ToolTraceWorld world;
    viewDef_t view = {};
    view.renderView.viewOrigin.Set(10, 20, 30);
    // The view is turned a quarter about z, so forward is +y. A command that ignored the axes and
    // traced along x would fail the comparison of the end points.
    view.renderView.viewAxis[0].Set(0, 1, 0);
    view.renderView.viewAxis[1].Set(-1, 0, 0);
    view.renderView.viewAxis[2].Set(0, 0, 1);
    tr.primaryWorld = &world;
    tr.primaryView = &view;

    // Nothing is hit yet, so nothing is printed or reloaded. The trace itself still takes place,
    // which is why two starts are expected further down.
    EXPECT_EQ(Run(R_ReloadSurface_f, "reloadSurface"), "");
    EXPECT_EQ(wall.record->reloads, 0);

    world.hitMaterial = wall.material.get();
    EXPECT_EQ(Run(R_ReloadSurface_f, "reloadSurface"), "Reloading textures/base/wall\n");
    EXPECT_EQ(wall.record->reloads, 1);
    ASSERT_EQ(world.starts.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        // The trace begins 16 units ahead of the eye, at y = 20 + 16 = 36, and runs 1000 units
        // further to y = 1036.
        EXPECT_TRUE(world.starts[i].Compare(vxVec3(10, 36, 30))) << i;
        EXPECT_TRUE(world.ends[i].Compare(vxVec3(10, 1036, 30))) << i;
    }
    EXPECT_EQ(world.flagsSet, 0);
    EXPECT_EQ(world.radius, 0.0f);
}

TEST_F(RenderToolCommandsTest, ReportSurfaceAreasSortsByReferencedAreaThenName) {
    toolMaterial_t big("m/big", 40960.0f, true);
    toolMaterial_t b("m/b", 8192.0f, true);
    toolMaterial_t c("M/C", 8192.0f, true);
    toolMaterial_t a2("m/a2", 8192.0f, true);
    toolMaterial_t a1("m/a1", 8192.9f, true);  // the key is truncated: ties with the others
    toolMaterial_t empty("m/empty", 0.0f, true);
    toolMaterial_t unused("m/unused", 100000.0f, false);  // never referenced: sorts with the empty ones
    ToolMaterialDecls decls;
    // Declared after the declaration manager it installs, so it is destroyed first.
    vxScopedGlobal<vxDeclManager> installDecls(declManager, &decls);

    EXPECT_EQ(Run(R_ReportSurfaceAreas_f, "reportSurfaceAreas"), "");
    // A material with no area is left out even when it is the only one, so the report stays empty.
    decls.materials = {&empty};
    EXPECT_EQ(Run(R_ReportSurfaceAreas_f, "reportSurfaceAreas"), "");

    // The order is ascending and the printed figure is the area divided by 4096 and cut: 40960
    // gives 10, 8192 gives 2 and 100000 gives 24. The unreferenced material prints 24 but sorts as
    // 0 and so comes first. Ties go by name without regard to case, which puts M/C after m/b.
    decls.materials = {&big, &b, &c, &a2, &a1, &empty, &unused};
    EXPECT_EQ(Run(R_ReportSurfaceAreas_f, "reportSurfaceAreas"),
              "     24 m/unused\n"
              "      2 m/a1\n"
              "      2 m/a2\n"
              "      2 m/b\n"
              "      2 M/C\n"
              "     10 m/big\n");
    // Holds for all three runs: listing areas must not cause materials to be parsed.
    EXPECT_FALSE(decls.forcedParse);
}

TEST_F(RenderToolCommandsTest, ReportImageDuplicationFindsEqualPixelsUnderOtherNames) {
    files.Add("a.tga", PlainTGA(4, 4, 32, true));
    files.Add("b.tga", PlainTGA(4, 4, 32, true));
    files.Add("flipped.tga", PlainTGA(4, 4, 32, false));
    files.Add("c.tga", PlainTGA(4, 4, 24, true));
    AddListed("a.tga", 4, 4);
    AddListed("A.TGA", 4, 4);                            // same name: not a duplicate
    AddListed("b.tga", 4, 4);                            // a's pixels: the one collision
    AddListed("c.tga", 4, 4);                            // opaque copy of the pattern: other alpha
    AddListed("flipped.tga", 4, 4)->imageHash = 8;       // other hash: never compared
    AddListed("d.tga", 4, 4)->generator = R_WhiteImage;  // generated: skipped
    AddListed("missing.tga", 4, 4);                      // nothing to read: no pixels, no match
    AddListed("e.tga", 4, 4)->defaulted = true;          // fell back to the default: skipped
    AddListed("small.tga", 2, 2);                        // other stored size: never compared
    toolSession.updates = 0;
    // The total of 9 counts each listed image, the skipped ones included. In the line for a match
    // the later image is named first.
    EXPECT_EQ(Run(R_ReportImageDuplication_f, "reportImageDuplication"),
              "Images with duplicated contents:\n"
              "b.tga == a.tga\n"
              "1 / 9 collisions\n");
    EXPECT_EQ(toolSession.updates, 1);
    // The pixels loaded for the comparisons have all been released, also after the file that could
    // not be read.
    EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
}

// The commands as registered: handler, cheat flag and description.
class ToolCommandRegistry : public vxCmdSystemDouble {
public:
    // The description is copied into a string, so the record does not depend on how long the
    // caller's text lives.
    struct command_t {
        cmdHandlerFn handler;
        int flags;
        std::string description;
    };
    std::map<std::string, command_t> commands;
    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn) override {
        // A name registered twice keeps only its last entry.
        commands[name] = {handler, flags, description};
    }
};

TEST(RenderToolCommandsRegistrationTest, EachCommandRunsItsHandler) {
    // Lives outside the block because the checks below read it after the installation has ended.
    ToolCommandRegistry registry;
    {
        vxScopedGlobal<vxCmdSystem> install(cmdSystem, &registry);
        R_RegisterRenderCommands();
    }
    const struct {
        const char* name;
        cmdHandlerFn handler;
        bool cheat;
        const char* description;
    } cases[] = {
        {"sizeUp", R_SizeUp_f, false, "makes the rendered view larger"},
        {"sizeDown", R_SizeDown_f, false, "makes the rendered view smaller"},
        {"touchGui", R_TouchGui_f, false, "touches a gui"},
        {"testImage", R_TestImage_f, true, "displays the given image centered on screen"},
        {"testVideo", R_TestVideo_f, true, "displays the given cinematic"},
        {"benchmark", R_Benchmark_f, false, "benchmark"},
        {"reportSurfaceAreas", R_ReportSurfaceAreas_f, false, "lists all used materials sorted by surface area"},
        {"reportImageDuplication", R_ReportImageDuplication_f, false, "checks all referenced images for duplications"},
        {"reloadSurface", R_ReloadSurface_f, false, "reloads the decl and images for selected surface"},
    };
    // Only the expected names are looked up, so a further command in the registry does not fail
    // the test.
    for (const auto& c : cases) {
        auto it = registry.commands.find(c.name);
        ASSERT_NE(it, registry.commands.end()) << c.name;
        EXPECT_EQ(it->second.handler, c.handler) << c.name;
        // Single bits are tested, which leaves a command free to carry other flags as well.
        EXPECT_EQ((it->second.flags & CMDF_CHEAT) != 0, c.cheat) << c.name;
        EXPECT_NE(it->second.flags & CMDF_RENDERER, 0) << c.name;
        EXPECT_EQ(it->second.description, c.description) << c.name;
    }
}

// Renders an empty world for just over a second per measurement: about twelve seconds.
class RenderBenchmarkTest : public RenderSystemTest {};

TEST_F(RenderBenchmarkTest, TenFractionsThenSingleTriangleAndNoContext) {
    vxRenderWorldDouble world;
    viewDef_t view = {};
    tr.primaryWorld = &world;
    tr.primaryView = &view;
    tr.primaryRenderView = renderView_t();
    // Starts away from 100, so the check at the end shows that the command sets 100 itself and
    // does not merely leave the value alone.
    r_screenFraction.SetInteger(50);
    glConfig.vidWidth = 640;
    glConfig.vidHeight = 480;
    testCommon.Reset();
    R_Benchmark_f(vxCmdArgs());
    // View and world are locals of this test, so the global pointers must be cleared before they
    // go out of scope.
    tr.primaryView = nullptr;
    tr.primaryWorld = nullptr;

    const std::vector<std::string> lines = Lines(testCommon.printed, "");
    // Ten screen fractions, one run with a single triangle and one without a context.
    ASSERT_EQ(lines.size(), 12u) << testCommon.printed;
    // The pixel count fills exactly four characters, padded with blanks that std::stoi skips.
    const std::regex kpix("kpix: (....)  msec:( *[0-9]+\\.[0-9]) fps:( *[0-9]+\\.[0-9])");
    for (int i = 0; i < 10; i++) {
        const int fraction = 100 - 10 * i;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, kpix)) << lines[i];
        // Width and height both scale with the percentage, so the count goes with its square, in
        // thousands: 307200 pixels give 307 at 100 percent, 76 at 50 and 3 at 10. The fraction is
        // cut, not rounded.
        EXPECT_EQ(std::stoi(m[1].str()), static_cast<int>(640.0 * 480.0 * 1e-7 * fraction * fraction)) << lines[i];
        EXPECT_GT(std::stod(m[3].str()), 0.0) << lines[i];
    }
    EXPECT_EQ(lines[0].substr(0, 10), "kpix:  307");
    EXPECT_EQ(lines[9].substr(0, 10), "kpix:    3");
    EXPECT_TRUE(std::regex_match(lines[10], std::regex("single tri  msec:( *[0-9]+\\.[0-9]) fps:( *[0-9]+\\.[0-9])")))
        << lines[10];
    EXPECT_TRUE(std::regex_match(lines[11], std::regex("no context  msec:( *[0-9]+\\.[0-9]) fps:( *[0-9]+\\.[0-9])")))
        << lines[11];
    EXPECT_EQ(r_screenFraction.GetInteger(), 100);
    // Both switches were turned on for the last two measurements and must not stay on for later
    // rendering.
    EXPECT_FALSE(r_singleTriangle.GetBool());
    EXPECT_FALSE(r_skipRenderContext.GetBool());
}

}  // namespace
