// The portable SIMD processor, and the per-instruction-set classes built on it. Every class
// computes with the portable code, so choosing one changes which object is current, never a
// result.
#ifndef VX_CORE_SIMD_SIMD_GENERIC_H
#define VX_CORE_SIMD_SIMD_GENERIC_H

#include "core/simd/Simd.h"

// Computes in portable code, holding no fields of its own: results leave through the caller's
// pointers and references or as return values. The skeleton methods chain together. BlendJoints
// mixes poses held as quaternion and translation, ConvertJointQuatsToJointMats turns them into
// matrices, TransformJoints joins each matrix to its parent's, and TransformVerts skins with
// whatever matrices it is given. UntransformJoints and ConvertJointMatsToJointQuats lead back, in
// that order. The joint arrays are rewritten in place by the blend and by both parent passes, so
// running one of these twice applies it twice.
class vxSIMD_Generic : public vxSIMDProcessor {
public:
    // None of the classes derived below overrides this, so an object of any of them gives the same
    // name, and the name alone cannot tell which class is current.
    const char* GetName() const override;

    // In this arithmetic group the type of the second argument picks between the constant and the
    // array form. A literal 0 converts equally well to float and to a null pointer, so that call
    // is ambiguous and does not compile; 0.0f picks the constant form.
    void Add(float* dst, const float constant, const float* src, const int count) override;
    void Add(float* dst, const float* src0, const float* src1, const int count) override;
    void Sub(float* dst, const float constant, const float* src, const int count) override;
    void Sub(float* dst, const float* src0, const float* src1, const int count) override;
    void Mul(float* dst, const float constant, const float* src, const int count) override;
    void Mul(float* dst, const float* src0, const float* src1, const int count) override;
    void Div(float* dst, const float constant, const float* src, const int count) override;
    void Div(float* dst, const float* src0, const float* src1, const int count) override;
    void MulAdd(float* dst, const float constant, const float* src, const int count) override;
    void MulAdd(float* dst, const float* src0, const float* src1, const int count) override;
    void MulSub(float* dst, const float constant, const float* src, const int count) override;
    void MulSub(float* dst, const float* src0, const float* src1, const int count) override;

    void Dot(float* dst, const vxVec3& constant, const vxVec3* src, const int count) override;
    void Dot(float* dst, const vxVec3& constant, const vxPlane* src, const int count) override;
    void Dot(float* dst, const vxVec3& constant, const vxDrawVert* src, const int count) override;
    void Dot(float* dst, const vxPlane& constant, const vxVec3* src, const int count) override;
    void Dot(float* dst, const vxPlane& constant, const vxPlane* src, const int count) override;
    void Dot(float* dst, const vxPlane& constant, const vxDrawVert* src, const int count) override;
    void Dot(float* dst, const vxVec3* src0, const vxVec3* src1, const int count) override;
    // Gives one float through a reference, so passing a float rather than a float pointer as the
    // first argument is what selects this overload.
    void Dot(float& dot, const float* src1, const float* src2, const int count) override;
    void DotRows(float* dst, const float* const* rows, const float* src, const int count, const int numRows) override;

