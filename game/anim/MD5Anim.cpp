// The md5anim reader and the anim's time, pose, root and bounds queries.
#include "game/anim/MD5Anim.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/simd/Simd.h"
#include "core/text/Lexer.h"
#include "framework/files/FileSystem.h"
#include "game/anim/AnimCache.h"
#include "renderer/Model.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/models/ModelNumbers.h"

namespace {

// Reads an md5anim text into joint records, bounds, a base pose and one packed array of floats,
// and answers queries for poses, root movement and bounds at a given time. A time is first turned
// into two frames and their weights, and the queries then decode or blend the floats of those
// frames over the base pose. The root is kept relative to its base position, and the movement of
// whole cycles is added separately. The frame count is set at the end of a parse, and HasFrames
// guards the queries that read frame data.
const int ANIM_LEXER_FLAGS = LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;

// The shortest text a frame can take ("frame 0{}" and its box) and a joint (its hierarchy
// line and base pose), so that a count the file cannot hold is refused before allocating.
const int MIN_FRAME_TEXT = 8;
const int MIN_JOINT_TEXT = 8;
// A stored float and the blank or brace after it.
const int MIN_FLOAT_TEXT = 2;

// The file stores three parts of a unit quaternion and the fourth follows from them: x 0.6 with y
// and z 0 gives w 0.8. The absolute value keeps rounding slightly past length 1 from producing the
// root of a negative number. The result is never negative.
float QuatW(const vxQuat& q) { return std::sqrt(std::fabs(1.0f - q.x * q.x - q.y * q.y - q.z * q.z)); }

// A joint with every component animated: the six stored floats in a row replace the whole pose.
void ReadAllComponents(const float* c, vxJointQuat& joint) {
    joint.t.Set(c[0], c[1], c[2]);
    joint.q.x = c[3];
    joint.q.y = c[4];
    joint.q.z = c[5];
    joint.q.w = QuatW(joint.q);
}

// Each round clears the lowest set bit, so the loop runs once per set bit: binary 101100 takes
// three rounds.
int BitCount(int bits) {
    int count = 0;
    for (; bits != 0; bits &= bits - 1) {
        count++;
    }
    return count;
}

// Gives a file read through the file system back however the parse ends.
class vxFileBuffer {
public:
    explicit vxFileBuffer(void* data) : buffer(data) {}
    ~vxFileBuffer() { fileSystem->FreeFile(buffer); }
    // Copying is ruled out because two holders would free the same buffer twice.
    vxFileBuffer(const vxFileBuffer&) = delete;
    vxFileBuffer& operator=(const vxFileBuffer&) = delete;

private:
    void* buffer;
};

// The second pose and the blend list of GetInterpolatedFrame, kept so a frame allocates
// nothing once the largest skeleton has been seen.
thread_local vxList<vxJointQuat> blendPose;
// Being per thread, the two lists let threads blend poses at the same time. Their contents mean
// nothing once a call has returned.
thread_local vxList<int> blendList;

}  // namespace

vxMD5Anim::vxMD5Anim()
    : numFrames(0), frameRate(24), animLength(0), numJoints(0), numAnimatedComponents(0), refCount(0) {
    totalDelta.Zero();
}

vxMD5Anim::~vxMD5Anim() { Free(); }

// Leaves the base frame in place, so a pose query on an emptied anim still fills its caller's
// joints. The reference count is not touched either; Reload looks after it.
void vxMD5Anim::Free() {
    numFrames = 0;
    numJoints = 0;
    frameRate = 24;
    animLength = 0;
    name.Clear();
    totalDelta.Zero();
    jointInfo.Clear();
    bounds.Clear();
    componentFrames.Clear();
}

size_t vxMD5Anim::Size() const {
    size_t size = sizeof(*this);
    size += sizeof(vxBounds) * static_cast<size_t>(bounds.NumAllocated());
    size += sizeof(vxAnimJointInfo) * static_cast<size_t>(jointInfo.NumAllocated());
    size += sizeof(float) * static_cast<size_t>(componentFrames.NumAllocated());
    // A short name lives inside the string object, which sizeof has already counted.
    if (name.Allocated() > vxStr::BASE_BUFFER_SIZE) {
        size += static_cast<size_t>(name.Allocated());
    }
    return size;
}

