// The force steps of an articulated figure's time step: the bodies' world inertia, the
// constraint rows, the primary forces of the trees and the auxiliary constraints and contacts
// solved together as one bounded LCP over the trees' responses.
#include <cmath>

#include "core/math/Lcp.h"
#include "core/simd/Simd.h"
#include "framework/Sys.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_AF.h"

// Floats per stored response: six used, two to keep each slot 16-byte aligned.
static const int RESPONSE_STRIDE = 8;

// Writes a 3x3 block whose upper left corner is at row r and column c; the matrix must already
// have its full size.
static void SetBlock(vxMatX& m, int r, int c, const vxMat3& block) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[r + i][c + j] = block[i][j];
        }
    }
}

// The skew matrix of a: its rows dotted with b give a x b. For a = (0, 0, 1) and b = (1, 0, 0)
// that is (0, 1, 0).
static vxMat3 CrossMatrix(const vxVec3& a) { return vxMat3(0.0f, -a.z, a.y, a.z, 0.0f, -a.x, -a.y, a.x, 0.0f); }

// Computes every body's world-space spatial inertia and its inverse from the current pose. The
// results are valid for that pose alone, so this runs at the start of each step, before contacts,
// constraints and forces use them.
void vxPhysics_AF::EvaluateBodies() {
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        // A body in a liquid is solved with the liquid mass and its inverse, which AddGravity set
        // when it last found the body submerged.
        const bool inLiquid = liquid && body->waterLevel > 0.0f;
        const float m = inLiquid ? body->liquidMass : body->mass;
        const float invM = inLiquid ? body->invLiquidMass : body->invMass;
        const vxMat3& axis = body->current->worldAxis;
        const vxMat3 inertia = axis.Transpose() * body->inertiaTensor * axis;
        const vxVec3& com = body->centerOfMass;

        body->spatialInertia.Zero(6, 6);
        body->inverseWorldSpatialInertia.Zero(6, 6);
        SetBlock(body->spatialInertia, 0, 0, mat3Identity * m);
        // With the centre of mass at the origin, linear and angular parts do not mix, and the
        // inverse is assembled from the stored inverse mass and inertia. Otherwise the full 6x6
        // matrix has to be inverted. The flag records which form the body has.
        if (std::fabs(com.x) <= 0.0001f && std::fabs(com.y) <= 0.0001f && std::fabs(com.z) <= 0.0001f) {
            SetBlock(body->spatialInertia, 3, 3, inertia);
            SetBlock(body->inverseWorldSpatialInertia, 0, 0, mat3Identity * invM);
            SetBlock(body->inverseWorldSpatialInertia, 3, 3, axis.Transpose() * body->inverseInertiaTensor * axis);
            body->fl.spatialInertiaSparse = true;
        } else {
            // The spatial inertia about the body origin of a centre of mass off it.
            const vxMat3 s = CrossMatrix(com);
            SetBlock(body->spatialInertia, 0, 3, s * -m);
            SetBlock(body->spatialInertia, 3, 0, s * m);
            SetBlock(body->spatialInertia, 3, 3, inertia - s * s * m);
            body->inverseWorldSpatialInertia = body->spatialInertia;
            body->inverseWorldSpatialInertia.InverseFastSelf();
            body->fl.spatialInertiaSparse = false;
        }
        // AuxiliaryForces adds to this with += and returns early without rows, so it has to start
        // each step at zero.
        simdProcessor->Zero16(body->auxForce.ToFloatPtr(), 6);
    }
}

// Evaluates the rows of the lasting constraints, puts this step's contacts on the frame list and
// prepares the Jacobians the trees work with. The body's treeJacobian is the transpose of J1: 6
// rows, and one column per constraint row.
void vxPhysics_AF::EvaluateConstraints(float timeStep) {
    const float invStep = 1.0f / timeStep;
    for (int i = 0; i < primaryConstraints.Num(); i++) {
        vxAFConstraint* c = primaryConstraints[i];
        c->Evaluate(invStep);
        c->treeJacobian = c->J2;
    }
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        auxiliaryConstraints[i]->Evaluate(invStep);
    }
    for (int i = 0; i < contactConstraints.Num(); i++) {
        frameConstraints.Append(contactConstraints[i]);
        contactConstraints[i]->SetPhysics(this);
    }
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        if (body->primaryConstraint) {
            const vxMatX& J1 = body->primaryConstraint->J1;
            const int n = J1.GetNumRows();
            body->treeJacobian.SetSize(6, n);
            for (int r = 0; r < 6; r++) {
                for (int k = 0; k < n; k++) {
                    body->treeJacobian[r][k] = J1[k][r];
                }
            }
        }
    }
}

// Frame constraints go to the end of the auxiliary list, because RemoveFrameConstraints cuts off
// as many entries as the frame list holds. Neither list may change between the two calls.
void vxPhysics_AF::AddFrameConstraints() {
    for (int i = 0; i < frameConstraints.Num(); i++) {
        auxiliaryConstraints.Append(frameConstraints[i]);
    }
}

