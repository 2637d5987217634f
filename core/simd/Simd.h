// The SIMD processor: the one object through which the engine runs its bulk array work, its
// start and stop, and the choice of implementation for the running CPU. Callers never name an
// implementation; they call through simdProcessor, one virtual call per array.
#ifndef VX_CORE_SIMD_SIMD_H
#define VX_CORE_SIMD_SIMD_H

#include "core/lib/Lib.h"

class vxVec2;
class vxVec3;
class vxVec4;
class vxPlane;
class vxVecX;
class vxMatX;
class vxJointQuat;
class vxJointMat;
class vxDrawVert;
class vxCmdArgs;

// The triangle surfaces' dominant-triangle record, one per vertex: the other two corners of the
// triangle that decides the vertex's unsmoothed tangent frame, and the factors for
// tangents[0], tangents[1] and the normal.
struct dominantTri_t {
    int vert2;
    int vert3;
    float tangentScale;
    float bitangentScale;
    float normalScale;
};

// Arrays are pointers with a separate signed element count; a count of 0 or less does nothing
// unless the operation says otherwise. No argument is checked and nothing is allocated. The
// operations ending in 16 are meant for 16-byte aligned arrays padded to whole groups of four
// floats, but accept any alignment and handle exactly count elements.
class vxSIMDProcessor {
public:
    vxSIMDProcessor() : cpuid(0) {}
    virtual ~vxSIMDProcessor() {}

    int cpuid;  // the feature bits the object was made for

    virtual const char* GetName() const = 0;

    // Element-wise arithmetic; dst may be a source.
    virtual void Add(float* dst, const float constant, const float* src, const int count) = 0;
    virtual void Add(float* dst, const float* src0, const float* src1, const int count) = 0;
    virtual void Sub(float* dst, const float constant, const float* src, const int count) = 0;
    virtual void Sub(float* dst, const float* src0, const float* src1, const int count) = 0;
    virtual void Mul(float* dst, const float constant, const float* src, const int count) = 0;
    virtual void Mul(float* dst, const float* src0, const float* src1, const int count) = 0;
    virtual void Div(float* dst, const float constant, const float* src, const int count) = 0;
    virtual void Div(float* dst, const float* src0, const float* src1, const int count) = 0;
    virtual void MulAdd(float* dst, const float constant, const float* src, const int count) = 0;
    virtual void MulAdd(float* dst, const float* src0, const float* src1, const int count) = 0;
    virtual void MulSub(float* dst, const float constant, const float* src, const int count) = 0;
    virtual void MulSub(float* dst, const float* src0, const float* src1, const int count) = 0;

    // One float per element. A plane's distance term is added after the three products; only
    // the position of a draw vertex is read.
    virtual void Dot(float* dst, const vxVec3& constant, const vxVec3* src, const int count) = 0;
    virtual void Dot(float* dst, const vxVec3& constant, const vxPlane* src, const int count) = 0;
    virtual void Dot(float* dst, const vxVec3& constant, const vxDrawVert* src, const int count) = 0;
    virtual void Dot(float* dst, const vxPlane& constant, const vxVec3* src, const int count) = 0;
    virtual void Dot(float* dst, const vxPlane& constant, const vxPlane* src, const int count) = 0;
    virtual void Dot(float* dst, const vxPlane& constant, const vxDrawVert* src, const int count) = 0;
    virtual void Dot(float* dst, const vxVec3* src0, const vxVec3* src1, const int count) = 0;
    // Sum of src1[i] * src2[i]; 0 for an empty array.
    virtual void Dot(float& dot, const float* src1, const float* src2, const int count) = 0;
    // dst[r] = the Dot of rows[r] and src over count terms, bit for bit, for r < numRows.
    virtual void DotRows(float* dst, const float* const* rows, const float* src, const int count,
                         const int numRows) = 0;