    void CmpGT(byte* dst, const float* src0, const float constant, const int count) override;
    void CmpGT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) override;
    void CmpGE(byte* dst, const float* src0, const float constant, const int count) override;
    void CmpGE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) override;
    void CmpLT(byte* dst, const float* src0, const float constant, const int count) override;
    void CmpLT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) override;
    void CmpLE(byte* dst, const float* src0, const float constant, const int count) override;
    void CmpLE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) override;

    void MinMax(float& min, float& max, const float* src, const int count) override;
    void MinMax(vxVec2& min, vxVec2& max, const vxVec2* src, const int count) override;
    void MinMax(vxVec3& min, vxVec3& max, const vxVec3* src, const int count) override;
    void MinMax(vxVec3& min, vxVec3& max, const vxDrawVert* src, const int count) override;
    void MinMax(vxVec3& min, vxVec3& max, const vxDrawVert* src, const int* indexes, const int count) override;

    void Clamp(float* dst, const float* src, const float min, const float max, const int count) override;
    void ClampMin(float* dst, const float* src, const float min, const int count) override;
    void ClampMax(float* dst, const float* src, const float max, const int count) override;

    void Memcpy(void* dst, const void* src, const int count) override;
    void Memset(void* dst, const int val, const int count) override;

    void Zero16(float* dst, const int count) override;
    void Negate16(float* dst, const int count) override;
    void Copy16(float* dst, const float* src, const int count) override;
    void Add16(float* dst, const float* src1, const float* src2, const int count) override;
    void Sub16(float* dst, const float* src1, const float* src2, const int count) override;
    void Mul16(float* dst, const float* src1, const float constant, const int count) override;
    void AddAssign16(float* dst, const float* src, const int count) override;
    void SubAssign16(float* dst, const float* src, const int count) override;
    void MulAssign16(float* dst, const float constant, const int count) override;

    void MatX_MultiplyVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) override;
    void MatX_MultiplyAddVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) override;
    void MatX_MultiplySubVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) override;
    void MatX_TransposeMulVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) override;
    void MatX_TransposeMulAddVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) override;
    void MatX_TransposeMulSubVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) override;
    void MatX_MultiplyMatX(vxMatX& dst, const vxMatX& m1, const vxMatX& m2) override;
    void MatX_TransMultiplyMatX(vxMatX& dst, const vxMatX& m1, const vxMatX& m2) override;
    // Default arguments bind to the static type of the call: through a vxSIMDProcessor pointer the
    // base declaration's default for skip applies, not this one. Keep the two equal.
    void MatX_LowerTriangularSolve(const vxMatX& L, float* x, const float* b, const int n, int skip = 0) override;
    void MatX_LowerTriangularSolveT(const vxMatX& L, float* x, const float* b, const int n) override;
    void MatX_LowerTriangularSolveTAndSolve(const vxMatX& L, float* xT, const float* bT, float* x, const float* b,
                                            const int n) override;
    bool MatX_LDLTFactor(vxMatX& mat, vxVecX& invDiag, const int n) override;

    // Blends in place, and only the joints listed in index. For a lerp strictly between 0 and 1 it
    // works in batches of eight: 20 joints go as 8, 8 and 4. A batch reads all its joints before
    // writing any, so a joint repeated inside one would lose a blend; that batch and everything
    // after it go joint by joint instead. A repeat in a later batch is fine, since it reads the
    // result already stored.
    void BlendJoints(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp, const int* index,
                     const int numJoints) override;
    void ConvertJointQuatsToJointMats(vxJointMat* jointMats, const vxJointQuat* jointQuats,
                                      const int numJoints) override;
    // Expects rotations without scale, because T equals four times the square of the chosen
    // component only then. Identity has trace 3, so T is 4, s is 0.25 and w is 1. A half turn
    // about x has diagonal 1, -1, -1 and trace -1, so the x branch runs: T is again 4, x is 1 and
    // w is 0.
    void ConvertJointMatsToJointQuats(vxJointQuat* jointQuats, const vxJointMat* jointMats,
                                      const int numJoints) override;
    // Both ends of the range are included. Joints go upwards in place, so a parent inside the
    // range must have a lower index than its child, and a parent below firstJoint must be joined
    // already. The parent index is used unchecked, so a root marked by a negative parent has to
    // lie below firstJoint.
    void TransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint, const int lastJoint) override;
    // Undoes TransformJoints by going downwards, so each child still finds its parent in joined
    // form; going upwards would take it relative to a parent already undone. The inverse is a
    // transposed rotation, which holds only for rigid matrices. With an unrotated parent at (10,
    // 0, 0), a child at (15, 0, 0) becomes (5, 0, 0).
    void UntransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                           const int lastJoint) override;
    // The index array holds two ints per weight: the joint's byte offset, which is its number
    // times sizeof(vxJointMat), and a flag that is nonzero on a vertex's last weight. Flags 0, 1,
    // 1 give the first vertex weights 0 and 1 and the second weight 2. Each vertex uses at least
    // one weight, and a missing end flag reads on into the next vertex's weights. No separate
    // factor is applied, so x, y and z must come already scaled by the weight held in w. Only
    // position is written.
    void TransformVerts(vxDrawVert* verts, const int numVerts, const vxJointMat* joints, const vxVec4* weights,
                        const int* index, const int numWeights) override;

    void TracePointCull(byte* cullBits, byte& totalOr, const float radius, const vxPlane* planes,
                        const vxDrawVert* verts, const int numVerts) override;
    void DecalPointCull(byte* cullBits, const vxPlane* planes, const vxDrawVert* verts, const int numVerts) override;
    void OverlayPointCull(byte* cullBits, vxVec2* texCoords, const vxPlane* planes, const vxDrawVert* verts,
                          const int numVerts) override;
    void DeriveTriPlanes(vxPlane* planes, const vxDrawVert* verts, const int numVerts, const int* indexes,
                         const int numIndexes) override;
    void DeriveTangents(vxPlane* planes, vxDrawVert* verts, const int numVerts, const int* indexes,
                        const int numIndexes) override;
    void DeriveUnsmoothedTangents(vxDrawVert* verts, const dominantTri_t* dominantTris, const int numVerts) override;
    void NormalizeTangents(vxDrawVert* verts, const int numVerts) override;
    void CreateTextureSpaceLightVectors(vxVec3* lightVectors, const vxVec3& lightOrigin, const vxDrawVert* verts,
                                        const int numVerts, const int* indexes, const int numIndexes) override;
    void CreateSpecularTextureCoords(vxVec4* texCoords, const vxVec3& lightOrigin, const vxVec3& viewOrigin,
                                     const vxDrawVert* verts, const int numVerts, const int* indexes,
                                     const int numIndexes) override;
    int CreateShadowCache(vxVec4* vertexCache, int* vertRemap, const vxVec3& lightOrigin, const vxDrawVert* verts,
                          const int numVerts) override;
    int CreateVertexProgramShadowCache(vxVec4* vertexCache, const vxDrawVert* verts, const int numVerts) override;

    void UpSamplePCMTo44kHz(float* dest, const short* pcm, const int numSamples, const int kHz,
                            const int numChannels) override;
    void UpSampleOGGTo44kHz(float* dest, const float* const* ogg, const int numSamples, const int kHz,
                            const int numChannels) override;
    // The bounds on lastV and currentV are not enforced, as array parameters are plain pointers: a
    // two-element array passed to a six-speaker method still compiles.
    void MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, const int numSamples, const float lastV[2],
                                const float currentV[2]) override;
    void MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples, const float lastV[2],
                                  const float currentV[2]) override;
    void MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, const int numSamples, const float lastV[6],
                                const float currentV[6]) override;
    void MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples, const float lastV[6],
                                  const float currentV[6]) override;
    void MixedSoundToSamples(short* samples, const float* mixBuffer, const int numSamples) override;
};

// The classes the selection makes for each instruction set; none has code of its own yet.
class vxSIMD_AltiVec : public vxSIMD_Generic {};
// An override placed here would also reach the 3DNow and SSE classes, but not AltiVec. Overriding
// one overload of a name such as Dot hides its others for calls made through the derived type,
// though not for calls through the base.
class vxSIMD_MMX : public vxSIMD_Generic {};
class vxSIMD_3DNow : public vxSIMD_MMX {};
// SSE, SSE2 and SSE3 form a chain, so an override added at one level is inherited by the levels
// after it; 3DNow branches off at MMX and does not get it.
class vxSIMD_SSE : public vxSIMD_MMX {};
class vxSIMD_SSE2 : public vxSIMD_SSE {};
class vxSIMD_SSE3 : public vxSIMD_SSE2 {};

#endif