bool vxMD5Anim::LoadAnim(const char* fileName) {
    void* data = nullptr;
    const int length = fileSystem ? fileSystem->ReadFile(fileName, &data, nullptr) : -1;
    if (data == nullptr) {
        return false;
    }
    // Takes charge of the buffer before the length is checked, so that the early return below
    // frees it too.
    vxFileBuffer held(data);
    if (length < 0) {
        return false;
    }
    return LoadAnimText(static_cast<const char*>(data), length, fileName);
}

bool vxMD5Anim::LoadAnimText(const char* text, int length, const char* fileName) {
    // A fresh load starts without users, which is why Reload has to put its count back afterwards.
    refCount = 0;
    numFrames = 0;
    numJoints = 0;
    animLength = 0;
    frameRate = 24;
    totalDelta.Zero();
    jointInfo.Clear();
    bounds.Clear();
    componentFrames.Clear();
    name = fileName;

    vxLexer lex(ANIM_LEXER_FLAGS);
    if (!lex.LoadMemory(text, length, fileName)) {
        return false;
    }
    Parse(lex, length);
    return true;
}

bool vxMD5Anim::Reload() {
    // The anim's users still hold it: a reload keeps their count, or the next flush frees it.
    const int users = refCount;
    // Copied first, because Free clears the name that the load needs.
    const vxStr fileName = name;
    Free();
    const bool loaded = LoadAnim(fileName.c_str());
    refCount = users;
    return loaded;
}

// The frame and joint counts and the base frame are kept aside and set only once the whole
// file has been read, so an anim whose load was abandoned half-way never claims frames it
// lacks and keeps the base frame its users were sized for.
void vxMD5Anim::Parse(vxLexer& lex, int textLength) {
    lex.ExpectTokenString("MD5Version");
    const int version = lex.ParseInt();
    if (version != MD5_ANIM_VERSION) {
        lex.Error("Invalid version %d.  Should be version %d\n", version, MD5_ANIM_VERSION);
    }
    vxToken token;
    lex.ExpectTokenString("commandline");
    lex.ExpectAnyToken(&token);

    lex.ExpectTokenString("numFrames");
    const int frames = lex.ParseInt();
    // Bounds the count by what the text could hold: 800 characters allow at most 100 frames.
    if (frames <= 0 || frames > textLength / MIN_FRAME_TEXT) {
        lex.Error("Invalid number of frames: %d", frames);
    }
    lex.ExpectTokenString("numJoints");
    const int joints = lex.ParseInt();
    if (joints <= 0 || joints > textLength / MIN_JOINT_TEXT) {
        lex.Error("Invalid number of joints: %d", joints);
    }
    lex.ExpectTokenString("frameRate");
    const int rate = lex.ParseInt();
    // A rate of 0 would divide the length by zero.
    if (rate <= 0) {
        lex.Error("Invalid frame rate: %d", rate);
    }
    lex.ExpectTokenString("numAnimatedComponents");
    const int components = lex.ParseInt();
    // A joint has at most six animated values, three for position and three for rotation. The
    // product is formed in 64 bits so that a large joint count cannot overflow it.
    if (components < 0 || components > 6LL * joints) {
        lex.Error("Invalid number of animated components: %d", components);
    }
    // Widened before multiplying, since two counts that each fit an int can have a product that
    // does not. The limits below then keep the total small enough for the cast to int further on.
    const long long floats = static_cast<long long>(frames) * components;
    if (floats > MD5_ANIM_MAX_FLOATS || floats > textLength / MIN_FLOAT_TEXT) {
        lex.Error("Invalid number of animated components: %d", components);
    }

    // The hierarchy's checks read the counts through the members.
    numJoints = joints;
    numAnimatedComponents = components;
    ParseHierarchy(lex);
    // Set back until the rest has been read, so that the anim does not claim joints while its
    // frames are still missing.
    numJoints = 0;

    lex.ExpectTokenString("bounds");
    lex.ExpectTokenString("{");
    bounds.SetGranularity(1);
    bounds.SetNum(frames);
    for (int i = 0; i < frames; i++) {
        // A frame's box is stored as its lower corner followed by its upper corner.
        ParseFiniteVector(lex, 3, bounds[i][0].ToFloatPtr());
        ParseFiniteVector(lex, 3, bounds[i][1].ToFloatPtr());
    }
    lex.ExpectTokenString("}");

    vxList<vxJointQuat> base;
    base.SetGranularity(1);
    base.SetNum(joints);
    lex.ExpectTokenString("baseframe");
    lex.ExpectTokenString("{");
    for (int i = 0; i < joints; i++) {
        ParseFiniteVector(lex, 3, base[i].t.ToFloatPtr());
        ParseFiniteVector(lex, 3, base[i].q.ToFloatPtr());
        // The file gives three rotation values per joint, so w has to be computed before the base
        // pose can be used.
        base[i].q.w = QuatW(base[i].q);
    }
    lex.ExpectTokenString("}");

    componentFrames.SetGranularity(1);
    componentFrames.SetNum(static_cast<int>(floats));
    for (int i = 0; i < frames; i++) {
        lex.ExpectTokenString("frame");
        const int num = lex.ParseInt();
        // Frames must come in order from 0 without gaps, because a frame's values are found later
        // by multiplying its number.
        if (num != i) {
            lex.Error("Expected frame number %d", i);
        }
        lex.ExpectTokenString("{");
        // With no animated components the array is empty and has no element to point at; the loop
        // below then does not run.
        float* values = componentFrames.Num() > 0 ? &componentFrames[i * components] : nullptr;
        for (int k = 0; k < components; k++) {
            ParseFiniteFloat(lex, values[k]);
        }
        lex.ExpectTokenString("}");
    }

    // The members change here, after the last read. PrepareRoot uses them and must therefore come
    // last.
    numFrames = frames;
    numJoints = joints;
    frameRate = rate;
    baseFrame = base;
    PrepareRoot();
}

