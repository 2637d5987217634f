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
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ModelManagerDouble.h"

// A skeleton with a default pose (parent-relative, as the mesh stores it).
class vxFigureModel : public vxModelDouble {
public:
    std::vector<vxMD5Joint> joints;
    std::vector<vxJointQuat> pose;
    bool defaulted = false;

    vxFigureModel(const char* modelName, const std::vector<std::pair<const char*, int>>& skeleton,
                  const std::vector<vxJointQuat>& defaultPose)
        : joints(skeleton.size()), pose(defaultPose) {
        name = modelName;
        for (size_t i = 0; i < skeleton.size(); i++) {
            joints[i].name = skeleton[i].first;
            joints[i].parent = skeleton[i].second >= 0 ? &joints[skeleton[i].second] : nullptr;
        }
    }
    bool IsDefaultModel() const override { return defaulted; }
    int NumJoints() const override { return static_cast<int>(joints.size()); }
    const vxMD5Joint* GetJoints() const override { return joints.empty() ? nullptr : joints.data(); }
    const vxJointQuat* GetDefaultPose() const override { return pose.empty() ? nullptr : pose.data(); }
    jointHandle_t GetJointHandle(const char* jointName) const override {
        for (size_t i = 0; i < joints.size(); i++) {
            if (vxStr::CompareNoCase(joints[i].name.c_str(), jointName) == 0) {
                return static_cast<jointHandle_t>(i);
            }
        }
        return INVALID_JOINT;
    }
    const char* GetJointName(jointHandle_t handle) const override {
        return handle >= 0 && handle < NumJoints() ? joints[handle].name.c_str() : "";
    }
    vxBounds Bounds(const renderEntity_t* = nullptr) const override {
        return vxBounds(vxVec3(-8, -8, 0), vxVec3(8, 8, 64));
    }
};

inline vxJointQuat PoseJoint(float tx, float ty, float tz, float qx, float qy, float qz) {
    vxJointQuat j;
    j.t = vxVec3(tx, ty, tz);
    j.q = vxQuat(qx, qy, qz, std::sqrt(std::fabs(1.0f - qx * qx - qy * qy - qz * qz)));
    return j;
}

// The figure the fixtures animate; its default pose is their base frame.
inline vxFigureModel* MakeFigure(const char* name = "models/figure.md5mesh") {
    return new vxFigureModel(
        name, {{"origin", -1}, {"hips", 0}, {"spine", 1}, {"chest", 2}, {"head", 3}, {"eyelid", 4}},
        {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 40, 0, 0, 0), PoseJoint(0, 0, 10, 0.1f, 0, 0),
         PoseJoint(0, 0, 12, 0, 0.1f, 0), PoseJoint(0, 0, 8, 0, 0, 0.05f), PoseJoint(2, 0, 3, 0, 0, 0)});
}

// A declaration record that defaults as the manager does: free, then parse the default text.
class vxModelDefRecord : public vxDeclBase {
public:
    vxModelDefRecord(vxDecl* object, const char* declName, int declType)
        : typed(object), name(declName), type(declType) {
        typed->record = this;
    }
    const char* GetName() const override { return name.c_str(); }
    int GetType() const override { return type; }
    vxDeclState GetState() const override { return state; }
    bool IsImplicit() const override { return false; }
    bool IsValid() const override { return true; }
    void Invalidate() override {}
    void Reload() override {}
    void EnsureNotPurged() override {}
    int Index() const override { return 0; }
    int GetLineNum() const override { return 1; }
    const char* GetFileName() const override { return "def/figure.def"; }
    void GetText(char* out) const override { strcpy(out, text.c_str()); }
    int GetTextLength() const override { return static_cast<int>(text.size()); }
    void SetText(const char* newText) override { text = newText; }
    bool ReplaceSourceFileText() override { return false; }
    bool SourceFileChanged() const override { return false; }
    void MakeDefault() override {
        state = DEFAULTED;
        typed->FreeData();
        const char* body = typed->DefaultDefinition();
        typed->Parse(body, static_cast<int>(strlen(body)));
    }
    bool EverReferenced() const override { return true; }
    bool SetDefaultText() override { return false; }
    const char* DefaultDefinition() const override { return "{}"; }
    bool Parse(const char*, int) override { return true; }
    void FreeData() override {}
    size_t Size() const override { return 0; }
    void List() const override {}
    void Print() const override {}

    vxDecl* typed;
    std::string name;
    int type;
    std::string text;
    vxDeclState state = PARSED;
};

// Model definitions by name, parsed from text; effect and skin declarations by a set of names.
class vxModelDeclsDouble : public vxDeclManagerDouble {
public:
    ~vxModelDeclsDouble() override { Clear(); }

    void Clear() {
        for (auto& entry : records) {
            delete entry.second->typed;
        }
        records.clear();
    }

    // Parses "model <name> <body>"; the definition's state tells whether it defaulted.
    vxDeclModelDef* Define(const char* name, const std::string& body) {
        auto* def = new vxDeclModelDef;
        auto* record = new vxModelDefRecord(def, name, DECL_MODELDEF);
        records[Key(DECL_MODELDEF, name)].reset(record);
        record->text = std::string("model ") + name + " " + body;
        def->Parse(record->text.c_str(), static_cast<int>(record->text.size()));
        return def;
    }
    const vxDecl* AddDecl(declType_t type, const char* name) {
        auto* decl = new vxDecl;
        auto* record = new vxModelDefRecord(decl, name, type);
        records[Key(type, name)].reset(record);
        return decl;
    }

    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        auto it = records.find(Key(type, name));
        return it == records.end() ? nullptr : it->second->typed;
    }
    const vxDeclSkin* FindSkin(const char* name, bool) override {
        return skins.count(name) ? reinterpret_cast<const vxDeclSkin*>(&skins) : nullptr;
    }

    std::set<std::string> skins;

private:
    static std::string Key(int type, const char* name) { return std::to_string(type) + ":" + name; }
    std::map<std::string, std::unique_ptr<vxModelDefRecord>> records;
};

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
