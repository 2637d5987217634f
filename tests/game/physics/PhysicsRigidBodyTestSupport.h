// What the rigid-body tests share: the room loaded, crates made of box trace models on test
// entities, a liquid whose depth, density and viscosity a test sets, and a pool entity of it.
#ifndef VX_TESTS_GAME_PHYSICS_PHYSICSRIGIDBODYTESTSUPPORT_H
#define VX_TESTS_GAME_PHYSICS_PHYSICSRIGIDBODYTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "game/items/Physics_Liquid.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_RigidBody.h"
#include "tests/game/physics/PhysicsTestSupport.h"

// Depth is what a test sets, asked points and entering entities are recorded.
class vxLiquidDouble : public vxPhysics_Liquid {
public:
    using vxPhysics_Liquid::density;
    using vxPhysics_Liquid::viscosity;
    vxVec3 depth = vxVec3(-1, -1, -1);
    mutable vxVec3 lastPoint = vxVec3(0, 0, 0);
    std::vector<std::string> reports;
    float lastVolume = 0;
    bool ReportImpact(vxEntity* ent, float volume, const vxImpactInfo&, vxTraceResult&) override {
        reports.push_back(ent ? ent->Name() : "");
        lastVolume = volume;
        return false;
    }
    vxVec3 DepthAt(const vxVec3& point) const override {
        lastPoint = point;
        return depth;
    }
};

class RigidBodyTest : public PhysicsTest {
protected:
    RigidBodyTest() {
        game.gravity.Set(0, 0, -1066);
        LoadMap("maps/physics/room.map");
    }
    ~RigidBodyTest() override {
        for (auto& body : bodies) {
            Detach(body.get());
        }
        bodies.clear();
    }

    // A body of the box on ent at origin, its contents solid.
    vxPhysics_RigidBody* Attach(vxEntity* ent, const vxVec3& origin, const vxVec3& mins, const vxVec3& maxs,
                                float density) {
        vxPhysics_RigidBody* body = new vxPhysics_RigidBody;
        bodies.emplace_back(body);
        body->SetSelf(ent);
        body->SetOrigin(origin);
        body->SetClipModel(new vxClipModel(BoxTrm(mins, maxs)), density);
        body->SetContents(CONTENTS_SOLID);
        ent->ReplacePhysicsObject(body);
        return body;
    }

    // A 16-unit crate standing on its origin, of density 0.01 unless given.
    vxPhysics_RigidBody* Crate(int number, const char* name, const vxVec3& origin,
                               const vxVec3& mins = vxVec3(-8, -8, 0), const vxVec3& maxs = vxVec3(8, 8, 16),
                               float density = 0.01f) {
        return Attach(SpawnEntity(number, name), origin, mins, maxs, density);
    }

    // A liquid entity of the box, its clip model of water contents.
    vxLiquidDouble* Pool(int number, const vxVec3& mins, const vxVec3& maxs) {
        vxEntity* ent = SpawnEntity(number, "pool");
        liquids.emplace_back(new vxLiquidDouble);
        vxLiquidDouble* water = liquids.back().get();
        water->SetSelf(ent);
        water->SetClipModel(new vxClipModel(BoxTrm(mins, maxs)), 1.0f);
        water->SetContents(CONTENTS_WATER);
        ent->ReplacePhysicsObject(water);
        return water;
    }

    // Frames of 16 ms until the body rests; -1 when it does not within maxFrames.
    int RunUntilRest(vxPhysics_RigidBody* body, int maxFrames) {
        for (int frame = 0; frame < maxFrames; frame++) {
            game.time += 16;
            body->Evaluate(16, game.time);
            if (body->IsAtRest()) {
                return frame;
            }
        }
        return -1;
    }

    // Takes the entity and its body out of the world.
    void Remove(int number) {
        vxEntity* ent = game.entities[number];
        for (size_t i = 0; i < bodies.size(); i++) {
            if (ent && ent->PhysicsObject() == bodies[i].get()) {
                Detach(bodies[i].get());
                bodies.erase(bodies.begin() + i);
                break;
            }
        }
        game.RemoveEntity(number);
    }

    void Detach(vxPhysics_RigidBody* body) {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i] && game.entities[i]->PhysicsObject() == body) {
                game.entities[i]->ReplacePhysicsObject(nullptr);
            }
        }
        body->SetLiquid(nullptr);
        body->UnlinkClip();
    }

    std::vector<std::unique_ptr<vxPhysics_RigidBody>> bodies;
    std::vector<std::unique_ptr<vxLiquidDouble>> liquids;
};

#endif
