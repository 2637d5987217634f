// Debugging aids of the collision model: drawing a model's polygons and edges into the
// session's render world, a timed batch of test traces around a point, and the cm_ console
// variables that steer both.
#include <cstdio>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/Lib.h"
#include "core/math/Angles.h"
#include "core/math/Random.h"
#include "core/math/Rotation.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "renderer/RenderWorld.h"
#include "session/Session.h"

namespace {

// The contents names of collision files in table order; the draw mask is one of them.
const char* cm_contentsNameByIndex[] = {
    "none",  "solid", "opaque", "water",   "playerclip", "monsterclip",  "moveableclip",       "ikclip",
    "blood", "body",  "corpse", "trigger", "aas_solid",  "aas_obstacle", "flashlight_trigger", nullptr};

// Offers one completion per contents name, prefixed with the command's first argument. The loop
// has no count and relies on the table's closing nullptr.
void ArgCompletion_ContentsName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    char text[256];
    for (int i = 0; cm_contentsNameByIndex[i]; i++) {
        snprintf(text, sizeof(text), "%s %s", args.Argv(0), cm_contentsNameByIndex[i]);
        callback(text);
    }
}

const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);
const vxVec4 colorCyan(0.0f, 1.0f, 1.0f, 1.0f);
const vxVec4 colorMagenta(1.0f, 0.0f, 1.0f, 1.0f);

constexpr int TEST_CONTENTS = 9;  // solid and playerclip
// Each end point is a float triple; far more than a debug batch needs.
constexpr int MAX_TEST_TIMES = 100000;

// Parsed draw colour shared by DrawEdge and DrawPolygon. DrawModel refreshes it when cm_drawColor
// changes.
vxVec4 cm_color(0.0f, 0.0f, 0.0f, 0.0f);

// Running timing figures, one sample per batch and not per trace. The extreme starting values make
// the first sample replace both: after 12 and 20 the minimum is 12, the maximum 20, and 32 / 2
// gives an average of 16.
struct vxTraceStats {
    int minTime = 999999;
    int maxTime = -999999;
    int total = 0;
    int count = 0;
    void Reset() { *this = vxTraceStats(); }
    void Add(int t) {
        minTime = t < minTime ? t : minTime;
        maxTime = t > maxTime ? t : maxTime;
        total += t;
        count++;
    }
};
// Both sets keep growing from call to call until cm_testReset clears them, so changing the batch
// settings mixes unlike samples unless they are reset.
vxTraceStats translationStats;
vxTraceStats rotationStats;
vxVec3 testStart(0.0f, 0.0f, 0.0f);

// Rotates first, then adds the origin; the caller works out the rotated flag once and passes it in
// for its vertices.
inline vxVec3 ModelToWorld(const vxVec3& v, const vxVec3& origin, const vxMat3& axis, bool rotated) {
    return (rotated ? CM_FromModelSpace(v, axis) : v) + origin;
}

}  // namespace

vxCVar cm_drawMask("cm_drawMask", "none", CVF_GAME, "collision mask", cm_contentsNameByIndex,
                   ArgCompletion_ContentsName);
