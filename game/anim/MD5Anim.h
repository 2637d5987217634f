// vxMD5Anim: one skeletal animation read from md5anim text. Every joint has a static pose in
// the base frame; per frame only the components its six animation bits name are stored. The
// anim turns game times into frame pairs and those into joint poses, and answers where its
// root is and what it covers at a time. Anims are owned by the animation cache.
#ifndef VX_GAME_ANIM_MD5ANIM_H
#define VX_GAME_ANIM_MD5ANIM_H

#include <cstddef>

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/JointTransform.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

class vxLexer;
class vxRenderModel;

const int MD5_ANIM_VERSION = 10;
const char* const MD5_ANIM_EXT = "md5anim";

// Which components of a joint change over time; they are stored in this order.
enum { ANIM_TX = 1 << 0, ANIM_TY = 1 << 1, ANIM_TZ = 1 << 2, ANIM_QX = 1 << 3, ANIM_QY = 1 << 4, ANIM_QZ = 1 << 5 };
const int ANIM_TRANSLATION_BITS = ANIM_TX | ANIM_TY | ANIM_TZ;
const int ANIM_ROTATION_BITS = ANIM_QX | ANIM_QY | ANIM_QZ;
const int ANIM_ALL_BITS = ANIM_TRANSLATION_BITS | ANIM_ROTATION_BITS;

// The most floats an anim may store, frames times components: a file claiming more is refused
// before anything is allocated for it.
const long long MD5_ANIM_MAX_FLOATS = 1LL << 26;

struct vxAnimJointInfo {
    int nameIndex;  // in the cache's joint-name pool
    int parentNum;  // -1 for the root
    int animBits;
    int firstComponent;  // index of the joint's first animated float within a frame
};

// Two neighbouring frames and their weights (which add up to 1).
struct vxAnimFrameBlend {
    int cycleCount;  // whole cycles already played
    int frame1;
    int frame2;
    float frontlerp;
    float backlerp;
};

class vxMD5Anim {
public:
    vxMD5Anim();
    ~vxMD5Anim();

    vxMD5Anim(const vxMD5Anim&) = delete;
    vxMD5Anim& operator=(const vxMD5Anim&) = delete;

    // Reads the file through the file system. False, with the anim emptied, when the file is
    // missing; a malformed file is a lexer error, which does not return.
    bool LoadAnim(const char* fileName);
    // The same from text in memory, named fileName in messages.
    bool LoadAnimText(const char* text, int length, const char* fileName);
    // Loads the file of the anim's name again; after a failure the anim answers its base frame.
    bool Reload();
    // Empties the anim; the base frame and the component count stay.
    void Free();

    // What the anim holds on the heap and in itself, as the anim listing counts it.
    size_t Size() const;

    int NumFrames() const { return numFrames; }
    int NumJoints() const { return numJoints; }
    int FrameRate() const { return frameRate; }
    int NumAnimatedComponents() const { return numAnimatedComponents; }
    // Milliseconds.
    int Length() const { return animLength; }
    const char* Name() const { return name.c_str(); }
    const vxVec3& TotalMovementDelta() const { return totalDelta; }
    const vxList<vxAnimJointInfo>& JointInfo() const { return jointInfo; }

    // Owners count their uses; the cache deletes anims nobody uses.
    void IncreaseRefs() const { refCount++; }
    void DecreaseRefs() const { refCount--; }
    int NumRefs() const { return refCount; }

    // The frames and weights at a time in ms; cycleLimit above 0 holds the last frame after
    // that many cycles, 0 or less loops for ever.
    vxAnimFrameBlend TimeToFrameBlend(int time, int cycleLimit) const;
    // The blend's first frame alone, for frame commands.
    int TimeToFrame(int time, int cycleLimit) const;
    // The blend that shows one frame, numbered from 1.
    vxAnimFrameBlend FrameBlendForFrame(int frameNum) const;

    // Poses joints (NumJoints of them): the base frame for all, the listed
    // ones interpolated between the blend's frames, the root moved by the cycles played.
    void GetInterpolatedFrame(const vxAnimFrameBlend& blend, vxJointQuat* joints, const int* index,
                              int numIndexes) const;
    // The listed joints at one frame (0-based); frame 0 gives the base frame.
    void GetSingleFrame(int frame, vxJointQuat* joints, const int* index, int numIndexes) const;

    // The root joint at a time.
    vxVec3 GetOrigin(int time, int cycleLimit) const;
    vxQuat GetOriginRotation(int time, int cycleLimit) const;
    // The frame's box at a time, relative to the root.
    vxBounds GetBounds(int time, int cycleLimit) const;

    // Whether the model's skeleton is the anim's: the joint count, then each joint's name and
    // parent. False with the reason when they differ.
    bool MatchModel(const vxRenderModel* model, vxStr& reason) const;

private:
    void Parse(vxLexer& lex, int textLength);
    void ParseHierarchy(vxLexer& lex);
    void PrepareRoot();
    // Whether the per-frame data can be read: a failed load leaves only the base frame.
    bool HasFrames() const;
    const float* FrameComponents(int frame) const;
    // Writes the joint's animated components from one frame into a pose.
    static void DecodeJoint(const vxAnimJointInfo& info, const float* components, vxJointQuat& joint);
    // The root translation with its animated axes taken from the blend, without cycle movement.
    vxVec3 BlendedRootTranslation(const vxAnimFrameBlend& blend) const;

    int numFrames;
    int frameRate;
    int animLength;
    int numJoints;
    int numAnimatedComponents;
    vxList<vxBounds> bounds;
    vxList<vxAnimJointInfo> jointInfo;
    vxList<vxJointQuat> baseFrame;
    vxList<float> componentFrames;
    vxStr name;
    vxVec3 totalDelta;
    mutable int refCount;
};

#endif
