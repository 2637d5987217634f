// vxAASReachabilityBuilder: the links of a stored navigation file that say how a mover of the
// file's type gets from one area into another (walk, walk off a ledge, jump a barrier, swim,
// jump out of water, fly), between which points, over which edge and at what extra travel
// time. Runs on a finished file, before clustering, which floods through these links.
#ifndef VX_TOOLS_AASCOMPILER_REACHABILITY_H
#define VX_TOOLS_AASCOMPILER_REACHABILITY_H

#include <vector>

#include "core/math/Vector.h"

class vxAASFileLocal;
class vxMapFile;

class vxAASReachabilityBuilder {
public:
    // Replaces every reachability of the file and links the reversed lists; always true.
    bool MakeReachabilities(const vxMapFile* mapFile, vxAASFileLocal* file);

    void MarkReachableAreas();
    void AddFlyReachabilities(int areaNum);
    void AddSwimReachabilities(int areaNum);
    void AddSharedEdgeWalks(int areaNum);
    // Walk, step, barrier jump, water jump or walk off a ledge from a into b; whether one was made.
    bool AddGroundReachability(int fromAreaNum, int toAreaNum);
    // Drops traced straight down from the floor's edges; no stage calls it.
    void AddLedgeDropReachabilities(int areaNum);

    int NumReachabilities() const { return numReachabilities; }

private:
    // Where the best pair of matching edges of the two areas lies, and how high the step is.
    struct Candidate {
        bool found = false;
        float height = 99999.0f;
        float length = 0.0f;
        vxVec3 start = vxVec3(0, 0, 0);   // on the source's side
        vxVec3 end = vxVec3(0, 0, 0);     // on the destination's side
        vxVec3 normal = vxVec3(0, 0, 0);  // horizontal, out of the source
        int edgeNum = 0;                  // signed, of the source
    };

    bool HasReachability(int fromAreaNum, int toAreaNum) const;
    // The area on the other side of the face (signed number in the area's list), 0 for none.
    int FarArea(int signedFaceNum) const;
    // The face's normal pointing out of the area whose list holds the signed face number.
    vxVec3 NormalOutOf(int signedFaceNum) const;
    // Whether the source's face takes part in the ground search: a floor, or the water's surface.
    bool IsGroundSearchFace(int fromAreaNum, int signedFaceNum, bool& isFloor) const;
    // The source face's edge against every floor edge of the destination; the candidate keeps the best.
    void MatchEdges(int signedFaceNum, int edgeIndexNum, int toAreaNum, Candidate& candidate) const;
    bool DecideGround(int fromAreaNum, int toAreaNum, const Candidate& floor, const Candidate& water);
    bool LandingIsClear(int toAreaNum, const Candidate& floor) const;
    // Through a face into the far area: the face centre and a point half a unit beyond it.
    void AddFaceCrossing(int fromAreaNum, int signedFaceNum, int travelType);
    void AddReachability(int travelType, int fromAreaNum, int toAreaNum, const vxVec3& start, const vxVec3& end,
                         int edgeNum, int travelTime);

    const vxMapFile* mapFile = nullptr;
    vxAASFileLocal* navFile = nullptr;
    int numReachabilities = 0;
    std::vector<int> reachedFrom;  // per area: the source area that already reaches it, during the pair step
};

#endif