vxCVar cm_drawColor("cm_drawColor", "1 0 0 .5", CVF_GAME, "color used to draw the collision models");
vxCVar cm_drawFilled("cm_drawFilled", "0", CVF_GAME | CVF_BOOL, "draw filled polygons");
vxCVar cm_drawInternal("cm_drawInternal", "1", CVF_GAME | CVF_BOOL, "draw internal edges green");
vxCVar cm_drawNormals("cm_drawNormals", "0", CVF_GAME | CVF_BOOL, "draw polygon and edge normals");
vxCVar cm_backFaceCull("cm_backFaceCull", "0", CVF_GAME | CVF_BOOL, "cull back facing polygons");
vxCVar cm_debugCollision("cm_debugCollision", "0", CVF_GAME | CVF_BOOL, "debug the collision detection");
// Master switch of the timed batch: DebugOutput returns at once while this is 0.
vxCVar cm_testCollision("cm_testCollision", "0", CVF_GAME | CVF_BOOL, "");
// Adds a batch of rotations after the translations, with its own statistics.
vxCVar cm_testRotation("cm_testRotation", "1", CVF_GAME | CVF_BOOL, "");
// Handle of the model the test traces run against.
vxCVar cm_testModel("cm_testModel", "0", CVF_GAME | CVF_INTEGER, "");
// Number of traces in a batch; DebugOutput limits it to 1..MAX_TEST_TIMES.
vxCVar cm_testTimes("cm_testTimes", "1000", CVF_GAME | CVF_INTEGER, "");
// When set, the whole batch shares one random end point; when clear, each trace gets its own.
vxCVar cm_testRandomMany("cm_testRandomMany", "0", CVF_GAME | CVF_BOOL, "");
// Start of the test traces while cm_testWalk is off. While it is on, DebugOutput overwrites this
// value.
vxCVar cm_testOrigin("cm_testOrigin", "0 0 0", CVF_GAME, "");
// Works once: DebugOutput clears the statistics and sets it back to 0.
vxCVar cm_testReset("cm_testReset", "0", CVF_GAME | CVF_BOOL, "");
// Test box as minimum x y z, then maximum x y z.
vxCVar cm_testBox("cm_testBox", "-16 -16 0 16 16 64", CVF_GAME, "");
// Orientation of the test box as pitch, yaw and roll.
vxCVar cm_testBoxRotation("cm_testBoxRotation", "0 0 0", CVF_GAME, "");
// When set, the tests start at the origin passed to DebugOutput.
vxCVar cm_testWalk("cm_testWalk", "1", CVF_GAME | CVF_BOOL, "");
// Scales the random offset on each axis separately, so it is not the length of the move: offsets
// of 1024 on three axes give a move of about 1773.
vxCVar cm_testLength("cm_testLength", "1024", CVF_GAME | CVF_FLOAT, "");
// Same scaling as cm_testLength, but for the centres the test rotations turn around.
vxCVar cm_testRadius("cm_testRadius", "64", CVF_GAME | CVF_FLOAT, "");
vxCVar cm_testAngle("cm_testAngle", "60", CVF_GAME | CVF_FLOAT, "");

// The index is not checked and must be within the table: 0 is "none", 14 the last name, and 15
// yields the closing nullptr.
const char* CM_DrawMaskName(int index) { return cm_contentsNameByIndex[index]; }

// ---- drawing ----

void vxCollisionModelManagerLocal::DrawEdge(vxRenderWorld* rw, const vxCollisionModel* model, int edgeNum,
                                            const vxVec3& origin, const vxMat3& axis) {
    const bool rotated = CM_IsRotated(axis);
    const vxCollisionEdge& edge = model->edges[edgeNum < 0 ? -edgeNum : edgeNum];
    // A negative edge number means the edge is used from vertex 1 to vertex 0, so the arrow shows
    // the direction in which the polygon runs along it.
    const int side = edgeNum < 0 ? 1 : 0;
    const vxVec3 start = ModelToWorld(model->vertices[edge.vertexIndex[side]].pos, origin, axis, rotated);
    const vxVec3 end = ModelToWorld(model->vertices[edge.vertexIndex[side ^ 1]].pos, origin, axis, rotated);
    if (!edge.isInternal) {
        // Blue marks edges with a userCount above 2; others get the configured colour.
        rw->DebugArrow(edge.userCount > 2 ? colorBlue : cm_color, start, end, 1);
    } else if (cm_drawInternal.GetBool()) {
        rw->DebugArrow(colorGreen, start, end, 1);
    }
    // Does not depend on the branch above: an internal edge hidden by cm_drawInternal still shows
    // its normal.
    if (cm_drawNormals.GetBool()) {
        const vxVec3 mid = (start + end) * 0.5f;
        const vxVec3 normal = rotated ? CM_FromModelSpace(edge.normal, axis) : edge.normal;
        rw->DebugArrow(colorCyan, mid, mid + normal * 5.0f, 1);
    }
}

