// The articulated figure of an entity: a 20-body chain figure posed from the animator's frame and
// written back into its figure pose, beside the same transforms in a glm loop; the figure loaded
// from its declaration (anim frame, trace models, masses, clip models, joints) beside ODE making
// the same boxes, masses, collision boxes and ball joints.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifdef VX_HAVE_GLM
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#endif
#ifdef VX_HAVE_ODE
#include <ode/ode.h>
#endif

#include "core/simd/Simd.h"
#include "framework/files/FileSystem.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/anim/Anim.h"
#include "renderer/ModelManager.h"
#include "tests/game/actors/AFTestAccess.h"
#include "tests/game/actors/AFTestSupport.h"
#include "tests/support/MemoryFiles.h"

vxClassRecord* vxAFTestEntity::type = nullptr;
const vxEventCallback vxAFTestEntity::eventCallbacks[] = {{nullptr, {nullptr, 0}}};
const char* vxAFTestEntity::modelName = nullptr;

namespace {

const int CHAIN_BODIES = 20;
const int CHAIN_JOINTS = CHAIN_BODIES + 1;
const float BOX_HALF[3] = {1.0f, 1.0f, 0.5f};
const float CHAIN_DENSITY = 0.2f;
const int CHAIN_WALK = 2;
const int POSE_TIME = 500;

std::string JointName(int j) { return j == 0 ? std::string("origin") : "j" + std::to_string(j); }

// Every joint of the chain turns and moves, frame after frame.
std::string ChainAnim(int numFrames) {
    std::string text = "MD5Version 10\ncommandline \"\"\nnumFrames " + std::to_string(numFrames) + "\nnumJoints " +
                       std::to_string(CHAIN_JOINTS) + "\nframeRate 24\nnumAnimatedComponents " +
                       std::to_string(CHAIN_JOINTS * 6) + "\nhierarchy {\n";
    char line[256];
    for (int j = 0; j < CHAIN_JOINTS; j++) {
        snprintf(line, sizeof(line), "\"%s\" %d 63 %d\n", JointName(j).c_str(), j - 1, j * 6);
        text += line;
    }
    text += "}\nbounds {\n";
    for (int f = 0; f < numFrames; f++) {
        text += "( -10 -10 0 ) ( 10 10 50 )\n";
    }
    text += "}\nbaseframe {\n";
    for (int j = 0; j < CHAIN_JOINTS; j++) {
        text += "( 0 0 2 ) ( 0 0 0 )\n";
    }
    text += "}\n";
    for (int f = 0; f < numFrames; f++) {
        text += "frame " + std::to_string(f) + " {\n";
        for (int j = 0; j < CHAIN_JOINTS; j++) {
            const float a = numFrames > 1 ? 0.02f * static_cast<float>(f + j) : 0.0f;
            snprintf(line, sizeof(line), "%.5f %.5f %.5f %.5f %.5f %.5f\n", 0.1f * a, 0.2f * a, 2.0f + 0.1f * a,
                     0.3f * std::sin(a), 0.2f * std::cos(a) * (numFrames > 1 ? 1.0f : 0.0f), 0.1f * std::sin(2 * a));
            text += line;
        }
        text += "}\n";
    }
    return text;
}

vxFigureModel* ChainModel() {
    static std::vector<std::string> names;
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<vxJointQuat> pose;
    for (int j = 0; j < CHAIN_JOINTS; j++) {
        names.push_back(JointName(j));
    }
    for (int j = 0; j < CHAIN_JOINTS; j++) {
        skeleton.push_back({names[j].c_str(), j - 1});
        pose.push_back(PoseJoint(0, 0, 2, 0, 0, 0));
    }
    return new vxFigureModel("models/chain.md5mesh", skeleton, pose);
}

// One box body per joint but the last, each holding its joint, joined to the one below.
std::string ChainFigure() {
    std::string text =
        "articulatedFigure chain_figure {\nsettings {\nmodel \"chain\"\ntotalMass 40\n"
        "contents corpse\nclipMask solid, corpse\n}\n";
    char line[512];
    for (int i = 0; i < CHAIN_BODIES; i++) {
        const std::string joint = JointName(i);
        const std::string next = JointName(i + 1);
        std::string contained = joint;
        if (i == CHAIN_BODIES - 1) {
            contained += " " + next;
        }
        snprintf(line, sizeof(line),
                 "body \"b%d\" {\njoint \"%s\"\nmod orientation\nmodel box( ( %g, %g, %g ), ( %g, %g, %g ) )\n"
                 "origin bonecenter( \"%s\", \"%s\" )\ndensity %g\ncontainedJoints \"%s\"\n}\n",
                 i, joint.c_str(), -BOX_HALF[0], -BOX_HALF[1], -BOX_HALF[2], BOX_HALF[0], BOX_HALF[1], BOX_HALF[2],
                 joint.c_str(), next.c_str(), CHAIN_DENSITY, contained.c_str());
        text += line;
    }
    for (int i = 1; i < CHAIN_BODIES; i++) {
        snprintf(line, sizeof(line),
                 "ballAndSocketJoint \"c%d\" {\nbody1 \"b%d\"\nbody2 \"b%d\"\nanchor joint( \"%s\" )\n}\n", i, i, i - 1,
                 JointName(i).c_str());
        text += line;
    }
    return text + "}\n";
}

// The doubles the figure runs against, made once; a scope installs them around one benchmark
// and puts back what the other benchmarks of the program installed.
struct vxAFBenchWorld {
    vxFuzzGame game;
    vxFuzzCollisionModels collision;
    vxMemoryFiles files;
    vxModelManagerDouble models;
    vxAFDecls decls;
    std::unique_ptr<vxFigureModel> chain{ChainModel()};
    vxAFTestEntity* entity = nullptr;

