// The articulated-figure solver against dense solves in double: the tree forces against the
// KKT system of the primary constraints, the auxiliary matrix against J M^-1 J^T projected onto
// the primary constraints, and the bounded solve against enumeration of the active sets.
#include <gtest/gtest.h>
#include <link.h>
#include <pthread.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/GameTestSupport.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Builds random figures from a seed, runs the solver's phases on them in float and compares the
// results with dense matrices in double. The figure class holds the random source and the figure;
// bodies come first, then primary links, then the trees, and auxiliary rows before the step. The
// dense forms number bodies by their place in the figure's list and rows by their place in the
// constraint list, so solver and reference vectors line up entry by entry. They are computed after
// the step from the same poses, velocities and forces, which the step must leave alone. The
// remaining tests cover singular systems and the stack a large figure needs.
const float TIME_STEP = 0.016f;

// A constraint whose rows the test writes; evaluating keeps them.
class vxTestRows : public vxAFConstraint {
public:
    // InitSize has to come before a test writes J1, J2 or c1, since it sizes them. b2 may be null
    // for rows that tie b1 to the world.
    vxTestRows(const std::string& n, vxAFBody* b1, vxAFBody* b2, int rows) {
        name = n.c_str();
        body1 = b1;
        body2 = b2;
        InitSize(rows);
        fl.primaryAllowed = true;
    }
};

// The draws come from one generator in call order, so a seed fixes the whole figure, and an added
// or moved draw changes everything after it.
class vxRandomFigure {
public:
    explicit vxRandomFigure(unsigned seed) : rng(seed) {}

    float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // Both ends are included, so an index into n bodies is drawn with Int(0, n - 1).
    int Int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

    vxAFBody* AddBody() {
        vxAFBody* body = new vxAFBody();
        body->name = ("body" + std::to_string(af.bodies.Num())).c_str();
        body->mass = Uniform(0.5f, 3.0f);
        body->invMass = 1.0f / body->mass;
        body->inertiaTensor.Zero();
        body->inverseInertiaTensor.Zero();
        for (int i = 0; i < 3; i++) {
            // The tensor is diagonal, so its inverse is the reciprocal of each entry, 0.5 giving
            // 2. InverseMass reads just this diagonal and would be wrong for a full tensor.
            body->inertiaTensor[i][i] = Uniform(0.2f, 2.0f);
            body->inverseInertiaTensor[i][i] = 1.0f / body->inertiaTensor[i][i];
        }
        vxAFBodyState& s = *body->current;
        s.worldOrigin.Set(Uniform(-4, 4), Uniform(-4, 4), Uniform(-4, 4));
        s.worldAxis = vxAngles(Uniform(0, 360), Uniform(0, 360), Uniform(0, 360)).ToMat3();
        for (int i = 0; i < 6; i++) {
            // Velocities and forces are both random, so both terms of the right-hand side are
            // exercised.
            s.spatialVelocity[i] = Uniform(-2, 2);
            s.externalForce[i] = Uniform(-20, 20);
        }
        af.bodies.Append(body);
        return body;
    }

