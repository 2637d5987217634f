// What the leg tests and benchmarks share: a two-legged skeleton (waist 40 above the origin, hips
// 4 to each side, thighs of 20 and shins of 18, feet 4 ahead on the floor) as a render model and
// a one-frame md5anim of its rest pose, a physics that stands on the ground, and a walk solver
// over a plain floor whose height differs on the left (y > 0) and the right.
#ifndef VX_TESTS_GAME_ACTORS_IKTESTSUPPORT_H
#define VX_TESTS_GAME_ACTORS_IKTESTSUPPORT_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/actors/IK.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Static.h"
#include "tests/support/ModelDefDoubles.h"

struct vxLegsJoint {
    const char* name;
    int parent;
    float x, y, z;  // from the parent
};

const vxLegsJoint LEGS_JOINTS[] = {
    {"origin", -1, 0, 0, 0},   {"waist", 0, 0, 0, 40},  {"hip_l", 1, 0, 4, 0},  {"knee_l", 2, 0, 0, -20},
    {"ankle_l", 3, 0, 0, -18}, {"foot_l", 4, 4, 0, -2}, {"hip_r", 1, 0, -4, 0}, {"knee_r", 6, 0, 0, -20},
    {"ankle_r", 7, 0, 0, -18}, {"foot_r", 8, 4, 0, -2}, {"toe_l", 5, 2, 0, 0},
};
const int LEGS_NUM_JOINTS = sizeof(LEGS_JOINTS) / sizeof(LEGS_JOINTS[0]);

inline vxFigureModel* MakeLegs() {
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<vxJointQuat> pose;
    for (const vxLegsJoint& j : LEGS_JOINTS) {
        skeleton.emplace_back(j.name, j.parent);
        pose.push_back(PoseJoint(j.x, j.y, j.z, 0, 0, 0));
    }
    return new vxFigureModel("models/legs.md5mesh", skeleton, pose);
}

// The rest pose held for that many frames, nothing animated.
inline std::string LegsAnimText(int frames = 1) {
    std::string text = "MD5Version 10\ncommandline \"\"\nnumFrames " + std::to_string(frames) + "\nnumJoints " +
                       std::to_string(LEGS_NUM_JOINTS) + "\nframeRate 24\nnumAnimatedComponents 0\nhierarchy {\n";
    char line[128];
    for (const vxLegsJoint& j : LEGS_JOINTS) {
        snprintf(line, sizeof(line), "\"%s\" %d 0 0\n", j.name, j.parent);
        text += line;
    }
    text += "}\nbounds {\n";
    for (int i = 0; i < frames; i++) {
        text += "( -10 -10 0 ) ( 10 10 60 )\n";
    }
    text += "}\nbaseframe {\n";
    for (const vxLegsJoint& j : LEGS_JOINTS) {
        snprintf(line, sizeof(line), "( %g %g %g ) ( 0 0 0 )\n", j.x, j.y, j.z);
        text += line;
    }
    text += "}\n";
    for (int i = 0; i < frames; i++) {
        text += "frame " + std::to_string(i) + " {\n}\n";
    }
    return text;
}

const char* const LEGS_DEF = "{\n    mesh models/legs.md5mesh\n    anim idle anims/legs.md5anim\n}\n";

// The walk keys of both legs.
inline void AddLegKeys(vxDict& args) {
    args.Set("ik_numLegs", "2");
    args.Set("ik_waist", "waist");
    const char* sides[2] = {"l", "r"};
    for (int i = 0; i < 2; i++) {
        const std::string n = std::to_string(i + 1);
        const std::string s = sides[i];
        args.Set(("ik_foot" + n).c_str(), ("foot_" + s).c_str());
        args.Set(("ik_ankle" + n).c_str(), ("ankle_" + s).c_str());
        args.Set(("ik_knee" + n).c_str(), ("knee_" + s).c_str());
        args.Set(("ik_hip" + n).c_str(), ("hip_" + s).c_str());
    }
}

class vxGroundedPhysics : public vxPhysics_Static {
public:
    bool grounded = true;
    bool HasGroundContacts() const override { return grounded; }
};

// A floor at floorLeft under y > 0 and floorRight elsewhere; traces run along z.
class vxFloorWalk : public vxIK_Walk {
public:
    float floorLeft = 0.0f;
    float floorRight = 0.0f;
    int traces = 0;

    bool Measure(vxEntity* ent) { return Init(ent, "idle", vxVec3(0, 0, 0)); }
    const vxVec3& HipForward(int leg) const { return hipForward[leg]; }
    const vxMat3& UpperLegToHipJoint(int leg) const { return upperLegToHipJoint[leg]; }
    bool HasFootModel() const { return footModel != nullptr; }
    float Smoothing() const { return smoothing; }
    float WaistSmoothing() const { return waistSmoothing; }

protected:
    void TraceFloor(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis) override {
        traces++;
        const float floor = start.y > 0.0f ? floorLeft : floorRight;
        results = vxTraceResult();
        results.endAxis = axis;
        if (start.z <= floor) {
            results.fraction = 0.0f;
            results.endpos = start;
        } else if (end.z >= floor) {
            results.fraction = 1.0f;
            results.endpos = end;
        } else {
            results.fraction = (start.z - floor) / (start.z - end.z);
            results.endpos = start + results.fraction * (end - start);
            results.endpos.z = floor;
        }
    }
};

#endif
