// Move prediction: the entity's clip model walked or slid frame by frame with stepping, sliding
// and gravity, ending early at the stop events asked for.
#include "game/ai/AI.h"

#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "game/entities/WorldSpawn.h"
#include "game/physics/ClipBits.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "renderer/RenderWorld.h"

namespace {

const int PREDICT_CONTENTS = 273;  // solid, monster clip and body
const int MAX_STEPS = 3;
const int MAX_SLIDES = 5;
const float OVERCLIP = 1.001f;
const float STEP_EPSILON = 0.1f;

void DebugMoveLine(const vxVec3& start, const vxVec3& end) {
    if (ai_debugMove.GetBool() && gameRenderWorld) {
        gameRenderWorld->DebugLine(colorRed, start, end, 16, false);
    }
}

// A point trace for an entity without a clip model.
const vxClipModel* ClipOf(const vxEntity* ent) {
    return ent && ent->PhysicsObject() ? ent->PhysicsObject()->GetClipModel() : nullptr;
}

const vxMat3& AxisOf(const vxEntity* ent) {
    const vxClipModel* clip = ClipOf(ent);
    return clip ? clip->GetAxis() : mat3Identity;
}

// Removes the part of the vector into the surface; a little more, so the move leaves it.
vxVec3 ClipAgainst(const vxVec3& v, const vxVec3& normal) {
    float backoff = v * normal;
    backoff = backoff < 0.0f ? backoff * OVERCLIP : backoff / OVERCLIP;
    return v - normal * backoff;
}

// Notes what the clip world's last uncached sweep from start to end allows a keeper; renderTraces
// is the render-model trace count before it.
void NoteSweep(vxPredictionSweeps* sweeps, const vxClipModel* mdl, const vxVec3& start, const vxVec3& end,
               int renderTraces) {
    if (!sweeps) {
        return;
    }
    if ((mdl && vxClip::IsHugeMove(start, end)) || gameLocal->clip.numRenderModelTraces != renderTraces) {
        sweeps->keepable = false;
        return;
    }
    sweeps->anyOrder = sweeps->anyOrder && gameLocal->clip.LastSweepAnyOrder();
}

}  // namespace

bool TracePredictedMove(const vxEntity* ent, const vxAAS* aas, const vxVec3& start, const vxVec3& end, int stopEvent,
                        vxPredictedMoveTrace& trace, vxMovePrediction& prediction, vxClipTraceCache* sweepCache,
                        vxPredictionSweeps* sweeps) {
    trace.fraction = 0.0f;
    trace.endPos = start;
    trace.normal = vxVec3(0, 0, 0);
    trace.blockingEntity = nullptr;
    vxTraceResult tr;
    if (!aas || !aas->GetSettings()) {
        if (sweepCache) {
            tr = gameLocal->clip.CachedTranslation(*sweepCache, start, end, ClipOf(ent), AxisOf(ent), PREDICT_CONTENTS,
                                                   ent);
            // The cache keeps what a keeper may keep, and says so.
            if (sweeps) {
                sweeps->keepable = sweeps->keepable && sweepCache->changeCount != 0;
                sweeps->anyOrder = sweeps->anyOrder && sweepCache->anyOrder;
            }
        } else {
            const int renderTraces = gameLocal->clip.numRenderModelTraces;
            gameLocal->clip.Translation(tr, start, end, ClipOf(ent), AxisOf(ent), PREDICT_CONTENTS, ent);
            NoteSweep(sweeps, ClipOf(ent), start, end, renderTraces);
        }
        trace.fraction = tr.fraction;
        trace.endPos = tr.endpos;
        trace.normal = tr.c.normal;
        trace.blockingEntity = tr.fraction < 1.0f ? gameLocal->GetTraceEntity(tr) : nullptr;
    } else {
        vxAASTrace aasTrace;
        aasTrace.getOutOfSolid = 1;
        if (stopEvent & STOP_LEDGE_AREA) {
            aasTrace.flags |= AREA_LEDGE;
        }
        if (stopEvent & STOP_OBSTACLE_AREA) {
            aasTrace.travelFlags |= TRAVEL_DISABLED;
        }
        aas->Trace(aasTrace, start, end);
        const int renderTraces = gameLocal->clip.numRenderModelTraces;
        gameLocal->clip.TranslationEntities(tr, start, aasTrace.endpos, ClipOf(ent), AxisOf(ent), PREDICT_CONTENTS,
                                            ent);
        NoteSweep(sweeps, ClipOf(ent), start, aasTrace.endpos, renderTraces);
        if (tr.fraction >= 1.0f) {
            trace.fraction = aasTrace.fraction;
            trace.endPos = aasTrace.endpos;
            trace.normal = aas->GetPlane(aasTrace.planeNum).Normal();
            trace.blockingEntity = gameLocal->world;
            if (aasTrace.fraction < 1.0f) {
                int event = 0;
                if ((stopEvent & STOP_LEDGE_AREA) && (aas->AreaFlags(aasTrace.blockingAreaNum) & AREA_LEDGE)) {
                    event = STOP_LEDGE_AREA;
                } else if ((stopEvent & STOP_OBSTACLE_AREA) &&
                           (aas->AreaTravelFlags(aasTrace.blockingAreaNum) & TRAVEL_DISABLED)) {
                    event = STOP_OBSTACLE_AREA;
                }
                if (event) {
                    prediction.endPos = trace.endPos;
                    prediction.endNormal = trace.normal;
                    prediction.endEvent = event;
                    prediction.blockingEntity = gameLocal->world;
                    DebugMoveLine(start, aasTrace.endpos);
                    return true;
                }
            }
        } else {
            trace.fraction = tr.fraction;
            trace.endPos = tr.endpos;
            trace.normal = tr.c.normal;
            trace.blockingEntity = gameLocal->GetTraceEntity(tr);
        }
    }
    if (trace.fraction >= 1.0f) {
        trace.blockingEntity = nullptr;
    }
    return false;
}