    // Rows of a weld of the two bodies near the first one, turned by a random orthonormal
    // matrix and cut to count rows: full rank and of ordinary conditioning.
    vxTestRows* AddRows(vxAFBody* b1, vxAFBody* b2, int count) {
        vxTestRows* c = new vxTestRows("rows" + std::to_string(af.constraints.Num()), b1, b2, count);
        // The first three rows compare the velocities of a point at a1 on body 1 and one at a2 on
        // body 2, v + w x a, written as v - a x w; this gives the signs of the two blocks below.
        // The last three rows compare the angular velocities.
        MatrixXd g1 = MatrixXd::Identity(6, 6);
        MatrixXd g2 = -MatrixXd::Identity(6, 6);
        const Eigen::Vector3d a1(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        const Eigen::Vector3d a2(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        g1.block<3, 3>(0, 3) = -Cross(a1);
        g2.block<3, 3>(0, 3) = Cross(a2);
        MatrixXd random(6, 6);
        for (int i = 0; i < 36; i++) {
            random(i / 6, i % 6) = Uniform(-1, 1);
        }
        // g1 is triangular with ones on its diagonal, so it has rank 6. An orthonormal factor
        // keeps that rank, and any leading rows of the product are independent, which the
        // inversions in the solver need.
        const MatrixXd q = Eigen::HouseholderQR<MatrixXd>(random).householderQ();
        const MatrixXd j1 = q * g1;
        const MatrixXd j2 = q * g2;
        for (int r = 0; r < count; r++) {
            for (int k = 0; k < 6; k++) {
                c->J1[r][k] = static_cast<float>(j1(r, k));
                // Rows to the world have no second body, and their J2 stays zero.
                c->J2[r][k] = b2 ? static_cast<float>(j2(r, k)) : 0.0f;
            }
            c->c1[r] = Uniform(-1, 1);
        }
        af.constraints.Append(c);
        return c;
    }

    // Makes c the primary constraint linking its body 1 to its body 2.
    void Link(vxAFConstraint* c) {
        // c needs a second body, as it is dereferenced here, and its first body must not have a
        // parent yet. Links go in before BuildTrees, which finds the roots through these parent
        // pointers.
        c->body1->parent = c->body2;
        c->body1->primaryConstraint = c;
        c->body2->children.Append(c->body1);
        c->fl.primary = true;
        af.primaryConstraints.Append(c);
    }

    void Auxiliary(vxAFConstraint* c) {
        // Trees depend on the primary links alone, so auxiliary constraints may be added after
        // BuildTrees.
        c->fl.primary = false;
        af.auxiliaryConstraints.Append(c);
    }

    // One tree per body without a parent, the others in the tree of their root.
    void BuildTrees() {
        // The root's tree is created when the first of its bodies is met and then shared. Call
        // this once per figure: a second call would append the bodies to sortedBodies again.
        for (int i = 0; i < af.bodies.Num(); i++) {
            vxAFBody* body = af.bodies[i];
            vxAFBody* root = body;
            while (root->parent) {
                root = root->parent;
            }
            if (!root->tree) {
                root->tree = new vxAFTree();
                af.trees.Append(root->tree);
            }
            body->tree = root->tree;
            body->tree->sortedBodies.Append(body);
        }
        // Sorting waits until the trees have all their bodies.
        for (int i = 0; i < af.trees.Num(); i++) {
            af.trees[i]->SortBodies();
        }
    }

    // The order matters: rows are evaluated before the factorisation uses them, and the auxiliary
    // forces build on the factored trees and primary forces. Integration is left out, so a test
    // can step the same state again, with other bounds for instance.
    void Step() {
        af.EvaluateBodies();
        af.EvaluateConstraints(TIME_STEP);
        af.AddFrameConstraints();
        af.PrimaryFactor();
        af.PrimaryForces(TIME_STEP);
        af.AuxiliaryForces(TIME_STEP);
        af.RemoveFrameConstraints();
    }

    // The matrix S with S v = a x v.
    static MatrixXd Cross(const Eigen::Vector3d& a) {
        MatrixXd s(3, 3);
        s << 0, -a.z(), a.y(), a.z(), 0, -a.x(), -a.y(), a.x(), 0;
        return s;
    }

    // The dense forms in double.
    int Index(const vxAFBody* body) const {
        // A body outside the list gives -1, which the callers would turn into a negative column,
        // so constraints may refer only to bodies of this figure.
        for (int i = 0; i < af.bodies.Num(); i++) {
            if (af.bodies[i] == body) {
                return i;
            }
        }
        return -1;
    }

    // Body i owns rows and columns 6i to 6i + 5, the first three linear and the last three
    // angular, the same order as in J1 and J2.
    MatrixXd InverseMass() const {
        const int n = af.bodies.Num();
        MatrixXd m = MatrixXd::Zero(6 * n, 6 * n);
        for (int i = 0; i < n; i++) {
            const vxAFBody* body = af.bodies[i];
            MatrixXd axis(3, 3);
            MatrixXd inertia = MatrixXd::Zero(3, 3);
            for (int r = 0; r < 3; r++) {
                for (int k = 0; k < 3; k++) {
                    axis(r, k) = body->current->worldAxis[r][k];
                }
                inertia(r, r) = body->inertiaTensor[r][r];
            }
            m.block(6 * i, 6 * i, 3, 3) = MatrixXd::Identity(3, 3) / body->mass;
            // The rows of worldAxis are the body's axes in world space, so the world inertia is
            // A^T I A and not A I A^T.
            m.block(6 * i + 3, 6 * i + 3, 3, 3) = (axis.transpose() * inertia * axis).inverse();
        }
        return m;
    }

    MatrixXd Jacobian(const vxList<vxAFConstraint*>& list) const {
        int rows = 0;
        for (int i = 0; i < list.Num(); i++) {
            rows += list[i]->J1.GetNumRows();
        }
        MatrixXd j = MatrixXd::Zero(rows, 6 * af.bodies.Num());
        int r = 0;
        for (int i = 0; i < list.Num(); i++) {
            const vxAFConstraint* c = list[i];
            for (int row = 0; row < c->J1.GetNumRows(); row++, r++) {
                for (int k = 0; k < 6; k++) {
                    // Coefficients are added to the body's columns, while a row to the world fills
                    // those of body 1 alone. Row r follows the list order, which the comparisons
                    // with the multipliers depend on.
                    j(r, 6 * Index(c->body1) + k) += c->J1[row][k];
                    if (c->body2) {
                        j(r, 6 * Index(c->body2) + k) += c->J2[row][k];
                    }
                }
            }
        }
        return j;
    }

    VectorXd Corrections(const vxList<vxAFConstraint*>& list) const {
        std::vector<double> c;
        for (int i = 0; i < list.Num(); i++) {
            for (int row = 0; row < list[i]->J1.GetNumRows(); row++) {
                c.push_back(list[i]->c1[row] + list[i]->c2[row]);
            }
        }
        // The map only views c; converting it to the returned VectorXd copies the values before c
        // is destroyed.
        return Eigen::Map<VectorXd>(c.data(), static_cast<int>(c.size()));
    }

    // M^-1 F + v / dt of every body.
    VectorXd FreeAcceleration() const {
        const int n = af.bodies.Num();
        VectorXd f(6 * n);
        VectorXd v(6 * n);
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < 6; k++) {
                f(6 * i + k) = af.bodies[i]->current->externalForce[k];
                v(6 * i + k) = af.bodies[i]->current->spatialVelocity[k];
            }
        }
        // The velocity divided by the step is the acceleration that would produce it in one step:
        // 2 units per second over 0.016 s counts as 125. With that term, a row can demand a
        // velocity after the step and not just a change.
        return InverseMass() * f + v / TIME_STEP;
    }