    vxAFBenchWorld() {
        if (!simdProcessor) {
            vxSIMD::Init();
        }
        files.files["anims/chain_pose.md5anim"] = ChainAnim(1);
        files.files["anims/chain_walk.md5anim"] = ChainAnim(30);
        models.models[chain->Name()] = chain.get();
    }
};

vxAFBenchWorld& World() {
    static vxAFBenchWorld* world = new vxAFBenchWorld;
    return *world;
}

class vxAFBenchScope {
public:
    vxAFBenchScope()
        : oldGame(gameLocal),
          oldCollision(collisionModelManager),
          oldFiles(fileSystem),
          oldDecls(declManager),
          oldModels(renderModelManager) {
        vxAFBenchWorld& w = World();
        gameLocal = &w.game;
        collisionModelManager = &w.collision;
        fileSystem = &w.files;
        declManager = &w.decls;
        renderModelManager = &w.models;
        if (!w.entity) {
            w.game.clip.Init();
            w.game.time = 1000;
            w.decls.Define("chain",
                           "{ mesh models/chain.md5mesh\nanim af_pose anims/chain_pose.md5anim\n"
                           "anim walk anims/chain_walk.md5anim\n}");
            w.decls.DefineFigure("chain_figure", ChainFigure());
            vxAFTestEntity::modelName = "chain";
            w.entity = new vxAFTestEntity;
            w.entity->entityNumber = 1;
            w.entity->SetName("chain_1");
            w.entity->Animator().CycleAnim(ANIMCHANNEL_ALL, CHAIN_WALK, 0, 0);
        }
    }
    ~vxAFBenchScope() {
        gameLocal = oldGame;
        collisionModelManager = oldCollision;
        fileSystem = oldFiles;
        declManager = oldDecls;
        renderModelManager = oldModels;
    }
    vxAFTestEntity* Entity() const { return World().entity; }

private:
    vxGameLocal* oldGame;
    vxCollisionModelManager* oldCollision;
    vxFileSystem* oldFiles;
    vxDeclManager* oldDecls;
    vxRenderModelManager* oldModels;
};

// Posing every body from the frame of the animator, then the bodies written back as the figure
// pose of the animator; the frame is built once, so both directions and the pose are measured.
void BM_AFPose_ours(benchmark::State& state) {
    vxAFBenchScope scope;
    vxAFTestEntity* ent = scope.Entity();
    vxAF& af = ent->af;
    if (!af.IsLoaded() && !af.Load(ent, "chain_figure")) {
        state.SkipWithError("the chain figure did not load");
        return;
    }
    af.GetPhysics()->Activate();
    for (auto _ : state) {
        vxAFTestAccess::SetPoseTime(af, -1);
        af.SetPoseFromAnim(ent, POSE_TIME);
        vxAFTestAccess::SetActive(af, true);
        benchmark::DoNotOptimize(af.UpdateAnimation());
        vxAFTestAccess::SetActive(af, false);
    }
    state.SetItemsProcessed(state.iterations() * CHAIN_BODIES);
}
BENCHMARK(BM_AFPose_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_GLM
// The same products with glm: each body from its joint and the render transform, the model
// frame from body 0, each joint back from its body, the bounds of the bodies' boxes, and the
// figure pose finished as the animator does it: the rest frame's joints in model space with the
// bodies' axes put in, then made parent-relative again as quaternions.
void BM_AFPose_glm(benchmark::State& state) {
    vxAFBenchScope scope;
    vxAFTestEntity* ent = scope.Entity();
    vxAF& af = ent->af;
    if (!af.IsLoaded() && !af.Load(ent, "chain_figure")) {
        state.SkipWithError("the chain figure did not load");
        return;
    }
    // glm's matrices are column-major: a row-vector product v * M here is M^T * v there, so
    // every matrix is stored transposed and the products run in the opposite order.
    auto toGlm = [](const vxMat3& m) {
        glm::mat3 g;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                g[r][c] = m[r][c];
            }
        }
        return g;
    };
    auto vec = [](const vxVec3& v) { return glm::vec3(v.x, v.y, v.z); };
    const int numMods = af.GetJointMods().Num();
    std::vector<glm::mat3> jointAxis(numMods), bodyAxisInJoint(numMods), bodyAxis(numMods), outAxis(numMods);
    std::vector<glm::vec3> jointOrigin(numMods), bodyOriginInJoint(numMods), bodyOrigin(numMods), outOrigin(numMods);
    std::vector<int> handles(numMods);
    vxAnimator& animator = ent->Animator();
    for (int i = 0; i < numMods; i++) {
        const vxAFJointMod& jm = af.GetJointMods()[i];
        vxVec3 o;
        vxMat3 a;
        animator.GetJointTransform(jm.jointHandle, POSE_TIME, o, a);
        jointOrigin[i] = vec(o);
        jointAxis[i] = toGlm(a);
        bodyOriginInJoint[i] = vec(jm.jointBodyOrigin);
        bodyAxisInJoint[i] = toGlm(jm.jointBodyAxis);
        handles[i] = jm.jointHandle;
    }
    const glm::vec3 renderOrigin = vec(ent->Render().origin);
    const glm::mat3 renderAxis = toGlm(ent->Render().axis);
    const glm::vec3 baseOrigin = vec(af.GetBaseOrigin());
    const glm::mat3 baseAxisT = glm::transpose(toGlm(af.GetBaseAxis()));
    const glm::vec3 half(BOX_HALF[0], BOX_HALF[1], BOX_HALF[2]);
    // The rest frame, parent-relative, and what the finished pose is made of.
    std::vector<glm::quat> restRotation(CHAIN_JOINTS), poseRotation(CHAIN_JOINTS);
    std::vector<glm::vec3> restTranslation(CHAIN_JOINTS), poseTranslation(CHAIN_JOINTS), modelTranslation(CHAIN_JOINTS);
    std::vector<glm::mat3> modelRotation(CHAIN_JOINTS);
    std::vector<int> modOfJoint(CHAIN_JOINTS, -1);
    for (int j = 0; j < CHAIN_JOINTS; j++) {
        const vxJointQuat& rest = World().chain->pose[j];
        restRotation[j] = glm::quat(rest.q.w, rest.q.x, rest.q.y, rest.q.z);
        restTranslation[j] = vec(rest.t);
    }
    for (int i = 0; i < numMods; i++) {
        if (handles[i] > 0) {
            modOfJoint[handles[i]] = i;
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < numMods; i++) {
            bodyOrigin[i] = renderOrigin + renderAxis * (jointOrigin[i] + jointAxis[i] * bodyOriginInJoint[i]);
            bodyAxis[i] = renderAxis * jointAxis[i] * bodyAxisInJoint[i];
        }
        const glm::mat3 modelAxis = bodyAxis[0] * baseAxisT;
        const glm::vec3 modelOrigin = bodyOrigin[0] - modelAxis * baseOrigin;
        const glm::mat3 modelAxisT = glm::transpose(modelAxis);
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (int i = 0; i < numMods; i++) {
            const glm::mat3 local = modelAxisT * bodyAxis[i];
            const glm::vec3 localOrigin = modelAxisT * (bodyOrigin[i] - modelOrigin);
            const glm::vec3 extent =
                glm::abs(local[0]) * half.x + glm::abs(local[1]) * half.y + glm::abs(local[2]) * half.z;
            lo = glm::min(lo, localOrigin - extent);
            hi = glm::max(hi, localOrigin + extent);
            if (handles[i] == 0) {
                continue;
            }
            outAxis[i] = local * glm::transpose(bodyAxisInJoint[i]);
            outOrigin[i] = localOrigin - outAxis[i] * bodyOriginInJoint[i];
        }
        modelRotation[0] = glm::mat3_cast(restRotation[0]);
        modelTranslation[0] = restTranslation[0];
        for (int j = 1; j < CHAIN_JOINTS; j++) {
            const int parent = j - 1;
            const int mod = modOfJoint[j];
            modelRotation[j] = mod >= 0 ? outAxis[mod] : modelRotation[parent] * glm::mat3_cast(restRotation[j]);
            modelTranslation[j] = modelTranslation[parent] + modelRotation[parent] * restTranslation[j];
        }
        poseRotation[0] = glm::quat_cast(modelRotation[0]);
        poseTranslation[0] = modelTranslation[0];
        for (int j = 1; j < CHAIN_JOINTS; j++) {
            const glm::mat3 parentT = glm::transpose(modelRotation[j - 1]);
            poseRotation[j] = glm::quat_cast(parentT * modelRotation[j]);
            poseTranslation[j] = parentT * (modelTranslation[j] - modelTranslation[j - 1]);
        }
        benchmark::DoNotOptimize(poseRotation.data());
        benchmark::DoNotOptimize(poseTranslation.data());
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CHAIN_BODIES);
}
BENCHMARK(BM_AFPose_glm)->Unit(benchmark::kMicrosecond);
#endif