    // Byte form: dst[i] = 1 when the test holds, else 0. Bit form: sets bit bitNum of dst[i]
    // when the test holds and leaves dst[i] alone otherwise.
    virtual void CmpGT(byte* dst, const float* src0, const float constant, const int count) = 0;
    virtual void CmpGT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) = 0;
    virtual void CmpGE(byte* dst, const float* src0, const float constant, const int count) = 0;
    virtual void CmpGE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) = 0;
    virtual void CmpLT(byte* dst, const float* src0, const float constant, const int count) = 0;
    virtual void CmpLT(byte* dst, const int bitNum, const float* src0, const float constant, const int count) = 0;
    virtual void CmpLE(byte* dst, const float* src0, const float constant, const int count) = 0;
    virtual void CmpLE(byte* dst, const int bitNum, const float* src0, const float constant, const int count) = 0;

    // Starts from 1e30 and -1e30, also for an empty array.
    virtual void MinMax(float& min, float& max, const float* src, const int count) = 0;
    virtual void MinMax(vxVec2& min, vxVec2& max, const vxVec2* src, const int count) = 0;
    virtual void MinMax(vxVec3& min, vxVec3& max, const vxVec3* src, const int count) = 0;
    virtual void MinMax(vxVec3& min, vxVec3& max, const vxDrawVert* src, const int count) = 0;
    // count is the number of indexes; a vertex may be named more than once.
    virtual void MinMax(vxVec3& min, vxVec3& max, const vxDrawVert* src, const int* indexes, const int count) = 0;

    virtual void Clamp(float* dst, const float* src, const float min, const float max, const int count) = 0;
    virtual void ClampMin(float* dst, const float* src, const float min, const int count) = 0;
    virtual void ClampMax(float* dst, const float* src, const float max, const int count) = 0;

    // Byte counts.
    virtual void Memcpy(void* dst, const void* src, const int count) = 0;
    virtual void Memset(void* dst, const int val, const int count) = 0;

    virtual void Zero16(float* dst, const int count) = 0;
    virtual void Negate16(float* dst, const int count) = 0;
    virtual void Copy16(float* dst, const float* src, const int count) = 0;
    virtual void Add16(float* dst, const float* src1, const float* src2, const int count) = 0;
    virtual void Sub16(float* dst, const float* src1, const float* src2, const int count) = 0;
    virtual void Mul16(float* dst, const float* src1, const float constant, const int count) = 0;
    virtual void AddAssign16(float* dst, const float* src, const int count) = 0;
    virtual void SubAssign16(float* dst, const float* src, const int count) = 0;
    virtual void MulAssign16(float* dst, const float constant, const int count) = 0;

    // Variable-size matrices and vectors. Destinations are sized by the caller and never
    // resized; dst must not share storage with a source.
    virtual void MatX_MultiplyVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) = 0;
    virtual void MatX_MultiplyAddVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) = 0;
    virtual void MatX_MultiplySubVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) = 0;
    virtual void MatX_TransposeMulVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) = 0;
    virtual void MatX_TransposeMulAddVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) = 0;
    virtual void MatX_TransposeMulSubVecX(vxVecX& dst, const vxMatX& mat, const vxVecX& vec) = 0;
    virtual void MatX_MultiplyMatX(vxMatX& dst, const vxMatX& m1, const vxMatX& m2) = 0;       // m1 * m2
    virtual void MatX_TransMultiplyMatX(vxMatX& dst, const vxMatX& m1, const vxMatX& m2) = 0;  // m1^T * m2
    // Solve with the unit lower triangle of L (diagonal taken as 1, upper part never read).
    // Rows below skip are taken as solved: read, never written. x and b may be the same array.
    // Row i depends on rows 0 to i of L and b, and on n only through whether n exceeds
    // SHORT_SOLVE_ROWS: a solve of fewer rows on the same side of it gives the same first rows.
    static const int SHORT_SOLVE_ROWS = 7;
    virtual void MatX_LowerTriangularSolve(const vxMatX& L, float* x, const float* b, const int n, int skip = 0) = 0;
    virtual void MatX_LowerTriangularSolveT(const vxMatX& L, float* x, const float* b, const int n) = 0;
    // Both of the above at once, bit for bit as the two calls: xT from bT by the transposed
    // solve and x from b by the forward one, n rows each, four separate arrays.
    virtual void MatX_LowerTriangularSolveTAndSolve(const vxMatX& L, float* xT, const float* bT, float* x,
                                                    const float* b, const int n) = 0;
    // L * D * L^T of the leading n x n block in place: D on the diagonal, L below it, the upper
    // triangle untouched; invDiag receives 1 / D. False at the first pivot that is exactly zero.
    virtual bool MatX_LDLTFactor(vxMatX& mat, vxVecX& invDiag, const int n) = 0;

    // Skeletons. Parents have smaller numbers than their children.
    // Slerps and lerps joints[index[i]] towards blendJoints[index[i]].
    virtual void BlendJoints(vxJointQuat* joints, const vxJointQuat* blendJoints, const float lerp, const int* index,
                             const int numJoints) = 0;
    virtual void ConvertJointQuatsToJointMats(vxJointMat* jointMats, const vxJointQuat* jointQuats,
                                              const int numJoints) = 0;
    virtual void ConvertJointMatsToJointQuats(vxJointQuat* jointQuats, const vxJointMat* jointMats,
                                              const int numJoints) = 0;
    // Parent-relative to skeleton-relative in rising order, and back in falling order.
    virtual void TransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                                 const int lastJoint) = 0;
    virtual void UntransformJoints(vxJointMat* jointMats, const int* parents, const int firstJoint,
                                   const int lastJoint) = 0;
    // Skins positions. Per weight, index holds the byte offset of its joint matrix and a flag
    // that is nonzero on the last weight of a vertex.
    virtual void TransformVerts(vxDrawVert* verts, const int numVerts, const vxJointMat* joints, const vxVec4* weights,
                                const int* index, const int numWeights) = 0;

    // Vertices against planes. A bit comes from the sign bit of a distance, so -0 counts as
    // behind and +0 as in front. Traces: bit p when not wholly behind plane p, bit p + 4 when
    // not wholly in front; totalOr is the OR of all bytes.
    virtual void TracePointCull(byte* cullBits, byte& totalOr, const float radius, const vxPlane* planes,
                                const vxDrawVert* verts, const int numVerts) = 0;
    // Bit p when on or in front of plane p of six.
    virtual void DecalPointCull(byte* cullBits, const vxPlane* planes, const vxDrawVert* verts, const int numVerts) = 0;
    // Texture coordinates from two planes, and a bit for each side of [0, 1] x [0, 1] left.
    virtual void OverlayPointCull(byte* cullBits, vxVec2* texCoords, const vxPlane* planes, const vxDrawVert* verts,
                                  const int numVerts) = 0;
    // One plane per triangle of three indexes; a degenerate triangle gives a zero plane.
    virtual void DeriveTriPlanes(vxPlane* planes, const vxDrawVert* verts, const int numVerts, const int* indexes,
                                 const int numIndexes) = 0;
    // The triangle planes, and per vertex the unnormalised sums of its triangles' normals and
    // tangents; vertices no triangle names keep theirs.
    virtual void DeriveTangents(vxPlane* planes, vxDrawVert* verts, const int numVerts, const int* indexes,
                                const int numIndexes) = 0;
    virtual void DeriveUnsmoothedTangents(vxDrawVert* verts, const dominantTri_t* dominantTris, const int numVerts) = 0;
    // Unit normal; each tangent made orthogonal to it and unit.
    virtual void NormalizeTangents(vxDrawVert* verts, const int numVerts) = 0;
    // Per vertex named by an index, in its tangent space; other entries are not written.
    virtual void CreateTextureSpaceLightVectors(vxVec3* lightVectors, const vxVec3& lightOrigin,
                                                const vxDrawVert* verts, const int numVerts, const int* indexes,
                                                const int numIndexes) = 0;
    virtual void CreateSpecularTextureCoords(vxVec4* texCoords, const vxVec3& lightOrigin, const vxVec3& viewOrigin,
                                             const vxDrawVert* verts, const int numVerts, const int* indexes,
                                             const int numIndexes) = 0;
    // Writes the pair of every vertex whose vertRemap entry is 0 and points the entry at it;
    // returns the number of entries written.
    virtual int CreateShadowCache(vxVec4* vertexCache, int* vertRemap, const vxVec3& lightOrigin,
                                  const vxDrawVert* verts, const int numVerts) = 0;
    // Returns 2 * numVerts.
    virtual int CreateVertexProgramShadowCache(vxVec4* vertexCache, const vxDrawVert* verts, const int numVerts) = 0;

    // Sound: samples on the 16-bit scale, interleaved channels, mixing in blocks of 8192 frames.
    virtual void UpSamplePCMTo44kHz(float* dest, const short* pcm, const int numSamples, const int kHz,
                                    const int numChannels) = 0;
    virtual void UpSampleOGGTo44kHz(float* dest, const float* const* ogg, const int numSamples, const int kHz,
                                    const int numChannels) = 0;
    virtual void MixSoundTwoSpeakerMono(float* mixBuffer, const float* samples, const int numSamples,
                                        const float lastV[2], const float currentV[2]) = 0;
    virtual void MixSoundTwoSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples,
                                          const float lastV[2], const float currentV[2]) = 0;
    virtual void MixSoundSixSpeakerMono(float* mixBuffer, const float* samples, const int numSamples,
                                        const float lastV[6], const float currentV[6]) = 0;
    virtual void MixSoundSixSpeakerStereo(float* mixBuffer, const float* samples, const int numSamples,
                                          const float lastV[6], const float currentV[6]) = 0;
    virtual void MixedSoundToSamples(short* samples, const float* mixBuffer, const int numSamples) = 0;

private:
    vxSIMDProcessor(const vxSIMDProcessor&) = delete;
    vxSIMDProcessor& operator=(const vxSIMDProcessor&) = delete;
};

// The processor in use, valid between vxSIMD::Init and vxSIMD::Shutdown.
extern vxSIMDProcessor* simdProcessor;

// The platform layer's vector-unit flag, set while it reads the CPU description and so before
// the library starts. It is kept here because the library start reads it and the core library
// sees nothing of the platform layer.
extern bool vectorUnitAvailable;

namespace vxSIMD {
// Makes the generic processor current, of the vector-unit class when the platform has one; run
// by the library start before any user.
void Init();
// Chooses the processor for the running CPU, or the generic one when forced; prints a line
// when the processor in use changes.
void InitProcessor(const char* module, bool forceGeneric);
// Deletes the processors; nothing may call an operation afterwards.
void Shutdown();
// The "testSIMD" command: compares the chosen processor, or a new one of the implementation the
// arguments name, with the generic processor and prints a timing line per operation.
void TestCommand(const vxCmdArgs& args);
}  // namespace vxSIMD

#endif