void vxMD5Anim::ParseHierarchy(vxLexer& lex) {
    lex.ExpectTokenString("hierarchy");
    lex.ExpectTokenString("{");
    jointInfo.SetGranularity(1);
    jointInfo.SetNum(numJoints);
    vxToken token;
    for (int i = 0; i < numJoints; i++) {
        lex.ExpectAnyToken(&token);
        vxAnimJointInfo& info = jointInfo[i];
        // Joint names are kept as indexes into a table in the anim cache, and MatchModel turns
        // them back into names.
        info.nameIndex = animCache.JointIndex(token.c_str());
        info.parentNum = lex.ParseInt();
        // A parent must come before its child, which lets a skeleton be transformed in one pass
        // from front to back.
        if (info.parentNum >= i) {
            lex.Error("Invalid parent num: %d", info.parentNum);
        }
        if (i != 0 && info.parentNum < 0) {
            lex.Error("Animations may have only one root joint");
        }
        info.animBits = lex.ParseInt();
        if (info.animBits & ~ANIM_ALL_BITS) {
            lex.Error("Invalid anim bits: %d", info.animBits);
        }
        info.firstComponent = lex.ParseInt();
        // With no animated components the first component is not checked, so readers must test
        // numAnimatedComponents before using it.
        if (numAnimatedComponents > 0) {
            // Applies to joints without animated bits as well. With 10 components, a joint that
            // starts at 6 may have four bits set but not five, since the fifth value would be
            // component 10.
            if (info.firstComponent < 0 || info.firstComponent >= numAnimatedComponents) {
                lex.Error("Invalid first component: %d", info.firstComponent);
            }
            // Every component the bits name must lie inside the frame, not only the first.
            if (info.firstComponent + BitCount(info.animBits) > numAnimatedComponents) {
                lex.Error("Animated components of joint %d pass numAnimatedComponents: %d", i,
                          info.firstComponent + BitCount(info.animBits));
            }
        }
    }
    lex.ExpectTokenString("}");
}

