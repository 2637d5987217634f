// The figure's structure: the split into trees of primary constraints and auxiliary ones, the
// structure errors that change nothing, the lookups, deletion and the total-mass scaling.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/physics/PhysicsAFTestSupport.h"

namespace {

// Exercises a physics figure by adding bodies first, then the constraints that refer to them, and
// comparing the resulting lists, ids and masses with literal values. The tests work on the
// inherited figure af and read warnings from the inherited game object, clearing that log just
// before the step whose warnings they count. Two helpers flatten constraint lists and trees into
// strings, so one comparison covers both membership and order. Results that depend on tree
// building or on contacts are read only after BuildTrees or a simulated step has run.
class PhysicsAFStructureTest : public PhysicsAFFigureTest {
protected:
    // Joins the names with single spaces and no trailing one. An empty list gives "", which is how
    // the case table writes "no constraints".
    static std::string Names(const vxList<vxAFConstraint*>& list) {
        std::string s;
        for (int i = 0; i < list.Num(); i++) {
            s += (i ? " " : "") + std::string(list[i]->GetName().c_str());
        }
        return s;
    }
    // Each tree as its bodies in sorted order, trees separated by "|".
    std::string Trees() const {
        std::string s;
        for (int t = 0; t < af->trees.Num(); t++) {
            // The bar goes before each tree but the first, so two single-body trees read "A|B"
            // while one tree of two bodies would read "B A" or "A B".
            s += t ? "|" : "";
            const vxList<vxAFBody*>& list = af->trees[t]->sortedBodies;
            for (int i = 0; i < list.Num(); i++) {
                s += (i ? " " : "") + std::string(list[i]->GetName().c_str());
            }
        }
        return s;
    }
};

// The rows show what keeps a constraint from being primary: its body1 already has a primary one
// (ac after ab), it would close a loop (ca), it is a spring, it has no second body, or linear time
// is off. Constraints are taken in the order added, so the earlier one wins. In the chain A hangs
// from B and B from C, which makes C the root and gives "C B A".
TEST_F(PhysicsAFStructureTest, BuildTreesChoosesPrimariesInConstraintOrder) {
    struct Joint {
        const char* name;
        const char* body1;
        const char* body2;  // "" for the world
        bool spring;
    };
    struct Case {
        const char* what;
        std::vector<const char*> bodies;
        std::vector<Joint> joints;
        bool linearTime;
        const char* primary;
        const char* auxiliary;
        const char* trees;
        bool warns;
    } cases[] = {
        {"chain",
         {"A", "B", "C"},
         {{"ab", "A", "B", false}, {"bc", "B", "C", false}},
         true,
         "ab bc",
         "",
         "C B A",
         false},
        {"loop closed by C",
         {"A", "B", "C"},
         {{"ab", "A", "B", false}, {"bc", "B", "C", false}, {"ca", "C", "A", false}},
         true,
         "ab bc",
         "ca",
         "C B A",
         false},
        {"A already linked",
         {"A", "B", "C"},
         {{"ab", "A", "B", false}, {"bc", "B", "C", false}, {"ac", "A", "C", false}},
         true,
         "ab bc",
         "ac",
         "C B A",
         false},
        {"spring", {"A", "B"}, {{"spring", "A", "B", true}}, true, "", "spring", "A|B", true},
        {"world joint", {"A"}, {{"world", "A", "", false}}, true, "", "world", "A", false},
        {"two bodies", {"A", "B"}, {}, true, "", "", "A|B", true},
        {"linear time off",
         {"A", "B", "C"},
         {{"ab", "A", "B", false}, {"bc", "B", "C", false}},
         false,
         "",
         "ab bc",
         "A|B|C",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new figure for each row, because the rows reuse body and joint names and a figure
        // refuses a duplicate name. The entity is set again since the expected warning quotes its
        // name and type.
        af.reset(new vxPhysics_AF());
        af->SetSelf(ent);
        af_useLinearTime.SetBool(c.linearTime);
        for (size_t i = 0; i < c.bodies.size(); i++) {
            AddBox(c.bodies[i], vxVec3(i * 10.0f, 0, 20), vxVec3(2, 2, 2));
        }
        for (const Joint& j : c.joints) {
            vxAFBody* b1 = af->GetBodyByName(j.body1);
            // The empty string becomes a null body2, which ties body1 to the world.
            vxAFBody* b2 = *j.body2 ? af->GetBodyByName(j.body2) : nullptr;
            if (j.spring) {
                af->AddConstraint(new vxAFConstraint_Spring(vxStr(j.name), b1, b2));
            } else {
                // The anchor is simply body1's origin; the expectations depend on which bodies are
                // linked, not on where.
                AddBall(j.name, b1, b2, b1->GetWorldOrigin());
            }
        }
        // Drops whatever the setup logged, so the counts below cover BuildTrees alone.
        game.warnings.clear();
        af->BuildTrees();
        EXPECT_EQ(Names(af->primaryConstraints), c.primary);
        EXPECT_EQ(Names(af->auxiliaryConstraints), c.auxiliary);
        EXPECT_EQ(Trees(), c.trees);
        // The flag on each constraint has to agree with the list it was put in, including the rows
        // where the primary list is empty.
        for (int i = 0; i < af->constraints.Num(); i++) {
            bool inPrimary = false;
            for (int k = 0; k < af->primaryConstraints.Num(); k++) {
                inPrimary = inPrimary || af->primaryConstraints[k] == af->constraints[i];
            }
            EXPECT_EQ(af->constraints[i]->fl.primary, inPrimary);
        }
        // Several trees warn only while linear time is on: the last row ends with three trees,
        // "A|B|C", and expects silence.
        if (c.warns) {
            ASSERT_EQ(game.warnings.size(), 1u);
            EXPECT_EQ(game.warnings[0],
                      "Articulated figure has multiple separate tree structures for entity 'ragdoll_1' type "
                      "'vxTestEntity'.");
        } else {
            EXPECT_TRUE(game.warnings.empty());
        }
    }
}

TEST_F(PhysicsAFStructureTest, MisuseRaisesTheErrorAndChangesNothing) {
    vxAFBody* a = AddBox("Head", vxVec3(0, 0, 20), vxVec3(2, 2, 2));
    vxAFBody* b = AddBox("torso", vxVec3(0, 0, 10), vxVec3(2, 2, 2));
    AddBall("neck", a, b, vxVec3(0, 0, 15));
    // The figure refuses the objects held by unique_ptr here, so the test keeps ownership and
    // frees them. Each is built to fail one particular check.
    std::unique_ptr<vxAFBody> stranger(Box("stranger", vxVec3(0, 0, 0), vxVec3(1, 1, 1)));
    std::unique_ptr<vxAFBody> noModel(new vxAFBody());
    noModel->name = "empty";
    // Differs from "Head" only in case, as "NECK" does from "neck" below: names clash regardless
    // of case.
    std::unique_ptr<vxAFBody> head(Box("head", vxVec3(0, 0, 0), vxVec3(1, 1, 1)));
    vxAFConstraint* neck = af->GetConstraint(0);
    std::unique_ptr<vxAFConstraint> sameName(new vxAFConstraint_BallAndSocketJoint(vxStr("NECK"), a, b));
    std::unique_ptr<vxAFConstraint> noBody(new vxAFConstraint_BallAndSocketJoint(vxStr("c1"), nullptr, b));
    std::unique_ptr<vxAFConstraint> foreign1(new vxAFConstraint_BallAndSocketJoint(vxStr("c2"), stranger.get(), b));
    std::unique_ptr<vxAFConstraint> foreign2(new vxAFConstraint_BallAndSocketJoint(vxStr("c3"), a, stranger.get()));
    std::unique_ptr<vxAFConstraint> same(new vxAFConstraint_BallAndSocketJoint(vxStr("c4"), a, a));

    // The lambdas capture by reference and run in the loop below, so the objects above must
    // outlive it. Messages are compared whole, including the newline that some end with and others
    // don't.
    struct Case {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { af->AddBody(noModel.get()); }, "vxPhysics_AF::AddBody: body 'empty' has no clip model."},
        {[&] { af->AddBody(a); }, "vxPhysics_AF::AddBody: body 'Head' added twice."},
        {[&] { af->AddBody(head.get()); }, "vxPhysics_AF::AddBody: a body with the name 'head' already exists."},
        {[&] { af->AddConstraint(neck); }, "vxPhysics_AF::AddConstraint: constraint 'neck' added twice."},
        {[&] { af->AddConstraint(sameName.get()); },
         "vxPhysics_AF::AddConstraint: a constraint with the name 'NECK' already exists."},
        {[&] { af->AddConstraint(noBody.get()); }, "vxPhysics_AF::AddConstraint: body1 == NULL on constraint 'c1'."},
        {[&] { af->AddConstraint(foreign1.get()); },
         "vxPhysics_AF::AddConstraint: body1 of constraint 'c2' is not part of the articulated figure."},
        {[&] { af->AddConstraint(foreign2.get()); },
         "vxPhysics_AF::AddConstraint: body2 of constraint 'c3' is not part of the articulated figure."},
        {[&] { af->AddConstraint(same.get()); },
         "vxPhysics_AF::AddConstraint: body1 and body2 of constraint 'c4' are the same."},
        {[&] { af->ForceBodyId(stranger.get(), 0); },
         "ForceBodyId: body 'stranger' is not part of the articulated figure.\n"},
        {[&] { af->GetBodyId(stranger.get()); }, "GetBodyId: body 'stranger' is not part of the articulated figure.\n"},
        {[&] { af->GetBodyId("legs"); },
         "GetBodyId: no body with the name 'legs' is not part of the articulated figure.\n"},
        {[&] { af->GetConstraintId("hip"); },
         "GetConstraintId: no constraint with the name 'hip' is not part of the articulated figure.\n"},
        {[&] { af->GetBody(2); }, "GetBody: no body with id 2 exists\n"},
        {[&] { af->GetConstraint(-1); }, "GetConstraint: no constraint with id -1 exists\n"},
        {[&] { af->DeleteBody(-1); }, "DeleteBody: no body with id -1."},
        {[&] { af->DeleteBody(2); }, "DeleteBody: no body with id 2."},
        {[&] { af->DeleteConstraint(1); }, "DeleteConstraint: no constraint with id 1."},
    };
    // The counts are checked after each call on the same figure, so a call that did add or delete
    // something shows up at its own row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ErrorOf(c.call), c.error);
        EXPECT_EQ(af->bodies.Num(), 2);
        EXPECT_EQ(af->GetNumConstraints(), 1);
    }
    // The cast selects the body overload, since a bare nullptr would fit the name overload too. A
    // null body yields -1, whereas an unknown body raises an error.
    EXPECT_EQ(af->GetBodyId(static_cast<vxAFBody*>(nullptr)), -1);
    EXPECT_EQ(af->GetBodyId("TORSO"), 1);
    EXPECT_EQ(af->GetConstraintId("Neck"), 0);
    // Looking up an unknown name gives null here, while GetBodyId raises an error for the same
    // name.
    EXPECT_EQ(af->GetBodyByName("legs"), nullptr);

