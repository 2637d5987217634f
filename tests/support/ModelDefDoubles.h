// Doubles for what animates a figure: a skeleton render model with a default pose, and a
// declaration manager parsing model definitions given as text (with effect and skin names).
// The animation tests, benchmarks and fuzz targets share them.
#ifndef VX_TESTS_SUPPORT_MODELDEFDOUBLES_H
#define VX_TESTS_SUPPORT_MODELDEFDOUBLES_H

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/decls/DeclParticle.h"
#include "game/anim/Anim.h"
#include "renderer/models/ModelMD5.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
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

// A pose joint from its translation and its quaternion's vector part (w made non-negative).
inline vxJointQuat PoseJoint(float tx, float ty, float tz, float qx, float qy, float qz) {
    vxJointQuat j;
    j.t = vxVec3(tx, ty, tz);
    j.q = vxQuat(qx, qy, qz, std::sqrt(std::fabs(1.0f - qx * qx - qy * qy - qz * qz)));
    return j;
}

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
        auto* record = new vxDeclRecordDouble(def, name, DECL_MODELDEF, 0, "def/figure.def");
        records[Key(DECL_MODELDEF, name)].reset(record);
        record->text = std::string("model ") + name + " " + body;
        def->Parse(record->text.c_str(), static_cast<int>(record->text.size()));
        return def;
    }
    // Particles are real particle declarations: the code that finds one casts it.
    const vxDecl* AddDecl(declType_t type, const char* name) {
        vxDecl* decl = type == DECL_PARTICLE ? new vxDeclParticle : new vxDecl;
        auto* record = new vxDeclRecordDouble(decl, name, type, 0, "def/figure.def");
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
    std::map<std::string, std::unique_ptr<vxDeclRecordDouble>> records;
};

#endif