    std::mt19937 rng;
    vxPhysics_AF af;
};

// A random forest: body i hangs on an earlier body unless it starts a tree of its own.
void AddRandomTrees(vxRandomFigure& fig, int numBodies, int numRoots) {
    for (int i = 0; i < numBodies; i++) {
        vxAFBody* body = fig.AddBody();
        if (i >= numRoots) {
            // The parent is an earlier body, so no cycle can form; body 3 picks from 0 to 2.
            // numRoots must be at least 1, since the first body has nothing to hang on.
            vxAFBody* parent = fig.af.bodies[fig.Int(0, i - 1)];
            fig.Link(fig.AddRows(body, parent, fig.Int(1, 6)));
        }
    }
}

// maxCoeff needs at least one entry, so v must not be empty.
double MaxAbs(const VectorXd& v) { return v.cwiseAbs().maxCoeff(); }

class PhysicsAFSolverTest : public GameSystemTest {
protected:
    // Both variables are global and outlive the test, so they are put back here even when an
    // assertion ended the test early.
    ~PhysicsAFSolverTest() override {
        af_useSymmetry.SetBool(true);
        developer.SetBool(false);
    }
};

TEST_F(PhysicsAFSolverTest, TreeForcesMatchTheDenseKktSolve) {
    for (unsigned seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(seed);
        vxRandomFigure fig(seed);
        // At least two bodies and one root leave at least one primary constraint, so the matrices
        // below are never empty.
        AddRandomTrees(fig, fig.Int(2, 9), 1);
        fig.BuildTrees();
        fig.Step();

        // [M -J^T; J 0] [y; lambda] = [M a; -c / dt]: the accelerations y meet every row.
        const MatrixXd minv = fig.InverseMass();
        const MatrixXd m = minv.inverse();
        const MatrixXd j = fig.Jacobian(fig.af.primaryConstraints);
        const int n = static_cast<int>(m.rows());
        const int rows = static_cast<int>(j.rows());
        MatrixXd kkt = MatrixXd::Zero(n + rows, n + rows);
        kkt.topLeftCorner(n, n) = m;
        kkt.topRightCorner(n, rows) = -j.transpose();
        // The upper rows say y = a + M^-1 J^T lambda, the lower ones J y = -c / dt. A correction
        // of 0.8 thus asks for -50 along its row.
        kkt.bottomLeftCorner(rows, n) = j;
        VectorXd rhs(n + rows);
        rhs.head(n) = m * fig.FreeAcceleration();
        rhs.tail(rows) = -fig.Corrections(fig.af.primaryConstraints) / TIME_STEP;
        // The unknowns are the accelerations followed by the multipliers, so the tail is what the
        // solver stores in lambda. The system is not positive definite, hence the fully pivoted
        // LU.
        const VectorXd expected = kkt.fullPivLu().solve(rhs).tail(rows);

        VectorXd ours(rows);
        int r = 0;
        for (int i = 0; i < fig.af.primaryConstraints.Num(); i++) {
            const vxVecX& lambda = fig.af.primaryConstraints[i]->lambda;
            for (int k = 0; k < lambda.GetSize(); k++) {
                ours(r++) = lambda[k];
            }
        }
        ASSERT_EQ(r, rows);
        // The bound is relative to the largest multiplier, because the solver works in float and
        // the reference in double.
        EXPECT_LE(MaxAbs(ours - expected), 1e-4 * MaxAbs(expected))
            << "ours " << ours.transpose() << "\nexpected " << expected.transpose();
        EXPECT_TRUE(game.warnings.empty());
    }
}