// A new figure loaded from the parsed declaration, then freed.
void BM_AFLoad_ours(benchmark::State& state) {
    vxAFBenchScope scope;
    vxAFTestEntity* ent = scope.Entity();
    for (auto _ : state) {
        vxAF af;
        af.SetAnimator(&ent->Animator());
        if (!af.Load(ent, "chain_figure")) {
            state.SkipWithError("the chain figure did not load");
            return;
        }
        benchmark::DoNotOptimize(af.GetPhysics()->bodies.Num());
    }
    state.SetItemsProcessed(state.iterations() * CHAIN_BODIES);
}
BENCHMARK(BM_AFLoad_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_ODE
// The same 20 boxes with their masses and collision boxes at the same places, and the 19 ball
// joints at the joints, in a new ODE world, then freed.
void BM_AFLoad_ode(benchmark::State& state) {
    static bool initialised = false;
    if (!initialised) {
        dInitODE();
        initialised = true;
    }
    for (auto _ : state) {
        dWorldID world = dWorldCreate();
        dSpaceID space = dSimpleSpaceCreate(nullptr);
        dBodyID bodies[CHAIN_BODIES];
        for (int i = 0; i < CHAIN_BODIES; i++) {
            bodies[i] = dBodyCreate(world);
            dMass m;
            dMassSetBox(&m, CHAIN_DENSITY, BOX_HALF[0] * 2, BOX_HALF[1] * 2, BOX_HALF[2] * 2);
            dBodySetMass(bodies[i], &m);
            dBodySetPosition(bodies[i], 0, 0, 2.0f * i + 1.0f);
            dGeomID g = dCreateBox(space, BOX_HALF[0] * 2, BOX_HALF[1] * 2, BOX_HALF[2] * 2);
            dGeomSetBody(g, bodies[i]);
        }
        for (int i = 1; i < CHAIN_BODIES; i++) {
            dJointID j = dJointCreateBall(world, nullptr);
            dJointAttach(j, bodies[i], bodies[i - 1]);
            dJointSetBallAnchor(j, 0, 0, 2.0f * i);
        }
        benchmark::DoNotOptimize(bodies[CHAIN_BODIES - 1]);
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }
    state.SetItemsProcessed(state.iterations() * CHAIN_BODIES);
}
BENCHMARK(BM_AFLoad_ode)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