    game.warnings.clear();
    // Deleting by an unknown name only warns, unlike deleting by a bad id in the table above.
    af->DeleteBody("legs");
    af->DeleteConstraint("hip");
    ASSERT_EQ(game.warnings.size(), 2u);
    EXPECT_EQ(game.warnings[0],
              "DeleteBody: no body found in the articulated figure with the name 'legs' for entity "
              "'ragdoll_1' type 'vxTestEntity'.");
    EXPECT_EQ(game.warnings[1],
              "DeleteConstraint: no constriant found in the articulated figure with the name 'hip' "
              "for entity 'ragdoll_1' type 'vxTestEntity'.");
}

TEST_F(PhysicsAFStructureTest, DeleteBodyTakesItsJointsAndRenumbersTheRest) {
    AddChain(4, 20);
    // With a null second body this joint hangs link1 on the world, so the deletion must also find
    // joints that have link1 as their only body.
    AddBall("extra", af->bodies[1], nullptr, vxVec3(8, 0, 20));
    // Cleared because building the chain may already have set it; the deletion itself has to raise
    // it.
    af->changedAF = false;
    af->DeleteBody("link1");
    ASSERT_EQ(af->bodies.Num(), 3);
    EXPECT_TRUE(af->changedAF);
    EXPECT_EQ(std::string(af->bodies[1]->GetName().c_str()), "link2");
    // Clip model ids must equal list positions: after link1 goes, link2 moves from 2 to 1 and
    // link3 from 3 to 2.
    for (int i = 0; i < af->bodies.Num(); i++) {
        EXPECT_EQ(af->bodies[i]->GetClipModel()->GetId(), i);
    }
    // joint1 (link1-link0), joint2 (link2-link1) and extra went; joint3 stays.
    ASSERT_EQ(af->GetNumConstraints(), 1);
    EXPECT_EQ(std::string(af->GetConstraint(0)->GetName().c_str()), "joint3");

    // Moves link3 from the last place to the first. The ids at both ends are then checked, but not
    // which body took the last place.
    af->ForceBodyId(af->bodies[2], 0);
    EXPECT_EQ(std::string(af->bodies[0]->GetName().c_str()), "link3");
    EXPECT_EQ(af->bodies[0]->GetClipModel()->GetId(), 0);
    EXPECT_EQ(af->bodies[2]->GetClipModel()->GetId(), 2);
}