void vxPhysics_AF::RemoveFrameConstraints() {
    auxiliaryConstraints.SetNum(auxiliaryConstraints.Num() - frameConstraints.Num());
    frameConstraints.SetNum(0);
}

void vxPhysics_AF::PrimaryFactor() {
    for (int i = 0; i < trees.Num(); i++) {
        trees[i]->Factor();
    }
}

void vxPhysics_AF::PrimaryForces(float timeStep) {
    for (int i = 0; i < trees.Num(); i++) {
        trees[i]->CalculateForces(timeStep);
    }
}

// Gives each body its own slice of two shared buffers, with room for one response per row. With 3
// bodies and 10 rows that is 240 floats, and the third body's slice starts at 160. The buffers
// never shrink, and numRows must be positive because element 0 is addressed.
void vxPhysics_AF::SetupResponseStorage(int numRows) {
    const int perBody = numRows * RESPONSE_STRIDE;
    if (auxResponses.GetSize() < bodies.Num() * perBody) {
        auxResponses.SetSize(bodies.Num() * perBody);
    }
    if (auxResponseRows.Num() < bodies.Num() * numRows) {
        auxResponseRows.SetNum(bodies.Num() * numRows);
    }
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        body->responses = auxResponses.ToFloatPtr() + i * perBody;
        body->responseRows = &auxResponseRows[0] + i * numRows;
        body->numResponses = 0;
        body->maxAuxRow = 0;
    }
}

// Row k of the matrix: the acceleration along row k that a unit force along every earlier (or,
// without symmetry, every) row gives, read from the responses stored in the two bodies.
void vxPhysics_AF::BuildResponseMatrix(int numRows, bool useSymmetry) {
    auxMatrix.SetSize(numRows, numRows);
    auxMatrix.Zero();
    auxRow.SetSize(6);
    int k = 0;
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        const vxAFConstraint* c = auxiliaryConstraints[i];
        for (int j = 0; j < c->J1.GetNumRows(); j++, k++) {
            // With symmetry, row k is filled up to and including its diagonal, and the upper half
            // is mirrored at the end.
            const int limit = useSymmetry ? k + 1 : numRows;
            float* row = auxMatrix[k];
            for (int side = 0; side < 2; side++) {
                const vxAFBody* body = side == 0 ? c->body1 : c->body2;
                if (!body) {
                    continue;
                }
                body->InverseWorldSpatialInertiaMultiply(auxRow, side == 0 ? c->J1[j] : c->J2[j]);
                const float* v = auxRow.ToFloatPtr();
                for (int r = 0; r < body->numResponses; r++) {
                    const int column = body->responseRows[r];
                    if (column >= limit) {
                        break;  // responses are stored in row order
                    }
                    const float* response = body->responses + r * RESPONSE_STRIDE;
                    // Both bodies of a constraint can respond to the same column, so their shares
                    // are summed into an entry that was zeroed beforehand.
                    row[column] += v[0] * response[0] + v[1] * response[1] + v[2] * response[2] + v[3] * response[3] +
                                   v[4] * response[4] + v[5] * response[5];
                }
            }
        }
    }
    if (useSymmetry) {
        for (int r = 0; r < numRows; r++) {
            for (int column = r + 1; column < numRows; column++) {
                auxMatrix[r][column] = auxMatrix[column][r];
            }
        }
    }
}

static float RowDot(const float* row, const vxVecX& v) {
    return row[0] * v[0] + row[1] * v[1] + row[2] * v[2] + row[3] * v[3] + row[4] * v[4] + row[5] * v[5];
}

void vxPhysics_AF::BuildRhsAndBounds(int numRows, float invStep) {
    auxRhs.SetSize(numRows);
    auxLower.SetSize(numRows);
    auxUpper.SetSize(numRows);
    auxResult.SetSize(numRows);
    auxResult.Zero();
    auxBoxIndex.SetNum(numRows);

    // First rows are numbered in a pass of their own, since a box index may point to a constraint
    // that comes later in the list.
    int k = 0;
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        auxiliaryConstraints[i]->firstAuxRow = k;
        k += auxiliaryConstraints[i]->J1.GetNumRows();
    }
    k = 0;
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        const vxAFConstraint* c = auxiliaryConstraints[i];
        for (int j = 0; j < c->J1.GetNumRows(); j++, k++) {
            // The acceleration already contains velocity divided by the step. A body moving at 2
            // along the row with no force and a step of 0.02 gives 100, stored as -100: the change
            // the constraint force has to bring about.
            float rhs = RowDot(c->J1[j], c->body1->acceleration) + c->c1[j] * invStep;
            if (c->body2) {
                rhs += RowDot(c->J2[j], c->body2->acceleration) + c->c2[j] * invStep;
            }
            auxRhs[k] = -rhs;
            auxLower[k] = c->lo[j];
            auxUpper[k] = c->hi[j];
            if (c->boxIndex[j] < 0) {
                auxBoxIndex[k] = -1;
            } else {
                // Primary constraints have no rows in this system, so their firstAuxRow means
                // nothing here. For an auxiliary one starting at row 12, box index 2 becomes row
                // 14.
                if (c->boxConstraint->fl.primary) {
                    gameLocal->RaiseError("cannot reference primary constraints for the box index");
                }
                auxBoxIndex[k] = c->boxConstraint->firstAuxRow + c->boxIndex[j];
            }
            // Softens the row by raising its diagonal. This has to follow BuildResponseMatrix,
            // which clears the matrix.
            auxMatrix[k][k] += c->e[j] * invStep;
        }
    }
}