// J_aux P J_aux^T + e / dt, P the inverse mass of the motions the primary constraints allow.
MatrixXd ExpectedAuxiliaryMatrix(const vxRandomFigure& fig) {
    const MatrixXd minv = fig.InverseMass();
    MatrixXd projected = minv;
    // Without primary constraints there is nothing to project out, and the inverse below would be
    // of an empty matrix. With them, Jp P = 0: an auxiliary force causes no motion that a primary
    // row forbids.
    if (fig.af.primaryConstraints.Num()) {
        const MatrixXd jp = fig.Jacobian(fig.af.primaryConstraints);
        projected -= minv * jp.transpose() * (jp * minv * jp.transpose()).inverse() * jp * minv;
    }
    const MatrixXd ja = fig.Jacobian(fig.af.auxiliaryConstraints);
    MatrixXd a = ja * projected * ja.transpose();
    int r = 0;
    for (int i = 0; i < fig.af.auxiliaryConstraints.Num(); i++) {
        const vxAFConstraint* c = fig.af.auxiliaryConstraints[i];
        for (int k = 0; k < c->J1.GetNumRows(); k++, r++) {
            // Softness enters the diagonal only; with e = 0 the row stays rigid.
            a(r, r) += c->e[k] / TIME_STEP;
        }
    }
    return a;
}

MatrixXd ToEigen(const vxMatX& m) {
    MatrixXd d(m.GetNumRows(), m.GetNumColumns());
    for (int i = 0; i < m.GetNumRows(); i++) {
        for (int j = 0; j < m.GetNumColumns(); j++) {
            d(i, j) = m[i][j];
        }
    }
    return d;
}

VectorXd ToEigen(const vxVecX& v) {
    VectorXd d(v.GetSize());
    for (int i = 0; i < v.GetSize(); i++) {
        d(i) = v[i];
    }
    return d;
}

