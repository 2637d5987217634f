// The tree solver of the articulated figures: the primary constraints of one tree are solved
// exactly in time linear in the number of bodies by a sparse factorisation over the tree, and
// the tree answers the response of its bodies to a unit force along an auxiliary row.
#include <cmath>

#include "core/simd/Simd.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

// Room for a 6 x 6 block on the stack; a constraint has at most six rows.
struct vxAFBlock {
    // The alignment suits the SIMD routines that write here. The floats start uninitialised, so a
    // product has to fill them before they are read.
    alignas(16) float floats[36];
};

// The in-place inverse chosen by size. A block whose inverse failed and left non-finite
// elements is zeroed: it then transmits no force, where its infinities would reach every body
// of the tree and from there every sector of the clip world.
static bool InvertBlock(vxMatX& m) {
    if (m.InverseFastSelf()) {
        return true;
    }
    float* data = m.ToFloatPtr();
    const int count = m.GetNumRows() * m.GetNumColumns();
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(data[i])) {
            m.Zero();
            break;
        }
    }
    return false;
}

// dst = m * dst for a vector that is also the operand.
static void MultiplyInPlace(const vxMatX& m, vxVecX& v) {
    alignas(16) float block[8];
    // The product goes to a separate buffer because each output row reads the whole of v; writing
    // into v directly would spoil the input of the later rows.
    vxVecX result(m.GetNumRows(), block);
    simdProcessor->MatX_MultiplyVecX(result, m, v);
    simdProcessor->Copy16(v.ToFloatPtr(), result.ToFloatPtr(), m.GetNumRows());
}

// m = a * m for a matrix that is also the right operand.
static void MultiplyInPlace(const vxMatX& a, vxMatX& m) {
    vxAFBlock block;
    vxMatX result(a.GetNumRows(), m.GetNumColumns(), block.floats);
    simdProcessor->MatX_MultiplyMatX(result, a, m);
    m = result;
}

static void ZeroSolveVector(vxVecX& v) { simdProcessor->Zero16(v.ToFloatPtr(), v.GetSize()); }

// Rebuilds the list from the first body without a parent by following the child links, so a body
// that cannot be reached from that root drops out. Factor, Solve and CalculateForces depend on the
// resulting order, in which a parent stands before its children.
void vxAFTree::SortBodies() {
    vxAFBody* root = nullptr;
    for (int i = 0; i < sortedBodies.Num(); i++) {
        if (!sortedBodies[i]->parent) {
            root = sortedBodies[i];
            break;
        }
    }
    if (!root) {
        gameLocal->RaiseError("Articulated figure tree has no root.");
    }
    sortedBodies.SetNum(0);
    sortedBodies.Append(root);
    SortBodies_r(sortedBodies, root);
}

// Appends the direct children first and then descends into them. For a root R with children A and
// B, where A has child C, C has child E and B has child D, the order is R, A, B, C, E, D: not
// strictly level by level, but a parent still comes before its descendants.
void vxAFTree::SortBodies_r(vxList<vxAFBody*>& sorted, vxAFBody* body) {
    for (int i = 0; i < body->children.Num(); i++) {
        sorted.Append(body->children[i]);
    }
    for (int i = 0; i < body->children.Num(); i++) {
        SortBodies_r(sorted, body->children[i]);
    }
}

