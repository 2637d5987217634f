// Developer aids of the articulated figures: drawing bodies, constraints, trees and numbers into
// the game's render world, and the timing lines of the figures stepped in a frame.
#include "core/geometry/TraceModel.h"
#include "core/lib/Color.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"

// Draws an articulated figure's state for developers and prints its step timings, each part
// switched by a console variable. DebugDraw handles the highlighted constraint and body first and
// remembers them, so that the general body pass can leave them out. The body colour is shared
// state in a console variable, which each highlight sets and then puts back to red. Text labels
// and most shapes need the game's render world and are skipped without it. PrintTimings works on
// sums shared by the figures and clears them when the game time advances.
static const float NAME_TEXT_SCALE = 0.08f;
static const float TOTAL_MASS_TEXT_SCALE = 0.15f;
static const float INERTIA_TEXT_SCALE = 0.05f;
// Tree 0 takes colour index 3, tree 1 takes index 4, and so on.
static const int FIRST_TREE_COLOR = 3;

// Labels use this axis to face the player. Without a player view they fall back to the world axes.
static vxMat3 ViewAxis() {
    vxAngles angles;
    if (gameLocal->PlayerViewAngles(angles)) {
        return angles.ToMat3();
    }
    return mat3Identity;
}

static void DrawLabel(const char* text, const vxVec3& origin, float scale, const vxMat3& viewAxis) {
    if (gameRenderWorld) {
        gameRenderWorld->DrawText(text, origin, scale, colorCyan, viewAxis, 1, 0, false);
    }
}

// DrawModel is given no colour, so it has to be set through this variable beforehand. The value
// stays in force for later drawing, which is why callers put red back.
static void SetDrawColor(const vxVec4& color) { gameLocal->SetCVarString("cm_drawColor", color.ToString(0)); }

static void DrawBody(const vxAFBody* body) {
    const vxClipModel* model = body->clipModel;
    // A body without a clip model has no shape to draw and is passed over.
    if (collisionModelManager && model) {
        collisionModelManager->DrawModel(model->Handle(), model->GetOrigin(), model->GetAxis(), zeroVec3, 0.0f);
    }
}

// Compares names without regard to case and returns the first match, or null if there is none. T
// needs a name member that offers c_str().
template <class T>
static T* FindByName(const vxList<T*>& list, const char* name) {
    for (int i = 0; i < list.Num(); i++) {
        if (vxStr::CompareNoCase(list[i]->name.c_str(), name) == 0) {
            return list[i];
        }
    }
    return nullptr;
}