bool vxAI::PredictPath(const vxEntity* ent, const vxAAS* aas, const vxVec3& start, const vxVec3& velocity,
                       int totalTime, int frameTime, int stopEvent, vxMovePrediction& prediction,
                       vxClipTraceCache* firstSweep, vxPredictionSweeps* sweeps) {
    const vxAASSettings* settings = aas ? aas->GetSettings() : nullptr;
    const vxVec3 gravity = settings ? settings->gravity : gameLocal->GetGravity();
    const vxVec3 gravityDir = settings ? settings->gravityDir : vxVec3(0, 0, -1);
    const vxVec3 invGravityDir = settings ? settings->invGravityDir : vxVec3(0, 0, 1);
    const float maxStepHeight = settings ? settings->maxStepHeight : 14.0f;
    const float minFloorCos = settings ? settings->minFloorCos : 0.7f;

    prediction.endPos = start;
    prediction.endVelocity = velocity;
    prediction.endNormal = vxVec3(0, 0, 0);
    prediction.endEvent = 0;
    prediction.endTime = 0;
    prediction.blockingEntity = nullptr;

    // Scripts pass the frame time: without one the whole time is one frame, and no time is no move.
    if (totalTime <= 0) {
        return false;
    }
    if (frameTime <= 0) {
        frameTime = totalTime;
    }

    vxVec3 curStart = start;
    vxVec3 curVelocity = velocity;
    const vxVec3 givenHorizontal = velocity - gravityDir * (velocity * gravityDir);
    const int numFrames = static_cast<int>((static_cast<long long>(totalTime) + frameTime - 1) / frameTime);
    vxPredictedMoveTrace trace;
    for (int frame = 0; frame < numFrames; frame++) {
        const int thisFrame = frame == numFrames - 1 ? totalTime - frame * frameTime : frameTime;
        vxVec3 delta = curVelocity * (static_cast<float>(thisFrame) * 0.001f);
        prediction.endVelocity = curVelocity;
        prediction.endTime = frame * frameTime;

        int slide;
        for (slide = 0; slide < MAX_SLIDES; slide++) {
            const vxVec3 lineStart = curStart;
            vxVec3 lastEnd = curStart;
            vxVec3 stepUp(0, 0, 0);
            for (int step = 0; step < MAX_STEPS; step++) {
                vxClipTraceCache* sweepCache = frame == 0 && slide == 0 && step == 0 ? firstSweep : nullptr;
                if (TracePredictedMove(ent, aas, curStart, curStart + delta, stopEvent, trace, prediction, sweepCache,
                                       sweeps)) {
                    return true;
                }
                if (step) {
                    const vxPredictedMoveTrace forward = trace;
                    if (TracePredictedMove(ent, aas, trace.endPos, trace.endPos - stepUp, stopEvent, trace, prediction,
                                           nullptr, sweeps)) {
                        return true;
                    }
                    if ((lastEnd - start).LengthSqr() > (trace.endPos - start).LengthSqr() - STEP_EPSILON ||
                        trace.normal * invGravityDir < minFloorCos) {
                        if (stopEvent & STOP_BLOCKED) {
                            prediction.endPos = lastEnd;
                            prediction.endEvent = STOP_BLOCKED;
                            DebugMoveLine(lineStart, lastEnd);
                            return true;
                        }
                        // Stepping did not help: the move slides along what blocked it.
                        curStart = lastEnd;
                        trace = forward;
                        break;
                    }
                }
                prediction.endNormal = trace.normal;
                prediction.blockingEntity = trace.blockingEntity;
                if (trace.fraction >= 1.0f || trace.normal * invGravityDir > minFloorCos) {
                    curStart = trace.endPos;
                    break;
                }
                lastEnd = trace.endPos;
                stepUp = invGravityDir * maxStepHeight;
                if (TracePredictedMove(ent, aas, curStart, curStart + stepUp, stopEvent, trace, prediction, nullptr,
                                       sweeps)) {
                    return true;
                }
                stepUp *= trace.fraction;
                curStart = trace.endPos;
            }
            DebugMoveLine(lineStart, curStart);
            if (trace.fraction >= 1.0f) {
                break;
            }
            delta = ClipAgainst(delta, trace.normal);
            curVelocity = ClipAgainst(curVelocity, trace.normal);
            if (stopEvent & STOP_BLOCKED) {
                const vxVec3 horizontal = curVelocity - gravityDir * (curVelocity * gravityDir);
                if (horizontal * givenHorizontal < 0.0f) {
                    prediction.endPos = curStart;
                    prediction.endEvent = STOP_BLOCKED;
                    return true;
                }
            }
        }
        if (slide == MAX_SLIDES && (stopEvent & STOP_BLOCKED)) {
            prediction.endPos = curStart;
            prediction.endEvent = STOP_BLOCKED;
            return true;
        }
        curVelocity += gravity * (static_cast<float>(frameTime) * 0.001f);
    }
    prediction.endTime = totalTime;
    prediction.endVelocity = curVelocity;
    prediction.endPos = curStart;
    prediction.endEvent = 0;
    return false;
}