// Two trees, a lone body, and auxiliary rows within a tree, across trees and to the world.
void AddAuxiliaryFigure(vxRandomFigure& fig, int numAuxiliary) {
    // Bodies 0 to 6 form two trees and body 7 stands alone as a third, since it has no link when
    // the trees are built.
    AddRandomTrees(fig, 7, 2);
    fig.AddBody();
    fig.BuildTrees();
    for (int i = 0; i < numAuxiliary; i++) {
        vxAFBody* b1 = fig.af.bodies[fig.Int(0, fig.af.bodies.Num() - 1)];
        vxAFBody* b2 = fig.af.bodies[fig.Int(0, fig.af.bodies.Num() - 1)];
        // Drawing the same body twice gives rows to the world, as a constraint between a body and
        // itself would cancel parts of its own rows.
        fig.Auxiliary(fig.AddRows(b1, b1 == b2 ? nullptr : b2, fig.Int(1, 3)));
    }
}

TEST_F(PhysicsAFSolverTest, AuxiliaryMatrixIsTheProjectedResponseWithAndWithoutSymmetry) {
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE(seed);
        MatrixXd built[2];
        for (int symmetry = 0; symmetry < 2; symmetry++) {
            af_useSymmetry.SetBool(symmetry != 0);
            // The same seed is used for both settings, so the two matrices describe the same
            // figure and can be compared.
            vxRandomFigure fig(seed);
            AddAuxiliaryFigure(fig, 4);
            fig.Step();
            built[symmetry] = ToEigen(fig.af.GetAuxiliaryMatrix());
            const MatrixXd expected = ExpectedAuxiliaryMatrix(fig);
            // The sizes have to agree before the subtraction, which Eigen does not define for
            // different shapes.
            ASSERT_EQ(built[symmetry].rows(), expected.rows());
            const double scale = expected.cwiseAbs().maxCoeff();
            EXPECT_LE((built[symmetry] - expected).cwiseAbs().maxCoeff(), 1e-4 * scale) << "symmetry " << symmetry;
        }
        // With symmetry on, the matrix must equal its transpose exactly; against the other setting
        // a tolerance is needed, as rounding differs.
        EXPECT_EQ(built[1], built[1].transpose());
        EXPECT_LE((built[0] - built[1]).cwiseAbs().maxCoeff(), 1e-4 * built[1].cwiseAbs().maxCoeff());
    }
}

// The solution of the bounded problem by trying every active set, in double.
bool EnumerateLcp(const MatrixXd& a, const VectorXd& b, const VectorXd& lo, const VectorXd& hi, VectorXd& x) {
    // Each row is free, at lo or at hi, which makes 3^n cases: 729 for 6 rows. This suits small
    // problems only. When no case fits, the result is false and x is left untouched.
    const int n = static_cast<int>(b.size());
    int combinations = 1;
    for (int i = 0; i < n; i++) {
        combinations *= 3;
    }
    for (int code = 0; code < combinations; code++) {
        std::vector<int> side(n);  // 0 free, 1 at lo, 2 at hi
        bool possible = true;
        // The base-3 digits of code give the sides. For two rows, code 5 yields 5 % 3 = 2 and then
        // 1: row 0 at hi, row 1 at lo.
        for (int i = 0, c = code; i < n; i++, c /= 3) {
            side[i] = c % 3;
            // A row cannot rest at an infinite bound, so such cases are dropped before infinity
            // gets into the arithmetic.
            possible &= !(side[i] == 1 && lo(i) <= -vxMath::Infinity) && !(side[i] == 2 && hi(i) >= vxMath::Infinity);
        }
        if (!possible) {
            continue;
        }
        VectorXd trial = VectorXd::Zero(n);
        std::vector<int> free;
        for (int i = 0; i < n; i++) {
            if (side[i] == 0) {
                free.push_back(i);
            } else {
                trial(i) = side[i] == 1 ? lo(i) : hi(i);
            }
        }
        const int f = static_cast<int>(free.size());
        MatrixXd aff(f, f);
        VectorXd bf(f);
        for (int i = 0; i < f; i++) {
            // trial is still zero in the free entries, so the product subtracts just what the
            // clamped rows contribute.
            bf(i) = b(free[i]) - a.row(free[i]).dot(trial);
            for (int k = 0; k < f; k++) {
                aff(i, k) = a(free[i], free[k]);
            }
        }
        const VectorXd xf = f ? VectorXd(aff.ldlt().solve(bf)) : VectorXd();
        for (int i = 0; i < f; i++) {
            trial(free[i]) = xf(i);
        }
        const VectorXd w = a * trial - b;
        const double tol = 1e-9 * (1.0 + b.cwiseAbs().maxCoeff());
        bool valid = true;
        for (int i = 0; i < n; i++) {
            // A free row must lie within its bounds, a row at lo needs w >= 0 and one at hi needs
            // w <= 0. Take a = 2, b = 6, lo = 0, hi = 1: free gives 3, too large; at lo w = -6
            // fails; at hi w = 2 - 6 = -4 holds, so x = 1.
            valid &= side[i] != 0 || (trial(i) >= lo(i) - tol && trial(i) <= hi(i) + tol);
            valid &= side[i] != 1 || w(i) >= -tol;
            valid &= side[i] != 2 || w(i) <= tol;
        }
        if (valid) {
            x = trial;
            return true;
        }
    }
    return false;
}

