// One blend slot: starting, fading, time and frame arithmetic, the weighted joint blend, the
// origin, movement and turn it adds, its bounds, the frame commands it passes, its save form.
#include <cmath>
#include <cstdint>

#include "core/lib/Heap.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "renderer/Model.h"

namespace {

// Sine and cosine of 45 degrees, the half angle in a quaternion for a quarter turn.
const float SQRT_HALF = 0.70710677f;

// Times from a save game may be anything: the slot's arithmetic saturates instead of
// overflowing, which leaves every time a sound game can reach unchanged.
int Saturate(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}
// Both operands are widened before the arithmetic, so the exact result exists when it is clamped:
// Add(2147483647, 1) forms 2147483648 and returns 2147483647.
int Add(int a, int b) { return Saturate(static_cast<int64_t>(a) + b); }
int Sub(int a, int b) { return Saturate(static_cast<int64_t>(a) - b); }
// Truncation toward zero in single precision.
int Trunc(float f) { return vxMath::FloatToIntSat(f); }

// Hamilton product.
vxQuat QuatProduct(const vxQuat& a, const vxQuat& b) {
    // Components are passed in x, y, z, w order. The product depends on operand order, and
    // BlendTurnDelta relies on the left operand being the inverse of the earlier rotation.
    return vxQuat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

}  // namespace

// Up to ANIM_MaxStackJoints the pointer refers to storage inside this object. Larger counts take
// an aligned heap block, which onHeap marks for the destructor to free.
vxScratchJoints::vxScratchJoints(int numJoints) : joints(reinterpret_cast<vxJointQuat*>(local)), onHeap(false) {
    if (numJoints > ANIM_MaxStackJoints) {
        joints = static_cast<vxJointQuat*>(Mem_Alloc16(numJoints * static_cast<int>(sizeof(vxJointQuat))));
        onHeap = true;
    }
}

vxScratchJoints::~vxScratchJoints() {
    if (onHeap) {
        Mem_Free16(joints);
    }
}

vxAnimBlendChannel::vxAnimBlendChannel() { ResetTo(nullptr); }

// Puts every playback field back to its default, including rate, allowMove and allowFrameCommands,
// so settings made for an earlier anim don't survive a new start. Only the model def is taken from
// the caller.
void vxAnimBlendChannel::ResetTo(const vxDeclModelDef* def) {
    modelDef = def;
    starttime = 0;
    endtime = 0;
    timeOffset = 0;
    rate = 1.0f;
    blendStartTime = 0;
    blendDuration = 0;
    blendStartValue = 0.0f;
    blendEndValue = 0.0f;
    for (float& w : animWeights) {
        w = 0.0f;
    }
    cycle = 1;
    frame = 0;
    animNum = 0;
    allowMove = true;
    allowFrameCommands = true;
    UpdateFinishedFrom();
}

// The anim's end without a held frame, or the end of a fade to nothing, whichever comes first.
// The fade's end saturates at the largest time, as the slot's other time arithmetic does.
void vxAnimBlendChannel::UpdateFinishedFrom() {
    // This start value lies beyond every int time, so a slot with neither an end nor a fade to
    // nothing never counts as finished. Playing 500 ms from time 1000 gives 1500. A 200 ms fade
    // out begun at 1200 sets endtime 1400 but a fade end of 1199 + 200 = 1399, and the earlier one
    // wins.
    int64_t from = INT64_MAX;
    if (!frame && endtime > 0) {
        from = endtime;
    }
    if (blendEndValue <= 0.0f) {
        const int64_t blendEnd = static_cast<int64_t>(blendStartTime) + blendDuration;
        const int64_t fadeEnd = blendEnd > INT32_MAX ? INT32_MAX : blendEnd;
        from = fadeEnd < from ? fadeEnd : from;
    }
    finishedFrom = from;
}

// Number 0 means no anim, so valid numbers run from 1 to NumAnims() - 1. The other methods rely on
// the null result to treat an empty slot or a bad number alike.
const vxModelAnim* vxAnimBlendChannel::Anim() const {
    if (!modelDef || animNum < 1 || animNum >= modelDef->NumAnims()) {
        return nullptr;
    }
    return modelDef->GetAnim(animNum);
}

// Common first half of PlayAnim, CycleAnim and SetFrame. The slot is reset before anything is
// checked, so a failed start leaves it empty instead of continuing the old anim. On success the
// caller still has to set the start, end and cycle and then call UpdateFinishedFrom, because the
// value from the reset is stale by then.
bool vxAnimBlendChannel::StartAnim(const vxDeclModelDef* def, int num, int currentTime, int blendTime) {
    ResetTo(def);
    if (!def || num < 1 || num >= def->NumAnims() || !def->GetAnim(num)) {
        return false;
    }
    const vxModelAnim* anim = def->GetAnim(num);
    const vxMD5Anim* md5anim = anim->SourceAnim(0);
    // Joint data is indexed by the model's joint numbers, so an anim with another joint count is
    // refused.
    if (md5anim && def->NumJoints() != md5anim->NumJoints()) {
        gameLocal->PrintWarning("Model '%s' has different # of joints than anim '%s'", def->ModelName(),
                                md5anim->Name());
        return false;
    }
    animNum = static_cast<short>(num);
    // Only the first synced anim counts at the start; the others stay at 0 until
    // SetSyncedAnimWeight raises them.
    animWeights[0] = 1.0f;
    // Starting the fade 1 ms back makes it already show at currentTime. With blendTime 0 the
    // weight is 1 at once; with blendTime 4 it is 0.25 in the first millisecond and full 3 ms
    // later.
    blendStartTime = Sub(currentTime, 1);
    blendStartValue = 0.0f;
    blendEndValue = 1.0f;
    blendDuration = blendTime;
    return true;
}

void vxAnimBlendChannel::PlayAnim(const vxDeclModelDef* def, int num, int currentTime, int blendTime) {
    if (!StartAnim(def, num, currentTime, blendTime)) {
        return;
    }
    starttime = currentTime;
    // The reset left rate 1 and no offset, so the end is simply start plus length.
    endtime = Add(currentTime, AnimLengthMs());
    cycle = 1;
    UpdateFinishedFrom();
}

void vxAnimBlendChannel::CycleAnim(const vxDeclModelDef* def, int num, int currentTime, int blendTime) {
    if (!StartAnim(def, num, currentTime, blendTime)) {
        return;
    }
    // An endtime of -1 means no end and a negative cycle means loop forever; the tests on endtime
    // elsewhere let such a slot run on.
    endtime = -1;
    cycle = -1;
    const vxModelAnim* anim = Anim();
    starttime = currentTime;
    if (anim->Flags().random_cycle_start) {
        const float r = gameLocal->random.RandomFloat();
        if (anim->SourceAnim(0)) {
            // Moving the start into the past begins the loop part way in: at time 5000, with r
            // 0.25 and a length of 1000, the start becomes 4750 and the anim opens at 250 ms.
            starttime = Trunc(static_cast<float>(currentTime) - r * static_cast<float>(anim->LengthMs()));
        }
    }
    UpdateFinishedFrom();
}

// Holds one frame, counted from 1. In a 30-frame anim, 0 becomes 1 and 45 becomes 30. Without a
// source anim the count is 0, so frame ends up 0, which means that nothing is held.
void vxAnimBlendChannel::SetFrame(const vxDeclModelDef* def, int num, int frameNum, int currentTime, int blendTime) {
    if (!StartAnim(def, num, currentTime, blendTime)) {
        return;
    }
    starttime = currentTime;
    endtime = -1;
    cycle = -1;
    const vxModelAnim* anim = Anim();
    const int frames = anim->SourceAnim(0) ? anim->FrameCount() : 0;
    int held = frameNum < 1 ? 1 : frameNum;
    if (held > frames) {
        held = frames;
    }
    frame = static_cast<short>(held);
    UpdateFinishedFrom();
}

// Linear fade between the two blend values, constant outside it. From 0.2 to 1.0 over 100 ms, 25
// ms in gives 0.4. The two early returns also keep a zero or negative duration away from the
// division.
float vxAnimBlendChannel::WeightAt(int currentTime) const {
    const int d = Sub(currentTime, blendStartTime);
    if (d <= 0) {
        return blendStartValue;
    }
    if (d >= blendDuration) {
        return blendEndValue;
    }
    return blendStartValue +
           (blendEndValue - blendStartValue) * static_cast<float>(d) / static_cast<float>(blendDuration);
}

void vxAnimBlendChannel::FadeOut(int currentTime, int clearTime) {
    // No time to fade: the slot is emptied at once but keeps its model def.
    if (clearTime == 0) {
        ResetTo(modelDef);
        return;
    }
    // The current weight has to be read before the blend fields are overwritten, since WeightAt
    // computes it from them. Starting there lets a fade interrupted half way go on without a jump.
    blendStartValue = WeightAt(currentTime);
    blendEndValue = 0.0f;
    blendDuration = clearTime;
    blendStartTime = Sub(currentTime, 1);
    endtime = Add(currentTime, clearTime);
    UpdateFinishedFrom();
}

void vxAnimBlendChannel::FadeToWeight(float newWeight, int currentTime, int blendTime) {
    blendStartValue = WeightAt(currentTime);
    blendEndValue = newWeight;
    blendDuration = blendTime;
    blendStartTime = Sub(currentTime, 1);
    // Only a fade to exactly zero also ends the anim; any other target leaves endtime as it was.
    if (newWeight == 0.0f) {
        endtime = Add(currentTime, blendTime);
    }
    UpdateFinishedFrom();
}

// Weights are stored as given, not normalized. The joint blend divides by their sum while
// WeightedOrigin multiplies by them directly, so a sum of 1 keeps pose and origin in step.
bool vxAnimBlendChannel::SetSyncedAnimWeight(int num, float weight) {
    const vxModelAnim* anim = Anim();
    if (!anim || num < 0 || num >= anim->SyncedCount()) {
        return false;
    }
    animWeights[num] = weight;
    return true;
}

// Derives endtime from cycle, rate, starttime and timeOffset, so it has to run after a change to
// any of them. It replaces an endtime set by a fade, but finishedFrom still takes in the end of a
// fade to zero.
void vxAnimBlendChannel::UpdateEndTime() {
    if (!Anim()) {
        cycle = -1;
        endtime = 0;
        UpdateFinishedFrom();
        return;
    }
    if (cycle < 0) {
        cycle = -1;
        endtime = -1;
        UpdateFinishedFrom();
        return;
    }
    if (cycle == 0) {
        cycle = 1;
    }
    const int length = AnimLengthMs();
    const int played = Saturate(static_cast<int64_t>(cycle) * length);
    // At rate 1 the end stays in integer arithmetic. With start 1000, offset 200 and two cycles of
    // 500 ms it is 800 + 1000 = 1800, where PlayTime reads 200 + 800 = 1000. A rate of 0 never
    // advances, so it gets no end and stays out of the division below.
    if (rate == 1.0f) {
        endtime = Add(Sub(starttime, timeOffset), played);
    } else if (rate == 0.0f) {
        endtime = -1;
    } else {
        endtime = Trunc(static_cast<float>(played) / rate + static_cast<float>(Sub(starttime, timeOffset)));
    }
    UpdateFinishedFrom();
}

void vxAnimBlendChannel::SetCycleCount(int count) {
    // Without an anim the count is dropped: UpdateEndTime sets cycle to -1 and endtime to 0.
    if (!Anim()) {
        UpdateEndTime();
        return;
    }
    cycle = static_cast<short>(count);
    UpdateEndTime();
}

void vxAnimBlendChannel::SetPlaybackRate(int currentTime, float newRate) {
    if (newRate == rate) {
        return;
    }
    // The anim time is taken under the old rate, then timeOffset is chosen so that the new rate
    // gives the same time now. Started at 1000 and changed from rate 1 to 2 at 1400, anim time and
    // elapsed are both 400, so the offset is 400 - 800 = -400 and PlayTime still reads 400.
    // Assigning rate first would make the pose jump.
    const int animTime = Anim() ? LocalTime(currentTime) : 0;
    const int elapsed = Sub(currentTime, starttime);
    if (newRate == 1.0f) {
        timeOffset = Sub(animTime, elapsed);
    } else {
        timeOffset = Trunc(static_cast<float>(animTime) - static_cast<float>(elapsed) * newRate);
    }
    rate = newRate;
    UpdateEndTime();
}

void vxAnimBlendChannel::SetStartTime(int startTime) {
    starttime = startTime;
    UpdateEndTime();
}

// Returns 0 for an empty slot and -1 for one without an end, so callers must not treat the result
// as a plain length.
int vxAnimBlendChannel::PlayDuration() const {
    if (!animNum) {
        return 0;
    }
    if (endtime < 0) {
        return -1;
    }
    return Sub(Add(endtime, timeOffset), starttime);
}

// An empty slot gives an empty string, not null, as AnimFullName does too.
const char* vxAnimBlendChannel::AnimName() const {
    const vxModelAnim* anim = Anim();
    return anim ? anim->Name() : "";
}

const char* vxAnimBlendChannel::AnimFullName() const {
    const vxModelAnim* anim = Anim();
    return anim ? anim->FullName() : "";
}

int vxAnimBlendChannel::AnimFrameCount() const {
    const vxModelAnim* anim = Anim();
    return anim ? anim->FrameCount() : 0;
}

int vxAnimBlendChannel::AnimLengthMs() const {
    const vxModelAnim* anim = Anim();
    return anim ? anim->LengthMs() : 0;
}

int vxAnimBlendChannel::SyncedAnimCount() const {
    const vxModelAnim* anim = Anim();
    return anim ? anim->SyncedCount() : 0;
}

// Anim time from game time. Rate 1 skips the float conversion, which could not hold every elapsed
// time above 16777216 ms exactly. The result is wrapped only for an endless loop with a positive
// length; otherwise it may be negative or run past the end.
int vxAnimBlendChannel::PlayTime(int currentTime, int length) const {
    const int elapsed = Sub(currentTime, starttime);
    int time = Add(timeOffset, rate == 1.0f ? elapsed : Trunc(static_cast<float>(elapsed) * rate));
    if (length > 0 && cycle < 0) {
        time %= length;
        // The remainder keeps the sign of the time, so -100 in a 500 ms anim gives -100 and is
        // then moved to 400.
        if (time < 0) {
            time += length;
        }
    }
    return time;
}

int vxAnimBlendChannel::LocalTime(int currentTime) const {
    if (!Anim()) {
        return 0;
    }
    // A held frame fixes the time whatever the clock says. It counts from 1, so frame 1 is time 0.
    if (frame) {
        return FRAME2MS(frame - 1);
    }
    return PlayTime(currentTime);
}

int vxAnimBlendChannel::FrameAt(int currentTime) const {
    const vxModelAnim* anim = Anim();
    if (!anim) {
        return 1;
    }
    if (frame) {
        return frame;
    }
    const vxMD5Anim* md5anim = anim->SourceAnim(0);
    if (!md5anim) {
        return 1;
    }
    // The frame lookup counts from 0, while this method and the frame field count from 1, hence
    // the added 1. An empty slot reports frame 1.
    return md5anim->TimeToFrameBlend(PlayTime(currentTime), cycle).frame1 + 1;
}

// Tells whether the pose has to be built again. The order matters: an ended slot is still even if
// a fade is pending, and a running fade changes the pose even when a single frame is held.
bool vxAnimBlendChannel::PoseChanges(int currentTime) const {
    if (!animNum) {
        return false;
    }
    if (endtime >= 1 && endtime < currentTime) {
        return false;
    }
    if (currentTime < Add(blendStartTime, blendDuration) && blendStartValue != blendEndValue) {
        return true;
    }
    // A held frame, like a one-frame anim below, changes the pose only at the moment it starts.
    if (frame) {
        return currentTime == starttime;
    }
    const vxModelAnim* anim = Anim();
    if (!anim) {
        return true;
    }
    if (anim->SourceAnim(0) && anim->FrameCount() == 1) {
        return currentTime == starttime;
    }
    return true;
}

// Adds this slot's pose to blendFrame as a running weighted average. On entry blendWeight is the
// weight gathered so far, and 0 means blendFrame holds no pose yet. False means that this slot
// added nothing to the pose.
bool vxAnimBlendChannel::BlendJointsInto(int currentTime, int channel, int numJoints, vxJointQuat* blendFrame,
                                         float& blendWeight, bool removeOriginOffset, bool overrideBlend,
                                         bool printInfo) const {
    const vxModelAnim* anim = Anim();
    if (!anim) {
        return false;
    }
    const float weight = WeightAt(currentTime);
    // An ended or weightless slot is skipped only if an earlier one has supplied a pose. As the
    // first contributor it is still written, so there is something to blend onto.
    if (blendWeight > 0.0f) {
        if ((endtime >= 0 && currentTime >= endtime) || weight == 0.0f) {
            return false;
        }
        if (overrideBlend) {
            // The earlier pose is scaled to whatever this slot leaves over: at weight 0.75 it
            // counts 0.25, and the total comes back to 1. At weight 1 this becomes 0, and the code
            // below then replaces the earlier pose.
            blendWeight = 1.0f - weight;
        }
    }
    const int numChannelJoints = modelDef->NumJointsOnChannel(channel);
    const int* channelJoints = modelDef->GetChannelJoints(channel);
    // The first pose for all joints is written straight into blendFrame and needs no scratch. This
    // test has to follow the override above, which can set blendWeight to 0.
    vxScratchJoints scratch(channel == ANIMCHANNEL_ALL && blendWeight == 0.0f ? 0 : numJoints);
    vxJointQuat* jointFrame = channel == ANIMCHANNEL_ALL && blendWeight == 0.0f ? blendFrame : scratch.Ptr();

    const int time = LocalTime(currentTime);
    vxAnimFrameBlend frameBlend{};
    const int numAnims = anim->SyncedCount();
    if (numAnims == 1) {
        const vxMD5Anim* md5anim = anim->SourceAnim(0);
        if (frame) {
            md5anim->GetSingleFrame(frame - 1, jointFrame, channelJoints, numChannelJoints);
        } else {
            frameBlend = md5anim->TimeToFrameBlend(time, cycle);
            md5anim->GetInterpolatedFrame(frameBlend, jointFrame, channelJoints, numChannelJoints);
        }
    } else {
        vxScratchJoints mix(numJoints);
        vxJointQuat* mixFrame = mix.Ptr();
        if (!frame) {
            // One time lookup, from the first source anim, drives all the synced anims, so they
            // stay on the same frame.
            frameBlend = anim->SourceAnim(0)->TimeToFrameBlend(time, cycle);
        }
        float sum = 0.0f;
        vxJointQuat* target = jointFrame;
        // The first weighted anim lands in jointFrame, and each later one goes through mixFrame
        // and is blended in by its share of the sum so far. Weights 1, 1 and 2 give fractions 1/2
        // and then 2/4, which leaves shares of 0.25, 0.25 and 0.5.
        for (int i = 0; i < numAnims; i++) {
            if (animWeights[i] <= 0.0f) {
                continue;
            }
            sum += animWeights[i];
            const vxMD5Anim* md5anim = anim->SourceAnim(i);
            if (frame) {
                md5anim->GetSingleFrame(frame - 1, target, channelJoints, numChannelJoints);
            } else {
                md5anim->GetInterpolatedFrame(frameBlend, target, channelJoints, numChannelJoints);
            }
            if (target == jointFrame) {
                target = mixFrame;
            } else {
                simdProcessor->BlendJoints(jointFrame, mixFrame, animWeights[i] / sum, channelJoints, numChannelJoints);
            }
        }
        // No synced anim had a positive weight, so jointFrame was never filled and must not be
        // used.
        if (sum == 0.0f) {
            return false;
        }
    }

    // Takes the motion out of joint 0 when it is applied elsewhere, as BlendMoveDelta and
    // BlendTurnDelta compute it. For a turning anim the rotation becomes a fixed quarter turn
    // about x instead of the animated one.
    if (removeOriginOffset) {
        if (allowMove) {
            jointFrame[0].t.Zero();
        }
        if (anim->Flags().anim_turn) {
            jointFrame[0].q = vxQuat(-SQRT_HALF, 0.0f, 0.0f, SQRT_HALF);
        }
    }

    if (blendWeight == 0.0f) {
        blendWeight = weight;
        // Only this channel's joints are copied, because the scratch frame isn't filled for the
        // others and blendFrame may hold other channels' joints.
        if (channel != ANIMCHANNEL_ALL) {
            for (int i = 0; i < numChannelJoints; i++) {
                blendFrame[channelJoints[i]] = jointFrame[channelJoints[i]];
            }
        }
    } else {
        // The weight is added before the division, so the fraction is this slot's share of the new
        // total: 0.5 on top of 1.0 blends in by 1/3.
        blendWeight += weight;
        simdProcessor->BlendJoints(blendFrame, jointFrame, weight / blendWeight, channelJoints, numChannelJoints);
    }

    if (printInfo) {
        if (frame) {
            gameLocal->Print("  %s: '%s', %d, %.2f%%\n", channelNames[channel], anim->FullName(), frame,
                             weight * 100.0f);
        } else {
            gameLocal->Print("  %s: '%s', %.3f, %.2f%%\n", channelNames[channel], anim->FullName(),
                             frameBlend.frame1 + frameBlend.backlerp, weight * 100.0f);
        }
    }
    return true;
}

// Sums the origins times their raw weights, without dividing by the total. A source that yields no
// origin adds nothing.
vxVec3 vxAnimBlendChannel::WeightedOrigin(const vxModelAnim& anim, int time) const {
    vxVec3 sum(0, 0, 0);
    for (int i = 0; i < anim.SyncedCount(); i++) {
        vxVec3 pos;
        if (anim.OriginAt(pos, i, time, cycle)) {
            sum += pos * animWeights[i];
        }
    }
    return sum;
}

void vxAnimBlendChannel::BlendOriginInto(int currentTime, vxVec3& pos, float& blendWeight,
                                         bool removeOriginOffset) const {
    const vxModelAnim* anim = Anim();
    // With allowMove and removeOriginOffset both set, the origin is left out, matching the joint 0
    // translation that BlendJointsInto clears.
    if (frame || (endtime > 0 && endtime < currentTime) || !anim || (allowMove && removeOriginOffset)) {
        return;
    }
    const float weight = WeightAt(currentTime);
    if (weight == 0.0f) {
        return;
    }
    const vxVec3 p = WeightedOrigin(*anim, LocalTime(currentTime));
    if (blendWeight == 0.0f) {
        pos = p;
        blendWeight = weight;
    } else {
        // Here blendWeight is still the old total, so it is increased only afterwards. A position
        // of 0 at weight 1 joined by 6 at weight 0.5 gives 6 * 0.5 / 1.5 = 2.
        pos += (p - pos) * (weight / (weight + blendWeight));
        blendWeight += weight;
    }
}

// Movement between two game times, averaged over the slots by weight. The weight is taken at the
// end of the interval, so a slot just fading in already counts.
void vxAnimBlendChannel::BlendMoveDelta(int fromTime, int toTime, vxVec3& blendDelta, float& blendWeight) const {
    const vxModelAnim* anim = Anim();
    if (frame || !allowMove || (endtime > 0 && endtime < fromTime) || !anim) {
        return;
    }
    const float weight = WeightAt(toTime);
    if (weight == 0.0f) {
        return;
    }
    const int time1 = LocalTime(fromTime);
    int time2 = LocalTime(toTime);
    // A smaller second time is taken as one wrap: 900 to 100 in a 1000 ms anim is measured as 900
    // to 1100, not as a jump backwards.
    if (time2 < time1) {
        time2 = Add(time2, anim->LengthMs());
    }
    const vxVec3 delta = WeightedOrigin(*anim, time2) - WeightedOrigin(*anim, time1);
    if (blendWeight == 0.0f) {
        blendDelta = delta;
        blendWeight = weight;
    } else {
        blendDelta += (delta - blendDelta) * (weight / (weight + blendWeight));
        blendWeight += weight;
    }
}

void vxAnimBlendChannel::BlendTurnDelta(int fromTime, int toTime, vxQuat& blendDelta, float& blendWeight) const {
    const vxModelAnim* anim = Anim();
    if (frame || !allowMove || (endtime > 0 && endtime < fromTime) || !anim || !anim->Flags().anim_turn) {
        return;
    }
    const float weight = WeightAt(toTime);
    if (weight == 0.0f) {
        return;
    }
    const int time1 = LocalTime(fromTime);
    int time2 = LocalTime(toTime);
    if (time2 < time1) {
        time2 = Add(time2, anim->LengthMs());
    }
    // Identity rotations, so that without any positive synced weight the delta is no turn at all.
    vxQuat q1(0.0f, 0.0f, 0.0f, 1.0f);
    vxQuat q2(0.0f, 0.0f, 0.0f, 1.0f);
    float mix = 0.0f;
    for (int i = 0; i < anim->SyncedCount(); i++) {
        if (animWeights[i] <= 0.0f) {
            continue;
        }
        mix += animWeights[i];
        vxQuat r1;
        vxQuat r2;
        anim->OriginRotationAt(r1, i, time1, cycle);
        anim->OriginRotationAt(r2, i, time2, cycle);
        // Holds for the first positive weight, where the sum is that weight alone; its rotations
        // are taken over as they are. Later ones are mixed in by their share of the sum.
        if (animWeights[i] == mix) {
            q1 = r1;
            q2 = r2;
        } else {
            const float f = animWeights[i] / mix;
            // The start rotation is passed as a copy because q1 is also the destination of the
            // slerp.
            q1.Slerp(vxQuat(q1), r1, f);
            q2.Slerp(vxQuat(q2), r2, f);
        }
    }
    // For a unit quaternion the conjugate is the inverse, so the delta is the rotation that leads
    // from q1 to q2.
    const vxQuat inverse(-q1.x, -q1.y, -q1.z, q1.w);
    const vxQuat delta = QuatProduct(inverse, q2);
    if (blendWeight == 0.0f) {
        blendDelta = delta;
        blendWeight = weight;
    } else {
        blendDelta.Slerp(vxQuat(blendDelta), delta, weight / (weight + blendWeight));
        blendWeight += weight;
    }
}

bool vxAnimBlendChannel::AccumulateBounds(int currentTime, vxBounds& bounds, bool removeOriginOffset) const {
    const vxModelAnim* anim = Anim();
    if ((endtime > 0 && endtime < currentTime) || !anim || WeightAt(currentTime) == 0.0f) {
        return false;
    }
    const int time = LocalTime(currentTime);
    // The box takes in every synced source whatever its weight, so it doesn't shrink or grow as
    // those weights shift.
    for (int i = 0; i < anim->SyncedCount(); i++) {
        const vxMD5Anim* md5anim = anim->SourceAnim(i);
        if (!md5anim) {
            continue;
        }
        vxBounds b = md5anim->GetBounds(time, cycle);
        // The origin is added unless it was taken out of the pose, so the box stays where the
        // joints are drawn.
        if (!(allowMove && removeOriginOffset)) {
            b = b + md5anim->GetOrigin(time, cycle);
        }
        bounds += b;
    }
    return true;
}

bool vxAnimBlendChannel::FrameCommandRange(const vxEntity* ent, int fromTime, int toTime,
                                           vxFrameCommandRange& range) const {
    const vxModelAnim* anim = Anim();
    // Nothing fires for a held frame, for an anim that ended before the interval, or for one that
    // starts at or after its end.
    if (!allowFrameCommands || !ent || frame || (endtime > 0 && endtime < fromTime) || !anim ||
        !anim->HasFrameCommands() || starttime >= toTime) {
        return false;
    }
    const vxMD5Anim* md5anim = anim->SourceAnim(0);
    // A wrapped interval is converted as it is: the execution walks over the wrap itself, and
    // adding the length (rounded up to whole milliseconds) would land one frame late. No frame
    // is held here, so the local time is the play time.
    const int length = anim->LengthMs();
    // Passing the length wraps the times of a looping anim, so range.to can be lower than
    // range.from.
    const int time1 = PlayTime(fromTime, length);
    const int time2 = PlayTime(toTime, length);
    range.anim = anim;
    // Only an interval that holds the anim's start takes in frame 0: anim time 0 again later
    // (an exact wrap, or a slow rate's first milliseconds) was the end of the last interval.
    range.from = time1 >= 1 || fromTime > starttime ? md5anim->TimeToFrame(time1, cycle) : -1;
    range.to = md5anim->TimeToFrame(time2, cycle);
    return true;
}

void vxAnimBlendChannel::FireFrameCommands(vxEntity* ent, int fromTime, int toTime) const {
    vxFrameCommandRange range;
    if (FrameCommandRange(ent, fromTime, toTime, range)) {
        vxFrameCommand::Execute(*range.anim, ent, range.from, range.to);
    }
}

// Restore reads the same fields in the same order and widths, so the two must change together. The
// model def isn't written, because Restore is given it, and neither is finishedFrom, which is
// computed again.
void vxAnimBlendChannel::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(starttime);
    savefile->WriteInt(endtime);
    savefile->WriteInt(timeOffset);
    savefile->WriteFloat(rate);
    savefile->WriteInt(blendStartTime);
    savefile->WriteInt(blendDuration);
    savefile->WriteFloat(blendStartValue);
    savefile->WriteFloat(blendEndValue);
    for (float w : animWeights) {
        savefile->WriteFloat(w);
    }
    savefile->WriteShort(cycle);
    savefile->WriteShort(frame);
    savefile->WriteShort(animNum);
    savefile->WriteBool(allowMove);
    savefile->WriteBool(allowFrameCommands);
}