// Must run before Solve, which uses the inverses and premultiplied Jacobians left here. Inertias
// and tree Jacobians are changed in place, so they have to be filled afresh before another call; a
// second run on the same data would fold the children in twice.
void vxAFTree::Factor() const {
    // Backwards through the sorted list, so a child's inertia and Jacobian are finished before its
    // parent uses them.
    for (int i = sortedBodies.Num() - 1; i >= 0; i--) {
        vxAFBody* body = sortedBodies[i];
        if (body->children.Num()) {
            for (int j = 0; j < body->children.Num(); j++) {
                vxAFBody* child = body->children[j];
                vxAFConstraint* primary = child->primaryConstraint;
                const int n = primary->J1.GetNumRows();
                VX_ASSERT(n >= 1 && n <= 6);

                // childI = -(J^T * I * J) of the child's premultiplied Jacobian.
                vxAFBlock productBlock;
                vxAFBlock childBlock;
                vxMatX product(n, 6, productBlock.floats);
                vxMatX childI(n, n, childBlock.floats);
                simdProcessor->MatX_TransMultiplyMatX(product, child->treeJacobian, child->spatialInertia);
                simdProcessor->MatX_MultiplyMatX(childI, product, child->treeJacobian);
                childI.Negate();

                // The inverse is made in a copy because the uninverted childI is needed again for
                // the coupling below.
                primary->treeInverseInertia = childI;
                if (!InvertBlock(primary->treeInverseInertia)) {
                    gameLocal->PrintWarning("vxAFTree::Factor: couldn't invert %dx%d matrix for constraint '%s'", n, n,
                                            primary->GetName().c_str());
                }
                MultiplyInPlace(primary->treeInverseInertia, primary->treeJacobian);

                // spatialInertia -= treeJacobian^T * childI * treeJacobian
                vxAFBlock bodyBlock;
                vxMatX coupling(6, 6, bodyBlock.floats);
                // The first product is used up, so its storage is taken again in the shape 6 x n.
                product.SetData(6, n, productBlock.floats);
                simdProcessor->MatX_TransMultiplyMatX(product, primary->treeJacobian, childI);
                simdProcessor->MatX_MultiplyMatX(coupling, product, primary->treeJacobian);
                // The parent takes on the child's inertia as felt through the joint. In one
                // dimension, a child with inertia 2 and premultiplied Jacobian 0.5 gives childI =
                // -0.5 and an inverse of -2; a primary Jacobian of 1 becomes -2, the coupling is
                // -2 * -0.5 * -2 = -2, and a parent inertia of 5 grows to 7.
                body->spatialInertia -= coupling;
            }
            body->inverseSpatialInertia = body->spatialInertia;
            if (!InvertBlock(body->inverseSpatialInertia)) {
                gameLocal->PrintWarning("vxAFTree::Factor: couldn't invert %dx%d matrix for body %s", 6, 6,
                                        body->GetName().c_str());
            }
            if (body->primaryConstraint) {
                MultiplyInPlace(body->inverseSpatialInertia, body->treeJacobian);
            }
        } else if (body->primaryConstraint) {
            // A leaf has nothing folded into it, so its ready world inverse serves. Its
            // inverseSpatialInertia is not set here; Solve reads that field only for bodies with
            // children.
            MultiplyInPlace(body->inverseWorldSpatialInertia, body->treeJacobian);
        }
    }
}

// Expects the right-hand side in the solve vectors of the bodies and primary constraints, with
// solveVectorZero true only where a vector really is zero. The vectors are overwritten on the way,
// and the joint forces end up in the lambda of the constraints visited.
void vxAFTree::Solve(int auxiliaryIndex) const {
    const bool useSymmetry = af_useSymmetry.GetBool();

    // From the leaves up.
    for (int i = sortedBodies.Num() - 1; i >= 0; i--) {
        vxAFBody* body = sortedBodies[i];
        for (int j = 0; j < body->children.Num(); j++) {
            vxAFBody* child = body->children[j];
            vxAFConstraint* primary = child->primaryConstraint;
            if (!child->fl.solveVectorZero) {
                simdProcessor->MatX_TransposeMulSubVecX(primary->solveVector, child->treeJacobian, child->solveVector);
                primary->fl.solveVectorZero = false;
            } else if (primary->fl.solveVectorZero) {
                continue;
            }
            simdProcessor->MatX_TransposeMulSubVecX(body->solveVector, primary->treeJacobian, primary->solveVector);
            body->fl.solveVectorZero = false;
        }
    }

    // From the root down.
    for (int i = 0; i < sortedBodies.Num(); i++) {
        vxAFBody* body = sortedBodies[i];
        vxAFConstraint* primary = body->primaryConstraint;
        if (!primary) {
            if (body->children.Num()) {
                MultiplyInPlace(body->inverseSpatialInertia, body->solveVector);
            }
            continue;
        }
        // With symmetry on, joints that no row from auxiliaryIndex onwards depends on are skipped,
        // and their lambda keeps an older value. The test is on the parent because this lambda
        // acts on the parent too. At index 5, a joint whose parent has maxSubtreeAuxRow 3 is
        // skipped; with 5 it is solved.
        if (useSymmetry && body->parent->maxSubtreeAuxRow < auxiliaryIndex) {
            continue;
        }
        if (!primary->fl.solveVectorZero) {
            MultiplyInPlace(primary->treeInverseInertia, primary->solveVector);
        }
        // The parent's vector is already final here, since the parent comes earlier in the list.
        simdProcessor->MatX_MultiplySubVecX(primary->solveVector, primary->treeJacobian, body->parent->solveVector);
        primary->lambda.SetSize(primary->solveVector.GetSize());
        simdProcessor->Copy16(primary->lambda.ToFloatPtr(), primary->solveVector.ToFloatPtr(),
                              primary->solveVector.GetSize());
        // From here on the work serves only the body's children, so it ends if there are none or
        // their joints will be skipped.
        if ((useSymmetry && body->maxSubtreeAuxRow < auxiliaryIndex) || !body->children.Num()) {
            continue;
        }
        if (!body->fl.solveVectorZero) {
            MultiplyInPlace(body->inverseSpatialInertia, body->solveVector);
        }
        simdProcessor->MatX_MultiplySubVecX(body->solveVector, body->treeJacobian, primary->solveVector);
    }
}