TEST_F(PhysicsAFStructureTest, ForcedTotalMassScalesBodiesAndFrictionDefaultsReachNewBodies) {
    vxAFBody* a = AddBox("a", vxVec3(0, 0, 20), vxVec3(2, 2, 2));
    vxAFBody* b = AddBox("b", vxVec3(10, 0, 20), vxVec3(2, 2, 2));
    a->mass = 1.0f;
    b->mass = 3.0f;
    // Copied before the scaling, as the expected tensor is worked out from it.
    const vxMat3 inertia = b->inertiaTensor;
    // Id -1 addresses the whole figure. The masses add up to 1 + 3 = 4, so the factor is 100 / 4 =
    // 25, giving 25 and 75; inertia grows by the same 25 and the inverses shrink by it.
    af->SetMass(100.0f, -1);
    af->BuildTrees();
    EXPECT_FLOAT_EQ(a->mass, 25.0f);
    EXPECT_FLOAT_EQ(b->mass, 75.0f);
    EXPECT_FLOAT_EQ(b->invMass, 1.0f / 75.0f);
    EXPECT_FLOAT_EQ(b->inertiaTensor[0][0], inertia[0][0] * 25.0f);
    EXPECT_FLOAT_EQ(b->inverseInertiaTensor[0][0], 1.0f / (inertia[0][0] * 25.0f));
    EXPECT_EQ(af->totalMass, 100.0f);
    EXPECT_EQ(af->GetMass(-1), 100.0f);
    EXPECT_EQ(af->GetMass(1), b->mass);

    // The contact value 1.2 is not taken up: the default still reads 0.8.
    af->SetDefaultFriction(0.5f, 0.5f, 1.2f);
    EXPECT_EQ(af->contactFriction, 0.8f);
    af->SetDefaultFriction(0.1f, 0.2f, 0.3f);
    // Added after the defaults changed, so it picks them up; body a, added earlier, keeps its
    // 0.005.
    vxAFBody* c = AddBox("c", vxVec3(20, 0, 20), vxVec3(2, 2, 2));
    EXPECT_EQ(c->linearFriction, 0.1f);
    EXPECT_EQ(c->angularFriction, 0.2f);
    EXPECT_EQ(c->contactFriction, 0.3f);
    EXPECT_EQ(c->bouncyness, 0.4f);
    EXPECT_EQ(c->clipMask, CONTENTS_SOLID);
    EXPECT_EQ(a->linearFriction, 0.005f);
}