// The root is stored relative to its base position; its last frame's offset is the movement
// of one cycle.
void vxMD5Anim::PrepareRoot() {
    // With a base x of 10 and stored values 10, 14 and 18, the frames become 0, 4 and 8 and the
    // cycle's movement is 8.
    totalDelta.Zero();
    if (numAnimatedComponents != 0) {
        const vxAnimJointInfo& root = jointInfo[0];
        int component = root.firstComponent;
        for (int axis = 0; axis < 3; axis++) {
            if (!(root.animBits & (ANIM_TX << axis))) {
                continue;
            }
            for (int f = 0; f < numFrames; f++) {
                componentFrames[f * numAnimatedComponents + component] -= baseFrame[0].t[axis];
            }
            totalDelta[axis] = componentFrames[(numFrames - 1) * numAnimatedComponents + component];
            // Advances for animated axes alone, because the stored values are packed: a root that
            // moves in x and z has z directly after x.
            component++;
        }
    }
    // Cleared after the subtraction, which needs the old position. An axis that is not animated is
    // then 0 as well.
    baseFrame[0].t.Zero();
    // The time of the last frame rounded up to a whole millisecond.
    const long long length = (static_cast<long long>(numFrames - 1) * 1000 + frameRate - 1) / frameRate;
    // Three frames at 24 per second span two steps: (2000 + 23) / 24 gives 84 milliseconds. A
    // length too large for an int is held at the largest one.
    animLength = length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

// Checks that the arrays agree with the counts, so that an anim which was emptied or partly read
// is not indexed.
bool vxMD5Anim::HasFrames() const {
    return numFrames > 0 && numJoints > 0 && jointInfo.Num() == numJoints && bounds.Num() == numFrames &&
           componentFrames.Num() == static_cast<long long>(numFrames) * numAnimatedComponents;
}

// Blends are made by this anim, but one kept across a reload may name frames it no longer has.
const float* vxMD5Anim::FrameComponents(int frame) const {
    if (frame >= numFrames) {
        frame = numFrames - 1;
    }
    if (frame < 0) {
        frame = 0;
    }
    return &componentFrames[frame * numAnimatedComponents];
}

// A cycle has one step fewer than there are frames, as the last frame ends it. With 25 frames at
// 24 per second, time 1520 gives 36480 thousandths of a frame: frame 36, so one full cycle and 12
// steps. The result blends frames 12 and 13 with weights 0.52 and 0.48. A cycleLimit of 0 or less
// repeats without end.
vxAnimFrameBlend vxMD5Anim::TimeToFrameBlend(int time, int cycleLimit) const {
    vxAnimFrameBlend blend = {0, 0, 0, 1.0f, 0.0f};
    // A single frame has no steps, and the division by numFrames - 1 below would be by zero.
    if (numFrames <= 1) {
        return blend;
    }
    if (time <= 0) {
        blend.frame2 = 1;
        return blend;
    }
    // In 64 bits: 32 would turn negative after a day of play at 24 frames per second.
    const long long frameTime = static_cast<long long>(time) * frameRate;
    const long long frameNum = frameTime / 1000;
    long long cycles;
    long long inCycle;
    if (frameNum >= 0 && frameNum <= UINT32_MAX) {
        // The same quotient in 32 bits, where a division costs a fraction of a 64-bit one.
        const uint32_t frames = static_cast<uint32_t>(frameNum);
        const uint32_t perCycle = static_cast<uint32_t>(numFrames - 1);
        cycles = frames / perCycle;
        inCycle = frames % perCycle;
    } else {
        cycles = frameNum / (numFrames - 1);
        inCycle = frameNum % (numFrames - 1);
    }
    if (cycleLimit > 0 && cycles >= cycleLimit) {
        // One less than the limit, because the last frame already contains the movement of the
        // final cycle. With a limit of 2, one whole cycle plus the last frame's offset makes two.
        blend.cycleCount = cycleLimit - 1;
        blend.frame1 = numFrames - 1;
        blend.frame2 = numFrames - 1;
        return blend;
    }
    blend.cycleCount = cycles > INT_MAX ? INT_MAX : static_cast<int>(cycles);
    blend.frame1 = static_cast<int>(inCycle);
    blend.frame2 = blend.frame1 + 1;
    if (blend.frame2 >= numFrames) {
        blend.frame2 = 0;
    }
    // What is left after whole frames, in thousandths, becomes the weight of the second frame.
    blend.backlerp = static_cast<float>(frameTime % 1000) * 0.001f;
    blend.frontlerp = 1.0f - blend.backlerp;
    return blend;
}

int vxMD5Anim::TimeToFrame(int time, int cycleLimit) const { return TimeToFrameBlend(time, cycleLimit).frame1; }

// Frame numbers count from 1 here and are held within the anim: 5 gives index 4, 0 gives index 0,
// and 40 in an anim of 25 frames gives index 24. Both frames are the same, so a blend changes
// nothing.
vxAnimFrameBlend vxMD5Anim::FrameBlendForFrame(int frameNum) const {
    int frame = frameNum - 1;
    if (frame > numFrames - 1) {
        frame = numFrames - 1;
    }
    // Tested after the upper limit, so an anim without frames ends at 0 and not at -1.
    if (frame < 0) {
        frame = 0;
    }
    vxAnimFrameBlend blend = {0, frame, frame, 1.0f, 0.0f};
    return blend;
}

// Values are stored just for the set bits and in this fixed order, so the pointer moves on only
// when a bit is set. With ANIM_TX and ANIM_QZ set, the first value goes to t.x and the second to
// q.z. The other fields keep what the caller put there, which has to be the base pose.
void vxMD5Anim::DecodeJoint(const vxAnimJointInfo& info, const float* components, vxJointQuat& joint) {
    const float* c = components + info.firstComponent;
    const int bits = info.animBits;
    if (bits & ANIM_TX) {
        joint.t.x = *c++;
    }
    if (bits & ANIM_TY) {
        joint.t.y = *c++;
    }
    if (bits & ANIM_TZ) {
        joint.t.z = *c++;
    }
    if (bits & ANIM_QX) {
        joint.q.x = *c++;
    }
    if (bits & ANIM_QY) {
        joint.q.y = *c++;
    }
    if (bits & ANIM_QZ) {
        joint.q.z = *c;
    }
    // Any changed rotation value makes the old w wrong, so it is worked out again from the mix of
    // stored and base values.
    if (bits & ANIM_ROTATION_BITS) {
        joint.q.w = QuatW(joint.q);
    }
}

// Writes the base pose for the whole skeleton and then blends the joints named in index over it.
// The output must therefore have room for the full base frame, even when index names just a few
// joints.
void vxMD5Anim::GetInterpolatedFrame(const vxAnimFrameBlend& blend, vxJointQuat* joints, const int* index,
                                     int numIndexes) const {
    if (baseFrame.Num() > 0) {
        simdProcessor->Memcpy(joints, &baseFrame[0], baseFrame.Num() * static_cast<int>(sizeof(vxJointQuat)));
    }
    if (numAnimatedComponents == 0 || !HasFrames()) {
        return;
    }
    const float* frame1 = FrameComponents(blend.frame1);
    const float* frame2 = FrameComponents(blend.frame2);
    // The lists grow but are not shrunk, so entries beyond this anim's joints may be left over
    // from another one.
    if (blendPose.Num() < numJoints) {
        blendPose.SetNum(numJoints);
        blendList.SetNum(numJoints);
    }
    vxJointQuat* second = &blendPose[0];
    int* list = &blendList[0];
    int numBlend = 0;
    for (int i = 0; i < numIndexes; i++) {
        const int j = index[i];
        VX_ASSERT(j >= 0 && j < numJoints);
        const vxAnimJointInfo& info = jointInfo[j];
        // A joint without animated bits already has its final pose from the base copy and is left
        // out of the blend.
        if (info.animBits == 0) {
            continue;
        }
        if (info.animBits == ANIM_ALL_BITS) {
            ReadAllComponents(frame1 + info.firstComponent, joints[j]);
            ReadAllComponents(frame2 + info.firstComponent, second[j]);
        } else {
            DecodeJoint(info, frame1, joints[j]);
            // The second pose is not filled in advance, so a partly animated joint needs its base
            // values here before decoding. A fully animated joint overwrites all of them and skips
            // this.
            second[j] = baseFrame[j];
            DecodeJoint(info, frame2, second[j]);
        }
        list[numBlend++] = j;
    }
    simdProcessor->BlendJoints(joints, second, blend.backlerp, list, numBlend);
    // Completed cycles move the root on by their total. With a movement of 8 per cycle and two
    // cycles done, 16 is added.
    if (blend.cycleCount != 0) {
        joints[0].t += totalDelta * static_cast<float>(blend.cycleCount);
    }
}

void vxMD5Anim::GetSingleFrame(int frame, vxJointQuat* joints, const int* index, int numIndexes) const {
    if (baseFrame.Num() > 0) {
        simdProcessor->Memcpy(joints, &baseFrame[0], baseFrame.Num() * static_cast<int>(sizeof(vxJointQuat)));
    }
    // Frame 0 is answered with the base pose, without decoding any components.
    if (frame == 0 || numAnimatedComponents == 0 || !HasFrames()) {
        return;
    }
    const float* components = FrameComponents(frame);
    for (int i = 0; i < numIndexes; i++) {
        const int j = index[i];
        VX_ASSERT(j >= 0 && j < numJoints);
        const vxAnimJointInfo& info = jointInfo[j];
        if (info.animBits != 0) {
            DecodeJoint(info, components, joints[j]);
        }
    }
}

// Blends the root's position within one cycle. Whole cycles are not included: GetOrigin adds them
// itself, and GetBounds has no need of them.
vxVec3 vxMD5Anim::BlendedRootTranslation(const vxAnimFrameBlend& blend) const {
    vxVec3 offset = baseFrame.Num() > 0 ? baseFrame[0].t : vxVec3(0.0f, 0.0f, 0.0f);
    // Without stored components the root's bits name nothing that can be read.
    if (numAnimatedComponents == 0 || !HasFrames()) {
        return offset;
    }
    const vxAnimJointInfo& root = jointInfo[0];
    // Both pointers start at the root's first value and advance together, once per animated axis.
    const float* c1 = FrameComponents(blend.frame1) + root.firstComponent;
    const float* c2 = FrameComponents(blend.frame2) + root.firstComponent;
    for (int axis = 0; axis < 3; axis++) {
        if (root.animBits & (ANIM_TX << axis)) {
            offset[axis] = *c1++ * blend.frontlerp + *c2++ * blend.backlerp;
        }
    }
    return offset;
}

vxVec3 vxMD5Anim::GetOrigin(int time, int cycleLimit) const {
    if (numAnimatedComponents == 0 || !HasFrames() || !(jointInfo[0].animBits & ANIM_TRANSLATION_BITS)) {
        return baseFrame.Num() > 0 ? baseFrame[0].t : vxVec3(0.0f, 0.0f, 0.0f);
    }
    const vxAnimFrameBlend blend = TimeToFrameBlend(time, cycleLimit);
    vxVec3 offset = BlendedRootTranslation(blend);
    if (blend.cycleCount != 0) {
        offset += totalDelta * static_cast<float>(blend.cycleCount);
    }
    return offset;
}

// Both poses start from the base frame, so that rotation values which are not animated are present
// before w is computed. Completed cycles add no rotation.
vxQuat vxMD5Anim::GetOriginRotation(int time, int cycleLimit) const {
    if (numAnimatedComponents == 0 || !HasFrames() || !(jointInfo[0].animBits & ANIM_ROTATION_BITS)) {
        return baseFrame.Num() > 0 ? baseFrame[0].q : vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const vxAnimFrameBlend blend = TimeToFrameBlend(time, cycleLimit);
    vxJointQuat pose1 = baseFrame[0];
    vxJointQuat pose2 = baseFrame[0];
    DecodeJoint(jointInfo[0], FrameComponents(blend.frame1), pose1);
    DecodeJoint(jointInfo[0], FrameComponents(blend.frame2), pose2);
    vxQuat q;
    q.Slerp(pose1.q, pose2.q, blend.backlerp);
    return q;
}

vxBounds vxMD5Anim::GetBounds(int time, int cycleLimit) const {
    if (!HasFrames()) {
        return vxBounds(vxVec3(0.0f, 0.0f, 0.0f));
    }
    const vxAnimFrameBlend blend = TimeToFrameBlend(time, cycleLimit);
    vxBounds box = bounds[blend.frame1];
    // The box covers both frames, so it also holds for the moment between them. It is then moved
    // back by the root's blended translation.
    box.AddBounds(bounds[blend.frame2]);
    return box + -BlendedRootTranslation(blend);
}

// Joint i of the anim must have the name and the parent of joint i of the model, because poses are
// applied by number. The reason is written just when the match fails.
bool vxMD5Anim::MatchModel(const vxRenderModel* model, vxStr& reason) const {
    // Checked first, since the loop below reads the model's joints up to the anim's count.
    if (model->NumJoints() != numJoints) {
        vxStr::Format(reason, "Model '%s' has different # of joints than anim '%s'", model->Name(), name.c_str());
        return false;
    }
    const vxMD5Joint* modelJoints = model->GetJoints();
    for (int i = 0; i < numJoints; i++) {
        if (modelJoints[i].name != animCache.JointName(jointInfo[i].nameIndex)) {
            vxStr::Format(reason, "Model '%s''s joint names don't match anim '%s''s", model->Name(), name.c_str());
            return false;
        }
        // Turned into a number, with -1 for a root, to compare with the parent numbers read from
        // the file.
        const int parent = modelJoints[i].parent ? static_cast<int>(modelJoints[i].parent - modelJoints) : -1;
        if (parent != jointInfo[i].parentNum) {
            vxStr::Format(reason, "Model '%s' has different joint hierarchy than anim '%s'", model->Name(),
                          name.c_str());
            return false;
        }
    }
    return true;
}