void vxPhysics_AF::DebugDraw() {
    const vxMat3 viewAxis = ViewAxis();
    const vxAFBody* constrainedBody1 = nullptr;
    const vxAFBody* constrainedBody2 = nullptr;
    const vxAFBody* highlightBody = nullptr;
    char text[256];

    // An empty name turns the highlight off, and a name that matches nothing is ignored.
    if (af_highlightConstraint.GetString()[0]) {
        vxAFConstraint* c = FindByName(constraints, af_highlightConstraint.GetString());
        if (c) {
            vxVec3 center;
            c->GetCenter(center);
            if (gameRenderWorld) {
                // The cone has radius 0 at the constraint's centre and widens to 1. Its direction
                // is built from the view axes, so it looks alike from any side.
                gameRenderWorld->DebugCone(colorYellow, center, (viewAxis[2] - viewAxis[1]) * 4.0f, 0.0f, 1.0f, 0);
            }
            if (af_showConstrainedBodies.GetBool()) {
                SetDrawColor(colorCyan);
                DrawBody(c->body1);
                if (c->body2) {
                    SetDrawColor(colorBlue);
                    DrawBody(c->body2);
                }
                SetDrawColor(colorRed);
            }
            constrainedBody1 = c->body1;
            constrainedBody2 = c->body2;
        }
    }

    if (af_highlightBody.GetString()[0]) {
        highlightBody = FindByName(bodies, af_highlightBody.GetString());
        if (highlightBody) {
            SetDrawColor(colorYellow);
            DrawBody(highlightBody);
            SetDrawColor(colorRed);
        }
    }

    if (af_showBodies.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            const vxAFBody* b = bodies[i];
            // The highlighted body already has its yellow drawing, and a second one in the general
            // colour would lie over it.
            if (b != constrainedBody1 && b != constrainedBody2 && b != highlightBody) {
                DrawBody(b);
            }
        }
    }

    if (af_showBodyNames.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            DrawLabel(bodies[i]->name.c_str(), bodies[i]->current->worldOrigin, NAME_TEXT_SCALE, viewAxis);
        }
    }

    if (af_showMass.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            const vxAFBody* b = bodies[i];
            // A body in liquid shows its liquidMass instead of its plain mass. The leading newline
            // moves the number below the name, which is drawn at the same origin.
            vxStr::snPrintf(text, sizeof(text), "\n%1.2f", b->waterLevel > 0.0f ? b->liquidMass : b->mass);
            DrawLabel(text, b->current->worldOrigin, NAME_TEXT_SCALE, viewAxis);
        }
    }

    // The label is placed at the first body, so an empty figure has to be skipped.
    if (af_showTotalMass.GetBool() && bodies.Num()) {
        vxStr::snPrintf(text, sizeof(text), "\n%1.2f", GetMass(-1));
        DrawLabel(text, bodies[0]->current->worldOrigin + viewAxis[2] * 8.0f, TOTAL_MASS_TEXT_SCALE, viewAxis);
    }

    if (af_showInertia.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            const vxMat3& I = bodies[i]->inertiaTensor;
            // Three newlines keep the matrix clear of the name and mass labels at the same origin.
            // The size argument bounds the text to the buffer however large the numbers are.
            vxStr::snPrintf(text, sizeof(text), "\n\n\n( %.1f %.1f %.1f )\n( %.1f %.1f %.1f )\n( %.1f %.1f %.1f )",
                            I[0].x, I[0].y, I[0].z, I[1].x, I[1].y, I[1].z, I[2].x, I[2].y, I[2].z);
            DrawLabel(text, bodies[i]->current->worldOrigin, INERTIA_TEXT_SCALE, viewAxis);
        }
    }

    if (af_showVelocity.GetBool()) {
        for (int i = 0; i < bodies.Num(); i++) {
            DrawVelocity(bodies[i]->clipModel->GetId(), 0.1f, 4.0f);
        }
    }

    const bool primaryOnly = af_showPrimaryOnly.GetBool();
    if (af_showConstraints.GetBool()) {
        for (int i = 0; i < primaryConstraints.Num(); i++) {
            primaryConstraints[i]->DebugDraw();
        }
        if (!primaryOnly) {
            for (int i = 0; i < auxiliaryConstraints.Num(); i++) {
                auxiliaryConstraints[i]->DebugDraw();
            }
        }
    }

    if (af_showConstraintNames.GetBool()) {
        // Pass 0 covers the primary constraints and pass 1 the auxiliary ones, which are left out
        // when only primary constraints are wanted.
        for (int pass = 0; pass < (primaryOnly ? 1 : 2); pass++) {
            const vxList<vxAFConstraint*>& list = pass == 0 ? primaryConstraints : auxiliaryConstraints;
            for (int i = 0; i < list.Num(); i++) {
                vxVec3 center;
                list[i]->GetCenter(center);
                DrawLabel(list[i]->name.c_str(), center, NAME_TEXT_SCALE, viewAxis);
            }
        }
    }

    // Trees are drawn on request, or for figures whose atRest is negative when active ones are to
    // be shown.
    if ((af_showTrees.GetBool() || (af_showActive.GetBool() && current.atRest < 0)) && gameRenderWorld) {
        for (int t = 0; t < trees.Num(); t++) {
            const vxVec4& color = *vxStr::ColorForIndex(t + FIRST_TREE_COLOR);
            const vxList<vxAFBody*>& list = trees[t]->sortedBodies;
            // Starts at 1 because the loop follows each body's parent pointer. This relies on the
            // tree's root, which has no parent to draw from, being first in the list.
            for (int i = 1; i < list.Num(); i++) {
                gameRenderWorld->DebugArrow(color, list[i]->parent->current->worldOrigin, list[i]->current->worldOrigin,
                                            1, 0);
            }
        }
    }
}