TEST_F(PhysicsAFStructureTest, BodyContactConstraintsInPoolOrder) {
    // Falling onto the floor from within the contact epsilon: a figure lying still would rest in
    // its first step.
    vxAFBody* a = AddBox("a", vxVec3(0, 0, 2.3f), vxVec3(8, 8, 2));
    // A second falling body, so that contacts of more than one body can be present when body 0 is
    // queried.
    AddBox("b", vxVec3(100, 0, 2.3f), vxVec3(2, 2, 2));
    af->SetLinearVelocity(vxVec3(0, 0, -20), 0);
    af->SetLinearVelocity(vxVec3(0, 0, -20), 1);
    Run(1);
    vxAFConstraint_Contact* found[8];
    const int all = af->GetBodyContactConstraints(0, found, 8);
    // At least three, so that the query limited to two below really cuts the list short.
    ASSERT_GE(all, 3);
    vxAFConstraint_Contact* two[2];
    // The return value is the number written, capped by the array size, and the shorter result
    // must be the start of the longer one.
    ASSERT_EQ(af->GetBodyContactConstraints(0, two, 2), 2);
    EXPECT_EQ(two[0], found[0]);
    EXPECT_EQ(two[1], found[1]);
    EXPECT_EQ(two[0]->GetBody1(), a);
    // Only ids 0 and 1 exist. Here an id out of range gives zero contacts, not the error that
    // GetBody(2) raises.
    EXPECT_EQ(af->GetBodyContactConstraints(2, found, 8), 0);
    EXPECT_EQ(af->GetBodyContactConstraints(0, found, 0), 0);
}

}  // namespace
