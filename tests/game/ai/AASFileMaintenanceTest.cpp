// The navigation file's upkeep: the optimising pass's renumbering, the cluster and reachability
// removal, the reversed links' order and the routing report.
#include <vector>

#include "tests/game/ai/AASTestSupport.h"

namespace {

// Builds small navigation files with the shared generator, runs one upkeep operation on each and
// compares the records before and after. Face and edge list entries are signed, so helpers strip
// the sign to get a record number and read it to get a direction. The optimising test first saves
// positions and signs, since record numbers change during the pass, then walks the areas in order
// and predicts every new number. The other tests check what deletion leaves behind, the order of
// the incoming links and the exact text of the report.
int Abs(int n) { return n < 0 ? -n : n; }

// The vertex positions an area's floor faces run through, in order: what Optimize must keep.
std::vector<vxVec3> FloorOutline(const vxAASFileLocal& file, int areaNum) {
    // Positions are collected instead of vertex numbers because Optimize renumbers the vertices,
    // while the corners themselves must not move.
    std::vector<vxVec3> points;
    const vxAASArea& area = file.GetArea(areaNum);
    for (int i = 0; i < area.numFaces; i++) {
        const vxAASFace& face = file.GetFace(Abs(file.GetFaceIndex(area.firstFace + i)));
        if (!(face.flags & FACE_FLOOR)) {
            continue;
        }
        for (int j = 0; j < face.numEdges; j++) {
            const int e = file.GetEdgeIndex(face.firstEdge + j);
            // Each edge adds only the vertex it starts from. A negative entry runs the edge
            // backwards, so e < 0 picks vertexNum[1]: entry -7 gives the second vertex of edge 7.
            points.push_back(file.GetVertex(file.GetEdge(Abs(e)).vertexNum[e < 0]));
        }
    }
    return points;
}

TEST_F(AASFileTest, OptimizeKeepsWhatTheAreasUseInFirstUseOrder) {
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenGrid(3, 2, 64, 48)));
    // A face no area uses.
    file->Faces().Append(file->GetFace(1));
    std::vector<std::vector<vxVec3>> outlines;
    std::vector<std::vector<int>> faceSigns;
    // The loop starts at area 0 so that an index into outlines and faceSigns is also the area
    // number.
    for (int i = 0; i < file->GetNumAreas(); i++) {
        outlines.push_back(FloorOutline(*file, i));
        std::vector<int> signs;
        const vxAASArea& area = file->GetArea(i);
        for (int j = 0; j < area.numFaces; j++) {
            // The sign tells which side of the face the area lies on, so renumbering has to carry
            // it over.
            signs.push_back(file->GetFaceIndex(area.firstFace + j) < 0 ? -1 : 1);
        }
        faceSigns.push_back(signs);
    }
    // Counted after the append, so the unused face is included and the total must fall by at least
    // one.
    const int oldFaces = file->GetNumFaces();
    file->Optimize();

    // Only floor faces keep edges, so only the floors' corners stay.
    EXPECT_EQ(file->GetNumVertices(), 4 * 3);
    EXPECT_LT(file->GetNumFaces(), oldFaces);
    EXPECT_EQ(file->GetEdge(0).vertexNum[0], 0);
    EXPECT_EQ(file->GetFace(0).numEdges, 0);
    // Face 0 and edge 0 are dummies and keep their numbers, so real ones start at 1. Vertices have
    // no dummy and start at 0.
    int nextFace = 1, nextEdge = 1, nextVertex = 0;
    for (int i = 0; i < file->GetNumAreas(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FloorOutline(*file, i), outlines[i]);
        const vxAASArea& area = file->GetArea(i);
        // Has to stop the test on a mismatch, because the loop below indexes faceSigns[i] by the
        // new face count.
        ASSERT_EQ(area.numFaces, static_cast<int>(faceSigns[i].size()));
        for (int j = 0; j < area.numFaces; j++) {
            const int entry = file->GetFaceIndex(area.firstFace + j);
            EXPECT_EQ(entry < 0 ? -1 : 1, faceSigns[i][j]);
            // New numbers are handed out on first use.
            if (Abs(entry) >= nextFace) {
                // A number below nextFace belongs to a face already met through an earlier area;
                // anything else must be exactly the next one, so a gap fails here.
                EXPECT_EQ(Abs(entry), nextFace);
                nextFace++;
                const vxAASFace& face = file->GetFace(Abs(entry));
                if (!(face.flags & FACE_FLOOR)) {
                    EXPECT_EQ(face.numEdges, 0);
                    EXPECT_EQ(face.firstEdge, 0);
                }
                for (int k = 0; k < face.numEdges; k++) {
                    const int e = Abs(file->GetEdgeIndex(face.firstEdge + k));
                    if (e >= nextEdge) {
                        EXPECT_EQ(e, nextEdge);
                        nextEdge++;
                        for (int v : file->GetEdge(e).vertexNum) {
                            if (v >= nextVertex) {
                                EXPECT_EQ(v, nextVertex);
                                nextVertex++;
                            }
                        }
                    }
                }
            }
        }
        // Reachabilities cross upright faces, whose edges are dropped.
        for (const vxAASReachability* r = area.reach; r; r = r->next) {
            EXPECT_GE(r->edgeNum, 0);
            EXPECT_LT(r->edgeNum, file->GetNumEdges());
        }
    }
    // Equal totals show that nothing unused is left at the end of the lists, the appended face
    // included.
    EXPECT_EQ(nextFace, file->GetNumFaces());
    EXPECT_EQ(nextEdge, file->GetNumEdges());
    EXPECT_EQ(nextVertex, file->GetNumVertices());
    // Neighbouring floors share their edge: 3 by 3 edges along x and 4 by 2 along y, and the dummy.
    EXPECT_EQ(file->GetNumEdges(), 1 + 9 + 8);
}

