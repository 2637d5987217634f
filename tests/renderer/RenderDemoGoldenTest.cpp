// A render demo of the shipped two rooms, recorded through the session stand-in while a box and
// the light move and the doorway's portal closes, and played back into a fresh world: every
// played frame is the recorded frame, pixel for pixel.
#include <dirent.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderCVars.h"
#include "renderer/TriSurf.h"
#include "system/standins/SessionStandin.h"
#include "tests/renderer/GoldenFrameFixture.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/MaterialTestSupport.h"
#include "tests/renderer/RenderDefsTestSupport.h"

namespace {

// Records four frames of a two-room map into a demo, plays it back and requires the same pixels.
// SetUp copies maps, textures and GL programs from the base folder into the file system double,
// reads the material declarations, brings up OpenGL, images, surface data and models, and then
// loads the map and adds a box model. The test records while it changes the box, light and portal,
// stops, and replays from the written demo. Both passes go through Draw, so any difference in
// pixels comes from the state that was played back.
const std::string baseFolder = VX_TEST_DATA "/../../base/";
const char* const demoName = "demos/two_rooms.demo";

// A file that cannot be opened fails the test by name but does not stop it; the caller then gets
// an empty block.
vxBytes ReadBase(const std::string& name) {
    std::ifstream in(baseFolder + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped materials, each parsed from its declaration on first use.
class vxShippedMaterials : public vxMaterialDeclsDouble {
public:
    // Cuts a declaration file at its outermost braces. The name is the last word before an opening
    // brace, and the stored text runs from that name to the matching closing brace. Braces are
    // counted wherever they stand, so they must balance. For "a/b { { } }" the key is "a/b" and
    // the text is the whole string.
    void AddFile(const std::string& name) {
        const vxBytes bytes = ReadBase(name);
        const std::string text(bytes.begin(), bytes.end());
        size_t at = 0;
        while ((at = text.find('{', at)) != std::string::npos) {
            const size_t nameEnd = text.find_last_not_of(" \t\r\n", at - 1);
            size_t nameStart = text.find_last_of(" \t\r\n", nameEnd);
            // No blank before the name means that it starts the file.
            nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
            int depth = 0;
            size_t end = at;
            for (; end < text.size(); end++) {
                // A stage's inner brace raises the depth to 2, so only the outer closing brace
                // brings it back to 0.
                depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            texts[text.substr(nameStart, nameEnd + 1 - nameStart)] = text.substr(nameStart, end + 1 - nameStart);
            // Going on behind the closing brace keeps inner braces from being read as further
            // declarations.
            at = end + 1;
        }
    }
    // Parses on the first request and returns the same pointer afterwards. The map owns the
    // material, so the pointer holds until TearDown clears the map. A name without a declaration
    // gives null.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        auto found = materials.find(name);
        if (found != materials.end()) {
            return found->second->material.get();
        }
        auto text = texts.find(name);
        if (text == texts.end()) {
            return nullptr;
        }
        materials[name].reset(new vxTestMaterial(text->second, name));
        return materials[name]->material.get();
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, std::unique_ptr<vxTestMaterial>> materials;
};

class RenderDemoGoldenTest : public GoldenFrameTest {
protected:
    void SetUp() override {
        for (const char* name :
             {"maps/two_rooms.proc", "maps/two_rooms.map", "textures/demo/wall.png", "textures/demo/floor.tga"}) {
            files.Add(name, ReadBase(name));
        }
        if (DIR* programs = opendir((baseFolder + "glprogs").c_str())) {
            while (const dirent* entry = readdir(programs)) {
                // Leaves out the "." and ".." entries as well as hidden files.
                if (entry->d_name[0] != '.') {
                    const std::string name = std::string("glprogs/") + entry->d_name;
                    files.Add(name, ReadBase(name));
                }
            }
            closedir(programs);
        }
        // Files and declarations are in place before the base set-up, which starts OpenGL and may
        // initialise the image manager.
        decls.AddFile("materials/two_rooms.mtr");
        decls.AddFile("materials/engine.mtr");
        GoldenFrameTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) {
            return;
        }
        savedShadows = r_shadows.GetBool();
        r_shadows.SetBool(true);
        imageManager->Init();
        R_InitTriSurfData();
        renderModelManager->Init();
        ASSERT_TRUE(sessionStandin.LoadMap("two_rooms"));
        // A box of our own under a name the model manager keeps, so playback finds it again.
        vxRenderModel* model = renderModelManager->AllocModel();
        model->InitEmpty("models/demo_box");
        triSurf_t* tri = BoxTriangles(vxBounds(vxVec3(-12, -12, -12), vxVec3(12, 12, 12)));
        tri->deriveNormals = true;
        modelSurface_t surface = {0, decls.FindMaterial("textures/two_rooms/wall", true), tri};
        model->AddSurface(surface);
        model->FinishSurfaces();
        renderModelManager->AddModel(model);
        box = model;
    }
    void TearDown() override {
        // Takes things down from the users to what they use: the session first, then materials,
        // models and images. The surface data goes last, after the base tear-down.
        sessionStandin.Stop();
        r_shadows.SetBool(savedShadows);
        decls.materials.clear();
        renderModelManager->Shutdown();
        imageManager->Shutdown();
        GoldenFrameTest::TearDown();
        R_ShutdownTriSurfData();
    }
    vxFrame Draw(vxRenderWorld* world, const renderView_t& view) {
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        world->RenderScene(&view);
        return GoldenFrame_Finish();
    }

    bool savedShadows = false;
    vxRenderModel* box = nullptr;
    // The doubles are declared ahead of the scoped globals that point to them, so they are built
    // first and destroyed last.
    vxRecordingFileSystem files;
    vxShippedMaterials decls;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
};

TEST_F(RenderDemoGoldenTest, ARecordedDemoOfTheShippedMapPlaysBackPixelIdentical) {
    vxRenderWorld* world = sessionStandin.world;
    // Recording starts before the box is added, so its creation is part of the demo.
    ASSERT_TRUE(sessionStandin.StartRecordingRenderDemo(demoName));
    renderEntity_t boxEntity = EntityAt(box, vxVec3(150, 20, 12));
    const int boxHandle = world->AddEntityDef(&boxEntity);
    // A copy of the light's present parameters; the loop changes only its y and hands the whole
    // set back.
    renderLight_t light = *world->GetRenderLight(0);

    // Walking to the doorway while the box slides across the east room and the light follows it;
    // the door closes in the third frame and opens again in the fourth.
    std::vector<vxFrame> recorded;
    for (int frame = 0; frame < 4; frame++) {
        renderView_t view = sessionStandin.view;
        view.viewOrigin.x += 50.0f * frame;
        view.time = goldenFrameTime + 16 * frame;
        // The box goes through y = 20, 0, -20, -40 while the light goes through 0, -15, -30, -45.
        boxEntity.origin.y = 20.0f - 20.0f * frame;
        world->UpdateEntityDef(boxHandle, &boxEntity);
        light.origin.y = -15.0f * frame;
        world->UpdateLightDef(0, &light);
        world->SetPortalState(1, frame == 2 ? PS_BLOCK_VIEW : PS_BLOCK_NONE);
        recorded.push_back(Draw(world, view));
    }
    sessionStandin.StopRecordingRenderDemo();
    ASSERT_FALSE(files.Written(demoName).empty());
    // The frames are worth comparing: each step changed what is seen.
    for (int frame = 1; frame < 4; frame++) {
        // Without visible changes, a playback stuck on one frame could still match.
        EXPECT_GT(GoldenFrame_Compare(recorded[frame], recorded[frame - 1], 0).differing, 100) << frame;
    }

    ASSERT_TRUE(sessionStandin.StartPlayingRenderDemo(demoName));
    // With no areas to begin with, the map has to come out of the demo itself.
    EXPECT_EQ(sessionStandin.world->NumAreas(), 0) << "playback starts from a fresh, empty world";
    for (int frame = 0; frame < 4; frame++) {
        // The read comes before the draw, because the draw uses the world and demoView that the
        // read leaves. The world is fetched from the session each time, as it is not the one used
        // for recording.
        ASSERT_TRUE(sessionStandin.ReadRenderDemoFrame()) << frame;
        const vxFrame played = Draw(sessionStandin.world, sessionStandin.demoView);
        const vxFrameDifference d = GoldenFrame_Compare(played, recorded[frame], 0);
        EXPECT_EQ(d.differing, 0) << "frame " << frame << " first at " << d.firstX << "," << d.firstY;
        // One frame is also held against a stored image, since an error common to recording and
        // playback would pass the comparison above.
        if (frame == 1) {
            EXPECT_TRUE(MatchesGolden(played, "render_demo_two_rooms_played"));
        }
    }
    EXPECT_NE(testCommon.printed.find("reading a v2 render demo\n"), std::string::npos);
    // A fifth read finds no frame, and it also closes the demo and drops the world.
    EXPECT_FALSE(sessionStandin.ReadRenderDemoFrame()) << "the demo has ended";
    EXPECT_EQ(session->renderDemoIn, nullptr);
    EXPECT_EQ(sessionStandin.world, nullptr);
}

}  // namespace