void vxCollisionModelManagerLocal::DrawPolygon(vxRenderWorld* rw, const vxCollisionModel* model,
                                               const vxCollisionPolygon* p, const vxVec3& origin, const vxMat3& axis,
                                               const vxVec3& viewPos) {
    // The first edge is read for culling and the centre is divided by the edge count, so a polygon
    // without edges has to stop here.
    if (p->numEdges <= 0) {
        return;
    }
    const vxVec3 normal = p->plane.Normal();
    // The test is done in model space, so viewPos must be too. For a floor with normal (0,0,1) at
    // z = 0, a view at z = 50 gives -50 and draws; one at z = -50 gives 50 and is culled.
    if (cm_backFaceCull.GetBool() &&
        normal * (model->vertices[CM_PolygonStartVertex(model, p->edges[0])].pos - viewPos) > 0.0f) {
        return;
    }
    const bool rotated = CM_IsRotated(axis);
    if (cm_drawNormals.GetBool()) {
        vxVec3 centre(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < p->numEdges; i++) {
            // Adding the start vertex of each edge counts every corner once, which makes the
            // average the centre of the corners.
            centre += model->vertices[CM_PolygonStartVertex(model, p->edges[i])].pos;
        }
        centre *= 1.0f / static_cast<float>(p->numEdges);
        const vxVec3 from = ModelToWorld(centre, origin, axis, rotated);
        rw->DebugArrow(colorMagenta, from, from + (rotated ? CM_FromModelSpace(normal, axis) : normal) * 5.0f, 1);
    }
    if (!cm_drawFilled.GetBool()) {
        for (int i = 0; i < p->numEdges; i++) {
            vxCollisionEdge& edge = model->edges[p->edges[i] < 0 ? -p->edges[i] : p->edges[i]];
            // Neighbouring polygons share edges; the stamp lets the first one draw the edge and
            // the others pass over it.
            if (edge.visitStamp != visitCounter) {
                edge.visitStamp = visitCounter;
                DrawEdge(rw, model, p->edges[i], origin, axis);
            }
        }
        return;
    }
    vxFixedWinding winding;
    // Walks the edges backwards, so the winding runs opposite to the polygon's own vertex order.
    // Corners beyond the winding's capacity are left out.
    for (int i = p->numEdges - 1; i >= 0 && winding.GetNumPoints() < MAX_POINTS_ON_WINDING; i--) {
        winding += CM_FromModelSpace(model->vertices[CM_PolygonStartVertex(model, p->edges[i])].pos, axis) + origin;
    }
    rw->DebugPolygon(cm_color, winding, 0, false);
}

void vxCollisionModelManagerLocal::DrawNodePolygons(vxRenderWorld* rw, const vxCollisionModel* model,
                                                    const vxCollisionNode* node, const vxVec3& origin,
                                                    const vxMat3& axis, const vxVec3& viewPos, float radius, int mask) {
    // Follows one child in this loop and recurses for the other just when both are needed. A
    // missing child simply ends the loop.
    while (node) {
        for (const vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            vxCollisionPolygon* p = ref->p;
            if (!p) {
                continue;
            }
            // A radius of 0 means no limit. Otherwise the test is against a box around the view
            // position, not a sphere, so polygons near its corners can be farther away than
            // radius.
            if (radius != 0.0f) {
                bool outside = false;
                for (int i = 0; i < 3; i++) {
                    if (viewPos[i] + radius < p->bounds[0][i] || viewPos[i] - radius > p->bounds[1][i]) {
                        outside = true;
                    }
                }
                if (outside) {
                    continue;
                }
            }
            // A polygon may be referenced from several nodes; the stamp keeps it from being drawn
            // again.
            if (p->visitStamp == visitCounter || !(p->contents & mask)) {
                continue;
            }
            DrawPolygon(rw, model, p, origin, axis, viewPos);
            p->visitStamp = visitCounter;
        }
        // Polygons are drawn before this check because inner nodes can hold them as well as
        // leaves.
        if (node->axis == -1) {
            return;
        }
        if (radius == 0.0f) {
            DrawNodePolygons(rw, model, node->children[1], origin, axis, viewPos, radius, mask);
            node = node->children[0];
            continue;
        }
        const float v = viewPos[node->axis];
        // With a split at 100 and radius 32, a view at 140 visits children[0], one at 120 visits
        // both, and one at 60 visits children[1].
        if (v > node->dist + radius) {
            node = node->children[0];
        } else if (v >= node->dist - radius) {
            DrawNodePolygons(rw, model, node->children[1], origin, axis, viewPos, radius, mask);
            node = node->children[0];
        } else {
            node = node->children[1];
        }
    }
}