// Solves auxiliary constraints, contacts and friction together. Each row's unit response is
// collected from the trees, the responses form the matrix, and the solved multipliers become
// forces on the bodies, after which the trees compute their forces once more.
void vxPhysics_AF::AuxiliaryForces(float timeStep) {
    int numRows = 0;
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        numRows += auxiliaryConstraints[i]->J1.GetNumRows();
    }
    if (!numRows) {
        return;
    }
    const bool useSymmetry = af_useSymmetry.GetBool();
    const float invStep = 1.0f / timeStep;

    SetupResponseStorage(numRows);

    if (useSymmetry) {
        int k = 0;
        for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
            const vxAFConstraint* c = auxiliaryConstraints[i];
            for (int j = 0; j < c->J1.GetNumRows(); j++, k++) {
                // Rows are visited in rising order, so the last write leaves the highest row that
                // acts on the body.
                c->body1->maxAuxRow = k;
                if (c->body2) {
                    c->body2->maxAuxRow = k;
                }
            }
        }
        for (int i = 0; i < trees.Num(); i++) {
            const vxList<vxAFBody*>& sorted = trees[i]->sortedBodies;
            // Walks from the end so that children are finished before their parent takes the
            // maximum over them; this relies on parents standing before children in sortedBodies.
            for (int b = sorted.Num() - 1; b >= 0; b--) {
                vxAFBody* body = sorted[b];
                body->maxSubtreeAuxRow = body->maxAuxRow;
                for (int c = 0; c < body->children.Num(); c++) {
                    if (body->children[c]->maxSubtreeAuxRow > body->maxSubtreeAuxRow) {
                        body->maxSubtreeAuxRow = body->children[c]->maxSubtreeAuxRow;
                    }
                }
            }
        }
    }

    int k = 0;
    for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
        const vxAFConstraint* c = auxiliaryConstraints[i];
        for (int j = 0; j < c->J1.GetNumRows(); j++, k++) {
            // The calls go in rising row order, which the early break in BuildResponseMatrix
            // depends on. When both bodies share a tree, one call covers them; a second would
            // store the row twice.
            c->body1->tree->Response(c, j, k);
            if (c->body2 && c->body2->tree != c->body1->tree) {
                c->body2->tree->Response(c, j, k);
            }
        }
    }

    BuildResponseMatrix(numRows, useSymmetry);

    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* body = bodies[i];
        // A temporary value for the right-hand side: the acceleration from primary forces plus
        // velocity over the step. Integrate later overwrites it with the true acceleration.
        body->InverseWorldSpatialInertiaMultiply(body->acceleration, body->totalForce.ToFloatPtr());
        for (int j = 0; j < 6; j++) {
            body->acceleration[j] += invStep * body->current->spatialVelocity[j];
        }
    }

    BuildRhsAndBounds(numRows, invStep);

    const unsigned int lcpStart = sys ? sys->GetClockTicks() : 0;
    const int now = gameLocal->time;
    // Failures are reported at most once per interval. The second test covers a game clock that
    // has been set back, which would otherwise silence reports until it caught up.
    const bool report = now - lastLCPReportTime >= LCP_REPORT_INTERVAL_MS || now < lastLCPReportTime;
    lcp->SetReportFailures(report);
    const bool solved = lcp->Solve(auxMatrix, auxResult, auxRhs, auxLower, auxUpper, &auxBoxIndex[0]);
    afTimings.lcp += (sys ? sys->GetClockTicks() : 0) - lcpStart;
    if (solved) {
        k = 0;
        for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
            vxAFConstraint* c = auxiliaryConstraints[i];
            const int n = c->J1.GetNumRows();
            c->lambda.SetSize(n);
            for (int j = 0; j < n; j++, k++) {
                const float x = auxResult[k];
                c->lambda[j] = x;
                for (int r = 0; r < 6; r++) {
                    // Each multiplier scales its constraint row into a force and torque, summed
                    // per body over all rows that act on it.
                    c->body1->auxForce[r] += c->J1[j][r] * x;
                }
                if (c->body2) {
                    for (int r = 0; r < 6; r++) {
                        c->body2->auxForce[r] += c->J2[j][r] * x;
                    }
                }
            }
        }
        for (int i = 0; i < trees.Num(); i++) {
            trees[i]->CalculateForces(timeStep);
        }
    } else if (report) {
        // The step goes on with the primary forces alone.
        gameLocal->DeveloperPrint("vxPhysics_AF::AuxiliaryForces: LCP solve failed for entity '%s'\n", EntityName());
        lastLCPReportTime = now;
    }

    // The slices point into buffers that a later step may reallocate, so the pointers are dropped
    // whether or not the solve succeeded.
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->responses = nullptr;
        bodies[i]->responseRows = nullptr;
    }
}