void vxAFTree::CalculateForces(float timeStep) const {
    for (int i = 0; i < sortedBodies.Num(); i++) {
        vxAFBody* body = sortedBodies[i];
        simdProcessor->Add16(body->totalForce.ToFloatPtr(), body->current->externalForce.ToFloatPtr(),
                             body->auxForce.ToFloatPtr(), 6);
    }
    if (sortedBodies.Num() == 1) {
        return;
    }

    const float invStep = 1.0f / timeStep;
    for (int i = 0; i < sortedBodies.Num(); i++) {
        vxAFBody* body = sortedBodies[i];
        body->InverseWorldSpatialInertiaMultiply(body->acceleration, body->totalForce.ToFloatPtr());
        const vxVec6& velocity = body->current->spatialVelocity;
        for (int k = 0; k < 6; k++) {
            // Adding velocity / timeStep makes the joints cancel the present velocity along their
            // rows within one step as well. With a step of 0.02, a velocity of 2 adds 100.
            // timeStep must not be zero.
            body->acceleration[k] += invStep * velocity[k];
        }
        vxAFConstraint* primary = body->primaryConstraint;
        if (primary) {
            // The correction first, then the two bodies' accelerations along the rows.
            const int n = primary->J1.GetNumRows();
            primary->solveVector.SetSize(n);
            for (int k = 0; k < n; k++) {
                primary->solveVector[k] = (primary->c1[k] + primary->c2[k]) * invStep;
            }
            simdProcessor->MatX_MultiplyAddVecX(primary->solveVector, primary->J1, primary->body1->acceleration);
            // body2 is the parent, whose acceleration this loop has already worked out because
            // parents come first in the list.
            simdProcessor->MatX_MultiplyAddVecX(primary->solveVector, primary->J2, primary->body2->acceleration);
            primary->fl.solveVectorZero = false;
        }
        ZeroSolveVector(body->solveVector);
        body->fl.solveVectorZero = true;
    }

    Solve(0);

    for (int i = 0; i < sortedBodies.Num(); i++) {
        vxAFBody* body = sortedBodies[i];
        if (body->primaryConstraint) {
            // A joint force acts through J1 on the child and through J2 on the parent, so a body
            // gathers from its own primary constraint and from those of its children.
            simdProcessor->MatX_TransposeMulAddVecX(body->totalForce, body->primaryConstraint->J1,
                                                    body->primaryConstraint->lambda);
        }
        for (int j = 0; j < body->children.Num(); j++) {
            const vxAFConstraint* childPrimary = body->children[j]->primaryConstraint;
            simdProcessor->MatX_TransposeMulAddVecX(body->totalForce, childPrimary->J2, childPrimary->lambda);
        }
    }
}

// The next free response slot of a body.
static float* NextResponse(const vxAFBody* body) { return body->responses + body->numResponses * 8; }

static void StoreResponseRow(vxAFBody* body, int auxiliaryIndex) {
    // The slot must be filled before this call, as raising numResponses moves NextResponse on by
    // eight floats. The row number is kept because a body may skip rows, so slot and row indices
    // can differ.
    body->responseRows[body->numResponses] = auxiliaryIndex;
    body->numResponses++;
}