using vxClipBits::SameBits;

bool vxAI::KeptPredictPath(vxPredictionMemo& memo, const vxEntity* ent, const vxAAS* aas, const vxVec3& start,
                           const vxVec3& velocity, int totalTime, int frameTime, int stopEvent,
                           vxMovePrediction& prediction, vxClipTraceCache* firstSweep) {
    // The debug lines are drawn by the prediction itself.
    if (ai_debugMove.GetBool()) {
        memo.changeCount = 0;
        return PredictPath(ent, aas, start, velocity, totalTime, frameTime, stopEvent, prediction, firstSweep);
    }
    const uint64_t changeCount = vxClipModel::ChangeCount();
    const uint64_t placementCount = vxClipModel::PlacementCount();
    const uint64_t aasChangeCount = aas ? aas->ChangeCount() : 0;
    const vxClipModel* clipModel = ClipOf(ent);
    const vxTraceModel* trm = clipModel ? clipModel->GetTraceModel() : nullptr;
    const vxMat3& axis = AxisOf(ent);
    const vxEntity* passOwner = vxClip::PassOwner(ent);
    const vxVec3& gravity = gameLocal->GetGravity();
    const bool unchanged =
        memo.changeCount == changeCount || (memo.changeCount && memo.anyOrder && memo.placementCount == placementCount);
    if (unchanged && memo.aasChangeCount == aasChangeCount && memo.ent == ent && memo.aas == aas &&
        memo.manager == collisionModelManager && memo.clipModel == clipModel && memo.trm == trm &&
        memo.passOwner == passOwner && memo.totalTime == totalTime && memo.frameTime == frameTime &&
        memo.stopEvent == stopEvent && SameBits(memo.start, start) && SameBits(memo.velocity, velocity) &&
        SameBits(memo.gravity, gravity) && SameBits(memo.axis, axis)) {
        prediction = memo.prediction;
        return memo.stopped;
    }
    vxPredictionSweeps sweeps;
    const bool stopped =
        PredictPath(ent, aas, start, velocity, totalTime, frameTime, stopEvent, prediction, firstSweep, &sweeps);
    // Navigation that counts no changes gives nothing to keep by.
    memo.changeCount = sweeps.keepable && (!aas || aasChangeCount) ? changeCount : 0;
    memo.placementCount = placementCount;
    memo.anyOrder = sweeps.anyOrder;
    memo.aasChangeCount = aasChangeCount;
    memo.ent = ent;
    memo.aas = aas;
    memo.manager = collisionModelManager;
    memo.clipModel = clipModel;
    memo.trm = trm;
    memo.passOwner = passOwner;
    memo.axis = axis;
    memo.start = start;
    memo.velocity = velocity;
    memo.gravity = gravity;
    memo.totalTime = totalTime;
    memo.frameTime = frameTime;
    memo.stopEvent = stopEvent;
    memo.stopped = stopped;
    memo.prediction = prediction;
    return stopped;
}