void vxAnimBlendChannel::Restore(vxRestoreGame* savefile, const vxDeclModelDef* def) {
    modelDef = def;
    savefile->ReadInt(starttime);
    savefile->ReadInt(endtime);
    savefile->ReadInt(timeOffset);
    savefile->ReadFloat(rate);
    savefile->ReadInt(blendStartTime);
    savefile->ReadInt(blendDuration);
    savefile->ReadFloat(blendStartValue);
    savefile->ReadFloat(blendEndValue);
    for (float& w : animWeights) {
        savefile->ReadFloat(w);
    }
    savefile->ReadShort(cycle);
    savefile->ReadShort(frame);
    savefile->ReadShort(animNum);
    savefile->ReadBool(allowMove);
    savefile->ReadBool(allowFrameCommands);
    // The saved number is checked against the model def given now, which may hold fewer anims. A
    // bad one empties the slot, after the warning has printed it.
    if (!def) {
        animNum = 0;
    } else if (animNum < 0 || animNum > def->NumAnims() - 1) {
        gameLocal->PrintWarning("Anim number %d out of range for model '%s' during save game", animNum,
                                def->ModelName());
        animNum = 0;
    }
    // A held frame outside the anim would index past its frames.
    const vxModelAnim* anim = Anim();
    if (anim && (frame < 0 || frame > anim->FrameCount())) {
        frame = static_cast<short>(frame < 0 ? 1 : anim->FrameCount());
    }
    // This comes last because it depends on the corrected frame as well as on the times just read.
    UpdateFinishedFrom();
}