// The rows the unit force along a Jacobian row of the body gives its tree's primary constraints.
static void StartResponse(vxAFBody* body, const float* row, bool add) {
    alignas(16) float block[8] = {};
    vxVecX v(6, block);
    body->InverseWorldSpatialInertiaMultiply(v, row);
    vxAFConstraint* primary = body->primaryConstraint;
    if (primary) {
        // The second body adds, because the first may just have written to the same joint when
        // both sit in one tree.
        if (add) {
            simdProcessor->MatX_MultiplyAddVecX(primary->solveVector, primary->J1, v);
        } else {
            simdProcessor->MatX_MultiplyVecX(primary->solveVector, primary->J1, v);
        }
        primary->fl.solveVectorZero = false;
    }
    for (int i = 0; i < body->children.Num(); i++) {
        vxAFConstraint* childPrimary = body->children[i]->primaryConstraint;
        if (add) {
            simdProcessor->MatX_MultiplyAddVecX(childPrimary->solveVector, childPrimary->J2, v);
        } else {
            simdProcessor->MatX_MultiplyVecX(childPrimary->solveVector, childPrimary->J2, v);
        }
        childPrimary->fl.solveVectorZero = false;
    }
    float* slot = NextResponse(body);
    for (int i = 0; i < 6; i++) {
        slot[i] = row[i];
    }
}

void vxAFTree::Response(const vxAFConstraint* constraint, int row, int auxiliaryIndex) const {
    vxAFBody* body1 = constraint->body1;
    vxAFBody* body2 = constraint->body2;

    // Without joints the force reaches no other body, so the response is the Jacobian row itself.
    if (sortedBodies.Num() == 1) {
        const bool first = body1->tree == this;
        vxAFBody* body = first ? body1 : body2;
        const float* jacobian = first ? constraint->J1[row] : constraint->J2[row];
        float* slot = NextResponse(body);
        for (int i = 0; i < 6; i++) {
            slot[i] = jacobian[i];
        }
        StoreResponseRow(body, auxiliaryIndex);
        return;
    }

    for (int i = 0; i < sortedBodies.Num(); i++) {
        vxAFBody* body = sortedBodies[i];
        if (body->primaryConstraint) {
            ZeroSolveVector(body->primaryConstraint->solveVector);
            body->primaryConstraint->fl.solveVectorZero = true;
        }
        ZeroSolveVector(body->solveVector);
        body->fl.solveVectorZero = true;
        // Bodies the row does not touch directly start from zero and receive joint forces only.
        float* slot = NextResponse(body);
        for (int k = 0; k < 6; k++) {
            slot[k] = 0.0f;
        }
    }

    if (body1->tree == this) {
        StartResponse(body1, constraint->J1[row], false);
    }
    if (body2 && body2->tree == this) {
        StartResponse(body2, constraint->J2[row], true);
    }

    Solve(auxiliaryIndex);

    const bool useSymmetry = af_useSymmetry.GetBool();
    for (int i = 0; i < sortedBodies.Num(); i++) {
        vxAFBody* body = sortedBodies[i];
        // With symmetry a body stores a response only if it has this row or a later one: for row
        // 4, a body whose maxAuxRow is 2 is passed over. A body's maxSubtreeAuxRow must not be
        // below the maxAuxRow of a body in its subtree, or a lambda that Solve skipped would be
        // read here.
        if (useSymmetry && auxiliaryIndex > body->maxAuxRow) {
            continue;
        }
        alignas(16) float block[8];
        vxVecX force(6, block);
        float* slot = NextResponse(body);
        simdProcessor->Copy16(block, slot, 6);
        if (body->primaryConstraint) {
            simdProcessor->MatX_TransposeMulAddVecX(force, body->primaryConstraint->J1,
                                                    body->primaryConstraint->lambda);
        }
        for (int j = 0; j < body->children.Num(); j++) {
            const vxAFConstraint* childPrimary = body->children[j]->primaryConstraint;
            simdProcessor->MatX_TransposeMulAddVecX(force, childPrimary->J2, childPrimary->lambda);
        }
        simdProcessor->Copy16(slot, block, 6);
        StoreResponseRow(body, auxiliaryIndex);
    }
}

void vxAFTree::DebugDraw(const vxVec4& color) const {
    // Starts at 1 because SortBodies puts the root, which has no parent, at index 0.
    for (int i = 1; i < sortedBodies.Num(); i++) {
        const vxAFBody* body = sortedBodies[i];
        gameLocal->DebugArrow(color, body->parent->GetWorldOrigin(), body->GetWorldOrigin(), 1, 0);
    }
}
