// The compiler's upkeep of a navigation file: dropping reachabilities and clusters so that a
// stage can be redone, and the pass that keeps only the geometry the areas use.
#include <vector>

#include "game/ai/AASFileLocal.h"

namespace {

// Cuts navigation data back for the builders: one routine reduces the cluster data to its dummies,
// the other rebuilds the vertices, edges, faces and their two index lists from what the areas use.
// The rebuild walks area by area and gives each item a new number when it is first met. The old
// lists stay readable until the walk is over and are then replaced together. Planes, nodes and
// area numbers do not change.
int AbsNum(int n) { return n < 0 ? -n : n; }

// A remap table: the old count rounded up to a multiple of 16.
int RemapSize(int count) { return (count + 15) & ~15; }

}  // namespace

// Number 0 is the dummy in both lists afterwards. The areas' own cluster and clusterAreaNum are
// left as they were.
void vxAASFileLocal::DeleteClusters() {
    portals.Clear();
    portalIndex.Clear();
    clusters.Clear();
    portals.Append(vxAASPortal{});
    clusters.Append(vxAASCluster{});
}

void vxAASFileLocal::Optimize() {
    // Vertices have no dummy, so 0 is a real new number and -1 marks one not yet met. Edges and
    // faces can use 0 as that mark because their number 0 is the dummy.
    std::vector<int> vertexRemap(RemapSize(vertices.Num()), -1);
    std::vector<int> edgeRemap(RemapSize(edges.Num()), 0);
    std::vector<int> faceRemap(RemapSize(faces.Num()), 0);

    vxList<vxVec3> newVertices;
    vxList<vxAASEdge> newEdges;
    vxList<int> newEdgeIndex;
    vxList<vxAASFace> newFaces;
    vxList<int> newFaceIndex;
    newVertices.Resize(vertices.Num() > 0 ? vertices.Num() : 1);
    newEdges.Resize(edges.Num() > 0 ? edges.Num() : 1);
    newEdgeIndex.Resize(edgeIndex.Num() > 0 ? edgeIndex.Num() : 1);
    newFaces.Resize(faces.Num() > 0 ? faces.Num() : 1);
    newFaceIndex.Resize(faceIndex.Num() > 0 ? faceIndex.Num() : 1);
    newEdges.Append(vxAASEdge{{0, 0}});
    newFaces.Append(vxAASFace{0, 0, 0, 0, {0, 0}});

    for (int i = 0; i < areas.Num(); i++) {
        vxAASArea& area = areas[i];
        const int firstFace = newFaceIndex.Num();
        for (int j = 0; j < area.numFaces; j++) {
            const int faceEntry = faceIndex[area.firstFace + j];
            const int faceNum = AbsNum(faceEntry);
            if (!faceRemap[faceNum]) {
                // Entries 7 and -3 of the first area become 1 and -2; a later area that lists 3
                // gets 2, with no second copy.
                faceRemap[faceNum] = newFaces.Num();
                vxAASFace face = faces[faceNum];
                if (face.flags & (FACE_FLOOR | 0x02)) {
                    const int firstEdge = newEdgeIndex.Num();
                    for (int k = 0; k < face.numEdges; k++) {
                        const int edgeEntry = edgeIndex[face.firstEdge + k];
                        const int edgeNum = AbsNum(edgeEntry);
                        if (!edgeRemap[edgeNum]) {
                            vxAASEdge edge;
                            for (int v = 0; v < 2; v++) {
                                const int vertexNum = edges[edgeNum].vertexNum[v];
                                if (vertexRemap[vertexNum] == -1) {
                                    vertexRemap[vertexNum] = newVertices.Append(vertices[vertexNum]);
                                }
                                edge.vertexNum[v] = vertexRemap[vertexNum];
                            }
                            edgeRemap[edgeNum] = newEdges.Append(edge);
                        }
                        newEdgeIndex.Append(edgeEntry < 0 ? -edgeRemap[edgeNum] : edgeRemap[edgeNum]);
                    }
                    face.firstEdge = firstEdge;
                    face.numEdges = newEdgeIndex.Num() - firstEdge;
                } else {
                    // Such a face keeps its plane, flags and areas, but FaceCenter now gives zero
                    // for it and FaceBounds adds no point.
                    face.firstEdge = 0;
                    face.numEdges = 0;
                }
                newFaces.Append(face);
            }
            newFaceIndex.Append(faceEntry < 0 ? -faceRemap[faceNum] : faceRemap[faceNum]);
        }
        // Set only now, since the loop above reads the old index list through the old firstFace.
        area.firstFace = firstFace;
        area.numFaces = newFaceIndex.Num() - firstFace;
        for (vxAASReachability* reach = area.reach; reach; reach = reach->next) {
            const int edgeNum = AbsNum(reach->edgeNum);
            // Checks against the old edge count, so this must run before the lists are replaced.
            // An edge without a new number becomes 0, the dummy.
            reach->edgeNum = edgeNum < edges.Num() ? AbsNum(edgeRemap[edgeNum]) : 0;
        }
    }

    vertices = newVertices;
    edges = newEdges;
    edgeIndex = newEdgeIndex;
    faces = newFaces;
    faceIndex = newFaceIndex;
    vertices.SetGranularity(16);
    edges.SetGranularity(16);
    edgeIndex.SetGranularity(16);
    faces.SetGranularity(16);
    faceIndex.SetGranularity(16);
}