// Draws the edges that form the model's outline as seen from projectionOrigin. A clip model
// without a trace model draws nothing.
void vxPhysics_AF::DrawTraceModelSilhouette(const vxVec3& projectionOrigin, const vxClipModel* clipModel,
                                            const vxVec4& color) const {
    const vxTraceModel* trm = clipModel->GetTraceModel();
    if (!trm || !gameRenderWorld) {
        return;
    }
    const vxVec3& origin = clipModel->GetOrigin();
    const vxMat3& axis = clipModel->GetAxis();
    // The edges are found in model space, so the viewpoint is moved there by undoing first the
    // translation and then the rotation.
    const vxVec3 localOrigin = (projectionOrigin - origin) * axis.Transpose();
    int silEdges[MAX_TRACE_MODEL_EDGES];
    const int num = trm->GetProjectionSilhouetteEdges(localOrigin, silEdges);
    for (int i = 0; i < num; i++) {
        const int edge = silEdges[i];
        // The sign of an edge number gives its direction: 5 runs from vertex[0] to vertex[1] of
        // edge 5, and -5 runs the other way. The vertices are then taken back to world space.
        const vxTraceModelEdge& e = trm->edges[edge > 0 ? edge : -edge];
        const vxVec3 v1 = trm->vertices[e.vertex[edge > 0 ? 0 : 1]] * axis + origin;
        const vxVec3 v2 = trm->vertices[e.vertex[edge > 0 ? 1 : 0]] * axis + origin;
        gameRenderWorld->DebugArrow(color, v1, v2, 1, 0);
    }
}

// The sums cover the figures since the last reset; the first figure of a new game frame resets.
void vxPhysics_AF::PrintTimings(int endTimeMSec, int primaryRows, int auxiliaryRows) const {
    // A reference and not a copy, so the count raised below is already included in the printed
    // line.
    const vxAFTimings& s = afTimings;
    if (af_showTimings.GetInteger() == 1) {
        // The auxiliary time includes the lcp time, so the difference is printed to keep the two
        // columns from overlapping.
        gameLocal->Print("%12s: t %u pc %2d, %u ac %2d %u lcp %u cd %u\n", EntityName(), s.total, primaryRows,
                         s.primary, auxiliaryRows, s.auxiliary - s.lcp, s.lcp, s.collision);
    } else if (af_showTimings.GetInteger() == 2) {
        // Each figure is counted, but only the first one at a new time prints. With three figures,
        // the first prints and resets, the other two raise the count to 2, and the first one of
        // the next frame makes it 3 and prints that.
        afTimings.figures++;
        if (endTimeMSec <= s.lastReset) {
            return;
        }
        gameLocal->Print("af %d: t %u pc %2d, %u ac %2d %u lcp %u cd %u\n", s.figures, s.total, primaryRows, s.primary,
                         auxiliaryRows, s.auxiliary - s.lcp, s.lcp, s.collision);
    }
    // This also runs when no timings are shown, so the sums don't build up until the display is
    // switched on.
    if (endTimeMSec > s.lastReset) {
        const int resetTime = endTimeMSec;
        // The assignment clears lastReset as well, so the time has to be stored after it.
        // Otherwise later figures at the same time would reset the sums again.
        afTimings = vxAFTimings();
        afTimings.lastReset = resetTime;
    }
}
