// The shipped two rooms loaded for golden frames: the map comes through the session stand-in's
// "map" loading into a real render world, with the shipped materials and images served from
// base/, drawn in the golden window from the player start or any other view.
#ifndef VX_TESTS_RENDERER_TWOROOMSFIXTURE_H
#define VX_TESTS_RENDERER_TWOROOMSFIXTURE_H

#include <dirent.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderCVars.h"
#include "renderer/TriSurf.h"
#include "system/standins/SessionStandin.h"
#include "tests/renderer/GoldenFrameFixture.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/MaterialTestSupport.h"

// Draws the two rooms through a real render world from files read under base/. The fixture fills
// the memory file system and the declaration texts first, then starts GL, the managers and the map
// load, during which materials are made from those texts as they are looked up. Each picture then
// runs from BeginFrame through RenderScene to GoldenFrame_Finish.
inline const std::string baseFolder = VX_TEST_DATA "/../../base/";

// A file that cannot be opened fails the test but does not stop it, and gives no bytes.
inline vxBytes ReadBase(const std::string& name) {
    std::ifstream in(baseFolder + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Materials parsed on first use from the declarations of the shipped files.
class vxShippedMaterials : public vxMaterialDeclsDouble {
public:
    // Cuts a file into one text per outermost brace pair, keyed by name. For "textures/a", a
    // newline and a body holding one nested stage, the depth goes 1, 2, 1, 0, so the stage's own
    // braces do not end the text.
    void AddFile(const std::string& name) {
        const vxBytes bytes = ReadBase(name);
        const std::string text(bytes.begin(), bytes.end());
        size_t at = 0;
        while ((at = text.find('{', at)) != std::string::npos) {
            // The declaration's name is the last word before its brace.
            size_t nameEnd = text.find_last_not_of(" \t\r\n", at - 1);
            // Finds the blank before the name. Any word ahead of that blank, such as a type, is
            // left out of the text.
            size_t nameStart = text.find_last_of(" \t\r\n", nameEnd);
            // No blank before the name means that it starts the file.
            nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
            int depth = 0;
            size_t end = at;
            for (; end < text.size(); end++) {
                depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            // A name declared again replaces the earlier text, so the last file added wins as long
            // as the material has not been made yet.
            texts[text.substr(nameStart, nameEnd + 1 - nameStart)] = text.substr(nameStart, end + 1 - nameStart);
            at = end + 1;
        }
    }
    // Gives the same pointer for a name each time, because the made material stays in the map that
    // owns it. An unknown name gives null and is noted in missing, once for each lookup.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        auto found = materials.find(name);
        if (found != materials.end()) {
            return found->second->material.get();
        }
        auto text = texts.find(name);
        if (text == texts.end()) {
            missing += std::string(name) + " ";
            return nullptr;
        }
        materials[name].reset(new vxTestMaterial(text->second, name));
        return materials[name]->material.get();
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, std::unique_ptr<vxTestMaterial>> materials;
    std::string missing;
};

class TwoRoomsFixture : public GoldenFrameTest {
protected:
    void SetUp() override {
        for (const char* name :
             {"maps/two_rooms.proc", "maps/two_rooms.map", "textures/demo/wall.png", "textures/demo/floor.tga"}) {
            files.Add(name, ReadBase(name));
        }
        // The interaction programs load at the GL start.
        if (DIR* programs = opendir((baseFolder + "glprogs").c_str())) {
            while (const dirent* entry = readdir(programs)) {
                // Passes over "." and "..", which readdir also lists, along with hidden files.
                if (entry->d_name[0] != '.') {
                    const std::string name = std::string("glprogs/") + entry->d_name;
                    files.Add(name, ReadBase(name));
                }
            }
            closedir(programs);
        }
        decls.AddFile("materials/two_rooms.mtr");
        decls.AddFile("materials/engine.mtr");
        // Everything served from memory has to be added above this call, since GL start-up already
        // reads the programs.
        GoldenFrameTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // As the shipped default.cfg has it.
        savedShadows = r_shadows.GetBool();
        r_shadows.SetBool(true);
        imageManager->Init();
        R_InitTriSurfData();
        renderModelManager->Init();
        ASSERT_TRUE(sessionStandin.LoadMap("two_rooms")) << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        // A material that was looked up without a declaration shows here by name, rather than just
        // as a wrong picture later.
        EXPECT_EQ(decls.missing, "");
    }
    void TearDown() override {
        r_shadows.SetBool(savedShadows);
        sessionStandin.UnloadMap();
        // The pointers handed out by FindMaterial end here, so the map that uses them is unloaded
        // first, while the image manager is still up.
        decls.materials.clear();
        renderModelManager->Shutdown();
        imageManager->Shutdown();
        GoldenFrameTest::TearDown();
        // After the GL shutdown, which frees the last frame's surfaces.
        R_ShutdownTriSurfData();
    }
    vxFrame DrawFromThePlayerStart() { return DrawFrom(sessionStandin.view); }
    // The view is taken by value, so setting the time leaves the session's own view unchanged.
    vxFrame DrawFrom(renderView_t view) {
        view.time = goldenFrameTime;
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        sessionStandin.world->RenderScene(&view);
        return GoldenFrame_Finish();
    }

    bool savedShadows = false;
    vxMemoryFileSystem files;
    vxShippedMaterials decls;
    // Installed when the fixture is constructed, before SetUp runs, and destroyed before the
    // doubles declared above.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
};

#endif
