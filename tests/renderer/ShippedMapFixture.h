// The two rooms drawn in the golden window through a chosen back end: the map (a copy laid along
// X, under tests/data) comes through the shipped-map session's loading into a real render world, with the shipped
// materials, images and ARB and GLSL program files served from base/, and materials of a
// test's own added beside them. ShippedMapTest loads the map when the test asks;
// TwoRoomsFixture loads it before every test.
#ifndef VX_TESTS_RENDERER_SHIPPEDMAPFIXTURE_H
#define VX_TESTS_RENDERER_SHIPPEDMAPFIXTURE_H

#include <dirent.h>

#include <cstring>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "core/geometry/MapFile.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/GoldenFrameFixture.h"
#include "tests/renderer/ShippedMapSession.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/GameDouble.h"

inline const std::string& ShippedBaseFolder() {
    static const std::string folder = VX_TEST_DATA "/../../base/";
    return folder;
}

inline vxBytes ReadShipped(const std::string& name) {
    std::ifstream in(ShippedBaseFolder() + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline vxBytes ReadAlongX(const std::string& name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Materials parsed on first use from declaration texts: the shipped files' and a test's own.
class vxShippedMaterialDecls : public vxMaterialDeclsDouble {
public:
    void AddFile(const std::string& name) {
        const vxBytes bytes = ReadShipped(name);
        AddText(std::string(bytes.begin(), bytes.end()));
    }
    void AddText(const std::string& text) {
        size_t at = 0;
        while ((at = text.find('{', at)) != std::string::npos) {
            // The declaration's name is the last word before its brace.
            const size_t nameEnd = text.find_last_not_of(" \t\r\n", at - 1);
            size_t nameStart = text.find_last_of(" \t\r\n", nameEnd);
            nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
            int depth = 0;
            size_t end = at;
            for (; end < text.size(); end++) {
                depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            texts[text.substr(nameStart, nameEnd + 1 - nameStart)] = text.substr(nameStart, end + 1 - nameStart);
            at = end + 1;
        }
    }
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

// A game without entities, whose local player sees the map from its player start: what the
// shipped-map session's screen update draws.
class vxPlayerStartGame : public vxGameDouble {
public:
    bool DrawClientView(int) override {
        if (!shippedMap.world) {
            return false;
        }
        renderView_t view = shippedMap.view;
        shippedMap.world->RenderScene(&view);
        return true;
    }
};

class ShippedMapTest : public GoldenFrameTest {
protected:
    // Before SetUp: the back end the frames are drawn through.
    std::string renderer = "arb2";

    void SetUp() override {
        // The two rooms as they were laid along X: the views and coordinates of the render tests
        // are the renderer's own and do not follow the shipped map when it is laid out again.
        files.Add("maps/two_rooms.proc", ReadAlongX("maps/proc/two_rooms_along_x.proc"));
        files.Add("maps/two_rooms.map", ReadAlongX("maps/two_rooms_along_x.map"));
        for (const char* name : {"textures/demo/wall.png", "textures/demo/floor.tga"}) {
            files.Add(name, ReadShipped(name));
        }
        // The program files load at the GL start.
        AddFolder("glprogs");
        AddFolder("glslprogs");
        decls.AddFile("materials/two_rooms.mtr");
        // The along-X rooms' hand-made divider shadow: a caster that draws nothing.
        decls.AddText("textures/two_rooms/shadowcaster\n{\n\tqer_editorimage\t_black\n\tforceShadows\n}\n");
        decls.AddFile("materials/engine.mtr");
        savedRenderer = cvarSystem->GetCVarString("r_renderer");
        cvarSystem->SetCVarString("r_renderer", renderer.c_str());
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
    }
    void TearDown() override {
        if (!IsSkipped()) {
            r_shadows.SetBool(savedShadows);
            shippedMap.UnloadMap();
            decls.materials.clear();
            renderModelManager->Shutdown();
            imageManager->Shutdown();
        }
        GoldenFrameTest::TearDown();
        // After the GL shutdown, which frees the last frame's surfaces.
        R_ShutdownTriSurfData();
        cvarSystem->SetCVarString("r_renderer", savedRenderer.c_str());
    }
    void AddFolder(const std::string& folder) {
        if (DIR* entries = opendir((ShippedBaseFolder() + folder).c_str())) {
            while (const dirent* entry = readdir(entries)) {
                if (entry->d_name[0] != '.') {
                    const std::string name = folder + "/" + entry->d_name;
                    files.Add(name, ReadShipped(name));
                }
            }
            closedir(entries);
        }
    }
    bool LoadTwoRooms() {
        const bool loaded = shippedMap.LoadMap("two_rooms");
        EXPECT_TRUE(loaded) << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        EXPECT_EQ(decls.missing, "");
        if (loaded) {
            AddMapLights("maps/two_rooms.map");
        }
        return loaded;
    }
    // The null game spawns no light entities, so the map's point lights go in as plain lights.
    void AddMapLights(const char* mapPath) {
        vxMapFile mapFile;
        ASSERT_TRUE(mapFile.Parse(mapPath));
        for (int i = 0; i < mapFile.GetNumEntities(); i++) {
            const vxDict& epairs = mapFile.GetEntity(i)->epairs;
            if (vxStr::CompareNoCase(epairs.GetString("classname"), "light") != 0) {
                continue;
            }
            renderLight_t light;
            memset(&light, 0, sizeof(light));
            light.axis.Identity();
            light.pointLight = true;
            epairs.GetVector("origin", "0 0 0", light.origin);
            epairs.GetVector("light_radius", "300 300 300", light.lightRadius);
            vxVec3 color;
            epairs.GetVector("_color", "1 1 1", color);
            light.shaderParms[SHADERPARM_RED] = color.x;
            light.shaderParms[SHADERPARM_GREEN] = color.y;
            light.shaderParms[SHADERPARM_BLUE] = color.z;
            light.shaderParms[SHADERPARM_ALPHA] = 1.0f;
            shippedMap.world->AddLightDef(&light);
        }
        shippedMap.world->GenerateAllInteractions();
    }
    vxFrame DrawFrom(renderView_t view) {
        view.time = goldenFrameTime;
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        shippedMap.world->RenderScene(&view);
        return GoldenFrame_Finish();
    }

    bool savedShadows = false;
    std::string savedRenderer;
    // The screen update draws through the game; these frames are the renderer's alone.
    vxPlayerStartGame nullGame;
    vxScopedGlobal<vxGame> installGame{game, &nullGame};
    vxMemoryFileSystem files;
    vxShippedMaterialDecls decls;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
};

// The two rooms loaded at the start of every test, drawn from the player start or any other view.
class TwoRoomsFixture : public ShippedMapTest {
protected:
    void SetUp() override {
        ShippedMapTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(LoadTwoRooms());
    }
    vxFrame DrawFromThePlayerStart() { return DrawFrom(shippedMap.view); }
};

// Mean of the three colour channels over a rectangle of the frame, 0..255.
inline int MeanFrameBrightness(const vxFrame& f, int x1, int y1, int x2, int y2) {
    int sum = 0;
    for (int y = y1; y < y2; y++) {
        for (int x = x1; x < x2; x++) {
            sum += f.At(x, y)[0] + f.At(x, y)[1] + f.At(x, y)[2];
        }
    }
    return sum / ((x2 - x1) * (y2 - y1) * 3);
}

#endif