void vxCollisionModelManagerLocal::DrawModel(vxCollisionModelHandle handle, const vxVec3& modelOrigin,
                                             const vxMat3& modelAxis, const vxVec3& viewOrigin, float radius) {
    // Without a world to draw into (no map up, or a tool without a session) there is nothing to do.
    vxRenderWorld* rw = session ? session->rw : nullptr;
    // Handles from numModels upward are refused, apart from the one reserved for the trace model,
    // which lies outside the counted range.
    if (!rw || !models || handle < 0 || (handle >= numModels && handle != CM_TRACE_MODEL_HANDLE) ||
        handle > maxModels) {
        return;
    }
    const vxCollisionModel* model = models[handle];
    if (!model) {
        return;
    }
    if (cm_drawColor.IsModified()) {
        // Components missing from the text keep their previous value, since sscanf stops at the
        // first one it cannot read.
        sscanf(cm_drawColor.GetString(), "%f %f %f %f", &cm_color.x, &cm_color.y, &cm_color.z, &cm_color.w);
        cm_drawColor.ClearModified();
    }
    // Polygon bounds and planes are in model space, so the view is brought there once instead of
    // transforming each polygon for the tests.
    const vxVec3 viewPos = CM_ToModelSpace(viewOrigin - modelOrigin, modelAxis);
    const int index = cm_drawMask.GetInteger();
    // An index outside the names table gives -1, with every bit set, so any polygon with nonzero
    // contents is drawn.
    const int mask = index >= 0 && index < CM_NumContentsNames() ? CM_ContentsFlag(index) : -1;
    // Drawing shares its stamps with the collision queries. Without a new count, polygons and
    // edges touched by the last trace or draw would be missing from the picture.
    visitCounter++;
    DrawNodePolygons(rw, model, model->root, modelOrigin, modelAxis, viewPos, radius, mask);
}

// ---- test statistics ----

namespace {

// Fills the array with random points around start, each axis offset independently. The generator
// is passed by reference, so a later call continues the sequence instead of repeating it.
void MakeEndPoints(vxVec3* points, int count, const vxVec3& start, float length, bool many, vxRandomGenerator& random) {
    for (int i = 0; i < count; i++) {
        if (many && i > 0) {
            points[i] = points[0];
            continue;
        }
        for (int k = 0; k < 3; k++) {
            points[i][k] = start[k] + random.CRandomFloat() * length;
        }
    }
}

// The batch size as the report shows it: "1000", " 500", " 20K".
void TimesLabel(char* label, int size, int times) {
    // Thousands are cut off, not rounded: 9999 prints as is, 20500 as " 20K" and 100000 as "100K".
    if (times > 9999) {
        snprintf(label, size, "%3dK", times / 1000);
    } else {
        snprintf(label, size, "%4d", times);
    }
}

// Without a system object both readings are 0, and the batch reports a time of 0.
unsigned int Clock() { return sys ? sys->GetClockTicks() : 0; }

}  // namespace

