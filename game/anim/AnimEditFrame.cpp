// The joint frame of one md5 anim at one time for a render model, without an animator: model
// previews, articulated-figure loading and spawning pose with it.
#include "core/simd/Simd.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "renderer/Model.h"
#include "renderer/models/ModelMD5.h"

// Samples the anim at one time into joints relative to their parents, converts them to matrices
// and joins each to its parent, leaving model-space joints in the caller's array. A default model,
// a null model or anim, or a model without joints leaves the array untouched. When the anim has
// another joint count, every joint gets the identity rotation and the offset as its position.
void ANIM_CreateAnimFrame(const vxRenderModel* model, const vxMD5Anim* anim, int numJoints, vxJointMat* joints,
                          int time, const vxVec3& offset, bool remove) {
    if (!model || model->IsDefaultModel() || !anim) {
        return;
    }
    if (numJoints != model->NumJoints()) {
        gameLocal->RaiseError("ANIM_CreateAnimFrame: different # of joints in renderEntity_t than in model (%s)",
                              model->Name());
    }
    if (!model->NumJoints()) {
        return;
    }
    if (!joints) {
        gameLocal->RaiseError("ANIM_CreateAnimFrame: NULL joint frame pointer on model (%s)", model->Name());
    }
    if (numJoints != anim->NumJoints()) {
        gameLocal->PrintWarning("Model '%s' has different # of joints than anim '%s'", model->Name(), anim->Name());
        vxMat3 identity;
        identity.Identity();
        for (int i = 0; i < numJoints; i++) {
            joints[i].SetRotation(identity);
            joints[i].SetTranslation(offset);
        }
        return;
    }
    vxList<int> indexStorage;
    int stackIndex[ANIM_MaxStackJoints];
    int* index = stackIndex;
    if (numJoints > ANIM_MaxStackJoints) {
        indexStorage.SetNum(numJoints);
        index = &indexStorage[0];
    }
    for (int i = 0; i < numJoints; i++) {
        // The interpolation works on a list of joint numbers; this one names every joint.
        index[i] = i;
    }
    vxScratchJoints scratch(numJoints);
    vxJointQuat* frame = scratch.Ptr();
    const vxAnimFrameBlend blend = anim->TimeToFrameBlend(time, 1);
    anim->GetInterpolatedFrame(blend, frame, index, numJoints);
    simdProcessor->ConvertJointQuatsToJointMats(joints, frame, numJoints);
    // With remove set, the root's animated position is replaced by the offset; otherwise the
    // offset is added to it.
    if (remove) {
        joints[0].SetTranslation(offset);
    } else {
        joints[0].SetTranslation(joints[0].ToVec3() + offset);
    }
    const vxMD5Joint* md5joints = model->GetJoints();
    for (int i = 1; i < numJoints; i++) {
        // The parent is held as a pointer, so subtracting the array's start gives its index. The
        // parent must come before its child, since its matrix is read here as already joined.
        const int parent = static_cast<int>(md5joints[i].parent - md5joints);
        const vxMat3 parentAxis = joints[parent].ToMat3();
        const vxVec3 translation = joints[parent].ToVec3() + joints[i].ToVec3() * parentAxis;
        joints[i].SetRotation(joints[i].ToMat3() * parentAxis);
        joints[i].SetTranslation(translation);
    }
}
