// What the model-definition and animator tests share: a six-joint figure (origin, hips, spine,
// chest, head, eyelid) as a render model, its md5anim fixtures served by path, a declaration
// manager that parses model definitions given as text, and an entity that records the events
// frame commands send it.
#ifndef VX_TESTS_GAME_ANIM_FIGURETESTSUPPORT_H
#define VX_TESTS_GAME_ANIM_FIGURETESTSUPPORT_H

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "renderer/models/ModelMD5.h"
#include "tests/game/TestEntities.h"
#include "tests/game/anim/AnimTestSupport.h"
#include "tests/support/ModelDefDoubles.h"

// A two-body ragdoll of the six-joint figure: the pelvis on the origin, the chest above it,
// joined at the spine; `extraSettings` are settings lines of its own (friction, say).
inline std::string TwoBodyRagdollText(const char* name, const char* model, const char* extraSettings = "") {
    return std::string("articulatedFigure ") + name + " {\n  settings {\n    model \"" + model + "\"\n" +
           extraSettings +
           "    totalMass 30\n"
           "    contents corpse\n"
           "    clipMask solid, corpse\n"
           "    selfCollision 0\n"
           "  }\n"
           "  body \"pelvis\" {\n"
           "    joint \"origin\"\n"
           "    mod orientation\n"
           "    model box( ( -8, -8, -8 ), ( 8, 8, 8 ) )\n"
           "    origin ( 0, 0, 40 )\n"
           "    density 0.2\n"
           "    containedJoints \"origin hips\"\n"
           "  }\n"
           "  body \"chest\" {\n"
           "    joint \"chest\"\n"
           "    mod orientation\n"
           "    model box( ( -4, -4, -4 ), ( 4, 4, 4 ) )\n"
           "    origin joint( \"chest\" )\n"
           "    density 0.2\n"
           "    containedJoints \"spine chest head eyelid\"\n"
           "  }\n"
           "  ballAndSocketJoint \"waist\" {\n"
           "    body1 \"chest\"\n"
           "    body2 \"pelvis\"\n"
           "    anchor joint( \"spine\" )\n"
           "  }\n"
           "}\n";
}

// The figure the fixtures animate; its default pose is their base frame.
inline vxFigureModel* MakeFigure(const char* name = "models/figure.md5mesh") {
    return new vxFigureModel(
        name, {{"origin", -1}, {"hips", 0}, {"spine", 1}, {"chest", 2}, {"head", 3}, {"eyelid", 4}},
        {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 40, 0, 0, 0), PoseJoint(0, 0, 10, 0.1f, 0, 0),
         PoseJoint(0, 0, 12, 0, 0.1f, 0), PoseJoint(0, 0, 8, 0, 0, 0.05f), PoseJoint(2, 0, 3, 0, 0, 0)});
}

// The figure, its fixtures and the declaration doubles installed around each test.
class FigureTest : public AnimTest {
protected:
    FigureTest() {
        vxEvent::Init();
        vxClass::InitClasses();
        for (const char* name : {"idle1", "idle2", "walk24", "turn", "pose"}) {
            files.files[std::string("anims/") + name + ".md5anim"] =
                AnimFixture((std::string(name) + ".md5anim").c_str());
        }
        figure = MakeFigure();
        models.models["models/figure.md5mesh"] = figure;
        game.random.SetSeed(0);
    }
    ~FigureTest() override {
        decls.Clear();
        animCache.Shutdown();
        for (auto& model : models.models) {
            delete model.second;
        }
        vxEvent::Shutdown();
        vxClass::ShutdownClasses();
    }

    vxDeclModelDef* Define(const char* name, const std::string& body) { return decls.Define(name, body); }
    // The warnings since the last call, the lexer's with their file and line.
    std::vector<std::string> TakeWarnings() {
        std::vector<std::string> all = testCommon.warnings;
        all.insert(all.end(), game.warnings.begin(), game.warnings.end());
        testCommon.warnings.clear();
        game.warnings.clear();
        return all;
    }

    vxFigureModel* figure;
    vxModelManagerDouble models;
    vxScopedGlobal<vxRenderModelManager> modelsSwap{renderModelManager, &models};
    vxModelDeclsDouble decls;
    vxScopedGlobal<vxDeclManager> declsSwap{declManager, &decls};
};

#endif