void vxCollisionModelManagerLocal::DebugOutput(const vxVec3& origin) {
    if (!cm_testCollision.GetBool()) {
        return;
    }
    int times = cm_testTimes.GetInteger();
    if (times < 1 || times > MAX_TEST_TIMES) {
        const int clamped = times < 1 ? 1 : MAX_TEST_TIMES;
        // The variable itself is left as it was, so the warning repeats on each call until the
        // setting is changed.
        common->Warning("cm_testTimes %d is out of range, using %d", times, clamped);
        times = clamped;
    }
    // Owned by this call and freed on its last line; a return added in between would have to free
    // it as well.
    vxVec3* points = new vxVec3[times];
    if (cm_testReset.GetBool()) {
        translationStats.Reset();
        rotationStats.Reset();
        cm_testReset.SetBool(false);
    }
    if (cm_testWalk.GetBool()) {
        testStart = origin;
        char text[128];
        snprintf(text, sizeof(text), "%1.2f %1.2f %1.2f", testStart.x, testStart.y, testStart.z);
        // Writing the position back means that turning cm_testWalk off keeps testing from the last
        // spot, rounded to two decimals.
        cm_testOrigin.SetString(text);
    } else {
        sscanf(cm_testOrigin.GetString(), "%f %f %f", &testStart.x, &testStart.y, &testStart.z);
    }
    vxBounds bounds(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f));
    sscanf(cm_testBox.GetString(), "%f %f %f %f %f %f", &bounds[0].x, &bounds[0].y, &bounds[0].z, &bounds[1].x,
           &bounds[1].y, &bounds[1].z);
    vxAngles boxAngles(0.0f, 0.0f, 0.0f);
    sscanf(cm_testBoxRotation.GetString(), "%f %f %f", &boxAngles.pitch, &boxAngles.yaw, &boxAngles.roll);
    const vxMat3 boxAxis = boxAngles.ToMat3();
    vxTraceModel trm;
    trm.SetupBox(bounds);
    // The fixed seed gives the same random sequence on every call, so timings taken with unchanged
    // settings use the same offsets from the start.
    vxRandomGenerator random(0);
    char label[32];
    TimesLabel(label, sizeof(label), times);
    const vxCollisionModelHandle model = cm_testModel.GetInteger();
    const vxVec3 zero(0.0f, 0.0f, 0.0f);

    // End points are made before the clock is read, so generating them does not count towards the
    // trace time.
    MakeEndPoints(points, times, testStart, cm_testLength.GetFloat(), cm_testRandomMany.GetBool(), random);
    vxTraceResult tr;
    unsigned int startTime = Clock();
    for (int i = 0; i < times; i++) {
        // The trace result is overwritten on each pass and not looked at; the loop exists for its
        // running time.
        Translation(&tr, testStart, points[i], &trm, boxAxis, TEST_CONTENTS, model, zero, mat3Identity);
    }
    // Subtracting unsigned values still gives the right difference if the tick counter wraps
    // around during the batch.
    int t = static_cast<int>(Clock() - startTime);
    translationStats.Add(t);
    common->Printf("%s translations: %4u milliseconds, (min = %u, max = %u, av = %1.1f)\n", label,
                   static_cast<unsigned int>(t), static_cast<unsigned int>(translationStats.minTime),
                   static_cast<unsigned int>(translationStats.maxTime),
                   static_cast<float>(translationStats.total) / static_cast<float>(translationStats.count));

    // Reuses the array, now as centres of rotation, with the radius in place of the length.
    MakeEndPoints(points, times, testStart, cm_testRadius.GetFloat(), cm_testRandomMany.GetBool(), random);
    if (cm_testRotation.GetBool()) {
        vxVec3 axis;
        axis.x = random.CRandomFloat();
        axis.y = random.CRandomFloat();
        axis.z = random.RandomFloat();
        axis.Normalize();
        vxRotation rotation(zero, axis, cm_testAngle.GetFloat());
        startTime = Clock();
        for (int i = 0; i < times; i++) {
            // The axis and angle stay the same for the whole batch; just the centre changes
            // between traces.
            rotation.SetOrigin(points[i]);
            Rotation(&tr, testStart, rotation, &trm, boxAxis, TEST_CONTENTS, model, zero, mat3Identity);
        }
        t = static_cast<int>(Clock() - startTime);
        rotationStats.Add(t);
        common->Printf("%s rotation: %4d milliseconds, (min = %d, max = %d, av = %1.1f)\n", label, t,
                       rotationStats.minTime, rotationStats.maxTime,
                       static_cast<float>(rotationStats.total) / static_cast<float>(rotationStats.count));
    }
    delete[] points;
}