TEST_F(PhysicsAFSolverTest, BoundedSolveMeetsItsBoundsAndMatchesEnumeration) {
    int clampedRows = 0;
    for (unsigned seed = 1; seed <= 30; seed++) {
        SCOPED_TRACE(seed);
        vxRandomFigure fig(seed);
        AddRandomTrees(fig, 4, 1);
        fig.AddBody();
        fig.BuildTrees();
        int rows = 0;
        // One to six rows, which keeps the enumeration at 729 cases or fewer.
        const int wanted = 1 + static_cast<int>(seed % 6);
        while (rows < wanted) {
            vxAFBody* b1 = fig.af.bodies[fig.Int(0, 4)];
            vxAFBody* b2 = fig.af.bodies[fig.Int(0, 4)];
            // The last constraint is cut to the rows still missing, so the total is exactly the
            // wanted number.
            vxAFConstraint* c = fig.AddRows(b1, b1 == b2 ? nullptr : b2, std::min(2, wanted - rows));
            fig.Auxiliary(c);
            rows += c->J1.GetNumRows();
        }
        // The unbounded solution sizes the bounds, so that some rows end at them.
        fig.Step();
        const VectorXd unbounded = ToEigen(fig.af.GetAuxiliaryResult());
        int k = 0;
        for (int i = 0; i < fig.af.auxiliaryConstraints.Num(); i++) {
            vxAFConstraint* c = fig.af.auxiliaryConstraints[i];
            for (int j = 0; j < c->J1.GetNumRows(); j++, k++) {
                switch (fig.Int(0, 2)) {
                    case 0: c->lo[j] = 0.0f; break;
                    case 1:
                        // Half the unbounded size forces a choice: a row that wanted 8 is now held
                        // between -4 and 4. The other branches give a one-sided bound or leave the
                        // defaults.
                        c->lo[j] = -0.5f * static_cast<float>(std::fabs(unbounded(k)));
                        c->hi[j] = -c->lo[j];
                        break;
                    default: break;
                }
            }
        }
        // The second step sees the same state, and evaluating the test rows keeps the new bounds,
        // so only the bounded solve differs.
        fig.Step();

        const MatrixXd a = ToEigen(fig.af.GetAuxiliaryMatrix());
        const VectorXd b = ToEigen(fig.af.GetAuxiliaryRhs());
        const VectorXd lo = ToEigen(fig.af.GetAuxiliaryLower());
        const VectorXd hi = ToEigen(fig.af.GetAuxiliaryUpper());
        const VectorXd x = ToEigen(fig.af.GetAuxiliaryResult());
        const VectorXd w = a * x - b;
        const double scale = b.cwiseAbs().maxCoeff();
        for (int i = 0; i < x.size(); i++) {
            const double tol = 1e-4 * (1.0 + std::fabs(x(i)));
            EXPECT_GE(x(i), lo(i) - tol);
            EXPECT_LE(x(i), hi(i) + tol);
            // Away from both bounds the row must be met, w = 0. At a bound w may keep the sign
            // that pushes against it, as in the enumeration. The tolerance on x decides which
            // group a row belongs to.
            if (x(i) > lo(i) + tol && x(i) < hi(i) - tol) {
                EXPECT_NEAR(w(i), 0.0, 1e-4 * scale);
            } else if (x(i) <= lo(i) + tol) {
                EXPECT_GE(w(i), -1e-4 * scale);
                clampedRows++;
            } else {
                EXPECT_LE(w(i), 1e-4 * scale);
                clampedRows++;
            }
        }
        VectorXd expected;
        ASSERT_TRUE(EnumerateLcp(a, b, lo, hi, expected));
        EXPECT_LE(MaxAbs(x - expected), 1e-3 * (1.0 + MaxAbs(expected)));

        // The multipliers reach the constraints.
        k = 0;
        for (int i = 0; i < fig.af.auxiliaryConstraints.Num(); i++) {
            const vxAFConstraint* c = fig.af.auxiliaryConstraints[i];
            for (int j = 0; j < c->J1.GetNumRows(); j++, k++) {
                // Exact equality is right here: x was widened from float to double, and narrowing
                // it again loses nothing.
                EXPECT_EQ(c->lambda[j], static_cast<float>(x(k)));
            }
        }
    }
    // Guards the test itself: if hardly any row reached a bound, the checks above would say little
    // about clamping.
    EXPECT_GT(clampedRows, 10);
}

