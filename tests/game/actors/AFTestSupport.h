// What the figure tests share: the demo model (its mesh's skeleton as a render model, its md5anims
// served from base/), a model definition "demo" over it, articulated-figure declarations parsed
// from text, and an animated entity that owns a figure and sets its animator up directly.
#ifndef VX_TESTS_GAME_ACTORS_AFTESTSUPPORT_H
#define VX_TESTS_GAME_ACTORS_AFTESTSUPPORT_H

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/Lexer.h"
#include "framework/decls/DeclAF.h"
#include "game/actors/AF.h"
#include "game/entities/AnimatedEntity.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/ModelDefDoubles.h"

const char* const AF_DEMO_FOLDER = "models/md5/demo/";
const char* const AF_DEMO_MESH = "models/md5/demo/demo.md5mesh";

// Anim numbers of the "demo" definition.
enum { AF_DEMO_POSE = 1, AF_DEMO_IDLE = 2 };

inline std::string AFReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mesh's skeleton with its pose made parent-relative; the mesh turns no joint.
inline vxFigureModel* AFDemoModel(const std::string& meshText) {
    vxLexer lex(meshText.c_str(), static_cast<int>(meshText.size()), "demo.md5mesh", LEXER_ALLOW_PATH_NAMES);
    lex.SkipUntilString("joints");
    lex.ExpectTokenString("{");
    std::vector<std::string> names;
    std::vector<int> parents;
    std::vector<vxVec3> positions;
    vxToken token;
    while (lex.ReadToken(&token) && token != "}") {
        names.push_back(token.c_str());
        parents.push_back(lex.ParseInt());
        vxVec3 position;
        float quat[3];
        lex.Parse1DMatrix(3, position.ToFloatPtr());
        lex.Parse1DMatrix(3, quat);
        positions.push_back(position);
    }
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<vxJointQuat> pose;
    for (size_t i = 0; i < names.size(); i++) {
        skeleton.emplace_back(names[i].c_str(), parents[i]);
        const vxVec3 t = parents[i] >= 0 ? positions[i] - positions[parents[i]] : positions[i];
        pose.push_back(PoseJoint(t.x, t.y, t.z, 0, 0, 0));
    }
    return new vxFigureModel(AF_DEMO_MESH, skeleton, pose);
}

inline std::string AFDemoDefinition(bool withPose = true) {
    std::string body = "{\n    mesh models/md5/demo/demo.md5mesh\n";
    if (withPose) {
        body += "    anim af_pose models/md5/demo/af_pose.md5anim\n";
    }
    body += "    anim idle models/md5/demo/idle.md5anim\n}\n";
    return body;
}

// Model definitions as the anim doubles hold them, plus figure declarations by name.
class vxAFDecls : public vxModelDeclsDouble {
public:
    // Parses the figure text as the declaration manager would; the declaration even when broken.
    vxDeclAF* DefineFigure(const char* name, const std::string& text) {
        std::unique_ptr<vxDeclAF> decl(new vxDeclAF);
        std::unique_ptr<vxDeclRecordDouble> record(new vxDeclRecordDouble(decl.get(), name, DECL_AF));
        record->text = text;
        decl->Parse(record->text.c_str(), static_cast<int>(record->text.size()));
        vxDeclAF* result = decl.get();
        figures[name] = std::make_pair(std::move(record), std::move(decl));
        return result;
    }
    void ClearFigures() { figures.clear(); }

    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        if (type != DECL_AF) {
            return vxModelDeclsDouble::FindType(type, name, makeDefault);
        }
        auto it = figures.find(name);
        return it == figures.end() ? nullptr : it->second.second.get();
    }

private:
    std::map<std::string, std::pair<std::unique_ptr<vxDeclRecordDouble>, std::unique_ptr<vxDeclAF>>> figures;
};

// An animated entity with a figure, its animator on a model definition, at the world origin.
class vxAFTestEntity : public vxAnimatedEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static const char* modelName;
    static vxClass* Create() { return new vxAFTestEntity; }
    vxClassRecord* GetType() const override { return type ? type : vxAnimatedEntity::GetType(); }

    vxAFTestEntity() {
        renderEntity.axis = mat3Identity;
        if (modelName) {
            animator.SetModel(modelName);
        }
        af.SetAnimator(&animator);
    }
    ~vxAFTestEntity() override {
        if (PhysicsObject() == af.GetPhysics()) {
            ReplacePhysicsObject(nullptr);
        }
    }
    vxAnimator& Animator() { return animator; }
    renderEntity_t& Render() { return renderEntity; }

    vxAF af;
};

#endif