TEST_F(AASFileTest, OptimizeWithoutFloorsKeepsOnlyTheDummyEdge) {
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenGrid(2, 1, 64, 48)));
    for (int i = 0; i < file->GetNumFaces(); i++) {
        // Assigning the flags, not adding to them, clears FACE_FLOOR everywhere, so no face has a
        // reason to keep its edges.
        file->Faces()[i].flags = FACE_SOLID;
    }
    file->Optimize();
    EXPECT_EQ(file->GetNumVertices(), 0);
    EXPECT_EQ(file->GetNumEdges(), 1);
    EXPECT_EQ(file->GetNumEdgeIndexes(), 0);
    for (int i = 0; i < file->GetNumFaces(); i++) {
        EXPECT_EQ(file->GetFace(i).numEdges, 0);
    }
    for (const vxAASReachability* r = file->GetArea(1).reach; r; r = r->next) {
        // With every real edge gone, the crossing falls back to dummy edge 0.
        EXPECT_EQ(r->edgeNum, 0);
    }
}

TEST_F(AASFileTest, ClustersAndReachabilitiesCanBeDeleted) {
    vxAASFileLocal empty;
    empty.DeleteClusters();
    // Even an empty file ends up with the dummy portal and cluster at index 0; the asserts guard
    // the reads below.
    ASSERT_EQ(empty.GetNumPortals(), 1);
    ASSERT_EQ(empty.GetNumClusters(), 1);
    EXPECT_EQ(empty.GetPortal(0).areaNum, 0);
    EXPECT_EQ(empty.GetCluster(0).numAreas, 0);
    EXPECT_EQ(empty.GetNumPortalIndexes(), 0);

    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenTwoRooms()));
    EXPECT_GT(file->NumReachabilities(), 0);
    file->DeleteReachabilities();
    EXPECT_EQ(file->NumReachabilities(), 0);
    for (int i = 0; i < file->GetNumAreas(); i++) {
        // The incoming lists run through the same records as the outgoing ones, so both heads have
        // to be cleared.
        EXPECT_EQ(file->GetArea(i).rev_reach, nullptr);
    }
}

TEST_F(AASFileTest, ReversedLinksListTheLastLinkedFirst) {
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenGrid(3, 3, 64, 48)));
    // The middle area's incoming list runs against the areas' order.
    std::vector<int> from;
    for (const vxAASReachability* r = file->GetArea(5).rev_reach; r; r = r->rev_next) {
        from.push_back(r->fromAreaNum);
    }
    // Areas count from 1 along the rows of three, so area 5 touches 5 - 3, 5 - 1, 5 + 1 and 5 + 3.
    // Each new link goes to the head of the list, which puts 8 first.
    EXPECT_EQ(from, (std::vector<int>{8, 6, 4, 2}));
}

TEST_F(AASFileTest, TheRoutingReportCountsClustersAndPortals) {
    vxAASFileLocal file;
    file.Clusters().Append(vxAASCluster{});
    file.Clusters().Append(vxAASCluster{3, 3, 0, 0});
    file.Clusters().Append(vxAASCluster{4, 4, 0, 0});
    file.Portals().Append(vxAASPortal{});
    file.Portals().Append(vxAASPortal{});
    file.ReportRoutingEfficiency();
    // The blank cluster adds nothing, so the 7 is 3 + 4. The cache for so few areas is below one
    // KB and prints as 0.
    EXPECT_EQ(testCommon.printed, "     7 reachable areas\n     0 reachabilities\n     0 KB max routing cache\n");
}

}  // namespace