TEST_F(PhysicsAFSolverTest, FailedSolveKeepsThePrimaryForcesAndNamesTheEntity) {
    // The report of a failed solve is expected in the printed text with developer on; the fixture
    // turns it off again.
    developer.SetBool(true);
    vxRandomFigure fig(7);
    AddRandomTrees(fig, 3, 1);
    fig.BuildTrees();
    vxEntity* ent = game.Spawn(20, 1, "ragdoll_7");
    fig.af.SetSelf(ent);
    // Two equal rows without softness: the matrix is singular.
    vxAFConstraint* c = fig.AddRows(fig.af.bodies[1], fig.af.bodies[2], 2);
    // The second row repeats the first on both bodies, yet its correction differs by 1, so the two
    // demands contradict each other. With e at zero there is no diagonal term to soften them.
    for (int k = 0; k < 6; k++) {
        c->J1[1][k] = c->J1[0][k];
        c->J2[1][k] = c->J2[0][k];
    }
    c->c1[1] = c->c1[0] + 1.0f;
    c->e[0] = c->e[1] = 0.0f;
    fig.Auxiliary(c);
    // A marker value: if it survives the step, the failed solve has written no multipliers.
    c->lambda[0] = 123.0f;
    fig.Step();
    EXPECT_NE(game.printed.find("ragdoll_7"), std::string::npos) << game.printed;
    EXPECT_EQ(c->lambda[0], 123.0f);
    // A figure failing every step reports once a second of game time.
    const auto reports = [this] {
        int n = 0;
        for (size_t at = game.printed.find("LCP solve failed"); at != std::string::npos;
             at = game.printed.find("LCP solve failed", at + 1)) {
            n++;
        }
        return n;
    };
    for (int step = 1; step <= 124; step++) {
        // The clock runs from 16 to 1984 ms, which leaves room for one report after that of the
        // first step, two in all.
        game.time = step * 16;
        fig.Step();
    }
    EXPECT_EQ(reports(), 2) << game.printed;
    for (int i = 0; i < fig.af.bodies.Num(); i++) {
        for (int k = 0; k < 6; k++) {
            // A failed solve must leave no auxiliary force behind on the bodies, or they would be
            // pushed by a meaningless result.
            EXPECT_EQ(fig.af.bodies[i]->auxForce[k], 0.0f);
        }
    }
    // The figure lets go of the entity before the entity is removed, so it never holds a dangling
    // pointer.
    fig.af.SetSelf(nullptr);
    game.RemoveEntity(20);
}

