// Mutated real saves of the trace-model cache, clip models, both static physics classes, the
// monster physics with its base and actor parts, the parametric physics with its base part, a
// force field and the rigid body with its base part: damaged counts, indices and names end the
// load with the restore error, never a crash or a read out of range; a rigid body with values
// that are not finite keeps its state. What restores is saved again. The same input also
// patches the save of an articulated figure holding every constraint kind, restored into the
// rebuilt figure: damaged counts, types and the hinge's flags end in the restore error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/simd/Simd.h"
#include "framework/files/File.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/Force_Field.h"
#include "game/physics/Physics_AF.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Physics_Parametric.h"
#include "game/physics/Physics_RigidBody.h"
#include "game/physics/Physics_StaticMulti.h"

namespace {

vxFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;

void Start() {
    vxLib::common = &testCommon;
    // The figure's solver vectors clear themselves through the SIMD processor.
    vxSIMD::Init();
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.clip.Init();
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const vxMat3& m) { return Finite(m[0]) && Finite(m[1]) && Finite(m[2]); }

// Three bodies in a row and one constraint of every kind that has a record of its own.
void BuildFigure(vxPhysics_AF& af) {
    vxAFBody* body[3];
    for (int i = 0; i < 3; i++) {
        body[i] = new vxAFBody();
        body[i]->name = i == 0 ? "a" : i == 1 ? "b" : "c";
        body[i]->SetClipModel(new vxClipModel());
        body[i]->current->worldOrigin.Set(i * 8.0f, 0, 10);
        af.AddBody(body[i]);
    }
    af.AddConstraint(new vxAFConstraint_Fixed(vxStr("fixed"), body[1], body[0]));
    vxAFConstraint_BallAndSocketJoint* ball = new vxAFConstraint_BallAndSocketJoint(vxStr("ball"), body[2], body[1]);
    ball->SetAnchor(vxVec3(12, 0, 10));
    ball->SetConeLimit(vxVec3(1, 0, 0), vxVec3(1, 0, 0), 45);
    af.AddConstraint(ball);
    vxAFConstraint_UniversalJoint* universal = new vxAFConstraint_UniversalJoint(vxStr("universal"), body[0], nullptr);
    universal->SetAnchor(vxVec3(-4, 0, 10));
    universal->SetPyramidLimit(vxVec3(1, 0, 0), vxVec3(0, 1, 0), 30, 40);
    af.AddConstraint(universal);
    vxAFConstraint_Hinge* hinge = new vxAFConstraint_Hinge(vxStr("hinge"), body[2], body[0]);
    hinge->SetAxis(vxVec3(0, 0, 1));
    hinge->SetSteerAngle(10);
    af.AddConstraint(hinge);
    vxAFConstraint_Hinge* door = new vxAFConstraint_Hinge(vxStr("door"), body[1], nullptr);
    door->SetLimit(vxVec3(1, 0, 0), vxVec3(1, 0, 0), 90);
    af.AddConstraint(door);
    af.AddConstraint(new vxAFConstraint_Slider(vxStr("slider"), body[2], nullptr));
    af.AddConstraint(new vxAFConstraint_Plane(vxStr("plane"), body[0], body[2]));
    af.AddConstraint(new vxAFConstraint_Spring(vxStr("spring"), body[1], body[2]));
}

const std::vector<char>& FigureSave() {
    static std::vector<char> bytes;
    if (bytes.empty()) {
        vxPhysics_AF af;
        BuildFigure(af);
        std::vector<char> buffer(1 << 14);
        vxFile_Memory out("figure", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            af.Save(&savefile);
        }
        bytes.assign(buffer.begin(), buffer.begin() + out.Tell());
    }
    return bytes;
}

// Each three input bytes set one byte of the figure's save (a 16-bit offset and the value);
// the first byte, when odd, cuts the save at a point the second byte chooses.
void RestoreMutatedFigure(const uint8_t* data, size_t size) {
    std::vector<char> bytes = FigureSave();
    if (size >= 2 && (data[0] & 1)) {
        bytes.resize(bytes.size() * data[1] / 256);
    }
    for (size_t i = 2; i + 2 < size && !bytes.empty(); i += 3) {
        bytes[(data[i] | (data[i + 1] << 8)) % bytes.size()] = static_cast<char>(data[i + 2]);
    }
    vxPhysics_AF af;
    BuildFigure(af);
    vxFile_Memory file("figure", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        af.Restore(&savefile);
    } catch (const vxFuzzError&) {
        return;
    }
    vxFile_Memory out("again");
    vxSaveGame again(&out);
    af.Save(&again);
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    vxPhysics_Static* single = new vxPhysics_Static;
    vxPhysics_StaticMulti* multi = new vxPhysics_StaticMulti;
    vxPhysics_Monster* monster = new vxPhysics_Monster;
    vxPhysics_Parametric* mover = new vxPhysics_Parametric;
    vxForce_Field* field = new vxForce_Field;
    vxPhysics_RigidBody* rigid = new vxPhysics_RigidBody;
    bool restored = false;
    try {
        savefile.CreateObjects();
        vxClipModel::RestoreTraceModels(&savefile);
        single->Restore(&savefile);
        multi->Restore(&savefile);
        monster->vxPhysics_Base::Restore(&savefile);
        monster->vxPhysics_Actor::Restore(&savefile);
        monster->Restore(&savefile);
        mover->vxPhysics_Base::Restore(&savefile);
        mover->Restore(&savefile);
        field->Restore(&savefile);
        rigid->vxPhysics_Base::Restore(&savefile);
        rigid->Restore(&savefile);
        restored = true;
    } catch (const vxFuzzError&) {
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        vxClipModel::SaveTraceModels(&again);
        single->Save(&again);
        multi->Save(&again);
        monster->vxPhysics_Base::Save(&again);
        monster->vxPhysics_Actor::Save(&again);
        monster->Save(&again);
        mover->vxPhysics_Base::Save(&again);
        mover->Save(&again);
        field->Save(&again);
        // The pusher works on the entity of a pushing mover, which these saves leave out.
        if (!mover->IsPusher()) {
            mover->Evaluate(16, 1000);
        }
        rigid->vxPhysics_Base::Save(&again);
        rigid->Save(&again);
        const vxRigidBodyIntegratedState& s = rigid->GetState().integrated;
        if (!Finite(s.position) || !Finite(s.orientation) || !Finite(s.linearMomentum) || !Finite(s.angularMomentum) ||
            !std::isfinite(rigid->GetInverseMass())) {
            __builtin_trap();
        }
    }
    // A failed load has destroyed the entities already: the physics objects must not ask them.
    single->SetSelf(nullptr);
    multi->SetSelf(nullptr);
    monster->SetSelf(nullptr);
    mover->SetSelf(nullptr);
    rigid->SetSelf(nullptr);
    delete single;
    delete multi;
    delete monster;
    delete mover;
    delete field;
    delete rigid;
    if (restored) {
        savefile.DeleteObjects();
    }
    RestoreMutatedFigure(data, size);
    return 0;
}