TEST_F(PhysicsAFSolverTest, SingularPrimaryBlockWarnsAndForcesStayFinite) {
    // The row count is also the size of the block to invert, so this covers a 1x1, a 3x3 and a 6x6
    // matrix.
    for (int rows : {1, 3, 6}) {
        SCOPED_TRACE(rows);
        // Otherwise warnings[0] would still be the message from the previous size.
        game.warnings.clear();
        vxRandomFigure fig(3);
        fig.AddBody();
        fig.AddBody();
        vxAFConstraint* c = fig.AddRows(fig.af.bodies[1], fig.af.bodies[0], rows);
        c->name = "broken";
        c->J1.Zero();  // no row reaches body 1: the child's block is zero
        fig.Link(c);
        fig.BuildTrees();
        fig.Step();
        ASSERT_FALSE(game.warnings.empty());
        EXPECT_EQ(game.warnings[0], "vxAFTree::Factor: couldn't invert " + std::to_string(rows) + "x" +
                                        std::to_string(rows) + " matrix for constraint 'broken'");
        for (int i = 0; i < 2; i++) {
            for (int k = 0; k < 6; k++) {
                // A block that cannot be inverted must not spread infinities or NaNs into the
                // forces of either body.
                EXPECT_TRUE(std::isfinite(fig.af.bodies[i]->totalForce[k]));
            }
        }
    }
}

// The thread-local storage of the program and its libraries, which the C library carves out of
// each thread's stack allocation.
int AddTlsSize(dl_phdr_info* info, size_t, void* data) {
    for (int i = 0; i < info->dlpi_phnum; i++) {
        if (info->dlpi_phdr[i].p_type == PT_TLS) {
            *static_cast<size_t*>(data) += info->dlpi_phdr[i].p_memsz;
        }
    }
    // A nonzero result would stop dl_iterate_phdr after this library and leave the sum short.
    return 0;
}

// A 20-body chain with 200 auxiliary rows, solved on a thread with a 128 KB stack.
void* StepLargeFigure(void* arg) {
    vxRandomFigure& fig = *static_cast<vxRandomFigure*>(arg);
    fig.Step();
    return nullptr;
}

TEST_F(PhysicsAFSolverTest, LargeFigureStepsOnASmallStack) {
    vxRandomFigure fig(11);
    for (int i = 0; i < 20; i++) {
        vxAFBody* body = fig.AddBody();
        if (i) {
            // Body i hangs on body i - 1, giving a tree 19 links deep, so recursion or buffers
            // that grow with depth would show up on the small stack.
            fig.Link(fig.AddRows(body, fig.af.bodies[i - 1], 3));
        }
    }
    fig.BuildTrees();
    for (int i = 0; i < 40; i++) {
        vxAFBody* b1 = fig.af.bodies[fig.Int(0, 19)];
        vxAFBody* b2 = fig.af.bodies[fig.Int(0, 19)];
        vxAFConstraint* c = fig.AddRows(b1, b1 == b2 ? nullptr : b2, 5);
        for (int j = 0; j < 5; j++) {
            // Finite bounds on both sides make the bounded solve handle clamping at full size. 40
            // constraints of 5 rows make the 200 checked at the end.
            c->lo[j] = -50.0f;
            c->hi[j] = 50.0f;
        }
        fig.Auxiliary(c);
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t tls = 0;
    // The storage is measured and added to the request, so the 128 KB remain for the step itself.
    // A 200 x 200 float matrix alone takes 160000 bytes and would not fit in them.
    dl_iterate_phdr(AddTlsSize, &tls);
    // 128 KB for the step beside the thread-local storage and the thread's own record.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024 + tls + 16 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, StepLargeFigure, &fig), 0);
    // fig lives on this test's stack and is used by the thread, so the join must come before
    // anything reads it or the test returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(fig.af.GetAuxiliaryResult().GetSize(), 200);
    for (int i = 0; i < fig.af.bodies.Num(); i++) {
        for (int k = 0; k < 6; k++) {
            EXPECT_TRUE(std::isfinite(fig.af.bodies[i]->totalForce[k]));
        }
    }
}

}  // namespace
